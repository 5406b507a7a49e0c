// A story route played through on the real game with the sample data, as a
// person plays it (testkit::StoryPlayer: aim where the trace lines put the
// opponents and the mission objects, hide, reload, pay a continue when it
// comes), from the attract to the name entry, and the name entered found on
// the next attract's ranking. The scene times are cut (TEST_TIME_CAP), so a
// scene lost on time is played again as a customer would. The whole route
// takes many minutes: run by hand (scripts/play-through plays the other
// routes the same way). The last stage alone runs with the other gl tests:
// the story begun at its first scene, fought with shots until won, the boss
// scenes after it ended as cleared once their fights begin, on a board whose
// ranking holds only low scores, so that the short run's score takes a place.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/machine/backup_mgr.h"
#include "game/screens/ranking_block.h"
#include "game/state/play_scene.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/sample_placements.h"
#include "tools/ranking_block_writer.h"
#include "tools/sample_banks.h"

// X11 last: its macros clash with the names above.
#include "tests/support/build_paths.h"
#include "tests/support/story_player.h"

namespace {

class StoryPlayThroughTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ToolMakeSampleCsd(dirs_.Fs()));
        ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
        ASSERT_TRUE(ToolMakeSampleMxe(dirs_.Fs()));
        ASSERT_TRUE(WriteBoard(""));
        // The warning screen has been shown before.
        std::error_code error;
        std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
        ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    }
    // The board settings with the test keys and `more` of them.
    bool WriteBoard(const std::string& more) {
        return testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                  "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                      "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1, TEST_STEADY_STEP = "
                                      "1, TEST_SEED = 7, TEST_TIME_CAP = 40, " +
                                      testkit::FrameLeashKey(dirs_.Base() + "/game.log") + more + " ),\n");
    }
    void TearDown() override {
        if (!game_.IsRunning()) return;
        game_.Signal(SIGTERM);
        int status = -1;
        game_.WaitToEnd(&status);
    }

    // The player goes by the trace lines alone: no picture is drawn.
    void StartGame() {
        ASSERT_TRUE(game_.Start(testkit::GameExecutable(), {}, dirs_.Run(),
                                testkit::PictureEnv(testkit::Picture::kUnread), dirs_.Base() + "/game.log"));
        input_.ExpectPicture(testkit::Picture::kUnread);
        ASSERT_TRUE(input_.Open("", -1, [this] { return game_.IsRunning(); }));
    }

    testkit::TempDirs dirs_;
    testkit::ChildProcess game_;
    testkit::CabinetInput input_;
};

TEST_P(StoryPlayThroughTest, DISABLED_APlayerReachesTheNameEntryAndTheRankingShowsTheName) {
    const int route = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    testkit::StoryPlayer player(&input_, dirs_.Base() + "/game.log", [this] { return game_.IsRunning(); });
    testkit::StoryRunReport report;
    const bool ok = player.PlayRoute(route, "ABC", 60.0, &report);
    std::printf("%s", report.Summary().c_str());
    EXPECT_TRUE(ok) << report.stuckAt << "\nlast trace lines:\n" << player.LastLines();
    EXPECT_TRUE(report.reachedNameEntry);
    EXPECT_TRUE(report.nameRanked);
    // Every stage of the route was played.
    EXPECT_GE(report.stages.size(), 4u) << report.Summary();
}

INSTANTIATE_TEST_SUITE_P(Route, StoryPlayThroughTest, testing::Values(3));

// The last stage of a route: its first scene, a fight, is the one played
// with shots; its bosses' scenes end as cleared when their fights begin.
constexpr int kLastStageFirstStep = 18;

class StoryLastStageShortcutTest : public StoryPlayThroughTest {
protected:
    void SetUp() override {
        StoryPlayThroughTest::SetUp();
        ASSERT_TRUE(WriteBoard(", TEST_START_STEP = " + std::to_string(kLastStageFirstStep) +
                               ", TEST_CLEAR_FROM_STEP = " + std::to_string(kLastStageFirstStep + 1)));
        // Every category's places at a few points: a stage's score ranks.
        ToolRankingBlock ranking = ToolDefaultRankingBlock();
        for (auto& places : ranking.category)
            for (int p = 0; p < 3; ++p) places[p].key = 3 - p;
        const std::vector<uint8_t> bytes = ToolRankingBlockBytes(ranking);
        ASSERT_EQ(bytes.size(), RANKING_BLOCK_SIZE);
        testkit::EditBoardBackup(dirs_.Nvram(), [&] {
            std::copy(bytes.begin(), bytes.end(), CBackupMgr::GetRanking());
            CBackupMgr::RequestSaveRanking();
            CBackupMgr::Save();
        });
    }
};

// Not a whole route: the story begins at the last stage's first step, only
// that scene is fought, the scenes after it end as cleared at once, and the
// ranking is rigged with low scores so that the short run's score ranks.
TEST_P(StoryLastStageShortcutTest, Step18FoughtLaterScenesClearedAtOnceRankOnALowRankingAndTheNameShows) {
    const int route = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    testkit::StoryPlayer player(&input_, dirs_.Base() + "/game.log", [this] { return game_.IsRunning(); });
    testkit::StoryRunReport report;
    const bool ok = player.PlayRoute(route, "ABC", 10.0, &report);
    std::printf("%s", report.Summary().c_str());
    EXPECT_TRUE(ok) << report.stuckAt << "\nlast trace lines:\n" << player.LastLines();
    // The route's own scenes from the stage's first (after the opening
    // tutorial's), the first of them won by the player's shots.
    ASSERT_GE(report.scenes.size(), 2u) << report.Summary();
    EXPECT_EQ(report.scenes[1], route * PLAY_SCENE_STEPS + kLastStageFirstStep) << report.Summary();
    ASSERT_FALSE(report.stages.empty());
    int given = 0, shots = 0;
    for (const testkit::StoryStageTally& stage : report.stages) given += stage.hitsGiven, shots += stage.shots;
    EXPECT_GT(shots, 0) << report.Summary();
    EXPECT_GT(given, 0) << report.Summary();
    EXPECT_TRUE(report.reachedNameEntry) << report.Summary();
    // The name entry told the run's record and that it ranks.
    EXPECT_GE(report.score, 0) << report.Summary();
    EXPECT_EQ(report.ranks, 1) << report.Summary();
    EXPECT_TRUE(report.nameEntered) << report.Summary();
    EXPECT_TRUE(report.nameRanked) << report.Summary();
}

INSTANTIATE_TEST_SUITE_P(Route, StoryLastStageShortcutTest, testing::Values(1));

}  // namespace
