#pragma once

#include "game/hud/hud_spr.h"

// One layer of a fighter's life gauge: a scene whose frames 0 to 100 run
// from a full gauge to an empty one. Kinds: 2 own bar, 11 opponent bar,
// 4 and 5 static frames, 6 and 7 damage trails, 3 the opponent's regain
// layer, 8 and 9 low-life warnings (8 also switches the music).
class TCSprLifeGauge : public TCSpr {
public:
    // record: five words, the first the kind. selector: for opponent kinds
    // 2 or more reads player position 2, else 1.
    TCSprLifeGauge(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t selector);
    static TCSprLifeGauge* Create(ApTask* parent, const SHudPlace& place, const int32_t* record, int32_t selector);

    void Main() override;
    void Draw() override;
    // Current value := player 0's life x rate, truncated (the frozen bar).
    void SetRate(float rate);

    int32_t GetKind() const { return m_Kind; }
    int32_t GetValue() const { return m_Value; }
    int32_t GetMaximum() const { return m_Maximum; }
    float GetHoldTimer() const { return m_Hold; }
    float GetBarShift() const { return m_BarShift; }
    // 100 - 100 x value / maximum; 100 (empty) for a maximum of 0 or below.
    float TargetFrame(int32_t value) const;

private:
    bool IsOwn() const;
    int32_t ReadLife() const;
    void StepBar();
    void StepTrail();
    void StepRegain();
    void StepWarning();

    int32_t m_Kind;
    int32_t m_Value = 0;
    int32_t m_Maximum = 0;
    int32_t m_Selector;
    float m_Hold = 0.0f;
    float m_BarShift;
};
