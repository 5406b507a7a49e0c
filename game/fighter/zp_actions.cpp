// The fighter's 84 actions, its state records and the check and loop
// handler groups of its action, note and reload states.
#include <cstring>

#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_effect.h"
#include "game/stage/gim_crane.h"
#include "game/state/player_status.h"
#include "game/util/game_math.h"

namespace {

// Notes and reload groups are numbered from kNoteNone upward and index kOthers after subtracting
// it, so the names must stand in the order of the group constants. Other groups take their name
// from ZpStateName; a null name there makes MakeRecords build an empty record for the group.
const char* GroupName(int32_t group) {
    static const char* const kOthers[] = {"CZp::NoteNone",   "CZp::NoteGimmick", "CZp::NoteFreeze", "CZp::ReloadWait",
                                          "CZp::ReloadStart", "CZp::ReloadEnd",   "CZp::ReloadBack"};
    if (group >= CZp::kNoteNone && group < CZp::kGroupCount) return kOthers[group - CZp::kNoteNone];
    return ZpStateName(group);
}

// Note states carry ids 1-3, the reload states all id 1.
int32_t GroupId(int32_t group) {
    // The reload test must come first: the reload groups also lie above kNoteNone and would
    // otherwise get note ids. kNoteNone itself gives 0 + 1 = 1, while an action state keeps its
    // group number as its id.
    if (group >= CZp::kReloadWait) return 1;
    if (group >= CZp::kNoteNone) return group - CZp::kNoteNone + 1;
    return group;
}

// The effect for the looping effect task: item 26 of any holder of bank 320.
constexpr int32_t kLoopEffectBank = 320;
// StartLoopEffect hands this to the effect task together with the resource found for bank 320.
constexpr int32_t kLoopEffectNumber = 26;

}  // namespace

// --- State records ---------------------------------------------------------------

template <int32_t... G>
const CZp::State* CZp::MakeRecords(std::integer_sequence<int32_t, G...>) {
    // The pack expands to one record per group number, in order from 0, so a record's place in the
    // array equals its group. Each handler is a template instance with the group fixed at compile
    // time, which lets one signature serve all groups. A group without a name gets the name
    // "None", id 0 and null handlers.
    static const State records[] = {State{GroupName(G) ? GroupName(G) : "None", GroupName(G) ? GroupId(G) : 0,
                                          GroupName(G) ? &CZp::HandleCheck<G> : nullptr,
                                          GroupName(G) ? &CZp::HandleStart<G> : nullptr,
                                          GroupName(G) ? &CZp::HandleLoop<G> : nullptr,
                                          GroupName(G) ? &CZp::HandleEnd<G> : nullptr, GroupName(G) ? 1 : 0, 0}...};
    return records;
}

// Group 0 and numbers outside the table give the machine's own None record instead of reading past
// the array. The records are static, built at the first call, so the returned reference stays
// valid afterwards.
const CZp::State& CZp::StateRecord(int32_t group) {
    static const State* const records = MakeRecords(std::make_integer_sequence<int32_t, kGroupCount>{});
    static const State none = Machine::None();
    return group > 0 && group < kGroupCount ? records[group] : none;
}

// --- Handler groups ----------------------------------------------------------------

// The start and end handlers are in zp_state_entries.cpp.

