#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_heap.h"
#include "framework/ko_ring_buffer.h"
#include "media/ar_afs_partition.h"
#include "media/ko_adx_file.h"
#include "media/ko_adx_system.h"
#include "platform/adx_fs.h"
#include "tests/framework/file_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The ADX device's tests: the ADX layer started with the given open-file
// limit, "adx+" assigned to the data tree in mode 1 and "std+" in mode 0.
class AdxFileTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        KoAdxFileInstall();
        StartAdx(16);
        ASSERT_EQ(KoFileServerAssign("adx+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_ADX), 1);
        ASSERT_EQ(KoFileServerAssign("std+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
        TakePrinted();
    }

    void TearDown() override {
        KoAdxSystemFinish();
        FileTest::TearDown();
    }

    void StartAdx(uint32_t maxOpenFile) {
        KoAdxSystemFinish();
        KoAdxConfig config{};
        config.maxOpenFile = maxOpenFile;
        ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
    }

    // The service round of the game: file devices, then the ADX server.
    static void ServiceRound() {
        KoFileServerUpdate();
        KoAdxExecServer();
    }
};

TEST_F(AdxFileTest, SizesAreWholeSectorsAndLoadsAreTerminated) {
    const std::string bytes = PatternBytes(5000);
    WriteData("test/a.bin", bytes);
    KoFile file("adx+test", "a.bin");
    ASSERT_NE(dynamic_cast<KoAdxFile*>(file.GetDevice()), nullptr);

    ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
    ASSERT_EQ(file.GetSize(), 6144);
    const uint8_t* buffer = static_cast<const uint8_t*>(file.GetBuffer());
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 5000), 0);
    // The last sector is padded with zeros; one zero byte follows the buffer.
    EXPECT_EQ(std::vector<uint8_t>(buffer + 5000, buffer + 6145), std::vector<uint8_t>(1145, 0));
    EXPECT_EQ(static_cast<KoAdxFile*>(file.GetDevice())->GetReadStatus(), KoAdxFile::kReadEnd);
    EXPECT_TRUE(file.GetDevice()->IsOpened());  // a synchronous load leaves it open
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);
}

TEST_F(AdxFileTest, UnalignedReadTransfersWholeSectors) {
    const std::string bytes = PatternBytes(5000);
    WriteData("a.bin", bytes);
    KoFile file("adx+", "a.bin");

    std::string out(6144, 'x');
    ASSERT_EQ(file.Read(out.data(), 0, 3000), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoAdxFile warning: request read size is not sector aligned."));
    // 3000 bytes asked, 4096 delivered.
    EXPECT_EQ(out.substr(0, 4096), bytes.substr(0, 4096));
    EXPECT_EQ(out[4096], 'x');

    out.assign(6144, 'x');
    ASSERT_EQ(file.Read(out.data(), 2048, 2048), 1);
    EXPECT_THAT(TakePrinted(), Not(HasSubstr("warning")));
    EXPECT_EQ(out.substr(0, 2048), bytes.substr(2048, 2048));
}

TEST_F(AdxFileTest, UnalignedSeekGoesToTheNextSectorBoundary) {
    const std::string bytes = PatternBytes(5000);
    WriteData("a.bin", bytes);
    KoFile file("adx+", "a.bin");

    std::string out(2048, 'x');
    ASSERT_EQ(file.Read(out.data(), 100, 2048), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoAdxFile warning: seeking position is not on a sector boundary."));
    EXPECT_EQ(out, bytes.substr(2048, 2048));

    // The same for a load of a range: the data of byte 2048 lands at the start.
    ASSERT_EQ(file.Load(nullptr, 4000, 100), 1);
    const char* buffer = static_cast<const char*>(file.GetBuffer());
    EXPECT_EQ(std::string(buffer, 100), bytes.substr(4096, 100));
}

TEST_F(AdxFileTest, ReadsPastTheEnd) {
    const std::string bytes = PatternBytes(5000);  // 3 sectors
    WriteData("a.bin", bytes);
    KoFile file("adx+", "a.bin");

    std::string out(8192, 'x');
    ASSERT_EQ(file.Read(out.data(), 4096, 4096), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("read request size is too large. limited to file-end."));
    EXPECT_EQ(out.substr(0, 904), bytes.substr(4096));
    EXPECT_EQ(out.substr(904, 1144), std::string(1144, '\0'));
    EXPECT_EQ(out[2048], 'x');

    EXPECT_EQ(file.Read(out.data(), 6144, 1), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("bad seek point."));
    EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_SEEK);
}

TEST_F(AdxFileTest, AsynchronousLoadWaitsForTheAdxServer) {
    const std::string bytes = PatternBytes(3000);
    WriteData("a.bin", bytes);
    KoFile file("adx+", "a.bin");
    KoAdxFile* device = static_cast<KoAdxFile*>(file.GetDevice());

    ASSERT_EQ(file.LoadAsync(nullptr, 0, 0), 1);
    KoFileServerUpdate();
    // Opened, sized and the read started; the read itself waits for the server.
    EXPECT_TRUE(device->IsBusy());
    EXPECT_EQ(device->GetReadStatus(), KoAdxFile::kReading);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);
    KoFileServerUpdate();
    EXPECT_TRUE(device->IsBusy());

    KoAdxExecServer();
    KoFileServerUpdate();
    EXPECT_FALSE(device->IsBusy());
    EXPECT_EQ(file.IsError(), 0);
    EXPECT_EQ(file.GetSize(), 4096);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetBuffer()), 3000), bytes);
    // The asynchronous load closes the file and gives its handle back.
    EXPECT_EQ(device->GetHandle(), nullptr);
    EXPECT_FALSE(device->IsOpened());
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
}

