// The Hong Kong bomb's scene end to end: the sample placement
// (kToolHongKongBombFile) on the stage driver, player 0's gun-controlled
// fighter of the fighter kit and the gun on the software board's JVS node.
// Every frame the test points the gun at what it wants cut, the board I/O
// exchange carries the inputs in and the fighter's gun controller shoots
// through the camera: cutting the parts in order clears the scene with
// reason 13, shooting the detonator fails it with reason 7.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "game/app_math.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_shot_target.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "tools/sample_stage_banks.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_placements.h"
#include "tests/game/stage/gun_run_fixture.h"
#include "tests/support/trace_on.h"

namespace {

class BombGunRunTest : public GunRunTest {
protected:
    void SetUp() override {
        GunRunTest::SetUp();
        for (int32_t n = 0; n < PLAY_SCENE_COUNT && m_Scene < 0; ++n) {
            const SPlaySceneDesc* d = PlayScene::GetDesc(n);
            if (d && d->file1 && std::string(d->file1) == kToolHongKongBombFile) m_Scene = n;
        }
        ASSERT_GE(m_Scene, 0);
        // The bomb's models and colliders (470) and its effects (466).
        ASSERT_NO_FATAL_FAILURE(StartCabinet({470, 466}, 466, m_Scene));
    }

