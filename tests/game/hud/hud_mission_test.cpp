// The mission items: the result text (entries and sounds by kind, sounds
// on the build frame only, the unscaled frame delta), the counter group
// (its children's places, the two-digit numbers, labels by kind), the
// point gauge (icons over slots, spacing, the VGA halving) and the arrows
// with their controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/hud/hud_mission_arrow.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_mission_text.h"
#include "tests/game/hud/hud2_fixture.h"

namespace {

using HudMissionTest = Hud2Test;

const xgVec3 kOrigin{0.0f, 0.0f, 3000.0f, 0.0f};

TEST_F(HudMissionTest, ResultTextByKind) {
    struct Case {
        int32_t kind;
        int32_t entry;
        std::vector<uint32_t> sounds;
    };
    const Case cases[] = {
        {0, 23, {0x8000279eu, 0x80002797u}},
        {1, 4, {0x80002798u, 0x800027b8u}},
        {2, 1, {0x8000279eu}},
        {3, 20, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Sounds().clear();
        auto* text = TCSprMissionString::Create(m_Root, xgVec3{320.0f, 200.0f, 1500.0f, 0.0f}, c.kind);
        m_Stepper.Step(2);  // the bank check, then its wait
        EXPECT_FALSE(text->IsBuilt());
        EXPECT_TRUE(Sounds().empty());
        m_Stepper.Step();
        ASSERT_TRUE(text->IsBuilt());
        EXPECT_EQ(EntryOf(text->Anim()), c.entry);
        EXPECT_EQ(text->Anim().GetPriority(), 1500);
        EXPECT_EQ(SoundsOf(HUD_SOUND_SE), c.sounds);
        m_Stepper.Step(5);
        EXPECT_EQ(SoundsOf(HUD_SOUND_SE), c.sounds);
        text->Kill();
        m_Stepper.Step();
    }
}

// It plays by the frame delta alone, so also at time scale 0, and holds
// its last frame; the HUD's enable flag does not gate it, the hidden flag
// does.
TEST_F(HudMissionTest, ResultTextPlaysUnscaledAndHoldsItsLastFrame) {
    auto* text = TCSprMissionString::Create(m_Root, kOrigin, 3);
    m_Stepper.Step(3);
    AppSetTimeScale(0.0f);
    m_Stepper.Step(4);
    EXPECT_EQ(text->Anim().GetFrame(), 4.0f);
    AppSetTimeScale(1.0f);
    const int32_t last = text->Anim().GetLastFrame();
    m_Stepper.Step(last + 5);
    EXPECT_EQ(text->Anim().GetFrame(), static_cast<float>(last));
    HudSetEnabled(0);
    const uint32_t draws = text->GetDrawCount();
    m_Stepper.Step();
    EXPECT_EQ(text->GetDrawCount(), draws + 1);
    HudSetVisible(0);
    m_Stepper.Step();
    EXPECT_EQ(text->GetDrawCount(), draws + 1);
}

// The text forces bank 211 in on its first frame when it is not there.
TEST_F(HudMissionTest, ResultTextLoadsItsBank) {
    CDataBank::Release("power-on", HUD_BANK_MISSION);
    CJobQue::Flush();
    ASSERT_FALSE(CDataBank::IsReady(HUD_BANK_MISSION));
    auto* text = TCSprMissionString::Create(m_Root, kOrigin, 2);
    m_Stepper.Step();
    EXPECT_TRUE(CDataBank::IsReady(HUD_BANK_MISSION));
    m_Stepper.Step(2);
    EXPECT_TRUE(text->IsBuilt());
}

// --- Counter group ---------------------------------------------------------------

class HudMissionGroupTest : public Hud2Test {
protected:
    TCSprMissionGroup* Make(int32_t kind, float x = 400.0f) {
        auto* group = TCSprMissionGroup::Create(m_Root, xgVec3{x, 30.0f, 3000.0f, 0.0f}, kind);
        EXPECT_NE(group, nullptr);
        m_Stepper.Step(3);  // the group, then its parts build
        return group;
    }
    static float FrameOf(TCSprMissionGroup* g, int32_t which) { return g->GetDigit(which)->Anim().GetFrame(); }
};

TEST_F(HudMissionGroupTest, PartsAndTheirPlaces) {
    for (bool vga : {false, true}) {
        SCOPED_TRACE(vga);
        SetVga(vga);
        TCSprMissionGroup* g = Make(1);
        const float tens = vga ? 15.5f : 31.0f;
        const float pair = vga ? 45.5f : 91.0f;
        struct Part {
            TCSpr* sprite;
            float x;
        };
        const Part parts[] = {
            {g->GetFrame(), 400.0f},
            {g->GetLabel(), 400.0f},
            {g->GetDigit(TCSprMissionGroup::kLeftOnes), 400.0f},
            {g->GetDigit(TCSprMissionGroup::kLeftTens), 400.0f - tens},
            {g->GetDigit(TCSprMissionGroup::kRightOnes), 400.0f + pair},
            {g->GetDigit(TCSprMissionGroup::kRightTens), 400.0f + pair - tens},
        };
        for (const Part& p : parts) {
            ASSERT_NE(p.sprite, nullptr);
            EXPECT_TRUE(p.sprite->IsBuilt());
            EXPECT_FLOAT_EQ(p.sprite->GetPosition().x, p.x);
            EXPECT_FLOAT_EQ(p.sprite->GetPosition().y, 30.0f);
            EXPECT_GT(p.sprite->GetDrawCount(), 0u);
            // Drawn at the position without the offset.
            EXPECT_FLOAT_EQ(p.sprite->GetLastDrawMatrix().m[12], p.x);
        }
        EXPECT_EQ(EntryOf(g->GetFrame()->Anim()), 22);
        EXPECT_EQ(EntryOf(g->GetDigit(0)->Anim()), 24);
        g->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudMissionGroupTest, LabelByKind) {
    const int32_t expected[][2] = {{0, 15}, {1, 5}, {2, 16}, {3, 3}, {4, 15}, {-1, 15}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e[0]);
        TCSprMissionGroup* g = Make(e[0]);
        EXPECT_EQ(EntryOf(g->GetLabel()->Anim()), e[1]);
        g->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudMissionGroupTest, NumbersShowTheirLastTwoDigits) {
    TCSprMissionGroup* g = Make(1);
    struct Case {
        int32_t n;
        float tens, ones;
    };
    // Negative numbers give negative frames (truncating division).
    const Case cases[] = {{7, 0, 7}, {123, 2, 3}, {45, 4, 5}, {100, 0, 0}, {0, 0, 0}, {-7, 0, -7}, {-123, -2, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        g->SetLeftNumber(c.n);
        g->SetRightNumber(c.n + 1000);
        m_Stepper.Step();  // the digits evaluate their scene at these frames
        EXPECT_EQ(FrameOf(g, TCSprMissionGroup::kLeftTens), c.tens);
        EXPECT_EQ(FrameOf(g, TCSprMissionGroup::kLeftOnes), c.ones);
        const int32_t right = c.n + 1000;
        EXPECT_EQ(FrameOf(g, TCSprMissionGroup::kRightTens), static_cast<float>(right / 10 - (right / 100) * 10));
        EXPECT_EQ(FrameOf(g, TCSprMissionGroup::kRightOnes), static_cast<float>(right % 10));
    }
}

// A number set before the group's first frame is lost; the digits start
// at 0. Without a crowd gimmick kind 0 changes nothing.
TEST_F(HudMissionGroupTest, NumberBeforeTheDigitsExistIsLost) {
    auto* g = TCSprMissionGroup::Create(m_Root, xgVec3{400.0f, 30.0f, 3000.0f, 0.0f}, 0);
    g->SetLeftNumber(42);
    g->SetRightNumber(17);
    m_Stepper.Step(3);
    for (int32_t which = 0; which < 4; ++which) EXPECT_EQ(FrameOf(g, which), 0.0f) << which;
    g->SetRightNumber(30);
    m_Stepper.Step(3);
    EXPECT_EQ(FrameOf(g, TCSprMissionGroup::kRightTens), 3.0f);
}

// The label alone also needs the HUD's enable flag; all need the HUD shown.
TEST_F(HudMissionGroupTest, DrawGates) {
    TCSprMissionGroup* g = Make(2);
    TCSpr* parts[3] = {g->GetLabel(), g->GetFrame(), g->GetDigit(0)};
    auto drawsOf = [&parts]() {
        std::vector<uint32_t> draws;
        for (TCSpr* p : parts) draws.push_back(p->GetDrawCount());
        return draws;
    };
    std::vector<uint32_t> before = drawsOf();
    HudSetEnabled(0);
    m_Stepper.Step();
    EXPECT_EQ(drawsOf(), (std::vector<uint32_t>{before[0], before[1] + 1, before[2] + 1}));
    HudSetEnabled(1);
    HudSetVisible(0);
    before = drawsOf();
    m_Stepper.Step();
    EXPECT_EQ(drawsOf(), before);
}

// --- Point gauge -------------------------------------------------------------------

TEST_F(HudMissionTest, GaugeIconsOverSlots) {
    struct Case {
        int32_t points, maximum;
        bool vga;
    };
    const Case cases[] = {{3, 5, false}, {3, 5, true}, {7, 5, false}, {0, 5, false}, {-2, 3, false}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " of " << c.maximum << (c.vga ? " VGA" : ""));
        SetVga(c.vga);
        auto* gauge = TCSprMissionGauge::Create(m_Root, xgVec3{10.0f, 20.0f, 3000.0f, 0.0f}, 0, c.points, c.maximum);
        m_Stepper.Step(2);
        ASSERT_TRUE(gauge->IsBuilt());
        EXPECT_EQ(EntryOf(gauge->Anim()), 7);
        EXPECT_EQ(EntryOf(gauge->SlotAnim()), 10);
        EXPECT_EQ(gauge->Anim().GetPriority(), 3000);
        EXPECT_EQ(gauge->SlotAnim().GetPriority(), 3100);  // the slots behind
        EXPECT_EQ(gauge->GetLastPointIcons(), std::max(c.points, 0));
        EXPECT_EQ(gauge->GetLastSlotIcons(), std::max(c.maximum, 0));
        const float s = c.vga ? 0.5f : 1.0f;
        EXPECT_FLOAT_EQ(gauge->GetFirstIconMatrix().m[12], (10.0f + 64.0f) * s);
        EXPECT_FLOAT_EQ(gauge->GetFirstIconMatrix().m[13], (20.0f + 201.0f) * s);
        // The last icon drawn is the last slot, spacing 60 (30 in VGA).
        if (c.maximum > 0) {
            EXPECT_FLOAT_EQ(gauge->GetLastDrawMatrix().m[12],
                            (10.0f + 64.0f) * s + static_cast<float>(c.maximum - 1) * 60.0f * s);
        }
        gauge->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudMissionTest, GaugePointsAndGates) {
    auto* gauge = TCSprMissionGauge::Create(m_Root, kOrigin, 0, 1, 5);
    gauge->SetPoints(4);  // before the scenes exist: shown at the first draw
    m_Stepper.Step(2);
    EXPECT_EQ(gauge->GetLastPointIcons(), 4);
    gauge->SetPoints(2);
    gauge->Hide();  // the visible flag is not read
    m_Stepper.Step();
    EXPECT_EQ(gauge->GetLastPointIcons(), 2);
    HudSetEnabled(0);
    m_Stepper.Step();
    EXPECT_EQ(gauge->GetLastSlotIcons(), 0);
    HudSetEnabled(1);
    HudSetVisible(0);
    m_Stepper.Step();
    EXPECT_EQ(gauge->GetLastSlotIcons(), 0);
    // Another kind builds nothing and never draws.
    auto* other = TCSprMissionGauge::Create(m_Root, kOrigin, 1, 3, 5);
    HudSetVisible(1);
    m_Stepper.Step(3);
    EXPECT_FALSE(other->IsBuilt());
    EXPECT_EQ(other->GetDrawCount(), 0u);
}

// --- Arrows -------------------------------------------------------------------------

TEST_F(HudMissionTest, ArrowControllerMakesBothHidden) {
    auto* ctrl = TMissionArrowCtrl::Create(m_Root);
    ASSERT_NE(ctrl, nullptr);
    // Before its first frame show and hide do nothing.
    ctrl->ShowRight();
    ctrl->HideAll();
    EXPECT_EQ(ctrl->GetRight(), nullptr);
    m_Stepper.Step();
    ASSERT_NE(ctrl->GetRight(), nullptr);
    ASSERT_NE(ctrl->GetLeft(), nullptr);
    EXPECT_EQ(ctrl->GetRight()->IsVisible(), 0);
    EXPECT_EQ(ctrl->GetLeft()->IsVisible(), 0);
    EXPECT_EQ(ctrl->GetRight()->GetPosition().x, 640.0f);
    EXPECT_EQ(ctrl->GetLeft()->GetPosition().x, -640.0f);
    EXPECT_EQ(ctrl->GetRight()->GetPosition().y, 120.0f);
    m_Stepper.Step(2);
    EXPECT_EQ(EntryOf(ctrl->GetRight()->Anim()), 26);
    EXPECT_EQ(EntryOf(ctrl->GetLeft()->Anim()), 25);
    EXPECT_EQ(ctrl->GetRight()->GetDrawCount(), 0u);
    ctrl->ShowRight();
    m_Stepper.Step();
    EXPECT_EQ(ctrl->GetRight()->IsVisible(), 1);
    EXPECT_EQ(ctrl->GetLeft()->IsVisible(), 0);
    EXPECT_EQ(ctrl->GetRight()->GetDrawCount(), 1u);
    ctrl->HideAll();
    EXPECT_EQ(ctrl->GetRight()->IsVisible(), 0);
    EXPECT_EQ(ctrl->GetLeft()->IsVisible(), 0);
    ctrl->ShowLeft();
    EXPECT_EQ(ctrl->GetLeft()->IsVisible(), 1);
    ctrl->HideLeft();
    EXPECT_EQ(ctrl->GetLeft()->IsVisible(), 0);
}

// Hidden arrows animate on (by the unscaled delta) and loop; the HUD's
// enable flag does not gate them; another kind never builds.
TEST_F(HudMissionTest, ArrowsAnimateWhileHidden) {
    auto* arrow = TCSprMissionArrow::Create(m_Root, kOrigin, 0);
    EXPECT_EQ(arrow->IsVisible(), 1);
    arrow->Hide();
    m_Stepper.Step(2);
    ASSERT_TRUE(arrow->IsBuilt());
    AppSetTimeScale(0.0f);
    m_Stepper.Step(10);
    EXPECT_EQ(arrow->Anim().GetFrame(), 10.0f);
    EXPECT_EQ(arrow->GetDrawCount(), 0u);
    AppSetTimeScale(1.0f);
    const int32_t last = arrow->Anim().GetLastFrame();
    m_Stepper.Step(last);
    EXPECT_EQ(arrow->Anim().GetFrame(), 10.0f);  // wrapped round once
    arrow->Show();
    HudSetEnabled(0);
    m_Stepper.Step();
    EXPECT_EQ(arrow->GetDrawCount(), 1u);
    auto* other = TCSprMissionArrow::Create(m_Root, kOrigin, 2);
    m_Stepper.Step(3);
    EXPECT_FALSE(other->IsBuilt());
    EXPECT_EQ(other->GetDrawCount(), 0u);
}

}  // namespace
