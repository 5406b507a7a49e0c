/*
 * Runs the selection screens that lead into play: mode select on its own, and player select
 * followed, outside versus, by practice select. A controller task starts a loader, waits for its
 * finished bit, hands the loaded picture set to a screen task and waits for that in turn. The
 * screens are step machines: they fade in, read the player's aim and trigger against a countdown,
 * store the choice in the shared state or the flow info, and fade out. The controller owns the
 * picture set while screens and panels borrow it, so a screen is killed before its set is deleted.
 */
#include "game/flow/select_scenes.h"

#include "framework/ko_print.h"
#include "game/hud/hud_overlay.h"
#include "game/hud/hud_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/flow/command_watcher.h"
#include "game/flow/game_ctrl.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/machine/swap_reclaim.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/screens/ranking_pages.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "game/stage/game_timer.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

constexpr uint32_t kChangeSe = 0x8000278du;
constexpr uint32_t kDecideSe = 0x8000278eu;
// Base number: the character number is added to it, so each character has its own cursor sound.
constexpr uint32_t kCursorSe = 0x80012af9u;
constexpr int32_t kSelectBgm = 17;
// Character number of each portrait slot, counted from the left: slot 2 is character 4. Slots and
// characters are different numberings; code that starts from a character searches this table for
// the slot.
constexpr int32_t kPortraitCharacter[8] = {1, 0, 4, 3, 2, 5, 6, 7};
// Left, top, right and bottom of each slot in the 1280-wide layout; the smaller layout is derived
// from these numbers.
constexpr int32_t kPortraitBox[8][4] = {{144, 568, 240, 700},  {272, 568, 368, 700},  {400, 568, 496, 700},
                                        {528, 568, 624, 700},  {656, 568, 752, 700},  {784, 568, 880, 700},
                                        {920, 568, 1016, 700}, {1040, 568, 1144, 700}};
// Indexed by portrait slot, not by character; the decision picks one of the three at random.
constexpr int32_t kPortraitVoices[8][3] = {{877, 878, 879}, {874, 875, 876}, {889, 890, 891}, {886, 887, 888},
                                           {880, 884, 885}, {892, 893, 894}, {895, 897, 898}, {899, 900, 902}};

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
int32_t Peer(int32_t offset) { return GameState::GetPeerByte(offset); }
void Write(int32_t offset, int32_t value) { GameState::SetByte(offset, value); }
// Countdowns subtract this step, so they follow the frame's length and the time scale instead of
// counting calls.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The record is zeroed first, so a field the read leaves alone means no trigger and off screen.
SNetInput OwnInput() {
    SNetInput in{};
    CNetLinkData::ReadInput(&in, 0);
    return in;
}

int32_t HalfWidth() {
    int32_t width = 1280, height = 768;
    AppGetScreenSizeOf(&width, &height, AppGetScreenMode());
    return width / 2;
}

// Leaves the track alone when it already plays, so going from one select screen to the next does
// not start the music over. The volume is set in either case.
void StartSelectBgm() {
    int32_t current = -1;
    if (!SndGetCurrentBgm(&current) || current != kSelectBgm) SndPlayBgm(kSelectBgm);
    SndSetBgmVolume(0.8f);
}

// A null task counts as not finished, so a controller goes on waiting instead of moving on.
bool Finished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED) != 0; }

void KillChild(ApTask*& task) {
    if (task) task->Kill();
    task = nullptr;
}

void ShowOverlay() {
    OverlaySetVisible(1);
    OverlaySetValueA(1);
    OverlaySetValueB(1);
}

// The stage timer's display as a select screen's countdown (no time-up sound),
// 48 lines lower in the 4:3 layout.
TCSprTimer* CreateCountdownDisplay(ApTask* parent, int32_t seconds) {
    const int32_t record[2] = {1, seconds};
    const SHudPlace place{0.0f, CBackupMgr::IsVgaLayout() ? 48.0f : 0.0f, 3000.0f};
    return TCSprTimer::Create(parent, place, record, 0);
}

void KillCountdownDisplay(TCSprTimer*& display) {
    if (display) display->Kill();
    display = nullptr;
}

}  // namespace

// Aiming off the screen keeps the current panel. The middle itself belongs to panel 0: with a
// width of 1280, x = 640 gives 0 and 641 gives 1.
int32_t SelectPanelUnderGun(int32_t current, int32_t onScreen, int32_t x) {
    if (!onScreen) return current;
    return x > HalfWidth() ? 1 : 0;
}

// Gives the slot whose box holds the point, edges included, or -1 in the gaps between boxes and
// elsewhere. In the smaller layout everything is halved and moved 48 lines down: slot 0 becomes 72
// to 120 across and 332 to 398 down.
int32_t SelectPortraitAt(int32_t x, int32_t y, bool vgaLayout) {
    for (int32_t i = 0; i < 8; ++i) {
        int32_t l = kPortraitBox[i][0], t = kPortraitBox[i][1], r = kPortraitBox[i][2], b = kPortraitBox[i][3];
        if (vgaLayout) {
            l /= 2;
            r /= 2;
            t = t / 2 + 48;
            b = b / 2 + 48;
        }
        if (l <= x && x <= r && t <= y && y <= b) return i;
    }
    return -1;
}

// A slot outside 0 to 7 gives character 0 instead of reading past the table.
int32_t SelectCharacterOfPortrait(int32_t portrait) {
    return portrait >= 0 && portrait < 8 ? kPortraitCharacter[portrait] : 0;
}

