// The camera controller of a player view: the per-frame rules, requests
// turned into camera works, and the accessors the rest of the game uses.
#include "game/camera/camera_ctrl.h"
#include "game/flow/stage_env.h"

#include <cmath>
#include <new>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/camera/camera_works_follow.h"
#include "game/camera/camera_works_hit_shake.h"
#include "game/camera/camera_works_jump.h"
#include "game/camera/camera_works_look.h"
#include "game/camera/camera_works_motion.h"
#include "game/camera/camera_works_zoom.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_states.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/post_effect.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_camera.h"

namespace {

constexpr float kParkedHeight = 100000.0f;
// Angles count 65536 to the full turn: 65536 / 360 = 182.04445, so 23 degrees become 4187.
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kHideDistance = 5.0f;
constexpr float kPullBack = 32.0f;
constexpr int32_t kFovGoals[4] = {4187, 3277, 2367, 1456};  // 23, 18, 13, 8 degrees

// Scaled by the game's time scale, so the timed rules here slow down with it and stand still at 0.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Types whose work goes into m_MainWork. Together with IsMotionType this leaves out 0, 5, 16 and
// 21, which TakeRequest does not treat as plain main or motion works.
bool IsMainType(int32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 15:
            return true;
        default:
            return false;
    }
}

bool IsMotionType(int32_t type) {
    switch (type) {
        case 6:
        case 7:
        case 13:
        case 14:
        case 17:
        case 18:
        case 19:
        case 20:
            return true;
        default:
            return false;
    }
}

// The move phase the camera reads: the first word of the fighter's move
// record (its action phase timer).
int32_t MovePhase(CZp* zp) { return zp->GetActionPhase(); }

int32_t QuickZoomState(CZp* zp) { return CamQuickZoomState(zp); }

float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// --- Construction -------------------------------------------------------------------

CCameraCtrl* CCameraCtrl::Create(ApTask* parent, int32_t index) {
    if (index < 0 || index >= CAMVIEW_COUNT) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CCameraCtrl::Create: view index %d outside 0-2; no controller\n", index);
        return nullptr;
    }
    return GameTaskCreate<CCameraCtrl>(parent, index);
}

CCameraCtrl::CCameraCtrl(ApTask* parent, int32_t index)
    : CGameTask(parent), CCameraView(index), m_FeaturedPlayer(index) {
    ResetGlobals();
    // Parked far above the stage until a work places it.
    if (XgCamera* camera = GetCamera()) {
        const xgVec3 eye{0, kParkedHeight, 0, 1.0f};
        // One unit away from the eye, as a look-at with equal points has no direction.
        const xgVec3 target{0, kParkedHeight, -1.0f, 1.0f};
        xgCameraLookAt(camera, &eye, &target, 0);
        xgCameraSetFov(camera, kParkedFov);
    }
}

CCameraCtrl::~CCameraCtrl() {
    CPostEffect::ClearFocusTarget();
    // The works go first, while the controller they write to still lives.
    while (ApTask* child = GetFirstChild()) {
        // The loop relies on a deleted child leaving this task's child list; otherwise
        // GetFirstChild would give it again.
        if (!child->IsKilled()) child->Kill();
        delete child;
    }
}

// --- The frame -------------------------------------------------------------------------

void CCameraCtrl::Main() {
    if (m_State == 0) {
        // Until the start the camera stays parked, and requests made meanwhile remain pending.
        if (!m_Start) return;
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_State = 1;
    }
    // The carried record is in floor space: a moving floor carries the camera.
    SetEye(&m_ViewRecord.eye);
    SetTarget(&m_ViewRecord.target);
    // Lasts only while CAMVIEW_FIXED_FOV is set; otherwise UpdateFov writes m_Fov over it further
    // down.
    CCameraView::SetFov(m_ViewRecord.fov);
    if (m_VisibilityRule) UpdateFighterVisibility();
    UpdateFocus();
    UpdateFov();
    UpdateMoveTime();
    // Comes before TakeRequest so that the main work requested when a motion work ends is created
    // in this same frame.
    Reap();
    UpdateFlags();
    TakeOverlayRequest();
    TakeRequest();
}

