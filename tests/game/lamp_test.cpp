/*
 * Drives the lamp module one update at a time and compares the bits it leaves in the system I/O
 * output word. A test selects a pattern, calls LampUpdate once per frame and reads the panel and
 * LED bits back. The expected sequences fix the timing of the moving and blinking patterns,
 * counted from the selection. Other tests cover steady patterns, numbers outside the known range,
 * reselection, reset and a destroyed module.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/machine/system_io.h"
#include "game/lamp.h"

namespace {

// Lamp outputs frame by frame, read back from the system I/O object's
// output word (panel bit 15, LEDs 1 to 6 at bits 9 to 14).
class LampTest : public testing::Test {
protected:
    void SetUp() override {
        // The I/O object holds the word that the lamps are written to, so it is created before the
        // lamp module and destroyed after it.
        CSystemIo::Create();
        LampCreate();
    }
    void TearDown() override {
        LampDestroy();
        CSystemIo::Destroy();
    }

    // The shift puts LED 1 at bit 0 and LED 6 at bit 5, so 0x01 is LED 1 alone and 0x20 is LED 6
    // alone.
    static uint32_t Leds() { return (CSystemIo::GetOutputWord() >> 9) & 0x3F; }
    static bool Panel() { return (CSystemIo::GetOutputWord() & 0x8000) != 0; }

    // The LEDs of `frames` updates from the pattern's selection.
    static std::vector<uint32_t> LedFrames(int32_t pattern, int frames) {
        LampSetMode(pattern);
        std::vector<uint32_t> leds;
        for (int i = 0; i < frames; ++i) {
            LampUpdate();
            // Read after the update, so index 0 is the result of the first update after the
            // selection.
            leds.push_back(Leds());
        }
        return leds;
    }
};

TEST_F(LampTest, RunningUpBandRepeatsEveryTwentyFourFrames) {
    const std::vector<uint32_t> leds = LedFrames(2, 28);
    // A band up to three LEDs wide enters at LED 1 on index 3 and leaves at LED 6 on index 10.
    // Dark frames fill the cycle up to 24, and the last four entries begin the next one.
    std::vector<uint32_t> expected = {0, 0, 0, 0x01, 0x03, 0x07, 0x0E, 0x1C, 0x38, 0x30, 0x20};
    expected.resize(24, 0);
    expected.insert(expected.end(), {0, 0, 0, 0x01});
    EXPECT_EQ(leds, expected);
    EXPECT_FALSE(Panel());
}

TEST_F(LampTest, RunningDownBandStartsAtLedSix) {
    const std::vector<uint32_t> leds = LedFrames(3, 30);
    std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 0x20, 0x30, 0x38, 0x1C, 0x0E, 0x07, 0x03, 0x01};
    // The band returns 24 frames after its first start: 5 + 24 = 29, so indices 13 to 28 are dark.
    expected.resize(29, 0);
    expected.push_back(0x20);
    EXPECT_EQ(leds, expected);
}

TEST_F(LampTest, BackAndForthSweepsDownThenUp) {
    const std::vector<uint32_t> leds = LedFrames(8, 60);
    const std::vector<uint32_t> down(leds.begin() + 5, leds.begin() + 13);
    EXPECT_EQ(down, (std::vector<uint32_t>{0x20, 0x30, 0x38, 0x1C, 0x0E, 0x07, 0x03, 0x01}));
    const std::vector<uint32_t> up(leds.begin() + 27, leds.begin() + 35);
    EXPECT_EQ(up, (std::vector<uint32_t>{0x01, 0x03, 0x07, 0x0E, 0x1C, 0x38, 0x30, 0x20}));
    // A full sweep down and up takes 48 frames, 5 to 53. Only seven frames are compared because
    // the recording ends at index 59.
    const std::vector<uint32_t> downAgain(leds.begin() + 53, leds.begin() + 60);
    EXPECT_EQ(downAgain, (std::vector<uint32_t>{0x20, 0x30, 0x38, 0x1C, 0x0E, 0x07, 0x03}));
}

TEST_F(LampTest, BlinkingPatternsSwitchAtTheirPeriods) {
    struct Case {
        int32_t pattern;
        int period;
        bool panelOnWhenLit;  // 17 to 19 light the panel while the LEDs are dark
        bool panelBlinks;     // pattern 9 blinks the panel alone
    };
    const Case cases[] = {{4, 30, false, false}, {5, 15, false, false}, {6, 5, false, false}, {9, 30, false, true},
                          {17, 30, true, false}, {18, 15, true, false}, {19, 5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        LampSetMode(c.pattern);
        // Four periods cover dark, lit, dark, lit. With a period of 15, frames 0 to 14 are dark
        // and 15 to 29 are lit.
        for (int frame = 0; frame < 4 * c.period; ++frame) {
            LampUpdate();
            const bool lit = (frame / c.period) % 2 == 1;
            if (c.panelBlinks) {
                EXPECT_EQ(Panel(), lit) << frame;
                EXPECT_EQ(Leds(), 0u) << frame;
            } else {
                EXPECT_EQ(Leds(), lit ? 0x3Fu : 0u) << frame;
                EXPECT_EQ(Panel(), c.panelOnWhenLit && !lit) << frame;
            }
        }
    }
}

TEST_F(LampTest, SteadyPatterns) {
    struct Case {
        int32_t pattern;
        bool panel;
        uint32_t leds;
    };
    // Patterns 11 to 16 drop one more LED each, from LED 1 upwards, until none is left.
    const Case cases[] = {{0, false, 0},     {1, true, 0x3F},   {7, false, 0x3F},  {10, true, 0},     {11, false, 0x3E},
                          {12, false, 0x3C}, {13, false, 0x38}, {14, false, 0x30}, {15, false, 0x20}, {16, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        LampSetMode(c.pattern);
        // 40 updates outlast the longest blink period used above, 30 frames, so a blinking output
        // would have switched by then.
        for (int frame = 0; frame < 40; ++frame) LampUpdate();
        EXPECT_EQ(Panel(), c.panel);
        EXPECT_EQ(Leds(), c.leds);
    }
}

TEST_F(LampTest, PatternBeyondNineteenLeavesTheOutputsAndOtherBitsAlone) {
    CSystemIo::SetStartLamp(1);
    LampSetMode(1);
    LampUpdate();
    ASSERT_TRUE(Panel());
    LampSetMode(25);
    for (int frame = 0; frame < 10; ++frame) LampUpdate();
    EXPECT_TRUE(Panel());
    EXPECT_EQ(Leds(), 0x3Fu);
    // The start lamp is not the lamp module's.
    LampSetMode(0);
    LampUpdate();
    // The whole word is compared: the panel and LED bits are gone and only the start lamp's bit,
    // 0x80, is left.
    EXPECT_EQ(CSystemIo::GetOutputWord(), 0x80u);
}

TEST_F(LampTest, SelectingAgainRestartsAndResetGoesBackToPatternZero) {
    LampSetMode(2);
    for (int frame = 0; frame < 5; ++frame) LampUpdate();
    EXPECT_EQ(Leds(), 0x03u);
    // The same pattern starts over from its dark frames; going on from the fifth update would give
    // 0x07 next.
    EXPECT_EQ(LedFrames(2, 4), (std::vector<uint32_t>{0, 0, 0, 0x01}));

    LampReset();
    EXPECT_EQ(LampGetMode(), 0);
    LampUpdate();
    EXPECT_EQ(Leds(), 0u);
    EXPECT_FALSE(Panel());

    // Without the module nothing is driven.
    LampSetMode(1);
    LampDestroy();
    // Pattern 1 was selected but not yet updated, so the LEDs are still dark. Had this update
    // driven it, they would read 0x3F.
    LampUpdate();
    EXPECT_EQ(Leds(), 0u);
    LampCreate();
    EXPECT_EQ(LampGetMode(), 0);
}

}  // namespace
