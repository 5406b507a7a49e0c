/*
 * Carries the game from the end of a round to the next scene: banners, mission result and points,
 * an optional event, then the stage list and prologue if they are asked for. Main is a step
 * machine whose numbers do not follow the running order, which is 0, 1, 3, 4, 2, 5, 6, 7, 10, 11
 * and then one of three branches that meet at 16. Each step makes a child task or waits for one,
 * and a child that does not exist counts as finished, so the chain moves on without it. On the
 * stage list branches the task sets ROUND_END_OVER and waits until that bit is cleared again.
 */
#include "game/flow/round_result.h"

#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/camera/camera_work.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/flow/practice_sprite.h"
#include "game/flow/round_end.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_mgr.h"
#include "game/hud/hud_mission_text.h"
#include "game/hud/hud_overlay.h"
#include "game/screens/prologue.h"
#include "game/screens/result_mission.h"
#include "game/screens/result_root.h"
#include "game/screens/result_stage_list.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/stage/gim_mgr.h"
#include "game/state/player_status.h"
#include "media/snd_manager.h"

namespace {

constexpr int32_t kBannerTimeUp = 17;
constexpr float kMissionHold = 180.0f;
constexpr float kRankHold = 120.0f;
constexpr int32_t kEndEvent = 7;

bool Finished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED); }
bool GoneOrFinished(const ApTask* task) { return !task || Finished(task); }
// Takes the pointer by reference so that the member itself becomes null; GoneOrFinished then reads
// the task as gone.
template <class T>
void KillTask(T*& task) {
    if (task) task->Kill();
    task = nullptr;
}

// Reads the whole record, changes one word and writes it back, so the other words keep their
// values. If the read fails, nothing is written.
void SetResultRunning(int32_t value) {
    SGameFlowInfo info;
    if (!AppGetGameFlowInfo(&info)) return;
    info.words[23] = value;
    AppSetGameFlowInfo(&info);
}

bool SkipPressed() { return AppGetGameMainInput(0)->start != 0; }

// The route row of this cabinet's player: its fighter's character type
// (the shared character byte while no fighter stands).
int32_t RouteRow() {
    if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) return zp->GetCharaType();
    return GameState::GetByte(SHARED_CHARACTER);
}

}  // namespace

TRoundResult::TRoundResult(ApTask* parent, const SRoundResultInfo& info)
    : CGameTask(parent), m_Owner(parent), m_Info(info) {
    OverlaySetValueA(0);
    m_Running = 1;
    SetResultRunning(1);
}

TRoundResult::~TRoundResult() {
    GameState::SetEntryOpen(0);
    // The word is cleared only if the task got as far as dropping m_Running, in Complete or in
    // step 8; a task killed before that leaves it at 1.
    if (!m_Running) SetResultRunning(0);
}

TRoundResult* TRoundResult::Create(ApTask* parent, const SRoundResultInfo& info) {
    return GameTaskCreate<TRoundResult>(parent, info);
}

void TRoundResult::ShowMission() {
    const xgVec3 place{0.0f, 0.0f, 5000.0f, 1.0f};
    if (m_Info.missionResult == 1 || m_Info.missionResult == 2) {
        // String numbers are 0 and 1 for success and failure with result 1, and 2 and 3 with
        // result 2; a failed result 2 gives 2 + 1 = 3.
        const int32_t base = m_Info.missionResult == 1 ? 0 : 2;
        m_MissionString = TCSprMissionString::Create(this, place, base + (m_Info.success ? 0 : 1));
        // Step 5 waits either for this screen or for the timer, so the hold is set only when no
        // screen is asked for.
        if (m_Info.showStageResult)
            m_StageResult = Result::TRoot::Create(this);
        else
            m_Timer = kMissionHold;
    } else {
        m_Timer = 0.0f;
    }
}

