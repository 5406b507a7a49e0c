// The HUD counters on the sample banks 98 and 480: counter A's number and
// labels, counter B's captions by play scene, the linked pair, the play
// state gate and the scene table.
#include <gtest/gtest.h>

#include "game/hud/hud_links.h"
#include "game/screens/hud_counters.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "tests/game/screens/screens_fixture.h"
#include "tools/sample_screen_banks.h"

namespace {

// Runs the counters against controlled inputs: the match state comes from MainState() through the
// installed query, the versus win count from PlayStats, and the linked pair from the shared
// blocks. Tests set these inputs, create a counter under m_Root, then step frames and read its
// mode and item frames.
class CountersTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The state outlives a test because it is a static local, so a value such as 11 left by an
        // earlier test has to be put back to 12 here.
        MainState() = 12;
        m_OldQuery = HudSetMatchStateQuery([] { return MainState(); });
        PlayStats::ClearPlayCounters();
    }
    void TearDown() override {
        // The query is global, so the previous one goes back before the base fixture is torn down.
        HudSetMatchStateQuery(m_OldQuery);
        PlayStats::ClearPlayCounters();
        ScreensTest::TearDown();
    }
    // Static storage lets the captureless lambda in SetUp read the state; returning a reference
    // lets a test change it between steps.
    static int32_t& MainState() {
        static int32_t state = 12;
        return state;
    }
    // Replaces the count with n rather than adding to it. The linked match byte is 1 only around
    // the CountVersusWin calls and 0 afterwards, so the count is set independently of
    // SetLinkedPair.
    static void SetCount(int32_t n) {
        PlayStats::ClearPlayCounters();
        GameState::SetByte(SHARED_LINKED_MATCH, 1);
        for (int32_t i = 0; i < n; ++i) PlayStats::CountVersusWin();
        GameState::SetByte(SHARED_LINKED_MATCH, 0);
    }
    // Writes all three bytes for either value, so an unlinked case fully undoes a linked one
    // before it.
    static void SetLinkedPair(bool on) {
        Shared(0)[2] = on ? 1 : 0;
        Shared(1)[2] = on ? 2 : 0;
        Shared(1)[25] = on ? 1 : 0;
    }
    // The modes a counter plays over the frames, each change once (0, the
    // frame of the choice, left out).
    std::vector<int32_t> Modes(const TCSprCounter* c, int frames) {
        std::vector<int32_t> modes;
        for (int f = 0; f < frames; ++f) {
            Step();
            const int32_t m = c->GetMode();
            // Because 0 is skipped before comparing, a mode that ends and starts again is recorded
            // once: 3, 0, 3 gives {3}. This is how a label repeating for 400 frames yields a
            // single entry.
            if (m != 0 && (modes.empty() || modes.back() != m)) modes.push_back(m);
        }
        return modes;
    }
    HudMatchStateQuery m_OldQuery = nullptr;
};

TEST_F(CountersTest, CounterAAlternatesItsNumberWithALabelAndNeverShowsACountOfZero) {
    struct Case {
        int32_t count;
        bool linked;
        std::vector<int32_t> modes;
    };
    // Label 1 plays 60 frames, label 2 90, label 3 120.
    const Case cases[] = {
        {0, false, {3}},           // label 2 again and again
        {0, true, {4}},            // label 3 for a linked pair
        {5, false, {2, 3, 2, 3}},  // after the number a label comes next
        {5, true, {2, 4, 2}},
    };
    ASSERT_NO_FATAL_FAILURE(LoadBanks({98}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " linked " << c.linked);
        SetCount(c.count);
        SetLinkedPair(c.linked);
        TCSprCounterA* a = TCSprCounterA::Create(m_Root);
        ASSERT_NE(a, nullptr);
        Step(2);  // bank check, build
        ASSERT_EQ(a->GetState(), 2);
        // The mixed cases stop 30 frames into their last expected play, less than the shortest
        // label's 60, so no further mode can begin. For count 5 linked, 60 + 120 + 30 = 210 frames
        // end inside the second play of mode 2.
        const int frames = c.modes.size() == 1 ? 400 : (c.linked ? 60 + 120 + 30 : 60 + 90 + 60 + 30);
        EXPECT_EQ(Modes(a, frames), c.modes);
        a->Kill();
        // Gives the task system a frame after Kill before the next case creates its counter.
        Step();
    }
}

