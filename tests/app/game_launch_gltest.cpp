// The real game program, started in its own run folder against the test's
// own Xvfb: window, signals, teardown and the exit marker.
#include <gtest/gtest.h>

#include <cstdio>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/x_windows.h"
#include "tests/support/build_paths.h"
#include "tools/csd_writer.h"
#include "tools/gamepad_def_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_tree.h"

namespace {

using testkit::ChildProcess;
using testkit::TempDirs;

bool WaitForWindow(const char* name, Window* found, XWindowAttributes* attributes) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool ok = testkit::WaitForWindow(display, name, 15000, found, attributes);
    XCloseDisplay(display);
    return ok;
}

// One signal-mask line ("SigIgn:", "SigCgt:") of a process, 0 when unread.
unsigned long long SignalMask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
    }
    return 0;
}

// Waits (at most 20 s) until the game ignores SIGHUP and catches SIGINT and
// SIGTERM: it sets them up after its window is mapped, and a signal sent
// before would end it the default way.
bool WaitForSignalSetUp(pid_t pid) {
    const auto bit = [](int signal) { return 1ull << (signal - 1); };
    for (int i = 0; i < 2000; ++i) {
        if ((SignalMask(pid, "SigIgn:") & bit(SIGHUP)) &&
            (SignalMask(pid, "SigCgt:") & (bit(SIGINT) | bit(SIGTERM))) == (bit(SIGINT) | bit(SIGTERM))) {
            return true;
        }
        usleep(10000);
    }
    return false;
}

class GameLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            testkit::WriteFile(dirs_.Nvram() + "/board.def", "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() + "\" ),\n"));
    }
    bool StartGame(ChildProcess* game) { return game->Start(testkit::GameExecutable(), {}, dirs_.Run(), {}, Output()); }
    std::string Output() const { return dirs_.Base() + "/game.log"; }
    std::string ReadOutput() const {
        std::string text;
        testkit::ReadFile(Output(), &text);
        return text;
    }
    std::string Marker() const { return dirs_.Root() + "/tmp/dizereve/test"; }

    TempDirs dirs_;
};

TEST_F(GameLaunchTest, OpensTheTitledWindowAndEndsCleanlyOnTerminationSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::remove(Marker().c_str());
        ChildProcess game;
        ASSERT_TRUE(StartGame(&game));
        Window window = 0;
        XWindowAttributes attributes{};
        ASSERT_TRUE(WaitForWindow("TEST(CORAVEL)", &window, &attributes)) << ReadOutput();
        EXPECT_EQ(attributes.width, 640);
        EXPECT_EQ(attributes.height, 480);

        ASSERT_TRUE(WaitForSignalSetUp(game.Pid())) << ReadOutput();

        // SIGHUP is ignored.
        ASSERT_TRUE(game.Signal(SIGHUP));
        usleep(200000);
        EXPECT_TRUE(game.IsRunning());

        ASSERT_TRUE(game.Signal(signal));
        int status = -1;
        ASSERT_TRUE(game.Wait(20000, &status)) << ReadOutput();
        EXPECT_EQ(status, 0) << ReadOutput();
        std::string output = ReadOutput();
        EXPECT_NE(output.find("MyApp::Initialize()\n"), std::string::npos) << output;
        EXPECT_NE(output.find("MyApp::Finalize()\n"), std::string::npos) << output;
        EXPECT_TRUE(testkit::FileExists(Marker()));
    }
}

