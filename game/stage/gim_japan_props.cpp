/*
 * Runs bottles, dishes and chairs that share one life: load a model by kind, create colliders,
 * then take hits each frame until the prop breaks. The constant rows give the bank items for each
 * kind, and m_Valid guards the row lookups in each Main. The base class owns the model instance,
 * the fall piece and the drawing, while the derived classes decide what a hit does. Breaking or
 * tipping releases the parts and clears m_Visible, and that flag keeps the same prop from breaking
 * or falling again.
 */
#include "game/stage/gim_japan_props.h"

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_table.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"

namespace {

// The values follow the field order of SGimBottleRow. Kind 1 is model 5, fall model 5, collider
// 145, fall motion 74 or 75 and effect 5.
constexpr SGimBottleRow kBottles[GIM_BOTTLE_KINDS] = {
    {24, 24, 151, -1, {-1, -1}, 1}, {5, 5, 145, -1, {74, 75}, 5}, {4, 4, 144, -1, {72, 73}, 2},
    {3, 3, 143, -1, {70, 71}, 3},   {1, 1, 141, -1, {66, 67}, 4}, {2, 2, 142, -1, {68, 69}, 1},
};
// An effect of 0, as in kind 1, is a real item; only -1 means that none is started.
constexpr SGimDishRow kDishes[GIM_DISH_KINDS] = {
    {25, 6, 152, -1, 80, -1},
    {29, 10, 157, -1, 81, 0},
    {30, 11, -1, -1, 82, -1},
    {44, 12, -1, -1, 83, -1},
};
constexpr SGimChairRow kChairs[GIM_CHAIR_KINDS] = {
    {26, 7, 154, 137, 53},
    {27, 8, 155, 138, 54},
    {28, 9, 156, 139, 55},
};

}  // namespace

const SGimBottleRow* GimBottleRow(int32_t kind) {
    return kind >= 0 && kind < GIM_BOTTLE_KINDS ? &kBottles[kind] : nullptr;
}
const SGimDishRow* GimDishRow(int32_t kind) { return kind >= 0 && kind < GIM_DISH_KINDS ? &kDishes[kind] : nullptr; }
const SGimChairRow* GimChairRow(int32_t kind) { return kind >= 0 && kind < GIM_CHAIR_KINDS ? &kChairs[kind] : nullptr; }

// ---------------------------------------------------------------------------
// CGimJapanProp

CGimJapanProp::CGimJapanProp(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record, int32_t typeId, int32_t kinds)
    : CGimBase(parent, root, record) {
    m_TypeId = typeId;
    m_Bank = GIM_JAPAN_BANK;
    if (GetParamCount() != 2) return;  // the factory refuses such a record first
    m_Params = GetParam(0);
    const void* own = GetParam(1);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    m_Scale = pose.scale;
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
    m_Kind = GimBlockWord(own, 4);
    // Once the kind is refused m_Valid stays 0, so Main returns at once, no model is made and Draw
    // stops at the null m_Object.
    if (m_Kind < 0 || m_Kind >= kinds) {
        KoPrintWarning("%s: kind %d outside 0-%d; left inert\n", GetClassName() ? GetClassName() : "a prop", m_Kind,
                       kinds - 1);
        return;
    }
    m_Valid = 1;
}

CGimJapanProp::CGimJapanProp(CGimTable* table, const SGimTableItem& item, int32_t typeId, int32_t kinds)
    : CGimBase(table) {
    m_TypeId = typeId;
    m_Bank = GIM_JAPAN_BANK;
    m_Table = table;
    m_Position = item.position;
    m_Position.w = 1.0f;
    for (int i = 0; i < 3; ++i) m_Angles[i] = item.angles[i];
    // With a single hit point, a prop set out by a table has no wear stage to go through. These
    // values are fixed here because a table item carries no parameter blocks.
    m_Hp = m_MaxHp = 1;
    m_Breakable = 0;
    m_Kind = item.kind;
    m_Valid = m_Kind >= 0 && m_Kind < kinds ? 1 : 0;
}

CGimJapanProp::~CGimJapanProp() {
    ReleaseParts();
    // The model is an instance made for this prop by ReplaceModel, so it must be released here,
    // unlike a template borrowed from the bank.
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    GimFallRelease(&m_Fall);
}

void CGimJapanProp::UpdateMatrix() {
    // Rebuilt from position and angles each time rather than turned further, so no rounding error
    // builds up.
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    UpdatePartTransforms();
}