TEST_F(AdxFileTest, OpenFileLimit) {
    WriteData("a.bin", "a");
    WriteData("b.bin", "b");

    // A limit that leaves nothing beside the reserved handles fails at once.
    KoAdxSetReservedFileNum(16);
    {
        KoFile file("adx+", "a.bin");
        ASSERT_EQ(file.OpenAsync(), 1);
        KoFileServerUpdate();
        EXPECT_NE(file.IsError(), 0);
        EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
        EXPECT_THAT(TakePrinted(), HasSubstr("no ADX file handle left"));
        EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
    }

    // One handle: the second open waits and closes the idle first device.
    StartAdx(1);
    KoFile a("adx+", "a.bin");
    KoFile b("adx+", "b.bin");
    ASSERT_EQ(a.Open(), 1);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);

    // While the first device is busy it is not closed: the open keeps waiting.
    ASSERT_EQ(b.OpenAsync(), 1);
    std::string head(2048, 'x');
    ASSERT_EQ(a.ReadAsync(head.data(), 0, 2048), 1);
    KoFileServerUpdate();  // b is newest: it waits before a starts its read
    EXPECT_TRUE(b.GetDevice()->IsBusy());
    EXPECT_TRUE(a.GetDevice()->IsBusy());
    KoFileServerUpdate();
    EXPECT_TRUE(a.GetDevice()->IsOpened());
    EXPECT_TRUE(b.GetDevice()->IsBusy());

    KoAdxExecServer();
    KoFileServerUpdate();  // a finishes its read after b's step
    EXPECT_FALSE(a.GetDevice()->IsBusy());
    EXPECT_EQ(head[0], 'a');
    KoFileServerUpdate();  // b closes the idle a and waits once more
    EXPECT_FALSE(a.GetDevice()->IsOpened());
    EXPECT_TRUE(b.GetDevice()->IsBusy());
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
    KoFileServerUpdate();  // now b opens
    EXPECT_FALSE(b.GetDevice()->IsBusy());
    EXPECT_EQ(b.IsError(), 0);
    EXPECT_TRUE(b.GetDevice()->IsOpened());
    EXPECT_EQ(b.GetSize(), 2048);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);

    // Closing never takes the count below zero.
    EXPECT_EQ(b.GetDevice()->Close(), 1);
    EXPECT_EQ(b.GetDevice()->Close(), 0);
    KoAdxDecOpenFile();
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
}

