// The input-sequence watcher: the sample ring, the matching of the stored
// commands against it, the marks, and the task on the own input record.
#include "game/flow/command_watcher.h"

#include <vector>

#include "tests/game/flow/flow_fixture.h"

namespace {

// One sample pressing one code (-1 none); the gun on screen unless told.
SNetInput Press(int32_t code, int8_t onScreen = 1) {
    SNetInput in{};
    in.onScreen = onScreen;
    if (code == 0) in.pedalLeft = 1;
    if (code == 1) in.pedalRight = 1;
    if (code == 2) in.trigger = 1;
    return in;
}

// The codes of a stored command, without the markers.
std::vector<int32_t> Codes(int32_t command) {
    std::vector<int32_t> codes;
    const int8_t* list = CommandWatcherGetCommand(command)->codes;
    for (int32_t i = 1; list[i] != COMMAND_CODE_END; ++i) codes.push_back(list[i]);
    return codes;
}

// Enters a command into a ring, oldest first, with `gap` empty samples
// after each press but the last.
void Enter(CommandRing* ring, int32_t command, int32_t gap) {
    const std::vector<int32_t> codes = Codes(command);
    for (size_t i = 0; i < codes.size(); ++i) {
        ring->Push(Press(codes[i]));
        if (i + 1 < codes.size())
            for (int32_t g = 0; g < gap; ++g) ring->Push(Press(-1));
    }
}

bool Matches(const CommandRing& ring, int32_t command) {
    return CommandWatcherMatch(ring, *CommandWatcherGetCommand(command));
}

class CommandWatcherTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        FlowTest::TearDown();
    }
    static void Reset() {
        CommandWatcherClearAll();
        for (int32_t i = 0; i < COMMAND_COUNT; ++i) CommandWatcherEnable(i, 0);
    }
    static void Own(const SNetInput& in) { CNetLinkData::WriteInput(&in, 0); }
};

TEST(CommandRingTest, HoldsAtMost539SamplesNewestFirst) {
    CommandRing ring;
    EXPECT_EQ(ring.GetCount(), 0);
    EXPECT_EQ(ring.At(0), nullptr);
    for (int32_t i = 0; i < COMMAND_RING_MAX_SAMPLES + 3; ++i) {
        SNetInput in{};
        in.x = static_cast<int16_t>(i);
        ring.Push(in);
    }
    ASSERT_EQ(ring.GetCount(), 539);
    // The newest first; the three oldest were dropped, one per new sample.
    EXPECT_EQ(ring.At(0)->x, 541);
    EXPECT_EQ(ring.At(538)->x, 3);
    EXPECT_EQ(ring.At(539), nullptr);
    EXPECT_EQ(ring.At(-1), nullptr);
    SNetInput in{};
    in.x = 1000;
    ring.Push(in);
    EXPECT_EQ(ring.GetCount(), 539);
    EXPECT_EQ(ring.At(0)->x, 1000);
    EXPECT_EQ(ring.At(538)->x, 4);
    ring.Clear();
    EXPECT_EQ(ring.GetCount(), 0);
}

TEST(CommandWatcherMatchTest, ClassifiesEachCodeAgainstTheOtherButtons) {
    struct Case {
        int8_t left, right, trigger;
        int32_t forCode[3];
    };
    const Case cases[] = {
        {0, 0, 0, {1, 1, 1}}, {1, 0, 0, {0, 2, 2}}, {0, 1, 0, {2, 0, 2}}, {0, 0, 1, {2, 2, 0}},
        {1, 1, 0, {2, 2, 2}}, {1, 0, 1, {2, 2, 2}}, {1, 1, 1, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SNetInput in{};
        in.pedalLeft = c.left;
        in.pedalRight = c.right;
        in.trigger = c.trigger;
        for (int32_t code = 0; code < 3; ++code) {
            SCOPED_TRACE(testing::Message() << int(c.left) << int(c.right) << int(c.trigger) << " code " << code);
            EXPECT_EQ(CommandWatcherClassify(in, code), c.forCode[code]);
        }
    }
}

TEST(CommandWatcherMatchTest, CommandsMatchOnlyWithinTheirWindows) {
    // The stored lists: 10, 10 and 9 codes within 480, 480 and 360 samples.
    EXPECT_EQ(Codes(0).size(), 10u);
    EXPECT_EQ(Codes(1).size(), 10u);
    EXPECT_EQ(Codes(2).size(), 9u);
    struct Case {
        int32_t command, gap;
        bool match;
    };
    // The first press is sample 9 * (gap + 1) counted from the newest.
    const Case cases[] = {
        {0, 0, true},  {0, 52, true},  {0, 53, false},  // 9 * 53 = 477, 9 * 54 = 486
        {1, 52, true}, {1, 53, false},                  // the same window
        {2, 0, true},  {2, 44, true},  {2, 45, false},  // 8 * 45 = 360, 8 * 46 = 368
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " gap " << c.gap);
        CommandRing ring;
        Enter(&ring, c.command, c.gap);
        EXPECT_EQ(Matches(ring, c.command), c.match);
    }
}

TEST(CommandWatcherMatchTest, QuietSamplesAfterTheLastPressStillCount) {
    CommandRing ring;
    Enter(&ring, 0, 0);
    for (int32_t i = 0; i < 5; ++i) ring.Push(Press(-1));
    EXPECT_TRUE(Matches(ring, 0));
    // A press of the list's first code missing: never matched.
    CommandRing partial;
    const std::vector<int32_t> codes = Codes(0);
    for (size_t i = 1; i < codes.size(); ++i) partial.Push(Press(codes[i]));
    EXPECT_FALSE(Matches(partial, 0));
}

