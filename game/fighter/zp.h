#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "game/collision/coll_collider.h"
#include "game/collision/zp_hit_body.h"
#include "game/fighter/zp_damage.h"
#include "game/fighter/zp_mover.h"
#include "game/fighter/zp_params.h"
#include "game/fighter/zp_route.h"
#include "game/fighter/zp_states.h"
#include "game/game_task.h"
#include "game/model/chara_model.h"
#include "game/model/model_obj.h"
#include "game/net/net_packet.h"
#include "game/state_machine.h"
#include "game/util/game_math.h"
#include "game/util/listener.h"
#include "graphics/xg_vector.h"

class TEffectTaskLoop;
class CZpAttach;
class CZpEffect;
class CZpCtrl;
class CZpNoteMark;
class CGimBase;
struct SCollHit;
struct SCollSegment;
class XgCamera;
class XgScreen;

// Seven words from which the character manager makes a fighter.
struct SZpParticipant {
    int32_t controllerType;
    int32_t charaType;  // CHType: 0-9 the kinds, 10 the boss
    int32_t playerNo;   // 0-2
    int32_t side;       // 0-2
    int32_t slotNo;     // 0-3; 1 and 2 name the fighter's base list
    int32_t csdIndex;   // its "csd.bin" record, 0-173
    int32_t variation;
};

// A list of integers of a parameter block.
struct SZpIntList {
    int32_t count;
    const int32_t* entries;
};

// A character kind's constant parameter block, kept by pointer. Null reads
// as empty: no hit-body lists, every point on bone 0, empty lists.
struct SZpParam {
    int32_t reserved[3];
    SZpHitBodyParam hitBody;  // a negative bank: no hit-body lists
    int32_t pointBones[15];   // bone of named point i
    SZpIntList list1;
    SZpIntList list2;
};

// What a bout restart puts the fighter back with.
struct SZpRestart {
    int32_t firstAction;
    int32_t baseId;
    int32_t coverSide;
    int32_t floorIndex;
    int32_t word4;
};

// A cover as the fighter sees it (made from its gimmick): its hide type,
// stand and hide points in the space of the fighter's stand base matrix,
// radius and parameter word 180.
struct SZpStand {
    int32_t hideType;
    xgVec3 standPoint;
    xgVec3 hidePoint;
    float radius;
    int32_t param180;
};

// The fighter's own move path for the mover: points {point, kind 2, flag 1}
// with the speed word, turn angle, side and attack flag of the move; a
// finished path lists its points for CZpMover::BuildPath.
constexpr int32_t ZP_PATH_CAPACITY = 28;
struct SZpPathPoint {
    xgVec3 point;
    int32_t kind;
    int32_t flag;
};
struct SZpPath {
    int32_t count = 0;
    SZpPathPoint points[ZP_PATH_CAPACITY] = {};
    int32_t closed = 1;
    int32_t speed = 0, turnAngle = 0, side = 2, attack = 0;
    float height = 0.0f;  // lift along the floor normal under each point
    xgVec3 list[ZP_PATH_CAPACITY] = {};
    SZpPointList listed{0, 0, nullptr};
};

// The knock-back that the next damage reaction plays.
struct SZpKnockBack {
    int32_t type;
    xgVec3 direction;
    float scale;
};

// A body probe: a point at an offset in a bone's frame. The wall step keeps
// every probe out of walls; the lowest one sets how far the body hangs
// below the root.
struct SZpProbe {
    int32_t bone;
    xgVec3 offset;
};
constexpr int32_t ZP_PROBE_COUNT = 16;

// Gravity per frame squared, the grounded damping of horizontal speed and
// the sideways push of a moving fighter along a wall; game-wide tuning values.
constexpr float ZP_GRAVITY = 0.027222222f;
constexpr float ZP_GROUND_DAMPING = 0.1f;
constexpr float ZP_WALL_SLIDE = 0.1f;
constexpr int32_t ZP_ACTION_COUNT = 84;

// The fighter that guns, the other cabinet and the computer drive. A task of
// the character manager's private task tree; it registers itself with the
// manager at construction and leaves at destruction. It owns its model,
// mover, hit body and three named state machines (note, reload, action).
// Every state change goes through the action machine: an action (0-83)
// requests a short sequence of states, the first of which the next frame
// installs. Main thread only, inside the task phases.
class CZp : public CGameTask, public CMatrixCallback, public CNodeMatrixSource, public CZpHitOwner {
public:
    using Machine = CStateMachine<CZp>;
    using State = SState<CZp>;

    // The participant record is copied; the descriptor builds the model; the
    // parameter block is kept by pointer (it must outlive the fighter).
    CZp(ApTask* parent, const SZpParticipant& participant, const SCharaModelDesc& desc, const SZpParam* param);
    ~CZp() override;

    // Task steps: input and gun (phase 1), the frame (phase 2), the model
    // into layer 4 with its shadows (phase 3), the attachment list (phase 4).
    void Prepare() override;
    void Main() override;
    void Draw() override;
    void Finish() override;

    // Second-phase set-up after the manager built the fighter: the
    // controller of the participant's controller type, then the attachments.
    virtual void Init();
    // Puts the fighter back into play for a bout.
    virtual void Restart(const SZpRestart& record);
    void RestartStored() { Restart(m_RestartRecord); }

    // --- Actions: n in 0-83 calls action n; anything else does nothing.
    void RequestAction(int32_t n);
    virtual void ActionNone() {}
    virtual void RequestMoveCurrent();
    virtual void RequestMoveNear();
    virtual void RequestMoveNext();
    virtual void RequestMoveLoop();
    virtual void RequestMoveTurn();
    virtual void RequestMoveHide();
    virtual void RequestBaseStart();
    virtual void RequestBaseAppear();
    virtual void RequestBaseAttack();
    virtual void RequestBaseHide();
    virtual void QueueBaseAppear();
    virtual void RequestBaseWait();
    virtual void RequestBaseDamage();
    virtual void RequestMoveDamage();
    virtual void RequestHideTable();
    virtual void RequestSlideStart();
    virtual void RequestGoOffGuard();
    virtual void RequestGoOffStart();
    virtual void RequestGoOffRecover();
    virtual void RequestGoOffSmall();
    virtual void RequestGoOffSpin();
    virtual void RequestGoOffWall();
    virtual void RequestHeadShot();
    virtual void RequestJumpAttack();
    virtual void RequestJumpDefense();
    virtual void RequestCounterAttack();
    virtual void RequestCounterDefense();
    virtual void RequestStep();
    virtual void RequestSideStep();
    virtual void RequestSideStepMove();
    virtual void RequestZoom();
    virtual void RequestQuickZoomStart();
    virtual void BeginCraneRide();
    virtual void RequestCraneFall();
    virtual void RequestCraneReady();
    virtual void RequestCraneAttack();
    virtual void RequestCraneDefense();
    virtual void RequestCraneDamage();
    virtual void RequestBaseStartRestricted();
    virtual void BeginCarRide();
    virtual void RequestCarWait();
    virtual void RequestCarDamage();
    virtual void RequestCarLose();
    virtual void RequestBaseStartQuiet();
    virtual void RequestBaseRestart();
    virtual void ClearActionQueue();
    virtual void RequestLoseNormal();
    virtual void RequestLoseGoOff();
    virtual void RequestLoseGoOffWall();
    virtual void RequestLoseGoOffWallFix();
    virtual void RequestLoseHeadShot();
    virtual void RequestLoseTimeOut();
    virtual void RequestLoseFall();
    virtual void SetLost();
    virtual void RequestVanish();
    virtual void RequestReloadAtBase();
    virtual void StartEffectA();
    virtual void ClearEffectA();
    virtual void StopEffectA();
    virtual void StartEffectB();
    virtual void ClearEffectB();
    virtual void StopEffectB();
    virtual void RefreshBase();
    virtual void StartLoopEffect();
    virtual void StopLoopEffect();
    virtual void RequestTutorial();
    virtual void RequestBaseStartNoArea();
    virtual void RequestBaseStartEffect();
    virtual void StoreForward();
    virtual void Action70() {}
    virtual void Action71() {}
    virtual void Action72() {}
    virtual void RequestRopeWaitAt();
    virtual void RequestRopeWait();
    virtual void RequestRopeDamage();
    virtual void RequestBaseStartFree();
    virtual void RequestKibakuStart();
    virtual void RequestKibakuEnd();
    virtual void StartSideEffect();
    virtual void StopSideEffect();
    virtual void RequestBaseStartPlain();
    virtual void RequestBaseStartMarked();
    virtual void ChangeNoteNone();

    // --- State records and handler groups. Groups 1-60 are the action
    // states; the note and reload states follow.
    static constexpr int32_t kNoteNone = 61, kNoteGimmick = 62, kNoteFreeze = 63;
    static constexpr int32_t kReloadWait = 64, kReloadStart = 65, kReloadEnd = 66, kReloadBack = 67;
    static constexpr int32_t kGroupCount = 68;
    // The record of a state id or group; "None" for ids without a record.
    static const State& StateRecord(int32_t group);
    // The four handlers of a group; a subclass overrides a state by its group.
    virtual void StateStart(int32_t group);
    virtual void StateCheck(int32_t group);
    virtual void StateLoop(int32_t group);
    virtual void StateEnd(int32_t group);

