// The explosive shot from the gun's muzzle: a fighter it hits is notified,
// any other hit blasts the body world at the hit point with the shooter's
// blast radius.
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/app_math.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_mesh.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/zp_attach_fixture.h"
#include "tools/coll_mesh_writer.h"

namespace {

class ZpExplosiveTest : public GunFighterTest {
protected:
    // Both values go into the table ahead of the base set-up, so they are in place for anything
    // built from it there. The tests count on them: the radius of 3.0 separates the near body from
    // the far one, and the damage of 40.0 is read back from the body hit.
    void SetUp() override {
        table.SetFloat(0, CSD_BLAST_RADIUS, 3.0f);
        table.SetFloat(0, CSD_WEAPON4_DAMAGE, 40.0f);
        GunFighterTest::SetUp();
        CCameraMgr::Create();
    }
    // The order runs from users to what they use. The system goes first, and its pointer is
    // cleared so that a later delete of it does nothing. The shot list is emptied before the mesh
    // blocks are freed, and each body is unregistered before it is deleted.
    void TearDown() override {
        delete system;
        system = nullptr;
        CCollShot::Clear();
        for (CCollBodyShape* b : m_Bodies) {
            CCollBody::Unregister(b);
            delete b;
        }
        for (void* b : m_Blocks) KoHeapFree(b, 0);
        CCameraMgr::Destroy();
        GunFighterTest::TearDown();
    }
    CCollShotTarget* AddBox(ToolCollPoint min, ToolCollPoint max) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox(min, max));
        void* block = KoHeapAlloc(bytes.size(), 0);
        // The written bytes live in a local vector that ends with this call, so they are copied to
        // a heap block that stays allocated until TearDown.
        std::memcpy(block, bytes.data(), bytes.size());
        m_Blocks.push_back(block);
        CCollMesh* mesh = CCollMesh::Create(static_cast<SCollMesh*>(block), bytes.size());
        CCollShot::Add(mesh);
        return mesh;
    }
    CCollBodyShape* AddBody(const xgVec3& at, float radius) {
        CCollBodyShape* body = CCollBodyShape::Create(&at, 0, radius);
        // EXPECT, not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_EQ(CCollBody::Register(body), 1);
        m_Bodies.push_back(body);
        return body;
    }
    // The shooter aiming at a screen point with the trigger pressed.
    static void PullAt(CZp* zp, int32_t x, int32_t y) {
        // The whole record is reset first, so no button or position from an earlier frame is left
        // beside the fields set here.
        SNetInput* in = zp->GetInputRecord();
        *in = SNetInput{};
        in->x = int16_t(x);
        in->y = int16_t(y);
        in->onScreen = 1;
        in->trigger = in->triggerHeld = 1;
    }
    // Gives its result through pointers because ASSERT_EQ needs a void return. Aiming from a world
    // point through the main layer's camera keeps fixed screen numbers out of the tests.
    static void ScreenOf(const xgVec3& p, int32_t* x, int32_t* y) {
        const float q[4] = {p.x, p.y, p.z, 1.0f};
        ASSERT_EQ(AppProjectToScreen(x, y, CCameraMgr::GetCamera(RENDER_LAYER_MAIN), q), 1);
    }
    StateZp* MakeShooter() {
        StateZp* zp = MakeGunZp<StateZp>(0, 0, 30.0f, 0.0f);
        zp->weaponKind = 4;
        zp->HoldStates();  // no base state reloads the part-filled magazine
        // Five bullets, so one shot must leave four.
        PlayerStatus::SetBullets(0, 5);
        stepper.Step();
        zp->Enter(ZP_ST_BASE_ATTACK);
        zp->SetAimingFlag(1);
        return zp;
    }

private:
    std::vector<void*> m_Blocks;
    std::vector<CCollBodyShape*> m_Bodies;
};

}  // namespace

