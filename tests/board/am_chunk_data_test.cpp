// Chunk data files: reads, in-place replacement, appends and removals on
// files made by the chunk-file writer, and a change cut at every byte.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

#include "board/am_chunk_data.h"
#include "platform/image_file.h"
#include "platform/system_paths.h"
#include "tests/support/temp_dirs.h"
#include "tools/chunk_file_writer.h"

namespace {

// Drives the amChunkData functions by a path inside a redirected system root, while the tests read
// and write the same file directly through its host path. A test lays down a list of chunks with
// Write, makes its calls and compares File() with the bytes ToolChunkFileBytes gives for the
// expected list, so headers and chunk order count as much as the data. The offsets and sizes
// worked out here rest on a chunk taking 8 bytes of header plus its data. The system root and the
// write fault live outside the fixture, so TearDown has to put both back before the next test.
constexpr char kPath[] = "/tmp/dizereve/dizereve";

// A literal passed here ends at its first NUL; data with zero bytes inside needs a std::string
// built with a length.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class AmChunkDataTest : public testing::Test {
protected:
    void SetUp() override { PlatformSetSystemRoot(m_Dirs.Root()); }
    void TearDown() override {
        // -1 turns the write fault off. Left armed, it would cut the writes of whichever test runs
        // next.
        PlatformSetImageFileFault(-1);
        PlatformSetSystemRoot("/");
    }

    // The functions under test take kPath and apply the system root themselves; direct file access
    // has to add the root by hand, as here.
    std::string Host() const { return m_Dirs.Root() + kPath; }
    // A failed ASSERT returns only from this helper, not from the test that called it.
    void Write(const std::vector<ToolDataChunk>& chunks) { ASSERT_TRUE(ToolWriteChunkFile(Host(), chunks)); }
    std::vector<uint8_t> File() const {
        std::string text;
        // EXPECT and not ASSERT, because ASSERT may only be used in functions that return void.
        EXPECT_TRUE(testkit::ReadFile(Host(), &text));
        return Bytes(text);
    }
    // The temporary file sits in the chunk file's own folder, so two chunk files in one folder
    // share this name.
    bool TempLeft() const { return testkit::FileExists(m_Dirs.Root() + "/tmp/dizereve/tamotemp"); }

    testkit::TempDirs m_Dirs;
};

TEST_F(AmChunkDataTest, ReadsCopyTheDataAndReportShortBuffersAndCutChunks) {
    struct Case {
        const char* name;
        // A third member in a chunk is the length its header claims, in place of the true one:
        // {"GBID", "abc", 100} stores 3 bytes behind a header that says 100.
        std::vector<ToolDataChunk> chunks;
        const char* tag;
        uint32_t capacity;
        int result;
        // What size holds after the call: the bytes copied on 0 or -5, and the untouched capacity
        // on -3, hence the 64 in the cases that find nothing.
        uint32_t size;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"first of three",
         {{"AAAA", Bytes("one")}, {"GBID", Bytes("0123456789")}, {"CCCC", Bytes("x")}},
         "AAAA",
         64,
         0,
         3,
         "one"},
        {"behind others", {{"AAAA", Bytes("one")}, {"GBID", Bytes("0123456789")}}, "GBID", 64, 0, 10, "0123456789"},
        {"exact capacity", {{"GBID", Bytes("0123456789")}}, "GBID", 10, 0, 10, "0123456789"},
        {"4-byte buffer for 10 bytes", {{"GBID", Bytes("0123456789")}}, "GBID", 4, -5, 4, "0123"},
        {"empty chunk", {{"GBID", {}}}, "GBID", 64, 0, 0, ""},
        {"last chunk claims more than remains",
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("abc"), 100}},
         "GBID",
         64,
         -5,
         3,
         "abc"},
        {"absent tag", {{"AAAA", Bytes("a")}}, "GBID", 64, -3, 64, ""},
        {"empty file", {}, "GBID", 64, -3, 64, ""},
        {"a length that skips past the end",
         {{"AAAA", Bytes("a"), 0x7FFFFFFF}, {"GBID", Bytes("b")}},
         "GBID",
         64,
         -3,
         64,
         ""},
        {"the first of two equal tags", {{"GBID", Bytes("old")}, {"GBID", Bytes("new!")}}, "GBID", 64, 0, 3, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.chunks);
        // The filler differs from the expected data, so a right size with nothing copied still
        // fails the comparison.
        std::vector<uint8_t> buffer(c.capacity, 0xEE);
        uint32_t size = c.capacity;
        EXPECT_EQ(amChunkDataGet(kPath, c.tag, buffer.data(), &size), c.result);
        EXPECT_EQ(size, c.size);
        // On -3 size still holds the capacity, so taking that many bytes would compare filler; an
        // empty range is taken instead.
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + (c.result == -3 ? 0 : size)), c.data);
        // A null size only searches.
        EXPECT_EQ(amChunkDataGet(kPath, c.tag, buffer.data(), nullptr), c.result == -5 && c.size == 4 ? 0 : c.result);
    }
}

