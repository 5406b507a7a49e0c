#pragma once

#include "graphics/xg_handle.h"

// A screen ("HSCR"): where an env draws on the display. The viewport is the
// rectangle of the back end's 2D mapping; the scissor rectangle goes to
// glViewport and glScissor; centre and scale shape the env's orthographic
// projection. All values are pixels as floats. Defaults: viewport and
// scissor (0, 0, display width, display height), centre half the display,
// size the display's, scale (1, 1). Main thread only.
class XgScreen : public XgHandle {
public:
    XgScreen();
    ~XgScreen() override;
    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    float viewport[4];
    float scissor[4];
    float center[2];
    float size[2];
    float scale[2];
};

// Viewport and scissor := the rectangle; size := (x1 - x0, y1 - y0).
void xgScreenSetViewport(XgScreen* screen, float x0, float y0, float x1, float y1);
void xgScreenSetViewportPoints(XgScreen* screen, const float* p0, const float* p1);
// Viewport and size only; the scissor stays.
void xgScreenSetViewportOnly(XgScreen* screen, float x0, float y0, float x1, float y1);
void xgScreenSetViewportOnlyPoints(XgScreen* screen, const float* p0, const float* p1);
// Adds the offsets to the viewport and recomputes the size; the scissor stays.
void xgScreenMoveViewport(XgScreen* screen, float d0x, float d0y, float d1x, float d1y);
void xgScreenMoveViewportPoints(XgScreen* screen, const float* d0, const float* d1);
void xgScreenSetScissor(XgScreen* screen, float x0, float y0, float x1, float y1);
void xgScreenSetScissorPoints(XgScreen* screen, const float* p0, const float* p1);
void xgScreenGetViewport(const XgScreen* screen, float* x0, float* y0, float* x1, float* y1);
void xgScreenGetViewportPoints(const XgScreen* screen, float* p0, float* p1);
void xgScreenSetCenter(XgScreen* screen, float x, float y);
void xgScreenGetCenter(const XgScreen* screen, float* x, float* y);
void xgScreenSetScale(XgScreen* screen, float x, float y);
void xgScreenGetScale(const XgScreen* screen, float* x, float* y);
void xgScreenGetSize(const XgScreen* screen, float* width, float* height);
float xgScreenGetWidth(const XgScreen* screen);
float xgScreenGetHeight(const XgScreen* screen);
// Every field; nothing for a null source.
void xgScreenCopy(XgScreen* destination, const XgScreen* source);
// {x0, y0, x1, y1} in place: x0, y0 at least 0, x1 at most display width - 1,
// y1 at most display height - 1.
void xgScreenClampRect(float* rect);
// The back end's screen mapping (centre, size) and viewport from the
// screen, then glViewport and glScissor from the scissor rectangle
// (x0, y0, x1 - x0, y1 - y0, each truncated towards zero).
void xgScreenApply(const XgScreen* screen);
