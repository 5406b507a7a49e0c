#pragma once

#include <cstdint>

#include "game/model/model_obj.h"
#include "game/stage/gim_base.h"

class CCollBodyShape;
class CCollCylinderShape;
class XgMotion;
struct XgPoseBuffer;
struct XgPoseWork;

constexpr int32_t GIM_ENEMYS_TYPE = 9;
constexpr int32_t GIM_ENEMYS_UNITS = 50;
constexpr int32_t GIM_ENEMYS_POINTS = 23;
constexpr int32_t GIM_ENEMYS_ACTIONS = 27;
constexpr int32_t GIM_ENEMYS_DYING = 26;
constexpr int32_t GIM_ENEMYS_MOTION_BANK = 143;
constexpr int32_t GIM_ENEMYS_MODEL_BANK = 144;
constexpr uint32_t GIM_ENEMYS_SHOT_SOUND = 0x80115141u;
constexpr uint32_t GIM_ENEMYS_HIT_SOUND = 0x80115145u;
constexpr uint32_t GIM_ENEMYS_HIT_SOUND2 = 0x80002781u;

// Action flags.
constexpr int32_t GIM_ENEMYS_TURN_TO_FIGHTER = 1;
constexpr int32_t GIM_ENEMYS_TURN_TO_TARGET = 2;
constexpr int32_t GIM_ENEMYS_SHOOTS = 4;
constexpr int32_t GIM_ENEMYS_WALKS = 8;
constexpr int32_t GIM_ENEMYS_CROUCHED = 0x20;

struct SGimEnemysTransition {
    int32_t motion;  // bank 143 entry
    int32_t next;    // the action it leads to
};
struct SGimEnemysAction {
    int32_t flags;
    int32_t count;
    SGimEnemysTransition transitions[5];
};
// Action 0-26 (null outside).
const SGimEnemysAction* GimEnemysAction(int32_t action);

// A spawn point {group 0-3, x, z, lane 0-2} (y 0).
struct SGimEnemysPoint {
    int32_t group;
    float x, z;
    int32_t lane;
};
const SGimEnemysPoint* GimEnemysPoint(int32_t point);

// The tuning row of the player's character (14 words, see the .cpp). A row
// byte outside 0-5 (the other cabinet's byte included) reads row 0.
const float* GimEnemysRow(int32_t character);

class XgCamera;
// Whether a unit's point shows: its projection through the camera
// (AppProjectToScreen) lies within -10 % to 110 % of the screen's width and
// height (AppGetScreenSize); false without camera or behind it.
bool GimEnemysOnScreen(XgCamera* camera, const xgVec3& point);

// One enemy soldier of the crowd. The death effect follows its effect
// matrix through GetMatrix.
class CGimEnemysUnit : public CMatrixProvider {
public:
    const float* GetMatrix() override { return effect.m; }

