/*
 * Runs the continue countdown, the game-over banner and the ending sequence as three separate
 * tasks. Each is a step machine: Main runs the current m_Step, and waiting means returning without
 * changing it. Progress is reported through the started and finished status bits, and after
 * finishing a task sits in a step that has no case, so it idles. The ending drives its own
 * children by the same bits: it waits for one to finish, kills it and only then makes the next.
 */
#include "game/flow/after_game.h"

#include "game/app_frame_timer.h"
#include "game/app_test_settings.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/flow/game_main.h"
#include "game/hud/hud_banner.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/name_entry.h"
#include "game/screens/prologue.h"
#include "game/screens/screen_links.h"
#include "game/screens/staff_roll.h"
#include "game/sprite/scne_anim.h"
#include "game/state/game_state.h"
#include "graphics/xg_vector.h"

namespace {

constexpr int32_t kLayer2D = 13;
// Items 0 (frame) to 11 (the "few seconds left" caption); 12 and 13 the
// texture list and image.
constexpr int32_t kContinueFirst = 0;
constexpr int32_t kContinueLast = 11;
constexpr int32_t kFrameItem = 0;
constexpr int32_t kHurryItem = 11;
constexpr int32_t kContinuePriorities[13] = {4900, 4900, 4900, 4900, 4900, 4900, 4900,
                                             4900, 4900, 4900, 5000, 4900, 4900};
// These go to PayCostSingle as a code: a nonzero SHARED_MODE selects 1, zero selects 3.
constexpr int32_t kContinueVersusCost = 1;
constexpr int32_t kContinueStoryCost = 3;
constexpr int32_t kGameOverBanner = 13;
constexpr float kUnbuiltDigitFrames = 60.0f;

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }
// A null task counts as not finished, so a step polling a child that could not be made keeps
// waiting instead of reading through null.
bool Finished(const ApTask* task) { return task && (task->GetStatus() & GAME_TASK_FINISHED); }
void MarkStarted(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_STARTED); }
void MarkFinished(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }
bool StartPressed() { return AppGetGameMainInput(0)->start != 0; }

}  // namespace

// --- TGameContinue

TGameContinue::TGameContinue(ApTask* parent) : CGameTask(parent) {
    m_Digit = 9;
    ScreenSetLamp(0);
    CDataBank::Request("TGameContinue::TGameContinue(ApTask *)", kBank);
}

TGameContinue::~TGameContinue() { CDataBank::Release("TGameContinue::~TGameContinue()", kBank); }

TGameContinue* TGameContinue::Create(ApTask* parent) { return GameTaskCreate<TGameContinue>(parent); }

void TGameContinue::Build() {
    m_Layout.Load(CSprLayoutSet::Range(kBank, kContinueFirst, kContinueLast, 12, 13, kContinuePriorities));
    // The digits play once; the frame and the caption loop.
    for (int32_t digit = 0; digit <= 9; ++digit)
        if (CScneAnim* player = m_Layout.GetPlayer(DigitItem(digit))) player->SetLoop(false);
}

// Digits therefore advance by calls to Main, while the fallback for a missing digit uses scaled
// clock time. The qualified calls run ScnePlayer's own versions even if CScneAnim overrides them.
void TGameContinue::AdvanceItem(int32_t item) {
    // One frame a step, whatever the frame's length.
    if (CScneAnim* player = m_Layout.GetPlayer(item)) {
        player->ScnePlayer::Update(1.0f);
        player->ScnePlayer::Draw(false);
    }
}

void TGameContinue::EndCountdown() {
    MarkFinished(this);
    m_Step = 4;
}

