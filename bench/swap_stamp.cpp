// Preload shim for start-up timing (scripts/measure-start): every
// glXSwapBuffers of the program writes one line "<seconds>.<nanoseconds>"
// (CLOCK_REALTIME, so a shell can set it beside `date +%s.%N`) to the file
// SWAP_STAMP_FILE names, then calls the real function. Without the variable
// it only passes the call on.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapFn = void (*)(Display*, GLXDrawable);

int StampFile() {
    static const int fd = [] {
        const char* path = std::getenv("SWAP_STAMP_FILE");
        return path != nullptr && *path != 0 ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const SwapFn real = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (const int fd = StampFile(); fd >= 0) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char line[48];
        const int n = std::snprintf(line, sizeof line, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        // One write per line keeps lines whole; a failed stamp must not stop the swap.
        if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
        }
    }
    if (real != nullptr) real(display, drawable);
}
