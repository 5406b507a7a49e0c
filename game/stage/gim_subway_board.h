#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_SUBWAY_BOARD_TYPE = 29;
constexpr int32_t GIM_SUBWAY_BANK = 477;
constexpr int32_t GIM_SUBWAY_BOARDS = 8;
constexpr uint32_t GIM_SUBWAY_BOARD_HIT_SOUND = 0x8002753Eu;
constexpr uint32_t GIM_SUBWAY_BOARD_BREAK_SOUND = 0x80057663u;

class CGimSubwayBoardPart;

// The subway's four breakable boards on one side of the track: boards 0-3
// for kind list 2, 4-7 for kind list 1, none for another. The placed object
// draws nothing; each board is a listed gimmick of its own with its own
// colliders and the placed hit points. Placed with two blocks: the base
// block and {hit points}.
class CGimSubwayBoard : public CGimBase {
public:
    CGimSubwayBoard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimSubwayBoard() override = default;

    void Main() override;
    void Draw() override;

    int32_t GetStep() const { return m_Step; }
    int32_t GetBoardCount() const { return m_BoardCount; }
    CGimSubwayBoardPart* GetBoard(int32_t i) const { return i >= 0 && i < m_BoardCount ? m_Boards[i] : nullptr; }
    const int32_t* GetAngles() const { return m_Angles; }

    // The world position of board i (null outside 0-7).
    static const float* BoardPoint(int32_t board);

private:
    int32_t m_Step = 0;
    int32_t m_BoardCount = 0;
    CGimSubwayBoardPart* m_Boards[4] = {};
};

// One board: shots and contacts take its hit points; at none it is replaced
// by its breaking piece, which plays its motion once and stays.
class CGimSubwayBoardPart : public CGimBase {
public:
    CGimSubwayBoardPart(CGimSubwayBoard* owner, int32_t board);
    ~CGimSubwayBoardPart() override;

    void Main() override;
    void Draw() override;

    int32_t GetBoardIndex() const { return m_Board; }
    // 0 loading, 1 colliders, 2 intact, 3 broken.
    int32_t GetStep() const { return m_Step; }

private:
    void Break();
    void UpdateMatrix();

    int32_t m_Board;
    CGimSubwayBoard* m_Owner;
    int32_t m_Step = 0;
    SGimFall m_Piece;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};
