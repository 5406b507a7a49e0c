/*
 * Brings two linked games from creation to a paced attract, and stops them after the test.
 * MakePair comes first, since the displays and both games it readies are used by every later step.
 * StartBothToTheAttract then starts the games, opens their inputs, passes the network check and
 * ties the two frame counts together.
 */
#include "tests/support/linked_games_test.h"

#include "tests/support/process.h"

namespace testkit {

void LinkedGamesTest::MakePair(const LinkGameOptions& first, const LinkGameOptions& second) {
    ASSERT_TRUE(m_Displays.Start());
    m_Pair = MakeLinkGamePair(first, second);
    ASSERT_TRUE(m_Pair.a->Ready());
    ASSERT_TRUE(m_Pair.b->Ready());
}

// Both games are started before either is waited for, because neither can finish the network check
// without the other.
void LinkedGamesTest::StartBothToTheAttract() {
    ASSERT_TRUE(m_Pair.a->Start(m_Displays.First()));
    ASSERT_TRUE(m_Pair.b->Start(m_Displays.Second()));
    m_InputA.ExpectPicture(m_Pair.a->PictureDrawn());
    m_InputB.ExpectPicture(m_Pair.b->PictureDrawn());
    ASSERT_TRUE(m_InputA.Open(m_Displays.First(), -1, [this] { return m_Pair.a->IsRunning(); })) << m_Pair.a->Log();
    ASSERT_TRUE(m_InputB.Open(m_Displays.Second(), -1, [this] { return m_Pair.b->IsRunning(); })) << m_Pair.b->Log();
    BothThroughTheNetworkCheck();
    for (LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()})
        ASSERT_TRUE(game->Reach("attract scene 0", 60 * kSecond)) << Stuck(*game, "the attract");
    // From the attract on the two keep in step, and the presses last in
    // their frames.
    ASSERT_TRUE(LinkGame::PaceTogether(*m_Pair.a, *m_Pair.b, kPaceSlack));
    m_InputA.FollowClock([this] { return m_Pair.a->Frame(); });
    m_InputB.FollowClock([this] { return m_Pair.b->Frame(); });
}

void LinkedGamesTest::BothThroughTheNetworkCheck() {
    // Each waits on the other during the check: either one's lines count.
    const auto progress = [this] { return m_Pair.a->LogSize() + m_Pair.b->LogSize(); };
    // The games are checked in turn, but progress adds both logs, so lines from cabinet 2 count
    // while cabinet 1 is the one awaited.
    for (LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
        ASSERT_TRUE(WaitWhileMoving([game] { return game->Saw("network check: OK"); }, progress, kGameStallMs,
                                    kGameProgressCeilingMs, [game] { return game->IsRunning(); }))
            << Stuck(*game, "power-on or the network check");
    }
}

void LinkedGamesTest::TearDown() {
    for (LinkGame* game : {m_Pair.a.get(), m_Pair.b.get()}) {
        // GoogleTest also calls TearDown after a failed assertion, when a game may not have been
        // made or may have exited already.
        if (game && game->IsRunning()) game->Stop();
    }
}

std::string LinkedGamesTest::Stuck(const LinkGame& game, const std::string& step) const {
    return "cabinet " + std::to_string(Number(game)) + " stuck at: " + step + "\nlast trace lines:\n" +
           game.LastTraceLines();
}

}  // namespace testkit
