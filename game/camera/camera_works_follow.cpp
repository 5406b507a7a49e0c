// The follow works: shoulder, straight follow, the accelerating move and
// the run between covers.
#include "game/camera/camera_works_follow.h"

#include <cmath>

#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_states.h"
#include "game/stage/gim_mgr.h"

namespace {

constexpr float kDegreesToAngle = 182.04445f;
// A quarter of the 65536-step turn, negative, so a positive side amount and a negative one land on
// opposite sides of the view line.
constexpr int32_t kQuarterTurnRight = -16384;
constexpr float kShoulderBack = 12.0f;
constexpr float kNoticeBack = -30.0f;
constexpr float kFollowBack = 32.0f;
constexpr float kRunAhead = 100.0f;
constexpr float kMoveSide = 8.0f;
constexpr float kSnapRate = 0.99f;
constexpr float kMaxTurn = 15.0f;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return xgVec3{a.x - b.x, a.y - b.y, a.z - b.z, 1.0f}; }
xgVec3 AddScaled(const xgVec3& a, float s, const xgVec3& d) {
    return xgVec3{a.x + s * d.x, a.y + s * d.y, a.z + s * d.z, 1.0f};
}
xgVec3 Unit(const xgVec3& v) {
    xgVec3 u = v;
    xgVec3NormalizeSelf(&u);
    return u;
}

// d turned by `angle` (65536 to a turn) about y.
xgVec3 TurnY(const xgVec3& d, int32_t angle) {
    // The turn is about y only, so the result keeps the y of d. A pitched view direction therefore
    // gives a side vector with the same pitch.
    xgMatrix identity, m;
    xgMatrixUnit(&identity);
    xgMatrixRotateY(&m, &identity, angle);
    xgVec3 out;
    xgMatrixTransformVector(&out, &m, &d);
    return out;
}

// The goal p + s u with the offset kept level.
xgVec3 LevelOffset(const xgVec3& p, float s, const xgVec3& u) {
    // Only x and z of u are used, so a steep u gives a shorter offset: u = (0.6, 0.8, 0) with s =
    // -32 moves x by -19.2 and leaves y at the height of p.
    return xgVec3{p.x + s * u.x, p.y, p.z + s * u.z, 1.0f};
}

CZp* OwnFighter(const CCameraView* view) { return CCharaMgr::GetZpByPlayer(view->GetIndex()); }

// The target approached by the zoom factor of the controller's move time.
xgVec3 TargetRate(CCameraWork* work, const xgVec3& target) {
    xgVec3 current, out;
    work->GetTarget(&current);
    const float base = work->GetCtrl() ? work->GetCtrl()->GetMoveTime() : 0.0f;
    // The cap at 1 keeps the lerp from passing the target. Without a controller the base is 0 and
    // the pixel distance alone sets the rate.
    const float rate = std::fmin(work->GetZoomFactor(&target, &current, base), 1.0f);
    CCameraView::Approach(&out, &current, &target, rate);
    return out;
}

}  // namespace

// --- Type 1 ---------------------------------------------------------------------------

CCamWorkShoulder::CCamWorkShoulder(CCameraCtrl* ctrl) : CCameraWork(ctrl, CAMWORK_SHOULDER) {}
CCamWorkShoulder::~CCamWorkShoulder() { SetFlags(~CAMVIEW_ARRIVED, 0); }

float CCamWorkShoulder::ShoulderWidth(int32_t charaType) {
    if (charaType < 0 || charaType > 8) return 0.0f;
    return charaType == 2 ? 7.0f : 6.0f;
}

void CCamWorkShoulder::Calc() {
    if (m_State == 0) {
        MarkStarted();
        m_State = 1;
    }
    xgVec3 eye, target;
    GetEyeTarget(&eye, &target, 2, 0);
    // The target is smoothed twice, here and again at 0.5 in MoveToGoal. With a rate of 0.4 the
    // camera target covers 0.4 x 0.5 = 0.2 of the gap in a frame, and arrival is measured against
    // this intermediate point.
    const xgVec3 newTarget = TargetRate(this, target);
    const xgVec3 dir = Unit(Sub(newTarget, eye));
    CZp* zp = OwnFighter(this);
    const float k = zp && zp->IsNoteGimmick() ? kNoticeBack : 0.0f;
    // Both terms are zero or negative, so the eye moves against the view direction, away from the
    // target.
    xgVec3 e = AddScaled(eye, k - kShoulderBack, dir);
    float amount = 0.0f;
    if (zp) {
        const float width = ShoulderWidth(zp->GetCharaType());
        if (zp->GetCoverSide() == 0) amount = width;
        // Sides 0 and 1 mirror each other. For another side, or without a fighter, the amount
        // stays 0 and the eye remains on the line behind the eye point.
        if (zp->GetCoverSide() == 1) amount = -width;
    }
    e = AddScaled(e, amount, Unit(TurnY(dir, kQuarterTurnRight)));
    MoveToGoal(&e, &newTarget, 1, 0.5f, 1, 0.5f, 0.0f);
}

