/*
 * Animates and draws the parts of a result display: single items, counting numbers, panels that
 * hold numbers as child tasks, and banners. Each task waits for the bank, builds its sprites, then
 * updates once per frame until it flags itself finished. A panel starts its numbers one after
 * another, each waiting for the previous count, and closes them together after a pause. Bank items
 * and screen positions come from the SInfo table by word index, so the indexes used here must
 * match its layout.
 */
#include "game/screens/result_items.h"

#include <algorithm>
#include <cstring>

#include "game/screens/screen_links.h"
#include "graphics/xgld_math.h"

namespace Result {

namespace {

constexpr uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// A panel's placement: translation to (x, y), then the layout's scale.
void PlacedScaled(xgMatrix* out, const SInfo* info, int32_t xWord) {
    // Words 180 and 181 give the x and y scale whatever the panel; only the position differs. A
    // position is an x word followed by its y word, so xWord 174 reads 174 and 175.
    xgMatrixIdentity(out);
    out->m[0] = info->Pos(180);
    out->m[5] = info->Pos(181);
    out->m[12] = info->Pos(xWord);
    out->m[13] = info->Pos(xWord + 1);
}

// An empty slot does not hold the panel back, so a list with nothing but empty slots counts as
// finished.
bool AllFinished(TNumber* const* children, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (children[i] && !IsFinished(children[i])) return false;
    return true;
}

}  // namespace

// --- TItem ---------------------------------------------------------------------------------

void TItem::Main() {
    // State 0 waits for the bank, 3 builds, 5 runs, 6 has ended but is still drawn, and 7 has
    // ended undrawn. A failed Build also leads to 6, so DrawItem can be called on an item whose
    // Build did not succeed.
    switch (m_State) {
        case 0:
            if (IsReady()) m_State = 3;
            // A refused bank ends the item unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetFinished(this);
                m_State = 7;
            }
            return;
        case 3:
            if (Build() == 1) {
                SetStarted(this);
                m_State = 5;
            } else {
                SetFinished(this);
                m_State = 6;
            }
            return;
        case 5:
            if (Update() == 1) {
                SetFinished(this);
                m_State = 6;
            }
            // Moved after Update, so during Update m_PrevTime and m_Time span the last frame step
            // and a moment between them can be caught once.
            m_PrevTime = m_Time;
            m_Time += FrameStep();
            return;
        default:
            return;
    }
}

void TItem::Draw() {
    if (m_State == 5 || m_State == 6) DrawItem();
}

// --- TNumber -------------------------------------------------------------------------------

TNumber::TNumber(ApTask* parent, const SNumberDesc& desc)
    : CGameTask(parent),
      m_CountState(0),
      m_Desc(desc),
      m_State(0),
      m_Started(0),
      m_HasMatrix(0),
      m_Elapsed(0.0f),
      m_Duration(30.0f) {
    // Both sprites are initialised here because the destructor releases them even when Build never
    // ran.
    xgMatrixIdentity(&m_Matrix);
    m_Label.Init();
    m_Anchor.Init();
}

TNumber::~TNumber() {
    m_Label.Release();
    m_Anchor.Release();
}

void TNumber::Main() {
    switch (m_State) {
        case 0:
            if (IsReady()) m_State = 3;
            // A refused bank ends the item unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetFinished(this);
                m_State = 7;
            }
            return;
        case 3:
            if (Build() == 1) m_State = 4;  // else again next frame
            return;
        case 4:
            // The number stays undrawn here until it is started, which lets a panel reveal its
            // numbers in turn. A value of 0 or less gets no counting sound.
            if (!m_Started) return;
            if (m_Desc.value > 0) PlayCountSe();
            m_State = 5;
            return;
        case 5:
            if (Update() == 1) {
                SetFinished(this);
                m_State = 6;
            }
            m_Elapsed += FrameStep();
            return;
        default:
            return;
    }
}

void TNumber::Draw() {
    if (m_State == 5 || m_State == 6) DrawValue();
}

// Returns 0 while the layout or the texture list is unavailable. Main then stays in state 3 and
// tries again, whereas TItem and TPanel end when their Build fails.
int TNumber::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Label.Create(info->Item(0), texList, m_Desc.label, 2500);
    m_Anchor.Create(info->Item(0), texList, m_Desc.anchor, 2500);
    return 1;
}

