/*
 * Runs the network test page against a table of scripted ping answers, a local HTTP server and a
 * resolver that needs no DNS, and checks the texts its lines end with. The fixture prepares a
 * record with fixed addresses; RunToEnd then moves the library clock and ticks the page until its
 * step reads 6, collecting results on the way. Library time is simulated while sockets and workers
 * run in real time, so the loop also sleeps. Ping answers, record and server port are set before
 * the run they affect. The last tests drive the server exchange, the program table and worker
 * starts without the page.
 */
#include "testmode/tcl_network_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/network_service.h"
#include "platform/process_run.h"
#include "platform/thread_start.h"
#include "tests/support/http_test_server.h"
#include "tests/testmode/tcl_machine_kit.h"

namespace {

using tclkit::kTest;

constexpr char kPath[] = "/check/alive.html";
constexpr char kAck[] = "CABINET-ALIVE";
// The headers and the blank line take 45 characters, so the 13 of kAck end at character 58, well
// inside the 255 that the failure table below probes.
const std::string kGoodReply = std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n") + kAck + "\r\n";

// The resolver the tests give the page: the service's name is 127.0.0.1
// unless a test makes it unknown. It runs in the lookup's worker thread.
std::atomic<int> g_lookups{0};
// Atomic because the test writes it while a lookup worker may be reading it; SetUp puts it back to
// true, since it outlives a single test.
std::atomic<bool> g_nameKnown{true};

// The count goes up before the name is checked, so refused lookups count too, and a count of 0
// proves that no lookup was made. The list is cleared first, so a refusal leaves no old address
// behind.
bool TestResolver(const std::string& host, std::vector<uint32_t>* addresses) {
    ++g_lookups;
    addresses->clear();
    if (!g_nameKnown || host != "service.test") return false;
    addresses->push_back(ToolIpv4(127, 0, 0, 1));
    return true;
}

// What a run showed: the texts at its end, the progress values in the order
// they appeared, and the library time at which each line got its result.
struct RunResult {
    // Texts are kept exactly as the page holds them, padded to five characters, so comparisons
    // need the blanks: "GOOD ", "BAD  ", "N/A  ".
    std::string status, dhcp, loopback, gateway, server;
    std::vector<std::string> progress;
    // Library time since the start of the run, in microseconds; -1 means that the loopback line
    // has shown no result yet.
    int64_t loopbackAt = -1;
    int64_t start = 0;
    bool ended = false;
};

// The defaults from SetUp describe a run in which both pings and the name lookup succeed, so a
// test changes just the part it is about and adds a server where the exchange matters.
class NetworkTestPageTest : public tclkit::MachinePageTest {
protected:
    void SetUp() override {
        tclkit::MachinePageTest::SetUp();
        g_lookups = 0;
        g_nameKnown = true;
        PlatformNetworkServiceSettings service;
        service.host = "service.test";
        service.path = kPath;
        service.acknowledgement = kAck;
        PlatformSetNetworkService(service);
        programs_.Answer("ping -w 1 -c 1 127.0.0.1", 0);
        programs_.Answer("ping -w 1 -c 1 192.168.1.1", 0);
        AmSysDataNetworkRecord* record = Network(0);
        record->m_Flag = 0;
        record->m_IpAddress = ToolIpv4(192, 168, 1, 20);
        record->m_Gateway = ToolIpv4(192, 168, 1, 1);
        Context();
        page_.GetNameLookup().SetResolver(TestResolver);
        page_.GetServerTest().SetTimeout(2);
    }
    // The port is known once the server exists, so this comes after its construction and before
    // the run. The server is a local of the caller and must live until the run has ended.
    void UseServer(const testkit::HttpTestServer& server) {
        ASSERT_TRUE(server.Ok());
        page_.GetServerTest().SetPort(server.Port());
    }
    // Ticks (a tenth of a second of library time each) until the run ends
    // or a minute of real time has passed (the whole run's bound only).
    // While a ping step runs, the library's clock moves on only once the
    // page's workers have ended: the table answers the ping at once, as a
    // quick ping on an idle machine, so that the tick at which the page
    // takes its result depends on the page's own limit and not on how long
    // the machine let the worker wait for a processor.
    RunResult RunToEnd(bool open = true) {
        // Pass false for open when the page goes back onto the test_ stack of an earlier Open: it
        // is then pushed directly and ticked once without moving the clock.
        RunResult run;
        run.start = clock_.now;
        if (open) {
            Open(&page_);
        } else {
            test_.Push(&page_);
            Tick(0);
        }
        // The bound is the smaller of the test's remaining time and 60000 ms. When it passes, the
        // loop just stops and ended stays false, which callers turn into a failure.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(std::min(testkit::TestTimeLeftMs(), 60000));
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string progress = page_.GetText(TCL_NETWORK_TEST_MENU::kProgress);
            // Repeated values are dropped, so many ticks at 25% leave one entry. The texts are
            // read before the step is tested below, so that the final "100% " is recorded before
            // the loop breaks.
            if (run.progress.empty() || run.progress.back() != progress) run.progress.push_back(progress);
            const std::string loopback = page_.GetText(TCL_NETWORK_TEST_MENU::kLoopback);
            // The negative check keeps the first time a result was seen; later passes would
            // otherwise overwrite it with ever larger values.
            if (run.loopbackAt < 0 && (loopback == "GOOD " || loopback == "BAD  ")) {
                run.loopbackAt = clock_.now - run.start;
            }
            if (page_.GetStep() == 6) {
                run.ended = true;
                break;
            }
            const int step = page_.GetStep();
            // Steps 2 and 3 are the ones held back here. The wait has the same deadline as the
            // outer loop, so a worker that hangs cannot block the test for good.
            while ((step == 2 || step == 3) && TclDetachedRunning() > 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // One pass is 100000 microseconds of library time, and the clock moves before the tick
            // so that the page sees the new time. The sleep after it gives the server and the
            // workers real time to get on.
            clock_.now += 100000;
            Tick(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.status = page_.GetText(TCL_NETWORK_TEST_MENU::kStatus);
        run.dhcp = page_.GetText(TCL_NETWORK_TEST_MENU::kDhcp);
        run.loopback = page_.GetText(TCL_NETWORK_TEST_MENU::kLoopback);
        run.gateway = page_.GetText(TCL_NETWORK_TEST_MENU::kGateway);
        run.server = page_.GetText(TCL_NETWORK_TEST_MENU::kServer);
        return run;
    }

    TCL_NETWORK_TEST_MENU page_;
};

TEST_F(NetworkTestPageTest, AGoodRunChecksEveryStepInTurn) {
    testkit::HttpTestServer server(kGoodReply);
    UseServer(server);
    const RunResult run = RunToEnd();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.dhcp, "BAD  ") << "DHCP is off in the record";
    EXPECT_EQ(run.loopback, "GOOD ");
    EXPECT_EQ(run.gateway, "GOOD ");
    EXPECT_EQ(run.server, "GOOD ");
    EXPECT_EQ(run.status, "GOOD ") << "the DHCP line does not count";
    EXPECT_EQ(run.progress, (std::vector<std::string>{"  0% ", " 25% ", " 50% ", " 75% ", "100% "}));
    // The ping's result is taken once 1.5 s have passed.
    EXPECT_GE(run.loopbackAt, 1500000);
    // At 100000 a tick, 1.5 s is reached after 15 ticks; the upper bound of 20 ticks leaves room
    // for the steps before the ping but would catch a page that waits much longer.
    EXPECT_LT(run.loopbackAt, 2000000);
    EXPECT_EQ(programs_.CallsOf("ping"),
              (std::vector<std::string>{"ping -w 1 -c 1 127.0.0.1", "ping -w 1 -c 1 192.168.1.1"}));
    // The whole list is compared, so a second request or an extra header line in the same run
    // would fail here.
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{std::string("GET ") + kPath + " HTTP/1.0\r\n\r\n"}));
    EXPECT_EQ(Row("STATUS"), "STATUS      GOOD");
    EXPECT_EQ(Row("PRESS TEST TO EXIT"), "PRESS TEST TO EXIT");
    Press(kTest);
    EXPECT_EQ(test_.GetDepth(), 0);
}

