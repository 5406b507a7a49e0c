// The zoom works: the zoom controller's zoom (type 2) and the fighter's
// quick zoom (type 3).
#include "game/camera/camera_works_zoom.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/event/event_overlay.h"
#include "game/flow/stage_env.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_states.h"
#include "game/stage/play_root_query.h"
#include "game/util/game_math.h"
#include "game/state/game_state.h"
#include "graphics/xg_camera.h"
#include "media/snd_manager.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kBgmVolume = 0.8f;
constexpr int32_t kNarrowFov = 455;  // zoom target kind 2
constexpr float kQuickCountdown = 10.0f;
constexpr float kFarPoint = 1000000.0f;
constexpr float kAimDistance = 150.0f;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// 1 when the view belongs to this cabinet's own player: the game work's
// variable 24 taken as 0 or 1 names that view.
int32_t IsLocal(int32_t view) { return view == (GameWork::GetVar24() != 0 ? 1 : 0) ? 1 : 0; }

void StopStageEffect() {
    if (TStageEffect* effect = TStageEffect::Get()) effect->Stop();
}

void ScreenSize(int32_t* w, int32_t* h) {
    *w = *h = 0;
    AppGetScreenSize(w, h);
}

}  // namespace

int32_t CamQuickZoomState(CZp* zp) {
    if (!zp) return 0;
    switch (zp->GetActionStateId()) {
        case ZP_ST_QUICK_ZOOM_START:
            return 1;
        case ZP_ST_QUICK_ZOOM_LOOP:
            return 2;
        case ZP_ST_QUICK_ZOOM_END:
            return 3;
        default:
            return 0;
    }
}

// --- Base ---------------------------------------------------------------------------------

CCamWorkZoomBase::CCamWorkZoomBase(CCameraCtrl* ctrl, int32_t type) : CCameraWork(ctrl, type) {
    m_SavedTargetPlayer = GetTargetPlayer();
    if (CtrlGenerateTestZoomMode(GetIndex())) SetTargetPlayer(CtrlGenerateGetZoomMode(GetIndex()));
    m_LocalView = IsLocal(GetIndex());
    if (m_LocalView) SndSetBgmVolume(kBgmVolume);
    xgVec3 eye, target;
    GetEye(&eye);
    GetTarget(&target);
    // The distance from eye to target before any zooming. ZoomIn scales its target shift with it,
    // and the type 2 destructor restores it.
    m_StartDistance = Distance(eye, target);
}

CCamWorkZoomBase::~CCamWorkZoomBase() {
    EndZoom();
    if (m_LocalView) {
        SndSetBgmVolume(kBgmVolume);
        if (m_Countdown > 0.0f) StopStageEffect();
    }
    SetTargetPlayer(m_SavedTargetPlayer);
}

int32_t CCamWorkZoomBase::StartZoom() {
    SetFov(kStartFov);
    SetFlags(-1, CAMVIEW_FIXED_FOV);
    if (m_LocalView) EventPlaySe(kStartSound);
    MarkStarted();
    return 1;
}

void CCamWorkZoomBase::EndZoom() {
    SetFov(kStartFov);
    SetFlags(~CAMVIEW_FIXED_FOV, 0);
}

// The angle whose tangent is 25 over the distance, in 65536ths of a turn. Distance 150 gives 1722
// and distance 25 about 8192, so a nearer point gets a wider view. At distance 0 atan2 gives a
// quarter turn, where a division would fail.
int32_t CCamWorkZoomBase::FovForPoint(const xgVec3* point) const {
    xgVec3 eye;
    GetEye(&eye);
    const float d = Distance(eye, *point);
    return int32_t(std::atan2(25.0f, d) * 65536.0f / kTwoPi);
}

