// Shader warm-up workers (see the header for why they exist).
#include "graphics/xggld_shader_warm.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_prim.h"
#include "platform/thread_start.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

constexpr int32_t kMaxWorkers = 8;
constexpr int kSurfaceSize = 16;
constexpr int kWorkerNice = 10;

using Clock = std::chrono::steady_clock;

// The texts of a program to link, draw once and delete, or the features of
// a standard-shader variant whose texts the worker makes itself.
struct Job {
    int32_t number = 0;
    bool byFeatures = false;
    XggldShaderFeatures features{};
    std::string vertex, fragment;
    XggldPrim2DSettings settings{};
};

// A worker makes its context and surface on its own thread (a context's
// creation costs the driver most of a second, which no frame of the main
// thread should wait for) and destroys them there when it ends.
struct Worker {
    // What the worker needs to make its context: the main context's
    // connection, screen, configuration and the context to share with.
    Display* display = nullptr;
    int screen = 0;
    int configId = 0;
    GLXContext share = nullptr;
    XggldPrim2DSettings startSettings{};
    // The display's turn when the worker started (see Warm::displayTurn).
    uint32_t displayTurn = 0;
    // Made and destroyed on the worker's thread.
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    Window window = 0;
    Colormap colormap = 0;
    pthread_t thread{};
    // Under the mutex: the thread has ended its work (it may be joined),
    // or the main thread gave it up (it frees itself when it ends).
    bool exited = false;
    bool abandoned = false;
    // Under the mutex: still making its context.
    bool preparing = true;
};

struct Warm {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable exited;
    std::deque<Job> queue;
    int32_t inFlight = 0;
    // Jobs are numbered from 1 in the order queued; finished[n - 1] once
    // job n is done, and finishedPrefix counts the jobs done from the first
    // without a gap.
    int32_t queued = 0;
    std::vector<bool> finished;
    int32_t finishedPrefix = 0;
    int32_t finishedCount = 0;
    // The jobs drawn in a worker's context and the seconds they took.
    int32_t drawnJobs = 0;
    double drawnSeconds = 0.0;
    // When the workers started or a job last finished.
    Clock::time_point lastProgress{};
    bool stop = false;
    std::vector<Worker*> workers;
    // Workers given up while drawing that have not ended yet.
    int32_t abandoned = 0;
    // Shutdowns whose wait ran to its deadline with a worker still running.
    int32_t waitsRunOut = 0;
    // Workers making their context, which names the main context to share
    // with, or releasing it: the main context and its display must not go
    // while one does.
    int32_t preparing = 0;
    int32_t releasing = 0;
    // Counts the displays left (xggldShaderWarmShutdown): a worker
    // started on an earlier turn makes no X or GLX call again, since the
    // display it would make them on may be closed.
    uint32_t displayTurn = 0;
    XggldShaderWarmJobHook hook = nullptr;
    XggldShaderWarmPrepareHook prepareHook = nullptr;
};
// Never destroyed: a process that exits while workers run (an X server
// gone, say) must not free what they still use.
Warm& g_Warm = *new Warm;
bool g_Allowed = true;

