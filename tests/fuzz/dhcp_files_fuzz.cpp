// Fuzz target of the DHCP client's files as NETWORK SETTING and the board
// library read them: the input's texts (os_fixture_input.h) become the files
// under a private system root (the pid files of eth0's and eth1's clients,
// eth1's lease file, the route table, the resolver file; an empty text
// leaves its file out); then 64 bytes are the main and second network
// records (32 each), one byte says which clients run (bit 0 eth0, bit 1
// eth1, as started by someone else), and the rest are buttons. eth0's DHCP
// status and settings are read, then MAIN NETWORK and DEBUG NETWORK are
// each entered, ticked with the buttons, drawn and left, on the software
// network configuration. A status names a running client by its pid;
// the pages' status is one of their four.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/am_misc.h"
#include "board/am_osinfo.h"
#include "framework/ko_print.h"
#include "platform/link_net.h"
#include "platform/system_paths.h"
#include "testmode/tcl_draw.h"
#include "testmode/tcl_menu.h"
#include "testmode/tcl_network_setting.h"
#include "testmode/test_data_context.h"
#include "tests/fuzz/os_fixture_input.h"

namespace {

// The library's waits return at once.
int64_t g_ClockUsec = 0;
int64_t Now(void*) { return g_ClockUsec; }
void Sleep(void*, int64_t usec) { g_ClockUsec += usec; }
const AmMiscClock kClock = {Now, Sleep, nullptr};

void RunPage(TCL_MENU* page, const uint8_t* buttons, size_t count) {
    TCL_TEST test;
    test.Push(page);
    for (size_t i = 0; i <= count; ++i) {
        test.Tick(i == 0 ? 0 : buttons[i - 1] & 0x3F);
        test.Draw({0, 0});
        if (test.GetDepth() == 0) return;
    }
    test.RequestPop();
    test.Tick(0);
}

void CheckStatus(const TCL_NETWORK_INTERFACE_MENU& page) {
    if (page.GetStatus() < kTclNetworkStatic || page.GetStatus() > kTclNetworkNoClient) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzOsRoot root("dhcp_files_fuzz");
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        PlatformSetSystemRoot(root.path);
        amMiscSetClock(&kClock);
        return true;
    }();
    (void)setUp;
    ToolOsFixture fixture;
    const size_t script = FuzzReadOsFixture(data, size, &fixture);
    if (!root.Write(fixture)) return 0;

    static uint8_t board[256], small[256], network[3][256], coin[256], credit[256];
    for (auto* record : {board, small, network[0], network[1], network[2], coin, credit}) std::memset(record, 0, 256);
    size_t at = script;
    for (int view : {0, 2}) {
        for (size_t i = 0; i < 32 && at < size; ++i) network[view][i] = data[at++];
    }
    const uint8_t running = at < size ? data[at++] : 0;
    PlatformSoftwareNetConfig* net = PlatformGetSoftwareNetConfig();
    net->Reset();
    const int32_t eth0Client = running & 1 ? net->AddRunningClient("eth0") : 0;
    if (running & 2) net->AddRunningClient("eth1");

    int32_t pid = -7;
    const int status = amOsinfoGetDhcpStatusEth0Ex(&pid);
    if (status != 0 && status != -1 && status != -2) std::abort();
    if (status == 0 && (pid <= 0 || !net->IsDhcpClient(pid))) std::abort();
    if (status == -2 && pid != eth0Client) std::abort();
    if (status == -1 && pid != -7) std::abort();
    AmOsinfoNetworkProperty property;
    amOsinfoGetNetworkProperty(&property);
    amOsinfoGetNetworkPropertyEx(&property);
    if (TCL_NETWORK_SETTING_DBG_MENU::Eth1ClientPid() < 0) std::abort();
    TCL_NETWORK_SETTING_DBG_MENU::HasLeaseFile();

    TestDataContext context(board, small, network[0], network[1], network[2], coin, credit);
    context.SetSavesDisabled(1);
    TCL_DRAW draw;
    TCL_NETWORK_SETTING_MAIN_MENU mainPage;
    TCL_NETWORK_SETTING_DBG_MENU debugPage;
    RunPage(&mainPage, data + at, size - at);
    CheckStatus(mainPage);
    RunPage(&debugPage, data + at, size - at);
    CheckStatus(debugPage);
    return 0;
}
