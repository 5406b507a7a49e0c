// Two real games linked on loopback in EVENT operation (no opening, no mode
// select, always versus), each on its own X server so that each has its own
// keyboard, with a fixed seed, trace and hash lines and scene times cut to a
// few seconds: a coin and START on each reach the same versus match, the
// link's lock-step is reached and both print the same hash for every frame;
// the match is played out to its decision and both go back to the attract
// with their records kept.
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
#include "game/machine/backup_mgr.h"
#include "tests/support/backup_board.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/linked_games_test.h"
#include "tools/sample_screen_banks.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace {

// The sample HUD's life gauges: player 0's bar from the window's top left,
// the opponent's beside the middle, both in the sample's life green.
constexpr uint32_t kLifeGreen = 0x28DC3C;
constexpr int kOwnGaugeAt[2] = {150, 8};
constexpr int kOpponentGaugeAt[2] = {700, 8};

uint32_t Rgb(const uint8_t (&rgb)[3]) { return static_cast<uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]; }

// Waits up to `frames` of the game's clock for the window pixel at (x, y)
// to have or (`equal` false) not to have the colour.
bool PixelComes(testkit::LinkGame& game, testkit::CabinetInput& input, int x, int y, uint32_t rgb, bool equal,
                long frames) {
    return game.WaitFrames(
        [&] {
            uint32_t pixel = 0;
            return input.Pixel(x, y, &pixel) && (pixel == rgb) == equal;
        },
        frames);
}

// The game main's states after the last "trace game main <from>" line.
std::vector<int> MainStatesAfter(const testkit::LinkGame& game, int from) {
    std::vector<int> states;
    for (const std::string& line : game.Lines("trace game main ")) {
        const int state = atoi(line.c_str() + 16);
        if (state == from) states.clear();
        states.push_back(state);
    }
    return states;
}

// The coins the credit record of a stopped game's board holds; -1 when the
// coin or credit record does not read back valid.
int64_t CoinsKept(const testkit::LinkGame& game) {
    AmSysDataCreditRecord record{};
    return game.ReadCreditRecord(&record) ? record.bookkeeping.totalCoins : -1;
}

class LinkedVersusTest : public testkit::LinkedGamesTest {
protected:
    void SetUp() override {
        testkit::LinkGameOptions options;
        options.operationMode = 1;
        options.test.hasSeed = true;
        options.test.seed = 1234;
        options.test.frameHash = true;
        options.test.trace = true;
        options.test.sceneTimeCap = 3;
        options.picture = testkit::Picture::kDrawn;  // the gauges and the result are read off the screen
        MakePair(options, options);
    }

    // Waits for a line on both games, each for at most `frames` of its
    // clock (negative: until the test's time is up); a failure names the
    // step and shows the log of the one that stuck.
    void BothReach(const char* step, const std::string& text, long frames) {
        if (HasFailure()) return;
        for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
            ASSERT_TRUE(game->WaitFor(text, frames))
                << "stuck before: " << step << " (cabinet " << (game == m_Pair.a.get() ? 1 : 2) << ")\n"
                << game->Log();
        }
    }
};

