/*
 * Brings up the graphics system, then a scene heap, then a node factory, and makes the last two
 * current for the whole process. The GraphicsSession constructor returns at the first part that
 * fails and leaves m_Ok false; the destructor then goes by what the members hold.
 * OriginCameraSession adds a camera to a small session and saves the global screen mode and
 * field-of-view scale around a test.
 */
#include "tests/support/graphics_session.h"

#include "framework/ko_heap.h"
#include "game/app_screen.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_flags.h"
#include "graphics/xgld_math.h"

namespace testkit {

GraphicsSession::GraphicsSession(const GraphicsSessionOptions& options) {
    XgConfig config;
    xgSetDefaultConfig(&config, options.width, options.height);
    config.frameAreaSize = options.frameAreaSize;
    config.graphicsHeapSize = options.graphicsHeapSize;
    config.objectHeapSize = options.objectHeapSize;
    config.textureHeapSize = 1024;
    config.areaESize = 0;
    config.uniformSlots = options.uniformSlots;
    const size_t blockSize = xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK;
    m_SystemBlock = KoHeapAllocAlign(blockSize, 64, 0);
    if (m_SystemBlock == nullptr) return;
    // Set before the call, so that the destructor runs xgTermSystem even when xgInitSystem reports
    // a failure.
    m_SystemUp = true;
    if (xgInitSystem(options.display, options.drawable, options.context, &config, m_SystemBlock) != 1) return;

    m_SceneArea = KoHeapAllocAlign(options.sceneHeapSize, 64, 0);
    if (m_SceneArea == nullptr || !m_SceneHeap.Init(m_SceneArea, options.sceneHeapSize, 32)) return;
    scnHeapSetCurrent(&m_SceneHeap);
    m_Factory = new ScnNodeFactory(options.drawListCapacity);
    if (m_Factory == nullptr || m_Factory->IsConstructFailed()) return;
    scnNodeFactorySetCurrent(nullptr);
    scnNodeFactorySetCurrent(m_Factory);
    m_Ok = true;
}

GraphicsSession::~GraphicsSession() {
    // Cleared only while it is still this session's factory: a test may have made another one
    // current.
    if (scnNodeFactoryGetCurrent() == m_Factory) scnNodeFactorySetCurrent(nullptr);
    delete m_Factory;
    scnSceneSetCurrent(nullptr);
    if (scnHeapGetCurrent() == &m_SceneHeap) scnHeapSetCurrent(nullptr);
    KoHeapFree(m_SceneArea, 0);
    // The graphics system was started on m_SystemBlock, so it is terminated before that block is
    // freed.
    if (m_SystemUp) xgTermSystem();
    KoHeapFree(m_SystemBlock, 0);
    // Renders and attribute applies change the library flag words: put back
    // their initial values for the tests that follow in this process.
    xgSetDrawFlags(0, 0, 0x000F0000u, 0);
    xgSetRenderFlags(0, 0x307);
    xgSetKindFilterBypass(1);
    xgSetCullEnable(1);
}

XgDrawList* GraphicsSession::DrawList() const { return m_Factory != nullptr ? m_Factory->GetDrawList() : nullptr; }

namespace {

GraphicsSessionOptions SmallSession() {
    GraphicsSessionOptions options;
    options.graphicsHeapSize = 0;
    options.objectHeapSize = 64 * 1024;
    options.frameAreaSize = 1024;
    return options;
}

}  // namespace

// The mode and the scale are read here, before a test can change them. When the session fails, no
// camera is made and Ok stays false.
OriginCameraSession::OriginCameraSession()
    : m_Graphics(SmallSession()), m_Mode(AppGetScreenMode()), m_FovScale(xggldFovScaleGet()) {
    if (!m_Graphics.Ok()) return;
    const xgVec3 eye{0.0f, 0.0f, 0.0f, 1.0f};
    const xgVec3 target{0.0f, 0.0f, -10.0f, 1.0f};
    m_Camera = new XgCamera(&eye, &target, 0);
}

OriginCameraSession::~OriginCameraSession() {
    AppSetScreenMode(m_Mode);
    AppTakeScreenModeChange();
    xggldFovScaleSet(m_FovScale);
    // m_Graphics is destroyed after this body, so the camera is released while the library is
    // still up.
    if (m_Camera) m_Camera->Release();
    if (m_Graphics.Ok()) xgEndFrame();
}

}  // namespace testkit
