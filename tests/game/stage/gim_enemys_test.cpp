// The enemy crowd (seeded): the first ten units and the reinforcements with
// their limits, one-hit kills and the clear on the 30th, the counts, the
// visible word, the shot timing by units left, the aiming motion and the
// shot warning, the row byte from the other cabinet, and bad records.
#include <algorithm>
#include <cmath>

#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/hud/hud_mission_arrow.h"
#include "game/stage/play_root_query.h"
#include "game/stage/gim_enemys.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_system.h"
#include "tests/game/stage/gim_fixture.h"
#include "tests/support/graphics_session.h"
#include "tests/support/print_capture.h"
#include "tools/sample_chara.h"

namespace {

class GimEnemysTest : public GimTest {
protected:
    void SetUp() override {
        GimTest::SetUp();
        for (int32_t id : {143, 144, 160, 320}) {
            ASSERT_NO_FATAL_FAILURE(WriteSampleBank(id));
            ASSERT_NO_FATAL_FAILURE(LoadBank(id));
        }
        CAvpDiamanteCache::Add(320, 0, 1);
        GameState::SetByte(SHARED_PLAY_KIND, 0);
        GameState::SetByte(SHARED_CHARACTER, 0);
        PlayScene::Start(2);
        PlayScene::SetSubIndex(-1);
        xgSrand(7);
        player = MakeZp(Participant(0, 0, 1));
        const xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        player->SetPosition(&at);
    }
    CGimEnemys* MakeCrowd(int32_t visible = 1) {
        auto* crowd = dynamic_cast<CGimEnemys*>(
            PlaceEntity("CGimEnemys", {ToolMxeBaseBlockBytes({}), ToolMxeCrowdBlockBytes({visible})}));
        if (!crowd || !stepper.StepUntil([&] { return crowd->GetStep() == 1; }, 3)) return nullptr;
        return crowd;
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    // Shoots the first live unit that is not dying; false when none.
    bool ShootOne(CGimEnemys* crowd) {
        for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
            CGimEnemysUnit* unit = crowd->GetUnit(i);
            if (unit->active && unit->action != GIM_ENEMYS_DYING && unit->cylinder)
                return HitTarget(reinterpret_cast<CCollShotTarget*>(unit->cylinder), 1.0f);
        }
        return false;
    }
    static int32_t Count(CGimEnemys* crowd, bool (*test)(const CGimEnemysUnit&)) {
        int32_t n = 0;
        for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) n += test(*crowd->GetUnit(i)) ? 1 : 0;
        return n;
    }
    TestZp* player = nullptr;
};

TEST_F(GimEnemysTest, TenUnitsAtProgressZeroThenReinforcementsWithinTheirLimits) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    Frame(5);
    EXPECT_EQ(crowd->GetSpawned(), 0);  // the scene has not begun
    PlayScene::SetSubIndex(0);
    Frame();
    EXPECT_EQ(crowd->GetStep(), 2);
    EXPECT_TRUE(crowd->IsPosed());  // the sample soldier in client memory
    // Four tries in group 0 and six in group 3; group 0 has three points, so
    // the fourth finds none and nothing is counted for it.
    EXPECT_EQ(crowd->GetSpawned(), 9);
    EXPECT_EQ(crowd->GetAlive(), 9);
    int32_t byGroup[4] = {};
    for (int32_t p = 0; p < GIM_ENEMYS_POINTS; ++p)
        if (crowd->IsPointTaken(p)) ++byGroup[GimEnemysPoint(p)->group];
    EXPECT_EQ(byGroup[0], 3);
    EXPECT_EQ(byGroup[3], 6);
    Frame(120);
    EXPECT_EQ(crowd->GetSpawned(), 9);  // no reinforcements at progress 0
    PlayScene::SetSubIndex(1);
    int32_t mostAlive = 0;
    for (int i = 0; i < 1200; ++i) {
        Frame();
        mostAlive = std::max(mostAlive, crowd->GetAlive());
        // A kill now and then keeps the reinforcements coming.
        if (i % 20 == 0) ShootOne(crowd);
        ASSERT_LE(crowd->GetSpawned(), 30);
    }
    EXPECT_LE(mostAlive, 15);
    EXPECT_EQ(crowd->GetSpawned(), 30);
}

