/*
 * Runs whole application lives against an X server and judges them from two sides: by the calls
 * and values LoopApp records, and through a second connection that sees the display as other
 * clients do. Start opens the display, window and servers; Run then initializes, loops until quit
 * and finalizes. The takeover tests replace the mode-switching backend with a software one, sample
 * the display in frame 2 and again after the run. Auto-repeat and focus belong to the server and
 * outlast a test, so whatever changes them must put them back. Fatal stops run in a forked child
 * while the parent inspects the display afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <thread>
#include <cstdlib>
#include <ostream>
#include <sys/time.h>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "framework/ko_application.h"
#include "framework/ko_fatal.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"
#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"
#include "platform/video_mode_software.h"
#include "tests/framework/loop_app.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using testkit::LoopApp;

// A second client of the test's Xvfb, to look at the display from outside.
class Observer {
public:
    // Connects to the display named by DISPLAY. The pointer is null if that fails, and apart from
    // the destructor the methods don't check it, so a test can assert Get() first.
    Observer() : m_Display(XOpenDisplay(nullptr)) {}
    ~Observer() {
        if (m_Display) XCloseDisplay(m_Display);
    }
    Display* Get() const { return m_Display; }

    bool AutoRepeatOn() const {
        XKeyboardState state{};
        XGetKeyboardControl(m_Display, &state);
        // This setting belongs to the server and not to a connection, which is why a change made
        // by the application is visible here.
        return state.global_auto_repeat == AutoRepeatModeOn;
    }
    void SetAutoRepeat(bool on) const {
        if (on) {
            XAutoRepeatOn(m_Display);
        } else {
            XAutoRepeatOff(m_Display);
        }
        // Waits until the server has handled the request. Otherwise it could still sit in this
        // connection's buffer while the application reads the old state through its own.
        XSync(m_Display, False);
    }
    // Whether another client holds a pointer grab (ours would then fail).
    bool PointerGrabbedElsewhere() const {
        // The server grants a pointer grab to one client at a time, so trying one reveals whether
        // another client holds it.
        const int result = XGrabPointer(m_Display, DefaultRootWindow(m_Display), False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        // A successful try has to be given up at once, or the observer itself would block the
        // application's next grab.
        if (result == GrabSuccess) XUngrabPointer(m_Display, CurrentTime);
        XSync(m_Display, False);
        return result == AlreadyGrabbed;
    }
    Window Focus() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_Display, &focus, &revert);
        return focus;
    }
    void ResetFocus() const {
        // PointerRoot lets the focus follow the pointer again, so it doesn't stay tied to a window
        // of a finished test.
        XSetInputFocus(m_Display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(m_Display, False);
    }

private:
    Display* m_Display;
};

// A 640 x 480 line with totals 800 x 500 at the given rate.
PlatformModeLine Line(uint16_t width, uint16_t height, uint32_t rate, uint16_t hTotal = 800, uint16_t vTotal = 500) {
    // The clock is in kHz: 60 x 800 x 500 / 1000 = 24000. Dividing it back by the totals returns
    // exactly 60, so the cases at 57 and 58 aren't blurred by rounding. A total of 0 also makes
    // the clock 0.
    return PlatformModeLine{rate * hTotal * vTotal / 1000u, width, hTotal, height, vTotal};
}

TEST(ApplicationGlTest, StartMakesMappedWindowContextAndServers) {
    LoopApp app(1, "Window Title");
    ASSERT_EQ(app.Start(5), 1);
    EXPECT_EQ(app.GetStartArgument(), 5);
    ASSERT_NE(app.GetDisplay(), nullptr);
    ASSERT_NE(app.GetWindow(), 0u);
    EXPECT_NE(app.GetGLXContext(), nullptr);
    EXPECT_EQ(app.GetServersStarted(), 1);
    EXPECT_NE(KoMouseServerGet(), nullptr);
    EXPECT_NE(KoKeyboardServerGet(), nullptr);
    EXPECT_EQ(KoMouseServerGetWindow(), app.GetWindow());
    EXPECT_EQ(KoKeyboardServerGetWindow(), app.GetWindow());

    // Makes sure the server has handled the window requests before its attributes are read.
    XSync(app.GetDisplay(), False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(app.GetDisplay(), app.GetWindow(), &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(attributes.map_state, IsViewable);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(app.GetDisplay(), app.GetWindow(), &name));
    EXPECT_STREQ(name, "Window Title");
    XFree(name);

    EXPECT_EQ(app.Run(), 0);
    // The servers made by Start are gone once Run returns, so nothing may use them after that.
    EXPECT_EQ(KoMouseServerGet(), nullptr);
    EXPECT_EQ(KoKeyboardServerGet(), nullptr);
}

TEST(ApplicationGlTest, ServersNotInUseAreNotMade) {
    LoopApp app(2);
    app.SetUseMouseServer(0);
    app.SetUseKeyboardServer(0);
    ASSERT_EQ(app.Start(0), 1);
    EXPECT_EQ(KoMouseServerGet(), nullptr);
    EXPECT_EQ(KoKeyboardServerGet(), nullptr);
    // A call on a missing server would leave a message on stderr, which makes the captured text
    // the evidence that the loop left both servers alone.
    CaptureStderr();
    EXPECT_EQ(app.Run(), 0);
    // Neither updated nor destroyed: no complaint about missing servers.
    EXPECT_THAT(GetCapturedStderr(), testing::Not(HasSubstr("server does not exist")));
}

TEST(ApplicationGlTest, NoDisplayFailsStartAndTheLoopStillEnds) {
    const std::string display = getenv("DISPLAY");
    setenv("DISPLAY", ":4711", 1);
    LoopApp app(2);
    CaptureStderr();
    EXPECT_EQ(app.Start(0), 0);
    const std::string text = GetCapturedStderr();
    // DISPLAY is process-wide, so it is restored before the checks; later tests then connect
    // normally even if one of these fails.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_THAT(text, HasSubstr("XOpenDisplay():Can't open Display."));
    EXPECT_EQ(app.GetDisplay(), nullptr);
    EXPECT_EQ(app.GetWindow(), 0u);
    // A launch that runs the loop anyway gets its frames and its Finalize.
    CaptureStderr();
    EXPECT_EQ(app.Run(), 0);
    // The text isn't examined, but the capture has to be closed because gtest allows only one per
    // stream at a time.
    GetCapturedStderr();
    EXPECT_EQ(app.m_Frame, 2);
    EXPECT_EQ(app.m_Calls.back(), "Finalize");
}

TEST(ApplicationGlTest, QuitInsideUpdateFinishesTheFrameThenFinalizes) {
    LoopApp app(3);
    ASSERT_EQ(app.Start(0), 1);
    EXPECT_EQ(app.Run(), 0);
    // Quit is set in the third Update and that frame's FrameEnd still runs: the flag is looked at
    // between frames, not inside one.
    EXPECT_THAT(app.m_Calls, ElementsAre("Initialize", "FrameBegin", "Update", "FrameEnd", "FrameBegin", "Update",
                                         "FrameEnd", "FrameBegin", "Update", "FrameEnd", "Finalize"));
}

TEST(ApplicationGlTest, FailedInitializeOrEarlyQuitSkipsTheLoopButFinalizes) {
    {
        LoopApp app(3);
        // Start still succeeds, since Initialize is first called by Run. In both halves Initialize
        // runs, no frame follows, and Finalize runs all the same.
        app.m_InitializeResult = 0;
        ASSERT_EQ(app.Start(0), 1);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_THAT(app.m_Calls, ElementsAre("Initialize", "Finalize"));
        EXPECT_EQ(KoMouseServerGet(), nullptr);
        EXPECT_EQ(KoKeyboardServerGet(), nullptr);
    }
    {
        LoopApp app(3);
        ASSERT_EQ(app.Start(0), 1);
        app.SetQuit(1);
        EXPECT_EQ(app.Run(), 0);
        EXPECT_THAT(app.m_Calls, ElementsAre("Initialize", "Finalize"));
    }
}

// A signal handler receives nothing but the signal number, so the application has to be reachable
// through a global.
KoApplication* g_SignalledApp = nullptr;
void QuitOnSignal(int) { g_SignalledApp->SetQuit(1); }

TEST(ApplicationGlTest, InactiveLoopRunsNoFramesUntilASignalQuits) {
    LoopApp app(1000);
    ASSERT_EQ(app.Start(0), 1);
    g_SignalledApp = &app;
    struct sigaction action {};
    action.sa_handler = QuitOnSignal;
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    // In its only frame the application goes inactive, after which no Update could ever end the
    // loop. The timer fires once after 20 ms, and the handler sets quit. A frame count of 1 shows
    // that nothing ran in between.
    app.m_OnUpdate = [&](int) {
        app.SetActive(0);
        itimerval timer{};
        timer.it_value.tv_usec = 20000;
        setitimer(ITIMER_REAL, &timer, nullptr);
    };
    EXPECT_EQ(app.Run(), 0);
    // The handler is taken out before the pointer is cleared, so a late signal can't reach it with
    // a null application.
    sigaction(SIGALRM, &previous, nullptr);
    g_SignalledApp = nullptr;
    EXPECT_EQ(app.m_Frame, 1);
    EXPECT_EQ(app.m_Calls.back(), "Finalize");
}

TEST(ApplicationGlTest, CursorChangeIsAppliedOnceAtTheNextIteration) {
    LoopApp app(7);
    ASSERT_EQ(app.Start(0), 1);
    app.m_OnUpdate = [&](int frame) {
        if (frame == 2) app.SetCursorWanted(1);
        if (frame == 5) app.SetCursorWanted(0);
    };
    EXPECT_EQ(app.Run(), 0);
    // Wanted 0 against applied 1 at start: the cursor is hidden in frame 1.
    using Call = std::pair<int, int>;
    // Each pair is the frame and the value applied. A wish made in frame 2 is carried out in frame
    // 3, and one made in frame 5 in frame 6. The frames between have no entry, so the cursor isn't
    // set again while nothing changes.
    EXPECT_THAT(app.m_CursorCalls, ElementsAre(Call{1, 0}, Call{3, 1}, Call{6, 0}));
    EXPECT_EQ(app.GetCursorApplied(), 0);
}

struct TakeoverCase {
    const char* name;
    std::vector<PlatformModeLine> lines;
    // Index into lines of the mode that has to be chosen.
    int switchedTo;  // -1: no matching line
};

// gtest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const TakeoverCase& c, std::ostream* os) { *os << c.name; }

class TakeoverTest : public testing::TestWithParam<TakeoverCase> {
protected:
    // Runs even after a failed assertion, so a broken case can't leave the shared display altered
    // for the next one.
    void TearDown() override {
        m_Observer.SetAutoRepeat(true);
        m_Observer.ResetFocus();
    }
    Observer m_Observer;
};

TEST_P(TakeoverTest, SwitchesToTheFirstMatchingLineAndRestoresAtFinalize) {
    const TakeoverCase& c = GetParam();
    ASSERT_NE(m_Observer.Get(), nullptr);
    ASSERT_TRUE(m_Observer.AutoRepeatOn());
    // Declared before the application, which keeps a pointer to it, so that it is destroyed after
    // it.
    SoftwareVideoMode videoMode(c.lines);
    LoopApp app(3);
    app.SetDisplayTakeover(true);
    app.SetVideoMode(&videoMode);

    CaptureStderr();
    ASSERT_EQ(app.Start(0), 1);
    const std::string text = GetCapturedStderr();
    ASSERT_NE(app.GetWindow(), 0u);
    const bool switched = c.switchedTo >= 0;
    if (switched) {
        EXPECT_EQ(videoMode.Switches(), std::vector<int>{c.switchedTo});
        ASSERT_EQ(videoMode.ViewPorts().size(), 1u);
        EXPECT_EQ(videoMode.ViewPorts()[0].x, 0);
        EXPECT_EQ(videoMode.ViewPorts()[0].y, 0);
        EXPECT_THAT(text, testing::Not(HasSubstr("is not supported")));
    } else {
        EXPECT_TRUE(videoMode.Switches().empty());
        EXPECT_THAT(text, HasSubstr("Change Resolution[640,480](VSync=60[Hz]) is not supported."));
    }

    // Starts opposite to the expected false, so a callback that never ran fails the test instead
    // of passing unnoticed.
    bool repeatDuringRun = true;
    bool grabbedDuringRun = false;
    Window focusDuringRun = 0;
    app.m_OnUpdate = [&](int frame) {
        if (frame != 2) return;
        repeatDuringRun = m_Observer.AutoRepeatOn();
        grabbedDuringRun = m_Observer.PointerGrabbedElsewhere();
        focusDuringRun = m_Observer.Focus();
    };
    EXPECT_EQ(app.Run(), 0);

    // The first keyboard update turned auto-repeat off for the whole display.
    EXPECT_FALSE(repeatDuringRun);
    // The grab and the focus depend on a successful mode switch, while auto-repeat goes off in
    // either case. A takeover without a matching line is thus only partial.
    EXPECT_EQ(grabbedDuringRun, switched);
    EXPECT_EQ(focusDuringRun == app.GetWindow(), switched);
    // Finalize put everything back.
    EXPECT_EQ(videoMode.RestoreCount(), switched ? 1 : 0);
    EXPECT_EQ(videoMode.CurrentMode(), -1);
    EXPECT_TRUE(m_Observer.AutoRepeatOn());
    EXPECT_FALSE(m_Observer.PointerGrabbedElsewhere());
}

// The refresh limit lies between 57, refused, and 58, accepted. The first match wins even when a
// later one is closer: 61 at index 1 is taken before the exact 60 at index 2. Lines with a zero
// total are passed over, as no rate can be computed by dividing by 0.
INSTANTIATE_TEST_SUITE_P(
    ModeLines, TakeoverTest,
    testing::Values(TakeoverCase{"Hz58Accepted", {Line(640, 480, 57), Line(640, 480, 58)}, 1},
                    TakeoverCase{"FirstMatchWins", {Line(800, 600, 60), Line(640, 480, 61), Line(640, 480, 60)}, 1},
                    TakeoverCase{"ZeroTotalsSkipped",
                                 {Line(640, 480, 60, 0, 500), Line(640, 480, 60, 800, 0), Line(640, 480, 60)},
                                 2},
                    TakeoverCase{"Hz57Refused", {Line(640, 480, 57)}, -1}, TakeoverCase{"NoLines", {}, -1}),
    [](const testing::TestParamInfo<TakeoverCase>& info) { return std::string(info.param.name); });

// Finalize has to bring back the state found at the start, not simply turn auto-repeat on. There
// is no fixture here, so the test itself restores the display at its end.
TEST(ApplicationGlTest, TakeoverRestoresAutoRepeatThatWasOff) {
    Observer observer;
    observer.SetAutoRepeat(false);
    SoftwareVideoMode videoMode({Line(640, 480, 60)});
    LoopApp app(2);
    app.SetDisplayTakeover(true);
    app.SetVideoMode(&videoMode);
    ASSERT_EQ(app.Start(0), 1);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(observer.AutoRepeatOn());
    observer.SetAutoRepeat(true);
    observer.ResetFocus();
}

// Xvfb has no video-mode extension (and no 640 x 480 mode): the real
// backend finds no line and the program runs in its window.
TEST(ApplicationGlTest, TakeoverOnTheRealBackendWithoutAMatchRunsInTheWindow) {
    Observer observer;
    LoopApp app(2);
    app.SetDisplayTakeover(true);
    CaptureStderr();
    ASSERT_EQ(app.Start(0), 1);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("Change Resolution[640,480](VSync=60[Hz]) is not supported."));
    EXPECT_NE(app.GetWindow(), 0u);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(observer.AutoRepeatOn());
    EXPECT_FALSE(observer.PointerGrabbedElsewhere());
}

TEST(ApplicationGlTest, WithoutTakeoverTheDisplayIsLeftAlone) {
    Observer observer;
    ASSERT_TRUE(observer.AutoRepeatOn());
    // This line would match if a takeover were tried, so the absence of switches comes from the
    // takeover being off and not from a lack of modes.
    SoftwareVideoMode videoMode({Line(640, 480, 60)});
    LoopApp app(3);
    app.SetVideoMode(&videoMode);
    const Window focusBefore = observer.Focus();
    ASSERT_EQ(app.Start(0), 1);
    bool repeatDuringRun = false;
    bool grabbedDuringRun = true;
    Window focusDuringRun = 0;
    app.m_OnUpdate = [&](int frame) {
        if (frame != 2) return;
        repeatDuringRun = observer.AutoRepeatOn();
        grabbedDuringRun = observer.PointerGrabbedElsewhere();
        focusDuringRun = observer.Focus();
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(videoMode.Switches().empty());
    EXPECT_EQ(videoMode.RestoreCount(), 0);
    EXPECT_TRUE(repeatDuringRun);
    EXPECT_FALSE(grabbedDuringRun);
    EXPECT_EQ(focusDuringRun, focusBefore);
    EXPECT_TRUE(observer.AutoRepeatOn());
}

// A fatal stop in a child process sharing the test's Xvfb, in the middle of
// a run with the takeover (which turned the display's auto-repeat off): the
// display must be put back before the process ends.
class FatalStopTakeoverTest : public testing::Test {
protected:
    void SetUp() override {
        // Forked children share this process's display.
        GTEST_FLAG_SET(death_test_style, "fast");
        // Gives the child a known state to change, and lets the parent read auto-repeat off
        // afterwards as the child's doing.
        m_Observer.SetAutoRepeat(true);
    }
    void TearDown() override {
        m_Observer.SetAutoRepeat(true);
        m_Observer.ResetFocus();
    }

    // Runs the takeover in this (child) process and calls stop in frame 2.
    static void RunAndStop(const std::function<void()>& stop) {
        SoftwareVideoMode videoMode({Line(640, 480, 60)});
        LoopApp app(10);
        app.SetDisplayTakeover(true);
        app.SetVideoMode(&videoMode);
        // The exit codes 3 and 4 mark a failed Start and a stop that returned. Neither prints the
        // message the death tests look for, so neither passes for a fatal stop. _Exit runs no
        // destructors or exit handlers that could tidy up the display instead.
        if (app.Start(0) != 1) std::_Exit(3);
        app.m_OnUpdate = [&](int frame) {
            if (frame != 2) return;
            // Pushes the pending auto-repeat change through to the server before the stop. If it
            // were still buffered, the display would never have changed and there would be nothing
            // to restore.
            XSync(app.GetDisplay(), False);
            stop();
        };
        app.Run();
        std::_Exit(4);
    }

    Observer m_Observer;
};

// The control for the tests below: it proves that the child really changes the display. Without it
// they could pass with nothing to undo. TearDown turns auto-repeat back on.
TEST_F(FatalStopTakeoverTest, AProcessEndingWithoutTheStopLeavesTheDisplayChanged) {
    // What the stop must undo: a bare exit leaves auto-repeat off.
    EXPECT_EXIT(RunAndStop([] { std::_Exit(0); }), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(m_Observer.AutoRepeatOn());
}

TEST_F(FatalStopTakeoverTest, AStopOnTheMainThreadRestoresTheDisplay) {
    EXPECT_DEATH(RunAndStop([] { KoFatalStop("stopped on the main thread"); }), "stopped on the main thread");
    // Read by the parent after the child is gone, so only what the dying process did itself
    // counts.
    EXPECT_TRUE(m_Observer.AutoRepeatOn());
}

TEST_F(FatalStopTakeoverTest, AStopOnAnotherThreadRestoresTheDisplayThroughItsOwnConnection) {
    EXPECT_DEATH(RunAndStop([] {
                     // The main thread waits in join, in the middle of its Update, while the
                     // worker stops the process.
                     std::thread worker([] { KoFatalStop("stopped on a worker thread"); });
                     worker.join();
                 }),
                 "stopped on a worker thread");
    EXPECT_TRUE(m_Observer.AutoRepeatOn());
}

TEST_F(FatalStopTakeoverTest, AWordOutsideTheLowRegionStopsAndRestores) {
    static int farAway;  // a PIE's data lies far above 4 GB
    // Printed whatever the debug level.
    EXPECT_DEATH(RunAndStop([] {
                     // Changes the level in the forked child alone; the parent's setting stays as
                     // it was.
                     KoDebugSetLevel(0);
                     KoPtr32Word(&farAway);
                 }),
                 "KoPtr32: address 0x[0-9a-f]+ does not fit in 32 bits");
    EXPECT_TRUE(m_Observer.AutoRepeatOn());
}

}  // namespace
