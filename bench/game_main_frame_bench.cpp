// One frame of game work outside GL: a story scene with two opponents built
// by the game main and its play root (three fighters without models, their
// cameras and the stage light), released and fighting; the task phases and
// the reap. Times in microseconds (goal: under 1.5 ms).
#include <benchmark/benchmark.h>

#include "bench/bench_frame.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/game_main.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/game_timer.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "tools/csd_writer.h"

namespace {

void Frame(CGameTaskSystem* system) {
    CNetLinkData::TakeInputs();
    BenchFrame(*system);
}

void BM_StorySceneFrame(benchmark::State& state) {
    AppInitScreen(0, nullptr, 7, 1280);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CNetLinkData::Create();
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    GameState::ResetModule();
    ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    CGameDataCtrlCreate();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CGameTimer::Create(root);

    // The first route step with two opponents.
    for (int32_t step = 2; step < PLAY_SCENE_STEPS; ++step) {
        if (PlayScene::CountSpecialEnemies(PlayScene::GetTableValue(0, step)) != 2) continue;
        GameState::SetByte(SHARED_ROUTE_STEP, step);
        break;
    }
    GameState::SetByte(SHARED_CHARACTER, 0);
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    TGameMain* main = TGameMain::Create(root, 0, 0);
    for (int i = 0; i < 2000 && AppGetGameMainState() != 12; ++i) Frame(system);
    CCtrlGenerate* playRoot = main ? main->GetPlayRoot() : nullptr;
    if (AppGetGameMainState() != 12 || !playRoot) {
        state.SkipWithError("the scene did not reach the fight");
    } else {
        playRoot->SetFlags(playRoot->GetFlags() & ~CCtrlGenerate::kHoldFlags);
        int32_t fighters = 0;
        for (int32_t p = 0; p < 3; ++p) fighters += CCharaMgr::GetZpByPlayer(p) != nullptr;
        state.counters["fighters"] = fighters;
        for (auto _ : state) Frame(system);
    }
    delete system;
    CGameDataCtrlDestroy();
    ClearCsdData();
    PlayerStatus::Destroy();
    GameLevelExit();
    PlayStatsExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
}
BENCHMARK(BM_StorySceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
