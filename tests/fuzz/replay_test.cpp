// Replays the seeds of one fuzz target (FUZZ_TARGET_NAME) through its input
// function, whole and cut short, so the ordinary build runs every target.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/fuzz_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void Feed(const std::vector<uint8_t>& bytes, size_t size) {
    // A private copy of exactly `size` bytes, as libFuzzer gives.
    std::vector<uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
}

}  // namespace

TEST(FuzzReplay, SeedsWholeAndCutShort) {
    std::vector<FuzzSeed> seeds;
    ASSERT_TRUE(FuzzMakeSeeds(FUZZ_TARGET_NAME, &seeds));
    ASSERT_FALSE(seeds.empty());
    for (const FuzzSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const size_t size = seed.bytes.size();
        Feed(seed.bytes, size);
        for (size_t cut : {size_t{0}, size / 2, size > 1 ? size - 1 : 0, size > 16 ? size - 16 : 0}) {
            Feed(seed.bytes, cut);
        }
    }
}

TEST(FuzzReplay, SeedsWithFlippedBytes) {
    std::vector<FuzzSeed> seeds;
    ASSERT_TRUE(FuzzMakeSeeds(FUZZ_TARGET_NAME, &seeds));
    for (const FuzzSeed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        // Every byte of the first 64 (the headers and tables), one at a time.
        for (size_t at = 0; at < seed.bytes.size() && at < 64; ++at) {
            std::vector<uint8_t> bytes = seed.bytes;
            bytes[at] ^= 0xFF;
            Feed(bytes, bytes.size());
        }
    }
}
