// The fighter's construction, bout restart, destruction and frame.
#include "game/fighter/zp.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_ctrl.h"
#include "game/render/light_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

const SZpHitBodyParam* HitBodyOf(const SZpParam* param) {
    return param && param->hitBody.bank >= 0 ? &param->hitBody : nullptr;
}

// The shadow draw marks its layer's environment with this attribute flag
// while the shadow model draws.
constexpr uint32_t kShadowAttrFlag = 0x200000u;

}  // namespace

CZp::CZp(ApTask* parent, const SZpParticipant& participant, const SCharaModelDesc& desc, const SZpParam* param)
    : CGameTask(parent),
      m_Participant(participant),
      m_Param(param),
      m_Model(desc),
      m_MotionQueue(&m_Model),
      m_HitBody(this, HitBodyOf(param)) {
    m_NoteMachine.Init(this);
    m_Mover.Init(&m_Model);
    m_Listeners.Clear();
    m_ReloadMachine.Init(this);
    m_ActionMachine.Init(this);
    m_Uid = uint32_t(AppNewObjectId());
    m_Visible = 1;
    CCharaMgr::RegisterZp(this, m_Participant);
    m_SoundPlayer = SndCreatePlayer(5);
    // The whole damage reset, as every bout restart runs it: damage list
    // and records, stagger, hit pose and the flinch channel's blend.
    CZp::ResetDamage();
    std::memset(m_PartWords, 0, sizeof m_PartWords);
    std::memset(m_VisibilityWords, 0, sizeof m_VisibilityWords);
    // The note table is sized to the slot's cover list as it is now; the
    // note machine starts in "CZp::NoteNone".
    InitNote();
}

CZp::~CZp() {
    // The attachments go with the task tree after the fighter's members.
    for (CZpAttach* attach : m_Attachments)
        if (attach) attach->ForgetOwner();
    ClearAttachmentSlots();
    delete m_Ctrl;
    m_Ctrl = nullptr;
    if (m_SoundPlayer >= 0) SndReleasePlayer(m_SoundPlayer);
    m_SoundPlayer = -1;
    CCharaMgr::UnregisterZp(this, m_Participant);
    m_Listeners.DetachAll();
    // Members go in reverse order: the hit body leaves its worlds, then the
    // motion queue and the model; the task base deletes the children.
}

void CZp::Restart(const SZpRestart& r) {
    // 1. Model, damage, reload and mover back to their start.
    m_Model.Reset();
    ResetDamage();
    SetReloadWait();
    m_Mover.Reset();
    // 2. The record, the enables and the per-bout state.
    m_RestartRecord = r;
    SetAllEnables(1);
    m_ControlEnable = 0;
    m_ShotFired = 0;
    m_Riding = 0;
    m_QuickZoomEnable = 1;
    m_BaseChangeEnable = 1;
    m_MarkWord = 0;
    m_InfiniteAmmo = 0;
    m_ShotsFired = m_ShotHits = 0;
    ResetFade();
    const int32_t* csd = GetCsdRecord();
    for (float& a : m_AimAngles) a = 0.0f;
    for (int32_t& a : m_RawAngles) a = 0;
    m_AimTarget = m_AimSmoothed = m_AimPrevious = xgVec3{0, 0, 0, 0};
    m_AimTargetHit = 0;
    m_FirePose = 0;
    m_AimBlend = 0;
    m_AimTurnMode = 2;
    m_BurstLeft = 0;
    m_CoolDown = 0.0f;
    m_HitCombo = 0;
    m_ComboWindow = 0.0f;
    m_QuickZoomPhase = 0;
    // No quick-zoom window is open at the start of a bout.
    m_QuickZoomTime = 1.0f + CsdFloat(csd, CSD_QUICK_ZOOM_WINDOW);
    m_MorphRequest = 0;
    m_Model.PlayMorph(GetMorphRecord());
    // 3. Cover side, floor and base; the mover at the floor's origin.
    m_CoverSide = r.coverSide;
    m_PlannerSide = r.coverSide;
    m_FloorIndex = r.floorIndex;
    m_FloorWord = r.word4;
    m_CurrentBaseId = r.baseId;
    // The base of that id is the current base record (kept when absent).
    if (CGimBase* base = GetBase()) MakeStandRecord(&m_Stand, base);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    m_Mover.SetMatrix(&identity);
    // 4. Guard, aim ramp, velocity and the bout flags.
    m_GuardEnable = 1;
    m_AimRamp = 0.0f;
    m_Velocity = xgVec3{0, 0, 0, 0};
    m_PhaseTimer.phase = 4;
    m_AreaCodes.Clear();
    m_ZoomRequest = 0;
    m_EventWord = 0;
    m_Lost = 0;
    m_TransitionCheck = 1;
    // 5. Attachments, part tables, wounds, reload machine and controller.
    for (CZpAttach* attach : m_Attachments)
        if (attach) attach->Reattach();
    std::memset(m_PartWords, 0, sizeof m_PartWords);
    std::memset(m_VisibilityWords, 0, sizeof m_VisibilityWords);
    ClearPartDamage();
    SetReloadWait();
    if (m_Ctrl) m_Ctrl->Reset();
    // 6. The first action, installed at once.
    RequestAction(r.firstAction);
    m_ActionMachine.Update();
}

