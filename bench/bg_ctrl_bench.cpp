// The stage background without graphics: one factory frame (the conveyor
// floors with their loop counters, eight floor parts riding them, the stage
// model task and the eight hit-effect tasks) in microseconds, and the build
// of each stage kind from the sample banks (colliders, area shapes, tasks;
// handshake on a single cabinet) and its release in milliseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/game_task.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/gim_bg_part.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

namespace {

constexpr int32_t kBanks[] = {464, 467, 469, 470, 472, 474, 475, 477, 490};

// The sample stage banks (without models) and a task system to run.
struct BgBench {
    BgBench() {
        KoDebugSetLevel(1);
        ownManager = !xgGetObjectManager();
        if (ownManager) xgCreateObjectManager(nullptr);
        CJobQue::Create();
        CDataBank::Create();
        images.resize(std::size(kBanks));
        for (size_t i = 0; i < std::size(kBanks); ++i) {
            ToolBankWriter writer;
            if (!ToolSampleBank(kBanks[i], &writer, false) || !writer.Build(&images[i]) ||
                CDataBank::LoadFromMemory(kBanks[i], images[i].data(), images[i].size()) != 1)
                return;
            CDataBank::Request("bench", kBanks[i]);
        }
        CJobQue::Clear();  // loaded already
        root = new CGameTask(&system);
        ready = true;
    }
    ~BgBench() {
        delete root;
        CCollShot::OnDestroy();
        CCollStage::ClearAll();
        CDataBank::ReleaseAll();
        CDataBank::Destroy();
        CJobQue::Destroy();
        if (ownManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    void Frame() {
        BenchFrameNoDraw(system);
        CCollShot::ResetHits();
    }

    bool ownManager = false;
    bool ready = false;
    std::vector<std::vector<uint8_t>> images;
    CGameTaskSystem system;
    ApTask* root = nullptr;
};

void BM_FactoryFrameFloorsPartsModels(benchmark::State& state) {
    BgBench bench;
    PlayScene::Start(38);  // the four-segment factory: eight parts, loop code 4
    CBgCtrl* bg = bench.ready ? CBgCtrl::Create(bench.root) : nullptr;
    if (bg) bg->SetStage(6);
    for (int i = 0; i < 6; ++i) bench.Frame();  // built, parts with colliders
    int32_t parts = 0;
    for (ApTask* t = bg ? bg->GetFirstChild() : nullptr; t; t = t->GetNext())
        parts += dynamic_cast<CGimBgPart*>(t) != nullptr;
    if (!bg || !bg->IsBuilt() || parts != 8) state.SkipWithError("no factory with eight parts");
    if (bg) bg->StartStageSound();
    for (auto _ : state) {
        if (!bg) break;
        bench.Frame();
        benchmark::DoNotOptimize(CBgCtrl::GetStageValue(0));
    }
    state.counters["parts"] = parts;
    delete bg;
}
BENCHMARK(BM_FactoryFrameFloorsPartsModels)->Unit(benchmark::kMicrosecond);

void BM_BuildAndReleaseStageKind(benchmark::State& state) {
    BgBench bench;
    PlayScene::Start(0);
    const int32_t kind = int32_t(state.range(0));
    for (auto _ : state) {
        CBgCtrl* bg = bench.ready ? CBgCtrl::Create(bench.root) : nullptr;
        if (!bg) {
            state.SkipWithError("no background");
            break;
        }
        bg->SetStage(kind);
        for (int i = 0; i < 3 && !bg->IsBuilt(); ++i) bench.Frame();
        if (!bg->IsBuilt()) state.SkipWithError("not built");
        delete bg;
    }
}
BENCHMARK(BM_BuildAndReleaseStageKind)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
