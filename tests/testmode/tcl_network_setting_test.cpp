/*
 * Drives the network setting page and its main and debug pages with key presses, against scripted
 * program output, a fake network that logs requests, and system files under a test root. SetUp
 * gives eth0 and eth1 static records; a test then adjusts the record or the system, opens a page
 * by counting key presses, and leaves it. Edits stay in the page's own copy until it is left, so
 * most checks look at the record, the stored bytes and the request log after the exit. Tests that
 * loop over cases empty the page stack before opening a new page. A final table checks the
 * hardware address parser on its own.
 */
#include "testmode/tcl_network_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testmode/tcl_host_query.h"
#include "tests/testmode/tcl_machine_kit.h"

namespace {

using tclkit::kService;
using tclkit::kTest;

const std::string kEth0Output =
    "eth0      Link encap:Ethernet  HWaddr 00:D0:F1:00:12:34  \n"
    "          inet addr:192.168.1.20  Bcast:192.168.1.255  Mask:255.255.255.0\n";
// There is no address line here, so the page can take only the hardware address from this output.
const std::string kEth1Output = "eth1      Link encap:Ethernet  HWaddr 00:D0:F1:00:AB:CD  \n";

bool Has(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&part](const std::string& line) { return line.find(part) != std::string::npos; });
}

// The index of the first line holding part, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& part) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(part) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

class NetworkSettingTest : public tclkit::MachinePageTest {
protected:
    // The base fixture is set up first because the program answers and records used here belong to
    // it. View 0 is the record behind the eth0 page and view 2 the one behind the eth1 page.
    void SetUp() override {
        tclkit::MachinePageTest::SetUp();
        programs_.Answer("ifconfig eth0", 0, kEth0Output);
        programs_.Answer("ifconfig eth1", 0, kEth1Output);
        SetStatic(0, ToolIpv4(192, 168, 1, 20), ToolIpv4(255, 255, 255, 0), ToolIpv4(192, 168, 1, 1));
        SetStatic(2, ToolIpv4(10, 1, 0, 5), ToolIpv4(255, 0, 0, 0), ToolIpv4(10, 1, 0, 1));
        Context();
    }
    void SetStatic(int view, uint32_t address, uint32_t mask, uint32_t gateway) {
        AmSysDataNetworkRecord* record = Network(view);
        // Bit 0 of the flag word selects DHCP, so a zero makes the record static.
        record->m_Flag = 0;
        record->m_IpAddress = address;
        record->m_SubnetMask = mask;
        record->m_Gateway = gateway;
        record->m_PrimaryDns = ToolIpv4(192, 168, 1, 2);
        record->m_SecondaryDns = 0;
    }
    // NETWORK SETTING, then the n-th selectable line from the top decided.
    void OpenSetting() {
        // Replacing the pointer destroys the previous page, so that page must already be off the
        // stack when a test calls this again.
        setting_ = std::make_unique<TCL_NETWORK_SETTING_MENU>();
        Open(setting_.get());
    }
    // The cursor starts on EXIT and wraps to the top: 2 presses reach MAIN NETWORK and 3 reach
    // DEBUG NETWORK, provided that eth1 exists. The tick after the key lets the chosen page come
    // up.
    void OpenLink(int presses) {
        OpenSetting();
        Press(kService, presses);
        Press(kTest);
        Tick(0);
    }
    // Moves from EXIT to the n-th selectable line (1 = the first).
    void CursorTo(int n) { Press(kService, n); }
    // Leaves the top page through its EXIT line (the cursor starts there).
    void LeaveByExit(int presses) {
        Press(kService, presses);
        Press(kTest);
        Tick(0);
    }

    std::unique_ptr<TCL_NETWORK_SETTING_MENU> setting_;
};

// ---- NETWORK SETTING

