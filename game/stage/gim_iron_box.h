#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_IRON_BOX_TYPE = 44;
constexpr int32_t GIM_IRON_BOX_BANK = 474;
constexpr float GIM_IRON_BOX_SLIDE_LIMIT = 20.0f;

// The heavy iron box on the ship's deck: while the background runs it
// slides along z with the deck's roll (no further than 20 from where it
// was placed; the heavier its slide loss, the steeper the roll it needs),
// and carries the cover point linked to it by the same offset. Shots hit it
// but never break it. In a linked match it is not drawn. Placed with two
// blocks: the base block and {hit points, slide loss}.
class CGimIronBox : public CGimBase {
public:
    CGimIronBox(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimIronBox() override;

    void Main() override;
    void Draw() override;

    // The slide speed on a deck rolled by angle (65536ths of a turn) for a
    // slide loss: 1 - (cos - 0.99) x 100 - loss / 200, signed by the roll;
    // 0 while that is negative.
    static float SlideSpeed(int32_t angle, int32_t loss);
    const xgVec3& GetSlide() const { return m_Slide; }
    int32_t GetStep() const { return m_Step; }

private:
    void Slide(const xgMatrix* floor);

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    xgVec3 m_Slide{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_SlideLoss = 0;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
