/*
 * Checks the lookup that turns a 2D point into the id of the area covering it, from segment
 * geometry up to whole blobs. The tool writer produces a blob's bytes, LowBlob holds a private
 * copy of them, and attaching a CBlobData relocates that copy in place before any search. Because
 * relocation rewrites the blob itself, it may happen only once per copy, and a refused blob must
 * keep its bytes. In each test the blob is declared before its finder and so outlives it.
 */
#include "game/screens/area_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "tools/area_blob_writer.h"

namespace {

// A blob copied into the low region, as a bank entry lies.
class LowBlob {
public:
    // Attaching rewrites the blob in place, so the test works on its own heap block and the source
    // vector stays intact for later comparison.
    explicit LowBlob(const std::vector<uint8_t>& bytes) : m_Size(static_cast<uint32_t>(bytes.size())) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
        std::memcpy(m_Data, bytes.data(), bytes.size());
    }
    ~LowBlob() { KoHeapFree(m_Data, 0); }
    uint8_t* Data() { return m_Data; }
    uint32_t Size() const { return m_Size; }
    // Returns a snapshot, not a view: a later change to the blob does not show in it.
    std::vector<uint8_t> Bytes() const { return {m_Data, m_Data + m_Size}; }

private:
    uint8_t* m_Data;
    uint32_t m_Size;
};

// Turns a miss into 0, which is why the areas in these tests have ids from 1 up. The id starts at
// -1 so that a hit reported without writing an id matches no expected value.
int32_t FindId(CBlobData* finder, float x, float y) {
    const float point[2] = {x, y};
    int32_t id = -1;
    return finder->Find(point, &id) ? id : 0;
}

TEST(AreaSetGeometry, SegmentsCrossOnlyStrictly) {
    struct Case {
        SAreaPoint a, b, c, d;
        bool crosses;
    };
    // A strict crossing needs the ends of each segment on opposite sides of the other's line. In
    // the second case (1, 0) lies on the line itself, with a cross product of 2 * 0 - 0 * 1 = 0,
    // so touching does not count.
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},    // an X
        {{0, 0}, {2, 0}, {1, 0}, {1, 2}, false},   // end point on the other segment
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true},   // through the middle
        {{0, 0}, {2, 0}, {3, -1}, {3, 1}, false},  // beyond the end
        {{0, 0}, {4, 0}, {1, 0}, {3, 0}, false},   // collinear overlap
        {{0, 0}, {2, 0}, {0, 1}, {2, 1}, false},   // parallel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsCross(c.a, c.b, c.c, c.d), c.crosses);
        // The same points go through the segment type, so the two forms must agree on every case.
        const Segment2D s{c.a.x, c.a.y, c.b.x, c.b.y}, t{c.c.x, c.c.y, c.d.x, c.d.y};
        EXPECT_EQ(s.Crosses(t), c.crosses);
    }
    EXPECT_FLOAT_EQ(Vec2Cross({1, 0}, {0, 1}), 1.0f);
    EXPECT_FLOAT_EQ(Distance2D({0, 0}, {3, 4}), 5.0f);
}

TEST(AreaSet, KeyboardFindsEveryKeyAndMissesGaps) {
    for (bool vga : {false, true}) {
        SCOPED_TRACE(vga ? "vga" : "wide");
        LowBlob blob(ToolWriteAreaBlob(ToolNameEntryKeyAreas(vga)));
        CBlobData finder;
        EXPECT_EQ(finder.Attach(blob.Data(), blob.Size()), 1);
        // The 31 keys carry ids 1 to 31, one more than their index, which keeps 0 free for a miss.
        for (int32_t key = 0; key < 31; ++key) {
            float l, t, r, b;
            ToolNameEntryKeyRect(key, vga, &l, &t, &r, &b);
            EXPECT_EQ(FindId(&finder, (l + r) / 2, (t + b) / 2), key + 1) << key;
            // A point one unit inside a corner must hit as well as the centre, so an outline that
            // is slightly too small fails here.
            EXPECT_EQ(FindId(&finder, l + 1, b - 1), key + 1) << key;
            EXPECT_EQ(FindId(&finder, l - 2, (t + b) / 2), 0) << key;  // the gap left of the key
        }
        EXPECT_EQ(FindId(&finder, 0, 0), 0);  // outside the set's circle
    }
}

