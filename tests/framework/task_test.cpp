/*
 * Drives a tree of tasks through the passes of KoTaskSystem and compares the exact order of
 * virtual calls with an expected log. LogTask writes each call to a shared log and may run a hook
 * that changes the tree or its flags in the middle of a pass. Tasks are made with new and then
 * belong to their system or parent; Kill only marks them, and a later reap, a delete of an
 * ancestor or the end of the system frees them. One parameterised suite repeats the walking rules
 * for four phases, and the other tests cover drawing, reaping, searching and failed construction.
 */
#include "framework/ko_task.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_print.h"

namespace {

// A task that logs every virtual call as "name:Step" and can run a hook in
// any step, so tests can create or kill tasks from inside a pass.
class LogTask : public ApTask {
public:
    using Hook = std::function<void(LogTask*, const std::string& step)>;

    // Makes a root task. The system takes ownership, which is why the tests never store some of
    // these pointers.
    LogTask(KoTaskSystem* system, std::vector<std::string>* log, std::string name)
        : ApTask(system), m_Log(log), m_Name(std::move(name)) {}
    // Makes a child, appended to the end of the parent's list and deleted along with that parent.
    LogTask(ApTask* parent, std::vector<std::string>* log, std::string name)
        : ApTask(parent), m_Log(log), m_Name(std::move(name)) {}
    ~LogTask() override {
        // The suffix tells the two ways of dying apart: a reap unlinks a task before deleting it,
        // while a plain delete reaches this body with the task still in its list. The base
        // destructor has not run yet, so the flags can still be read.
        Note(GetFlags() & KO_TASK_UNLINKED ? "~unlinked" : "~");
        // The target must outlive the task, since it is written during destruction.
        if (m_Deleted) *m_Deleted = true;
    }

    void Prepare() override { Step("Prepare"); }
    void PrepareAfter() override { Step("PrepareAfter"); }
    void Main() override { Step("Main"); }
    void MainAfter() override { Step("MainAfter"); }
    void Draw() override { Step("Draw"); }
    void DrawAfter() override { Step("DrawAfter"); }
    void Finish() override { Step("Finish"); }
    void FinishAfter() override { Step("FinishAfter"); }
    // ReapDeletable asks this of a killed subtree; a 0 from one task keeps the whole subtree
    // alive.
    int CanDelete() override { return m_CanDelete; }
    // Logs every call, even on a task that is already killed, so repeated kills show up in the
    // expected logs.
    void Kill() override {
        Note("Kill");
        ApTask::Kill();
    }

    // Stays set over later passes, so a hook that creates tasks needs its own condition to do so
    // only once.
    Hook hook;
    int m_CanDelete = 1;
    bool* m_Deleted = nullptr;
    // Phase number and flags seen at the last step.
    uint32_t seenPhase = 0;
    uint32_t seenFlags = 0;

private:
    void Note(const std::string& what) { m_Log->push_back(m_Name + ":" + what); }
    // Phase and flags are stored before the hook runs, so a change made by the hook is seen only
    // at the next step. The hook comes last because it may kill the task or alter the tree. The
    // task must belong to a system, as its phase is read through GetSystem.
    void Step(const std::string& step) {
        seenPhase = GetSystem()->GetPhase();
        seenFlags = GetFlags();
        Note(step);
        if (hook) hook(this, step);
    }

