// The Ar layer: server start and stop, ADX stream handles (work size,
// volume curve, pan, fades, play from a partition), the host command queue
// and SE packages.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "media/ar_adx.h"
#include "media/ar_afs_partition.h"
#include "media/ar_system.h"
#include "platform/adx_stream.h"
#include "tests/media/sound_fixture.h"
#include "tools/sound_writers.h"

namespace {

using testing::HasSubstr;

// Exercises the Ar layer on the server the fixture has started with 16 streams. A stream is
// addressed by its index: ArAdxCreate() gives it a work area, and the volume, pan, fade and play
// calls then act on that index. Fades advance with ArUpdate(), and playback with the service round
// once a partition is loaded. Host commands pass through a queue from which a fetch takes a batch,
// and SE packages are checked as a whole before their slots can be looked up or played.
class ArTest : public SoundLayerTest {};

TEST_F(ArTest, ServerMakesTheGamesStreamsOnceAndFinishClearsItsFlags) {
    EXPECT_EQ(ArGetStatus(), 0);
    EXPECT_EQ(ArGetStreamCount(), 16);
    EXPECT_EQ(ArGetPortCount(), 0);
    for (int32_t i = 0; i < 16; ++i) EXPECT_NE(ArGetAdxHandle(i), nullptr) << i;
    EXPECT_EQ(ArGetAdxHandle(16), nullptr);
    EXPECT_EQ(ArGetFlags() & (AR_FLAG_STARTED | AR_FLAG_RUNNING | AR_FLAG_STREAMS),
              AR_FLAG_STARTED | AR_FLAG_RUNNING | AR_FLAG_STREAMS);
    // Asks for 4 streams while the server runs: the call reports 0 like a first start, but the 16
    // existing streams stay.
    const ArServerConfig again = {0, 4};
    EXPECT_EQ(ArServerInit(&again), 0);
    EXPECT_EQ(ArGetStreamCount(), 16);

    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    EXPECT_EQ(ArServerFinish(), 0);
    // Started, running and streams all go: the update touches no freed handle.
    EXPECT_EQ(ArGetFlags() & (AR_FLAG_STARTED | AR_FLAG_RUNNING | AR_FLAG_STREAMS), 0u);
    EXPECT_EQ(ArUpdate(), 0);
    EXPECT_EQ(ArGetAdxHandle(0), nullptr);
    EXPECT_EQ(ArGetStatus(), AR_ERR_NOT_STARTED);
    // A refused start also becomes the status, replacing the not-started code, and does not block
    // the valid start that follows.
    EXPECT_EQ(ArServerInit(nullptr), AR_ERR_NOT_READY);
    EXPECT_EQ(ArGetStatus(), AR_ERR_NOT_READY);
    const ArServerConfig server = {0, 16};
    EXPECT_EQ(ArServerInit(&server), 0);
    EXPECT_EQ(ArGetStatus(), 0);
}

TEST_F(ArTest, CreationSizesWorkAndRefusesBadIndexes) {
    // The same steps as for one channel below, with the channel parts doubled: 2 * 27272 * 17 =
    // 927248, rounded to 927744, plus 2 * 16576 + 100 gives 960996.
    EXPECT_EQ(ArAdxWorkSize(2, 48000, 16, false), 960996);
    // Integer division makes the order matter: 48 * 25000 / 44 = 27272, times 17 is 463624. Adding
    // 2048 and cutting to whole sectors gives 464896, and an exact multiple would gain a full
    // sector. With 16576 + 100 the result is 481572.
    EXPECT_EQ(ArAdxWorkSize(1, 48000, 16, true), (48 * 25000 / 44 * 17 + 2048) / 2048 * 2048 + 16576 + 100);
    EXPECT_EQ(ArAdxCreate(16, 2, 48000, 16, nullptr, 0), AR_ERR_BAD_INDEX);
    EXPECT_EQ(ArAdxCreate(-1, 2, 48000, 16, nullptr, 0), AR_ERR_BAD_INDEX);
    EXPECT_EQ(ArAdxDestroy(16), AR_ERR_BAD_INDEX);
    // The refused creations above left no stream taken, so the first index is still free.
    EXPECT_EQ(ArAdxFindFree(), 0);
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    ArAdxHandle* handle = ArGetAdxHandle(0);
    // Buffer count 0 stands for the open-file limit, 16.
    EXPECT_EQ(handle->bufferCount, 16);
    EXPECT_EQ(handle->workSize, 960996);
    EXPECT_NE(handle->GetStatus() & ArAdxHandle::kOwnWork, 0u);
    EXPECT_EQ(ArAdxIsCreated(0), 1);
    EXPECT_EQ(ArAdxFindFree(), 1);
    EXPECT_EQ(ArAdxGetOutVol(0), 0);
    EXPECT_EQ(ArAdxGetLoop(0), 1);
    // Creating again over a created stream replaces it.
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 1, nullptr, 0), 0);
    EXPECT_EQ(ArAdxDestroy(0), 0);
    EXPECT_EQ(ArAdxIsCreated(0), 0);
    // A stream that is not created reads as silent, -960, although its handle still exists.
    EXPECT_EQ(ArAdxGetOutVol(0), -960);
}

