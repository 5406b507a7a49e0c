/*
 * Moves one fighter through its local space, a step and a turn per frame. The setters only record
 * modes, targets and starting values; Update reads the model's root motion, forms a raw step by
 * the position mode, smooths it into the position, then finds a target yaw and turns toward it by
 * the turn mode. m_Angles is what the turning works on, and the quaternion is rebuilt from it. A
 * path has to be built before a path mode is chosen, because choosing one rewinds the travelled
 * distance to the start BuildPath measured.
 */
#include "game/fighter/zp_mover.h"

#include <cmath>
#include <cstdlib>

#include "game/app_frame_timer.h"
#include "game/model/chara_model.h"
#include "game/util/game_math.h"

namespace {

// Gain, damping and least step of the step smoothing.
constexpr float kStepGain = 0.42f;
constexpr float kStepDamping = 0.01f;
constexpr float kStepMinimum = 0.01f;
// Below this root value the root progress means nothing: the frame ratio
// stands in for it.
constexpr float kShortRootDistance = 4096.0f;

// Only the turn speeds are scaled by this; root steps are taken from the model as they are.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// v turned about the vertical axis by yaw, as the graphics library turns.
xgVec3 TurnY(const xgVec3& v, int32_t yaw) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixRotateY(&m, &m, yaw);
    xgVec3 out;
    xgMatrixTransformVector(&out, &m, &v);
    return out;
}

}  // namespace

// The result is left unwrapped so that a plain blend runs the chosen way round. From 1000 to 60000
// the signed difference is -6536: direction 1 gives 60000, directions 0 and 2 give -5536. Equal
// angles give no turn in any direction.
int32_t TurnTargetAngle(int32_t from, int32_t to, int32_t direction) {
    int32_t d = AngleDiff(from, to);
    if (direction == 1 && d < 0) d += 65536;
    if (direction == 0 && d > 0) d -= 65536;
    return from + d;
}

void CZpMover::Init(CCharaModel* model) {
    m_Model = model;
    // Reset clears the distances but not the path's points, so they are dropped here.
    m_Path = CPath();
    Reset();
}

void CZpMover::Reset() {
    m_Position = xgVec3{0, 0, 0, 1};
    // The angles are kept, so the quaternion matches them again only once SetAngles,
    // SetOrientation or Update has run.
    m_Orientation = xgQuat{0, 0, 0, 1};
    m_PositionMode = ZP_MOVE_ROOT;
    m_FacingMode = ZP_FACE_MOTION;
    m_TurnMode = 0;
    m_TurnSpeed = 0;
    m_YawOffset = 0;
    m_BlendStart = 0.0f;
    m_TargetYaw = m_TurnStartYaw = m_FixedTargetYaw = 0;
    m_FixedDirection = 2;
    m_PathDistance = m_PathStart = m_PathLength = 0.0f;
    xgMatrixIdentity(&m_MotionStart);
    m_Step = m_PreviousStep = xgVec3{0, 0, 0, 0};
}

void CZpMover::SetAngles(const int32_t* angles) {
    // The fourth word is stored but takes no part in the orientation.
    for (int32_t i = 0; i < 4; ++i) m_Angles[i] = angles[i];
    RebuildOrientation();
}

void CZpMover::RebuildOrientation() {
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixRotateY(&m, &m, m_Angles[1]);
    xgMatrixRotateX(&m, &m, m_Angles[0]);
    xgMatrixRotateZ(&m, &m, m_Angles[2]);
    xgMatrixToQuat(&m_Orientation, &m);
}

void CZpMover::SetOrientation(const xgQuat* q) {
    m_Orientation = *q;
    xgMatrix m;
    xgQuatToMatrix(&m, q);
    // The inverse of RebuildOrientation's Ry Rx Rz: roll acts on a point
    // first, then pitch, then yaw.
    AnglesFromMatrixZXY(&m, &m_Angles[2], &m_Angles[0], &m_Angles[1]);
}

// Takes the translation from elements 12-14 and passes the rotation through SetOrientation, so the
// angles follow the matrix too.
void CZpMover::SetMatrix(const xgMatrix* m) {
    m_Position = xgVec3{m->m[12], m->m[13], m->m[14], 1.0f};
    xgMatrix rotation;
    xgMatrixIdentity(&rotation);
    xgMatrixCopyRotation(&rotation, m);
    xgQuat q;
    xgMatrixToQuat(&q, &rotation);
    SetOrientation(&q);
}

