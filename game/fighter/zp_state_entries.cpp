// Entry and exit handlers of the action states, part one: the dispatch of
// the handler groups, the helpers every entry shares, and the states at a
// cover and on the move between covers.
#include <cmath>
#include <cstdlib>

#include "framework/ko_print.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// A full turn is 65536 angle units, so one degree is 65536 / 360 units: 90 degrees come out as
// 16384, the 0x4000 used as a quarter turn below.
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kFade = 10.0f;
// MoveLoop blends quickly out of anything but the turn at a cover.
constexpr float kLoopFadeAfterTurn = 10.0f;
constexpr float kLoopFade = 2.0f;

}  // namespace

// --- Handler groups ------------------------------------------------------------------

void CZp::StateStart(int32_t group) {
    // The reload machine is asked first, with 0 for an entry and 3 for an exit (see StateEnd). A
    // nonzero answer means it handled the group, and the switch is not reached.
    if (ReloadHandler(group, 0)) return;
    switch (group) {
        case ZP_ST_BASE_START:
            BaseStart_Start();
            return;
        case ZP_ST_BASE_WAIT:
            BaseWait_Start();
            return;
        case ZP_ST_BASE_APPEAR:
            BaseAppear_Start();
            return;
        case ZP_ST_BASE_ATTACK:
            BaseAttack_Start();
            return;
        case ZP_ST_BASE_HIDE:
            BaseHide_Start();
            return;
        case ZP_ST_MOVE_SHARED:
            State6_Start();
            return;
        case ZP_ST_MOVE_CURRENT:
            MoveCurrent_Start();
            return;
        case ZP_ST_MOVE_NEXT:
            MoveNext_Start();
            return;
        case ZP_ST_MOVE_NEAR:
            MoveNear_Start();
            return;
        case ZP_ST_MOVE_RECOVER:
            MoveRecover_Start();
            return;
        case ZP_ST_MOVE_LOOP:
            MoveLoop_Start();
            return;
        case ZP_ST_MOVE_HIDE:
            MoveHide_Start();
            return;
        case ZP_ST_MOVE_TURN:
            MoveTurn_Start();
            return;
        case ZP_ST_MOVE_TURN_SOON:
            MoveTurnSoon_Start();
            return;
        case ZP_ST_HEAD_SHOT:
            HeadShot_Start();
            return;
        case ZP_ST_DOWN:
            State16_Start();
            return;
        case ZP_ST_GO_OFF_GUARD:
            GoOffGuard_Start();
            return;
        case ZP_ST_GO_OFF_START:
            GoOffStart_Start();
            return;
        case ZP_ST_GO_OFF_END:
            GoOffEnd_Start();
            return;
        case ZP_ST_GO_OFF_DOWN:
            GoOffDown_Start();
            return;
        case ZP_ST_GO_OFF_RECOVER:
            GoOffRecover_Start();
            return;
        case ZP_ST_GO_OFF_WALL:
            GoOffWall_Start();
            return;
        case ZP_ST_GO_OFF_SMALL:
            GoOffSmall_Start();
            return;
        case ZP_ST_GO_OFF_SPIN:
            GoOffSpin_Start();
            return;
        case ZP_ST_BASE_DAMAGE:
            // A hit in cover shares its whole entry with a hit on the move, and StateEnd forwards
            // the same pair, so a change to one side of the pair needs the same look at the other.
            StateStart(ZP_ST_MOVE_DAMAGE);
            return;
        case ZP_ST_MOVE_DAMAGE:
            MoveDamage_Start();
            return;
        case ZP_ST_STEP:
            Step_Start();
            return;
        case ZP_ST_SIDE_STEP:
            SideStep_Start();
            return;
        case ZP_ST_JUMP_ATTACK:
            JumpAttack_Start();
            return;
        case ZP_ST_COUNTER_ATTACK:
            CounterAttack_Start();
            return;
        case ZP_ST_JUMP_ATTACK_END:
            JumpAttackEnd_Start();
            return;
        case ZP_ST_JUMP_DEFENSE:
            JumpDefense_Start();
            return;
        case ZP_ST_COUNTER_DEFENSE:
            CounterDefense_Start();
            return;
        case ZP_ST_ZOOM:
            Zoom_Start();
            return;
        case ZP_ST_QUICK_ZOOM_START:
            QuickZoomStart_Start();
            return;
        case ZP_ST_QUICK_ZOOM_LOOP:
            QuickZoomLoop_Start();
            return;
        case ZP_ST_QUICK_ZOOM_END:
            QuickZoomEnd_Start();
            return;
        case ZP_ST_CRANE_ATTACK:
            CraneAttack_Start();
            return;
        case ZP_ST_CRANE_DEFENSE:
            CraneDefense_Start();
            return;
        case ZP_ST_CRANE_DAMAGE:
            CraneDamage_Start();
            return;
        case ZP_ST_CAR_WAIT:
            CarWait_Start();
            return;
        case ZP_ST_CAR_DAMAGE:
            CarDamage_Start();
            return;
        case ZP_ST_UNNAMED_43:
            State43_Start();
            return;
        case ZP_ST_LOSE_FIX:
            LoseFix_Start();
            return;
        case ZP_ST_LOSE_NORMAL:
            LoseNormal_Start();
            return;
        case ZP_ST_LOSE_TIME_OUT:
            LoseTimeOut_Start();
            return;
        case ZP_ST_LOSE_FALL:
            LoseFall_Start();
            return;
        case ZP_ST_LOSE_FACE_UP:
            LoseFaceUp_Start();
            return;
        case ZP_ST_TUTORIAL:
            Tutorial_Start();
            return;
        case ZP_ST_VANISH:
            Vanish_Start();
            return;
        case ZP_ST_HIDE_TABLE:
            HideTable_Start();
            return;
        case ZP_ST_SLIDE_START:
            SlideStart_Start();
            return;
        case ZP_ST_SLIDE_LOOP:
            SlideLoop_Start();
            return;
        case ZP_ST_SLIDE_END:
            SlideEnd_Start();
            return;
        case ZP_ST_ROPE_WAIT:
            RopeWait_Start();
            return;
        case ZP_ST_ROPE_DAMAGE:
            RopeDamage_Start();
            return;
        case ZP_ST_UNNAMED_57:
            return;
        case ZP_ST_KIBAKU_START:
            KibakuStart_Start();
            return;
        case ZP_ST_KIBAKU_LOOP:
            KibakuLoop_Start();
            return;
        case ZP_ST_KIBAKU_END:
            KibakuEnd_Start();
            return;
        case kNoteNone:
            NoteNone_Start();
            return;
        case kNoteGimmick:
            NoteGimmick_Start();
            return;
        case kNoteFreeze:
            NoteFreeze_Start();
            return;
        default:
            return;  // the reload groups went to the reload machine first
    }
}

