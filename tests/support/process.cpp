#include "tests/support/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testkit {

namespace {

// The pause between two looks of a wait at a game: a game on its leash that
// has run kLeashFrames ahead waits for the next look, so the looks set how
// fast it may go (at 5 ms, 1,200 frames a second: a game that draws no
// picture is not held back). Each look reads only what the log gained.
constexpr useconds_t kLookIntervalUs = 5000;

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& c : changes) {
            if (c.substr(0, c.find('=')) == name) replaced = true;
        }
        if (!replaced) {
            // A sanitized child runs without the leak check at exit, unless
            // the test names its own ASAN_OPTIONS: a leak check of a whole
            // program that drives Mesa's threads is slow and, at exit, at
            // the mercy of those threads. Address and undefined-behaviour
            // checks stay on; the leak check covers our code in every
            // in-process test.
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":detect_leaks=0";
            merged.push_back(entry);
        }
    }
    for (const auto& c : changes) merged.push_back(c);
    return merged;
}

int64_t NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (m_Pid > 0) {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& env,
                         const std::string& outputPath) {
    std::vector<std::string> argStore;
    argStore.push_back(program);
    for (const auto& a : args) argStore.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = MergedEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // A leash left by an earlier game of this log would hold the new one.
    if (!outputPath.empty()) unlink(FrameLeashPath(outputPath).c_str());
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A test killed outright runs no destructor: its game would play on
        // (or wait on its leash) with nobody to end it. The child ends with
        // the test, also when the test went before this line.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        if (chdir(workingDir.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    m_Pid = pid;
    m_OutputPath = outputPath;
    m_Ended = false;
    m_Status = -1;
    return true;
}

bool ChildProcess::Signal(int signal) { return m_Pid > 0 && kill(m_Pid, signal) == 0; }

bool ChildProcess::Reap(int options) {
    if (m_Pid <= 0) return false;
    int raw = 0;
    const pid_t done = waitpid(m_Pid, &raw, options);
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    // A child that cannot be waited for any more has ended too (status -1).
    m_Pid = -1;
    m_Ended = true;
    m_Status = done < 0 ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

bool ChildProcess::Wait(int timeoutMs, int* status) {
    const int64_t deadline = NowMs() + timeoutMs;
    long followed = -1;
    // A child that IsRunning found ended keeps its status for Wait.
    while (!m_Ended) {
        if (m_Pid <= 0) return false;
        if (Reap(WNOHANG)) break;
        if (NowMs() >= deadline) return false;
        // A game on the leash must run on to reach its end.
        const long clock = m_OutputPath.empty() ? -1 : GameClock(m_OutputPath);
        if (clock > followed) FollowLeash(m_OutputPath, followed = clock);
        usleep(10000);
    }
    if (status) *status = m_Status;
    return true;
}

bool ChildProcess::WaitToEnd(int* status) { return Wait(TestTimeLeftMs(), status); }

bool ChildProcess::IsRunning() { return m_Pid > 0 && !Reap(WNOHANG); }

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workingDir,
               const std::vector<std::string>& env, const std::string& outputPath, int timeoutMs) {
    ChildProcess child;
    if (!child.Start(program, args, workingDir, env, outputPath)) return -1;
    int status = -1;
    if (!child.Wait(timeoutMs, &status)) return -1;
    return status;
}

namespace {

const auto g_ProgramStart = std::chrono::steady_clock::now();
// The teardown after a wait that gave up: the game's end (20 s at most) and
// a sanitizer's report.
constexpr int kTeardownMarginMs = 60000;

}  // namespace

int TestTimeLeftMs() {
    const char* text = std::getenv("GAME_TEST_TIMEOUT");
    const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    if (seconds <= 0) return std::numeric_limits<int>::max();
    const auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_ProgramStart)
            .count();
    return int(std::max<long long>(0, seconds * 1000LL - kTeardownMarginMs - used));
}

bool WaitWhileMoving(const std::function<bool()>& done, const std::function<size_t()>& progress, int stallMs,
                     int ceilingMs, const std::function<bool()>& alive) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const int budgetMs = std::min(ceilingMs, TestTimeLeftMs());
    auto moved = start;
    size_t last = progress();
    while (!done()) {
        const auto now = Clock::now();
        const size_t seen = progress();
        if (seen != last) {
            last = seen;
            moved = now;
        }
        const char* why = nullptr;
        if (now - moved > std::chrono::milliseconds(stallMs))
            why = "the game stood still";
        else if (now - start > std::chrono::milliseconds(budgetMs))
            why = budgetMs < ceilingMs ? "the test's time is up" : "the wait's ceiling passed";
        else if (alive && !alive())
            why = "the game has ended";
        if (why != nullptr) {
            if (done()) return true;
            std::fprintf(stderr, "WaitWhileMoving gave up after %.1f s: %s\n",
                         std::chrono::duration<double>(now - start).count(), why);
            return false;
        }
        usleep(kLookIntervalUs);
    }
    return true;
}

bool WaitWhileMoving(const std::function<bool()>& done, const std::string& logPath, int stallMs, int ceilingMs,
                     const std::function<bool()>& alive) {
    return WaitWhileMoving(
        done,
        [&logPath] {
            FollowGameClock(logPath);
            return FileSize(logPath);
        },
        stallMs, ceilingMs, alive);
}

size_t FileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? size_t(info.st_size) : 0;
}

