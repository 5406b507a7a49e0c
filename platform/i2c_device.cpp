/*
 * Keeps the process-wide pointer to the installed I2C backend and implements the backend that
 * talks to the kernel. Creating that backend does not install it: the creator holds the unique_ptr
 * and passes the raw pointer on separately, and the pointer kept here owns nothing. The
 * compile-time checks tie the header's constants and records to the kernel's, because Ioctl
 * forwards requests and arguments untranslated.
 */
#include "platform/i2c_device.h"

#include <atomic>
#include <cstddef>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The seam's records are handed to the kernel as they are.
static_assert(PLATFORM_I2C_IOCTL_SLAVE == I2C_SLAVE && PLATFORM_I2C_IOCTL_FUNCS == I2C_FUNCS &&
              PLATFORM_I2C_IOCTL_SMBUS == I2C_SMBUS && PLATFORM_I2C_IOCTL_FLUSH == BLKFLSBUF);
static_assert(PLATFORM_I2C_FUNC_SMBUS_READ_BYTE == I2C_FUNC_SMBUS_READ_BYTE &&
              PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA == I2C_FUNC_SMBUS_WRITE_BYTE_DATA &&
              PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA == I2C_FUNC_SMBUS_WRITE_WORD_DATA &&
              PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK == I2C_FUNC_SMBUS_READ_I2C_BLOCK &&
              PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK == I2C_FUNC_SMBUS_WRITE_I2C_BLOCK);
static_assert(PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN == I2C_SMBUS_I2C_BLOCK_BROKEN &&
              PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA == I2C_SMBUS_I2C_BLOCK_DATA &&
              PLATFORM_I2C_SMBUS_READ == I2C_SMBUS_READ && PLATFORM_I2C_SMBUS_BLOCK_MAX == I2C_SMBUS_BLOCK_MAX);
// The block array sets the union's size: 32 + 2 = 34 bytes.
static_assert(sizeof(PlatformI2cSmbusData) == sizeof(i2c_smbus_data));
// Equal sizes alone would not reveal swapped or shifted fields, so the offsets are compared too.
// On a 64-bit build size sits at 4, after two bytes of padding, and data at 8.
static_assert(sizeof(PlatformI2cSmbusIoctlData) == sizeof(i2c_smbus_ioctl_data) &&
              offsetof(PlatformI2cSmbusIoctlData, command) == offsetof(i2c_smbus_ioctl_data, command) &&
              offsetof(PlatformI2cSmbusIoctlData, size) == offsetof(i2c_smbus_ioctl_data, size) &&
              offsetof(PlatformI2cSmbusIoctlData, data) == offsetof(i2c_smbus_ioctl_data, data));

namespace {

std::atomic<PlatformI2cDevice*> g_Device{nullptr};

class I2cDevDevice : public PlatformI2cDevice {
public:
    // O_CLOEXEC keeps the bus descriptor from passing to programs the process executes.
    int Open(const char* path, int flags) override { return ::open(path, flags | O_CLOEXEC); }
    int Ioctl(int fd, unsigned long request, uintptr_t argument) override { return ::ioctl(fd, request, argument); }
    int Close(int fd) override { return ::close(fd); }
};

}  // namespace

void PlatformSetI2cDevice(PlatformI2cDevice* device) { g_Device.store(device); }

PlatformI2cDevice* PlatformGetI2cDevice() { return g_Device.load(); }

std::unique_ptr<PlatformI2cDevice> PlatformCreateI2cDevice() { return std::make_unique<I2cDevDevice>(); }
