/*
 * Keeps the register of stage gimmicks: one list of all of them and three lists by kind for active
 * ones with a hide id. The entity loader adds and removes entries through a pair of callbacks that
 * the constructor installs. A gimmick that has changed is only flagged, and FinishAfter later
 * takes it out of the lists in one pass. The rest are lookups over these lists, calls passed on to
 * each entry, and stage-wide switches. The static calls tolerate a missing manager, mostly by
 * doing nothing or returning 0 or null.
 */
#include "game/stage/gim_mgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/camera/camera_ctrl.h"
#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/play_root_query.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"

namespace {

// Set by the constructor and cleared by the destructor of the same object, so the static calls can
// test it for null instead of being handed a manager.
CGimMgr* g_Manager = nullptr;
// Kept outside the manager, so raising it needs no manager. The constructor lowers it, so a new
// manager does not start with an old request.
int32_t g_ChangeFlag = 0;

// Linked means a linked two-player match (shared byte 2 not 0); the stage
// objects' story rules hold only outside one.
bool IsLinked() { return GameState::GetByte(SHARED_PLAY_KIND) != 0; }

// Only directions in the ground plane are set: y is 0 and w is 1.
void SetVec(xgVec3* v, float x, float z) { *v = xgVec3{x, 0.0f, z, 1.0f}; }

// The task itself or any task above it is owner.
bool IsUnder(const ApTask* task, const ApTask* owner) {
    // The walk starts at the task itself, so a gimmick that is the owner matches too. A null task
    // gives false.
    for (const ApTask* t = task; t; t = t->GetParent()) {
        if (t == owner) return true;
    }
    return false;
}

// The factory's gimmick classes all derive from CGimBase.
void ListEntity(CEntity* gimmick) { CGimMgr::Register(static_cast<CGimBase*>(gimmick)); }
void UnlistUnder(ApTask* task) { CGimMgr::ClearOwnedBy(task); }
const SEntityGimmickListing kListing = {&ListEntity, &UnlistUnder};

}  // namespace

// --- CGimList -----------------------------------------------------------------

CGimList::CGimList() {
    m_Data = static_cast<CGimBase**>(KoHeapAlloc(sizeof(CGimBase*) * kStep, 0));
    // If the allocation fails the capacity is 0, so the first Append finds the list full and tries
    // again.
    m_Capacity = m_Data ? kStep : 0;
}

CGimList::~CGimList() {
    if (m_Data) KoHeapFree(m_Data, 0);
}

// The list grows by a fixed kStep whenever it is full. The new block is filled before the old one
// is freed, so a failed allocation leaves the old entries usable and only the new gimmick goes
// unlisted.
bool CGimList::Append(CGimBase* gimmick) {
    if (m_Count == m_Capacity) {
        const uint32_t grown = m_Capacity + kStep;
        CGimBase** data = static_cast<CGimBase**>(KoHeapAlloc(sizeof(CGimBase*) * grown, 0));
        if (!data) {
            static bool told = false;
            KoPrintWarningOnce(&told, "gimmick manager: no memory to list more than %u gimmicks", m_Capacity);
            return false;
        }
        // With nothing stored m_Data may be null, and memcpy must not be given a null pointer.
        if (m_Count) std::memcpy(data, m_Data, sizeof(CGimBase*) * m_Count);
        if (m_Data) KoHeapFree(m_Data, 0);
        m_Data = data;
        m_Capacity = grown;
    }
    m_Data[m_Count++] = gimmick;
    return true;
}

void CGimList::RemoveAt(uint32_t index) {
    if (index >= m_Count) return;
    // The tail moves down by one, so the order of registration is kept. Removing index 1 of 5
    // entries moves 3 pointers.
    std::memmove(m_Data + index, m_Data + index + 1, sizeof(CGimBase*) * (m_Count - index - 1));
    --m_Count;
}

bool CGimList::Remove(const CGimBase* gimmick) {
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (m_Data[i] == gimmick) {
            RemoveAt(i);
            return true;
        }
    }
    return false;
}

CGimBase* CGimList::At(int32_t index) const {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && uint32_t(index) < m_Count ? m_Data[index] : nullptr;
}

