#pragma once

#include <cstdint>

#include "testmode/tcl_game_assignments.h"
#include "testmode/tcl_menu.h"

// NETWORK ASSIGNMENTS: COMMUNICATION (STAND-ALONE or NETWORK), CABINET ID (1
// or 2) and OPERATION MODE (NORMAL or EVENT), settings bytes 13, 14 and 21.
// OPERATION MODE is chosen only on cabinet 1 of a network pair: on a
// stand-alone cabinet it is grey and NORMAL, on cabinet 2 it is not shown.
// Loaded on every entry, written and saved on every exit.
class TCL_NETWORK_MENU : public TCL_MENU {
public:
    TCL_NETWORK_MENU();
    ~TCL_NETWORK_MENU() override;

    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    uint8_t GetCommunication() const { return communication_; }
    uint8_t GetCabinet() const { return cabinet_; }
    uint8_t GetOperationMode() const { return operationMode_; }

private:
    void ApplyOperationModeRule();

    uint8_t communication_ = 0;
    uint8_t cabinet_ = 1;
    uint8_t operationMode_ = 0;
    TCL_TITLE_ITEM title_;
    TCL_ITEM blank_;
    TCL_TOGGLE_ITEM communicationLine_;
    TCL_GAME_INTEGER_ITEM cabinetLine_;
    TCL_TOGGLE_ITEM operationModeLine_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};
