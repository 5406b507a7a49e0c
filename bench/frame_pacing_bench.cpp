// Timing runs of 600 paced frames: the frame period (mean, minimum,
// maximum, standard deviation) of the bare frame timer, and the processor
// time the whole game frame spends outside the timer's wait (needs an X
// display; run it under xvfb-run when there is none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/my_app.h"
#include "graphics/xg_gl_loader.h"

namespace {

struct Stats {
    double mean = 0, min = 0, max = 0, stddev = 0;
};

Stats Measure(const std::vector<double>& values) {
    Stats s;
    if (values.empty()) return s;
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    double var = 0;
    for (double v : values) var += (v - s.mean) * (v - s.mean);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    s.stddev = std::sqrt(var / static_cast<double>(values.size()));
    return s;
}

double ThreadCpuUsec() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The game application, measuring each frame's processor time without the
// frame timer's busy wait.
class MeasuredApp : public MyApp {
public:
    MeasuredApp(std::vector<double>* cpu, int frames)
        : MyApp("TEST(CORAVEL)", 640, 480, 640, 480, 60, 0, nullptr), m_Cpu(cpu), m_Frames(frames) {}
    int FrameBegin() override {
        m_Start = ThreadCpuUsec();
        return MyApp::FrameBegin();
    }
    int FrameEnd() override {
        int result = MyApp::FrameEnd();
        m_Cpu->push_back(ThreadCpuUsec() - m_Start - static_cast<double>(AppGetFrameWaitUsec()));
        if (static_cast<int>(m_Cpu->size()) >= m_Frames) SetQuit(1);
        return result;
    }

private:
    std::vector<double>* m_Cpu;
    int m_Frames;
    double m_Start = 0;
};

}  // namespace

static void BM_PacedFrames(benchmark::State& state) {
    KoTimerInit(1);
    AppCreateFrameTimer();
    std::vector<double> periods;
    periods.reserve(600);
    for (auto _ : state) {
        periods.clear();
        AppWaitFrame();  // start on a frame boundary
        int64_t last = KoClockUsec();
        for (int i = 0; i < 600; ++i) {
            AppWaitFrame();
            int64_t now = KoClockUsec();
            periods.push_back(static_cast<double>(now - last));
            last = now;
        }
    }
    Stats s = Measure(periods);
    state.counters["mean_us"] = s.mean;
    state.counters["min_us"] = s.min;
    state.counters["max_us"] = s.max;
    state.counters["stddev_us"] = s.stddev;
    AppDestroyFrameTimer();
}
BENCHMARK(BM_PacedFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_GameFrameCpu(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs an X display (run under xvfb-run)");
        return;
    }
    std::vector<double> cpu;
    for (auto _ : state) {
        cpu.clear();
        xgLoadGLExtensions(0);
        MeasuredApp* app = new MeasuredApp(&cpu, 600);
        if (!app->Start(0)) {
            delete app;
            state.SkipWithError("the game window could not be made");
            return;
        }
        app->Run();
        delete app;
    }
    Stats s = Measure(cpu);
    state.counters["cpu_outside_wait_mean_us"] = s.mean;
    state.counters["cpu_outside_wait_max_us"] = s.max;
}
BENCHMARK(BM_GameFrameCpu)->Iterations(1)->Unit(benchmark::kMillisecond);
