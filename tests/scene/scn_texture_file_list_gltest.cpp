// NL texture lists of DDS files on Mesa under the test's own Xvfb: the
// writer's lists load from the texture directory with the entry flags,
// filters and words they ask for, loading stops at the first bad file, and
// lists whose entries or names run past them are refused before any GL.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_view.h"
#include "scene/scn_system.h"
#include "scene/scn_texture_file_list.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tests/support/temp_dirs.h"
#include "tools/dds_writer.h"
#include "tools/nl_chunk_writer.h"

namespace {

// An NL file with one texture list, opened in the low region.
class ListFile {
public:
    // Builds the file image only. Nothing can be read through List() until Open() has run, and the
    // offset kept here is what lets the patches count from the start of the list.
    explicit ListFile(const std::vector<NlTextureFileSpec>& entries) {
        NlChunkWriter writer;
        m_Chunk = NlAddTextureListChunk(&writer, entries);
        m_PayloadAt = writer.PayloadOffset(m_Chunk);
        m_Bytes = writer.Build();
    }
    // Patches a word of the list before it is opened.
    void Patch(uint32_t at, uint32_t value) { NlStore32(&m_Bytes, m_PayloadAt + at, value); }
    // Points a relocated word of the list at byte `target` of the list.
    void PatchPointer(uint32_t at, uint32_t target) { Patch(at, m_PayloadAt - NlChunkWriter::kHeaderSize + target); }
    // Opens the file: the list and its bytes to the end of its chunk.
    bool Open() {
        // The file is opened from a heap copy, so a patch made after this point would change
        // m_Bytes only and not the opened list.
        m_Copy = static_cast<uint8_t*>(KoHeapAlloc(m_Bytes.size(), 0));
        std::memcpy(m_Copy, m_Bytes.data(), m_Bytes.size());
        if (xgNlFindObject(nullptr, &m_List, m_Copy, m_Bytes.size()) != XG_NL_OK || m_List == nullptr) return false;
        // The size runs from the list to the end of its chunk, padding included, so it can exceed
        // what the entries and names fill. A zero counts as a failed open.
        m_Size = xggldNlPayloadSize(m_Copy, m_Bytes.size(), m_List);
        return m_Size != 0;
    }
    // Also frees the copy when Open() failed halfway. In each test the file outlives the texture
    // list loaded from it.
    ~ListFile() {
        if (m_Copy != nullptr) KoHeapFree(m_Copy, 0);
    }
    const void* List() const { return m_List; }
    size_t Size() const { return m_Size; }

private:
    std::vector<uint8_t> m_Bytes;
    int m_Chunk = 0;
    // Offset of the list in the image. Patch adds it to reach a word. PatchPointer takes the
    // header size off it, since a relocated word holds an offset counted from the end of the
    // header.
    uint32_t m_PayloadAt = 0;
    uint8_t* m_Copy = nullptr;
    void* m_List = nullptr;
    size_t m_Size = 0;
};

// The words default to 0 and the texture name keeps the spec's default, so an entry that takes
// over an existing texture has to set that name itself.
NlTextureFileSpec Entry(uint32_t flags, const char* file, uint16_t filter, uint16_t magnification, uint32_t first = 0,
                        uint32_t second = 0) {
    NlTextureFileSpec spec;
    spec.flags = flags;
    spec.file = file;
    spec.filter = filter;
    spec.magnification = magnification;
    spec.words[0] = first;
    spec.words[1] = second;
    return spec;
}

// Leaves the texture bound to GL_TEXTURE_2D, which the anisotropy query further down relies on.
// The value stays -1 if GL refuses the query, and -1 matches no filter expected here.
GLint TextureParameter(uint32_t name, GLenum parameter) {
    GLint value = -1;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

class ScnTextureFileListGLTest : public XgGLSystemTest {
protected:
    // The base class goes first because it brings up the GL system. The scene system then gets its
    // memory, and the texture directory is set after scnSystemInit.
    void SetUp() override {
        XgGLSystemTest::SetUp();
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        // The trailing slash is needed, as WriteDds appends the bare file name to this string.
        m_Directory = m_Dirs.Fs() + "/texture/";
        scnSetTextureDirectory(m_Directory.c_str());
        // One 8 x 4 level of opaque red. The two sides differ so that a swapped width and height
        // would show in the entry's words.
        WriteDds("red.dds", ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 4, 1, 0xFFFF0000u));
        // Five levels take 16 x 16 down to 1 x 1 (16, 8, 4, 2, 1), a full chain for the mipmapping
        // filters.
        WriteDds("mips.dds", ToolFlatDds(ToolDdsFormat::ARGB8888, 16, 16, 5, 0xFF00FF00u));
        // This file can be read but holds no DDS data, which separates the format error from the
        // error for a missing file.
        ASSERT_TRUE(testkit::WriteFile(m_Directory + "text.dds", "not a texture"));
    }
    // The reverse of SetUp: the scene system has to let go of m_Area before the area is freed.
    void TearDown() override {
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        XgGLSystemTest::TearDown();
    }
    // A failed ASSERT here returns from this helper only; the calling test is marked as failed but
    // runs on.
    void WriteDds(const char* name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(testkit::WriteFile(m_Directory + name, std::string(bytes.begin(), bytes.end())));
    }

    // 2 MiB.
    static constexpr size_t kAreaSize = 2 << 20;
    testkit::TempDirs m_Dirs;
    std::string m_Directory;
    void* m_Area = nullptr;
};

TEST_F(ScnTextureFileListGLTest, WritersListLoadsWithItsFlagsWordsAndFilters) {
    GLuint existing = 0;
    glGenTextures(1, &existing);
    // glGenTextures only reserves a name. The first bind makes it a texture object, without which
    // the final glIsTexture check would give GL_FALSE.
    glBindTexture(GL_TEXTURE_2D, existing);
    NlTextureFileSpec kept = Entry(SCN_TEXFILE_EXISTS, "", 3, 1, 7, 9);
    kept.texture = existing;
    // The first two entries ask for the words 11 and 12 so the flags show: without a flag both
    // give way to the upload's size, with KEEP_FIRST the 11 survives. The last entry asks for
    // filter code 12, which would minify with GL_LINEAR, but SCN_TEXFILE_FILTER_0 makes it code 0,
    // GL_NEAREST.
    ListFile file({Entry(0, "red.dds", 1, 1, 11, 12), Entry(SCN_TEXFILE_KEEP_FIRST, "mips.dds", 5, 0, 11, 12), kept,
                   Entry(SCN_TEXFILE_FILTER_0 | SCN_TEXFILE_KEEP_SECOND, "red.dds", 12, 1, 3, 40)});
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(scnCheckTextureFileList(file.List(), file.Size()), 4);

    // On the heap, so the test can destroy the list while the GL context is still there to be
    // asked about its textures.
    auto* list = new ScnTextureFileList;
    ASSERT_EQ(list->Load(file.List(), file.Size()), 0);
    EXPECT_EQ(list->GetLoadedCount(), 4);
    XggldTexList* textures = list->GetTextureList();
    ASSERT_NE(textures, nullptr);
    ASSERT_EQ(textures->count, 4);
    const XggldTexEntry* e = textures->Entries();
    struct Expected {
        uint32_t first, second;
        GLint min, mag;
    };
    const Expected expected[] = {
        {8, 4, GL_LINEAR, GL_LINEAR},                   // the upload's width and height
        {11, 16, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST},  // first word kept
        {7, 9, -1, -1},                                 // taken over, filters untouched
        {8, 40, GL_NEAREST, GL_LINEAR},                 // filter code 0, second word kept
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(e[i].name, 0u);
        EXPECT_EQ(e[i].words[0], expected[i].first);
        EXPECT_EQ(e[i].words[1], expected[i].second);
        EXPECT_EQ(e[i].words[2], 0u);
        // A negative filter marks the entry that was taken over, whose filters are not compared.
        if (expected[i].min < 0) continue;
        EXPECT_EQ(TextureParameter(e[i].name, GL_TEXTURE_MIN_FILTER), expected[i].min);
        EXPECT_EQ(TextureParameter(e[i].name, GL_TEXTURE_MAG_FILTER), expected[i].mag);
    }
    EXPECT_EQ(e[2].name, existing);
    // Two entries naming the same file get a texture each; they do not share one.
    EXPECT_NE(e[0].name, e[3].name);

    // The first texture holds the file's pixels.
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    glBindTexture(GL_TEXTURE_2D, e[0].name);
    // Read back as RGBA, red is byte 0 of each pixel although the file is ARGB8888. The image has
    // 32 pixels, so pixel 31, at byte 124, is the last.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[4 * 31 + 0], 255);

    // A second load is refused; deleting the list deletes only what it made.
    EXPECT_EQ(list->Load(file.List(), file.Size()), -1);
    // Copied out first, because e is not to be read once the list is deleted.
    const uint32_t made = e[0].name;
    delete list;
    EXPECT_EQ(glIsTexture(made), GL_FALSE);
    EXPECT_EQ(glIsTexture(existing), GL_TRUE);
    glDeleteTextures(1, &existing);
}

// Loads one file 16 times, with the filter code equal to the entry's index. Codes 0 to 5 have no
// anisotropy; 6 to 14 go in threes with 2, 4 and 8. Code 10 is the second of the group starting at
// 9, so it gives GL_LINEAR_MIPMAP_NEAREST with anisotropy 4. Code 15 gives the same as code 0.
TEST_F(ScnTextureFileListGLTest, FilterCodesGiveTheirMinifyingFilterAndAnisotropy) {
    const GLint kMin[16] = {GL_NEAREST,
                            GL_LINEAR,
                            GL_NEAREST_MIPMAP_NEAREST,
                            GL_NEAREST_MIPMAP_LINEAR,
                            GL_LINEAR_MIPMAP_NEAREST,
                            GL_LINEAR_MIPMAP_LINEAR,
                            GL_LINEAR,
                            GL_LINEAR_MIPMAP_NEAREST,
                            GL_LINEAR_MIPMAP_LINEAR,
                            GL_LINEAR,
                            GL_LINEAR_MIPMAP_NEAREST,
                            GL_LINEAR_MIPMAP_LINEAR,
                            GL_LINEAR,
                            GL_LINEAR_MIPMAP_NEAREST,
                            GL_LINEAR_MIPMAP_LINEAR,
                            GL_NEAREST};
    const float kAnisotropy[16] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 1};
    std::vector<NlTextureFileSpec> entries;
    for (uint16_t code = 0; code < 16; ++code) entries.push_back(Entry(0, "mips.dds", code, 1));
    ListFile file(entries);
    ASSERT_TRUE(file.Open());
    ScnTextureFileList list;
    ASSERT_EQ(list.Load(file.List(), file.Size()), 0);
    GLfloat most = 0;
    // Without the anisotropy extension this query raises a GL error and leaves most at 0.
    // glGetError also clears that error. A limit below 8 skips the check as well, since codes 12
    // to 14 ask for 8.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    const bool anisotropic = glGetError() == GL_NO_ERROR && most >= 8.0f;
    for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        const uint32_t name = list.GetTextureList()->Entries()[code].name;
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), kMin[code]);
        if (!anisotropic) continue;
        GLfloat value = 0;
        // Reads the texture that TextureParameter has just bound.
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &value);
        EXPECT_EQ(value, kAnisotropy[code]);
    }
}

