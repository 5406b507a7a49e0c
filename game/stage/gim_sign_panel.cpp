/*
 * Takes sign pieces from intact through a short drop to a full fall, using tables of bank items.
 * In forms 0-3, RunSign loads on its first call and then hands over to ProcessHits, which gathers
 * damage, calls Break and ends in StepFall. DrawPiece uses the timer from StepFall as the
 * animation frame and builds m_World, from which the next ProcessHits places the shot collider, so
 * drawing feeds collision too. Break sets m_FallEnd, StepFall runs m_FallTimer up to it, and
 * AdvanceState then raises m_BreakState. Form 4 stays outside this chain: its Main handles hits
 * and the single break and builds m_World itself.
 */
#include "game/stage/gim_sign_panel.h"

#include <cstring>

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_area_damage.h"
#include "game/stage/gim_effect_task.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_signboard.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"

namespace {

constexpr int32_t kBank = GIM_SIGNBOARD_BANK;

// Read in field order: model 35 is replaced by 36 when broken, material motion 3 starts at frame
// 15, colliders come from item 541, and the fall motion is 251 for slot 1 or 260 for slot 2.
const SGimSignPieceRow kForm0[1] = {{35, 36, 3, 15.0f, 541, {251, 260}, {0.0f, 0.0f, 0.0f}}};
// Material -1 makes RunSign take a plain model instance instead of building an animated copy.
const SGimSignPieceRow kForm1[1] = {{50, 51, -1, 0.0f, 548, {258, 267}, {0.0f, 0.0f, 0.0f}}};
// The last three numbers set the parts apart on their shared board; DrawPiece applies them as a
// translation.
const SGimSignPieceRow kForm2[3] = {
    {38, 39, 4, 30.0f, 542, {252, 261}, {-0.6511f, 14.005f, -0.0222f}},
    {40, 41, 5, 30.0f, 543, {253, 262}, {-3.869f, -3.8914f, -0.0222f}},
    {42, 43, 6, 30.0f, 544, {254, 263}, {8.3782f, -8.7812f, -0.0222f}},
};
const SGimSignPieceRow kForm3[3] = {
    {44, 45, 7, 0.0f, 545, {255, 264}, {-11.4094f, -0.221f, -0.1418f}},
    {46, 47, 8, 0.0f, 546, {256, 265}, {5.4959f, 6.7139f, -0.1418f}},
    {48, 49, 9, 0.0f, 547, {257, 266}, {6.0848f, -10.957f, -0.1418f}},
};

// The panel index is added to both model numbers, so panels 0-5 use items 78-83 intact and 84-89
// broken. The collider item is shared by the six.
constexpr int32_t kPanelModel = 78;
constexpr int32_t kPanelBroken = 84;
constexpr int32_t kPanelColliders = 580;
// Two rows of three: indices 0-2 share one x and 3-5 the other, with z rising by 26 within a row.
constexpr float kPanelPositions[6][4] = {
    {56.42205f, -3.6010237f, 19.946911f, 1.0f},   {56.42205f, -3.6010237f, 45.946911f, 1.0f},
    {56.42205f, -3.6010237f, 71.946907f, 1.0f},   {-26.149466f, -3.6010237f, 19.946911f, 1.0f},
    {-26.149466f, -3.6010237f, 45.946911f, 1.0f}, {-26.149466f, -3.6010237f, 71.946907f, 1.0f},
};

#define DUST(frame, x, y, z)     \
    {                            \
        frame, { x, y, z, 1.0f } \
    }
// StepFall stops at frame -1, so each list must end with this entry.
#define DUST_END                   \
    {                              \
        -1, {                      \
            0.0f, 0.0f, 0.0f, 0.0f \
        }                          \
    }
// The first index is the fighter slot minus 1. Frames must rise within a list, because StepFall
// tests only the current entry and a late one would hold back those behind it. Array elements
// after the end mark are zero-filled and are not reached.
const SGimSignDust kDust00[2][6] = {
    {DUST(30, 295.0f, 0.0f, -1.0f), DUST(90, 310.0f, 0.0f, 2.0f), DUST(119, 312.0f, 0.0f, 3.0f),
     DUST(168, 312.0f, 0.0f, 3.0f), DUST_END},
    {DUST(12, 295.0f, 0.0f, 90.0f), DUST(36, 295.0f, 0.0f, 90.0f), DUST(75, 280.0f, 0.0f, 87.0f),
     DUST(99, 280.0f, 0.0f, 87.0f), DUST(170, 280.0f, -23.0f, 70.0f), DUST_END},
};
const SGimSignDust kDust20[2][4] = {
    {DUST(70, 252.0f, 0.0f, 3.0f), DUST(143, 252.0f, -25.0f, 20.0f), DUST_END},
    {DUST(70, 252.0f, 0.0f, 87.0f), DUST(124, 252.0f, -23.0f, 76.0f), DUST(207, 237.0f, -23.0f, 71.0f), DUST_END},
};
const SGimSignDust kDust21[2][6] = {
    {DUST(60, 260.0f, 0.0f, 4.0f), DUST(114, 250.0f, -25.0f, 10.0f), DUST_END},
    {DUST(34, 265.0f, 0.0f, 88.0f), DUST(63, 240.0f, 0.0f, 86.0f), DUST(89, 252.5f, 0.0f, 86.0f),
     DUST(123, 252.5f, -22.0f, 84.0f), DUST(153, 255.0f, -24.0f, 70.0f), DUST_END},
};
const SGimSignDust kDust22[2][5] = {
    {DUST(148, 260.0f, -25.0f, 17.0f), DUST_END},
    {DUST(12, 243.0f, 0.0f, 88.0f), DUST(33, 243.0f, 0.0f, 88.0f), DUST(113, 250.0f, -23.0f, 72.0f),
     DUST(124, 235.0f, -23.0f, 70.0f), DUST_END},
};
const SGimSignDust kDust30[2][6] = {
    {DUST(35, 328.6f, 0.0f, -1.0f), DUST(78, 328.6f, 0.0f, -1.0f), DUST_END},
    {DUST(35, 351.0f, 0.0f, 90.0f), DUST(92, 362.0f, 0.0f, 88.0f), DUST(123, 378.0f, 0.0f, 86.0f),
     DUST(135, 362.0f, -22.0f, 81.0f), DUST(177, 380.0f, -23.0f, 66.0f), DUST_END},
};
const SGimSignDust kDust31[2][4] = {
    {DUST(63, 347.0f, 0.0f, 3.0f), DUST_END},
    {DUST(63, 337.0f, 0.0f, 88.0f), DUST(69, 333.0f, 0.0f, 88.0f), DUST(100, 335.0f, 0.0f, 86.0f), DUST_END},
};
const SGimSignDust kDust32[2][3] = {
    {DUST(12, 347.0f, 0.0f, 2.0f), DUST(38, 347.0f, 0.0f, 3.0f), DUST_END},
    {DUST(12, 340.0f, 0.0f, 89.0f), DUST(40, 330.0f, 0.0f, 86.0f), DUST_END},
};
#undef DUST
#undef DUST_END

// Timers advance by scaled time, so a frame delta of 1 at time scale 0.5 moves them by 0.5. Frame
// numbers in the tables are therefore compared with a fractional timer.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

}  // namespace

