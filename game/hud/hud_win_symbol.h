#pragma once

#include "game/hud/hud_spr.h"

// A won bout's mark: plays the appearing animation once in front
// (priority 1990), then stays on its last frame at priority 3000. In the
// VGA layout its place is halved when drawn.
class TCSprWinMark : public TCSpr {
public:
    TCSprWinMark(ApTask* parent, const xgVec3& place, int32_t side);
    ~TCSprWinMark() override = default;
    static TCSprWinMark* Create(ApTask* parent, const xgVec3& place, int32_t side);

    void Main() override;
    void Draw() override;
};

// The rows of won bouts in a versus match: side 0 from the left, side 1
// from the right, 55 apart. A new count spawns a mark at its slot, which
// draws itself; the symbol draws the settled marks before it. It stores
// the count minus one, so a repeated count spawns a second mark at the same
// slot (each round builds a fresh symbol). Kind 0 only.
class TCSprWinSymbol : public TCSpr {
public:
    TCSprWinSymbol(ApTask* parent, const xgVec3& place, int32_t kind);
    ~TCSprWinSymbol() override = default;
    static TCSprWinSymbol* Create(ApTask* parent, const xgVec3& place, int32_t kind);

    void Main() override;
    void Draw() override;
    // Side 0 or 1; other sides are ignored.
    void SetWinCount(int32_t count, int32_t side);

    int32_t GetShownCount(int32_t side) const { return side == 0 || side == 1 ? m_Shown[side] : 0; }
    // The place of slot i of a side as the marks are made (full layout).
    static xgVec3 SlotPlace(int32_t side, int32_t slot);

private:
    int32_t m_Kind;
    int32_t m_Shown[2] = {0, 0};
};
