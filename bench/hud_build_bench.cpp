// CPU cost of building a story match's HUD (HudBuild: timer, state
// displays, guides, banners, gauges, plates, bullet row, mission items)
// and running its first frame, then destroying it, over the sample HUD
// banks, in microseconds. No GL context: the draws stop before queueing
// quads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/hud/hud_mgr.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/game_timer.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_hud_banks.h"

namespace {

// Times the life of a HUD from creation through building and one frame to its destruction. Setup
// starts the services around it, loads two sample banks and starts a matching play scene, while
// stubs supply one shared character record and the fighters. Each iteration ends with an untimed
// frame that clears away the killed HUD, so the next build does not run beside the old one.
const int32_t* Csd(int32_t) {
    static int32_t record[128] = {0, 0, 0, 0, 0, 0, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
    return record;
}

// Players 0 and 1 get true in the first field, and only player 0 gets 0 in the second: Fighter(1)
// gives {true, 4, 0} and Fighter(2) gives {false, 4, 0}.
SHudBuildFighter Fighter(int32_t player) { return SHudBuildFighter{player < 2, player == 0 ? 0 : 4, 0}; }
void KeepDamage(int32_t) {}
const SHudBuildFighters kFighters{Fighter, KeepDamage};

// The bank is loaded from memory before it is requested, so whatever is left in the job queue can
// be dropped; IsReady then has the last word.
bool LoadHudBank(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    if (!ToolSampleHudBank(id, &bank, false) || !bank.Build(&image)) return false;
    if (CDataBank::LoadFromMemory(id, image.data(), image.size()) != 1) return false;
    CDataBank::Request("bench", id);
    CJobQue::Clear();
    return CDataBank::IsReady(id);
}

void BM_HudBuildStoryFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    KoTimerInit(1);
    AppCreateFrameTimer();
    // A fixed step makes each frame advance by the same amount, however fast the machine is.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    AppInitScreen(0, nullptr, 7, 1280);
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CNetLinkData::Create();
    PlayScene::Create();
    GameState::ResetModule();
    GameLevelInit();
    GameLevelSet(0);
    PlayerStatus::Create();
    PlayerStatus::SetCsdLookup(Csd);
    if (!LoadHudBank(HUD_BANK_SPR) || !LoadHudBank(HUD_BANK_MISSION)) {
        state.SkipWithError("HUD banks not loaded");
        return;
    }
    // A story scene with the mission gauge and group.
    int32_t scene = 0;
    // Stops at the first scene that has a description, has flag bit 8 set and is not of kind 4.
    // The description is tested first, so scenes without one are skipped. If none matches, scene
    // ends at PLAY_SCENE_COUNT and scene 0 is started instead.
    while (scene < PLAY_SCENE_COUNT &&
           !(PlayScene::GetDesc(scene) && (PlayScene::GetFlags(scene) & 8) && PlayScene::GetKind(scene) != 4))
        ++scene;
    PlayScene::Start(scene < PLAY_SCENE_COUNT ? scene : 0);
    // The previous table is kept so that it can be put back after the run.
    const SHudBuildFighters* oldFighters = HudSetBuildFighters(&kFighters);
    auto* system = new CGameTaskSystem;
    auto* root = new CGameTask(system);
    CGameTimer::Create(root);
    int64_t built = 0;
    for (auto _ : state) {
        CHudMgr::Create(root);
        built += HudBuild();
        BenchFrame(*system);
        CHudMgr::Destroy();
        state.PauseTiming();
        BenchFrame(*system);  // the reap of the killed HUD
        state.ResumeTiming();
    }
    // The sum of HudBuild's results over all iterations becomes the mean result of one build.
    state.counters["built"] = static_cast<double>(built) / static_cast<double>(state.iterations());
    // The task system goes before the services its tasks were built on.
    delete system;
    HudSetBuildFighters(oldFighters);
    PlayerStatus::Destroy();
    PlayerStatus::SetCsdLookup(nullptr);
    GameLevelExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
    AppDestroyFrameTimer();
}
BENCHMARK(BM_HudBuildStoryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
