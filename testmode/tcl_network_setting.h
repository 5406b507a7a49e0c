#pragma once

#include <cstdint>
#include <memory>

#include "testmode/tcl_menu.h"
#include "testmode/tcl_network_test.h"

// NETWORK SETTING: the network type and links to MAIN NETWORK (eth0,
// through the board library's amOsinfo), DEBUG NETWORK (eth1, shown only
// when the host has it) and NETWORK TEST. Each interface page edits copies
// of its mirrored network record (main record, and network view 2 for the
// second one) and, when it is left, applies the setting to the interface
// (always) and saves the record (only when a line was changed). Host changes
// go through the network configuration seam (platform/link_net.h), which
// acts on the host only with REAL_NETWORK; commands are fixed argument
// lists. Nothing here waits on the frame thread.

// Network status of the interface pages.
enum : int32_t {
    kTclNetworkStatic = 0,    // DHCP not in use
    kTclNetworkObtained = 1,  // DHCP address obtained
    kTclNetworkWaiting = 2,   // waiting for DHCP
    kTclNetworkNoClient = 3,  // no DHCP client running
};

// The common part of the two interface pages: the copies and the lines.
class TCL_NETWORK_INTERFACE_MENU : public TCL_MENU {
public:
    // withDns: the two name server lines (MAIN NETWORK only).
    TCL_NETWORK_INTERFACE_MENU(const char* second, int32_t withDns);
    void OnTick(uint32_t flags) override;

    int32_t GetStatus() const { return status_; }
    int32_t GetDhcp() const { return dhcp_; }
    const char* GetMacText() const { return mac_; }
    const uint32_t* GetEditCopy() const { return edit_; }
    int32_t GetDhcpLineIndex() const { return dhcpIndex_; }

protected:
    // The record's words 2 to 7 into the copies on entry, and back on exit
    // (DHCP: only the flag word; static: the flag and every address).
    void LoadCopies(const uint8_t* record);
    void StoreRecord(uint8_t* record);
    void ClearChangedMarks();
    int32_t AnyChanged();

    uint32_t saved_[8] = {};
    uint32_t live_[8] = {};
    uint32_t edit_[8] = {};
    uint8_t dhcp_ = 0;
    int32_t status_ = kTclNetworkStatic;
    char mac_[kTclTextSize] = {};
    int32_t dhcpIndex_ = -1;
    int32_t addressLines_ = 0;

    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM macLine_;
    TCL_TOGGLE_ITEM dhcpLine_;
    TCL_IPADR_ITEM* addresses_[5] = {};
    TCL_IPADR_ITEM ip_, mask_, gateway_, primaryDns_, secondaryDns_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};

// MAIN NETWORK: eth0 and the main network record.
class TCL_NETWORK_SETTING_MAIN_MENU : public TCL_NETWORK_INTERFACE_MENU {
public:
    TCL_NETWORK_SETTING_MAIN_MENU();
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

private:
    void ReadLive();
};

// DEBUG NETWORK: eth1 and the second network record. A DHCP client of eth1
// runs when its pid file names a running client or this program started one.
class TCL_NETWORK_SETTING_DBG_MENU : public TCL_NETWORK_INTERFACE_MENU {
public:
    TCL_NETWORK_SETTING_DBG_MENU();
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    // eth1's address, mask and default gateway (and the resolver's servers
    // when the saved record names none) into words 3 to 7 of a copy.
    void ReadEth1(uint32_t* copy);
    // The pid of a running DHCP client of eth1, 0 when none.
    static int32_t Eth1ClientPid();
    static bool HasLeaseFile();
};

class TCL_NETWORK_SETTING_MENU : public TCL_MENU {
public:
    TCL_NETWORK_SETTING_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    TCL_NETWORK_SETTING_MAIN_MENU& GetMainMenu() { return main_; }
    TCL_NETWORK_SETTING_DBG_MENU& GetDebugMenu() { return debug_; }
    TCL_NETWORK_TEST_MENU& GetTestMenu() { return test_; }

private:
    uint8_t small_[16] = {};
    uint8_t networkType_ = 0;
    TCL_NETWORK_SETTING_MAIN_MENU main_;
    TCL_NETWORK_SETTING_DBG_MENU debug_;
    TCL_NETWORK_TEST_MENU test_;

    TCL_TITLE_ITEM title_;
    TCL_TOGGLE_ITEM typeLine_;
    TCL_LINK_ITEM mainLink_, debugLink_, testLink_, exit_;
    TCL_GUIDE_ITEM guide_;
};

// The page's creator, for the game test menu (it owns the three pages it
// links to).
std::unique_ptr<TCL_MENU> TclCreateNetworkSettingMenu();
