// Handle lifetime and the object manager: registration, release delays,
// deletion at the right frame end, data copies and heap compaction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_system.h"
#include "tools/nl_chunk_writer.h"

namespace {

// What happened to the test handles, in order.
using Log = std::vector<std::string>;

// A handle kind of the tests: its release delay, a name, and a log of its
// move hooks and its deletion.
class TestHandle : public XgHandle {
public:
    // The base constructor registers the handle and copies the source block, if one is given. The
    // log is borrowed and must outlive the handle, because the destructor writes to it.
    TestHandle(Log* log, const char* name, int32_t delay, const void* source = nullptr,
               size_t sourceSize = XG_DATA_SIZE_UNKNOWN)
        : XgHandle(source, sourceSize), m_Log(log), m_Name(name) {
        // After a failed construction the handle is left not ready and the requested delay is not
        // set. It can still be released or deleted.
        if (IsConstructFailed()) return;
        SetReleaseDelay(delay);
        SetReady();
    }
    // The manager deletes released handles itself, so this entry is how a test learns when that
    // happened without touching a dead object.
    ~TestHandle() override { m_Log->push_back("delete " + m_Name); }
    void BeforeMove(void* oldAddress, void* newAddress) override {
        m_Log->push_back("before " + m_Name);
        m_Moves.push_back({oldAddress, newAddress});
        // At this point the handle must still report the old address; the switch to the new one
        // comes later.
        EXPECT_EQ(GetData(), oldAddress);
    }
    void AfterMove(void* oldAddress, void* newAddress) override {
        m_Log->push_back("after " + m_Name);
        // Compares with the pair stored by the latest BeforeMove, so the hooks must come in pairs.
        // Without an earlier BeforeMove the vector would be empty and back() undefined.
        EXPECT_EQ(m_Moves.back().first, oldAddress);
        EXPECT_EQ(m_Moves.back().second, newAddress);
    }

    // Public and separate from the log, so that a test can check the addresses as well as the
    // order of the hooks.
    std::vector<std::pair<void*, void*>> m_Moves;

private:
    Log* m_Log;
    std::string m_Name;
};

// A generic data block: 16-byte header and a patterned payload.
std::vector<uint8_t> DataBlock(uint32_t payloadSize, uint8_t seed, uint16_t kindFlags = 0) {
    std::vector<uint8_t> block(16 + payloadSize);
    // Zeroed first, so the fields not set below, such as reserved, hold 0.
    XgDataHeader header{};
    std::memcpy(header.tag, "TEST", 4);
    // Counts the payload alone; the whole block is headerSize plus payloadSize, so a payload of
    // 100 makes 116 bytes.
    header.payloadSize = payloadSize;
    header.headerSize = 16;
    header.kindFlags = kindFlags;
    std::memcpy(block.data(), &header, sizeof header);
    // The pattern wraps at 256: with seed 20, byte 255 of the payload is 275 - 256 = 19. Different
    // seeds keep the blocks of different handles apart.
    for (uint32_t i = 0; i < payloadSize; ++i) block[16 + i] = uint8_t(seed + i);
    return block;
}

// Compares as many bytes as the source has, so the copy must be non-null and at least that long;
// bytes after it are not looked at.
bool SameBytes(const void* copy, const std::vector<uint8_t>& source) {
    return std::memcmp(copy, source.data(), source.size()) == 0;
}

// The graphics system on a small block: frame ends run the manager's step.
class XgHandleTest : public testing::Test {
protected:
    // The data copy test relies on this size when it checks that a copy lies within the object
    // heap's area.
    void SetUp() override { ASSERT_TRUE(Start(64 * 1024)); }
    void TearDown() override { Stop(); }

    // Starts the system without display, window or context, with the areas these tests do not need
    // set to zero or kept small. Returns false if the block cannot be allocated or the system
    // refuses to start.
    bool Start(uint32_t objectHeapSize) {
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = objectHeapSize;
        config.textureHeapSize = 1024;
        config.frameAreaSize = 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        return m_Block && xgInitSystem(nullptr, 0, nullptr, &config, m_Block) == 1;
    }
    // May be called twice: some tests stop the system themselves and TearDown then finds m_Block
    // null. The system must be terminated before its block is freed, since it lives in that
    // memory.
    void Stop() {
        if (!m_Block) return;
        xgTermSystem();
        KoHeapFree(m_Block, 0);
        m_Block = nullptr;
    }
    // Includes released handles that still wait for deletion, so it drops only when a handle is
    // really deleted. It needs a live manager.
    static uint64_t HandleCount() { return xgGetObjectManager()->GetHandleCount(); }

