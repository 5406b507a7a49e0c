// Aim tracking and the aim pose: the point under the gun, followed by a
// smoothed point, turned into an elevation and a heading relative to the
// facing, and shown by four aim channels blended over the base motion.
#include <cmath>
#include <cstdlib>

#include "game/app_frame_timer.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/util/game_math.h"
#include "graphics/xg_model.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Game-wide tuning of the smoothed follower: the share of the distance
// covered per frame, the damping by the last step and the least step.
constexpr float kFollowRate = 0.42f;
constexpr float kFollowDamping = 0.01f;
constexpr float kFollowMinStep = 0.01f;
constexpr float kFollowSnap = 0.01f;
// Beyond about 173 degrees to either side the aim would swing through the
// fighter's back: the heading freezes instead.
constexpr int32_t kBehindLimit = 31488;
constexpr float kBlendFrames = 6.0f;
// A pick miss aims this far along the screen ray.
constexpr float kMissDistance = 100.0f;
constexpr float kHalfPi = 1.5707963f;

// angle / limit, at most 1; a table without a limit for that sign gives 0.
float AimFraction(float angle, int32_t limit) {
    if (limit == 0) return 0.0f;
    const float f = angle / float(limit);
    return f < 1.0f ? f : 1.0f;
}

}  // namespace

void CZp::UpdateAim() {
    if (!IsAimPosture() || !m_ControlEnable) {
        m_Model.SetWeight(0.0f, 1);
        return;
    }
    UpdateAimTarget();
    const SZpAimGrid* table = GetAimTable(GetMoveKind());
    for (int32_t c = 1; c <= 4; ++c) {
        m_Model.SetCombineMode(1, c);
        m_Model.SetBoneMask(1, c);
        m_Model.SetBoneMaskList(0, table->count, table->list, c);
    }
    UpdateAimAngles();
    PlayAimPose();
}

