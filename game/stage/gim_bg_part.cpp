/*
 * Runs scenery blocks that rise while a cover or fighter is close along z and sink again
 * otherwise, plus the pieces that accompany some of them. Both classes step through the same
 * states in Main: wait for the bank and make the model, build colliders one call later, then
 * handle hits and rebuild the world matrix on each call. A part moves along z with its row's stage
 * value and passes its x and z on to its piece, which has no motion of its own. Drawing goes
 * through one shared helper.
 */
#include "game/stage/gim_bg_part.h"

#include <cmath>

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"

namespace {

constexpr SGimBgPartRow kParts[GIM_BG_PART_COUNT] = {
    {19, 124, -1}, {20, 126, -1}, {21, 128, -1}, {22, 130, -1}, {23, 124, -1}, {24, 126, -1},
    {27, 128, -1}, {28, 130, -1}, {29, 128, -1}, {30, 130, -1}, {25, 128, -1}, {26, 130, -1},
};
// Indexed by part like kParts; -1 means no piece. The piece order differs from the part order:
// part 6 takes piece 4, part 8 piece 5 and part 10 piece 3.
constexpr int32_t kPieceOfPart[GIM_BG_PART_COUNT] = {0, -1, 1, -1, 2, -1, 4, -1, 5, -1, 3, -1};
constexpr SGimBgPieceRow kPieces[6] = {{39, 136}, {40, 136}, {41, 137}, {42, 138}, {43, 137}, {44, 139}};
constexpr int32_t kPartHp = 10;
constexpr int32_t kPieceHp = 1000;
constexpr int32_t kStageLightSet = 3;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The common draw of parts and pieces: visible, the stage shown, not
// removed, with a model.
void DrawAt(CGimBase* gim, XgObject* model, const xgMatrix* world) {
    // The model is only tested for null here; DrawModel draws the gimmick's own object.
    if (!gim->GetVisible() || !CGimMgr::IsStageShown() || gim->GetChanged() || !model) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, kStageLightSet, 0.0f, 0.0f, 0.0f);
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, world);
    gim->DrawModel();
    xgEnvPopMatrix(env);
    // DrawModel can switch to layer 4 for see-through, so the main layer is selected again for
    // whatever draws next.
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

}  // namespace

// Null outside the table. Create relies on this to reject a bad part number, which lets Main use
// the row unchecked.
const SGimBgPartRow* GimBgPartRow(int32_t part) {
    return part >= 0 && part < GIM_BG_PART_COUNT ? &kParts[part] : nullptr;
}

int32_t GimBgPartPieceVariant(int32_t part) { return part >= 0 && part < GIM_BG_PART_COUNT ? kPieceOfPart[part] : -1; }

const SGimBgPieceRow* GimBgPieceRow(int32_t variant) {
    return variant >= 0 && variant < 6 ? &kPieces[variant] : nullptr;
}

// --- CGimBgPart ---------------------------------------------------------------------

CGimBgPart::CGimBgPart(ApTask* parent, const SBgPartPlacement* placement, int32_t flag)
    : CGimBase(parent), m_Flag(flag), m_Part(placement->part), m_Row(placement->row) {
    m_TypeId = GIM_BG_PART_TYPE;
    m_Bank = GIM_BG_PART_BANK;
    m_Breakable = 0;
    m_Hp = m_MaxHp = kPartHp;
    // Shots give contacts and effects but never damage.
    m_Mark = 0;
    // Zero-filled, so parameter words read as 0 until something is written; the destructor frees
    // the block.
    m_Params = new uint8_t[GIM_PARAM_BLOCK_SIZE]();
    m_Position = xgVec3{placement->position[0], placement->position[1], placement->position[2], placement->position[3]};
    xgMatrixUnit(&m_World);
}

CGimBgPart::~CGimBgPart() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    delete[] static_cast<uint8_t*>(m_Params);
    m_Params = nullptr;
}

CGimBgPart* CGimBgPart::Create(ApTask* parent, const SBgPartPlacement* placement, int32_t flag) {
    if (!placement || !GimBgPartRow(placement->part)) return nullptr;
    return GameTaskCreate<CGimBgPart>(parent, placement, flag);
}

void CGimBgPart::Main() {
    const SGimBgPartRow* row = GimBgPartRow(m_Part);
    switch (m_PartState) {
        case 0:
            if (IsLoaded() != 2) break;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, row->model));
            if (GimBgPartPieceVariant(m_Part) >= 0)
                m_Piece = GameTaskCreate<CGimBgPartPiece>(this, &m_Position, GimBgPartPieceVariant(m_Part));
            m_Ready = 1;
            m_PartState = 1;
            break;
        case 1:
            // A negative item creates no group 2 collider. The shot collider and the group 16
            // collider below share one bank item.
            CreateStageCollider(row->group2, 0);
            CreateShotCollider(row->shot);
            CreateStageCollider16(row->shot, 0);
            m_PartState = 2;
            break;
        default:
            ProcessColliderHits(m_ShotCollider);
            // Must precede the nearness test, which reads z from the world matrix. Raise and Lower
            // change the offset afterwards, so a new height reaches the matrix on the next call.
            UpdateMatrix();
            if (IsAnyoneNear())
                Raise();
            else
                Lower();
            // Height is fixed at 0, so the piece follows the part along the stage but stays down
            // while the part rises.
            if (m_Piece) m_Piece->SetPosition(xgVec3{m_World.m[12], 0.0f, m_World.m[14], 1.0f});
            break;
    }
    if (m_Flag) UpdateVisibility();
}

