/*
 * Brings a round from its set-up to the running fight. One task steps through the opening: it
 * waits for permission to open, runs either the versus intro camera or the story events, re-seats
 * the views, shows the messages and finally starts the game timer. A second task, created as its
 * child for the first versus round, runs the camera work of that intro and hands the views back
 * when destroyed. Children are held by pointer, and a null pointer counts as already finished, so
 * a failed creation or a skipped event shortens the opening instead of blocking it.
 */
#include "game/flow/match_start.h"

#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "game/event/event_overlay.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_main.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_flow_msg.h"
#include "game/hud/hud_overlay.h"
#include "game/render/fade_mgr.h"
#include "game/screens/screen_frame.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/game_timer.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "media/snd_manager.h"

namespace {

constexpr float kBgmVolume = 0.8f;
constexpr int32_t kStartEventKind = 6;
constexpr int32_t kEndEventKind = 7;
constexpr int32_t kNoBannerSceneKind = 4;
constexpr int32_t kEntryPendingScene = 4;
constexpr int32_t kStartBannerKind = 12;
constexpr int32_t kWithoutRivalFlag = 0x100;
constexpr float kFarClip = 5000.0f;
// Where a fighter taken out of play is parked, far above the stage.
constexpr float kParkedHeight = 1000000.0f;

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }
bool Finished(const ApTask* task) { return (task->GetStatus() & GAME_TASK_FINISHED) != 0; }

// The pointer is taken by reference so that it is cleared together with the kill. The waiting
// steps test these pointers for null, and a stale one would be read after its task is gone.
template <class T>
void KillAndForget(T*& task) {
    if (task) task->Kill();
    task = nullptr;
}

// Slot number and character type of a player's fighter; 0 and -1 without one.
void FighterOf(int32_t player, int32_t* slot, int32_t* type) {
    CZp* zp = CCharaMgr::GetZpByPlayer(player);
    *slot = zp ? zp->GetSlotNo() : 0;
    *type = zp ? zp->GetCharaType() : -1;
}

// The seven-word fighter record of an event: {0, 0, slot and type of
// fighter 0, the same of fighter 1, area}.
SEventPlacement EventPlacement(int32_t area) {
    SEventPlacement p{};
    FighterOf(0, &p.slotA, &p.characterA);
    FighterOf(1, &p.slotB, &p.characterB);
    p.surfaceRow = area;
    return p;
}

// The story route row: the character type of fighter 0.
int32_t RouteRow() {
    CZp* zp = CCharaMgr::GetZpByPlayer(0);
    return zp ? zp->GetCharaType() : -1;
}

bool Runs(CCameraCtrl* c) { return c && !c->IsKilled(); }

// Whether a controller still runs a camera work (or has one requested).
bool RunsWork(CCameraCtrl* c) {
    return Runs(c) && (c->IsRequestPending() || c->GetMotionWork() || c->IsMotionActive());
}

}  // namespace

// --- TMatchStartTask

TMatchStartTask::TMatchStartTask(ApTask* parent, const SMatchStartInfo& info) : CGameTask(parent), m_Info(info) {
    // The destructor undoes this for story scenes. WaitForOpening also closes the entry earlier,
    // but a task that skips step 4 or is destroyed before it depends on the destructor.
    if (GameState::CanOpenEntry(m_Info.sceneIndex)) {
        GameState::SetEntryOpen(1);
        if (m_Info.sceneIndex == kEntryPendingScene) GameState::OpenEntry(kEntryPendingScene);
    }
    CGimMgr::SetSeeThrough(0);
}

TMatchStartTask::~TMatchStartTask() {
    SndSetBgmVolume(kBgmVolume);
    if (m_Info.versus == 0) {
        GameState::SetEntryOpen(0);
        GameState::SetByte(SHARED_ENTRY_PENDING, 0);
    }
    CGimMgr::SetSeeThrough(1);
}

TMatchStartTask* TMatchStartTask::Create(ApTask* parent, const SMatchStartInfo& info) {
    return GameTaskCreate<TMatchStartTask>(parent, info);
}

bool TMatchStartTask::StartPressed(int32_t player) {
    const SNetInput* input = AppGetGameMainInput(player);
    return input && input->start != 0;
}

bool TMatchStartTask::OnSceneWithoutRival() {
    return Own(SHARED_PLAY_KIND) == 0 && (PlayScene::GetCurrentFlags() & kWithoutRivalFlag) != 0;
}

