// Fuzz target of the "ASPK" SE package loader: a package is taken only when
// every slot block lies inside it, and its lookups stay inside the copy.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "media/ar_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        KoDebugSetLevel(0);
        const ArSystemConfig base = {0, 0};
        const ArServerConfig server = {0, 0};
        return ArSystemInit(&base) == 1 && ArServerInit(&server) == 0;
    }();
    if (!ready) std::abort();
    const uint32_t bytes = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    const uint32_t id = ArSetSePackage(data, bytes);
    if (id != 0) {
        const int32_t slots = ArSeGetSlotCount(id);
        if (slots <= 0 || slots > AR_SE_MAX_SLOTS) std::abort();
        for (uint32_t slotId = 0; slotId < 4; ++slotId) {
            ArSeFindSlotWord(id, slotId);
            ArSeGetSlotField(id, slotId);
            const uint32_t entries = ArSeGetSlotEntryCount(id, slotId);
            ArSeGetExtraTable(id, slotId);
            for (uint32_t key = 0; key < entries && key < 8; ++key) {
                ArSeRequest request{-1, 0, slotId, key};
                ArSeGetEntryValue(&request);
                ArSePlay(&request);
                ArSeStop(&request);
            }
        }
        ArRemoveSePackage(id);
    }
    return 0;
}