TEST_F(GimEnemysTest, OneHitKillsAndTheThirtiethKillClearsTheScene) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);
    Frame();
    ASSERT_GT(crowd->GetAlive(), 0);
    ASSERT_TRUE(ShootOne(crowd));
    Frame();
    int32_t defeated = -1, target = -1;
    crowd->GetCounts(&defeated, &target);
    EXPECT_EQ(defeated, 1);
    EXPECT_EQ(target, 30);
    EXPECT_EQ(Count(crowd, [](const CGimEnemysUnit& u) { return u.active && u.action == GIM_ENEMYS_DYING; }), 1);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_ENEMYS_HIT_SOUND), 1);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), GIM_ENEMYS_HIT_SOUND2), 1);
    // The dying motion, not a timer, removes it.
    const int32_t alive = crowd->GetAlive();
    ASSERT_TRUE(stepper.StepUntil([&] { return crowd->GetAlive() < alive || crowd->GetSpawned() > 10; }, 60));
    for (int i = 0; i < 4000 && defeated < 30; ++i) {
        if (defeated < 29)
            ShootOne(crowd);
        else if (i % 2 == 0) {
            EXPECT_EQ(PlayScene::GetClearReason(), 0);
            ShootOne(crowd);
        }
        Frame();
        crowd->GetCounts(&defeated, &target);
    }
    ASSERT_EQ(defeated, 30);
    EXPECT_EQ(PlayScene::GetClearReason(), 10);
    EXPECT_FLOAT_EQ(PlayScene::GetEndDelay(), 120.0f);
    EXPECT_EQ(crowd->GetSpawned(), 30);
}

TEST_F(GimEnemysTest, TheVisibleWordDecidesWhetherUnitsAreEverDrawn) {
    for (int32_t visible : {1, 0, -3}) {
        SCOPED_TRACE(visible);
        CGimEnemys* crowd = MakeCrowd(visible);
        ASSERT_NE(crowd, nullptr);
        PlayScene::SetSubIndex(0);
        Frame();
        crowd->Draw();
        EXPECT_EQ(Count(crowd, [](const CGimEnemysUnit& u) { return u.active && u.drawn; }),
                  visible > 0 ? crowd->GetAlive() : 0);
        crowd->MarkChanged();
        Frame();
    }
}

// Shot delays come from row words 10 and 11 while more than five units
// remain, from words 12 and 13 after.
TEST_F(GimEnemysTest, ShotDelaysAreShorterWithFiveOrFewerLeft) {
    GameState::SetByte(SHARED_CHARACTER, 3);
    const float* row = GimEnemysRow(3);
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);
    int32_t defeated = 0, target = 0;
    std::vector<float> early, late;
    float seen[GIM_ENEMYS_UNITS];
    std::fill(std::begin(seen), std::end(seen), -1.0f);
    for (int i = 0; i < 6000 && defeated < 30; ++i) {
        Frame();
        crowd->GetCounts(&defeated, &target);
        for (int32_t u = 0; u < GIM_ENEMYS_UNITS; ++u) {
            const CGimEnemysUnit* unit = crowd->GetUnit(u);
            if (unit->active && unit->shotDelay >= 0.0f && unit->shotTimer <= 1.0f && unit->shotDelay != seen[u]) {
                (defeated >= 25 ? late : early).push_back(unit->shotDelay);
                seen[u] = unit->shotDelay;
            }
        }
        // From the 25th kill on the units are left to plan a few shots.
        if (i % 15 == 0 && (defeated < 25 || late.size() >= 3)) ShootOne(crowd);
    }
    ASSERT_FALSE(early.empty());
    ASSERT_FALSE(late.empty()) << defeated << " defeated, " << early.size() << " early";
    for (float d : early) {
        EXPECT_GE(d, row[10]);
        EXPECT_LT(d, row[10] + row[11]);
    }
    for (float d : late) {
        EXPECT_GE(d, row[12]);
        EXPECT_LT(d, row[12] + row[13]);
    }
}