TEST_F(AdxFileTest, FailedOpenIsRetriedByTheNextRequest) {
    KoFile file("adx+", "later.bin");
    EXPECT_EQ(file.Open(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[ADX] AdxFs: cannot open ../fs/later.bin"));
    EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
    EXPECT_EQ(static_cast<KoAdxFile*>(file.GetDevice())->GetHandle(), nullptr);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);

    WriteData("later.bin", "here");
    ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
    EXPECT_STREQ(static_cast<const char*>(file.GetBuffer()), "here");

    // The host device likewise.
    KoFile host("std+", "later2.bin");
    EXPECT_EQ(host.Open(), 0);
    EXPECT_EQ(host.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
    EXPECT_EQ(static_cast<KoStdFile*>(host.GetDevice())->GetHandle(), nullptr);
    WriteData("later2.bin", "here too");
    ASSERT_EQ(host.Load(nullptr, 0, 0), 1);
    EXPECT_STREQ(static_cast<const char*>(host.GetBuffer()), "here too");
}

TEST_F(AdxFileTest, FifoReadStreamsThroughTheRingBuffer) {
    const std::string bytes = PatternBytes(10000);  // 5 sectors, 10240 bytes
    WriteData("s.bin", bytes);
    KoFile file("adx+", "s.bin");
    std::vector<uint8_t> storage(4096);
    KoRingBuffer ring(storage.data(), 4096);

    ASSERT_EQ(file.FIFOReadAsync(&ring, 2048), 1);
    // Two chunks fill the ring; then the stream waits for the consumer.
    for (int i = 0; i < 6; ++i) ServiceRound();
    EXPECT_EQ(ring.GetUsed(), 4096u);
    EXPECT_TRUE(file.GetDevice()->IsBusy());
    const int32_t statusWhileFull = static_cast<KoAdxFile*>(file.GetDevice())->GetReadStatus();
    ServiceRound();
    EXPECT_EQ(ring.GetUsed(), 4096u);
    EXPECT_EQ(statusWhileFull, KoAdxFile::kReading);

    // The consumer frees less than a sector at a time: the stream reads only
    // when whole sectors fit, so no byte is skipped.
    std::string streamed;
    for (int round = 0; round < 100 && file.GetDevice()->IsBusy(); ++round) {
        char chunk[1000];
        const uint32_t got = ring.Read(chunk, sizeof chunk);
        streamed.append(chunk, got);
        ServiceRound();
    }
    EXPECT_FALSE(file.GetDevice()->IsBusy());
    EXPECT_EQ(file.IsError(), 0);
    char rest[4096];
    streamed.append(rest, ring.Read(rest, sizeof rest));
    // The whole file in whole sectors: the data, then the sector padding.
    ASSERT_EQ(streamed.size(), 10240u);
    EXPECT_EQ(streamed.substr(0, 10000), bytes);
    EXPECT_EQ(streamed.substr(10000), std::string(240, '\0'));
}

TEST_F(AdxFileTest, FifoChunkSizeMustBeWholeSectors) {
    WriteData("s.bin", PatternBytes(4096));
    KoFile file("adx+", "s.bin");
    std::vector<uint8_t> storage(4096);
    KoRingBuffer ring(storage.data(), 4096);
    for (uint32_t chunk : {0u, 1000u, 2049u}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(file.FIFOReadAsync(&ring, chunk), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("is not a multiple of 2048"));
        EXPECT_FALSE(file.GetDevice()->IsBusy());
    }
    EXPECT_EQ(file.FIFOReadAsync(nullptr, 2048), 0);
    std::vector<uint8_t> small(2047);
    KoRingBuffer tooSmall(small.data(), 2047);
    EXPECT_EQ(file.FIFOReadAsync(&tooSmall, 2048), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("smaller than a sector"));
    EXPECT_FALSE(file.GetDevice()->IsBusy());
    EXPECT_EQ(ring.GetUsed(), 0u);
}

// The ADX device writes nothing. Finishing is kept only where nothing was
// asked, a write of no bytes; a write of bytes fails, as reporting it done
// would hide that nothing happened.
TEST_F(AdxFileTest, WritesFail) {
    WriteData("w.bin", "keep");
    KoFile file("adx+", "w.bin");
    EXPECT_EQ(file.Write("data", 0, 4), 0);
    EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
    ASSERT_EQ(file.WriteAsync("data", 0, 4), 1);
    KoFileServerUpdate();
    EXPECT_NE(file.IsError(), 0);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Fs() + "/w.bin", &contents));
    EXPECT_EQ(contents, "keep");
}

TEST_F(AdxFileTest, AWriteOfNothingFinishesWithNothingWritten) {
    WriteData("w.bin", "keep");
    KoFile file("adx+", "w.bin");
    TakePrinted();
    EXPECT_EQ(file.Write("data", 0, 0), 1);
    EXPECT_EQ(file.IsError(), 0);
    ASSERT_EQ(file.WriteAsync("data", 0, 0), 1);
    for (int i = 0; i < 4 && file.GetDevice()->IsBusy(); ++i) KoFileServerUpdate();
    EXPECT_FALSE(file.GetDevice()->IsBusy());
    EXPECT_EQ(file.IsError(), 0);
    EXPECT_EQ(TakePrinted().find("cannot be written"), std::string::npos);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Fs() + "/w.bin", &contents));
    EXPECT_EQ(contents, "keep");
}

