#pragma once

#include <cstdint>

#include "game/fighter/zp.h"
#include "game/model/model_obj.h"
#include "game/util/path.h"

class CFunnel;
class TEffectTask;

// A matrix behind the matrix-provider interface (identity at first): the
// boss's effects follow these.
class CMtxHolder : public CMatrixProvider {
public:
    CMtxHolder() { xgMatrixIdentity(&matrix); }
    const float* GetMatrix() override { return matrix.m; }
    xgMatrix matrix;
};

// One word of the boss level table: word 31 is an integer, all others are
// floats.
union SBossLevelWord {
    float f;
    int32_t i;
};
struct SBossLevelRow {
    SBossLevelWord w[40];
};

// A move point: the boss flies to (x, y + xgRandf(range), z).
struct SBossMovePoint {
    float x, y, z, range;
};

// A drone slot's spawn row (10 words) as the drones read it.
struct SBossDroneRow {
    float offset[3];
    float axis[3];
    int32_t angleA, angleB;
    float heightAdd;
    int32_t side;
};

// The fighter of character type 10: no controller, a machine of six states
// of its own (wait, move, satellite laser, middle damage, head shot, lose),
// wave-path flights between move points, a turn toward its opponent and
// three damage reactions that report fighter state ids. Its variants
// (CBossA, CBossB, CBossC) differ only in their tables. Main thread only.
class CBoss : public CZp {
public:
    using BossMachine = CStateMachine<CBoss>;
    using BossState = SState<CBoss>;
    enum SubState : int32_t { kWait = 0, kMove, kSatelliteLaser, kMiddleDamage, kHeadShot, kLose };

    // The descriptor is the variant's model (copied by the model).
    CBoss(ApTask* parent, const SZpParticipant& participant, const SCharaModelDesc& resources);
    ~CBoss() override;

    void Prepare() override;
    void Main() override;
    void Draw() override;
    void Finish() override;
    void Init() override;
    // The boss's placement for a bout: reference direction from its start
    // base, then the first move point and a move away from it.
    void Restart(const SZpRestart& record) override;
    int32_t GetActionStateId() const override { return m_ReportedId; }
    const SZpProbe* GetProbePoints() override;
    int32_t AddDamage(int32_t type, int32_t part, float value, uint32_t attacker, const xgVec3* source,
                      const xgVec3* hitPoint, const xgVec3* hitNormal) override;
    int32_t CheckDamageReaction() override;
    // Light flash, sound and effect of one hit; every damage type, wounds
    // unused. The fighter's damage resolution calls it per record.
    void SpawnHitEffect(const SZpDamage& record, int32_t woundChanged) override;
    uint32_t GetVoiceId(int32_t i) override;

    // --- The boss machine.
    void RequestBossState();
    void RequestBossWait();
    void RequestBossMove();
    void RequestBossSatelliteLaser();
    void ChangeBossMiddleDamage();
    void ChangeBossHeadShot();
    void ChangeBossLose();
    // The next move's path from the current position to the move target; 1
    // (and nothing built) when the target is within 1 unit horizontally.
    int32_t BuildMovePath();

    // --- Services of the drones.
    static const SBossLevelRow* GetLevelParams();
    // The next aim point 1..count, never the one below the current one; 0
    // without aim points.
    int32_t PickAimPoint(int32_t current);
    int32_t GetAimPointCount() const { return m_AimPointCount; }
    // The aim-point mask of a drone side (0 or 1): bit i - 1 while aim
    // point i is taken.
    uint32_t* GetAimPointMask(int32_t side) { return &m_AimPointMasks[side & 1]; }
    // Empties drone slot i and counts one drone less (a crash).
    void ReleaseDrone(int32_t i);
    // Empties drone slot i but keeps the count (a kill: no replacement).
    void ForgetDrone(int32_t i) {
        if (i >= 0 && i < 4) m_Drones[i] = nullptr;
    }
    CFunnel* GetDrone(int32_t i) const { return i >= 0 && i < 4 ? m_Drones[i] : nullptr; }
    // Plays on the player of the handle, making one (kind 5) when negative.
    static void PlaySoundOnPlayer(int32_t* handle, uint32_t id);
    static void StopSoundPlayer(int32_t handle);

    // --- State handlers, state by state.
    void StartWait();
    void LoopWait();
    void StartMove() {}
    void LoopMove();
    // The move motion of a travel angle in the boss's frame: 0 forward,
    // 1 right, 2 backward, 3 left.
    static int32_t MoveSector(int32_t angle);
    void CheckSatelliteLaser();
    void StartSatelliteLaser();
    void EndSatelliteLaser();
    void StartMiddleDamage();
    void LoopMiddleDamage();
    void EndMiddleDamage() { m_ReportedId = ZP_ST_JUMP_ATTACK; }
    void StartHeadShot();
    void LoopHeadShot();
    // One frame of the head shot at body-motion frame f.
    void StepHeadShot(float f);
    void EndHeadShot() { m_ReportedId = ZP_ST_JUMP_ATTACK; }
    void StartLose();
    void LoopLose();
    void StepLose(float f);
    static const BossState& BossRecord(int32_t index);

