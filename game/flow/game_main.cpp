/*
 * Drives a match or story scene from stage set-up to its end as a numbered state machine. SetState
 * publishes each state in the shared record; Main advances it, while Prepare reads the inputs and,
 * during the fight (state 12), writes the round-end code that GetEndKind turns into Main's next
 * branch. The usual path is 1, 5, 7, 11, 12, with 2 to 4 added to meet a linked cabinet. From
 * there a versus round goes through 13 to 15, a story scene through 20 to 23, and state 24 tears
 * the stage down before the next scene, the ending or state 25. What must outlive a scene, such as
 * retries, lives and a saved result, is kept in the controller's flow record. Children whose
 * creation fails are tried again on later frames, so several states first check a pointer or a
 * pending flag.
 */
#include "game/flow/game_main.h"

#include <algorithm>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/app_frame_timer.h"
#include "game/camera/camera_ctrl.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_damage.h"
#include "game/flow/after_game.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/round_end.h"
#include "game/flow/round_result.h"
#include "game/flow/match_start.h"
#include "game/flow/practice_course.h"
#include "game/app_screen.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_flow_msg.h"
#include "game/hud/hud_links.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_overlay.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/swap_reclaim.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/screens/play_time.h"
#include "game/screens/screen_frame.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

// Set as the constructor's last step and cleared by the destructor, so calls made during
// construction do not see the new object through Get.
TGameMain* g_GameMain = nullptr;
// Backs the pointer AppGetGameMainInput returns while no game main exists; the next call for the
// same player overwrites it.
SNetInput g_NoMainInput[2];

// Stands in for the action of an absent fighter, so comparisons with real action numbers such as
// 21 simply fail.
constexpr int32_t kMissingFighterAction = 61;
// A child's status bit: its performance is over or its screen shown.
constexpr uint32_t kShown = 0x4u;

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
int32_t Peer(int32_t offset) { return GameState::GetPeerByte(offset); }
void Write(int32_t offset, int32_t value) { GameState::SetByte(offset, value); }
bool EventMode() { return GameState::GetNetworkOperationMode() == 1; }
// Scaled by the time scale, so the delay of state 20 stretches along with slowed play.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

int32_t ActionOf(CZp* zp) { return zp ? zp->GetActionStateId() : kMissingFighterAction; }

// A change to the record is read, edit, store. Without a controller the read gives zeros and the
// store does nothing, so the edit is lost.
void StoreFlowInfo(const SGameFlowInfo& info) { AppSetGameFlowInfo(&info); }
SGameFlowInfo ReadFlowInfo() {
    SGameFlowInfo info;
    AppGetGameFlowInfo(&info);
    return info;
}

// Camera choices are made again every frame; asking only when the type differs keeps a running
// work from being requested over and over.
void RequestIfOther(CCameraCtrl* c, int32_t work, int32_t p1 = 0) {
    if (c && c->GetMainType() != work) c->RequestWork(work, p1, 0);
}

}  // namespace

// --- Accessors

int32_t AppGetGameMainState() { return g_GameMain ? g_GameMain->GetState() : 26; }
// 5 means no game main; the modes tested in this code are 0 to 4.
int32_t AppGetGameMainMode() { return g_GameMain ? g_GameMain->GetMode() : 5; }
// With a game main this is the input its Prepare read. Otherwise the link data is read on the
// spot, and a failed read gives a zeroed record instead of the previous call's input.
const SNetInput* AppGetGameMainInput(int32_t player) {
    if (g_GameMain) return g_GameMain->GetInput(player);
    SNetInput* record = &g_NoMainInput[player & 1];
    if (!CNetLinkData::ReadInput(record, player & 1)) *record = SNetInput{};
    return record;
}

// --- Hit receiver

TGameMainHitReceiver::TGameMainHitReceiver(int32_t player) : m_Player(player) {
    m_Fighter = CCharaMgr::GetZpByPlayer(player);
    if (m_Fighter) m_Fighter->AddListener(this);
}

// The fighter may have been replaced since the constructor looked it up. The stored pointer is
// used only if the manager still returns that same fighter for the player; otherwise it could
// point at a destroyed object.
TGameMainHitReceiver::~TGameMainHitReceiver() {
    if (m_Fighter && CCharaMgr::GetZpByPlayer(m_Player) == m_Fighter) m_Fighter->RemoveListener(this);
}

// Only gun damage with a known body part moves the player's camera, and the answer is 0 on every
// path. The strength is passed on in whole tenths: a value of 2.57 becomes 25.
int32_t TGameMainHitReceiver::OnDamage(CZp* fighter, const SZpDamageResult* damage) {
    if (!IsGunDamageType(damage)) return 0;
    if (damage->record.bodyPart == 0) {
        KoPrintDebug("(%d)GUN DAMAGE ERROR:ZpBodyPart_Null\n", fighter ? fighter->GetSide() : -1);
        return 0;
    }
    if (CCameraCtrl* c = CCameraCtrl::GetCtrl(m_Player))
        c->RequestWork(5, static_cast<int32_t>(damage->record.value * 10.0f), damage->record.bodyPart);
    return 0;
}

// --- TGameMain

TGameMain::TGameMain(ApTask* parent, int32_t mode, int32_t variant)
    : CGameTask(parent), m_Mode(mode), m_Variant(variant) {
    PlayerStatus::Create();
    // The HUD reads the match state through this; it answers 26 once no game main is left.
    HudSetMatchStateQuery(&AppGetGameMainState);
    // Shown only in an unlinked versus match (state 11).
    m_PlayTime = TCSprPlayTime::Create(this);
    if (m_PlayTime) m_PlayTime->Hide();
    // A nonzero variant starts behind a held wipe: state 24 waits for the wipe, then goes to state
    // 1, and m_Wipe later sends state 7 to 9, where the wipe opens, instead of to a plain fade-in.
    if (variant != 0) {
        ResetMatch();
        CFadeMgr::PlayWipeHold();
        StartWipeMessage();
        SetState(24, 1);
        m_Wipe = 1;
    } else {
        SetState(0, 0);
    }
    // Mode 2 runs on a fixed frame delta. The 1.0 holds until Prepare replaces it with the step
    // stored in player 0's input.
    if (mode == 2) {
        AppEnableFixedFrameDelta();
        AppSetFixedFrameDelta(1.0f);
        Write(SHARED_PLAY_KIND, 1);
    }
    g_GameMain = this;
}

TGameMain::~TGameMain() {
    for (TGameMainHitReceiver*& r : m_Receivers) {
        delete r;
        r = nullptr;
    }
    PlayerStatus::Destroy();
    // Must run before the play kind and the linked flag are overwritten below, because FinishMatch
    // reads both to decide how to close the match.
    if (!m_MatchFinished) FinishMatch();
    GameTimerStop();
    if (m_Mode == 2) {
        AppDisableFixedFrameDelta();
        Write(SHARED_PLAY_KIND, -1);
    }
    Write(SHARED_LINKED_MATCH, 0);
    // The check keeps a newer game main registered if one was made before this one went away.
    if (g_GameMain == this) g_GameMain = nullptr;
}

TGameMain* TGameMain::Create(ApTask* parent, int32_t mode, int32_t variant) {
    return GameTaskCreate<TGameMain>(parent, mode, variant);
}

TGameMain* TGameMain::Get() { return g_GameMain; }

bool TGameMain::Linked() const { return Own(SHARED_LINKED_MATCH) != 0; }

// --- Round performance and round result

void TGameMain::CreatePerformance(int32_t kind) {
    // m_RoundEnd has to be filled before this call. The wanted kind is kept until a creation
    // succeeds, so WaitForPerformance can repeat a failed one with the same data.
    if (m_Performance) m_Performance->Kill();
    m_Performance = nullptr;
    m_PerformanceWanted = kind;
    TryCreatePerformance();
}