// In its last 80 frames before the shot a unit of action 16 aims (motion
// 32) at half speed; the warning blinks in the last 90 and changes model
// in the last 50.
TEST_F(GimEnemysTest, AimingMotionAndShotWarningByFramesLeft) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);
    Frame();
    CGimEnemysUnit* unit = nullptr;
    for (int32_t i = 0; i < GIM_ENEMYS_UNITS && !unit; ++i)
        if (crowd->GetUnit(i)->active) unit = crowd->GetUnit(i);
    ASSERT_NE(unit, nullptr);
    unit->action = 16;
    unit->motionNo = 31;
    unit->speed = 1.0f;
    unit->shotDelay = 300.0f;
    unit->shotTimer = 205.0f;  // 95 left, 94 after the frame: not yet
    Frame();
    EXPECT_EQ(unit->motionNo, 31);
    EXPECT_EQ(crowd->WarningModel(*unit), -1);
    unit->shotTimer = 225.0f;  // 75 left
    Frame();
    EXPECT_EQ(unit->motionNo, 32);
    EXPECT_FLOAT_EQ(unit->speed, 0.5f);
    std::vector<int32_t> models;
    for (int i = 0; i < 2; ++i) {
        models.push_back(crowd->WarningModel(*unit));
        Frame();
    }
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<int32_t>{0, 1}));
    unit->shotTimer = 260.0f;  // 40 left
    models.clear();
    for (int i = 0; i < 2; ++i) {
        models.push_back(crowd->WarningModel(*unit));
        Frame();
    }
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<int32_t>{0, 2}));
    unit->shotTimer = 299.0f;
    ASSERT_TRUE(stepper.StepUntil([&] { return crowd->GetShotPending() == 1 || unit->action != 16; }, 4));
}

// The camera looks at the active unit nearest to player 0's fighter within
// 50 along z, or 50 aside of the fighter without one; the saved point
// follows a tenth of the way each frame.
TEST_F(GimEnemysTest, CameraFocusFollowsTheNearestUnitSmoothly) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(0);
    Frame(2);
    float raw[4], saved[4];
    PlayScene::LoadVector2(raw);
    const CGimEnemysUnit* nearest = nullptr;
    float best = 1e9f;
    for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
        const CGimEnemysUnit* u = crowd->GetUnit(i);
        const float x = u->collider.m[12], z = u->collider.m[14];
        if (!u->active || z < -50.0f || z > 50.0f) continue;
        const float d = std::sqrt(x * x + z * z);
        if (d < best) best = d, nearest = u;
    }
    ASSERT_NE(nearest, nullptr);
    EXPECT_NEAR(raw[0], nearest->collider.m[12], 1e-3f);
    EXPECT_FLOAT_EQ(raw[1], 10.0f);
    EXPECT_NEAR(raw[2], nearest->collider.m[14], 1e-3f);

    // Far from every unit: the point 50 aside, approached a tenth a frame.
    PlayScene::LoadVector(saved);
    const xgVec3 away{0.0f, 0.0f, 1000.0f, 1.0f};
    player->SetPosition(&away);
    Frame();
    PlayScene::LoadVector2(raw);
    EXPECT_FLOAT_EQ(raw[0], -50.0f);
    EXPECT_FLOAT_EQ(raw[2], 1000.0f);
    float now[4];
    PlayScene::LoadVector(now);
    EXPECT_NEAR(now[2], saved[2] + 0.1f * (1000.0f - saved[2]), 1e-2f);
}

// A gun's shot finds a soldier by a pick in the shot world: rays from the
// side, from the front and from above through every live unit's collider
// pick that unit's cylinder (an upright collider, not a degenerate one), and
// the picked hit delivered kills it.
TEST_F(GimEnemysTest, ShotRaysThroughAUnitPickItsCylinderAndKillIt) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(0);
    Frame(2);
    ASSERT_GT(crowd->GetAlive(), 0);
    struct RayCase {
        const char* name;
        xgVec3 from;  // offset of the ray's origin from the collider point
    };
    const RayCase rays[] = {
        {"side", {10.0f, 3.0f, 0.0f, 1.0f}},
        {"front", {0.0f, -2.0f, 10.0f, 1.0f}},
        {"above", {0.0f, 20.0f, 0.0f, 1.0f}},
    };
    int32_t killed = 0;
    for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
        CGimEnemysUnit* unit = crowd->GetUnit(i);
        if (!unit->active || unit->action == GIM_ENEMYS_DYING || !unit->cylinder) continue;
        SCOPED_TRACE(i);
        const xgVec3 at{unit->collider.m[12], unit->collider.m[13], unit->collider.m[14], 1.0f};
        for (const RayCase& c : rays) {
            SCOPED_TRACE(c.name);
            SCollRay ray;
            ray.origin = xgVec3{at.x + c.from.x, at.y + c.from.y, at.z + c.from.z, 1.0f};
            xgVec3 direction{-c.from.x, -c.from.y, -c.from.z, 1.0f};
            xgVec3Normalize(&direction, &direction);
            direction.w = 1.0f;
            ray.direction = direction;
            SShotRecord shot{};
            SCollHit hit{};
            CCollShotTarget* found = nullptr;
            ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &found), 1);
            EXPECT_EQ(found, reinterpret_cast<CCollShotTarget*>(unit->cylinder));
        }
        SShotRecord shot{};
        shot.damage = 1.0f;
        SCollRay ray;
        ray.origin = xgVec3{at.x + 10.0f, at.y, at.z, 1.0f};
        ray.direction = xgVec3{-1.0f, 0.0f, 0.0f, 1.0f};
        SCollHit hit{};
        CCollShotTarget* found = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &found), 1);
        ASSERT_EQ(CCollShot::NotifyHit(found, &shot, &hit), 1);
        Frame();
        EXPECT_EQ(unit->action, GIM_ENEMYS_DYING);
        ++killed;
    }
    int32_t defeated = -1, target = -1;
    crowd->GetCounts(&defeated, &target);
    EXPECT_EQ(defeated, killed);
}

