/*
 * Runs one whole game as a state machine that Main steps once per frame, from the opening game
 * main through mode and player select, stage screen or outline, and the match to the next scene.
 * Each child task is held by a member pointer, polled through its status bits, then killed and
 * nulled when its state is left. Choices and the linking of two machines go through bytes of the
 * shared record: this side writes its own and only reads the peer's. A global pointer to the
 * running controller serves the App accessors.
 */
#include "game/flow/game_ctrl.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/flow/game_main.h"
#include "game/flow/game_outline.h"
#include "game/flow/rival_appear_task.h"
#include "game/flow/select_scenes.h"
#include "game/hud/hud_spr.h"
#include "game/lamp.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/log_buffer.h"
#include "game/net/net_check.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/screens/hud_widget_task.h"
#include "game/screens/result_resource.h"
#include "game/screens/result_vs.h"
#include "game/root_scene.h"
#include "game/stage/game_timer.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"

namespace {

TGameCtrl* g_GameCtrl = nullptr;

// Own and Write work on this machine's record and Peer reads the other's. A handshake can
// therefore only set its own byte and wait for the peer's to change.
int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
int32_t Peer(int32_t offset) { return GameState::GetPeerByte(offset); }
void Write(int32_t offset, int32_t value) { GameState::SetByte(offset, value); }
bool EventMode() { return GameState::GetNetworkOperationMode() == 1; }

}  // namespace

// A null out is refused untouched; without a controller the caller still gets a zeroed struct
// along with the 0.
int32_t AppGetGameFlowInfo(SGameFlowInfo* out) {
    if (!out) return 0;
    if (!g_GameCtrl) {
        std::memset(out, 0, sizeof *out);
        return 0;
    }
    *out = g_GameCtrl->FlowInfo();
    return 1;
}

// Points into the living controller, so it must not be kept beyond the controller's life.
SGameFlowInfo* AppRefGameFlowInfo() { return g_GameCtrl ? &g_GameCtrl->FlowInfo() : nullptr; }

int32_t AppSetGameFlowInfo(const SGameFlowInfo* in) {
    if (!g_GameCtrl || !in) return 0;
    g_GameCtrl->FlowInfo() = *in;
    return 1;
}

// 22 stands for "no controller": SetState is never given it here, the highest state being 21.
int32_t AppGetGameCtrlState() { return g_GameCtrl ? g_GameCtrl->GetState() : 22; }

TGameCtrl::TGameCtrl(ApTask* parent) : CGameTask(parent) {
    m_HudWidget = THudWidgetTask::Create(this);
    CGameDataCtrlCreate();
    g_GameCtrl = this;
    PlayStats::ClearPlayCounters();
    PlayTimeClear();
    // No attract controller runs during a game (its scene reads 9).
    LampSetMode(10);
    m_State = 0;
}

TGameCtrl::~TGameCtrl() {
    CGameDataCtrlFreeAll();
    CGameDataCtrlDestroy();
    PlayStats::ClearPlayCounters();
    // The pointer is cleared only if it is still this controller's, so a newer one that has
    // already registered stays reachable.
    if (g_GameCtrl == this) g_GameCtrl = nullptr;
}

ApTask* TGameCtrl::Create(ApTask* parent) { return GameTaskCreate<TGameCtrl>(parent); }

TGameCtrl* TGameCtrl::Get() { return g_GameCtrl; }

// A null task counts as finished. States rely on this to pass a task that could not be made, and
// to run their exit again after the task was already killed and nulled.
bool TGameCtrl::Finished(const ApTask* task) { return !task || (task->GetStatus() & GAME_TASK_FINISHED) != 0; }

void TGameCtrl::ClearLinkErrors() { NetTakeErrorPending(); }

void TGameCtrl::SetState(int32_t state) {
    if (state != m_State) AppTrace("game ctrl %d", state);
    m_State = state;
}

void TGameCtrl::SetFlowPhase(int32_t phase) { Write(SHARED_FLOW_PHASE, phase); }