// Gives the offset at which the cursor frame is drawn, not a box corner. Slot 0 gives x = 144 -
// 130 = 14 and y = 700 - 568 + 16 = 148, halved to 7 and 74 in the smaller layout. As the boxes
// are equally tall, y is the same for all slots. Either output may be null; a slot out of range is
// placed as slot 0.
void SelectCursorFramePlace(int32_t portrait, bool vgaLayout, float* x, float* y) {
    const int32_t* box = kPortraitBox[portrait >= 0 && portrait < 8 ? portrait : 0];
    float px = static_cast<float>(box[0] - 130), py = static_cast<float>(box[3] - box[1] + 16);
    if (vgaLayout) {
        px *= 0.5f;
        py *= 0.5f;
    }
    if (x) *x = px;
    if (y) *y = py;
}

// Four gauge levels for each slot. Levels start at 1, because the gauge part plays animation level
// - 1; a 0 here would ask for animation -1.
const int32_t* SelectPortraitGauges(int32_t portrait) {
    static constexpr int32_t kGauges[8][4] = {{3, 3, 3, 3}, {3, 4, 2, 5}, {4, 2, 4, 3}, {1, 2, 5, 2},
                                              {5, 5, 1, 1}, {3, 1, 4, 4}, {6, 1, 3, 1}, {7, 2, 3, 3}};
    return kGauges[portrait >= 0 && portrait < 8 ? portrait : 0];
}

// Levels up to 4 get no extra mark, 5 gets one, and 6 or more get two. The result must not exceed
// the number of mark items that DrawParts indexes with it.
int32_t SelectGaugeMarks(int32_t level) { return level >= 6 ? 2 : level > 4 ? 1 : 0; }

// The gap between the two costs, whichever is larger, less the whole credits already in. Costs 1
// and 3 with one credit inserted give 1. The result is held to 0 to 9 because it picks one of ten
// digit pictures.
int32_t SelectCreditsNeeded(int32_t cost1, int32_t cost3, int32_t wholeCredits) {
    const int32_t difference = cost3 > cost1 ? cost3 - cost1 : cost1 - cost3;
    const int32_t needed = difference - wholeCredits;
    return needed < 0 ? 0 : needed > 9 ? 9 : needed;
}

int32_t SelectCreditsCaption(int32_t digit) { return digit <= 1 ? 0 : 1; }

// --- Layout sets

namespace {

constexpr int32_t kSelectLayer = 13;
constexpr int32_t kSelectPriority = 5000;
// One more than the highest item number of the layouts below, 132 in player select. A layout with
// higher items needs this raised, or its priorities would be read past the table.
constexpr int32_t kMostItems = 133;
// The player-select parts that play once.
constexpr int32_t kPlayerOnceItems[] = {130, 5,  10, 19, 16, 13, 22, 25, 28,  118, 119, 120, 121, 74, 73,
                                        81,  80, 97, 96, 92, 91, 87, 86, 102, 101, 108, 106, 113, 112};

// The parts that lie on others (frames, marks, the digit and its captions,
// highlights) draw in front of them; the rest share one depth.
constexpr int32_t kSelectFrontPriority = kSelectPriority - 100;

// Builds the draw priority of each item, indexed by item number. The table is static and refilled
// on each call, so an earlier result changes with the next call. A layout whose bank matches
// neither branch, such as practice select, keeps one priority throughout.
const int32_t* SelectPriorities(const SSelectLayout& layout) {
    static int32_t table[kMostItems];
    for (int32_t& p : table) p = kSelectPriority;
    const auto front = [](int32_t item) {
        if (item >= 0 && item < kMostItems) table[item] = kSelectFrontPriority;
    };
    if (layout.bank == kModeSelectLayout.bank || layout.bank == kModeSelectLayoutEng.bank) {
        for (int32_t item : kModeSelectFrameItems) front(item);
        for (int32_t d = 0; d < 10; ++d) front(kModeSelectDigitItem + d);
        for (int32_t item : kModeSelectCaptionItems) front(item);
    } else if (layout.bank == kPlayerSelectLayout.bank) {
        front(kPlayerSelectPeerItem);
        front(kPlayerSelectCursorItem);
        for (const auto& pair : kPlayerSelectHighlightItems)
            for (int32_t item : pair) front(item);
        // Each mark item is the first of four in a row, one for each gauge.
        for (int32_t m = 0; m < 4; ++m)
            for (int32_t item : kPlayerSelectMarkItems) front(item + m);
    }
    return table;
}

}  // namespace

// Bank, first item, last item, then the list of play-once parts and its length. With items 0 to 29
// the loader takes 30 as the texture list and 31 as the image, so the last item number also fixes
// where those two are found.
const SSelectLayout kModeSelectLayout{308, 0, 29, nullptr, 0};
const SSelectLayout kModeSelectLayoutEng{309, 0, 37, nullptr, 0};
const SSelectLayout kPlayerSelectLayout{321, 0, 132, kPlayerOnceItems,
                                        static_cast<int32_t>(sizeof kPlayerOnceItems / sizeof kPlayerOnceItems[0])};
const SSelectLayout kPracticeSelectLayout{327, 0, 5, nullptr, 0};

// --- Loader

TSelectLoad::TSelectLoad(ApTask* parent, const SSelectLayout& layout, const char* requester, CSprLayoutSet* set)
    : CGameTask(parent), m_Layout(layout), m_Requester(requester), m_Set(set) {}

