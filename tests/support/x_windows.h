#pragma once

// X11 helpers of the tests that drive the real game's window. Include after
// other headers: the X11 headers' macros (None, Bool, Status) clash with them.
#include <functional>

#include <X11/Xlib.h>

namespace testkit {

// Finds a window with the given name below parent (depth first).
bool FindWindowNamed(Display* display, Window parent, const char* name, Window* found);

// A window wait with no ceiling of its own: it lasts while the program that
// opens the window runs, bounded only by the test's time (TestTimeLeftMs).
// A process start on a machine busy with other work can take many seconds.
constexpr int kUntilTheTestsTimeIsUp = -1;

// Waits up to timeoutMs (kUntilTheTestsTimeIsUp: the test's time) for a
// mapped window with the given name on the display, and gives up early when
// `alive` (if given) turns false; fills its id and attributes.
bool WaitForWindow(Display* display, const char* name, int timeoutMs, Window* found, XWindowAttributes* attributes,
                   const std::function<bool()>& alive = nullptr);

}  // namespace testkit
