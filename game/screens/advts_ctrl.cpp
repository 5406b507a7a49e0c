/*
 * Runs the attract loop as a state machine with one step per frame and at most one scene task,
 * plus an explanation task that loads behind the scene before it. The usual path is load, link
 * sync, logo, movie, title, explanation, demo and ranking, with a rating notice after the title in
 * region 1; after the ranking the root manager is asked for a new controller. Each frame looks at
 * credits first, then at the start button, then sends the state to the other cabinet and runs the
 * state. The loop counters live outside the controller, since each loop has a new one.
 */
#include "game/screens/advts_ctrl.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/flow/command_watcher.h"
#include "game/flow/game_ctrl.h"
#include "game/lamp.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/movie_task.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/root_scene.h"
#include "game/screens/advts_game_exp.h"
#include "game/screens/advts_scenes.h"
#include "game/screens/ranking_pages.h"
#include "game/screens/rating.h"
#include "game/screens/screen_links.h"
#include "game/state/game_state.h"
#include "media/snd_manager.h"

namespace {

constexpr const char* kRequester = "TAdvtsCtrl::TAdvtsCtrl(ApTask *, AdvtsStartPoint)";
constexpr const char* kReleaser = "TAdvtsCtrl::~TAdvtsCtrl()";
constexpr int32_t kAdvertiseBank = 90;
constexpr int32_t kIchidaiBank = 201;
constexpr int32_t kLinkWaitLayer = 15;
constexpr uint32_t kStartSe = 0x80002785u;
constexpr uint32_t kRefusedSe = 0x80002784u;
constexpr float kLinkSyncFrames = 60.0f;
// The ranking start of each attract loop, by the ranking counter.
constexpr int32_t kRankingStarts[4] = {0, 1, 0, 2};
// Advertise sound setting 0 OFF .. 4 1/4 to the volume level.
constexpr int32_t kVolumeLevels[5] = {4, 0, 1, 2, 3};

TAdvtsCtrl* g_Running = nullptr;
AdvtsSoundHook g_SoundHook = nullptr;
// These choose the ranking start and the demo of a loop. They outlive the controller, which steps
// them on as it is constructed.
int32_t g_RankingCounter = 0;
int32_t g_DemoCounter = 0;
// The last record from the other cabinet, in the layout SendState writes: in-attract flag, state,
// ranking counter, demo counter.
int32_t g_Other[4] = {};

// Reads the lowest byte first, whatever the machine's own order: 01 02 00 00 gives 513. The top
// byte is made unsigned before the shift so that a set high bit does not overflow a signed int.
int32_t Load32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void Store32(uint8_t* p, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void SetAttractVolume(int32_t level) {
    SndSetVolumeLevel(level);
    TMovieTask::SetVolumeLevel(level);
}

// No task counts as not finished.
bool Finished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED); }

// Takes the pointer by reference so that the owner's member is cleared along with the kill.
void KillTask(ApTask*& task) {
    if (task) task->Kill();
    task = nullptr;
}

}  // namespace

// Gives back the old hook so that a caller can restore it.
AdvtsSoundHook AdvtsSetSoundHook(AdvtsSoundHook hook) {
    const AdvtsSoundHook old = g_SoundHook;
    g_SoundHook = hook;
    return old;
}

void AdvtsPlaySound(AdvtsSoundKind kind, uint32_t id) {
    // A hook takes the place of the sound manager: while it is set, nothing sent through here is
    // played.
    if (g_SoundHook) {
        g_SoundHook(kind, id);
    } else if (kind == ADVTS_SOUND_SYSTEM_SE) {
        SndPlaySystemSe(id);
    } else if (kind == ADVTS_SOUND_VOICE) {
        SndPlayVoice(static_cast<int32_t>(id));
    } else {
        SndPlaySe(id);
    }
}

