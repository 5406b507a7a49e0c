// The drone's movement states: the figure-eight round about its formation
// point, the flight to an aim point with its braking, the approach back to
// the formation and a replacement's entry from off stage.
#include <cmath>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/camera/camera_ctrl.h"
#include "game/fighter/funnel.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_base.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Moves the drone in each of its movement states and calls TakeNext when a state is done. The
// states share one path, a position along it and the speed values, so each has to leave these fit
// for the next. The round path lies in the boss's space and is carried into the world every frame,
// while approach and entry paths are followed in world space. A path length of zero switches path
// following off.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

float Distance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Angles count 0x4000 as a quarter turn. The result is a direction, hence w = 0.
xgVec3 Rotated(const xgVec3& v, const xgVec3& axis, int32_t angle) {
    xgMatrix r;
    xggldMatRotationAxis(r.m, axis.x, axis.y, axis.z, angle);
    xgVec3 out;
    xgMatrixTransformVector(&out, &r, &v);
    out.w = 0.0f;
    return out;
}

// The replacement's entry paths of variants 0 and 2, by the side the
// boss's reference direction points to on screen.
const xgVec3 kEntry[3][2][3] = {
    {{{100, 35, 0, 1}, {100, 35, 100, 1}, {50, 35, 100, 1}}, {{-100, 35, 0, 1}, {-100, 35, 100, 1}, {-50, 35, 100, 1}}},
    {},
    {{{-100, 35, 0, 1}, {-100, 35, -80, 1}, {-40, 35, -120, 1}},
     {{100, 35, 0, 1}, {100, 35, -80, 1}, {40, 35, -120, 1}}},
};

}  // namespace

// --- Round move ---------------------------------------------------------------------------

void CFunnel::LoopRoundMove() {
    const float t = FrameStep();
    // Zero speed alone is not the end: a drone with positive acceleration is only just starting
    // and goes on.
    if (m_Speed == 0.0f && !(m_Acceleration > 0.0f)) {
        // A slowed-down lead-in ends here and the attack begins.
        TakeNext();
        return;
    }
    m_PathPosition += t * m_Speed;
    xgVec3 q;
    m_Path.GetPosition(&q, PATH_BSPLINE, m_PathPosition);
    xgMatrix boss;
    // The boss's matrix is read anew each frame, so the whole figure travels and turns with the
    // boss.
    m_Boss->GetWorldMatrix(&boss);
    xgVec3 at;
    q.w = 1.0f;
    xgMatrixTransformPoint(&at, &boss, &q);
    SetPosition(at);
    const xgVec3 z{boss.m[8], boss.m[9], boss.m[10], 0.0f};
    const float n = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
    // The axis is divided by its length in case the matrix is scaled; at length zero the old
    // facing stays.
    if (n > 0.0f) m_Facing = xgVec3{z.x / n, z.y / n, z.z / n, 0.0f};
    m_Flags |= kTurning;
    BuildRoundPath();
    // A slowing lead-in never counts the round time.
    if (m_Acceleration < 0.0f) return;
    m_QueueHold -= t;
    if (m_QueueHold > 0.0f) return;
    TakeNext();
}

void CFunnel::BuildRoundPath() {
    // The path is renewed one step before its end, so the next move does not run past it: with
    // length 80 and a step of 2, beyond 78. A length of zero, as ApproachStep leaves it, passes
    // the test at once.
    if (!(m_PathPosition > m_PathLength - FrameStep() * m_Speed)) return;
    // Each variant has its own block of four words, so variants 0, 1 and 2 read words 13, 17 and
    // 21.
    const float reach = CBoss::GetLevelParams()->w[13 + 4 * m_Variant].f * 2.0f;
    const xgVec3 start{m_Body.m[12], m_Body.m[13], m_Body.m[14], 1.0f};
    // The figure's plane turns by a quarter turn less up to an eighth.
    m_AxisA = Rotated(m_AxisA, m_AxisB, 0x4000 - int32_t(xgRand(0x2000)));
    const xgVec3 a{m_AxisA.x * reach, m_AxisA.y * reach, m_AxisA.z * reach, 0.0f};
    const xgVec3 b = Rotated(a, m_AxisB, 0x4000);
    const xgVec3& c = m_Formation;
    auto at = [&c, &a, &b](float ka, float kb) {
        return xgVec3{c.x + ka * a.x + kb * b.x, c.y + ka * a.y + kb * b.y, c.z + ka * a.z + kb * b.z, 1.0f};
    };
    // One lobe on the side of +a, the centre, the other lobe on -a and the centre again make the
    // eight. With a reach of 10 a lobe's tip lies 10 from the centre, and its flanks 5 out and 6
    // to the side.
    const xgVec3 points[9] = {start,           at(0.5f, 0.6f),  at(1.0f, 0.0f),   at(0.5f, -0.6f), at(0.0f, 0.0f),
                              at(-0.5f, 0.6f), at(-1.0f, 0.0f), at(-0.5f, -0.6f), at(0.0f, 0.0f)};
    m_Path.Clear();
    for (const xgVec3& p : points) m_Path.AddPoint(&p);
    m_Path.Finish();
    m_PathLength = m_Path.GetLength();
    // Travel begins at the distance of point 1, which is known only after GetLength has measured
    // the path.
    m_PathPosition = m_PathStart = m_Path.GetPoint(1)->distance;
}