void CCamWorkZoomBase::TrackTarget() {
    xgVec3 t;
    CalcTarget(&t, 0, 0, CtrlGenerateGetZoomMode(GetIndex()));
    FromFloorSpace(&t);
    int32_t x = 0, y = 0;
    const float p[3] = {t.x, t.y, t.z};
    if (GetCamera() && AppProjectToScreen(&x, &y, GetCamera(), p)) m_ScreenX = x;
}

void CCamWorkZoomBase::StartStageEffect() {
    TStageEffect* effect = TStageEffect::Get();
    if (!m_LocalView || !effect) return;
    effect->Start();
    SetStageEffectCentre(effect);
    effect->SetLevel(0.0f);
}

void CCamWorkZoomBase::SetStageEffectCentre(TStageEffect* effect) const {
    int32_t w = 0, h = 0;
    ScreenSize(&w, &h);
    if (w <= 0 || h <= 0) return;
    // The centre is given as fractions of the screen, with the vertical one turned over: on 640 by
    // 480, pixel (160, 120) becomes 0.25 and 0.75.
    effect->SetParams(float(m_ScreenX) / float(w), 1.0f - float(m_ScreenY) / float(h));
}

// m_ZoomClass must be set before the call, as it selects the timings. Without a fighter all times
// are 0, and the timed steps then end on their first call. The countdown is primed for ZoomIn,
// which hands it on to Sway.
void CCamWorkZoomBase::TakeTiming(CZp* zp) {
    int32_t timing[4] = {0, 0, 0, 0};
    if (zp) zp->GetAimOffset(timing, m_ZoomClass);
    m_BuildUpTime = timing[1];
    m_ZoomInTime = timing[2];
    m_SwayTime = float(timing[3]);
    m_Countdown = float(m_ZoomInTime);
    m_BuildUpClock = 0.0f;
}

int32_t CCamWorkZoomBase::BuildUp() {
    TStageEffect* effect = m_LocalView ? TStageEffect::Get() : nullptr;
    if (effect) {
        SetStageEffectCentre(effect);
        effect->SetLevel(m_BuildUpTime > 0 ? m_BuildUpClock / float(m_BuildUpTime) : 1.0f);
    }
    // Tested before the clock moves on: with a build-up of 10 and a step of 1.0 the first ten
    // calls return 0 and the eleventh returns 1. A time of 0 is done at once.
    if (m_BuildUpClock >= float(m_BuildUpTime)) {
        if (effect) effect->Restart();
        if (m_LocalView) EventPlaySe(kBuildUpSound);
        return 1;
    }
    m_BuildUpClock += FrameStep();
    return 0;
}

int32_t CCamWorkZoomBase::ZoomIn() {
    XgCamera* camera = GetCamera();
    if (!camera) return 1;
    // Field-of-view units per frame. From 6007 to 1722 in 20 frames this is 214.25; each step
    // drops the fraction, so 19 steps of 214 reach 1941 and the last call sets 1722 exactly.
    const float rate = m_ZoomInTime > 0 ? float(kStartFov - m_ZoomFov) / float(m_ZoomInTime) : 0.0f;
    xgVec3 origin, a, b;
    // This ray must be taken before the field of view changes and the second one after it, as
    // their difference is how far the aimed point would slip.
    ScreenPointToRay(&origin, &a, float(m_ScreenX), float(m_ScreenY), camera);
    const float step = FrameStep();
    m_Countdown -= step;
    if (m_Countdown > 0.0f)
        SetFov(GetFov() - int32_t(rate * step));
    else
        SetFov(m_ZoomFov);
    ScreenPointToRay(&origin, &b, float(m_ScreenX), float(m_ScreenY), camera);
    // The target moves by A - B: the aimed point stays under its pixel.
    xgVec3 target;
    xgCameraGetTarget(camera, &target);
    target.x += (a.x - b.x) * m_StartDistance;
    target.y += (a.y - b.y) * m_StartDistance;
    target.z += (a.z - b.z) * m_StartDistance;
    xgCameraSetTarget(camera, &target);
    if (m_Countdown > 0.0f) return 0;
    m_Countdown = m_SwayTime;
    return 1;
}

