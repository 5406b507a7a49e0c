/*
 * Exercises a heap that keeps its headers inside a memory area given by the caller, and the global
 * path that hands out system blocks from a low address region. The areas under test are themselves
 * taken from that global path. Tests compare what the query, info and check functions report with
 * the raw headers, and damage those headers on purpose. Library messages reach one global string
 * through a callback, and TakePrinted drains it between steps. Current heap, fill settings and
 * debug output are process-wide, so the fixture resets or restores them around a test. The last
 * tests cover plain fill, copy and byte swap helpers.
 */
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "platform/low_region.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using testing::HasSubstr;

// Has to be a global because the debug callback is a plain function pointer without a user
// argument. Appending takes no lock, so calls that are expected to print belong on a single
// thread.
std::string g_Printed;
void Capture(const char* text) { g_Printed += text; }

// Steps back over the 48-byte block header that sits directly in front of the data. Nothing is
// validated, so pass only a data pointer whose preceding 48 bytes are readable.
KoHeapBlockHeader* Header(void* data) { return reinterpret_cast<KoHeapBlockHeader*>(static_cast<char*>(data) - 48); }
KoHeapAreaHeader* AreaHeader(void* area) { return static_cast<KoHeapAreaHeader*>(area); }
uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
// Copies exactly four bytes, because the fourth byte is part of the mark and can be zero: a free
// area block reads "KOH" plus 0x00, a used one "KOH" plus 0x80. A copy that stopped at the
// terminator would lose that byte.
std::string Magic(void* data) { return std::string(Header(data)->magic, 4); }

// Captures the framework's prints (all levels) and gives each test a fresh
// area from the low region with no global heap settings.
class HeapTest : public testing::Test {
protected:
    // Much larger than the 4096 or 8192 bytes the tests format as a heap, so an area can also
    // start some bytes into the block and still fit.
    static constexpr size_t kAreaSize = 1 << 16;

    void SetUp() override {
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetLevel(3);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Capture);
        // Clearing the global settings before the allocation makes m_Area a system block, not a
        // block of a heap left current by earlier code.
        KoHeapReset();
        // The 4096-byte alignment makes an offset from m_Area equal to the address modulo any
        // power of two up to 4096. The literal offsets expected in the tests depend on this.
        m_Area = KoHeapAllocAlign(kAreaSize, 4096, 0);
        ASSERT_NE(m_Area, nullptr);
        // Drops whatever the setup printed, so that a test can compare the captured text exactly.
        g_Printed.clear();
    }

    void TearDown() override {
        // Must come before the free: m_Area came from the system path, and the reset removes any
        // current heap and fill mode that a test set. The debug settings go back last, so messages
        // from these two calls still land in the capture string.
        KoHeapReset();
        KoHeapFree(m_Area, 0);
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
    }

    // Returns the text and leaves the string empty in one step, so a following comparison sees
    // only messages printed after this call.
    std::string TakePrinted() { return std::exchange(g_Printed, std::string()); }

    KoHeapInfo Info(KoHeap& heap) {
        // Left uninitialised on purpose of the call below: the values are meaningful only because
        // GetInfo fills the structure, which the check for 1 confirms.
        KoHeapInfo info;
        EXPECT_EQ(heap.GetInfo(&info, 0), 1);
        return info;
    }

    // Sizes along the free list, from its head.
    std::vector<uint32_t> FreeSizes(KoHeap& heap) {
        std::vector<uint32_t> sizes;
        // KoHeapGetNextBlock follows whichever list the block is on, so the same call walks the
        // free list here and the used list in other tests. The walk ends at null.
        for (void* p = heap.GetFirstFreeBlock(0); p; p = KoHeapGetNextBlock(p, 0)) sizes.push_back(KoHeapGetSize(p, 0));
        return sizes;
    }

    void* m_Area = nullptr;
    int32_t m_Level = 0;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

// --- Areas -------------------------------------------------------------------

TEST_F(HeapTest, AreaHeaderAndFirstBlockFollowTheLayout) {
    KoHeap heap(m_Area, 4096, 16);
    ASSERT_TRUE(heap.GetStatus() & KoHeap::kStatusInitialized);
    EXPECT_TRUE(heap.HasTag("HEAP"));
    KoHeapAreaHeader* a = AreaHeader(m_Area);
    EXPECT_EQ(std::string(a->magic, 4), "KOHL");
    EXPECT_EQ(a->constant, 12u);
    EXPECT_EQ(a->self.Get(), m_Area);
    EXPECT_EQ(a->size, 4096u);
    EXPECT_EQ(a->alignment, 16u);
    EXPECT_EQ(a->blockCount, 1u);
    EXPECT_EQ(a->usedCount, 0u);
    EXPECT_EQ(a->freeCount, 1u);
    EXPECT_EQ(a->serialLow, 16u);
    EXPECT_EQ(a->serialHigh, 0u);
    EXPECT_EQ(a->usedList.word, 0u);
    // The area header takes 64 bytes. Adding the 48-byte block header puts the first data at 64 +
    // 48 = 112, which is already a multiple of 16 and needs no padding.
    EXPECT_EQ(Addr(a->firstBlock.Get()), Addr(m_Area) + 64);
    EXPECT_EQ(a->freeList.Get(), a->firstBlock.Get());
    void* first = heap.GetFirstFreeBlock(0);
    EXPECT_EQ(Addr(first), Addr(m_Area) + 112);
    // The explicit length of 4 keeps the trailing zero byte in the expected string; without it the
    // literal would end after three characters.
    EXPECT_EQ(Magic(first), std::string("KOH\0", 4));
    EXPECT_EQ(KoHeapGetSize(first, 0), 4096u - 112);
    EXPECT_EQ(Header(first)->area.Get(), a);
    EXPECT_EQ(KoHeapGetBlockKind(first), KO_HEAP_BLOCK_FREE);
    EXPECT_EQ(heap.GetSize(0), 4096u);
    EXPECT_EQ(heap.GetAlignment(0), 16u);
    EXPECT_EQ(heap.Check(0), 1);
    EXPECT_EQ(TakePrinted(), "");
}