    std::vector<std::string>* m_Log;
    std::string m_Name;
};

// Checks the links of every list of the system: first task linked to its
// parent (null for the first root), the others to their previous sibling,
// each with the right parent and system.
void ExpectListConsistent(ApTask* first, ApTask* parent, KoTaskSystem* system) {
    // Starting from the parent covers the special link of the first task. With children a1 and a2
    // under a, a1 must link to a, and a2 to a1.
    ApTask* previous = parent;
    for (ApTask* task = first; task; task = task->GetNext()) {
        EXPECT_EQ(task->GetLink(), previous) << "task " << task->GetId();
        EXPECT_EQ(task->GetParent(), parent) << "task " << task->GetId();
        EXPECT_EQ(task->GetSystem(), system) << "task " << task->GetId();
        // Descends with the current task as the new parent, so a single call checks a whole
        // forest.
        ExpectListConsistent(task->GetFirstChild(), task, system);
        previous = task;
    }
}

void ExpectTreeConsistent(KoTaskSystem& system) { ExpectListConsistent(system.GetFirstRoot(), nullptr, &system); }

using Log = std::vector<std::string>;

class TaskTest : public testing::Test {
protected:
    Log log;  // outlives the system, whose tasks log while it is deleted
    // Members are destroyed in reverse order, so this one has to stay below the log.
    KoTaskSystem system;
};

TEST_F(TaskTest, IdsAreSerialOverRootsAndChildrenPerSystem) {
    auto* a = new LogTask(&system, &log, "a");
    auto* a1 = new LogTask(a, &log, "a1");
    auto* b = new LogTask(&system, &log, "b");
    auto* a2 = new LogTask(a, &log, "a2");
    auto* a11 = new LogTask(a1, &log, "a11");
    EXPECT_EQ(a->GetId(), 1);
    EXPECT_EQ(a1->GetId(), 2);
    EXPECT_EQ(b->GetId(), 3);
    EXPECT_EQ(a2->GetId(), 4);
    EXPECT_EQ(a11->GetId(), 5);
    EXPECT_EQ(system.GetIdCounter(), 5);

    // Ids are never reused after a task is gone.
    a2->Kill();
    // Kill alone leaves a2 in the tree. After this call the object is gone and the pointer must
    // not be used.
    system.Reap();
    auto* c = new LogTask(&system, &log, "c");
    EXPECT_EQ(c->GetId(), 6);

    // A second system counts from 1 by itself, although the first one has already reached 6.
    KoTaskSystem other;
    auto* first = new LogTask(&other, &log, "first");
    EXPECT_EQ(first->GetId(), 1);
}

TEST_F(TaskTest, NewTasksAreAppendedInOrderWithLinks) {
    auto* a = new LogTask(&system, &log, "a");
    auto* b = new LogTask(&system, &log, "b");
    auto* a1 = new LogTask(a, &log, "a1");
    auto* a2 = new LogTask(a, &log, "a2");

    EXPECT_TRUE(a->HasTag("TASK"));
    EXPECT_TRUE(system.HasTag("BASE"));
    EXPECT_EQ(a->GetFlags(), 0u);
    EXPECT_EQ(system.GetFirstRoot(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(a->GetLink(), nullptr);
    EXPECT_EQ(b->GetLink(), a);
    EXPECT_EQ(a->GetFirstChild(), a1);
    EXPECT_EQ(a1->GetLink(), a);
    EXPECT_EQ(a2->GetLink(), a1);
    EXPECT_EQ(a2->GetParent(), a);
    ExpectTreeConsistent(system);
}

// One row per pass: the method that runs it, the phase number seen inside, the names of the two
// steps and the two bits that suppress the task itself or its children.
struct PhaseCase {
    const char* name;
    void (KoTaskSystem::*exec)();
    uint32_t phase;
    const char* before;
    const char* after;
    uint32_t skipSelf;
    uint32_t skipChildren;
};

// The step names must match the strings LogTask passes to its hook, because the hooks below
// compare against them.
const PhaseCase kPhases[] = {
    {"Prepare", &KoTaskSystem::ExecPrepare, KO_TASK_PHASE_PREPARE, "Prepare", "PrepareAfter", KO_TASK_SKIP_PREPARE,
     KO_TASK_SKIP_CHILD_PREPARE},
    {"Main", &KoTaskSystem::ExecMain, KO_TASK_PHASE_MAIN, "Main", "MainAfter", KO_TASK_SKIP_MAIN,
     KO_TASK_SKIP_CHILD_MAIN},
    {"Draw", &KoTaskSystem::ExecDraw, KO_TASK_PHASE_DRAW, "Draw", "DrawAfter", KO_TASK_SKIP_DRAW,
     KO_TASK_SKIP_CHILD_DRAW},
    {"Finish", &KoTaskSystem::ExecFinish, KO_TASK_PHASE_FINISH, "Finish", "FinishAfter", KO_TASK_SKIP_FINISH,
     KO_TASK_SKIP_CHILD_FINISH},
};

// Adds only the parameter interface, since TaskTest already derives from testing::Test and
// TestWithParam would bring in a second copy of that base.
class TaskPhaseTest : public TaskTest, public testing::WithParamInterface<PhaseCase> {
protected:
    // The outer parentheses are required: the call operator binds tighter than the
    // pointer-to-member operator.
    void Run() { (system.*GetParam().exec)(); }
    // Builds the log entry of a first step; in the Main row, B("a") gives "a:Main" and A("a")
    // gives "a:MainAfter".
    std::string B(const char* task) const { return std::string(task) + ":" + GetParam().before; }
    std::string A(const char* task) const { return std::string(task) + ":" + GetParam().after; }
};

TEST_P(TaskPhaseTest, WalksDepthFirstWithAfterStepsBehindChildren) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    new LogTask(a, &log, "a2");
    auto* b = new LogTask(&system, &log, "b");
    Run();
    EXPECT_EQ(log, (Log{B("a"), B("a1"), A("a1"), B("a2"), A("a2"), A("a"), B("b"), A("b")}));
    // A visit is counted once per task, not once per step, so eight log entries make four visits.
    EXPECT_EQ(system.GetVisitCount(), 4u);
    // Read from inside a step, because the phase is back to idle once the pass returns.
    EXPECT_EQ(b->seenPhase, GetParam().phase);
    EXPECT_EQ(system.GetPhase(), KO_TASK_PHASE_IDLE);
}

TEST_P(TaskPhaseTest, OwnSkipBitSkipsBothStepsButNotChildren) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    a->SetFlags(GetParam().skipSelf);
    Run();
    EXPECT_EQ(log, (Log{B("a1"), A("a1")}));
}

TEST_P(TaskPhaseTest, ChildSkipBitSkipsChildrenButNotOwnSteps) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    a->SetFlags(GetParam().skipChildren);
    Run();
    EXPECT_EQ(log, (Log{B("a"), A("a")}));
}

