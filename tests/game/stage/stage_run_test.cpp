// Sample placement files played on the stage driver with fighters of the
// sample model, the sample stage banks and the gimmick manager, frame by
// frame as the game runs them: the warehouse (shots break a rock wall's
// pieces, a drum's blast hurts a fighter, a hide position follows the
// wooden box the ship's roll slides) and the crane (a fighter stands on the
// girder through its floor index and moves with it; the girder's end hurts
// the fighter riding there).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/stage/entity_loader.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/gim_case.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_iron_box.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_valve.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "tests/game/collision/coll_world_fixture.h"
#include "tests/game/effect/effect_fixture.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tests/support/stage_driver.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_placements.h"
#include "tools/sample_banks.h"

namespace {

class StageRunTest : public ModelFighterTest {
protected:
    void SetUp() override {
        hitLists[1] = {Ball(0, 0.5f)};  // the attack-hit shape blasts and touches meet
        ModelFighterTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_Effects.Start());
        CAvpDiamanteCache::Create();
        // The stage banks as the sample tree holds them, without models
        // (no graphics here); the hide positions await the common bank.
        for (int32_t id : {161, 466, 474, 475, 476, 490}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false));
            ASSERT_NO_FATAL_FAILURE(LoadFromMemory(id, bank));
        }
        CAvpDiamanteCache::Add(466, 0, 1);
        driver = new testkit::StageDriver;
        driver->Stepper().AddSystem(system);  // the fighters step in the same frames
        ASSERT_NE(CGimMgr::Create(driver->Root()), nullptr);
        PlayScene::SetSubIndex(0);
        GameState::SetByte(SHARED_AREA, 0);  // the warehouse: its drums read bank 475
    }
    void TearDown() override {
        delete driver;  // the loaders, their gimmicks and the manager
        delete system;  // the fighters
        system = nullptr;
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();
        m_Effects.Stop();
        PlayScene::SetSubIndex(0);
        ModelFighterTest::TearDown();
    }

    // The sample tree's placement files written into the driver's data
    // tree, one of them loaded on the next frame.
    CEntityLoader* Load(const std::string& name) {
        EXPECT_TRUE(ToolMakeSampleMxe(driver->Dirs().Fs()));
        CEntityLoader* loader = driver->AddLoader(name);
        Frame();
        return loader;
    }
    template <class T>
    static std::vector<T*> Made(CEntityLoader* loader) {
        std::vector<T*> made;
        for (ApTask* child : testkit::StageDriver::Children(loader))
            if (auto* t = dynamic_cast<T*>(child)) made.push_back(t);
        return made;
    }
    // One frame as the game runs it: the tasks of both systems, then every
    // target and body forgets this frame's hits, and the state modules take
    // the frame's inputs.
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            driver->Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
            NextFrame();
        }
    }
    // A shot of a fighter's gun along the ray, as the shot world hands it
    // to the first target it meets.
    static void Shoot(const xgVec3& from, const xgVec3& direction, float damage) {
        SShotRecord shot = collfix::Shot(0, 0, 0);
        shot.damage = damage;
        const SCollRay ray = collfix::Ray(from, direction);
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
        CCollShot::NotifyHit(target, &shot, &hit);
    }
    static xgVec3 Position(CZp* zp) {
        xgVec3 at;
        zp->CalcPosition(&at);
        return at;
    }

    testkit::StageDriver* driver = nullptr;

private:
    GameEffectRuntime m_Effects;
};

// The action that puts a fighter on the crane: gravity and the floor and
// wall tests off, riding floor 1.
constexpr int32_t kCraneRide = 33;
constexpr int32_t kCraneReady = 35;

