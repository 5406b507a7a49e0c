#pragma once

#include <cstdint>

#include "game/fighter/cpu_ctrl.h"

// The fighter controller of the explanation demo (controller type 15): the
// computer AI, except while the guide lets a passer-by try the real gun's
// aim (mode 1) or the real pedals (mode 2). Each controller enters itself in
// a table by its fighter's player number (0 or 1) so that the guide reaches
// both, and leaves it when deleted.
class TAdvtsDemoController : public CZpCtrlCpu {
public:
    enum : int32_t { MODE_AI = 0, MODE_LIVE_AIM = 1, MODE_LIVE_PEDALS = 2 };

    // Null when the allocation fails.
    static CZpCtrl* Create(CZp* owner, const SZpCpuParam& param);
    // The controller of player 0 or 1; null for none or another player.
    static TAdvtsDemoController* Get(int32_t player);

    TAdvtsDemoController(CZp* owner, const SZpCpuParam& param);
    ~TAdvtsDemoController() override;

    void ReadInput() override;

    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    // The AI's pattern input (null clears it). The set is kept: one handed
    // over before the AI's first frame is given to it on that frame.
    void SetPatternSet(const SThinkTable* set);
    const SThinkTable* GetPatternSet() const { return m_PatternSet; }
    // How many pattern sets were handed over.
    int32_t GetHandoverCount() const { return m_Handovers; }

private:
    int32_t m_Mode = MODE_AI;
    int32_t m_Player = -1;
    const SThinkTable* m_PatternSet = nullptr;
    int32_t m_PatternApplied = 0;
    int32_t m_Handovers = 0;
};

// The demo's eight AI pattern sets, 0 to 7; null outside.
const SThinkTable* AdvtsDemoPatternSet(int32_t index);
constexpr int32_t ADVTS_DEMO_PATTERN_SETS = 8;