TAdvtsCtrl::TAdvtsCtrl(ApTask* parent, AdvtsStartPoint start) : CGameTask(parent) {
    m_LinkWaitRes.Clear();
    m_Timer = 0.0f;
    m_StartPoint = start;
    m_SceneTask = nullptr;
    m_Explanation = nullptr;
    g_Running = this;

    CNetLinkData::ResetShared(0);
    const uint8_t zero = 0;
    CNetLinkData::WriteShared(&zero, 0, 1, 0);
    // Forgets the record of an earlier loop, which could otherwise end the link sync at once.
    for (int32_t& word : g_Other) word = 0;

    const int32_t sound = CBackupMgr::GetAdvertiseSound();
    // A stored setting outside 0 to 4 gives level 0, the same as setting 1.
    SetAttractVolume(sound >= 0 && sound < 5 ? kVolumeLevels[sound] : 0);
    CFadeMgr::FadeOut(0);
    CDataBank::Request(kRequester, kAdvertiseBank);
    CDataBank::Request(kRequester, kIchidaiBank);
    ScreenOverlaySetVisible(0);
    if (GameState::GetNetworkOperationMode() == 0) {
        CommandWatcherClearAll();
    }
    m_State = ADVTS_STATE_LOAD;
    SetStatus(GetStatus() | GAME_TASK_STARTED);
    // The first loop after program start runs with 1, and the following ones with 2, 3 and 0. The
    // demo counter has a cycle of three, so the pairing of demo and ranking repeats only after 12
    // loops.
    g_RankingCounter = (g_RankingCounter + 1) % 4;
    g_DemoCounter = (g_DemoCounter + 1) % 3;
}

TAdvtsCtrl::~TAdvtsCtrl() {
    // Sends an all-zero record, whose first word tells the other cabinet that this one has left
    // the attract loop.
    SendState(0);
    CDataBank::Release(kReleaser, kAdvertiseBank);
    CDataBank::Release(kReleaser, kIchidaiBank);
    // A controller made since then keeps its place.
    if (g_Running == this) g_Running = nullptr;
    SetAttractVolume(0);
    // The object lets go of its animation before the resource's list goes.
    m_LinkWaitObj.ReleaseAnimation();
    m_LinkWaitRes.Release();
}

ApTask* TAdvtsCtrl::Create(ApTask* parent) { return GameTaskCreate<TAdvtsCtrl>(parent, ADVTS_START_LOGO); }

ApTask* TAdvtsCtrl::CreateAfterGame(ApTask* parent) {
    // The loop after a game opens with the results, not the logo; region 1 shows the rating notice
    // first and the ranking after it.
    const AdvtsStartPoint start = CBackupMgr::GetRegion() == 1 ? ADVTS_START_RATING : ADVTS_START_RANKING;
    return GameTaskCreate<TAdvtsCtrl>(parent, start);
}

TAdvtsCtrl* TAdvtsCtrl::GetRunning() { return g_Running; }

// Main uses these numbers for its trace. States without a scene of their own give 9, and both
// rating states share 8.
int32_t TAdvtsCtrl::SceneOf(int32_t state) {
    switch (state) {
        case ADVTS_STATE_LOGO:
            return 0;
        case ADVTS_STATE_MOVIE:
            return 1;
        case ADVTS_STATE_TITLE:
            return 2;
        case ADVTS_STATE_EXPLANATION:
            return 6;
        case ADVTS_STATE_DEMO:
            return 4;
        case ADVTS_STATE_RANKING:
            return 5;
        case ADVTS_STATE_RATING:
        case ADVTS_STATE_RATING_FIRST:
            return 8;
        default:
            return 9;
    }
}

int32_t TAdvtsCtrl::GetRankingCounter() { return g_RankingCounter; }
int32_t TAdvtsCtrl::GetDemoCounter() { return g_DemoCounter; }
// The next controller steps both on before use, so after SetCounters(3, 2) it runs with 0 and 0.
void TAdvtsCtrl::SetCounters(int32_t ranking, int32_t demo) {
    g_RankingCounter = ranking;
    g_DemoCounter = demo;
}
const int32_t* TAdvtsCtrl::GetOtherRecord() { return g_Other; }

// The record must hold 16 bytes. All four words are kept, but only cabinet 1 takes over the
// counters, so that both cabinets show the same demo and ranking start. The two counters are taken
// together or not at all: ranking 2 with demo 5 changes neither.
void AdvtsSetLinkState(const uint8_t* record) {
    if (!record) return;
    for (int i = 0; i < 4; ++i) g_Other[i] = Load32(record + 4 * i);
    // The counters index tables: a value from the other cabinet outside
    // them is not taken.
    if (CBackupMgr::GetCabinetId() == 1 && g_Other[2] >= 0 && g_Other[2] < 4 && g_Other[3] >= 0 && g_Other[3] < 3) {
        g_RankingCounter = g_Other[2];
        g_DemoCounter = g_Other[3];
    }
}

