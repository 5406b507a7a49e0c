/*
 * Runs three stage props: a ring that turns when hit, a belt whose texture scrolls with the floor
 * speed, and a lift board that rides on floor 1. Create vets a ring or belt record before its
 * constructor reads it. Main then waits for the bank and takes the models; ring and lift build
 * their colliders one call later. From then on Main takes in hits and updates the motion that Draw
 * shows. Ring and lift borrow bank templates, while the belt owns its model instance.
 */
#include "game/stage/gim_factory_props.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "graphics/xgld_math.h"

namespace {

constexpr int32_t kRingModel = 12;
constexpr int32_t kRingSecondModel = 13;
// This one collider serves the ring's shot collider, body shape and stage collider 16; the sight
// collider below goes to CreateStageCollider alone.
constexpr int32_t kRingCollider = 123;
constexpr int32_t kRingSightCollider = 122;
constexpr int32_t kBeltFirstModel = 4;
constexpr int32_t kLiftModel = 3;
constexpr int32_t kLiftSightCollider = 120;
constexpr int32_t kLiftCollider = 121;

// The base block's pose, breakable word and {hit points} of a two-block
// record into the gimmick; the own block (null without two blocks).
void* TakeBlocks(CGimBase* g, void** params, xgVec3* position, int32_t* angles, xgVec3* scale) {
    // Without exactly two blocks the outputs stay unwritten. The callers then leave their
    // constructor early, and their Main tests m_Params before doing any work.
    if (g->GetParamCount() != 2) return nullptr;
    *params = g->GetParam(0);
    const SGimPose pose = GimReadPose(*params);
    *position = pose.position;
    for (int i = 0; i < 3; ++i) angles[i] = pose.angles[i];
    *scale = pose.scale;
    return g->GetParam(1);
}

bool Drawable(CGimBase* g) { return g->GetVisible() && CGimMgr::IsStageShown() && !g->GetChanged(); }

// A ring or belt record: two blocks and a variant in range, else refused
// with one message naming the class.
bool CheckVariantRecord(SMxeRoot* root, SMxeEntityRecord* record) {
    // The count is checked first because paramIndices[1] is valid only with two blocks. The
    // variant comes straight from the definition, as no object exists yet.
    if (!root || !GimCheckBlockCount(record, 2)) return false;
    const uint32_t index = record->paramIndices.Get()[1];
    const int32_t variant = GimBlockWord(root->definitions->definitions.Get()[index].data.Get(), 4);
    // The belt adds this word to kBeltFirstModel, so a value out of range would select a model
    // that is not a belt. The ring is held to the same range, though its constructor does not read
    // the word.
    if (variant >= 0 && variant <= GIM_BELT_VARIANT_MAX) return true;
    const char* name = record->className.Get();
    KoPrintWarning("%s: variant %d outside 0-%d; not created\n", name ? name : "a factory prop", variant,
                   GIM_BELT_VARIANT_MAX);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CGimFactoryRing

CGimFactoryRing::CGimFactoryRing(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_RING_TYPE;
    m_Bank = GIM_FACTORY_BANK;
    m_Mark = 0;  // it takes no damage
    m_Alpha = 1.0f;
    const void* own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (!own) return;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
    // Pushes move the target, while the placed yaw stays fixed as the middle of the permitted
    // swing.
    m_PlacedYaw = m_TargetYaw = m_Angles[1];
}

CGimFactoryRing::~CGimFactoryRing() {
    ReleaseParts();
    m_Object = nullptr;  // bank templates: only forgotten
    m_SecondModel = nullptr;
}

CEntity* CGimFactoryRing::Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!CheckVariantRecord(root, record)) return nullptr;
    return GameTaskCreate<CGimFactoryRing>(loader, root, record);
}

// Returns 1 for a touch of kind 3, 5 or 13, even one without damage. m_LastToucher keeps the same
// toucher from counting on two calls in a row. Only a damaging touch stores a new m_HitPosition
// here; after a harmless one Push works with the point stored before.
int32_t CGimFactoryRing::ProcessBodyHits() {
    int32_t toucher = 0, kind = 0;
    if (m_BodyShape && CCollBodyShape::GetProp1(m_BodyShape, &toucher) && toucher != 0 && toucher != m_LastToucher) {
        CCollBodyShape::GetProp3(m_BodyShape, &kind);
        if (kind == 3 || kind == 5 || kind == 13) {
            float damage = 0.0f;
            if (CCollBodyShape::GetProp6(m_BodyShape, &damage) && damage != 0.0f) {
                uint32_t attacker = 0;
                float radius = 0.0f;
                CCollBodyShape::GetProp4(m_BodyShape, &attacker);
                CCollBodyShape::GetProp2(m_BodyShape, &m_HitPosition, &radius);
                ApplyDamage(&m_Hp, damage, attacker);
            }
            m_LastToucher = toucher;
            return 1;
        }
    }
    m_LastToucher = 0;
    return 0;
}

