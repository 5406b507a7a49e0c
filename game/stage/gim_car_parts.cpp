/*
 * Drives the front, rear, doors, windows and wheels that hang on the vehicle body, each a small
 * state machine on m_Step. Step 0 loads the model and colliders; later steps take hits and, when
 * Body() reports the car destroyed, switch to a wreck look. Draw combines the owner's matrix with
 * the part's place and motion and stores m_World, which Main uses on its next run to place the
 * colliders. Collision thus follows the pose drawn last, and a skipped Draw leaves it where it
 * was. A door owns one window, so that window reaches the body through the door.
 */
#include "game/stage/gim_car_parts.h"

#include "game/bank/data_bank.h"
#include "game/collision/coll_area.h"
#include "game/collision/coll_collider.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/effect/avp_diamante.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// Angles count 65536 units per turn, so this is half a turn; it faces the parts at negative x the
// other way.
constexpr int32_t kTurnHalf = -32768;

// Offsets are in the body's space, and the angles turn the part about its own origin.
const SGimCarPartPlace kFront = {{0.0f, 8.814f, 9.1762f}, {0, 0, 0}};
const SGimCarPartPlace kRear = {{0.0f, 9.3613f, -18.4234f}, {0, 0, 0}};
const SGimCarPartPlace kDoors[2] = {{{-8.2666f, 7.1845f, 6.2802f}, {0, kTurnHalf, 0}},
                                    {{8.2666f, 7.1845f, 6.2802f}, {0, 0, 0}}};
// Windows have no offset of their own and sit at the origin of their owner, the body or a door.
const SGimCarPartPlace kWindow = {{0.0f, 0.0f, 0.0f}, {0, 0, 0}};
const SGimCarPartPlace kWheels[4] = {{{-6.1232f, 2.9696f, 14.2236f}, {0, kTurnHalf, 0}},
                                     {{6.1232f, 2.9696f, 14.2236f}, {0, 0, 0}},
                                     {{-6.1232f, 2.9696f, -12.2236f}, {0, kTurnHalf, 0}},
                                     {{6.1232f, 2.9696f, -12.6244f}, {0, 0, 0}}};

// Bank entries by class and index: model of slot 1 / the other slots,
// wreck model likewise, wreck motion, collider entry.
struct SPartItems {
    int32_t model[2];
    int32_t wreck[2];
    int32_t motion;
    int32_t collider;
};
constexpr SPartItems kFrontItems = {{1, 32}, {3, 34}, 76, 147};
constexpr SPartItems kRearItems = {{18, 40}, {10, 37}, 83, 158};
constexpr SPartItems kDoorItems[2] = {{{12, 39}, {5, 36}, 78, 149}, {{11, 38}, {4, 35}, 77, 148}};
// The window tables share one index: 0, 1, 4 and 5 belong to the body, 2 and 3 to the doors.
constexpr int32_t kWindowModel[6] = {19, 29, 25, 21, 27, 23};
constexpr int32_t kWindowCracked[6] = {20, 30, 26, 22, 28, 24};
constexpr int32_t kWindowMotion[6] = {46, 51, 49, 47, 50, 48};
constexpr int32_t kWindowCollider[6] = {160, 165, 163, 161, 164, 162};
constexpr int32_t kWheelModel[4] = {16, 14, 17, 15};
constexpr int32_t kWheelWreck[4] = {8, 6, 9, 7};
constexpr int32_t kWheelCollider = 150;
constexpr int32_t kWheelDriveIn[4] = {97, 95, 98, 96};
// First index is the body's side, second the wheel: row 0 goes with body motion 89, row 1 with 84.
constexpr int32_t kWheelBomb[2][4] = {{92, 90, 93, 91}, {87, 85, 88, 86}};
constexpr int32_t kWheelDust[4] = {1, 3, 2, 3};
constexpr int32_t kFrontArea = 52;

// out = a x b with b acting first, so the parent's matrix is passed first and the local one
// second.
void Mul(xgMatrix* out, const xgMatrix& a, const xgMatrix& b) { xgMatrixMultiply(out, &b, &a); }

