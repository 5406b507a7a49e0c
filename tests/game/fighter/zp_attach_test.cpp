// Fighter attachments: the gun follows its named point with the typical
// muzzle and ejection point, keeps a matrix set from outside while
// detached, plays its own motions and its muzzle flash; and the shots that
// use the gun (fire motion, flash, casing, shot line).
#include <cmath>
#include <cstring>

#include "game/effect/line_effect_task.h"
#include "game/model/model_tasks.h"
#include "game/state/player_status.h"
#include "tests/game/fighter/zp_attach_fixture.h"

namespace {

xgVec3 Translation(const xgMatrix& m) { return xgVec3{m.m[12], m.m[13], m.m[14], 1.0f}; }

void ExpectNear(const xgVec3& a, const xgVec3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// The point of the matrix at a local offset.
xgVec3 At(const xgMatrix& m, float x, float y, float z) {
    const xgVec3 p{x, y, z, 1.0f};
    xgVec3 out;
    xgMatrixTransformPoint(&out, &m, &p);
    return out;
}

// A fighter turned a quarter turn about y and moved to (2, 0, 3).
void Turn(CZp* zp) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixRotateYSelf(&m, 0x4000);
    const xgVec3 at{2.0f, 0.0f, 3.0f, 1.0f};
    xgMatrixSetTranslation(&m, &at);
    zp->GetMover()->SetMatrix(&m);
}

class ZpAttachTest : public GunFighterTest {};

}  // namespace

TEST_F(ZpAttachTest, CreateRegistersTheGunInItsSlotAndDeletionTakesItOut) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f, true);
    CZpGunAttach* guns[2] = {GunOf(zp, 0), GunOf(zp, 1)};
    ASSERT_NE(guns[0], nullptr);
    ASSERT_NE(guns[1], nullptr);
    EXPECT_EQ(guns[0]->GetParent(), zp);
    EXPECT_EQ(guns[0]->GetSlot(), 0);
    EXPECT_EQ(guns[1]->GetSlot(), 1);
    EXPECT_NE(guns[0]->GetModel()->GetObject(), nullptr) << "the gun model of bank 106";
    EXPECT_EQ(CZpAttach::Create(zp, 2, &m_GunParam, TypicalGunDesc()), nullptr) << "slots 0 and 1 only";
    guns[1]->Kill();
    stepper.Step();
    EXPECT_EQ(zp->GetAttachment(1), nullptr);
    EXPECT_EQ(zp->GetAttachment(0), guns[0]);
    // A removal by another attachment leaves the slot alone.
    zp->RemoveAttachment(0, guns[1]);
    EXPECT_EQ(zp->GetAttachment(0), guns[0]);
}

