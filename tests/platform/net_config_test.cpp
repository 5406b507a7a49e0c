// The software network configuration: changes are recorded and read back,
// failures are injected per operation, the DHCP clients are simulated, and
// nothing on the host is touched (the resolver file under the root stays).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/link_net.h"
#include "platform/system_paths.h"
#include "tests/support/temp_dirs.h"

namespace {

// Points the system root at a temporary folder, so the resolver file is looked up there. The root
// is a setting outside the fixture and is put back to "/" for the tests that follow.
class SoftwareNetConfigTest : public testing::Test {
protected:
    void SetUp() override { PlatformSetSystemRoot(m_Dirs.Root()); }
    void TearDown() override { PlatformSetSystemRoot("/"); }
    testkit::TempDirs m_Dirs;
    PlatformSoftwareNetConfig m_Net;
};

TEST_F(SoftwareNetConfigTest, ChangesAreRecordedAndReadBack) {
    EXPECT_EQ(m_Net.SetFlags("eth0", 0x41), 0);
    // Addresses are in network byte order as a little-endian machine reads them: 0x0101A8C0 lies
    // in memory as C0 A8 01 01, which is 192.168.1.1. The netmask and gateway values work the same
    // way.
    EXPECT_EQ(m_Net.SetInterfaceAddress("eth0", 0x0101A8C0), 0);
    EXPECT_EQ(m_Net.SetNetmask("eth0", 0x00FFFFFF), 0);
    EXPECT_EQ(m_Net.DeleteRoute("eth0", 0x0001A8C0, 0x00FFFFFF), 0);
    // A route with destination 0 and mask 0 is the default route and is recorded under that name.
    EXPECT_EQ(m_Net.DeleteRoute("eth0", 0, 0), 0);
    EXPECT_EQ(m_Net.AddDefaultRoute("eth0", 0xFE01A8C0), 0);
    EXPECT_EQ(m_Net.RunDhcpClient({"eth0", "-k"}), 0);
    EXPECT_EQ(m_Net.Requests(),
              (std::vector<std::string>{"setflags eth0 0x41", "setaddr eth0 192.168.1.1", "setmask eth0 255.255.255.0",
                                        "delroute eth0 192.168.1.0/255.255.255.0", "delroute eth0 default",
                                        "addroute eth0 default gw 192.168.1.254", "dhcpcd eth0 -k"}));
    uint32_t flags = 0, address = 0, netmask = 0;
    EXPECT_EQ(m_Net.GetFlags("eth0", &flags), 0);
    EXPECT_EQ(m_Net.GetInterfaceAddress("eth0", &address), 0);
    EXPECT_EQ(m_Net.GetNetmask("eth0", &netmask), 0);
    EXPECT_EQ(flags, 0x41u);
    EXPECT_EQ(address, 0x0101A8C0u);
    EXPECT_EQ(netmask, 0x00FFFFFFu);
    EXPECT_EQ(m_Net.GetInterface("eth1").flags, 0u);  // another interface is untouched
}

TEST_F(SoftwareNetConfigTest, FailedOperationsChangeNothing) {
    const char* operations[] = {"setflags", "setaddr", "setmask", "delroute", "addroute", "start", "resolver"};
    // The given code, 5 here, comes back unchanged from each named operation until it is set to 0
    // again. Failed calls also leave no entry in the request list.
    for (const char* operation : operations) m_Net.FailOperation(operation, 5);
    EXPECT_EQ(m_Net.SetFlags("eth0", 1), 5);
    EXPECT_EQ(m_Net.SetInterfaceAddress("eth0", 1), 5);
    EXPECT_EQ(m_Net.SetNetmask("eth0", 1), 5);
    EXPECT_EQ(m_Net.DeleteRoute("eth0", 0, 0), 5);
    EXPECT_EQ(m_Net.AddDefaultRoute("eth0", 1), 5);
    EXPECT_EQ(m_Net.StartDhcpClient("eth0"), 5);
    EXPECT_EQ(m_Net.WriteResolver("x"), 5);
    EXPECT_TRUE(m_Net.Requests().empty());
    EXPECT_EQ(m_Net.GetInterface("eth0").address, 0u);
    m_Net.FailOperation("setaddr", 0);
    EXPECT_EQ(m_Net.SetInterfaceAddress("eth0", 1), 0);
}

TEST_F(SoftwareNetConfigTest, ClientsStartStopAndAnswerForTheirPids) {
    EXPECT_EQ(m_Net.StartedDhcpClient("eth0"), 0);
    ASSERT_EQ(m_Net.StartDhcpClient("eth0"), 0);
    const int32_t pid = m_Net.StartedDhcpClient("eth0");
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(m_Net.IsDhcpClient(pid));
    // The next number belongs to no simulated client, so signalling it gives ESRCH and isn't
    // recorded.
    EXPECT_FALSE(m_Net.IsDhcpClient(pid + 1));
    EXPECT_EQ(m_Net.SignalProcess(pid + 1, SIGTERM), ESRCH);
    EXPECT_EQ(m_Net.SignalProcess(pid, SIGTERM), 0);
    EXPECT_FALSE(m_Net.IsDhcpClient(pid));
    // Adds a client that is already running without recording a start, as the list at the end
    // shows.
    const int32_t other = m_Net.AddRunningClient("eth0");
    // The -k run stops the client on that interface, even one that wasn't started through
    // StartDhcpClient.
    EXPECT_EQ(m_Net.RunDhcpClient({"-k", "eth0"}), 0);  // either order of arguments
    EXPECT_FALSE(m_Net.IsDhcpClient(other));
    // SIGTERM is recorded by its number, 15. The dhcpcd arguments are kept in the order they were
    // given.
    EXPECT_EQ(m_Net.Requests(),
              (std::vector<std::string>{"start dhcpcd eth0", "kill " + std::to_string(pid) + " 15", "dhcpcd -k eth0"}));
}

// Reads fall through to the file under the root until a removal or write is made; from then on the
// state in memory answers. The file on disk keeps its text throughout, and Reset drops the state
// in memory so that the file is visible again.
TEST_F(SoftwareNetConfigTest, TheResolverFileIsReadButNeverWritten) {
    std::string text;
    EXPECT_FALSE(m_Net.ReadResolver(&text));
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/etc/resolv.conf", "nameserver 1.2.3.4\n"));
    EXPECT_TRUE(m_Net.ReadResolver(&text));
    EXPECT_EQ(text, "nameserver 1.2.3.4\n");
    EXPECT_EQ(m_Net.RemoveResolver(), 0);
    // The removal hides the file from reads although it still exists on disk.
    EXPECT_FALSE(m_Net.ReadResolver(&text));
    EXPECT_EQ(m_Net.WriteResolver("nameserver 5.6.7.8\n"), 0);
    EXPECT_TRUE(m_Net.ReadResolver(&text));
    EXPECT_EQ(text, "nameserver 5.6.7.8\n");
    std::string onDisk;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Root() + "/etc/resolv.conf", &onDisk));
    EXPECT_EQ(onDisk, "nameserver 1.2.3.4\n");
    m_Net.Reset();
    EXPECT_TRUE(m_Net.ReadResolver(&text));
    EXPECT_EQ(text, "nameserver 1.2.3.4\n");
}

}  // namespace