TEST_F(HeapTest, FirstDataOffsetIsPaddedToTheAlignment) {
    struct Case {
        uintptr_t areaOffset;
        uint32_t alignment;
        uintptr_t dataOffset;
    };
    // The expected offset is the smallest one from 112 up that makes the data address, not the
    // offset, a multiple of the alignment. For area offset 4 and alignment 256 that is 252, since
    // 4 + 252 = 256. For offset 16 and alignment 64 it is 112, since 16 + 112 = 128.
    const Case cases[] = {
        {0, 16, 112}, {0, 64, 128}, {16, 64, 112}, {8, 64, 120}, {4, 256, 252}, {0, 1024, 1024},
    };
    for (const Case& c : cases) {
        void* area = static_cast<char*>(m_Area) + c.areaOffset;
        ASSERT_EQ(KoHeapAreaInit(area, 4096, c.alignment, 0), 1);
        EXPECT_EQ(Addr(AreaHeader(area)->firstBlock.Get()) + 48 - Addr(area), c.dataOffset)
            << "area +" << c.areaOffset << " alignment " << c.alignment;
        void* p = KoHeapAreaAlloc(area, 100, 0);
        EXPECT_EQ(Addr(p) % c.alignment, 0u);
    }
    // Alignments need not be powers of two.
    ASSERT_EQ(KoHeapAreaInit(m_Area, 4096, 48, 0), 1);
    uintptr_t data = Addr(AreaHeader(m_Area)->firstBlock.Get()) + 48;
    EXPECT_EQ(data % 48, 0u);
    // The start of the area is not known to be a multiple of 48, so only a range can be tested: at
    // least 112, and less than one full alignment step of padding.
    EXPECT_GE(data - Addr(m_Area), 112u);
    EXPECT_LT(data - Addr(m_Area), 112u + 48);
    EXPECT_EQ(Addr(KoHeapAreaAlloc(m_Area, 100, 0)) % 48, 0u);
}

TEST_F(HeapTest, RefusedAreasSayWhy) {
    EXPECT_EQ(KoHeapAreaInit(nullptr, 4096, 16, 7), 0);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal memory area @ 7\n");
    // 112 bytes are used up by the two headers (64 + 48), which leaves no data. With 113 bytes one
    // data byte remains, and that is the smallest area accepted at this alignment.
    EXPECT_EQ(KoHeapAreaInit(m_Area, 112, 16, 7), 0);
    EXPECT_EQ(TakePrinted(), "00000000/too small heap area @ 7\n");
    EXPECT_EQ(KoHeapAreaInit(m_Area, 113, 16, 7), 1);
    // The last argument, printed after the @ in messages, is also stored as the owner of the area.
    EXPECT_EQ(AreaHeader(m_Area)->owner, 7u);
    EXPECT_EQ(KoHeapAreaGetOwner(m_Area), 7u);
    EXPECT_EQ(KoHeapAreaInit(m_Area, 4096, 0, 7), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("Illegal heap alignment"));

    // An area outside the low region could not hold its own 32-bit links.
    std::vector<char> high(4096);
    // The vector comes from the ordinary allocator. Where that happens to return an address that
    // fits 32 bits, the refusal cannot be provoked and the check is skipped.
    if (Addr(high.data()) > 0xFFFFFFFFu) {
        EXPECT_EQ(KoHeapAreaInit(high.data(), high.size(), 16, 7), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("heap area outside the low memory region @ 7"));
    }
}

TEST_F(HeapTest, HeapWithoutAreaRefusesEverything) {
    // 100 bytes are fewer than the 112 needed for headers, so the constructor cannot format the
    // area and the object stays without one.
    KoHeap heap(m_Area, 100, 16);
    EXPECT_TRUE(heap.IsConstructFailed());
    EXPECT_FALSE(heap.GetStatus() & KoHeap::kStatusInitialized);
    EXPECT_EQ(heap.GetArea(), nullptr);
    // Discards the constructor's message. The exact comparison below then covers Alloc and GetSize
    // together, which leave a single line between them.
    TakePrinted();
    EXPECT_EQ(heap.Alloc(16, 4), nullptr);
    EXPECT_EQ(heap.GetSize(4), 0u);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal heap area @ 4\n");
    EXPECT_EQ(heap.GetFirstUsedBlock(4), nullptr);
    EXPECT_EQ(heap.Walk(nullptr, nullptr, nullptr, 4), 0u);
    EXPECT_EQ(heap.Check(4), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("Bad heap area @ 4\n"));
}

TEST_F(HeapTest, DestroyingAHeapLeavesTheAreaAsItIs) {
    void* p;
    {
        KoHeap heap(m_Area, 4096, 16);
        p = heap.Alloc(64, 0);
        std::memset(p, 0x5A, 64);
    }
    EXPECT_EQ(std::string(AreaHeader(m_Area)->magic, 4), "KOHL");
    EXPECT_EQ(AreaHeader(m_Area)->usedCount, 1u);
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_USED);
    EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0x5A);
    // With the only used block released and merged into the free block below it, the area is back
    // to one block.
    KoHeapAreaFree(p, 0);  // the area works without its heap object
    EXPECT_EQ(AreaHeader(m_Area)->blockCount, 1u);
}

// --- Allocation and release --------------------------------------------------

TEST_F(HeapTest, BlocksAreCarvedFromTheTopWithSerialsFrom16) {
    KoHeap heap(m_Area, 4096, 16);
    void* a = heap.Alloc(100, 0x11);
    void* b = heap.Alloc(100, 0x22);
    void* c = heap.Alloc(1, 0x33);
    // Blocks are placed from the upper end of the free space: the data start is the end minus the
    // request, rounded down to the alignment. The bytes gained by rounding stay in the block, so a
    // request for 100 becomes 4096 - 3984 = 112 bytes.
    EXPECT_EQ(Addr(a), Addr(m_Area) + 3984);  // (4096 - 100) rounded down to 16
    EXPECT_EQ(KoHeapGetSize(a, 0), 112u);     // up to the area's end
    // The header of a starts at 3984 - 48 = 3936, which is the new upper end. 3936 - 100 = 3836
    // rounds down to 3824, and 3936 - 3824 gives 112 bytes again.
    EXPECT_EQ(Addr(b), Addr(m_Area) + 3824);  // below a's header
    EXPECT_EQ(KoHeapGetSize(b, 0), 112u);
    EXPECT_EQ(KoHeapGetSize(c, 0), 16u);
    EXPECT_EQ(KoHeapGetSerial(a, 0), 16u);
    EXPECT_EQ(KoHeapGetSerial(b, 0), 17u);
    EXPECT_EQ(KoHeapGetSerial(c, 0), 18u);
    EXPECT_EQ(KoHeapGetOwner(b, 0), 0x22u);
    EXPECT_EQ(KoHeapGetRefCount(b, 0), 0u);
    EXPECT_EQ(Magic(a), std::string("KOH\x80", 4));
    EXPECT_EQ(KoHeapGetBlockKind(a), KO_HEAP_BLOCK_USED);

    // The used list runs newest first; address links run bottom up.
    EXPECT_EQ(heap.GetFirstUsedBlock(0), c);
    EXPECT_EQ(KoHeapGetNextBlock(c, 0), b);
    EXPECT_EQ(KoHeapGetNextBlock(b, 0), a);
    EXPECT_EQ(KoHeapGetNextBlock(a, 0), nullptr);
    EXPECT_EQ(Header(a)->addressPrevious.Get(), Header(b));
    EXPECT_EQ(Header(b)->addressNext.Get(), Header(a));

    KoHeapInfo info = Info(heap);
    EXPECT_EQ(info.areaSize, 4096u);
    EXPECT_EQ(info.blockCount, 4u);
    EXPECT_EQ(info.usedCount, 3u);
    EXPECT_EQ(info.usedBytes, 240u);
    EXPECT_EQ(info.largestUsed, 112u);
    EXPECT_EQ(info.freeCount, 1u);
    // Works out to 3600: the whole area less the first 112 bytes, less one 48-byte header for each
    // of the three used blocks, less their 112 + 112 + 16 data bytes.
    EXPECT_EQ(info.freeBytes, 4096u - 112 - 3 * 48 - 240);
    EXPECT_EQ(info.largestFree, info.freeBytes);
    EXPECT_EQ(heap.Check(0), 1);
}

