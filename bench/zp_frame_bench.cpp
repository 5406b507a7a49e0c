// One frame of three fighters in the character manager's tree: Prepare,
// Main, Draw and Finish with the reap, fighters without models (no render
// layers, so the draw step finds no layer). And the aim step of one fighter
// in an aiming state: in its slot's frame (the pick through the main
// layer's camera into an empty shot world, then the follower, the angles
// and the pose) and in the other frames (follower, angles, pose). Times in
// microseconds.
#include <benchmark/benchmark.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/camera_mgr.h"
#include "graphics/xg_handle.h"
#include "tools/csd_writer.h"

namespace {

void BM_ThreeFighterFrame(benchmark::State& state) {
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    for (int32_t i = 0; i < 3; ++i) {
        const SZpParticipant p{0, 0, i, i, i + 1, i, 0};
        CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        zp->Restart(SZpRestart{8, 0, 2, 0, 0});
    }
    for (auto _ : state) {
        system->ExecPrepare();
        system->ExecMain();
        system->ExecDraw();
        system->ExecFinish();
        system->Reap();
    }
    delete system;
    ClearCsdData();
}
BENCHMARK(BM_ThreeFighterFrame)->Unit(benchmark::kMicrosecond);

// Without a manager frame the count is 0: slot 1 picks, slot 2 does not.
void BM_UpdateAim(benchmark::State& state) {
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CCameraMgr::Create();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    const int32_t slot = int32_t(state.range(0));
    const SZpParticipant p{0, 0, 0, 0, slot, 0, 0};
    CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    zp->Restart(SZpRestart{9, 0, 2, 0, 0});  // "CZp::BaseAttack": an aiming posture
    zp->SetControlEnable(1);
    zp->GetInputRecord()->x = 320;
    zp->GetInputRecord()->y = 240;
    for (auto _ : state) zp->UpdateAim();
    delete system;
    CCameraMgr::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    ClearCsdData();
}
BENCHMARK(BM_UpdateAim)->Arg(1)->Arg(2)->ArgName("slot")->Unit(benchmark::kMicrosecond);

}  // namespace
