// Operating-system and network information on OS trees made by the fixture
// writer, with "lspci" answered by the program seam and every network change
// recorded by the software network configuration.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <unistd.h>
#include <net/if.h>
#include <string>
#include <vector>

#include "board/am_misc.h"
#include "board/am_osinfo.h"
#include "board/bc_lib.h"
#include "platform/link_net.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"
#include "tools/os_fixture_writer.h"

namespace {

// Shared by the fixture and the program hook: the reply for "lspci" goes in, the command lines
// come out. The hook holds its address as a plain pointer, so it must live until the hook is
// removed.
struct ProgramLog {
    std::string lspci;
    std::vector<std::string> runs;
};

// Joins the arguments with single blanks. The line is logged before the program is looked at, so
// an unexpected program shows up in `runs` even though it is answered with -1.
int AnswerPrograms(void* user, const std::vector<std::string>& argv, std::string* output) {
    auto* log = static_cast<ProgramLog*>(user);
    std::string line;
    for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
    log->runs.push_back(line);
    if (argv[0] == "lspci" && output) {
        *output = log->lspci;
        return 0;
    }
    return -1;
}

// A clock whose sleeps only add up.
int64_t g_Now = 0;
int64_t Now(void*) { return g_Now; }
// Advancing g_Now instead of waiting lets polling loops end at once and lets a test measure a wait
// exactly, as StoppingTheClient does with 2000000 microseconds.
void Sleep(void*, int64_t usec) { g_Now += usec; }

// A test edits m_Fixture, calls WriteTree to put it under the temporary system root, and sets the
// interface through Eth0 or Net(). Later changes to m_Fixture have no effect until WriteTree is
// called again.
class AmOsinfoTest : public testing::Test {
protected:
    void SetUp() override {
        PlatformSetSystemRoot(m_Dirs.Root());
        PlatformSetProgramHook(AnswerPrograms, &m_Programs);
        PlatformSetNetConfig(nullptr);
        Net().Reset();
        g_Now = 0;
        // Static because amMiscSetClock gets its address, which must stay valid after SetUp has
        // returned.
        static const AmMiscClock clock = {Now, Sleep, nullptr};
        amMiscSetClock(&clock);
    }
    // gtest runs this before the members are destroyed, so the hook is removed while m_Programs,
    // to which it points, still exists.
    void TearDown() override {
        amMiscSetClock(nullptr);
        Net().Reset();
        PlatformSetProgramHook(nullptr, nullptr);
        PlatformSetSystemRoot("/");
    }

    static PlatformSoftwareNetConfig& Net() { return *PlatformGetSoftwareNetConfig(); }
    void WriteTree() {
        ASSERT_TRUE(ToolWriteOsFixture(m_Dirs.Root(), m_Fixture));
        // The listing is a program's answer and not a file, so it is handed to the hook here. A
        // test may also set m_Programs.lspci directly and leave the tree alone.
        m_Programs.lspci = m_Fixture.lspci;
    }
    // Empties the system root for the next case of a table.
    void TempDirsReset() {
        // An empty fixture text can stand for a missing file, so a file from the previous case
        // must not survive.
        std::error_code ec;
        std::filesystem::remove_all(m_Dirs.Root(), ec);
        std::filesystem::create_directories(m_Dirs.Root(), ec);
    }
    void Eth0(uint32_t flags, uint32_t address, uint32_t netmask) {
        Net().SetInterface("eth0", {flags, address, netmask});
    }