void CZpMover::SetPosition(const xgVec3* p) { m_Position = xgVec3{p->x, p->y, p->z, 1.0f}; }

void CZpMover::GetMatrix(xgMatrix* out) const {
    xgQuatToMatrix(out, &m_Orientation);
    xgMatrixSetTranslation(out, &m_Position);
}

// Calling this again restarts the path from its start distance.
void CZpMover::FollowPathByRoot() {
    m_PositionMode = ZP_MOVE_PATH_ROOT;
    m_PathDistance = m_PathStart;
}

void CZpMover::FollowPathByProgress() {
    m_PositionMode = ZP_MOVE_PATH_PROGRESS;
    m_PathDistance = m_PathStart;
}

// The ratio saved here must come from the same source Update reads for that mode, or the blend
// would not begin at the current yaw.
void CZpMover::SetTurnMode(int32_t mode) {
    m_TurnMode = mode;
    switch (mode) {
        // Reads the current path distance, so the path mode should be set before a turn of this
        // mode begins.
        case 3:
            m_BlendStart = GetPathProgress();
            break;
        case 4:
            m_BlendStart = m_Model ? m_Model->GetFrameRate(0) : 0.0f;
            break;
        case 2:
            if (!m_Model)
                m_BlendStart = 0.0f;
            else if (std::fabs(m_Model->GetRootDistance()) < kShortRootDistance)
                m_BlendStart = m_Model->GetFrameRate(0);
            else
                m_BlendStart = m_Model->GetRootProgress();
            break;
        default:
            m_BlendStart = 0.0f;
            break;
    }
}

// Captures the current yaw as the blend's start and clears the yaw offset, so SetYawOffset has to
// come after any call that ends here.
void CZpMover::FaceMode(int32_t facing, int32_t turnMode, int32_t turnSpeed) {
    m_FacingMode = facing;
    m_TurnStartYaw = m_Angles[1];
    SetTurnMode(turnMode);
    m_YawOffset = 0;
    m_TurnSpeed = turnSpeed;
}

void CZpMover::FollowMotionYaw(int32_t turnMode, int32_t turnSpeed) { FaceMode(ZP_FACE_MOTION, turnMode, turnSpeed); }

void CZpMover::TurnToYaw(int32_t yaw, int32_t direction, int32_t turnMode, int32_t turnSpeed) {
    m_FixedDirection = direction;
    // Resolved once against the yaw at the time of the call; later yaw changes do not move this
    // target.
    m_FixedTargetYaw = TurnTargetAngle(m_Angles[1], yaw, direction);
    FaceMode(ZP_FACE_FIXED, turnMode, turnSpeed);
}

void CZpMover::TurnToYawShortest(int32_t yaw, int32_t turnMode, int32_t turnSpeed) {
    TurnToYaw(yaw, 2, turnMode, turnSpeed);
}

void CZpMover::FollowPathYaw(int32_t turnMode, int32_t turnSpeed) { FaceMode(ZP_FACE_PATH, turnMode, turnSpeed); }

void CZpMover::FollowPathMotionYaw(int32_t turnMode, int32_t turnSpeed) {
    FaceMode(ZP_FACE_PATH_MOTION, turnMode, turnSpeed);
}

// The point is read on each Update, so SetFacePoint may be called before or after this and may
// keep moving the target.
void CZpMover::FacePoint(int32_t turnMode, int32_t turnSpeed) { FaceMode(ZP_FACE_POINT, turnMode, turnSpeed); }

void CZpMover::BuildPath(const SZpPointList* list, int32_t startIndex) {
    m_Path.Clear();
    const int32_t count = list && list->points ? list->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        const xgVec3 p{list->points[i].x, 0.0f, list->points[i].z, 1.0f};
        // The path keeps its first 32 points; it refuses the rest.
        if (!m_Path.AddPoint(&p)) break;
    }
    // The length and the point distances are read only after Finish.
    m_Path.Finish();
    m_PathLength = m_Path.GetLength();
    // The index counts the path's own points: 0 is the lead-in end point,
    // so 1 is the list's first point (where a move from the fighter starts).
    m_PathStart = startIndex >= 0 && startIndex <= m_Path.GetCount() ? m_Path.GetPoint(startIndex)->distance : 0.0f;
}

