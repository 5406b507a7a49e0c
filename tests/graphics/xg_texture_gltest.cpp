// Texture handles ("HTEX"), texture tables ("HTTB"), surfaces ("HTSF") and
// projectors under Mesa, with containers made by tools/.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_mesh_state.h"
#include "tools/dds_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

// The colour is written as 0xAARRGGBB, the same layout Texel reads back, so a test can compare the
// two values directly. One colour fills the whole image, so checking a single texel is enough to
// tell textures apart.
std::vector<uint8_t> SolidDds(uint32_t colour, int32_t size = 8) {
    ToolDdsDesc desc;
    desc.width = desc.height = size;
    desc.mipFlag = false;
    return ToolWriteDds(desc, {std::vector<uint32_t>(size_t(size * size), colour)});
}

// A container in the low region, as a resource bank holds it.
struct LowBlock {
    // One byte more than the content is allocated, so an empty vector still asks for a non-zero
    // size. The size field keeps the true byte count, which the tests pass on as the end of the
    // container.
    explicit LowBlock(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        data = static_cast<uint8_t*>(KoHeapAlloc(bytes.size() + 1, 0));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    ~LowBlock() { KoHeapFree(data, 0); }
    uint8_t* data;
    size_t size;
};

// This is not the opposite of IsReady. A container that counts no textures, or a table longer than
// its base, gives a handle for which both are false, so the tests check the two separately.
bool Failed(const XgHandle* h) { return h->IsConstructFailed(); }

class XgTextureGLTest : public XgGLSystemTest {
protected:
    // The order matters. Tables, sets and surfaces share units with the textures they were made
    // from, so a unit's count reaches zero only after every handle is released. The unit count is
    // therefore read after Reap, but before the base fixture's own teardown. LowBlock locals are
    // already freed by then, since the test body has ended.
    void TearDown() override {
        for (XgHandle* h : m_Handles) h->Release();
        Reap();
        EXPECT_EQ(xgTextureSystemGetUnitCount(), 0) << "every unit goes with its last handle";
        XgGLSystemTest::TearDown();
    }
    // Registers a handle for release in TearDown and returns it with its own type, so construction
    // can be wrapped in the call. Handles that failed to construct go through here too and are
    // released in the same way.
    template <class T>
    T* Keep(T* h) {
        m_Handles.push_back(h);
        return h;
    }
    XgTexture* FromContainer(const LowBlock& block) { return Keep(new XgTexture(block.data, block.size)); }

    // Reads level 0 into a buffer of 64 x 64 texels, so the texture must not be larger than that.
    // Only the first texel is returned. BGRA with the reversed 8888 type packs it as 0xAARRGGBB.
    // The texture stays bound to GL_TEXTURE_2D afterwards.
    static uint32_t Texel(uint32_t name) {
        std::vector<uint32_t> all(64 * 64);
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, all.data());
        return all[0];
    }

    std::vector<XgHandle*> m_Handles;
};

