// Two real games linked on loopback in EVENT operation (no opening, no mode
// select, always versus), each on its own X server so that each has its own
// keyboard, with a fixed seed, trace and hash lines and scene times cut to a
// few seconds: a coin and START on each reach the same versus match, the
// link's lock-step is reached and both print the same hash for every frame.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_sysdata.h"
#include "tests/support/backup_board.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/xvfb.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace {

constexpr int kCeilingMs = 180000;

// The coins the credit record of a stopped game's board holds; -1 when the
// coin or credit record does not read back valid.
int64_t CoinsKept(const testkit::LinkGame& game) {
    backuptest::StepClock clock;
    clock.Install();
    backuptest::BackupBoard board(game.Dirs().Nvram());
    if (!board.Ready()) return -1;
    AmSysDataCreditRecord record{};
    for (int which : {AM_SYSDATA_RECORD_COIN, AM_SYSDATA_RECORD_CREDIT}) {
        backuptest::Image image(256);
        if (amBackupRecordReadDupStrict(amSysDataRecordTable[which], image.data()) != 0) return -1;
        if (which == AM_SYSDATA_RECORD_CREDIT) std::memcpy(&record, image.data(), sizeof record);
    }
    return record.bookkeeping.totalCoins;
}

// "hash <frame> <hex>" lines by frame.
std::map<int, std::string> Hashes(const testkit::LinkGame& game) {
    std::map<int, std::string> hashes;
    for (const std::string& line : game.Lines("hash ")) {
        const size_t space = line.find(' ', 5);
        if (space == std::string::npos) continue;
        hashes[atoi(line.c_str() + 5)] = line.substr(space + 1);
    }
    return hashes;
}

class LinkedVersusTest : public testing::Test {
protected:
    void SetUp() override {
        m_FirstDisplay = testkit::ProcessXvfb().DisplayName();
        // The second server points DISPLAY at itself: the first stays this
        // process's display.
        ASSERT_TRUE(m_SecondServer.Start());
        setenv("DISPLAY", m_FirstDisplay.c_str(), 1);
        testkit::LinkGameOptions options;
        options.operationMode = 1;
        options.test.hasSeed = true;
        options.test.seed = 1234;
        options.test.frameHash = true;
        options.test.trace = true;
        options.test.sceneTimeCap = 3;
        m_Pair = testkit::MakeLinkGamePair(options);
        ASSERT_TRUE(m_Pair.a->Ready());
        ASSERT_TRUE(m_Pair.b->Ready());
    }
    void TearDown() override {
        for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
            if (game && game->IsRunning()) game->Stop();
        }
    }

    // Waits for a line on both games, within the step's time and the whole
    // run's ceiling; a failure names the step and shows the log of the one
    // that stuck.
    void BothReach(const char* step, const std::string& text, int ms) {
        if (HasFailure()) return;
        for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_Deadline - Clock::now()).count();
            ASSERT_TRUE(game->WaitFor(text, std::max<int>(0, std::min<int>(ms, static_cast<int>(left)))))
                << "stuck before: " << step << " (cabinet " << (game == m_Pair.a.get() ? 1 : 2) << ")\n"
                << game->Log();
        }
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point m_Deadline = Clock::now() + std::chrono::milliseconds(kCeilingMs);
    std::string m_FirstDisplay;
    testkit::Xvfb m_SecondServer;
    testkit::LinkGamePair m_Pair;
};