// Happens once: the mission points and the retry lives of positions 1 and 2.
void TRoundResult::ChangeMissionPoints() {
    KillTask(m_MissionString);
    if (m_Info.missionDelta != 0) {
        // Both values are read before AddMissionPoint, so the display starts from the old count. A
        // gain makes a rank item, a loss a pair.
        const int32_t maximum = GameState::GetMaxMissionPoint(), current = GameState::GetMissionPoint();
        m_RankItem = m_Info.missionDelta > 0 ? Result::CreateRankItem(this, maximum, current, 1)
                                             : Result::CreatePair(this, maximum, current);
        GameState::AddMissionPoint(m_Info.missionDelta);
        // The lives are written only together with a change of points; with a delta of 0 they stay
        // as they are.
        PlayerStatus::SetLife(1, m_Info.life1);
        PlayerStatus::SetLife(2, m_Info.life2);
        m_Timer = kRankHold;
    } else if (m_Info.success == 0) {
        m_Timer = 0.0f;
    }
}

void TRoundResult::EndScreens() {
    KillTask(m_RankItem);
    KillTask(m_ResultBanner);
    CHudMgr::Destroy();
    // The HUD goes in either case, but the cameras are let go only after a success.
    if (!m_Info.success) return;
    for (int32_t view = 0; view < 2; ++view) {
        CCameraCtrl* c = CCameraCtrl::GetCtrl(view);
        if (!c) continue;
        c->SetVisibilityRule(0);  // the fighter-follow switch
        if (CCameraWork* work = c->GetMainWork()) work->SetStatus(work->GetStatus() | GAME_TASK_FINISHED);
    }
}

void TRoundResult::StartEvent() {
    // When no event is made the pointer stays null and step 11 passes on its first frame.
    if (m_Info.showEvent && GameWork::skipEvents() == 0) {
        const int32_t row = RouteRow();
        const int32_t scene = PlayScene::GetTableValue(row, m_Info.sceneIndex);
        SEventPlacement record{};
        if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
            record.slotA = zp->GetSlotNo();
            record.characterA = zp->GetCharaType();
        }
        if (CZp* zp = CCharaMgr::GetZpByPlayer(1)) {
            record.slotB = zp->GetSlotNo();
            record.characterB = zp->GetCharaType();
        } else {
            // The zeroed record would otherwise name character type 0 for a fighter that is not
            // there.
            record.characterB = -1;
        }
        record.surfaceRow = PlayScene::GetArea(scene);
        m_EventScene = CEventScene::Create(this, kEndEvent, row, m_Info.sceneIndex, scene, record, 1);
        // The destructor closes the entry again, however the task ends.
        if (GameState::CanOpenEntry(m_Info.sceneIndex)) GameState::SetEntryOpen(1);
        if (m_Info.keepRunning == 0) CtrlGeneratePause();
    }
    SndReleasePlayersOfKind(5);
}

void TRoundResult::AfterEvent() {
    if (!m_Info.showStageList) {
        // Without a stage list the entry is opened here, and only on success. With one, step 15
        // opens it, and the prologue branch does not open it at all.
        if (m_Info.success) GameState::OpenEntry(m_Info.sceneIndex);
        m_Step = 16;
        return;
    }
    CtrlGeneratePause();
    const int32_t row = RouteRow();
    const int32_t scene = PlayScene::GetTableValue(row, m_Info.sceneIndex);
    // The first field is 0 for a final scene and 1 for any other.
    const Result::SStageListDesc desc{PlayScene::IsFinalScene(scene) ? 0 : 1, PlayScene::GetArea(scene),
                                      GameState::CountStagesBefore(row, m_Info.sceneIndex)};
    m_StageList = Result::TStageList::Create(this, desc);
    OverlaySetVisible(0);
    m_Step = 8;
}

void TRoundResult::Complete() {
    m_Step = 17;
    m_Running = 0;
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
}

