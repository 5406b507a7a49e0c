// Fuzz target of the NL texture-file list check: the input is an NL file,
// opened (checked and relocated) in a low-region copy of exactly its size;
// its "NLTL" payload is checked against the bytes to the end of its chunk.
// An accepted list must have its entries and every file name, terminator
// included, inside those bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_model_check.h"
#include "scene/scn_texture_file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refusals are expected by the thousand; keep the log small.
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    if (size == 0) return 0;
    auto* copy = static_cast<uint8_t*>(KoHeapAlloc(size, 0));
    if (copy == nullptr) return 0;
    std::memcpy(copy, data, size);
    void* list = nullptr;
    if (xgNlFindObject(nullptr, &list, copy, size) == XG_NL_OK && list != nullptr) {
        const size_t listSize = xggldNlPayloadSize(copy, size, list);
        const auto* begin = static_cast<const uint8_t*>(list);
        if (listSize != 0 && (begin < copy || begin + listSize > copy + size)) std::abort();
        const int32_t count = scnCheckTextureFileList(list, listSize);
        if (count > 0) {
            const auto* entries = static_cast<const ScnTextureFileListData*>(list)->entries.Get();
            const auto* first = reinterpret_cast<const uint8_t*>(entries);
            if (first < begin || first + 20ull * uint32_t(count) > begin + listSize) std::abort();
            for (int32_t i = 0; i < count; ++i) {
                if (entries[i].flags & SCN_TEXFILE_EXISTS) continue;
                const auto* name = reinterpret_cast<const uint8_t*>(entries[i].name.Get());
                if (name < begin || name >= begin + listSize) std::abort();
                if (std::memchr(name, 0, size_t(begin + listSize - name)) == nullptr) std::abort();
            }
        }
    }
    KoHeapFree(copy, 0);
    return 0;
}
