// The work between two play scenes on the main thread: the next scene's
// bank list and its diff against the banks held (keep, load and free
// lists), walking route 0 scene after scene.
#include <benchmark/benchmark.h>

#include "framework/ko_print.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"

namespace {

void BM_SceneBankSetChange(benchmark::State& state) {
    KoDebugSetOutput(0);  // the companion warnings
    CGameDataCtrlCreate();
    int32_t banks[PLAY_SCENE_MAX_BANKS];
    int32_t step = 0;
    for (auto _ : state) {
        int32_t count = 0;
        PlayScene::GetSceneBankList(0, PlayScene::GetTableValue(0, step), &count, banks, 0);
        CGameDataCtrlSetList(banks, count);
        // Mark every bank requested, as a load would, without the bank files.
        CGameDataCtrl* ctrl = CGameDataCtrlGet();
        for (int32_t i = 0; i < ctrl->current[0]; ++i) ctrl->current[GAME_DATA_ENTRIES + 2 * i + 1] = 2;
        benchmark::DoNotOptimize(ctrl->current[GAME_DATA_LOAD]);
        step = (step + 1) % PLAY_SCENE_STEPS;
    }
    CGameDataCtrlDestroy();
}
BENCHMARK(BM_SceneBankSetChange);

}  // namespace
