// A placement file of covers with a fighter among them: the covers load
// into the slot's chain, the fighter placed at its first cover stands at
// the cover's stand pose and reads the chain, and a blast beside it lowers
// its life in the player status.
#include <gtest/gtest.h>

#include <vector>

#include "game/stage/gim_area_damage.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_mgr.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/game/stage/test_cover.h"
#include "tools/sample_placements.h"

namespace {

class CoverFighterTest : public ModelFighterTest {
protected:
    void SetUp() override {
        hitLists[1] = {Ball(0, 0.5f)};  // the attack-hit shape a blast meets
        ModelFighterTest::SetUp();
        ASSERT_NE(CGimMgr::Create(root), nullptr);
    }
};

TEST_F(CoverFighterTest, AFighterAtTheFirstOfThreeCoversStandsThereReadsTheChainAndTakesABlast) {
    // Three covers of slot 1 along x, each a type-18 cover (groups B, G, H)
    // whose stand point lies 10 in front of its hide point, 2 above the
    // floorless stage's height 0 (the pose's lift).
    std::vector<std::pair<ToolMxeBaseBlock, ToolMxeHideRecord>> file;
    for (uint32_t id = 1; id <= 3; ++id) {
        const float x = 30.0f * float(id - 1);
        ToolMxeBaseBlock base;
        base.active = 1;
        base.position[0] = x;
        base.position[2] = 10.0f;
        ToolMxeHideRecord hide;
        hide.hidePoint[0] = x;
        hide.hidePoint[1] = 2.0f;
        hide.hidePoint[2] = 10.0f;
        hide.standPoint[0] = x;
        hide.standPoint[1] = 2.0f;
        hide.slot = 1;
        hide.hideId = id;
        hide.hideType = 18;
        file.push_back({base, hide});
    }
    const std::vector<TestCover*> covers = LoadTestCovers(root, CoverFile(file));
    ASSERT_EQ(covers.size(), 3u);
    ASSERT_EQ(CGimMgr::GetListCount(1), 3);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(covers[i]->GetHideId(), int32_t(i + 1));
        EXPECT_EQ(covers[i]->GetHideType(), 18);
    }

    KindZp* zp = MakeModelZp(0, 0, 0.0f, 0.0f);  // player 0, slot 1
    ASSERT_NE(zp, nullptr);
    zp->Restart(SZpRestart{12, 1, 2, 0, 0});
    ASSERT_NE(zp->GetBase(), nullptr);
    EXPECT_EQ(zp->GetBase(), covers[0]);
    xgVec3 pose;
    int32_t angle = 0;
    zp->CalcStandPose(&zp->GetStandRecord(), &pose, &angle);
    zp->SetPosition(&pose);
    xgVec3 at;
    zp->CalcPosition(&at);
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(at.z, 0.0f);
    EXPECT_EQ(angle, covers[0]->GetFacingAngle());  // toward the hide point
    std::vector<int32_t> chain;
    for (CGimBase* b = zp->GetBase(); b; b = CZp::GetNeighbourBase(b, 0, 1)) chain.push_back(b->GetHideId());
    EXPECT_EQ(chain, (std::vector<int32_t>{1, 2, 3}));

    PlayerStatus::SetLife(0, 100);
    NextFrame();
    stepper.Step(1);  // the hit body on its bones
    zp->CalcPosition(&at);
    SGimAreaDamageParam p{};
    p.centre[0] = at.x + 0.2f;  // beside the fighter, reaching its body bone
    p.centre[1] = at.y;
    p.centre[2] = at.z;
    p.centre[3] = 1.0f;
    p.radius = p.maxRadius = 2.0f;
    p.life = 1.0f;
    p.damage = 20;
    ASSERT_NE(CGimAreaDamage::Create(root, &p, 3, 0, 1), nullptr);
    stepper.Step(2);
    EXPECT_EQ(PlayerStatus::GetLife(0), 100);  // taken in the fighter's step, shown from the next frame
    NextFrame();
    EXPECT_LT(PlayerStatus::GetLife(0), 100);
}

// The tutorial's stage in its two files: the player is made with the
// scene's own file, the lessons load the second. The player notes a cover
// under fire only among the covers its slot had when it was made; at its
// second cover, once the surprise lesson marks every gimmick, the small
// wall beside it makes it one, and the player notes it.
TEST_F(CoverFighterTest, TheTutorialPlayerNotesItsSecondCoverOnceTheStagesGimmicksAreMarked) {
    auto load = [&](const char* name) {
        const std::vector<uint8_t> bytes = ToolSampleTutorialMxe(name);
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        return loader && loader->LoadBytes(name, bytes.data(), bytes.size()) == 1;
    };
    ASSERT_TRUE(load("tutorial1.mxe"));
    ASSERT_EQ(CGimMgr::GetListCount(1), 2);
    KindZp* zp = MakeModelZp(0, 0, 0.0f, 0.0f);  // player 0, slot 1
    ASSERT_NE(zp, nullptr);
    ASSERT_TRUE(load("tutorial2.mxe"));
    EXPECT_EQ(CGimMgr::GetListCount(2), 2);
    zp->Restart(SZpRestart{7, 2, 2, 0, 0});  // at its second cover
    ASSERT_NE(zp->GetBase(), nullptr);
    EXPECT_EQ(zp->GetBase()->GetHideId(), 2);
    const auto frame = [&] {
        NextFrame();
        stepper.Step(1);
    };
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(zp->IsBaseState());
    EXPECT_FALSE(zp->IsNoteGimmick()) << "noted before anything was marked";
    for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) CGimMgr::GetAt(i)->SetMarked(1);
    bool noted = false;
    for (int i = 0; i < 5 && !noted; ++i) {
        frame();
        noted = zp->IsNoteGimmick();
    }
    EXPECT_TRUE(noted);
}

}  // namespace
