// One frame of a variant-2 boss (without a model) with its four drones and
// six homing missiles on the sample boss bank, a side-0 fighter far off to
// home on: Prepare, Main, Draw and Finish with the reap. Times in
// microseconds per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/funnel.h"
#include "graphics/xg_object.h"
#include "tools/bank_writer.h"
#include "tools/csd_writer.h"
#include "tools/sample_boss.h"

namespace {

constexpr int32_t kBossCsd = 7;

// The library may call this function several times while it settles on an iteration count, so each
// call builds its whole world and takes it down again, down to the saved debug level.
void BM_FourDronesSixMissiles(benchmark::State& state) {
    const int32_t oldLevel = KoDebugGetLevel();
    KoDebugSetLevel(0);
    ToolCsdTable table;
    // Both values go into row kBossCsd, the same number the boss's participant record carries
    // below. If the two differed, the boss would not be set up from this row.
    table.SetInt(kBossCsd, CSD_BOSS_VARIANT, 2);
    table.SetInt(kBossCsd, CSD_DRONE_HP, 1000);
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    // Another benchmark in the process may have left an object manager behind. Only one made here
    // is destroyed at the end.
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CCollShot::OnDestroy();
    CCollBody::Clear();
    ToolBankWriter bank;
    std::vector<uint8_t> bytes;
    // The chain stops at the first failure, so nothing is built or loaded from a half-written
    // bank. The result is not acted on until the boss has been looked up.
    const bool loaded = ToolSampleBossBank(SAMPLE_BOSS_COMMON_BANK, &bank, true) && bank.Build(&bytes) &&
                        CDataBank::LoadFromMemory(SAMPLE_BOSS_COMMON_BANK, bytes.data(), bytes.size()) == 1;
    CDataBank::Request("bench", SAMPLE_BOSS_COMMON_BANK);
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    CZp* opponent =
        GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), SZpParticipant{0, 0, 0, 0, 1, 0, 0}, noModel, nullptr);
    const xgVec3 far{0.0f, 0.0f, 5000.0f, 1.0f};
    opponent->SetPosition(&far);
    CCharaMgr::CreateZp(SZpParticipant{0, CH_TYPE_BOSS, 1, 1, 2, kBossCsd, 0});
    auto* boss = dynamic_cast<CBoss*>(CCharaMgr::GetZpBySide(1));
    // With an error set before the timed loop, the loop runs no iterations, and control still
    // reaches the teardown below.
    if (!loaded || !boss) state.SkipWithError("sample boss bank");
    if (boss) {
        boss->Init();
        boss->Restart(SZpRestart{0, 1, 2, 0, 0});
        boss->SetControlEnable(1);
        // Six missiles over four drones: i % 4 gives drones 0, 1, 2, 3, 0, 1, so the first two
        // launch twice. Even i passes 31 and odd i 25. A missing drone or a failed create just
        // means one missile fewer.
        for (int32_t i = 0; i < 6; ++i) {
            CFunnel* drone = boss->GetDrone(i % 4);
            if (CFunnelMissile* m = drone ? GameTaskCreate<CFunnelMissile>(boss, drone, i % 2 ? 25 : 31) : nullptr)
                m->Launch();
        }
        // Past the straight flight: every missile homes.
        for (int32_t i = 0; i < 12; ++i) {
            BenchFrameNoDraw(*system);
        }
    }
    for (auto _ : state) {
        BenchFrame(*system);
        CCollShot::ResetHits();
    }
    // The task tree goes before the banks, the job queue and the object manager that it was built
    // on.
    delete system;
    CCollBody::Clear();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    ClearCsdData();
    KoDebugSetLevel(oldLevel);
}
BENCHMARK(BM_FourDronesSixMissiles)->Unit(benchmark::kMicrosecond);

}  // namespace
