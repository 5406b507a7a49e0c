/*
 * Runs the stage-end tally as two nested state machines. Main handles loading and ending through
 * m_State, and once the resource is ready it calls Step each frame, which walks m_Inner: 0 opens
 * an entry, 1 counts it, 2 counts the stage bonus, 3 waits for panel and caption to close, 4 and 5
 * show title and grade, 7 the banner, 9 the end. Captions, grade and banner are child tasks that
 * report their own finish; the list then kills them and clears its pointer. The running total
 * lives in the shared resource, where DrawTotal reads it back.
 */
#include "game/screens/result_stage_list.h"

#include <cstring>

#include "game/app_screen.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/screen_links.h"
#include "game/state/play_stats.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"

namespace Result {

namespace {

constexpr uint32_t kWhite[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

// Decides whether the counting sound is worth starting for a scene. The rank itself is left out
// because it is a grade and adds no points; rankBonus is what counts.
bool EntryHasPoints(const SPlayStatsSceneRecord& r) {
    return r.lifeScore != 0 || r.timeBonus != 0 || r.bonusPoints != 0 || r.rankBonus != 0;
}

int32_t StageTotal() { return PlayStats::GetPair(PlayStats::GetGameCount()).sum; }

}  // namespace

// --- Captions ------------------------------------------------------------------------------

TCaption::TCaption(ApTask* parent) : TItem(parent) {
    for (CSprPart& s : m_Sprites) s.Init();
}

TCaption::~TCaption() {
    for (CSprPart& s : m_Sprites) s.Release();
}

// Sprites past count stay as Init left them, while Update, DrawItem and the destructor still run
// over all three; the special header relies on this with its single word. count must not exceed 3,
// the size of m_Sprites.
bool TCaption::MakeSprites(const int32_t* words, int32_t count) {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return false;
    for (int32_t i = 0; i < count; ++i) m_Sprites[i].Create(info->Item(0), texList, info->Item(words[i]), 2100);
    return true;
}

// The first sprite alone times the phases, and the others follow its changes. An end request that
// arrives during the opening is kept, since m_EndRequest is only read in phase 1: the caption
// finishes opening first and then closes. The sprites advance after the switch, so a newly set
// animation is stepped in the same frame.
int TCaption::Update() {
    int done = 0;
    switch (m_Phase) {
        case 0:
            if (m_Sprites[0].IsFinished()) {
                for (CSprPart& s : m_Sprites) s.SetAnimation(1);
                m_Phase = 1;
            }
            break;
        case 1:
            if (m_EndRequest) {
                for (CSprPart& s : m_Sprites) s.SetAnimation(2);
                m_Phase = 2;
            }
            break;
        case 2:
            done = m_Sprites[0].IsFinished() ? 1 : 0;
            break;
        default:
            break;
    }
    for (CSprPart& s : m_Sprites) s.Advance();
    return done;
}

void TCaption::DrawItem() {
    for (CSprPart& s : m_Sprites) s.Draw(nullptr);
}

TStageTitle::TStageTitle(ApTask* parent, int32_t ordinal, int32_t area)
    : TCaption(parent), m_Ordinal(ordinal), m_Area(area) {}

// The name sprites are not in area order, so the table maps them: area 2 gives index 5, and Build
// then takes word 26 + 5 = 31. Areas 0 and 8 share index 0. The -1 for other areas makes Build
// fail before any sprite is created.
int32_t TStageTitle::AreaIndex(int32_t area) {
    static const int32_t kIndex[9] = {0, 2, 5, 4, 1, 7, 6, 3, 0};
    return area >= 0 && area <= 8 ? kIndex[area] : -1;
}

int TStageTitle::Build() {
    const int32_t index = AreaIndex(m_Area);
    if (index < 0 || m_Ordinal < 0 || m_Ordinal > 8) return 0;
    const int32_t words[3] = {25, 34 + m_Ordinal, 26 + index};
    return MakeSprites(words, 3) ? 1 : 0;
}

TSceneHeader::TSceneHeader(ApTask* parent, int32_t number) : TCaption(parent), m_Number(number) {}

int TSceneHeader::Build() {
    const int32_t n = m_Number;
    // Word 44 serves numbers below 10, 45 the tens and 46 everything from 20 up. The units follow
    // from word 47: 7 gives words 44 and 54, 12 gives 45 and 49. The doubled remainder keeps a
    // negative number inside the ten digit words, so -3 reads as 7.
    const int32_t tens = n < 10 ? 44 : (n < 20 ? 45 : 46);
    const int32_t words[3] = {43, tens, 47 + ((n % 10) + 10) % 10};
    return MakeSprites(words, 3) ? 1 : 0;
}

int TSpecialHeader::Build() {
    const int32_t words[1] = {57};
    return MakeSprites(words, 1) ? 1 : 0;
}

// --- Grade ---------------------------------------------------------------------------------

TGrade::TGrade(ApTask* parent, int32_t grade) : TItem(parent), m_Grade(grade) { m_Sprite.Init(); }

TGrade::~TGrade() { m_Sprite.Release(); }

int TGrade::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (m_Grade < 0 || m_Grade > 5 || !GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Sprite.Create(info->Item(0), texList, info->Item(77 + m_Grade), 2100);
    // The sound starts at build, while Update holds the sprite back until 20 time units after
    // m_Mark, so the letter appears after its sound has begun.
    ScreenPlaySe(GRADE_SE_0 + static_cast<uint32_t>(m_Grade));
    m_Mark = m_Time;
    return 1;
}

// Phases are 0 delay, 1 opening, 2 hold, 3 closing. The sprite is not advanced during the delay or
// the hold, so it stands still on its last opening frame until animation 2 is set. The hold is
// timed from the end of the opening, which is why m_Mark is taken again there.
int TGrade::Update() {
    switch (m_Phase) {
        case 0:
            if (m_Time - m_Mark >= 20.0f) m_Phase = 1;
            return 0;
        case 1:
            m_Sprite.Advance();
            if (m_Sprite.IsFinished()) {
                m_Mark = m_Time;
                m_Phase = 2;
            }
            return 0;
        case 2:
            if (m_Time - m_Mark >= 120.0f) {
                m_Sprite.SetAnimation(2);
                m_Phase = 3;
            }
            return 0;
        case 3:
            m_Sprite.Advance();
            return m_Sprite.IsFinished() ? 1 : 0;
        default:
            return 0;
    }
}

void TGrade::DrawItem() {
    if (m_Phase >= 1 && m_Phase <= 3) m_Sprite.Draw(nullptr);
}

// --- End banner ----------------------------------------------------------------------------

TEndBanner::TEndBanner(ApTask* parent) : TBanner(parent) { m_Sprite.Init(); }

TEndBanner::~TEndBanner() { m_Sprite.Release(); }

int TEndBanner::Build() {
    const SInfo* info;
    CScneTexList* texList;
    if (!GetInfo(&info) || !GetTexList(&texList)) return 0;
    m_Sprite.Create(info->Item(0), texList, info->Item(84), 2500);
    return 1;
}

// The sprite's current animation number serves as the phase: 0 opening, 1 looping hold, 2 closing.
// Looping is turned off again for the closing, whose end is what reports the banner as done.
int TEndBanner::Update() {
    int done = 0;
    switch (m_Sprite.GetAnimation()) {
        case 0:
            if (m_Sprite.IsFinished()) {
                m_Sprite.SetAnimation(1);
                m_Sprite.SetLoop(1);
                ScreenPlaySe(END_BANNER_SE);
                m_Mark = m_Time;
            }
            break;
        case 1:
            // The 180 units run from the start of the hold and not from the request: a request 50
            // units in closes the banner at 180, one at 300 closes it at once.
            if (m_EndRequest && m_Time - m_Mark >= 180.0f) {
                m_Sprite.SetAnimation(2);
                m_Sprite.SetLoop(0);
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

void TEndBanner::DrawItem() { m_Sprite.Draw(nullptr); }

// --- Stage list ----------------------------------------------------------------------------

TStageList* TStageList::Create(ApTask* parent, const SStageListDesc& desc) {
    return GameTaskCreate<TStageList>(parent, desc);
}

TStageList::TStageList(ApTask* parent, const SStageListDesc& desc)
    : TRootBase(parent), m_WaitForEnd(desc.waitForEnd), m_Area(desc.area), m_Ordinal(desc.ordinal) {
    m_Background.Init();
    m_TotalFrame.Init();
    ResetTotal();
}

TStageList::~TStageList() {
    StopCountSe();
    ScreenStopAll();
    m_TotalFrame.Release();
    m_Background.Release();
}

void TStageList::Main() {
    switch (m_State) {
        case 0:
            ScreenStopAll();
            ScreenPlayBgm(STAGE_LIST_BGM);
            CFadeMgr::Reset();
            m_State = 4;
            return;
        case 4:
            if (IsReady()) m_State = 3;
            // A refused bank ends the list unseen (nothing built, nothing drawn).
            if (IsRefused()) {
                SetFinished(this);
                m_State = 7;
            }
            return;
        case 3: {
            const SInfo* info;
            CScneTexList* texList;
            if (GetInfo(&info) && GetTexList(&texList)) {
                m_Background.Create(info->Item(0), texList, info->Item(7), 3000);
                m_TotalFrame.Create(info->Item(0), texList, info->Item(24), 2500);
                SetStarted(this);
                m_State = 5;
            } else {
                SetFinished(this);
                m_State = 6;
            }
            return;
        }
        case 5:
            // Step runs before the clock moves, so all marks and comparisons within one frame use
            // the same m_Time and a mark set in this step reads as a difference of 0.
            if (Step() == 1) {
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

// Replaces a header still on screen by the title and moves on to the grade. An ordinal above 8
// makes no title and leaves the current caption untouched.
void TStageList::ShowTitle() {
    if (m_Ordinal <= 8) {
        if (m_Caption) m_Caption->Kill();
        m_Caption = GameTaskCreate<TStageTitle>(this, m_Ordinal, m_Area);
    }
    m_Inner = 5;
}

// Jumps from any earlier inner state to the grade. The total is set outright to the stage total,
// whatever had been counted, and ShowTitle leaves m_Inner at 5, so Step cannot call this a second
// time.
void TStageList::Skip() {
    SetTotal(StageTotal());
    StopCountSe();
    if (m_Panel) m_Panel->Kill();
    m_Panel = nullptr;
    ShowTitle();
}

void TStageList::CloseEntry() {
    if (m_Panel) m_Panel->AllowClose();
    if (m_Caption) m_Caption->m_EndRequest = 1;
    m_Inner = 3;
}

// Called every frame while m_Inner is 0. The first call makes the entry's panel and caption; later
// calls find the panel and wait until it reports itself counted, and only then is the mark set and
// the counting begun. An index that matches neither a scene nor the special scene means the
// entries are used up.
void TStageList::StartEntry() {
    const int32_t i = m_EntryIndex;
    if (m_Panel) {
        if (!m_Panel->IsCounted()) return;
        bool points;
        if (i == m_SpecialIndex) {
            const SPlayStatsSummary t = PlayStats::GetTotals();
            points = t.score != 0 || t.clearBonus != 0;
        } else {
            points = EntryHasPoints(PlayStats::GetSceneRecord(i));
        }
        if (points) PlayCountSe();
        m_Mark = m_Time;
        m_Inner = 1;
        return;
    }
    if (i < m_EntryCount) {
        const SPlayStatsSceneRecord r = PlayStats::GetSceneRecord(i);
        m_Panel = GameTaskCreate<TScenePanelList>(
            this, SPanelDesc{{r.lifeScore, r.timeBonus, r.bonusPoints, r.rankBonus, r.rank}});
        if (m_Panel) m_Panel->Start();
        m_Caption = GameTaskCreate<TSceneHeader>(this, r.normalCount);
        return;
    }
    if (i == m_SpecialIndex) {
        const SPlayStatsSummary t = PlayStats::GetTotals();
        const int32_t kind = SpecialPanelKind(t.type);
        if (kind == 0) {
            // Nothing to show for this kind: go on to the title rather than
            // waiting for a panel that is never made.
            m_Inner = 4;
            return;
        }
        m_Panel = GameTaskCreate<TSpecialPanelList>(this, SPanelDesc{{kind, t.value, t.target, t.score, t.clearBonus}});
        if (m_Panel) m_Panel->Start();
        if (!m_Caption) m_Caption = GameTaskCreate<TSpecialHeader>(this);
        return;
    }
    m_Inner = 4;
}

// Feeds the entry's total into the big total over 90 time units. With a total of 9000, 30 units
// in, the partial value is 9000 * 30 / 90 = 3000. After the last partial value AddTotal takes the
// whole amount once, so rounding on the way leaves no trace.
void TStageList::CountEntry() {
    const float d = m_Time - m_Mark;
    const bool special = m_EntryIndex == m_SpecialIndex;
    const int32_t total = special ? PlayStats::GetTotals().total : PlayStats::GetSceneRecord(m_EntryIndex).total;
    if (d < 90.0f) {
        SetTotalPartial(static_cast<int32_t>(static_cast<float>(total) * d / 90.0f));
        return;
    }
    AddTotal(total);
    StopCountSe();
    if (!special) {
        CloseEntry();
        return;
    }
    int32_t counted = 0;
    GetTotal(&counted);
    // The bonus is whatever the stage total holds beyond the entries counted so far: 50000 against
    // 42000 counted gives 8000. It is worked out only after the special scene, and must follow
    // AddTotal, or that scene's own points would count as bonus.
    m_StageBonus = StageTotal() - counted;
    if (m_StageBonus != 0) {
        m_BonusStarted = 0;
        m_Mark = m_Time;
        m_Inner = 2;
    } else {
        CloseEntry();
    }
}

// Waits 30 units in silence, then restarts m_Mark and counts the bonus over 75 units; a bonus of
// 6000 stands at 2000 after 25 of them.
void TStageList::CountBonus() {
    const float d = m_Time - m_Mark;
    if (!m_BonusStarted) {
        if (d >= 30.0f) {
            PlayCountSe();
            m_BonusStarted = 1;
            m_Mark = m_Time;
        }
        return;
    }
    if (d < 75.0f) {
        SetTotalPartial(static_cast<int32_t>(static_cast<float>(m_StageBonus) * d / 75.0f));
        return;
    }
    AddTotal(m_StageBonus);
    StopCountSe();
    CloseEntry();
}

int TStageList::Step() {
    m_Background.Advance();
    m_TotalFrame.Advance();
    // Without the link data block START reads as held, so the list then goes straight to the title
    // and grade.
    if (m_Inner < 5 && StartHeld(true)) Skip();
    const int32_t scenes = PlayStats::GetSceneCount();
    // With 3 counted scenes and a special scene, entries 0 to 2 are scenes and 3 is the special
    // one. With type -1 there is no special scene, and entries 0 to 3 are all scene records.
    if (PlayStats::GetTotals().type != -1) {
        m_SpecialIndex = m_EntryCount = scenes;
    } else {
        m_SpecialIndex = -1;
        m_EntryCount = scenes + 1;
    }
    switch (m_Inner) {
        case 0:
            StartEntry();
            break;
        case 1:
            CountEntry();
            break;
        case 2:
            CountBonus();
            break;
        case 3:
            if (m_Panel && IsFinished(m_Panel)) {
                m_Panel->Kill();
                m_Panel = nullptr;
            }
            if (m_Caption && IsFinished(m_Caption)) {
                m_Caption->Kill();
                m_Caption = nullptr;
            }
            // Both children must be gone before the next entry starts, since StartEntry takes a
            // remaining panel for the current entry's own. A child that was never made counts as
            // closed.
            if (!m_Panel && !m_Caption) {
                ++m_EntryIndex;
                m_Inner = 0;
            }
            break;
        case 4:
            ShowTitle();
            break;
        case 5:
            if (!m_Grade) {
                const int32_t grade = PlayStats::GetPair(PlayStats::GetGameCount()).grade;
                // Grades outside 0 to 4 fall back to 5, the last value TGrade::Build accepts.
                m_Grade = GameTaskCreate<TGrade>(this, grade >= 0 && grade <= 4 ? grade : 5);
            } else if (IsFinished(m_Grade)) {
                m_Grade->Kill();
                m_Grade = nullptr;
                m_Inner = m_WaitForEnd ? 7 : 9;
            }
            break;
        case 7:
            if (!m_EndBanner) {
                m_EndBanner = GameTaskCreate<TEndBanner>(this);
            } else {
                // Passed on every frame, so a request made before the banner existed still reaches
                // it.
                if (m_EndRequest) m_EndBanner->m_EndRequest = 1;
                if (IsFinished(m_EndBanner)) return 1;
            }
            break;
        case 9:
            return 1;
        default:
            break;
    }
    return 0;
}

// Covers the top and bottom 48 lines of a 640 by 480 picture in black, which leaves 384 lines
// between them. The environment's matrix is pushed and popped around the drawing so that later
// users of this layer find it unchanged.
void TStageList::DrawBars() {
    XgEnv* env = CRenderLayerMgr::Select(13);
    if (!env || !xgPrimBegin()) return;
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, &identity);
    xgPrimSetType(4, 1);
    constexpr uint32_t kBlack = 0xFF000000u;
    const XgPrimVertexEx top[4] = {
        {0, 0, -1, kBlack}, {640, 0, -1, kBlack}, {0, 48, -1, kBlack}, {640, 48, -1, kBlack}};
    const XgPrimVertexEx bottom[4] = {
        {0, 432, -1, kBlack}, {640, 432, -1, kBlack}, {0, 480, -1, kBlack}, {640, 480, -1, kBlack}};
    xgPrimAddVerticesEx(top, 4, 4, identity.m);
    xgPrimAddVerticesEx(bottom, 4, 4, identity.m);
    xgEnvPopMatrix(env);
    xgPrimEnd();
}

void TStageList::DrawTotal() {
    const SInfo* info;
    int32_t t = 0;
    if (!GetInfo(&info) || !GetTotal(&t)) return;
    xgMatrix m, p;
    // The digits take the matrix and colour of the frame sprite's node 0, so they move and fade
    // with it; identity and white stand in when the node gives none.
    if (!m_TotalFrame.GetNodeMatrix(&m, 0)) xgMatrixIdentity(&m);
    uint32_t colour[4];
    if (!m_TotalFrame.GetNodeColor(colour, 0)) std::memcpy(colour, kWhite, sizeof(colour));
    auto digit = [&](int32_t d, int32_t word) {
        Translated(&p, &m, info->Pos(word), info->Pos(word + 1));
        DrawBigDigit(d, &p, colour);
    };
    // Leading zeros are left out: 705 draws three digits, 12345 five and the separator. There are
    // five places, so 123456 shows as 23456.
    if (t >= 10000) digit((t / 10000) % 10, 150);
    if (t >= 1000) {
        digit((t / 1000) % 10, 152);
        Translated(&p, &m, info->Pos(160), info->Pos(161));
        DrawBigComma(colour, &p);
    }
    if (t >= 100) digit((t / 100) % 10, 154);
    if (t >= 10) digit((t / 10) % 10, 156);
    digit(((t % 10) + 10) % 10, 158);
}

void TStageList::Draw() {
    // State 6 still draws, which keeps the last picture up until the task is removed; state 7, the
    // refused bank, draws nothing.
    if (m_State != 5 && m_State != 6) return;
    if (AppGetScreenMode() == 1) DrawBars();
    m_Background.Draw(nullptr);
    m_TotalFrame.Draw(nullptr);
    DrawTotal();
}

}  // namespace Result