TEST_F(XgTextureGLTest, ContainerKinds) {
    const auto red = SolidDds(0xFFFF0000), green = SolidDds(0xFF00FF00), blue = SolidDds(0xFF0000FF);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t count;
        std::vector<uint32_t> texels;
    };
    // The count in a header covers textures only. The DDM case has five chunks after its header
    // but counts 3, because the DSFN and GBIX chunks are passed over and bring no unit. DSCK and
    // PVRT chunks may be mixed, and units keep the order of the chunks.
    const Case cases[] = {
        {"DDS", red, 1, {0xFFFF0000}},
        {"DSCK", ToolDsckChunk(green), 1, {0xFF00FF00}},
        {"GBIX then PVRT", ToolJoinChunks({ToolGbixChunk(7), ToolPvrtChunk(blue)}), 1, {0xFF0000FF}},
        {"DDM count 3",
         ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 3), ToolDsfnChunk("a"), ToolGbixChunk(1), ToolDsckChunk(red),
                         ToolDsckChunk(green), ToolPvrtChunk(blue)}),
         3,
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}},
        {"PVMH count 2",
         ToolJoinChunks({ToolTextureHeaderChunk("PVMH", 2), ToolPvrtChunk(blue), ToolPvrtChunk(red)}),
         2,
         {0xFF0000FF, 0xFFFF0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LowBlock block(c.bytes);
        XgTexture* t = FromContainer(block);
        ASSERT_FALSE(Failed(t));
        EXPECT_TRUE(t->IsReady());
        EXPECT_TRUE(t->HasTag("HTEX"));
        ASSERT_EQ(t->count, c.count);
        ASSERT_EQ(t->list->count, c.count);
        // The name records lie directly behind the list header in memory, so the entries pointer
        // must equal the address just past it.
        EXPECT_EQ(t->list->entries.Get(), reinterpret_cast<XgTextureNameRecord*>(t->list + 1));
        for (int32_t i = 0; i < c.count; ++i) {
            ASSERT_NE(t->units[i], nullptr);
            EXPECT_EQ(t->units[i]->refCount, 1);
            EXPECT_EQ(xgTextureGetListEntry(t, i)->words[0], t->units[i]->glTexture->nameRecord->words[0]);
            EXPECT_EQ(Texel(xgTextureGetListEntry(t, i)->words[0]), c.texels[size_t(i)]) << i;
        }
    }
}

TEST_F(XgTextureGLTest, EmptyAndBrokenContainers) {
    const auto red = SolidDds(0xFFFF0000);
    // Count 0: neither ready nor failed.
    LowBlock empty(ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 0), ToolDsckChunk(red)}));
    // A count of 0 wins over the DSCK chunk that follows: no unit is made from it.
    XgTexture* none = FromContainer(empty);
    EXPECT_FALSE(none->IsReady());
    EXPECT_FALSE(Failed(none));
    EXPECT_EQ(none->count, 0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"unknown first tag", std::vector<uint8_t>{'X', 'Y', 'Z', 'W', 0, 0, 0, 0}},
        // A tag outside the wrapper lists leaves the walk without a texture.
        {"foreign chunk before the texture",
         ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 1), ToolTextureTable({1}), ToolDsckChunk(red)})},
        {"GBIX alone", ToolGbixChunk(1)},
        // More textures counted than chunks in the block.
        {"count above the chunks", ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 3), ToolDsckChunk(red)})},
        {"a counted chunk is no texture",
         ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 2), ToolDsckChunk(red), ToolGbixChunk(3)})},
        {"truncated DDS", std::vector<uint8_t>(red.begin(), red.end() - 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LowBlock block(c.bytes);
        XgTexture* t = FromContainer(block);
        EXPECT_TRUE(Failed(t));
        EXPECT_FALSE(t->IsReady());
    }
}

