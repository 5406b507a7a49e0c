// The ADX system's start and registry, and the AFS partition loaders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "media/ar_afs_partition.h"
#include "media/ko_adx_system.h"
#include "platform/adx_fs.h"
#include "tests/media/sound_fixture.h"

namespace {

using testing::HasSubstr;

// Checks how the ADX layer starts, how partition loaders enter and leave its registry, and how a
// load ends. The fixture has already started the layer with a limit of 16, so a test that wants
// other settings finishes it first. Load() only begins the work; KoAdxExecServer() polls the
// registered loaders until IsLoaded() turns true. That means no load is pending, and HasLoaded()
// tells success from failure.
class AdxSystemTest : public SoundLayerTest {};

TEST_F(AdxSystemTest, SecondStartChangesNothingAndLongPathsAreRefused) {
    // Limit 3 and wait flag 0 differ from the running 16 and 1, so settings taken over by a second
    // start would show. The call still returns 1, while a null config returns 0.
    KoAdxConfig other{};
    other.maxOpenFile = 3;
    EXPECT_EQ(KoAdxSystemInit(&other, 0), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("[ADX] Already initialize."));
    EXPECT_EQ(KoAdxGetMaxOpenFile(), 16u);
    EXPECT_EQ(KoAdxGetWaitFlag(), 1);
    EXPECT_EQ(KoAdxSystemInit(nullptr, 1), 0);

    KoAdxSystemFinish();
    // One character over the limit of 255: path B is left empty rather than cut, and the start
    // still succeeds with path A kept.
    const std::string longPath(256, 'p');
    KoAdxConfig config{};
    config.pathA = "first";
    config.pathB = longPath.c_str();
    config.maxOpenFile = 16;
    ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
    EXPECT_STREQ(KoAdxGetPathA(), "first");
    EXPECT_STREQ(KoAdxGetPathB(), "");
    EXPECT_THAT(TakePrinted(), HasSubstr("longer than 255"));
    // Two groups of 8 hex digits, a dot and the terminator take 18 bytes.
    char id[18];
    KoAdxFormatId(id, 0x12, 0xABCDEF01u);
    EXPECT_STREQ(id, "00000012.abcdef01");
}

TEST_F(AdxSystemTest, RegistryKeepsOthersWhenOneLeavesAndSkipsIdZero) {
    WriteArchive("bgm.afs", 2, 64);
    WriteArchive("voice_jp.afs", 2, 64);
    const ArAfsPartitionConfig music{0, 29, nullptr};
    const ArAfsPartitionConfig voice{1, 1113, nullptr};
    ArAfsPartition musicLoader("bgm+", "bgm.afs", &music);
    EXPECT_TRUE(musicLoader.IsLoaded());  // never loaded
    // Both expected sizes fit 282 bytes plus 2 per file: 282 + 2 * 29 = 340, and 282 + 2 * 1113 =
    // 2508.
    EXPECT_EQ(musicLoader.GetWorkSize(), 340);
    auto* voiceLoader = new ArAfsPartition("bgm+", "voice_jp.afs", &voice);
    EXPECT_EQ(voiceLoader->GetWorkSize(), 2508);
    EXPECT_EQ(KoAdxRegistryCount(), 2);
    delete voiceLoader;
    EXPECT_EQ(KoAdxRegistryCount(), 1);
    // The music loader is still polled by the service step.
    musicLoader.Load();
    EXPECT_FALSE(musicLoader.IsLoaded());
    for (int i = 0; i < 3 && !musicLoader.IsLoaded(); ++i) KoAdxExecServer();
    EXPECT_TRUE(musicLoader.HasLoaded());
    EXPECT_EQ(AdxFsGetPartitionFileCount(0), 2);

    // The highest id is handed out first. The next would wrap to 0, which KoAdxRegistryAdd()
    // returns for a refused loader, so it is skipped and the id becomes 1.
    KoAdxRegistrySetCounter(0xFFFFFFFFu);
    ArAfsPartition last("bgm+", "bgm.afs", &music);
    ArAfsPartition wrapped("bgm+", "bgm.afs", &music);
    EXPECT_EQ(last.GetRegistryId(), 0xFFFFFFFFu);
    EXPECT_EQ(wrapped.GetRegistryId(), 1u);
    EXPECT_EQ(KoAdxRegistryAdd(nullptr), 0u);
}

TEST_F(AdxSystemTest, LoadsEndLoadedOrFailedAndEveryWaitEnds) {
    WriteArchive("bgm.afs", 29, 64);
    WriteArchive("big.afs", 200, 32);  // 412 directory bytes for a 340-byte buffer
    WriteData("bgm/junk.afs", std::string(4096, 'x'));
    struct Case {
        const char* file;
        int32_t files;
        bool loads;
        const char* message;
    } cases[] = {{"bgm.afs", 29, true, "completed"},
                 {"big.afs", 29, false, "does not fit"},
                 {"junk.afs", 29, false, "not an AFS"},
                 {"missing.afs", 29, false, "cannot open"}};
    KoDebugSetLevel(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ArAfsPartitionConfig config{0, c.files, nullptr};
        ArAfsPartition loader("bgm+", c.file, &config);
        EXPECT_EQ(loader.LoadAndWait(), c.loads ? 1 : 0);
        EXPECT_TRUE(loader.IsLoaded());
        EXPECT_EQ(loader.HasLoaded(), c.loads);
        const std::string printed = TakePrinted();
        EXPECT_THAT(printed, HasSubstr(c.message));
        EXPECT_THAT(printed, HasSubstr(c.loads ? "( id = 0 )" : "AFS partition loading is failed. ( id = 0 )"));
        // A loaded partition is not loaded again; a failed one is.
        loader.Load();
        // A loaded partition ignores the request and stays true; a failed one starts over, so it
        // reads false until the next service step, and the loader is destroyed with that load
        // pending.
        EXPECT_EQ(loader.IsLoaded(), c.loads);
    }
    // Without a file server the loader fails at construction; its load ends at
    // once as failed, so the owner's wait ends.
    KoFileServerDestroy();
    const ArAfsPartitionConfig config{0, 29, nullptr};
    ArAfsPartition orphan("bgm+", "bgm.afs", &config);
    EXPECT_THAT(TakePrinted(), HasSubstr("File server does not exist."));
    EXPECT_TRUE(orphan.HasFailed());
    orphan.Load();
    EXPECT_TRUE(orphan.IsLoaded());
    EXPECT_EQ(orphan.LoadAndWait(), 0);
    ArAfsPartition none("bgm+", "bgm.afs", nullptr);
    EXPECT_TRUE(none.HasFailed());
}

}  // namespace
