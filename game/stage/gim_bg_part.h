#pragma once

#include <cstdint>

#include "game/stage/bg_tables.h"
#include "game/stage/gim_base.h"

class CGimBgPartPiece;

constexpr int32_t GIM_BG_PART_TYPE = 45;
constexpr int32_t GIM_BG_PART_BANK = 469;
constexpr int32_t GIM_BG_PART_COUNT = 12;
constexpr float GIM_BG_PART_RISE = 100.0f;  // the height, and the z distance that raises it
constexpr uint32_t GIM_BG_PART_RISE_SOUND = 0x8008778eu;

// A part's bank items: model, shot collider (also the group-16 shape) and
// group-2 shape (-1: none).
struct SGimBgPartRow {
    int32_t model;
    int32_t shot;
    int32_t group2;
};
// A piece's bank items.
struct SGimBgPieceRow {
    int32_t model;
    int32_t collider;
};
// Part 0-11 (null outside); the piece variant of a part (-1: none).
const SGimBgPartRow* GimBgPartRow(int32_t part);
int32_t GimBgPartPieceVariant(int32_t part);
const SGimBgPieceRow* GimBgPieceRow(int32_t variant);

// A piece of the factory's moving floor, a child of the background: it
// stands at its placement shifted back along z by its row's loop counter,
// rises up to 100 while a cover or a fighter is within 100 of it along z,
// carries stage colliders and a shot target that takes no damage, and with
// its flag set hides itself on the rows the loop counters mark. Even parts
// carry a piece that stays on the ground under them. Not listed with the
// gimmick manager. Main thread only.
class CGimBgPart : public CGimBase {
public:
    CGimBgPart(ApTask* parent, const SBgPartPlacement* placement, int32_t flag);
    ~CGimBgPart() override;
    // Null when the allocation, the link or the part number fails.
    static CGimBgPart* Create(ApTask* parent, const SBgPartPlacement* placement, int32_t flag);

    void Main() override;
    void Draw() override;

    int32_t IsAnyoneNear();
    void UpdateMatrix();
    void UpdateVisibility();

    int32_t GetPartState() const { return m_PartState; }
    int32_t GetPart() const { return m_Part; }
    int32_t GetRow() const { return m_Row; }
    int32_t GetFlag() const { return m_Flag; }
    int32_t GetNear() const { return m_Near; }
    const xgVec3& GetOffset() const { return m_Offset; }
    void SetHeight(float height) { m_Offset.y = height; }
    CGimBgPartPiece* GetPiece() const { return m_Piece; }

private:
    void Raise();
    void Lower();

    int32_t m_PartState = 0;  // 0 loading, 1 colliders, 2 running
    int32_t m_Flag;
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_Near = 0;
    int32_t m_LastLoop = 0;
    int32_t m_Part;
    int32_t m_Row;
    CGimBgPartPiece* m_Piece = nullptr;
};

// The ground piece under an even part; its part places it every frame.
class CGimBgPartPiece : public CGimBase {
public:
    CGimBgPartPiece(ApTask* parent, const xgVec3* position, int32_t variant);
    ~CGimBgPartPiece() override;

    void Main() override;
    void Draw() override;

    void SetPosition(const xgVec3& position) { m_Position = position; }
    int32_t GetVariant() const { return m_Variant; }
    int32_t GetPieceState() const { return m_PieceState; }

private:
    int32_t m_PieceState = 0;
    int32_t m_Variant;
};
