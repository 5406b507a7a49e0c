/*
 * Tests two file readers: the TGA texture loader and the .abc glyph table loader. Images and
 * tables are built in memory, written to a temporary directory and read back. The texture tests
 * compare pixels on success and the exact printed message on failure; the glyph test covers long,
 * short and absent files.
 */
#include "testmode/tcl_font_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dirs.h"
#include "tools/tga_writer.h"

namespace {

// Builds the expected pixels as well as the source for the file. The first row is one colour and
// later pixels step by 13 modulo 256, so neighbours there differ. At width 300 the first row
// exceeds the 128 pixels one packet can hold, so a run must be split.
ToolTgaImage Gradient(uint16_t width, uint16_t height, uint8_t bits, bool runLength) {
    ToolTgaImage image;
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bits;
    image.runLength = runLength;
    const int bytes = bits / 8;
    for (int i = 0; i < width * height; ++i) {
        // Runs of equal pixels and single ones, so both packet kinds occur.
        const uint8_t v = static_cast<uint8_t>(i < width ? 7 : i * 13);
        // The fourth byte, 200, is copied only at 32 bits, where bytes is 4. The three colour
        // bytes differ from one another, so a swapped red and blue would show.
        const uint8_t pixel[4] = {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), 200};
        image.pixels.insert(image.pixels.end(), pixel, pixel + bytes);
    }
    return image;
}

class TgaLoadTest : public testing::Test {
protected:
    // Every call reuses one path, so a file lasts only until the next Write. The check is EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::string Write(const std::vector<uint8_t>& bytes) {
        const std::string path = dirs.Base() + "/image.tga";
        EXPECT_TRUE(ToolWriteBinaryFile(path, bytes));
        return path;
    }
    // Loads and returns what was printed.
    std::string Load(const std::string& path, TCL_TEXTURE* texture, bool* ok) {
        // Capture starts just before the load and ends just after it, so the returned string holds
        // the loader's output alone.
        testing::internal::CaptureStdout();
        *ok = TgaLoad(path.c_str(), texture);
        return testing::internal::GetCapturedStdout();
    }
    testkit::TempDirs dirs;
};

TEST_F(TgaLoadTest, ReadsBothKindsAndDepthsAsRedGreenBlue) {
    struct Case {
        uint16_t width, height;
        uint8_t bits;
        bool runLength;
    } cases[] = {{5, 3, 24, false}, {5, 3, 32, false}, {300, 2, 24, true}, {4, 4, 32, true}, {1, 1, 32, true}};
    for (const Case& c : cases) {
        const ToolTgaImage image = Gradient(c.width, c.height, c.bits, c.runLength);
        TCL_TEXTURE texture;
        bool ok = false;
        // A successful load prints nothing.
        EXPECT_EQ(Load(Write(ToolTgaBytes(image)), &texture, &ok), "");
        // Stops here on failure, because the memcmp below reads texture.pixels.
        ASSERT_TRUE(ok) << c.width << "x" << c.height;
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.bitsPerPixel, c.bits);
        EXPECT_EQ(std::memcmp(texture.pixels, image.pixels.data(), image.pixels.size()), 0)
            << c.width << "x" << c.height << " rle " << c.runLength;
        TgaFree(&texture);
        // TgaFree also resets the pointer, so the structure does not keep a dangling address.
        EXPECT_EQ(texture.pixels, nullptr);
    }
}