float Distance(const xgVec3& a, const xgVec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A prop stops only the shots that meet it where it is drawn: a shot at the
// warehouse drum's middle lands on the drum, one beside it or over it (inside
// the box of side 20 the drum once had) passes it.
TEST_F(StageRunTest, AShotBesideOrOverAWarehouseDrumPassesIt) {
    CEntityLoader* loader = Load("stage_souko_01.mxe");
    ASSERT_NE(loader, nullptr);
    Frame(4);
    const std::vector<CGimDrum*> drums = Made<CGimDrum>(loader);
    ASSERT_EQ(drums.size(), 2u);
    CGimDrum* drum = drums[0]->GetPosition()->x > 0.0f ? drums[0] : drums[1];
    const xgVec3 at = *drum->GetPosition();
    struct Case {
        const char* name;
        float dx, y;
        bool onDrum;
    };
    for (const Case& c : {Case{"the middle", 0.0f, 1.0f, true}, Case{"3 to the right", 3.0f, 1.0f, false},
                          Case{"3 to the left", -3.0f, 1.0f, false}, Case{"over it", 0.0f, 5.0f, false}}) {
        SCOPED_TRACE(c.name);
        SShotRecord shot = collfix::Shot(0, 0, 0);
        const SCollRay ray = collfix::Ray(xgVec3{at.x + c.dx, c.y, 0.0f, 1.0f}, xgVec3{0.0f, 0.0f, 1.0f, 0.0f});
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        CGimBase* met = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) && target) {
            met = CGimMgr::FindByKey(target->GetKey());
            if (!met) met = CGimMgr::FindOwnerOfPart(target->GetKey());
        }
        EXPECT_EQ(met == drum, c.onDrum);
    }
}

TEST_F(StageRunTest, WarehouseShotsBreakPiecesADrumsBlastHurtsAFighterAndACoverFollowsItsBox) {
    KindZp* player0 = MakeModelZp(0, 0, -60.0f, -20.0f);
    KindZp* player1 = MakeModelZp(1, 1, 40.0f, 14.0f);  // in front of the drum at (40, 0, 30)
    ASSERT_TRUE(player0 && player1);
    PlayerStatus::SetLife(0, 100);
    PlayerStatus::SetLife(1, 100);
    // The ship deck's wooden box first, so that the warehouse's first hide
    // position of slot 1, which stands beside it, takes it as its carrier.
    CEntityLoader* deck = Load("stage_ship_01.mxe");
    CEntityLoader* loader = Load("stage_souko_01.mxe");
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(loader, nullptr);
    const std::vector<CGimRockWall*> walls = Made<CGimRockWall>(loader);
    const std::vector<CGimDrum*> drums = Made<CGimDrum>(loader);
    const std::vector<CGimWoodenBox*> boxes = Made<CGimWoodenBox>(deck);
    EXPECT_TRUE(Made<CGimWoodenBox>(loader).empty());
    const std::vector<CGimHidePosition*> covers = Made<CGimHidePosition>(loader);
    ASSERT_EQ(walls.size(), 1u);
    ASSERT_EQ(drums.size(), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(covers.size(), 6u);  // three a slot
    Frame(4);                      // banks ready, colliders made, the pieces in place
    CGimRockWall* wall = walls[0];
    ASSERT_EQ(wall->GetPieceCount(), 64);
    ASSERT_EQ(wall->GetHp(), 100);

    // Shots from the fighters' side of the wall at the pieces of rows 0 and
    // 2 (nodes 2 and 4 of the wall model): each piece falls, the wall loses
    // what the piece lost.
    const xgVec3 wallAt = *wall->GetPosition();
    struct PieceCase {
        int32_t row;
        float x;  // the node's place along the wall
    };
    const PieceCase pieces[] = {{0, 1.5f}, {2, -3.0f}};
    int32_t hp = wall->GetHp();
    for (const PieceCase& c : pieces) {
        SCOPED_TRACE(c.row);
        ASSERT_NE(wall->GetPiece(c.row), nullptr);
        EXPECT_FALSE(wall->GetPiece(c.row)->IsFallen());
        Shoot(xgVec3{wallAt.x + c.x, wallAt.y, 0.0f, 1.0f}, xgVec3{0.0f, 0.0f, 1.0f, 0.0f}, 10.0f);
        Frame();
        EXPECT_TRUE(wall->GetPiece(c.row)->IsFallen());
        EXPECT_EQ(wall->GetHp(), --hp);  // a warehouse piece passes 1
    }

    // The drum before player 1: a shot for its 20 hit points blows it up and
    // its blast (fighters only) reaches player 1 and not player 0 far away.
    CGimDrum* drum = drums[0]->GetPosition()->x > 0.0f ? drums[0] : drums[1];
    const xgVec3 drumAt = *drum->GetPosition();
    Shoot(xgVec3{drumAt.x, 1.0f, 0.0f, 1.0f}, xgVec3{0.0f, 0.0f, 1.0f, 0.0f}, 20.0f);  // the drum's middle
    Frame(3);
    EXPECT_LE(drum->GetHp(), 0);
    EXPECT_LT(PlayerStatus::GetLife(1), 100);
    EXPECT_EQ(PlayerStatus::GetLife(0), 100);

    // The ship's roll: the box slides along z and the first hide position
    // of slot 1, whose stand point lies beside the box, follows it.
    CGimHidePosition* first = nullptr;
    for (CGimHidePosition* c : covers)
        if (c->GetHideId() == 1 && c->GetSlotNo() == 1) first = c;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCarrier(), boxes[0]);
    const xgVec3 before = *first->GetHidePoint();
    xgMatrix roll;
    xgMatrixUnit(&roll);
    xgMatrixRotateXYZ(&roll, &roll, 2048, 0, 0);
    driver->SetObjectFloorMatrix(roll);
    Frame(5);
    const xgVec3 slid = boxes[0]->GetSlide();
    EXPECT_GT(std::fabs(slid.z), 1.0f);
    const xgVec3 after = *first->GetHidePoint();
    EXPECT_NEAR(after.z - before.z, slid.z, 1e-3f);
    EXPECT_FLOAT_EQ(after.x, before.x);
}