TEST_F(AmChunkDataTest, SearchGivesTheChunkRange) {
    // TAIL claims 9 bytes but holds 3. The chunks begin at 0, 8 + 5 = 13 and 13 + 8 + 2 = 23, and
    // the file ends at 23 + 8 + 3 = 34. The claimed end would be 40.
    Write({{"AAAA", Bytes("12345")}, {"GBID", Bytes("xy")}, {"TAIL", Bytes("abc"), 9}});
    AmChunkDataRange range{};
    // The range runs from the first byte of the chunk's header to just behind its data, and it is
    // filled in for a cut chunk too, where the result is -5.
    EXPECT_EQ(amChunkDataSearch(kPath, "GBID", nullptr, &range), 0);
    EXPECT_EQ(range.start, 13);
    EXPECT_EQ(range.end, 23);
    EXPECT_EQ(amChunkDataSearch(kPath, "TAIL", nullptr, &range), -5);
    EXPECT_EQ(range.start, 23);
    EXPECT_EQ(range.end, 34);  // held to the file's end
}

TEST_F(AmChunkDataTest, SetReplacesInPlaceAppendsAndKeepsTheOthersInOrder) {
    struct Case {
        const char* name;
        std::vector<ToolDataChunk> before;
        const char* tag;
        std::string data;
        int result;
        // Compared byte for byte with the file. Where the change is refused it repeats the list in
        // before, claimed lengths included.
        std::vector<ToolDataChunk> after;
    };
    const std::vector<Case> cases = {
        {"absent tag appends",
         {{"AAAA", Bytes("a")}},
         "GBID",
         "new",
         0,
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("new")}}},
        {"append to an empty file", {}, "GBID", "n", 0, {{"GBID", Bytes("n")}}},
        {"present tag replaced in place",
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("old data")}, {"CCCC", Bytes("c")}},
         "GBID",
         "longer new data",
         0,
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("longer new data")}, {"CCCC", Bytes("c")}}},
        {"length 0 stores the header only",
         {{"GBID", Bytes("old")}, {"CCCC", Bytes("c")}},
         "GBID",
         "",
         0,
         {{"GBID", {}}, {"CCCC", Bytes("c")}}},
        {"a cut chunk is not replaced",
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("ab"), 50}},
         "GBID",
         "x",
         -5,
         {{"AAAA", Bytes("a")}, {"GBID", Bytes("ab"), 50}}},
        // Appended behind a chunk that runs past the end, a chunk could
        // never be found again: the truncated file is left as it is.
        {"no append behind a cut chunk", {{"AAAA", Bytes("a"), 40}}, "GBID", "x", -5, {{"AAAA", Bytes("a"), 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.before);
        EXPECT_EQ(amChunkDataSet(kPath, c.tag, c.data.data(), static_cast<uint32_t>(c.data.size())), c.result);
        EXPECT_EQ(File(), ToolChunkFileBytes(c.after));
        EXPECT_FALSE(TempLeft());
    }
    // Nor behind a part of a header.
    std::vector<uint8_t> partial = ToolChunkFileBytes({{"AAAA", Bytes("a")}});
    // 9 bytes of a whole chunk and 2 of the next header. A chunk written behind them would be read
    // from the wrong offset, so the 11 bytes must stay as they were.
    partial.insert(partial.end(), {'G', 'B'});
    ASSERT_TRUE(testkit::WriteFile(Host(), std::string(partial.begin(), partial.end())));
    EXPECT_EQ(amChunkDataSet(kPath, "GBID", "x", 1), -5);
    EXPECT_EQ(File(), partial);
    // Length 0 reads back as size 0, result 0.
    Write({{"AAAA", Bytes("a")}});
    // Null data is accepted only because the length is 0; the same null with length 3 is refused
    // with -2 further down.
    ASSERT_EQ(amChunkDataSet(kPath, "GBID", nullptr, 0), 0);
    uint8_t buffer[8];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(amChunkDataGet(kPath, "GBID", buffer, &size), 0);
    EXPECT_EQ(size, 0u);
}

