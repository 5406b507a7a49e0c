// The texture system and its units under Mesa: immediate and deferred
// units, the upload queue, copies of texture data, surface formats.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_texture_system.h"
#include "tools/dds_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

std::vector<uint8_t> SolidDds(uint32_t colour, int32_t size = 8) {
    ToolDdsDesc desc;
    desc.width = desc.height = size;
    desc.mipFlag = false;
    return ToolWriteDds(desc, {std::vector<uint32_t>(size_t(size * size), colour)});
}

// Texture data kept in the low region, as a resource bank holds it.
struct LowBlock {
    // The bytes are copied into a heap block of their own, so the vector passed in may be a
    // temporary.
    explicit LowBlock(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~LowBlock() { KoHeapFree(data, 0); }
    uint8_t* data;
    size_t size;
};

// Deletes the units that Make built after the test body has ended. By then the body's LowBlock
// objects are gone, so a unit can outlive the block it was made from. A test that wants a unit
// gone sooner calls Forget.
class XgTextureSystemGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        m_System = xgGetTextureSystem();
        ASSERT_NE(m_System, nullptr);
    }
    void TearDown() override {
        // Units go before the base class tears down, because they were built on m_System and can
        // still be in its lists. Forgotten slots are null, and deleting null does nothing.
        for (XgTextureUnit* unit : m_Units) delete unit;
        XgGLSystemTest::TearDown();
    }
    XgTextureUnit* Make(const LowBlock& block, XgTextureNameRecord* out) {
        XgTextureUnit* unit = new XgTextureUnit(m_System, block.data, out, block.size);
        m_Units.push_back(unit);
        return unit;
    }
    // Deletes one unit early. Its slot becomes null instead of being erased, so TearDown does not
    // delete it twice and the other indexes stay the same.
    void Forget(XgTextureUnit* unit) {
        for (auto& u : m_Units) {
            if (u == unit) u = nullptr;
        }
        delete unit;
    }
    static uint32_t Texel(uint32_t name) {
        uint32_t texel = 0;
        // Room for 64 by 64 texels. glGetTexImage writes the whole of level 0, so the texture must
        // not be larger; the 8 by 8 images used here fill 64 of the 4096 entries.
        std::vector<uint32_t> all(64 * 64);
        glBindTexture(GL_TEXTURE_2D, name);
        // BGRA with the reversed packed type puts alpha in the top byte of each word, so the
        // result compares directly with the 0xAARRGGBB colours given to SolidDds.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, all.data());
        texel = all[0];
        return texel;
    }

    XgTextureSystem* m_System = nullptr;
    std::vector<XgTextureUnit*> m_Units;
};

TEST_F(XgTextureSystemGLTest, WithoutLoadParamAUnitIsUploadedAtConstruction) {
    LowBlock block(SolidDds(0xFF00FF00));
    XgTextureNameRecord out{};
    XgTextureUnit* unit = Make(block, &out);
    ASSERT_FALSE(unit->IsConstructFailed());
    EXPECT_TRUE(unit->IsConstructed());
    EXPECT_TRUE(unit->HasTag("HTXU"));
    EXPECT_EQ(unit->uploaded, 1);
    EXPECT_EQ(m_System->queueHead, nullptr);
    EXPECT_EQ(m_System->queueTail, nullptr);
    EXPECT_EQ(unit->pendingData, nullptr);
    EXPECT_NE(out.words[0], xgGetPlaceholderTexture());
    EXPECT_EQ(Texel(out.words[0]), 0xFF00FF00u);
    EXPECT_EQ(xgTextureSystemGetUnitCount(), 1);
    EXPECT_EQ(xgTextureUnitGetWidth(unit), 8);
}