TEST_F(StageRunTest, AFighterRidesTheCraneGirderThroughItsFloorIndexAndTheGirdersEndHurtsTheOther) {
    PlayScene::SetSubIndex(1);  // the head travels
    CEntityLoader* loader = Load("crane.mxe");
    ASSERT_NE(loader, nullptr);
    const std::vector<CGimCrane*> cranes = Made<CGimCrane>(loader);
    ASSERT_EQ(cranes.size(), 1u);
    CGimCrane* crane = cranes[0];
    Frame();
    // Player 0 boards the crane as a bout on it starts: floor 1, the girder.
    KindZp* rider = MakeModelZp(0, 0, 0.0f, 0.0f);
    ASSERT_NE(rider, nullptr);
    rider->Restart(SZpRestart{kCraneRide, 0, 2, 1, 0});
    rider->RequestAction(kCraneReady);  // the ride's idle action, as a fresh fighter takes it
    ASSERT_EQ(rider->GetFloorIndex(), 1);
    PlayerStatus::SetLife(0, 100);
    PlayerStatus::SetLife(1, 100);
    const xgVec3 start = Position(rider);
    for (int frame = 0; frame < 60; ++frame) {
        Frame();
        const xgMatrix& girder = *CCharaMgr::GetBaseMatrix(1);
        ASSERT_EQ(std::memcmp(&girder, &crane->GetBaseMatrix1(), sizeof girder), 0);
        // The rider's world position is its floor-local one through base matrix 1.
        xgVec3 expected;
        xgMatrixTransformPoint(&expected, &girder, rider->GetMover()->GetPositionPtr());
        const xgVec3 at = Position(rider);
        ASSERT_NEAR(at.x, expected.x, 1e-3f) << frame;
        ASSERT_NEAR(at.y, expected.y, 1e-3f) << frame;
        ASSERT_NEAR(at.z, expected.z, 1e-3f) << frame;
    }
    EXPECT_GT(Distance(start, Position(rider)), 5.0f);  // carried by the travelling girder

    // Player 1 on a platform under the girder's end: the end's touch sphere
    // reaches its body; the rider at the girder's middle stays out of both.
    const xgVec3 end = crane->GetEndPoint(0);
    collfix::Block platform(ToolCollMeshSquare(10.0f, 0));
    CCollStageShape* floor = CCollStageShape::Create(platform.Mesh(), platform.Size());
    ASSERT_NE(floor, nullptr);
    const xgVec3 top{end.x, end.y - 1.0f, end.z, 1.0f};
    floor->SetPosition(&top);
    ASSERT_EQ(CCollStage::Register(1, floor), 1);
    KindZp* other = MakeModelZp(1, 1, top.x, top.z);
    ASSERT_NE(other, nullptr);
    other->SetPosition(&top);
    Frame(4);
    EXPECT_LT(Distance(Position(other), crane->GetEndPoint(0)), GIM_CRANE_END_RADIUS);
    EXPECT_LT(PlayerStatus::GetLife(1), 100);
    EXPECT_EQ(PlayerStatus::GetLife(0), 100);
    CCollStage::ClearAll();  // before the platform's block goes
}

