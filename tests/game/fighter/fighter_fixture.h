#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"

// Body probes on the six nodes of the sample figure (tools/sample_chara),
// for fighters on its banks; the rest on the root.
inline const SZpProbe* SampleFigureProbes() { return testkit::SampleFigureProbes(); }

// A fighter whose controller input and pedal directions the test sets: the
// input comes from `input` while the control enable is set, and the pedal
// directions from its pedal bytes (left only 1, right only 0, else 2).
class TestZp : public CZp {
public:
    using CZp::CZp;
    void CopyInput() override { *GetInputRecord() = input; }
    void UpdatePedalDirections() override {
        const SNetInput* in = GetInputRecord();
        auto direction = [](int32_t right, int32_t left) { return left && !right ? 1 : (right && !left ? 0 : 2); };
        SetPedalDirections(direction(in->pedalRightHeld, in->pedalLeftHeld), direction(in->pedalRight, in->pedalLeft));
    }
    // Keeps the fighter in its action state: no action state's check or
    // loop runs, for tests of the machine and of the steps around it.
    void HoldStates() { holdStates = true; }
    void StateCheck(int32_t group) override {
        if (!holdStates || group >= kNoteNone) CZp::StateCheck(group);
    }
    void StateLoop(int32_t group) override {
        if (!holdStates || group >= kNoteNone) CZp::StateLoop(group);
    }
    // The hold flag as the fall lets the camera go (30 frames into
    // "CZp::LoseFall"), for tests of the cameras that read it.
    void SetHoldFlag(int32_t flag) { m_CameraWord = flag; }
    SNetInput input{};
    bool holdStates = false;
};

// The game state modules (link block, play scene, player status), the
// sample character status table loaded and a character manager under a
// task system that a frame stepper runs. Fighters are made without models.
class FighterTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        ASSERT_TRUE(LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size()));
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = new ApTask(system);
        manager = CCharaMgr::Create(root);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        delete system;  // the manager and its fighters with it
        EXPECT_EQ(CCharaMgr::Get(), nullptr);
        ClearCsdData();
        StateTest::TearDown();
    }

    static SZpParticipant Participant(int32_t player = 0, int32_t side = 0, int32_t slot = 1, int32_t csd = 0) {
        return SZpParticipant{0, 0, player, side, slot, csd, 0};
    }
    // A test fighter under the manager's root task.
    TestZp* MakeZp(const SZpParticipant& p = Participant(), const SZpParam* param = nullptr) {
        const SCharaModelDesc noModel{};
        return GameTaskCreate<TestZp>(CCharaMgr::GetRootTask(), p, noModel, param);
    }
    static const char* Current(CZp* zp) { return zp->GetActionMachine().GetName(); }

    ToolCsdTable table;
    CGameTaskSystem* system = nullptr;
    ApTask* root = nullptr;
    CCharaMgr* manager = nullptr;
    testkit::FrameStepper stepper;
};
