// Preloaded into a running game (LD_PRELOAD) to time its frames without a
// change to the game; each file is written only when its variable names it.
// - SWAP_CLOCK_LOG (scripts/frame-pacing): after every glXSwapBuffers a line
//   "<monotonic us> <calling thread's cpu us> <process cpu us>", so a script
//   can take the frame periods, the main thread's share and the driver
//   threads' share of a stretch of play. Lines go out in blocks so the log
//   costs the frame next to nothing.
// - SWAP_STAMP_FILE (scripts/measure-start): before every swap a line
//   "<seconds>.<nanoseconds>" of CLOCK_REALTIME (a shell sets it beside
//   `date +%s.%N`), one write per line so that a start that hangs still
//   shows its last frame.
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

int StampFile() {
    static const int fd = [] {
        const char* path = std::getenv("SWAP_STAMP_FILE");
        return path != nullptr && *path != 0 ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void Stamp() {
    const int fd = StampFile();
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    // A failed stamp must not stop the swap.
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
    }
}

Log& TheLog() {
    static Log log;
    return log;
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static SwapFn next = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    Stamp();
    if (next != nullptr) next(display, drawable);
    TheLog().Line(Usec(CLOCK_MONOTONIC), Usec(CLOCK_THREAD_CPUTIME_ID), Usec(CLOCK_PROCESS_CPUTIME_ID));
}
