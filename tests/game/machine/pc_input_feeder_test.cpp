#include <gtest/gtest.h>

#include <memory>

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
    controls.coin1Pressed = true;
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
    controls.coin2Pressed = true;
    inputs = PcInputMakeNodeInputs(controls, inputs, kGunCalibrationDefault, 640, 480);
    EXPECT_FALSE(inputs.trigger);
    EXPECT_TRUE(inputs.pedalRight);
    EXPECT_TRUE(inputs.start);
    EXPECT_EQ(inputs.coins[0], 0);
    EXPECT_EQ(inputs.coins[1], 8);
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
