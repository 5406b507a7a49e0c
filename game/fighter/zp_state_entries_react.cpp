// Entry and exit handlers of the action states, part two: hit reactions,
// knock-backs, steps and jumps, zooms, rides, the lose states, the slide
// and the bomb states.
#include <cmath>

#include "game/app_test_settings.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_sound.h"
#include "game/hud/hud_callins.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_hide_base.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"

namespace {

// Converts degrees to the integer angle units used below, where 0x4000 is a quarter turn and
// 0x10000 a full one: 65536 / 360 is about 182.044. A turn speed of 90 degrees in the fighter's
// record thus becomes 16384, or 0x4000.
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kFade = 10.0f;
constexpr float kLoseTimeOutFade = 20.0f;
constexpr int32_t kCommonEffects = 320;
// Fixed sounds of the head shot and the small knock, always at full volume.
constexpr uint32_t kHeadShotSe = 0x800027a0u;
constexpr uint32_t kKnockSe = 0x80002781u;
// A knock-back lands this far from where it started.
constexpr float kKnockDistance = 20.0f;
// Gun motions of the jump attack by cover side (0, else).
constexpr int32_t kGunJumpSide0 = 7, kGunJump = 6;
// The small knock's effect item by hit-effect family 0 and 1.
constexpr int32_t kSmallKnockItem[2] = {21, 20};
// Rows of the knock tables: launch, landing, recovery, wall.
enum { kKnockLaunch = 0, kKnockLanding = 1, kKnockRecover = 2, kKnockWall = 3 };

constexpr SMotionRef kRopeDamage{1, 143, 5};
constexpr SMotionRef kRopeWait{0, 143, 6};
constexpr SMotionRef kTutorial{1, 193, 5};

}  // namespace

// --- Hit reactions and knock-backs ---------------------------------------------------------

void CZp::HeadShot_Start() {
    AppTrace("fighter %d head shot", GetPlayerNo());
    PlayChannel0(GetHeadShotParam()->motion, 0.0f);
    m_CoverSide = 2;
    StopMover();
    xgVec3 head;
    // The world position of point 2 is needed for effect 7 alone, which is placed there and aimed
    // along the saved hit direction. Effects 8 and 9 are given the point's number instead.
    GetPointPosition(&head, 2);
    PlayEffectWorld(kCommonEffects, 7, head, m_SavedReaction.record.direction);
    PlayEffectAtPoint(kCommonEffects, 8, 2);
    PlayEffectAtPoint(kCommonEffects, 9, 2);
    ZpPlaySound(-1, kHeadShotSe, 1.0f);
    PlaySound(2);
    ZpPlaySound(-1, kKnockSe, 1.0f);
    RefillAmmo();
    RequestReloadWait();
    m_BaseTurnMode = 2;
    m_StateFlag = 0;
}

void CZp::State16_Start() {
    m_StateTimer = 0.0f;
    m_CoverSide = 2;
    PlayChannel0(GetState16Motion()->motion, 0.0f);
}

void CZp::GoOffGuard_Start() {
    PlayChannel0(*GetGuardMotion(), kFade);
    StopMover();
    // One unit a frame, horizontally away from the knock point.
    xgVec3 at;
    // m_KnockBack.direction is used as a position here, the point the blow came from, and not as a
    // vector. Subtracting it from the fighter's own position gives the way to slide.
    CalcPosition(&at);
    xgVec3 away{at.x - m_KnockBack.direction.x, 0.0f, at.z - m_KnockBack.direction.z, 0.0f};
    const float length = LengthXZ(&away);
    // With the fighter at (3, 0, 4) and the knock point at the origin, the length is 5 and the
    // velocity (0.6, 0, 0.8). If both share the same x and z, the length is zero; the fighter then
    // gets no velocity, which avoids a division by zero.
    m_Velocity = length > 0.0f ? xgVec3{away.x / length, 0.0f, away.z / length, 1.0f} : xgVec3{0, 0, 0, 1};
}