// The crane fight's opponent rides the girder while the player shoots from
// the floor: a shot at the rider's body, from either side and wherever the
// travelling head has carried the girder, lands on the rider and not on the
// girder it stands on (the girder's mesh lies under the rider's feet).
TEST_F(StageRunTest, AShotAtTheCraneRiderLandsOnTheRiderNotOnTheGirder) {
    PlayScene::SetSubIndex(1);  // the head travels
    CEntityLoader* loader = Load("crane.mxe");
    ASSERT_NE(loader, nullptr);
    ASSERT_EQ(Made<CGimCrane>(loader).size(), 1u);
    Frame();
    KindZp* rider = MakeModelZp(1, 1, 0.0f, 0.0f);
    ASSERT_NE(rider, nullptr);
    rider->Restart(SZpRestart{kCraneRide, 0, 2, 1, 0});
    rider->RequestAction(kCraneReady);
    PlayerStatus::SetLife(1, 100);
    for (int shot = 0; shot < 6; ++shot) {
        Frame(40);
        xgVec3 body;
        rider->GetBonePosition(&body, 1);
        // The player's eye 60 in front of the rider and 10 under it (as the
        // scene stands them), a little to the left or the right.
        const float side = shot % 2 ? 10.0f : -10.0f;
        const xgVec3 eye{body.x + side, body.y - 10.0f, body.z + 60.0f, 1.0f};
        const xgVec3 direction{body.x - eye.x, body.y - eye.y, body.z - eye.z, 0.0f};
        SShotRecord record = collfix::Shot(0, 0, 0);
        record.damage = 10.0f;
        const SCollRay ray = collfix::Ray(eye, direction);
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        ASSERT_EQ(CCollShot::PickRay(&ray, &record, &hit, &target), 1) << shot;
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetKey(), rider->GetUid())
            << "shot " << shot << " at (" << body.x << ", " << body.y << ", " << body.z << ") met the girder";
    }
}