TEST_F(XgTextureGLTest, TextureTables) {
    // Each texture gets its own colour, with the index in the low bits. The base has units 0 to 5
    // and group 2 has units 0 to 3.
    std::vector<std::vector<uint8_t>> chunks = {ToolTextureHeaderChunk("DDM ", 6)};
    for (uint32_t i = 0; i < 6; ++i) chunks.push_back(ToolDsckChunk(SolidDds(0xFF000000u | i)));
    LowBlock baseBlock(ToolJoinChunks(chunks));
    XgTexture* base = FromContainer(baseBlock);
    ASSERT_TRUE(base->IsReady());
    chunks = {ToolTextureHeaderChunk("DDM ", 4)};
    for (uint32_t i = 0; i < 4; ++i) chunks.push_back(ToolDsckChunk(SolidDds(0xFF200000u | i)));
    LowBlock groupBlock(ToolJoinChunks(chunks));
    XgTexture* group2 = FromContainer(groupBlock);
    XgTexture* group0 = base;
    XgTexture* groups[3] = {group0, nullptr, group2};

    // In an entry the low 16 bits are the index, the next byte is the group, and a top byte of 1
    // selects the group array instead of the base. So 0x00000005 is unit 5 of the base and
    // 0x01020003 is unit 3 of group 2. When the group is out of range or null, the entry's own
    // index is dropped too: 0x01090001 and 0x01010002 both end at unit 0 of group 0.
    LowBlock table(ToolTextureTable({0x00000005, 0x01020003, 0x01090001, 0x01010002}));
    XgTexture* t = Keep(new XgTexture(table.data, base, groups, 3, table.size));
    ASSERT_TRUE(t->IsReady());
    ASSERT_EQ(t->count, 4);
    EXPECT_EQ(t->units[0], base->units[5]);
    EXPECT_EQ(t->units[1], group2->units[3]);
    EXPECT_EQ(t->units[2], group0->units[0]);  // group 9 is past the array
    EXPECT_EQ(t->units[3], group0->units[0]);  // group 1 is missing
    EXPECT_EQ(std::memcmp(xgTextureGetListEntry(t, 1), xgTextureGetListEntry(group2, 3), 16), 0);
    // Unit 5 is held by the base and one table entry, which makes 2. Unit 0 is held by the base
    // and both fallback entries, which makes 3.
    EXPECT_EQ(base->units[5]->refCount, 2);
    EXPECT_EQ(base->units[0]->refCount, 3);

    // Without groups: a table longer than the base is refused, neither
    // ready nor failed.
    LowBlock longTable(ToolTextureTable(std::vector<uint32_t>(7, 0)));
    // Every index here is 0 and so valid; only the length, 7 entries against a base of 6, makes
    // the table unacceptable.
    XgTexture* tooLong = Keep(new XgTexture(longTable.data, base, nullptr, 0, longTable.size));
    EXPECT_FALSE(tooLong->IsReady());
    EXPECT_FALSE(Failed(tooLong));
    // An empty table stays empty.
    LowBlock emptyTable(ToolTextureTable({}));
    XgTexture* empty = Keep(new XgTexture(emptyTable.data, base, nullptr, 0, emptyTable.size));
    EXPECT_FALSE(empty->IsReady());
    EXPECT_EQ(empty->count, 0);

    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
        XgTexture* base;
        XgTexture** groups;
    };
    std::vector<uint8_t> wrongTag = ToolTextureTable({0});
    wrongTag[0] = 'X';
    // Dropping the last four bytes leaves the block one entry short of the three the table was
    // written with.
    std::vector<uint8_t> cut = ToolTextureTable({0, 1, 2});
    cut.resize(cut.size() - 4);
    const Bad bad[] = {
        {"no base and no groups", ToolTextureTable({0}), nullptr, nullptr},
        {"not HTTB", wrongTag, base, nullptr},
        {"entries past the chunk", cut, base, nullptr},
        // An index the source does not have, and a group entry without any
        // group array, are refused rather than read past the arrays.
        {"index past the base", ToolTextureTable({9}), base, nullptr},
        {"group entry without groups", ToolTextureTable({0x01020003}), base, nullptr},
        {"index past the group", ToolTextureTable({0x01020004}), base, groups},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        LowBlock block(b.bytes);
        // The group count stays 3 even where the group array is null, so the constructor has to
        // test the pointer and cannot rely on the count. Index 4 is the first one past group 2,
        // which has four units.
        XgTexture* h = Keep(new XgTexture(block.data, b.base, b.groups, 3, block.size));
        EXPECT_TRUE(Failed(h));
    }
}