// With load flag 0 the unit keeps the caller's pointer, so the block must stay alive until the
// upload. With flag 1 it takes a heap copy, whose size is a multiple of 4.
TEST_F(XgTextureSystemGLTest, DeferredUnitsKeepThePointerOrAPaddedCopy) {
    LowBlock block(SolidDds(0xFF0000FF));
    xgTextureSystemSetLoadParam(1);
    xgTextureSystemSetLoadFlags(0);
    XgTextureNameRecord out{};
    XgTextureUnit* pointing = Make(block, &out);
    EXPECT_EQ(pointing->pendingData, block.data);
    EXPECT_EQ(out.words[0], xgGetPlaceholderTexture());
    EXPECT_EQ(pointing->uploaded, 0);

    xgTextureSystemSetLoadFlags(1);
    KoHeapInfo before{};
    // Counted after the first unit exists, so the later difference is the copy alone: one block
    // more after creation, and the same count again once the upload has freed it.
    ASSERT_EQ(xgTextureSystemGetHeapInfo(&before), 1);
    XgTextureUnit* copying = Make(block, &out);
    ASSERT_NE(copying->pendingData, nullptr);
    EXPECT_NE(copying->pendingData, block.data);
    EXPECT_EQ(std::memcmp(copying->pendingData, block.data, block.size), 0);
    EXPECT_EQ(copying->pendingSize % 4, 0u);
    KoHeapInfo during{};
    xgTextureSystemGetHeapInfo(&during);
    EXPECT_EQ(during.usedCount, before.usedCount + 1);

    // The flag changes between creation and upload: each unit still does
    // what it did at creation (the caller's block is never freed).
    xgTextureSystemSetLoadFlags(1);
    EXPECT_EQ(xgTextureSystemIsLoading(), 1);
    // One update uploads one unit, the oldest. This one goes up while the flag says 1, though it
    // was made under 0; freeing by the current flag would release the caller's block.
    EXPECT_EQ(xgTextureSystemUpdate(), 1);
    EXPECT_EQ(pointing->uploaded, 1);
    EXPECT_EQ(pointing->pendingData, nullptr);
    // The opposite case: a copy made under flag 1 is uploaded under 0. Going by the current flag
    // would leave it allocated, and the used count would stay one too high.
    xgTextureSystemSetLoadFlags(0);
    EXPECT_EQ(xgTextureSystemUpdate(), 1);
    EXPECT_EQ(copying->uploaded, 1);
    KoHeapInfo after{};
    xgTextureSystemGetHeapInfo(&after);
    EXPECT_EQ(after.usedCount, before.usedCount);  // the copy was freed
    EXPECT_EQ(block.data[0], 'D');                 // the caller's block is intact
    EXPECT_EQ(KoHeapGetBlockKind(block.data), KO_HEAP_BLOCK_USED);
    // Both units were given the same out record, so the name is read from the unit's own texture
    // instead.
    EXPECT_EQ(Texel(pointing->glTexture->nameRecord->words[0]), 0xFF0000FFu);
    EXPECT_EQ(xgTextureSystemIsLoading(), 0);
}

TEST_F(XgTextureSystemGLTest, ThreeDeferredUnitsGoUpInThreeStepsInCreationOrder) {
    LowBlock a(SolidDds(0xFF110000)), b(SolidDds(0xFF002200)), c(SolidDds(0xFF000033));
    xgTextureSystemSetLoadParam(1);
    XgTextureNameRecord out[3] = {};
    // Elements of a braced list are evaluated left to right, so a, b, c is also the creation
    // order.
    XgTextureUnit* units[3] = {Make(a, &out[0]), Make(b, &out[1]), Make(c, &out[2])};
    EXPECT_EQ(m_System->queueHead, units[0]);
    EXPECT_EQ(m_System->queueTail, units[2]);
    for (int step = 0; step < 3; ++step) {
        EXPECT_TRUE(xgTextureSystemIsLoading());
        xgTextureSystemUpdate();
        // After step 0 the uploaded values are 1, 0, 0, after step 1 they are 1, 1, 0, and after
        // step 2 all are 1.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(units[i]->uploaded, i <= step ? 1 : 0) << step << i;
        EXPECT_EQ(m_System->doneList, units[step]);
    }
    EXPECT_EQ(m_System->queueHead, nullptr);
    EXPECT_EQ(m_System->queueTail, nullptr);
    xgTextureSystemUpdate();  // nothing left
    EXPECT_EQ(m_System->doneList, units[2]);
    EXPECT_EQ(Texel(units[1]->glTexture->nameRecord->words[0]), 0xFF002200u);
    // The newest unit is unit 0 of the system's list; count is past the end.
    EXPECT_EQ(xgTextureSystemGetUnit(0), units[2]);
    EXPECT_EQ(xgTextureSystemGetUnit(2), units[0]);
    EXPECT_EQ(xgTextureSystemGetUnit(xgTextureSystemGetUnitCount()), nullptr);
}

