/*
 * Runs the ranking display: a root task starts a movie, waits for its sprite bank, then shows a
 * run of pages filled from the stored rankings. A page builds its sprites once the bank is ready
 * and creates row tasks, which draw with icon, letter, digit and grade sprites that the page owns.
 * Progress is reported through the finished status: the root swaps or ends pages on it, and the
 * overall page swaps its groups of rows on it. The start type, next page, movie index and sprite
 * freeze are file-level state that outlives a display, so the next display carries on from the
 * last one.
 */
#include "game/screens/ranking_pages.h"

#include <cstring>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/movie_task.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/ranking_block.h"
#include "game/sprite/spr_part.h"
#include "graphics/xg_prim.h"
#include "media/snd_manager.h"
#include "scene/scne_data.h"

namespace {

// 10 stands for the normal rotation, which continues from g_NextPage and g_MovieIndex; other
// values go to the typed TRoot constructor, where 0 to 8 pick a row of kStarts and the rest fall
// back to row 0.
int32_t g_StartType = 10;
// The page the next NextPage call shows: 0 is the overall table, 1 to 6 are category pages.
int32_t g_NextPage = 0;
int32_t g_MovieIndex = 0;
// Stops Advance for all CSprite objects at once, those of the rows included; m_Paused stops a
// single one.
int32_t g_Freeze = 0;

constexpr int32_t kLayer2D = 13;
// Counted from TRoot's construction, so the wait for the bank uses up part of it.
constexpr uint64_t kWholeDisplayMs = 50000;
constexpr uint64_t kBankWaitMs = 19999;
constexpr float kHoldFrame = 338.0f;
constexpr float kCountUpFrames = 90.0f;

// Time passed in this step, in animation frames. The sprites and the hold, freeze and count-up
// timers all run on it, so they keep pace with each other under a changed time scale.
float Step() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Both screen layouts share the same item numbers and differ in bank and in glyph offsets. The
// initialiser is positional, so its order must match the fields of SLayout. The scale touches just
// the offsets: at 0.5 the first time separator moves from (-30, -20) to (-15, -10).
constexpr Ranking::SLayout MakeLayout(int32_t bank, float scale) {
    Ranking::SLayout l = {bank,
                          123,
                          122,
                          {0,  10, 13, 14, 15,  17,  18,  27,  29,  30,  31,  43, 44, 47, 56,
                           70, 72, 73, 89, 107, 108, 109, 118, 119, 120, 121, 71, 11, 28, 12},
                          {90, 91, 92, 93, 94, 95, 96, 97, 98, 99},
                          {32, 39, 34, 33, 35, 38, 37, 36, 39},
                          {48, 55, 51, 49, 52, 54},
                          {19, 26, 21, 20, 22, 24},
                          {77, 78, 79, 80, 81, 82, 83, 84},
                          {57, 59, 60, 61, 62, 63, 64, 65, 66, 58},
                          88,
                          46,
                          45,
                          115,
                          {67, 68, 69},
                          114,
                          {40, 41, 42},
                          116,
                          {100, 101, 102},
                          {85, 86, 87},
                          {111, 112, 113},
                          {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}},
                          106,
                          74,
                          {76, 75},
                          {117, 110},
                          {{-77, 0}, {-48, 0}, {-13, 0}, {16, 0}, {59, 0}, {88, 0}},
                          {{-30, -20}, {34, -20}, {44, -20}},
                          {{-77, 0}, {-47, 0}, {-17, 0}, {21, 0}, {51, 0}, {81, 0}},
                          {1, 17}};
    for (auto& xy : l.timeDigits) xy[0] *= scale, xy[1] *= scale;
    for (auto& xy : l.timeSeparators) xy[0] *= scale, xy[1] *= scale;
    for (auto& xy : l.scoreDigits) xy[0] *= scale, xy[1] *= scale;
    l.thousands[0] *= scale;
    l.thousands[1] *= scale;
    return l;
}

constexpr Ranking::SLayout kWideLayout = MakeLayout(428, 1.0f);
constexpr Ranking::SLayout kVgaLayout = MakeLayout(429, 0.5f);

