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

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_math.h"
#include "tests/game/stage/test_cover.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/csd_writer.h"
#include "tools/sample_chara.h"
#include "tools/zp_hit_shape_writer.h"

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

// A fighter of the sample figure whose input a seeded script fills: the gun
// wanders about the screen's middle, the trigger is pulled every few
// frames, and now and then a pedal is held for a stretch.
class ScriptedZp : public CZp {
public:
    ScriptedZp(ApTask* parent, const SZpParticipant& p, const SCharaModelDesc& d, const SZpParam* param, uint32_t seed)
        : CZp(parent, p, d, param), m_Seed(seed | 1u) {}
    void CopyInput() override {
        SNetInput* in = GetInputRecord();
        const uint32_t r = Next();
        in->x = int16_t(220 + r % 200);
        in->y = int16_t(160 + (r >> 8) % 160);
        in->onScreen = 1;
        in->trigger = (r >> 16) % 6 == 0;
        in->triggerHeld = in->trigger;
        if (m_PedalFrames > 0) {
            --m_PedalFrames;
        } else if ((r >> 20) % 40 == 0) {
            m_PedalFrames = int32_t(20 + (r >> 24) % 40);
            m_PedalLeft = (r >> 23) & 1;
        }
        const int8_t held = m_PedalFrames > 0;
        in->pedalRight = in->pedalRightHeld = int8_t(held && !m_PedalLeft);
        in->pedalLeft = in->pedalLeftHeld = int8_t(held && m_PedalLeft);
        in->frameStep = 1.0f;
    }
    void UpdatePedalDirections() override {
        const SNetInput* in = GetInputRecord();
        auto direction = [](int32_t right, int32_t left) { return left && !right ? 1 : (right && !left ? 0 : 2); };
        SetPedalDirections(direction(in->pedalRightHeld, in->pedalLeftHeld), direction(in->pedalRight, in->pedalLeft));
    }
    // Body probes on the figure's six nodes, the rest on the root.
    const SZpProbe* GetProbePoints() override {
        static SZpProbe rows[ZP_PROBE_COUNT];
        for (int32_t i = 0; i < ZP_PROBE_COUNT; ++i) rows[i] = SZpProbe{i < 6 ? i : 0, {0, 0, 0, 1}};
        return rows;
    }
    void StandAtBase() { PlaceAtBase(); }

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

bool LoadBankBytes(int32_t id, const ToolBankWriter& bank) {
    std::vector<uint8_t> bytes;
    if (!bank.Build(&bytes) || CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()) != 1) return false;
    CDataBank::Request("bench", id);
    return true;
}

// The game-state modules a fighter reads (life, bullets, scene) on a link
// block without a link, as the tests set them up.
void CreateStateModules() {
    AppSetSystemUsed(0);
    AppInitScreen(0, nullptr, 7, 1280);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CNetLinkData::Create();
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    GameState::ResetModule();
    PlayerStatus::Create();
}
void DestroyStateModules() {
    PlayerStatus::Destroy();
    PlayerStatus::SetCsdLookup(nullptr);
    GameLevelExit();
    PlayStatsExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
}