// An existing game main is kept and both arguments are then ignored, so a caller that needs
// another mode or variant must call KillGameMain first.
bool TGameCtrl::CreateGameMain(int32_t mode, int32_t variant) {
    if (m_GameMain) return true;
    m_GameMain = TGameMain::Create(this, mode, variant);
    // A failed allocation leaves the state as it is: the next frame tries again.
    return m_GameMain != nullptr;
}

void TGameCtrl::KillGameMain() {
    if (!m_GameMain) return;
    m_GameMain->KillDescendants();
    m_GameMain->Kill();
    m_GameMain = nullptr;
}

void TGameCtrl::CreateStageScreen(int32_t number, int32_t stageId, int32_t layout) {
    KillStageScreen();
    const ResultVS::SParam param{number, stageId, layout, 0, 1, 180.0f, 1000.0f};
    m_StageScreen = ResultVS::TRoot::Create(this, &param);
}

void TGameCtrl::KillStageScreen() {
    if (!m_StageScreen) return;
    m_StageScreen->Kill();
    m_StageScreen = nullptr;
}

// With jump 0 the game main is created held and the caller chooses the state; otherwise it runs at
// once and the state becomes 14. If creation fails the state is untouched, so the calling state
// can try again.
void TGameCtrl::StartGameMain(int32_t jump, int32_t variant) {
    Write(SHARED_CONTINUE, 0);
    if (!CreateGameMain(0, variant)) return;
    SetFlowPhase(6);
    if (jump) {
        SetState(14);
    } else {
        // States 10, 11 and 13 take this bit off again; a path that leads elsewhere would leave
        // the match standing still.
        m_GameMain->SetStatus(m_GameMain->GetStatus() | kHold);
    }
}

// Consumes the peer's challenge flag and sends back flag 2, which the challenger waits for in
// state 16. Word 4 remembers the answer until RivalHandshake turns it into SHARED_ANSWERED.
int32_t TGameCtrl::AnswerChallenge() {
    if (!NetIsPeerFlagOn()) return 0;
    m_FlowInfo.words[4] = 1;
    NetClearPeerFlag();
    NetSendFlag2();
    return 1;
}