    void* m_Block = nullptr;
    Log m_Log;
};

TEST_F(XgHandleTest, RegistrationPutsNewestFirstAndCounts) {
    auto* a = new TestHandle(&m_Log, "a", 0);
    auto* b = new TestHandle(&m_Log, "b", 0);
    EXPECT_TRUE(a->HasTag("BASE"));
    EXPECT_EQ(a->GetStatus(), XgHandle::kStatusReady);
    EXPECT_EQ(a->GetManager(), xgGetObjectManager());
    EXPECT_EQ(a->GetListState(), XgHandle::kActive);
    // New handles go in at the head, so b, created last, comes first and a follows it.
    EXPECT_EQ(xgGetObjectManager()->GetActiveHead(), b);
    EXPECT_EQ(b->GetListNext(), a);
    EXPECT_EQ(a->GetListPrevious(), b);
    EXPECT_EQ(xgObjectManagerCountActive(), 2);
    EXPECT_EQ(HandleCount(), 2u);
    a->Release();
    b->Release();
    // With a delay of 0 the first frame end after the release deletes both.
    xgEndFrame();
    EXPECT_EQ(HandleCount(), 0u);
}

TEST_F(XgHandleTest, ReleasedHandlesAreDeletedAtTheFrameEndTheirDelayGives) {
    const struct {
        int32_t delay;
        int frameEnds;  // frame ends after the release, the deleting one included
    } cases[] = {{0, 1}, {1, 2}, {3, 4}};
    // A delay of n means deletion at frame end n + 1. With delay 3 the inner loop passes three
    // frame ends with the handle still waiting, and the fourth deletes it. With delay 0 the loop
    // body does not run at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        m_Log.clear();
        xgBeginFrame();
        auto* handle = new TestHandle(&m_Log, "h", c.delay);
        // Stays active throughout, to show that frame ends delete only what was released; the
        // count falls from 2 to 1, not to 0.
        auto* keeper = new TestHandle(&m_Log, "keeper", 0);
        handle->Release();
        EXPECT_EQ(handle->GetListState(), XgHandle::kReleased);
        for (int end = 1; end < c.frameEnds; ++end) {
            xgEndFrame();
            xgBeginFrame();
            // Waiting: counted as released and in the handle count.
            EXPECT_TRUE(m_Log.empty()) << "frame end " << end;
            EXPECT_EQ(xgObjectManagerCountReleased(), 1);
            EXPECT_EQ(xgObjectManagerCountActive(), 1);
            EXPECT_EQ(HandleCount(), 2u);
        }
        xgEndFrame();
        EXPECT_EQ(m_Log, Log{"delete h"});
        EXPECT_EQ(xgObjectManagerCountReleased(), 0);
        EXPECT_EQ(HandleCount(), 1u);
        // Removes the keeper before the next case, whose counts assume an empty manager.
        keeper->Release();
        xgEndFrame();
    }
}

TEST_F(XgHandleTest, ReleasedListIsNewestFirstAndOnlyActiveHandlesRelease) {
    auto* a = new TestHandle(&m_Log, "a", 5);
    auto* b = new TestHandle(&m_Log, "b", 5);
    auto* c = new TestHandle(&m_Log, "c", 5);
    // The active list is c, b, a. Taking out b must join c to a, and releasing a then leaves c
    // alone, with its next pointer null.
    b->Release();  // middle of the active list
    a->Release();
    // If this were not ignored, a would be linked in a second time and the released count below
    // would be wrong.
    a->Release();  // twice: nothing
    XgObjectManager* manager = xgGetObjectManager();
    EXPECT_EQ(manager->GetReleasedHead(), a);
    EXPECT_EQ(a->GetListNext(), b);
    EXPECT_EQ(manager->GetActiveHead(), c);
    EXPECT_EQ(c->GetListNext(), nullptr);
    EXPECT_EQ(xgObjectManagerCountReleased(), 2);
    EXPECT_EQ(xgObjectManagerCountActive(), 1);
    // Released as well, because only released handles are deleted when the system stops; one left
    // active would not appear in the log.
    c->Release();
    // Stopping the system deletes every released handle whatever its delay.
    Stop();
    // Only the number of deletions is checked, not their order.
    EXPECT_EQ(m_Log.size(), 3u);
}

