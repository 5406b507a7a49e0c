#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_vector.h"

class CCollNode;

// The common stage bank's impacts and the bullet hole's model.
constexpr int32_t BG_HIT_EFFECT_BANK = 466;
constexpr int32_t BG_BULLET_HOLE_BANK = 161;
constexpr int32_t BG_BULLET_HOLE_MODEL = 3;
constexpr float BG_BULLET_HOLE_LIFE = 1000.0f;

// The impact of shots on the stage itself: a child of the background that
// watches one stage shot collider (none: idle) and, for each contact of the
// frame, plays the impact effect of the shooter's class and the contact
// kind, a bullet hole for kind 10 and the impact sound of the first
// contact's surface. A contact whose shot record has filter kind 8 silences
// it and every later contact of the frame. Main thread only.
class TModelEffectTask : public CGameTask {
public:
    TModelEffectTask(ApTask* parent, CCollNode* collider);
    // Null when the allocation or the link under the parent failed.
    static TModelEffectTask* Create(ApTask* parent, CCollNode* collider);

    void Main() override;

    // The effect number of a shooter class (0-11) and contact kind; -1 for
    // kind 11 (nothing). A class outside 0-11 reads as class 0.
    static int32_t EffectFor(int32_t shooterClass, int32_t kind);
    // The impact sound of a surface attribute; 0 for none.
    static uint32_t SoundFor(int32_t surface);

    CCollNode* GetCollider() const { return m_Collider; }

private:
    CCollNode* m_Collider;
    xgVec3 m_Position{};
    xgVec3 m_Normal{};
};