TEST(AreaSet, PointOnTheCircleIsInside) {
    // The set's circle passes exactly through (4, 0) and (0, -4); the area
    // is larger, with its own circle, so only the set's circle decides.
    ToolAreaBlob set;
    set.areas.push_back(ToolAreaRect(7, 0, -10, -10, 10, 10));
    // The given radius of 4 stands although the rectangle's corners lie about 14.1 from the
    // centre. Both points on the circle have a squared distance of 16, exact in float, so rounding
    // does not decide the result.
    set.circleGiven = true;
    set.centreX = 0, set.centreY = 0, set.radius = 4;
    LowBlob blob(ToolWriteAreaBlob(set));
    CBlobData finder;
    finder.Attach(blob.Data(), blob.Size());
    EXPECT_EQ(FindId(&finder, 4, 0), 7);
    EXPECT_EQ(FindId(&finder, 0, -4), 7);
    EXPECT_EQ(FindId(&finder, 4.01f, 0), 0);
    EXPECT_EQ(FindId(&finder, 9, 9), 0);  // inside the area, outside the set's circle
}

TEST(AreaSet, OrderDecidesOverlaps) {
    struct Case {
        int32_t firstOrder, secondOrder, expectedId;
    };
    // Area 1 is first in the blob, area 2 second; both cover the point.
    const Case cases[] = {{1, 2, 2}, {2, 1, 1}, {5, 5, 1}, {-3, -4, 1}, {-4, -3, 2}};
    for (const Case& c : cases) {
        ToolAreaBlob set;
        set.areas.push_back(ToolAreaRect(1, c.firstOrder, 0, 0, 100, 100));
        set.areas.push_back(ToolAreaRect(2, c.secondOrder, 50, 50, 150, 150));
        LowBlob blob(ToolWriteAreaBlob(set));
        CBlobData finder;
        finder.Attach(blob.Data(), blob.Size());
        EXPECT_EQ(FindId(&finder, 75, 75), c.expectedId) << c.firstOrder << " " << c.secondOrder;
        // Where only one area covers the point, its order does not matter.
        EXPECT_EQ(FindId(&finder, 25, 25), 1);
        EXPECT_EQ(FindId(&finder, 125, 125), 2);
    }
}

TEST(AreaSet, ConcaveOutlineAndEmptyArea) {
    ToolAreaBlob set;
    ToolArea u;  // a U: the notch between its arms is outside
    u.id = 3;
    // At y = 20 the arms span x 0 to 10 and 20 to 30, so (5, 20) is inside and (15, 20) is not.
    // The base below y = 10 joins them, so (15, 5) is inside.
    u.vertices = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    set.areas.push_back(u);
    ToolArea empty;
    empty.id = 4;
    // With no vertices to derive a circle from, one is given. It is centred on the notch point, so
    // only the missing outline can reject the area there.
    empty.circleGiven = true;
    empty.centreX = 15, empty.centreY = 20, empty.radius = 50;
    set.areas.push_back(empty);
    LowBlob blob(ToolWriteAreaBlob(set));
    CBlobData finder;
    finder.Attach(blob.Data(), blob.Size());
    EXPECT_EQ(FindId(&finder, 5, 20), 3);
    EXPECT_EQ(FindId(&finder, 15, 5), 3);
    EXPECT_EQ(FindId(&finder, 15, 20), 0);  // in the notch; the empty area contains nothing
}