void CZp::StateCheck(int32_t group) {
    // The reload groups are tried first; a non-zero answer means the call has been dealt with. The
    // second argument tells the handlers apart: 1 here for the check, 2 in StateLoop for the loop.
    if (ReloadHandler(group, 1)) return;
    switch (group) {
        case ZP_ST_BASE_START:  // BaseWait's, through the virtual operations
            // Calling StateCheck again with another group borrows that group's handler without
            // changing the running state. The same is done for the states below: CounterAttack,
            // for example, goes to JumpAttack and from there to CheckJump.
            StateCheck(ZP_ST_BASE_WAIT);
            return;
        case ZP_ST_BASE_ATTACK:
            StateCheck(ZP_ST_BASE_APPEAR);
            return;
        // The four move states differ in their own records but share one check, and in StateLoop
        // one loop, through MoveShared.
        case ZP_ST_MOVE_CURRENT:
        case ZP_ST_MOVE_NEXT:
        case ZP_ST_MOVE_NEAR:
        case ZP_ST_MOVE_RECOVER:
            StateCheck(ZP_ST_MOVE_SHARED);
            return;
        case ZP_ST_GO_OFF_DOWN:
            // Down has no check of its own, so this ends without effect. The pairing matters in
            // StateLoop, where GoOffDown reaches LoopDown.
            StateCheck(ZP_ST_DOWN);
            return;
        case ZP_ST_COUNTER_ATTACK:
            StateCheck(ZP_ST_JUMP_ATTACK);
            return;
        case ZP_ST_COUNTER_DEFENSE:
            StateCheck(ZP_ST_JUMP_DEFENSE);
            return;
        case ZP_ST_BASE_WAIT:
            CheckBaseWait();
            return;
        case ZP_ST_BASE_APPEAR:
            CheckBaseAppear();
            return;
        case ZP_ST_BASE_HIDE:
            CheckBaseHide();
            return;
        case ZP_ST_BASE_DAMAGE:
            CheckBaseDamage();
            return;
        case ZP_ST_ZOOM:
            CheckZoom();
            return;
        case ZP_ST_HIDE_TABLE:
            CheckHideTable();
            return;
        // Start and end of Kibaku share a check, while the loop between them has its own.
        case ZP_ST_KIBAKU_START:
        case ZP_ST_KIBAKU_END:
            CheckKibaku();
            return;
        case ZP_ST_KIBAKU_LOOP:
            CheckKibakuLoop();
            return;
        case ZP_ST_MOVE_SHARED:
            CheckMove();
            return;
        case ZP_ST_MOVE_LOOP:
            CheckMoveLoop();
            return;
        case ZP_ST_MOVE_HIDE:
            CheckMoveHide();
            return;
        case ZP_ST_MOVE_DAMAGE:
            CheckMoveDamage();
            return;
        case ZP_ST_STEP:
            CheckStep();
            return;
        case ZP_ST_SIDE_STEP:
            CheckSideStep();
            return;
        case ZP_ST_VANISH:
            CheckVanish();
            return;
        case ZP_ST_GO_OFF_END:
            CheckGoOffEnd();
            return;
        case ZP_ST_JUMP_ATTACK:
        // JumpAttackEnd is checked like the jump itself but has its own loop handler, so a change
        // to CheckJump touches the landing part of the chain as well.
        case ZP_ST_JUMP_ATTACK_END:
        case ZP_ST_JUMP_DEFENSE:
            CheckJump();
            return;
        case ZP_ST_CRANE_ATTACK:
            CheckCraneAttack();
            return;
        case ZP_ST_CRANE_DEFENSE:
            CheckCraneDefense();
            return;
        case ZP_ST_MOVE_TURN:
        case ZP_ST_MOVE_TURN_SOON:
        case ZP_ST_SLIDE_START:
        case ZP_ST_SLIDE_LOOP:
        case ZP_ST_SLIDE_END:
        case ZP_ST_HEAD_SHOT:
        case ZP_ST_DOWN:
        case ZP_ST_GO_OFF_GUARD:
        case ZP_ST_GO_OFF_START:
        case ZP_ST_GO_OFF_RECOVER:
        case ZP_ST_GO_OFF_WALL:
        case ZP_ST_GO_OFF_SMALL:
        case ZP_ST_GO_OFF_SPIN:
        case ZP_ST_QUICK_ZOOM_START:
        case ZP_ST_QUICK_ZOOM_LOOP:
        case ZP_ST_QUICK_ZOOM_END:
        case ZP_ST_CRANE_DAMAGE:
        case ZP_ST_CAR_DAMAGE:
        case ZP_ST_LOSE_NORMAL:
        case ZP_ST_LOSE_FALL:
        case ZP_ST_LOSE_FACE_UP:
        case ZP_ST_TUTORIAL:
        case ZP_ST_ROPE_DAMAGE:
            return;  // no check of their own
        case ZP_ST_CAR_WAIT:
        case ZP_ST_UNNAMED_43:
        case ZP_ST_LOSE_FIX:
        case ZP_ST_ROPE_WAIT:
        case ZP_ST_UNNAMED_57:
            return;  // these states end only by a new request
        case ZP_ST_LOSE_TIME_OUT:
            return;  // lies defeated until the round ends
        case kNoteNone:
        case kNoteGimmick:
        case kNoteFreeze:
            return;  // the note states check nothing
        default:
            return;  // "None" and "Null" have no handlers
    }
}

