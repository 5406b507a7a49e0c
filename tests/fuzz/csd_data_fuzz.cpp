// Fuzz target of the character status data loader: any length and bytes.
// A refused input leaves the table as it was; an accepted one answers every
// record and field.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "game/fighter/csd_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = KoDebugSetLevel(0);
    (void)quiet;
    const bool wasLoaded = IsCsdDataLoaded();
    const bool loaded = LoadCsdDataFrom(size != 0 ? data : nullptr, size);
    if (loaded != (size >= CSD_FILE_SIZE)) std::abort();
    if (!loaded && IsCsdDataLoaded() != wasLoaded) std::abort();
    for (int32_t r = -1; r <= CSD_RECORD_COUNT; ++r) {
        const int32_t* record = GetCsdRecord(r);
        if ((record != nullptr) != (r >= 0 && r < CSD_RECORD_COUNT)) std::abort();
        for (int32_t offset = -4; offset <= CSD_RECORD_SIZE; offset += 4) {
            (void)CsdInt(record, offset);
            (void)CsdFloat(record, offset);
        }
    }
    ClearCsdData();
    return 0;
}