void CGimJapanProp::ReplaceModel(int32_t item) {
    // The old instance goes first, so the method can be called again when a dish changes its kind.
    if (m_Object) m_Object->Release();
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, item));
}

void CGimJapanProp::Drop(float speed) {
    // Props without a fall piece pass through here unharmed, so callers need not check. The piece
    // starts at m_World, which in the Main of bottles and dishes still holds the previous frame's
    // matrix.
    if (!m_Fall.model) return;
    if (GimFallStart(&m_Fall, this, m_World, speed)) m_Dropped = 1;
}

// The m_Visible test makes the tip count once: the caller hides the prop in the same frame, and a
// prop already broken does not fall as well.
bool CGimJapanProp::TableTipping() const { return m_Table && m_Visible && m_Table->IsTipping(); }

void CGimJapanProp::Draw() {
    if (!m_Visible || !CGimMgr::IsStageShown() || m_Changed || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env || !xgEnvPushMatrix(env)) return;
    xgVec3 at;
    xgMatrixGetTranslation(&at, &m_World);
    ApplyStageLighting(RENDER_LAYER_MAIN, PlayRootGetZoneSide(&at), 0.0f, 0.0f, 0.0f);
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    xgEnvPopMatrix(env);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// ---------------------------------------------------------------------------
// CGimBottle

CGimBottle::CGimBottle(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimJapanProp(parent, root, record, GIM_BOTTLE_TYPE, GIM_BOTTLE_KINDS) {}

CGimBottle::CGimBottle(CGimTable* table, const SGimTableItem& item)
    : CGimJapanProp(table, item, GIM_BOTTLE_TYPE, GIM_BOTTLE_KINDS) {
    m_FallVariant = item.fallVariant;
}

void CGimBottle::Main() {
    if (!m_Valid) return;
    const SGimBottleRow& row = kBottles[m_Kind];
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            ReplaceModel(row.model);
            // Only a bottle on a table falls; variants other than 0 and 1
            // have no falling motion.
            if (m_Table && (m_FallVariant == 0 || m_FallVariant == 1)) {
                const int32_t motion = row.fallMotion[m_FallVariant];
                GimFallMake(&m_Fall, m_Bank, row.fallModel, m_Bank, motion);
            }
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            CreateShotCollider(row.collider);
            CreateStageCollider16(row.collider, 0);
            CreateBodyShape(row.collider);
            m_Step = 2;
            return;
        default:
            break;
    }
    // Both hit calls run before either result is tested, so a bump does not keep a shot from being
    // processed in the same frame.
    const int32_t bumped = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if ((shot || bumped) && m_Visible) {
        m_State = 1;
        // The hit points are only read here, after both hit calls. A hit that leaves some sets
        // m_State to 1 and nothing else.
        if (m_Hp < 1) {
            if (!bumped) ZpPlaySound(-1, xgRand(2) == 0 ? GIM_BOTTLE_SOUND_A : GIM_BOTTLE_SOUND_B, 1.0f);
            GimEffectStart(this, GimEffectParamAt(m_Position, GIM_JAPAN_BANK, row.effect), 1);
            ReleaseParts();
            // Hiding the bottle here also makes TableTipping false below, so a bottle broken in
            // this frame does not drop its fall piece too.
            m_Visible = 0;
            m_State = 2;
        }
    }
    if (TableTipping()) {
        Drop(1.0f);
        ReleaseParts();
        m_Visible = 0;
    }
    UpdateMatrix();
}

// ---------------------------------------------------------------------------
// CGimDish

CGimDish::CGimDish(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimJapanProp(parent, root, record, GIM_DISH_TYPE, GIM_DISH_KINDS) {}

CGimDish::CGimDish(CGimTable* table, const SGimTableItem& item)
    : CGimJapanProp(table, item, GIM_DISH_TYPE, GIM_DISH_KINDS) {}

// Called from the second step and again from Break, after the old parts have been released and
// m_Kind has changed.
void CGimDish::Build() {
    const SGimDishRow& row = kDishes[m_Kind];
    if (row.collider == -1) return;  // kinds 2 and 3: nothing to shoot
    CreateShotCollider(row.collider);
    CreateStageCollider16(row.collider, 0);
    CreateBodyShape(row.collider);
}

void CGimDish::Main() {
    if (!m_Valid) return;
    switch (m_Step) {
        case 0: {
            if (IsLoaded() != 2) return;
            // The row is fetched where it is used and not kept, because Break can change m_Kind
            // later.
            const SGimDishRow& row = kDishes[m_Kind];
            ReplaceModel(row.model);
            if (row.breakMotion != -1) GimFallMake(&m_Fall, m_Bank, row.breakModel, m_Bank, row.breakMotion);
            m_Ready = 1;
            m_Step = 1;
            return;
        }
        case 1:
            Build();
            m_Step = 2;
            return;
        default:
            break;
    }
    const int32_t bumped = ProcessBodyHits();
    const int32_t shot = ProcessColliderHits(m_ShotCollider);
    if ((shot || bumped) && m_Visible) {
        m_State = 1;
        if (m_Hp < 1) Break();
    }
    if (TableTipping()) {
        Drop(1.0f);
        ReleaseParts();
        m_Visible = 0;
        // Only a dish on a tipping table gets here, so the sound belongs to the fall; Break plays
        // none.
        ZpPlaySound(-1, GIM_DISH_FALL_SOUND, 1.0f);
    }
    UpdateMatrix();
}

void CGimDish::Break() {
    const SGimDishRow& row = kDishes[m_Kind];
    m_State = 1;
    // Kind 1 also has a fall piece ready but does not use it here, as it goes on standing as kind
    // 2.
    if (m_Kind == 0) Drop(1.0f);
    ReleaseParts();
    m_Visible = 0;
    if (row.effect != -1) GimEffectStart(this, GimEffectParamAt(m_Position, GIM_JAPAN_BANK, row.effect), 1);
    if (m_Kind == 1) {
        // The broken dish stays as the lower, unshootable kind 2.
        m_Kind = 2;
        // For kind 1 the model goes from 29 to 30 and the fall piece from model 10 with motion 81
        // to model 11 with motion 82. Collider 157 gives way to none, because Build returns at -1.
        // The dish is shown again and can still fall with its table.
        const SGimDishRow& next = kDishes[m_Kind];
        ReplaceModel(next.model);
        GimFallMake(&m_Fall, m_Bank, next.breakModel, m_Bank, next.breakMotion);
        Build();
        m_Visible = 1;
    }
    m_State = 2;
}

// ---------------------------------------------------------------------------
// CGimChair

CGimChair::CGimChair(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimJapanProp(parent, root, record, GIM_CHAIR_TYPE, GIM_CHAIR_KINDS) {}

int32_t CGimChair::ProcessBodyHits() {
    int32_t toucher = 0;
    // The hit point test comes first, so a chair already broken reports no touch and m_LastToucher
    // is cleared.
    if (m_Hp > 0 && m_BodyShape && CCollBodyShape::GetProp1(m_BodyShape, &toucher) && toucher != 0) {
        m_LastToucher = toucher;
        return 1;
    }
    m_LastToucher = 0;
    return 0;
}

void CGimChair::Main() {
    if (!m_Valid) return;
    const SGimChairRow& row = kChairs[m_Kind];
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            ReplaceModel(row.model);
            GimFallMake(&m_Fall, m_Bank, row.breakModel, m_Bank, row.breakMotion);
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            // The stage collider has an item of its own, for example 137 for kind 0, while the
            // other three shapes share item 154.
            CreateStageCollider(row.group2, 0);
            CreateShotCollider(row.collider);
            CreateStageCollider16(row.collider, 0);
            CreateBodyShape(row.collider);
            m_Step = 2;
            return;
        default:
            break;
    }
    if (ProcessColliderHits(m_ShotCollider) && m_Visible) {
        if (m_Hp > 0)
            m_State = 1;
        else
            Break(true);
    }
    UpdateMatrix();
    // m_Visible is tested again because a shot may have broken the chair a few lines above. The
    // body is checked after UpdateMatrix, once the colliders have followed the chair.
    if (m_Visible && ProcessBodyHits()) {
        // Contact takes all the hit points at once, which also makes ProcessBodyHits return 0 from
        // now on.
        m_Hp = 0;
        Break(false);
    }
}

void CGimChair::Break(bool sound) {
    // Without a fall piece the chair keeps its model and colliders and only m_State moves to 2.
    if (m_Fall.model) {
        m_State = 1;
        xgMatrix matrix;
        // The piece starts from a matrix built out of the pose with m_Scale, not from m_World,
        // which UpdateMatrix builds without the scale.
        GimPoseMatrix(&matrix, m_Position, m_Angles, m_Scale);
        if (GimFallStart(&m_Fall, this, matrix, 1.0f)) m_Dropped = 1;
        ReleaseParts();
        m_Visible = 0;
        if (sound) ZpPlaySound(-1, GIM_CHAIR_BREAK_SOUND, 1.0f);
    }
    m_State = 2;
}
