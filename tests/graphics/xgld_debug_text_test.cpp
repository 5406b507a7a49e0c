// The back end's debug-text store (characters, cells, colours, the bounded
// line of its printf), the core's debug print reaching it, the built-in font
// image, and the model utilities: node and key lookups, word fill and the
// culling walk over palette matrices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_debug_text.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

namespace {

// Every test starts with a zeroed store for 64 characters that the fixture owns and the back end
// writes into directly. The release in TearDown comes before the members are destroyed, so the
// back end lets go of the buffer while it is still allocated.
class XggldDebugTextTest : public testing::Test {
protected:
    void SetUp() override {
        m_Store.assign(xggldDebugTextSize(kCapacity), 0);
        // A given font name keeps GL out of the store's tests.
        xggldDebugTextInit(m_Store.data(), kCapacity, &m_Font);
    }
    void TearDown() override { xggldDebugTextRelease(); }

    // Reads the text back from the texture coordinates, since the store keeps quads and not
    // character codes. The first vertex of a quad carries the top left corner of its glyph cell in
    // a 16 x 16 grid: 'A' (0x41) has s = 1/16 and t = 4/16, giving column 1, row 4 and 4 * 16 + 1
    // = 65. A change in vertex order would break this.
    std::string Stored() const {
        std::string s;
        const XggldDebugVertex* v = xggldDebugTextStore();
        for (int32_t i = 0; i < xggldDebugTextCount(); ++i) {
            // Adding 0.5 rounds to the nearest cell, as plain truncation could land one cell low
            // after float error.
            const int col = int(v[i * 4].s * 16.0f + 0.5f);
            const int row = int(v[i * 4].t * 16.0f + 0.5f);
            s += char(row * 16 + col);
        }
        return s;
    }
    // A character takes four consecutive vertices. The index is not checked, so callers pass one
    // below the current count.
    const XggldDebugVertex* Quad(int32_t i) const { return xggldDebugTextStore() + size_t(i) * 4; }

