// The movie layer: system table and deferred deletion, work memory registry,
// and the player's analysis, start, statuses, seamless lists and refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "framework/ko_heap.h"
#include "media/ar_afs_partition.h"
#include "media/ml_sfd.h"
#include "media/ml_sfd_player.h"
#include "tests/media/sound_fixture.h"
#include "tools/movie_writer.h"
#include "media/ko_adx_file.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Movie time for the tests, in microseconds. It moves only when Frame adds a step, so Frame(0)
// gives the reads and the decoder host time while the movie stands still.
int64_t g_Now = 0;
int64_t TestClock() { return g_Now; }

// Unit tests make no GL textures: a buffer format without surfaces.
constexpr int32_t kNoSurfaceFormat = 4;

// Writes a silent 160 by 128 movie in memory. The pictures carry numbers counted from first, so a
// test can tell from the pixels which movie and frame it sees: Movie(4, 20) opens with picture 20.
std::vector<uint8_t> Movie(int32_t frames, int32_t first = 0, bool count = true) {
    ToolMovieOptions o;
    o.width = 160;
    o.height = 128;
    o.frames = frames;
    o.firstFrame = first;
    o.frameCount = count;
    o.audio = false;
    std::vector<uint8_t> out;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns
    // one.
    EXPECT_TRUE(ToolWriteMovie(o, &out));
    // Memory movies are analysed from their first 20,480 bytes.
    if (out.size() < SFD_ANALYSIS_BYTES) out.resize(SFD_ANALYSIS_BYTES, 0);
    return out;
}

// The size fields stay zero, so a start with these values depends on a finished header analysis.
// MissingFileFailsPrepareAndStartRefusesNamingIt fills them in to start without one.
MlSfdStartParam StartParam() { return MlSfdStartParam{31457280, 5, 1, 17, kNoSurfaceFormat, 0, 0, 0, 0, 0}; }

// Each test gets a fresh movie system on top of the sound layer, a file server for "fsys+" and a
// clock that the test steps by hand.
class MovieLayerTest : public SoundLayerTest {
protected:
    void SetUp() override {
        SoundLayerTest::SetUp();
        KoAdxFileInstall();
        ASSERT_EQ(KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_ADX), 1);
        ASSERT_EQ(MlSfdSystemCreate(60.0f, 1), 1);
        // Time goes back to zero before the clock is installed, as g_Now still holds what the
        // previous test left.
        g_Now = 0;
        SfdSetClock(TestClock);
        // Drops what the set-up printed, so that checks such as the empty output in
        // SeventeenthObjectCannotRegister see the test's own messages alone.
        TakePrinted();
    }
    // Undoes SetUp from the top down: the movie system goes while the sound layer below it is
    // still up.
    void TearDown() override {
        MlSfdSystemDestroy();
        SfdSetClock(nullptr);
        SoundLayerTest::TearDown();
    }

    // One game frame of the movie layer: the system update and a service
    // round, with a little host time for the decoder thread.
    static void Frame(int64_t usec = 16667) {
        // The clock steps first, so the update already works with this frame's time.
        g_Now += usec;
        MlSfdSystemUpdate();
        ServiceRound();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // Frames until the player's first frame is up (or a bound).
    static bool WaitFrame(MlSfdPlayer* p) {
        // The clock stands still here, so a slow decoder cannot make the movie run past its first
        // frame. With 2 ms of sleep a round, the 500 rounds allow at least a second of host time.
        for (int i = 0; i < 500 && !p->HasFrame(); ++i) Frame(0);
        return p->HasFrame();
    }
};

