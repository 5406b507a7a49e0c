// The fighter's damage and shot costs: resolving a full frame's damage list
// (32 records) and one FireAt among 16 stage targets through the main
// layer's camera. Times in microseconds.
#include <benchmark/benchmark.h>

#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/camera_mgr.h"
#include "graphics/xg_handle.h"
#include "tools/csd_writer.h"

namespace {

struct Fighters {
    // The data table is loaded before the fighters are made and restarted. Members are built
    // before this body runs, so table is ready to be read.
    Fighters() {
        LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
        system = new CGameTaskSystem;
        CCharaMgr::Create(new ApTask(system));
        const SCharaModelDesc noModel{};
        for (int32_t i = 0; i < 2; ++i) {
            // The two differ in side (0 and 1) and slot (1 and 2), so fighter 0 can stand as the
            // attacker of fighter 1.
            const SZpParticipant p{2, 0, i, i, i + 1, 0, 0};
            zp[i] = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
            zp[i]->Init();
            zp[i]->Restart(SZpRestart{12, 0, 2, 0, 0});
        }
    }
    ~Fighters() {
        // The reverse of the setup: the task tree goes first, while the data its fighters were
        // made with is still loaded.
        delete system;
        ClearCsdData();
    }
    ToolCsdTable table;
    CGameTaskSystem* system = nullptr;
    CZp* zp[2] = {};
};

void BM_ProcessDamage32(benchmark::State& state) {
    Fighters f;
    const xgVec3 origin{0, 1, 10, 1}, point{0, 1, 0, 1};
    for (auto _ : state) {
        state.PauseTiming();
        // Starts each pass from an empty list, so records cannot pile up over the iterations.
        f.zp[1]->ClearDamage();
        // The first argument alternates between 1 and 2 and the second cycles through 0 to 5;
        // record 7 gets 2 and 1.
        for (int32_t i = 0; i < 32; ++i) f.zp[1]->AddDamage(1 + (i & 1), i % 6, 1.0f, f.zp[0]->GetUid(), &origin, &point, &point);
        state.ResumeTiming();
        f.zp[1]->UpdateDamage();
        benchmark::DoNotOptimize(f.zp[1]->GetDamageResult()->total);
    }
}
BENCHMARK(BM_ProcessDamage32)->Unit(benchmark::kMicrosecond);

void BM_FireAtAmong16Targets(benchmark::State& state) {
    AppInitScreen(0, nullptr, 7, 1280);
    // An object manager that already exists is left alone; only one made here is destroyed at the
    // end.
    const bool ownManager = !xgGetObjectManager();
    if (ownManager) xgCreateObjectManager(nullptr);
    CCameraMgr::Create();
    CCollShot::OnDestroy();
    Fighters f;
    const xgQuat identity{0, 0, 0, 1};
    for (int32_t i = 0; i < 16; ++i) {
        // A 4 x 4 grid in x and y, each target one unit deeper than the last: i = 6 stands at
        // (0.5, -0.5, -6). i / 4 is meant as an integer division, giving the row.
        const xgVec3 at{float(i % 4) - 1.5f, float(i / 4) - 1.5f, -float(i), 1};
        CCollShot::Add(CCollSphereShape::CreateAtRotation(0.4f, &at, &identity));
    }
    int32_t hits = 0;
    // Summing the results and handing the sum to DoNotOptimize keeps the calls from being dropped
    // as unused.
    for (auto _ : state) hits += f.zp[0]->FireAt(640, 400, 0);
    benchmark::DoNotOptimize(hits);
    CCollShot::Clear();
    CCameraMgr::Destroy();
    if (ownManager) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}
BENCHMARK(BM_FireAtAmong16Targets)->Unit(benchmark::kMicrosecond);

}  // namespace
