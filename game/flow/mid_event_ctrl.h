#pragma once

#include <cstdint>

#include "game/fighter/cpu_ctrl.h"

// The opponent's controller in the ship's window scene (controller type 11):
// the computer controller, thinking with the pattern sets that the windows
// hand over as they open and close. The newest one is the current
// mid-event controller, which the ship gives to the wave's carrying window;
// deleting it clears that reference. Main thread only.
class CZpCtrlMidEvent : public CZpCtrlCpu {
public:
    CZpCtrlMidEvent(CZp* owner, const SZpCpuParam& param);
    ~CZpCtrlMidEvent() override;
    // Null when the allocation fails.
    static CZpCtrl* Create(CZp* owner, const SZpCpuParam& param);
    // The current mid-event controller; null when there is none.
    static CZpCtrlMidEvent* GetCurrent() { return s_CurrentMidEvent; }

    // Hands a think-pattern set to the AI: 1, or 0 while the AI is not set
    // up yet (its first frame) and the set goes nowhere.
    int32_t SetThinkSet(const SThinkTable* set);
    // The last set handed over and how many were, whether the AI took them
    // or not.
    const SThinkTable* GetLastThinkSet() const { return m_LastSet; }
    int32_t GetThinkSetCount() const { return m_SetCount; }

private:
    const SThinkTable* m_LastSet = nullptr;
    int32_t m_SetCount = 0;

    static CZpCtrlMidEvent* s_CurrentMidEvent;
};