// The index is checked against each table's length. Form 4 has no row and gets null, which its
// constructor leaves in m_Row.
const SGimSignPieceRow* GimSignPieceRow(int32_t form, int32_t piece) {
    switch (form) {
        case 0:
            return piece == 0 ? &kForm0[0] : nullptr;
        case 1:
            return piece == 0 ? &kForm1[0] : nullptr;
        case 2:
            return piece >= 0 && piece < 3 ? &kForm2[piece] : nullptr;
        case 3:
            return piece >= 0 && piece < 3 ? &kForm3[piece] : nullptr;
        default:
            return nullptr;
    }
}

// Form 1 has no dust in either slot, so null is a normal answer here and StepFall tests for it.
const SGimSignDust* GimSignDustOf(int32_t form, int32_t piece, int32_t slot) {
    if (slot != 1 && slot != 2) return nullptr;
    const int32_t s = slot - 1;
    if (form == 0 && piece == 0) return kDust00[s];
    if (form == 2 && piece == 0) return kDust20[s];
    if (form == 2 && piece == 1) return kDust21[s];
    if (form == 2 && piece == 2) return kDust22[s];
    if (form == 3 && piece == 0) return kDust30[s];
    if (form == 3 && piece == 1) return kDust31[s];
    if (form == 3 && piece == 2) return kDust32[s];
    return nullptr;
}