    // --- Entries and exits of the action states (zp_state_entries*). The
    // handler groups dispatch to these; the unnamed states 6, 16, 43 and 57
    // are reached by forwarding. Each entry plays its motion on channel 0,
    // sets up the mover and its sounds; a state whose cover is missing
    // skips the steps that need it (one debug line).
    void BaseStart_Start();
    void BaseWait_Start();
    void BaseAppear_Start();
    void BaseAttack_Start();
    void BaseHide_Start();
    void State6_Start();
    void State6_End();
    void MoveCurrent_Start();
    void MoveNext_Start();
    void MoveNear_Start();
    void MoveRecover_Start();
    void MoveLoop_Start();
    void MoveHide_Start();
    void MoveTurn_Start();
    void MoveTurnSoon_Start();
    void HeadShot_Start();
    void State16_Start();
    void GoOffGuard_Start();
    void GoOffStart_Start();
    void GoOffStart_End();
    void GoOffEnd_Start();
    void GoOffEnd_End();
    void GoOffDown_Start();
    void GoOffRecover_Start();
    void GoOffRecover_End();
    void GoOffWall_Start();
    void GoOffSmall_Start();
    void GoOffSpin_Start();
    void MoveDamage_Start();
    void Step_Start();
    void SideStep_Start();
    void JumpAttack_Start();
    void CounterAttack_Start();
    void JumpAttackEnd_Start();
    void JumpDefense_Start();
    void CounterDefense_Start();
    void Zoom_Start();
    void QuickZoomStart_Start();
    void QuickZoomStart_End();
    void QuickZoomLoop_Start();
    void QuickZoomEnd_Start();
    void CraneAttack_Start();
    void CraneDefense_Start();
    void CraneDamage_Start();
    void CarWait_Start();
    void CarDamage_Start();
    void State43_Start();
    void LoseFix_Start();
    void LoseNormal_Start();
    void LoseTimeOut_Start();
    void LoseFall_Start();
    void LoseFaceUp_Start();
    void Tutorial_Start();
    void Vanish_Start();
    void HideTable_Start();
    void SlideStart_Start();
    void SlideLoop_Start();
    void SlideEnd_Start();
    void SlideEnd_End();
    void RopeWait_Start();
    void RopeDamage_Start();
    void KibakuStart_Start();
    void KibakuLoop_Start();
    void KibakuEnd_Start();
    // The motion-phase holder takes the motion: phase 1, elapsed 0.
    void HoldMotion(const SZpMotionPhases& motion);
    const SZpMotionPhases& GetHeldMotion() const { return m_HeldMotion; }
    // The bout is over for this fighter: no more round reactions, no damage
    // and no input.
    void EndRoundClear();
    // Queues the two lose motions on channel 0 and stops the fighter.
    void PlayLoseMotion(const SMotionRef& first, const SMotionRef& second, float fade);
    void SetLoseFlagsOn();
    // Plays sound-effect entry 0 and fills the magazine when it is not full.
    void RefillAmmo();
    // Sound-effect entry n on the game's effect player at the side's volume.
    void PlaySe(int32_t n);
    // Whether the current base's hide point is nearer to the player's view
    // camera than named point 2 (0 without a base or camera).
    int32_t IsHidePointNearer();
    int32_t GetStance() const { return m_BaseTurnMode; }
    int32_t GetPreviousCoverSide() const { return m_PrevCoverSide; }
    int32_t GetKnockKind() const { return m_KnockKind; }
    const xgVec3& GetKnockTarget() const { return m_KnockTarget; }
    float GetKnockSpeed() const { return m_KnockSpeed; }
    float GetTimerLength() const { return m_StateTimeLimit; }
    int32_t GetLoopSelector() const { return m_RunSelector; }
    int32_t GetTurnSideWord() const { return m_TurnSideWord; }
    int32_t GetLoseMark() const { return m_EventWord; }
    int32_t IsFollowingBaseRotation() const { return m_Riding; }
    int32_t IsInputAccepted() const { return m_ControlEnable; }
    int32_t GetAuxFlag() const { return m_AuxFlag; }
    int32_t GetAppearYaw() const { return m_AppearYaw; }
    int32_t GetZoomPhaseWord() const { return m_ZoomPhaseWord; }
    int32_t GetFiringHold() const { return m_Aiming; }

    // --- Note machine (zp_note): notices a target cover once per cover
    // and the player's extra object; shows the note mark meanwhile.
    void InitNote();
    void NoteNone_Start();
    void NoteNone_Loop();
    void NoteGimmick_Start();
    void NoteGimmick_Loop();
    void NoteGimmick_End();
    void NoteFreeze_Start();
    void NoteFreeze_Loop();
    void NoteFreeze_End();
    void MakeNoteMarker();
    CZpNoteMark* GetNoteMarker() const { return m_NoteMarker; }
    float GetNoteTime() const { return m_NoteTime; }
    int32_t GetNoteTableSize() const { return m_NoteTableSize; }
    // 1 once the cover of that hide id was noted; 0 for ids past the table.
    int32_t IsCoverNoted(int32_t hideId) const;

    // --- Frame steps.
    int32_t CheckTransitions();
    int32_t CheckRoundResult();
    int32_t CheckQuickZoom();
    virtual int32_t TransitionHook() { return 0; }
    virtual void CopyInput();
    virtual void UpdatePedalDirections();
    virtual void UpdateMorph();
    void UpdateFade();
    void UpdateNoteMachine() { m_NoteMachine.Update(); }
    void UpdateReloadMachine();

    // --- Aim tracking and pose (step 7 of the frame). The upper body turns
    // toward the point under the gun: a pick on every third frame of the
    // fighter's slot, a smoothed follower every frame, two aim angles
    // relative to the facing and four aim-pose channels (1-4) over channel 0.
    void UpdateAim();
    void UpdateAimTarget();
    void UpdateAimAngles();
    void PlayAimPose();
    // The aim table of an aim kind (the aim grid getters by their slots).
    const SZpAimGrid* GetAimTable(int32_t aimKind) { return GetAimGrid(aimKind); }
    const float* GetAimAngles() const { return m_AimAngles; }  // elevation, heading, third, weight
    int32_t GetAimTurnMode() const { return m_AimTurnMode; }
    int32_t IsAimBlending() const { return m_AimBlend; }
    int32_t GetRawAimHeading() const { return m_RawAngles[1]; }
    int32_t IsAimTargetHit() const { return m_AimTargetHit; }
    uint32_t GetAimedKey() const { return m_AimedKey; }
    const xgVec3& GetAimTarget() const { return m_AimTarget; }
    const xgVec3& GetAimSmoothed() const { return m_AimSmoothed; }
    int32_t IsFirePoseActive() const { return m_FirePose; }

    // --- The action phase timer: phase 1 + the number of leading
    // thresholds the time has reached (4 past all three); then time += dt.
    void UpdatePhaseTimer();
    void SetPhaseTimer(const float thresholds[3]);
    float GetPhaseTime() const { return m_PhaseTimer.time; }

    // --- Check and loop handlers of the knock-back, lose, jump, quick-zoom
    // and ride states (their start and end handlers come with the others).
    void LoopHeadShot();
    void LoopKnockFlight();
    void CheckGoOffEnd();
    void LoopGoOffEnd();
    void LoopDown();
    void LoopPhaseAdvance();
    void LoopGoOffWall();
    void LoopGoOffSmall();
    void LoopLoseNormal();
    void LoopLoseFall();
    void MarkDefeat();
    void CheckJump();
    void LoopJump();
    void LoopJumpAttackEnd();
    void LoopJumpDefense();
    void LoopQuickZoomStart();
    void LoopQuickZoomLoop();
    void LoopQuickZoomEnd();
    void CheckCraneAttack();
    void CheckCraneDefense();
    void LoopCraneAim();
    void AdvanceAtMotionEnd();
    // Action sound entry i (0 none) at the side's volume.
    void PlayActionSound(int32_t entry);

    // --- Check and loop handlers of the base states (zp_state_base). A
    // current base that has gone counts as no cover: the steps that read it
    // are skipped.
    // Not aiming: back to the stand point from beyond 30.0, else hide (1
    // when it issued an action).
    int32_t CheckReturnToCover();
    void CheckBaseWait();
    void LoopBaseWait();
    void CheckBaseAppear();
    void LoopBaseAppear();
    void CheckBaseHide();
    void LoopBaseHide();
    void CheckBaseDamage();
    void CheckZoom();
    void LoopZoom();
    void CheckHideTable();
    void LoopHideTable();
    void CheckKibaku();
    void CheckKibakuLoop();
    void LoopKibakuLoop();
    // The reload mode at a base: 1 when the nearest base is in hide group B.
    int32_t GetBaseReloadMode();
    // Asks for a reload (mode 1 at a group-B base, the stand record's kind);
    // the reload machine decides.
    virtual void RequestReload(int32_t mode);

