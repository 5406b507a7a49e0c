/*
 * Draws and times what surrounds the letter board: backdrop, headings, stage results, the record
 * with its rising total, and the grade display. Items that close use animation 0 to open, 1 to
 * hold and 2 to leave, and their Step returns 1 once the last has finished. Numbers are split by
 * TimeGlyphs or ScoreGlyphs into digits with position words, which DrawGlyphs places under a
 * matrix. On the stage panels a carrier sprite supplies that matrix and a colour, so the rows
 * follow its animation.
 */
#include "game/screens/name_entry_items.h"

#include <algorithm>

#include "game/screens/screen_links.h"
#include "game/state/play_stats.h"
#include "graphics/xgld_math.h"

namespace NameEntry {

namespace {

// base x translation(x, y, 0) of the position pair at word.
void At(xgMatrix* out, const xgMatrix& base, const SInfoSpr* info, int32_t word) {
    const xgVec3 v{info->Pos(word), info->Pos(word + 1), 0, 0};
    xgMatrixTranslate(out, &base, &v);
}

// Each glyph's word gives an offset from base, so one position list serves all rows of a panel.
// Without the description nothing is drawn.
void DrawGlyphs(const SGlyph* glyphs, int32_t count, const xgMatrix& base, const uint32_t* colour) {
    const SInfoSpr* info;
    if (!GetDescription(&info)) return;
    xgMatrix p;
    for (int32_t i = 0; i < count; ++i) {
        At(&p, base, info, glyphs[i].word);
        if (glyphs[i].separator)
            DrawSeparatorGlyph(&p, colour);
        else
            DrawDigitGlyph(glyphs[i].digit, &p, colour);
    }
}

bool Sprite(CSprPart* part, int32_t word, int32_t priority) {
    const SInfoSpr* info;
    CScneTexList* texList;
    if (!GetDescription(&info) || !GetTextureList(&texList)) return false;
    part->Create(info->Item(0), texList, info->Item(word), priority);
    return true;
}

// Animation 0 once, then animation 1 looped: true in the frame it switches.
bool OpenThenLoop(CSprPart* part) {
    if (part->GetAnimation() == 0 && part->IsFinished()) {
        part->SetAnimation(1);
        part->SetLoop(1);
        return true;
    }
    return false;
}

}  // namespace

// Splits t, in hundredths of a second, into minutes, seconds and hundredths: 75432 gives 1 2, 3 4,
// 3 2, that is 12 minutes 34.32 seconds. Tens of seconds take % 6 because they run from 0 to 5.
// Negative values count as 0, and minutes wrap after 99.
int32_t TimeGlyphs(int32_t t, int32_t digitWord, int32_t sepWord, SGlyph out[9]) {
    t = std::max(t, 0);
    const int32_t d = digitWord, s = sepWord;
    out[0] = {false, (t / 60000) % 10, d};
    out[1] = {false, (t / 6000) % 10, d + 2};
    out[2] = {true, 0, s};
    out[3] = {false, (t / 1000) % 6, d + 4};
    out[4] = {false, (t / 100) % 10, d + 6};
    out[5] = {true, 0, s + 2};
    out[6] = {true, 0, s + 4};
    out[7] = {false, (t / 10) % 10, d + 8};
    out[8] = {false, t % 10, d + 10};
    return 9;
}

// Drops leading zeros while each digit keeps its fixed slot. With 5 slots, 1234 skips the first
// and yields 1, comma, 2, 3, 4, so the return value is 5. At most 6 slots fit, since six digits
// and the comma fill out.
int32_t ScoreGlyphs(int32_t v, int32_t slots, int32_t digitWord, int32_t commaWord, SGlyph out[7]) {
    v = std::max(v, 0);
    int32_t n = 0;
    int32_t power = 1;
    for (int32_t i = 1; i < slots; ++i) power *= 10;
    for (int32_t i = 0; i < slots; ++i, power /= 10) {
        // The last slot is exempt, so a value of 0 still shows one digit.
        if (i != slots - 1 && v < power) continue;
        out[n++] = {false, (v / power) % 10, digitWord + 2 * i};
        if (power == 1000) out[n++] = {true, 0, commaWord};
    }
    return n;
}

// --- Backdrop and headings -----------------------------------------------------------------

TBackground::TBackground(ApTask* parent, int32_t headerWord) : TItem(parent), m_HeaderWord(headerWord) {
    m_Header.Init();
    m_Backdrop.Init();
}

TBackground::~TBackground() {
    m_Header.Release();
    m_Backdrop.Release();
}

int TBackground::Build() { return Sprite(&m_Header, m_HeaderWord, 3200) && Sprite(&m_Backdrop, 82, 3500) ? 1 : 0; }

int TBackground::Step() {
    OpenThenLoop(&m_Header);
    m_Header.Advance();
    return 0;
}

void TBackground::DrawItem() {
    m_Header.Draw(nullptr);
    m_Backdrop.Draw(nullptr);
}

THeading::THeading(ApTask* parent, int32_t word) : TItem(parent), m_Word(word) { m_Sprite.Init(); }

THeading::~THeading() { m_Sprite.Release(); }

int THeading::Build() { return Sprite(&m_Sprite, m_Word, 3200) ? 1 : 0; }

// An end request made during the opening waits until animation 1 is running, so the opening is not
// cut off. The item ends when animation 2 has finished.
int THeading::Step() {
    int done = 0;
    if (!OpenThenLoop(&m_Sprite)) {
        if (m_EndRequest && m_Sprite.GetAnimation() == 1) {
            m_Sprite.SetAnimation(2);
            m_Sprite.SetLoop(0);
        } else if (m_Sprite.GetAnimation() == 2 && m_Sprite.IsFinished()) {
            done = 1;
        }
    }
    m_Sprite.Advance();
    return done;
}

void THeading::DrawItem() { m_Sprite.Draw(nullptr); }

// --- Stage panels --------------------------------------------------------------------------

TStagePanel::TStagePanel(ApTask* parent) : TItem(parent) { m_Frame.Init(); }

TStagePanel::~TStagePanel() { m_Frame.Release(); }

int TStagePanel::BuildFrame(int32_t word) { return Sprite(&m_Frame, word, 3200) ? 1 : 0; }

// Frame states are 0 opening, 1 open, 2 closing. Subclasses run their own step first and may raise
// m_EndFlag there, so an open frame starts closing in that same call; a flag raised during the
// opening waits for state 1.
int TStagePanel::Step() {
    int done = 0;
    switch (m_PanelState) {
        case 0:
            if (OpenThenLoop(&m_Frame)) m_PanelState = 1;
            break;
        case 1:
            if (m_EndFlag) {
                m_Frame.SetAnimation(2);
                m_Frame.SetLoop(0);
                m_PanelState = 2;
            }
            break;
        case 2:
            done = m_Frame.IsFinished() ? 1 : 0;
            break;
        default:
            break;
    }
    m_Frame.Advance();
    return done;
}

// Answers whether node 0 has a colour; if not, the caller passes a null colour instead of the
// array. Without a node matrix the rows fall back to their plain screen positions.
bool TStagePanel::CarrierNode(const CSprPart& carrier, xgMatrix* matrix, uint32_t colour[4]) {
    if (!carrier.GetNodeMatrix(matrix, 0)) xgMatrixIdentity(matrix);
    return carrier.GetNodeColor(colour, 0) != 0;
}

TStagePanelTotal::TStagePanelTotal(ApTask* parent) : TStagePanel(parent) {
    m_Carrier.Init();
    // 599999 is 99:59.99, the largest time TimeGlyphs can show without wrapping. The values are
    // copied once, so later changes in the statistics do not reach this panel.
    for (int32_t i = 0; i < 8; ++i) m_Values[i] = std::min(PlayStats::GetValue(i), 599999);
}

TStagePanelTotal::~TStagePanelTotal() { m_Carrier.Release(); }

int TStagePanelTotal::Build() { return BuildFrame(111) && Sprite(&m_Carrier, 112, 3200) ? 1 : 0; }

int TStagePanelTotal::Step() {
    // The base step at the end of this method changes m_PanelState, so the carrier reacts one
    // frame after the panel frame has opened or begun to close.
    if (m_PanelState == 1 && !m_Shown) {
        m_Carrier.SetAnimation(1);
        m_Carrier.SetLoop(1);
        m_Mark = m_Clock;
        m_Shown = 1;
    }
    if (m_Shown && !m_EndFlag && m_Clock - m_Mark >= 300.0f) m_EndFlag = 1;
    // The animation test lets the closing be set only once; without it animation 2 would be
    // selected again in each frame.
    if (m_PanelState == 2 && m_Carrier.GetAnimation() != 2) {
        m_Carrier.SetAnimation(2);
        m_Carrier.SetLoop(0);
    }
    m_Carrier.Advance();
    return TStagePanel::Step();
}

void TStagePanelTotal::DrawItem() {
    const SInfoSpr* info;
    if (GetDescription(&info)) {
        xgMatrix node, row;
        uint32_t colour[4];
        const bool coloured = CarrierNode(m_Carrier, &node, colour);
        for (int32_t r = 0; r < 8; ++r) {
            At(&row, node, info, 191 + 2 * r);
            SGlyph glyphs[9];
            // TimeGlyphs fills the array while the arguments are evaluated, before DrawGlyphs
            // reads it. Words 173-184 place the digits and 185-190 the separators, relative to the
            // row.
            DrawGlyphs(glyphs, TimeGlyphs(m_Values[r], 173, 185, glyphs), row, coloured ? colour : nullptr);
        }
    }
    m_Frame.Draw(nullptr);
}

TStagePanelCategory::TStagePanelCategory(ApTask* parent) : TStagePanel(parent) {
    m_CarrierA.Init();
    m_SpriteB.Init();
    m_CarrierB.Init();
    // One array serves both pages: entries 0-8 are the sums, entries 9-17 the grades of the same
    // pairs.
    for (int32_t i = 0; i < 9; ++i) {
        const SPlayStatsStage pair = PlayStats::GetPair(i);
        m_Values[i] = std::min(pair.sum, 999999);
        m_Values[9 + i] = pair.grade;
    }
}

TStagePanelCategory::~TStagePanelCategory() {
    m_CarrierA.Release();
    m_SpriteB.Release();
    m_CarrierB.Release();
}

int TStagePanelCategory::Build() {
    return BuildFrame(113) && Sprite(&m_CarrierA, 114, 3200) && Sprite(&m_SpriteB, 115, 3200) &&
                   Sprite(&m_CarrierB, 116, 3200)
               ? 1
               : 0;
}

// Two pages share one panel frame: states 0-2 open, hold for 300 frames and close the page of
// sums, states 3-5 do the same for the grades. The end flag is raised as the grade page begins to
// close, so that the frame closes with it.
int TStagePanelCategory::Step() {
    auto both = [&](int32_t animation, int32_t loop) {
        for (CSprPart* s : {&m_SpriteB, &m_CarrierB}) {
            s->SetAnimation(animation);
            s->SetLoop(loop);
        }
    };
    switch (m_PageState) {
        case 0:
            if (OpenThenLoop(&m_CarrierA)) {
                m_PageMark = m_Clock;
                m_PageState = 1;
            }
            break;
        case 1:
            if (m_Clock - m_PageMark >= 300.0f) {
                m_CarrierA.SetAnimation(2);
                m_CarrierA.SetLoop(0);
                m_PageMark = m_Clock;
                m_PageState = 2;
            }
            break;
        case 2:
            if (m_CarrierA.IsFinished()) {
                both(0, 0);
                m_PageMark = m_Clock;
                m_PageState = 3;
            }
            break;
        case 3:
            if (m_SpriteB.IsFinished()) {
                both(1, 1);
                m_PageMark = m_Clock;
                m_PageState = 4;
            }
            break;
        case 4:
            if (m_Clock - m_PageMark >= 300.0f) {
                both(2, 0);
                m_PageMark = m_Clock;
                m_EndFlag = 1;
                m_PageState = 5;
            }
            break;
        default:
            break;
    }
    if (m_PageState <= 2) {
        m_CarrierA.Advance();
    } else {
        m_SpriteB.Advance();
        m_CarrierB.Advance();
    }
    return TStagePanel::Step();
}

void TStagePanelCategory::DrawItem() {
    const SInfoSpr* info;
    if (GetDescription(&info)) {
        xgMatrix node, row, icon;
        uint32_t colour[4];
        if (m_PageState <= 2) {
            const bool coloured = CarrierNode(m_CarrierA, &node, colour);
            for (int32_t r = 0; r < 9; ++r) {
                At(&row, node, info, 207 + 2 * r);
                SGlyph glyphs[7];
                DrawGlyphs(glyphs, ScoreGlyphs(m_Values[r], 5, 159, 169, glyphs), row, coloured ? colour : nullptr);
            }
        } else {
            const bool coloured = CarrierNode(m_CarrierB, &node, colour);
            for (int32_t r = 0; r < 9; ++r) {
                At(&row, node, info, 207 + 2 * r);
                // The icon's offset is taken from the row and the row's from the carrier node, so
                // the icons follow the carrier as the digits do on the first page.
                At(&icon, row, info, 171);
                DrawIconGlyph(m_Values[9 + r], &icon, coloured ? colour : nullptr);  // refuses 0-5 outside
            }
            m_SpriteB.Draw(nullptr);
        }
    }
    m_Frame.Draw(nullptr);
}

// --- Record panel --------------------------------------------------------------------------

TRecordPanel::TRecordPanel(ApTask* parent) : TItem(parent) {
    m_Frame.Init();
    m_CategoryLabel.Init();
    m_RankLabel.Init();
    for (CSprPart& s : m_Slots) s.Init();
    m_Plate.Init();
    // These copies of the run's record are taken once; the name and its cursor are instead read
    // live from the resource in DrawItem.
    NameEntryGetKey(&m_Key);
    NameEntryGetValue0(&m_Category);
    NameEntryGetPlace(&m_Place);
    NameEntryGetValue3(&m_Grade);
}

TRecordPanel::~TRecordPanel() {
    m_Frame.Release();
    m_CategoryLabel.Release();
    m_RankLabel.Release();
    for (CSprPart& s : m_Slots) s.Release();
    m_Plate.Release();
}

int TRecordPanel::Build() {
    if (!Sprite(&m_Plate, 107, 3300) || !Sprite(&m_Frame, 87, 3300)) return 0;
    // Labels exist only for the six categories and the ten places.
    if (m_Category >= 0 && m_Category <= 5) Sprite(&m_CategoryLabel, 88 + m_Category, 3200);
    if (m_Place >= 0 && m_Place <= 9) Sprite(&m_RankLabel, 97 + m_Place, 3200);
    for (int32_t i = 0; i < 3; ++i) Sprite(&m_Slots[i], 108 + i, 3150);
    PlayPanelSound();
    return 1;
}

int TRecordPanel::Step() {
    m_Plate.Advance();
    // The rank label waits until clock 150, well after the count-up ends at 60. It is not advanced
    // before that, so its opening is seen from the start.
    if (!m_RankShown && m_Clock >= 150.0f) m_RankShown = 1;
    // True only in the frame in which the clock passes 60, so the panel sound is stopped once, as
    // the count-up of ShownValue ends.
    if (m_PrevClock <= 60.0f && 60.0f < m_Clock) StopSound();
    if (IsRanked() && m_RankShown) {
        OpenThenLoop(&m_RankLabel);
        m_RankLabel.Advance();
    }
    // The category label follows the frame's animation, not its own: it goes to its loop when the
    // frame does.
    if (OpenThenLoop(&m_Frame)) {
        m_CategoryLabel.SetAnimation(1);
        m_CategoryLabel.SetLoop(1);
    }
    m_Frame.Advance();
    m_CategoryLabel.Advance();
    return 0;
}

// Counts up in a straight line over 60 frames: a key of 45000 shows 15000 at clock 20. From 60 on
// the integer itself is returned, so float rounding cannot alter the final value.
int32_t TRecordPanel::ShownValue() const {
    if (m_Clock >= 60.0f) return m_Key;
    return static_cast<int32_t>(static_cast<float>(m_Key) * m_Clock / 60.0f);
}

void TRecordPanel::DrawItem() {
    m_Frame.Draw(nullptr);
    m_CategoryLabel.Draw(nullptr);
    if (IsRanked() && m_RankShown) m_RankLabel.Draw(nullptr);
    const SInfoSpr* info;
    int32_t cursor = 0;
    if (m_NameShown && GetDescription(&info) && GetCursor(&cursor)) {
        m_Slots[std::clamp(cursor, 0, 2)].Draw(nullptr);
        xgMatrix identity, p;
        xgMatrixIdentity(&identity);
        for (int32_t i = 0; i < 3; ++i) {
            char letter = BLANK;
            GetLetter(i, &letter);
            At(&p, identity, info, 257 + 2 * i);
            DrawLetterGlyph(letter, &p, nullptr);
        }
    }
    uint32_t colour[4];
    // The plate is advanced in Step but not drawn here; it only lends its node colour to the
    // digits.
    const bool coloured = m_Plate.GetNodeColorInherited(colour, 0) != 0;
    DrawDigits(ShownValue(), coloured ? colour : nullptr);
}

void TTimeDigits::DrawDigits(int32_t value, const uint32_t* colour) {
    SGlyph glyphs[9];
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    DrawGlyphs(glyphs, TimeGlyphs(value, 239, 251, glyphs), identity, colour);
}

void TScoreDigits::DrawDigits(int32_t value, const uint32_t* colour) {
    SGlyph glyphs[7];
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    DrawGlyphs(glyphs, ScoreGlyphs(value, 6, 225, 237, glyphs), identity, colour);
}

// --- Grade display -------------------------------------------------------------------------

TGradeItem::TGradeItem(ApTask* parent, int32_t grade) : TItem(parent), m_Grade(grade) { m_Sprite.Init(); }

TGradeItem::~TGradeItem() { m_Sprite.Release(); }

int TGradeItem::Build() {
    // Grades 0-7 map to words 117-124; a grade outside that range fails the build before the sound
    // is played.
    if (m_Grade < 0 || m_Grade > 7 || !Sprite(&m_Sprite, 117 + m_Grade, 3150)) return 0;
    ScreenPlaySe(GRADE_ITEM_SE);
    return 1;
}

// Phase 0 waits for the opening animation, phase 1 holds for 120 frames by the clock whether or
// not animation 1 has ended, and phase 2 waits for the closing one. A hold entered at clock 50
// ends at 170.
int TGradeItem::Step() {
    int done = 0;
    switch (m_Phase) {
        case 0:
            if (m_Sprite.IsFinished()) {
                m_Sprite.SetAnimation(1);
                m_Sprite.SetLoop(0);
                m_Mark = m_Clock;
                m_Phase = 1;
            }
            break;
        case 1:
            if (m_Clock - m_Mark >= 120.0f) {
                m_Sprite.SetAnimation(2);
                m_Phase = 2;
            }
            break;
        case 2:
            done = m_Sprite.IsFinished() ? 1 : 0;
            break;
        default:
            break;
    }
    m_Sprite.Advance();
    return done;
}

void TGradeItem::DrawItem() { m_Sprite.Draw(nullptr); }

}  // namespace NameEntry
