// One frame of three fighters in the character manager's tree: Prepare,
// Main, Draw and Finish with the reap, fighters without models (no render
// layers, so the draw step finds no layer). Times in microseconds.
#include <benchmark/benchmark.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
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

}  // namespace
