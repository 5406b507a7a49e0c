#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_application.h"
#include "graphics/xg_system.h"

// The graphics library's application: between the framework's KoApplication
// and the game's application. Initialize takes one memory block from the
// framework heap and starts the graphics system on it with the window's
// display, window and GLX context; FrameBegin and FrameEnd run the library's
// frame start and end around each main-loop iteration; Finalize stops the
// system and frees the block. FrameEnd does not swap buffers: a derived
// application swaps after xgEndFrame.
//
// The constructor installs the library's framework hooks
// (xgInstallFrameworkHooks) and fills the configuration record with the
// library's defaults; a derived application may overwrite it before Initialize.
// The GL entry points must be loaded (xgLoadGLExtensions) before Initialize.
class XgApplication : public KoApplication {
public:
    XgApplication(const char* title, int32_t windowWidth, int32_t windowHeight, int32_t modeWidth, int32_t modeHeight,
                  int32_t refreshRate, int argc, char** argv);
    ~XgApplication() override;

    // KoApplication::Initialize, then: checks the GL entry points the library
    // requires, allocates the block and runs xgInitSystem, then sets the
    // clear colour 0.1, 0.1, 0.3. Returns 0 when any of that fails (the main
    // loop then does not run), else the framework's result.
    int Initialize() override;
    // Applies a pending buffer toggle, then KoApplication::Update.
    int Update() override;
    // xgTermSystem, frees the block, then KoApplication::Finalize.
    int Finalize() override;
    // KoApplication::FrameBegin, then xgBeginFrame; the framework's result.
    int FrameBegin() override;
    // KoApplication::FrameEnd, then xgEndFrame; the framework's result.
    int FrameEnd() override;

    XgConfig* GetGraphicsConfig() { return &m_GraphicsConfig; }
    // Size from xgGetSystemBlockSize and address of the graphics block (null
    // before Initialize and after Finalize).
    size_t GetGraphicsBlockSize() const { return m_BlockSize; }
    void* GetGraphicsBlock() const { return m_Block; }
    const float* GetClearColor() const { return m_ClearColor; }
    // The next Update flips the buffer flag (here and in the display info).
    void SetBufferToggleRequest(int32_t request) { m_BufferToggleRequest = request; }
    int32_t GetBufferToggleRequest() const { return m_BufferToggleRequest; }
    int32_t GetBufferFlag() const { return m_BufferFlag; }

private:
    XgConfig m_GraphicsConfig;
    size_t m_BlockSize = 0;
    void* m_Block = nullptr;
    float m_ClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_BufferToggleRequest = 0;
    int32_t m_BufferFlag = 1;
};
