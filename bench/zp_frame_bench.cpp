// One frame of three fighters in the character manager's tree: Prepare,
// Main, Draw and Finish with the reap, fighters without models (no render
// layers, so the draw step finds no layer). And the aim step of one fighter
// in an aiming state: in its slot's frame (the pick through the main
// layer's camera into an empty shot world, then the follower, the angles
// and the pose) and in the other frames (follower, angles, pose). Times in
// microseconds. And the route step of one moving fighter whose run crosses
// walls, so that every frame plans its detours again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "game/app_task_system.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/camera_mgr.h"
#include "graphics/xg_handle.h"
#include "tools/coll_mesh_writer.h"
#include "tools/csd_writer.h"

namespace {

void BM_ThreeFighterFrame(benchmark::State& state) {
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    for (int32_t i = 0; i < 3; ++i) {
        const SZpParticipant p{0, 0, i, i, i + 1, i, 0};
        CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        zp->Restart(SZpRestart{8, 0, 2, 0, 0});
    }
    for (auto _ : state) {
        system->ExecPrepare();
        system->ExecMain();
        system->ExecDraw();
        system->ExecFinish();
        system->Reap();
    }
    delete system;
    ClearCsdData();
}
BENCHMARK(BM_ThreeFighterFrame)->Unit(benchmark::kMicrosecond);

// Without a manager frame the count is 0: slot 1 picks, slot 2 does not.
void BM_UpdateAim(benchmark::State& state) {
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CCameraMgr::Create();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    const int32_t slot = int32_t(state.range(0));
    const SZpParticipant p{0, 0, 0, 0, slot, 0, 0};
    CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    zp->Restart(SZpRestart{9, 0, 2, 0, 0});  // "CZp::BaseAttack": an aiming posture
    zp->SetControlEnable(1);
    zp->GetInputRecord()->x = 320;
    zp->GetInputRecord()->y = 240;
    for (auto _ : state) zp->UpdateAim();
    delete system;
    CCameraMgr::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    ClearCsdData();
}
BENCHMARK(BM_UpdateAim)->Arg(1)->Arg(2)->ArgName("slot")->Unit(benchmark::kMicrosecond);

// A run from (0, 2, 0) to (120, 2, 0) across n walls (boxes standing across
// the way, 30 apart), an offset distance of 20: each wall costs a detour and
// a cast more. No covers: the route is the move target and the base.
void BM_UpdateMove(benchmark::State& state) {
    ToolCsdTable table;
    table.SetFloat(0, CSD_ROUTE_SPEED, 20.0f);
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    std::vector<void*> blocks;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const float x = 20.0f + 30.0f * float(i);
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox({x, -10, -15}, {x + 5, 50, 15}));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        blocks.push_back(block);
        CCollStageShape* shape = CCollStageShape::Create(static_cast<SCollMesh*>(block), bytes.size());
        const xgVec3 origin{0, 0, 0, 1};
        shape->SetPosition(&origin);
        CCollStage::Register(1, shape);
    }
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
    CZp* zp = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
    zp->Restart(SZpRestart{0, 0, 0, 0, 0});
    const xgVec3 from{0, 2, 0, 1}, to{120, 2, 0, 1}, at{10, 2, 0, 1};
    zp->SetMoveTarget(&from);
    zp->SetBaseStandPosition(&to);
    zp->SetPosition(&at);
    for (auto _ : state) zp->UpdateMove();
    state.counters["waypoints"] = double(zp->GetRoute().GetOffsetRoute().count);
    delete system;
    CCollStage::ClearAll();
    for (void* block : blocks) KoHeapFree(block, 0);
    ClearCsdData();
}
BENCHMARK(BM_UpdateMove)->Arg(0)->Arg(1)->Arg(3)->ArgName("walls")->Unit(benchmark::kMicrosecond);

}  // namespace
