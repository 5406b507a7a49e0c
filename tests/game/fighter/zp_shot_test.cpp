// Fighter shots through the main layer's camera: fighters on the sample
// character model with hit bodies from the shape-list writer, picked at
// screen points; the shot's record, counters and the road from FireAt to the
// target's reaction and life.
#include <cstring>
#include <string>

#include "framework/ko_heap.h"
#include "game/app_math.h"
#include "game/collision/coll_mesh.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/net/net_link_data.h"
#include "game/state/player_status.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_camera.h"
#include "tests/game/fighter/fighter_model_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

class ZpShotTest : public ModelFighterTest {
protected:
    void SetUp() override {
        ModelFighterTest::SetUp();
        CCameraMgr::Create();
    }
    void TearDown() override {
        delete system;  // the fighters leave the shot world with their hit bodies
        system = nullptr;
        EXPECT_EQ(CCollShot::GetCount(), int32_t(m_Targets.size()));
        CCollShot::Clear();     // deletes the stage targets
        CCollStage::Clear(31);  // and the floors
        for (void* b : m_Blocks) KoHeapFree(b, 0);
        CCameraMgr::Destroy();
        ModelFighterTest::TearDown();
    }
    // The screen point of a gun-hit shape's centre.
    static bool ScreenOf(CZp* zp, int32_t shape, int32_t* x, int32_t* y) {
        const SCollTransform& t = zp->GetHitBody()->GetTransforms(CZpHitBody::kGunHit)[shape];
        const float p[4] = {t.position.x, t.position.y, t.position.z, 1.0f};
        return AppProjectToScreen(x, y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), p) == 1;
    }
    // A floor square of the stage world at a height, under every fighter.
    void AddFloor(float height) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshSquare(50.0f, 0));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        m_Blocks.push_back(block);
        CCollStageShape* floor = CCollStageShape::Create(static_cast<SCollMesh*>(block), bytes.size());
        ASSERT_NE(floor, nullptr);
        floor->SetPositionXYZ(0.0f, height, 0.0f);
        ASSERT_EQ(CCollStage::Register(1, floor), 1);
    }
    // A box shot target (a stage object for the shot world).
    CCollShotTarget* AddBox(ToolCollPoint min, ToolCollPoint max) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox(min, max));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        m_Blocks.push_back(block);
        CCollMesh* mesh = CCollMesh::Create(static_cast<SCollMesh*>(block), bytes.size());
        CCollShot::Add(mesh);
        m_Targets.push_back(mesh);
        return mesh;
    }

private:
    std::vector<void*> m_Blocks;
    std::vector<CCollShotTarget*> m_Targets;
};

TEST_F(ZpShotTest, ShotRecordByWeaponKind) {
    KindZp* zp = MakeKind(0, 0);
    struct Row {
        int32_t kind;
        uint16_t type;
        int32_t damageOffset;
    };
    const Row rows[] = {{0, 1, CSD_WEAPON0_DAMAGE}, {1, 2, CSD_WEAPON1_DAMAGE}, {2, 2, CSD_WEAPON2_DAMAGE},
                        {3, 1, CSD_WEAPON3_DAMAGE}, {4, 5, CSD_WEAPON4_DAMAGE}, {5, 2, CSD_WEAPON5_DAMAGE}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        table.SetFloat(0, r.damageOffset, 3.0f + float(r.kind));
        table.SetFloat(0, CSD_ATTACK_RATE_2, 1.5f);
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        zp->weaponKind = r.kind;
        zp->viewMode = 2;  // out of cover attacking: the mode-2 rate
        SShotRecord shot;
        zp->MakeShotRecord(&shot);
        EXPECT_EQ(shot.flags, SHOT_SKIP_SHOOTER);
        EXPECT_EQ(shot.shooterKey, zp->GetUid());
        EXPECT_EQ(shot.id, r.type);
        EXPECT_EQ(shot.testMode, 0);
        EXPECT_FLOAT_EQ(shot.damage, (3.0f + float(r.kind)) * 1.5f);
    }
}

