/*
 * Runs a table that stands until the cover linked to it makes it tip, then swaps itself for a
 * fallen model with three breakable pieces. Main waits for the bank, builds colliders and props a
 * frame later, and from then on handles hits, the linked cover and the tip frame. StartTip starts
 * the timing and Fall ends it by pointing m_Items at the fallen set and running the same Build
 * again. The pieces are child tasks that reach back into the table's model to hide their own node
 * when they break.
 */
#include "game/stage/gim_table.h"

#include <algorithm>

#include "game/bank/data_bank.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"

namespace {

// Dish kind, left and right bottle kinds of each layout.
constexpr int32_t kLayouts[GIM_TABLE_LAYOUTS][3] = {{1, 4, 1}, {0, 2, 5}, {1, 3, 2}, {0, 5, 4}, {1, 1, 3}, {0, 4, 5}};
// Offsets from the table position along the world axes: top, left, right.
constexpr float kOffsets[3][3] = {{0.0f, 11.308f, 0.187f}, {-11.835f, 10.527f, -1.131f}, {11.835f, 10.527f, 1.131f}};
constexpr int32_t kCoveringDishKind = 3;

// Break model, collider, spare and break motion of pieces 0-2.
constexpr int32_t kPieceItems[3][4] = {{14, 172, -1, 56}, {15, 173, -1, 57}, {16, 174, -1, 58}};

}  // namespace

// Field order is model, collider, group2, motion. Build and StartTip read whichever set m_Items
// points to, so both states share one code path.
const SGimTableItems CGimTable::kStanding = {45, 171, 140, 51};
// The motion is -1 because a fallen table has nothing further to play.
const SGimTableItems CGimTable::kFallen = {13, 175, 135, -1};

CGimTable::CGimTable(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    m_TypeId = GIM_TABLE_TYPE;
    m_Bank = GIM_JAPAN_BANK;
    m_FlagA = 1;  // a hide position may link itself to the table
    // Without exactly two blocks the placement is not read, and Main does nothing as long as
    // m_Params is null.
    if (GetParamCount() != 2) return;
    m_Params = GetParam(0);
    const void* own = GetParam(1);
    m_Breakable = ParamWord(GIM_PARAM_BREAKABLE);
    m_Hp = m_MaxHp = GimBlockWord(own, 0);
    m_Layout = GimBlockWord(own, 4);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    // No model exists yet and m_TipEnd is 0, so this gives the plain placed matrix.
    UpdateMatrix();
}

CGimTable::~CGimTable() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
}

// Takes all its items from m_Items. Fall therefore has to release the old colliders and switch the
// set before calling it.
void CGimTable::Build() {
    CreateStageCollider(m_Items->group2, 0);
    CreateShotCollider(m_Items->collider);
    CreateStageCollider16(m_Items->collider, 0);
}

void CGimTable::SetOut() {
    SGimTableItem cover{};
    cover.position = m_Position;
    cover.kind = kCoveringDishKind;
    m_Props[0] = GameTaskCreate<CGimDish>(this, cover);
    // Other layouts set out only the covering dish.
    if (m_Layout < 0 || m_Layout >= GIM_TABLE_LAYOUTS) return;
    // The offsets are not turned by the table's angles, though each item receives those angles.
    // Layout 1, for example, gives a top dish of kind 0, a left bottle of kind 2 and a right
    // bottle of kind 5.
    for (int32_t i = 0; i < 3; ++i) {
        SGimTableItem item{};
        item.position =
            xgVec3{m_Position.x + kOffsets[i][0], m_Position.y + kOffsets[i][1], m_Position.z + kOffsets[i][2], 1.0f};
        for (int a = 0; a < 3; ++a) item.angles[a] = m_Angles[a];
        item.kind = kLayouts[m_Layout][i];
        item.fallVariant = i == 2 ? 1 : 0;
        // Slot 0 already holds the covering dish, so the top dish goes to slot 1 and the bottles
        // to slots 2 and 3.
        if (i == 0)
            m_Props[1] = GameTaskCreate<CGimDish>(this, item);
        else
            m_Props[1 + i] = GameTaskCreate<CGimBottle>(this, item);
    }
}

void CGimTable::StartTip() {
    XgMotion* motion = nullptr;
    // The entry type is checked before the cast, so an item that is no motion leaves the pointer
    // null.
    if (m_Items->motion >= 0 && CDataBank::GetEntryType(m_Bank, m_Items->motion) == DBE_HMOT)
        motion = static_cast<XgMotion*>(CDataBank::GetEntry(m_Bank, m_Items->motion));
    // The tip is timed by the motion itself, so the table falls (and
    // offers its pieces) also where no model could be made.
    if (motion) {
        if (m_Object) xgObjectSetMotion(m_Object, motion);
        m_HasMotion = 1;
        // The last frame used is one before the end frame: an end frame of 40 gives 39. A value
        // above 0 also tells UpdateMatrix to apply the model's node 0.
        m_TipEnd = xgMotionGetEndFrame(motion) - 1.0f;
    }
    m_TipFrame = 0.0f;
    // Set even without a motion. It is not cleared again here, so the tip and its sound start once
    // however long the cover stays linked.
    m_Tipping = 1;
    ZpPlaySound(-1, GIM_TABLE_TIP_SOUND, 1.0f);
}

