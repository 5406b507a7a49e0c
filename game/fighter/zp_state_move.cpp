// Check and loop handlers of the states between bases: the start of a run
// (turning on the spot, then the path), the run itself, the turns, the
// arrival into cover, a hit on the move, the step and the side step, the
// vanishing in a code-103 area and the slide. They watch for a jump, a lost
// base and the arrival, and change the base the run goes to.
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/collision/coll_shape.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"

namespace {

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

constexpr float kDegreesToAngle = 182.04445f;
// Fighters see through neither the background (group 1) nor the gimmicks (2).
constexpr uint32_t kSightGroups = 3;
// The sight check runs this far above the fighter's position: for a figure
// whose root sits at its feet (no foot offset) a ray from the position
// would lie in the floor's plane and meet the floor every frame.
constexpr float kSightLift = 1.0f;
// A run arrives within this of the stand point.
constexpr float kArrivalDistance = 10.0f;
// A lost base is given up only this close to it.
constexpr float kLostBaseDistance = 30.0f;
// The side step ends at the base, into cover, or runs on.
constexpr float kSideStepAtBase = 5.0f;
constexpr float kSideStepIntoCover = 10.0f;
// How far the cover-side test point turns off the base's facing (30 degrees).
constexpr int32_t kCoverSideTurn = 5461;
// The same hide point, once in the fighter's record and once at the base.
constexpr float kSameHidePoint = 1.0f;
constexpr float kRunFade = 4.0f;
constexpr int32_t kStepAreaA = 100, kStepAreaB = 101, kVanishArea = 103;

constexpr int32_t kActionMoveTurn = 5;
constexpr int32_t kActionMoveHide = 6;
constexpr int32_t kActionBaseAppear = 8;
constexpr int32_t kActionBaseWait = 12;
constexpr int32_t kActionHideTable = 15;
constexpr int32_t kActionCounterAttack = 26;
constexpr int32_t kActionCounterDefense = 27;
constexpr int32_t kActionStep = 28;

int32_t HideTypeOf(CGimBase* base) { return base ? base->GetHideType() : -1; }

int32_t DegreesToAngle(float degrees) { return int32_t(degrees * kDegreesToAngle); }

// v turned about the vertical axis by a 16-bit angle (z toward x for positive angles).
xgVec3 TurnAboutY(const xgVec3& v, int32_t angle) {
    const float s = xgSin(angle), c = xgCos(angle);
    return xgVec3{v.x * c + v.z * s, v.y, v.z * c - v.x * s, v.w};
}

}  // namespace

// --- Shared operations ---------------------------------------------------------------

void CZp::SelectBaseOnSide() {
    CGimBase* base = FindNearestBase(m_CoverSide);
    if (!base) return;
    xgVec3 at;
    CalcPosition(&at);
    m_CoverSide = (base->GetRelativeAngle(&at) & 0x8000) == 0 ? 1 : 0;
    SetBase(base->GetHideId());
}

void CZp::SelectNextBaseOnSide() {
    CGimBase* current = GetBase();
    CGimBase* next = GetNeighbourBase(current, m_CoverSide, 1);
    if (!next) next = current;
    if (next) SetBase(next->GetHideId());
}

int32_t CZp::CheckBaseLost() {
    // A base that has gone leaves nothing to give up: the input step takes
    // the nearest base again.
    CGimBase* base = GetBase();
    if (!base || base->IsActive()) return 0;
    xgVec3 at;
    CalcPosition(&at);
    const xgVec3 stand = GetBaseStandWorld();
    if (PointDistance(&stand, &at) >= kLostBaseDistance) return 0;
    if (GetNeighbourBase(base, m_CoverSide, 0)) {
        SelectBaseOnSide();
        return 1;
    }
    RefreshBase();
    RequestAction(kActionMoveTurn);
    return 1;
}