// The system has 16 places and hands out ids 0 to 15 in order. One object more still constructs,
// but is marked failed and never gets a place.
TEST_F(MovieLayerTest, SeventeenthObjectCannotRegister) {
    std::vector<MlSfdBase*> objects;
    for (int i = 0; i < 16; ++i) {
        objects.push_back(new MlSfdBase);
        EXPECT_FALSE(objects.back()->IsFailed());
        EXPECT_EQ(objects.back()->GetId(), static_cast<uint32_t>(i));
    }
    EXPECT_EQ(MlSfdSystemGet()->IsRegisteredId(15), 1);
    auto* extra = new MlSfdBase;
    EXPECT_TRUE(extra->IsFailed());
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]err: cannot registe.\n"));
    // Registering an object a second time counts as success and only warns; it takes no second
    // place.
    EXPECT_EQ(MlSfdSystemGet()->Register(objects[3]), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]war: registered twice.\n"));
    // The extra object is in no table, so no update would delete it and the test has to. A time to
    // live of -1 keeps the early-deletion warning quiet, which the empty output at the end
    // confirms.
    extra->SetTimeToLive(-1);
    delete extra;
    for (MlSfdBase* o : objects) o->Release();
    // With a time to live of 0, a single update deletes all 16 released objects.
    MlSfdSystemUpdate();
    EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0);
    EXPECT_EQ(TakePrinted(), "");
}

// The time to live counts updates after Release, and the object goes on the one after the count
// has run out: 0 means the first update, 2 means the third.
TEST_F(MovieLayerTest, ReleaseAndTimeToLive) {
    struct Case {
        int32_t ttl;
        int32_t updatesToDelete;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 3}}) {
        auto* o = new MlSfdBase;
        o->SetTimeToLive(c.ttl);
        // This update must not use up the count either: the object with 2 still needs three
        // updates after its Release.
        MlSfdSystemUpdate();  // not released: lives on
        EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 1);
        o->Release();
        EXPECT_TRUE(o->IsReleased());
        // The object must be there before each update and gone after the last, which catches a
        // deletion that comes too early as well as one that comes too late.
        for (int32_t i = 0; i < c.updatesToDelete; ++i) {
            EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 1) << c.ttl;
            MlSfdSystemUpdate();
        }
        EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0) << c.ttl;
        EXPECT_THAT(TakePrinted(), Not(HasSubstr("TTL")));
    }
    // Deleted before its time: the warning names what was left.
    auto* o = new MlSfdBase;
    delete o;
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]war: TTL doesn't pass.<0>\n"));
}

// Destroying the system does not wait for times to live: the released object goes although it had
// 3 updates left. An object nobody released is reported by its class name and left to its owner,
// so the test deletes it afterwards.
TEST_F(MovieLayerTest, DestroyingTheSystemReportsUnreleasedObjects) {
    auto* released = new MlSfdBase;
    auto* kept = new MlSfdBase;
    auto* failed = new MlSfdBase;
    released->SetTimeToLive(3);
    released->Release();
    failed->SetBits(MLSFD_STATUS_FAILED);
    failed->Release();
    MlSfdSystemDestroy();
    // The released objects went (the failed one too); the kept one is named.
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("[mlsfd]err: MlSfdBase has not been deleted.\n"));
    // The first and the last match are the same one, so only one object was reported.
    EXPECT_EQ(printed.find("has not been deleted"), printed.rfind("has not been deleted"));
    // Without a system objects fail at construction.
    auto* orphan = new MlSfdBase;
    EXPECT_TRUE(orphan->IsFailed());
    for (MlSfdBase* o : {kept, orphan}) {
        o->SetTimeToLive(-1);
        delete o;
    }
    // TearDown destroys a system, so the test puts one back.
    ASSERT_EQ(MlSfdSystemCreate(60.0f, 1), 1);
}

