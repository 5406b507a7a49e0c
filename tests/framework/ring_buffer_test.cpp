/*
 * Tests a byte ring buffer that works in storage supplied by the caller, where Write and Read
 * return how many bytes they moved and may move fewer than asked. Small fixed scenarios cover the
 * state in which the read and write positions are equal, transfers split at the end of the
 * storage, and empty or zero-sized cases. A seeded random run then compares the buffer with a
 * deque after each step, so order and counts are checked over many wraps.
 */
#include "framework/ko_ring_buffer.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Consecutive values make a lost, repeated or swapped byte visible. They wrap to 0 after 255.
std::vector<uint8_t> Bytes(uint8_t first, uint32_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Checks used and free together, since they must add up to the capacity.
void ExpectCounts(const KoRingBuffer& ring, uint32_t used) {
    EXPECT_EQ(ring.GetUsed(), used);
    EXPECT_EQ(ring.GetFree(), ring.GetCapacity() - used);
}

TEST(RingBufferTest, FillWrapAndDrain) {
    uint8_t storage[8];
    KoRingBuffer ring(storage, sizeof storage);
    EXPECT_TRUE(ring.HasTag("BASE"));
    ExpectCounts(ring, 0);

    const std::vector<uint8_t> first = Bytes(10, 8);
    EXPECT_EQ(ring.Write(first.data(), 8), 8u);
    ExpectCounts(ring, 8);
    // After eight bytes the write position is back at the start, equal to the read position, yet
    // the buffer must count as full.
    EXPECT_EQ(ring.Write(first.data(), 1), 0u);  // full
    EXPECT_EQ(ring.Write(first.data(), 0), 0u);
    ExpectCounts(ring, 8);

    uint8_t out[16] = {};
    EXPECT_EQ(ring.Read(out, 3), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), Bytes(10, 3));
    ExpectCounts(ring, 5);

    // The write position wrapped to 0 and now runs into the read position.
    const std::vector<uint8_t> second = Bytes(100, 3);
    EXPECT_EQ(ring.Write(second.data(), 3), 3u);
    ExpectCounts(ring, 8);

    // Asks for 16 and gets the 8 stored, oldest first: 13 to 17 from slots 3 to 7, then 100 to 102
    // from slots 0 to 2.
    EXPECT_EQ(ring.Read(out, 16), 8u);
    const std::vector<uint8_t> want = {13, 14, 15, 16, 17, 100, 101, 102};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), want);
    // Equal positions again, and empty rather than full.
    ExpectCounts(ring, 0);
    EXPECT_EQ(ring.Read(out, 1), 0u);
    EXPECT_EQ(ring.Write(first.data(), 2), 2u);
    ExpectCounts(ring, 2);
    // 3 + 8 bytes were delivered. The read from the empty buffer adds nothing, and neither do the
    // two bytes still stored.
    EXPECT_EQ(ring.GetTotalRead(), 11u);
}

TEST(RingBufferTest, WriteAndReadSplitAcrossTheEnd) {
    uint8_t storage[8];
    KoRingBuffer ring(storage, sizeof storage);
    const std::vector<uint8_t> a = Bytes(0, 6);
    uint8_t out[8] = {};
    ASSERT_EQ(ring.Write(a.data(), 6), 6u);
    // Leaves 4 and 5 in slots 4 and 5, with the next write starting at slot 6.
    ASSERT_EQ(ring.Read(out, 4), 4u);

    // 2 bytes up to the end, 3 from the start.
    const std::vector<uint8_t> b = Bytes(50, 5);
    EXPECT_EQ(ring.Write(b.data(), 5), 5u);
    ExpectCounts(ring, 7);
    // Only one byte of room is left.
    EXPECT_EQ(ring.Write(b.data(), 5), 1u);
    ExpectCounts(ring, 8);

    // The last byte expected is a second 50, because the cut-off write stored only the first byte
    // of its input.
    EXPECT_EQ(ring.Read(out, 8), 8u);
    const std::vector<uint8_t> want = {4, 5, 50, 51, 52, 53, 54, 50};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), want);
    ExpectCounts(ring, 0);
}