void CGimBgPart::UpdateMatrix() {
    const int32_t n = CBgCtrl::GetStageValue(m_Row);
    const int32_t code = CBgCtrl::GetFloorLoopCode();
    // The row's segment has jumped a cycle: what was near is far now.
    if (n != m_LastLoop) {
        m_Near = 0;
        m_LastLoop = n;
    }
    // With code 3 and a stage value of 2, the part sits 3000 units toward negative z from its
    // placement. Codes other than 3 and 4 leave the last z offset in place.
    if (code == 3) m_Offset.z = float(n) * -1500.0f;
    if (code == 4) m_Offset.z = float(n) * -2000.0f;
    xgMatrixUnit(&m_World);
    xgMatrixSetTranslation(&m_World, &m_Position);
    // Applied before the rotation, so the offset runs along the world axes whatever the angles
    // are.
    xgMatrixTranslateSelf(&m_World, &m_Offset);
    xgMatrixRotateXYZSelf(&m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
    UpdatePartTransforms();
}

// Compares z only, so x and height play no role. The hide points of lists 1 and 2 are tried first,
// then both players' fighters; the first one within range ends the search. The result is also kept
// in m_Near for Raise and Lower.
int32_t CGimBgPart::IsAnyoneNear() {
    const float z = m_World.m[14];
    for (int32_t list = 1; list <= 2; ++list) {
        const int32_t count = CGimMgr::GetListCount(list);
        for (int32_t id = 1; id <= count; ++id) {
            CGimBase* cover = CGimMgr::FindInList(list, id);
            const xgVec3* hide = cover ? cover->GetHidePoint() : nullptr;
            if (hide && std::fabs(hide->z - z) < GIM_BG_PART_RISE) return m_Near = 1;
        }
    }
    for (int32_t player = 0; player < 2; ++player) {
        CZp* zp = CCharaMgr::GetZpByPlayer(player);
        if (!zp) continue;
        xgVec3 p;
        zp->CalcPosition(&p);
        if (std::fabs(p.z - z) < GIM_BG_PART_RISE) return m_Near = 1;
    }
    return m_Near = 0;
}

void CGimBgPart::Raise() {
    if (!m_Near || !(m_Offset.y < GIM_BG_PART_RISE)) return;
    // Sounds only when leaving the rest height; a part that turns back up halfway stays silent.
    // The exact comparison works because Lower clamps to exactly 0.
    if (m_Offset.y == 0.0f) ZpPlaySound(-1, GIM_BG_PART_RISE_SOUND, 1.0f);
    m_Offset.y += FrameStep();
}

void CGimBgPart::Lower() {
    if (m_Near || !(m_Offset.y > 0.0f)) return;
    m_Offset.y = std::fmax(0.0f, m_Offset.y - FrameStep());
}

// Hides the part when the next row has the stage value that puts it directly behind this one. The
// last row wraps to row 0 one cycle on: with code 3, row 2 at value 4 is hidden when row 0 is at
// 5, while row 0 is hidden when row 1 has an equal value.
void CGimBgPart::UpdateVisibility() {
    const int32_t code = CBgCtrl::GetFloorLoopCode();
    if (m_Row == code - 1)
        m_Visible = CBgCtrl::GetStageValue(0) == CBgCtrl::GetStageValue(m_Row) + 1 ? 0 : 1;
    else
        m_Visible = CBgCtrl::GetStageValue(m_Row) == CBgCtrl::GetStageValue(m_Row + 1) ? 0 : 1;
}

void CGimBgPart::Draw() { DrawAt(this, m_Object, &m_World); }

// --- CGimBgPartPiece ------------------------------------------------------------------

CGimBgPartPiece::CGimBgPartPiece(ApTask* parent, const xgVec3* position, int32_t variant)
    : CGimBase(parent), m_Variant(variant) {
    m_TypeId = GIM_BG_PART_TYPE;
    m_Bank = GIM_BG_PART_BANK;
    m_Breakable = 0;
    m_Hp = m_MaxHp = kPieceHp;
    m_Mark = 0;
    m_Params = new uint8_t[GIM_PARAM_BLOCK_SIZE]();
    m_Position = *position;
    xgMatrixUnit(&m_World);
}

CGimBgPartPiece::~CGimBgPartPiece() {
    ReleaseParts();
    if (m_Object) m_Object->Release();
    m_Object = nullptr;
    delete[] static_cast<uint8_t*>(m_Params);
    m_Params = nullptr;
}

void CGimBgPartPiece::Main() {
    const SGimBgPieceRow* row = GimBgPieceRow(m_Variant);
    // A variant outside the table leaves the piece idle: no model, no colliders, never ready.
    if (!row) return;
    switch (m_PieceState) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(m_Bank, row->model));
            m_Ready = 1;
            m_PieceState = 1;
            return;
        case 1:
            CreateShotCollider(row->collider);
            CreateStageCollider16(row->collider, 0);
            m_PieceState = 2;
            return;
        default:
            ProcessColliderHits(m_ShotCollider);
            xgMatrixUnit(&m_World);
            // The owning part rewrites the position through SetPosition, so the matrix is rebuilt
            // on each call to carry the colliders along.
            xgMatrixSetTranslation(&m_World, &m_Position);
            xgMatrixRotateXYZSelf(&m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
            UpdatePartTransforms();
            return;
    }
}

void CGimBgPartPiece::Draw() { DrawAt(this, m_Object, &m_World); }