// Requests the bank once, then polls it on later frames. The finished bit is set whether or not
// the pictures could be loaded, so the controller waiting on it cannot hang; the drawing helpers
// then skip the missing parts.
void TSelectLoad::Main() {
    if (m_Step == 0) {
        CDataBank::Request(m_Requester, m_Layout.bank);
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_Step = 2;
        return;
    }
    if (m_Step != 2) return;
    if (!CDataBank::IsReady(m_Layout.bank)) {
        // Counts the frames on which the bank was not ready; the loader gives up when the count
        // reaches kBankPatience.
        if (++m_Waited < kBankPatience) return;
        KoPrintWarning("select screen: bank %d (%s) is not loaded; the screen goes on without its pictures\n",
                       m_Layout.bank, CDataBank::GetName(m_Layout.bank) ? CDataBank::GetName(m_Layout.bank) : "?");
    } else if (m_Set) {
        // The texture list and the image follow the range.
        if (m_Set->Load(CSprLayoutSet::Range(m_Layout.bank, m_Layout.first, m_Layout.last, m_Layout.last + 1,
                                             m_Layout.last + 2, SelectPriorities(m_Layout)))) {
            // The list holds item numbers, while players are indexed from the layout's first item.
            for (int32_t i = 0; i < m_Layout.onceCount; ++i)
                if (CScneAnim* player = m_Set->GetPlayer(m_Layout.onceItems[i] - m_Layout.first))
                    player->SetLoop(false);
        }
    }
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    m_Step = 3;
}

// --- Screens

bool TSelectScreen::IsDrawing() const {
    const int32_t step = ScreenStep();
    // Step 0 is still setting up, so nothing is drawn. Player and practice select end in step 5
    // and stop drawing there; mode select ends in step 4 and goes on until its controller kills
    // it.
    return m_Set && (GetStatus() & GAME_TASK_STARTED) && step >= 1 && step <= 4;
}

void TSelectScreen::Draw() {
    if (!IsDrawing()) return;
    CRenderLayerMgr::Select(kSelectLayer);
    DrawParts();
    ++m_DrawCount;
}

// Moves each part on by a fixed 1.0, unlike the countdowns, which use FrameStep. Without this the
// parts would stay on one frame, and tests for an ended animation would go on waiting.
void TSelectScreen::Finish() {
    if (!m_Set) return;
    for (int32_t i = 0; i < m_Set->GetCount(); ++i)
        if (CScneAnim* player = m_Set->GetPlayer(i)) player->Update(1.0f);
}

// Turns an item number of the bank into an index of the set. Null without a set, so the helpers
// built on it do nothing when there are no pictures.
CScneAnim* SelectPart(const CSprLayoutSet* set, int32_t item) {
    return set ? set->GetPlayer(item - set->GetFirst()) : nullptr;
}

void SelectDrawPart(const CSprLayoutSet* set, int32_t item, float dx, float dy) {
    CScneAnim* player = SelectPart(set, item);
    if (!player) return;
    // Evaluated at its current frame and look first; without it the part
    // would keep its first picture.
    player->ScnePlayer::Draw(false);
    if (dx == 0.0f && dy == 0.0f) {
        player->Draw(nullptr);
        return;
    }
    // An identity matrix, elements 0, 5, 10 and 15 being its diagonal, with the shift in elements
    // 12 and 13.
    xgMatrix move{};
    for (int i = 0; i < 4; ++i) move.m[i * 5] = 1.0f;
    move.m[12] = dx;
    move.m[13] = dy;
    player->Draw(&move);
}

// Starts a part over from frame 0 with the given animation. The loop setting is replaced too, so a
// caller must pass the one it wants to keep.
void SelectRestartPart(const CSprLayoutSet* set, int32_t item, int32_t animation, bool loop) {
    CScneAnim* player = SelectPart(set, item);
    if (!player) return;
    player->SetAnimation(animation);
    player->SetFrame(0.0f);
    player->SetLoop(loop);
}

// A missing part counts as ended, so a panel that waits for its animation still moves on when the
// bank did not load.
bool SelectPartEnded(const CSprLayoutSet* set, int32_t item) {
    const CScneAnim* player = SelectPart(set, item);
    return !player || player->GetFrame() >= static_cast<float>(player->GetLastFrame());
}

// --- Mode select

TGameModeSelectCtrl::TGameModeSelectCtrl(ApTask* parent) : CGameTask(parent) {
    SwapCollectAtSceneChange();
    // A fade of length 0 starts the scene from the faded-out state; the screen fades in itself
    // once its pictures are loaded and its first step has run.
    CFadeMgr::FadeOut(0);
    const int32_t region = CBackupMgr::GetRegion();
    // Regions 1 and 2 use bank 309, which pairs with the Eng layout in Main. The number is kept
    // because the destructor must release the same bank that the loader requested.
    m_Bank = region == 1 || region == 2 ? 309 : 308;
}

// Doing this here, and not in Main, gives the bank and the set back even when the controller is
// ended before the selection is over.
TGameModeSelectCtrl::~TGameModeSelectCtrl() {
    CDataBank::Release("TGameModeSelectCtrl::~TGameModeSelectCtrl()", m_Bank);
    delete m_Set;
}

TGameModeSelectCtrl* TGameModeSelectCtrl::Create(ApTask* parent) { return GameTaskCreate<TGameModeSelectCtrl>(parent); }