// The point the trace lines tell for a soldier (where a test aims and asks
// what the picture shows) lies on the figure the crowd draws: within the
// height of the sample soldier's bone boxes and beside its body's axis,
// while the units walk their motions. A point above the head showed the
// floor behind every soldier.
TEST_F(GimEnemysTest, TheTracedBodyPointLiesOnTheDrawnSoldier) {
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    ASSERT_TRUE(crowd->IsPosed());
    float low = 1e9f, high = -1e9f;
    for (int32_t code = 0; code < 15; ++code) {
        float at[3];
        ToolKindBonePlace(code, at);
        low = std::min(low, at[1]), high = std::max(high, at[1]);
    }
    PlayScene::SetSubIndex(0);
    int32_t checked = 0;
    for (int32_t frame = 0; frame < 90; frame += 30) {
        Frame(frame == 0 ? 2 : 30);
        for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i) {
            const CGimEnemysUnit* unit = crowd->GetUnit(i);
            if (!unit->active || unit->action == GIM_ENEMYS_DYING) continue;
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", unit " << i);
            const xgVec3 p = CGimEnemys::TraceBodyPoint(*unit);
            // Into the drawn figure's own frame (the draw matrix is rigid).
            const float* m = unit->draw.m;
            const float d[3] = {p.x - m[12], p.y - m[13], p.z - m[14]};
            const float local[3] = {d[0] * m[0] + d[1] * m[1] + d[2] * m[2], d[0] * m[4] + d[1] * m[5] + d[2] * m[6],
                                    d[0] * m[8] + d[1] * m[9] + d[2] * m[10]};
            EXPECT_GE(local[1], low);
            EXPECT_LE(local[1], high);
            EXPECT_LE(std::hypot(local[0], local[2]), 1.0f);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// The character byte may come from the other cabinet: outside 0-5 it reads
// row 0.
TEST_F(GimEnemysTest, ARowByteOutsideTheTableReadsRowZero) {
    EXPECT_FLOAT_EQ(GimEnemysRow(3)[10], 90.0f);
    EXPECT_FLOAT_EQ(GimEnemysRow(5)[12], 110.0f);
    for (int32_t byte : {9, -1, 6, 255}) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(GimEnemysRow(byte), GimEnemysRow(0));
        GameState::SetByte(SHARED_CHARACTER, byte);
        CGimEnemys* crowd = MakeCrowd();
        ASSERT_NE(crowd, nullptr);
        PlayScene::SetSubIndex(1);
        Frame(3);
        EXPECT_EQ(crowd->GetRow(), GimEnemysRow(0));
        crowd->MarkChanged();
        Frame();
    }
}

TEST_F(GimEnemysTest, RecordsWithoutTwoBlocksAreRefused) {
    const std::vector<uint8_t> base = ToolMxeBaseBlockBytes({});
    const std::vector<uint8_t> block = ToolMxeCrowdBlockBytes({1});
    for (const std::vector<std::vector<uint8_t>>& blocks :
         {std::vector<std::vector<uint8_t>>{base}, {base, block, block}, {}}) {
        testkit::PrintCapture capture;
        EXPECT_EQ(PlaceEntity("CGimEnemys", blocks), nullptr);
        EXPECT_EQ(capture.CountLines("CGimEnemys"), 1);
        EXPECT_EQ(CGimMgr::FindByType(GIM_ENEMYS_TYPE), nullptr);
    }
}

TEST_F(GimEnemysTest, NoUnitWithoutPlayerZerosFighter) {
    player->Kill();
    Frame();
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(1);
    Frame(40);
    EXPECT_EQ(crowd->GetSpawned(), 0);
    EXPECT_FALSE(crowd->Spawn(0, -1, 0));
}