// Start types 0-8: next page, movie index, budget.
struct SStart {
    // The budget is what NextPage spends: 60 for the overall page, 20 for a category page. Type 1
    // therefore shows pages 1, 2 and 3, while type 3 shows page 1 alone.
    int32_t page, movie, budget;
};
constexpr SStart kStarts[9] = {{0, 0, 60}, {1, 1, 60}, {4, 2, 60}, {1, 1, 20}, {2, 1, 20},
                               {3, 1, 20}, {4, 2, 20}, {5, 2, 20}, {6, 2, 20}};
// Page 1-6: category and the page after it.
constexpr int32_t kPageCategories[7] = {-1, 1, 0, 4, 3, 2, 5};

// Passed a frame mark in this step: before it, now at or beyond it.
bool Passed(float before, float now, float mark) { return before < mark && now >= mark; }

}  // namespace

// Takes effect at the next TRoot::Create; a display already running does not read it again.
void RankingSetStart(int32_t type) { g_StartType = type; }
int32_t RankingGetStart() { return g_StartType; }

namespace Ranking {

const SLayout* LayoutFor(int32_t screenMode) { return screenMode == 1 ? &kVgaLayout : &kWideLayout; }

// Index of a letter in kLetters, which is also its index in the layout's letters and the page's
// m_Letters, so the three must keep the same order and the same 30 entries. 'C' gives 2 and '!'
// gives 29; a blank or an unknown byte gives -1.
int32_t LetterGlyph(uint8_t c) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!";
    // strchr also matches the terminating 0, which would give index 30, one past the last letter
    // sprite.
    if (c == 0) return -1;
    const char* at = std::strchr(kLetters, c);
    return at ? static_cast<int32_t>(at - kLetters) : -1;
}

// Splits a time in 1/100 s into two digits each of minutes, seconds and hundredths. 69000 gives 1
// 1 3 0 0 0, shown as 11'30''00. Keys wrap at 600000 (100 minutes), negative ones too, so each
// digit stays within 0 to 9 and can index the digit sprites.
void TimeDigits(int32_t key, int32_t out[6]) {
    int32_t k = key % 600000;
    if (k < 0) k += 600000;
    out[0] = k / 60000 % 10;
    out[1] = k / 6000 % 10;
    // Tens of seconds: the count of whole 10 s units less the six in each whole minute. For 69000
    // that is 69 - 6 * 11 = 3.
    out[2] = k / 1000 - 6 * (k / 6000);
    out[3] = k / 100 % 10;
    out[4] = k / 10 % 10;
    out[5] = k % 10;
}