// Each case breaks one thing, and the message shows which check caught it. In a packet header the
// low seven bits plus one give the pixel count and the top bit marks a repeat: 0x84 repeats 5
// pixels into a 2 x 2 image, while 0x02 announces 3 raw pixels for a 1 x 2 image.
TEST_F(TgaLoadTest, RefusesBrokenFilesWithTheirMessage) {
    const std::vector<uint8_t> red = {255, 0, 0};
    std::vector<uint8_t> truncated = ToolTgaBytes(Gradient(4, 4, 24, false));
    // One byte short of 4 x 4 x 3 = 48 is enough to be refused.
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> colourMapped = ToolTgaBytes(Gradient(2, 2, 24, false));
    // Byte 2 of a TGA header is the image type; only 2 (uncompressed) and 10 (run-length) are
    // accepted.
    colourMapped[2] = 1;
    std::vector<uint8_t> depth16 = ToolTgaBytes(Gradient(2, 2, 24, false));
    // Byte 16 is the depth. Both image types are tried, as their messages differ in the case of
    // one letter.
    depth16[16] = 16;
    std::vector<uint8_t> depth16Rle = ToolTgaBytes(Gradient(2, 2, 24, true));
    depth16Rle[16] = 16;
    std::vector<uint8_t> zeroWidth = ToolTgaBytes(Gradient(2, 2, 24, false));
    // Bytes 12 and 13 are the width, low byte first; the high byte of 2 is already zero.
    zeroWidth[12] = 0;
    // Headers asking far more than the file holds (4098 x 23298 pixels, 380
    // MB): refused before any memory is taken for them.
    std::vector<uint8_t> hugeRle = ToolTgaRunLengthBytes(
        4098, 23298, 32, std::vector<std::pair<uint8_t, std::vector<uint8_t>>>(20, {0xFF, {1, 2, 3, 4}}));
    // The same size patched into an uncompressed header, low bytes first: 0x1002 is 4098 and
    // 0x5B02 is 23298.
    std::vector<uint8_t> huge = ToolTgaBytes(Gradient(2, 2, 32, false));
    huge[12] = 0x02;
    huge[13] = 0x10;
    huge[14] = 0x02;
    huge[15] = 0x5B;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"too many pixels in a repeat packet", ToolTgaRunLengthBytes(2, 2, 24, {{0x84, red}}),
         "Error too many pixels read"},
        {"too many pixels in a raw packet", ToolTgaRunLengthBytes(1, 2, 24, {{0x02, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}),
         "Error too many pixels read"},
        {"a packet after the last pixel is not read", ToolTgaRunLengthBytes(1, 1, 24, {{0x80, red}, {0xFF, red}}), ""},
        {"missing packet header", ToolTgaRunLengthBytes(2, 2, 24, {{0x81, red}}), "Error could not read RLE header"},
        {"short repeated pixel", ToolTgaRunLengthBytes(2, 2, 24, {{0x83, {}}}), "Error could not read from file"},
        {"short raw pixels", ToolTgaRunLengthBytes(2, 2, 24, {{0x03, red}}), "Error could not read image data"},
        {"short uncompressed data", truncated, "Error could not read image data"},
        {"short file header", {0, 0, 2}, "Error could not read file header"},
        {"colour-mapped image", colourMapped, "Error TGA file be type 2 or type 10 "},
        {"short info header", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0}, "Error could not read info header"},
        {"16 bits uncompressed", depth16, "Error invalid texture information"},
        {"16 bits run-length", depth16Rle, "Error Invalid texture information"},
        {"zero width", zeroWidth, "Error invalid texture information"},
        {"run-length header past what the file holds", hugeRle, "Error could not read RLE header"},
        {"uncompressed header past what the file holds", huge, "Error could not read image data"},
    };
    for (const auto& c : cases) {
        TCL_TEXTURE texture;
        // Starts as true so that a refusal has to be reported by the loader.
        bool ok = true;
        const std::string printed = Load(Write(c.bytes), &texture, &ok);
        EXPECT_EQ(printed, c.message) << c.name;
        EXPECT_EQ(ok, std::string(c.message).empty()) << c.name;
        // A refused load must leave no pixel pointer behind, since TgaFree below runs for accepted
        // and refused files alike.
        if (!ok) {
            EXPECT_EQ(texture.pixels, nullptr) << c.name;
        }
        TgaFree(&texture);
    }
    TCL_TEXTURE texture;
    bool ok = true;
    EXPECT_EQ(Load(dirs.Base() + "/missing.tga", &texture, &ok), "Error could not open texture file\n");
    EXPECT_FALSE(ok);
}

// The table has room for 128 glyphs, so reading must stop there however long the file is.
TEST(GlyphMetrics, ReadsUpToOneHundredTwentyEightRecordsAfterTheHeader) {
    testkit::TempDirs dirs;
    const std::string path = dirs.Base() + "/font.abc";
    std::vector<ToolAbcGlyph> glyphs = ToolSampleFontGlyphs();
    // Every field gets its own value, so swapped fields would show. -3 needs a sign and 300 does
    // not fit in one byte.
    glyphs[1] = {0.25f, 0.5f, 0.75f, 1.0f, -3, 12, 300};
    glyphs.push_back({9, 9, 9, 9, 9, 9, 9});  // a 129th record is not read
    ASSERT_TRUE(ToolWriteBinaryFile(path, ToolAbcBytes(glyphs)));
    TCL_GLYPH table[kTclGlyphCount];
    // The filler makes entries the loader skipped differ from entries it cleared to zero.
    std::memset(table, 0x55, sizeof table);
    ASSERT_TRUE(TclLoadGlyphMetrics(path.c_str(), table));
    EXPECT_EQ(table[1].left, 0.25f);
    EXPECT_EQ(table[1].top, 0.5f);
    EXPECT_EQ(table[1].right, 0.75f);
    EXPECT_EQ(table[1].bottom, 1.0f);
    EXPECT_EQ(table[1].a, -3);
    EXPECT_EQ(table[1].b, 12);
    EXPECT_EQ(table[1].c, 300);
    // The last entry comes from record 128, not from the extra record of nines.
    EXPECT_EQ(table[127].right, 1.0f);

    // A short file: the records it has, the rest cleared.
    ASSERT_TRUE(ToolWriteBinaryFile(path, ToolAbcBytes({glyphs[1], glyphs[1]})));
    std::memset(table, 0x55, sizeof table);
    ASSERT_TRUE(TclLoadGlyphMetrics(path.c_str(), table));
    EXPECT_EQ(table[1].c, 300);
    EXPECT_EQ(table[2].c, 0);
    EXPECT_EQ(table[127].right, 0.0f);

    testing::internal::CaptureStdout();
    // A marker: when the file cannot be opened the table keeps its old contents instead of being
    // cleared.
    table[0].a = 77;
    EXPECT_FALSE(TclLoadGlyphMetrics((dirs.Base() + "/none.abc").c_str(), table));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't Open .abc file!\n");
    EXPECT_EQ(table[0].a, 77);
}

}  // namespace
