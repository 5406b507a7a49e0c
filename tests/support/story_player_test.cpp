// The story player's lead on a moving target: where it aims from the last
// two looks at a target's screen point.
#include <gtest/gtest.h>

#include "tests/support/story_player.h"

namespace {

using std::chrono::milliseconds;

TEST(StoryLeadAimTest, AMovingTargetIsLedAlongItsPathAndAStillOrStaleOneIsNot) {
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(10);
    struct Case {
        const char* what;
        testkit::StoryAimSample before, last;
        milliseconds ahead;
        int x, y;
    };
    const Case cases[] = {
        // 100 px to the right in 100 ms: 150 ms on is 150 px further.
        {"moving right", {300, 200, t0}, {400, 200, t0 + milliseconds(100)}, milliseconds(150), 550, 200},
        {"moving up-left", {500, 400, t0}, {450, 350, t0 + milliseconds(100)}, milliseconds(100), 400, 300},
        {"standing", {640, 384, t0}, {640, 384, t0 + milliseconds(100)}, milliseconds(150), 640, 384},
        // Looks a second apart (a target seen again) or at one time: no lead.
        {"stale pair", {0, 0, t0}, {400, 200, t0 + milliseconds(1000)}, milliseconds(150), 400, 200},
        {"same time", {0, 0, t0}, {400, 200, t0}, milliseconds(150), 400, 200},
        // A long wait since the last look leads no more than the cap.
        {"capped", {300, 200, t0}, {400, 200, t0 + milliseconds(100)}, milliseconds(5000), 700, 200},
    };
    for (const Case& c : cases) {
        int x = -1, y = -1;
        testkit::StoryLeadAim(c.before, c.last, c.ahead, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

}  // namespace

namespace {

TEST(StoryHoldForZoomTest, TheLastBlowWaitsForTheZoomedSightForAWhileOnly) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::time_point{} + std::chrono::seconds(10);
    Clock::time_point since{};
    // Far from down, already zoomed, or down: no wait, and no wait begun.
    EXPECT_FALSE(testkit::StoryHoldForZoom(50, 0, t0, &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(10, 3, t0, &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(0, 0, t0, &since));
    EXPECT_EQ(since, Clock::time_point{});
    // One hit from down outside the zoom: the sight is held...
    EXPECT_TRUE(testkit::StoryHoldForZoom(10, 0, t0, &since));
    EXPECT_TRUE(testkit::StoryHoldForZoom(10, 2, t0 + milliseconds(1400), &since));
    // ...until the zoom comes, when the shot goes at once,
    EXPECT_FALSE(testkit::StoryHoldForZoom(10, 3, t0 + milliseconds(1450), &since));
    // or, without it, no longer than the wait allows.
    EXPECT_TRUE(testkit::StoryHoldForZoom(5, 0, t0 + milliseconds(2000), &since));
    EXPECT_FALSE(testkit::StoryHoldForZoom(5, 0, t0 + milliseconds(2000) + testkit::kStoryZoomWait, &since));
}

}  // namespace
