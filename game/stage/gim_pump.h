#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_placement.h"

class CGimEffectTask;

constexpr int32_t GIM_PUMP_TYPE = 20;
constexpr int32_t GIM_PUMP_BANK = 467;
constexpr uint32_t GIM_PUMP_HIT_SOUND = 0x8007772Cu;
constexpr uint32_t GIM_PUMP_EXPLODE_SOUND = 0x8007772Du;

// The desert's pump: a cover that wears through three looks (intact,
// below 70 % of its HP damaged, below 30 % heavily damaged), smokes from
// half its HP and explodes once at zero into a collapsing wreck that still
// gives cover (hide type 1) and a blast on every fighter near where it was
// last hit. Placed with three blocks: the base block, the hide record and
// {hit points}.
class CGimPump : public CGimHideBase {
public:
    CGimPump(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimPump() override;

    void Main() override;
    void Draw() override;
    // Its colliders go at once; then the base's change.
    void MarkChanged() override;

    // The look shown: 0 intact, 1, 2 damaged, 9 the wreck.
    int32_t GetModelNo() const { return m_ModelNo; }
    int32_t GetStep() const { return m_Step; }
    int32_t IsExploded() const { return m_Exploded; }
    // The running smoke, null when none.
    CGimEffectTask* GetSmoke();
    float GetFrame() const { return m_Frame; }
    float GetEndFrame() const { return m_EndFrame; }

private:
    void Run();
    void Explode();
    void ShowModel(int32_t model, int32_t motion);
    void ReleaseModel();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_Frame = 0.0f;
    float m_EndFrame = 0.0f;
    int32_t m_SmokeId = 0;  // by task id: the effect may end and go on its own
    int32_t m_Exploded = 0;
    int32_t m_ModelNo = -1;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
