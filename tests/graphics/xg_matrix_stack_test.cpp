// Matrix stacks and the library flag words.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/ko_heap.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_matrix_stack.h"

namespace {

// The sixteen floats are a 4x4 matrix, so the diagonal sits at indices 0, 5, 10 and 15, the
// multiples of 5. The compare is exact, with no tolerance, because an identity is stored as plain
// ones and zeros rather than computed.
bool IsIdentity(const xgMatrix* m) {
    for (int i = 0; i < 16; ++i) {
        if (m->m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

// Gives each element its own value, base to base + 15, so that a copy with missing or misplaced
// elements cannot pass for a whole one.
void Fill(xgMatrix* m, float base) {
    for (int i = 0; i < 16; ++i) m->m[i] = base + float(i);
}

// The top is always the block plus the depth. Entry 0 is in use from the start, so 64 entries
// leave room for 63 pushes; the next push returns null and must leave depth and top as they were.
TEST(XgMatrixArrayTest, SixtyFourDeepStackTakesSixtyThreePushes) {
    XgMatrixArray stack(64, nullptr);
    EXPECT_TRUE(stack.HasTag("BASE"));
    EXPECT_EQ(stack.GetStatus(), 0u);
    ASSERT_EQ(stack.GetCapacity(), 64);
    EXPECT_EQ(stack.GetDepth(), 0);
    EXPECT_EQ(stack.GetTop(), stack.GetBlock());
    EXPECT_TRUE(IsIdentity(stack.GetTop()));

    // The pattern goes in before the first push. With the identity still in entry 0, a push that
    // loaded an identity instead of copying would pass the compare below.
    Fill(stack.GetTop(), 1.0f);
    for (int i = 1; i <= 63; ++i) {
        xgMatrix* top = xgMatrixArrayPush(&stack);
        ASSERT_EQ(top, stack.GetBlock() + i);
        EXPECT_EQ(std::memcmp(top, stack.GetBlock(), sizeof(xgMatrix)), 0);  // a copy of the one below
    }
    EXPECT_EQ(stack.GetDepth(), 63);
    EXPECT_EQ(xgMatrixArrayPush(&stack), nullptr);
    EXPECT_EQ(stack.GetDepth(), 63);
    EXPECT_EQ(stack.GetTop(), stack.GetBlock() + 63);
}

// Pop returns the new top, not the entry it took off, and null at depth 0.
TEST(XgMatrixArrayTest, PopReturnsToTheTopBelowAndKeepsTheEntryAbove) {
    XgMatrixArray stack(4, nullptr);
    EXPECT_EQ(xgMatrixArrayPop(&stack), nullptr);  // depth 0
    EXPECT_EQ(stack.GetDepth(), 0);
    xgMatrix* first = stack.GetTop();
    xgMatrix* pushed = xgMatrixArrayPush(&stack);
    Fill(pushed, 100.0f);
    EXPECT_EQ(xgMatrixArrayPop(&stack), first);
    EXPECT_EQ(stack.GetDepth(), 0);
    EXPECT_TRUE(IsIdentity(first));
    // The popped entry stays in the block until a later push overwrites it, so its first element
    // still reads 100 + 0.
    EXPECT_EQ(first[1].m[0], 100.0f);
}

// A zero capacity, a negative one and a failed allocation all end in the same state: capacity 0,
// with null from push and pop.
TEST(XgMatrixArrayTest, StacksWithoutABlockRefuseEveryPushAndPop) {
    void* tinyArea = KoHeapAlloc(4096, 0);
    ASSERT_NE(tinyArea, nullptr);
    KoHeap tiny(tinyArea, 4096, 64);
    ASSERT_FALSE(tiny.IsConstructFailed());
    for (int32_t capacity : {0, -3}) {
        XgMatrixArray stack(capacity, nullptr);
        EXPECT_EQ(stack.GetCapacity(), 0);
        EXPECT_EQ(xgMatrixArrayPush(&stack), nullptr);
        EXPECT_EQ(xgMatrixArrayPop(&stack), nullptr);
    }
    {
        XgMatrixArray stack(1000, &tiny);  // 64,000 bytes do not fit
        EXPECT_EQ(stack.GetCapacity(), 0);
        EXPECT_EQ(stack.GetHeap(), nullptr);
        EXPECT_EQ(stack.GetTop(), nullptr);
        EXPECT_EQ(xgMatrixArrayPush(&stack), nullptr);
    }
    {
        // From a heap of its own, and back to it.
        XgMatrixArray stack(8, &tiny);
        EXPECT_EQ(stack.GetHeap(), &tiny);
        KoHeapInfo info{};
        tiny.GetInfo(&info, 0);
        EXPECT_EQ(info.usedCount, 1u);
    }
    // The stack's destructor ran at the end of the scope above, so the one used block counted
    // there must be back in the heap by now.
    KoHeapInfo info{};
    tiny.GetInfo(&info, 0);
    EXPECT_EQ(info.usedCount, 0u);
    KoHeapFree(tinyArea, 0);
}

// The flag words are global to the process. The first checks need them untouched, and each word
// changed here is put back to its initial value before the test ends.
TEST(XgFlagsTest, InitialValuesAndKeepSetUpdates) {
    EXPECT_EQ(xgGetDrawFlags(), 0x000F0000u);
    EXPECT_EQ(xgGetRenderFlags(), 0x307u);
    EXPECT_EQ(xgGetUserFlags(), 0u);
    EXPECT_EQ(xgGetFragmentLightBits(), 0x000F0000u);
    EXPECT_EQ(xgGetKindFilterBypass(), 1);
    EXPECT_EQ(xgGetObjectKindFilter(), 0);
    EXPECT_EQ(xgGetCullEnable(), 1);

    // Keep all, set nothing: unchanged.
    EXPECT_EQ(xgSetDrawFlags(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0), 0x000F0000u);
    // The arguments are keep-low, keep-high, set-low and set-high for one 64-bit word, and the new
    // word is returned.
    EXPECT_EQ(xgSetDrawFlags(0xFFFFFFFFu, 0, 0x10000000u, 0x2u), 0x00000002'100F0000u);
    // The low half keeps only its lower 16 bits, which are 0. The high half loses bit 1, turning 2
    // into 0, and then gains its top bit.
    EXPECT_EQ(xgSetDrawFlags(0x0000FFFFu, 0xFFFFFFFDu, 0, 0x80000000u), 0x80000000'00000000u);
    EXPECT_EQ(xgGetDrawFlags(), 0x80000000'00000000u);
    xgSetDrawFlags(0, 0, 0x000F0000u, 0);

    // Keeping ~7 leaves 0x300 of 0x307, and setting 5 gives 0x305.
    xgSetRenderFlags(~7u, 5);
    EXPECT_EQ(xgGetRenderFlags(), 0x305u);
    xgSetRenderFlags(0xFFFFFFFFu, 0x2);
    EXPECT_EQ(xgGetRenderFlags(), 0x307u);
    EXPECT_EQ(xgSetUserFlags(0, 0xF0), 0xF0u);
    // 0xF0 & 0x30 is 0x30, and with 0x1 added it is 0x31.
    EXPECT_EQ(xgSetUserFlags(0x30, 0x1), 0x31u);
    xgSetUserFlags(0, 0);
}

// The parallel count lies in bits 16 and 17, the point count in bits 18 and 19, and larger counts
// are cut to their low two bits. For 5 and 6 that leaves 1 and 2, so the bits are 1 << 16 | 2 <<
// 18 = 0x00090000. The last case also restores the initial value.
TEST(XgFlagsTest, FragmentLightCountsAreTwoBitsEach) {
    const struct {
        int32_t parallel, point;
        int32_t gotParallel, gotPoint;
        uint64_t bits;
    } cases[] = {{2, 1, 2, 1, 0x00060000u}, {5, 6, 1, 2, 0x00090000u}, {0, 0, 0, 0, 0}, {3, 3, 3, 3, 0x000F0000u}};
    for (const auto& c : cases) {
        xgSetFragmentLightCounts(c.parallel, c.point);
        int32_t parallel = -1;
        int32_t point = -1;
        xgGetFragmentLightCounts(&parallel, &point);
        EXPECT_EQ(parallel, c.gotParallel) << c.parallel;
        EXPECT_EQ(point, c.gotPoint) << c.point;
        EXPECT_EQ(xgGetFragmentLightBits(), c.bits) << c.parallel << "," << c.point;
    }
}

}  // namespace
