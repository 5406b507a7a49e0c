#include "tests/support/x_windows.h"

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

bool WaitForWindow(Display* display, const char* name, int timeoutMs, Window* found, XWindowAttributes* attributes) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (FindWindowNamed(display, DefaultRootWindow(display), name, found) &&
            XGetWindowAttributes(display, *found, attributes) && attributes->map_state == IsViewable) {
            return true;
        }
        usleep(50000);
    }
    return false;
}

}  // namespace testkit