// Copies the whole view to the camera one layer up, so that both layers are drawn from the same
// place with the same lens. If either camera is absent nothing is copied.
void CCameraCtrl::MainAfter() {
    XgCamera* from = CCameraMgr::GetCameraN(CAMVIEW_LAYER, GetIndex());
    XgCamera* to = CCameraMgr::GetCameraN(CAMVIEW_LAYER + 1, GetIndex());
    if (!from || !to) return;
    xgVec3 v;
    xgCameraGetPosition(from, &v);
    xgCameraSetPosition(to, &v);
    xgCameraGetTarget(from, &v);
    xgCameraSetTarget(to, &v);
    xgCameraGetUp(from, &v);
    xgCameraSetUp(to, &v);
    xgCameraSetFov(to, xgCameraGetFov(from));
    xgCameraSetAspect(to, xgCameraGetAspect(from));
    xgCameraSetNear(to, xgCameraGetNear(from));
    xgCameraSetFar(to, xgCameraGetFar(from));
}

// Takes the view into the carried record, from which the next Main sets eye, target and fov before
// any rule runs.
void CCameraCtrl::Finish() { GetView(&m_ViewRecord); }

void CCameraCtrl::Reap() {
    if (m_OverlayWork && (m_OverlayWork->GetStatus() & GAME_TASK_FINISHED)) {
        KillWork(m_OverlayWork);
        m_PreviousOverlayType = m_OverlayType;
        m_OverlayType = 0;
    }
    // CAMVIEW_KEEP_MOTION keeps a finished motion work in its slot; it is reaped in the first
    // frame without the flag.
    if ((GetFlags() & CAMVIEW_KEEP_MOTION) || !m_MotionWork || !(m_MotionWork->GetStatus() & GAME_TASK_FINISHED))
        return;
    KillWork(m_MotionWork);
    if (m_MainWork) {
        // After motion type 7 in the featured player's own view the camera goes on from where it
        // is. Other cases jump back to the view stored by SaveView.
        RestoreView(m_MotionType == 7 && m_FeaturedPlayer == GetIndex() ? 0 : 1);
        const int32_t type = ChooseWorkType();
        // The main work was kept while the motion work ran, so the same type needs no new one.
        // After a match start m_MainType names the match start, which no fighter state chooses, so
        // a fresh main work is requested.
        if (type != m_MainType) RequestWork(type, 0, 0);
    }
    m_MotionType = 0;
}

void CCameraCtrl::TakeOverlayRequest() {
    if (!m_OverlayPending) return;
    // A new request restarts the shake instead of adding to the running one.
    KillWork(m_OverlayWork);
    m_OverlayWork = CreateWork(CAMWORK_HIT_SHAKE, m_OverlayParameter1, m_OverlayParameter2);
    m_PreviousOverlayType = m_OverlayType;
    m_OverlayType = CAMWORK_HIT_SHAKE;
    m_OverlayPending = 0;
    m_OverlayParameter1 = m_OverlayParameter2 = 0;
}

void CCameraCtrl::TakeRequest() {
    if (!m_RequestPending) return;
    const int32_t type = m_RequestedType;
    if (type < 0 || type > CAMWORK_LAST) return;  // stays pending without effect
    if (IsMainType(type)) {
        // No comparison with the running type: asking for the same type again starts its work
        // afresh.
        KillWork(m_MainWork);
        m_MainWork = CreateWork(type, m_Parameter1, m_Parameter2);
        m_PreviousMainType = m_MainType;
        m_MainType = type;
    } else if (type == CAMWORK_NONE) {
        // Main and overlay work end here, but a running motion work goes on. The previous main
        // type becomes 0 too, not the type that just ended.
        KillWork(m_MainWork);
        KillWork(m_OverlayWork);
        m_PreviousOverlayType = m_OverlayType;
        m_OverlayType = 0;
        m_PreviousMainType = 0;
        m_MainType = 0;
    } else if (IsMotionType(type)) {
        if (m_MotionWork) {
            // The old work goes this frame, the new one comes the next.
            KillWork(m_MotionWork);
            // m_RequestPending and the parameters are left set, so the next frame comes back here
            // with an empty slot and creates the work.
            return;
        }
        // Must precede CreateWork, while the camera still has the view to return to.
        SaveView();
        m_MotionWork = CreateWork(type, m_Parameter1, m_Parameter2);
        // 13 and 14 are both recorded as 14. The work was created from the type asked for, so the
        // difference lives on only inside it.
        m_MotionType = type == 13 ? 14 : type;
    } else if (type == CAMWORK_MATCH_START) {
        // A match start counts as motion and main type at once. Its work sits in the motion slot
        // while m_MainWork survives underneath, which is what lets Reap restore the view
        // afterwards.
        SaveView();
        KillWork(m_MotionWork);
        m_MotionWork = CreateWork(type, m_Parameter1, m_Parameter2);
        m_MotionType = type;
        m_PreviousMainType = m_MainType;
        m_MainType = type;
    }
    // Type 21 (no caller asks for it) is taken and ignored.
    m_RequestPending = 0;
    m_Parameter1 = m_Parameter2 = 0;
}