// One row of the table below. A null arrange leaves the defaults alone; otherwise it runs after
// they are restored and overrides one of them. The last four fields are the padded texts expected
// at the end.
struct FailureCase {
    const char* name;
    void (*arrange)(NetworkTestPageTest* test, tclkit::ProgramTable* programs);
    testkit::HttpTestServer::Mode mode;
    std::string reply;
    const char* loopback;
    const char* gateway;
    const char* server;
    const char* status;
};

// The limit is on the whole reply, headers included. "HTTP/1.0 200 OK" with its two line ends is
// 19 characters: after 260 dots the acknowledgement starts at 279, past 255, and is missed; after
// 200 dots it ends at 232 and is found, although the reply runs on to 432.
TEST_F(NetworkTestPageTest, EachFailureShowsOnItsLineAndInTheStatus) {
    const FailureCase cases[] = {
        {"the name is unknown", [](NetworkTestPageTest*, tclkit::ProgramTable*) { g_nameKnown = false; },
         testkit::HttpTestServer::Mode::Reply, kGoodReply, "GOOD ", "GOOD ", "BAD  ", "BAD  "},
        {"a reply without the acknowledgement", nullptr, testkit::HttpTestServer::Mode::Reply,
         "HTTP/1.0 404 Not Found\r\n\r\nnothing here", "GOOD ", "GOOD ", "BAD  ", "BAD  "},
        {"a close without a reply", nullptr, testkit::HttpTestServer::Mode::CloseWithoutReply, "", "GOOD ", "GOOD ",
         "BAD  ", "BAD  "},
        {"a server that never answers times out", nullptr, testkit::HttpTestServer::Mode::Silent, "", "GOOD ", "GOOD ",
         "BAD  ", "BAD  "},
        {"the acknowledgement past 255 characters", nullptr, testkit::HttpTestServer::Mode::Reply,
         "HTTP/1.0 200 OK\r\n\r\n" + std::string(260, '.') + kAck, "GOOD ", "GOOD ", "BAD  ", "BAD  "},
        {"the acknowledgement within 255 characters", nullptr, testkit::HttpTestServer::Mode::Reply,
         "HTTP/1.0 200 OK\r\n\r\n" + std::string(200, '.') + kAck + std::string(200, '.'), "GOOD ", "GOOD ", "GOOD ",
         "GOOD "},
        {"the loopback ping fails",
         [](NetworkTestPageTest*, tclkit::ProgramTable* programs) { programs->Answer("ping -w 1 -c 1 127.0.0.1", 1); },
         testkit::HttpTestServer::Mode::Reply, kGoodReply, "BAD  ", "GOOD ", "GOOD ", "BAD  "},
        {"an unreachable gateway still lets the server test run",
         [](NetworkTestPageTest*, tclkit::ProgramTable* programs) {
             programs->Answer("ping -w 1 -c 1 192.168.1.1", 1);
         },
         testkit::HttpTestServer::Mode::Reply, kGoodReply, "GOOD ", "BAD  ", "GOOD ", "BAD  "},
        {"no ping program",
         [](NetworkTestPageTest*, tclkit::ProgramTable* programs) { programs->Answer("ping -w 1 -c 1 127.0.0.1", -1); },
         testkit::HttpTestServer::Mode::Reply, kGoodReply, "BAD  ", "GOOD ", "GOOD ", "BAD  "},
    };
    // Page, program table and g_nameKnown are shared by all rows, so the defaults are set again
    // first; otherwise one row's failed ping would carry over into the next.
    for (const FailureCase& c : cases) {
        g_nameKnown = true;
        programs_.Answer("ping -w 1 -c 1 127.0.0.1", 0);
        programs_.Answer("ping -w 1 -c 1 192.168.1.1", 0);
        if (c.arrange) c.arrange(this, &programs_);
        // A fresh server for each row brings its own port, hence UseServer every time. The page of
        // the previous row is still on the stack and is popped before RunToEnd opens it again.
        testkit::HttpTestServer server(c.reply, c.mode);
        UseServer(server);
        while (test_.GetDepth() > 0) test_.Pop();
        const RunResult run = RunToEnd();
        ASSERT_TRUE(run.ended) << c.name;
        EXPECT_EQ(run.loopback, c.loopback) << c.name;
        EXPECT_EQ(run.gateway, c.gateway) << c.name;
        EXPECT_EQ(run.server, c.server) << c.name;
        EXPECT_EQ(run.status, c.status) << c.name;
        // A failed step does not stop the run: progress still reaches the end, so that the
        // operator sees a result on the later lines as well.
        EXPECT_EQ(run.progress.back(), "100% ") << c.name;
    }
}

