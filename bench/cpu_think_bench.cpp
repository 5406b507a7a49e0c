// Four computer fighters' controllers thinking: one frame of each
// controller's update (situation, flags, condition row, patterns, actions)
// on fighters without models in the character manager, with the default
// table. Time per frame of all four, in microseconds.
#include <benchmark/benchmark.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "graphics/xg_math.h"
#include "tools/csd_writer.h"

namespace {

void BM_FourCpuFightersThink(benchmark::State& state) {
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    xgSrand(1);
    xgSetRandState(1, 0);
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    CZpCtrl* ctrls[4] = {};
    for (int32_t i = 0; i < 4; ++i) {
        const SZpParticipant p{4, i, i, i % 2, i % 2 + 1, i, 0};
        CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        zp->Init();
        zp->Restart(SZpRestart{8, 0, 2, 0, 0});
        ctrls[i] = zp->GetController();
        ctrls[i]->Update();  // the set-up frame
    }
    for (auto _ : state) {
        for (CZpCtrl* c : ctrls) c->Update();
    }
    delete system;
    ClearCsdData();
}
BENCHMARK(BM_FourCpuFightersThink)->Unit(benchmark::kMicrosecond);

}  // namespace
