#pragma once

#include <cstdint>

#include "game/fighter/boss.h"
#include "game/game_task.h"
#include "game/model/model_obj.h"
#include "game/state_machine.h"
#include "game/util/path.h"

class CCollNode;
class CCollCapsuleShape;
class CFunnelMissile;
class TEffectTask;

// A drone's spawn record, as the boss fills it from its drone table.
struct SFunnelSpawn {
    float offset[3];  // formation offset in the boss's local space
    float axis[3];    // round axis
    int32_t angleA, angleB;
    float heightAdd;  // added to the y of every aim point it flies to
    int32_t side;     // which of the boss's aim-point masks it uses
    int32_t mode;     // at creation: 0 round move, 1 aim-point move, 10 recruital
    int32_t defaultMode;
    int32_t slot;  // its drone slot in the boss
};

// A drone of the boss: a small flying task with its own model, 22 node
// colliders that shots hit, its own hit points and a ten-state machine. It
// circles the boss in figure eights, flies to the stage's aim points,
// attacks (missiles, sweeping laser, machine-gun bursts, ramming), crashes
// when its hit points run out and vanishes when the boss loses. A child
// task of the boss; the boss replaces a crashed drone the next frame. Main
// thread only.
class CFunnel : public CGameTask, public CMatrixCallback {
public:
    using Machine = CStateMachine<CFunnel>;
    using State = SState<CFunnel>;
    enum Flag : uint32_t { kAttached = 1, kTurning = 2, kHidden = 4, kNoCorrection = 0x10 };
    enum Mode : int32_t {
        kModeRound = 0,
        kModeAimPoint = 1,
        kModeMissile = 2,  // 2-4: one to three missiles
        kModeLaser = 5,
        kModeGun = 6,  // 6-8: one to three bursts
        kModeCharge = 9,
        kModeRecruital = 10,
        kModeApproach = 11,
    };
    enum StateId : int32_t {
        kRoundMove = 1,
        kAimPointMove,
        kMissileAttack,
        kLaserAttack,
        kMachineGunFire,
        kChargeAttack,
        kCrash,
        kKill,
        kRecruital,
        kApproach,
    };
    static constexpr int32_t kColliderCount = 22;
    static constexpr int32_t kRecruitalWait = 300;

    CFunnel(CBoss* boss, const SFunnelSpawn& spawn);
    ~CFunnel() override;

    void Prepare() override;
    void Main() override;
    void Draw() override;
    // The phase-4 step is the kill request.
    void Finish() override { RequestFunnelKill(); }
    // Once the boss has lost: no hit points and the kill at once.
    void RequestFunnelKill();
    void GetMatrix(float* out, int32_t node) override { GetNodeMatrix(out, node); }
    void GetNodeMatrix(float* out, int32_t node);

    // The requests of the current mode (a table of queues by mode).
    void RequestByMode();
    // The attack choice of an idle machine.
    void ChooseMode();

    // --- Placement. While attached the body matrix is in the boss's space.
    void GetWorldMatrix(xgMatrix* out);
    void SetWorldMatrix(const xgMatrix& m);
    void GetPosition(xgVec3* out);
    void SetPosition(const xgVec3& p);
    void Translate(const xgVec3& v);
    void AttachToBoss();
    void DetachFromBoss();

    // --- Aim points (the boss's bases 1..count of its slot).
    int32_t PickAimPoint();
    int32_t PickFireAimPoint();
    int32_t PickChargeAimPoint();
    // Takes aim point i: facing, aim point and the side mask's bits.
    bool TakeAimPoint(int32_t i);
    int32_t IsOnScreen(const xgVec3& p);
    int32_t IsOpponentExposed();
    int32_t IsOpponentDown();

    // --- Parts and movement helpers.
    void CreateParts();
    void RemoveColliders();
    void BuildRoundPath();
    int32_t MoveToAimPoint();
    // The path step of Approach and the charge (mode 2, facing along the
    // travel).
    void FollowPath();
    // Steps 1 and 2 of Approach; true once it took the next state.
    bool ApproachStep();
    void FireShot(int32_t node);
    void ChargeHit();

