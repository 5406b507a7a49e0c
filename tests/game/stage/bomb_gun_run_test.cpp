// The Hong Kong bomb's scene end to end: the sample placement
// "mid_2_02_zp01_ex.mxe" on the stage driver, player 0's gun-controlled
// fighter of the fighter kit and the gun on the software board's JVS node.
// Every frame the test points the gun at what it wants cut, the board I/O
// exchange carries the inputs in and the fighter's gun controller shoots
// through the camera: cutting the parts in order clears the scene with
// reason 13, shooting the detonator fails it with reason 7.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>


#include "game/stage/game_timer.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "tools/sample_stage_banks.h"
#include "tools/coll_mesh_writer.h"
#include "tests/game/stage/gun_run_fixture.h"
#include "tests/support/trace_on.h"

namespace {

class BombGunRunTest : public GunRunTest {
protected:
    void SetUp() override {
        GunRunTest::SetUp();
        for (int32_t n = 0; n < PLAY_SCENE_COUNT && m_Scene < 0; ++n) {
            const SPlaySceneDesc* d = PlayScene::GetDesc(n);
            if (d && d->file1 && std::string(d->file1) == "mid_2_02_zp01_ex.mxe") m_Scene = n;
        }
        ASSERT_GE(m_Scene, 0);
        // The bomb's models and colliders (470) and its effects (466).
        ASSERT_NO_FATAL_FAILURE(StartCabinet({470, 466}, 466, m_Scene));
    }

    // The world point at the middle of the front face of the bomb's
    // collider (0 body, 1 detonator, 2 + k part k).
    static xgVec3 Aim(const CGimHongkongBomb* bomb, int32_t collider) {
        ToolCollPoint min, max;
        ToolHongKongBombBox(collider, &min, &max);
        const xgVec3* at = const_cast<CGimHongkongBomb*>(bomb)->GetPosition();
        return xgVec3{at->x + (min.x + max.x) / 2.0f, at->y + (min.y + max.y) / 2.0f, at->z + max.z, 1.0f};
    }

    // Runs frames pointing the gun at what pick() names (-1: off screen) and
    // pulling once the gun has settled there, until the scene ends; the
    // pulls made.
    template <class Pick>
    int32_t Shoot(CGimHongkongBomb* bomb, Pick pick, int frames) {
        int32_t pulls = 0;
        for (int frame = 0; frame < frames && PlayScene::GetState() == 2; ++frame) {
            const int32_t target = pick();
            float x = 0.0f, y = 0.0f;
            const bool seen = target >= 0 && ScreenPoint(Aim(bomb, target), &x, &y);
            pulls += PlayGunFrame(seen, x, y, 1).pulled ? 1 : 0;
        }
        return pulls;
    }

    // The gunner at its cover, the camera in front of the bomb, the bomb
    // placed and counting down on a 15 s stage timer.
    CGimHongkongBomb* Start() {
        if (!m_Field.AddStageBox(xgVec3{-250, -10, -200, 1}, xgVec3{200, 0, 200, 1})) return nullptr;
        if (!m_Field.LoadCovers({{1, 1, 100.0f, 0.0f, 80.0f}})) return nullptr;
        testkit::FighterField::LookFrom(xgVec3{0.0f, 20.0f, 90.0f, 1.0f}, xgVec3{0.0f, 20.0f, 0.0f, 1.0f});
        PlayerStatus::SetLife(0, 999);
        m_Gunner = m_Field.AddFighter(SZpParticipant{0, 0, 0, 0, 1, 0, 0}, 1, 6);
        if (!m_Gunner || !dynamic_cast<CZpCtrlGun*>(m_Gunner->GetController())) return nullptr;
        m_Gunner->SetInfiniteAmmo(1);
        if (!ToolMakeSampleMxe(m_Driver->Dirs().Fs())) return nullptr;
        CEntityLoader* loader = m_Driver->AddLoader("mid_2_02_zp01_ex.mxe", m_Field.Root());
        if (!loader) return nullptr;
        FeedBoardEveryFrame();
        CGimHongkongBomb* bomb = nullptr;
        for (int i = 0; i < 5 && !bomb; ++i) {
            m_Field.Play(1);
            for (ApTask* child : testkit::StageDriver::Children(loader))
                if (auto* b = dynamic_cast<CGimHongkongBomb*>(child)) bomb = b;
        }
        if (!bomb) return nullptr;
        GameTimerSetLimit(15.0f);
        GameTimerStart();
        PlayScene::SetSubIndex(1);
        m_Field.Play(2);
        return bomb->GetBombState() == CGimHongkongBomb::kCounting ? bomb : nullptr;
    }