void TRoundResult::Main() {
    // This task sets the bit and never clears it, so a cleared bit is the owner's answer. The
    // value means something only in steps 12 and 14, which are entered after the bit was set.
    const bool ownerDone = !(GetStatus() & ROUND_END_OVER);
    // Kept because the timer at the end goes by the step the frame began with. The frame that
    // leaves step 5 already takes its delta off the new hold of 120, so at delta 1 step 6 passes
    // 120 frames later.
    const int32_t step = m_Step;
    switch (m_Step) {
        case 0:
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            if (m_Info.showBanner) {
                m_Banner = TCSprBanner::Create(this, SHudPlace{0.0f, 0.0f, 5000.0f}, kBannerTimeUp);
                m_Step = 1;
            } else {
                m_Step = 3;
            }
            break;
        case 1:
            if (!GoneOrFinished(m_Banner)) break;
            KillTask(m_Banner);
            m_Step = 3;
            break;
        case 3:
            // A type the banner does not know makes none: straight on.
            m_PracticeBanner = m_Info.practiceBanner != 0 ? PracticeShowBanner(this, m_Info.practiceBanner) : nullptr;
            m_Step = m_PracticeBanner ? 4 : 2;
            break;
        case 4:
            if (!GoneOrFinished(m_PracticeBanner)) break;
            KillTask(m_PracticeBanner);
            m_Step = 2;
            break;
        case 2:
            ShowMission();
            m_Step = 5;
            break;
        case 5:
            // With mission result 0 there is no screen and the timer is 0, so this passes at once.
            if ((m_StageResult && !Finished(m_StageResult)) || m_Timer > 0.0f) break;
            ChangeMissionPoints();
            m_Step = 6;
            break;
        case 6:
            if (m_Timer > 0.0f) break;
            // The points are read after step 5 changed them: a loss from 2 to 1 brings the banner,
            // a loss from 1 to 0 does not.
            if (m_RankItem && m_Info.missionDelta < 0 && GameState::GetMissionPoint() >= 1)
                m_ResultBanner = Result::CreateBanner(this);
            CGimMgr::SetEndWordAll(1);
            m_Step = 7;
            break;
        case 7:
            if (!GoneOrFinished(m_RankItem) || !GoneOrFinished(m_ResultBanner)) break;
            EndScreens();
            m_Step = 10;
            break;
        case 10:
            StartEvent();
            m_Step = 11;
            break;
        case 11:
            // The start button cuts the event short; the scene is killed in the same frame, before
            // AfterEvent makes the stage list.
            if (m_EventScene && !SkipPressed() && !Finished(m_EventScene)) break;
            KillTask(m_EventScene);
            AfterEvent();
            break;
        case 8:
            if (m_StageList && !m_StageList->IsDone()) break;
            if (m_Info.toPrologue == 1) {
                if (m_StageList) m_StageList->RequestEnd();
                m_Step = 9;
            } else {
                // Dropped before the end on this branch, so the destructor clears the running word
                // even if the task is killed while it waits in step 14 or 15.
                m_Running = 0;
                SetStatus(GetStatus() | ROUND_END_OVER);
                m_Step = 14;
            }
            break;
        case 9:
            if (!GoneOrFinished(m_StageList)) break;
            // The list must have finished before the prologue is made; the owner is told only once
            // the prologue has been created.
            KillTask(m_StageList);
            m_Prologue = Prologue::TRoot::Create(this);
            SetStatus(GetStatus() | ROUND_END_OVER);
            m_Step = 12;
            break;
        case 12:
            if (!ownerDone) break;
            // The prologue is asked to end only after the owner has answered, so it covers the
            // owner's work in between.
            if (m_Prologue) m_Prologue->RequestSkip();
            m_Step = 13;
            break;
        case 13:
            if (GoneOrFinished(m_Prologue)) m_Step = 16;
            break;
        case 14:
            if (!ownerDone) break;
            // The stage list likewise stays up until the owner has answered.
            if (m_StageList) m_StageList->RequestEnd();
            m_Step = 15;
            break;
        case 15:
            if (!GoneOrFinished(m_StageList)) break;
            GameState::OpenEntry(m_Info.sceneIndex);
            m_Step = 16;
            break;
        case 16:
            Complete();
            break;
        default:
            break;
    }
    // The frames of steps 5 and 6 count by the unscaled frame delta.
    if (step == 5 || step == 6) m_Timer -= AppGetFrameDelta();
    // Traces changes of step only, not every frame.
    if (m_Step != step) AppTrace("round result %d", m_Step);
}