// The bomb-car scene (play scene 32): its camera looks at the point the
// car stores, (-10, 5, 100) while the car stands (kToolBombCarViewPoint);
// the sample file puts the car just behind that point and the opponent's
// start cover beside it, inside the picture when the player zooms (the zoom
// narrows it about that point) but clear of the line the follow view looks
// along (the own figure stands on it), and a shot from
// the player's start cover at the car lands on the car's body.
// Without the car (the file had none) the point stayed at the origin and the
// camera looked along the player's own row of covers, the opponent at the
// picture's edge or off it.
TEST_F(StageRunTest, TheBombCarSceneLooksAtTheCarAndTheOpponentAndTheCarTakesShots) {
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(316, &bank, false));
    ASSERT_NO_FATAL_FAILURE(LoadFromMemory(316, bank));
    GameState::SetByte(SHARED_PLAY_KIND, 0);  // story play
    GameState::SetByte(SHARED_AREA, 2);
    PlayScene::Start(32);
    ASSERT_EQ(PlayScene::GetKind(32), 14);
    ASSERT_TRUE(PlayScene::HasFlag4(32));  // view 0 looks at the stored point
    const char* files[PLAY_SCENE_MAX_ENTITY_FILES];
    int32_t count = 0;
    PlayScene::GetSceneEntityFiles(32, PLAY_SCENE_MAX_ENTITY_FILES, &count, files);
    ASSERT_EQ(count, 1);
    ASSERT_STREQ(files[0], kToolBombCarFile);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    PlayScene::SaveVector(origin);

    CEntityLoader* loader = Load(kToolBombCarFile);
    ASSERT_NE(loader, nullptr);
    const std::vector<CGimCar*> cars = Made<CGimCar>(loader);
    ASSERT_EQ(cars.size(), 1u);
    for (int i = 0; i < 10 && !(cars[0]->GetVehicle() && cars[0]->GetVehicle()->GetStep() >= 1); ++i) Frame();
    CGimCarBody* body = cars[0]->GetVehicle();
    ASSERT_NE(body, nullptr);
    Frame(2);
    float look[4];
    PlayScene::LoadVector(look);
    EXPECT_FLOAT_EQ(look[0], -10.0f);
    EXPECT_FLOAT_EQ(look[1], 5.0f);
    EXPECT_FLOAT_EQ(look[2], 100.0f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(look[i], kToolBombCarViewPoint[i]);
    const xgVec3 lookAt{look[0], look[1], look[2], 1.0f};

    // The opponent starts beside the point the camera looks at.
    const SPlaySceneEntry* opponent = PlayScene::GetEnemyEntry(32, 0, 0);
    ASSERT_NE(opponent, nullptr);
    CGimBase* opponentCover = CGimMgr::FindInList(2, opponent->startPoint);
    ASSERT_NE(opponentCover, nullptr);
    const xgVec3 opponentAt = *opponentCover->GetStandPoint();
    const float beside = std::hypot(opponentAt.x - lookAt.x, opponentAt.z - lookAt.z);
    EXPECT_GT(beside, 12.0f);
    EXPECT_LT(beside, 20.0f);

    // The car lies beyond that point as the player looks, within the view.
    const SPlaySceneEntry* player = PlayScene::GetEnemyEntry(32, 1, 0);
    ASSERT_NE(player, nullptr);
    CGimBase* playerCover = CGimMgr::FindInList(1, player->startPoint);
    ASSERT_NE(playerCover, nullptr);
    const xgVec3 stand = *playerCover->GetStandPoint();
    const xgVec3 eye{stand.x, stand.y + 4.0f, stand.z, 1.0f};
    xgVec3 carCentre;
    const xgVec3 carLocal{0.0f, 5.0f, 0.0f, 1.0f};
    xgMatrixTransformPoint(&carCentre, body->GetMatrix(), &carLocal);
    const xgVec3 toLook{lookAt.x - eye.x, 0.0f, lookAt.z - eye.z, 0.0f};
    const xgVec3 toCar{carCentre.x - eye.x, 0.0f, carCentre.z - eye.z, 0.0f};
    const float cosine =
        (toLook.x * toCar.x + toLook.z * toCar.z) / (std::hypot(toLook.x, toLook.z) * std::hypot(toCar.x, toCar.z));
    EXPECT_GT(cosine, std::cos(20.0f * 3.14159265f / 180.0f));
    EXPECT_GT(std::hypot(toCar.x, toCar.z), std::hypot(toLook.x, toLook.z));
    EXPECT_LT(std::hypot(toCar.x, toCar.z) - std::hypot(toLook.x, toLook.z), 50.0f);

    // Nobody's cover: the player's shots at it land on its body and lower
    // its hit points.
    EXPECT_EQ(cars[0]->GetHideKind(), 0);
    EXPECT_EQ(body->GetHp(), TOOL_BOMB_CAR_HP);
    SShotRecord shot = collfix::Shot(0, 0, 0);
    shot.damage = 10.0f;
    const SCollRay ray = collfix::Ray(eye, xgVec3{carCentre.x - eye.x, carCentre.y - eye.y, carCentre.z - eye.z, 0.0f});
    SCollHit hit{};
    CCollShotTarget* target = nullptr;
    ASSERT_EQ(CCollShot::PickRay(&ray, &shot, &hit, &target), 1);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(body->OwnsPart(target->GetKey()));
    CCollShot::NotifyHit(target, &shot, &hit);
    Frame();
    EXPECT_EQ(body->GetHp(), TOOL_BOMB_CAR_HP - 10);
}

