// The camera work base: the pause rule, the smoothed move to the goals and
// the look-at with its wall clamps.
#include "game/camera/camera_work.h"

#include <cmath>

#include "game/camera/camera_ctrl.h"
#include "graphics/xg_camera.h"

namespace {

constexpr float kDegreesToAngle = 182.04445f;  // 65536 / 360
constexpr float kUpGuard = 0.001f;
constexpr float kUpGuardShift = 0.01f;

// Main and overlay works that wait while the view is saved for a motion work.
bool PausesWhileSaved(int32_t type) {
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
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

}  // namespace

// Without a controller the view index is -1, which has no camera, so LookAtRolled returns before
// it reads or writes anything.
CCameraWork::CCameraWork(CCameraCtrl* ctrl, int32_t type)
    : CGameTask(ctrl), CCameraView(ctrl ? ctrl->GetIndex() : -1), m_Ctrl(ctrl), m_WorkType(type) {}

void CCameraWork::Main() {
    if (!IsPaused()) Calc();
}

bool CCameraWork::IsPaused() const {
    const int32_t flags = GetFlags();
    if ((flags & CAMVIEW_SAVED) && PausesWhileSaved(m_WorkType)) return true;
    return (flags & CAMVIEW_NOT_FOLLOWED) != 0;
}

void CCameraWork::SmoothTarget(const xgVec3* goal, xgVec3* out, float factor) {
    xgVec3 current;
    GetTarget(&current);
    // The rate grows with the pixel distance between the current target and the goal, so a far
    // goal is chased faster. It is capped at 1 so that the lerp cannot overshoot: a zoom of 0.5
    // with factor 3 gives 1.5, which becomes 1.
    const float z = GetZoomFactor(goal, &current, m_Ctrl ? m_Ctrl->GetMoveTime() : 0.0f);
    Approach(out, &current, goal, std::fmin(z * factor, 1.0f));
}

void CCameraWork::PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance) {
    xgVec3 d{b->x - a->x, b->y - a->y, b->z - a->z, 1.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Coincident points give no direction: the point stays at a.
    if (length > 0.0f)
        d = xgVec3{d.x / length, d.y / length, d.z / length, 1.0f};
    else
        d = xgVec3{0, 0, 0, 1};
    *out = xgVec3{a->x + distance * d.x, a->y + distance * d.y, a->z + distance * d.z, 1.0f};
}

void CCameraWork::MoveToGoal(const xgVec3* eyeGoal, const xgVec3* targetGoal, int32_t smoothEye, float eyeRate,
                             int32_t smoothTarget, float targetRate, float rollDegrees) {
    // Flags are read once, so eye and target follow the same snap decision within a frame.
    const int32_t flags = GetFlags();
    int32_t arrived = 0;
    xgVec3 eye, target;
    if (smoothEye && !(flags & CAMVIEW_RECOMPUTE)) {
        xgVec3 current;
        GetEye(&current);
        if (!Approach(&eye, &current, eyeGoal, eyeRate)) ++arrived;
    } else {
        eye = *eyeGoal;
        // A snapped point counts as arrived at once, so a work that smooths neither point raises
        // the flag on its first call.
        ++arrived;
    }
    if (smoothTarget && !(flags & CAMVIEW_RECOMPUTE)) {
        xgVec3 current;
        GetTarget(&current);
        if (!Approach(&target, &current, targetGoal, targetRate)) ++arrived;
    } else {
        target = *targetGoal;
        ++arrived;
    }
    // The mask -1 keeps all other flags. Nothing here takes the flag back when the goal moves away
    // again; that is left to the destructors of the works.
    if (arrived == 2) SetFlags(-1, CAMVIEW_ARRIVED);
    LookAtRolled(&eye, &target, int32_t(kDegreesToAngle * rollDegrees));
}

void CCameraWork::LookAtRolled(const xgVec3* eyeIn, const xgVec3* targetIn, int32_t roll) {
    XgCamera* camera = GetCamera();
    if (!camera) return;
    // The points go to world space first because the wall clamps and the camera itself work in
    // world coordinates. The controller's recorded eye is in floor space too and needs the same
    // conversion.
    xgVec3 eye = *eyeIn, target = *targetIn;
    FromFloorSpace(&eye);
    FromFloorSpace(&target);
    xgVec3 from = m_Ctrl ? m_Ctrl->GetViewRecord().eye : eye;
    FromFloorSpace(&from);
    ClampTargetToWalls(&from, &eye);
    ClampEyeToWalls(&from, &eye);
    // Looking straight along the up vector has no view direction.
    xgVec3 up;
    xgCameraGetUp(camera, &up);
    const float dx = target.x - eye.x, dz = target.z - eye.z;
    // With up at (0, 1, 0) this catches a vertical look: dx = 0.0005 and dz = 0 pass both tests,
    // and the target moves 0.01 along x, enough to give the look-at a horizontal direction.
    if (std::fabs(up.x - dx) < kUpGuard && std::fabs(up.z - dz) < kUpGuard) target.x += kUpGuardShift;
    xgCameraLookAt(camera, &eye, &target, roll);
}
