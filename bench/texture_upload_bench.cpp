// One texture upload step (the deferred upload of one texture unit) into
// Mesa under a private Xvfb: a 1024x1024 DXT1 mip chain and a 512x512 ARGB
// image.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/ko_heap.h"
#include "graphics/xg_gl_loader.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture_system.h"
#include "tests/support/xvfb.h"
#include "tools/dds_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// The graphics system on a small window, made once for the program.
struct GLSystem {
    // Each failed step returns with ready still false, and UploadStep then skips the benchmark
    // with an error instead of calling GL without a context.
    GLSystem() {
        // XOpenDisplay(nullptr) below takes the server from DISPLAY, so the private server has to
        // be up first.
        if (!xvfb.Start(256, 256)) return;
        xgLoadGLExtensions(0);
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, the sizes are pairs of name and minimum, and
        // the 0 ends the list.
        int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (visual == nullptr) return;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        // The chosen visual may differ from the root window's; inheriting the root's colormap
        // would then fail with BadMatch.
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window =
            XCreateWindow(display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput, visual->visual, CWColormap, &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        if (context == nullptr || !glXMakeCurrent(display, window, context)) return;
        XgConfig config;
        xgSetDefaultConfig(&config, 64, 64);
        block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        // A null block stops the chain before xgInitSystem, and only a return of 1 counts as
        // ready.
        ready = block != nullptr && xgInitSystem(display, window, context, &config, block) == 1;
    }
    testkit::Xvfb xvfb;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    void* block = nullptr;
    bool ready = false;
};

// Built at the first call, so the server starts only once a benchmark asks for it.
GLSystem& System() {
    static GLSystem system;
    return system;
}

// Times only the update and the glFinish; making and deleting the unit happen with the clock
// paused.
void UploadStep(benchmark::State& state, const std::vector<uint8_t>& dds) {
    if (!System().ready) {
        state.SkipWithError("no GL context under Xvfb");
        return;
    }
    // The units read this block during the update, so it is freed only after the loop.
    uint8_t* data = static_cast<uint8_t*>(KoHeapAlloc(dds.size(), 0));
    std::memcpy(data, dds.data(), dds.size());
    XgTextureSystem* textures = xgGetTextureSystem();
    // Deferred units that read the caller's block, as the resource banks set.
    xgTextureSystemSetLoadParam(1);
    xgTextureSystemSetLoadFlags(0);
    for (auto _ : state) {
        state.PauseTiming();
        XgTextureNameRecord out{};
        // A fresh unit per pass gives every update one upload to do. The unit is deleted before
        // out, which it was given by address, leaves scope.
        XgTextureUnit* unit = new XgTextureUnit(textures, data, &out, dds.size());
        state.ResumeTiming();
        xgTextureSystemUpdate();
        // GL may queue the upload; waiting here brings the queued work into the measured time.
        glFinish();
        state.PauseTiming();
        if (unit->uploaded != 1) state.SkipWithError("upload failed");
        delete unit;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dds.size()));
    KoHeapFree(data, 0);
}

std::vector<uint8_t> Image(ToolDdsFormat format, int32_t size, int32_t mips) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y) {
        // Red follows x and green follows y, both wrapping at 256: x = 300, y = 2 gives
        // 0xFF2C0200.
        for (int32_t x = 0; x < size; ++x)
            pixels[size_t(y * size + x)] = 0xFF000000u | uint32_t(x & 255) << 16 | uint32_t(y & 255) << 8;
    }
    ToolDdsDesc desc;
    desc.format = format;
    desc.width = desc.height = size;
    desc.mipCount = mips;
    return ToolWriteDds(desc, {pixels});
}

void BM_UploadStepDxt1MipChain1024(benchmark::State& state) {
    // Halving 1024 down to 1 gives 11 levels. Static, because the library may call the function
    // several times while it settles the iteration count.
    static const auto dds = Image(ToolDdsFormat::DXT1, 1024, 11);
    UploadStep(state, dds);
}
BENCHMARK(BM_UploadStepDxt1MipChain1024)->Unit(benchmark::kMicrosecond);

void BM_UploadStepArgb512(benchmark::State& state) {
    static const auto dds = Image(ToolDdsFormat::ARGB8888, 512, 1);
    UploadStep(state, dds);
}
BENCHMARK(BM_UploadStepArgb512)->Unit(benchmark::kMicrosecond);

}  // namespace