// The bad file sits between two good ones: the entry before it stays loaded, and the one after it
// keeps name 0 although its file exists. Load returns -1, yet the partly filled list can still be
// read.
TEST_F(ScnTextureFileListGLTest, LoadingStopsAtTheFirstBadFile) {
    struct Case {
        const char* name;
        const char* bad;
        const char* printed;
    };
    const Case cases[] = {
        {"missing file", "absent.dds", "cannot read"},
        {"not a DDS file", "text.dds", "not a DDS texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFile file({Entry(0, "red.dds", 1, 1), Entry(0, c.bad, 1, 1), Entry(0, "red.dds", 1, 1)});
        ASSERT_TRUE(file.Open());
        ScnTextureFileList list;
        testing::internal::CaptureStderr();
        EXPECT_EQ(list.Load(file.List(), file.Size()), -1);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.bad), std::string::npos) << printed;
        EXPECT_EQ(list.GetLoadedCount(), 1);
        ASSERT_NE(list.GetTextureList(), nullptr);
        EXPECT_NE(list.GetTextureList()->Entries()[0].name, 0u);
        EXPECT_EQ(list.GetTextureList()->Entries()[1].name, 0u);
        EXPECT_EQ(list.GetTextureList()->Entries()[2].name, 0u);
    }
}

