// CPU cost of one frame of the result screen's counting panel: the panel,
// its four numbers and their digits on the result resource (sample bank
// 430), stepped and drawn as the task phases run them (without a graphics
// system the draws stop at the layer). A finished panel is replaced.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/screens/result_items.h"
#include "game/screens/screen_links.h"
#include "graphics/xg_handle.h"
#include "tests/support/frame_stepper.h"
#include "tools/bank_writer.h"
#include "tools/sample_result_banks.h"

namespace {

int32_t Silent(const SScreenCall& call) { return call.kind == SCREEN_CALL_CREATE_PLAYER ? 7 : 0; }

void BM_ResultPanelFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    KoTimerInit(1);
    AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    const ScreenCallHook old = ScreenSetCallHook(Silent);
    ToolBankWriter bank;
    ToolSampleResultBank(kSampleResultBank, &bank, false);
    std::vector<uint8_t> image;
    bank.Build(&image);
    if (CDataBank::LoadFromMemory(kSampleResultBank, image.data(), image.size()) != 1) {
        state.SkipWithError("bank refused");
        return;
    }
    auto* system = new CGameTaskSystem;
    auto* root = new CGameTask(system);
    testkit::FrameStepper stepper(system);
    Result::Create(root);
    stepper.Step(3);
    const Result::SPanelDesc desc{{2100, 1500, 5000, 10000, 1}};
    Result::TScenePanel* panel = nullptr;
    for (auto _ : state) {
        if (!panel || Result::IsFinished(panel)) {
            state.PauseTiming();
            if (panel) panel->Kill();
            panel = GameTaskCreate<Result::TScenePanel>(root, desc);
            stepper.Step(3);  // built
            state.ResumeTiming();
        }
        stepper.Step();
    }
    delete system;
    ScreenSetCallHook(old);
    CDataBank::Destroy();
    CJobQue::Destroy();
    AppDisableFixedFrameDelta();
    AppDestroyFrameTimer();
}
BENCHMARK(BM_ResultPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
