/*
 * Drives the result after a play scene as one small state machine: state 0 waits for the shared
 * resource, 5 runs the panel and 6 is the end. Main calls Build once, and the scene kind picks
 * which panel it makes. Each step into state 6 also sets the finished bit.
 */
#include "game/screens/result_root.h"

#include "game/state/play_scene.h"
#include "game/state/play_stats.h"

namespace Result {

TRoot* TRoot::Create(ApTask* parent) { return GameTaskCreate<TRoot>(parent); }

TRoot::~TRoot() { StopCountSe(); }

void TRoot::Main() {
    if (m_State == 0) {
        if (!IsReady() && !IsRefused()) return;
        if (IsReady() && Build() == 1) {
            m_State = 5;
        } else {
            SetFinished(this);
            m_State = 6;
        }
        return;
    }
    if (m_State != 5) return;
    if (m_Panel && StartHeld(true)) m_Panel->SetFast();
    // A panel whose allocation failed counts as finished.
    if (!m_Panel || IsFinished(m_Panel)) {
        if (m_Panel) m_Panel->Kill();
        m_Panel = nullptr;
        SetFinished(this);
        m_State = 6;
    }
}

int TRoot::IsSpecialScene() { return PlayScene::IsCurrentNormal() ? 0 : 1; }

int TRoot::Build() { return IsSpecialScene() ? CreateSpecialPanel() : CreateScenePanel(); }

int TRoot::CreateScenePanel() {
    if (m_Panel) return 0;
    // The scene count itself is the index here, so the record read is the one after the counted
    // scenes; the stage list ends on the same index when the totals' type is -1.
    const SPlayStatsSceneRecord r = PlayStats::GetSceneRecord(PlayStats::GetSceneCount());
    m_Panel =
        GameTaskCreate<TScenePanel>(this, SPanelDesc{{r.lifeScore, r.timeBonus, r.bonusPoints, r.rankBonus, r.rank}});
    return 1;
}

int TRoot::CreateSpecialPanel() {
    if (m_Panel) return 0;
    const SPlayStatsSummary t = PlayStats::GetTotals();
    const int32_t kind = SpecialPanelKind(t.type);
    // Kind 0 has no panel, and the 0 returned makes Main finish the root in the same call.
    if (kind == 0) return 0;
    m_Panel = GameTaskCreate<TSpecialPanel>(this, SPanelDesc{{kind, t.value, t.target, t.score, t.clearBonus}});
    return 1;
}

}  // namespace Result
