#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"

class CGimSignboardPiece;

constexpr int32_t GIM_SIGNBOARD_TYPE = 25;
constexpr int32_t GIM_SIGNBOARD_BANK = 470;
constexpr int32_t GIM_SIGNBOARD_MAX_PIECES = 6;
constexpr uint32_t GIM_SIGNBOARD_RECORD_SIZE = 8;  // parameter block 2: {form, piece HP}

// The signboard of the street stage (type 25): a cover (the hide record of
// block 1, its points set from the placement position: the hide point 5
// above it, the stand point 10 to the slot's side) that owns one to six sign
// pieces by its form (block 2 word 0): form 0 and 1 one piece, 2 and 3
// three, 4 six panels; any other form none. It has no model and never loses
// hit points: its HP is the pieces' HP (block 2 word 1). Once bank 470 is
// ready it creates the pieces as its children and is ready; its draw only
// computes the board matrix that the pieces of forms 0-3 hang in.
//
// The entity record must carry three blocks; with another count the
// signboard says so once, makes no piece and is ready at once.
class CGimSignboard : public CGimHideBase {
public:
    CGimSignboard(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimSignboard() override = default;

    void Prepare() override {}
    void Main() override;
    void Draw() override;

    int32_t GetHp() override;
    int32_t GetMaxHp() override { return m_MaxHp; }

    // The light pose a lit piece gives the background's light zone: 7 for a
    // gimmick that is not a piece with its animated material, else by the
    // material frame (PoseOfFrame).
    static int32_t GetTiltPose(CGimBase* piece);
    // f < 45: 4; < 60: 7; < 105: 3; < 120: 7; < 165: 5; else 7.
    static int32_t PoseOfFrame(float frame);
    // Degrees to 65536ths of a turn, truncated; NaN gives 0, values past the
    // 32-bit range the nearest end.
    static int32_t AngleFromDegrees(float degrees);

    // Block 2 word 0; -1 without the block.
    int32_t GetForm() const;
    int32_t GetStep() const { return m_Step; }
    CGimSignboardPiece* GetPiece(int32_t i) const {
        return i >= 0 && i < GIM_SIGNBOARD_MAX_PIECES ? m_Pieces[i] : nullptr;
    }
    const xgMatrix& GetBoardMatrix() const { return m_BoardMatrix; }
    const int32_t* GetAngles() const { return m_Angles; }

    // Forms and how many pieces each makes (0 outside 0-4).
    static int32_t PieceCountOf(int32_t form);

private:
    void Init();
    void CreatePieces();
    int32_t RecordWord(uint32_t offset) const;

    uint8_t* m_SignRecord = nullptr;
    CGimSignboardPiece* m_Pieces[GIM_SIGNBOARD_MAX_PIECES] = {};
    int32_t m_Step = 0;
    xgMatrix m_BoardMatrix;
};