TEST_F(XgHandleTest, HandleWithoutManagerIsFailedUnlistedAndFreesNothing) {
    // Takes the manager away before the handle is made, so the constructor finds nothing to
    // register with.
    Stop();
    auto* handle = new TestHandle(&m_Log, "orphan", 0, nullptr);
    EXPECT_TRUE(handle->IsConstructFailed());
    EXPECT_FALSE(handle->IsReady());
    EXPECT_EQ(handle->GetManager(), nullptr);
    EXPECT_EQ(handle->GetListState(), XgHandle::kNotListed);
    // A data copy comes from the manager's heap, so without a manager there is nowhere to allocate
    // it and the call returns 0.
    EXPECT_EQ(handle->AllocData(16), 0);
    handle->Release();  // nothing to release to
    // With no manager to delete it, the handle belongs to the test.
    delete handle;
    EXPECT_EQ(m_Log, Log{"delete orphan"});
}

TEST_F(XgHandleTest, DataCopiesFollowTheBlockFormat) {
    // Generic block: header size + payload size, in the manager's heap.
    const std::vector<uint8_t> block = DataBlock(100, 7, 0x1235);
    std::vector<uint8_t> longer = block;
    // Makes the source 180 bytes, of which the block itself is 116. The extra 0xEE bytes must not
    // be copied.
    longer.resize(block.size() + 64, 0xEE);
    // The size passed is only an upper limit for reading; the header decides how much is copied.
    auto* generic = new TestHandle(&m_Log, "generic", 0, longer.data(), longer.size());
    ASSERT_FALSE(generic->IsConstructFailed());
    ASSERT_NE(generic->GetData(), nullptr);
    EXPECT_NE(generic->GetData(), longer.data());
    EXPECT_TRUE(SameBytes(generic->GetData(), block));
    // Only the lowest hex digit of 0x1235 shows up in the kind; the higher bits must not leak into
    // it.
    EXPECT_EQ(generic->GetDataKind(), 5);
    const uint8_t* area = static_cast<const uint8_t*>(xgObjectManagerGetHeap()->GetArea());
    EXPECT_GE(static_cast<uint8_t*>(generic->GetData()), area);
    EXPECT_LT(static_cast<uint8_t*>(generic->GetData()), area + 64 * 1024);
    // The heap may round a block up, so the test only asks for less than 180 bytes, which rules
    // out a copy of the trailing bytes.
    EXPECT_LT(KoHeapGetSize(generic->GetData(), 0), longer.size());

    // NL file: up to its "NEND" chunk, whatever follows.
    NlChunkWriter writer;
    writer.AddChunk("NOBJ", std::vector<uint8_t>(40, 0x5A));
    std::vector<uint8_t> file = writer.Build();
    const size_t fileSize = file.size();
    // The end chunk takes the last 16 bytes, so fileSize is exactly what a copy up to and
    // including "NEND" should hold.
    ASSERT_EQ(writer.EndOffset() + 16, fileSize);
    file.resize(fileSize + 256, 0xEE);
    auto* nl = new TestHandle(&m_Log, "nl", 0, file.data(), file.size());
    ASSERT_FALSE(nl->IsConstructFailed());
    EXPECT_EQ(std::memcmp(nl->GetData(), file.data(), fileSize), 0);
    EXPECT_GE(KoHeapGetSize(nl->GetData(), 0), fileSize);
    // Leaves up to 63 bytes for heap rounding, far less than the 256 bytes added behind the file.
    EXPECT_LT(KoHeapGetSize(nl->GetData(), 0), fileSize + 64);

    KoHeapInfo info{};
    EXPECT_EQ(xgObjectManagerGetHeapInfo(&info), 1);
    // One used block for each handle, so the heap holds the two data copies and nothing else.
    EXPECT_EQ(info.usedCount, 2u);
    generic->Release();
    nl->Release();
    xgEndFrame();
    EXPECT_EQ(xgObjectManagerGetHeapInfo(&info), 1);
    // Deleting a handle also frees its copy.
    EXPECT_EQ(info.usedCount, 0u);
}

