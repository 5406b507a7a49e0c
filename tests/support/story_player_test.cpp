// The story player's lead on a moving target (where it aims from the last
// two looks at a target's screen point, counted in the game's frames), its
// wait for the zoomed sight and its report of the scenes that took many tries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/story_player.h"

namespace {

TEST(StoryLeadAimTest, AMovingTargetIsLedAlongItsPathAndAStillOrStaleOneIsNot) {
    constexpr long f0 = 600;
    struct Case {
        const char* what;
        testkit::StoryAimSample before, last;
        long ahead;
        int x, y;
    };
    const Case cases[] = {
        // 100 px to the right in 6 frames: 9 frames on is 150 px further.
        {"moving right", {300, 200, f0}, {400, 200, f0 + 6}, 9, 550, 200},
        {"moving up-left", {500, 400, f0}, {450, 350, f0 + 6}, 6, 400, 300},
        {"standing", {640, 384, f0}, {640, 384, f0 + 6}, 9, 640, 384},
        // Looks a second apart (a target seen again) or in one frame: no lead.
        {"stale pair", {0, 0, f0}, {400, 200, f0 + 60}, 9, 400, 200},
        {"same frame", {0, 0, f0}, {400, 200, f0}, 9, 400, 200},
        {"no look before", {0, 0, -1}, {400, 200, f0}, 9, 400, 200},
        // A long wait since the last look leads no more than the cap.
        {"capped", {300, 200, f0}, {400, 200, f0 + 6}, 300, 700, 200},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        testkit::StoryLeadAim(c.before, c.last, c.ahead, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST(StoryHoldForZoomTest, TheLastBlowWaitsForTheZoomedSightForAWhileOnly) {
    constexpr long f0 = 600;
    long since = -1;
    // Far from down, already zoomed, or down: no wait, and no wait begun.
    EXPECT_FALSE(testkit::StoryHoldForZoom(50, 0, f0, &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(10, 3, f0, &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(0, 0, f0, &since));
    EXPECT_EQ(since, -1);
    // One hit from down outside the zoom: the sight is held...
    EXPECT_TRUE(testkit::StoryHoldForZoom(10, 0, f0, &since));
    EXPECT_TRUE(testkit::StoryHoldForZoom(10, 2, f0 + 84, &since));
    // ...until the zoom comes, when the shot goes at once,
    EXPECT_FALSE(testkit::StoryHoldForZoom(10, 3, f0 + 87, &since));
    // or, without it, no longer than the wait allows.
    EXPECT_TRUE(testkit::StoryHoldForZoom(5, 0, f0 + 120, &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(5, 0, f0 + 120 + testkit::kStoryZoomWait, &since));
}

// A scene starts once per try: the report counts them per scene and names
// those over the limit, in the order first played, with their steps.
TEST(StoryRunReportTest, TheScenesThatTookMoreTriesThanTheLimitAreNamedWithTheirCounts) {
    testkit::StoryRunReport report;
    report.route = 1;
    report.scenes = {0, 24, 25, 25, 32, 32, 32, 26, 32, 38, 38, 38};
    const std::vector<std::pair<int, int>> hard = report.ScenesOverTries(2);
    EXPECT_EQ(hard, (std::vector<std::pair<int, int>>{{32, 4}, {38, 3}}));
    EXPECT_EQ(report.ScenesOverTries(3), (std::vector<std::pair<int, int>>{{32, 4}}));
    EXPECT_THAT(report.Summary(), testing::HasSubstr("more than two tries: 32 (step 10, 4 tries) 38 (step 16, 3 tries)"));
    report.scenes = {0, 24, 25, 25};
    EXPECT_THAT(report.Summary(), testing::HasSubstr("more than two tries: none"));
}

}  // namespace
