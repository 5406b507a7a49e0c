/*
 * Plays the staff movie and closes the screen through a step counter: reset the fade, wait for the
 * bank, build, run, finished. While it runs, START or the movie's end selects one of two closing
 * parts. CheckEnd advances that part, starts the fade once it has played out, and reports the end
 * when the clock has passed the fade length. The constructor requests the bank and the destructor
 * releases it.
 */
#include "game/screens/staff_roll.h"

#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/movie_task.h"
#include "game/render/fade_mgr.h"
#include "game/screens/screen_links.h"
#include "game/sprite/scne_anim.h"

namespace Staff {

namespace {

constexpr int32_t kSkipItem = 0;
constexpr int32_t kEndItem = 1;
constexpr int32_t kTexListItem = 2;
constexpr int32_t kImageItem = 3;
constexpr int32_t kPriority = 1000;
constexpr int32_t kMovieRow = 0;

}  // namespace

TRoot::TRoot(ApTask* parent) : CGameTask(parent) {
    m_EndPart.Init();
    m_SkipPart.Init();
    CDataBank::Request("Staff::TRoot::TRoot(ApTask *)", kBank);
}

// Also runs for a task killed before Build; m_TexList is then still null and the delete does
// nothing.
TRoot::~TRoot() {
    delete m_TexList;
    m_TexList = nullptr;
    TMovieTask::Release(kMovieRow);
    CDataBank::Release("Staff::TRoot::~TRoot()", kBank);
    m_EndPart.Release();
    m_SkipPart.Release();
}

TRoot* TRoot::Create(ApTask* parent) { return GameTaskCreate<TRoot>(parent); }

void TRoot::Build() {
    // Settled can also mean refused, so readiness is tested again; the movie and the BGM start
    // either way.
    if (CDataBank::IsReady(kBank)) {
        m_TexList = SprNewTexList(kBank, kTexListItem, kImageItem, "Staff::TRoot");
        m_EndPart.Create(kBank, m_TexList, kEndItem, kPriority);
        m_SkipPart.Create(kBank, m_TexList, kSkipItem, kPriority);
    }
    TMovieTask::Play(kMovieRow, kMovie, 0, 0);
    TMovieTask::Begin(kMovieRow);
    // The stop comes before the BGM starts, so that it cannot cut the new BGM off.
    ScreenStopAll();
    ScreenPlayBgm(kBgm);
}

bool TRoot::CheckEnd() {
    CSprPart* part = m_SkipActive ? &m_SkipPart : m_EndActive ? &m_EndPart : nullptr;
    if (part) {
        part->Advance();
        // A part that could not be built counts as played out, so that the
        // screen still ends.
        const bool ended = !part->player || part->IsFinished();
        // m_EndRequested lets the fade start just once, although the part stays finished in the
        // following frames.
        if (!m_EndRequested && ended) {
            CFadeMgr::FadeOut(static_cast<int32_t>(kFadeFrames));
            m_EndRequested = 1;
            m_EndTime = m_Time;
        }
    }
    m_Time += ScreenFrameStep();
    // The step is added after the end time is taken. With a step of 1.0 and a request at time 200,
    // the requesting call sees 1, and the 91st call sees 91 > 90 and ends the screen.
    return m_EndRequested && m_Time - m_EndTime > kFadeFrames;
}

void TRoot::Main() {
    switch (m_Step) {
        case 0:
            CFadeMgr::Reset();
            m_Step = 1;
            return;
        case 1:
            // A refused bank (its message names it) leaves the movie without
            // the end and skip parts, which then count as played out.
            if (CDataBank::IsSettled(kBank)) m_Step = 2;
            return;
        case 2:
            Build();
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            m_Step = 3;
            return;
        case 3:
            m_LastMovieFrame = m_MovieFrame;
            m_MovieFrame = TMovieTask::GetFrame(kMovieRow);
            // Each flag blocks the other, so one closing part plays. START wins if it comes in the
            // frame the movie ends, and does nothing once the end part has begun.
            if (!m_EndActive && ScreenStartPressed()) {
                m_SkipActive = 1;
            } else if (!m_SkipActive && !TMovieTask::IsPlaying(kMovieRow)) {
                m_EndActive = 1;
            }
            if (CheckEnd()) {
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                m_Step = 4;
            }
            return;
        default:
            return;
    }
}

void TRoot::Draw() {
    // The parts exist from step 3 on. Drawing goes on in step 4, so the picture stays until the
    // task is deleted.
    if (m_Step < 3) return;
    if (m_SkipActive) m_SkipPart.Draw(nullptr);
    if (m_EndActive) m_EndPart.Draw(nullptr);
    if (AppGetScreenMode() == 1) ScreenDrawLetterbox();
}

}  // namespace Staff
