/*
 * Edits three backup settings through working copies held in the page. Entering loads the copies,
 * the lines change them through the pointers bound in the constructor, and leaving writes them
 * back and saves. In between, each tick may re-apply the rule that ties the operation mode to the
 * other two values.
 */
#include "testmode/tcl_network_assignments.h"

#include <initializer_list>

#include "framework/ko_print.h"
#include "game/machine/backup_mgr.h"

namespace {

// The index of a text is the stored value, and null ends the list. Padding to 11 characters keeps
// the row's length the same for either option.
const char* const kCommunications[] = {"STAND-ALONE", "NETWORK    ", nullptr};
const char* const kOperationModes[] = {"NORMAL     ", "EVENT      ", nullptr};

}  // namespace

TCL_NETWORK_MENU::TCL_NETWORK_MENU()
    : title_("NETWORK ASSIGNMENTS"),
      blank_(""),
      communicationLine_("COMMUNICATION    ", &communication_, kCommunications),
      cabinetLine_("CABINET ID       %d          ", &cabinet_, 1, 2),
      operationModeLine_("OPERATION MODE   ", &operationMode_, kOperationModes),
      exit_("EXIT                        ", nullptr),
      guide_("AND PRESS TEST BUTTON", 0) {
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&communicationLine_), static_cast<TCL_ITEM*>(&cabinetLine_),
                           static_cast<TCL_ITEM*>(&operationModeLine_), static_cast<TCL_ITEM*>(&exit_)}) {
        item->SetAlign(1);
    }
    for (TCL_ITEM* item : {static_cast<TCL_ITEM*>(&title_), &blank_, static_cast<TCL_ITEM*>(&communicationLine_),
                           static_cast<TCL_ITEM*>(&cabinetLine_), static_cast<TCL_ITEM*>(&operationModeLine_),
                           static_cast<TCL_ITEM*>(&exit_), static_cast<TCL_ITEM*>(&guide_)}) {
        AddItem(item);
    }
    // Puts the cursor on the last selectable line, EXIT; the guide cannot take it.
    SetCursor(-1);
}

TCL_NETWORK_MENU::~TCL_NETWORK_MENU() { KoPrintWarning("TCL_NETWORK_MENU::~TCL_NETWORK_MENU()\n"); }

void TCL_NETWORK_MENU::ApplyOperationModeRule() {
    if (communication_ == 0) {
        operationModeLine_.SetDisable(1);
        // Overwrites the loaded mode, so leaving the page now saves NORMAL. The cabinet 2 branch
        // only locks the line and keeps the byte.
        operationMode_ = 0;
    } else if (communication_ == 1 && cabinet_ == 2) {
        operationModeLine_.SetDisable(1);
    } else {
        operationModeLine_.SetDisable(0);
    }
}

void TCL_NETWORK_MENU::OnEnter() {
    cabinet_ = static_cast<uint8_t>(CBackupMgr::GetCabinetId() + 1);
    communication_ = static_cast<uint8_t>(CBackupMgr::GetCommunication());
    operationMode_ = static_cast<uint8_t>(CBackupMgr::GetOperationMode());
    // Needs the bytes loaded above, as it reads two and may reset the third.
    ApplyOperationModeRule();
    TCL_MENU::OnEnter();
}

void TCL_NETWORK_MENU::OnTick(uint32_t flags) {
    // Runs before the lines are ticked, so a change made in this tick is seen here on the next
    // one.
    if (communicationLine_.IsChanged()) ApplyOperationModeRule();
    TCL_MENU::OnTick(flags);
}

void TCL_NETWORK_MENU::OnExit() {
    BackupSettings* settings = CBackupMgr::GetSettings();
    // Stored from 0 but shown from 1: cabinet 2 is saved as 1.
    settings->cabinetId = static_cast<uint8_t>(cabinet_ - 1);
    settings->communication = communication_;
    settings->operationMode = operationMode_;
    CBackupMgr::RequestSaveSettings();
    CBackupMgr::Save();
    KoPrintWarning("SAVE PARAM\n");
    TCL_MENU::OnExit();
}

TCL_POINT TCL_NETWORK_MENU::Draw(TCL_POINT pos) {
    // Rows are placed by hand, so the one blank line can be drawn several times; the AddItem order
    // does not affect this layout.
    pos = title_.Draw(pos);
    pos = blank_.Draw(pos);
    pos = communicationLine_.Draw(pos);
    pos = blank_.Draw(pos);
    pos = cabinetLine_.Draw(pos);
    pos = blank_.Draw(pos);
    if (communication_ == 1 && cabinet_ == 2) {
        operationModeLine_.SetVisible(0);
        // A blank row stands in for the hidden line, so EXIT keeps its place.
        pos = blank_.Draw(pos);
    } else {
        operationModeLine_.SetVisible(1);
        pos = operationModeLine_.Draw(pos);
    }
    pos = blank_.Draw(pos);
    pos = exit_.Draw(pos);
    pos.y = TclSelectGuideRow();
    if (TCL_DRAW* draw = TclGetCurrentDraw()) draw->DrawText(pos, "SELECT WITH SERVICE BUTTON", kTclColorNormal, 1, 0);
    pos.Offset(0, 1);
    return guide_.Draw(pos);
}
