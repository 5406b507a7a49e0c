// The jump and slide works: roll toward the open side and pull in behind
// the fighter while it leaves its cover, then roll and back out again.
#include "game/camera/camera_works_jump.h"

#include <cmath>

#include "game/app_frame_timer.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"

namespace {

constexpr float kFocusTarget = 0.95f;
constexpr float kRollSpeed = 3.0f;
constexpr float kRollBrake = 0.15f;
constexpr float kTargetFactor = 3.0f;
constexpr float kFullRate = 0.99f;
constexpr float kSlideLift = 6.0f;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The fighter's move phase (4 at rest); 0 without a fighter, which changes nothing.
int32_t MovePhaseOf(int32_t player) {
    CZp* zp = CCharaMgr::GetZpByPlayer(player);
    return zp ? zp->GetActionPhase() : 0;
}

}  // namespace

CCamWorkCoverMove::CCamWorkCoverMove(CCameraCtrl* ctrl, int32_t type, int32_t coverSide)
    : CCameraWork(ctrl, type), m_CoverSide(coverSide) {
    // The brake must have the opposite sign to the speed, since RollOut adds it to slow down and
    // RollBack subtracts it to speed up. The cover side flips both, which mirrors the roll.
    m_RollSpeed = coverSide != 0 ? kRollSpeed : -kRollSpeed;
    m_RollBrake = coverSide != 0 ? -kRollBrake : kRollBrake;
    SetUpXYZ(0, 1.0f, 0);
}

CCamWorkCoverMove::~CCamWorkCoverMove() {
    SetUpXYZ(0, 1.0f, 0);
    // The field of view returns to the start value and the flag that marked it as fixed is
    // dropped, so the next work does not inherit either.
    CCameraView::SetFov(CCameraCtrl::kStartFov);
    SetFlags(~CAMVIEW_FIXED_FOV, 0);
}

void CCamWorkCoverMove::RollOut(float dt) {
    // The test stops the roll before the brake could reverse the speed, leaving a small speed of
    // the same sign for RollBack. With steps of 1, speed 3 falls by 0.15 a call and the roll
    // reaches about 31 degrees.
    if (std::fabs(m_RollSpeed) > std::fabs(m_RollBrake * dt)) {
        m_Roll -= m_RollSpeed * dt;
        m_RollSpeed += m_RollBrake * dt;
    }
}

void CCamWorkCoverMove::RollBack(float dt) {
    // The speed kept its sign, so adding it undoes the roll, ever faster. Once the remaining roll
    // is no larger than the next step, it is set to exactly 0 instead of swinging past level;
    // further calls keep it there.
    if (std::fabs(m_Roll) > std::fabs(m_RollSpeed * dt)) {
        m_Roll += m_RollSpeed * dt;
        m_RollSpeed -= m_RollBrake * dt;
    } else {
        m_Roll = 0.0f;
    }
}

void CCamWorkCoverMove::Follow(float dt, int32_t movePhase) {
    xgVec3 eye, target, current, newTarget, goal;
    GetEyeTarget(&eye, &target, 2, 0);
    GetTarget(&current);
    const float zoom = GetZoomFactor(&target, &current, GetCtrl() ? GetCtrl()->GetMoveTime() : 0.0f);
    // The factor makes the target follow tightly: a zoom of 0.2 gives a rate of 0.6, and from one
    // third upward the target is reached at once.
    Approach(&newTarget, &current, &target, std::fmin(kTargetFactor * zoom, 1.0f));
    // The goal is taken before ApplyPhase, so a change of distance shows one frame later, while a
    // change of roll is used by MoveToGoal in this frame.
    PullBack(&eye, &newTarget, &goal, m_Distance);
    ApplyPhase(dt, movePhase);
    const int32_t smoothEye = m_EyeRate < kFullRate ? 1 : 0;
    MoveToGoal(&goal, &newTarget, smoothEye, smoothEye ? m_EyeRate : 0.0f, 0, 0.0f, m_Roll);
    m_EyeRate = std::fmin(m_EyeRate + dt * 0.1f, 1.0f);
}