    // --- Check and loop handlers of the move states (zp_state_move).
    // The nearest base on the cover side becomes current, the side taken
    // from the fighter's place at it.
    void SelectBaseOnSide();
    // The neighbour on the cover side (else the current base) becomes current.
    void SelectNextBaseOnSide();
    // An inactive (or gone) base within 30.0: another base or a turn (1).
    int32_t CheckBaseLost();
    // Follows the cover chain while the pedal toward the cover side is held;
    // re-anchors the run when the sight line breaks or the pedal is let go.
    void TrackCoverWhileMoving();
    // Path done and within 10.0 of the stand point: lean out or hide (1).
    int32_t CheckArrival();
    void CheckMove();
    void CheckMoveLoop();
    void LoopMoveLoop();
    void CheckMoveHide();
    void LoopMoveTurn();
    void CheckMoveDamage();
    void CheckStep();
    void CheckSideStep();
    void LoopSideStep();
    void CheckVanish();
    void LoopVanish();
    void LoopSlideLoop();
    int32_t GetStoredDoublePress() const { return m_StoredDoublePress; }
    float GetStateTimeLimit() const { return m_StateTimeLimit; }
    int32_t GetHitPoseEnable() const { return m_HitPoseEnable; }
    int32_t GetStateFlag() const { return m_StateFlag; }
    int32_t GetStateCounter() const { return m_StateCounter; }
    float GetStateTimer() const { return m_StateTimer; }
    int32_t GetCameraWord() const { return m_CameraWord; }
    // The hold flag the cameras read: 1 from construction, cleared 30
    // frames into "CZp::LoseFall" (the camera word).
    int32_t GetHoldFlag() const { return m_CameraWord; }
    // 1 when the pose word is 1: the match start then shows the posed
    // motion of this fighter. Nothing in the game writes the word, so it
    // keeps its start value 0.
    int32_t TestPoseFlag() const { return m_PoseWord == 1 ? 1 : 0; }
    void SetPoseWord(int32_t word) { m_PoseWord = word; }
    int32_t GetZoomRequest() const { return m_ZoomRequest; }

    // --- The route between bases (zp_route), step 6 of the frame while
    // moving: the route from the move target along the chain to the current
    // base, around walls, handed to the mover; the steering point is the
    // mover's facing point.
    void UpdateMove();
    // Move target := the own position, path distance, attack move and route
    // mode cleared, then UpdateMove once.
    void ResetRoute();
    // Plans the route anew toward the move target (path distance, attack
    // move and route mode cleared) and returns its start yaw: the heading
    // from `start` to the route's steering point. PlanRoute starts at the
    // fighter's position.
    int32_t PlanRouteFrom(const xgVec3* start);
    int32_t PlanRoute();
    void BuildBaseRoute();
    void BuildBaseRouteDirect();
    CZpRoute& GetRoute() { return m_Route; }
    const xgVec3& GetSteerPoint() const { return m_SteerPoint; }  // floor space
    float GetSteerPathWord() const { return m_SteerPathWord; }
    float GetRoutePathDistance() const { return m_PathDistance; }
    int32_t IsAttackMove() const { return m_AttackMove; }
    int32_t GetRouteMode() const { return m_RouteMode; }
    void SetRouteMode(int32_t mode) { m_RouteMode = mode; }
    int32_t GetPlannerSide() const { return m_PlannerSide; }

    // --- Position (floor space through the manager's base matrices).
    void CalcPosition(xgVec3* out) override;
    void SetPosition(const xgVec3* world);
    virtual void GetWorldMatrix(xgMatrix* out);
    void SetFloor(int32_t index);
    void ToBaseFloorSpace(xgVec3* out, const xgVec3* world);
    void StorePrevPosition() { CalcPosition(&m_StartPosition); }
    bool IsGravityOn() const;

    // --- Ground, walls and areas (stage groups 1 and 2, the area world).
    // The ground step, then the wall step; they set the grounded and the
    // wall-contact flags.
    void UpdateGround();
    void UpdateWalls();
    // How far the body hangs below the root: the motion's root height while
    // the foot-offset rule holds, raised to the lowest probe's depth.
    float GetFootOffset();
    // The floor below a point, falling back to height 0 (answers 1).
    int32_t ProbeFloor(const xgVec3* point, xgVec3* out, xgVec3* normal);
    // The 16 body probes; the kinds give their own skeleton's.
    virtual const SZpProbe* GetProbePoints();
    // The floor snap instead of the floor ray (never for the boss).
    virtual bool UsesProbeHeight() const;
    bool UsesFootOffset() const;
    // Whether probes 12 and 13 take part in the wall step.
    bool UsesProbes12And13() const;
    // Sideways sign of the route planner's side: 0 gives -1, 1 gives +1.
    float GetPlannerSideSign() const;
    // The area codes at the position raised by 5 (Prepare, first step).
    void UpdateAreaCodes();
    int32_t IsWallContact() const { return m_WallContact; }

    // --- Queries on the current action state's attribute word.
    // Every attribute query reads the state id through GetActionStateId, so
    // a fighter that reports ids of its own (the boss) answers by those;
    // only the queries on the previous state read the action machine.
    virtual int32_t GetActionStateId() const { return m_ActionMachine.GetId(); }
    uint32_t GetStateAttr() const { return ZpStateAttr(GetActionStateId()); }
    static uint32_t GetStateAttr(int32_t id) { return ZpStateAttr(id); }
    bool HasAttr(uint32_t bits) const { return (GetStateAttr() & bits) != 0; }
    bool IsBaseState() const { return HasAttr(ZP_ATTR_BASE); }
    bool IsMoving() const { return HasAttr(ZP_ATTR_MOVING); }
    bool IsDamaged() const { return HasAttr(ZP_ATTR_DAMAGED); }
    bool IsKnockedBack() const;
    bool IsWaiting() const { return HasAttr(ZP_ATTR_WAITING); }
    bool IsDown() const { return HasAttr(ZP_ATTR_DOWN); }
    bool IsBaseAction() const { return HasAttr(ZP_ATTR_BASE_ACTION); }
    bool IsHiding() const { return HasAttr(ZP_ATTR_HIDING); }
    bool IsCraneState() const { return HasAttr(ZP_ATTR_CRANE); }
    bool IsStateTimeRunning() const;
    virtual bool IsAimPosture() const;
    virtual bool IsExposed() const;
    virtual bool IsZoomCondition() const;
    // Whether the fighter may zoom at all (the zoom target controller asks).
    int32_t IsQuickZoomEnabled() const { return m_QuickZoomEnable; }
    virtual bool CanGuard() const;
    virtual int32_t IsHitPoseAllowed() const;
    bool IsQuickZoom() const;
    virtual bool IsZoom() const { return GetActionStateId() == ZP_ST_ZOOM; }
    bool IsVanishing() const { return GetActionStateId() == ZP_ST_VANISH; }
    bool IsSlideState() const;
    bool IsSlideEdge() const;
    virtual bool CanVanish() const;
    bool IsHitReacting() const;
    bool IsAttacking() const;
    bool IsShowingSelf() const;
    bool IsOpaque() const;
    bool IsInReloadStart() const { return m_ReloadMachine.IsState(StateRecord(kReloadStart)); }
    bool IsNoteGimmick() const { return m_NoteMachine.IsState(StateRecord(kNoteGimmick)); }
    bool IsNoteFreeze() const { return m_NoteMachine.IsState(StateRecord(kNoteFreeze)); }
    virtual bool CanChangeBase() const { return m_BaseChangeEnable != 0; }
    // The same predicates under the names the damage and controller code
    // uses: one attribute table, one body each.
    bool IsApproaching() const { return IsStateTimeRunning(); }
    bool IsActionReady() const { return IsAimPosture(); }
    bool IsWaitingAtBase() const { return IsZoomCondition(); }
    bool IsAimingPosture() const { return IsExposed(); }
    int32_t CanFlinch() const { return IsHitPoseAllowed(); }
    bool CanStagger() const { return CanGuard(); }
    bool WasBaseState() const { return (ZpStateAttr(m_ActionMachine.GetPreviousId()) & ZP_ATTR_BASE) != 0; }
    bool WasMoving() const { return (ZpStateAttr(m_ActionMachine.GetPreviousId()) & ZP_ATTR_MOVING) != 0; }
    bool IsDefenceState() const { return HasAttr(ZP_ATTR_DEFENSIVE_JUMP); }
    bool IsBodyAttackState() const { return HasAttr(ZP_ATTR_BODY_ATTACK); }
    bool IsDamageActionState() const { return HasAttr(ZP_ATTR_RIDING); }
    // 1 when flag is 1 and the previous state was "CZp::MoveHide" or one at
    // a base.
    bool WasEnteredFromBase(int32_t flag) const;

