// The real game program, started in its own run folder against the test's
// own Xvfb: window, signals, teardown and the exit marker.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dirs.h"
#include "tests/support/x_windows.h"

#include <X11/Xutil.h>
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
    bool ok = testkit::WaitForWindow(display, name, testkit::kUntilTheTestsTimeIsUp, found, attributes);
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

// The names of a process's threads ("name/tid"), empty when it is gone.
std::vector<std::string> ThreadNames(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name + "/" + entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsZombieOrGone(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    return true;
}

// The leak checker's own lines in a run's output.
std::string LeakCheckerLines(const std::string& output) {
    std::istringstream in(output);
    std::string lines;
    for (std::string line; std::getline(in, line);)
        if (line.find("LeakSanitizer") != std::string::npos || line.find("Tracer") != std::string::npos ||
            line.find("HINT") != std::string::npos || line.find("StopTheWorld") != std::string::npos)
            lines += line + "\n";
    return lines;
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
        ASSERT_TRUE(game.WaitToEnd(&status)) << ReadOutput();
        EXPECT_EQ(status, 0) << ReadOutput();
        std::string output = ReadOutput();
        EXPECT_NE(output.find("MyApp::Initialize()\n"), std::string::npos) << output;
        EXPECT_NE(output.find("MyApp::Finalize()\n"), std::string::npos) << output;
        EXPECT_TRUE(testkit::FileExists(Marker()));
    }
}