// --- Life -------------------------------------------------------------------------

CGimMgr::CGimMgr(ApTask* parent) : CGameTask(parent) {
    // A task without a system does not become the manager and installs no callbacks, and Create
    // then returns null.
    if (!GetSystem()) return;
    g_Manager = this;
    g_ChangeFlag = 0;
    EntitySetGimmickListing(&kListing);
}

CGimMgr::~CGimMgr() {
    // An object that never became the manager must not clear the pointer or the callbacks of the
    // one that did.
    if (g_Manager != this) return;
    g_Manager = nullptr;
    // The listing is taken out only if it is still this one, so a listing installed by someone
    // else stays.
    if (EntityGetGimmickListing() == &kListing) EntitySetGimmickListing(nullptr);
}

CGimMgr* CGimMgr::Create(ApTask* parent) {
    if (!g_Manager) GameTaskCreate<CGimMgr>(parent);
    // Worked out on each call, even when the manager already exists, so calling Create again
    // brings the stage vectors in line with the current stage and scene.
    SetStageParams();
    return g_Manager;
}

CGimMgr* CGimMgr::Get() { return g_Manager; }

void CGimMgr::Main() { m_Started = 1; }

void CGimMgr::MainAfter() {
    if (!m_SeeThrough) return;
    for (uint32_t i = 0; i < m_All.Count(); ++i) m_All.At(int32_t(i))->UpdateSeeThrough();
}

void CGimMgr::Draw() { TraceObjectAims(); }

// The registered gimmicks that a shot of player 0 can hit (a shot collider,
// hit points left, not one of the player's own covers). A vehicle body
// counts although its block is inactive, as every part's is: its wreck is
// what the car scenes ask for. Told in the draw phase, once every camera has
// taken its place for the frame.
void CGimMgr::TraceObjectAims() {
    if (!AppObjectAimDue(&m_AimTraceTick)) return;
    XgCamera* camera = CCameraCtrl::GetViewCameraOrMain(0);
    if (!camera) return;
    for (uint32_t i = 0; i < m_All.Count(); ++i) {
        CGimBase* gimmick = m_All.At(int32_t(i));
        if (!gimmick || !gimmick->GetShotCollider() ||
            !(gimmick->IsActive() || gimmick->GetTypeId() == GIM_CAR_BODY_TYPE) || gimmick->GetHp() <= 0 ||
            gimmick->GetSlotNo() == 1)
            continue;
        const xgVec3* p = gimmick->GetWorldPosition();
        if (!p) continue;
        const float point[3] = {p->x, p->y, p->z};
        AppTraceObjectAim(camera, gimmick->GetKey(), point);
    }
}

void CGimMgr::FinishAfter() {
    // Removal waits for this call, so a gimmick flagged earlier stays in the lists, and indexes
    // into them stay valid, until then.
    if (g_ChangeFlag) Purge();
}

// Every changed gimmick leaves the lists in one pass; the walk goes on with
// the entry that took its place. A cover leaves its kind list by identity:
// two covers may share a hide id.
void CGimMgr::Purge() {
    // The flag is lowered before the walk, so a change raised while gimmicks are being killed is
    // kept for the next pass.
    g_ChangeFlag = 0;
    uint32_t i = 0;
    while (i < m_All.Count()) {
        CGimBase* gimmick = m_All.At(int32_t(i));
        if (!gimmick->GetChanged()) {
            ++i;
            continue;
        }
        if (CGimList* list = KindList(gimmick->GetSlotNo())) list->Remove(gimmick);
        // A gimmick with its keep flag set still leaves the lists but goes on living as a task.
        if (!gimmick->GetKeep()) gimmick->Kill();
        m_All.RemoveAt(i);
    }
}

// Kinds 1 to 3 map to entries 0 to 2. Other kinds, 0 included, give null, so callers that accept 0
// for the full list must handle it themselves.
CGimList* CGimMgr::KindList(int32_t kind) { return kind >= 1 && kind <= 3 ? &m_Kind[kind - 1] : nullptr; }

// --- Registration and lists ---------------------------------------------------------