    // --- Damage classification and rates.
    virtual int32_t ClassifyDamage(int32_t type, int32_t part, int32_t kind);
    virtual float GetDamageRate(int32_t level);
    virtual bool IsHeadShot(int32_t part) const { return part == 2 && !IsKnockedBack(); }
    virtual int32_t GetViewMode();
    virtual float GetShotPowerFactor() { return GetViewModeFactor(GetViewMode()); }
    virtual float GetViewModeFactor(int32_t mode);
    static int32_t GetViewModeOfHitBody(int32_t key);
    int32_t GetStaggerLevel() const;

    // --- Gun. Once per frame in phase 1 the gun step decides aiming, the
    // screen third, the aim ramp and whether a shot leaves the gun.
    void UpdateGun();
    // Fires by the weapon kind; 1 when a shot left the gun.
    int32_t FireGun();
    // 1 when the state, the bullets, the aim and the reload allow a shot now.
    int32_t CanShoot() const;
    // Bullets of the fighter's player in the player status.
    int32_t GetAmmo() const;
    // Sets them; a full magazine instead while ammunition is infinite.
    void SetAmmo(int32_t n);
    int32_t GetMagazineSize() const;
    // Drops any queued reload; "CZp::ReloadWait" becomes pending.
    void RequestReloadWait();
    // Fire motion, muzzle effect and shell casing on one attachment.
    void FireShotEffects(int32_t attachment);
    // Attachment slot 0 (the gun) or 1; null when empty.
    CZpAttach* GetAttachment(int32_t i) const { return i == 0 || i == 1 ? m_Attachments[i] : nullptr; }
    // Gun motion `index` on each gun attachment present (none: nothing).
    void PlayGunMotion(int32_t index);
    // Gun motion `index` on the first attachment only (the appear motion).
    void PlayFirstGunMotion(int32_t index);
    // Slot i (0 or 1) = a; the removal clears the slot only when it holds a.
    void SetAttachment(int32_t i, CZpAttach* a);
    void RemoveAttachment(int32_t i, CZpAttach* a);
    void ClearAttachmentSlots() { m_Attachments[0] = m_Attachments[1] = nullptr; }
    // Whether the model draws with alpha, and the alpha; attachments follow.
    bool IsModelAlphaDrawn() const { return m_Model.GetAlphaMode() != 0; }
    float GetModelAlpha() const { return m_Model.GetAlpha(); }

    // --- Fighter effects (zp_effect): the first always, the second only when
    // the kind names one; null when it could not be made.
    CZpEffect* GetFighterEffect(int32_t i) const { return i == 0 || i == 1 ? m_Effects[i] : nullptr; }
    // The effect switch of effect module 5400: the first effect on or off.
    virtual void SwitchEffectOn();
    virtual void SwitchEffectOff();

    // --- Reload machine (zp_reload): an upper-body motion on channel 5 faded
    // in over the action; the magazine refills at its end, then the arms
    // return. Kind 1 reads the stand record and gun motion 5 (RequestReload,
    // declared with the base states).
    // "CZp::ReloadWait" at once, channel 5 blending by weight.
    void SetReloadWait();
    const SZpReloadParam* GetReloadMotion();
    int32_t IsReloadEnabled() const { return m_ReloadEnable; }
    void SetReloadEnabled(int32_t value) { m_ReloadEnable = value; }
    // Words the game flow writes to script a bout: the second play switch
    // (cleared when a match ends and for a fighter parked off the stage) and
    // the tutorial's script word (set for its zoom and counter-shot lessons).
    void SetPlaySwitch2(int32_t value) { m_PlaySwitch2 = value; }
    int32_t GetPlaySwitch2() const { return m_PlaySwitch2; }
    void SetScriptWord(int32_t value) { m_ScriptWord = value; }
    // The four cover-side words (cover side and the held, pressed and
    // double-press pedal directions) to 2, the last pressed direction and
    // the time since it to 0.
    void ResetCoverSides();
    // Opacity 1.0 and the fade hold at the character's fade hold time.
    void ResetFade();
    // The fade hold at the character's fade hold time.
    void ResetFadeDelay();
    // The zoom request and the zoom-held word 0.
    void ClearZoomWords() { m_ZoomRequest = m_ZoomHeld = 0; }
    // The steering point, move target and start-of-frame position back to
    // the origin, the velocity to rest.
    void ResetMoveVectors();
    // The cached world position, refreshed from the mover first.
    const xgVec3* GetPosition();
    int32_t GetScriptWord() const { return m_ScriptWord; }
    int32_t GetReloadKind() const { return m_ReloadMode; }
    float GetReloadTime() const { return m_ReloadTime; }
    virtual void ReloadWaitStart();
    virtual void ReloadStartStart();
    virtual void ReloadStartLoop();
    virtual void ReloadEndLoop();
    virtual void ReloadBackStart();
    virtual void ReloadBackLoop();
    virtual void ReloadBackEnd();
    // Runs the reload group's handler `which` (0 start, 1 check, 2 loop,
    // 3 end); false for any other group.
    bool ReloadHandler(int32_t group, int32_t which);

    // --- Stagger, wounds, combo and hit effects (zp_stagger).
    // Body-part class 0-3 of a ZpBodyPart code, -1 for the others.
    virtual int32_t GetBodyPartClass(int32_t part);
    // Adds a gun record's stagger; the new value (0.0 and no change for
    // other types).
    virtual float AddStagger(const SZpDamage& record);
    // The csd divisor of class 0-3 (1.0 for others and for a zero divisor).
    virtual float GetPartStaggerRate(int32_t partClass);
    // Stagger strictly above the csd limit.
    virtual int32_t IsStaggerOver();
    // Adds to a part's damage; 1 when its wound level changed.
    int32_t AddPartDamage(int32_t part, int32_t value);
    static int32_t GetWoundLevel(int32_t value);
    void ClearPartDamage();
    void CountCombo();
    // Light flash, sound and effect of one hit.
    virtual void SpawnHitEffect(const SZpDamage& record, int32_t woundChanged);
    void SpawnDamageEffect(int32_t bank, int32_t item);
    virtual int32_t GetHitEffectFamily();
    // Band 0-3 of the stagger against the csd limit; a changed band moves
    // the stagger effect to its module.
    void UpdateStaggerBand();
    static int32_t GetStaggerBandOf(float ratio);
    int32_t GetStaggerBand() const { return m_StaggerBand; }
    int32_t GetPartDamage(int32_t part) const { return part >= 0 && part < 15 ? m_PartDamage[part] : 0; }
    int32_t GetPartWoundLevel(int32_t part) const { return part >= 0 && part < 15 ? m_WoundLevel[part] : 0; }
    // The csd stagger limit, 1.0 (said once) when the record gives 0.
    float GetStaggerLimit() const;
    float GetComboTime() const { return m_ComboWindow; }
    void SetInfiniteAmmo(int32_t value) { m_InfiniteAmmo = value; }
    int32_t IsAiming() const { return m_Aiming; }
    int32_t GetAimRegion() const { return m_AimRegion; }
    float GetAimRamp() const { return m_AimRamp; }
    int32_t IsShotThisFrame() const { return m_ShotThisFrame; }
    float GetCoolDown() const { return m_CoolDown; }
    int32_t GetBurstLeft() const { return m_BurstLeft; }

    // --- Shots, through the player's view camera (layer 4's camera and
    // screen where the view has no camera controller).
    // Fires at a screen point: picks, notifies the target, counts; 1 on a hit.
    virtual int32_t FireAt(int32_t x, int32_t y, int32_t attachment);
    virtual int32_t PickAtScreenPoint(int32_t x, int32_t y, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target);
    virtual int32_t PickAtScreenPointSelf(int32_t x, int32_t y, SCollHit* hit, CCollShotTarget** target);
    virtual int32_t PickAlongRay(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target);
    virtual int32_t PickAlongRaySelf(const SCollRay* ray, SCollHit* hit, CCollShotTarget** target);
    virtual void SpawnShotLine(int32_t attachment);
    // The ray through the controller's current screen point.
    virtual void GetAimRay(xgVec3* origin, xgVec3* direction);
    // The kind makes its gun attachments here (set-up, after the controller).
    virtual void CreateAttachments();
    // The record of a shot of the fighter's weapon kind: skip its own hit
    // body, its unique id, the kind's damage type and csd damage x attack rate.
    void MakeShotRecord(SShotRecord* out);
    // Flag and point of this frame's hit; counts the shot and, for a fighter
    // or a stage object that counts, the hit (answered).
    int32_t SetShotHit(const xgVec3* point, CCollShotTarget* target);
    static int32_t IsCountedTarget(CCollShotTarget* target);
    // Counted hits / picked shots; 0.0 while either is 0.
    float GetHitRatio() const;
    int32_t GetPickedShots() const { return m_ShotsFired; }
    int32_t GetCountedHits() const { return m_ShotHits; }
    // Marks a shot for the controller's recoil (the gun step sets it).
    void SetShotFired() { m_ShotFired = 1; }
    int32_t IsShotFired() const { return m_ShotFired; }
    CZpCtrl* GetController() const { return m_Ctrl; }

