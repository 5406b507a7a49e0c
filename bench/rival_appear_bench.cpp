// CPU cost of one frame of the rival appearance (root, its two character
// tasks and the screen-copy transition) over the sample screen banks, in
// microseconds a frame: each iteration plays the whole screen, intro and
// closing, 900 frames, with the end requested at construction. No GL
// context: the draws stop before queueing quads, so this is the screen's
// own work and the scene evaluation. Sounds and lamps go to a silent hook.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/screens/rival_appear.h"
#include "game/screens/screen_links.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"

namespace {

constexpr int kFrames = 900;

bool LoadBank(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    if (!ToolSampleBank(id, &bank, false) || !bank.Build(&image)) return false;
    if (CDataBank::LoadFromMemory(id, image.data(), image.size()) != 1) return false;
    // Kept by the bench, so the screens' releases never free it.
    CDataBank::Request("bench", id);
    CJobQue::Clear();
    return CDataBank::IsReady(id);
}

void BM_RivalAppearFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    KoTimerInit(1);
    AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CBackupMgr::Create(1280, 768);
    CNetLinkData::Create();
    ScreenCallHook old = ScreenSetCallHook([](const SScreenCall&) { return 0; });
    uint8_t* p1 = CNetLinkData::Get()->Shared(0);
    uint8_t* p2 = CNetLinkData::Get()->Shared(1);
    p1[1] = p2[1] = 1;
    p1[9] = 2;
    p2[9] = 5;
    bool loaded = LoadBank(354) && LoadBank(351);
    for (int32_t id : {RivalAppear::CharaBank(2, false, 0), RivalAppear::CharaBank(5, true, 0)})
        loaded = loaded && LoadBank(id);
    if (!loaded) {
        state.SkipWithError("screen banks not loaded");
        return;
    }
    auto* system = new CGameTaskSystem;
    auto* root = new CGameTask(system);
    int32_t finished = 0;
    for (auto _ : state) {
        RivalAppear::TRoot* screen = RivalAppear::TRoot::CreateEnding(root);
        for (int f = 0; f < kFrames; ++f) {
            BenchFrame(*system);
        }
        finished += (screen->GetStatus() & GAME_TASK_FINISHED) != 0;
        screen->Kill();
        system->Reap();
    }
    state.counters["finished"] = finished;
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete system;
    ScreenSetCallHook(old);
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
    AppDestroyFrameTimer();
}
BENCHMARK(BM_RivalAppearFrame)->Unit(benchmark::kMillisecond);

}  // namespace
