// Post-effect chains on Mesa under a private Xvfb at 1280 x 768: one frame
// is a filled main layer, the filter's passes and the render of every layer
// with the composite, finished with glFinish. Reported per frame.
#include <string>

#include <benchmark/benchmark.h>

#include "framework/ko_file.h"
#include "game/app_screen.h"
#include "game/render/camera_mgr.h"
#include "game/render/post_effect.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/xvfb.h"
#include "tools/post_effect_shader_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Draws whole frames through the layer manager with one post-effect filter selected at a time.
// PostSystem brings up the server, context, session, layers, cameras and shader files in turn, and
// is ready only if the post effects could be created at the end. Frame queues a clear on the main
// layer, runs the effect and renders the layers. One PostSystem serves every filter, so each
// benchmark run sets the filter back to -1 when it is done.
constexpr int kWidth = 1280, kHeight = 768;

// Called with a pass number and draws only in pass 1, so other passes do not clear the layer
// again. A plain clear keeps the scene's own cost small beside the filter's.
int32_t FillMain(XgDrawEntry*, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    glClearColor(0.8f, 0.3f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 1;
}

struct PostSystem {
    PostSystem() {
        if (!xvfb.Start(kWidth, kHeight)) return;
        xgLoadGLExtensions(0);
        display = XOpenDisplay(nullptr);
        if (!display) return;
        int list[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE,
                      8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), list);
        if (!visual) return;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput, visual->visual,
                               CWColormap, &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (!context || !glXMakeCurrent(display, window, context)) return;
        // The check needs a current context, so it follows glXMakeCurrent.
        if (xgCheckGLEntryPoints() != 1) return;
        AppInitScreen(0, nullptr, 7, kWidth);
        testkit::GraphicsSessionOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.frameAreaSize = 1024 * 1024;
        options.display = display;
        options.drawable = window;
        options.context = context;
        session = new testkit::GraphicsSession(options);
        if (!session->Ok()) return;
        xggldInit(kWidth, kHeight);
        CRenderLayerMgr::Create();
        CCameraMgr::Create();
        // Covers layers 0 to 15 once each, with 14 bound ahead of 13.
        for (int32_t layer : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15})
            CCameraMgr::Bind(CRenderLayerMgr::GetEnv(layer), layer);
        CRenderLayerMgr::ResetMainBuffers();
        // The shaders are written and their folder is assigned to shader+ before the post effects
        // are created, so that the files can be found by then.
        const std::string shaders = dirs.Fs() + "/shader/";
        if (!ToolWritePostEffectShaders(shaders)) return;
        if (KoFileServerCreate() != 1) return;
        KoFileServerAssign("shader+", KOFS_DEVICE_HOST, shaders.c_str(), KOFS_MODE_STD);
        ready = CPostEffect::Create() == 1;
    }
    // Takes down the effects, layers and session while the context is still current, then the
    // context, window and connection. It runs after a failed start as well, hence the tests on the
    // X and GL members.
    ~PostSystem() {
        CPostEffect::Destroy();
        KoFileServerDestroy();
        CRenderLayerMgr::Destroy();
        CCameraMgr::Destroy();
        delete session;
        if (display) {
            glXMakeCurrent(display, 0, nullptr);
            if (context) glXDestroyContext(display, context);
            if (window) XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    // Declared first and so destroyed last, after the display connection has been closed.
    testkit::Xvfb xvfb;
    testkit::TempDirs dirs;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    testkit::GraphicsSession* session = nullptr;
    bool ready = false;
};

// Built on the first call and not tried again: if the start fails, every filter is skipped with
// the same message.
PostSystem& System() {
    static PostSystem system;
    return system;
}

void Frame() {
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // Without an env or a free entry the frame goes on without the clear.
    if (XgDrawEntry* entry = env ? xgEnvAddPrimEntry(env) : nullptr) {
        entry->callback = FillMain;
        entry->callbackData = nullptr;
    }
    CPostEffect::Render();
    CRenderLayerMgr::Render(-1);
    // Waits inside the frame, so that the rendering itself is timed and not just the calls that
    // submit it.
    glFinish();
}

// Argument: the filter index, -1 for none.
void BM_PostEffectChain(benchmark::State& state) {
    if (!System().ready) {
        state.SkipWithError("no GL post effects");
        return;
    }
    CPostEffect::SetFilter(static_cast<int32_t>(state.range(0)));
    // Three untimed frames keep the filter's first-use work out of the figure.
    for (int i = 0; i < 3; ++i) Frame();
    for (auto _ : state) Frame();
    CPostEffect::SetFilter(-1);
}
// Makes ten runs, -1 to 8. The run with -1 has no filter and is the baseline to subtract from the
// others.
BENCHMARK(BM_PostEffectChain)->DenseRange(-1, 8)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
