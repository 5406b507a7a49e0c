/*
 * Plays an animated gauge showing a count out of a maximum, and gains a cell, loses one or just
 * shows it full; a digits popup and a banner go with it. The gauge base builds its sprites from
 * the result resource, then steps through opening, showing and closing. Variants do their work
 * during showing and end it by setting m_EndRequest before calling the base update. m_Mark is the
 * time from which the current wait is measured, so resetting it restarts that wait. The creator
 * functions at the end choose the variant and its hold.
 */
#include "game/screens/result_mission.h"

#include <cstring>

#include "game/net/net_link_data.h"
#include "game/screens/screen_links.h"
#include "graphics/xgld_math.h"

namespace Result {

namespace {

constexpr uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// False while the resource is not ready or has no second texture list. In that case texList may be
// unset, so callers return before touching either output.
bool InfoAndListB(const SInfo** info, CScneTexList** texList) { return GetInfo(info) && GetTexListB(texList); }

}  // namespace

// --- TMissionGauge -------------------------------------------------------------------------

TMissionGauge::TMissionGauge(ApTask* parent, const SGaugeDesc& desc) : TItem(parent), m_Desc(desc) {
    // Init comes before any Build because the destructor releases all four sprites even if Build
    // never succeeded.
    m_Frame.Init();
    m_Row.Init();
    m_Filled.Init();
    m_Empty.Init();
    xgMatrixIdentity(&m_Matrix);
}

TMissionGauge::~TMissionGauge() {
    m_Frame.Release();
    m_Row.Release();
    m_Filled.Release();
    m_Empty.Release();
}

int TMissionGauge::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!InfoAndListB(&info, &texList)) return 0;
    const int32_t bank = info->Item(0);
    m_Frame.Create(bank, texList, info->Item(89), 2500);
    m_Frame.SetAnimation(0);
    // Items 90 to 95 are the rows for one to six cells, so a maximum of 3 takes item 92. Anything
    // outside that range would pick a sprite that is not a row.
    if (m_Desc.maximum < 1 || m_Desc.maximum > 6) return 0;
    m_Row.Create(bank, texList, info->Item(89 + m_Desc.maximum), 2500);
    m_Row.SetAnimation(1);
    m_Filled.Create(bank, texList, info->Item(96), 2500);
    m_Filled.SetAnimation(2);
    m_Empty.Create(bank, texList, info->Item(97), 2500);
    m_Empty.SetAnimation(1);
    ScreenPlaySe(GAUGE_OPEN_SE);
    return 1;
}

int TMissionGauge::Update() {
    int done = 0;
    switch (m_Phase) {
        case 0:
            // The row's opening animation decides when showing starts. The mark set here is what
            // the variants first measure from.
            if (m_Row.IsFinished()) {
                m_Frame.SetAnimation(1);
                m_Row.SetAnimation(2);
                m_Mark = m_Time;
                m_Phase = 1;
            }
            break;
        case 1:
            if (m_EndRequest) {
                m_Frame.SetAnimation(2);
                m_Row.SetAnimation(3);
                m_Mark = m_Time;
                m_Phase = 2;
            }
            break;
        case 2:
            // Closing needs both the frame's animation finished and more than 10 frames since it
            // began, so a very short animation still takes that long.
            done = m_Frame.IsFinished() && m_Time - m_Mark > 10.0f;
            break;
        default:
            break;
    }
    // The advance follows the switch, so an animation chosen above already moves in this update.
    m_Frame.Advance();
    m_Row.Advance();
    return done;
}

// With the mark at 40, previous time 40 and time 41 match, while 41 and 42 do not. Variants ask
// before the base update changes the phase, so the update that enters phase 1 still gives false.
bool TMissionGauge::FirstUpdateOfShowing() const {
    return m_Phase == 1 && m_PrevTime - m_Mark <= 0.0f && 0.0f < m_Time - m_Mark;
}

void TMissionGauge::Base(xgMatrix* out) const {
    if (m_HasMatrix)
        *out = m_Matrix;
    else
        xgMatrixIdentity(out);
}

