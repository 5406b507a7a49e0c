#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CEffectTrack;

// {first point, second point, owner value, effect number}; the points are
// read at construction.
struct SLineEffectParam {
    const float* first;   // three floats
    const float* second;  // three floats
    int32_t owner;
    int32_t effect;
};

// An effect track laid along a line (shot trails): from the shared holder
// of bank 320 ("player_common"), or bank 139 ("ch2_zp07") for effect 6,
// drawn on layer 4 from the second point toward the first. It lives at most
// 101 steps, or until its track finishes; then it sets GAME_TASK_FINISHED
// and kills itself. Effect 2 is a travelling trail: it starts at the first
// point, is stretched to the line, and runs along it 50 units a step. No
// cached holder: the task ends at once (said once).
class TLineEffectTask : public CGameTask {
public:
    // The callers' two forms differ only in effect 2's stretch: x 0.9 for
    // the fighters' trails, x 0.6 for the gimmicks'.
    enum Form : int32_t { kFighter = 0, kGimmick = 1 };
    static constexpr float kLifetime = 101.0f;

    TLineEffectTask(ApTask* parent, const SLineEffectParam* param, Form form);
    ~TLineEffectTask() override;
    static TLineEffectTask* Create(ApTask* parent, const SLineEffectParam* param, Form form = kFighter);

    void Main() override;
    void Draw() override;
    void Finish() override;

    CEffectTrack* m_Track = nullptr;
    xgVec3 m_First{};
    xgVec3 m_Second{};
    xgVec3 m_Line{};
    float m_Lifetime = kLifetime;
    int32_t m_Owner = 0;
    int32_t m_Effect = 0;
    int32_t m_Yaw = 0, m_Pitch = 0, m_Roll = 0;
    float m_Travel = 0.0f;
    float m_Scale[3] = {1.0f, 1.0f, 1.0f};
    float m_Length = 0.0f;
    xgMatrix m_Matrix{};

private:
    void End();
};
