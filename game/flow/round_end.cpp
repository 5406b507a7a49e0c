/*
 * Plays what follows a finished round as two step machines, one for a win and one for a loss, over
 * a shared base. Both show the round banner, then call WaitForEnd each frame until the win marks
 * have stood long enough and the beaten fighter has ended its motion. If the match goes on they
 * complete there; otherwise they add a match banner and music, then the win event or the defeat
 * voice. Banner, timer and step number live in the base, and each step sets the timer up for the
 * next. The owner reads progress from the status bits.
 */
#include "game/flow/round_end.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/camera/camera_view.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_overlay.h"
#include "game/machine/backup_mgr.h"
#include "game/screens/result_mission.h"
#include "game/screens/result_vs.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "game/state/game_state.h"
#include "graphics/xg_math.h"
#include "media/snd_manager.h"

namespace {

int32_t Own(int32_t offset) { return GameState::GetByte(offset); }

// A null task is not finished here; callers that accept a missing task test for null themselves.
bool Finished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED); }

void ShowBothFighters() {
    for (int32_t p = 0; p < 2; ++p)
        if (CZp* zp = CCharaMgr::GetZpByPlayer(p)) zp->SetVisible(1);
}

// The fighter-follow switch of a view's controller (its visibility rule).
void FollowOff(int32_t view) {
    if (CCameraCtrl* c = CCameraCtrl::GetCtrl(view)) c->SetVisibilityRule(0);
}

constexpr int32_t kBannerRoundWon = 14;
constexpr int32_t kBannerDraw = 19;
constexpr int32_t kBannerTimeUp = 17;
constexpr int32_t kBannerMatchWon = 18;
constexpr int32_t kBannerMatchLost = 4;
constexpr int32_t kBgmMatchWon = 28;
constexpr int32_t kBgmMatchLost = 10;
constexpr float kBannerHold = 120.0f;

// One row per stage id; EventPlace copies it into elements 12 to 14 of the event's matrix.
constexpr float kWinPlace[8][3] = {
    {0.0f, 0.0f, 0.0f},   {180.0f, -2.6f, -70.0f}, {130.0f, 0.0f, 0.0f},    {-39.0f, 0.0f, -65.0f},
    {34.0f, 0.0f, 66.0f}, {0.0f, 0.0f, 0.0f},      {-45.0f, 0.0f, -167.0f}, {0.0f, 0.0f, -167.0f},
};

// {voice number, frames in JP, frames elsewhere} by character type and variant.
constexpr int32_t kDefeatVoices[9][3][3] = {
    {{959, 192, 192}, {961, 264, 264}, {962, 264, 264}},    {{969, 168, 96}, {971, 258, 108}, {972, 132, 156}},
    {{979, 264, 264}, {980, 264, 264}, {981, 264, 264}},    {{989, 264, 264}, {991, 432, 432}, {992, 252, 252}},
    {{1001, 78, 78}, {1002, 132, 132}, {1003, 108, 108}},   {{1009, 252, 252}, {1010, 192, 192}, {1011, 228, 228}},
    {{1019, 174, 174}, {1021, 246, 246}, {1022, 132, 132}}, {{1031, 144, 144}, {1032, 126, 126}, {1033, 330, 330}},
    {{1044, 186, 168}, {1045, 228, 168}, {1046, 156, 150}},
};

}  // namespace

// --- TRoundEnd

TRoundEnd::TRoundEnd(ApTask* parent, const SRoundEndInfo& info) : CGameTask(parent), m_Info(info) {
    OverlaySetValueA(0);
}

TRoundEnd::~TRoundEnd() = default;

// Timers count in these units, not in calls: at frame delta 1 and time scale 0.5, a hold of 120
// lasts 240 frames.
float TRoundEnd::FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

bool TRoundEnd::SkipPressed() { return AppGetGameMainInput(0)->start != 0; }

void TRoundEnd::ShowBanner(int32_t kind) {
    KillBanner();
    m_Banner = TCSprBanner::Create(this, SHudPlace{0.0f, 0.0f, 5000.0f}, kind);
}

