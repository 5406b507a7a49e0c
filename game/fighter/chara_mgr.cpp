#include "game/fighter/chara_mgr.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/app_math.h"
#include "game/app_test_settings.h"
#include "game/bank/job_que.h"
#include "game/fighter/boss.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_kinds.h"
#include "game/camera/camera_ctrl.h"
#include "game/flow/ctrl_generate.h"
#include "game/render/sight_probe.h"
#include "graphics/xg_math.h"

namespace {

CCharaMgr* g_Manager = nullptr;
const xgVec3 kNoTarget{0, 0, 0, 1.0f};

// The manager task's skip bits: its own Prepare, Main, Finish and Draw, and
// its children in the four phases.
constexpr uint32_t kSuspendBits = 0x0ef08000u;

// Each kind's own bank, then the motions every fighter shares.
const int32_t kKindBanks[10][2] = {{106, 160}, {111, 160}, {116, 160}, {122, 160}, {128, 160},
                                   {133, 160}, {139, 160}, {148, 160}, {154, 160}, {143, 160}};

bool g_RegistryFullTold = false;
bool g_BadIndexTold = false;
bool g_TypeListFullTold = false;

// The entry of an array for a number, null (told once) outside it.
template <int N>
CZp** Entry(CZp* (&array)[N], int32_t i, const char* what) {
    if (i >= 0 && i < N) return &array[i];
    KoPrintWarningOnce(&g_BadIndexTold, "CCharaMgr: %s %d is outside the registry; ignored", what, i);
    return nullptr;
}

// With tracing on, every few frames each fighter's body point (point 0)
// and head point (point 2) as its rival's view camera shows them (the
// opponents, fighters 1 and 2, through the player's view 0; the player
// through view 1), in screen pixels: the camera the rival's shots pick
// through, so that a test aims from the game's own numbers. Only a point in front of the camera is told. For the
// opponents a sight probe follows ("fighter P sight S", game/render/sight_probe.h): whether the picture
// shows the opponent at its aim point, told each time whether or not the point is on screen. Every change of
// view 0's camera phase is told as well (3: the player's zoom).
// Every third frame: a target that crosses the screen (the crane's rider) moves
// too far between looks taken further apart for a player to lead it.
constexpr int32_t kAimTraceFrames = 3;
int32_t g_TracedCameraPhase = 0;
// View 0's main camera work and the player's cover side, told on every
// change of either as "view 0 work W side S": what the player's picture looks
// through (4 the follow, 1 the shoulder ...) and the side the shoulder works
// stand on (0 the view's right, 1 its left, 2 none).
int32_t g_TracedCameraWork = -1;
int32_t g_TracedCoverSide = -1;
int32_t g_TracedCameraMotion = -1;

int32_t AimTraceView(int32_t player) { return player == 0 ? 1 : 0; }

// The least body size a sight probe allows (a fighter whose head and body
// points meet).
constexpr float kLeastSightSize = 0.5f;

// Whether each fighter is in its cover (going into it, staying or waiting
// there), told on every change as "fighter P cover 1" or "... cover 0": a
// shot at a fighter in cover meets the cover, and a test's player waits for
// the fighter to come out, as a person does. -1: not told yet.
int32_t g_TracedInCover[3] = {-1, -1, -1};

void TraceCoverStates() {
    for (int32_t player = 0; player < 3; ++player) {
        CZp* zp = CCharaMgr::GetZpByPlayer(player);
        const int32_t inCover = zp == nullptr ? -1 : (zp->IsHiding() || zp->IsWaiting()) ? 1 : 0;
        if (inCover == g_TracedInCover[player]) continue;
        g_TracedInCover[player] = inCover;
        if (inCover >= 0) AppTrace("fighter %d cover %d", player, inCover);
    }
}

void TraceAimPoints(int32_t frame) {
    if (!AppGetTestSettings().trace) return;
    const int32_t phase = CtrlGenerateGetCameraPhase(0);
    if (phase != g_TracedCameraPhase) AppTrace("view 0 camera phase %d", phase);
    g_TracedCameraPhase = phase;
    if (CCameraCtrl* view0 = CCameraCtrl::GetCtrl(0)) {
        const CZp* player = CCharaMgr::GetZpByPlayer(0);
        const int32_t work = view0->GetMainType(), side = player ? player->GetCoverSide() : 2;
        if (work != g_TracedCameraWork || side != g_TracedCoverSide) AppTrace("view 0 work %d side %d", work, side);
        g_TracedCameraWork = work;
        g_TracedCoverSide = side;
        // A camera motion (a knock-down, a round's end) runs beside the work.
        const int32_t motion = view0->GetMotionType();
        if (motion != g_TracedCameraMotion) AppTrace("view 0 motion %d", motion);
        g_TracedCameraMotion = motion;
    }
    TraceCoverStates();
    if (frame % kAimTraceFrames != 0) return;
    for (int32_t player = 0; player < 3; ++player) {
        CZp* zp = CCharaMgr::GetZpByPlayer(player);
        XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(AimTraceView(player));
        if (!zp || !camera) continue;
        static const struct {
            int32_t point;
            const char* word;
        } kPoints[2] = {{0, "aim"}, {2, "head"}};
        SightPoint points[2] = {};
        for (int32_t k = 0; k < 2; ++k) {
            xgVec3 p{0, 0, 0, 1};
            zp->GetPointPosition(&p, kPoints[k].point);
            SightPoint& point = points[k];
            point.world[0] = p.x, point.world[1] = p.y, point.world[2] = p.z;
            point.onScreen = AppProjectToScreen(&point.x, &point.y, camera, point.world) != 0;
            if (point.onScreen) AppTrace("fighter %d %s %d %d", player, kPoints[k].word, point.x, point.y);
        }
        // Whether the picture shows the opponent: a surface at its aim point
        // within the body's size (the body point to the head) of its distance,
        // or one at its head within half that (the gun arm it aims with
        // stands in front of its body, and it is the opponent all the same).
        if (AimTraceView(player) == 0) {
            const float* body = points[0].world;
            const float* head = points[1].world;
            const float dx = head[0] - body[0], dy = head[1] - body[1], dz = head[2] - body[2];
            const float size = std::max(xgSqrt(dx * dx + dy * dy + dz * dz), kLeastSightSize);
            points[0].size = size;
            points[1].size = std::max(size * 0.5f, kLeastSightSize);
            char label[16];
            std::snprintf(label, sizeof label, "fighter %d", player);
            SightProbeAsk(label, points, 2);
        }
    }
}

}  // namespace

