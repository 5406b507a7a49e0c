// Texture and model holders on Mesa under the test's own Xvfb: DDS and
// "DDM " uploads read back, the levels of an S3TC chain, refused formats,
// and a model holder that loads once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xgld_view.h"
#include "scene/scn_holder.h"
#include "scene/scn_system.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tools/dds_writer.h"
#include "tools/koca_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Owns one chunk in the Ko heap: the payload wrapped under a four-character tag, as the holders'
// Load expects it. Size() covers the chunk header too. The destructor frees the memory, so an
// object should be passed by reference and not copied.
class LowBlock {
public:
    LowBlock(const char* tag4, const std::vector<uint8_t>& payload) {
        const std::vector<uint8_t> bytes = ToolMakeChunk(tag4, payload.data(), uint32_t(payload.size()));
        m_Size = bytes.size();
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size, 0));
        std::memcpy(m_Data, bytes.data(), m_Size);
    }
    ~LowBlock() { KoHeapFree(m_Data, 0); }
    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

// Runs the scene system on top of the GL fixture, in a 4 MiB area taken from the Ko heap. The
// order matters both ways: the base is set up first and torn down last, and the scene system exits
// before its area is freed. Tests delete their holders themselves, while the GL context is still
// there.
class ScnHolderGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
    }
    void TearDown() override {
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        XgGLSystemTest::TearDown();
    }

    static constexpr size_t kAreaSize = 4 << 20;
    void* m_Area = nullptr;
};

