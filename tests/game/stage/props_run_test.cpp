// The stage props' sample placement files played on the stage driver with
// two fighters of the sample model and the sample stage banks, frame by
// frame as the game runs them: a seeded fight of 300 frames (shots from the
// fighters' guns at seeded places, the fighters' own moves) on the Japan,
// boss, factory, Hong Kong and subway files. Every prop class is made,
// nothing says it is not built, and the props take the fight's hits.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/effect/avp_diamante.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_statue.h"
#include "game/stage/gim_subway_board.h"
#include "game/stage/gim_table.h"
#include "game/state/play_scene.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/support/print_capture.h"
#include "tests/support/stage_driver.h"
#include "tools/sample_placements.h"
#include "tools/sample_banks.h"

namespace {

class PropsRunTest : public ModelFighterTest {
protected:
    void SetUp() override {
        hitLists[1] = {Ball(0, 0.5f)};
        ModelFighterTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Effects.Start());
        CAvpDiamanteCache::Create();
        // The props' banks as the sample tree holds them, without models.
        for (int32_t id : {161, 464, 466, 469, 470, 472, 477}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            ASSERT_NO_FATAL_FAILURE(LoadFromMemory(id, bank));
        }
        CAvpDiamanteCache::Add(466, 0, 1);
        driver = new testkit::StageDriver;
        driver->Stepper().AddSystem(system);
        ASSERT_NE(CGimMgr::Create(driver->Root()), nullptr);
        PlayScene::SetSubIndex(0);
    }
    void TearDown() override {
        delete driver;
        delete system;
        system = nullptr;
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();
        m_Effects.Stop();
        PlayScene::Start(0);
        PlayScene::SetSubIndex(0);
        ModelFighterTest::TearDown();
    }
    void Frame() {
        driver->Step();
        CCollShot::ResetHits();
        CCollBody::ResetHits();
        NextFrame();
    }
    // A shot straight down at (x, z); nothing when it meets no target.
    static void Shoot(float x, float z, float damage) {
        SShotRecord shot = collfix::Shot(0, 0, 0);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(collfix::P(x, 300.0f, z), collfix::P(0.0f, -1.0f, 0.0f));
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) == 1) CCollShot::NotifyHit(target, &shot, &hit);
    }

    testkit::StageDriver* driver = nullptr;

private:
    GameEffectRuntime m_Effects;
};

// The gimmicks under the task, at any depth, by class name (placed ones by
// their record's, made ones by their type).
void Collect(ApTask* task, std::set<std::string>* names, std::vector<CGimBase*>* all) {
    for (ApTask* child = task->GetFirstChild(); child; child = child->GetNext()) {
        if (auto* g = dynamic_cast<CGimBase*>(child)) {
            all->push_back(g);
            if (g->GetClassName()) names->insert(g->GetClassName());
            if (dynamic_cast<CGimSubwayBoardPart*>(g)) names->insert("CGimSubwayBoardPart");
            if (dynamic_cast<CGimTablePiece*>(g)) names->insert("CGimTablePiece");
            if (dynamic_cast<CGimStatuePart*>(g)) names->insert("CGimStatuePart");
        }
        Collect(child, names, all);
    }
}

TEST_F(PropsRunTest, ASeededFightOnEveryPropFileMakesEveryClassAndHitsThem) {
    ASSERT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
    testkit::PrintCapture capture;
    PlayScene::Start(29);  // the outdoor machine's scheduled scene for the zp02 file
    ASSERT_NE(driver->Timer(), nullptr);
    GameTimerSetLimit(60.0f);
    GameTimerStart();
    PlayScene::SetSubIndex(1);
    std::vector<CEntityLoader*> loaders;
    for (const char* name : {"stage_japan_01.mxe", "mid_9_01.mxe", "stage_factory_01.mxe", "mid_2_01_zp01.mxe",
                             "mid_2_02_zp02.mxe", "mid_6_01_zp02.mxe"})
        loaders.push_back(driver->AddLoader(name));
    CZp* first = MakeModelZp(0, 0, -10.0f, -20.0f);
    CZp* second = MakeModelZp(1, 1, 10.0f, 20.0f);
    ASSERT_TRUE(first && second);
    xgSrand(59);
    int32_t hpBefore = 0;
    for (int frame = 0; frame < 300; ++frame) {
        if (frame == 10) {
            // Everything is made and running: take the sum of hit points.
            std::set<std::string> names;
            std::vector<CGimBase*> all;
            Collect(driver->Root(), &names, &all);
            for (CGimBase* g : all) hpBefore += g->GetHp() > 0 ? g->GetHp() : 0;
        }
        for (int s = 0; s < 3; ++s) Shoot(xgRandf(160.0f) - 80.0f, xgRandf(200.0f) - 100.0f, 1.0f + xgRandf(4.0f));
        if (frame % 50 == 0) first->RequestAction(xgRand(4));
        Frame();
    }
    std::set<std::string> names;
    std::vector<CGimBase*> all;
    Collect(driver->Root(), &names, &all);
    for (const char* name : {"CGimTable", "CGimBottle", "CGimDish", "CGimChair", "CGimStatue", "CGimStatuePart",
                             "CGimLiftBoard", "CGimFactoryRing", "CGimFactoryBelt", "CGimOutdoorMachine",
                             "CGimHKBgWall", "CGimSubwayBoard", "CGimSubwayBoardPart"})
        EXPECT_EQ(names.count(name), 1u) << name;
    int32_t hpAfter = 0;
    for (CGimBase* g : all) hpAfter += g->GetHp() > 0 ? g->GetHp() : 0;
    EXPECT_LT(hpAfter, hpBefore);  // the fight wore them down
    EXPECT_EQ(capture.CountLines("is not built yet"), 0);
    for (CEntityLoader* loader : loaders) EXPECT_NE(loader->GetImage(), nullptr);
}

}  // namespace