int32_t CCamWorkZoomBase::Sway() {
    // This test also keeps a sway time of 0 away from the division below.
    if (m_Countdown <= 0.0f) return 1;
    const float step = FrameStep();
    const float t = m_SwayClock;
    const float t1 = t + 3.0f * step;
    m_SwayClock = t1;
    // The swing fades in a straight line from 0.15 and stops falling at 0.02, which it reaches
    // after about 87 percent of the sway time.
    const float amplitude = std::fmax(0.02f, 0.15f * (1.0f - t / (3.0f * m_SwayTime)));
    auto s = [](float degrees) { return std::sin(degrees * kTwoPi / 360.0f); };
    // The turns add up on the camera, so each frame applies only the change of the sine since the
    // last one. The clock runs 3 degrees a frame: the x swing repeats after 60 frames, the y swing
    // after 40. At step 1.0 the first x turn is 0.3 times the sine of 6 degrees, about 0.031
    // degrees or 5 whole units.
    const float dx = 2.0f * amplitude * (s(2.0f * t1) - s(2.0f * t));
    const float dy = 2.0f * amplitude * (s(3.0f * t1) - s(3.0f * t));
    if (XgCamera* camera = GetCamera())
        xgCameraTurnXYZ(camera, int32_t(dx * kDegreesToAngle), int32_t(dy * kDegreesToAngle), 0);
    m_Countdown -= step;
    return 0;
}

// --- Type 2 -------------------------------------------------------------------------------

CCamWorkZoom::CCamWorkZoom(CCameraCtrl* ctrl) : CCamWorkZoomBase(ctrl, CAMWORK_ZOOM) {
    CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex());
    if (!zp) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CCamWorkZoom: view %d has no fighter; the zoom rests\n", GetIndex());
        m_Phase = 4;
        return;
    }
    m_ScreenX = zp->GetInputRecord()->x;
    m_ScreenY = zp->GetInputRecord()->y;
    zp->RequestZoom();
    m_ZoomClass = CtrlGenerateGetZoomStatus(GetIndex());
    TakeTiming(zp);
    xgVec3 point;
    if (CtrlGenerateGetZoomParams(GetIndex(), &point)) {
        ToFloorSpace(&point);
        m_ZoomPoint = point;
    } else {
        GetTarget(&m_ZoomPoint);
    }
    m_ZoomFov = CtrlGenerateGetZoomTarget(GetIndex()) == 2 ? kNarrowFov : FovForPoint(&m_ZoomPoint);
    StartStageEffect();
}

// ZoomIn shifts the target, so its distance from the eye may differ from the start. It is put back
// to m_StartDistance along the current line of sight, which leaves the view direction as it is.
// With eye and target on one spot there is no direction, and the target stays.
CCamWorkZoom::~CCamWorkZoom() {
    xgVec3 eye, target;
    GetEye(&eye);
    GetTarget(&target);
    xgVec3 d{target.x - eye.x, target.y - eye.y, target.z - eye.z, 1.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) {
        const float s = m_StartDistance / length;
        const xgVec3 back{eye.x + s * d.x, eye.y + s * d.y, eye.z + s * d.z, 1.0f};
        SetTarget(&back);
    }
    if (CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex())) zp->MarkZoomEnd();
}

