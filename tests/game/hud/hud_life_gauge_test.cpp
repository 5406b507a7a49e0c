// The life gauge layers: bar frames from life and maximum (a maximum of 0
// shows empty), the trails' hold, the regain layer, the low-life warnings
// and the music switch, the freeze of the own bar and the bar shift.
#include <gtest/gtest.h>

#include "game/hud/hud_life_gauge.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class HudLifeTest : public HudTest {
protected:
    TCSprLifeGauge* Make(int32_t kind, int32_t selector = 0, float z = 3000.0f) {
        const int32_t record[5] = {kind, 0, 0, 0, 0};
        auto* g = TCSprLifeGauge::Create(m_Root, SHudPlace{700.0f, 40.0f, z}, record, selector);
        m_Stepper.Step();
        EXPECT_TRUE(g && g->IsBuilt());
        return g;
    }
};

TEST_F(HudLifeTest, BarFrameFollowsLife) {
    struct Case {
        int32_t kind, selector, max, life;
        float frame;
    };
    const Case cases[] = {
        {2, 0, 200, 150, 25.0f},  {2, 0, 200, 200, 0.0f},   {2, 0, 200, 0, 100.0f},
        {2, 0, 200, -30, 100.0f}, {2, 0, 200, 300, -50.0f}, {11, 0, 100, 40, 60.0f},
        {11, 2, 100, 75, 25.0f},  {2, 0, 0, 50, 100.0f},    {2, 0, -5, 50, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " max " << c.max << " life " << c.life);
        SetMaxLife(c.max);
        const int32_t position = c.kind == 2 ? 0 : (c.selector >= 2 ? 2 : 1);
        SetLife(position, 999);  // another position's life must not matter
        SetLife(position == 1 ? 2 : 1, 1);
        SetLife(position, c.life);
        TCSprLifeGauge* g = Make(c.kind, c.selector);
        EXPECT_EQ(g->GetMaximum(), c.max);
        m_Stepper.Step();
        EXPECT_NEAR(g->Anim().GetFrame(), c.frame, 1e-4f);
        EXPECT_GE(g->GetValue(), 0);
        g->Kill();
        m_Stepper.Step();
    }
}

// A hit during the trail's hold does not restart it; when the hold has run
// out the trail follows to the latest value by real time.
TEST_F(HudLifeTest, TrailHoldsThenFollows) {
    SetLife(0, 200);
    TCSprLifeGauge* trail = Make(6);
    m_Stepper.Step();  // the first read is a change: a hold of 60
    trail->Anim().SetFrame(0.0f);
    m_Stepper.Step(60);
    ASSERT_LE(trail->GetHoldTimer(), 0.0f);
    SetLife(0, 180);  // target 10
    m_Stepper.Step();
    EXPECT_EQ(trail->GetHoldTimer(), 59.0f);
    m_Stepper.Step(30);
    SetLife(0, 160);  // a second hit in the hold: target 20, no new hold
    m_Stepper.Step(29);
    EXPECT_EQ(trail->GetHoldTimer(), 0.0f);
    EXPECT_EQ(trail->Anim().GetFrame(), 0.0f);
    AppSetTimeScale(0.5f);  // the trail does not slow down
    m_Stepper.Step(5);
    EXPECT_EQ(trail->Anim().GetFrame(), 5.0f);
    m_Stepper.Step(40);
    EXPECT_EQ(trail->Anim().GetFrame(), 20.0f);  // stops at the target
}

TEST_F(HudLifeTest, OpponentTrailJumpsOnARise) {
    SetLife(1, 100);
    TCSprLifeGauge* trail = Make(7);
    m_Stepper.Step(70);  // built on a rise from 0: at the target, no hold
    EXPECT_EQ(trail->GetHoldTimer(), 0.0f);
    EXPECT_NEAR(trail->Anim().GetFrame(), 50.0f, 1e-4f);
    SetLife(1, 60);  // a drop starts the hold
    m_Stepper.Step();
    EXPECT_EQ(trail->GetHoldTimer(), 59.0f);
    SetLife(1, 160);  // a rise during the hold: at the new target at once
    m_Stepper.Step();
    EXPECT_NEAR(trail->Anim().GetFrame(), 20.0f, 1e-4f);
}

TEST_F(HudLifeTest, RegainLayerDropsAtOnceAndRisesLate) {
    SetLife(1, 200);
    TCSprLifeGauge* regain = Make(3);
    m_Stepper.Step(61);  // the first read rose from 0: hold, then at the target
    m_Stepper.Step();
    EXPECT_NEAR(regain->Anim().GetFrame(), 0.0f, 1e-4f);
    SetLife(1, 100);  // a drop: the frame goes to 50 at once
    m_Stepper.Step();
    EXPECT_NEAR(regain->Anim().GetFrame(), 50.0f, 1e-4f);
    SetLife(1, 180);  // a rise: hold 60, then back by half a frame a frame
    m_Stepper.Step(60);
    EXPECT_NEAR(regain->Anim().GetFrame(), 50.0f, 1e-4f);
    m_Stepper.Step(4);
    EXPECT_NEAR(regain->Anim().GetFrame(), 48.0f, 1e-4f);
    m_Stepper.Step(100);
    EXPECT_NEAR(regain->Anim().GetFrame(), 10.0f, 1e-4f);
}