    static constexpr int32_t kCapacity = 64;
    std::vector<uint8_t> m_Store;
    uint32_t m_Font = 1234;
};

TEST_F(XggldDebugTextTest, InitialisationAndSizes) {
    // Three characters of 4 vertices, each with five floats and four colour bytes: 3 x 4 x 24 =
    // 288.
    EXPECT_EQ(xggldDebugTextSize(3), 288u);
    EXPECT_EQ(xggldDebugTextFont(), 1234u);
    xggldDebugPutChar(1, 2, 'x');
    const XggldDebugVertex* q = Quad(0);
    // Cells of 16 x 16 and the grey default colour.
    EXPECT_EQ(q[0].x, 16.0f);
    EXPECT_EQ(q[0].y, 32.0f);
    EXPECT_EQ(q[2].x, 32.0f);
    EXPECT_EQ(q[2].y, 48.0f);
    const uint8_t grey[4] = {192, 192, 192, 255};
    EXPECT_EQ(std::memcmp(q[3].rgba, grey, 4), 0);
}

TEST_F(XggldDebugTextTest, ACharacterIsOneQuadOfItsGlyphCell) {
    // Width and height differ so that swapping them would show: column 3 starts at 3 x 8 = 24 and
    // row 1 at 1 x 10 = 10.
    xggldDebugTextSetCharSize(8, 10);
    // Red is the highest byte and alpha the lowest, so 0x11 is expected in rgba[0] and 0x44 in
    // rgba[3].
    xggldDebugTextSetColor(0x11223344u);
    xggldDebugPutChar(3, 1, 0x41);
    ASSERT_EQ(xggldDebugTextCount(), 1);
    const XggldDebugVertex* q = Quad(0);
    // Each row is s, t, x, y, going round the quad from the top left corner through top right and
    // bottom right to bottom left.
    const float expected[4][4] = {{1 / 16.0f, 4 / 16.0f, 24, 10},
                                  {2 / 16.0f, 4 / 16.0f, 32, 10},
                                  {2 / 16.0f, 5 / 16.0f, 32, 20},
                                  {1 / 16.0f, 5 / 16.0f, 24, 20}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q[k].s, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(q[k].t, expected[k][1]) << k;
        EXPECT_EQ(q[k].x, expected[k][2]) << k;
        EXPECT_EQ(q[k].y, expected[k][3]) << k;
        EXPECT_EQ(q[k].z, 0.0f);
        EXPECT_EQ(q[k].rgba[0], 0x11);
        EXPECT_EQ(q[k].rgba[3], 0x44);
    }
}

TEST_F(XggldDebugTextTest, AFullStoreDropsFurtherCharacters) {
    // The 96 extra bytes are one quad of guard pattern, just where a third character would land.
    std::vector<uint8_t> small(xggldDebugTextSize(2) + 96, 0xA5);
    xggldDebugTextInit(small.data(), 2, &m_Font);
    xggldDebugPutString(0, 0, "abc");
    EXPECT_EQ(Stored(), "ab");
    // Nothing beyond the two quads was written.
    for (size_t i = xggldDebugTextSize(2); i < small.size(); ++i) ASSERT_EQ(small[i], 0xA5) << i;
}

TEST_F(XggldDebugTextTest, RowsAndColumnsOutsideTheScreen) {
    // The return value is the length of the formatted line, "42-xy", even though row -1 stores
    // none of it.
    EXPECT_EQ(xggldDebugPrintf(0, -1, "%d-%s", 42, "xy"), 5);
    EXPECT_EQ(xggldDebugTextCount(), 0);
    // 'h' and 'e' fall on columns -2 and -1 and are dropped, while the rest keep their places, so
    // the first 'l' lands on column 0.
    EXPECT_EQ(xggldDebugPrintf(-2, 0, "hello"), 5);
    EXPECT_EQ(Stored(), "llo");
    EXPECT_FLOAT_EQ(Quad(0)->x, 0.0f);  // column 0
    xggldDebugPutString(-1, 1, "ab");
    xggldDebugPutString(0, -1, "zz");
    EXPECT_EQ(Stored(), "llob");
}

TEST_F(XggldDebugTextTest, PrintfBoundsItsLine) {
    const std::string longText(400, 'q');
    // Row -1 keeps the store's capacity out of this check, leaving only the limit on the line
    // itself.
    EXPECT_EQ(xggldDebugPrintf(0, -1, "%s", longText.c_str()), 255);
    // Room for 300 characters, more than the 255 of a line, so the count below shows the line
    // limit and not a full store.
    std::vector<uint8_t> big(xggldDebugTextSize(300));
    xggldDebugTextInit(big.data(), 300, &m_Font);
    EXPECT_EQ(xggldDebugPrintf(0, 0, "%s", longText.c_str()), 255);
    EXPECT_EQ(xggldDebugTextCount(), 255);
}

TEST_F(XggldDebugTextTest, TheCorePrintHandsTextOverAsData) {
    char format[64];
    xgDebugPrintClear();
    xgDebugPrintSetSize(12);
    xgDebugPrintInit(m_Store.data(), format, int32_t(m_Store.size()), sizeof format, kCapacity);
    // The back end starts with 16-pixel characters; the core's setters pass
    // its cell size on.
    xgDebugPrintSetWidth(12);
    xgDebugPrintSetHeight(12);
    // The core made its own font; the store is the text buffer.
    xgDebugPrintSetColor(0x80FF0000u);
    // The position is in pixels and is cut to whole cells: 30 / 12 and 25 / 12 both give 2, hence
    // 24 below. The argument contains "%d" to show that formatted text is not used as a format a
    // second time.
    EXPECT_EQ(xgDebugPrintf(30, 25, "%s", "5%d"), 3);
    EXPECT_EQ(Stored(), "5%d");
    const XggldDebugVertex* q = Quad(0);
    EXPECT_EQ(q->x, 24.0f);  // column 2 at the core's 12-pixel cells
    EXPECT_EQ(q->y, 24.0f);
    EXPECT_EQ(q->rgba[0], 0xFF);  // red
    EXPECT_EQ(q->rgba[3], 0x80);  // alpha lowest
    xgDebugPrintTerm();
    EXPECT_EQ(xggldDebugTextStore(), nullptr);
}

TEST_F(XggldDebugTextTest, ACapacityBeyondTheTextBufferIsCutToIt) {
    char format[64];
    std::vector<uint8_t> text(96 * 3 + 96, 0xA5);
    // The capacity asks for 1000 characters but the stated size of 288 bytes holds three, and the
    // smaller limit must win. The last 96 bytes of the vector are a guard outside that size.
    xgDebugPrintInit(text.data(), format, 96 * 3, sizeof format, 1000);
    xgDebugPrintf(0, 0, "%s", "abcdef");
    EXPECT_EQ(xggldDebugTextCount(), 3);
    for (size_t i = 96 * 3; i < text.size(); ++i) ASSERT_EQ(text[i], 0xA5) << i;
    xgDebugPrintTerm();
}

TEST(XggldDebugFontTest, GlyphsUseTheFourIndices) {
    const uint8_t* image = xggldDebugFontImage();
    int counts[4] = {};
    for (int i = 0; i < 128 * 128; ++i) {
        // This must stop the test on a bad value, because the next line uses the pixel as an index
        // into counts.
        ASSERT_LT(image[i], 3) << i;
        ++counts[image[i]];
    }
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
    // Control characters and the space are empty cells; 'A' and '0' are not.
    auto cellSum = [&](int c, int value) {
        int n = 0;
        for (int y = 0; y < 8; ++y) {
            // The high four bits of the code pick the cell row and the low four the column, in an
            // image 128 pixels wide. 'A' is row 4, column 1, so its first pixel is at 32 * 128 + 8
            // = 4104. The comparison adds 1 for each match.
            for (int x = 0; x < 8; ++x) n += image[((c >> 4) * 8 + y) * 128 + (c & 15) * 8 + x] == value;
        }
        return n;
    };
    EXPECT_EQ(cellSum(0x01, 2) + cellSum(0x20, 2), 0);
    EXPECT_GT(cellSum('A', 2), 10);
    EXPECT_GT(cellSum('0', 2), 10);
    // Every glyph pixel has its outline: a white pixel's neighbours are never
    // transparent inside the cell.
    EXPECT_GT(cellSum('A', 1), cellSum('A', 2) / 2);
}

// --- Model utilities ------------------------------------------------------------

struct NameFixture {
    // Lays out the header, the entries and then the texts in one heap block, so a single free
    // releases them all. Nodes are numbered from 10, which keeps a node number distinct from an
    // entry index.
    explicit NameFixture(std::vector<std::string> names, uint32_t mode) {
        size_t bytes = sizeof(XggldNodeNameTable) + names.size() * sizeof(XggldNodeNameEntry);
        for (const auto& n : names) bytes += n.size() + 1;
        block = static_cast<uint8_t*>(KoHeapAlloc(bytes, 0));
        table = reinterpret_cast<XggldNodeNameTable*>(block);
        auto* entries = reinterpret_cast<XggldNodeNameEntry*>(table + 1);
        char* text = reinterpret_cast<char*>(entries + names.size());
        table->mode = mode;
        table->count = uint32_t(names.size());
        table->entries.Set(entries);
        for (size_t i = 0; i < names.size(); ++i) {
            std::memcpy(text, names[i].c_str(), names[i].size() + 1);
            entries[i].node = int32_t(10 + i);
            entries[i].name.Set(text);
            text += names[i].size() + 1;
        }
    }
    ~NameFixture() { KoHeapFree(block, 0); }
    uint8_t* block;
    XggldNodeNameTable* table;
};

// Mode 1 relies on the names being in ascending order. The absent names fall before the first
// entry, between two entries and after the last, and an unknown mode finds nothing.
TEST(XggldLookupTest, SortedNodeNamesByBisection) {
    const std::vector<std::string> names = {"arm", "body", "head", "leg", "tail"};
    NameFixture f(names, 1);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(xggldModelFindNode(f.table, names[i].c_str()), int32_t(10 + i));
    for (const char* absent : {"aaa", "bz", "hat", "zzz", ""})
        EXPECT_EQ(xggldModelFindNode(f.table, absent), -1) << absent;
    f.table->mode = 2;
    EXPECT_EQ(xggldModelFindNode(f.table, "arm"), -1);
}

// Mode 0 accepts any order, and of two equal names the first wins: "tail" gives 10, not 12.
TEST(XggldLookupTest, UnsortedNodeNamesInOrder) {
    NameFixture f({"tail", "arm", "tail"}, 0);
    EXPECT_EQ(xggldModelFindNode(f.table, "tail"), 10);
    EXPECT_EQ(xggldModelFindNode(f.table, "arm"), 11);
    EXPECT_EQ(xggldModelFindNode(f.table, "leg"), -1);
}

// Here mode 0 goes with sorted keys and mode 1 with unsorted ones. A missing key or unknown mode
// gives 0, so a stored value of 0 would look the same as no entry.
TEST(XggldLookupTest, KeysUseTheModesTheOtherWayRound) {
    auto* entries = static_cast<XggldKeyEntry*>(KoHeapAlloc(4 * sizeof(XggldKeyEntry), 0));
    const XggldKeyEntry sorted[4] = {{-5, 1}, {3, 2}, {8, 3}, {100, 4}};
    std::memcpy(entries, sorted, sizeof sorted);
    XggldKeyTable table{0, 4, {}};
    table.entries.Set(entries);
    for (const auto& e : sorted) EXPECT_EQ(xggldFindKey(&table, e.key), e.value);
    EXPECT_EQ(xggldFindKey(&table, 4), 0);
    EXPECT_EQ(xggldFindKey(&table, 101), 0);
    // Swapping the ends puts 100 first and -5 last, an order in which bisection would miss both.
    std::swap(entries[0], entries[3]);
    table.mode = 1;
    EXPECT_EQ(xggldFindKey(&table, -5), 1);
    EXPECT_EQ(xggldFindKey(&table, 100), 4);
    table.mode = 7;
    EXPECT_EQ(xggldFindKey(&table, 3), 0);
    KoHeapFree(entries, 0);
}

// The fill value is returned even when a zero or negative count writes nothing.
TEST(XggldLookupTest, FillWords) {
    uint32_t words[4] = {1, 2, 3, 4};
    EXPECT_EQ(xggldFillWords(words, 0, 9u), 9u);
    EXPECT_EQ(xggldFillWords(words, -3, 9u), 9u);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(xggldFillWords(words, 3, 7u), 7u);
    EXPECT_EQ(words[2], 7u);
    EXPECT_EQ(words[3], 4u);
}

}  // namespace

