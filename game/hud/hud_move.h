#pragma once

#include "game/hud/hud_spr.h"

struct SHudFighter;

// The operation guides: 0 and 1 arrows toward the previous and next cover,
// 2 and 3 markers that there is no next or previous cover (they flash with
// a buzz when that pedal is pressed there), 4 a guide while the fighter is
// damaged, going down or vanishing, 5 one that fighter code shows, 6 one
// that gimmicks show with the mission banner.
class TCSprMove : public TCSpr {
public:
    TCSprMove(ApTask* parent, const SHudPlace& place, int32_t kind);
    static TCSprMove* Create(ApTask* parent, const SHudPlace& place, int32_t kind);

    void Main() override;
    void Draw() override;
    // Plays the arrow once from frame 1 (kinds 0 and 1).
    void Replay();

    int32_t GetKind() const { return m_Kind; }
    int32_t GetMoveSide() const { return m_MoveSide; }
    int32_t IsPlayOnce() const { return m_PlayOnce; }

private:
    void StepArrow(const SHudFighter& fighter);
    void StepMarker(const SHudFighter& fighter);
    void StepStateGuide(const SHudFighter& fighter);

    int32_t m_Kind;
    int32_t m_MoveSide = 0;
    int32_t m_PlayOnce = 0;
};
