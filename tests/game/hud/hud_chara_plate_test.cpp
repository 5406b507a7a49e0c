// The character plates (scene and mirroring by kind, display index and the
// fighter's variation, the build in the third frame, the scale of kind 5
// only) and the state indicators (the two conditions, the kind-0 blink,
// the lamps and the attract rule, the life gate).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_chstate.h"
#include "game/lamp.h"
#include "tests/game/hud/hud2_fixture.h"

namespace {

using HudCharaPlateTest = Hud2Test;

TEST_F(HudCharaPlateTest, SceneAndMirrorByKindIndexAndVariation) {
    struct Case {
        int32_t kind, index, variation;
        int32_t entry;
        bool mirrored;
    };
    const Case cases[] = {
        {2, 5, 0, 39, false},
        {3, 5, 1, 40, false},
        {4, 1, 0, 94, false},
        {5, 1, 0, 95, false},
        {4, 2, 0, 96, false},
        {5, 2, 0, 96, true},
        {4, 6, 0, 100, false},
        {5, 6, 0, 101, false},
        // Index 7: variation 1 swaps table and mirroring on both sides.
        {4, 7, 1, 103, true},
        {5, 7, 1, 103, false},
        {4, 7, 0, 102, false},
        {5, 7, 0, 102, true},
        {4, 8, 1, 104, false},
        {5, 8, 0, 104, false},
        {4, 9, 0, 107, false},
        {5, 9, 0, 108, false},
        {5, 13, 0, 109, true},
        {4, 12, 0, -1, false},
        {5, 0, 0, -1, false},
        {4, 14, 0, -1, false},
        {6, 1, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index << " variation " << c.variation);
        SHudFighter fighter = AFighter();
        fighter.variation = c.variation;
        // The player's plate asks player 0's fighter, the opponent's player 1's.
        Player0() = c.kind == 5 ? AFighter() : fighter;
        Player1() = c.kind == 5 ? fighter : AFighter();
        TCSprCharaPlate* plate = TCSprCharaPlate::Create(m_Root, xgVec3{100.0f, 50.0f, 2500.0f, 0.0f}, c.kind, c.index);
        m_Stepper.Step(3);
        EXPECT_EQ(plate->IsBuilt(), c.entry >= 0);
        EXPECT_EQ(EntryOf(plate->Anim()), c.entry);
        if (c.entry >= 0) {
            EXPECT_EQ(plate->Anim().GetFlipU(), c.mirrored ? 1 : 0);
            EXPECT_EQ(plate->Anim().GetPriority(), 2500);
            EXPECT_EQ(plate->GetDrawCount(), 1u);
        }
        plate->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudCharaPlateTest, BuildsInItsThirdFrameAndStaysOnFrame0) {
    TCSprCharaPlate* plate = TCSprCharaPlate::Create(m_Root, xgVec3{0.0f, 0.0f, 3000.0f, 0.0f}, 2, 0);
    m_Stepper.Step(2);
    EXPECT_FALSE(plate->IsBuilt());
    EXPECT_EQ(plate->GetDrawCount(), 0u);
    m_Stepper.Step();
    EXPECT_TRUE(plate->IsBuilt());
    EXPECT_EQ(plate->Anim().IsPlaying(), 1);
    m_Stepper.Step(10);
    EXPECT_EQ(plate->Anim().GetFrame(), 0.0f);
    // The visible flag shows and hides it.
    const uint32_t draws = plate->GetDrawCount();
    plate->Hide();
    m_Stepper.Step();
    EXPECT_EQ(plate->GetDrawCount(), draws);
}

// Only the opponent's plate takes the scale; the matrix is the position,
// then the offset, then the scale.
TEST_F(HudCharaPlateTest, ScaleAppliesToKind5Only) {
    for (int32_t kind : {2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        TCSprCharaPlate* plate = TCSprCharaPlate::Create(m_Root, xgVec3{200.0f, 40.0f, 3000.0f, 0.0f}, kind, 2);
        plate->SetScale(0.7f);
        plate->SetOffset(10.0f, 0.0f, 0.0f, 1.0f);
        m_Stepper.Step(3);
        const xgMatrix& m = plate->GetLastDrawMatrix();
        const float s = kind == 5 ? 0.7f : 1.0f;
        EXPECT_FLOAT_EQ(m.m[0], s);
        EXPECT_FLOAT_EQ(m.m[5], s);
        EXPECT_FLOAT_EQ(m.m[10], s);
        EXPECT_FLOAT_EQ(m.m[12], 210.0f);
        EXPECT_FLOAT_EQ(m.m[13], 40.0f);
        plate->Kill();
        m_Stepper.Step();
    }
}

// --- State indicator -------------------------------------------------------------

constexpr int32_t kSentinelLamp = 3;

class HudChstateTest : public Hud2Test {
protected:
    void SetUp() override {
        Hud2Test::SetUp();
        m_OldAttract = HudSetAttractSceneQuery(Attract);
        AttractScene() = 9;
        SetLife(0, 100);
        LampSetMode(kSentinelLamp);
    }
    void TearDown() override {
        HudSetAttractSceneQuery(m_OldAttract);
        Hud2Test::TearDown();
    }
    static int32_t& AttractScene() {
        static int32_t scene = 9;
        return scene;
    }
    static int32_t Attract() { return AttractScene(); }
    // Hurt: player 0's fighter damaged. Zoomed: the first side's fighter
    // going off (player state 5).
    static void SetStates(bool hurt, bool zoomed) {
        SHudFighter f = AFighter();
        f.damaged = hurt;
        if (zoomed) {
            f.hitReacting = true;
            f.actionId = 18;
        }
        SetFighter(f);
    }
    // Both indicators, built.
    void MakeBoth() {
        m_Hurt = TCSprChstate::Create(m_Root, SHudPlace{0.0f, 0.0f, 3000.0f}, 0);
        m_Zoom = TCSprChstate::Create(m_Root, SHudPlace{0.0f, 0.0f, 3000.0f}, 1);
        ASSERT_NE(m_Hurt, nullptr);
        ASSERT_NE(m_Zoom, nullptr);
        m_Stepper.Step();
        ASSERT_TRUE(m_Hurt->IsBuilt());
        ASSERT_TRUE(m_Zoom->IsBuilt());
        ASSERT_EQ(LampGetMode(), kSentinelLamp);
    }

    TCSprChstate* m_Hurt = nullptr;
    TCSprChstate* m_Zoom = nullptr;

private:
    HudAttractSceneQuery m_OldAttract = nullptr;
};

TEST_F(HudChstateTest, ConditionsSwitchIndicatorsAndLamps) {
    MakeBoth();
    struct Case {
        const char* what;
        bool hurt, zoomed;
        bool hurtOn, zoomOn;
        int32_t lamp;  // after the frame; the sentinel when nothing switched
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, kSentinelLamp},
        {"hurt", true, false, true, false, 9},
        {"hurt still", true, false, true, false, kSentinelLamp},
        {"hurt and zoomed", true, true, false, true, 7},  // kind 0 off (10), then kind 1 on (7)
        {"zoomed", false, true, false, true, kSentinelLamp},
        {"neither", false, false, false, false, 10},
        {"fighter gone", false, false, false, false, kSentinelLamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LampSetMode(kSentinelLamp);
        SetStates(c.hurt, c.zoomed);
        if (std::string(c.what) == "fighter gone") SetFighter(SHudFighter{});
        m_Stepper.Step();
        EXPECT_EQ(m_Hurt->IsOn(), c.hurtOn);
        EXPECT_EQ(m_Zoom->IsOn(), c.zoomOn);
        EXPECT_EQ(LampGetMode(), c.lamp);
    }
    // Without the fighter both conditions are false.
    SHudFighter onlySide0 = AFighter();
    onlySide0.hitReacting = true;
    onlySide0.actionId = 18;
    Side0() = onlySide0;
    Player0() = SHudFighter{};
    EXPECT_FALSE(TCSprChstate::ZoomCondition());
    EXPECT_FALSE(TCSprChstate::HurtCondition());
}

TEST_F(HudChstateTest, Kind0BlinksForItsFirst20FramesOn) {
    MakeBoth();
    SetStates(true, false);
    std::vector<int32_t> drawnAt;
    for (int frame = 0; frame < 26; ++frame) {
        const uint32_t before = m_Hurt->GetDrawCount();
        m_Stepper.Step();
        if (m_Hurt->GetDrawCount() > before) drawnAt.push_back(m_Hurt->GetOnCounter());
    }
    const std::vector<int32_t> expected = {1, 2, 3, 7, 8, 9, 13, 14, 15, 19, 20, 21, 22, 23, 24, 25, 26};
    EXPECT_EQ(drawnAt, expected);
    EXPECT_EQ(m_Hurt->Anim().GetFrame(), 0.0f);
    // Off: the counter starts again.
    SetStates(false, false);
    m_Stepper.Step();
    EXPECT_EQ(m_Hurt->GetOnCounter(), 0);
    // Kind 1 draws from its first frame on.
    SetStates(false, true);
    m_Stepper.Step();
    EXPECT_EQ(m_Zoom->GetOnCounter(), 1);
    const uint32_t zoomDraws = m_Zoom->GetDrawCount();
    m_Stepper.Step(5);
    EXPECT_EQ(m_Zoom->GetDrawCount(), zoomDraws + 5);
}

// No life left: nothing draws, the indicators still switch and set lamps.
// The HUD's hidden and enable flags gate the draw too.
TEST_F(HudChstateTest, DrawGates) {
    MakeBoth();
    SetStates(false, true);
    SetLife(0, 0);
    m_Stepper.Step();
    EXPECT_TRUE(m_Zoom->IsOn());
    EXPECT_EQ(LampGetMode(), 7);
    EXPECT_EQ(m_Zoom->GetDrawCount(), 0u);
    SetLife(0, 1);
    m_Stepper.Step();
    EXPECT_EQ(m_Zoom->GetDrawCount(), 1u);
    HudSetVisible(0);
    m_Stepper.Step();
    EXPECT_EQ(m_Zoom->GetDrawCount(), 1u);
    HudSetVisible(1);
    HudSetEnabled(0);
    m_Stepper.Step();
    EXPECT_EQ(m_Zoom->GetDrawCount(), 1u);
}

// During attract demo play (an attract scene other than 9) the indicators
// switch but leave the lamps alone, also when they die.
TEST_F(HudChstateTest, LampsOnlyWithoutAttractController) {
    for (bool attract : {false, true}) {
        SCOPED_TRACE(attract);
        AttractScene() = attract ? 2 : 9;
        MakeBoth();
        SetStates(true, false);
        m_Stepper.Step();
        EXPECT_TRUE(m_Hurt->IsOn());
        EXPECT_EQ(LampGetMode(), attract ? kSentinelLamp : 9);
        LampSetMode(kSentinelLamp);
        m_Hurt->Kill();
        m_Stepper.Step();  // the killed task is deleted at the frame's end
        EXPECT_EQ(LampGetMode(), attract ? kSentinelLamp : 10);
        LampSetMode(kSentinelLamp);
        m_Zoom->Kill();
        m_Stepper.Step();
        EXPECT_EQ(LampGetMode(), attract ? kSentinelLamp : 10);
        LampSetMode(kSentinelLamp);
    }
}

}  // namespace