// m_CountState is 0 while counting, 1 once counted and 2 while closing. A counted number stays up
// indefinitely: only after Close can this return 1, when the label's animation has run out.
int TNumber::Update() {
    m_Label.Advance();
    m_Anchor.Advance();
    if (m_CountState == 0 && m_Elapsed >= m_Duration) {
        StopCountSe();
        m_CountState = 1;
    }
    if (m_CountState == 2) return m_Label.IsFinished() ? 1 : 0;
    return 0;
}

void TNumber::SetMatrix(const float* matrix) {
    std::memcpy(m_Matrix.m, matrix, sizeof(m_Matrix.m));
    m_HasMatrix = 1;
}

// The second and later calls return 0 without touching the label, so the closing animation is not
// restarted.
int TNumber::Close() {
    if (m_CountState == 2) return 0;
    m_Label.SetAnimation(2);
    m_CountState = 2;
    return 1;
}

// Linear ramp from 0: a value of 12000 at 15 of 30 shows 6000. The minimum stops an overshoot on a
// long frame, and after the count the stored integer is returned directly, free of float rounding.
int32_t TNumber::ShownValue() const {
    if (m_CountState > 0) return m_Desc.value;
    const float shown = static_cast<float>(m_Desc.value) * (m_Elapsed / m_Duration);
    return std::min(m_Desc.value, static_cast<int32_t>(shown));
}

int TNumber::DrawValue() {
    const SInfo* info;
    if (!GetInfo(&info)) return 0;
    m_Label.Draw(m_HasMatrix ? &m_Matrix : nullptr);
    const int32_t shown = ShownValue();
    xgMatrix m;
    // The digits hang on node 0 of the anchor sprite but take their colour from the label, so they
    // fade along with it. Without a node the fallbacks are the identity matrix and white.
    if (!m_Anchor.GetNodeMatrix(&m, 0)) xgMatrixIdentity(&m);
    uint32_t colour[4];
    if (!m_Label.GetNodeColor(colour, 0)) std::memcpy(colour, kWhite, sizeof(colour));
    if (m_HasMatrix) xggldMatMultiply(m.m, m_Matrix.m, m.m);
    xgMatrix p;
    auto digit = [&](int32_t d, int32_t word) {
        Translated(&p, &m, info->Pos(word), info->Pos(word + 1));
        DrawDigit(d, &p, colour);
    };
    // The tests look at the whole value and not at the digit, so leading zeros are dropped while
    // inner ones stay. 1005 draws 1 at word 102, the comma at 110, 0 at 104, 0 at 106 and 5 at
    // 108. From 100000 up only the lower five digits appear.
    if (shown >= 10000) digit((shown / 10000) % 10, 100);
    if (shown >= 1000) {
        digit((shown / 1000) % 10, 102);
        Translated(&p, &m, info->Pos(110), info->Pos(111));
        DrawComma(colour, &p);
    }
    if (shown >= 100) digit((shown / 100) % 10, 104);
    if (shown >= 10) digit((shown / 10) % 10, 106);
    // Drawn without a test so that a value of 0 still shows one digit.
    digit(shown % 10, 108);
    return 1;
}

// Unlike the main digits, the extra digits ignore the anchor sprite: their positions are relative
// to the panel's matrix alone, or to the identity without one. The colour still follows the label.
bool TNumber::ExtraFrame(xgMatrix* base, uint32_t colour[4]) const {
    if (!GetInfo(nullptr)) return false;
    if (m_HasMatrix)
        *base = m_Matrix;
    else
        xgMatrixIdentity(base);
    if (!m_Label.GetNodeColor(colour, 0)) std::memcpy(colour, kWhite, 4 * sizeof(uint32_t));
    return true;
}

// Draws up to three digits, highest place first, with words holding one position index per digit.
void TNumber::DrawExtra(int32_t value, int32_t digits, const int32_t* words) const {
    const SInfo* info;
    xgMatrix base, p;
    uint32_t colour[4];
    if (!GetInfo(&info) || !ExtraFrame(&base, colour)) return;
    auto at = [&](int32_t d, int32_t word) {
        Translated(&p, &base, info->Pos(word), info->Pos(word + 1));
        DrawDigit(d, &p, colour);
    };
    int32_t slot = 0;
    if (digits >= 3) {
        if (value > 99) at((value / 100) % 10, words[slot]);
        // The slot moves on even when the digit is left out, which keeps the lower digits in
        // place: 7 with three digits is drawn at the third position only.
        ++slot;
    }
    if (digits >= 2) {
        if (value > 9) at((value / 10) % 10, words[slot]);
        ++slot;
    }
    // Adding 10 keeps the glyph index within 0 to 9 for a negative value too; -3 gives 7.
    at(((value % 10) + 10) % 10, words[slot]);
}

