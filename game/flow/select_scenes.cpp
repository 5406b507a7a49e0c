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
constexpr uint32_t kCursorSe = 0x80012af9u;
constexpr int32_t kSelectBgm = 17;
constexpr int32_t kPortraitCharacter[8] = {1, 0, 4, 3, 2, 5, 6, 7};
constexpr int32_t kPortraitBox[8][4] = {{144, 568, 240, 700},  {272, 568, 368, 700},  {400, 568, 496, 700},
                                        {528, 568, 624, 700},  {656, 568, 752, 700},  {784, 568, 880, 700},
                                        {920, 568, 1016, 700}, {1040, 568, 1144, 700}};
constexpr int32_t kPortraitVoices[8][3] = {{877, 878, 879}, {874, 875, 876}, {889, 890, 891}, {886, 887, 888},
                                           {880, 884, 885}, {892, 893, 894}, {895, 897, 898}, {899, 900, 902}};

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
int32_t Peer(int32_t offset) { return GameState::GetPeerByte(offset); }
void Write(int32_t offset, int32_t value) { GameState::SetByte(offset, value); }
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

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

void StartSelectBgm() {
    int32_t current = -1;
    if (!SndGetCurrentBgm(&current) || current != kSelectBgm) SndPlayBgm(kSelectBgm);
    SndSetBgmVolume(0.8f);
}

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

int32_t SelectPanelUnderGun(int32_t current, int32_t onScreen, int32_t x) {
    if (!onScreen) return current;
    return x > HalfWidth() ? 1 : 0;
}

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

int32_t SelectCharacterOfPortrait(int32_t portrait) {
    return portrait >= 0 && portrait < 8 ? kPortraitCharacter[portrait] : 0;
}

// --- Layout sets

namespace {

constexpr int32_t kSelectLayer = 13;
constexpr int32_t kSelectPriority = 5000;
constexpr int32_t kMostItems = 133;
// The player-select parts that play once.
constexpr int32_t kPlayerOnceItems[] = {130, 5,  10, 19, 16, 13, 22, 25, 28,  118, 119, 120, 121, 74, 73,
                                        81,  80, 97, 96, 92, 91, 87, 86, 102, 101, 108, 106, 113, 112};

// One priority for every part of a select screen.
const int32_t* SelectPriorities() {
    static int32_t table[kMostItems];
    for (int32_t& p : table) p = kSelectPriority;
    return table;
}

}  // namespace

const SSelectLayout kModeSelectLayout{308, 0, 29, nullptr, 0};
const SSelectLayout kModeSelectLayoutEng{309, 0, 37, nullptr, 0};
const SSelectLayout kPlayerSelectLayout{321, 0, 132, kPlayerOnceItems,
                                        static_cast<int32_t>(sizeof kPlayerOnceItems / sizeof kPlayerOnceItems[0])};
const SSelectLayout kPracticeSelectLayout{327, 0, 5, nullptr, 0};

// --- Loader

TSelectLoad::TSelectLoad(ApTask* parent, const SSelectLayout& layout, const char* requester, CSprLayoutSet* set)
    : CGameTask(parent), m_Layout(layout), m_Requester(requester), m_Set(set) {}

void TSelectLoad::Main() {
    if (m_Step == 0) {
        CDataBank::Request(m_Requester, m_Layout.bank);
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_Step = 2;
        return;
    }
    if (m_Step != 2) return;
    if (!CDataBank::IsReady(m_Layout.bank)) {
        if (++m_Waited < kBankPatience) return;
        KoPrintWarning("select screen: bank %d (%s) is not loaded; the screen goes on without its pictures\n",
                       m_Layout.bank, CDataBank::GetName(m_Layout.bank) ? CDataBank::GetName(m_Layout.bank) : "?");
    } else if (m_Set) {
        // The texture list and the image follow the range.
        CSprLayoutSet::SInfo info{};
        info.bank = m_Layout.bank;
        info.first = m_Layout.first;
        info.last = m_Layout.last;
        info.texListItem = m_Layout.last + 1;
        info.imageItem = m_Layout.last + 2;
        info.unused = -1;
        info.priorities = SelectPriorities();
        if (m_Set->Load(info)) {
            for (int32_t i = 0; i < m_Layout.onceCount; ++i)
                if (CScneAnim* player = m_Set->GetPlayer(m_Layout.onceItems[i] - m_Layout.first))
                    player->SetLoop(false);
        }
    }
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    m_Step = 3;
}