// The case mission of scenes 6 and 94 from its sample file on a swaying
// ship: the dropper drops cases as the stage time runs down, shots break
// them open, and the tenth piece shot clears the scene with reason 6.
TEST_F(StageRunTest, CaseMissionOnASwayingShipClearsWithTheTenthPiece) {
    collfix::Block floorMesh(ToolWriteCollMesh(ToolCollMeshSquare(400.0f, 0)));
    CCollStageShape* floor = CCollStageShape::Create(floorMesh.Mesh(), floorMesh.Size());
    ASSERT_NE(floor, nullptr);
    ASSERT_EQ(CCollStage::Register(1, floor), 1);
    PlayScene::Start(6);
    PlayScene::SetSubIndex(1);
    CGameTimer* timer = driver->Timer();
    ASSERT_NE(timer, nullptr);
    timer->SetLimit(60.0f);
    CEntityLoader* loader = Load("mid_3_03_zp01_ex.mxe");
    const std::vector<CGimCase*> droppers = Made<CGimCase>(loader);
    ASSERT_EQ(droppers.size(), 1u);
    CGimCase* dropper = droppers[0];
    EXPECT_EQ(dropper->GetSchedule(), 0);
    // The iron box beside the player's cover is the player's side: no target
    // of the player's aim, and no shot of the player's breaks it.
    const std::vector<CGimIronBox*> boxes = Made<CGimIronBox>(loader);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetSlotNo(), 1);
    timer->SetElapsed(38.0f * 60.0f);  // 22 s left: the marks from 20 s on are ahead
    timer->SetRunning(1);
    xgSrand(3);
    int frame = 0;
    for (; frame < 24 * 60 && PlayScene::GetState() == PLAY_SCENE_RUNNING; ++frame) {
        xgMatrix sway;
        xgMatrixUnit(&sway);
        xgMatrixRotateXYZ(&sway, &sway, int32_t(1200.0f * std::sin(float(frame) / 90.0f)), 0, 0);
        driver->SetFloorMatrix(sway);
        driver->SetObjectFloorMatrix(sway);
        for (ApTask* child : testkit::StageDriver::Children(dropper)) {
            auto* box = dynamic_cast<CGimCaseBox*>(child);
            if (!box || box->IsKilled()) continue;
            if (box->GetShotCollider() && box->GetLanding() >= 1) {
                const xgVec3* at = box->GetPosition();
                SShotRecord shot = collfix::Shot(0, 0, 0);
                shot.damage = 10.0f;
                SCollHit hit{};
                hit.hit = 1;
                hit.part = hit.triangle = -1;
                hit.point = *at;
                CCollShot::NotifyHit(box->GetShotCollider(), &shot, &hit);
            }
            for (ApTask* grand : testkit::StageDriver::Children(box)) {
                auto* piece = dynamic_cast<CGimCasePiece*>(grand);
                if (piece && !piece->IsKilled() && piece->GetTarget() && piece->GetLanding() >= 1) {
                    SShotRecord shot = collfix::Shot(0, 0, 0);
                    CCollShot::NotifyHit(piece->GetTarget(), &shot, nullptr);
                }
            }
        }
        Frame();
    }
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 6);
    EXPECT_EQ(GimCaseCollected(), 10);
    EXPECT_GE(dropper->GetNextDrop(), 4);  // several cases were needed
    CCollStage::Unregister(1, floor);
    delete floor;
}

}  // namespace
