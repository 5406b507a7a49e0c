#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

class CGimTable;

constexpr int32_t GIM_JAPAN_BANK = 472;
constexpr int32_t GIM_BOTTLE_TYPE = 37;
constexpr int32_t GIM_DISH_TYPE = 38;
constexpr int32_t GIM_CHAIR_TYPE = 32;
constexpr uint32_t GIM_BOTTLE_SOUND_A = 0x80037596u;
constexpr uint32_t GIM_BOTTLE_SOUND_B = 0x80037597u;
constexpr uint32_t GIM_DISH_FALL_SOUND = 0x8003759Bu;
constexpr uint32_t GIM_CHAIR_BREAK_SOUND = 0x80027535u;

// What a table hands a dish or bottle it sets out.
struct SGimTableItem {
    xgVec3 position;
    int32_t angles[3];
    int32_t spare;
    int32_t kind;
    int32_t fallVariant;  // bottles: which of the two falling motions
};

// Item rows of the three props (bank 472); -1 means none.
struct SGimBottleRow {
    int32_t model, fallModel, collider, spare, fallMotion[2], effect;
};
struct SGimDishRow {
    int32_t model, breakModel, collider, spare, breakMotion, effect;
};
struct SGimChairRow {
    int32_t model, breakModel, collider, group2, breakMotion;
};
constexpr int32_t GIM_BOTTLE_KINDS = 6;
constexpr int32_t GIM_DISH_KINDS = 4;
constexpr int32_t GIM_CHAIR_KINDS = 3;
// Null for a kind out of range.
const SGimBottleRow* GimBottleRow(int32_t kind);
const SGimDishRow* GimDishRow(int32_t kind);
const SGimChairRow* GimChairRow(int32_t kind);

// The breakable props of the Japan stage: one model chosen by the kind,
// shot or bumped until they break. Placed with two blocks (the base block
// and {hit points, kind}); bottles and dishes are also set out by a table
// (1 hit point, not breakable, not listed) and fall when it tips. A kind
// out of range is said once and the prop stays inert.
class CGimJapanProp : public CGimBase {
public:
    CGimJapanProp(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record, int32_t typeId, int32_t kinds);
    CGimJapanProp(CGimTable* table, const SGimTableItem& item, int32_t typeId, int32_t kinds);
    ~CGimJapanProp() override;

    void Draw() override;

    int32_t GetKind() const { return m_Kind; }
    int32_t GetStep() const { return m_Step; }
    CGimTable* GetTable() const { return m_Table; }
    // Whether a break or fall piece has been started.
    int32_t HasDropped() const { return m_Dropped; }

protected:
    // Matrix := translation x rotation; the colliders follow.
    void UpdateMatrix();
    void ReplaceModel(int32_t item);
    void Drop(float speed);  // the fall piece at the world matrix, when there is one
    bool TableTipping() const;

    CGimTable* m_Table = nullptr;
    int32_t m_Kind = -1;
    int32_t m_Valid = 0;  // kind in range and blocks present
    int32_t m_Step = 0;
    int32_t m_Dropped = 0;
    SGimFall m_Fall;
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};

// A bottle: a shot break plays one of two sounds, a bump breaks silently;
// either way its effect shows and it vanishes.
class CGimBottle : public CGimJapanProp {
public:
    CGimBottle(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    CGimBottle(CGimTable* table, const SGimTableItem& item);
    void Main() override;
    int32_t GetFallVariant() const { return m_FallVariant; }

private:
    int32_t m_FallVariant = 0;
};

// A dish: kinds 2 and 3 cannot be shot; kind 0 drops its broken piece; a
// kind-1 dish goes on as kind 2 after its first break.
class CGimDish : public CGimJapanProp {
public:
    CGimDish(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    CGimDish(CGimTable* table, const SGimTableItem& item);
    void Main() override;

private:
    void Build();
    void Break();
};

// A chair: shots wear it down (a break with its sound); any body contact
// breaks it at once without sound.
class CGimChair : public CGimJapanProp {
public:
    CGimChair(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    void Main() override;
    // 1 while it has hit points and its body shape is touched (no damage).
    int32_t ProcessBodyHits() override;

private:
    void Break(bool sound);
};