// The knock-back launch: a hit a quarter turn or more off the facing came
// from behind; the fighter turns its back to the shooter and falls forward,
// else it faces the shooter and falls backwards.
void CZp::GoOffStart_Start() {
    xgVec3 at;
    CalcPosition(&at);
    // The bearing from the fighter to the knock point decides everything below: which motion set
    // plays, how the fighter is turned and which way it flies. The position is read once, before
    // the angles change.
    const int32_t toKnock = AngleToTarget(&at, &m_KnockBack.direction);
    const int32_t d = AngleDiff(m_Mover.GetYaw(), toKnock);
    int32_t facing, away;
    // Exactly a quarter turn already counts as behind. With yaw 0 and a bearing of 0x7000, the
    // kind is 3, and facing and flight are both 0xF000. With a bearing of 0x1000 the kind is 4,
    // facing is 0x1000 and flight 0x9000. Either way the flight is the bearing plus half a turn,
    // so the fighter leaves the shooter.
    if (d >= 0x4000 || d <= -0x4000) {
        m_KnockKind = 3;
        facing = toKnock + 0x8000;
        away = facing;
    } else {
        m_KnockKind = 4;
        facing = toKnock;
        away = facing + 0x8000;
    }
    int32_t angles[4];
    // All four values are copied so that only the yaw changes. The mask is needed because adding
    // half a turn can pass 0xFFFF.
    for (int32_t i = 0; i < 4; ++i) angles[i] = m_Mover.GetAnglesPtr()[i];
    angles[1] = facing & 0xFFFF;
    m_Mover.SetAngles(angles);
    // m_KnockKind picks the motion table here and again in the landing, recovery and wall entries,
    // so it must keep its value from the launch until the fighter is up.
    const SZpMotionPhases& launch = GetKnockMotions(m_KnockKind)[kKnockLaunch];
    PlayChannel0(launch.motion, 0.0f);
    StopMover();
    xgVec3 offset;
    // The flight is planned toward a point kKnockDistance away in the flight direction.
    // ProjectileVelocity then turns start, target and the knock's scale, used as the speed, into
    // the launch velocity.
    VecFromYaw(&offset, away & 0xFFFF, kKnockDistance);
    m_KnockTarget = xgVec3{at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f};
    m_KnockSpeed = m_KnockBack.scale;
    ProjectileVelocity(&m_Velocity, &at, &m_KnockTarget, m_KnockSpeed);
    m_CoverSide = 2;
    SetTargetBaseOf(FindNearestBase(2));
    m_StateTimer = 0.0f;
    m_StateFlag = 0;
    m_BaseTurnMode = 2;
    RefillAmmo();
    RequestReloadWait();
    PlaySound(2);
    HoldMotion(launch);
}

// Besides setting the phase, as the landing and recovery exits do, this one empties the motion
// queue, so that nothing queued during the flight plays on into the next state.
void CZp::GoOffStart_End() {
    m_PhaseTimer.phase = 4;
    m_MotionQueue.Reset();
}

// Uses the motion set chosen at launch. The floor is probed so that the impact effect sits on the
// ground and not at the fighter's own position, and the flight velocity is cleared because the
// fall ends here.
void CZp::GoOffEnd_Start() {
    const SZpMotionPhases& landing = GetKnockMotions(m_KnockKind)[kKnockLanding];
    PlayChannel0(landing.motion, 0.0f);
    HoldMotion(landing);
    xgVec3 at, ground, normal;
    CalcPosition(&at);
    ProbeFloor(&at, &ground, &normal);
    PlayEffectWorld(kCommonEffects, 6, ground);
    m_Velocity = xgVec3{0, 0, 0, 1};
    PlaySe(4);
}

void CZp::GoOffEnd_End() {
    HudSetGuide5Visible(0);
    m_PhaseTimer.phase = 4;
}

// The velocity is cleared before the handover to the down state, so that the fighter doesn't drift
// while it lies there.
void CZp::GoOffDown_Start() {
    m_Velocity = xgVec3{0, 0, 0, 1};
    StateStart(ZP_ST_DOWN);
}

void CZp::GoOffRecover_Start() {
    const SZpMotionPhases& recover = GetKnockMotions(m_KnockKind)[kKnockRecover];
    PlayChannel0(recover.motion, 0.0f);
    HoldMotion(recover);
    PlaySound(5);
    const SZpEffectRef* effect = GetRecoverEffect();
    SpawnAttachedEffect(effect->bank, effect->item);
}

// Puts the turn mode back to 1; the launch had set it to 2 for the length of the knock-back.
void CZp::GoOffRecover_End() {
    m_PhaseTimer.phase = 4;
    m_BaseTurnMode = 1;
}

