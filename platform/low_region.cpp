#include "platform/low_region.h"

#include <sys/mman.h>

#include <cerrno>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOW_REGION_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LOW_REGION_LSAN 1
#endif
#if defined(LOW_REGION_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr uintptr_t kFirstStart = 0x10000000u;
constexpr uintptr_t kProbeStep = uintptr_t{16} << 20;
constexpr size_t kSizes[] = {size_t{1} << 30, size_t{512} << 20, size_t{256} << 20, size_t{64} << 20};

PlatformLowRegion Reserve() {
    for (size_t size : kSizes) {
        for (uintptr_t start = kFirstStart; start + size <= PLATFORM_LOW_REGION_LIMIT; start += kProbeStep) {
            void* hint = reinterpret_cast<void*>(start);
            void* base = mmap(hint, size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
            if (base == MAP_FAILED) {
                if (errno == EEXIST) continue;  // something lives there: probe higher
                break;                          // no memory for this size: try a smaller one
            }
            if (base != hint) {  // a kernel without MAP_FIXED_NOREPLACE took the hint as a hint
                munmap(base, size);
                continue;
            }
            return {base, size};
        }
    }
    return {nullptr, 0};
}

#if defined(LOW_REGION_LSAN)
// Start of the part of the region that the leak checker scans; it grows
// downwards in granules, so the scan at exit costs what is in use, not 1 GB.
constexpr uintptr_t kScanGranule = uintptr_t{8} << 20;
std::mutex g_ScanMutex;
uintptr_t g_ScanStart;
#endif

}  // namespace

PlatformLowRegion PlatformLowRegionGet() {
    static const PlatformLowRegion region = Reserve();
    return region;
}

void PlatformLowRegionNoteUse(const void* address) {
#if defined(LOW_REGION_LSAN)
    PlatformLowRegion region = PlatformLowRegionGet();
    uintptr_t base = reinterpret_cast<uintptr_t>(region.base);
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    if (!region.base || at < base || at >= base + region.size) return;
    std::lock_guard<std::mutex> lock(g_ScanMutex);
    if (g_ScanStart == 0) g_ScanStart = base + region.size;
    if (at >= g_ScanStart) return;
    uintptr_t start = at - (at - base) % kScanGranule;
    __lsan_register_root_region(reinterpret_cast<void*>(start), g_ScanStart - start);
    g_ScanStart = start;
#else
    (void)address;
#endif
}
