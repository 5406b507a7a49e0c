/*
 * Holds a pointer to the installed baseboard backend and supplies one that forwards each call to
 * the host's system calls. Results and errno pass through unchanged, except that WaitReadable
 * turns select's answer into 1, 0 or -1. The pointer is atomic, so threads may fetch it while
 * another installs one, but it carries no ownership.
 */
#include "platform/baseboard_device.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

namespace {

std::atomic<PlatformBaseboardDevice*> g_Device{nullptr};

// The driver's device node through the host's system calls.
class CbbDevice : public PlatformBaseboardDevice {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Ioctl(int fd, unsigned long request, uintptr_t argument) override { return ::ioctl(fd, request, argument); }
    ssize_t Read(int fd, void* buffer, size_t size) override { return ::read(fd, buffer, size); }
    ssize_t Write(int fd, const void* data, size_t size) override { return ::write(fd, data, size); }
    int Close(int fd) override { return ::close(fd); }

    int WaitReadable(int fd, int64_t timeoutMicroseconds) override {
        // FD_SET outside this range would write beyond the set.
        if (fd < 0 || fd >= FD_SETSIZE) {
            errno = EBADF;
            return -1;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval timeout;
        // select takes whole seconds and the rest apart: 2500000 becomes 2 s and 500000 us.
        timeout.tv_sec = timeoutMicroseconds / 1000000;
        timeout.tv_usec = timeoutMicroseconds % 1000000;
        int ready = ::select(fd + 1, &set, nullptr, nullptr, &timeout);
        if (ready < 0) return -1;
        return ready > 0 ? 1 : 0;
    }
};

}  // namespace

void PlatformSetBaseboardDevice(PlatformBaseboardDevice* device) { g_Device.store(device); }

PlatformBaseboardDevice* PlatformGetBaseboardDevice() { return g_Device.load(); }

std::unique_ptr<PlatformBaseboardDevice> PlatformCreateCbbDevice() { return std::make_unique<CbbDevice>(); }
