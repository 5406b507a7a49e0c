/*
 * Builds the chain of X11 and GLX objects a drawing test needs, from display to visual, colour
 * map, window and current context, and takes it down again. Open stores each handle in the object
 * as soon as it has it and returns at the first failure, so Close can tell from the non-zero
 * members what there is to undo. Because Open overwrites those members, a used window needs Close
 * before it is opened again.
 */
#include "tests/support/gl_window.h"

#include <cstdio>

namespace testkit {

// GLX_RGBA and GLX_DOUBLEBUFFER stand alone in these lists, while each size name is followed by
// the least number of bits wanted; the 0 ends the list.
const int kGlColour[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, 0};
const int kGlColourDepth[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE,
                              8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
const int kGlColourAlphaDepth[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE,
                                   8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
const int kGlColourDepthStencil[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE,
                                     8,        GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER,
                                     0};

bool GlWindow::Open(int width, int height, const int* visualAttributes) {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "GlWindow: no display\n");
        return false;
    }
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), const_cast<int*>(visualAttributes));
    if (visual == nullptr) {
        std::fprintf(stderr, "GlWindow: no visual with the attributes asked for\n");
        return false;
    }
    XSetWindowAttributes set{};
    const Window root = RootWindow(display, visual->screen);
    // A window whose visual differs from the root's cannot inherit the root's colour map, so it
    // gets one made for its own visual.
    set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    m_Colormap = set.colormap;
    window = XCreateWindow(display, root, 0, 0, width, height, 0, visual->depth, InputOutput, visual->visual,
                           CWColormap, &set);
    context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (context == nullptr) {
        std::fprintf(stderr, "GlWindow: no context\n");
        return false;
    }
    if (!glXMakeCurrent(display, window, context)) {
        std::fprintf(stderr, "GlWindow: the context could not be made current\n");
        return false;
    }
    return true;
}

void GlWindow::Close() {
    if (display == nullptr) return;
    // GLX puts off destroying a context that is still current, so it is released first.
    glXMakeCurrent(display, 0, nullptr);
    if (context != nullptr) glXDestroyContext(display, context);
    if (window != 0) XDestroyWindow(display, window);
    if (m_Colormap != 0) XFreeColormap(display, m_Colormap);
    XCloseDisplay(display);
    display = nullptr;
    window = 0;
    context = nullptr;
    m_Colormap = 0;
}

}  // namespace testkit
