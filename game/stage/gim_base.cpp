/*
 * Holds what stage gimmicks share: collision parts, hit points, hit effects, see-through drawing
 * and a floor search. Parts are created from items of m_Bank, and the contacts they collect are
 * turned into damage by ProcessContacts for shots and ProcessBodyHitsOf for touches, both through
 * ApplyDamage. UpdatePartTransforms carries the pose in m_World to the parts. A part is registered
 * with its collision world when it is made, and its release function takes it out again before
 * deleting it. Slot number, activity and position come from the raw block behind m_Params, which
 * may be null.
 */
#include "game/stage/gim_base.h"

#include <cmath>
#include <cstring>

#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"

namespace {

// Hit-effect items of bank 466 by character class row 0-11: columns 1 to 3
// (attributes 1; 2 and 10; 7).
constexpr int32_t kHitEffectRows[12][3] = {
    {16, 13, 10}, {16, 13, 10}, {15, 12, 9},  {14, 11, 8},  {16, 13, 10}, {16, 13, 10},
    {16, 13, 10}, {16, 13, 10}, {16, 13, 10}, {16, 13, 10}, {16, 13, 10}, {16, 13, 10},
};

constexpr int32_t kSeeThroughAttrFlag = 8;

// Splits a matrix into the position and rotation that the parts take separately; w is forced to 1
// so that the position counts as a point.
void MatrixPose(const xgMatrix* m, xgVec3* position, xgQuat* rotation) {
    xgMatrixGetTranslation(position, m);
    position->w = 1.0f;
    xgMatrixToQuat(rotation, m);
}

void SetStagePose(CCollStageMesh* shape, const xgVec3* position, const xgQuat* rotation) {
    if (!shape) return;
    shape->SetPosition(position);
    shape->SetRotation(rotation);
}

}  // namespace

CGimBase::CGimBase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CEntity(parent, root, record) {
    Init();
}

CGimBase::CGimBase(ApTask* parent) : CEntity(parent) { Init(); }

// Shared by both constructors. Hit points start at -1, so ProcessBodyHitsOf ignores touches on
// m_Hp until a derived class sets real ones.
void CGimBase::Init() {
    m_Alpha = 1.0f;
    m_SeeThrough = 0;
    m_Ready = 0;
    m_Changed = 0;
    m_LoadState = 0;
    m_Breakable = 1;
    m_MaxHp = -1;
    m_Hp = -1;
    m_Mark = 1;
    m_Visible = 1;
    m_Keep = 0;
    m_Paused = 0;
    m_ShotCollider = nullptr;
    m_BodyShape = nullptr;
    m_StageCollider = nullptr;
    m_StageCollider16 = nullptr;
    m_Object = nullptr;
    xgMatrixUnit(&m_World);
    m_Key = uint32_t(AppNewObjectId());
}

CGimBase::~CGimBase() {
    // The object is only forgotten here, not released: a derived class that owns it must release
    // it in its own destructor, as CGimArmBombBase does. The four parts, in contrast, are deleted
    // here.
    m_Object = nullptr;
    ReleaseShotCollider();
    ReleaseBodyShape();
    ReleaseStageCollider();
    ReleaseStageCollider16();
    // A gimmick that goes while still listed (its owner died without asking
    // the manager) must not stay behind as a dangling entry.
    CGimMgr::Forget(this);
}

// --- Parameters ------------------------------------------------------------------

int32_t CGimBase::ParamWord(uint32_t offset) const {
    // Without a block every word reads as 0, so such a gimmick reports slot 0 and not active.
    if (!m_Params) return 0;
    int32_t v;
    // Copied bytewise because the block is raw memory with no declared type or alignment. The
    // offset counts bytes and must lie inside the block.
    std::memcpy(&v, static_cast<const uint8_t*>(m_Params) + offset, 4);
    return v;
}