// Steps 0 to 2 are load, create the screen, and wait for it. A creation that fails leaves the step
// as it is, so the next frame tries again; that is why the set is allocated only when there is
// none yet.
void TGameModeSelectCtrl::Main() {
    switch (m_Step) {
        case 0:
            if (!m_Set) m_Set = new CSprLayoutSet;
            m_Loader = GameTaskCreate<TSelectLoad>(this, m_Bank == 309 ? kModeSelectLayoutEng : kModeSelectLayout,
                                                   "void TGameModeSelectLoad::Main()", m_Set);
            if (!m_Loader) return;
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 1;
            break;
        case 1:
            if (!Finished(m_Loader)) return;
            m_Screen = GameTaskCreate<TGameModeSelectScreen>(this);
            if (!m_Screen) return;
            // The set must be in place before the screen's step 0, which passes it on to the
            // panels.
            m_Screen->SetLayoutSet(m_Set);
            m_Loader->Kill();
            m_Loader = nullptr;
            m_Step = 2;
            break;
        case 2:
            if (!Finished(m_Screen)) return;
            m_Screen->Kill();
            m_Screen = nullptr;
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            break;
        default:
            break;
    }
    // Step 3 has no case, so a finished controller does nothing more while it waits for its owner.
    if (GetStatus() & GAME_TASK_FINISHED) m_Step = 3;
}

TGameModeSelectPanel::TGameModeSelectPanel(ApTask* parent, int32_t index, CSprLayoutSet* set)
    : CGameTask(parent), m_Index(index & 1), m_Set(set) {
    // Uses the masked member, not the argument, so the item lookup stays within the two panels.
    SelectRestartPart(m_Set, kModeSelectPanelItems[m_Index], m_Look, false);
}

// Looks: 0 locking, 1 locked, 2 unlocking, 3 available. The look is also the animation number, and
// only the locked one loops.
void TGameModeSelectPanel::SetLook(int32_t look) {
    m_Look = look;
    SelectRestartPart(m_Set, kModeSelectPanelItems[m_Index], look, look == 1);
}

void TGameModeSelectPanel::Main() {
    if (m_Step == 0) {
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_Step = 1;
    }
    int32_t whole = 0;
    CCreditMgr::GetCreditCount(&whole, nullptr, nullptr);
    // Worked out again each frame, so a credit inserted while the screen is up changes the digit
    // at once.
    m_Digit = SelectCreditsNeeded(CCreditMgr::GetGameCost1(), CCreditMgr::GetGameCost3(), whole);
}

void TGameModeSelectPanel::Draw() {
    if (!m_Shown || !m_Set) return;
    const int32_t panelItem = kModeSelectPanelItems[m_Index];
    CRenderLayerMgr::Select(kSelectLayer);
    SelectDrawPart(m_Set, panelItem);
    // An available panel needs no credit hint. In step 0 Main has not yet worked out the digit, so
    // it is held back too.
    if (m_Look == 3 || m_Step == 0) return;
    // The digit and its caption lie on the panel: moved to where the
    // panel's own part stands.
    float dx = 0.0f, dy = 0.0f;
    if (const CScneAnim* panel = SelectPart(m_Set, panelItem)) {
        xgMatrix place{};
        // Elements 12 and 13 are the panel's current shift, so digit and caption follow it while
        // its animation moves. If no matrix can be had, they are drawn without a shift.
        if (panel->GetNodeMatrix(&place, 0)) {
            dx = place.m[12];
            dy = place.m[13];
        }
    }
    SelectDrawPart(m_Set, kModeSelectDigitItem + m_Digit, dx, dy);
    SelectDrawPart(m_Set, kModeSelectCaptionItems[SelectCreditsCaption(m_Digit)], dx, dy);
}

void TGameModeSelectPanel::Finish() {
    // Locking ends locked, unlocking ends available, each once its
    // animation has played.
    if ((m_Look == 0 || m_Look == 2) && SelectPartEnded(m_Set, kModeSelectPanelItems[m_Index])) {
        if (m_Look == 0) {
            SetLook(1);
        } else {
            m_Look = 3;
            SelectRestartPart(m_Set, kModeSelectPanelItems[m_Index], 3, false);
        }
    }
}

TGameModeSelectScreen::TGameModeSelectScreen(ApTask* parent) : TSelectScreen(parent) {}

// Hides the overlay that step 0 showed, also when the screen is killed before its last step.
TGameModeSelectScreen::~TGameModeSelectScreen() { OverlaySetVisible(0); }

void TGameModeSelectScreen::Main() {
    RunStep();
    // Done after RunStep, so the panels appear in the same frame in which the screen itself begins
    // to draw.
    for (TGameModeSelectPanel* panel : m_Panels)
        if (panel) panel->SetShown(IsDrawing());
}

// The heading and guide; the panels draw themselves after, then the frame
// of an available selection over its panel.
void TGameModeSelectScreen::DrawParts() {
    const CSprLayoutSet* set = GetLayoutSet();
    SelectDrawPart(set, kModeSelectHeadingItem);
    SelectDrawPart(set, kModeSelectGuideItem);
}

void TGameModeSelectScreen::DrawAfter() {
    if (!IsDrawing()) return;
    // Only an available panel is framed; during locking, locked and unlocking the selection has no
    // frame.
    const int32_t s = m_Selection & 1;
    if (m_Panels[s] && m_Panels[s]->GetLook() == 3) {
        CRenderLayerMgr::Select(kSelectLayer);
        SelectDrawPart(GetLayoutSet(), kModeSelectFrameItems[s]);
    }
}