    // --- Damage. The list fills in phase 1 (every fighter fires there),
    // resolves in phase 2 and empties in phase 4.
    virtual void UpdateDamage();
    virtual void ProcessDamage();
    // 1 when the frame's damage requested a reaction action.
    virtual int32_t CheckDamageReaction();
    virtual void ResetDamage();
    virtual void ClearDamage();
    bool IsDamageIgnored(int32_t type) const;
    // Action 13 from states 3, 4, 5 and 25, else 14.
    void RequestDamageMotion(const SMotionRef& motion);
    virtual SMotionRef GetFlinchMotion();
    virtual int32_t IsGuarding() { return 0; }
    void SetDamageAccept(int32_t value) { m_Hittable = value; }
    // The input-accept flag (the control enable) and the aiming flag.
    void SetInputAccept(int32_t value) { m_ControlEnable = value; }
    void SetAimFlag(int32_t value) { m_Aiming = value; }
    int32_t IsDamageAccepted() const { return m_Hittable; }
    void SetDamageEnable(int32_t value) { m_DamageEnable = value; }
    const SZpDamageResult* GetDamageResult() const { return &m_DamageResult; }
    const SZpDamageResult& GetSavedReaction() const { return m_SavedReaction; }
    int32_t GetDamageCount() const { return m_DamageCount; }
    const SZpDamage* GetDamageEntry(int32_t i) const { return i >= 0 && i < m_DamageCount ? &m_Damage[i] : nullptr; }
    int32_t IsDamageResolved() const { return m_DamageResolved; }
    int32_t IsOneHit() const { return m_RestrictedDamage; }
    float GetStagger() const { return m_Stagger; }
    float GetDamageGauge() const { return m_DamageHeat; }
    float GetFlinchTime() const { return m_HitPoseTime; }
    float GetFlinchWeight() const { return m_HitPoseWeight; }
    // Faces 0-6; a face is replaced only by one of higher priority.
    void SetFace(int32_t face);
    void RaiseFace(int32_t face);
    static int32_t GetFacePriority(int32_t face);
    void ResetFace() { SetFace(0); }
    int32_t GetFace() const { return m_Face; }

    // --- Parameters the character kinds give (0: none, weapon kind 0).
    virtual uint32_t GetSeId(int32_t) { return 0; }
    virtual uint32_t GetVoiceId(int32_t) { return 0; }
    virtual uint32_t GetActionSe(int32_t) { return 0; }
    virtual int32_t GetWeaponKind() { return 0; }
    // Voice entry i on the fighter's own sound player, at the side's volume.
    void PlaySound(int32_t i);
    // 1.0 for side 0, 0.8 for the others.
    float GetSoundVolume() const { return m_Participant.side == 0 ? 1.0f : 0.8f; }

    // --- Parameter tables (zp_params): the constant rows the states read,
    // in the order of their slots; the character kinds replace the getters
    // whose rows differ. "By side" getters answer the row of the cover side
    // (0-2); angle-band getters the band of the angle, from one table for
    // negative angles and one for the others.
    virtual const SMotionRef* GetBaseMotionB();
    virtual const SMotionRef* GetBaseMotion();
    virtual const SZpMotionLength* GetHideTableMotion();
    virtual const SMotionRef* GetSlideMotions();  // by side: start, loop, end
    virtual const SMotionRef* GetAppearMotionA();
    virtual const SMotionRef* GetAppearMotionB();
    virtual const SMotionRef* GetAppearMotionSide();
    virtual const SMotionRef* GetAppearMotionC();
    virtual const SMotionRef* GetHideMotionA();
    virtual const SMotionRef* GetHideMotionB();
    virtual const SMotionRef* GetHideMotionSide();
    virtual const SMotionRef* GetHideMotionC();
    virtual const SZpMotionFI* GetTurnMotion(int32_t angle);
    virtual const SZpMotionFI* GetTurnMotionBand1(int32_t angle);  // bands 0-4
    virtual const SZpMotionFI* GetTurnMotionBand2(int32_t angle);  // bands 0-4
    virtual const SZpMotionFI* GetTurnMotionBand3(int32_t angle);  // bands 0-2
    virtual const SZpMotionIF* GetCoverTurnMotion();               // by side
    virtual const SZpMotionIF* GetCoverTurnMotionA();
    virtual const SZpMotionIF* GetCoverTurnMotionB();
    virtual const SMotionRef* GetHideMoveMotionA();
    virtual const SMotionRef* GetHideMoveMotionB();
    virtual const SMotionRef* GetHideMoveMotionSide();
    virtual const SMotionRef* GetMoveTurnMotion();
    // The run record of a move: under low cover the cover-side record, else
    // by the run selector the A (1) or the B (0) record.
    const SZpMotionIF* GetRunMotion(int32_t lowCover, int32_t selector);
    virtual const SMotionRef* GetCraneMotions();  // twelve: four triples
    virtual const SZpReloadParam* GetReloadParamStand();
    virtual const SZpReloadParam* GetReloadParam();
    virtual const SZpMotionPhases* GetJumpAttackMotion(int32_t flag);
    virtual const SZpMotionPhases* GetJumpDefenseMotion();
    virtual const SZpMotionPhases* GetCounterMotion();
    virtual const SZpEffectRef* GetJumpDefenceEffect();
    virtual const SMotionRef* GetCarWaitMotion();
    virtual const SZpMotionFI* GetCarDamageMotion();
    // Which aim grid the aim pose reads: 5 sliding, 1-3 moving, 4 or 0 in a
    // quick zoom, else 0.
    virtual int32_t GetMoveKind();
    virtual const SZpAimGrid* GetAimGrid0();
    virtual const SZpAimGrid* GetAimGrid1();
    virtual const SZpAimGrid* GetAimGrid3();
    virtual const SZpAimGrid* GetAimGrid2();
    virtual const SZpAimGrid* GetAimGridSpare1();
    virtual const SZpAimGrid* GetAimGridSpare2();
    virtual const SZpAimGrid* GetAimGrid4();
    virtual const SZpAimGrid* GetAimGrid5();  // by side
    // The aim grid of a move kind (0-5; any other reads grid 0).
    const SZpAimGrid* GetAimGrid(int32_t moveKind);
    virtual const SZpEffectParam* GetEffectParam1();
    virtual const SZpEffectParam* GetEffectParam2();  // negative: none
    virtual const SZpHeadShotParam* GetHeadShotParam();
    virtual const SZpMotionPhases* GetKnockMotionsA();  // four
    virtual const SZpMotionPhases* GetKnockMotionsB();  // four
    virtual const SMotionRef* GetGuardMotion();
    virtual const SZpMotionFI* GetState16Motion();
    virtual const SZpEffectRef* GetDamageParamTable(int32_t type);
    virtual const SZpEffectRef* GetRecoverEffect();
    virtual const SZpMotionPhases* GetSpinMotion();  // by side
    virtual const SZpMotionPhases* GetSmallMotion();
    virtual const SMotionRef* GetKibakuMotions();  // by side: start, loop, end
    virtual const SZpMotionFI* GetFlinchMotion0();
    virtual const SMotionRef* GetFlinchMotionStand(int32_t index);  // flinch index 0-14
    // angle: the signed 16-bit difference between the facing and the
    // direction to the shooter; beyond 90 degrees the shot came from behind.
    virtual const SMotionRef* GetFlinchMotionTurn(int32_t index, int32_t angle);
    virtual const SMotionRef* GetFlinchMotionLow(int32_t index);
    virtual const SMotionRef* GetQuickZoomMotion(int32_t index, int32_t flag);
    virtual const SMotionRef* GetLoseTimeOutMotion();
    virtual const SMotionRef* GetLoseFaceUpMotions();  // two
    virtual const SMotionRef* GetLoseNormalMotions();  // two
    virtual const SMotionRef* GetVanishMotion();
    virtual const SZpStepParam* GetStepParam();
    virtual const SZpMotionPhases* GetSideStepMotion();      // cover side 0 or other
    virtual const SZpMotionPhases* GetSideStepMoveMotion();  // cover side 0 or other
    // At a group-A cover the fighter faces away from its target.
    virtual int32_t IsSideTurnCover() { return 1; }
    virtual int32_t IsReverseFacing() { return 0; }
    virtual const SMotionRef* GetSpareMotion();
    // The stagger effect of the fighter's side (side 0 or the others).
    virtual const SZpEffectRef* GetStaggerEffectParam();
    virtual int32_t IsSpecialState() { return 0; }
    // Stand-pose turn pairs, rows 0-2 (row 1 at group-B covers); the stand
    // parameters of a cover mode are the same rows.
    virtual const SZpTurnParam* GetTurnParams(int32_t index);
    const SZpTurnParam* GetStandParam(int32_t mode) { return GetTurnParams(mode); }
    // The signed 16-bit difference b - a, moved into 0..0xFFFF for side 1
    // and into -0xFFFF..0 for side 0; side 2 keeps it.
    static int32_t SideAngleDiff(int32_t a, int32_t b, int32_t side);
    // The motion-channel combination list and channel 0's weight.
    void SetupChannels() { ResetChannelCombine(); }
    TEffectTaskLoop* GetSideEffect() const { return m_SideEffect; }
    // The side-step record that the last side-step action copied.
    const SZpMotionPhases& GetSideStepParam() const { return m_SideStepParam; }