bool TGameMain::TryCreatePerformance() {
    // With nothing pending the answer is true even if no performance exists, which is why the
    // caller tests the pointer as well.
    if (m_PerformanceWanted == 0) return true;
    SRoundEndInfo info;
    std::memcpy(&info, m_RoundEnd, sizeof info);
    // Kind 1 is also used for a plain draw, so the win performance does not by itself mean that
    // the round was won.
    if (m_PerformanceWanted == 1) {
        m_Performance = TRoundWin::Create(this, info);
    } else {
        m_Performance = TRoundLose::Create(this, info);
    }
    if (m_Performance) m_PerformanceWanted = 0;
    return m_Performance != nullptr;
}

// States 14 and 15: true once the performance has finished (a lost round's
// is killed then).
bool TGameMain::WaitForPerformance(bool lost) {
    if (!TryCreatePerformance()) return false;
    if (!m_Performance) return true;
    // The over bit comes before the finished bit: the HUD and match cameras go while the
    // performance still plays. Clearing the bit makes this block run once for each time it is
    // raised.
    if (m_Performance->GetStatus() & ROUND_END_OVER) {
        CHudMgr::Destroy();
        if (!lost && m_PlayTime) m_PlayTime->Hide();
        m_CameraControl = m_EndCamera = 0;
        m_Performance->SetStatus(m_Performance->GetStatus() & ~ROUND_END_OVER);
    }
    if (!(m_Performance->GetStatus() & GAME_TASK_FINISHED)) return false;
    // A won round's performance is left alive here; state 5, 18 or a wiped state 24 kills it
    // later.
    if (lost) {
        m_Performance->Kill();
        m_Performance = nullptr;
    }
    // Covers a performance that finishes without having raised the over bit.
    CHudMgr::Destroy();
    return true;
}

void TGameMain::CreateRoundResult(const int32_t* words) {
    // The words are copied, so a retry in state 23 does not depend on the caller's array, which
    // may be a local one.
    std::memcpy(m_ResultInfo, words, sizeof m_ResultInfo);
    if (m_Result) m_Result->Kill();
    m_Result = nullptr;
    m_ResultWanted = 1;
    TryCreateRoundResult();
}

bool TGameMain::TryCreateRoundResult() {
    if (!m_ResultWanted) return true;
    SRoundResultInfo info;
    std::memcpy(&info, m_ResultInfo, sizeof info);
    m_Result = TRoundResult::Create(this, info);
    if (m_Result) m_ResultWanted = 0;
    return m_Result != nullptr;
}

bool TGameMain::CreateMatchStart() {
    // Play kind 0 is the story; kinds 1 and 2 both get the versus start, with scene index and
    // start event left at 0.
    const bool story = Own(SHARED_PLAY_KIND) == 0;
    SMatchStartInfo info{};
    info.versus = story ? 0 : 1;
    info.introVariant = Own(SHARED_AREA);
    info.startEvent = story && PlayScene::HasEvent(PlayScene::GetCurrentNo(), 6) ? 1 : 0;
    info.sceneIndex = story ? Own(SHARED_ROUTE_STEP) : 0;
    // Set before the creation, so that state 11 knows a match start is still owed when the
    // allocation fails.
    m_MatchStartWanted = 1;
    m_MatchStart = TMatchStartTask::Create(this, info);
    return m_MatchStart != nullptr;
}

void TGameMain::StartWipeMessage() {
    // A message that could not be made leaves a null pointer, and state 9 treats that as already
    // finished, so the wipe still opens.
    if (m_WipeMessage) m_WipeMessage->Kill();
    m_WipeMessage = TGameMainWipeMessage::Create(this, Own(SHARED_MODE) == 0 ? 1 : 0);
    // The 4:3 screen frames the wipe at once.
    if (AppGetScreenMode() == 1) ScreenFrameSet(1, 0, 0);
}

// --- TGameMainWipeMessage

TGameMainWipeMessage::TGameMainWipeMessage(ApTask* parent, int32_t storyPlayer)
    : CGameTask(parent), m_StoryPlayer(storyPlayer) {}

TGameMainWipeMessage* TGameMainWipeMessage::Create(ApTask* parent, int32_t storyPlayer) {
    return GameTaskCreate<TGameMainWipeMessage>(parent, storyPlayer);
}

void TGameMainWipeMessage::Main() {
    switch (m_Step) {
        case 0:
            // The count drops before the test: a wait of 3 goes to 2, 1, 0 and the message is made
            // on the third call.
            if (--m_Wait > 0) break;
            m_Message = TCSprCommonMsg::Create(this, m_StoryPlayer);
            m_Step = 1;
            break;
        case 1:
            // A message that could not be created counts as finished, or state 9 of the game main
            // would wait on this task forever.
            if (m_Message && !(m_Message->GetStatus() & GAME_TASK_FINISHED)) break;
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 2;
            break;
        default:
            break;
    }
}

// Every state change goes through here, because the linked cabinet reads the published state to
// meet this one in states 3 and 4. The frame counts restart even if the state is the same. A next
// of 26 leaves m_NextState as it was, so a follow-up chosen earlier survives the change.
void TGameMain::SetState(int32_t state, int32_t next) {
    Write(SHARED_MAIN_STATE, state);
    m_FramesInState = 0;
    m_FightFrames = 0;
    if (state != m_State) AppTrace("game main %d", state);
    m_State = state;
    if (next != 26) m_NextState = next;
}

void TGameMain::Prepare() {
    if (m_State == 12) {
        ClearAfterTestFrames();
        // Runs before JudgeRound, which for a story scene merely translates the cleared or failed
        // state that this call sets.
        if (Own(SHARED_PLAY_KIND) == 0) CheckStoryEnd();
        // Mode 1 is never judged here, so its fight does not end on lives or time through this
        // path.
        if (m_Mode != 1) {
            const int32_t before = Own(SHARED_ROUND_END);
            JudgeRound();
            const int32_t code = Own(SHARED_ROUND_END);
            if (code != 0 && code != before) AppTrace("round end %d time up %d", code, m_TimeUp);
        }
        // The timer stops as soon as an end is known, so it does not run on through the round-end
        // states.
        if (GetEndKind() != 0) GameTimerStop();
    }
    for (int32_t p = 0; p < 2; ++p) {
        if (m_Mode == 2) {
            CNetLinkData::ReadDelayedInput(&m_Input[p], p);
        } else {
            CNetLinkData::ReadInput(&m_Input[p], p);
        }
    }
    // The delta comes with the delayed input itself, so each step of mode 2 advances by the amount
    // stored beside the buttons it uses.
    if (m_Mode == 2) AppSetFixedFrameDelta(m_Input[0].frameStep);
    SetFlags(GetFlags() & ~KO_TASK_SKIP_CHILD_DRAW);
}

// Despite the name nothing is consumed: states 1, 5 and 10 each ask in turn, and ClearSavedResult
// drops the result at the end. It needs a controller, m_Resume (set when a story player comes back
// from a versus match) and word 23. A null output just asks whether a result is there.
bool TGameMain::TakeSavedResult(int32_t* out) const {
    SGameFlowInfo info;
    if (!AppGetGameFlowInfo(&info) || !m_Resume || info.words[23] == 0) return false;
    if (out) std::memcpy(out, &info.words[10], 13 * sizeof(int32_t));
    return true;
}

void TGameMain::ClearSavedResult() {
    // Fourteen words from word 10 reach word 23, so the 13 saved words and the running flag go
    // together.
    if (SGameFlowInfo* info = AppRefGameFlowInfo()) std::memset(&info->words[10], 0, 14 * sizeof(int32_t));
    m_Resume = 0;
}

