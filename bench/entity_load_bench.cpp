// One placement file of 1,000 entities loaded: the whole check, relocation,
// link resolution and the creation of every entity (static models, each with
// a gimmick block and a hide record of its own, every tenth linked).
#include <benchmark/benchmark.h>

#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "tools/mxe_writer.h"

namespace {

void BM_EntityLoad1000(benchmark::State& state) {
    KoDebugSetOutput(0);
    ToolMxeWriter writer;
    for (int i = 0; i < 1000; ++i) {
        ToolMxeBaseBlock block;
        block.position[0] = static_cast<float>(i);
        ToolMxeHideRecord hide;
        hide.hideId = static_cast<uint32_t>(i + 1);
        writer.AddEntity("*StaticModel",
                         {writer.AddDefinition(ToolMxeBaseBlockBytes(block)), writer.AddDefinition(ToolMxeHideRecordBytes(hide))});
        if (i % 10 == 0) {
            writer.AddLinkTarget(static_cast<uint32_t>(i));
            writer.AddLinkSlot(i / 10);
        }
    }
    const std::vector<uint8_t> bytes = writer.Bytes();
    CGameTaskSystem* system = new CGameTaskSystem;
    ApTask* root = new CGameTask(system);
    for (auto _ : state) {
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader->LoadBytes("bench.mxe", bytes.data(), bytes.size())) state.SkipWithError("refused");
        state.PauseTiming();
        delete loader;
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    delete system;
}
BENCHMARK(BM_EntityLoad1000)->Unit(benchmark::kMillisecond);

}  // namespace