TEST_F(ZpAttachTest, TypicalRowOnATurnedBone) {
    struct Row {
        const char* what;
        SZpAttachParam param;
    } rows[] = {
        {"on the point", TypicalGunParam(1)},
        {"offset and turned", SZpAttachParam{106, 0, 1, {0.1f, 0.2f, 0.3f}, {0x1000, 0x4000, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        KindZp* zp = MakeModelZp(0, 0, 0.0f, 0.0f);
        CZpGunAttach* gun = CZpAttach::Create(zp, 0, &r.param, TypicalGunDesc());
        ASSERT_NE(gun, nullptr);
        Turn(zp);
        gun->Main();
        xgMatrix point;
        zp->GetPointMatrix(&point, 1);
        // The bone is turned: its x axis points along -z.
        EXPECT_NEAR(point.m[2], -1.0f, 1e-4f);
        xgMatrix expected;
        xgMatrixTranslate(&expected, &point, reinterpret_cast<const xgVec3*>(r.param.offset));
        xgMatrixRotateXYZSelf(&expected, r.param.rotation[0], r.param.rotation[1], r.param.rotation[2]);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(gun->GetAttachMatrix().m[i], expected.m[i], 1e-4f) << i;
        ExpectNear(Translation(*gun->GetMatrix()), At(expected, 0.0f, 0.465f, 1.4f), "muzzle");
        ExpectNear(Translation(*gun->GetMatrix2()), At(expected, -0.14f, 0.6f, -0.09f), "ejection point");
        EXPECT_EQ(gun->GetMuzzle(), gun->GetMatrix());
        EXPECT_EQ(gun->GetMuzzleProvider()->GetMatrix(), gun->GetMatrix()->m);
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpAttachTest, TheTypicalMuzzleOfAnUnturnedPointIsItsOffset) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    CZpGunAttach* gun = GunOf(zp);
    gun->Main();
    xgMatrix point;
    zp->GetPointMatrix(&point, 1);
    const xgVec3 bone = Translation(point);
    const xgVec3 muzzle = Translation(*gun->GetMatrix());
    // The sample figure's head is not turned in its still pose.
    ExpectNear(xgVec3{muzzle.x - bone.x, muzzle.y - bone.y, muzzle.z - bone.z, 0.0f}, xgVec3{0.0f, 0.465f, 1.4f, 0},
               "muzzle");
    const xgVec3 ejection = Translation(*gun->GetMatrix2());
    ExpectNear(xgVec3{ejection.x - bone.x, ejection.y - bone.y, ejection.z - bone.z, 0.0f},
               xgVec3{-0.14f, 0.6f, -0.09f, 0}, "ejection point");
}

TEST_F(ZpAttachTest, DetachedItKeepsTheMatrixSetWhileItAnimates) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    CZpGunAttach* gun = GunOf(zp);
    xgMatrix placed;
    xgMatrixIdentity(&placed);
    xgMatrixRotateXSelf(&placed, 0x2000);
    const xgVec3 at{5.0f, 6.0f, 7.0f, 1.0f};
    xgMatrixSetTranslation(&placed, &at);
    gun->SetAttached(0);
    gun->SetMatrix(&placed);
    gun->PlayMotion(1);
    for (int i = 0; i < 3; ++i) stepper.Step();
    EXPECT_EQ(std::memcmp(gun->GetAttachMatrix().m, placed.m, sizeof placed.m), 0);
    EXPECT_GT(gun->GetModel()->GetFrame(), 0.0f) << "the model still animates";
    ExpectNear(Translation(*gun->GetMatrix()), At(placed, 0.0f, 0.465f, 1.4f), "the muzzle follows it");
    // Attached again (as every bout placement does): the bone again.
    gun->SetModelVisible(0);
    zp->Restart(SZpRestart{12, 0, 2, 0, 0});
    EXPECT_EQ(gun->IsAttached(), 1);
    EXPECT_TRUE(gun->GetModel()->IsVisible());
    stepper.Step();
    xgMatrix point;
    zp->GetPointMatrix(&point, 1);
    ExpectNear(Translation(gun->GetAttachMatrix()), Translation(point), "back on the bone");
}

TEST_F(ZpAttachTest, GunMotionsByIndexAtTheReloadSpeed) {
    table.SetFloat(0, CSD_RELOAD_SPEED, 0.5f);
    ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    CZpGunAttach* gun = GunOf(zp);
    CModelObj* model = gun->GetModel();
    EXPECT_EQ(model->GetMotionEntry(), -1);
    struct Row {
        int32_t index;
        int32_t entry;  // what plays afterwards
    } rows[] = {
        {0, -1},                                                         // index 0: nothing
        {4, 54},  {1, 55}, {2, 56}, {3, 53}, {5, 57}, {7, 59}, {0, 59},  // nothing: the last one keeps playing
        {8, 59},                                                         // an empty pair
        {12, 59},                                                        // past the table
        {-1, 59},
    };
    for (const Row& r : rows) {
        gun->PlayMotion(r.index);
        EXPECT_EQ(model->GetMotionEntry(), r.entry) << "index " << r.index;
        if (r.entry >= 0) {
            EXPECT_EQ(model->GetMotionBank(), SAMPLE_GUN_BANK);
            EXPECT_EQ(model->GetSpeed(), 0.5f);
        }
    }
}

TEST_F(ZpAttachTest, AHiddenGunStillFollowsItsBone) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    CZpGunAttach* gun = GunOf(zp);
    gun->SetModelVisible(0);
    Turn(zp);
    stepper.Step();
    xgMatrix point;
    zp->GetPointMatrix(&point, 1);
    ExpectNear(Translation(gun->GetAttachMatrix()), Translation(point), "hidden, still on the bone");
    EXPECT_FALSE(gun->GetModel()->IsVisible());
}

TEST_F(ZpAttachTest, MuzzleFlashEndsAtItsEvent) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    CZpGunAttach* gun = GunOf(zp);
    int32_t lived[2] = {};
    for (int32_t kind = 0; kind < 2; ++kind) {
        TEffectTaskEvent* flash = CZpGunAttach::SpawnMuzzleFlash(gun, kind);
        ASSERT_NE(flash, nullptr);
        EXPECT_EQ(flash->GetParent(), gun);
        EXPECT_EQ(flash->GetEffect()->GetNumber(), CZpGunAttach::kFlashEffect);
        ASSERT_NE(flash->GetEffect()->GetTrack(), nullptr);
        while (CountChildren<TEffectTaskEvent>(gun) > 0 && lived[kind] < 60) {
            stepper.Step();
            ++lived[kind];
        }
    }
    // Node 100 lives 4 frames, node 200 8.
    EXPECT_GE(lived[0], 3);
    EXPECT_LT(lived[0], 8);
    EXPECT_GE(lived[1], 7);
    EXPECT_LT(lived[1], 13);
    EXPECT_EQ(CZpGunAttach::SpawnMuzzleFlash(nullptr, 0), nullptr);
}