void TGameMain::Main() {
    ++m_FramesInState;
    switch (m_State) {
        case 0:
            CGimMgr::SetSeeThrough(1);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            SetState(1);
            break;
        case 1: {
            int32_t saved[13];
            if (TakeSavedResult(saved)) {
                // Puts back the route step stored when the result was built; state 10 then moves
                // it on by one, as the normal path does right after building the result.
                Write(SHARED_ROUTE_STEP, saved[11]);
                m_Restored = 1;
            }
            GameWork::SetVar36(0);
            m_CameraControl = m_EndCamera = m_TimeUp = 0;
            PlayerStatus::ResetAll();
            Write(SHARED_ROUND_END, 0);
            // Drawn before the play root is made, so that what it builds can read the new round's
            // values.
            WriteRoundSeeds();
            SwapCollectAtSceneChange();
            // Word 9 counts retries of the scene: the counter restarts on a first attempt and is
            // kept on a repeat.
            if (ReadFlowInfo().words[9] == 0) PlayScene::SetCounter(0);
            CGimMgr::SetSceneEnded(0);
            CreatePlayRoot();
            SetState(5);
            break;
        }
        case 2:
            if (GetStatus() & kHold) break;
            SetState(3);
            [[fallthrough]];
        case 3:
            // States 3 and 4 share this count, so 1000 is the limit for meeting the other cabinet
            // as a whole. State 5 zeroes it before the wait begins.
            if (++m_LinkWait > 1000) NetReportError(3, "game/game_main", 790);
            // The other cabinet may have seen this one first and already be in state 4; accepting
            // only 3 would leave the two waiting for each other.
            if (Peer(SHARED_MAIN_STATE) == 3 || Peer(SHARED_MAIN_STATE) == 4) {
                ++m_LinkWait;
                NetRequestSynchWait();
                SetState(4);
            }
            break;
        case 4:
            if (++m_LinkWait > 1000) NetReportError(3, "game/game_main", 810);
            if (NetIsSynchOn()) {
                m_LinkWait = 0;
                SetState(7);
            }
            break;
        case 5: {
            // Repeats the creation if the one in state 1 failed. Nothing below runs until the play
            // root reports that it has started.
            if (!m_PlayRoot) CreatePlayRoot();
            if (!m_PlayRoot || !(m_PlayRoot->GetStatus() & GAME_TASK_STARTED)) break;
            // A story resumed after a versus match goes straight to the wipe and its saved result:
            // no fighters are placed, no HUD is built and the play statistics stay untouched.
            if (TakeSavedResult(nullptr)) {
                SetState(9);
                break;
            }
            if (m_Performance) {
                if (!(m_Performance->GetStatus() & GAME_TASK_FINISHED)) break;
                m_Performance->Kill();
                m_Performance = nullptr;
            }
            if (m_Result) {
                if (!(m_Result->GetStatus() & GAME_TASK_FINISHED)) {
                    // State 23 moves on as soon as the over bit is up, so the result may still be
                    // running here. The bit is taken back and the new scene waits until the result
                    // has finished.
                    m_Result->SetStatus(m_Result->GetStatus() & ~ROUND_END_OVER);
                    break;
                }
                m_Result->Kill();
                m_Result = nullptr;
            }
            SetStatus(GetStatus() | kStageReady);
            SGameFlowInfo info = ReadFlowInfo();
            const int32_t kind = Own(SHARED_PLAY_KIND);
            if (kind == 0) {
                // Word 3 marks the statistics as already reset. It stays 1 from scene to scene
                // until state 23 clears it, so the reset happens once per stretch of play and not
                // in each scene.
                if (info.words[3] == 0 && m_Mode == 0) {
                    PlayStats::ResetGame();
                    info.words[3] = 1;
                }
                // A fresh attempt needs no continue (word 2) and no retries (word 9). After one
                // failed normal scene word 9 is 1, so the scene is reset with 1 and the stage's
                // level hook is skipped.
                if (m_Mode == 0 && info.words[2] == 0 && info.words[9] <= 0) {
                    PlayStats::ResetScene(0);
                    GameLevelStageHook();
                } else {
                    PlayStats::ResetScene(1);
                }
                // The continue mark counts for one scene start only; StateContinue sets it again
                // when needed.
                info.words[2] = 0;
            } else if (kind == 1 && m_Mode == 0) {
                PlayStats::SetStageIndex(Own(SHARED_STAGE_COUNTER));
                GameLevelSetStage(Own(SHARED_STAGE_COUNTER));
            }
            m_KnockDownCamera = kind == 0 && (PlayScene::GetCurrentFlags() & 0x40) ? 0 : 1;
            // On a retry players 1 and 2 start with the lives StateStoryFailed worked out, so
            // damage done in the failed attempt partly remains.
            if (kind == 0 && info.words[9] > 0) {
                PlayerStatus::SetLife(1, info.words[7]);
                PlayerStatus::SetLife(2, info.words[8]);
            }
            if (Linked()) GameState::SetLastVersusStage(Own(SHARED_AREA));
            StoreFlowInfo(info);
            // Raised for story scenes too; FinishMatch lowers it after every round or scene.
            Write(SHARED_VERSUS_RUNNING, 1);
            // A linked match must pass states 2 to 4 so that both cabinets enter state 7 in step;
            // the wait count restarts for that meeting.
            if (Linked()) {
                m_LinkWait = 0;
                SetState(2);
            } else {
                SetState(7);
            }
            break;
        }
        case 6:
            if (CFadeMgr::IsDone()) SetState(m_NextState);
            break;
        case 7:
            if (GetStatus() & kHold) break;
            PlaceFighters();
            for (int32_t v = 0; v < 3; ++v) ResetViewCamera(v);
            CHudMgr::Create(this);
            HudBuild();
            // Built hidden, and shown by state 11 when the fight begins.
            HudSetVisible(0);
            if (m_Mode == 1) {
                // Mode 1 has no match start, so the play root's hold flags are lifted here and
                // m_MatchStartWanted is not raised by this state.
                OverlaySetVisible(0);
                if (m_PlayRoot) m_PlayRoot->SetFlags(m_PlayRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
            } else {
                CreateMatchStart();
            }
            if (m_Wipe) {
                SetState(9);
            } else if (m_Mode == 1 || m_Mode == 3 || !CFadeMgr::IsDone() || CFadeMgr::IsFadingIn()) {
                SetState(11);
            } else {
                CFadeMgr::FadeIn(30);
                // Counts frames in state 8, as a limit for a fade that never reports its end.
                m_Timer = 0.0f;
                SetState(8);
            }
            // Behind a wipe the match start must not open yet; state 9 gives the permission once
            // the wipe is released.
            if (!m_Wipe && m_MatchStart) m_MatchStart->SetStatus(m_MatchStart->GetStatus() | TMatchStartTask::kMayOpen);
            break;
        case 8:
            if (CFadeMgr::IsDone() && CFadeMgr::IsFadingIn()) {
                SetState(11);
            } else if (m_Timer > 120.0f) {
                // The test comes before the increment, so the timer is 121 on the 122nd frame and
                // the match then starts without the fade's answer.
                SetState(11);
                KoPrintDebug("------------------------------------------------\n");
                KoPrintDebug("------------------------------------------------\n");
                KoPrintDebug("-----------WARNING !! FADE NO FINISH------------\n");
                KoPrintDebug("------------------------------------------------\n");
                KoPrintDebug("------------------------------------------------\n");
            }
            m_Timer += 1.0f;
            break;
        case 9:
            if (m_WipeMessage && !(m_WipeMessage->GetStatus() & GAME_TASK_FINISHED)) break;
            if (m_WipeMessage) m_WipeMessage->Kill();
            m_WipeMessage = nullptr;
            CFadeMgr::PlayWipeOnce();
            if (m_MatchStart) m_MatchStart->SetStatus(m_MatchStart->GetStatus() | TMatchStartTask::kMayOpen);
            SetState(10);
            break;
        case 10: {
            if (!CFadeMgr::IsDone()) break;
            // Dropped once the wipe has played out, so that the next state 7 does not wait for a
            // wipe again.
            m_Wipe = 0;
            int32_t saved[13];
            if (TakeSavedResult(saved)) {
                // Resumed after the wipe: no mission string, banner, stage
                // result or mission-point change a second time.
                saved[1] = saved[3] = saved[4] = saved[6] = 0;
                CreateRoundResult(saved);
                // State 1 restored the step from before the scene ended: a saved step of 3 becomes
                // 4 here, and the flow goes on through 23 to 21 as after a normal clear.
                Write(SHARED_ROUTE_STEP, Own(SHARED_ROUTE_STEP) + 1);
                SetState(23, 21);
            } else {
                SetState(11);
            }
            // Done in both branches. A result left in place would make the next state 5 resume it
            // a second time.
            ClearSavedResult();
            if (AppGetScreenMode() == 1) ScreenFrameSet(0, 1, 0);
            break;
        }
        case 11:
            if (m_MatchStartWanted) {
                // A match start whose allocation failed is tried again each frame.
                if (!m_MatchStart) {
                    if (!CreateMatchStart()) break;
                    m_MatchStart->SetStatus(m_MatchStart->GetStatus() | TMatchStartTask::kMayOpen);
                }
                // The cameras take over once the match start has shown its screen, while it is
                // still running; m_CameraControl keeps this from repeating every frame.
                if ((m_MatchStart->GetStatus() & kShown) && !m_CameraControl) {
                    for (int32_t v = 0; v < 3; ++v) InitViewCamera(v);
                    m_CameraControl = m_EndCamera = 1;
                }
                if (!(m_MatchStart->GetStatus() & GAME_TASK_FINISHED)) break;
                m_MatchStart->Kill();
                m_MatchStart = nullptr;
                m_MatchStartWanted = 0;
            }
            CGameDataCtrlFree();
            // The HUD hidden while the match was built shows for the fight.
            if (m_Mode == 1) {
                HudShowGroup(6);
            } else {
                HudSetVisible(1);
            }
            EnableFighters();
            for (int32_t i = 0; i < 2; ++i) {
                // Player 0 is each cabinet's own fighter, so role 1 goes 1, 0 where the other side
                // goes 0, 1. Both cabinets thus take the same two fighters in the same order.
                const int32_t player = Linked() && NetGetRole() == 1 ? 1 - i : i;
                if (!m_Receivers[player]) m_Receivers[player] = new TGameMainHitReceiver(player);
            }
            // Reached without cameras when there was no match start, or when it finished without
            // its shown bit being seen.
            if (!m_CameraControl) {
                for (int32_t v = 0; v < 3; ++v) InitViewCamera(v);
                m_CameraControl = m_EndCamera = 1;
            }
            // Story scenes with flag 0x80 start without the stage sound.
            if (!(Own(SHARED_PLAY_KIND) == 0 && (PlayScene::GetCurrentFlags() & 0x80)))
                if (CBgCtrl* background = CBgCtrl::GetCurrent()) background->StartStageSound();
            if (m_PlayTime && Own(SHARED_PLAY_KIND) == 1 && !Linked()) m_PlayTime->Show();
            // The moment the fight begins. StartRoundEnd compares it with the other cabinet's
            // value to break a decisive draw in a challenge.
            GameState::SetWord(SHARED_ROUND_TIME, CBackupMgr::GetPowerOnSeconds());
            SetState(12);
            break;
        case 12:
            switch (GetEndKind()) {
                case 1:
                case 2:
                case 3:
                    StartRoundEnd(GetEndKind());
                    FinishMatch();
                    break;
                case 4:
                    // State 20 waits this long before showing the result. With a delay the play
                    // root is paused once the result is up; without one the end camera is switched
                    // off at once.
                    m_Timer = AppGetGameCtrlState() == 1
                                  ? 0.0f
                                  : static_cast<float>(PlayScene::GetStartDelay(PlayScene::GetCurrentNo()));
                    m_PausedAfterClear = m_Timer > 0.0f;
                    if (!m_PausedAfterClear) m_EndCamera = 0;
                    OverlaySetValueA(0);
                    CGimMgr::SetSceneEnded(1);
                    SetState(20);
                    break;
                case 5:
                    StateStoryFailed();
                    break;
                default:
                    break;
            }
            break;
        case 13: {
            // A round win or draw that does not decide the match skips this bookkeeping.
            if (Own(SHARED_WINS0) == GameState::GetMatchCount()) {
                if (Own(SHARED_PLAY_KIND) == 1) PlayStats::CountVersusWin();
                if (Linked()) {
                    PlayTimeRestore();
                } else {
                    // The stage's play time: the display's time since the last won match.
                    SGameFlowInfo info = ReadFlowInfo();
                    const int32_t now = m_PlayTime ? m_PlayTime->GetTime() : 0;
                    // Word 5 holds the display's time at the last won match. If that was 95 and
                    // the display now reads 140, the stage took 45 and 140 is stored for the next
                    // one.
                    PlayStats::SetStageValue(now - info.words[5]);
                    info.words[5] = now;
                    PlayTimeSave();
                    StoreFlowInfo(info);
                    Write(SHARED_STAGE_COUNTER, Own(SHARED_STAGE_COUNTER) + 1);
                }
            }
            // Set before the call, because StateRoundWon may itself move on to state 16 or 24 and
            // a later SetState(14) would undo that.
            SetState(14);
            StateRoundWon();
            break;
        }
        case 14:
            StateRoundWon();
            break;
        case 15:
            StateRoundLost();
            break;
        case 16:
            if (!m_GameOver) m_GameOver = TGameOver::Create(this, 0);  // its creation failed before
            if (!m_GameOver || !(m_GameOver->GetStatus() & GAME_TASK_FINISHED)) break;
            m_GameOver->Kill();
            m_GameOver = nullptr;
            // Chosen before BeginTransition, which compares m_NextState with 18 to pick the fade.
            m_NextState = 25;
            BeginTransition(0);
            PlayTimeClear();
            break;
        case 17:
            if (!m_Continue) m_Continue = TGameContinue::Create(this);  // its creation failed before
            if (!m_Continue || !(m_Continue->GetStatus() & GAME_TASK_FINISHED)) break;
            m_Continue->Kill();
            m_Continue = nullptr;
            StateContinue();
            break;
        case 18:
            if (m_Performance) m_Performance->Kill();
            if (m_Result) m_Result->Kill();
            m_Performance = nullptr;
            m_Result = nullptr;
            // Pending requests are dropped together with the objects, so no performance or result
            // is created behind the ending.
            m_PerformanceWanted = m_ResultWanted = 0;
            m_Ending = TGameEnding::Create(this);
            if (!m_Ending) break;  // tried again next frame
            SetState(19);
            break;
        case 19:
            if (!(m_Ending->GetStatus() & GAME_TASK_FINISHED)) break;
            m_Ending->Kill();
            m_Ending = nullptr;
            PlayTimeClear();
            StartGameOver();
            break;
        case 20: {
            if (m_Timer > 0.0f) {
                m_Timer -= FrameStep();
                break;
            }
            SGameFlowInfo info = ReadFlowInfo();
            if (m_Mode == 0) GameState::FinishScene(info.words[9]);
            // Written straight into words 10 to 22, so the result is also saved. It must come
            // before the route step is raised, because word 11 of the result records the old step.
            BuildClearResult(&info.words[10]);
            StoreFlowInfo(info);
            CreateRoundResult(&info.words[10]);
            Write(SHARED_ROUTE_STEP, Own(SHARED_ROUTE_STEP) + 1);
            SetState(23, 21);
            // In mode 4 a failed scene reaches this state as well, and there the play root is left
            // running.
            if (m_PausedAfterClear && m_PlayRoot && !(m_Mode == 4 && PlayScene::GetState() == PLAY_SCENE_FAILED))
                AppPauseTaskTree(m_PlayRoot);
            SndReleasePlayersOfKind(5);
            HideHudGroups();
            FinishMatch();
            break;
        }
        case 21: {
            SGameFlowInfo info = ReadFlowInfo();
            // The scene is behind the player, so the retry count starts at zero for the next one.
            info.words[9] = 0;
            StoreFlowInfo(info);
            if (PlayScene::IsCurrentFinalScene()) {
                // Set before BeginTransition so that it takes the long fade used for the ending.
                m_NextState = 18;
                BeginTransition(0);
            } else {
                BeginTransition(0);
                // Outside mode 0 a single scene is the whole run and the game main ends; in mode 0
                // the level rises by one and the next scene is built.
                if (m_Mode != 0) {
                    m_NextState = 25;
                } else {
                    GameLevelAdd(1);
                    m_NextState = 1;
                }
            }
            break;
        }
        case 22: {
            // Each failed scene lowers the level by one. Only normal scenes count as a retry,
            // since a special one is passed even when failed.
            GameLevelAdd(-1);
            SGameFlowInfo info = ReadFlowInfo();
            if (PlayScene::IsCurrentNormal()) ++info.words[9];
            StoreFlowInfo(info);
            // With no mission points left the player is asked to continue; otherwise the flow
            // returns to state 1.
            if (Own(SHARED_MISSION_POINT) == 0) {
                StartContinue();
            } else {
                BeginTransition(0);
                m_NextState = 1;
            }
            break;
        }
        case 23: {
            if (!TryCreateRoundResult()) break;
            // Either bit is enough, so the flow can go on under a result that is still closing;
            // state 5 waits for the rest.
            if (m_Result && !(m_Result->GetStatus() & (GAME_TASK_FINISHED | ROUND_END_OVER))) break;
            SGameFlowInfo info = ReadFlowInfo();
            const bool special = !PlayScene::IsCurrentNormal();
            // Clearing word 3 makes the next state 5 reset the game statistics again. That happens
            // in mode 4, after a resumed result, after clearing a stage's last scene, and after a
            // special scene with points left. In the last two cases a full stock of points also
            // raises the level by one.
            if (m_Mode == 4) {
                info.words[3] = 0;
            } else if (m_Restored) {
                info.words[3] = 0;
                m_Restored = 0;
            } else if ((PlayScene::GetState() == PLAY_SCENE_CLEARED && PlayScene::IsCurrentLastOfStage()) ||
                       (special && Own(SHARED_MISSION_POINT) > 0)) {
                info.words[3] = 0;
                if (Own(SHARED_MISSION_POINT) >= GameState::GetMaxMissionPoint()) GameLevelAdd(1);
            }
            // The stage goes before the transition starts; the later EndStage in state 24 then
            // finds nothing left to remove.
            if (PlayScene::IsCurrentFinalScene() && Own(SHARED_MISSION_POINT) > 0) EndStage();
            StoreFlowInfo(info);
            SetState(m_NextState);
            break;
        }
        case 24:
            if (!CFadeMgr::IsDone()) break;
            // Runs after the fade or wipe reports done, so the stage is not torn down in view.
            EndStage();
            if (m_NextState == 25) {
                if (m_Mode != 4) CFadeMgr::FadeIn(0);
                SetState(25);
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
            } else if (m_Wipe) {
                if (m_Performance) {
                    // On the 4:3 screen the frame stays over the wipe.
                    if (AppGetScreenMode() == 1 && m_Performance->GetEventScene())
                        m_Performance->GetEventScene()->KeepFrame();
                    m_Performance->Kill();
                    m_Performance = nullptr;
                }
                SetState(m_NextState);
            } else {
                // When state 1 follows, the screen stays dark, because states 7 and 8 fade in once
                // the new stage stands. The ending has no such step and gets its fade here.
                if (m_NextState != 1) CFadeMgr::FadeIn(30);
                SetState(m_NextState);
            }
            break;
        default:
            break;
    }
    if (m_CameraControl) {
        const int32_t requested = m_EndCamera ? UpdateEndCamera() : 0;
        // The view cameras run only if no end camera was requested this frame; they would
        // otherwise replace that request at once.
        if (!requested)
            for (int32_t v = 0; v < 3; ++v) UpdateViewCamera(v);
    }
    // If something else marked the task finished, the state is brought to 25 so that the fight no
    // longer advances.
    if ((GetStatus() & GAME_TASK_FINISHED) && m_State != 25) SetState(25);
}

void TGameMain::StateStoryFailed() {
    const bool special = !PlayScene::IsCurrentNormal();
    SGameFlowInfo info = ReadFlowInfo();
    if (special) GameState::FinishScene(info.words[9]);
    // Players 1 and 2 get back a percentage of their full life for the next attempt. With a
    // maximum of 200 and 30 percent, a life of 50 becomes 110, while 180 would reach 240 and is
    // capped at 200.
    const float recovery = static_cast<float>(PlayScene::GetLifeRecovery(PlayScene::GetCurrentNo())) / 100.0f;
    int32_t lives[2];
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t max = PlayerStatus::GetMaxLife(i + 1);
        const float life = static_cast<float>(PlayerStatus::GetLife(i + 1)) + static_cast<float>(max) * recovery;
        lives[i] = static_cast<int32_t>(std::min(life, static_cast<float>(max)));
    }
    info.words[7] = lives[0];
    info.words[8] = lives[1];
    const int32_t points = Own(SHARED_MISSION_POINT);
    int32_t* r = &info.words[10];
    r[0] = 0;
    r[1] = special ? 2 : 1;
    r[2] = 0;
    r[3] = m_TimeUp;
    r[4] = r[5] = special && points > 0;
    // Word 6 is the mission-point change: failing a normal scene costs a point, failing a special
    // one costs nothing.
    r[6] = special ? 0 : -1;
    r[7] = special && PlayScene::HasEvent(PlayScene::GetCurrentNo(), 7) && points > 0;
    r[8] = 0;
    r[9] = lives[0];
    r[10] = lives[1];
    r[11] = Own(SHARED_ROUTE_STEP);
    r[12] = 0;
    StoreFlowInfo(info);
    CreateRoundResult(r);
    // A failed special scene is not repeated: the route moves on. A normal scene keeps its step
    // and is played again.
    if (special) Write(SHARED_ROUTE_STEP, Own(SHARED_ROUTE_STEP) + 1);
    SetState(23, 22);
    OverlaySetValueA(0);
    CGimMgr::SetSceneEnded(1);
    HideHudGroups();
    FinishMatch();
}

