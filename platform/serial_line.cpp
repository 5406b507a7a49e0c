/*
 * Opens a serial device with fixed line settings and wraps the descriptor calls the link uses.
 * PlatformSerialOpen gives the descriptor that the other calls take, and the caller ends with
 * PlatformSerialClose.
 */
#include "platform/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

int PlatformSerialOpen(const std::string& path, bool nonBlocking, termios* saved) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | (nonBlocking ? O_NONBLOCK : 0));
    if (fd < 0) return -1;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        return -1;
    }
    // Taken before any change, so the caller can put the old settings back later.
    if (saved) *saved = settings;
    termios line{};
    line.c_cflag = CS8 | CRTSCTS | CLOCAL | CREAD;
    line.c_iflag = IGNPAR | ICRNL;
    line.c_oflag = 0;
    line.c_lflag = ICANON;
    if (!nonBlocking) {
        std::memset(line.c_cc, 0, sizeof line.c_cc);
        line.c_cc[VEOF] = 4;
    }
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    // The speeds are set after c_cflag is assigned, since Linux keeps the speed bits in that field
    // and a later assignment would erase them.
    cfsetispeed(&line, B115200);
    cfsetospeed(&line, B115200);
    tcflush(fd, TCIFLUSH);
    if (tcsetattr(fd, TCSANOW, &line) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool PlatformSerialSetAsync(int fd) {
    if (fcntl(fd, F_SETOWN, getpid()) != 0) return false;
    // F_SETFL replaces the status flags as a set, so O_NONBLOCK from opening is cleared here.
    return fcntl(fd, F_SETFL, O_ASYNC) == 0;
}

namespace {

bool Ready(int fd, short events) {
    pollfd entry{fd, events, 0};
    // A hang-up or error reported without the requested event counts as not ready.
    return poll(&entry, 1, 0) == 1 && (entry.revents & events);
}

}  // namespace

bool PlatformSerialReadReady(int fd) { return Ready(fd, POLLIN); }
bool PlatformSerialWriteReady(int fd) { return Ready(fd, POLLOUT); }
long PlatformSerialRead(int fd, void* data, size_t size) { return read(fd, data, size); }
long PlatformSerialWrite(int fd, const void* data, size_t size) { return write(fd, data, size); }
int PlatformSerialClose(int fd) { return close(fd); }