// The state xggldPrimBegin (kind 1, no blending, untextured) gives a draw,
// then the dummy triangle: the driver's code for a program depends on this
// state, so it must be the state of the main context's own draw.
void DrawOnce(uint32_t program, const XggldPrim2DSettings& s) {
    xggldShaderWarmResetCurrentAttributes();
    xggldPrimApply2DFixedState(&s);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glUseProgramObjectARB(program);
    glBegin(GL_TRIANGLES);
    static const float kCorners[3][2] = {{-1.0f, -1.0f}, {-2.0f, -2.0f}, {-1.0f, 0.0f}};
    for (const auto& corner : kCorners) {
        glColor4ub(255, 255, 255, 255);
        glVertex3f(corner[0], corner[1], -1.0f);
    }
    glEnd();
    glUseProgramObjectARB(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glFinish();
}

// A program linked from two texts with the standard build's attribute
// places (the driver's code depends on them too); 0 when it fails.
GLhandleARB LinkTexts(const char* vertex, const char* fragment) {
    const GLhandleARB program = glCreateProgramObjectARB();
    const GLenum kinds[2] = {GL_VERTEX_SHADER_ARB, GL_FRAGMENT_SHADER_ARB};
    const char* texts[2] = {vertex, fragment};
    for (int i = 0; i < 2; ++i) {
        const GLhandleARB shader = glCreateShaderObjectARB(kinds[i]);
        const GLcharARB* strings[1] = {texts[i]};
        glShaderSourceARB(shader, 1, strings, nullptr);
        glCompileShaderARB(shader);
        glAttachObjectARB(program, shader);
        glDeleteObjectARB(shader);
    }
    xggldShaderBindAttributes(uint32_t(program));
    glLinkProgramARB(program);
    GLint linked = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    if (linked != 0) return program;
    glDeleteObjectARB(program);
    return 0;
}

// Under the mutex: the display of the worker's context is still open.
bool DisplayOpen(const Worker& worker) { return worker.displayTurn == g_Warm.displayTurn; }

// Draws the job's program; false when nothing was drawn.
bool Run(const Worker& worker, const Job& job, bool drawing) {
    XggldShaderWarmJobHook hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        hook = g_Warm.hook;
    }
    if (hook != nullptr) hook(job.number);
    {
        // Given up while held: the sources may be gone, and the main
        // context with them.
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (worker.abandoned) return false;
    }
    if (!drawing) return false;
    std::string vertex, fragment;
    if (job.byFeatures && xggldShaderVariantTexts(&job.features, &vertex, &fragment) != 0) return false;
    const std::string& vertexText = job.byFeatures ? vertex : job.vertex;
    const std::string& fragmentText = job.byFeatures ? fragment : job.fragment;
    // A build that fails here fails in the main build too, which reports it.
    const GLhandleARB program = LinkTexts(vertexText.c_str(), fragmentText.c_str());
    if (program == 0) return false;
    DrawOnce(uint32_t(program), job.settings);
    glDeleteObjectARB(program);
    return true;
}

// A fresh context's first draws see the driver's immediate-mode vertex
// layout still changing, and the code compiled for them is keyed on that
// layout, so no later draw finds it. A few draws of a program of its own
// settle the layout before the first job.
void SettleVertexLayout(const XggldPrim2DSettings& settings) {
    static const char* const kVertex = "void main() { gl_FrontColor = gl_Color; gl_Position = gl_Vertex; }\n";
    static const char* const kFragment = "void main() { gl_FragColor = gl_Color; }\n";
    const GLhandleARB program = LinkTexts(kVertex, kFragment);
    if (program == 0) return;
    for (int i = 0; i < 4; ++i) DrawOnce(uint32_t(program), settings);
    glDeleteObjectARB(program);
}

void Finish(int32_t number) {
    if (number <= 0 || number > int32_t(g_Warm.finished.size())) return;
    g_Warm.finished[size_t(number - 1)] = true;
    while (g_Warm.finishedPrefix < int32_t(g_Warm.finished.size()) && g_Warm.finished[size_t(g_Warm.finishedPrefix)])
        ++g_Warm.finishedPrefix;
    ++g_Warm.finishedCount;
    g_Warm.lastProgress = Clock::now();
}

int32_t Enqueue(Job job) {
    int32_t number = 0;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        number = job.number = ++g_Warm.queued;
        g_Warm.finished.push_back(false);
        g_Warm.queue.push_back(std::move(job));
    }
    g_Warm.wake.notify_one();
    return number;
}

// The main context's configuration.
GLXFBConfig FindConfig(Display* display, int screen, int id) {
    const int attributes[] = {GLX_FBCONFIG_ID, id, None};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &n);
    GLXFBConfig config = configs != nullptr && n > 0 ? configs[0] : nullptr;
    if (configs != nullptr) XFree(configs);
    return config;
}

void Release(Worker* worker) {
    if (worker->context != nullptr) glXDestroyContext(worker->display, worker->context);
    if (worker->pbuffer != 0) glXDestroyPbuffer(worker->display, worker->pbuffer);
    if (worker->window != 0) XDestroyWindow(worker->display, worker->window);
    if (worker->colormap != 0) XFreeColormap(worker->display, worker->colormap);
    worker->context = nullptr;
    worker->pbuffer = 0;
    worker->window = 0;
    worker->colormap = 0;
}

