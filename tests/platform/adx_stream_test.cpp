// ADX streams without an output device: they read, decode and end in time,
// loop, play seamless queues and in-memory archives, and report errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/adx_fs.h"
#include "platform/adx_stream.h"
#include "tests/support/temp_dirs.h"
#include "tools/sound_writers.h"

namespace {

// Gives each test a two-channel stream over a fresh data folder. The stream works in m_Work, so
// TearDown destroys it while that buffer and the file system still exist.
class AdxStreamTest : public testing::Test {
protected:
    void SetUp() override {
        AdxFsInit(m_Dirs.Fs().c_str());
        // Messages are discarded because several cases fail on purpose; the tests look at status
        // and error codes instead.
        AdxFsSetErrorCallback([](const char*, void*) {}, nullptr);
        m_Stream = AdxStreamCreate(2, m_Work.data(), static_cast<int32_t>(m_Work.size()));
        ASSERT_NE(m_Stream, nullptr);
    }
    void TearDown() override {
        AdxStreamDestroy(m_Stream);
        AdxFsFinish();
    }

    // Uses EXPECT because an ASSERT can't return from a function that has a result. A failed build
    // is recorded and whatever bytes exist are returned.
    static std::vector<uint8_t> Adx(uint32_t frames, int32_t channels) {
        std::vector<uint8_t> adx;
        EXPECT_TRUE(ToolWriteAdx(ToolMakeTone(440, 0.5, frames, channels, 48000), channels, 48000, &adx));
        return adx;
    }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/" + name, std::string(bytes.begin(), bytes.end())));
    }

    // Serves until the stream is idle, at most about two seconds.
    int32_t Serve() {
        for (int i = 0; i < 2000; ++i) {
            AdxFsExecServer();
            AdxStreamExecServer();
            const int32_t status = AdxStreamGetStatus(m_Stream);
            if (status == ADXSTREAM_STATUS_PLAYEND || status == ADXSTREAM_STATUS_ERROR ||
                status == ADXSTREAM_STATUS_STOP) {
                return status;
            }
            usleep(1000);
        }
        return AdxStreamGetStatus(m_Stream);
    }

    testkit::TempDirs m_Dirs;
    std::vector<uint8_t> m_Work = std::vector<uint8_t>(4096);
    AdxStream* m_Stream = nullptr;
};

