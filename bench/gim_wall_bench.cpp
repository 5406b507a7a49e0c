// One frame of the warehouse rock wall with its 64 pieces, and of the Hong
// Kong wall window with its 37 panes, each under eight shot contacts a frame
// (picked through the shot world and handed to the targets as the game
// does), without graphics. The shots carry no damage, so every frame sees
// the same wall. Times in microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_wall_window.h"
#include "graphics/xg_handle.h"
#include "scene/scn_system.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

constexpr size_t kSceneArea = 8u << 20;  // the effect tracks' heap

// The bank (without models), the gimmick manager and one placed gimmick of
// the class with {hit points, variant}, frames run as the game runs them.
struct WallStage {
    WallStage(int32_t bank, const char* className, int32_t hp) {
        KoDebugSetLevel(1);
        ownManager = !xgGetObjectManager();
        if (ownManager) xgCreateObjectManager(nullptr);
        area = KoHeapAllocAlign(kSceneArea, 64, 0);
        if (area) scnSystemInit(area, kSceneArea);
        CJobQue::Create();
        CDataBank::Create();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        ToolBankWriter writer;
        if (!ToolSampleBank(bank, &writer, false) || !writer.Build(&image) ||
            CDataBank::LoadFromMemory(bank, image.data(), image.size()) != 1)
            return;
        CDataBank::Request("bench", bank);
        CJobQue::Clear();  // loaded already
        ToolMxeWriter w;
        w.AddEntity(className, {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeHideRecordBytes({})),
                                w.AddDefinition(ToolMxeHpVariantBlockBytes({hp, 0}))});
        file = w.Bytes();
        root = new CGameTask(&system);
        CGimMgr::Create(root);
        auto* loader = GameTaskCreate<CEntityLoader>(root);
        loaded = loader && loader->LoadBytes("bench.mxe", file.data(), file.size());
        gimmick = loaded ? loader->GetFirstChild() : nullptr;
        for (int i = 0; i < 4; ++i) Frame();  // colliders and pieces made
    }
    ~WallStage() {
        delete root;
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CDataBank::ReleaseAll();
        CDataBank::Destroy();
        CJobQue::Destroy();
        if (area) {
            scnSystemExit();
            KoHeapFree(area, 0);
        }
        if (ownManager) {
            for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    void Frame() {
        BenchFrameNoDraw(system);
        CCollShot::ResetHits();
        CCollBody::ResetHits();
    }
    // A shot along -z from in front of the point; false when it meets nothing.
    static bool Shoot(float x, float y) {
        SShotRecord shot{};
        shot.damage = 0.0f;
        SCollRay ray{};
        ray.origin = xgVec3{x, y, 50.0f, 1.0f};
        ray.direction = xgVec3{0.0f, 0.0f, -1.0f, 0.0f};
        SCollHit hit{};
        CCollShotTarget* target = nullptr;
        if (CCollShot::PickRay(&ray, &shot, &hit, &target) != 1) return false;
        CCollShot::NotifyHit(target, &shot, &hit);
        return true;
    }

    bool ownManager = false;
    void* area = nullptr;
    std::vector<uint8_t> image, file;
    CGameTaskSystem system;
    ApTask* root = nullptr;
    ApTask* gimmick = nullptr;
    bool loaded = false;
};

void BM_RockWall64PiecesEightContacts(benchmark::State& state) {
    WallStage stage(475, "CGimRockWall", 100);
    auto* wall = dynamic_cast<CGimRockWall*>(stage.gimmick);
    if (!wall || wall->GetPieceCount() != 64) state.SkipWithError("no wall of 64 pieces");
    for (auto _ : state) {
        if (!wall) break;
        // The pieces at nodes 3 to 10, 1.5 apart along -x.
        for (int i = 0; i < 8; ++i)
            if (!WallStage::Shoot(-1.5f * float(1 + i), 0.0f)) state.SkipWithError("a shot met nothing");
        stage.Frame();
        benchmark::DoNotOptimize(wall->GetHp());
    }
}
BENCHMARK(BM_RockWall64PiecesEightContacts)->Unit(benchmark::kMicrosecond);

void BM_WallWindow37PanesEightContacts(benchmark::State& state) {
    WallStage stage(470, "CGimWallWindow", 5);
    auto* window = dynamic_cast<CGimWallWindow*>(stage.gimmick);
    if (!window) state.SkipWithError("no window");
    for (auto _ : state) {
        if (!window) break;
        for (int i = 0; i < 8; ++i)
            if (!WallStage::Shoot(-4.0f + float(i), 5.0f)) state.SkipWithError("a shot met nothing");
        stage.Frame();
        benchmark::DoNotOptimize(window->GetHp());
    }
    state.counters["tasks"] = double(CGimMgr::GetCount());
}
BENCHMARK(BM_WallWindow37PanesEightContacts)->Unit(benchmark::kMicrosecond);

}  // namespace