TEST_P(TaskPhaseTest, OtherPhasesSkipBitsDoNotApply) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    // Removing this phase's two bits from the full mask leaves the bits of the other phases set,
    // and none of them may have an effect here.
    a->SetFlags(KO_TASK_CONSTRUCT_FAILED_FLAGS & ~(GetParam().skipSelf | GetParam().skipChildren));
    Run();
    EXPECT_EQ(log, (Log{B("a"), B("a1"), A("a1"), A("a")}));
}

TEST_P(TaskPhaseTest, TaskKilledInItsStepGetsNoChildrenNorAfter) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    new LogTask(&system, &log, "b");
    a->hook = [&](LogTask* self, const std::string& step) {
        // The walk has to look at the killed state again after the step. Otherwise a1 would still
        // run, and so would the after step of a.
        if (step == GetParam().before) self->Kill();
    };
    Run();
    EXPECT_EQ(log, (Log{B("a"), "a:Kill", B("b"), A("b")}));

    // Killed tasks are invisible from then on, subtree included.
    log.clear();
    Run();
    EXPECT_EQ(log, (Log{B("b"), A("b")}));
    EXPECT_EQ(system.GetVisitCount(), 2u);  // a is counted, its subtree is not
}

TEST_P(TaskPhaseTest, ChildCreatedInStepRunsInSamePass) {
    auto* a = new LogTask(&system, &log, "a");
    a->hook = [&](LogTask* self, const std::string& step) {
        // The first child is looked up only after the parent's own step, so the new task is found
        // in the same pass. The check for an existing child limits the hook to one creation.
        if (step == GetParam().before && !self->GetFirstChild()) new LogTask(self, &log, "new");
    };
    Run();
    EXPECT_EQ(log, (Log{B("a"), B("new"), A("new"), A("a")}));
}