    // --- Accessors.
    int32_t GetVariant() const { return m_Variant; }
    int32_t GetSubState() const { return m_SubState; }
    int32_t GetBossStateId() const { return m_BossMachine.GetId(); }
    BossMachine& GetBossMachine() { return m_BossMachine; }
    const xgVec3& GetReferenceDirection() const { return m_ReferenceDirection; }
    int32_t GetMovePointIndex() const { return m_MovePointIndex; }
    int32_t GetMovePointCount() const { return m_MovePointCount; }
    const SBossMovePoint* GetMovePoints() const { return m_MovePoints; }
    const xgVec3& GetMoveTarget() const { return m_MoveTarget; }
    void SetMoveTarget(const xgVec3& target) { m_MoveTarget = target; }
    CPath& GetMovePath() { return m_MovePath; }
    float GetPathPosition() const { return m_PathPosition; }
    float GetPathLength() const { return m_PathLength; }
    float GetMoveSpeed() const { return m_MoveSpeed; }
    float GetQueueHold() const { return m_QueueHold; }
    int32_t GetDroneCount() const { return m_DroneCount; }
    int32_t GetDroneMaximum() const { return m_DroneMaximum; }
    int32_t GetLaserPhase() const { return m_LaserPhase; }
    float GetLaserTimer() const { return m_LaserTimer; }
    TEffectTask* GetLaserEffect(int32_t i) const { return i >= 0 && i < 3 ? m_LaserEffects[i] : nullptr; }
    int32_t GetBossSound() const { return m_BossSound; }
    const xgVec3& GetHeadShotVelocity() const { return m_HeadShotVelocity; }
    int32_t GetHeadShotPhase() const { return m_HeadShotPhase; }
    CMtxHolder& GetPart(int32_t i) { return m_Parts[i & 3]; }
    int32_t IsBoutEnded() const { return m_Lost; }

protected:
    // The turn toward the opponent (or the reference direction), yaw only.
    void TurnToOpponent();
    void ChooseNextState();
    void ReplaceDrone();
    // The drone of a slot with its modes; null until drones exist.
    CFunnel* MakeDrone(int32_t slot, int32_t mode, int32_t defaultMode);
    void ChangeNow(int32_t index);
    void QueueState(int32_t index, float hold);
    void PlayBody(const SMotionRef& motion, float fade);
    void Position(xgVec3* out) { CalcPosition(out); }
    // The laser's aim point onto the floor and into part 0.
    void PlaceLaserAim();
    void KillLaserEffects(bool charge);
    TEffectTask* SpawnEffectAt(int32_t bank, int32_t item, const xgVec3* at, const xgVec3* direction);
    TEffectTask* SpawnPointEffect(int32_t bank, int32_t item, int32_t point);

    BossMachine m_BossMachine;
    int32_t m_Variant = 0;
    xgVec3 m_ReferenceDirection{0, 0, 1, 0};
    CPath m_MovePath;
    float m_PathPosition = 0.0f, m_PathStart = 0.0f, m_PathLength = 0.0f, m_MoveSpeed = 0.0f;
    const SBossMovePoint* m_MovePoints = nullptr;
    int32_t m_MovePointIndex = 0, m_MovePointCount = 0;
    xgVec3 m_BossStart{0, 0, 0, 1};
    xgVec3 m_MoveTarget{0, 0, 0, 1};
    CFunnel* m_Drones[4] = {};
    int32_t m_DroneCount = 0, m_DroneMaximum = 2, m_AimPointCount = 0;
    uint32_t m_AimPointMasks[2] = {};
    int32_t m_SubState = kMove, m_DefaultSubState = kMove;
    float m_QueueHold = 0.0f;
    CMtxHolder m_Parts[4];
    int32_t m_BossSound = -1;
    // State work: the laser's phase, timer and effects (markers A and B,
    // charge); the head shot's velocity and phase.
    int32_t m_LaserPhase = 0;
    float m_LaserTimer = 0.0f;
    TEffectTask* m_LaserEffects[3] = {};
    xgVec3 m_LaserAim{0, 0, 0, 1};
    xgVec3 m_HeadShotVelocity{0, 0, 0, 0};
    int32_t m_HeadShotPhase = 0;
    int32_t m_ReportedId = ZP_ST_JUMP_ATTACK;
};

class CBossA : public CBoss {
public:
    CBossA(ApTask* parent, const SZpParticipant& participant);
};
class CBossB : public CBoss {
public:
    CBossB(ApTask* parent, const SZpParticipant& participant);
};
class CBossC : public CBoss {
public:
    CBossC(ApTask* parent, const SZpParticipant& participant);
};

// The boss of a participant by the variant word of its status record
// (outside 0-2: variant 0).
CBoss* CreateBoss(ApTask* parent, const SZpParticipant& participant);
// Variant 0-2 of a status record's variant word (others 0).
int32_t BossVariantOf(const int32_t* csdRecord);
// The bank of a variant's model, motions and extra models (101-103; outside
// 0-2 variant 0's). A scene with a boss loads the bank of the variant its
// status records name, or the boss has no body to draw or to hit.
int32_t BossModelBank(int32_t variant);
// The boss's parameter block (hit-body lists of bank 104, the bones of its
// named points, the body part of each of its 46 bones, the reaction bones).
const SZpParam& BossParam();

// The extra model glued to the boss's named point 20 (variants 0 and 1).
class CBossAttachModel : public CGameTask {
public:
    explicit CBossAttachModel(CBoss* boss);
    void Main() override;
    void Draw() override;
    void Finish() override;

private:
    CBoss* m_Boss;
    CModelObj m_Model;
};
