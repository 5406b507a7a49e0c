#include "testmode/test_menu_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/ko_task.h"
#include "game/machine/backup_mgr.h"
#include "graphics/xg_debug_print.h"
#include "testmode/tcl_game_test_menu.h"
#include "testmode/tcl_menu.h"
#include "testmode/test_data_context.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/tcl_record_draw.h"
#include "tests/testmode/tcl_machine_kit.h"

namespace {

// The in-game host under a root task, stepped frame by frame after the
// board's own frame work.
class TestMenuTaskTest : public boardiotest::BoardIoFixture {
protected:
    void SetUp() override {
        BoardIoFixture::SetUp();
        xgDebugPrintInit(text_, format_, sizeof text_, sizeof format_, 64);
        // The manager is only created here. Loading is left to the tests, so one of them can run
        // without it.
        CBackupMgr::Create(1280, 768);
        root_ = new ApTask(&system_);
        stepper_.AddSystem(&system_);
    }
    void TearDown() override {
        // The recorder was made last and goes first. The kill is followed by a step so that the
        // tasks are gone before the debug print and the backup manager are taken down.
        draw_.reset();
        system_.KillAll();
        stepper_.Step();
        xgDebugPrintTerm();
        CBackupMgr::Destroy();
        BoardIoFixture::TearDown();
    }

    TTestMenuTask* MakeTask() {
        TTestMenuTask* task = GameTaskCreate<TTestMenuTask>(root_);
        // Drawn through a recorder made after the task's renderer.
        draw_ = std::make_unique<TclRecordDraw>(1280, 768, 80, 24);
        return task;
    }
    // One game frame with the node's switches as given.
    void Frame(bool test, bool service) {
        // Switches not named here keep their defaults. The board runs before the tasks, so they
        // see this frame's switches and not the last one's. The fixture's Frame must be called by
        // its qualified name because this one hides it.
        PlatformJvsNodeInputs inputs;
        inputs.test = test;
        inputs.service = service;
        Board().SetInputs(0, inputs);
        BoardIoFixture::Frame();
        stepper_.Step();
    }
    // Gives an empty string when no page is open or the cursor is on no item. Labels keep their
    // trailing spaces, so expected texts must be padded the same way.
    std::string CursorLine(TTestMenuTask* task) {
        TCL_MENU* top = task->GetController()->GetTop();
        TCL_ITEM* item = top ? top->GetItem(top->GetCursor()) : nullptr;
        return item ? item->GetLabel() : "";
    }