void TMissionGauge::CellMatrix(xgMatrix* out, const xgMatrix& base, int32_t cell) const {
    // The node number in the row sprite equals the cell number. If the node can't be read, the
    // cell lands on the base itself.
    xgMatrix node;
    if (m_Row.GetNodeWorldMatrix(&node, cell))
        xggldMatMultiply(out->m, base.m, node.m);
    else
        *out = base;
}

void TMissionGauge::TakeFrameColour(CSprPart* cell) {
    uint32_t colour[4];
    if (m_Frame.GetNodeColor(colour, 0)) cell->SetNodeColor(colour);
}

void TMissionGauge::DrawItem() {
    xgMatrix base, m;
    Base(&base);
    m_Frame.Draw(&base);
    // m_Row is not drawn; it only supplies the cell positions. The cells copy the frame's colour
    // on each draw so that they change together with it.
    TakeFrameColour(&m_Filled);
    TakeFrameColour(&m_Empty);
    // With maximum 5 and current 3, cells 0 to 2 are filled and cells 3 and 4 empty.
    for (int32_t i = 0; i < m_Desc.maximum; ++i) {
        CellMatrix(&m, base, i);
        (i < m_Desc.current ? m_Filled : m_Empty).Draw(&m);
    }
}

// --- Gain ----------------------------------------------------------------------------------

TMissionGain::TMissionGain(ApTask* parent, const SGaugeDesc& desc) : TMissionGauge(parent, desc) { m_Flying.Init(); }

TMissionGain::~TMissionGain() { m_Flying.Release(); }

int TMissionGain::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!InfoAndListB(&info, &texList)) return 0;
    // Same item as a filled cell, but playing animation 0 instead of 2.
    m_Flying.Create(info->Item(0), texList, info->Item(96), 2100);
    m_Flying.SetAnimation(0);
    return TMissionGauge::Build();
}

int TMissionGain::Update() {
    if (m_Phase == 1 && !m_Applied) {
        // The count rises only when the flying cell has landed, so 2 becomes 3 here and the target
        // cell stays empty until then. Moving the mark makes the hold start at the landing, not at
        // the end of the opening.
        if (m_Flying.IsFinished()) {
            if (m_Desc.current < m_Desc.maximum) ++m_Desc.current;
            m_Applied = 1;
            m_Mark = m_Time;
            ScreenHudMissionGaugeSet(m_Desc.current);
        }
        if (FirstUpdateOfShowing()) ScreenPlaySe(GAUGE_GAIN_SE);
        m_Flying.Advance();
    } else if (m_Phase == 1 && m_Applied) {
        // The base update below sees this request at once, so closing begins in the same update.
        if (m_Desc.wait == 0 || m_Desc.hold <= m_Time - m_Mark) m_EndRequest = 1;
    }
    return TMissionGauge::Update();
}

void TMissionGain::DrawItem() {
    if (m_Phase == 1 && !m_Applied) {
        xgMatrix base, m;
        Base(&base);
        TakeFrameColour(&m_Flying);
        // The target is the first empty cell: a count of 2 out of 5 gives index 2. A count already
        // at the maximum is held to the last cell.
        const int32_t cell = m_Desc.current < m_Desc.maximum - 1 ? m_Desc.current : m_Desc.maximum - 1;
        CellMatrix(&m, base, cell);
        m_Flying.Draw(&m);
    }
    TMissionGauge::DrawItem();
}

// --- Full ----------------------------------------------------------------------------------

int TMissionFull::Update() {
    // Without wait, closing starts on the first update that finds phase 1; otherwise hold counts
    // from the end of the opening.
    if (m_Phase == 1 && (m_Desc.wait == 0 || m_Desc.hold <= m_Time - m_Mark)) m_EndRequest = 1;
    return TMissionGauge::Update();
}