TEST_F(ScnHolderGLTest, Dxt1ChainUploadsDownToFourPixels) {
    LowBlock block("DDS ", ToolFlatDds(ToolDdsFormat::DXT1, 256, 256, 9, 0xFF20C040u));
    // The factory only picks the holder type and returns it unloaded; the upload happens in Load.
    ScnDataHolder* created = scnCreateDdsHolder(block.Data(), block.Size());
    auto* holder = dynamic_cast<ScnDdsHolder*>(created);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
    // The tag is compared as exactly four characters, without relying on a terminator.
    EXPECT_EQ(std::string(holder->GetTag(), 4), "TEX ");
    // A DDS holder has one texture and gives its size for index 3 as well.
    EXPECT_EQ(holder->GetWidth(3), 256);
    EXPECT_EQ(holder->GetHeight(0), 256);
    const GLuint name = holder->GetTextureList()->Entries()[0].name;
    ASSERT_NE(name, 0u);
    glBindTexture(GL_TEXTURE_2D, name);
    // The file has nine levels, 256 down to 1, but the upload stops at 256 >> 6 = 4 pixels, the
    // size of one DXT1 block. The maximum level has to say 6, or the texture would count as
    // incomplete with a mipmap filter.
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 6);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 6, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 6, GL_TEXTURE_COMPRESSED), 1);
    EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 7, GL_TEXTURE_WIDTH), 0);
    // Load must not leave texturing switched on for the code that draws next.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
    delete holder;
    // The holder owns the GL texture, so deleting it frees the name, which is why the name was
    // copied earlier.
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(ScnHolderGLTest, EveryUncompressedRowUploadsAndReadsBack) {
    const struct {
        ToolDdsFormat format;
        GLenum format_;
        GLenum type;
        int bytes;
        uint32_t unusedBits = 0;  // read back as ones from a format without alpha
    } rows[] = {
        {ToolDdsFormat::RGB332, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, 1},
        {ToolDdsFormat::A8, GL_ALPHA, GL_UNSIGNED_BYTE, 1},
        {ToolDdsFormat::RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
        {ToolDdsFormat::XRGB1555, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 0x8000},
        {ToolDdsFormat::ARGB1555, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
        {ToolDdsFormat::ARGB4444, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2},
        {ToolDdsFormat::XRGB4444, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, 0xF000},
        {ToolDdsFormat::ARGB8888, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
        {ToolDdsFormat::XRGB8888, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, 0xFF000000u},
        {ToolDdsFormat::A2RGB10, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4},
        {ToolDdsFormat::L8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1},
        {ToolDdsFormat::A8L8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2},
    };
    // Full channels read back the same whatever the internal format keeps.
    const uint32_t colour = 0xFFFFFFFFu;
    // Each row uploads an 8 x 8 texture of one level and reads it back in the same format and
    // type, so the bytes can be compared directly with those of the file.
    for (const auto& row : rows) {
        const std::vector<uint8_t> dds = ToolFlatDds(row.format, 8, 8, 1, colour);
        ASSERT_FALSE(dds.empty());
        LowBlock block("DDS ", dds);
        ScnDdsHolder* holder = new ScnDdsHolder;
        ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1) << int(row.format);
        glBindTexture(GL_TEXTURE_2D, holder->GetTextureList()->Entries()[0].name);
        // With a single level the filter must not use mipmaps, in contrast to the DXT1 chain
        // above.
        EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(TexLevelInt(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 8);
        // Read back in the upload's own format: the texels of the file.
        std::vector<uint8_t> back(8 * 8 * 4, 0);
        // Rows are packed without padding, as they are in the file.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, row.format_, row.type, back.data());
        // Texels start after the 4-byte magic and the 124-byte DDS header.
        std::vector<uint8_t> texels(dds.begin() + 128, dds.begin() + 128 + 8 * 8 * row.bytes);
        for (size_t at = 0; at < texels.size(); at += size_t(row.bytes)) {
            // GL returns alpha as one where the texture stores none, so the same bits are set in
            // the expected texels, lowest byte first. For 0x8000, byte 0 gets nothing and byte 1
            // gets 0x80.
            for (int b = 0; b < row.bytes; ++b) texels[at + size_t(b)] |= uint8_t(row.unusedBits >> (8 * b));
        }
        EXPECT_EQ(std::memcmp(back.data(), texels.data(), texels.size()), 0) << int(row.format);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << int(row.format);
        delete holder;
    }
}

TEST_F(ScnHolderGLTest, UnsupportedAndCutDdsFilesAreRefused) {
    // The call returns the previous level, which the end of the test puts back for later tests.
    const int32_t level = KoDebugSetLevel(0);
    const std::vector<uint8_t> rgb888 = ToolFlatDds(ToolDdsFormat::RGB888, 8, 8, 1, 0xFF112233u);
    std::vector<uint8_t> cut = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFF112233u);
    // 16 bytes are four ARGB8888 texels, so the last row is half missing.
    cut.resize(cut.size() - 16);
    std::vector<uint8_t> noLevel = ToolFlatDds(ToolDdsFormat::DXT1, 16, 16, 2, 0xFF112233u);
    // Offset 28 holds the mip level count. A compressed file that declares zero levels is refused.
    KoChunkStore32(noLevel.data() + 28, 0);
    // The casts give all three pointers the same type, which a braced list in a range-for needs.
    for (const std::vector<uint8_t>* dds : {&rgb888, &static_cast<const std::vector<uint8_t>&>(cut),
                                            &static_cast<const std::vector<uint8_t>&>(noLevel)}) {
        LowBlock block("DDS ", *dds);
        ScnDdsHolder* holder = new ScnDdsHolder;
        EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0);
        // A refused holder keeps answering "SPEB", not the "TEX " of a loaded one.
        EXPECT_EQ(std::string(holder->GetTag(), 4), "SPEB");
        delete holder;
    }
    KoDebugSetLevel(level);
}

TEST_F(ScnHolderGLTest, DdmContainerUploadsEachDsckAndStopsAtItsEnd) {
    const std::vector<uint8_t> ddm = ToolWriteDdm({ToolFlatDds(ToolDdsFormat::ARGB8888, 16, 8, 1, 0xFFFF0000u),
                                                   ToolFlatDds(ToolDdsFormat::DXT1, 32, 32, 4, 0xFF0000FFu)});
    {
        LowBlock block("DDM ", ddm);
        ScnDataHolder* created = scnCreateDdmHolder(block.Data(), block.Size());
        auto* holder = dynamic_cast<ScnDdmHolder*>(created);
        ASSERT_NE(holder, nullptr);
        ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
        EXPECT_EQ(holder->GetTextureList()->count, 2);
        EXPECT_EQ(holder->GetWidth(0), 16);
        EXPECT_EQ(holder->GetHeight(0), 8);
        EXPECT_EQ(holder->GetWidth(1), 32);
        // Unlike the DDS holder, this one looks the index up, and one past the last texture gives
        // 0.
        EXPECT_EQ(holder->GetWidth(2), 0);
        glBindTexture(GL_TEXTURE_2D, holder->GetTextureList()->Entries()[1].name);
        // Four levels from 32 pixels are 32, 16, 8 and 4, so the last is level 3.
        EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 3);
        delete holder;
    }
    {
        // A chunk running past the block is refused.
        std::vector<uint8_t> cut = ddm;
        // LowBlock writes a fresh outer header for the shortened payload, so the outer size is
        // right and only the last inner chunk claims more than is there.
        cut.resize(cut.size() - 40);
        LowBlock block("DDM ", cut);
        ScnDdmHolder* holder = new ScnDdmHolder;
        EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0);
        delete holder;
    }
    {
        // A bare DDS file, not wrapped in an inner chunk, must be refused even under the right
        // outer tag.
        LowBlock block("DDM ", ToolFlatDds(ToolDdsFormat::A8, 4, 4, 1, 0));
        ScnDdmHolder* holder = new ScnDdmHolder;
        EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0);
        delete holder;
    }
}

TEST_F(ScnHolderGLTest, AModelHolderLoadsOnce) {
    const int32_t level = KoDebugSetLevel(0);
    LowBlock block("NLIF", XggldWriteModelFile(XggldMakeBoxFigure(), 2));
    ScnDataHolder* created = scnCreateNlHolders(block.Data(), block.Size());
    // The factory returns the base type; the cast proves which holder it chose and opens the
    // model's own fields.
    auto* holder = dynamic_cast<ScnModelHolder*>(created);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->Load(block.Data(), block.Size()), 1);
    EXPECT_EQ(std::string(holder->GetTag(), 4), "NXOB");
    EXPECT_TRUE(holder->IsLoaded());
    ASSERT_NE(holder->m_Model, nullptr);
    EXPECT_NE(holder->m_TextureList, nullptr);
    EXPECT_NE(holder->m_NodeWords, nullptr);
    EXPECT_NE(holder->m_Poses[2], nullptr);
    // The same block that just loaded is refused the second time, so 0 here means already loaded
    // and not bad data.
    EXPECT_EQ(holder->Load(block.Data(), block.Size()), 0);
    delete holder;
    KoDebugSetLevel(level);
}

}  // namespace
