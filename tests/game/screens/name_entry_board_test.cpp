// The letter board end to end on the software board: gun, trigger and
// pedals scripted on the JVS node reach the board through the link block's
// input sampler; the stored ranking record is checked in the SRAM image
// (primary and mirror) and after a restart.
#include <gtest/gtest.h>

#include <string>

#include "game/machine/backup_mgr.h"
#include "game/machine/gun_map.h"
#include "game/screens/name_entry_board.h"
#include "game/screens/ranking_block.h"
#include "game/stage/game_timer.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/game/screens/screen_fixture.h"
#include "tools/area_blob_writer.h"

namespace {

using namespace NameEntry;
using Bytes = std::vector<uint8_t>;

class BoardEndToEndTest : public boardiotest::BoardIoFixtureOn<ScreenTest> {
protected:
    void SetUp() override {
        BoardIoFixtureOn<ScreenTest>::SetUp();
        StartGame();
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        ASSERT_EQ(CBackupMgr::IsLoaded(), 1);
        CNetLinkData::ResetSamplers();
        CGameTimer::Create(m_Root);
    }
    void TearDown() override {
        RankingWriteDefaultImage(CBackupMgr::GetRanking());
        BoardIoFixtureOn<ScreenTest>::TearDown();
    }
    // One game frame: board exchange, input sampling, tasks, the frame
    // end's backup save.
    void GameFrame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Frame();
            CNetLinkData::TakeInputs();
            Step();
            CBackupMgr::Save();
        }
    }
    void SetGunAt(int32_t key) {
        float l, t, r, b;
        ToolNameEntryKeyRect(key, false, &l, &t, &r, &b);
        uint16_t rawX = 0, rawY = 0;
        GunFromScreenSized(&rawX, &rawY, int32_t((l + r) / 2), int32_t((t + b) / 2), kGunCalibrationDefault, 1280, 768);
        m_Inputs.gunX = rawX;
        m_Inputs.gunY = rawY;
        Board().SetInputs(0, m_Inputs);
    }
    void Press(bool PlatformJvsNodeInputs::*button) {
        m_Inputs.*button = true;
        Board().SetInputs(0, m_Inputs);
        GameFrame();
        m_Inputs.*button = false;
        Board().SetInputs(0, m_Inputs);
        GameFrame();
    }
    void Shoot(int32_t key) {
        SetGunAt(key);
        GameFrame(6);  // the gun's smoothing settles
        Press(&PlatformJvsNodeInputs::trigger);
    }
    static std::string Name() {
        std::string name;
        for (int32_t i = 0; i < 3; ++i) {
            char c = '#';
            GetLetter(i, &c);
            name += c;
        }
        return name;
    }
    Bytes Sram(uint32_t address, uint32_t size) {
        const Bytes image = Board().SramImage();
        return Bytes(image.begin() + address, image.begin() + address + size);
    }

    PlatformJvsNodeInputs m_Inputs;
};

TEST_F(BoardEndToEndTest, GunTriggerAndPedalsStoreTheName) {
    TResource::Create(m_Root, GetNormalInfo());
    ASSERT_TRUE(StepUntil([] { return IsReady() == 1; }, 10));
    NameEntrySetValue0(2);
    NameEntrySetKey(3456);
    auto* board = GameTaskCreate<TBoardTotal>(m_Root);
    GameFrame(3);
    ASSERT_EQ(board->m_State, 3);
    Calls().clear();
    Shoot(0);
    Shoot(1);
    Shoot(2);
    EXPECT_EQ(Name(), "ABC");
    Press(&PlatformJvsNodeInputs::pedalLeft);
    EXPECT_EQ(Name(), "AB ");
    int32_t cursor = -1;
    GetCursor(&cursor);
    EXPECT_EQ(cursor, 2);
    // Aiming after a pick switches keys without the aim sound.
    EXPECT_GE(CountSe(AIM_SE), 1);
    EXPECT_LT(CountSe(AIM_SE), 3);
    EXPECT_EQ(CountSe(LETTER_SE), 3);
    Press(&PlatformJvsNodeInputs::pedalRight);  // refused on the third letter
    EXPECT_EQ(CountSe(REFUSED_SE), 1);
    Shoot(END_KEY);
    EXPECT_EQ(CountSe(END_SE), 1);
    GameFrame();
    EXPECT_EQ(board->m_Committed, 1);

    // Both copies in SRAM: overall place 0 holds {2, 3456, "AB", blank, blank}.
    for (uint32_t address : {BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR}) {
        const Bytes record = Sram(address + RANKING_TOTAL_TABLE, RANKING_RECORD_SIZE);
        EXPECT_EQ(record[0], 2) << std::hex << address;
        EXPECT_EQ(record[4] | record[5] << 8 | record[6] << 16 | record[7] << 24, 3456);
        EXPECT_EQ(std::string(record.begin() + 8, record.begin() + 12), "AB  ");
        EXPECT_EQ(record[11], ' ');  // the fourth name byte is a blank
    }
    // The file too, and a restart reads it back.
    const Bytes file = Board().SramFile();
    ASSERT_GE(file.size(), BACKUP_RANKING_ADDRESS + BACKUP_RANKING_SIZE);
    EXPECT_EQ(Bytes(file.begin() + BACKUP_RANKING_ADDRESS, file.begin() + BACKUP_RANKING_ADDRESS + BACKUP_RANKING_SIZE),
              Sram(BACKUP_RANKING_ADDRESS, BACKUP_RANKING_SIZE));
    board->Kill();
    Step();
    RankingWriteDefaultImage(CBackupMgr::GetRanking());
    CSystemIo::Destroy();
    AppSetSystemReady(0);
    m_Board.reset();
    StartGame();
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    RankingRecord first{};
    ASSERT_EQ(RankingGetTotal(&first, 0), 1);
    EXPECT_EQ(first.key, 3456);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name), 4), "AB  ");
}

}  // namespace