int32_t Variant(int32_t slot) { return slot == 1 ? 0 : 1; }

}  // namespace

// An unknown type or an index out of range gives null, and the part constructor then keeps its
// default offset and angles.
const SGimCarPartPlace* GimCarPartPlace(int32_t type, int32_t index) {
    switch (type) {
        case GIM_CAR_FRONT_TYPE:
            return index == 0 ? &kFront : nullptr;
        case GIM_CAR_REAR_TYPE:
            return index == 0 ? &kRear : nullptr;
        case GIM_CAR_DOOR_TYPE:
            return index >= 0 && index < 2 ? &kDoors[index] : nullptr;
        case GIM_CAR_WINDOW_TYPE:
            return index >= 0 && index < 6 ? &kWindow : nullptr;
        case GIM_CAR_WHEEL_TYPE:
            return index >= 0 && index < 4 ? &kWheels[index] : nullptr;
        default:
            return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The shared part

CGimCarPart::CGimCarPart(CGimBase* owner, int32_t value, int32_t index, int32_t type)
    : CGimCarPartBase(owner), m_Value(value) {
    m_TypeId = type;
    m_PartIndex = index;
    xgMatrixUnit(&m_OwnerMatrix);
    CGimMgr::Register(this);
    // Starts from the owner's position; the first Draw in step 1 replaces it with the part's own
    // world position.
    if (auto* base = dynamic_cast<CGimCarPartBase*>(owner)) m_Position = *base->GetPositionAddr();
    if (const SGimCarPartPlace* place = GimCarPartPlace(type, index)) {
        m_LocalOffset = xgVec3{place->offset[0], place->offset[1], place->offset[2], 1.0f};
        for (int i = 0; i < 3; ++i) m_Angles[i] = place->angles[i];
    }
}

// Climbs the owners until it meets the body: one step for a wheel, two for a door's window. Null
// if the chain ends first, so callers test the result.
CGimCarBody* CGimCarPart::Body() const {
    for (CGimBase* at = m_Owner; at;) {
        if (auto* body = dynamic_cast<CGimCarBody*>(at)) return body;
        auto* part = dynamic_cast<CGimCarPartBase*>(at);
        at = part ? part->GetOwner() : nullptr;
    }
    return nullptr;
}

// Looks one level up only, and an owner that is not a car part counts as shown.
bool CGimCarPart::IsOwnerShown() const {
    auto* owner = dynamic_cast<CGimCarPartBase*>(m_Owner);
    return !owner || owner->IsShown();
}

// The key of hit 0 stands for all the damage passed in, even when the caller has summed several
// hits.
void CGimCarPart::ApplyShotDamage(CCollNode* collider, float damage) {
    uint32_t key = 0;
    CCollider::GetHitId(collider, 0, &key);
    ApplyDamage(&m_Hp, damage, key);
}

// Effect and sound are given once per call, at the position of hit 0, however many hits there are.
// No hit points change here, but m_Frame goes back to 0.
bool CGimCarPart::SparkOnContact() {
    int32_t has = 0;
    if (!m_ShotCollider || !CCollider::HasHits(m_ShotCollider, &has) || !has) return false;
    xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
    CCollider::GetHitPosition(m_ShotCollider, 0, &at);
    at.w = 1.0f;
    GimEffectAt(this, at, 466, 13, 1);
    ZpPlaySound(-1, GIM_CAR_SHOT_SOUND, 1.0f);
    m_Frame = 0.0f;
    return true;
}

void CGimCarPart::Draw() {
    if (!CGimMgr::IsStageShown() || !m_Shown || !IsOwnerShown() || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgMatrix node, m;
    NodeMatrix(&node);
    // In step 1 the part rides on its owner: owner matrix x offset x angles. The owner's matrix is
    // kept in m_OwnerMatrix for step 2.
    if (m_Step == 1 && m_Owner) {
        m_OwnerMatrix = *m_Owner->GetMatrix();
        xgMatrix local;
        xgMatrixUnit(&local);
        xgMatrixSetTranslation(&local, &m_LocalOffset);
        xgMatrixRotateXYZSelf(&local, m_Angles[0], m_Angles[1], m_Angles[2]);
        Mul(&m, m_OwnerMatrix, local);
        const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
        xgMatrixTransformPoint(&m_Position, &m, &origin);
        m_PartMatrix = m;
    } else if (m_Step == 2) {
        // A wreck part stays at the owner matrix of its last step 1 draw and no longer follows the
        // owner. The offset is not applied here, so only the angles and the wreck motion place it.
        m = m_OwnerMatrix;
        xgMatrixRotateXYZSelf(&m, m_Angles[0], m_Angles[1], m_Angles[2]);
    } else {
        xgMatrixUnit(&m);
    }
    Mul(&m_World, m, node);
    // The environment gets the matrix without the node because the object plays the motion itself;
    // m_World above includes it for the colliders.
    xgEnvSetMatrix(env, &m);
    m_SeeThrough = m_Owner ? m_Owner->IsSeeThrough() : 0;
    // Set before DrawModel, and taken from the owner on each draw, so a part fades together with
    // it.
    m_Alpha = m_SeeThrough ? 0.3f : 1.0f;
    DrawModel();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---------------------------------------------------------------------------
// Front part

CGimCarFrontPart::CGimCarFrontPart(CGimBase* owner, int32_t value, int32_t index)
    : CGimCarPart(owner, value, index, GIM_CAR_FRONT_TYPE) {
    m_Hp = m_MaxHp = m_StartHp = value;
}

CGimCarFrontPart::~CGimCarFrontPart() { ReleaseArea(); }

// Unregisters before detaching and clears the pointer, so a second call, such as the one from the
// destructor, does nothing.
void CGimCarFrontPart::ReleaseArea() {
    if (!m_AreaShape) return;
    CCollArea::Unregister(m_AreaShape);
    m_AreaShape->Detach();
    m_AreaShape = nullptr;
}

// Handles hits, the swinging, the smoke and the wreck. The blocks after the step handling run in
// every step, so a change to step 2 takes effect within the same call.
void CGimCarFrontPart::Main() {
    const float d = GimFrameStep();
    CGimCarBody* body = Body();
    if (m_Step == 0) {
        ShowModel(kFrontItems.model[Variant(m_CarSlot)]);
        CreateShotCollider(kFrontItems.collider);
        CreateBodyShape3(kFrontItems.collider);
        m_Ready = 1;
        m_Step = 1;
    } else if (m_Step == 1) {
        UpdatePartTransforms();
        int32_t scratch = 0, count = 0;
        if (ProcessColliderHitsAtAngles(m_ShotCollider, &scratch, &count) && count > 0) {
            const int32_t before = m_Hp;
            ZpPlaySound(-1, GIM_CAR_FRONT_HIT_SOUND, 1.0f);
            m_Frame = 0.0f;
            float value = 0.0f;
            CCollider::GetHitValue(m_ShotCollider, 0, &value);
            // One hit's value stands for all of them: a value of 4 with 3 hits asks for 12 points
            // of damage.
            ApplyShotDamage(m_ShotCollider, value * float(count));
            // Each new hit restarts the swing at full speed, about 55 degrees per 60 frame units.
            m_SwingSpeed = -10000.0f;
            m_SwingTime = 0.0f;
            // True only on the hit that takes the hit points from above 0 to 0 or less, so later
            // hits start no second effect or area.
            if (before > 0 && m_Hp <= 0) {
                xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
                CCollider::GetPosition(m_ShotCollider, &at);
                at.w = 1.0f;
                if (CGimEffectTask* effect = GimEffectStart(this, GimEffectParamAt(at, 467, 0), 0))
                    m_BreakId = effect->GetId();
                ReleaseArea();
                const int32_t angles[3] = {0, 0, 32768};
                m_AreaShape = CCollAreaShape::CreateByItemAt(m_Bank, kFrontArea, &m_Position, angles);
                // A shape that could not be registered is only detached; ReleaseArea would also
                // try to unregister it.
                if (m_AreaShape && !CCollArea::Register(m_AreaShape)) {
                    m_AreaShape->Detach();
                    m_AreaShape = nullptr;
                }
            }
        }
        if (body && body->IsDestroyed()) {
            ShowModel(kFrontItems.wreck[Variant(m_CarSlot)]);
            PlayMotion(kFrontItems.motion);
            m_Step = 2;
            m_Angles[0] = 0;
            m_Destroyed = 1;
            // Dropping the id makes the check after this block release the area in the same call.
            m_BreakId = 0;
            if (CGimEffectTask* smoke = GetSmoke()) smoke->Stop();
            m_EffectId = 0;
        }
    }
    // The area lives as long as the break effect. If that effect never started, the id is 0 and
    // the area goes at once.
    if (!GimHeldEffect(this, &m_BreakId) && m_AreaShape) ReleaseArea();
    if (m_SwingSpeed != 0.0f) Swing(d);
    // Starts once, when the body is down to half its hit points; the division is whole, so a
    // maximum of 25 gives a limit of 12.
    if (!m_SmokeFlag && body && body->GetHp() <= body->GetMaxHp() / 2 && !body->IsDestroyed() && m_StartHp > 0) {
        m_SmokeFlag = 1;
        ++m_SmokeStarts;
        xgVec3 at;
        xgMatrixGetTranslation(&at, &m_World);
        at.w = 1.0f;
        if (CGimEffectTask* smoke = GimEffectStart(this, GimEffectParamAt(at, 467, 5), 1)) m_EffectId = smoke->GetId();
        // Counted down by the frame step below, so at a step of 1 the smoke is stopped after 120
        // updates.
        m_SmokeTimer = 120.0f;
    }
    if (m_Step == 2) {
        UpdatePartTransforms();
        Advance(d);
    }
    if (m_SmokeTimer > 0.0f) {
        CGimEffectTask* smoke = GetSmoke();
        m_SmokeTimer -= d;
        if (m_SmokeTimer <= 0.0f) {
            if (smoke) smoke->Stop();
            m_EffectId = 0;
        }
    }
}

// Moves the part about x by speed x s + half the acceleration x s squared, with s = time / 60.
// While the angle is 0 or below, the time runs on. Once it rises above 0, the time restarts with
// half the speed, so the speeds run -10000, -5000, -2500 and the swings get smaller.
void CGimCarFrontPart::Swing(float d) {
    const float t = m_SwingTime + d;
    const float s = t / 60.0f;
    const float a = m_SwingSpeed * s + 0.5f * m_SwingAcceleration * s * s;
    // The same as testing a <= 0, with the speed term moved to the other side.
    if (0.5f * m_SwingAcceleration * s * s <= -(m_SwingSpeed * s)) {
        m_SwingTime = t;
    } else {
        m_SwingSpeed *= 0.5f;
        m_SwingTime = 0.0f;
    }
    m_Angles[0] = int32_t(a);
}

// ---------------------------------------------------------------------------
// Rear part

CGimCarRearPart::CGimCarRearPart(CGimBase* owner, int32_t value, int32_t index)
    : CGimCarPart(owner, value, index, GIM_CAR_REAR_TYPE) {}

// Keeps no count of its own damage: a hit gives a spark and a sound, and only the body's
// destruction changes the model. The wreck motion starts to advance on the following call.
void CGimCarRearPart::Main() {
    CGimCarBody* body = Body();
    if (m_Step == 0) {
        ShowModel(kRearItems.model[Variant(m_CarSlot)]);
        CreateShotCollider(kRearItems.collider);
        CreateBodyShape3(kRearItems.collider);
        m_Ready = 1;
        m_Step = 1;
    } else if (m_Step == 1) {
        UpdatePartTransforms();
        SparkOnContact();
        if (body && body->IsDestroyed()) {
            ShowModel(kRearItems.wreck[Variant(m_CarSlot)]);
            PlayMotion(kRearItems.motion);
            m_Step = 2;
            m_Destroyed = 1;
        }
    } else {
        UpdatePartTransforms();
        int32_t scratch = 0;
        // The result goes to a local that nothing reads.
        ProcessColliderHitsAtMatrixHp(m_ShotCollider, &m_World, &scratch);
        Advance(GimFrameStep());
    }
}

// ---------------------------------------------------------------------------
// Door

CGimCarDoor::CGimCarDoor(CGimBase* owner, int32_t value, int32_t index)
    : CGimCarPart(owner, value, index, GIM_CAR_DOOR_TYPE) {}

// Opens no hit point count of its own; like the rear, the door turns to its wreck look when the
// body is destroyed.
void CGimCarDoor::Main() {
    CGimCarBody* body = Body();
    const SPartItems& items = kDoorItems[m_PartIndex == 1 ? 1 : 0];
    if (m_Step == 0) {
        ShowModel(items.model[Variant(m_CarSlot)]);
        CreateShotCollider(items.collider);
        CreateBodyShape3(items.collider);
        m_Ready = 1;
        // The door is the window's owner, so the pane moves with the door and disappears when the
        // door is destroyed. Door 0 gets window 2 and door 1 gets window 3.
        m_Window = GameTaskCreate<CGimCarWindow>(this, 5, m_PartIndex == 1 ? 3 : 2);
        m_Step = 1;
    } else if (m_Step == 1) {
        UpdatePartTransforms();
        int32_t count = 0;
        // The damage goes to the door's own word, which nothing reads.
        if (ProcessColliderHitsAtAngles(m_ShotCollider, &m_Value, &count)) SparkOnContact();
        if (body && body->IsDestroyed()) {
            ShowModel(items.wreck[Variant(m_CarSlot)]);
            PlayMotion(items.motion);
            m_Step = 2;
            m_LocalOffset = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
            // Step 2 still applies the angles in Draw, so without this door 0 would keep its half
            // turn under the wreck motion.
            m_Angles[0] = m_Angles[1] = m_Angles[2] = 0;
            m_Destroyed = 1;
        }
    } else {
        UpdatePartTransforms();
        Advance(GimFrameStep());
    }
}

void CGimCarDoor::Draw() {
    // Passes the body's visibility on to the door's window, which looks only at its direct owner.
    if (auto* owner = dynamic_cast<CGimCarPartBase*>(m_Owner)) m_Shown = owner->IsShown();
    CGimCarPart::Draw();
}

// ---------------------------------------------------------------------------
// Window

CGimCarWindow::CGimCarWindow(CGimBase* owner, int32_t value, int32_t index)
    : CGimCarPart(owner, value, index, GIM_CAR_WINDOW_TYPE) {
    m_Hp = m_MaxHp = value;
}

// The falling pane is owned by the window: its contents are released first, then the object
// itself.
CGimCarWindow::~CGimCarWindow() {
    if (m_Fall) {
        m_Fall->Release();
        delete m_Fall;
    }
}

// Breaks in two stages whatever the damage: the first hit cracks the pane, the second breaks it. A
// shot and a blast in the same update count as one stage.
void CGimCarWindow::Main() {
    auto* owner = dynamic_cast<CGimCarPartBase*>(m_Owner);
    // Checked before the steps, so a pane goes with its owner in whatever stage it is.
    if (owner && owner->IsDestroyed()) {
        m_Shown = 0;
        ReleaseShotCollider();
        return;
    }
    // An index out of range falls back to window 0, which keeps the table reads in bounds.
    const int32_t i = m_PartIndex >= 0 && m_PartIndex < 6 ? m_PartIndex : 0;
    if (m_Step == 0) {
        ShowModel(kWindowModel[i]);
        m_FallModelNo = kWindowCracked[i];
        m_FallMotionNo = kWindowMotion[i];
        CreateShotCollider(kWindowCollider[i]);
        CreateBodyShape3(kWindowCollider[i]);
        m_Ready = 1;
        m_Step = 1;
    } else if (m_Step == 1 && m_ShotCollider) {
        UpdatePartTransforms();
        const int32_t blast = ProcessBodyHits();
        const int32_t shot = ProcessColliderHitsAtMatrix(m_ShotCollider, &m_World);
        if (blast || shot) {
            if (m_DamageStage == 0) {
                m_DamageStage = 1;
                ShowModel(m_FallModelNo);
                m_Hp = 1;
                // A blast cracks the pane without this sound; the break sound below plays in
                // either case.
                if (!blast) ZpPlaySound(-1, GIM_CAR_WINDOW_CRACK_SOUND, 1.0f);
            } else if (m_DamageStage == 1) {
                m_DamageStage = 2;
                ZpPlaySound(-1, GIM_CAR_WINDOW_BREAK_SOUND, 1.0f);
                ReleaseShotCollider();
                Break();
            }
        }
    } else if (m_Step == 2) {
        UpdatePartTransforms();
        Advance(GimFrameStep());
        if (m_Object) xgObjectSetFrame(m_Object, m_Frame);
    }
}

// Outside story play the pane stays shown and plays its fall motion in step 2. In story play it is
// hidden, and except in scenes 56 and 123 a separate piece task shows the fall.
void CGimCarWindow::Break() {
    GimEffectAt(this, m_Position, 467, 4, 1);
    if (!GimIsStoryPlay()) {
        PlayMotion(m_FallMotionNo);
        m_Step = 2;
        return;
    }
    const int32_t scene = PlayScene::GetCurrentNo();
    if (scene != 56 && scene != 123) {
        // The cracked pane falls out through a piece task.
        if (!m_Fall && CDataBank::GetModel(m_Bank, m_FallModelNo)) {
            m_Fall = new CModelObj();
            m_Fall->Load(m_Bank, m_FallModelNo);
            if (m_Fall->GetObject()) m_Fall->PlayMotion(m_Bank, m_FallMotionNo);
        }
        if (m_Fall && m_Fall->GetObject()) {
            m_Piece = SGimPiece{m_Fall, m_World.m, 1, scene == 32 ? 1.5f : 1.0f};
            // The task is given the address of m_Piece, a member, so the record outlives this
            // call.
            GameTaskCreate<CGimPieceTask>(this, this, &m_Piece, scene == 32 ? 0 : -1);
        }
    }
    m_Shown = 0;
}

void CGimCarWindow::Draw() {
    if (!m_Shown) return;
    CGimCarPart::Draw();
}

// ---------------------------------------------------------------------------
// Wheel

CGimCarWheel::CGimCarWheel(CGimBase* owner, int32_t value, int32_t index)
    : CGimCarPart(owner, value, index, GIM_CAR_WHEEL_TYPE) {
    xgMatrixUnit(&m_SavedOwner);
}

CGimCarWheel::~CGimCarWheel() {
    m_Dust.Release();
    m_Model.Release();
}

void CGimCarWheel::Main() {
    CGimCarBody* body = Body();
    const int32_t i = m_PartIndex >= 0 && m_PartIndex < 4 ? m_PartIndex : 0;
    const float d = GimFrameStep();
    if (m_Step == 0) {
        ShowModel(kWheelModel[i]);
        // A second copy of the wheel: m_Object is what gets drawn, while m_Model carries the dust
        // effect and takes its matrix from Draw.
        m_Model.Load(m_Bank, kWheelModel[i]);
        if (GimIsStoryPlay()) {
            const int32_t scene = PlayScene::GetCurrentNo();
            if (scene == 56 || scene == 123) {
                PlayMotion(kWheelDriveIn[i]);
                m_DriveIn = 1;
            } else if (scene == 32) {
                PlayMotion(kWheelBomb[0][i]);
                m_BombCar = 1;
            }
        } else {
            PlayMotion(-1);
        }
        CreateShotCollider(kWheelCollider);
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        // Bomb-car wheels wait for the sub index like the body does, which keeps their motions in
        // step with it; other wheels go on at once.
        if (!m_BombCar || PlayScene::GetSubIndex() >= 0) m_Step = 2;
        return;
    }
    m_Model.Update();
    if (m_ShotCollider) {
        UpdatePartTransforms();
        SparkOnContact();
    }
    // The m_Destroyed test makes this happen once. ShowModel drops the motion, and clearing
    // m_DriveIn makes Draw place the wheel by its offset on the body again.
    if (body && body->IsDestroyed() && !m_Destroyed) {
        m_Destroyed = 1;
        ShowModel(kWheelWreck[i]);
        if (m_DustOn && m_Dust.HasReached(-1)) m_Dust.StopModule(-1);
        m_DriveIn = 0;
    }
    if (m_BombCar && m_Signal == 0) {
        // Twice the frame step, as the body uses, and the row follows the side the body chose.
        // Without a body it is row 0.
        if (Advance(2.0f * d)) PlayMotion(kWheelBomb[body && body->GetSide() == 1 ? 1 : 0][i]);
    }
    if (m_DriveIn && m_Frame < m_EndFrame && PlayScene::GetSubIndex() > 0) {
        // Dust starts before the first Advance, while the frame is still 0, and m_DustOn prevents
        // a second start. If effect 467 is not in the cache, the wheel moves without dust.
        if (m_Frame == 0.0f && !m_DustOn) {
            if (CAvpDiamante* holder = CAvpDiamanteCache::Find(467, -1)) {
                m_Dust.PlayAttached(holder, kWheelDust[i], &m_Model);
                m_Dust.StartModule(-1, 1);
                m_DustOn = 1;
            }
        }
        Advance(d);
    }
}

void CGimCarWheel::MainAfter() {
    if (m_DustOn && m_Step > 0 && m_Dust.HasReached(-1)) m_Dust.Update();
}

// Nothing to finish unless the dust was started, the same flag that guards its update and draw.
void CGimCarWheel::Finish() {
    if (m_DustOn) m_Dust.PostUpdate();
}

// Replaces the shared Draw because the placement depends on the scene, not on m_Step. Visibility
// comes from the body directly, so the wheel's own m_Shown is not consulted.
void CGimCarWheel::Draw() {
    CGimCarBody* body = Body();
    if (!CGimMgr::IsStageShown() || (body && !body->IsShown()) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    xgMatrix node, m;
    NodeMatrix(&node);
    const xgMatrix owner = body ? *body->GetMatrix() : m_OwnerMatrix;
    if (m_BombCar && body && !body->IsDestroyed()) {
        xgMatrixUnit(&m);  // the bomb-car wheel motions carry the whole placement
    } else if (m_DriveIn) {
        // Keeps the body's matrix from before the wheel starts moving. The drive-in motion is
        // applied on top of this fixed matrix, so the body's own travel is not added to it.
        if (m_Frame == 0.0f) m_SavedOwner = owner;
        m = m_SavedOwner;
    } else {
        xgMatrix local;
        xgMatrixUnit(&local);
        xgMatrixSetTranslation(&local, &m_LocalOffset);
        xgMatrixRotateXYZSelf(&local, m_Angles[0], m_Angles[1], m_Angles[2]);
        // The usual case, and also the wreck: wheel 1 sits 6.1232 to the side and 14.2236 forward
        // in the body's space and follows wherever the body goes.
        Mul(&m, owner, local);
    }
    Mul(&m_World, m, node);
    m_SeeThrough = body ? body->IsSeeThrough() : 0;
    m_Alpha = m_SeeThrough ? 0.3f : 1.0f;
    xgEnvSetMatrix(env, &m);
    DrawModel();
    // Before the dust is drawn, so the effect attached to m_Model uses the wheel's place in this
    // frame.
    m_Model.SetMatrix(m_World.m);
    if (m_DustOn) m_Dust.Draw();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