// The server exists just long enough to supply a port number. Its block ends before the run, so
// that the page connects to a port where this server no longer listens.
TEST_F(NetworkTestPageTest, ARefusedConnectionIsBad) {
    uint16_t port = 0;
    {
        testkit::HttpTestServer closed(kGoodReply);
        port = closed.Port();
    }
    page_.GetServerTest().SetPort(port);
    const RunResult run = RunToEnd();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.server, "BAD  ");
    EXPECT_EQ(run.status, "BAD  ");
}

// N/A does not count as a failure: the status stays GOOD with the loopback result alone. The zero
// lookup count shows that the server step was skipped before the name was even asked for.
TEST_F(NetworkTestPageTest, AGatewayOfZeroSkipsTheGatewayAndTheServer) {
    Network(0)->m_Gateway = 0;
    const RunResult run = RunToEnd();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.gateway, "N/A  ");
    EXPECT_EQ(run.server, "N/A  ");
    EXPECT_EQ(run.status, "GOOD ");
    EXPECT_EQ(programs_.CallsOf("ping"), std::vector<std::string>{"ping -w 1 -c 1 127.0.0.1"});
    EXPECT_EQ(g_lookups, 0);
    // Only the loopback ping took time.
    EXPECT_LT(clock_.now - run.start, 2500000);
}

