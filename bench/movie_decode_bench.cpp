// One movie frame decoded and uploaded, as the game's frame takes it: the
// decoder thread works ahead into the pool, the main thread takes the frame
// due and uploads its three planes into one-component textures (Mesa under
// a private Xvfb). Reported per frame, and as the share of a movie frame's
// 33 ms.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/sfd_movie.h"
#include "tests/support/xvfb.h"
#include "tools/movie_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include <GL/gl.h>
#include <GL/glx.h>

namespace {

// Plays a generated 60-frame movie from memory and times how long the main thread needs to get
// each frame and upload it. A made-up clock, moved on by one movie frame per iteration, decides
// which frame is due, so the loop runs as fast as decoding and upload allow. The window is opened
// once and serves both picture sizes; the movie, work memory, decoder handle and textures belong
// to a single run.
struct GLWindow {
    GLWindow() {
        if (!xvfb.Start(256, 256)) return;
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        int attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (visual == nullptr) return;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window =
            XCreateWindow(display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput, visual->visual, CWColormap, &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        // Each early return above leaves ready false, which is how the benchmarks learn that there
        // is no context.
        ready = context != nullptr && glXMakeCurrent(display, window, context);
    }
    testkit::Xvfb xvfb;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;
    bool ready = false;
};

// The window is made on first use and kept until the process ends. From here on, Window inside
// this namespace means this function and hides the X11 type, so GLWindow has to stay above it.
GLWindow& Window() {
    static GLWindow window;
    return window;
}

// Not reset between runs: a second benchmark starts from the value the first one left.
int64_t g_Now = 0;
int64_t Clock() { return g_Now; }

void DecodeAndUpload(benchmark::State& state, int32_t width, int32_t height) {
    if (!Window().ready) {
        state.SkipWithError("no GL context under Xvfb");
        return;
    }
    // The last argument 0 keeps a driver the user has already set.
    setenv("ALSOFT_DRIVERS", "null", 0);  // the sound is not measured
    ToolMovieOptions o;
    o.width = width;
    o.height = height;
    o.frames = 60;
    std::vector<uint8_t> movie;
    if (!ToolWriteMovie(o, &movie)) {
        state.SkipWithError("movie writer failed");
        return;
    }
    SfdCreateParams p{};
    p.maxWidth = width;
    p.maxHeight = height;
    p.framePool = 5;
    p.bufferFormat = SFD_BUFFER_YCC420_PLANE;
    // The size follows from the fields set above, so it comes after them. The work and movie
    // vectors both live until the function returns, after SfdDestroy.
    p.workSize = SfdCalcWorkSize(&p);
    std::vector<uint8_t> work(static_cast<size_t>(p.workSize));
    p.work = work.data();
    SfdSetClock(Clock);
    SfdHandle* h = SfdCreate(&p);
    // Sixty frames last two seconds of movie time, and the library may ask for more iterations
    // than that.
    SfdSetLoop(h, 1);
    SfdStartMem(h, movie.data(), static_cast<int32_t>(movie.size()));
    const SfdPlaneLayout l = SfdGetPlaneLayout(width, height);
    GLuint names[3];
    glGenTextures(3, names);
    // The textures are as wide as the plane's pitch, so rows upload whole with any padding. At
    // 640x480 the luma plane has 480 rows and each chroma plane 240.
    const int32_t sizes[3][2] = {{l.lumaPitch, height}, {l.chromaPitch, height / 2}, {l.chromaPitch, height / 2}};
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        // Allocates storage once, so that the loop only replaces the contents.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, sizes[i][0], sizes[i][1], 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    // GL assumes rows aligned to 4 bytes by default; with 1 it reads each row at exactly the
    // pitch.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A thirtieth of a second is 33,333.3 microseconds; rounding up keeps the clock from
        // falling just short of the next frame.
        g_Now += 33334;
        // When the decoder thread is behind, the wait below counts as part of the frame's cost.
        SfdFrameInfo f;
        while (!SfdGetCurFrm(h, &f)) std::this_thread::yield();
        for (int i = 0; i < 3; ++i) {
            glBindTexture(GL_TEXTURE_2D, names[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, sizes[i][0], sizes[i][1], GL_LUMINANCE, GL_UNSIGNED_BYTE,
                            f.planes[i]);
        }
        // Brings the upload into the measured time. The frame is given back only after its planes
        // have been read.
        glFinish();
        SfdRelCurFrm(h);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const double perFrame = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0.0;
    state.counters["ms_per_frame"] = perFrame;
    // A share below 1 means the frame fits its slot: 10 ms gives 0.3.
    state.counters["share_of_33ms"] = perFrame / (1000.0 / 30.0);
    glDeleteTextures(3, names);
    SfdDestroy(h);
    SfdSetClock(nullptr);
}

void BM_MovieFrame640x480(benchmark::State& state) { DecodeAndUpload(state, 640, 480); }
// Real time is used because the decoder works on another thread, whose work the main thread's CPU
// time would miss.
BENCHMARK(BM_MovieFrame640x480)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MovieFrame1280x768(benchmark::State& state) { DecodeAndUpload(state, 1280, 768); }
BENCHMARK(BM_MovieFrame1280x768)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
