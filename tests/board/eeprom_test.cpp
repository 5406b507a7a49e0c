/*
 * Checks the EEPROM driver of board/am_eeprom.h against a software chip that sits behind the I2C
 * device interface and records its transfers. The fixture collects settings, and StartChip builds
 * the chip from them, installs it and starts the driver. Tests then read, write or copy and
 * compare both the recorded transfers and the chip's image. Driver and chip are set up on one
 * StepClock, so retry limits, write cycles and delays are worked out in clock steps, not real
 * time. Settings have to be complete before StartChip, while faults are injected after it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <numeric>
#include <string>
#include <vector>

#include "board/am_eeprom.h"
#include "board/am_misc.h"
#include "platform/software_eeprom.h"
#include "tests/support/backup_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using Transfer = PlatformSoftwareEeprom::Transfer;
using backuptest::StepClock;

// Counts up from first and wraps from 255 to 0. Neighbouring bytes differ, so a shifted or
// repeated byte shows up in a comparison.
std::vector<uint8_t> Sequence(size_t size, uint8_t first = 1) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// A byte-data write carries the command and one data byte, here the high and low half of the
// address. As no data follows, the chip only moves its current address.
bool IsSetAddress(const Transfer& t) {
    return t.readWrite == PLATFORM_I2C_SMBUS_WRITE && t.size == PLATFORM_I2C_SMBUS_BYTE_DATA;
}
// A bare byte read sends no command or address: the chip answers from its current address, so a
// set-address has to come first.
bool IsByteRead(const Transfer& t) {
    return t.readWrite == PLATFORM_I2C_SMBUS_READ && t.size == PLATFORM_I2C_SMBUS_BYTE;
}
// Page writes go out as this block kind, which puts no length byte on the bus; SmbusTransferKinds
// compares it with the kind that does.
bool IsPageWrite(const Transfer& t) {
    return t.readWrite == PLATFORM_I2C_SMBUS_WRITE && t.size == PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN;
}

// A bus whose chosen ioctl request fails, as when the kernel already has a
// driver bound to the slave address (EBUSY) or the adapter is not I2C.
class RefusingBus : public PlatformI2cDevice {
public:
    // The inner bus is held by reference and not owned, so it has to outlive this object. Only the
    // one chosen request is refused; all others go through.
    RefusingBus(PlatformI2cDevice& inner, unsigned long refused) : m_Inner(inner), m_Refused(refused) {}
    int Open(const char* path, int flags) override { return m_Inner.Open(path, flags); }
    int Ioctl(int fd, unsigned long request, uintptr_t argument) override {
        if (request == m_Refused) {
            errno = EBUSY;
            return -1;
        }
        return m_Inner.Ioctl(fd, request, argument);
    }
    int Close(int fd) override {
        ++closes;
        return m_Inner.Close(fd);
    }
    // Lets a test prove that a failed start closes the bus exactly once.
    int closes = 0;

private:
    PlatformI2cDevice& m_Inner;
    unsigned long m_Refused;
};

class EepromTest : public testing::Test {
protected:
    // Prepares the clock and the settings but installs no chip, so a test can still change the
    // settings or check starts that fail.
    void SetUp() override {
        m_Settings = backuptest::EepromSettings(m_Dirs.Nvram());
        m_Clock.step = 1;
        m_Clock.Install();
        m_Settings.clock = StepClock::Peek;
        m_Settings.clockUser = &m_Clock;
    }
    // The driver exits first because it closes its descriptor through the installed device. Only
    // then is the device taken away, and the chip is destroyed later still, with the fixture's
    // members.
    void TearDown() override {
        amEepromExit();
        amEepromSetLogLevel(0);
        PlatformSetI2cDevice(nullptr);
        amMiscSetClock(nullptr);
    }
    // Installs a chip with the settings so far and starts the driver.
    PlatformSoftwareEeprom& StartChip() {
        m_Chip = std::make_unique<PlatformSoftwareEeprom>(m_Settings);
        PlatformSetI2cDevice(m_Chip.get());
        // EXPECT and not ASSERT, because the fatal form returns without a value and this function
        // returns a reference. The counters are reset afterwards so that tests see only their own
        // transfers and ioctls, not those of the start.
        EXPECT_EQ(amEepromInit(), 0);
        m_Chip->ResetCounters();
        return *m_Chip;
    }

    testkit::TempDirs m_Dirs;
    StepClock m_Clock;
    PlatformSoftwareEepromSettings m_Settings;
    // Declared last and so destroyed first, while the clock its settings point to and the
    // directory of its image still exist.
    std::unique_ptr<PlatformSoftwareEeprom> m_Chip;
};

// Only -1 means closed. A driver that took descriptor 0 for "not open" would fail the transfers
// below or leave the bus open at exit.
TEST_F(EepromTest, StartOpensTheBusAndAcceptsDescriptorZero) {
    m_Settings.descriptor = 0;
    PlatformSoftwareEeprom& chip = StartChip();
    EXPECT_EQ(amEepromGetDescriptor(), 0);
    EXPECT_EQ(amEepromGetFunctionality(), m_Settings.functionality);
    EXPECT_EQ(amEepromIsPageWriteEnabled(), 1);
    EXPECT_EQ(amEepromIsFlushEnabled(), 1);
    EXPECT_EQ(amEepromGetWriteDelay(), 0);
    // Descriptor 0 works for transfers like any other.
    std::vector<uint8_t> data = {9, 8, 7};
    ASSERT_EQ(amEepromWrite(data.data(), 0x10, 3), 0);
    std::vector<uint8_t> back(3);
    ASSERT_EQ(amEepromRead(0x10, back.data(), 3), 0);
    EXPECT_EQ(back, data);
    // Exit closes it: the one descriptor the bus hands out is free again.
    EXPECT_EQ(amEepromExit(), 0);
    EXPECT_EQ(amEepromGetDescriptor(), -1);
    EXPECT_EQ(chip.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR), 0);
}

TEST_F(EepromTest, StartFailures) {
    amEepromSetLogLevel(1);
    // No bus backend at all, and a bus whose image file is unusable.
    testing::internal::CaptureStderr();
    EXPECT_EQ(amEepromInit(), AM_EEPROM_ERROR_ARGUMENT);
    // Five bytes are no usable chip image, so opening the bus fails and the driver reports the
    // same error as with no device at all.
    ASSERT_TRUE(testkit::WriteFile(m_Settings.imagePath, "short"));
    PlatformSoftwareEeprom broken(m_Settings);
    PlatformSetI2cDevice(&broken);
    EXPECT_EQ(amEepromInit(), AM_EEPROM_ERROR_ARGUMENT);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("amEepromInit: open failed.\n"), std::string::npos);

    // The file at the former path has just been spoiled, so the working chip gets a new one.
    m_Settings.imagePath = m_Dirs.Nvram() + "/good.bin";
    PlatformSoftwareEeprom chip(m_Settings);
    struct Case {
        unsigned long refused;
        const char* message;
    };
    // Each round refuses one of the two ioctl requests of the start. The bus is already open by
    // then, so the driver has to close it again and set its descriptor back to -1. The error code
    // differs from the one for a failed open.
    for (Case c : {Case{PLATFORM_I2C_IOCTL_FUNCS, "amEepromInit: ioctl(func) failed.\n"},
                   Case{PLATFORM_I2C_IOCTL_SLAVE, "amEepromInit: ioctl(port) failed.\n"}}) {
        RefusingBus bus(chip, c.refused);
        PlatformSetI2cDevice(&bus);
        testing::internal::CaptureStderr();
        EXPECT_EQ(amEepromInit(), AM_EEPROM_ERROR_START);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(bus.closes, 1);
        EXPECT_EQ(amEepromGetDescriptor(), -1);
    }

    // Every required kind must be offered; a missing one fails silently.
    for (unsigned long missing : {PLATFORM_I2C_FUNC_SMBUS_READ_BYTE, PLATFORM_I2C_FUNC_SMBUS_WRITE_BYTE_DATA,
                                  PLATFORM_I2C_FUNC_SMBUS_WRITE_WORD_DATA, PLATFORM_I2C_FUNC_SMBUS_WRITE_I2C_BLOCK}) {
        // The four kinds serve byte reads, setting the address, byte writes and page writes; each
        // is taken away alone. Reading I2C blocks is not among them, and
        // ByteWritesWithoutPageSupport shows that its absence only turns page writes off.
        PlatformSoftwareEepromSettings settings = m_Settings;
        settings.functionality &= ~missing;
        PlatformSoftwareEeprom lacking(settings);
        PlatformSetI2cDevice(&lacking);
        testing::internal::CaptureStderr();
        EXPECT_EQ(amEepromInit(), AM_EEPROM_ERROR_START) << std::hex << missing;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(lacking.Open(PLATFORM_I2C_DEVICE_PATH, O_RDWR), 0);  // closed again
    }
}

// A keyword has to match in full: one letter more than i2csleep and a mere beginning of it are
// both refused, with a message and without touching the delay. The value is a delay in
// microseconds for i2csleep and an on/off switch for the other two.
TEST_F(EepromTest, WorkaroundKeywords) {
    StartChip();
    EXPECT_EQ(amEepromSetWorkaround("i2csleep", 5000), 0);
    EXPECT_EQ(amEepromGetWriteDelay(), 5000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amEepromSetWorkaround("i2csleepx", 7), -1);
    EXPECT_EQ(amEepromSetWorkaround("i2c", 7), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "amEepromSetWorkaround: Invalid workaround keyword, i2csleepx.\n"
              "amEepromSetWorkaround: Invalid workaround keyword, i2c.\n");
    EXPECT_EQ(amEepromGetWriteDelay(), 5000);
    EXPECT_EQ(amEepromSetWorkaround("i2csleep", 0), 0);
    EXPECT_EQ(amEepromGetWriteDelay(), 0);
    EXPECT_EQ(amEepromSetWorkaround("enableflush", 0), 0);
    EXPECT_EQ(amEepromIsFlushEnabled(), 0);
    EXPECT_EQ(amEepromSetWorkaround("enablepagewrite", 0), 0);
    EXPECT_EQ(amEepromIsPageWriteEnabled(), 0);
}

// A serial EEPROM wraps round inside its page instead of moving on to the next, so a write must be
// cut at each boundary. From 0x1008 there is room for 8 bytes, and the other 12 go to 0x1010. The
// 34 bytes from 0x00FF become 1 + 16 + 16 + 1.
TEST_F(EepromTest, PageWritesSplitAtSixteenByteBoundaries) {
    struct Case {
        uint32_t address;
        uint32_t count;
        std::vector<uint32_t> pieces;  // address of each page write
        std::vector<uint32_t> sizes;
    };
    const std::vector<Case> cases = {
        {0x1008, 20, {0x1008, 0x1010}, {8, 12}},
        {0x1000, 16, {0x1000}, {16}},
        {0x100F, 1, {0x100F}, {1}},
        {0x00FF, 34, {0x00FF, 0x0100, 0x0110, 0x0120}, {1, 16, 16, 1}},
    };
    PlatformSoftwareEeprom& chip = StartChip();
    for (const Case& c : cases) {
        chip.ResetCounters();
        // Each byte equals the low byte of its own address, so data put in the wrong place does
        // not match.
        std::vector<uint8_t> data = Sequence(c.count, static_cast<uint8_t>(c.address));
        ASSERT_EQ(amEepromWrite(data.data(), c.address, c.count), 0);
        std::vector<Transfer> transfers = chip.GetTransfers();
        // Has to stop the test when the number is off, because the loop uses the transfer index on
        // pieces and sizes as well.
        ASSERT_EQ(transfers.size(), c.pieces.size()) << std::hex << c.address;
        uint32_t done = 0;
        for (size_t i = 0; i < transfers.size(); ++i) {
            const Transfer& t = transfers[i];
            EXPECT_TRUE(IsPageWrite(t));
            // Command = address high; the block = address low, then the data:
            // on the bus address high, address low, data.
            EXPECT_EQ(t.command, c.pieces[i] >> 8);
            std::vector<uint8_t> expected = {static_cast<uint8_t>(c.pieces[i] >> 8), static_cast<uint8_t>(c.pieces[i])};
            expected.insert(expected.end(), data.begin() + done, data.begin() + done + c.sizes[i]);
            EXPECT_EQ(t.sent, expected);
            done += c.sizes[i];
        }
        std::vector<uint8_t> image = chip.GetImage();
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + c.address, image.begin() + c.address + c.count), data);
    }
}

TEST_F(EepromTest, ByteWritesWithoutPageSupport) {
    // An adapter that cannot read I2C blocks gets byte writes.
    m_Settings.functionality &= ~PLATFORM_I2C_FUNC_SMBUS_READ_I2C_BLOCK;
    PlatformSoftwareEeprom& chip = StartChip();
    EXPECT_EQ(amEepromIsPageWriteEnabled(), 0);
    std::vector<uint8_t> data = {0xAB, 0xCD};
    // The two bytes lie on either side of 0x0B00, so the high address byte has to change between
    // them. Each write is word data: the command is the high address byte, and the word sends its
    // low half first, which puts the low address byte ahead of the data byte.
    ASSERT_EQ(amEepromWrite(data.data(), 0x0AFF, 2), 0);
    std::vector<Transfer> transfers = chip.GetTransfers();
    ASSERT_EQ(transfers.size(), 2u);
    for (const Transfer& t : transfers) EXPECT_EQ(t.size, PLATFORM_I2C_SMBUS_WORD_DATA);
    EXPECT_EQ(transfers[0].sent, (std::vector<uint8_t>{0x0A, 0xFF, 0xAB}));
    EXPECT_EQ(transfers[1].sent, (std::vector<uint8_t>{0x0B, 0x00, 0xCD}));
    EXPECT_EQ(chip.GetImage()[0x0B00], 0xCD);
}

// One set-address serves the whole read, since the chip moves on by itself after each byte: five
// bytes take 1 + 5 transfers.
TEST_F(EepromTest, ReadsSetTheAddressThenReadByteByByte) {
    PlatformSoftwareEeprom& chip = StartChip();
    std::vector<uint8_t> data = Sequence(5, 0x40);
    ASSERT_TRUE(chip.SetBytes(0x1234, data.data(), data.size()));
    std::vector<uint8_t> back(5);
    ASSERT_EQ(amEepromRead(0x1234, back.data(), 5), 0);
    EXPECT_EQ(back, data);
    std::vector<Transfer> transfers = chip.GetTransfers();
    ASSERT_EQ(transfers.size(), 6u);
    EXPECT_TRUE(IsSetAddress(transfers[0]));
    EXPECT_EQ(transfers[0].sent, (std::vector<uint8_t>{0x12, 0x34}));
    for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(IsByteRead(transfers[i]));
    EXPECT_EQ(chip.GetIoctlCount(PLATFORM_I2C_IOCTL_FLUSH), 5u);  // one flush per byte, refusal ignored

    amEepromSetWorkaround("enableflush", 0);
    chip.ResetCounters();
    ASSERT_EQ(amEepromRead(0x1234, back.data(), 5), 0);
    EXPECT_EQ(chip.GetIoctlCount(PLATFORM_I2C_IOCTL_FLUSH), 0u);

    // A count of 0 succeeds with nothing to do, whereas a null buffer with a count of 1 is an
    // argument error.
    EXPECT_EQ(amEepromRead(0, back.data(), 0), 0);
    EXPECT_EQ(amEepromRead(0, nullptr, 1), AM_EEPROM_ERROR_ARGUMENT);
    EXPECT_EQ(amEepromWrite(nullptr, 0, 1), AM_EEPROM_ERROR_ARGUMENT);
}

TEST_F(EepromTest, RetriesRunTenMillisecondsOnTheMonotonicClock) {
    PlatformSoftwareEeprom& chip = StartChip();
    // Every clock reading moves 1,000 us on: attempts at 0 to 9 ms, then the
    // reading of 10 ms ends the loop and one last attempt follows.
    m_Clock.step = 1000;
    // -1 makes the chip refuse until another InjectNaks call replaces it. ResetCounters does not
    // end it, so the read further down fails as well.
    chip.InjectNaks(-1);
    std::vector<uint8_t> data(4, 0x42);
    amEepromSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amEepromWrite(data.data(), 0x20, 4), AM_EEPROM_ERROR_WRITE);
    // Two layers report the same failure: the write of one page, then the function that splits the
    // data into pages.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "amEepromM24CxxWritePage: write error. (adr=0020)\n"
              "amEepromM24CxxWritePages: write error. (adr=0020)\n");
    EXPECT_EQ(chip.GetTransfers().size(), 11u);

    // A chip that never takes the address: -3 and not one byte read.
    chip.ResetCounters();
    testing::internal::CaptureStderr();
    // Setting the address is retried just like a page write. When it fails the read has to stop,
    // because bytes from an unknown address would be useless.
    EXPECT_EQ(amEepromRead(0x20, data.data(), 4), AM_EEPROM_ERROR_SEEK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "amEepromRead: seek error. (adr=0020)\n");
    std::vector<Transfer> transfers = chip.GetTransfers();
    EXPECT_EQ(transfers.size(), 11u);
    for (const Transfer& t : transfers) EXPECT_TRUE(IsSetAddress(t));
    amEepromSetLogLevel(0);

    // The last attempt counts: ten failures, then an answer.
    chip.InjectNaks(10);
    chip.ResetCounters();
    EXPECT_EQ(amEepromWrite(data.data(), 0x20, 4), 0);
    EXPECT_EQ(chip.GetTransfers().size(), 11u);
    // 0x23 is the last of the four bytes written from 0x20.
    EXPECT_EQ(chip.GetImage()[0x23], 0x42);

    // A slow clock allows more attempts; the limit is time, not a count.
    m_Clock.step = 100;
    // Fifty failures at 100 us per clock reading take about 5 ms, which is inside the 10 ms limit,
    // so the write succeeds long after the eleventh attempt.
    chip.InjectNaks(50);
    EXPECT_EQ(amEepromWrite(data.data(), 0x30, 4), 0);
}

// Reading a byte is not repeated, unlike setting the address. The single refusal would be gone on
// a second try, yet the read fails after 4 transfers. The message names 0x0102, the start address
// plus the two bytes already read.
TEST_F(EepromTest, ByteReadsAreTriedOnce) {
    PlatformSoftwareEeprom& chip = StartChip();
    chip.InjectNaks(1, 3);  // the address and two bytes go through, the third byte fails
    std::vector<uint8_t> back(4);
    amEepromSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amEepromRead(0x0100, back.data(), 4), AM_EEPROM_ERROR_READ);
    // The backslashes keep two question marks and the closing bracket from being read as a
    // trigraph.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "amEepromM24CxxReadCurrentAddress: read error 2. (adr=?\?\?)\n"
              "amEepromRead: read error. (adr=0102)\n");
    EXPECT_EQ(chip.GetTransfers().size(), 4u);
}

TEST_F(EepromTest, BusyChipIsWaitedForOrSleptThrough) {
    // The chip's own write cycle is 5 ms on the same clock as the driver.
    m_Settings.writeCycleMicroseconds = 5000;
    // The write cycle has to be set before this call, which builds the chip from the settings.
    PlatformSoftwareEeprom& chip = StartChip();
    m_Clock.step = 200;
    // From a page start, 36 bytes fill two pages and 4 bytes of a third, so three transfers are
    // the fewest possible.
    std::vector<uint8_t> record = Sequence(36);
    // Without the delay the second and third pages meet a busy chip and are
    // retried until it answers.
    ASSERT_EQ(amEepromWrite(record.data(), 0x1000, 36), 0);
    // More than three means that some were refused and repeated. A busy time of 5 ms fits into the
    // 10 ms during which the driver keeps trying, so the write still succeeds.
    EXPECT_GT(chip.GetTransfers().size(), 3u);
    // With the 5 ms delay after every page the chip is always ready.
    amEepromSetWorkaround("i2csleep", 5000);
    m_Clock.now += 5000;  // the first write's last cycle ends
    chip.ResetCounters();
    m_Clock.slept = 0;
    ASSERT_EQ(amEepromWrite(record.data(), 0x1100, 36), 0);
    EXPECT_EQ(chip.GetTransfers().size(), 3u);
    // The driver sleeps after the last page too, hence three delays for three pages and not two.
    EXPECT_EQ(m_Clock.slept, 3 * 5000);
    std::vector<uint8_t> image = chip.GetImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x1100, image.begin() + 0x1124), record);
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x1000, image.begin() + 0x1024), record);
}

// The fault strikes after 20 bytes: the first page of 16 is complete and the second has taken 4.
// So 0x200 + 20 = 0x214 is the first byte left alone and still reads 0xFF. A failed write is not
// undone, and callers cannot count on all or nothing.
TEST_F(EepromTest, AFailedWriteLeavesTheBytesBeforeIt) {
    PlatformSoftwareEeprom& chip = StartChip();
    chip.SetWriteFault(20);
    std::vector<uint8_t> data = Sequence(40);
    EXPECT_EQ(amEepromWrite(data.data(), 0x200, 40), AM_EEPROM_ERROR_WRITE);
    std::vector<uint8_t> image = chip.GetImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x200, image.begin() + 0x214),
              std::vector<uint8_t>(data.begin(), data.begin() + 20));
    EXPECT_EQ(image[0x214], 0xFF);
}

TEST_F(EepromTest, CopiesRunInStepsOf256) {
    PlatformSoftwareEeprom& chip = StartChip();
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_TRUE(chip.SetBytes(0x0000, data.data(), data.size()));
    ASSERT_EQ(amEepromCopy(0x0000, 0x1000, 600), 0);
    std::vector<uint8_t> image = chip.GetImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + 0x1000, image.begin() + 0x1000 + 600), data);
    // Each step is one set-address and its reads, then its page writes.
    std::vector<size_t> steps;
    // A set-address opens a new entry and each byte read adds to it; page writes match neither
    // check and are passed over. steps.back() relies on a set-address coming before the first
    // read. The 600 bytes split into 256 + 256 + 88.
    for (const Transfer& t : chip.GetTransfers()) {
        if (IsSetAddress(t)) steps.push_back(0);
        if (IsByteRead(t)) ++steps.back();
    }
    EXPECT_EQ(steps, (std::vector<size_t>{256, 256, 88}));
}

// The destination must receive the source as it was before the copy. Going up by 0x10 in steps of
// 256 from the start would break this: the first step writes 0x0010 to 0x010F and so destroys
// 0x0100 to 0x010F, which the second step has yet to read.
TEST_F(EepromTest, OverlappingCopiesKeepTheSource) {
    PlatformSoftwareEeprom& chip = StartChip();
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
    for (uint32_t to : {0x0100u, 0x0010u}) {
        // Loaded again in each round, because an overlapping copy overwrites part of its own
        // source.
        ASSERT_TRUE(chip.SetBytes(0x0000, data.data(), data.size()));
        ASSERT_EQ(amEepromCopy(0x0000, to, 600), 0);
        std::vector<uint8_t> image = chip.GetImage();
        EXPECT_EQ(std::vector<uint8_t>(image.begin() + to, image.begin() + to + 600), data) << to;
    }
    // Now the destination lies below the source, and the danger is reversed: steps taken from the
    // end would overwrite bytes not yet read.
    ASSERT_TRUE(chip.SetBytes(0x0100, data.data(), data.size()));
    ASSERT_EQ(amEepromCopy(0x0100, 0x0000, 600), 0);
    std::vector<uint8_t> image = chip.GetImage();
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 600), data);
}

// The driver is not started here, so there is no open bus. The code names the stage that failed: a
// read ends while setting its address, a write at its first data, and a direct transfer gives the
// transfer layer's own error.
TEST_F(EepromTest, WithoutADeviceTransfersFailAtOnce) {
    std::vector<uint8_t> data(4);
    EXPECT_EQ(amEepromRead(0, data.data(), 4), AM_EEPROM_ERROR_SEEK);
    EXPECT_EQ(amEepromWrite(data.data(), 0, 4), AM_EEPROM_ERROR_WRITE);
    EXPECT_EQ(amEepromSmbusReadByte(0, data.data()), AM_EEPROM_ERROR_SMBUS);
}

TEST_F(EepromTest, SmbusTransferKinds) {
    PlatformSoftwareEeprom& chip = StartChip();
    const int fd = amEepromGetDescriptor();
    uint8_t byte = 0;
    uint16_t word = 0;
    std::vector<uint8_t> block(32);
    uint32_t count = 0;
    std::vector<uint8_t> three = {0xA1, 0xA2, 0xA3};

    // Writes: the chip takes the first two bytes on the bus as the address.
    EXPECT_EQ(amEepromSmbusWriteByteData(fd, 0x03, 0x10), 0);                 // address 0x0310
    // A word goes out low byte first, so 0x11 completes the address 0x0311 and 0x77 is the data.
    EXPECT_EQ(amEepromSmbusWriteWordData(fd, 0x03, 0x7711), 0);               // 0x0311 := 0x77
    EXPECT_EQ(amEepromSmbusWriteI2cBlockData(fd, 0x03, three.data(), 3), 0);  // 0x03A1 := A2 A3
    // Block data sends its length ahead of the bytes, so the 3 becomes the low address byte and
    // all three values are stored from 0x0303 on. The I2C block above sends no length and gives up
    // 0xA1 to the address.
    EXPECT_EQ(amEepromSmbusWriteBlockData(fd, 0x03, three.data(), 3), 0);     // 0x0303 := A1 A2 A3
    EXPECT_EQ(amEepromSmbusWriteByte(fd, 0x03), 0);                           // half an address: ignored
    EXPECT_EQ(amEepromM24CxxSetCurrentAddress(fd, 0x0311), 0);
    EXPECT_EQ(amEepromSmbusReadByte(fd, &byte), 0);
    EXPECT_EQ(byte, 0x77);
    EXPECT_EQ(amEepromM24CxxReadRandomAddress(fd, 0x03A2, &byte), 0);
    EXPECT_EQ(byte, 0xA3);

    std::vector<Transfer> t = chip.GetTransfers();
    // Five writes, then a set-address and a read, then the same pair inside
    // amEepromM24CxxReadRandomAddress: 5 + 2 + 2 = 9.
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].sent, (std::vector<uint8_t>{0x03, 0x10}));
    EXPECT_EQ(t[1].sent, (std::vector<uint8_t>{0x03, 0x11, 0x77}));
    EXPECT_EQ(t[2].size, PLATFORM_I2C_SMBUS_I2C_BLOCK_BROKEN);
    EXPECT_EQ(t[2].sent, (std::vector<uint8_t>{0x03, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(t[3].size, PLATFORM_I2C_SMBUS_BLOCK_DATA);
    EXPECT_EQ(t[3].sent, (std::vector<uint8_t>{0x03, 0x03, 0xA1, 0xA2, 0xA3}));
    EXPECT_EQ(t[4].size, PLATFORM_I2C_SMBUS_BYTE);
    EXPECT_EQ(t[4].sent, (std::vector<uint8_t>{0x03}));
    std::vector<uint8_t> image = chip.GetImage();
    EXPECT_EQ(image[0x0311], 0x77);
    EXPECT_EQ(image[0x03A2], 0xA3);
    EXPECT_EQ(image[0x0305], 0xA3);

    // Reads after a repeated start: requested by the driver, which this chip
    // leaves unanswered, so each reports the transfer layer's -6.
    chip.ResetCounters();
    EXPECT_EQ(amEepromSmbusReadByteData(fd, 0x04, &byte), AM_EEPROM_ERROR_SMBUS);
    EXPECT_EQ(amEepromSmbusReadWordData(fd, 0x05, &word), AM_EEPROM_ERROR_SMBUS);
    EXPECT_EQ(amEepromSmbusReadBlockData(fd, 0x06, block.data(), &count), AM_EEPROM_ERROR_SMBUS);
    // For the I2C block read, count is an input as well: it holds the number of bytes wanted and
    // is checked, as the value 40 below shows.
    count = 8;
    EXPECT_EQ(amEepromSmbusReadI2cBlockData(fd, 0x07, block.data(), &count), AM_EEPROM_ERROR_SMBUS);
    t = chip.GetTransfers();
    ASSERT_EQ(t.size(), 4u);
    const uint32_t sizes[4] = {PLATFORM_I2C_SMBUS_BYTE_DATA, PLATFORM_I2C_SMBUS_WORD_DATA,
                               PLATFORM_I2C_SMBUS_BLOCK_DATA, PLATFORM_I2C_SMBUS_I2C_BLOCK_DATA};
    // The commands 0x04 to 0x07 follow the order of the four calls, so one index ties each
    // transfer to its expected kind.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].readWrite, PLATFORM_I2C_SMBUS_READ);
        EXPECT_EQ(t[i].size, sizes[i]);
        EXPECT_EQ(t[i].command, 0x04 + i);
    }

    // Bad lengths never reach the bus.
    chip.ResetCounters();
    // An SMBus block holds at most 32 bytes, which rules out 33 here and 40 below; a length of 0
    // is refused for the I2C block write.
    EXPECT_EQ(amEepromSmbusWriteBlockData(fd, 0, block.data(), 33), AM_EEPROM_ERROR_ARGUMENT);
    EXPECT_EQ(amEepromSmbusWriteI2cBlockData(fd, 0, block.data(), 0), AM_EEPROM_ERROR_ARGUMENT);
    count = 40;
    EXPECT_EQ(amEepromSmbusReadI2cBlockData(fd, 0, block.data(), &count), AM_EEPROM_ERROR_ARGUMENT);
    // From 0x0008 only 8 bytes remain before the page boundary at 0x0010, so 9 are refused. This
    // function does not split its data; amEepromWrite does.
    EXPECT_EQ(amEepromM24CxxWritePage(fd, 0x0008, block.data(), 9), AM_EEPROM_ERROR_ARGUMENT);
    EXPECT_TRUE(chip.GetTransfers().empty());
}

}  // namespace
