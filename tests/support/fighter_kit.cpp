/*
 * Builds a small running game out of generated sample data, so that fighters can be played frame
 * by frame without the real assets. Start loads the status table and banks and creates the
 * managers and task roots; stage boxes, covers and fighters are then added, and Play steps the
 * tasks and records one trace row per fighter and frame. Stop takes the field down again. Much of
 * the state is global (banks, collision worlds, camera, frame timer), so a second field in the
 * same process would disturb the first. The game state modules have a separate create and destroy
 * pair.
 */
#include "tests/support/fighter_kit.h"

#include <cstdio>
#include <cstring>

#include "framework/ko_heap.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/cpu_tables.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_states.h"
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
#include "tests/game/stage/test_cover.h"
#include "tools/bank_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_chara.h"

namespace testkit {

namespace {

// Nodes 0 to 4 map to themselves; the last one is left unmapped.
constexpr int32_t kNodeMap[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, MOTION_NODE_UNMAPPED};
// Body part of each bone: the body, the head, arms and legs.
constexpr int32_t kPartOfBone[SAMPLE_CHARA_NODES] = {3, 2, 4, 4, 5, 5};

// Builds the bank in memory, loads it and then requests it under the owner's name. False, with a
// line on stderr, when building or loading fails.
bool LoadBank(int32_t id, const ToolBankWriter& bank, const char* owner) {
    std::vector<uint8_t> bytes;
    if (!bank.Build(&bytes) || CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()) != 1) {
        std::fprintf(stderr, "fighter kit: bank %d did not load\n", id);
        return false;
    }
    CDataBank::Request(owner, id);
    return true;
}

}  // namespace

ToolHitShape SampleFighterBanks::Ball(int32_t bone, float radius) {
    ToolHitShape s;
    s.bone = bone;
    s.size8 = radius;
    return s;
}

bool LoadSampleFighterBanks(const SampleFighterBanks& banks, const char* owner) {
    ToolBankWriter shared, fighter, hits;
    ToolSampleChara160Options shape;
    shape.defaultMotions = banks.defaultMotions;
    shape.extraLengths = banks.extraMotionLengths;
    if (!ToolSampleCharaBank160(&shared, true, shape) || !ToolSampleFighterBank(&fighter, true)) {
        std::fprintf(stderr, "fighter kit: the sample banks were not written\n");
        return false;
    }
    // Lists go in by their order in banks.hitLists, so that order must agree with the 0, 1, 2 that
    // SetSampleFighterParam puts beside kSampleHitBank.
    for (const std::vector<ToolHitShape>& list : banks.hitLists) ToolAddHitShapeList(&hits, 0, list);
    if (!LoadBank(SAMPLE_SHARED_BANK, shared, owner)) return false;
    for (int32_t id : banks.sampleBanks) {
        ToolBankWriter bank;
        if (!ToolSampleBank(id, &bank, false)) {
            std::fprintf(stderr, "fighter kit: no sample bank %d\n", id);
            return false;
        }
        if (!LoadBank(id, bank, owner)) return false;
    }
    // Without figureBanks the fighter and hit banks are not loaded and the result is true, since
    // the shared and sample banks are already in.
    return !banks.figureBanks ||
           (LoadBank(SAMPLE_FIGHTER_BANK, fighter, owner) && LoadBank(kSampleHitBank, hits, owner));
}

SCharaModelDesc SampleFighterDesc() {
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
    // The description holds a pointer to the file's constant table, so it stays valid when the
    // description is copied or returned.
    d.nodeMap = kNodeMap;
    d.nodeMapLength = SAMPLE_CHARA_NODES;
    d.morphNode = -1;
    return d;
}

void SetSampleFighterParam(SZpParam* param) {
    param->hitBody = SZpHitBodyParam{kSampleHitBank, {0, 1, 2}};
    param->list1 = SZpIntList{int32_t(SAMPLE_CHARA_NODES), kPartOfBone};
    param->pointBones[2] = 1;
}

// The rows are static and filled anew at each call, so callers share one table and must not free
// it. Probes 0 to 5 take their own index; from 6 on they take 0.
const SZpProbe* SampleFigureProbes() {
    static SZpProbe rows[ZP_PROBE_COUNT];
    for (int32_t i = 0; i < ZP_PROBE_COUNT; ++i) rows[i] = SZpProbe{i < 6 ? i : 0, {0, 0, 0, 1}};
    return rows;
}

