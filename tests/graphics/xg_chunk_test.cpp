// NL file readers: opening in place, relocation, chunk finders, and the
// refusal of files that do not hold together.
#include "graphics/xg_chunk.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"
#include "tools/nl_chunk_writer.h"

namespace {

// The guard is added on top of the file size when a copy is allocated, so a 144-byte file takes
// 208 bytes while readers are still told 144.
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

// A private copy in the low region, with guard bytes behind it that no
// reader may touch.
class LowCopy {
public:
    // The copy holds the file bytes first and the guard directly behind them, with no padding
    // between, so a write even one byte past the file lands in the guard.
    explicit LowCopy(const std::vector<uint8_t>& bytes) : m_Size(bytes.size()) {
        m_Data = static_cast<uint8_t*>(KoHeapAlloc(m_Size + kGuard, 0));
        // An empty vector may hand out a null pointer, which memcpy must not be given even for
        // zero bytes. The guard then starts at the first byte of the block.
        if (!bytes.empty()) std::memcpy(m_Data, bytes.data(), m_Size);
        std::memset(m_Data + m_Size, kGuardByte, kGuard);
    }
    ~LowCopy() { KoHeapFree(m_Data, 0); }
    // The destructor frees the block, so a second object holding the same pointer would free it
    // twice.
    LowCopy(const LowCopy&) = delete;
    LowCopy& operator=(const LowCopy&) = delete;

    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    // Takes an offset from the start of the file, not from its data base, and does not check it
    // against the size.
    uint8_t* At(uint32_t offset) const { return m_Data + offset; }
    uint32_t Word(uint32_t offset) const {
        uint32_t value;
        // Copying the four bytes out avoids any demand on the alignment of the offset. The value
        // is read in the byte order of the machine.
        std::memcpy(&value, m_Data + offset, 4);
        return value;
    }
    // Compares the file's own bytes and leaves the guard out, so tests that expect an untouched
    // file check GuardIntact as well.
    bool Equals(const std::vector<uint8_t>& bytes) const {
        return bytes.size() == m_Size && std::memcmp(bytes.data(), m_Data, m_Size) == 0;
    }
    // Notices a write that changes a guard byte. A mere read past the end leaves no trace here.
    bool GuardIntact() const {
        for (size_t i = 0; i < kGuard; ++i) {
            if (m_Data[m_Size + i] != kGuardByte) return false;
        }
        return true;
    }

private:
    size_t m_Size;
    uint8_t* m_Data;
};

// Collects the framework's error text.
std::string g_Printed;
// The framework is given a plain function with no context argument, which is why the text gathers
// in a global. Output may arrive in several pieces, so it is appended.
void Collect(const char* text) { g_Printed += text; }

class XgChunkTest : public testing::Test {
protected:
    void SetUp() override {
        // The string outlives each test, so without this a search for an error text could match
        // what an earlier test printed.
        g_Printed.clear();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Collect);
    }
    void TearDown() override { KoDebugInit(); }
};

// Puts the given word first and fills the rest with zeros. The size must be at least 4, because
// the copy of the first word is not checked against it.
std::vector<uint8_t> Payload(uint32_t first, uint32_t size = 8) {
    std::vector<uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &first, 4);
    return bytes;
}

// Texture list (count 2) then a model of 16 bytes whose word 4 points at the
// list and word 8 at its own word 12.
NlChunkWriter ModelWriter() {
    NlChunkWriter writer;
    writer.AddChunk("NLTL", Payload(2, 4));
    writer.AddChunk("NLOB", Payload(0xDDCCBBAA, 16));
    // The target is stored relative to the data base at 32. The list's payload is at file offset
    // 48, so the word at 84 holds 16; the next call makes the word at 88 hold 60, for offset 92.
    writer.AddPointer(1, 4, 0, 0);
    writer.AddPointer(1, 8, 1, 12);
    return writer;
}

TEST_F(XgChunkTest, OpensInPlaceAndRelocatesThroughTheDataBase) {
    NlChunkWriter writer = ModelWriter();
    LowCopy file(writer.Build());
    int32_t count = -1;
    uint8_t* dataBase = nullptr;
    uint8_t* first = nullptr;
    // Opening rewrites the listed words in the copy itself, from offsets into addresses. Those
    // words are 32 bits wide, which is why the file has to sit in the low region.
    ASSERT_EQ(xgOpenNlFile(file.Data(), file.Size(), &count, &dataBase, &first), XG_NL_OK);
    // Two chunks were added but the count is 4, the same number that the hand-made fixture stores
    // at offset 8 for an equal layout.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(dataBase, file.At(writer.DataBase()));
    // The first chunk starts exactly at the data base, right behind the 32 bytes of the header.
    EXPECT_EQ(first, dataBase);

    const uint32_t model = writer.PayloadOffset(1);
    KoPtr32<uint8_t> toList{file.Word(model + 4)};
    KoPtr32<uint8_t> toSelf{file.Word(model + 8)};
    EXPECT_EQ(toList.Get(), file.At(writer.PayloadOffset(0)));
    EXPECT_EQ(toSelf.Get(), file.At(model + 12));
    EXPECT_EQ(file.Word(model), 0xDDCCBBAAu);  // unlisted words stay as they were
    EXPECT_TRUE(file.GuardIntact());
}