void CZp::SetAllEnables(int32_t value) {
    m_Hittable = value;
    m_FloorNormalEnable = value;
    m_WallNormalEnable = value;
    m_GravityEnable = value;
    m_ExposureEnable = value;
    m_DamageEnable = value;
    m_AreaHitEnable = value;
    m_BaseTracking = value;
}

const int32_t* CZp::GetCsdRecord() const { return ::GetCsdRecord(m_Participant.csdIndex); }

// --- Phase 1 ------------------------------------------------------------------

void CZp::Prepare() {
    // 1. Area test.
    UpdateAreaCodes();
    // 2-3. Controller and input.
    if (m_Ctrl) m_Ctrl->Update();
    std::memset(&m_Input, 0, sizeof m_Input);
    if (m_ControlEnable) CopyInput();
    UpdatePedalDirections();
    // 4-5. Base check and gun step.
    if (!GetBase()) {
        xgVec3 at;
        CalcPosition(&at);
        if (CGimBase* nearest = CGimMgr::FindNearestInList(GetSlotNo(), &at)) SetBase(nearest->GetHideId());
    }
    UpdateGun();
    // 6. Hit-combo window.
    m_ComboWindow -= FrameStep();
    if (m_ComboWindow < 0.0f) {
        m_ComboWindow = 0.0f;
        m_HitCombo = 0;
    }
    // 7. Body-contact attack.
    if (HasAttr(ZP_ATTR_BODY_ATTACK)) {
        SCollQuery query;
        query.Set(m_Uid, 1.0f, 15, m_Participant.slotNo);
        m_HitBody.TestBody(&query);
    }
}

void CZp::CopyInput() {
    if (m_Ctrl) m_Input = *m_Ctrl->GetInput();
}

void CZp::UpdatePedalDirections() {
    // The left pedal steps toward the previous base (1), the right toward
    // the next (0); both together are no direction.
    auto direction = [](int8_t right, int8_t left) { return left && right ? 2 : (left ? 1 : (right ? 0 : 2)); };
    m_PedalHeld = direction(m_Input.pedalRightHeld, m_Input.pedalLeftHeld);
    m_PedalPressed = direction(m_Input.pedalRight, m_Input.pedalLeft);
    // A double press lasts one frame: the same pedal again while the timer
    // is still below the window.
    m_PedalDouble = 2;
    if (m_PedalPressed != 2) {
        if (m_PedalPressed == m_PedalLast && m_PedalTime < float(CsdInt(GetCsdRecord(), CSD_DOUBLE_PRESS))) {
            m_PedalInterval = m_PedalTime;
            m_PedalDouble = m_PedalPressed;
        }
        m_PedalTime = 0.0f;
        m_PedalLast = m_PedalPressed;
    }
    m_PedalTime += FrameStep();
}

void CZp::SetPedalDirections(int32_t held, int32_t pressed) {
    m_PedalHeld = held;
    m_PedalPressed = pressed;
}