TEST_F(NetworkTestPageTest, TestDoesNothingUntilTheRunHasEnded) {
    testkit::HttpTestServer server(kGoodReply);
    UseServer(server);
    Open(&page_);
    // Five presses at 100000 each cover 0.5 s, less than the 1.5 s the loopback ping needs, so the
    // run is surely unfinished when TEST is pressed.
    for (int i = 0; i < 5; ++i) {
        clock_.now += 100000;
        Press(kTest);
    }
    EXPECT_EQ(test_.GetDepth(), 1);
    EXPECT_LT(page_.GetStep(), 5);
    EXPECT_EQ(Row("PRESS TEST TO EXIT"), "");
}

TEST_F(NetworkTestPageTest, ASecondRunStartsFreshWithANewExchange) {
    testkit::HttpTestServer server(kGoodReply);
    UseServer(server);
    ASSERT_TRUE(RunToEnd().ended);
    Press(kTest);
    ASSERT_EQ(test_.GetDepth(), 0);
    // Leaving the page blanks its result lines to five spaces, so an old GOOD cannot be taken for
    // the result of the next run.
    EXPECT_EQ(std::string(page_.GetText(TCL_NETWORK_TEST_MENU::kLoopback)), "     ");
    EXPECT_EQ(std::string(page_.GetText(TCL_NETWORK_TEST_MENU::kServer)), "     ");
    const RunResult second = RunToEnd(false);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(second.progress.front(), "  0% ");
    EXPECT_EQ(second.server, "GOOD ");
    EXPECT_EQ(server.Requests().size(), 2u) << "the second run asks the server again";
    // And a server that has gone by the third run is seen to be gone.
    const uint16_t port = server.Port();
    Press(kTest);
    // This server takes the connection and closes it without a reply. A page that kept the GOOD of
    // the second run would show it here.
    testkit::HttpTestServer silent("", testkit::HttpTestServer::Mode::CloseWithoutReply);
    page_.GetServerTest().SetPort(silent.Port());
    const RunResult third = RunToEnd(false);
    EXPECT_NE(port, 0);
    EXPECT_EQ(third.server, "BAD  ");
}

TEST_F(NetworkTestPageTest, TheDhcpStepWaitsForThePidFileButNotForever) {
    Network(0)->m_Flag = 1;
    Network(0)->m_Gateway = 0;
    Net().StartDhcpClient("eth0");  // running, no pid file yet
    page_.SetDhcpWaitLimit(3000000);
    Open(&page_);
    // Twenty ticks make 2000000 of the 3000000 allowed, so the page must still be in step 1 with
    // CHECK on its DHCP line.
    for (int i = 0; i < 20; ++i) {
        clock_.now += 100000;
        Tick(0);
    }
    EXPECT_EQ(std::string(page_.GetText(TCL_NETWORK_TEST_MENU::kDhcp)), "\tCHECK\t");
    EXPECT_EQ(page_.GetStep(), 1);
    const RunResult run = RunToEnd(false);
    EXPECT_EQ(run.dhcp, "BAD  ");
    EXPECT_TRUE(run.ended) << "a pid file that never comes ends the wait";
}

TEST_F(NetworkTestPageTest, WithDhcpTheGatewayComesFromTheInterface) {
    testkit::HttpTestServer server(kGoodReply);
    UseServer(server);
    Network(0)->m_Flag = 1;
    Network(0)->m_Gateway = 0;
    os_.dhcpPid = std::to_string(Net().AddRunningClient("eth0")) + "\n";
    os_.route = ToolRouteTable({{"eth0", 0, ToolIpv4(10, 0, 0, 254), 3, 0}});
    ASSERT_TRUE(WriteOs());
    programs_.Answer("ping -w 1 -c 1 10.0.0.254", 0);
    const RunResult run = RunToEnd();
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.dhcp, "GOOD ");
    EXPECT_EQ(run.gateway, "GOOD ");
    EXPECT_EQ(run.status, "GOOD ");
    EXPECT_EQ(programs_.CallsOf("ping").back(), "ping -w 1 -c 1 10.0.0.254");
}