CCharaMgr* CCharaMgr::Create(ApTask* parent) {
    if (g_Manager) {
        KoPrintWarning("CCharaMgr: a character manager exists already");
        return nullptr;
    }
    return GameTaskCreate<CCharaMgr>(parent);
}

CCharaMgr::CCharaMgr(ApTask* parent) : CGameTask(parent) {
    m_Listeners.Clear();
    m_System = new CGameTaskSystem;
    m_FrameCount = 0;
    for (xgMatrix& m : m_BaseMatrices) xgMatrixIdentity(&m);
    g_Manager = this;
    m_TypeCount = 0;
    for (int32_t& type : m_Types) type = CH_TYPE_NONE;
    m_RegistryCount = 0;
    m_Root = new ApTask(m_System);
    m_DefaultTarget = xgVec3{0, 0, 0, 0};
}

CCharaMgr::~CCharaMgr() {
    if (g_Manager == this) g_Manager = nullptr;
    // The fighters' destructors unregister from a manager that is gone.
    delete m_System;
    m_Listeners.DetachAll();
}

CCharaMgr* CCharaMgr::Get() { return g_Manager; }

void CCharaMgr::Prepare() { m_System->ExecPrepare(); }

void CCharaMgr::Main() {
    ++m_FrameCount;
    m_System->ExecMain();
}