// The fire road: a shot at the target's projected head passes the
// shooter's own body, hits the head and is counted; the next frame resolves
// it into "CZp::HeadShot" and the life after the exchange is lower. A point
// beside every target changes nothing.
TEST_F(ZpShotTest, FireAtTheHeadEndsInAHeadShot) {
    KindZp* target = MakeModelZp(1, 1, 0.0f, 0.0f);
    KindZp* shooter = MakeModelZp(0, 0, 0.0f, 5.0f);  // between the camera and the target
    PlayerStatus::SetLife(1, 100);
    NextFrame();
    stepper.Step(1);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ScreenOf(target, 1, &x, &y));
    shooter->viewMode = 2;
    SCollHit hit;
    CCollShotTarget* picked = nullptr;
    ASSERT_EQ(shooter->PickAtScreenPointSelf(x, y, &hit, &picked), 1);
    EXPECT_EQ(picked, target->GetHitBody()->ShotTarget());  // not its own body in front

    ASSERT_EQ(shooter->FireAt(x, y, 0), 1);
    EXPECT_EQ(shooter->GetShotHit(), 1);
    EXPECT_EQ(shooter->GetPickedShots(), 1);
    EXPECT_EQ(shooter->GetCountedHits(), 1);
    ASSERT_EQ(target->GetDamageCount(), 1);
    EXPECT_EQ(target->GetDamageEntry(0)->bodyPart, 2);
    EXPECT_EQ(target->GetDamageEntry(0)->attackerMode, 2);

    stepper.Step(1);
    EXPECT_STREQ(Current(target), "CZp::HeadShot");
    EXPECT_EQ(target->GetDamageCount(), 0);  // emptied in phase 4
    NextFrame();
    EXPECT_LT(PlayerStatus::GetLife(1), 100);
    EXPECT_EQ(PlayerStatus::GetLife(1), 100 - target->GetSavedReaction().total);

    const int32_t life = PlayerStatus::GetLife(1);
    EXPECT_EQ(shooter->FireAt(5, 5, 0), 0);
    EXPECT_EQ(target->GetDamageCount(), 0);
    EXPECT_EQ(shooter->GetPickedShots(), 1);
    stepper.Step(1);
    NextFrame();
    EXPECT_EQ(PlayerStatus::GetLife(1), life);
}

// A stand-in that takes its input from its controller, as every fighter does.
class ControlledZp : public KindZp {
public:
    using KindZp::KindZp;
    void CopyInput() override { CZp::CopyInput(); }
};

// One trigger pull from the link block to the damage: player 0's record
// reaches fighter 1 through its gun controller; the gun on the screen for
// three frames aims and the press on the third fires at fighter 2's head.
// The bullet leaves player 0's magazine, the gun sounds at full volume, and
// fighter 2 switches to "CZp::HeadShot" in the frame's Main. Both stand on
// a raised floor, so the head stays where the gun points.
TEST_F(ZpShotTest, TriggerInPlayerZerosRecordEndsInAHeadShot) {
    SoundRecorder sounds;
    constexpr uint32_t kGunSound = 91;
    AddFloor(0.5f);
    KindZp* target = MakeModelZp(1, 1, 0.0f, 0.0f);
    ControlledZp* shooter = MakeModelZp<ControlledZp>(0, 0, 0.0f, 5.0f, 0);  // gun 0
    shooter->seIds[2] = kGunSound;
    shooter->viewMode = 2;  // out of cover attacking: a head hit knocks the head back
    shooter->HoldStates();  // stays out attacking while the gun comes onto the screen
    shooter->Enter(ZP_ST_BASE_ATTACK);
    shooter->SetControlEnable(1);
    for (KindZp* zp : {static_cast<KindZp*>(shooter), target}) {
        xgVec3 at;
        zp->CalcPosition(&at);
        at.y = 0.5f;
        zp->SetPosition(&at);
    }
    PlayerStatus::SetBullets(0, 6);
    PlayerStatus::SetLife(1, 100);
    NextFrame();
    ASSERT_EQ(CNetLinkData::SetLocalSampling(0, 0), 1);  // the record is the test's, not the pad's
    stepper.Step(1);
    SoundRecorder::Calls().clear();
    for (KindZp* zp : {static_cast<KindZp*>(shooter), target}) {
        xgVec3 at;
        zp->CalcPosition(&at);
        EXPECT_GE(at.y, 0.5f);  // on the floor, not at the stage's zero height
    }
    int32_t x = 0, y = 0;
    ASSERT_TRUE(ScreenOf(target, 1, &x, &y));

    SNetInput record{};
    record.x = int16_t(x);
    record.y = int16_t(y);
    record.onScreen = 1;
    for (int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const bool press = frame == 2;
        EXPECT_EQ(shooter->IsGrounded(), 1);
        EXPECT_EQ(target->IsGrounded(), 1);
        record.trigger = press;
        record.triggerHeld = press;
        ASSERT_EQ(CNetLinkData::WriteInput(&record, 0), 1);
        stepper.Step(1);
        EXPECT_EQ(shooter->IsAiming(), press ? 1 : 0);
        EXPECT_EQ(shooter->IsShotThisFrame(), press ? 1 : 0);
        EXPECT_EQ(PlayerStatus::GetBullets(0), press ? 5 : 6);
        EXPECT_STREQ(Current(target), press ? "CZp::HeadShot" : "CZp::BaseWait");
    }
    // The gun, then the hit on the target and the head shot's two fixed
    // sounds (its voice is empty).
    ASSERT_EQ(SoundRecorder::Calls().size(), 4u);
    EXPECT_EQ(SoundRecorder::Calls()[0].player, -1);
    EXPECT_EQ(SoundRecorder::Calls()[0].id, kGunSound);
    EXPECT_FLOAT_EQ(SoundRecorder::Calls()[0].volume, 1.0f);
    EXPECT_EQ(SoundRecorder::Calls()[1].id, 0x80002780u);
    EXPECT_EQ(SoundRecorder::Calls()[2].id, 0x800027a0u);
    EXPECT_EQ(SoundRecorder::Calls()[3].id, 0x80002781u);
    EXPECT_EQ(shooter->GetCountedHits(), 1);
    EXPECT_EQ(target->GetSavedReaction().record.bodyPart, 2);
    NextFrame();
    EXPECT_LT(PlayerStatus::GetLife(1), 100);
}

