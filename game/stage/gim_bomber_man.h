#pragma once

#include <cstdint>

#include "game/stage/gim_arm_effect.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CCollCapsuleShape;

constexpr int32_t GIM_BOMBER_MAN_TYPE = 41;
constexpr int32_t GIM_BOMBER_MAN_BANK = 472;
constexpr int32_t GIM_BOMBER_BURST_EFFECT = 20;
constexpr uint32_t GIM_BOMBER_THROW_SOUND = 0x8003759Fu;
constexpr uint32_t GIM_BOMBER_SHOT_SOUND = 0x80047602u;
constexpr uint32_t GIM_BOMBER_LANDED_SOUND = 0x800375A0u;

// One game level's row of the bomber: throw interval (frames, counted in
// Main calls), aim fraction (hundredths), flight time (frames), aim spread
// (degrees) and bombs per throw, each as maximum and minimum.
struct SGimBomberLevel {
    int32_t intervalMax, intervalMin;
    int32_t aimMax, aimMin;
    int32_t flightMax, flightMin;
    float spread;
    int32_t bombsMax, bombsMin;
};
// The row of a game level 0-15 (others read level 0).
const SGimBomberLevel* GimBomberLevel(int32_t level);

// What the bomber hands a thrown bomb.
struct SGimThrowRecord {
    XgObject* model;
    xgVec3 start;
    xgVec3 target;
    int32_t flightTime;  // frames
};

// The burst of a thrown bomb: an effect of the common bank 466.
class CGimBomberEffectTask : public CGimArmEffectTask {
public:
    CGimBomberEffectTask(ApTask* owner, int32_t item, const xgMatrix& matrix)
        : CGimArmEffectTask(owner, item, 466, matrix) {}
};

// The invisible bomb thrower of the Japan stage: once the play scene's sub
// index is above 0 it throws, every 90-200 of its Main calls (so at a lower
// frame rate less often in time), 1 to m bombs at fighter 0 from its
// position, until the scene stops running. Without fighter 0 a throw is
// skipped and the interval starts again. Placed with one block (the base
// block); with another count it stands at (164, 55, -157).
class CGimBomberMan : public CGimBase {
public:
    CGimBomberMan(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimBomberMan() override;

    void Main() override;
    void LoadBombModel();

    // 0 loading, 1 waiting, 2 throwing, 3 ended.
    int32_t GetStep() const { return m_Step; }
    int32_t GetInterval() const { return m_Interval; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }

private:
    void Throw();
    int32_t DrawInterval() const;

    XgObject* m_BombModel = nullptr;
    int32_t m_FrameCounter = 0;
    int32_t m_Interval = 0;
    int32_t m_Step = 0;
};

// A thrown bomb: it climbs at 30 degrees and falls on a ballistic arc that
// meets the target's height after its flight time. Shot, it bursts in the
// air; reaching the ground (fighter 0's height at the throw) while the
// scene runs, it bursts and fails the scene with reason 7; after the scene
// has stopped it goes silently. With tracing on it tells its screen point
// every few frames while it flies ("object K aim X Y", K its own key) and
// "object K life 0" when it is shot.
class CGimThrownBomb : public CGameTask {
public:
    CGimThrownBomb(CGimBomberMan* owner, const SGimThrowRecord& record);
    ~CGimThrownBomb() override;

    void Main() override;
    void Draw() override;

    const xgVec3& GetPosition() const { return m_Position; }
    const float* GetVelocity() const { return m_Velocity; }
    float GetGravity() const { return m_Gravity; }
    float GetGround() const { return m_Ground; }
    int32_t GetSpinSpeed() const { return m_SpinSpeed; }
    const SGimThrowRecord& GetRecord() const { return m_Record; }
    CCollCapsuleShape* GetTarget() const { return m_Capsule; }
    uint32_t GetKey() const { return m_Key; }

private:
    void Burst(uint32_t sound);
    void TraceAim();

    CGimBomberMan* m_Owner;
    SGimThrowRecord m_Record;
    xgVec3 m_Position;
    xgVec3 m_Previous;
    float m_Velocity[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_Angles[3] = {0, 0, 0};
    int32_t m_SpinSpeed = 0;
    float m_Gravity = 0.0f;
    CCollCapsuleShape* m_Capsule = nullptr;
    float m_Ground = 0.0f;
    uint32_t m_Key;
    int32_t m_TraceTick = 0;
};