// A unit shows while its point projects (AppProjectToScreen) within -10 % to
// 110 % of the screen's width and height: points two pixels inside and
// outside each edge, on a 4:3 and on the wide screen, through a camera at the
// origin looking down -Z (its view matrix the identity).
class GimEnemysScreenTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_View.Ok());
        m_Camera = m_View.Camera();
    }
    // The world point at depth 100 that projects to pixel (px, py).
    xgVec3 At(float px, float py) const {
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        const float c = float(int32_t(0.75f * float(width)));
        const float depth = 100.0f * xgTan(xgCameraGetFov(m_Camera) / 2);
        return xgVec3{(2.0f * px - float(width)) * depth / c, (float(height) - 2.0f * py) * depth / c, -100.0f, 1.0f};
    }

    testkit::OriginCameraSession m_View;
    XgCamera* m_Camera = nullptr;
};

TEST_F(GimEnemysScreenTest, AUnitShowsWithinTenPercentAroundTheScreen) {
    for (int32_t mode : {1, 7}) {  // 640 x 480, 1280 x 768
        AppSetScreenMode(mode);
        int32_t width = 0, height = 0;
        AppGetScreenSize(&width, &height);
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const float w = float(width), h = float(height), x0 = -0.1f * w, x1 = 1.1f * w, y0 = -0.1f * h, y1 = 1.1f * h,
                    cx = w / 2, cy = h / 2;
        struct Case {
            float px, py;
            bool shows;
        };
        for (const Case& c :
             {Case{cx, cy, true}, Case{x0 + 2, cy, true}, Case{x0 - 2, cy, false}, Case{x1 - 2, cy, true},
              Case{x1 + 2, cy, false}, Case{cx, y0 + 2, true}, Case{cx, y0 - 2, false}, Case{cx, y1 - 2, true},
              Case{cx, y1 + 2, false}, Case{x0 + 2, y0 + 2, true}, Case{x1 - 2, y1 + 2, false}}) {
            const xgVec3 p = At(c.px, c.py);
            int32_t x = 0, y = 0;
            const float q[4] = {p.x, p.y, p.z, 1.0f};
            ASSERT_EQ(AppProjectToScreen(&x, &y, m_Camera, q), 1);
            ASSERT_NEAR(float(x), c.px, 1.0f);
            ASSERT_NEAR(float(y), c.py, 1.0f);
            EXPECT_EQ(GimEnemysOnScreen(m_Camera, p), c.shows) << c.px << ", " << c.py;
        }
        // Behind the camera, or without one: not shown.
        EXPECT_FALSE(GimEnemysOnScreen(m_Camera, xgVec3{0.0f, 0.0f, 100.0f, 1.0f}));
        EXPECT_FALSE(GimEnemysOnScreen(nullptr, At(cx, cy)));
    }
}

}  // namespace

// With no unit on screen the crowd points the play root's arrows toward the
// side most of it stands on; the end of the scene hides both.
TEST_F(GimEnemysTest, ArrowsPointTowardTheCrowdUntilTheSceneEnds) {
    TMissionArrowCtrl* arrows = TMissionArrowCtrl::Create(root);
    ASSERT_NE(arrows, nullptr);
    PlayRootSetMissionArrows(arrows);
    CGimEnemys* crowd = MakeCrowd();
    ASSERT_NE(crowd, nullptr);
    PlayScene::SetSubIndex(0);
    Frame(3);
    ASSERT_TRUE(arrows->GetRight() && arrows->GetLeft());
    ASSERT_GT(crowd->GetAlive(), 0);
    int32_t ahead = 0, behind = 0;
    for (int32_t i = 0; i < GIM_ENEMYS_UNITS; ++i)
        if (const CGimEnemysUnit* u = crowd->GetUnit(i); u->active) ++(u->draw.m[14] >= 0.0f ? ahead : behind);
    // No camera here: no unit is ever on screen.
    EXPECT_EQ(arrows->GetRight()->IsVisible(), ahead < behind ? 1 : 0);
    EXPECT_EQ(arrows->GetLeft()->IsVisible(), ahead < behind ? 0 : 1);
    PlayScene::SetCleared(1, 60.0f);
    EXPECT_EQ(arrows->GetRight()->IsVisible(), 0);
    EXPECT_EQ(arrows->GetLeft()->IsVisible(), 0);
    PlayRootSetMissionArrows(nullptr);
}