void CCharaMgr::Draw() {
    m_System->ExecDraw();
    TraceAimPoints(m_FrameCount);
}

void CCharaMgr::Finish() {
    m_System->ExecFinish();
    m_System->Reap();
}

void CCharaMgr::Kill() {
    m_System->KillAll();
    m_System->Reap();
    m_Root = nullptr;
    ApTask::Kill();
}

// --- Factory ------------------------------------------------------------------

void CCharaMgr::CreateZp(const SZpParticipant& participant) {
    if (g_Manager) g_Manager->CreateZpByType(participant);
}

CZp* CCharaMgr::CreateZpByType(const SZpParticipant& participant) {
    if (!m_Root) return nullptr;
    if (!GetCsdRecord(participant.csdIndex)) {
        KoPrintWarning("CCharaMgr: character status record %d is outside 0-%d; no fighter made", participant.csdIndex,
                       CSD_RECORD_COUNT - 1);
        return nullptr;
    }
    const int32_t type = participant.charaType;
    if (type == CH_TYPE_BOSS) return CreateBoss(m_Root, participant);
    if (type < 0 || type > CH_TYPE_BOSS) return nullptr;
    return ZpCreateKind(m_Root, participant);
}

// --- Registry -----------------------------------------------------------------

void CCharaMgr::RegisterZp(CZp* zp, const SZpParticipant& participant) {
    if (g_Manager) g_Manager->Register(zp, participant);
}

void CCharaMgr::UnregisterZp(CZp* zp, const SZpParticipant& participant) {
    if (g_Manager) g_Manager->Unregister(zp, participant);
}

void CCharaMgr::Register(CZp* zp, const SZpParticipant& participant) {
    int32_t slot = -1;
    if (m_RegistryCount < kRegistrySize - 1) {
        slot = ++m_RegistryCount;
    } else {
        for (int32_t i = 1; i < kRegistrySize && slot < 0; ++i)
            if (!m_Registry[i]) slot = i;
    }
    if (slot < 0) {
        KoPrintWarningOnce(&g_RegistryFullTold, "CCharaMgr: the registry holds %d fighters; one more is refused",
                           kRegistrySize - 1);
        return;
    }
    m_Registry[slot] = zp;
    if (CZp** e = Entry(m_ByPlayer, participant.playerNo, "player")) *e = zp;
    if (CZp** e = Entry(m_BySide, participant.side, "side")) *e = zp;
    if (CZp** e = Entry(m_BySlot, participant.slotNo, "slot")) *e = zp;
}

void CCharaMgr::Unregister(CZp* zp, const SZpParticipant& participant) {
    for (CZp*& entry : m_Registry)
        if (entry == zp) entry = nullptr;
    for (CZp** e : {Entry(m_ByPlayer, participant.playerNo, "player"), Entry(m_BySide, participant.side, "side"),
                    Entry(m_BySlot, participant.slotNo, "slot")}) {
        if (e && *e == zp) *e = nullptr;
    }
}

CZp* CCharaMgr::GetZpByPlayer(int32_t player) {
    return g_Manager && player >= 0 && player < 3 ? g_Manager->m_ByPlayer[player] : nullptr;
}

CZp* CCharaMgr::GetZpBySide(int32_t side) {
    return g_Manager && side >= 0 && side < 3 ? g_Manager->m_BySide[side] : nullptr;
}

CZp* CCharaMgr::GetZpBySlot(int32_t slot) {
    return g_Manager && slot >= 0 && slot < 4 ? g_Manager->m_BySlot[slot] : nullptr;
}

CZp* CCharaMgr::FindZpByHitBody(int32_t key) {
    if (!g_Manager) return nullptr;
    for (int32_t i = 0; i <= g_Manager->m_RegistryCount && i < kRegistrySize; ++i) {
        CZp* zp = g_Manager->m_Registry[i];
        if (zp && int32_t(zp->GetUid()) == key) return zp;
    }
    return nullptr;
}

