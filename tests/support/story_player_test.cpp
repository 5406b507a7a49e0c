// The story player's lead on a moving target (where it aims from the last
// two looks at a target's screen point, counted in the game's frames), its
// wait for the zoomed sight, its report of the scenes that took many tries
// and the scene survey's counting of the sight lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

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

TEST(SurveyGunTest, TheGunFollowsALostTargetOutOfTheZoomedSightOnly) {
    constexpr int kFollow = 4, kZoom = 2;
    constexpr long f0 = 900, r = testkit::kSurveyLostTargetReaction;
    struct Step {
        int work;
        bool target;
        long frame;
        bool off;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a view without the zoom keeps the gun on the picture however long it is empty",
         {{kFollow, false, f0, false}, {kFollow, false, f0 + 10 * r, false}}},
        {"the zoomed sight that loses its target: the gun stays for the reaction, then leaves",
         {{kZoom, true, f0, false}, {kZoom, false, f0 + r - 1, false}, {kZoom, false, f0 + r, true},
          {kZoom, false, f0 + 3 * r, true}}},
        {"the zoom let go: the wide view brings the gun back at once",
         {{kZoom, false, f0, false}, {kZoom, false, f0 + r, true}, {kFollow, false, f0 + r + 3, false}}},
        {"the target back in the zoomed sight: the reaction starts over",
         {{kZoom, false, f0, false}, {kZoom, true, f0 + r - 2, false}, {kZoom, false, f0 + 2 * r - 3, false},
          {kZoom, false, f0 + 2 * r - 2, true}}},
    };
    for (const auto& c : cases) {
        long seen = f0;
        for (const Step& s : c.steps)
            EXPECT_EQ(testkit::SurveyGunLeavesTheScreen(s.work, s.target, s.frame, &seen), s.off)
                << c.what << ", frame " << s.frame;
    }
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