// Fills the digits from the right and returns how many were written; the places to their left stay
// unset, so a caller must start at 6 - count. 4500 writes places 2 to 5 and returns 4; 0 still
// writes one digit.
int32_t ScoreDigits(int32_t score, int32_t out[6]) {
    int32_t s = score % 1000000;
    if (s < 0) s += 1000000;
    int32_t count = 0;
    for (int32_t place = 5; place >= 0; --place) {
        out[place] = s % 10;
        s /= 10;
        ++count;
        if (s == 0) break;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Sprite element

void CSprite::SetFreeze(int32_t on) { g_Freeze = on; }
int32_t CSprite::IsFrozen() { return g_Freeze; }

// The player was set up on the scene, so it is deleted first. Clearing the pointers makes a
// repeated call harmless, which Load relies on.
void CSprite::Release() {
    delete m_Player;
    m_Player = nullptr;
    delete m_Scene;
    m_Scene = nullptr;
}

// On a missing list or scene the element stays without a player: it then draws nothing, offers no
// anchor and never counts as ended.
void CSprite::Load(int32_t bank, CScneTexList* texList, int32_t item, int32_t priority) {
    Release();
    if (!texList) return;
    m_Scene = SprNewScene(bank, item, "Ranking::CSprite");
    if (!m_Scene) return;
    m_Player = new CSprPartAnim;
    m_Player->Setup(texList, m_Scene, 0, 1.0f, priority);
    m_Player->SetAnimation(0);
    // HasEnded compares the frame with the last one, so the animation has to stop there instead of
    // starting over.
    m_Player->SetLoop(false);
    m_Player->SetFrame(0.0f);
    // The qualified call picks the base class's Draw instead of the matrix one used in
    // CSprite::Draw. It follows the frame change here just as it follows each Update in Advance.
    m_Player->ScnePlayer::Draw(false);
}

void CSprite::Advance() {
    if (!m_Player || g_Freeze || m_Paused) return;
    m_Player->ScnePlayer::Update(Step());
    m_Player->ScnePlayer::Draw(false);
}

// With a colour, the node takes it. Without one, the node's colour is cleared unless keepColor is
// set, because a page's glyph is drawn by several rows and would otherwise carry over the colour
// of its previous use. A null matrix means identity.
void CSprite::Draw(const xgMatrix* matrix, const uint32_t* color, bool keepColor) {
    if (!m_Player) return;
    CRenderLayerMgr::Select(kLayer2D);
    if (color) {
        m_Player->SetNodeColor(color, 0);
    } else if (!keepColor) {
        m_Player->ClearNodeColor(0);
    }
    xgMatrix identity;
    if (!matrix) matrix = xgMatrixIdentity(&identity);
    m_Player->Draw(matrix);
}

bool CSprite::GetAnchor(xgMatrix* out) const { return m_Player && m_Player->GetNodeMatrix(out, 0); }
bool CSprite::GetAnchorColor(uint32_t* out) const { return m_Player && m_Player->GetNodeColor(out, 0); }

// False without a player, so a main animation that failed to load does not finish its page by
// itself; the root's overall time limit then ends the display.
bool CSprite::HasEnded() const {
    return m_Player && m_Player->GetFrame() >= static_cast<float>(m_Player->GetLastFrame());
}

float CSprite::GetFrame() const { return m_Player ? m_Player->GetFrame() : 0.0f; }

// ---------------------------------------------------------------------------
// Display

TRoot::TRoot(ApTask* parent) : CGameTask(parent) {
    // Category pages run in blocks of three, matching the budget of 60. A display cut off during
    // page 2 leaves 3 here, and the next one starts its block again at 1; a complete first block
    // leaves 4.
    if (g_NextPage >= 1 && g_NextPage <= 3) {
        g_NextPage = 1;
    } else if (g_NextPage >= 4 && g_NextPage <= 6) {
        g_NextPage = 4;
    } else {
        g_NextPage = 0;
    }
    m_Budget = 60;
    Construct();
    CDataBank::Request("Ranking::TRoot::TRoot(ApTask *)", m_Layout->bank);
}

TRoot::TRoot(ApTask* parent, int32_t type) : CGameTask(parent) {
    const SStart& start = kStarts[type >= 0 && type <= 8 ? type : 0];
    g_NextPage = start.page;
    g_MovieIndex = start.movie;
    m_Budget = start.budget;
    Construct();
    CDataBank::Request("Ranking::TRoot::TRoot(ApTask *, signed int)", m_Layout->bank);
}

// Must run before the bank request, which reads m_Layout. The layout is chosen once, so the
// destructor releases the same bank that was requested even if the screen mode has changed since.
void TRoot::Construct() {
    m_Layout = LayoutFor(AppGetScreenMode());
    m_StartMs = ElapsedMs();
}

TRoot::~TRoot() {
    TMovieTask::Release(0);
    SndStopAll();
    CDataBank::Release("Ranking::TRoot::~TRoot()", m_Layout->bank);
    // The next untyped display gets the following movie; Main wraps the index from 3 to 0 before
    // using it.
    ++g_MovieIndex;
}

ApTask* TRoot::Create(ApTask* parent) {
    if (g_StartType == 10) return GameTaskCreate<TRoot>(parent);
    return GameTaskCreate<TRoot>(parent, g_StartType);
}

int32_t TRoot::GetNextPage() { return g_NextPage; }
int32_t TRoot::GetMovieIndex() { return g_MovieIndex; }
void TRoot::SetNextPage(int32_t page) { g_NextPage = page; }
void TRoot::SetMovieIndex(int32_t index) { g_MovieIndex = index; }
int32_t TRoot::CategoryOfPage(int32_t page) { return page >= 1 && page <= 6 ? kPageCategories[page] : -1; }

uint64_t TRoot::ElapsedMs() const {
    const int64_t ticks = KoTimerGetElapsed();
    return ticks > 0 ? KoTimerTicksToMsec(static_cast<uint64_t>(ticks)) : 0;
}

// Replaces the current page by the one in g_NextPage and answers false when the display should
// end, either because the budget is spent or because the page could not be created.
bool TRoot::NextPage() {
    if (m_Page) m_Page->Kill();
    m_Page = nullptr;
    // SetNextPage stores its argument unchecked, so a value outside 0 to 6 is turned into the
    // overall page before it indexes kPageCategories.
    const int32_t page = g_NextPage >= 0 && g_NextPage <= 6 ? g_NextPage : 0;
    // A budget of exactly 0 still pays for the page: 60 goes to 40, 20 and 0 over three category
    // pages, and the fourth call reaches -20. That return comes before g_NextPage moves on, so the
    // unshown page is where the next display starts.
    m_Budget -= page == 0 ? 60 : 20;
    if (m_Budget < 0) return false;
    if (page == 0) {
        m_Page = GameTaskCreate<TTotalPage>(this, m_Layout);
    } else {
        m_Page = GameTaskCreate<TCategoryPage>(this, m_Layout, kPageCategories[page]);
    }
    g_NextPage = (page + 1) % 7;
    // A page that could not be made ends the display like a spent budget.
    if (!m_Page) return false;
    AppTrace("ranking page %d", page);
    return true;
}

// States: 0 lets one step pass, 1 starts movie and fade-in, 2 waits for the bank, 3 makes the
// first page, 4 follows the pages, 5 waits for the fade-out, 6 is idle.
void TRoot::Main() {
    // The test for states below 5 keeps the fade-out from being started again in each step after
    // the limit.
    if (m_State < 5 && ElapsedMs() - m_StartMs >= kWholeDisplayMs) {
        CFadeMgr::FadeOut(60);
        m_State = 5;
    }
    switch (m_State) {
        case 0:
            m_State = 1;
            break;
        case 1:
            SndStopAll();
            if (g_MovieIndex > 2) g_MovieIndex = 0;
            // The three movies sit at consecutive numbers, 6 to 8, for index 0 to 2.
            TMovieTask::Play(0, 6 + g_MovieIndex, 1, 0);
            TMovieTask::Begin(0);
            CFadeMgr::Reset();
            CFadeMgr::FadeIn(60);
            m_State = 2;
            break;
        case 2:
            // A refused bank (its message names it) ends the pages at once.
            if (ElapsedMs() - m_StartMs > kBankWaitMs || CDataBank::IsRefused(m_Layout->bank)) {
                CFadeMgr::FadeOut(60);
                m_State = 5;
            } else if (CDataBank::IsReady(m_Layout->bank)) {
                m_State = 3;
            }
            break;
        case 3:
            // Set once the bank is ready; a display that times out or has its bank refused goes to
            // state 5 without it.
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            if (NextPage()) {
                m_State = 4;
            } else {
                CFadeMgr::FadeOut(60);
                m_State = 5;
            }
            break;
        case 4:
            if (m_Page && (m_Page->GetStatus() & GAME_TASK_FINISHED) && !NextPage()) {
                CFadeMgr::FadeOut(60);
                m_State = 5;
            }
            break;
        case 5:
            if (CFadeMgr::IsDone()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 6;
            }
            break;
        default:
            break;
    }
}

void TRoot::Draw() {
    if (AppGetScreenMode() != 1) return;
    if (!CRenderLayerMgr::Select(kLayer2D)) return;
    const uint32_t black = 0xFF000000u;
    const XgPrimVertexEx bars[2][4] = {{{0.0f, 0.0f, -1.0f, black},
                                        {640.0f, 0.0f, -1.0f, black},
                                        {0.0f, 48.0f, -1.0f, black},
                                        {640.0f, 48.0f, -1.0f, black}},
                                       {{0.0f, 432.0f, -1.0f, black},
                                        {640.0f, 432.0f, -1.0f, black},
                                        {0.0f, 480.0f, -1.0f, black},
                                        {640.0f, 480.0f, -1.0f, black}}};
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    for (const auto& bar : bars) {
        if (!xgPrimBegin()) return;
        xgPrimSetType(4, 0);
        xgPrimAddVerticesEx(bar, 4, 4, reinterpret_cast<const float*>(&identity));
        xgPrimEnd();
    }
}

// ---------------------------------------------------------------------------
// Pages

TPage::TPage(ApTask* parent, const SLayout* layout) : CGameTask(parent), m_Layout(layout) {}

TPage::~TPage() {
    // The elements' players use the list: they go first.
    for (CSprite& e : m_Letters) e.Release();
    for (CSprite& e : m_Digits) e.Release();
    for (CSprite& e : m_Icons) e.Release();
    for (CSprite& e : m_Grades) e.Release();
    m_Main.Release();
    m_Separator.Release();
    delete m_TexList;
}

void TPage::LoadElement(CSprite& e, int32_t item, int32_t priority) {
    e.Load(m_Layout->bank, m_TexList, item, priority);
}

// The texture list has to exist before BuildPage, since the elements load with it and the rows
// created there fetch it from the page when they build. State 3 keeps drawing the finished page
// until the root kills it.
void TPage::Main() {
    switch (m_State) {
        case 0:
            if (CDataBank::IsReady(m_Layout->bank)) m_State = 1;
            break;
        case 1:
            m_TexList = SprNewTexList(m_Layout->bank, m_Layout->texList, m_Layout->image, "Ranking::TPage");
            m_Image = m_TexList ? m_TexList->GetImage() : nullptr;
            BuildPage();
            m_State = 2;
            break;
        case 2:
            if (UpdatePage()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 3;
            }
            break;
        default:
            break;
    }
}

void TPage::Draw() {
    if (m_State == 2 || m_State == 3) DrawPage();
}

bool TPage::UpdatePage() {
    m_Main.Advance();
    return m_Main.HasEnded();
}

void TPage::DrawPage() { m_Main.Draw(); }

// Loads the sprites the rows borrow through the page. They are not advanced, so they stay at frame
// 0 and serve as still glyphs; the main animation is the one element here that moves.
void TPage::LoadCommon() {
    for (int32_t i = 0; i < 30; ++i) LoadElement(m_Letters[i], m_Layout->letters[i], 500);
    for (int32_t i = 0; i < 10; ++i) LoadElement(m_Digits[i], m_Layout->digits[i], 500);
    LoadElement(m_Separator, m_Layout->separator, 500);
    for (int32_t i = 0; i < 9; ++i) LoadElement(m_Icons[i], m_Layout->icons[i], 100);
    for (int32_t i = 0; i < 8; ++i) LoadElement(m_Grades[i], m_Layout->grades[i], 10);
    LoadElement(m_Main, m_Layout->mainAnimation, 1000);
}

TTotalPage::TTotalPage(ApTask* parent, const SLayout* layout) : TPage(parent, layout) {}

// Runs before ~TPage, so these sprites let go of the texture list before the base class deletes
// it.
TTotalPage::~TTotalPage() {
    m_Extra.Release();
    for (CSprite& e : m_Decorations) e.Release();
}

void TTotalPage::BuildPage() {
    LoadElement(m_Extra, m_Layout->totalExtra, 100);
    LoadElement(m_Decorations[0], m_Layout->firstDecorations[0], 100);
    LoadElement(m_Decorations[1], m_Layout->firstDecorations[1], 2000);
    LoadCommon();
}

namespace {

// Slots 0 to 2 use the normal row positions; a negative slot picks the separate set for first
// place. placeIndex counts from 0, and a record that cannot be read leaves zeros.
SRowInit TotalRowInit(const SLayout& l, int32_t slot, int32_t placeIndex) {
    RankingRecord record{};
    RankingGetTotal(&record, placeIndex);
    SRowInit init{};
    if (slot < 0) {
        init.frame = l.firstRowFrame;
        init.iconAnchor = l.firstIconAnchor;
        init.gradeAnchor = l.gradeAnchor[0];
        init.valueAnchor = l.firstValueAnchor;
        for (int i = 0; i < 3; ++i) init.letterAnchors[i] = l.firstLetterAnchors[i];
    } else {
        init.frame = l.rowFrame[slot];
        init.iconAnchor = l.iconAnchor[slot];
        init.gradeAnchor = l.gradeAnchor[slot];
        init.valueAnchor = l.valueAnchor[slot];
        for (int i = 0; i < 3; ++i) init.letterAnchors[i] = l.letterAnchors[slot][i];
    }
    init.placeSprite = l.places[placeIndex];
    init.category = record.category;
    // Outside the 0 to 7 that DrawGrade accepts: an overall record has no grade to show.
    init.grade = 256;
    init.key = record.key;
    std::memcpy(init.name, record.name, 4);
    // The precision stops the print after three letters, as the name's fourth byte may be a blank
    // instead of a terminator.
    AppTrace("ranking row %d %.3s", placeIndex, reinterpret_cast<const char*>(record.name));
    return init;
}

// A row that could not be created counts as done, so the page moves on without it.
bool RowDone(const TRow* row) { return !row || (row->GetStatus() & GAME_TASK_FINISHED); }

}  // namespace

// firstPlace counts from 1. A call with 8 fills the slots with record indices 7, 8 and 9.
void TTotalPage::ShowRows(int32_t firstPlace) {
    for (int32_t slot = 0; slot < 3; ++slot) {
        m_Rows[slot] = GameTaskCreate<TTotalRow>(this, TotalRowInit(*m_Layout, slot, firstPlace - 1 + slot));
    }
}

void TTotalPage::KillRows() {
    for (TRow*& row : m_Rows) {
        if (row) row->Kill();
        row = nullptr;
    }
}

// Counts up to the winner: places 8 to 10, 5 to 7, 2 to 4, then first place alone, with the old
// rows killed before new ones appear. The page ends when the first-place row does or when the main
// animation ends, whichever comes first.
bool TTotalPage::UpdatePage() {
    const bool rowsDone = RowDone(m_Rows[0]) && RowDone(m_Rows[1]) && RowDone(m_Rows[2]);
    bool done = false;
    switch (m_SubState) {
        case 0:
            ShowRows(8);
            m_SubState = 1;
            break;
        case 1:
            if (rowsDone) {
                KillRows();
                ShowRows(5);
                m_SubState = 2;
            }
            break;
        case 2:
            if (rowsDone) {
                KillRows();
                ShowRows(2);
                m_SubState = 3;
            }
            break;
        case 3:
            if (rowsDone) {
                KillRows();
                m_Rows[0] = GameTaskCreate<TTotalRow>(this, TotalRowInit(*m_Layout, -1, 0));
                m_SubState = 4;
            }
            break;
        default:
            // The decorations stand still at frame 0 until first place is on show.
            m_Decorations[0].Advance();
            m_Decorations[1].Advance();
            if (RowDone(m_Rows[0])) {
                KillRows();
                done = true;
            }
            break;
    }
    // The hold: at frame 338 the main and extra animations stop for 1320
    // frames.
    const float before = m_Main.GetFrame();
    m_Extra.Advance();
    m_Main.Advance();
    // A negative timer means the hold has not happened yet. It never becomes negative again, so
    // the hold takes place once. Only the main and extra sprites are paused, not the global
    // freeze, because the rows must go on changing meanwhile.
    if (m_HoldTimer < 0.0f && Passed(before, m_Main.GetFrame(), kHoldFrame)) {
        m_Main.SetPaused(1);
        m_Extra.SetPaused(1);
        m_HoldTimer = 0.0f;
    } else if (m_HoldTimer >= 0.0f) {
        m_HoldTimer += Step();
        if (m_HoldTimer >= 1320.0f) {
            m_Main.SetPaused(0);
            m_Extra.SetPaused(0);
        }
    }
    return done || m_Main.HasEnded();
}

void TTotalPage::DrawPage() {
    m_Extra.Draw();
    m_Decorations[0].Draw();
    m_Decorations[1].Draw();
    m_Main.Draw();
}

TCategoryPage::TCategoryPage(ApTask* parent, const SLayout* layout, int32_t category)
    : TPage(parent, layout), m_Category(category) {}

TCategoryPage::~TCategoryPage() {
    // The freeze flag is shared and outlives the page. If the page is killed in the middle of its
    // freeze, leaving the flag set would stop the sprites of later pages as well.
    CSprite::SetFreeze(0);
    m_Extra.Release();
    m_Title.Release();
    for (CSprite& e : m_TitleAnchors) e.Release();
    for (CSprite& e : m_TitleSprites) e.Release();
}

// m_Category indexes the title arrays unchecked; NextPage keeps it within 0 to 5 by taking it from
// kPageCategories for pages 1 to 6.
void TCategoryPage::BuildPage() {
    for (int32_t slot = 0; slot < 3; ++slot) {
        RankingRecord record{};
        RankingGetCategory(&record, m_Category, slot);
        SRowInit init{};
        init.frame = m_Layout->rowFrame[slot];
        init.iconAnchor = m_Layout->iconAnchor[slot];
        init.gradeAnchor = m_Layout->gradeAnchor[slot];
        init.valueAnchor = m_Layout->valueAnchor[slot];
        for (int i = 0; i < 3; ++i) init.letterAnchors[i] = m_Layout->letterAnchors[slot][i];
        init.placeSprite = m_Layout->places[slot];
        init.category = m_Category;
        init.grade = record.grade;
        init.key = record.key;
        std::memcpy(init.name, record.name, 4);
        AppTrace("ranking row %d %.3s", slot, reinterpret_cast<const char*>(record.name));
        GameTaskCreate<TCategoryRow>(this, init);
    }
    LoadElement(m_Extra, m_Layout->categoryExtra, 100);
    LoadElement(m_Title, m_Layout->titleAnimation, 1000);
    LoadElement(m_TitleAnchors[0], m_Layout->titleAnchors[0], 100);
    LoadElement(m_TitleAnchors[1], m_Layout->titleAnchors[1], 100);
    LoadElement(m_TitleSprites[0], m_Layout->categoryTitle1[m_Category], 100);
    LoadElement(m_TitleSprites[1], m_Layout->categoryTitle2[m_Category], 100);
    LoadCommon();
}

bool TCategoryPage::UpdatePage() {
    // Runs on its own timer, since the frozen sprites cannot measure the 150 frames. When it ends,
    // the main animation is already at or past frame 338, so the mark is not passed a second time
    // and no new freeze begins.
    if (m_Freezing) {
        m_FreezeTimer += Step();
        if (m_FreezeTimer >= 150.0f) {
            CSprite::SetFreeze(0);
            m_Freezing = 0;
        }
    }
    const float before = m_Main.GetFrame();
    m_Extra.Advance();
    m_Title.Advance();
    m_TitleAnchors[0].Advance();
    m_TitleAnchors[1].Advance();
    m_Main.Advance();
    if (!CSprite::IsFrozen() && !m_Freezing && Passed(before, m_Main.GetFrame(), kHoldFrame)) {
        CSprite::SetFreeze(1);
        m_Freezing = 1;
        m_FreezeTimer = 0.0f;
    }
    return m_Main.HasEnded();
}

void TCategoryPage::DrawPage() {
    m_Extra.Draw();
    m_Title.Draw();
    xgMatrix m;
    // The title sprites do not advance; they ride on the anchor animations' matrices and are left
    // out when an anchor has none.
    if (m_TitleAnchors[0].GetAnchor(&m)) m_TitleSprites[0].Draw(&m);
    if (m_TitleAnchors[1].GetAnchor(&m)) m_TitleSprites[1].Draw(&m);
    m_Main.Draw();
}

// ---------------------------------------------------------------------------
// Rows

TRow::TRow(TPage* page, const SRowInit& init) : CGameTask(page), m_Page(page), m_Init(init) {}

void TRow::Main() {
    switch (m_State) {
        case 0:
            if (CDataBank::IsReady(m_Page->GetLayout()->bank)) m_State = 1;
            break;
        case 1:
            Build();
            m_State = 2;
            break;
        case 2:
            if (Update()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_State = 3;
            }
            // Counts from the step the row is built and stops once the row finishes, so the frame
            // animation must last at least 90 frames for the full value to be reached.
            m_Timer += Step();
            break;
        default:
            break;
    }
}

void TRow::Build() {
    const int32_t bank = m_Page->GetLayout()->bank;
    CScneTexList* list = m_Page->GetTexList();
    m_Frame.Load(bank, list, m_Init.frame, 1000);
    m_IconAnchor.Load(bank, list, m_Init.iconAnchor, 500);
    m_ValueAnchor.Load(bank, list, m_Init.valueAnchor, 500);
    for (int i = 0; i < 3; ++i) m_LetterAnchors[i].Load(bank, list, m_Init.letterAnchors[i], 500);
    m_PlaceSprite.Load(bank, list, m_Init.placeSprite, 1000);
}

bool TRow::Update() {
    m_Frame.Advance();
    m_IconAnchor.Advance();
    m_ValueAnchor.Advance();
    for (CSprite& e : m_LetterAnchors) e.Advance();
    return m_Frame.HasEnded();
}

// Counts the value up from 0 over the first 90 frames: a key of 60000 shows 30000 at frame 45.
// From frame 90 the key itself is returned, so the number stops there.
int32_t TRow::ShownValue() const {
    if (m_Timer >= kCountUpFrames) return m_Init.key;
    return static_cast<int32_t>(static_cast<float>(m_Init.key) * (m_Timer / kCountUpFrames));
}

// Answers the anchor's colour, or null when it has none, which makes CSprite::Draw clear the
// glyph's colour. The identity is set first so that the matrix is defined even without an anchor.
// The result points into the caller's array and lives no longer than it.
const uint32_t* TRow::Anchor(const CSprite& e, xgMatrix* m, uint32_t* color) const {
    xgMatrixIdentity(m);
    e.GetAnchor(m);
    return e.GetAnchorColor(color) ? color : nullptr;
}

// Moves a copy, so the same anchor can serve all the digits and separators of a value.
void TRow::DrawGlyph(CSprite& glyph, const xgMatrix& anchor, float dx, float dy, const uint32_t* color) {
    xgMatrix m = anchor;
    const xgVec3 offset = {dx, dy, 0.0f, 0.0f};
    xgMatrixTranslateSelf(&m, &offset);
    glyph.Draw(&m, color);
}

void TRow::Draw() {
    if (m_State != 2 && m_State != 3) return;
    xgMatrix m;
    uint32_t color[4];
    // Place: the place sprite at the frame's anchor.
    const uint32_t* c = Anchor(m_Frame, &m, color);
    // Unlike the page's shared glyphs, this sprite belongs to the row, so a kept colour cannot
    // come from another row.
    m_PlaceSprite.Draw(&m, c, true);  // it keeps the last colour it was given
    // Icon.
    if (m_Init.category >= 0 && m_Init.category <= 8) {
        c = Anchor(m_IconAnchor, &m, color);
        m_Page->Icon(m_Init.category).Draw(&m, c);
    }
    // Value.
    c = Anchor(m_ValueAnchor, &m, color);
    DrawValue(m, c);
    // Name: letters without a glyph leave their place empty.
    for (int i = 0; i < 3; ++i) {
        const int32_t glyph = LetterGlyph(m_Init.name[i]);
        if (glyph < 0) continue;
        c = Anchor(m_LetterAnchors[i], &m, color);
        m_Page->Letter(glyph).Draw(&m, c);
    }
    DrawGrade();
}

// All six digits are drawn, leading zeros included. One separator sprite is used three times: once
// between minutes and seconds, and twice side by side between seconds and hundredths to form the
// double mark.
void TTotalRow::DrawValue(const xgMatrix& anchor, const uint32_t* color) {
    const SLayout* l = m_Page->GetLayout();
    int32_t digits[6];
    TimeDigits(ShownValue(), digits);
    for (int i = 0; i < 6; ++i) {
        DrawGlyph(m_Page->Digit(digits[i]), anchor, l->timeDigits[i][0], l->timeDigits[i][1], color);
    }
    for (int i = 0; i < 3; ++i) {
        DrawGlyph(m_Page->Separator(), anchor, l->timeSeparators[i][0], l->timeSeparators[i][1], color);
    }
}

void TCategoryRow::Build() {
    TRow::Build();
    m_GradeAnchor.Load(m_Page->GetLayout()->bank, m_Page->GetTexList(), m_Init.gradeAnchor, 500);
}

bool TCategoryRow::Update() {
    m_GradeAnchor.Advance();
    return TRow::Update();
}

void TCategoryRow::DrawValue(const xgMatrix& anchor, const uint32_t* color) {
    const SLayout* l = m_Page->GetLayout();
    int32_t digits[6];
    const int32_t value = ShownValue();
    const int32_t count = ScoreDigits(value, digits);
    // Leading places are skipped, both because ScoreDigits leaves them unset and so that the score
    // stays aligned to the right.
    for (int i = 6 - count; i < 6; ++i) {
        DrawGlyph(m_Page->Digit(digits[i]), anchor, l->scoreDigits[i][0], l->scoreDigits[i][1], color);
    }
    // The remainder matches the wrap in ScoreDigits, so the separator appears exactly when four or
    // more digits are drawn: 999 has none, 1000 has one.
    if (value % 1000000 >= 1000) DrawGlyph(m_Page->Separator(), anchor, l->thousands[0], l->thousands[1], color);
}

void TCategoryRow::DrawGrade() {
    // The page holds eight grade sprites; a grade outside their range draws nothing.
    if (m_Init.grade < 0 || m_Init.grade > 7) return;
    xgMatrix m;
    uint32_t color[4];
    const uint32_t* c = Anchor(m_GradeAnchor, &m, color);
    m_Page->Grade(m_Init.grade).Draw(&m, c);
}

}  // namespace Ranking
