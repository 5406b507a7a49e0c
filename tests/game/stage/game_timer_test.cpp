// The stage timer and the play time of a game.
#include <gtest/gtest.h>

#include "game/app_frame_timer.h"
#include "game/stage/game_timer.h"
#include "tests/game/stage/stage_fixture.h"

namespace {

using GameTimerTest = StageTest;

TEST_F(GameTimerTest, CountsUpToItsLimitAndStaysThere) {
    CGameTimer* timer = driver->Timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(CGameTimer::Create(driver->Root()), timer);  // one timer
    EXPECT_EQ(GameTimerIsRunning(), 0);
    EXPECT_EQ(GameTimerGetLimit(), 0.0f);
    driver->Step(3);
    EXPECT_EQ(GameTimerGetElapsed(), 0.0f);  // stopped

    GameTimerSetLimit(60.0f);
    EXPECT_EQ(GameTimerGetLimit(), 3600.0f);
    GameTimerStart();
    driver->Step(3599);
    EXPECT_EQ(GameTimerGetRemaining(), 1.0f);
    driver->Step();
    EXPECT_EQ(GameTimerGetRemaining(), 0.0f);
    driver->Step(5);
    EXPECT_EQ(GameTimerGetRemaining(), 0.0f);
    EXPECT_EQ(GameTimerGetElapsed(), 3600.0f);
    EXPECT_EQ(GameTimerIsRunning(), 1);  // at the limit it stays running
}

TEST_F(GameTimerTest, FrameDeltaAndTimeScaleStopAtTheLimit) {
    struct Case {
        float delta, scale, limitSeconds;
        int frames;
        float elapsed;
    };
    const Case cases[] = {
        {4.0f, 1.0f, 0.1f, 1, 4.0f},   // 6 frames of limit
        {4.0f, 1.0f, 0.1f, 2, 6.0f},   // passes the limit: ends on it
        {2.5f, 2.0f, 1.0f, 12, 60.0f}, // 5 a frame
        {1.0f, 0.5f, 1.0f, 10, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        driver->Stepper().SetDelta(c.delta);
        GameTimerSetLimit(c.limitSeconds);
        GameTimerStart();
        AppSetTimeScale(c.scale);
        driver->Step(c.frames);
        EXPECT_FLOAT_EQ(GameTimerGetElapsed(), c.elapsed);
        GameTimerStop();
        driver->Step();
        EXPECT_FLOAT_EQ(GameTimerGetElapsed(), c.elapsed);
    }
    AppSetTimeScale(1.0f);
}

TEST_F(GameTimerTest, RestartAndPlayTime) {
    PlayTimeClear();
    GameTimerSetLimit(1.0f);
    GameTimerStart();
    driver->Step(20);
    EXPECT_EQ(PlayTimeGet(), 20.0f);  // the running stage counts
    PlayTimeAccumulate();
    PlayTimeAccumulate();  // a stage is added once
    driver->Step(10);
    EXPECT_EQ(PlayTimeGet(), 20.0f);
    GameTimerRestart();  // not expired: back to 0, and the next stage may add
    EXPECT_EQ(GameTimerGetElapsed(), 0.0f);
    driver->Step(60);
    EXPECT_EQ(GameTimerGetRemaining(), 0.0f);
    GameTimerRestart();  // expired: stays at the limit
    EXPECT_EQ(GameTimerGetElapsed(), 60.0f);
    EXPECT_EQ(PlayTimeGet(), 80.0f);
    PlayTimeAccumulate();
    EXPECT_EQ(PlayTimeGet(), 80.0f);
    PlayTimeSave();
    GameTimerSetLimit(1.0f);  // a new stage
    driver->Step(5);
    EXPECT_EQ(PlayTimeGet(), 85.0f);
    PlayTimeRestore();  // the saved total, as already added
    EXPECT_EQ(PlayTimeGet(), 80.0f);
    PlayTimeClear();
    EXPECT_EQ(PlayTimeGet(), 5.0f);
}

TEST_F(GameTimerTest, WithoutATimerGettersGiveMinusOneAndSettersDoNothing) {
    PlayTimeClear();
    driver->Timer()->Kill();
    driver->Step();
    ASSERT_EQ(CGameTimer::Get(), nullptr);
    GameTimerSetLimit(10.0f);
    GameTimerStart();
    GameTimerRestart();
    GameTimerStop();
    PlayTimeAccumulate();
    EXPECT_EQ(GameTimerGetElapsed(), -1.0f);
    EXPECT_EQ(GameTimerGetLimit(), -1.0f);
    EXPECT_EQ(GameTimerGetRemaining(), -1.0f);
    EXPECT_EQ(GameTimerIsRunning(), 0);
    EXPECT_EQ(PlayTimeGet(), 0.0f);
    // A new one can be made again.
    EXPECT_NE(CGameTimer::Create(driver->Root()), nullptr);
}

}  // namespace