// A test killed outright runs no destructor to end its game: the game must
// end by itself, also while it holds on a leash that its test will never
// move again. A stand-in test (a child of this one) starts the game with
// the kit, on a leash that holds it at its first frame, and is killed with
// SIGKILL once the game holds there; the game then ends through its
// teardown.
TEST_F(GameLaunchTest, AGameHeldOnTheLeashEndsWhenItsTestIsKilled) {
    const std::string leash = dirs_.Base() + "/held.leash";
    testkit::WriteLeash(leash, 0);
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def", "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                                                     "\", TEST_FRAME_CLOCK = 1, TEST_FRAME_LEASH = \"" +
                                                                     leash + "\" ),\n"));
    // The stand-in and, once orphaned, the game are this process's to reap
    // (and to kill should the test stop early).
    struct Processes {
        int report[2] = {-1, -1};
        pid_t standIn = -1, game = -1;
        int subreaper = 0;
        ~Processes() {
            for (pid_t pid : {standIn, game}) {
                if (pid <= 0) continue;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            for (int fd : report)
                if (fd >= 0) close(fd);
            prctl(PR_SET_CHILD_SUBREAPER, subreaper);
        }
    } p;
    prctl(PR_GET_CHILD_SUBREAPER, &p.subreaper);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_EQ(pipe(p.report), 0);
    p.standIn = fork();
    ASSERT_GE(p.standIn, 0);
    if (p.standIn == 0) {
        close(p.report[0]);
        // Never destroyed: the stand-in is killed.
        auto* game = new ChildProcess;
        const pid_t pid = StartGame(game) ? game->Pid() : -1;
        if (write(p.report[1], &pid, sizeof pid) != ssize_t(sizeof pid)) _exit(1);
        for (;;) pause();
    }
    close(p.report[1]);
    p.report[1] = -1;
    ASSERT_EQ(read(p.report[0], &p.game, sizeof p.game), ssize_t(sizeof p.game));
    ASSERT_GT(p.game, 0);
    // Held: the first clock line past the leash is out.
    const auto held = [&] {
        const std::string output = ReadOutput();
        for (size_t at = output.find("clock "); at != std::string::npos; at = output.find("clock ", at + 1))
            if ((at == 0 || output[at - 1] == '\n') && std::strtol(output.c_str() + at + 6, nullptr, 10) > 0)
                return true;
        return false;
    };
    ASSERT_TRUE(testkit::WaitWhileMoving(
        held, [&] { return testkit::FileSize(Output()); }, testkit::kGameStallMs, testkit::kGameProgressCeilingMs,
        [&] { return !IsZombieOrGone(p.game); }))
        << ReadOutput();
    ASSERT_TRUE(WaitForSignalSetUp(p.game)) << ReadOutput();

    ASSERT_EQ(kill(p.standIn, SIGKILL), 0);
    ASSERT_EQ(waitpid(p.standIn, nullptr, 0), p.standIn);
    p.standIn = -1;
    int status = -1;
    const auto ended = [&] {
        int raw = 0;
        if (waitpid(p.game, &raw, WNOHANG) != p.game) return false;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        p.game = -1;
        return true;
    };
    // It ends within a few of its frames: one still on the leash stands
    // still, one let off it but left running plays on.
    EXPECT_TRUE(testkit::WaitFrames(
        ended, [&] { return testkit::GameClock(Output()); }, 2 * testkit::kGameSecond))
        << ReadOutput();
    EXPECT_EQ(status, 0) << ReadOutput();
    const std::string output = ReadOutput();
    EXPECT_NE(output.find("MyApp::Finalize()\n"), std::string::npos) << output;
    // The game named its test keys once, as it read them.
    const std::string named = "board: test settings in force: TEST_FRAME_CLOCK=1 TEST_FRAME_LEASH=\"" + leash + "\"\n";
    const size_t at = output.find(named);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("test settings in force", at + named.size()), std::string::npos) << output;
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
    // Trace lines on: power-on's steps show that it moves on; the clock
    // lines count the frames after it.
    ASSERT_TRUE(testkit::WriteFile(dirs_.Nvram() + "/board.def",
                                   "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() +
                                       "\", DIP_SWITCHES = 96, TEST_TRACE = 1, TEST_FRAME_CLOCK = 1 ),\n"));
    const std::string suppressions = std::string(testkit::SourceDir()) + "/tests/support/lsan.supp";
    // One idle run to SIGTERM; its exit status, output and the threads
    // still alive once the game's teardown is done (the leak checker runs
    // then and must stop each of them).
    auto idleRun = [&](int* status, std::string* output, std::vector<std::string>* threadsAtExit) {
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
        const auto clock = [&] { return testkit::GameClock(Output()); };
        const long from = clock();
        testkit::WaitFrames([&] { return from >= 0 && clock() - from >= 2 * testkit::kGameSecond; }, clock, -1);
        ASSERT_TRUE(game.Signal(SIGTERM));
        threadsAtExit->clear();
        for (int look = 0; look < 12000 && !IsZombieOrGone(game.Pid()); ++look) {
            if (ReadOutput().find("MyApp::Finalize()\n") != std::string::npos) {
                std::vector<std::string> names = ThreadNames(game.Pid());
                if (names.size() > threadsAtExit->size()) *threadsAtExit = std::move(names);
            }
            usleep(5000);
        }
        ASSERT_TRUE(game.WaitToEnd(status)) << ReadOutput();
        *output = ReadOutput();
    };
    auto printThreads = [](const std::vector<std::string>& names) {
        std::string list;
        for (const std::string& name : names) list += " " + name;
        std::printf("threads alive at exit:%s\n", list.empty() ? " (not seen)" : list.c_str());
        return list;
    };
    int status = -1;
    std::string output;
    std::vector<std::string> threads;
    ASSERT_NO_FATAL_FAILURE(idleRun(&status, &output, &threads));
    const std::string firstThreads = printThreads(threads);
    // No build worker is left: they end before the CABINETID line.
    for (const std::string& name : threads) EXPECT_EQ(name.find("shader"), std::string::npos) << name;
    // The leak checker's tracer cannot always stop the GL driver's threads at
    // exit; it then says it failed, which is no finding: the run is made
    // once more, and the re-run is recorded (a test property, and a ctest
    // measurement) with the checker's own message. A leak it reports fails
    // at once.
    if (output.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
        output.find("leak of") == std::string::npos) {
        const std::string message = LeakCheckerLines(output);
        std::printf(
            "the leak checker could not stop the process's threads; the idle run is made again.\n"
            "its message:\n%s",
            message.c_str());
        RecordProperty("leak_check_rerun", message + "threads:" + firstThreads);
        std::printf("<DartMeasurement name=\"leak_check_rerun\" type=\"text/string\">1</DartMeasurement>\n");
        ASSERT_NO_FATAL_FAILURE(idleRun(&status, &output, &threads));
        printThreads(threads);
    }
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
    EXPECT_NE(output.find("MyApp::Finalize()\n"), std::string::npos) << output;
}

