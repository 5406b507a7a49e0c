#pragma once

// A window with a current GLX context for the tests that draw: opened on the
// test process's display (its own Xvfb), closed in reverse order. Include
// after other headers: the X11 headers' macros clash with them.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace testkit {

// Visual attribute lists (RGBA, 8 bits a colour, double-buffered).
extern const int kGlColour[];              // colour only
extern const int kGlColourDepth[];         // and a 16-bit depth buffer
extern const int kGlColourAlphaDepth[];    // and 8 alpha bits, 16-bit depth
extern const int kGlColourDepthStencil[];  // 16-bit depth, 8-bit stencil

class GlWindow {
public:
    GlWindow() = default;
    ~GlWindow() { Close(); }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Opens the display, a width x height window of a visual with the given
    // attributes and a direct context, and makes the context current. False
    // (with what failed printed) when any step fails; Close undoes the rest.
    bool Open(int width, int height, const int* visualAttributes);
    // Releases the context, then the context, window, colour map and display.
    void Close();

    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;

private:
    Colormap m_Colormap = 0;
};

}  // namespace testkit