    testkit::TempDirs m_Dirs;
    ToolOsFixture m_Fixture;
    ProgramLog m_Programs;
};

TEST_F(AmOsinfoTest, FixtureValuesFillTheRecord) {
    // The expected sound card is the text between the second and the third percent sign, with its
    // blank on either side: " SB Audigy ".
    m_Fixture.lspci += "00:1e.2 Multimedia audio controller: %Creative% SB Audigy %\n";
    WriteTree();
    AmOsinfoSystemInfo info{};
    EXPECT_EQ(amOsinfoGetSystemInfo(&info), 1);
    EXPECT_STREQ(info.kernelRelease, "2.6.11-sample");
    EXPECT_EQ(info.bootMajor, 1);
    EXPECT_EQ(info.bootMinor, 2);
    EXPECT_EQ(info.bootBuild, 3);
    // Made from the three numbers above, the minor one padded to two digits and the build to four:
    // 1, 2, 3 gives "1.02(BUILD 0003)".
    EXPECT_STREQ(info.bootVersion, "1.02(BUILD 0003)");
    EXPECT_EQ(info.memoryMb, 503u);
    EXPECT_STREQ(info.storageModel, "SAMPLE-DISK 40GB");
    EXPECT_EQ(info.storageMb, 38166u);
    // lspci names the baseboard and the module is loaded, but the baseboard
    // layer is not running: both read "Unknown".
    EXPECT_STREQ(info.baseBoardId, "Unknown");
    EXPECT_STREQ(info.baseBoardVersion, "Unknown");
    EXPECT_STREQ(info.graphicsCard, "10de:0141");
    EXPECT_STREQ(info.soundCard, " SB Audigy ");
    EXPECT_STREQ(info.graphicsBios, "05.43.02.75.00");
    EXPECT_EQ(m_Programs.runs, (std::vector<std::string>{"lspci"}));
}

// Two kinds of missing source: one that leaves its own field empty while the call still returns 1,
// and "/proc/meminfo", which ends the call early with 0.
TEST_F(AmOsinfoTest, MissingSourcesLeaveTheirFieldsEmpty) {
    m_Fixture.ideModel.clear();
    m_Fixture.ideCapacity.clear();
    // Neither the module list nor the listing below names the baseboard. It then reads "" and
    // "-.--", unlike the "Unknown" of a baseboard that is found but cannot be asked.
    m_Fixture.modules = "snd 1 0\n";
    m_Fixture.lspci = "00:1f.5 Multimedia audio controller: Intel AC'97\n";
    WriteTree();
    AmOsinfoSystemInfo info{};
    info.storageMb = 99;
    EXPECT_EQ(amOsinfoGetSystemInfo(&info), 1);
    EXPECT_STREQ(info.storageModel, "");
    EXPECT_EQ(info.storageMb, 0u);
    EXPECT_STREQ(info.baseBoardId, "");
    EXPECT_STREQ(info.baseBoardVersion, "-.--");
    // Fewer than 10 bytes from the Creative pattern: the general one.
    EXPECT_STREQ(info.soundCard, "00:1f.5 Multimedia audio controller: Intel AC'97");

    // Without "/proc/meminfo" the record keeps what it had from there on.
    m_Fixture = ToolOsFixture{};
    TempDirsReset();
    m_Fixture.meminfo.clear();
    WriteTree();
    AmOsinfoSystemInfo kept{};
    // The 7 must survive the call. The kernel release comes before the missing source and is
    // filled; the baseboard version comes after it and stays "" instead of turning into "-.--".
    kept.memoryMb = 7;
    EXPECT_EQ(amOsinfoGetSystemInfo(&kept), 0);
    EXPECT_STREQ(kept.kernelRelease, "2.6.11-sample");
    EXPECT_EQ(kept.memoryMb, 7u);
    EXPECT_STREQ(kept.baseBoardVersion, "");
}

TEST_F(AmOsinfoTest, CpuTypeFromTheModelNameLine) {
    struct Case {
        const char* cpuinfo;
        int type;
    };
    // The codes are 1 for the Pentium 4, 2 for the Celeron, 0 for a model name that is neither,
    // and -1 when there is no model name line or no file.
    const Case cases[] = {
        {"model name\t: Intel(R) Pentium(R) 4 CPU 3.00GHz\n", 1},
        {"model name\t: Intel(R) Celeron(R) CPU 2.80GHz\n", 2},
        {"processor : 0\nmodel name\t: AMD Athlon(tm)\n", 0},
        {"processor : 0\n", -1},
        {"", -1},  // no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpuinfo);
        m_Fixture.cpuinfo = c.cpuinfo;
        TempDirsReset();
        WriteTree();
        EXPECT_EQ(amOsinfoGetCpuType(), c.type);
    }
}

TEST_F(AmOsinfoTest, ReadingTheNetworkState) {
    struct Case {
        const char* name;
        uint32_t flags, address, netmask;
        std::string route, resolver;
        int result;
        AmOsinfoNetworkProperty expected;
    };
    const uint32_t a = ToolIpv4(192, 168, 1, 20), m = ToolIpv4(255, 255, 255, 0), g = ToolIpv4(192, 168, 1, 1);
    const uint32_t d1 = ToolIpv4(8, 8, 8, 8), d2 = ToolIpv4(8, 8, 4, 4);
    const std::string routes = ToolRouteTable(
        {{"eth0", ToolIpv4(192, 168, 1, 0), 0, 1, m}, {"eth1", 0, ToolIpv4(10, 0, 0, 1), 3, 0}, {"eth0", 0, g, 3, 0}});
    const std::vector<Case> cases = {
        {"eth0 down", 0, a, m, "", "", 0, {0, 0x01000000, 0, 0, 0, 0}},
        {"up with gateway and two servers",
         IFF_UP | IFF_RUNNING,
         a,
         m,
         routes,
         "nameserver 8.8.8.8\nnameserver 8.8.4.4\n",
         0,
         {0, a, m, g, d1, d2}},
        {"two identical servers",
         IFF_UP,
         a,
         m,
         routes,
         "nameserver 8.8.8.8\nnameserver 8.8.8.8\n",
         0,
         {0, a, m, g, d1, 0}},
        {"one server", IFF_UP, a, m, "", "search x\nnameserver 8.8.4.4\n", 0, {0, a, m, 0, d2, 0}},
        {"a second server that does not parse", IFF_UP, a, m, "", "nameserver 8.8.8.8\nnameserver eight\n", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Fixture.route = c.route;
        m_Fixture.resolver = c.resolver;
        TempDirsReset();
        WriteTree();
        Eth0(c.flags, c.address, c.netmask);
        AmOsinfoNetworkProperty property{};
        EXPECT_EQ(amOsinfoGetNetworkProperty(&property), c.result);
        if (c.result == 0) {
            EXPECT_EQ(property.m_Flag, c.expected.m_Flag);
            EXPECT_EQ(property.m_IpAddress, c.expected.m_IpAddress);
            EXPECT_EQ(property.m_SubnetMask, c.expected.m_SubnetMask);
            EXPECT_EQ(property.m_Gateway, c.expected.m_Gateway);
            EXPECT_EQ(property.m_PrimaryDns, c.expected.m_PrimaryDns);
            EXPECT_EQ(property.m_SecondaryDns, c.expected.m_SecondaryDns);
        }
    }
    EXPECT_EQ(amOsinfoGetNetworkProperty(nullptr), -2);
    EXPECT_TRUE(Net().Requests().empty());  // reading changes nothing
}

// The status combines two sources: 0 needs a running client and a pid file that names it, -2 means
// that the client runs without such a file, and -1 that no client runs. The pid is stored for -2
// as well.
TEST_F(AmOsinfoTest, DhcpStatusFromThePidFileAndTheClient) {
    WriteTree();
    int32_t pid = 0;
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0Ex(&pid), -1);  // no client
    const int32_t client = Net().AddRunningClient("eth0");
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0Ex(&pid), -2);  // runs, no pid file yet
    EXPECT_EQ(pid, client);
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/var/run/dhcpcd-eth0.pid", std::to_string(client) + "\n"));
    pid = 0;
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0Ex(&pid), 0);
    EXPECT_EQ(pid, client);
    // A good read answers the status.
    AmOsinfoNetworkProperty property{};
    EXPECT_EQ(amOsinfoGetNetworkPropertyEx(&property), 0);
    // Bit 0 of m_Flag is set while the client runs; the reads without a client in
    // ReadingTheNetworkState expect m_Flag 0.
    EXPECT_EQ(property.m_Flag & 1, 1u);
    // A pid file left by a client that has ended.
    Net().Reset();
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
}