int32_t CGimBase::GetSlotNo() { return ParamWord(GIM_PARAM_SLOT); }
int32_t CGimBase::GetParam180() { return ParamWord(GIM_PARAM_180); }
int32_t CGimBase::GetParam176() { return ParamWord(GIM_PARAM_176); }
int32_t CGimBase::IsActive() { return ParamWord(GIM_PARAM_ACTIVE); }

// The link holds a gimmick's key, looked up anew on each call so that no pointer to the other
// gimmick is kept; 0 means no link.
CGimBase* CGimBase::GetLinkedGimmick() { return m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr; }

void CGimBase::SetActive(int32_t v) {
    if (m_Params) std::memcpy(static_cast<uint8_t*>(m_Params) + GIM_PARAM_ACTIVE, &v, 4);
}

// Takes the position in the block through the floor matrix of the gimmick's slot. The result
// points at m_WorldPosition, which the next call overwrites.
const xgVec3* CGimBase::GetWorldPosition() {
    if (!m_Params) return nullptr;
    float p[4];
    std::memcpy(p, static_cast<const uint8_t*>(m_Params) + GIM_PARAM_WORLD_POSITION, sizeof p);
    const float* m = PlayRootGetFloorMatrix(GetSlotNo())->m;
    float out[4];
    // The matrix is stored by columns, with the translation in elements 12 to 14. The fourth word
    // scales that translation: with no rotation and a translation of (10, 0, 0), the point (1, 2,
    // 3, 1) becomes (11, 2, 3, 1), while a fourth word of 0 would leave it at (1, 2, 3).
    for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    m_WorldPosition = xgVec3{out[0], out[1], out[2], out[3]};
    return &m_WorldPosition;
}

// --- Queries -----------------------------------------------------------------------

int32_t CGimBase::OwnsPart(uint32_t id) {
    if (m_ShotCollider && m_ShotCollider->GetKey() == id) return 1;
    if (m_BodyShape && static_cast<CCollider*>(m_BodyShape)->GetKey() == id) return 1;
    if (m_StageCollider && m_StageCollider->GetKey() == id) return 1;
    if (m_StageCollider16 && m_StageCollider16->GetKey() == id) return 1;
    return 0;
}

// For the listed types the answer is yes in state 2 at any hit points, otherwise only from 1 to
// 30: 30 counts, 31 and 0 do not.
int32_t CGimBase::IsTargetType() {
    switch (m_TypeId) {
        case 1:
        case 2:
        case 12:
        case 20:
        case 24: {
            const int32_t hp = GetHp();
            return m_State == 2 || (hp > 0 && hp <= 30) ? 1 : 0;
        }
        default:
            return 0;
    }
}

int32_t CGimBase::IsInFrontOfCamera(const xgVec3* point) {
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!camera || !point) return 0;
    xgMatrix view;
    xgCameraGetViewMatrix(camera, view.m);
    xgVec3 p;
    xgMatrixTransformPoint(&p, &view, point);
    // The camera looks along negative z in view space, so a point at z -5 is in front and one at 5
    // is behind. A point level with the camera counts as in front.
    return p.z <= 0.0f ? 1 : 0;
}

// Sets the gimmick's own flag and the manager's together, so that a change can be noticed without
// asking each gimmick.
void CGimBase::MarkChanged() {
    m_Changed = 1;
    CGimMgr::RaiseChangeFlag();
}

int32_t CGimBase::IsLoaded() {
    // 4 means the bank is not ready yet and leaves m_LoadState as it was, so the caller can ask
    // again later.
    if (!CDataBank::IsReady(m_Bank)) return 4;
    m_LoadState = 2;
    return 2;
}

void* CGimBase::GetBankItem(int32_t n) { return CDataBank::GetEntry(m_Bank, n); }

// --- Damage ------------------------------------------------------------------------