// A break without SetState means the same state runs again next frame; both waiting and retrying a
// failed creation work this way.
void TGameCtrl::Main() {
    if (!m_HudWidget) m_HudWidget = THudWidgetTask::Create(this);
    switch (m_State) {
        case 0:
            ClearLinkErrors();
            CBackupMgr::ResetPlayClock();
            if (!EventMode()) {
                Write(SHARED_PLAY_KIND, 0);
                if (!CreateGameMain(3, 0)) break;
                SetFlowPhase(1);
                SetState(1);
            } else {
                PlayScene::Start(PlayScene::GetTableValue(Own(SHARED_CHARACTER), Own(SHARED_ROUTE_STEP)));
                SetState(2);
                SetStatus(GetStatus() | GAME_TASK_STARTED);
            }
            break;
        case 1:
            ClearLinkErrors();
            if (!Finished(m_GameMain)) break;
            KillGameMain();
            CGameDataCtrlFreeAll();
            SetState(2);
            break;
        case 2:
            HudSetVisible(1);
            if (EventMode()) {
                Write(SHARED_MODE, 1);
                Write(SHARED_PLAY_KIND, 1);
                Write(SHARED_IN_GAME, 1);
                CBackupMgr::BeginPlay(1);
                SetState(5);
            } else {
                m_ModeSelect = TGameModeSelectCtrl::Create(this);
                if (!m_ModeSelect) break;
                SetFlowPhase(2);
                SetState(3);
            }
            break;
        case 3:
            ClearLinkErrors();
            if (!Finished(m_ModeSelect)) break;
            if (m_ModeSelect) m_ModeSelect->Kill();
            m_ModeSelect = nullptr;
            SetState(5);
            break;
        case 5:
            ClearLinkErrors();
            // A further game comes here from a match that hid the HUD.
            HudSetVisible(1);
            m_PlayerSelect = TGamePlayerSelectCtrl::Create(this, 0);
            if (!m_PlayerSelect) break;
            SetFlowPhase(3);
            SetState(6);
            break;
        case 6:
            ClearLinkErrors();
            if (!Finished(m_PlayerSelect)) break;
            if (m_PlayerSelect) m_PlayerSelect->Kill();
            m_PlayerSelect = nullptr;
            AfterPlayerSelect();
            break;
        case 7:
            ClearLinkErrors();
            if (!m_GameMain || !(m_GameMain->GetStatus() & kStageReady)) break;
            KillStageScreen();
            SetState(8);
            break;
        case 8:
            ClearLinkErrors();
            if (!Finished(m_GameMain)) break;
            KillGameMain();
            // If this fails, state 8 runs again with a null game main, which counts as finished,
            // so only the outline is tried again.
            if (!CreateOutline()) break;
            SetFlowPhase(5);
            SetState(12);
            break;
        case 9:
            // A stage screen that could not be made does not hold the game up.
            if (m_StageScreen && !(m_StageScreen->GetStatus() & GAME_TASK_STARTED)) break;
            // State 15 must not have a game main yet: the challenge decides first whether the
            // match is linked. For state 10 a failed creation is made good there.
            if (m_NextState != 15) StartGameMain(0, 0);
            SetState(m_NextState);
            break;
        case 10:
            ClearLinkErrors();
            if (!m_GameMain) StartGameMain(0, 0);  // its creation failed before
            if (!m_GameMain || !(m_GameMain->GetStatus() & kStageReady)) break;
            KillStageScreen();
            // Leaves a note for RunGame, which starts the challenge from state 14 once both
            // entries are open.
            if (Own(SHARED_IN_GAME) && Peer(SHARED_ENTRY_OPEN)) Write(SHARED_ENTRY_PENDING, 1);
            m_GameMain->SetStatus(m_GameMain->GetStatus() & ~kHold);
            SetState(14);
            break;
        case 11:
            if (!m_GameMain) StartGameMain(0, 0);
            if (!Finished(m_Rival)) break;
            if (!m_GameMain || !(m_GameMain->GetStatus() & kStageReady)) break;
            KillRival();
            m_GameMain->SetStatus(m_GameMain->GetStatus() & ~kHold);
            SetState(14);
            break;
        case 12:
            ClearLinkErrors();
            // A test run may begin the story at a later step of the route.
            Write(SHARED_ROUTE_STEP, AppGetTestSettings().startStep >= 2 ? AppGetTestSettings().startStep : 2);
            Result::Create(this);
            StartGameMain(0, 0);
            if (m_GameMain) SetState(13);
            break;
        case 13:
            ClearLinkErrors();
            if (!m_GameMain) StartGameMain(0, 0);
            if (!m_GameMain) break;
            if (m_Outline && (m_GameMain->GetStatus() & kStageReady))
                m_Outline->SetStatus(m_Outline->GetStatus() | kMayEnd);
            if (!Finished(m_Outline)) break;
            if (m_Outline) m_Outline->Kill();
            m_Outline = nullptr;
            m_GameMain->SetStatus(m_GameMain->GetStatus() & ~kHold);
            SetState(14);
            break;
        case 14:
            RunGame();
            break;
        case 15:
            AnswerChallenge();
            NetSendFlagOn();
            m_Counter = kChallengeWait;
            SetState(16);
            break;
        case 16:
            // Answering goes on while waiting, because both machines may challenge at the same
            // moment and each then needs the other's flag 2.
            AnswerChallenge();
            if (NetIsPeerFlag2()) {
                NetClearPeerFlag2();
                SetState(17);
                break;
            }
            // In event mode there is no timeout: the state waits until the peer answers.
            if (EventMode()) break;
            if (--m_Counter > 0) break;
            // The test for exactly 0 gives the warning and the flag-off once. If the game main
            // then fails, the counter goes on to -1, -2 and so on, and only the creation below is
            // repeated.
            if (m_Counter == 0) {
                KoPrintWarning("<< BATTLE RECEIVE TIMEOUT!! >>\n");
                if (CLogBuffer* log = AppGetLogBuffer()) log->Printf("WARNING:BATTLE RECEIVE TIMEOUT\n");
                NetSendFlagOff();
            }
            KillStageScreen();
            // A game main that could not be made is tried again next frame.
            StartGameMain(1, 0);
            break;
        case 17:
            KillRival();
            m_Rival = TRivalAppearTask::Create(this);
            if (!m_Rival) break;  // tried again next frame
            m_Counter = 2;
            SetState(18);
            break;
        case 18:
            RivalHandshake();
            break;
        case 19:
            // Waits until the peer has settled the match too, so that its play kind and area are
            // written before the game main is made.
            if (!Peer(SHARED_LINKED_MATCH)) break;
            StartGameMain(0, 0);
            SetState(11);
            break;
        case 20:
            if (!Finished(m_Sorry)) break;
            if (m_Sorry) m_Sorry->Kill();
            m_Sorry = nullptr;
            // The kind comes from RunGame. Each branch sets the play kind or link bytes before the
            // game main is created; a failed creation returns here with m_Sorry null and takes the
            // same branch again.
            if (m_SorryKind == 1) {
                Write(SHARED_LINKED_MATCH, 1);
                StartGameMain(1, 0);
            } else if (m_SorryKind == 2) {
                Write(SHARED_PLAY_KIND, 1);
                Write(SHARED_LINKED_MATCH, 0);
                StartGameMain(1, 1);
            } else {
                Write(SHARED_PLAY_KIND, 0);
                Write(SHARED_LINKED_MATCH, 0);
                StartGameMain(1, 2);
            }
            break;
        default:
            break;
    }
}

