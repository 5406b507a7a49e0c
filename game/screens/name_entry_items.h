#pragma once

#include "game/screens/name_entry.h"
#include "graphics/xg_vector.h"

// The name entry's result displays: backdrop and header, the two headings,
// the per-stage panel (stage times, or stage scores and grades on two
// pages), the record panel with the total, rank and entered name, and the
// grade display. Numbers and letters use the resource's shared glyphs.
namespace NameEntry {

// One glyph of a number: a digit or a separator (comma), at the position
// pair that starts at `word` of the description record.
struct SGlyph {
    bool separator;
    int32_t digit;
    int32_t word;
};
// A time t in hundredths of a second: minutes (two digits), separator,
// seconds (two digits), two separators, hundredths (two digits); every
// glyph drawn. digitWord: the six digit positions, sepWord: the three
// separator positions. Returns 9.
int32_t TimeGlyphs(int32_t t, int32_t digitWord, int32_t sepWord, SGlyph out[9]);
// v right-aligned in `slots` (5 or 6) digit slots with leading zeros
// suppressed, the comma with the thousands digit; a value too long shows
// its last digits. Returns the glyph count.
int32_t ScoreGlyphs(int32_t v, int32_t slots, int32_t digitWord, int32_t commaWord, SGlyph out[7]);

class TBackground : public TItem {
public:
    TBackground(ApTask* parent, int32_t headerWord);
    ~TBackground() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    int32_t m_HeaderWord;
    CSprPart m_Header;
    CSprPart m_Backdrop;
};

class TBackgroundTotal : public TBackground {
public:
    explicit TBackgroundTotal(ApTask* parent) : TBackground(parent, 83) {}
};

class TBackgroundCategory : public TBackground {
public:
    explicit TBackgroundCategory(ApTask* parent) : TBackground(parent, 84) {}
};

class THeading : public TItem {
public:
    THeading(ApTask* parent, int32_t word);
    ~THeading() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;
    void RequestEnd() { m_EndRequest = 1; }

    int32_t m_Word;
    int32_t m_EndRequest = 0;
    CSprPart m_Sprite;
};

// Panel states 0 opening, 1 showing, 2 closing.
class TStagePanel : public TItem {
public:
    explicit TStagePanel(ApTask* parent);
    ~TStagePanel() override;
    int Build() override { return 0; }
    int Step() override;
    void DrawItem() override {}

    int32_t m_PanelState = 0;
    int32_t m_Values[18] = {};
    float m_Mark = 0.0f;
    int32_t m_EndFlag = 0;
    CSprPart m_Frame;

protected:
    int BuildFrame(int32_t word);
    // The node 0 matrix and colour of a carrier (identity, no colour when
    // unreadable); false when the carrier has no colour.
    static bool CarrierNode(const CSprPart& carrier, xgMatrix* matrix, uint32_t colour[4]);
};

class TStagePanelTotal : public TStagePanel {
public:
    explicit TStagePanelTotal(ApTask* parent);
    ~TStagePanelTotal() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    CSprPart m_Carrier;
    int32_t m_Shown = 0;
};

class TStagePanelCategory : public TStagePanel {
public:
    explicit TStagePanelCategory(ApTask* parent);
    ~TStagePanelCategory() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    int32_t m_PageState = 0;
    float m_PageMark = 0.0f;
    CSprPart m_CarrierA;
    CSprPart m_SpriteB;
    CSprPart m_CarrierB;
};

class TRecordPanel : public TItem {
public:
    explicit TRecordPanel(ApTask* parent);
    ~TRecordPanel() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;
    void ShowName() { m_NameShown = 1; }
    // The value shown now: the key, counted up over the first 60 frames.
    int32_t ShownValue() const;
    // 1 from clock 150 when ranked.
    int32_t IsRankShown() const { return m_RankShown; }
    bool IsRanked() const { return m_Place != NOT_RANKED; }

    int32_t m_Key = 0;
    int32_t m_Category = 0;
    int32_t m_Place = NOT_RANKED;
    int32_t m_Grade = 0;
    int32_t m_RankShown = 0;
    int32_t m_NameShown = 0;
    CSprPart m_Frame;
    CSprPart m_CategoryLabel;
    CSprPart m_RankLabel;
    CSprPart m_Slots[3];
    CSprPart m_Plate;
    int32_t m_RankAnimated = 0;
    int32_t m_FrameShowing = 0;

protected:
    virtual void DrawDigits(int32_t value, const uint32_t* colour) = 0;
};

class TTimeDigits : public TRecordPanel {
public:
    using TRecordPanel::TRecordPanel;

protected:
    void DrawDigits(int32_t value, const uint32_t* colour) override;
};

class TScoreDigits : public TRecordPanel {
public:
    using TRecordPanel::TRecordPanel;

protected:
    void DrawDigits(int32_t value, const uint32_t* colour) override;
};

class TGradeItem : public TItem {
public:
    TGradeItem(ApTask* parent, int32_t grade);
    ~TGradeItem() override;
    int Build() override;
    int Step() override;
    void DrawItem() override;

    int32_t m_Grade;
    int32_t m_Phase = 0;
    float m_Mark = 0.0f;
    CSprPart m_Sprite;
};

constexpr uint32_t GRADE_ITEM_SE = 0x800027eau;

}  // namespace NameEntry
