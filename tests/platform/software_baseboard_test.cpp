/*
 * Drives a baseboard driver simulated in software through the calls a program would make on the
 * real device: open, ioctl, seek, read, write and close. The driver version given in the settings
 * decides which of two protocols a board speaks, so each test picks its version through the
 * fixture. Commands are sent and then collected with an acknowledgement or a host reply, larger
 * results are read from a shared area, and the SRAM lives in a file. That file's path is the same
 * for each board within a test, so a second board finds what the first one stored.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include "platform/software_baseboard.h"
#include "tests/support/temp_dirs.h"

namespace {

using Bytes = std::vector<uint8_t>;

class SoftwareBaseboardTest : public testing::Test {
protected:
    // The default version is new enough for command records and shared-buffer allocation, and so
    // refuses the host protocol. A test of that protocol has to pass a version below 0x00150000.
    PlatformSoftwareBaseboardSettings Settings(uint32_t version = 0x01000000) {
        PlatformSoftwareBaseboardSettings settings;
        settings.driverVersion = version;
        settings.sramPath = m_Dirs.Nvram() + "/sram.bin";
        return settings;
    }

    // Passes a record's address as the plain integer an ioctl takes. Requests whose argument is a
    // value, such as a seek offset, call board.Ioctl directly.
    static int Ioctl(PlatformSoftwareBaseboard& board, int fd, unsigned long request, const void* argument) {
        return board.Ioctl(fd, request, reinterpret_cast<uintptr_t>(argument));
    }

    testkit::TempDirs m_Dirs;
};

TEST_F(SoftwareBaseboardTest, OpensOnlyTheDriverPathOnce) {
    PlatformSoftwareBaseboard board(Settings());
    EXPECT_EQ(board.Open("/dev/other", O_RDWR), -1);
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(board.Open(CBB_DEVICE_PATH, O_RDWR), -1);
    EXPECT_EQ(errno, EBUSY);
    uint8_t version[4];
    // Only the descriptor that Open returned is served; its neighbour is refused even while the
    // device is open.
    EXPECT_EQ(Ioctl(board, fd + 1, CBB_IOCTL_GET_VERSION, version), -1);
    EXPECT_EQ(board.Close(fd), 0);
    EXPECT_EQ(board.Close(fd), -1);
    EXPECT_GE(board.Open(CBB_DEVICE_PATH, O_RDWR), 0);
}

TEST_F(SoftwareBaseboardTest, VersionBytesAreBigEndianAndChooseTheRequestsItTakes) {
    struct Case {
        uint32_t version;
        bool commands;   // command and acknowledgement records
        bool driverShm;  // shared-buffer allocation
        bool host;       // older host-command protocol
    };
    // The versions lie on both sides of the limits. 0x00150000 takes command records and
    // 0x0014FFFF, one less, does not. Buffer allocation needs a still newer version.
    for (const Case& c : {Case{0x01020304, true, true, false}, Case{0x00150000, true, false, false},
                          Case{0x0014FFFF, false, false, true}, Case{0, false, false, true}}) {
        SCOPED_TRACE(c.version);
        PlatformSoftwareBaseboard board(Settings(c.version));
        const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
        uint8_t bytes[4] = {};
        ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_GET_VERSION, bytes), 0);
        EXPECT_EQ(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3], static_cast<int>(c.version));

        CbbCommandRecord command = {{CBB_CMD_JVS_SENSE}};
        EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_COMMAND, &command) == 0, c.commands);
        uint32_t size = 64;
        EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SHM_ALLOC, &size) == 0, c.driverShm);
        // Starting the host goes by the buffer allocation, not by the host protocol: version
        // 0x00150000 takes HOST_START but refuses HOST_STATUS.
        EXPECT_EQ(board.Ioctl(fd, CBB_IOCTL_HOST_START, 0) == 0, !c.driverShm);
        int32_t status = -5;
        EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_STATUS, &status) == 0, c.host);
    }
}

TEST_F(SoftwareBaseboardTest, CommandsAreAcknowledgedOnceWithTheirResults) {
    PlatformSoftwareBaseboard board(Settings());
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    CbbCommandRecord command = {{CBB_CMD_JVS_SENSE}};
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_COMMAND, &command), 0);
    // The driver answers in the record itself. The top bit of word 0 says the command was
    // accepted, and the other 31 bits are the id to collect its result with.
    ASSERT_TRUE(command.word[0] & 0x80000000u);
    const uint32_t id = command.word[0] & 0x7FFFFFFF;

    CbbAckRecord ack = {{id}};
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_ACK, &ack), 0);
    EXPECT_EQ(ack.word[0], 0x80000000u | id);
    EXPECT_EQ(ack.word[1], 1u);
    EXPECT_EQ(ack.word[2], static_cast<uint32_t>(PLATFORM_JVS_SENSE_UNADDRESSED));
    // Collected: the id is gone.
    ack = {{id}};
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_ACK, &ack), -1);

    CbbCommandRecord unknown = {{0x999, 1, 2}};
    // For an unknown command the ioctl itself still succeeds. Only the clear top bit tells of the
    // refusal, so a caller has to check the bit as well as the return value.
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_COMMAND, &unknown), 0);
    EXPECT_EQ(unknown.word[0] & 0x80000000u, 0u);
}

TEST_F(SoftwareBaseboardTest, DriverSharedBuffersAndPositionedTransfers) {
    PlatformSoftwareBaseboard board(Settings());
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    // Each variable carries the wanted size in and the buffer's offset out, so b must start at
    // least 100 bytes after a.
    uint32_t a = 100, b = 16;
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_SHM_ALLOC, &a), 0);
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_SHM_ALLOC, &b), 0);
    EXPECT_NE(a, 0u);
    EXPECT_GE(b, a + 100);
    // The whole area cannot be had while other buffers are out.
    uint32_t huge = CBB_SHARED_AREA_SIZE;
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SHM_ALLOC, &huge), -1);
    EXPECT_EQ(board.Ioctl(fd, CBB_IOCTL_SHM_FREE, a), 0);
    EXPECT_EQ(board.Ioctl(fd, CBB_IOCTL_SHM_FREE, a), -1);

    // Offsets count from the start of the shared area, not of a buffer, so b is added by hand.
    // Reading three bytes from b + 2 gives "cde" of "abcdef".
    ASSERT_EQ(board.Ioctl(fd, CBB_IOCTL_SEEK, b), 0);
    EXPECT_EQ(board.Write(fd, "abcdef", 6), 6);
    ASSERT_EQ(board.Ioctl(fd, CBB_IOCTL_SEEK, b + 2), 0);
    char text[4] = {};
    EXPECT_EQ(board.Read(fd, text, 3), 3);
    EXPECT_STREQ(text, "cde");
    EXPECT_EQ(board.Ioctl(fd, CBB_IOCTL_SEEK, CBB_SHARED_AREA_SIZE), -1);
    ASSERT_EQ(board.Ioctl(fd, CBB_IOCTL_SEEK, CBB_SHARED_AREA_SIZE - 2), 0);
    // Only two bytes are left before the end, so the write is cut short and returns 2 instead of
    // failing.
    EXPECT_EQ(board.Write(fd, "xyz", 3), 2);
}

TEST_F(SoftwareBaseboardTest, SramFileIsMadeWrittenThroughAndRefusedAtAnotherSize) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        PlatformSoftwareBaseboard board(Settings());
        const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
        ASSERT_GE(fd, 0);
        // The record holds target, source and size in that order. A write names the SRAM offset
        // first, a read names the memory address first.
        CbbSramCopyRecord write = {0x100, reinterpret_cast<uintptr_t>(data.data()), data.size()};
        ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_WRITE, &write), 0);
        // On the file at once, before any close.
        std::string file;
        ASSERT_TRUE(testkit::ReadFile(Settings().sramPath, &file));
        ASSERT_EQ(file.size(), CBB_SRAM_SIZE);
        EXPECT_EQ(Bytes(file.begin() + 0x100, file.begin() + 0x108), data);

        Bytes back(8);
        CbbSramCopyRecord read = {reinterpret_cast<uintptr_t>(back.data()), 0x100, 8};
        ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_READ, &read), 0);
        EXPECT_EQ(back, data);
        // Past the end, or more than one chunk, is refused.
        CbbSramCopyRecord past = {reinterpret_cast<uintptr_t>(back.data()), CBB_SRAM_SIZE - 4, 8};
        EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_READ, &past), -1);
        Bytes big(2048);
        CbbSramCopyRecord tooBig = {reinterpret_cast<uintptr_t>(big.data()), 0, 2048};
        EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_READ, &tooBig), -1);
    }
    {
        PlatformSoftwareBaseboard board(Settings());
        // This board was never opened: its image comes from the file the first one left.
        Bytes image = board.GetSramImage();
        ASSERT_EQ(image.size(), CBB_SRAM_SIZE);
        EXPECT_EQ(Bytes(image.begin() + 0x100, image.begin() + 0x108), data);
    }
    // A file of the wrong size may be something else, so opening fails and the file keeps its 1000
    // bytes.
    ASSERT_TRUE(testkit::WriteFile(Settings().sramPath, std::string(1000, 'x')));
    PlatformSoftwareBaseboard board(Settings());
    EXPECT_EQ(board.Open(CBB_DEVICE_PATH, O_RDWR), -1);
    std::string file;
    ASSERT_TRUE(testkit::ReadFile(Settings().sramPath, &file));
    EXPECT_EQ(file.size(), 1000u);  // left as it was
}

TEST_F(SoftwareBaseboardTest, FaultHookTearsAWriteAfterNBytes) {
    PlatformSoftwareBaseboard board(Settings());
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    const Bytes ones(16, 0x11), twos(16, 0x22);
    // The fault lets 20 more bytes through. The first write uses 16, the second gets 4 of its 16
    // onto the file and fails, and the third gets none.
    board.SetSramWriteFault(20);
    CbbSramCopyRecord first = {0, reinterpret_cast<uintptr_t>(ones.data()), 16};
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_WRITE, &first), 0);
    EXPECT_FALSE(board.SramWriteFaultHit());
    CbbSramCopyRecord second = {16, reinterpret_cast<uintptr_t>(twos.data()), 16};
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_WRITE, &second), -1);
    EXPECT_TRUE(board.SramWriteFaultHit());
    CbbSramCopyRecord third = {64, reinterpret_cast<uintptr_t>(ones.data()), 4};
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_WRITE, &third), -1);

    std::string file;
    ASSERT_TRUE(testkit::ReadFile(Settings().sramPath, &file));
    // 68 bytes reach to the end of the third write's target at 64, so the zeros there prove that
    // nothing of it landed.
    Bytes expected(68, 0);
    std::fill(expected.begin(), expected.begin() + 16, 0x11);
    std::fill(expected.begin() + 16, expected.begin() + 20, 0x22);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 68), expected);

    board.SetSramWriteFault(-1);
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_SRAM_WRITE, &third), 0);
}

TEST_F(SoftwareBaseboardTest, FirmwareBlockLandsInTheSharedBuffer) {
    PlatformSoftwareBaseboard board(Settings());
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    CbbCommandRecord command = {{CBB_CMD_FIRM_INFO, 0x2000, 1024}};
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_COMMAND, &command), 0);
    CbbAckRecord ack = {{command.word[0] & 0x7FFFFFFF}};
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_ACK, &ack), 0);
    EXPECT_EQ(ack.word[1], 1u);
    uint8_t block[128];
    board.Ioctl(fd, CBB_IOCTL_SEEK, 0x2000);
    // The block is read from 0x2000, the offset the command named; the acknowledgement itself only
    // reports success.
    ASSERT_EQ(board.Read(fd, block, sizeof(block)), 128);
    EXPECT_STREQ(reinterpret_cast<const char*>(block + 96), "SOFTWARE-BASEBD");
    // The version word is kept big-endian: major in its last byte.
    EXPECT_EQ(block[39], 1);
}

TEST_F(SoftwareBaseboardTest, HostProtocolRepliesCarrySlotAndResult) {
    PlatformSoftwareBaseboard board(Settings(0x00140000));
    const int fd = board.Open(CBB_DEVICE_PATH, O_RDWR);
    EXPECT_EQ(board.WaitReadable(fd, 1000), 0);
    // The top bit is set, the slot number 5 sits in bits 24 to 30 and the command in the bits
    // below. The reply carries the slot back, so a caller can match it to its request.
    CbbCommandRecord host = {{0x80000000u | 5u << 24 | CBB_CMD_JVS_SENSE}};
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_WRITE, &host), 0);
    EXPECT_EQ(board.WaitReadable(fd, 1000), 1);
    CbbCommandRecord reply;
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_READ, &reply), 0);
    EXPECT_EQ((reply.word[0] >> 24) & 0x7F, 5u);
    EXPECT_EQ(reply.word[1], 1u);
    EXPECT_EQ(reply.word[2], static_cast<uint32_t>(PLATFORM_JVS_SENSE_UNADDRESSED));
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_READ, &reply), -1);

    CbbCommandRecord unknown = {{0x80000000u | 0x999}};
    // Here an unknown command fails at the ioctl, unlike a command record, which is taken and
    // answered with a clear top bit.
    EXPECT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_WRITE, &unknown), -1);

    int32_t status = 0;
    board.SetHostAreaBusy(true);
    // A busy host area is no failure of the request: the ioctl returns 0 and the negative status
    // tells of it.
    ASSERT_EQ(Ioctl(board, fd, CBB_IOCTL_HOST_STATUS, &status), 0);
    EXPECT_LT(status, 0);
}

}  // namespace