    testkit::ScriptedZp* m_Gunner = nullptr;
    int32_t m_Scene = -1;
};

TEST_F(BombGunRunTest, CuttingThePartsInOrderWithTheGunClearsTheSceneWithThirteen) {
    CGimHongkongBomb* bomb = Start();
    ASSERT_NE(bomb, nullptr);
    // The lowest armed part of the front step.
    const int32_t pulls = Shoot(
        bomb,
        [bomb] {
            const uint32_t front = bomb->GetStep(0) & bomb->GetFlags();
            return front ? 2 + __builtin_ctz(front) : -1;
        },
        800);
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kDefused);
    EXPECT_EQ(bomb->GetProgress(), 8);
    EXPECT_GE(pulls, 8);
    EXPECT_EQ(PlayScene::GetState(), 0);
    EXPECT_EQ(PlayScene::GetClearReason(), 13);
    EXPECT_GE(m_Gunner->GetPickedShots(), 8);
}

TEST_F(BombGunRunTest, ShootingTheDetonatorFailsTheSceneWithSeven) {
    CGimHongkongBomb* bomb = Start();
    ASSERT_NE(bomb, nullptr);
    const int32_t pulls = Shoot(
        bomb, [] { return 1; }, 300);
    EXPECT_GE(pulls, 1);
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kExploded);
    EXPECT_EQ(bomb->GetProgress(), 0);
    EXPECT_EQ(PlayScene::GetState(), 1);
    EXPECT_EQ(PlayScene::GetFailReason(), 7);
}

// With tracing on the bomb tells the screen points of the parts to cut now
// and each cut, as the other mission objects do: a gun led only by those
// lines (as the story player is) defuses it and never meets the detonator
// or a part outside the step.
TEST_F(BombGunRunTest, AGunLedByTheTracedPartsDefusesTheBomb) {
    CGimHongkongBomb* bomb = Start();
    ASSERT_NE(bomb, nullptr);
    const testkit::TraceOn tracing;
    std::set<int32_t> told, cut;
    bool aimed = false;
    float x = 0.0f, y = 0.0f;
    for (int frame = 0; frame < 1200 && PlayScene::GetState() == 2; ++frame) {
        testing::internal::CaptureStderr();
        PlayGunFrame(aimed, x, y, 1);
        const std::string printed = testing::internal::GetCapturedStderr();
        std::istringstream lines(printed);
        bool seen = false;
        for (std::string line; std::getline(lines, line);) {
            unsigned key = 0;
            int px = 0, py = 0, life = 0;
            const size_t at = line.find("trace object ");
            if (at == std::string::npos) continue;
            if (std::sscanf(line.c_str() + at, "trace object %u aim %d %d", &key, &px, &py) == 3) {
                const int32_t k = int32_t(key - bomb->PartTraceKey(0));
                ASSERT_TRUE(k >= 0 && k < GIM_HONGKONG_BOMB_PARTS) << line;
                EXPECT_TRUE((bomb->GetStep(0) & bomb->GetFlags()) >> k & 1u) << "a part outside the step told: " << k;
                told.insert(k);
                if (!seen) x = float(px), y = float(py), aimed = true;
                seen = true;
            } else if (std::sscanf(line.c_str() + at, "trace object %u life %d", &key, &life) == 2) {
                EXPECT_EQ(life, 0);
                EXPECT_TRUE(cut.insert(int32_t(key - bomb->PartTraceKey(0))).second) << "cut twice: " << line;
                if (!seen) aimed = false;  // its place now shows the body behind it
            }
        }
    }
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kDefused);
    EXPECT_EQ(bomb->GetProgress(), 8);
    EXPECT_EQ(told.size(), 8u);
    EXPECT_EQ(cut, told);
    EXPECT_EQ(PlayScene::GetClearReason(), 13);
}

}  // namespace
