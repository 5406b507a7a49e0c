// CPU cost of one frame of the round result at a stage's end: the result
// task running its stage list (scene panels counted into the total, the
// grade, the closing banner) on the result resource (sample bank 430),
// stepped and drawn as the task phases run them (without a graphics system
// the draws stop at the layer). When the list waits for the game flow, the
// flow's bit is taken at once; a finished result is replaced.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/flow/round_end.h"
#include "game/flow/round_result.h"
#include "game/screens/result_resource.h"
#include "game/screens/screen_links.h"
#include "game/state/game_state.h"
#include "game/state/play_stats.h"
#include "graphics/xg_handle.h"
#include "tests/support/fighter_kit.h"
#include "tests/support/frame_stepper.h"
#include "tools/bank_writer.h"
#include "tools/sample_result_banks.h"

namespace {

int32_t Silent(const SScreenCall& call) { return call.kind == SCREEN_CALL_CREATE_PLAYER ? 7 : 0; }

void BM_RoundResultStageListFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    KoTimerInit(1);
    AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    if (!testkit::CreateGameStateModules()) {
        state.SkipWithError("no game state");
        return;
    }
    const ScreenCallHook old = ScreenSetCallHook(Silent);
    ToolBankWriter bank;
    ToolSampleResultBank(kSampleResultBank, &bank, false);
    std::vector<uint8_t> image;
    bank.Build(&image);
    if (CDataBank::LoadFromMemory(kSampleResultBank, image.data(), image.size()) != 1) {
        state.SkipWithError("bank refused");
        return;
    }
    PlayStats::ResetAll();
    PlayStats::ResetGame();
    auto* system = new CGameTaskSystem;
    auto* root = new CGameTask(system);
    testkit::FrameStepper stepper(system);
    Result::Create(root);
    stepper.Step(3);
    SRoundResultInfo info{};
    info.success = 1;
    info.showStageList = 1;
    info.sceneIndex = 2;
    TRoundResult* result = nullptr;
    for (auto _ : state) {
        if (!result || Result::IsFinished(result)) {
            state.PauseTiming();
            if (result) result->Kill();
            result = TRoundResult::Create(root, info);
            stepper.Step(10);  // to the stage list
            if (!result->GetStageList()) {
                state.SkipWithError("no stage list");
                break;
            }
            state.ResumeTiming();
        }
        stepper.Step();
        CJobQue::Flush();
        // The game flow lets the list close as soon as it may.
        if (result->GetStatus() & ROUND_END_OVER) result->SetStatus(result->GetStatus() & ~ROUND_END_OVER);
    }
    delete system;
    ScreenSetCallHook(old);
    testkit::DestroyGameStateModules();
    CDataBank::Destroy();
    CJobQue::Destroy();
    AppDisableFixedFrameDelta();
    AppDestroyFrameTimer();
}
BENCHMARK(BM_RoundResultStageListFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
