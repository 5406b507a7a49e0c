// The test-only settings: the seeded random streams, the trace, hash and
// clock lines and the scene time cap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_test_settings.h"
#include "game/my_app.h"
#include "game/net/net_frame_hash.h"
#include "game/net/network_mgr.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "tests/support/print_capture.h"
#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"

namespace {

class AppTestSettingsTest : public testing::Test {
protected:
    void TearDown() override { AppSetTestSettings(AppTestSettings{}); }

    static void Use(const AppTestSettings& test) { AppSetTestSettings(test); }
};

struct Draws {
    int32_t xgInt[4];
    float xgFloat[4];
    int32_t gameInt[4];
    float gameFloat[4];
    bool operator==(const Draws&) const = default;
};

Draws DrawFromEveryStream() {
    Draws d{};
    for (int i = 0; i < 4; ++i) {
        d.xgInt[i] = xgRand(0xFFFFFFFFu);
        d.xgFloat[i] = xgRandf(1.0f);
        d.gameInt[i] = RandInt(-1);
        d.gameFloat[i] = RandFloat(1.0f);
    }
    return d;
}

TEST_F(AppTestSettingsTest, ASeedMakesEveryStreamRepeatAndTheStreamsDiffer) {
    AppTestSettings test;
    test.hasSeed = true;
    test.seed = 1234;
    Use(test);
    AppSeedRandom();
    const Draws first = DrawFromEveryStream();
    AppSeedRandom();
    EXPECT_TRUE(DrawFromEveryStream() == first);
    // The integer streams of the graphics library and of the game are
    // seeded apart, so they do not draw alike.
    EXPECT_NE(first.xgInt[0], first.gameInt[0]);
    EXPECT_NE(first.xgFloat[0], first.gameFloat[0]);

    test.seed = 1235;
    Use(test);
    AppSeedRandom();
    EXPECT_FALSE(DrawFromEveryStream() == first);
}

TEST_F(AppTestSettingsTest, TraceAndHashLinesPrintOnlyWhenTurnedOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        AppTestSettings test;
        test.trace = on;
        test.frameHash = on;
        Use(test);
        testkit::PrintCapture capture;
        AppTrace("root scene %d", 4);
        AppPrintFrameHash();
        EXPECT_EQ(capture.CountLines("trace root scene 4"), on ? 1 : 0);
        char line[64];
        std::snprintf(line, sizeof line, "hash %d %08x", NetGetFrame(), NetFrameHash());
        EXPECT_EQ(capture.CountLines(line), on ? 1 : 0) << capture.Text();
    }
}

