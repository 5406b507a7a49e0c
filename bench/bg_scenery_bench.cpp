// The ship's scenery without graphics: one frame of the ship stage's
// background with its scenery root (two deck effects, the camera effect,
// the deck and mirror models, the lightning with storms and strikes
// allowed) in microseconds; and the lightning task alone per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "effect/vq_module.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/net/net_link_data.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_scenery.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_handle.h"
#include "scene/scn_system.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

namespace {

// A leaf node that draws nothing.
struct QuietNode : ScnNode {
    void Draw(int32_t) override {}
};
// Registered twice below, for kinds 0 and 8, so nodes of both kinds draw nothing.
ScnNode* MakeQuietNode() { return new QuietNode(); }
int32_t KindZero() { return 0; }
int32_t KindEight() { return 8; }

// The ship's bank (without models) with its effects cached, the effect
// runtime on a heap of its own, the link block with lightning allowed.
struct ShipBench {
    // Sets up what the scenery needs, and sets ready only as the last step. The benchmarks must
    // test ready before they create a task, because root is still null when the bank could not be
    // loaded.
    ShipBench() {
        KoDebugSetLevel(1);
        // Remembered so that the destructor takes down only a manager that was made here.
        ownManager = !xgGetObjectManager();
        if (ownManager) xgCreateObjectManager(nullptr);
        area = KoHeapAllocAlign(kArea, 64, 0);
        scnSystemInit(area, kArea);
        // The loader registry and the node factory are made current before the effect cache is
        // filled further down.
        loaders = new ScnLoaderRegistry();
        scnLoaderRegistrySetCurrent(loaders);
        factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(factory, MakeQuietNode, KindZero);
        scnNodeFactoryAdd(factory, MakeQuietNode, KindEight);
        scnNodeFactorySetCurrent(factory);
        CEffectModuleRegistry::Create();
        CJobQue::Create();
        CDataBank::Create();
        CAvpDiamanteCache::Create();
        CNetLinkData::Create();
        // Fixed values in the shared state, set before any task exists, give each run the same
        // start.
        GameState::SetWord(SHARED_RANDOM, 4711);
        GameState::SetByte(SHARED_VERSUS_RUNNING, 1);
        ToolBankWriter writer;
        // The tests run from left to right and stop at the first failure. Returning early still
        // leaves a fully constructed object, so the destructor runs and undoes the setup above;
        // deleting the null root does nothing.
        if (!ToolSampleBank(474, &writer, false) || !writer.Build(&image) ||
            CDataBank::LoadFromMemory(474, image.data(), image.size()) != 1)
            return;
        CDataBank::Request("bench", 474);
        CJobQue::Clear();
        CAvpDiamanteCache::Add(474, 0, 1);
        root = new CGameTask(&system);
        // Looks the effects up in the cache instead of relying on the Add call having worked.
        ready = CAvpDiamanteCache::Find(474, -1) != nullptr;
    }
    // Tears down from the users to the things used: the task root first, then collision data and
    // cached effects, then the banks, and the scene system last. A new setup step needs its
    // counterpart here at the matching place.
    ~ShipBench() {
        delete root;
        CCollShot::OnDestroy();
        CCollStage::ClearAll();
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();
        CDataBank::Destroy();
        CJobQue::Destroy();
        CNetLinkData::Destroy();
        CEffectModuleRegistry::Destroy();
        VqClearDefaultRegistry();
        // The loaders are unregistered while their registry still exists; the deletes follow.
        scnUnregisterLoaders();
        delete factory;
        delete loaders;
        scnSystemExit();
        // The scene system was initialised on this area, so the area is freed only after
        // scnSystemExit.
        KoHeapFree(area, 0);
        if (ownManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    void Frame() { BenchFrameNoDraw(system); }

    // 16 << 20 is 16,777,216 bytes, or 16 MiB, for the scene system.
    static constexpr size_t kArea = 16 << 20;
    bool ownManager = false;
    bool ready = false;
    void* area = nullptr;
    ScnLoaderRegistry* loaders = nullptr;
    ScnNodeFactory* factory = nullptr;
    // As a member it is destroyed only after the destructor's body, so the image outlives the bank
    // loaded from it.
    std::vector<uint8_t> image;
    // Also outlives the destructor's body, where root, a task of this system, is deleted.
    CGameTaskSystem system;
    ApTask* root = nullptr;
};

void BM_ShipSceneryFrame(benchmark::State& state) {
    ShipBench bench;
    PlayScene::Start(0);
    CBgCtrl* bg = bench.ready ? CBgCtrl::Create(bench.root) : nullptr;
    if (bg) bg->SetStage(7);
    // Untimed frames in which the stage gets built.
    for (int i = 0; i < 3; ++i) bench.Frame();
    // The timed loop follows these pointers without testing them, so every one is checked here
    // first.
    if (!bg || !bg->IsBuilt() || !bg->GetScenery() || !bg->GetScenery()->GetLightning()) {
        state.SkipWithError("no ship scenery");
        delete bg;
        return;
    }
    for (auto _ : state) {
        bench.Frame();
        benchmark::DoNotOptimize(bg->GetScenery()->GetFrameCount());
    }
    // Tells how many strikes the lightning task counted, which helps when comparing runs. It has
    // to be read before bg is deleted.
    state.counters["strikes"] = bg->GetScenery()->GetLightning()->GetStrikes();
    delete bg;
}
BENCHMARK(BM_ShipSceneryFrame)->Unit(benchmark::kMicrosecond);

// Puts the lightning task directly under the root, with no background around it. There are no
// warm-up frames, so the task's first frame falls into the measurement.
void BM_LightningTaskFrame(benchmark::State& state) {
    ShipBench bench;
    CBgLightningTask* lightning = bench.ready ? CBgLightningTask::Create(bench.root) : nullptr;
    if (!lightning) {
        state.SkipWithError("no lightning task");
        return;
    }
    for (auto _ : state) {
        bench.Frame();
        benchmark::DoNotOptimize(lightning->GetStormTimer());
    }
    state.counters["strikes"] = lightning->GetStrikes();
}
BENCHMARK(BM_LightningTaskFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
