#pragma once

// The operator pages on a whole software board: the board I/O glue and the
// system I/O object started, the backup manager loaded from the board's
// backup memories, a test data context over the board state's mirrored
// system records, a recording renderer and a controller. Tick() plays one
// frame as the test program does: the buttons reach the board (TEST on the
// I/O board, SERVICE on player 1) and the controller, then the top page is
// drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/am_sysdata.h"
#include "framework/ko_timer.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/system_io.h"
#include "testmode/tcl_menu.h"
#include "testmode/test_data_context.h"
#include "tests/game/machine/board_io_fixture.h"
#include "tests/support/tcl_record_draw.h"

namespace tmtest {

inline int64_t g_ClockUsec = 0;
inline int64_t TestClock() { return g_ClockUsec; }

class TestModeBoard : public boardiotest::BoardIoFixture {
protected:
    void SetUp() override {
        BoardIoFixture::SetUp();
        g_ClockUsec = 5'000'000'000;
        KoClockSetSource(TestClock);
        KoTimerInit0();
    }
    void TearDown() override {
        test_.reset();
        context_.reset();
        draw_.reset();
        CBackupMgr::Destroy();
        KoClockSetSource(nullptr);
        KoTimerInit0();
        BoardIoFixture::TearDown();
    }

    // The board started, the records loaded, the context made, the renderer
    // made for the screen, the opener page pushed and ticked once.
    void Boot(int32_t width = 640, int32_t height = 480) {
        if (!m_Board) MakeBoard(1);
        StartGame();
        CBackupMgr::Create(width, height);
        CBackupMgr::Load();
        ASSERT_EQ(CBackupMgr::IsLoaded(), 1);
        BoardIoState& s = State();
        context_ = std::make_unique<TestDataContext>(&s.boardRecord, &s.smallRecord, &s.networkMain, &s.networkSub,
                                                     &s.networkSub, &s.coinRecord, &s.creditRecord);
        draw_ = std::make_unique<TclRecordDraw>(width, height, 80, CBackupMgr::GetScreenType() == 1 ? 30 : 24);
        test_ = std::make_unique<TCL_TEST>();
        test_->Push(&opener_);
        Tick(0);
    }

    // A new board with blank backup memories, for the next case of a table.
    void Restart() {
        TearDown();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dirs.Nvram(), ec)) {
            std::filesystem::remove_all(entry.path(), ec);
        }
        SetUp();
    }

    // One frame: buttons to the board and the controller, then the top page
    // drawn afresh.
    void Tick(uint32_t buttons) {
        PlatformJvsNodeInputs inputs = gun_;
        inputs.service = (buttons & kTclInputService) != 0;
        inputs.test = (buttons & kTclInputTest) != 0;
        Board().SetInputs(0, inputs);
        Frame();
        test_->Tick(buttons);
        draw_->Clear();
        test_->Draw({0, 0});
    }
    // A press and its release.
    void Press(uint32_t button) {
        Tick(button);
        Tick(0);
    }
    // Opens the page as a link of the opener does: it is entered on the next tick.
    void Open(TCL_MENU* page) {
        test_->Push(page);
        Tick(0);
    }
    // SERVICE until the cursor of the top page is on the line; false when it never gets there.
    bool MoveTo(int32_t index) {
        for (int i = 0; i < 40; ++i) {
            if (test_->GetTop()->GetCursor() == index) return true;
            Press(kTclInputService);
        }
        return false;
    }
    // Press TEST with the cursor on the line.
    void DecideOn(int32_t index) {
        ASSERT_TRUE(MoveTo(index)) << "line " << index;
        Press(kTclInputTest);
    }

    std::vector<uint8_t> Eeprom(uint32_t address, uint32_t size) {
        const std::vector<uint8_t> image = m_Eeprom->GetImage();
        return std::vector<uint8_t>(image.begin() + address, image.begin() + address + size);
    }
    // The settings record as stored, both copies; they must agree.
    std::vector<uint8_t> StoredSettings() {
        const std::vector<uint8_t> primary = Eeprom(BACKUP_SETTINGS_ADDRESS, sizeof(BackupSettings));
        EXPECT_EQ(Eeprom(BACKUP_SETTINGS_MIRROR, sizeof(BackupSettings)), primary) << "settings mirror";
        return primary;
    }
    static std::vector<uint8_t> SettingsImage() {
        const auto* bytes = reinterpret_cast<const uint8_t*>(CBackupMgr::GetSettings());
        return std::vector<uint8_t>(bytes, bytes + sizeof(BackupSettings));
    }

    TCL_MENU opener_;
    PlatformJvsNodeInputs gun_;
    std::unique_ptr<TestDataContext> context_;
    std::unique_ptr<TclRecordDraw> draw_;
    std::unique_ptr<TCL_TEST> test_;
};

}  // namespace tmtest
