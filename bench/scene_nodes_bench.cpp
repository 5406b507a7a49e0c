// Start-up and 2D costs of the scene library's nodes on Mesa: one frame of
// the initial shader build (18 of the 372 programs; 21 iterations are the
// whole list) and one draw of a scene-file node of 256 quads. Both need a
// display: run under an X server (DISPLAY set), else they are skipped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "scene/scn_holder.h"
#include "graphics/scn_scene.h"
#include "scene/scn_scene_file.h"
#include "scene/scn_system.h"
#include "tools/dds_writer.h"
#include "tools/koca_writer.h"
#include "tools/scne_writer.h"
#include "tools/std_shader_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// A window and GL context on the display for one benchmark.
class GLWindow {
public:
    // A missing DISPLAY and a failed XOpenDisplay both end here with m_Display null, which Ok()
    // reports and the destructor checks. The other members then keep their zero initialisers.
    explicit GLWindow(int size) {
        m_Display = std::getenv("DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
        if (m_Display == nullptr) return;
        xgLoadGLExtensions(0);
        // GLX_RGBA and GLX_DOUBLEBUFFER are bare flags, the other names each take the value after
        // them, and the 0 ends the list. The sizes are minimums, so the chosen visual may have
        // more bits.
        int attributes[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE,
                            8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(m_Display, DefaultScreen(m_Display), attributes);
        const Window root = RootWindow(m_Display, visual->screen);
        XSetWindowAttributes set{};
        // X requires the colormap to belong to the window's own visual, which need not be the root
        // window's default one. Leaving it out could make XCreateWindow fail with a match error.
        set.colormap = XCreateColormap(m_Display, root, visual->visual, AllocNone);
        m_Colormap = set.colormap;
        m_Window = XCreateWindow(m_Display, root, 0, 0, size, size, 0, visual->depth, InputOutput, visual->visual,
                                 CWColormap, &set);
        m_Context = glXCreateContext(m_Display, visual, nullptr, True);
        XFree(visual);
        // The context has to be current from here on, because the capability query and the
        // viewport call both go to GL.
        glXMakeCurrent(m_Display, m_Window, m_Context);
        xgCheckGLEntryPoints();
        xggldQueryCaps();
        xggldInit(size, size);
        glViewport(0, 0, size, size);
    }
    ~GLWindow() {
        if (m_Display == nullptr) return;
        // The context is released before it is destroyed, since GLX puts off destroying one that
        // is still current. The connection closes last because each call before it needs it.
        glXMakeCurrent(m_Display, 0, nullptr);
        glXDestroyContext(m_Display, m_Context);
        XDestroyWindow(m_Display, m_Window);
        XFreeColormap(m_Display, m_Colormap);
        XCloseDisplay(m_Display);
    }
    bool Ok() const { return m_Display != nullptr; }

private:
    Display* m_Display = nullptr;
    Window m_Window = 0;
    Colormap m_Colormap = 0;
    GLXContext m_Context = nullptr;
};

// One window for the whole run (256 x 256), kept to the end of the process.
const GLWindow& Window() {
    // Built on the first call and never deleted, so both benchmarks share one context and the
    // destructor does not run at exit. A failed open is kept too: later callers see Ok() false and
    // do not try again.
    static const GLWindow* window = new GLWindow(256);
    return *window;
}

// Once the error is set, the library ends the state loop without running its body, so no time is
// recorded.
void SkipWithoutDisplay(benchmark::State& state) {
    state.SkipWithError("no X display (set DISPLAY, e.g. to an Xvfb)");
    for (auto _ : state) {
    }
}

// The iterations are not repeats of the same work: each call of BuildInitialShaders carries on
// where the one before stopped.
void BM_InitialShaderFrame(benchmark::State& state) {
    const GLWindow& window = Window();
    if (!window.Ok()) return SkipWithoutDisplay(state);
    const std::string& vertex = ToolStdShaderVertexSource();
    const std::string& fragment = ToolStdShaderFragmentSource();
    xgSetStdShaderSource(vertex.data(), uint32_t(vertex.size()), fragment.data(), uint32_t(fragment.size()));
    XggldShaderConfig config;
    xggldShaderConfigDefaults(&config);
    // 512 slots leave room for the 372 programs of the initial list.
    xgSetShaderVariantTable(&config, 512);
    xgSetCompiledShaderMode(0);
    xgLoadStdShader();
    // Done once ahead of the loop; inside it, each iteration would build the start of the list
    // again.
    ShaderResetBuild();
    for (auto _ : state) {
        BuildInitialShaders();
        // Waits until GL has finished, so that the time covers the driver's work and not just the
        // queueing of commands.
        glFinish();
    }
    // Read before the release calls below, while the programs are still registered.
    state.counters["programs"] = double(xggldShaderCompiledCount());
    xgReleaseStdShaders();
    xgFreeStdShaderSource();
}
// The count is fixed because the list is finite: 20 frames of 18 make 360 programs and the 21st
// builds the last 12. Further iterations would time frames with nothing left to build.
BENCHMARK(BM_InitialShaderFrame)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_SceneFileNode256Quads(benchmark::State& state) {
    constexpr int kSize = 256;
    const GLWindow& window = Window();
    if (!window.Ok()) return SkipWithoutDisplay(state);
    // 8 MiB that the scene system works in from scnSystemInit to scnSystemExit, so the area may be
    // freed only after the exit.
    constexpr size_t kArea = 8 << 20;
    void* area = KoHeapAllocAlign(kArea, 64, 0);
    scnSystemInit(area, kArea);
    ScnScene* scene = scnSceneGetCurrent();
    scene->m_ViewportWidth = kSize;
    scene->m_ViewportHeight = kSize;
    xggldMatIdentity(scene->m_Projection);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    // Copies a vector's bytes into a block from the Ko heap, where loaded data lives, instead of
    // handing over the vector's own storage. The caller owns the block and frees it with
    // KoHeapFree.
    auto lowCopy = [](const std::vector<uint8_t>& bytes) {
        auto* block = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    };
    // 256 quads of 8 x 8, each one pixel right of the one before.
    ToolScneScene source = ToolFlatQuadScene(256, 8, 8, 0.0f, 0.0f, 1.0f, 60, 8.0f);
    const std::vector<uint8_t> scne = ToolWriteScne(source);
    const std::vector<uint8_t> texc = ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}});
    const std::vector<uint8_t> scneBlock = ToolMakeChunk(TOOL_DBLK_BANK_TAG, scne.data(), uint32_t(scne.size()));
    const std::vector<uint8_t> texcBlock = ToolMakeChunk(TOOL_DBLK_BANK_TAG, texc.data(), uint32_t(texc.size()));
    const std::vector<uint8_t> ddsFile = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    const std::vector<uint8_t> ddsBlock = ToolMakeChunk("DDS ", ddsFile.data(), uint32_t(ddsFile.size()));
    // The order is scene, texture list, image; the indices below rely on it.
    uint8_t* blocks[3] = {lowCopy(scneBlock), lowCopy(texcBlock), lowCopy(ddsBlock)};
    ScnDataHolder* sceneHolder = scnLoadDblk(blocks[0], scneBlock.size());
    ScnDataHolder* listHolder = scnLoadDblk(blocks[1], texcBlock.size());
    ScnDataHolder* image = scnCreateDdsHolder(blocks[2], ddsBlock.size());
    sceneHolder->Load(blocks[0], scneBlock.size());
    listHolder->Load(blocks[1], texcBlock.size());
    image->Load(blocks[2], ddsBlock.size());
    auto* node = static_cast<ScnSceneFileNode*>(scnCreateSceneFileNode());
    node->Attach(sceneHolder);
    node->Attach(listHolder);
    node->Attach(image);
    // Set once, so every iteration draws the same moment of the animation.
    node->SetFrame(10.0f);
    for (auto _ : state) {
        node->Draw(1);
        glFinish();
    }
    // Shows 0 when the node has no player, which tells a run that drew nothing from one with the
    // 256 quads.
    state.counters["quads"] = double(node->m_Player != nullptr ? node->m_Player->GetPartCount() : 0);
    // Taken down in reverse: the node before the holders attached to it, the holders before their
    // blocks, and the scene system before its area.
    delete node;
    delete image;
    delete listHolder;
    delete sceneHolder;
    for (uint8_t* b : blocks) KoHeapFree(b, 0);
    scnSystemExit();
    KoHeapFree(area, 0);
}
BENCHMARK(BM_SceneFileNode256Quads)->Unit(benchmark::kMicrosecond);

}  // namespace