TEST_F(CountersTest, CounterAShowsAtMost99AndItsDigitsPlayWithLabelOne) {
    struct Case {
        int32_t count, shown;
    };
    // ShownCount is static and reads the current count, so the limit is checked before any bank is
    // loaded or counter made.
    for (const Case& c : {Case{0, 0}, Case{7, 7}, Case{99, 99}, Case{123, 99}}) {
        SetCount(c.count);
        EXPECT_EQ(TCSprCounterA::ShownCount(), c.shown) << c.count;
    }
    ASSERT_NO_FATAL_FAILURE(LoadBanks({98}));
    SetCount(3);
    TCSprCounterA* a = TCSprCounterA::Create(m_Root);
    Step(2 + 10);
    ASSERT_EQ(a->GetMode(), 2);
    // Labels are indexed from 0, so GetLabel(0) is label 1, the one that plays in mode 2.
    EXPECT_FLOAT_EQ(a->GetLabel(0).GetFrame(), 10.0f);
    EXPECT_FLOAT_EQ(a->GetDigit(3).GetFrame(), 10.0f);
    // The frame label 1 finishes rewinds it and the digits.
    Step(50);
    // 10 + 50 frames reach label 1's length of 60; the mode drops to 0 and the finished one moves
    // to the previous mode.
    EXPECT_EQ(a->GetMode(), 0);
    EXPECT_EQ(a->GetPreviousMode(), 2);
    EXPECT_FLOAT_EQ(a->GetLabel(0).GetFrame(), 0.0f);
    EXPECT_FLOAT_EQ(a->GetDigit(3).GetFrame(), 0.0f);
}

