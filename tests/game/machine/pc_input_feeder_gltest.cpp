#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/machine/backup_mgr.h"
#include "game/machine/gun_map.h"
#include "game/machine/pc_input_feeder.h"
#include "tests/framework/loop_app.h"
#include "tests/support/software_board.h"
#include "tests/support/temp_dirs.h"

// X last: its macros (None) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using testkit::LoopApp;

// Real pointer and key events, made by XTest through a second client, reach
// the game's 640 x 480 window at the screen's origin; the feeder turns them
// into the software board's player-1 node inputs.
class PcInputFeederGlTest : public testing::Test {
protected:
    void SetUp() override {
        m_Input = XOpenDisplay(nullptr);
        ASSERT_NE(m_Input, nullptr);
        XSetInputFocus(m_Input, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_Input, False);
        // The game's screen and its settings (with the board unused: the defaults).
        CBackupMgr::Create(640, 480);
        CBackupMgr::Load();
    }
    void TearDown() override {
        PcInputFeederDestroy();
        CBackupMgr::Destroy();
        if (m_Input) XCloseDisplay(m_Input);
    }

    // Runs the frames; the feeder runs in every frame's Update, after the
    // servers took the events delivered during the frame before, and the
    // board's master (played here) reads the node after it.
    void RunFrames(LoopApp& app, testkit::SoftwareBoard& board, int frames,
                   std::map<int, std::function<void()>> steps) {
        app.m_Frames = frames;
        app.m_OnUpdate = [&, steps](int frame) {
            PcInputFeederUpdate();
            board.ReadInputs(0);
            auto step = steps.find(frame);
            if (step != steps.end()) {
                step->second();
                XSync(m_Input, False);
                XSync(app.GetDisplay(), False);
            }
        };
        app.Run();
    }

    void MoveTo(int x, int y) { XTestFakeMotionEvent(m_Input, 0, x, y, CurrentTime); }
    void Button(unsigned int button, bool press) { XTestFakeButtonEvent(m_Input, button, press, CurrentTime); }
    void Key(KeySym symbol, bool press) {
        XTestFakeKeyEvent(m_Input, XKeysymToKeycode(m_Input, symbol), press, CurrentTime);
    }

    testkit::TempDirs m_Dirs;
    Display* m_Input = nullptr;
};

TEST_F(PcInputFeederGlTest, PointerButtonsAndKeysDriveThePlayerOneNode) {
    testkit::SoftwareBoard board(m_Dirs.Nvram());
    ASSERT_TRUE(board.AddressNodes());
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);
    ASSERT_EQ(PcInputFeederCreate(), 1);
    app.m_BeforeFinalize = [] { PcInputFeederDestroy(); };

    PlatformJvsNodeInputs seen[10];
    auto gunAt = [](const PlatformJvsNodeInputs& in, int16_t* x, int16_t* y) {
        return GunToScreen(x, y, in.gunX, in.gunY, CBackupMgr::GetGunAdjust());
    };
    RunFrames(app, board, 10,
              {{1,
                [&] {
                    MoveTo(200, 100);
                    Button(1, true);
                    Key(XK_z, true);
                    Key(XK_Return, true);
                    Key(XK_5, true);
                }},
               {3,
                [&] {
                    seen[3] = board.GetInputs(0);
                    Button(1, false);
                    Button(3, true);
                    Key(XK_z, false);
                    Key(XK_5, false);
                    Key(XK_x, true);
                    Key(XK_9, true);
                    Key(XK_0, true);
                }},
               {5,
                [&] {
                    seen[5] = board.GetInputs(0);
                    Button(3, false);
                    MoveTo(900, 700);  // out of the window
                }},
               {7,
                [&] {
                    seen[7] = board.GetInputs(0);
                    for (KeySym key : {XK_x, XK_9, XK_0, XK_Return}) Key(key, false);
                    MoveTo(300, 200);  // back in
                }},
               {9, [&] { seen[9] = board.GetInputs(0); }}});

    int16_t x = 0, y = 0;
    EXPECT_EQ(gunAt(seen[3], &x, &y), 1);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    EXPECT_TRUE(seen[3].trigger);
    EXPECT_FALSE(seen[3].screenIn);
    EXPECT_TRUE(seen[3].pedalLeft);
    EXPECT_TRUE(seen[3].start);
    EXPECT_EQ(seen[3].coins[0], 1);  // one press, one coin

    EXPECT_FALSE(seen[5].trigger);
    EXPECT_TRUE(seen[5].screenIn);  // right button
    EXPECT_FALSE(seen[5].pedalLeft);
    EXPECT_TRUE(seen[5].pedalRight);
    EXPECT_TRUE(seen[5].service);
    EXPECT_TRUE(seen[5].test);
    EXPECT_EQ(seen[5].coins[0], 1);

    EXPECT_TRUE(seen[7].screenIn);  // the pointer left the window
    EXPECT_EQ(seen[7].gunX, seen[5].gunX);

    EXPECT_FALSE(seen[9].screenIn);  // the pointer entered again
    EXPECT_EQ(gunAt(seen[9], &x, &y), 1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
}