TEST_F(NetworkSettingTest, DebugNetworkIsShownOnlyWhenEth1Exists) {
    struct Case {
        const char* name;
        int status;
        const char* afterMain;
    } cases[] = {{"eth1 present", 0, "->DEBUG NETWORK"},
                 {"no eth1", 1, "->NETWORK TEST"},
                 {"no ifconfig", -1, "->NETWORK TEST"}};
    for (const Case& c : cases) {
        // A negative status stands for a program that could not be run, as opposed to one that ran
        // and reported failure. Both must hide the line.
        if (c.status < 0) {
            programs_.Answer("ifconfig eth1", -1);
        } else {
            programs_.Answer("ifconfig eth1", c.status, c.status == 0 ? kEth1Output : "");
        }
        while (test_.GetDepth() > 0) test_.Pop();
        OpenSetting();
        EXPECT_EQ(Row("DEBUG NETWORK") != "", c.status == 0) << c.name;
        Press(kService, 2);  // NETWORK TYPE, MAIN NETWORK
        EXPECT_EQ(Row("->MAIN NETWORK"), "->MAIN NETWORK") << c.name;
        // The third press shows that a hidden line is also skipped by the cursor, which goes
        // straight from MAIN NETWORK to NETWORK TEST.
        Press(kService);
        EXPECT_NE(Row(c.afterMain), "") << c.name;
    }
}

TEST_F(NetworkSettingTest, TheNetworkTypeShowsMainAndIsStoredAsZeroOnlyWhenDecided) {
    struct Case {
        const char* name;
        bool decide;
        bool driverLoaded;
        uint8_t stored;
        bool saved;
    } cases[] = {
        {"untouched keeps the stored type", false, true, 1, false},
        {"a decide stores MAIN", true, true, 0, true},
        {"a decide without the driver also saves", true, false, 0, true},
    };
    for (const Case& c : cases) {
        amSysDataInitSmallRecord(Small());
        // The record starts on a type other than MAIN, yet the line reads MAIN in every case. Only
        // a decision turns the 1 in the record into 0.
        Small()->networkType = 1;
        backup_.Poke(amSysDataRecordTable[AM_SYSDATA_RECORD_SMALL][0].device,
                     amSysDataRecordTable[AM_SYSDATA_RECORD_SMALL][0].address, std::vector<uint8_t>(16, 0));
        // The alternative listing names just an unrelated module, which makes the driver look
        // absent.
        programs_.Answer("lsmod", 0, c.driverLoaded ? os_.modules : "snd 1 0\n");
        while (test_.GetDepth() > 0) test_.Pop();
        OpenSetting();
        EXPECT_EQ(Row("NETWORK TYPE"), "NETWORK TYPE        MAIN") << c.name;
        Press(kService);  // the type line
        if (c.decide) Press(kTest);
        EXPECT_EQ(Row("->NETWORK TYPE"), "->NETWORK TYPE        MAIN") << c.name;
        LeaveByExit(4);  // MAIN, DEBUG, TEST, EXIT
        EXPECT_EQ(test_.GetDepth(), 0) << c.name;
        EXPECT_EQ(Small()->networkType, c.stored) << c.name;
        EXPECT_EQ(Stored(AM_SYSDATA_RECORD_SMALL)[12], c.saved ? c.stored : 0) << c.name;
    }
}

// ---- MAIN NETWORK

TEST_F(NetworkSettingTest, MainNetworkShowsTheRecordAndTheMacAddress) {
    // A failed ifconfig and a successful one without a hardware address are told apart: the first
    // shows an address of zeros, the second leaves the value blank.
    struct Case {
        const char* name;
        int status;
        std::string output;
        const char* mac;
    } cases[] = {
        {"ifconfig's address", 0, kEth0Output, "MAC ADDRESS      00:D0:F1:00:12:34"},
        {"no ifconfig", -1, "", "MAC ADDRESS      00:00:00:00:00:00"},
        {"no hardware address line", 0, "eth0 Link encap:Local Loopback\n", "MAC ADDRESS"},
    };
    for (const Case& c : cases) {
        programs_.Answer("ifconfig eth0", c.status, c.output);
        while (test_.GetDepth() > 0) test_.Pop();
        OpenLink(2);
        EXPECT_EQ(Row("MAC ADDRESS"), c.mac) << c.name;
        EXPECT_EQ(Row("DHCP"), "DHCP           DISABLE") << c.name;
        // Each octet is padded to three characters, so 1 and 20 appear with leading spaces.
        EXPECT_EQ(Row("192"), "192.168.  1. 20") << c.name;
        EXPECT_EQ(Row("->EXIT"), "->EXIT") << c.name;
    }
}

