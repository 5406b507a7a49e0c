/*
 * Checks two HUD pieces by stepping their tasks frame by frame and reading the state back in
 * between. The overlay tests drive free functions that share one holder: the holder has to be
 * created first, building then makes its sight, and the switches act on that sight. The life bar
 * tests set a rate and follow two values, the bar that moves at once and the damage bar that holds
 * and then falls to it. They also cover a bar without a place and one whose bank is not loaded
 * yet.
 */
#include "game/hud/hud_aim_sight.h"
#include "game/hud/hud_mini_life_bar.h"
#include "game/hud/hud_overlay.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using HudOverlayTest = HudTest;

// Creating and building can both be repeated: a second create keeps the same holder, and a second
// build answers 1 again with the same sight.
TEST_F(HudOverlayTest, HolderBuildsOneSightAndSwitchesIt) {
    // Without a holder nothing is built and the switches do nothing.
    EXPECT_EQ(OverlayGetHolder(), nullptr);
    EXPECT_EQ(OverlayBuild(), 0);
    OverlaySetVisible(0);
    OverlaySetValueA(0);
    OverlayDestroy();
    EXPECT_EQ(OverlayGetSight(), nullptr);

    OverlayCreate(m_Root);
    TOverlayHolder* holder = OverlayGetHolder();
    ASSERT_NE(holder, nullptr);
    OverlayCreate(m_Root);
    EXPECT_EQ(OverlayGetHolder(), holder);
    EXPECT_EQ(OverlayGetSight(), nullptr);
    OverlaySetVisible(0);  // no sight yet
    ASSERT_EQ(OverlayBuild(), 1);
    TCSprAimSight* sight = OverlayGetSight();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(OverlayBuild(), 1);
    EXPECT_EQ(OverlayGetSight(), sight);
    EXPECT_EQ(sight->GetPosition().x, 320.0f);
    EXPECT_EQ(sight->GetPosition().y, 100.0f);
    EXPECT_EQ(sight->GetPosition().z, 1900.0f);
    m_Stepper.Step();
    EXPECT_TRUE(sight->IsBuilt());

    OverlaySetVisible(0);
    EXPECT_EQ(sight->IsVisible(), 0);
    OverlaySetValueA(0);
    OverlaySetValueB(0);
    EXPECT_EQ(sight->GetFullSight(), 0);
    EXPECT_EQ(sight->GetZoomParts(), 0);
    OverlaySetVisible(1);
    OverlaySetValueA(1);
    EXPECT_EQ(sight->IsVisible(), 1);
    EXPECT_EQ(sight->GetFullSight(), 1);

    OverlayDestroy();
    EXPECT_EQ(OverlayGetHolder(), nullptr);
    // The holder pointer is cleared at once while the task itself is marked as killed, so the
    // saved pointer is read here, before the next step.
    EXPECT_TRUE(holder->IsKilled());
    m_Stepper.Step();
    EXPECT_EQ(OverlayBuild(), 0);
}

class MiniLifeBarTest : public HudTest {
protected:
    CMiniLifeBar* Bar() {
        CMiniLifeBar* bar = CMiniLifeBar::Construct(m_Root);
        EXPECT_NE(bar, nullptr);
        return bar;
    }
};

