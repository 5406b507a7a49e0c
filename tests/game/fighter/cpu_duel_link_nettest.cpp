// The computer duel over the cabinet link: two link drivers on loopback
// (each its own run folder, software board and board.def) go into
// lock-step and play the fighter kit's computer duel after one seed. Both
// cabinets must see the computer (player 1) fill the same input record and
// play the same actions in every lock-step frame.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/link_cabinet.h"
#include "tests/support/process.h"

namespace {

// The duel's lines by lock-step frame ("D <frame> <line>").
std::map<int, std::string> DuelLines(const std::string& path, std::string* text) {
    testkit::ReadFile(path, text);
    std::map<int, std::string> lines;
    std::istringstream in(*text);
    std::string row;
    while (std::getline(in, row)) {
        int frame = 0, used = 0;
        if (std::sscanf(row.c_str(), "D %d %n", &frame, &used) == 1 && used > 0)
            lines[frame] = row.substr(size_t(used));
    }
    return lines;
}

TEST(CpuDuelLinkTest, BothCabinetsSeeTheComputerFillTheSameRecordEveryLockStepFrame) {
    const int32_t a = testkit::FreeLinkPort(SOCK_DGRAM);
    int32_t b = testkit::FreeLinkPort(SOCK_DGRAM);
    while (b == a) b = testkit::FreeLinkPort(SOCK_DGRAM);
    testkit::LinkCabinet master(0, a, b), other(1, b, a);
    ASSERT_TRUE(testkit::LinkCabinet::ShareFrames(master, other));
    const std::vector<std::string> args = {"--synch-after", "30",   "--synch-frames", "900",
                                           "--frames",      "5000", "--duel",         "7"};
    ASSERT_TRUE(master.Start(args));
    ASSERT_TRUE(other.Start(args));
    ASSERT_TRUE(master.Wait());
    ASSERT_TRUE(other.Wait());
    std::string textA, textB;
    const std::map<int, std::string> linesA = DuelLines(master.Output(), &textA);
    const std::map<int, std::string> linesB = DuelLines(other.Output(), &textB);
    ASSERT_FALSE(linesA.empty()) << textA.substr(0, 3000);
    ASSERT_FALSE(linesB.empty()) << textB.substr(0, 3000);

    if (std::getenv("CPU_DUEL_DUMP"))
        for (const auto& [frame, line] : linesA) std::printf("%5d %s\n", frame, line.c_str());
    int common = 0, pulled = 0;
    std::set<std::string> actions;
    for (const auto& [frame, line] : linesA) {
        const auto other_ = linesB.find(frame);
        if (other_ == linesB.end()) continue;
        ++common;
        ASSERT_EQ(line, other_->second) << "lock-step frame " << frame;
        pulled += line.find(" trig 1 ") != std::string::npos;
        const size_t bar = line.find(" | ");
        if (bar != std::string::npos) actions.insert(line.substr(bar + 3, line.find(" q ", bar) - bar - 3));
    }
    // The duel ran through most of lock-step, and the computer did more than
    // wait: it changed its high action and pulled its trigger.
    EXPECT_GE(common, 800);
    EXPECT_GE(actions.size(), 2u);
    EXPECT_GT(pulled, 0);
}

}  // namespace
