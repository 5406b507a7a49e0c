// One frame of three camera views over three fighters on a moving floor
// inside box walls: each controller's rules and its works (view 0 the jump
// work, view 1 the slide work, view 2 the look-at work, and a hit shake on
// every view now and then), with their ground and wall casts. Times in
// microseconds, the floor's move and the requests included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/camera/camera_ctrl.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "tests/support/stage_driver.h"
#include "tools/coll_mesh_writer.h"
#include "tools/csd_writer.h"

namespace {

constexpr float kHalf = 60.0f;  // the walls' inner faces

// Stage boxes registered in the groups the camera casts against; the blocks
// stay allocated until Clear.
struct StageBoxes {
    void Add(uint32_t groups, ToolCollPoint min, ToolCollPoint max) {
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox(min, max));
        void* block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(block, bytes.data(), bytes.size());
        blocks.push_back(block);
        CCollStageShape* shape = CCollStageShape::Create(static_cast<SCollMesh*>(block), bytes.size());
        const xgVec3 origin{0, 0, 0, 1};
        shape->SetPosition(&origin);
        CCollStage::Register(groups, shape);
    }
    void Clear() {
        CCollStage::ClearAll();
        for (void* block : blocks) KoHeapFree(block, 0);
        blocks.clear();
    }
    std::vector<void*> blocks;
};

void RequestWorks(testkit::StageDriver& driver) {
    driver.View(0)->RequestWork(11, 0, 0);  // jump
    driver.View(1)->RequestWork(12, 0, 0);  // slide
    driver.View(2)->RequestWork(20, 0, 0);  // look-at
}

void BM_ThreeCameraViewsFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    AppInitScreen(0, nullptr, 0, 640);
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    CNetLinkData::Create();
    PlayScene::Create();
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CCameraMgr::Create();
    CCameraMgr::Reset();
    StageBoxes boxes;
    boxes.Add(1 | 8, {-200, -10, -200}, {200, 0, 200});  // the floor
    boxes.Add(4 | 8, {kHalf, -10, -200}, {kHalf + 4, 100, 200});
    boxes.Add(4 | 8, {-kHalf - 4, -10, -200}, {-kHalf, 100, 200});
    boxes.Add(4 | 8, {-200, -10, kHalf}, {200, 100, kHalf + 4});
    boxes.Add(4 | 8, {-200, -10, -kHalf - 4}, {200, 100, -kHalf});

    // The fighters live in a system of their own that no frame runs: their
    // states stay put and only the cameras are timed.
    auto* fighters = new CGameTaskSystem;
    CCharaMgr::Create(new ApTask(fighters));
    const SCharaModelDesc noModel{};
    CZp* zp[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        const SZpParticipant p{0, 0, i, i, i + 1, i, 0};
        zp[i] = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        zp[i]->Restart(SZpRestart{8, 0, 2, 0, 0});
        const xgVec3 at{20.0f * float(i - 1), 0, i == 1 ? -40.0f : 40.0f, 1};
        zp[i]->SetPosition(&at);
    }
    {
        testkit::StageDriver driver;
        driver.AddCameraViews(3);
        CCameraCtrl::ResetAll();
        const xgVec3 eye{0, 20, 50, 1}, target{0, 2, 0, 1};
        driver.View(2)->SetOverride(&eye, &target);
        RequestWorks(driver);
        int frame = 0;
        for (auto _ : state) {
            xgMatrix floor;
            xgMatrixUnit(&floor);
            floor.m[12] = 5.0f * std::sin(float(frame) * 0.05f);
            driver.SetFloorMatrix(floor);
            if (frame % 120 == 0) RequestWorks(driver);  // works made again now and then
            if (frame % 30 == 15) {
                for (int32_t i = 0; i < 3; ++i) driver.View(i)->RequestWork(5, frame, 1 + frame % 14);
            }
            ++frame;
            driver.Step();
        }
        benchmark::DoNotOptimize(xgCameraGetFov(driver.View(0)->GetCamera()));
        int works = 0;  // live works at the end: the three main ones at least
        for (int32_t i = 0; i < 3; ++i) {
            const CCameraCtrl* ctrl = driver.View(i);
            works += (ctrl->GetMainWork() != nullptr) + (ctrl->GetOverlayWork() != nullptr) +
                     (ctrl->GetMotionWork() != nullptr);
        }
        state.counters["works"] = works;
    }
    delete fighters;
    boxes.Clear();
    CCameraMgr::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    ClearCsdData();
}
BENCHMARK(BM_ThreeCameraViewsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
