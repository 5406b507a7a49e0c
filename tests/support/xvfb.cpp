#include "tests/support/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testkit {

Xvfb::~Xvfb() { Stop(); }

bool Xvfb::Start(int width, int height, int depth) {
    if (m_Pid > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("xvfb: pipe");
        return false;
    }
    std::string fdText = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    std::vector<std::string> args = {"Xvfb",      "-displayfd", fdText,     "-screen",    "0",  screen,
                                     "-nolisten", "tcp",        "-noreset", "+extension", "GLX"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Keep Xvfb's own chatter out of test output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        std::fprintf(stderr, "xvfb: cannot start Xvfb: %s\n", std::strerror(rc));
        close(fds[0]);
        return false;
    }

    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    for (;;) {
        int ready = poll(&pfd, 1, 10000);
        if (ready <= 0) break;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "xvfb: Xvfb did not report a display number\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    m_Pid = pid;
    m_Display = ":" + number;
    setenv("DISPLAY", m_Display.c_str(), 1);
    return true;
}

void Xvfb::Stop() {
    if (m_Pid <= 0) return;
    kill(m_Pid, SIGTERM);
    int status = 0;
    while (waitpid(m_Pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_Pid = -1;
    m_Display.clear();
}

Xvfb& ProcessXvfb() {
    static Xvfb server;
    return server;
}

}  // namespace testkit
