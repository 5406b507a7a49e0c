#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CZp;

// The note mark: a small 3D string model near a fighter's cover while its
// note machine notes a target cover or the player's extra object. A child
// task of its fighter, made by the note states' entries and killed by their
// exits. Each frame it sits between the cover's hide point and the
// fighter's named point 2, at the fraction and scale of the fighter's
// character status record. Main thread only.
class CZpNoteMark : public CGameTask {
public:
    // Null when the allocation fails. Kind 0 or 1 names the string model.
    static CZpNoteMark* Create(CZp* owner, int32_t kind);
    CZpNoteMark(ApTask* parent, CZp* owner, int32_t kind);

    void Main() override;

    int32_t GetKind() const { return m_Kind; }
    const xgVec3& GetPosition() const { return m_Position; }
    float GetScale() const { return m_Scale; }
    float GetFactor() const { return m_Factor; }

private:
    CZp* m_Owner;
    int32_t m_Kind;
    xgVec3 m_Position{0, 0, 0, 1};
    float m_Scale = 1.0f;
    float m_Factor = 0.0f;
};