void TGameCtrl::AfterPlayerSelect() {
    if (Own(SHARED_MODE) != 0) {
        // Word 1 is set when a game is continued. Word 6 then keeps the earlier character, so the
        // stage lookup follows the same route even if another character was picked.
        if (m_FlowInfo.words[1] == 0) m_FlowInfo.words[6] = Own(SHARED_CHARACTER);
        CFadeMgr::FadeIn(30);
        const int32_t stage = Own(SHARED_STAGE_COUNTER);
        // The counter starts at zero: with counter 0 the screen gets number 1, while the stage
        // lookup uses 0.
        CreateStageScreen(stage + 1, GameState::GetStoryStageId(m_FlowInfo.words[6], stage), EventMode() ? 0 : 1);
        if (EventMode()) {
            GameState::SetEntryOpen(1);
            m_NextState = 15;
        } else if (Own(SHARED_IN_GAME)) {
            GameState::SetEntryOpen(1);
            m_NextState = Peer(SHARED_ENTRY_OPEN) ? 15 : 10;
        } else {
            m_NextState = 10;
        }
        SetState(9);
        return;
    }
    if (m_FlowInfo.words[0] != 0) {
        Write(SHARED_ROUTE_STEP, 1);
        CreateStageScreen(0, 0, 0);
        CFadeMgr::FadeIn(15);
        // On failure the state is still 6 and the player select is null, so this function runs
        // again and replaces the stage screen.
        if (!CreateGameMain(4, 0)) return;
        SetFlowPhase(4);
        SetState(7);
        return;
    }
    if (!CreateOutline()) return;  // player select's branch runs again next frame
    SetFlowPhase(5);
    SetState(12);
}

bool TGameCtrl::CreateOutline() {
    if (!m_Outline) m_Outline = TGameOutline::Create(this);
    return m_Outline != nullptr;
}

void TGameCtrl::KillRival() {
    if (!m_Rival) return;
    m_Rival->Kill();
    m_Rival = nullptr;
}

