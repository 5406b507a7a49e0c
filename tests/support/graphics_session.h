#pragma once

// A started graphics library for tests of the render contexts and what
// draws through them: the graphics system on its own block (no display
// unless given), a scene-library heap on its own low-region area made
// current, and a node factory with its draw list made current. Everything
// is stopped and freed at destruction, in reverse order, and the library
// flag words (draw, render, kind-filter bypass, cull enable) go back to
// their initial values.
//
// The game starts the scene library in its application; tests of the parts
// below it get the node factory and library heap that env renders use from
// here instead.

#include <cstddef>
#include <cstdint>

#include "graphics/xg_system.h"
#include "graphics/scn_base.h"

class ScnNodeFactory;
class XgCamera;
class XgDrawList;

namespace testkit {

struct GraphicsSessionOptions {
    int32_t width = 640;
    int32_t height = 480;
    uint32_t frameAreaSize = 256 * 1024;
    uint32_t graphicsHeapSize = 4 * 1024 * 1024;
    // The object manager's heap, which holds every bank entry's data: the
    // sample stage banks are over a megabyte (the game gives it 100 MB).
    uint32_t objectHeapSize = 8 * 1024 * 1024;
    int32_t uniformSlots = 0;
    size_t sceneHeapSize = 4 * 1024 * 1024;
    int32_t drawListCapacity = 4096;
    Display* display = nullptr;
    GLXDrawable drawable = 0;
    GLXContext context = nullptr;
};

class GraphicsSession {
public:
    explicit GraphicsSession(const GraphicsSessionOptions& options = GraphicsSessionOptions());
    ~GraphicsSession();
    GraphicsSession(const GraphicsSession&) = delete;
    GraphicsSession& operator=(const GraphicsSession&) = delete;

    // True when every part started.
    bool Ok() const { return m_Ok; }
    XgDrawList* DrawList() const;
    ScnNodeFactory* Factory() const { return m_Factory; }
    ScnHeap* SceneHeap() { return &m_SceneHeap; }

private:
    bool m_Ok = false;
    bool m_SystemUp = false;
    void* m_SystemBlock = nullptr;
    void* m_SceneArea = nullptr;
    ScnHeap m_SceneHeap;
    ScnNodeFactory* m_Factory = nullptr;
};

// A camera at the origin looking down -Z, so that its view matrix is the
// identity and a world point is its camera-space point, on a small session
// for the tests of projections and picks. The screen mode and the
// field-of-view scale that a test changes go back to what they were at
// destruction.
class OriginCameraSession {
public:
    OriginCameraSession();
    ~OriginCameraSession();
    OriginCameraSession(const OriginCameraSession&) = delete;
    OriginCameraSession& operator=(const OriginCameraSession&) = delete;

    // True when the session started and the camera was made.
    bool Ok() const { return m_Graphics.Ok() && m_Camera; }
    XgCamera* Camera() const { return m_Camera; }

private:
    GraphicsSession m_Graphics;
    int32_t m_Mode = 0;
    float m_FovScale = 1.0f;
    XgCamera* m_Camera = nullptr;
};

}  // namespace testkit