// --- Screens

void TSelectScreen::Draw() {
    const int32_t step = ScreenStep();
    if (!m_Set || !(GetStatus() & GAME_TASK_STARTED) || step < 1 || step > 4) return;
    CRenderLayerMgr::Select(kSelectLayer);
    // Each part is evaluated at its current frame and look before it is
    // drawn; without it the parts would keep their first picture.
    for (int32_t i = 0; i < m_Set->GetCount(); ++i)
        if (CScneAnim* player = m_Set->GetPlayer(i)) {
            player->ScnePlayer::Draw(false);
            player->Draw(nullptr);
        }
    ++m_DrawCount;
}

void TSelectScreen::ShowLook(int32_t item, int32_t look) {
    CScneAnim* player = m_Set ? m_Set->GetPlayer(item - m_Set->GetFirst()) : nullptr;
    if (player && player->GetAnimation() != look) player->SetAnimation(look);
}

void TSelectScreen::Finish() {
    if (!m_Set) return;
    for (int32_t i = 0; i < m_Set->GetCount(); ++i)
        if (CScneAnim* player = m_Set->GetPlayer(i)) player->Update(1.0f);
}

// --- Mode select

TGameModeSelectCtrl::TGameModeSelectCtrl(ApTask* parent) : CGameTask(parent) {
    SwapCollectAtSceneChange();
    CFadeMgr::FadeOut(0);
    const int32_t region = CBackupMgr::GetRegion();
    m_Bank = region == 1 || region == 2 ? 309 : 308;
}

TGameModeSelectCtrl::~TGameModeSelectCtrl() {
    CDataBank::Release("TGameModeSelectCtrl::~TGameModeSelectCtrl()", m_Bank);
    delete m_Set;
}

TGameModeSelectCtrl* TGameModeSelectCtrl::Create(ApTask* parent) { return GameTaskCreate<TGameModeSelectCtrl>(parent); }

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
    if (GetStatus() & GAME_TASK_FINISHED) m_Step = 3;
}

TGameModeSelectScreen::TGameModeSelectScreen(ApTask* parent) : TSelectScreen(parent) {}

TGameModeSelectScreen::~TGameModeSelectScreen() { OverlaySetVisible(0); }

// A locked panel shows its lock; of the available ones the selection is lit.
void TGameModeSelectScreen::ShowPanels() {
    for (int32_t p = 0; p < 2; ++p) {
        const bool locked = m_Look[p] == 0 || m_Look[p] == 1;
        ShowLook(kSelectPanelItems[p], locked             ? SELECT_LOOK_LOCKED
                                       : m_Selection == p ? SELECT_LOOK_CHOSEN
                                                          : SELECT_LOOK_SHOWN);
    }
}

void TGameModeSelectScreen::Main() {
    // Locks and unlocks play no animation yet: each ends at once.
    for (int32_t& look : m_Look)
        if (look == 0 || look == 2) ++look;
    RunStep();
    ShowPanels();
}