// --- Shots with a gun -------------------------------------------------------------------

namespace {

// The kind stand-in whose picks hit whatever the test says.
class ShooterZp : public KindZp {
public:
    using KindZp::KindZp;
    int32_t FireAt(int32_t x, int32_t y, int32_t attachment) override {
        if (!hit) return 0;
        SetShotHit(&hitPoint, nullptr);
        (void)x, (void)y, (void)attachment;
        return 1;
    }
    void Fire() {
        SNetInput* in = GetInputRecord();
        *in = SNetInput{};
        in->x = 300;
        in->y = 200;
        in->onScreen = 1;
        in->trigger = 1;
        in->triggerHeld = 1;
        m_Aiming = 1;
        FireGun();
    }
    void SetCharaType(int32_t type) { m_Participant.charaType = type; }
    void SetCoverSide(int32_t side) { m_CoverSide = side; }
    bool hit = true;
    xgVec3 hitPoint{0.0f, 1.0f, 20.0f, 1.0f};
};

class ZpGunShotTest : public GunFighterTest {
protected:
    ShooterZp* MakeShooter(int32_t charaType, int32_t weaponKind, int32_t bullets) {
        ShooterZp* zp = MakeGunZp<ShooterZp>(0, 0, 0.0f, 0.0f);
        zp->weaponKind = weaponKind;
        zp->SetCharaType(charaType);
        zp->Enter(ZP_ST_BASE_ATTACK);
        PlayerStatus::SetBullets(0, bullets);
        stepper.Step();  // the gun on its bone
        zp->Enter(ZP_ST_BASE_ATTACK);
        return zp;
    }
};

}  // namespace

// The jump attack plays gun motion 7 on cover side 0 and 6 otherwise on
// every gun it carries (the typical gun: entries 59 and 58).
TEST_F(ZpGunShotTest, TheJumpAttackPlaysTheGunMotionOfItsSide) {
    struct Case {
        int32_t side;
        bool twoGuns;
        int32_t entry;
    };
    for (const Case& c : {Case{0, false, 59}, Case{1, false, 58}, Case{2, false, 58}, Case{0, true, 59}}) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << (c.twoGuns ? ", two guns" : ""));
        ShooterZp* zp = MakeGunZp<ShooterZp>(0, 0, 0.0f, 0.0f, c.twoGuns);
        zp->SetCoverSide(c.side);
        zp->JumpAttack_Start();
        for (int32_t slot = 0; slot < (c.twoGuns ? 2 : 1); ++slot) {
            ASSERT_NE(GunOf(zp, slot), nullptr) << slot;
            EXPECT_EQ(GunOf(zp, slot)->GetModel()->GetMotionEntry(), c.entry) << slot;
        }
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpGunShotTest, FireMotionOneThenTwoForTheLastBullet) {
    ShooterZp* zp = MakeShooter(0, 0, 2);
    CModelObj* gun = GunOf(zp)->GetModel();
    zp->Fire();
    EXPECT_EQ(gun->GetMotionEntry(), 55) << "fire motion 1";
    EXPECT_EQ(PlayerStatus::GetBullets(0), 1);
    zp->Fire();
    EXPECT_EQ(gun->GetMotionEntry(), 56) << "fire motion 2: the last bullet";
    EXPECT_EQ(PlayerStatus::GetBullets(0), 0);
}