void CGimMgr::Register(CGimBase* gimmick) {
    if (!g_Manager || !gimmick) return;
    g_Manager->m_All.Append(gimmick);
    // Activity and hide id are judged once, at registration. A gimmick that gains either later is
    // not added to a kind list by this class. No check is made for duplicates, so each gimmick
    // should be registered once.
    if (gimmick->IsActive() == 0 || gimmick->GetHideId() <= 0) return;
    if (CGimList* list = g_Manager->KindList(gimmick->GetSlotNo())) list->Append(gimmick);
}

void CGimMgr::Clear() {
    if (!g_Manager) return;
    g_Manager->m_All.Clear();
    for (CGimList& list : g_Manager->m_Kind) list.Clear();
}

void CGimMgr::ClearOwnedBy(const ApTask* owner) {
    if (!g_Manager || !owner) return;
    for (CGimList* list : {&g_Manager->m_All, &g_Manager->m_Kind[0], &g_Manager->m_Kind[1], &g_Manager->m_Kind[2]}) {
        uint32_t i = 0;
        while (i < list->Count()) {
            // This follows the parent pointers of the listed gimmicks, so it must run while they
            // are still alive. After a removal the index stays, because the next entry has moved
            // into its place.
            if (IsUnder(list->At(int32_t(i)), owner))
                list->RemoveAt(i);
            else
                ++i;
        }
    }
}

// Only pointers are compared and the gimmick itself is never read, so this also works on one that
// is being destroyed.
void CGimMgr::Forget(const CGimBase* gimmick) {
    if (!g_Manager || !gimmick) return;
    g_Manager->m_All.Remove(gimmick);
    for (CGimList& list : g_Manager->m_Kind) list.Remove(gimmick);
}

int32_t CGimMgr::GetCount() { return g_Manager ? int32_t(g_Manager->m_All.Count()) : 0; }

CGimBase* CGimMgr::GetAt(int32_t index) { return g_Manager ? g_Manager->m_All.At(index) : nullptr; }

int32_t CGimMgr::GetListCount(int32_t kind) {
    CGimList* list = g_Manager ? g_Manager->KindList(kind) : nullptr;
    return list ? int32_t(list->Count()) : 0;
}

CGimBase* CGimMgr::GetListItem(int32_t kind, int32_t index) {
    CGimList* list = g_Manager ? g_Manager->KindList(kind) : nullptr;
    return list ? list->At(index) : nullptr;
}

// Kind 0 means the full list here and in FindInList, while GetListCount, GetListItem and
// FindNearestInList give nothing for it.
int32_t CGimMgr::GetListCapacity(int32_t kind) {
    if (!g_Manager) return 0;
    CGimList* list = kind == 0 ? &g_Manager->m_All : g_Manager->KindList(kind);
    return list ? int32_t(list->Capacity()) : 0;
}

// --- Lookups -----------------------------------------------------------------------

CGimBase* CGimMgr::FindByType(int32_t type) {
    // The walk follows the order of registration, so when several gimmicks share the type the
    // earliest one is returned.
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->GetTypeId() == type) return GetAt(i);
    }
    return nullptr;
}

CGimBase* CGimMgr::FindByKey(uint32_t key) {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->GetKey() == key) return GetAt(i);
    }
    return nullptr;
}

CGimBase* CGimMgr::FindOwnerOfPart(uint32_t colliderKey) {
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->OwnsPart(colliderKey)) return GetAt(i);
    }
    return nullptr;
}

CGimBase* CGimMgr::FindInList(int32_t kind, int32_t hideId) {
    if (!g_Manager) return nullptr;
    CGimList* list = kind == 0 ? &g_Manager->m_All : g_Manager->KindList(kind);
    if (!list) return nullptr;
    for (uint32_t i = 0; i < list->Count(); ++i) {
        // Hide ids need not be unique, so this is the first match in the list, not necessarily the
        // only one.
        if (list->At(int32_t(i))->GetHideId() == hideId) return list->At(int32_t(i));
    }
    return nullptr;
}