// --- Types 4 and 10 ---------------------------------------------------------------------

CCamWorkFollow::CCamWorkFollow(CCameraCtrl* ctrl, int32_t type) : CCameraWork(ctrl, type) {}
CCamWorkFollow::~CCamWorkFollow() { SetFlags(~CAMVIEW_ARRIVED, 0); }

void CCamWorkFollow::Calc() {
    if (m_State == 0) {
        MarkStarted();
        m_State = 1;
    }
    xgVec3 eye, target, newTarget;
    GetEyeTarget(&eye, &target, 2, 0);
    // Under the recompute flag the raw target is used, because MoveToGoal will snap to whatever it
    // is given. Otherwise the 0.25 here and the 0.25 there combine to 1/16 of the gap per frame.
    if (GetFlags() & CAMVIEW_RECOMPUTE) {
        newTarget = target;
    } else {
        xgVec3 current;
        GetTarget(&current);
        Approach(&newTarget, &current, &target, 0.25f);
    }
    // The offset follows the smoothed target, so the eye goal swings round gradually instead of
    // jumping when the target player changes place.
    const xgVec3 e = AddScaled(eye, -kFollowBack, Unit(Sub(newTarget, eye)));
    MoveToGoal(&e, &newTarget, 1, 0.25f, 1, 0.25f, 0.0f);
}

// --- Type 8 ------------------------------------------------------------------------------

CCamWorkMove::CCamWorkMove(CCameraCtrl* ctrl) : CCameraWork(ctrl, CAMWORK_MOVE) {}
CCamWorkMove::~CCamWorkMove() { SetFlags(~CAMVIEW_ARRIVED, 0); }

void CCamWorkMove::PullBack(const xgVec3* a, const xgVec3* b, xgVec3* out, float distance) {
    // Here the distance argument is the signed side amount; the backward offset is fixed. This
    // differs from the base method, where it runs along the line from a to b.
    const xgVec3 dir = Unit(Sub(*b, *a));
    *out = AddScaled(AddScaled(*a, -kShoulderBack, dir), distance, Unit(TurnY(dir, kQuarterTurnRight)));
}

void CCamWorkMove::Calc() {
    if (m_State == 0) {
        MarkStarted();
        m_State = 1;
        // The side is read once, on the first unpaused frame, so a later change of cover side does
        // not throw the camera across the fighter.
        if (CZp* zp = OwnFighter(this)) {
            if (zp->GetCoverSide() == 0) m_SideAmount = kMoveSide;
            if (zp->GetCoverSide() == 1) m_SideAmount = -kMoveSide;
        }
    }
    xgVec3 eye, target, e;
    GetEyeTarget(&eye, &target, 2, 0);
    const xgVec3 newTarget = TargetRate(this, target);
    PullBack(&eye, &newTarget, &e, m_SideAmount);
    // Past the snap rate the eye is placed on its goal, which counts as arrived. The target is
    // passed unsmoothed since TargetRate has already eased it, so it counts as arrived on each
    // call.
    const bool smooth = m_EyeRate < kSnapRate;
    MoveToGoal(&e, &newTarget, smooth ? 1 : 0, smooth ? m_EyeRate : 0.0f, 0, 0.0f, 0.0f);
    // The rate rises after the move, so the first call runs at 0 and holds a distant eye in place.
    // With steps of 1 it goes 0, 0.1, 0.2 and reaches 1 after ten calls.
    m_EyeRate = std::fmin(m_EyeRate + FrameStep() * 0.1f, 1.0f);
}

// --- Type 9 ------------------------------------------------------------------------------

CCamWorkRun::CCamWorkRun(CCameraCtrl* ctrl) : CCameraWork(ctrl, CAMWORK_RUN) {
    // The action at construction picks the state entered on the first Calc, so a work created in
    // the middle of a run joins at the matching stage. Any other action leaves the default 1.
    if (CZp* zp = OwnFighter(this)) {
        const int32_t id = zp->GetActionStateId();
        if (id == ZP_ST_MOVE_RECOVER) m_StartState = 2;
        if (id == ZP_ST_MOVE_TURN) m_StartState = 3;
    }
}

