// Cost of the task phases and of the reap over trees of 10,000 tasks, and a
// check that a pass allocates nothing: every operator new of the process is
// counted, and a benchmark fails when its timed part allocated.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/ko_task.h"

namespace {

std::atomic<uint64_t> g_NewCount{0};

constexpr int kRoots = 100;
constexpr int kChildrenPerRoot = 99;  // 100 roots * (1 + 99) = 10,000 tasks
constexpr int kGrandchildEvery = 3;   // some children get children of their own

class BenchTask : public ApTask {
public:
    using ApTask::ApTask;
    void Prepare() override { ++m_Work; }
    void Main() override { ++m_Work; }
    void MainAfter() override { ++m_Work; }
    void Draw() override { ++m_Work; }
    void Finish() override { ++m_Work; }
    uint32_t m_Work = 0;
};

// 10,000 tasks: kRoots roots, each with a list of children in which every
// third child carries the next one as its own child, so lists and depth mix.
int BuildTree(KoTaskSystem* system) {
    int count = 0;
    for (int r = 0; r < kRoots; ++r) {
        ApTask* root = new BenchTask(system);
        ++count;
        ApTask* parent = root;
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            ApTask* child = new BenchTask(parent);
            ++count;
            parent = (c % kGrandchildEvery == 0) ? child : root;
        }
    }
    return count;
}

void BM_FourPhases(benchmark::State& state) {
    KoTaskSystem system;
    const uint64_t beforeBuild = g_NewCount.load();
    const int tasks = BuildTree(&system);
    // The counter must see the tree's own allocations, or the check below is void.
    if (g_NewCount.load() - beforeBuild < static_cast<uint64_t>(tasks)) {
        state.SkipWithError("operator new is not counted");
        return;
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = g_NewCount.load();
        system.ExecPrepare();
        system.ExecMain();
        system.ExecDraw();
        system.ExecFinish();
        allocations += g_NewCount.load() - before;
    }
    if (allocations) state.SkipWithError("a phase pass allocated");
    state.counters["tasks"] = tasks;
    state.counters["visits"] = system.GetVisitCount();
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_FourPhases);

void BM_ReapKilled(benchmark::State& state) {
    KoTaskSystem system;
    uint64_t allocations = 0;
    int tasks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tasks = BuildTree(&system);
        system.KillAll();
        state.ResumeTiming();

        const uint64_t before = g_NewCount.load();
        system.Reap();
        allocations += g_NewCount.load() - before;
    }
    if (system.GetFirstRoot()) state.SkipWithError("the reap left tasks behind");
    if (allocations) state.SkipWithError("the reap allocated");
    state.counters["tasks"] = tasks;
    state.SetItemsProcessed(state.iterations() * tasks);
}
BENCHMARK(BM_ReapKilled)->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(std::size_t size) {
    g_NewCount.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    std::abort();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