    // The world point at the middle of the bomb's collider (1 detonator,
    // 2 + k part k), as placed and turned with the bomb.
    static xgVec3 Aim(const CGimHongkongBomb* bomb, int32_t collider) {
        const CCollNode* node = bomb->GetCollider(collider);
        return node ? node->GetBoundCentre() : xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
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

    // The gunner at its cover, the camera 90 in front of the bomb (its
    // front turned towards -z in the sample file), the bomb placed and
    // counting down on a 15 s stage timer.
    CGimHongkongBomb* Start() {
        if (!m_Field.AddStageBox(xgVec3{-250, -10, -200, 1}, xgVec3{200, 0, 200, 1})) return nullptr;
        if (!m_Field.LoadCovers({{1, 1, 100.0f, 0.0f, 80.0f}})) return nullptr;
        const float* at = kToolHongKongBombPosition;
        testkit::FighterField::LookFrom(xgVec3{at[0], at[1] + 10.0f, at[2] - 90.0f, 1.0f},
                                        xgVec3{at[0], at[1] + 10.0f, at[2], 1.0f});
        PlayerStatus::SetLife(0, 999);
        m_Gunner = m_Field.AddFighter(SZpParticipant{0, 0, 0, 0, 1, 0, 0}, 1, 6);
        if (!m_Gunner || !dynamic_cast<CZpCtrlGun*>(m_Gunner->GetController())) return nullptr;
        m_Gunner->SetInfiniteAmmo(1);
        if (!ToolMakeSampleMxe(m_Driver->Dirs().Fs())) return nullptr;
        CEntityLoader* loader = m_Driver->AddLoader(kToolHongKongBombFile, m_Field.Root());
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

    // The fight camera of the story scene at one of the player's covers:
    // the player's gun controller (10) has it look at the bomb's position;
    // the eye stands `back` behind the cover's stand point (away from the
    // bomb), `side` across and `up` above it, at the fight's field of view.
    // Where the running game's camera stood at the start cover: about 13
    // back, 6 across and 4 up while aiming, 28 back and 2 up while moving.
    struct SEye {
        float back, side, up;
    };
    static constexpr SEye kFightEyes[] = {
        {0.0f, 0.0f, 4.0f}, {13.0f, 6.0f, 4.0f}, {13.0f, -6.0f, 4.0f}, {28.0f, 0.0f, 2.0f}};
    static xgVec3 LookFromCover(CGimHongkongBomb* bomb, const xgVec3& stand, const SEye& e) {
        const xgVec3 at = *bomb->GetPosition();
        const float dx = at.x - stand.x, dz = at.z - stand.z;
        const float length = std::hypot(dx, dz);
        const float fx = dx / length, fz = dz / length;  // towards the bomb
        const xgVec3 eye{stand.x - e.back * fx - e.side * fz, stand.y + e.up, stand.z - e.back * fz + e.side * fx,
                         1.0f};
        testkit::FighterField::LookFrom(eye, at);
        xgCameraSetFov(CCameraMgr::GetCamera(RENDER_LAYER_MAIN), CCameraCtrl::kStartFov);
        return eye;
    }
    // The stand point of the player's (slot 1) cover `id`; null without it.
    static const xgVec3* PlayerStand(int32_t id) {
        CGimBase* cover = CGimMgr::FindInList(1, id);
        return cover ? cover->GetStandPoint() : nullptr;
    }

    testkit::ScriptedZp* m_Gunner = nullptr;
    int32_t m_Scene = -1;
};

// The scene's own cameras: from each of the player's covers of the sample
// file, the whole case stands inside the picture (as the trace and the gun
// project it) and a shot through the middle of each wire meets that wire
// first. The bomb stood at the origin on the player's own row, so the
// camera saw it edge on from below: its case ran off the top of the
// picture, its wires lined up one behind another, and a shot at a traced
// part cut the nearest wire's neighbour or nothing.
TEST_F(BombGunRunTest, FromEachOfThePlayersCoversTheWholeBombIsInViewAndEveryWireTakesItsOwnShot) {
    CGimHongkongBomb* bomb = Start();
    ASSERT_NE(bomb, nullptr);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    xgMatrix pose;
    int32_t angles[3];
    bomb->GetCollider(0)->GetAngles(angles);
    GimPoseMatrix(&pose, *bomb->GetPosition(), angles, xgVec3{1.0f, 1.0f, 1.0f, 1.0f});
    ToolCollPoint low, high;
    ToolHongKongBombBox(0, &low, &high);
    int32_t covers = 0;
    for (int32_t id = 1; id <= 5; ++id) {
        const xgVec3* stand = PlayerStand(id);
        if (!stand) continue;
        ++covers;
        for (const SEye& e : kFightEyes) {
            SCOPED_TRACE(testing::Message() << "cover " << id << " eye back " << e.back << " side " << e.side);
            const xgVec3 eye = LookFromCover(bomb, *stand, e);
            XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
            for (int corner = 0; corner < 8; ++corner) {
                const xgVec3 local{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                   corner & 4 ? high.z : low.z, 1.0f};
                xgVec3 world;
                xgMatrixTransformPoint(&world, &pose, &local);
                const float point[3] = {world.x, world.y, world.z};
                int32_t x = -1, y = -1;
                ASSERT_TRUE(AppProjectToScreen(&x, &y, camera, point)) << "corner " << corner;
                EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height)
                    << "corner " << corner << " of the case at " << x << " " << y;
            }
            for (int32_t k = 0; k < GIM_HONGKONG_BOMB_PARTS; ++k) {
                CCollNode* wire = bomb->GetCollider(2 + k);
                ASSERT_NE(wire, nullptr);
                const xgVec3 middle = wire->GetBoundCentre();
                SShotRecord shot{};
                shot.damage = 1.0f;
                SCollRay ray;
                ray.origin = eye;
                ray.direction = xgVec3{middle.x - eye.x, middle.y - eye.y, middle.z - eye.z, 0.0f};
                SCollHit hit{};
                CCollShotTarget* target = nullptr;
                ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1) << "part " << k;
                EXPECT_EQ(target, wire) << "the shot at part " << k << " met another target first";
            }
        }
    }
    EXPECT_EQ(covers, 5);
}

// From the player's start cover, with the fight camera where the running
// game has it while aiming, the gun cuts the parts in the order the bomb
// asks and the scene clears.
TEST_F(BombGunRunTest, TheGunAtThePlayersStartCoverDefusesTheBomb) {
    CGimHongkongBomb* bomb = Start();
    ASSERT_NE(bomb, nullptr);
    const SPlaySceneEntry* player = PlayScene::GetEnemyEntry(m_Scene, 1, 0);
    ASSERT_NE(player, nullptr);
    const xgVec3* stand = PlayerStand(player->startPoint);
    ASSERT_NE(stand, nullptr);
    LookFromCover(bomb, *stand, kFightEyes[1]);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    int32_t pulls = 0;
    for (int frame = 0; frame < 800 && PlayScene::GetState() == 2; ++frame) {
        const uint32_t front = bomb->GetStep(0) & bomb->GetFlags();
        float x = 0.0f, y = 0.0f;
        const bool seen = front && ScreenPoint(Aim(bomb, 2 + __builtin_ctz(front)), &x, &y) && x >= 0.0f &&
                          x < float(width) && y >= 0.0f && y < float(height);
        pulls += PlayGunFrame(seen, x, y, 1).pulled ? 1 : 0;
    }
    EXPECT_EQ(bomb->GetBombState(), CGimHongkongBomb::kDefused);
    EXPECT_EQ(bomb->GetProgress(), 8);
    EXPECT_GE(pulls, 8);
    EXPECT_EQ(PlayScene::GetClearReason(), 13);
}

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