namespace {

// The scene survey's counting, fed the game's log lines as a run writes them:
// "phase out", "phase hide" and "phase none" lines in a script stand for the
// survey's own phase changes. Scene 32 is route 1's step 10.
struct SurveyCase {
    const char* what;
    std::vector<std::string> script;
    int samplesOut, inViewOut, seenOut;
    int samplesHide, inViewHide, seenHide;
    int target;  // 0 opponents, 1 objects
};

std::vector<testkit::SurveyRow> RunSurvey(const std::vector<std::string>& script) {
    testkit::SurveyCounter counter;
    for (const std::string& line : script) {
        if (line == "phase out")
            counter.SetPhase(testkit::SurveyPhase::kOutOfCover);
        else if (line == "phase hide")
            counter.SetPhase(testkit::SurveyPhase::kHiding);
        else if (line == "phase none")
            counter.SetPhase(testkit::SurveyPhase::kNone);
        else
            counter.OnLine(line);
    }
    return counter.StoryRows();
}

TEST(SurveyCounterTest, EachFrameOfSightLinesIsOneSampleOfTheScenesPhase) {
    const std::string start[] = {"trace play scene 32", "trace scene file mid_5_01_zp02.mxe",
                                 "trace fighter 0 cover 1"};
    auto with = [&](std::vector<std::string> lines) {
        std::vector<std::string> all(std::begin(start), std::end(start));
        all.insert(all.end(), lines.begin(), lines.end());
        return all;
    };
    const SurveyCase cases[] = {
        {"seen out of cover, hidden by the cover while hiding",
         with({"phase out", "trace fighter 0 cover 0", "trace fighter 1 aim 600 300", "trace fighter 1 head 600 280",
               "trace fighter 1 sight 1", "clock 10", "trace fighter 1 sight 1", "clock 13", "trace fighter 1 sight 4", "clock 16", "phase hide",
               "trace fighter 0 cover 1", "trace fighter 1 sight 2", "clock 19", "trace fighter 1 sight 0",
               "clock 22"}),
         3, 2, 2, 2, 2, 0, 0},
        // A trace line may follow other output on its line.
        {"a trace line after other output", with({"phase out", "trace fighter 0 cover 0",
                                                  "[Inf] loading trace fighter 1 sight 1", "clock 10"}),
         1, 1, 1, 0, 0, 0, 0},
        {"frames without sight lines and frames outside a phase are no samples",
         with({"trace fighter 1 sight 1", "clock 7", "phase out", "trace fighter 0 cover 0", "clock 8", "clock 9",
               "trace fighter 1 sight 3", "clock 10", "phase none", "trace fighter 1 sight 1", "clock 13"}),
         1, 1, 0, 0, 0, 0, 0},
        {"two opponents: one seen is enough",
         with({"phase out", "trace fighter 0 cover 0", "trace fighter 1 sight 4", "trace fighter 2 sight 1",
               "clock 10", "trace fighter 1 sight 4", "trace fighter 2 sight 4", "clock 13"}),
         2, 1, 1, 0, 0, 0, 0},
        {"an opponent that is down or protected is no target",
         with({"phase out", "trace fighter 0 cover 0", "trace hostage protects fighter 2", "trace fighter 1 life 0 level 1 part 0 mode 0",
               "trace fighter 1 sight 1", "trace fighter 2 sight 1", "clock 10"}),
         0, 0, 0, 0, 0, 0, 1},
        // The player's own cover line does not follow the pedal: the phase counts.
        {"a fighter taken out of a scene without a rival is no target",
         with({"trace fighter 1 taken out", "phase out", "trace fighter 0 cover 0", "trace fighter 1 sight 4",
               "trace object 5 sight 1", "clock 10"}),
         1, 1, 1, 0, 0, 0, 1},
        {"the phase decides, not the player's cover line",
         with({"phase out", "trace fighter 1 sight 1", "clock 10", "phase hide", "trace fighter 0 cover 0",
               "trace fighter 1 sight 2", "clock 13"}),
         1, 1, 1, 1, 1, 0, 0},
        {"without opponents the objects count, those whose life is gone not",
         with({"phase out", "trace fighter 0 cover 0", "trace object 7 sight 4", "trace object 9 sight 1",
               "clock 10", "trace object 9 life 0", "trace object 7 sight 3", "trace object 9 sight 1", "clock 16"}),
         2, 2, 1, 0, 0, 0, 1},
        {"opponents before objects",
         with({"phase out", "trace fighter 0 cover 0", "trace object 7 sight 1", "trace fighter 1 sight 4",
               "clock 10"}),
         1, 0, 0, 0, 0, 0, 0},
        {"a try played again adds to its scene's row",
         with({"phase out", "trace fighter 0 cover 0", "trace fighter 1 sight 1", "clock 10",
               "trace fighter 1 life 0 level 1 part 0 mode 0", "trace play scene 32", "trace fighter 0 cover 0",
               "trace fighter 1 sight 4", "clock 40"}),
         2, 1, 1, 0, 0, 0, 0},
    };
    for (const SurveyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<testkit::SurveyRow> rows = RunSurvey(c.script);
        ASSERT_EQ(rows.size(), 1u);
        const testkit::SurveyRow& r = rows[0];
        EXPECT_EQ(r.route, 1);
        EXPECT_EQ(r.step, 10);
        EXPECT_EQ(r.scene, 32);
        EXPECT_EQ(r.file, "mid_5_01_zp02.mxe");
        EXPECT_EQ(r.Target(), c.target);
        const int t = c.target;
        EXPECT_EQ(r.samples[t][0], c.samplesOut);
        EXPECT_EQ(r.inView[t][0], c.inViewOut);
        EXPECT_EQ(r.seen[t][0], c.seenOut);
        EXPECT_EQ(r.samples[t][1], c.samplesHide);
        EXPECT_EQ(r.inView[t][1], c.inViewHide);
        EXPECT_EQ(r.seen[t][1], c.seenHide);
    }
}

// The frames in which every opponent stands behind its own cover (the
// computer hiding), and those of a camera motion (the own knock-down), are
// left out of one share; one opponent out of its cover is enough, a new try
// starts with none in cover, and objects have none.
TEST(SurveyCounterTest, TheSharesSeenLeaveOutTheOpponentsHidingBehindTheirOwnCover) {
    const std::vector<testkit::SurveyRow> rows = RunSurvey({
        "trace play scene 32", "phase out", "trace fighter 1 cover 0", "trace fighter 1 sight 1", "clock 10",
        "trace fighter 1 cover 1", "trace fighter 1 sight 2", "clock 13", "trace fighter 1 sight 2", "clock 16",
        "trace fighter 2 cover 0", "trace fighter 1 sight 2", "trace fighter 2 sight 2", "clock 19",
        "trace play scene 32", "trace fighter 1 sight 1", "clock 40",
        // Knocked down: the camera motion shows the own figure, not the fight.
        "trace view 0 motion 6", "trace fighter 1 sight 4", "clock 43", "trace view 0 motion 0",
        // Scene 33's objects: none hides.
        "trace play scene 33", "trace object 7 sight 2", "clock 50", "trace object 7 sight 1", "clock 53"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].samples[0][0], 6);
    EXPECT_EQ(rows[0].seen[0][0], 2);
    EXPECT_EQ(rows[0].open[0][0], 3) << "the first frame, fighter 2 out of its cover, and the new try";
    EXPECT_EQ(rows[0].openSeen[0][0], 2);
    EXPECT_NEAR(rows[0].SeenShare(0), 33.3, 0.1);
    EXPECT_NEAR(rows[0].SeenShareOutOfItsCover(0), 66.7, 0.1);
    EXPECT_DOUBLE_EQ(rows[1].SeenShareOutOfItsCover(0), 50.0);
    EXPECT_DOUBLE_EQ(rows[1].SeenShareOutOfItsCover(1), -1.0);
}

TEST(SurveyCounterTest, RowsAreTheStoryScenesInTheirOrderAndTheTableShowsTheirShares) {
    const std::vector<testkit::SurveyRow> rows = RunSurvey({
        // The opening tutorial (step 0) has no row.
        "trace play scene 22", "trace scene file tutorial1.mxe", "phase out", "trace fighter 1 sight 1", "clock 5",
        "trace play scene 38", "trace scene file mid_8_01_zp02.mxe", "trace fighter 1 sight 0", "clock 10",
        "trace fighter 1 sight 0", "clock 13", "trace fighter 1 sight 1", "clock 16", "trace view 0 motion 7",
        "trace fighter 1 sight 4", "clock 19", "trace view 0 motion 0", "phase none", "trace play scene 24",
        "trace scene file mid_1_01_zp02.mxe"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].scene, 38);
    EXPECT_EQ(rows[0].step, 16);
    EXPECT_DOUBLE_EQ(rows[0].InViewShare(0), 75.0);
    EXPECT_DOUBLE_EQ(rows[0].SeenShare(0), 25.0);
    EXPECT_DOUBLE_EQ(rows[0].InViewShare(1), -1.0);
    // The frame of the knock-down's camera motion is left out of the fifth
    // and the sixth share only.
    EXPECT_EQ(rows[0].motion[0][0], 1);
    EXPECT_DOUBLE_EQ(rows[0].InViewShareOutsideMotions(0), 100.0);
    EXPECT_EQ(rows[1].scene, 24);
    const std::string table = testkit::SurveyCounter::Table(rows);
    EXPECT_NE(table.find("| 1 | 16 | 38 | mid_8_01_zp02.mxe | 75 % | 25 % | - | - | 100 % | 33 % | opponents (4 / 0; 1 / 0) |"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("| 1 | 2 | 24 | mid_1_01_zp02.mxe | - | - | - | - | - | - | objects (0 / 0; 0 / 0) |"), std::string::npos)
        << table;
}

}  // namespace