// The order matters: the standing colliders and model go first, then m_Items changes, then the new
// model and colliders are made from it. Clearing m_HasMotion stops Main from advancing the tip and
// falling a second time.
void CGimTable::Fall() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Items = &kFallen;
    m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, m_Items->model));
    m_HasMotion = 0;
    Build();
    for (int32_t i = 0; i < 3; ++i) m_Pieces[i] = GameTaskCreate<CGimTablePiece>(this, i);
}

void CGimTable::UpdateMatrix() {
    xgMatrix node;
    xgMatrixUnit(&node);
    if (m_TipEnd > 0.0f && m_Object) {
        xgObjectSetFrame(m_Object, m_TipFrame);
        // A failed lookup may leave the matrix unusable, so it is reset to unit and the table
        // keeps its placed pose.
        if (!xgObjectGetNodeMatrix(m_Object, node.m, 0)) xgMatrixUnit(&node);
    }
    xgMatrix placed;
    xgMatrixUnit(&placed);
    xgMatrixSetTranslation(&placed, &m_Position);
    xgMatrixRotateXYZ(&placed, &placed, m_Angles[0], m_Angles[1], m_Angles[2]);
    xgMatrixMultiply(&m_World, &node, &placed);  // the node acts first
    UpdatePartTransforms();
}

void CGimTable::Main() {
    if (!m_Params) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, m_Items->model));
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            Build();
            SetOut();
            m_Step = 2;
            return;
        default:
            break;
    }
    // Hits only raise m_State here; no branch in this class breaks the table when its hit points
    // run out.
    if (ProcessColliderHits(m_ShotCollider)) m_State = 1;
    CGimBase* cover = m_Link ? CGimMgr::FindByKey(uint32_t(m_Link)) : nullptr;
    if (cover && !m_Tipping && cover->GetHideType() != GIM_TABLE_STEADY_HIDE_TYPE) StartTip();
    if (m_HasMotion && m_TipFrame < m_TipEnd) {
        // Clamping makes the end test exact: with an end of 39, frame 38.5 plus a step of 1
        // becomes 39, and Fall runs in the same frame.
        m_TipFrame = std::min(m_TipFrame + GimFrameStep(), m_TipEnd);
        if (m_TipFrame >= m_TipEnd) Fall();
    }
    // Runs after Fall so that colliders just built for the fallen table are moved into place in
    // the same frame.
    UpdateMatrix();
}

void CGimTable::Draw() {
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
// CGimTablePiece

CGimTablePiece::CGimTablePiece(CGimTable* table, int32_t index) : CGimBase(table), m_Table(table), m_Index(index) {
    m_TypeId = GIM_TABLE_TYPE;
    m_Bank = GIM_JAPAN_BANK;
    m_Hp = m_MaxHp = GIM_TABLE_PIECE_HP;
    m_Breakable = 0;
    // Position and angles are copied once, which is enough because the table's own placement does
    // not change after its constructor.
    m_Position = *table->GetPosition();
    const int32_t* angles = table->GetAngles();
    for (int i = 0; i < 3; ++i) m_Angles[i] = angles[i];
}

CGimTablePiece::~CGimTablePiece() {
    ReleaseParts();
    GimFallRelease(&m_Fall);
}

void CGimTablePiece::UpdateMatrix() {
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    UpdatePartTransforms();
}

void CGimTablePiece::Main() {
    const int32_t* items = kPieceItems[m_Index];
    if (m_Step == 0) {
        if (IsLoaded() != 2) return;
        // The break model is made in advance, so breaking has only to start it.
        GimFallMake(&m_Fall, m_Bank, items[0], m_Bank, items[3]);
        CreateShotCollider(items[1]);
        CreateBodyShape3(items[1]);
        CreateStageCollider16(items[1], 0);
        UpdateMatrix();
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    // Body hits are read into a variable first, so they are processed in each frame whether or not
    // a shot also hit.
    const int32_t touched = ProcessBodyHits();
    if ((ProcessColliderHits(m_ShotCollider) || touched) && !m_Broken) {
        m_State = 1;
        // A touch skips the hit point test. Shots that take 12 of the 20 points leave 8 and the
        // piece stays; 12 more break it. Without a break model the piece stays whole.
        if ((m_Hp < 1 || touched) && m_Fall.model) {
            GimFallStart(&m_Fall, this, m_World, 1.0f);
            ReleaseParts();
            // Piece 2, for example, hides node 3 of the table's model.
            if (XgObject* model = m_Table->GetDrawObject()) xgObjectSetNodeHidden(model, m_Index + 1, 1);
            ZpPlaySound(-1, GIM_TABLE_PIECE_SOUND, 1.0f);
            m_Broken = 1;
        }
    }
    UpdateMatrix();
}