TEST_F(HeapTest, SerialCounterIs64Bits) {
    KoHeap heap(m_Area, 4096, 16);
    // Puts the low half at its maximum, so the first block still takes 0xFFFFFFFF and the
    // increment after it has to carry into serialHigh.
    AreaHeader(m_Area)->serialLow = 0xFFFFFFFFu;
    void* a = heap.Alloc(16, 0);
    void* b = heap.Alloc(16, 0);
    EXPECT_EQ(KoHeapGetSerial(a, 0), 0xFFFFFFFFull);
    EXPECT_EQ(KoHeapGetSerial(b, 0), 0x100000000ull);
}

TEST_F(HeapTest, SmallRemaindersAreHandedOutWhole) {
    // The one free block has 3984 data bytes; a split needs the rest to keep
    // more than 48.
    struct Case {
        size_t request;
        uint32_t expectedSize;
        uint32_t expectedBlocks;
    };
    // A request of 3888 puts the data at 4096 - 3888 = 208 and its header at 160. That leaves 160
    // - 112 = 48 bytes below, not more than 48, so the whole block is given out. 3872 moves the
    // header to 176 and leaves 64, so the block is split. 3985 is one byte too many.
    const Case cases[] = {
        {3984, 3984, 1}, {3936, 3984, 1}, {3888, 3984, 1}, {3872, 3872, 2}, {3985, 0, 1},
    };
    for (const Case& c : cases) {
        // Constructing the heap formats the same memory again, so a case does not see the blocks
        // of the previous one.
        KoHeap heap(m_Area, 4096, 16);
        void* p = heap.Alloc(c.request, 0);
        if (c.expectedSize == 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_THAT(TakePrinted(), HasSubstr("koheap alloc fail @ 0\n"));
            continue;
        }
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(KoHeapGetSize(p, 0), c.expectedSize) << c.request;
        KoHeapInfo info = Info(heap);
        EXPECT_EQ(info.blockCount, c.expectedBlocks) << c.request;
        EXPECT_EQ(info.usedCount, 1u);
        if (c.expectedBlocks == 2) {
            EXPECT_EQ(info.freeBytes, 64u);
        }
    }
}

TEST_F(HeapTest, BestFitTakesTheSmallestFreeBlockThatFits) {
    KoHeap heap(m_Area, 8192, 16);
    void* a = heap.Alloc(400, 0);
    // The 16-byte blocks stay in use and keep the freed holes apart. Without them neighbouring
    // holes would merge and the sizes below would differ.
    heap.Alloc(16, 0);
    void* b = heap.Alloc(1200, 0);
    heap.Alloc(16, 0);
    void* c = heap.Alloc(800, 0);
    heap.Alloc(16, 0);
    heap.Free(a, 0);
    heap.Free(b, 0);
    heap.Free(c, 0);
    std::vector<uint32_t> sizes = FreeSizes(heap);
    ASSERT_EQ(sizes.size(), 4u);
    // Only the first three entries are compared. The fourth is the large rest at the bottom of the
    // area, the biggest of all, which shows that the list runs in rising size order.
    EXPECT_EQ((std::vector<uint32_t>{sizes[0], sizes[1], sizes[2]}), (std::vector<uint32_t>{400, 800, 1200}));

    void* p = heap.Alloc(500, 0);  // fits c's 800 first
    EXPECT_GE(Addr(p), Addr(c));
    EXPECT_LT(Addr(p), Addr(c) + 800);
    // The new block ends where the hole ended, so the space left over lies at its lower end. 300
    // bytes below the data rounds down to 288, the block gets 512 bytes, its header takes 48, and
    // 240 stay free.
    EXPECT_EQ(Addr(p) + KoHeapGetSize(p, 0), Addr(c) + 800);
    sizes = FreeSizes(heap);
    // The shrunken hole drops from 800 to 240 and therefore has to move in front of the 400 entry
    // to keep the list sorted.
    EXPECT_EQ((std::vector<uint32_t>{sizes[0], sizes[1], sizes[2]}), (std::vector<uint32_t>{240, 400, 1200}));
    EXPECT_EQ(heap.Check(0), 1);
}

TEST_F(HeapTest, EqualSizesListTheNewestFreeBlockFirst) {
    KoHeap heap(m_Area, 4096, 16);
    void* a = heap.Alloc(64, 0);
    heap.Alloc(16, 0);
    void* b = heap.Alloc(64, 0);
    heap.Alloc(16, 0);
    heap.Free(a, 0);
    heap.Free(b, 0);
    // The block released last is listed ahead of its equal, so it is also the first candidate for
    // the next request of that size.
    EXPECT_EQ(heap.GetFirstFreeBlock(0), b);
    EXPECT_EQ(KoHeapGetNextBlock(b, 0), a);
}

TEST_F(HeapTest, ReleaseMergesWithBothNeighbours) {
    KoHeap heap(m_Area, 4096, 16);
    void* x = heap.Alloc(256, 0);
    void* y = heap.Alloc(256, 0);
    void* z = heap.Alloc(256, 0);
    heap.Free(x, 0);  // top: lower neighbour y is used, no merge
    EXPECT_EQ(Info(heap).blockCount, 4u);
    EXPECT_EQ(KoHeapGetBlockKind(x), KO_HEAP_BLOCK_FREE);
    // z lies directly above the big free block, because allocation runs from the top down. The
    // merge wipes the mark in z's header, so the old pointer no longer counts as a block.
    heap.Free(z, 0);  // merges into the big free block below
    EXPECT_EQ(Info(heap).blockCount, 3u);
    EXPECT_EQ(KoHeapGetBlockKind(z), KO_HEAP_BLOCK_NONE);
    // Releasing the middle block absorbs y and x into the lowest block at once, which takes the
    // count from 3 to 1.
    heap.Free(y, 0);  // both neighbours free: two blocks fewer
    KoHeapInfo info = Info(heap);
    EXPECT_EQ(info.blockCount, 1u);
    EXPECT_EQ(info.freeCount, 1u);
    EXPECT_EQ(info.usedCount, 0u);
    EXPECT_EQ(info.largestFree, 4096u - 112);
    EXPECT_EQ(KoHeapGetBlockKind(x), KO_HEAP_BLOCK_NONE);
    EXPECT_EQ(KoHeapGetBlockKind(y), KO_HEAP_BLOCK_NONE);
    EXPECT_EQ(heap.Check(0), 1);
}

