// The HUD on real fighters of the sample figure at a row of covers: the
// snapshot the sprites read (the hide the first side stands at and its
// neighbours) and the banners' registration with the fighters they hear.
#include <gtest/gtest.h>

#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_player_state.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tools/csd_writer.h"

namespace {

class HudFighterTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build());
    }
    // The field: a floor; slot 1 three covers along x (hide ids 1-3), slot
    // 2 one across.
    void Build() {
        field.Stop();
        ToolCsdTable table;
        table.SetInt(0, CSD_MAGAZINE, 6);
        testkit::SampleFighterBanks banks;
        banks.defaultMotions = true;
        ASSERT_TRUE(field.Start(table, banks));
        ASSERT_TRUE(field.AddStageBox(xgVec3{-100, -10, -100, 1}, xgVec3{200, 0, 200, 1}));
        std::vector<testkit::CoverPlace> places;
        for (uint32_t id = 1; id <= 3; ++id) places.push_back({1, id, 30.0f * float(id - 1), 0.0f, 10.0f});
        places.push_back({2, 1, 0.0f, 100.0f, 90.0f});
        ASSERT_TRUE(field.LoadCovers(places));
        PlayerStatus::SetLife(0, 999);
        PlayerStatus::SetLife(1, 999);
    }
    void TearDown() override {
        field.Stop();
        StateTest::TearDown();
    }
    CZp* AddPlayer(int32_t base) { return field.AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, base, 6); }
    CZp* AddOpponent() { return field.AddFighter(SZpParticipant{2, 0, 1, 1, 2, 0, 0}, 1, 6); }

    testkit::FighterField field;
};

TEST_F(HudFighterTest, SnapshotKnowsTheHideAndItsNeighbours) {
    EXPECT_FALSE(HudGetFighter(HUD_FIGHTER_SIDE0).exists);
    const struct {
        int32_t base;
        bool next, prev;
    } cases[] = {{1, true, false}, {2, true, true}, {3, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        ASSERT_NO_FATAL_FAILURE(Build());  // a new field: one fighter at a time
        CZp* zp = AddPlayer(c.base);
        ASSERT_NE(zp, nullptr);
        field.Play(1);
        const SHudFighter f = HudGetFighter(HUD_FIGHTER_SIDE0);
        EXPECT_TRUE(f.exists);
        EXPECT_EQ(f.actionId, zp->GetActionStateId());
        EXPECT_NE(HudGetCurrentHide(), nullptr);
        EXPECT_TRUE(f.hasHide);
        EXPECT_EQ(f.hasNextHide, c.next);
        EXPECT_EQ(f.hasPrevHide, c.prev);
        EXPECT_TRUE(HudGetFighter(HUD_FIGHTER_PLAYER0).exists);
        EXPECT_EQ(HudGetPlayerState(), HudClassifyPlayerState(f));
    }
}

TEST_F(HudFighterTest, BannersRegisterWithTheSideTheyHear) {
    CZp* player = AddPlayer(1);
    CZp* opponent = AddOpponent();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(opponent, nullptr);
    const struct {
        int32_t kind;
        bool registered;
    } cases[] = {{0, true},  {2, true},  {8, true},   {22, true},  {23, true}, {25, true},
                 {26, true}, {1, false}, {20, false}, {24, false}, {27, false}};
    std::vector<TCSprBanner*> banners;
    for (const auto& c : cases) {
        TCSprBanner* b = TCSprBanner::Create(field.Root(), SHudPlace{0.0f, 0.0f, 100.0f}, c.kind);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->IsRegistered(), c.registered) << c.kind;
        banners.push_back(b);
    }
    // Killed banners leave the fighters' tables: the fighters outlive them
    // and play on without calling a deleted banner.
    for (TCSprBanner* b : banners) b->Kill();
    field.Play(3);
    EXPECT_EQ(CCharaMgr::GetZpBySide(0), player);
}

}  // namespace
