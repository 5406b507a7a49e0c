// Immediate primitives and debug text into Mesa under a private Xvfb: a
// frame of 2,000 textured sprites through the batch path (one primitive,
// one batch a sprite), and a full debug-text screen (80 x 60 characters).
#include <cstdio>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/ko_heap.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_base.h"
#include "graphics/scn_scene.h"
#include "tests/support/xvfb.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Draws sprites and debug text with one graphics system that is built on first use and shared by
// both benchmarks. The sprites go from a vertex array prepared beforehand into a primitive entry
// of the env, which is then drawn directly; the text is collected by the debug print calls and
// drawn by the flush. Both call glFinish in each iteration, so rendering is part of the time.
constexpr int kWidth = 640, kHeight = 480;

// Has no destructor: its single instance lasts as long as the process. The constructor returns at
// the first failure and leaves ready false.
struct GLSystem {
    GLSystem() {
        if (!xvfb.Start(kWidth, kHeight)) return;
        xgLoadGLExtensions(0);
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        int list[] = {GLX_RGBA, GLX_RED_SIZE,   8,  GLX_GREEN_SIZE,   8, GLX_BLUE_SIZE,
                      8,        GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), list);
        if (visual == nullptr) return;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window = XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput, visual->visual,
                               CWColormap, &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (context == nullptr || !glXMakeCurrent(display, window, context)) return;
        XgConfig config;
        xgSetDefaultConfig(&config, kWidth, kHeight);
        config.frameAreaSize = 4 * 1024 * 1024;
        config.scratchSize = 1024 * 1024;
        // Room for 4,800 characters, exactly the one full screen that the text benchmark prints
        // before each flush.
        config.debugTextCapacity = 80 * 60;
        // Sized from the config, so any change to the config belongs above this line.
        block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        if (block == nullptr || xgInitSystem(display, window, context, &config, block) != 1) return;
        sceneArea = KoHeapAlloc(1 << 20, 0);
        if (sceneArea == nullptr || sceneHeap.Init(sceneArea, 1 << 20, 16) != 1) return;
        // The heap and the node factory are set as current before the env is built.
        scnHeapSetCurrent(&sceneHeap);
        factory = new ScnNodeFactory(64);
        scnNodeFactorySetCurrent(factory);
        env = new XgEnv(16);
        // A constructor cannot return an error, so the env is asked afterwards.
        if (env->IsConstructFailed()) return;
        glViewport(0, 0, kWidth, kHeight);
        xggldSetScreenMapping(kWidth / 2.0f, kHeight / 2.0f, float(kWidth), float(kHeight));
        xggldSetClipRange(0.1f, 100.0f);
        float p[16];
        xggldMatPerspective(p, 16384, float(kWidth) / float(kHeight), 0.1f, 100.0f);
        xggldSetProjection(p, 0);
        ready = true;
    }
    testkit::Xvfb xvfb;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    void* block = nullptr;
    void* sceneArea = nullptr;
    ScnHeap sceneHeap;
    ScnNodeFactory* factory = nullptr;
    XgEnv* env = nullptr;
    bool ready = false;
};

GLSystem& System() {
    static GLSystem system;
    return system;
}

void BM_SpriteBatches(benchmark::State& state) {
    GLSystem& s = System();
    if (!s.ready) {
        state.SkipWithError("no graphics system under Xvfb");
        return;
    }
    const int32_t sprites = int32_t(state.range(0));
    std::vector<XgPrimInputVertex> quads;
    for (int32_t i = 0; i < sprites; ++i) {
        // Scatters the sprites while keeping each 16-pixel square on the screen, as x stays below
        // 624 and y below 464. Sprite 20 lands at 740 % 624 = 116 and 1060 % 464 = 132.
        const float x = float((i * 37) % (kWidth - 16)), y = float((i * 53) % (kHeight - 16));
        // The product wraps at 32 bits, and the shift leaves 24 bits of colour under a full top
        // byte. Sprite 1 gets 0xFF9E3779.
        const uint32_t c = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        // Four vertices a sprite, row by row, so sprite i starts at index i * 4 in the loop below.
        quads.push_back({x, y, -1, 0, 0, c});
        quads.push_back({x + 16, y, -1, 1, 0, c});
        quads.push_back({x, y + 16, -1, 0, 1, c});
        quads.push_back({x + 16, y + 16, -1, 1, 1, c});
    }
    for (auto _ : state) {
        // The primitive calls take no env, so they work on the current one.
        xgCurrentEnv = s.env;
        xgPrimBegin();
        xgPrimSetType(3, 0);
        // One call for each sprite is the point of the test: 2,000 small batches and not one large
        // one.
        for (int32_t i = 0; i < sprites; ++i) xgPrimAddVertices(&quads[size_t(i) * 4], 4, 4, nullptr);
        xgPrimEnd();
        // The primitive just built is the first thing queued in this frame, so it is entry 0.
        xgDrawPrimEntry(&s.env->entries[0], s.env, 0);
        glFinish();
        xgCurrentEnv = nullptr;
        // Ends the frame in each pass, since the next one reads entry 0 again.
        xgEndFrame();
    }
    // Makes the library report sprites per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * sprites);
}
BENCHMARK(BM_SpriteBatches)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DebugTextScreen(benchmark::State& state) {
    GLSystem& s = System();
    if (!s.ready) {
        state.SkipWithError("no graphics system under Xvfb");
        return;
    }
    // Cells of 8 by 8 make 80 columns and 60 rows fill 640x480 exactly.
    xgDebugPrintSetWidth(8);
    xgDebugPrintSetHeight(8);
    char line[81];
    // Stays within the printable range 0x20 to 0x7E. 7 and 95 share no factor, so the 80
    // characters all differ; position 14 gives 98 % 95 = 3, which is 0x23.
    for (int i = 0; i < 80; ++i) line[i] = char(0x20 + (i * 7) % 95);
    line[80] = '\0';
    for (auto _ : state) {
        // The line has to be an argument and not the format, because position 55 holds a percent
        // sign.
        for (int row = 0; row < 60; ++row) xgDebugPrintf(0, row * 8, "%s", line);
        xgDebugPrintFlush();
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 80 * 60);
}
BENCHMARK(BM_DebugTextScreen)->Unit(benchmark::kMillisecond);

}  // namespace