TEST_F(HeapTest, ReferencesNeedOneReleaseEachAndFillOnlyAtTheLast) {
    KoHeap heap(m_Area, 4096, 16);
    heap.SetFillMode(KO_HEAP_FILL_ON_FREE);
    heap.SetFillPattern(0xDD, 0);
    unsigned char* p = static_cast<unsigned char*>(heap.Alloc(64, 0));
    std::memset(p, 0x11, 64);
    EXPECT_EQ(KoHeapAddRef(p, 0), p);
    EXPECT_EQ(KoHeapAddRef(p, 0), p);
    // The count holds only the extra references; a fresh block has 0. Two AddRef calls therefore
    // need three releases, and the third one really frees the block.
    EXPECT_EQ(KoHeapGetRefCount(p, 0), 2u);
    heap.Free(p, 0);
    heap.Free(p, 0);
    EXPECT_EQ(KoHeapGetRefCount(p, 0), 0u);
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_USED);
    EXPECT_EQ(p[0], 0x11);
    heap.Free(p, 0);
    EXPECT_EQ(Info(heap).usedCount, 0u);
    // Reading through p after the release works because the memory still belongs to m_Area; the
    // heap has only marked it free and filled it.
    EXPECT_EQ(p[0], 0xDD);
    EXPECT_EQ(p[63], 0xDD);
    EXPECT_EQ(TakePrinted(), "");
}

TEST_F(HeapTest, FillOnAllocUsesTheHeapsPattern) {
    KoHeap heap(m_Area, 4096, 16);
    heap.SetFillMode(KO_HEAP_FILL_ON_ALLOC);
    // The second argument is a mask of bits taken from the random source in place of the pattern:
    // (0xF0 without the bits in 0x0F) plus (0 with them) gives 0xF0.
    heap.SetFillPattern(0xF0, 0x0F);  // random source gives 0: the masked bits stay 0
    unsigned char* p = static_cast<unsigned char*>(heap.Alloc(32, 0));
    for (int i = 0; i < 32; i++) ASSERT_EQ(p[i], 0xF0);
}

TEST_F(HeapTest, BadReleasesAreRefusedWithoutChange) {
    KoHeap heap(m_Area, 4096, 16);
    std::memset(static_cast<char*>(m_Area) + 900, 0, 200);  // no stale header where a bad release points
    void* p = heap.Alloc(64, 0);
    // A used block below p stops p from merging when it is released. Its header survives with the
    // free mark, which is what the double release has to recognise.
    heap.Alloc(64, 0);
    heap.Free(p, 5);
    KoHeapInfo before = Info(heap);
    TakePrinted();
    heap.Free(p, 5);  // double release
    EXPECT_EQ(TakePrinted(), "00000000/Illegal free call @ 5.\n");
    heap.Free(nullptr, 5);
    // The heap's own Free has a separate message for null; the global KoHeapFree answers null with
    // the illegal free call text.
    EXPECT_EQ(TakePrinted(), "INFO: pointer is NULL. @ 5.\n");
    heap.Free(static_cast<char*>(m_Area) + 1000, 5);  // inside the free block: no header
    EXPECT_EQ(TakePrinted(), "00000000/Illegal free call @ 5.\n");
    KoHeapInfo after = Info(heap);
    // Comparing the whole structure shows that the refused calls changed none of the counts, byte
    // totals or largest sizes.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(heap.Check(0), 1);
}

TEST_F(HeapTest, TooManyReferencesAreRefused) {
    KoHeap heap(m_Area, 4096, 16);
    void* p = heap.Alloc(16, 0);
    // Writes the maximum straight into the header, since reaching it by calls is impractical. One
    // more reference would wrap the count to 0, and the next release would free a block still in
    // use.
    Header(p)->refCount = 0xFFFFFFFFu;
    EXPECT_EQ(KoHeapAddRef(p, 3), nullptr);
    EXPECT_EQ(TakePrinted(), "INFO: Too many references. @ 3\n");
    EXPECT_EQ(KoHeapGetRefCount(p, 3), 0xFFFFFFFFu);
}

TEST_F(HeapTest, QueriesOnNonBlocksWarnAndGiveNothing) {
    char* inside = static_cast<char*>(m_Area) + 256;  // zeros in a low-region block
    std::memset(inside - 64, 0, 128);
    const std::pair<const char*, std::function<bool(void*)>> queries[] = {
        {"AddRef", [](void* p) { return KoHeapAddRef(p, 9) == nullptr; }},
        {"GetSize", [](void* p) { return KoHeapGetSize(p, 9) == 0; }},
        {"GetOwner", [](void* p) { return KoHeapGetOwner(p, 9) == 0; }},
        {"GetRefCount", [](void* p) { return KoHeapGetRefCount(p, 9) == 0; }},
        {"GetSerial", [](void* p) { return KoHeapGetSerial(p, 9) == 0; }},
        {"GetNextBlock", [](void* p) { return KoHeapGetNextBlock(p, 9) == nullptr; }},
    };
    // The value 16 is smaller than the 48-byte header, so the subtraction would pass below address
    // zero. It has to be refused before the header is read, just like null.
    void* addresses[] = {inside, nullptr, reinterpret_cast<void*>(16)};
    for (void* address : addresses) {
        for (const auto& [name, query] : queries) {
            EXPECT_TRUE(query(address)) << name;
            EXPECT_EQ(TakePrinted(), "00000000/Illegal heap block @ 9\n") << name;
        }
        // KoHeapGetBlockKind is the quiet probe: it gives the same verdict as the queries above
        // but prints nothing.
        EXPECT_EQ(KoHeapGetBlockKind(address), KO_HEAP_BLOCK_NONE);
        EXPECT_EQ(TakePrinted(), "");
    }

    // A free block has a size and a list position, but no owner data.
    KoHeap heap(m_Area, 4096, 16);
    void* free = heap.GetFirstFreeBlock(0);
    EXPECT_EQ(KoHeapGetSize(free, 9), 3984u);
    // Null here means the end of the free list, not a refusal, since this is the only free block.
    // The empty capture below tells the two apart.
    EXPECT_EQ(KoHeapGetNextBlock(free, 9), nullptr);
    EXPECT_EQ(TakePrinted(), "");
    EXPECT_EQ(KoHeapAddRef(free, 9), nullptr);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal heap block @ 9\n");
}