// Fills the same 13 words as StateStoryFailed, for a scene that went through state 20. Call it
// before the route step changes. A special scene gives a mission point (word 6), and modes 3 and 4
// suppress the mission string (word 1).
void TGameMain::BuildClearResult(int32_t* r) const {
    const int32_t scene = PlayScene::GetCurrentNo();
    const bool special = !PlayScene::IsCurrentNormal();
    const int32_t kind = PlayScene::GetCurrentKind();
    r[0] = 1;
    r[1] = m_Mode == 3 || m_Mode == 4 ? 0 : (special ? 2 : 1);
    r[2] = kind == 2;
    r[3] = 0;
    r[4] = 1;
    r[5] = PlayScene::IsCurrentLastOfStage();
    r[6] = special ? 1 : 0;
    r[7] = PlayScene::HasEvent(scene, 7);
    r[8] = kind == 2;
    r[9] = r[10] = 0;
    r[11] = Own(SHARED_ROUTE_STEP);
    r[12] = 0;
    if (m_Mode == 4) r[12] = PracticeGetResultKind(PlayScene::GetState() == PLAY_SCENE_CLEARED);
}

void TGameMain::StateRoundWon() {
    if (!WaitForPerformance(false)) return;
    if (m_PlayTime) m_PlayTime->Hide();
    // Both values are read now, because the code below rewrites the play kind and ResetMatch
    // clears the rounds they are based on.
    const bool won = Own(SHARED_WINS0) == GameState::GetMatchCount();
    const bool challenge = Own(SHARED_PLAY_KIND) == 2;
    if (Linked()) {
        m_NextState = 1;
        if (won) Write(SHARED_LINKED_MATCH, 0);
        if (won && EventMode()) {
            ResetMatch();
            StartGameOver();
            return;
        }
        if (won) {
            // A story player who was challenged goes back to the story, and m_Resume lets the next
            // scene start pick up the saved result. In the other modes the match is either
            // recorded or, after a challenge, turned back into a normal versus game.
            if (Own(SHARED_MODE) == 0) {
                Write(SHARED_PLAY_KIND, 0);
                m_Resume = 1;
            } else if (Own(SHARED_PLAY_KIND) == 1) {
                GameState::RecordCharacters(1);
            } else {
                Write(SHARED_PLAY_KIND, 1);
            }
        }
    } else if (!won) {
        m_NextState = 1;
    } else {
        if (EventMode()) {
            ResetMatch();
            StartGameOver();
            return;
        }
        // State 13 has already raised the counter, so winning with the counter at 7 arrives here
        // as 8 and leads to the ending.
        m_NextState = Own(SHARED_STAGE_COUNTER) == 8 ? 18 : 1;
    }
    // Must come before ResetMatch: for a versus game the choice of fade asks whether the match was
    // decided.
    BeginTransition(challenge ? 1 : 0);
    if (won) ResetMatch();
}

