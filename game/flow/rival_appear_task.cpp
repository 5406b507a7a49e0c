/*
 * Runs the rival appearance screen as a small state machine and ties it to the link through one
 * global pointer. The constructor sets that pointer, an incoming request goes through it to the
 * task, and Main reads the resulting flag while it sends its own packets. The owner follows
 * progress through the started, shown and finished status bits.
 */
#include "game/flow/rival_appear_task.h"

#include "game/app_test_settings.h"
#include "game/net/network_mgr.h"
#include "game/render/fade_mgr.h"
#include "game/screens/rival_appear.h"
#include "game/state/game_state.h"

namespace {

TRivalAppearTask* g_RivalAppearTask = nullptr;

}  // namespace

void RivalAppearTaskRequest() {
    if (!g_RivalAppearTask) return;
    // The request can come again while the flag is set, so only the first one is traced.
    if (!g_RivalAppearTask->HasPeerRequest()) AppTrace("rival appear request");
    g_RivalAppearTask->SetPeerRequest();
}

TRivalAppearTask::TRivalAppearTask(ApTask* parent) : CGameTask(parent) { g_RivalAppearTask = this; }

TRivalAppearTask::~TRivalAppearTask() {
    // If a newer task has taken the pointer over, the older one must leave it alone, or requests
    // would no longer reach the newer task.
    if (g_RivalAppearTask == this) g_RivalAppearTask = nullptr;
}

TRivalAppearTask* TRivalAppearTask::Create(ApTask* parent) { return GameTaskCreate<TRivalAppearTask>(parent); }

TRivalAppearTask* TRivalAppearTask::Get() { return g_RivalAppearTask; }

void TRivalAppearTask::SetStep(int32_t step) {
    AppTrace("rival appear %d", step);
    m_Step = step;
}

int32_t TRivalAppearTask::ModePairCode(int32_t own, int32_t peer) {
    if ((own != 0 && own != 1) || (peer != 0 && peer != 1)) return -1;
    // Own 1 with peer 0 gives 0 + 1 = 1; own 0 with peer 0 gives 2 + 1 = 3.
    return (own == 1 ? 0 : 2) + (peer == 1 ? 0 : 1);
}

void TRivalAppearTask::Main() {
    switch (m_Step) {
        case 0: {
            // The backup manager's bookkeeping hook for the pair of modes
            // keeps nothing.
            (void)ModePairCode(GameState::GetByte(SHARED_MODE), GameState::GetPeerByte(SHARED_MODE));
            CFadeMgr::Reset();
            // A screen that could not be made is tried again next frame.
            m_Screen = RivalAppear::TRoot::Create(this);
            if (!m_Screen) return;
            SetStatus(GetStatus() | GAME_TASK_STARTED);
            SetStep(1);
            return;
        }
        case 1:
            if (m_Screen->IsPastIntro()) SetStep(2);
            return;
        case 2:
            NetSendType22();
            // The packet goes out before this test, so it is sent at least once even if the
            // request came during the intro. Without a request the counter is 1 on the first frame
            // and 2 on the second, which ends the wait.
            if (m_PeerRequest || ++m_Counter >= 2) {
                m_Screen->RequestEnd();
                SetStep(3);
            }
            return;
        case 3:
            if (m_Screen->IsEnding()) SetStatus(GetStatus() | kShown);
            if (m_Screen->GetStatus() & GAME_TASK_FINISHED) {
                m_Screen->Kill();
                m_Screen = nullptr;
                SetStatus(GetStatus() | GAME_TASK_FINISHED);
                SetStep(4);
            }
            return;
        default:
            return;
    }
}
