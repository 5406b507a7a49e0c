// The DDS writer and the container writers: a byte fixture worked by hand,
// level layout as the reader walks it, and the DXT encoder checked against
// FFmpeg's DDS decoder within DXT tolerance.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "graphics/xg_dds.h"
#include "tools/dds_writer.h"
#include "tools/sample_tree.h"
#include "tests/support/temp_dirs.h"

namespace {

// The four pixels use channel bytes that differ from their neighbours, so a swapped channel or
// byte order would show. The file is compared as a whole: 128 header bytes plus 4 pixels of 4
// bytes, 144 in all.
TEST(DdsWriterTest, TwoByTwoArgbMatchesAHandWorkedFixture) {
    ToolDdsDesc desc;
    desc.format = ToolDdsFormat::ARGB8888;
    desc.width = 2;
    desc.height = 2;
    desc.mipCount = 1;
    desc.mipFlag = false;
    const std::vector<uint8_t> dds = ToolWriteDds(desc, {{0xFF112233, 0x80445566, 0x00778899, 0xFFAABBCC}});
    // Worked by hand: magic, header size 124, flags caps|height|width|
    // pixel format (0x1007), height 2, width 2, pitch 0, depth 0, mips 1,
    // 44 reserved bytes, pixel format (size 32, RGB|alpha 0x41, no code,
    // 32 bits, masks), caps 0x1000, caps 2 0, 12 bytes, then the pixels as
    // little-endian words.
    std::vector<uint8_t> expected = {'D', 'D', 'S', ' ', 124, 0, 0, 0, 0x07, 0x10, 0, 0, 2, 0, 0, 0,
                                     2,   0,   0,   0,   0,   0, 0, 0, 0,    0,    0, 0, 1, 0, 0, 0};
    // The literal above is 32 bytes long; 44 zero bytes bring it to 76, where the pixel format
    // block starts.
    expected.resize(76, 0);
    const uint8_t pixelFormat[] = {32, 0, 0,    0, 0x41, 0,    0, 0, 0,    0, 0, 0, 32, 0, 0, 0,
                                   0,  0, 0xFF, 0, 0,    0xFF, 0, 0, 0xFF, 0, 0, 0, 0,  0, 0, 0xFF};
    expected.insert(expected.end(), pixelFormat, pixelFormat + sizeof pixelFormat);
    const uint8_t caps[] = {0, 0x10, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), caps, caps + sizeof caps);
    // The caps end at 76 + 32 + 8 = 116, and 12 zero bytes complete the header: 4 bytes of magic
    // plus the 124 that the header size names.
    expected.resize(128, 0);
    const uint8_t pixels[] = {0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0x80,
                              0x99, 0x88, 0x77, 0x00, 0xCC, 0xBB, 0xAA, 0xFF};
    expected.insert(expected.end(), pixels, pixels + sizeof pixels);
    EXPECT_EQ(dds, expected);
}