TEST_F(ScnTextureFileListGLTest, ListsThatRunPastTheirChunkAreRefused) {
    // Two entries: the header (8), entries (2 x 20), then "red.dds\0" and
    // "mips.dds\0".
    const std::vector<NlTextureFileSpec> entries = {Entry(0, "red.dds", 1, 1), Entry(0, "mips.dds", 1, 1)};
    struct Case {
        const char* name;
        uint32_t at, value;  // a word patched before the file is opened (value 0: none)
        bool pointer;        // value is a byte of the list the word points at
        size_t cut;          // bytes taken off the list's size
    };
    // The count is at byte 0, the entries pointer at 4 and the first entry's name pointer at 12. A
    // count of 100 needs 8 + 100 x 20 = 2008 bytes of 80. Entries moved to 48 would end at 88. The
    // cuts leave 60 bytes, inside the name at 56 to 65, and 46, inside the second entry at 28 to
    // 48.
    const Case cases[] = {
        {"count past the chunk", 0, 100, false, 0},
        {"count that would wrap", 0, 0xFFFFFFFFu, false, 0},
        {"entries over the names", 4, 48, true, 0},
        {"entries off their alignment", 4, 10, true, 0},
        {"name pointer behind the chunk", 8 + 4, 80, true, 0},
        {"list cut inside the last name", 0, 0, false, 16 + 4},
        {"list cut inside the entries", 0, 0, false, 64 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFile file(entries);
        if (c.pointer) {
            file.PatchPointer(c.at, c.value);
        } else if (c.value != 0) {
            file.Patch(c.at, c.value);
        }
        // Opening must still succeed with the damaged word, so that the refusal below comes from
        // the list check and not from the file reader.
        ASSERT_TRUE(file.Open());
        // The names end at 8 + 40 + 8 + 9 = 65 and the chunk runs on to 80. The offsets and cuts
        // in the table hold for this size only.
        ASSERT_EQ(file.Size(), 80u);
        testing::internal::CaptureStderr();
        EXPECT_EQ(scnCheckTextureFileList(file.List(), file.Size() - c.cut), -1);
        ScnTextureFileList list;
        EXPECT_EQ(list.Load(file.List(), file.Size() - c.cut), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("texture list"), std::string::npos);
        // Unlike a bad file, a refused list leaves no texture list at all.
        EXPECT_EQ(list.GetTextureList(), nullptr);
        EXPECT_EQ(list.GetLoadedCount(), 0);
    }
    // The same list whole, and an empty one, pass.
    ListFile whole(entries);
    ASSERT_TRUE(whole.Open());
    EXPECT_EQ(scnCheckTextureFileList(whole.List(), whole.Size()), 2);
    ListFile empty({});
    ASSERT_TRUE(empty.Open());
    ScnTextureFileList none;
    EXPECT_EQ(none.Load(empty.List(), empty.Size()), 0);
    // An empty list loads into a texture list with no entries, not into a null one.
    EXPECT_EQ(none.GetTextureList()->count, 0);
}

}  // namespace
