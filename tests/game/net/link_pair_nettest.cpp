// Two link drivers on loopback, each with its own run folder, software board
// (settings written through the EEPROM by the backup manager) and board.def.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/am_misc.h"
#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/system_io.h"
#include "game/net/network_mgr.h"
#include "game/root_scene.h"
#include "platform/chipset_ports.h"
#include "platform/i2c_device.h"
#include "platform/link_net.h"
#include "platform/software_eeprom.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/process.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"
#include "tools/link_packet_writer.h"
#include "tests/support/build_paths.h"

namespace {

struct Line {
    int frame, state, lockFrame;
    std::string hash;
    float delta;
    int error, scene;
};

struct DriverRun {
    std::vector<Line> lines;
    bool ended = false;
    int endState = -1, endError = -1, endScene = -1, endCredits = -1;
    long long waitGiveUpUsec = 0;
    // Frames that reset the connection timeout, with the frames it had
    // counted again by the end of that frame (a keep-alive read before the
    // frame's count gives 1, one read in the end-of-frame wait 0).
    std::vector<std::pair<int, int>> timeoutResets;
    std::string text;

    // Frame at which the state first became `state` (-1 never).
    int FirstFrameIn(int state, int from = 0) const {
        for (const Line& l : lines) {
            if (l.frame >= from && l.state == state) return l.frame;
        }
        return -1;
    }
    int FirstFrameWithError(int error) const {
        for (const Line& l : lines) {
            if (l.error == error) return l.frame;
        }
        return -1;
    }
    bool Holds(const std::string& needle) const { return text.find(needle) != std::string::npos; }
    // Last reset of the connection timeout before `frame` ({-1, 0} none).
    std::pair<int, int> LastTimeoutResetBefore(int frame) const {
        std::pair<int, int> last{-1, 0};
        for (const auto& reset : timeoutResets) {
            if (reset.first < frame) last = reset;
        }
        return last;
    }
};

DriverRun Parse(const std::string& path) {
    DriverRun run;
    testkit::ReadFile(path, &run.text);
    std::istringstream in(run.text);
    std::string row;
    while (std::getline(in, row)) {
        Line l{};
        char hash[16] = {};
        int reset = 0;
        int counted = 0;
        if (std::sscanf(row.c_str(), "TIMEOUT-RESET %d %d", &reset, &counted) == 2) {
            run.timeoutResets.emplace_back(reset, counted);
            continue;
        }
        if (std::sscanf(row.c_str(), "F %d %d %d %15s %f %d %d", &l.frame, &l.state, &l.lockFrame, hash, &l.delta,
                        &l.error, &l.scene) == 7) {
            l.hash = hash;
            run.lines.push_back(l);
        } else if (std::sscanf(row.c_str(), "END %d %d %d %d %lld", &run.endState, &run.endError, &run.endScene,
                               &run.endCredits, &run.waitGiveUpUsec) == 5) {
            run.ended = true;
        }
    }
    return run;
}

// A free port on loopback for the socket type (bound once, then released).
int32_t FreePort(int type) { return testkit::FreeLinkPort(type); }

// One cabinet: folders, settings in its EEPROM, board.def, the driver.
class Cabinet : public testkit::LinkCabinet {
public:
    using LinkCabinet::LinkCabinet;
    DriverRun Result() const { return Parse(Output()); }
};

struct Pair {
    std::unique_ptr<Cabinet> master;
    std::unique_ptr<Cabinet> other;
};

Pair MakePair(int type, PlatformLinkFaultSettings masterFault = {}, PlatformLinkFaultSettings otherFault = {}) {
    const int32_t a = FreePort(type);
    int32_t b = FreePort(type);
    while (b == a) b = FreePort(type);
    Pair pair{std::make_unique<Cabinet>(0, a, b, masterFault), std::make_unique<Cabinet>(1, b, a, otherFault)};
    // Both count their timeouts in frames: paired frames keep one from
    // counting hundreds while the other is starved.
    EXPECT_TRUE(testkit::LinkCabinet::ShareFrames(*pair.master, *pair.other));
    return pair;
}

// Lock-step lines keyed by lock-step frame. The frame of the switch (1)
// still ran on local samples; from frame 2 on the records come from the link.
std::map<int, const Line*> SynchOnFrames(const DriverRun& run) {
    std::map<int, const Line*> frames;
    for (const Line& l : run.lines) {
        if (l.state == NET_STATE_SYNCH_ON && l.lockFrame > 1) frames[l.lockFrame] = &l;
    }
    return frames;
}

TEST(LinkPairTest, UdpPairNegotiatesRunsLockStepWithEqualHashesAtTheSlowerStep) {
    Pair pair = MakePair(SOCK_DGRAM);
    const std::vector<std::string> common = {"--synch-after", "30",   "--synch-frames", "1500",
                                             "--frames",      "5000", "--coin-at",      "12"};
    std::vector<std::string> slow = common;
    slow.insert(slow.end(), {"--step", "2.0"});
    ASSERT_TRUE(pair.master->Start(common));
    ASSERT_TRUE(pair.other->Start(slow));
    ASSERT_TRUE(pair.master->Wait());
    ASSERT_TRUE(pair.other->Wait());
    const DriverRun a = pair.master->Result();
    const DriverRun b = pair.other->Result();
    ASSERT_TRUE(a.ended && b.ended) << a.text.substr(0, 2000);
    EXPECT_EQ(a.endError, 0);
    EXPECT_EQ(b.endError, 0);
    // Negotiated: WaitCheck, Check, WaitGameAssign, NonSynchOn, then lock-step.
    for (const DriverRun* run : {&a, &b}) {
        EXPECT_GE(run->FirstFrameIn(NET_STATE_WAIT_GAME_ASSIGN), 0);
        EXPECT_GE(run->FirstFrameIn(NET_STATE_NON_SYNCH_ON), 0);
        EXPECT_EQ(run->endState, NET_STATE_NON_SYNCH_ON);  // back after the match
        EXPECT_EQ(run->endCredits, 1);
    }
    const auto framesA = SynchOnFrames(a);
    const auto framesB = SynchOnFrames(b);
    int common_ = 0, equal = 0, slower = 0;
    for (const auto& [frame, line] : framesA) {
        auto other = framesB.find(frame);
        if (other == framesB.end()) continue;
        ++common_;
        equal += line->hash == other->second->hash;
        if (line->hash != other->second->hash) ADD_FAILURE() << "hashes differ at lock-step frame " << frame;
        if (frame > 3) slower += line->delta == 2.0f && other->second->delta == 2.0f;
    }
    EXPECT_GE(common_, 1400);
    EXPECT_EQ(framesA.size(), framesB.size());
    EXPECT_EQ(equal, common_);
    EXPECT_EQ(slower, common_ - 2);
    EXPECT_EQ(pair.master->Reload().communication, 1);
    EXPECT_EQ(pair.other->Reload().cabinetId, 1);
}

TEST(LinkPairTest, TcpPairNegotiates) {
    Pair pair = MakePair(SOCK_STREAM);
    const std::vector<std::string> args = {"--transport",    "tcp", "--synch-after", "10",
                                           "--synch-frames", "200", "--frames",      "3000"};
    ASSERT_TRUE(pair.master->Start(args));
    ASSERT_TRUE(pair.other->Start(args));
    ASSERT_TRUE(pair.master->Wait());
    ASSERT_TRUE(pair.other->Wait());
    const DriverRun a = pair.master->Result();
    const DriverRun b = pair.other->Result();
    ASSERT_TRUE(a.ended && b.ended);
    EXPECT_EQ(a.endError, 0);
    EXPECT_EQ(b.endError, 0);
    EXPECT_TRUE(a.Holds("ACCEPT"));
    EXPECT_TRUE(b.Holds("CONNECT SUCCESS"));
    const auto framesA = SynchOnFrames(a);
    const auto framesB = SynchOnFrames(b);
    int common_ = 0, equal = 0;
    for (const auto& [frame, line] : framesA) {
        auto other = framesB.find(frame);
        if (other == framesB.end()) continue;
        ++common_;
        equal += line->hash == other->second->hash;
        if (line->hash != other->second->hash) ADD_FAILURE() << "hashes differ at lock-step frame " << frame;
    }
    EXPECT_GE(common_, 190);
    EXPECT_EQ(equal, common_);
}

// A fault under the master's transport 20 frames into lock-step: the other
// cabinet rejects the datagram (error 13), drops to Off and, untaken, to
// Error ten frames later (root scene 7); the master hears type 3, goes
// NonSynchOn without error, then misses the keep-alive: error 2 after 601
// frames and Error ten frames after that.
TEST(LinkPairTest, FaultsInLockStepEndTheLinkOnBothCabinets) {
    struct Row {
        PlatformLinkFaultKind kind;
        const char* log;  // what the receiving cabinet logs ("" none)
    };
    using K = PlatformLinkFaultKind;
    const Row rows[] = {
        {K::Drop, "PACKET LOST!!"},
        {K::Gap, "PACKET LOST!!"},
        {K::Truncate, "INVALID SIZE"},
        {K::ShortRead, "INVALID SIZE"},
        {K::WrongLength, "INVALID SIZE"},
        {K::BadSize, "INVALID SIZE"},
        {K::BadType, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(PlatformLinkFaultName(row.kind));
        Pair pair = MakePair(SOCK_DGRAM, {row.kind, 0, 5});
        const std::vector<std::string> common = {"--synch-after", "30", "--frames", "3000", "--coin-at", "12"};
        std::vector<std::string> masterArgs = common;
        masterArgs.insert(masterArgs.end(), {"--arm", "6:20"});
        ASSERT_TRUE(pair.master->Start(masterArgs));
        ASSERT_TRUE(pair.other->Start(common));
        ASSERT_TRUE(pair.master->Wait());
        ASSERT_TRUE(pair.other->Wait());
        const DriverRun a = pair.master->Result();
        const DriverRun b = pair.other->Result();
        ASSERT_TRUE(a.ended && b.ended);
        ASSERT_TRUE(a.Holds("ARMED"));

        const int errorB = b.FirstFrameWithError(NET_ERROR_PACKETLOST);
        ASSERT_GE(errorB, 0) << b.text.substr(b.text.size() > 3000 ? b.text.size() - 3000 : 0);
        if (row.log[0]) {
            EXPECT_TRUE(b.Holds(row.log));
        }
        EXPECT_EQ(b.lines[static_cast<size_t>(errorB)].state, NET_STATE_OFF);
        EXPECT_EQ(b.FirstFrameIn(NET_STATE_ERROR, errorB), errorB + 10);
        EXPECT_EQ(b.endScene, ROOT_SCENE_NETWORK_ERROR);
        EXPECT_EQ(b.endError, NET_ERROR_PACKETLOST);

        const int leftA = a.FirstFrameIn(NET_STATE_NON_SYNCH_ON, a.FirstFrameIn(NET_STATE_SYNCH_ON));
        ASSERT_GE(leftA, 0);
        EXPECT_EQ(a.lines[static_cast<size_t>(leftA)].error, 0);
        const int timeoutA = a.FirstFrameWithError(NET_ERROR_CONNECTION_TIMEOUT);
        ASSERT_GE(timeoutA, 0);
        // The error is raised in the frame that counts the 601st frame
        // without a keep-alive, and no keep-alive came after the master left
        // lock-step (the other cabinet was off). How far before leaving the
        // last one came depends on how both processes were scheduled before
        // the lock-step, so the frames are counted from that keep-alive.
        const auto [lastKeepAlive, counted] = a.LastTimeoutResetBefore(timeoutA);
        ASSERT_GE(lastKeepAlive, 0);
        EXPECT_LE(lastKeepAlive, leftA);
        EXPECT_EQ(timeoutA - lastKeepAlive, 601 - counted);
        EXPECT_LE(timeoutA - leftA, 601);
        EXPECT_EQ(a.FirstFrameIn(NET_STATE_ERROR, timeoutA), timeoutA + 10);
        EXPECT_EQ(a.endScene, ROOT_SCENE_NETWORK_ERROR);
        for (const DriverRun* run : {&a, &b}) EXPECT_EQ(run->endCredits, 1);
        EXPECT_EQ(pair.master->Reload().communication, 1);
        EXPECT_EQ(pair.other->Reload().communication, 1);
    }
}

TEST(LinkPairTest, PeerKilledInLockStepEndsTheWaitWithSynchTimeout) {
    Pair pair = MakePair(SOCK_DGRAM);
    const std::vector<std::string> args = {"--synch-after", "30", "--frames", "100000", "--coin-at", "12"};
    // The wait gives up after its million reads; read without giving the
    // processor away, they take seconds on a busy machine, not minutes.
    std::vector<std::string> masterArgs = args;
    masterArgs.insert(masterArgs.end(), {"--wait-yield", "0"});
    ASSERT_TRUE(pair.master->Start(masterArgs));
    ASSERT_TRUE(pair.other->Start(args));
    // Kill the other cabinet once the pair has run 100 lock-step frames
    // (however long the machine takes to run them).
    bool killed = false;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(std::min(testkit::TestTimeLeftMs(), 600000));
    while (!killed && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (SynchOnFrames(pair.master->Result()).size() >= 100) {
            pair.other->Kill();
            killed = true;
        }
    }
    ASSERT_TRUE(killed);
    ASSERT_TRUE(pair.master->Wait());
    const DriverRun a = pair.master->Result();
    ASSERT_TRUE(a.ended);
    const int error = a.FirstFrameWithError(NET_ERROR_SYNCH_TIMEOUT);
    ASSERT_GE(error, 0);
    EXPECT_EQ(a.lines[static_cast<size_t>(error)].state, NET_STATE_OFF);
    EXPECT_EQ(a.FirstFrameIn(NET_STATE_ERROR, error), error + 10);
    EXPECT_EQ(a.endScene, ROOT_SCENE_NETWORK_ERROR);
    EXPECT_EQ(a.endCredits, 1);
    EXPECT_GT(a.waitGiveUpUsec, 0);
    std::printf("end-of-frame wait gave up after %lld us (1,000,000 reads)\n", a.waitGiveUpUsec);
    EXPECT_EQ(pair.master->Reload().communication, 1);
}

TEST(LinkPairTest, CutDuringCheckFallsOffAfter1200Frames) {
    Pair pair = MakePair(SOCK_DGRAM, {PlatformLinkFaultKind::Cut, 0, 1});
    ASSERT_TRUE(pair.master->Start({"--arm", "4:0", "--frames", "1500"}));
    ASSERT_TRUE(pair.other->Start({"--frames", "1500"}));
    ASSERT_TRUE(pair.master->Wait());
    ASSERT_TRUE(pair.other->Wait());
    const DriverRun a = pair.master->Result();
    ASSERT_TRUE(a.ended);
    const int check = a.FirstFrameIn(NET_STATE_CHECK);
    ASSERT_GE(check, 0);
    EXPECT_EQ(a.FirstFrameIn(NET_STATE_OFF, check), check + 1200);
    EXPECT_EQ(a.FirstFrameIn(NET_STATE_WAIT_GAME_ASSIGN), -1);
    EXPECT_EQ(a.endError, 0);
}

// A bad datagram from cabinet 1 during the network check (the game's check
// screen on both), seen by cabinet 0 alone. Cabinet 0 rejects it (error 13):
// its screen shows NG with 6389 PACKETLOST and stays there, its link Off,
// waiting for the other's next check request; the screen takes the error,
// so the link never reaches Error. Cabinet 1 still has its pings answered by
// the cabinet in Off, so its check ends OK; no keep-alive comes after that,
// so 601 frames after the last one it records error 2 and, ten frames
// later, its link is in Error and the root scene is the network error screen.
// Where a datagram number lands depends on how the two processes are
// scheduled (one landing after cabinet 0's check, or in both checks, has
// other outcomes), so each mode tries numbers from 40 to 150 until one hits
// cabinet 0 while it checks.
TEST(LinkPairTest, BadDatagramSeenByOneCabinetInTheCheckGivesNgThereAndATimeoutOnTheOther) {
    struct Row {
        PlatformLinkFaultKind kind;
        const char* log;  // what cabinet 0 logs ("" none)
    };
    using K = PlatformLinkFaultKind;
    const Row rows[] = {
        {K::Drop, "PACKET LOST!!"},     {K::Truncate, "INVALID SIZE"},    {K::Gap, "PACKET LOST!!"},
        {K::ShortRead, "INVALID SIZE"}, {K::WrongLength, "INVALID SIZE"}, {K::BadType, ""},
        {K::BadSize, "INVALID SIZE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(PlatformLinkFaultName(row.kind));
        DriverRun a, b;
        int hitAt = -1;
        // Cabinet 1's datagram, counted from the start of its check.
        for (int64_t at : {40, 60, 80, 100, 120, 150}) {
            Pair pair = MakePair(SOCK_DGRAM, {}, {row.kind, at, 7});
            const std::vector<std::string> common = {"--check-screen", "1", "--frames", "1600"};
            std::vector<std::string> otherArgs = common;
            otherArgs.insert(otherArgs.end(), {"--arm", "4:0"});
            ASSERT_TRUE(pair.master->Start(common));
            ASSERT_TRUE(pair.other->Start(otherArgs));
            ASSERT_TRUE(pair.master->Wait());
            ASSERT_TRUE(pair.other->Wait());
            a = pair.master->Result();
            b = pair.other->Result();
            ASSERT_TRUE(a.ended && b.ended);
            ASSERT_TRUE(b.Holds("ARMED"));
            const int errorA = a.FirstFrameWithError(NET_ERROR_PACKETLOST);
            if (errorA >= 0 && a.lines[static_cast<size_t>(errorA)].scene == ROOT_SCENE_NETWORK_CHECK &&
                !a.Holds("network check: OK")) {
                hitAt = static_cast<int>(at);
                break;
            }
        }
        ASSERT_GE(hitAt, 0) << "no datagram from 40 to 150 hit cabinet 0's check";
        SCOPED_TRACE(testing::Message() << "datagram " << hitAt);

        // Cabinet 0: NG, in the check scene, its link Off to the end.
        const int errorA = a.FirstFrameWithError(NET_ERROR_PACKETLOST);
        if (row.log[0]) {
            EXPECT_TRUE(a.Holds(row.log));
        }
        EXPECT_TRUE(a.Holds("network check: NG, ERROR 6389 PACKETLOST"));
        EXPECT_EQ(a.FirstFrameIn(NET_STATE_ERROR), -1);
        EXPECT_EQ(a.endState, NET_STATE_OFF);
        EXPECT_EQ(a.endError, NET_ERROR_PACKETLOST);
        EXPECT_EQ(a.endScene, ROOT_SCENE_NETWORK_CHECK);
        int offFrames = 0;
        for (const Line& l : a.lines) offFrames += l.frame > errorA && l.state == NET_STATE_OFF;
        EXPECT_EQ(offFrames, a.lines.back().frame - errorA);

        // Cabinet 1: OK, then the connection timeout and the error screen.
        EXPECT_TRUE(b.Holds("network check: OK"));
        EXPECT_FALSE(b.Holds("network check: NG"));
        EXPECT_EQ(b.FirstFrameWithError(NET_ERROR_PACKETLOST), -1);
        const int timeoutB = b.FirstFrameWithError(NET_ERROR_CONNECTION_TIMEOUT);
        ASSERT_GE(timeoutB, 0) << b.text.substr(b.text.size() > 3000 ? b.text.size() - 3000 : 0);
        // Counted from the last keep-alive heard, or from the end of the check when
        // none came at all.
        const auto [lastKeepAlive, counted] = b.LastTimeoutResetBefore(timeoutB);
        if (lastKeepAlive >= 0) {
            EXPECT_EQ(timeoutB - lastKeepAlive, 601 - counted);
        }
        EXPECT_GE(timeoutB - b.FirstFrameIn(NET_STATE_WAIT_GAME_ASSIGN), 600);
        EXPECT_EQ(b.FirstFrameIn(NET_STATE_ERROR, timeoutB), timeoutB + 10);
        EXPECT_EQ(b.endError, NET_ERROR_CONNECTION_TIMEOUT);
        EXPECT_EQ(b.endScene, ROOT_SCENE_NETWORK_ERROR);
    }
}

// The game state over a linked pair (driver option --state): shared game
// records reach the other cabinet's slot 1, lives follow the link role and,
// in lock-step, the master's extra block alone.
struct StateLine {
    int frame, lockFrame, written, peer29, life0, life1, map0, map1;
    std::string peerHex;
};

std::vector<StateLine> StateLines(const DriverRun& run, std::string* reset) {
    std::vector<StateLine> out;
    std::istringstream in(run.text);
    std::string row;
    while (std::getline(in, row)) {
        StateLine l{};
        char hex[96] = {};
        if (std::sscanf(row.c_str(), "G %d %d %d %d %d %d %d %d %95s", &l.frame, &l.lockFrame, &l.written, &l.peer29,
                        &l.life0, &l.life1, &l.map0, &l.map1, hex) == 9) {
            l.peerHex = hex;
            out.push_back(l);
        }
        char resetHex[96] = {};
        if (reset && std::sscanf(row.c_str(), "RESET %95s", resetHex) == 1) *reset = resetHex;
    }
    return out;
}

TEST(LinkPairTest, GameStateTravelsBetweenLinkedCabinets) {
    Pair pair = MakePair(SOCK_DGRAM);
    const std::vector<std::string> args = {"--state",        "1",   "--synch-after", "30",
                                           "--synch-frames", "300", "--frames",      "3000"};
    ASSERT_TRUE(pair.master->Start(args));
    ASSERT_TRUE(pair.other->Start(args));
    ASSERT_TRUE(pair.master->Wait());
    ASSERT_TRUE(pair.other->Wait());
    const DriverRun a = pair.master->Result();
    const DriverRun b = pair.other->Result();
    ASSERT_TRUE(a.ended && b.ended) << a.text.substr(0, 2000);
    std::string resetA, resetB;
    const std::vector<StateLine> ga = StateLines(a, &resetA);
    const std::vector<StateLine> gb = StateLines(b, &resetB);
    ASSERT_FALSE(ga.empty());
    ASSERT_FALSE(gb.empty());

    // The reset record is the game's default, with the initial mission
    // points of the settings in byte 20.
    ASSERT_EQ(resetA.size(), 80u);
    const int mission = std::stoi(resetA.substr(40, 2), nullptr, 16);
    EXPECT_GE(mission, 1);
    EXPECT_LE(mission, 6);
    uint8_t defaults[40] = {};
    defaults[0] = defaults[1] = defaults[2] = 0xFF;
    defaults[9] = defaults[11] = defaults[12] = defaults[18] = 1;
    defaults[20] = static_cast<uint8_t>(mission);
    defaults[28] = 0xFF;
    std::string expected;
    for (uint8_t byte : defaults) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        expected += two;
    }
    EXPECT_EQ(resetA, expected);
    // The other cabinet holds that record in slot 1 before lock-step.
    bool seen = false;
    for (const StateLine& l : gb) seen = seen || l.peerHex == resetA;
    EXPECT_TRUE(seen);

    // Role 1 swaps the slots of positions 0 and 1; role 0 keeps them.
    EXPECT_EQ(ga.back().map0, 0);
    EXPECT_EQ(ga.back().map1, 1);
    EXPECT_EQ(gb.back().map0, 1);
    EXPECT_EQ(gb.back().map1, 0);

    std::map<int, const StateLine*> lockA, lockB;
    for (const StateLine& l : ga) {
        if (l.written >= 0 && l.lockFrame > 1) lockA[l.lockFrame] = &l;
    }
    for (const StateLine& l : gb) {
        if (l.written >= 0 && l.lockFrame > 1) lockB[l.lockFrame] = &l;
    }
    ASSERT_GE(lockA.size(), 250u);
    int checked = 0;
    for (const auto& [frame, line] : lockB) {
        const auto before = lockA.find(frame - 1);
        const auto same = lockA.find(frame);
        if (before == lockA.end() || same == lockA.end()) continue;
        ++checked;
        // A byte written on the master is in the other's slot 1 at its next
        // frame (or already the master's newer one).
        EXPECT_TRUE(line->peer29 == before->second->written || line->peer29 == same->second->written)
            << "lock-step frame " << frame;
        // Both cabinets read the master's lives, each physical player at
        // its own position.
        EXPECT_EQ(line->life0, same->second->life1) << frame;
        EXPECT_EQ(line->life1, same->second->life0) << frame;
        EXPECT_GE(same->second->life0, 100);
        EXPECT_LT(same->second->life0, 150);
        EXPECT_GE(same->second->life1, 200);
        EXPECT_LT(same->second->life1, 250);
    }
    EXPECT_GE(checked, 250);
    // Before lock-step the role-1 cabinet (role known once the check has
    // begun) reads its own block: its lives are in its own ranges.
    const StateLine* own = nullptr;
    for (const StateLine& l : gb) {
        if (!own && l.map0 == 1 && l.written < 0) own = &l;
    }
    ASSERT_NE(own, nullptr);
    const auto next = std::next(gb.begin(), own - gb.data() + 1);
    ASSERT_NE(next, gb.end());
    EXPECT_GE(next->life0, 300);
    EXPECT_LT(next->life0, 350);
    EXPECT_GE(next->life1, 400);
}

}  // namespace