TEST_F(AmChunkDataTest, EraseRemovesTheChunkAndCutsAtATruncatedOne) {
    Write({{"AAAA", Bytes("a")}, {"GBID", Bytes("data")}, {"CCCC", Bytes("c")}});
    EXPECT_EQ(amChunkDataErase(kPath, "GBID"), 0);
    EXPECT_EQ(File(), ToolChunkFileBytes({{"AAAA", Bytes("a")}, {"CCCC", Bytes("c")}}));
    EXPECT_EQ(amChunkDataErase(kPath, "GBID"), -3);

    // The cut chunk reaches the end of the file, so nothing behind it can be kept: 9 + 11 = 20
    // bytes become the 9 of AAAA. Set refuses such a chunk, while erase is a way to get rid of it.
    Write({{"AAAA", Bytes("a")}, {"GBID", Bytes("abc"), 100}});
    EXPECT_EQ(amChunkDataErase(kPath, "GBID"), 0);
    EXPECT_EQ(File(), ToolChunkFileBytes({{"AAAA", Bytes("a")}}));
    EXPECT_FALSE(TempLeft());
}

TEST_F(AmChunkDataTest, MissingOrOddFilesAreRefusedAndNeverMade) {
    uint8_t buffer[4];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(amChunkDataGet(kPath, "GBID", buffer, &size), -2);
    EXPECT_EQ(amChunkDataSet(kPath, "GBID", "x", 1), -2);
    EXPECT_EQ(amChunkDataErase(kPath, "GBID"), -2);
    EXPECT_FALSE(testkit::FileExists(Host()));

    // A folder, and a symbolic link to a good file, are not chunk files.
    ASSERT_EQ(mkdir((m_Dirs.Root() + "/tmp").c_str(), 0755), 0);
    // Cutting the host path at its last slash gives the parent folder, which has to exist before a
    // folder can be made under the file's own name.
    ASSERT_EQ(mkdir(Host().substr(0, Host().rfind('/')).c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Host().c_str(), 0755), 0);
    EXPECT_EQ(amChunkDataGet(kPath, "GBID", buffer, &size), -2);
    // The link's target is a valid chunk file holding GBID, so the -2 can come only from the link
    // and not from what is behind it.
    ASSERT_TRUE(ToolWriteChunkFile(m_Dirs.Root() + "/real", {{"GBID", Bytes("x")}}));
    ASSERT_EQ(symlink((m_Dirs.Root() + "/real").c_str(), (m_Dirs.Root() + "/link").c_str()), 0);
    EXPECT_EQ(amChunkDataGet("/link", "GBID", buffer, &size), -2);
    EXPECT_EQ(amChunkDataSet("/link", "GBID", "y", 1), -2);
    EXPECT_EQ(amChunkDataGet(nullptr, "GBID", buffer, &size), -2);
    // Path and tag are good here, which leaves the null data with a length of 3 as the reason for
    // the refusal.
    EXPECT_EQ(amChunkDataSet("/real", "GBID", nullptr, 3), -2);
}