// --- Frames, floors and the aim point -----------------------------------------

ApTask* CCharaMgr::GetRootTask() { return g_Manager ? g_Manager->m_Root : nullptr; }

int32_t CCharaMgr::GetFrameCount() { return g_Manager ? g_Manager->m_FrameCount : 0; }

void CCharaMgr::ResetFrameCount() {
    if (g_Manager) g_Manager->m_FrameCount = 0;
}

void CCharaMgr::SetBaseMatrix(int32_t base, const xgMatrix* m) {
    if (g_Manager && m && base >= 0 && base < 4) xgMatrixCopy(&g_Manager->m_BaseMatrices[base], m);
}

const xgMatrix* CCharaMgr::GetBaseMatrix(int32_t base) {
    static xgMatrix identity;
    static const bool made = (xgMatrixIdentity(&identity), true);
    (void)made;
    if (!g_Manager || base < 0 || base >= 4) return &identity;
    return &g_Manager->m_BaseMatrices[base];
}

void CCharaMgr::SetDefaultTarget(const xgVec3* point) {
    if (g_Manager && point) g_Manager->m_DefaultTarget = *point;
}

const xgVec3* CCharaMgr::GetDefaultTarget() { return g_Manager ? &g_Manager->m_DefaultTarget : &kNoTarget; }

void CCharaMgr::Suspend() {
    if (g_Manager) g_Manager->SetFlags(g_Manager->GetFlags() | kSuspendBits);
}

void CCharaMgr::Resume() {
    if (g_Manager) g_Manager->SetFlags(g_Manager->GetFlags() & ~kSuspendBits);
}

void CCharaMgr::ForceStep() {
    if (!g_Manager) return;
    g_Manager->Prepare();
    g_Manager->Main();
    g_Manager->Draw();
    g_Manager->Finish();
}

// --- Loaded types -------------------------------------------------------------

SCharaBankList CCharaMgr::GetCharaBankList(int32_t type) {
    if (type < 0 || type >= 10) return SCharaBankList{0, nullptr};
    return SCharaBankList{2, kKindBanks[type]};
}

void CCharaMgr::DataReady(int32_t type) {
    if (!g_Manager) return;
    if (g_Manager->m_TypeCount >= kTypeListSize - 1) {
        KoPrintWarningOnce(&g_TypeListFullTold, "CCharaMgr: %d character types are listed; type %d is refused",
                           kTypeListSize - 1, type);
        return;
    }
    g_Manager->m_Types[++g_Manager->m_TypeCount] = type;
    const SCharaBankList list = GetCharaBankList(type);
    for (int32_t i = 0; i < list.count; ++i) CDataBank::Request("void CCharaMgr::DataReady(CHType)", list.banks[i]);
    CJobQue::Flush();
}

bool CCharaMgr::IsDataReady() {
    if (!g_Manager) return true;
    for (int32_t t = 1; t <= g_Manager->m_TypeCount; ++t) {
        const SCharaBankList list = GetCharaBankList(g_Manager->m_Types[t]);
        // A refused bank (its message names it) is not waited for: the
        // fighters are made without what it holds.
        for (int32_t i = 0; i < list.count; ++i)
            if (!CDataBank::IsSettled(list.banks[i])) return false;
    }
    return true;
}

void CCharaMgr::DataRelease() {
    if (!g_Manager) return;
    for (int32_t t = 1; t <= g_Manager->m_TypeCount; ++t) {
        const SCharaBankList list = GetCharaBankList(g_Manager->m_Types[t]);
        for (int32_t i = 0; i < list.count; ++i) CDataBank::Release("void CCharaMgr::DataRelease()", list.banks[i]);
    }
    g_Manager->m_TypeCount = 0;
    for (int32_t& type : g_Manager->m_Types) type = CH_TYPE_NONE;
}