void CZp::TrackCoverWhileMoving() {
    xgVec3 at;
    CalcPosition(&at);
    // A wall between the fighter and the point it steers to: plan again
    // from here.
    xgVec3 steer;
    xgMatrixTransformPoint(&steer, CCharaMgr::GetBaseMatrix(m_FloorIndex), &m_SteerPoint);
    const SCollSegment sight{xgVec3{at.x, at.y + kSightLift, at.z, 1.0f},
                             xgVec3{steer.x, steer.y + kSightLift, steer.z, 1.0f}};
    SCollHit hit;
    xgVec3 normal;
    if (CCollStage::RayCast(kSightGroups, &sight, &hit) && AcceptSurface(hit, &normal)) {
        SideFromBase();
        ResetRoute();
    }
    const bool carried = m_PedalHeld != 2 && m_PedalHeld == m_CoverSide;
    CGimBase* base = GetBase();
    if (carried && GetNeighbourBase(base, m_CoverSide, 1)) {
        const xgVec3* stand = base->GetStandPoint();
        const xgVec3* hide = base->GetHidePoint();
        if (stand && hide) {
            // A point beside the stand point, turned toward the cover side:
            // once the fighter has passed it the run goes on to the next base.
            const xgVec3 v = TurnAboutY(xgVec3{stand->x - hide->x, stand->y - hide->y, stand->z - hide->z, 0.0f},
                                        int32_t(GetSideSign() * float(kCoverSideTurn)));
            const xgVec3 standWorld = GetBaseStandWorld();
            const xgVec3 q{standWorld.x + v.x, standWorld.y + v.y, standWorld.z + v.z, 1.0f};
            const int32_t side = (CGimHideBase::GetSignedAngle(&at, &q, &standWorld) & 0x8000) == 0 ? 1 : 0;
            if (side != m_CoverSide) {
                CGimBase* nearest = FindNearestBase(m_CoverSide);
                if (nearest != base) {
                    SelectBaseOnSide();
                } else {
                    xgVec3 recorded;
                    ToWorld(&recorded, &m_Stand.hidePoint);
                    if (DistanceXZ(&recorded, nearest->GetHidePoint()) >= kSameHidePoint)
                        SelectBaseOnSide();
                    else
                        SelectNextBaseOnSide();
                }
            }
        }
        m_RouteMode = 1;
    } else if (m_RouteMode == 1) {
        // The pedal let go: the run is anchored at the base again.
        SideFromBase();
        ResetRoute();
    }
}

int32_t CZp::CheckArrival() {
    if (CheckBaseLost()) return 1;
    TrackCoverWhileMoving();
    if (m_Mover.GetPathLength() > m_PathDistance) return 0;
    xgVec3 at;
    CalcPosition(&at);
    const xgVec3 stand = GetBaseStandWorld();
    if (DistanceXZ(&stand, &at) >= kArrivalDistance) return 0;
    if (m_Aiming)
        RequestAction(kActionBaseAppear);
    else
        RequestAction(HideTypeOf(GetBase()) == 18 ? kActionHideTable : kActionMoveHide);
    return 1;
}

// --- States ------------------------------------------------------------------------

void CZp::CheckMove() {
    const float limit = m_StateTimeLimit;
    if (m_StateTimer > limit) {
        // The turn is over: the fighter may leave the run at once.
        m_HitPoseEnable = 1;
        if (m_StoredDoublePress != 2) {
            m_PedalDouble = m_StoredDoublePress;
            m_StoredDoublePress = 2;
        }
        if (CheckJumpToNextBase()) return;
        if (CheckArrival()) return;
    } else if (m_PedalDouble != 2) {
        m_StoredDoublePress = m_PedalDouble;  // used once the turn ends
    }
    const float before = m_StateTimer;
    m_StateTimer += FrameStep();
    if (before <= limit && m_StateTimer > limit) {
        // The turn ends in this frame: the run along the path starts.
        const int32_t lowCover = CanEnterLowCover();
        m_Mover.FollowPathByRoot();
        m_Mover.SetYawOffset(GetRunMotion(lowCover, m_RunSelector)->angle);
        m_Mover.SetTurnSpeed(DegreesToAngle(CsdFloat(GetCsdRecord(), CSD_TURN_FAR)));
        m_BaseTurnMode = lowCover;
    }
    AdvanceAtMotionEnd();
}

void CZp::CheckMoveLoop() {
    if (m_Grounded && (InArea(kStepAreaA) || InArea(kStepAreaB))) {
        RequestAction(kActionStep);
        return;
    }
    if (m_BaseTurnMode == 1 && !IsLowCoverPair()) {
        // The low cover has ended: the ordinary run again.
        m_BaseTurnMode = 0;
        const SZpMotionIF* run = GetRunMotion(0, 0);
        m_Model.PlayMotion(run->motion, 0);
        m_Model.CrossFade(kRunFade);
        m_Mover.SetYawOffset(run->angle);
    }
    const int32_t p = m_PedalPressed;
    if (p != 2 && p != m_CoverSide && FindBaseToward(p)) {
        m_CoverSide = p;
        RequestAction(kActionMoveTurn);
        return;
    }
    if (CheckJumpToNextBase()) return;
    if (!m_Aiming && GetAmmo() < GetMagazineSize()) RequestReload(0);
    CheckArrival();
}