TEST_F(HudLifeTest, WarningShowsAtLowLifeAndSwitchesTheMusicOncePerCrossing) {
    SetMaxLife(200);  // threshold 40
    SetLife(0, 100);
    TCSprLifeGauge* warning = Make(8, 0, 3100.0f);
    TCSprLifeGauge* opponent = Make(9, 0, 3100.0f);
    SetLife(1, 30);
    m_Stepper.Step();
    EXPECT_EQ(warning->IsVisible(), 0);
    EXPECT_EQ(opponent->IsVisible(), 1);
    const struct {
        int32_t life;
        int32_t visible;
        size_t bgmCalls;
    } steps[] = {
        {40, 1, 1}, {30, 1, 1}, {10, 1, 1}, {41, 0, 1}, {39, 1, 2}, {0, 0, 2}, {20, 1, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.life);
        SetLife(0, s.life);
        m_Stepper.Step();
        EXPECT_EQ(warning->IsVisible(), s.visible);
        EXPECT_EQ(SoundsOf(HUD_SOUND_PLAY_BGM).size(), s.bgmCalls);
        EXPECT_EQ(SoundsOf(HUD_SOUND_STOP_BGM).size(), s.bgmCalls);
    }
    for (uint32_t bgm : SoundsOf(HUD_SOUND_PLAY_BGM)) EXPECT_EQ(bgm, 13u);
    EXPECT_TRUE(SoundsOf(HUD_SOUND_PLAY_BGM).size() == 2);
    EXPECT_EQ(opponent->IsVisible(), 1);  // kind 9 never switches the music
}

TEST_F(HudLifeTest, WarningsStayHiddenWithoutAManagerOrAMaximum) {
    SetLife(0, 5);
    SetLife(1, 5);
    Ratio() = -1.0f;  // no HUD manager
    TCSprLifeGauge* own = Make(8);
    TCSprLifeGauge* opponent = Make(9);
    m_Stepper.Step(3);
    EXPECT_EQ(own->IsVisible(), 0);
    EXPECT_EQ(opponent->IsVisible(), 0);
    own->Kill();
    opponent->Kill();
    Ratio() = 0.2f;
    SetMaxLife(0);  // a gauge without a maximum: no warning
    TCSprLifeGauge* unmeasured = Make(8);
    m_Stepper.Step(3);
    EXPECT_EQ(unmeasured->IsVisible(), 0);
    EXPECT_TRUE(SoundsOf(HUD_SOUND_PLAY_BGM).empty());
}

TEST_F(HudLifeTest, FrozenOwnBarShowsTheSetRate) {
    SetLife(0, 200);
    SetLife(1, 200);
    TCSprLifeGauge* bar = Make(2);
    TCSprLifeGauge* opponentBar = Make(11);
    FrozenFlag() = 1;
    SetLife(0, 10);
    bar->SetRate(0.5f);
    EXPECT_EQ(bar->GetValue(), 5);
    SetLife(0, 150);  // frozen: the life no longer moves the bar
    SetLife(1, 100);
    m_Stepper.Step();
    EXPECT_EQ(bar->GetValue(), 5);
    EXPECT_NEAR(bar->Anim().GetFrame(), 97.5f, 1e-4f);
    EXPECT_NEAR(opponentBar->Anim().GetFrame(), 50.0f, 1e-4f);  // keeps following
    bar->SetRate(0.333f);
    EXPECT_EQ(bar->GetValue(), 49);  // 150 x 0.333, truncated
    FrozenFlag() = 0;
    m_Stepper.Step();
    EXPECT_EQ(bar->GetValue(), 150);
}

TEST_F(HudLifeTest, BarShiftIsDrawnBesideThePlacement) {
    SetLife(0, 100);
    SetLife(1, 100);
    const struct {
        int32_t kind;
        bool vga;
        float x;
    } cases[] = {{2, false, 700.0f - 612.0f}, {6, true, 700.0f - 306.0f},  {3, false, 700.0f + 612.0f},
                 {7, false, 700.0f + 612.0f}, {11, true, 700.0f + 306.0f}, {4, false, 700.0f},
                 {5, false, 700.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SetVga(c.vga);
        TCSprLifeGauge* g = Make(c.kind);
        g->SetOffset(5.0f, 1.0f, 0.0f, 1.0f);
        m_Stepper.Step();
        ASSERT_GT(g->GetDrawCount(), 0u);
        EXPECT_NEAR(g->GetLastDrawMatrix().m[12], c.x + 5.0f, 1e-3f);
        EXPECT_NEAR(g->GetLastDrawMatrix().m[13], 41.0f, 1e-3f);
        g->Kill();
        m_Stepper.Step();
    }
}

}  // namespace