void SeedGame(uint32_t seed) {
    xgSrand(seed);
    xgSetRandState(seed, 0);
}

// On failure the backup manager, the one module created so far that has a Destroy here, is taken
// down again, so the caller need not call DestroyGameStateModules after a false result.
bool CreateGameStateModules() {
    AppSetSystemUsed(0);
    AppInitScreen(0, nullptr, 7, 1280);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    if (CNetLinkData::Create() != 1) {
        std::fprintf(stderr, "fighter kit: no link data block\n");
        CBackupMgr::Destroy();
        return false;
    }
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    GameState::ResetModule();
    PlayerStatus::Create();
    return true;
}

// Takes the modules down in the reverse of their creation order. The status lookup is global too
// and is cleared so that it does not outlive the test that set it.
void DestroyGameStateModules() {
    PlayerStatus::Destroy();
    PlayerStatus::SetCsdLookup(nullptr);
    GameLevelExit();
    PlayStatsExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
}

// The base and the hide point share one place and the stand point differs in z: x 30, hideZ 0 and
// standZ 10 give a base and hide point at (30, 0) and a stand point at (30, 10). Heights keep the
// record's defaults.
std::vector<uint8_t> CoverRowFile(const std::vector<CoverPlace>& covers) {
    std::vector<std::pair<ToolMxeBaseBlock, ToolMxeHideRecord>> file;
    for (const CoverPlace& c : covers) {
        ToolMxeBaseBlock base;
        base.active = 1;
        base.position[0] = base.worldPosition[0] = c.x;
        base.position[2] = base.worldPosition[2] = c.hideZ;
        ToolMxeHideRecord hide;
        hide.hidePoint[0] = c.x;
        hide.hidePoint[2] = c.hideZ;
        hide.standPoint[0] = c.x;
        hide.standPoint[2] = c.standZ;
        hide.slot = c.slot;
        hide.hideId = c.hideId;
        file.push_back({base, hide});
    }
    return CoverFile(file);
}

// --- Fighters ------------------------------------------------------------------------

void ScriptedZp::CopyInput() {
    // With no script set, the fighter reads its input as a plain CZp does. With one, the record is
    // cleared before each call, so a script sets just what is pressed in that frame and nothing
    // carries over from the last.
    if (!script) {
        CZp::CopyInput();
        return;
    }
    SNetInput* in = GetInputRecord();
    *in = SNetInput{};
    script(frame, in);
}

FighterFrame SnapFighter(CZp* zp, uint32_t frame, int32_t index) {
    FighterFrame f;
    f.frame = frame;
    f.fighter = index;
    f.state = zp->GetActionStateId();
    CGimBase* base = zp->GetBase();
    // A fighter without a base is recorded with base id 0.
    f.baseId = base ? base->GetHideId() : 0;
    xgVec3 at;
    zp->CalcPosition(&at);
    f.x = at.x, f.y = at.y, f.z = at.z;
    f.life = PlayerStatus::GetLife(zp->GetPlayerNo());
    f.ammo = zp->GetAmmo();
    return f;
}

std::string FighterFrameLine(const FighterFrame& f) {
    const char* name = ZpStateName(f.state);
    char line[160];
    std::snprintf(line, sizeof line, "%5u %d %-22s base %d at %7.2f %6.2f %7.2f life %4d ammo %d", f.frame, f.fighter,
                  name ? name : "-", f.baseId, double(f.x), double(f.y), double(f.z), f.life, f.ammo);
    return line;
}

// --- The field ------------------------------------------------------------------------

bool FighterField::Start(const ToolCsdTable& table, const SampleFighterBanks& banks) {
    // A field can be started again without a Stop by the caller. The started flag is set before
    // the first step that can fail, so Stop also does its teardown after a Start that returned
    // false.
    Stop();
    m_Started = true;
    if (!LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size())) {
        std::fprintf(stderr, "fighter kit: the status table did not load\n");
        return false;
    }
    // Each step counts as one frame of fixed length, so a run does not depend on how fast the
    // machine is.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    AppSetTimeScale(1.0f);
    // An object manager that already exists belongs to someone else: it is used but not destroyed.
    // The flag makes Stop remove just the one created here.
    m_OwnObjects = !xgGetObjectManager();
    if (m_OwnObjects && xgCreateObjectManager(nullptr) != 1) {
        m_OwnObjects = false;
        std::fprintf(stderr, "fighter kit: no object manager\n");
        return false;
    }
    CJobQue::Create();
    CDataBank::Create();
    CCollShot::OnDestroy();
    CCollBody::Clear();
    CCollStage::ClearAll();
    if (!LoadSampleFighterBanks(banks, "FighterField")) return false;
    m_Desc = SampleFighterDesc();
    m_Param = SZpParam{};
    SetSampleFighterParam(&m_Param);
    CCameraMgr::Create();
    m_System = new CGameTaskSystem;
    // A fresh stepper starts the frame count over, and with it the numbers that scripts and trace
    // rows see.
    m_Stepper = FrameStepper();
    m_Stepper.AddSystem(m_System);
    m_Root = new ApTask(m_System);
    m_StageRoot = new ApTask(m_Root);
    if (!CCharaMgr::Create(m_Root) || !CGimMgr::Create(m_Root)) {
        std::fprintf(stderr, "fighter kit: no character or gimmick manager\n");
        return false;
    }
    return true;
}