void CZp::LoopMoveLoop() {
    const int32_t* csd = GetCsdRecord();
    const int32_t far = DegreesToAngle(CsdFloat(csd, CSD_TURN_FAR));
    const int32_t near = DegreesToAngle(CsdFloat(csd, CSD_TURN_NEAR));
    const float nearDistance = CsdFloat(csd, CSD_TURN_BLEND);
    xgVec3 at;
    CalcPosition(&at);
    const float d = PointDistance(&m_SteerPoint, &at);
    if (d >= nearDistance) {
        m_Mover.SetTurnSpeed(far);
    } else {
        const float r = d / nearDistance;
        m_Mover.SetTurnSpeed(int32_t((1.0f - r) * float(far) + r * float(near)));
    }
    m_Model.SetSpeed(CsdFloat(csd, IsAttacking() ? CSD_RUN_ATTACK_SPEED : CSD_RUN_SPEED), 0);
}

void CZp::CheckMoveHide() {
    if (CheckBaseLost()) return;
    if (CheckBaseChange()) return;
    if (CanAttack()) {
        m_CoverSide = ChooseCoverSide();
        RequestAction(kActionBaseAppear);
    }
}

void CZp::LoopMoveTurn() {
    // The turn waits for the end of its motion. A turn motion the bank
    // refused leaves the run's endless loop on channel 0, whose end never
    // comes: then the turn does not wait.
    const SMotionChannel* channel = m_Model.GetChannel(0);
    const bool endless =
        channel && channel->motion && channel->play.loopCount == 0 && !m_Model.IsPlaying(*GetMoveTurnMotion());
    if (!m_Model.IsMotionEnd(0) && !endless) return;
    ResetRoute();
    m_ActionMachine.Advance();
}

void CZp::CheckMoveDamage() {
    const int32_t p = m_PedalPressed;
    if (p == 2) return;
    m_CoverSide = p;
    if (!FindBaseToward(p)) m_CoverSide = GetOppositeSide(p);
    RequestAction(m_Aiming == 1 ? kActionCounterAttack : kActionCounterDefense);
}

void CZp::CheckStep() {
    UpdatePhaseTimer();
    if (!m_Aiming && GetAmmo() < GetMagazineSize()) RequestReload(0);
    TrackCoverWhileMoving();
}

void CZp::CheckSideStep() {
    if (m_Model.IsMotionEnd(0)) {
        xgVec3 at;
        CalcPosition(&at);
        const xgVec3 stand = GetBaseStandWorld();
        const float d = DistanceXZ(&stand, &at);
        if (d < kSideStepAtBase) {
            RequestAction(kActionBaseWait);
            return;
        }
        if (d < kSideStepIntoCover) {
            RequestAction(kActionMoveHide);
            return;
        }
        m_ActionMachine.Advance();
    }
    if (!m_Aiming && GetAmmo() < GetMagazineSize()) RequestReload(0);
}

void CZp::LoopSideStep() { UpdatePhaseTimer(); }

void CZp::CheckVanish() {
    const int32_t p = m_PedalPressed;
    if (p == 2) return;
    m_CoverSide = p;
    SelectBaseOnSide();
    ResetRoute();
    m_StateTimer = 0.0f;
}

void CZp::LoopVanish() {
    UpdateMove();
    m_StateTimer += FrameStep();
    const int32_t* csd = GetCsdRecord();
    m_Model.SetSpeed(m_StateTimer < CsdFloat(csd, CSD_VANISH_TIME) ? 1.0f : CsdFloat(csd, CSD_VANISH_SPEED), 0);
    // The fighter stays away while it is in the area.
    if (!InArea(kVanishArea)) m_ActionMachine.Advance();
}

void CZp::LoopSlideLoop() {
    if (m_Model.IsMotionEnd(0) || m_Mover.IsPathDone()) m_ActionMachine.Advance();
}