// Steps: 0 sets up, 1 waits for the fade in, 2 takes the choice, 3 waits for the fade out and then
// pays, 4 is the end. The timer starts in step 0, so the fade in is part of the time given.
void TGameModeSelectScreen::RunStep() {
    switch (m_Step) {
        case 0:
            GameTimerSetLimit(static_cast<float>(AppCapSceneTime(20)));
            GameTimerStart();
            // Takes the same capped time as the timer above; the two must agree or the display
            // would show a time other than the one that decides.
            m_CountdownDisplay = CreateCountdownDisplay(this, AppCapSceneTime(20));
            StartSelectBgm();
            ShowOverlay();
            for (int32_t p = 0; p < 2; ++p) m_Panels[p] = GameTaskCreate<TGameModeSelectPanel>(this, p, GetLayoutSet());
            // Panel 0 is versus and panel 1 story, and the code takes a CanPay result of 2 as
            // payable. The tests exclude each other, so at most one panel is locked, and the
            // selection goes to the other one. With both payable, panel 0 is preselected only if
            // cost 3 is the lower: costs 2 (cost 1) and 1 (cost 3) give panel 0, equal costs give
            // panel 1.
            if (CCreditMgr::CanPay(CREDIT_CODE_VERSUS) != 2) {
                if (m_Panels[0]) m_Panels[0]->SetLook(0);
                m_Selection = 1;
            } else if (CCreditMgr::CanPay(CREDIT_CODE_STORY) != 2) {
                if (m_Panels[1]) m_Panels[1]->SetLook(0);
                m_Selection = 0;
            } else {
                m_Selection = CCreditMgr::GetGameCost3() < CCreditMgr::GetGameCost1() ? 0 : 1;
            }
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            CFadeMgr::FadeIn(15);
            m_Step = 1;
            break;
        case 1:
            if (!CFadeMgr::IsDone()) break;
            // Input is not read until this has run down, so a trigger pulled just as the picture
            // appears does not decide.
            m_Delay = 10.0f;
            m_Step = 2;
            break;
        case 2: {
            // A change of the credit text gives the full time again. Tested before the delay, so
            // it also counts while input is still held back.
            if (CCreditMgr::IsCreditTextChanged()) GameTimerRestart();
            if (m_Delay > 0.0f) {
                m_Delay -= FrameStep();
                break;
            }
            const SNetInput in = OwnInput();
            // Aim moves the selection only when both panels are available, so it cannot land on a
            // locked one. Otherwise the selection stays put until the locked game becomes payable;
            // then that panel starts unlocking and is selected. A trigger during the unlocking
            // already counts, as the game can be paid by then.
            if (GetLook(0) == 3 && GetLook(1) == 3) {
                const int32_t selection = SelectPanelUnderGun(m_Selection, in.onScreen, in.x);
                if (selection != m_Selection) SndPlaySe(kChangeSe);
                m_Selection = selection;
            } else {
                if (GetLook(0) == 1 && CCreditMgr::CanPay(CREDIT_CODE_VERSUS) == 2) {
                    m_Panels[0]->SetLook(2);
                    m_Selection = 0;
                }
                if (GetLook(1) == 1 && CCreditMgr::CanPay(CREDIT_CODE_STORY) == 2) {
                    m_Panels[1]->SetLook(2);
                    m_Selection = 1;
                }
            }
            // Running out of time decides like a trigger, with whatever is selected at that
            // moment.
            if (!in.trigger && GameTimerGetRemaining() != 0.0f) break;
            const bool versus = m_Selection == 0;
            // Shared mode 1 is versus, 0 is story. It is written first because the play kind is
            // copied from it below, and step 3 reads it back to choose what to pay.
            Write(SHARED_MODE, versus ? 1 : 0);
            // Versus plays at a fixed level and resets only its own statistics; story uses the
            // dynamic level and resets all of them.
            if (versus) {
                GameLevelStartFixed();
                PlayStats::ResetVersus();
            } else {
                GameLevelStartDynamic();
                PlayStats::ResetAll();
            }
            Write(SHARED_PLAY_KIND, Own(SHARED_MODE));
            SndPlaySe(kDecideSe);
            // A new story must not pick up the scene kept from an earlier one; versus leaves that
            // record alone.
            if (!versus) PlayScene::ForgetScene();
            Write(SHARED_IN_GAME, 1);
            CFadeMgr::FadeOut(15);
            m_Step = 3;
            break;
        }
        case 3:
            if (!CFadeMgr::IsDone()) break;
            // Payment waits until the fade out is done and happens once, since the step moves on
            // in the same call.
            CCreditMgr::PayCostSingle(Own(SHARED_MODE) == 1 ? CREDIT_CODE_VERSUS : CREDIT_CODE_STORY);
            CBackupMgr::BeginPlay(Own(SHARED_MODE));
            GameTimerStop();
            KillCountdownDisplay(m_CountdownDisplay);
            // The panels borrow the controller's picture set, so they are killed before the
            // finished bit lets the controller go on. The pointers are cleared because Main still
            // walks them after this step.
            for (TGameModeSelectPanel*& panel : m_Panels) {
                if (panel) panel->Kill();
                panel = nullptr;
            }
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 4;
            break;
        default:
            break;
    }
}

// --- Player select

TGamePlayerSelectCtrl::TGamePlayerSelectCtrl(ApTask* parent, int32_t argument)
    : CGameTask(parent), m_Argument(argument) {
    SwapCollectAtSceneChange();
    CFadeMgr::FadeOut(0);
}

TGamePlayerSelectCtrl::~TGamePlayerSelectCtrl() { delete m_Set; }