// Leaves behind what the next state starts from. The m_BaseTurnMode set here picks the turn
// motions in State6_Start: 1 takes band 1, and 2 takes band 3 unless the fighter is at a long
// cover. Groups without a case have nothing to undo.
void CZp::StateEnd(int32_t group) {
    if (ReloadHandler(group, 3)) return;
    switch (group) {
        case ZP_ST_BASE_START:
            StateEnd(ZP_ST_BASE_WAIT);
            return;
        case ZP_ST_MOVE_SHARED:
            State6_End();
            return;
        case ZP_ST_MOVE_CURRENT:
        case ZP_ST_MOVE_NEXT:
        case ZP_ST_MOVE_NEAR:
        case ZP_ST_MOVE_RECOVER:
            StateEnd(ZP_ST_MOVE_SHARED);
            return;
        case ZP_ST_GO_OFF_START:
            GoOffStart_End();
            return;
        case ZP_ST_GO_OFF_END:
            GoOffEnd_End();
            return;
        case ZP_ST_GO_OFF_DOWN:
            StateEnd(ZP_ST_DOWN);
            return;
        case ZP_ST_GO_OFF_RECOVER:
            GoOffRecover_End();
            return;
        case ZP_ST_GO_OFF_SMALL:
        case ZP_ST_GO_OFF_SPIN:
            m_PhaseTimer.phase = 4;
            m_BaseTurnMode = 2;
            return;
        case ZP_ST_BASE_DAMAGE:
            StateEnd(ZP_ST_MOVE_DAMAGE);
            return;
        case ZP_ST_STEP:
            m_PhaseTimer.phase = 4;
            return;
        case ZP_ST_JUMP_ATTACK:
        case ZP_ST_JUMP_DEFENSE:
        case ZP_ST_SLIDE_START:
            m_PhaseTimer.phase = 4;
            m_BaseTurnMode = 1;
            return;
        case ZP_ST_COUNTER_ATTACK:
            StateEnd(ZP_ST_JUMP_ATTACK);
            return;
        case ZP_ST_COUNTER_DEFENSE:
            StateEnd(ZP_ST_JUMP_DEFENSE);
            return;
        case ZP_ST_ZOOM:
        case ZP_ST_QUICK_ZOOM_LOOP:
        case ZP_ST_QUICK_ZOOM_END:
            RequestAction(58);
            return;
        case ZP_ST_QUICK_ZOOM_START:
            QuickZoomStart_End();
            return;
        case ZP_ST_UNNAMED_43:
            m_Hittable = m_ControlEnable = m_AuxFlag = 1;
            return;
        case ZP_ST_LOSE_NORMAL:
        case ZP_ST_LOSE_TIME_OUT:
        case ZP_ST_LOSE_FACE_UP:
            SetLoseFlagsOn();
            return;
        case ZP_ST_SLIDE_END:
            SlideEnd_End();
            return;
        case kNoteGimmick:
            NoteGimmick_End();
            return;
        case kNoteFreeze:
            NoteFreeze_End();
            return;
        default:
            return;  // the reload groups went to the reload machine first
    }
}

