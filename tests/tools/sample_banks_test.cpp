#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "game/bank/data_bank.h"
#include "game/system_scenes.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_screen_banks.h"

namespace {

// Every power-on bank, bank 90 and the select banks under each file name it
// may load from, as a chunk archive that passes the loader's check.
TEST(SampleBanks, PowerOnBanksUnderTheirVariantNames) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleBanks(dirs.Fs()));
    std::vector<int32_t> ids(std::begin(kAppPowerOnBanks), std::end(kAppPowerOnBanks));
    ids.push_back(90);
    // The select screens' banks.
    for (int32_t id : {308, 309, 321, 327}) ids.push_back(id);
    for (int32_t id : ids) {
        for (bool overseas : {false, true}) {
            for (int32_t screen : {1, 2}) {
                const std::string name = CDataBank::GetName(CDataBank::GetVariantId(id, overseas, screen));
                std::string bytes;
                ASSERT_TRUE(testkit::ReadFile(dirs.Fs() + "/test/" + name + ".bnk", &bytes)) << name;
                void* block = KoHeapAlloc(bytes.size(), 0);
                std::copy(bytes.begin(), bytes.end(), static_cast<char*>(block));
                EXPECT_EQ(KoChunkArchiveCheck(block, bytes.size()), 1) << name;
                KoHeapFree(block, 0);
            }
        }
    }
    EXPECT_TRUE(testkit::FileExists(dirs.Fs() + "/test/commonspr.bnk"));
    EXPECT_TRUE(testkit::FileExists(dirs.Fs() + "/test/commonspr_VGA.bnk"));
    EXPECT_TRUE(testkit::FileExists(dirs.Fs() + "/test/advertise.bnk"));
}

// The tutorial's panel banks under every variant name: 194 with its five
// caption scenes, list 5 and image 6; 198 with its 51 lesson scenes, list
// 52 and image 53.
TEST(SampleBanks, TheTutorialPanelBanks) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleBanks(dirs.Fs()));
    for (const char* name :
         {"gametutorial1_spr", "gametutorial1_spr_VGA", "gametutorial2_spr", "gametutorial2_spr_ENG"})
        EXPECT_TRUE(testkit::FileExists(dirs.Fs() + "/test/" + name + ".bnk")) << name;
    for (int32_t id : {194, 198}) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false));
        EXPECT_EQ(bank.GetEntryCount(), id == 194 ? 7 : 54) << id;
    }
}

// Every caption, message and hint the tutorial plays carries words, and
// each plays as the director drives it: captions and messages open, hold
// and close, hints are held until faded, the rest play once (the strip
// loops).
TEST(SampleBanks, TheTutorialPanelsTheDirectorPlaysHaveWords) {
    const auto& captions = ToolSampleTutorialCaptions();
    const auto& panels = ToolSampleTutorialPanels();
    ASSERT_EQ(captions.size(), 5u);
    ASSERT_EQ(panels.size(), 51u);
    struct Played {
        const std::vector<SSampleTutorialPanel>* bank;
        std::vector<int32_t> items;
        SampleTutorialPlay play;
    };
    const Played played[] = {
        {&captions, {0, 2, 3, 4}, SampleTutorialPlay::OpenHoldClose},
        {&panels,
         {4, 7, 12, 14, 16, 18, 21, 22, 24, 25, 27, 29, 30, 33, 36, 38, 41, 44, 45, 49},
         SampleTutorialPlay::OpenHoldClose},
        {&panels, {13, 15, 17, 23, 26, 28}, SampleTutorialPlay::Held},
        {&panels, {2, 3, 9}, SampleTutorialPlay::Held},
        {&panels, {0, 1, 5, 6}, SampleTutorialPlay::Once},
        {&panels, {50}, SampleTutorialPlay::Loop},
    };
    for (const Played& p : played)
        for (int32_t item : p.items) {
            const SSampleTutorialPanel& panel = (*p.bank)[static_cast<size_t>(item)];
            SCOPED_TRACE(std::string(p.bank == &captions ? "194 " : "198 ") + std::to_string(item));
            EXPECT_GT(std::strlen(panel.text), 0u);
            EXPECT_EQ(panel.play, p.play);
            EXPECT_GE(panel.rect[0], 0);
            EXPECT_LE(panel.rect[0] + panel.rect[2], 1280);
            EXPECT_LE(panel.rect[1] + panel.rect[3], 768);
        }
    EXPECT_EQ(captions[1].play, SampleTutorialPlay::Frame);
}

// The sample tree follows its writers: a bank left by an older writer is
// written again, one that is already current is left alone.
TEST(SampleBanks, AStaleBankIsWrittenAgainAndACurrentOneKept) {
    testkit::TempDirs dirs;
    ASSERT_TRUE(ToolMakeSampleBanks(dirs.Fs()));
    const std::string stale = dirs.Fs() + "/test/advertise.bnk", current = dirs.Fs() + "/test/commonspr.bnk";
    std::string fresh, kept;
    ASSERT_TRUE(testkit::ReadFile(stale, &fresh));
    ASSERT_TRUE(testkit::WriteFile(stale, "old bytes"));
    const auto stamp = std::filesystem::last_write_time(current);
    ASSERT_TRUE(ToolMakeSampleBanks(dirs.Fs()));
    std::string rewritten;
    ASSERT_TRUE(testkit::ReadFile(stale, &rewritten));
    EXPECT_EQ(rewritten, fresh);
    EXPECT_EQ(std::filesystem::last_write_time(current), stamp);
}

}  // namespace
