// Two real games linked on loopback in NORMAL operation, each on its own X
// server, with a fixed seed, trace lines and scene times cut to 5 s: the
// first cabinet's customer plays versus against the computer, a customer at
// the second cabinet enters versus and comes in as challenger. The linked
// match's rounds run out with no shot fired (plain draws until both reach
// the match count, then the tie-break decides); the winner shows the versus
// result (the loser's round end has none) and goes on against the computer,
// whose capped match it loses (an unlinked draw at the match count is
// lost). Both decline the continue by letting it count down, and both go
// through the game over back to the attract with their coins kept.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "board/am_sysdata.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/linked_games_test.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace {

constexpr int kCoins = 3;

class LinkedVersusResultTest : public testkit::LinkedGamesTest {
protected:
    void SetUp() override {
        testkit::LinkGameOptions options;
        options.operationMode = 0;
        options.test.hasSeed = true;
        options.test.seed = 2468;
        options.test.trace = true;
        options.test.sceneTimeCap = 5;
        MakePair(options, options);
    }

    // A customer's way to versus: coins, START, the tutorial, the left half
    // of the mode select.
    void EnterVersus(testkit::LinkGame& game, testkit::CabinetInput& input) {
        const std::string step = testkit::CoinStartToModeSelect(game, input, kCoins, 90 * kSecond);
        ASSERT_EQ(step, "") << Stuck(game, step);
        ASSERT_TRUE(game.Reach("game ctrl 5", 40 * kSecond, [&] {
            input.Shoot(input.Width() / 4, input.Height() / 2);
        })) << Stuck(game, "versus chosen at the mode select");
    }

    // The game main's next state after the last found line: after a fight
    // (12) its judged end, 13 (won or a plain draw) or 15 (lost); 0 when
    // none came in `frames`.
    int NextMainState(testkit::LinkGame& game, long frames) {
        std::string state;
        return game.NextTrace("game main ", frames, &state) ? atoi(state.c_str()) : 0;
    }

    // The continue let count down, the game over and the attract after it.
    void DeclineTheContinueToTheAttract(testkit::LinkGame& game) {
        ASSERT_TRUE(game.Reach("game main 17", 60 * kSecond)) << Stuck(game, "the continue");
        ASSERT_TRUE(game.Reach("game main 16", 60 * kSecond))
            << Stuck(game, "the continue counted down to the game over");
        ASSERT_TRUE(game.Reach("root scene 5", 60 * kSecond)) << Stuck(game, "the attract after the game");
        std::string scene;
        ASSERT_TRUE(game.NextTrace("attract scene ", 30 * kSecond, &scene)) << Stuck(game, "the attract's scenes");
    }
};

TEST_F(LinkedVersusResultTest, ALinkedVersusMatchShowsTheVersusResultAndBothGoBackToTheAttract) {
    testkit::LinkGame& first = *m_Pair.a;
    testkit::LinkGame& second = *m_Pair.b;
    testkit::CabinetInput& firstInput = InputOf(first);
    testkit::CabinetInput& secondInput = InputOf(second);
    StartBothToTheAttract();
    ASSERT_FALSE(HasFailure());

    // Cabinet 1 starts its versus game against the computer; cabinet 2's
    // customer comes while its player select counts down.
    EnterVersus(first, firstInput);
    ASSERT_FALSE(HasFailure());
    EnterVersus(second, secondInput);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(first.Reach("game ctrl 9", 60 * kSecond)) << Stuck(first, "the player select's end");

    // The challenge: both answer it, show the rival appearance and go into
    // one linked match in lock-step.
    for (testkit::LinkGame* game : {&first, &second}) {
        ASSERT_TRUE(game->Reach("game ctrl 17", 120 * kSecond)) << Stuck(*game, "the challenge answered");
    }
    for (testkit::LinkGame* game : {&first, &second}) {
        ASSERT_TRUE(game->Reach("game main 4", 60 * kSecond)) << Stuck(*game, "the linked match's lock-step");
    }

    // The first round runs out: equal lives, a plain draw on both.
    for (testkit::LinkGame* game : {&first, &second}) {
        ASSERT_TRUE(game->Reach("game main 12", 60 * kSecond)) << Stuck(*game, "the first round's fight");
        ASSERT_EQ(NextMainState(*game, 60 * kSecond), 13) << Stuck(*game, "the first round judged a plain draw");
        ASSERT_TRUE(game->Reach("game main 12", 60 * kSecond)) << Stuck(*game, "the second round's fight");
    }
    // The second runs out alike: both at the match count, the tie-break
    // gives the match to one of them.
    const int firstEnd = NextMainState(first, 60 * kSecond), secondEnd = NextMainState(second, 60 * kSecond);
    ASSERT_TRUE((firstEnd == 13 && secondEnd == 15) || (firstEnd == 15 && secondEnd == 13))
        << Stuck(first, "the linked match decided") << Stuck(second, "the linked match decided");
    testkit::LinkGame& winner = firstEnd == 13 ? first : second;
    testkit::LinkGame& loser = firstEnd == 13 ? second : first;

    // The winner shows the versus result, the loser its continue.
    ASSERT_TRUE(winner.Reach("versus result", 60 * kSecond)) << Stuck(winner, "the versus result");
    EXPECT_EQ(loser.Log().find("trace versus result\n"), std::string::npos) << Stuck(loser, "no versus result");
    DeclineTheContinueToTheAttract(loser);
    ASSERT_FALSE(HasFailure());

    // The winner's next match, against the computer, is lost at the match
    // count; its continue goes the same way.
    ASSERT_TRUE(winner.Reach("game main 12", 60 * kSecond)) << Stuck(winner, "the next match's fight");
    for (int judged = NextMainState(winner, 60 * kSecond); judged != 15; judged = NextMainState(winner, 60 * kSecond)) {
        ASSERT_EQ(judged, 13) << Stuck(winner, "the next match judged");
        ASSERT_TRUE(winner.Reach("game main 12", 60 * kSecond)) << Stuck(winner, "the next round's fight");
    }
    DeclineTheContinueToTheAttract(winner);
    ASSERT_FALSE(HasFailure());

    EXPECT_TRUE(first.Stop()) << first.Log();
    EXPECT_TRUE(second.Stop()) << second.Log();
    // Each cabinet's coins and the credits they bought stay in its board's
    // records, its link settings in its EEPROM.
    for (testkit::LinkGame* game : {&first, &second}) {
        AmSysDataCreditRecord record{};
        ASSERT_TRUE(game->ReadCreditRecord(&record)) << "cabinet " << Number(*game);
        EXPECT_EQ(record.bookkeeping.totalCoins, static_cast<uint32_t>(kCoins)) << "cabinet " << Number(*game);
        EXPECT_GE(record.bookkeeping.totalCredits, 1u) << "cabinet " << Number(*game);
        const testkit::LinkGame::Records records = game->Reload();
        EXPECT_EQ(records.settings.communication, 1) << "cabinet " << Number(*game);
        EXPECT_EQ(records.settings.cabinetId, Number(*game) - 1) << "cabinet " << Number(*game);
        EXPECT_EQ(records.settings.operationMode, 0) << "cabinet " << Number(*game);
    }
}

}  // namespace