TGamePlayerSelectCtrl* TGamePlayerSelectCtrl::Create(ApTask* parent, int32_t argument) {
    return GameTaskCreate<TGamePlayerSelectCtrl>(parent, argument);
}

// Runs two screens in turn: steps 0 to 2 load and show player select, steps 3 and 4 practice
// select, and step 5 is the end. Each screen has its own bank, released here once the screen is
// done, and the set is replaced in between.
void TGamePlayerSelectCtrl::Main() {
    switch (m_Step) {
        case 0:
            if (!m_Set) m_Set = new CSprLayoutSet;
            m_Loader =
                GameTaskCreate<TSelectLoad>(this, kPlayerSelectLayout, "void TGamePlayerSelectLoad::Main()", m_Set);
            if (!m_Loader) return;
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 1;
            break;
        case 1: {
            if (!Finished(m_Loader)) return;
            auto* screen = GameTaskCreate<TGamePlayerSelectScreen>(this);
            if (!screen) return;
            // Given before the screen first runs, since its first Main already restarts the
            // cursor's parts in this set.
            screen->SetLayoutSet(m_Set);
            m_Screen = screen;
            KillChild(m_Loader);
            m_Step = 2;
            break;
        }
        case 2:
            if (!Finished(m_Screen)) return;
            KillChild(m_Screen);
            CDataBank::Release("void TGamePlayerSelectCtrl::Main()", 321);
            // The killed screen draws no more.
            delete m_Set;
            m_Set = nullptr;
            // Versus has no practice select, so the controller finishes here with the ranking
            // start at 0.
            if (Own(SHARED_MODE) == 1) {
                RankingSetStart(0);
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                break;
            }
            {
                // The next ranking display opens on the chosen character's page.
                static constexpr int32_t kRankingStart[8] = {4, 3, 7, 6, 5, 8, 10, 10};
                // Indexed by character, not by slot: character 2 gives 7. The mask keeps the index
                // within the eight entries.
                RankingSetStart(kRankingStart[Own(SHARED_CHARACTER) & 7]);
            }
            if (!m_Set) m_Set = new CSprLayoutSet;
            m_Loader =
                GameTaskCreate<TSelectLoad>(this, kPracticeSelectLayout, "void TGamePracticeSelectLoad::Main()", m_Set);
            // The old screen is gone by now, and step 3 waits for this loader just as step 1 did
            // for the first.
            if (!m_Loader) return;
            m_Step = 3;
            break;
        case 3: {
            if (!Finished(m_Loader)) return;
            auto* screen = GameTaskCreate<TGamePracticeSelectScreen>(this);
            if (!screen) return;
            screen->SetLayoutSet(m_Set);
            m_Screen = screen;
            KillChild(m_Loader);
            m_Step = 4;
            break;
        }
        case 4:
            if (!Finished(m_Screen)) return;
            KillChild(m_Screen);
            CDataBank::Release("void TGamePlayerSelectCtrl::Main()", 327);
            delete m_Set;
            m_Set = nullptr;
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            break;
        default:
            break;
    }
    if (GetStatus() & GAME_TASK_FINISHED) m_Step = 5;
}

TGamePlayerSelectScreen::TGamePlayerSelectScreen(ApTask* parent) : TSelectScreen(parent) {
    const int32_t character = Own(SHARED_CHARACTER);
    // Searches for the slot of the stored character, so the cursor opens on the character already
    // recorded. If no slot matches, the cursor keeps its initial value.
    for (int32_t p = 0; p < 8; ++p)
        if (kPortraitCharacter[p] == character) m_Cursor = p;
    m_Costume = Own(SHARED_VARIANT);
    // Slots open from the left, so this count is also the first closed slot: with 6, characters 6
    // and 7 are out. In play kind 1 command 0 opens the seventh slot and command 1 all eight;
    // command 1 is tested first, so it wins when both are matched.
    m_Selectable = 6;
    if (Own(SHARED_PLAY_KIND) == 1) {
        if (CommandWatcherIsMatched(1)) {
            m_Selectable = 8;
        } else if (CommandWatcherIsMatched(0)) {
            m_Selectable = 7;
        }
    }
}

// When both cabinets hold the same character in the same costume, this one takes the other
// costume: both with character 4 and costume 0 makes ours 1. Returns 1 if it changed something. It
// compares the shared state, so the own choice must have been written before the call.
int32_t TGamePlayerSelectScreen::ResolveCostume() {
    if (!Peer(SHARED_SELECT_DONE)) return 0;
    if (Own(SHARED_CHARACTER) != Peer(SHARED_CHARACTER) || Own(SHARED_VARIANT) != Peer(SHARED_VARIANT)) return 0;
    Write(SHARED_VARIANT, 1 - Peer(SHARED_VARIANT));
    return 1;
}

void TGamePlayerSelectScreen::Main() {
    RunStep();
    // RestartCursorParts reads the costume table, which step 0 of RunStep fills, so it has to wait
    // until that step is over.
    if (!m_CursorPartsStarted && m_Step >= 1) {
        RestartCursorParts();
        m_CursorPartsStarted = true;
    }
    ReplayCursorAnimation();
}