    int32_t active = 0;
    int32_t drawn = 0;
    xgMatrix placement;
    XgMotion* motion = nullptr;
    int32_t motionNo = -1;
    float frame = 0.0f;
    xgMatrix gun;
    xgMatrix flash;
    xgMatrix effect;
    xgMatrix draw;
    xgMatrix start;
    xgMatrix collider;
    float speed = 1.0f;
    CCollCylinderShape* cylinder = nullptr;
    CCollBodyShape* shape = nullptr;
    uint32_t cylinderKey = 0;
    int32_t action = 0;
    xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 home{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t point = -1;
    float shotTimer = 0.0f;
    float shotDelay = -1.0f;
};

// The enemy crowd of a mission scene: up to 50 soldiers (not fighters) that
// run in along their spawn groups, take cover, shoot at player 0's fighter
// with an announced, randomised shot and die from one hit. 30 spawn in all,
// at most 15 alive for reinforcements; the 30th kill clears the scene. It
// counts for the HUD (GetCounts), points the camera at the nearest unit
// and draws all units at once. Placed with two blocks: the base block and
// {visible word}.
class CGimEnemys : public CGimBase {
public:
    CGimEnemys(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimEnemys() override;

    void Prepare() override { FirePendingShot(); }
    void Main() override;
    void Draw() override;
    void DrawAfter() override {}
    void Finish() override {}
    uint32_t GetKey() override { return m_OwnKey; }

    void GetCounts(int32_t* defeated, int32_t* target) const;
    int32_t GetStep() const { return m_Step; }
    int32_t GetSpawned() const { return m_Spawned; }
    int32_t GetAlive() const { return m_Alive; }
    int32_t GetDrawnCount() const { return m_DrawnCount; }
    int32_t GetShotPending() const { return m_ShotPending; }
    const xgVec3& GetShotOrigin() const { return m_ShotOrigin; }
    const xgVec3& GetShotTarget() const { return m_ShotTarget; }
    const xgVec3& GetFocus() const { return m_Focus; }
    const float* GetRow() const { return m_Row; }
    // Whether the soldier's skeleton is posed (its model and work buffers
    // exist); without it every unit point is its placement.
    bool IsPosed() const { return m_PoseBuffer && m_Matrices; }
    CGimEnemysUnit* GetUnit(int32_t i) { return i >= 0 && i < GIM_ENEMYS_UNITS ? &m_Units[i] : nullptr; }
    int32_t IsPointTaken(int32_t point) const;
    // The world point the trace lines tell for a unit's body: its collider
    // node, which the drawn figure's body holds and the shot cylinder
    // stands on.
    static xgVec3 TraceBodyPoint(const CGimEnemysUnit& unit);
    // The shot warning model a unit shows this frame (0-2), -1 for none.
    int32_t WarningModel(const CGimEnemysUnit& unit) const;
    void PointArrows() const;

    // A unit of the group (at the point, or -1 for any free one) in the
    // start mode (0 placed, 1 reinforcement); false when none was made.
    bool Spawn(int32_t group, int32_t point, int32_t mode);

private:
    // The trace lines' object keys of the units (apart from the hostage
    // targets' 0x40000000 on).
    static constexpr uint32_t kUnitTraceKeys = 0x50000000u;

    void Init();
    void SetUp();
    void Run();
    // With tracing on: "object K aim X Y" for every living unit now and
    // then, and "object K life 0" as one dies.
    void TraceUnits();
    uint32_t UnitTraceKey(int32_t i) const;
    void UpdateUnit(CGimEnemysUnit& unit, float d);
    void Pose(CGimEnemysUnit& unit);
    bool Hit(CGimEnemysUnit& unit);
    void Kill(CGimEnemysUnit& unit, int32_t motion);
    void RemoveUnit(CGimEnemysUnit& unit);
    void StartTransition(CGimEnemysUnit& unit, const SGimEnemysTransition& t);
    void PlanShot(CGimEnemysUnit& unit);
    void FirePendingShot();
    void UpdateCameraTarget();
    bool IsOnScreen(const xgVec3& point) const;
    void TurnToward(CGimEnemysUnit& unit, const xgVec3& to);
    void ReleaseModels();
    XgMotion* Motion(int32_t entry) const;

    XgObject* m_Crowd = nullptr;
    XgObject* m_Blink[3] = {};
    XgObject* m_PoseModel = nullptr;
    XgPoseBuffer* m_PoseBuffer = nullptr;
    XgPoseWork* m_Matrices = nullptr;
    void* m_CrowdBlock = nullptr;
    int32_t m_TargetCount = 30;
    int32_t m_Step = 0;
    CGimEnemysUnit m_Units[GIM_ENEMYS_UNITS];
    int32_t m_TraceTick = 0;
    xgMatrix m_DrawMatrices[GIM_ENEMYS_UNITS];
    XgMotion* m_DrawMotions[GIM_ENEMYS_UNITS] = {};
    float m_DrawFrames[GIM_ENEMYS_UNITS] = {};
    int32_t m_Spawned = 0;
    int32_t m_Alive = 0;
    int32_t m_DrawnCount = 0;
    int32_t* m_PointUse = nullptr;
    int32_t m_FrameCounter = 0;
    int32_t m_Defeated = 0;
    int32_t m_ShotPending = 0;
    xgVec3 m_ShotOrigin{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 m_ShotTarget{10.0f, 10.0f, 10.0f, 1.0f};
    const float* m_Row = nullptr;
    uint32_t m_OwnKey = 0;
    int32_t m_FirstFocus = 1;
    xgVec3 m_Focus{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_HoldsDeathEffect = false;
};
