#pragma once

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/net/net_link_data.h"
#include "game/screens/screen_links.h"
#include "tests/game/bank/bank_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_banks.h"

// The 2D screens on the frame-stepping harness: the game-state modules (link
// block, backup settings of a 1280 x 768 screen, screen mode 7), a fixed
// frame delta of 1.0, a task system with a root task, and the sample banks
// that a test loads (written from the sample tree's writers, without
// textures). Every sound and lamp call of the screens is recorded.
class ScreensTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        ASSERT_TRUE(testkit::CreateGameStateModules());
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        Events().clear();
        m_OldHook = ScreenSetCallHook(Record);
    }
    void TearDown() override {
        delete m_System;
        ScreenSetCallHook(m_OldHook);
        testkit::DestroyGameStateModules();
        AppSetScreenMode(7);
        AppDisableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }

    // Writes the sample banks and loads them as the power-on does.
    void LoadBanks(std::initializer_list<int32_t> ids) {
        for (int32_t id : ids) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleBank(id, &bank, false)) << id;
            WriteBank(CDataBank::GetFileName(id), bank);
            CDataBank::Request("test", id);
        }
        CJobQue::Flush();
        for (int32_t id : ids) ASSERT_TRUE(CDataBank::IsReady(id)) << id;
    }
    // Writes the sample bank without requesting it (the screen does).
    void WriteSampleBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false)) << id;
        WriteBank(CDataBank::GetFileName(id), bank);
    }
    // Writes the sample bank cut in half: the screen's request is refused.
    void WriteSampleBankCutInHalf(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleBank(id, &bank, false)) << id;
        WriteBankCutInHalf(CDataBank::GetFileName(id), bank);
    }
    // One frame: the tasks, then the bank jobs as the frame end runs them.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            Frame();
        }
    }

    // A call the screens made: its kind and value.
    struct SScreenEvent {
        int32_t kind;
        uint32_t value;
    };
    static std::vector<SScreenEvent>& Events() {
        static std::vector<SScreenEvent> events;
        return events;
    }
    static int32_t Record(const SScreenCall& c) {
        Events().push_back(SScreenEvent{c.kind, c.value});
        return 0;
    }
    static int Count(int32_t kind, uint32_t value) {
        int n = 0;
        for (const SScreenEvent& e : Events()) n += e.kind == kind && e.value == value;
        return n;
    }
    static std::vector<uint32_t> ValuesOf(int32_t kind) {
        std::vector<uint32_t> out;
        for (const SScreenEvent& e : Events())
            if (e.kind == kind) out.push_back(e.value);
        return out;
    }

    static uint8_t* Shared(int32_t player) { return CNetLinkData::Get()->Shared(player); }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    ScreenCallHook m_OldHook = nullptr;
};