// Called whenever the cursor changes slot. The costume serves as the portrait's animation number,
// and gauge level 3 plays animation 2.
void TGamePlayerSelectScreen::RestartCursorParts() {
    const CSprLayoutSet* set = GetLayoutSet();
    const int32_t costume = m_Costumes[kPortraitCharacter[m_Cursor]];
    SelectRestartPart(set, kPlayerSelectCursorAnimItems[m_Cursor], costume, false);
    for (int32_t item : kPlayerSelectHighlightItems[m_Cursor]) SelectRestartPart(set, item, 0, false);
    SelectRestartPart(set, kPlayerSelectCursorItem, 0, false);
    const int32_t* gauges = SelectPortraitGauges(m_Cursor);
    for (int32_t g = 0; g < 4; ++g) SelectRestartPart(set, kPlayerSelectGaugeItem + g, gauges[g] - 1, false);
    // Drops the rest period of the previous slot; otherwise the new portrait would be started
    // again in the middle of its animation.
    m_AnimPause = 0.0f;
}

// Once the cursor portrait's animation has ended it rests 300 frames, then
// plays again from its first frame.
void TGamePlayerSelectScreen::ReplayCursorAnimation() {
    const int32_t item = kPlayerSelectCursorAnimItems[m_Cursor];
    // Needed because a missing part counts as ended, which would keep the pause running for
    // nothing.
    if (!SelectPart(GetLayoutSet(), item)) return;
    if (m_AnimPause > 0.0f) {
        m_AnimPause -= FrameStep();
        if (m_AnimPause <= 0.0f) {
            m_AnimPause = 0.0f;
            SelectRestartPart(GetLayoutSet(), item, m_Costumes[kPortraitCharacter[m_Cursor]], false);
        }
    } else if (SelectPartEnded(GetLayoutSet(), item)) {
        m_AnimPause = kPlayerSelectAnimPause;
    }
}

void TGamePlayerSelectScreen::DrawParts() {
    const CSprLayoutSet* set = GetLayoutSet();
    const bool vga = CBackupMgr::IsVgaLayout() != 0;
    SelectDrawPart(set, kPlayerSelectHeadingItem);
    SelectDrawPart(set, kPlayerSelectGuideItem);
    // The portraits that can be chosen in this game, each in its slot's costume.
    for (int32_t p = 0; p < m_Selectable && p < 8; ++p) {
        const int32_t item = kPlayerSelectPortraitItem + p;
        const int32_t costume = m_Costumes[kPortraitCharacter[p]];
        // The animation is set only when the costume differs, so a part that already shows the
        // right one is left undisturbed.
        if (CScneAnim* portrait = SelectPart(set, item); portrait && portrait->GetAnimation() != costume)
            portrait->SetAnimation(costume);
        SelectDrawPart(set, item);
    }
    // The cursor portrait: its animation, its gauges with their rows.
    SelectDrawPart(set, kPlayerSelectCursorAnimItems[m_Cursor]);
    for (int32_t g = 0; g < 4; ++g) SelectDrawPart(set, kPlayerSelectRowItem + g);
    const int32_t* gauges = SelectPortraitGauges(m_Cursor);
    for (int32_t g = 0; g < 4; ++g) SelectDrawPart(set, kPlayerSelectGaugeItem + g);
    // In front: the cursor's highlight parts and frame, the gauges' extra
    // marks, the cabinet's mark and the other cabinet's choice.
    for (int32_t item : kPlayerSelectHighlightItems[m_Cursor]) SelectDrawPart(set, item);
    float x = 0.0f, y = 0.0f;
    SelectCursorFramePlace(m_Cursor, vga, &x, &y);
    SelectDrawPart(set, kPlayerSelectCursorItem, x, y);
    // Slot 4, with levels 5, 5, 1 and 1, gets one mark on each of its first two gauges; slot 6
    // gets two on its first.
    for (int32_t g = 0; g < 4; ++g)
        for (int32_t m = 0; m < SelectGaugeMarks(gauges[g]); ++m) SelectDrawPart(set, kPlayerSelectMarkItems[m] + g);
    const int32_t cabinet = CBackupMgr::GetCabinetId();
    // A negative cabinet number means no mark is drawn.
    if (cabinet >= 0) {
        if (CScneAnim* mark = SelectPart(set, kPlayerSelectCabinetItem); mark && mark->GetAnimation() != cabinet)
            mark->SetAnimation(cabinet);
        SelectDrawPart(set, kPlayerSelectCabinetItem);
    }
    // The other cabinet's choice is shown only once it is final. It arrives as a character number,
    // so the slot is searched for and placed with the same rule as the own cursor frame.
    if (Peer(SHARED_SELECT_DONE)) {
        const int32_t character = Peer(SHARED_CHARACTER);
        for (int32_t p = 0; p < 8; ++p)
            if (kPortraitCharacter[p] == character) {
                SelectCursorFramePlace(p, vga, &x, &y);
                SelectDrawPart(set, kPlayerSelectPeerItem, x, y);
            }
    }
}