void CZp::StateLoop(int32_t group) {
    // Same dispatch as StateCheck, but the borrowed groups are not the same in both. When a state
    // is added or rerouted, look at both switches: BaseAttack borrows a check and has an empty
    // loop, BaseDamage has its own check and borrows a loop.
    if (ReloadHandler(group, 2)) return;
    switch (group) {
        case ZP_ST_BASE_START:
            StateLoop(ZP_ST_BASE_WAIT);
            return;
        case ZP_ST_MOVE_CURRENT:
        case ZP_ST_MOVE_NEXT:
        case ZP_ST_MOVE_NEAR:
        case ZP_ST_MOVE_RECOVER:
            StateLoop(ZP_ST_MOVE_SHARED);
            return;
        case ZP_ST_GO_OFF_DOWN:
            StateLoop(ZP_ST_DOWN);
            return;
        case ZP_ST_BASE_DAMAGE:
            // MoveDamage's loop only waits for the end of the motion, which suits the damage at a
            // base too. What follows is decided by the queue: BaseAppear after BaseDamage,
            // MoveCurrent after MoveDamage.
            StateLoop(ZP_ST_MOVE_DAMAGE);
            return;
        case ZP_ST_COUNTER_ATTACK:
            StateLoop(ZP_ST_JUMP_ATTACK);
            return;
        case ZP_ST_COUNTER_DEFENSE:
            StateLoop(ZP_ST_JUMP_DEFENSE);
            return;
        case ZP_ST_BASE_WAIT:
            LoopBaseWait();
            return;
        case ZP_ST_BASE_APPEAR:
            LoopBaseAppear();
            return;
        case ZP_ST_BASE_HIDE:
            LoopBaseHide();
            return;
        case ZP_ST_ZOOM:
            LoopZoom();
            return;
        case ZP_ST_HIDE_TABLE:
            LoopHideTable();
            return;
        case ZP_ST_KIBAKU_LOOP:
            LoopKibakuLoop();
            return;
        case ZP_ST_MOVE_LOOP:
            LoopMoveLoop();
            return;
        case ZP_ST_MOVE_TURN:
            LoopMoveTurn();
            return;
        case ZP_ST_MOVE_TURN_SOON:
            m_ActionMachine.Advance();  // the next state follows at the next frame
            return;
        case ZP_ST_SIDE_STEP:
            LoopSideStep();
            return;
        case ZP_ST_VANISH:
            LoopVanish();
            return;
        case ZP_ST_SLIDE_LOOP:
            LoopSlideLoop();
            return;
        case ZP_ST_HEAD_SHOT:
            LoopHeadShot();
            return;
        // These states do nothing per frame except wait for their motion to end and then advance,
        // so the chain given at the request decides what comes next.
        case ZP_ST_MOVE_HIDE:
        case ZP_ST_MOVE_DAMAGE:
        case ZP_ST_STEP:
        case ZP_ST_SLIDE_START:
        case ZP_ST_SLIDE_END:
        case ZP_ST_KIBAKU_START:
        case ZP_ST_KIBAKU_END:
        case ZP_ST_GO_OFF_GUARD:
        case ZP_ST_TUTORIAL:
        case ZP_ST_CAR_DAMAGE:
        case ZP_ST_ROPE_DAMAGE:
            AdvanceAtMotionEnd();
            return;
        case ZP_ST_GO_OFF_START:
            LoopKnockFlight();
            return;
        case ZP_ST_GO_OFF_END:
            LoopGoOffEnd();
            return;
        case ZP_ST_DOWN:
            LoopDown();
            return;
        case ZP_ST_GO_OFF_RECOVER:
            LoopPhaseAdvance();
            return;
        case ZP_ST_GO_OFF_WALL:
            LoopGoOffWall();
            return;
        case ZP_ST_GO_OFF_SMALL:
        case ZP_ST_GO_OFF_SPIN:
            LoopGoOffSmall();
            return;
        case ZP_ST_LOSE_NORMAL:
            LoopLoseNormal();
            return;
        case ZP_ST_LOSE_FALL:
            LoopLoseFall();
            return;
        case ZP_ST_LOSE_FACE_UP:
            // Runs at each loop call while the fighter lies there, so MarkDefeat has to bear being
            // called repeatedly.
            MarkDefeat();
            return;
        case ZP_ST_JUMP_ATTACK:
            LoopJump();
            return;
        case ZP_ST_JUMP_ATTACK_END:
            LoopJumpAttackEnd();
            return;
        case ZP_ST_JUMP_DEFENSE:
            LoopJumpDefense();
            return;
        case ZP_ST_QUICK_ZOOM_START:
            LoopQuickZoomStart();
            return;
        case ZP_ST_QUICK_ZOOM_LOOP:
            LoopQuickZoomLoop();
            return;
        case ZP_ST_QUICK_ZOOM_END:
            LoopQuickZoomEnd();
            return;
        case ZP_ST_CRANE_ATTACK:
        case ZP_ST_CRANE_DEFENSE:
            LoopCraneAim();
            return;
        case ZP_ST_CRANE_DAMAGE:
            // The aim goes on during the damage motion; unlike the attack and defense states, this
            // one also advances once the motion has ended.
            LoopCraneAim();
            AdvanceAtMotionEnd();
            return;
        // BaseAttack has no work here, yet StateCheck still gives it BaseAppear's check.
        case ZP_ST_BASE_ATTACK:
        case ZP_ST_MOVE_SHARED:
        case ZP_ST_CAR_WAIT:
        case ZP_ST_UNNAMED_43:
        case ZP_ST_LOSE_FIX:
        case ZP_ST_ROPE_WAIT:
        case ZP_ST_UNNAMED_57:
            return;  // empty loops
        case ZP_ST_LOSE_TIME_OUT:
            MarkDefeat();  // as the other lying lose states
            return;
        case kNoteNone:
            NoteNone_Loop();
            return;
        case kNoteGimmick:
            NoteGimmick_Loop();
            return;
        case kNoteFreeze:
            NoteFreeze_Loop();
            return;
        default:
            return;  // "None" and "Null" have no handlers
    }
}

// --- Actions -----------------------------------------------------------------------