// --- Common set-up ------------------------------------------------------------------

CGimSignboardPiece::CGimSignboardPiece(ApTask* parent, CGimSignboard* owner, int32_t index, int32_t form)
    : CGimBase(parent) {
    m_TypeId = GIM_SIGN_PIECE_TYPE;
    m_Form = form;
    m_Owner = owner;
    m_Index = index;
    m_Row = GimSignPieceRow(form, index);
    m_Params = m_Block;
    // Pairs of byte offset and value. The block is raw bytes, so the values are copied in with
    // memcpy rather than through an int pointer. Without an owner, the last two words are 0.
    const int32_t words[4][2] = {{int32_t(GIM_PARAM_BREAKABLE), 1},
                                 {int32_t(GIM_PARAM_ACTIVE), 0},
                                 {int32_t(GIM_PARAM_176), owner ? owner->GetParam176() : 0},
                                 {int32_t(GIM_PARAM_SLOT), owner ? owner->GetHideKind() : 0}};
    for (const auto& w : words) std::memcpy(m_Block + w[0], &w[1], 4);
    m_Breakable = 1;
    m_Step = 0;
    xgMatrixUnit(&m_Local);
    xgMatrixUnit(&m_World);
    // The signboard's position, angles and HP are copied once here. Later changes to its angles do
    // not reach m_OwnerAngles, while the HP is read again at the first break.
    if (owner) {
        m_Position = *owner->GetPosition();
        for (int i = 0; i < 3; ++i) m_OwnerAngles[i] = owner->GetAngles()[i];
        m_PieceHp = owner->GetHp();
    }
    m_PieceWorldPosition = m_Position;
    for (int32_t& a : m_Angles) a = 0;
    m_Bank = kBank;
    CGimMgr::Register(this);
}

// The two motions are bank entries, so their pointers are only cleared; the object and the
// material model belong to the piece and are released.
CGimSignboardPiece::~CGimSignboardPiece() {
    ReleaseModels();
    m_MaterialMotion = nullptr;
    m_FallMotion = nullptr;
    m_Params = nullptr;
}

// The object goes first because LoadModel builds it on top of the material model. Clearing both
// pointers makes a second call harmless, as when the destructor runs after a break.
void CGimSignboardPiece::ReleaseModels() {
    if (m_Object) RenderReleaseHandle(m_Object);
    m_Object = nullptr;
    if (m_MaterialModel) RenderReleaseHandle(m_MaterialModel);
    m_MaterialModel = nullptr;
}

// Maps slot 1 to fall[0] and slot 2 to fall[1]. Another slot, or a missing row, gives -1, which
// SetFallMotion turns into no motion.
int32_t CGimSignboardPiece::SlotFallItem() const {
    const int32_t slot = m_Owner ? m_Owner->GetHideKind() : 0;
    if (!m_Row || (slot != 1 && slot != 2)) return -1;
    return m_Row->fall[slot - 1];
}

// The smoke task can end by itself, so the piece keeps its id and looks it up on each use instead
// of holding a pointer. A failed lookup also clears the id, which spares later searches.
CGimEffectTask* CGimSignboardPiece::GetSmoke() {
    if (m_SmokeId == 0) return nullptr;
    ApTask* task = FindById(m_SmokeId, this);
    if (!task) {
        m_SmokeId = 0;
        return nullptr;
    }
    return static_cast<CGimEffectTask*>(task);
}

void CGimSignboardPiece::StopSmoke() {
    if (CGimEffectTask* smoke = GetSmoke()) smoke->Stop();
    m_SmokeId = 0;
}

// --- Forms 0-3 ------------------------------------------------------------------------

void CGimSignboardPiece::LoadModel(int32_t materialItem, int32_t modelItem) {
    auto* templ = static_cast<XgObject*>(CDataBank::GetModel(kBank, modelItem));
    m_MaterialMotion = static_cast<XgMotion*>(CDataBank::GetEntry(kBank, materialItem));
    m_MaterialEnd = m_MaterialMotion ? xgMotionGetEndFrame(m_MaterialMotion) : 0.0f;
    // Without a template m_Object stays null; SetFallMotion and DrawPiece both check for that.
    if (!templ || !templ->block.model) return;
    // The copy shares the template's data; the material motion animates
    // the copy's materials alone.
    m_MaterialModel = new XgModel(templ->block.model, templ->block.textureTable);
    m_Object = new XgObject(m_MaterialModel, templ->block.textureTable);
}