TEST_F(XgTextureGLTest, SurfacesSharedAndMade) {
    LowBlock block(ToolJoinChunks(
        {ToolTextureHeaderChunk("DDM ", 2), ToolDsckChunk(SolidDds(0xFF010203)), ToolDsckChunk(SolidDds(0xFF040506))}));
    XgTexture* t = FromContainer(block);
    // A surface made from a texture shares that texture's unit and has no name record of its own,
    // so its GL name comes from the unit.
    XgTextureSurface* shared = Keep(new XgTextureSurface(t, 1));
    ASSERT_TRUE(shared->IsReady());
    EXPECT_TRUE(shared->HasTag("HTSF"));
    EXPECT_EQ(shared->unit, t->units[1]);
    EXPECT_EQ(shared->entryCount, 0);
    EXPECT_EQ(shared->record, nullptr);
    EXPECT_EQ(xgTextureGetGLName(shared), xgTextureGetListEntry(t, 1)->words[0]);
    // These are the nearest indices outside the valid range of 0 to 1. A failed surface still
    // answers calls, with 0.
    for (int32_t bad : {-1, 2}) {
        XgTextureSurface* s = Keep(new XgTextureSurface(t, bad));
        EXPECT_TRUE(Failed(s)) << bad;
        EXPECT_EQ(xgTextureGetGLName(s), 0u);
        EXPECT_EQ(xgTextureSurfaceMakeResident(s, 0), 0);
    }

    // A surface made from a size owns one name record, stored inside the surface itself, and its
    // record pointer refers to that member.
    XgTextureSurface* target = Keep(new XgTextureSurface(64, 32, 0xF5000000, nullptr));
    ASSERT_TRUE(target->IsReady());
    EXPECT_EQ(target->entryCount, 1);
    EXPECT_EQ(target->record, &target->nameRecord);
    EXPECT_EQ(xgTextureGetGLName(target), target->nameRecord.words[0]);
    EXPECT_EQ(xgTextureSurfaceMakeResident(target, 0), 1);
    // Being ready does not promise a GL texture: this surface is ready and its name is 0.
    XgTextureSurface* nothing = Keep(new XgTextureSurface(64, 32, 0xF3000000, nullptr));
    EXPECT_TRUE(nothing->IsReady());
    EXPECT_EQ(xgTextureGetGLName(nothing), 0u);

    // A set of surfaces, then a slot swapped.
    XgTextureSurface* surfaces[2] = {shared, target};
    // Unlike a container that counts 0 textures, a set of zero surfaces is ready, and a refresh
    // marks it complete.
    XgTexture* none = Keep(new XgTexture(surfaces, 0));
    EXPECT_TRUE(none->IsReady());
    EXPECT_EQ(xgTextureListRefresh(none), 1);
    EXPECT_EQ(none->listComplete, 1);
    XgTexture* set = Keep(new XgTexture(surfaces, 2));
    ASSERT_TRUE(set->IsReady());
    EXPECT_EQ(set->units[1], target->unit);
    EXPECT_EQ(target->unit->refCount, 2);
    EXPECT_EQ(xgTextureListRefresh(set), 1);
    EXPECT_EQ(set->listComplete, 1);
    // Setting the unit a slot already holds leaves the list complete. Putting a different unit in
    // slot 0 clears the mark, yet the list entry shows the new name at once, without a refresh.
    // The target's unit is then held by the surface and both slots, hence 3.
    EXPECT_EQ(xgTextureListSetTexture(set, target, 1), 1);  // same unit
    EXPECT_EQ(set->listComplete, 1);
    EXPECT_EQ(xgTextureListSetTexture(set, target, 0), 1);
    EXPECT_EQ(set->listComplete, 0);
    EXPECT_EQ(xgTextureGetListEntry(set, 0)->words[0], xgTextureGetGLName(target));
    EXPECT_EQ(target->unit->refCount, 3);
    EXPECT_EQ(xgTextureListSetTexture(set, target, 2), 0);
    EXPECT_EQ(xgTextureListSetTexture(set, target, -1), 0);
    XgTextureSurface* emptySurface = Keep(new XgTextureSurface(t, 5));
    // A failed surface is refused and also turns the set, ready until now, into a failed one. This
    // has to be the last use of the set.
    EXPECT_EQ(xgTextureListSetTexture(set, emptySurface, 0), 0);
    EXPECT_TRUE(Failed(set));
    XgTextureSurface* mixed[2] = {shared, emptySurface};
    EXPECT_TRUE(Failed(Keep(new XgTexture(mixed, 2))));
}