void TGameMain::StateRoundLost() {
    if (!WaitForPerformance(true)) return;
    if (m_PlayTime) m_PlayTime->Hide();
    // The match is still open, so another round follows.
    if (Own(SHARED_WINS1) != GameState::GetMatchCount()) {
        BeginTransition(0);
        Write(SHARED_CONTINUE, 0);
        m_NextState = 1;
        return;
    }
    // A story player who loses to a challenger is not asked to continue; the interrupted story
    // resumes behind a wipe.
    if (Own(SHARED_MODE) == 0) {
        Write(SHARED_PLAY_KIND, 0);
        Write(SHARED_LINKED_MATCH, 0);
        ResetMatch();
        m_Resume = 1;
        BeginTransition(1);
        m_NextState = 1;
        return;
    }
    // After a lost challenge the player returns to the normal versus game, with the play time
    // brought back.
    if (Own(SHARED_PLAY_KIND) == 2) {
        Write(SHARED_PLAY_KIND, 1);
        Write(SHARED_LINKED_MATCH, 0);
        ResetMatch();
        PlayTimeRestore();
        BeginTransition(1);
        m_NextState = 1;
        return;
    }
    // The linked branch restores the play time and records the characters; the unlinked one saves
    // the time before the continue question.
    if (Linked()) {
        GameState::RecordCharacters(0);
        PlayTimeRestore();
    } else {
        PlayTimeSave();
    }
    if (EventMode()) {
        StartGameOver();
    } else {
        StartContinue();
    }
}