TEST_F(MiniLifeBarTest, DamageBarHoldsThenTrailsToTheBar) {
    CMiniLifeBar* bar = Bar();
    bar->SetPosition(0.0f, 0.0f, 500.0f, 1.0f);
    m_Stepper.Step();
    ASSERT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    // The z of 500 becomes the frame's priority; the damage bar lies 10 below it and the bar 20
    // below.
    EXPECT_EQ(bar->Anim().GetPriority(), 480);
    EXPECT_EQ(bar->DamageAnim().GetPriority(), 490);
    EXPECT_EQ(bar->FrameAnim().GetPriority(), 500);
    bar->SetRate(1.0f);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    bar->SetRate(0.5f);
    EXPECT_EQ(bar->Anim().GetFrame(), 50.0f);  // the bar at once
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_TRAIL);
    // A drop first holds the damage bar for 90 frames at the old value, 100.
    m_Stepper.Step(90);
    EXPECT_EQ(bar->GetShown(), 100.0f);
    EXPECT_EQ(bar->DamageAnim().GetFrame(), 0.0f);
    m_Stepper.Step();
    // The fall takes 8 frames, so each covers (100 - 50) / 8 = 6.25. The animation frame is 100
    // minus the shown value.
    EXPECT_EQ(bar->GetShown(), 93.75f);
    EXPECT_EQ(bar->DamageAnim().GetFrame(), 6.25f);
    m_Stepper.Step(6);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_TRAIL);
    m_Stepper.Step();  // the eighth frame of the fall
    EXPECT_EQ(bar->GetShown(), 50.0f);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    EXPECT_EQ(bar->DamageAnim().GetFrame(), 50.0f);
    // A rise jumps both at once.
    bar->SetRate(0.8f);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    EXPECT_EQ(bar->Anim().GetFrame(), 20.0f);
    // The fraction is cut, not rounded: 100.9 gives 100, and from that 90 and 80.
    bar->SetPriority(100.9f);
    EXPECT_EQ(bar->FrameAnim().GetPriority(), 100);
    EXPECT_EQ(bar->DamageAnim().GetPriority(), 90);
    EXPECT_EQ(bar->Anim().GetPriority(), 80);
}

TEST_F(MiniLifeBarTest, TrailFollowsTheTimeScale) {
    CMiniLifeBar* bar = Bar();
    m_Stepper.Step();
    bar->SetRate(0.5f);
    m_Stepper.Step(90);
    AppSetTimeScale(2.0f);
    // At scale 2 each frame falls by 12.5 instead of 6.25, so 4 frames cover the 50.
    m_Stepper.Step(4);
    AppSetTimeScale(1.0f);
    EXPECT_EQ(bar->GetShown(), 50.0f);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
}

TEST_F(MiniLifeBarTest, NeverPlacedDrawsNothing) {
    CMiniLifeBar* bar = Bar();
    m_Stepper.Step(3);
    ASSERT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    EXPECT_EQ(bar->GetWorldDraws(), 0u);
    EXPECT_EQ(bar->IsPlaced(), 0);
    xgMatrix m;
    xgMatrixIdentity(&m);
    m.m[12] = 5.0f;
    bar->SetWorldPos(m);
    EXPECT_EQ(bar->IsPlaced(), 1);
    m_Stepper.Step();
    // One frame makes three draws, as many as the bar has animations: bar, damage bar and frame.
    EXPECT_EQ(bar->GetWorldDraws(), 3u);
}

class MiniLifeBarUnloadedTest : public HudTest {
protected:
    void SetUp() override {
        // Cleared before the base SetUp runs, so that the flag already holds when the base reads
        // it.
        loadBanks = false;
        HudTest::SetUp();
    }
};

TEST_F(MiniLifeBarUnloadedTest, RateBeforeTheBankShowsWithoutTrail) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleHudBank(HUD_BANK_MISSION, &bank, false));
    WriteBank(CDataBank::GetFileName(HUD_BANK_MISSION), bank);
    CMiniLifeBar* bar = CMiniLifeBar::Construct(m_Root);
    ASSERT_NE(bar, nullptr);
    bar->SetWorldPosVec(xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    m_Stepper.Step();
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_WAIT);
    EXPECT_EQ(CDataBank::GetRefCount(HUD_BANK_MISSION), 1);  // it asked for its bank
    bar->SetRate(0.4f);
    // While the bar waits there is no trail: the shown value goes straight to 0.4 * 100 = 40.
    EXPECT_EQ(bar->GetShown(), 40.0f);
    m_Stepper.Step();
    EXPECT_EQ(bar->GetWorldDraws(), 0u);  // waiting: nothing to draw
    // The flush completes the requested load, and the next step leaves the wait with both
    // animations at frame 100 - 40 = 60.
    CJobQue::Flush();
    m_Stepper.Step();
    ASSERT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
    EXPECT_EQ(bar->DamageAnim().GetFrame(), 60.0f);
    EXPECT_EQ(bar->Anim().GetFrame(), 60.0f);
    m_Stepper.Step(100);
    EXPECT_EQ(bar->GetShown(), 40.0f);
    EXPECT_EQ(bar->GetBarStep(), CMiniLifeBar::STEP_IDLE);
}

}  // namespace
