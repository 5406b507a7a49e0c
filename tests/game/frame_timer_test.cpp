#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"

namespace {

// An injected clock: every reading advances it by a small step, so the
// timer's spin loop moves forward without real waiting.
int64_t g_FakeUsec = 0;
int64_t g_FakeStep = 10;

int64_t FakeClock() {
    int64_t now = g_FakeUsec;
    g_FakeUsec += g_FakeStep;
    return now;
}

constexpr int64_t kTick = 3333;

class FrameTimerTest : public testing::Test {
protected:
    void SetUp() override {
        g_FakeUsec = 1'000'000;
        g_FakeStep = 10;
        KoClockSetSource(FakeClock);
        KoTimerInit(1);
        AppCreateFrameTimer();
    }
    void TearDown() override {
        AppDestroyFrameTimer();
        AppResetRunLevel();
        KoClockSetSource(nullptr);
    }
};

TEST_F(FrameTimerTest, ShortFrameWaitsForMinimumAndEndsOnTickBoundary) {
    // The frame mark was taken on creation, at the clock's value then.
    int64_t base = g_FakeUsec;
    g_FakeUsec = base + 49 * kTick / 10;  // 4.9 ticks of work
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 5);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
    EXPECT_EQ(AppGetFrameTicks(), 1);
    EXPECT_GE(g_FakeUsec, base + 5 * kTick - 20);
}

TEST_F(FrameTimerTest, LongFrameCountsWholeTicksAndNextFrameStartsOnTheTick) {
    int64_t mark0 = g_FakeUsec - 10;       // the creation reading
    g_FakeUsec = mark0 + 72 * kTick / 10;  // 7.2 ticks
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 7);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.4f);
    EXPECT_EQ(AppGetFrameTicks(), 1);

    // Measured from tick 7, not 7.2: 5 more ticks after tick 7 give exactly 5.
    int64_t mark1 = mark0 + 7 * kTick;
    g_FakeUsec = mark1 + 5 * kTick + 5;
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 5);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
}

TEST_F(FrameTimerTest, LoadFrameIsClampedToMaximumAndMarkJumpsToNow) {
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 100 * kTick;
    AppWaitFrame();
    EXPECT_EQ(AppGetMeasuredFrameTicks(), 100);
    EXPECT_EQ(AppGetFrameTickCount(), 20);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 4.0f);
    EXPECT_EQ(AppGetFrameTicks(), 4);

    // The next frame is measured from the clamped frame's end, not from tick 20.
    int64_t now = g_FakeUsec - 10;
    g_FakeUsec = now + 6 * kTick + 100;
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 6);
}

TEST_F(FrameTimerTest, FixedDeltaOverridesTheMeasurementOnlyWhileEnabled) {
    AppSetFixedFrameDelta(2.0f);
    AppEnableFixedFrameDelta();
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 6 * kTick;
    AppWaitFrame();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 2.0f);
    EXPECT_FLOAT_EQ(AppGetMeasuredFrameDelta(), 1.2f);
    AppDisableFixedFrameDelta();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.2f);
}

// A test run's steady step: a frame clamped at four units still advances
// the game by one, the measurement stays as it was, a fixed delta (the
// link's lock-step) still wins, and turned off the measurement counts again.
TEST_F(FrameTimerTest, TheSteadyStepCountsEachFrameAsOneUnit) {
    AppSetOneUnitEachFrame(true);
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 100 * kTick;
    AppWaitFrame();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
    EXPECT_EQ(AppGetFrameTicks(), 1);
    EXPECT_FLOAT_EQ(AppGetMeasuredFrameDelta(), 4.0f);
    AppSetFixedFrameDelta(2.0f);
    AppEnableFixedFrameDelta();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 2.0f);
    AppDisableFixedFrameDelta();
    AppSetOneUnitEachFrame(false);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 4.0f);
    EXPECT_EQ(AppGetFrameTicks(), 4);
}

// The steady step of another size (a test playing as a slow cabinet): every
// frame, short or long, advances the game by that many units, its whole
// frames truncated; 0 turns it off.
TEST_F(FrameTimerTest, TheSteadyStepCanBeOfAnySize) {
    AppSetSteadyFrameDelta(3.5f);
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 5 * kTick;
    AppWaitFrame();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 3.5f);
    EXPECT_EQ(AppGetFrameTicks(), 3);
    EXPECT_FLOAT_EQ(AppGetMeasuredFrameDelta(), 1.0f);
    AppSetSteadyFrameDelta(0.0f);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
    EXPECT_EQ(AppGetFrameTicks(), 1);
}