// --- Aim-point move -----------------------------------------------------------------------

void CFunnel::LoopAimPointMove() {
    // The move comes first in the condition, so the drone still takes its step in the frame the
    // boss's laser state ends this one.
    if (MoveToAimPoint() || m_Boss->GetSubState() == CBoss::kSatelliteLaser) TakeNext();
}

int32_t CFunnel::MoveToAimPoint() {
    // Every call that moves sets kTurning, so the 1 for arrival comes only once the flag has been
    // cleared between calls.
    if (m_Speed == 0.0f && !(m_Acceleration > 0.0f) && !(m_Flags & kTurning)) return 1;
    xgVec3 p;
    GetPosition(&p);
    const float n = Distance(m_AimPoint, p);
    if (n > 0.0f) {
        // The step is a fraction of the remaining way: at a distance of 50 and a speed of 1.5, a
        // time step of 1 covers 0.03 of it. The check above keeps a drone already on its point
        // from dividing by zero.
        const float step = FrameStep() * m_Speed / n;
        SetPosition(xgVec3{p.x + (m_AimPoint.x - p.x) * step, p.y + (m_AimPoint.y - p.y) * step,
                           p.z + (m_AimPoint.z - p.z) * step, 1.0f});
    }
    m_Flags |= kTurning;
    // Braking starts at the distance the drone needs to stop.
    const float a = m_Acceleration;
    // The right side adds up the speeds still to come when each step takes off a: for speed 1.5
    // and a = 0.1, 1.4 + 1.3 + ... + 0 = 1.4 * 15 * 0.5 = 10.5. Once the acceleration is negative,
    // a > 0 keeps braking from being started again.
    if (a > 0.0f && n <= (m_Speed - a) * (m_Speed / a) * 0.5f) {
        m_MinSpeed = 0.0f;
        m_Acceleration = -a;
    }
    return 0;
}

// --- Approach -------------------------------------------------------------------------------

void CFunnel::StartApproach() {
    m_MaxSpeed = 1.5f;
    m_Acceleration = 0.1f;
    m_PathLength = 0.0f;
}

void CFunnel::LoopApproach() {
    // After the last step TakeNext has already run, so the old path must not be followed any more.
    if (ApproachStep()) return;
    FollowPath();
}

bool CFunnel::ApproachStep() {
    const float reach = CBoss::GetLevelParams()->w[13 + 4 * m_Variant].f * 2.0f;
    const xgVec3 local{m_Formation.x, m_Formation.y, m_Formation.z + m_AxisA.z * reach, 1.0f};
    xgMatrix boss;
    m_Boss->GetWorldMatrix(&boss);
    xgVec3 f, p;
    xgMatrixTransformPoint(&f, &boss, &local);
    GetPosition(&p);
    // The goal moves with the boss, so the path is rebuilt each frame from where the drone is now,
    // and following it starts again at point 1.
    m_Path.Clear();
    m_Path.AddPoint(&p);
    m_Path.AddPoint(&f);
    m_Path.Finish();
    // The length first: it measures the points' distances.
    m_PathLength = m_Path.GetLength();
    m_PathStart = m_Path.GetPoint(1)->distance;
    if (m_Acceleration >= 0.0f) {
        m_PathPosition = m_PathStart;
        // Within 10 units the drone begins to slow to its round speed. The negative acceleration
        // then leads later calls past this branch to the check below, which ends the approach once
        // that speed is reached.
        if (Distance(f, p) < 10.0f) {
            m_MinSpeed = RoundSpeed();
            m_Acceleration = -0.1f;
        }
        return false;
    }
    if (m_Speed > m_MinSpeed) {
        m_PathPosition = m_PathStart;
        return false;
    }
    // Position 1 on a path of length 0 makes BuildRoundPath lay a new figure as soon as it is
    // called.
    m_PathPosition = 1.0f;
    m_PathLength = 0.0f;
    TakeNext();
    return true;
}

void CFunnel::FollowPath() {
    if (!(m_PathLength > 0.0f)) return;
    m_PathPosition += FrameStep() * m_Speed;
    xgVec3 q;
    m_Path.GetPosition(&q, PATH_BSPLINE, m_PathPosition);
    q.w = 1.0f;
    SetPosition(q);
    const xgVec3 d{q.x - m_LastPosition.x, q.y - m_LastPosition.y, q.z - m_LastPosition.z, 0.0f};
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A move of 0.1 or less gives no reliable direction, so the facing is kept and the turn flag
    // cleared.
    if (n > 0.1f) {
        m_Facing = xgVec3{d.x / n, d.y / n, d.z / n, 0.0f};
        m_Flags |= kTurning;
    } else {
        m_Flags &= ~kTurning;
    }
}

