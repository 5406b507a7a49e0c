// Chunks, the chunk archive "KOCA", the handler registry and pointer-offset
// lists, with fixtures from the tools/ writers.
#include "framework/ko_chunk.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_ptr32.h"
#include "tests/support/temp_dirs.h"
#include "tools/koca_writer.h"

namespace {

// A copy of some bytes in a low-region block, as a file load gives.
class HeapBlock {
public:
    // Relocation writes block addresses into 32-bit words, so test data has to sit in a low-region
    // block and not in the vector's own memory. An empty input still allocates one byte, and the
    // copy is skipped because an empty vector may have a null data pointer.
    explicit HeapBlock(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size != 0 ? m_Size : 1, 0));
        if (m_Size != 0) std::memcpy(m_Data, bytes.data(), m_Size);
    }
    ~HeapBlock() { KoHeapFree(m_Data, 0); }
    // The destructor frees m_Data, so a copied HeapBlock would free the same memory twice.
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;

    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_Data, m_Data + m_Size); }

private:
    uint8_t* m_Data;
    size_t m_Size;
};

std::vector<uint8_t> Chunk(const char* tag4, const char* text) {
    // The terminating zero is not passed on. "data" therefore gives a 20-byte chunk, a 16-byte
    // header and 4 bytes of text.
    return ToolMakeChunk(tag4, text, static_cast<uint32_t>(std::strlen(text)));
}

std::vector<uint8_t> Build(KoChunkArchiveWriter& writer) {
    std::vector<uint8_t> bytes;
    // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a
    // failed build the test goes on with whatever is in bytes.
    EXPECT_TRUE(ToolBuildArchive(writer, &bytes));
    return bytes;
}

// Header data, list 0 {TEXA, empty, MDLA}, list 1 empty, list 2 {TEXA}.
std::vector<uint8_t> SampleArchive() {
    // The eight bytes of header data bring the header to 24. The texts are padded to multiples of
    // 4, so the chunks take 32, 24 and 32 bytes and start at 72, 104 and 128. The archive proper
    // ends at 160, and its 16-byte end chunk makes 176 in all.
    KoChunkArchiveWriter writer;
    const uint32_t header[2] = {0xCAFE0001u, 7};
    writer.SetHeaderData(header, sizeof header);
    writer.AddChunk(Chunk("TEXA", "first texture").data(), 0);
    // A null chunk takes a place in its list, so "model" is entry 2 of list 0 and not entry 1.
    writer.AddChunk(nullptr, 0);
    writer.AddChunk(Chunk("MDLA", "model").data(), 0);
    // Naming list 2 without ever filling list 1 is what makes list 1 exist with no entries.
    writer.AddChunk(Chunk("TEXA", "second texture").data(), 2);
    return Build(writer);
}

std::string ChunkText(const void* chunk) {
    // The data size bounds the scan because a text that fills its data, such as "data" with 4
    // bytes, has no zero behind it. Shorter texts end at the first zero.
    const char* data = static_cast<const char*>(chunk) + KoChunkGetHeaderSize(chunk);
    return std::string(data, strnlen(data, KoChunkGetDataSize(chunk)));
}

// Handler calls seen by the recording handlers.
struct Call {
    // 'I' is the initializer, 'R' the releaser and 'C' the address clearer. 'O' marks OtherInit,
    // so a test can tell which of two handlers with the same tag was run.
    char kind;
    void* chunk;
    KoChunkUtility* registry;
    void* argument1;
    void* argument2;
};
// The handlers are plain functions with no object of their own, so they log here. The log is
// shared by the tests of this process, which is why the fixture empties it before each one.
std::vector<Call> g_Calls;

int RecordInit(void* c, KoChunkUtility* r, void* a1, void* a2) {
    g_Calls.push_back({'I', c, r, a1, a2});
    return 1;
}
int RecordRelease(void* c, KoChunkUtility* r, void* a1, void* a2) {
    g_Calls.push_back({'R', c, r, a1, a2});
    return 1;
}
int RecordClear(void* c, KoChunkUtility* r, void* a1, void* a2) {
    g_Calls.push_back({'C', c, r, a1, a2});
    return 1;
}
int OtherInit(void* c, KoChunkUtility* r, void* a1, void* a2) {
    g_Calls.push_back({'O', c, r, a1, a2});
    return 1;
}

const KoChunkHandler kTexHandler = {KoChunkTagValue("TEXA"), RecordInit, RecordRelease, RecordClear};

class ChunkTest : public testing::Test {
protected:
    void SetUp() override { g_Calls.clear(); }
};

// --- Archive round trip ----------------------------------------------------