// The worker's context and surface, made current; false when that fails
// (what was made goes when the worker ends). They live on the main
// context's connection and screen: contexts of another connection have a
// driver screen of their own, and sharing objects across driver screens
// leaves the main context's teardown calling into a screen that is gone.
// The connection serves several threads because the program calls
// XInitThreads before its first Xlib call.
bool Prepare(Worker* worker) {
    const GLXFBConfig config = FindConfig(worker->display, worker->screen, worker->configId);
    int drawableTypes = 0;
    if (config == nullptr ||
        glXGetFBConfigAttrib(worker->display, config, GLX_DRAWABLE_TYPE, &drawableTypes) != Success) {
        return false;
    }
    XggldShaderWarmPrepareHook hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        hook = g_Warm.prepareHook;
    }
    if (hook != nullptr) hook();
    {
        // Making a context takes seconds on a busy machine: a worker given
        // up before it begins one makes none.
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (worker->abandoned || g_Warm.stop || !DisplayOpen(*worker)) return false;
    }
    worker->context = glXCreateNewContext(worker->display, config, GLX_RGBA_TYPE, worker->share, True);
    if (worker->context == nullptr) return false;
    {
        // Made after the exit gave up waiting for it: the display may be
        // closed already.
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (!DisplayOpen(*worker)) return false;
    }
    if ((drawableTypes & GLX_PBUFFER_BIT) != 0) {
        const int attributes[] = {GLX_PBUFFER_WIDTH, kSurfaceSize, GLX_PBUFFER_HEIGHT, kSurfaceSize, None};
        worker->pbuffer = glXCreatePbuffer(worker->display, config, attributes);
    }
    if (worker->pbuffer == 0) {
        // An unmapped window of the same visual serves as well.
        XVisualInfo* visual = glXGetVisualFromFBConfig(worker->display, config);
        if (visual == nullptr) {
            Release(worker);
            return false;
        }
        const Window root = RootWindow(worker->display, visual->screen);
        worker->colormap = XCreateColormap(worker->display, root, visual->visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = worker->colormap;
        worker->window = XCreateWindow(worker->display, root, 0, 0, kSurfaceSize, kSurfaceSize, 0, visual->depth,
                                       InputOutput, visual->visual, CWColormap, &attributes);
        XFree(visual);
        if (worker->window == 0) {
            Release(worker);
            return false;
        }
    }
    const GLXDrawable surface = worker->pbuffer != 0 ? GLXDrawable(worker->pbuffer) : GLXDrawable(worker->window);
    return glXMakeContextCurrent(worker->display, surface, surface, worker->context);
}

void* WorkerMain(void* argument) {
    Worker& worker = *static_cast<Worker*>(argument);
    // Below the main thread: on a busy machine the frames come first, the
    // work ahead after (on an idle one the workers have cores of their own).
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), kWorkerNice);
    bool wanted = true;
    {
        // Given up or stopped before it began: no context to make.
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        wanted = !worker.abandoned && !g_Warm.stop;
    }
    const bool current = wanted && Prepare(&worker);
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        worker.preparing = false;
        --g_Warm.preparing;
    }
    g_Warm.exited.notify_all();
    // A worker without its context still takes its share of the queue (and
    // draws nothing), so that the queue always drains.
    bool givenUp = false;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        givenUp = worker.abandoned || g_Warm.stop;
    }
    if (wanted && !current && !givenUp) KoPrintWarning("xggldShaderWarm: a worker has no context of its own\n");
    if (current) {
        // The surface is set up at its first use: before the first program
        // is drawn, so that every draw sees the finished one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        SettleVertexLayout(worker.startSettings);
    }
    for (;;) {
        Job job{};
        {
            std::unique_lock<std::mutex> lock(g_Warm.mutex);
            g_Warm.wake.wait(lock, [&worker] { return worker.abandoned || g_Warm.stop || !g_Warm.queue.empty(); });
            if (worker.abandoned || g_Warm.stop) break;
            job = std::move(g_Warm.queue.front());
            g_Warm.queue.pop_front();
            ++g_Warm.inFlight;
        }
        const Clock::time_point began = Clock::now();
        const bool drawn = Run(worker, job, current);
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        // Given up while drawing: the counts belong to later workers now.
        if (worker.abandoned) break;
        Finish(job.number);
        if (drawn) {
            ++g_Warm.drawnJobs;
            g_Warm.drawnSeconds += seconds;
        }
        --g_Warm.inFlight;
    }
    // Once the display is left, a worker given up ends without another X
    // or GLX call: its context is left to the process's exit.
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        release = DisplayOpen(worker);
        if (release) ++g_Warm.releasing;
    }
    if (release) {
        if (current) glXMakeContextCurrent(worker.display, None, None, nullptr);
        Release(&worker);
    }
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (release) --g_Warm.releasing;
        worker.exited = true;
        abandoned = worker.abandoned;
        if (abandoned) --g_Warm.abandoned;
    }
    g_Warm.exited.notify_all();
    // Nobody joins a worker given up: it frees its own record.
    if (abandoned) delete &worker;
    return nullptr;
}