// Keys pressed and let go before the next frame reads the keyboard: each
// coin press counts, and the switches are on for the one frame after which
// the master has read them. Coins pressed before the master's first read of
// the node wait for it (the master counts from that reading).
TEST_F(PcInputFeederGlTest, TapsBetweenFramesReachTheNode) {
    testkit::SoftwareBoard board(m_Dirs.Nvram());
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);
    ASSERT_EQ(PcInputFeederCreate(), 1);
    app.m_BeforeFinalize = [] { PcInputFeederDestroy(); };

    auto tap = [&](KeySym key) {
        Key(key, true);
        Key(key, false);
    };
    PlatformJvsNodeInputs seen[13];  // by frame, 1 to 12
    bool reads[13] = {};
    app.m_Frames = 12;
    app.m_OnUpdate = [&](int frame) {
        PcInputFeederUpdate();
        seen[frame] = board.GetInputs(0);
        // The master: the node addressed in frame 4 and read from then on.
        if (frame == 4) board.AddressNodes();
        if (frame >= 4) reads[frame] = board.ReadInputs(0);
        if (frame == 1) {
            MoveTo(100, 100);  // the keys go to the window under the pointer
            tap(XK_5);
            tap(XK_5);
        }
        if (frame == 6) {
            for (KeySym key : {XK_5, XK_6, XK_Return, XK_0}) tap(key);
        }
        XSync(m_Input, False);
        XSync(app.GetDisplay(), False);
    };
    app.Run();

    ASSERT_TRUE(reads[4]);
    // Frame 2 took the two coins of frame 1; they waited until frame 5.
    for (int frame : {2, 3, 4}) EXPECT_EQ(seen[frame].coins[0], 0) << frame;
    EXPECT_EQ(seen[5].coins[0], 2);
    EXPECT_EQ(seen[6].coins[0], 2);
    EXPECT_FALSE(seen[6].start);
    EXPECT_EQ(seen[7].coins[0], 3);
    EXPECT_EQ(seen[7].coins[1], 1);
    EXPECT_TRUE(seen[7].start);
    EXPECT_TRUE(seen[7].test);
    EXPECT_FALSE(seen[8].start);
    EXPECT_FALSE(seen[8].test);
    EXPECT_EQ(seen[11].coins[0], 3);
}

// Left clicks pressed and let go before the next frame reads the mouse: each
// is one trigger pull, on for the frame after which the master has read it.
// Wheel steps pull nothing.
TEST_F(PcInputFeederGlTest, ClicksBetweenFramesPullTheTrigger) {
    testkit::SoftwareBoard board(m_Dirs.Nvram());
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);
    ASSERT_EQ(PcInputFeederCreate(), 1);
    app.m_BeforeFinalize = [] { PcInputFeederDestroy(); };

    auto click = [&](unsigned int button) {
        Button(button, true);
        Button(button, false);
    };
    PlatformJvsNodeInputs seen[11];  // by frame, 1 to 10
    app.m_Frames = 10;
    app.m_OnUpdate = [&](int frame) {
        PcInputFeederUpdate();
        seen[frame] = board.GetInputs(0);
        if (frame == 1) board.AddressNodes();
        board.ReadInputs(0);
        if (frame == 1) MoveTo(100, 100);
        if (frame == 3) click(1);
        if (frame == 6) {
            click(4);  // wheel up
            click(5);  // wheel down
        }
        XSync(m_Input, False);
        XSync(app.GetDisplay(), False);
    };
    app.Run();

    for (int frame : {2, 3, 5, 6, 7, 8}) EXPECT_FALSE(seen[frame].trigger) << frame;
    EXPECT_TRUE(seen[4].trigger);
}

}  // namespace