// --- Phase 2 ------------------------------------------------------------------

void CZp::Main() {
    const float t = FrameStep();
    // 1-2. Damage, morph.
    UpdateDamage();
    UpdateMorph();
    // 3. Transition checks.
    if (m_TransitionCheck) CheckTransitions();
    // 4-5. The action machine; the idle action when it has run dry.
    m_ActionMachine.Update();
    if (m_ActionMachine.GetPending().id == 0 && m_ActionMachine.GetId() == 0) RequestAction(m_IdleAction);
    // 6-7. Route and aim.
    if (IsMoving()) UpdateMove();
    UpdateAim();
    // 8-9. Physics start; motion queue, model, mover.
    StorePrevPosition();
    m_MotionQueue.Update();
    m_Model.Update();
    m_Mover.Update();
    // 10-11. Gravity and integration.
    if (IsGravityOn())
        m_Velocity.y -= ZP_GRAVITY * t * t;
    else
        m_Velocity.y = 0.0f;
    xgVec3 p;
    CalcPosition(&p);
    p.x += m_Velocity.x * t;
    p.y += m_Velocity.y * t;
    p.z += m_Velocity.z * t;
    SetPosition(&p);
    // 12. Ground and walls.
    UpdateGround();
    // 13. Grounded damping of the horizontal speed.
    if (m_Grounded) {
        const float h = std::sqrt(m_Velocity.x * m_Velocity.x + m_Velocity.z * m_Velocity.z);
        if (h > 0.0f) {
            const float step = (h + 0.01f) * ZP_GROUND_DAMPING * t;
            const float scale = step >= h ? 0.0f : (h - step) / h;
            m_Velocity.x *= scale;
            m_Velocity.z *= scale;
        }
    }
    // 14. The hit body follows the bones.
    xgMatrix world;
    GetWorldMatrix(&world);
    m_HitBody.Update(&world, m_Model.GetSkeleton());
    // 15. Wounds: each body part's wound level (0-2) picks the model part
    // that shows the part's node.
    for (int32_t i = 0; i < 15; ++i) {
        const int32_t node = GetVisibilityPart(i);
        if (node >= 0) m_Model.SetPartVisible(node, m_WoundLevel[i]);
    }
    // 16-17. Note and reload machines.
    UpdateNoteMachine();
    UpdateReloadMachine();
    // 18. The shot's recoil, until the controller has delivered it.
    if (m_Ctrl && m_ShotFired && m_Ctrl->DeliverRecoil()) m_ShotFired = 0;
    // 19. Fading.
    UpdateFade();
}

void CZp::UpdateMorph() {
    if (m_MorphRequest && m_Model.IsMorphEnd()) {
        m_MorphRequest = 0;
        m_Model.PlayMorph(GetMorphRecord());
    }
}

int32_t CZp::CheckTransitions() {
    if (CheckDamageReaction()) return 1;
    if (CheckRoundResult()) return 1;
    if (TransitionHook() == 1) return 1;
    if (CanVanish() && m_AreaHitEnable && InArea(103)) {
        RequestAction(55);
        return 1;
    }
    if (CheckQuickZoom()) return 1;
    const int32_t id = GetActionStateId();
    if (id != 0) StateCheck(id);
    return 0;
}

int32_t CZp::CheckRoundResult() {
    if (m_Lost) return 0;
    const int32_t k = GameState::GetResultKind(m_Participant.playerNo);
    // The story result comes from the play scene (play kind 0), not the link.
    const bool fromPlayScene = GameState::GetByte(SHARED_PLAY_KIND) == 0;
    const int32_t scene = PlayScene::GetCurrentNo();
    if (fromPlayScene && (scene == 32 || scene == 56 || scene == 123) && m_Participant.playerNo == 1 && k >= 1 &&
        k <= 3) {
        RequestAction(43);
        return 1;
    }
    switch (k) {
        case 1:
        case 2:
            RequestAction(47);
            return 1;
        case 3:
            RequestAction(52);
            return 1;
        case 5:
            RequestAction(54);
            return 1;
        default:
            return 0;
    }
}

