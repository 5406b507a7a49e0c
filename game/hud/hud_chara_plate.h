#pragma once

#include "game/hud/hud_spr.h"

// A still image of bank 487: the fixed plates (kinds 2 and 3) or the
// portrait of the player (4) or of the opponent (5) by the character's
// display index 1-13, mirrored where the opponent faces the other way. It
// builds in its third frame, once bank 487 is ready, and shows frame 0;
// only kind 5 takes the sprite's scale.
class TCSprCharaPlate : public TCSpr {
public:
    enum : int32_t { kPlateA = 2, kPlateB = 3, kPlayer = 4, kOpponent = 5 };

    TCSprCharaPlate(ApTask* parent, const xgVec3& place, int32_t kind, int32_t displayIndex);
    ~TCSprCharaPlate() override = default;
    static TCSprCharaPlate* Create(ApTask* parent, const xgVec3& place, int32_t kind, int32_t displayIndex);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetDisplayIndex() const { return m_DisplayIndex; }

    // The scene entry and mirror flag of a plate: the fighter's variation
    // decides the index-7 case. -1 for a kind or index that has none.
    static int32_t SceneOf(int32_t kind, int32_t displayIndex, int32_t variation, bool* mirrored);

private:
    int32_t m_Kind;
    int32_t m_DisplayIndex;
};
