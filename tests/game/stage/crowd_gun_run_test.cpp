// The crowd scene end to end: the sample placement "stage_desert_02.mxe" on
// the stage driver, player 0's gun-controlled fighter of the fighter kit,
// and the gun itself on the software board's JVS node. Every frame the test
// points the gun at a live soldier, the board I/O exchange carries the node's
// inputs in, the link data block samples them, and the fighter's gun
// controller shoots through the camera; thirty kills clear the scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "game/stage/gim_enemys.h"
#include "tests/game/stage/gun_run_fixture.h"
#include "tests/support/trace_on.h"
#include "tools/sample_placements.h"

namespace {

class CrowdGunRunTest : public GunRunTest {
protected:
    void SetUp() override {
        GunRunTest::SetUp();
        // The soldier (motions 143, skinned model 144) and its effects (320).
        ASSERT_NO_FATAL_FAILURE(StartCabinet({143, 144, 320}, 320, 2));
    }

    // A live soldier standing well inside the screen, at the middle of its
    // cylinder; null when none is.
    static CGimEnemysUnit* Target(CGimEnemys* crowd, float* x, float* y) {
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
            CGimEnemysUnit* unit = crowd->GetUnit(i);
            if (!unit->active || unit->action == GIM_ENEMYS_DYING || !unit->cylinder) continue;
            const xgVec3 at{unit->collider.m[12], unit->collider.m[13] + 5.0f, unit->collider.m[14], 1.0f};
            if (ScreenPoint(at, x, y) && *x > 20.0f && *x < float(width - 20) && *y > 20.0f && *y < float(height - 20))
                return unit;
        }
        return nullptr;
    }
};

TEST_F(CrowdGunRunTest, AGunFedThroughTheBoardShootsThirtySoldiersAndClearsTheScene) {
    // Player 0's fighter at its cover east of the crowd's spawn points, on a
    // floor; the main camera behind it looks west over the whole crowd.
    ASSERT_TRUE(m_Field.AddStageBox(xgVec3{-250, -10, -200, 1}, xgVec3{200, 0, 200, 1}));
    ASSERT_TRUE(m_Field.LoadCovers({{1, 1, 100.0f, 0.0f, -10.0f}}));
    // (The sample soldier's walk has no root movement, so reinforcements of
    // group 0 stay where they come in, at (-300, 0, -300).)
    testkit::FighterField::LookFrom(xgVec3{600.0f, 150.0f, -50.0f, 1.0f}, xgVec3{-100.0f, 0.0f, -50.0f, 1.0f});
    PlayerStatus::SetLife(0, 999);
    testkit::ScriptedZp* gunner = m_Field.AddFighter(SZpParticipant{0, 0, 0, 0, 1, 0, 0}, 1, 6);
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(dynamic_cast<CZpCtrlGun*>(gunner->GetController()), nullptr);
    gunner->SetInfiniteAmmo(1);

    ASSERT_TRUE(ToolMakeSampleMxe(m_Driver->Dirs().Fs()));
    CEntityLoader* loader = m_Driver->AddLoader("stage_desert_02.mxe", m_Field.Root());
    ASSERT_NE(loader, nullptr);
    CGimEnemys* crowd = nullptr;
    FeedBoardEveryFrame();
    for (int i = 0; i < 5 && !crowd; ++i) {
        m_Field.Play(1);
        for (ApTask* child : testkit::StageDriver::Children(loader))
            if (auto* c = dynamic_cast<CGimEnemys*>(child)) crowd = c;
    }
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);  // the scene is under way: reinforcements come

    int32_t defeated = 0, target = 0;
    int32_t pulls = 0, onTarget = 0;
    // With tracing on the crowd tells where its soldiers stand on the
    // screen and when one falls, as the other mission objects do.
    const testkit::TraceOn tracing;
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 6000 && PlayScene::GetClearReason() == 0; ++frame) {
        PlayerStatus::SetLife(0, 999);  // the crowd shoots back; the run is about the gun
        float x = 0.0f, y = 0.0f;
        const CGimEnemysUnit* unit = Target(crowd, &x, &y);
        const SGunFrame gun = PlayGunFrame(unit != nullptr, x, y, 2);
        onTarget += gun.settled ? 1 : 0;
        pulls += gun.pulled ? 1 : 0;
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    std::set<unsigned> aimed;
    int fallen = 0;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        unsigned key = 0;
        int x = 0, y = 0, life = 0;
        const size_t at = line.find("trace object ");
        if (at == std::string::npos) continue;
        if (std::sscanf(line.c_str() + at, "trace object %u aim %d %d", &key, &x, &y) == 3) aimed.insert(key);
        if (std::sscanf(line.c_str() + at, "trace object %u life %d", &key, &life) == 2 && life == 0) {
            EXPECT_TRUE(aimed.count(key)) << "a soldier fell that was never told on the screen: " << key;
            ++fallen;
        }
    }
    EXPECT_GE(aimed.size(), 10u);  // the first wave at least, each soldier under its own key
    EXPECT_EQ(fallen, 30);         // one line a kill
    crowd->GetCounts(&defeated, &target);
    EXPECT_GT(onTarget, 0);
    EXPECT_EQ(target, 30);
    EXPECT_EQ(defeated, 30) << pulls << " pulls";
    EXPECT_LE(defeated, pulls);  // no soldier fell but to a pull of the trigger
    EXPECT_EQ(crowd->GetSpawned(), 30);
    EXPECT_EQ(PlayScene::GetClearReason(), 10);
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
    // Every kill was a shot of the fighter that picked a soldier.
    EXPECT_GE(gunner->GetPickedShots(), 30);
}

}  // namespace