int32_t CZp::CheckQuickZoom() {
    if (m_QuickZoomPhase == 0) {
        if (!IsZoomCondition() || !m_Input.onScreen) return 0;
        m_QuickZoomPhase = 1;
        m_QuickZoomTime = 0.0f;
    } else if (!m_Input.onScreen) {
        m_QuickZoomPhase = 0;
        return 0;
    }
    m_QuickZoomTime += FrameStep();
    if (m_PedalPressed == 2) return 0;
    if (m_QuickZoomTime >= CsdFloat(GetCsdRecord(), CSD_QUICK_ZOOM_WINDOW)) return 0;
    m_CoverSide = m_PedalPressed;
    if (!IsInReloadStart()) RequestAction(32);
    m_QuickZoomPhase = 0;
    m_QuickZoomTime = 0.0f;
    return 1;
}

void CZp::UpdateReloadMachine() {
    // A knock-back cancels any reload.
    if (IsKnockedBack()) m_ReloadMachine.Request(StateRecord(kReloadWait));
    m_ReloadMachine.Update();
    if (m_ReloadMode == 1 && !IsWaiting()) m_Model.SetWeight(0.0f, 5);
}

void CZp::UpdateFade() {
    if (!HasFading()) return;
    const float t = FrameStep();
    const int32_t* csd = GetCsdRecord();
    m_FadeHold -= t;
    if (m_FadeHold < 0.0f) m_FadeHold = 0.0f;
    if (!IsMoving()) m_FadeHold = CsdFloat(csd, CSD_FADE_HOLD);
    if (IsHitReacting() || !IsMoving() || m_FadeHold == 0.0f) {
        // Every way back to opaque spends the delay, standing too (Part
        // 12.103): a move fades out only after the move start (state 6's
        // entry) has set the delay again (CZp::ResetFadeDelay).
        m_FadeHold = 0.0f;
        m_Alpha += t * CsdFloat(csd, CSD_FADE_IN_RATE);
        RequestAction(61);
    } else {
        m_Alpha -= t * CsdFloat(csd, CSD_FADE_OUT_RATE);
        RequestAction(60);
    }
    const float minimum = CsdFloat(csd, CSD_MIN_ALPHA);
    if (m_Alpha < minimum) m_Alpha = minimum;
    if (m_Alpha > 1.0f) m_Alpha = 1.0f;
    m_Model.SetAlpha(m_Alpha);
    m_Model.SetAlphaMode(m_Alpha < 1.0f ? 1 : 0);
}

void CZp::ResetFade() {
    m_Alpha = 1.0f;
    ResetFadeDelay();
}

void CZp::ResetFadeDelay() { m_FadeHold = CsdFloat(GetCsdRecord(), CSD_FADE_HOLD); }

void CZp::ResetCoverSides() {
    m_CoverSide = m_PedalHeld = m_PedalPressed = m_PedalDouble = 2;
    m_PedalLast = 0;
    m_PedalTime = 0.0f;
}

void CZp::ResetMoveVectors() {
    m_SteerPoint = m_MoveTarget = m_StartPosition = xgVec3{0, 0, 0, 1};
    m_Velocity = xgVec3{0, 0, 0, 1};
}

const xgVec3* CZp::GetPosition() {
    CalcPosition(&m_WorldPosition);
    return &m_WorldPosition;
}

int32_t IsWithinDistance(const xgVec3& a, float d, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz <= d * d ? 1 : 0;
}

bool CZp::IsGravityOn() const { return m_GravityEnable && (!m_Grounded || GetActionStateId() == ZP_ST_SLIDE_LOOP); }

// --- Phases 3 and 4 -------------------------------------------------------------