// The hit point, level with the ring's origin, in the ring's own frame:
// the same side of both axes pushes one way, opposite sides the other.
void CGimFactoryRing::Push() {
    xgMatrix inverse;
    // m_World still comes from the previous Main call, since UpdateMatrix runs last. A matrix
    // without an inverse, such as one with a zero scale, leaves the target as it was.
    if (!xggldMatInverse(inverse.m, m_World.m)) return;
    const xgVec3 at{m_HitPosition.x, 0.0f, m_HitPosition.z, 1.0f};
    xgVec3 local;
    xgMatrixTransformPoint(&local, &inverse, &at);
    const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
    if (length > 0.0f) {
        local.x /= length;
        local.z /= length;
    }
    // Local x 2 and z -1 differ in sign and lower the target by GIM_RING_PUSH; -2 and -1 raise it.
    // Zero counts as positive, so a hit right on the origin also raises it.
    const bool xPositive = local.x >= 0.0f, zPositive = local.z >= 0.0f;
    m_TargetYaw += xPositive == zPositive ? GIM_RING_PUSH : -GIM_RING_PUSH;
    // Repeated pushes add up, so the target is held within GIM_RING_LIMIT on either side of the
    // placed yaw.
    if (m_TargetYaw > m_PlacedYaw + GIM_RING_LIMIT) m_TargetYaw = m_PlacedYaw + GIM_RING_LIMIT;
    if (m_TargetYaw < m_PlacedYaw - GIM_RING_LIMIT) m_TargetYaw = m_PlacedYaw - GIM_RING_LIMIT;
}

void CGimFactoryRing::UpdateMatrix() {
    // The ring follows the floor along z alone; the floor's x, y and rotation have no effect on
    // it.
    const xgVec3 at{m_Position.x, m_Position.y, m_Position.z + m_FloorZ, 1.0f};
    GimPoseMatrix(&m_World, at, m_Angles, m_Scale);
    UpdatePartTransforms();
}

// Steps 0 and 1 break instead of returning, so UpdateMatrix has already set m_World when the first
// Push needs its inverse.
void CGimFactoryRing::Main() {
    if (!m_Params) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() == 2) {
                m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kRingModel));
                m_SecondModel = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kRingSecondModel));
                m_Ready = 1;
                m_Step = 1;
            }
            break;
        case 1:
            CreateShotCollider(kRingCollider);
            CreateBodyShape3(kRingCollider);
            CreateStageCollider(kRingSightCollider, 0);
            CreateStageCollider16(kRingCollider, 0);
            m_Step = 2;
            break;
        default: {
            // Both sources are read before the test. Calling them inside the || would leave the
            // shot hits unread whenever a touch was found. If both report, the ring is still
            // pushed just once.
            const int32_t touched = ProcessBodyHits();
            const int32_t shot = ProcessColliderHits(m_ShotCollider);
            if (touched || shot) {
                m_State = 1;
                if (shot && !touched) ZpPlaySound(-1, GIM_RING_HIT_SOUND, 1.0f);
                Push();
            }
            // The yaw closes in by turn and stops on the target: from 100 towards 130 with a turn
            // of 50 it ends at 130, not 150. Without the clamp it would swing to and fro around
            // the target.
            const int32_t turn = int32_t(GIM_RING_TURN * GimFrameStep());
            if (m_Angles[1] < m_TargetYaw)
                m_Angles[1] = m_Angles[1] + turn > m_TargetYaw ? m_TargetYaw : m_Angles[1] + turn;
            else if (m_Angles[1] > m_TargetYaw)
                m_Angles[1] = m_Angles[1] - turn < m_TargetYaw ? m_TargetYaw : m_Angles[1] - turn;
            // State 1 from a hit outlasts this call only once the hit points are used up.
            if (m_Hp > 0) m_State = 0;
            m_FloorZ = PlayRootGetFloorMatrix(GetSlotNo())->m[14];
            break;
        }
    }
    UpdateMatrix();
}

void CGimFactoryRing::Draw() {
    if (!Drawable(this) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    // A failed push returns before the environment is changed; from here on the path must reach
    // the pop to keep the matrix stack balanced.
    if (!env || !xgEnvPushMatrix(env)) return;
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    if (m_SecondModel) xgObjectDraw(m_SecondModel);
    xgEnvPopMatrix(env);
}

// ---------------------------------------------------------------------------
// CGimFactoryBelt

CGimFactoryBelt::CGimFactoryBelt(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_BELT_TYPE;
    m_Bank = GIM_FACTORY_BANK;
    m_Mark = 0;
    m_Alpha = 1.0f;
    const void* own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (!own) return;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
    m_Variant = GimBlockWord(own, 4);
}

CGimFactoryBelt::~CGimFactoryBelt() {
    ReleaseParts();
    // NewModelInstance made this model for the belt, so it has to be released, unlike the ring's
    // templates.
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

CEntity* CGimFactoryBelt::Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!CheckVariantRecord(root, record)) return nullptr;
    return GameTaskCreate<CGimFactoryBelt>(loader, root, record);
}

