// Fuzz target of the letter board's area blob: the check and relocation,
// then lookups over what was accepted. A refused blob must be left as it
// was; a second relocation must accept and change nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/screens/area_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    if (size > 0x100000) return 0;
    // The blob lies in the low region: its offsets become 32-bit addresses.
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(size != 0 ? size : 1, 0));
    if (block == nullptr) return 0;
    if (size != 0) std::memcpy(block, data, size);
    const uint32_t blockSize = static_cast<uint32_t>(size);
    CBlobData finder;
    const int relocated = BlobRelocate(block, blockSize);
    if (relocated < 0) {
        if (size != 0 && std::memcmp(block, data, size) != 0) std::abort();
        if (finder.Attach(block, blockSize) != 0 || finder.GetBlob() != nullptr) std::abort();
    } else {
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
        std::memcpy(copy, block, size);
        if (finder.Attach(block, blockSize) != 0) std::abort();
        if (std::memcmp(copy, block, size) != 0) std::abort();
        std::free(copy);
        const float points[][2] = {{0, 0}, {220, 285}, {75, 75}, {-1e30f, 3}, {640, 384}, {1e9f, 1e9f}};
        for (const auto& point : points) {
            int32_t id = 0;
            finder.Find(point, &id);
        }
    }
    KoHeapFree(block, 0);
    return 0;
}
