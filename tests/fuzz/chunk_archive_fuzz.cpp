// Fuzz target of the chunk archive reader: an input that passes the check
// must relocate (nested archives with it), read, release and unrelocate back
// to its exact bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"

namespace {

// Reads every chunk of a relocated archive, descending into nested ones.
uint32_t Visit(const void* archive, int depth) {
    uint32_t sum = 0;
    const uint32_t lists = KoChunkArchiveGetListCount(archive);
    for (uint32_t list = 0; list < lists; ++list) {
        const uint32_t count = KoChunkArchiveGetChunkCount(archive, list);
        for (uint32_t i = 0; i < count; ++i) {
            const void* chunk = KoChunkArchiveGetChunk(archive, list, i);
            if (chunk == nullptr) continue;
            sum += KoChunkGetTag(chunk) + KoChunkGetDataSize(chunk);
            if (KoChunkGetTag(chunk) == KO_CHUNK_TAG_KOCA && depth < 32) sum += Visit(chunk, depth + 1);
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are expected by the thousand; keep the log small.
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    // The archive must lie in the low region: its offsets become 32-bit addresses.
    void* block = KoHeapAlloc(size != 0 ? size : 1, 0);
    if (block == nullptr) return 0;
    if (size != 0) std::memcpy(block, data, size);
    if (KoChunkArchiveCheck(block, size) == 1) {
        KoChunkUtility registry;
        registry.Register(KoChunkArchiveGetHandler());
        if (KoChunkArchiveRelocate(block, &registry) != 1) std::abort();
        volatile uint32_t sum = Visit(block, 0);
        (void)sum;
        KoChunkArchiveRelease(block, &registry);
        if (KoChunkArchiveUnrelocate(block, &registry) != 1) std::abort();
        if (size != 0 && std::memcmp(block, data, size) != 0) std::abort();
    }
    KoHeapFree(block, 0);
    return 0;
}