void CZp::Draw() {
    if (!m_Visible) return;
    if (m_Ctrl) m_Ctrl->DrawDebug();
    const int32_t layerBefore = CRenderLayerMgr::GetCurrentIndex();
    xgMatrix world;
    GetWorldMatrix(&world);
    if (CRenderLayerMgr::Select(RENDER_LAYER_MAIN)) {
        xgVec3 p;
        CalcPosition(&p);
        ApplyStageLighting(RENDER_LAYER_MAIN, GetTeamIndex(), p.x, p.y, p.z);
        m_Model.Draw(world.m);
    }
    if (CBgCtrl::IsShipStage()) {
        // The ship stage draws no shadow passes: the second extra model goes
        // to layer 3 instead.
        if (CRenderLayerMgr::Select(3)) m_Model.DrawExtra2(world.m);
    } else {
        for (int32_t c = 0; c < 2; ++c) {
            if (!ShadowMgr::GetParam(4, c)) continue;
            XgEnv* env = CRenderLayerMgr::Select(1 + c);
            if (!env) continue;
            xgEnvSetAttrFlags(env, ~0u, kShadowAttrFlag);
            m_Model.DrawExtra(world.m);
            xgEnvSetAttrFlags(env, ~kShadowAttrFlag, 0);
        }
    }
    if (layerBefore >= 0) CRenderLayerMgr::Select(layerBefore);
}

// The model's attachment list is built anew every frame; no hit survives
// into the next frame.
void CZp::Finish() {
    m_Model.ClearAttachments();
    ClearDamage();
}

// --- Position -------------------------------------------------------------------

void CZp::CalcPosition(xgVec3* out) {
    xgMatrixTransformPoint(out, CCharaMgr::GetBaseMatrix(m_FloorIndex), m_Mover.GetPositionPtr());
}

void CZp::SetPosition(const xgVec3* world) {
    m_WorldPosition = xgVec3{world->x, world->y, world->z, 1.0f};
    xgVec3 local;
    ToBaseFloorSpace(&local, world);
    m_Mover.SetPosition(&local);
}

void CZp::ToBaseFloorSpace(xgVec3* out, const xgVec3* world) {
    xgMatrix inverse;
    if (!xggldMatInverse(inverse.m, CCharaMgr::GetBaseMatrix(m_FloorIndex)->m)) xgMatrixIdentity(&inverse);
    xgMatrixTransformPoint(out, &inverse, world);
}

void CZp::GetWorldMatrix(xgMatrix* out) {
    xgMatrix local;
    m_Mover.GetMatrix(&local);
    const xgMatrix* base = CCharaMgr::GetBaseMatrix(m_FloorIndex);
    if (m_Riding) {
        xgMatrixMultiply(out, &local, base);  // the local matrix acts first
        return;
    }
    // The floor carries the position but does not turn the fighter.
    *out = local;
    xgVec3 t{local.m[12], local.m[13], local.m[14], 1.0f}, moved;
    xgMatrixTransformPoint(&moved, base, &t);
    xgMatrixSetTranslation(out, &moved);
}

void CZp::SetFloor(int32_t index) {
    xgMatrix base = *CCharaMgr::GetBaseMatrix(m_FloorIndex);
    xgMatrixSetIdentityCopy(&base);  // the rotation reset, the translation kept
    xgMatrix local, moved;
    m_Mover.GetMatrix(&local);
    xgMatrixMultiply(&moved, &local, &base);  // the local matrix acts first
    m_Mover.SetMatrix(&moved);
    // The base stand position keeps its place in the world, as the fighter does.
    const xgVec3 stand = GetBaseStandWorld();
    m_FloorIndex = index;
    SetBaseStandPosition(&stand);
}

// --- Interfaces -------------------------------------------------------------------

void CZp::GetMatrix(float* out, int32_t node) {
    xgMatrix m;
    GetNodeWorldMatrix(&m, node);
    std::memcpy(out, m.m, sizeof m.m);
}

const float* CZp::GetMatrix() {
    static xgMatrix shared;  // one matrix for all fighters, valid until the next call
    GetWorldMatrix(&shared);
    return shared.m;
}

const float* CZp::GetNodeMatrices() { return m_Model.GetNodeMatrix(0); }

int32_t CZp::GetNodeCount() { return m_Model.GetNodeMatrix(0) ? m_Model.GetNodeCount() : 0; }

void CZp::ClearShotHit() {
    m_ShotHit = 0;
    m_HitPosition = xgVec3{0, 0, 0, 1};
}
