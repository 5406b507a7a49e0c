// The stage gun controllers: their targets by controller type, the saved
// point they leave for the camera, and the scene clear of type 8.
#include "game/fighter/zp_ctrl_stage.h"
#include "game/state/play_scene.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

class ZpCtrlStageTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        PlayScene::Start(2);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        PlayScene::SaveVector(clear);
        PlayScene::SaveVector2(clear);
    }
    // A fighter of the player, side and slot, placed; its controller is the
    // stage gun of the type.
    CZpCtrlStage* MakeStageCtrl(int32_t type, CZp* owner) {
        m_Ctrl.reset(static_cast<CZpCtrlStage*>(CZpCtrl::CreateStageCtrl(owner, type)));
        return m_Ctrl.get();
    }
    TestZp* MakePlacedZp(int32_t player, int32_t side, int32_t slot, float x, float y, float z) {
        TestZp* zp = MakeZp(Participant(player, side, slot));
        const xgVec3 at{x, y, z, 1.0f};
        zp->SetPosition(&at);
        return zp;
    }
    static xgVec3 Saved() {
        float v[4];
        PlayScene::LoadVector(v);
        return xgVec3{v[0], v[1], v[2], v[3]};
    }
    static void ExpectAt(const xgVec3& v, float x, float y, float z) {
        EXPECT_NEAR(v.x, x, 1e-4f);
        EXPECT_NEAR(v.y, y, 1e-4f);
        EXPECT_NEAR(v.z, z, 1e-4f);
    }
    // A cover in a kind list at a position with stand and hide points.
    TestCover* Cover(int32_t slot, uint32_t id, const xgVec3& at, const xgVec3& stand) {
        TestCover* cover = MakeCover();
        cover->Record(slot, id, at, stand).At(at.x, at.y, at.z);
        return Register(cover);
    }
    std::unique_ptr<CZpCtrlStage> m_Ctrl;
};

TEST_F(ZpCtrlStageTest, OnlyTheStageTypesAreMadeHere) {
    TestZp* zp = MakeZp();
    for (int32_t type = -1; type <= 22; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<CZpCtrl> ctrl(CZpCtrl::CreateStageCtrl(zp, type));
        const bool stage = type == 5 || type == 6 || type == 7 || type == 8 || type == 10 || type == 13 || type == 14 ||
                           type == 17 || type == 20;
        ASSERT_EQ(ctrl != nullptr, stage);
        if (!ctrl) continue;
        auto* gun = dynamic_cast<CZpCtrlStage*>(ctrl.get());
        ASSERT_NE(gun, nullptr);
        EXPECT_EQ(gun->GetGun(), 0);
        EXPECT_EQ(gun->GetType(), type);
    }
}

// Types 6 and 20 hold their fixed points wherever the opponent stands;
// type 7 aims at the opponent and saves a point above and behind it; type
// 5 aims at the second saved point.
TEST_F(ZpCtrlStageTest, FixedAndOpponentTargets) {
    TestZp* owner = MakePlacedZp(0, 0, 1, 0.0f, 0.0f, 0.0f);
    TestZp* opponent = MakePlacedZp(1, 1, 2, 40.0f, 0.0f, 70.0f);
    const float second[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    PlayScene::SaveVector2(second);
    struct Case {
        int32_t type;
        xgVec3 target;
        bool saves;
        xgVec3 saved;
    };
    xgVec3 opp;
    opponent->CalcPosition(&opp);
    const Case cases[] = {
        {6, {-45.0f, 0.0f, -60.0f, 0}, false, {}},
        {20, {20.8f, 11.6f, 32.7f, 0}, false, {}},
        {7, opp, true, {opp.x, opp.y + 18.0f, opp.z + 30.0f, 0}},
        {5, {1.0f, 2.0f, 3.0f, 0}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const float none[4] = {-7.0f, -7.0f, -7.0f, 1.0f};
        PlayScene::SaveVector(none);
        CZpCtrlStage* ctrl = MakeStageCtrl(c.type, owner);
        for (float x : {40.0f, -90.0f}) {
            const xgVec3 at{x, 0.0f, 70.0f, 1.0f};
            opponent->SetPosition(&at);
            opponent->CalcPosition(&opp);
            ctrl->Update();
            if (c.type == 7) {
                ExpectAt(*ctrl->GetTarget(), opp.x, opp.y, opp.z);
                ExpectAt(Saved(), opp.x, opp.y + 18.0f, opp.z + 30.0f);
            } else {
                ExpectAt(*ctrl->GetTarget(), c.target.x, c.target.y, c.target.z);
                ExpectAt(Saved(), -7.0f, -7.0f, -7.0f);
            }
        }
    }
}

// Without its gimmick type 10 keeps the last target (zero after a reset)
// and saves nothing; with one it aims at it and saves the point.
TEST_F(ZpCtrlStageTest, TypeTenFollowsTheFirstGimmickOfTypeTwentyEight) {
    TestZp* owner = MakePlacedZp(0, 0, 1, 0.0f, 0.0f, 0.0f);
    MakePlacedZp(1, 1, 2, 40.0f, 0.0f, 70.0f);
    CZpCtrlStage* ctrl = MakeStageCtrl(10, owner);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 0.0f, 0.0f, 0.0f);
    ExpectAt(Saved(), 0.0f, 0.0f, 0.0f);
    TestGim* gimmick = Register(&MakeGim()->Type(28).At(5.0f, 6.0f, 7.0f));
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 5.0f, 6.0f, 7.0f);
    ExpectAt(Saved(), 5.0f, 6.0f, 7.0f);
    CGimMgr::Forget(gimmick);
    ctrl->Update();  // gone again: the last target stays
    ExpectAt(*ctrl->GetTarget(), 5.0f, 6.0f, 7.0f);
}