    // --- Accessors.
    const int32_t* GetCsdRecord() const;
    uint32_t GetUid() override { return m_Uid; }
    int32_t GetCharaType() const { return m_Participant.charaType; }
    int32_t GetPlayerNo() const { return m_Participant.playerNo; }
    int32_t GetSide() const { return m_Participant.side; }
    int32_t GetSlotNo() override { return m_Participant.slotNo; }
    int32_t GetVariation() const { return m_Participant.variation; }
    const SZpParticipant& GetParticipant() const { return m_Participant; }
    int32_t GetCoverSide() const { return m_CoverSide; }
    int32_t GetTeamIndex() const;
    int32_t IsVisible() const { return m_Visible; }
    void SetVisible(int32_t visible);
    SNetInput* GetInputRecord() { return &m_Input; }
    CCharaModel* GetModel() { return &m_Model; }
    // Poses the body from a full set of node matrices, one per skeleton
    // node (event scenes); the next model update poses it from its motions.
    void SetPose(const float* nodes) { m_Model.SetPose(nodes); }
    // The face morph's frame (held at the morph motion's end).
    void SetMorphFrame(float frame) { m_Model.SetMorphFrame(frame); }
    CZpMover* GetMover() { return &m_Mover; }
    CZpHitBody* GetHitBody() { return &m_HitBody; }
    int32_t GetFloorIndex() const { return m_FloorIndex; }
    int32_t GetBaseTurnMode() const { return m_BaseTurnMode; }
    int32_t GetActionPhase() const { return m_PhaseTimer.phase; }
    int32_t IsBaseRefresh() const { return m_RefreshBase; }
    int32_t IsLost() const { return m_Lost; }
    int32_t GetJumpMode() const { return m_JumpMode; }
    int32_t GetEventWord() const { return m_EventWord; }
    int32_t GetHitComboCount() const { return m_HitCombo; }
    void SetGuardEnable(int32_t enable) { m_GuardEnable = enable; }
    bool HasAreaCodes() const { return m_AreaHitEnable && m_AreaCodes.Count() != 0; }
    bool InArea(int32_t code) const;
    int32_t AddHitBodyRef() { return ++m_HitBodyRefs, 1; }
    int32_t ReleaseHitBodyRef() { return --m_HitBodyRefs, 1; }
    int32_t GetHitBodyRefs() const { return m_HitBodyRefs; }
    const SZpIntList* GetParamList2() const;
    int32_t GetParamListEntry(int32_t i) const;
    int32_t GetPointBone(int32_t i) const;
    void GetBonePosition(xgVec3* out, int32_t bone);
    void GetBonePositionOffset(xgVec3* out, int32_t bone, const xgVec3* offset);
    void GetNodeWorldMatrix(xgMatrix* out, int32_t node);
    void GetNodeLocalPosition(xgVec3* out, int32_t node);
    void GetNodeLocalMatrix(xgMatrix* out, int32_t node);
    void GetPointPosition(xgVec3* out, int32_t i) { GetBonePosition(out, GetPointBone(i)); }
    void GetPointMatrix(xgMatrix* out, int32_t i) { GetNodeWorldMatrix(out, GetPointBone(i)); }
    void GetPointLocalPosition(xgVec3* out, int32_t i) { GetNodeLocalPosition(out, GetPointBone(i)); }
    void GetPointLocalMatrix(xgMatrix* out, int32_t i) { GetNodeLocalMatrix(out, GetPointBone(i)); }
    virtual int32_t GetVisibilityPart(int32_t) { return -1; }
    virtual SMotionRef GetMorphRecord() { return SMotionRef{0, 0, 0}; }
    // The morph motion of face 0-6; all zero (no face motion) in the base.
    virtual SMotionRef GetFaceMotion(int32_t) { return SMotionRef{0, 0, 0}; }
    virtual bool HasFading() { return false; }
    float GetAlpha() const { return m_Alpha; }
    float GetFadeHold() const { return m_FadeHold; }
    int32_t GetShotHit() const { return m_ShotHit; }
    const xgVec3* GetHitPosition() const { return &m_HitPosition; }
    const xgVec3* GetMuzzlePosition() const { return &m_MuzzlePosition; }
    void StartZoom() { RequestZoom(); }
    void SetZoomHeld() { m_ZoomHeld = 1; }
    // The zoom camera's end: "CZp::Zoom" moves on at its next loop.
    void MarkZoomEnd() { m_ZoomHeld = 1; }
    int32_t GetZoomHeld() const { return m_ZoomHeld; }
    void GetAimOffsets(int32_t* out12) const;

