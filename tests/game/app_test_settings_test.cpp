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
