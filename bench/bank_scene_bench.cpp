// CPU cost of the resource-bank load steps over 1 MiB slices of chunk data,
// and of one frame (Update and Draw) of a 256-part 2D scene.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"
#include "scene/scne_data.h"
#include "scene/scne_player.h"
#include "tools/bank_writer.h"
#include "tools/scne_writer.h"

namespace {

// A bank whose model flag is 0 (its load makes no GL buffers).
constexpr int32_t kBank = 108;

// Builds one bank image of the given slice count up front, then times loading it and freeing it
// again. With argument 8 the image holds eight entries of DATA_BANK_SLICE_BYTES each, every one
// filled with its own index.
void BM_BankLoadSlices(benchmark::State& state) {
    const int slices = static_cast<int>(state.range(0));
    KoDebugSetLevel(1);
    // The object manager is left standing at the end, and the guard lets the next run of this
    // function reuse it.
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    ToolBankWriter bank;
    for (int i = 0; i < slices; ++i) bank.Add(0, "HNFN", std::vector<uint8_t>(DATA_BANK_SLICE_BYTES, uint8_t(i)));
    std::vector<uint8_t> image;
    bank.Build(&image);
    for (auto _ : state) {
        if (CDataBank::LoadFromMemory(kBank, image.data(), image.size()) != 1) {
            state.SkipWithError("bank refused");
            break;
        }
        // The free is timed with the load, so step_us covers both.
        CDataBank::Step(BANK_JOB_FREE, kBank);
        // The object manager's frames run with the clock stopped, so their cost stays out of the
        // result.
        state.PauseTiming();
        xgObjectManagerFrame();
        xgObjectManagerFrame();
        state.ResumeTiming();
    }
    // One entry-creation step per slice; parse and finish are counted in.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * slices * DATA_BANK_SLICE_BYTES);
    // The inverted rate gives microseconds per slice. 1000 iterations of 8 slices store 0.008;
    // over 2 seconds the rate is 0.004, which inverts to 250.
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * slices / 1e6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    CDataBank::Destroy();
    CJobQue::Destroy();
}
BENCHMARK(BM_BankLoadSlices)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_SceneFrame256(benchmark::State& state) {
    ToolScneScene desc = ToolFlatQuadScene(256, 16, 16, 0.0f, 0.0f, 4.0f, 120, 64.0f);
    // Each track gets a colour curve whose first and last keys are equal, so it has no jump where
    // the loop starts over, and a second curve running from 0 to 360 over the same 120.
    for (ToolScneTrack& track : desc.animations[0].tracks) {
        track.curves[5].keys = {ToolScneColorKey(0, 0xFFFFFFFFu), ToolScneColorKey(60, 0x80FFFFFFu),
                                ToolScneColorKey(120, 0xFFFFFFFFu)};
        track.curves[2].keys = {ToolScneFloatKey(0, 0.0f, 3, 1.0f, 1.0f), ToolScneFloatKey(120, 360.0f)};
    }
    // Declared before the scene, so the bytes outlive the scene built over them.
    const std::vector<uint8_t> block = ToolWriteScne(desc);
    ScneScene scene(block.data(), block.size());
    ScneTexList texList;
    const std::vector<uint8_t> texc = ToolWriteTexc({ToolScneTexture{0, "t", {ToolScneUvCell{}}}});
    texList.Load(texc.data(), texc.size());
    ScnePlayer player;
    player.SetTexList(&texList);
    player.SetScene(&scene);
    player.Bind();
    // Each iteration advances the time by 1, so a run soon passes the last key at 120; looping
    // keeps the curves moving after that.
    player.SetLoop(true);
    for (auto _ : state) {
        player.Update(1.0f);
        benchmark::DoNotOptimize(player.Draw(false));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_SceneFrame256)->Unit(benchmark::kMicrosecond);

}  // namespace