void CGimBase::ApplyDamage(int32_t* hp, float damage, uint32_t attacker) {
    if (!hp || !IsMarked()) return;
    CZp* zp = CCharaMgr::FindZpByHitBody(int32_t(attacker));
    // A fighter of the gimmick's own slot can wear it down but not finish it. With 20 hit points
    // left, a hit of 19 leaves 1, while a hit of 20 is dropped whole rather than cut down.
    if (zp && zp->GetSlotNo() == GetSlotNo() && damage >= float(*hp)) return;
    *hp -= int32_t(damage);
    // The subtraction drops the fraction of the damage, so 7.9 takes 7 points, and the hit points
    // may end below 0. The flag falls with the hit that uses them up.
    if (m_Breakable && *hp <= 0) m_Breakable = 0;
}

// The common loop behind the shot-hit methods. It returns 1 when there was any contact, even if
// ApplyDamage refused the damage; with a null hp the contacts still show their effects.
int32_t CGimBase::ProcessContacts(CCollShotTarget* collider, int32_t* hp, bool sceneRule) {
    int32_t count = 0;
    if (!collider || !CCollider::GetHitCount(collider, &count) || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        float damage = 0.0f;
        CCollider::GetHitId(collider, i, &id);
        // Position and normal are members that each contact overwrites. SpawnHitEffect reads
        // m_HitPosition, so it has to run inside the same pass of the loop.
        CCollider::GetHitPosition(collider, i, &m_HitPosition);
        CCollider::GetHitNormal(collider, i, &m_HitNormal);
        CCollider::GetHitValue(collider, i, &damage);
        // Story play of scene kind 17: the crowd's own shots leave the
        // covers of slot 2 whole.
        if (sceneRule && GameState::GetByte(SHARED_PLAY_KIND) == 0 && PlayScene::GetCurrentKind() == 17) {
            CGimBase* crowd = CGimMgr::FindByType(9);
            // Only the damage is taken away; the contact still gets its hit effect and still
            // counts in the result.
            if (crowd && crowd->GetKey() == id && GetSlotNo() == 2) damage = 0.0f;
        }
        ApplyDamage(hp, damage, id);
        SpawnHitEffect(collider, i);
    }
    return 1;
}

// These two overloads work on m_Hp with the scene rule on; the AtAngles and AtMatrix forms below
// pass false and skip that rule.
int32_t CGimBase::ProcessColliderHits(CCollNode* collider) { return ProcessContacts(collider, &m_Hp, true); }
int32_t CGimBase::ProcessColliderHits(CCollShotTarget* collider) { return ProcessContacts(collider, &m_Hp, true); }

// Poses the collider from m_Position and m_Angles, then handles its contacts against the hit
// points the caller names. The count is cleared first, so it reads 0 for a null collider too.
int32_t CGimBase::ProcessColliderHitsAtAngles(CCollNode* collider, int32_t* hp, int32_t* count) {
    if (count) *count = 0;
    if (!collider) return 0;
    CCollider::SetPosition(collider, &m_Position);
    xgQuat rotation;
    QuatFromAngles(&rotation, m_Angles);
    CCollider::SetRotation(collider, &rotation);
    int32_t contacts = 0;
    if (count && CCollider::GetHitCount(collider, &contacts)) *count = contacts;
    return ProcessContacts(collider, hp, false);
}

int32_t CGimBase::ProcessColliderHitsAtMatrix(CCollNode* collider, const xgMatrix* matrix) {
    return ProcessColliderHitsAtMatrixHp(collider, matrix, &m_Hp);
}

// The separate hp pointer lets a gimmick keep hit points per part. A null matrix leaves the
// collider where it is and still handles its contacts.
int32_t CGimBase::ProcessColliderHitsAtMatrixHp(CCollNode* collider, const xgMatrix* matrix, int32_t* hp) {
    if (!collider) return 0;
    if (matrix) CCollider::SetMatrix(collider, matrix);
    return ProcessContacts(collider, hp, false);
}

