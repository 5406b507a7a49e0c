#pragma once

#include "game/screens/result_items.h"

// The mission point items after a scene's result: a gauge of cells on
// which one cell flies in (gain) or vanishes (loss), a full gauge with or
// without the 3000 bonus popup, and the banner after a loss. Each ends by
// itself (GAME_TASK_FINISHED); the gain and the loss pass the new count to
// the HUD's mission gauge.
namespace Result {

struct SGaugeDesc {
    int32_t maximum;
    int32_t current;
    float hold;    // frames
    int32_t wait;  // 1: close only after the hold
};

constexpr uint32_t GAUGE_OPEN_SE = 0x800027a6u;
constexpr uint32_t GAUGE_GAIN_SE = 0x800027b4u;
constexpr uint32_t GAUGE_LOSS_SE = 0x800027a5u;

// Phases 0 opening, 1 showing, 2 closing.
class TMissionGauge : public TItem {
public:
    TMissionGauge(ApTask* parent, const SGaugeDesc& desc);
    ~TMissionGauge() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    int32_t m_Phase = 0;
    int32_t m_EndRequest = 0;
    int32_t m_HasMatrix = 0;
    float m_Mark = 0.0f;
    SGaugeDesc m_Desc;
    CSprPart m_Frame;
    CSprPart m_Row;
    CSprPart m_Filled;
    CSprPart m_Empty;
    xgMatrix m_Matrix;

protected:
    // The first update of phase 1: previous time - mark <= 0 < time - mark.
    bool FirstUpdateOfShowing() const;
    // The draw base (the matrix or identity) and the cell matrix of cell i.
    void Base(xgMatrix* out) const;
    void CellMatrix(xgMatrix* out, const xgMatrix& base, int32_t cell) const;
    // The frame's node 0 colours onto the cell sprite, when readable.
    void TakeFrameColour(CSprPart* cell);
};

class TMissionGain : public TMissionGauge {
public:
    TMissionGain(ApTask* parent, const SGaugeDesc& desc);
    ~TMissionGain() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    int32_t m_Applied = 0;
    CSprPart m_Flying;
};

class TMissionFull : public TMissionGauge {
public:
    using TMissionGauge::TMissionGauge;
    int Update() override;
};

class TMissionFullBonus : public TMissionFull {
public:
    using TMissionFull::TMissionFull;
    int Update() override;

    ApTask* m_Popup = nullptr;
};

class TMissionLoss : public TMissionGauge {
public:
    TMissionLoss(ApTask* parent, const SGaugeDesc& desc);
    ~TMissionLoss() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    int32_t m_Applied = 0;
    int32_t m_Vanished = 0;
    int32_t m_LostCell = 0;
    CSprPart m_Vanishing;
};

// The 3000 popup of a full gauge's bonus: its digits on sprite B's node.
class TBonusPopup : public TItem {
public:
    explicit TBonusPopup(ApTask* parent);
    ~TBonusPopup() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    CSprPart m_A;
    CSprPart m_B;
};

// The banner after a loss: closes at 180 frames, at once after opening
// while START is held.
class TMissionBanner : public TBanner {
public:
    explicit TMissionBanner(ApTask* parent);
    ~TMissionBanner() override;
    int Build() override;
    int Update() override;
    void DrawItem() override;

    CSprPart m_A;
    CSprPart m_B;
};

// A gain (current below the maximum, hold 60), else a full gauge with the
// bonus popup (bonus flag, hold 120) or without (hold 60). Null when the
// allocation fails.
TItem* CreateRankItem(ApTask* parent, int32_t maximum, int32_t current, int32_t bonus);
// A loss of one point.
TItem* CreatePair(ApTask* parent, int32_t maximum, int32_t current);
TBanner* CreateBanner(ApTask* parent);

}  // namespace Result