TEST_P(TaskPhaseTest, SkipBitsReadAgainAfterOwnStep) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    a->hook = [&](LogTask* self, const std::string& step) {
        // Adding the bit to the current flags keeps the others. It takes effect at once for the
        // children, while the after step still follows.
        if (step == GetParam().before) self->SetFlags(self->GetFlags() | GetParam().skipChildren);
    };
    Run();
    EXPECT_EQ(log, (Log{B("a"), A("a")}));
}

INSTANTIATE_TEST_SUITE_P(Phases, TaskPhaseTest, testing::ValuesIn(kPhases),
                         [](const testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

TEST_F(TaskTest, TasksAppendedAheadOfTheWalkRunInSamePassOthersNextPass) {
    auto* a = new LogTask(&system, &log, "a");
    auto* b = new LogTask(&system, &log, "b");
    // Shared by both hooks and set by the second one. If a set it, b would find it true and add no
    // child.
    bool once = false;
    // a appends a root (ahead of the walk); b adds a child to a (already passed).
    a->hook = [&](LogTask*, const std::string& step) {
        if (step == "Main" && !once) new LogTask(&system, &log, "late_root");
    };
    b->hook = [&](LogTask*, const std::string& step) {
        if (step == "Main" && !once) {
            // The walk has finished with the children of a by now, so this child first runs in the
            // next pass.
            new LogTask(a, &log, "late_child");
            once = true;
        }
    };
    system.ExecMain();
    EXPECT_EQ(log, (Log{"a:Main", "a:MainAfter", "b:Main", "b:MainAfter", "late_root:Main", "late_root:MainAfter"}));
    log.clear();
    system.ExecMain();
    // The log of the second pass places late_child between the two steps of a, and neither hook
    // adds anything more.
    EXPECT_EQ(log, (Log{"a:Main", "late_child:Main", "late_child:MainAfter", "a:MainAfter", "b:Main", "b:MainAfter",
                        "late_root:Main", "late_root:MainAfter"}));
}

TEST_F(TaskTest, SiblingKilledDuringPassIsNotVisited) {
    auto* a = new LogTask(&system, &log, "a");
    auto* b = new LogTask(&system, &log, "b");
    new LogTask(&system, &log, "c");
    a->hook = [&](LogTask*, const std::string& step) {
        // b still sits in the list after this, merely marked; the walk must step over it and go on
        // to c.
        if (step == "Main") b->Kill();
    };
    system.ExecMain();
    EXPECT_EQ(log, (Log{"a:Main", "b:Kill", "a:MainAfter", "c:Main", "c:MainAfter"}));
    // The killed b is counted as visited although none of its steps ran.
    EXPECT_EQ(system.GetVisitCount(), 3u);
}

TEST_F(TaskTest, PassesOnEmptySystemChangeNothing) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    system.ExecMain();
    ASSERT_EQ(system.GetVisitCount(), 2u);
    a->Kill();
    system.Reap();
    ASSERT_EQ(system.GetFirstRoot(), nullptr);
    // Taken after the reap, because reaping sets the visit count too. The empty passes have to
    // keep this value instead of restarting it at 0.
    const uint32_t visits = system.GetVisitCount();
    system.ExecPrepare();
    system.ExecMain();
    system.ExecDraw();
    system.ExecFinish();
    EXPECT_EQ(system.GetVisitCount(), visits);
    EXPECT_EQ(system.GetPhase(), KO_TASK_PHASE_IDLE);
}

// --- draw guard ------------------------------------------------------------

TEST_F(TaskTest, DrawHoldsBit15OnlyWhileOwnDrawRuns) {
    auto* a = new LogTask(&system, &log, "a");
    uint32_t flagsInDraw = 0;
    a->hook = [&](LogTask* self, const std::string& step) {
        if (step == "Draw") {
            // The log and seenFlags cannot show this value, since the after step overwrites what
            // was seen here.
            flagsInDraw = self->GetFlags();
            // Trying to keep bit 15 has no effect; other bits stay as set.
            self->SetFlags(self->GetFlags() | KO_TASK_SKIP_DRAW | KO_TASK_SKIP_MAIN);
        }
    };
    system.ExecDraw();
    // The task began with no flags, so equality shows that the guard adds bit 15 and nothing else.
    EXPECT_EQ(flagsInDraw, KO_TASK_SKIP_DRAW);
    // The hook set two bits; the guard bit is cleared once drawing ends and the other one remains.
    EXPECT_EQ(a->GetFlags(), KO_TASK_SKIP_MAIN);
    EXPECT_EQ(log, (Log{"a:Draw", "a:DrawAfter"}));
    EXPECT_EQ(a->seenFlags, KO_TASK_SKIP_DRAW | KO_TASK_SKIP_MAIN);  // held during DrawAfter too
}

TEST_F(TaskTest, DrawTreeFromInsideDrawSkipsTheDrawingTask) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    a->hook = [&](LogTask* self, const std::string& step) {
        // The pass holds this same bit on the task while it draws. The nested call therefore skips
        // a and draws only its child; without the guard, Draw would call itself without end.
        if (step == "Draw") self->DrawTree(KO_TASK_SKIP_DRAW);
    };
    system.ExecDraw();
    // The first a1 pair comes from the nested call, the second from the pass itself, which goes on
    // to the children afterwards.
    EXPECT_EQ(log, (Log{"a:Draw", "a1:Draw", "a1:DrawAfter", "a1:Draw", "a1:DrawAfter", "a:DrawAfter"}));
    // DrawTree adds to the running count instead of restarting it.
    EXPECT_EQ(system.GetVisitCount(), 4u);  // a, a1 by the pass; a, a1 by DrawTree
}

