// Preloaded into a running game (LD_PRELOAD) to time its frames without a
// change to the game. When SWAP_CLOCK_LOG names a file, every
// glXSwapBuffers first appends a line to it:
//   "<seconds>.<microseconds> <calling thread's cpu us> <process cpu us>"
// the first field from CLOCK_REALTIME, so that a shell can set it beside
// `date +%s.%N` (scripts/measure-start) and a script can take frame periods
// and the main thread's and the driver threads' shares of a stretch of play
// (scripts/frame-pacing). One write a line: a start that hangs still shows
// its last frame, and a reader polling the file sees every frame so far.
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

int LogFile() {
    static const int fd = [] {
        const char* path = std::getenv("SWAP_CLOCK_LOG");
        return path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void Line() {
    const int fd = LogFile();
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%lld.%06ld %lld %lld\n", static_cast<long long>(now.tv_sec),
                                now.tv_nsec / 1000, Usec(CLOCK_THREAD_CPUTIME_ID), Usec(CLOCK_PROCESS_CPUTIME_ID));
    // A failed line must not stop the swap.
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
    }
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static SwapFn next = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    Line();
    if (next != nullptr) next(display, drawable);
}
