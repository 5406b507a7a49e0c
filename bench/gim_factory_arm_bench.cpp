// One frame of the factory arm trap controller in layout mode 3 with its
// four groups full (32 swinging arms, each placing its two shot cylinders
// and sparking nothing), and the same in layout mode 0 with its two groups
// of twelve hanging arms and their bombs, without graphics. Times in
// microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_shot.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_factory_arm_trap.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

// Shared body of both benchmarks. mode is written into the controller's entity block and so
// settles the layout and its groups, while sector only goes to Populate, the same for every group.
void RunTrapFrames(benchmark::State& state, int32_t mode, int32_t sector) {
    KoDebugSetLevel(1);
    const bool ownManager = !xgGetObjectManager();
    if (ownManager) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    PlayScene::Create();
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    // The three calls here and the request below must name the same bank id, or the arms' data is
    // loaded under one number and asked for under another.
    if (!ToolSampleBank(469, &bank, false) || !bank.Build(&image) ||
        CDataBank::LoadFromMemory(469, image.data(), image.size()) != 1) {
        state.SkipWithError("bank refused");
    } else {
        CDataBank::Request("bench", 469);
        CJobQue::Clear();
        ToolMxeWriter w;
        w.AddEntity("CGimFactoryArmTrapCtrl",
                    {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeArmTrapBlockBytes({mode}))});
        const std::vector<uint8_t> bytes = w.Bytes();
        CGameTaskSystem system;
        auto* root = new CGameTask(&system);
        CGimMgr::Create(root);
        auto* loader = GameTaskCreate<CEntityLoader>(root);
        CGimFactoryArmTrapCtrl* ctrl = nullptr;
        // ctrl stays null if there is no loader, if the bytes are refused, or if the first child
        // is of another class. All three end in the same skip.
        if (loader && loader->LoadBytes("bench.mxe", bytes.data(), bytes.size()))
            ctrl = dynamic_cast<CGimFactoryArmTrapCtrl*>(loader->GetFirstChild());
        if (!ctrl) {
            state.SkipWithError("no controller");
        } else {
            // Fills every group at once by a direct call, so the timed frames start with full
            // groups and need no warm-up.
            for (int32_t g = 0; g < ctrl->GetGroupCount(); ++g) ctrl->Populate(ctrl->GetGroup(g), sector);
            // Counts every direct child of the controller, whatever its class, once and before
            // timing. The counter therefore gives the number at the start, not what is left at the
            // end.
            int32_t arms = 0;
            for (ApTask* child = ctrl->GetFirstChild(); child; child = child->GetNext()) ++arms;
            for (auto _ : state) {
                BenchFrameNoDraw(system);
                // Clears the frame's shot hits, so that each iteration starts from the same state.
                CCollShot::ResetHits();
            }
            state.counters["arms"] = double(arms);
        }
        // system is a local of this block, so the tree is deleted by hand while it still exists.
        // The shot world is cleared after the arms are gone, and the banks are released last.
        delete root;
        CCollShot::OnDestroy();
    }
    PlayScene::Destroy();
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
    if (ownManager) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}

// Mode 3 gives four groups of eight, 32 arms in all.
void BM_FactoryFourSwingGroupsFrame(benchmark::State& state) { RunTrapFrames(state, 3, 3); }
BENCHMARK(BM_FactoryFourSwingGroupsFrame)->Unit(benchmark::kMicrosecond);

// Mode 0 gives two groups of twelve, 24 arms in all, with the same sector as above.
void BM_FactoryTwoHangingGroupsFrame(benchmark::State& state) { RunTrapFrames(state, 0, 3); }
BENCHMARK(BM_FactoryTwoHangingGroupsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