TEST_F(LinkedVersusTest, BothPlayTheSameVersusRoundInLockStepToTheSameJudgedEnd) {
    ASSERT_TRUE(m_Pair.a->Start(m_FirstDisplay));
    ASSERT_TRUE(m_Pair.b->Start(m_SecondServer.DisplayName()));
    testkit::CabinetInput keysA, keysB;
    ASSERT_TRUE(keysA.Open(m_FirstDisplay, 30000)) << m_Pair.a->Log();
    ASSERT_TRUE(keysB.Open(m_SecondServer.DisplayName(), 30000)) << m_Pair.b->Log();

    BothReach("the network check", "network check: OK", 60000);
    BothReach("the attract", "trace attract scene", 30000);
    ASSERT_FALSE(HasFailure());
    // A coin, then START on each cabinet.
    keysA.Press(XK_5, 400);
    keysB.Press(XK_5, 400);
    BothReach("the coin", "trace attract credits 1\n", 20000);
    ASSERT_FALSE(HasFailure());
    keysA.Press(XK_Return, 400);
    keysB.Press(XK_Return, 400);
    BothReach("the game flow", "trace root scene 4\n", 20000);
    // Opening and mode select are skipped: straight to the player select.
    BothReach("the player select", "trace game ctrl 6\n", 20000);
    // The player select's own 20 s count is not a scene time: it runs out.
    BothReach("the challenge", "trace game ctrl 15\n", kCeilingMs);
    BothReach("the rival appearance", "trace game ctrl 18\n", 20000);
    BothReach("the versus match's game main", "trace game main 2\n", kCeilingMs);
    BothReach("the lock-step", "trace game main 4\n", 60000);
    ASSERT_FALSE(HasFailure());
    for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
        EXPECT_EQ(game->Log().find("trace game ctrl 3\n"), std::string::npos) << "mode select ran\n" << game->Log();
        EXPECT_EQ(game->Log().find("trace game ctrl 1\n"), std::string::npos) << "opening ran\n" << game->Log();
    }
    // Both went the same way through the flow into the match.
    auto flow = [](const testkit::LinkGame& game) {
        std::vector<std::string> lines;
        for (const std::string& line : game.Lines("trace game ")) {
            lines.push_back(line);
            if (line == "trace game main 4") break;
        }
        return lines;
    };
    EXPECT_EQ(flow(*m_Pair.a), flow(*m_Pair.b));
    // Some lock-step frames on both, then the hashes of every frame both
    // printed. Frame 1's line is printed in the frame the link switches into
    // lock-step, whose records were taken before the switch: from frame 2
    // on both hash the records of the same frame.
    // A loaded machine runs fewer frames a second: wait for 30 common
    // frames, at most 40 s.
    std::map<int, std::string> a, b;
    auto countCommon = [&] {
        a = Hashes(*m_Pair.a);
        b = Hashes(*m_Pair.b);
        int n = 0;
        for (const auto& entry : a)
            if (entry.first >= 2 && b.count(entry.first)) ++n;
        return n;
    };
    for (int waited = 0; waited < 40000 && countCommon() < 30; waited += 500) usleep(500000);
    int common = 0;
    for (const auto& [frame, hash] : a) {
        const auto other = b.find(frame);
        if (frame < 2 || other == b.end()) continue;
        ++common;
        EXPECT_EQ(hash, other->second) << "frame " << frame;
    }
    EXPECT_GE(common, 30) << m_Pair.a->Log() << m_Pair.b->Log();

    // The capped round runs out with no shot fired: equal lives, time-up, a
    // plain draw in the first round, which both cabinets judge alike and
    // show through the round performance of state 13.
    int won = 0;
    for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
        const auto judged = [&] {
            const std::string log = game->Log();
            return log.find("trace game main 13\n") != std::string::npos ||
                   log.find("trace game main 15\n") != std::string::npos;
        };
        for (int waited = 0; waited < 60000 && !judged() && Clock::now() < m_Deadline; waited += 200) usleep(200000);
        ASSERT_TRUE(judged()) << "stuck before: the judged round (cabinet " << (game == m_Pair.a.get() ? 1 : 2) << ")\n"
                              << game->Log();
        won += game->Log().find("trace game main 13\n") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(won, 2);

    EXPECT_TRUE(m_Pair.a->Stop()) << m_Pair.a->Log();
    EXPECT_TRUE(m_Pair.b->Stop()) << m_Pair.b->Log();
    // The coin of each cabinet stays in its board's records.
    EXPECT_EQ(CoinsKept(*m_Pair.a), 1);
    EXPECT_EQ(CoinsKept(*m_Pair.b), 1);
}

}  // namespace