// A hash of a window's pixels, 0 when it cannot be read.
size_t WindowPixelsHash(Display* display, Window window, int width, int height) {
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const size_t hash = std::hash<std::string_view>()(
        std::string_view(image->data, size_t(image->bytes_per_line) * size_t(image->height)));
    XDestroyImage(image);
    return hash;
}

// Power-on with its shader build workers held or turned off (board.def):
// either way it reaches the CABINETID line, the log says once why the game
// builds the programs itself, and the screen stays alive: the power-on text
// keeps changing while the workers are waited for (the held job keeps them
// from finishing for the 5 s before they are given up). With the workers
// off no build worker thread ever runs.
TEST_F(GameLaunchTest, PowerOnGoesOnPastAStuckShaderWorkerAndWithoutWorkers) {
    ASSERT_TRUE(ToolMakeSampleTree(dirs_.Base()));
    ASSERT_TRUE(ToolWriteSampleGamepadDef(dirs_.Fs() + "/test/gamepad.def"));
    ASSERT_TRUE(ToolMakeSampleBanks(dirs_.Fs()));
    ASSERT_TRUE(ToolMakeSampleCsd(dirs_.Fs()));
    const struct {
        const char* key;
        const char* line;  // said once
        bool workersSeen;
    } cases[] = {
        {"TEST_SHADER_HOLD_JOB = 3",
         "SHADER BUILD: no build worker finished a program for 5 s; the workers are stopped and the main context "
         "builds the rest",
         true},
        {"SHADER_BUILD_WORKERS = 0", "SHADER BUILD: no build workers; the main context builds every program", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(testkit::WriteFile(
            dirs_.Nvram() + "/board.def",
            "BOARD ( SYSTEM_ROOT = \"" + dirs_.Root() + "\", DIP_SWITCHES = 96, TEST_TRACE = 1, " + c.key + " ),\n"));
        ChildProcess game;
        ASSERT_TRUE(StartGame(&game));
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        Window window = 0;
        XWindowAttributes attributes{};
        ASSERT_TRUE(testkit::WaitForWindow(display, "TEST(CORAVEL)", testkit::kUntilTheTestsTimeIsUp, &window,
                                           &attributes, [&] { return game.IsRunning(); }))
            << ReadOutput();
        // From the shader build's first wait to the CABINETID line: how
        // often the window's pixels changed, and whether a worker ran.
        int changes = 0;
        size_t last = 0;
        bool workerSeen = false;
        const bool reached = testkit::WaitWhileMoving(
            [&] {
                const std::string output = ReadOutput();
                for (const std::string& name : ThreadNames(game.Pid()))
                    if (name.rfind("shader-build/", 0) == 0) workerSeen = true;
                if (output.find("trace power on step 5") != std::string::npos &&
                    output.find(c.line) == std::string::npos) {
                    const size_t hash = WindowPixelsHash(display, window, attributes.width, attributes.height);
                    if (hash != 0 && hash != last) ++changes;
                    last = hash;
                }
                return output.find("CABINETID") != std::string::npos;
            },
            [&] { return testkit::FileSize(Output()); }, testkit::kGameStallMs, testkit::kGameProgressCeilingMs,
            [&] { return game.IsRunning(); });
        XCloseDisplay(display);
        const std::string output = ReadOutput();
        ASSERT_TRUE(reached) << output;
        const size_t at = output.find(c.line);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(c.line, at + 1), std::string::npos) << "said once";
        EXPECT_LT(at, output.find("CABINETID"));
        EXPECT_EQ(workerSeen, c.workersSeen);
        if (c.workersSeen) {
            std::printf("the power-on screen changed %d times while the held worker was waited for\n", changes);
            EXPECT_GE(changes, 5) << "the screen stood still";
        }
        ASSERT_TRUE(game.Signal(SIGTERM));
        int status = -1;
        ASSERT_TRUE(game.WaitToEnd(&status)) << ReadOutput();
        EXPECT_EQ(status, 0) << ReadOutput();
    }
}

TEST_F(GameLaunchTest, WithoutADisplayTheLaunchEndsThroughItsTeardown) {
    int status = testkit::RunProgram(testkit::GameExecutable(), {}, dirs_.Run(), {"DISPLAY="}, Output(),
                                     testkit::TestTimeLeftMs());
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
    int status = testkit::RunProgram(testkit::GameExecutable(), {}, dirs_.Run(), {"DISPLAY="}, Output(),
                                     testkit::TestTimeLeftMs());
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
