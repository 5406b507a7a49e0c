// The background's handshake over the cabinet link: two link drivers on
// loopback (each its own run folder, software board and board.def) go into
// lock-step and create a background of a linked match; byte 24 of each
// shared record must reach the other cabinet before either builds.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/util/game_math.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/process.h"

namespace {

// "B <lockstep frame> <state> <built> <own 24> <peer 24> <waited> <error>"
struct BgFrame {
    int state = 0, built = 0, own = 0, peer = 0, waited = 0, error = 0;
};

std::map<int, BgFrame> BgFrames(const std::string& path, std::string* text) {
    testkit::ReadFile(path, text);
    std::map<int, BgFrame> frames;
    std::istringstream in(*text);
    std::string row;
    while (std::getline(in, row)) {
        int lockFrame = 0;
        BgFrame f;
        if (std::sscanf(row.c_str(), "B %d %d %d %d %d %d %d", &lockFrame, &f.state, &f.built, &f.own, &f.peer,
                        &f.waited, &f.error) == 7)
            frames[lockFrame] = f;
    }
    return frames;
}

int FirstBuilt(const std::map<int, BgFrame>& frames) {
    for (const auto& [frame, f] : frames)
        if (f.built) return frame;
    return -1;
}

int FirstOwn(const std::map<int, BgFrame>& frames) {
    for (const auto& [frame, f] : frames)
        if (f.own) return frame;
    return -1;
}

class BgLinkPair : public ::testing::Test {
protected:
    void SetUp() override {
        const int32_t a = testkit::FreeLinkPort(SOCK_DGRAM);
        int32_t b = testkit::FreeLinkPort(SOCK_DGRAM);
        while (b == a) b = testkit::FreeLinkPort(SOCK_DGRAM);
        master = std::make_unique<testkit::LinkCabinet>(0, a, b);
        other = std::make_unique<testkit::LinkCabinet>(1, b, a);
        ASSERT_TRUE(testkit::LinkCabinet::ShareFrames(*master, *other));
    }
    // Both drivers in lock-step after 30 linked frames, `lockStep` frames of it.
    void Run(std::vector<std::string> masterArgs, std::vector<std::string> otherArgs, int lockStep) {
        const std::vector<std::string> common = {"--synch-after",          "30",       "--synch-frames",
                                                 std::to_string(lockStep), "--frames", "6000"};
        masterArgs.insert(masterArgs.begin(), common.begin(), common.end());
        otherArgs.insert(otherArgs.begin(), common.begin(), common.end());
        ASSERT_TRUE(master->Start(masterArgs));
        ASSERT_TRUE(other->Start(otherArgs));
        ASSERT_TRUE(master->Wait());
        ASSERT_TRUE(other->Wait());
        masterFrames = BgFrames(master->Output(), &masterText);
        otherFrames = BgFrames(other->Output(), &otherText);
    }

    std::unique_ptr<testkit::LinkCabinet> master, other;
    std::map<int, BgFrame> masterFrames, otherFrames;
    std::string masterText, otherText;
};

TEST_F(BgLinkPair, NeitherCabinetBuildsBeforeTheOthersReadyByteArrives) {
    // The other cabinet creates its background 200 lock-step frames later.
    ASSERT_NO_FATAL_FAILURE(Run({"--bg", "3", "--bg-at", "3"}, {"--bg", "3", "--bg-at", "203"}, 400));
    ASSERT_FALSE(masterFrames.empty()) << masterText.substr(0, 3000);
    ASSERT_FALSE(otherFrames.empty()) << otherText.substr(0, 3000);
    const int masterBuilt = FirstBuilt(masterFrames);
    const int otherBuilt = FirstBuilt(otherFrames);
    ASSERT_GE(masterBuilt, 0) << masterText.substr(0, 3000);
    ASSERT_GE(otherBuilt, 0) << otherText.substr(0, 3000);
    // The first cabinet announced soon after its start and waited; the
    // second one's byte is written 200 frames later and builds the first
    // within the few frames the byte takes to travel.
    const int masterOwn = FirstOwn(masterFrames);
    const int otherOwn = FirstOwn(otherFrames);
    ASSERT_GE(masterOwn, 0);
    ASSERT_GE(otherOwn, 203);
    EXPECT_LT(masterOwn, 10);
    EXPECT_GE(masterBuilt, otherOwn);
    EXPECT_LT(masterBuilt, otherOwn + 10);
    EXPECT_GT(masterFrames.at(masterBuilt - 1).waited, 190);
    // The second found the first one's byte there on its first waiting frame.
    EXPECT_EQ(otherBuilt, otherOwn + 1);
    for (const auto* frames : {&masterFrames, &otherFrames}) {
        for (const auto& [frame, f] : *frames) {
            SCOPED_TRACE(frame);
            EXPECT_EQ(f.error, 0);
            if (f.built) {
                EXPECT_EQ(f.own, 1);
                EXPECT_EQ(f.peer, 1);
                EXPECT_EQ(f.state, 5);
            } else if (f.own) {
                EXPECT_EQ(f.state, 3);  // waiting
            }
        }
    }
    // The first waited without the other's byte until it came.
    for (const auto& [frame, f] : masterFrames) {
        if (frame >= masterBuilt) break;
        EXPECT_EQ(f.peer, 0) << frame;
    }
}

TEST_F(BgLinkPair, APeerThatNeverAnswersGivesLinkErrorFourOnTheThousandAndFirstWaitingFrame) {
    // The silent cabinet stays in lock-step until the first one leaves it:
    // each counts its lock-step frames from its own start of the wait, and on
    // a busy machine the first one's may begin hundreds of frames later, so
    // a silent cabinet that left after its own 1200 ended the wait before
    // the first one's 1001st frame.
    ASSERT_NO_FATAL_FAILURE(Run({"--bg", "3"}, {"--synch-frames", "6000"}, 1200));
    ASSERT_FALSE(masterFrames.empty()) << masterText.substr(0, 3000);
    EXPECT_TRUE(otherFrames.empty());
    int errorFrame = -1;
    for (const auto& [frame, f] : masterFrames) {
        EXPECT_EQ(f.built, 0) << frame;
        EXPECT_EQ(f.peer, 0) << frame;
        if (f.error != 0 && errorFrame < 0) errorFrame = frame;
    }
    ASSERT_GE(errorFrame, 0) << masterText.substr(masterText.size() > 3000 ? masterText.size() - 3000 : 0);
    const BgFrame& first = masterFrames.at(errorFrame);
    EXPECT_EQ(first.error, 4);
    // Frames 1 to 1000 of waiting passed quietly; the 1001st reports.
    EXPECT_EQ(first.waited, 1001);
    EXPECT_EQ(masterFrames.at(errorFrame - 1).waited, 1000);
    EXPECT_EQ(masterFrames.at(errorFrame - 1).error, 0);
    EXPECT_NE(masterText.find("game/bg_ctrl.cpp:1456"), std::string::npos);
}

}  // namespace

