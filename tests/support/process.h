#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testkit {

// A child program started for a test, with its own working folder and
// environment changes; its standard error (and output) go to a file.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // env entries are "NAME=value" (set) or "NAME=" (empty) applied over the
    // test's environment. An inherited ASAN_OPTIONS gets "detect_leaks=0"
    // added; one given in env is taken as it is (a test that checks the
    // child's leaks). Output goes to outputPath. Returns false on failure.
    // The child gets SIGTERM when the thread that started it ends (the
    // test's program killed outright, say), so that no game outlives its
    // test: start children from a thread that lives as long as they do.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
               const std::vector<std::string>& env, const std::string& outputPath);
    bool Signal(int signal);
    // Waits up to the timeout; true when the child ended, with its exit code
    // (or 128 + signal number) in *status, also when IsRunning saw the end
    // first. A game on its output's leash (FrameLeashPath) is followed while
    // waited for (FollowGameClock), so that it can reach its end.
    bool Wait(int timeoutMs, int* status);
    // Waits for the end as long as the test may (TestTimeLeftMs): a game
    // told to end takes long to tear down on a busy machine, so no clock of
    // its own decides. True when the child ended.
    bool WaitToEnd(int* status);
    bool IsRunning();
    pid_t Pid() const { return m_Pid; }

private:
    // Takes the child's end when it has come; true then.
    bool Reap(int options);

    pid_t m_Pid = -1;
    std::string m_OutputPath;
    bool m_Ended = false;
    int m_Status = -1;
};

// Runs a program to its end (killed after the timeout); returns its status,
// or -1 when it could not be run or did not end in time.
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
               const std::vector<std::string>& env, const std::string& outputPath, int timeoutMs);

// How long a running game may go without a new log line before a test calls
// it stuck: power-on's longest frame (the bank frame) on a slow two-core
// machine with a sanitizer build fits in it with room to spare.
constexpr int kGameStallMs = 180000;
// The outer limit of a wait on a game that keeps moving (a start with an
// empty shader cache on two busy cores takes many minutes): none of its
// own, only the test's time (TestTimeLeftMs, which keeps a margin below the
// ctest timeout so that a game that never gets there fails with the test's
// own message rather than a kill).
constexpr int kGameProgressCeilingMs = std::numeric_limits<int>::max();
static_assert(kGameStallMs < kGameProgressCeilingMs);

// What is left of the ctest timeout of the running test program
// (GAME_TEST_TIMEOUT, seconds, which tests/CMakeLists.txt gives every test
// with its timeout), counted from the program's start, less a margin for the
// test's teardown; a large number when no timeout is given.
int TestTimeLeftMs();

// Waits until `done` holds while a game moves on: `progress` (the size of
// its log with trace lines on, say) must change at least every `stallMs`.
// False when it stands still that long, when `alive` (if given) turns
// false, after `ceilingMs`, or when the test's time (TestTimeLeftMs) is up;
// `done` is asked once more before a false, and the reason for a false is
// printed on standard error.
bool WaitWhileMoving(const std::function<bool()>& done, const std::function<size_t()>& progress,
                     int stallMs = kGameStallMs, int ceilingMs = kGameProgressCeilingMs,
                     const std::function<bool()>& alive = nullptr);
// The same with the size of the game's log as its progress, following the
// game's leash at each look (FollowGameClock).
bool WaitWhileMoving(const std::function<bool()>& done, const std::string& logPath, int stallMs = kGameStallMs,
                     int ceilingMs = kGameProgressCeilingMs, const std::function<bool()>& alive = nullptr);

// The size of a file, 0 when it cannot be read (a game's log).
size_t FileSize(const std::string& path);

// The text of a file that grows at its end (a running game's log), read on
// from where the last look ended, so that a test looking at it every few
// milliseconds reads each byte once. A file that has become shorter (a new
// game started with the same log) is read again from its start.
class GrowingFile {
public:
    explicit GrowingFile(std::string path) : m_Path(std::move(path)) {}
    // The whole text so far.
    const std::string& Text();
    // Forgets what was read: the next look reads from the start (call it
    // when a new program starts writing the file).
    void Restart() { m_Text.clear(); }

private:
    std::string m_Path;
    std::string m_Text;
};

// The game's last trace lines from its log text, for the message of a step
// that stuck: the last `count` lines that mark a step (a state, a scene, an
// entry window...), then the last few of the points traced every sixth frame
// (a fighter's or an object's aim, head and sight), which would otherwise
// hide where the game stands.
std::string LastTraceLines(const std::string& log, size_t count = 16);

// The game's clock (board.def's TEST_FRAME_CLOCK = 1): its time in frames
// of 1/60 s from the last "clock N" line of its log, read from the log's
// tail; -1 before the first. Tests pace on it rather than on wall-clock
// seconds: on a loaded machine the game's frames come slowly and a step
// that takes it N frames takes N frames whatever the load. Only reads: the
// game's leash stays where it is.
constexpr long kGameSecond = 60;  // frames
long GameClock(const std::string& logPath);

// The game's leash (board.def's TEST_FRAME_LEASH = "<FrameLeashPath>"): a
// game on it waits at the end of a frame while its clock is more than
// kLeashFrames past the last clock the test has followed in its log, so
// that what a test does on a line it has read lands within that many frames
// however slowly the test itself is run on a busy machine. The kit's waits
// on a game of a log (WaitFrames and WaitWhileMoving given the log,
// ChildProcess::Wait, CabinetInput's pauses on a following clock) follow it
// at each look; a test whose own loop acts on what it reads follows with
// FollowGameClock, and a reader that follows the log itself (the story
// player) calls FollowLeash with the clock it has read. A game started with
// that log (ChildProcess::Start) begins without a leash until the test's
// first follow; a game whose test has gone no longer waits on it.
constexpr long kLeashFrames = 6;
std::string FrameLeashPath(const std::string& logPath);
void FollowLeash(const std::string& logPath, long clock);
// Reads the game's clock (GameClock) and moves its leash on to it
// (FollowLeash); -1 before the first clock line, with the leash left as it
// is.
long FollowGameClock(const std::string& logPath);
// Writes a leash file: the game on it may end frames up to `lastFrame`.
void WriteLeash(const std::string& leashPath, long lastFrame);
// The board.def entry that puts the game of that log on the leash:
// `TEST_FRAME_LEASH = "<FrameLeashPath>"`.
std::string FrameLeashKey(const std::string& logPath);

// Waits until `done` holds for at most `frames` of the game's clock
// (`clock`, GameClock of its log, say) counted from the first reading;
// `act` runs between the looks (a press repeated until the game moves on).
// False when the frames have passed, when `alive` (if given) turns false,
// when the clock stands still for `stallMs` or when the test's time is up
// (TestTimeLeftMs); `done` is asked once more before a false. A negative
// `frames` waits on until one of the others.
bool WaitFrames(const std::function<bool()>& done, const std::function<long()>& clock, long frames,
                const std::function<void()>& act = nullptr, const std::function<bool()>& alive = nullptr,
                int stallMs = kGameStallMs);
// The same on the clock of the game writing that log, following its leash
// at each look (FollowGameClock): a game on the leash runs on while waited
// for, whatever `done` reads.
bool WaitFrames(const std::function<bool()>& done, const std::string& logPath, long frames,
                const std::function<void()>& act = nullptr, const std::function<bool()>& alive = nullptr,
                int stallMs = kGameStallMs);

}  // namespace testkit