void TGameModeSelectScreen::RunStep() {
    switch (m_Step) {
        case 0:
            GameTimerSetLimit(static_cast<float>(AppCapSceneTime(20)));
            GameTimerStart();
            m_CountdownDisplay = CreateCountdownDisplay(this, AppCapSceneTime(20));
            StartSelectBgm();
            ShowOverlay();
            if (CCreditMgr::CanPay(CREDIT_CODE_VERSUS) != 2) {
                m_Look[0] = 0;
                m_Selection = 1;
            } else if (CCreditMgr::CanPay(CREDIT_CODE_STORY) != 2) {
                m_Look[1] = 0;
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
            m_Delay = 10.0f;
            m_Step = 2;
            break;
        case 2: {
            if (CCreditMgr::IsCreditTextChanged()) GameTimerRestart();
            if (m_Delay > 0.0f) {
                m_Delay -= FrameStep();
                break;
            }
            const SNetInput in = OwnInput();
            if (m_Look[0] == 3 && m_Look[1] == 3) {
                const int32_t selection = SelectPanelUnderGun(m_Selection, in.onScreen, in.x);
                if (selection != m_Selection) SndPlaySe(kChangeSe);
                m_Selection = selection;
            } else {
                if (m_Look[0] == 1 && CCreditMgr::CanPay(CREDIT_CODE_VERSUS) == 2) {
                    m_Look[0] = 2;
                    m_Selection = 0;
                }
                if (m_Look[1] == 1 && CCreditMgr::CanPay(CREDIT_CODE_STORY) == 2) {
                    m_Look[1] = 2;
                    m_Selection = 1;
                }
            }
            if (!in.trigger && GameTimerGetRemaining() != 0.0f) break;
            const bool versus = m_Selection == 0;
            Write(SHARED_MODE, versus ? 1 : 0);
            if (versus) {
                GameLevelStartFixed();
                PlayStats::ResetVersus();
            } else {
                GameLevelStartDynamic();
                PlayStats::ResetAll();
            }
            Write(SHARED_PLAY_KIND, Own(SHARED_MODE));
            SndPlaySe(kDecideSe);
            if (!versus) PlayScene::ForgetScene();
            Write(SHARED_IN_GAME, 1);
            CFadeMgr::FadeOut(15);
            m_Step = 3;
            break;
        }
        case 3:
            if (!CFadeMgr::IsDone()) break;
            CCreditMgr::PayCostSingle(Own(SHARED_MODE) == 1 ? CREDIT_CODE_VERSUS : CREDIT_CODE_STORY);
            CBackupMgr::BeginPlay(Own(SHARED_MODE));
            GameTimerStop();
            KillCountdownDisplay(m_CountdownDisplay);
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
            if (Own(SHARED_MODE) == 1) {
                RankingSetStart(0);
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                break;
            }
            {
                // The next ranking display opens on the chosen character's page.
                static constexpr int32_t kRankingStart[8] = {4, 3, 7, 6, 5, 8, 10, 10};
                RankingSetStart(kRankingStart[Own(SHARED_CHARACTER) & 7]);
            }
            if (!m_Set) m_Set = new CSprLayoutSet;
            m_Loader =
                GameTaskCreate<TSelectLoad>(this, kPracticeSelectLayout, "void TGamePracticeSelectLoad::Main()", m_Set);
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
    for (int32_t p = 0; p < 8; ++p)
        if (kPortraitCharacter[p] == character) m_Cursor = p;
    m_Costume = Own(SHARED_VARIANT);
    m_Selectable = 6;
    if (Own(SHARED_PLAY_KIND) == 1) {
        if (CommandWatcherIsMatched(1)) {
            m_Selectable = 8;
        } else if (CommandWatcherIsMatched(0)) {
            m_Selectable = 7;
        }
    }
}

int32_t TGamePlayerSelectScreen::ResolveCostume() {
    if (!Peer(SHARED_SELECT_DONE)) return 0;
    if (Own(SHARED_CHARACTER) != Peer(SHARED_CHARACTER) || Own(SHARED_VARIANT) != Peer(SHARED_VARIANT)) return 0;
    Write(SHARED_VARIANT, 1 - Peer(SHARED_VARIANT));
    return 1;
}

void TGamePlayerSelectScreen::Main() {
    RunStep();
    // The cursor's portrait is lit; those not to be chosen in this game are locked.
    for (int32_t p = 0; p < 8; ++p)
        ShowLook(kSelectFirstPortraitItem + p, p >= m_Selectable ? SELECT_LOOK_LOCKED
                                               : p == m_Cursor   ? SELECT_LOOK_CHOSEN
                                                                 : SELECT_LOOK_SHOWN);
}

void TGamePlayerSelectScreen::RunStep() {
    switch (m_Step) {
        case 0:
            StartSelectBgm();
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
                    if (p >= 0 && p < m_Selectable && p != m_Cursor) {
                        m_Cursor = p;
                        SndPlaySe(kCursorSe + static_cast<uint32_t>(kPortraitCharacter[p]));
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

void TGamePracticeSelectScreen::Main() {
    RunStep();
    for (int32_t p = 0; p < 2; ++p)
        ShowLook(kSelectPanelItems[p], m_Selection == p ? SELECT_LOOK_CHOSEN : SELECT_LOOK_SHOWN);
}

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
            SGameFlowInfo info;
            AppGetGameFlowInfo(&info);
            info.words[0] = m_Selection == 0 ? 1 : 0;
            AppSetGameFlowInfo(&info);
            m_Countdown = 60.0f;
            m_Step = 3;
            break;
        }
        case 3:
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
