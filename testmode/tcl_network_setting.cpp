/*
 * The two interface pages work on three eight-word copies of a network record: saved_ as it was
 * loaded, live_ as the interface has it, and edit_, which the address lines show and change in
 * place. OnEnter fills the copies and sets status_, OnTick swaps edit_ between saved_ and live_
 * when DHCP is toggled, and Draw polls while status_ is waiting. OnExit first writes edit_ back
 * into the record and then configures the interface from the record, so what is applied is what is
 * stored. The menu page at the end links these pages and keeps the network type in a separate
 * small record.
 */
#include "testmode/tcl_network_setting.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/am_osinfo.h"
#include "platform/link_net.h"
#include "platform/system_paths.h"
#include "testmode/tcl_host_query.h"
#include "testmode/test_data_context.h"

namespace {

const char* const kDhcpOptions[] = {"DISABLE", "ENABLE", nullptr};
const char* const kTypeOptions[] = {"MAIN", nullptr};

constexpr char kEth1[] = "eth1";
constexpr char kEth1PidFile[] = "/var/run/dhcpcd-eth1.pid";
constexpr char kEth1LeaseFile[] = "/etc/dhcpc/dhcpcd-eth1.cache";
constexpr uint32_t kPlaceholderAddress = 0x01000000;  // 0.0.0.1 in network order

// Gives the address lines a byte view of a word in edit_. The words are in network order, so the
// first byte in memory is the first number of the dotted address.
uint8_t* Octets(uint32_t* word) { return reinterpret_cast<uint8_t*>(word); }

TestDataContext* Context() { return TestDataContext::GetCurrent(); }

// Null when there is no current context. Loading then falls back to zeros, and both OnExit methods
// return before they touch the interface.
uint8_t* NetworkRecord(int32_t view) { return Context() ? Context()->GetNetworkRecord(view) : nullptr; }

// Copies 32 bytes. Without a record the words become zero, which also clears the DHCP bit, so the
// page opens as static with empty addresses.
void ReadWords(const uint8_t* record, uint32_t* words) {
    if (record) {
        std::memcpy(words, record, 8 * sizeof(uint32_t));
    } else {
        std::memset(words, 0, 8 * sizeof(uint32_t));
    }
}

uint32_t RecordWord(const uint8_t* record, int32_t index) {
    uint32_t word = 0;
    // Copied rather than read through a cast pointer, because a byte record need not be aligned
    // for words. Index 3 reads bytes 12 to 15.
    std::memcpy(&word, record + 4 * index, sizeof word);
    return word;
}

void SetRecordWord(uint8_t* record, int32_t index, uint32_t word) {
    std::memcpy(record + 4 * index, &word, sizeof word);
}

std::string Dotted(uint32_t address) {
    in_addr value = {};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

bool SystemFileExists(const char* path) {
    // The text is dropped; a file that cannot be read counts as absent.
    std::string text;
    return PlatformReadTextFile(PlatformSystemPath(path), &text, 64);
}

}  // namespace

// ---- interface pages

TCL_NETWORK_INTERFACE_MENU::TCL_NETWORK_INTERFACE_MENU(const char* second, int32_t withDns)
    : title_("NETWORK SETTING", second),
      macLine_("MAC ADDRESS      ", mac_),
      dhcpLine_("DHCP           ", &dhcp_, kDhcpOptions),
      ip_("IP ADDRESS", &dhcp_, &status_, Octets(&edit_[3])),
      mask_("SUBNET MASK", &dhcp_, &status_, Octets(&edit_[4])),
      gateway_("GATEWAY", &dhcp_, &status_, Octets(&edit_[5])),
      primaryDns_("PRIMARY DNS", &dhcp_, &status_, Octets(&edit_[6])),
      secondaryDns_("SECONDARY DNS", &dhcp_, &status_, Octets(&edit_[7])),
      exit_("EXIT", nullptr),
      guide_("SELECT WITH SERVICE AND PRESS TEST", 0) {
    addresses_[0] = &ip_;
    addresses_[1] = &mask_;
    addresses_[2] = &gateway_;
    addresses_[3] = &primaryDns_;
    addresses_[4] = &secondaryDns_;
    // With 3 the loops stop after address, mask and gateway. The two name server items still
    // exist, but they are not added to the page and do not count as changed.
    addressLines_ = withDns ? 5 : 3;
    AddItem(&title_);
    AddItem(&macLine_);
    // The position is kept so that OnTick can tell whether the cursor is on the DHCP line.
    dhcpIndex_ = AddItem(&dhcpLine_);
    for (int32_t i = 0; i < addressLines_; ++i) AddItem(addresses_[i]);
    AddItem(&exit_);
    AddItem(&guide_);
    SetCursor(-1);
}

// Leaves live_ alone: each OnEnter fills or clears that copy itself, after dhcp_ is known.
void TCL_NETWORK_INTERFACE_MENU::LoadCopies(const uint8_t* record) {
    ReadWords(record, edit_);
    ReadWords(record, saved_);
    dhcp_ = static_cast<uint8_t>(edit_[2] & 1);
}

void TCL_NETWORK_INTERFACE_MENU::StoreRecord(uint8_t* record) {
    if (!record) return;
    if (dhcp_) {
        // The record keeps its last static addresses.
        edit_[2] |= 1;
        SetRecordWord(record, 2, edit_[2]);
        return;
    }
    // Clears bit 0 alone and leaves the other bits of the word: 0x00000003 becomes 0x00000002.
    edit_[2] &= ~1u;
    // Words 0 and 1 (check value and id) belong to the backup module.
    for (int32_t i = 2; i < 8; ++i) SetRecordWord(record, i, edit_[i]);
}

void TCL_NETWORK_INTERFACE_MENU::ClearChangedMarks() {
    dhcpLine_.SetChanged(0);
    for (int32_t i = 0; i < addressLines_; ++i) addresses_[i]->SetChanged(0);
}

int32_t TCL_NETWORK_INTERFACE_MENU::AnyChanged() {
    int32_t changed = dhcpLine_.IsChanged();
    for (int32_t i = 0; i < addressLines_; ++i) changed |= addresses_[i]->IsChanged();
    return changed;
}

void TCL_NETWORK_INTERFACE_MENU::OnTick(uint32_t flags) {
    // The base class must handle the tick first, since the code below reads the new value of
    // dhcp_.
    TCL_MENU::OnTick(flags);
    if (GetCursor() != dhcpIndex_ || !(flags & kTclFlagDecide)) return;
    // The DHCP line has just been toggled.
    if (!dhcp_) {
        // Going back to static brings back the addresses loaded on entry, so address edits made
        // since then are lost. This also overwrites the flag word, but StoreRecord sets its bit 0
        // again from dhcp_.
        std::memcpy(edit_, saved_, sizeof edit_);
    } else {
        std::memcpy(edit_, live_, sizeof edit_);
        // No address is known yet, for example after entering the page as static. The waiting
        // status makes Draw start polling.
        if (live_[3] == 0) status_ = kTclNetworkWaiting;
    }
}

TCL_NETWORK_SETTING_MAIN_MENU::TCL_NETWORK_SETTING_MAIN_MENU() : TCL_NETWORK_INTERFACE_MENU(nullptr, 1) {}

void TCL_NETWORK_SETTING_MAIN_MENU::ReadLive() {
    AmOsinfoNetworkProperty property = {};
    amOsinfoGetNetworkPropertyEx(&property);
    // The property starts at word 2 and has the layout of the record from there on; OnExit relies
    // on the same match when it copies from byte 8.
    std::memcpy(&live_[2], &property, sizeof property);
}

void TCL_NETWORK_SETTING_MAIN_MENU::OnEnter() {
    std::printf("TCL_NETWORK_SETTING_MAIN_MENU::OnEnter\n");
    ClearChangedMarks();
    LoadCopies(NetworkRecord(0));
    std::memset(live_, 0, sizeof live_);
    TclReadHardwareAddress("eth0", mac_);
    // In static mode edit_ keeps the record's addresses and live_ stays zero, which OnTick later
    // takes as "no address yet".
    if (!dhcp_) {
        status_ = kTclNetworkStatic;
        return;
    }
    const int dhcpStatus = amOsinfoGetDhcpStatusEth0();
    // The status is -1 without a client, -2 while one is waiting and 0 once an address is there.
    // Another value leaves status_ as it was.
    if (dhcpStatus == -1) {
        status_ = kTclNetworkNoClient;
    } else if (dhcpStatus == -2) {
        status_ = kTclNetworkWaiting;
    } else if (dhcpStatus == 0) {
        status_ = kTclNetworkObtained;
        ReadLive();
    }
    // Without an obtained address live_ is still all zero here, so the static addresses from the
    // record are not shown as if DHCP had supplied them.
    std::memcpy(edit_, live_, sizeof edit_);
}

TCL_POINT TCL_NETWORK_SETTING_MAIN_MENU::Draw(TCL_POINT pos) {
    if (status_ == kTclNetworkWaiting) {
        const int dhcpStatus = amOsinfoGetDhcpStatusEth0();
        if (dhcpStatus == -1) {
            status_ = kTclNetworkNoClient;
        } else if (dhcpStatus == 0) {
            status_ = kTclNetworkObtained;
            ReadLive();
            // DHCP may have been switched off during the wait. Then edit_ holds the static
            // addresses and must not be overwritten.
            if (dhcp_) std::memcpy(edit_, live_, sizeof edit_);
        }
    }
    return TCL_MENU::Draw(pos);
}

void TCL_NETWORK_SETTING_MAIN_MENU::OnExit() {
    std::printf("TCL_NETWORK_SETTING_MENU::OnExit\n");
    uint8_t* record = NetworkRecord(0);
    if (!record) return;
    StoreRecord(record);
    std::printf("m_Eth0.m_Flag           %08X\n", RecordWord(record, 2));
    std::printf("m_Eth0.m_IpAddress      %08X\n", RecordWord(record, 3));
    std::printf("m_Eth0.m_SubnetMask     %08X\n", RecordWord(record, 4));
    std::printf("m_Eth0.m_Gateway        %08X\n", RecordWord(record, 5));
    std::printf("m_Eth0.m_PrimaryDns     %08X\n", RecordWord(record, 6));
    std::printf("m_Eth0.m_SecondaryDns   %08X\n", RecordWord(record, 7));
    // Applied on every exit, changed or not.
    if (RecordWord(record, 2) & 1) {
        amOsinfoGetParamByDhcp(0);
    } else {
        AmOsinfoNetworkProperty property;
        std::memcpy(&property, record + 8, sizeof property);
        amOsinfoModifyNetworkProperty(&property);
    }
    if (AnyChanged()) {
        std::printf("TCL_NETWORK_SETTING_MENU::OnExit save setting\n");
        // Context() needs no check here, because a non-null record can only have come from it.
        Context()->TestNetworkRecordWrite(0);
    }
}

TCL_NETWORK_SETTING_DBG_MENU::TCL_NETWORK_SETTING_DBG_MENU() : TCL_NETWORK_INTERFACE_MENU("DEBUG NETWORK", 0) {}

// Looks at the pid file first and falls back to the client this program started, which covers the
// time before the file is written.
int32_t TCL_NETWORK_SETTING_DBG_MENU::Eth1ClientPid() {
    PlatformNetConfig* net = PlatformGetNetConfig();
    std::string text;
    if (PlatformReadTextFile(PlatformSystemPath(kEth1PidFile), &text, 64)) {
        const long pid = std::strtol(text.c_str(), nullptr, 10);
        // A pid file can outlive its process, so the number must also belong to a DHCP client.
        // Text without a number parses as 0 and is refused, and the upper bound keeps the cast to
        // 32 bits exact.
        if (pid > 0 && pid < 0x7FFFFFFF && net->IsDhcpClient(static_cast<int32_t>(pid))) {
            return static_cast<int32_t>(pid);
        }
    }
    const int32_t started = net->StartedDhcpClient(kEth1);
    return started > 0 ? started : 0;
}

bool TCL_NETWORK_SETTING_DBG_MENU::HasLeaseFile() { return SystemFileExists(kEth1LeaseFile); }

void TCL_NETWORK_SETTING_DBG_MENU::ReadEth1(uint32_t* copy) {
    PlatformNetConfig* net = PlatformGetNetConfig();
    uint32_t address = 0, netmask = 0;
    if (net->GetInterfaceAddress(kEth1, &address) != 0) address = 0;
    if (net->GetNetmask(kEth1, &netmask) != 0) netmask = 0;
    copy[3] = address;
    copy[4] = netmask;
    std::string text;
    PlatformReadTextFile(PlatformSystemPath("/proc/net/route"), &text, 10 * 1024);
    uint32_t gateway = 0;
    for (const AmOsinfoRoute& route : amOsinfoParseRoutes(text, kEth1)) {
        // Destination 0 is the default route, and the two low flag bits mean "up" and "uses a
        // gateway". Flags 0x0003 match, 0x0001 do not; the first match wins.
        if (route.destination == 0 && (route.flags & 3) == 3) {
            gateway = route.gateway;
            break;
        }
    }
    copy[5] = gateway;
    if (saved_[6] == 0) {
        uint32_t primary = 0, secondary = 0;
        text.clear();
        if (net->ReadResolver(&text)) amOsinfoParseResolver(text, &primary, &secondary);
        copy[6] = primary;
        copy[7] = secondary;
    }
}

void TCL_NETWORK_SETTING_DBG_MENU::OnEnter() {
    std::printf("TCL_NETWORK_SETTING_DBG_MENU::OnEnter\n");
    ClearChangedMarks();
    LoadCopies(NetworkRecord(2));
    TclReadHardwareAddress(kEth1, mac_);
    if (!dhcp_) {
        std::memset(live_, 0, sizeof live_);
        status_ = kTclNetworkStatic;
        return;
    }
    // The lease file is the sign that an address was obtained. A client without one is still
    // waiting, and in both cases the static addresses from the record are cleared from the lines.
    if (Eth1ClientPid() == 0 || !HasLeaseFile()) {
        edit_[3] = edit_[4] = edit_[5] = 0;
        status_ = Eth1ClientPid() == 0 ? kTclNetworkNoClient : kTclNetworkWaiting;
    } else {
        ReadEth1(edit_);
        status_ = kTclNetworkObtained;
    }
    // Keeps the DHCP values, so that switching DHCP off and on again in OnTick can bring them
    // back.
    std::memcpy(live_, edit_, sizeof live_);
}

TCL_POINT TCL_NETWORK_SETTING_DBG_MENU::Draw(TCL_POINT pos) {
    if (status_ == kTclNetworkWaiting) {
        if (Eth1ClientPid() == 0) {
            status_ = kTclNetworkNoClient;
        } else if (HasLeaseFile()) {
            // Read into live_ and not straight into edit_, since the page may have been switched
            // to static while it waited.
            ReadEth1(live_);
            if (dhcp_) std::memcpy(edit_, live_, sizeof edit_);
            status_ = kTclNetworkObtained;
        }
    }
    return TCL_MENU::Draw(pos);
}

void TCL_NETWORK_SETTING_DBG_MENU::OnExit() {
    std::printf("TCL_NETWORK_SETTING_MENU::OnExit\n");
    uint8_t* record = NetworkRecord(2);
    if (!record) return;
    StoreRecord(record);
    const char* const names[] = {"m_Eth1.m_Flag           %08X\n", "m_Eth1.m_IpAddress      %08X\n",
                                 "m_Eth1.m_SubnetMask     %08X\n", "m_Eth1.m_Gateway        %08X\n"};
    for (int32_t i = 0; i < 4; ++i) std::printf(names[i], edit_[2 + i]);
    // Printed a second time from the record. Under DHCP the two sets can differ, because
    // StoreRecord leaves the record's addresses alone.
    for (int32_t i = 0; i < 4; ++i) std::printf(names[i], RecordWord(record, 2 + i));

    PlatformNetConfig* net = PlatformGetNetConfig();
    const int32_t client = Eth1ClientPid();
    if (!(RecordWord(record, 2) & 1)) {
        if (client != 0) {
            // No wait for the client to finish: the frame goes on.
            if (HasLeaseFile()) {
                // With a lease the client is told to stop through its own option; before there is
                // one, a signal ends it.
                net->RunDhcpClient({"-k", kEth1});
            } else {
                net->SignalProcess(client, SIGTERM);
            }
        }
        net->SetAddress(kEth1, Dotted(RecordWord(record, 3)), Dotted(RecordWord(record, 4)));
        const uint32_t gateway = RecordWord(record, 5);
        // A gateway of 0 means none is set, so no default route is added.
        if (gateway != 0) net->AddDefaultRoute(kEth1, gateway);
    } else if (client == 0) {
        uint32_t flags = 0;
        net->SetInterfaceAddress(kEth1, kPlaceholderAddress);
        // The interface must be up before the route is added, since the system refuses a route
        // through one that is down. The present flags are kept and the two bits are added to them.
        if (net->GetFlags(kEth1, &flags) == 0) net->SetFlags(kEth1, flags | IFF_UP | IFF_RUNNING);
        net->AddDefaultRoute(kEth1, kPlaceholderAddress);
        if (net->StartDhcpClient(kEth1, {"-R"}) != 0) std::printf("Eth1 dhcp fork error.\n");
    }
    if (AnyChanged()) {
        std::printf("TCL_NETWORK_SETTING_MENU::OnExit save setting\n");
        Context()->TestNetworkRecordWrite(2);
    }
}

// ---- NETWORK SETTING

TCL_NETWORK_SETTING_MENU::TCL_NETWORK_SETTING_MENU()
    : title_("NETWORK SETTING"),
      typeLine_("NETWORK TYPE        ", &networkType_, kTypeOptions),
      mainLink_("MAIN NETWORK", &main_),
      debugLink_("DEBUG NETWORK", &debug_),
      testLink_("NETWORK TEST", &test_),
      exit_("EXIT", nullptr),
      guide_("SELECT WITH SERVICE AND PRESS TEST", 0) {
    for (TCL_ITEM* item :
         std::initializer_list<TCL_ITEM*>{&title_, &typeLine_, &mainLink_, &debugLink_, &testLink_, &exit_, &guide_}) {
        AddItem(item);
    }
    // Tested once, when the page is built: an eth1 that appears later does not bring the link
    // back.
    if (!TclProgramSucceeds({"ifconfig", kEth1})) debugLink_.SetVisible(0);
    SetCursor(-1);
}

void TCL_NETWORK_SETTING_MENU::OnEnter() {
    std::printf("TCL_NETWORK_SETTING_MENU::OnEnter\n");
    const uint8_t* small = Context() ? Context()->GetSmallRecord() : nullptr;
    if (small) std::memcpy(small_, small, sizeof small_);
    // Byte 12 is the first byte of word 3, which OnExit writes as a whole. On a little-endian host
    // a type of 1 is stored as 01 00 00 00 and read back here as 1.
    networkType_ = small_[12];
    if (TclProgramOutputHas({"lsmod"}, "basebd")) typeLine_.SetChanged(0);
}

void TCL_NETWORK_SETTING_MENU::OnTick(uint32_t flags) { TCL_MENU::OnTick(flags); }

void TCL_NETWORK_SETTING_MENU::OnExit() {
    std::printf("TCL_NETWORK_SETTING_MENU::OnExit\n");
    uint8_t* small = Context() ? Context()->GetSmallRecord() : nullptr;
    if (!small) return;
    // The record in memory is updated on each exit, but it is written out only when the type line
    // was changed.
    SetRecordWord(small, 3, networkType_);
    if (typeLine_.IsChanged()) {
        std::printf("TCL_NETWORK_SETTING_MENU::OnExit save setting\n");
        Context()->TestSmallRecordWrite();
    }
}

TCL_POINT TCL_NETWORK_SETTING_MENU::Draw(TCL_POINT pos) {
    // Reaps a DHCP client this program started once it has gone to the
    // background, without waiting for it.
    PlatformGetNetConfig()->StartedDhcpClient(kEth1);
    return TCL_MENU::Draw(pos);
}

std::unique_ptr<TCL_MENU> TclCreateNetworkSettingMenu() { return std::make_unique<TCL_NETWORK_SETTING_MENU>(); }
