/*
 * Drives an EEPROM simulated in software through the I2C calls a driver would make. The helpers
 * build SMBus requests on top of Ioctl: one sets the chip's address pointer, one reads at the
 * pointer, and one writes a page. A test opens the bus, selects the chip and then transfers;
 * without the selection nothing answers. The contents live in an image file, so tests prove what
 * was stored by making a second chip on the same path.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/software_eeprom.h"
#include "tests/support/temp_dirs.h"

namespace {

// Transfers as a driver would issue them.
int Smbus(PlatformSoftwareEeprom& chip, int fd, uint8_t readWrite, uint8_t command, uint32_t size,
          PlatformI2cSmbusData* data) {
    PlatformI2cSmbusIoctlData request = {readWrite, command, size, data};
    return chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SMBUS, reinterpret_cast<uintptr_t>(&request));
}

// The chip takes a two-byte address, high byte first. A byte-data write sends just two bytes, the
// command and the data, so they carry the address and no value follows: the pointer moves and
// nothing is stored.
int SetAddress(PlatformSoftwareEeprom& chip, int fd, uint16_t address) {
    PlatformI2cSmbusData data;
    data.byte = static_cast<uint8_t>(address);
    return Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, static_cast<uint8_t>(address >> 8), PLATFORM_I2C_SMBUS_BYTE_DATA,
                 &data);
}

// Reads the byte at the chip's address pointer, which then moves on by one. The value means
// something only when the result is 0.
int ReadCurrent(PlatformSoftwareEeprom& chip, int fd, uint8_t* value) {
    PlatformI2cSmbusData data;
    int result = Smbus(chip, fd, PLATFORM_I2C_SMBUS_READ, 0, PLATFORM_I2C_SMBUS_BYTE, &data);
    *value = data.byte;
    return result;
}

int WritePage(PlatformSoftwareEeprom& chip, int fd, uint16_t address, const std::vector<uint8_t>& bytes) {
    PlatformI2cSmbusData data;
    // The low address byte travels as the first byte of the block, so the length is one more than
    // the number of values: four values make a block of 5. The high byte goes in the command.
    data.block[0] = static_cast<uint8_t>(bytes.size() + 1);
    data.block[1] = static_cast<uint8_t>(address);
    std::copy(bytes.begin(), bytes.end(), data.block + 2);
    return Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, static_cast<uint8_t>(address >> 8),
                 PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN, &data);
}

class SoftwareEepromTest : public testing::Test {
protected:
    PlatformSoftwareEepromSettings Settings() {
        PlatformSoftwareEepromSettings settings;
        settings.imagePath = m_Dirs.Nvram() + "/eeprom.bin";
        return settings;
    }
    // Opens the bus and selects the chip.
    int Start(PlatformSoftwareEeprom& chip) {
        // A failure is only noted here, since the ASSERT macros cannot be used in a function that
        // returns a value.
        int fd = chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SLAVE, PLATFORM_SOFTWARE_EEPROM_SLAVE), 0);
        return fd;
    }

    testkit::TempDirs m_Dirs;
};

TEST_F(SoftwareEepromTest, BlankChipIsMadeAsAFileOfErasedBytes) {
    PlatformSoftwareEeprom chip(Settings());
    int fd = chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR);
    EXPECT_EQ(fd, 0);  // descriptor 0 by default: a valid descriptor
    std::string file;
    ASSERT_TRUE(testkit::ReadFile(Settings().imagePath, &file));
    EXPECT_EQ(file, std::string(PLATFORM_SOFTWARE_EEPROM_SIZE, '\xFF'));

    // One descriptor at a time, and only for its own path.
    EXPECT_EQ(chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR), -1);
    EXPECT_EQ(errno, EBUSY);
    PlatformSoftwareEeprom other(Settings());
    EXPECT_EQ(other.Open("/dev/i2c/1", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);

    unsigned long functions = 0;
    EXPECT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_FUNCS, reinterpret_cast<uintptr_t>(&functions)), 0);
    EXPECT_EQ(functions, Settings().functionality);
    // i2c-dev has no buffer flush: it answers ENOTTY, and the count shows it.
    EXPECT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_FLUSH, 0), -1);
    EXPECT_EQ(errno, ENOTTY);
    // The count includes requests that were refused, so a test can see that a flush was tried.
    EXPECT_EQ(chip.GetIoctlCount(PLATFORM_I2C_IOCTL_FLUSH), 1u);
    EXPECT_EQ(chip.Close(fd), 0);
    EXPECT_EQ(chip.Close(fd), -1);
}

TEST_F(SoftwareEepromTest, ImageFilesOfAnotherSizeAreRefusedUntouched) {
    // The chip holds 8192 bytes, so 8191 and 8193 miss it by one on either side.
    for (size_t size : {size_t{1}, size_t{8191}, size_t{8193}, size_t{65536}}) {
        std::string contents(size, '\x5A');
        ASSERT_TRUE(testkit::WriteFile(Settings().imagePath, contents));
        PlatformSoftwareEeprom chip(Settings());
        // The refusal is also reported on stderr. The capture is opened and collected in each
        // round, so the text found belongs to the size being tried.
        testing::internal::CaptureStderr();
        EXPECT_EQ(chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR), -1) << size;
        EXPECT_EQ(errno, EIO);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
        EXPECT_TRUE(chip.GetImage().empty());
        std::string after;
        ASSERT_TRUE(testkit::ReadFile(Settings().imagePath, &after));
        EXPECT_EQ(after, contents);
    }
}

TEST_F(SoftwareEepromTest, AddressPointerReadsAdvanceAndWrapAtTheEnd) {
    PlatformSoftwareEeprom chip(Settings());
    std::vector<uint8_t> bytes = {0x11, 0x22};
    // One byte at the last address and one at the first, so that two reads in a row show the
    // pointer going from 0x1FFF to 0.
    ASSERT_TRUE(chip.SetBytes(0x1FFF, bytes.data(), 1));
    ASSERT_TRUE(chip.SetBytes(0x0000, bytes.data() + 1, 1));
    int fd = Start(chip);
    // The top three address bits are ignored: 0xFFFF is 0x1FFF.
    ASSERT_EQ(SetAddress(chip, fd, 0xFFFF), 0);
    uint8_t value = 0;
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);
    EXPECT_EQ(value, 0x11);
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);
    EXPECT_EQ(value, 0x22);
    EXPECT_EQ(chip.GetCurrentAddress(), 1u);
}

TEST_F(SoftwareEepromTest, ByteAndPageWritesLandAndPersist) {
    {
        PlatformSoftwareEeprom chip(Settings());
        int fd = Start(chip);
        // Write word data: the bus carries address high, address low, value.
        PlatformI2cSmbusData data;
        // A word goes out low byte first, so after the command 0x12 come 0x34, the low address
        // byte, and 0xA5, the value for address 0x1234.
        data.word = 0xA5 << 8 | 0x34;
        ASSERT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0x12, PLATFORM_I2C_SMBUS_WORD_DATA, &data), 0);
        EXPECT_EQ(chip.GetTransfers().back().sent, (std::vector<uint8_t>{0x12, 0x34, 0xA5}));
        // A page write that runs past its 16-byte page rolls over within it.
        ASSERT_EQ(WritePage(chip, fd, 0x004E, {1, 2, 3, 4}), 0);
        // The page is 0x40 to 0x4F. 1 and 2 land at 0x4E and 0x4F, 3 and 4 at 0x40 and 0x41, and
        // the pointer stops at 0x42. Address 0x50, on the next page, stays erased.
        EXPECT_EQ(chip.GetCurrentAddress(), 0x0042u);
    }
    PlatformSoftwareEeprom reopened(Settings());
    std::vector<uint8_t> image = reopened.GetImage();
    ASSERT_EQ(image.size(), PLATFORM_SOFTWARE_EEPROM_SIZE);
    EXPECT_EQ(image[0x1234], 0xA5);
    EXPECT_EQ(image[0x4E], 1);
    EXPECT_EQ(image[0x4F], 2);
    EXPECT_EQ(image[0x40], 3);
    EXPECT_EQ(image[0x41], 4);
    EXPECT_EQ(image[0x50], 0xFF);
}

TEST_F(SoftwareEepromTest, UnansweredTransfers) {
    PlatformSoftwareEeprom chip(Settings());
    int fd = chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR);
    uint8_t value;
    // No slave selected, then another slave: nobody answers.
    EXPECT_EQ(ReadCurrent(chip, fd, &value), -1);
    EXPECT_EQ(errno, ENXIO);
    // Selecting an address where no chip sits succeeds; only the transfer finds that nobody
    // answers. 0x80 below does not fit in seven bits and is refused at once.
    ASSERT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SLAVE, 0x50), 0);
    EXPECT_EQ(ReadCurrent(chip, fd, &value), -1);
    EXPECT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SLAVE, 0x80), -1);
    ASSERT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SLAVE, 0x57), 0);
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);

    // A read after a repeated start has no full address: not answered.
    PlatformI2cSmbusData data;
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_READ, 0x00, PLATFORM_I2C_SMBUS_BYTE_DATA, &data), -1);
    EXPECT_EQ(errno, EIO);
    // A transfer that failed is still recorded, marked as not acknowledged.
    EXPECT_FALSE(chip.GetTransfers().back().acknowledged);

    // Injected: two go through, the next three fail, then all is well.
    chip.InjectNaks(3, 2);
    std::vector<int> results;
    for (int i = 0; i < 7; ++i) results.push_back(ReadCurrent(chip, fd, &value));
    EXPECT_EQ(results, (std::vector<int>{0, 0, -1, -1, -1, 0, 0}));
    chip.InjectNaks(-1);
    // A count of -1 makes transfers fail until it is set to 0 again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadCurrent(chip, fd, &value), -1);
    chip.InjectNaks(0);
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);
}

TEST_F(SoftwareEepromTest, AdapterWithoutAKindRefusesIt) {
    PlatformSoftwareEepromSettings settings = Settings();
    // Only this one kind is taken away. The write is refused before it reaches the chip, so the
    // byte stays erased.
    settings.functionality &= ~PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
    PlatformSoftwareEeprom chip(settings);
    int fd = Start(chip);
    EXPECT_EQ(WritePage(chip, fd, 0x10, {1}), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    EXPECT_EQ(chip.GetImage()[0x10], 0xFF);
}

TEST_F(SoftwareEepromTest, WriteCycleKeepsTheChipBusyOnItsClock) {
    int64_t now = 0;
    PlatformSoftwareEepromSettings settings = Settings();
    settings.writeCycleMicroseconds = 5000;
    // The chip reads its time through the pointer to now, so the test can stand exactly on the
    // edge of the cycle: at 4999 microseconds it does not answer, at 5000 it does.
    settings.clock = [](void* user) { return *static_cast<int64_t*>(user); };
    settings.clockUser = &now;
    PlatformSoftwareEeprom chip(settings);
    int fd = Start(chip);
    ASSERT_EQ(WritePage(chip, fd, 0x20, {7}), 0);
    now = 4999;
    uint8_t value;
    EXPECT_EQ(ReadCurrent(chip, fd, &value), -1);
    EXPECT_EQ(errno, ENXIO);
    now = 5000;
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);
    // Setting the address writes no data and starts no cycle.
    EXPECT_EQ(SetAddress(chip, fd, 0x20), 0);
    EXPECT_EQ(ReadCurrent(chip, fd, &value), 0);
    EXPECT_EQ(value, 7);
}

TEST_F(SoftwareEepromTest, FaultHookStopsDataAfterTheGivenBytes) {
    PlatformSoftwareEeprom chip(Settings());
    int fd = Start(chip);
    // Five data bytes may still land. The first page uses three; of the second, 4 and 5 reach
    // 0x103 and 0x104, and 6 and 7 are lost.
    chip.SetWriteFault(5);
    EXPECT_EQ(WritePage(chip, fd, 0x100, {1, 2, 3}), 0);
    EXPECT_FALSE(chip.WriteFaultHit());
    EXPECT_EQ(WritePage(chip, fd, 0x103, {4, 5, 6, 7}), -1);  // two of four land
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(chip.WriteFaultHit());
    PlatformI2cSmbusData data;
    // A write of 0x99 to address 0x0110. The allowance is used up, so it fails whole.
    data.word = 0x99 << 8 | 0x10;
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0x01, PLATFORM_I2C_SMBUS_WORD_DATA, &data), -1);
    // Reads still work, and show what landed, in the file too.
    PlatformSoftwareEeprom reopened(Settings());
    std::vector<uint8_t> image = reopened.GetImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x100, image.begin() + 0x108),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xFF, 0xFF, 0xFF}));
    // A value of -1 takes the fault away, and the chip writes again without being reopened.
    chip.SetWriteFault(-1);
    EXPECT_EQ(WritePage(chip, fd, 0x105, {6}), 0);
    EXPECT_EQ(chip.GetImage()[0x105], 6);
}

TEST_F(SoftwareEepromTest, MalformedRequestsAreRefused) {
    PlatformSoftwareEeprom chip(Settings());
    int fd = Start(chip);
    EXPECT_EQ(chip.Ioctl(fd, PLATFORM_I2C_IOCTL_SMBUS, 0), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0, PLATFORM_I2C_SMBUS_WORD_DATA, nullptr), -1);
    EXPECT_EQ(errno, EFAULT);
    PlatformI2cSmbusData data = {};
    data.block[0] = 33;  // longer than any SMBus block
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0, PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN, &data), -1);
    EXPECT_EQ(errno, EINVAL);
    data.block[0] = 0;
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0, PLATFORM_I2C_SMBUS_BLOCK_DATA, &data), -1);
    EXPECT_EQ(Smbus(chip, fd, 2, 0, PLATFORM_I2C_SMBUS_BYTE, &data), -1);
    EXPECT_EQ(Smbus(chip, fd, PLATFORM_I2C_SMBUS_WRITE, 0, 99, &data), -1);
    // The argument is null here too, yet the error is EBADF and not EFAULT: the descriptor is
    // checked first.
    EXPECT_EQ(chip.Ioctl(fd + 1, PLATFORM_I2C_IOCTL_SMBUS, 0), -1);
    EXPECT_EQ(errno, EBADF);
    // None of the refused requests may have changed a byte.
    EXPECT_EQ(chip.GetImage(), std::vector<uint8_t>(PLATFORM_SOFTWARE_EEPROM_SIZE, 0xFF));
}

}  // namespace
