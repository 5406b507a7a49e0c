// DDS header parsing, payload lookup in texture chunks, level sizes and the
// sampling codes (no GL context needed). Fixtures come from tools/.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_dds.h"
#include "tools/dds_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

namespace {

// Feeds generated DDS files and chunks to the parser and compares the results with values worked
// out by hand; nothing is uploaded. Dds makes a plain one-colour file, and Set32 or a resize then
// damages one detail, so that each refusal has a single cause. Payload lookup comes first in the
// chain: it finds the DDS inside a chunk and gives the size that xgParseDdsHeader must stay
// within. The closing tests cover the cube face targets and the filter codes, which share the
// global trilinear switch.
std::vector<uint8_t> Dds(ToolDdsFormat format, int32_t w, int32_t h, int32_t mips = 1, bool mipFlag = true) {
    ToolDdsDesc desc;
    desc.format = format;
    desc.width = w;
    desc.height = h;
    desc.mipCount = mips;
    desc.mipFlag = mipFlag;
    return ToolWriteDds(desc, {std::vector<uint32_t>(size_t(w) * size_t(h), 0xFF336699)});
}

void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // DDS fields are little-endian, so the low byte goes first on any host: Set32(dds, 28, 7)
    // writes 07 00 00 00 to bytes 28 to 31. The four bytes must already exist, as the vector is
    // indexed without a check.
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

TEST(XgDdsTest, PayloadOffsetsOfTheThreeChunkKinds) {
    const auto dds = Dds(ToolDdsFormat::ARGB8888, 4, 4);
    const auto dsck = ToolDsckChunk(dds);
    const auto pvrt = ToolPvrtChunk(dds);
    size_t size = 0;
    EXPECT_EQ(xgFindTexturePayload(dds.data(), dds.size(), &size), dds.data());
    EXPECT_EQ(size, dds.size());
    // The DDS starts 16 bytes into a DSCK chunk and 8 bytes into a PVRT chunk, while a bare DDS is
    // its own payload. The size handed back excludes those leading bytes.
    EXPECT_EQ(xgFindTexturePayload(dsck.data(), dsck.size(), &size), dsck.data() + 16);
    EXPECT_EQ(size, dds.size());
    EXPECT_EQ(xgFindTexturePayload(pvrt.data(), pvrt.size(), &size), pvrt.data() + 8);
    EXPECT_EQ(size, dds.size());
    const auto gbix = ToolGbixChunk(1);
    EXPECT_EQ(xgFindTexturePayload(gbix.data(), gbix.size()), nullptr);
    EXPECT_EQ(xgFindTexturePayload(nullptr, 0), nullptr);
    // A chunk cut before its payload begins has none.
    EXPECT_EQ(xgFindTexturePayload(dsck.data(), 12), nullptr);
    // Eight bytes are just the PVRT chunk's header, so its payload would begin exactly at the end.
    // That counts as no payload rather than an empty one.
    EXPECT_EQ(xgFindTexturePayload(pvrt.data(), 8), nullptr);
    // A chunk's own size bounds its payload even inside a larger block.
    auto joined = ToolJoinChunks({pvrt, ToolGbixChunk(2)});
    EXPECT_EQ(xgFindTexturePayload(joined.data(), joined.size(), &size), joined.data() + 8);
    // Stops at the end of the PVRT chunk, although the block passed in goes on with the GBIX
    // chunk.
    EXPECT_EQ(size, dds.size());
}

// One expected row of the format table: its position, its bits per pixel and the GL values an
// upload would use. The compressed rows carry 0 for format_ and type, which are not compared for
// them.
struct FormatCase {
    ToolDdsFormat format;
    int32_t index;
    int32_t bits;
    uint32_t internalFormat, format_, type;
};

TEST(XgDdsTest, EveryTableFormatParses) {
    const FormatCase cases[] = {
        {ToolDdsFormat::RGB332, 0, 8, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE_3_3_2},
        {ToolDdsFormat::A8, 1, 8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
        {ToolDdsFormat::RGB565, 2, 16, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {ToolDdsFormat::XRGB1555, 3, 16, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {ToolDdsFormat::ARGB1555, 4, 16, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
        {ToolDdsFormat::ARGB4444, 5, 16, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        {ToolDdsFormat::XRGB4444, 6, 16, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
        {ToolDdsFormat::ARGB8888, 7, 32, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {ToolDdsFormat::XRGB8888, 8, 32, GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
        {ToolDdsFormat::A2RGB10, 9, 32, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},
        {ToolDdsFormat::L8, 10, 8, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
        {ToolDdsFormat::A8L8, 11, 16, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
        {ToolDdsFormat::DXT1, 12, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0},
        {ToolDdsFormat::DXT3, 13, 8, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
        {ToolDdsFormat::DXT5, 14, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.index);
        // Width and height differ so that swapping them would be noticed, and both are multiples
        // of 4, which gives the DXT formats whole blocks.
        const auto dds = Dds(c.format, 8, 4);
        XgDdsInfo info{};
        ASSERT_EQ(xgParseDdsHeader(dds.data(), &info, dds.size()), 1);
        EXPECT_EQ(info.kind, XG_DDS_2D);
        EXPECT_EQ(info.faceMask, 1u);
        EXPECT_EQ(info.formatIndex, c.index);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_EQ(info.internalFormat, c.internalFormat);
        // Rows 12 to 14 are the DXT formats. GL takes compressed images by internal format and
        // byte size, so there is no pixel format or type to check.
        if (c.index < 12) {
            EXPECT_EQ(info.format, c.format_);
            EXPECT_EQ(info.type, c.type);
        }
        EXPECT_EQ(info.width, 8);
        EXPECT_EQ(info.height, 4);
        EXPECT_EQ(info.depth, 1);
        EXPECT_EQ(info.data, dds.data() + 128);
    }
}

TEST(XgDdsTest, ArgbWithoutTheMipFlagIsOneLevel) {
    auto dds = Dds(ToolDdsFormat::ARGB8888, 64, 64, 1, false);
    Set32(dds, 28, 7);  // a mip count the flag does not validate
    XgDdsInfo info{};
    ASSERT_EQ(xgParseDdsHeader(dds.data(), &info, dds.size()), 1);
    EXPECT_EQ(info.mipCount, 1);
    EXPECT_EQ(info.internalFormat, uint32_t(GL_RGBA));
    EXPECT_EQ(info.format, uint32_t(GL_BGRA));
    EXPECT_EQ(info.type, uint32_t(GL_UNSIGNED_INT_8_8_8_8_REV));
}

TEST(XgDdsTest, RefusedHeaders) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"24-bit RGB", Dds(ToolDdsFormat::RGB888, 4, 4)});
    {
        ToolDdsDesc desc;
        desc.width = desc.height = 4;
        desc.cube = true;
        // A full cube has six face bits, 0x3F. Here the last one is missing, though image data for
        // all six faces is supplied.
        desc.cubeFaces = 0x1F;  // five faces
        cases.push_back(
            {"five-face cube", ToolWriteDds(desc, std::vector<std::vector<uint32_t>>(6, std::vector<uint32_t>(16)))});
    }
    auto code = Dds(ToolDdsFormat::DXT1, 4, 4);
    // The four-character format code sits at byte 84 of the file. Four bytes are copied, without
    // the string's terminator.
    std::memcpy(code.data() + 84, "DXT2", 4);
    cases.push_back({"unknown code", code});
    auto masks = Dds(ToolDdsFormat::ARGB8888, 4, 4);
    // Byte 92 holds the red mask. With 0xFF there, the set of masks no longer matches a row of the
    // table.
    Set32(masks, 92, 0xFF);
    cases.push_back({"masks of no row", masks});
    auto magic = Dds(ToolDdsFormat::ARGB8888, 4, 4);
    magic[0] = 'X';
    cases.push_back({"magic", magic});
    // Levels running past the chunk are refused rather than read.
    auto shortData = Dds(ToolDdsFormat::DXT1, 64, 64, 7);
    shortData.resize(shortData.size() - 4);
    cases.push_back({"levels past the chunk", shortData});
    auto moreMips = Dds(ToolDdsFormat::ARGB8888, 16, 16, 1);
    // The mip flag is on here, so the count of 5 is believed and the levels run past the single
    // one in the file. With the flag off the same field is ignored, as the test above shows.
    Set32(moreMips, 28, 5);
    cases.push_back({"mip count beyond the data", moreMips});
    auto huge = Dds(ToolDdsFormat::ARGB8888, 4, 4);
    // Height and width of 2^30 each make 2^60 pixels. Their product is 0 in 32-bit arithmetic, and
    // at 32 bits per pixel the total of 2^65 bits overflows 64 bits too, so a careless size check
    // would let this header through.
    Set32(huge, 12, 0x40000000);
    Set32(huge, 16, 0x40000000);
    cases.push_back({"huge sizes", huge});
    auto cut = Dds(ToolDdsFormat::ARGB8888, 4, 4);
    // Shorter than the 128 bytes of magic and header, so the parser must look at the size before
    // it reads the later fields.
    cut.resize(100);
    cases.push_back({"header cut", cut});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XgDdsInfo info{};
        EXPECT_EQ(xgParseDdsHeader(c.bytes.data(), &info, c.bytes.size()), 0);
    }
    // The level walk of a chunk: a DSCK chunk whose size is smaller than its
    // DDS ends the payload there.
    auto dsck = ToolDsckChunk(Dds(ToolDdsFormat::ARGB8888, 8, 8));
    // A DSCK chunk's size field is at byte 4 and counts from byte 8. The value 236 therefore
    // leaves 236 - 8 = 228 payload bytes after the 16-byte start: the DDS header and 100 of the
    // 256 pixel bytes.
    Set32(dsck, 4, 8 + 128 + 100);
    size_t size = 0;
    const uint8_t* payload = xgFindTexturePayload(dsck.data(), dsck.size(), &size);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(size, 228u);
    // The info pointer may be null when only the verdict is wanted.
    EXPECT_EQ(xgParseDdsHeader(payload, nullptr, size), 0);
}

TEST(XgDdsTest, DataSizesOfTheLevelChains) {
    // Six of the nine levels count, from 256x128 down to 8x4: 16384 + 4096 + 1024 + 256 + 64 + 16
    // = 21840, plus 128 for the header. The chain ends at 4x2, the first level with a side below
    // 4.
    EXPECT_EQ(xgDdsGetDataSize(Dds(ToolDdsFormat::DXT1, 256, 128, 9).data()), 21968u);
    EXPECT_EQ(xgDdsGetDataSize(Dds(ToolDdsFormat::DXT1, 64, 64, 7).data()), 2856u);
    std::vector<uint8_t> bad(128, 0);
    EXPECT_EQ(xgDdsGetDataSize(bad.data()), 0u);

    // Cube maps and volumes: the upload reads every face and slice, the data
    // size counts one 2D image.
    ToolDdsDesc cube;
    cube.width = cube.height = 8;
    cube.cube = true;
    const auto cubeDds = ToolWriteDds(cube, std::vector<std::vector<uint32_t>>(6, std::vector<uint32_t>(64)));
    EXPECT_EQ(xgDdsGetDataSize(cubeDds.data()), 128u + 256u);
    // Six faces of 8x8 pixels at 4 bytes give 6 * 256 = 1536 bytes after the header, which is also
    // the whole file.
    EXPECT_EQ(xgDdsGetUploadSize(cubeDds.data(), cubeDds.size()), 128u + 6 * 256u);
    EXPECT_EQ(cubeDds.size(), 128u + 6 * 256u);
    ToolDdsDesc volume;
    volume.format = ToolDdsFormat::L8;
    volume.width = volume.height = 4;
    volume.depth = 4;
    volume.volume = true;
    volume.mipCount = 2;
    const auto volumeDds = ToolWriteDds(volume, std::vector<std::vector<uint32_t>>(4, std::vector<uint32_t>(16)));
    XgDdsInfo info{};
    ASSERT_EQ(xgParseDdsHeader(volumeDds.data(), &info, volumeDds.size()), 1);
    EXPECT_EQ(info.kind, XG_DDS_VOLUME);
    EXPECT_EQ(info.depth, 4);
    // Level 0: 16 bytes x 4 slices; level 1: 2x2 x 2 slices = 8.
    EXPECT_EQ(xgDdsGetUploadSize(volumeDds.data(), volumeDds.size()), 128u + 64u + 8u);
}

TEST(XgDdsTest, CubeFaceTargets) {
    const uint32_t faces[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(xgCubeFaceTarget(i), faces[i]);
    // An index outside 0 to 5 falls back to the plain 2D target on either side of the range.
    EXPECT_EQ(xgCubeFaceTarget(6), uint32_t(GL_TEXTURE_2D));
    EXPECT_EQ(xgCubeFaceTarget(-1), uint32_t(GL_TEXTURE_2D));
}

TEST(XgDdsTest, SamplingCodes) {
    // Codes 0 to 5 are GL's six minifying filters without anisotropy. From 6 on they come in
    // threes for factors 2, 4 and 8, each with linear, then nearest and linear mipmaps: code 10 is
    // the second of the factor 4 group. Codes outside 0 to 14 act like 0.
    struct Row {
        int32_t code;
        uint32_t min;
        float anisotropy;
    } rows[] = {{0, GL_NEAREST, 1},
                {1, GL_LINEAR, 1},
                {2, GL_NEAREST_MIPMAP_NEAREST, 1},
                {3, GL_NEAREST_MIPMAP_LINEAR, 1},
                {4, GL_LINEAR_MIPMAP_NEAREST, 1},
                {5, GL_LINEAR_MIPMAP_LINEAR, 1},
                {6, GL_LINEAR, 2},
                {7, GL_LINEAR_MIPMAP_NEAREST, 2},
                {8, GL_LINEAR_MIPMAP_LINEAR, 2},
                {9, GL_LINEAR, 4},
                {10, GL_LINEAR_MIPMAP_NEAREST, 4},
                {11, GL_LINEAR_MIPMAP_LINEAR, 4},
                {12, GL_LINEAR, 8},
                {13, GL_LINEAR_MIPMAP_NEAREST, 8},
                {14, GL_LINEAR_MIPMAP_LINEAR, 8},
                {15, GL_NEAREST, 1},
                {-1, GL_NEAREST, 1}};
    for (const Row& r : rows) {
        uint32_t min = 0, mag = 0;
        float anisotropy = 0;
        xgTextureFilterToGL(r.code, 1, &min, &anisotropy, &mag);
        EXPECT_EQ(min, r.min) << r.code;
        EXPECT_EQ(anisotropy, r.anisotropy) << r.code;
        EXPECT_EQ(mag, uint32_t(GL_LINEAR));
    }
    uint32_t min = 0, mag = 0;
    float anisotropy = 0;
    xgTextureFilterToGL(1, 0, &min, &anisotropy, &mag);
    // The magnifying code is independent of the first one: 0 gives nearest even though the
    // minifying filter here is linear.
    EXPECT_EQ(mag, uint32_t(GL_NEAREST));

    // Adaptation: {code, one level, mipmapped, mipmapped trilinear}.
    const int32_t adapt[][4] = {{0, 0, 2, 2},    {1, 1, 4, 5},    {2, 0, 2, 2},     {3, 0, 3, 3},    {4, 1, 4, 4},
                                {5, 1, 5, 5},    {6, 6, 7, 8},    {7, 6, 7, 7},     {8, 6, 8, 8},    {9, 9, 10, 11},
                                {10, 9, 10, 10}, {11, 9, 11, 11}, {12, 12, 13, 14}, {13, 9, 13, 13}, {14, 9, 14, 14}};
    for (const auto& a : adapt) {
        xgSetTrilinearFiltering(0);
        EXPECT_EQ(xgAdaptFilterCode(a[0], 1), a[1]) << a[0];
        // Only the step from one level to several matters to the table, so 5 levels here and 2
        // below both stand for a mipmapped texture. Code 6 becomes 7 with the switch off and 8
        // with it on, while a code that already names a mipmap filter, such as 7, stays as it is.
        EXPECT_EQ(xgAdaptFilterCode(a[0], 5), a[2]) << a[0];
        xgSetTrilinearFiltering(1);
        EXPECT_EQ(xgAdaptFilterCode(a[0], 2), a[3]) << a[0];
    }
    // There is no fixture to restore the switch here. The loop uses EXPECT rather than ASSERT, so
    // a mismatch does not skip this line.
    xgSetTrilinearFiltering(0);
}

}  // namespace
