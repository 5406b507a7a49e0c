#include "framework/ko_task.h"

#include "framework/ko_print.h"

// What one phase pass calls and which flag bits steer it.
struct KoTaskSystem::PhaseRule {
    uint32_t skipSelf;      // the task's own steps are skipped
    uint32_t skipChildren;  // its child list is not walked
    void (ApTask::*before)();
    void (ApTask::*after)();
    uint32_t guard;  // held set on the task while its own steps run (draw only)
};

namespace {

ApTask* SearchSubtree(ApTask* task, int32_t id) {
    if (task->GetId() == id) return task;
    for (ApTask* child = task->GetFirstChild(); child; child = child->GetNext()) {
        if (ApTask* found = SearchSubtree(child, id)) return found;
    }
    return nullptr;
}

bool SubtreeCanDelete(ApTask* task) {
    if (!task->CanDelete()) return false;
    for (ApTask* child = task->GetFirstChild(); child; child = child->GetNext()) {
        if (!SubtreeCanDelete(child)) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// ApTask

ApTask::ApTask(KoTaskSystem* system) {
    SetTag("TASK");
    if (!system) {
        ConstructFailed("task system must not be 0.\n");
        return;
    }
    m_System = system;
    m_Id = ++system->m_IdCounter;
    AppendTo(&system->m_FirstRoot, nullptr);
}

ApTask::ApTask(ApTask* parent) {
    SetTag("TASK");
    if (!parent) {
        ConstructFailed("task parent must not be 0.\n");
        return;
    }
    // A parent that failed construction belongs to no system; its child
    // cannot take an id either and fails the same way.
    if (!parent->m_System) {
        ConstructFailed("task system must not be 0.\n");
        return;
    }
    m_Parent = parent;
    m_System = parent->m_System;
    m_Id = ++m_System->m_IdCounter;
    AppendTo(&parent->m_FirstChild, parent);
}

ApTask::~ApTask() {
    // The reaper has already unlinked the task and deleted its children.
    if (m_Flags & KO_TASK_UNLINKED) return;
    for (ApTask* child = m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        if (!child->IsKilled()) child->Kill();
        delete child;
        child = next;
    }
    Unlink();
}

void ApTask::ConstructFailed(const char* message) {
    KoPrintWarning("%s", message);
    m_Flags = KO_TASK_CONSTRUCT_FAILED_FLAGS;
}

void ApTask::AppendTo(ApTask** head, ApTask* headOwner) {
    if (!*head) {
        *head = this;
        m_Link = headOwner;
        return;
    }
    ApTask* last = *head;
    while (last->m_Next) last = last->m_Next;
    last->m_Next = this;
    m_Link = last;
}

void ApTask::Unlink() {
    if (!m_Link) {
        // First root, or a task that was never linked.
        if (m_System && m_System->m_FirstRoot == this) m_System->m_FirstRoot = m_Next;
    } else if (m_Link == m_Parent) {
        m_Parent->m_FirstChild = m_Next;
    } else {
        m_Link->m_Next = m_Next;
    }
    // The follower's link must not keep pointing at this task, whichever
    // list head or sibling it now follows.
    if (m_Next) m_Next->m_Link = m_Link;
    m_Next = nullptr;
    m_Link = nullptr;
}

void ApTask::Prepare() {}
void ApTask::PrepareAfter() {}
void ApTask::Main() {}
void ApTask::MainAfter() {}
void ApTask::Draw() {}
void ApTask::DrawAfter() {}
void ApTask::Finish() {}
void ApTask::FinishAfter() {}
int ApTask::CanDelete() { return 1; }
int ApTask::Query() { return 0; }
void ApTask::Kill() { m_Flags |= KO_TASK_KILLED; }

ApTask* ApTask::FindByIdAny(int32_t id, ApTask* start) const {
    if (start) return SearchSubtree(start, id);
    if (!m_System) return nullptr;
    for (ApTask* root = m_System->m_FirstRoot; root; root = root->m_Next) {
        if (ApTask* found = SearchSubtree(root, id)) return found;
    }
    return nullptr;
}

ApTask* ApTask::FindById(int32_t id, ApTask* start) const {
    ApTask* found = FindByIdAny(id, start);
    return found && !found->IsKilled() ? found : nullptr;
}

void ApTask::KillChildren() {
    for (ApTask* child = m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        child->Kill();
        child = next;
    }
}

void ApTask::KillDescendants() {
    for (ApTask* child = m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        child->KillDescendants();
        child->Kill();
        child = next;
    }
}

void ApTask::DrawTree(uint32_t guardMask) {
    // A task that failed construction belongs to no system and is never drawn.
    if (!m_System) return;
    const KoTaskSystem::PhaseRule rule{guardMask, KO_TASK_SKIP_CHILD_DRAW, &ApTask::Draw, &ApTask::DrawAfter,
                                       guardMask};
    m_System->Visit(this, rule);
}

// ---------------------------------------------------------------------------
// KoTaskSystem

KoTaskSystem::KoTaskSystem() = default;

KoTaskSystem::~KoTaskSystem() {
    for (ApTask* root = m_FirstRoot; root;) {
        ApTask* next = root->m_Next;
        if (!root->IsKilled()) root->Kill();
        delete root;
        root = next;
    }
}

void KoTaskSystem::ExecPrepare() {
    static constexpr PhaseRule rule{KO_TASK_SKIP_PREPARE, KO_TASK_SKIP_CHILD_PREPARE, &ApTask::Prepare,
                                    &ApTask::PrepareAfter, 0};
    RunPhase(KO_TASK_PHASE_PREPARE, rule);
}

void KoTaskSystem::ExecMain() {
    static constexpr PhaseRule rule{KO_TASK_SKIP_MAIN, KO_TASK_SKIP_CHILD_MAIN, &ApTask::Main, &ApTask::MainAfter, 0};
    RunPhase(KO_TASK_PHASE_MAIN, rule);
}

void KoTaskSystem::ExecDraw() {
    static constexpr PhaseRule rule{KO_TASK_SKIP_DRAW, KO_TASK_SKIP_CHILD_DRAW, &ApTask::Draw, &ApTask::DrawAfter,
                                    KO_TASK_SKIP_DRAW};
    RunPhase(KO_TASK_PHASE_DRAW, rule);
}

void KoTaskSystem::ExecFinish() {
    static constexpr PhaseRule rule{KO_TASK_SKIP_FINISH, KO_TASK_SKIP_CHILD_FINISH, &ApTask::Finish,
                                    &ApTask::FinishAfter, 0};
    RunPhase(KO_TASK_PHASE_FINISH, rule);
}

void KoTaskSystem::RunPhase(uint32_t phase, const PhaseRule& rule) {
    if (!m_FirstRoot) return;
    m_VisitCount = 0;
    m_Phase = phase;
    WalkList(m_FirstRoot, rule);
    m_Phase = KO_TASK_PHASE_IDLE;
}

void KoTaskSystem::WalkList(ApTask* task, const PhaseRule& rule) {
    while (task) {
        Visit(task, rule);
        // Read only now: the task may have appended siblings behind itself.
        task = task->m_Next;
    }
}

void KoTaskSystem::Visit(ApTask* task, const PhaseRule& rule) {
    ++m_VisitCount;
    const uint32_t flags = task->m_Flags;
    if (flags & KO_TASK_KILLED) return;

    if (flags & rule.skipSelf) {
        if (task->m_FirstChild && !(flags & rule.skipChildren)) WalkList(task->m_FirstChild, rule);
        return;
    }

    task->m_Flags |= rule.guard;
    (task->*rule.before)();
    task->m_Flags &= ~rule.guard;

    // Flags and children are read again: the step may have killed the task,
    // set skip bits or created children.
    if (task->m_FirstChild && !(task->m_Flags & (KO_TASK_KILLED | rule.skipChildren))) {
        WalkList(task->m_FirstChild, rule);
    }
    if (task->m_Flags & KO_TASK_KILLED) return;

    task->m_Flags |= rule.guard;
    (task->*rule.after)();
    task->m_Flags &= ~rule.guard;
}

void KoTaskSystem::ReapRoots(void (KoTaskSystem::*reapTask)(ApTask*)) {
    m_VisitCount = 0;
    m_Phase = KO_TASK_PHASE_REAP;
    // The next root is read first: the reap may delete the current one.
    for (ApTask* root = m_FirstRoot; root;) {
        ApTask* next = root->m_Next;
        (this->*reapTask)(root);
        root = next;
    }
    m_Phase = KO_TASK_PHASE_IDLE;
}

void KoTaskSystem::Reap() { ReapRoots(&KoTaskSystem::ReapTask); }

void KoTaskSystem::ReapTask(ApTask* task) {
    ++m_VisitCount;
    if (task->IsKilled()) {
        DestroySubtree(task);
        return;
    }
    for (ApTask* child = task->m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        ReapTask(child);
        child = next;
    }
}

void KoTaskSystem::DestroySubtree(ApTask* task) {
    for (ApTask* child = task->m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        if (!child->IsKilled()) child->Kill();
        DestroySubtree(child);
        child = next;
    }
    task->Unlink();
    task->m_FirstChild = nullptr;
    task->m_Flags |= KO_TASK_UNLINKED;
    delete task;
}

void KoTaskSystem::ReapDeletable() { ReapRoots(&KoTaskSystem::ReapDeletableTask); }

void KoTaskSystem::ReapDeletableTask(ApTask* task) {
    ++m_VisitCount;
    if (task->IsKilled()) {
        // Its destructor deletes the subtree; otherwise it waits for a later reap.
        if (SubtreeCanDelete(task)) delete task;
        return;
    }
    for (ApTask* child = task->m_FirstChild; child;) {
        ApTask* next = child->m_Next;
        ReapDeletableTask(child);
        child = next;
    }
}

void KoTaskSystem::KillAll() {
    for (ApTask* root = m_FirstRoot; root;) {
        ApTask* next = root->m_Next;
        root->Kill();
        root = next;
    }
}
