// The character status data: the loader through "csd_bin+", the record
// lookup and the fields the player status reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/ko_file.h"
#include "game/fighter/csd_data.h"
#include "game/flow/ctrl_generate.h"
#include "media/ko_adx_file.h"
#include "media/ko_adx_system.h"
#include "game/state/game_level.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"

namespace {

using testing::HasSubstr;

class CsdTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        ASSERT_EQ(KoFileServerCreate(), 1);
        folder = dirs.Fs() + "/csd_bin/";
        ASSERT_TRUE(ToolMakeSampleCsd(dirs.Fs()));  // the folder with the sample file
        ASSERT_EQ(KoFileServerAssign("csd_bin+", KOFS_DEVICE_HOST, folder.c_str(), KOFS_MODE_STD), 1);
    }
    void TearDown() override {
        KoFileServerDestroy();
        ClearCsdData();
        StateTest::TearDown();
    }
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(ToolWriteCsdFile(folder + "csd.bin", bytes)) << folder;
    }

    testkit::TempDirs dirs;
    std::string folder;
};

TEST_F(CsdTest, LoadsTheWholeTableAndLooksRecordsUp) {
    ToolCsdTable table;
    table.SetInt(173, CSD_MAGAZINE, 9);
    table.SetFloat(173, CSD_QUICK_ZOOM_WINDOW, 12.5f);
    table.SetInt(0, CSD_MAX_LIFE + 4 * 3, 321);
    ASSERT_TRUE(ToolMakeSampleCsd(dirs.Fs()));  // the sample tree's file is the full table
    std::string sample;
    ASSERT_TRUE(testkit::ReadFile(folder + "csd.bin", &sample));
    EXPECT_EQ(sample.size(), CSD_FILE_SIZE);
    EXPECT_EQ(sample.size(), 78648u);
    Write(table.Bytes());
    ASSERT_TRUE(LoadCsdData());
    EXPECT_TRUE(IsCsdDataLoaded());

    struct Case {
        int32_t index;
        bool valid;
    };
    for (const Case& c : {Case{0, true}, Case{173, true}, Case{174, false}, Case{-1, false}, Case{100000, false}}) {
        EXPECT_EQ(GetCsdRecord(c.index) != nullptr, c.valid) << c.index;
    }
    EXPECT_EQ(CsdInt(GetCsdRecord(173), CSD_MAGAZINE), 9);
    EXPECT_FLOAT_EQ(CsdFloat(GetCsdRecord(173), CSD_QUICK_ZOOM_WINDOW), 12.5f);
    EXPECT_FLOAT_EQ(CsdFloat(GetCsdRecord(5), CSD_WEAPON0_DAMAGE), 10.0f);
    EXPECT_FLOAT_EQ(CsdFloat(GetCsdRecord(5), CSD_DAMAGE_RATE_6), 1.0f);
    // The table keeps the file's words: maximum life at word 6 + level.
    EXPECT_EQ(GetCsdRecord(0)[6 + 3], 321);
    // Outside the record, misaligned or without one: 0.
    EXPECT_EQ(CsdInt(GetCsdRecord(0), CSD_RECORD_SIZE), 0);
    EXPECT_EQ(CsdInt(GetCsdRecord(0), 89), 0);
    EXPECT_EQ(CsdInt(nullptr, CSD_MAGAZINE), 0);
}

// The sample file: the story player's records hold life 200 at every level,
// every other record (the first story scenes' opponents, records 67-78, one
// per route, and the record every table shares) life 100.
TEST_F(CsdTest, TheSampleFileGivesTheStoryPlayerLife200AndEveryOtherRecord100) {
    ASSERT_TRUE(LoadCsdData());
    struct Case {
        int32_t record;
        int32_t life;
    };
    for (const Case& c : {Case{35, 200}, Case{40, 200}, Case{42, 200}, Case{44, 200}, Case{0, 100},
                          Case{kCsdSharedRecord, 100}, Case{34, 100}, Case{45, 100}, Case{66, 100},
                          Case{67, 100}, Case{72, 100}, Case{78, 100}, Case{79, 100},
                          Case{CSD_RECORD_COUNT - 1, 100}}) {
        const int32_t* record = GetCsdRecord(c.record);
        ASSERT_NE(record, nullptr) << c.record;
        for (int32_t level : {0, 2, 15}) EXPECT_EQ(CsdInt(record, CSD_MAX_LIFE + 4 * level), c.life) << c.record;
        EXPECT_EQ(CsdInt(record, CSD_MAGAZINE), 6) << c.record;
    }
}

