#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class XgObject;

// Small self-running tasks other subsystems start and forget: a grouping
// task, a background model that plays its motion once, and a thrown shell
// casing. Both drawing tasks draw into the main 3D scene (layer 4); the
// model task draws through layer 5's env and selects layer 4 again. Neither
// owns its model object.

// A task with empty steps that groups other tasks under it.
class TEmptyTask : public CGameTask {
public:
    explicit TEmptyTask(ApTask* parent) : CGameTask(parent) {}
    static TEmptyTask* Create(ApTask* parent);
    // Kills the task; false (nothing done) for null.
    static bool Kill(TEmptyTask* task);
};

// The yaw, pitch and roll that turn +z onto a direction: all 0 when x and y
// are 0, else AnglesFromVector's (roll 0).
void TaskAnglesFromDirection(const float* direction, int32_t* yaw, int32_t* pitch, int32_t* roll);

struct SModelAnimParam {
    XgObject* object;
    float position[4];
    const float* direction;  // three floats; null: none
    int32_t fade;
    float speed;
};

// Plays the object's motion once at the position, then holds the last frame.
// A positive lifetime (frames) ends it; with fade it then fades out by 0.01
// a step (and 0.001 a draw) before it kills itself. Lifetime 0 without fade
// holds the last frame until the parent kills it.
class TModelAnimTask : public CGameTask {
public:
    TModelAnimTask(ApTask* parent, const SModelAnimParam* param, float lifetime);
    static TModelAnimTask* Create(ApTask* parent, const SModelAnimParam* param, float lifetime);

    void Main() override;
    void Draw() override;

    XgObject* m_Object = nullptr;
    float m_Speed = 1.0f;
    int32_t m_State = 0;  // 0 new, 1 running
    int32_t m_Done = 0;
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;  // the motion's end frame - 1
    float m_Direction[3] = {};
    xgVec3 m_Position{};
    int32_t m_Yaw = 0, m_Pitch = 0, m_Roll = 0;
    int32_t m_HasMotion = 0;
    float m_Lifetime = 0.0f;
    int32_t m_Fade = 0;
    float m_Alpha = 1.0f;
};

// A shell casing: thrown from a position along a flight direction with
// gravity, spin and bounces on the stage floor under it; it lives 90 frames.
// The first contact plays sound effect 0x80002775, once. Without the bank's
// model it ends at its first step (said once).
class TDebrisTask : public CGameTask {
public:
    static constexpr uint32_t kContactSound = 0x80002775u;

    // Form 1: flight direction first - second.
    TDebrisTask(ApTask* parent, int32_t bank, int32_t entry, const xgVec3* position, const xgVec3* first,
                const xgVec3* second);
    // Form 2: position and flight direction (its +z) from the matrix.
    TDebrisTask(ApTask* parent, int32_t bank, int32_t entry, const xgMatrix* matrix);
    static TDebrisTask* Create(ApTask* parent, int32_t bank, int32_t entry, const xgVec3* position, const xgVec3* first,
                               const xgVec3* second);
    static TDebrisTask* Create(ApTask* parent, int32_t bank, int32_t entry, const xgMatrix* matrix);

    void Main() override;
    void Draw() override;

    // The floor under a point: a segment 10000 units down against stage
    // collision group 1 (the nearest hit); 1 with the hit point.
    virtual int32_t ProbeGround(const xgVec3* from, xgVec3* hit);
    // Plays kContactSound (SndPlaySe).
    virtual void PlayContactSound();

    int32_t m_Done = 0;
    int32_t m_Fade = 0;
    XgObject* m_Model = nullptr;
    int32_t m_HasMotion = 0;
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;
    xgMatrix m_World{};
    xgVec3 m_Ground{};
    xgVec3 m_Flight{};
    int32_t m_Yaw = 0, m_Pitch = 0, m_Roll = 0;
    xgVec3 m_Position{};
    float m_Travel = 0.0f;
    int32_t m_YawOffset = 0;
    int32_t m_Spin[2] = {};
    float m_Lifetime = 90.0f;
    int32_t m_Counter = 0;
    float m_HorizontalSpeed = 0.0f;
    int32_t m_FirstBounce = 1;
    float m_VerticalSpeed = 0.0f;
    int32_t m_SpinDirection[2] = {1, 1};
    int32_t m_SpinLimit[2] = {8192, 4096};
    float m_Alpha = 1.0f;
    int32_t m_Bank = -1;
    int32_t m_Entry = -1;

private:
    void Setup(int32_t bank, int32_t entry);
};
