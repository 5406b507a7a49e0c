#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/root_scene.h"
#include "game/screens/advts_ctrl.h"
#include "game/screens/advts_scenes.h"
#include "game/screens/ranking_pages.h"
#include "tests/game/state/state_fixture.h"
#include "tests/support/frame_stepper.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_attract_banks.h"

// The attract loop's tasks under a root scene manager whose scenes 3 and 5
// are the attract controller's creators (the others empty), on the game
// state modules without a board or link, with the sample attract banks
// loaded (without textures) and the attract's sounds recorded. Fades never
// advance here (their wipe bank is not loaded): Step finishes every fade
// after each frame.
namespace attracttest {

struct Sound {
    AdvtsSoundKind kind;
    uint32_t id;
};
inline std::vector<Sound> g_Sounds;
inline void RecordSound(AdvtsSoundKind kind, uint32_t id) { g_Sounds.push_back({kind, id}); }

inline ApTask* NoScene(ApTask*) { return nullptr; }
inline const RootSceneEntry kScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1},  {NoScene, 0, 2},
    {NoScene, 0, 3},  {TAdvtsCtrl::Create, 0, 4},
    {NoScene, 0, 5},  {TAdvtsCtrl::CreateAfterGame, 0, 4},
    {NoScene, 0, -1}, {NoScene, 0, -1},
};

class AttractTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        g_Sounds.clear();
        // The tests write the own input record themselves.
        CNetLinkData::SetLocalSampling(0, 0);
        m_OldHook = AdvtsSetSoundHook(RecordSound);
        AppCreateFrameTimer();
        CFadeMgr::Create();
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnObjects = true;
        }
        CJobQue::Create();
        CDataBank::Create();
        TAdvtsLogo::SetSecondLogoPending(1);
        TAdvtsCtrl::SetCounters(0, 0);
        RankingSetStart(10);
        Ranking::TRoot::SetNextPage(0);
        Ranking::TRoot::SetMovieIndex(0);
        system = new CGameTaskSystem;
        stepper.AddSystem(system);
        root = GameTaskCreate<CRootScene>(system, kScenes);
        ASSERT_NE(root, nullptr);
    }
    void TearDown() override {
        delete system;
        for (int32_t bank : m_Banks) {
            while (CDataBank::GetRefCount(bank) > 0) CDataBank::Release("attract test", bank);
        }
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        if (m_OwnObjects) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        CFadeMgr::Destroy();
        AppDestroyFrameTimer();
        AdvtsSetSoundHook(m_OldHook);
        TAdvtsLogo::SetSecondLogoPending(1);
        StateTest::TearDown();
    }

    // Loads a sample bank at once; the tasks' own requests make it ready.
    void LoadBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleAttractBank(id, &bank, false));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_EQ(CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()), 1);
        m_Banks.push_back(id);
    }
    void LoadAttractBanks() {
        for (int32_t id : {90, 92, 189, 201, 428}) LoadBank(id);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            NextFrame();
            stepper.Step();
            CJobQue::Clear();
            CFadeMgr::Reset();
        }
    }
    // START of player 0 this frame.
    static void PressStart(int8_t on = 1) {
        SNetInput in{};
        in.start = on;
        CNetLinkData::WriteInput(&in, 0);
    }
    // Starts scene n of the manager (its task made at the next frame).
    TAdvtsCtrl* StartScene(int32_t n) {
        root->SetTable(kScenes, n == ROOT_SCENE_ATTRACT ? 2 : 4);
        root->RequestScene(n);
        for (int i = 0; i < 4 && !TAdvtsCtrl::GetRunning(); ++i) Step();
        return TAdvtsCtrl::GetRunning();
    }
    bool Played(AdvtsSoundKind kind, uint32_t id) const {
        for (const Sound& s : g_Sounds) {
            if (s.kind == kind && s.id == id) return true;
        }
        return false;
    }

    CGameTaskSystem* system = nullptr;
    CRootScene* root = nullptr;
    testkit::FrameStepper stepper;

private:
    AdvtsSoundHook m_OldHook = nullptr;
    bool m_OwnObjects = false;
    std::vector<int32_t> m_Banks;
};

}  // namespace attracttest