TEST(CommandWatcherMatchTest, TheGunOffScreenInTheSpanBreaksCommandOne) {
    const std::vector<int32_t> codes = Codes(1);
    // An empty sample between each two presses; one of them off screen (the last round: none).
    for (size_t off = 0; off < codes.size(); ++off) {
        SCOPED_TRACE(off);
        CommandRing ring;
        for (size_t i = 0; i < codes.size(); ++i) {
            ring.Push(Press(codes[i]));
            if (i + 1 < codes.size()) ring.Push(Press(-1, i == off ? 0 : 1));
        }
        if (off + 1 == codes.size()) {
            EXPECT_TRUE(Matches(ring, 1));
        } else {
            EXPECT_FALSE(Matches(ring, 1));
        }
    }
    // Outside the visited span the gun may leave: an off-screen sample before the first press.
    CommandRing before;
    before.Push(Press(-1, 0));
    Enter(&before, 1, 1);
    EXPECT_TRUE(Matches(before, 1));
    // Command 0 does not ask for the screen.
    CommandRing command0;
    for (int32_t code : Codes(0)) command0.Push(Press(code, 0));
    EXPECT_TRUE(Matches(command0, 0));
}

TEST(CommandWatcherMatchTest, TwoButtonsAtOnceBreakACommand) {
    const std::vector<int32_t> codes = Codes(0);
    // A sample that presses the expected button with another one, anywhere in the list.
    for (size_t at = 0; at < codes.size(); ++at) {
        SCOPED_TRACE(at);
        CommandRing ring;
        for (size_t i = 0; i < codes.size(); ++i) {
            SNetInput in = Press(codes[i]);
            if (i == at) (codes[i] == 2 ? in.pedalLeft : in.trigger) = 1;
            ring.Push(in);
        }
        EXPECT_FALSE(Matches(ring, 0));
    }
    // Two buttons between two presses, neither of them the expected one.
    CommandRing ring;
    for (size_t i = 0; i < codes.size(); ++i) {
        ring.Push(Press(codes[i]));
        if (i == 4) {
            SNetInput both = Press(1);
            both.trigger = 1;
            ring.Push(both);
        }
    }
    EXPECT_FALSE(Matches(ring, 0));
}

TEST_F(CommandWatcherTest, FlagsRefuseCommandsOutsideTheThree) {
    for (int32_t i : {-1, 3}) {
        EXPECT_EQ(CommandWatcherEnable(i, 1), 0);
        EXPECT_EQ(CommandWatcherIsEnabled(i), 0);
        EXPECT_EQ(CommandWatcherIsMatched(i), 0);
        EXPECT_EQ(CommandWatcherClear(i), 0);
        EXPECT_EQ(CommandWatcherMark(i), 0);
    }
    // A disabled command is never marked.
    EXPECT_EQ(CommandWatcherMark(2), 0);
    EXPECT_EQ(CommandWatcherIsMatched(2), 0);
    EXPECT_EQ(CommandWatcherEnable(2, 1), 1);
    EXPECT_EQ(CommandWatcherIsEnabled(2), 1);
    EXPECT_EQ(CommandWatcherMark(2), 1);
    EXPECT_EQ(CommandWatcherIsMatched(2), 1);
    EXPECT_EQ(CommandWatcherClear(2), 1);
    EXPECT_EQ(CommandWatcherIsMatched(2), 0);
    CommandWatcherMark(2);
    EXPECT_EQ(CommandWatcherClearAll(), 1);
    EXPECT_EQ(CommandWatcherIsMatched(2), 0);
}

TEST_F(CommandWatcherTest, TheWatcherMarksACommandOnceAndEmptiesTheRingEachTime) {
    CommandWatcherEnable(0, 1);
    CommandWatcherEnable(1, 1);
    TCommandWatcher* watcher = TCommandWatcher::Create(root);
    ASSERT_NE(watcher, nullptr);
    auto enter = [&](int32_t command) {
        for (int32_t code : Codes(command)) {
            Own(Press(code));
            Step();
            Own(Press(-1));
            Step();
        }
    };
    Own(Press(-1));
    Step(3);
    EXPECT_EQ(watcher->GetRing().GetCount(), 3);
    enter(0);
    EXPECT_EQ(CommandWatcherIsMatched(0), 1);
    EXPECT_EQ(CommandWatcherIsMatched(1), 0);
    // Emptied on the matching frame: only the one empty sample after it.
    EXPECT_EQ(watcher->GetRing().GetCount(), 1);
    // Entered again: no second mark (so no second sound), the ring emptied all the same.
    EXPECT_EQ(CommandWatcherMark(0), 0);
    enter(0);
    EXPECT_EQ(watcher->GetRing().GetCount(), 1);
    EXPECT_EQ(CommandWatcherIsMatched(0), 1);
    // A disabled command empties the ring too, and stays unmarked.
    CommandWatcherEnable(1, 0);
    enter(1);
    EXPECT_EQ(watcher->GetRing().GetCount(), 1);
    EXPECT_EQ(CommandWatcherIsMatched(1), 0);
    CommandWatcherEnable(1, 1);
    enter(1);
    EXPECT_EQ(CommandWatcherIsMatched(1), 1);
    // The marks outlive the task.
    watcher->Kill();
    Step();
    EXPECT_EQ(CommandWatcherIsMatched(0), 1);
}

TEST_F(CommandWatcherTest, WithoutTheLinkDataBlockNothingIsRecorded) {
    TCommandWatcher* watcher = TCommandWatcher::Create(root);
    ASSERT_NE(watcher, nullptr);
    CNetLinkData::Destroy();
    Step(2);
    EXPECT_EQ(watcher->GetRing().GetCount(), 0);
    ASSERT_EQ(CNetLinkData::Create(), 1);
    CNetLinkData::SetLocalSampling(0, 0);
}

}  // namespace