TEST_F(CountersTest, CounterBPlaysTheKindOfTheCurrentScene) {
    struct Case {
        int32_t scene;
        int32_t kind, value, caption;
        int32_t part;  // the item whose end ends the kind's play
        int32_t frames;
    };
    // Value numbers the kind 1 scenes of a route. Scene 100 is the eleventh from 90 with value 9,
    // so two kind 2 scenes precede it; scene 131 is the twentieth from 112 with value 17, after
    // three.
    const Case cases[] = {
        {2, 1, 1, 6, 1, kSampleCounterBFrames[2]},  // item 1 is entry 2
        {6, 2, 0, 22, 4, kSampleCaptionFrames},     // the caption (item 4) ends kind 2
        {131, 1, 17, 10, 1, kSampleCounterBFrames[2]},
        {100, 1, 9, 1, 1, kSampleCounterBFrames[2]},  // route 90-109, its eleventh scene
    };
    ASSERT_NO_FATAL_FAILURE(LoadBanks({480}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        PlayScene::Start(c.scene);
        ASSERT_EQ(PlayScene::GetCurrentNo(), c.scene);
        TCSprCounterB* b = TCSprCounterB::Create(m_Root);
        Step(2);
        ASSERT_EQ(b->GetState(), 2);
        EXPECT_EQ(b->GetInfo().kind, c.kind);
        EXPECT_EQ(b->GetInfo().value, c.value);
        EXPECT_EQ(b->GetInfo().caption, c.caption);
        // Stops one frame before the end, so the next single step pins the exact frame on which
        // the play finishes and rewinds. Mode 1 means the scene's kind is playing, for kind 2 as
        // well as kind 1.
        Step(c.frames - 1);
        EXPECT_EQ(b->GetMode(), 1);
        EXPECT_FLOAT_EQ(b->GetItem(c.part).GetFrame(), static_cast<float>(c.frames - 1));
        Step();
        EXPECT_EQ(b->GetMode(), 0);
        EXPECT_EQ(b->GetPreviousMode(), 1);
        EXPECT_FLOAT_EQ(b->GetItem(c.part).GetFrame(), 0.0f);
        Step();
        EXPECT_EQ(b->GetMode(), 1);  // alone: the kind again
        b->Kill();
        Step();
    }
}

TEST_F(CountersTest, CounterBEndsAtOnceInASceneWithoutInfo) {
    ASSERT_NO_FATAL_FAILURE(LoadBanks({480}));
    // Scene 1 lies before the first route; 22 and 44 each directly follow a route's twenty scenes.
    for (int32_t scene : {1, 22, 44}) {
        SCOPED_TRACE(scene);
        PlayScene::Start(scene);
        TCSprCounterB* b = TCSprCounterB::Create(m_Root);
        Step(2);
        EXPECT_EQ(b->GetState(), 3);
        EXPECT_NE(b->GetStatus() & GAME_TASK_FINISHED, 0u);
        EXPECT_EQ(b->GetMode(), 0);  // nothing to draw
        b->Kill();
        Step();
    }
    // A scene that loses its info while running ends the counter too.
    PlayScene::Start(2);
    TCSprCounterB* b = TCSprCounterB::Create(m_Root);
    // Two setup frames plus one whole play leave the counter between plays, so the step after the
    // scene change has to choose again and finds no info.
    Step(2 + kSampleCounterBFrames[2]);
    ASSERT_EQ(b->GetState(), 2);
    PlayScene::Start(22);
    Step();
    EXPECT_EQ(b->GetState(), 3);
    EXPECT_NE(b->GetStatus() & GAME_TASK_FINISHED, 0u);
}

TEST_F(CountersTest, CounterBForALinkedPairAlternatesKindThreeAndItemSix) {
    ASSERT_NO_FATAL_FAILURE(LoadBanks({480}));
    PlayScene::Start(1);  // no info of its own: the pair's info serves
    SetLinkedPair(true);
    TCSprCounterB* b = TCSprCounterB::Create(m_Root);
    Step(2);
    ASSERT_EQ(b->GetState(), 2);
    EXPECT_EQ(b->GetInfo().kind, 3);
    EXPECT_EQ(b->GetInfo().caption, 2);
    // Kind 3 ends with item 1 (60 frames), item 6 plays 40.
    EXPECT_EQ(Modes(b, 2 * (kSampleCounterBFrames[2] + kSampleCounterBFrames[0]) + 10),
              (std::vector<int32_t>{1, 2, 1, 2, 1}));
    // Items 3 and 5 play with item 1 in kind 3.
    EXPECT_FLOAT_EQ(b->GetItem(3).GetFrame(), b->GetItem(1).GetFrame());
    // The run above is 2 * (60 + 40) + 10 = 210 frames, which leaves the third play of kind 3 at
    // frame 10. The items are therefore compared while moving, not when all are rewound to 0.
    EXPECT_FLOAT_EQ(b->GetItem(5).GetFrame(), b->GetItem(1).GetFrame());
}

TEST_F(CountersTest, OutsideThePlayStateNeitherCounterAdvancesAndBothResume) {
    ASSERT_NO_FATAL_FAILURE(LoadBanks({98, 480}));
    PlayScene::Start(2);
    TCSprCounterA* a = TCSprCounterA::Create(m_Root);
    TCSprCounterB* b = TCSprCounterB::Create(m_Root);
    Step(2 + 10);
    // With a count of 0 and no linked pair, counter A plays label 2, which is GetLabel(1).
    const float la = a->GetLabel(1).GetFrame();
    const float lb = b->GetItem(1).GetFrame();
    ASSERT_FLOAT_EQ(la, 10.0f);
    ASSERT_FLOAT_EQ(lb, 10.0f);
    MainState() = 11;
    // Had the counters kept running they would stand at frame 40, still short of either play's
    // end, so a failure to hold cannot be hidden by a rewind.
    Step(30);
    EXPECT_FLOAT_EQ(a->GetLabel(1).GetFrame(), la);
    EXPECT_FLOAT_EQ(b->GetItem(1).GetFrame(), lb);
    MainState() = 12;
    Step(5);
    EXPECT_FLOAT_EQ(a->GetLabel(1).GetFrame(), la + 5.0f);
    EXPECT_FLOAT_EQ(b->GetItem(1).GetFrame(), lb + 5.0f);
}

TEST_F(CountersTest, ACounterWhoseBankIsNotLoadedEndsAtItsFirstStep) {
    TCSprCounterA* a = TCSprCounterA::Create(m_Root);
    Step();
    EXPECT_EQ(a->GetState(), 3);
    EXPECT_NE(a->GetStatus() & GAME_TASK_FINISHED, 0u);
    // It requests nothing itself.
    EXPECT_EQ(CDataBank::GetRefCount(98), 0);
}

TEST(CounterSceneTable, SixRoutesOfTwentyScenesThreeOfKindTwoEach) {
    int32_t rows = 0;
    // Routes start 22 scenes apart but hold 20, leaving two scenes without a row after each of the
    // first five.
    for (int32_t first : {2, 24, 46, 68, 90, 112}) {
        int32_t kind2 = 0;
        int32_t value = 0;
        for (int32_t s = first; s < first + 20; ++s) {
            const TCSprCounterB::SSceneInfo* row = TCSprCounterB::FindScene(s);
            ASSERT_NE(row, nullptr) << s;
            ++rows;
            if (row->kind == 2) {
                ++kind2;
                EXPECT_EQ(row->value, 0);
            } else {
                EXPECT_EQ(row->kind, 1);
                // The running value advances only on kind 1 rows, so the numbers must be
                // consecutive from 1 with kind 2 scenes skipped: 20 - 3 = 17 at the route's end.
                EXPECT_EQ(row->value, ++value) << s;
            }
            EXPECT_GE(row->caption, 0);
            EXPECT_LE(row->caption, 34);
        }
        EXPECT_EQ(kind2, 3) << first;
        EXPECT_EQ(value, 17) << first;
        // The scenes between the routes have no row.
        EXPECT_EQ(TCSprCounterB::FindScene(first + 20), nullptr);
    }
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(TCSprCounterB::FindScene(0), nullptr);
    EXPECT_EQ(TCSprCounterB::FindScene(132), nullptr);
    EXPECT_EQ(TCSprCounterB::FindScene(27)->kind, 2);  // [31] of the second route
    EXPECT_EQ(TCSprCounterB::FindScene(27)->caption, 31);
}

}  // namespace
