/*
 * Gives a test freshly created game-state modules on a link block, and puts the earlier
 * debug-print settings back afterwards. SetUp redirects prints into one string before it creates
 * any module, so messages from creation are captured too, and TearDown destroys the modules before
 * it restores the output. Tests write through the modules, call NextFrame to make writes to the
 * block readable, and check messages with TakePrinted.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"

// The game-state modules on a link data block without a link (settings at
// their defaults, role -1), prints captured at debug level 3.
class StateTest : public testing::Test {
protected:
    void SetUp() override {
        m_Level = KoDebugGetLevel();
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetLevel(3);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Capture);
        Printed().clear();
        AppSetSystemUsed(0);
        AppInitScreen(0, nullptr, 7, 1280);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        // A failure returns from SetUp here and leaves the modules below uncreated, but googletest
        // still runs TearDown.
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayScene::Create();
        PlayStatsInit();
        GameLevelInit();
        GameState::ResetModule();
        PlayerStatus::Create();
    }

    void TearDown() override {
        PlayerStatus::Destroy();
        PlayerStatus::SetCsdLookup(nullptr);
        GameLevelExit();
        PlayStatsExit();
        PlayScene::Destroy();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        KoDebugSetLevel(m_Level);
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
    }

    static BackupSettings* Settings() { return CBackupMgr::GetSettings(); }
    // One frame of the link block alone: the block to send becomes the frame copy.
    static void NextFrame() { CNetLinkData::TakeInputs(); }

    // Empties the buffer as it reads, so a second call returns only what was printed in between.
    static std::string TakePrinted() { return std::exchange(Printed(), std::string()); }
    static std::string& Printed() {
        static std::string printed;
        return printed;
    }

private:
    // Being static, it has no fixture object to write to, hence the shared string that SetUp
    // clears.
    static void Capture(const char* text) { Printed() += text; }
    int32_t m_Level = 2;
    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};