TEST_F(ChunkTest, ArchiveSavedLoadedRelocatedReadAndWrittenBackByteIdentical) {
    // The bytes in written are the reference for the whole trip: the archive is saved, loaded,
    // relocated, read, unrelocated and saved again, and it must match them at the end.
    const std::vector<uint8_t> written = SampleArchive();
    testkit::TempDirs dirs;
    const std::string path = dirs.Fs() + "/sample.koca";
    ASSERT_TRUE(testkit::WriteFile(path, std::string(written.begin(), written.end())));

    std::string file;
    ASSERT_TRUE(testkit::ReadFile(path, &file));
    HeapBlock archive(std::vector<uint8_t>(file.begin(), file.end()));
    ASSERT_EQ(KoChunkArchiveCheck(archive.Data(), archive.Size()), 1);
    // The buffer starts with text so that the empty string expected below proves that a successful
    // check writes to it.
    char why[64] = "stale";
    ASSERT_EQ(KoChunkArchiveCheckWhy(archive.Data(), archive.Size(), why, sizeof why), 1);
    EXPECT_STREQ(why, "");  // sound: nothing to say

    KoChunkUtility registry;
    registry.Register(&kTexHandler);
    // From here on the pointer words in the block hold addresses instead of offsets, and the flag
    // in the archive's header records that. Only TEXA has a handler, so the MDLA chunk passes
    // without a call.
    ASSERT_EQ(KoChunkArchiveRelocate(archive.Data(), &registry), 1);
    EXPECT_EQ(KoChunkGetFlags(archive.Data()), KO_CHUNK_ARCHIVE_RELOCATED);

    EXPECT_EQ(KoChunkArchiveGetListCount(archive.Data()), 3u);
    EXPECT_EQ(KoChunkArchiveGetChunkCount(archive.Data(), 0), 3u);
    EXPECT_EQ(KoChunkArchiveGetChunkCount(archive.Data(), 1), 0u);
    EXPECT_EQ(KoChunkArchiveGetChunkCount(archive.Data(), 2), 1u);
    EXPECT_EQ(KoChunkArchiveGetTotalChunkCount(archive.Data()), 4u);

    void* tex0 = KoChunkArchiveGetChunk(archive.Data(), 0, 0);
    void* mdl = KoChunkArchiveGetChunk(archive.Data(), 0, 2);
    void* tex1 = KoChunkArchiveGetChunk(archive.Data(), 2, 0);
    ASSERT_NE(tex0, nullptr);
    ASSERT_NE(mdl, nullptr);
    ASSERT_NE(tex1, nullptr);
    EXPECT_EQ(KoChunkArchiveGetChunk(archive.Data(), 0, 1), nullptr);  // empty entry
    EXPECT_EQ(ChunkText(tex0), "first texture");
    EXPECT_EQ(ChunkText(mdl), "model");
    EXPECT_EQ(ChunkText(tex1), "second texture");
    // The chunks lie inside the block, where the stored offsets said.
    EXPECT_EQ(static_cast<uint8_t*>(tex0), archive.Data() + KoChunkLoad32(written.data() + 24 + 8 + 3 * 8));
    // The empty list keeps its array offset 0.
    EXPECT_EQ(KoChunkLoad32(archive.Data() + 24 + 8 + 8), 0u);

    // Initializer of every TEXA chunk, in list order, with null arguments.
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].kind, 'I');
    EXPECT_EQ(g_Calls[0].chunk, tex0);
    EXPECT_EQ(g_Calls[0].registry, &registry);
    EXPECT_EQ(g_Calls[0].argument1, nullptr);
    EXPECT_EQ(g_Calls[1].chunk, tex1);

    // The chunks follow each other up to the archive's end chunk, so tag
    // searches walk them as a chain.
    EXPECT_EQ(KoChunkFind(tex0, KoChunkTagValue("MDLA"), 0), mdl);
    // The index counts from 0, so 1 asks for the second TEXA. There are two, which is why index 2
    // finds nothing below.
    EXPECT_EQ(KoChunkFindNth(tex0, KoChunkTagValue("TEXA"), 1, 0), tex1);
    EXPECT_EQ(KoChunkFindInChain(tex0, KoChunkTagValue("TEXA"), 1), tex1);
    EXPECT_EQ(KoChunkFindInChain(tex0, KoChunkTagValue("TEXA"), 2), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(KoChunkFind(tex0, KO_CHUNK_TAG_EOFC, 0)),
              archive.Data() + archive.Size() - KO_CHUNK_HEADER_SIZE);

    // Relocating again changes nothing and calls no handler.
    const std::vector<uint8_t> relocated = archive.Bytes();
    g_Calls.clear();
    EXPECT_EQ(KoChunkArchiveRelocate(archive.Data(), &registry), 1);
    EXPECT_EQ(archive.Bytes(), relocated);
    EXPECT_TRUE(g_Calls.empty());

    // The address clearers run for the same two TEXA chunks as the initializers did, and in the
    // same order. Afterwards the words hold offsets again and the flag is gone, or the comparison
    // with written would fail.
    ASSERT_EQ(KoChunkArchiveUnrelocate(archive.Data(), &registry), 1);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].kind, 'C');
    EXPECT_EQ(g_Calls[0].chunk, tex0);  // called while the addresses were still absolute
    EXPECT_EQ(archive.Bytes(), written);

    // Unrelocating a stored archive changes nothing; written back, the file is the same.
    EXPECT_EQ(KoChunkArchiveUnrelocate(archive.Data(), &registry), 1);
    const std::string back = dirs.Fs() + "/back.koca";
    ASSERT_TRUE(testkit::WriteFile(back, std::string(archive.Data(), archive.Data() + archive.Size())));
    std::string backFile;
    ASSERT_TRUE(testkit::ReadFile(back, &backFile));
    EXPECT_EQ(backFile, file);
}