void CZp::RequestAction(int32_t n) {
    using Action = void (CZp::*)();
    // The position in this table is the action number, so entries must not be moved or dropped.
    // Numbers are written out elsewhere in this code: 7 is RequestBaseStart, 36 and 37 the crane
    // attack and defense, 48 RequestLoseGoOff, 64 StartLoopEffect. Where a member is virtual, the
    // call through its pointer reaches the override of the fighter's class.
    static const Action kActions[ZP_ACTION_COUNT] = {
        &CZp::ActionNone,
        &CZp::RequestMoveCurrent,
        &CZp::RequestMoveNear,
        &CZp::RequestMoveNext,
        &CZp::RequestMoveLoop,
        &CZp::RequestMoveTurn,
        &CZp::RequestMoveHide,
        &CZp::RequestBaseStart,
        &CZp::RequestBaseAppear,
        &CZp::RequestBaseAttack,
        &CZp::RequestBaseHide,
        &CZp::QueueBaseAppear,
        &CZp::RequestBaseWait,
        &CZp::RequestBaseDamage,
        &CZp::RequestMoveDamage,
        &CZp::RequestHideTable,
        &CZp::RequestSlideStart,
        &CZp::RequestGoOffGuard,
        &CZp::RequestGoOffStart,
        &CZp::RequestGoOffRecover,
        &CZp::RequestGoOffSmall,
        &CZp::RequestGoOffSpin,
        &CZp::RequestGoOffWall,
        &CZp::RequestHeadShot,
        &CZp::RequestJumpAttack,
        &CZp::RequestJumpDefense,
        &CZp::RequestCounterAttack,
        &CZp::RequestCounterDefense,
        &CZp::RequestStep,
        &CZp::RequestSideStep,
        &CZp::RequestSideStepMove,
        &CZp::RequestZoom,
        &CZp::RequestQuickZoomStart,
        &CZp::BeginCraneRide,
        &CZp::RequestCraneFall,
        &CZp::RequestCraneReady,
        &CZp::RequestCraneAttack,
        &CZp::RequestCraneDefense,
        &CZp::RequestCraneDamage,
        &CZp::RequestBaseStartRestricted,
        &CZp::BeginCarRide,
        &CZp::RequestCarWait,
        &CZp::RequestCarDamage,
        &CZp::RequestCarLose,
        &CZp::RequestBaseStartQuiet,
        &CZp::RequestBaseRestart,
        &CZp::ClearActionQueue,
        &CZp::RequestLoseNormal,
        &CZp::RequestLoseGoOff,
        &CZp::RequestLoseGoOffWall,
        &CZp::RequestLoseGoOffWallFix,
        &CZp::RequestLoseHeadShot,
        &CZp::RequestLoseTimeOut,
        &CZp::RequestLoseFall,
        &CZp::SetLost,
        &CZp::RequestVanish,
        &CZp::RequestReloadAtBase,
        &CZp::StartEffectA,
        &CZp::ClearEffectA,
        &CZp::StopEffectA,
        &CZp::StartEffectB,
        &CZp::ClearEffectB,
        &CZp::StopEffectB,
        &CZp::RefreshBase,
        &CZp::StartLoopEffect,
        &CZp::StopLoopEffect,
        &CZp::RequestTutorial,
        &CZp::RequestBaseStartNoArea,
        &CZp::RequestBaseStartEffect,
        &CZp::StoreForward,
        &CZp::Action70,
        &CZp::Action71,
        &CZp::Action72,
        &CZp::RequestRopeWaitAt,
        &CZp::RequestRopeWait,
        &CZp::RequestRopeDamage,
        &CZp::RequestBaseStartFree,
        &CZp::RequestKibakuStart,
        &CZp::RequestKibakuEnd,
        &CZp::StartSideEffect,
        &CZp::StopSideEffect,
        &CZp::RequestBaseStartPlain,
        &CZp::RequestBaseStartMarked,
        &CZp::ChangeNoteNone,
    };
    // An action number outside 0 to ZP_ACTION_COUNT - 1 is ignored without a message.
    if (n >= 0 && n < ZP_ACTION_COUNT) (this->*kActions[n])();
}

// The arguments of RequestStates form a chain in playing order: the first state is asked for now
// and the others follow as each one advances. The move requests end in MoveLoop, the requests made
// at a base mostly in BaseWait.
void CZp::RequestMoveCurrent() { RequestStates(ZP_ST_MOVE_CURRENT, ZP_ST_MOVE_LOOP); }
void CZp::RequestMoveNear() { RequestStates(ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP); }
void CZp::RequestMoveNext() { RequestStates(ZP_ST_MOVE_NEXT, ZP_ST_MOVE_LOOP); }
void CZp::RequestMoveLoop() { RequestStates(ZP_ST_MOVE_LOOP); }

void CZp::RequestMoveTurn() {
    // In turn mode 1 the turn is skipped in effect: MoveTurnSoon advances at its first loop call
    // and MoveLoop follows. Other modes run LoopMoveTurn first.
    if (m_BaseTurnMode == 1)
        RequestStates(ZP_ST_MOVE_TURN_SOON, ZP_ST_MOVE_LOOP);
    else
        RequestStates(ZP_ST_MOVE_TURN, ZP_ST_MOVE_LOOP);
}

void CZp::RequestMoveHide() { RequestStates(ZP_ST_MOVE_HIDE, ZP_ST_BASE_WAIT); }

// Action 7, the common root of the base start variants below. A character kind can put its own
// work in front, as CZp09 does when it picks the weapon and makes the gun before calling this one.
void CZp::RequestBaseStart() {
    // The fighter is put at its base before the state is requested, so BaseStart begins from the
    // new position.
    PlaceAtBase();
    RequestStates(ZP_ST_BASE_START);
}