TEST_F(XgTextureSystemGLTest, RemovingAQueuedMiddleUnitKeepsTheOthersInOrder) {
    LowBlock block(SolidDds(0xFF445566));
    xgTextureSystemSetLoadParam(1);
    XgTextureNameRecord out{};
    XgTextureUnit* units[4] = {Make(block, &out), Make(block, &out), Make(block, &out), Make(block, &out)};
    // Removing two neighbours from 0, 1, 2, 3 leaves 0 and 3, which must then point at each other:
    // 0 through queueNewer and 3 through queueOlder. A stale link would lead to a deleted unit.
    Forget(units[1]);
    Forget(units[2]);
    EXPECT_EQ(xgTextureSystemGetUnitCount(), 2);
    EXPECT_EQ(m_System->queueHead, units[0]);
    EXPECT_EQ(units[0]->queueNewer, units[3]);
    EXPECT_EQ(units[3]->queueOlder, units[0]);
    xgTextureSystemUpdate();
    EXPECT_EQ(units[0]->uploaded, 1);
    EXPECT_EQ(units[3]->uploaded, 0);
    xgTextureSystemUpdate();
    EXPECT_EQ(units[3]->uploaded, 1);
    // Units on the done list leave it cleanly too.
    Forget(units[3]);
    // Unit 3 was uploaded last and so led the done list. Deleting it must move the head back to
    // unit 0 and clear unit 0's queueNewer, or that link would point at freed memory.
    EXPECT_EQ(m_System->doneList, units[0]);
    EXPECT_EQ(units[0]->queueNewer, nullptr);
    EXPECT_EQ(xgTextureSystemGetUnit(0), units[0]);
}

TEST_F(XgTextureSystemGLTest, ADeferredCubeMapCopiesEveryFace) {
    ToolDdsDesc cube;
    cube.width = cube.height = 8;
    cube.cube = true;
    std::vector<std::vector<uint32_t>> faces;
    // The unsigned product wraps at 32 bits: face 0 is 0xFF000010, face 1 is 0xFE000020 and face 5
    // is 0xFA000060. No two faces are alike, so a missing or swapped one shows up.
    for (uint32_t f = 0; f < 6; ++f) faces.push_back(std::vector<uint32_t>(64, 0xFF000010u * (f + 1)));
    LowBlock block(ToolWriteDds(cube, faces));
    xgTextureSystemSetLoadParam(1);
    xgTextureSystemSetLoadFlags(1);
    XgTextureNameRecord out{};
    XgTextureUnit* unit = Make(block, &out);
    ASSERT_FALSE(unit->IsConstructFailed());
    // The copy holds all six faces, not only the first image.
    EXPECT_EQ(unit->pendingSize, block.size);
    // A DDS header with its magic word takes 128 bytes, so this wipes the images and leaves the
    // header. An upload that read the caller's block would give zeros.
    std::memset(block.data + 128, 0, block.size - 128);  // the caller's block changes after the load
    xgTextureSystemUpdate();
    ASSERT_EQ(unit->uploaded, 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, unit->glTexture->nameRecord->words[0]);
    for (int f = 0; f < 6; ++f) {
        uint32_t back[64];
        glGetTexImage(xgCubeFaceTarget(f), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, back);
        EXPECT_EQ(back[63], faces[size_t(f)][63]) << f;
    }
}