TEST_F(ZpExplosiveTest, AStageHitBlastsTheBodyWorldAlongTheShot) {
    StateZp* shooter = MakeShooter();
    AddBox({-0.5f, -0.5f, -20.5f}, {0.5f, 0.5f, -19.5f});
    // Wherever on the box the shot lands, this centre is at most about 2.6 away (0.5, 0.5 and 2.5
    // along the axes), inside the radius of 3.0. The far centre is at least 9.5 away, or 9.0 to
    // its surface. Neither body is added to CCollShot, so the box is what the shot is meant to
    // strike.
    CCollBodyShape* near = AddBody(xgVec3{0.0f, 0.0f, -18.0f, 1.0f}, 0.5f);  // within the blast
    CCollBodyShape* far = AddBody(xgVec3{0.0f, 0.0f, -10.0f, 1.0f}, 0.5f);
    int32_t x = 0, y = 0;
    ScreenOf(xgVec3{0.0f, 0.0f, -20.0f, 1.0f}, &x, &y);
    PullAt(shooter, x, y);
    ASSERT_EQ(shooter->FireGun(), 1);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 4);
    EXPECT_EQ(shooter->GetShotHit(), 1);
    const xgVec3 muzzle = *shooter->GetMuzzlePosition();
    const xgMatrix* gun = GunOf(shooter)->GetMatrix();
    EXPECT_FLOAT_EQ(muzzle.x, gun->m[12]) << "the muzzle of attachment 0";
    int32_t hit = 0, type = 0;
    uint32_t attacker = 0;
    float value = 0.0f;
    ASSERT_EQ(CCollBodyShape::GetProp1(near, &hit), 1);
    EXPECT_EQ(hit, 1);
    CCollBodyShape::GetProp3(near, &type);
    CCollBodyShape::GetProp4(near, &attacker);
    CCollBodyShape::GetProp6(near, &value);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(attacker, shooter->GetUid());
    EXPECT_FLOAT_EQ(value, 40.0f);
    // hit still holds 1 from the near body, so the 0 expected next has to be written by this call.
    CCollBodyShape::GetProp1(far, &hit);
    EXPECT_EQ(hit, 0) << "outside the blast radius";
}

TEST_F(ZpExplosiveTest, AFighterHitIsNotifiedAndNoBlastGoesOff) {
    KindZp* target = MakeModelZp(1, 1, 0.0f, 0.0f);
    StateZp* shooter = MakeShooter();
    stepper.Step();
    // MakeShooter has already done this, but another step has run since, so the attack state and
    // the aiming flag are set again just before the shot.
    shooter->Enter(ZP_ST_BASE_ATTACK);
    shooter->SetAimingFlag(1);
    const SCollTransform& head = target->GetHitBody()->GetTransforms(CZpHitBody::kGunHit)[1];
    // This body is centred on the very point aimed at, so a blast there would mark it; its
    // untouched hit value is the proof that none went off.
    CCollBodyShape* beside = AddBody(head.position, 2.0f);
    int32_t x = 0, y = 0;
    ScreenOf(head.position, &x, &y);
    PullAt(shooter, x, y);
    ASSERT_EQ(shooter->FireGun(), 1);
    ASSERT_EQ(target->GetDamageCount(), 1);
    EXPECT_EQ(target->GetDamageEntry(0)->type, 5);
    EXPECT_EQ(target->GetDamageEntry(0)->attackerId, shooter->GetUid());
    int32_t hit = 0;
    CCollBodyShape::GetProp1(beside, &hit);
    EXPECT_EQ(hit, 0) << "a fighter is not blasted";
}

TEST_F(ZpExplosiveTest, AMissSpendsTheBullet) {
    StateZp* shooter = MakeShooter();
    PullAt(shooter, 5, 5);
    // No box or target fighter is set up. FireGun still returns 1, so its result tells that a shot
    // was fired, and GetShotHit tells whether it struck.
    ASSERT_EQ(shooter->FireGun(), 1);
    EXPECT_EQ(PlayerStatus::GetBullets(0), 4);
    EXPECT_EQ(shooter->GetShotHit(), 0);
}