void CCamWorkZoom::Calc() {
    switch (m_Phase) {
        case 0:
            StartZoom();
            m_Phase = 1;
            [[fallthrough]];
        case 1:
            if (CtrlGenerateTestZoomMode(GetIndex())) TrackTarget();
            if (BuildUp()) m_Phase = 2;
            break;
        case 2:
            if (CtrlGenerateTestZoomMode(GetIndex())) TrackTarget();
            if (ZoomIn()) {
                m_Phase = 3;
                xgVec3 eye, target;
                GetEye(&eye);
                GetTarget(&target);
                AppTrace("zoom camera %d fov %d point %.1f %.1f %.1f eye %.1f %.1f %.1f target %.1f %.1f %.1f",
                         GetIndex(), GetFov(), double(m_ZoomPoint.x), double(m_ZoomPoint.y), double(m_ZoomPoint.z),
                         double(eye.x), double(eye.y), double(eye.z), double(target.x), double(target.y),
                         double(target.z));
            }
            break;
        case 3:
            // After the sway the work rests zoomed in: it never marks itself finished, and the
            // field of view comes back through EndZoom in the base destructor.
            if (Sway()) m_Phase = 4;
            break;
        default:
            break;
    }
}

// --- Type 3 -------------------------------------------------------------------------------

CCamWorkQuickZoom::CCamWorkQuickZoom(CCameraCtrl* ctrl) : CCamWorkZoomBase(ctrl, CAMWORK_QUICK_ZOOM) {
    m_ZoomPoint = xgVec3{0, 0, 0, 1};
    if (!CCharaMgr::GetZpByPlayer(GetIndex())) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CCamWorkQuickZoom: view %d has no fighter; the zoom rests\n", GetIndex());
        m_Phase = 6;
    }
}

void CCamWorkQuickZoom::FollowEye() {
    CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex());
    xgVec3 e;
    CalcEye(&e, 2);
    xgVec3 u{m_HeldTarget.x - e.x, m_HeldTarget.y - e.y, m_HeldTarget.z - e.z, 1.0f};
    xgVec3NormalizeSelf(&u);
    // In the loop state the eye settles 10 in front of its anchor toward the held target,
    // otherwise 28 behind it. It covers a quarter of the way per call, so a change of state shows
    // as a glide and not as a jump.
    const float along = CamQuickZoomState(zp) == 2 ? 10.0f : -28.0f;
    e = xgVec3{e.x + along * u.x, e.y + along * u.y, e.z + along * u.z, 1.0f};
    xgVec3 current, eye;
    GetEye(&current);
    Approach(&eye, &current, &e, 0.25f);
    LookAtRolled(&eye, &m_HeldTarget, 0);
}

void CCamWorkQuickZoom::Aim(CZp* zp) {
    xgVec3 eye, target;
    GetEyeTarget(&eye, &target, 2, 0);
    m_ZoomClass = CtrlGenerateGetDistanceClass(&eye, &target);
    TakeTiming(zp);
    // Without a rival this point a million units up the y axis is used; when it does not project
    // onto the screen, the fallback below aims straight ahead.
    xgVec3 p{0, kFarPoint, 0, 1};
    if (CZp* rival = CCharaMgr::GetZpByPlayer(GetTargetPlayer())) {
        rival->CalcPosition(&p);
        ToFloorSpace(&p);
    }
    m_ZoomFov = FovForPoint(&p);
    xgVec3 world = p;
    FromFloorSpace(&world);
    int32_t w = 0, h = 0, px = 0, py = 0;
    ScreenSize(&w, &h);
    const float pw[3] = {world.x, world.y, world.z};
    const bool visible =
        GetCamera() && AppProjectToScreen(&px, &py, GetCamera(), pw) && px >= 0 && px <= w && py >= 0 && py <= h;
    if (visible) {
        m_ZoomPoint = world;
    } else {
        xgVec3 u{target.x - eye.x, target.y - eye.y, target.z - eye.z, 1.0f};
        xgVec3NormalizeSelf(&u);
        m_ZoomPoint = xgVec3{eye.x + kAimDistance * u.x, eye.y + kAimDistance * u.y, eye.z + kAimDistance * u.z, 1.0f};
        m_ZoomFov = FovForPoint(&m_ZoomPoint);
    }
    if (!visible) {
        m_ScreenX = w / 2;
        m_ScreenY = h / 2;
        return;
    }
    const int32_t gx = zp->GetInputRecord()->x, gy = zp->GetInputRecord()->y;
    // A gun near the projected rival snaps to it: on 640 by 480, less than 40 pixels away sideways
    // and less than 60 up or down. The zoom then centres on the projection itself.
    if (std::abs(px - gx) < w / 16 && std::abs(py - gy) < h / 8) {
        m_ScreenX = px;
        m_ScreenY = py;
        return;
    }
    // Where the line from the projection to the gun leaves the box around it.
    const float hw = float(w / 32), hh = float(h / 16);
    // The box reaches 20 and 30 pixels from the projection on 640 by 480. With the rival at (320,
    // 240) and the gun at (480, 240), the line leaves through the right edge and the aim becomes
    // (340, 240), close to the rival but on the gun's side.
    const float from[2] = {float(px), float(py)}, to[2] = {float(gx), float(gy)};
    const float corners[4][2] = {{from[0] - hw, from[1] - hh},
                                 {from[0] + hw, from[1] - hh},
                                 {from[0] + hw, from[1] + hh},
                                 {from[0] - hw, from[1] + hh}};
    for (int32_t edge = 0; edge < 4; ++edge) {
        float cross[2];
        if (AppSegmentIntersect(cross, from, to, corners[edge], corners[(edge + 1) % 4])) {
            m_ScreenX = int32_t(cross[0]);
            m_ScreenY = int32_t(cross[1]);
            return;
        }
    }
    m_ScreenX = w / 2;
    m_ScreenY = h / 2;
}