bool TAdvtsCtrl::IsLinkWaitShown() const {
    return NetIsLinkEnabled() && m_State != ADVTS_STATE_RATING && m_State != ADVTS_STATE_RATING_FIRST && !NetIsLinked();
}

// The order lets a start press go through in one frame: CheckStart sets the start state, SendState
// tells the other cabinet, RunState requests the next scene, and the state ends as finished. Were
// CheckStart to come after RunState, leaving would take a frame longer.
void TAdvtsCtrl::Main() {
    CheckCreditChange();
    LampSetMode(CCreditMgr::CanPay(CREDIT_CODE_START) == 2 ? 0 : 10);
    CheckStart();
    SendState(1);
    RunState();
    UpdateLinkWait();
    NetTakeErrorPending();
    if (!NetIsLinked() && !NetIsChecking() && !NetIsWaitGameAssign()) NetRequestCheck();
    // The finished state matches no case in RunState, and CheckStart ignores presses in it, so
    // nothing is requested or charged twice.
    if (GetStatus() & GAME_TASK_FINISHED) m_State = ADVTS_STATE_FINISHED;
    const int32_t scene = SceneOf(m_State);
    // Traced only on a change, not every frame.
    if (scene != m_TracedScene) {
        AppTrace("attract scene %d", scene);
        m_TracedScene = scene;
    }
}

void TAdvtsCtrl::Draw() { m_LinkWaitObj.Draw(); }

// A change in credits cuts the loop short and goes to the title. States that have no scene yet,
// the title itself and the leaving states are left alone.
void TAdvtsCtrl::CheckCreditChange() {
    if (!CCreditMgr::IsCreditTextChanged()) return;
    if (AppGetTestSettings().trace) {
        int whole = 0;
        CCreditMgr::GetCreditCount(&whole, nullptr, nullptr);
        AppTrace("attract credits %d", whole);
    }
    switch (m_State) {
        case ADVTS_STATE_LOAD:
        case ADVTS_STATE_DISPATCH:
        case ADVTS_STATE_LINK_SYNC:
        case ADVTS_STATE_TITLE:
        case ADVTS_STATE_START:
        case ADVTS_STATE_FINISHED:  // leaving: nothing to show any more
            return;
        default:
            break;
    }
    // Both tasks must go: in the explanation state the old scene may still be up while the
    // explanation loads, and CreateSceneFor would overwrite the pointer to it.
    KillScene();
    KillExplanation();
    m_State = ADVTS_STATE_TITLE;
    CreateSceneFor(ADVTS_STATE_TITLE);
}

void TAdvtsCtrl::CheckStart() {
    // Once a start is accepted a further press must not be charged again.
    if (m_State == ADVTS_STATE_START || m_State == ADVTS_STATE_FINISHED) return;
    SNetInput input{};
    if (!CNetLinkData::ReadInput(&input, 0) || !input.start) return;
    // Checked before any payment, so a press refused for want of a link costs nothing.
    if (GameState::GetNetworkOperationMode() == 1 && !NetIsLinked()) {
        AdvtsPlaySound(ADVTS_SOUND_SE, kRefusedSe);
        return;
    }
    const int free = CCreditMgr::IsFreePlay();
    // Payment comes last in the condition and only when free play is off. If it fails, the state
    // stays and the loop goes on.
    if (free == 1 || (free == 0 && CCreditMgr::PayCostSingle(CREDIT_CODE_START))) {
        AdvtsPlaySound(ADVTS_SOUND_SYSTEM_SE, kStartSe);
        m_State = ADVTS_STATE_START;
    }
}

// Writes four words, lowest byte first, in the order AdvtsSetLinkState reads them. The whole
// record is zero when leaving.
void TAdvtsCtrl::SendState(int32_t inAttract) {
    uint8_t record[16] = {};
    if (inAttract) {
        Store32(record, 1);
        Store32(record + 4, m_State);
        Store32(record + 8, g_RankingCounter);
        Store32(record + 12, g_DemoCounter);
    }
    NetSendSettings(record);
}