// Four fighters of the sample model (hit bodies on their bones, bank 160
// with the default tables' motions) at placed covers: side 0 (slot 1) at
// x 0 and 30 hiding toward +z, side 1 (slot 2) 100 units across, the main
// camera behind side 0. Every iteration is one whole frame of the task
// system (Prepare, Main, Draw, Finish, reap) after the link block's frame.
// The game's generator and the scripts are seeded, so every run plays the
// same frames.
void BM_FourFighterFrame(benchmark::State& state) {
    constexpr int32_t kHitBank = 108;
    constexpr int32_t kMagazine = 6;
    const int32_t oldLevel = KoDebugGetLevel();
    KoDebugSetLevel(0);
    CreateStateModules();
    ToolCsdTable table;
    table.SetInt(0, CSD_MAGAZINE, kMagazine);
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CCollShot::OnDestroy();
    CCollBody::Clear();
    CCollStage::ClearAll();
    ToolBankWriter shared, fighter, hits;
    ToolSampleChara160Options shape;
    shape.defaultMotions = true;
    ToolHitShape body, head;
    body.bone = 0, body.size8 = 0.45f;
    head.bone = 1, head.size8 = 0.3f;
    ToolAddHitShapeList(&hits, 0, {body, head});
    ToolAddHitShapeList(&hits, 0, {});
    ToolAddHitShapeList(&hits, 0, {});
    const bool loaded = ToolSampleCharaBank160(&shared, true, shape) && ToolSampleFighterBank(&fighter, true) &&
                        LoadBankBytes(SAMPLE_SHARED_BANK, shared) && LoadBankBytes(SAMPLE_FIGHTER_BANK, fighter) &&
                        LoadBankBytes(kHitBank, hits);
    CJobQue::Clear();  // loaded already
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    AppSetTimeScale(1.0f);
    xgSrand(46);
    xgSetRandState(46, 0);
    CCameraMgr::Create();
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    CGimMgr::Create(root);
    if (loaded) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        const xgVec3 eye{15.0f, 25.0f, -60.0f, 1.0f}, target{15.0f, 5.0f, 100.0f, 1.0f};
        xgCameraSetPositionTarget(camera, &eye, &target);
        // Hide and stand points of the covers: slot 1 at z 10/0, slot 2 at z 90/100.
        for (int32_t slot = 1; slot <= 2; ++slot) {
            for (uint32_t id = 1; id <= 2; ++id) {
                const float x = 30.0f * float(id - 1);
                const xgVec3 hide{x, 0, slot == 1 ? 10.0f : 90.0f, 1}, stand{x, 0, slot == 1 ? 0.0f : 100.0f, 1};
                TestCover* cover = GameTaskCreate<TestCover>(root);
                if (!cover) continue;
                cover->Record(slot, id, hide, stand).At(hide.x, hide.y, hide.z);
                CGimMgr::Register(cover);
            }
        }
        static constexpr int32_t kNodeMap[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, MOTION_NODE_UNMAPPED};
        static constexpr int32_t kPartOfBone[SAMPLE_CHARA_NODES] = {3, 2, 4, 4, 5, 5};
        static SZpParam param{};
        param.hitBody = SZpHitBodyParam{kHitBank, {0, 1, 2}};
        param.list1 = SZpIntList{int32_t(SAMPLE_CHARA_NODES), kPartOfBone};
        param.pointBones[2] = 1;
        SCharaModelDesc d{};
        for (int i = 0; i < 3; ++i) {
            d.parts[i][0] = SAMPLE_FIGHTER_BANK;
            d.parts[i][1] = i;
        }
        d.yawMeasureNode = d.yawCorrectNode = 1;
        d.firstNode = 4;
        d.lastNode = 6;
        d.extraA[0] = d.extraB[0] = SAMPLE_FIGHTER_BANK;
        d.retarget[0] = SAMPLE_SHARED_BANK;
        d.nodeMap = kNodeMap;
        d.nodeMapLength = SAMPLE_CHARA_NODES;
        d.morphNode = -1;
        // Players 0 and 1 lead the two sides, player 2 backs each up.
        const int32_t players[4] = {0, 2, 1, 2};
        for (int32_t i = 0; i < 4; ++i) {
            const int32_t side = i / 2;
            const SZpParticipant p{2, 0, players[i], side, side + 1, 0, 0};
            auto* zp =
                GameTaskCreate<ScriptedZp>(CCharaMgr::GetRootTask(), p, d, &param, 0x9E3779B9u * uint32_t(i + 1));
            if (!zp) continue;
            zp->Init();
            zp->Restart(SZpRestart{12, i % 2 + 1, 2, 0, 0});
            zp->StandAtBase();
            zp->SetInfiniteAmmo(1);  // no reloads: every fighter keeps shooting
            zp->SetAmmo(kMagazine);
            zp->SetControlEnable(1);
        }
    } else {
        state.SkipWithError("sample banks");
    }
    for (auto _ : state) {
        CNetLinkData::TakeInputs();
        system->ExecPrepare();
        system->ExecMain();
        system->ExecDraw();
        system->ExecFinish();
        system->Reap();
    }
    delete system;  // the fighters leave the worlds with their hit bodies
    CCameraMgr::Destroy();
    AppDisableFixedFrameDelta();
    CCollBody::Clear();
    CCollStage::ClearAll();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    ClearCsdData();
    DestroyStateModules();
    KoDebugSetLevel(oldLevel);
}
BENCHMARK(BM_FourFighterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
