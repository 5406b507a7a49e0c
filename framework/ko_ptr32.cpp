/*
 * Slow path and failure stop for 32-bit pointer words: the bounds of the low region are fetched
 * and cached for the inline check in the header, and a refused address ends in a fatal message.
 */
#include "framework/ko_ptr32.h"

#include <cstdio>
#include <cstdlib>

#include "framework/ko_fatal.h"
#include "platform/low_region.h"

bool KoPtr32InRegionSlow(uintptr_t address) {
    if (g_KoPtr32RegionEnd.load(std::memory_order_acquire) == 0) {
        const PlatformLowRegion region = PlatformLowRegionGet();
        if (region.base) {
            const uintptr_t base = reinterpret_cast<uintptr_t>(region.base);
            g_KoPtr32RegionBase.store(base, std::memory_order_relaxed);
            // The end is published last, with release order: a reader whose acquire load sees a
            // nonzero end also sees the base stored before it.
            g_KoPtr32RegionEnd.store(base + region.size, std::memory_order_release);
        }
    }
    const uintptr_t end = g_KoPtr32RegionEnd.load(std::memory_order_acquire);
    // When no region could be reserved, end is still 0 and the address is refused.
    return end != 0 && address >= g_KoPtr32RegionBase.load(std::memory_order_relaxed) && address <= end;
}

// Straight to standard error: this stop must be seen whatever the debug level.
void KoPtr32Overflow(uintptr_t address) {
    char text[160];
    if (address > 0xFFFFFFFFu) {
        std::snprintf(text, sizeof text, "KoPtr32: address %p does not fit in 32 bits",
                      reinterpret_cast<void*>(address));
    } else {
        std::snprintf(text, sizeof text, "KoPtr32: address %p is outside the low region [%p, %p]",
                      reinterpret_cast<void*>(address),
                      reinterpret_cast<void*>(g_KoPtr32RegionBase.load(std::memory_order_relaxed)),
                      reinterpret_cast<void*>(g_KoPtr32RegionEnd.load(std::memory_order_relaxed)));
    }
    KoFatalStop(text);
}
