#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_placement.h"

class CGimRockWall;

// One row of a rock wall's piece table.
struct SGimRockWallRow {
    int32_t model;      // falling piece model item
    int32_t motion;     // its fall motion entry
    int32_t collision;  // shot collider and body shape item; 0 or less: none
    int32_t node;       // node of the wall model that shows the piece in place; -1 none
    int32_t yaw;        // added to the wall's yaw for the fall
};
constexpr int32_t GIM_ROCK_WALL_MAX_PIECES = 64;
constexpr int32_t GIM_ROCK_WALL_VARIANTS = 8;

// A variant's bank, models and colliders (-1: none).
struct SGimRockWallVariant {
    int32_t bank;
    int32_t pieces;
    int32_t wallModel;
    int32_t damagedModel;  // the one-third swap (-1: none)
    int32_t shotItem;
    int32_t bodyItem;
    int32_t stageItem;
    float raise;  // added to the placement position's height
};
const SGimRockWallVariant* GimRockWallVariant(int32_t variant);
// Row i of a variant's piece table (null outside).
const SGimRockWallRow* GimRockWallRow(int32_t variant, int32_t row);

constexpr uint32_t GIM_ROCK_WALL_SHOT_SOUND = 0x80002777u;
constexpr uint32_t GIM_ROCK_WALL_BREAK_SOUND = 0x80027532u;
constexpr uint32_t GIM_ROCK_WALL_PIECE_SOUND = 0x80027531u;

// A piece of a rock wall: a child task of the wall, never listed. It has
// its own shot collider and body shape; shots and blasts on it pass damage
// on to the wall, and once its hit points are gone it falls through a
// CGimPieceTask while the wall hides its node.
class CGimRockWallPiece : public CGimBase {
public:
    CGimRockWallPiece(ApTask* parent, CGimRockWall* wall, int32_t row);
    ~CGimRockWallPiece() override;

    void Main() override;
    void Draw() override {}
    int32_t ProcessBodyHits() override;

    int32_t IsFallen() const { return m_Fallen; }
    int32_t GetStep() const { return m_Step; }
    const SGimRockWallRow* GetRow() const;

private:
    void ProcessShot();
    void KnockOut(bool makeModel);

    CGimRockWall* m_Wall;
    int32_t m_Step = 0;
    int32_t m_Row;
    float m_FallSpeed;
    int32_t m_Fallen = 0;
    SGimFall m_Fall;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

// The rock wall: a cover of up to 64 pieces that shots and blasts knock out,
// passing their damage to the wall; at a third of its hit points it swaps
// to a damaged model and when they run out it explodes with two blasts (A
// on gimmicks at the hit, B on fighters). Placed with three blocks: the
// base block, the hide record and {hit points, variant 0-7} (another
// variant is taken as 0, said once).
class CGimRockWall : public CGimHideBase {
public:
    CGimRockWall(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimRockWall() override;

    void Main() override;
    void Draw() override;

    // Damage a piece passes on (see the piece).
    void TakePieceDamage(int32_t damage, uint32_t attacker);
    // Both blasts of the break, started by the wall or by the piece that
    // breaks it (centre of A: the contact).
    void StartBlasts(ApTask* starter, const xgVec3& contact, bool blastA);

    int32_t GetVariant() const { return m_Variant; }
    int32_t GetStep() const { return m_Step; }
    int32_t IsBroken() const { return m_Broken; }
    void SetBroken() { m_Broken = 1; }
    int32_t IsDamaged() const { return m_Damaged; }
    int32_t GetPieceCount() const { return m_PieceCount; }
    CGimRockWallPiece* GetPiece(int32_t i) const;
    XgObject* GetObject() const { return m_Object; }
    int32_t GetModelItem() const { return m_ModelItem; }
    float GetFadeTimer() const { return m_FadeTimer; }
    const int32_t* GetAngles() const { return m_Angles; }

private:
    // The one-third swap when the hit points have just passed a third.
    void SwapIfThird(int32_t before, bool allowed);
    void ReplaceModel(int32_t item);
    void UpdateWorld();

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    float m_FadeTimer = 60.0f;
    int32_t m_Broken = 0;
    int32_t m_Damaged = 0;
    int32_t m_Variant = 0;
    int32_t m_PieceCount = 0;
    int32_t m_ModelItem = -1;
    XgObject* m_Extra = nullptr;  // variant 3: a template, only forgotten
    CGimRockWallPiece* m_Pieces[GIM_ROCK_WALL_MAX_PIECES] = {};
    xgVec3 m_Scale{1.0f, 1.0f, 1.0f, 1.0f};
};