TEST_F(ZpShotTest, CountersAndTheHitPoint) {
    KindZp* target = MakeModelZp(1, 1, 0.0f, 0.0f);
    KindZp* shooter = MakeModelZp(0, 0, 3.0f, 5.0f);
    stepper.Step(1);
    EXPECT_FLOAT_EQ(shooter->GetHitRatio(), 0.0f);  // no picks
    // Two shots in one frame: the second point stays, both count.
    int32_t hx = 0, hy = 0, bx = 0, by = 0;
    ASSERT_TRUE(ScreenOf(target, 1, &hx, &hy));
    ASSERT_TRUE(ScreenOf(target, 0, &bx, &by));
    ASSERT_EQ(shooter->FireAt(hx, hy, 0), 1);
    const xgVec3 first = *shooter->GetHitPosition();
    ASSERT_EQ(shooter->FireAt(bx, by, 0), 1);
    EXPECT_NE(shooter->GetHitPosition()->y, first.y);
    EXPECT_EQ(shooter->GetPickedShots(), 2);
    EXPECT_EQ(shooter->GetCountedHits(), 2);
    EXPECT_EQ(target->GetDamageCount(), 2);
    EXPECT_FLOAT_EQ(shooter->GetHitRatio(), 1.0f);

    // A stage object is picked but does not count.
    stepper.Step(1);
    CCollShotTarget* box = AddBox({-0.5f, -0.5f, -20.5f}, {0.5f, 0.5f, -19.5f});
    int32_t x = 0, y = 0;
    const float centre[4] = {0.0f, 0.0f, -20.0f, 1.0f};
    ASSERT_EQ(AppProjectToScreen(&x, &y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), centre), 1);
    KindZp* other = MakeModelZp(2, 2, -30.0f, 0.0f);
    ASSERT_EQ(other->FireAt(x, y, 0), 1);
    EXPECT_EQ(CZp::IsCountedTarget(box), 0);
    EXPECT_EQ(other->GetPickedShots(), 1);
    EXPECT_EQ(other->GetCountedHits(), 0);
    EXPECT_FLOAT_EQ(other->GetHitRatio(), 0.0f);
    // The draw pass's reset clears the frame's hit flag and point.
    CCollShot::ResetHits();
    EXPECT_EQ(other->GetShotHit(), 0);
    EXPECT_FLOAT_EQ(other->GetHitPosition()->z, 0.0f);
}

// Named points, body probes and effects read bones through the fighter's
// world matrix: a turned and moved fighter carries every bone's model-space
// position with it.
TEST_F(ZpShotTest, BonePositionsFollowTheFightersPlacement) {
    KindZp* zp = MakeModelZp(0, 0, 4.0f, -3.0f);
    const int32_t angles[4] = {0, 0x3000, 0, 0};
    zp->GetMover()->SetAngles(angles);
    stepper.Step(1);
    xgMatrix world;
    zp->GetWorldMatrix(&world);
    for (int32_t node = 0; node < int32_t(SAMPLE_CHARA_NODES); ++node) {
        SCOPED_TRACE(node);
        xgVec3 local, expected, actual;
        zp->GetNodeLocalPosition(&local, node);
        xgMatrixTransformPoint(&expected, &world, &local);
        zp->GetBonePosition(&actual, node);
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
}

}  // namespace
