/*
 * Reclaims swapped-out memory in small calls until a target is met or a long run of calls yields
 * nothing. A scene change goes through CSwapReclaimer::Collect to SwapCollect, which loops over
 * the collector and leaves its time and amount in the instance. Create must have run before, as a
 * collection without an instance does nothing.
 */
#include "game/machine/swap_reclaim.h"

#include <new>

#include "board/am_misc.h"
#include "platform/kswap.h"

namespace {

constexpr int kHistory = 64;  // fruitless calls in a row that end a collection
constexpr int kSceneMegabytes = 256;
constexpr int kSceneKilobytesPerCall = 256;

CSwapReclaimer* g_Reclaimer = nullptr;

}  // namespace

int CSwapCollector::Collect(int pages) { return kswap_collect(pages); }

int SwapCollect(CSwapCollector* collector, int megabytes, int kilobytesPerCall, SwapCollectResult* result) {
    if (!collector || megabytes < 1 || kilobytesPerCall < 1) return -1;
    AmMiscTime start;
    amMiscTimeGet(&start);

    int32_t history[kHistory];
    for (int32_t& entry : history) entry = -1;
    int64_t total = 0;  // pages
    int position = 0;
    // Pages are 4 KB, so 256 KB per call asks for 64 pages.
    const int pagesPerCall = kilobytesPerCall / 4;
    while (total * 4 < static_cast<int64_t>(megabytes) * 1024) {
        int reclaimed = collector->Collect(pagesPerCall);
        // A failed call counts as an empty one, so a failing service ends the loop after 64 calls.
        if (reclaimed < 0) reclaimed = 0;
        history[position] = reclaimed;
        total += reclaimed;
        // One reclaimed page restarts the run of empty calls.
        position = reclaimed != 0 ? 0 : position + 1;
        if (history[kHistory - 1] == 0 || position >= kHistory) break;
    }

    AmMiscTime end;
    amMiscTimeGet(&end);
    if (result) {
        result->elapsedUsec = amMiscTimeDiff(&start, &end);
        // Rounds down: 300 pages are 1200 KB and give 1.
        result->megabytes = static_cast<int32_t>(total * 4 / 1024);
    }
    return 0;
}

int CSwapReclaimer::Create() {
    if (g_Reclaimer) return 0;
    auto* reclaimer = new (std::nothrow) CSwapReclaimer;
    if (!reclaimer) return 0;
    reclaimer->m_Collector = new (std::nothrow) CSwapCollector;
    if (!reclaimer->m_Collector) {
        delete reclaimer;
        return 0;
    }
    // Published once both allocations have succeeded, so Get does not show a half-made instance.
    g_Reclaimer = reclaimer;
    return 1;
}

int CSwapReclaimer::Destroy() {
    if (!g_Reclaimer) return 0;
    delete g_Reclaimer->m_Collector;
    delete g_Reclaimer;
    g_Reclaimer = nullptr;
    return 1;
}

CSwapReclaimer* CSwapReclaimer::Get() { return g_Reclaimer; }

void CSwapReclaimer::Collect() {
    if (!g_Reclaimer || !kSwapReclaimEnabled) return;
    SwapCollect(g_Reclaimer->m_Collector, kSceneMegabytes, kSceneKilobytesPerCall, &g_Reclaimer->m_Result);
    ++g_Reclaimer->m_Count;
}

void SwapCollectAtSceneChange() { CSwapReclaimer::Collect(); }