TEST_F(TaskTest, DrawTreeUsesItsMaskAsGuardAndLeavesPhaseAlone) {
    auto* a = new LogTask(&system, &log, "a");
    auto* a1 = new LogTask(a, &log, "a1");
    new LogTask(&system, &log, "b");  // not part of the drawn subtree
    // Differs from bit 15 on purpose, so the test can tell the mask passed in from the guard of
    // the normal pass.
    constexpr uint32_t kMask = 0x1;

    a->DrawTree(kMask);
    EXPECT_EQ(log, (Log{"a:Draw", "a1:Draw", "a1:DrawAfter", "a:DrawAfter"}));
    // Seen in the after step: the mask is still held there, and bit 15 is not set along with it.
    EXPECT_EQ(a->seenFlags, kMask);
    EXPECT_EQ(a->GetFlags(), 0u);
    // Only the passes of the system change the phase, so a direct draw runs while it still reads
    // idle.
    EXPECT_EQ(a->seenPhase, KO_TASK_PHASE_IDLE);
    EXPECT_EQ(system.GetVisitCount(), 2u);

    // A task holding the mask is not drawn itself; bit 15 no longer guards.
    log.clear();
    a->SetFlags(kMask);
    // With a mask of 0x1 this bit is not looked at, so a1 is drawn while a, which holds the mask,
    // is skipped.
    a1->SetFlags(KO_TASK_SKIP_DRAW);
    a->DrawTree(kMask);
    EXPECT_EQ(log, (Log{"a1:Draw", "a1:DrawAfter"}));
}

// --- kills and reaping -----------------------------------------------------

TEST_F(TaskTest, ReapDeletesBottomUpAndKillsOnlyLiveDescendantsOnce) {
    auto* r = new LogTask(&system, &log, "r");
    auto* p = new LogTask(r, &log, "p");
    auto* c1 = new LogTask(p, &log, "c1");
    new LogTask(c1, &log, "g");
    new LogTask(p, &log, "c2");
    auto* q = new LogTask(r, &log, "q");
    // The tree is r over p and q, p over c1 and c2, and c1 over g. Killing c1 before p leaves a
    // killed task inside a killed subtree.
    c1->Kill();
    p->Kill();
    // Drops the two kills made by hand, so a Kill entry from here on comes from the reap.
    log.clear();
    system.Reap();
    // g and c2 were still live, so each is killed just before its deletion. c1 and p were killed
    // earlier and get no second call, and each parent goes after its children.
    EXPECT_EQ(log, (Log{"g:Kill", "g:~unlinked", "c1:~unlinked", "c2:Kill", "c2:~unlinked", "p:~unlinked"}));
    EXPECT_EQ(r->GetFirstChild(), q);
    // q moves up to first child when p goes, so its link changes from p to the parent r.
    EXPECT_EQ(q->GetLink(), r);
    EXPECT_EQ(system.GetVisitCount(), 3u);  // r, p, q
    EXPECT_EQ(system.GetPhase(), KO_TASK_PHASE_IDLE);
    ExpectTreeConsistent(system);
}