TEST_F(ChunkTest, ReleaseCallsTheReleaserOfEveryChunk) {
    HeapBlock archive(SampleArchive());
    KoChunkUtility registry;
    registry.Register(&kTexHandler);
    // Relocating without a registry keeps the log empty, so the two calls counted below can only
    // come from the release.
    ASSERT_EQ(KoChunkArchiveRelocate(archive.Data(), nullptr), 1);
    EXPECT_TRUE(g_Calls.empty());  // no registry, no handlers
    EXPECT_EQ(KoChunkArchiveRelease(archive.Data(), &registry), 1);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].kind, 'R');
    // The lookup still works here, so releasing runs the handlers but leaves the archive relocated
    // and its block in place.
    EXPECT_EQ(g_Calls[1].chunk, KoChunkArchiveGetChunk(archive.Data(), 2, 0));
    EXPECT_EQ(KoChunkArchiveRelease(archive.Data(), nullptr), 1);
    EXPECT_EQ(KoChunkArchiveRelease(nullptr, &registry), 0);
}

TEST_F(ChunkTest, NestedArchivesFollowTheirParentWithTheArchiveHandler) {
    // The inner archive is added to the outer one as an ordinary chunk. Its own pointer words
    // count from its own start, so it needs a relocation of its own once the outer archive is in
    // memory.
    KoChunkArchiveWriter inner;
    inner.AddChunk(Chunk("TEXA", "inner").data(), 0);
    const std::vector<uint8_t> innerBytes = Build(inner);
    KoChunkArchiveWriter outer;
    outer.AddChunk(Chunk("MDLA", "outer").data(), 0);
    outer.AddChunk(innerBytes.data(), 1);  // without its end chunk
    const std::vector<uint8_t> stored = Build(outer);

    HeapBlock archive(stored);
    ASSERT_EQ(KoChunkArchiveCheck(archive.Data(), archive.Size()), 1);
    KoChunkUtility registry;
    // This handler carries relocation into chunks that are themselves archives. It gets the same
    // registry, which is how kTexHandler reaches the TEXA inside the nested one.
    registry.Register(KoChunkArchiveGetHandler());
    registry.Register(&kTexHandler);
    ASSERT_EQ(KoChunkArchiveRelocate(archive.Data(), &registry), 1);

    void* nested = KoChunkArchiveGetChunk(archive.Data(), 1, 0);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(KoChunkGetTag(nested), KO_CHUNK_TAG_KOCA);
    EXPECT_EQ(KoChunkGetFlags(nested), KO_CHUNK_ARCHIVE_RELOCATED);
    void* leaf = KoChunkArchiveGetChunk(nested, 0, 0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ChunkText(leaf), "inner");
    ASSERT_EQ(g_Calls.size(), 1u);  // the nested archive's TEXA, through its parent
    EXPECT_EQ(g_Calls[0].chunk, leaf);

    ASSERT_EQ(KoChunkArchiveUnrelocate(archive.Data(), &registry), 1);
    // Byte equality also covers the nested archive: its words and its relocated flag must have
    // been turned back as well.
    EXPECT_EQ(archive.Bytes(), stored);
}

// --- Bad archives ----------------------------------------------------------

// Runs the check on a damaged copy. Returns the check's result; the check's
// message is kept in *message. The silent check agrees: the same result,
// nothing printed, and the printed message's text in its buffer.
int CheckDamaged(const std::vector<uint8_t>& bytes, size_t size, std::string* message) {
    // The block holds all the bytes even when size is smaller, so the check has to judge by the
    // size it is given and not by what happens to follow in memory.
    HeapBlock archive(bytes);
    testing::internal::CaptureStderr();
    const int result = KoChunkArchiveCheck(archive.Data(), size);
    *message = testing::internal::GetCapturedStderr();
    char why[256];
    // The filler makes a buffer that was never written differ from any real message.
    std::memset(why, 'x', sizeof why);
    testing::internal::CaptureStderr();
    EXPECT_EQ(KoChunkArchiveCheckWhy(archive.Data(), size, why, sizeof why), result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Searching for an empty string succeeds in every message, so the next line proves something
    // only when the text is not empty.
    EXPECT_NE(why[0], '\0');
    EXPECT_NE(message->find(why), std::string::npos) << "printed: " << *message << "kept: " << why;
    return result;
}

TEST_F(ChunkTest, EveryTruncationIsRefusedWithAMessage) {
    const std::vector<uint8_t> bytes = SampleArchive();
    // The sizes run from 0 to 175. At 160 the archive itself is complete and only the end chunk is
    // cut off, and that must be refused too.
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::string message;
        EXPECT_EQ(CheckDamaged(bytes, size, &message), 0) << size;
        EXPECT_NE(message.find("KOCA: "), std::string::npos) << size;
    }
}