// Still reads the table by m_KnockKind, but blends in over kFade, whereas the launch, landing and
// recovery motions start without a blend.
void CZp::GoOffWall_Start() {
    const SZpMotionPhases& wall = GetKnockMotions(m_KnockKind)[kKnockWall];
    PlayChannel0(wall.motion, kFade);
    HoldMotion(wall);
    StopMover();
}

// The light version of the knock-back: the fighter turns to the knock point but gets no launch
// velocity and no landing target. The bearing goes in unmasked because no half turn is added to
// it.
void CZp::GoOffSmall_Start() {
    ZpPlaySound(-1, kKnockSe, 1.0f);
    const SZpMotionPhases* small = GetSmallMotion();
    PlayChannel0(small->motion, kFade);
    HoldMotion(*small);
    xgVec3 at;
    CalcPosition(&at);
    int32_t angles[4];
    for (int32_t i = 0; i < 4; ++i) angles[i] = m_Mover.GetAnglesPtr()[i];
    angles[1] = AngleToTarget(&at, &m_KnockBack.direction);
    m_Mover.SetAngles(angles);
    // The knock effect's item goes by the hit-effect family; it follows the
    // fighter as the damage effects do.
    SpawnDamageEffect(kCommonEffects, GetHitEffectFamily() != 0 ? kSmallKnockItem[1] : kSmallKnockItem[0]);
    RefillAmmo();
    RequestReloadWait();
    m_CoverSide = 2;
    m_StateFlag = 0;
}

void CZp::GoOffSpin_Start() {
    const SZpMotionPhases* spin = GetSpinMotion();
    PlayChannel0(spin->motion, kFade);
    HoldMotion(*spin);
    StopMover();
    RefillAmmo();
    m_StateFlag = 0;
}

// Plays whatever m_DamageMotion holds, so the motion must have been chosen before this state is
// entered.
void CZp::MoveDamage_Start() {
    PlayChannel0(m_DamageMotion, kFade);
    StopMover();
    PlaySound(1);
    RequestReloadWait();
}

// --- Steps and jumps ---------------------------------------------------------------------

void CZp::Step_Start() {
    const SZpStepParam* step = GetStepParam();
    PlayChannel0(step->motion.motion, kFade);
    m_Mover.UseForwardRootMotion();
    m_Mover.FacePoint(5, 0);
    // The record gives the turn speed in degrees; it is converted and cut to a whole number of
    // angle units. FacePoint was passed 0, so the speed comes from this call.
    m_Mover.SetTurnSpeed(int32_t(CsdFloat(GetCsdRecord(), CSD_TURN_FAR) * kDegreesToAngle));
    m_StateTimer = 0.0f;
    HoldMotion(step->motion);
}

void CZp::SideStep_Start() {
    m_BaseTurnMode = 0;
    HoldMotion(m_SideStepParam);
    PlayChannel0(m_SideStepParam.motion, kFade);
    CGimBase* base = GetBase();
    // The neighbour on the current cover side is preferred. With no current base, or no neighbour
    // on that side, the nearest base is taken. The choice comes before GetMoveTarget is asked for
    // the end of the path.
    CGimBase* target = base ? GetNeighbourBase(base, m_CoverSide, 1) : nullptr;
    SetTargetBaseOf(target ? target : FindNearestBase(2));
    // The order matters: old points are cleared, start and end are added, the list is finished,
    // and only then does the mover build its path from it.
    ClearPath();
    xgVec3 from, to;
    CalcPosition(&from);
    GetMoveTarget(&to);
    AddPathPoint(&from);
    AddPathPoint(&to);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
    m_Mover.FollowPathByProgress();
    m_Mover.FollowMotionYaw(0, 0);
}

// The jump toward the next cover with the gun up; the motion's variant
// follows the side it jumps to, as the gun motion does.
void CZp::JumpAttack_Start() {
    Retarget();
    // Cover side 0 takes motion variant 1 and any other side variant 0. The same motion is passed
    // to BuildJumpPath, so that the path and the animation belong together.
    const SZpMotionPhases* jump = GetJumpAttackMotion(m_CoverSide == 0 ? 1 : 0);
    PlayChannel0(jump->motion, kFade);
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_JUMP_ATTACK_SPEED), 0);
    BuildJumpPath(jump->motion, 1);
    m_Mover.FollowPathByRoot();
    m_Mover.FollowPathMotionYaw(1, 1280);
    PlaySe(6);
    PlaySound(4);
    HoldMotion(*jump);
    PlayGunMotion(m_CoverSide == 0 ? kGunJumpSide0 : kGunJump);
    RequestReloadWait();
}