TEST_F(AmChunkDataTest, CreateAndRemoveTheFile) {
    EXPECT_EQ(amChunkDataInit(), 0);
    EXPECT_EQ(amChunkDataCreateFile(kPath), -2);  // only the file's own folder is made
    ASSERT_EQ(mkdir((m_Dirs.Root() + "/tmp").c_str(), 0755), 0);
    // With /tmp in place the call makes the dizereve folder and an empty file in it, which is a
    // valid chunk file without chunks.
    EXPECT_EQ(amChunkDataCreateFile(kPath), 0);
    EXPECT_TRUE(File().empty());
    // Gives the file contents, so that the second create would be caught if it emptied the file.
    ASSERT_EQ(amChunkDataSet(kPath, "GBID", "kept", 4), 0);
    EXPECT_EQ(amChunkDataCreateFile(kPath), 0);  // an existing file is kept
    EXPECT_EQ(File(), ToolChunkFileBytes({{"GBID", Bytes("kept")}}));
    EXPECT_EQ(amChunkDataRemoveFile(kPath), 0);
    EXPECT_EQ(amChunkDataRemoveFile(kPath), -2);
    EXPECT_EQ(amChunkDataCreateFile(nullptr), -6);
    EXPECT_EQ(amChunkDataExit(), 0);
}

