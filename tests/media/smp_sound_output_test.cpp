// The pull output's sample conversion and refill count.
#include <gtest/gtest.h>

#include "media/smp_sound_output.h"

namespace {

// Samples scale by 32767 and lose their fraction toward zero: 0.5 gives 16383.5 and so 16383. From
// -1.0 down the result is -32768.
TEST(SmpSoundOutputTest, SamplesClampAndTruncate) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{1.5f, 32767}, {1.0f, 32767},   {-1.0f, -32768}, {-3.0f, -32768},
                 {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},       {1e-6f, 0}};
    for (const Case& c : cases) EXPECT_EQ(SmpSoundOutput::ToSample(c.in), c.out) << c.in;
}

// The channels refill together, so the smaller count decides. A negative count is passed over for
// the other side's: -1 and 2 give 2.
TEST(SmpSoundOutputTest, RefillsTheSmallerProcessedCountUpToFour) {
    struct Case {
        int32_t left, right, refill;
    } cases[] = {{3, 5, 3}, {5, 3, 3}, {6, 7, 4}, {0, 9, 0}, {-1, 2, 2}, {2, -1, 2}, {-1, -1, -1}, {10, 10, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(SmpSoundOutput::RefillCount(c.left, c.right), c.refill) << c.left << ", " << c.right;
    }
}

}  // namespace
