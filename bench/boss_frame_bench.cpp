// One frame of the boss (variant 1, without a model) on its move through
// the character manager's tree: Prepare, Main, Draw and Finish with the
// reap, a side-0 fighter to turn toward. Times in microseconds.
#include <benchmark/benchmark.h>

#include "bench/bench_frame.h"
#include "game/app_task_system.h"
#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "tools/csd_writer.h"

namespace {

void BM_BossFrame(benchmark::State& state) {
    ToolCsdTable table;
    table.SetInt(7, CSD_BOSS_VARIANT, int32_t(state.range(0)));
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    CZp* opponent =
        GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), SZpParticipant{0, 0, 0, 0, 1, 0, 0}, noModel, nullptr);
    opponent->Restart(SZpRestart{8, 0, 2, 0, 0});
    CCharaMgr::CreateZp(SZpParticipant{0, CH_TYPE_BOSS, 1, 1, 2, 7, 0});
    CZp* boss = CCharaMgr::GetZpBySide(1);
    boss->Init();
    boss->Restart(SZpRestart{0, 1, 2, 0, 0});
    boss->SetControlEnable(1);
    for (auto _ : state) {
        BenchFrame(*system);
    }
    delete system;
    ClearCsdData();
}
BENCHMARK(BM_BossFrame)->Arg(0)->Arg(1)->Arg(2)->ArgName("variant")->Unit(benchmark::kMicrosecond);

}  // namespace