// Clearing the pointer matters as much as the kill: BannerGoneOrFinished takes null as done, and a
// stale pointer would be read on the next frame.
void TRoundEnd::KillBanner() {
    if (m_Banner) m_Banner->Kill();
    m_Banner = nullptr;
}

void TRoundEnd::KillEventScene() {
    if (m_EventScene) m_EventScene->Kill();
    m_EventScene = nullptr;
}

// A banner that could not be made counts as gone, so the performance goes on.
bool TRoundEnd::BannerGoneOrFinished() const { return !m_Banner || Finished(m_Banner); }

// Time up is tested before the draw, so a round that is both shows the time-up banner first;
// WaitForEnd brings the draw banner later.
void TRoundEnd::ShowRoundBanner() {
    if (m_Info.timeUp) {
        ShowBanner(kBannerTimeUp);
    } else if (m_Info.draw) {
        ShowBanner(kBannerDraw);
    } else {
        ShowBanner(kBannerRoundWon);
        CCameraView::SetFlagsOf(0, -1, 8);  // keep the current work
    }
}

bool TRoundEnd::WaitForEnd(CZp* watched, int32_t ownSide, const char* timeoutMessage) {
    const float step = FrameStep();
    // The values 2 and 3 are kept once seen, so a later change of the fighter's word cannot undo
    // them. Without a fighter the value stays 0 and the timeout below ends the wait.
    if (m_FighterEnd != 2 && m_FighterEnd != 3) m_FighterEnd = watched ? watched->GetEventWord() : 0;
    // Runs once, on the first frame the round banner is over; m_MarksShown keeps it from running
    // again.
    if (!m_MarksShown && BannerGoneOrFinished()) {
        KillBanner();
        const int32_t otherSide = 1 - ownSide;
        // Despite its name, ownSide is the side that won the round: TRoundWin passes 0 and
        // TRoundLose passes 1. The other side's count is refreshed only on a draw.
        HudSetWinCount(Own(SHARED_WINS0 + ownSide), ownSide);
        if (m_Info.draw) HudSetWinCount(Own(SHARED_WINS0 + otherSide), otherSide);
        m_MarksShown = 1;
        m_MarkTime = 0.0f;
        // A draw on time does not wait for any end motion; only the mark time still has to pass.
        if (m_Info.timeUp && m_Info.draw) m_FighterEnd = 2;
    }
    // The timer has run since step 1 began, so the round banner's time counts towards this limit.
    // The mark time is still required after a timeout.
    if (m_Timer >= ROUND_END_FIGHTER_WAIT) {
        m_Timer = 0.0f;
        m_FighterEnd = 2;
        KoPrintDebug("%s\n", timeoutMessage);
    }
    m_Timer += step;
    bool next = false;
    // The mark time is tested before it is advanced. With a step of 1, marks set on frame N let
    // this pass on frame N + 90, if the fighter has ended by then.
    if (m_MarkTime >= ROUND_END_MARK_WAIT && (m_FighterEnd == 2 || m_FighterEnd == 3)) {
        if (m_Info.timeUp && m_Info.draw) ShowBanner(kBannerDraw);
        next = true;
    }
    if (m_MarksShown) m_MarkTime += step;
    return next;
}

// The idle step must be a number without a case in the caller's Main (9 for the win, 7 for the
// loss), so that later calls do nothing until the task is killed.
void TRoundEnd::Complete(int32_t idleStep) {
    SetStatus(GetStatus() | GAME_TASK_FINISHED);
    m_Step = idleStep;
}

// --- TRoundWin

TRoundWin::TRoundWin(ApTask* parent, const SRoundEndInfo& info) : TRoundEnd(parent, info) {}

// CreateWinEvent turns see-through off and nothing else in this class turns it back on, so it is
// restored here even if the task is killed in the middle of the event.
TRoundWin::~TRoundWin() {
    CGimMgr::SetSeeThrough(1);
    AppSetTimeScale(1.0f);
}

TRoundWin* TRoundWin::Create(ApTask* parent, const SRoundEndInfo& info) {
    return GameTaskCreate<TRoundWin>(parent, info);
}