TEST_F(XgTextureSystemGLTest, FlushUploadsAndReload) {
    LowBlock red(SolidDds(0xFFFF0000)), blue(SolidDds(0xFF0000FF));
    xgTextureSystemSetLoadParam(1);
    XgTextureNameRecord out{};
    Make(red, &out);
    XgTextureUnit* last = Make(red, &out);
    // A flush drains the whole queue in one call, here two units, where xgTextureSystemUpdate
    // takes one at a time.
    EXPECT_EQ(xgTextureSystemFlushUploads(), 1);
    EXPECT_EQ(xgTextureSystemIsLoading(), 0);
    EXPECT_EQ(last->uploaded, 1);
    XgTextureNameRecord refreshed{};
    ASSERT_EQ(xgTextureUnitReload(last, &refreshed, blue.data, blue.size), 1);
    EXPECT_EQ(refreshed.words[0], last->glTexture->nameRecord->words[0]);
    EXPECT_EQ(Texel(refreshed.words[0]), 0xFF0000FFu);
    // A unit still queued is uploaded first by its reload.
    XgTextureUnit* queued = Make(red, &out);
    ASSERT_EQ(xgTextureUnitReload(queued, &refreshed, blue.data, blue.size), 1);
    EXPECT_EQ(queued->uploaded, 1);
    EXPECT_EQ(m_System->queueHead, nullptr);
    EXPECT_NE(refreshed.words[0], xgGetPlaceholderTexture());
}

TEST_F(XgTextureSystemGLTest, BadChunksFailTheUnit) {
    std::vector<uint8_t> cut = SolidDds(0);
    cut.resize(100);
    // One input is a GBIX chunk with nothing after it, the other a DDS file cut at 100 bytes,
    // inside its 128-byte header.
    const std::vector<std::vector<uint8_t>> bad = {ToolGbixChunk(3), cut};
    // Pass 0 loads at once and pass 1 defers. In both the failure must show right after
    // construction, so a deferred unit has its data checked before any upload.
    for (int deferred = 0; deferred < 2; ++deferred) {
        xgTextureSystemSetLoadParam(uintptr_t(deferred));
        for (const auto& bytes : bad) {
            LowBlock block(bytes);
            XgTextureNameRecord out{};
            XgTextureUnit* unit = Make(block, &out);
            EXPECT_TRUE(unit->IsConstructFailed());
            EXPECT_FALSE(unit->IsConstructed());
            Forget(unit);
        }
    }
    EXPECT_EQ(xgTextureSystemGetUnitCount(), 0);
    EXPECT_EQ(m_System->queueHead, nullptr);
}

struct SurfaceCase {
    uint32_t format;
    GLenum target;
    GLint internalFormat;  // 0: not checked
};