TEST_F(HeapTest, OperationsOnADamagedAreaAreRefused) {
    KoHeap heap(m_Area, 4096, 16);
    void* p = heap.Alloc(16, 0);
    AreaHeader(m_Area)->magic[0] = 'X';
    TakePrinted();
    EXPECT_EQ(heap.Alloc(16, 2), nullptr);
    EXPECT_THAT(TakePrinted(), HasSubstr("00000000/Illegal heap area @ 2\n"));
    heap.Free(p, 2);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal heap area @ 2\n");
    // The kind is still reported as used even though the area header is broken, so the refused
    // Free has left the block's mark alone.
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_USED);
    KoHeapInfo info;
    EXPECT_EQ(heap.GetInfo(&info, 2), 0);
    // info was never initialised, so the 0 shows that GetInfo clears the structure even when it
    // fails.
    EXPECT_EQ(info.areaSize, 0u);
    EXPECT_EQ(heap.GetFirstFreeBlock(2), nullptr);
    EXPECT_EQ(heap.GetAlignment(2), 0u);
}

// --- Check -------------------------------------------------------------------

TEST_F(HeapTest, CheckNamesTheFirstDamage) {
    struct Case {
        const char* message;
        std::function<void(KoHeapAreaHeader*, void* used, void* free)> damage;
    };
    // The order of the checks decides the message: the area header and block chain by address come
    // before the used list, and the free list comes last. Clearing magic[3] leaves a valid free
    // mark, so the address chain accepts the block and only the used list exposes it. Setting 0x80
    // on a free block does the reverse.
    const Case cases[] = {
        {"Bad heap area @ 6\n", [](KoHeapAreaHeader* a, void*, void*) { a->magic[3] = 'X'; }},
        {"Bad heap block count @ 6\n", [](KoHeapAreaHeader* a, void*, void*) { a->blockCount++; }},
        {"Bad heap block chain @ 6\n", [](KoHeapAreaHeader*, void* used, void*) { Header(used)->magic[1] = 'X'; }},
        {"Bad heap block chain @ 6\n",
         [](KoHeapAreaHeader*, void* used, void*) { Header(used)->addressNext.word = 0x40; }},
        {"Bad heap use block chain @ 6\n", [](KoHeapAreaHeader*, void* used, void*) { Header(used)->magic[3] = 0; }},
        {"Bad heap use block chain @ 6\n",
         [](KoHeapAreaHeader*, void* used, void*) { Header(used)->listNext.word = 0x12345678; }},
        {"Bad heap free block chain @ 6\n",
         [](KoHeapAreaHeader*, void*, void* free) { Header(free)->magic[3] = static_cast<char>(0x80); }},
    };
    for (const Case& c : cases) {
        // Formatting the area anew removes the damage done by the previous case.
        KoHeap heap(m_Area, 4096, 16);
        heap.Alloc(64, 0);
        void* hole = heap.Alloc(64, 0);
        void* used = heap.Alloc(64, 0);
        heap.Alloc(64, 0);
        heap.Free(hole, 0);
        // Proves the layout is sound first, so a failure after the damage can only come from that
        // one change.
        ASSERT_EQ(heap.Check(6), 1);
        EXPECT_EQ(TakePrinted(), "");
        c.damage(AreaHeader(m_Area), used, hole);
        EXPECT_EQ(heap.Check(6), 0) << c.message;
        EXPECT_EQ(TakePrinted(), c.message);
    }
}

// --- Compaction --------------------------------------------------------------

struct MoveLog {
    std::vector<std::pair<void*, void*>> asked;
    std::vector<std::pair<void*, void*>> moved;
    uint32_t answer = 5;
};

// The returned answer steers the walk. The user pointer is handed through by Walk unchanged, so it
// must point to a live MoveLog for the whole walk.
uint32_t LogQuery(void* from, void* to, void* user) {
    MoveLog* log = static_cast<MoveLog*>(user);
    log->asked.emplace_back(from, to);
    return log->answer;
}

void LogMoved(void* from, void* to, void* user) { static_cast<MoveLog*>(user)->moved.emplace_back(from, to); }

TEST_F(HeapTest, WalkMovesUsedBlocksUpIntoTheHoleAbove) {
    KoHeap heap(m_Area, 4096, 16);
    void* a = heap.Alloc(256, 1);
    void* b = heap.Alloc(256, 2);
    void* c = heap.Alloc(256, 3);
    // Bytes that count from 0 to 255 expose a copy that is shifted or cut short, which a constant
    // fill would hide.
    for (int i = 0; i < 256; i++) static_cast<unsigned char*>(c)[i] = static_cast<unsigned char>(i);
    // The extra reference gives the header a count other than zero, so the test can see it travel
    // with the block. It is also why the moved block needs two releases at the end.
    KoHeapAddRef(c, 0);
    uint64_t serial = KoHeapGetSerial(c, 0);
    heap.Free(b, 0);

    MoveLog log;
    // Without a query function the walk moves every block it can. Only c has a hole above it, so
    // one move is reported.
    EXPECT_EQ(heap.Walk(nullptr, LogMoved, &log, 0), 1u);
    ASSERT_EQ(log.moved.size(), 1u);
    EXPECT_EQ(log.moved[0].first, c);
    void* moved = log.moved[0].second;
    EXPECT_EQ(moved, b);  // the hole was exactly c's size
    for (int i = 0; i < 256; i++) ASSERT_EQ(static_cast<unsigned char*>(moved)[i], i);
    EXPECT_EQ(KoHeapGetOwner(moved, 0), 3u);
    EXPECT_EQ(KoHeapGetSerial(moved, 0), serial);
    EXPECT_EQ(KoHeapGetRefCount(moved, 0), 1u);
    EXPECT_EQ(KoHeapGetSize(moved, 0), 256u);
    // The block above the moved one must have its downward link updated too, otherwise it would
    // still point at the old header.
    EXPECT_EQ(Header(a)->addressPrevious.Get(), Header(moved));

    KoHeapInfo info = Info(heap);
    EXPECT_EQ(info.usedCount, 2u);
    EXPECT_EQ(info.freeCount, 1u);  // the space left below merged with the free block
    EXPECT_EQ(info.blockCount, 3u);
    EXPECT_EQ(heap.Check(0), 1);
    // c was the newest block and heads the used list. The move has to repoint the list at the new
    // address without reordering it.
    EXPECT_EQ(heap.GetFirstUsedBlock(0), moved);  // list position kept
    EXPECT_EQ(KoHeapGetNextBlock(moved, 0), a);
    heap.Free(moved, 0);
    heap.Free(moved, 0);
    heap.Free(a, 0);
    EXPECT_EQ(Info(heap).blockCount, 1u);
}