// An area takes requests within its size limits only. Here they run from 4096 bytes to 16 MiB:
// 8192 comes from the area (type 2), while 100 is too small and 20 MiB too large, so both go to
// the system heap (type 0).
TEST_F(MovieLayerTest, WorkAreaServesItsRangeAndTheRestGoesToTheSystemHeap) {
    MlSfdWork work;
    std::vector<uint8_t> area(16u << 20);
    ASSERT_EQ(work.Register(area.data(), 16u << 20, 16u << 20, 4096, 127), 1);
    EXPECT_EQ(work.CanServe(16u << 20), 0);
    EXPECT_EQ(work.CanServe((16u << 20) + 1), 1);
    struct Case {
        uint32_t size;
        int32_t type;
    };
    std::vector<void*> blocks;
    for (const Case& c : {Case{8192, 2}, Case{100, 0}, Case{20u << 20, 0}}) {
        void* p = work.Alloc(c.size, 64);
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
        EXPECT_EQ(work.GetAllocationType(p), c.type) << c.size;
        blocks.push_back(p);
    }
    EXPECT_GE(static_cast<uint8_t*>(blocks[0]), area.data());
    EXPECT_LT(static_cast<uint8_t*>(blocks[0]), area.data() + area.size());
    // At least, not exactly, 8192: the area may count more than the bytes asked for.
    EXPECT_GE(work.GetAreaUsed(area.data()), 8192);
    // An area with live blocks stays.
    EXPECT_EQ(work.Unregister(area.data()), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]err: UnregistMemory fail.\n"));
    // A pointer never handed out changes nothing.
    int local = 0;
    work.Free(&local);
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]war: request ptr("));
    EXPECT_EQ(work.GetAllocationCount(), 3);
    // Blocks from the area and from the system heap go back through the same Free. Once they are
    // all back the area counts no bytes and can be unregistered.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) work.Free(*it);
    EXPECT_EQ(work.GetAreaUsed(area.data()), 0);
    EXPECT_EQ(work.Unregister(area.data()), 1);
    EXPECT_EQ(work.Unregister(area.data()), 1);  // not registered: success
    // The registry is a local that is destroyed without a Release, so it gets -1 like the objects
    // that tests delete themselves.
    work.SetTimeToLive(-1);
}

// Each place holds 1 MiB, so one block of 900000 bytes leaves 148576 and the next request must
// move on. The order is then fast (10), slow (127) and last the heap, although its value of 0 is
// the lowest.
TEST_F(MovieLayerTest, LowerPriorityValuesAreTriedFirstAndHeapsServeAfterAreas) {
    MlSfdWork work;
    std::vector<uint8_t> slow(1 << 20), fast(1 << 20);
    // Heap areas hold 32-bit words: from the low region.
    void* heapArea = KoHeapAllocAlign(1 << 20, 64, 0);
    ASSERT_NE(heapArea, nullptr);
    ASSERT_EQ(work.Register(slow.data(), 1 << 20, 1 << 20, 0, 127), 1);
    ASSERT_EQ(work.Register(fast.data(), 1 << 20, 1 << 20, 0, 10), 1);
    KoHeap heap(heapArea, 1 << 20, 32);
    ASSERT_EQ(work.RegisterHeap(&heap, 1 << 20, 1 << 20, 0, 0), 1);
    // Areas before heaps, each list by priority value.
    void* p = work.Alloc(900000, 64);
    void* h = work.Alloc(900000, 64);
    void* big = work.Alloc(900000, 128);
    EXPECT_GE(static_cast<uint8_t*>(p), fast.data());
    EXPECT_LT(static_cast<uint8_t*>(p), fast.data() + fast.size());
    EXPECT_GE(static_cast<uint8_t*>(h), slow.data());
    EXPECT_LT(static_cast<uint8_t*>(h), slow.data() + slow.size());
    // Type 1 marks a block from a registered heap, beside 2 for an area and 0 for the system heap.
    EXPECT_EQ(work.GetAllocationType(big), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 128, 0u);
    EXPECT_EQ(work.UnregisterHeap(&heap), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]err: UnregistHeap fail.\n"));
    // The heap refuses to be unregistered while this block is live, so the block goes back first.
    work.Free(big);
    EXPECT_EQ(work.UnregisterHeap(&heap), 1);
    work.Free(h);
    work.Free(p);
    work.SetTimeToLive(-1);
    KoHeapFree(heapArea, 0);
}