TEST_F(AdxFileTest, PartitionEntries) {
    // An archive of 8 one-sector files after a one-sector directory; file i
    // holds the byte 'a' + i.
    std::string archive(9 * 2048, '\0');
    const uint8_t header[12] = {'A', 'F', 'S', 0, 8, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(archive.data(), header, sizeof header);
    for (int i = 0; i < 8; ++i) {
        archive[12 + 2 * i] = 1;
        std::memset(archive.data() + (i + 1) * 2048, 'a' + i, 2048);
    }
    WriteData("voice.afs", archive);

    KoAdxFile none(nullptr, 3);
    EXPECT_TRUE(none.HasError());
    EXPECT_EQ(none.GetState(), 0);
    EXPECT_EQ(none.OpenAsync(), 0);

    const ArAfsPartitionConfig config{1, 8, nullptr};
    ArAfsPartition partition("adx+", "voice.afs", &config);
    KoAdxFile entry(&partition, 5);
    EXPECT_FALSE(entry.HasError());
    EXPECT_STREQ(entry.GetPath(), "../fs/voice.afs");

    // Not loaded: every request fails with error 10, whatever its kind.
    char out[2048];
    EXPECT_EQ(entry.Open(), 0);
    EXPECT_EQ(entry.GetErrorNumber(), KOFS_ERROR_OPEN);
    ASSERT_EQ(entry.ReadAsync(out, 0, 2048), 1);
    KoFileServerUpdate();
    EXPECT_TRUE(entry.HasError());
    EXPECT_EQ(entry.GetErrorNumber(), KOFS_ERROR_OPEN);

    // Loaded: the entry reads as a file of its own.
    ASSERT_EQ(partition.LoadAndWait(), 1);
    KoAdxFile loaded(&partition, 5);
    ASSERT_EQ(loaded.Open(), 1);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);
    EXPECT_EQ(loaded.Read(out, 0, 2048), 1);
    EXPECT_EQ(std::string(out, 2048), std::string(2048, 'f'));
    loaded.Close();
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);

    KoAdxFile noEntry(&partition, -1);
    ASSERT_EQ(noEntry.OpenAsync(), 1);
    KoFileServerUpdate();
    EXPECT_EQ(noEntry.GetErrorNumber(), KOFS_ERROR_OPEN);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
}

TEST_F(AdxFileTest, CloseIdleDeviceSkipsBusyDevices) {
    WriteData("a.bin", "a");
    WriteData("b.bin", "b");
    KoFile a("adx+", "a.bin");
    KoFile b("std+", "b.bin");
    ASSERT_EQ(a.Open(), 1);
    ASSERT_EQ(b.Open(), 1);
    KoFileServer* server = KoFileServerGet();

    char out[2048];
    ASSERT_EQ(b.ReadAsync(out, 0, 1), 1);  // b busy until the next update
    EXPECT_EQ(server->CloseIdleDevice(), 1);
    EXPECT_FALSE(a.GetDevice()->IsOpened());
    EXPECT_NE(static_cast<KoStdFile*>(b.GetDevice())->GetHandle(), nullptr);
    EXPECT_EQ(server->CloseIdleDevice(), 0);
    KoFileServerUpdate();
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(server->CloseIdleDevice(), 1);
    EXPECT_EQ(static_cast<KoStdFile*>(b.GetDevice())->GetHandle(), nullptr);
}

TEST(AdxOpenFileCountTest, CountersAndRestart) {
    KoAdxSystemFinish();
    KoAdxConfig config{};
    config.maxOpenFile = 16;
    EXPECT_EQ(KoAdxSystemInit(nullptr, 1), 0);
    ASSERT_EQ(KoAdxSystemInit(&config, 0), 1);
    EXPECT_EQ(KoAdxGetMaxOpenFile(), 16u);
    EXPECT_EQ(KoAdxGetWaitFlag(), 0);
    KoAdxIncOpenFile();
    KoAdxSetReservedFileNum(2);
    config.maxOpenFile = 4;
    EXPECT_EQ(KoAdxSystemInit(&config, 1), 1);  // already started: nothing changes
    EXPECT_EQ(KoAdxGetMaxOpenFile(), 16u);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 1u);
    KoAdxSystemFinish();
    ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
    EXPECT_EQ(KoAdxGetMaxOpenFile(), 4u);
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
    EXPECT_EQ(KoAdxGetReservedFileNum(), 0u);
    EXPECT_EQ(KoAdxGetWaitFlag(), 1);
    KoAdxDecOpenFile();
    EXPECT_EQ(KoAdxGetOpenFileNum(), 0u);
    KoAdxSystemFinish();
}

}  // namespace