    // --- Covers (zp_stand): the bases of the slot's chain, the stand record
    // and stand pose, the move paths, and the cover motions by hide group.
    // Sides and directions: 0 toward the next base, 1 the previous, 2 none.
    CGimBase* GetBase();
    CGimBase* FindBase(int32_t id);
    // The base nearest the point; for side 0 (1) the chain walked from it
    // to the next (previous) bases until the point lies on that side of
    // one; side 2 the nearest itself; null when the walk runs out.
    CGimBase* FindBaseToward(const xgVec3* point, int32_t side);
    CGimBase* FindBaseToward(int32_t direction);  // from the own position
    // For side 0 or 1 FindBaseToward from the own position when it finds a
    // base; else the base nearest the point.
    CGimBase* FindBaseNear(const xgVec3* point, int32_t side);
    // FindBaseNear from the own position (kind 2: the nearest of any side).
    CGimBase* FindNearestBase(int32_t kind);
    static CGimBase* GetNeighbourBase(CGimBase* base, int32_t direction, int32_t flag);
    static int32_t GetOppositeSide(int32_t side);
    // Cover side 0 gives -1, 1 gives +1, 2 gives 0.
    float GetSideSign() const;
    // Points through the inverse of the stand base matrix (start record
    // word 4) and back.
    void ToStandSpace(xgVec3* out, const xgVec3* world);
    void ToWorld(xgVec3* out, const xgVec3* stand);
    // The slide's two-point path from `from` to `to`, handed to the mover.
    void SlidePath(const xgVec3& from, const xgVec3& to);
    void MakeStandRecord(SZpStand* out, CGimBase* gimmick);
    void SetStandRecord(const SZpStand* record);
    const SZpStand& GetStandRecord() const { return m_Stand; }
    int32_t GetStandAngle() const { return m_StandAngle; }
    int32_t GetTargetHideId() const { return m_TargetHideId; }
    void SetStandTargetEnable(int32_t enable) { m_StandTargetEnable = enable; }
    // A world point onto the floor, lifted by turn pair `pair` and kept its
    // clearance away from the walls around the yaw (height: the lifted one).
    void AdjustPose(xgVec3* point, int32_t yaw, int32_t pair);
    // Where the fighter stands at the cover and which way it faces (world).
    void CalcStandPose(const SZpStand* record, xgVec3* point, int32_t* angle);
    void CalcStandPoseOnSide(const SZpStand* record, int32_t side, xgVec3* point, int32_t* angle);
    // --- Leaving and taking a base (zp_cover): pedal directions become
    // side steps, moves and jumps along the chain; placement puts the
    // fighter down at its current base.
    // 1 when it issued an action that leaves the base.
    int32_t CheckBaseChange();
    // 1 when a double press on the cover side issued a jump or a slide.
    int32_t CheckJumpToNextBase();
    // Aiming with at least one bullet and no reload starting.
    int32_t CanAttack() const;
    int32_t ChooseCoverSide();
    int32_t SideFromBase();
    int32_t IsLowCoverPair();
    int32_t CanEnterLowCover() { return m_BaseTurnMode != 2 && IsLowCoverPair(); }
    // Makes the id current and refreshes the base record, stand position
    // and yaw; nothing while base tracking is off.
    void SetBase(int32_t id);
    // The same whether base tracking is on or not: a director that puts the
    // fighter at another cover (the ship's windows).
    void TakeBase(int32_t id);
    void SetBaseStandPosition(const xgVec3* world);
    // Stands the fighter at a world placement on its moving base: the mover
    // takes the world matrix in its floor's space (event scenes, directors).
    void SetLocalTransform(const xgMatrix* world);
    // The stand point of a cover mode: AdjustPose with the mode's pair.
    void SnapStandPoint(xgVec3* point, int32_t yaw, int32_t mode) { AdjustPose(point, yaw, mode); }
    int32_t GetCurrentBaseId() const { return m_CurrentBaseId; }
    // The base-point record of a base: its hide type, its stand point and
    // hide point in the fighter's floor space, its radius and its hide kind.
    struct SBasePoint {
        int32_t hideType = 0;
        xgVec3 point{0, 0, 0, 1}, hidePoint{0, 0, 0, 1};
        float radius = 0.0f;
        int32_t kind = 0;
    };
    void FillBasePoint(SBasePoint* out, CGimBase* base);
    const SBasePoint& GetBasePoint() const { return m_BasePoint; }
    // Whether the current base's record applies to a world destination: it
    // lies within the record's radius of the record's stand point (across
    // the floor); an empty record applies to nothing.
    int32_t TestBasePoint(const xgVec3* destination);
    int32_t GetBaseYaw() const { return m_BaseYaw; }
    // The base stand position in the world as the fighter's floor now
    // carries it: on a moving floor it moves with the cover it was taken
    // from, as the fighter does.
    xgVec3 GetBaseStandWorld() const;
    const xgVec3& GetBaseStandPosition() const { return m_BaseStandPosition; }
    int32_t GetDoublePressDirection() const { return m_PedalDouble; }
    int32_t GetHeldDirection() const { return m_PedalHeld; }
    float GetLastDoublePressInterval() const { return m_PedalInterval; }
    // The stand pose of the stored record into the move target and the
    // stand angle.
    void UpdateStandPose();
    // Nothing while the stand-target enable is 0; a missing base keeps the
    // stand record.
    void SetTargetBase(int32_t hideId);
    void MoveToStandPoint(int32_t flag);
    void SetMoveTarget(const xgVec3* world);
    void GetMoveTarget(xgVec3* out);
    void ClearPath();
    void SetPathMotion(int32_t speed, int32_t turnAngle, int32_t side, int32_t attack);
    void AddPathPoint(const xgVec3* point);
    // A copy of the last point moved the distance further along the last
    // segment; nothing with fewer than two points.
    void AddPathExtension(float distance);
    void LiftToPath(xgVec3* point);
    // The jump's landing point: the jump motion's root distance (plus the
    // fighter's own offset) along the line between the bases on both sides
    // (or the base's facing turned by the side sign), cut at a wall unless
    // the chain has a cover that way.
    void CalcJumpLanding(float rootDistance, xgVec3* landing);
    void BuildJumpPath(const SMotionRef& motion, int32_t attack);
    void FinishPath();
    const SZpPointList* GetPathPoints() const;
    const SZpPath& GetPath() const { return m_Path; }
    // Points in stand space.
    int32_t IsPathCrossing(const SZpStand* record, const xgVec3* a, const xgVec3* b);
    int32_t IsNearGround(const SZpStand* record, const xgVec3* point);
    // The appear motion into out; returns the gun motion number.
    int32_t GetAppearMotion(SMotionRef* out);
    const SMotionRef* GetHideMotion();
    const SMotionRef* GetHideMoveMotion(int32_t stance);
    const SZpMotionPhases* GetKnockMotions(int32_t knockKind);
    // The hit's normal facing the query's start, or false when the floor-
    // and wall-normal enables rule the hit out.
    bool AcceptSurface(const SCollHit& hit, xgVec3* normal) const;
    // The first surface on the segment, when it is a floor the feet may
    // stand on.
    bool FloorOn(const SCollSegment& segment, SCollHit* hit) const;
    void GetAimOffset(int32_t* out4, int32_t type) const;
    void AddListener(CListener* listener) { m_Listeners.Add(int32_t(m_Uid), listener); }
    void RemoveListener(CListener* listener) { listener->Detach(&m_Listeners); }
    void NotifyListeners(int32_t value) { m_Listeners.Notify(int32_t(m_Uid), value); }
    int32_t IsControlEnabled() const { return m_ControlEnable; }
    int32_t IsDamageEnabled() const { return m_DamageEnable; }
    int32_t IsHittable() const { return m_Hittable; }
    int32_t GetIdleAction() const { return m_IdleAction; }
    int32_t GetRideDamageAction() const { return m_RideDamageAction; }
    int32_t IsRiding() const { return m_Riding; }
    int32_t GetQuickZoomPhase() const { return m_QuickZoomPhase; }
    float GetQuickZoomTime() const { return m_QuickZoomTime; }
    void SetControlEnable(int32_t enable) { m_ControlEnable = enable; }
    void SetTransitionCheck(int32_t enable) { m_TransitionCheck = enable; }
    void SetPedalDirections(int32_t held, int32_t pressed);
    int32_t GetPressedDirection() const { return m_PedalPressed; }
    const SZpRestart& GetRestartRecord() const { return m_RestartRecord; }
    const SZpKnockBack& GetKnockBack() const { return m_KnockBack; }
    const xgVec3& GetForward() const { return m_Forward; }
    xgVec3* GetVelocity() { return &m_Velocity; }
    int32_t IsGrounded() const { return m_Grounded; }
    void SetGrounded(int32_t grounded) { m_Grounded = grounded; }
    int32_t GetSoundPlayer() const { return m_SoundPlayer; }
    TEffectTaskLoop* GetLoopEffect() const { return m_LoopEffect; }
    // The three named machines (the states' handlers drive them).
    Machine& GetActionMachine() { return m_ActionMachine; }
    Machine& GetReloadMachine() { return m_ReloadMachine; }
    Machine& GetNoteMachine() { return m_NoteMachine; }
    const Machine& GetActionMachine() const { return m_ActionMachine; }

    // --- Interfaces for effects that follow the fighter and for the hit body.
    void GetMatrix(float* out, int32_t node) override;  // a node's world matrix
    const float* GetMatrix() override;                  // the world matrix, shared by all fighters
    const float* GetNodeMatrices() override;
    int32_t GetNodeCount() override;
    int32_t AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                      const xgVec3* hitPoint, const xgVec3* hitNormal) override;
    void ClearShotHit() override;
    void CountHitBodyRef(int32_t delta) override { m_HitBodyRefs += delta; }

protected:
    // Appends one record to the frame's damage list (the caller has checked
    // room and acceptance): the hit point, the unit direction back to the
    // source, the attacker's view mode; 1.
    int32_t AppendDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                         const xgVec3* hitPoint);
    // A request through the action machine: queue cleared, the states
    // pushed, the first made pending.
    template <class... Ids>
    void RequestStates(Ids... ids) {
        m_ActionMachine.Request(StateRecord(ids)...);
    }
    void SetAllEnables(int32_t value);
    // The gun's parts: what every shot does first (flag, bullet, sound,
    // effects), the trigger rules of the automatic and burst kinds, and the
    // shotgun's pellets and the explosive shot.
    void StartShot(int32_t attachment);
    int32_t FireAutomatic();
    int32_t FireBurst(int32_t shots, int32_t interval);
    int32_t FirePellets(int32_t x, int32_t y);
    int32_t FireExplosive();
    int32_t LoseGuard();
    void LeaveMovingBase();
    void ResetChannelCombine();
    void PlaceAtBase();
    // A base's approach point into the raw route.
    void AddBaseWaypoint(CGimBase* base);
    // The yaw from a base's stand point to its hide point, turned half a
    // turn at a group-A cover when the kind turns there.
    int32_t BaseFacing(CGimBase* base);
    // Helpers of the entries (zp_state_entries): the current base, or null
    // with one debug line naming the state that missed it.
    CGimBase* BaseFor(const char* state);
    void PlayChannel0(const SMotionRef& motion, float fade);
    void StopMover();
    // The short path from the position to the move target, followed by
    // progress, with its speed, turn and side words.
    void PathToMoveTarget(int32_t speed, int32_t turnAngle, int32_t side);
    // Toward the stand angle: by the cover side at a group-A cover where
    // the kind turns there (unless shortest), else the shorter way.
    void TurnToStandAngle(int32_t shortest, int32_t turnMode);
    // The path move of the cover states (csd path speed and turn).
    void PathMove(int32_t side, int32_t shortest);
    // The fighter's side of a base (0 or 1) from its relative angle.
    int32_t SideOfBase(CGimBase* base);
    // The nearest base of the cover side's kind becomes the target.
    void Retarget();
    void SetTargetBaseOf(CGimBase* base);
    void SpawnAttachedEffect(int32_t bank, int32_t item);

public:
    // --- Effect tasks under the fighter, from the effect holder of an
    // effect id (`kind` is the effect in it); nothing without the holder.
    // Following the bone of named point `point`.
    void PlayEffectAtPoint(int32_t id, int32_t kind, int32_t point);
    // Following the node, at the position, turned from +Z onto the
    // direction (both in world space now; the offset from the node is kept).
    void PlayEffectAtNode(int32_t id, int32_t kind, int32_t node, const xgVec3& position, const xgVec3& direction);
    // At a fixed world matrix: at the position, turned from +Z onto the
    // direction (+Z without one).
    void PlayEffectWorld(int32_t id, int32_t kind, const xgVec3& position, const xgVec3& direction);
    void PlayEffectWorld(int32_t id, int32_t kind, const xgVec3& position);

