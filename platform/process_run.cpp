#include "platform/process_run.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int PlatformRunProgram(const char* const* argv) {
    if (argv == nullptr || argv[0] == nullptr) return -1;
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, 0) == pid) break;
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