TEST(AreaSet, AttachingTwiceRelocatesOnce) {
    LowBlob blob(ToolWriteAreaBlob(ToolNameEntryKeyAreas(false)));
    CBlobData first, second;
    EXPECT_EQ(first.Attach(blob.Data(), blob.Size()), 1);
    const std::vector<uint8_t> relocated = blob.Bytes();
    // The word at 24 held the relocation list's offset. Once it is zero, a second attach has no
    // list to apply and returns 0, yet its finder still works. Adding the base again would ruin
    // the pointers.
    EXPECT_EQ(KoChunkLoad32(blob.Data() + 24), 0u);
    EXPECT_EQ(second.Attach(blob.Data(), blob.Size()), 0);
    EXPECT_EQ(blob.Bytes(), relocated);
    EXPECT_EQ(FindId(&first, 220, 285), 1);
    EXPECT_EQ(FindId(&second, 220, 285), 1);
}

// Bad blobs: one message, nothing changed, the finder finds nothing.
TEST(AreaSet, BadBlobsAreRefusedWhole) {
    const std::vector<uint8_t> good = ToolWriteAreaBlob(ToolNameEntryKeyAreas(false));
    const uint32_t listOffset = KoChunkLoad32(good.data() + 24);
    const uint32_t firstArea = KoChunkLoad32(good.data() + 32);
    // Each case copies the good blob and overwrites one 32-bit word, so a refusal can be traced to
    // that word alone.
    auto with = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        KoChunkStore32(bytes.data() + at, value);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The short header ends at 28, just after the list offset word. The large counts also probe
    // 32-bit overflow: 0x40000000 words of 4 bytes, or 0x20000000 vertices of 8 bytes, come to
    // 2^32, which wraps to 0 and would pass a bounds check done in 32 bits. A word listed twice
    // would be relocated twice.
    std::vector<Case> cases = {
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 28)},
        {"area count past the end", with(4, 0x40000000)},
        {"list outside", with(24, static_cast<uint32_t>(good.size()))},
        {"list misaligned", with(24, listOffset + 2)},
        {"list count past the end", with(listOffset, 0xFFFFFFFF)},
        {"listed word outside", with(listOffset + 4, static_cast<uint32_t>(good.size()))},
        {"listed word twice", with(listOffset + 8, 32)},
        {"listed header value", with(listOffset + 4, 4)},
        {"listed vertex word", with(listOffset + 4, firstArea + 40)},
        {"listed list word", with(listOffset + 4, listOffset + 8)},
        {"area offset past the end", with(32, static_cast<uint32_t>(good.size()) - 8)},
        {"vertex count past the end", with(firstArea + 12, 0x20000000)},
        {"vertex count negative", with(firstArea + 12, 0xFFFFFFFF)},
        {"unlisted blob with offsets", with(24, 0)},
    };
    KoDebugSetLevel(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LowBlob blob(c.bytes);
        EXPECT_EQ(BlobRelocate(blob.Data(), blob.Size()), -1);
        // All checks have to come before the first write, since a half relocated blob would mix
        // offsets and addresses.
        EXPECT_EQ(blob.Bytes(), c.bytes);
        CBlobData finder;
        EXPECT_EQ(finder.Attach(blob.Data(), blob.Size()), 0);
        // Attach also returns 0 for a blob relocated earlier, so the null blob is what tells a
        // refusal apart.
        EXPECT_EQ(finder.GetBlob(), nullptr);
        EXPECT_EQ(FindId(&finder, 220, 285), 0);
    }
    EXPECT_EQ(BlobRelocate(nullptr, 100), -1);
}

TEST(AreaSet, EmptySetFindsNothing) {
    LowBlob blob(ToolWriteAreaBlob(ToolAreaBlob{}));
    CBlobData finder;
    finder.Attach(blob.Data(), blob.Size());  // no area, an empty list
    EXPECT_EQ(FindId(&finder, 0, 0), 0);
    CAreaFinder base;
    const float point[2] = {0, 0};
    // The id starts at 9 to show that a miss leaves the caller's value untouched, which FindId
    // would hide.
    int32_t id = 9;
    EXPECT_EQ(base.Find(point, &id), 0);
    EXPECT_EQ(id, 9);
}

}  // namespace