TEST_F(ArTest, VolumeCurveAndItsInverse) {
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    // The curve is -960 * (1 - volume)^2, cut toward zero: 0.25 gives -960 * 0.5625 = -540, and
    // 0.97 gives -0.86, so 0. Volumes outside 0 to 1 are clamped, and NaN ends as silence. The way
    // back is 1 - sqrt(-out / 960), so a cut fraction is lost: 0.9 becomes -9 and reads as 0.903.
    struct Case {
        float volume;
        int32_t out;
        float back;
    } cases[] = {{1.0f, 0, 1.0f},    {0.97f, 0, 1.0f},   {0.9f, -9, 0.903f},  {0.5f, -240, 0.5f}, {0.25f, -540, 0.25f},
                 {0.1f, -777, 0.1f}, {0.0f, -960, 0.0f}, {-0.5f, -960, 0.0f}, {2.0f, 0, 1.0f},    {NAN, -960, 0.0f}};
    for (const Case& c : cases) {
        ArAdxSetVolume(0, c.volume);
        EXPECT_EQ(ArAdxGetOutVol(0), c.out) << c.volume;
        EXPECT_NEAR(ArAdxGetVolume(0), c.back, 0.002f) << c.volume;
    }
    ArAdxSetVolume(0, 0.5f);
    EXPECT_FLOAT_EQ(ArAdxGetVolume(0), 0.5f);
    // Library units are clamped to -960 ... 0.
    for (auto [in, out] : {std::pair{5, 0}, {-959, -959}, {-960, -960}, {-5000, -960}}) {
        ArAdxSetOutVol(0, in);
        EXPECT_EQ(ArAdxGetOutVol(0), out) << in;
    }
}

TEST_F(ArTest, VolumeRangeSettersTestTheNewValue) {
    // The range can be set before the stream is created. A value below -960 is refused and the old
    // top of 0 stays.
    ArAdxSetVolumeTop(0, -2000);
    EXPECT_EQ(ArGetAdxHandle(0)->top, 0);
    ArAdxSetVolumeTop(0, -100);
    EXPECT_EQ(ArGetAdxHandle(0)->top, -100);
    // Each end is tested by itself: 50 is above 0 and leaves the top at -100, while the bottom
    // still takes -500.
    ArAdxSetVolumeRange(0, 50, -500);
    EXPECT_EQ(ArGetAdxHandle(0)->top, -100);
    EXPECT_EQ(ArGetAdxHandle(0)->bottom, -500);
    // The default range applies to a stream created afterwards. With top -100 and bottom -500,
    // volume 0.5 gives -100 - 400 * 0.25 = -200.
    ArSetDefaultVolumeRange(-100, -500);
    ASSERT_EQ(ArAdxCreate(1, 2, 48000, 0, nullptr, 0), 0);
    ArAdxSetVolume(1, 0.5f);
    EXPECT_EQ(ArAdxGetOutVol(1), -200);
}

