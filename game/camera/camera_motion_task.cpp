// The camera motion task: one camera motion of bank 161 on a view's camera.
#include "game/camera/camera_motion_task.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "graphics/xg_camera.h"
#include "graphics/xgld_math.h"

namespace {

// Plays one bank motion, or a motion handed in, on the view's camera. Main runs Start until it
// succeeds or gives up, then Play once a frame. Start finds the motion, places the camera and
// records the distance and held view that Play and FitToView reuse. An attached motion is replayed
// on a base pose rebuilt each frame and then fitted to the stage, while a free one drives the
// camera directly. Both ways share the clock, which picks the shown frame and decides the end.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// A count of 12 becomes 9, the last index of the ten marks, and -3 becomes 0. Play relies on this
// when it reads the mark after the current one.
int32_t CCamMotionTask::ClampMarkCount(int32_t count) {
    if (count >= 0 && count < CAMMOTION_MARKS) return count;
    static bool told = false;
    KoPrintWarningOnce(&told, "CCamMotionTask: mark count %d outside 0-9 clamped\n", count);
    return count < 0 ? 0 : CAMMOTION_MARKS - 1;
}

CCamMotionTask::CCamMotionTask(ApTask* parent, CCameraCtrl* ctrl, const SCamMotionDesc& desc)
    : CGameTask(parent), m_View(ctrl ? ctrl->GetIndex() : -1), m_Ctrl(ctrl), m_Desc(desc) {
    m_Desc.markCount = ClampMarkCount(desc.markCount);
    xgMatrixUnit(&m_StartMatrix);
    // Play samples the motion's fov on this camera, so the view's camera isn't disturbed. The task
    // owns it and releases it in the destructor.
    m_Private = new XgCamera;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    m_Aspect = height > 0 ? float(width) / float(height) : 1.0f;
}

CCamMotionTask::~CCamMotionTask() {
    if (m_Private) m_Private->Release();
}

void CCamMotionTask::Main() {
    if (m_View.GetFlags() & CAMVIEW_NOT_FOLLOWED) return;
    // Two separate tests, not an else: Start moves the state to 1, so the first Play falls in the
    // same frame. After a failed Start the state is 2 and neither runs again.
    if (m_State == 0) Start();
    if (m_State == 1) Play();
}

void CCamMotionTask::Start() {
    // An entry of another type casts to null and so ends the task in the same way as a missing
    // one.
    m_Motion = m_Desc.motionIndex >= 0
                   ? dynamic_cast<XgCameraMotion*>(CDataBank::GetEntry(CAMMOTION_BANK, m_Desc.motionIndex))
                   : m_Desc.motion;
    SetStatus(GetStatus() | GAME_TASK_STARTED);
    XgCamera* camera = m_View.GetCamera();
    if (!m_Motion || !camera) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CCamMotionTask: camera motion %d of bank 161 not found (or no camera); it ends\n",
                           m_Desc.motionIndex);
        SetStatus(GetStatus() | GAME_TASK_FINISHED);
        m_State = 2;
        return;
    }
    // Play applies the motion before it sets a new frame, so its first application needs frame 0
    // set here.
    xgCameraMotionSetFrame(m_Motion, 0.0f);
    xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
    PlaceAtPoint();
    xgVec3 eye, target;
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    // Measured after the placement, since FitToView puts the target back at this distance from the
    // eye.
    m_StartDistance = Distance(eye, target);
    m_View.GetView(&m_HeldView);
    m_State = 1;
}

bool CCamMotionTask::AttachMatrix(xgMatrix* out, bool startRotation) {
    CZp* zp = CCharaMgr::GetZpByPlayer(m_Desc.player);
    if (!zp) return false;
    xgMatrix point;
    zp->GetPointMatrix(&point, m_Desc.point);
    // Only the translation is live here; the rotation comes from the matrix saved at the start, so
    // later turns of the fighter don't turn the camera.
    if (startRotation) {
        const xgMatrix t = point;
        point = m_StartMatrix;
        point.m[12] = t.m[12];
        point.m[13] = t.m[13];
        point.m[14] = t.m[14];
    }
    xgMatrixMultiply(out, &m_Desc.offset, &point);
    return true;
}

