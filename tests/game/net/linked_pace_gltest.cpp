// Two real games linked on loopback and paced together from the attract on
// (LinkedGamesTest): a cabinet that gets no processor time holds its partner
// within the pacing's slack instead of letting it play on alone, and once it
// runs again both move on. On a busy machine that is what keeps a story
// cabinet from playing its whole route while the other cabinet's customer is
// still at the coin slot.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/linked_games_test.h"

namespace {

class LinkedPaceTest : public testkit::LinkedGamesTest {
protected:
    void SetUp() override {
        testkit::LinkGameOptions options;
        options.test.hasSeed = true;
        options.test.seed = 99;
        options.test.trace = true;
        MakePair(options, options);
    }
};

TEST_F(LinkedPaceTest, AStoppedCabinetHoldsItsPartnerUntilItRunsAgain) {
    StartBothToTheAttract();
    ASSERT_FALSE(HasFailure());
    testkit::LinkGame& running = *m_Pair.a;
    testkit::LinkGame& stopped = *m_Pair.b;
    ASSERT_TRUE(stopped.Signal(SIGSTOP));
    const long stoppedAt = stopped.Frame();
    const long from = running.Frame();
    // Ten seconds of looks, as a test's waits look: at the display's rate
    // the running game would count 600 frames, the keep-alive's limit. Only
    // the bound matters to the verdict: a game slowed by the machine's load
    // stays within it all the more.
    long last = from;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        last = running.Frame();
        usleep(50000);
    }
    ASSERT_TRUE(stopped.Signal(SIGCONT));
    // From the pacing's start each may be kPaceSlack frames past the
    // other's progress, and end one more frame before its leash holds it.
    const long ahead = (last - running.PacedFrom()) - (stoppedAt - stopped.PacedFrom());
    EXPECT_LE(ahead, kPaceSlack + 1) << "the running cabinet went on alone for " << last - from
                                      << " frames while the other was stopped";
    // Both move on together again, each at least 300 frames.
    for (testkit::LinkGame* game : {&running, &stopped}) {
        const long start = game == &running ? last : stoppedAt;
        EXPECT_TRUE(game->WaitFrames([&] { return game->Frame() - start >= 300; }, 600))
            << Stuck(*game, "the cabinets moving on after the stop");
    }
}

}  // namespace