// Chooses an effect from the contact's attribute and the class of the fighter on the side stored
// in the collider. Without an attribute or such a fighter, nothing is shown.
void CGimBase::SpawnHitEffect(CCollShotTarget* collider, int32_t contact) {
    int32_t attribute = 0;
    if (!CCollider::GetHitAttr(collider, contact, &attribute)) return;
    int32_t side = 0;
    CCollider::GetId(collider, &side);
    CZp* zp = CCharaMgr::GetZpBySide(side);
    if (!zp) return;
    // The row indexes kHitEffectRows directly, so it must lie between 0 and 11. Row 2 with
    // attribute 10, for example, takes the middle column and plays item 12.
    const int32_t row = CtrlGenerateMapKind(zp->GetCharaType());
    SGimEffectParam param = GimEffectParamAt(m_HitPosition, -1, -1);
    switch (attribute) {
        case 1:
            param.bank = 466;
            param.item = kHitEffectRows[row][0];
            break;
        case 2:
        case 10:
            param.bank = 466;
            param.item = kHitEffectRows[row][1];
            break;
        case 7:
            param.bank = 466;
            param.item = kHitEffectRows[row][2];
            break;
        case 11:
            break;  // a task that shows nothing
        // This attribute shows only on gimmicks whose own bank is 477 or 467, each with its own
        // effect and sound; on others the method returns without starting a task.
        case 3:
            if (m_Bank == 477) {
                param.bank = 477;
                param.item = 1;
                ZpPlaySound(-1, 0x80057664u, 1.0f);
            } else if (m_Bank == 467) {
                param.bank = 467;
                param.item = 4;
                ZpPlaySound(-1, 0x80002778u, 1.0f);
            } else {
                return;
            }
            break;
        default:
            param.bank = 466;
            param.item = 13;
            break;
    }
    GimEffectStart(this, param, 1);
}

// --- Touches -------------------------------------------------------------------------

int32_t CGimBase::ProcessBodyHitsOf(CCollBodyTarget* shape, int32_t* hp) {
    // A part with no hit points left takes no more touches, and the remembered toucher is cleared
    // with it.
    if (!shape || !hp || *hp <= 0) {
        m_LastToucher = 0;
        return 0;
    }
    int32_t toucher = 0;
    CCollBodyShape::GetProp1(shape, &toucher);
    // A toucher equal to the one remembered deals nothing and clears the memory. If the shape
    // reports key 7 on three calls in a row, the results are 1, 0 and 1.
    if (toucher == 0 || toucher == m_LastToucher || !IsDamageablePart(shape)) {
        m_LastToucher = 0;
        return 0;
    }
    float damage = 0.0f;
    // A touch without damage skips the hit points but is still remembered and still returns 1.
    if (CCollBodyShape::GetProp6(shape, &damage) && damage != 0.0f) {
        uint32_t attacker = 0;
        float radius = 0.0f;
        CCollBodyShape::GetProp4(shape, &attacker);
        CCollBodyShape::GetProp2(shape, &m_HitPosition, &radius);
        ApplyDamage(hp, damage, attacker);
    }
    m_LastToucher = toucher;
    return 1;
}

int32_t CGimBase::IsDamageablePart(CCollBodyTarget* shape) {
    if (!shape) return 0;
    int32_t part = 0;
    CCollBodyShape::GetProp3(shape, &part);
    // The type decides which parts can be hurt: the first group accepts any part, the second any
    // but part 15, and type 4 only part 5. Types not listed here take no touch damage, so a new
    // gimmick type has to be added to one of the groups.
    switch (m_TypeId) {
        case 1:
        case 6:
        case 20:
        case 21:
        case 23:
        case 24:
        case 28:
        case 29:
        case 31:
        case 32:
        case 36:
        case 37:
        case 38:
            return 1;
        case 2:
        case 3:
        case 7:
        case 8:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 26:
        case 39:
        case 43:
            return part != 15 ? 1 : 0;
        case 4:
            return part == 5 ? 1 : 0;
        default:
            return 0;
    }
}

// --- Colliders ----------------------------------------------------------------------

int32_t CGimBase::CreateShotColliderTo(int32_t item, CCollNode** out) {
    // On failure the out pointer is left untouched, so a caller that starts with null can test it
    // and try again on a later frame, as the arm bomb does.
    if (!out) return 0;
    CCollNode* collider = CCollNode::CreateByItem(m_Bank, item);
    if (!collider) return 0;
    collider->SetPosition(&m_Position);
    CCollShot::Add(collider);
    *out = collider;
    return 1;
}

