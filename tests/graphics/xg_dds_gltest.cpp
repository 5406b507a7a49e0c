// DDS uploads into Mesa under the test's own Xvfb, checked by reading the
// texture state and images back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/xg_dds.h"
#include "tools/dds_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tests/support/gl_recorder.h"

namespace {

// Builds DDS files in memory, uploads them through the XgGLTexture calls and checks both the
// texture's own fields and what GL reports. Gradient and Dds make the input, and the fixture holds
// one texture with the name record it is created into. The usual path is init, create from a
// container, queries on the texture left bound, then release. Size limit and trilinear switch are
// settings outside the fixture object, so they have to be set before a create and put back
// afterwards. The last test watches the GL calls themselves instead of their results.
std::vector<uint32_t> Gradient(int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Red holds x * 4 and green y * 4, so pixel (3, 5) is 0x800C1433. Sides may be 64 at
            // most: 63 * 4 = 252 still fits a byte, while x = 64 would spill into alpha.
            pixels[size_t(y * w + x)] = 0x80000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x33u;
        }
    }
    return pixels;
}

std::vector<uint8_t> Dds(ToolDdsFormat format, int32_t w, int32_t h, int32_t mips, bool flag,
                         const std::vector<uint32_t>& pixels) {
    ToolDdsDesc desc;
    desc.format = format;
    desc.width = w;
    desc.height = h;
    desc.mipCount = mips;
    desc.mipFlag = flag;
    return ToolWriteDds(desc, {pixels});
}

class XgDdsGLTest : public XgGLSystemTest {
protected:
    void TearDown() override {
        // Also runs for tests that have already released the texture, so a second release must be
        // harmless. The two resets keep a limit or filter switch set by one test out of the next.
        xgGLTextureRelease(&m_Texture);
        xgSetTextureSizeLimit(0);
        xgSetTrilinearFiltering(0);
        XgGLSystemTest::TearDown();
    }
    XgGLTexture m_Texture{};
    XgTextureNameRecord m_Record{};
};

TEST_F(XgDdsGLTest, ArgbImageWithoutMipFlagIsOneLevelWithFilterFourAppliedAsOne) {
    const auto pixels = Gradient(64, 64);
    // The header asks for seven mips but the flag that validates the count is off, so one level is
    // expected. Filter 4 is a mipmap filter, and on a single level it is adapted to 1, plain
    // linear.
    const auto dds = Dds(ToolDdsFormat::ARGB8888, 64, 64, 7, false, pixels);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 4, 1, dds.size()), 1);
    EXPECT_EQ(m_Texture.levels, 1);
    EXPECT_EQ(m_Texture.filterCode, 1);
    EXPECT_EQ(m_Texture.appliedFilterCode, 1);
    EXPECT_EQ(m_Texture.width, 64);
    EXPECT_EQ(m_Texture.height, 64);
    EXPECT_EQ(m_Texture.depth, 1);
    ASSERT_NE(m_Texture.nameRecord, nullptr);
    EXPECT_EQ(m_Texture.nameRecord->words[0], m_Record.words[0]);
    EXPECT_NE(m_Record.words[0], 0u);
    // The create call leaves the new texture bound. The queries below name only a target and so
    // depend on that binding.
    EXPECT_EQ(BoundTexture2D(), GLint(m_Record.words[0]));
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 0);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 64);
    // Uploaded as GL_BGRA / GL_UNSIGNED_INT_8_8_8_8_REV with alpha kept.
    GLint alphaBits = TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE);
    EXPECT_GT(alphaBits, 0);
    std::vector<uint32_t> back(64 * 64);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back.data());
    // Every gradient pixel has alpha 0x80. A format without alpha would read back 0xFF there, so
    // this comparison covers the alpha channel as well as the colours.
    EXPECT_EQ(back, pixels);
}