// The scene bonuses for life left measure the player's life out of 200: on
// the sample data a story player who ends a scene unhurt earns all three,
// one who lost 45 % earns only the lowest, at every game level and in
// every scene of every route, while the opponents keep their life of 100.
TEST_F(CsdTest, TheSampleStoryPlayerCanEarnTheLifeBonusesInEveryScene) {
    ASSERT_TRUE(LoadCsdData());
    PlayerStatus::SetCsdLookup(GetCsdRecord);
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        for (int32_t route = 0; route < 6; ++route) {
            const SPlaySceneEntry* player = PlayScene::GetEnemyEntry(scene, 1, 0);
            int32_t ids[3] = {player ? player->csd[route] : -1, -1, -1};
            if (ids[0] < 0) ids[0] = kCsdStoryPlayer[route];
            int32_t count = 1;
            for (int32_t k = 0; k < 2; ++k) {
                const SPlaySceneEntry* opponent = PlayScene::GetEnemyEntry(scene, 0, k);
                if (!opponent || opponent->character < 0 || opponent->character > 10) continue;
                ids[1 + k] = opponent->csd[route] >= 0 ? opponent->csd[route] : kCsdStoryOpponent[opponent->character];
                count = 2 + k;
            }
            for (int32_t level : {0, 7, 15}) {
                GameLevelSet(level);
                PlayerStatus::SetCharacters(ids, count);
                NextFrame();
                SPlayStatsSnapshot unhurt;
                unhurt.life[0] = PlayerStatus::GetLife0();
                ASSERT_EQ(unhurt.life[0], 200) << "scene " << scene << " route " << route << " level " << level;
                for (int32_t code : {8, 9, 10}) EXPECT_TRUE(PlayStats::TestCondition(code, unhurt)) << code;
                SPlayStatsSnapshot hurt;
                hurt.life[0] = unhurt.life[0] * 55 / 100;
                EXPECT_TRUE(PlayStats::TestCondition(8, hurt));
                EXPECT_FALSE(PlayStats::TestCondition(9, hurt));
                EXPECT_FALSE(PlayStats::TestCondition(10, hurt));
                for (int32_t k = 1; k < count; ++k)
                    if (ids[k] != kCsdSharedRecord)
                        EXPECT_EQ(PlayerStatus::GetMaxLife(k), 100) << "scene " << scene << " record " << ids[k];
            }
            if (HasFailure()) return;
        }
    }
}

TEST_F(CsdTest, PlayerStatusReadsTheLoadedRecord) {
    ToolCsdTable table;
    table.SetInt(7, CSD_MAX_LIFE + 4 * 2, 150);
    table.SetInt(7, CSD_MAGAZINE, 8);
    Write(table.Bytes());
    ASSERT_TRUE(LoadCsdData());
    PlayerStatus::SetCsdLookup(GetCsdRecord);
    const int32_t ids[2] = {7, 174};
    GameLevelSet(2);
    PlayerStatus::SetCharacters(ids, 2);
    EXPECT_EQ(PlayerStatus::GetMaxLife(0), 150);
    EXPECT_EQ(PlayerStatus::GetMagazineSize(0), 8);
    // A record index outside the table answers 0.
    EXPECT_EQ(PlayerStatus::GetMaxLife(1), 0);
    EXPECT_EQ(PlayerStatus::GetMagazineSize(1), 0);
}

TEST_F(CsdTest, MissingOrShortFilesAreRefusedAndTheTableKept) {
    ToolCsdTable good;
    good.SetInt(3, CSD_MAGAZINE, 11);
    Write(good.Bytes());
    ASSERT_TRUE(LoadCsdData());

    ToolCsdTable other;
    other.SetInt(3, CSD_MAGAZINE, 99);
    struct Case {
        const char* what;
        bool write;
        size_t size;
        bool loads;
        std::string message;
    };
    // A file that cannot be read is named by its path on the host.
    const Case cases[] = {
        {"missing", false, 0, false, folder + "csd.bin: cannot read"},
        {"empty", true, 0, false, folder + "csd.bin: cannot read"},
        {"one byte short", true, CSD_FILE_SIZE - 1, false, "csd.bin: 78647 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((folder + "csd.bin").c_str());
        if (c.write) Write(other.Truncated(c.size));
        TakePrinted();
        EXPECT_EQ(LoadCsdData(), c.loads);
        EXPECT_THAT(TakePrinted(), HasSubstr(c.message));
        // The reason stays for the power-on screen.
        EXPECT_THAT(GetCsdLoadError(), HasSubstr(c.message));
        EXPECT_EQ(CsdInt(GetCsdRecord(3), CSD_MAGAZINE), 11);
    }
    // Bytes past the table are ignored.
    std::vector<uint8_t> longer = other.Bytes();
    longer.resize(CSD_FILE_SIZE + 100, 0xEE);
    Write(longer);
    EXPECT_TRUE(LoadCsdData());
    EXPECT_EQ(CsdInt(GetCsdRecord(3), CSD_MAGAZINE), 99);
    EXPECT_STREQ(GetCsdLoadError(), "");
}

// The game reads the file through the ADX device, whose sizes are whole
// sectors of 2048 bytes: a cut file is still measured by its own size, so
// the message names it and a file cut inside its last sector is refused.
TEST_F(CsdTest, TheGamesSectorDeviceMeasuresACutFileByItsOwnSize) {
    KoAdxFileInstall();
    KoAdxConfig config{};
    config.maxOpenFile = 8;
    ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
    struct Finish {
        ~Finish() { KoAdxSystemFinish(); }
    } finish;
    ASSERT_EQ(KoFileServerAssign("csd_bin+", KOFS_DEVICE_HOST, folder.c_str(), KOFS_MODE_ADX), 1);

    ToolCsdTable table;
    table.SetInt(3, CSD_MAGAZINE, 7);
    struct Case {
        size_t size;
        bool loads;
        const char* message;
    };
    const Case cases[] = {
        {100, false, "csd.bin: 100 bytes, the character status data needs 78648"},
        {CSD_FILE_SIZE - 100, false, "csd.bin: 78548 bytes"},  // its last sector reaches past the table
        {CSD_FILE_SIZE, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Write(table.Truncated(c.size));
        TakePrinted();
        EXPECT_EQ(LoadCsdData(), c.loads);
        EXPECT_THAT(TakePrinted(), HasSubstr(c.message));
        EXPECT_THAT(GetCsdLoadError(), HasSubstr(c.message));
    }
    EXPECT_EQ(CsdInt(GetCsdRecord(3), CSD_MAGAZINE), 7);
}

}  // namespace