// --- Shared helpers --------------------------------------------------------------------

CGimBase* CZp::BaseFor(const char* state) {
    CGimBase* base = GetBase();
    // m_ToldNoBase lets the message out once, not on every entry. The null is still returned, so a
    // caller has to test the result before it uses the cover; Retarget calls this for the message
    // alone.
    if (!base && !m_ToldNoBase) {
        m_ToldNoBase = true;
        KoPrintDebug("%s: fighter %u has no cover; the steps at the cover are skipped", state, m_Uid);
    }
    return base;
}

// A motion that cannot play (its bank is not loaded) leaves channel 0 and
// any blend as they were.
void CZp::PlayChannel0(const SMotionRef& motion, float fade) {
    SMotionPlay play{};
    // The play record is filled only to learn whether the motion can play. Testing before
    // PlayMotion is what keeps the old pose and its blend intact on failure. A fade of 0 or less
    // starts the motion without a new blend.
    if (!m_Model.MakeMotionPlay(&play, motion)) return;
    m_Model.PlayMotion(motion, 0);
    if (fade > 0.0f) m_Model.CrossFade(fade);
}

void CZp::StopMover() {
    m_Mover.UseRootMotion();
    m_Mover.FollowMotionYaw(0, 0);
}

void CZp::PlaySe(int32_t n) { ZpPlaySound(-1, GetSeId(n), GetSoundVolume()); }

void CZp::HoldMotion(const SZpMotionPhases& motion) {
    // The whole record is kept, not just its end phase, and the phase timer is loaded from the
    // same record so that the two agree. Set m_HeldMotion through here rather than alone.
    m_HeldMotion = motion;
    SetPhaseTimer(motion.phaseEnd);
}

void CZp::RefillAmmo() {
    const int32_t magazine = GetMagazineSize();
    // A full magazine returns before the sound, so the refill is heard only when the count
    // changes. Any other count, below or above, is set to exactly the magazine size.
    if (GetAmmo() == magazine) return;
    PlaySe(0);
    SetAmmo(magazine);
}

// Builds a straight two-point path from the fighter to its move target and sets the mover on it.
// The order matters: ClearPath empties the points, FinishPath publishes the list that
// GetPathPoints returns, and only then can BuildPath read it. SetMoveTarget or UpdateStandPose
// must have set the target beforehand.
void CZp::PathToMoveTarget(int32_t speed, int32_t turnAngle, int32_t side) {
    ClearPath();
    SetPathMotion(speed, turnAngle, side, 0);
    xgVec3 from, to;
    CalcPosition(&from);
    // The move target is stored relative to the floor's base matrix, so it is turned back into
    // world space on each read. If that floor has moved since the target was set, the point has
    // moved with it.
    GetMoveTarget(&to);
    AddPathPoint(&from);
    AddPathPoint(&to);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
    m_Mover.FollowPathByProgress();
}