// A counter attack is the ordinary jump attack with the ammunition refilled, so changes to
// JumpAttack_Start reach it too.
void CZp::CounterAttack_Start() {
    StateStart(ZP_ST_JUMP_ATTACK);
    RefillAmmo();
}

// The timer is loaded with a duration from the record, while the other entries here that set it
// start it at zero.
void CZp::JumpAttackEnd_Start() {
    m_Aiming = 0;
    m_StateTimer = CsdFloat(GetCsdRecord(), CSD_JUMP_ATTACK_END_TIME);
}

// Built like the attack jump, but with its own speed, a 0 as the last argument of BuildJumpPath
// and no gun motion. Timer, flag and counter are all cleared, so nothing carries over from an
// earlier state.
void CZp::JumpDefense_Start() {
    Retarget();
    const SZpMotionPhases* jump = GetJumpDefenseMotion();
    PlayChannel0(jump->motion, kFade);
    m_Model.SetSpeed(CsdFloat(GetCsdRecord(), CSD_JUMP_DEFENSE_SPEED), 0);
    BuildJumpPath(jump->motion, 0);
    HoldMotion(*jump);
    PlaySe(3);
    PlaySound(5);
    const SZpEffectRef* effect = GetJumpDefenceEffect();
    SpawnAttachedEffect(effect->bank, effect->item);
    m_Mover.FollowPathByRoot();
    m_Mover.FollowPathMotionYaw(0, 0);
    m_Mover.FollowPathMotionYaw(1, 1280);
    m_StateTimer = 0.0f;
    m_StateFlag = 0;
    m_StateCounter = 0;
}

void CZp::CounterDefense_Start() {
    RefillAmmo();
    StateStart(ZP_ST_JUMP_DEFENSE);
}

// --- Zooms ---------------------------------------------------------------------------------

void CZp::Zoom_Start() {
    // The request is used up on entry, so that it can't trigger another zoom later.
    m_ZoomRequest = 0;
    // A zoom ended earlier must not end this one at once.
    m_ZoomHeld = 0;
    RequestAction(57);
}

void CZp::QuickZoomStart_Start() {
    PlaySe(5);
    CGimBase* base = BaseFor("CZp::QuickZoomStart");
    // A fighter without a base is treated as having hide word 2, which selects motion variant 0;
    // only hide word 1 selects variant 1. The exit and the zoom's end use the same default.
    const int32_t hideWord = base ? base->GetHideWord() : 2;
    PlayChannel0(*GetQuickZoomMotion(m_CoverSide, hideWord == 1 ? 1 : 0), kFade);
    // The zoom point is the stand point on the cover side, of a cover that
    // counts as type 2 unless it is one of the side-lean groups.
    SZpStand record = m_Stand;
    // The record is a copy, so forcing its hide type to 2 affects the zoom point alone and leaves
    // m_Stand as it was.
    if (!CGimHideBase::IsHideGroupC(record.hideType) && !CGimHideBase::IsHideGroupD(record.hideType))
        record.hideType = 2;
    xgVec3 zoom;
    int32_t angle = 0;
    CalcStandPoseOnSide(&record, m_CoverSide, &zoom, &angle);
    // The speed word reads the float at +124 as the route planner does.
    const int32_t* csd = GetCsdRecord();
    ClearPath();
    // Speed and turn rate are set after ClearPath and before the points are added. The speed is a
    // float in the record and loses its fraction here; the turn rate is converted from degrees.
    SetPathMotion(int32_t(CsdFloat(csd, CSD_ROUTE_SPEED)), int32_t(CsdFloat(csd, CSD_ROUTE_TURN) * kDegreesToAngle),
                  m_CoverSide, 0);
    xgVec3 from;
    CalcPosition(&from);
    AddPathPoint(&from);
    AddPathPoint(&zoom);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
    m_Mover.FollowPathByRoot();
    m_Mover.FollowPathYaw(5, 768);
    // The field that holds the landing point of a knock-back is shared: during a quick zoom it
    // holds the zoom point. Entering either state overwrites the other's value.
    m_KnockTarget = zoom;
    m_StateFlag = 0;
    m_StateTimer = 0.0f;
    m_ZoomPhaseWord = 1;
    RequestAction(57);
}