CCameraWork* CCameraCtrl::CreateWork(int32_t type, int32_t parameter1, int32_t parameter2) {
    CZp* own = OwnFighter();
    // Read once at creation, so a later change of cover side does not reach a jump or slide work
    // through this argument. Without a fighter it is 0.
    const int32_t coverSide = own ? own->GetCoverSide() : 0;
    switch (type) {
        case CAMWORK_SHOULDER:
            return GameTaskCreate<CCamWorkShoulder>(this);
        case CAMWORK_FOLLOW:
        case CAMWORK_FOLLOW_DAMAGED:
            return GameTaskCreate<CCamWorkFollow>(this, type);
        case CAMWORK_MOVE:
            return GameTaskCreate<CCamWorkMove>(this);
        case CAMWORK_RUN:
            return GameTaskCreate<CCamWorkRun>(this);
        case CAMWORK_ZOOM:
            return GameTaskCreate<CCamWorkZoom>(this);
        case CAMWORK_QUICK_ZOOM:
            return GameTaskCreate<CCamWorkQuickZoom>(this);
        case CAMWORK_HIT_SHAKE:
            return GameTaskCreate<CCamWorkHitShake>(this, parameter1, parameter2);
        case CAMWORK_COUNTER:
            return GameTaskCreate<CCamWorkMotion6>(this, parameter1);
        case CAMWORK_JUMP_ATTACK:
            return GameTaskCreate<CCamWorkMotion7>(this, parameter1, parameter2);
        case CAMWORK_FALL:
        case CAMWORK_FALL_HOLD:
            return GameTaskCreate<CCamWorkMotion13>(this, parameter1, type == CAMWORK_FALL ? 0 : 1);
        case CAMWORK_MATCH_START:
            return GameTaskCreate<CCamWorkMotion16>(this, parameter1);
        case CAMWORK_DEMO:
            return GameTaskCreate<CCamWorkMotion17>(this);
        case CAMWORK_TARGET_MOTION:
        case CAMWORK_TARGET_FOLLOW:
            return GameTaskCreate<CCamWorkMotionTarget>(this, type);
        case CAMWORK_JUMP:
            return GameTaskCreate<CCamWorkJump>(this, coverSide);
        case CAMWORK_SLIDE:
            return GameTaskCreate<CCamWorkSlide>(this, coverSide);
        case CAMWORK_HOLD:
            return GameTaskCreate<CCamWorkHold>(this);
        case CAMWORK_LOOK_AT:
            return GameTaskCreate<CCamWorkLookAt>(this);
        default:
            return nullptr;  // types 0 and 21 have no work
    }
}

// The killed task still exists as a child for a while; clearing the caller's pointer at once keeps
// this controller from using it again.
void CCameraCtrl::KillWork(CCameraWork*& work) {
    if (work && !work->IsKilled()) work->Kill();
    work = nullptr;
}

CZp* CCameraCtrl::OwnFighter() const { return CCharaMgr::GetZpByPlayer(GetIndex()); }
CZp* CCameraCtrl::TargetFighter() const { return CCharaMgr::GetZpByPlayer(GetTargetPlayer()); }

// --- Requests ------------------------------------------------------------------------

