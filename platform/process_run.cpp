/*
 * Runs a program and waits for its end, with or without catching its standard output. Both calls
 * check their arguments, offer the run to the hook and otherwise spawn the program with the
 * caller's environment; WaitStatus then turns its end into the returned status.
 */
#include "platform/process_run.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

extern char** environ;

namespace {

std::atomic<PlatformProgramHook> g_Hook{nullptr};
std::atomic<void*> g_HookUser{nullptr};

bool RunHook(const char* const* argv, std::string* output, int* status) {
    // The hook is loaded once, so the pointer that was tested is the one called even if it is
    // replaced meanwhile.
    PlatformProgramHook hook = g_Hook.load();
    if (!hook) return false;
    std::vector<std::string> args;
    for (const char* const* arg = argv; *arg; ++arg) args.emplace_back(*arg);
    *status = hook(g_HookUser.load(), args, output);
    return true;
}

int WaitStatus(pid_t pid) {
    int status = 0;
    for (;;) {
        // A signal handler may interrupt the wait; without the retry the child would stay unreaped
        // and its status be lost.
        if (waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void PlatformSetProgramHook(PlatformProgramHook hook, void* user) {
    // The user pointer goes in first, so that a run which finds the newly installed hook does not
    // hand it the previous user value.
    g_HookUser.store(user);
    g_Hook.store(hook);
}

int PlatformRunProgram(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    int hooked = 0;
    if (RunHook(argv, nullptr, &hooked)) return hooked;
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    return WaitStatus(pid);
}

int PlatformRunProgramOutput(const char* const* argv, std::string* output, size_t limit) {
    if (argv == nullptr || argv[0] == nullptr || output == nullptr) return -1;
    output->clear();
    int hooked = 0;
    if (RunHook(argv, output, &hooked)) {
        if (output->size() > limit) output->resize(limit);
        return hooked;
    }
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the duplicate made on
    // standard output does not inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // The text never grows past the limit, so this cannot wrap. With a limit of 5000, two
        // reads of 4096 keep 4096 and then 904 bytes.
        const size_t room = limit - output->size();
        output->append(buffer, static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room);
    }
    close(pipeFds[0]);
    return WaitStatus(pid);
}