TEST_F(HeapTest, WalkFollowsTheQuery) {
    // Layout bottom up: free, e, hole, c, hole, a.
    auto build = [&](KoHeap& heap, void** c, void** e) {
        heap.Alloc(128, 0);
        // This hole of 96 bytes is smaller than the 128-byte block below it. The block can still
        // move, because it slides upwards and gives back the space it leaves.
        void* b = heap.Alloc(96, 0);
        *c = heap.Alloc(128, 0);
        void* d = heap.Alloc(160, 0);
        *e = heap.Alloc(128, 0);
        heap.Free(b, 0);
        heap.Free(d, 0);
    };
    struct Case {
        uint32_t answer;
        uint32_t moves;
        size_t asks;
        uint32_t freeBlocksAfter;
    };
    // The table shows how the answer works: with 4 in it the block moves, with 2 in it the walk
    // ends after this block. So 0 asks about both and moves none, 6 moves one and stops. Answer 5
    // behaves as 4 does. Two moves join all holes into one free block; one move leaves two.
    const Case cases[] = {{0, 0, 2, 3}, {2, 0, 1, 3}, {4, 2, 2, 1}, {5, 2, 2, 1}, {6, 1, 1, 2}};
    for (const Case& c : cases) {
        KoHeap heap(m_Area, 4096, 16);
        void *blockC, *blockE;
        build(heap, &blockC, &blockE);
        MoveLog log;
        log.answer = c.answer;
        EXPECT_EQ(heap.Walk(LogQuery, LogMoved, &log, 0), c.moves) << c.answer;
        EXPECT_EQ(log.asked.size(), c.asks) << c.answer;
        EXPECT_EQ(log.moved.size(), c.moves);
        if (!log.asked.empty()) {
            // Walking starts from the top of the area, so the block under the upper hole is
            // offered first.
            EXPECT_EQ(log.asked[0].first, blockC);
        }
        if (c.moves) {
            // The callback reports the same pair of addresses that the query was asked about.
            EXPECT_EQ(log.moved[0], log.asked[0]);
        }
        EXPECT_EQ(Info(heap).freeCount, c.freeBlocksAfter) << c.answer;
        EXPECT_EQ(heap.Check(0), 1);
    }
}

// --- The global path and system blocks --------------------------------------

TEST_F(HeapTest, SystemBlocksCarryTheirOwnHeader) {
    void* p = KoHeapAlloc(100, 0x1234);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Addr(p) % 32, 0u);
    KoHeapBlockHeader* h = Header(p);
    EXPECT_EQ(Magic(p), "!USE");
    EXPECT_EQ(h->owner, 0x1234u);
    // A zero area link marks a system block. KoHeapFree uses this link to send area blocks back to
    // their area.
    EXPECT_EQ(h->area.word, 0u);
    EXPECT_EQ(h->size, 100u);
    EXPECT_EQ(KoHeapGetSerial(p, 0), 0u);
    EXPECT_EQ(h->refCount, 0u);
    EXPECT_EQ(h->reserved, 0u);
    EXPECT_NE(h->addressPrevious.word, 0u);
    EXPECT_LT(Addr(h->addressPrevious.Get()), Addr(p));
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_USED);
    EXPECT_EQ(KoHeapGetSize(p, 0), 100u);
    EXPECT_EQ(KoHeapGetOwner(p, 0), 0x1234u);
    EXPECT_EQ(KoHeapGetNextBlock(p, 0), nullptr);
    EXPECT_EQ(TakePrinted(), "");

    EXPECT_EQ(KoHeapAddRef(p, 0), p);
    KoHeapFree(p, 0);
    EXPECT_EQ(Magic(p), "!USE");
    KoHeapFree(p, 0);
    // System blocks change to a different mark on the last release. The header must still be
    // readable afterwards for this line and for the repeated release below to be recognised.
    EXPECT_EQ(Magic(p), "FREE");
    EXPECT_EQ(KoHeapGetBlockKind(p), KO_HEAP_BLOCK_NONE);
    KoHeapFree(p, 1);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal free call @ 1.\n");
    KoHeapFree(nullptr, 1);
    EXPECT_EQ(TakePrinted(), "00000000/Illegal free call @ 1.\n");
    EXPECT_EQ(KoHeapSysCheck(0), 1);
}

TEST_F(HeapTest, SystemBlocksHonourTheAlignment) {
    // The 48 shows that, as with areas, an alignment need not be a power of two; only zero is
    // refused below.
    for (uint32_t alignment : {4u, 32u, 64u, 256u, 4096u, 48u}) {
        void* p = KoHeapAllocAlign(37, alignment, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Addr(p) % alignment, 0u) << alignment;
        // Writes the full request, so a block that is too short for its alignment padding would
        // damage neighbouring data and show up in KoHeapSysCheck.
        std::memset(p, 0xEE, 37);
        KoHeapFree(p, 0);
    }
    EXPECT_EQ(KoHeapAllocAlign(16, 0, 2), nullptr);
    EXPECT_THAT(TakePrinted(), HasSubstr("Illegal heap alignment 0 @ 2"));
    EXPECT_EQ(KoHeapSysCheck(0), 1);
}

TEST_F(HeapTest, GlobalFillsApplyToSystemBlocks) {
    EXPECT_EQ(KoHeapSetFillMode(KO_HEAP_FILL_ON_ALLOC | KO_HEAP_FILL_ON_FREE), 3u);
    EXPECT_EQ(KoHeapSetFillPattern(0xAB, 0), 0xAB);
    unsigned char* p = static_cast<unsigned char*>(KoHeapAlloc(40, 0));
    for (int i = 0; i < 40; i++) ASSERT_EQ(p[i], 0xAB);
    // The pattern is read when the fill happens, not stored with the block: allocated under 0xAB,
    // the block is filled with 0xCD on its last release.
    KoHeapSetFillPattern(0xCD, 0);
    KoHeapAddRef(p, 0);
    KoHeapFree(p, 0);  // still referenced: not filled
    EXPECT_EQ(p[0], 0xAB);
    KoHeapFree(p, 0);
    for (int i = 0; i < 40; i++) ASSERT_EQ(p[i], 0xCD);

    // Reset clears the settings: nothing is filled any more.
    KoHeapReset();
    p = static_cast<unsigned char*>(KoHeapAlloc(40, 0));
    std::memset(p, 0x11, 40);
    KoHeapFree(p, 0);
    EXPECT_EQ(p[0], 0x11);
    EXPECT_EQ(p[39], 0x11);
}

