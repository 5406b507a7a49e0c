// The pause toggle on START of the game's player-0 pad client.
#include <gtest/gtest.h>

#include "framework/ko_keyboard.h"
#include "framework/ko_pad.h"
#include "game/app_frame_timer.h"
#include "game/app_input.h"

namespace {

constexpr int kStartKey = 36;  // the pad clients' built-in key for START

class PauseTest : public testing::Test {
protected:
    void SetUp() override {
        AppResetRunLevel();
        ASSERT_EQ(KoKeyboardServerCreate(), 1);
        KoKeyboardServerUpdate();  // the first update clears the key state
        ASSERT_EQ(KoPadServerCreate(), 1);
        AppInitInput();
        // The game rebuilds its pads a few frames after start.
        for (int i = 0; i < 4; ++i) AppUpdateInput();
        ASSERT_NE(AppGetPad(0), nullptr);
        // The game's pads read joysticks only; the test presses START on the
        // keyboard through the client's built-in key table.
        AppGetPad(0)->AttachKeyboard(nullptr);
    }
    void TearDown() override {
        AppFinishInput();
        KoPadServerDestroy();
        KoKeyboardServerDestroy();
        AppResetRunLevel();
    }
    // One frame of input followed by one pause step.
    void Frame(bool startHeld) {
        KoKeyboardServerSetKey(kStartKey, startHeld ? KO_KEY_HELD : 0, startHeld ? 0xff : 0x7f);
        KoKeyboardServerUpdate();
        KoPadServerUpdate();
        AppUpdateInput();
        AppPauseUpdate();
    }
};

TEST_F(PauseTest, StartPausesAndResumesThroughThePadClient) {
    // Let any start-up delay run out with START up.
    for (int i = 0; i < 3; ++i) Frame(false);
    EXPECT_EQ(AppIsPaused(), 0);

    Frame(true);  // newly pressed: the toggle is requested
    EXPECT_EQ(AppIsPaused(), 0);
    Frame(true);  // held, not newly pressed: the request takes effect
    EXPECT_EQ(AppIsPaused(), 1);
    EXPECT_EQ(AppIsRunLevelBelow(1), 0);

    // Held START never toggles again; a new press after the delay does.
    for (int i = 0; i < 4; ++i) Frame(true);
    EXPECT_EQ(AppIsPaused(), 1);
    Frame(false);
    Frame(true);
    Frame(false);
    EXPECT_EQ(AppIsPaused(), 0);
    EXPECT_EQ(AppIsRunLevelBelow(1), 1);
}

}  // namespace
