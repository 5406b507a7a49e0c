// The look-at work (glide to the controller's overrides) and the hold work.
#include "game/camera/camera_works_look.h"

#include "game/camera/camera_ctrl.h"

namespace {
constexpr float kLookRate = 0.25f;  // a quarter of the remaining way a frame
}

CCamWorkLookAt::CCamWorkLookAt(CCameraCtrl* ctrl) : CCameraWork(ctrl, CAMWORK_LOOK_AT) {
    // The current pose serves as the goal until Calc reads the overrides, so without a controller
    // the camera stays where it is.
    GetEye(&m_EyeGoal);
    GetTarget(&m_TargetGoal);
    if (ctrl) {
        ctrl->SetMotionActive(1);
        ctrl->SetFeaturedPlayer(GetIndex());
    }
}

CCamWorkLookAt::~CCamWorkLookAt() {
    if (GetCtrl()) GetCtrl()->SetMotionActive(0);
}

void CCamWorkLookAt::Calc() {
    if (m_Phase == 0) {
        MarkStarted();
        m_Phase = 1;
    }
    // The goals are read again every frame, so the glide follows overrides that move on its way.
    if (GetCtrl()) {
        m_EyeGoal = GetCtrl()->GetEyeOverride();
        m_TargetGoal = GetCtrl()->GetTargetOverride();
    }
    xgVec3 eye, target, newEye, newTarget;
    GetEye(&eye);
    GetTarget(&target);
    const int32_t eyeMoving = Approach(&newEye, &eye, &m_EyeGoal, kLookRate);
    const int32_t targetMoving = Approach(&newTarget, &target, &m_TargetGoal, kLookRate);
    LookAtRolled(&newEye, &newTarget, 0);
    // The flag is set only in a frame where eye and target both stand still, and it stays 1 if the
    // overrides move away afterwards.
    if (!eyeMoving && !targetMoving) m_Arrived = 1;
}

CCamWorkHold::CCamWorkHold(CCameraCtrl* ctrl) : CCameraWork(ctrl, CAMWORK_HOLD) {}

void CCamWorkHold::Calc() {
    if (m_Phase == 0) {
        MarkStarted();
        m_Phase = 1;
    }
}