// A path of length 0 counts as done at once in this mode; in the other modes the answer is false.
bool CZpMover::IsPathDone() const { return m_PositionMode == ZP_MOVE_PATH_ROOT && m_PathDistance >= m_PathLength; }

float CZpMover::GetPathProgress() const {
    // An empty path reports full progress, which makes a turn of mode 3 land on its target instead
    // of dividing by zero.
    if (!(m_PathLength > 0.0f)) return 1.0f;
    const float p = m_PathDistance / m_PathLength;
    return p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

float CZpMover::GetPathRemaining() const {
    const float r = m_PathLength - m_PathDistance;
    return r < 0.0f ? 0.0f : r;
}

void CZpMover::GetPathPoint(float distance, xgVec3* out) const { m_Path.GetPosition(out, PATH_BSPLINE, distance); }

void CZpMover::GetPathMatrix(float distance, xgMatrix* out) const {
    xgAngle3 a;
    m_Path.GetAnglesAt(PATH_BSPLINE, &a, distance, 1.0f);
    xgMatrixIdentity(out);
    xgMatrixRotateY(out, out, a.y);
    xgMatrixRotateX(out, out, a.x);
}

int32_t CZpMover::PathYaw(float distance) const {
    xgAngle3 a;
    m_Path.GetAnglesAt(PATH_BSPLINE, &a, distance, 1.0f);
    return a.y;
}

// The position is advanced before the yaw because the path and point facings read the new distance
// and position.
void CZpMover::Update() {
    const float t = FrameStep();
    // Root values of the channel-0 motion (all 0 without a model).
    xgVec3 root{0, 0, 0, 0};
    int32_t rootYaw = 0, rootYawStep = 0;
    // Progress defaults to 1, so without a model the progress mode takes all of the remaining path
    // as its raw step.
    float rootProgress = 1.0f, rootDistance = 0.0f, frameRatio = 0.0f;
    if (m_Model) {
        const float* d = m_Model->GetRootDelta();
        root = xgVec3{d[0], d[1], d[2], 0.0f};
        rootYaw = m_Model->GetYaw();
        rootYawStep = m_Model->GetYawDelta();
        rootProgress = m_Model->GetRootProgress();
        rootDistance = m_Model->GetRootDistance();
        frameRatio = m_Model->GetFrameRate(0);
        // Latches the angles the new motion starts from before they are used below; clearing the
        // flag keeps this to once per motion.
        if (m_Model->IsMotionChanged()) {
            m_Model->ClearMotionChanged();
            for (int32_t i = 0; i < 4; ++i) m_MotionStartAngles[i] = m_Angles[i];
            GetMatrix(&m_MotionStart);
        }
    }
    const float rootLength = std::sqrt(root.x * root.x + root.z * root.z);

    // 1. This frame's raw step.
    switch (m_PositionMode) {
        case ZP_MOVE_NONE:
            m_RawStep = xgVec3{0, 0, 0, 0};
            break;
        case ZP_MOVE_ROOT:
            // The displacement is turned by the yaw at the motion's start, not the current yaw,
            // which already contains the motion's own turn.
            m_RawStep = TurnY(xgVec3{root.x, 0.0f, root.z, 0.0f}, m_MotionStartAngles[1]);
            m_RawStep.y = 0.0f;
            break;
        case ZP_MOVE_PATH_ROOT: {
            xgVec3 ahead{0, 0, 0, 0};
            if (rootLength > 0.0f) m_PathDistance = m_Path.FindDistanceAhead(PATH_BSPLINE, &ahead, m_PathDistance, rootLength);
            m_RawStep = xgVec3{ahead.x, 0.0f, ahead.z, 0.0f};
            break;
        }
        case ZP_MOVE_PATH_PROGRESS: {
            // Works from the total progress, so errors do not add up. With start 100, length 500,
            // progress 0.5 and distance 250, s is 300 - 250 = 50.
            const float s = m_PathStart + (m_PathLength - m_PathStart) * rootProgress - m_PathDistance;
            xgVec3 offset;
            m_Path.GetTangent(PATH_LINEAR, &offset, m_PathDistance, s);
            m_PathDistance += s;
            m_RawStep = xgVec3{offset.x, 0.0f, offset.z, 0.0f};
            break;
        }
        case ZP_MOVE_ROOT_FORWARD: {
            // The orientation already includes the yaw offset, so it is taken out first: with an
            // offset of 8192 the body is held 45 degrees aside while the step keeps to the heading
            // without it.
            const xgVec3 ahead = TurnY(xgVec3{0, 0, rootLength, 0}, -m_YawOffset);
            xgQuatRotateVector(&m_RawStep, &m_Orientation, &ahead);
            break;
        }
        default:
            break;  // the last frame's raw step again
    }

    // 2. Smoothing; a step that differs by less than the least step is taken
    // over exactly, so a stopping motion comes to rest without drift.
    xgVec3 step;
    // The step is smoothed rather than the position, so a change of mode alters the speed
    // gradually instead of at once.
    ApproachPoint(&step, &m_PreviousStep, &m_Step, &m_RawStep, kStepGain, kStepDamping, kStepMinimum);
    m_Position.x += step.x;
    m_Position.y += step.y;
    m_Position.z += step.z;
    // The old step must be saved before it is overwritten; the smoothing needs both.
    m_PreviousStep = m_Step;
    m_Step = step;
    // 3. Vertical root motion, unsmoothed, in every mode.
    m_Position.y += root.y;

    // 4. Target yaw.
    const int32_t yaw = m_Angles[1];
    switch (m_FacingMode) {
        case ZP_FACE_FIXED:
            m_TargetYaw = m_FixedTargetYaw;
            break;
        case ZP_FACE_MOTION:
            m_TargetYaw = m_MotionStartAngles[1] + rootYaw;
            break;
        case ZP_FACE_PATH:
            // Brings the path's yaw to within half a turn of the current one. Yaw 66000 and path
            // yaw 100 give 65636, a turn of -364 rather than almost a full turn back.
            m_TargetYaw = yaw + AngleDiff(yaw, PathYaw(m_PathDistance));
            break;
        case ZP_FACE_PATH_MOTION:
            m_TargetYaw = PathYaw(m_PathDistance) + rootYaw;
            break;
        case ZP_FACE_POINT:
            m_TargetYaw = AngleToTarget(&m_Position, &m_FacePoint);
            break;
        default:
            break;
    }
    m_TargetYaw += m_YawOffset;

    // 5. The new yaw by turn mode.
    int32_t newYaw = yaw;
    // Only the size is used; the side to turn to comes from the target.
    const int32_t yawStep = std::abs(rootYawStep);
    switch (m_TurnMode) {
        case 0:  // follows the motion's turn, not clamped at the target
            newYaw = yaw < m_TargetYaw ? yaw + yawStep : yaw - yawStep;
            break;
        case 1: {
            // The larger of the two steps wins: speed 300 over a frame step of 2 gives 600, which
            // beats a motion turn of 450.
            const int32_t bySpeed = int32_t(float(m_TurnSpeed) * t);
            newYaw = AngleApproach(yaw, m_TargetYaw, bySpeed > yawStep ? bySpeed : yawStep);
            break;
        }
        case 2:
        case 3:
        case 4: {
            float r = frameRatio;
            if (m_TurnMode == 2 && std::fabs(rootDistance) >= kShortRootDistance) r = rootProgress;
            if (m_TurnMode == 3) r = GetPathProgress();
            // Rescales the rest of the motion to 0-1: begun at 0.4, a ratio of 0.7 becomes 0.5.
            // From 0.9 on the ratio is used as it is, since the divisor nears zero.
            if (m_BlendStart < 0.9f) r = (r - m_BlendStart) / (1.0f - m_BlendStart);
            // Blends the unwrapped values, so a long way round is kept: 1000 to 60000 passes 30500
            // halfway.
            newYaw = int32_t(float(m_TurnStartYaw) * (1.0f - r) + float(m_TargetYaw) * r);
            break;
        }
        case 5:
            newYaw = AngleApproach(yaw, m_TargetYaw, int32_t(float(m_TurnSpeed) * t));
            break;
        case 7:
            newYaw = m_TargetYaw;
            break;
        default:
            break;  // 6: unchanged
    }
    m_Angles[1] = newYaw;
    // Only the yaw word changed above; the quaternion must follow for GetMatrix and for the next
    // forward step.
    RebuildOrientation();
}