namespace {

// "L <lockstep frame> <strikes> <storm timer> <stream state>"
std::map<int, std::string> LightningFrames(const std::string& text) {
    std::map<int, std::string> frames;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        int lockFrame = 0;
        char rest[128] = {};
        if (std::sscanf(row.c_str(), "L %d %127[^\n]", &lockFrame, rest) == 2) frames[lockFrame] = rest;
    }
    return frames;
}

// Both cabinets build the ship with the seed cabinet 0 wrote into its
// shared record: their lightning streams, storms and strikes agree frame
// by frame.
TEST_F(BgLinkPair, BothShipsStrikeOnTheSameFrames) {
    const std::vector<std::string> args = {"--bg", "7", "--lightning", "77001"};
    ASSERT_NO_FATAL_FAILURE(Run(args, args, 700));
    const std::map<int, std::string> a = LightningFrames(masterText);
    const std::map<int, std::string> b = LightningFrames(otherText);
    ASSERT_GT(a.size(), 500u) << masterText.substr(0, 3000);
    ASSERT_GT(b.size(), 500u) << otherText.substr(0, 3000);
    int compared = 0;
    int lastStrikes = 0;
    for (const auto& [frame, line] : a) {
        auto other = b.find(frame);
        if (other == b.end()) continue;
        ASSERT_EQ(line, other->second) << "lock-step frame " << frame;
        ++compared;
        std::sscanf(line.c_str(), "%d", &lastStrikes);
    }
    EXPECT_GT(compared, 500);
    EXPECT_GT(lastStrikes, 0);
}

}  // namespace

namespace {

// "S <lockstep frame> <x> <y> <z> <bounce speed> <bomb step>"
std::map<int, std::string> BombFrames(const std::string& text) {
    std::map<int, std::string> frames;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        int lockFrame = 0;
        char rest[160] = {};
        if (std::sscanf(row.c_str(), "S %d %159[^\n]", &lockFrame, rest) == 2) frames[lockFrame] = rest;
    }
    return frames;
}

// The deck bomb's pop-up comes from the stream of the seed cabinet 0
// wrote: on both ships it rises, falls and rebounds at the same places
// frame by frame.
TEST_F(BgLinkPair, BothShipBombsBounceIdentically) {
    const std::vector<std::string> args = {"--bg", "7", "--ship-bomb", "58001"};
    ASSERT_NO_FATAL_FAILURE(Run(args, args, 500));
    const std::map<int, std::string> a = BombFrames(masterText);
    const std::map<int, std::string> b = BombFrames(otherText);
    auto tail = [](const std::string& text) { return text.substr(text.size() > 3000 ? text.size() - 3000 : 0); };
    ASSERT_GT(a.size(), 300u) << tail(masterText);
    ASSERT_GT(b.size(), 300u) << tail(otherText);
    int compared = 0;
    std::set<std::string> distinct;
    for (const auto& [frame, line] : a) {
        auto other = b.find(frame);
        if (other == b.end()) continue;
        ASSERT_EQ(line, other->second) << "lock-step frame " << frame;
        ++compared;
        distinct.insert(line);
    }
    EXPECT_GT(compared, 300);
    // Its first frame pops it up at the second integer below 10 of the
    // shared seed's stream, plus 5; then it lands and rebounds, so the lines
    // change: a bomb standing still would agree without proving anything.
    CRandStream expected;
    expected.SeedInt(58001, 0);
    expected.SeedFloat(58001, 0);
    (void)expected.NextInt(10);
    float x = 0, y = 0, z = 0, bounce = 0;
    ASSERT_EQ(std::sscanf(a.begin()->second.c_str(), "%f %f %f %f", &x, &y, &z, &bounce), 4);
    EXPECT_FLOAT_EQ(bounce, float(expected.NextInt(10)) + 5.0f);
    EXPECT_GT(distinct.size(), 3u);
}

}  // namespace
