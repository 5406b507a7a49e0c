// One frame of three fighters in the character manager's tree: Prepare,
// Main, Draw and Finish with the reap, fighters without models (no render
// layers, so the draw step finds no layer). And the aim step of one fighter
// in an aiming state: in its slot's frame (the pick through the main
// layer's camera into an empty shot world, then the follower, the angles
// and the pose) and in the other frames (follower, angles, pose). Times in
// microseconds. And the route step of one moving fighter whose run crosses
// walls, so that every frame plans its detours again. And a whole frame of
// four fighters on the sample model at covers, two a side, shooting at each
// other on seeded scripted inputs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/render/camera_mgr.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "tests/support/fighter_kit.h"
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
        BenchFrame(*system);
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

// A seeded script for a fighter: the gun wanders about the screen's middle,
// the trigger is pulled every few frames, and now and then a pedal is
// pressed and held for a stretch.
class WanderScript {
public:
    explicit WanderScript(uint32_t seed) : m_Seed(seed | 1u) {}
    void operator()(uint32_t, SNetInput* in) {
        const uint32_t r = Next();
        in->x = int16_t(220 + r % 200);
        in->y = int16_t(160 + (r >> 8) % 160);
        in->onScreen = 1;
        in->trigger = (r >> 16) % 6 == 0;
        in->triggerHeld = in->trigger;
        bool pressed = false;
        if (m_PedalFrames > 0) {
            --m_PedalFrames;
        } else if ((r >> 20) % 40 == 0) {
            m_PedalFrames = int32_t(20 + (r >> 24) % 40);
            m_PedalLeft = (r >> 23) & 1;
            pressed = true;
        }
        const int8_t held = m_PedalFrames > 0;
        in->pedalRightHeld = int8_t(held && !m_PedalLeft);
        in->pedalLeftHeld = int8_t(held && m_PedalLeft);
        in->pedalRight = int8_t(pressed && !m_PedalLeft);
        in->pedalLeft = int8_t(pressed && m_PedalLeft);
        in->frameStep = 1.0f;
    }

private:
    uint32_t Next() {
        m_Seed ^= m_Seed << 13;
        m_Seed ^= m_Seed >> 17;
        m_Seed ^= m_Seed << 5;
        return m_Seed;
    }
    uint32_t m_Seed;
    int32_t m_PedalFrames = 0;
    int32_t m_PedalLeft = 0;
};

// Four fighters of the sample model (hit bodies on their bones, bank 160
// with the default tables' motions) at placed covers: side 0 (slot 1) at
// x 0 and 30 hiding toward +z, side 1 (slot 2) 100 units across, on a
// floor box, the main
// camera behind side 0. Every iteration is one whole frame of the task
// system (Prepare, Main, Draw, Finish, reap) after the link block's frame.
// The game's generator and the scripts are seeded, so every run plays the
// same frames.
void BM_FourFighterFrame(benchmark::State& state) {
    constexpr int32_t kMagazine = 6;
    const int32_t oldLevel = KoDebugGetLevel();
    KoDebugSetLevel(0);
    testkit::CreateGameStateModules();
    ToolCsdTable table;
    table.SetInt(0, CSD_MAGAZINE, kMagazine);
    testkit::SampleFighterBanks banks;
    banks.defaultMotions = true;
    bool ready = false;
    {
        testkit::FighterField field;
        if (field.Start(table, banks)) {
            CJobQue::Clear();  // loaded already
            testkit::SeedGame(46);
            testkit::FighterField::LookFrom(xgVec3{15.0f, 25.0f, -60.0f, 1.0f}, xgVec3{15.0f, 5.0f, 100.0f, 1.0f});
            // The floor: over an empty stage world a running fighter falls
            // and never reaches its cover. Hide and stand points of the
            // covers: slot 1 at z 10/0, slot 2 at z 90/100.
            ready = field.AddStageBox(xgVec3{-100, -10, -100, 1}, xgVec3{200, 0, 200, 1}) &&
                    field.LoadCovers({{1, 1, 0.0f, 0.0f, 10.0f},
                                      {1, 2, 30.0f, 0.0f, 10.0f},
                                      {2, 1, 0.0f, 100.0f, 90.0f},
                                      {2, 2, 30.0f, 100.0f, 90.0f}});
            // Players 0 and 1 lead the two sides, player 2 backs each up.
            const int32_t players[4] = {0, 2, 1, 2};
            for (int32_t i = 0; ready && i < 4; ++i) {
                const int32_t side = i / 2;
                testkit::ScriptedZp* zp =
                    field.AddFighter(SZpParticipant{2, 0, players[i], side, side + 1, 0, 0}, i % 2 + 1, kMagazine);
                if (!zp) {
                    ready = false;
                    break;
                }
                zp->script = WanderScript(0x9E3779B9u * uint32_t(i + 1));
                zp->SetInfiniteAmmo(1);  // no reloads: every fighter keeps shooting
            }
        }
        if (!ready) state.SkipWithError("sample fighters");
        for (auto _ : state) {
            if (!ready) break;
            field.Play(1);
            field.ClearTrace();
        }
    }
    testkit::DestroyGameStateModules();
    KoDebugSetLevel(oldLevel);
}
BENCHMARK(BM_FourFighterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
