// Allocation cost of the framework's heap: the system path (the low region
// under its lock) and a KoHeap area, against malloc.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "framework/ko_heap.h"

namespace {

// Compares KoHeapAlloc, a KoHeap object over a single area, and malloc under two patterns. The
// pair benchmarks free each block right after taking it, while the churn benchmarks hold a fixed
// number of blocks and replace a random one per iteration. Every churn run seeds its generator
// with 1, so for the same block count the allocators meet the same sequence of sizes and slots.
void BM_SysAllocFree(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = KoHeapAlloc(size, 0);
        benchmark::DoNotOptimize(p);
        KoHeapFree(p, 0);
    }
}
BENCHMARK(BM_SysAllocFree)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_MallocFree(benchmark::State& state) {
    size_t size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(4096)->Arg(1 << 20);

// Random sizes with a number of blocks alive: the free list grows with the
// fragmentation, and every allocation walks it.
template <void* (*Alloc)(size_t), void (*Free)(void*)>
void Churn(benchmark::State& state) {
    size_t live = static_cast<size_t>(state.range(0));
    std::mt19937 random(1);
    std::vector<void*> blocks(live, nullptr);
    for (auto& b : blocks) b = Alloc(16 + random() % 2048);
    for (auto _ : state) {
        // The slot is refilled at once, so the number of live blocks stays constant; sizes run
        // from 16 to 2063 bytes.
        size_t i = random() % live;
        Free(blocks[i]);
        blocks[i] = Alloc(16 + random() % 2048);
    }
    for (void* b : blocks) Free(b);
}

// These wrappers give both allocators the same plain signatures, as the template parameters of
// Churn require.
void* SysAlloc(size_t size) { return KoHeapAlloc(size, 0); }
void SysFree(void* p) { KoHeapFree(p, 0); }
void* CAlloc(size_t size) { return std::malloc(size); }
void CFree(void* p) { std::free(p); }

void BM_SysChurn(benchmark::State& state) { Churn<SysAlloc, SysFree>(state); }
void BM_MallocChurn(benchmark::State& state) { Churn<CAlloc, CFree>(state); }
BENCHMARK(BM_SysChurn)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_MallocChurn)->Arg(100)->Arg(1000)->Arg(10000);

void BM_AreaChurn(benchmark::State& state) {
    size_t live = static_cast<size_t>(state.range(0));
    // Allows 2200 bytes a block, 137 above the largest request of 2063, plus 4096 spare: 100
    // blocks get 224,096 bytes.
    size_t areaSize = live * 2200 + 4096;
    void* area = KoHeapAlloc(areaSize, 0);
    KoHeap heap(area, areaSize, 16);
    std::mt19937 random(1);
    std::vector<void*> blocks(live, nullptr);
    for (auto& b : blocks) b = heap.Alloc(16 + random() % 2048, 0);
    for (auto _ : state) {
        size_t i = random() % live;
        heap.Free(blocks[i], 0);
        blocks[i] = heap.Alloc(16 + random() % 2048, 0);
    }
    KoHeapFree(area, 0);
}
BENCHMARK(BM_AreaChurn)->Arg(100)->Arg(1000);

}  // namespace
