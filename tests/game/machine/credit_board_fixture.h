#pragma once

// The software board with the operator's coin settings and the game's credit
// manager on it, so that coins come in as on a cabinet. Base: another
// fixture to run on the board, as for BoardIoFixtureOn.

#include <gtest/gtest.h>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "tests/game/machine/board_io_fixture.h"

namespace boardiotest {

template <class Base>
class CreditBoardFixtureOn : public BoardIoFixtureOn<Base> {
protected:
    void TearDown() override {
        delete CCreditMgr::Get();
        BoardIoFixtureOn<Base>::TearDown();
    }

    // The game started twice: the first start writes the game's own coin
    // record, edit(config) then changes it as the operator would, and the
    // library starts again on it. A backup manager made before the board is
    // made again on it, for a width x height screen; the caller loads it.
    template <class Edit>
    void RestartWithCoinSettings(Edit edit, int width = 1280, int height = 768) {
        CBackupMgr::Destroy();
        this->StartGame();
        CBackupMgr::Create(width, height);
        CBackupMgr::Load();
        AmSysDataCoinRecord coin;
        ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &coin), 0);
        edit(coin.config);
        ASSERT_EQ(amBackupRecordWriteDup(&coin, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]), 0);
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        this->m_Board.reset();
        this->StartGame();
    }

    // The backup loaded and the credit manager made, over its first two
    // board frames: it becomes enabled, then reads the coin counters.
    void StartCredits() {
        CBackupMgr::Load();
        CCreditMgr::Create();
        BoardFrame();
        BoardFrame();
    }

    // The board's part of a frame, then the credit manager's update.
    void BoardFrame() {
        BoardIoFixtureOn<Base>::Frame();
        CCreditMgr::Update();
    }

    // Frames of the board, the credit manager and the base's tasks.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            BoardFrame();
            this->Step();
        }
    }

    // One more coin in slot 1, counted by the next board frames.
    void InsertCoin() {
        PlatformJvsNodeInputs inputs = this->Board().GetInputs(0);
        ++inputs.coins[0];
        this->Board().SetInputs(0, inputs);
    }
};

}  // namespace boardiotest