TEST_F(AdxStreamTest, FilesPlayToTheirEndOrFail) {
    Write("tone.adx", Adx(3000, 2));
    Write("mono.adx", Adx(700, 1));
    std::vector<uint8_t> cut = Adx(3000, 2);
    // Half the bytes are kept, so the beginning of the file is intact and the data stops early.
    cut.resize(cut.size() / 2);
    Write("cut.adx", cut);
    Write("junk.adx", std::vector<uint8_t>(5000, 0x41));
    struct Case {
        const char* file;
        int32_t status;
        int32_t error;
        // Expected sample count, or -1 where the exact number isn't fixed and a range is checked
        // instead.
        int64_t samples;
    } cases[] = {{"tone.adx", ADXSTREAM_STATUS_PLAYEND, 0, 3000},
                 {"mono.adx", ADXSTREAM_STATUS_PLAYEND, 0, 700},
                 {"cut.adx", ADXSTREAM_STATUS_PLAYEND, 0, -1},
                 {"junk.adx", ADXSTREAM_STATUS_ERROR, ADXSTREAM_ERROR_DATA, 0},
                 {"missing.adx", ADXSTREAM_STATUS_ERROR, ADXSTREAM_ERROR_READ, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // One stream serves all cases in turn. The count starts anew with each start: mono.adx
        // must give 700, not 3000 + 700. At 48000 samples a second the longest tone lasts 62.5 ms,
        // well within the limit of Serve.
        AdxStreamStartFile(m_Stream, c.file);
        EXPECT_EQ(Serve(), c.status);
        EXPECT_EQ(AdxStreamGetErrCode(m_Stream), c.error);
        if (c.samples >= 0) {
            EXPECT_EQ(AdxStreamGetQueuedSamples(m_Stream), c.samples);
        } else {
            // A stream cut short plays what there is.
            EXPECT_GT(AdxStreamGetQueuedSamples(m_Stream), 0);
            EXPECT_LT(AdxStreamGetQueuedSamples(m_Stream), 3000);
        }
    }
    // More channels than the stream takes are refused.
    AdxStream* mono = AdxStreamCreate(1, m_Work.data(), 16);
    AdxStreamStartFile(mono, "tone.adx");
    for (int i = 0; i < 5; ++i) {
        AdxFsExecServer();
        AdxStreamExecServer();
    }
    EXPECT_EQ(AdxStreamGetStatus(mono), ADXSTREAM_STATUS_ERROR);
    AdxStreamDestroy(mono);
    EXPECT_EQ(AdxStreamCreate(3, m_Work.data(), 16), nullptr);
    EXPECT_EQ(AdxStreamCreate(2, nullptr, 16), nullptr);
}

TEST_F(AdxStreamTest, LoopAndSeamlessQueuesPlayOnWithoutAGap) {
    Write("a.adx", Adx(960, 1));
    Write("b.adx", Adx(480, 2));
    AdxStreamSetLoopFlag(m_Stream, 1);
    AdxStreamStartFile(m_Stream, "a.adx");
    // 960 samples at 48000 a second last 20 ms, so two loops need about 40 ms; 300 rounds of at
    // least 1 ms leave ample room.
    for (int i = 0; i < 300 && AdxStreamGetLoopCount(m_Stream) < 2; ++i) {
        AdxFsExecServer();
        AdxStreamExecServer();
        usleep(1000);
    }
    EXPECT_GE(AdxStreamGetLoopCount(m_Stream), 2);
    EXPECT_NE(AdxStreamGetStatus(m_Stream), ADXSTREAM_STATUS_PLAYEND);
    AdxStreamStop(m_Stream);
    EXPECT_EQ(AdxStreamGetStatus(m_Stream), ADXSTREAM_STATUS_STOP);
    // Looping is switched off before the queue part, which expects the stream to reach its end.
    AdxStreamSetLoopFlag(m_Stream, 0);

    // The queue goes from one channel to two and back, so a change of channel count must not end
    // the playback.
    AdxStreamEntryFile(m_Stream, "a.adx");
    AdxStreamEntryFile(m_Stream, "b.adx");
    AdxStreamEntryFile(m_Stream, "a.adx");
    EXPECT_EQ(AdxStreamGetEntryCount(m_Stream), 3);
    AdxStreamStartSeamless(m_Stream);
    EXPECT_EQ(Serve(), ADXSTREAM_STATUS_PLAYEND);
    // Samples are counted per channel: the two-channel file adds 480, not 960, for a total of
    // 2400.
    EXPECT_EQ(AdxStreamGetQueuedSamples(m_Stream), 960 + 480 + 960);
    AdxStreamResetEntry(m_Stream);
    EXPECT_EQ(AdxStreamGetEntryCount(m_Stream), 0);
}

TEST_F(AdxStreamTest, InMemoryArchivesAndSettings) {
    std::vector<uint8_t> archive;
    ASSERT_TRUE(ToolBuildAfs({Adx(100, 1), Adx(200, 2)}, &archive));
    // Entries count from 0, so index 1 is the 200-sample tone. Index 2 is one past the last entry
    // and fails at once, without a server step.
    AdxStreamStartMemIdx(m_Stream, archive.data(), 1);
    EXPECT_EQ(Serve(), ADXSTREAM_STATUS_PLAYEND);
    EXPECT_EQ(AdxStreamGetQueuedSamples(m_Stream), 200);
    AdxStreamStartMemIdx(m_Stream, archive.data(), 2);
    EXPECT_EQ(AdxStreamGetStatus(m_Stream), ADXSTREAM_STATUS_ERROR);
    AdxStreamStartSj(m_Stream, nullptr);
    EXPECT_EQ(AdxStreamGetErrCode(m_Stream), ADXSTREAM_ERROR_UNSUPPORTED);
    EXPECT_EQ(AdxStreamAttachAhx(m_Stream, m_Work.data(), 16), 0);

    // Volume is held to the range -960 to 0: -2000 becomes -960, 5 becomes 0, and -300 is kept.
    for (auto [in, out] : {std::pair{-2000, -960}, {5, 0}, {-300, -300}}) {
        AdxStreamSetOutVol(m_Stream, in);
        EXPECT_EQ(AdxStreamGetOutVol(m_Stream), out);
    }
    EXPECT_EQ(AdxStreamGetOutPan(m_Stream, 0), ADXSTREAM_PAN_AUTO);
    // A pan of 40 is cut to 15, while the AUTO value is a setting of its own and comes back
    // unchanged.
    AdxStreamSetOutPan(m_Stream, 0, 40);
    EXPECT_EQ(AdxStreamGetOutPan(m_Stream, 0), 15);
    AdxStreamSetOutPan(m_Stream, 1, ADXSTREAM_PAN_AUTO);
    EXPECT_EQ(AdxStreamGetOutPan(m_Stream, 1), ADXSTREAM_PAN_AUTO);
}

// The two libraries keep separate counts. The stream count goes 0, 1 by the AIX start, 2 by its
// own start, 1 by the AIX finish and 0 by its own; surplus finishes stay at 0. The first check
// needs every earlier test in the process to have left the count at 0.
TEST(AdxStreamLibTest, StartsAndFinishesAreCounted) {
    EXPECT_EQ(AdxStreamLibUsers(), 0);
    EXPECT_EQ(AdxAixLibInit(), 1);
    EXPECT_EQ(AdxStreamLibUsers(), 1);  // the AIX start starts the stream library once more
    EXPECT_EQ(AdxStreamLibInit(), 2);
    EXPECT_EQ(AdxAixLibFinish(), 0);
    EXPECT_EQ(AdxStreamLibUsers(), 1);
    EXPECT_EQ(AdxStreamLibFinish(), 0);
    EXPECT_EQ(AdxStreamLibFinish(), 0);
    EXPECT_EQ(AdxAixLibFinish(), 0);
}

}  // namespace