// A full round at the base: come out, attack, hide, wait. RequestBaseAttack and RequestBaseHide
// enter the same chain at a later point.
void CZp::RequestBaseAppear() { RequestStates(ZP_ST_BASE_APPEAR, ZP_ST_BASE_ATTACK, ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT); }
void CZp::RequestBaseAttack() { RequestStates(ZP_ST_BASE_ATTACK, ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT); }
void CZp::RequestBaseHide() { RequestStates(ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT); }

void CZp::QueueBaseAppear() {
    // Queued behind the running state: its own Advance takes BaseAppear.
    m_ActionMachine.ClearQueue();
    // The old queue has been emptied, otherwise these four would play only after its leftovers. It
    // is the chain of RequestBaseAppear, but the running state is left to finish by itself.
    for (int32_t id : {ZP_ST_BASE_APPEAR, ZP_ST_BASE_ATTACK, ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT})
        m_ActionMachine.Push(StateRecord(id));
}

void CZp::RequestBaseWait() { RequestStates(ZP_ST_BASE_WAIT); }

void CZp::RequestBaseDamage() {
    // After the hit the fighter goes through the whole appear, attack, hide and wait chain again.
    RequestStates(ZP_ST_BASE_DAMAGE, ZP_ST_BASE_APPEAR, ZP_ST_BASE_ATTACK, ZP_ST_BASE_HIDE, ZP_ST_BASE_WAIT);
}

void CZp::RequestMoveDamage() { RequestStates(ZP_ST_MOVE_DAMAGE, ZP_ST_MOVE_CURRENT, ZP_ST_MOVE_LOOP); }
void CZp::RequestHideTable() { RequestStates(ZP_ST_HIDE_TABLE, ZP_ST_BASE_WAIT); }
void CZp::RequestSlideStart() { RequestStates(ZP_ST_SLIDE_START, ZP_ST_SLIDE_LOOP, ZP_ST_SLIDE_END, ZP_ST_BASE_WAIT); }
void CZp::RequestGoOffGuard() { RequestStates(ZP_ST_GO_OFF_GUARD, ZP_ST_MOVE_CURRENT, ZP_ST_MOVE_LOOP); }

void CZp::RequestGoOffStart() {
    // The knock flight, its end and the time on the ground come before MoveRecover. The lighter
    // knocks below leave out the ground part and go straight to MoveRecover.
    RequestStates(ZP_ST_GO_OFF_START, ZP_ST_GO_OFF_END, ZP_ST_GO_OFF_DOWN, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP);
}

void CZp::RequestGoOffRecover() { RequestStates(ZP_ST_GO_OFF_RECOVER, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP); }
void CZp::RequestGoOffSmall() { RequestStates(ZP_ST_GO_OFF_SMALL, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP); }
void CZp::RequestGoOffSpin() { RequestStates(ZP_ST_GO_OFF_SPIN, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP); }

void CZp::RequestGoOffWall() {
    // The wall state takes the place of flight and flight end, so the chain joins
    // RequestGoOffStart's at GoOffDown.
    RequestStates(ZP_ST_GO_OFF_WALL, ZP_ST_GO_OFF_DOWN, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP);
}

void CZp::RequestHeadShot() { RequestStates(ZP_ST_HEAD_SHOT, ZP_ST_MOVE_RECOVER, ZP_ST_MOVE_LOOP); }

void CZp::RequestJumpAttack() {
    RequestStates(ZP_ST_JUMP_ATTACK, ZP_ST_JUMP_ATTACK_END, ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP);
}

void CZp::RequestJumpDefense() { RequestStates(ZP_ST_JUMP_DEFENSE, ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP); }

void CZp::RequestCounterAttack() {
    // Same chain as RequestJumpAttack apart from the first state, which borrows JumpAttack's check
    // and loop but keeps its own record.
    RequestStates(ZP_ST_COUNTER_ATTACK, ZP_ST_JUMP_ATTACK_END, ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP);
}

void CZp::RequestCounterDefense() { RequestStates(ZP_ST_COUNTER_DEFENSE, ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP); }
void CZp::RequestStep() { RequestStates(ZP_ST_STEP, ZP_ST_MOVE_LOOP); }

// The side step reads its record from the block, which the caller's new
// cover side has chosen.
void CZp::RequestSideStep() {
    // The record is copied before the state is requested, so the side step has its parameters from
    // the start and does not depend on the source staying unchanged.
    m_SideStepParam = *GetSideStepMotion();
    RequestStates(ZP_ST_SIDE_STEP);
}

void CZp::RequestSideStepMove() {
    // Same slot as in RequestSideStep, filled from the moving variant. Here the fighter goes on to
    // MoveCurrent and MoveLoop, whereas the plain side step queues nothing after itself.
    m_SideStepParam = *GetSideStepMoveMotion();
    RequestStates(ZP_ST_SIDE_STEP, ZP_ST_MOVE_CURRENT, ZP_ST_MOVE_LOOP);
}

// Keeps the queue: Zoom, then the interrupted state again, then the rest.
void CZp::RequestZoom() { m_ActionMachine.Interrupt(StateRecord(ZP_ST_ZOOM)); }

void CZp::RequestQuickZoomStart() {
    RequestStates(ZP_ST_QUICK_ZOOM_START, ZP_ST_QUICK_ZOOM_LOOP, ZP_ST_QUICK_ZOOM_END, ZP_ST_MOVE_NEAR,
                  ZP_ST_MOVE_LOOP);
}