TEST_F(NetworkSettingTest, AGatewayOfZeroAppliesWithoutARouteAndWritesTheRecord) {
    Network(0)->m_Gateway = ToolIpv4(0, 0, 0, 1);
    OpenLink(2);
    CursorTo(4);  // DHCP, IP, MASK, GATEWAY
    ASSERT_EQ(Row("->GATEWAY"), "->GATEWAY");
    Press(kTest);             // edit, on CANCEL
    Press(kTclInputLeft, 2);  // SET, then the last digit
    Press(kTclInputDown);     // 1 -> 0
    Press(kTclInputRight);    // SET
    Press(kTest);
    EXPECT_EQ(Network(0)->m_Gateway, ToolIpv4(0, 0, 0, 1)) << "the record changes only on leaving";
    // Clearing the log here limits the checks below to what leaving the page requests.
    Net().ClearRequests();
    testing::internal::CaptureStdout();
    // The cursor is still on GATEWAY, so three presses bring it to EXIT.
    LeaveByExit(3);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test_.GetDepth(), 1);
    EXPECT_EQ(Network(0)->m_Gateway, 0u);
    EXPECT_EQ(Network(0)->m_Flag & 1, 0u);
    const std::vector<std::string> requests = Net().Requests();
    EXPECT_TRUE(Has(requests, "setaddr eth0 192.168.1.20"));
    EXPECT_TRUE(Has(requests, "setmask eth0 255.255.255.0"));
    // A gateway of zero means no default route, so the address and mask are applied but no route
    // is added.
    EXPECT_FALSE(Has(requests, "addroute"));
    EXPECT_TRUE(Has(requests, "resolver write nameserver 192.168.1.2\n"));
    EXPECT_NE(log.find("m_Eth0.m_Gateway        00000000\n"), std::string::npos);
    EXPECT_NE(log.find("TCL_NETWORK_SETTING_MENU::OnExit save setting"), std::string::npos);
    const std::vector<uint8_t> stored = Stored(AM_SYSDATA_RECORD_NETWORK_MAIN);
    ASSERT_EQ(stored.size(), 32u);
    // In the 32 stored bytes the flags start at 8, the address at 12 and the gateway at 20. The
    // first octet comes first, which is why byte 12 is 192.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 20, stored.begin() + 24), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(stored[12], 192);
}

// Applying and saving are separate: leaving sends the address and route again even without an
// edit, but the stored record is written only after a change.
TEST_F(NetworkSettingTest, LeavingUnchangedAppliesButDoesNotWrite) {
    const std::vector<uint8_t> before = Stored(AM_SYSDATA_RECORD_NETWORK_MAIN);
    OpenLink(2);
    Net().ClearRequests();
    testing::internal::CaptureStdout();
    Press(kTest);  // EXIT
    Tick(0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test_.GetDepth(), 1);
    const std::vector<std::string> requests = Net().Requests();
    EXPECT_TRUE(Has(requests, "setaddr eth0 192.168.1.20"));
    EXPECT_TRUE(Has(requests, "addroute eth0 default gw 192.168.1.1"));
    EXPECT_EQ(log.find("save setting"), std::string::npos);
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_NETWORK_MAIN), before);
}

TEST_F(NetworkSettingTest, EnablingDhcpKeepsTheStaticAddressesAndStartsTheClient) {
    OpenLink(2);
    CursorTo(1);
    Press(kTest);  // ENABLE
    auto* main = &setting_->GetMainMenu();
    EXPECT_EQ(main->GetDhcp(), 1);
    EXPECT_EQ(main->GetStatus(), kTclNetworkNoClient) << "no client: the first draw finds none";
    EXPECT_EQ(Row("---.---.---.---"), "---.---.---.---");
    // Back to DISABLE restores the saved addresses in the lines.
    Press(kTest);
    // Slots 3 to 7 of the edit copy hold the address, mask, gateway and the two name servers, in
    // that order.
    EXPECT_EQ(main->GetEditCopy()[3], ToolIpv4(192, 168, 1, 20));
    EXPECT_EQ(Row("192"), "192.168.  1. 20");
    Press(kTest);  // ENABLE again
    Net().ClearRequests();
    LeaveByExit(1);  // the address lines are grey and skipped
    EXPECT_EQ(test_.GetDepth(), 1);
    EXPECT_EQ(Network(0)->m_Flag & 1, 1u);
    // Only the DHCP bit changes in the record. The static addresses stay beside it, so turning
    // DHCP off later can bring them back.
    EXPECT_EQ(Network(0)->m_IpAddress, ToolIpv4(192, 168, 1, 20));
    EXPECT_EQ(Network(0)->m_Gateway, ToolIpv4(192, 168, 1, 1));
    EXPECT_TRUE(Has(Net().Requests(), "start dhcpcd eth0"));
    EXPECT_EQ(Stored(AM_SYSDATA_RECORD_NETWORK_MAIN)[8] & 1, 1);
}

