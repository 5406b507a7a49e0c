#pragma once

#include <cstdint>

// Swap reclamation at scene changes: asks the board's memory service to
// reclaim swapped-out memory so that the next scene does not stall on
// paging. Runs synchronously on the main thread.

// Collection is on in this program.
inline constexpr bool kSwapReclaimEnabled = true;

// Elapsed microseconds of a collection and the megabytes it reclaimed.
struct SwapCollectResult {
    int32_t elapsedUsec;
    int32_t megabytes;
};

// Carries the reclaim call (kswap_collect, platform/kswap.h).
class CSwapCollector {
public:
    // Asks for `pages` 4 KB pages; returns the pages reclaimed.
    int Collect(int pages);
};

// Reclaims up to `megabytes` in calls of `kilobytesPerCall` each, stopping
// early after 64 calls in a row that reclaimed nothing. Fills the result
// (when given) with the time taken and the megabytes reclaimed. -1 when
// either amount is below 1 or the collector is null, else 0.
int SwapCollect(CSwapCollector* collector, int megabytes, int kilobytesPerCall, SwapCollectResult* result);

// The engine singleton that the game flow calls at every scene start.
class CSwapReclaimer {
public:
    // 1 when made; 0 when one exists or the allocation failed.
    static int Create();
    // 1 when deleted; 0 when there was none.
    static int Destroy();
    static CSwapReclaimer* Get();
    // With the instance and collection on: SwapCollect (256 MB, 256 KB per
    // call) and one more in the count; nothing otherwise.
    static void Collect();

    const SwapCollectResult& GetLastResult() const { return m_Result; }
    int32_t GetCount() const { return m_Count; }

private:
    CSwapCollector* m_Collector = nullptr;
    SwapCollectResult m_Result{};
    int32_t m_Count = 0;
};

// CSwapReclaimer::Collect, for the scenes that start.
void SwapCollectAtSceneChange();
