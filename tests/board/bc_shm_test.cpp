/*
 * Checks the shared-memory allocator in its local and driver forms, then the copies to and from
 * SRAM. The local list gives predictable handles counted from 4096, so those tests compare exact
 * numbers, while driver handles are only checked for being nonzero. The SRAM tests compare the
 * device's list of transfers with the expected chunks and then look at the stored bytes, so both
 * the splitting and the content are covered. Tests that loop over boards call TearDown themselves
 * to get a fresh list each time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/bc_lib.h"
#include "board/bc_shm.h"
#include "tests/board/bc_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Transfer = PlatformSoftwareBaseboard::SramTransfer;

constexpr uint32_t LOCAL_LIST = 0x00150000;  // new commands, local free list
// A block takes the next multiple of 16 above the request, even when the request is a multiple
// already: 1 takes 16, 16 takes 32, and 520176 takes 520192.
constexpr uint32_t LARGEST = 520176;         // rounds up to the whole 520,192-byte free block

class BcShmTest : public BcTest {};

int64_t g_BackwardsNow = 1000000;
// Each reading is 1 ms earlier than the one before.
int64_t BackwardsClock() { return g_BackwardsNow -= 1000; }

// Order counts as well as content, because the chunks must reach the device in sequence.
bool SameTransfers(const std::vector<Transfer>& got, const std::vector<Transfer>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].write != want[i].write || got[i].offset != want[i].offset || got[i].size != want[i].size) {
            return false;
        }
    }
    return true;
}

TEST_F(BcShmTest, LocalListRoundsUpAndSplitsFirstFit) {
    StartBoard(LOCAL_LIST);
    EXPECT_EQ(bcShmAlloc(0), 0u);
    EXPECT_EQ(bcShmAlloc(524289), 0u);
    EXPECT_EQ(bcShmAlloc(524288), 0u);  // accepted size, but no block that large
    const uint32_t a = bcShmAlloc(256);
    const uint32_t b = bcShmAlloc(1);
    const uint32_t c = bcShmAlloc(16);
    EXPECT_EQ(a, 4096u);
    EXPECT_EQ(b, 4096u + 272);       // 256 took 272 bytes
    EXPECT_EQ(c, 4096u + 272 + 16);  // 1 took 16
    EXPECT_EQ(bcShmAlloc(16), c + 32);
    EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_SHM_ALLOC), 0u);
    // First fit: a freed hole is reused when the request fits.
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_EQ(bcShmAlloc(100), 4096u);
    EXPECT_EQ(bcShmAlloc(100), 4096u + 112);
    // The freed hole has 272 bytes and each request for 100 takes 112, so two fit and 48 remain.
    // The third goes behind the two 32-byte blocks at c, which is c + 64.
    EXPECT_EQ(bcShmAlloc(100), c + 64);  // 48 bytes left in the hole: too small
}

TEST_F(BcShmTest, FreedNeighboursMergeIntoOneBlock) {
    // The orders free the middle block first, the two ends before the middle, back to front, and
    // front to back, so merging is tried with the free neighbour before, after and on both sides.
    const std::vector<std::vector<int>> orders = {{1, 0, 2}, {0, 2, 1}, {2, 1, 0}, {0, 1, 2}};
    for (const auto& order : orders) {
        SCOPED_TRACE(testing::PrintToString(order));
        StartBoard(LOCAL_LIST);
        const uint32_t handles[3] = {bcShmAlloc(16), bcShmAlloc(16), bcShmAlloc(16)};
        // The three live blocks take 96 bytes, so the whole-area request cannot fit until they
        // have all been freed and merged.
        EXPECT_EQ(bcShmAlloc(LARGEST), 0u);
        for (int i : order) EXPECT_NE(bcShmFree(handles[i]), 0);
        // Everything is one free block again, starting at the first buffer.
        EXPECT_EQ(bcShmAlloc(LARGEST), handles[0]);
        TearDown();
    }
}

TEST_F(BcShmTest, FreeRefusesUnknownHandles) {
    StartBoard(LOCAL_LIST);
    const uint32_t a = bcShmAlloc(64);
    EXPECT_EQ(bcShmFree(0), 0);
    // An address inside a live block is not a handle; only the block's start can be freed.
    EXPECT_EQ(bcShmFree(a + 16), 0);
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(a), 0);
}

TEST_F(BcShmTest, DriverAllocatesWhenItCan) {
    StartBoard(0x01000000);
    const uint32_t a = bcShmAlloc(256);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_SHM_ALLOC), 1u);
    EXPECT_EQ(bcShmAlloc(524289), 0u);
    // Still one call: the oversized request was turned down before it reached the driver.
    EXPECT_EQ(Device().GetIoctlCount(CBB_IOCTL_SHM_ALLOC), 1u);
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(0), 0);
}

TEST_F(BcShmTest, ReadAndWriteThroughTheDevicePointer) {
    for (uint32_t version : {LOCAL_LIST, 0x01000000u}) {
        StartBoard(version);
        const uint32_t h = bcShmAlloc(64);
        const Bytes data = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        EXPECT_EQ(bcShmWrite(h, data.data(), data.size()), 9);
        Bytes back(9);
        EXPECT_EQ(bcShmRead(back.data(), h, 9), 9);
        EXPECT_EQ(back, data);
        // The three writes lie side by side at 16, 20 and 22, so one that is too wide would damage
        // its neighbour and show up when all are read back.
        EXPECT_EQ(bcShmWrite32(h + 16, 0x11223344), 4);
        EXPECT_EQ(bcShmWrite16(h + 20, 0x5566), 2);
        EXPECT_EQ(bcShmWrite8(h + 22, 0x77), 1);
        uint32_t v32 = 0;
        uint16_t v16 = 0;
        uint8_t v8 = 0;
        EXPECT_EQ(bcShmRead32(h + 16, &v32), 4);
        EXPECT_EQ(bcShmRead16(h + 20, &v16), 2);
        EXPECT_EQ(bcShmRead8(h + 22, &v8), 1);
        EXPECT_EQ(v32, 0x11223344u);
        EXPECT_EQ(v16, 0x5566u);
        EXPECT_EQ(v8, 0x77u);
        // The first offset past the shared area is refused.
        EXPECT_EQ(bcShmRead(back.data(), CBB_SHARED_AREA_SIZE, 4), -1);
        TearDown();
    }
}

TEST_F(BcShmTest, SramCopiesGoInChunksAndWriteThrough) {
    StartBoard();
    Bytes data(2048);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(bcSramCopyTo(0x4000, data.data(), 2048), 2048);
    EXPECT_TRUE(SameTransfers(Device().GetSramTransfers(), {{true, 0x4000, 1024}, {true, 0x4400, 1024}}));
    const Bytes file = m_Board->SramFile();
    ASSERT_EQ(file.size(), CBB_SRAM_SIZE);
    // The file already holds the data while the library is still open, so the write does not wait
    // for a shutdown.
    EXPECT_EQ(Bytes(file.begin() + 0x4000, file.begin() + 0x4800), data);

    Device().ResetCounters();
    Bytes back(1000);
    EXPECT_EQ(bcSramCopyFrom(back.data(), 0x4000, 1000), 1000);
    // Reads go in chunks of 512 where writes use 1024, so 1000 bytes split into 512 and 488.
    EXPECT_TRUE(SameTransfers(Device().GetSramTransfers(), {{false, 0x4000, 512}, {false, 0x4200, 488}}));
    EXPECT_EQ(back, Bytes(data.begin(), data.begin() + 1000));
    // An empty copy succeeds with 0 bytes and is not treated as an error.
    EXPECT_EQ(bcSramCopyFrom(back.data(), 0, 0), 0);
}

TEST_F(BcShmTest, MisalignedOrOutOfRangeCopiesAreRefusedWithoutADriverCall) {
    StartBoard();
    // The forced alignment makes buffer + 2 certainly misaligned and keeps plain buffer valid, so
    // each row fails for its own reason.
    alignas(4) uint8_t buffer[64] = {};
    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t* memory;
        uint32_t size;
    };
    // The wrapping case matters because 0xFFFFFFF8 + 16 is 8 in 32 bits, which a plain end check
    // would accept.
    const Case cases[] = {
        {"offset 2", 2, buffer, 16},
        {"size 6", 0, buffer, 6},
        {"address + 2", 0, buffer + 2, 16},
        {"past the end", CBB_SRAM_SIZE - 8, buffer, 16},
        {"wrapping offset", 0xFFFFFFF8u, buffer, 16},
        {"null memory", 0, nullptr, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bcSramCopyFrom(c.memory, c.offset, c.size), -1);
        EXPECT_EQ(bcSramCopyTo(c.offset, c.memory, c.size), -1);
    }
    EXPECT_EQ(bcSramSet(2, 0xAA, 16), -1);
    EXPECT_EQ(bcSramSet(0, 0xAA, 6), -1);
    EXPECT_EQ(Device().GetTotalIoctlCount(), 0u);
}

TEST_F(BcShmTest, SramSetFillsInWritesOfAtMost256Bytes) {
    StartBoard();
    EXPECT_EQ(bcSramSet(8, 0x5A, 600), 600);
    // 600 bytes from offset 8 make 256, 256 and 88. The bytes at 7 and 608 are checked below to
    // show that the fill stays within its range.
    EXPECT_TRUE(SameTransfers(Device().GetSramTransfers(), {{true, 8, 256}, {true, 264, 256}, {true, 520, 88}}));
    const Bytes image = m_Board->SramImage();
    EXPECT_EQ(image[7], 0);
    EXPECT_EQ(Bytes(image.begin() + 8, image.begin() + 608), Bytes(600, 0x5A));
    EXPECT_EQ(image[608], 0);
}

TEST_F(BcShmTest, TornWriteIsReportedAndLeavesTheRestUntouched) {
    StartBoard();
    ASSERT_TRUE(m_Board->PokeSram(0, Bytes(2048, 0xEE)));
    // The first chunk of 1024 lands whole and the second stops after 476 bytes, which makes 1500.
    // The caller gets -1, not a partial count, although those bytes have changed.
    m_Board->SetSramWriteFault(1500);
    const Bytes data(2048, 0x33);
    EXPECT_EQ(bcSramCopyTo(0, data.data(), 2048), -1);
    const Bytes file = m_Board->SramFile();
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 1500), Bytes(1500, 0x33));
    EXPECT_EQ(Bytes(file.begin() + 1500, file.begin() + 2048), Bytes(548, 0xEE));
}

TEST_F(BcShmTest, SettleWaitEndsWhenTheClockGoesBack) {
    StartBoard();
    bcSetClock(BackwardsClock);
    alignas(4) uint8_t buffer[16] = {};
    // Time that runs backwards counts as expired. If it were taken as a negative wait, this copy
    // would never finish.
    EXPECT_EQ(bcSramCopyFrom(buffer, 0, 16), 16);
}

// The two helpers without a user: twelve bytes at 64, then the
// big-endian half word at 68 (the high bytes of 512 stored little-endian).
TEST_F(BcShmTest, HeaderHelpersWriteAt64AndReadTheHalfWordAt68) {
    StartBoard();
    // The pattern starts four bytes before the header and ends eight after it, so a write outside
    // the twelve bytes would be seen.
    ASSERT_TRUE(m_Board->PokeSram(60, Bytes(24, 0xEE)));
    EXPECT_EQ(bcSramWriteHeader(), 12);
    const Bytes image = m_Board->SramImage();
    EXPECT_EQ(Bytes(image.begin() + 60, image.begin() + 84),
              (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(bcSramReadHeaderWord(), 0x0002);
    ASSERT_TRUE(m_Board->PokeSram(68, Bytes{0x12, 0x34, 0x56, 0x78}));
    // Only the first two bytes count, high byte first; 0x56 and 0x78 are ignored.
    EXPECT_EQ(bcSramReadHeaderWord(), 0x1234);
    // A failed transfer is a failure, not a value.
    m_Board->SetSramWriteFault(4);
    // Four of the twelve bytes fit before the fault, and the result is still -1.
    EXPECT_EQ(bcSramWriteHeader(), -1);
    bcLibExit();
    // With the library closed the read cannot run. The -1 lies outside the 0 to 0xFFFF range of a
    // half word, so it cannot be mistaken for data.
    EXPECT_EQ(bcSramReadHeaderWord(), -1);
}

}  // namespace
