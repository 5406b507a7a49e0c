#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/machine/gun_map.h"
#include "game/machine/pc_input_feeder.h"
#include "platform/baseboard_device.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

namespace {

PcInputControls Inside(int32_t x, int32_t y) {
    PcInputControls controls;
    controls.pointerX = x;
    controls.pointerY = y;
    controls.pointerInWindow = true;
    return controls;
}

TEST(PcInputFeederTest, PointerBecomesTheGunUnderIt) {
    struct Case {
        int32_t width, height, x, y;
    };
    // Rows 3 to 477 are what the default calibration's raw range reaches on 640 x 480.
    const Case cases[] = {{640, 480, 320, 240}, {640, 480, 0, 3},     {640, 480, 639, 477},
                          {1280, 768, 1279, 0}, {1280, 768, 17, 700}, {1280, 768, 0, 767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " on " << c.width << "x" << c.height);
        const PlatformJvsNodeInputs inputs =
            PcInputMakeNodeInputs(Inside(c.x, c.y), PlatformJvsNodeInputs(), kGunCalibrationDefault, c.width, c.height);
        int16_t x = 0, y = 0;
        EXPECT_EQ(GunToScreenSized(&x, &y, inputs.gunX, inputs.gunY, kGunCalibrationDefault, c.width, c.height), 1);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_FALSE(inputs.screenIn);
    }
}

TEST(PcInputFeederTest, RightButtonOrLeavingTheWindowTakesTheGunOffTheScreen) {
    PlatformJvsNodeInputs previous;
    previous.gunX = 0x1234;
    previous.gunY = 0x5678;

    PcInputControls controls = Inside(100, 100);
    controls.screenOut = true;
    PlatformJvsNodeInputs inputs = PcInputMakeNodeInputs(controls, previous, kGunCalibrationDefault, 640, 480);
    EXPECT_TRUE(inputs.screenIn);

    controls = Inside(100, 100);
    controls.pointerInWindow = false;
    inputs = PcInputMakeNodeInputs(controls, previous, kGunCalibrationDefault, 640, 480);
    EXPECT_TRUE(inputs.screenIn);
    // The gun stays where it was.
    EXPECT_EQ(inputs.gunX, 0x1234);
    EXPECT_EQ(inputs.gunY, 0x5678);
}

TEST(PcInputFeederTest, ButtonsAndKeysSetTheirSwitchesAndCoinsCount) {
    PlatformJvsNodeInputs previous;
    previous.coins[0] = 0x3FFF;
    previous.coins[1] = 7;
    previous.start = true;

    PcInputControls controls = Inside(10, 10);
    controls.trigger = true;
    controls.pedalLeft = true;
    controls.service = true;
    controls.test = true;
    controls.coins[0] = 1;
    PlatformJvsNodeInputs inputs = PcInputMakeNodeInputs(controls, previous, kGunCalibrationDefault, 640, 480);
    EXPECT_TRUE(inputs.trigger);
    EXPECT_TRUE(inputs.pedalLeft);
    EXPECT_FALSE(inputs.pedalRight);
    EXPECT_FALSE(inputs.start);  // released
    EXPECT_TRUE(inputs.service);
    EXPECT_TRUE(inputs.test);
    EXPECT_EQ(inputs.coins[0], 0);  // the 14-bit counter wraps
    EXPECT_EQ(inputs.coins[1], 7);

    controls = Inside(10, 10);
    controls.pedalRight = true;
    controls.start = true;
    controls.coins[1] = 3;
    inputs = PcInputMakeNodeInputs(controls, inputs, kGunCalibrationDefault, 640, 480);
    EXPECT_FALSE(inputs.trigger);
    EXPECT_TRUE(inputs.pedalRight);
    EXPECT_TRUE(inputs.start);
    EXPECT_EQ(inputs.coins[0], 0);
    EXPECT_EQ(inputs.coins[1], 10);
}

// One frame of the latch: the keys held now, the node's read count before
// and after the frame's inputs go on (the master reads between frames).
struct LatchFrame {
    std::vector<PcInputKey> presses;  // events since the frame before
    std::vector<PcInputKey> held;
    uint32_t reads;
    bool start, test, service;
    int32_t coin1, coin2;
    bool trigger = false;
};

void RunLatch(const std::vector<LatchFrame>& frames) {
    PcInputLatch latch;
    int index = 0;
    for (const LatchFrame& f : frames) {
        SCOPED_TRACE(testing::Message() << "frame " << index++);
        for (PcInputKey key : f.presses) latch.Press(key);
        bool held[PC_INPUT_KEY_COUNT] = {};
        for (PcInputKey key : f.held) held[key] = true;
        PcInputControls controls;
        latch.Take(held, f.reads, &controls);
        latch.Placed(f.reads);
        EXPECT_EQ(controls.start, f.start);
        EXPECT_EQ(controls.test, f.test);
        EXPECT_EQ(controls.service, f.service);
        EXPECT_EQ(controls.coins[0], f.coin1);
        EXPECT_EQ(controls.coins[1], f.coin2);
        EXPECT_EQ(controls.trigger, f.trigger);
    }
}

TEST(PcInputLatchTest, ATapBetweenFramesStaysOnUntilTheNodeHasBeenRead) {
    const PcInputKey start = PC_INPUT_START, test = PC_INPUT_TEST, service = PC_INPUT_SERVICE;
    RunLatch({
        // Pressed and let go before the frame: on, the node read once later.
        {{start}, {}, 5, true, false, false, 0, 0},
        {{}, {}, 6, false, false, false, 0, 0},
        // Not read in between (a long frame): still on.
        {{test}, {}, 6, false, true, false, 0, 0},
        {{}, {}, 6, false, true, false, 0, 0},
        {{}, {}, 7, false, false, false, 0, 0},
        // Held: on whatever the reads.
        {{}, {service}, 8, false, false, true, 0, 0},
        {{}, {service}, 9, false, false, true, 0, 0},
        {{}, {}, 10, false, false, false, 0, 0},
        // Two taps in one frame are one press.
        {{start, start}, {}, 10, true, false, false, 0, 0},
        {{}, {}, 11, false, false, false, 0, 0},
        // A node never read (unaddressed): the tap waits for its first read.
        {{test}, {}, 0, false, true, false, 0, 0},
        {{}, {}, 0, false, true, false, 0, 0},
        {{}, {}, 1, false, false, false, 0, 0},
    });
}

// The trigger (left button) latches as the switch keys do: a click let go
// before the frame is one pull the board sees, not a lost one.
TEST(PcInputLatchTest, AClickBetweenFramesIsOnePullOfTheTrigger) {
    const PcInputKey trigger = PC_INPUT_TRIGGER, start = PC_INPUT_START;
    RunLatch({
        // Clicked and let go before the frame: on until the node is read.
        {{trigger}, {}, 5, false, false, false, 0, 0, true},
        {{}, {}, 6, false, false, false, 0, 0, false},
        // A long frame without a read keeps the pull on.
        {{trigger}, {}, 6, false, false, false, 0, 0, true},
        {{}, {}, 6, false, false, false, 0, 0, true},
        {{}, {}, 7, false, false, false, 0, 0, false},
        // Held: on whatever the reads; let go: off at the next frame.
        {{trigger}, {trigger}, 8, false, false, false, 0, 0, true},
        {{}, {trigger}, 9, false, false, false, 0, 0, true},
        {{}, {}, 10, false, false, false, 0, 0, false},
        // Clicks and keys of one frame latch each on their own.
        {{trigger, start}, {}, 10, true, false, false, 0, 0, true},
        {{}, {}, 11, false, false, false, 0, 0, false},
        // A node never read: the pull waits for its first read.
        {{trigger}, {}, 0, false, false, false, 0, 0, true},
        {{}, {}, 1, false, false, false, 0, 0, false},
    });
}

TEST(PcInputLatchTest, EveryCoinPressCountsOnceAfterTheNodeHasBeenRead) {
    const PcInputKey coin1 = PC_INPUT_COIN1, coin2 = PC_INPUT_COIN2;
    RunLatch({
        // Power-on: the node is unaddressed or not read yet; presses wait.
        {{coin1}, {}, 0, false, false, false, 0, 0},
        {{coin1, coin2}, {coin1}, 0, false, false, false, 0, 0},
        {{}, {}, 0, false, false, false, 0, 0},
        // The master's first reading: everything that waited goes on.
        {{coin1}, {}, 1, false, false, false, 3, 1},
        {{}, {}, 2, false, false, false, 0, 0},
        // Taps within one frame each count; held keys add nothing.
        {{coin1, coin1, coin1}, {}, 3, false, false, false, 3, 0},
        {{}, {coin2}, 4, false, false, false, 0, 0},
        // A JVS reset leaves the node unread again: the presses wait.
        {{coin2}, {}, 0, false, false, false, 0, 0},
        {{}, {}, 1, false, false, false, 0, 1},
    });
}

// Without the window's input servers the feeder still runs: the pointer
// is nowhere, so the gun is off the screen. Another backend is never fed.
TEST(PcInputFeederTest, FeedsOnlyTheSoftwareBaseboard) {
    testkit::TempDirs dirs;
    ASSERT_EQ(PcInputFeederCreate(), 1);
    EXPECT_EQ(PcInputFeederCreate(), 0);
    {
        testkit::SoftwareBoard board(dirs.Nvram());
        PlatformJvsNodeInputs inputs;
        inputs.coins[0] = 5;
        board.SetInputs(0, inputs);
        PcInputFeederUpdate();
        EXPECT_TRUE(board.GetInputs(0).screenIn);
        EXPECT_EQ(board.GetInputs(0).coins[0], 5);
    }
    // No backend installed: nothing to feed, nothing happens.
    ASSERT_EQ(PlatformGetBaseboardDevice(), nullptr);
    PcInputFeederUpdate();
    PcInputFeederDestroy();
    PcInputFeederDestroy();
}

}  // namespace