TEST_F(ChunkTest, DamagedTablesAreRefusedByCheckAndRelocation) {
    const std::vector<uint8_t> good = SampleArchive();
    // Layout of the sample: H = 24, three lists at 32, pointer words at 56
    // (four), first chunk at 72.
    const size_t table = 24, lists = 32, words = 56;
    const uint32_t first = KoChunkLoad32(good.data() + words);
    ASSERT_EQ(first, 72u);
    ASSERT_EQ(KoChunkGetDataSize(good.data()), 136u);
    // Each case overwrites one word, or two. The overflow cases pick values that wrap to 0 in 32
    // bits: 0x20000000 lists of 8 bytes, and 0xFFFFFFFF entries plus the one in list 2. In the
    // header size cases both words change so that their sum stays 160, as in 8 + 152 and 26 + 134.
    // This way the header size is what gets refused, and not a missing end chunk.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        const char* expect;
        size_t at2 = 0;  // a second word to set when nonzero
        uint32_t value2 = 0;
    } cases[] = {
        {"chunk offset outside the archive", words, 0x100000, "misplaced"},
        {"chunk offset not aligned", words, first + 2, "misplaced"},
        {"chunk inside the tables", words, lists, "misplaced"},
        {"chunks overlapping", words + 8, first + 8, "misplaced"},
        {"chunk size past the end", first + 4, 0xFFFFFF00u, "runs past"},
        {"chunk header size below 16", first + 8, 0, "header of 0 bytes"},
        {"list count overflows 32 bits", table, 0x20000000u, "lists do not fit"},
        {"list count past the end", table, 1000, "lists do not fit"},
        {"entry counts overflow 32 bits", lists + 4, 0xFFFFFFFFu, "entries do not fit"},
        {"list array outside the arrays", lists, 4, "outside the pointer arrays"},
        {"list array past the arrays", lists + 16, words + 16, "outside the pointer arrays"},
        {"entries without an array", lists + 12, 1, "outside the pointer arrays"},
        // The data size moves with the header size so the end chunk stays put.
        {"header size below 16", 8, 8, "header size", 4, 136 + 16},
        {"header size not a multiple of 4", 8, 26, "header size", 4, 136 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        KoChunkStore32(bad.data() + c.at, c.value);
        // Offset 0 can stand for "no second word" because the word there is the tag, which no case
        // uses as its second target.
        if (c.at2 != 0) KoChunkStore32(bad.data() + c.at2, c.value2);
        std::string message;
        EXPECT_EQ(CheckDamaged(bad, bad.size(), &message), 0);
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;

        // Relocation checks the same tables against the archive's own size
        // and leaves a refused archive untouched.
        HeapBlock archive(bad);
        testing::internal::CaptureStderr();
        // Relocation is given no size, so all it has to go by is the archive's own header. It must
        // find the damage before it changes the first word, which the byte comparison below
        // confirms.
        const int relocated = KoChunkArchiveRelocate(archive.Data(), nullptr);
        const std::string relocateMessage = testing::internal::GetCapturedStderr();
        EXPECT_EQ(relocated, 0);
        EXPECT_NE(relocateMessage.find(c.expect), std::string::npos) << relocateMessage;
        EXPECT_EQ(archive.Bytes(), bad);
    }
}

TEST_F(ChunkTest, StoredArchiveMarkedRelocatedOrWithoutEndIsRefused) {
    const std::vector<uint8_t> good = SampleArchive();
    std::string message;

    std::vector<uint8_t> marked = good;
    // The 16-bit flags are at offset 12. The mark says that the words hold addresses, but a stored
    // archive holds offsets, and relocating it would return early and leave them as they are.
    KoChunkStore16(marked.data() + 12, KO_CHUNK_ARCHIVE_RELOCATED);
    EXPECT_EQ(CheckDamaged(marked, marked.size(), &message), 0);
    EXPECT_NE(message.find("marked relocated"), std::string::npos);

    std::vector<uint8_t> noEnd = good;
    // The end chunk is the last 16 bytes, and its tag comes first. Overwriting just the tag keeps
    // all sizes right, so the tag alone decides.
    std::memcpy(noEnd.data() + noEnd.size() - 16, "XXXX", 4);
    EXPECT_EQ(CheckDamaged(noEnd, noEnd.size(), &message), 0);
    EXPECT_NE(message.find("end chunk missing"), std::string::npos);

    std::vector<uint8_t> other = good;
    std::memcpy(other.data(), "KOCB", 4);
    EXPECT_EQ(CheckDamaged(other, other.size(), &message), 0);
    EXPECT_NE(message.find("not a chunk archive"), std::string::npos);
    HeapBlock block(other);
    // Both directions look at the tag first, so a block that is not a KOCA archive gives 0 instead
    // of having its words changed.
    EXPECT_EQ(KoChunkArchiveRelocate(block.Data(), nullptr), 0);
    EXPECT_EQ(KoChunkArchiveUnrelocate(block.Data(), nullptr), 0);
    EXPECT_EQ(KoChunkArchiveRelocate(nullptr, nullptr), 0);
    EXPECT_EQ(KoChunkArchiveCheck(nullptr, 100), 0);
}

TEST_F(ChunkTest, NestedArchiveDamageIsFoundByTheCheck) {
    KoChunkArchiveWriter inner;
    inner.AddChunk(Chunk("TEXA", "inner").data(), 0);
    std::vector<uint8_t> innerBytes = Build(inner);
    // The inner archive has no header data, so its header is 16 bytes and its first list record is
    // at 24.
    KoChunkStore32(innerBytes.data() + 16 + 8, 0x7FFFFFF0u);  // its list 0's array far outside
    KoChunkArchiveWriter outer;
    outer.AddChunk(innerBytes.data(), 0);
    // The outer archive's own tables are sound. The check can find the fault only by going into
    // the nested chunk.
    const std::vector<uint8_t> outerBytes = Build(outer);
    std::string message;
    EXPECT_EQ(CheckDamaged(outerBytes, outerBytes.size(), &message), 0);
    EXPECT_NE(message.find("outside the pointer arrays"), std::string::npos);

    // Archives nested seventeen deep.
    std::vector<uint8_t> bytes = Chunk("TEXA", "leaf");
    // Eighteen rounds give an outermost archive with seventeen more inside it, one beyond the
    // limit of 16.
    for (int depth = 0; depth < 18; ++depth) {
        KoChunkArchiveWriter level;
        level.AddChunk(bytes.data(), 0);
        // Build finishes before the assignment replaces bytes, so the vector given to AddChunk is
        // still alive while the level is built.
        bytes = Build(level);
    }
    EXPECT_EQ(CheckDamaged(bytes, bytes.size(), &message), 0);
    EXPECT_NE(message.find("nested more than 16 deep"), std::string::npos);
}

