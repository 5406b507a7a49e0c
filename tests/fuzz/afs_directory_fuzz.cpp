// Fuzz target of the AFS directory check: a directory that passes must give
// entries that lie within the archive the input stands for.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "platform/adx_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return 0;
    const int64_t sectors = static_cast<int64_t>((size + ADXFS_SECTOR_SIZE - 1) / ADXFS_SECTOR_SIZE);
    for (int64_t archive : {int64_t{-1}, sectors}) {
        const char* reason = nullptr;
        const int32_t count = AdxFsCheckAfsDirectory(data, static_cast<int32_t>(size), archive, &reason);
        if (count < 0) {
            if (!reason) std::abort();
            continue;
        }
        if (AdxFsAfsDirectoryBytes(count) > static_cast<int32_t>(size)) std::abort();
        for (int32_t i = 0; i < count; ++i) {
            int64_t first = 0, length = 0;
            AdxFsAfsEntry(data, i, &first, &length);
            if (first < 0 || length < 0) std::abort();
            if (archive >= 0 && first + length > archive) std::abort();
        }
    }
    return 0;
}
