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
    // servers took the events delivered during the frame before.
    void RunFrames(LoopApp& app, int frames, std::map<int, std::function<void()>> steps) {
        app.m_Frames = frames;
        app.m_OnUpdate = [&, steps](int frame) {
            PcInputFeederUpdate();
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
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    XSync(app.GetDisplay(), False);
    ASSERT_EQ(PcInputFeederCreate(), 1);
    app.m_BeforeFinalize = [] { PcInputFeederDestroy(); };

    PlatformJvsNodeInputs seen[10];
    auto gunAt = [](const PlatformJvsNodeInputs& in, int16_t* x, int16_t* y) {
        return GunToScreen(x, y, in.gunX, in.gunY, CBackupMgr::GetGunAdjust());
    };
    RunFrames(app, 10,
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

}  // namespace