TEST_F(TaskTest, ReapRunsInPhase5) {
    auto* a = new LogTask(&system, &log, "a");
    auto* a1 = new LogTask(a, &log, "a1");
    uint32_t phase = 0;
    // Kill runs on a1 during the reap; look at the phase from there.
    struct Probe : LogTask {
        using LogTask::LogTask;
        uint32_t* out = nullptr;
        // Killing a does not reach its descendants, so this override first runs when the reap
        // kills the live tasks below a.
        void Kill() override {
            *out = GetSystem()->GetPhase();
            LogTask::Kill();
        }
    };
    auto* probe = new Probe(a1, &log, "probe");
    // Has to be set before the reap, because the override writes through it without a check.
    probe->out = &phase;
    a->Kill();
    system.Reap();
    EXPECT_EQ(phase, KO_TASK_PHASE_REAP);
    EXPECT_EQ(system.GetFirstRoot(), nullptr);
}

TEST_F(TaskTest, ReapKeepsListsLinkedWhereverTheKilledTaskSits) {
    // Roots and children: kill the first, a middle and the last of each list.
    std::vector<LogTask*> roots;
    for (int i = 0; i < 5; ++i) roots.push_back(new LogTask(&system, &log, "r" + std::to_string(i)));
    std::vector<LogTask*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(new LogTask(roots[1], &log, "k" + std::to_string(i)));
    // With five entries these are the first, the middle and the last. Root 1 stays alive, so its
    // child list is repaired separately and not deleted as part of a killed subtree.
    for (int index : {0, 2, 4}) {
        roots[index]->Kill();
        kids[index]->Kill();
    }
    system.Reap();
    ExpectTreeConsistent(system);
    // Of the five roots only 1 and 3 remain, so the head of the list, the neighbour links and the
    // end all had to change.
    EXPECT_EQ(system.GetFirstRoot(), roots[1]);
    EXPECT_EQ(roots[1]->GetNext(), roots[3]);
    EXPECT_EQ(roots[3]->GetNext(), nullptr);
    EXPECT_EQ(roots[1]->GetFirstChild(), kids[1]);
    EXPECT_EQ(kids[1]->GetNext(), kids[3]);

    // The survivors still take new siblings at the end of their lists.
    auto* tail = new LogTask(&system, &log, "tail");
    // The old last root was deleted, so the new one must attach to root 3 and not to the freed
    // task.
    EXPECT_EQ(roots[3]->GetNext(), tail);
    ExpectTreeConsistent(system);
}

TEST_F(TaskTest, FindByIdSkipsKilledTasksFindByIdAnyDoesNot) {
    auto* a = new LogTask(&system, &log, "a");  // 1
    auto* a1 = new LogTask(a, &log, "a1");      // 2
    auto* b = new LogTask(&system, &log, "b");  // 3
    auto* b1 = new LogTask(b, &log, "b1");      // 4
    auto* b11 = new LogTask(b1, &log, "b11");   // 5
    // Without a start argument the search covers the whole system, whichever task it is called on;
    // with one, it stays inside that subtree.
    EXPECT_EQ(a->FindById(5), b11);             // every root tree of the system
    EXPECT_EQ(a1->FindById(1), a);
    EXPECT_EQ(a->FindById(3, b), b);         // the start itself
    EXPECT_EQ(a->FindById(5, b), b11);       // its descendants
    EXPECT_EQ(a->FindById(1, a1), nullptr);  // not above the start
    EXPECT_EQ(a->FindById(3, a), nullptr);   // not the start's siblings
    EXPECT_EQ(a->FindById(42), nullptr);

    b1->Kill();
    EXPECT_EQ(a->FindById(4), nullptr);
    // Until the reap, the killed task is still in the tree and can be reached only by the Any
    // variant.
    EXPECT_EQ(a->FindByIdAny(4), b1);
    EXPECT_EQ(a->FindByIdAny(4, b), b1);
    EXPECT_EQ(a->FindById(4, b), nullptr);
    system.Reap();
    EXPECT_EQ(a->FindByIdAny(4), nullptr);
    // b11 was never killed by the test, but it went together with its parent.
    EXPECT_EQ(a->FindByIdAny(5), nullptr);
}

