/*
 * Plays a table of steps as a task: each step change rewinds the shown entry's player and creates
 * a child task that draws it, and the child is killed when the step is over. The sequencer never
 * advances a player itself; the child does that in its finish phase, so a step that runs to its
 * animation's end needs its child alive. Both reach the player through the owner's entries.
 */
#include "game/sprite/layout_seq.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_anim.h"

TLayoutSeq* TLayoutSeq::Create(ApTask* parent, CSprLayoutSet::SEntry* entries, const SStep* steps, int32_t stepCount,
                               int32_t flags, int32_t entryCount) {
    if (!steps && stepCount > 0) {
        KoPrintError("[TLayoutSeq] no step table: not created\n");
        return nullptr;
    }
    for (int32_t i = 0; i < stepCount; ++i) {
        const int32_t entry = steps[i].entry;
        // A negative entry is a pause and passes even without entries. An entryCount of 4 accepts
        // 0 to 3; a negative one leaves the upper bound unchecked.
        if (entry >= 0 && (!entries || (entryCount >= 0 && entry >= entryCount))) {
            KoPrintError("[TLayoutSeq] step %d shows entry %d of %d: not created\n", i, entry, entryCount);
            return nullptr;
        }
    }
    return GameTaskCreate<TLayoutSeq>(parent, entries, steps, stepCount, flags);
}

TLayoutSeq::TLayoutSeq(ApTask* parent, CSprLayoutSet::SEntry* entries, const SStep* steps, int32_t stepCount,
                       int32_t flags)
    : CGameTask(parent), m_Entries(entries), m_Steps(steps), m_StepCount(stepCount), m_Flags(flags) {}

void TLayoutSeq::StartStep() {
    const SStep& step = m_Steps[m_Current];
    CScneAnim* player = step.entry >= 0 ? m_Entries[step.entry].player : nullptr;
    m_Elapsed = 0.0f;
    if (!player) {
        // A pause, or an entry its set could not build: time alone ends it,
        // and a pause "to its animation's end" has none, so it ends at once.
        m_Duration = step.duration < 0 ? 0 : step.duration;
        return;
    }
    player->ScnePlayer::SetAnimation(step.animation);
    m_Duration = step.duration < 0 ? -1 : step.duration;
    // The table may show an entry twice, and its player may still stand on its last frame; without
    // the rewind a step to the end would be over at once.
    player->ScnePlayer::SetFrame(0.0f);
    player->ScnePlayer::SetLoop(false);
    m_Child = TLayoutSeqItem::Create(this, m_Entries[step.entry], nullptr);
}

bool TLayoutSeq::StepIsOver() const {
    if (m_Duration >= 0) return m_Elapsed >= static_cast<float>(m_Duration);
    // StartStep stores -1 only when it found a player, so neither the entry index nor the pointer
    // needs a check here.
    const CScneAnim* player = m_Entries[m_Steps[m_Current].entry].player;
    return player->GetFrame() >= static_cast<float>(player->GetLastFrame());
}

void TLayoutSeq::Main() {
    if (m_State == 2) return;
    if (m_State == 0) {
        SetStatus(GetStatus() | GAME_TASK_STARTED);
        m_State = 1;
        // Leaves before StartStep, which would read step 0 of an empty table.
        if (m_StepCount <= 0) {
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_State = 2;
            return;
        }
        StartStep();
    }
    if (StepIsOver()) {
        if (m_Child) m_Child->Kill();
        m_Child = nullptr;
        if (m_Current + 1 < m_StepCount) {
            ++m_Current;
            StartStep();
        } else if (m_Flags & 1) {
            m_Current = 0;
            StartStep();
        } else {
            SetStatus(GetStatus() | GAME_TASK_FINISHED);
            m_Current = m_StepCount;
            m_State = 2;
        }
    }
    // Added after the test: with a delta of 1, a 10-frame step started in one call is found over
    // ten calls later.
    m_Elapsed += AppGetFrameDelta() * AppGetTimeScale();
}

TLayoutSeqItem* TLayoutSeqItem::Create(ApTask* parent, const CSprLayoutSet::SEntry& entry, const xgMatrix* matrix) {
    return GameTaskCreate<TLayoutSeqItem>(parent, entry, matrix);
}

TLayoutSeqItem::TLayoutSeqItem(ApTask* parent, const CSprLayoutSet::SEntry& entry, const xgMatrix* matrix)
    : CGameTask(parent), m_Scene(entry.scene), m_Player(entry.player) {
    if (matrix)
        m_Matrix = *matrix;
    else
        xgMatrixIdentity(&m_Matrix);
}

void TLayoutSeqItem::Draw() {
    if (!m_Player) return;
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    m_Player->Draw(&m_Matrix);
}

void TLayoutSeqItem::Finish() {
    if (!m_Player) return;
    // Update must come first, so that the base player's Draw evaluates the parts at the new frame
    // for the next Draw.
    m_Player->Update(1.0f);
    m_Player->ScnePlayer::Draw(false);
}