TEST_F(FrameTimerTest, TimeScaleIsKeptAndNeutralWithoutTimer) {
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    AppSetTimeScale(0.25f);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 0.25f);
    AppDestroyFrameTimer();
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 1.0f);
    AppSetFixedFrameDelta(3.0f);  // no timer: no effect, no crash
    AppWaitFrame();
}

TEST_F(FrameTimerTest, PendingConfigurationAppliesOnlyAfterTheWait) {
    AppSetFrameTimerConfig(&kAppFrameTimerConfig30);
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 6 * kTick;
    AppWaitFrame();  // still the 60-frames rules: 6 ticks
    EXPECT_EQ(AppGetFrameTickCount(), 6);

    // Now 30 frames a second: a frame lasts exactly 10 ticks, delta 2.0.
    int64_t mark1 = g_FakeUsec - 10;
    g_FakeUsec = mark1 + 3 * kTick;
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 10);
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 2.0f);
}

TEST_F(FrameTimerTest, LimitsChangeTheAppliedConfigurationAtTheNextFrameEnd) {
    AppSetFrameTimerLimits(8, 20);
    int64_t mark0 = g_FakeUsec - 10;
    g_FakeUsec = mark0 + 6 * kTick;
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 6);
    int64_t mark1 = g_FakeUsec - 10;
    g_FakeUsec = mark1 + 1 * kTick;
    AppWaitFrame();
    EXPECT_EQ(AppGetFrameTickCount(), 8);
}

TEST_F(FrameTimerTest, FreeModeRoundsToWholeFrameUnits) {
    AppFrameTimerConfig free = {1, 0, 0, 16667, 0};
    AppSetFrameTimerConfig(&free);
    AppWaitFrame();  // applies free mode; new mark now
    int64_t mark = g_FakeUsec - 10;
    g_FakeUsec = mark + 16667 * 2 + 8000;  // 2.48 units -> 2
    AppWaitFrame();
    EXPECT_FLOAT_EQ(AppGetFrameDelta(), 2.0f);
    EXPECT_EQ(AppGetFrameTicks(), 2);
    EXPECT_EQ(AppGetFrameTickCount(), 2 * 5);  // five ticks a frame unit
}

TEST(RunLevelTest, StackRaisesAndRestoresTheLevel) {
    AppResetRunLevel();
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
    AppPushRunLevel(3);
    EXPECT_EQ(AppIsRunLevelBelow(1), 0);
    EXPECT_EQ(AppIsRunLevelBelow(4), 1);
    AppPopRunLevel();
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
    AppSetRunLevel(2);
    EXPECT_EQ(AppIsRunLevelBelow(2), 0);
    AppResetRunLevel();
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
}

TEST(RunLevelTest, OverflowAndUnderflowAreRefused) {
    AppResetRunLevel();
    AppPushRunLevel(1);
    AppPushRunLevel(2);
    AppPushRunLevel(3);
    AppPushRunLevel(9);  // fifth level: refused
    EXPECT_EQ(AppIsRunLevelBelow(4), 1);
    for (int i = 0; i < 6; ++i) AppPopRunLevel();
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
    AppResetRunLevel();
}

TEST(PauseToggleTest, ToggleTakesEffectOneStepLaterAndWaitsForTheDelay) {
    AppResetRunLevel();
    // Let the start-up delay of 2 run out.
    AppPauseStep(false);
    AppPauseStep(false);
    AppPauseStep(true);  // request
    EXPECT_EQ(AppIsPaused(), 0);
    AppPauseStep(false);  // takes effect
    EXPECT_EQ(AppIsPaused(), 1);
    EXPECT_EQ(AppIsRunLevelBelow(1), 0);

    AppPauseStep(true);  // delay 2 -> 1: too early
    AppPauseStep(true);  // delay 1 -> 0: accepted, requested
    EXPECT_EQ(AppIsPaused(), 1);
    AppPauseStep(false);  // resume
    EXPECT_EQ(AppIsPaused(), 0);
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
}

}  // namespace