// The extra digit is drawn before the label and main value. This variant differs from
// TNumberAttempt only in the position word, 112 against 114.
int TNumberAttemptList::DrawValue() {
    const int32_t words[] = {112};
    DrawExtra(m_Desc.extra1 % 10, 1, words);
    return TNumber::DrawValue();
}

int TNumberAttempt::DrawValue() {
    const int32_t words[] = {114};
    DrawExtra(m_Desc.extra1 % 10, 1, words);
    return TNumber::DrawValue();
}

// Uses eight consecutive words, four x and y pairs. With first 116, extra1 goes to 116 and 118 and
// extra2 to 120 and 122, so the next free word is 124.
void TNumber::DrawTwoPairs(int32_t first) const {
    const int32_t a[] = {first, first + 2}, b[] = {first + 4, first + 6};
    DrawExtra(m_Desc.extra1, 2, a);
    DrawExtra(m_Desc.extra2, 2, b);
}

int TNumberSpecial1::DrawValue() {
    DrawTwoPairs(116);
    return TNumber::DrawValue();
}

int TNumberSpecial2::DrawValue() {
    DrawTwoPairs(124);
    return TNumber::DrawValue();
}

int TNumberSpecial3::DrawValue() {
    const int32_t a[] = {132}, b[] = {134};
    DrawExtra(m_Desc.extra1 % 10, 1, a);
    DrawExtra(m_Desc.extra2 % 10, 1, b);
    return TNumber::DrawValue();
}

int TNumberSpecial4::DrawValue() {
    DrawTwoPairs(136);
    return TNumber::DrawValue();
}

int TNumberSpecial5::DrawValue() {
    const int32_t words[] = {144, 146, 148};
    DrawExtra(m_Desc.extra1, 3, words);
    return TNumber::DrawValue();
}

// Same digit positions as TNumberSpecial5; the two kinds differ in the label item that
// BuildChildren picks, index 63 or 64.
int TNumberSpecial6::DrawValue() {
    const int32_t words[] = {144, 146, 148};
    DrawExtra(m_Desc.extra1, 3, words);
    return TNumber::DrawValue();
}

// --- TPanel --------------------------------------------------------------------------------

TPanel::TPanel(ApTask* parent) : CGameTask(parent) { xgMatrixIdentity(&m_Matrix); }

void TPanel::Main() {
    switch (m_State) {
        case 0:
            if (IsReady()) m_State = 3;
            // A refused bank ends the item unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetFinished(this);
                m_State = 7;
            }
            return;
        case 3:
            // The children are created only after the panel's own sprites were built. If either
            // step fails, the panel is flagged finished at once and Step never runs.
            if (Build() == 1 && BuildChildren() == 1) {
                m_State = 4;
            } else {
                SetFinished(this);
                m_State = 6;
            }
            return;
        case 4:
            // Waits undrawn until m_Started is set; a panel that sets it in its constructor passes
            // through in one frame.
            if (m_Started) m_State = 5;
            return;
        case 5:
            // Update runs before Step, so a change of m_StepState made by Step reaches the panel's
            // sprites on the following frame.
            Update();
            if (Step() == 1) {
                SetFinished(this);
                m_State = 6;
                return;
            }
            m_PrevTime = m_Time;
            m_Time += FrameStep();
            return;
        default:
            return;
    }
}

void TPanel::Draw() {
    if (m_State == 5 || m_State == 6) DrawParts();
}

void TPanel::SetMatrix(const float* matrix) {
    std::memcpy(m_Matrix.m, matrix, sizeof(m_Matrix.m));
    m_HasMatrix = 1;
}

// Called from Step every frame, so the numbers follow a matrix that changes while they are shown.
// Clearing it in the other case keeps a child from drawing with an outdated one.
void TPanel::PassMatrix(TNumber* const* children, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (!children[i]) continue;
        if (m_HasMatrix)
            children[i]->SetMatrix(m_Matrix.m);
        else
            children[i]->ClearMatrix();
    }
}