void CZp::QuickZoomStart_End() {
    CGimBase* base = GetBase();
    // Hide word 1 gives turn mode 0; any other word, or no base at all, gives 1.
    m_BaseTurnMode = (base ? base->GetHideWord() : 2) != 1 ? 1 : 0;
    RequestAction(58);
}

void CZp::QuickZoomLoop_Start() {
    m_StateTimer = 0.0f;
    RequestAction(57);
}

void CZp::QuickZoomEnd_Start() {
    m_StateTimer = 0.0f;
    m_ZoomPhaseWord = 3;
    // A full magazine asks for no reload. Otherwise the argument follows the hide word by the same
    // rule as the turn mode in QuickZoomStart_End.
    if (GetAmmo() != GetMagazineSize()) {
        CGimBase* base = GetBase();
        RequestReload((base ? base->GetHideWord() : 2) != 1 ? 1 : 0);
    }
    m_Aiming = 0;
}

// --- Rides ---------------------------------------------------------------------------------

namespace {

// Loads three motions of the table onto channels 0, 1 and 2, then starts one cross-fade for them
// together. The table is laid out in groups of three, and the first entry of a group goes to
// channel 2: the attack group 3, 4, 5 is passed as 4, 5, 3. The callers use indices 0 to 11, so
// the table needs at least twelve entries.
void PlayCraneSet(CCharaModel* model, const SMotionRef* motions, int32_t a, int32_t b, int32_t c) {
    model->PlayMotion(motions[a], 0);
    model->PlayMotion(motions[b], 1);
    model->PlayMotion(motions[c], 2);
    model->CrossFade(kFade);
}

}  // namespace

void CZp::CraneAttack_Start() { PlayCraneSet(&m_Model, GetCraneMotions(), 4, 5, 3); }
void CZp::CraneDefense_Start() { PlayCraneSet(&m_Model, GetCraneMotions(), 1, 2, 0); }

// The second set only for a reaction of exactly level 1.
void CZp::CraneDamage_Start() {
    if (m_DamageResult.level == 1)
        PlayCraneSet(&m_Model, GetCraneMotions(), 7, 8, 6);
    else
        PlayCraneSet(&m_Model, GetCraneMotions(), 10, 11, 9);
}

// The identity matrix leaves the mover with no offset or rotation of its own, and StopMover keeps
// it from moving on. CarDamage_Start does the same with the damage motion.
void CZp::CarWait_Start() {
    PlayChannel0(*GetCarWaitMotion(), 0.0f);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    m_Mover.SetMatrix(&identity);
    StopMover();
}

void CZp::CarDamage_Start() {
    PlayChannel0(GetCarDamageMotion()->motion, 0.0f);
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    m_Mover.SetMatrix(&identity);
    StopMover();
}

void CZp::RopeWait_Start() {
    PlayChannel0(kRopeWait, kFade);
    StopMover();
}

void CZp::RopeDamage_Start() {
    PlayChannel0(kRopeDamage, kFade);
    StopMover();
}

// --- Losing ----------------------------------------------------------------------------------

void CZp::RequestLoseTimeOut() {
    // The fighter is marked as lost and made unhittable and uncontrollable before the state is
    // requested, so it can't be hit or steered in between.
    EndRoundClear();
    RequestStates(ZP_ST_LOSE_TIME_OUT);
}

void CZp::EndRoundClear() {
    m_Lost = 1;
    m_LoseSequence = 0;
    m_Hittable = 0;
    m_ControlEnable = 0;
}

void CZp::PlayLoseMotion(const SMotionRef& first, const SMotionRef& second, float fade) {
    // The queue must be emptied first, or older motions would play before the losing one.
    m_MotionQueue.Reset();
    m_MotionQueue.Add(first);
    // A second motion with all three fields zero means there is none. LoseTimeOut_Start passes
    // exactly that, so only its first motion is queued.
    if (second.loopCount || second.bank || second.entry) m_MotionQueue.Add(second);
    // The first motion starts now, so that the cross-fade blends into it.
    m_MotionQueue.Restart();
    m_MotionQueue.Update();
    StopMover();
    m_Model.CrossFade(fade);
    m_EventWord = 1;
    // Hits, control and the auxiliary flag go off together; SetLoseFlagsOn turns the same three
    // back on. Neither touches m_Lost.
    m_Hittable = m_ControlEnable = m_AuxFlag = 0;
}