TEST_F(XgHandleTest, BadSourceBlocksAreRefusedAndTheHandleStaysRegistered) {
    std::vector<uint8_t> shortHeader = DataBlock(32, 1);
    // Offset 8 is the header size field; the value 8 would place the payload inside the header.
    NlStore32(&shortHeader, 8, 8);  // header size below 16
    std::vector<uint8_t> overlong = DataBlock(32, 1);
    // Offset 4 is the payload size. Adding the 16-byte header gives 0x80000000, just past the
    // largest signed 32-bit value, so a check based on a signed sum could let this block through.
    NlStore32(&overlong, 4, 0x7FFFFFF0);  // payload beyond the block
    // The rest stays zero, so a search for the end chunk reaches the end of the 64 bytes without
    // finding one.
    std::vector<uint8_t> nlWithoutEnd(64, 0);
    std::memcpy(nlWithoutEnd.data(), "NLIF", 4);
    NlStore32(&nlWithoutEnd, 4, 24);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        // Kept apart from bytes.size() so that a case can announce less than it holds: 12 of 48
        // bytes, too few for the 16-byte header.
        size_t size;
    } cases[] = {
        {"header size below 16", shortHeader, shortHeader.size()},
        {"payload past the block", overlong, overlong.size()},
        {"block shorter than a header", DataBlock(32, 1), 12},
        {"NL file without NEND", nlWithoutEnd, nlWithoutEnd.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        auto* handle = new TestHandle(&m_Log, c.name, 0, c.bytes.data(), c.size);
        // A refusal has to print something; the wording is left open.
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
        EXPECT_TRUE(handle->IsConstructFailed());
        EXPECT_EQ(handle->GetData(), nullptr);
        // Failing on the data does not undo the registration, so the handle must still be
        // released, and the manager then deletes it like any other.
        EXPECT_EQ(handle->GetListState(), XgHandle::kActive);
        handle->Release();
    }
    xgEndFrame();
    // One frame end clears all the failed handles, although their constructor never set a delay.
    EXPECT_EQ(HandleCount(), 0u);
}

TEST_F(XgHandleTest, EmptyDataBlockHasATpmeHeaderAndAPayloadOfWholeSixteens) {
    auto* handle = new TestHandle(&m_Log, "empty", 0);
    KoHeapInfo before{};
    xgObjectManagerGetHeapInfo(&before);
    // One byte is rounded up to a payload of 16, which with the header makes a block of 32 bytes.
    ASSERT_EQ(handle->AllocData(1), 1);
    // A second request is refused instead of replacing the first block, so pointers to that block
    // stay good.
    EXPECT_EQ(handle->AllocData(1), 0);  // has a copy already
    XgDataHeader header;
    // Copied out, so the fields are read without relying on the type or alignment of the heap
    // memory.
    std::memcpy(&header, handle->GetData(), sizeof header);
    EXPECT_EQ(std::memcmp(header.tag, "TPME", 4), 0);
    EXPECT_EQ(header.payloadSize, 16u);
    EXPECT_EQ(header.headerSize, 16u);
    EXPECT_EQ(header.kindFlags, 0);
    EXPECT_EQ(header.reserved, 0);
    KoHeapInfo after{};
    xgObjectManagerGetHeapInfo(&after);
    EXPECT_EQ(after.usedCount, before.usedCount + 1);
    EXPECT_GE(KoHeapGetSize(handle->GetData(), 0), 32u);
    EXPECT_LT(KoHeapGetSize(handle->GetData(), 0), 32u + 64u);
    // No frame end follows; TearDown stops the system, and that deletes the released handle.
    handle->Release();
}