// --- Dumps -----------------------------------------------------------------

TEST_F(ChunkTest, ArchiveDumpListsTagsFivePerLineAndTheSizes) {
    // Seven entries in list 0 force a second line after the fifth. The null entry shows as [----]
    // and counts towards the five, and using list 2 leaves list 1 empty in between.
    KoChunkArchiveWriter writer;
    for (const char* tag : {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE"}) writer.AddChunk(Chunk(tag, tag).data(), 0);
    writer.AddChunk(nullptr, 0);
    writer.AddChunk(Chunk("GGGG", "GGGG").data(), 0);
    writer.AddChunk(Chunk("ZZZZ", "ZZZZ").data(), 2);
    HeapBlock archive(Build(writer));
    // The data size is 8 + 3 * 8 bytes of tables, 8 pointer words of 4 bytes and 7 chunks of 20
    // bytes: 32 + 32 + 140 = 204. With the 16-byte header and the 16-byte end chunk the total is
    // 236.
    const std::string expected =
        "//***** KOCA Informations. *****//\n"
        "List No.000(  7) : [AAAA] [BBBB] [CCCC] [DDDD] [EEEE] \n"
        "                   [----] [GGGG] \n"
        "List No.001(  0) : \n"
        "List No.002(  1) : [ZZZZ] \n"
        "\nSize\n"
        "  Header : 16\n"
        "  Data   : 204\n"
        "  EOFC   : 16\n"
        "  Total  : 236\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(KoChunkArchiveDump(archive.Data()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    // The same once relocated.
    ASSERT_EQ(KoChunkArchiveRelocate(archive.Data(), nullptr), 1);
    testing::internal::CaptureStdout();
    KoChunkArchiveDump(archive.Data());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(KoChunkArchiveDump(nullptr), 0);
}

TEST_F(ChunkTest, ArchiveDumpWithoutEndChunkSaysNone) {
    KoChunkArchiveWriter writer;
    writer.AddChunk(Chunk("AAAA", "AAAA").data(), 0);
    std::vector<uint8_t> bytes = Build(writer);
    // Only the tag changes, so 16 bytes still follow the archive but no longer count as its end
    // chunk. The expected total is therefore 16 less than the buffer.
    std::memcpy(bytes.data() + bytes.size() - 16, "NONE", 4);
    HeapBlock archive(bytes);
    testing::internal::CaptureStdout();
    KoChunkArchiveDump(archive.Data());
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("  EOFC   : none\n  Total  : " + std::to_string(bytes.size() - 16) + "\n"), std::string::npos)
        << text;
}

TEST_F(ChunkTest, RegistryDumpShowsTagBytesInMemoryOrder) {
    KoChunkUtility registry;
    registry.Register(KoChunkArchiveGetHandler());
    const KoChunkHandler initOnly = {KoChunkTagValue("TEXA"), RecordInit, nullptr, nullptr};
    registry.Register(&initOnly);
    testing::internal::CaptureStdout();
    registry.Dump();
    // The EOFC entry was not registered here: a new registry already has it, with no functions.
    // KOCA and TEXA fall into the same one of the five lists and print in the order of
    // registration. The tags print back to front, EOFC as CFOE, although a chunk in memory starts
    // with the E.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "//***** KoChunkUtility Debug Informations. *****//\n"
              "Hash list No.0\n"
              "\tTag         : CFOE\n"
              "\tInitializer : Not found\n"
              "\tReleaser    : Not found\n"
              "\tClrAdrInfo  : Not found\n"
              "\n"
              "Hash list No.1\n"
              "\tTag         : ACOK\n"
              "\tInitializer : Exist\n"
              "\tReleaser    : Exist\n"
              "\tClrAdrInfo  : Exist\n"
              "\n"
              "\tTag         : AXET\n"
              "\tInitializer : Exist\n"
              "\tReleaser    : Not found\n"
              "\tClrAdrInfo  : Not found\n"
              "\n"
              "Hash list No.2\n"
              "Hash list No.3\n"
              "Hash list No.4\n");
}

// --- Registry --------------------------------------------------------------

