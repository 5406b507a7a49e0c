#include "testmode/test_menu_task.h"

#include <new>

#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "media/snd_manager.h"
#include "testmode/tcl_game_draw.h"
#include "testmode/tcl_game_test_menu.h"
#include "testmode/tcl_menu.h"
#include "testmode/test_data_context.h"
#include "testmode/test_host.h"

TTestMenuTask::TTestMenuTask(ApTask* parent) : CGameTask(parent) {
    SndStopAll();
    boardState_ = CSystemIo::GetBoardState(0);
    if (!boardState_) {
        standIn_ = new (std::nothrow) BoardIoState();
        boardState_ = standIn_;
    }
    renderer_ = new (std::nothrow) TCL_GAME_DRAW();
    controller_ = new (std::nothrow) TCL_TEST();
    rootPage_ = new (std::nothrow) TCL_GAME_TEST_MENU();
    context_ = boardState_ ? TestModeNewContext(boardState_) : nullptr;
    if (context_ && standIn_) context_->SetSavesDisabled(1);
    if (controller_) controller_->Push(rootPage_);
    spare_ = 0;
}

TTestMenuTask::~TTestMenuTask() {
    delete context_;
    delete rootPage_;
    delete controller_;
    delete renderer_;
    delete standIn_;
}

void TTestMenuTask::Main() {
    if (startCount_ != 1) ++startCount_;
    const uint32_t trigger = CSystemIo::GetSwitchTrigger();
    uint32_t bits = 0;
    if (trigger & SYSTEM_IO_SW_TEST) bits |= kTclInputTest;
    if (trigger & SYSTEM_IO_SW_SERVICE) bits |= kTclInputService;
    if (controller_) controller_->Tick(bits);
    ++frameCount_;
}

void TTestMenuTask::Finish() {
    if (!controller_) return;
    controller_->Draw(TCL_POINT(28, 2));
    TCL_DRAW* draw = TclGetCurrentDraw();
    // With no page left on the controller the warning goes too, so the screen stays empty.
    if (standIn_ && draw && controller_->GetDepth() > 0) {
        draw->DrawText(TCL_POINT(0, 0), "BOARD NOT READY: CHANGES ARE NOT SAVED", 0xFFFFFFFFu, 3, 0);
    }
}