// Sets the flags on fighter 1 and parks it at height 1000000 without destroying it, so lookups by
// player can still find it. It can run twice in one opening, from step 4 and again from step 5,
// and repeating it gives the same result.
void TMatchStartTask::TakeOutFighter1() {
    CZp* zp = CCharaMgr::GetZpByPlayer(1);
    if (!zp) return;
    zp->SetFlags(zp->GetFlags() | KO_TASK_CONSTRUCT_FAILED_FLAGS);
    const xgVec3 parked{0.0f, kParkedHeight, 0.0f, 1.0f};
    zp->SetPosition(&parked);
    AppTrace("fighter 1 taken out");
}

// Runs one step per call. A first versus round goes 0, 1, 4, 5, 6, 7, 8, 9 and later rounds leave
// out 4. A story scene after an end event goes 0, 1, 2, 3, 4 and on; step 9 falls to the default
// and idles.
void TMatchStartTask::Main() {
    switch (m_Step) {
        case 0:
            Begin();
            break;
        case 1:
            Open();
            break;
        case 2:
            WaitForEndEvent();
            break;
        case 3:
            CreateStartEvent();
            m_Counter = 0;
            m_Step = 4;
            break;
        case 4:
            WaitForOpening();
            break;
        case 5:
            ReseatAndSound();
            break;
        case 6:
            ShowRoundMessage();
            break;
        case 7:
            ShowBanner();
            break;
        case 8:
            End();
            break;
        default:
            break;
    }
}

// Only chooses the route: m_NextStep is stored here and taken by Open once opening is allowed. The
// stage music starts here except when an end event comes first, in which case WaitForEndEvent
// starts it.
void TMatchStartTask::Begin() {
    if (m_Info.versus) {
        OverlaySetValueA(0);
        if (GameState::GetRound() == 1) {
            // A failed allocation leaves the round without its opening camera.
            m_IntroCamera = TMatchIntroCamera::Create(this, m_Info.introVariant, 1);
            m_NextStep = 4;
        } else {
            m_NextStep = 5;
            CGimMgr::StopAll();
        }
        GameState::PlayStageBgm();
    } else if (m_Info.prevEndEvent) {
        // The music waits for the previous scene's end event.
        m_NextStep = 2;
    } else {
        // Without a start event step 4 is passed over, and step 5 has to do the removal of fighter
        // 1 on its own.
        m_NextStep = m_Info.startEvent ? 4 : 5;
        GameState::PlayStageBgm();
    }
    m_Counter = 0;
    SetStatus(GetStatus() | GAME_TASK_STARTED);
    m_Step = 1;
}

void TMatchStartTask::Open() {
    if (CFadeMgr::IsWipeActive()) {
        // The opening camera waits behind the wipe from its second frame.
        if (m_Counter >= 1)
            AppPauseTaskTree(m_IntroCamera);
        else
            ++m_Counter;
    }
    // Holds the task in step 1 until kMayOpen appears in its status. The bit is cleared as it is
    // used, so one setting opens once.
    if (!(GetStatus() & kMayOpen)) return;
    SetStatus(GetStatus() & ~kMayOpen);
    // Both events share m_EventScene, so with an end event to show, the start event is left to
    // step 3, after the first has been killed.
    if (m_Info.prevEndEvent)
        CreateEndEvent();
    else if (m_Info.startEvent)
        CreateStartEvent();
    AppResumeTaskTree(m_IntroCamera);
    // Lifts the hold on the play root in the same frame in which the opening begins.
    if (CCtrlGenerate* root = CCtrlGenerate::Get()) root->SetFlags(root->GetFlags() & ~CCtrlGenerate::kHoldFlags);
    m_Step = m_NextStep;
}

void TMatchStartTask::WaitForEndEvent() {
    // START from player 0 cuts the end event off by killing it, without the Skip or Stop used for
    // a start event. With events switched off the pointer is null and the step passes at once.
    if (m_EventScene && !StartPressed(0) && !Finished(m_EventScene)) return;
    KillAndForget(m_EventScene);
    GameState::PlayStageBgm();
    m_Step = 3;
}

void TMatchStartTask::WaitForOpening() {
    if (m_Info.versus) {
        // Either player's START ends the intro for both. Killing the camera task is enough, since
        // its destructor puts both views back on the follow work.
        if (m_IntroCamera && !StartPressed(0) && !StartPressed(1) && !Finished(m_IntroCamera)) return;
        KillAndForget(m_IntroCamera);
        m_Step = 5;
        return;
    }
    if (StoryEventsRun()) return;
    if (OnSceneWithoutRival()) {
        TakeOutFighter1();
        if (CCameraCtrl* c = CCameraCtrl::GetCtrl(1)) c->SetVisibilityRule(0);
    }
    GameState::SetEntryOpen(0);
    GameState::SetByte(SHARED_ENTRY_PENDING, 0);
    OverlaySetVisible(1);
    OverlaySetValueA(0);
    m_Step = 5;
}