// The clock line sums the frame deltas (1.0 a frame without the frame
// timer) and counts on across turning it off and on.
TEST_F(AppTestSettingsTest, TheClockLineCountsTheGamesFramesOnlyWhenTurnedOn) {
    AppTestSettings test;
    Use(test);
    testkit::PrintCapture off;
    AppPrintFrameClock();
    EXPECT_EQ(off.Text().find("clock "), std::string::npos) << off.Text();
    test.frameClock = true;
    Use(test);
    testkit::PrintCapture on;
    AppPrintFrameClock();
    AppPrintFrameClock();
    const std::string text = on.Text();
    const size_t first = text.find("clock ");
    ASSERT_NE(first, std::string::npos) << text;
    const long a = std::strtol(text.c_str() + first + 6, nullptr, 10);
    const size_t second = text.find("clock ", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(std::strtol(text.c_str() + second + 6, nullptr, 10), a + 1) << text;
}

// On the leash the game holds at the end of the first frame whose clock is
// past what the test allows, goes on as the test reads on, and lets go at a
// quit signal; before the test's first reading there is no leash.
TEST_F(AppTestSettingsTest, TheLeashHoldsTheGameWithinItsFramesOfWhatTheTestRead) {
    testkit::TempDirs dirs;
    const std::string log = dirs.Base() + "/game.log";
    AppTestSettings test;
    test.frameClock = true;
    test.frameLeash = testkit::FrameLeashPath(log);
    Use(test);
    testkit::PrintCapture capture;
    for (int i = 0; i < 20; ++i) AppPrintFrameClock();  // no leash file yet
    const std::string before = capture.Text();
    const size_t last = before.rfind("clock ");
    ASSERT_NE(last, std::string::npos) << before;
    const long now = std::strtol(before.c_str() + last + 6, nullptr, 10);

    testkit::FollowLeash(log, now);
    std::atomic<int> frames{0};
    std::thread game([&] {
        for (int i = 0; i < 40; ++i) {
            AppPrintFrameClock();
            ++frames;
        }
    });
    // The frames it may run come at once; then it holds, however long.
    const auto holdsAt = [&](int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (frames < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return frames.load();
    };
    EXPECT_EQ(holdsAt(testkit::kLeashFrames), testkit::kLeashFrames);
    testkit::FollowLeash(log, now + 10);
    EXPECT_EQ(holdsAt(10 + testkit::kLeashFrames), 10 + testkit::kLeashFrames);
    AppOnSignal(SIGTERM);
    game.join();
    EXPECT_EQ(frames, 40);
    EXPECT_EQ(AppTakeQuitSignal(), 1) << "the leash leaves the quit signal to the frame end";
}

// The process that started a game on a leash is the test that moves it: once
// it has gone (killed outright, so that nothing moves the leash again) the
// game no longer waits. A stand-in test starts the "game" (a child that
// reaches a frame past its leash) and goes when told; the game goes on then.
TEST_F(AppTestSettingsTest, TheLeashLetsGoOnceTheTestThatStartedTheGameHasGone) {
    testkit::TempDirs dirs;
    const std::string leash = dirs.Base() + "/game.log.leash";
    testkit::WriteLeash(leash, -1);  // every frame is past it
    AppTestSettings test;
    test.frameClock = true;
    test.frameLeash = leash;
    // The game, orphaned, comes back to this process to be reaped.
    int subreaper = 0;
    prctl(PR_GET_CHILD_SUBREAPER, &subreaper);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Processes {
        int report[2] = {-1, -1}, release[2] = {-1, -1};
        pid_t standIn = -1, game = -1;
        int subreaper = 0;
        ~Processes() {
            for (pid_t pid : {standIn, game}) {
                if (pid <= 0) continue;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            for (int fd : {report[0], report[1], release[0], release[1]})
                if (fd >= 0) close(fd);
            prctl(PR_SET_CHILD_SUBREAPER, subreaper);
        }
    } p;
    p.subreaper = subreaper;
    ASSERT_EQ(pipe(p.report), 0);
    ASSERT_EQ(pipe(p.release), 0);
    p.standIn = fork();
    ASSERT_GE(p.standIn, 0);
    if (p.standIn == 0) {
        close(p.report[0]);
        close(p.release[1]);
        if (fork() == 0) {
            KoDebugSetOutput(0);
            AppSetTestSettings(test);
            const pid_t self = getpid();
            if (write(p.report[1], &self, sizeof self) != ssize_t(sizeof self)) _exit(1);
            AppPrintFrameClock();  // held here while its test lives
            const char left = 'L';
            _exit(write(p.report[1], &left, 1) == 1 ? 0 : 1);
        }
        close(p.report[1]);
        char go = 0;
        _exit(read(p.release[0], &go, 1) >= 0 ? 0 : 1);
    }
    close(p.report[1]);
    close(p.release[0]);
    p.report[1] = p.release[0] = -1;
    ASSERT_EQ(read(p.report[0], &p.game, sizeof p.game), ssize_t(sizeof p.game));
    // Whether the game has left within `ms` (its report).
    const auto left = [&](int ms) {
        pollfd ready{p.report[0], POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, ms) == 1 && read(p.report[0], &byte, 1) == 1 && byte == 'L';
    };
    EXPECT_FALSE(left(200)) << "held while its test lives";
    ASSERT_EQ(write(p.release[1], "g", 1), 1);
    ASSERT_EQ(waitpid(p.standIn, nullptr, 0), p.standIn);
    p.standIn = -1;
    ASSERT_TRUE(left(60000)) << "still on the leash of a test that has gone";
    int status = -1;
    ASSERT_EQ(waitpid(p.game, &status, 0), p.game);
    p.game = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(AppTestSettingsTest, TheCapCutsLongerLimitsOnly) {
    struct Case {
        int32_t cap, seconds, result;
    };
    const Case cases[] = {{0, 90, 90}, {20, 90, 20}, {20, 20, 20}, {20, 15, 15}, {20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cap " << c.cap << ", " << c.seconds << " s");
        AppTestSettings test;
        test.sceneTimeCap = c.cap;
        Use(test);
        EXPECT_EQ(AppCapSceneTime(c.seconds), c.result);
    }
}

}  // namespace
