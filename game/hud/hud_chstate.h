#pragma once

#include "game/hud/hud_spr.h"

// The character state indicator: switched on and off every frame from the
// state of the player's fighter (kind 0: hurt and not zooming; kind 1:
// zooming), and with it the cabinet lamps (9 or 7 on, 10 off) while no
// attract controller runs. The frame never advances; kind 0 blinks for its
// first 20 frames on. Draws only while player 0 has life left.
class TCSprChstate : public TCSpr {
public:
    TCSprChstate(ApTask* parent, const SHudPlace& place, int32_t kind);
    // Lamp pattern 10 (under the lamp rule).
    ~TCSprChstate() override;
    static TCSprChstate* Create(ApTask* parent, const SHudPlace& place, int32_t kind);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetOnCounter() const { return m_OnCounter; }
    bool IsOn() const { return m_Anim.IsPlaying() != 0; }

    // The two conditions on the player's fighter; false without it.
    static bool HurtCondition();
    static bool ZoomCondition();

private:
    void SwitchOn(int32_t lamp);
    void SwitchOff();

    int32_t m_Kind;
    int32_t m_OnCounter = 0;
};
