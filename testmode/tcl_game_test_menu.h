#pragma once

#include <cstdint>
#include <memory>

#include "testmode/tcl_bookkeeping.h"
#include "testmode/tcl_clock_setting.h"
#include "testmode/tcl_coin_assignments.h"
#include "testmode/tcl_game_assignments.h"
#include "testmode/tcl_gun_adjust.h"
#include "testmode/tcl_io_test.h"
#include "testmode/tcl_menu.h"
#include "testmode/tcl_monitor_test.h"
#include "testmode/tcl_network_assignments.h"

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

class TCL_GAME_TEST_MENU : public TCL_MENU {
public:
    TCL_GAME_TEST_MENU();

    // GAME ASSIGNMENTS is hidden on CABINET ID 2 of a NETWORK pair.
    void OnTick(uint32_t flags) override;
    void OnEnter() override {}
    void OnCoExit() override {}
    TCL_POINT Draw(TCL_POINT pos) override;

    TCL_MENU* GetSystemInformation() { return systemInformation_.get(); }
    TCL_MENU* GetStorageInformation() { return storageInformation_.get(); }
    TCL_MONITOR_TEST_MENU& GetMonitorTest() { return monitorTest_; }
    TCL_COIN_ASSIGNMENTS_MENU& GetCoinAssignments() { return coinAssignments_; }
    TCL_CLOCK_SETTING_MENU& GetClockSetting() { return clockSetting_; }
    TCL_MENU* GetNetworkSetting() { return networkSetting_.get(); }
    TCL_INPUT_TEST_MENU& GetInputTest() { return inputTest_; }
    TCL_OUTPUT_TEST_MENU& GetOutputTest() { return outputTest_; }
    TCL_GAMEASG_MENU& GetGameAssignments() { return gameAssignments_; }
    TCL_GUNSETTING_MENU& GetGunAdjustment() { return gunAdjustment_; }
    TCL_NETWORK_MENU& GetNetworkAssignments() { return networkAssignments_; }
    TCL_BOOKKEEPING_MENU& GetBookkeeping() { return bookkeeping_; }
    TCL_BACKUP_CLEAR_MENU& GetBackupClear() { return backupClear_; }

private:
    // The pages, built before the links that point at them. None reads the
    // test data context or the backup manager before it is entered, so the
    // hosts may build the root page before its context.
    std::unique_ptr<TCL_MENU> systemInformation_;
    std::unique_ptr<TCL_MENU> storageInformation_;
    TCL_MONITOR_TEST_MENU monitorTest_;
    TCL_COIN_ASSIGNMENTS_MENU coinAssignments_;
    TCL_CLOCK_SETTING_MENU clockSetting_;
    std::unique_ptr<TCL_MENU> networkSetting_;
    TCL_INPUT_TEST_MENU inputTest_;
    TCL_OUTPUT_TEST_MENU outputTest_;
    TCL_GAMEASG_MENU gameAssignments_;
    TCL_GUNSETTING_MENU gunAdjustment_;
    TCL_NETWORK_MENU networkAssignments_;
    TCL_BOOKKEEPING_MENU bookkeeping_;
    TCL_BACKUP_CLEAR_MENU backupClear_;

    TCL_TITLE_ITEM title_;
    // The links in list order.
    TCL_LINK_ITEM systemInformationLink_;
    TCL_LINK_ITEM storageInformationLink_;
    TCL_LINK_ITEM monitorTestLink_;
    TCL_LINK_ITEM coinAssignmentsLink_;
    TCL_LINK_ITEM clockSettingLink_;
    TCL_LINK_ITEM networkSettingLink_;
    TCL_LINK_ITEM inputTestLink_;
    TCL_LINK_ITEM outputTestLink_;
    TCL_LINK_ITEM gameAssignmentsLink_;
    TCL_LINK_ITEM gunAdjustmentLink_;
    TCL_LINK_ITEM networkAssignmentsLink_;
    TCL_LINK_ITEM bookkeepingLink_;
    TCL_LINK_ITEM backupClearLink_;
    TCL_LINK_ITEM exit_;
    TCL_ITEM blank_;
    TCL_GUIDE_ITEM guide_;
};
