#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>

// The baseboard driver seam at the descriptor level. The board library's
// baseboard layer speaks to whichever backend is installed, exactly as it
// would to the driver's character device: open, ioctl, read, write, a wait
// for readable data and close. Arguments are native: pointers go through
// the ioctl argument as they are.

static_assert(std::endian::native == std::endian::little, "driver records are little-endian words");

// Path of the driver's character device.
inline constexpr const char* CBB_DEVICE_PATH = "/dev/cbb";

// Driver requests (the argument of each, in brackets).
inline constexpr unsigned long CBB_IOCTL_GET_VERSION = 0x8004BC02;  // [uint8_t[4]] version bytes, big-endian
inline constexpr unsigned long CBB_IOCTL_COMMAND = 0xC020BC06;      // [CbbCommandRecord*] send a command
inline constexpr unsigned long CBB_IOCTL_ACK = 0xC020BC07;          // [CbbAckRecord*] ask for an acknowledgement
inline constexpr unsigned long CBB_IOCTL_SHM_ALLOC = 0xBC0A;        // [uint32_t*] in: size, out: handle
inline constexpr unsigned long CBB_IOCTL_SHM_FREE = 0xBC0B;         // [handle value]
inline constexpr unsigned long CBB_IOCTL_SEEK = 0x400;              // [handle value] position read and write
inline constexpr unsigned long CBB_IOCTL_SRAM_WRITE = 0x600;        // [CbbSramCopyRecord*] memory to SRAM
inline constexpr unsigned long CBB_IOCTL_SRAM_READ = 0x601;         // [CbbSramCopyRecord*] SRAM to memory
inline constexpr unsigned long CBB_IOCTL_HOST_WRITE = 0x100;        // [CbbCommandRecord*] older protocol send
inline constexpr unsigned long CBB_IOCTL_HOST_STATUS = 0x101;       // [int32_t*] negative while busy
inline constexpr unsigned long CBB_IOCTL_HOST_READ = 0x201;         // [CbbCommandRecord*] one reply record
inline constexpr unsigned long CBB_IOCTL_HOST_START = 0x300;        // [0] start the older protocol

// Size of the driver's shared area; shared-buffer handles lie inside it.
inline constexpr uint32_t CBB_SHARED_AREA_SIZE = 512 * 1024;
// Size of the battery-backed SRAM.
inline constexpr uint32_t CBB_SRAM_SIZE = 256 * 1024;

// Command record. In: word 0 the command code, words 1 to 7 the arguments.
// Back: word 0 has bit 31 set and the request id in bits 0-30 when the
// command was accepted; bit 31 clear when it was refused.
// The older protocol's host command and reply records have the same size:
// word 0 = 0x80000000 | slot << 24 | code, then arguments or
// {result, result values 1 to 6}.
struct CbbCommandRecord {
    uint32_t word[8];
};
static_assert(sizeof(CbbCommandRecord) == 32);

// Acknowledgement record. In: word 0 the request id. Back: word 0 has bit 31
// set when the command has completed, word 1 holds its result and words 2
// to 7 result values 1 to 6.
struct CbbAckRecord {
    uint32_t word[8];
};
static_assert(sizeof(CbbAckRecord) == 32);

// SRAM copy record (native words: an in-process seam carries pointers).
// CBB_IOCTL_SRAM_READ: destination = memory address, source = SRAM offset.
// CBB_IOCTL_SRAM_WRITE: destination = SRAM offset, source = memory address.
struct CbbSramCopyRecord {
    uintptr_t destination;
    uintptr_t source;
    uintptr_t count;
};

// Command codes that the board library sends.
inline constexpr uint32_t CBB_CMD_FIRM_INFO = 0x120;
inline constexpr uint32_t CBB_CMD_FLASH_WRITE = 0x180;
inline constexpr uint32_t CBB_CMD_JVS_SENSE = 0x210;
inline constexpr uint32_t CBB_CMD_JVS_SEND = 0x220;
inline constexpr uint32_t CBB_CMD_MEM_READ = 0xF60;

// One backend of the driver. Calls follow the POSIX ones they stand for:
// Open returns a descriptor (>= 0) or -1; Ioctl, Close return 0 or -1; Read
// and Write return the byte count or -1; WaitReadable returns 1 when data is
// pending, 0 when the timeout passed first, -1 on error. errno is set on
// failure. A backend may be called from several threads at once.
class PlatformBaseboardDevice {
public:
    virtual ~PlatformBaseboardDevice() = default;

    virtual int Open(const char* path, int flags) = 0;
    virtual int Ioctl(int fd, unsigned long request, uintptr_t argument) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
    virtual int WaitReadable(int fd, int64_t timeoutMicroseconds) = 0;
    virtual int Close(int fd) = 0;
};

// The backend the board library uses. Nothing is installed at start, and
// then every Open fails. The caller (the launch, or a test) installs the
// backend it chose from its settings and keeps it alive while installed;
// null uninstalls.
void PlatformSetBaseboardDevice(PlatformBaseboardDevice* device);
PlatformBaseboardDevice* PlatformGetBaseboardDevice();

// The real backend: the driver's character device through the host's
// system calls. Only for a board.def that turns it on; never in tests.
std::unique_ptr<PlatformBaseboardDevice> PlatformCreateCbbDevice();