TEST_F(AmOsinfoTest, StaticSwitchesAreRecordedSeamCalls) {
    const uint32_t a = ToolIpv4(192, 168, 1, 20), m = ToolIpv4(255, 255, 255, 0);
    m_Fixture.route = ToolRouteTable({{"eth0", ToolIpv4(192, 168, 1, 0), 0, 1, m},
                                      {"eth0", ToolIpv4(10, 0, 0, 0), 0, 0, ToolIpv4(255, 0, 0, 0)},
                                      {"eth1", 0, ToolIpv4(10, 0, 0, 1), 3, 0},
                                      {"eth0", 0, ToolIpv4(192, 168, 1, 1), 3, 0}});
    m_Fixture.resolver = "nameserver 1.1.1.1\n";
    WriteTree();
    // IFF_UP | IFF_RUNNING is 0x41 on Linux. Clearing IFF_UP gives the 0x40 expected below, and
    // setting it again brings back 0x41.
    Eth0(IFF_UP | IFF_RUNNING, ToolIpv4(10, 1, 1, 1), m);
    struct Case {
        const char* name;
        AmOsinfoNetworkProperty property;
        std::vector<std::string> tail;  // after the common part
    };
    const std::vector<Case> cases = {
        {"gateway 0 removes every eth0 route and adds none", {0, a, m, 0, 0, 0}, {"resolver write "}},
        {"gateway and two servers",
         {0, a, m, ToolIpv4(192, 168, 1, 1), ToolIpv4(8, 8, 8, 8), ToolIpv4(8, 8, 4, 4)},
         {"addroute eth0 default gw 192.168.1.1", "resolver write nameserver 8.8.8.8\nnameserver 8.8.4.4\n"}},
        {"secondary only", {0, a, m, 0, 0, ToolIpv4(9, 9, 9, 9)}, {"resolver write nameserver 9.9.9.9\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log and nothing else. The routes to delete are read from the fixture file,
        // which recorded requests do not change, so the common part is the same in the three
        // cases.
        Net().ClearRequests();
        EXPECT_EQ(amOsinfoModifyNetworkProperty(&c.property), 0);
        // The order matters: routes and resolver go first, the interface is down while address and
        // mask change, and the gateway route in the tail follows when it is up, as Linux refuses a
        // gateway it cannot reach.
        std::vector<std::string> expected = {"delroute eth0 192.168.1.0/255.255.255.0",
                                             "delroute eth0 default",
                                             "resolver remove",
                                             "setflags eth0 0x40",
                                             "setaddr eth0 192.168.1.20",
                                             "setmask eth0 255.255.255.0",
                                             "setflags eth0 0x41"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Net().Requests(), expected);
    }
    EXPECT_EQ(amOsinfoModifyNetworkProperty(nullptr), -2);
    // The host's own resolver file is untouched.
    std::string resolver;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Root() + "/etc/resolv.conf", &resolver));
    EXPECT_EQ(resolver, "nameserver 1.1.1.1\n");
}