int32_t CGimBase::CreateBodyShapeTo(int32_t item, CCollBodyTarget** out) {
    if (!out) return 0;
    CCollBodyShape2* shape = CCollBodyShape2::CreateByItemAt(m_Bank, item, &m_Position, nullptr);
    if (!shape) return 0;
    // From here the body world knows the shape, so it has to go through ReleaseBodyShapeOf and not
    // a bare delete.
    CCollBody::Register(shape);
    *out = shape;
    return 1;
}

// The same steps as CreateBodyShapeTo with the other shape class; both kinds are released by
// ReleaseBodyShapeOf.
int32_t CGimBase::CreateBodyShape3To(int32_t item, CCollBodyTarget** out) {
    if (!out) return 0;
    CCollBodyShape3* shape = CCollBodyShape3::CreateByItemAt(m_Bank, item, &m_Position, nullptr);
    if (!shape) return 0;
    CCollBody::Register(shape);
    *out = shape;
    return 1;
}

namespace {
// Makes a stage shape and registers it in the given group. A negative item means no collider and
// returns 0. Only the position is set here; the rotation follows with UpdatePartTransforms.
int32_t CreateStageShape(int32_t bank, int32_t item, const xgVec3* position, uint32_t group, int32_t tag,
                         CCollStageMesh** out) {
    if (item < 0 || !out) return 0;
    CCollStageShape* shape = CCollStageShape::CreateByItem(bank, item);
    if (!shape) return 0;
    shape->SetPosition(position);
    CCollStageShape::SetTag(shape, tag);
    CCollStage::Register(group, shape);
    *out = shape;
    return 1;
}
}  // namespace

// The group is fixed by the method and not stored in the shape's owner, so a shape made here must
// be released with ReleaseStageColliderOf, and one from CreateStageCollider16To with
// ReleaseStageCollider16Of.
int32_t CGimBase::CreateStageColliderTo(int32_t item, CCollStageMesh** out, int32_t tag) {
    return CreateStageShape(m_Bank, item, &m_Position, GIM_STAGE_GROUP_SIGHT, tag, out);
}

int32_t CGimBase::CreateStageCollider16To(int32_t item, CCollStageMesh** out, int32_t tag) {
    return CreateStageShape(m_Bank, item, &m_Position, GIM_STAGE_GROUP_16, tag, out);
}

void CGimBase::ReleaseShotColliderOf(CCollNode** collider) {
    if (!collider || !*collider) return;
    // Taken out of the shot world before the delete, so that the world does not keep a pointer to
    // freed memory. The caller's pointer is then cleared, which makes a second release do nothing.
    CCollShot::Remove(*collider);
    delete *collider;
    *collider = nullptr;
}

void CGimBase::ReleaseBodyShapeOf(CCollBodyTarget** shape) {
    if (!shape || !*shape) return;
    CCollBody::Unregister(*shape);
    delete static_cast<CCollider*>(*shape);
    *shape = nullptr;
}

void CGimBase::ReleaseStageColliderOf(CCollStageMesh** collider) {
    if (!collider || !*collider) return;
    CCollStage::Unregister(GIM_STAGE_GROUP_SIGHT, *collider);
    delete *collider;
    *collider = nullptr;
}

void CGimBase::ReleaseStageCollider16Of(CCollStageMesh** collider) {
    if (!collider || !*collider) return;
    CCollStage::Unregister(GIM_STAGE_GROUP_16, *collider);
    delete *collider;
    *collider = nullptr;
}

// May be called more than once: the arm bomb calls it when it bursts and again in its destructor,
// and ~CGimBase releases the same four parts once more.
void CGimBase::ReleaseParts() {
    ReleaseShotCollider();
    ReleaseBodyShape();
    ReleaseStageCollider();
    ReleaseStageCollider16();
}

