// Two real games linked on loopback in NORMAL operation, each on its own X
// server: the first cabinet's customer plays story; once it fights, a
// customer at the second cabinet enters a versus game. While both are open
// for a challenger the two game controls meet through the challenge flags
// (the sender waits at most 1200 frames for the answer), both show the
// rival appearance and both go into one linked match in lock-step. The
// story cabinet runs with the game's auto-clear switch, so that its route
// reaches the scenes that open for a challenger (from route step 4 on)
// without a scripted fight; the versus cabinet plays as it stands.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/am_sysdata.h"
#include "tests/support/link_cabinet.h"
#include "tests/support/linked_games_test.h"

// X11 last: its macros clash with the names above.
#include "tests/support/cabinet_input.h"
#include <X11/keysym.h>

namespace {

class LinkedChallengeTest : public testkit::LinkedGamesTest {
protected:
    void SetUp() override {
        testkit::LinkGameOptions story;
        story.operationMode = 0;
        story.test.hasSeed = true;
        story.test.seed = 4321;
        story.test.trace = true;
        story.test.frameHash = true;
        story.test.sceneTimeCap = 10;
        story.test.autoClear = true;
        testkit::LinkGameOptions versus = story;
        versus.test.autoClear = false;
        MakePair(story, versus);
    }

    // Waits for "trace <line>" after the cabinet's last found line, for at
    // most `frames` of its clock; `act` runs between the looks (a press
    // repeated until the game moves on).
    bool Reach(testkit::LinkGame& game, const std::string& line, long frames,
               const std::function<void()>& act = nullptr) {
        return game.Reach(line, frames, act);
    }

    // Coin, START and the opening tutorial passed by START to the mode
    // select.
    void CoinStartAndPassTheTutorial(testkit::LinkGame& game, testkit::CabinetInput& input, int coins) {
        const std::string step = testkit::CoinStartToModeSelect(game, input, coins, 90 * kSecond);
        ASSERT_EQ(step, "") << Stuck(game, step);
    }
};

TEST_F(LinkedChallengeTest, AVersusEntryChallengesTheStoryGameAndBothMeetInALinkedMatch) {
    testkit::LinkGame& story = *m_Pair.a;
    testkit::LinkGame& versus = *m_Pair.b;
    testkit::CabinetInput& storyInput = InputOf(story);
    testkit::CabinetInput& versusInput = InputOf(versus);
    StartBothToTheAttract();
    ASSERT_FALSE(HasFailure());

    // The story customer: the right half of the mode select, the player
    // select's count, the right half of the practice select, START ending
    // the outline, then the story route.
    CoinStartAndPassTheTutorial(story, storyInput, 3);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Reach(story, "game ctrl 5", 40 * kSecond, [&] {
        storyInput.Shoot(storyInput.Width() * 3 / 4, storyInput.Height() / 2);
    })) << Stuck(story, "the story chosen at the mode select");
    ASSERT_TRUE(Reach(story, "game ctrl 12", 60 * kSecond, [&] {
        storyInput.Shoot(storyInput.Width() * 5 / 6, storyInput.Height() / 2);
    })) << Stuck(story, "the story chosen at the practice select");
    ASSERT_TRUE(Reach(story, "game ctrl 14", 60 * kSecond, [&] { storyInput.Press(XK_Return); }))
        << Stuck(story, "START ending the outline");
    ASSERT_TRUE(Reach(story, "game main 12", 60 * kSecond)) << Stuck(story, "the story scene's fight");

    // The versus customer: the left half of the mode select.
    CoinStartAndPassTheTutorial(versus, versusInput, 3);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Reach(versus, "game ctrl 5", 40 * kSecond, [&] {
        versusInput.Shoot(versusInput.Width() / 4, versusInput.Height() / 2);
    })) << Stuck(versus, "versus chosen at the mode select");
    ASSERT_TRUE(Reach(versus, "game ctrl 9", 60 * kSecond)) << Stuck(versus, "the player select's end");

    // The challenge: the cabinet that sends the flag waits in 16 for the
    // answer, the other answers from its running game; both show the rival
    // appearance, take each other's packet 22 and start the linked match.
    // The story game answers only while its entry window is open (a scene's
    // start and end events, from route step 4 to 17); paced with the versus
    // cabinet, it cannot play past those steps while the versus customer is
    // still choosing.
    for (testkit::LinkGame* game : {&story, &versus}) {
        ASSERT_TRUE(Reach(*game, "game ctrl 17", 240 * kSecond)) << Stuck(*game, "the challenge answered");
    }
    for (testkit::LinkGame* game : {&story, &versus}) {
        ASSERT_TRUE(Reach(*game, "rival appear 2", 30 * kSecond))
            << Stuck(*game, "the rival appearance past its intro");
        ASSERT_TRUE(Reach(*game, "game ctrl 19", 30 * kSecond)) << Stuck(*game, "the rival appearance's handshake");
        ASSERT_TRUE(Reach(*game, "game main 2", 60 * kSecond)) << Stuck(*game, "the linked match's game main");
        ASSERT_TRUE(Reach(*game, "game main 4", 60 * kSecond)) << Stuck(*game, "the lock-step");
    }
    for (testkit::LinkGame* game : {&story, &versus}) {
        const std::string log = game->Log();
        EXPECT_NE(log.find("trace rival appear request\n"), std::string::npos)
            << Stuck(*game, "the other cabinet's packet 22");
        EXPECT_EQ(log.find("BATTLE RECEIVE TIMEOUT"), std::string::npos) << Stuck(*game, "no challenge timeout");
    }
    // A cabinet sent the challenge and waited for the answer (both may have,
    // in the same frame).
    EXPECT_TRUE(story.Log().find("trace game ctrl 16\n") != std::string::npos ||
                versus.Log().find("trace game ctrl 16\n") != std::string::npos)
        << Stuck(story, "the challenge sent") << Stuck(versus, "the challenge sent");
    // In lock-step both hash the records of the same frames alike (frame 1's
    // line is printed while the link switches, from frame 2 on they agree).
    // Twenty common frames come within as many of the game's frames, and
    // a few more for the hash lines of the one that runs ahead.
    std::map<int, std::string> a, b;
    auto countCommon = [&] {
        a = story.FrameHashes();
        b = versus.FrameHashes();
        int n = 0;
        for (const auto& entry : a) n += entry.first >= 2 && b.count(entry.first) ? 1 : 0;
        return n;
    };
    story.WaitFrames([&] { return countCommon() >= 20; }, 10 * kSecond);
    int common = 0;
    for (const auto& [frame, hash] : a) {
        const auto other = b.find(frame);
        if (frame < 2 || other == b.end()) continue;
        ++common;
        EXPECT_EQ(hash, other->second) << "frame " << frame;
    }
    EXPECT_GE(common, 20) << Stuck(story, "the lock-step frames") << Stuck(versus, "the lock-step frames");

    EXPECT_TRUE(story.Stop()) << story.Log();
    EXPECT_TRUE(versus.Stop()) << versus.Log();
    // Each cabinet's coins and the credits they bought stay in its board's
    // records.
    for (testkit::LinkGame* game : {&story, &versus}) {
        AmSysDataCreditRecord record{};
        ASSERT_TRUE(game->ReadCreditRecord(&record)) << "cabinet " << Number(*game);
        EXPECT_EQ(record.bookkeeping.totalCoins, 3u) << "cabinet " << Number(*game);
        EXPECT_GE(record.bookkeeping.totalCredits, 1u) << "cabinet " << Number(*game);
    }
}

}  // namespace