TEST_F(ChunkTest, RegistryKeepsDuplicatesAndFindsTheFirstRegistered) {
    KoChunkUtility registry;
    // The start value -1 is no list number, so the 0 expected below must have been written by
    // Find.
    int bucket = -1;
    const KoChunkHandler* end = registry.Find(KO_CHUNK_TAG_EOFC, &bucket);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(bucket, 0);
    EXPECT_EQ(end->initializer, nullptr);

    const KoChunkHandler second = {KoChunkTagValue("TEXA"), OtherInit, nullptr, nullptr};
    // Registering a tag twice is not an error and replaces nothing. The earlier entry hides the
    // later one until it is unregistered.
    EXPECT_EQ(registry.Register(&kTexHandler), 1);
    EXPECT_EQ(registry.Register(&second), 1);
    EXPECT_EQ(registry.Register(nullptr), 0);
    const KoChunkHandler* found = registry.Find(KoChunkTagValue("TEXA"), &bucket);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->initializer, RecordInit);
    EXPECT_EQ(bucket, 1);

    std::vector<uint8_t> chunk = Chunk("TEXA", "x");
    int a1 = 0, a2 = 0;
    EXPECT_EQ(registry.Initialize(chunk.data(), &a1, &a2), 1);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].kind, 'I');
    EXPECT_EQ(g_Calls[0].argument1, &a1);
    EXPECT_EQ(g_Calls[0].argument2, &a2);

    // Unregister removes the first; the second then answers.
    EXPECT_EQ(registry.Unregister(KoChunkTagValue("TEXA")), 1);
    EXPECT_EQ(registry.Find(KoChunkTagValue("TEXA"), nullptr)->initializer, OtherInit);
    EXPECT_EQ(registry.Unregister(KoChunkTagValue("TEXA")), 1);
    EXPECT_EQ(registry.Unregister(KoChunkTagValue("TEXA")), 0);
    EXPECT_EQ(registry.Find(KoChunkTagValue("TEXA"), nullptr), nullptr);

    // Unknown tags and missing handlers are no error; a null chunk is.
    std::vector<uint8_t> other = Chunk("ZZZZ", "y");
    g_Calls.clear();
    // The result tells whether there was a chunk to work on, not whether a handler ran. ZZZZ has
    // no handler and still gives 1.
    EXPECT_EQ(registry.Release(other.data(), nullptr, nullptr), 1);
    EXPECT_EQ(registry.ClearAddress(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(g_Calls.empty());

    // Clear drops the built-in EOFC entry too, so a cleared registry is not the same as a new one.
    registry.Clear();
    EXPECT_EQ(registry.Find(KO_CHUNK_TAG_EOFC, nullptr), nullptr);
}

// --- Chains ----------------------------------------------------------------

// A chain "AAAA" "TEXA" "BBBB" "TEXA" + end, each chunk 20 bytes.
std::vector<uint8_t> SampleChain() {
    // The four chunks start at 0, 20, 40 and 60 and the end chunk at 80, for 96 bytes in all. The
    // tests below use these offsets directly.
    std::vector<uint8_t> chain;
    for (const char* tag : {"AAAA", "TEXA", "BBBB", "TEXA"}) {
        std::vector<uint8_t> chunk = Chunk(tag, "data");
        chain.insert(chain.end(), chunk.begin(), chunk.end());
    }
    // The room is made before the end chunk's address is taken, because resize may move the
    // vector's memory.
    chain.resize(chain.size() + 16);
    KoChunkWriteEnd(chain.data() + chain.size() - 16);
    return chain;
}

TEST_F(ChunkTest, ChainSearchesStopAtTheEndOrTheLimit) {
    std::vector<uint8_t> chain = SampleChain();
    uint8_t* first = chain.data();
    const uint32_t tex = KoChunkTagValue("TEXA");
    EXPECT_EQ(KoChunkNext(first), first + 20);
    EXPECT_EQ(KoChunkNext(nullptr), nullptr);
    EXPECT_EQ(KoChunkIsEnd(first + 80), 1);
    EXPECT_EQ(KoChunkIsEnd(first), 0);
    EXPECT_EQ(KoChunkIsEnd(nullptr), 0);

    EXPECT_EQ(KoChunkFind(first, tex, 0), first + 20);
    EXPECT_EQ(KoChunkFindNth(first, tex, 1, 0), first + 60);
    EXPECT_EQ(KoChunkFindNth(first, tex, 2, 0), nullptr);
    EXPECT_EQ(KoChunkFind(first, KO_CHUNK_TAG_EOFC, 0), first + 80);  // the end chunk can be found
    EXPECT_EQ(KoChunkFind(first, KoChunkTagValue("NONE"), 0), nullptr);
    // With a limit: null once the chunks examined reach it.
    EXPECT_EQ(KoChunkFind(first, tex, 20), nullptr);
    // The limit counts bytes from the first chunk. After AAAA the walk stands at 20, which reaches
    // a limit of 20 but not one of 21. The second TEXA is at 60, so a limit of 60 misses it in the
    // next line.
    EXPECT_EQ(KoChunkFind(first, tex, 21), first + 20);
    EXPECT_EQ(KoChunkFindNth(first, tex, 1, 60), nullptr);
    EXPECT_EQ(KoChunkFind(nullptr, tex, 0), nullptr);

    // The last argument here is an index among the matches, not a byte limit.
    EXPECT_EQ(KoChunkFindInChain(first, tex, 0), first + 20);
    EXPECT_EQ(KoChunkFindInChain(first, KoChunkTagValue("AAAA"), 0), first);  // the first chunk counts
    // KoChunkFind does return the end chunk, as shown above, while this search stops in front of
    // it.
    EXPECT_EQ(KoChunkFindInChain(first, KO_CHUNK_TAG_EOFC, 0), nullptr);
    EXPECT_EQ(KoChunkFindInChain(first + 80, tex, 0), nullptr);
    // The size includes the end chunk: 4 * 20 + 16. A chain that is nothing but its end chunk is
    // 16 bytes, so 0 is left to mean that there is no usable chain.
    EXPECT_EQ(KoChunkChainSize(first), 96u);
    EXPECT_EQ(KoChunkChainSize(first + 80), 16u);
    EXPECT_EQ(KoChunkChainSize(nullptr), 0u);
}

TEST_F(ChunkTest, MalformedChunkEndsEveryWalk) {
    std::vector<uint8_t> chain = SampleChain();
    // With both sizes 0 the chunk at 20 has length 0, and a walk that added it would stay there
    // forever. A byte limit would not help, since the distance would remain 20, so the case with
    // limit 1000 is tested as well.
    KoChunkStore32(chain.data() + 20 + 4, 0);  // TEXA: no data, no header
    KoChunkStore32(chain.data() + 20 + 8, 0);
    uint8_t* first = chain.data();
    EXPECT_EQ(KoChunkFind(first, KoChunkTagValue("BBBB"), 0), nullptr);
    EXPECT_EQ(KoChunkFind(first, KoChunkTagValue("BBBB"), 1000), nullptr);
    EXPECT_EQ(KoChunkNext(first + 20), nullptr);
    EXPECT_EQ(KoChunkFindInChain(first, KoChunkTagValue("BBBB"), 0), nullptr);
    EXPECT_EQ(KoChunkChainSize(first), 0u);
    KoChunkUtility registry;
    // The length of this chain cannot be told, so the move has to refuse it.
    EXPECT_EQ(KoChunkMoveChain(&registry, first + 4, first), 0);
}

TEST_F(ChunkTest, ChainWalksCallHandlersButNotForTheEndChunk) {
    std::vector<uint8_t> chain = SampleChain();
    KoChunkUtility registry;
    registry.Register(&kTexHandler);
    const KoChunkHandler endHandler = {KO_CHUNK_TAG_EOFC, OtherInit, nullptr, nullptr};
    // A new registry already has an EOFC entry without functions, and Find returns the first one
    // registered. Left in place, it would hide endHandler, and the test would pass even if the
    // walks did call handlers for the end chunk.
    registry.Unregister(KO_CHUNK_TAG_EOFC);
    registry.Register(&endHandler);
    int argument = 0;
    EXPECT_EQ(registry.InitializeChain(chain.data(), &argument, nullptr), 1);
    EXPECT_EQ(registry.ReleaseChain(chain.data(), nullptr, nullptr), 1);
    EXPECT_EQ(registry.ClearChain(chain.data(), nullptr, nullptr), 1);
    EXPECT_EQ(registry.InitializeChain(nullptr, nullptr, nullptr), 0);
    // Three walks over two TEXA chunks give six calls. AAAA and BBBB have no handler, and an 'O'
    // in the log would mean that the end chunk was handed over.
    ASSERT_EQ(g_Calls.size(), 6u);
    const std::string kinds = {g_Calls[0].kind, g_Calls[1].kind, g_Calls[2].kind,
                               g_Calls[3].kind, g_Calls[4].kind, g_Calls[5].kind};
    EXPECT_EQ(kinds, "IIRRCC");
    EXPECT_EQ(g_Calls[0].chunk, chain.data() + 20);
    EXPECT_EQ(g_Calls[0].argument1, &argument);
    EXPECT_EQ(g_Calls[1].chunk, chain.data() + 60);
}

TEST_F(ChunkTest, MoveChainCopiesOverlappingAndReinitialisesAtTheDestination) {
    std::vector<uint8_t> chain = SampleChain();
    // The copy is taken before the vector grows, so it holds just the 96 bytes of the chain.
    const std::vector<uint8_t> original = chain;
    // Growing may move the memory, so addresses into the chain are taken only after this line. The
    // destination starts at 40 while the source runs to 96, so 56 bytes overlap and a plain
    // forward copy would overwrite chunks it had not read yet.
    chain.resize(chain.size() + 40, 0);
    KoChunkUtility registry;
    registry.Register(&kTexHandler);
    uint8_t* destination = chain.data() + 40;
    ASSERT_EQ(KoChunkMoveChain(&registry, destination, chain.data()), 1);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), destination));
    // The two clear calls come first and get source addresses, since after the copy the source is
    // partly overwritten. The two initializer calls then get the chunks at their new places.
    ASSERT_EQ(g_Calls.size(), 4u);
    EXPECT_EQ(g_Calls[0].kind, 'C');
    EXPECT_EQ(g_Calls[0].chunk, chain.data() + 20);
    EXPECT_EQ(g_Calls[2].kind, 'I');
    EXPECT_EQ(g_Calls[2].chunk, destination + 20);
    EXPECT_EQ(KoChunkMoveChain(&registry, nullptr, chain.data()), 0);
    // This moves the chain back down, which tests the overlap in the other direction.
    EXPECT_EQ(KoChunkMoveChain(nullptr, chain.data(), destination), 1);  // no registry: copy only
}