TEST_F(XgTextureGLTest, ListRefreshReplacesPlaceholdersOnceAllAreUp) {
    LowBlock block(ToolJoinChunks(
        {ToolTextureHeaderChunk("DDM ", 2), ToolDsckChunk(SolidDds(0xFFAA0000)), ToolDsckChunk(SolidDds(0xFF00AA00))}));
    // With these settings the textures are not there after construction: each update below brings
    // in one of them.
    xgTextureSystemSetLoadParam(1);
    xgTextureSystemSetLoadFlags(0);
    XgTexture* t = FromContainer(block);
    ASSERT_TRUE(t->IsReady());
    const uint32_t placeholder = xgGetPlaceholderTexture();
    EXPECT_EQ(xgTextureGetListEntry(t, 0)->words[0], placeholder);
    // The result 1 does not mean that the list is complete; listComplete tells that. The handle
    // was also ready while both entries still held the placeholder.
    EXPECT_EQ(xgTextureListRefresh(t), 1);
    EXPECT_EQ(t->listComplete, 0);
    xgTextureSystemUpdate();
    EXPECT_EQ(xgTextureListRefresh(t), 1);
    EXPECT_NE(xgTextureGetListEntry(t, 0)->words[0], placeholder);
    EXPECT_EQ(xgTextureGetListEntry(t, 1)->words[0], placeholder);
    EXPECT_EQ(t->listComplete, 0);
    xgTextureSystemUpdate();
    EXPECT_EQ(xgTextureListRefresh(t), 1);
    EXPECT_EQ(t->listComplete, 1);
    EXPECT_EQ(Texel(xgTextureGetListEntry(t, 1)->words[0]), 0xFF00AA00u);
    xgTextureSystemSetLoadParam(0);
    xgTextureSystemSetLoadFlags(1);
}

TEST_F(XgTextureGLTest, Projectors) {
    XgTextureProjector p;
    xgTextureProjectorInit(&p);
    EXPECT_EQ(p.texture, nullptr);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this expects the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(xgTextureProjectorApply(&p, 0), 0);
    p.texture = Keep(new XgTextureSurface(16, 16, 0xF5000000, nullptr));
    // Only slots 0 and 1 are accepted; 2 and 3 are refused even with a texture set.
    EXPECT_EQ(xgTextureProjectorApply(&p, 0), 1);
    EXPECT_EQ(xgTextureProjectorApply(&p, 1), 1);
    EXPECT_EQ(xgTextureProjectorApply(&p, 2), 0);
    EXPECT_EQ(xgTextureProjectorApply(&p, 3), 0);

    // The back end's slot holds the surface's texture and the matrix.
    p.matrix[12] = 0.5f;
    // Applied again because the matrix changed after the earlier calls. Element 12 is the x
    // translation in GL's column order, and element 0 shows that the rest of the identity came
    // along.
    ASSERT_EQ(xgTextureProjectorApply(&p, 1), 1);
    xggldBindProjectorTexture(0, 1);
    EXPECT_EQ(BoundTexture2D(), GLint(xgTextureGetGLName(p.texture)));
    GLfloat matrix[16] = {};
    glGetFloatv(GL_TEXTURE_MATRIX, matrix);
    EXPECT_EQ(matrix[12], 0.5f);
    EXPECT_EQ(matrix[0], 1.0f);
    // The texture matrix is context state and would shift the texture coordinates of later
    // drawing, so it goes back to the identity and the matrix mode to modelview.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace
