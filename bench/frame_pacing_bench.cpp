// A timing run of 600 paced frames: reports the mean, minimum, maximum and
// standard deviation of the frame period measured on the microsecond clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "platform/cpu_mode.h"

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
    double sum = 0;
    for (double p : periods) sum += p;
    double mean = sum / static_cast<double>(periods.size());
    double var = 0;
    for (double p : periods) var += (p - mean) * (p - mean);
    state.counters["mean_us"] = mean;
    state.counters["min_us"] = *std::min_element(periods.begin(), periods.end());
    state.counters["max_us"] = *std::max_element(periods.begin(), periods.end());
    state.counters["stddev_us"] = std::sqrt(var / static_cast<double>(periods.size()));
    AppDestroyFrameTimer();
}
BENCHMARK(BM_PacedFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
