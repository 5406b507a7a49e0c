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

namespace {

// The in-game host under a root task, stepped frame by frame after the
// board's own frame work.
class TestMenuTaskTest : public boardiotest::BoardIoFixture {
protected:
    void SetUp() override {
        BoardIoFixture::SetUp();
        xgDebugPrintInit(text_, format_, sizeof text_, sizeof format_, 64);
        CBackupMgr::Create(1280, 768);
        root_ = new ApTask(&system_);
        stepper_.AddSystem(&system_);
    }
    void TearDown() override {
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
        PlatformJvsNodeInputs inputs;
        inputs.test = test;
        inputs.service = service;
        Board().SetInputs(0, inputs);
        BoardIoFixture::Frame();
        stepper_.Step();
    }
    std::string CursorLine(TTestMenuTask* task) {
        TCL_MENU* top = task->GetController()->GetTop();
        TCL_ITEM* item = top ? top->GetItem(top->GetCursor()) : nullptr;
        return item ? item->GetLabel() : "";
    }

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
    for (int i = 0; i < 90; ++i) Frame(false, true);  // SERVICE held past any repeat
    EXPECT_EQ(CursorLine(task), "SYSTEM INFORMATION     ");
    Frame(false, false);
    Frame(false, true);
    Frame(false, false);
    EXPECT_EQ(CursorLine(task), "STORAGE INFORMATION    ");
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
    Frame(true, false);
    EXPECT_TRUE(draw_->calls.empty());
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
    stepper_.Step();
    EXPECT_NE(draw_->Snapshot().find("BOARD NOT READY"), std::string::npos);
    EXPECT_NE(draw_->Snapshot().find("GAME TEST MENU"), std::string::npos);
}

}  // namespace