TEST_F(ZpGunShotTest, FlashByAttackModeAndCasingsByCharacterAndWeapon) {
    struct Row {
        int32_t charaType, weaponKind, viewMode;
        int32_t casings;
        int32_t entry;
    } rows[] = {
        {0, 0, 0, 1, 0}, {2, 0, 0, 1, 10}, {5, 0, 0, 0, -1}, {7, 2, 0, 0, -1}, {7, 0, 2, 1, 0}, {3, 2, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << r.charaType << " weapon " << r.weaponKind);
        ShooterZp* zp = MakeShooter(r.charaType, r.weaponKind, 5);
        zp->viewMode = r.viewMode;
        CZpGunAttach* gun = GunOf(zp);
        zp->hit = false;
        zp->Fire();
        EXPECT_EQ(CountChildren<TEffectTaskEvent>(gun), 1) << "one flash";
        EXPECT_EQ(CountChildren<TDebrisTask>(zp), r.casings);
        for (ApTask* t = zp->GetFirstChild(); t; t = t->GetNext())
            if (auto* casing = dynamic_cast<TDebrisTask*>(t)) {
                EXPECT_EQ(casing->m_Bank, 161);
                EXPECT_EQ(casing->m_Entry, r.entry);
                ExpectNear(casing->m_Position, Translation(*gun->GetMatrix2()), "from the ejection point");
            }
        zp->Kill();
        stepper.Step();
    }
}

TEST_F(ZpGunShotTest, ShotLineFromTheMuzzleUnderTheManagersRoot) {
    ShooterZp* zp = MakeShooter(0, 0, 5);
    const int32_t before = CountChildren<TLineEffectTask>(CCharaMgr::GetRootTask());
    zp->Fire();
    ASSERT_EQ(CountChildren<TLineEffectTask>(CCharaMgr::GetRootTask()), before + 1);
    TLineEffectTask* line = nullptr;
    for (ApTask* t = CCharaMgr::GetRootTask()->GetFirstChild(); t; t = t->GetNext())
        if (auto* l = dynamic_cast<TLineEffectTask*>(t)) line = l;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_Owner, 161);
    EXPECT_EQ(line->m_Effect, 2);
    ExpectNear(line->m_First, zp->hitPoint, "to the hit point");
    ExpectNear(line->m_Second, Translation(*GunOf(zp)->GetMatrix()), "from the muzzle");
    // No gun in the slot: no line.
    zp->SpawnShotLine(1);
    EXPECT_EQ(CountChildren<TLineEffectTask>(CCharaMgr::GetRootTask()), before + 1);
}

TEST_F(ZpGunShotTest, TheShotFlashesTheZoomedFlashOutsideAttackMode0) {
    int32_t lived[2] = {};
    for (int32_t i = 0; i < 2; ++i) {
        ShooterZp* zp = MakeShooter(0, 0, 5);
        zp->viewMode = i == 0 ? 0 : 2;
        zp->hit = false;
        zp->Fire();
        CZpGunAttach* gun = GunOf(zp);
        while (CountChildren<TEffectTaskEvent>(gun) > 0 && lived[i] < 60) {
            stepper.Step();
            ++lived[i];
        }
        zp->Kill();
        stepper.Step();
    }
    // Mode 0: the normal flash (node 100, 4 frames); else the zoomed one (node 200, 8).
    EXPECT_LT(lived[0], 8);
    EXPECT_GE(lived[1], 7);
    EXPECT_LT(lived[0], lived[1]);
}

// "CZp::BaseAppear" plays its gun motion on the first attachment alone (the
// jump attack, above, on every gun): with two guns the second keeps still.
// Without a base the appear motion is the plain one, gun motion 11.
TEST_F(ZpAttachTest, TheAppearPlaysItsGunMotionOnTheFirstAttachmentOnly) {
    SZpGunDesc desc = *TypicalGunDesc();
    desc.motions[11][0] = SAMPLE_GUN_BANK;
    desc.motions[11][1] = 55;
    KindZp* zp = MakeModelZp<KindZp>(0, 0, 0.0f, 0.0f);
    CZpGunAttach* first = CZpAttach::Create(zp, 0, &m_GunParam, &desc);
    CZpGunAttach* second = CZpAttach::Create(zp, 1, &m_GunParam, &desc);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    zp->BaseAppear_Start();
    EXPECT_EQ(first->GetModel()->GetMotionEntry(), 55);
    EXPECT_EQ(second->GetModel()->GetMotionEntry(), -1);
}