void CGimSignboardPiece::SetFallMotion(int32_t item) {
    // The motion is attached to the current object only, so this must be called again after the
    // model is swapped.
    m_FallMotion = item >= 0 ? static_cast<XgMotion*>(CDataBank::GetEntry(kBank, item)) : nullptr;
    if (m_FallMotion && m_Object) xgObjectSetMotion(m_Object, m_FallMotion);
}

void CGimSignboardPiece::ResetMaterialFrame() { m_MaterialFrame = m_Row ? m_Row->startFrame : 0.0f; }

void CGimSignboardPiece::RunSign() {
    if (!m_Row) return;
    // The loading call returns early, so hits and falling start with the next call.
    if (m_Step == 0) {
        if (m_Row->material >= 0) {
            LoadModel(m_Row->material, m_Row->model);
            ResetMaterialFrame();
        } else {
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(kBank, m_Row->model));
        }
        CreateShotCollider(m_Row->colliders);
        CreateBodyShape3(m_Row->colliders);
        CreateStageCollider16(m_Row->colliders, 0);
        SetFallMotion(SlotFallItem());
        m_Dust = GimSignDustOf(m_Form, m_Index, m_Owner ? m_Owner->GetHideKind() : 0);
        m_Ready = 1;
        m_Step = 1;
        return;
    }
    ProcessHits();
    // Form 1 has no material motion to advance.
    if (m_Form != 1) AdvanceMaterial();
}

void CGimSignboardPiece::AdvanceMaterial() {
    if (!m_MaterialMotion) return;
    m_MaterialFrame += FrameStep();
    // Subtracting the length keeps the overshoot: with an end of 60, frame 60.5 becomes 0.5 rather
    // than 0. The counter runs on after the first break, but DrawPiece no longer applies it
    // because the material model is gone.
    if (m_MaterialFrame >= m_MaterialEnd) m_MaterialFrame -= m_MaterialEnd;
}

void CGimSignboardPiece::ProcessHits() {
    if (m_ShotCollider) {
        // This is the place of the last drawn frame. While DrawPiece returns early, m_World and
        // therefore the collider stay where they were.
        xgVec3 position{m_World.m[12], m_World.m[13], m_World.m[14], 1.0f};
        const int32_t angles[3] = {m_OwnerAngles[0] + m_Angles[0], m_OwnerAngles[1] + m_Angles[1],
                                   m_OwnerAngles[2] + m_Angles[2]};
        m_ShotCollider->SetPosition(&position);
        m_ShotCollider->SetAngles(angles);
    }
    // Taken before both body contacts and shots, so the smoke test below sees the whole loss of
    // this frame.
    const int32_t hpBefore = m_PieceHp;
    const int32_t touched = ProcessBodyHitsOf(m_BodyShape, &m_PieceHp);
    int32_t count = 0;
    // A failed query counts as no hits.
    if (m_ShotCollider && !CCollider::GetHitCount(m_ShotCollider, &count)) count = 0;
    for (int32_t i = 0; i < count; ++i) {
        CCollider::GetHitPosition(m_ShotCollider, i, &m_HitPosition);
        ApplyDamage(i);
        // The spark needs at least 1 HP left, the sound only 0. A shot that brings the HP to
        // exactly 0 is heard without a spark, and one that takes it below 0 gives neither here.
        if (m_PieceHp >= 1) GimEffectStart(this, GimEffectParamAt(m_HitPosition, 466, 13), 1);
        if (m_PieceHp >= 0 && !touched) ZpPlaySound(-1, GIM_SIGN_HIT_SOUND, 1.0f);
    }
    if (m_BreakState == 0 && m_Owner) {
        const int32_t half = m_Owner->GetMaxHp() / 2;
        // Fires only in the frame that crosses the half mark. With 101 maximum HP the half is 50:
        // going from 60 to 45 starts the smoke, going on from 45 to 30 does not. If the same hits
        // also cause the first break, Break stops the new smoke again.
        if (m_PieceHp <= half && hpBefore > half) {
            if (CGimEffectTask* smoke =
                    GimEffectStart(this, GimEffectParamAt(m_PieceWorldPosition, kBank, GIM_SIGN_SMOKE_EFFECT), 1))
                m_SmokeId = smoke->GetId();
        }
    }
    // HP alone is not enough: after the second break it is not refilled and stays at or below 0,
    // so without the contact test Break would run on each frame.
    if (m_PieceHp <= 0 && (count > 0 || touched)) {
        Break();
        // Break leaves the state at 0 only on the first break, so the model is swapped once. The
        // new object needs the fall motion attached again.
        if (m_BreakState == 0) {
            ReleaseModels();
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(kBank, m_Row->broken));
            SetFallMotion(SlotFallItem());
            ZpPlaySound(-1, GIM_SIGN_BREAK_SOUND, 1.0f);
            StopSmoke();
        }
    }
    StepFall();
}