namespace {

TEST(XggldCullFromPaletteTest, NodesWithSlotsAreCulledFromTheirPaletteMatrices) {
    XggldLoadedFile file(XggldWriteModelFile(XggldMakeBoxFigure(4)));
    ASSERT_NE(file.Model(), nullptr);
    XggldModel* model = file.Model();
    XggldNode* nodes = model->nodes.Get();
    // Slots for nodes 0 and 2 only; every node a unit sphere.
    for (uint32_t i = 0; i < 4; ++i) {
        nodes[i].boundRadius = 1.0f;
        // A palette index of -1 means the node has no slot; the cull must then leave its word
        // untouched.
        nodes[i].palette = -1;
    }
    nodes[0].palette = 0;
    nodes[2].palette = 1;
    float p[16];
    xggldMatPerspective(p, 16384, 1.0f, 0.1f, 100.0f);
    xggldSetProjection(p, 0);
    xggldSetClipRange(0.1f, 100.0f);
    // Slot 0 in view, slot 1 far to the side (flag 0x8: the palette matrix
    // is the world matrix).
    float palette[32];
    xggldMatTranslation(palette, 0, 0, -20);
    // A slot is 16 floats, so slot 1 starts at palette + 16.
    xggldMatTranslation(palette + 16, 500, 0, -20);
    nodes[0].flags |= 0x8;
    nodes[2].flags |= 0x8;
    uint32_t words[4] = {};
    // The last argument is the bit set in the word of a culled node; a visible one gets 0x2
    // instead.
    xggldModelCullFromPalette(words, palette, model, 0x10);
    EXPECT_EQ(words[0] & 0x10u, 0u);
    EXPECT_NE(words[0] & 0x2u, 0u);   // inside
    EXPECT_NE(words[2] & 0x10u, 0u);  // outside
    EXPECT_EQ(words[1], 0u);          // no slot: skipped
    EXPECT_EQ(words[3], 0u);
}

}  // namespace
