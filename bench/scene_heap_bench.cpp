// The scene library heap under an effect frame's churn: 2,000 node-sized
// blocks allocated, then released, on the library's 32 MiB area. Reported
// per allocate-and-release pair.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/scn_node.h"
#include "scene/scn_system.h"

namespace {

constexpr size_t kArea = 32u << 20;
constexpr int kBlocks = 2000;

void BM_SceneHeapEffectFrame(benchmark::State& state) {
    void* area = KoHeapAllocAlign(kArea, 64, 0);
    scnSystemInit(area, kArea);
    std::mt19937 random(1);
    std::vector<size_t> sizes(kBlocks);
    // Node records of a few sizes around a node's, as an effect makes them.
    for (size_t& size : sizes) size = sizeof(ScnDrawNode) + 16 * (random() % 8);
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) blocks[size_t(i)] = scnNew(sizes[size_t(i)]);
        // Released in a shuffled order, as branches end at different times.
        for (int i = 0; i < kBlocks; ++i) scnDelete(blocks[size_t((i * 7919) % kBlocks)]);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
    state.counters["ns_per_pair"] = benchmark::Counter(double(state.iterations()) * kBlocks,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    scnSystemExit();
    KoHeapFree(area, 0);
}
BENCHMARK(BM_SceneHeapEffectFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