TEST_F(ChunkTest, WriteEndMakesTheSixteenByteEndChunk) {
    uint8_t end[16];
    // The filler shows that all 16 bytes are written, including the zeros.
    std::memset(end, 0xAA, sizeof end);
    EXPECT_EQ(KoChunkWriteEnd(end), 1);
    const uint8_t expected[16] = {'E', 'O', 'F', 'C', 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(end, expected, 16), 0);
    EXPECT_EQ(KoChunkWriteEnd(nullptr), 0);
}

// --- Pointer-offset lists --------------------------------------------------

TEST_F(ChunkTest, OffsetListAddsAndSubtractsTheBlockAddress) {
    // Pointer fields at 8, 12 and 24 (entries 0x42 0x41 0x43), holding offsets.
    std::vector<uint8_t> bytes(64, 0);
    KoChunkStore32(bytes.data() + 8, 32);
    KoChunkStore32(bytes.data() + 12, 0);
    // 64 is the size of the block, so this offset points just past its last byte. That is still
    // allowed, while 65 is refused in the last test.
    KoChunkStore32(bytes.data() + 24, 64);
    HeapBlock block(bytes);
    // The first word is the list's length in bytes, itself included. In a one-byte entry the top
    // bits are 01 and the low six bits count the words to step forward: 0x42 goes to 8, 0x41 on to
    // 12 and 0x43 on to 24. The last byte is padding.
    const uint8_t list[8] = {8, 0, 0, 0, 0x42, 0x41, 0x43, 0};
    // The check comes first because applying the list takes no block size and so has no bounds to
    // compare with.
    ASSERT_EQ(KoChunkCheckOffsetList(block.Data(), block.Size(), list, sizeof list), 1);
    ASSERT_EQ(KoChunkApplyOffsetList(block.Data(), list), 1);
    const uint32_t base = KoPtr32Word(block.Data());
    EXPECT_EQ(KoChunkLoad32(block.Data() + 8), base + 32);
    EXPECT_EQ(KoChunkLoad32(block.Data() + 12), base);  // listed zero words are relocated too
    EXPECT_EQ(KoChunkLoad32(block.Data() + 24), base + 64);
    // The word at 16 is not in the list, so it must stay as it was.
    EXPECT_EQ(KoChunkLoad32(block.Data() + 16), 0u);
    ASSERT_EQ(KoChunkRevertOffsetList(block.Data(), list), 1);
    EXPECT_EQ(block.Bytes(), bytes);
    EXPECT_EQ(KoChunkApplyOffsetList(nullptr, list), 0);
    EXPECT_EQ(KoChunkApplyOffsetList(block.Data(), nullptr), 0);
}