// The 0xAB filler only stands for a payload; what matters is how each wrapper counts its size,
// since the wrappers do not count alike.
TEST(DdsWriterTest, WrappersAndTableMatchHandWorkedBytes) {
    const std::vector<uint8_t> dds(132, 0xAB);
    // The size word is 140 for 132 payload bytes because it also counts the eight zero bytes after
    // it. The header is therefore 16 bytes, against 8 for PVRT, whose size word is the payload's
    // own 132.
    const std::vector<uint8_t> dsck = ToolDsckChunk(dds);
    ASSERT_EQ(dsck.size(), 16u + 132u);
    EXPECT_EQ(std::vector<uint8_t>(dsck.begin(), dsck.begin() + 16),
              (std::vector<uint8_t>{'D', 'S', 'C', 'K', 140, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> pvrt = ToolPvrtChunk(dds);
    EXPECT_EQ(std::vector<uint8_t>(pvrt.begin(), pvrt.begin() + 8),
              (std::vector<uint8_t>{'P', 'V', 'R', 'T', 132, 0, 0, 0}));
    EXPECT_EQ(ToolGbixChunk(0x01020304),
              (std::vector<uint8_t>{'G', 'B', 'I', 'X', 8, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0}));
    // The number 3 lands in bytes 10 and 11, the upper half of the first word after the size, not
    // in bytes 8 and 9.
    EXPECT_EQ(ToolTextureHeaderChunk("DDM ", 3),
              (std::vector<uint8_t>{'D', 'D', 'M', ' ', 8, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0}));
    // The size of 4 counts the terminating zero of "abc".
    EXPECT_EQ(ToolDsfnChunk("abc"), (std::vector<uint8_t>{'D', 'S', 'F', 'N', 4, 0, 0, 0, 'a', 'b', 'c', 0}));
    // The 20 counts what follows the size word: the 16, a zero word, the count 2 and two entries
    // of 4 bytes. The second entry, 0x01020003, appears low byte first as 3, 0, 2, 1.
    EXPECT_EQ(ToolTextureTable({5, 0x01020003}),
              (std::vector<uint8_t>{'H', 'T', 'T', 'B', 20, 0, 0, 0, 16, 0, 0, 0, 0, 0,
                                    0,   0,   2,   0,   0,  0, 5, 0, 0,  0, 3, 0, 2, 1}));
}

// dataSize includes the 128-byte header, so one number serves both as the reader's answer and as
// the length of the written file.
struct LayoutCase {
    const char* name;
    ToolDdsFormat format;
    int32_t width, height, mips;
    uint32_t dataSize;  // the reader's xgDdsGetDataSize
};

TEST(DdsWriterTest, LevelsAreWrittenAsTheReaderWalksThem) {
    // A compressed chain stops before the first level with a side under 4 pixels, whatever the mip
    // count says. For 256x128 that keeps six of nine levels: 16384 + 4096 + 1024 + 256 + 64 + 16 =
    // 21840, plus 128 makes 21968; the 4x2 level is already left out.
    const LayoutCase cases[] = {
        // 128 + 2048 + 512 + 128 + 32 + 8: the 2x2 level ends the chain.
        {"dxt1 64x64, 7 mips", ToolDdsFormat::DXT1, 64, 64, 7, 2856},
        {"dxt1 256x128, 9 mips", ToolDdsFormat::DXT1, 256, 128, 9, 21968},
        {"dxt5 16x16, 5 mips", ToolDdsFormat::DXT5, 16, 16, 5, 128 + 256 + 64 + 16},
        // 3x3 bytes padded to 12, then 1x1 padded to 4.
        {"l8 3x3, 2 mips", ToolDdsFormat::L8, 3, 3, 2, 128 + 12 + 4},
        {"argb 64x64, 1 level", ToolDdsFormat::ARGB8888, 64, 64, 1, 128 + 16384},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolDdsDesc desc;
        desc.format = c.format;
        desc.width = c.width;
        desc.height = c.height;
        desc.mipCount = c.mips;
        // One image is passed even when several levels are asked for, so the sizes below hold only
        // if the writer makes the smaller levels itself.
        const auto dds = ToolWriteDds(desc, {std::vector<uint32_t>(size_t(c.width * c.height), 0xFF808080)});
        ASSERT_FALSE(dds.empty());
        EXPECT_EQ(xgDdsGetDataSize(dds.data()), c.dataSize);
        EXPECT_EQ(dds.size(), c.dataSize);
        XgDdsInfo info;
        EXPECT_EQ(xgParseDdsHeader(dds.data(), &info, dds.size()), 1);
    }
}

// Decodes a DDS file with FFmpeg's DDS decoder into RGBA pixels.
bool FfmpegDecode(const std::vector<uint8_t>& dds, int width, int height, std::vector<uint32_t>* argb) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DDS);
    if (codec == nullptr) return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    // FFmpeg may read past the end of a packet, so its input needs AV_INPUT_BUFFER_PADDING_SIZE
    // spare zero bytes. The packet size below still names the unpadded length, and the vector
    // keeps ownership of the bytes.
    std::vector<uint8_t> padded(dds);
    padded.resize(dds.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    if (context != nullptr && packet != nullptr && frame != nullptr && avcodec_open2(context, codec, nullptr) == 0) {
        packet->data = padded.data();
        packet->size = int(dds.size());
        // A frame of another size or pixel format counts as a failure, since the loop below reads
        // four bytes per pixel in RGBA order. On failure the output vector is left untouched.
        if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0 &&
            frame->width == width && frame->height == height && frame->format == AV_PIX_FMT_RGBA) {
            argb->resize(size_t(width) * size_t(height));
            for (int y = 0; y < height; ++y) {
                // Rows are found through linesize, because FFmpeg may pad a row beyond 4 * width
                // bytes.
                const uint8_t* row = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
                for (int x = 0; x < width; ++x) {
                    // The bytes come as R, G, B, A and are packed as 0xAARRGGBB to match the
                    // source images: 11 22 33 FF becomes 0xFF112233.
                    const uint8_t* p = row + 4 * x;
                    (*argb)[size_t(y) * size_t(width) + size_t(x)] =
                        uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                }
            }
            ok = true;
        }
    }
    // Failed and successful decodes both end here; the FFmpeg free functions accept a null pointer
    // for an allocation that did not succeed.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

// Returns the largest difference in a single channel, not a sum: 0xFF102030 against 0xFF112830
// gives 8, from green. Shifting by 8 * c visits blue, green and red first, so stopping at three
// leaves alpha out.
int MaxChannelError(uint32_t a, uint32_t b, bool withAlpha) {
    int worst = 0;
    for (int c = 0; c < (withAlpha ? 4 : 3); ++c) {
        worst = std::max(worst, std::abs(int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF)));
    }
    return worst;
}

TEST(DdsWriterTest, DxtBlocksDecodeWithFfmpegCloseToTheSource) {
    // A fixed seed gives the same noise on each run, so the tolerances are measured against one
    // known image.
    std::mt19937 random(1234);
    // Smooth gradients with noise and an alpha ramp: what a DXT block can
    // hold within its endpoint precision (565 colour, 4-bit or 3-bit alpha).
    const int size = 32;
    std::vector<uint32_t> image(size * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With x and y at most 31, red and green reach 248, blue stays within 128 to 135 and
            // alpha ends at 62 * 4 = 248, so no channel spills into the next one when packed.
            const uint32_t r = uint32_t(x * 8), g = uint32_t(y * 8), b = uint32_t(128 + (random() % 8));
            const uint32_t a = uint32_t((x + y) * 4);
            image[size_t(y * size + x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    struct Case {
        ToolDdsFormat format;
        bool alpha;
        int colourTolerance, alphaTolerance;
    } cases[] = {
        {ToolDdsFormat::DXT1, false, 24, 0},
        {ToolDdsFormat::DXT3, true, 24, 9},
        {ToolDdsFormat::DXT5, true, 24, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.format));
        std::vector<uint32_t> source = image;
        // DXT1 has no alpha ramp to hold, and low alpha could turn pixels transparent and lose
        // their colour. The source is made opaque, and the alpha tolerance of 0 then demands
        // exactly 255 back.
        if (!c.alpha) {
            for (uint32_t& p : source) p |= 0xFF000000;
        }
        ToolDdsDesc desc;
        desc.format = c.format;
        desc.width = size;
        desc.height = size;
        desc.mipCount = 1;
        std::vector<uint32_t> decoded;
        ASSERT_TRUE(FfmpegDecode(ToolWriteDds(desc, {source}), size, size, &decoded));
        int colour = 0, alpha = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            // Colour and alpha are measured apart because the formats store them with different
            // precision.
            colour = std::max(colour, MaxChannelError(source[i], decoded[i], false));
            alpha = std::max(alpha, std::abs(int(source[i] >> 24) - int(decoded[i] >> 24)));
        }
        EXPECT_LE(colour, c.colourTolerance);
        EXPECT_LE(alpha, c.alphaTolerance);
    }
}

// No tolerance is needed here: red packs to 0xF800 and blue to 0x001F, and a channel of five one
// bits widens back to 255.
TEST(DdsWriterTest, TwoColourCheckerDecodesExactlyInDxt1) {
    // Both colours are 565-exact, so the endpoints hold them exactly.
    const auto checker = ToolCheckerImage(16, 4, 0xFFFF0000, 0xFF0000FF);
    ToolDdsDesc desc;
    desc.format = ToolDdsFormat::DXT1;
    desc.width = 16;
    desc.height = 16;
    std::vector<uint32_t> decoded;
    ASSERT_TRUE(FfmpegDecode(ToolWriteDds(desc, {checker}), 16, 16, &decoded));
    EXPECT_EQ(decoded, checker);
}

// In DXT1 the order of the two endpoints picks the block mode: with c0 <= c1, index 3 means
// transparent black, while with c0 > c1 it would be a fourth colour.
TEST(DdsWriterTest, Dxt1TransparentPixelsUseTheThreeColourBlock) {
    uint32_t pixels[16];
    for (int i = 0; i < 16; ++i) pixels[i] = i % 2 == 0 ? 0xFFFFFFFF : 0x00000000;
    uint8_t block[8];
    ToolEncodeDxt1Block(pixels, block);
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    EXPECT_LE(c0, c1);
    const uint32_t indices =
        uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    // Indices take two bits per pixel from the lowest bit up, so pixel 1 sits in bits 2 and 3. The
    // odd pixels are the transparent ones.
    for (int i = 1; i < 16; i += 2) EXPECT_EQ((indices >> (2 * i)) & 3, 3u) << i;
}

TEST(DdsWriterTest, TheSampleTreeGetsTheCheckerTexture) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleTree(dirs.Base()));
    const std::string path = dirs.Base() + "/" + TOOL_SAMPLE_CHECKER_PATH;
    std::string bytes;
    ASSERT_TRUE(testkit::ReadFile(path, &bytes));
    XgDdsInfo info{};
    ASSERT_EQ(xgParseDdsHeader(bytes.data(), &info, bytes.size()), 1);
    EXPECT_EQ(info.formatIndex, XG_DDS_FORMAT_DXT1);
    EXPECT_EQ(info.width, 64);
    // This is the size of the 64x64 DXT1 case with 7 mips above, so the file carries its smaller
    // levels too.
    EXPECT_EQ(xgDdsGetDataSize(bytes.data()), 2856u);
    std::vector<uint32_t> decoded;
    ASSERT_TRUE(FfmpegDecode(std::vector<uint8_t>(bytes.begin(), bytes.end()), 64, 64, &decoded));
    EXPECT_EQ(decoded, ToolCheckerImage(64, 8, 0xFFFFFFFF, 0xFF0000FF));
}

// An empty vector is the writer's sign of failure. The cases are no image at all, 15 pixels where
// 4x4 needs 16, and a cube map, which has six faces, given a single image.
TEST(DdsWriterTest, BadDescriptionsWriteNothing) {
    ToolDdsDesc desc;
    desc.width = 4;
    desc.height = 4;
    EXPECT_TRUE(ToolWriteDds(desc, {}).empty());
    EXPECT_TRUE(ToolWriteDds(desc, {std::vector<uint32_t>(15)}).empty());
    desc.cube = true;
    EXPECT_TRUE(ToolWriteDds(desc, {std::vector<uint32_t>(16)}).empty());
}

}  // namespace
