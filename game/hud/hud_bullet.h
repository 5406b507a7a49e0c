#pragma once

#include "game/hud/hud_spr.h"

// The bullets left in player 0's magazine as a row of icons of one kind
// (0-4, from the character), the first at the placement, the others a
// fixed spacing to the right. Every icon shows the same frame.
class TCSprBullet : public TCSpr {
public:
    TCSprBullet(ApTask* parent, const SHudPlace& place, int32_t kind);
    static TCSprBullet* Create(ApTask* parent, const SHudPlace& place, int32_t kind);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    float GetSpacing() const { return m_Spacing; }

private:
    int32_t m_Kind;
    float m_Spacing = 0.0f;
};
