/*
 * Ties the graphics system to the framework's application life cycle. Each override calls its
 * KoApplication counterpart and places the graphics work before or after it, so graphics start-up
 * follows the framework's and graphics shutdown precedes it. The configuration record filled in
 * the constructor sizes the block and is read again by the system start, so it must not change
 * between the two.
 */
#include "graphics/xg_application.h"

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_framework_hooks.h"
#include "graphics/xg_gl_loader.h"

XgApplication::XgApplication(const char* title, int32_t windowWidth, int32_t windowHeight, int32_t modeWidth,
                             int32_t modeHeight, int32_t refreshRate, int argc, char** argv)
    : KoApplication(title, windowWidth, windowHeight, modeWidth, modeHeight, refreshRate, argc, argv) {
    // Before Start: KoInit sets up the library's error table through them.
    xgInstallFrameworkHooks();
    xgSetDefaultConfig(&m_GraphicsConfig, GetWindowWidth(), GetWindowHeight());
}

XgApplication::~XgApplication() = default;

int XgApplication::Initialize() {
    const int result = KoApplication::Initialize();
    if (!xgCheckGLEntryPoints()) return 0;
    m_BlockSize = xgGetSystemBlockSize(&m_GraphicsConfig);
    // The carving raises the block's start to a multiple of 64; the slack
    // keeps the last area inside the block.
    m_Block = KoHeapAlloc(m_BlockSize + XG_BLOCK_SLACK, 0);
    if (!m_Block) {
        KoPrintError("graphics memory block of %zu bytes could not be allocated.", m_BlockSize);
        return 0;
    }
    if (xgInitSystem(GetDisplay(), GetWindow(), GetGLXContext(), &m_GraphicsConfig, m_Block) != 1) return 0;
    xgSetClearColor(0.1f, 0.1f, 0.3f);
    m_ClearColor[0] = 0.1f;
    m_ClearColor[1] = 0.1f;
    m_ClearColor[2] = 0.3f;
    m_ClearColor[3] = 1.0f;
    return result;
}

int XgApplication::Update() {
    if (m_BufferToggleRequest) {
        // One request gives one flip, 1 to 0 or 0 to 1, however large the request value was.
        m_BufferFlag = m_BufferFlag ? 0 : 1;
        xgSetBufferFlag(m_BufferFlag);
        m_BufferToggleRequest = 0;
    }
    return KoApplication::Update();
}

int XgApplication::Finalize() {
    // The system was started on this block, so it has to stop before the memory goes back to the
    // heap.
    xgTermSystem();
    KoHeapFree(m_Block, 0);
    m_Block = nullptr;
    return KoApplication::Finalize();
}

int XgApplication::FrameBegin() {
    const int result = KoApplication::FrameBegin();
    xgBeginFrame();
    return result;
}

int XgApplication::FrameEnd() {
    const int result = KoApplication::FrameEnd();
    xgEndFrame();
    return result;
}