TEST_F(XgTextureSystemGLTest, SurfaceFormats) {
    const SurfaceCase cases[] = {
        {0xF5000000, GL_TEXTURE_2D, GL_RGBA},
        {0xF5000014, GL_TEXTURE_2D, GL_RGBA16F_ARB},
        {0xF5000015, GL_TEXTURE_2D, GL_RGBA32F_ARB},
        {0xF5000016, GL_TEXTURE_2D, GL_LUMINANCE_ALPHA32F_ARB},
        {0xF5000017, GL_TEXTURE_2D, GL_LUMINANCE_ALPHA32F_ARB},
        {0xF5000018, GL_TEXTURE_2D, GL_LUMINANCE16F_ARB},
        {0xF5000019, GL_TEXTURE_2D, GL_LUMINANCE32F_ARB},
        {0xF6000000, GL_TEXTURE_2D, GL_DEPTH_STENCIL_NV},
        {0xF7000000, GL_TEXTURE_2D, 0},
        {0xF8000000, GL_TEXTURE_2D, 0},
        {0xF9000015, GL_TEXTURE_CUBE_MAP, GL_RGBA32F_ARB},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.format);
        XgTextureNameRecord out{};
        // Cube faces must be square.
        const int32_t height = c.target == GL_TEXTURE_CUBE_MAP ? 32 : 16;
        XgTextureUnit* unit = new XgTextureUnit(m_System, &out, 32, height, c.format, nullptr);
        // Pushed in table order, since the depth checks after the loop pick units 8 and 9 by
        // position: formats 0xF7000000 and 0xF8000000.
        m_Units.push_back(unit);
        ASSERT_FALSE(unit->IsConstructFailed());
        EXPECT_EQ(unit->format, c.format);
        EXPECT_EQ(unit->uploaded, 1);
        ASSERT_NE(unit->glTexture, nullptr);
        EXPECT_EQ(unit->glTexture->target, uint32_t(c.target));
        // Level queries do not accept GL_TEXTURE_CUBE_MAP itself, only one of its six faces.
        // Nothing is bound here, so they rely on the constructor leaving the new texture bound.
        const GLenum levelTarget = c.target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z : c.target;
        EXPECT_EQ(TexLevelInt(levelTarget, 0, GL_TEXTURE_WIDTH), 32);
        if (c.internalFormat != 0) EXPECT_EQ(TexLevelInt(levelTarget, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
    }
    // Depth textures: compare mode none, shadow maps compare to the texture.
    glBindTexture(GL_TEXTURE_2D, m_Units[8]->glTexture->nameRecord->words[0]);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, m_Units[9]->glTexture->nameRecord->words[0]);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_R_TO_TEXTURE);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    EXPECT_EQ(TexInt(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // 0xF3: no GL texture, counted as uploaded.
    XgTextureNameRecord out{};
    XgTextureUnit* none = new XgTextureUnit(m_System, &out, 32, 16, 0xF3000000, nullptr);
    m_Units.push_back(none);
    EXPECT_FALSE(none->IsConstructFailed());
    EXPECT_EQ(none->glTexture, nullptr);
    EXPECT_EQ(none->uploaded, 1);
    EXPECT_EQ(xgTextureGetGLNamePtr(none), nullptr);

    // Any other format reads the data as a texture chunk.
    LowBlock block(SolidDds(0xFF123456));
    XgTextureUnit* fromData = new XgTextureUnit(m_System, &out, 0, 0, 0x00000001, block.data, block.size);
    m_Units.push_back(fromData);
    ASSERT_FALSE(fromData->IsConstructFailed());
    EXPECT_EQ(Texel(out.words[0]), 0xFF123456u);
    // Eleven table formats, the 0xF3 unit and the one made from data give 13: a unit without a GL
    // texture still counts.
    EXPECT_EQ(xgTextureSystemGetUnitCount(), int32_t(m_Units.size()));
}

TEST_F(XgTextureSystemGLTest, SystemStartAndStopRules) {
    // A second system is refused; the pumps reach the one that exists.
    EXPECT_EQ(xgTextureSystemInit(nullptr), 0);
    xgDeletePlaceholderTexture();  // the refused start made a new one
    xgCreatePlaceholderTexture();
    // This test sets neither value, so after the set-up and the refused start the copy flag is on
    // and deferral is off.
    EXPECT_EQ(xgTextureSystemGetLoadFlags(), 1u);
    EXPECT_EQ(xgTextureSystemGetLoadParam(), 0u);
    EXPECT_EQ(xgTextureCheck(), 1);
    EXPECT_TRUE(m_System->HasTag("HTXS"));
}

}  // namespace
