/*
 * Finds an X window by its exact title and waits for it to be on screen. The wait searches the
 * tree again from the root window every 50 ms until the match is viewable, the time runs out or
 * the caller's program ends.
 */
#include "tests/support/x_windows.h"

#include "tests/support/process.h"

#include <string>
#include <unistd.h>

#include <X11/Xutil.h>

namespace testkit {

bool FindWindowNamed(Display* display, Window parent, const char* name, Window* found) {
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return false;
    bool ok = false;
    for (unsigned i = 0; i < count && !ok; ++i) {
        char* windowName = nullptr;
        if (XFetchName(display, children[i], &windowName) && windowName) {
            ok = std::string(windowName) == name;
            XFree(windowName);
            if (ok) *found = children[i];
        }
        if (!ok) ok = FindWindowNamed(display, children[i], name, found);
    }
    if (children) XFree(children);
    return ok;
}

bool WaitForWindow(Display* display, const char* name, int timeoutMs, Window* found, XWindowAttributes* attributes,
                   const std::function<bool()>& alive) {
    const auto shown = [&] {
        return FindWindowNamed(display, DefaultRootWindow(display), name, found) &&
               XGetWindowAttributes(display, *found, attributes) && attributes->map_state == IsViewable;
    };
    for (int waited = 0; timeoutMs == kUntilTheTestsTimeIsUp ? TestTimeLeftMs() > 0 : waited <= timeoutMs;
         waited += 50) {
        if (shown()) return true;
        // The window may have been mapped just after the look above, so the end of the program
        // still gets one last look.
        if (alive && !alive()) return shown();
        usleep(50000);
    }
    return false;
}

}  // namespace testkit