std::string FrameLeashPath(const std::string& logPath) { return logPath + ".leash"; }

std::string FrameLeashKey(const std::string& logPath) {
    return "TEST_FRAME_LEASH = \"" + FrameLeashPath(logPath) + "\"";
}

void WriteLeash(const std::string& leashPath, long lastFrame) {
    // Written whole under another name and renamed, so that the game never
    // reads half a number.
    const std::string part = leashPath + ".part";
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::string text = std::to_string(lastFrame) + "\n";
    const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (written) rename(part.c_str(), leashPath.c_str());
}

void FollowLeash(const std::string& logPath, long clock) { WriteLeash(FrameLeashPath(logPath), clock + kLeashFrames); }

long FollowGameClock(const std::string& logPath) {
    const long clock = GameClock(logPath);
    if (clock >= 0) FollowLeash(logPath, clock);
    return clock;
}

namespace {

// "trace fighter N aim|head|sight ..." and "trace object N aim|sight ...".
bool IsTracedPoint(const std::string& line) {
    for (const char* kind : {"trace fighter ", "trace object "}) {
        const size_t length = std::strlen(kind);
        if (line.compare(0, length, kind) != 0) continue;
        const size_t word = line.find(' ', length);
        if (word == std::string::npos) return false;
        for (const char* point : {" aim ", " head ", " sight "})
            if (line.compare(word, std::strlen(point), point) == 0) return true;
    }
    return false;
}

}  // namespace

std::string LastTraceLines(const std::string& log, size_t count) {
    constexpr size_t kPoints = 4;
    std::vector<std::string> steps, points;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 6, "trace ") != 0) continue;
        (IsTracedPoint(line) ? points : steps).push_back(line);
    }
    std::string text;
    for (size_t i = steps.size() > count ? steps.size() - count : 0; i < steps.size(); ++i) text += steps[i] + "\n";
    if (!points.empty()) text += "last traced points:\n";
    for (size_t i = points.size() > kPoints ? points.size() - kPoints : 0; i < points.size(); ++i)
        text += points[i] + "\n";
    return text;
}

const std::string& GrowingFile::Text() {
    const int fd = open(m_Path.c_str(), O_RDONLY);
    if (fd < 0) return m_Text;
    struct stat info;
    if (fstat(fd, &info) == 0) {
        if (size_t(info.st_size) < m_Text.size()) m_Text.clear();
        const size_t from = m_Text.size();
        if (size_t(info.st_size) > from) {
            m_Text.resize(size_t(info.st_size));
            const ssize_t got = pread(fd, m_Text.data() + from, m_Text.size() - from, off_t(from));
            m_Text.resize(from + (got > 0 ? size_t(got) : 0));
        }
    }
    close(fd);
    return m_Text;
}

long GameClock(const std::string& logPath) {
    // The tail holds many frames' lines, so the last whole clock line is in it.
    constexpr long kTail = 16384;
    const int fd = open(logPath.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    struct stat info;
    std::string tail;
    if (fstat(fd, &info) == 0) {
        const off_t from = std::max<off_t>(0, info.st_size - kTail);
        tail.resize(size_t(info.st_size - from));
        const ssize_t got = pread(fd, tail.data(), tail.size(), from);
        tail.resize(got > 0 ? size_t(got) : 0);
    }
    close(fd);
    // A line still being written has no end yet: only ended lines count.
    for (size_t end = tail.rfind('\n'); end != std::string::npos && end > 0; end = tail.rfind('\n', end - 1)) {
        const size_t start = tail.rfind('\n', end - 1);
        const size_t at = start == std::string::npos ? 0 : start + 1;
        if (tail.compare(at, 6, "clock ") == 0) {
            return std::strtol(tail.c_str() + at + 6, nullptr, 10);
        }
        if (start == std::string::npos) break;
    }
    return -1;
}

bool WaitFrames(const std::function<bool()>& done, const std::function<long()>& clock, long frames,
                const std::function<void()>& act, const std::function<bool()>& alive, int stallMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const int budgetMs = TestTimeLeftMs();
    long first = clock(), last = first;
    auto moved = start;
    while (!done()) {
        const auto now = Clock::now();
        const long seen = clock();
        if (first < 0) first = seen;
        if (seen != last) {
            last = seen;
            moved = now;
        }
        const char* why = nullptr;
        if (frames >= 0 && first >= 0 && seen - first > frames)
            why = "its frames have passed";
        else if (now - moved > std::chrono::milliseconds(stallMs))
            why = "the game's clock stood still";
        else if (now - start > std::chrono::milliseconds(budgetMs))
            why = "the test's time is up";
        else if (alive && !alive())
            why = "the game has ended";
        if (why != nullptr) {
            if (done()) return true;
            std::fprintf(stderr, "WaitFrames gave up after %ld of %ld frames (%.1f s): %s\n",
                         first >= 0 ? seen - first : 0, frames, std::chrono::duration<double>(now - start).count(),
                         why);
            return false;
        }
        if (act) act();
        usleep(kLookIntervalUs);
    }
    return true;
}

bool WaitFrames(const std::function<bool()>& done, const std::string& logPath, long frames,
                const std::function<void()>& act, const std::function<bool()>& alive, int stallMs) {
    return WaitFrames(
        done, [&logPath] { return FollowGameClock(logPath); }, frames, act, alive, stallMs);
}

}  // namespace testkit
