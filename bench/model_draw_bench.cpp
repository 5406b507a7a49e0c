// Cost per frame of one 30-node model: its motion matrices, and its draw
// (mesh state, array set-up and index lists) into Mesa under a private Xvfb.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/xvfb.h"

namespace {

// Times a generated box figure at two depths: the motion matrices alone, which need no window, and
// the matrices followed by the draw in a live GL context. Figure holds the loaded model, the
// loaded motion and the matrix array that the calculation fills and the draw reads. In the drawing
// benchmark the window is declared before the figure, so the context is destroyed after it.
constexpr uint32_t kNodes = 30;

// Model and motion are written for the same node count, and the array has 16 floats a node, 480
// for 30 nodes. A change of kNodes carries through to all three.
struct Figure {
    XggldLoadedFile model{XggldWriteModelFile(XggldMakeBoxFigure(kNodes))};
    XggldLoadedFile motion{XggldWriteMotionFile(XggldMakeBoxFigureMotion(kNodes))};
    std::vector<float> matrices = std::vector<float>(16 * kNodes);
};

void BM_ModelMotionMatrices(benchmark::State& state) {
    Figure figure;
    float view[16];
    xggldMatTranslation(view, 0, 0, -10);
    float frame = 0;
    for (auto _ : state) {
        xggldModelCalcMotionMatrices(figure.matrices.data(), figure.model.Model(), figure.motion.Motion(), frame, view);
        benchmark::DoNotOptimize(figure.matrices.data());
        // Makes the compiler treat the matrices as read, so that it cannot drop the stores.
        benchmark::ClobberMemory();
        // Steps of half a frame make every second iteration ask for a pose between two whole
        // frames. The value is not wrapped here and grows for as long as the loop runs.
        frame += 0.5f;
    }
}
BENCHMARK(BM_ModelMotionMatrices);

// A window and context on a private Xvfb, for as long as the benchmark runs.
struct GLWindow {
    testkit::Xvfb xvfb;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;

    // Stops at the first step that fails and leaves the clean-up to the destructor. The server has
    // to be running before XOpenDisplay, which takes the display name from the environment when
    // given null.
    bool Open() {
        if (!xvfb.Start(256, 256)) return false;
        xgLoadGLExtensions(0);
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (visual == nullptr) return false;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        // A window whose visual differs from its parent's needs a colormap made for that visual,
        // or X refuses to create it.
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window = XCreateWindow(display, root, 0, 0, 128, 128, 0, visual->depth, InputOutput, visual->visual, CWColormap,
                               &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        // The order of the tests matters: the entry points are checked only once the context is
        // current.
        return context != nullptr && glXMakeCurrent(display, window, context) && xgCheckGLEntryPoints() == 1;
    }
    ~GLWindow() {
        // Without a display nothing else was created. Otherwise the context is unbound before it
        // is destroyed, and the connection closes last, while the xvfb member still keeps the
        // server up.
        if (display == nullptr) return;
        glXMakeCurrent(display, 0, nullptr);
        if (context != nullptr) glXDestroyContext(display, context);
        if (window != 0) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

void BM_ModelMotionAndDraw(benchmark::State& state) {
    GLWindow gl;
    if (!gl.Open()) {
        state.SkipWithError("no private Xvfb with GLX");
        return;
    }
    xggldInit(128, 128);
    Figure figure;
    // Needs the current context that Open has set up.
    xggldModelCreateBuffers(figure.model.Model(), 0);
    float projection[16], view[16];
    xggldMatOrtho(projection, -40, 40, -40, 40, 1, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    // Moves the figure to z = -10, inside the projection's depth range of 1 to 100.
    xggldMatTranslation(view, 0, 0, -10);
    float frame = 0;
    for (auto _ : state) {
        xggldModelCalcMotionMatrices(figure.matrices.data(), figure.model.Model(), figure.motion.Motion(), frame, view);
        xggldDrawModel(figure.model.Model(), figure.matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
        frame += 0.5f;
    }
    // Runs after the timed loop, so the figure holds what the draw calls take themselves and not a
    // wait for completion in each frame.
    glFinish();
    xggldModelReleaseBuffers(figure.model.Model());
}
BENCHMARK(BM_ModelMotionAndDraw);

}  // namespace