// True while a story event runs: START ends it early, and once it has
// handed the fighters back the views are re-seated (once per task).
bool TMatchStartTask::StoryEventsRun() {
    if (!m_EventScene) return false;
    // Neither branch kills the event: it is asked to end, and the task keeps waiting until the
    // event reports its finished status.
    if (StartPressed(0)) {
        if (m_EventScene->CanSkip())
            m_EventScene->Skip();
        else
            m_EventScene->Stop();
    }
    // The event ends in two stages. IsFinished triggers the camera reset, guarded by
    // m_CamerasReset because it can stay true for several frames; the finished status bit then
    // lets the event be killed.
    if (m_EventScene->IsFinished() && !m_CamerasReset) {
        m_CamerasReset = 1;
        CCameraCtrl::ResetAll();
        if (CCameraCtrl* c = CCameraCtrl::GetCtrl(0)) c->SetFlags(~CAMVIEW_RECOMPUTE, 0);
    }
    if (Finished(m_EventScene)) KillAndForget(m_EventScene);
    // In the frame that drops the event this is already false, so WaitForOpening goes on without
    // losing a frame.
    return m_EventScene != nullptr;
}

void TMatchStartTask::ReseatAndSound() {
    // Repeated here because a story scene without events arrives from step 1 and has not been
    // through WaitForOpening.
    if (OnSceneWithoutRival()) {
        TakeOutFighter1();
        if (CZp* zp = CCharaMgr::GetZpByPlayer(1)) zp->SetPlaySwitch2(0);
    }
    CCameraCtrl::ResetAll();
    if (CBgCtrl* background = CBgCtrl::GetCurrent()) background->StartEndingSound();
    m_Step = 6;
}

void TMatchStartTask::ShowRoundMessage() {
    for (int32_t view : {0, 1})
        if (XgCamera* camera = CCameraCtrl::GetViewCamera(view)) xgCameraSetFar(camera, kFarClip);
    // Sub-index 0 covers the messages; End sets it to 1 when the fight begins.
    PlayScene::SetSubIndex(0);
    if (GameWork::autoClear() != 0) PlayScene::SetCleared(1, 120.0f);
    const AppTestSettings& test = AppGetTestSettings();
    // Test settings can clear story scenes by their step. With clearBeforeStep 4, steps 2 and 3
    // are cleared; with clearFromStep 4, steps 4 and up are. Steps 0 and 1 are exempt, and a
    // clearFromStep of 0 means off, since otherwise it would match every step.
    if (!m_Info.versus && (test.clearBeforeStep > 0 || test.clearFromStep > 0)) {
        const int32_t scene = PlayScene::GetCurrentNo();
        const int32_t step = scene % PLAY_SCENE_STEPS;
        const bool before = step < test.clearBeforeStep;
        const bool from = test.clearFromStep > 0 && step >= test.clearFromStep;
        if (scene >= 0 && scene < PLAY_SCENE_COUNT && step >= 2 && (before || from)) PlayScene::SetCleared(1, 120.0f);
    }
    if (m_Info.versus) {
        m_FlowMessage = TCSprFlowMsg::Create(this, GameState::GetRound());
        m_Step = 7;
    } else {
        // Kind 4 goes straight to End, which finds no banner and finishes on the next call.
        m_Step = PlayScene::GetCurrentKind() == kNoBannerSceneKind ? 8 : 7;
    }
}

void TMatchStartTask::ShowBanner() {
    // Only versus has a round message to wait for; in a story scene the pointer is null and the
    // banner is created at once.
    if (m_FlowMessage && !Finished(m_FlowMessage)) return;
    KillAndForget(m_FlowMessage);
    m_Banner = TCSprBanner::Create(this, SHudPlace{0.0f, 0.0f, 2000.0f}, kStartBannerKind);
    m_Step = 8;
}

void TMatchStartTask::End() {
    if (m_Banner && !Finished(m_Banner)) return;
    KillAndForget(m_Banner);
    // The timer starts before the finished bit is set, so whoever reacts to that bit finds the
    // timer already started.
    OverlaySetValueA(1);
    SndSetBgmVolume(kBgmVolume);
    PlayScene::SetSubIndex(1);
    GameTimerStart();
    AppTrace("match started");
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    m_Step = 9;
}

void TMatchStartTask::CreateStartEvent() {
    // Returning early leaves m_EventScene null, which the waiting steps treat as an event that is
    // over.
    if (GameWork::skipEvents() != 0) return;
    const int32_t row = RouteRow();
    const int32_t scene = PlayScene::GetCurrentNo();
    const int32_t area = PlayScene::GetArea(PlayScene::GetTableValue(row, m_Info.sceneIndex));
    KillAndForget(m_EventScene);
    m_EventScene = CEventScene::Create(this, kStartEventKind, row, m_Info.sceneIndex, scene, EventPlacement(area), 1);
    // A scene played again skips its start event at once.
    if (m_EventScene && m_EventScene->CanSkip() && PlayScene::IsRememberedScene(scene)) m_EventScene->Skip();
}

