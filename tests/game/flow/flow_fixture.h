#pragma once

#include <gtest/gtest.h>

#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/fighter/csd_data.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_ctrl.h"
#include "game/flow/game_main.h"
#include "game/flow/select_scenes.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/stage/game_timer.h"
#include "game/state/game_state.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"

// The game-state modules, the sample character status table, a frame timer,
// the fade manager and a stage timer under a root task that a frame stepper
// runs. Fades here never advance (their wipe bank is not loaded), so Step
// finishes every fade after each frame, as a fade that has run its course.
class FlowTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        // The tests write the own gun record themselves.
        CNetLinkData::SetLocalSampling(0, 0);
        AppCreateFrameTimer();
        CFadeMgr::Create();
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
        ASSERT_NE(CGameTimer::Create(root), nullptr);
    }
    void TearDown() override {
        delete system;
        CGameDataCtrlDestroy();
        CFadeMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        ClearCsdData();
        StateTest::TearDown();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            NextFrame();
            stepper.Step();
            CFadeMgr::Reset();
        }
    }

    // Writes a byte of the other cabinet's copy of the shared game record.
    static void SetPeer(int32_t offset, int32_t value) {
        const uint8_t b = static_cast<uint8_t>(value);
        CNetLinkData::WriteShared(&b, offset, 1, 1);
    }
    static void Set(int32_t offset, int32_t value) { GameState::SetByte(offset, value); }
    static int32_t Get(int32_t offset) { return GameState::GetByte(offset); }
    // The own gun this frame.
    static void Aim(int32_t x, int32_t y, int32_t onScreen, int32_t trigger) {
        SNetInput in{};
        in.x = static_cast<int16_t>(x);
        in.y = static_cast<int16_t>(y);
        in.onScreen = static_cast<int8_t>(onScreen);
        in.trigger = static_cast<int8_t>(trigger);
        CNetLinkData::WriteInput(&in, 0);
    }
    // A game control that only holds the flow info (its steps skipped).
    TGameCtrl* MakeIdleCtrl() {
        auto* ctrl = static_cast<TGameCtrl*>(TGameCtrl::Create(root));
        if (ctrl) ctrl->SetFlags(ctrl->GetFlags() | KO_TASK_SKIP_MAIN);
        return ctrl;
    }

    ToolCsdTable table;
    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    testkit::FrameStepper stepper;
};