TEST_F(NetworkSettingTest, WithDhcpTheLinesFollowTheClient) {
    Network(0)->m_Flag = 1;
    struct Case {
        const char* name;
        bool client, pidFile;
        int32_t status;
        const char* row;
    } cases[] = {
        {"no client", false, false, kTclNetworkNoClient, "---.---.---.---"},
        {"a client without its pid file", true, false, kTclNetworkWaiting, "---.---.---.---"},
        {"an address obtained", true, true, kTclNetworkObtained, "172. 16.  0.  9"},
    };
    for (const Case& c : cases) {
        Net().Reset();
        os_.dhcpPid = "";
        // A pid file left by an earlier case would make a client look complete, so it is removed
        // before the files are written again.
        std::remove((dirs_.Root() + "/var/run/dhcpcd-eth0.pid").c_str());
        if (c.client) {
            if (c.pidFile) {
                // The file must hold the pid of a client that the fake network knows as running,
                // so the number comes from the call that adds it.
                os_.dhcpPid = std::to_string(Net().AddRunningClient("eth0")) + "\n";
            } else {
                Net().StartDhcpClient("eth0");
            }
        }
        // The interface has an address in all three cases. The dashes in the first two therefore
        // come from the state of the client and not from a missing address.
        Net().SetInterface("eth0", {0x41, ToolIpv4(172, 16, 0, 9), ToolIpv4(255, 255, 0, 0)});
        ASSERT_TRUE(WriteOs());
        while (test_.GetDepth() > 0) test_.Pop();
        OpenLink(2);
        EXPECT_EQ(setting_->GetMainMenu().GetStatus(), c.status) << c.name;
        EXPECT_EQ(Row(c.row), c.row) << c.name;
        EXPECT_EQ(Row("DHCP"), "DHCP           ENABLE") << c.name;
    }
}

// ---- DEBUG NETWORK

TEST_F(NetworkSettingTest, DebugNetworkStopsARunningClientBeforeSettingTheAddress) {
    struct Case {
        const char* name;
        bool lease;
        const char* stop;
    } cases[] = {{"without a lease", false, "kill "}, {"with a lease", true, "dhcpcd -k eth1"}};
    for (const Case& c : cases) {
        Net().Reset();
        const int32_t pid = Net().AddRunningClient("eth1");
        os_.dhcpPidEth1 = std::to_string(pid) + "\n";
        os_.leaseEth1 = c.lease ? "lease\n" : "";
        std::remove((dirs_.Root() + "/etc/dhcpc/dhcpcd-eth1.cache").c_str());
        ASSERT_TRUE(WriteOs());
        while (test_.GetDepth() > 0) test_.Pop();
        OpenLink(3);
        EXPECT_EQ(Row("MAC ADDRESS"), "MAC ADDRESS      00:D0:F1:00:AB:CD") << c.name;
        EXPECT_EQ(Row("PRIMARY DNS"), "") << c.name;
        // The counter is reset just before leaving, so time slept while the page opened does not
        // count.
        clock_.slept = 0;
        Press(kTest);  // EXIT
        Tick(0);
        const std::vector<std::string> requests = Net().Requests();
        const int stop = IndexOf(requests, c.stop);
        const int address = IndexOf(requests, "ifconfig eth1 10.1.0.5 netmask 255.0.0.0");
        // IndexOf gives -1 when nothing matches, and any found address would then pass the order
        // check below. This line rules that out.
        EXPECT_GE(stop, 0) << c.name;
        EXPECT_GT(address, stop) << c.name;
        EXPECT_TRUE(Has(requests, "addroute eth1 default gw 10.1.0.1")) << c.name;
        EXPECT_EQ(clock_.slept, 0) << c.name << ": no wait on the frame";
        EXPECT_EQ(Net().StartedDhcpClient("eth1"), 0) << c.name;
    }
}