TEST_F(XgDdsGLTest, Dxt1WithSevenMipsUploadsFiveLevels) {
    const auto dds = Dds(ToolDdsFormat::DXT1, 64, 64, 7, true, ToolCheckerImage(64, 8, 0xFFFF0000, 0xFF0000FF));
    // DXT1 stores 8 bytes per 4x4 block, so the 64, 32, 16, 8 and 4 pixel levels take 2048 + 512 +
    // 128 + 32 + 8 = 2728 bytes, and the 128-byte header makes 2856. The 2x2 and 1x1 levels of the
    // seven declared are not counted or uploaded.
    EXPECT_EQ(xgDdsGetDataSize(dds.data()), 2856u);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 12, 1, dds.size()), 1);
    EXPECT_EQ(m_Texture.levels, 5);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 4);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    const GLint sizes[5] = {2048, 512, 128, 32, 8};
    for (int level = 0; level < 5; ++level) {
        EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), sizes[level]) << level;
    }
    // Filter 12 on a mipmapped texture, trilinear off: 13.
    EXPECT_EQ(m_Texture.filterCode, 13);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    GLfloat maxAnisotropy = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
    // The factor of 8 is checked only where the driver's limit reaches it, so the test also holds
    // on one that offers less.
    if (maxAnisotropy >= 8.0f) {
        GLfloat anisotropy = 0;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 8.0f);
    }
    // Mesa decodes the checker exactly (both colours are 565-exact).
    std::vector<uint32_t> back(64 * 64);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back.data());
    EXPECT_EQ(back, ToolCheckerImage(64, 8, 0xFFFF0000, 0xFF0000FF));

    // With the trilinear switch on, the same code gives 14.
    xgGLTextureRelease(&m_Texture);
    // The switch is read while the filter code is adapted during the create, so it has to be on
    // before the texture is made again from the same bytes.
    xgSetTrilinearFiltering(1);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 12, 1, dds.size()), 1);
    EXPECT_EQ(m_Texture.filterCode, 14);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(XgDdsGLTest, TheSizeLimitSkipsLargeLevelsButNeverTheLast) {
    const auto dds = Dds(ToolDdsFormat::ARGB8888, 32, 32, 3, true, Gradient(32, 32));
    xgSetTextureSizeLimit(1024);  // 32x32x4 = 4096 skipped, 16x16x4 = 1024 kept
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 1, 1, dds.size()), 1);
    EXPECT_EQ(m_Texture.levels, 2);
    // The levels that stay are renumbered from 0: the file's 16x16 level becomes GL level 0 and
    // its 8x8 level becomes level 1. A level exactly as large as the limit is kept.
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 16);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 8);
    xgSetTextureSizeLimit(16);  // every level above: only the last stays
    xgGLTextureRelease(&m_Texture);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 1, 1, dds.size()), 1);
    EXPECT_EQ(m_Texture.levels, 1);
    // The 8x8 level takes 256 bytes, far over the limit of 16, yet stays because a texture needs
    // at least one level.
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
}

