// The real game program, started in its own run folder against the test's
// own Xvfb: window, signals, teardown and the exit marker.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/x_windows.h"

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

class GameLaunchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            testkit::WriteFile(dirs_.Nvram() + "/board.def", "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() + "\" ),\n"));
    }
    bool StartGame(ChildProcess* game) { return game->Start(GAME_EXECUTABLE, {}, dirs_.Run(), {}, Output()); }
    std::string Output() const { return dirs_.Base() + "/game.log"; }
    std::string ReadOutput() const {
        std::string text;
        testkit::ReadFile(Output(), &text);
        return text;
    }
    std::string Marker() const { return dirs_.Root() + "/tmp/dizereve/test"; }

    TempDirs dirs_;
};

// Polls the process's ignored-signal mask until SIGHUP is in it.
bool WaitForIgnoredHangup(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::string status;
        if (testkit::ReadFile("/proc/" + std::to_string(pid) + "/status", &status)) {
            const size_t at = status.find("SigIgn:");
            if (at != std::string::npos) {
                const unsigned long long mask = std::stoull(status.substr(at + 7), nullptr, 16);
                if (mask & (1ull << (SIGHUP - 1))) return true;
            }
        }
        usleep(50000);
    }
    return false;
}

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

        // SIGHUP is ignored once the initialisation has set the handlers; the
        // window shows before that.
        ASSERT_TRUE(WaitForIgnoredHangup(game.Pid())) << ReadOutput();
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

TEST_F(GameLaunchTest, WithoutADisplayTheLaunchEndsThroughItsTeardown) {
    int status = testkit::RunProgram(GAME_EXECUTABLE, {}, dirs_.Run(), {"DISPLAY="}, Output(), 20000);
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
    int status = testkit::RunProgram(GAME_EXECUTABLE, {}, dirs_.Run(), {"DISPLAY="}, Output(), 20000);
    EXPECT_EQ(status, 1);
    EXPECT_NE(ReadOutput().find("exit marker /tmp/dizereve/test not written"), std::string::npos) << ReadOutput();
}

TEST_F(GameLaunchTest, OnlyAnExactDashTStartsTheTestProgram) {
    EXPECT_EQ(testkit::RunProgram(GAME_EXECUTABLE, {"-t", "anything"}, dirs_.Run(), {"DISPLAY="}, Output(), 20000), 2);
    EXPECT_NE(ReadOutput().find("operator test mode is not built yet"), std::string::npos) << ReadOutput();
    EXPECT_FALSE(testkit::FileExists(Marker()));
    // Any other first argument starts the game (here it fails for want of a
    // display and writes the marker).
    for (const char* arg : {"-T", "--t", "t"}) {
        EXPECT_EQ(testkit::RunProgram(GAME_EXECUTABLE, {arg}, dirs_.Run(), {"DISPLAY="}, Output(), 20000), 1) << arg;
        EXPECT_TRUE(testkit::FileExists(Marker())) << arg;
        std::remove(Marker().c_str());
    }
}

}  // namespace