void CZp::BeginCraneRide() {
    // Everything is switched off first and the two flags the ride needs are set afterwards; in the
    // other order SetAllEnables could clear them again.
    SetAllEnables(0);
    m_Model.SetRootMode(0);
    m_Hittable = 1;
    m_DamageEnable = 1;
    // The list is emptied before the ride's pairs go in, since AddCombine adds to what is there.
    // ResetChannelCombine puts the other set of pairs back when the fighter falls off.
    m_Model.ClearCombineList();
    m_Model.AddCombine(0, 1);
    m_Model.AddCombine(0, 2);
    m_Model.AddCombine(0, 5);
    m_Model.AddCombine(0, 6);
    m_Model.AddDefaultCombine();
    // Channels 1 and 2 blend by weight for the crane aim.
    m_Model.SetCombineMode(1, 1);
    m_Model.SetCombineMode(1, 2);
    // The crane's own gun takes the place of the fighter's.
    if (CZpAttach* gun = GetAttachment(0)) gun->SetModelVisible(0);
    m_Riding = 1;
    // Idle action 35 is RequestCraneReady, which picks attack or defense anew each time it runs;
    // 38 is RequestCraneDamage. No state is requested here, unlike in BeginCarRide.
    m_IdleAction = 35;
    m_RideDamageAction = 38;
}

void CZp::LeaveMovingBase() {
    // Undoes the switching off done when the ride began. Callers that want something off
    // afterwards, such as the defeat requests, must do it after this call.
    SetAllEnables(1);
    xgMatrix local, world;
    m_Mover.GetMatrix(&local);
    // Turns the fighter's place relative to the moving base into a world place. With a base matrix
    // that only shifts by (0, 10, 0), a local position (1, 0, 2) becomes (1, 10, 2).
    xgMatrixMultiply(&world, &local, CCharaMgr::GetBaseMatrix(m_FloorIndex));  // the local matrix acts first
    // The base stand position keeps its place in the world, as the fighter does.
    const xgVec3 stand = GetBaseStandWorld();
    // Both world values must be taken before this line, because the base matrix is looked up by
    // the old floor index. They are written back only after the index is 0, so they are stored
    // against the new floor.
    m_FloorIndex = 0;
    SetBaseStandPosition(&stand);
    m_Mover.SetMatrix(&world);
}

// Replaces whatever pairs a ride has set. The pairs are added in the order listed, with the
// default combine last.
void CZp::ResetChannelCombine() {
    m_Model.ClearCombineList();
    // Only the first element names its type; the braced ones after it take std::pair of two ints
    // from there, so that first one must stay spelled out.
    for (const auto& pair : {std::pair{1, 2}, {3, 4}, {1, 3}, {0, 1}, {0, 5}, {0, 6}})
        m_Model.AddCombine(pair.first, pair.second);
    m_Model.AddDefaultCombine();
    m_Model.SetWeight(1.0f, 0);
}

void CZp::RequestCraneFall() {
    // The order counts: world placement first, then the channels, then the knock-back, which has
    // to be in place before action 48 starts the flight. Action 48 goes through LoseGuard, so a
    // fighter already lost gets no new state from it.
    LeaveMovingBase();
    ResetChannelCombine();
    m_KnockBack = SZpKnockBack{6, {-40.0f, 0.0f, -156.0f, 1.0f}, 0.5f};
    RequestAction(48);
}

void CZp::RequestCraneReady() {
    // Without a target the fighter defends (37), otherwise it attacks (36). As the crane's idle
    // action, this is where the choice is renewed.
    RequestAction(GimCraneHasNoTarget() ? 37 : 36);
}

void CZp::RequestCraneAttack() { RequestStates(ZP_ST_CRANE_ATTACK); }
void CZp::RequestCraneDefense() { RequestStates(ZP_ST_CRANE_DEFENSE); }
void CZp::RequestCraneDamage() { RequestStates(ZP_ST_CRANE_DAMAGE); }

void CZp::RequestBaseStartRestricted() {
    // Set before action 7, so the flag already holds while the base start runs.
    m_RestrictedDamage = 1;
    RequestAction(7);
}

void CZp::BeginCarRide() {
    // The switches are cleared one by one instead of through SetAllEnables, so those not named
    // here keep their values during the car ride.
    m_FloorNormalEnable = m_WallNormalEnable = m_GravityEnable = 0;
    m_ExposureEnable = m_AreaHitEnable = m_BaseTracking = 0;
    m_ControlEnable = 0;
    m_Hittable = 1;
    m_DamageEnable = 1;
    m_Model.SetRootMode(0);
    m_Riding = 1;
    // Actions 41 and 42 are RequestCarWait and RequestCarDamage. CarWait has an empty check and
    // loop, so it lasts until another request replaces it.
    m_IdleAction = 41;
    m_RideDamageAction = 42;
    RequestAction(41);
}

void CZp::RequestCarWait() { RequestStates(ZP_ST_CAR_WAIT); }
void CZp::RequestCarDamage() { RequestStates(ZP_ST_CAR_DAMAGE); }