void TGameMain::StartContinue() {
    // A failed creation is tried again in state 17.
    m_Continue = TGameContinue::Create(this);
    SetState(17);
}

void TGameMain::StartGameOver() {
    // A failed creation is tried again in state 16.
    m_GameOver = TGameOver::Create(this, 0);
    SetState(16);
}

void TGameMain::StateContinue() {
    if (Own(SHARED_CONTINUE) == 0) {
        StartGameOver();
        return;
    }
    CBackupMgr::EndPlay();
    CBackupMgr::CountContinue();
    // Continuing a versus game ends this game main through state 25; continuing the story keeps it
    // and rebuilds the scene from state 1.
    if (Own(SHARED_PLAY_KIND) != 0) {
        BeginTransition(0);
        ResetMatch();
        PlayStats::ClearLinkedWins();
        if (Linked()) Write(SHARED_LINKED_MATCH, 0);
        m_NextState = 25;
    } else {
        GameState::SetMissionPoint(CBackupMgr::GetInitialMissionPoint());
        Write(SHARED_CONTINUE, 0);
        // Comes on top of the step state 22 already took off, so losing the last point and
        // continuing lowers the level by two.
        GameLevelAdd(-1);
        SGameFlowInfo info = ReadFlowInfo();
        // Tells state 5 that the scene is a continued one, so it is not reset as a fresh start.
        info.words[2] = 1;
        StoreFlowInfo(info);
        BeginTransition(0);
        m_NextState = 1;
    }
}

// --- Round judging

void TGameMain::ClearAfterTestFrames() {
    const int32_t frames = AppGetTestSettings().clearAfterFrames;
    if (frames <= 0 || Own(SHARED_PLAY_KIND) != 0 || PlayScene::GetSubIndex() != 1) {
        m_FightFrames = 0;
        return;
    }
    // A time limit shorter than the count ends the scene as cleared too: a
    // run never plays one scene over and over for its time.
    const bool due = ++m_FightFrames == frames || (GameTimerIsRunning() && GameTimerGetLimit() > 0.0f && GameTimerGetRemaining() <= 1.0f);
    // The frame count matches on a single frame, but the timer part can hold for many. Testing for
    // a running scene keeps one that is already decided from being cleared again.
    if (due && PlayScene::GetState() == PLAY_SCENE_RUNNING) PlayScene::SetCleared(1, 120.0f);
}

void TGameMain::CheckStoryEnd() {
    const int32_t scene = PlayScene::GetCurrentNo();
    const int32_t own = PlayerStatus::GetLife(0);
    int32_t opponents = 0;
    bool hasOpponents = false;
    // Kind 15 has one opponent, player 1. Other kinds add up the lives of their special enemies,
    // players 1 to n, and the scene is won when the sum is used up.
    if (PlayScene::GetKind(scene) == 15) {
        opponents = PlayerStatus::GetLife(1);
        hasOpponents = true;
    } else {
        const int32_t n = PlayScene::CountSpecialEnemies(scene);
        bool targeted = false;
        for (int32_t p = 1; p <= n; ++p) {
            const int32_t life = PlayerStatus::GetLife(p);
            opponents += life;
            // View 0 aims at the lowest-numbered enemy still alive, so the target moves on when
            // that one falls.
            if (life != 0 && !targeted) {
                CCameraView::SetTargetPlayer(0, p);
                targeted = true;
            }
        }
        hasOpponents = n > 0;
    }
    // Without fighter 1 a sum of 0 may just mean that the opponents do not exist yet, so the scene
    // is not cleared then.
    if (hasOpponents && CCharaMgr::GetZpByPlayer(1) && opponents <= 0) PlayScene::SetCleared(2, 120.0f);
    if (own <= 0) PlayScene::SetFailed(2, 120.0f);
    // Both outcomes are reported with their time-up reasons. JudgeRound turns whichever state
    // holds into code 3 for clear reason 14 or code 4 for fail reason 8.
    if (GameTimerGetRemaining() <= 0.0f) {
        PlayScene::SetCleared(14, 120.0f);
        PlayScene::SetFailed(8, 120.0f);
    }
}

// Writes the round-end code: 1 won, 2 lost, 3 won on time, 4 lost on time, 5 both down, 6 equal
// lives on time. An undecided round leaves the code untouched, and state 1 zeroes it for the next
// one.
void TGameMain::JudgeRound() {
    if (Own(SHARED_PLAY_KIND) == 0) {
        const int32_t state = PlayScene::GetState();
        if (state == PLAY_SCENE_CLEARED) {
            Write(SHARED_ROUND_END, PlayScene::GetClearReason() == 14 ? 3 : 1);
        } else if (state == PLAY_SCENE_FAILED) {
            if (PlayScene::GetFailReason() == 8) {
                Write(SHARED_ROUND_END, 4);
                m_TimeUp = 1;
            } else {
                Write(SHARED_ROUND_END, 2);
            }
        }
        return;
    }
    const int32_t own = PlayerStatus::GetLife(0), other = PlayerStatus::GetLife(1);
    // The opponent is checked first so that both falling in the same frame gives 5, not a loss.
    if (other <= 0) {
        Write(SHARED_ROUND_END, own > 0 ? 1 : 5);
    } else if (own <= 0) {
        Write(SHARED_ROUND_END, 2);
    } else if (GameTimerGetRemaining() <= 0.0f) {
        // With time up, lives of 40 against 55 give 4, and 55 against 55 give 6.
        Write(SHARED_ROUND_END, own > other ? 3 : (own < other ? 4 : 6));
        m_TimeUp = 1;
    }
}

// Turns the code into Main's branch: 1 won, 2 lost, 3 draw for versus play, 4 scene over and 5
// scene failed for the story, 0 while undecided. In mode 4 a failed story scene also counts as 4,
// so it takes the result path without a retry.
int32_t TGameMain::GetEndKind() const {
    const int32_t code = Own(SHARED_ROUND_END);
    if (Own(SHARED_PLAY_KIND) != 0) {
        if (code == 1 || code == 3) return 1;
        if (code == 2 || code == 4) return 2;
        if (code == 5 || code == 6) return 3;
        return 0;
    }
    if (code < 1 || code > 6) return 0;
    const int32_t state = PlayScene::GetState();
    if (state == PLAY_SCENE_CLEARED) return 4;
    if (state == PLAY_SCENE_FAILED) return m_Mode == 4 ? 4 : 5;
    return 0;
}