TEST_F(XgHandleTest, CompactionMovesOwnedCopiesTellsTheirHandlesAndLeavesOtherBlocks) {
    // Heap blocks are handed out from the top down and the walk moves used
    // blocks up into the free space above them.
    const std::vector<uint8_t> blockA = DataBlock(200, 10);
    const std::vector<uint8_t> blockB = DataBlock(300, 20);
    const std::vector<uint8_t> blockC = DataBlock(100, 30);
    auto* a = new TestHandle(&m_Log, "a", 0, blockA.data(), blockA.size());
    auto* b = new TestHandle(&m_Log, "b", 0, blockB.data(), blockB.size());
    auto* c = new TestHandle(&m_Log, "c", 0, blockC.data(), blockC.size());
    void* unowned = xgObjectManagerAlloc(64);  // below c, owned by no handle
    ASSERT_NE(unowned, nullptr);
    // These three checks guard the set-up: the moves expected below happen only if a lies on top,
    // then b, then c, with the unowned block lowest.
    ASSERT_GT(a->GetData(), b->GetData());
    ASSERT_GT(b->GetData(), c->GetData());
    ASSERT_GT(c->GetData(), unowned);
    // Kept because GetData gives the new address after compaction.
    void* const oldB = b->GetData();
    void* const oldC = c->GetData();

    // Free the top block, then compact in the same frame end.
    a->Release();
    // Only notes the request; the log shows that the moves happen inside xgEndFrame.
    xgObjectManagerRequestCompaction();
    m_Log.clear();
    xgEndFrame();
    // The deletion has to come first, since it opens the gap at the top. Blocks then move from the
    // top down: b goes up into the space of a, and only then can c follow into the space b left.
    EXPECT_EQ(m_Log, (Log{"delete a", "before b", "after b", "before c", "after c"}));
    // A request counts for one frame end and is then cleared.
    EXPECT_FALSE(xgGetObjectManager()->IsCompactionRequested());
    EXPECT_GT(b->GetData(), oldB);
    EXPECT_GT(c->GetData(), oldC);
    ASSERT_EQ(b->m_Moves.size(), 1u);
    EXPECT_EQ(b->m_Moves[0].first, oldB);
    EXPECT_EQ(b->m_Moves[0].second, b->GetData());
    EXPECT_TRUE(SameBytes(b->GetData(), blockB));
    EXPECT_TRUE(SameBytes(c->GetData(), blockC));
    // The walk reached the unowned block and left it in place.
    EXPECT_EQ(KoHeapGetBlockKind(unowned), KO_HEAP_BLOCK_USED);
    KoHeapInfo info{};
    xgObjectManagerGetHeapInfo(&info);
    // The copies of b and c and the unowned block; moving a block must not leave its old place
    // marked as used.
    EXPECT_EQ(info.usedCount, 3u);

    // No request, no compaction.
    m_Log.clear();
    // Deleting b opens a gap above c, yet the log shows no move hooks for c, because no compaction
    // was requested this time.
    b->Release();
    xgEndFrame();
    EXPECT_EQ(m_Log, Log{"delete b"});
    // No handle owns this block, so the test must free it by hand.
    xgObjectManagerFree(unowned);
    c->Release();
}

TEST_F(XgHandleTest, ManagerRulesWithoutAndWithAManager) {
    // A second manager is refused.
    XgObjectManager* manager = xgGetObjectManager();
    // The call must fail and leave the first manager in place, which the pointer comparison below
    // confirms.
    EXPECT_EQ(xgCreateObjectManager(nullptr), 0);
    EXPECT_EQ(xgGetObjectManager(), manager);
    EXPECT_TRUE(manager->HasTag("HOMN"));
    EXPECT_EQ(xgObjectManagerCheckGone(), 0);

    // Destroying with a handle still active: released ones are deleted,
    // the active one stays alive and detached.
    auto* active = new TestHandle(&m_Log, "active", 0);
    // The delay of 2 would keep it waiting, but destroying the manager deletes it at once, without
    // a frame end.
    auto* released = new TestHandle(&m_Log, "released", 2);
    released->Release();
    // Called while the system is still running, so TearDown later stops a system whose manager is
    // already gone.
    EXPECT_EQ(xgObjectManagerDestroy(), 1);
    EXPECT_EQ(m_Log, Log{"delete released"});
    EXPECT_EQ(xgObjectManagerCheckGone(), 1);
    // The back pointer has to be cleared, or the Release below would reach a destroyed manager.
    EXPECT_EQ(active->GetManager(), nullptr);
    EXPECT_EQ(active->GetListState(), XgHandle::kNotListed);
    active->Release();  // reaches no manager
    // Once detached, the handle is the test's to delete.
    delete active;

    // Without a manager.
    EXPECT_EQ(xgObjectManagerDestroy(), 0);
    EXPECT_EQ(xgObjectManagerFrame(), 0);
    EXPECT_EQ(xgObjectManagerCountActive(), 0);
    EXPECT_EQ(xgObjectManagerCountReleased(), 0);
    KoHeapInfo info{};
    EXPECT_EQ(xgObjectManagerGetHeapInfo(&info), 0);
    EXPECT_EQ(xgObjectManagerAlloc(16), nullptr);
    // Returns nothing to check; the test passes if the call comes back.
    xgObjectManagerRequestCompaction();  // nothing to request
}

}  // namespace
