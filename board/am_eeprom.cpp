/*
 * Drives a serial EEPROM over SMBus: range reads, writes and copies are built on chip-level
 * operations, and these on a single request function that hands each transfer to the bus backend.
 * One static state holds the descriptor, its backend and the workaround settings. A start must
 * succeed before transfers can work, and because it resets that state, workarounds have to be set
 * after it. Address setting and writes go through a retry loop, while data reads get one attempt.
 */
#include "board/am_eeprom.h"
#include "board/am_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

#include "board/am_misc.h"
#include "platform/i2c_device.h"

const char amEepromVersionText[] = "amEeprom Ver.0.04 Build:" __DATE__ " " __TIME__;

namespace {

// An EEPROM of this family does not acknowledge requests while it stores a write, so an address or
// write sent too early fails and is worth repeating for this long.
constexpr int64_t RETRY_USEC = 10000;
constexpr uint32_t COPY_STEP = 256;
// The least an adapter must offer: byte reads fetch data, byte-data writes set the address,
// word-data writes store one byte and I2C block writes store a page.
constexpr unsigned long REQUIRED_FUNCTIONS =
    PLATFORM_I2C_FUNC_SMBUS_READ_BYTE | PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA |
    PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA | PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;

// The defaults describe a closed device: descriptor -1 and no backend. Assigning a fresh
// EepromState therefore both closes the books and puts the workarounds back to their defaults.
struct EepromState {
    int initialised = 0;
    int fd = -1;
    PlatformI2cDevice* device = nullptr;  // the backend the descriptor belongs to
    unsigned long functionality = 0;
    int writeDelay = 0;
    int flush = 1;
    int pageWrite = 1;
};

EepromState g_Eeprom;
// Kept outside EepromState so that the level survives amEepromInit and amEepromExit.
int g_LogLevel = 0;

#define Log(...) amLogPrint(g_LogLevel, __VA_ARGS__)

// All transfers pass through here. The backend comes from the shared state, not from fd, so even
// the functions that take a descriptor fail with -6 until amEepromInit has succeeded.
int Smbus(int fd, uint8_t readWrite, uint8_t command, uint32_t size, PlatformI2cSmbusData* data) {
    PlatformI2cDevice* device = g_Eeprom.device;
    if (device == nullptr) return AM_EEPROM_ERROR_SMBUS;
    // The request carries only a pointer to data, so for reads the backend fills the caller's
    // union in place.
    PlatformI2cSmbusIoctlData request = {readWrite, command, size, data};
    return device->Ioctl(fd, PLATFORM_I2C_IOCTL_SMBUS, reinterpret_cast<uintptr_t>(&request)) < 0
               ? AM_EEPROM_ERROR_SMBUS
               : 0;
}

// Repeats the transfer while it fails and less than 10 ms have passed on the
// monotonic clock, then makes one last attempt. A clock that went back
// counts as elapsed, so the loop always ends.
template <typename Attempt>
bool Retry(Attempt attempt) {
    // The clock is read after a failed attempt, so even an attempt that outlasts the limit by
    // itself is followed by one more.
    const int64_t start = amMiscClockUsec();
    for (;;) {
        if (attempt()) return true;
        const int64_t elapsed = amMiscClockUsec() - start;
        if (elapsed < 0 || elapsed >= RETRY_USEC) break;
    }
    return attempt();
}

void WriteDelay() {
    // Zero or a negative delay means no sleep; the retry of the next transfer then absorbs the
    // chip's busy time.
    if (g_Eeprom.writeDelay > 0) amMiscSleepUsec(g_Eeprom.writeDelay);
}

// Only the low 16 bits of an address reach the chip: 0x1234 is sent as 0x12 and 0x34, and higher
// bits are dropped.
uint8_t High(uint32_t address) { return static_cast<uint8_t>(address >> 8); }
uint8_t Low(uint32_t address) { return static_cast<uint8_t>(address); }

}  // namespace

