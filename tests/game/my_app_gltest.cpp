// The game application in-process under the test's own Xvfb: what its
// initialisation brings up, frames through the task systems, and what its
// shutdown takes down again.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_input.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/my_app.h"
#include "game/root_scene.h"
#include "graphics/xg_flags.h"
#include "graphics/xgld_view.h"
#include "graphics/xg_gl_loader.h"
#include "tests/support/print_capture.h"
#include "tests/support/temp_dirs.h"
#include "tools/buffer_ini_writer.h"
#include "tools/gamepad_def_writer.h"

namespace {

// What the test saw while the application ran.
struct Seen {
    int frames = 0;
    bool taskSystems = false;
    bool rootSceneIsTaskOne = false;
    bool frameTimer = false;
    bool pads = false;
    bool padAssign = false;
    bool assigns = false;
    bool sigintHandled = false;
    bool sigtermHandled = false;
    bool sighupIgnored = false;
    int serviceRepeat = -1;
    bool finalized = false;
    int raiseAtFrame = -1;  // SIGINT raised inside that frame
    uint32_t renderFlags = 0;
    float initialViewport[4] = {};
};

bool HandlerIs(int signal, void (*handler)(int)) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler == handler;
}

class RecordingApp : public MyApp {
public:
    RecordingApp(Seen* seen, int frames)
        : MyApp("TEST(CORAVEL)", 640, 480, 640, 480, 60, 0, nullptr), m_Seen(seen), m_Frames(frames) {}

    int Update() override {
        // The frame puts the node-bound and vertex-blended kinds back.
        if (m_Seen->frames == 0) xgSetRenderFlags(0, 0);
        int result = MyApp::Update();
        Seen& s = *m_Seen;
        if (s.frames++ == 0) {
            s.taskSystems = AppGetTaskSystem(0) && AppGetTaskSystem(1);
            ApTask* first = AppGetTaskSystem(0) ? AppGetTaskSystem(0)->GetFirstRoot() : nullptr;
            s.rootSceneIsTaskOne = first && first->GetId() == 1 && first == AppGetRootScene();
            s.frameTimer = AppHasFrameTimer();
            s.pads = AppGetPad(0) && AppGetPad(1);
            s.padAssign = KoPadServerGet() && KoPadServerGet()->GetAssignTree();
            char* path = nullptr;
            s.assigns =
                KoFileServerGetPath(&path, "data+", "x.bnk") > 0 && path && std::string(path) == "../fs/test/x.bnk";
            if (path) KoHeapFree(path, 0);
            s.sigintHandled = HandlerIs(SIGINT, AppOnSignal);
            s.sigtermHandled = HandlerIs(SIGTERM, AppOnSignal);
            s.sighupIgnored = HandlerIs(SIGHUP, SIG_IGN);
            s.serviceRepeat = AppGetServiceRepeat();
            s.renderFlags = xgGetRenderFlags();
        }
        if (s.frames == s.raiseAtFrame) raise(SIGINT);
        if (s.frames >= m_Frames) SetQuit(1);
        return result;
    }

    int Initialize() override {
        int result = MyApp::Initialize();
        xggldGetViewport(m_Seen->initialViewport);
        return result;
    }

    int Finalize() override {
        int result = MyApp::Finalize();
        m_Seen->finalized = true;
        return result;
    }

private:
    Seen* m_Seen;
    int m_Frames;
};

class MyAppTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/gamepad.def", ToolSampleGamepadDefText()));
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        xgLoadGLExtensions(0);
    }
    void TearDown() override {
        xgSetRenderFlags(0, 0x307);  // the library's initial word
        ASSERT_EQ(chdir(m_OldCwd), 0);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }

    testkit::TempDirs m_Dirs;
    char m_OldCwd[4096];
};