TEST_F(ArTest, PanOfStereoAndMonoStreams) {
    TakePrinted();
    EXPECT_FLOAT_EQ(ArAdxGetPan(0), 0.5f);
    EXPECT_THAT(TakePrinted(), HasSubstr("[Ar] ADX handle is not create."));
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    // A stereo stream takes no pan, so it keeps reading as the centre, 0.5.
    ArAdxSetPan(0, -1.0f);
    EXPECT_FLOAT_EQ(ArAdxGetPan(0), 0.5f);
    ASSERT_EQ(ArAdxCreate3D(1, 48000, 0, nullptr, 0), 0);
    // Pan is kept in whole steps from -15 to 15 and read back as (step + 15) / 30. 0.5 * 15 = 7.5
    // is cut to 7, giving 22 / 30; -7.5 is cut to -7, giving 8 / 30; 3.0 is clamped to step 15.
    for (auto [pan, read] :
         {std::pair{-1.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 22.0f / 30}, {-0.5f, 8.0f / 30}, {3.0f, 1.0f}}) {
        ArAdxSetPan(1, pan);
        EXPECT_FLOAT_EQ(ArAdxGetPan(1), read) << pan;
    }
    // The two values are scaled by 127 and cut: 0.5 gives 63.5, so 63, and -2.0 is clamped to -1
    // first, giving -127.
    ArAdxSet3DPan(1, 0.5f, -2.0f);
    EXPECT_EQ(ArGetAdxHandle(1)->pan3d[0], 63);
    EXPECT_EQ(ArGetAdxHandle(1)->pan3d[1], -127);
    ArAdxSet3DPan(0, 0.5f, 0.5f);
    EXPECT_THAT(TakePrinted(), HasSubstr("not 3D handle"));
}

TEST_F(ArTest, FadeStepsPerUpdateAndStopsAtTheEnd) {
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    // The volume must follow the same steps with either stop setting: four updates from 1 to 0,
    // 0.25 each. The tolerance covers the rounding to whole library units.
    for (int32_t stop : {0, 1}) {
        ArAdxSetVolume(0, 1.0f);
        ArAdxFade(0, 4, 0.0f, stop);
        EXPECT_EQ(ArAdxIsFading(0), 1);
        for (float expected : {0.75f, 0.5f, 0.25f}) {
            ArUpdate();
            EXPECT_NEAR(ArAdxGetVolume(0), expected, 0.002f);
        }
        ArUpdate();
        EXPECT_EQ(ArAdxGetOutVol(0), -960);
        EXPECT_EQ(ArAdxIsFading(0), 0);
    }
    // A start cancels a running fade; a length below 2 sets the target at once.
    ArAdxFade(0, 10, 1.0f, 0);
    // The loop left the volume at 0, so a fade to 1.0 has to be marked as rising.
    EXPECT_NE(ArGetAdxHandle(0)->GetStatus() & ArAdxHandle::kFadeRises, 0u);
    ArAdxStart(0, 0, 0, 0);
    EXPECT_EQ(ArAdxIsFading(0), 0);
    ArAdxFade(0, 1, 0.5f, 0);
    EXPECT_EQ(ArAdxGetOutVol(0), -240);
}