int amEepromInit() {
    // Allows a repeated start: the old descriptor is closed through the backend that opened it
    // before the state forgets both.
    if (g_Eeprom.fd >= 0 && g_Eeprom.device != nullptr) g_Eeprom.device->Close(g_Eeprom.fd);
    g_Eeprom = EepromState{};
    PlatformI2cDevice* device = PlatformGetI2cDevice();
    const int fd = device ? device->Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR) : -1;
    // Descriptor 0 is as good as any other.
    if (fd < 0) {
        Log("amEepromInit: open failed.\n");
        return AM_EEPROM_ERROR_ARGUMENT;
    }
    unsigned long functionality = 0;
    bool ok = true;
    if (device->Ioctl(fd, PLATFORM_I2C_IOCTL_FUNCS, reinterpret_cast<uintptr_t>(&functionality)) < 0) {
        Log("amEepromInit: ioctl(func) failed.\n");
        ok = false;
    } else if ((functionality & REQUIRED_FUNCTIONS) != REQUIRED_FUNCTIONS) {
        // Every required bit must be present; an adapter offering only some of them is refused,
        // here without a log line.
        ok = false;
    }
    if (ok && device->Ioctl(fd, PLATFORM_I2C_IOCTL_SLAVE, AM_EEPROM_SLAVE_ADDRESS) < 0) {
        Log("amEepromInit: ioctl(port) failed.\n");
        ok = false;
    }
    if (!ok) {
        device->Close(fd);
        return AM_EEPROM_ERROR_START;
    }
    // The state is filled only after all checks have passed, so a failed start leaves the device
    // closed.
    g_Eeprom.fd = fd;
    g_Eeprom.device = device;
    g_Eeprom.functionality = functionality;
    // Replaces the default of 1: without I2C block reads, writes go byte by byte unless the
    // workaround turns pages on again.
    g_Eeprom.pageWrite = (functionality & PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK) != 0;
    g_Eeprom.initialised = 1;
    return 0;
}

int amEepromExit() {
    if (g_Eeprom.fd >= 0 && g_Eeprom.device != nullptr) g_Eeprom.device->Close(g_Eeprom.fd);
    g_Eeprom = EepromState{};
    return 0;
}

// Values are stored unchecked; for the two switches any nonzero value means on. A later
// amEepromInit or amEepromExit discards them.
int amEepromSetWorkaround(const char* keyword, int value) {
    if (keyword != nullptr) {
        if (std::strcmp(keyword, "i2csleep") == 0) {
            g_Eeprom.writeDelay = value;
            return 0;
        }
        if (std::strcmp(keyword, "enableflush") == 0) {
            g_Eeprom.flush = value;
            return 0;
        }
        if (std::strcmp(keyword, "enablepagewrite") == 0) {
            g_Eeprom.pageWrite = value;
            return 0;
        }
    }
    // A null keyword gets a substitute text, since passing null for %s is undefined.
    std::fprintf(stderr, "amEepromSetWorkaround: Invalid workaround keyword, %s.\n", keyword ? keyword : "(null)");
    return -1;
}