void CCameraCtrl::RequestWork(int32_t type, int32_t parameter1, int32_t parameter2) {
    if (type < 0 || type > CAMWORK_LAST) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CCameraCtrl::RequestWork: work type %d outside 0-21 stays pending without effect\n",
                           type);
    }
    // The shake has its own slot and parameters, so it does not displace a work request waiting
    // for the same frame.
    if (type == CAMWORK_HIT_SHAKE) {
        m_OverlayParameter1 = parameter1;
        m_OverlayParameter2 = parameter2;
        m_OverlayPending = 1;
        return;
    }
    // There is one slot: of several requests made before TakeRequest runs, the last one wins.
    m_RequestedType = type;
    m_Parameter1 = parameter1;
    m_Parameter2 = parameter2;
    m_RequestPending = 1;
}

void CCameraCtrl::SaveView() {
    if (m_MainWork) {
        // Two views are kept: the record carried into this frame, which SnapToFighter reads too,
        // and the camera as it stands now. RestoreView puts both back.
        m_SavedRecord = m_ViewRecord;
        GetView(&m_SavedCamera);
        SetFlags(-1, CAMVIEW_SAVED);
    }
    // Outside the test above, so a stage effect is stopped even when there is no main work to
    // save.
    if (TStageEffect* effect = TStageEffect::Get()) effect->Stop();
}

void CCameraCtrl::RestoreView(int32_t restore) {
    if (!m_MainWork) return;
    // With 0 the current view goes on and only the saved mark is cleared.
    if (restore) {
        m_ViewRecord = m_SavedRecord;
        Apply(&m_SavedCamera);
    }
    SetFlags(~CAMVIEW_SAVED, 0);
}

void CCameraCtrl::SnapToFighter(int32_t setEye, int32_t setTarget, int32_t setUp, int32_t pullBack) {
    xgVec3 eye, target;
    GetEyeTarget(&eye, &target, 2, 0);
    // The carried eye is in floor space and has to be converted before it can serve as the start
    // of the wall check.
    xgVec3 from = m_ViewRecord.eye;
    FromFloorSpace(&from);
    if (pullBack) {
        const xgVec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z, 1.0f};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Moves the eye 32 units away from the target along the view line. Eye z 0 and target z 64
        // give length 64 and s = 0.5, so the eye lands at z -32. A length of 0 has no direction
        // and is skipped.
        if (length > 0.0f) {
            const float s = kPullBack / length;
            eye = xgVec3{eye.x - s * d.x, eye.y - s * d.y, eye.z - s * d.z, 1.0f};
        }
    }
    if (setEye) {
        // Walls first, ground second: the ground check then works on the eye that the walls have
        // already moved.
        ClampTargetToWalls(&from, &eye);
        ClampToGround(&eye, 1.0f);
        SetEye(&eye);
    }
    if (setTarget) SetTarget(&target);
    if (setUp) SetUpXYZ(0, 1.0f, 0);
}

// A null argument leaves that override as it was.
void CCameraCtrl::SetOverride(const xgVec3* eye, const xgVec3* target) {
    if (eye) m_EyeOverride = *eye;
    if (target) m_TargetOverride = *target;
}

int32_t CCameraCtrl::GetWorkPhase() const {
    // Only the zoom works carry a phase: type 2 phase 1 builds up (1),
    // phases 3 and 4 sway and rest (3); type 3 phases 1 and 3 build up, 5
    // (and 7) sway; every other phase counts as zooming (2).
    const auto* zoom = dynamic_cast<const CCamWorkZoomBase*>(m_MainWork);
    // The cast alone is not enough: during a match start m_MainWork can still be a zoom work while
    // m_MainType names the match start.
    if (!zoom || (m_MainType != CAMWORK_ZOOM && m_MainType != CAMWORK_QUICK_ZOOM)) return 0;
    const int32_t phase = zoom->GetPhase();
    if (m_MainType == CAMWORK_ZOOM) {
        if (phase == 1) return 1;
        return phase == 3 || phase == 4 ? 3 : 2;
    }
    if (phase == 1 || phase == 3) return 1;
    return phase == 5 || phase == 7 ? 3 : 2;
}

int32_t CCameraCtrl::GetWork3Point(xgVec3* out) const {
    // Before phase 2 the quick zoom has not aimed yet: its point means nothing.
    const auto* zoom = dynamic_cast<const CCamWorkQuickZoom*>(m_MainWork);
    if (!zoom || m_MainType != CAMWORK_QUICK_ZOOM || zoom->GetPhase() <= 1) return 0;
    if (out) *out = zoom->GetZoomPoint();
    return 1;
}