// Variants share a stage value in pairs: 0 and 1 read index 0, 6 and 7 read index 3. With loop
// code 2 and a stage value of 3 the shift is -3000; a variant outside 0-7 gives no shift.
float CGimFactoryBelt::ShiftFor(int32_t variant) {
    const int32_t value = variant >= 0 && variant <= 7 ? CBgCtrl::GetStageValue(variant / 2) : 0;
    return -(float(CBgCtrl::GetFloorLoopCode()) * 500.0f * float(value));
}

void CGimFactoryBelt::Main() {
    if (!m_Params) return;
    if (m_Step == 0) {
        if (IsLoaded() != 2) return;
        // The scroll below changes the model itself, so the belt needs its own instance: on a
        // shared template it would show on every user. Variant 3 takes model 7.
        m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, kBeltFirstModel + m_Variant));
        m_Ready = 1;
        m_Step = 2;  // nothing to build in between
        return;
    }
    ProcessColliderHits(m_ShotCollider);  // it has none: nothing changes
    if (GimBlockWord(GetParam(1), 0) > 0) m_State = 0;
    // The shift is refreshed on each call, even while the floor stands still; only the scroll
    // depends on IsRunning.
    m_Offset.z = ShiftFor(m_Variant);
    if (CBgCtrl::IsRunning()) {
        // Floor speed / 3600 x 100000 / 10 / 60 / 40.
        const float u = CBgCtrl::GetFloorSpeed() / 864.0f;
        // A floor speed of 86.4 gives 0.1 for a frame step of 1. Scaling by the step ties the
        // scroll to elapsed frames rather than to the number of calls. Slot 1 scrolls against the
        // direction of the others.
        const float du = (GetSlotNo() == 1 ? u : -u) * GimFrameStep();
        m_Scroll += du;
        if (m_Object) xgObjectScrollUVAt(m_Object, 0, du, 0.0f);
    }
}

void CGimFactoryBelt::Draw() {
    if (!Drawable(this) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    const xgVec3 at{m_Position.x + m_Offset.x, m_Position.y + m_Offset.y, m_Position.z + m_Offset.z, 1.0f};
    xgMatrix world;
    GimPoseMatrix(&world, at, m_Angles, m_Scale);
    xgEnvSetMatrix(env, &world);
    // Shadow receiving is set on the shared environment, so it is cleared straight after the draw
    // to keep it off whatever is drawn next.
    ShadowMgr::ApplyReceive(env, 0);
    xgObjectDraw(m_Object);
    ShadowMgr::ClearReceive(env);
    xgEnvPopMatrix(env);
}

// ---------------------------------------------------------------------------
// CGimLiftBoard

CGimLiftBoard::CGimLiftBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimBase(parent, root, record) {
    m_TypeId = GIM_LIFT_BOARD_TYPE;
    m_Bank = GIM_FACTORY_BANK;
    const void* own = TakeBlocks(this, &m_Params, &m_Position, m_Angles, &m_Scale);
    if (!own) return;  // the factory refuses such a record first
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
}

CGimLiftBoard::~CGimLiftBoard() {
    ReleaseParts();
    m_Object = nullptr;  // a bank template: only forgotten
}

// Unlike the ring's, steps 0 and 1 return at once, so m_World is first built on the call after the
// colliders are made.
void CGimLiftBoard::Main() {
    if (!m_Params) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::GetModel(m_Bank, kLiftModel));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateStageCollider(kLiftSightCollider, 0);
            CreateShotCollider(kLiftCollider);
            CreateStageCollider16(kLiftCollider, 0);
            m_Step = 2;
            return;
        default:
            break;
    }
    // The flag works as a latch: a hit sets it and these methods do not clear it.
    if (ProcessColliderHits(m_ShotCollider)) m_HitFlag = 1;
    // Floor 1 x translation(position) x translation(offset) x rotation.
    xgMatrix world;
    xgMatrixTranslate(&world, PlayRootGetFloorMatrix(1), &m_Position);
    xgMatrixTranslate(&world, &world, &m_Offset);
    // Both translations come before the rotation, so m_Offset moves the board along the floor's
    // axes whatever its angles. m_Scale has no part in this matrix.
    xgMatrixRotateXYZ(&m_World, &world, m_Angles[0], m_Angles[1], m_Angles[2]);
    UpdatePartTransforms();
    // The linked object is looked up by key on each call, because a stored pointer could outlive
    // it. A link of 0 means none, and the cast filters out a null result or an object of another
    // class.
    CGimBase* linked = m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr;
    if (auto* cover = dynamic_cast<CGimHideBase*>(linked)) cover->SetHideOffset(&m_Offset);
}

void CGimLiftBoard::Draw() {
    if (!Drawable(this) || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    xgVec3 at;
    // The translation already includes floor and offset, so the lighting side follows the board as
    // it moves.
    xgMatrixGetTranslation(&at, &m_World);
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    xgObjectDraw(m_Object);
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