// A memory movie goes through Prepare, one system update that does the analysis, and then Start.
// Start returns 0 before Prepare and while the analysis is pending, and once started the player
// takes no more entries.
TEST_F(MovieLayerTest, StartWaitsForTheAnalysisAndShortMemoryMoviesFail) {
    const std::vector<uint8_t> movie = Movie(8);
    auto* p = new MlSfdPlayer(movie.data(), static_cast<int32_t>(movie.size()));
    const MlSfdStartParam start = StartParam();
    // Without an analysis nor a size the start is refused, once reported.
    EXPECT_EQ(p->Start(&start, 0), 0);
    EXPECT_EQ(p->Start(&start, 0), 0);
    EXPECT_THAT(TakePrinted(),
                HasSubstr("[mlsfd]err: cannot start memory movie: no header analysis and no size given.\n"));
    ASSERT_EQ(p->Prepare(), 1);
    EXPECT_EQ(p->Prepare(), 0);  // pending
    EXPECT_TRUE(p->IsPending());
    EXPECT_EQ(p->Start(&start, 0), 0);
    // The bytes are already in memory, so one update ends the analysis without a service round;
    // file movies need several frames.
    MlSfdSystemUpdate();
    EXPECT_FALSE(p->IsPending());
    ASSERT_NE(p->GetAnalyzer()->GetResult(), nullptr);
    EXPECT_EQ(p->GetAnalyzer()->GetResult()->width, 160);
    EXPECT_EQ(p->Start(&start, 0), 1);
    EXPECT_EQ(p->Entry("fsys+", "late.sfd"), 0);  // started: refused
    p->Release();
    MlSfdSystemUpdate();

    // One byte short of what the analysis reads: Prepare refuses and no analyzer is made.
    std::vector<uint8_t> shortMovie(movie.begin(), movie.begin() + SFD_ANALYSIS_BYTES - 1);
    auto* q = new MlSfdPlayer(shortMovie.data(), static_cast<int32_t>(shortMovie.size()));
    EXPECT_EQ(q->Prepare(), 0);
    EXPECT_EQ(q->GetAnalyzer(), nullptr);
    q->Release();
    MlSfdSystemUpdate();
    EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0);
}

// Follows a player from PREP through PLAYING to PLAYEND, with volumes held between -960 and 0: 100
// becomes 0, -2000 becomes -960 and -150 stays.
TEST_F(MovieLayerTest, StatusesVolumeAndPlayEnd) {
    const std::vector<uint8_t> movie = Movie(6);
    auto* p = new MlSfdPlayer(movie.data(), static_cast<int32_t>(movie.size()));
    ASSERT_EQ(p->Prepare(), 1);
    MlSfdSystemUpdate();
    const MlSfdStartParam start = StartParam();
    ASSERT_EQ(p->Start(&start, 0), 1);
    EXPECT_EQ(p->GetStat(), MLSFD_STAT_PREP);
    for (auto [in, out] : {std::pair{100, 0}, {-2000, -960}, {-150, -150}}) {
        p->SetVolume(in);
        EXPECT_EQ(p->GetVolume(), out);
    }
    ASSERT_TRUE(WaitFrame(p));
    EXPECT_EQ(p->GetStat(), MLSFD_STAT_PLAYING);
    EXPECT_EQ(p->GetFrameInfo().totalFrames, 6);
    // Time has to move now for the movie to end. 200 frames of 16667 microseconds give it about
    // 3.3 seconds.
    for (int i = 0; i < 200 && !p->HasPlayEnded(); ++i) Frame();
    EXPECT_TRUE(p->HasPlayEnded());
    EXPECT_FALSE(p->IsStarted());
    EXPECT_EQ(p->GetStat(), MLSFD_STAT_PLAYEND);
    // Frames in a file count from 0, so the last of six is 5, and its details can still be read
    // after the end.
    EXPECT_EQ(p->GetFrameInfo().frameInFile, 5);
    p->Release();
    MlSfdSystemUpdate();
    EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0);
}