TEST_F(ArTest, StreamPlaysAPartitionEntryToItsEnd) {
    WriteArchive("bgm.afs", 3, 2400);
    const ArAfsPartitionConfig config{0, 29, nullptr};
    ArAfsPartition partition("bgm+", "bgm.afs", &config);
    ASSERT_EQ(partition.LoadAndWait(), 1);
    ASSERT_EQ(ArAdxCreate(0, 2, 48000, 0, nullptr, 0), 0);
    ASSERT_EQ(ArAdxStart(0, 0, 2, 0), 1);
    int32_t played = 0;
    // The round limit makes a stream that never ends fail the checks below instead of hanging the
    // test.
    for (int i = 0; i < 400 && ArAdxGetStatus(0) != ADXSTREAM_STATUS_PLAYEND; ++i) {
        ServiceRound();
        const int32_t status = ArAdxGetStatus(0);
        // Remembers that a decoding status was seen in some round, since the final status alone
        // would not show that the stream passed through it.
        played |= status >= ADXSTREAM_STATUS_DECINFO && status <= ADXSTREAM_STATUS_DECEND ? 1 : 0;
        usleep(2000);
    }
    EXPECT_EQ(played, 1);
    EXPECT_EQ(ArAdxGetStatus(0), ADXSTREAM_STATUS_PLAYEND);
    EXPECT_EQ(ArAdxGetError(0), 0);
    // Equal to the entry's 2400 samples, so none was lost or queued twice.
    EXPECT_EQ(AdxStreamGetQueuedSamples(*ArGetAdxHandle(0)->holder), 2400);

    // A missing entry ends in the error status with the read error.
    ASSERT_EQ(ArAdxStart(0, 0, 7, 0), 1);
    ServiceRound();
    EXPECT_EQ(ArAdxGetStatus(0), ADXSTREAM_STATUS_ERROR);
    EXPECT_EQ(ArAdxGetError(0), -1);
    EXPECT_EQ(ArAdxStart(5, 0, 0, 0), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("[Ar] ADX handle is not create."));
}

ArHostPacket Packet(int16_t command) {
    ArHostPacket packet{};
    packet.command = command;
    return packet;
}

TEST_F(ArTest, HostQueueHolds320AndAFetchKeeps128) {
    EXPECT_EQ(ArPostHostCommand(nullptr), AR_ERR_NO_PACKET);
    for (int32_t i = 0; i < AR_QUEUE_CAPACITY; ++i) {
        // Every third packet, from the first on, carries command -1, which the fetch drops. Among
        // the first 192 that is 64 packets, leaving exactly the 128 a fetch can keep.
        const ArHostPacket packet = Packet(i % 3 == 0 ? -1 : static_cast<int16_t>(i));
        ASSERT_EQ(ArPostHostCommand(&packet), 0) << i;
    }
    const ArHostPacket extra = Packet(7);
    EXPECT_EQ(ArPostHostCommand(&extra), AR_ERR_QUEUE_FULL);
    ASSERT_EQ(ArFetchHostCommands(), 1);
    EXPECT_EQ(ArGetFetchedCount(), AR_FETCH_MAX);
    for (int32_t i = 0; i < AR_FETCH_MAX; ++i) EXPECT_NE(ArGetFetchedPacket(i)->command, -1) << i;
    // 128 kept from the first 192 popped (every third dropped); the rest stays.
    EXPECT_EQ(ArGetQueuedCount(), AR_QUEUE_CAPACITY - 192);

    // Data above the 60-byte field is cut, never copied past it.
    ArServerStop();
    EXPECT_EQ(ArGetQueuedCount(), 0);
    uint8_t big[100];
    std::memset(big, 0xAB, sizeof big);
    // Success is 1 here, while ArPostHostCommand() returns 0 for it.
    ASSERT_EQ(ArPushHostCommand(3, 1, sizeof big, big), 1);
    ASSERT_EQ(ArFetchHostCommands(), 1);
    EXPECT_EQ(ArGetFetchedPacket(0)->size, AR_PACKET_DATA);
    EXPECT_EQ(ArGetFetchedPacket(0)->data[59], 0xAB);
}