protected:

    template <int32_t G>
    void HandleStart() {
        StateStart(G);
    }
    template <int32_t G>
    void HandleCheck() {
        StateCheck(G);
    }
    template <int32_t G>
    void HandleLoop() {
        StateLoop(G);
    }
    template <int32_t G>
    void HandleEnd() {
        StateEnd(G);
    }
    template <int32_t... G>
    static const State* MakeRecords(std::integer_sequence<int32_t, G...>);

    SZpParticipant m_Participant;
    const SZpParam* m_Param;
    SZpRestart m_RestartRecord{};
    CCharaModel m_Model;
    CMotionStreamer m_MotionQueue;
    xgVec3 m_WorldPosition{0, 0, 0, 1};
    CZpMover m_Mover;
    CZpHitBody m_HitBody;
    CListenerTable m_Listeners;
    CCollList<int32_t> m_AreaCodes{32};
    Machine m_NoteMachine;
    Machine m_ReloadMachine;
    Machine m_ActionMachine;

    TEffectTaskLoop* m_LoopEffect = nullptr;
    TEffectTaskLoop* m_SideEffect = nullptr;
    int32_t m_SideEffectLevel = 0;
    int32_t m_BaseChangeEnable = 1;
    int32_t m_QuickZoomEnable = 1;
    int32_t m_BaseTurnMode = 0;
    // Gun and aim state, reset by every restart.
    int32_t m_ShotThisFrame = 0, m_Aiming = 0, m_AimRegion = 0;
    float m_AimRamp = 0.0f;
    float m_AimAngles[4] = {0, 0, 0, 1.0f};  // elevation, heading, third, weight
    float m_CoolDown = 0.0f;
    int32_t m_BurstLeft = 0;
    int32_t m_AimTargetHit = 0;
    xgVec3 m_AimTarget{0, 0, 0, 1}, m_AimSmoothed{0, 0, 0, 1}, m_AimPrevious{0, 0, 0, 1};
    uint32_t m_AimedKey = 0;
    // Aim turn: a blend from one heading to another over 6 frames, and the
    // turn mode (2 tracking; 0 or 1 frozen behind on that side).
    int32_t m_AimBlend = 0;
    int32_t m_AimTurnMode = 2;
    float m_AimBlendTime = 0.0f, m_AimBlendFrom = 0.0f, m_AimBlendTo = 0.0f;
    int32_t m_RawAngles[3] = {};  // elevation, heading (signed 16-bit), third
    int32_t m_FirePose = 0, m_FirePoseKind = 0;
    float m_FirePoseTime = 0.0f;
    int32_t m_InfiniteAmmo = 0;
    int32_t m_ShotsFired = 0, m_ShotHits = 0;
    CZpAttach* m_Attachments[2] = {};
    CZpEffect* m_Effects[2] = {};
    int32_t m_ReloadEnable = 1;
    int32_t m_PlaySwitch2 = 0;
    int32_t m_ScriptWord = 0;
    float m_ReloadTime = 0.0f;
    int32_t m_StaggerBand = 0;
    int32_t m_PartDamage[15] = {};
    int32_t m_WoundLevel[15] = {};
    bool m_ToldNoGun = false;

    xgVec3 m_Velocity{0, 0, 0, 1};
    int32_t m_WallProbeDisable = 0;
    int32_t m_FloorNormalEnable = 1, m_WallNormalEnable = 1, m_GravityEnable = 1;
    xgVec3 m_StartPosition{0, 0, 0, 1};
    int32_t m_Grounded = 0, m_WallContact = 1;
    int32_t m_QuickZoomPhase = 0;
    float m_QuickZoomTime = 0.0f;
    int32_t m_ZoomRequest = 0;
    int32_t m_FloorIndex = 0, m_FloorWord = 0, m_Riding = 0;
    int32_t m_AreaHitEnable = 1;
    int32_t m_PartWords[15] = {};
    int32_t m_VisibilityWords[15] = {};
    SZpKnockBack m_KnockBack{13, {0, 0, 0, 1}, 0.3f};
    int32_t m_DamageCount = 0, m_RestrictedDamage = 0;
    int32_t m_HitPoseEnable = 1;
    int32_t m_RefreshBase = 0;
    float m_HitPoseTime = 0.0f, m_HitPoseWeight = 0.0f;
    int32_t m_Hittable = 1;
    float m_DamageHeat = 0.0f;
    int32_t m_HitCombo = 0;
    float m_ComboWindow = 0.0f;
    int32_t m_ReloadMode = 0;
    xgVec3 m_MuzzlePosition{0, 0, 0, 1}, m_HitPosition{0, 0, 0, 1};
    int32_t m_ShotHit = 0;
    uint32_t m_Uid = 0;
    int32_t m_HitBodyRefs = 0;
    int32_t m_SoundPlayer = -1;
    int32_t m_ExposureEnable = 1;
    int32_t m_ZoomHeld = 0;
    int32_t m_Visible = 1;
    int32_t m_ControlEnable = 0;
    int32_t m_DamageEnable = 1;
    SNetInput m_Input{};
    CZpCtrl* m_Ctrl = nullptr;
    SZpDamage m_Damage[ZP_DAMAGE_LIST_SIZE] = {};
    SZpDamageResult m_DamageResult{};
    SZpDamageResult m_SavedReaction{};
    int32_t m_DamageResolved = 0;
    int32_t m_Face = 0;
    SMotionRef m_DamageMotion{0, -1, -1};
    int32_t m_CoverSide = 2;
    int32_t m_PedalHeld = 2, m_PedalPressed = 2, m_PedalDouble = 2, m_PedalLast = 2;  // no press yet
    float m_PedalTime = 0.0f, m_PedalInterval = 0.0f;
    int32_t m_Lost = 0, m_LoseSequence = 0;
    int32_t m_TransitionCheck = 1;
    int32_t m_EventWord = 0;
    CRandStream m_Rand{};
    int32_t m_GuardEnable = 1;
    float m_Stagger = 0.0f;
    int32_t m_MarkWord = 0, m_PlannerSide = 0, m_OnScreenCount = 0, m_JumpMode = 0;
    int32_t m_BaseTracking = 1;
    int32_t m_CurrentBaseId = 0, m_MoveTargetRequest = 1;
    int32_t m_BaseYaw = 0;
    xgVec3 m_BaseStandPosition{0, 0, 0, 1};  // floor space
    struct {
        int32_t phase = 4;
        float thresholds[3] = {};
        float time = 0.0f;
    } m_PhaseTimer;
    int32_t m_StateFlag = 0, m_StateCounter = 0;
    float m_StateTimer = 0.0f, m_StateTimeLimit = 0.0f;
    int32_t m_ShotFired = 0;
    float m_Alpha = 1.0f, m_FadeHold = 0.0f;
    int32_t m_MorphRequest = 0, m_CameraWord = 1, m_PoseWord = 0;
    int32_t m_IdleAction = 12, m_RideDamageAction = 0;
    SZpMotionPhases m_SideStepParam{};
    xgVec3 m_Forward{0, 0, 1, 0};
    int32_t m_EffectPause = 0;
    SZpStand m_Stand{};
    SBasePoint m_BasePoint{};
    int32_t m_StandAngle = 0, m_TargetHideId = 0, m_StandTargetEnable = 1;
    xgVec3 m_MoveTarget{0, 0, 0, 1};  // floor space
    SZpPath m_Path;
    bool m_ToldPathFull = false;
    // The route planner and its part of the movement record.
    CZpRoute m_Route{this};
    xgVec3 m_SteerPoint{0, 0, 0, 1};  // floor space
    float m_SteerPathWord = 0.0f;
    float m_PathDistance = 0.0f;
    int32_t m_AttackMove = 0, m_RouteMode = 0;
    // A double press kept while a move turns.
    int32_t m_StoredDoublePress = 2;
    // Entries and exits: the previous cover side, the knock-back launch,
    // the move start's turn and loop selector, the third enable flag, the
    // appear yaw, the quick zoom's phase word and the held motion.
    int32_t m_PrevCoverSide = 2;
    int32_t m_KnockKind = 4;
    xgVec3 m_KnockTarget{0, 0, 0, 1};
    float m_KnockSpeed = 0.0f;
    int32_t m_RunSelector = 0;
    int32_t m_TurnSideWord = 2;
    int32_t m_AuxFlag = 1;
    int32_t m_AppearYaw = 0;
    int32_t m_ZoomPhaseWord = 0;
    SZpMotionPhases m_HeldMotion{};
    bool m_ToldNoBase = false;
    // Note machine: one word per hide id of the slot's cover list.
    std::unique_ptr<int32_t[]> m_NoteTable;
    int32_t m_NoteTableSize = 0;
    int32_t m_NoteReadIndex = 0;
    float m_NoteTime = 0.0f;
    CZpNoteMark* m_NoteMarker = nullptr;
    bool m_ToldNoteNoBase = false;
};

// 1 when points a and b lie at most d apart.
int32_t IsWithinDistance(const xgVec3& a, float d, const xgVec3& b);