// Idle on the sample tree and banks, then SIGTERM: the run ends with status
// 0 under the leak checker of a sanitizer build (other builds ignore its
// options), so everything the game and the GL driver keep is freed or still
// reachable at exit.
TEST_F(GameLaunchTest, AnIdleRunEndsCleanlyUnderTheLeakChecker) {
    ASSERT_TRUE(ToolMakeSampleTree(dirs_.Base()));
    ASSERT_TRUE(ToolWriteSampleGamepadDef(dirs_.Fs() + "/test/gamepad.def"));
    ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
    ASSERT_TRUE(ToolMakeSampleCsd(dirs_.Fs()));
    // The sample's wide screen, which passes the board's status check.
    // Trace lines on: power-on's steps show that it moves on.
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def", "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                                                     "\", DIP_SWITCHES = 96, TEST_TRACE = 1 ),\n"));
    const std::string suppressions = std::string(testkit::SourceDir()) + "/tests/support/lsan.supp";
    // One idle run to SIGTERM; its exit status and output.
    auto idleRun = [&](int* status, std::string* output) {
        ChildProcess game;
        ASSERT_TRUE(game.Start(testkit::GameExecutable(), {}, dirs_.Run(),
                               {"ASAN_OPTIONS=detect_leaks=1", "LSAN_OPTIONS=suppressions=" + suppressions}, Output()));
        Window window = 0;
        XWindowAttributes attributes{};
        ASSERT_TRUE(WaitForWindow("TEST(CORAVEL)", &window, &attributes)) << ReadOutput();
        ASSERT_TRUE(WaitForSignalSetUp(game.Pid())) << ReadOutput();
        // Past power-on's bank step (banks, effect holders, the debug printer,
        // the overlay's sight) and its shader build (the settings it prints
        // last), however long a sanitizer build on a slow machine takes while
        // power-on moves on, and a few frames more.
        const std::string banksLoaded = "CABINETID";
        ASSERT_TRUE(testkit::WaitWhileMoving([&] { return ReadOutput().find(banksLoaded) != std::string::npos; },
                                             [&] { return testkit::FileSize(Output()); }, testkit::kGameStallMs,
                                             testkit::kGameProgressCeilingMs, [&] { return game.IsRunning(); }))
            << ReadOutput();
        sleep(2);
        ASSERT_TRUE(game.Signal(SIGTERM));
        ASSERT_TRUE(game.Wait(60000, status)) << ReadOutput();
        *output = ReadOutput();
    };
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(idleRun(&status, &output));
    // The leak checker's tracer cannot always stop the GL driver's threads at
    // exit; it then says it failed, which is no finding: the run is made
    // once more. A leak it reports fails at once.
    if (output.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
        output.find("leak of") == std::string::npos) {
        std::printf("the leak checker could not stop the process's threads; the idle run is made again\n");
        ASSERT_NO_FATAL_FAILURE(idleRun(&status, &output));
    }
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
    EXPECT_NE(output.find("MyApp::Finalize()\n"), std::string::npos) << output;
}

TEST_F(GameLaunchTest, WithoutADisplayTheLaunchEndsThroughItsTeardown) {
    int status = testkit::RunProgram(testkit::GameExecutable(), {}, dirs_.Run(), {"DISPLAY="}, Output(), 20000);
    EXPECT_EQ(status, 1);
    std::string output = ReadOutput();
    EXPECT_NE(output.find("XOpenDisplay():Can't open Display."), std::string::npos) << output;
    EXPECT_NE(output.find("the game window could not be made"), std::string::npos) << output;
    EXPECT_EQ(output.find("MyApp::Initialize()"), std::string::npos) << output;
    EXPECT_TRUE(testkit::FileExists(Marker()));
}

TEST_F(GameLaunchTest, AMarkerThatCannotBeWrittenIsReported) {
    // A plain file where the marker's folder should be.
    ASSERT_TRUE(testkit::WriteFile(dirs_.Root() + "/tmp/dizereve", "in the way"));
    int status = testkit::RunProgram(testkit::GameExecutable(), {}, dirs_.Run(), {"DISPLAY="}, Output(), 20000);
    EXPECT_EQ(status, 1);
    EXPECT_NE(ReadOutput().find("exit marker /tmp/dizereve/test not written"), std::string::npos) << ReadOutput();
}

TEST_F(GameLaunchTest, OnlyAnExactDashTStartsTheTestProgram) {
    // The test program: without a display it tears down, leaves the marker
    // and answers 1, saying its screen could not be made.
    EXPECT_EQ(
        testkit::RunProgram(testkit::GameExecutable(), {"-t", "anything"}, dirs_.Run(), {"DISPLAY="}, Output(), 20000),
        1);
    EXPECT_NE(ReadOutput().find("the test screen could not be made"), std::string::npos) << ReadOutput();
    EXPECT_EQ(ReadOutput().find("the game window could not be made"), std::string::npos) << ReadOutput();
    EXPECT_TRUE(testkit::FileExists(Marker()));
    std::remove(Marker().c_str());
    // Any other first argument starts the game (here it fails for want of a
    // display and writes the marker).
    for (const char* arg : {"-T", "--t", "t"}) {
        EXPECT_EQ(testkit::RunProgram(testkit::GameExecutable(), {arg}, dirs_.Run(), {"DISPLAY="}, Output(), 20000), 1)
            << arg;
        EXPECT_TRUE(testkit::FileExists(Marker())) << arg;
        std::remove(Marker().c_str());
    }
}

}  // namespace
