#pragma once

#include <cstdint>

#include "framework/ko_object.h"

class KoTaskSystem;

// Flag bits of ApTask.
constexpr uint32_t KO_TASK_KILLED = 0x80000000u;    // skipped by every phase; deleted by the next reap
constexpr uint32_t KO_TASK_UNLINKED = 0x40000000u;  // set by the reaper; the destructor leaves the links alone
constexpr uint32_t KO_TASK_SKIP_PREPARE = 0x08000000u;
constexpr uint32_t KO_TASK_SKIP_MAIN = 0x04000000u;
constexpr uint32_t KO_TASK_SKIP_FINISH = 0x02000000u;
constexpr uint32_t KO_TASK_SKIP_CHILD_PREPARE = 0x00800000u;
constexpr uint32_t KO_TASK_SKIP_CHILD_MAIN = 0x00400000u;
constexpr uint32_t KO_TASK_SKIP_CHILD_DRAW = 0x00200000u;
constexpr uint32_t KO_TASK_SKIP_CHILD_FINISH = 0x00100000u;
// Skips the task's own Draw and DrawAfter; the draw phase also holds it set
// while those run, so a nested DrawTree does not draw the task again.
constexpr uint32_t KO_TASK_SKIP_DRAW = 0x00008000u;
// Every skip bit: the flags of a task whose construction failed.
constexpr uint32_t KO_TASK_CONSTRUCT_FAILED_FLAGS = 0x0EF08000u;

// Phase numbers a task system holds while a pass runs (0 when idle).
constexpr uint32_t KO_TASK_PHASE_IDLE = 0;
constexpr uint32_t KO_TASK_PHASE_PREPARE = 1;
constexpr uint32_t KO_TASK_PHASE_MAIN = 2;
constexpr uint32_t KO_TASK_PHASE_DRAW = 3;
constexpr uint32_t KO_TASK_PHASE_FINISH = 4;
constexpr uint32_t KO_TASK_PHASE_REAP = 5;

// Node of a task tree (tag "TASK"). A task owns its children, kept in order
// of creation; a system owns its root tasks. Killing is only a mark: a killed
// task and its subtree are skipped by every phase from that moment on and are
// deleted by the next KoTaskSystem::Reap. Deleting a task directly deletes its
// whole subtree at once. Main thread only.
//
// Virtual slots, in order: destructor, deleting destructor, Prepare,
// PrepareAfter, Main, MainAfter, Draw, DrawAfter, Finish, FinishAfter,
// CanDelete, Query, Kill. Subclasses add theirs after these.
class ApTask : public KoObject {
public:
    // Root task: appended at the end of the system's root list with the
    // system's next id. A null system prints a warning and leaves the task
    // linked nowhere, with no id and the flags KO_TASK_CONSTRUCT_FAILED_FLAGS.
    explicit ApTask(KoTaskSystem* system);
    // Child task: appended at the end of the parent's child list, with the
    // parent's system and that system's next id. A null parent, or one that
    // failed construction itself, fails as above.
    explicit ApTask(ApTask* parent);
    // Unless the reaper unlinked the task, kills (when not yet killed) and
    // deletes every child, then takes the task out of its list.
    ~ApTask() override;

    // Phase steps; all empty. The "After" step runs after the children.
    virtual void Prepare();
    virtual void PrepareAfter();
    virtual void Main();
    virtual void MainAfter();
    virtual void Draw();
    virtual void DrawAfter();
    virtual void Finish();
    virtual void FinishAfter();
    // Consulted only by KoTaskSystem::ReapDeletable; nonzero means ready to go.
    virtual int CanDelete();
    virtual int Query();
    // Marks the task killed and nothing else. Overrides release what must go
    // at once and then call the base.
    virtual void Kill();

    // Depth-first search (a task before its children) of start and its
    // descendants, or with a null start of every root tree of this task's
    // system. FindById returns null when the task with the id is killed;
    // FindByIdAny returns it anyway.
    ApTask* FindById(int32_t id, ApTask* start = nullptr) const;
    ApTask* FindByIdAny(int32_t id, ApTask* start = nullptr) const;

