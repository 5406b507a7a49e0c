// One frame of the ship's deck mission without graphics: the ship bomb,
// nine cases and two pieces from each, all falling, landing and settling on
// a floor of the stage world (every body probes the ground under its centre
// and its eight corners each frame). Lives are long enough that nothing
// ends while it is timed. Times in microseconds.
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
#include "game/collision/coll_stage.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_case.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_ship_bomb.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

// Sets up a headless ship stage once, then times single frames of it. ShipDeck loads the case bank
// from an in-memory image, registers a square floor with the stage collision world, and passes a
// two-entity file through the entity loader to obtain the bomb spawner and the case dropper.
// Frames run before and after the boxes and pieces are added, and the deck counts as ready only
// once a bomb exists. The collision worlds, banks and job queue are static services, so the
// constructor clears them first and the destructor takes them down again.
constexpr float kLong = 1.0e9f;

struct ShipDeck {
    ShipDeck() {
        KoDebugSetLevel(1);
        // An object manager that already exists is used and left alone; the flag lets the
        // destructor destroy only one that was made here.
        ownManager = !xgGetObjectManager();
        if (ownManager) xgCreateObjectManager(nullptr);
        CJobQue::Create();
        CDataBank::Create();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
        ToolBankWriter writer;
        // Any failed step returns early with ready still false. The destructor copes with that,
        // because root, floor and floorBlock are then null.
        if (!ToolSampleBank(GIM_CASE_BANK, &writer, false) || !writer.Build(&image) ||
            CDataBank::LoadFromMemory(GIM_CASE_BANK, image.data(), image.size()) != 1)
            return;
        CDataBank::Request("bench", GIM_CASE_BANK);
        CJobQue::Clear();  // loaded already
        const std::vector<uint8_t> mesh = ToolWriteCollMesh(ToolCollMeshSquare(400.0f, 0));
        // The shape is built on this heap block and not on the mesh vector, which ends with the
        // constructor; the block is freed only after the shape is deleted.
        floorBlock = KoHeapAlloc(mesh.size(), 0);
        std::copy(mesh.begin(), mesh.end(), static_cast<uint8_t*>(floorBlock));
        floor = CCollStageShape::Create(static_cast<SCollMesh*>(floorBlock), mesh.size());
        if (floor) CCollStage::Register(1, floor);
        PlayScene::Reset();
        PlayScene::Start(6);
        PlayScene::SetSubIndex(1);
        ToolMxeWriter w;
        const uint32_t base = w.AddDefinition(ToolMxeBaseBlockBytes({}));
        const uint32_t hp = w.AddDefinition(ToolMxeHpBlockBytes({1000}));
        w.AddEntity("CGimShipBomb", {base, hp});
        w.AddEntity("CGimCase", {base, hp});
        file = w.Bytes();
        root = new CGameTask(&system);
        CGimMgr::Create(root);
        auto* loader = GameTaskCreate<CEntityLoader>(root);
        if (!loader || !loader->LoadBytes("bench.mxe", file.data(), file.size())) return;
        // The placed entities are direct children of the loader, so a cast on each one finds the
        // spawner and the dropper.
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext()) {
            if (auto* s = dynamic_cast<CGimShipBomb*>(child)) spawner = s;
            if (auto* d = dynamic_cast<CGimCase*>(child)) dropper = d;
        }
        if (!spawner || !dropper) return;
        for (int i = 0; i < 4; ++i) Frame();
        for (int c = 0; c < 9; ++c) {
            // Nine boxes spread evenly from x = -80 (c = 0) to x = 80 (c = 8), and each one
            // parents two pieces, at z 60 and 70.
            const float x = -80.0f + 20.0f * float(c);
            auto* box = GameTaskCreate<CGimCaseBox>(
                dropper, SGimCaseDrop{GIM_CASE_BANK, {x, 30.0f, 40.0f, 1.0f}, 1, 1.0f}, kLong);
            if (!box) return;
            for (int p = 0; p < 2; ++p)
                GameTaskCreate<CGimCasePiece>(
                    box, SGimCaseDrop{GIM_CASE_BANK, {x, 40.0f, 60.0f + 10.0f * float(p), 1.0f}, 1, 1.0f}, kLong);
        }
        for (int i = 0; i < 3; ++i) Frame();
        ready = spawner->GetBomb() != nullptr;
    }
    ~ShipDeck() {
        // The task tree goes first, while the floor, the banks and the task system it runs on
        // still exist.
        delete root;
        if (floor) CCollStage::Unregister(1, floor);
        delete floor;
        if (floorBlock) KoHeapFree(floorBlock, 0);
        PlayScene::Reset();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CDataBank::ReleaseAll();
        CDataBank::Destroy();
        CJobQue::Destroy();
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

    bool ownManager = false;
    bool ready = false;
    std::vector<uint8_t> image, file;
    void* floorBlock = nullptr;
    CCollStageShape* floor = nullptr;
    CGameTaskSystem system;
    ApTask* root = nullptr;
    CGimShipBomb* spawner = nullptr;
    CGimCase* dropper = nullptr;
};

void BM_ShipDeckBombNineCasesEighteenPieces(benchmark::State& state) {
    ShipDeck deck;
    if (!deck.ready) state.SkipWithError("the deck was not set up");
    for (auto _ : state) {
        // SkipWithError does not leave the function, and on a failed setup spawner may be null, so
        // the flag is checked before it is used.
        if (!deck.ready) break;
        deck.Frame();
        benchmark::DoNotOptimize(deck.spawner->GetBomb());
    }
}
BENCHMARK(BM_ShipDeckBombNineCasesEighteenPieces)->Unit(benchmark::kMicrosecond);

}  // namespace