// Gives all existing parts the one pose held in m_World, so m_World must be brought up to date
// first or the parts stay behind the model.
void CGimBase::UpdatePartTransforms() {
    xgVec3 position;
    xgQuat rotation;
    MatrixPose(&m_World, &position, &rotation);
    SetStagePose(m_StageCollider, &position, &rotation);
    SetStagePose(m_StageCollider16, &position, &rotation);
    if (m_ShotCollider) {
        CCollider::SetPosition(m_ShotCollider, &position);
        CCollider::SetRotation(m_ShotCollider, &rotation);
    }
    if (m_BodyShape) {
        CCollBodyShape::SetPosition(m_BodyShape, &position);
        CCollBodyShape::SetRotation(m_BodyShape, &rotation);
    }
}

// --- See-through, drawing, floor ----------------------------------------------------------

int32_t CGimBase::UpdateSeeThrough() {
    // The early returns leave m_SeeThrough and m_Alpha as the last full test set them.
    if (!m_StageCollider) return 0;
    XgCamera* camera = PlayRootGetMainCamera();
    if (!camera) return 0;
    CZp* zp = CCharaMgr::GetZpByPlayer(CGimMgr::GetViewIndex());
    if (!zp) return 0;
    SCollSegment segment;
    // The line runs from the viewed player's fighter to the camera; a hit on this gimmick's
    // collider means that it stands in the way.
    zp->CalcPosition(&segment.start);
    xgCameraGetPosition(camera, &segment.end);
    segment.end.w = 1.0f;
    SCollRay ray;
    ray.origin = segment.start;
    const float dx = segment.end.x - segment.start.x, dy = segment.end.y - segment.start.y,
                dz = segment.end.z - segment.start.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // When fighter and camera coincide, the direction becomes zero instead of dividing by zero.
    const float inv = length > 0.0f ? 1.0f / length : 0.0f;
    ray.direction = xgVec3{dx * inv, dy * inv, dz * inv, 0.0f};
    if (m_StageCollider->TestRay(&ray) || m_StageCollider->TestSegment(&segment)) {
        m_SeeThrough = 1;
        m_Alpha = 0.3f;
        return 1;
    }
    m_SeeThrough = 0;
    m_Alpha = 1.0f;
    return 0;
}

void CGimBase::DrawModel() {
    if (!m_Object) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    // Fading needs the manager's switch, this gimmick's own flag and an environment to edit; if
    // one is missing, the model is drawn as usual.
    if (!CGimMgr::IsSeeThrough() || !m_SeeThrough || !env) {
        xgObjectDraw(m_Object);
        return;
    }
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        // The flag and the alpha belong to the shared environment, not to the object. Both are
        // therefore reset after the draw, or later models would be drawn with them; the alpha goes
        // to 0, not back to its earlier value.
        xgAttrSetFlags(attr, ~0u, kSeeThroughAttrFlag);
        attr->alpha = m_Alpha;
    }
    xgObjectDraw(m_Object);
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        attr->alpha = 0.0f;
        xgAttrSetFlags(attr, ~uint32_t(kSeeThroughAttrFlag), 0);
    }
}

int32_t CGimBase::FindFloorBelowPoint(xgVec3* out, const xgVec3* point) {
    if (!out || !point) return 0;
    SCollSegment segment;
    // Starting 100 above the point finds the floor even when the point has sunk a little below it.
    // For y 5 the segment runs from 105 down to -9995.
    segment.start = xgVec3{point->x, point->y + 100.0f, point->z, 1.0f};
    segment.end = xgVec3{point->x, point->y - 10000.0f, point->z, 1.0f};
    SCollHit hit;
    if (CCollStage::RayCast(1, &segment, &hit)) {
        *out = hit.point;
        return 1;
    }
    // Without a hit the caller still gets a usable place at height 0, and the result 0 tells it
    // that no floor was found. The w of out is not written in this case.
    out->x = point->x;
    out->y = 0.0f;
    out->z = point->z;
    return 0;
}
