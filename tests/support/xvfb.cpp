#include "tests/support/xvfb.h"

#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

    // Xvfb must not outlive the test program: a sanitizer that stops the
    // program at once runs no destructor, and a server left holding the
    // program's output would keep ctest waiting until its timeout. So the
    // server dies with its parent and never shares the program's output.
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        std::perror("xvfb: cannot start Xvfb");
        close(fds[0]);
        return false;
    }

    // On a busy machine the server takes many seconds to come up: wait while
    // it runs, as long as the test may (no clock of its own decides).
    std::string number;
    bool ended = false;
    pollfd pfd{fds[0], POLLIN, 0};
    for (;;) {
        int ready = poll(&pfd, 1, 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                ended = true;
                break;
            }
            if (TestTimeLeftMs() <= 0) break;
            continue;
        }
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        std::fprintf(stderr, "xvfb: Xvfb did not report a display number%s\n",
                     ended ? " (it ended)" : " within the test's time");
        if (!ended) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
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