// Two files of five frames play as one list. The frame number runs on across files while
// concatCount goes up at each change: frames 0 to 4 have 0, 5 to 9 have 1, and 10 has 2 as the
// loop returns to the first file.
TEST_F(MovieLayerTest, TwoEntriesPlaySeamlesslyAndReleaseLoopEndsALoop) {
    const std::string dir = "sofdec";
    const std::vector<uint8_t> a = Movie(5, 0), b = Movie(5, 50);
    WriteData(dir + "/a.sfd", std::string(a.begin(), a.end()));
    WriteData(dir + "/b.sfd", std::string(b.begin(), b.end()));
    auto* p = new MlSfdPlayer("fsys+/sofdec", "a.sfd");
    ASSERT_EQ(p->Entry("fsys+/sofdec", "b.sfd"), 1);
    ASSERT_EQ(p->Prepare(), 1);
    // The headers are read from files through the service rounds, so the analysis takes a number
    // of frames; 20 is the bound.
    for (int i = 0; i < 20 && p->IsPending(); ++i) Frame(0);
    ASSERT_FALSE(p->IsPending());
    const MlSfdStartParam start = StartParam();
    // The second argument asks for the loop, which shows as the LOOP control bit until ReleaseLoop
    // clears it.
    ASSERT_EQ(p->Start(&start, 1), 1);
    EXPECT_TRUE(p->HasBits(MLSFD_CTRL_LOOP));
    ASSERT_TRUE(WaitFrame(p));
    // Each movie frame once: the clock moves a frame on only after the
    // frame due has been shown, however slowly the decoder runs.
    std::vector<int32_t> concat;
    // Twelve frames cover both files and the first two frames of the second pass.
    for (int32_t n = 0; n < 12; ++n) {
        for (int i = 0; i < 2000 && p->GetFrameInfo().frameNumber != n; ++i) Frame(0);
        ASSERT_EQ(p->GetFrameInfo().frameNumber, n);
        concat.push_back(p->GetFrameInfo().concatCount);
        Frame(33334);
    }
    ASSERT_GE(concat.size(), 11u);
    EXPECT_EQ(concat[0], 0);
    EXPECT_EQ(concat[4], 0);
    EXPECT_EQ(concat[5], 1);
    EXPECT_EQ(concat[10], 2);  // looped to the first file again
    p->ReleaseLoop();
    EXPECT_FALSE(p->HasBits(MLSFD_CTRL_LOOP));
    for (int i = 0; i < 400 && !p->HasPlayEnded(); ++i) Frame(33334);
    EXPECT_TRUE(p->HasPlayEnded());
    p->Release();
    MlSfdSystemUpdate();
}

// A movie can also come from an archive, named by partition and index. Index 1 is the second file,
// so the picture must carry number 20 and not the 10 of its neighbour.
TEST_F(MovieLayerTest, AfsEntriesAnalyseAndPlay) {
    std::vector<uint8_t> archive;
    ASSERT_TRUE(ToolBuildAfs({Movie(4, 10), Movie(4, 20)}, &archive));
    WriteData("bgm/movies.afs", std::string(archive.begin(), archive.end()));
    const ArAfsPartitionConfig config{3, 2, nullptr};
    ArAfsPartition partition("bgm+", "movies.afs", &config);
    ASSERT_EQ(partition.LoadAndWait(), 1);
    auto* p = new MlSfdPlayer(&partition, 1);
    ASSERT_EQ(p->Prepare(), 1);
    for (int i = 0; i < 20 && p->IsPending(); ++i) Frame(0);
    ASSERT_FALSE(p->IsPending());
    ASSERT_NE(p->GetAnalyzer()->GetResult(), nullptr);
    EXPECT_EQ(p->GetAnalyzer()->GetResult()->playable, 1);
    const MlSfdStartParam start = StartParam();
    ASSERT_EQ(p->Start(&start, 0), 1);
    ASSERT_TRUE(WaitFrame(p));
    // Four pictures fit the pool of five: the first one's slot is not
    // written again while it is read here.
    const SfdFrameInfo& f = p->GetFrameInfo();
    // Reads the number back from the pixels of the first plane. Rows lie pitches[0] bytes apart,
    // which need not equal the width.
    EXPECT_EQ(
        ToolMovieReadNumber(f.width, f.height, [&](int32_t x, int32_t y) { return f.planes[0][y * f.pitches[0] + x]; }),
        20);
    EXPECT_EQ(p->EntryAfs(nullptr, 0), 0);
    p->Release();
    MlSfdSystemUpdate();
}

// A missing file does not fail the constructor but Prepare, and Start then refuses by the file's
// name. If the size is given, Start accepts and the failure shows only while playing.
TEST_F(MovieLayerTest, MissingFileFailsPrepareAndStartRefusesNamingIt) {
    auto* p = new MlSfdPlayer("fsys+/sofdec", "none.sfd");
    EXPECT_FALSE(p->IsFailed());
    EXPECT_EQ(p->Prepare(), 0);
    EXPECT_FALSE(p->IsPending());
    const MlSfdStartParam start = StartParam();
    TakePrinted();
    EXPECT_EQ(p->Start(&start, 0), 0);
    EXPECT_EQ(p->Start(&start, 0), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]err: cannot start none.sfd: no header analysis and no size given.\n"));
    // With the size words the start goes ahead; the play then fails.
    MlSfdStartParam sized = start;
    sized.fileType = SFD_FILE_VIDEO_ONLY;
    sized.width = 64;
    sized.height = 64;
    EXPECT_EQ(p->Start(&sized, 0), 1);
    // Opening the file fails some time after Start has returned 1, so the test runs frames until
    // the player marks itself failed.
    for (int i = 0; i < 200 && !p->IsFailed(); ++i) Frame();
    EXPECT_TRUE(p->IsFailed());
    EXPECT_FALSE(p->HasFrame());
    p->Release();
    MlSfdSystemUpdate();
    EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0);
}

