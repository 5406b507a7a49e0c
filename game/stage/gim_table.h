#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"
#include "game/stage/gim_japan_props.h"
#include "game/stage/gim_placement.h"

constexpr int32_t GIM_TABLE_TYPE = 31;
constexpr int32_t GIM_TABLE_PIECE_HP = 20;
constexpr int32_t GIM_TABLE_LAYOUTS = 6;
constexpr int32_t GIM_TABLE_STEADY_HIDE_TYPE = 18;  // the cover type that leaves the table standing
constexpr uint32_t GIM_TABLE_TIP_SOUND = 0x8003759Au;
constexpr uint32_t GIM_TABLE_PIECE_SOUND = 0x8003759Cu;

class CGimTablePiece;

// The items of a standing or a fallen table (bank 472); -1 means none.
struct SGimTableItems {
    int32_t model, collider, group2, motion;
};

// The low table of the Japan stage: it sets out a covering dish at its foot
// and, by its layout (0-5), a dish and two bottles on its top. A hide
// position links itself to it (it is linkable); when the linked cover's
// type is anything but 18 the table tips: its motion plays, what stands on
// it falls, and the fallen table offers three pieces that break off. Placed
// with two blocks: the base block and {hit points, layout}. Its own hit
// points take damage but it never breaks.
class CGimTable : public CGimBase {
public:
    CGimTable(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    ~CGimTable() override;

    void Main() override;
    void Draw() override;

    int32_t IsTipping() const { return m_Tipping; }
    int32_t GetStep() const { return m_Step; }
    int32_t GetLayout() const { return m_Layout; }
    int32_t IsFallen() const { return m_Items == &kFallen; }
    float GetTipFrame() const { return m_TipFrame; }
    float GetTipEnd() const { return m_TipEnd; }
    XgObject* GetDrawObject() const { return m_Object; }
    const int32_t* GetAngles() const { return m_Angles; }
    // Set out in order: the covering dish, then the top dish, the left and
    // the right bottle (null where none).
    CGimJapanProp* GetProp(int32_t i) const { return i >= 0 && i < 4 ? m_Props[i] : nullptr; }
    CGimTablePiece* GetPiece(int32_t i) const { return i >= 0 && i < 3 ? m_Pieces[i] : nullptr; }

    static const SGimTableItems kStanding;
    static const SGimTableItems kFallen;

private:
    void Build();
    void SetOut();
    void StartTip();
    void Fall();
    void UpdateMatrix();

    const SGimTableItems* m_Items = &kStanding;
    int32_t m_Step = 0;
    int32_t m_Layout = 0;
    float m_TipEnd = 0.0f;
    float m_TipFrame = 0.0f;
    int32_t m_Tipping = 0;
    int32_t m_HasMotion = 0;
    CGimJapanProp* m_Props[4] = {};
    CGimTablePiece* m_Pieces[3] = {};
};

// One of the fallen table's three pieces, seen as node index + 1 of the
// fallen table's model: any body contact breaks it at once, shots only once
// they have taken its 20 hit points. A broken piece hides its node and
// shows its break model falling. A child of the table, not listed.
class CGimTablePiece : public CGimBase {
public:
    CGimTablePiece(CGimTable* table, int32_t index);
    ~CGimTablePiece() override;

    void Main() override;
    void Draw() override {}

    int32_t GetIndex() const { return m_Index; }
    int32_t GetStep() const { return m_Step; }
    int32_t IsBroken() const { return m_Broken; }

private:
    void UpdateMatrix();

    CGimTable* m_Table;
    int32_t m_Index;
    int32_t m_Step = 0;
    int32_t m_Broken = 0;
    SGimFall m_Fall;
};
