// Cost per frame of 200 animated 30-node objects: queued into an env with
// xgObjectDraw, then the env rendered (pose computation and model draws)
// into Mesa under a private Xvfb; and the queueing alone.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/xg_env.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/xvfb.h"

namespace {

// Puts 200 objects that share one model and one motion through the env, first only queued and then
// queued and rendered. Scene owns the session, the env and the objects; its Queue makes the env
// current and gives each object a place and a frame before drawing it. Each pass runs between
// xgBeginFrame and xgEndFrame. Queueing alone needs no window, while the drawing benchmark opens
// its window before the scene so that the scene is destroyed while the context still exists.
constexpr uint32_t kNodes = 30;
constexpr int kObjects = 200;

struct GLWindow {
    testkit::Xvfb xvfb;
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;

    bool Open() {
        if (!xvfb.Start(256, 256)) return false;
        xgLoadGLExtensions(0);
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        // Flags such as GLX_RGBA stand alone, sizes are followed by their value, and a 0 ends the
        // list.
        int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, 0};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (visual == nullptr) return false;
        XSetWindowAttributes set{};
        const Window root = RootWindow(display, visual->screen);
        set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        window = XCreateWindow(display, root, 0, 0, 128, 128, 0, visual->depth, InputOutput, visual->visual, CWColormap,
                               &set);
        context = glXCreateContext(display, visual, nullptr, True);
        XFree(visual);
        return context != nullptr && glXMakeCurrent(display, window, context) && xgCheckGLEntryPoints() == 1;
    }
    // Handles a partly finished Open: whatever was not created is still null or zero and is
    // skipped.
    ~GLWindow() {
        if (display == nullptr) return;
        glXMakeCurrent(display, 0, nullptr);
        if (context != nullptr) glXDestroyContext(display, context);
        if (window != 0) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

// 200 objects of one figure and motion in an env, each at its own place.
struct Scene {
    // The model and motion are built on these bytes. Members are destroyed after the destructor's
    // body, so the bytes outlive both.
    std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure(kNodes));
    std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion(kNodes));
    testkit::GraphicsSession* session = nullptr;
    XgEnv* env = nullptr;
    XgModel* model = nullptr;
    XgMotion* motion = nullptr;
    std::vector<XgObject*> objects;

    // buffers is passed on to the model: 0 in the benchmark without a GL context, 1 in the one
    // that has it.
    bool Open(int32_t buffers) {
        testkit::GraphicsSessionOptions options;
        options.frameAreaSize = 1024 * 1024;
        session = new testkit::GraphicsSession(options);
        if (!session->Ok()) return false;
        // Leaves eight entries to spare beyond one for each object.
        env = new XgEnv(kObjects + 8);
        model = new XgModel(modelFile.data(), buffers, modelFile.size());
        motion = new XgMotion(motionFile.data(), motionFile.size());
        for (int i = 0; i < kObjects; ++i) objects.push_back(new XgObject(model, motion));
        // With culling off, the position of an object does not change how much work is measured.
        xgEnvSetCull(env, 0);
        return model->GetModelData() != nullptr;
    }
    void Queue(float frame) {
        // xgObjectDraw takes no env argument, so the target has to be made current first.
        xgCurrentEnv = env;
        for (int i = 0; i < kObjects; ++i) {
            xgMatrix* top = xgEnvGetMatrix(env);
            // Lays the objects out in 20 columns and 10 rows, x from -40 to 36 and y from -40 to
            // 32, inside the projection of the drawing benchmark. Object 45 is in column 5, row 2,
            // at (-20, -24).
            xggldMatTranslation(top->m, float(i % 20) * 4.0f - 40.0f, float(i / 20) * 8.0f - 40.0f, -50.0f);
            // The index is added to the frame so that no two objects ask for the same pose: at
            // frame 0.5, object 3 stands at 3.5.
            xgObjectSetFrame(objects[size_t(i)], frame + float(i));
            xgObjectDraw(objects[size_t(i)]);
        }
    }
    // Releases the users before what they use: objects, then motion and model, then the env, and
    // the session last. The null checks cover an Open that stopped early.
    ~Scene() {
        for (XgObject* o : objects) o->Release();
        if (motion != nullptr) motion->Release();
        if (model != nullptr) model->Release();
        xgEndFrame();
        xgEndFrame();
        xgCurrentEnv = nullptr;
        delete env;
        delete session;
    }
};

void BM_ObjectsQueued(benchmark::State& state) {
    Scene scene;
    if (!scene.Open(0)) {
        state.SkipWithError("scene not set up");
        return;
    }
    float frame = 0;
    for (auto _ : state) {
        xgBeginFrame();
        scene.Queue(frame);
        // Expects exactly one entry for each object. It also shows that the entries of the
        // previous frame are gone, or the second pass would count 400.
        if (scene.env->entryCount != kObjects) {
            state.SkipWithError("objects not queued");
            break;
        }
        xgEndFrame();
        frame += 0.5f;
    }
}
BENCHMARK(BM_ObjectsQueued);

void BM_ObjectsQueuedAndDrawn(benchmark::State& state) {
    // Has to stay above the scene: locals are destroyed in reverse order.
    GLWindow gl;
    if (!gl.Open()) {
        state.SkipWithError("no private Xvfb with GLX");
        return;
    }
    xggldInit(128, 128);
    glViewport(0, 0, 128, 128);
    float projection[16];
    xggldMatOrtho(projection, -45, 45, -45, 45, 1, 100);
    xggldSetProjection(projection, 1);
    Scene scene;
    if (!scene.Open(1)) {
        state.SkipWithError("scene not set up");
        return;
    }
    float frame = 0;
    for (auto _ : state) {
        xgBeginFrame();
        scene.Queue(frame);
        xgEnvRender(scene.env, 1);
        xgEndFrame();
        frame += 0.5f;
    }
    // Lies outside the timed loop, so frames are not made to wait for completion one by one.
    glFinish();
}
BENCHMARK(BM_ObjectsQueuedAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
