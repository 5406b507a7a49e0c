// The HUD sprite base: placement and fields, the standard draw gate while
// Main goes on, Show and Hide beside a SetVisible override, the load
// pattern's bank request, refusal of missing or wrong entries, and the
// player-state classification.
#include <gtest/gtest.h>

#include "game/hud/hud_banner.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_player_state.h"
#include "tests/game/hud/hud_fixture.h"
#include "tools/scne_writer.h"

namespace {

TEST_F(HudTest, ConstructionSetsPlacementAndDefaults) {
    auto* placed = GameTaskCreate<TCSpr>(m_Root, SHudPlace{10.0f, 20.0f, 3000.0f});
    auto* bare = GameTaskCreate<TCSpr>(m_Root);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(bare, nullptr);
    const xgVec3& p = placed->GetPosition();
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 20.0f);
    EXPECT_EQ(p.z, 3000.0f);
    EXPECT_EQ(p.w, 0.0f);
    const xgVec3& b = bare->GetPosition();
    EXPECT_EQ(b.x + b.y + b.z + b.w, 0.0f);
    for (TCSpr* s : {placed, bare}) {
        EXPECT_EQ(s->IsVisible(), 1);
        EXPECT_EQ(s->GetStep(), 0);
        EXPECT_EQ(s->GetScale(), 1.0f);
        EXPECT_EQ(s->GetOffset().w, 1.0f);
        EXPECT_FALSE(s->IsBuilt());
        EXPECT_EQ(s->Anim().IsPlaying(), 0);
    }
    bare->SetPosition(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(bare->GetPosition().w, 4.0f);
    m_Stepper.Step(3);  // the base draws nothing and stays unbuilt
    EXPECT_EQ(placed->GetDrawCount(), 0u);
}

// The gate of the standard draw rule, as a table: only with all four
// conditions does the sprite draw, and its animation advances in every case.
TEST_F(HudTest, DrawGateWhileMainAdvances) {
    SetBullets(1);
    struct Case {
        int32_t enabled, hidden, visible;
        bool built;
        bool draws;
    };
    const Case cases[] = {
        {1, 0, 1, true, true},  {0, 0, 1, true, false},  {1, 1, 1, true, false},
        {1, 0, 0, true, false}, {1, 0, 1, false, false}, {0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << c.hidden << c.visible << c.built);
        auto* row = TCSprBullet::Create(m_Root, SHudPlace{100.0f, 100.0f, 1000.0f}, 0);
        ASSERT_NE(row, nullptr);
        if (c.built) m_Stepper.Step();
        ASSERT_EQ(row->IsBuilt(), c.built);
        HudSetEnabled(c.enabled);
        if (c.hidden) HudSetVisible(0);
        row->SetVisible(c.visible);
        const float before = row->Anim().GetFrame();
        const uint32_t draws = row->GetDrawCount();
        if (c.built) {
            m_Stepper.Step();
            EXPECT_GT(row->Anim().GetFrame(), before);  // Main goes on
        } else {
            row->Draw();
        }
        EXPECT_EQ(row->GetDrawCount() - draws, c.draws ? 1u : 0u);
        HudSetEnabled(1);
        HudSetVisible(1);
        row->Kill();
        m_Stepper.Step();
    }
}

TEST_F(HudTest, GlobalSwitches) {
    EXPECT_EQ(HudIsEnabled(), 1);
    EXPECT_EQ(HudIsHidden(), 0);
    HudSetVisible(0);
    EXPECT_EQ(HudIsHidden(), 1);
    HudSetVisible(5);
    EXPECT_EQ(HudIsHidden(), 0);
    HudSetHidden();
    EXPECT_EQ(HudIsHidden(), 1);
    HudClearHidden();
    EXPECT_EQ(HudIsHidden(), 0);
    HudSetEnabled(0);
    EXPECT_EQ(HudIsEnabled(), 0);
    HudSetEnabled(1);
}

// The banner overrides SetVisible (nothing before its build); Show and Hide
// store the flag whatever the override does.
TEST_F(HudTest, ShowAndHideBypassSetVisible) {
    auto* banner = TCSprBanner::Create(m_Root, SHudPlace{0.0f, 0.0f, 100.0f}, 24);
    ASSERT_NE(banner, nullptr);
    banner->Hide();
    EXPECT_EQ(banner->IsVisible(), 0);
    TCSpr* base = banner;
    base->SetVisible(1);  // not built: the override keeps the flag
    EXPECT_EQ(banner->IsVisible(), 0);
    base->Show();
    EXPECT_EQ(banner->IsVisible(), 1);
    m_Stepper.Step();
    ASSERT_TRUE(banner->IsBuilt());
    base->SetVisible(1);
    EXPECT_EQ(banner->IsVisible(), 1);
}

class HudLoadTest : public HudTest {
protected:
    HudLoadTest() { loadBanks = false; }
};

// A sprite that finds its bank not ready requests it once (a reference of
// its own) and builds when it is loaded; one that finds it ready adds none.
TEST_F(HudLoadTest, RequestsTheBankOnlyWhenNotReady) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleHudBank(HUD_BANK_SPR, &bank, false));
    WriteBank(CDataBank::GetFileName(HUD_BANK_SPR), bank);
    auto* row = TCSprBullet::Create(m_Root, SHudPlace{0.0f, 0.0f, 10.0f}, 0);
    m_Stepper.Step();
    EXPECT_EQ(CDataBank::GetRefCount(HUD_BANK_SPR), 1);
    EXPECT_EQ(row->GetStep(), 1);
    m_Stepper.Step(3);
    EXPECT_EQ(row->GetStep(), 1);  // waits
    CJobQue::Flush();
    m_Stepper.Step();
    EXPECT_TRUE(row->IsBuilt());
    auto* second = TCSprBullet::Create(m_Root, SHudPlace{0.0f, 0.0f, 10.0f}, 0);
    m_Stepper.Step();
    EXPECT_TRUE(second->IsBuilt());
    EXPECT_EQ(CDataBank::GetRefCount(HUD_BANK_SPR), 1);
}

