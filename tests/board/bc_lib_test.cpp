/*
 * Checks the layer beneath the commands: how the driver version selects the protocol, how ids are
 * waited on and released, and how start, timing and logging behave. Most tests make a call and
 * then read the device's ioctl counters, which StartBoard clears after opening the library so that
 * only the test's own calls count. Timed tests install a fake clock driven by two globals, and the
 * fixture puts the default clock back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "board/bc_cmd.h"
#include "board/bc_cmd_old.h"
#include "board/bc_lib.h"
#include "board/bc_shm.h"
#include "tests/board/bc_fixture.h"

namespace {

// Test clocks (plain functions: the layer takes a function pointer).
int64_t g_ClockNow = 0;
int64_t g_ClockStep = 0;
// Returns the value before stepping it, so the first reading is exactly the start. From 1000000
// with step 1000 the readings are 1000000, 1001000 and so on; a negative step runs time backwards.
int64_t SteppingClock() {
    const int64_t now = g_ClockNow;
    g_ClockNow += g_ClockStep;
    return now;
}

void UseClock(int64_t start, int64_t step) {
    g_ClockNow = start;
    g_ClockStep = step;
    bcSetClock(SteppingClock);
}

using BcLibTest = BcTest;

TEST_F(BcLibTest, ProtocolFollowsTheUpperHalfOfTheDriverVersion) {
    struct Case {
        uint32_t version;
        bool newShm;
        bool newCmd;
    };
    // The versions sit on either side of the two limits, 0x0100 for shared memory and 0x0015 for
    // commands. Between them, as with 0x00FFFFFF, new commands run with the local free list.
    for (const Case& c : {Case{0x01000000, true, true}, Case{0x0100FFFF, true, true}, Case{0x00FFFFFF, false, true},
                          Case{0x00150000, false, true}, Case{0x0014FFFF, false, false}, Case{0, false, false}}) {
        SCOPED_TRACE(c.version);
        StartBoard(c.version);
        EXPECT_EQ(bcGetDriverVersion(), c.version);
        EXPECT_EQ(bcIsNewSharedMemory(), c.newShm);
        EXPECT_EQ(bcIsNewCommandProtocol(), c.newCmd);

        // A command and a buffer go through on the path chosen.
        uint32_t sense = 0;
        EXPECT_EQ(bcWaitAck(bcCmdJvsSense(), &sense, 0), 1);
        EXPECT_EQ(sense, static_cast<uint32_t>(PLATFORM_JVS_SENSE_UNADDRESSED));
        const uint32_t buffer = bcShmAlloc(64);
        EXPECT_NE(buffer, 0u);
        EXPECT_NE(bcShmFree(buffer), 0);
        // A command travels by exactly one of the two ioctls, so these two counts must be
        // opposites. The allocation ioctl is judged separately because its limit differs.
        EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_COMMAND) > 0, c.newCmd);
        EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_HOST_WRITE) > 0, !c.newCmd);
        EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_SHM_ALLOC) > 0, c.newShm);
        // Closes the library before the next version, since bcLibInit returns 0 while it is still
        // open.
        TearDown();
    }
}

TEST_F(BcLibTest, StartOpensTheDriverAndStartsTheOlderProtocolWhenNeeded) {
    // Version zero: the driver's data is drained once when the protocol is
    // chosen and once after the host area is started.
    m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), 1, 0);
    // Started by hand because StartBoard would reset the counters and wipe out the driver calls
    // made during the start itself.
    ASSERT_EQ(bcLibInit(), 1);
    EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_HOST_START), 1u);
    EXPECT_EQ(Device().GetWaitCount(), 2u);
    EXPECT_EQ(bcLibInit(), 0);  // already open
    EXPECT_EQ(bcLibExit(), 1);
    CbbCommandRecord record = {{CBB_CMD_JVS_SENSE}};
    EXPECT_EQ(bcSendBaseCommand(&record), -1);
    EXPECT_EQ(bcGetDeviceFd(), -1);

    m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram(), 1, 0x01000000);
    ASSERT_EQ(bcLibInit(), 1);
    EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_HOST_START), 0u);
    EXPECT_EQ(Device().GetWaitCount(), 0u);
}

TEST_F(BcLibTest, StartFailsWithoutABackendOrWithAnUnusableSram) {
    // No board exists yet, so there is no backend to open.
    EXPECT_EQ(bcLibInit(), 0);
    // The five-byte file has to be in place before the board is built on that directory. The
    // failed start must leave no descriptor behind.
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Nvram() + "/sram.bin", "short"));
    m_Board = std::make_unique<testkit::SoftwareBoard>(m_Dirs.Nvram());
    EXPECT_EQ(bcLibInit(), 0);
    EXPECT_EQ(bcGetDeviceFd(), -1);
}

TEST_F(BcLibTest, InvalidIdIsRefusedWithoutTouchingTheDriver) {
    StartBoard();
    uint32_t out = 0;
    EXPECT_EQ(bcWaitAck(-1, &out, 0), -11);
    EXPECT_EQ(Device().GetTotalIoctlCount(), 0u);
    // An id the driver does not know fails the acknowledgement request.
    EXPECT_EQ(bcWaitAck(12345, &out, 0), -11);
    // The unknown code is refused when it is sent, which gives -1 instead of an id; the -11 above
    // belongs to the wait.
    CbbCommandRecord refused = {{0x999}};
    EXPECT_EQ(bcSendBaseCommand(&refused), -1);
}

TEST_F(BcLibTest, SinglePollLeavesAPendingCommandPendingAndCopiesTheAskedValues) {
    StartBoard();
    m_Board->Bus().SetLateReplyPolls(2);
    // Give the node its address, then make its replies late.
    const uint32_t send = bcShmAlloc(256), reply = bcShmAlloc(256);
    const std::vector<uint8_t> address = JvsWire(0xFF, {0xF1, 0x01});
    bcShmWrite(send, address.data(), address.size());
    // Null is accepted for the output when only the result matters. This wait finishes before the
    // fault is set, so the address assignment is not delayed.
    EXPECT_EQ(bcWaitAck(bcCmdJvsSend(send, address.size(), reply, 256), nullptr, 0), 1);
    m_Board->SetJvsFault(0, PlatformJvsFault::LateReply);

    const std::vector<uint8_t> ask = JvsWire(0x01, {0x11});
    bcShmWrite(send, ask.data(), ask.size());
    const int id = bcCmdJvsSend(send, ask.size(), reply, 256);
    ASSERT_GE(id, 0);
    // The patterns show what gets written: nothing while the command is pending, and only the
    // first two values when two are asked for. With two late polls set, the third poll delivers.
    uint32_t out[3] = {0xAAAA, 0xBBBB, 0xCCCC};
    EXPECT_EQ(bcWaitAck(id, out, BC_WAIT_POLL | 2), 0);
    EXPECT_EQ(bcWaitAck(id, out, BC_WAIT_POLL | 2), 0);
    EXPECT_EQ(out[0], 0xAAAAu);
    EXPECT_EQ(bcWaitAck(id, out, BC_WAIT_POLL | 2), 1);
    EXPECT_EQ(out[0], reply);
    EXPECT_EQ(out[1], 7u);  // E0 00 04 01 01 13 and the checksum
    EXPECT_EQ(out[2], 0xCCCCu);

    // Without the poll flag the wait runs until the late result is there;
    // flags 0 and 7 copy one value.
    for (uint32_t flags : {0u, 7u}) {
        bcShmWrite(send, ask.data(), ask.size());
        const int next = bcCmdJvsSend(send, ask.size(), reply, 256);
        // The second element keeps its pattern only if a single value is copied.
        uint32_t one[2] = {0, 0xDDDD};
        EXPECT_EQ(bcWaitAck(next, one, flags), 1);
        EXPECT_EQ(one[0], reply);
        EXPECT_EQ(one[1], 0xDDDDu);
    }
}

TEST_F(BcLibTest, OlderProtocolUsesHostSlotsAndReleasesThem) {
    StartBoard(0x00140000);
    // In the older protocol the id is the slot number, and the lowest free slot is taken, so the
    // two commands get 0 and 1. They are then acknowledged in reverse order to show that each wait
    // finds its own slot.
    const int first = bcCmdJvsSense();
    const int second = bcCmdJvsSense();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    uint32_t sense = 0;
    EXPECT_EQ(bcWaitAck(second, &sense, 0), 1);
    EXPECT_EQ(sense, static_cast<uint32_t>(PLATFORM_JVS_SENSE_UNADDRESSED));
    EXPECT_EQ(bcWaitAck(first, &sense, 0), 1);
    EXPECT_EQ(bcCmdJvsSense(), 0);  // slot 0 free again
    EXPECT_EQ(bcWaitAckOld(128, &sense, 0), -22);
    // A record the driver refuses frees its slot.
    CbbCommandRecord refused = {{0x999}};
    EXPECT_EQ(bcSendBaseCommand(&refused), -1);
    // Slot 0 is held by the sense command just above, so the refused record took slot 1. Had it
    // kept the slot, this would return 2.
    EXPECT_EQ(bcCmdJvsSense(), 1);
}

TEST_F(BcLibTest, OlderProtocolSinglePollWaitsForALateReply) {
    StartBoard(0x00140000);
    m_Board->Bus().SetLateReplyPolls(2);
    // Set before the address is given, so here the address reply itself is the late one.
    m_Board->SetJvsFault(0, PlatformJvsFault::LateReply);
    const uint32_t send = bcShmAlloc(256), reply = bcShmAlloc(256);
    const std::vector<uint8_t> address = JvsWire(0xFF, {0xF1, 0x01});
    bcShmWrite(send, address.data(), address.size());
    const int id = bcCmdJvsSend(send, address.size(), reply, 256);
    ASSERT_GE(id, 0);
    uint32_t buffer = 0, length = 0;
    EXPECT_EQ(bcCmdJvsRecv(id, &buffer, &length), 0);
    EXPECT_EQ(bcCmdJvsRecv(id, &buffer, &length), 0);
    EXPECT_EQ(bcCmdJvsRecv(id, &buffer, &length), 1);
    EXPECT_EQ(buffer, reply);
    // E0 00 03 01 01 and the checksum.
    EXPECT_EQ(length, 6u);
}

TEST_F(BcLibTest, BusyHostAreaGivesUpAfterFiveMillisecondsOfAMonotonicClock) {
    StartBoard(0x00140000);
    Device().SetHostAreaBusy(true);
    struct Case {
        const char* name;
        int64_t start;
        int64_t step;
        uint64_t statusPolls;
    };
    // With 1 ms steps, the fifth reading after the start reaches 5000 us, so five polls fit. A
    // clock set back counts as an endless wait and stops after one poll. In the last case 32-bit
    // arithmetic would see only 10 us and keep polling.
    const Case cases[] = {
        {"1 ms per reading", 1000000, 1000, 5},
        // A clock that goes back ends the wait instead of stretching it.
        {"clock set back", 5000000, -1000000, 1},
        // A gap that a 32-bit microsecond count would fold to nearly nothing.
        {"gap of 2^32 us", 0, (int64_t{1} << 32) + 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts would otherwise add up from one case to the next.
        Device().ResetCounters();
        UseClock(c.start, c.step);
        CbbCommandRecord record = {{CBB_CMD_JVS_SENSE}};
        EXPECT_EQ(bcSendBaseCommand(&record), -21);
        EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_HOST_STATUS), c.statusPolls);
        // Giving up must happen before the record is written, since the host area is still in use.
        EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_HOST_WRITE), 0u);
    }
}

TEST_F(BcLibTest, ElapsedTimeIsSixtyFourBitAndNeverNegative) {
    UseClock(10, 0);
    EXPECT_EQ(bcElapsedMicroseconds(4), 6);
    // The start lies 1 us ahead of the frozen clock. The largest value is returned instead of -1,
    // so a timeout check sees the time as expired.
    EXPECT_EQ(bcElapsedMicroseconds(11), std::numeric_limits<int64_t>::max());
    UseClock(int64_t{1} << 40, 0);
    EXPECT_EQ(bcElapsedMicroseconds(0), int64_t{1} << 40);
    bcSetClock(nullptr);
    const int64_t start = bcNowMicroseconds();
    EXPECT_GE(bcElapsedMicroseconds(start), 0);
}

TEST_F(BcLibTest, LogPrintsOnlyAboveTheLevel) {
    StartBoard();
    testing::internal::CaptureStdout();
    bcWaitAck(-1, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The call returns the level it replaces, 0 here and 1 at the end. At level 1 the message for
    // the bad id appears, with -1 printed as FFFFFFFF, while the level 2 message stays hidden.
    EXPECT_EQ(bcSetLogLevel(1), 0u);
    testing::internal::CaptureStdout();
    bcWaitAck(-1, nullptr, 0);
    bcLog(2, "hidden %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(BC):[bcWaitAck] ID=FFFFFFFF\n");
    // Puts the quiet level back so that later tests do not print.
    EXPECT_EQ(bcSetLogLevel(0), 1u);
}

TEST_F(BcLibTest, VersionBanners) {
    // A search limited to position 0 is a prefix test, which leaves the build text after it free
    // to change.
    EXPECT_EQ(std::string(bcLibVersionText).rfind("bcLib Ver.0.40 Build:", 0), 0u);
    EXPECT_EQ(std::string(bcCmdVersionText).rfind("bcCmd Ver.0.24 Build:", 0), 0u);
    EXPECT_EQ(std::string(bcShmVersionText).rfind("bcShm Ver.0.20 Build:", 0), 0u);
    EXPECT_EQ(std::string(bcCmdOldVersionText).rfind("bcCmdOld Ver.0.17 Build:", 0), 0u);
}

}  // namespace