int amEepromRead(uint32_t address, void* buffer, uint32_t count) {
    if (buffer == nullptr) {
        Log("amEepromRead: argument error.\n");
        return AM_EEPROM_ERROR_ARGUMENT;
    }
    // An empty read succeeds even with the device closed, but a null buffer is refused first,
    // whatever the count.
    if (count == 0) return 0;
    const int fd = g_Eeprom.fd;
    // Without a device there is nothing to wait for.
    if (fd < 0 || amEepromM24CxxSetCurrentAddress(fd, address) != 0) {
        Log("amEepromRead: seek error. (adr=%04X)\n", address);
        return AM_EEPROM_ERROR_SEEK;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    // The address is sent once and the chip advances it after each byte: three bytes from 0x0100
    // take one address write and three reads. On a failure the bytes already read stay in the
    // buffer.
    for (uint32_t i = 0; i < count; ++i) {
        if (g_Eeprom.flush) g_Eeprom.device->Ioctl(fd, PLATFORM_I2C_IOCTL_FLUSH, 0);
        if (amEepromM24CxxReadCurrentAddress(fd, &bytes[i]) != 0) {
            Log("amEepromRead: read error. (adr=%04X)\n", address + i);
            return AM_EEPROM_ERROR_READ;
        }
    }
    return 0;
}

int amEepromWrite(const void* buffer, uint32_t address, uint32_t count) {
    if (buffer == nullptr) {
        Log("amEepromWrite: argument error.\n");
        return AM_EEPROM_ERROR_ARGUMENT;
    }
    if (count == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // Caught here so that a closed device fails at once instead of using up the retry time.
    if (g_Eeprom.fd < 0) {
        Log("amEepromWrite: write error. (adr=%04X)\n", address);
        return AM_EEPROM_ERROR_WRITE;
    }
    if (g_Eeprom.pageWrite) return amEepromM24CxxWritePages(g_Eeprom.fd, address, bytes, count);
    return amEepromM24CxxWriteBytes(g_Eeprom.fd, address, bytes, count);
}

int amEepromCopy(uint32_t fromAddress, uint32_t toAddress, uint32_t count) {
    uint8_t buffer[COPY_STEP];
    // A target that overlaps the source from above is copied from the end, so
    // that no step reads bytes an earlier step has overwritten.
    const bool backward = toAddress > fromAddress && toAddress - fromAddress < count;
    // With from 0, to 100 and count 600 the copy runs backward: offsets 344 and 88 with 256 bytes
    // each, then offset 0 with 88. Overlap within one step does no harm because the step is fully
    // buffered before it is written. A failure leaves the steps already done in place.
    for (uint32_t done = 0; done < count;) {
        const uint32_t step = count - done < COPY_STEP ? count - done : COPY_STEP;
        const uint32_t offset = backward ? count - done - step : done;
        int result = amEepromRead(fromAddress + offset, buffer, step);
        if (result != 0) return result;
        result = amEepromWrite(buffer, toAddress + offset, step);
        if (result != 0) return result;
        done += step;
    }
    return 0;
}

int amEepromM24CxxSetCurrentAddress(int fd, uint32_t address) {
    // A byte-data write puts just the two address bytes on the bus; with no data byte after them,
    // the chip moves its address and stores nothing.
    bool ok = Retry([&] {
        PlatformI2cSmbusData data;
        data.byte = Low(address);
        return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, High(address), PLATFORM_I2C_SMBUS_BYTE_DATA, &data) == 0;
    });
    return ok ? 0 : AM_EEPROM_ERROR_SEEK;
}

int amEepromM24CxxReadCurrentAddress(int fd, uint8_t* value) {
    PlatformI2cSmbusData data;
    // A null pointer is tested before the transfer, so the chip's address does not move; it
    // reports -4 like a failed read.
    if (value == nullptr || Smbus(fd, PLATFORM_I2C_SMBUS_READ, 0, PLATFORM_I2C_SMBUS_BYTE, &data) != 0) {
        Log("amEepromM24CxxReadCurrentAddress: read error 2. (adr=?\?\?)\n");
        return AM_EEPROM_ERROR_READ;
    }
    *value = data.byte;
    return 0;
}

int amEepromM24CxxReadRandomAddress(int fd, uint32_t address, uint8_t* value) {
    int result = amEepromM24CxxSetCurrentAddress(fd, address);
    if (result != 0) return result;
    return amEepromM24CxxReadCurrentAddress(fd, value);
}

int amEepromM24CxxWriteByte(int fd, uint32_t address, uint8_t value) {
    bool ok = Retry([&] {
        PlatformI2cSmbusData data;
        // SMBus sends a word low byte first, hence the address in the low half: 0xAB for 0x1234
        // gives command 0x12 and word 0xAB34, on the bus 0x12, 0x34, 0xAB.
        data.word = static_cast<uint16_t>(value << 8 | Low(address));
        return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, High(address), PLATFORM_I2C_SMBUS_WORD_DATA, &data) == 0;
    });
    if (ok) return 0;
    Log("amEepromM24CxxWriteByte: write error. (adr=%04X)\n", address);
    return AM_EEPROM_ERROR_WRITE;
}