void TGameContinue::Main() {
    switch (m_Step) {
        case 0:
            // A refused bank (its message names it) leaves the countdown
            // without its pictures: the digits are still spoken a second
            // each, START still continues, and zero still ends it.
            if (!CDataBank::IsReady(kBank) && !CDataBank::IsRefused(kBank)) return;
            if (CDataBank::IsReady(kBank)) Build();
            ScreenPlayVoice(kOpeningVoice);
            m_Timer = 60.0f;
            MarkStarted(this);
            m_Step = 1;
            return;
        case 1:
            // The test comes before the subtraction: with a step of 1.0 the timer falls from 60 to
            // 0 in 60 calls, and the next one speaks the 9 and opens the countdown.
            if (m_Timer <= 0.0f) {
                ScreenPlayVoice(DigitVoice(m_Digit));
                m_Step = 2;
            }
            m_Timer -= FrameStep();
            return;
        case 2:
            Countdown();
            return;
        case 3:
            // Countdown enters this step with the timer at 0, so the first pass already ends the
            // task. SHARED_CONTINUE was set before that, which tells a paid continue from a
            // countdown that ran out.
            if (StartPressed() || m_Timer <= 0.0f) {
                EndCountdown();
                return;
            }
            m_Timer -= FrameStep();
            return;
        default:
            return;
    }
}

// One pass of the countdown. Payment is tried first, so a paid START returns before a trigger or
// pedal can lower the digit. The sound follows the button check, so a digit reached by a press is
// spoken in the same pass, while one reached by playing out is spoken in the next.
void TGameContinue::Countdown() {
    const SNetInput* input = AppGetGameMainInput(0);
    if (input->start) {
        const int32_t code = GameState::GetByte(SHARED_MODE) ? kContinueVersusCost : kContinueStoryCost;
        if (CCreditMgr::PayCostSingle(code)) {
            GameState::SetByte(SHARED_CONTINUE, 1);
            ScreenPlaySystemSe(kPaidSe);
            m_Timer = 0.0f;
            ScreenSetLamp(10);
            m_Step = 3;
            return;
        }
        // Not paid: the countdown goes on.
    }
    // Presses hurry the count only from 6 down; 9, 8 and 7 have to play out. A press at 6 moves to
    // 5, and one at 1 ends the countdown at once without showing 0. The test is <= 0 because a
    // press while 0 is showing gives -1.
    if ((input->trigger || input->pedalLeft || input->pedalRight) && m_Digit <= 6) {
        m_SpeakDigit = 1;
        m_Timer = 0.0f;
        if (--m_Digit <= 0) {
            EndCountdown();
            return;
        }
    }
    AdvanceItem(kFrameItem);
    AdvanceItem(kHurryItem);
    AdvanceItem(DigitItem(m_Digit));
    if (m_SpeakDigit) {
        ScreenPlaySe(kDigitSe);
        ScreenPlayVoice(DigitVoice(m_Digit));
        m_SpeakDigit = 0;
    }
    const CScneAnim* digit = m_Layout.GetPlayer(DigitItem(m_Digit));
    // A digit that could not be built lasts a second on the clock.
    bool playedOut = false;
    if (digit) {
        playedOut = digit->GetFrame() >= static_cast<float>(digit->GetLastFrame());
    } else {
        m_Timer += FrameStep();
        playedOut = m_Timer >= kUnbuiltDigitFrames;
    }
    // Left to run, 0 is shown in full before the end. Clearing the timer gives the next digit a
    // full wait if it has no player.
    if (playedOut) {
        m_Timer = 0.0f;
        if (m_Digit == 0) {
            EndCountdown();
            return;
        }
        --m_Digit;
        m_SpeakDigit = 1;
    }
    // A changed credit text restarts the count at 9, overriding a step down made just above. The
    // digit players must be rewound, because those already shown stand at their last frame and
    // would count as played out at once.
    if (CCreditMgr::IsCreditTextChanged()) {
        m_Digit = 9;
        m_SpeakDigit = 1;
        m_Timer = 0.0f;
        for (int32_t d = 0; d <= 9; ++d)
            if (CScneAnim* player = m_Layout.GetPlayer(DigitItem(d))) {
                player->SetFrame(0.0f);
                player->SetLoop(false);
            }
    }
}