bool TGameMain::CanGainMissionPoint() const {
    return Own(SHARED_MODE) == 0 && Own(SHARED_PLAY_KIND) == 2 &&
           GameState::GetMissionPoint() < GameState::GetMaxMissionPoint();
}

void TGameMain::StartRoundEnd(int32_t kind) {
    int32_t* info = m_RoundEnd;
    // The same array serves each round, so flags left over from the last one must not reach the
    // new performance.
    std::memset(m_RoundEnd, 0, sizeof m_RoundEnd);
    info[4] = m_TimeUp;
    info[5] = Own(SHARED_STAGE_COUNTER);
    info[6] = Own(SHARED_AREA);
    const int32_t playKind = Own(SHARED_PLAY_KIND);
    if (playKind == 1 && Own(SHARED_IN_GAME) != 0) GameState::SetEntryOpen(1);
    const int32_t count = GameState::GetMatchCount();
    // Shared by a plain win and a draw that decides the match. Word 2 is set for a normal versus
    // match when linked or up to stage counter 6; at 7 the unlinked win leads to the ending, so
    // entry is closed instead.
    auto decideWon = [&] {
        info[0] = 1;
        info[2] = !EventMode() && playKind == 1 && (Linked() || Own(SHARED_STAGE_COUNTER) <= 6) ? 1 : 0;
        if (EventMode() || (!Linked() && Own(SHARED_STAGE_COUNTER) == 7)) GameState::SetEntryOpen(0);
    };
    if (kind == 1) {
        Write(SHARED_WINS0, Own(SHARED_WINS0) + 1);
        // A story player who wins a round against a challenger gains two levels.
        if (Own(SHARED_MODE) == 0 && playKind == 2) GameLevelAdd(2);
        info[1] = CanGainMissionPoint();
        if (playKind != 0 && Own(SHARED_WINS0) == count) decideWon();
        CreatePerformance(1);
        SetState(13);
    } else if (kind == 2) {
        Write(SHARED_WINS1, Own(SHARED_WINS1) + 1);
        if (Own(SHARED_WINS1) == count && playKind == 1) GameState::SetEntryOpen(0);
        CreatePerformance(2);
        SetState(15);
    } else {
        // A draw counts for both sides, so it can decide the match. With a match count of 2, a
        // score of 1 to 0 becomes 2 to 1 and is won, 1 to 1 becomes 2 to 2 and needs the tie rules
        // below. Unlinked, that tie is lost.
        Write(SHARED_WINS0, Own(SHARED_WINS0) + 1);
        Write(SHARED_WINS1, Own(SHARED_WINS1) + 1);
        const int32_t own = Own(SHARED_WINS0), other = Own(SHARED_WINS1);
        int32_t outcome = 0;  // 0 plain draw, 1 won, 2 lost
        if (own < count && other < count) {
            outcome = 0;
        } else if (own == count && other < count) {
            outcome = 1;
        } else if ((other == count && own < count) || !Linked()) {
            outcome = 2;
        } else if (playKind == 1) {
            // In a normal linked match the side with the answered flag set wins the tie.
            outcome = Own(SHARED_ANSWERED) ? 1 : 2;
        } else {
            const uint32_t mine = GameState::GetWord(SHARED_ROUND_TIME),
                           theirs = GameState::GetPeerWord(SHARED_ROUND_TIME);
            // The larger start time wins: 5000 here against 4200 there is a win here and, with the
            // pair swapped, a loss there, so the cabinets agree. Equal times fall back to the
            // answered flag.
            outcome = mine != theirs ? (mine > theirs ? 1 : 2) : (Own(SHARED_ANSWERED) ? 1 : 2);
        }
        info[3] = 1;
        if (outcome == 0) {
            CreatePerformance(1);
            SetState(13);
        } else if (outcome == 1) {
            decideWon();
            CreatePerformance(1);
            SetState(13);
        } else {
            if (playKind == 1) GameState::SetEntryOpen(0);
            CreatePerformance(2);
            SetState(15);
        }
    }
    if (!Linked()) PlayTimeAccumulate();
    GameState::AddRound(1);
}

// The HUD's banner groups 3 and 4 go when a scene is judged.
void TGameMain::HideHudGroups() {
    HudHideGroup(3);
    HudHideGroup(4);
}

void TGameMain::FinishMatch() {
    // Input is cut for the three fighter slots before the result is shown; EnableFighters gives it
    // back in state 11.
    for (int32_t p = 0; p < 3; ++p)
        if (CZp* zp = CCharaMgr::GetZpByPlayer(p)) {
            zp->SetInputAccept(0);
            zp->SetPlaySwitch2(0);
        }
    if (Own(SHARED_PLAY_KIND) == 0) PlayScene::RememberScene();
    // Depends on the linked flag, so callers must clear that flag after this method and not
    // before.
    if (Linked()) {
        NetRequestNonSynchOn();
        if (Own(SHARED_PLAY_KIND) == 2) {
            Write(SHARED_CHALLENGES, Own(SHARED_CHALLENGES) + 1);
            if (Own(SHARED_MODE) == 0) GameState::SetEntryOpen(0);
        }
    }
    Write(SHARED_VERSUS_RUNNING, 0);
    m_MatchFinished = 1;
}

void TGameMain::ResetMatch() {
    GameState::ResetRounds();
    // The answered flag belongs to one match; kept longer, it would settle a tie in the next.
    Write(SHARED_ANSWERED, 0);
}

void TGameMain::EnableFighters() {
    for (int32_t p = 0; p < 3; ++p)
        if (CZp* zp = CCharaMgr::GetZpByPlayer(p)) zp->SetInputAccept(1);
}

void TGameMain::PlaceFighters() {
    // Zeroed, so without a play root the fighters still restart from defined values.
    SZpStartRecord records[3] = {};
    if (m_PlayRoot) m_PlayRoot->GetStartRecords(records);
    for (int32_t p = 0; p < 3; ++p)
        if (CZp* zp = CCharaMgr::GetZpByPlayer(p)) zp->Restart(records[p]);
    CCharaMgr::ResetFrameCount();
}

// The round's seed goes into slot 0; unlinked, the other slot is this
// cabinet's too and gets its own draw (the weapon order of character type 7
// and the background of cabinet 1 read it there).
void TGameMain::WriteRoundSeeds() {
    GameState::SetWord(SHARED_RANDOM, static_cast<uint32_t>(xgRand(0xFFFFFFFFu)));
    // When linked, the other slot belongs to the other cabinet and must not be overwritten.
    if (Linked()) return;
    const uint32_t seed = static_cast<uint32_t>(xgRand(0xFFFFFFFFu));
    // Split low byte first, whatever the machine's own order: 0x11223344 is sent as 44, 33, 22,
    // 11.
    const uint8_t bytes[4] = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed >> 8),
                              static_cast<uint8_t>(seed >> 16), static_cast<uint8_t>(seed >> 24)};
    CNetLinkData::WriteShared(bytes, SHARED_RANDOM, 4, 1);
}

void TGameMain::CreatePlayRoot() {
    // States 1 and 5 both call this; an existing root is kept, so the retry cannot build a second
    // stage.
    if (m_PlayRoot) return;
    // A failed allocation is tried again in the next frame (state 5).
    m_PlayRoot = CCtrlGenerate::Create(this);
}

void TGameMain::EndStage() {
    // The receivers go first, while their fighters still exist to be unregistered from.
    for (TGameMainHitReceiver*& r : m_Receivers) {
        delete r;
        r = nullptr;
    }
    // Main would otherwise go on steering cameras for a stage that is being removed.
    m_CameraControl = m_EndCamera = 0;
    if (m_PlayRoot) {
        m_PlayRoot->KillDescendants();
        m_PlayRoot->Kill();
        m_PlayRoot = nullptr;
    }
}