void TRoundWin::EventPlace(int32_t stage, float out[3]) {
    const float* row = kWinPlace[stage >= 0 && stage < 8 ? stage : 0];
    for (int32_t i = 0; i < 3; ++i) out[i] = row[i];
}

void TRoundWin::CreateWinEvent() {
    // An identity matrix whose last row takes the translation: stage 3 puts -39, 0, -65 into
    // elements 12 to 14.
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EventPlace(m_Info.stage, &placement[12]);
    if (CStageLight* light = PlayRootGetStageLight()) light->ApplyScene(m_Info.stage, 0);
    SEventPlacement record{};
    record.baseMatrix = placement;
    if (CZp* zp = CCharaMgr::GetZpByPlayer(0)) {
        record.slotA = zp->GetSlotNo();
        record.characterA = zp->GetCharaType();
    }
    if (CZp* zp = CCharaMgr::GetZpByPlayer(1)) {
        record.slotB = zp->GetSlotNo();
        record.characterB = zp->GetCharaType();
    } else {
        // The record starts zeroed and 0 is a valid character type, so a missing second fighter
        // needs -1 to be told apart.
        record.characterB = -1;
    }
    m_EventScene = CEventScene::CreateWin(this, m_Info.stage, 0, record, 1);
    if (CCameraCtrl* c = CCameraCtrl::GetCtrl(0)) c->SaveView();
    CGimMgr::SetSeeThrough(0);
}

// Picks one of three endings; a mission gain comes before the versus result, so with both set no
// result screen is made.
void TRoundWin::AfterEvent() {
    if (m_Info.missionGain) {
        // The item is given the points from before the gain, so it has to be made before
        // AddMissionPoint changes them.
        m_RankItem = Result::CreateRankItem(this, GameState::GetMaxMissionPoint(), GameState::GetMissionPoint(), 1);
        GameState::AddMissionPoint(1);
        m_Timer = kBannerHold;
        m_Step = 7;
    } else if (m_Info.showVersusResult) {
        // With a stage count of 2, an unlinked match gives b = 3 and passes 4 to the screen; a
        // linked one gives b = 2 and passes 3. The story stage id is looked up with b itself.
        const int32_t b = Own(SHARED_LINKED_MATCH) == 0 ? m_Info.stageCount + 1 : m_Info.stageCount;
        SGameFlowInfo flow;
        AppGetGameFlowInfo(&flow);
        const ResultVS::SParam param{b + 1, GameState::GetStoryStageId(flow.words[6], b), 1, 1, 0, 180.0f, 600.0f};
        m_VersusResult = ResultVS::TRoot::Create(this, &param);
        AppTrace("versus result");
        m_Step = 8;
    } else {
        Complete(9);
    }
}

void TRoundWin::Main() {
    const float step = FrameStep();
    switch (m_Step) {
        case 0:
            ShowRoundBanner();
            m_Timer = 0.0f;
            ShowBothFighters();
            FollowOff(0);
            FollowOff(1);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 1;
            break;
        case 1:
            // The fighter watched is the beaten one, here player 1; TRoundLose watches player 0.
            if (WaitForEnd(CCharaMgr::GetZpByPlayer(1), 0, "WIN TIMEOUT ERROR!!")) m_Step = 2;
            break;
        case 2:
            // After a draw on time this waits for the draw banner that WaitForEnd has just shown;
            // otherwise the banner is already gone and the step passes at once.
            if (!BannerGoneOrFinished()) break;
            if (!m_Info.matchOver) {
                Complete(9);
                break;
            }
            SndPlayBgm(kBgmMatchWon);
            ShowBanner(kBannerMatchWon);
            m_Timer = kBannerHold;
            m_Step = 3;
            break;
        case 3:
            if (m_Timer <= 0.0f) {
                KillBanner();
                KillEventScene();
                // The owner is told one frame before step 4 makes the win event.
                SetStatus(GetStatus() | ROUND_END_OVER);
                m_Step = 4;
            }
            m_Timer -= step;
            break;
        case 4:
            CreateWinEvent();
            m_Step = 5;
            break;
        case 5:
            // An event scene that could not be made counts as over.
            if (SkipPressed() || !m_EventScene || Finished(m_EventScene)) {
                m_Timer = 0.0f;
                m_Step = 6;
            }
            break;
        case 6:
            // The timer was set to 0 in step 5, so this runs on the next frame. AfterEvent may set
            // a new hold, and the line below already takes one step off it.
            if (m_Timer <= 0.0f) AfterEvent();
            m_Timer -= step;
            break;
        case 7:
            if (m_Timer <= 0.0f) Complete(9);
            m_Timer -= step;
            break;
        case 8:
            // Without a versus result screen nothing is left to wait for.
            if (!m_VersusResult || (m_VersusResult->GetStatus() & GAME_TASK_STARTED)) {
                // The event scene is kept until the result screen reports that it has started, so
                // the picture does not drop out between the two.
                KillEventScene();
                Complete(9);
            }
            break;
        default:
            break;
    }
}