void CGimSignboardPiece::ApplyDamage(int32_t contact) {
    uint32_t id = 0;
    float damage = 0.0f;
    CCollider::GetHitId(m_ShotCollider, contact, &id);
    CCollider::GetHitValue(m_ShotCollider, contact, &damage);
    CZp* attacker = CCharaMgr::FindZpByHitBody(int32_t(id));
    // A fighter never breaks the sign above its own cover.
    const int32_t slot = m_Owner ? m_Owner->GetHideKind() : 0;
    // Compares with the HP left: at 30 HP, a shot of 30 from the fighter in this slot is dropped
    // whole, while one of 29 counts and leaves 1. A hit with no known attacker is not limited.
    if (attacker && attacker->GetSlotNo() == slot && damage >= float(m_PieceHp)) return;
    m_PieceHp -= int32_t(damage);
    if (m_Breakable && m_PieceHp <= 0) m_Breakable = 0;
}

// The first break sets the short drop and refills the HP from the signboard, to at least 1 so that
// the piece does not start its second life already at 0. The second, in state 1, only moves the
// end of the fall; repeated hits then set the same value again, and in state 2 nothing happens.
void CGimSignboardPiece::Break() {
    if (m_BreakState == 0) {
        m_FallEnd = GIM_SIGN_DROP_END;
        const int32_t hp = m_Owner ? m_Owner->GetHp() : 1;
        m_PieceHp = hp < 1 ? 1 : hp;
        // Reached when the refilled HP runs out before the drop has ended: no second blast, only
        // the state moves on.
        if (m_BrokenOnce) {
            AdvanceState();
        } else {
            SpawnBreakEffects(m_PieceWorldPosition);
            m_BrokenOnce = 1;
        }
    } else if (m_BreakState == 1) {
        // The timer goes on from frame 9 instead of restarting. Without a fall motion the end
        // remains 9, so the piece moves no further.
        if (m_FallMotion) m_FallEnd = xgMotionGetEndFrame(m_FallMotion) - 1.0f;
    }
}

// The smoke is stopped first so that it does not go on beside the break effect. The blast starts
// at its maximum radius and takes its damage from the signboard's parameter 176, or 0 without an
// owner.
void CGimSignboardPiece::SpawnBreakEffects(const xgVec3& point) {
    StopSmoke();
    GimEffectStart(this, GimEffectParamAt(point, kBank, GIM_SIGN_BREAK_EFFECT), 1);
    SGimAreaDamageParam blast{};
    blast.centre[0] = point.x;
    blast.centre[1] = point.y;
    blast.centre[2] = point.z;
    blast.centre[3] = 1.0f;
    blast.radius = blast.maxRadius = 20.0f;
    blast.life = 15.0f;
    blast.growth = 10.0f;
    blast.selection = 1;
    blast.damage = uint32_t(m_Owner ? m_Owner->GetParam176() : 0);
    CGimAreaDamage::Create(this, &blast, 7, 0, 1);
}

