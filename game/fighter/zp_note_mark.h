#pragma once

#include <cstdint>

#include "game/screens/string_model.h"

class CZp;

// The note mark: a small 3D string model near a fighter's cover while its
// note machine notes a target cover or the player's extra object. A child
// task of its fighter, made by the note states' entries and killed by their
// exits. Each frame it sits between the cover's hide point and the
// fighter's named point 2, at the fraction and scale of the fighter's
// character status record, and then runs the string model's own step
// (load, then draw). Main thread only.
class CZpNoteMark : public CTStringModel {
public:
    // Null when the allocation fails. Kind 0 or 1 names the string model.
    static CZpNoteMark* Create(CZp* owner, int32_t kind);
    CZpNoteMark(ApTask* parent, CZp* owner, int32_t kind);

    void Main() override;

    float GetFactor() const { return m_Factor; }

private:
    CZp* m_Owner;
    float m_Factor = 0.0f;
};