void CCamMotionTask::PlaceAtPoint() {
    XgCamera* camera = m_View.GetCamera();
    if (m_Desc.attachMode != 0) {
        xgMatrix m;
        if (!AttachMatrix(&m, false)) return;
        xgCameraSetFromMatrix(camera, &m, 1.0f);
        m_StartMatrix = m;
        return;
    }
    CZp* zp = CCharaMgr::GetZpByPlayer(m_Desc.player);
    if (!zp) return;
    xgVec3 p, eye, target;
    zp->GetPointPosition(&p, m_Desc.point);
    xgCameraGetPosition(camera, &eye);
    xgCameraGetTarget(camera, &target);
    // The target moves by the same step as the eye, which keeps the view direction. Eye (0,0,10),
    // target (0,0,0) and point (5,2,10) give target (5,2,0).
    const xgVec3 moved{target.x + p.x - eye.x, target.y + p.y - eye.y, target.z + p.z - eye.z, 1.0f};
    xgCameraSetTarget(camera, &moved);
    xgCameraSetPosition(camera, &p);
}

void CCamMotionTask::Play() {
    XgCamera* camera = m_View.GetCamera();
    if (m_Desc.flags & CAMMOTION_ATTACHED) {
        xgMatrix m;
        // A fighter gone in the middle of the motion keeps the camera's last pose.
        if ((m_Desc.attachMode == 1 || m_Desc.attachMode == 2) && AttachMatrix(&m, m_Desc.attachMode == 1)) {
            xgCameraSetFromMatrix(camera, &m, 1.0f);
            m_View.GetEye(&m_HeldView.eye);
            m_View.GetTarget(&m_HeldView.target);
        }
        // Puts back the base pose first, so last frame's motion and fit don't pile up. The record
        // is in floor space, so a moving floor carries it.
        m_View.Apply(&m_HeldView);
        xgCameraApplyMotion(camera, m_Motion);
        FitToView();
    } else {
        xgCameraApplyMotionEx(camera, m_Motion, 0);
    }
    xgCameraSetAspect(camera, m_Aspect);
    // Comes after FitToView, so this offset isn't clamped against the stage.
    if (m_Ctrl) xgCameraMove(camera, &m_Ctrl->GetCameraOffset());
    // With marks the picture steps instead of running: for marks 0, 30, 60 and a count of 2, frame
    // 0 shows until the clock reaches 30, and the next call shows 30.
    m_ShownFrame = m_Desc.markCount != 0 ? float(m_Desc.marks[m_MarkIndex]) : m_Clock;
    xgCameraMotionSetFrame(m_Motion, m_ShownFrame);
    xgCameraApplyMotionEx(m_Private, m_Motion, 0);
    xgCameraSetFov(camera, xgCameraGetFov(m_Private));
    if (!m_Held) m_Clock += FrameStep();
    // The bound first: mark index + 1 never passes the last mark in use.
    if (m_MarkIndex < m_Desc.markCount && m_Clock >= float(m_Desc.marks[m_MarkIndex + 1])) ++m_MarkIndex;
    // An end frame of 60 ends the motion once the clock reaches 59. With the hold flag the state
    // stays 1, so Play goes on following the fighter with a stopped clock.
    if (m_Clock >= xgCameraMotionGetEndFrame(m_Motion) - 1.0f) {
        m_Held = 1;
        if (!(m_Desc.flags & CAMMOTION_HOLD)) {
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_State = 2;
        }
    }
}

void CCamMotionTask::FitToView() {
    XgCamera* camera = m_View.GetCamera();
    float v[16], w[16];
    xgCameraGetViewMatrix(camera, v);
    if (!xggldMatInverse(w, v)) return;
    xgVec3 eye{w[12], w[13], w[14], 1.0f};
    const xgVec3 unclamped = eye;
    // The clamps need a start point: the controller's carried eye, taken back to world space.
    // Without a controller it is the eye itself.
    xgVec3 from = m_Ctrl ? m_Ctrl->GetViewRecord().eye : eye;
    if (m_Ctrl) m_View.FromFloorSpace(&from);
    m_View.ClampTargetToWalls(&from, &eye);
    m_View.ClampEyeToWalls(&from, &eye);
    const float d = -m_StartDistance;
    // The inverse view matrix holds the eye in w[12..14] and the backward axis in w[8..10], hence
    // the negative distance. With distance 100, axis (0,0,1) and eye (0,20,50) the target is
    // (0,20,-50). Adding the clamp's shift keeps the direction.
    xgVec3 target{w[8] * d + w[12] + eye.x - unclamped.x, w[9] * d + w[13] + eye.y - unclamped.y,
                  w[10] * d + w[14] + eye.z - unclamped.z, 1.0f};
    const xgVec3 up{w[4], w[5], w[6], 1.0f};
    xgCameraSetPosition(camera, &eye);
    xgCameraSetTarget(camera, &target);
    xgCameraSetUp(camera, &up);
}
