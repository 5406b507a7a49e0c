/*
 * Turns display switch bytes, board switches and keystrokes into the values the test mode works
 * on, and checks each against expected results. The video mode and button tests call plain
 * functions over tables of cases. The keyboard tests go through a software board, so a key is
 * judged by what the node reports after the feeder's update and a read, in that order. The context
 * test compares addresses inside the board block rather than copied values.
 */
#include "testmode/test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "game/machine/board_io.h"
#include "platform/system_paths.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

namespace {

// Only bits 5 to 7 count, so the index is dip >> 5. The cases with low bits set prove the rest is
// ignored: 0x1F still gives index 0 and 0x7F gives index 3, the same mode as 0x60.
TEST(TestModeVideoMode, TheDisplayBytesTopBitsChooseTheMode) {
    struct Case {
        uint8_t dip;
        const char* mode;
        int32_t width, height;
    } cases[] = {
        {0x00, "640x480:32@60", 640, 480},   {0x1F, "640x480:32@60", 640, 480},   {0x20, "800x480:32@60", 800, 480},
        {0x40, "1024x768:32@60", 1024, 768}, {0x60, "1280x768:32@60", 1280, 768}, {0x7F, "1280x768:32@60", 1280, 768},
        {0x80, "800x600:32@60", 800, 600},   {0xA0, "1024x600:32@60", 1024, 600}, {0xC0, "1280x1024:32@60", 1280, 1024},
        {0xFF, "1360x768:32@60", 1360, 768},
    };
    for (const Case& c : cases) {
        const TestModeVideoMode mode = TestModeVideoModeFromDip(c.dip);
        // The cast makes a failure print the byte as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_STREQ(mode.gameMode, c.mode) << int(c.dip);
        EXPECT_EQ(mode.width, c.width) << int(c.dip);
        EXPECT_EQ(mode.height, c.height) << int(c.dip);
    }
}

// SERVICE is taken from the current level and TEST from the pressed edge. Each has two sources,
// the board's own switches and the first node's, and either one is enough to set the bit.
TEST(TestModeInputBits, ServiceIsHeldAndTestIsANewPress) {
    struct Case {
        const char* name;
        void (*set)(BoardIoState*);
        uint32_t bits;
    } cases[] = {
        {"nothing", [](BoardIoState*) {}, 0},
        {"board SERVICE held", [](BoardIoState* s) { s->dip.current = 0x02; }, kTclInputService},
        {"player SERVICE held", [](BoardIoState* s) { s->nodes[0].player1[0].current = 0x40; }, kTclInputService},
        {"board TEST pressed", [](BoardIoState* s) { s->dip.pressed = 0x01; }, kTclInputTest},
        {"I/O TEST pressed", [](BoardIoState* s) { s->nodes[0].system.pressed = 0x80; }, kTclInputTest},
        {"TEST held only",
         [](BoardIoState* s) {
             // Both TEST switches are down but neither has a pressed edge, so the result stays 0
             // and a held TEST cannot act again.
             s->dip.current = 0x01;
             s->nodes[0].system.current = 0x80;
         },
         0},
        {"other switches",
         [](BoardIoState* s) {
             // These masks set every bit except the one that counts: 0xBF leaves out 0x40 and 0x7F
             // leaves out 0x80. The board's 0x02 is given as an edge without a level, which is not
             // enough for SERVICE.
             s->nodes[0].player1[0].current = 0xBF;
             s->nodes[0].system.pressed = 0x7F;
             s->dip.pressed = 0x02;
         },
         0},
        {"both",
         [](BoardIoState* s) {
             s->dip.current = 0x02;
             s->nodes[0].system.pressed = 0x80;
         },
         kTclInputService | kTclInputTest},
    };
    for (const Case& c : cases) {
        // A new zeroed block for each case keeps one case's switches out of the next.
        auto state = std::make_unique<BoardIoState>();
        c.set(state.get());
        EXPECT_EQ(TestModeInputBits(state.get()), c.bits) << c.name;
    }
    EXPECT_EQ(TestModeInputBits(nullptr), 0u);
}

TEST(TestModeInputFeeder, KeyNamesBecomeTheKeysGlutReports) {
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("9"), '9');
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("z"), 'z');
    // Names are turned into the character the key sends, so Return is a carriage return. A name
    // with no such character gives 0.
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("Return"), '\r');
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("space"), ' ');
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("F1"), 0);
    EXPECT_EQ(TestModeInputFeeder::KeyOfName("no such key"), 0);
}

// The feeder on a software board's first node, read as the board's master
// reads it once a frame.
class InputFeederTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board_.AddressNodes()); }
    // One master frame. Update has to come before ReadInputs, since the read takes what the feeder
    // has put on the node by then. Each call consumes a frame, so calling it twice in a row tests
    // what lasts beyond one read.
    PlatformJvsNodeInputs Frame() {
        feeder_.Update();
        board_.ReadInputs(0);
        return board_.GetInputs(0);
    }

    testkit::TempDirs dirs_;
    // Members are built in this order, so the directories exist before the board asks for its
    // backup memory path, and they outlive it.
    testkit::SoftwareBoard board_{dirs_.Nvram()};
    TestModeInputFeeder feeder_{PlatformPcKeyNames()};
};

