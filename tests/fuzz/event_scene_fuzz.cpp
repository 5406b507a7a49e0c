// Fuzz target of the event scene's reading of its bank: the input is the
// image of the event bank of route 0's first event (238). The scene loads
// its effect from the bank's entries, finds its nodes 100-115, plays, takes
// a skip to its end time and ends. Bad banks must end in a refusal or an
// event scene without effect, never a crash or a read outside.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/effect/effect_glue.h"
#include "game/event/event_overlay.h"
#include "game/event/event_scene.h"
#include "game/game_task.h"
#include "game/render/light_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_handle.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "scene/scn_system.h"

namespace {

constexpr int32_t kBank = 238;

ScnNode* CreateNode() { return new ScnNode(); }
struct QuietPrimitiveNode : ScnPrimitiveNode {
    void Draw(int32_t) override {}
};
ScnNode* CreatePrimitiveNode() { return new QuietPrimitiveNode(); }
int32_t Kind0() { return 0; }
int32_t Kind4() { return 4; }
int32_t Kind5() { return 5; }
int32_t Kind7() { return 7; }
int32_t Kind8() { return 8; }

ApTask* g_Root = nullptr;
int32_t g_Scene = -1;

bool Start() {
    KoDebugSetLevel(0);
    KoDebugSetOutput(0);
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    constexpr size_t kArea = 8 << 20;
    scnSystemInit(KoHeapAllocAlign(kArea, 64, 0), kArea);
    scnLoaderRegistrySetCurrent(new ScnLoaderRegistry());
    auto* factory = new ScnNodeFactory(256);
    for (ScnNodeTypeFunc kind : {Kind0, Kind4, Kind5, Kind7}) scnNodeFactoryAdd(factory, CreateNode, kind);
    scnNodeFactoryAdd(factory, CreatePrimitiveNode, Kind8);
    scnNodeFactorySetCurrent(factory);
    CEffectModuleRegistry::Create();
    CLightMgr::Create();
    CEventOverlay::Create();
    EventSetSeHook([](uint32_t) {});
    AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    g_Root = new CGameTask(new CGameTaskSystem);
    for (int32_t scene = 0; scene < 200 && g_Scene < 0; ++scene) {
        SPlaySceneEventInfo info{};
        if (PlayScene::GetEventInfo(scene, 0, &info) && info.bank == kBank && info.dataItem == 0) g_Scene = scene;
    }
    return g_Scene >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    if (!started) std::abort();
    if (CDataBank::LoadFromMemory(kBank, data, size) == 1) {
        CDataBank::Request("fuzz", kBank);
        CJobQue::Clear();
    }
    const SEventPlacement placement{nullptr, 0, 0, 0, 0, 0, 0};
    CEventScene* es = CEventScene::Create(g_Root, 0, 0, 0, g_Scene, placement, 0);
    if (!es) std::abort();  // the scene has its event; only the effect may be missing
    for (int frame = 0; frame < 8; ++frame) {
        if (frame == 3) es->Skip();
        es->Main();
        es->MainAfter();
        es->Draw();
        es->Finish();
        for (int32_t i = 0; i < EVENT_NODE_SLOTS; ++i) {
            ScnNode* node = es->GetNodeSlot(i);
            if (node) (void)node->GetTag();
        }
        if (es->GetClock() > es->GetEndTime() + 8.0f) std::abort();
    }
    delete es;
    if (CDataBank::GetState(kBank) != DATA_BANK_FREE) {
        CDataBank::ResetRefCounts(false);
        CDataBank::Step(BANK_JOB_FREE, kBank);
    }
    for (int i = 0; i < 2; ++i) xgObjectManagerFrame();
    return 0;
}
