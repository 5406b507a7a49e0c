// The entry of every benchmark program: flush-to-zero first, as in the game.
#include <benchmark/benchmark.h>

#include "platform/cpu_mode.h"

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