// A header read that fails after a good Prepare is tried again for as long as it takes, and the
// player stays pending meanwhile. The warning comes once, not on each try.
TEST_F(MovieLayerTest, AFileGoneAfterPrepareIsReadAgainReportedOnce) {
    const std::vector<uint8_t> movie = Movie(4);
    WriteData("sofdec/gone.sfd", std::string(movie.begin(), movie.end()));
    auto* p = new MlSfdPlayer("fsys+/sofdec", "gone.sfd");
    ASSERT_EQ(p->Prepare(), 1);
    ASSERT_EQ(std::remove((m_Dirs.Fs() + "/sofdec/gone.sfd").c_str()), 0);
    TakePrinted();
    for (int i = 0; i < 30; ++i) Frame(0);
    EXPECT_TRUE(p->IsPending());
    const std::string printed = TakePrinted();
    // Equal positions would also hold if the text were absent; the check below proves that it was
    // printed.
    EXPECT_EQ(printed.find("reading again"), printed.rfind("reading again"));
    EXPECT_THAT(printed, HasSubstr("[mlsfd]war: header read of gone.sfd failed, reading again."));
    EXPECT_EQ(printed.find("[mlsfd]err: cannot open"), printed.rfind("[mlsfd]err: cannot open"));
    // Back again: the next read succeeds and the analysis ends.
    WriteData("sofdec/gone.sfd", std::string(movie.begin(), movie.end()));
    for (int i = 0; i < 30 && p->IsPending(); ++i) Frame(0);
    EXPECT_FALSE(p->IsPending());
    EXPECT_EQ(p->GetAnalyzer()->GetResult()->playable, 1);
    p->Release();
    MlSfdSystemUpdate();
}

// Three kinds of damage: a header with nothing after it, a header followed by noise, and no header
// at all. All three files exist, so Prepare accepts them and the trouble has to show later.
TEST_F(MovieLayerTest, BadFilesNeverShowAFrame) {
    const std::vector<uint8_t> good = Movie(10);
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + SFD_HEADER_MIN_BYTES);
    std::vector<uint8_t> garbled = good;
    // A fixed pattern instead of random bytes, so each run sees the same damage. The cast keeps
    // the low 8 bits: index 4096 gives 3.
    for (size_t i = SFD_HEADER_MIN_BYTES; i < garbled.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 97 + 3);
    std::vector<uint8_t> junk(30000, 0x5A);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
    };
    for (const Case& c : {Case{"header.sfd", &headerOnly}, Case{"garbled.sfd", &garbled}, Case{"junk.sfd", &junk}}) {
        WriteData(std::string("sofdec/") + c.name, std::string(c.data->begin(), c.data->end()));
        auto* p = new MlSfdPlayer("fsys+/sofdec", c.name);
        ASSERT_EQ(p->Prepare(), 1) << c.name;
        for (int i = 0; i < 20 && p->IsPending(); ++i) Frame(0);
        const MlSfdStartParam start = StartParam();
        // The result is left unchecked: Start may refuse or accept a bad file, and what counts is
        // an error message and no picture.
        p->Start(&start, 0);
        // All 100 frames run without an early exit, since a picture could still turn up late.
        for (int i = 0; i < 100; ++i) Frame();
        EXPECT_FALSE(p->HasFrame()) << c.name;
        EXPECT_THAT(TakePrinted(), HasSubstr("[mlsfd]err:")) << c.name;
        p->Release();
        MlSfdSystemUpdate();
    }
    EXPECT_EQ(MlSfdSystemGet()->HasObjects(), 0);
}

}  // namespace