// Turns to m_StandAngle, which UpdateStandPose computes. Only a group A base with a side-turn
// cover makes the turn go round by m_CoverSide; a nonzero shortest, or having no base, takes the
// short way.
void CZp::TurnToStandAngle(int32_t shortest, int32_t turnMode) {
    CGimBase* base = GetBase();
    if (!shortest && base && CGimHideBase::IsHideGroupA(base) && IsSideTurnCover())
        m_Mover.TurnToYaw(m_StandAngle, m_CoverSide, turnMode, 0);
    else
        m_Mover.TurnToYawShortest(m_StandAngle, turnMode, 0);
}

// The side given here goes into the path only. The turn that follows uses m_CoverSide, so
// BaseHide_Start can pass the opposite side for the path without changing which way the fighter
// turns.
void CZp::PathMove(int32_t side, int32_t shortest) {
    const int32_t* csd = GetCsdRecord();
    PathToMoveTarget(CsdInt(csd, CSD_MOVE_PATH_SPEED), int32_t(CsdFloat(csd, CSD_MOVE_PATH_TURN) * kDegreesToAngle),
                     side);
    TurnToStandAngle(shortest, 3);
}

int32_t CZp::SideOfBase(CGimBase* base) {
    xgVec3 at;
    CalcPosition(&at);
    // Bit 15 splits the circle about the base in two halves, as in FindBaseToward: a relative
    // angle of 0x9000 gives side 0, one of 0x1000 gives side 1. The answer is never 2, and the
    // base must not be null.
    return (base->GetRelativeAngle(&at) & 0x8000) == 0 ? 1 : 0;
}

// A null base leaves the earlier target and stand record in place. With a base, SetTargetBase
// stores its hide id as the target, while the stand record is rebuilt from the current base,
// m_CurrentBaseId.
void CZp::SetTargetBaseOf(CGimBase* base) {
    if (base) SetTargetBase(base->GetHideId());
}

void CZp::Retarget() {
    // The old m_CoverSide steers the search, so it must be read before it is replaced below by the
    // side the fighter is really on. When no base lies toward that side the search falls back to
    // the nearest one; null means the slot's list gave none at all.
    CGimBase* base = FindNearestBase(m_CoverSide);
    if (!base) {
        BaseFor("CZp::Retarget");
        return;
    }
    SetTargetBase(base->GetHideId());
    m_CoverSide = SideOfBase(base);
}

void CZp::SpawnAttachedEffect(int32_t bank, int32_t item) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(bank, -1);
    if (holder) GameTaskCreate<TEffectTask>(this, holder, item, static_cast<CNodeMatrixSource*>(this));
}

namespace {

// The matrix that turns +Z onto the direction (unchanged for a zero one),
// placed at the position.
xgMatrix FacingMatrix(const xgVec3& position, const xgVec3& direction) {
    const xgVec3 forward{0.0f, 0.0f, 1.0f, 0.0f};
    xgVec3 to = direction;
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    xgQuat q{0.0f, 0.0f, 0.0f, 1.0f};
    // The direction need not be a unit vector: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
    // The test also avoids dividing by zero, and a zero direction keeps the identity rotation set
    // above.
    if (length > 0.0f) {
        to = xgVec3{to.x / length, to.y / length, to.z / length, 0.0f};
        QuatFromTo(&q, &forward, &to);
    }
    xgMatrix m;
    xgQuatToMatrix(&m, &q);
    xgMatrixSetTranslation(&m, &position);
    return m;
}

}  // namespace

void CZp::PlayEffectAtPoint(int32_t id, int32_t kind, int32_t point) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(id, -1);
    if (holder)
        GameTaskCreate<TEffectTask>(this, holder, kind, static_cast<CMatrixCallback*>(this), GetPointBone(point));
}

void CZp::PlayEffectAtNode(int32_t id, int32_t kind, int32_t node, const xgVec3& position, const xgVec3& direction) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(id, -1);
    if (!holder) return;
    const xgMatrix placed = FacingMatrix(position, direction);
    xgMatrix nodeWorld, inverse, offset;
    GetNodeWorldMatrix(&nodeWorld, node);
    // If the node's matrix cannot be inverted, the identity stands in for it and the offset is
    // then the placed matrix unchanged, rather than one built from undefined values.
    if (!xggldMatInverse(inverse.m, nodeWorld.m)) xgMatrixIdentity(&inverse);
    // The offset acts first, then the node's world matrix: together the
    // placed matrix for as long as the node stays where it is now.
    xgMatrixMultiply(&offset, &placed, &inverse);
    GameTaskCreate<TEffectTask>(this, holder, kind, static_cast<CMatrixCallback*>(this), node, offset.m);
}