// The opening step shows the frame alone; the digit joins in step 2 and the caption once the digit
// is 5 or less. Drawing does not advance the animations.
void TGameContinue::Draw() {
    if (m_Step != 1 && m_Step != 2) return;
    if (!CRenderLayerMgr::Select(kLayer2D)) return;
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    auto draw = [&](int32_t item) {
        if (CScneAnim* player = m_Layout.GetPlayer(item)) player->Draw(&identity);
    };
    draw(kFrameItem);
    if (m_Step != 2) return;
    if (m_Digit <= 5) draw(kHurryItem);
    draw(DigitItem(m_Digit));
}

// --- TGameOver

TGameOver::TGameOver(ApTask* parent, int32_t releaseBank) : CGameTask(parent), m_ReleaseBank(releaseBank) {}

TGameOver* TGameOver::Create(ApTask* parent, int32_t releaseBank) {
    return GameTaskCreate<TGameOver>(parent, releaseBank);
}

void TGameOver::Main() {
    switch (m_Step) {
        case 0:
            if (m_ReleaseBank) {
                CDataBank::Release("void TGameOver::Main()", TGameContinue::kBank);
                CJobQue::Flush();
            }
            m_NextStep = 9;
            MarkStarted(this);
            m_Step = 1;
            return;
        case 1:
            // The banner waits for the fade to be done; m_NextStep holds 9, the step that creates
            // it.
            if (CFadeMgr::IsDone()) m_Step = m_NextStep;
            return;
        case 9:
            m_Banner = TCSprBanner::Create(this, SHudPlace{0.0f, 0.0f, 0.0f}, kGameOverBanner);
            m_Timer = 0.0f;
            m_Step = 10;
            return;
        case 10:
            // Time or START ends the screen, whichever comes first. Moving on to step 11 ensures
            // EndPlay is called once.
            if (m_Timer >= kShowFrames || StartPressed()) {
                CBackupMgr::EndPlay();
                if (m_Banner) m_Banner->Kill();
                m_Banner = nullptr;
                MarkFinished(this);
                m_Step = 11;
                return;
            }
            m_Timer += FrameStep();
            return;
        default:
            return;
    }
}

// --- TGameEnding

TGameEnding::TGameEnding(ApTask* parent) : CGameTask(parent) {}

TGameEnding* TGameEnding::Create(ApTask* parent) { return GameTaskCreate<TGameEnding>(parent); }

// The step changes only on success. On failure the caller's step runs again, so both calling steps
// must tolerate being repeated.
void TGameEnding::StartStaffRoll() {
    m_StaffRoll = Staff::TRoot::Create(this);
    // A staff roll that could not be made is tried again next frame.
    if (!m_StaffRoll) return;
    m_Step = 2;
    AppTrace("ending staff roll");
}

void TGameEnding::Main() {
    switch (m_Step) {
        case 0:
            MarkStarted(this);
            if (GameState::GetByte(SHARED_PLAY_KIND) != 0) {
                // Versus and challenge play have no epilogue.
                StartStaffRoll();
            } else {
                // One that could not be made is tried again next frame.
                m_Epilogue = TEpilogue::Create(this);
                if (m_Epilogue) m_Step = 1;
            }
            return;
        case 1:
            // The null test matters on a retry: the epilogue is already killed and cleared, and
            // without it Finished would return false for null and the ending would stay here.
            if (m_Epilogue && !Finished(m_Epilogue)) return;
            if (m_Epilogue) m_Epilogue->Kill();
            m_Epilogue = nullptr;
            StartStaffRoll();
            return;
        case 2:
            if (!Finished(m_StaffRoll)) return;
            m_StaffRoll->Kill();
            m_StaffRoll = nullptr;
            m_NameEntry = NameEntry::TRoot::Create(this);
            m_Step = 3;
            AppTrace("ending name entry");
            return;
        case 3:
            // Makes up for a failed creation in step 2, trying again each frame until a name entry
            // exists.
            if (!m_NameEntry) m_NameEntry = NameEntry::TRoot::Create(this);
            if (!Finished(m_NameEntry)) return;
            m_NameEntry->Kill();
            m_NameEntry = nullptr;
            MarkFinished(this);
            m_Step = 5;
            return;
        default:
            return;
    }
}
