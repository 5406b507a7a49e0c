#pragma once

#include "game/hud/hud_spr.h"

// The mission result text at the end of a bout: a one-shot scene of bank
// 211 (kinds 0-3) with its sounds on the frame it is built. It forces the
// bank in on its first frame, plays by the unscaled frame delta (so also
// while time stands still) and holds its last frame until its parent
// removes it. The HUD's enable flag does not gate it.
class TCSprMissionString : public TCSpr {
public:
    TCSprMissionString(ApTask* parent, const xgVec3& place, int32_t kind);
    ~TCSprMissionString() override = default;
    static TCSprMissionString* Create(ApTask* parent, const xgVec3& place, int32_t kind);

    void Main() override;
    void Draw() override;

    int32_t GetKind() const { return m_Kind; }

private:
    int32_t m_Kind;
};