CGimBase* CGimMgr::FindNearestInList(int32_t kind, const xgVec3* point) {
    CGimList* list = g_Manager ? g_Manager->KindList(kind) : nullptr;
    if (!list || !point) return nullptr;
    CGimBase* nearest = nullptr;
    // Starts at about the largest float, so the first active entry at a finite distance is taken.
    float best = 3.40282e38f;
    for (uint32_t i = 0; i < list->Count(); ++i) {
        CGimBase* gimmick = list->At(int32_t(i));
        if (!gimmick->IsActive()) continue;
        // The distance is measured to the hide point, not to the gimmick's own position.
        const xgVec3* p = gimmick->GetHidePoint();
        const float dx = p->x - point->x, dy = p->y - point->y, dz = p->z - point->z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With a strict comparison, the earlier entry wins when two are equally far.
        if (distance < best) {
            best = distance;
            nearest = gimmick;
        }
    }
    return nearest;
}

CGimBase* CGimMgr::GetNextHideOf(int32_t kind, int32_t hideId) {
    CGimBase* gimmick = FindInList(kind, hideId);
    return gimmick ? gimmick->FindNextHide(1) : nullptr;
}

CGimBase* CGimMgr::GetPrevHideOf(int32_t kind, int32_t hideId) {
    CGimBase* gimmick = FindInList(kind, hideId);
    return gimmick ? gimmick->FindPrevHide(1) : nullptr;
}

// --- Stage-wide calls ------------------------------------------------------------------

int32_t CGimMgr::IsAllReady() {
    // A single gimmick that is not ready makes the answer 0. An empty list, or no manager, counts
    // as ready.
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (!GetAt(i)->GetReady()) return 0;
    }
    return 1;
}

void CGimMgr::StopAll() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->SetVisible(1);
}

void CGimMgr::ForEachSlot20(int32_t value) {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->SetSignal(value);
}

void CGimMgr::ForEachSlot42() {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->OnEventC();
}

void CGimMgr::SetPausedAll(int32_t value) {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->SetPaused(value);
}

void CGimMgr::SetEndWordAll(int32_t value) {
    for (int32_t i = 0; i < GetCount(); ++i) GetAt(i)->SetEndWord(value);
}

void CGimMgr::SetSceneEnded(int32_t flag) {
    if (g_Manager) g_Manager->m_SceneEnded = flag;
}
int32_t CGimMgr::IsSceneEnded() { return g_Manager ? g_Manager->m_SceneEnded : 0; }

void CGimMgr::ShowStage() {
    if (g_Manager) g_Manager->m_StageShown = 1;
}
void CGimMgr::HideStage() {
    if (g_Manager) g_Manager->m_StageShown = 0;
}
// Without a manager the stage counts as hidden, so props that ask this before drawing are not
// drawn.
int32_t CGimMgr::IsStageShown() { return g_Manager ? g_Manager->m_StageShown : 0; }

void CGimMgr::SetSeeThrough(int32_t on) {
    if (g_Manager) g_Manager->m_SeeThrough = on;
}
int32_t CGimMgr::IsSeeThrough() { return g_Manager ? g_Manager->m_SeeThrough : 0; }

void CGimMgr::SetViewIndex(int32_t player) {
    if (g_Manager) g_Manager->m_ViewIndex = player;
}
int32_t CGimMgr::GetViewIndex() { return g_Manager ? g_Manager->m_ViewIndex : 0; }

// The pointer leads into the manager itself. It is null without one, must not be used after the
// manager is gone, and shows new values after SetStageParams.
const xgVec3* CGimMgr::GetStageVecA() { return g_Manager ? &g_Manager->m_StageVecA : nullptr; }
const xgVec3* CGimMgr::GetStageVecB() { return g_Manager ? &g_Manager->m_StageVecB : nullptr; }

