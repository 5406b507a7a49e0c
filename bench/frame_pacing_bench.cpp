// Frame pacing, idle and with every core busy with other work, side by side
// in one run: for 600 frames each, the main thread's processor use per
// second of wall time and the frame-period spread (mean, standard
// deviation, p99, frames over 20 ms) of
//   BM_FrameTimerWait   the bare frame-timer wait,
//   BM_SpinReference    the same tick grid reached by spinning throughout
//                       (the wait as it was before it slept),
//   BM_MinimalLoop      a window that only clears, swaps and waits the same
//                       way (the limit this machine allows),
//   BM_GameFrames       the game application's whole frame.
// The last two need an X display (run under xvfb-run -s -noreset when there
// is none: the server must outlive the first window).
// First argument: 0 idle, 1 every core busy; the minimal loop's second: 0 a
// 640x480 window, 1 the game's 1280x768. Each run also reports the whole
// process's processor time a frame (process_cpu_us_frame), the software
// renderer's threads included.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "framework/ko_application.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/my_app.h"
#include "graphics/xg_gl_loader.h"

namespace {

constexpr int kFrames = 600;

double CpuUsec(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}
double ThreadCpuUsec() { return CpuUsec(CLOCK_THREAD_CPUTIME_ID); }
// The whole process: the software renderer's own threads included.
double ProcessCpuUsec() { return CpuUsec(CLOCK_PROCESS_CPUTIME_ID); }

// Every core busy with other work for the life of the object.
class Load {
public:
    explicit Load(bool on) {
        if (!on) return;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            m_Threads.emplace_back([this] {
                volatile double x = 1.0;
                while (!m_Stop.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
            });
        }
    }
    ~Load() {
        m_Stop = true;
        for (std::thread& thread : m_Threads) thread.join();
    }

private:
    std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Threads;
};

// Frame periods and the main thread's processor time over a run.
class Meter {
public:
    void Start() {
        m_Started = true;
        m_Periods.clear();
        m_Last = KoClockUsec();
        m_WallStart = m_Last;
        m_CpuStart = ThreadCpuUsec();
        m_ProcessCpuStart = ProcessCpuUsec();
    }
    // The first frame of an application starts the run (its start-up is not
    // measured).
    void Frame() {
        if (!m_Started) {
            Start();
            return;
        }
        const int64_t now = KoClockUsec();
        m_Periods.push_back(static_cast<double>(now - m_Last));
        m_Last = now;
    }
    size_t Count() const { return m_Periods.size(); }
    void Report(benchmark::State& state) const {
        const double wall = static_cast<double>(KoClockUsec() - m_WallStart);
        const double cpu = ThreadCpuUsec() - m_CpuStart;
        const double processCpu = ProcessCpuUsec() - m_ProcessCpuStart;
        std::vector<double> sorted = m_Periods;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted) sum += v;
        const double mean = sorted.empty() ? 0 : sum / static_cast<double>(sorted.size());
        double var = 0;
        for (double v : sorted) var += (v - mean) * (v - mean);
        const double stddev = sorted.empty() ? 0 : std::sqrt(var / static_cast<double>(sorted.size()));
        const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        const auto over = std::count_if(sorted.begin(), sorted.end(), [](double v) { return v > 20000.0; });
        state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
        state.counters["mean_us"] = mean;
        state.counters["stddev_us"] = stddev;
        state.counters["p99_us"] = p99;
        state.counters["over20ms_pct"] = sorted.empty() ? 0 : 100.0 * static_cast<double>(over) / sorted.size();
        state.counters["process_cpu_us_frame"] = sorted.empty() ? 0 : processCpu / static_cast<double>(sorted.size());
    }

private:
    std::vector<double> m_Periods;
    bool m_Started = false;
    int64_t m_Last = 0;
    int64_t m_WallStart = 0;
    double m_CpuStart = 0;
    double m_ProcessCpuStart = 0;
};

bool HaveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs an X display (run under xvfb-run)");
    return false;
}

// The window loop that only clears, swaps and waits, in a window of the
// given size.
class MinimalApp : public KoApplication {
public:
    MinimalApp(Meter* meter, int width, int height)
        : KoApplication("pacing", width, height, width, height, 60, 0, nullptr), m_Meter(meter) {
        SetUseKeyboardServer(0);
        SetUseMouseServer(0);
        SetUsePadServer(0);
        SetUseFileServer(0);
    }
    int Update() override {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return 1;
    }
    int FrameEnd() override {
        glXSwapBuffers(GetDisplay(), GetWindow());
        AppWaitFrame();
        m_Meter->Frame();
        if (m_Meter->Count() >= kFrames) SetQuit(1);
        return 1;
    }

private:
    Meter* m_Meter;
};

class MeasuredGame : public MyApp {
public:
    explicit MeasuredGame(Meter* meter) : MyApp("TEST(CORAVEL)", 640, 480, 640, 480, 60, 0, nullptr), m_Meter(meter) {}
    int FrameEnd() override {
        const int result = MyApp::FrameEnd();
        m_Meter->Frame();
        if (m_Meter->Count() >= kFrames) SetQuit(1);
        return result;
    }

private:
    Meter* m_Meter;
};

}  // namespace

static void BM_FrameTimerWait(benchmark::State& state) {
    Load load(state.range(0) != 0);
    KoTimerInit(1);
    AppCreateFrameTimer();
    Meter meter;
    for (auto _ : state) {
        AppWaitFrame();  // start on a frame boundary
        meter.Start();
        for (int i = 0; i < kFrames; ++i) {
            AppWaitFrame();
            meter.Frame();
        }
    }
    meter.Report(state);
    AppDestroyFrameTimer();
}
BENCHMARK(BM_FrameTimerWait)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Spins throughout on the same grid: at least 5 ticks of 3,333 us, ending
// on a tick boundary.
static void BM_SpinReference(benchmark::State& state) {
    Load load(state.range(0) != 0);
    Meter meter;
    for (auto _ : state) {
        int64_t mark = KoClockUsec();
        meter.Start();
        for (int i = 0; i < kFrames; ++i) {
            int64_t ticks = 0;
            do {
                ticks = (KoClockUsec() - mark) / 3333;
            } while (ticks < 5);
            mark += std::min<int64_t>(ticks, 20) * 3333;
            meter.Frame();
        }
    }
    meter.Report(state);
}
BENCHMARK(BM_SpinReference)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_MinimalLoop(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    Load load(state.range(0) != 0);
    Meter meter;
    for (auto _ : state) {
        KoTimerInit(1);
        AppCreateFrameTimer();
        // Second argument: 0 a 640x480 window, 1 the game's 1280x768.
        const bool wide = state.range(1) != 0;
        MinimalApp app(&meter, wide ? 1280 : 640, wide ? 768 : 480);
        if (!app.Start(0)) {
            state.SkipWithError("no window");
            AppDestroyFrameTimer();
            return;
        }
        app.Run();
        AppDestroyFrameTimer();
    }
    meter.Report(state);
}
BENCHMARK(BM_MinimalLoop)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_GameFrames(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    Load load(state.range(0) != 0);
    Meter meter;
    for (auto _ : state) {
        xgLoadGLExtensions(0);
        MeasuredGame* app = new MeasuredGame(&meter);
        if (!app->Start(0)) {
            delete app;
            state.SkipWithError("the game window could not be made");
            return;
        }
        app->Run();
        delete app;
    }
    meter.Report(state);
}
BENCHMARK(BM_GameFrames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