TEST_F(TaskTest, KillChildrenAndKillDescendantsOrder) {
    auto* a = new LogTask(&system, &log, "a");
    auto* a1 = new LogTask(a, &log, "a1");
    new LogTask(a1, &log, "x");
    new LogTask(a, &log, "a2");
    a->KillChildren();
    // Only direct children are killed, in list order; x below a1 gets no call.
    EXPECT_EQ(log, (Log{"a1:Kill", "a2:Kill"}));
    EXPECT_FALSE(a->IsKilled());

    // Declared before its system, so that it still exists when the tasks log their destruction.
    Log otherLog;
    KoTaskSystem other;
    auto* b = new LogTask(&other, &otherLog, "b");
    auto* b1 = new LogTask(b, &otherLog, "b1");
    new LogTask(b1, &otherLog, "y");
    new LogTask(b, &otherLog, "b2");
    b->KillDescendants();
    // Works bottom up: y is killed before its parent b1, and b itself is left alone.
    EXPECT_EQ(otherLog, (Log{"y:Kill", "b1:Kill", "b2:Kill"}));
    EXPECT_FALSE(b->IsKilled());
}

TEST_F(TaskTest, KillAllKillsEveryRootAgain) {
    auto* a = new LogTask(&system, &log, "a");
    new LogTask(a, &log, "a1");
    auto* b = new LogTask(&system, &log, "b");
    b->Kill();
    log.clear();
    system.KillAll();
    // Only roots are called, so a1 does not appear, and b gets a second Kill although it was
    // already killed.
    EXPECT_EQ(log, (Log{"a:Kill", "b:Kill"}));
}

TEST_F(TaskTest, ReapDeletableWaitsForEveryTaskOfTheSubtree) {
    auto* a = new LogTask(&system, &log, "a");
    auto* a1 = new LogTask(a, &log, "a1");
    auto* a11 = new LogTask(a1, &log, "a11");
    auto* b = new LogTask(&system, &log, "b");
    auto* b1 = new LogTask(b, &log, "b1");
    bool aGone = false, b1Gone = false;
    a->m_Deleted = &aGone;
    b1->m_Deleted = &b1Gone;
    // Two levels below the killed root, to show that the check goes through the whole subtree and
    // not just the children.
    a11->m_CanDelete = 0;
    a->Kill();
    b1->Kill();  // killed child of a live root
    // The subtrees are judged separately: b1 can go in this call while a has to wait for a11.
    system.ReapDeletable();
    EXPECT_FALSE(aGone);
    EXPECT_TRUE(b1Gone);
    EXPECT_EQ(b->GetFirstChild(), nullptr);

    a11->m_CanDelete = 1;
    system.ReapDeletable();
    EXPECT_TRUE(aGone);
    EXPECT_EQ(system.GetFirstRoot(), b);
    // b is now the first root, so its link must be null and no longer point at the deleted a.
    EXPECT_EQ(b->GetLink(), nullptr);
    ExpectTreeConsistent(system);
}

TEST_F(TaskTest, DeletingATaskDeletesItsSubtreeAndUnlinksIt) {
    auto* a = new LogTask(&system, &log, "a");
    auto* b = new LogTask(&system, &log, "b");
    new LogTask(b, &log, "b1");
    auto* c = new LogTask(&system, &log, "c");
    log.clear();
    delete b;
    // A direct delete does not call Kill on b itself. Its base destructor then kills and deletes
    // the live child.
    EXPECT_EQ(log, (Log{"b:~", "b1:Kill", "b1:~"}));
    EXPECT_EQ(a->GetNext(), c);
    EXPECT_EQ(c->GetLink(), a);
    ExpectTreeConsistent(system);
}