void TGameMain::BeginTransition(int32_t wipe) {
    // Ends slow motion left over from the round, so the next scene starts at normal speed.
    AppSetTimeScale(1.0f);
    if (wipe) {
        StartWipeMessage();
        CFadeMgr::PlayWipeHold();
    } else if (m_NextState == 18) {
        CFadeMgr::FadeOut(120);
    } else {
        const int32_t kind = Own(SHARED_PLAY_KIND);
        // Continuing within a stage or an undecided match fades in 30 frames; in the other cases
        // no fade is started here.
        if ((kind == 0 && !PlayScene::IsCurrentLastOfStage()) || (kind == 1 && !GameState::IsMatchDecided()))
            CFadeMgr::FadeOut(30);
    }
    // Written on both paths, so a flag from an earlier wipe cannot leak into a plain fade.
    m_Wipe = wipe;
    SetState(24);
}

// --- Match cameras

void TGameMain::UpdateViewCamera(int32_t view) {
    CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
    if (!c) return;
    const int32_t cur = c->GetMainType();
    // A running camera motion is left alone, unless one of the first two fighters enters action
    // 21, which ends it.
    if (c->IsMotionActive()) {
        const int32_t a0 = ActionOf(CCharaMgr::GetZpByPlayer(0)), a1 = ActionOf(CCharaMgr::GetZpByPlayer(1));
        if ((a0 == 21 || a1 == 21) && c->GetMotionWork())
            c->GetMotionWork()->SetStatus(c->GetMotionWork()->GetStatus() | GAME_TASK_FINISHED);
        return;
    }
    const int32_t z = CtrlGenerateIsZoomOn(view) ? 1 : 0;
    if (z != m_ZoomState[view]) {
        // The new zoom state is not recorded yet, so the request is repeated each frame until the
        // camera really runs type 2.
        if (z == 1 && cur != 2) {
            c->RequestWork(2, 0, 0);
            return;
        }
        m_ZoomState[view] = z;
    }
    CZp* f = CCharaMgr::GetZpByPlayer(view);
    if (!f) return;
    const int32_t a = f->GetActionStateId();
    // The tests go from strongest to weakest and the first match wins: hiding or waiting hides the
    // rest, then the base action, then the special standing actions, and last movement.
    if (f->IsHiding() || f->IsWaiting() || a == 28) {
        RequestIfOther(c, 4);
    } else if (f->IsBaseAction()) {
        // While zoomed, the base action does not pull the camera back to type 1.
        if (cur != 1 && !z) RequestIfOther(c, 1);
    } else if (!f->IsMoving()) {
        if (a == 29 || a == 30) {
            RequestIfOther(c, 11);
        } else if (a >= 52 && a <= 54) {
            RequestIfOther(c, 12);
        } else if (f->IsQuickZoom()) {
            RequestIfOther(c, 3);
        } else if (f->IsDamaged()) {
            RequestIfOther(c, 10);
        } else if (!m_KnockDownCamera && f->IsKnockedBack() && a == 18) {
            if (IsSevereDamageTypeOf(f->GetDamageResult())) RequestIfOther(c, 4);
        } else if (a == 23 || a == 24 || a == 46) {
            RequestIfOther(c, 4);
        }
    } else {
        RequestIfOther(c, f->IsAttacking() ? 8 : 9);
    }
    m_LastAction[view] = a;
}

// Returns 1 when it has placed a request, which makes Main skip the view cameras for that frame.
// Choices are collected per player first, then tried in a fixed order until one can be applied.
int32_t TGameMain::UpdateEndCamera() {
    int32_t choice[3] = {};
    int32_t parameter[3] = {};
    const bool versus = Own(SHARED_PLAY_KIND) != 0;
    const int32_t e = Own(SHARED_ROUND_END);
    for (int32_t p = 0; p < 3; ++p) {
        CZp* f = CCharaMgr::GetZpByPlayer(p);
        if (!f) continue;
        const int32_t k = GameState::GetResultKind(p);
        if (k == 1 || k == 2) {
            // The result camera is chosen once: with this cleared, Main no longer calls the method
            // on later frames.
            m_EndCamera = 0;
            if (versus) {
                choice[p] = e == 1 ? 13 : (e == 2 ? 14 : 0);
            } else if (e == 2) {
                choice[p] = 14;
            } else if (e == 1) {
                const int32_t sceneKind = PlayScene::GetCurrentKind();
                choice[p] = (PlayScene::GetCurrentFlags() & 0x100)                  ? 0
                            : (sceneKind == 8 || sceneKind == 9 || sceneKind == 10) ? 19
                                                                                    : 18;
            }
        }
        const int32_t a = f->GetActionStateId();
        // Only a change of action counts, so a fighter lying in action 15 or 18 triggers the
        // camera once. A choice made here replaces the result choice above.
        if (a != m_EndAction[p]) {
            if (a == 15) {
                choice[p] = 6;
            } else if (m_KnockDownCamera && a == 18) {
                choice[p] = 7;
                parameter[p] = f->GetCameraWord();
            }
        }
        m_EndAction[p] = a;
    }
    CCameraCtrl* v0 = CCameraCtrl::GetCtrl(0);
    CCameraCtrl* v1 = CCameraCtrl::GetCtrl(1);
    auto runs = [](CCameraCtrl* c, int32_t w) { return c && c->GetMainType() == w; };
    // The place of view 0's controller in the play root's creation order.
    int32_t creation0 = 0;
    if (m_PlayRoot)
        for (int32_t i = 0; i < 3; ++i)
            if (m_PlayRoot->GetCameraOrder()[i] == 0) creation0 = i;
    // Role 1 tries its own fighter first and the other side tries player 1 first, so both cabinets
    // look at the same fighter first.
    const int32_t order[3] = {Linked() && NetGetRole() == 1 ? 0 : 1, Linked() && NetGetRole() == 1 ? 1 : 0, 2};
    for (int32_t p : order) {
        switch (choice[p]) {
            case 7:
            case 6:
                // If one view already shows such a camera the choice is skipped, not restarted,
                // and the next player's choice gets its turn.
                if (runs(v0, 7) || runs(v0, 6) || runs(v1, 7) || runs(v1, 6)) continue;
                if (v0) v0->RequestWork(choice[p], parameter[p], 0);
                if (v1) v1->RequestWork(choice[p], parameter[p], 0);
                return 1;
            case 13:
                if (runs(v0, 13) || runs(v1, 14)) continue;
                // A fall camera on view 0 is left to play, unless view 0's controller was the
                // first one created.
                if (creation0 != 0 && (runs(v0, 6) || runs(v0, 7))) continue;
                if (v0) v0->RequestWork(13, 0, 0);
                // The two views get opposite sides of the result: 13 for the winner and 14 for the
                // loser.
                if (v1) v1->RequestWork(14, 0, 0);
                return 1;
            case 14:
                if (runs(v0, 14) || runs(v1, 13)) continue;
                if (creation0 != 1 && (runs(v1, 6) || runs(v1, 7))) continue;
                if (v0) v0->RequestWork(14, 0, 0);
                if (v1) v1->RequestWork(13, 0, 0);
                return 1;
            case 18:
            case 19:
                // These story cameras concern view 0 alone.
                if (runs(v0, choice[p])) continue;
                if (v0) v0->RequestWork(choice[p], 0, 0);
                return 1;
            default:
                break;
        }
    }
    return 0;
}

// Used in state 7 while the scene is still being set up; InitViewCamera takes over when the
// cameras go live and passes the opposite masks for the bits 0x12.
void TGameMain::ResetViewCamera(int32_t view) {
    CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
    if (!c) return;
    c->SetStart(1);
    c->RequestWork(4, 0, 0);
    CCameraView::SetFlagsOf(view, -1, 0x12);
}

void TGameMain::InitViewCamera(int32_t view) {
    CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
    if (!c) return;
    // Snapping to the fighter first lets the fight open from the right place instead of from the
    // set-up camera.
    c->SnapToFighter(1, 1, 1, 1);
    CCameraView::SetFlagsOf(view, ~0x12, 0);
    c->SetFov(CCameraCtrl::kStartFov);
}
