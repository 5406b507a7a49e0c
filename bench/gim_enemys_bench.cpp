// One frame of the enemy crowd with every spawn point taken (23 units, the
// most its points hold): the unit steps, the pose evaluation of the sample
// soldier (bank 144's model 7, in client memory), the shots they plan and
// fire along the shot world, and the camera focus; without graphics. Times
// in microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_enemys.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "tools/bank_writer.h"
#include "tools/csd_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

// Builds the sample bank in memory and hands it over under the same id, with no file read. The
// request is made only once the load has returned 1. Any earlier failure returns false.
bool LoadSample(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    if (!ToolSampleBank(id, &bank, false) || !bank.Build(&image)) return false;
    if (CDataBank::LoadFromMemory(id, image.data(), image.size()) != 1) return false;
    CDataBank::Request("bench", id);
    return true;
}

void BM_CrowdFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    PlayScene::Create();
    PlayScene::Start(2);
    PlayScene::SetSubIndex(1);
    const bool ownTimer = !AppHasFrameTimer();
    if (ownTimer) AppCreateFrameTimer();
    // The frames here run back to back, far from any real frame rate. A fixed delta makes each one
    // advance the crowd by the same step, however long it took to compute.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    // A fixed seed starts every call from the same random sequence, so runs can be compared.
    xgSrand(3);
    bool ready = true;
    // Once one bank fails, ready stays false and the short circuit skips the banks after it. The
    // entity file is then not loaded either, and crowd stays null.
    for (int32_t id : {143, 144, 160}) ready = ready && LoadSample(id);
    CJobQue::Clear();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    CGimMgr::Create(root);
    const SCharaModelDesc noModel{};
    const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
    GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    ToolMxeWriter w;
    w.AddEntity("CGimEnemys",
                {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeCrowdBlockBytes({1}))});
    const std::vector<uint8_t> bytes = w.Bytes();
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    CGimEnemys* crowd = nullptr;
    if (ready && loader && loader->LoadBytes("bench.mxe", bytes.data(), bytes.size()))
        crowd = dynamic_cast<CGimEnemys*>(loader->GetFirstChild());
    // The warm-up and the timed loop share this step. Hits in both collision worlds are reset
    // after the tasks have run, so they do not pile up over thousands of frames.
    auto frame = [&] {
        BenchFrameNoDraw(*system);
        CCollShot::ResetHits();
        CCollBody::ResetHits();
    };
    for (int i = 0; i < 3; ++i) frame();
    // One unit for each point, with the group taken from the point's own record so that the two
    // always match.
    if (crowd)
        for (int32_t point = 0; point < GIM_ENEMYS_POINTS; ++point)
            crowd->Spawn(GimEnemysPoint(point)->group, point, 0);
    // The count must match exactly: a crowd with even one point empty would time less work and
    // look faster. No frame runs between spawning and this check, so the poses must already be
    // available here.
    if (!crowd || crowd->GetAlive() != GIM_ENEMYS_POINTS || !crowd->IsPosed()) state.SkipWithError("no full crowd");
    for (auto _ : state) {
        if (!crowd) break;
        frame();
        benchmark::DoNotOptimize(crowd->GetFocus().x);
    }
    // Counted after the run, so a figure below the number of points tells that units were lost
    // while timing.
    state.counters["units"] = crowd ? double(crowd->GetAlive()) : 0.0;
    // crowd belongs to the task tree, so its last use has to come before this line.
    delete system;
    ClearCsdData();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    PlayScene::Destroy();
    // The fixed delta is a global setting. Left on, it would carry over into whatever benchmark
    // runs next in the process.
    AppDisableFixedFrameDelta();
    if (ownTimer) AppDestroyFrameTimer();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
