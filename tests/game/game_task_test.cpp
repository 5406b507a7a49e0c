/*
 * These tests drive game tasks through real task systems and compare what ran with what was
 * expected. PlainTask writes its name and the phase into a text log through Note, which reaches
 * the running fixture's vector by way of g_Log. Most ordering checks build a small tree, clear the
 * log, run phases and match the exact sequence. Some tests use a local CGameTaskSystem, others the
 * pair of application systems, which the fixture destroys after each test while the log is still
 * attached.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/root_scene.h"
#include "platform/low_region.h"

namespace {

using testing::ElementsAre;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::vector<std::string>* g_Log = nullptr;

// Drops the text while no fixture is active, so a task that dies outside a test does not write
// through a null pointer.
void Note(const std::string& text) {
    if (g_Log) g_Log->push_back(text);
}

// A game task with fields its constructor leaves alone. The constructor is
// kept out of line so the check reads what operator new left in memory.
class PlainTask : public CGameTask {
public:
    __attribute__((noinline)) explicit PlainTask(ApTask* parent);
    __attribute__((noinline)) explicit PlainTask(KoTaskSystem* system);
    ~PlainTask() override { Note(name + ":~"); }

    void Prepare() override { Note(name + ":Prepare"); }
    void Main() override { Note(name + ":Main"); }
    void Draw() override { Note(name + ":Draw"); }
    void Finish() override { Note(name + ":Finish"); }
    // Logs first, then hands over to the base class. Without that call the override would swallow
    // the kill, and the tests that expect a killed task to be deleted would fail.
    void Kill() override {
        Note(name + ":Kill");
        CGameTask::Kill();
    }

    // No constructor or initializer sets these three fields, so after construction they still hold
    // whatever the allocation contained.
    int32_t untouched[24];
    float untouchedFloat;
    void* untouchedPointer;
    std::string name;
};

PlainTask::PlainTask(ApTask* parent) : CGameTask(parent) {}
PlainTask::PlainTask(KoTaskSystem* system) : CGameTask(system) {}

// The name is set only after construction, so an entry logged earlier would have an empty prefix.
// Returning the task lets the call wrap a new expression.
PlainTask* Named(PlainTask* task, const char* name) {
    task->name = name;
    return task;
}

class GameTaskTest : public testing::Test {
protected:
    void SetUp() override { g_Log = &log; }
    void TearDown() override {
        // Must come before g_Log is cleared: destroying the systems makes leftover tasks log their
        // Kill and destructor. It also runs after tests that never created the systems or already
        // destroyed them.
        AppDestroyTaskSystems();
        g_Log = nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(GameTaskTest, OperatorNewGivesZeroFilledLowRegionMemory) {
    CGameTaskSystem system;
    PlainTask* root = new PlainTask(&system);
    ASSERT_NE(root, nullptr);

    // Dirty a task's memory, free it, and allocate again: whether or not the
    // block is reused, the new task reads zero where its constructor did not
    // write.
    PlainTask* dirty = new PlainTask(root);
    // Nonzero patterns, so that a reused block handed out without clearing would fail the checks
    // below.
    std::memset(dirty->untouched, 0xAB, sizeof dirty->untouched);
    dirty->untouchedFloat = 3.0f;
    dirty->untouchedPointer = dirty;
    delete dirty;

    PlainTask* task = new PlainTask(root);
    ASSERT_NE(task, nullptr);
    for (int32_t value : task->untouched) EXPECT_EQ(value, 0);
    EXPECT_EQ(task->untouchedFloat, 0.0f);
    EXPECT_EQ(task->untouchedPointer, nullptr);

    // From the framework's heap over the low region, whatever heap is current.
    const uintptr_t address = reinterpret_cast<uintptr_t>(task);
    const PlatformLowRegion region = PlatformLowRegionGet();
    EXPECT_GE(address, reinterpret_cast<uintptr_t>(region.base));
    // The limit is exclusive, while the region's base itself is a valid address.
    EXPECT_LT(address, PLATFORM_LOW_REGION_LIMIT);
    EXPECT_EQ(KoHeapGetBlockKind(task), KO_HEAP_BLOCK_USED);
    EXPECT_EQ(address % 32, 0u);
}

TEST_F(GameTaskTest, ChildConstructorLinksUnderParentWithSerialIds) {
    CGameTaskSystem system;
    PlainTask* root = new PlainTask(&system);
    PlainTask* a = new PlainTask(root);
    PlainTask* b = new PlainTask(root);
    // Ids follow creation order across the whole system, not per parent: root takes 1, then its
    // children 2 and 3. Siblings are linked in the same order, so b follows a.
    EXPECT_EQ(root->GetId(), 1);
    EXPECT_EQ(a->GetId(), 2);
    EXPECT_EQ(b->GetId(), 3);
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(a->GetSystem(), &system);
    EXPECT_EQ(root->GetFirstChild(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_TRUE(a->HasTag("TASK"));
    EXPECT_EQ(a->GetStatus(), 0u);
}

TEST_F(GameTaskTest, CreatorRefusesTaskWithoutParent) {
    CaptureStderr();
    // PlainTask can be built from a parent task or from a system, and a bare nullptr would fit
    // both, so the cast selects the parent form.
    PlainTask* orphan = GameTaskCreate<PlainTask>(static_cast<ApTask*>(nullptr));
    GetCapturedStderr();
    EXPECT_EQ(orphan, nullptr);

    CGameTaskSystem system;
    PlainTask* root = GameTaskCreate<PlainTask>(&system);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(GameTaskCreate<PlainTask>(static_cast<ApTask*>(root)), nullptr);
}

TEST_F(GameTaskTest, StatusBitsAreThoseParentsPoll) {
    EXPECT_EQ(GAME_TASK_STARTED, 0x20000000u);
    EXPECT_EQ(GAME_TASK_FINISHED, 0x08000000u);
    CGameTaskSystem system;
    PlainTask* task = new PlainTask(&system);
    // The bit is ORed in because SetStatus takes the whole status word. The last check shows that
    // finishing is not mistaken for a failed construction.
    task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED);
    EXPECT_TRUE(task->GetStatus() & GAME_TASK_FINISHED);
    EXPECT_FALSE(task->IsConstructFailed());
}

TEST_F(GameTaskTest, PauseStopsPrepareMainFinishButNotDrawAndResumeRestores) {
    CGameTaskSystem system;
    PlainTask* screen = Named(new PlainTask(&system), "S");
    PlainTask* child = Named(new PlainTask(screen), "C");
    Named(new PlainTask(child), "G");
    // A bit a task set for itself for another purpose stays through both.
    child->SetFlags(child->GetFlags() | KO_TASK_SKIP_CHILD_DRAW);

    AppPauseTaskTree(screen);
    // The pause reaches descendants, not just the task passed in. The mask is three bits, 25 to
    // 27, and drawing is not among them.
    EXPECT_EQ(child->GetFlags() & GAME_TASK_PAUSE_FLAGS, 0x0E000000u);
    system.ExecPrepare();
    system.ExecMain();
    system.ExecDraw();
    system.ExecFinish();
    // The grandchild is not drawn: its parent keeps its own skip-child-draw bit.
    EXPECT_THAT(log, ElementsAre("S:Draw", "C:Draw"));

    log.clear();
    AppResumeTaskTree(screen);
    system.ExecMain();
    EXPECT_THAT(log, ElementsAre("S:Main", "C:Main", "G:Main"));
    EXPECT_TRUE(child->GetFlags() & KO_TASK_SKIP_CHILD_DRAW);

    // A skip bit a descendant set by itself is cleared by a resume.
    child->SetFlags(child->GetFlags() | KO_TASK_SKIP_MAIN);
    // Resume does not remember who set a bit: it clears the pause flags throughout the tree. A
    // task that skips its own Main must set the bit again afterwards.
    AppResumeTaskTree(screen);
    EXPECT_EQ(child->GetFlags() & KO_TASK_SKIP_MAIN, 0u);
}

TEST_F(GameTaskTest, ExecTasksRunsMaskedPhasesPrimaryFirst) {
    ASSERT_EQ(AppCreateTaskSystems(), 1);
    KoTaskSystem* primary = AppGetTaskSystem(0);
    KoTaskSystem* secondary = AppGetTaskSystem(1);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(AppGetTaskSystem(2), nullptr);
    EXPECT_EQ(AppGetTaskSystem(-1), nullptr);

    // The secondary's task is created first on purpose, so the expected log can only come from the
    // order of the systems, not of creation.
    Named(new PlainTask(secondary), "2nd");
    Named(new PlainTask(primary), "1st");

    // Each system runs all its requested phases before the next one starts, so the secondary's
    // Prepare comes after the primary's Main.
    EXPECT_EQ(AppExecTasks(APP_TASK_PREPARE | APP_TASK_MAIN), 1);
    EXPECT_THAT(log, ElementsAre("1st:Prepare", "1st:Main", "2nd:Prepare", "2nd:Main"));
    log.clear();
    AppExecTasks(APP_TASK_DRAW);
    EXPECT_THAT(log, ElementsAre("1st:Draw", "2nd:Draw"));
}

TEST_F(GameTaskTest, FinishAndReapDeleteAKilledTaskInTheSameCall) {
    ASSERT_EQ(AppCreateTaskSystems(), 1);
    PlainTask* doomed = Named(new PlainTask(AppGetTaskSystem(0)), "D");
    PlainTask* alive = Named(new PlainTask(AppGetTaskSystem(0)), "A");
    // Kill only marks the task; its memory lives until the reap. Clearing the log then removes the
    // "D:Kill" entry.
    doomed->Kill();
    log.clear();
    // The killed task gets no Finish, yet its destructor runs within this call, so doomed must not
    // be used afterwards.
    AppExecTasks(APP_TASK_FINISH | APP_TASK_REAP);
    EXPECT_THAT(log, ElementsAre("A:Finish", "D:~"));
    EXPECT_EQ(alive->GetNext(), nullptr);
}

TEST_F(GameTaskTest, SystemsCarryTheRootSceneAndTheirDeletionKillsEveryTask) {
    ASSERT_EQ(AppCreateTaskSystems(), 1);
    CRootScene* root = AppGetRootScene();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetSystem(), AppGetTaskSystem(0));
    EXPECT_EQ(root->GetId(), 1);
    EXPECT_EQ(AppGetTaskSystem(0)->GetFirstRoot(), root);
    EXPECT_EQ(AppGetTaskSystem(1)->GetFirstRoot(), nullptr);

    Named(new PlainTask(root), "Under");
    Named(new PlainTask(AppGetTaskSystem(1)), "Second");
    log.clear();
    // Teardown goes system by system: "Under" is killed and deleted before "Second" receives its
    // Kill.
    EXPECT_EQ(AppDestroyTaskSystems(), 1);
    // Every task's Kill runs before the trees go, the primary's first.
    EXPECT_THAT(log, ElementsAre("Under:Kill", "Under:~", "Second:Kill", "Second:~"));
    EXPECT_EQ(AppGetRootScene(), nullptr);
    EXPECT_EQ(AppGetTaskSystem(0), nullptr);
    EXPECT_EQ(AppGetTaskSystem(1), nullptr);
    // The result is 1 even here, so it does not tell whether any task ran.
    EXPECT_EQ(AppExecTasks(0x1F), 1);  // no systems: nothing runs
}

TEST_F(GameTaskTest, DebugTaskAnnouncesItselfAtDebugLevel) {
    CGameTaskSystem system;
    // The call returns the previous level, which is put back below so that later tests print as
    // before. The level has to be raised before the task is built, since construction already
    // prints.
    const int32_t level = KoDebugSetLevel(3);
    CaptureStderr();
    CDebugTask* task = new CDebugTask(&system);
    delete task;
    const std::string text = GetCapturedStderr();
    KoDebugSetLevel(level);
    EXPECT_THAT(text, testing::HasSubstr("debug task create"));
    EXPECT_THAT(text, testing::HasSubstr("debug task kill"));
}

// Ids are counted per process: the check runs in a fresh one.
TEST(GameObjectIdDeathTest, IdsStartAtOneAndCountUp) {
    // This style runs the test program again for the child process, so the counter starts
    // untouched. A plain fork would inherit ids already handed out by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if the two ids were 1 and 2.
    EXPECT_EXIT(
        {
            const int32_t first = AppNewObjectId();
            const int32_t second = AppNewObjectId();
            std::exit(first == 1 && second == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