// In each case the two vectors are opposite unit directions along x or z, so a change to one needs
// the matching change to the other. For stage kind 5 with scene kind 10 outside a linked match,
// the first is +x and the second -x. In a linked match the same stage uses -z and +z.
void CGimMgr::SetStageParams() {
    if (!g_Manager) return;
    xgVec3* a = &g_Manager->m_StageVecA;
    xgVec3* b = &g_Manager->m_StageVecB;
    const bool unlinked = !IsLinked();
    switch (PlayRootGetStageKind()) {
        case 0:
        case 8: {
            const int32_t kind = PlayScene::GetCurrentKind();
            // These scene kinds swap the two directions, and only outside a linked match; with a
            // linked one the stage default holds.
            if (unlinked && (kind == 12 || kind == 17 || kind == 2)) {
                SetVec(a, 0.0f, -1.0f);
                SetVec(b, 0.0f, 1.0f);
            } else {
                SetVec(a, 0.0f, 1.0f);
                SetVec(b, 0.0f, -1.0f);
            }
            break;
        }
        case 1:
            SetVec(a, -1.0f, 0.0f);
            SetVec(b, 1.0f, 0.0f);
            break;
        case 2: {
            const int32_t scene = PlayScene::GetCurrentNo();
            if (unlinked && (scene == 55 || scene == 122)) {
                SetVec(a, 1.0f, 0.0f);
                SetVec(b, -1.0f, 0.0f);
            } else {
                SetVec(a, 0.0f, 1.0f);
                SetVec(b, 0.0f, -1.0f);
            }
            break;
        }
        case 3:
        case 4:
        case 10:
            SetVec(a, 1.0f, 0.0f);
            SetVec(b, -1.0f, 0.0f);
            break;
        case 5:
        case 6:
        case 7: {
            const int32_t kind = PlayScene::GetCurrentKind();
            if (unlinked && kind == 8) {
                SetVec(a, -1.0f, 0.0f);
                SetVec(b, 1.0f, 0.0f);
            } else if (unlinked && kind == 10) {
                SetVec(a, 1.0f, 0.0f);
                SetVec(b, -1.0f, 0.0f);
            } else {
                SetVec(a, 0.0f, -1.0f);
                SetVec(b, 0.0f, 1.0f);
            }
            break;
        }
        default:
            SetVec(a, 0.0f, 1.0f);
            SetVec(b, 0.0f, -1.0f);
            break;
    }
}

int32_t CGimMgr::IsInView(const xgVec3* point) {
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    if (!camera || !point) return 0;
    xgMatrix view;
    xgCameraGetViewMatrix(camera, view.m);
    xgVec3 p;
    xgMatrixTransformPoint(&p, &view, point);
    // The camera looks along -z in view space, so a positive z lies behind it. At exactly 0 the
    // divisions below give infinity or NaN, which fail the comparison, and the result is 0 as
    // well.
    if (p.z > 0.0f) return 0;
    const int32_t fov = xgCameraGetFov(camera);
    const float aspect = xgCameraGetAspect(camera);
    // Divides the height by half the view's height at that depth, so the edges lie at -1 and 1.
    // With y 1, z -2 and a half-angle tangent of 0.5 the result is 1, which still counts as in
    // view.
    const float sy = p.y / (-p.z * xgTan(fov / 2));
    // The horizontal angle is the vertical one times the aspect, scaled as an angle and not
    // through its tangent. Only the point is tested, with no radius and no near or far limit.
    const float sx = p.x / (-p.z * xgTan(int32_t(float(fov) * aspect) / 2));
    return std::fabs(sy) <= 1.0f && std::fabs(sx) <= 1.0f ? 1 : 0;
}

const char* CGimMgr::GetAreaLayoutFile() {
    // Nine areas of ten files, "<area>_01.mxe" to "<area>_10.mxe"; the
    // layout test (off for the whole run) would pick among them.
    static const char* const kAreas[9] = {"stage_souko", "pos_test",   "stage_hongkong", "stage_desert", "stage_subway",
                                          "stage_ship",  "stage_factory", "stage_japan", "stage_boss"};
    static char name[32];
    // The number is fixed at 1, so area 0 gives "stage_souko_01.mxe". GetLayoutArea must stay
    // within 0 to 8, the size of the table. The text lives in one static buffer that the next call
    // overwrites, so a caller that keeps the name must copy it.
    std::snprintf(name, sizeof name, "%s_%02d.mxe", kAreas[GetLayoutArea()], 1);
    return name;
}

// Raising the flag removes nothing by itself. FinishAfter sees it, and Purge then takes out those
// gimmicks whose own changed mark is set.
void CGimMgr::RaiseChangeFlag() { g_ChangeFlag = 1; }
int32_t CGimMgr::IsChangeFlagRaised() { return g_ChangeFlag; }