TEST_F(LinkedVersusTest, BothPlayTheSameVersusMatchInLockStepToItsDecisionAndBackToTheAttract) {
    ASSERT_TRUE(m_Pair.a->Start(m_Displays.First()));
    ASSERT_TRUE(m_Pair.b->Start(m_Displays.Second()));
    testkit::CabinetInput& keysA = m_InputA;
    testkit::CabinetInput& keysB = m_InputB;
    ASSERT_TRUE(keysA.Open(m_Displays.First(), 30000)) << m_Pair.a->Log();
    ASSERT_TRUE(keysB.Open(m_Displays.Second(), 30000)) << m_Pair.b->Log();

    BothThroughTheNetworkCheck();
    BothReach("the attract", "trace attract scene", 30 * kSecond);
    ASSERT_FALSE(HasFailure());
    // A coin, then START on each cabinet.
    keysA.Press(XK_5, 400);
    keysB.Press(XK_5, 400);
    BothReach("the coin", "trace attract credits 1\n", 20 * kSecond);
    ASSERT_FALSE(HasFailure());
    keysA.Press(XK_Return, 400);
    keysB.Press(XK_Return, 400);
    BothReach("the game flow", "trace root scene 4\n", 20 * kSecond);
    // Opening and mode select are skipped: straight to the player select.
    BothReach("the player select", "trace game ctrl 6\n", 20 * kSecond);
    // The player select's own 20 s count is not a scene time: it runs out
    // (each waits on the other there, so the test's time bounds it).
    BothReach("the challenge", "trace game ctrl 15\n", -1);
    BothReach("the rival appearance", "trace game ctrl 18\n", 20 * kSecond);
    BothReach("the versus match's game main", "trace game main 2\n", -1);
    BothReach("the lock-step", "trace game main 4\n", 60 * kSecond);
    ASSERT_FALSE(HasFailure());
    // In the fight both cabinets show the HUD (hidden while the stretch is
    // built) with both full life gauges, and the stage screen shown before
    // the challenge has gone.
    BothReach("the fight", "trace game main 12\n", 60 * kSecond);
    ASSERT_FALSE(HasFailure());
    for (testkit::CabinetInput* input : {&keysA, &keysB}) {
        const int cabinet = input == &keysA ? 1 : 2;
        testkit::LinkGame& game = input == &keysA ? *m_Pair.a : *m_Pair.b;
        EXPECT_TRUE(PixelComes(game, *input, kOwnGaugeAt[0], kOwnGaugeAt[1], kLifeGreen, true, 5 * kSecond))
            << "own life gauge, cabinet " << cabinet;
        EXPECT_TRUE(PixelComes(game, *input, kOpponentGaugeAt[0], kOpponentGaugeAt[1], kLifeGreen, true, 5 * kSecond))
            << "opponent's life gauge, cabinet " << cabinet;
        EXPECT_TRUE(PixelComes(game, *input, kSampleResultQuad[0] + kSampleResultQuad[2] / 2,
                               kSampleResultQuad[1] + kSampleResultQuad[3] / 2, Rgb(kSampleResultRgb), false,
                               5 * kSecond))
            << "the stage screen stays over the fight, cabinet " << cabinet;
    }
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
    // Thirty common frames come within as many of the game's frames, and a
    // few more for the hash lines of the one that runs ahead.
    std::map<int, std::string> a, b;
    auto countCommon = [&] {
        a = m_Pair.a->FrameHashes();
        b = m_Pair.b->FrameHashes();
        int n = 0;
        for (const auto& entry : a)
            if (entry.first >= 2 && b.count(entry.first)) ++n;
        return n;
    };
    m_Pair.a->WaitFrames([&] { return countCommon() >= 30; }, 10 * kSecond);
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
        game->WaitFrames(judged, 60 * kSecond);
        ASSERT_TRUE(judged()) << "stuck before: the judged round (cabinet " << (game == m_Pair.a.get() ? 1 : 2) << ")\n"
                              << game->Log();
        won += game->Log().find("trace game main 13\n") != std::string::npos ? 1 : 0;
        // Judged on the clock with both lives full: code 6 with the time-up
        // flag, and no life lost.
        const std::vector<std::string> ends = game->Lines("trace round end ");
        ASSERT_FALSE(ends.empty()) << game->Log();
        EXPECT_EQ(ends[0], "trace round end 6 time up 1");
        EXPECT_TRUE(game->Lines("trace fighter 0 life ").empty() && game->Lines("trace fighter 1 life ").empty());
    }
    EXPECT_EQ(won, 2);
    ASSERT_FALSE(HasFailure());

    // The second round runs out alike: each side now has as many wins as the
    // match count (2), and the cabinet that answered the challenge takes the
    // match. One wins (13, 14), the other loses (15); in event operation no
    // further match follows, so neither shows a versus result or a
    // continue: both go through the game over (16) to the end of the game.
    BothReach("the first round's performance", "trace game main 14\n", 30 * kSecond);
    BothReach("the second round's fight", "trace game main 12\n", 60 * kSecond);
    BothReach("the game over", "trace game main 16\n", 60 * kSecond);
    BothReach("the end of the game", "trace game ctrl 21\n", 60 * kSecond);
    ASSERT_FALSE(HasFailure());
    const std::vector<int> afterA = MainStatesAfter(*m_Pair.a, 12), afterB = MainStatesAfter(*m_Pair.b, 12);
    const std::vector<int> winner{12, 13, 14, 16}, loser{12, 15, 16};
    auto prefix = [](const std::vector<int>& states, const std::vector<int>& expected) {
        return states.size() >= expected.size() && std::equal(expected.begin(), expected.end(), states.begin());
    };
    EXPECT_TRUE((prefix(afterA, winner) && prefix(afterB, loser)) || (prefix(afterA, loser) && prefix(afterB, winner)))
        << m_Pair.a->Log() << m_Pair.b->Log();
    for (const std::vector<int>* states : {&afterA, &afterB}) {
        EXPECT_EQ(std::count(states->begin(), states->end(), 17), 0) << "a continue in event operation";
        EXPECT_EQ(std::count(states->begin(), states->end(), 1), 0) << "a third round";
    }
    // Back to the attract on both: the attract after a game, then its scenes.
    BothReach("the attract after the game", "trace root scene 5\n", 30 * kSecond);
    BothReach("the attract's scenes", "trace attract scene", 30 * kSecond);
    ASSERT_FALSE(HasFailure());

    EXPECT_TRUE(m_Pair.a->Stop()) << m_Pair.a->Log();
    EXPECT_TRUE(m_Pair.b->Stop()) << m_Pair.b->Log();
    // The coin of each cabinet stays in its board's records, the settings
    // in its EEPROM and the versus play in its bookkeeping.
    EXPECT_EQ(CoinsKept(*m_Pair.a), 1);
    EXPECT_EQ(CoinsKept(*m_Pair.b), 1);
    for (testkit::LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
        const int cabinet = game == m_Pair.a.get() ? 1 : 2;
        const testkit::LinkGame::Records records = game->Reload();
        EXPECT_EQ(records.settings.communication, 1) << "cabinet " << cabinet;
        EXPECT_EQ(records.settings.cabinetId, cabinet - 1) << "cabinet " << cabinet;
        EXPECT_EQ(records.settings.operationMode, 1) << "cabinet " << cabinet;
        EXPECT_EQ(records.settings.matchCount, 2) << "cabinet " << cabinet;
        EXPECT_EQ(records.bookkeeping.plays[0], 1u) << "cabinet " << cabinet;
        EXPECT_EQ(records.bookkeeping.plays[1], 1u) << "cabinet " << cabinet;
        EXPECT_EQ(records.bookkeeping.plays[2], 0u) << "cabinet " << cabinet;
    }
}

}  // namespace