// --- Scene panels --------------------------------------------------------------------------

TScenePanelBase::TScenePanelBase(ApTask* parent, const SPanelDesc& desc) : TPanel(parent), m_Desc(desc) {
    m_Title.Init();
}

TScenePanelBase::~TScenePanelBase() { m_Title.Release(); }

int TScenePanelBase::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Title.Create(info->Item(0), texList, info->Item(21), 2500);
    return 1;
}

void TScenePanelBase::Update() { m_Title.Advance(); }

void TScenePanelBase::DrawParts() { m_Title.Draw(MatrixOrNull()); }

// Chain of the numbers: states 0 to 4 start a child and wait until it has counted, 5 holds the
// full panel, and 6 waits for the closing animations. A missing child is treated as counted, so it
// cannot stall the chain.
int TScenePanelBase::Step() {
    PassMatrix(m_Children, 4);
    TNumber** c = m_Children;
    // Falls from 1 to 0 over m_CountDuration from m_CountMark and then stays at 0. With a duration
    // of 6, a time 3 past the mark gives 0.5.
    auto drain = [&]() { return 1.0f - std::min((m_Time - m_CountMark) / m_CountDuration, 1.0f); };
    switch (m_StepState) {
        case 0:
            if (c[0]) c[0]->Start();
            if (m_HudDrain) {
                ScreenHudSetLifeFreeze(1);
                m_CountMark = m_Time;
            }
            m_StepState = 1;
            break;
        case 1:
            if (!c[0] || c[0]->IsCounted()) {
                if (c[1]) c[1]->Start();
                // The mark is renewed here so that the timer's drain in state 2 begins again at 1.
                m_CountMark = m_Time;
                m_StepState = 2;
            } else if (m_HudDrain) {
                ScreenHudSetLifeGaugeValue(drain());
            }
            break;
        case 2:
            if (!c[1] || c[1]->IsCounted()) {
                if (c[2]) c[2]->Start();
                m_StepState = 3;
            } else if (m_HudDrain) {
                ScreenHudSetTimerValue(drain());
            }
            break;
        case 3:
            if (!c[2] || c[2]->IsCounted()) {
                // The fourth number is optional. Without it the hold before closing starts right
                // away.
                if (c[3]) {
                    c[3]->Start();
                    m_StepState = 4;
                } else {
                    m_CloseMark = m_Time;
                    m_StepState = 5;
                }
            }
            break;
        case 4:
            if (!c[3] || c[3]->IsCounted()) {
                m_CloseMark = m_Time;
                m_StepState = 5;
            }
            break;
        case 5:
            // Both conditions must hold. If closing is allowed later than 60 after the mark, the
            // panel closes on the next Step.
            if (m_CloseAllowed && m_Time - m_CloseMark > 60.0f) {
                for (TNumber* child : m_Children)
                    if (child) child->Close();
                m_Title.SetAnimation(2);
                m_StepState = 6;
            }
            break;
        default:
            break;
    }
    // Tested in every state. A running number finishes only after Close, so this normally turns
    // true in state 6; numbers ended by a refused bank count as finished as well.
    return AllFinished(m_Children, 4) ? 1 : 0;
}

// Reaches only children that already exist, so it must follow BuildChildren to speed up the
// counts. The new m_CountDuration applies to the HUD drains.
void TScenePanelBase::SetFast() {
    for (TNumber* child : m_Children)
        if (child) child->SetFast();
    m_CountDuration = 6.0f;
}

TScenePanel::TScenePanel(ApTask* parent, const SPanelDesc& desc) : TScenePanelBase(parent, desc) {
    m_Frame1.Init();
    m_Frame2.Init();
    const SInfo* info;
    // If the layout is not available yet, no matrix is set here and the panel draws without one
    // until SetMatrix is called.
    if (GetInfo(&info)) {
        PlacedScaled(&m_Matrix, info, 174);
        m_HasMatrix = 1;
    }
    // This panel starts and closes without outside calls and drives the HUD gauges while its first
    // two numbers count.
    m_Started = m_CloseAllowed = m_HudDrain = 1;
}

TScenePanel::~TScenePanel() {
    m_Frame1.Release();
    m_Frame2.Release();
}

