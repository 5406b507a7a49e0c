#pragma once

#include <algorithm>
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
#include "tools/sample_result_banks.h"

// The result and name entry screens on the frame-stepping harness: the
// sample banks 430, 311 and 312 written into the test's data tree (loaded
// when a screen requests them), the game-state modules (link block, play
// statistics), a fixed frame delta of 1.0, screen mode 7 and a task system
// with a root task. Every sound, HUD and overlay call of the screens is
// recorded (a player create answers handle 7).
class ScreenTest : public BankTest {
protected:
    void SetUp() override {
        BankTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        m_OldMode = AppGetScreenMode();
        AppSetScreenMode(7);
        ASSERT_TRUE(testkit::CreateGameStateModules());
        for (int32_t id : {kSampleResultBank, kSampleNameEntryBank, kSampleNameEntryVgaBank}) {
            ToolBankWriter bank;
            ASSERT_TRUE(ToolSampleResultBank(id, &bank, false));
            for (bool overseas : {false, true})
                for (int32_t screen : {1, 2})
                    WriteBank(CDataBank::GetFileName(CDataBank::GetVariantId(id, overseas, screen)), bank);
        }
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        Calls().clear();
        m_OldHook = ScreenSetCallHook(Record);
    }
    void TearDown() override {
        delete m_System;
        ScreenSetCallHook(m_OldHook);
        testkit::DestroyGameStateModules();
        AppSetScreenMode(m_OldMode);
        AppDisableFixedFrameDelta();
        AppSetTimeScale(1.0f);
        AppDestroyFrameTimer();
        BankTest::TearDown();
    }

    // Every variant of a sample bank cut in half: its loads are refused.
    void CutSampleBankInHalf(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleResultBank(id, &bank, false));
        for (bool overseas : {false, true})
            for (int32_t screen : {1, 2})
                WriteBankCutInHalf(CDataBank::GetFileName(CDataBank::GetVariantId(id, overseas, screen)), bank);
    }

    // Frames with the bank loads finished between them, as the engine's
    // frame end does.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            m_Stepper.Step();
            CJobQue::Flush();
        }
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    static void HoldStart(bool held) { CNetLinkData::Get()->Input(0)->start = held ? 1 : 0; }

    static std::vector<SScreenCall>& Calls() {
        static std::vector<SScreenCall> calls;
        return calls;
    }
    static int Count(int32_t kind, uint32_t value) {
        return static_cast<int>(std::count_if(
            Calls().begin(), Calls().end(), [&](const SScreenCall& c) { return c.kind == kind && c.value == value; }));
    }
    static int CountKind(int32_t kind) {
        return static_cast<int>(
            std::count_if(Calls().begin(), Calls().end(), [&](const SScreenCall& c) { return c.kind == kind; }));
    }
    static int CountSe(uint32_t id) { return Count(SCREEN_CALL_SE, id); }
    // The rates of the calls of a kind, in order.
    static std::vector<float> Rates(int32_t kind) {
        std::vector<float> out;
        for (const SScreenCall& c : Calls())
            if (c.kind == kind) out.push_back(c.rate);
        return out;
    }
    static std::vector<uint32_t> Values(int32_t kind) {
        std::vector<uint32_t> out;
        for (const SScreenCall& c : Calls())
            if (c.kind == kind) out.push_back(c.value);
        return out;
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;

private:
    static int32_t Record(const SScreenCall& call) {
        Calls().push_back(call);
        return call.kind == SCREEN_CALL_CREATE_PLAYER ? 7 : 0;
    }
    ScreenCallHook m_OldHook = nullptr;
    int32_t m_OldMode = 0;
};