int amEepromM24CxxWriteBytes(int fd, uint32_t address, const uint8_t* data, uint32_t count) {
    if (data == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    for (uint32_t i = 0; i < count; ++i) {
        if (amEepromM24CxxWriteByte(fd, address + i, data[i]) != 0) {
            Log("amEepromM24CxxWriteBytes: write error. (adr=%04X)\n", address + i);
            return AM_EEPROM_ERROR_WRITE;
        }
        WriteDelay();
    }
    return 0;
}

int amEepromM24CxxWritePage(int fd, uint32_t address, const uint8_t* data, uint32_t count) {
    // The chip wraps within a page instead of moving to the next one, so a longer block would
    // overwrite the page's start. At address 0x1C, 12 bytes into its page, at most 4 bytes are
    // accepted.
    if (data == nullptr || count == 0 || count > AM_EEPROM_PAGE_SIZE - address % AM_EEPROM_PAGE_SIZE) {
        return AM_EEPROM_ERROR_ARGUMENT;
    }
    bool ok = Retry([&] {
        PlatformI2cSmbusData block;
        // The length includes the low address byte that leads the block, so a full page of 16
        // gives 17.
        block.block[0] = static_cast<uint8_t>(count + 1);
        block.block[1] = Low(address);
        std::memcpy(block.block + 2, data, count);
        return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, High(address), PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN, &block) == 0;
    });
    if (ok) return 0;
    Log("amEepromM24CxxWritePage: write error. (adr=%04X)\n", address);
    return AM_EEPROM_ERROR_WRITE;
}