TEST_F(MyAppTest, InitialisationFramesAndShutdownBringTheEngineUpAndDown) {
    Seen seen;
    RecordingApp* app = new RecordingApp(&seen, 30);
    ASSERT_EQ(app->Start(0), 1);
    EXPECT_EQ(app->Run(), 0);

    EXPECT_EQ(seen.frames, 30);
    EXPECT_TRUE(seen.taskSystems);
    EXPECT_TRUE(seen.rootSceneIsTaskOne);
    EXPECT_TRUE(seen.frameTimer);
    EXPECT_TRUE(seen.pads);
    EXPECT_TRUE(seen.padAssign) << "gamepad.def from the data tree";
    EXPECT_TRUE(seen.assigns);
    EXPECT_TRUE(seen.sigintHandled);
    EXPECT_TRUE(seen.sigtermHandled);
    EXPECT_TRUE(seen.sighupIgnored);
    EXPECT_EQ(seen.serviceRepeat, 5);
    EXPECT_EQ(seen.renderFlags & 0x300u, 0x300u);
    EXPECT_TRUE(seen.finalized);
    // The render back end's viewport covered the screen of the mode after
    // the initialisation (the layers' screens set it while they render).
    EXPECT_EQ(AppIsViewportSet(), 1);
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    EXPECT_EQ(seen.initialViewport[2], float(width - 1));
    EXPECT_EQ(seen.initialViewport[3], float(height - 1));

    // Shutdown took the game's singletons down again.
    EXPECT_EQ(AppGetTaskSystem(0), nullptr);
    EXPECT_EQ(AppGetRootScene(), nullptr);
    EXPECT_FALSE(AppHasFrameTimer());
    EXPECT_EQ(AppGetPad(0), nullptr);
    delete app;
}

// Start-up text files cut short (as a full disk or a torn copy leaves them):
// each says so in one message that names it, and the game runs on with the
// defaults (pads without an assignment).
TEST_F(MyAppTest, CutStartUpTextFilesEachSaySoOnceByName) {
    const std::string pads = ToolSampleGamepadDefText();
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/gamepad.def", pads.substr(0, pads.size() / 2)));
    const std::string buffers = ToolBufferIni(ToolSampleBufferEntries());
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Run() + "/buffer.ini", buffers.substr(0, buffers.size() / 2)));
    Seen seen;
    RecordingApp* app = new RecordingApp(&seen, 3);
    ASSERT_EQ(app->Start(0), 1);
    {
        testkit::PrintCapture printed;  // after Start, which resets the diagnostics
        EXPECT_EQ(app->Run(), 0);
        EXPECT_EQ(printed.CountLines("gamepad.def"), 1) << printed.Text();
        EXPECT_EQ(printed.CountLines("buffer.ini"), 1) << printed.Text();
    }
    EXPECT_EQ(seen.frames, 3);
    EXPECT_TRUE(seen.pads);
    EXPECT_FALSE(seen.padAssign);
    delete app;
}

TEST_F(MyAppTest, SigintEndsTheLoopAfterItsFrameAndTeardownPutsTheHandlersBack) {
    Seen seen;
    seen.raiseAtFrame = 4;
    RecordingApp* app = new RecordingApp(&seen, 30);
    ASSERT_EQ(app->Start(0), 1);
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(seen.frames, 4) << "the frame of the signal ends the loop";
    EXPECT_TRUE(seen.finalized);
    // From teardown on, SIGINT and SIGTERM end the process again.
    EXPECT_TRUE(HandlerIs(SIGINT, SIG_DFL));
    EXPECT_TRUE(HandlerIs(SIGTERM, SIG_DFL));
    EXPECT_TRUE(HandlerIs(SIGHUP, SIG_DFL));
    delete app;
}

TEST_F(MyAppTest, FramesArePacedByTheFrameTimer) {
    Seen seen;
    RecordingApp* app = new RecordingApp(&seen, 12);
    ASSERT_EQ(app->Start(0), 1);
    int64_t start = KoClockUsec();
    app->Run();
    int64_t elapsed = KoClockUsec() - start;
    // Twelve paced frames take at least eleven frame periods of 5 ticks.
    EXPECT_GE(elapsed, 11 * 16665);
    EXPECT_FLOAT_EQ(AppGetTimeScale(), 1.0f);
    delete app;
}

}  // namespace