int TMissionFullBonus::Update() {
    // The popup is a child with its own clock. The gauge doesn't wait for it; closing depends only
    // on the hold.
    if (!m_Popup && FirstUpdateOfShowing()) m_Popup = GameTaskCreate<TBonusPopup>(this);
    return TMissionFull::Update();
}

// --- Loss ----------------------------------------------------------------------------------

TMissionLoss::TMissionLoss(ApTask* parent, const SGaugeDesc& desc) : TMissionGauge(parent, desc) { m_Vanishing.Init(); }

TMissionLoss::~TMissionLoss() { m_Vanishing.Release(); }

int TMissionLoss::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!InfoAndListB(&info, &texList)) return 0;
    m_Vanishing.Create(info->Item(0), texList, info->Item(99), 2100);
    const int32_t max = m_Desc.maximum, current = m_Desc.current;
    // Fixed before Update lowers the count. Of 5 cells, a count of 3 loses index 2, and a count of
    // 5 or more, or below 1, uses index 4.
    m_LostCell = current < 1 ? max - 1 : (current < max ? current - 1 : max - 1);
    return TMissionGauge::Build();
}

int TMissionLoss::Update() {
    if (m_Phase == 1) {
        // The count drops before the vanishing animation ends, so the gauge already draws the lost
        // cell as empty while m_Vanishing plays in its place.
        if (!m_Applied) {
            if (m_Desc.current > 0) --m_Desc.current;
            ScreenHudMissionGaugeSet(m_Desc.current);
            m_Applied = 1;
        }
        if (!m_Vanished) {
            // The sound falls where the time since the mark crosses 30 frames, for example from 30
            // to 31. On the finishing update x becomes the current time and the test fails, so an
            // animation that ends earlier stays silent.
            float x = m_Mark;
            if (m_Vanishing.IsFinished()) {
                x = m_Mark = m_Time;
                m_Vanished = 1;
            }
            if (m_PrevTime - x <= 30.0f && 30.0f < m_Time - x) ScreenPlaySe(GAUGE_LOSS_SE);
            m_Vanishing.Advance();
        } else if (m_Desc.wait == 0 || m_Desc.hold <= m_Time - m_Mark) {
            m_EndRequest = 1;
        }
    }
    return TMissionGauge::Update();
}

void TMissionLoss::DrawItem() {
    if (m_Phase == 1 && !m_Vanished) {
        xgMatrix base, m;
        Base(&base);
        TakeFrameColour(&m_Vanishing);
        CellMatrix(&m, base, m_LostCell);
        m_Vanishing.Draw(&m);
    }
    TMissionGauge::DrawItem();
}

// --- Bonus popup ---------------------------------------------------------------------------

TBonusPopup::TBonusPopup(ApTask* parent) : TItem(parent) {
    m_A.Init();
    m_B.Init();
}

TBonusPopup::~TBonusPopup() {
    m_A.Release();
    m_B.Release();
}

int TBonusPopup::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_A.Create(info->Item(0), texList, info->Item(87), 2100);
    m_B.Create(info->Item(0), texList, info->Item(88), 2100);
    m_A.SetAnimation(1);
    m_B.SetAnimation(1);
    return 1;
}

int TBonusPopup::Update() {
    int done = 0;
    // Sprite A's animation number doubles as the state: 1 opening, 2 looping, 3 closing. B is
    // switched along with it but its progress is not consulted.
    switch (m_A.GetAnimation()) {
        case 1:
            if (m_A.IsFinished()) {
                for (CSprPart* s : {&m_A, &m_B}) {
                    s->SetAnimation(2);
                    s->SetLoop(1);
                }
            }
            break;
        case 2:
            // m_Time is not reset when the loop begins, so the opening counts towards the 60
            // frames. Looping is switched off because case 3 waits for the animation to finish.
            if (m_Time >= 60.0f) {
                for (CSprPart* s : {&m_A, &m_B}) {
                    s->SetAnimation(3);
                    s->SetLoop(0);
                }
            }
            break;
        case 3:
            done = m_A.IsFinished() ? 1 : 0;
            break;
        default:
            break;
    }
    m_A.Advance();
    m_B.Advance();
    return done;
}

