/*
 * Keeps where and how large drawing lands on the display, as plain pixel fields, and turns them
 * into back end and GL settings. The setters only write fields; nothing reaches GL until
 * xgScreenApply reads them, so a change made after that call waits for the next one. The size is
 * derived from the viewport, and every setter that touches the viewport recomputes it, while
 * centre and scale stay as they are. The variants that take points forward to the ones that take
 * four floats.
 */
#include "graphics/xg_screen.h"

#include <cstring>

#include "graphics/xg_system.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

// The display size is read once here, so a later change of the display does not reach an existing
// screen. Ready is cleared first and set again only when construction has not failed.
XgScreen::XgScreen() : XgHandle(nullptr) {
    SetTag("HSCR");
    ClearReady();
    const float width = xgGetDisplayWidth();
    const float height = xgGetDisplayHeight();
    const float rect[4] = {0.0f, 0.0f, width, height};
    std::memcpy(viewport, rect, sizeof viewport);
    std::memcpy(scissor, rect, sizeof scissor);
    center[0] = width / 2.0f;
    center[1] = height / 2.0f;
    size[0] = width;
    size[1] = height;
    scale[0] = scale[1] = 1.0f;
    if (!IsConstructFailed()) {
        SetReady();
        SetReleaseDelay(0);
    }
}

XgScreen::~XgScreen() = default;

namespace {

void SetRect(float* rect, float x0, float y0, float x1, float y1) {
    rect[0] = x0;
    rect[1] = y0;
    rect[2] = x1;
    rect[3] = y1;
}

// Has to run after each write to the viewport, because xgScreenApply passes the stored size to the
// mapping. Nothing orders the corners: x1 below x0 gives a negative width.
void UpdateSize(XgScreen* screen) {
    screen->size[0] = screen->viewport[2] - screen->viewport[0];
    screen->size[1] = screen->viewport[3] - screen->viewport[1];
}

}  // namespace

void xgScreenSetViewport(XgScreen* screen, float x0, float y0, float x1, float y1) {
    SetRect(screen->viewport, x0, y0, x1, y1);
    SetRect(screen->scissor, x0, y0, x1, y1);
    UpdateSize(screen);
}

void xgScreenSetViewportPoints(XgScreen* screen, const float* p0, const float* p1) {
    xgScreenSetViewport(screen, p0[0], p0[1], p1[0], p1[1]);
}

void xgScreenSetViewportOnly(XgScreen* screen, float x0, float y0, float x1, float y1) {
    SetRect(screen->viewport, x0, y0, x1, y1);
    UpdateSize(screen);
}

void xgScreenSetViewportOnlyPoints(XgScreen* screen, const float* p0, const float* p1) {
    xgScreenSetViewportOnly(screen, p0[0], p0[1], p1[0], p1[1]);
}

// Each corner has its own offset, so equal offsets move the rectangle and unequal ones resize it:
// (0, 0, 640, 480) with (10, 10) and (-10, -10) becomes (10, 10, 630, 470), size 620 by 460.
void xgScreenMoveViewport(XgScreen* screen, float d0x, float d0y, float d1x, float d1y) {
    screen->viewport[0] += d0x;
    screen->viewport[1] += d0y;
    screen->viewport[2] += d1x;
    screen->viewport[3] += d1y;
    UpdateSize(screen);
}

void xgScreenMoveViewportPoints(XgScreen* screen, const float* d0, const float* d1) {
    xgScreenMoveViewport(screen, d0[0], d0[1], d1[0], d1[1]);
}

void xgScreenSetScissor(XgScreen* screen, float x0, float y0, float x1, float y1) {
    SetRect(screen->scissor, x0, y0, x1, y1);
}

void xgScreenSetScissorPoints(XgScreen* screen, const float* p0, const float* p1) {
    xgScreenSetScissor(screen, p0[0], p0[1], p1[0], p1[1]);
}

void xgScreenGetViewport(const XgScreen* screen, float* x0, float* y0, float* x1, float* y1) {
    *x0 = screen->viewport[0];
    *y0 = screen->viewport[1];
    *x1 = screen->viewport[2];
    *y1 = screen->viewport[3];
}

void xgScreenGetViewportPoints(const XgScreen* screen, float* p0, float* p1) {
    xgScreenGetViewport(screen, &p0[0], &p0[1], &p1[0], &p1[1]);
}

void xgScreenSetCenter(XgScreen* screen, float x, float y) {
    screen->center[0] = x;
    screen->center[1] = y;
}

void xgScreenGetCenter(const XgScreen* screen, float* x, float* y) {
    *x = screen->center[0];
    *y = screen->center[1];
}

void xgScreenSetScale(XgScreen* screen, float x, float y) {
    screen->scale[0] = x;
    screen->scale[1] = y;
}

void xgScreenGetScale(const XgScreen* screen, float* x, float* y) {
    *x = screen->scale[0];
    *y = screen->scale[1];
}

void xgScreenGetSize(const XgScreen* screen, float* width, float* height) {
    *width = screen->size[0];
    *height = screen->size[1];
}

float xgScreenGetWidth(const XgScreen* screen) { return screen->size[0]; }
float xgScreenGetHeight(const XgScreen* screen) { return screen->size[1]; }

// Copies field by field so that the handle part of the destination, such as its tag and ready
// state, stays its own.
void xgScreenCopy(XgScreen* destination, const XgScreen* source) {
    if (source == nullptr || destination == nullptr) return;
    std::memcpy(destination->viewport, source->viewport, sizeof destination->viewport);
    std::memcpy(destination->scissor, source->scissor, sizeof destination->scissor);
    std::memcpy(destination->center, source->center, sizeof destination->center);
    std::memcpy(destination->size, source->size, sizeof destination->size);
    std::memcpy(destination->scale, source->scale, sizeof destination->scale);
}

// On a 1280 by 720 display, (-5, -5, 1280, 720) becomes (0, 0, 1279, 719).
void xgScreenClampRect(float* rect) {
    const float right = xgGetDisplayWidth() - 1.0f;
    const float bottom = xgGetDisplayHeight() - 1.0f;
    if (rect[0] < 0.0f) rect[0] = 0.0f;
    if (rect[1] < 0.0f) rect[1] = 0.0f;
    if (rect[2] > right) rect[2] = right;
    if (rect[3] > bottom) rect[3] = bottom;
}

void xgScreenApply(const XgScreen* screen) {
    xggldSetScreenMapping(screen->center[0], screen->center[1], screen->size[0], screen->size[1]);
    xggldSetViewport(screen->viewport);
    const GLint x = GLint(screen->scissor[0]);
    const GLint y = GLint(screen->scissor[1]);
    // The difference is truncated, not each edge: a scissor from x 10.5 to 100.2 gives x 10 and
    // width 89 (from 89.7).
    const GLsizei w = GLsizei(screen->scissor[2] - screen->scissor[0]);
    const GLsizei h = GLsizei(screen->scissor[3] - screen->scissor[1]);
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
}