TEST_F(AmOsinfoTest, AFailedAddressSetUpIsAFailure) {
    WriteTree();
    Net().FailOperation("setaddr", 1);
    EXPECT_EQ(amOsinfoModifyNetworkAdr(ToolIpv4(192, 168, 1, 20), ToolIpv4(255, 255, 255, 0)), -1);
    AmOsinfoNetworkProperty property{0, ToolIpv4(192, 168, 1, 20), ToolIpv4(255, 255, 255, 0), 0, 0, 0};
    EXPECT_EQ(amOsinfoModifyNetworkProperty(&property), -1);
    Net().FailOperation("setaddr", 0);
    Net().FailOperation("getflags", 1);
    uint32_t address = 0;
    EXPECT_EQ(GetIpAddressEth0(&address), -1);
    EXPECT_EQ(amOsinfoGetNetworkProperty(&property), -1);
}

TEST_F(AmOsinfoTest, StaticSwitchStopsARunningClientFirst) {
    WriteTree();
    // A client that has its pid file: "dhcpcd eth0 -k", then polls until it
    // has gone.
    const int32_t client = Net().AddRunningClient("eth0");
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/var/run/dhcpcd-eth0.pid", std::to_string(client)));
    EXPECT_EQ(amOsinfoModifyNetworkAdr(ToolIpv4(10, 0, 0, 5), ToolIpv4(255, 0, 0, 0)), 0);
    // The stop must be the first request: a client still running could overwrite the static
    // address.
    EXPECT_EQ(Net().Requests().front(), "dhcpcd eth0 -k");
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);

    // One just started, without its pid file: SIGTERM to its pid.
    ASSERT_EQ(unlink((m_Dirs.Root() + "/var/run/dhcpcd-eth0.pid").c_str()), 0);
    Net().ClearRequests();
    const int32_t started = Net().AddRunningClient("eth0");
    EXPECT_EQ(amOsinfoModifyNetworkAdr(ToolIpv4(10, 0, 0, 5), ToolIpv4(255, 0, 0, 0)), 0);
    EXPECT_EQ(Net().Requests().front(), "kill " + std::to_string(started) + " 15");
}