    // Kill on every direct child, in order.
    void KillChildren();
    // For each child in order: its descendants first, then the child itself.
    // This task stays alive.
    void KillDescendants();

    // Draws this task and its subtree by the rules of the draw phase, with
    // guardMask in place of KO_TASK_SKIP_DRAW: a task holding any bit of the
    // mask is not drawn itself, and the mask is held set on a task while its
    // own Draw and DrawAfter run. Counts visits; the phase number is untouched.
    void DrawTree(uint32_t guardMask);

    int32_t GetId() const { return m_Id; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool IsKilled() const { return (m_Flags & KO_TASK_KILLED) != 0; }
    ApTask* GetFirstChild() const { return m_FirstChild; }
    ApTask* GetNext() const { return m_Next; }
    // The previous sibling; for the first task of a child list the parent;
    // for the first root task null.
    ApTask* GetLink() const { return m_Link; }
    ApTask* GetParent() const { return m_Parent; }
    KoTaskSystem* GetSystem() const { return m_System; }

private:
    friend class KoTaskSystem;

    void ConstructFailed(const char* message);
    void AppendTo(ApTask** head, ApTask* headOwner);
    void Unlink();

    int32_t m_Id = 0;
    uint32_t m_Flags = 0;
    ApTask* m_FirstChild = nullptr;
    ApTask* m_Next = nullptr;
    ApTask* m_Link = nullptr;
    ApTask* m_Parent = nullptr;
    KoTaskSystem* m_System = nullptr;
};

// Owner of a forest of root tasks and the runner of its phases (tag "BASE").
// Ids are serial over the system's whole life, from 1, never reused. A pass
// tolerates tasks that create or kill tasks while it runs: a killed task gets
// neither its children walked nor its After step; a task appended behind the
// current position of a list still to be walked is visited in the same pass.
// Passes allocate nothing.
class KoTaskSystem : public KoObject {
public:
    KoTaskSystem();
    // Kills every root that is not yet killed and deletes it with its subtree.
    ~KoTaskSystem() override;

    // Phases 1 to 4: Prepare/PrepareAfter, Main/MainAfter, Draw/DrawAfter,
    // Finish/FinishAfter over every live task. Without root tasks nothing
    // happens (visit count and phase keep their values).
    void ExecPrepare();
    void ExecMain();
    void ExecDraw();
    void ExecFinish();
    // Deletes every killed subtree bottom-up, children before parents; Kill
    // runs first on each task in it that was not yet killed.
    void Reap();
    // A reap that spares a killed subtree while CanDelete of any task in it
    // returns 0.
    void ReapDeletable();
    // Kill on every root task, killed ones included.
    void KillAll();

    ApTask* GetFirstRoot() const { return m_FirstRoot; }
    int32_t GetIdCounter() const { return m_IdCounter; }
    // Tasks visited by the running or last pass.
    uint32_t GetVisitCount() const { return m_VisitCount; }
    // KO_TASK_PHASE_*: 1 to 4 during a phase pass, 5 during a reap, else 0.
    uint32_t GetPhase() const { return m_Phase; }

private:
    friend class ApTask;
    struct PhaseRule;

    void RunPhase(uint32_t phase, const PhaseRule& rule);
    void WalkList(ApTask* task, const PhaseRule& rule);
    void Visit(ApTask* task, const PhaseRule& rule);
    // A reap pass (phase 5) over the root list with one of the two walks.
    void ReapRoots(void (KoTaskSystem::*reapTask)(ApTask*));
    void ReapTask(ApTask* task);
    void DestroySubtree(ApTask* task);
    void ReapDeletableTask(ApTask* task);

    int32_t m_IdCounter = 0;
    ApTask* m_FirstRoot = nullptr;
    uint32_t m_VisitCount = 0;
    uint32_t m_Phase = KO_TASK_PHASE_IDLE;
};
