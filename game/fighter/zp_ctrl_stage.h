#pragma once

#include <cstdint>

#include "game/fighter/zp_ctrl.h"

// The stage gun controllers: the player's gun 0 drives the fighter, whose
// aim target is a point of the stage instead of the opposing fighter (a
// bomb, a trap, a cover, a fixed spot). Several also store the target as
// the play scene's saved point, the camera's look-at point; type 8 ends its
// scene when the fighter reaches the last cover of its chain.
class CZpCtrlStage : public CZpCtrlGun {
public:
    CZpCtrlStage(CZp* owner, int32_t type);
    void UpdateTarget() override;
    int32_t GetType() const { return m_Type; }

    // The horizontal distance inside which type 8 clears its scene.
    static constexpr float kClearRadius = 20.0f;

private:
    void UpdateReachTarget();
    void SaveTarget();

    int32_t m_Type;
};