void CZp::SetLoseFlagsOn() { m_Hittable = m_ControlEnable = m_AuxFlag = 1; }

void CZp::State43_Start() { m_Hittable = m_ControlEnable = m_AuxFlag = 0; }

void CZp::LoseFix_Start() { m_EventWord = 2; }

void CZp::LoseNormal_Start() {
    const SMotionRef* motions = GetLoseNormalMotions();
    PlayLoseMotion(motions[0], motions[1], kFade);
    SpawnAttachedEffect(kCommonEffects, 3);
    PlaySound(3);
    RaiseFace(1);
    RequestReloadWait();
    m_Riding = 1;
    m_StateFlag = 0;
}

void CZp::LoseTimeOut_Start() {
    const SMotionRef* motion = GetLoseTimeOutMotion();
    PlayLoseMotion(*motion, SMotionRef{0, 0, 0}, kLoseTimeOutFade);
    m_Riding = 1;
}

// The knock-back launch again: a lethal blast throws the fighter before it
// lies still.
void CZp::LoseFall_Start() {
    // This entry doesn't go through PlayLoseMotion, so it sets the event word and the three flags
    // itself. The launch it hands over to works from m_KnockBack, which must therefore still
    // describe the lethal blow.
    PlaySound(3);
    m_EventWord = 1;
    m_Hittable = m_ControlEnable = m_AuxFlag = 0;
    m_StateTimer = 0.0f;
    m_FloorNormalEnable = m_WallNormalEnable = 0;
    StateStart(ZP_ST_GO_OFF_START);
}

void CZp::LoseFaceUp_Start() {
    const SMotionRef* motions = GetLoseFaceUpMotions();
    PlayLoseMotion(motions[0], motions[1], kFade);
    SpawnAttachedEffect(kCommonEffects, 3);
    m_Riding = 1;
}

// --- Scripted and special states ----------------------------------------------------------------

void CZp::Tutorial_Start() {
    PlayChannel0(kTutorial, 0.0f);
    StopMover();
}

void CZp::Vanish_Start() {
    SetTargetBaseOf(FindNearestBase(2));
    PlayChannel0(*GetVanishMotion(), kFade);
    // The same record value as in Step_Start, but handed straight to FacePoint instead of being
    // set by a separate call.
    m_Mover.FacePoint(5, int32_t(CsdFloat(GetCsdRecord(), CSD_TURN_FAR) * kDegreesToAngle));
    m_Mover.UseForwardRootMotion();
    m_StateTimer = 0.0f;
}

void CZp::HideTable_Start() {
    const SZpMotionLength* table = GetHideTableMotion();
    PlayChannel0(table->motion, kFade);
    // The move starts before the base is looked up, so without a base the fighter still travels
    // but makes no turn.
    PathMove(m_CoverSide, 1);
    m_StateFlag = 0;
    CGimBase* base = BaseFor("CZp::HideTable");
    if (!base) return;
    // In reverse facing, half a turn is added to the base's angle.
    const int32_t facing = base->GetFacingAngle() + (IsReverseFacing() ? 0x8000 : 0);
    m_Mover.TurnToYawShortest(facing, 5, 0);
    // The turn spreads over the motion.
    const int32_t d = AngleDiff(m_Mover.GetYaw(), facing);
    // The size of the turn is divided by the motion's length: a quarter turn, 16384 units, over a
    // length of 32 gives a speed of 512. A length of zero gives speed 0 instead of a division by
    // zero.
    m_Mover.SetTurnSpeed(table->length > 0.0f ? int32_t(float(d < 0 ? -d : d) / table->length) : 0);
}

// The slide runs along the partners of a type-20 row's hide positions: to
// the current base's partner first, then from partner to partner. A base
// without a partner (or without a next base) leaves the fighter standing.
namespace {

// QueryB supplies the partner's key, and 0 stands for no partner. A null base is accepted and
// gives null, so calls can be chained without a check.
CGimBase* PartnerOf(CGimBase* base) {
    const int32_t key = base ? base->QueryB() : 0;
    return key ? CGimMgr::FindByKey(uint32_t(key)) : nullptr;
}

// Returns false and leaves the output untouched when there is no gimmick or it has no hide point.
// Callers must test the result before using the point.
bool HidePointOf(CGimBase* gimmick, xgVec3* out) {
    const xgVec3* p = gimmick ? gimmick->GetHidePoint() : nullptr;
    if (!p) return false;
    *out = xgVec3{p->x, p->y, p->z, 1.0f};
    return true;
}

}  // namespace