int TScenePanel::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Frame1.Create(info->Item(0), texList, info->Item(23), 2500);
    m_Frame2.Create(info->Item(0), texList, info->Item(5), 3000);
    return TScenePanelBase::Build();
}

void TScenePanel::Update() {
    // The first frame sprite stands still until the third number has been started. The test of its
    // current animation makes the switch to the closing one happen once; setting it on every frame
    // would keep restarting it.
    if (m_StepState > 2) {
        m_Frame1.Advance();
        if (m_StepState == 6 && m_Frame1.GetAnimation() != 2) m_Frame1.SetAnimation(2);
    }
    m_Frame2.Advance();
    m_Title.Advance();
}

void TScenePanel::DrawParts() {
    m_Frame1.Draw(MatrixOrNull());
    m_Frame2.Draw(MatrixOrNull());
    m_Title.Draw(MatrixOrNull());
}

int TScenePanel::BuildChildren() {
    const SInfo* info;
    if (!GetInfo(&info)) return 0;
    const SPanelDesc& d = m_Desc;
    m_Children[0] = GameTaskCreate<TNumber>(this, SNumberDesc{info->Item(58), info->Item(71), 0, 0, d.v[0]});
    m_Children[1] = GameTaskCreate<TNumber>(this, SNumberDesc{info->Item(65), info->Item(72), 0, 0, d.v[1]});
    m_Children[2] = GameTaskCreate<TNumber>(this, SNumberDesc{info->Item(69), info->Item(75), 0, 0, d.v[2]});
    // v[4] is the extra digit beside the fourth number and also decides whether that number
    // exists: 2 draws a 2 at word 114, while 4 leaves the slot empty and Step goes straight to the
    // hold.
    if (d.v[4] <= 3)
        m_Children[3] =
            GameTaskCreate<TNumberAttempt>(this, SNumberDesc{info->Item(70), info->Item(76), d.v[4], 0, d.v[3]});
    return 1;
}

int TScenePanelList::BuildChildren() {
    const SInfo* info;
    if (!GetInfo(&info)) return 0;
    const SPanelDesc& d = m_Desc;
    const int32_t labels[4][2] = {{58, 71}, {65, 72}, {67, 73}, {68, 74}};
    for (int32_t i = 0; i < 3; ++i)
        m_Children[i] = GameTaskCreate<TNumber>(
            this, SNumberDesc{info->Item(labels[i][0]), info->Item(labels[i][1]), 0, 0, d.v[i]});
    if (d.v[4] <= 3)
        m_Children[3] =
            GameTaskCreate<TNumberAttemptList>(this, SNumberDesc{info->Item(68), info->Item(74), d.v[4], 0, d.v[3]});
    // Done after the children are created, since there is nothing to speed up before. It acts on
    // the numbers alone and leaves m_CountDuration as it is.
    for (TNumber* child : m_Children)
        if (child) child->SetFast();
    return 1;
}

// --- Special panels ------------------------------------------------------------------------

TSpecialPanelBase::TSpecialPanelBase(ApTask* parent, const SPanelDesc& desc) : TPanel(parent), m_Desc(desc) {
    m_Title.Init();
}

TSpecialPanelBase::~TSpecialPanelBase() { m_Title.Release(); }

int TSpecialPanelBase::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Title.Create(info->Item(0), texList, info->Item(22), 2500);
    return 1;
}

void TSpecialPanelBase::Update() { m_Title.Advance(); }

void TSpecialPanelBase::DrawParts() { m_Title.Draw(MatrixOrNull()); }

// v[0] selects the class and label of the first number, v[1] and v[2] are its extras and v[3] its
// value; v[4] is the value of the second. Kind 1 takes label item 59 and kind 6 item 64.
int TSpecialPanelBase::BuildChildren() {
    const SInfo* info;
    if (!GetInfo(&info)) return 0;
    const int32_t kind = m_Desc.v[0];
    const SNumberDesc first{info->Item(58 + kind), info->Item(71), m_Desc.v[1], m_Desc.v[2], m_Desc.v[3]};
    switch (kind) {
        case 1:
            m_Children[0] = GameTaskCreate<TNumberSpecial1>(this, first);
            break;
        case 2:
            m_Children[0] = GameTaskCreate<TNumberSpecial2>(this, first);
            break;
        case 3:
            m_Children[0] = GameTaskCreate<TNumberSpecial3>(this, first);
            break;
        case 4:
            m_Children[0] = GameTaskCreate<TNumberSpecial4>(this, first);
            break;
        case 5:
            m_Children[0] = GameTaskCreate<TNumberSpecial5>(this, first);
            break;
        case 6:
            m_Children[0] = GameTaskCreate<TNumberSpecial6>(this, first);
            break;
        default:
            // An unknown kind fails the build, so the panel ends without either number.
            return 0;
    }
    m_Children[1] = GameTaskCreate<TNumber>(this, SNumberDesc{info->Item(66), info->Item(72), 0, 0, m_Desc.v[4]});
    return 1;
}