int32_t CCameraCtrl::GetWork20Value() const {
    // The type makes the static_cast valid, as TakeRequest sets it together with the work. The
    // null test covers the time after KillWork, when the type can still be the old one.
    if (m_MotionType != CAMWORK_LOOK_AT || !m_MotionWork) return 0;
    return static_cast<CCamWorkLookAt*>(m_MotionWork)->IsArrived();
}

// --- Per-frame rules -----------------------------------------------------------------

int32_t CCameraCtrl::ChooseWorkType() {
    CZp* zp = OwnFighter();
    if (!zp) return m_MainType;  // nothing to choose from: no new request
    const int32_t id = zp->GetActionStateId();
    // The first match wins, so the order is the priority: a hiding fighter who also moves gets 4,
    // not 9, and one who is damaged while moving without attacking gets 9, not 10.
    if (zp->IsHiding() || zp->IsWaiting()) return 4;
    if (id == ZP_ST_GO_OFF_RECOVER) return 4;
    // The recover and down view 15 is meant for the view that features its own player; a view
    // featuring another player gets 4.
    if (id == ZP_ST_MOVE_RECOVER || zp->IsDown()) return m_FeaturedPlayer == GetIndex() ? 15 : 4;
    if (zp->IsBaseAction()) return 1;
    if (zp->IsMoving()) return zp->IsAttacking() ? 1 : 9;
    if (zp->IsSlideEdge() && zp->CanShoot()) return 11;
    if (zp->IsQuickZoom()) return 3;
    if (zp->IsDamaged()) return 10;
    return 1;
}

void CCameraCtrl::UpdateFlags() {
    CZp* zp = OwnFighter();
    if (!zp) return;
    // The mask clears one bit and the second argument sets it again if the test holds, leaving the
    // other flags alone. The two calls below work on the opposite sense: the bit is set when the
    // fighter is not exposed, or when the hold flag is 0.
    SetFlags(~CAMVIEW_VANISHING, zp->IsVanishing() ? CAMVIEW_VANISHING : 0);
    SetFlags(~CAMVIEW_IN_COVER, zp->IsExposed() ? 0 : CAMVIEW_IN_COVER);
    SetFlags(~CAMVIEW_NOT_FOLLOWED, zp->GetHoldFlag() != 0 ? 0 : CAMVIEW_NOT_FOLLOWED);
}

// Levels 1 to 4 pick the goals in order, so level 3 gives 2367 (13 degrees). Lower levels use the
// first goal, higher ones the last.
int32_t CCameraCtrl::FovGoalOfLevel(int32_t level) {
    int32_t index = level - 1;
    if (index < 0) index = 0;
    if (index > 3) index = 3;
    return kFovGoals[index];
}

void CCameraCtrl::UpdateFov() {
    if (GetFlags() & CAMVIEW_FIXED_FOV) return;
    CZp* own = OwnFighter();
    CZp* target = TargetFighter();
    // Two degrees per unit of frame step: a step of 1 gives 364 angle units.
    const int32_t step = int32_t(FrameStep() * 2.0f * kDegreesToAngle);
    if (target && target->IsDamaged() && own && own->IsAttacking()) {
        const int32_t goal = FovGoalOfLevel(target->GetStaggerLevel());
        // Narrows by one step and stops at the goal: from 4300 with a step of 364 and goal 4187,
        // 3936 would be past it, so the result is 4187. A fov already below the goal is set to the
        // goal at once.
        m_Fov = m_Fov - step > goal ? m_Fov - step : goal;
    } else if (m_Fov < kStartFov) {
        // Both ways back to the start fov are clamped, so it settles there instead of swinging
        // around it.
        m_Fov = m_Fov + step < kStartFov ? m_Fov + step : kStartFov;
    } else if (m_Fov > kStartFov) {
        m_Fov = m_Fov - step > kStartFov ? m_Fov - step : kStartFov;
    }
    CCameraView::SetFov(m_Fov);
}

