#pragma once

// X11 helpers of the tests that drive the real game's window. Include after
// other headers: the X11 headers' macros (None, Bool, Status) clash with them.
#include <X11/Xlib.h>

namespace testkit {

// Finds a window with the given name below parent (depth first).
bool FindWindowNamed(Display* display, Window parent, const char* name, Window* found);

// Waits up to timeoutMs for a mapped window with the given name on the
// display; fills its id and attributes.
bool WaitForWindow(Display* display, const char* name, int timeoutMs, Window* found, XWindowAttributes* attributes);

}  // namespace testkit