// Joins the workers that ended and gives up the others (they end on their
// own, without touching the counts again). Resets the queue's state.
// Returns how many were given up.
int32_t JoinOrAbandon() {
    int32_t givenUp = 0;
    std::vector<Worker*> ended;
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        for (Worker* worker : g_Warm.workers) {
            if (worker->exited) {
                ended.push_back(worker);
                continue;
            }
            worker->abandoned = true;
            pthread_detach(worker->thread);
            ++g_Warm.abandoned;
            ++givenUp;
        }
        g_Warm.workers.clear();
        g_Warm.queue.clear();
        g_Warm.inFlight = 0;
        g_Warm.queued = 0;
        g_Warm.finished.clear();
        g_Warm.finishedPrefix = 0;
        g_Warm.finishedCount = 0;
        g_Warm.drawnJobs = 0;
        g_Warm.drawnSeconds = 0.0;
        g_Warm.stop = false;
    }
    g_Warm.wake.notify_all();
    for (Worker* worker : ended) {
        pthread_join(worker->thread, nullptr);
        delete worker;
    }
    if (givenUp > 0)
        KoPrintWarning("xggldShaderWarm: %d worker(s) still drawing were given up\n", int(givenUp));
    // The compiler's working memory was freed on the workers' threads, into
    // their own malloc arenas, which keep it unless told otherwise.
    if (!ended.empty()) malloc_trim(0);
    return givenUp;
}

}  // namespace

void xggldShaderWarmResetCurrentAttributes() {
    glNormal3f(0.0f, 0.0f, 1.0f);
    if (glSecondaryColor3f != nullptr) glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    if (glFogCoordf != nullptr) glFogCoordf(0.0f);
    if (glMultiTexCoord4f != nullptr) {
        for (GLenum unit = 0; unit < 8; ++unit) glMultiTexCoord4f(GL_TEXTURE0 + unit, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    if (glVertexAttrib4f != nullptr) {
        for (GLuint index : {1u, 5u, 6u, 7u}) glVertexAttrib4f(index, 0.0f, 0.0f, 0.0f, 1.0f);
    }
}

int32_t xggldShaderWarmDefaultWorkers() {
    // The cores this process may run on (a cabinet's board, or a test run
    // held to a few cores), not all the machine has.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const long cores =
        sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : sysconf(_SC_NPROCESSORS_ONLN);
    return int32_t(std::clamp<long>(cores - 1, 1, kMaxWorkers));
}

int32_t xggldShaderWarmStart(int32_t workers) {
    if (!g_Warm.workers.empty()) return int32_t(g_Warm.workers.size());
    workers = std::clamp(workers, 0, kMaxWorkers);
    Display* display = glXGetCurrentDisplay();
    GLXContext context = glXGetCurrentContext();
    if (!g_Allowed || workers == 0 || display == nullptr || context == nullptr) return 0;
    // The configuration of the surface the main context draws to (its
    // depth and stencil formats are part of the driver's code keys): a
    // context made from a visual reports no configuration of its own.
    int configId = 0, screen = 0;
    unsigned int drawableConfig = 0;
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (drawable != 0) glXQueryDrawable(display, drawable, GLX_FBCONFIG_ID, &drawableConfig);
    if (drawableConfig != 0 && drawableConfig <= unsigned(INT32_MAX)) {
        configId = int(drawableConfig);
    } else if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &configId) != Success || configId <= 0) {
        return 0;
    }
    if (glXQueryContext(display, context, GLX_SCREEN, &screen) != Success) return 0;
    if (FindConfig(display, screen, configId) == nullptr) return 0;
    // Objects the main thread made so far must be complete before another
    // context uses them.
    glFinish();
    XggldPrim2DSettings settings{};
    xggldPrimGet2DSettings(&settings);
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    g_Warm.stop = false;
    g_Warm.lastProgress = Clock::now();
    for (int32_t i = 0; i < workers; ++i) {
        auto* worker = new Worker;
        worker->display = display;
        worker->screen = screen;
        worker->configId = configId;
        worker->share = context;
        worker->startSettings = settings;
        worker->displayTurn = g_Warm.displayTurn;
        // Without a thread for it the build goes on with fewer workers (with
        // none, the queue takes no job).
        if (!PlatformStartThread("shader-build", WorkerMain, worker, &worker->thread)) {
            delete worker;
            break;
        }
        // Counted from here, not from when the thread first runs: on a busy
        // machine that can be long after.
        ++g_Warm.preparing;
        g_Warm.workers.push_back(worker);
    }
    if (int32_t(g_Warm.workers.size()) < workers)
        KoPrintWarning("xggldShaderWarm: %d of %d workers started\n", int(g_Warm.workers.size()), int(workers));
    return int32_t(g_Warm.workers.size());
}

