#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/i2c_device.h"
#include "platform/image_file.h"

// Size of the simulated EEPROM, its page and its slave address on the bus.
inline constexpr uint32_t PLATFORM_SOFTWARE_EEPROM_SIZE = 8192;
inline constexpr uint32_t PLATFORM_SOFTWARE_EEPROM_PAGE = 16;
inline constexpr uint8_t PLATFORM_SOFTWARE_EEPROM_SLAVE = 0x57;

// Settings of the software EEPROM, given by its creator.
struct PlatformSoftwareEepromSettings {
    // The image file, 8 KB, made (filled with 0xFF, as a blank chip reads)
    // when missing or empty. A file of another size is refused.
    std::string imagePath = "../nvram/eeprom.bin";
    // Page writes go to the file through a writer thread (in order, synced)
    // instead of reaching the disk before the transfer returns.
    bool writeBehind = false;
    // The bus path it answers to.
    std::string devicePath = PLATFORM_I2C_DEVICE_PATH;
    // What the adapter reports; transfer kinds it lacks are refused.
    unsigned long functionality = PLATFORM_I2C_FUNC_SMBUS_READ_BYTE | PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE |
                                  PLATFORM_I2C_FUNC_SMBUS_READ_BYTE_DATA | PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA |
                                  PLATFORM_I2C_FUNC_SMBUS_READ_WORD_DATA | PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA |
                                  PLATFORM_I2C_FUNC_SMBUS_READ_BLOCK_DATA | PLATFORM_I2C_FUNC_SMBUS_WRITE_BLOCK_DATA |
                                  PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK | PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
    // The descriptor Open hands out (0 is as valid as any other).
    int descriptor = 0;
    // After each write with data the chip answers nothing until this many
    // microseconds of `clock` have passed (its internal write cycle). 0: never
    // busy.
    int64_t writeCycleMicroseconds = 0;
    // Microsecond clock for the write cycle; null: the host's monotonic clock.
    int64_t (*clock)(void* user) = nullptr;
    void* clockUser = nullptr;
};

// The software backend of the I2C bus with one M24Cxx-style EEPROM at slave
// 0x57: 8 KB, 16-bit addresses sent high byte first (the top three bits are
// ignored), a current-address pointer, 16-byte pages. A write of two bytes
// sets the pointer; more bytes are data written from there, rolling over
// within the page, after which the pointer follows the last byte; a plain
// read returns the byte at the pointer and advances it (wrapping at the
// end). A read after a repeated start (the combined SMBus kinds) is not
// answered (EIO): the chip has no full address by then. Data lands in the
// image and in its file at once, synced before the transfer returns (or
// with write-behind queued in order).
// Transfers to another slave, or while the chip is busy, fail with ENXIO.
// One descriptor may be open at a time. Thread-safe.
class PlatformSoftwareEeprom : public PlatformI2cDevice {
public:
    explicit PlatformSoftwareEeprom(const PlatformSoftwareEepromSettings& settings);
    ~PlatformSoftwareEeprom() override;

    int Open(const char* path, int flags) override;
    int Ioctl(int fd, unsigned long request, uintptr_t argument) override;
    int Close(int fd) override;

    // Image contents (opening the file if needed); empty when the file
    // cannot be used.
    std::vector<uint8_t> GetImage();
    // Writes bytes into the image and its file past every hook; false when
    // out of range or the file cannot be written.
    bool SetBytes(uint32_t offset, const void* data, size_t size);

    // Fault hook: written data stops after `bytes` more bytes have landed
    // (the transfer that crosses the limit lands in part and fails, as do all
    // later writes) until cleared; a negative count clears it.
    void SetWriteFault(int64_t bytes);
    bool WriteFaultHit() const;
    // The chip leaves transfers unanswered (ENXIO): after `after` more
    // transfers have gone through, the next `count` fail; a negative count
    // fails all of them until InjectNaks(0).
    void InjectNaks(int count, int after = 0);

    // One SMBus transfer as the chip saw it: the bytes sent after the slave
    // address, the bytes read back, and whether it was answered.
    struct Transfer {
        uint8_t readWrite = 0;
        uint8_t command = 0;
        uint32_t size = 0;
        std::vector<uint8_t> sent;
        std::vector<uint8_t> received;
        bool acknowledged = false;
    };
    // The newest 4,096 transfers in order, ioctl counts by request code
    // (failed ones included), and the chip's current address.
    std::vector<Transfer> GetTransfers() const;
    uint64_t GetIoctlCount(unsigned long request) const;
    uint32_t GetCurrentAddress() const;
    void ResetCounters();

private:
    bool OpenImageLocked();
    int64_t NowLocked() const;
    int SmbusLocked(PlatformI2cSmbusIoctlData* request);
    bool WriteDataLocked(const uint8_t* data, size_t count);

    PlatformSoftwareEepromSettings m_Settings;
    mutable std::mutex m_Mutex;
    int m_Fd = -1;
    unsigned long m_Slave = 0;  // 0: none selected
    PlatformImageFile m_ImageFile;
    std::vector<uint8_t> m_Image;
    uint32_t m_Pointer = 0;
    int64_t m_BusyUntil = 0;
    bool m_Busy = false;

    int64_t m_FaultBytes = -1;
    bool m_FaultHit = false;
    int m_NakAfter = 0;
    int m_NakCount = 0;

    std::deque<Transfer> m_Transfers;
    std::map<unsigned long, uint64_t> m_IoctlCounts;
};