TEST_F(ZpCtrlStageTest, TypeThirteenAimsFromPlayerZeroByTheTypeFortyGimmick) {
    TestZp* owner = MakePlacedZp(0, 0, 1, 10.0f, 0.0f, 20.0f);
    xgVec3 at;
    owner->CalcPosition(&at);
    CZpCtrlStage* ctrl = MakeStageCtrl(13, owner);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), at.x + 35.0f, at.y + 10.0f, at.z - 1000.0f);
    ExpectAt(Saved(), at.x + 35.0f, at.y + 10.0f, at.z - 1000.0f);
    Register(&MakeGim()->Type(40).At(1.0f, 2.0f, 3.0f));
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), at.x + 1.0f, at.y + 2.0f, at.z + 3.0f);
}

TEST_F(ZpCtrlStageTest, TypeThirteenWithoutPlayerZeroAimsFromTheOrigin) {
    TestZp* owner = MakePlacedZp(1, 0, 1, 10.0f, 0.0f, 20.0f);  // player 1's fighter
    CZpCtrlStage* ctrl = MakeStageCtrl(13, owner);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 35.0f, 10.0f, -1000.0f);
}

TEST_F(ZpCtrlStageTest, TypeFourteenAimsAtTheStandPointOfCoverOneOfListTwo) {
    TestZp* owner = MakePlacedZp(0, 0, 1, 0.0f, 0.0f, 0.0f);
    CZpCtrlStage* ctrl = MakeStageCtrl(14, owner);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 0.0f, 0.0f, 0.0f);  // none yet: kept
    Cover(1, 1, xgVec3{50.0f, 0.0f, 0.0f, 1.0f}, xgVec3{51.0f, 0.0f, 0.0f, 1.0f});
    Cover(2, 2, xgVec3{60.0f, 0.0f, 0.0f, 1.0f}, xgVec3{61.0f, 0.0f, 0.0f, 1.0f});
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 0.0f, 0.0f, 0.0f);  // list 2 has no id 1 yet
    Cover(2, 1, xgVec3{70.0f, 0.0f, 0.0f, 1.0f}, xgVec3{71.0f, 2.0f, 3.0f, 1.0f});
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 71.0f, 2.0f, 3.0f);
    ExpectAt(Saved(), 71.0f, 2.0f, 3.0f);
}

// Type 17 aims at the other of covers 1 and 2 of list 2 than player 0's
// base; without player 0's fighter, its base or the cover it keeps the last
// target.
TEST_F(ZpCtrlStageTest, TypeSeventeenAimsAtTheOtherCoverOfPlayerZero) {
    TestZp* owner = MakePlacedZp(1, 1, 1, 0.0f, 0.0f, 0.0f);
    CZpCtrlStage* ctrl = MakeStageCtrl(17, owner);
    TestCover* one = Cover(2, 1, xgVec3{10.0f, 0.0f, 0.0f, 1.0f}, xgVec3{10.0f, 0.0f, -5.0f, 1.0f});
    TestCover* two = Cover(2, 2, xgVec3{30.0f, 0.0f, 0.0f, 1.0f}, xgVec3{30.0f, 0.0f, -5.0f, 1.0f});
    ctrl->Update();  // no player 0
    ExpectAt(*ctrl->GetTarget(), 0.0f, 0.0f, 0.0f);
    TestZp* player = MakePlacedZp(0, 0, 2, 0.0f, 0.0f, 0.0f);
    ctrl->Update();  // player 0 at no base
    ExpectAt(*ctrl->GetTarget(), 0.0f, 0.0f, 0.0f);
    player->SetBase(1);
    ASSERT_EQ(player->GetBase(), one);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 30.0f, 0.0f, 0.0f);
    ExpectAt(Saved(), 30.0f, 0.0f, 0.0f);
    player->SetBase(2);
    ASSERT_EQ(player->GetBase(), two);
    ctrl->Update();
    ExpectAt(*ctrl->GetTarget(), 10.0f, 0.0f, 0.0f);
    CGimMgr::Forget(one);
    ctrl->Update();  // cover 1 gone: kept
    ExpectAt(*ctrl->GetTarget(), 10.0f, 0.0f, 0.0f);
}

// Type 8 clears its scene with reason 8 when the owner stands horizontally
// within 20 of the last cover of its chain, not at exactly 20 and not
// while that cover has a next one.
TEST_F(ZpCtrlStageTest, TypeEightClearsNearTheLastCover) {
    struct Case {
        const char* name;
        float x, y;
        bool next;
        bool clears;
    };
    const Case cases[] = {
        {"inside", 19.9f, 0.0f, false, true},
        {"inside, high above", 10.0f, 50.0f, false, true},
        {"exactly 20", 20.0f, 0.0f, false, false},
        {"outside", 25.0f, 0.0f, false, false},
        {"inside but a next cover", 10.0f, 0.0f, true, false},
    };
    TestZp* owner = MakePlacedZp(0, 0, 1, 0.0f, 0.0f, 0.0f);
    MakePlacedZp(1, 1, 2, 0.0f, 0.0f, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayScene::Start(2);
        CGimMgr::Clear();
        const xgVec3 at{c.x, c.y, 0.0f, 1.0f};
        owner->SetPosition(&at);
        Cover(1, 1, xgVec3{0.0f, 0.0f, 0.0f, 1.0f}, xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
        if (c.next) Cover(1, 2, xgVec3{0.0f, 0.0f, 300.0f, 1.0f}, xgVec3{0.0f, 0.0f, 300.0f, 1.0f});
        CZpCtrlStage* ctrl = MakeStageCtrl(8, owner);
        ctrl->Update();
        EXPECT_EQ(PlayScene::GetClearReason() == 8, c.clears);
    }
}

}  // namespace