TEST_F(HeapTest, FillWithAMaskDrawsFromTheState) {
    unsigned char* p = static_cast<unsigned char*>(KoHeapAlloc(8, 0));
    EXPECT_EQ(KoHeapFill(p, 0x12345678, 0x00, 0xFF), 0x12345678u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(p[i], 0x78);
    // Bits in the mask come from the state and the others from the value: 0x0F & 0x0C = 0x0C,
    // joined with 0xA0, gives 0xAC. The returned state is the one passed in.
    EXPECT_EQ(KoHeapFill(p, 0x0000000F, 0xA0, 0x0C), 0x0Fu);
    for (int i = 0; i < 8; i++) EXPECT_EQ(p[i], 0xAC);
    KoHeapFree(p, 0);
}

TEST_F(HeapTest, CurrentHeapServesTheGlobalPath) {
    KoHeap heap(m_Area, 4096, 16);
    KoHeapSetCurrent(&heap);
    EXPECT_EQ(KoHeapGetCurrent(), &heap);
    void* p = KoHeapAllocAlign(100, 64, 3);
    // 3984 is 62 * 64 + 16, so this address would fail the requested alignment of 64 and proves
    // which alignment was applied.
    EXPECT_EQ(Addr(p), Addr(m_Area) + 3984);  // the area's alignment (16), not 64
    EXPECT_EQ(Header(p)->area.Get(), AreaHeader(m_Area));
    EXPECT_EQ(KoHeapGetSerial(p, 0), 16u);
    KoHeapInfo info;
    EXPECT_EQ(KoHeapGetInfo(&info, 0), 1);
    EXPECT_EQ(info.usedCount, 1u);
    KoHeapFree(p, 0);
    EXPECT_EQ(Info(heap).usedCount, 0u);
    EXPECT_EQ(KoHeapAlloc(5000, 8), nullptr);  // no fallback to the system path
    EXPECT_EQ(TakePrinted(), "koheap alloc fail @ 8\n");

    KoHeapReset();
    EXPECT_EQ(KoHeapGetCurrent(), nullptr);
    // Without a current heap the call fails but still writes the structure, replacing the counts
    // left from the successful call above.
    EXPECT_EQ(KoHeapGetInfo(&info, 0), 0);
    KoHeapInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(HeapTest, SystemFreeHandsAreaBlocksToTheirArea) {
    KoHeap heap(m_Area, 4096, 16);
    void* p = heap.Alloc(64, 0);
    KoHeapFree(p, 0);  // no current heap: the header names the area
    EXPECT_EQ(Info(heap).usedCount, 0u);
    EXPECT_EQ(TakePrinted(), "");
}

// --- The low region ---------------------------------------------------------

TEST_F(HeapTest, LowRegionLiesBelowTheLimit) {
    PlatformLowRegion region = PlatformLowRegionGet();
    ASSERT_NE(region.base, nullptr);
    EXPECT_GE(region.size, size_t{64} << 20);
    EXPECT_LE(Addr(region.base) + region.size, PLATFORM_LOW_REGION_LIMIT);

    // Sized in advance, so the references captured by the threads stay valid and each thread
    // writes only its own element. The elements are read after the joins.
    std::vector<PlatformLowRegion> seen(8);
    std::vector<std::thread> threads;
    for (auto& r : seen) threads.emplace_back([&r] { r = PlatformLowRegionGet(); });
    for (auto& t : threads) t.join();
    for (const auto& r : seen) {
        EXPECT_EQ(r.base, region.base);
        EXPECT_EQ(r.size, region.size);
    }
    for (size_t size : {size_t{1}, size_t{4096}, size_t{1} << 20}) {
        void* p = KoHeapAlloc(size, 0);
        EXPECT_GE(Addr(p), Addr(region.base));
        EXPECT_LE(Addr(p) + size, PLATFORM_LOW_REGION_LIMIT);
        KoHeapFree(p, 0);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Objects in the region may hold the only pointer to an ordinary heap block;
// the leak checker must see it.
__attribute__((noinline)) void StoreNewBlockIn(void** slot) { *slot = new int[16]; }

TEST_F(HeapTest, LeakCheckerScansTheRegionInUse) {
    void** slot = static_cast<void**>(KoHeapAlloc(sizeof(void*), 0));
    // The allocation happens in a separate function that is not inlined, so this frame keeps no
    // copy of the pointer. Otherwise the leak checker could find it on the stack or in a register,
    // and the test would pass without the region being scanned.
    StoreNewBlockIn(slot);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    delete[] static_cast<int*>(*slot);
    KoHeapFree(slot, 0);
}
#endif

TEST_F(HeapTest, LargeBlocksComeAndGo) {
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 4; i++) {
        // Four blocks of 48 MiB are alive together, so the region must hold more than 192 MiB,
        // three times the minimum asked for in LowRegionLiesBelowTheLimit.
        size_t size = size_t{48} << 20;
        unsigned char* p = static_cast<unsigned char*>(KoHeapAlloc(size, 0));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_LE(Addr(p) + size, PLATFORM_LOW_REGION_LIMIT);
        // Touching the first and last byte shows that the block is usable memory over its full
        // length.
        p[0] = 1;
        p[size - 1] = 2;
        blocks.push_back(p);
    }
    for (unsigned char* p : blocks) KoHeapFree(p, 0);
    EXPECT_EQ(KoHeapSysCheck(0), 1);
    EXPECT_EQ(TakePrinted(), "");
}

TEST_F(HeapTest, ExhaustionIsReportedAndRefused) {
    PlatformLowRegion region = PlatformLowRegionGet();
    // A block as large as the region cannot fit, because its header needs room as well.
    EXPECT_EQ(KoHeapAlloc(region.size, 4), nullptr);
    std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("low memory region exhausted"));
    EXPECT_THAT(printed, HasSubstr("koheap alloc fail @ 4\n"));
    // SIZE_MAX plus a 48-byte header wraps round to 47, which would look like a tiny request if
    // the sum were not guarded.
    EXPECT_EQ(KoHeapAlloc(SIZE_MAX, 4), nullptr);
    EXPECT_THAT(TakePrinted(), HasSubstr("koheap alloc fail @ 4\n"));
    EXPECT_EQ(KoHeapAlloc(0xFFFFFFF0u, 4), nullptr);  // fits 32 bits, the header does not
    EXPECT_THAT(TakePrinted(), HasSubstr("koheap alloc fail @ 4\n"));
    EXPECT_EQ(KoHeapSysCheck(0), 1);
}

TEST_F(HeapTest, FillSettingsChangeUnderTheAllocationLock) {
    // Two patterns that a torn read (byte of one, mask of the other) would
    // turn into a third value: 0xA5 with mask 0 fills 0xA5, 0xFF with mask
    // 0xF0 fills 0x0F (the debug random source is 0).
    KoHeapSetFillPattern(0xA5, 0x00);
    // Filling on allocation is switched on before the threads start and stays on in every later
    // change, so each allocated block must carry one of the two patterns.
    KoHeapSetFillMode(KO_HEAP_FILL_ON_ALLOC);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread changer([&done] {
        for (uint32_t i = 0; !done.load(); i++) {
            if (i & 1) {
                KoHeapSetFillPattern(0xFF, 0xF0);
            } else {
                KoHeapSetFillPattern(0xA5, 0x00);
            }
            // Bit 1 of the counter switches filling on release every second round, so the mode
            // changes as well as the pattern.
            KoHeapSetFillMode(KO_HEAP_FILL_ON_ALLOC | ((i & 2) ? KO_HEAP_FILL_ON_FREE : 0));
        }
    });
    std::vector<std::thread> allocators;
    for (int t = 0; t < 3; t++) {
        allocators.emplace_back([t, &failures] {
            std::mt19937 random(t + 11);
            for (int i = 0; i < 2000; i++) {
                const size_t size = 1 + random() % 512;
                auto* p = static_cast<unsigned char*>(KoHeapAlloc(size, t));
                if (!p) {
                    failures++;
                    continue;
                }
                const unsigned char first = p[0];
                // Mixed settings would show here: 0xFF with mask 0 fills 0xFF, and 0xA5 with mask
                // 0xF0 fills 0x05. Neither value is accepted.
                if (first != 0xA5 && first != 0x0F) failures++;
                for (size_t k = 1; k < size; k++) {
                    // The whole block must match its first byte, because the settings may change
                    // while a block is being filled.
                    if (p[k] != first) {
                        failures++;
                        break;
                    }
                }
                KoHeapFree(p, 0);
            }
        });
    }
    for (std::thread& thread : allocators) thread.join();
    // The changer is stopped only after the allocators finish, so settings keep changing during
    // all their work. It is joined before the reset, or it could set a fill mode again afterwards.
    done.store(true);
    changer.join();
    KoHeapReset();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(HeapTest, ThreadsShareTheSystemPath) {
    KoHeapInfo before;
    // The fixture's own area is a system block too, so the final counts are compared with this
    // starting point and not with zero.
    ASSERT_EQ(KoHeapSysGetInfo(&before, 0), 1);
    constexpr int kThreads = 8;
    constexpr int kRounds = 3000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &failures] {
            // A fixed seed per thread repeats the same sequence of sizes and choices in each run;
            // only the interleaving varies.
            std::mt19937 random(t + 1);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int i = 0; i < kRounds; i++) {
                // An empty list forces an allocation and 64 live blocks force a release. In
                // between, about two of three rounds allocate, so the list tends to grow towards
                // its limit.
                if (live.size() < 64 && (live.empty() || random() % 3 != 0)) {
                    size_t size = 1 + random() % 2048;
                    auto* p = static_cast<unsigned char*>(KoHeapAllocAlign(size, 16u << (random() % 3), t));
                    if (!p) {
                        failures++;
                        continue;
                    }
                    // Fills the block with the thread's number, so overlapping blocks of two
                    // threads would overwrite each other's mark.
                    std::memset(p, t, size);
                    live.emplace_back(p, size);
                } else {
                    size_t index = random() % live.size();
                    // The binding copies the pair, so p stays valid when the slot is overwritten
                    // below.
                    auto [p, size] = live[index];
                    if (p[0] != t || p[size - 1] != t || KoHeapGetOwner(p, 0) != static_cast<uint32_t>(t)) failures++;
                    KoHeapFree(p, 0);
                    // Fills the gap with the last entry and shortens the list; the order of live
                    // blocks does not matter.
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live) {
                if (p[size / 2] != t) failures++;
                KoHeapFree(p, 0);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(KoHeapSysCheck(0), 1);
    KoHeapInfo after;
    ASSERT_EQ(KoHeapSysGetInfo(&after, 0), 1);
    // Since every thread releases all it holds before it ends, usage must return exactly to the
    // starting values.
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
}

// --- Memory utilities ------------------------------------------------------

TEST(HeapMemTest, FillsWriteExactlyTheCount) {
    unsigned char buffer[64];
    std::memset(buffer, 0, sizeof buffer);
    KoMemFill(buffer + 1, 0x7E, 5);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[5], 0x7E);
    EXPECT_EQ(buffer[6], 0);
    KoMemFill(buffer, 0xFF, 0);
    EXPECT_EQ(buffer[0], 0);

    std::memset(buffer, 0, sizeof buffer);
    // The count is in 16-bit units: three units cover bytes 1 to 6, low byte first, and byte 7
    // must stay untouched.
    KoMemFill16(buffer + 1, 0xBEEF, 3);  // any alignment
    EXPECT_EQ(buffer[1], 0xEF);
    EXPECT_EQ(buffer[2], 0xBE);
    EXPECT_EQ(buffer[6], 0xBE);
    EXPECT_EQ(buffer[7], 0);

    std::memset(buffer, 0, sizeof buffer);
    // Returns the value it was given. Five 32-bit units cover bytes 0 to 19, so the last word
    // starts at 16 and byte 20 stays 0.
    EXPECT_EQ(KoMemFill32(buffer, 0x01020304, 5), 0x01020304u);
    uint32_t word;
    std::memcpy(&word, buffer + 16, 4);
    EXPECT_EQ(word, 0x01020304u);
    EXPECT_EQ(buffer[20], 0);
    EXPECT_EQ(KoMemFill32(buffer, 0xAAAAAAAA, 0), 0xAAAAAAAAu);
    // 0x04 is the low byte left by the previous fill, which proves that a count of zero writes
    // nothing although the new value is returned.
    EXPECT_EQ(buffer[0], 0x04);
}

TEST(HeapMemTest, CopiesAreOverlapSafeInBothDirections) {
    struct Case {
        const char* name;
        void (*copy)(void*, const void*, size_t);
        size_t byteCount;
        size_t copied;
    };
    // Sizes are given in bytes, and the wider copies drop an incomplete last unit: 37 bytes become
    // 36 in 16-bit units, 10 become 8 in 32-bit units, and 3 become 0.
    const Case cases[] = {
        {"KoMemCopy", KoMemCopy, 37, 37},   {"KoMemCopy16", KoMemCopy16, 37, 36},   {"KoMemCopy32", KoMemCopy32, 10, 8},
        {"KoMemCopy32", KoMemCopy32, 3, 0}, {"KoMemCopy32", KoMemCopy32, 100, 100}, {"KoMemCopy", KoMemCopy, 0, 0},
    };
    for (const Case& c : cases) {
        // The shifts put the target below the source, above it and exactly on it. A copy that ran
        // in one fixed direction would overwrite source bytes before reading them in one of the
        // first two cases.
        for (int shift : {-6, 4, 0}) {
            unsigned char buffer[160];
            for (int i = 0; i < 160; i++) buffer[i] = static_cast<unsigned char>(i);
            unsigned char expected[160];
            std::memcpy(expected, buffer, sizeof buffer);
            // memmove is defined for overlapping ranges, so it supplies the reference result.
            // Comparing the full buffer also catches writes outside the target range.
            std::memmove(expected + 40 + shift, buffer + 40, c.copied);
            c.copy(buffer + 40 + shift, buffer + 40, c.byteCount);
            EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0) << c.name << " " << c.byteCount << " " << shift;
        }
    }
}

TEST(HeapMemTest, SwapsReverseTheBytes) {
    EXPECT_EQ(KoSwap16(0x1234), 0x3412);
    EXPECT_EQ(KoSwap32(0x12345678u), 0x78563412u);
    EXPECT_EQ(KoSwap32(KoSwap32(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
