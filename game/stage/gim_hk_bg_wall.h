#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_HK_BG_WALL_TYPE = 22;
constexpr float GIM_HK_BG_WALL_ALPHA = 0.3f;
constexpr float GIM_HK_BG_WALL_LIFE = 360.0f;  // updates of a temporary wall

// The Hong Kong stage's two-piece wall between the camera and the fight:
// each piece turns see-through (alpha 0.3) while it blocks the line from
// the main camera to player 0's fighter. It takes no damage. A wall whose
// block word 0 is 0 or less vanishes after exactly 360 updates, whatever
// the frame delta. Placed with two blocks: the base block and {hit points
// and permanence, variant 0 or 1}; another variant is said once and the
// wall stays unbuilt.
class CGimHKBgWall : public CGimBase {
public:
    CGimHKBgWall(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimHKBgWall() override;

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetVariant() const { return m_Variant; }
    float GetAlphaA() const { return m_Alpha; }
    float GetAlphaB() const { return m_AlphaB; }
    float GetCountdown() const { return m_Countdown; }

private:
    void DrawPiece(XgObject* model, float alpha, const xgMatrix& world);

    void* m_Own = nullptr;
    int32_t m_Variant = 0;
    int32_t m_Step = 0;
    float m_Countdown = GIM_HK_BG_WALL_LIFE;
    XgObject* m_ModelB = nullptr;
    CCollStageMesh* m_Second = nullptr;
    float m_AlphaB = 1.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