// Entries that are missing or hold the wrong kind of block leave the sprite
// unbuilt with one message, frame after frame, and nothing drawn.
TEST_F(HudLoadTest, BadEntriesLeaveTheSpriteUnbuilt) {
    struct Case {
        const char* what;
        int32_t sceneItem;  // where the bullet scene (entry 15) goes, -1 none
        bool listIsScene;
    };
    const Case cases[] = {{"no scene entry", -1, false}, {"list entry holds a scene", 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolBankWriter bank;
        for (int32_t item = 0; item <= 122; ++item) {
            if (item == c.sceneItem || (item == 115 && c.listIsScene))
                bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(ToolFlatQuadScene(1, 8, 8, 0, 0, 0, 10, 0)));
            else
                bank.AddEmpty(0);
        }
        WriteBank(CDataBank::GetFileName(HUD_BANK_SPR), bank);
        CDataBank::Request("test", HUD_BANK_SPR);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(HUD_BANK_SPR));
        SetBullets(3);
        TakePrinted();
        auto* row = TCSprBullet::Create(m_Root, SHudPlace{0.0f, 0.0f, 10.0f}, 0);
        m_Stepper.Step(5);
        EXPECT_FALSE(row->IsBuilt());
        EXPECT_EQ(row->GetStep(), 2);
        EXPECT_EQ(row->GetDrawCount(), 0u);
        const std::string printed = TakePrinted();
        EXPECT_NE(printed.find("not built"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("not built"), printed.rfind("not built")) << printed;
        row->Kill();
        m_Stepper.Step();
        CDataBank::ReleaseAll();
    }
}

TEST(HudPlayerState, ClassifiesInOrder) {
    struct Case {
        const char* what;
        SHudFighter f;
        int32_t code;
    };
    auto make = [](auto edit) {
        SHudFighter f;
        f.exists = true;
        edit(f);
        return f;
    };
    const Case cases[] = {
        {"no fighter", SHudFighter{}, 0},
        {"vanishing wins over all", make([](SHudFighter& f) { f.vanishing = f.moving = f.hitReacting = true; }), 7},
        {"moving and hit-reacting", make([](SHudFighter& f) { f.moving = f.hitReacting = true; }), 3},
        {"hit, going down", make([](SHudFighter& f) { f.hitReacting = f.damaged = true, f.actionId = 20; }), 6},
        {"hit, going off", make([](SHudFighter& f) { f.hitReacting = f.damaged = true, f.actionId = 18; }), 5},
        {"hit and damaged", make([](SHudFighter& f) { f.hitReacting = f.damaged = true, f.actionId = 15; }), 4},
        {"hit, head shot", make([](SHudFighter& f) { f.hitReacting = true, f.actionId = 15; }), 2},
        {"hit otherwise", make([](SHudFighter& f) { f.hitReacting = f.waiting = true; }), 1},
        {"going down unhit", make([](SHudFighter& f) { f.actionId = 20, f.slideEdge = true; }), 6},
        {"slide edge", make([](SHudFighter& f) { f.slideEdge = f.waiting = true; }), 8},
        {"waiting", make([](SHudFighter& f) { f.waiting = true; }), 9},
        {"standing", make([](SHudFighter&) {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HudClassifyPlayerState(c.f), c.code);
    }
}

TEST_F(HudTest, PlayerStateAsksTheFirstSide) {
    SHudFighter f = AFighter();
    f.moving = f.hitReacting = true;
    Side0() = f;
    EXPECT_EQ(HudGetPlayerState(), 3);
    Side0() = SHudFighter{};
    Player0() = f;
    EXPECT_EQ(HudGetPlayerState(), 0);
}

// Without fighters, a match or a HUD manager the real sources answer
// neutrally.
TEST(HudLinks, NeutralAnswersWithoutTheGame) {
    EXPECT_FALSE(HudGetFighter(HUD_FIGHTER_SIDE0).exists);
    EXPECT_FALSE(HudGetFighter(HUD_FIGHTER_PLAYER0).exists);
    EXPECT_EQ(HudGetPlayerState(), 0);
    EXPECT_EQ(HudGetCurrentHide(), nullptr);
    EXPECT_EQ(HudGetMatchState(), 26);
    EXPECT_EQ(HudGetMatchEndCode(), 0);
    EXPECT_EQ(HudGetLowLifeRatio(), -1.0f);
    EXPECT_EQ(HudIsLifeFrozen(), 0);
    EXPECT_EQ(HudIsBanner25Visible(), 0);
    HudSetBanner27Visible(1);  // nothing to show: no manager
}

}  // namespace
