// Whatever the running game's tables can ask for is in the sample tree: the
// banks of every play-scene and versus bank list (with their region and
// screen variants), the placement files of every scene and area, the stage
// music in the music archive and the movies, and for every boss scene a boss
// whose model bank the scene loads. A bank of the name table that
// the sample leaves out is named, with why, as one no table asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/bank/data_bank.h"
#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/movie_task.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/system_scenes.h"
#include "platform/sfd_movie.h"
#include "tests/support/temp_dirs.h"
#include "tools/csd_writer.h"
#include "tools/movie_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_tree.h"
#include "tools/sound_writers.h"

namespace {

namespace fs = std::filesystem;

// One sample tree for the whole suite: it takes a second or two to write.
class SampleTreeCoverageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dirs_ = new testkit::TempDirs;
        const std::string base = dirs_->Base();
        made_ = ToolMakeSampleTree(base) && ToolMakeSampleSound(base + "/fs") && ToolMakeSampleMovies(base + "/fs") &&
                ToolMakeSampleBanks(base + "/fs");
    }
    static void TearDownTestSuite() {
        delete dirs_;
        dirs_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_); }

    static std::string Fs() { return dirs_->Base() + "/fs"; }
    static bool HasBankFile(int32_t id) {
        const char* name = CDataBank::GetName(id);
        return name && fs::exists(Fs() + "/test/" + name + ".bnk");
    }

    // Every bank a list of the play-scene tables can give, for every
    // character, variation, scene, opponent and area the tables take, the
    // power-on list and the areas' and characters' effect banks.
    static std::set<int32_t> AskedBanks() {
        std::set<int32_t> asked(std::begin(kAppPowerOnBanks), std::end(kAppPowerOnBanks));
        int32_t list[PLAY_SCENE_MAX_BANKS];
        int32_t count = 0;
        const auto take = [&] {
            for (int32_t i = 0; i < count; ++i) asked.insert(list[i]);
        };
        for (int32_t character = 0; character < PLAY_SCENE_CHARACTERS; ++character) {
            for (int32_t variation = 0; variation < 2; ++variation) {
                for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
                    PlayScene::GetSceneBankList(character, scene, &count, list, variation);
                    take();
                }
                for (int32_t opponent = 0; opponent < PLAY_SCENE_CHARACTERS; ++opponent) {
                    for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area) {
                        for (int32_t other = 0; other < 2; ++other) {
                            PlayScene::GetBankList(character, opponent, area, &count, list, variation, other);
                            take();
                        }
                    }
                }
            }
            asked.insert(PlayScene::GetCharaEffectEntry(character).bank);
        }
        for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area) asked.insert(PlayScene::GetAreaEffectEntry(area).bank);
        asked.erase(-1);
        return asked;
    }

    static testkit::TempDirs* dirs_;
    static bool made_;
};

testkit::TempDirs* SampleTreeCoverageTest::dirs_ = nullptr;
bool SampleTreeCoverageTest::made_ = false;

TEST_F(SampleTreeCoverageTest, EveryBankTheTablesAskForIsThereInEveryVariant) {
    const std::set<int32_t> asked = AskedBanks();
    ASSERT_GT(asked.size(), 100u);
    for (int32_t id : {33, 193, 475}) EXPECT_TRUE(asked.count(id)) << id;  // the warehouse's and the tutorial's
    std::string missing;
    for (int32_t id : asked) {
        std::set<int32_t> files;
        for (bool overseas : {false, true}) {
            for (int32_t screen : {1, 2}) files.insert(CDataBank::GetVariantId(id, overseas, screen));
        }
        for (int32_t file : files) {
            if (!HasBankFile(file)) {
                missing += " " + std::to_string(file) + " " + CDataBank::GetName(file) + " (of bank " +
                           std::to_string(id) + ");";
            }
        }
    }
    EXPECT_EQ(missing, "") << "bank files the running game could ask for";
}

TEST_F(SampleTreeCoverageTest, EveryBankOfTheNameTableIsThereOrNeverAskedFor) {
    const std::set<int32_t> asked = AskedBanks();
    std::string absent;
    int32_t never = 0;
    for (int32_t id = 0; id < DATA_BANK_COUNT; ++id) {
        if (ToolSampleBankNeverAsked(id)) {
            ++never;
            // The reason must hold: no table asks, and the sample has no file
            // that the list would hide.
            EXPECT_FALSE(asked.count(id)) << id << " " << CDataBank::GetName(id) << " is asked for after all";
            EXPECT_FALSE(HasBankFile(id)) << id << " " << CDataBank::GetName(id) << " is in the tree: drop it here";
            continue;
        }
        if (!HasBankFile(id)) absent += " " + std::to_string(id) + " " + CDataBank::GetName(id) + ";";
    }
    EXPECT_EQ(absent, "") << "banks neither in the tree nor named as never asked for";
    EXPECT_LT(never, 10);  // a handful of developers' banks, not a way out
}