void CZp::RequestCarLose() {
    // Must come before action 47: LeaveMovingBase switches the enables on, and LoseGuard inside
    // that action then clears m_Hittable and m_ControlEnable.
    LeaveMovingBase();
    m_Model.SetRootMode(2);
    RequestAction(47);
    // Outside LoseGuard, so the life goes to 0 even when the fighter was already marked as lost.
    PlayerStatus::SetLife(m_Participant.playerNo, 0);
}

void CZp::RequestBaseStartQuiet() {
    // The flags are cleared after the start, so a value set during action 7 cannot bring them
    // back.
    RequestAction(7);
    m_AreaHitEnable = 0;
    m_ControlEnable = 0;
}

void CZp::ClearActionQueue() { m_ActionMachine.ClearQueue(); }

// Lets one defeat through: the first call sets m_Lost, takes away hits and control and returns 1.
// Later calls return 0 and change nothing, which keeps a second defeat request from restarting the
// lose motion.
int32_t CZp::LoseGuard() {
    if (m_Lost) return 0;
    m_Lost = 1;
    m_LoseSequence = 0;
    m_Hittable = 0;
    m_ControlEnable = 0;
    return 1;
}

void CZp::RequestLoseNormal() {
    if (LoseGuard()) RequestStates(ZP_ST_LOSE_NORMAL, ZP_ST_LOSE_FACE_UP);
}

void CZp::RequestLoseGoOff() {
    // The same flight as action 18, but it ends in LoseFaceUp, so there is no recovery and no
    // return to moving.
    if (LoseGuard()) RequestStates(ZP_ST_GO_OFF_START, ZP_ST_GO_OFF_END, ZP_ST_LOSE_FACE_UP);
}

// The wall requests do not ask LoseGuard and leave the lost flags alone, so they also work when
// m_Lost is already 1, for instance after action 48 has begun its flight.
void CZp::RequestLoseGoOffWall() { RequestStates(ZP_ST_GO_OFF_WALL, ZP_ST_LOSE_FACE_UP); }
// LoseFix has neither a check nor a loop, so the fighter stays as it is there; MarkDefeat is not
// called from that state, as it is from LoseFaceUp.
void CZp::RequestLoseGoOffWallFix() { RequestStates(ZP_ST_GO_OFF_WALL, ZP_ST_LOSE_FIX); }

void CZp::RequestLoseHeadShot() {
    // Sets what LoseGuard sets but without its test, so a head shot replaces a lose chain that is
    // already running and starts m_LoseSequence from 0 again.
    m_Lost = 1;
    m_LoseSequence = 0;
    m_Hittable = 0;
    m_ControlEnable = 0;
    RequestStates(ZP_ST_HEAD_SHOT, ZP_ST_LOSE_FACE_UP);
}

void CZp::RequestLoseFall() {
    // Leaving here keeps the life and the surface switches untouched when the fighter has already
    // lost.
    if (!LoseGuard()) return;
    PlayerStatus::SetLife(m_Participant.playerNo, 0);
    // Floor and wall handling go off before the fall state is requested, so they are no longer on
    // when it begins.
    m_FloorNormalEnable = 0;
    m_WallNormalEnable = 0;
    RequestStates(ZP_ST_LOSE_FALL, ZP_ST_GO_OFF_END, ZP_ST_LOSE_FIX);
}

void CZp::SetLost() {
    // Marks the defeat without a motion and without touching m_LoseSequence. Since m_Lost is now
    // 1, requests that go through LoseGuard, such as 47, 48 and 53, have no effect afterwards.
    m_Lost = 1;
    m_Hittable = 0;
    m_ControlEnable = 0;
}

void CZp::RequestVanish() { RequestStates(ZP_ST_VANISH, ZP_ST_MOVE_NEAR, ZP_ST_MOVE_LOOP); }

// The fighter effects: on, finishing off and off at once; a missing effect
// (none named, or not made) does nothing.
void CZp::StartEffectA() {
    if (m_Effects[0]) m_Effects[0]->TurnOn();
}
void CZp::ClearEffectA() {
    if (m_Effects[0]) m_Effects[0]->TurnOff();
}
void CZp::StopEffectA() {
    if (m_Effects[0]) m_Effects[0]->RequestOff();
}
void CZp::StartEffectB() {
    if (m_Effects[1]) m_Effects[1]->TurnOn();
}
void CZp::ClearEffectB() {
    if (m_Effects[1]) m_Effects[1]->TurnOff();
}
void CZp::StopEffectB() {
    if (m_Effects[1]) m_Effects[1]->RequestOff();
}
void CZp::SwitchEffectOn() { StartEffectA(); }
void CZp::SwitchEffectOff() { ClearEffectA(); }

void CZp::StartLoopEffect() {
    // A second start keeps the running effect. StartSideEffect below does the opposite and makes a
    // new one each time, because its effect can differ from call to call.
    if (m_LoopEffect) return;
    m_LoopEffect = GameTaskCreate<TEffectTaskLoop>(this, CAvpDiamanteCache::Find(kLoopEffectBank, -1),
                                                   kLoopEffectNumber, static_cast<CNodeMatrixSource*>(this));
}