void CCamWorkRun::Calc() {
    CZp* zp = OwnFighter(this);
    if (m_State == 0) {
        MarkStarted();
        // The state is set before Chase because Chase may move it on to 2 in the same call. The
        // first frame chases even when the start state is 2.
        m_State = m_StartState;
        Chase(zp);
        return;
    }
    if (m_State == 2)
        Align(zp);
    else
        Chase(zp);
}

void CCamWorkRun::Chase(CZp* zp) {
    xgVec3 p;
    const int32_t id = zp ? zp->GetActionStateId() : -1;
    if (zp && zp->GetCharaType() == 2 && (id == ZP_ST_JUMP_DEFENSE || id == ZP_ST_COUNTER_DEFENSE)) {
        CalcEye(&p, 0);
        // The two defense actions of character type 2 use eye point 0, lowered by 10, in place of
        // point 2.
        p.y -= 10.0f;
    } else {
        CalcEye(&p, 2);
    }
    xgVec3 c;
    GetEye(&c);
    // The direction runs from the present camera eye to the fighter's point, not along the
    // fighter's heading, so the camera trails from wherever it already is.
    const xgVec3 u = Unit(Sub(p, c));
    const xgVec3 eyeGoal = LevelOffset(p, -kFollowBack, u);
    const xgVec3 targetGoal = LevelOffset(p, kRunAhead, u);
    MoveToGoal(&eyeGoal, &targetGoal, 1, 0.25f, 1, 0.25f, 0.0f);
    // The angle is cleared so that Align begins from the plain heading. The new state takes effect
    // on the next call.
    if (id == ZP_ST_MOVE_LOOP) {
        m_TurnAngle = 0.0f;
        m_State = 2;
    }
}

void CCamWorkRun::Align(CZp* zp) {
    xgVec3 p;
    CalcEye(&p, 2);
    xgVec3 f{0, 0, 1.0f, 1.0f};
    xgVec3 r{0, 0, 1.0f, 1.0f};
    if (zp) {
        xgMatrix m;
        zp->GetWorldMatrix(&m);
        // The fighter's matrix is in world space, while eye and target are kept in floor space;
        // this step makes the heading match them on a moving floor.
        MulInverseFloorMatrix(&m);
        const xgVec3 forward{0, 0, 1.0f, 1.0f};
        xgMatrixTransformVector(&f, &m, &forward);
        const xgVec3* stage = zp->GetSlotNo() == 1 ? CGimMgr::GetStageVecA() : CGimMgr::GetStageVecB();
        // Without a stage vector, r keeps its default of (0, 0, 1), so the angle test below still
        // has a direction to compare.
        if (stage) r = *stage;
    }
    const int32_t turn = int32_t(m_TurnAngle * kDegreesToAngle);
    const float rf[3] = {r.x, r.y, r.z}, ff[3] = {f.x, f.y, f.z};
    // The angle between stage direction and heading only picks the sign of the turn: below 90
    // degrees it is positive, otherwise negative. Its size comes from m_TurnAngle alone.
    f = TurnY(f, AppVecAngleDeg(rf, ff) < 90.0f ? turn : -turn);
    const xgVec3 eyeGoal = LevelOffset(p, -kFollowBack, f);
    const xgVec3 targetGoal = LevelOffset(p, kRunAhead, f);
    xgVec3 eye, target, e1, t1;
    GetEye(&eye);
    GetTarget(&target);
    Approach(&e1, &eye, &eyeGoal, 0.125f);
    Approach(&t1, &target, &targetGoal, 0.0625f);
    // The eased eye supplies only a direction. The eye is then rebuilt exactly 32 from p along it,
    // so easing never changes the distance to the fighter.
    const xgVec3 newEye = AddScaled(p, -kFollowBack, Unit(Sub(target, e1)));
    // This bypasses MoveToGoal, so the state neither snaps under the recompute flag nor reports
    // arrival.
    LookAtRolled(&newEye, &t1, 0);
    // The turn opens by one degree per call, whatever the frame time: 0 on the first call, then up
    // to 15, where it holds.
    if (m_TurnAngle < kMaxTurn) m_TurnAngle += 1.0f;
    // Returning to state 3 resumes Chase, and the cleared angle lets a following loop start its
    // turn afresh.
    if (zp && zp->GetActionStateId() == ZP_ST_MOVE_TURN) {
        m_State = 3;
        m_TurnAngle = 0.0f;
    }
}