void TMatchStartTask::CreateEndEvent() {
    if (GameWork::skipEvents() != 0) return;
    const int32_t row = RouteRow();
    // The end event belongs to the step before this one: for sceneIndex 3 it uses step 2, with
    // that step's scene and area. The index must therefore be at least 1 when prevEndEvent is set.
    const int32_t step = m_Info.sceneIndex - 1;
    const int32_t scene = PlayScene::GetTableValue(row, step);
    KillAndForget(m_EventScene);
    m_EventScene =
        CEventScene::Create(this, kEndEventKind, row, step, scene, EventPlacement(PlayScene::GetArea(scene)), 1);
}

// --- TMatchIntroCamera

TMatchIntroCamera::TMatchIntroCamera(ApTask* parent, int32_t introVariant, int32_t look)
    : CGameTask(parent), m_IntroVariant(introVariant), m_Look(look) {
    // Started in the constructor because step 0 of Main waits until the ship task is ready; the
    // destructor kills it.
    CBgCtrl::StartShipTask();
    CBgCtrl::SceneryEnd();
    // Every gimmick hears that the match intro begins.
    CGimMgr::ForEachSlot42();
}

TMatchIntroCamera::~TMatchIntroCamera() {
    // Works from any step. The running work is marked finished and the follow work requested, and
    // the resume matters when the task dies in step 1 with the controllers still paused.
    for (int32_t view : {0, 1}) {
        CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
        if (!Runs(c)) continue;
        if (CCameraWork* work = c->GetMotionWork()) work->SetStatus(work->GetStatus() | GAME_TASK_FINISHED);
        c->SetFov(CCameraCtrl::kStartFov);
        c->RequestWork(kFollowWork, 0, 0);
        AppResumeTaskTree(c);
    }
    CBgCtrl::KillShipTask();
    CGimMgr::StopAll();
    ScreenFrameCommand(SCREEN_FRAME_CLOSE, m_Look);
}

TMatchIntroCamera* TMatchIntroCamera::Create(ApTask* parent, int32_t introVariant, int32_t look) {
    return GameTaskCreate<TMatchIntroCamera>(parent, introVariant, look);
}

// Called once per intro: from step 0 without a wipe, or from step 1 after the held frame.
void TMatchIntroCamera::OpenScene() {
    ScreenFrameCommand(SCREEN_FRAME_OPEN_AT_ONCE, m_Look);
    if (m_IntroVariant == 2) {
        if (CAvpDiamante* holder = CAvpDiamanteCache::Find(kEffectBank, -1))
            m_Effect = GameTaskCreate<TEffectTask>(this, holder, kEffectKind);
    }
    CBgCtrl::PlayShipMotion();
}

void TMatchIntroCamera::Main() {
    CCameraCtrl* c0 = CCameraCtrl::GetCtrl(0);
    CCameraCtrl* c1 = CCameraCtrl::GetCtrl(1);
    switch (m_Step) {
        case 0:
            if (!CBgCtrl::IsShipTaskReady()) break;
            // A controller that exists waits until it has started.
            if ((Runs(c0) && !(c0->GetStatus() & GAME_TASK_STARTED)) ||
                (Runs(c1) && !(c1->GetStatus() & GAME_TASK_STARTED)))
                break;
            for (CCameraCtrl* c : {c0, c1})
                if (Runs(c)) c->RequestWork(kMatchStartWork, m_IntroVariant, 0);
            if (CFadeMgr::IsWipeActive()) {
                m_Step = 1;
            } else {
                OpenScene();
                m_Step = 2;
            }
            m_Counter = 0;
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            break;
        case 1:
            // Behind the wipe the cameras hold for a frame before the scene opens.
            if (m_Counter == 0) {
                for (CCameraCtrl* c : {c0, c1})
                    if (Runs(c)) AppPauseTaskTree(c);
                m_Counter = 1;
                break;
            }
            for (CCameraCtrl* c : {c0, c1})
                if (Runs(c)) AppResumeTaskTree(c);
            OpenScene();
            m_Step = 2;
            break;
        case 2:
            CEventOverlay::DrawAll();
            // Only view 0 decides the end. A request still pending counts as running, so the intro
            // does not finish before its work has begun; without a running controller it finishes
            // at once.
            if (RunsWork(c0)) break;
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Step = 3;
            break;
        default:
            break;
    }
}