TEST_F(InputFeederTest, KeysFeedServiceAndTestAndATapIsNotLost) {
    feeder_.KeyDown('9');
    EXPECT_TRUE(Frame().service);
    EXPECT_TRUE(Frame().service);  // held
    feeder_.KeyUp('9');
    EXPECT_FALSE(Frame().service);

    // Pressed and let go between two frames: on for one read.
    feeder_.KeyDown('0');
    feeder_.KeyUp('0');
    EXPECT_TRUE(Frame().test);
    EXPECT_FALSE(Frame().test);

    feeder_.KeyDown('x');
    feeder_.KeyDown('\r');
    const PlatformJvsNodeInputs inputs = Frame();
    EXPECT_TRUE(inputs.pedalRight);
    EXPECT_TRUE(inputs.start);
    EXPECT_FALSE(inputs.service);
}

TEST_F(InputFeederTest, CoinKeysCountOneCoinAPress) {
    Frame();  // coins count once the master has read the node
    feeder_.KeyDown('5');
    feeder_.KeyUp('5');
    feeder_.KeyDown('5');
    feeder_.KeyUp('5');
    feeder_.KeyDown('6');
    // Key 5 was tapped twice between reads and both taps count, so coins are not sampled once a
    // frame. The value is a running total: the next frame reads 1 for key 6 again, not 0.
    const PlatformJvsNodeInputs inputs = Frame();
    EXPECT_EQ(inputs.coins[0], 2);
    EXPECT_EQ(inputs.coins[1], 1);
    EXPECT_EQ(Frame().coins[1], 1);  // still held: no second coin
}

TEST_F(InputFeederTest, NamedKeysReplaceTheDefaultsAndUnknownNamesKeepThem) {
    PlatformPcKeyNames names;
    names.service = "s";
    names.test = "F12";  // not a key GLUT reports as a character
    // A second feeder with its own names. The fixture's Frame would update feeder_ instead, so the
    // update and read are written out below.
    TestModeInputFeeder feeder(names);
    feeder.KeyDown('s');
    feeder.KeyDown('0');
    feeder.Update();
    board_.ReadInputs(0);
    EXPECT_TRUE(board_.GetInputs(0).service);
    EXPECT_TRUE(board_.GetInputs(0).test);
}

// Both hosts hand the context the addresses of the block's switch bytes and
// first node record; the test program's root also fills the node tables
// from the block's nodes.
TEST(TestModeContext, GameValuesAndNodeTablesComeFromTheBoardBlock) {
    testkit::TempDirs dirs;
    const std::string previousRoot = PlatformGetSystemRoot();
    PlatformSetSystemRoot(dirs.Root());
    auto state = std::make_unique<BoardIoState>();
    state->nodeCount = 2;
    for (int i = 0; i < 2; ++i) {
        JvsNodeRecord& node = state->nodes[i];
        // Addresses run against the index, 2 for node 0 and 1 for node 1, so code that mixed up
        // the two would fail the checks below.
        node.address = static_cast<uint8_t>(2 - i);
        node.info.commandRevision = static_cast<uint8_t>(0x13 + i);
        node.info.jvsRevision = 0x30;
        node.info.commVersion = 0x10;
        std::snprintf(node.identification, sizeof node.identification, "SAMPLE I/O %d", i);
    }
    {
        // The caller owns the returned context. The scope ends it before the root below brings up
        // its own.
        std::unique_ptr<TestDataContext> context(TestModeNewContext(state.get()));
        ASSERT_NE(context, nullptr);
        const TestGameValues& values = context->GetGameValues();
        EXPECT_EQ(values.values[0], &state->dip);
        EXPECT_EQ(values.values[1], &state->nodes[0]);
        EXPECT_EQ(values.values[2], &state->nodes[0].system);
        EXPECT_EQ(values.values[3], &state->nodes[0].player1[0]);
        // The task's context: no node tables.
        EXPECT_EQ(context->GetIoNodeInfo().nodeCount, 0);
    }
    {
        auto root = std::make_unique<TCL_GAME_TEST>(state.get());
        EXPECT_EQ(root->GetContext().GetGameValues().values[1], &state->nodes[0]);
        const TestIoNodeInfo& info = root->GetContext().GetIoNodeInfo();
        ASSERT_EQ(info.nodeCount, 2);
        EXPECT_EQ(info.nodes[0].address, 2);
        EXPECT_EQ(info.nodes[1].address, 1);
        EXPECT_EQ(info.nodes[1].commandRevision, 0x14);
        EXPECT_EQ(info.nodes[0].jvsRevision, 0x30);
        EXPECT_STREQ(info.identification[1], "SAMPLE I/O 1");
        EXPECT_EQ(info.record[1], &state->nodes[1]);
        // The entry just past the two filled ones stays zero and null.
        EXPECT_EQ(info.nodes[2].address, 0);
        EXPECT_EQ(info.identification[2], nullptr);
    }
    // A count beyond the tables is cut to them.
    state->nodeCount = 40;
    TestIoNodeInfo info;
    TestModeFillIoNodeInfo(state.get(), &info);
    EXPECT_EQ(info.nodeCount, kTestIoNodeMax);
    PlatformSetSystemRoot(previousRoot);
}

}  // namespace
