#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

// A serial line for the cabinet link: opens a device path (a real port, or a
// pseudo-terminal in tests) read-write without making it the controlling
// terminal and applies the link's line settings: 115200 baud, 8N1, RTS/CTS,
// modem lines ignored, receiver on, parity errors ignored, CR read as NL, no
// output processing, canonical input without echo, VMIN 1 and VTIME 0 (in
// blocking mode also VEOF 4 and every other control character 0). The input
// queue is flushed and the settings applied at once.

// Opens the path; nonBlocking adds O_NONBLOCK. Returns the descriptor, or -1
// (the settings that were in force go to *saved when it is not null).
int PlatformSerialOpen(const std::string& path, bool nonBlocking, termios* saved);
// Sets O_ASYNC as the only status flag and makes this process the owner.
bool PlatformSerialSetAsync(int fd);
// Whether the line can be read or written at this instant (no waiting).
bool PlatformSerialReadReady(int fd);
bool PlatformSerialWriteReady(int fd);
long PlatformSerialRead(int fd, void* data, size_t size);
long PlatformSerialWrite(int fd, const void* data, size_t size);
int PlatformSerialClose(int fd);