void TBonusPopup::DrawItem() {
    const SInfo* info;
    if (!GetInfo(&info)) return;
    xgMatrix s, node, n, p;
    // B is not drawn: its node 0 moves and colours the digits, relative to the same origin at
    // which A is drawn last.
    Translated(&s, nullptr, info->Pos(162), info->Pos(163));
    if (m_B.GetNodeMatrix(&node, 0))
        xggldMatMultiply(n.m, s.m, node.m);
    else
        n = s;
    uint32_t colour[4];
    if (!m_B.GetNodeColorInherited(colour, 0)) std::memcpy(colour, kWhite, sizeof(colour));
    const int32_t digits[4] = {3, 0, 0, 0};
    // Word pairs 166 to 173 place the digits; in the default layout their x offsets are 100, 181,
    // 242 and 303.
    for (int32_t i = 0; i < 4; ++i) {
        Translated(&p, &n, info->Pos(166 + 2 * i), info->Pos(167 + 2 * i));
        DrawBigDigit(digits[i], &p, colour);
    }
    m_A.Draw(&s);
}

// --- Mission banner ------------------------------------------------------------------------

TMissionBanner::TMissionBanner(ApTask* parent) : TBanner(parent) {
    m_A.Init();
    m_B.Init();
}

TMissionBanner::~TMissionBanner() {
    m_A.Release();
    m_B.Release();
}

int TMissionBanner::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!InfoAndListB(&info, &texList)) return 0;
    m_A.Create(info->Item(0), texList, info->Item(85), 2500);
    m_B.Create(info->Item(0), texList, info->Item(86), 2500);
    return 1;
}

int TMissionBanner::Update() {
    // The request is latched, so START held during the opening still closes the banner once state
    // 1 is reached, even if released by then. Without link data only the time limit ends it.
    if (!m_EndRequest && CNetLinkData::Get() && StartHeld(false)) m_EndRequest = 1;
    int done = 0;
    switch (m_AnimState) {
        case 0:
            if (m_A.IsFinished()) {
                for (CSprPart* s : {&m_A, &m_B}) {
                    s->SetAnimation(1);
                    s->SetLoop(1);
                }
                m_AnimState = 1;
            }
            break;
        case 1:
            if (m_EndRequest || m_Time >= 180.0f) {
                for (CSprPart* s : {&m_A, &m_B}) {
                    s->SetAnimation(2);
                    s->SetLoop(0);
                }
                m_AnimState = 2;
            }
            break;
        case 2:
            done = m_A.IsFinished() ? 1 : 0;
            break;
        default:
            break;
    }
    m_A.Advance();
    m_B.Advance();
    return done;
}

void TMissionBanner::DrawItem() {
    m_A.Draw(nullptr);
    m_B.Draw(nullptr);
}

// --- Creators ------------------------------------------------------------------------------

TItem* CreateRankItem(ApTask* parent, int32_t maximum, int32_t current, int32_t bonus) {
    // A count below the maximum ignores the bonus flag: 4 out of 5 with bonus set is a plain gain.
    // Only a count that is already full reaches the lines below.
    if (current < maximum) return GameTaskCreate<TMissionGain>(parent, SGaugeDesc{maximum, current, 60.0f, 1});
    if (bonus) return GameTaskCreate<TMissionFullBonus>(parent, SGaugeDesc{maximum, current, 120.0f, 1});
    return GameTaskCreate<TMissionFull>(parent, SGaugeDesc{maximum, current, 60.0f, 1});
}

TItem* CreatePair(ApTask* parent, int32_t maximum, int32_t current) {
    // Hold 0 and wait 0 let closing start on the update after the cell has vanished.
    return GameTaskCreate<TMissionLoss>(parent, SGaugeDesc{maximum, current, 0.0f, 0});
}

TBanner* CreateBanner(ApTask* parent) { return GameTaskCreate<TMissionBanner>(parent); }

}  // namespace Result