void CZp::SlidePath(const xgVec3& from, const xgVec3& to) {
    ClearPath();
    AddPathPoint(&from);
    AddPathPoint(&to);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
}

void CZp::SlideStart_Start() {
    PlayChannel0(GetSlideMotions()[0], kFade);
    CGimBase* partner = PartnerOf(BaseFor("CZp::SlideStart"));
    xgVec3 from, target;
    // Success here also proves that partner isn't null, which the facing lookup below relies on.
    if (HidePointOf(partner, &target)) {
        CalcPosition(&from);
        SlidePath(from, target);
        m_Mover.FollowPathByProgress();
        // The fighter turns side-on to the partner. For a sign of -1 and a partner facing 0x2000,
        // the sum is -0x2000, which the mask wraps to 0xE000.
        const int32_t quarter = int32_t(GetSideSign()) * 0x4000;
        m_Mover.TurnToYawShortest((partner->GetFacingAngle() + quarter) & 0xFFFF, 4, 0);
    } else {
        StopMover();
    }
    RequestReloadWait();
}

void CZp::SlideLoop_Start() {
    PlayChannel0(GetSlideMotions()[1], kFade);
    CGimBase* base = BaseFor("CZp::SlideLoop");
    // The neighbour on the cover side becomes the new target base, but only if there is one;
    // otherwise the old target stays.
    CGimBase* next = base ? GetNeighbourBase(base, m_CoverSide, 1) : nullptr;
    if (next) SetTargetBaseOf(next);
    CGimBase* nextPartner = PartnerOf(next);
    xgVec3 from, to;
    // The leg runs from the hide point of the current base's partner to that of the next base's
    // partner. If the next base has no partner, its own hide point is the end. The start has no
    // such substitute, so a current base without a partner stops the slide.
    if (HidePointOf(PartnerOf(base), &from) && HidePointOf(nextPartner ? nextPartner : next, &to)) {
        SlidePath(from, to);
        m_Mover.FollowPathByRoot();
        m_Mover.FollowPathYaw(0, 0);
        m_Mover.FollowPathYaw(7, 0);
    } else {
        StopMover();
    }
}

void CZp::SlideEnd_Start() {
    PlayChannel0(GetSlideMotions()[2], kFade);
    ClearPath();
    xgVec3 from, stand;
    CalcPosition(&from);
    // The stand point is converted to world space because the path's start, the fighter's
    // position, is in world space too.
    ToWorld(&stand, &m_Stand.standPoint);
    AddPathPoint(&from);
    AddPathPoint(&stand);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
    m_Mover.FollowPathByProgress();
    m_Mover.FollowMotionYaw(0, 0);
}

// Writes the calculated position back as the fighter's set position, so that it stays where the
// slide brought it.
void CZp::SlideEnd_End() {
    xgVec3 at;
    CalcPosition(&at);
    SetPosition(&at);
}

void CZp::KibakuStart_Start() {
    // The side is chosen first because the path below is given it. KibakuEnd_Start doesn't choose
    // again and moves with the side kept from here.
    m_CoverSide = ChooseCoverSide();
    PlayChannel0(GetKibakuMotions()[0], kFade);
    UpdateStandPose();
    const int32_t* csd = GetCsdRecord();
    // The path speed is stored in the record as an integer, while the turn rate is a float in
    // degrees and has to be converted.
    PathToMoveTarget(CsdInt(csd, CSD_MOVE_PATH_SPEED), int32_t(CsdFloat(csd, CSD_MOVE_PATH_TURN) * kDegreesToAngle),
                     m_CoverSide);
    TurnToStandAngle(0, 3);
}

void CZp::KibakuLoop_Start() {
    PlayChannel0(GetKibakuMotions()[1], kFade);
    StopMover();
}

void CZp::KibakuEnd_Start() {
    PlayChannel0(GetKibakuMotions()[2], kFade);
    const int32_t* csd = GetCsdRecord();
    PathToMoveTarget(CsdInt(csd, CSD_MOVE_PATH_SPEED), int32_t(CsdFloat(csd, CSD_MOVE_PATH_TURN) * kDegreesToAngle),
                     m_CoverSide);
    TurnToStandAngle(0, 3);
}