TEST(NetworkTestServer, TheRequestKeepsItsFormAndAddressZeroIsRefused) {
    TCL_NETWORK_TEST_SERVER server;
    server.SetRequest("/a/b.html", "OK");
    EXPECT_STREQ(server.GetRequestText(), "GET /a/b.html HTTP/1.0\r\n\r\n");
    // A refused address returns -1 and an accepted one 0. Setting an address starts nothing: the
    // status is still 0 until Step is called.
    EXPECT_EQ(server.SetAddress(0), -1);
    EXPECT_EQ(server.SetAddress(ToolIpv4(127, 0, 0, 1)), 0);
    EXPECT_EQ(server.GetStatus(), 0);
    EXPECT_EQ(server.IsFinished(), 0);
}

TEST(NetworkTestServer, AnEmptyAcknowledgementNeverPasses) {
    testkit::HttpTestServer http(kGoodReply);
    ASSERT_TRUE(http.Ok());
    TCL_NETWORK_TEST_SERVER server;
    server.SetPort(http.Port());
    server.SetTimeout(2);
    server.SetRequest("/", "");
    ASSERT_EQ(server.SetAddress(ToolIpv4(127, 0, 0, 1)), 0);
    // Step returns 2 while the exchange is under way and must be called again until it returns
    // something else; here that is 3, the failure. The server sends a good reply, so the empty
    // acknowledgement is the sole reason for it.
    int32_t status = server.Step();
    EXPECT_EQ(status, 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (status == 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        status = server.Step();
    }
    EXPECT_EQ(status, 3);
}

}  // namespace

// The command table of the machine pages' bench: a worker that outlives its
// test never reaches the real program, and its test's table waits for it.
TEST(MachinePageProgramTable, ARunAfterTheTableHasGoneIsRefused) {
    { tclkit::ProgramTable programs; }
    // The real "true" exits with 0, so a result of -1 can be told apart from a run that slipped
    // through to the system.
    const char* const argv[] = {"true", nullptr};
    EXPECT_EQ(PlatformRunProgram(argv), -1) << "the real program ran after its test's table had gone";
}

// Holds a worker at a gate while another thread destroys the table, then opens the gate. The
// destructor must wait for the worker, and the worker must still get the table's answer of 7.
TEST(MachinePageProgramTable, TheTableWaitsForAWorkerStillRunning) {
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        // -2 stands for a worker that has not run the program; it differs from the -1 of a refused
        // run and from the expected 7.
        std::atomic<int> status{-2};
    };
    auto gate = std::make_shared<Gate>();
    auto programs = std::make_unique<tclkit::ProgramTable>();
    programs->Answer("cabinet-check", 7);
    ASSERT_TRUE(TclStartDetached(
        [](std::shared_ptr<void> state) {
            // The raw pointer is good for the whole call because the parameter state shares
            // ownership of the gate.
            auto* held = static_cast<Gate*>(state.get());
            std::unique_lock<std::mutex> wait(held->lock);
            held->opened.wait(wait, [held] { return held->open; });
            wait.unlock();
            const char* const argv[] = {"cabinet-check", nullptr};
            held->status = PlatformRunProgram(argv);
        },
        gate));
    // The destructor blocks until the worker is done, and the worker waits for the gate. On this
    // thread it would never return, since the lines that open the gate come after it.
    std::thread end([&programs] { programs.reset(); });
    {
        std::lock_guard<std::mutex> hold(gate->lock);
        gate->open = true;
    }
    gate->opened.notify_all();
    end.join();
    EXPECT_EQ(TclDetachedRunning(), 0);
    EXPECT_EQ(gate->status.load(), 7) << "the worker's run did not reach its own test's table";
}

TEST(MachinePageWorkers, WithoutAThreadTheLookupIsRefusedAndNothingRuns) {
    // The refusal is a global switch, so it is lifted right after Start and before the checks;
    // left on, it would stop workers in later tests.
    PlatformSetThreadStartRefused(true);
    TCL_GET_IP_BY_NAME lookup;
    const int32_t started = lookup.Start("localhost");
    PlatformSetThreadStartRefused(false);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(lookup.IsRunning(), 0);
    EXPECT_EQ(TclDetachedRunning(), 0) << "a refused start was left counted";
}