// Later rules override earlier ones: distance first, then the work types that hide the fighter,
// then the featured motion that shows it. It runs before TakeRequest, so m_MainType is still the
// type of the last frame.
void CCameraCtrl::UpdateFighterVisibility() {
    CZp* zp = OwnFighter();
    XgCamera* camera = GetCamera();
    if (!zp || !camera) return;
    xgVec3 eye, point;
    xgCameraGetPosition(camera, &eye);
    zp->GetPointPosition(&point, 2);
    const float d = Distance(eye, point);
    if (GetIndex() == 0) {
        // A match start shows the fighter however close the camera is.
        if (d >= kHideDistance || m_MainType == CAMWORK_MATCH_START) {
            if (!zp->IsVisible()) zp->SetVisible(1);
        } else if (zp->IsVisible()) {
            zp->SetVisible(0);
        }
        const bool hide = m_MainType == 2 || (m_MainType == 3 && QuickZoomState(zp) == 2) ||
                          (m_MainType == CAMWORK_JUMP && MovePhase(zp) == 2);
        // Applies at any distance, undoing a show from the distance rule above.
        if (hide) zp->SetVisible(0);
    }
    if (m_MotionActive && m_FeaturedPlayer == GetIndex()) zp->SetVisible(1);
}

// Acts on changes only: the target is handed over when the request rises and cleared when it
// falls, not once per frame.
void CCameraCtrl::UpdateFocus() {
    if (m_FocusActive && !m_FocusRequest) {
        CPostEffect::ClearFocusTarget();
        m_FocusActive = 0;
    } else if (!m_FocusActive && m_FocusRequest) {
        CPostEffect::SetFocusTarget(m_FocusTarget);
        m_FocusActive = 1;
    }
}

void CCameraCtrl::UpdateMoveTime() {
    CZp* zp = TargetFighter();
    if (!zp) return;
    // Adds up how long the target has been moving without a break. Standing still or a turn starts
    // it again from 0; with no target fighter the old value stays.
    m_MoveTime = zp->IsMoving() ? m_MoveTime + FrameStep() : 0.0f;
    if (zp->GetActionStateId() == ZP_ST_MOVE_TURN) m_MoveTime = 0.0f;
}

// --- Accessors -----------------------------------------------------------------------

CCameraCtrl* CCameraCtrl::GetCtrl(int32_t view) {
    // An index outside the views gives null without asking the play root, so the accessors below
    // need only test the pointer.
    return view >= 0 && view < CAMVIEW_COUNT ? PlayRootGetCameraCtrl(view) : nullptr;
}

XgCamera* CCameraCtrl::GetMainCamera() { return GetViewCamera(0); }
XgCamera* CCameraCtrl::GetSubCamera() { return GetViewCamera(1); }
XgScreen* CCameraCtrl::GetMainScreen() { return GetViewScreen(0); }

XgCamera* CCameraCtrl::GetViewCamera(int32_t view) {
    CCameraCtrl* ctrl = GetCtrl(view);
    return ctrl ? ctrl->GetCamera(CAMVIEW_LAYER) : nullptr;
}

XgCamera* CCameraCtrl::GetViewCameraOrMain(int32_t view) {
    // Falls back to the main layer's camera, so drawing code can ask for a view that has no
    // controller.
    if (XgCamera* camera = GetViewCamera(view)) return camera;
    return CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
}

XgScreen* CCameraCtrl::GetViewScreen(int32_t view) {
    CCameraCtrl* ctrl = GetCtrl(view);
    return ctrl ? ctrl->GetScreen(CAMVIEW_LAYER) : nullptr;
}

XgScreen* CCameraCtrl::GetViewScreenOrMain(int32_t view) {
    if (XgScreen* screen = GetViewScreen(view)) return screen;
    return CCameraMgr::GetScreen(RENDER_LAYER_MAIN);
}

int32_t CCameraCtrl::ResetAll() {
    if (!PlayRootHasCameraCtrls()) return 0;
    for (int32_t view = 0; view < CAMVIEW_COUNT; ++view) {
        // Views without a controller are skipped; the result is still 1, as it tells only that the
        // play root has controllers.
        if (CCameraCtrl* ctrl = GetCtrl(view)) ctrl->SnapToFighter(1, 1, 1, 1);
    }
    return 1;
}