int amEepromM24CxxWritePages(int fd, uint32_t address, const uint8_t* data, uint32_t count) {
    if (data == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    for (uint32_t done = 0; done < count;) {
        const uint32_t pieceAddress = address + done;
        // The first piece runs up to the next page boundary and later ones start on it: 30 bytes
        // at 0x0A are written as 6, 16 and 8.
        uint32_t piece = AM_EEPROM_PAGE_SIZE - pieceAddress % AM_EEPROM_PAGE_SIZE;
        if (piece > count - done) piece = count - done;
        if (amEepromM24CxxWritePage(fd, pieceAddress, data + done, piece) != 0) {
            Log("amEepromM24CxxWritePages: write error. (adr=%04X)\n", pieceAddress);
            return AM_EEPROM_ERROR_WRITE;
        }
        WriteDelay();
        done += piece;
    }
    return 0;
}

int amEepromSmbusReadByte(int fd, uint8_t* value) {
    if (value == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    if (Smbus(fd, PLATFORM_I2C_SMBUS_READ, 0, PLATFORM_I2C_SMBUS_BYTE, &data) != 0) return AM_EEPROM_ERROR_SMBUS;
    *value = data.byte;
    return 0;
}

int amEepromSmbusWriteByte(int fd, uint8_t value) {
    // This transfer has no data field; the value travels in the command byte and the data pointer
    // stays null.
    return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, value, PLATFORM_I2C_SMBUS_BYTE, nullptr);
}

int amEepromSmbusReadByteData(int fd, uint8_t command, uint8_t* value) {
    if (value == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    if (Smbus(fd, PLATFORM_I2C_SMBUS_READ, command, PLATFORM_I2C_SMBUS_BYTE_DATA, &data) != 0) {
        return AM_EEPROM_ERROR_SMBUS;
    }
    *value = data.byte;
    return 0;
}

int amEepromSmbusWriteByteData(int fd, uint8_t command, uint8_t value) {
    PlatformI2cSmbusData data;
    data.byte = value;
    return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, command, PLATFORM_I2C_SMBUS_BYTE_DATA, &data);
}

int amEepromSmbusReadWordData(int fd, uint8_t command, uint16_t* value) {
    if (value == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    if (Smbus(fd, PLATFORM_I2C_SMBUS_READ, command, PLATFORM_I2C_SMBUS_WORD_DATA, &data) != 0) {
        return AM_EEPROM_ERROR_SMBUS;
    }
    *value = data.word;
    return 0;
}

int amEepromSmbusWriteWordData(int fd, uint8_t command, uint16_t value) {
    PlatformI2cSmbusData data;
    data.word = value;
    return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, command, PLATFORM_I2C_SMBUS_WORD_DATA, &data);
}

int amEepromSmbusReadBlockData(int fd, uint8_t command, uint8_t* out, uint32_t* count) {
    if (out == nullptr || count == nullptr) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    if (Smbus(fd, PLATFORM_I2C_SMBUS_READ, command, PLATFORM_I2C_SMBUS_BLOCK_DATA, &data) != 0) {
        return AM_EEPROM_ERROR_SMBUS;
    }
    // The length comes from the device, so it is capped at 32 to keep the copy inside the block;
    // out must have room for 32 bytes.
    const uint32_t length = data.block[0] > PLATFORM_I2C_SMBUS_BLOCK_MAX ? PLATFORM_I2C_SMBUS_BLOCK_MAX : data.block[0];
    std::memcpy(out, data.block + 1, length);
    *count = length;
    return 0;
}

int amEepromSmbusWriteBlockData(int fd, uint8_t command, const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr || count == 0 || count > PLATFORM_I2C_SMBUS_BLOCK_MAX) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    data.block[0] = static_cast<uint8_t>(count);
    std::memcpy(data.block + 1, bytes, count);
    return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, command, PLATFORM_I2C_SMBUS_BLOCK_DATA, &data);
}

int amEepromSmbusReadI2cBlockData(int fd, uint8_t command, uint8_t* out, uint32_t* count) {
    if (out == nullptr || count == nullptr || *count == 0 || *count > PLATFORM_I2C_SMBUS_BLOCK_MAX) {
        return AM_EEPROM_ERROR_ARGUMENT;
    }
    PlatformI2cSmbusData data;
    // For this request the first block byte tells the adapter how many bytes to read.
    data.block[0] = static_cast<uint8_t>(*count);
    if (Smbus(fd, PLATFORM_I2C_SMBUS_READ, command, PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA, &data) != 0) {
        return AM_EEPROM_ERROR_SMBUS;
    }
    // Never copies more than the caller asked for; a shorter answer lowers *count, so asking for
    // 16 and getting 8 reports 8.
    const uint32_t length = data.block[0] > *count ? *count : data.block[0];
    std::memcpy(out, data.block + 1, length);
    *count = length;
    return 0;
}

int amEepromSmbusWriteI2cBlockData(int fd, uint8_t command, const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr || count == 0 || count > PLATFORM_I2C_SMBUS_BLOCK_MAX) return AM_EEPROM_ERROR_ARGUMENT;
    PlatformI2cSmbusData data;
    data.block[0] = static_cast<uint8_t>(count);
    std::memcpy(data.block + 1, bytes, count);
    return Smbus(fd, PLATFORM_I2C_SMBUS_WRITE, command, PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN, &data);
}

int amEepromGetDescriptor() { return g_Eeprom.fd; }
// Zero unless a start has succeeded.
unsigned long amEepromGetFunctionality() { return g_Eeprom.functionality; }
int amEepromGetWriteDelay() { return g_Eeprom.writeDelay; }
int amEepromIsFlushEnabled() { return g_Eeprom.flush; }
int amEepromIsPageWriteEnabled() { return g_Eeprom.pageWrite; }

int amEepromSetLogLevel(int level) {
    int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}