TEST_F(XgChunkTest, OpensTheWriterFixtureWorkedOutByHand) {
    // The same bytes as the writer's hand fixture, read without the writer.
    std::vector<uint8_t> bytes(144, 0);
    // Offsets here are worked out as chunk start + 8 + size word for the next chunk: 32 + 8 + 24
    // gives 64. Payload offsets and relocation entries count from the data base instead: 32 + 48
    // gives the model at 80, and entry 52 names the word at 84.
    auto put = [&](uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    std::memcpy(&bytes[0], "NLIF", 4), put(4, 24), put(8, 4), put(12, 32), put(20, 96);
    std::memcpy(&bytes[32], "NLTL", 4), put(36, 24), put(40, 16), put(48, 2);
    std::memcpy(&bytes[64], "NLOB", 4), put(68, 24), put(72, 48), put(80, 0xDDCCBBAA), put(84, 16);
    std::memcpy(&bytes[96], "POF0", 4), put(100, 24), put(104, 1), put(112, 52);
    std::memcpy(&bytes[128], "NEND", 4), put(132, 8);
    LowCopy file(bytes);
    // NEND starts at 128 and takes 16 bytes, which gives 144. The size is asked for before the
    // file is opened.
    EXPECT_EQ(xgFindNlChunkSize(file.Data(), file.Size()), 144u);
    void* model = nullptr;
    void* list = nullptr;
    ASSERT_EQ(xgNlFindObject(&model, &list, file.Data(), file.Size()), XG_NL_OK);
    EXPECT_EQ(model, file.At(80));
    EXPECT_EQ(list, file.At(48));
    // The word held 16 before opening; 32 + 16 is 48, so it must now hold the 32-bit address of
    // the list.
    EXPECT_EQ(file.Word(84), KoPtr32Word(file.At(48)));
}

TEST_F(XgChunkTest, FindsChunksByTag) {
    struct Case {
        const char* name;
        std::vector<const char*> tags;
        int32_t count;         // 0: the writer's
        const char* expected;  // tag whose payload is found, null for none
        // Selects both the function called and which of its outputs is compared. A name that
        // matches none of the tests below ends up in the light motion branch.
        const char* finder;
    };
    // The rows fix the walking rules: the object search stops at the object, so a list behind it
    // is ignored, while of several lists before it the last is taken. Motions, cameras and lights
    // take the first match. A count smaller than the real number of chunks cuts the walk short.
    const Case cases[] = {
        {"list after the object is not taken", {"NLOB", "NLTL"}, 0, "NLOB", "object"},
        {"list after the object: no list", {"NLOB", "NLTL"}, 0, nullptr, "list"},
        {"later list before the object wins", {"NLTL", "NLTL", "NLOB"}, 0, "NLTL#1", "list"},
        {"count ends the walk before the object", {"NLTL", "NLOB"}, 1, nullptr, "object"},
        {"count below 1 walks nothing", {"NLOB"}, -3, nullptr, "object"},
        {"first motion of any kind", {"NLTL", "NLMO", "NLMA"}, 0, "NLMO", "motion"},
        {"material motion", {"NLNN", "NLMA"}, 0, "NLMA", "motion"},
        {"no motion", {"NLMM", "NLNN"}, 0, nullptr, "motion"},
        {"camera alone", {"NLMC"}, 0, nullptr, "camera"},
        {"camera motion alone", {"NLMC"}, 0, "NLMC", "camera motion"},
        {"first camera", {"NLCA", "NLMC", "NLCA"}, 0, "NLCA#0", "camera"},
        {"light", {"NLML", "NLLI"}, 0, "NLLI", "light"},
        {"light motion", {"NLML", "NLLI"}, 0, "NLML", "light motion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NlChunkWriter writer;
        for (const char* tag : c.tags) writer.AddChunk(tag, Payload(0));
        if (c.count != 0) writer.SetChunkCount(c.count);
        LowCopy file(writer.Build());
        // A value that is neither null nor a real payload. Where nothing is expected, the
        // comparison passes only if the finder wrote null itself.
        void* found = reinterpret_cast<void*>(1);
        void* other = nullptr;
        const std::string finder = c.finder;
        if (finder == "object") {
            EXPECT_EQ(xgNlFindObject(&found, nullptr, file.Data(), file.Size()), XG_NL_OK);
        } else if (finder == "list") {
            EXPECT_EQ(xgNlFindObject(nullptr, &found, file.Data(), file.Size()), XG_NL_OK);
        } else if (finder == "motion") {
            // The result is 1 even in the row without a motion: it reports that the file could be
            // searched, not that something was found.
            EXPECT_EQ(xgNlFindMotion(&found, file.Data(), file.Size()), 1);
        } else if (finder == "camera") {
            EXPECT_EQ(xgNlFindCameraMotion(&found, &other, file.Data(), file.Size()), 1);
        } else if (finder == "camera motion") {
            EXPECT_EQ(xgNlFindCameraMotion(&other, &found, file.Data(), file.Size()), 1);
        } else if (finder == "light") {
            EXPECT_EQ(xgNlFindLightMotion(&found, &other, file.Data(), file.Size()), 1);
        } else {
            EXPECT_EQ(xgNlFindLightMotion(&other, &found, file.Data(), file.Size()), 1);
        }
        void* expected = nullptr;
        if (c.expected != nullptr) {
            // "TAG#n": the n-th chunk with that tag; plain "TAG": the first.
            const std::string want = c.expected;
            const std::string tag = want.substr(0, 4);
            int nth = want.size() > 5 ? want[5] - '0' : 0;
            for (size_t i = 0; i < c.tags.size(); ++i) {
                // The count goes down only on a matching tag, because the comparison comes first.
                // For "NLTL#1" the first NLTL lowers nth from 1 to 0 and the second one is taken.
                if (tag == c.tags[i] && nth-- == 0) {
                    expected = file.At(writer.PayloadOffset(static_cast<int>(i)));
                    break;
                }
            }
        }
        EXPECT_EQ(found, expected);
    }
}

TEST_F(XgChunkTest, MorphTargetSetIsFoundAfterTheObjectWithoutReopening) {
    NlChunkWriter writer;
    writer.AddChunk("NLOB", Payload(0));
    writer.AddChunk("NLMT", Payload(1));
    writer.AddChunk("NLMT", Payload(2));
    writer.AddPointer(0, 4, 0, 0);
    LowCopy file(writer.Build());
    void* model = nullptr;
    ASSERT_EQ(xgNlFindObject(&model, nullptr, file.Data(), file.Size()), XG_NL_OK);
    // Remembers the word after the object search has relocated it. If the morph target search
    // relocated again, the base would be added twice and the word would differ.
    const uint32_t relocated = file.Word(writer.PayloadOffset(0) + 4);

    void* targets = nullptr;
    xgNlFindMtChunk(&targets, file.Data(), file.Size());
    EXPECT_EQ(targets, file.At(writer.PayloadOffset(2)));  // the last one wins
    EXPECT_EQ(file.Word(writer.PayloadOffset(0) + 4), relocated);

    // None there, or not an NL file: the output is left as it was.
    NlChunkWriter plain;
    plain.AddChunk("NLOB", Payload(0));
    LowCopy none(plain.Build());
    // Any non-null address will do; it only has to be recognisable afterwards as not overwritten.
    void* kept = &writer;
    xgNlFindMtChunk(&kept, none.Data(), none.Size());
    EXPECT_EQ(kept, &writer);
    // Spoils the first letter of the header tag, so the block no longer counts as an NL file.
    none.At(0)[0] = 'X';
    xgNlFindMtChunk(&kept, none.Data(), none.Size());
    EXPECT_EQ(kept, &writer);
}

TEST_F(XgChunkTest, SmallEntryPointsBehaveAsDocumented) {
    // Motion finder without an output; camera finder without outputs does not open.
    NlChunkWriter writer = ModelWriter();
    LowCopy file(writer.Build());
    EXPECT_EQ(xgNlFindMotion(nullptr, file.Data(), file.Size()), 1);
    EXPECT_EQ(xgNlFindCameraMotion(nullptr, nullptr, file.Data(), file.Size()), 0);
    // This has to succeed after the two calls above, which shows that neither opened the copy: an
    // opened file makes this function return null, as the last test checks.
    EXPECT_EQ(xgNlGetFirstPayload(file.Data(), file.Size()), file.At(writer.PayloadOffset(0)));

    // Both members start out non-null so that clearing them can be seen.
    XgMotionPair pair{file.Data(), file.Data()};
    xgMotionPairClear(&pair);
    EXPECT_EQ(pair.object, nullptr);
    EXPECT_EQ(pair.motion, nullptr);
    XgMotionHolder holder{nullptr};
    xgMotionHolderSet(&holder, file.Data());
    EXPECT_EQ(holder.motion, file.Data());
}

TEST_F(XgChunkTest, RelocationEntriesIgnoreTheirLowBits) {
    NlChunkWriter writer = ModelWriter();
    std::vector<uint8_t> bytes = writer.Build();
    // The entries start 16 bytes into the relocation chunk, here at 96 + 16 = 112.
    const uint32_t entries = writer.RelocationOffset() + 16;
    // Entry 52 becomes 55. With the low two bits dropped it still names the word at 32 + 52 = 84;
    // taken literally it would straddle two words at 87.
    NlStore32(&bytes, entries, NlLoad32(bytes, entries) | 3);
    LowCopy file(bytes);
    ASSERT_EQ(xgOpenNlFile(file.Data(), file.Size(), nullptr, nullptr, nullptr), XG_NL_OK);
    EXPECT_EQ(file.Word(writer.PayloadOffset(1) + 4), KoPtr32Word(file.At(writer.PayloadOffset(0))));
}

TEST_F(XgChunkTest, FileSizeComesFromNend) {
    std::vector<uint8_t> bytes(1016 + 40, 0);
    std::memcpy(bytes.data(), "NLIF", 4);
    // The header's size word leads to the next chunk: 8 + 992 = 1000, where NEND is placed. NEND's
    // own size word stays zero, and the expected 1016 is 1000 plus its fixed 16 bytes.
    NlStore32(&bytes, 4, 992);
    std::memcpy(&bytes[1000], "NEND", 4);
    EXPECT_EQ(xgFindNlChunkSize(bytes.data(), bytes.size()), 1016u);
    // The block may end exactly where NEND does; the 40 bytes behind it in the call above do not
    // count.
    EXPECT_EQ(xgFindNlChunkSize(bytes.data(), 1016), 1016u);
    // "NEND" whose 16 bytes do not fit, and no "NEND" at all.
    EXPECT_EQ(xgFindNlChunkSize(bytes.data(), 1015), 0u);
    std::memcpy(&bytes[1000], "NENX", 4);
    EXPECT_EQ(xgFindNlChunkSize(bytes.data(), bytes.size()), 0u);
    EXPECT_NE(g_Printed.find("no \"NEND\" inside the block"), std::string::npos) << g_Printed;
}

TEST_F(XgChunkTest, CorruptFilesAreRefusedUntouched) {
    // ModelWriter's layout: header 0, NLTL 32, NLOB 64 (payload 80, 16 bytes),
    // POF0 96 (count at 104, entries 52 and 56 at 112), NEND 128, file 144.
    NlChunkWriter writer = ModelWriter();
    const std::vector<uint8_t> good = writer.Build();
    // The patches below use literal file offsets. If the writer's layout changed they would hit
    // other words, so the test stops here instead of failing row by row.
    ASSERT_EQ(writer.ChunkOffset(1), 64u);
    ASSERT_EQ(writer.RelocationOffset(), 96u);
    ASSERT_EQ(writer.EndOffset(), 128u);
    ASSERT_EQ(good.size(), 144u);

    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> patches;  // (offset, word)
        // When set, the block is cut to this many bytes after patching.
        size_t size;                                         // 0: whole file
        int32_t error;
    };
    // Some rows sit on an edge. Size 0xFFFFFFF8 at 36 gives 32 + 8 + 0xFFFFFFF8, which wraps to
    // 32, the same chunk again. Entry 53 drops its low bits to 52 and so repeats the first entry.
    // Pointer 113 leads to 32 + 113 = 145, past the file's end at 144. Entries written as "68 -
    // 32" turn a file offset into one from the data base.
    const Case cases[] = {
        {"block smaller than the header", {}, 20, XG_NL_ERROR_ARGUMENT},
        {"not NLIF", {{0, 0x58494C4E}}, 0, XG_NL_ERROR_TAG},
        {"chunk size past the block", {{68, 0xFFFFFFF0}}, 0, XG_NL_ERROR_BOUNDS},
        {"chunk size wrapping 32 bits", {{36, 0xFFFFFFF8}}, 0, XG_NL_ERROR_BOUNDS},
        {"NEND cut by the block", {}, 140, XG_NL_ERROR_BOUNDS},
        {"missing NEND", {{128, 0x584E454E}}, 0, XG_NL_ERROR_NO_END},
        {"header body too small for its fields", {{4, 8}}, 0, XG_NL_ERROR_OVERLAP},
        {"data base inside a chunk", {{12, 40}}, 0, XG_NL_ERROR_OVERLAP},
        {"data base past the block", {{12, 0x7FFFFFF0}}, 0, XG_NL_ERROR_OVERLAP},
        {"relocation chunk inside a chunk", {{20, 100}}, 0, XG_NL_ERROR_OVERLAP},
        {"relocation chunk is the header", {{20, 0}}, 0, XG_NL_ERROR_OVERLAP},
        {"relocation chunk is NEND", {{20, 128}}, 0, XG_NL_ERROR_OVERLAP},
        {"payload before its chunk's body", {{72, 0}}, 0, XG_NL_ERROR_OVERLAP},
        {"payload past its chunk", {{72, 0x7FFFFFF0}}, 0, XG_NL_ERROR_OVERLAP},
        {"entry count past the chunk", {{104, 0x7FFFFFFF}}, 0, XG_NL_ERROR_BOUNDS},
        {"entry on a chunk's size word", {{112, 68 - 32}}, 0, XG_NL_ERROR_RELOCATION},
        {"entry on a chunk's payload offset", {{112, 72 - 32}}, 0, XG_NL_ERROR_RELOCATION},
        {"entry on the relocation chunk", {{112, 112 - 32}}, 0, XG_NL_ERROR_RELOCATION},
        {"entry on NEND", {{112, 128 - 32}}, 0, XG_NL_ERROR_RELOCATION},
        {"entry past the block", {{112, 0x00100000}}, 0, XG_NL_ERROR_RELOCATION},
        {"entry listed twice", {{112, 52}, {116, 53}}, 0, XG_NL_ERROR_RELOCATION},
        {"word pointing past the file", {{84, 113}}, 0, XG_NL_ERROR_RELOCATION},
        {"file opened already", {{16, 0x44524C4E}}, 0, XG_NL_ERROR_OPENED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the good file, so patches do not pile up.
        std::vector<uint8_t> bytes = good;
        for (auto [offset, word] : c.patches) NlStore32(&bytes, offset, word);
        if (c.size != 0) bytes.resize(c.size);
        // The check can run on an ordinary vector because it relocates nothing, and it must give
        // the same error as the open below.
        EXPECT_EQ(xgCheckNlFile(bytes.data(), bytes.size()), c.error);

        LowCopy file(bytes);
        // The outputs start non-null, so the null checks below show that a refused file clears
        // them.
        void* model = file.Data();
        void* list = file.Data();
        // Several rows share an error code; without clearing, the text from an earlier row would
        // satisfy the search below.
        g_Printed.clear();
        EXPECT_EQ(xgNlFindObject(&model, &list, file.Data(), file.Size()), c.error);
        EXPECT_EQ(model, nullptr);
        EXPECT_EQ(list, nullptr);
        // Refusal must come before the first write. A file with one good entry and one bad one
        // must not be left half relocated.
        EXPECT_TRUE(file.Equals(bytes));
        EXPECT_TRUE(file.GuardIntact());
        EXPECT_NE(g_Printed.find(xgNlErrorText(c.error)), std::string::npos) << g_Printed;
    }
    EXPECT_EQ(xgCheckNlFile(good.data(), good.size()), XG_NL_OK);
    EXPECT_EQ(xgCheckNlFile(nullptr, 100), XG_NL_ERROR_ARGUMENT);
}

TEST_F(XgChunkTest, ACopyIsOpenedOnce) {
    NlChunkWriter writer = ModelWriter();
    LowCopy file(writer.Build());
    void* motion = nullptr;
    // Returns 1 although this file has no motion chunk. What matters here is that the call opens
    // the copy.
    ASSERT_EQ(xgNlFindMotion(&motion, file.Data(), file.Size()), 1);
    // Taken after the first open, so it holds the relocated words. The refused second open must
    // leave exactly these bytes, not the ones the writer built.
    std::vector<uint8_t> opened(file.Data(), file.Data() + file.Size());
    void* model = nullptr;
    EXPECT_EQ(xgNlFindObject(&model, nullptr, file.Data(), file.Size()), XG_NL_ERROR_OPENED);
    EXPECT_EQ(model, nullptr);
    EXPECT_TRUE(file.Equals(opened));
    EXPECT_EQ(xgNlGetFirstPayload(file.Data(), file.Size()), nullptr);
}

}  // namespace
