#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_vector.h"

class CScneAnim;
class ScneScene;

// Plays a table of steps over the entries of a CSprLayoutSet: each step
// shows one entry's animation (through a TLayoutSeqItem child) for a number
// of frames or to the animation's end, or shows nothing for a pause. The
// owner reads the running step (GetCurrent) to time its own events, polls
// GAME_TASK_FINISHED and kills the sequencer when done. The entries and
// steps belong to the owner and must outlive the sequencer.
class TLayoutSeq : public CGameTask {
public:
    struct SStep {
        int32_t entry;      // layout-set entry; -1 a pause that shows nothing
        int32_t animation;  // animation index
        int32_t duration;   // frames; -1 until the animation's last frame
    };

    // flags bit 0: start again at step 0 after the last step. entryCount,
    // when not negative, bounds the steps' entries: a table naming an entry
    // at or past it is refused with a message (null). Null for a null table
    // of steps.
    static TLayoutSeq* Create(ApTask* parent, CSprLayoutSet::SEntry* entries, const SStep* steps, int32_t stepCount,
                              int32_t flags, int32_t entryCount = -1);

    TLayoutSeq(ApTask* parent, CSprLayoutSet::SEntry* entries, const SStep* steps, int32_t stepCount, int32_t flags);
    void Main() override;
    void Draw() override {}

    int32_t GetState() const { return m_State; }  // 0 start, 1 running, 2 done
    int32_t GetCurrent() const { return m_Current; }
    int32_t GetStepCount() const { return m_StepCount; }
    float GetElapsed() const { return m_Elapsed; }
    int32_t GetDuration() const { return m_Duration; }
    ApTask* GetChild() const { return m_Child; }

private:
    void StartStep();
    bool StepIsOver() const;

    int32_t m_State = 0;
    CSprLayoutSet::SEntry* m_Entries = nullptr;
    const SStep* m_Steps = nullptr;
    int32_t m_Current = 0;
    int32_t m_StepCount = 0;
    float m_Elapsed = 0.0f;
    int32_t m_Duration = 0;
    ApTask* m_Child = nullptr;
    int32_t m_Flags = 0;
};

// Draws one layout-set entry on layer 13 with its matrix and advances its
// player by one update (scale 1.0) in the finish phase. The entry belongs to
// the sequencer's owner.
class TLayoutSeqItem : public CGameTask {
public:
    // The matrix is copied; null gives the identity.
    static TLayoutSeqItem* Create(ApTask* parent, const CSprLayoutSet::SEntry& entry, const xgMatrix* matrix);

    TLayoutSeqItem(ApTask* parent, const CSprLayoutSet::SEntry& entry, const xgMatrix* matrix);
    void Draw() override;
    void Finish() override;

    CScneAnim* GetPlayer() const { return m_Player; }
    const xgMatrix& GetMatrix() const { return m_Matrix; }

private:
    ScneScene* m_Scene = nullptr;
    CScneAnim* m_Player = nullptr;
    xgMatrix m_Matrix;
};