void CZp::PlayEffectWorld(int32_t id, int32_t kind, const xgVec3& position, const xgVec3& direction) {
    CAvpDiamante* holder = CAvpDiamanteCache::Find(id, -1);
    if (!holder) return;
    // The matrix is worked out once, here, and no node goes to the task with it, so the effect is
    // not tied to the fighter's skeleton as in PlayEffectAtNode.
    const xgMatrix m = FacingMatrix(position, direction);
    GameTaskCreate<TEffectTaskMtx>(this, holder, kind, m.m);
}

void CZp::PlayEffectWorld(int32_t id, int32_t kind, const xgVec3& position) {
    PlayEffectWorld(id, kind, position, xgVec3{0.0f, 0.0f, 1.0f, 0.0f});
}

// --- At a cover ----------------------------------------------------------------------------

void CZp::BaseStart_Start() {
    // The wait entry starts its motion with a blend, so it has to run before the blend is stopped;
    // in the other order the blend would still play.
    StateStart(ZP_ST_BASE_WAIT);
    // The base motion shows at once.
    m_Model.CrossFadeStop();
}

void CZp::BaseWait_Start() {
    CGimBase* base = GetBase();
    // Without a base the hide type comes from the last stand record, so the wait still gets a
    // motion that suits the cover the fighter was last at.
    const int32_t type = base ? base->GetHideType() : m_Stand.hideType;
    PlayChannel0(CGimHideBase::IsHideGroupB(type) ? *GetBaseMotionB() : *GetBaseMotion(), kFade);
    m_Mover.UseRootMotion();
    m_Mover.TurnToYawShortest(m_StandAngle, 0, 0);
    CGimBase* nearest = FindNearestBase(2);
    // Prepares the departure: State6_Start reads this mode to choose the turn motion. It goes by
    // the nearest base, which need not be the current one whose type chose the wait motion.
    m_BaseTurnMode = nearest && CGimHideBase::IsHideGroupB(nearest) ? 1 : 0;
    m_StateTimer = 0.0f;
    m_StateFlag = 0;
}

void CZp::BaseAppear_Start() {
    SMotionRef motion{0, 0, 0};
    const int32_t gunMotion = GetAppearMotion(&motion);
    PlayChannel0(motion, kFade);
    PlayFirstGunMotion(gunMotion);
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_APPEAR_SPEED), 0);
    // Side 2 means no side. It has to be settled before MoveToStandPoint, which uses m_CoverSide
    // for the pose, the path and the turn. Groups E and F then force sides 0 and 1, as
    // CalcStandPoseOnSide does for its own copy, so the member and the pose agree.
    if (m_CoverSide == 2) m_CoverSide = ChooseCoverSide();
    if (CGimBase* base = BaseFor("CZp::BaseAppear")) {
        if (CGimHideBase::IsHideGroupE(base)) m_CoverSide = 0;
        if (CGimHideBase::IsHideGroupF(base)) m_CoverSide = 1;
    }
    // After a move the flag is 1, which makes MoveToStandPoint turn with direction 2 and not round
    // by the cover side.
    MoveToStandPoint(WasMoving() ? 1 : 0);
    m_BaseTurnMode = 0;
    m_AppearYaw = m_Mover.GetYaw();
    RequestReloadWait();
}

// The stand record names no attack motion of its own: channel 0 keeps the
// appear motion's last pose while the aim channels take over.
void CZp::BaseAttack_Start() {
    m_Mover.UseRootMotion();
    m_Mover.FollowMotionYaw(0, 0);
    // The pose can depend on where the target is now, so it is computed afresh. This also renews
    // the move target and m_StandAngle, which BaseHide_Start later runs and turns to.
    UpdateStandPose();
    CalcPosition(&m_KnockTarget);
}

void CZp::BaseHide_Start() {
    PlayChannel0(*GetHideMotion(), kFade);
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_HIDE_SPEED), 0);
    PathMove(GetOppositeSide(m_CoverSide), 0);
    // CheckBaseHide sets this flag once a lean-out on the other side is queued. Left over from an
    // earlier state, it would send that check down its reload branch from the first frame, and no
    // attack could break off the hide.
    m_StateFlag = 0;
}