TEST_F(SampleTreeCoverageTest, EveryPlacementFileOfTheScenesAndAreasIsThere) {
    std::set<std::string> files = {"tutorial2.mxe"};  // the tutorial's lessons load it by name
    const char* names[PLAY_SCENE_MAX_ENTITY_FILES];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, PLAY_SCENE_MAX_ENTITY_FILES, &count, names);
        for (int32_t i = 0; i < count; ++i) files.insert(names[i]);
    }
    for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area) {
        PlayScene::GetAreaEntityFiles(area, PLAY_SCENE_MAX_ENTITY_FILES, &count, names);
        for (int32_t i = 0; i < count; ++i) files.insert(names[i]);
    }
    ASSERT_GT(files.size(), 20u);
    for (const std::string& file : files) {
        EXPECT_TRUE(fs::exists(Fs() + "/MxTestData/" + file)) << file;
    }
}

TEST_F(SampleTreeCoverageTest, TheStageMusicAndTheMoviesAreThere) {
    // The music archive: "AFS\0", then the file count.
    std::FILE* file = std::fopen((Fs() + "/bgm/bgm.afs").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    uint8_t head[8] = {};
    ASSERT_EQ(std::fread(head, 1, 8, file), 8u);
    std::fclose(file);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(head), 3), "AFS");
    const int32_t tracks = head[4] | head[5] << 8 | head[6] << 16 | head[7] << 24;
    // The stages' music and the story kinds' own (7 extra missions, 8 and 9
    // the chases, 11 the boss battles).
    std::vector<int32_t> music(std::begin(kStageMusic), std::end(kStageMusic));
    for (int32_t bgm : {7, 8, 9, 11}) music.push_back(bgm);
    for (int32_t bgm : music) EXPECT_LT(bgm, tracks) << "music " << bgm;
    // Every movie of the table, a card of its sample length: ten seconds at
    // least, so that the scenes that run as long as their movie show it.
    for (int32_t i = 0; i < MOVIE_COUNT; ++i) {
        SCOPED_TRACE(kMovieFiles[i]);
        std::FILE* movie = std::fopen((Fs() + "/sofdec/" + kMovieFiles[i]).c_str(), "rb");
        ASSERT_NE(movie, nullptr);
        uint8_t bytes[SFD_HEADER_MIN_BYTES] = {};
        const size_t got = std::fread(bytes, 1, sizeof bytes, movie);
        std::fclose(movie);
        SfdHeader header;
        ASSERT_TRUE(SfdReadHeader(bytes, static_cast<int64_t>(got), &header, nullptr));
        EXPECT_EQ(header.frameCount, static_cast<uint32_t>(kToolSampleMovieFrames[i]));
        EXPECT_GE(header.frameCount, 300u);
    }
}

TEST_F(SampleTreeCoverageTest, EveryBossSceneMakesTheBossWhoseModelBankItLoads) {
    // The boss's variant comes from its status record in the tree's
    // csd.bin, its model from that variant's bank: a bank the scene does
    // not load leaves the boss with no body, drawn nowhere and never hit.
    ASSERT_TRUE(ToolMakeSampleCsd(Fs()));
    std::FILE* file = std::fopen((Fs() + "/csd_bin/csd.bin").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<uint8_t> bytes(CSD_FILE_SIZE + 1);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    ASSERT_TRUE(LoadCsdDataFrom(bytes.data(), bytes.size()));
    std::set<int32_t> variantsMet;
    int32_t bossScenes = 0;
    int32_t list[PLAY_SCENE_MAX_BANKS];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const SPlaySceneDesc* desc = PlayScene::GetDesc(scene);
        if (!desc) continue;
        for (const SPlaySceneEntry& opponent : desc->opponent) {
            if (opponent.character != CH_TYPE_BOSS) continue;
            ++bossScenes;
            ASSERT_TRUE(PlayScene::GetSceneBankList(0, scene, &count, list, 0)) << "scene " << scene;
            const std::set<int32_t> loaded(list, list + count);
            for (int32_t record : opponent.csd) {
                if (record < 0) continue;
                const int32_t variant = BossVariantOf(GetCsdRecord(record));
                variantsMet.insert(variant);
                const int32_t bank = BossModelBank(variant);
                EXPECT_TRUE(loaded.count(bank))
                    << "scene " << scene << " record " << record << ": variant " << variant << " needs bank " << bank;
                EXPECT_TRUE(HasBankFile(bank)) << bank;
            }
        }
    }
    ClearCsdData();
    // The last stage's three boss fights on each of the six routes.
    EXPECT_GE(bossScenes, 18);
    EXPECT_EQ(variantsMet, (std::set<int32_t>{0, 1, 2}));
}

}  // namespace
