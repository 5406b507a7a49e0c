/*
 * Checks how a display mode's refresh rate is computed, how a mode is chosen by size and rate, and
 * how the software backend records mode switches. Rates are whole hertz, and the search compares
 * those rounded values. No display is touched: the backend only keeps lists and counters that the
 * test reads back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/video_mode.h"
#include "platform/video_mode_software.h"

namespace {

// A 640 x 480 line with totals 800 x 500, so that the dot clock in kHz is 400
// times the rate.
PlatformModeLine Line(uint16_t width, uint16_t height, uint32_t rate, uint16_t hTotal = 800, uint16_t vTotal = 500) {
    // At 60 Hz this gives 60 * 800 * 500 / 1000 = 24000 kHz. A zero total gives a zero clock.
    return PlatformModeLine{rate * hTotal * vTotal / 1000u, width, hTotal, height, vTotal};
}

TEST(VideoModeTest, RateIsDotClockOverTotalsRoundedDown) {
    EXPECT_EQ(PlatformModeLineRate(Line(640, 480, 60)), 60u);
    // 25175 kHz over 800 x 525 is 59.94 Hz: integer division gives 59.
    EXPECT_EQ(PlatformModeLineRate(PlatformModeLine{25175, 640, 800, 480, 525}), 59u);
    // A zero total yields rate 0 instead of a division by zero.
    EXPECT_EQ(PlatformModeLineRate(PlatformModeLine{25175, 640, 0, 480, 525}), 0u);
    EXPECT_EQ(PlatformModeLineRate(PlatformModeLine{25175, 640, 800, 480, 0}), 0u);
    // A large dot clock does not overflow.
    EXPECT_EQ(PlatformModeLineRate(PlatformModeLine{4000000, 3840, 4000, 2160, 1000}), 1000u);
}

TEST(VideoModeTest, FindModeLineTakesFirstLineOfSizeWithinThreeHertz) {
    struct Case {
        const char* name;
        std::vector<PlatformModeLine> lines;
        int refresh;
        int expected;
    };
    const std::vector<Case> cases = {
        {"58 Hz accepted for 60", {Line(640, 480, 58)}, 60, 0},
        {"57 Hz refused for 60", {Line(640, 480, 57)}, 60, -1},
        {"62 Hz accepted for 60", {Line(640, 480, 62)}, 60, 0},
        {"63 Hz refused for 60", {Line(640, 480, 63)}, 60, -1},
        {"57 refused then 58 taken", {Line(640, 480, 57), Line(640, 480, 58)}, 60, 1},
        {"first of two matches wins", {Line(640, 480, 61), Line(640, 480, 60)}, 60, 0},
        {"size must match", {Line(800, 600, 60), Line(640, 400, 60), Line(640, 480, 60)}, 60, 2},
        {"zero totals skipped", {Line(640, 480, 60, 0, 500), Line(640, 480, 60, 800, 0), Line(640, 480, 59)}, 60, 2},
        {"only zero totals", {PlatformModeLine{24000, 640, 0, 480, 0}}, 0, -1},
        {"empty list", {}, 60, -1},
    };
    // The difference must be below 3 Hz, so 58 to 62 match 60. The row asking for 0 Hz shows that
    // lines with zero totals are skipped for their totals, as their rate of 0 would match.
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformFindModeLine(c.lines, 640, 480, c.refresh), c.expected) << c.name;
    }
}

TEST(VideoModeTest, SoftwareBackendRecordsSwitchesAndRestores) {
    SoftwareVideoMode mode({Line(640, 480, 60), Line(1280, 768, 60)});
    EXPECT_EQ(mode.GetModeLines().size(), 2u);
    mode.Restore();  // nothing switched: no restore
    EXPECT_EQ(mode.RestoreCount(), 0);
    // Two lines make 0 and 1 the valid indices. Refused switches are not recorded.
    EXPECT_FALSE(mode.SwitchToMode(2));
    EXPECT_FALSE(mode.SwitchToMode(-1));
    EXPECT_TRUE(mode.SwitchToMode(1));
    EXPECT_EQ(mode.CurrentMode(), 1);
    EXPECT_TRUE(mode.SetViewPort(0, 0));
    mode.Restore();
    // The first Restore already ended the switch, so this one does not count.
    mode.Restore();
    EXPECT_EQ(mode.RestoreCount(), 1);
    EXPECT_EQ(mode.CurrentMode(), -1);
    EXPECT_EQ(mode.Switches(), std::vector<int>{1});
    ASSERT_EQ(mode.ViewPorts().size(), 1u);
}

}  // namespace