// --- Jump --------------------------------------------------------------------------------

CCamWorkJump::CCamWorkJump(CCameraCtrl* ctrl, int32_t coverSide) : CCamWorkCoverMove(ctrl, CAMWORK_JUMP, coverSide) {}

CCamWorkJump::~CCamWorkJump() {
    SetFlags(~CAMVIEW_ARRIVED, 0);
    // If the work ends before phase 3, its focus request is still standing and has to be withdrawn
    // here.
    if (m_FocusSet && GetCtrl()) GetCtrl()->ClearFocusRequest();
}

void CCamWorkJump::Calc() {
    if (m_State == 0) {
        // Only view 0 asks for focus. m_FocusSet records this so that no other view's work clears
        // a request it did not make.
        if (GetIndex() == 0 && GetCtrl()) {
            GetCtrl()->SetFocusRequest(1, kFocusTarget);
            m_FocusSet = 1;
        }
        // The base destructor clears this flag again.
        SetFlags(-1, CAMVIEW_FIXED_FOV);
        m_Distance = kFarDistance;
        m_Timer = kTimer;
        MarkStarted();
        m_State = 1;
    }
    const int32_t phase = MovePhaseOf(GetIndex());
    Follow(FrameStep(), phase);
    // Stored after Follow, because ApplyPhase compares it with the new phase to catch the step
    // from 2 to 3.
    m_PreviousPhase = phase;
}

void CCamWorkJump::ApplyPhase(float dt, int32_t movePhase) {
    switch (movePhase) {
        case 1:
        case 2:
            RollOut(dt);
            // The eye starts to close in only when the timer has run out. The distance then
            // changes by a fixed step per call, while the timer and the roll scale with dt.
            if (m_Timer <= 0.0f && m_Distance < kNearLimit) m_Distance += kStep;
            m_Timer -= dt;
            break;
        case 3:
            if (m_FocusSet) {
                if (GetCtrl()) GetCtrl()->ClearFocusRequest();
                m_FocusSet = 0;
            }
            // On the frame where phase 2 turns into 3 the timer restarts, so the eye holds its
            // distance for a while before it backs off.
            if (m_PreviousPhase == 2) m_Timer = kTimer;
            [[fallthrough]];
        case 4:
            RollBack(dt);
            if (m_Timer <= 0.0f && m_Distance > kFarDistance) m_Distance -= kStep;
            m_Timer -= dt;
            break;
        default:
            break;
    }
}

// --- Slide -------------------------------------------------------------------------------

CCamWorkSlide::CCamWorkSlide(CCameraCtrl* ctrl, int32_t coverSide)
    : CCamWorkCoverMove(ctrl, CAMWORK_SLIDE, coverSide) {}

void CCamWorkSlide::Calc() {
    if (m_State == 0) {
        SetFlags(-1, CAMVIEW_FIXED_FOV);
        m_Distance = kFarDistance;
        m_Timer = kTimer;
        MarkStarted();
        m_State = 1;
    }
    Follow(FrameStep(), MovePhaseOf(GetIndex()));
}

void CCamWorkSlide::PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance) {
    CCameraWork::PullBack(a, b, out, distance);
    // Follow calls PullBack virtually, so the lift raises only the slide's eye goal; the target
    // keeps its height.
    out->y += kSlideLift;
}

void CCamWorkSlide::ApplyPhase(float dt, int32_t movePhase) {
    switch (movePhase) {
        case 1:
        case 2:
            RollOut(dt);
            if (m_Timer <= 0.0f && m_Distance < kNearLimit) m_Distance += kStep;
            m_Timer -= dt;
            break;
        case 3:
        case 4:
            RollBack(dt);
            // Unlike the jump, the slide backs off without waiting for the timer, from the first
            // call in phase 3 or 4.
            if (m_Distance > kFarDistance) m_Distance -= kStep;
            break;
        default:
            break;
    }
}