TEST_F(AmOsinfoTest, SwitchingToDhcp) {
    WriteTree();
    // Here -2 is the refusal of the restart value 2, while below it means a client that runs
    // without a pid file. The exact request list that follows also shows that the refused call
    // requested nothing.
    EXPECT_EQ(amOsinfoGetParamByDhcp(2), -2);
    // No client: placeholder address, default route through it, client start.
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), -2);
    // The first setflags clears IFF_UP and the second sets IFF_UP | IFF_RUNNING, 0x41. The client
    // start comes last, when the interface has an address and a route.
    EXPECT_EQ(Net().Requests(), (std::vector<std::string>{"setflags eth0 0x0", "setaddr eth0 0.0.0.1",
                                                          "setmask eth0 255.255.255.0", "setflags eth0 0x41",
                                                          "addroute eth0 default gw 0.0.0.1", "start dhcpcd eth0"}));
    // The client started and has no pid file yet.
    Net().ClearRequests();
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), -2);
    EXPECT_TRUE(Net().Requests().empty());
    // With its pid file and restart 0 nothing changes.
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/var/run/dhcpcd-eth0.pid",
                                   std::to_string(Net().StartedDhcpClient("eth0"))));
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), 0);
    EXPECT_TRUE(Net().Requests().empty());
    // Restart 1 stops it and starts a new one.
    EXPECT_EQ(amOsinfoGetParamByDhcp(1), -2);
    ASSERT_FALSE(Net().Requests().empty());
    EXPECT_EQ(Net().Requests().front(), "dhcpcd eth0 -k");
    EXPECT_EQ(Net().Requests().back(), "start dhcpcd eth0");
    // A client that cannot start.
    Net().Reset();
    Net().FailOperation("start", 1);
    EXPECT_EQ(amOsinfoGetParamByDhcp(0), -1);
    // Nothing ran on the host but lspci-free seams.
    EXPECT_TRUE(m_Programs.runs.empty());
}

TEST_F(AmOsinfoTest, StoppingTheClient) {
    WriteTree();
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);  // no client: nothing to do
    EXPECT_TRUE(Net().Requests().empty());
    // Started, no pid file yet: SIGTERM to the client.
    ASSERT_EQ(amOsinfoExecDhcpEth0(), 0);
    const int32_t started = Net().StartedDhcpClient("eth0");
    Net().ClearRequests();
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);
    EXPECT_EQ(Net().Requests(), (std::vector<std::string>{"kill " + std::to_string(started) + " 15"}));
    EXPECT_EQ(amOsinfoGetDhcpStatusEth0(), -1);
    // With a pid file: "dhcpcd -k eth0", then two seconds for it to go.
    const int32_t client = Net().AddRunningClient("eth0");
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/var/run/dhcpcd-eth0.pid", std::to_string(client)));
    Net().ClearRequests();
    const int64_t before = g_Now;
    EXPECT_EQ(amOsinfoKillDhcpEth0(), 0);
    EXPECT_EQ(g_Now - before, 2000000);
    // The static switch in StaticSwitchStopsARunningClientFirst requests "dhcpcd eth0 -k" instead.
    // Requests are compared as text, so the two forms cannot be swapped.
    EXPECT_EQ(Net().Requests(), (std::vector<std::string>{"dhcpcd -k eth0"}));
    EXPECT_FALSE(Net().IsDhcpClient(client));
    // A client that cannot start.
    Net().FailOperation("start", 1);
    EXPECT_EQ(amOsinfoExecDhcpEth0(), -1);
}