    // --- State handlers.
    void LoopRoundMove();
    void LoopAimPointMove();
    void StartMissileAttack();
    void CheckMissileAttack();
    void StartLaserAttack();
    void CheckLaserAttack();
    void EndLaserAttack();
    void StartMachineGunFire();
    void CheckMachineGunFire();
    void LoopMachineGunFire();
    void EndMachineGunFire();
    void StartChargeAttack();
    void CheckChargeAttack();
    void EndChargeAttack();
    void StartCrash();
    void LoopCrash();
    void StartKill() { m_QueueHold = 1.0f; }
    void LoopKill();
    void StartRecruital();
    void LoopRecruital();
    void StartApproach();
    void LoopApproach();
    static const State& Record(int32_t id);

    // --- Accessors.
    CBoss* GetBoss() const { return m_Boss; }
    Machine& GetMachine() { return m_Machine; }
    int32_t GetStateId() const { return m_Machine.GetId(); }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetDefaultMode() const { return m_DefaultMode; }
    int32_t GetSlot() const { return m_Slot; }
    int32_t GetSide() const { return m_Side; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetUid() const { return m_Uid; }
    float GetHitPoints() const { return m_HitPoints; }
    float GetSpeed() const { return m_Speed; }
    float GetMaxSpeed() const { return m_MaxSpeed; }
    float GetMinSpeed() const { return m_MinSpeed; }
    float GetAcceleration() const { return m_Acceleration; }
    float GetQueueHold() const { return m_QueueHold; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetAimIndex() const { return m_AimIndex; }
    const xgVec3& GetAimPoint() const { return m_AimPoint; }
    const xgVec3& GetFacing() const { return m_Facing; }
    const xgVec3& GetAxisA() const { return m_AxisA; }
    const xgVec3& GetAxisB() const { return m_AxisB; }
    CPath& GetPath() { return m_Path; }
    float GetPathPosition() const { return m_PathPosition; }
    float GetPathLength() const { return m_PathLength; }
    CCollNode* GetCollider(int32_t i) const { return i >= 0 && i < kColliderCount ? m_Colliders[i] : nullptr; }
    CFunnelMissile* GetMissile(int32_t i) const { return i >= 0 && i < 3 ? m_Missiles[i] : nullptr; }
    int32_t GetMissileCount() const { return m_MissileCount; }
    int32_t GetLaunchFlags() const { return m_LaunchFlags; }
    int32_t GetLaserFlags() const { return m_LaserFlags; }
    float GetAttackTimer() const { return m_AttackTimer; }
    const xgVec3& GetLaserAim() const { return m_LaserAim; }
    TEffectTask* GetBeamEffect() const { return m_BeamEffect; }
    TEffectTask* GetEngineEffect() const { return m_Engine; }
    int32_t GetBurstCount() const { return m_BurstCount; }
    int32_t GetBurstIndex() const { return m_BurstIndex; }
    int32_t GetShotsLeft() const { return m_ShotsLeft; }
    const xgMatrix& GetOffsetMatrix() const { return m_Offset; }
    const xgMatrix& GetBodyMatrix() const { return m_Body; }
    CModelObj& GetModel() { return m_Model; }
    CMtxHolder& GetPart(int32_t i) { return m_Parts[i & 3]; }
    // The muzzle of shot `index` of a salvo of `bursts` bursts (1-3).
    static int32_t MuzzleNode(int32_t bursts, int32_t index);

protected:
    void Request1(int32_t id);
    void Request2(int32_t a, int32_t b);
    void TakeNext() { m_Machine.Advance(); }
    void ChangeNow(int32_t id);
    void TurnStep();
    void CorrectPosition();
    void TakeShots();
    // Blends into a motion of bank 104, played once unless loop is set.
    void Blend(int32_t motion, float frames = 10.0f, int32_t loop = 0);
    void Hover();
    void KillEffect(TEffectTask** effect);
    void MakeEngine();
    void PlayOn(int32_t player, uint32_t id);
    void StopPlayer(int32_t player);
    float RoundSpeed() const;
    void StartAimMove(float maxSpeed);
    uint32_t* SideMask();

    CBoss* m_Boss = nullptr;
    Machine m_Machine;
    CModelObj m_Model;
    uint32_t m_Uid = 0;
    xgMatrix m_Body;
    xgMatrix m_Offset;
    float m_Speed = 0.0f, m_MaxSpeed = 0.0f, m_MinSpeed = 0.0f, m_Acceleration = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_Slot = 0;
    float m_HitPoints = 0.0f;
    int32_t m_MaxHitPoints = 0;
    CCollNode* m_Colliders[kColliderCount] = {};
    xgVec3 m_LastPosition{0, 0, 0, 1};
    int32_t m_Variant = 0;
    int32_t m_Mode = 0, m_DefaultMode = 0;
    float m_QueueHold = 0.0f;
    TEffectTask* m_Engine = nullptr;
    CMtxHolder m_Parts[4];
    int32_t m_Sounds[2] = {-1, -1};
    int32_t m_Sound2Playing = 0;
    // Attack work: missiles; laser; machine gun; charge (and Recruital's wait).
    int32_t m_MissileCount = 0, m_LaunchFlags = 0;
    CFunnelMissile* m_Missiles[3] = {};
    int32_t m_LaserFlags = 0;
    float m_AttackTimer = 0.0f;
    TEffectTask* m_ChargeEffect = nullptr;
    TEffectTask* m_FireEffect = nullptr;
    TEffectTask* m_BeamEffect = nullptr;
    xgVec3 m_LaserAim{0, 0, 0, 1};
    xgVec3 m_LockedAim{0, 0, 0, 1};
    int32_t m_BurstCount = 0, m_BurstIndex = 0, m_ShotsLeft = 0;
    xgVec3 m_Return1{0, 0, 0, 1}, m_Return2{0, 0, 0, 1};
    int32_t m_Phase = 0;
    // A replacement that joins the formation after its entry path (every
    // variant but 1, and 1 without its aim point).
    int32_t m_DefaultEntry = 1;
    CPath m_Path;
    float m_PathPosition = 1.0f, m_PathStart = 0.0f, m_PathLength = 0.0f;
    xgVec3 m_Formation{0, 0, 0, 1};
    xgVec3 m_AxisA{0, 0, 0, 0}, m_AxisB{0, 0, 1, 0};
    int32_t m_AimIndex = 0;
    xgVec3 m_AimPoint{0, 0, 0, 1};
    xgVec3 m_Facing{0, 0, 1, 0};
    float m_HeightAdd = 0.0f;
    int32_t m_Side = 0;
};

// One missile of a drone's salvo: rides on a launcher node until launched,
// flies straight for 10 frames, homes in on the opponent with a turn rate
// that grows every frame, then coasts once close. It explodes on the first
// body or stage geometry it touches, can be shot down, and ends off screen
// after its homing. A child of the boss, so a launched missile outlives its
// drone; one still on its launcher dies with it.
class CFunnelMissile : public CGameTask, public CMatrixProvider {
public:
    enum Phase : int32_t { kOnLauncher = 0, kLaunched, kHoming, kCoasting, kExploded, kShotDown };

    CFunnelMissile(CBoss* boss, CFunnel* drone, int32_t launcherNode);
    ~CFunnelMissile() override;

    void Prepare() override;
    void Main() override;
    void Draw() override;
    void Finish() override {}
    const float* GetMatrix() override { return m_Matrix.m; }

    void Launch() { m_Phase = kLaunched; }
    int32_t GetPhase() const { return m_Phase; }
    void SetPhase(int32_t phase) { m_Phase = phase; }
    int32_t GetLauncherNode() const { return m_LauncherNode; }
    int32_t GetTurnRate() const { return m_TurnRate; }
    float GetFlightTimer() const { return m_FlightTimer; }
    float GetHitPoints() const { return m_HitPoints; }
    float GetSpeed() const { return m_Speed; }
    uint32_t GetUid() const { return m_Uid; }
    CCollCapsuleShape* GetCollider() const { return m_Collider; }
    const xgMatrix& GetWorld() const { return m_Matrix; }
    void SetWorld(const xgMatrix& m) { m_Matrix = m; }
    CFunnel* GetDrone() const { return m_Drone; }

private:
    void Forward(float t);
    void Explode(int32_t phase, uint32_t sound);
    void RemoveCollider();
    void ShotCheck();

    CBoss* m_Boss = nullptr;
    CFunnel* m_Drone = nullptr;
    int32_t m_LauncherNode = 0;
    CModelObj m_Model;
    uint32_t m_Uid = 0;
    xgMatrix m_Matrix;
    int32_t m_Phase = kOnLauncher;
    float m_Speed = 0.0f;
    int32_t m_TurnRate = 0, m_TurnAcceleration = 8;
    float m_HitPoints = 1.0f;
    float m_FlightTimer = 0.0f;
    xgVec3 m_StartPosition{0, 0, 0, 1};
    CCollCapsuleShape* m_Collider = nullptr;
};