void CZp::UpdateAimTarget() {
    // The pick is the costly part: each fighter slot takes its turn.
    if (m_Participant.slotNo == CCharaMgr::GetFrameCount() % 3 + 1) {
        SCollHit hit;
        CCollShotTarget* target = nullptr;
        if (PickAtScreenPointSelf(m_Input.x, m_Input.y, &hit, &target)) {
            m_AimTargetHit = 1;
            m_AimTarget = xgVec3{hit.point.x, hit.point.y, hit.point.z, 1.0f};
            m_AimedKey = target ? target->GetKey() : 0;
        } else {
            xgVec3 origin, direction;
            GetAimRay(&origin, &direction);
            m_AimTarget = xgVec3{origin.x + kMissDistance * direction.x, origin.y + kMissDistance * direction.y,
                                 origin.z + kMissDistance * direction.z, 1.0f};
            m_AimTargetHit = 0;
        }
    }
    const xgVec3 c = m_AimSmoothed;
    const xgVec3 d{m_AimTarget.x - c.x, m_AimTarget.y - c.y, m_AimTarget.z - c.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    xgVec3 next = m_AimTarget;
    if (length >= kFollowSnap) {
        const xgVec3 u{d.x / length, d.y / length, d.z / length, 0.0f};
        const float lastStep =
            (c.x - m_AimPrevious.x) * u.x + (c.y - m_AimPrevious.y) * u.y + (c.z - m_AimPrevious.z) * u.z;
        float speed = kFollowRate * length - kFollowDamping * lastStep;
        if (speed < kFollowMinStep) speed = kFollowMinStep;
        next = xgVec3{c.x + u.x * speed, c.y + u.y * speed, c.z + u.z * speed, 1.0f};
    }
    m_AimPrevious = c;
    m_AimSmoothed = next;
}

void CZp::UpdateAimAngles() {
    const SZpAimGrid* table = GetAimTable(GetMoveKind());
    xgVec3 o;
    GetBonePosition(&o, GetPointBone(2));
    int32_t pitch = 0, yaw = 0;
    AnglesFromVector(m_AimSmoothed.x - o.x, m_AimSmoothed.y - o.y, m_AimSmoothed.z - o.z, &pitch, &yaw);
    m_RawAngles[0] = pitch + table->pitchSteps[1];
    m_RawAngles[1] = static_cast<int16_t>(static_cast<uint16_t>(yaw + table->baseYaw - m_Mover.GetYaw()));
    m_RawAngles[2] = 0;
    const int32_t raw = m_RawAngles[1];
    const int32_t side = raw >= 0 ? 1 : 0;
    const bool inFront = std::abs(raw) < kBehindLimit;
    if (m_AimBlend) {
        // Only the heading blends; the elevation holds until tracking
        // resumes. The share stops at 1: the frame that ends the blend
        // (past 6 frames) lands on the target instead of beyond it.
        m_AimBlendTime += FrameStep();
        float f = m_AimBlendTime / kBlendFrames;
        if (f > 1.0f) f = 1.0f;
        m_AimAngles[1] = m_AimBlendTo * f + m_AimBlendFrom * (1.0f - f);
        if (m_AimBlendTime > kBlendFrames) {
            m_AimTurnMode = 2;
            m_AimBlend = 0;
        }
    } else if (m_AimTurnMode == 2) {
        m_AimAngles[0] = float(m_RawAngles[0]);
        m_AimAngles[1] = float(raw);
        m_AimAngles[2] = 0.0f;
        if (!inFront) m_AimTurnMode = side;
    } else if (inFront) {
        if (side != m_AimTurnMode) {
            // Back on the other side: swing round in front, not through the back.
            m_AimBlend = 1;
            m_AimBlendFrom = m_AimAngles[1];
            m_AimBlendTo = float(raw);
            m_AimBlendTime = 0.0f;
        }
        m_AimTurnMode = 2;
    }
    if (m_ShotThisFrame || !m_Aiming) {
        m_AimAngles[0] = float(m_RawAngles[0]);
        m_AimAngles[1] = float(raw);
        m_AimAngles[2] = 0.0f;
        m_AimTurnMode = 2;
        m_AimBlend = 0;
    }
}

void CZp::PlayAimPose() {
    const int32_t kind = GetMoveKind();
    const SZpAimGrid* table = GetAimTable(kind);
    const float elevation = m_AimAngles[0], heading = m_AimAngles[1];
    const float fa = AimFraction(elevation, elevation < 0.0f ? table->pitchSteps[0] : table->pitchSteps[2]);
    const float fh = AimFraction(heading, heading < 0.0f ? table->yawLimits[0] : table->yawLimits[1]);
    if (m_FirePose) {
        float end = 0.0f;
        SMotionPlay play;
        if (m_Model.MakeMotionPlay(&play, table->fireMotion)) end = xgMotionGetEndFrame(play.motion);
        if (m_FirePoseKind != kind || m_FirePoseTime >= end) m_FirePose = 0;
    }
    if (table->firePose == 1 && m_ShotThisFrame) {
        m_FirePose = 1;
        m_FirePoseTime = 0.0f;
        m_FirePoseKind = kind;
    }
    const SMotionRef* refs = table->motions;
    float frame = m_Model.GetFrame(0);
    if (m_FirePose) {
        m_FirePoseTime += FrameStep();
        refs = table->fireMotions;
        frame = m_FirePoseTime;
    }
    const int32_t column = heading < 0.0f ? 0 : 2;
    const int32_t row = elevation < 0.0f ? 0 : 2;
    const int32_t places[4] = {4, 3 + column, 3 * row + 1, 3 * row + column};
    for (int32_t c = 1; c <= 4; ++c) {
        m_Model.PlayMotionAt(refs[places[c - 1]], frame, c);
        m_Model.StopChannel(c);  // hold exactly that frame
    }
    m_Model.SetWeight(std::sin(kHalfPi * m_AimRamp), 1);
    m_Model.SetWeight(fh, 2);
    m_Model.SetWeight(fa, 3);
    m_Model.SetWeight(fh, 4);
}
