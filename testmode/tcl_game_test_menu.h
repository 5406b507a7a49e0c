#pragma once

#include <cstdint>

#include "testmode/tcl_clock_setting.h"
#include "testmode/tcl_menu.h"
#include "testmode/tcl_monitor_test.h"

// GAME TEST MENU, the root page of the operator test mode that both hosts
// push: a link to every test and setting page (all of them members of this
// page, built and destroyed with it), EXIT, and BACKUP DATA CLEAR.

// A line that stays put once decided: the confirmation of a clear.
class TCL_CONFIRM_ITEM : public TCL_LINK_ITEM {
public:
    explicit TCL_CONFIRM_ITEM(const char* label) : TCL_LINK_ITEM(label, nullptr) {}
    // Latched: every flag is ignored; otherwise as a cursor line.
    void OnTick(uint32_t flags) override;
    void OnDecide() override { latch_ = 1; }
    void OnUp() override;
    void OnDown() override;

    int32_t GetLatch() const { return latch_; }
    void SetLatch(int32_t latch) { latch_ = latch; }

private:
    int32_t latch_ = 0;
};

// BACKUP DATA CLEAR: asks, and on "YES (CLEAR)" clears the credits, the coin
// and credit bookkeeping, the play statistics and the rankings on the next
// tick; then TEST leaves. A clear that could not write everything shows an
// error instead of "COMPLETED"; with the board not ready (the context's saves
// are off) nothing is cleared.
class TCL_BACKUP_CLEAR_MENU : public TCL_MENU {
public:
    TCL_BACKUP_CLEAR_MENU();

    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    // The clear itself; 0 when every record was written, else the failure.
    int32_t Clear();

    int32_t IsCompleted() const { return completed_; }
    int32_t GetResult() const { return result_; }

private:
    int32_t completed_ = 0;
    int32_t result_ = 0;  // of the last clear
    TCL_TITLE_ITEM title_;
    TCL_GUIDE_ITEM guide_;
    TCL_CONFIRM_ITEM yes_;
    TCL_LINK_ITEM no_;
};

// The link of a page that is not built yet: deciding it says so once and
// stays on the menu.
class TCL_NOT_BUILT_LINK_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_NOT_BUILT_LINK_ITEM(const char* label, const char* page) : TCL_CURSOR_ITEM(label), page_(page) {}
    void OnDecide() override;

private:
    const char* page_;
};

class TCL_GAME_TEST_MENU : public TCL_MENU {
public:
    TCL_GAME_TEST_MENU();

    // GAME ASSIGNMENTS is hidden on CABINET ID 2 of a NETWORK pair.
    void OnTick(uint32_t flags) override;
    void OnEnter() override {}
    void OnCoExit() override {}
    TCL_POINT Draw(TCL_POINT pos) override;

    TCL_CLOCK_SETTING_MENU& GetClockSetting() { return clockSetting_; }
    TCL_BACKUP_CLEAR_MENU& GetBackupClear() { return backupClear_; }
    TCL_MONITOR_TEST_MENU& GetMonitorTest() { return monitorTest_; }

private:
    // The pages.
    TCL_MONITOR_TEST_MENU monitorTest_;
    TCL_CLOCK_SETTING_MENU clockSetting_;
    TCL_BACKUP_CLEAR_MENU backupClear_;

    TCL_TITLE_ITEM title_;
    // The links in list order. A page not built yet has a not-built link.
    TCL_NOT_BUILT_LINK_ITEM systemInformationLink_;
    TCL_NOT_BUILT_LINK_ITEM storageInformationLink_;
    TCL_LINK_ITEM monitorTestLink_;
    TCL_NOT_BUILT_LINK_ITEM coinAssignmentsLink_;
    TCL_LINK_ITEM clockSettingLink_;
    TCL_NOT_BUILT_LINK_ITEM networkSettingLink_;
    TCL_NOT_BUILT_LINK_ITEM inputTestLink_;
    TCL_NOT_BUILT_LINK_ITEM outputTestLink_;
    TCL_NOT_BUILT_LINK_ITEM gameAssignmentsLink_;
    TCL_NOT_BUILT_LINK_ITEM gunAdjustmentLink_;
    TCL_NOT_BUILT_LINK_ITEM networkAssignmentsLink_;
    TCL_NOT_BUILT_LINK_ITEM bookkeepingLink_;
    TCL_LINK_ITEM backupClearLink_;
    TCL_LINK_ITEM exit_;
    TCL_ITEM blank_;
    TCL_GUIDE_ITEM guide_;
};