TEST_F(XgDdsGLTest, CubeMapsAndVolumesGoToTheirTargets) {
    ToolDdsDesc cube;
    cube.width = cube.height = 8;
    cube.cube = true;
    std::vector<std::vector<uint32_t>> faces;
    // One solid colour per face, with red in steps of 40: face 3 is 0xFF780000. Six steps end at
    // 200, inside a byte, and any texel is enough to tell the faces apart.
    for (uint32_t f = 0; f < 6; ++f) faces.push_back(std::vector<uint32_t>(64, 0xFF000000u | (f * 40) << 16));
    const auto cubeDds = ToolWriteDds(cube, faces);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, cubeDds.data(), &m_Record, 1, 1, cubeDds.size()), 1);
    EXPECT_EQ(m_Texture.target, uint32_t(GL_TEXTURE_CUBE_MAP));
    for (int f = 0; f < 6; ++f) {
        uint32_t back[64];
        glGetTexImage(xgCubeFaceTarget(f), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
        EXPECT_EQ(back[10], faces[size_t(f)][10]) << f;
    }
    // The cube's name has to be released before the next init, since the same texture and record
    // are used again for the volume.
    xgGLTextureRelease(&m_Texture);

    ToolDdsDesc volume;
    volume.format = ToolDdsFormat::ARGB8888;
    volume.width = volume.height = 4;
    volume.depth = 2;
    volume.volume = true;
    const auto volumeDds =
        ToolWriteDds(volume, {std::vector<uint32_t>(16, 0xFF112233), std::vector<uint32_t>(16, 0xFF445566)});
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, volumeDds.data(), &m_Record, 1, 1, volumeDds.size()), 1);
    EXPECT_EQ(m_Texture.target, uint32_t(GL_TEXTURE_3D));
    EXPECT_EQ(m_Texture.depth, 2);
    EXPECT_EQ(TexInt(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    // Two slices of 4x4 make 32 texels, stored slice after slice, so index 16 is the first texel
    // of the second slice.
    uint32_t back[32];
    glGetTexImage(GL_TEXTURE_3D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
    EXPECT_EQ(back[0], 0xFF112233u);
    EXPECT_EQ(back[16], 0xFF445566u);
}

TEST_F(XgDdsGLTest, UpdateRefillsTheSameNameAndSetFilterTouchesGLOnlyOnAChange) {
    const auto first = Dds(ToolDdsFormat::ARGB8888, 8, 8, 1, false, std::vector<uint32_t>(64, 0xFF0000FF));
    const auto second = Dds(ToolDdsFormat::ARGB8888, 8, 8, 1, false, std::vector<uint32_t>(64, 0xFF00FF00));
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, first.data(), &m_Record, 1, 1, first.size()), 1);
    const uint32_t name = m_Record.words[0];
    ASSERT_EQ(xgGLTextureUpdateFromContainer(&m_Texture, second.data(), &m_Record, 0, 0, second.size()), 1);
    // The update must keep the GL name, so whoever holds that number sees the new image without
    // being told.
    EXPECT_EQ(m_Record.words[0], name);
    uint32_t back[64];
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
    EXPECT_EQ(back[0], 0xFF00FF00u);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // With nothing bound, any bind made inside xgGLTextureSetFilter shows up in the next query.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(xgGLTextureSetFilter(&m_Texture, -1, -1), 1);  // unchanged: no bind
    EXPECT_EQ(BoundTexture2D(), 0);
    // Code 5 needs mipmaps and this texture has one level, so it is adapted to 1. That differs
    // from the applied 0 left by the update, so this time GL is touched and the texture becomes
    // bound.
    EXPECT_EQ(xgGLTextureSetFilter(&m_Texture, 5, 1), 1);  // adapted to one level: 1
    EXPECT_EQ(BoundTexture2D(), GLint(name));
    EXPECT_EQ(m_Texture.appliedFilterCode, 1);
    EXPECT_EQ(m_Texture.filterCode, 0);  // the stored code stays
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // A chunk without a texture refills nothing.
    const std::vector<uint8_t> junk(200, 'x');
    EXPECT_EQ(xgGLTextureUpdateFromContainer(&m_Texture, junk.data(), &m_Record, 1, 1, junk.size()), 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
    // The refused update has left the green image from the second file in place.
    EXPECT_EQ(back[0], 0xFF00FF00u);
}

TEST_F(XgDdsGLTest, ThePlaceholderSurvivesEveryRelease) {
    const uint32_t placeholder = xgGetPlaceholderTexture();
    ASSERT_NE(placeholder, 0u);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureUsePlaceholder(&m_Texture, nullptr, &m_Record, -1, -1), 1);
    EXPECT_EQ(m_Record.words[0], placeholder);
    xgGLTextureRelease(&m_Texture);
    EXPECT_EQ(m_Texture.nameRecord, nullptr);
    // Release detaches the texture from the shared placeholder but must not delete it, as other
    // textures may be using the same name.
    EXPECT_EQ(glIsTexture(placeholder), GL_TRUE);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // An empty render texture keeps its codes as given (no adaptation).
    ASSERT_EQ(xgGLTextureCreateEmpty(&m_Texture, &m_Record, 32, 16, 0, 4, 0), 1);
    // From a container, code 4 on a single level would have turned into plain linear. Here it
    // reaches GL as the mipmap filter it stands for.
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(m_Texture.width, 32);
    // The name is copied first so that it can still be asked about after the release. Unlike the
    // placeholder, a name made for this texture is deleted with it.
    const uint32_t made = m_Record.words[0];
    xgGLTextureRelease(&m_Texture);
    EXPECT_EQ(glIsTexture(made), GL_FALSE);
}

