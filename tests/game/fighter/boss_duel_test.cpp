// The boss in a duel against the scripted gun fighter on the sample boss
// banks and stage: placement and chained moves of every variant, variant
// 1's satellite laser striking the opponent on its frame, shots bringing
// the damage reactions and the lose, the trace repeating under a seed, and
// the sample boss seen upright and large from its scene's player cover,
// with a gun-hit sphere on every part it draws, and whole in the fight's
// own view from either cover of its scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/camera/camera_view.h"
#include "game/collision/coll_shot_target.h"
#include "game/net/net_link_data.h"
#include "game/state/play_scene.h"
#include "graphics/xg_object.h"
#include "tests/game/fighter/boss_duel_fixture.h"

namespace {

class BossDuel : public BossDuelTest {};

// What the boss and its drones name in the sample banks is there, of the
// kind they load it as.
TEST_F(BossDuel, SampleBanksHoldTheItemsTheBossAndItsDronesName) {
    for (int32_t id = 101; id <= 103; ++id) {
        auto* figure = static_cast<XgObject*>(CDataBank::GetModel(id, 0));
        ASSERT_NE(figure, nullptr) << id;
        EXPECT_EQ(xgObjectGetNodeCount(figure), int32_t(SAMPLE_BOSS_BONES)) << id;
        EXPECT_NE(CDataBank::GetModel(id, 1), nullptr) << id;
    }
    constexpr int32_t kCommon = SAMPLE_BOSS_COMMON_BANK;
    EXPECT_EQ(CDataBank::GetEntryType(kCommon, 0), DBE_ABDA);
    EXPECT_EQ(CDataBank::GetEntryType(kCommon, 1), DBE_ABRS);
    for (int32_t entry : {2, 3}) EXPECT_EQ(CDataBank::GetEntryType(kCommon, entry), DBE_HBCL) << entry;
    for (int32_t model : {1, 3, 5}) EXPECT_NE(CDataBank::GetModel(kCommon, model), nullptr) << model;
    auto* drone = static_cast<XgObject*>(CDataBank::GetModel(kCommon, 3));
    ASSERT_NE(drone, nullptr);
    // The highest drone node named: launcher 37.
    EXPECT_GE(xgObjectGetNodeCount(drone), 38);
    std::vector<int32_t> motions = {10, 12, 13, 14, 15, 16, 37, 38, 39, 40, 41, 43};
    for (int32_t m = 17; m <= 33; ++m) motions.push_back(m);
    for (int32_t m : motions) {
        EXPECT_EQ(CDataBank::GetEntryType(kCommon, m), DBE_HMOT) << m;
        EXPECT_GT(ToolSampleBossMotionLength(m), 0.0f) << m;
    }
    for (int32_t item = 51; item <= 72; ++item) {
        CCollNode* node = CCollNode::CreateByItem(kCommon, item);
        EXPECT_NE(node, nullptr) << item;
        if (node) node->Detach();
    }
}

// Every box the sample boss figure draws (one a bone, at its place) has a
// gun-hit sphere round it, and the head point's bone has one: a shot on
// any drawn part counts, one on the head as the head.
TEST(SampleBossShapes, EveryDrawnBoxHasAGunHitSphereThatCoversIt) {
    const std::vector<ToolHitShape> shapes = ToolSampleBossGunShapes();
    const float halfDiagonal = 0.5f * std::sqrt(3.0f) * SAMPLE_BOSS_SCALE;
    for (int32_t bone = 0; bone < int32_t(SAMPLE_BOSS_BONES); ++bone) {
        float box[3];
        ToolSampleBossBonePlace(bone, box);
        bool covered = false;
        for (const ToolHitShape& s : shapes) {
            float at[3];
            ToolSampleBossBonePlace(s.bone, at);
            const float d = std::sqrt((at[0] - box[0]) * (at[0] - box[0]) + (at[1] - box[1]) * (at[1] - box[1]) +
                                      (at[2] - box[2]) * (at[2] - box[2]));
            covered |= s.type == 0 && d + halfDiagonal <= s.size8 + 1e-4f;
        }
        EXPECT_TRUE(covered) << "bone " << bone;
    }
    bool head = false;
    for (const ToolHitShape& s : shapes) head |= s.bone == BossParam().pointBones[2];
    EXPECT_TRUE(head);
}

TEST_F(BossDuel, EachVariantStartsAtItsFirstMovePointAndChainsMoves) {
    for (int32_t variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        if (variant) Rebuild();
        Seed(3);
        ASSERT_NO_FATAL_FAILURE(MakeDuel(variant, 0, 5000));
        const SBossMovePoint first = boss->GetMovePoints()[0];
        xgVec3 at;
        boss->CalcPosition(&at);
        EXPECT_FLOAT_EQ(at.x, first.x);
        EXPECT_FLOAT_EQ(at.z, first.z);
        Run(4000);
        // Every move leaves the point it started from; several follow.
        std::vector<int32_t> points;
        for (const BossDuelFrame& f : bossTrace)
            if (points.empty() || points.back() != f.movePoint) points.push_back(f.movePoint);
        EXPECT_GE(points.size(), 4u);
        std::set<int32_t> distinct(points.begin(), points.end());
        EXPECT_GE(distinct.size(), 3u);
        // Only moves (and no laser at level 0); the boss arrives where it went.
        for (const BossDuelFrame& f : bossTrace) EXPECT_NE(f.subState, CBoss::kSatelliteLaser);
        const BossDuelFrame& last = bossTrace.back();
        EXPECT_GT(last.y, 20.0f);
        EXPECT_EQ(last.reported, ZP_ST_JUMP_ATTACK);
    }
}

TEST_F(BossDuel, VariantOneSatelliteLaserHurtsTheOpponentOnItsFrame) {
    constexpr int32_t kLevel = 1;
    Seed(5);
    ASSERT_NO_FATAL_FAILURE(MakeDuel(1, kLevel, 5000));
    const float hit = CBoss::GetLevelParams()->w[38].f + 127.0f;
    Run(2000);
    // The frame on which the laser's timer crosses its impact time.
    size_t impact = 0;
    for (size_t i = 1; i < bossTrace.size() && !impact; ++i)
        if (bossTrace[i].laserPhase == 3 && bossTrace[i].laserTimer >= hit && bossTrace[i - 1].laserTimer < hit)
            impact = i;
    ASSERT_GT(impact, 0u) << "no satellite laser in 2000 frames";
    // Nothing hurt the gun fighter before; the laser does within two frames.
    for (size_t i = 0; i < impact; ++i) ASSERT_EQ(bossTrace[i].gunLife, bossTrace[0].gunLife) << i;
    ASSERT_LT(impact + 2, bossTrace.size());
    EXPECT_LT(bossTrace[impact + 2].gunLife, bossTrace[impact - 1].gunLife);
    // One hit only: the life stays after it until a second laser.
    const int32_t after = bossTrace[impact + 2].gunLife;
    for (size_t i = impact + 2; i < bossTrace.size() && bossTrace[i].subState == CBoss::kSatelliteLaser; ++i)
        EXPECT_EQ(bossTrace[i].gunLife, after) << i;
}

TEST_F(BossDuel, ShotsBringReactionsAndFinallyTheLose) {
    for (int32_t variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        if (variant) Rebuild();
        Seed(9);
        ASSERT_NO_FATAL_FAILURE(MakeDuel(variant, 0, 60));
        // The strong shot (type 5) of weapon kind 4: a middle damage.
        gun->weaponKind = 4;
        Run(900, 15);
        ASSERT_GT(bossTrace.size(), 40u);
        // The shots took the life away.
        EXPECT_LT(bossTrace[40].bossLife, 60);
        bool reacted = false;
        size_t lost = 0;
        for (size_t i = 0; i < bossTrace.size(); ++i) {
            const BossDuelFrame& f = bossTrace[i];
            reacted |= f.reported == ZP_ST_HEAD_SHOT || f.reported == ZP_ST_GO_OFF_START ||
                       f.reported == ZP_ST_MOVE_DAMAGE || f.subState == CBoss::kMiddleDamage ||
                       f.subState == CBoss::kHeadShot;
            if (!lost && f.reported == ZP_ST_LOSE_NORMAL) lost = i;
        }
        EXPECT_TRUE(reacted);
        ASSERT_GT(lost, 0u);
        // The lose is final.
        for (size_t i = lost; i < bossTrace.size(); ++i) {
            EXPECT_EQ(bossTrace[i].subState, CBoss::kLose) << i;
            EXPECT_EQ(bossTrace[i].reported, ZP_ST_LOSE_NORMAL) << i;
        }
        EXPECT_EQ(bossTrace.back().bossState, 6);
    }
}

// The sample boss as its fight shows it: from the player's cover of its
// scene (cover 2 for variant 1's scene, cover 1 for the others), through a
// camera at eye height on the boss's body point with the fight's opening
// field of view, the boss at every move point of its variant stands upright
// (its head well above its feet) and fills a fair part of the picture, and
// shots at its body point (the one the aim trace names) and at its head
// land on it.
TEST_F(BossDuel, AtEveryMovePointTheBossStandsTallInTheFightViewAndShotsAtItsPointsLand) {
    constexpr float kEyeHeight = 18.0f;
    constexpr int32_t kOpeningFov = 6007;  // 33 degrees
    const int32_t playerCover[3] = {1, 2, 1};
    for (int32_t variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        if (variant) Rebuild();
        Seed(4);
        ASSERT_NO_FATAL_FAILURE(MakeDuel(variant, 0, 5000));
        gun = Place(gun, playerCover[variant]);
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetFov(camera, kOpeningFov);
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        const int32_t pictureHeight = int32_t(0.75f * float(width));
        for (int32_t i = 0; i < boss->GetMovePointCount(); ++i) {
            SCOPED_TRACE(i);
            const SBossMovePoint& m = boss->GetMovePoints()[i];
            const xgVec3 at{m.x, m.y, m.z, 1.0f};
            boss->SetPosition(&at);
            NextFrame();
            stepper.Step(1);
            xgVec3 stand, body, head, shin;
            gun->CalcPosition(&stand);
            boss->GetPointPosition(&body, 0);
            boss->GetPointPosition(&head, 2);
            boss->GetPointPosition(&shin, 9);
            const xgVec3 eye{stand.x, stand.y + kEyeHeight, stand.z, 1.0f};
            xgCameraSetPositionTarget(camera, &eye, &body);
            auto screen = [camera](const xgVec3& p, int32_t* x, int32_t* y) {
                const float q[4] = {p.x, p.y, p.z, 1.0f};
                return AppProjectToScreen(x, y, camera, q) != 0;
            };
            int32_t hx = 0, hy = 0, sx = 0, sy = 0;
            ASSERT_TRUE(screen(head, &hx, &hy));
            ASSERT_TRUE(screen(shin, &sx, &sy));
            // Upright and tall: the head a tenth of the picture and more
            // above the shins, more than it stands beside them.
            EXPECT_GE(sy - hy, pictureHeight / 10) << "head " << hx << " " << hy << " shin " << sx << " " << sy;
            EXPECT_GT(sy - hy, std::abs(sx - hx));
            for (const xgVec3* point : {&body, &head}) {
                int32_t x = 0, y = 0;
                ASSERT_TRUE(screen(*point, &x, &y));
                const int32_t before = PlayerStatus::GetPendingLife(kBossPlayer);
                EXPECT_NE(gun->FireAt(x, y, 0), 0) << x << " " << y;
                NextFrame();
                stepper.Step(1);
                EXPECT_LT(PlayerStatus::GetPendingLife(kBossPlayer), before) << (point == &body ? "body" : "head");
                // The reaction may carry the boss away; the next shot aims
                // from where it went.
                boss->GetPointPosition(&head, 2);
            }
        }
    }
}

// The fight's own view of each boss scene (route 0's steps 19-21, the
// boss of the scene's variant, with the stagger words of the sample tree's
// records of that boss) from either player cover: the view's eye and
// target as the camera computes them (the target 18 above the boss's body
// point plus the scene's target offset, 22 below the body in the scenes of
// variants 0 and 2), the eye the over-the-shoulder view's 12 behind the
// player's head and a shoulder width to either side it may lean out on.
// The whole boss figure shows, from the top of its highest box to the
// bottom of its lowest, its head and body point among them: with the boss
// at every move point (at the point's height and at the top of its random
// range), and on its own moves between them at the highest game level,
// where the move's wave carries it up and down by the most, while the
// player leans out aiming at it and shoots it now and then with a strong
// shot. That holds at the view's opening field of view and at every
// narrower step that hits on the damaged boss can bring (the stagger
// levels the boss's record lets it reach); the view controller of the
// player's view, run on the fight, narrows down to the narrowest of them
// while the boss reels in its middle damage, and never further.
TEST_F(BossDuel, TheFightViewShowsTheWholeBossAtEveryMovePointFromEitherCover) {
    constexpr float kShoulderBack = 12.0f;
    constexpr float kShoulderWidth = 6.0f;
    constexpr int32_t kBossScenes[3] = {19, 20, 21};
    constexpr int32_t kHighestLevel = 15;
    constexpr int32_t kMoveFrames = 1500;
    constexpr int32_t kBurstPeriod = 300, kBurstLength = 100;
    // The figure's extent above its root: every bone's box is SAMPLE_BOSS_SCALE
    // wide around the bone's place.
    float figureTop = 0.0f, figureBottom = 0.0f;
    for (int32_t bone = 0; bone < int32_t(SAMPLE_BOSS_BONES); ++bone) {
        float at[3];
        ToolSampleBossBonePlace(bone, at);
        figureTop = std::fmax(figureTop, at[1] + 0.5f * SAMPLE_BOSS_SCALE);
        figureBottom = std::fmin(figureBottom, at[1] - 0.5f * SAMPLE_BOSS_SCALE);
    }
    for (int32_t variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        for (int32_t cover = 1; cover <= 2; ++cover) {
            SCOPED_TRACE(cover);
            if (variant || cover > 1) Rebuild();
            Seed(4);
            const int32_t scene = kBossScenes[variant];
            ASSERT_EQ(PlayScene::GetKind(scene), 8 + variant);
            ASSERT_NO_FATAL_FAILURE(UseSampleBossStagger(scene));
            ASSERT_NO_FATAL_FAILURE(MakeDuel(variant, kHighestLevel, 5000));
            // The field of view of every hit step the boss can bring.
            const int32_t highestLevel = HighestBossStaggerLevel();
            std::vector<int32_t> fovs = {CCameraCtrl::kStartFov};
            for (int32_t level = 1; level <= std::min(highestLevel, 4); ++level)
                fovs.push_back(CCameraCtrl::FovGoalOfLevel(level));
            const int32_t narrowest = CCameraCtrl::FovGoalOfLevel(highestLevel);
            // The player's view controller (view 0, on player 1, the boss).
            CCameraCtrl* ctrl = CCameraCtrl::Create(root, 0);
            ASSERT_NE(ctrl, nullptr);
            ctrl->SetStart(1);
            // Story play: the link block's shared link-mode byte is 0.
            const bool ownLinkBlock = CNetLinkData::Create() != 0;
            GameState::SetByte(SHARED_PLAY_KIND, 0);
            PlayScene::Start(scene);
            const xgVec3 offset{PlayScene::GetCameraTargetOffset(scene, 0), PlayScene::GetCameraTargetOffset(scene, 1),
                                PlayScene::GetCameraTargetOffset(scene, 2), 1.0f};
            CCameraView::SetOffsets(nullptr, &offset);
            CCameraView view(0);
            XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
            int32_t width = 0, height = 0;
            AppGetScreenSize(&width, &height);
            gun = Place(gun, cover);
            int32_t misses = 0;
            auto inPicture = [&](const xgVec3& p, int32_t fov, const char* what) {
                xgCameraSetFov(camera, fov);
                const float q[4] = {p.x, p.y, p.z, 1.0f};
                int32_t x = 0, y = 0;
                const bool seen = AppProjectToScreen(&x, &y, camera, q) != 0;
                if (seen && x >= 0 && x < width && y >= 0 && y < height) return;
                if (++misses <= 8)
                    ADD_FAILURE() << what << " at " << x << " " << y << " of " << width << "x" << height << " (fov "
                                  << fov << ", point at " << p.x << " " << p.y << " " << p.z << ")";
            };
            // The view of this frame from the player's cover, leaning out on
            // either side.
            auto checkView = [&]() {
                xgVec3 root, body, head, eye, target;
                boss->CalcPosition(&root);
                boss->GetPointPosition(&body, 0);
                boss->GetPointPosition(&head, 2);
                // The target as the view computes it for the player leaning
                // out, not the one it keeps while the player is in cover.
                const int32_t flags = CCameraView::GetFlagsOf(0);
                CCameraView::SetFlagsOf(0, ~0, CAMVIEW_RECOMPUTE);
                view.GetEyeTarget(&eye, &target, 2, 0);
                CCameraView::SetFlagsOf(0, 0, flags);
                ASSERT_NEAR(target.y, body.y + 18.0f + offset.y, 0.01f) << "the view's target";
                const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
                const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
                const float nxz = std::sqrt(dx * dx + dz * dz);
                ASSERT_GT(nxz, 0.0f);
                // The side the fighter leans out on: dir turned -90 degrees about y.
                const float sideX = -dz / nxz, sideZ = dx / nxz;
                const xgVec3 top{root.x, root.y + figureTop, root.z, 1.0f};
                const xgVec3 bottom{root.x, root.y + figureBottom, root.z, 1.0f};
                for (const float lean : {-kShoulderWidth, kShoulderWidth}) {
                    const xgVec3 from{eye.x - kShoulderBack * dx / n + lean * sideX, eye.y - kShoulderBack * dy / n,
                                      eye.z - kShoulderBack * dz / n + lean * sideZ, 1.0f};
                    xgCameraSetPositionTarget(camera, &from, &target);
                    for (const int32_t fov : fovs) {
                        inPicture(top, fov, "figure's top");
                        inPicture(head, fov, "head");
                        inPicture(body, fov, "body");
                        inPicture(bottom, fov, "figure's bottom");
                    }
                }
            };
            for (int32_t i = 0; i < boss->GetMovePointCount(); ++i) {
                SCOPED_TRACE(i);
                const SBossMovePoint& m = boss->GetMovePoints()[i];
                for (const float rise : {0.0f, m.range}) {
                    const xgVec3 at{m.x, m.y + rise, m.z, 1.0f};
                    boss->SetPosition(&at);
                    NextFrame();
                    stepper.Step(1);
                    ASSERT_NO_FATAL_FAILURE(checkView());
                }
            }
            // The boss's own moves, its reactions to the shots among them:
            // the player out of cover with the gun on the boss, its strong
            // shots bringing the middle damage.
            gun->SetInfiniteAmmo(1);
            gun->SetAmmo(kMagazine);
            gun->RequestReloadWait();
            gun->weaponKind = 4;
            int32_t narrowestSeen = CCameraCtrl::kStartFov;
            int32_t damagedFrames = 0;
            for (int32_t frame = 0; frame < kMoveFrames; ++frame) {
                AimCamera();
                SZpInput in{};
                xgVec3 b;
                boss->GetPointPosition(&b, 0);
                const float q[4] = {b.x, b.y, b.z, 1.0f};
                int32_t x = 0, y = 0;
                if (AppProjectToScreen(&x, &y, camera, q)) in.x = int16_t(x), in.y = int16_t(y), in.onScreen = 1;
                gun->input = in;
                // Bursts of shots, with the boss left to move between them.
                if (frame % kBurstPeriod < kBurstLength && frame % 20 == 0) ShootBoss();
                NextFrame();
                stepper.Step(1);
                damagedFrames += boss->IsDamaged() ? 1 : 0;
                const int32_t fov = ctrl->GetCtrlFov();
                narrowestSeen = std::min(narrowestSeen, fov);
                EXPECT_GE(fov, narrowest) << "frame " << frame;
                ASSERT_NO_FATAL_FAILURE(checkView());
            }
            EXPECT_LT(PlayerStatus::GetLife(kBossPlayer), 5000) << "no shot landed";
            EXPECT_GT(damagedFrames, 0) << "the boss never counted as damaged";
            EXPECT_EQ(narrowestSeen, narrowest) << "the view's narrowest field of view";
            EXPECT_EQ(misses, 0);
            PlayScene::Reset();
            CCameraView::ResetGlobals();
            if (ownLinkBlock) CNetLinkData::Destroy();
        }
    }
}

TEST_F(BossDuel, TheTraceRepeatsUnderOneSeed) {
    auto duel = [this](uint32_t seed) {
        Seed(seed);
        MakeDuel(1, 3, 400);
        Run(900, 40);
        return BossLines();
    };
    const std::vector<std::string> first = duel(7);
    Rebuild();
    EXPECT_EQ(duel(7), first);
    Rebuild();
    EXPECT_NE(duel(8), first);
}

}  // namespace