// --- Moves between covers ------------------------------------------------------------------

namespace {

// Long cover: a row of type-17 covers the fighter runs along crouched.
bool IsLongCover(CZp* zp) {
    if (zp->GetStance() == 2) return false;
    CGimBase* base = zp->GetBase();
    if (!base || base->GetHideType() != 17) return false;
    // Looks at the neighbour on the side opposite the cover side: for side 0 that is side 1, the
    // previous hide. With side 2 the opposite is 2 again, which has no neighbour, so the answer is
    // false.
    CGimBase* other = CZp::GetNeighbourBase(base, CZp::GetOppositeSide(zp->GetCoverSide()), 1);
    return other && other->GetHideType() == 17;
}

}  // namespace

// The fighter turns on the spot toward its route before it walks.
void CZp::State6_Start() {
    const int32_t* csd = GetCsdRecord();
    ResetFadeDelay();
    const int32_t route = PlanRoute();
    const int32_t facing = m_Mover.GetYaw();
    const int32_t d = AngleDiff(facing, route);
    const bool longCover = IsLongCover(this);
    const int32_t previous = m_ActionMachine.GetPreviousId();
    const SZpMotionFI* turn;
    int32_t target;
    int32_t direction = 2;
    // Along a long cover, coming from a base state or the slide into cover, the fighter ends a
    // quarter turn off the route: +0x4000 for side 0, -0x4000 for side 1. A route of 0x5000 on
    // side 1 gives a target of 0x1000.
    if (longCover && (previous == ZP_ST_MOVE_HIDE || WasBaseState())) {
        turn = GetTurnMotion(d);
        target = route + (m_CoverSide == 0 ? 0x4000 : (m_CoverSide == 1 ? -0x4000 : 0));
    } else if (m_BaseTurnMode == 1) {
        int32_t e = d;
        // From 0x6000 up, which is 135 degrees, the turn goes round by the cover side and the
        // difference is measured that way too. Smaller turns keep the plain difference and
        // direction 2.
        if (std::abs(d) >= 0x6000) {
            e = SideAngleDiff(facing, route, m_CoverSide);
            direction = m_CoverSide;
        }
        turn = GetTurnMotionBand1(e);
        target = facing + e;
    } else if (m_BaseTurnMode != 2 || longCover) {
        CGimBase* nearest = FindNearestBase(2);
        const bool sideTurn =
            previous == ZP_ST_BASE_WAIT && nearest && !CGimHideBase::IsHideGroupB(nearest) && IsSideTurnCover();
        const int32_t e = sideTurn ? SideAngleDiff(facing, route, GetOppositeSide(m_CoverSide)) : d;
        turn = GetTurnMotionBand2(e);
        target = facing + e;
    } else {
        turn = GetTurnMotionBand3(d);
        target = facing + d;
    }
    PlayChannel0(turn->motion, kFade);
    m_Model.SetSpeed(CsdFloat(csd, CSD_MOVE_START_SPEED), 0);
    m_Mover.FollowPathByRoot();
    m_Mover.TurnToYaw(target, direction, 0, 0);
    const SZpMotionIF* loop =
        longCover ? GetCoverTurnMotion() : (m_RunSelector == 1 ? GetCoverTurnMotionA() : GetCoverTurnMotionB());
    m_Mover.SetYawOffset(loop->angle);
    // MoveLoop_Start reads this to pick the run: 1 takes GetCoverTurnMotionA, anything else
    // GetCoverTurnMotionB, unless turn mode 1 overrides both.
    m_RunSelector = turn->flag;
    const float fade = m_Model.GetCrossFadeTime();
    // The limit is the larger of the turn's own value and the blend time, so the blend can finish:
    // a value of 6 with a blend time of 10 gives 10.
    m_StateTimeLimit = turn->value > fade ? turn->value : fade;
    m_StateTimer = 0.0f;
    m_StateFlag = 0;
    m_TurnSideWord = 2;
    // No flinch motion while the fighter turns.
    m_HitPoseEnable = 0;
}

void CZp::State6_End() {
    m_HitPoseEnable = 1;
    // This mode is passed on to the rest of the run: 1 makes MoveLoop_Start play the cover turn
    // motion and MoveHide_Start ask for the side version of the hide move.
    m_BaseTurnMode = IsLongCover(this) ? 1 : 0;
}

