/*
 * Runs the stage background as a task: a state machine that builds the stage, looks after its
 * timers and sounds and answers questions about it. SetStage only records the kind and asks for a
 * rebuild. Main later moves from running to announce, waits for the other cabinet's ready byte in
 * a linked match, then releases the old stage and builds the new one. The latest instance is kept
 * in g_Current; the static queries read it and fall back to answers such as -1, 0 or the identity
 * matrix when there is none.
 */
#include "game/stage/bg_ctrl.h"

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/fighter/zp_sound.h"
#include "game/machine/backup_mgr.h"
#include "game/net/network_mgr.h"
#include "game/stage/bg_scenery.h"
#include "game/stage/bg_ship_task.h"
#include "game/stage/bg_stage.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "media/snd_manager.h"

namespace {

CBgCtrl* g_Current = nullptr;

constexpr int32_t kSePlayerKind = 5;
// Marks a port that has been given back. Being below 1, it also fails the port tests in the sound
// methods.
constexpr int32_t kNoPort = -2;

// The matrix is static, so the pointer stays valid after the call and can be returned by queries
// even when no background exists.
const xgMatrix* Identity() {
    static const xgMatrix s_Identity = [] {
        xgMatrix m;
        xgMatrixUnit(&m);
        return m;
    }();
    return &s_Identity;
}

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

}  // namespace

CBgCtrl::CBgCtrl(ApTask* parent) : CGameTask(parent) {
    for (xgVec3& p : m_FloorPos) p = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_PrevPos = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    for (xgMatrix& m : m_Base) xgMatrixUnit(&m);
    // No per-scene override of an earlier scene survives.
    BgRestoreTables();
    m_Rand.Clear();
    ResetSwayTime();
    m_SePort = SndCreatePlayer(kSePlayerKind);
    g_Current = this;
}

CBgCtrl::~CBgCtrl() {
    ReleaseStage();
    // Takes back the ready signal that Main gave in kAnnounce.
    GameState::SetByte(SHARED_BG_READY, 0);
    if (m_SePort != kNoPort) {
        SndStopPlayer(m_SePort);
        SndReleasePlayer(m_SePort);
    }
    m_SePort = kNoPort;
    if (CGimMgr::GetCount() > 0) CGimMgr::Clear();
    // A newer background may already have taken over g_Current; it must not be cleared by the
    // older one's end.
    if (g_Current == this) g_Current = nullptr;
}

CBgCtrl* CBgCtrl::Create(ApTask* parent) { return GameTaskCreate<CBgCtrl>(parent); }

CBgCtrl* CBgCtrl::GetCurrent() { return g_Current; }

void CBgCtrl::Prepare() {
    // The floors stand still while a rebuild is being announced or waited for.
    if (m_State == kRunning) UpdateFloors();
}

// For a SetStage made before the first call and no linked match, call 1 goes from created to
// running, call 2 sees the rebuild flag and moves to announce, and call 3 announces and builds. In
// a linked match the build waits for the peer, which is first checked one call after the
// announcement.
void CBgCtrl::Main() {
    switch (m_State) {
        case kCreated:
            m_State = kRunning;
            break;
        case kAnnounce:
            GameState::SetByte(SHARED_BG_READY, 1);
            if (GameState::GetByte(SHARED_LINKED_MATCH) == 0) {
                m_State = kBuild;
                break;  // builds in this frame below
            }
            m_WaitCount = 0;
            m_State = kWait;
            return;
        case kWait:
            if (!NetIsLinked() && NetIsChecking()) NetRequestCheck();
            // The peer's signal first: a ready byte on any frame builds.
            if (GameState::GetPeerByte(SHARED_BG_READY) != 0) {
                m_State = kBuild;
                break;
            }
            // The count is tested before it is raised: with a limit of 3, the fourth waiting call
            // is the first to report. The state stays at kWait, so a late ready byte can still
            // start the build.
            if (m_WaitCount >= BG_HANDSHAKE_FRAMES)
                NetReportError(BG_LINK_ERROR, BG_LINK_ERROR_FILE, BG_LINK_ERROR_LINE);
            ++m_WaitCount;
            return;
        case kRunning:
            if (PlayScene::GetSubIndex() > 0 && GameState::GetByte(SHARED_ROUND_END) != 0 && m_SePlaying) {
                SndStopPlayer(m_SePort);
                SndReleasePlayer(m_SePort);
                // Without this mark the destructor would stop and release the same port a second
                // time.
                m_SePort = kNoPort;
                m_SePlaying = 0;
            }
            if (m_FlashTime > 0.0f) {
                m_FlashTime -= FrameStep();
                // A step can overshoot: 0.3 left minus a step of 0.5 gives -0.2, which is held at
                // 0.
                if (m_FlashTime < 0.0f) m_FlashTime = 0.0f;
            }
            if (m_Rebuild) {
                // Cleared at once so that one request gives one rebuild; a SetStage made during
                // the wait sets it again and leads to another round.
                m_Rebuild = 0;
                m_State = kAnnounce;
            }
            return;
        default:
            return;
    }
    // Only an unlinked announce or a finished wait gets past this line, both with the state at
    // kBuild.
    if (m_State != kBuild) return;
    // A second build releases what the first one made.
    ReleaseStage();
    KillBuiltChildren();
    BuildStage();
    BuildFactoryParts();
    m_StageTask = CBgStage::Create(this);
    m_Scenery = CBgScenery::Create(this, m_Kind);
    m_Built = 1;
    m_State = kRunning;
    InitFloorModes();
    SetFloorSchedule();
}

