/*
 * Runs the game's pad and pointer input against the real pad and mouse servers, with hand-made X
 * events in place of a window. A test starts the input, sends events, runs one or more frames and
 * reads the outcome through the App accessors. The servers must exist before AppInitInput, since
 * clients made without them end up in the failed state that the last test checks. Servers, screen
 * mode and input are shared by the whole process, so the fixture sets them up and takes them down
 * around each test.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "framework/ko_mouse.h"
#include "framework/ko_pad.h"
#include "game/app_input.h"
#include "game/app_screen.h"

namespace {

// Hands one event straight to the mouse server. XEvent is a union, so only the member that belongs
// to the type is filled; for a button event x and y are dropped.
void Send(int type, int x, int y, unsigned int button = 0) {
    XEvent event{};
    event.type = type;
    if (type == MotionNotify) {
        event.xmotion.x = x;
        event.xmotion.y = y;
    } else {
        event.xbutton.button = button;
    }
    KoMouseServerEvent(&event);
}

// One frame as the game runs it: the servers update, then the game's input.
void Frame() {
    KoPadServerUpdate();
    KoMouseServerUpdate();
    // Runs last so that an event sent before the frame already shows in it: a motion to (100, 50)
    // is read back after a single Frame().
    AppUpdateInput();
}

class AppInputTest : public testing::Test {
protected:
    void SetUp() override {
        // Mode 1 is 640 x 480, the bounds that the pointer test relies on.
        AppInitScreen(0, nullptr, 1, 640);
        KoPadServerSetJoystickSource(nullptr);
        ASSERT_EQ(KoPadServerCreate(), 1);
        KoMouseServerSetWindow(0x1234);
        ASSERT_EQ(KoMouseServerCreate(), 1);
        KoMouseServerUpdate();  // the first update only starts the server
    }
    void TearDown() override {
        // The input holds clients of both servers, so it goes before them. The last test has
        // already finished the input, so this call must also cope with nothing left.
        AppFinishInput();
        KoMouseServerDestroy();
        KoPadServerDestroy();
    }
};

TEST_F(AppInputTest, PadsCarryTheGameSettings) {
    AppInitInput();
    for (int32_t port = 0; port < 2; ++port) {
        KoPadClient* pad = AppGetPad(port);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->GetPort(), port);
        EXPECT_EQ(pad->GetOption(), 0x81);
        EXPECT_FLOAT_EQ(pad->repeatDelay, 30.0f);
        EXPECT_FLOAT_EQ(pad->repeatInterval, 4.0f);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pad->axes[i].deadZone, 32);
        // Only the first four axes get the dead zone of 32; the fifth keeps 0.
        EXPECT_EQ(pad->axes[4].deadZone, 0);
        EXPECT_EQ(pad->axes[0].centre, 0);
    }
    EXPECT_EQ(AppGetPad(2), nullptr);
    EXPECT_EQ(AppGetPad(-1), nullptr);
}

// Several pad bits fold into one game bit: C and A both give AC, and R with R2 gives a single
// ANY_R. Inputs held together give the union of their outputs, and a bit that the game does not
// use, such as X or START, gives 0.
TEST_F(AppInputTest, RemapTableMapsTheGameButtons) {
    AppInitInput();
    const KoPadRemapEntry* table = AppGetPad(0)->remapTable;
    struct Case {
        uint64_t in;
        uint64_t out;
    };
    const Case cases[] = {
        {KO_PAD_BIT_C, APP_PAD_BIT_AC},
        {KO_PAD_BIT_A, APP_PAD_BIT_AC},
        {KO_PAD_BIT_X, 0},
        {KO_PAD_BIT_B, APP_PAD_BIT_B},
        {KO_PAD_BIT_L2, APP_PAD_BIT_ANY_L},
        {KoPadHigh(0x400), APP_PAD_BIT_ANY_L},
        {KO_PAD_BIT_R | KO_PAD_BIT_R2, APP_PAD_BIT_ANY_R},
        {KoPadHigh(0x1), APP_PAD_BIT_UP},
        {KO_PAD_BIT_DOWN, APP_PAD_BIT_DOWN},
        {KO_PAD_BIT_LEFT | KO_PAD_BIT_RIGHT, APP_PAD_BIT_LEFT | APP_PAD_BIT_RIGHT},
        {KO_PAD_BIT_START, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KoPadRemap(table, c.in), c.out) << std::hex << c.in;
}

TEST_F(AppInputTest, PadsAreRebuiltOnceInTheThirdFrame) {
    AppInitInput();
    // The new client may reuse the old one's memory: mark the old one.
    AppGetPad(0)->repeatStep = 7.0f;
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(AppGetPad(0)->repeatStep, 7.0f);
    Frame();
    // Fetched again because the third frame replaced the client, which leaves earlier pointers
    // stale. The step of 1.0 in place of the mark 7.0 proves the replacement, and the new mark 9.0
    // must then outlive two more frames.
    KoPadClient* rebuilt = AppGetPad(0);
    EXPECT_FLOAT_EQ(rebuilt->repeatStep, 1.0f);
    EXPECT_EQ(rebuilt->GetOption(), 0x81);
    EXPECT_NE(rebuilt->remapTable, nullptr);
    rebuilt->repeatStep = 9.0f;
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(AppGetPad(0)->repeatStep, 9.0f);
}

TEST_F(AppInputTest, PointerFollowsTheMouseInsideTheScreen) {
    AppInitInput();
    AppPointer* pointer = AppGetPointer();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->valid, 1);

    Send(MotionNotify, 100, 50);
    Frame();
    float position[3];
    AppPointerGetPosition(position);
    EXPECT_EQ(pointer->inside, 1);
    EXPECT_FLOAT_EQ(position[0], 100.0f);
    EXPECT_FLOAT_EQ(position[1], 50.0f);

    Send(MotionNotify, 130, 40);
    Frame();
    float delta[3];
    AppPointerGetDelta(delta);
    // The delta is new minus previous position: 130 - 100 = 30 and 40 - 50 = -10.
    EXPECT_FLOAT_EQ(delta[0], 30.0f);
    EXPECT_FLOAT_EQ(delta[1], -10.0f);
    EXPECT_FLOAT_EQ(pointer->previous[0], 100.0f);

    // x of exactly the screen width is outside: the position keeps its value.
    Send(MotionNotify, 640, 40);
    Frame();
    AppPointerGetPosition(position);
    EXPECT_EQ(pointer->inside, 0);
    EXPECT_FLOAT_EQ(position[0], 130.0f);
    AppPointerGetDelta(delta);
    // Outside the screen the delta keeps its last value too, instead of falling to 0.
    EXPECT_FLOAT_EQ(delta[0], 30.0f);

    // The last column and row, 639 of 640 and 479 of 480, still count as inside.
    Send(MotionNotify, 639, 479);
    Frame();
    EXPECT_EQ(pointer->inside, 1);
}

TEST_F(AppInputTest, PointerButtonEdges) {
    AppInitInput();
    Send(ButtonPress, 0, 0, Button1);
    Frame();
    EXPECT_TRUE(AppPointerIsOn(0));
    EXPECT_TRUE(AppPointerIsPressed(0));
    EXPECT_FALSE(AppPointerIsOn(1));
    // With no new event the button stays on, but the pressed edge lasts one frame only.
    Frame();
    EXPECT_TRUE(AppPointerIsOn(0));
    EXPECT_FALSE(AppPointerIsPressed(0));
    Send(ButtonRelease, 0, 0, Button1);
    Frame();
    EXPECT_FALSE(AppPointerIsOn(0));
    EXPECT_TRUE(AppPointerIsReleased(0));
    // Button indices outside 0 to 2 read nothing.
    EXPECT_EQ(AppPointerIsOn(-1), 0);
    EXPECT_EQ(AppPointerIsOn(3), 0);
    EXPECT_EQ(AppPointerIsRepeat(40), 0);
}

TEST_F(AppInputTest, WithoutServersThePointerStaysStillAndPadsReadNothing) {
    KoMouseServerDestroy();
    KoPadServerDestroy();
    testing::internal::CaptureStderr();
    AppInitInput();
    Frame();
    testing::internal::GetCapturedStderr();
    AppPointer* pointer = AppGetPointer();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->valid, 0);
    EXPECT_EQ(pointer->client, nullptr);
    EXPECT_EQ(pointer->inside, 0);
    EXPECT_EQ(AppPointerIsOn(0), 0);
    KoPadClient* pad = AppGetPad(0);
    ASSERT_NE(pad, nullptr);  // a failed client stays in the table
    EXPECT_TRUE(pad->IsConstructFailed());
    EXPECT_EQ(pad->current, 0u);
    AppFinishInput();
    EXPECT_EQ(AppGetPad(0), nullptr);
    EXPECT_EQ(AppGetPointer(), nullptr);
    // Starts at ones so that the 0 read below must have been written by the call, even with no
    // pointer left.
    float position[3] = {1, 1, 1};
    AppPointerGetPosition(position);
    EXPECT_EQ(position[0], 0.0f);
    // The fixture's teardown destroys servers that no longer exist.
    testing::internal::CaptureStderr();
    KoMouseServerCreate();
    KoPadServerCreate();
    testing::internal::GetCapturedStderr();
}

}  // namespace
