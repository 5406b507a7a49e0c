// Fuzz target of the pointer-offset list reader. Input: a list (its length
// word says how long), then the block it belongs to. A list that passes the
// check must apply to the block and revert to its exact bytes, and the
// scene library's POF0 forwarders must agree with the check.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "scene/scn_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    if (size < 4) return 0;
    const size_t listBytes = KoChunkLoad32(data);
    if (listBytes > size) return 0;
    const size_t blockSize = size - listBytes;
    // The block must lie in the low region: its pointer words become 32-bit addresses.
    uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(blockSize != 0 ? blockSize : 1, 0));
    if (block == nullptr) return 0;
    if (blockSize != 0) std::memcpy(block, data + listBytes, blockSize);
    const int sound = KoChunkCheckOffsetList(block, blockSize, data, listBytes);
    if (sound == 1) {
        if (KoChunkApplyOffsetList(block, data) != 1) std::abort();
        if (KoChunkRevertOffsetList(block, data) != 1) std::abort();
        if (std::memcmp(block, data + listBytes, blockSize) != 0) std::abort();
    }
    // The forwarders: a refused list changes nothing, an applied one reverts.
    if (scnApplyPof0(block, data, blockSize, listBytes) != sound) std::abort();
    if (sound == 1 && scnRevertPof0(block, data) != 1) std::abort();
    if (blockSize != 0 && std::memcmp(block, data + listBytes, blockSize) != 0) std::abort();
    KoHeapFree(block, 0);
    return 0;
}