void CGimSignboardPiece::StepFall() {
    const float step = FrameStep();
    if (m_Delay > 0.0f) {
        m_Delay -= step;
        return;
    }
    // Timer and end are both 0 before the first break and both 9 after the drop, so the piece
    // rests here until Break raises the end.
    if (m_FallTimer >= m_FallEnd) return;
    m_FallTimer += step;
    // Clamped so that the pose ends exactly on the last frame: 8.6 plus a step of 1 becomes 9, not
    // 9.6. Reaching the end also moves the state on, once per stretch of the fall.
    if (m_FallTimer >= m_FallEnd) {
        m_FallTimer = m_FallEnd;
        AdvanceState();
    }
    // At most one entry is raised per call, and only once the timer has passed its frame. The
    // earliest entry in the tables is frame 12, so the drop to frame 9 raises no dust.
    if (m_Dust && m_Dust[m_DustIndex].frame != -1 && float(m_Dust[m_DustIndex].frame) < m_FallTimer) {
        const SGimSignDust& dust = m_Dust[m_DustIndex];
        const xgVec3 point{dust.point[0], dust.point[1], dust.point[2], dust.point[3]};
        GimEffectStart(this, GimEffectParamAt(point, kBank, GIM_SIGN_DUST_EFFECT), 1);
        ZpPlaySound(-1, GIM_SIGN_DUST_SOUND, 1.0f);
        ++m_DustIndex;
    }
}

// The steps 2 -> 3 -> gone are never reached: a fallen piece stays.
void CGimSignboardPiece::AdvanceState() {
    if (m_BreakState == 0) {
        m_BreakState = 1;
    } else if (m_BreakState == 1) {
        m_BreakState = 2;
        m_Delay = 120.0f;
    }
}

void CGimSignboardPiece::DrawPiece() {
    if (CGimMgr::IsStageShown() != 1 || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    // After the first break the material model is null, and the broken model is drawn without the
    // material motion.
    if (m_MaterialModel && m_MaterialMotion)
        xgModelApplyMaterialMotion(m_MaterialModel, m_MaterialMotion, m_MaterialFrame);
    // The frame must be set before the node matrix is read, or the piece would be placed by the
    // pose of an earlier frame.
    xgObjectSetFrame(m_Object, m_FallTimer);
    xgMatrix node;
    xgObjectGetNodeMatrix(m_Object, node.m, 0);
    xgMatrix offset, product;
    xgMatrixUnit(&offset);
    if (m_Row) {
        offset.m[12] = m_Row->offset[0];
        offset.m[13] = m_Row->offset[1];
        offset.m[14] = m_Row->offset[2];
    }
    // Combines the board's matrix, the local matrix, the row's offset and the animated node, in
    // that order. Without an owner the local matrix stands in for the board.
    xgMatrixMultiply(&product, m_Owner ? &m_Owner->GetBoardMatrix() : &m_Local, &m_Local);
    xgMatrixMultiply(&product, &product, &offset);
    xgMatrixMultiply(&m_World, &product, &node);
    // GetPosition and GetWorldPosition return this value, and the break and smoke effects start
    // from it.
    m_PieceWorldPosition = xgVec3{m_World.m[12], m_World.m[13], m_World.m[14], 1.0f};
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, &m_World);
    DrawModel();
    xgEnvPopMatrix(env);
}

CGimSignboardPiece0::CGimSignboardPiece0(ApTask* parent, CGimSignboard* owner, int32_t index)
    : CGimSignboardPiece(parent, owner, index, 0) {}
CGimSignboardPiece1::CGimSignboardPiece1(ApTask* parent, CGimSignboard* owner, int32_t index)
    : CGimSignboardPiece(parent, owner, index, 1) {}
CGimSignboardPiece2::CGimSignboardPiece2(ApTask* parent, CGimSignboard* owner, int32_t index)
    : CGimSignboardPiece(parent, owner, index, 2) {}
CGimSignboardPiece3::CGimSignboardPiece3(ApTask* parent, CGimSignboard* owner, int32_t index)
    : CGimSignboardPiece(parent, owner, index, 3) {}

// --- Form 4 -----------------------------------------------------------------------------

const float* CGimSignboardPiece4::PanelPosition(int32_t index) {
    return index >= 0 && index < 6 ? kPanelPositions[index] : nullptr;
}

CGimSignboardPiece4::CGimSignboardPiece4(ApTask* parent, CGimSignboard* owner, int32_t index)
    : CGimSignboardPiece(parent, owner, index, 4) {
    // Replaces the signboard's position copied by the base constructor. An index outside 0-5 keeps
    // that position.
    if (const float* p = PanelPosition(index)) m_Position = xgVec3{p[0], p[1], p[2], p[3]};
    m_PieceWorldPosition = m_Position;
    for (int32_t& a : m_Angles) a = 0;
    m_FlickerIndex = 0;
    m_FlickerTimer = 0.0f;
    m_Broken = 0;
    // Hits on a panel reduce the base's m_Hp, not the m_PieceHp used by forms 0-3, so both the
    // current and the maximum value are set here.
    m_Hp = m_MaxHp = owner ? owner->GetHp() : 0;
}

