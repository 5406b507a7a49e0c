/*
 * Forwards reclaim requests to an installed collector and reports 0 pages without one.
 */
#include "platform/kswap.h"

#include <atomic>

namespace {

std::atomic<PlatformKswapCollector> g_Collector{nullptr};
std::atomic<void*> g_User{nullptr};

}  // namespace

int kswap_collect(int pages) {
    const PlatformKswapCollector collector = g_Collector.load();
    return collector ? collector(pages, g_User.load()) : 0;
}

void PlatformSetKswapCollector(PlatformKswapCollector collector, void* user) {
    // Stored first, so a call that sees the new collector finds its user pointer already set.
    g_User.store(user);
    g_Collector.store(collector);
}