int32_t xggldShaderWarmQueueTexts(const char* vertex, const char* fragment) {
    if (xggldShaderWarmCount() == 0 || vertex == nullptr || fragment == nullptr) return 0;
    Job job;
    job.vertex = vertex;
    job.fragment = fragment;
    xggldPrimGet2DSettings(&job.settings);
    return Enqueue(std::move(job));
}

int32_t xggldShaderWarmQueueFeatures(const XggldShaderFeatures* features) {
    if (xggldShaderWarmCount() == 0 || features == nullptr) return 0;
    Job job;
    job.byFeatures = true;
    job.features = *features;
    xggldPrimGet2DSettings(&job.settings);
    return Enqueue(std::move(job));
}

int32_t xggldShaderWarmFinished() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return g_Warm.finishedPrefix;
}

int32_t xggldShaderWarmFinishedAny() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return g_Warm.finishedCount;
}

double xggldShaderWarmMeanDrawnJobSeconds(int32_t* drawn) {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    if (drawn != nullptr) *drawn = g_Warm.drawnJobs;
    return g_Warm.drawnJobs > 0 ? g_Warm.drawnSeconds / g_Warm.drawnJobs : 0.0;
}

int32_t xggldShaderWarmPending() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return int32_t(g_Warm.queue.size()) + g_Warm.inFlight;
}

int32_t xggldShaderWarmQueued() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return g_Warm.queued;
}

int32_t xggldShaderWarmCount() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return int32_t(g_Warm.workers.size());
}

double xggldShaderWarmSecondsSinceProgress() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    if (g_Warm.workers.empty()) return 0.0;
    return std::chrono::duration<double>(Clock::now() - g_Warm.lastProgress).count();
}

void xggldShaderWarmRequestStop() {
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (g_Warm.workers.empty()) return;
        g_Warm.stop = true;
        g_Warm.queue.clear();
    }
    g_Warm.wake.notify_all();
}

bool xggldShaderWarmStopped() {
    {
        std::lock_guard<std::mutex> lock(g_Warm.mutex);
        if (g_Warm.workers.empty()) return true;
        if (!g_Warm.stop) return false;
        for (const Worker* worker : g_Warm.workers)
            if (!worker->exited) return false;
    }
    JoinOrAbandon();
    return true;
}

bool xggldShaderWarmShutdown(int32_t waitMs, bool leaveDisplay) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    xggldShaderWarmRequestStop();
    bool listed = false;
    {
        std::unique_lock<std::mutex> lock(g_Warm.mutex);
        listed = !g_Warm.workers.empty();
        const bool ended = g_Warm.exited.wait_until(lock, deadline, [] {
            return std::all_of(g_Warm.workers.begin(), g_Warm.workers.end(),
                               [](const Worker* worker) { return worker->exited; });
        });
        if (!ended && waitMs > 0) ++g_Warm.waitsRunOut;
    }
    if (listed) JoinOrAbandon();
    std::unique_lock<std::mutex> lock(g_Warm.mutex);
    if (!leaveDisplay) return g_Warm.abandoned == 0;
    ++g_Warm.displayTurn;
    return g_Warm.exited.wait_until(lock, deadline, [] { return g_Warm.preparing == 0 && g_Warm.releasing == 0; });
}

int32_t xggldShaderWarmWaitsRunOut() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return g_Warm.waitsRunOut;
}

int32_t xggldShaderWarmAbandoned() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return g_Warm.abandoned;
}

int32_t xggldShaderWarmPreparing() {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    return int32_t(std::count_if(g_Warm.workers.begin(), g_Warm.workers.end(),
                                 [](const Worker* worker) { return worker->preparing; }));
}

void xggldShaderWarmSetJobHook(XggldShaderWarmJobHook hook) {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    g_Warm.hook = hook;
}

void xggldShaderWarmSetPrepareHook(XggldShaderWarmPrepareHook hook) {
    std::lock_guard<std::mutex> lock(g_Warm.mutex);
    g_Warm.prepareHook = hook;
}

void xggldShaderWarmAllow(bool allowed) { g_Allowed = allowed; }