TEST_F(ChunkTest, OffsetListReadingEndsAtZeroOrTheLength) {
    std::vector<uint8_t> bytes(64, 0);
    HeapBlock block(bytes);
    const uint32_t base = KoPtr32Word(block.Data());
    // A zero byte ends the entries; what follows is not read.
    const uint8_t stopped[12] = {12, 0, 0, 0, 0x42, 0x00, 0x41, 0x41, 0, 0, 0, 0};
    ASSERT_EQ(KoChunkCheckOffsetList(block.Data(), block.Size(), stopped, sizeof stopped), 1);
    KoChunkApplyOffsetList(block.Data(), stopped);
    EXPECT_EQ(KoChunkLoad32(block.Data() + 8), base);
    EXPECT_EQ(KoChunkLoad32(block.Data() + 12), 0u);
    // The word at 8 must hold an offset again before the next list is checked, because that list
    // names it too and an address would be far outside the block.
    KoChunkRevertOffsetList(block.Data(), stopped);
    // The length word ends them too: the 0x41 beyond it is not an entry.
    const uint8_t shortList[9] = {8, 0, 0, 0, 0x42, 0x41, 0x41, 0x41, 0x41};
    ASSERT_EQ(KoChunkCheckOffsetList(block.Data(), block.Size(), shortList, sizeof shortList), 1);
    KoChunkApplyOffsetList(block.Data(), shortList);
    EXPECT_EQ(KoChunkLoad32(block.Data() + 20), base);
    EXPECT_EQ(KoChunkLoad32(block.Data() + 24), 0u);
    // An empty list is sound and changes nothing.
    const uint8_t empty[4] = {4, 0, 0, 0};
    EXPECT_EQ(KoChunkCheckOffsetList(block.Data(), block.Size(), empty, sizeof empty), 1);
}

TEST_F(ChunkTest, BadOffsetListsAreRefusedWithAMessage) {
    std::vector<uint8_t> bytes(64, 0);
    KoChunkStore32(bytes.data() + 8, 65);  // one past the block's end
    HeapBlock block(bytes);
    // In the cut-off case 0xC0 opens a four-byte entry with only three bytes left. 0x50 steps 16
    // words to 64, the end of the block. 0x43 goes to 12, where a 4-byte word would end at 16,
    // past the 14 bytes claimed. 0x40 steps by 0 and names position 4 again, where the address
    // would be added twice.
    struct Case {
        const char* name;
        std::vector<uint8_t> list;
        // The real block is always 64 bytes. A smaller size here only changes what the check is
        // told.
        size_t blockSize;
        const char* expect;
    } cases[] = {
        {"no length word", {8, 0}, 64, "too short"},
        {"length below 4", {2, 0, 0, 0}, 64, "bad length"},
        {"length not a multiple of 4", {6, 0, 0, 0, 0x41, 0x41}, 64, "bad length"},
        {"length past the list", {12, 0, 0, 0, 0x41, 0x41, 0, 0}, 64, "bad length"},
        {"entry cut off by the length", {8, 0, 0, 0, 0x41, 0xC0, 0x00, 0x00}, 64, "cut off"},
        {"pointer outside the block", {8, 0, 0, 0, 0x50, 0, 0, 0}, 64, "outside its 64-byte block"},
        {"pointer across the block's end", {8, 0, 0, 0, 0x43, 0, 0, 0}, 14, "outside its 14-byte block"},
        {"far pointer outside the block", {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 64, "outside"},
        {"offset outside the block", {8, 0, 0, 0, 0x42, 0, 0, 0}, 64, "holds 65"},
        {"position listed twice", {8, 0, 0, 0, 0x41, 0x40, 0, 0}, 64, "listed twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(KoChunkCheckOffsetList(block.Data(), c.blockSize, c.list.data(), c.list.size()), 0);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("offset list: "), std::string::npos);
        EXPECT_NE(message.find(c.expect), std::string::npos) << message;
    }
}

}  // namespace