TEST_F(TaskTest, DeletingSystemKillsLiveRootsAndDeletesEverything) {
    Log doomedLog;
    {
        // The inner scope makes the destructor run before the log is compared.
        KoTaskSystem doomed;
        auto* a = new LogTask(&doomed, &doomedLog, "a");
        new LogTask(a, &doomedLog, "a1");
        auto* b = new LogTask(&doomed, &doomedLog, "b");
        auto* c = new LogTask(&doomed, &doomedLog, "c");
        new LogTask(c, &doomedLog, "c1");
        // Since b is already killed, the destructor of the system deletes it without another Kill,
        // unlike a and c.
        b->Kill();
        doomedLog.clear();
    }
    // A task's own destructor body runs before its base deletes the children.
    EXPECT_EQ(doomedLog, (Log{"a:Kill", "a:~", "a1:Kill", "a1:~", "b:~", "c:Kill", "c:~", "c1:Kill", "c1:~"}));
}

// --- failed construction ----------------------------------------------------

std::string g_Printed;
// The callback receives nothing but the text, so the output has to go to a global, which SetUp
// clears before each test.
void CollectPrint(const char* text) { g_Printed += text; }

class TaskConstructFailTest : public testing::Test {
protected:
    void SetUp() override {
        KoDebugInit();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(CollectPrint);
        g_Printed.clear();
    }
    void TearDown() override { KoDebugInit(); }
};

TEST_F(TaskConstructFailTest, NullSystemOrParentWarnsAndLinksNothing) {
    struct Case {
        const char* message;
        std::function<ApTask*()> make;
    };
    // The casts choose between the two constructors, as a bare nullptr would fit both. Plain
    // ApTask is used because the steps of LogTask need a system.
    const Case cases[] = {
        {"00000000/task system must not be 0.\n\n", [] { return new ApTask(static_cast<KoTaskSystem*>(nullptr)); }},
        {"00000000/task parent must not be 0.\n\n", [] { return new ApTask(static_cast<ApTask*>(nullptr)); }},
    };
    for (const Case& c : cases) {
        g_Printed.clear();
        ApTask* task = c.make();
        EXPECT_EQ(g_Printed, c.message);
        EXPECT_EQ(task->GetFlags(), KO_TASK_CONSTRUCT_FAILED_FLAGS);
        EXPECT_EQ(task->GetFlags(), 0x0EF08000u);
        // Real ids start at 1, so 0 marks a task that was never registered.
        EXPECT_EQ(task->GetId(), 0);
        EXPECT_EQ(task->GetSystem(), nullptr);
        EXPECT_EQ(task->GetParent(), nullptr);
        EXPECT_EQ(task->GetLink(), nullptr);
        // The task's own id is 0, yet the search finds nothing, because without a system there is
        // no tree to look in.
        EXPECT_EQ(task->FindByIdAny(0), nullptr);
        task->DrawTree(0);  // belongs to no system: nothing to draw
        // Nothing owns a task that failed to link, so the test has to delete it.
        delete task;
    }
}

TEST_F(TaskConstructFailTest, ChildOfFailedParentFailsTooAndSystemsStayUntouched) {
    KoTaskSystem system;
    auto* live = new ApTask(&system);
    // May live on the stack because it is linked nowhere, so no system will try to delete it.
    ApTask failedParent(static_cast<ApTask*>(nullptr));
    g_Printed.clear();
    ApTask* child = new ApTask(&failedParent);
    // The parent pointer itself is valid here. What is missing is the system taken from it, hence
    // this message and not the one about the parent.
    EXPECT_EQ(g_Printed, "00000000/task system must not be 0.\n\n");
    EXPECT_EQ(child->GetFlags(), KO_TASK_CONSTRUCT_FAILED_FLAGS);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(failedParent.GetFirstChild(), nullptr);
    delete child;
    EXPECT_EQ(system.GetFirstRoot(), live);
    // Only the live task took an id; the two failed constructions did not use one up.
    EXPECT_EQ(system.GetIdCounter(), 1);
    EXPECT_EQ(live->GetNext(), nullptr);
}

}  // namespace