// Same chain as the scene panel with two numbers and no HUD. It jumps from 2 to 5, so 5 and 6 mean
// hold and closing in both.
int TSpecialPanelBase::Step() {
    PassMatrix(m_Children, 2);
    TNumber** c = m_Children;
    switch (m_StepState) {
        case 0:
            if (c[0]) c[0]->Start();
            m_StepState = 1;
            break;
        case 1:
            if (!c[0] || c[0]->IsCounted()) {
                if (c[1]) c[1]->Start();
                m_StepState = 2;
            }
            break;
        case 2:
            if (!c[1] || c[1]->IsCounted()) {
                m_CloseMark = m_Time;
                m_StepState = 5;
            }
            break;
        case 5:
            if (m_CloseAllowed && m_Time - m_CloseMark > 60.0f) {
                for (TNumber* child : m_Children)
                    if (child) child->Close();
                m_Title.SetAnimation(2);
                m_StepState = 6;
            }
            break;
        default:
            break;
    }
    return AllFinished(m_Children, 2) ? 1 : 0;
}

void TSpecialPanelBase::SetFast() {
    for (TNumber* child : m_Children)
        if (child) child->SetFast();
}

TSpecialPanel::TSpecialPanel(ApTask* parent, const SPanelDesc& desc) : TSpecialPanelBase(parent, desc) {
    m_Frame.Init();
    const SInfo* info;
    if (GetInfo(&info)) {
        // Position words 176 and 177, with the scale words shared with the scene panel. The HUD is
        // left alone.
        PlacedScaled(&m_Matrix, info, 176);
        m_HasMatrix = 1;
    }
    m_Started = m_CloseAllowed = 1;
}

TSpecialPanel::~TSpecialPanel() { m_Frame.Release(); }

int TSpecialPanel::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Frame.Create(info->Item(0), texList, info->Item(6), 3000);
    return TSpecialPanelBase::Build();
}

void TSpecialPanel::Update() {
    m_Frame.Advance();
    m_Title.Advance();
}

void TSpecialPanel::DrawParts() {
    m_Frame.Draw(MatrixOrNull());
    m_Title.Draw(MatrixOrNull());
}

int TSpecialPanelList::BuildChildren() {
    // The base call must come first, because SetFast skips empty slots.
    if (!TSpecialPanelBase::BuildChildren()) return 0;
    SetFast();
    return 1;
}

// --- TBanner -------------------------------------------------------------------------------

void TBanner::Main() {
    switch (m_State) {
        case 0:
            if (IsReady()) m_State = 3;
            // A refused bank ends the item unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetFinished(this);
                m_State = 7;
            }
            return;
        case 3:
            // Follows the states of TItem, but a successful build does not report the banner as
            // started.
            if (Build() == 1) {
                m_State = 5;
            } else {
                SetFinished(this);
                m_State = 6;
            }
            return;
        case 5:
            if (Update() == 1) {
                SetFinished(this);
                m_State = 6;
            }
            m_PrevTime = m_Time;
            m_Time += FrameStep();
            return;
        default:
            return;
    }
}

void TBanner::Draw() {
    if (m_State == 5 || m_State == 6) DrawItem();
}

// Gives a panel kind from 1 to 6, the range TSpecialPanelBase::BuildChildren accepts in v[0].
// Inputs 1 and 6 share kind 2; anything unknown gives 0, which that method rejects.
int32_t SpecialPanelKind(int32_t specialKind) {
    switch (specialKind) {
        case 0:
            return 1;
        case 1:
        case 6:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        case 4:
            return 5;
        case 5:
            return 6;
        default:
            return 0;
    }
}

}  // namespace Result