TEST(RingBufferTest, EmptyAndShortCases) {
    uint8_t storage[8];
    KoRingBuffer ring(storage, sizeof storage);
    uint8_t out[8] = {};
    const std::vector<uint8_t> data = Bytes(1, 5);

    // Writing nothing into an empty buffer keeps it empty.
    EXPECT_EQ(ring.Write(data.data(), 0), 0u);
    ExpectCounts(ring, 0);
    EXPECT_EQ(ring.Read(out, 4), 0u);
    EXPECT_EQ(ring.GetTotalRead(), 0u);

    // Asking for more than is stored returns what is stored.
    ASSERT_EQ(ring.Write(data.data(), 5), 5u);
    EXPECT_EQ(ring.Read(out, 0), 0u);
    ExpectCounts(ring, 5);
    EXPECT_EQ(ring.Read(out, 8), 5u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), data);
    ExpectCounts(ring, 0);
    EXPECT_EQ(ring.GetTotalRead(), 5u);

    // A write larger than the capacity takes what fits.
    const std::vector<uint8_t> big = Bytes(0, 20);
    // Both positions had moved on before this write, so a limit taken only from the distance to
    // the end of the storage would fall short of 8.
    EXPECT_EQ(ring.Write(big.data(), 20), 8u);
    ExpectCounts(ring, 8);
}

TEST(RingBufferTest, ZeroCapacityTakesAndGivesNothing) {
    // With no capacity the null storage must never be touched; both calls return before moving a
    // byte.
    KoRingBuffer ring(nullptr, 0);
    uint8_t byte = 7;
    EXPECT_EQ(ring.Write(&byte, 1), 0u);
    EXPECT_EQ(ring.Read(&byte, 1), 0u);
    EXPECT_EQ(ring.GetUsed(), 0u);
    EXPECT_EQ(ring.GetFree(), 0u);
}

// Random writes and reads against a plain queue.
TEST(RingBufferTest, MatchesAQueueOverRandomTraffic) {
    // Capacity 1 goes from empty to full with one byte, 7 is not a power of two, and 64 is one.
    for (uint32_t capacity : {1u, 7u, 64u}) {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> storage(capacity);
        KoRingBuffer ring(storage.data(), capacity);
        std::deque<uint8_t> model;
        // A fixed seed per capacity makes a failing run repeatable.
        std::mt19937 random(capacity);
        uint8_t next = 0;
        uint32_t totalRead = 0;
        for (int step = 0; step < 2000; ++step) {
            // Counts run from 0 to twice the capacity plus 1, so empty, partial and oversized
            // requests all can occur. For capacity 7 that is 0 to 15.
            const uint32_t count = random() % (capacity * 2 + 2);
            if (random() % 2) {
                std::vector<uint8_t> in(count);
                for (uint8_t& byte : in) byte = next++;
                const uint32_t taken = ring.Write(in.data(), count);
                ASSERT_EQ(taken, std::min<uint32_t>(count, capacity - model.size()));
                model.insert(model.end(), in.begin(), in.begin() + taken);
                // Takes back the values of refused bytes, so the stored stream stays consecutive.
                // If 4 are offered and 2 taken, next drops by 2.
                next = static_cast<uint8_t>(next - (count - taken));
            } else {
                std::vector<uint8_t> out(count);
                const uint32_t delivered = ring.Read(out.data(), count);
                ASSERT_EQ(delivered, std::min<uint32_t>(count, model.size()));
                for (uint32_t i = 0; i < delivered; ++i) {
                    ASSERT_EQ(out[i], model.front());
                    model.pop_front();
                }
                totalRead += delivered;
            }
            // Compared after each step, so a drift in the counts shows up at the operation that
            // caused it.
            ASSERT_EQ(ring.GetUsed(), model.size());
            ASSERT_EQ(ring.GetFree(), capacity - model.size());
        }
        EXPECT_EQ(ring.GetTotalRead(), totalRead);
    }
}

}  // namespace