void CZp::MoveCurrent_Start() {
    SetTargetBase(m_CurrentBaseId);
    StateStart(ZP_ST_MOVE_SHARED);
}

void CZp::MoveNext_Start() {
    // The neighbour becomes the base before the run is planned: the route,
    // the stand record and the arrival all go by the current base.
    if (BaseFor("CZp::MoveNext")) {
        SelectNextBaseOnSide();
        SetTargetBase(m_CurrentBaseId);
    }
    StateStart(ZP_ST_MOVE_SHARED);
}

void CZp::MoveNear_Start() {
    SetTargetBaseOf(FindNearestBase(2));
    StateStart(ZP_ST_MOVE_SHARED);
}

void CZp::MoveRecover_Start() {
    // Side 2 is kept out because FindBaseToward would answer it with simply the nearest base. If
    // nothing lies toward the cover side, the current base's neighbour on the previous side is
    // tried. If that fails as well, target and side stay and the run starts regardless.
    CGimBase* base = m_CoverSide != 2 ? FindBaseToward(m_CoverSide) : nullptr;
    if (!base) {
        CGimBase* current = BaseFor("CZp::MoveRecover");
        base = current ? GetNeighbourBase(current, m_PrevCoverSide, 1) : nullptr;
    }
    if (base) {
        SetTargetBaseOf(base);
        m_CoverSide = SideOfBase(base);
    }
    StateStart(ZP_ST_MOVE_SHARED);
}

void CZp::MoveLoop_Start() {
    const SZpMotionIF* loop = m_BaseTurnMode == 1
                                  ? GetCoverTurnMotion()
                                  : (m_RunSelector == 1 ? GetCoverTurnMotionA() : GetCoverTurnMotionB());
    const bool afterTurn = m_ActionMachine.GetPreviousId() == ZP_ST_MOVE_TURN;
    PlayChannel0(loop->motion, afterTurn ? kLoopFadeAfterTurn : kLoopFade);
    m_Mover.UseForwardRootMotion();
    m_Mover.FacePoint(5, 0);
    m_Mover.SetYawOffset(loop->angle);
}

void CZp::MoveHide_Start() {
    PlayChannel0(*GetHideMoveMotion(m_BaseTurnMode), kFade);
    // The last stretch ends at the base's stand position, the point arrival
    // and the wait at the base measure from: a run's move target is where
    // its route was last planned from.
    const xgVec3 stand = GetBaseStandWorld();
    SetMoveTarget(&stand);
    // The path keeps the cover side, but the 1 asks for the shortest turn, so a side-turn cover
    // does not send the fighter the long way round here.
    PathMove(m_CoverSide, 1);
}

void CZp::MoveTurn_Start() {
    // Has to come first: it renews the stand record and the cover side, and both the line below
    // and the run selector are taken from them.
    Retarget();
    // The route starts from the fighter's position projected onto the line
    // through the stand point along the cover.
    xgVec3 stand, hide, here;
    ToWorld(&stand, &m_Stand.standPoint);
    ToWorld(&hide, &m_Stand.hidePoint);
    CalcPosition(&here);
    xgVec3 start = here;
    const float dx = stand.x - hide.x, dz = stand.z - hide.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f) {
        // With the stand point at x 0, z 0 and the hide point at x 0, z 5, the line runs along x
        // (ux 1, uz 0). A fighter at x 3, z -2 has along 3, and the route starts at x 3, z 0. If
        // the two points coincide there is no line, and the route starts where the fighter is.
        const float ux = -dz / length, uz = dx / length;  // a quarter turn about the vertical
        const float along = (here.x - stand.x) * ux + (here.z - stand.z) * uz;
        start.x = stand.x + ux * along;
        start.y = stand.y;
        start.z = stand.z + uz * along;
    }
    PlanRouteFrom(&start);
    PlayChannel0(*GetMoveTurnMotion(), kFade);
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_MOVE_TURN_SPEED), 0);
    // Chooses the run that follows the turn: cover side 0 gives 1 and so GetCoverTurnMotionA,
    // while sides 1 and 2 give GetCoverTurnMotionB.
    m_RunSelector = GetOppositeSide(m_CoverSide);
    StopMover();
}

// Only the target changes. No motion is started and the mover is left alone, so whatever was
// playing carries on.
void CZp::MoveTurnSoon_Start() { SetTargetBaseOf(FindNearestBase(2)); }
