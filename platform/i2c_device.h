#pragma once

#include <cstdint>
#include <memory>

// The I2C bus seam at the descriptor level, as Linux's i2c-dev character
// device offers it: open, ioctl and close. The board library's EEPROM driver
// speaks to whichever backend is installed. Arguments are native: pointers go
// through the ioctl argument as they are. The constants and records below
// carry the kernel's values and layouts (the real backend checks them).

// Path of the bus the board's EEPROM sits on.
inline constexpr const char* PLATFORM_I2C_DEVICE_PATH = "/dev/i2c/0";

// Requests (the argument of each, in brackets).
inline constexpr unsigned long PLATFORM_I2C_IOCTL_SLAVE = 0x0703;  // [address value] slave for later transfers
inline constexpr unsigned long PLATFORM_I2C_IOCTL_FUNCS = 0x0705;  // [unsigned long*] the adapter's functionality
inline constexpr unsigned long PLATFORM_I2C_IOCTL_SMBUS = 0x0720;  // [PlatformI2cSmbusIoctlData*] one transfer
inline constexpr unsigned long PLATFORM_I2C_IOCTL_FLUSH = 0x1261;  // [0] block-device buffer flush (BLKFLSBUF)

// Functionality bits of the adapter.
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_QUICK = 0x00010000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_READ_BYTE = 0x00020000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE = 0x00040000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_READ_BYTE_DATA = 0x00080000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA = 0x00100000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_READ_WORD_DATA = 0x00200000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA = 0x00400000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_PROC_CALL = 0x00800000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_READ_BLOCK_DATA = 0x01000000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_WRITE_BLOCK_DATA = 0x02000000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK = 0x04000000;
inline constexpr unsigned long PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK = 0x08000000;

// Direction and size codes of an SMBus transfer.
inline constexpr uint8_t PLATFORM_I2C_SMBUS_WRITE = 0;
inline constexpr uint8_t PLATFORM_I2C_SMBUS_READ = 1;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_QUICK = 0;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_BYTE = 1;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_BYTE_DATA = 2;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_WORD_DATA = 3;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_PROC_CALL = 4;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_BLOCK_DATA = 5;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN = 6;  // the older I2C block request
inline constexpr uint32_t PLATFORM_I2C_SMBUS_BLOCK_PROC_CALL = 7;
inline constexpr uint32_t PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA = 8;

// Longest SMBus block.
inline constexpr uint32_t PLATFORM_I2C_SMBUS_BLOCK_MAX = 32;

// Data of a transfer: block[0] holds the block's length, its bytes follow.
union PlatformI2cSmbusData {
    uint8_t byte;
    uint16_t word;
    uint8_t block[PLATFORM_I2C_SMBUS_BLOCK_MAX + 2];
};

// One transfer: direction, command byte, size code and the data.
struct PlatformI2cSmbusIoctlData {
    uint8_t readWrite;
    uint8_t command;
    uint32_t size;
    PlatformI2cSmbusData* data;
};

// One backend of the bus. Calls follow the POSIX ones they stand for: Open
// returns a descriptor (0 or more; 0 is a valid descriptor) or -1; Ioctl and
// Close return 0 (FUNCS, SLAVE, SMBUS, FLUSH) or -1 with errno set. A failed
// transfer (the chip did not acknowledge) is -1 with errno EIO or ENXIO.
class PlatformI2cDevice {
public:
    virtual ~PlatformI2cDevice() = default;

    virtual int Open(const char* path, int flags) = 0;
    virtual int Ioctl(int fd, unsigned long request, uintptr_t argument) = 0;
    virtual int Close(int fd) = 0;
};

// The backend the EEPROM driver uses. Nothing is installed at start, and
// then every open fails. The caller (the launch, or a test) installs the
// backend it chose from its settings and keeps it alive while installed;
// null uninstalls.
void PlatformSetI2cDevice(PlatformI2cDevice* device);
PlatformI2cDevice* PlatformGetI2cDevice();

// The real backend: the kernel's i2c-dev nodes through the host's system
// calls. Only for a board.def that turns it on; never in tests. On an
// ordinary PC the slave address 0x57 of an I2C bus is often a memory
// module's configuration EEPROM, which must never be written.
std::unique_ptr<PlatformI2cDevice> PlatformCreateI2cDevice();
