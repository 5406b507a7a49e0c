// Preloaded into a running game (LD_PRELOAD) by scripts/frame-pacing: one
// line per glXSwapBuffers in the file named by SWAP_CLOCK_LOG, "<monotonic
// us> <calling thread's cpu us> <process cpu us>", so a script can take the
// frame periods, the main thread's share and the driver threads' share of a
// stretch of play without a change to the game. Lines go out in blocks so
// the log costs the frame next to nothing.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using SwapFn = void (*)(Display*, GLXDrawable);

long long Usec(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct Log {
    int fd = -1;
    char buffer[8192];
    size_t used = 0;
    Log() {
        const char* path = std::getenv("SWAP_CLOCK_LOG");
        if (path != nullptr && *path != '\0') fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ~Log() { Flush(); }
    void Flush() {
        size_t done = 0;
        while (fd >= 0 && done < used) {
            const ssize_t n = write(fd, buffer + done, used - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        used = 0;
    }
    void Line(long long now, long long thread, long long process) {
        if (fd < 0) return;
        if (used + 64 > sizeof buffer) Flush();
        used += static_cast<size_t>(
            std::snprintf(buffer + used, sizeof buffer - used, "%lld %lld %lld\n", now, thread, process));
        // A reader polls the file while the game runs: a block at most every
        // 16 frames.
        if (++lines % 16 == 0) Flush();
    }
    unsigned lines = 0;
};

Log& TheLog() {
    static Log log;
    return log;
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static SwapFn next = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (next != nullptr) next(display, drawable);
    TheLog().Line(Usec(CLOCK_MONOTONIC), Usec(CLOCK_THREAD_CPUTIME_ID), Usec(CLOCK_PROCESS_CPUTIME_ID));
}
