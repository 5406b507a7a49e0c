// The sorry and error screens over a generated bank 313 without a link
// manager: which scenes they play, the captions of the sorry types, the
// failed bank that must not hold the sorry screen, and the banks they give
// back.
#include <string>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/sprite/debug_print.h"
#include "game/net/net_check.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/scne_writer.h"

namespace {

constexpr int32_t kBank = 313;

// The part count of a 2D object's scene (-1 without one).
int32_t Parts(const CScneObj& obj) {
    if (!obj.GetScene() || obj.GetScene()->GetLayerCount() < 1) return -1;
    return obj.GetScene()->GetLayer(0)->GetPartList().GetCount();
}

class NetScreensTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(1280, 768);
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        m_Parent = GameTaskCreate<CGameTask>(m_System);
    }
    void TearDown() override {
        delete m_System;
        AppDestroyTaskSystems();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }
    // Bank 313 whose scene k has k + 1 quads, so that a part count names
    // the scene an object plays.
    void WriteArt() {
        ToolBankWriter bank;
        for (int32_t k = 0; k < 16; ++k) {
            bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteScne(ToolFlatQuadScene(k + 1, 4, 4, 0, 0, 5, 30, 0.0f)));
        }
        bank.Add(0, TOOL_DBLK_BANK_TAG, {0, 0, 0, 0});
        ToolScneTexture t;
        t.cells = {ToolScneUvCell{}};
        bank.Add(0, TOOL_DBLK_BANK_TAG, ToolWriteTexc({t}));
        WriteBank(CDataBank::GetFileName(kBank), bank);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            Frame();
        }
    }

    CGameTaskSystem* m_System = nullptr;
    testkit::FrameStepper m_Stepper;
    CGameTask* m_Parent = nullptr;
};

TEST_F(NetScreensTest, SorryScreenPlaysItsArtAndTheTypesCaption) {
    WriteArt();
    struct Row {
        ENetSorryType type;
        int32_t captionParts;  // -1 none
    };
    const Row rows[] = {{NET_SORRY_NONE, -1}, {NET_SORRY_TYPE2, 16}, {NET_SORRY_TYPE3, 15}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        CNetSorryTask* sorry = CNetSorryTask::Create(m_Parent, row.type);
        ASSERT_NE(sorry, nullptr);
        EXPECT_EQ(sorry->GetTextX(), 430);
        EXPECT_EQ(sorry->GetTextY(), 680);
        EXPECT_EQ(CDataBank::GetRefCount(kBank), 1);
        for (int i = 0; i < 20 && std::string(sorry->GetStateName()) == "CNetSorryTask::Wait"; ++i) Step();
        EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::Check");
        EXPECT_EQ(Parts(sorry->GetScreen()), 13);  // scene 12
        EXPECT_EQ(Parts(sorry->GetCaption()), -1);
        // Without the link the countdown runs out in Check; then the caption.
        for (int i = 0; i < 700 && std::string(sorry->GetStateName()) != "CNetSorryTask::Finish"; ++i) Step();
        EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::Finish");
        EXPECT_EQ(sorry->GetCountdown(), 0);
        EXPECT_EQ(Parts(sorry->GetCaption()), row.captionParts);
        Step(121);
        EXPECT_NE(sorry->GetStatus() & GAME_TASK_FINISHED, 0u);
        // Finished stays finished, though the countdown is still out.
        Step(5);
        EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::End");
        delete sorry;
        Step(2);
        EXPECT_EQ(CDataBank::GetRefCount(kBank), 0);
    }
}

TEST_F(NetScreensTest, SorryScreenWhoseBankFailsGoesOnWithoutArt) {
    // No file for bank 313: the load is refused.
    CNetSorryTask* sorry = CNetSorryTask::Create(m_Parent, NET_SORRY_TYPE2);
    TakePrinted();
    int frames = 0;
    while (std::string(sorry->GetStateName()) == "CNetSorryTask::Wait" && frames < 50) {
        Step();
        ++frames;
    }
    EXPECT_STREQ(sorry->GetStateName(), "CNetSorryTask::Check");
    const std::string printed = TakePrinted();
    EXPECT_NE(printed.find("goes on without its art"), std::string::npos) << printed;
    EXPECT_EQ(Parts(sorry->GetScreen()), -1);
    for (int i = 0; i < 800 && !(sorry->GetStatus() & GAME_TASK_FINISHED); ++i) Step();
    EXPECT_NE(sorry->GetStatus() & GAME_TASK_FINISHED, 0u);
    delete sorry;
}

TEST_F(NetScreensTest, ErrorScreenBuildsBackgroundDigitAndCaptionInItsFirstFrame) {
    WriteArt();
    struct Row {
        int32_t number;  // -1: the link's (none here: code 0, 7000)
        int32_t digitParts;
    };
    const Row rows[] = {{-1, 2}, {6389, 11}, {6383, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        CNetErrorMode* screen = row.number < 0 ? static_cast<CNetErrorMode*>(CNetErrorMode::Create(m_Parent))
                                               : new CNetErrorMode(m_Parent, row.number);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(CNetErrorMode::GetRegistered(), screen);
        EXPECT_EQ(screen->GetStatus() & GAME_TASK_STARTED, 0u);
        Step();
        // The first Main loads the bank at once.
        EXPECT_EQ(screen->GetPhase(), 1);
        EXPECT_NE(screen->GetStatus() & GAME_TASK_STARTED, 0u);
        EXPECT_EQ(Parts(screen->GetBackground()), 1);
        EXPECT_EQ(Parts(screen->GetDigitObj()), row.digitParts);
        EXPECT_EQ(Parts(screen->GetCaption()), 12);
        Step(40);  // longer than the caption: it loops
        EXPECT_LT(screen->GetCaption().GetFrame(), 30.0f);
        delete screen;
        EXPECT_EQ(CNetErrorMode::GetRegistered(), nullptr);
        Step(2);
        EXPECT_EQ(CDataBank::GetRefCount(kBank), 0);
    }
}

}  // namespace
