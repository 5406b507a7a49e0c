// One frame of the crane (its girder's 15 points under 22 constraints, 40
// relaxation passes, the matrices and base matrices) with the head moving,
// and one frame of ten form-2 signboards with their three pieces each
// (hits, material and fall steps), without graphics. Times in microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_signboard.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

// A task system with the gimmick manager and one loader of the bytes.
struct Stage {
    // The gimmick manager is created before the loader reads any entity. loaded stays false when
    // no loader was made or when it refuses the bytes, so callers test it before they look for
    // children.
    explicit Stage(const std::vector<uint8_t>& bytes) {
        KoDebugSetLevel(1);
        root = new CGameTask(&system);
        CGimMgr::Create(root);
        loader = GameTaskCreate<CEntityLoader>(root);
        loaded = loader && loader->LoadBytes("bench.mxe", bytes.data(), bytes.size());
    }
    void Frame() { BenchFrameNoDraw(system); }
    // Held by value, so the task system lives exactly as long as the Stage. The three fields after
    // it are plain pointers that the Stage does not delete itself.
    CGameTaskSystem system;
    ApTask* root = nullptr;
    CEntityLoader* loader = nullptr;
    bool loaded = false;
};

void BM_CraneFrame(benchmark::State& state) {
    PlayScene::Create();
    PlayScene::SetSubIndex(1);
    ToolMxeWriter w;
    w.AddEntity("CGimCrane", {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeCraneSwitchBytes(1))});
    Stage stage(w.Bytes());
    // The file holds a single entity, so the crane is looked for as the loader's first child. The
    // cast gives null for a missing child as well as for one of another class, and one test covers
    // both.
    CGimCrane* crane = stage.loaded ? dynamic_cast<CGimCrane*>(stage.loader->GetFirstChild()) : nullptr;
    if (!crane) state.SkipWithError("no crane");
    for (auto _ : state) {
        if (!crane) break;
        // Calls the crane's own step directly instead of running a frame of the task system, so
        // the time leaves out the other phases and tasks.
        crane->Main();
        // Point 14 is the last of the girder's 15. Reading it keeps the compiler from dropping the
        // work that leads to it.
        benchmark::DoNotOptimize(crane->GetPoint(14).position.y);
    }
    PlayScene::Destroy();
}
BENCHMARK(BM_CraneFrame)->Unit(benchmark::kMicrosecond);

void BM_TenSignboardsFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    const bool ownManager = !xgGetObjectManager();
    if (ownManager) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    // Each step needs the one before it, and the first failure skips the rest. The teardown after
    // the else branch runs either way, so it must cope with a bank that never loaded.
    if (!ToolSampleBank(GIM_SIGNBOARD_BANK, &bank, false) || !bank.Build(&image) ||
        CDataBank::LoadFromMemory(GIM_SIGNBOARD_BANK, image.data(), image.size()) != 1) {
        state.SkipWithError("bank refused");
    } else {
        CDataBank::Request("bench", GIM_SIGNBOARD_BANK);
        CJobQue::Clear();  // loaded already
        ToolMxeWriter w;
        // The boards stand 40 units apart on x, from 0 to 360. Slots alternate 1, 2 while the hide
        // id rises every second board: i = 4 gives slot 1 and id 3, i = 5 gives slot 2 and id 3.
        // So two boards share an id but never both id and slot.
        for (int32_t i = 0; i < 10; ++i) {
            ToolMxeBaseBlock base;
            base.position[0] = 40.0f * float(i);
            ToolMxeHideRecord hide;
            hide.slot = 1 + i % 2;
            hide.hideId = uint32_t(1 + i / 2);
            w.AddEntity("CGimSignboard",
                        {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                         w.AddDefinition(ToolMxeSignboardRecordBytes({2, 10}))});
        }
        // Scoped to this branch, so the Stage and its task system end before the banks are
        // released below.
        Stage stage(w.Bytes());
        for (int i = 0; i < 3; ++i) stage.Frame();  // pieces made and loaded
        for (auto _ : state) stage.Frame();
        // Read after the timed loop but while the Stage still lives, so it shows how many gimmicks
        // were left at the end of the run.
        state.counters["gimmicks"] = double(CGimMgr::GetCount());
    }
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
    if (ownManager) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}
BENCHMARK(BM_TenSignboardsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
