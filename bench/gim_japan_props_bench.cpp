// One frame of the Japan stage's props under fire: two tables with what
// they set out, six bottles, four dishes and three chairs (hit points high
// enough to last), four shots a frame at seeded places among them, the
// props' contacts, hit effects and matrices; without graphics. Times in
// microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/game_task.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "tools/bank_writer.h"
#include "tools/mxe_writer.h"
#include "tools/sample_banks.h"

namespace {

// Shots carry a damage of 1 and four are fired a frame. Taken one for one, a prop hit by all of
// them would still last 250,000 frames, so the set stays whole during a run.
constexpr int32_t kLastingHp = 1000000;

// Lays out 2 tables, 6 bottles, 4 dishes and 3 chairs, 15 entities. The benchmark checks for that
// number, so a change here needs one there.
std::vector<uint8_t> PropsFile() {
    ToolMxeWriter w;
    // Only x and z are set; the height keeps the base block's default. The hit points come first
    // in the second block and the kind after them.
    auto place = [&](const char* name, float x, float z, int32_t kind) {
        ToolMxeBaseBlock base;
        base.position[0] = x;
        base.position[2] = z;
        w.AddEntity(name, {w.AddDefinition(ToolMxeBaseBlockBytes(base)),
                           w.AddDefinition(ToolMxeHpVariantBlockBytes({kLastingHp, kind}))});
    };
    place("CGimTable", -40.0f, 60.0f, 0);
    place("CGimTable", 40.0f, 60.0f, 1);
    // The rows are centred on x = 0 with 20 units between neighbours: bottles from -50 to 50,
    // dishes from -30 to 30, chairs from -20 to 20, each row on its own z.
    for (int32_t kind = 0; kind < 6; ++kind) place("CGimBottle", -50.0f + 20.0f * float(kind), 0.0f, kind);
    for (int32_t kind = 0; kind < 4; ++kind) place("CGimDish", -30.0f + 20.0f * float(kind), -30.0f, kind);
    for (int32_t kind = 0; kind < 3; ++kind) place("CGimChair", -20.0f + 20.0f * float(kind), -60.0f, kind);
    return w.Bytes();
}

// Fires straight down from a height of 200, so x and z alone decide what is struck. The target is
// told only when PickRay returns 1; on a miss, target is still null and nothing is notified.
void Shoot(float x, float z) {
    SShotRecord shot{};
    shot.damage = 1.0f;
    SCollRay ray;
    ray.origin = xgVec3{x, 200.0f, z, 1.0f};
    ray.direction = xgVec3{0.0f, -1.0f, 0.0f, 0.0f};
    SCollHit hit{};
    CCollShotTarget* target = nullptr;
    if (CCollShot::PickRay(&ray, &shot, &hit, &target) == 1) CCollShot::NotifyHit(target, &shot, &hit);
}

void BM_JapanPropsUnderFire(benchmark::State& state) {
    KoDebugSetLevel(1);
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    PlayScene::Create();
    PlayScene::Start(0);
    const bool ownTimer = !AppHasFrameTimer();
    if (ownTimer) AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    // The same seed on every call gives the same run of shot places, which keeps timings
    // comparable.
    xgSrand(7);
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    bool ready = ToolSampleBank(472, &bank, false) && bank.Build(&image) &&
                 CDataBank::LoadFromMemory(472, image.data(), image.size()) == 1;
    CDataBank::Request("bench", 472);
    CJobQue::Clear();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CGimMgr::Create(root);
    const std::vector<uint8_t> bytes = PropsFile();
    CEntityLoader* loader = GameTaskCreate<CEntityLoader>(root);
    // ready now covers both the bank and the entity file. The loader is tested before it is used,
    // and a false value also ends the timed loop.
    ready = ready && loader && loader->LoadBytes("props.mxe", bytes.data(), bytes.size());
    auto frame = [&] {
        BenchFrameNoDraw(*system);
        CCollShot::ResetHits();
        CCollBody::ResetHits();
    };
    for (int i = 0; i < 4; ++i) frame();
    // 15 is one for each place call, checked after four untimed frames. A prop that was refused,
    // or one too many, skips the run.
    if (!ready || CGimMgr::GetCount() != 15) state.SkipWithError("props not placed");
    for (auto _ : state) {
        if (!ready) break;
        // With xgRandf(n) running from 0 to n, x falls within 60 of the centre and z within 70,
        // ten units past the outermost props each way, so some shots miss. They are fired before
        // the frame because it ends by resetting the hits; fired after it, they would not be dealt
        // with until the next one.
        for (int s = 0; s < 4; ++s) Shoot(xgRandf(120.0f) - 60.0f, xgRandf(140.0f) - 70.0f);
        frame();
    }
    // Should still read 15 after the run; a lower figure means that props broke and later frames
    // had less to do.
    state.counters["props"] = double(CGimMgr::GetCount());
    // Deleted while the banks and the play scene still exist, since the props were built on both.
    delete system;
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    PlayScene::Destroy();
    AppDisableFixedFrameDelta();
    if (ownTimer) AppDestroyFrameTimer();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
}
BENCHMARK(BM_JapanPropsUnderFire)->Unit(benchmark::kMicrosecond);

}  // namespace