TEST_F(ArTest, SePackagesLoadWithinTheirBlocks) {
    const std::vector<ToolSeSlot> slots = {
        {5, 0x1234, 9, {{0x21, 10, 77}, {0x01, 3, 55}, {0x02, 1, 44}}, {}},
        {6, 0x99, 2, {{0x03, 200, 1}}, {11, 12, 13}},
    };
    const std::vector<uint8_t> package = ToolBuildSePackage("demo", slots);
    const uint32_t id = ArSetSePackage(package.data(), static_cast<uint32_t>(package.size()));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(ArSeGetSlotCount(id), 2);
    EXPECT_EQ(ArSeFindSlotWord(0, 5), 0x1234u);
    EXPECT_EQ(ArSeGetSlotEntryCount(id, 5), 3u);
    EXPECT_EQ(ArSeGetSlotField(id, 6), 2u);
    const uint32_t* extra = ArSeGetExtraTable(id, 6);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra[2], 13u);
    EXPECT_EQ(ArSeGetExtraTable(id, 5), nullptr);
    // The request starts with no voice slot, -1, and names package 0, slot 5 and entry 1. That
    // entry has priority 3 and value 55, so the result is 3 * 256 + 55 = 823.
    const ArSeRequest value{-1, 0, 5, 1};
    // The field at +6 shares its high byte with the priority.
    EXPECT_EQ(ArSeGetEntryValue(&value), 3 << 8 | 55);

    ArSeRequest play{-1, 0, 5, 0x21};
    EXPECT_EQ(ArSePlay(&play), 1);
    EXPECT_EQ(play.voiceSlot, 0);
    ArSeRequest missing{-1, 0, 5, 0x22};
    ArSePlay(&missing);
    EXPECT_EQ(missing.voiceSlot, -1);
    // Entry 0x21 has priority 10, and the voice slot it took keeps that number until ArSeStop()
    // sets it back to -1. The missing entry took no slot.
    EXPECT_EQ(ArSeGetVoiceSlotPriority(0), 10);
    EXPECT_EQ(ArSeGetRequestState(&play), 0);  // neither playing nor held: the voices are bookkeeping
    ArSeRefresh();
    ArSeStop(&play);
    EXPECT_EQ(play.voiceSlot, -1);
    EXPECT_EQ(ArSeGetVoiceSlotPriority(0), -1);
    ArSeSetVoiceSlotCount(161);
    EXPECT_EQ(ArSeGetVoiceSlotCount(), 160);

    // Each case spoils a fresh copy of the valid package in one place. The last one writes the
    // correct magic back and instead passes a size 4 bytes short.
    struct Case {
        const char* name;
        size_t at;
        uint32_t value;
        size_t size;
    } cases[] = {{"magic", 0, 0x4B505341 ^ 1, package.size()},
                 {"no slots", 36, 0, package.size()},
                 {"129 slots", 36, 129, package.size()},
                 {"size part 1 past the data", 4, 0x10000, package.size()},
                 {"slot count past the blocks", 36, 3, package.size()},
                 {"entries past the package", 40 + 10, 0x0100 | 3, package.size()},
                 {"cut data", 0, 0x4B505341, package.size() - 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = package;
        if (c.at == 40 + 10) {
            // Only one byte changes in the entries case, so the bytes after it stay as they were
            // built.
            bad[c.at] = 0xFF;
        } else {
            std::memcpy(bad.data() + c.at, &c.value, 4);
        }
        EXPECT_EQ(ArSetSePackage(bad.data(), static_cast<uint32_t>(c.size)), 0u) << c.name;
    }
    ArRemoveSePackage(0);
    EXPECT_EQ(ArSeGetSlotCount(id), 0);
}

TEST_F(ArTest, MasterVolumeAndPortMap) {
    ArSetMasterVolume(0.5f);
    // The volume is kept in whole steps of 1/127: 0.5 * 127 = 63.5 is cut to 63.
    EXPECT_NEAR(ArGetMasterVolume(), 63.0f / 127, 1e-6);
    ArSetPortFadeStep(-1.0f);
    EXPECT_EQ(ArGetPortFadeStep(), 1.0f);
    ArSetPortFadeStep(2.0f);
    EXPECT_EQ(ArGetPortFadeStep(), 2.0f);
    // The fixture's server has no ports, so the map answers -1 and the voice count is 0.
    EXPECT_EQ(ArPortMapGetIndex(0), -1);
    EXPECT_EQ(ArPort::OneShotPlayPrepare(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("ArPort::OneShotPlayPrepare() is not support yet..."));
    EXPECT_EQ(ArPortGetVoiceCount(0), 0);
}

}  // namespace