void FighterField::Stop() {
    if (!m_Started) return;
    m_Started = false;
    // The tasks go first, while the collision worlds and banks they use still exist. The roots,
    // covers and fighters are pointers that are merely dropped below.
    delete m_System;  // the fighters leave the worlds with their hit bodies, the covers with the loader
    m_System = nullptr;
    m_Root = nullptr;
    m_StageRoot = nullptr;
    m_Covers.clear();
    m_Fighters.clear();
    m_Trace.clear();
    CCameraMgr::Destroy();
    AppDisableFixedFrameDelta();
    CCollBody::Clear();
    CCollStage::ClearAll();
    // The stage shapes were created over these blocks, so the memory is freed after the stage
    // world has been cleared.
    for (void* block : m_MeshBlocks) KoHeapFree(block, 0);
    m_MeshBlocks.clear();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    if (m_OwnObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
        m_OwnObjects = false;
    }
    ClearCsdData();
}

void FighterField::LookFrom(const xgVec3& eye, const xgVec3& target) {
    if (XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN)) xgCameraSetPositionTarget(camera, &eye, &target);
}

bool FighterField::AddStageBox(const xgVec3& min, const xgVec3& max) {
    const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshBox({min.x, min.y, min.z}, {max.x, max.y, max.z}));
    void* block = KoHeapAlloc(bytes.size(), 0);
    if (!block) return false;
    std::memcpy(block, bytes.data(), bytes.size());
    // The block is noted before the shape is created, so Stop frees it even when creation fails.
    m_MeshBlocks.push_back(block);
    CCollStageShape* shape = CCollStageShape::Create(static_cast<SCollMesh*>(block), bytes.size());
    if (!shape) return false;
    const xgVec3 origin{0, 0, 0, 1};
    shape->SetPosition(&origin);
    return CCollStage::Register(1, shape) == 1;
}

bool FighterField::LoadCovers(const std::vector<CoverPlace>& covers) {
    if (!m_Root) return false;
    // Covers that did load are kept even when fewer came than were asked for; the count then makes
    // the result false.
    const std::vector<TestCover*> loaded = LoadTestCovers(m_Root, CoverRowFile(covers));
    m_Covers.insert(m_Covers.end(), loaded.begin(), loaded.end());
    return loaded.size() == covers.size();
}

TestCover* FighterField::CoverOf(int32_t slot, uint32_t hideId) const {
    for (TestCover* c : m_Covers)
        if (c->GetSlotNo() == slot && c->GetHideId() == int32_t(hideId)) return c;
    return nullptr;
}

ApTask* FighterField::ManagerRoot() { return CCharaMgr::GetRootTask(); }

// The restart names the base that StandAtBase then uses, so the cover with that id should be
// loaded before. Ammo is set after the restart and control is enabled last, once the fighter is in
// place.
void FighterField::Place(ScriptedZp* zp, int32_t baseId, int32_t ammo) {
    zp->Init();
    zp->Restart(SZpRestart{12, baseId, 2, placeFloor, placeFloor});
    zp->StandAtBase();
    zp->SetAmmo(ammo);
    zp->SetControlEnable(1);
}

void FighterField::Play(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        // The number is read before the step, so a script and the trace row of the same frame
        // carry the same one. Link inputs are taken before the step as well, so the tasks find
        // them there.
        const uint32_t frame = m_Stepper.GetFrameCount();
        for (ScriptedZp* zp : m_Fighters) zp->frame = frame;
        if (takeLinkInputs) CNetLinkData::TakeInputs();
        m_Stepper.Step(1);
        // Runs before the snapshot, so whatever the hook changes already shows in this frame's
        // rows. Two fighters over 10 frames add 20 rows.
        if (afterFrame) afterFrame();
        for (size_t k = 0; k < m_Fighters.size(); ++k) m_Trace.push_back(SnapFighter(m_Fighters[k], frame, int32_t(k)));
    }
}