void CGimSignboardPiece4::Main() {
    if (m_Step == 0) {
        m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(kBank, kPanelModel + m_Index));
        m_Flicker = static_cast<XgObject*>(CDataBank::GetModel(kBank, GIM_SIGN_PANEL_FLICKER));
        CreateShotCollider(kPanelColliders);
        CreateBodyShape3(kPanelColliders);
        CreateStageCollider16(kPanelColliders, 0);
        m_Ready = 1;
        m_Step = 1;
    } else {
        UpdatePartTransforms();
        // m_Broken keeps the swap, blast and sound to a single time even though the HP stays at or
        // below 0 and the colliders remain.
        if (ProcessColliderHits(m_ShotCollider) && m_Hp <= 0 && !m_Broken) {
            m_Broken = 1;
            if (m_Object) RenderReleaseHandle(m_Object);
            m_Object = static_cast<XgObject*>(CDataBank::NewModelInstance(kBank, kPanelBroken + m_Index));
            // Set before the matrix is rebuilt below, so the broken model is already turned in
            // this frame.
            m_Angles[1] = 0x7FFF;
            // m_World still holds the matrix built by the previous call.
            const xgVec3 at{m_World.m[12], m_World.m[13], m_World.m[14], 1.0f};
            GimEffectStart(this, GimEffectParamAt(at, kBank, GIM_SIGN_BREAK_EFFECT), 1);
            SGimAreaDamageParam blast{};
            blast.centre[0] = at.x;
            blast.centre[1] = at.y;
            blast.centre[2] = at.z;
            blast.centre[3] = 1.0f;
            blast.radius = blast.maxRadius = 21.0f;
            blast.life = 25.0f;
            blast.growth = 1.5f;
            blast.selection = 1;
            // Panels use a fixed damage of 50 instead of the signboard's parameter.
            blast.damage = GIM_SIGN_PANEL_DAMAGE;
            CGimAreaDamage::Create(this, &blast, 7, 0, 1);
            ZpPlaySound(-1, GIM_SIGN_BREAK_SOUND, 1.0f);
        }
        // The index runs 0, 1, 2, 0, giving items 229, 230, 231, 229. The old model is a shared
        // bank template, so it is replaced without being released.
        if (m_FlickerTimer >= 10.0f) {
            m_FlickerTimer = 0.0f;
            m_FlickerIndex = (m_FlickerIndex + 1) % 3;
            m_Flicker = static_cast<XgObject*>(CDataBank::GetModel(kBank, GIM_SIGN_PANEL_FLICKER + m_FlickerIndex));
        }
        xgMatrix unit;
        xgMatrixUnit(&unit);
        // Rebuilt from the unit matrix on each running call, so position and angles do not
        // accumulate.
        xgMatrixTranslate(&m_World, &unit, &m_Position);
        xgMatrixRotateXYZ(&m_World, &m_World, m_Angles[0], m_Angles[1], m_Angles[2]);
        m_PieceWorldPosition = m_Position;
    }
    m_FlickerTimer += FrameStep();
}

void CGimSignboardPiece4::Draw() {
    if (CGimMgr::IsStageShown() != 1 || m_Visible != 1 || !m_Object) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    ApplyStageLighting(RENDER_LAYER_MAIN, 3, 0.0f, 0.0f, 0.0f);
    if (!xgEnvPushMatrix(env)) return;
    xgEnvSetMatrix(env, &m_World);
    xgObjectDraw(m_Object);
    if (m_Flicker) {
        // On the back: half a turn about y.
        xgMatrix back;
        // Turned relative to m_World, so the flicker follows the panel. After the break the two
        // turns add up to 0xFFFF, almost a full circle, and with the x and z angles at 0 the
        // flicker faces the way the front did.
        xgMatrixRotateY(&back, &m_World, 0x8000);
        xgEnvSetMatrix(env, &back);
        xgObjectDraw(m_Flicker);
    }
    xgEnvPopMatrix(env);
}