// Called last in phases 3 to 5, so its phase 6 replaces whatever phase the same frame chose:
// letting go ends the zoom at any of these points.
void CCamWorkQuickZoom::ReleaseCheck(CZp* zp) {
    if (CamQuickZoomState(zp) != 3) return;
    StopStageEffect();
    EndZoom();
    m_Phase = 6;
}

void CCamWorkQuickZoom::Calc() {
    CZp* zp = CCharaMgr::GetZpByPlayer(GetIndex());
    if (!zp) {
        m_Phase = 6;
        return;
    }
    switch (m_Phase) {
        case 0:
            StartZoom();
            m_Countdown = kQuickCountdown;
            m_Phase = 1;
            [[fallthrough]];
        case 1:
            // Read again each frame of the wait, then frozen once Aim has run, so the later phases
            // keep looking at one point. With a step of 1.0 the wait takes ten frames and the
            // eleventh aims.
            GetTarget(&m_HeldTarget);
            FollowEye();
            if (m_Countdown > 0.0f) {
                m_Countdown -= FrameStep();
                break;
            }
            Aim(zp);
            m_Phase = 2;
            m_Countdown -= FrameStep();
            break;
        case 2: {
            FollowEye();
            const int32_t state = CamQuickZoomState(zp);
            if (state == 2) {
                StartStageEffect();
                // The clock starts full, so the next BuildUp returns 1 on its first call: the
                // quick zoom has no ramp, but the effect restart and the sound still happen.
                m_BuildUpClock = float(m_BuildUpTime);
                m_Phase = 3;
            } else if (state == 3) {
                EndZoom();
                m_Phase = 6;
            }
            break;
        }
        case 3:
            FollowEye();
            if (BuildUp()) m_Phase = 4;
            ReleaseCheck(zp);
            break;
        case 4:
            // FollowEye is left out here and in phase 5, since it would look at m_HeldTarget again
            // and undo the target shifts of ZoomIn and the turns of Sway.
            if (ZoomIn()) m_Phase = 5;
            ReleaseCheck(zp);
            break;
        case 5:
            if (Sway() && CamQuickZoomState(zp) == 3) {
                EndZoom();
                m_Phase = 6;
            }
            ReleaseCheck(zp);
            break;
        default:
            FollowEye();
            break;
    }
}
