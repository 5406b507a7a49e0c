// Fuzz target of the movie header analysis: an arbitrary analysis block
// (20,480 bytes, zero-filled when shorter) gives a result or a refusal.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sfd_movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(SFD_ANALYSIS_BYTES, 0);
    if (size > 0) std::memcpy(block.data(), data, std::min<size_t>(size, block.size()));
    SfdHdrInf inf;
    const char* reason = nullptr;
    if (SfdGetHdrInf(block.data(), SFD_ANALYSIS_BYTES, &inf, &reason) != 1) std::abort();
    if (inf.playable) {
        if (reason || inf.width <= 0 || inf.height <= 0 || inf.width > SFD_MAX_WIDTH || inf.height > SFD_MAX_HEIGHT ||
            inf.headerSize < SFD_HEADER_MIN_BYTES || inf.headerSize > SFD_ANALYSIS_BYTES - 4) {
            std::abort();
        }
    } else if (!reason) {
        std::abort();
    }
    // The header alone over the bytes actually given.
    SfdHeader header;
    SfdReadHeader(data, static_cast<int64_t>(size), &header, &reason);
    return 0;
}