// The crane ride hides the fighter's own gun (attachment 0); the next bout
// placement shows it again.
TEST_F(ZpAttachTest, TheCraneRideHidesTheGun) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    ASSERT_TRUE(GunOf(zp)->GetModel()->IsVisible());
    zp->BeginCraneRide();
    EXPECT_FALSE(GunOf(zp)->GetModel()->IsVisible());
    EXPECT_TRUE(zp->IsRiding());
    zp->Restart(SZpRestart{0, 0, 2, 0, 0});
    EXPECT_TRUE(GunOf(zp)->GetModel()->IsVisible());
}

// The three effect operations make one task under the fighter each: one
// following the bone of a named point, one following a node at an offset
// that puts it where it was asked while the node stays, one at a fixed
// world matrix turned from +Z onto the direction. An id without a holder
// makes nothing.
TEST_F(ZpAttachTest, EffectsAtAPointANodeAndAFixedPlace) {
    KindZp* zp = MakeGunZp(0, 0, 0.0f, 0.0f);
    Turn(zp);
    stepper.Step();
    const int32_t tasks = CountChildren<TEffectTask>(zp), fixed = CountChildren<TEffectTaskMtx>(zp);
    zp->PlayEffectAtPoint(320, 8, 2);
    EXPECT_EQ(CountChildren<TEffectTask>(zp), tasks + 1);
    const xgVec3 at{1.0f, 2.0f, 3.0f, 1.0f}, up{0.0f, 1.0f, 0.0f, 0.0f};
    zp->PlayEffectAtNode(320, 9, 1, at, up);
    ASSERT_EQ(CountChildren<TEffectTask>(zp), tasks + 2);
    // The node task's offset times the node's world matrix is the placed
    // matrix: at the position, +Z turned onto the direction.
    TEffectTask* nodeTask = nullptr;
    for (ApTask* t = zp->GetFirstChild(); t; t = t->GetNext())
        if (auto* e = dynamic_cast<TEffectTask*>(t); e && !dynamic_cast<TEffectTaskMtx*>(t)) nodeTask = e;
    ASSERT_NE(nodeTask, nullptr);
    xgMatrix local, node, placed;
    std::memcpy(local.m, nodeTask->GetEffect()->GetLocalMatrix(), sizeof local.m);
    zp->GetNodeWorldMatrix(&node, 1);
    xgMatrixMultiply(&placed, &local, &node);
    ExpectNear(Translation(placed), at, "placed at the position");
    ExpectNear(At(placed, 0.0f, 0.0f, 1.0f), xgVec3{1.0f, 3.0f, 3.0f, 1.0f}, "+Z onto the direction");
    zp->PlayEffectWorld(320, 7, at, up);
    zp->PlayEffectWorld(320, 6, at);
    EXPECT_EQ(CountChildren<TEffectTaskMtx>(zp), fixed + 2);
    zp->PlayEffectAtPoint(999, 8, 2);
    zp->PlayEffectWorld(999, 7, at);
    EXPECT_EQ(CountChildren<TEffectTaskMtx>(zp), fixed + 2);
}

// The constructor runs the whole damage reset: the flinch channel (6)
// blends by weight, at weight 0, from the first frame on.
TEST_F(ZpAttachTest, AFreshFighterHasTheFlinchChannelSetUp) {
    KindZp* zp = MakeModelZp<KindZp>(0, 0, 0.0f, 0.0f);
    SMotionChannel* flinch = zp->GetModel()->GetChannel(6);
    ASSERT_NE(flinch, nullptr);
    EXPECT_EQ(flinch->combineMode, 1);
    EXPECT_FLOAT_EQ(flinch->weight, 0.0f);
}

// The model's attachment list lasts one frame: the fighter's last phase
// empties it, and a handle taken out forgets the model.
TEST_F(ZpAttachTest, TheLastPhaseEmptiesTheModelsAttachmentList) {
    KindZp* zp = MakeModelZp<KindZp>(0, 0, 0.0f, 0.0f);
    CCharaAttachHandle handle(zp->GetModel());
    ASSERT_EQ(zp->GetModel()->GetAttachmentCount(), 1);
    stepper.Step();
    EXPECT_EQ(zp->GetModel()->GetAttachmentCount(), 0);
    EXPECT_EQ(handle.GetModel(), nullptr);
}
