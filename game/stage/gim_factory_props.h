#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_FACTORY_BANK = 469;
constexpr int32_t GIM_RING_TYPE = 26;
constexpr int32_t GIM_BELT_TYPE = 27;
constexpr int32_t GIM_LIFT_BOARD_TYPE = 47;
constexpr int32_t GIM_RING_PUSH = 0x800;    // target yaw moved by one hit
constexpr int32_t GIM_RING_LIMIT = 0x2000;  // the target stays this near the placed yaw
constexpr float GIM_RING_TURN = 409.0f;     // yaw units a frame toward the target
constexpr uint32_t GIM_RING_HIT_SOUND = 0x80002777u;
// A ring or belt variant outside 0 to this is refused: the belt's model
// 4 + variant would leave the factory bank's prop models.
constexpr int32_t GIM_BELT_VARIANT_MAX = 11;

// The factory's ring: takes no damage, but every shot or body contact of
// kind 3, 5 or 13 pushes its target yaw 1/32 turn one way or the other by
// where it landed, within 1/8 turn of its placed yaw; it turns toward the
// target at 409 units a frame and rides along z with the floor of its kind
// list. Placed with two blocks: the base block and {hit points, variant}.
class CGimFactoryRing : public CGimBase {
public:
    CGimFactoryRing(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimFactoryRing() override;
    // The factory's create function: the two blocks and a variant in range.
    static CEntity* Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

    void Main() override;
    void Draw() override;
    // A new toucher with a contact of kind 3, 5 or 13 counts (its damage
    // applied when it carries any); neither hit points nor the part matter.
    int32_t ProcessBodyHits() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetYaw() const { return m_Angles[1]; }
    int32_t GetTargetYaw() const { return m_TargetYaw; }
    int32_t GetPlacedYaw() const { return m_PlacedYaw; }
    float GetFloorZ() const { return m_FloorZ; }

private:
    void Push();
    void UpdateMatrix();

    int32_t m_Step = 0;
    XgObject* m_SecondModel = nullptr;
    float m_FloorZ = 0.0f;
    int32_t m_TargetYaw = 0;
    int32_t m_PlacedYaw = 0;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The factory's conveyor belt: model 4 + variant, its texture scrolling
// with the floor speed while the background runs, shifted along z by the
// floor's loop code and the loop count of its variant's pair (none for
// variants above 7). Takes no damage. Placed as the ring.
class CGimFactoryBelt : public CGimBase {
public:
    CGimFactoryBelt(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimFactoryBelt() override;
    static CEntity* Create(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

    void Main() override;
    void Draw() override;

    // -(loop code x 500 x the loop count of variant / 2), 0 for variants
    // above 7.
    static float ShiftFor(int32_t variant);

    int32_t GetStep() const { return m_Step; }
    int32_t GetVariant() const { return m_Variant; }
    const xgVec3& GetOffset() const { return m_Offset; }
    // The texture's total scroll so far.
    float GetScroll() const { return m_Scroll; }

private:
    int32_t m_Step = 0;
    int32_t m_Variant = 0;
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
    float m_Scroll = 0.0f;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// The factory's lift board: rides the first moving floor, blocks movement
// and shots, takes damage by the base's rule only, and hands its offset to
// the cover linked to it every frame. Placed with exactly two blocks (the
// base block and {hit points}); another count is refused by the factory.
class CGimLiftBoard : public CGimBase {
public:
    CGimLiftBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimLiftBoard() override;

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t WasHit() const { return m_HitFlag; }
    const xgVec3& GetOffset() const { return m_Offset; }

private:
    int32_t m_Step = 0;
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_HitFlag = 0;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
