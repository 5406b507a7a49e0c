// The stage timer display over a 60-second limit: the start frame, the
// frame per second, the last-seconds digits with their sounds and voices,
// time up, the hurry warning only with a play scene's second index above
// 0, the hurry player's handle, the main scene coming back after a
// restart, short limits and the frozen rate.
#include <gtest/gtest.h>

#include "game/hud/hud_timer.h"
#include "game/state/play_scene.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

constexpr uint32_t kSeSecond = 0x8000278bu;
constexpr uint32_t kSeTimeUp = 0x8000278cu;
constexpr uint32_t kSeHurry = 0x800027e9u;

class HudTimerTest : public HudTest {
protected:
    TCSprTimer* Make(float seconds, int32_t timeUpSound = 1) {
        GameTimerSetLimit(seconds);
        GameTimerStart();
        const int32_t record[2] = {1, static_cast<int32_t>(seconds)};
        auto* t = TCSprTimer::Create(m_Root, SHudPlace{0.0f, 0.0f, 2000.0f}, record, timeUpSound);
        m_Stepper.Step();
        EXPECT_TRUE(t && t->IsBuilt());
        return t;
    }
    // Runs to just before the elapsed second s (the timer then counts on).
    void JumpTo(float seconds) {
        CGameTimer::Get()->SetElapsed(seconds * 60.0f - 1.0f);
        m_Stepper.Step();
    }
};

TEST_F(HudTimerTest, SixtySecondsCountdown) {
    PlayScene::SetSubIndex(0);
    TCSprTimer* t = Make(60.0f);
    EXPECT_EQ(t->GetEndSecond(), 61);
    EXPECT_EQ(t->GetFirstCounted(), 54);
    EXPECT_EQ(t->Anim().GetFrame(), 39.0f);
    JumpTo(1.0f);
    m_Stepper.Step();
    EXPECT_EQ(t->Anim().GetFrame(), 40.0f);
    JumpTo(54.0f);
    m_Stepper.Step();
    EXPECT_EQ(t->Anim().GetFrame(), 93.0f);
    EXPECT_EQ(t->GetShownDigit(), -1);
    EXPECT_TRUE(SoundsOf(HUD_SOUND_VOICE).empty());
    // Seconds 55 to 59: digits 5 to 1, each once with its sound and voice.
    for (int32_t s = 55; s <= 59; ++s) {
        SCOPED_TRACE(s);
        Sounds().clear();
        m_Stepper.StepUntil([s]() { return GameTimerGetElapsed() >= static_cast<float>(s) * 60.0f + 30.0f; }, 200);
        EXPECT_EQ(t->IsCounting(), 1);
        EXPECT_EQ(t->IsMainAttached(), 0);
        EXPECT_EQ(t->GetShownDigit(), 60 - s);
        EXPECT_EQ(CountSe(kSeSecond), 1);
        ASSERT_EQ(SoundsOf(HUD_SOUND_VOICE).size(), 1u);
        EXPECT_EQ(SoundsOf(HUD_SOUND_VOICE)[0], static_cast<uint32_t>(1085 - (60 - s)));
    }
    Sounds().clear();
    m_Stepper.Step(40);  // time up at 60 s: the timer stops at its limit
    EXPECT_EQ(t->GetShownDigit(), 0);
    EXPECT_EQ(CountSe(kSeTimeUp), 1);
    EXPECT_EQ(CountSe(kSeSecond), 0);
    ASSERT_EQ(SoundsOf(HUD_SOUND_VOICE).size(), 1u);
    EXPECT_EQ(SoundsOf(HUD_SOUND_VOICE)[0], 1085u);
    EXPECT_TRUE(Banner27().empty());  // no hurry with a second index of 0
    EXPECT_EQ(CountSe(kSeHurry), 0);
}

TEST_F(HudTimerTest, TimeUpWithoutItsSoundFlag) {
    TCSprTimer* t = Make(60.0f, 0);
    JumpTo(60.0f);
    m_Stepper.Step();
    EXPECT_EQ(t->GetShownDigit(), 0);
    EXPECT_EQ(CountSe(kSeTimeUp), 0);
    ASSERT_FALSE(SoundsOf(HUD_SOUND_VOICE).empty());
    EXPECT_EQ(SoundsOf(HUD_SOUND_VOICE).back(), 1085u);
}

// The hurry warning: banner 27 and its sound when the frame reaches 89,
// both off at 91; its player is stopped and released only when one was
// created, and forgotten without release when the timer stops.
TEST_F(HudTimerTest, HurryWarning) {
    struct Case {
        const char* what;
        int32_t handle;  // what creating the player answers
        bool stopBefore91;
        int stops, releases;
    };
    const Case cases[] = {
        {"a created player", 9, false, 1, 1},
        {"no player could be made", -2, false, 0, 0},
        {"the timer stops in the hurry", 9, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayScene::SetSubIndex(1);
        NextHandle() = c.handle;
        TCSprTimer* t = Make(60.0f);
        Sounds().clear();
        Banner27().clear();
        JumpTo(50.0f);
        m_Stepper.Step();
        EXPECT_EQ(t->Anim().GetFrame(), 89.0f);
        EXPECT_EQ(Banner27(), std::vector<int32_t>{1});
        EXPECT_EQ(CountSe(kSeHurry), 1);
        EXPECT_EQ(SoundsOf(HUD_SOUND_CREATE_PLAYER), std::vector<uint32_t>{5u});
        EXPECT_EQ(t->GetSoundHandle(), c.handle);
        if (c.stopBefore91) {
            GameTimerStop();
            m_Stepper.Step();
            EXPECT_EQ(t->GetSoundHandle(), -2);
        } else {
            m_Stepper.StepUntil([]() { return GameTimerGetElapsed() >= 52.0f * 60.0f + 1.0f; }, 200);
            EXPECT_EQ(t->Anim().GetFrame(), 91.0f);
            EXPECT_EQ(Banner27().back(), 0);
            EXPECT_EQ(t->GetSoundHandle(), -2);
        }
        EXPECT_EQ(SoundsOf(HUD_SOUND_STOP_PLAYER).size(), static_cast<size_t>(c.stops));
        EXPECT_EQ(SoundsOf(HUD_SOUND_RELEASE_PLAYER).size(), static_cast<size_t>(c.releases));
        t->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudTimerTest, ShortLimitsCountEverySecond) {
    for (float limit : {6.0f, 3.0f}) {
        SCOPED_TRACE(limit);
        TCSprTimer* t = Make(limit);
        EXPECT_EQ(t->GetFirstCounted(), 0);
        JumpTo(1.0f);
        m_Stepper.Step();
        EXPECT_EQ(t->IsCounting(), 1);
        EXPECT_EQ(t->GetShownDigit(), static_cast<int32_t>(limit) - 1);
        t->Kill();
        m_Stepper.Step();
    }
}

// A restarted timer brings the main display back (elapsed 0); a new second
// outside the window then leaves counting mode.
TEST_F(HudTimerTest, RestartBringsTheMainSceneBack) {
    TCSprTimer* t = Make(60.0f);
    JumpTo(56.0f);
    m_Stepper.Step();
    ASSERT_EQ(t->GetShownDigit(), 4);
    GameTimerSetLimit(60.0f);  // elapsed 0
    m_Stepper.Step();
    EXPECT_EQ(t->GetShownDigit(), -1);
    JumpTo(2.0f);
    m_Stepper.Step();
    EXPECT_EQ(t->IsCounting(), 0);
    EXPECT_EQ(t->Anim().GetFrame(), 41.0f);
}

TEST_F(HudTimerTest, FrozenRate) {
    TCSprTimer* t = Make(60.0f);
    JumpTo(20.0f);
    m_Stepper.Step();
    const float seen = GameTimerGetElapsed() - 1.0f;  // read before the timer's step
    FrozenFlag() = 1;
    m_Stepper.Step();  // frozen: Prepare no longer reads the timer
    t->SetRate(1.0f);
    EXPECT_NEAR(t->Anim().GetFrame(), 100.0f - 61.0f + (1.0f + seen) / 60.0f, 1e-3f);
    t->SetRate(0.0f);
    EXPECT_EQ(t->Anim().GetFrame(), 100.0f);
    m_Stepper.Step(5);
    EXPECT_EQ(t->Anim().GetFrame(), 100.0f);
    FrozenFlag() = 0;
    t->SetRate(0.5f);  // not frozen: no effect
    EXPECT_EQ(t->Anim().GetFrame(), 100.0f);
}

}  // namespace