void CZp::StopLoopEffect() {
    // The pointer is cleared along with the kill; if it stayed set, StartLoopEffect would refuse
    // to make a new effect.
    if (m_LoopEffect) m_LoopEffect->Kill();
    m_LoopEffect = nullptr;
}

void CZp::RequestTutorial() {
    // A fixed place and zero angles, set before the request, so the tutorial state begins there
    // whatever the fighter did before.
    const xgVec3 at{0.0f, 0.0f, 500.0f, 1.0f};
    SetPosition(&at);
    const int32_t none[4] = {0, 0, 0, 0};
    m_Mover.SetAngles(none);
    RequestStates(ZP_ST_TUTORIAL, ZP_ST_BASE_WAIT);
}

void CZp::RequestBaseStartNoArea() {
    RequestAction(7);
    m_AreaHitEnable = 0;
}

void CZp::RequestBaseStartEffect() {
    RequestAction(7);
    // The pause is lifted before action 64 makes the looping effect.
    m_EffectPause = 0;
    RequestAction(64);
    // Comes after action 7, because a base start can make an attachment itself, as CZp09 does with
    // its gun in slot 0, and that one has to be hidden too. Empty slots are passed over.
    for (CZpAttach* attach : m_Attachments)
        if (attach) attach->SetModelVisible(0);
}

// Keeps the present facing as a vector of length 1, so later turns of the fighter do not change
// what was stored.
void CZp::StoreForward() { VecFromYaw(&m_Forward, m_Mover.GetYaw(), 1.0f); }

void CZp::RequestRopeWaitAt() {
    // As in BeginCraneRide, all is switched off first and the hit and damage flags are set again
    // after it.
    SetAllEnables(0);
    m_Model.SetRootMode(0);
    m_Hittable = 1;
    m_DamageEnable = 1;
    // Hung at the current base's hide point, facing from its stand point to
    // it; without a base the fighter stays where it is.
    if (CGimBase* base = GetBase()) {
        const xgVec3* hide = base->GetHidePoint();
        const xgVec3* stand = base->GetStandPoint();
        // Without a hide point neither position nor angle changes, but the rope state is still
        // requested below.
        if (hide) {
            const xgVec3 at{hide->x, hide->y, hide->z, 1.0f};
            SetPosition(&at);
            // The mask applies to the computed angle only and brings a negative one into 0 to
            // 0xFFFF: -0x4000 becomes 0xC000, the same direction. Without a stand point the
            // present yaw is kept.
            const int32_t angles[4] = {0, stand ? AngleToTarget(stand, hide) & 0xFFFF : m_Mover.GetYaw(), 0, 0};
            m_Mover.SetAngles(angles);
        }
    }
    RequestStates(ZP_ST_ROPE_WAIT);
    // Actions 74 and 75 are RequestRopeWait and RequestRopeDamage. Idling uses 74 and not 73, so
    // the fighter is not placed at the hide point again.
    m_IdleAction = 74;
    m_RideDamageAction = 75;
}

void CZp::RequestRopeWait() { RequestStates(ZP_ST_ROPE_WAIT); }
void CZp::RequestRopeDamage() { RequestStates(ZP_ST_ROPE_DAMAGE); }

void CZp::RequestBaseStartFree() {
    // These switches are cleared before action 7, so the base start already runs with them off.
    m_BaseTracking = 0;
    m_MoveTargetRequest = 0;
    m_GuardEnable = 0;
    m_BaseChangeEnable = 0;
    m_QuickZoomEnable = 0;
    RequestAction(7);
}

void CZp::RequestKibakuStart() {
    RequestStates(ZP_ST_KIBAKU_START, ZP_ST_KIBAKU_LOOP, ZP_ST_KIBAKU_END, ZP_ST_BASE_WAIT);
}

// Cuts the Kibaku chain short: the loop still queued or running is replaced by the end state, then
// BaseWait.
void CZp::RequestKibakuEnd() { RequestStates(ZP_ST_KIBAKU_END, ZP_ST_BASE_WAIT); }

// The stagger effect of the fighter's side, made as action 64 makes its
// looping effect.
void CZp::StartSideEffect() {
    // The old task is killed first; overwriting the pointer alone would leave it running with
    // nothing here able to stop it.
    StopSideEffect();
    const SZpEffectRef* effect = GetStaggerEffectParam();
    m_SideEffect = GameTaskCreate<TEffectTaskLoop>(this, CAvpDiamanteCache::Find(effect->bank, -1), effect->item,
                                                   static_cast<CNodeMatrixSource*>(this));
}

void CZp::StopSideEffect() {
    if (m_SideEffect) m_SideEffect->Kill();
    m_SideEffect = nullptr;
}

// Plain action 7 unless the kind overrides it; CZp09 makes its carried device and turns fading on
// before its own base start.
void CZp::RequestBaseStartPlain() { RequestAction(7); }

void CZp::RequestBaseStartMarked() {
    RequestAction(7);
    // Written after the start, so action 7 cannot overwrite the mark.
    m_MarkWord = 1;
}

// Works on the note machine, so the action state and its queue go on undisturbed.
void CZp::ChangeNoteNone() { m_NoteMachine.ChangeNow(StateRecord(kNoteNone)); }