TEST_F(AmOsinfoTest, RouteAndResolverReaders) {
    const std::string text = ToolRouteTable({{"eth0", 0x0001A8C0, 0, 1, 0x00FFFFFF}, {"eth0", 0, 0x0101A8C0, 3, 0}}) +
                             "eth0\tZZZZ\t0\t1\t0\t0\t0\t0\n" + "eth0 short line\n";
    const std::vector<AmOsinfoRoute> routes = amOsinfoParseRoutes(text, "eth0");
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].destination, 0x0001A8C0u);
    EXPECT_EQ(routes[0].netmask, 0x00FFFFFFu);
    EXPECT_EQ(routes[1].gateway, 0x0101A8C0u);
    EXPECT_EQ(routes[1].flags, 3u);
    // Starting at 1 shows that an empty text writes 0 to both servers; having no server counts as
    // success.
    uint32_t primary = 1, secondary = 1;
    EXPECT_EQ(amOsinfoParseResolver("", &primary, &secondary), 0);
    EXPECT_EQ(primary, 0u);
    EXPECT_EQ(secondary, 0u);
}

// A null pointer gives -2 even though the layer is not running, so the argument is checked before
// the layer. With a usable pointer the missing layer gives -1.
TEST_F(AmOsinfoTest, BaseboardQueriesNeedTheBaseboardLayer) {
    char text[64];
    uint32_t number = 0;
    EXPECT_EQ(amOsinfoGetBaseBoardId(nullptr), -2);
    EXPECT_EQ(amOsinfoGetBaseBoardVersionNo(nullptr), -2);
    EXPECT_EQ(amOsinfoGetBaseBoardId(text), -1);
    EXPECT_EQ(amOsinfoGetBaseBoardVersion(text), -1);
    EXPECT_EQ(amOsinfoGetBaseBoardVersionNo(&number), -1);
}

// With the baseboard layer running on a software board.
TEST_F(AmOsinfoTest, BaseboardIdentificationAndVersionFromTheFirmwareBlock) {
    // The version 0x01000000 given here comes back as the number and, as text, as "1.00".
    testkit::SoftwareBoard board(m_Dirs.Nvram(), 1, 0x01000000);
    ASSERT_EQ(bcLibInit(), 1);
    char id[64] = {};
    char version[64] = {};
    uint32_t number = 0;
    const int idResult = amOsinfoGetBaseBoardId(id);
    const int versionResult = amOsinfoGetBaseBoardVersion(version);
    const int numberResult = amOsinfoGetBaseBoardVersionNo(&number);
    WriteTree();
    AmOsinfoSystemInfo info{};
    const int infoResult = amOsinfoGetSystemInfo(&info);
    // No baseboard in the PCI listing: the baseboard fields stay away.
    m_Programs.lspci = "00:1f.5 Multimedia audio controller: Intel\n";
    AmOsinfoSystemInfo without{};
    amOsinfoGetSystemInfo(&without);
    bcLibExit();

    EXPECT_EQ(idResult, 0);
    EXPECT_STREQ(id, "SOFTWARE-BASEBD");
    EXPECT_EQ(versionResult, 0);
    EXPECT_STREQ(version, "1.00");
    EXPECT_EQ(numberResult, 0);
    EXPECT_EQ(number, 0x01000000u);
    EXPECT_EQ(infoResult, 1);
    EXPECT_STREQ(info.baseBoardId, "SOFTWARE-BASEBD");
    EXPECT_STREQ(info.baseBoardVersion, "1.00");
    EXPECT_STREQ(without.baseBoardId, "");
    EXPECT_STREQ(without.baseBoardVersion, "-.--");
}

}  // namespace
