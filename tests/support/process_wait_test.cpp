// The test kit's waits on a moving game: the wait on its progress holds
// while the progress measure keeps changing, gives up once it stands still
// or the game has ended, and a done condition met at the last look still
// counts; the wait on its clock ends after so many of the game's frames,
// however slowly they come. A child's exit status outlives the look that
// saw it end. A stuck step's message keeps the steps among the traced
// points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"

namespace {

TEST(WaitWhileMovingTest, HoldsWhileMovingAndGivesUpWhenStillOrEnded) {
    struct Case {
        const char* name;
        int doneAfterLooks;  // -1: never
        int movesForLooks;   // the measure changes on the first N looks
        bool alive;
        bool expected;
    };
    // The stall limit is 300 ms and the looks come every 50 ms: a case that
    // moves for 40 looks (2 s) outlives several stall limits.
    const Case kCases[] = {
        {"done at once", 0, 0, true, true},
        {"done after moving longer than a stall limit", 40, 40, true, true},
        {"standing still", -1, 0, true, false},
        {"moving, then standing still", -1, 20, true, false},
        {"the game has ended", -1, 1000, false, false},
        {"ended, but done at the last look", 1, 1000, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each look asks the measure once, then (while not over) done.
        int looks = 0;
        size_t measure = 0;
        const bool result = testkit::WaitWhileMoving([&] { return c.doneAfterLooks >= 0 && looks >= c.doneAfterLooks; },
                                                     [&] { return looks++ < c.movesForLooks ? ++measure : measure; },
                                                     300, 60000, [&] { return c.alive; });
        EXPECT_EQ(result, c.expected);
    }
}

TEST(WaitWhileMovingTest, TheCeilingEndsAWaitThatKeepsMoving) {
    size_t measure = 0;
    EXPECT_FALSE(testkit::WaitWhileMoving([] { return false; }, [&] { return ++measure; }, 60000, 300));
}

// The test program's ctest timeout bounds every wait: with a timeout that
// leaves about a second after the 60 s teardown margin, a wait with a far
// ceiling ends that soon; without one the time left is unbounded.
TEST(WaitWhileMovingTest, TheTestsTimeoutBoundsTheWait) {
    const char* given = std::getenv("GAME_TEST_TIMEOUT");
    const std::string saved = given != nullptr ? given : "";
    ASSERT_EQ(unsetenv("GAME_TEST_TIMEOUT"), 0);
    EXPECT_EQ(testkit::TestTimeLeftMs(), std::numeric_limits<int>::max());
    ASSERT_EQ(setenv("GAME_TEST_TIMEOUT", "100000", 1), 0);
    EXPECT_GT(testkit::TestTimeLeftMs(), 90000000);
    ASSERT_EQ(setenv("GAME_TEST_TIMEOUT", "1", 1), 0);
    EXPECT_EQ(testkit::TestTimeLeftMs(), 0);
    ASSERT_EQ(setenv("GAME_TEST_TIMEOUT", "100000", 1), 0);
    const int left = testkit::TestTimeLeftMs();
    const std::string shortBudget = std::to_string((100000000 - left) / 1000 + 1);
    ASSERT_EQ(setenv("GAME_TEST_TIMEOUT", shortBudget.c_str(), 1), 0);
    size_t measure = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(testkit::WaitWhileMoving([] { return false; }, [&] { return ++measure; }, 600000, 600000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    if (saved.empty())
        unsetenv("GAME_TEST_TIMEOUT");
    else
        setenv("GAME_TEST_TIMEOUT", saved.c_str(), 1);
}

// The clock is the last ended "clock N" line, also past a long log whose
// start the reader skips; a line still being written does not count.
// A growing log is read on from where the last look ended; a log started
// again (shorter, or after Restart) is read from its start.
TEST(GrowingFileTest, ReadsOnAsTheFileGrowsAndAgainWhenItStartsOver) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Base() + "/game.log";
    testkit::GrowingFile log(path);
    EXPECT_EQ(log.Text(), "") << "no file yet";
    ASSERT_TRUE(testkit::WriteFile(path, "power on\n"));
    EXPECT_EQ(log.Text(), "power on\n");
    ASSERT_TRUE(testkit::WriteFile(path, "power on\ntrace root scene 3\n"));
    EXPECT_EQ(log.Text(), "power on\ntrace root scene 3\n");
    ASSERT_TRUE(testkit::WriteFile(path, "new\n"));
    EXPECT_EQ(log.Text(), "new\n") << "a shorter file is a new one";
    ASSERT_TRUE(testkit::WriteFile(path, "NEW GAME\n"));
    log.Restart();
    EXPECT_EQ(log.Text(), "NEW GAME\n") << "a longer new file, after Restart";
}

TEST(GameClockTest, ReadsTheLastEndedClockLine) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Base() + "/game.log";
    EXPECT_EQ(testkit::GameClock(path), -1) << "no log";
    ASSERT_TRUE(testkit::WriteFile(path, "power on\ntrace root scene 3\n"));
    EXPECT_EQ(testkit::GameClock(path), -1) << "no clock line yet";
    std::string log;
    for (int frame = 1; frame <= 5000; ++frame) {
        log += "clock " + std::to_string(frame) + "\n";
        if (frame % 7 == 0) log += "trace fighter 1 aim 10 20\n";
    }
    ASSERT_TRUE(testkit::WriteFile(path, log + "trace game main 12\n"));
    EXPECT_EQ(testkit::GameClock(path), 5000);
    ASSERT_TRUE(testkit::WriteFile(path, log + "clock 50"));
    EXPECT_EQ(testkit::GameClock(path), 5000) << "a line not yet ended";
    ASSERT_TRUE(testkit::WriteFile(path, "xclock 9\nclock 12\nnot a clock 13\n"));
    EXPECT_EQ(testkit::GameClock(path), 12);
}

// Reading the clock leaves the leash alone; following it moves the leash on
// to kLeashFrames past the clock read (and leaves it be before the first
// clock line); a game started on that log begins without one.
TEST(GameClockTest, OnlyAFollowMovesTheLeashAndANewGameBeginsWithout) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Base() + "/game.log";
    const std::string leash = testkit::FrameLeashPath(path);
    const auto limit = [&] {
        std::string text;
        return testkit::ReadFile(leash, &text) ? std::strtol(text.c_str(), nullptr, 10) : -1L;
    };
    ASSERT_TRUE(testkit::WriteFile(path, "power on\n"));
    EXPECT_EQ(testkit::FollowGameClock(path), -1);
    EXPECT_FALSE(testkit::FileExists(leash)) << "no clock read yet";
    ASSERT_TRUE(testkit::WriteFile(path, "clock 40\nclock 41\n"));
    EXPECT_EQ(testkit::GameClock(path), 41);
    EXPECT_FALSE(testkit::FileExists(leash)) << "a reading moved the leash";
    EXPECT_EQ(testkit::FollowGameClock(path), 41);
    EXPECT_EQ(limit(), 41 + testkit::kLeashFrames);
    ASSERT_TRUE(testkit::WriteFile(path, "clock 41\nclock 90\n"));
    EXPECT_EQ(testkit::GameClock(path), 90);
    EXPECT_EQ(limit(), 41 + testkit::kLeashFrames) << "a reading moved the leash";
    testkit::FollowGameClock(path);
    EXPECT_EQ(limit(), 90 + testkit::kLeashFrames);
    testkit::FollowLeash(path, 200);
    EXPECT_EQ(limit(), 200 + testkit::kLeashFrames);

    testkit::ChildProcess game;
    ASSERT_TRUE(game.Start("/bin/true", {}, dirs.Base(), {}, path));
    EXPECT_FALSE(testkit::FileExists(leash)) << "the last game's leash would hold the new one";
    int status = -1;
    EXPECT_TRUE(game.WaitToEnd(&status));
}

// A stand-in for a game on the leash: 40 frames, each with its clock line,
// after each of which it waits until the leash allows the next (no leash
// yet: it waits too, for the test's first follow). The kit's waits on its
// log let it run to its end whatever their condition reads; a wait on a
// clock that only reads holds it at its first frame until it gives up.
TEST(GameClockTest, TheWaitsOnAGameFollowItsLeash) {
    const char* const kGame =
        "i=0; while [ $i -lt 40 ]; do i=$((i+1)); echo \"clock $i\"; "
        "until [ -f \"$1\" ] && [ $i -le \"$(cat \"$1\")\" ]; do sleep 0.005; done; done";
    struct Case {
        const char* name;
        std::function<bool(testkit::ChildProcess&, const std::string&)> wait;
        bool reachesTheEnd;
    };
    const auto ended = [](testkit::ChildProcess& game) { return [&game] { return !game.IsRunning(); }; };
    const Case cases[] = {
        {"frames on the log",
         [&](testkit::ChildProcess& game, const std::string& log) {
             return testkit::WaitFrames(ended(game), log, 1000);
         },
         true},
        {"while the log grows",
         [&](testkit::ChildProcess& game, const std::string& log) {
             return testkit::WaitWhileMoving(ended(game), log);
         },
         true},
        {"the child's end",
         [](testkit::ChildProcess& game, const std::string&) {
             int status = -1;
             return game.Wait(60000, &status) && status == 0;
         },
         true},
        {"a clock that only reads",
         [&](testkit::ChildProcess& game, const std::string& log) {
             return testkit::WaitFrames(
                 ended(game), [&log] { return testkit::GameClock(log); }, 1000, nullptr, nullptr, 300);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDirs dirs;
        const std::string log = dirs.Base() + "/game.log";
        testkit::ChildProcess game;
        ASSERT_TRUE(game.Start("/bin/sh", {"-c", kGame, "game", testkit::FrameLeashPath(log)}, dirs.Base(), {}, log));
        EXPECT_EQ(c.wait(game, log), c.reachesTheEnd);
        std::string text;
        testkit::ReadFile(log, &text);
        EXPECT_EQ(text.find("clock 40\n") != std::string::npos, c.reachesTheEnd) << text;
    }
}

TEST(WaitFramesTest, EndsAfterItsFramesHoweverSlowlyTheyCome) {
    struct Case {
        const char* name;
        int framesPerLook;
        int doneAtFrame;  // -1: never
        long frames;
        bool expected;
        int looks;  // the acts between the looks before the end
    };
    // The clock moves between the looks (in the act); a clock that moves
    // one frame a look takes four times the looks: it is the frames, not
    // the looks, that end the wait.
    const Case kCases[] = {
        {"done in time", 4, 20, 40, true, 5},
        {"its frames passed", 4, -1, 40, false, 11},
        {"slow frames pass as many", 1, -1, 40, false, 41},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int acts = 0;
        long frame = 1000;
        const bool result =
            testkit::WaitFrames([&] { return c.doneAtFrame >= 0 && frame - 1000 >= c.doneAtFrame; },
                                [&] { return frame; }, c.frames, [&] { ++acts, frame += c.framesPerLook; });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(acts, c.looks);
    }
}

TEST(WaitFramesTest, GivesUpWhenTheClockStandsStillOrTheGameEnds) {
    EXPECT_FALSE(testkit::WaitFrames([] { return false; }, [] { return 7L; }, 100, nullptr, nullptr, 300));
    long frame = 0;
    EXPECT_FALSE(
        testkit::WaitFrames([] { return false; }, [&] { return ++frame; }, 100000, nullptr, [] { return false; }));
    EXPECT_TRUE(testkit::WaitFrames([] { return true; }, [] { return -1L; }, 0));
}

// A wait whose `alive` look (IsRunning) saw the child end leaves its exit
// status to the Wait after it.
// A game stuck in a fight traces its fighters' points every sixth frame:
// the message still names the steps it went through last, and keeps only
// the last few points.
TEST(LastTraceLinesTest, StepsOutliveTheFlowOfTracedPoints) {
    std::string log = "clock 1\ntrace game ctrl 14\ntrace entry open 1\ntrace game main 12\nhash 3 0000\n";
    for (int i = 0; i < 500; ++i)
        log +=
            "trace fighter 0 aim 483 578\ntrace fighter 1 head 831 474\ntrace fighter 1 sight 1\n"
            "trace object 57 aim 640 384\nclock " +
            std::to_string(i) + "\n";
    log += "trace fighter 1 life 80 level 0 part 2 mode 0\ntrace object 57 sight 3\n";
    const std::string text = testkit::LastTraceLines(log, 3);
    EXPECT_EQ(text,
              "trace entry open 1\ntrace game main 12\ntrace fighter 1 life 80 level 0 part 2 mode 0\n"
              "last traced points:\ntrace fighter 1 head 831 474\ntrace fighter 1 sight 1\n"
              "trace object 57 aim 640 384\ntrace object 57 sight 3\n");
    EXPECT_EQ(testkit::LastTraceLines("clock 5\ntrace game main 1\n"), "trace game main 1\n");
}

TEST(ChildProcessTest, WaitGivesTheStatusAfterIsRunningSawTheEnd) {
    testkit::TempDirs dirs;
    const struct {
        const char* script;
        int status;
    } kCases[] = {{"exit 3", 3}, {"kill -9 $$", 128 + 9}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        testkit::ChildProcess child;
        ASSERT_TRUE(child.Start("/bin/sh", {"-c", c.script}, dirs.Base(), {}, dirs.Base() + "/sh.log"));
        while (child.IsRunning()) usleep(10000);
        int status = -1;
        ASSERT_TRUE(child.Wait(0, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(child.IsRunning());
    }
}

}  // namespace