// The kept pointers refer to children, so they are dropped along with them. Until the next build
// HideStage and its relatives return 0, and StartShipTask may make a new ship task.
void CBgCtrl::KillBuiltChildren() {
    KillChildren();
    m_StageTask = nullptr;
    m_Scenery = nullptr;
    m_ShipTask = nullptr;
}

// A return of 1 means the request was recorded, not that the stage is built. Kind and bank change
// at once, so GetStageKind already gives the new kind while the old colliders still stand. A
// refused kind changes nothing.
int32_t CBgCtrl::SetStage(int32_t kind) {
    if (kind < 0 || kind >= BG_STAGE_KINDS) {
        static bool s_Told = false;
        KoPrintWarningOnce(&s_Told, "[CBgCtrl] stage kind %d is not 0-10; the stage is not set\n", kind);
        return 0;
    }
    m_Kind = kind;
    m_Bank = BgGetStageRow(kind)->bank;
    m_Rebuild = 1;
    return 1;
}

const SBgStageRow* CBgCtrl::GetRow() const { return BgGetStageRow(m_Kind); }

// Touches only the given bits: with flags 5, switching 2 on gives 7, and switching 4 off gives 1.
void CBgCtrl::SetChildFlags(uint32_t bits, bool on) { SetFlags(on ? (GetFlags() | bits) : (GetFlags() & ~bits)); }

// Only drawing is skipped; the children's other phases go on as they were.
int32_t CBgCtrl::HideStage() {
    if (!m_StageTask) return 0;
    SetChildFlags(KO_TASK_SKIP_CHILD_DRAW, true);
    return 1;
}

int32_t CBgCtrl::ShowStage() {
    if (!m_StageTask) return 0;
    SetChildFlags(KO_TASK_SKIP_CHILD_DRAW, false);
    return 1;
}

namespace {
constexpr uint32_t kChildPhases =
    KO_TASK_SKIP_CHILD_PREPARE | KO_TASK_SKIP_CHILD_MAIN | KO_TASK_SKIP_CHILD_DRAW | KO_TASK_SKIP_CHILD_FINISH;
}

// Shares the draw bit with HideStage. Unfreezing therefore also shows a hidden stage, and
// ShowStage on a frozen one brings back its drawing while the other phases stay skipped.
int32_t CBgCtrl::FreezeStage() {
    if (!m_StageTask) return 0;
    SetChildFlags(kChildPhases, true);
    return 1;
}

int32_t CBgCtrl::UnfreezeStage() {
    if (!m_StageTask) return 0;
    SetChildFlags(kChildPhases, false);
    return 1;
}

// Both cabinets seed from cabinet 0's shared seed: cabinet 1 reads it from
// the record it received.
void CBgCtrl::SeedStream() {
    const uint32_t seed =
        CBackupMgr::GetCabinetId() == 1 ? GameState::GetPeerWord(SHARED_RANDOM) : GameState::GetWord(SHARED_RANDOM);
    // Both generators start from the same seed. StartStageSound and StopStage each come through
    // here, so the sequence starts over at both points.
    m_Rand.SeedInt(seed, 0);
    m_Rand.SeedFloat(seed, 0);
}

// Marks the stage as running and reseeds for every kind; only the sound is limited to the factory.
// A missing port therefore costs the sound, not the start.
void CBgCtrl::StartStageSound() {
    m_Running = 1;
    SeedStream();
    if (m_Kind != BG_FACTORY_KIND) return;
    if (m_SePort < 1) {
        KoPrintDebug("---------------------------------------------");
        KoPrintDebug("NO REMAIN SE PORT!!!");
        KoPrintDebug("---------------------------------------------");
        return;
    }
    ZpPlaySound(m_SePort, BG_FACTORY_SOUND, 1.0f);
    m_SePlaying = 1;
}

void CBgCtrl::StopStage() {
    m_Running = 0;
    SeedStream();
}