// Overwrites m_SceneTask without killing what it held, so callers must call KillScene first or
// know that there is no scene. States without a scene give null and false.
bool TAdvtsCtrl::CreateSceneFor(int32_t state) {
    switch (state) {
        case ADVTS_STATE_LOGO:
            m_SceneTask = TAdvtsLogo::Create(this);
            break;
        case ADVTS_STATE_MOVIE:
            m_SceneTask = TAdvtsMovie::Create(this);
            break;
        case ADVTS_STATE_TITLE:
            m_SceneTask = TAdvtsTitle::Create(this);
            break;
        case ADVTS_STATE_DEMO:
            m_SceneTask = TAdvtsDemo::Create(this, g_DemoCounter);
            break;
        case ADVTS_STATE_RANKING:
            m_SceneTask = Ranking::TRoot::Create(this);
            break;
        case ADVTS_STATE_RATING:
        case ADVTS_STATE_RATING_FIRST:
            m_SceneTask = Rating::TRoot::Create(this);
            break;
        default:
            m_SceneTask = nullptr;
            break;
    }
    return m_SceneTask != nullptr;
}

// Does nothing when the explanation already exists, so it can be called early, to load behind the
// title, and again when the title ends.
bool TAdvtsCtrl::CreateExplanation() {
    if (!m_Explanation) m_Explanation = TAdvtsGameExpCtrl::Create(this);
    return m_Explanation != nullptr;
}

void TAdvtsCtrl::KillScene() { KillTask(m_SceneTask); }
void TAdvtsCtrl::KillExplanation() { KillTask(m_Explanation); }

// The callers change state without looking at the result of CreateSceneFor; a failed creation is
// caught here, and the state waits until its scene exists and has finished.
bool TAdvtsCtrl::SceneFinished(int32_t state) {
    // A scene whose allocation failed is made again the next frame.
    if (!m_SceneTask) {
        CreateSceneFor(state);
        return false;
    }
    return Finished(m_SceneTask);
}