// --- TRoundLose

TRoundLose::TRoundLose(ApTask* parent, const SRoundEndInfo& info) : TRoundEnd(parent, info) { ShowBothFighters(); }

TRoundLose* TRoundLose::Create(ApTask* parent, const SRoundEndInfo& info) {
    return GameTaskCreate<TRoundLose>(parent, info);
}

bool TRoundLose::DefeatVoice(int32_t type, int32_t variant, int32_t region, int32_t* number, int32_t* frames) {
    if (type < 0 || type > 8 || variant < 0 || variant > 2) return false;
    const int32_t* row = kDefeatVoices[type][variant];
    if (number) *number = row[0];
    // Type 1, variant 0 gives voice 969 with 168 frames in region 0 and 96 in any other.
    if (frames) *frames = region == 0 ? row[1] : row[2];
    return true;
}

void TRoundLose::PlayDefeatVoice() {
    CZp* own = CCharaMgr::GetZpByPlayer(0);
    const int32_t variant = xgRand(3);
    int32_t number = 0, frames = 0;
    if (!own || !DefeatVoice(own->GetCharaType(), variant, CBackupMgr::GetRegion(), &number, &frames)) {
        KoPrintDebug("no defeat voice for the own fighter\n");
        // A zero timer lets step 4 end on the next frame, so a missing voice does not hold up the
        // sequence.
        m_Timer = 0.0f;
        return;
    }
    SndPlayVoice(number);
    m_Timer = static_cast<float>(frames);
}

void TRoundLose::Main() {
    const float step = FrameStep();
    switch (m_Step) {
        case 0:
            ShowRoundBanner();
            m_Timer = 0.0f;
            m_Step = 1;
            ShowBothFighters();
            FollowOff(0);
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            break;
        case 1:
            if (WaitForEnd(CCharaMgr::GetZpByPlayer(0), 1, "LOSE TIMEOUT ERROR!!")) m_Step = 2;
            break;
        case 2:
            if (!BannerGoneOrFinished()) break;
            // The loss compares the opponent's wins with the match count itself and does not use
            // matchOver.
            if (Own(SHARED_WINS1) != GameState::GetMatchCount()) {
                Complete(7);
                break;
            }
            SndPlayBgm(kBgmMatchLost);
            ShowBanner(kBannerMatchLost);
            m_Timer = kBannerHold;
            m_Step = 3;
            break;
        case 3:
            if (m_Timer <= 0.0f) {
                // This sets the timer to the voice's length, so it must come before the
                // subtraction below. The match banner stays up while the voice plays.
                PlayDefeatVoice();
                m_Step = 4;
            }
            m_Timer -= step;
            break;
        case 4:
            // The start button works only here, during the voice; the banner hold of step 3 always
            // runs its full time.
            if (SkipPressed() || m_Timer <= 0.0f) {
                KillBanner();
                KillEventScene();
                SetStatus(GetStatus() | ROUND_END_OVER);
                m_Timer = 0.0f;
                m_Step = 6;
            }
            m_Timer -= step;
            break;
        case 6:
            // This timer counts upwards. Step 4 leaves it one step below zero, so with a step of 1
            // it is -1 on the first call and 0 on the second, which completes. The finished bit
            // thus comes later than the over bit.
            if (m_Timer >= 0.0f) Complete(7);
            m_Timer += step;
            break;
        default:
            break;
    }
}