void CBgCtrl::StartEndingSound() {
    if (m_SePort < 1 || m_Kind != BG_SHIP_KIND) return;
    const int32_t scene = PlayScene::GetCurrentNo();
    const bool story = GameState::GetByte(SHARED_PLAY_KIND) == 0;
    // Story play in scene 4 or 92 gets the story sound; the same scenes in versus play, or other
    // story scenes, get the common one.
    ZpPlaySound(m_SePort, story && (scene == 4 || scene == 92) ? BG_ENDING_SOUND_STORY : BG_ENDING_SOUND, 1.0f);
    // Lets Main stop the sound and give the port back at the round's end.
    m_SePlaying = 1;
}

// Floor numbers count from 1 while m_Base counts from 0: 1 gives m_Base[0], 2 gives m_Base[1], and
// any other number gives the identity.
const xgMatrix* CBgCtrl::GetFloorMatrix(int32_t index) const {
    if (index == 1) return &m_Base[0];
    if (index == 2) return &m_Base[1];
    return Identity();
}

// --- Free queries ---------------------------------------------------------------

int32_t CBgCtrl::GetStageKind() { return g_Current ? g_Current->m_Kind : -1; }

bool CBgCtrl::IsShipStage() { return GetStageKind() == BG_SHIP_KIND; }

// Also true when there is no background, because the kind is then -1.
bool CBgCtrl::IsNotShipStage() { return !IsShipStage(); }

const xgMatrix* CBgCtrl::GetBaseMatrix(int32_t index) {
    if (g_Current && (index == 1 || index == 2)) return g_Current->GetFloorMatrix(index);
    return Identity();
}

// With a background every index answers true; without one, only 1 to 3 answer false.
bool CBgCtrl::HasBaseMatrix(int32_t index) { return g_Current != nullptr || index < 1 || index > 3; }

const xgMatrix* CBgCtrl::GetCurrentFloorMatrix(int32_t index) {
    return g_Current ? g_Current->GetFloorMatrix(index) : Identity();
}

int32_t CBgCtrl::GetStageValue(int32_t type) {
    return g_Current && type >= 0 && type < 4 ? g_Current->m_LoopCount[type] : 0;
}

float CBgCtrl::GetFloorSpeed() { return g_Current ? g_Current->m_FloorSpeed : 0.0f; }

int32_t CBgCtrl::GetFloorLoopCode() { return g_Current ? g_Current->m_LoopCode : 0; }

int32_t CBgCtrl::IsRunning() { return g_Current ? g_Current->m_Running : 0; }

// The float generator's state goes first and the integer one's second; out is left alone when 0 is
// returned.
int32_t CBgCtrl::GetRandState(uint64_t out[2]) {
    if (!g_Current || !out) return 0;
    out[0] = g_Current->m_Rand.m_FloatState;
    out[1] = g_Current->m_Rand.m_IntState;
    return 1;
}

void CBgCtrl::SetFlashTime(float time) {
    // Main counts this down to 0 while running.
    if (g_Current) g_Current->m_FlashTime = time;
}

void CBgCtrl::SceneryEnd() {
    if (g_Current && g_Current->m_Scenery) g_Current->m_Scenery->ReseedLightning();
}

void CBgCtrl::StartShipTask() {
    // An existing ship task blocks a second one, so repeated calls are harmless until KillShipTask
    // or a rebuild drops it.
    if (!g_Current || g_Current->m_ShipTask || g_Current->m_Kind != BG_SHIP_KIND) return;
    const int32_t play = GameState::GetByte(SHARED_PLAY_KIND);
    if (play != 1 && play != 2) return;
    g_Current->m_ShipTask = CBgShipTask::Create(g_Current);
}

bool CBgCtrl::IsShipTaskReady() {
    // No ship task counts as ready, so a caller waiting on this is not held up on stages that have
    // none.
    return !g_Current || !g_Current->m_ShipTask || g_Current->m_ShipTask->GetStep() >= CBgShipTask::kShowing;
}

void CBgCtrl::PlayShipMotion() {
    if (g_Current && g_Current->m_ShipTask) g_Current->m_ShipTask->PlayMotion();
}

void CBgCtrl::KillShipTask() {
    if (!g_Current || !g_Current->m_ShipTask) return;
    g_Current->m_ShipTask->Kill();
    // Forgotten right after the kill, so later calls do not use it and StartShipTask can make
    // another.
    g_Current->m_ShipTask = nullptr;
}

namespace {
int32_t QueryZoneSide(const xgVec3* point) { return CBgCtrl::GetZoneSide(point); }
}  // namespace

const SPlayRootQueries* CBgCtrl::PlayRootQueries() {
    // Filled by position, so the order must follow the fields of SPlayRootQueries; the fourth
    // query is left null.
    static const SPlayRootQueries s_Queries = {&CBgCtrl::GetStageKind, &CBgCtrl::GetBaseMatrix,
                                               &CBgCtrl::GetCurrentFloorMatrix, nullptr, &QueryZoneSide};
    return &s_Queries;
}