// Runs one case per call: a state set here is first run in the next frame, though its scene is
// already created now.
void TAdvtsCtrl::RunState() {
    switch (m_State) {
        case ADVTS_STATE_LOAD:
            // A refused bank (its message names it) is not waited for: the
            // scenes go on without its pictures.
            if (CDataBank::IsSettled(kAdvertiseBank) && CDataBank::IsSettled(kIchidaiBank)) {
                // Settled also covers a refused bank, so readiness is asked separately before the
                // animation is loaded from it.
                if (CDataBank::IsReady(kIchidaiBank)) m_LinkWaitRes.Load(kIchidaiBank, 2, 1);
                m_LinkWaitObj.SetRes(&m_LinkWaitRes);
                m_LinkWaitObj.SetLayer(kLinkWaitLayer);
                m_State = ADVTS_STATE_DISPATCH;
            }
            break;
        case ADVTS_STATE_DISPATCH:
            if (m_StartPoint == ADVTS_START_RANKING) {
                m_StartPoint = ADVTS_START_LOGO;
                m_State = ADVTS_STATE_RANKING;
                CreateSceneFor(m_State);
            } else if (m_StartPoint == ADVTS_START_RATING) {
                m_StartPoint = ADVTS_START_LOGO;
                m_State = ADVTS_STATE_RATING_FIRST;
                CreateSceneFor(m_State);
            } else {
                m_Timer = 0.0f;
                m_State = ADVTS_STATE_LINK_SYNC;
            }
            break;
        case ADVTS_STATE_LINK_SYNC: {
            // The limit must be exceeded, not just reached: if each frame adds 1, the wait ends on
            // the 61st.
            m_Timer += AppGetFrameDelta() * AppGetTimeScale();
            // An unlinked cabinet does not wait, and a linked one goes on early when the other is
            // in attract and reports state 3 or 4.
            const bool otherReady = g_Other[0] == 1 && (g_Other[1] == 3 || g_Other[1] == 4);
            if (!NetIsLinked() || m_Timer > kLinkSyncFrames || otherReady) {
                m_Timer = 0.0f;
                m_State = ADVTS_STATE_LOGO;
                CreateSceneFor(m_State);
            }
            break;
        }
        case ADVTS_STATE_LOGO:
            if (SceneFinished(m_State)) {
                KillScene();
                m_State = ADVTS_STATE_MOVIE;
                CreateSceneFor(m_State);
            }
            break;
        case ADVTS_STATE_MOVIE:
            if (SceneFinished(m_State)) {
                KillScene();
                m_State = ADVTS_STATE_TITLE;
                CreateSceneFor(m_State);
            }
            break;
        case ADVTS_STATE_TITLE:
            if (!m_SceneTask) {
                CreateSceneFor(m_State);
                break;
            }
            // Starts the explanation while the title is still showing, as soon as the title allows
            // it, to shorten the wait afterwards.
            if (!m_Explanation && (m_SceneTask->GetStatus() & ADVTS_TITLE_EXPLANATION_MAY_LOAD)) CreateExplanation();
            if (Finished(m_SceneTask)) {
                if (CBackupMgr::GetRegion() == 1) {
                    // Only the title goes; an explanation already loading is kept through the
                    // rating notice.
                    KillScene();
                    m_State = ADVTS_STATE_RATING;
                    CreateSceneFor(m_State);
                } else {
                    // The finished title stays on screen until the demo is ready.
                    CreateExplanation();
                    m_State = ADVTS_STATE_EXPLANATION;
                }
            }
            break;
        case ADVTS_STATE_EXPLANATION:
            // An explanation that could not be made is made again.
            if (!m_Explanation && !CreateExplanation()) break;
            // The handover happens once. Title or notice stays up until the explanation reports
            // ready, then it is killed and the explanation told to go. Every way into this state
            // must therefore leave m_SceneTask set, since the go is given only here.
            if (m_SceneTask && (m_Explanation->GetStatus() & ADVTS_CHILD_READY)) {
                KillScene();
                m_Explanation->SetStatus(m_Explanation->GetStatus() | ADVTS_CHILD_GO);
            }
            if (Finished(m_Explanation)) {
                KillExplanation();
                m_State = ADVTS_STATE_DEMO;
                CreateSceneFor(m_State);
            }
            break;
        case ADVTS_STATE_DEMO:
            if (SceneFinished(m_State)) {
                KillScene();
                // Set before the ranking is created, so that the start is in place for it: counter
                // 3 gives start 2. The mask keeps the index within the four entries.
                RankingSetStart(kRankingStarts[g_RankingCounter & 3]);
                m_State = ADVTS_STATE_RANKING;
                CreateSceneFor(m_State);
            }
            break;
        case ADVTS_STATE_RANKING:
            if (SceneFinished(m_State)) {
                KillScene();
                NetSendCreditCheck();
                // Attract may be the scene already running, but the manager still kills and
                // creates it anew, and the new controller steps the counters on.
                AppRequestScene(ROOT_SCENE_ATTRACT);
            }
            break;
        case ADVTS_STATE_START:
            CFadeMgr::FadeOut(1);
            // In the game's own table both attract scenes have the game as successor.
            AppGoNextSceneOf(this);
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            break;
        case ADVTS_STATE_RATING:
            if (SceneFinished(m_State)) {
                // The finished notice stays until the demo is ready.
                CreateExplanation();
                m_State = ADVTS_STATE_EXPLANATION;
            }
            break;
        case ADVTS_STATE_RATING_FIRST:
            if (SceneFinished(m_State)) {
                KillScene();
                // The loop after a game goes straight on to the ranking, without explanation or
                // demo.
                m_State = ADVTS_STATE_RANKING;
                CreateSceneFor(m_State);
            }
            break;
        default:
            break;
    }
}

void TAdvtsCtrl::UpdateLinkWait() {
    const bool shown = IsLinkWaitShown();
    // Attached only when none is there yet, so the animation runs on and is not restarted each
    // frame. If its bank was refused the resource is not loaded, and nothing is attached.
    if (shown && m_LinkWaitRes.IsLoaded() && !m_LinkWaitObj.HasAnimation()) {
        m_LinkWaitObj.SetAnimation(kIchidaiBank, 0);
        m_LinkWaitObj.SetLoop(1);
        m_LinkWaitObj.SetLayer(kLinkWaitLayer);
    } else if (!shown && m_LinkWaitObj.HasAnimation()) {
        m_LinkWaitObj.ReleaseAnimation();
    }
    m_LinkWaitObj.Animate();
}