TEST_F(NetworkSettingTest, DebugNetworkWithDhcpStartsTheClientOnce) {
    Network(2)->m_Flag = 1;
    for (bool running : {false, true}) {
        Net().Reset();
        if (running) Net().StartDhcpClient("eth1", {"-R"});
        // Clearing after the client is planted keeps its own start out of the log, so a start
        // found later must come from the page.
        Net().ClearRequests();
        while (test_.GetDepth() > 0) test_.Pop();
        OpenLink(3);
        // A running client without a lease file counts as waiting.
        EXPECT_EQ(setting_->GetDebugMenu().GetStatus(), running ? kTclNetworkWaiting : kTclNetworkNoClient);
        Press(kTest);
        Tick(0);
        const std::vector<std::string> requests = Net().Requests();
        if (running) {
            EXPECT_FALSE(Has(requests, "start dhcpcd")) << "a running client is left alone";
        } else {
            // Comparing the whole list fixes the order as well: the interface gets a placeholder
            // address, flags and route before the client starts, and nothing else is requested.
            EXPECT_EQ(requests, (std::vector<std::string>{"setaddr eth1 0.0.0.1", "setflags eth1 0x41",
                                                          "addroute eth1 default gw 0.0.0.1", "start dhcpcd -R eth1"}));
        }
    }
}

TEST_F(NetworkSettingTest, DebugNetworkReadsEth1OnceTheLeaseComes) {
    Network(2)->m_Flag = 1;
    Network(2)->m_PrimaryDns = 0;
    Net().StartDhcpClient("eth1", {"-R"});
    Net().SetInterface("eth1", {0x41, ToolIpv4(10, 9, 8, 7), ToolIpv4(255, 255, 255, 0)});
    os_.route = ToolRouteTable({{"eth0", 0, ToolIpv4(192, 168, 1, 1), 3, 0},
                                {"eth1", ToolIpv4(10, 9, 8, 0), 0, 1, ToolIpv4(255, 255, 255, 0)},
                                {"eth1", 0, ToolIpv4(10, 9, 8, 1), 3, 0}});
    os_.resolver = "nameserver 10.9.8.2\nnameserver 10.9.8.3\n";
    ASSERT_TRUE(WriteOs());
    OpenLink(3);
    TCL_NETWORK_SETTING_DBG_MENU& debug = setting_->GetDebugMenu();
    EXPECT_EQ(debug.GetStatus(), kTclNetworkWaiting);
    // The lease file appears while the page is open, and a single tick must be enough to notice it
    // and read the address, mask, gateway and name servers.
    ASSERT_TRUE(WriteSystemFile("/etc/dhcpc/dhcpcd-eth1.cache", "lease\n"));
    Tick(0);
    EXPECT_EQ(debug.GetStatus(), kTclNetworkObtained);
    EXPECT_EQ(debug.GetEditCopy()[3], ToolIpv4(10, 9, 8, 7));
    EXPECT_EQ(debug.GetEditCopy()[4], ToolIpv4(255, 255, 255, 0));
    EXPECT_EQ(debug.GetEditCopy()[5], ToolIpv4(10, 9, 8, 1));
    EXPECT_EQ(debug.GetEditCopy()[6], ToolIpv4(10, 9, 8, 2));
    EXPECT_EQ(debug.GetEditCopy()[7], ToolIpv4(10, 9, 8, 3));
    Tick(0);  // the lines take their words on their next tick
    EXPECT_EQ(Row("10."), "10.  9.  8.  7");
}

// The address is the word after HWaddr, with spaces, tabs and line ends all acting as separators.
// Its form is not checked, so AA:BB is accepted, while a label with no word after it counts as not
// found.
TEST_F(NetworkSettingTest, HardwareAddressParser) {
    struct Case {
        const char* text;
        bool found;
        const char* address;
    } cases[] = {
        {"eth0      Link encap:Ethernet  HWaddr 00:11:22:33:44:55\n", true, "00:11:22:33:44:55"},
        {"lo Link encap:Local Loopback\n", false, ""},
        {"x\ny HWaddr\n", false, ""},
        {"\teth1\tLink\tencap:Ethernet\tHWaddr\tAA:BB\r\n", true, "AA:BB"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // The preset text proves that a failed parse leaves the caller's string untouched instead
        // of emptying it.
        std::string address = "unchanged";
        EXPECT_EQ(TclParseHardwareAddress(c.text, &address), c.found) << c.text;
        EXPECT_EQ(address, c.found ? c.address : "unchanged") << c.text;
    }
}

}  // namespace
