#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"
#include "tests/framework/loop_app.h"

namespace {

using testkit::LoopApp;

// Real pointer and key events, made by XTest through a second client and
// delivered to the application's window. The window is 640 x 480 at the
// screen's origin; the pointer is inside it, so key events reach it too.
class InputGlTest : public testing::Test {
protected:
    void SetUp() override {
        m_Input = XOpenDisplay(nullptr);
        ASSERT_NE(m_Input, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_Input, &event, &error, &major, &minor));
        XSetInputFocus(m_Input, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_Input, False);
    }
    void TearDown() override {
        if (m_Input) XCloseDisplay(m_Input);
    }

    // Runs the app for the given frames; the step of a frame runs in that
    // frame's Update, so what it injects is seen by the clients in the next
    // frame.
    void RunFrames(LoopApp& app, int frames, std::map<int, std::function<void()>> steps) {
        app.m_Frames = frames;
        app.m_OnUpdate = [&, steps](int frame) {
            auto step = steps.find(frame);
            if (step != steps.end()) step->second();
        };
        app.Run();
    }

    // The window is mapped once its requests have reached the server.
    void WaitMapped(LoopApp& app) { XSync(app.GetDisplay(), False); }
    // Makes sure injected events wait in the application's queue.
    void Deliver(LoopApp& app) {
        XSync(m_Input, False);
        XSync(app.GetDisplay(), False);
    }
    void MoveTo(int x, int y) { XTestFakeMotionEvent(m_Input, 0, x, y, CurrentTime); }
    void Button(unsigned int button, bool press) { XTestFakeButtonEvent(m_Input, button, press, CurrentTime); }
    void Key(KeyCode key, bool press) { XTestFakeKeyEvent(m_Input, key, press, CurrentTime); }

    Display* m_Input = nullptr;
};

TEST_F(InputGlTest, PointerMotionGivesPositionsAndDeltasFromTheSecondUpdate) {
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    WaitMapped(app);
    auto client = std::make_unique<KoMouseClient>();
    app.m_BeforeFinalize = [&] { client.reset(); };
    MoveTo(200, 100);
    Deliver(app);

    RunFrames(app, 3,
              {{1,
                [&] {
                    // First update: the server only starts.
                    EXPECT_EQ(client->GetX(), 0);
                    EXPECT_EQ(client->GetDeltaX(), 0);
                    EXPECT_EQ(KoMouseServerGet()->GetRunState(), 1);
                }},
               {2,
                [&] {
                    EXPECT_EQ(client->GetX(), 200);
                    EXPECT_EQ(client->GetY(), 100);
                    EXPECT_EQ(client->GetDeltaX(), 200);
                    EXPECT_EQ(client->GetDeltaY(), 100);
                    MoveTo(210, 130);
                    MoveTo(250, 90);
                    Deliver(app);
                }},
               {3, [&] {
                    // Only the frame's last motion counts.
                    EXPECT_EQ(client->GetX(), 250);
                    EXPECT_EQ(client->GetY(), 90);
                    EXPECT_EQ(client->GetDeltaX(), 50);
                    EXPECT_EQ(client->GetDeltaY(), -10);
                }}});
    EXPECT_EQ(app.m_Frame, 3);
}

TEST_F(InputGlTest, ButtonsMapToIndicesWithOneFramePressAndRelease) {
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    WaitMapped(app);
    auto client = std::make_unique<KoMouseClient>();
    app.m_BeforeFinalize = [&] { client.reset(); };
    MoveTo(320, 240);
    Deliver(app);

    struct Case {
        unsigned int xButton;
        int index;
    };
    const std::vector<Case> cases = {{1, 0}, {3, 1}, {2, 2}, {4, 0}};
    std::map<int, std::function<void()>> steps;
    int frame = 2;
    for (const Case c : cases) {
        steps[frame] = [&, c] {
            Button(c.xButton, true);
            Deliver(app);
        };
        steps[frame + 1] = [&, c] {
            EXPECT_TRUE(client->IsPressed(c.index)) << c.xButton;
            EXPECT_TRUE(client->IsOn(c.index)) << c.xButton;
        };
        steps[frame + 2] = [&, c] {
            EXPECT_FALSE(client->IsPressed(c.index)) << c.xButton;
            EXPECT_TRUE(client->IsOn(c.index)) << c.xButton;
            Button(c.xButton, false);
            Deliver(app);
        };
        steps[frame + 3] = [&, c] {
            EXPECT_TRUE(client->IsReleased(c.index)) << c.xButton;
            EXPECT_FALSE(client->IsOn(c.index)) << c.xButton;
        };
        frame += 4;
    }
    // Pressed and released between two updates: not seen at all.
    steps[frame] = [&] {
        Button(1, true);
        Button(1, false);
        Deliver(app);
    };
    steps[frame + 1] = [&] {
        EXPECT_FALSE(client->IsOn(0));
        EXPECT_FALSE(client->IsPressed(0));
        EXPECT_FALSE(client->IsReleased(0));
    };
    RunFrames(app, frame + 1, steps);
}

TEST_F(InputGlTest, KeysGiveEdgesHoldCountsAndRepeats) {
    LoopApp app;
    ASSERT_EQ(app.Start(0), 1);
    WaitMapped(app);
    auto client = std::make_unique<KoKeyboardClient>();
    app.m_BeforeFinalize = [&] { client.reset(); };
    client->SetRepeat(10, 5);
    const KeyCode a = XKeysymToKeycode(m_Input, XK_a);
    const KeyCode b = XKeysymToKeycode(m_Input, XK_b);
    ASSERT_NE(a, 0);
    MoveTo(320, 240);
    Deliver(app);

    // Frame 1 is the server's first update; the key goes down in frame 2 and
    // is seen from frame 3 (hold count 1) to frame 28 (hold count 26).
    std::vector<int> pressed, repeats, released;
    std::map<int, std::function<void()>> steps;
    for (int frame = 1; frame <= 31; ++frame) {
        steps[frame] = [&, frame] {
            if (client->IsPressed(a)) pressed.push_back(frame);
            if (client->IsRepeat(a)) repeats.push_back(frame - 2);
            if (client->IsReleased(a)) released.push_back(frame);
            EXPECT_FALSE(client->IsOn(b));
            if (frame >= 3 && frame <= 28) {
                EXPECT_TRUE(client->IsOn(a)) << frame;
            }
            if (frame == 2) Key(a, true);
            if (frame == 28) Key(a, false);
            Deliver(app);
        };
    }
    RunFrames(app, 31, steps);
    EXPECT_EQ(pressed, std::vector<int>{3});
    EXPECT_EQ(repeats, (std::vector<int>{1, 15, 20, 25}));
    EXPECT_EQ(released, std::vector<int>{29});
}

}  // namespace