// Handles a challenge first, then a lost link, and the end of the match last; each of the first
// two leaves at once because it changes the state.
void TGameCtrl::RunGame() {
    if (Own(SHARED_ENTRY_OPEN) && Peer(SHARED_ENTRY_OPEN)) {
        // The side with the pending note becomes the challenger and goes through states 15 and 16.
        // The other side has already replied inside AnswerChallenge, so it goes straight to 17.
        if (Own(SHARED_ENTRY_PENDING)) {
            Write(SHARED_ENTRY_PENDING, 0);
            SetState(15);
            return;
        }
        if (AnswerChallenge()) {
            SetState(17);
            return;
        }
    }
    if (!Own(SHARED_LINKED_MATCH)) ClearLinkErrors();
    const int32_t mainState = AppGetGameMainState();
    // The link is checked only in these four game main states, and only for a linked match.
    if ((mainState == 7 || mainState == 8 || mainState == 11 || mainState == 12) && Own(SHARED_LINKED_MATCH)) {
        ClearLinkErrors();
        if (!NetIsSynchOn()) {
            KillGameMain();
            const int32_t kind = Own(SHARED_PLAY_KIND);
            // Play kind 2 gives 3 when the own mode is 0 and 2 otherwise; other play kinds give 1.
            // For example kind 2 with mode 0 gives 3, and state 20 then writes play kind 0 and
            // starts variant 2.
            m_SorryKind = kind == 2 ? (Own(SHARED_MODE) == 0 ? 3 : 2) : 1;
            m_Sorry = CNetSorryTask::Create(this, static_cast<ENetSorryType>(m_SorryKind));
            SetState(20);
            return;
        }
    }
    if (!m_GameMain || !(m_GameMain->GetStatus() & GAME_TASK_FINISHED)) return;
    KillGameMain();
    // A continued game goes back to player select in this same controller, with the entry open
    // again for challengers.
    if (Own(SHARED_CONTINUE)) {
        Write(SHARED_SELECT_DONE, 0);
        GameState::SetEntryOpen(1);
        m_FlowInfo.words[1] = 1;
        SetState(5);
        return;
    }
    CNetLinkData::ResetShared(0);
    AppGoNextSceneOf(this);
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    // State 21 has no case in Main, so the finished controller does nothing more.
    SetState(21);
}

// Called every frame of state 18. It first clears the screen, then agrees with the peer which side
// picks the stage, and at last declares the match linked.
void TGameCtrl::RivalHandshake() {
    // The stage screen goes with the game main: left alone it would stay over
    // the whole match.
    if (m_GameMain || m_StageScreen) {
        // The counter starts at 2: the first call leaves 1, the second reaches 0 and kills both
        // tasks. The steps below begin on the call after that.
        if (--m_Counter <= 0) {
            KillGameMain();
            KillStageScreen();
            CFadeMgr::Reset();
        }
        return;
    }
    m_Counter = 0;
    // Done once per answered challenge, as the word is cleared here; the frame ends so that the
    // comparison with the peer starts on a later call.
    if (m_FlowInfo.words[4]) {
        Write(SHARED_ANSWERED, 1);
        m_FlowInfo.words[4] = 0;
        return;
    }
    if (m_Rival && !(m_Rival->GetStatus() & TRivalAppearTask::kShown)) return;
    // Both sides answered when the challenges crossed. Only role 1 withdraws its byte, the other
    // side waits, and afterwards exactly one side still has it set.
    if (Own(SHARED_ANSWERED) && Peer(SHARED_ANSWERED)) {
        if (NetGetRole() == 1) Write(SHARED_ANSWERED, 0);
        return;
    }
    // If either side has mode 0 the play kind becomes 2 and no stage is picked. Otherwise only the
    // answering side picks, so the two machines cannot draw different areas.
    if (!Own(SHARED_MODE) || !Peer(SHARED_MODE)) {
        Write(SHARED_PLAY_KIND, 2);
    } else if (Own(SHARED_ANSWERED)) {
        Write(SHARED_AREA, GameState::PickVersusStage(GameState::GetLastVersusStage()));
    }
    // Written after the play kind and area, because the peer's state 19 takes this byte as the
    // sign to go on.
    Write(SHARED_LINKED_MATCH, 1);
    GameState::ResetRounds();
    SetState(19);
}