// Steps: 0 sets up, 1 waits for the fade in, 2 takes the choice, 3 holds the picture while costume
// clashes are settled, 4 waits for the fade out, 5 is the end.
void TGamePlayerSelectScreen::RunStep() {
    switch (m_Step) {
        case 0:
            StartSelectBgm();
            // Costume 1 is preset only for the character the other cabinet has already taken in a
            // costume other than 1; the rest get 0. This is done once, so a choice the other
            // cabinet makes later is left to ResolveCostume.
            for (int32_t c = 0; c < 9; ++c)
                m_Costumes[c] = Peer(SHARED_SELECT_DONE) && Peer(SHARED_CHARACTER) == c && Peer(SHARED_VARIANT) != 1;
            ShowOverlay();
            GameTimerSetLimit(static_cast<float>(AppCapSceneTime(60)));
            GameTimerStart();
            m_CountdownDisplay = CreateCountdownDisplay(this, AppCapSceneTime(60));
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            CFadeMgr::FadeIn(15);
            m_Step = 1;
            break;
        case 1:
            if (CFadeMgr::IsDone()) m_Step = 2;
            break;
        case 2: {
            if (!Own(SHARED_SELECT_DONE)) {
                const SNetInput in = OwnInput();
                if (in.onScreen) {
                    const int32_t p = SelectPortraitAt(in.x, in.y, CBackupMgr::IsVgaLayout() != 0);
                    // A gap between portraits (-1) or a closed slot leaves the cursor where it
                    // was. The last test keeps the sound and the animation from starting again on
                    // each frame spent on the same portrait.
                    if (p >= 0 && p < m_Selectable && p != m_Cursor) {
                        m_Cursor = p;
                        SndPlaySe(kCursorSe + static_cast<uint32_t>(kPortraitCharacter[p]));
                        RestartCursorParts();
                    }
                }
                m_Character = kPortraitCharacter[m_Cursor];
                m_Costume = m_Costumes[m_Character];
                if (in.trigger || GameTimerGetRemaining() == 0.0f) {
                    Write(SHARED_SELECT_DONE, 1);
                    Write(SHARED_CHARACTER, m_Character);
                    Write(SHARED_VARIANT, m_Costume);
                    AppTrace("player select %d", m_Character);
                    SndPlayVoice(kPortraitVoices[m_Cursor][xgRand(3)]);
                }
            }
            // Read again instead of using an else, so a choice made just above moves on in the
            // same frame.
            if (Own(SHARED_SELECT_DONE)) {
                m_Counter = 60.0f;
                ResolveCostume();
                // The second cabinet to resolve sees the first one's change.
                m_ResolveMark = 10.0f + 30.0f * static_cast<float>(NetGetRole() > 0 ? NetGetRole() : 0);
                m_Step = 3;
                break;
            }
            m_Counter += 1.0f;
            break;
        }
        case 3:
            // The mark becomes -1 after use, so this second look happens once.
            if (m_ResolveMark >= 0.0f && m_Counter < m_ResolveMark) {
                ResolveCostume();
                m_ResolveMark = -1.0f;
            }
            if (m_Counter <= 0.0f) {
                CFadeMgr::FadeOut(15);
                m_Step = 4;
            }
            m_Counter -= FrameStep();
            break;
        case 4:
            if (!CFadeMgr::IsDone()) break;
            // Versus ends its selection here, so the music stops. Otherwise practice select
            // follows and lets the same track play on, as it starts none itself.
            if (Own(SHARED_MODE) == 1) SndStopBgm();
            GameTimerStop();
            KillCountdownDisplay(m_CountdownDisplay);
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 5;
            break;
        default:
            break;
    }
}

// --- Practice select

TGamePracticeSelectScreen::TGamePracticeSelectScreen(ApTask* parent) : TSelectScreen(parent) {}

void TGamePracticeSelectScreen::Main() { RunStep(); }

void TGamePracticeSelectScreen::DrawParts() {
    const CSprLayoutSet* set = GetLayoutSet();
    SelectDrawPart(set, kPracticeSelectHeadingItem);
    for (int32_t item : kPracticeSelectPanelItems) SelectDrawPart(set, item);
    SelectDrawPart(set, kPracticeSelectGuideItem);
}

// Steps as in player select, with step 3 holding the lit panel for a moment. Both panels are open
// from the start, so aim alone moves the selection, and the chosen one is taken on a trigger or
// when time runs out.
void TGamePracticeSelectScreen::RunStep() {
    switch (m_Step) {
        case 0:
            GameTimerSetLimit(static_cast<float>(AppCapSceneTime(10)));
            GameTimerStart();
            m_CountdownDisplay = CreateCountdownDisplay(this, AppCapSceneTime(10));
            ShowOverlay();
            CFadeMgr::FadeIn(15);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 1;
            break;
        case 1:
            if (CFadeMgr::IsDone()) m_Step = 2;
            break;
        case 2: {
            const SNetInput in = OwnInput();
            const int32_t selection = SelectPanelUnderGun(m_Selection, in.onScreen, in.x);
            if (selection != m_Selection) SndPlaySe(kChangeSe);
            m_Selection = selection;
            if (!in.trigger && GameTimerGetRemaining() != 0.0f) break;
            SndPlaySe(kDecideSe);
            // The decision lights the chosen panel.
            m_Chosen = m_Selection;
            SelectRestartPart(GetLayoutSet(), kPracticeSelectPanelItems[m_Chosen], 1, true);
            SGameFlowInfo info;
            // The whole record is read, changed and written back, so its other words survive. Word
            // 0 becomes 1 for panel 0 and 0 for panel 1.
            AppGetGameFlowInfo(&info);
            info.words[0] = m_Selection == 0 ? 1 : 0;
            AppSetGameFlowInfo(&info);
            m_Countdown = 60.0f;
            m_Step = 3;
            break;
        }
        case 3:
            // Sixty frame steps with the chosen panel lit pass before the fade out begins.
            m_Countdown -= FrameStep();
            if (m_Countdown > 0.0f) break;
            CFadeMgr::FadeOut(15);
            m_Step = 4;
            break;
        case 4:
            if (!CFadeMgr::IsDone()) break;
            GameTimerStop();
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 5;
            break;
        default:
            break;
    }
}