std::vector<std::string> FighterField::TraceLines() const {
    std::vector<std::string> lines;
    for (const FighterFrame& f : m_Trace) lines.push_back(FighterFrameLine(f));
    return lines;
}

std::vector<FighterFrame> FighterField::TraceOf(int32_t fighter) const {
    std::vector<FighterFrame> out;
    for (const FighterFrame& f : m_Trace)
        if (f.fighter == fighter) out.push_back(f);
    return out;
}

// --- The computer duel --------------------------------------------------------------

bool SetUpCpuDuel(FighterField* field, int32_t cpuBase, int32_t magazine, CpuDuel* duel) {
    // Two rows of covers face each other. Slot 2 has ids 1 to 3 at x 0, 30 and 60, hiding at z 0
    // and standing at z 10; slot 1 has ids 1 and 2 at x 0 and 30, hiding at z 100 and standing at
    // z 90. A cpuBase must therefore match an id of the row its fighter uses.
    constexpr float kRowGap = 30.0f, kFieldDepth = 100.0f;
    std::vector<CoverPlace> places;
    for (uint32_t id = 1; id <= 3; ++id) places.push_back({2, id, kRowGap * float(id - 1), 0.0f, 10.0f});
    for (uint32_t id = 1; id <= 2; ++id)
        places.push_back({1, id, kRowGap * float(id - 1), kFieldDepth, kFieldDepth - 10.0f});
    // The floor is a box whose top lies at y 0, reaching from -100 to 200 in x and z, so it
    // extends past both rows.
    if (!field->AddStageBox(xgVec3{-100, -10, -100, 1}, xgVec3{200, 0, 200, 1}) || !field->LoadCovers(places))
        return false;
    FighterField::LookFrom(xgVec3{kRowGap, 25.0f, -60.0f, 1.0f}, xgVec3{kRowGap, 5.0f, kFieldDepth, 1.0f});
    // Story play in a scene without a think table of its own.
    GameState::SetByte(SHARED_PLAY_KIND, 0);
    PlayScene::Start(5);
    PlayerStatus::SetLife(0, 999);
    PlayerStatus::SetLife(1, 999);
    duel->gun = field->AddFighter(SZpParticipant{2, 0, 0, 0, 1, 0, 0}, 1, magazine);
    duel->cpu = field->AddFighter(SZpParticipant{4, 0, 1, 1, 2, 0, 0}, cpuBase, magazine);
    if (!duel->gun || !duel->cpu) return false;
    // The gun fighter keeps a limited magazine; just the computer's shots are free.
    duel->cpu->SetInfiniteAmmo(1);
    return true;
}

std::string CpuDuelLine(const CpuDuel& duel) {
    if (!duel.cpu || !duel.gun) return "-";
    // The cast gives null when the fighter is not run by a computer controller; the line then
    // shows zero input, no act and an empty queue.
    const CZpCtrlCpu* c = dynamic_cast<const CZpCtrlCpu*>(duel.cpu->GetController());
    SNetInput in{};
    int32_t act = CPU_ACT_NONE, queued = 0;
    if (c) {
        in = *c->GetInput();
        act = c->GetCurrentAct();
        queued = c->GetQueue() ? c->GetQueue()->Count() : 0;
    }
    // The frame number 0 is a filler, as the line does not print it; states, positions and ammo
    // are read at the moment of the call.
    const FighterFrame g = SnapFighter(duel.gun, 0, 0), p = SnapFighter(duel.cpu, 0, 1);
    const char* gs = ZpStateName(g.state);
    const char* ps = ZpStateName(p.state);
    char line[320];
    std::snprintf(line, sizeof line,
                  "cpu %4d %4d on %d trig %d pedal %d%d%d%d | %s q %d | %s base %d at %.3f %.3f | gun %s ammo %d", in.x,
                  in.y, in.onScreen, in.trigger, in.pedalRight, in.pedalRightHeld, in.pedalLeft, in.pedalLeftHeld,
                  CpuHighActionName(act), queued, ps ? ps : "-", p.baseId, double(p.x), double(p.z), gs ? gs : "-",
                  g.ammo);
    return line;
}

}  // namespace testkit