// --- Recruital --------------------------------------------------------------------------------

void CFunnel::StartRecruital() {
    m_AttackTimer = float(kRecruitalWait);
    m_Phase = 0;
    m_PathLength = 0.0f;
}

void CFunnel::LoopRecruital() {
    const float t = FrameStep();
    // In phases 0 and 3 the path length is zero and this does nothing; it moves the drone in
    // phases 1 and 2.
    FollowPath();
    switch (m_Phase) {
        case 0: {
            m_AttackTimer -= t;
            if (m_AttackTimer > 0.0f) return;
            // Which side of the screen the boss faces decides the entry.
            float side = 0.0f;
            if (XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0)) {
                float view[16];
                xgCameraGetViewMatrix(camera, view);
                const xgVec3& r = m_Boss->GetReferenceDirection();
                // This is the x part of the boss's direction in camera space. Without a camera it
                // stays 0 and counts as the positive side.
                side = view[0] * r.x + view[4] * r.y + view[8] * r.z;
            }
            m_MaxSpeed = m_Speed = 1.5f;
            m_Acceleration = 0.0f;
            m_Path.Clear();
            bool stopNearAimPoint = false;
            if (m_Variant == 1) {
                const int32_t index = side >= 0.0f ? 4 : 3;
                CGimBase* base = m_Boss->FindBase(index);
                const xgVec3* stand = base ? base->GetStandPoint() : nullptr;
                if (stand) {
                    uint32_t* mask = SideMask();
                    // The old aim point is released before the new one is claimed. Index n owns
                    // bit n - 1, so index 4 is the value 8; the range check keeps an index without
                    // a bit from shifting out of the word.
                    if (m_AimIndex > 0 && m_AimIndex <= 32) *mask &= ~(1u << (m_AimIndex - 1));
                    m_AimIndex = index;
                    *mask |= 1u << (index - 1);
                    const xgVec3 p{stand->x, stand->y + m_HeightAdd, stand->z, 1.0f};
                    // The entry point differs from the aim point only in z, so the drone flies in
                    // straight along that axis.
                    const xgVec3 in{p.x, p.y, side >= 0.0f ? 120.0f : -120.0f, 1.0f};
                    m_Path.AddPoint(&in);
                    m_Path.AddPoint(&p);
                    stopNearAimPoint = true;
                } else {
                    static bool told = false;
                    KoPrintWarningOnce(&told,
                                       "CFunnel: no aim point %d for the replacement drone; it enters as the other "
                                       "variants' drones do\n",
                                       index);
                }
            }
            if (!stopNearAimPoint) {
                // Row 1 of the table is empty, so variant 1 without a stand point must take row 0.
                const int32_t row = m_Variant == 2 ? 2 : 0;
                for (const xgVec3& p : kEntry[row][side >= 0.0f ? 0 : 1]) m_Path.AddPoint(&p);
            }
            m_Path.Finish();
            m_PathLength = m_Path.GetLength();
            m_PathPosition = m_PathStart = m_Path.GetPoint(1)->distance;
            const SPathPoint* first = m_Path.GetPoint(1);
            const xgVec3 at{first->x, first->y, first->z, 1.0f};
            SetPosition(at);
            // Without this, FollowPath would measure its first direction from the drone's old
            // place. The drone is shown only after it has been put on the path.
            m_LastPosition = at;
            CreateParts();
            m_Flags &= ~kHidden;
            // Phase 1 of variant 1 ends beyond its aim point, the others join
            // the formation.
            m_Phase = 1;
            m_DefaultEntry = stopNearAimPoint ? 0 : 1;
            return;
        }
        case 1:
            if (!(m_PathPosition > m_PathLength - t * m_Speed)) return;
            if (!m_DefaultEntry) {
                m_Acceleration = -0.1f;
                // Stops FollowPath, so that phase 3 alone carries the drone on along its own z
                // axis while it slows to a halt.
                m_PathLength = 0.0f;
                m_MinSpeed = 0.0f;
                m_Phase = 3;
            } else {
                m_Phase = 2;
            }
            return;
        case 2:
            // ApproachStep only lays the path here; FollowPath at the top takes the step in the
            // next call. The phase ends through the TakeNext inside ApproachStep.
            ApproachStep();
            return;
        case 3: {
            Translate(xgVec3{0.0f, 0.0f, t * m_Speed, 0.0f});
            if (!(m_Speed > m_MinSpeed)) TakeNext();
            return;
        }
        default:
            return;
    }
}
