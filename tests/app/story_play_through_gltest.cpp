// A story route played through on the real game with the sample data, as a
// person plays it (testkit::StoryPlayer: aim where the trace lines put the
// opponents and the mission objects, hide, reload, pay a continue when it
// comes), from the attract to the name entry, and the name entered found on
// the next attract's ranking. The scene times are cut (TEST_TIME_CAP), so a
// scene lost on time is played again as a customer would. Several minutes:
// run by hand (scripts/play-through plays the other routes the same way).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/mxe_writer.h"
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
        ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                       "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                           "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_SEED = 7, "
                                           "TEST_TIME_CAP = 40 ),\n"));
        // The warning screen has been shown before.
        std::error_code error;
        std::filesystem::create_directories(dirs_.Root() + "/var/tmp", error);
        ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/var/tmp/warning", ""));
    }
    void TearDown() override {
        if (!game_.IsRunning()) return;
        game_.Signal(SIGTERM);
        int status = -1;
        game_.Wait(20000, &status);
    }

    testkit::TempDirs dirs_;
    testkit::ChildProcess game_;
    testkit::CabinetInput input_;
};

TEST_P(StoryPlayThroughTest, DISABLED_APlayerReachesTheNameEntryAndTheRankingShowsTheName) {
    const int route = GetParam();
    ASSERT_TRUE(game_.Start(testkit::GameExecutable(), {}, dirs_.Run(), {}, dirs_.Base() + "/game.log"));
    ASSERT_TRUE(input_.Open());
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

}  // namespace