// Writers on their own descriptors (as the boot loader and the game are)
// lose no update: one that waited for the lock while another renamed a new
// file over the path works on the new file, not on the one it opened.
TEST_F(AmChunkDataTest, ConcurrentWritersLoseNoUpdate) {
    Write({{"BASE", Bytes("kept")}});
    constexpr int kWriters = 4;
    constexpr int kRounds = 25;
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
        // w is copied because the loop goes on changing it. failures is shared by reference, but
        // each thread touches only its own element and the test reads them after the joins, so no
        // lock is needed.
        writers.emplace_back([w, &failures] {
            // Four tag characters and the terminator. The last is a single digit, so this scheme
            // holds for at most ten writers.
            const char tag[5] = {'T', 'A', 'G', static_cast<char>('0' + w), 0};
            for (int round = 0; round < kRounds; ++round) {
                const std::string value = std::to_string(round);
                if (amChunkDataSet(kPath, tag, value.data(), static_cast<uint32_t>(value.size())) != 0) ++failures[w];
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    for (int w = 0; w < kWriters; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(failures[w], 0);
        const char tag[5] = {'T', 'A', 'G', static_cast<char>('0' + w), 0};
        char value[8] = {};
        uint32_t size = sizeof value;
        EXPECT_EQ(amChunkDataGet(kPath, tag, value, &size), 0);
        // The first round appends the tag and the later ones replace it, so the last value, "24",
        // must remain.
        EXPECT_EQ(std::string(value, size), std::to_string(kRounds - 1));
    }
    char base[8];
    uint32_t size = sizeof base;
    EXPECT_EQ(amChunkDataGet(kPath, "BASE", base, &size), 0);
    // BASE takes 8 + 4 = 12 bytes and each writer's tag 8 + 2 = 10, so 52 in all. A chunk stored
    // twice would pass the reads above but not this size.
    EXPECT_EQ(File().size(), 12u + kWriters * 10u);
}

// Writers of two chunk files in one folder share its temporary file:
// neither truncates the other's file on its way to the rename, so both
// files hold only their own chunks.
TEST_F(AmChunkDataTest, WritersOfTwoFilesInOneFolderKeepTheirOwnData) {
    Write({{"BASE", Bytes("kept")}});
    const std::string other = "/tmp/dizereve/other";
    ASSERT_TRUE(ToolWriteChunkFile(m_Dirs.Root() + other, {{"BASE", Bytes("also")}}));
    constexpr int kRounds = 40;
    std::vector<std::thread> writers;
    std::vector<int> failures(2, 0);
    const std::string paths[2] = {kPath, other};
    for (int w = 0; w < 2; ++w) {
        // paths and failures are held by reference and must outlive the threads, which the joins
        // below make sure of.
        writers.emplace_back([w, &paths, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                // The prefix names the writer, so data that ended up in the other file shows in
                // the comparison. The longest value, "second-39", has 9 characters and fits the
                // 16-byte buffer below.
                const std::string value = std::string(w == 0 ? "first-" : "second-") + std::to_string(round);
                if (amChunkDataSet(paths[w].c_str(), "DATA", value.data(), static_cast<uint32_t>(value.size())) != 0)
                    ++failures[w];
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        EXPECT_EQ(failures[w], 0);
        char value[16] = {};
        uint32_t size = sizeof value;
        EXPECT_EQ(amChunkDataGet(paths[w].c_str(), "DATA", value, &size), 0);
        EXPECT_EQ(std::string(value, size), std::string(w == 0 ? "first-" : "second-") + std::to_string(kRounds - 1));
        // size goes in as the capacity and comes back as the length read, so it is set again
        // before the next read.
        size = sizeof value;
        EXPECT_EQ(amChunkDataGet(paths[w].c_str(), "BASE", value, &size), 0);
        EXPECT_EQ(std::string(value, size), w == 0 ? "kept" : "also");
    }
}

// Every change, cut after each possible number of written bytes, leaves
// the old file or the new one, never a mix, and no temporary file.
TEST_F(AmChunkDataTest, AChangeCutAtEveryByteLeavesTheOldOrTheNewFile) {
    const std::vector<ToolDataChunk> before = {
        {"AAAA", Bytes("first")}, {"GBID", Bytes("old name")}, {"ZZZZ", Bytes("z")}};
    struct Change {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing; they reach kPath
        // because it is at namespace scope.
        int (*run)();
        std::vector<ToolDataChunk> after;
    };
    const std::vector<Change> changes = {
        {"replace",
         [] { return amChunkDataSet(kPath, "GBID", "a new name", 10); },
         {{"AAAA", Bytes("first")}, {"GBID", Bytes("a new name")}, {"ZZZZ", Bytes("z")}}},
        {"append",
         [] { return amChunkDataSet(kPath, "NEW!", "appended", 8); },
         {{"AAAA", Bytes("first")}, {"GBID", Bytes("old name")}, {"ZZZZ", Bytes("z")}, {"NEW!", Bytes("appended")}}},
        {"erase", [] { return amChunkDataErase(kPath, "GBID"); }, {{"AAAA", Bytes("first")}, {"ZZZZ", Bytes("z")}}},
    };
    const std::vector<uint8_t> oldBytes = ToolChunkFileBytes(before);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::vector<uint8_t> newBytes = ToolChunkFileBytes(change.after);
        bool sawNew = false;
        // The cut grows by one byte until the change succeeds, so the loop finds the needed number
        // of bytes itself and ends on the first whole run.
        for (int64_t cut = 0; !sawNew; ++cut) {
            // Keeps a change that always fails from looping forever. The largest file here, after
            // the append, has 54 bytes, well below 200.
            ASSERT_LT(cut, 200) << "the change never completed";
            Write(before);
            // Armed only after the old file is back in place and turned off right after the
            // change, so that the fault meets the change alone.
            PlatformSetImageFileFault(cut);
            const int result = change.run();
            PlatformSetImageFileFault(-1);
            const std::vector<uint8_t> now = File();
            if (result == 0) {
                EXPECT_EQ(now, newBytes) << "cut " << cut;
                sawNew = true;
            } else {
                // A write that was cut is reported as -2, the same result as for a file that can't
                // be opened.
                EXPECT_EQ(result, -2) << "cut " << cut;
                EXPECT_EQ(now, oldBytes) << "cut " << cut;
            }
            EXPECT_FALSE(TempLeft()) << "cut " << cut;
        }
    }
}

}  // namespace
