// One frame of an event scene (route 0's first event on the sample event
// bank) with eight fighters in the character tree, the two event fighters
// placed from the effect's nodes: the scene's Main, its effect draw, the
// posing draw step (with the character tree's forced step) and the track
// update. Microseconds a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/effect/effect_glue.h"
#include "game/event/event_overlay.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/light_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_handle.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "scene/scn_system.h"
#include "tools/bank_writer.h"
#include "tools/csd_writer.h"
#include "tools/sample_banks.h"

namespace {

// Times one CEventScene frame by calling its four steps directly instead of running the task
// system. The set-up creates the shared managers, supplies the sample bank from memory, fills the
// character tree with eight fighters without models and searches for a play scene whose event uses
// that bank. The event scene is then created under the same root as the character manager. The
// managers are destroyed last, after the scene and the task system.
ScnNode* CreateNode() { return new ScnNode(); }
struct QuietPrimitiveNode : ScnPrimitiveNode {
    void Draw(int32_t) override {}
};
ScnNode* CreatePrimitiveNode() { return new QuietPrimitiveNode(); }
int32_t Kind0() { return 0; }
int32_t Kind8() { return 8; }

void BM_EventSceneFrame(benchmark::State& state) {
    KoDebugSetLevel(0);
    // The object manager may already exist in this process, so it is created only when absent.
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    constexpr size_t kArea = 8 << 20;
    void* area = KoHeapAllocAlign(kArea, 64, 0);
    scnSystemInit(area, kArea);
    auto* loaders = new ScnLoaderRegistry();
    scnLoaderRegistrySetCurrent(loaders);
    auto* factory = new ScnNodeFactory(256);
    scnNodeFactoryAdd(factory, CreateNode, Kind0);
    scnNodeFactoryAdd(factory, CreatePrimitiveNode, Kind8);
    scnNodeFactorySetCurrent(factory);
    CEffectModuleRegistry::Create();
    CLightMgr::Create();
    CEventOverlay::Create();
    AppCreateFrameTimer();
    // A fixed step of 1 lets every iteration advance by the same amount, however long the frame
    // really took.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    ToolBankWriter writer;
    std::vector<uint8_t> image;
    ToolSampleEventBank(238, &writer, false);
    writer.Build(&image);
    // The bank is supplied from memory before it is requested under the same number.
    CDataBank::LoadFromMemory(238, image.data(), image.size());
    CDataBank::Request("bench", 238);
    CJobQue::Clear();

    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    for (int32_t i = 0; i < 8; ++i) {
        // The index is folded into small ranges: fighter 5 gets 2, 2 and 3 in the third to fifth
        // fields, fighter 7 gets 2, 1 and 2.
        const SZpParticipant p{0, 0, i < 3 ? i : 2, i % 3, 1 + i % 3, 0, 0};
        GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    }
    int32_t scene = -1;
    for (int32_t s = 0; s < 200 && scene < 0; ++s) {
        SPlaySceneEventInfo info{};
        // Takes the first of 200 play scenes whose event 0 uses bank 238 and item 0, so the number
        // follows the game's own table. scene stays -1 if none matches.
        if (PlayScene::GetEventInfo(s, 0, &info) && info.bank == 238 && info.dataItem == 0) scene = s;
    }
    const SEventPlacement placement{nullptr, 0, 1, 0, 2, 0, 0};
    CEventScene* es = CEventScene::Create(root, 0, 0, 0, scene, placement, 0);
    for (auto _ : state) {
        es->Main();
        es->MainAfter();
        es->Draw();
        es->Finish();
    }
    // The scene is deleted on its own first, while the task system and root it was created under
    // still exist.
    delete es;
    delete system;
    CDataBank::ReleaseAll();
    ClearCsdData();
    CEventOverlay::Destroy();
    CLightMgr::Destroy();
    CEffectModuleRegistry::Destroy();
    CJobQue::Destroy();
    CDataBank::Destroy();
}
BENCHMARK(BM_EventSceneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