TEST_F(XgDdsGLTest, ChunksWithoutPayloadOrWithBadHeadersCreateNothing) {
    const auto gbix = ToolGbixChunk(0);
    xgGLTextureInit(&m_Texture);
    EXPECT_EQ(xgGLTextureCreateFromContainer(&m_Texture, gbix.data(), &m_Record, 1, 1, gbix.size()), 0);
    auto dds = Dds(ToolDdsFormat::ARGB8888, 8, 8, 1, false, std::vector<uint32_t>(64));
    dds.resize(dds.size() - 8);  // the level runs past the chunk
    // An 8x8 ARGB level needs 256 bytes and only 248 are left. The size passed in is the shortened
    // one, which is what the create call has to check against.
    EXPECT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dds.data(), &m_Record, 1, 1, dds.size()), 0);
    // Both failures leave no trace: the texture has no name record and the record's first word is
    // still the zero it was initialised to.
    EXPECT_EQ(m_Texture.nameRecord, nullptr);
    EXPECT_EQ(m_Record.words[0], 0u);
}

TEST_F(XgDdsGLTest, RecordedUploadCalls) {
    const auto argb = Dds(ToolDdsFormat::ARGB8888, 64, 64, 7, false, Gradient(64, 64));
    const auto dxt1 = Dds(ToolDdsFormat::DXT1, 64, 64, 7, true, Gradient(64, 64));
    testkit::GLRecorder recorder;
    recorder.RecordAll(false);
    recorder.SetForward(true);
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, argb.data(), &m_Record, 4, 1, argb.size()), 1);
    const auto images = recorder.CallsOf("glTexImage2D");
    ASSERT_EQ(images.size(), 1u) << recorder.Dump();
    // The last argument is the pixel pointer, recorded separately in pointers, so it is cut off
    // before the eight plain values are compared.
    EXPECT_EQ(std::vector<double>(images[0].args.begin(), images[0].args.end() - 1),
              (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}));
    // The pointer lies 128 bytes into the file, just after the header, so the pixels are uploaded
    // straight from the caller's buffer without a copy.
    EXPECT_EQ(images[0].pointers.back(), argb.data() + 128);
    bool minLinear = false;
    // Several parameters are set through the same GL call, so the loop looks for one matching call
    // and ignores the order.
    for (const auto& call : recorder.CallsOf("glTexParameteri")) {
        if (call.args == std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}) minLinear = true;
    }
    EXPECT_TRUE(minLinear) << recorder.Dump();
    xgGLTextureRelease(&m_Texture);

    // Drops the calls of the first texture, so the counts below belong to the DXT1 upload alone.
    recorder.Clear();
    xgGLTextureInit(&m_Texture);
    ASSERT_EQ(xgGLTextureCreateFromContainer(&m_Texture, dxt1.data(), &m_Record, 1, 1, dxt1.size()), 1);
    const auto levels = recorder.CallsOf("glCompressedTexImage2D");
    ASSERT_EQ(levels.size(), 5u);
    double total = 128;
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].args[1], double(i));
        EXPECT_EQ(levels[i].args[2], double(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
        // Argument 6 is the byte size of the compressed image. Added to the 128 header bytes, the
        // five sizes must give the same 2856 that xgDdsGetDataSize reports for this file.
        total += levels[i].args[6];
    }
    EXPECT_EQ(total, 2856.0);
    bool maxLevel = false;
    for (const auto& call : recorder.CallsOf("glTexParameteri")) {
        // Five levels run from 0 to 4. Without this limit GL would expect the chain to go on down
        // to 1x1 and treat the texture as incomplete under a mipmap filter.
        if (call.args == std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4}) maxLevel = true;
    }
    EXPECT_TRUE(maxLevel);
}

}  // namespace