    // The pages' programs go to a recorder that can start none.
    tclkit::ProgramTable programs_;
    alignas(8) char text_[64 * 96];
    char format_[256];
    KoTaskSystem system_;
    ApTask* root_ = nullptr;
    testkit::FrameStepper stepper_;
    std::unique_ptr<TclRecordDraw> draw_;
};

TEST_F(TestMenuTaskTest, HeldButtonsActOncePerPress) {
    StartGame();
    CBackupMgr::Load();
    TTestMenuTask* task = MakeTask();
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(task->IsBoardStandIn());
    Frame(false, false);
    EXPECT_EQ(CursorLine(task), "EXIT                   ");
    // Ninety held frames move the cursor by a single line, from EXIT to SYSTEM INFORMATION.
    for (int i = 0; i < 90; ++i) Frame(false, true);  // SERVICE held past any repeat
    EXPECT_EQ(CursorLine(task), "SYSTEM INFORMATION     ");
    // The release makes the next SERVICE a new press.
    Frame(false, false);
    Frame(false, true);
    Frame(false, false);
    EXPECT_EQ(CursorLine(task), "STORAGE INFORMATION    ");
    // Three presses lead from STORAGE INFORMATION past MONITOR TEST and COIN ASSIGNMENTS to CLOCK
    // SETTING.
    for (int i = 0; i < 3; ++i) {
        Frame(false, true);
        Frame(false, false);
    }
    EXPECT_EQ(CursorLine(task), "CLOCK SETTING          ");
    for (int i = 0; i < 90; ++i) Frame(true, false);  // TEST held: opens once, EXIT is not decided
    EXPECT_EQ(task->GetController()->GetTop(), &task->GetRootPage()->GetClockSetting());
    EXPECT_GE(task->GetFrameCount(), 90);

    draw_->Clear();
    Frame(false, false);
    EXPECT_NE(draw_->Snapshot().find("CLOCK SETTING"), std::string::npos);
    EXPECT_EQ(draw_->Snapshot().find("BOARD NOT READY"), std::string::npos);
}

TEST_F(TestMenuTaskTest, LeavingTheRootLeavesAnEmptyScreenUntilKilled) {
    StartGame();
    CBackupMgr::Load();
    TTestMenuTask* task = MakeTask();
    Frame(false, false);
    Frame(true, false);  // EXIT
    Frame(false, false);
    EXPECT_EQ(task->GetController()->GetDepth(), 0);
    draw_->Clear();
    Frame(false, false);
    // With no page left, even a fresh TEST press must draw nothing.
    Frame(true, false);
    EXPECT_TRUE(draw_->calls.empty());
    // Kill is followed by a step before the check; after it the task's context must no longer be
    // the current one.
    task->Kill();
    stepper_.Step();
    EXPECT_EQ(TestDataContext::GetCurrent(), nullptr);
}

TEST_F(TestMenuTaskTest, WithTheBoardNotReadyItEditsAStandInThatSavesNothing) {
    TTestMenuTask* task = MakeTask();  // no board started
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(task->IsBoardStandIn());
    ASSERT_NE(task->GetContext(), nullptr);
    EXPECT_EQ(task->GetContext(), TestDataContext::GetCurrent());
    EXPECT_EQ(task->GetContext()->GetBoardRecord()[13], 0);
    EXPECT_EQ(task->GetContext()->TestBoardRecordWrite(), kTestDataSaveRefused);
    EXPECT_EQ(task->GetContext()->TestCoinRecordWrite(), kTestDataSaveRefused);
    EXPECT_EQ(task->GetContext()->TestNetworkRecordWrite(0), kTestDataSaveRefused);
    EXPECT_EQ(task->GetRootPage()->GetBackupClear().Clear(), kTestDataSaveRefused);
    // Only the tasks are stepped, as this test starts no board. The warning has to appear along
    // with the menu, not in place of it.
    stepper_.Step();
    EXPECT_NE(draw_->Snapshot().find("BOARD NOT READY"), std::string::npos);
    EXPECT_NE(draw_->Snapshot().find("GAME TEST MENU"), std::string::npos);
}

// The root page is built before the task's context: each page reads the
// context and the backup manager only once entered, so every link opens its
// page in the game too, and the page's way out leads back.
TEST_F(TestMenuTaskTest, EveryLinkOpensItsPageInTheGame) {
    StartGame();
    CBackupMgr::Load();
    TTestMenuTask* task = MakeTask();
    TCL_GAME_TEST_MENU& m = *task->GetRootPage();
    TCL_TEST& controller = *task->GetController();
    // The page addresses come from the live root page, so the table can be filled only after the
    // task is made.
    struct Case {
        const char* link;
        TCL_MENU* page;
        // Some links open the first of several pages, and each press moves one further:
        // BOOKKEEPING needs 4 to get back to the menu.
        int testPresses;  // TEST presses that lead back (INPUT TEST: with SERVICE held)
    } cases[] = {
        {"SYSTEM INFORMATION     ", m.GetSystemInformation(), 1},
        {"STORAGE INFORMATION    ", m.GetStorageInformation(), 1},
        {"MONITOR TEST           ", &m.GetMonitorTest().GetGradation(), 2},
        {"COIN ASSIGNMENTS       ", &m.GetCoinAssignments(), 1},
        {"CLOCK SETTING          ", &m.GetClockSetting(), 1},
        {"NETWORK SETTING        ", m.GetNetworkSetting(), 1},
        {"INPUT TEST             ", &m.GetInputTest(), 1},
        {"OUTPUT TEST            ", &m.GetOutputTest(), 1},
        {"GAME ASSIGNMENTS       ", &m.GetGameAssignments(), 1},
        {"GUN ADJUSTMENT         ", &m.GetGunAdjustment(), 1},
        {"NETWORK ASSIGNMENTS    ", &m.GetNetworkAssignments(), 1},
        {"BOOKKEEPING            ", &m.GetBookkeeping().GetCoinPage(), 4},
        {"BACKUP DATA CLEAR      ", &m.GetBackupClear(), 1},
    };
    Frame(false, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The search goes on from wherever the last case left the cursor. The limit of 20 presses
        // turns a missing link into a failed check instead of an endless loop.
        for (int i = 0; i < 20 && CursorLine(task) != c.link; ++i) {
            Frame(false, true);
            Frame(false, false);
        }
        ASSERT_EQ(CursorLine(task), c.link);
        Frame(true, false);
        // Idle frames release TEST and give the new page time to be entered before it gets input.
        for (int i = 0; i < 4; ++i) Frame(false, false);
        ASSERT_EQ(controller.GetTop(), c.page);
        const bool service = c.page == &m.GetInputTest();
        for (int press = 0; press < c.testPresses; ++press) {
            // This frame has TEST up, so the next one is a new press. For INPUT TEST it also puts
            // SERVICE down first, so TEST arrives while SERVICE is already held.
            Frame(false, service);
            Frame(true, service);
            for (int i = 0; i < 4; ++i) Frame(false, false);
        }
        // A fatal check, because the next case can find its link only from the root page.
        ASSERT_EQ(controller.GetTop(), &m);
    }
}

}  // namespace
