// The fighter's shot services: the pick at a screen point or along a ray,
// fire-at with the target's notification, the hit flag and the accuracy
// counters.
#include <cstring>

#include "framework/ko_print.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/effect/line_effect_task.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_ctrl.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/camera/camera_ctrl.h"

namespace {

// Damage type and csd damage offset of each weapon kind 0-5.
struct WeaponRow {
    uint16_t type;
    int32_t damageOffset;
};
constexpr WeaponRow kWeapons[6] = {
    {1, CSD_WEAPON0_DAMAGE}, {2, CSD_WEAPON1_DAMAGE}, {2, CSD_WEAPON2_DAMAGE},
    {1, CSD_WEAPON3_DAMAGE}, {5, CSD_WEAPON4_DAMAGE}, {2, CSD_WEAPON5_DAMAGE},
};

// A player aims through its view's camera (view n belongs to player n).
XgCamera* ViewCamera(int32_t player) { return CCameraCtrl::GetViewCameraOrMain(player); }

// The fighters' trail: item 161, the travelling kind 2 of bank 320.
constexpr int32_t kShotLineItem = 161, kShotLineKind = 2;

}  // namespace

void CZp::MakeShotRecord(SShotRecord* out) {
    std::memset(out, 0, sizeof *out);
    int32_t kind = GetWeaponKind();
    if (kind < 0 || kind > 5) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CZp::MakeShotRecord: weapon kind %d outside 0-5; shoots as kind 0\n", kind);
        kind = 0;
    }
    out->flags = SHOT_SKIP_SHOOTER;
    out->shooterKey = m_Uid;
    out->id = kWeapons[kind].type;
    out->testMode = 0;
    out->damage = CsdFloat(GetCsdRecord(), kWeapons[kind].damageOffset) * GetShotPowerFactor();
}

int32_t CZp::PickAtScreenPoint(int32_t x, int32_t y, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target) {
    XgCamera* camera = ViewCamera(GetPlayerNo());
    CCollShotTarget* found = nullptr;
    const int picked = CCollShot::PickScreen(float(x), float(y), 0, camera, shot, hit, &found);
    if (target) *target = found;
    return picked ? 1 : 0;
}

int32_t CZp::PickAtScreenPointSelf(int32_t x, int32_t y, SCollHit* hit, CCollShotTarget** target) {
    SShotRecord shot;
    MakeShotRecord(&shot);
    return PickAtScreenPoint(x, y, &shot, hit, target);
}

int32_t CZp::PickAlongRay(const SCollRay* ray, SShotRecord* shot, SCollHit* hit, CCollShotTarget** target) {
    CCollShotTarget* found = nullptr;
    const int picked = CCollShot::PickRay(ray, shot, hit, &found);
    if (target) *target = found;
    return picked ? 1 : 0;
}

int32_t CZp::PickAlongRaySelf(const SCollRay* ray, SCollHit* hit, CCollShotTarget** target) {
    SShotRecord shot;
    MakeShotRecord(&shot);
    return PickAlongRay(ray, &shot, hit, target);
}

int32_t CZp::FireAt(int32_t x, int32_t y, int32_t attachment) {
    SShotRecord shot;
    MakeShotRecord(&shot);
    SCollHit hit;
    CCollShotTarget* target = nullptr;
    if (!PickAtScreenPoint(x, y, &shot, &hit, &target) || !target) return 0;
    // The muzzle point comes from the firing attachment; without one it
    // keeps its last value and the shot still lands.
    if (CZpAttach* gun = GetAttachment(attachment)) {
        const xgMatrix* muzzle = gun->GetMatrix();
        m_MuzzlePosition = xgVec3{muzzle->m[12], muzzle->m[13], muzzle->m[14], 1.0f};
    }
    CCollShot::NotifyHit(target, &shot, &hit);
    SetShotHit(&hit.point, target);
    return 1;
}

void CZp::SpawnShotLine(int32_t attachment) {
    // A trail from the attachment's muzzle to the hit point, under the
    // manager's root so that it outlives a fighter that leaves.
    CZpAttach* gun = GetAttachment(attachment);
    if (!gun) return;
    const SLineEffectParam line{&m_HitPosition.x, &gun->GetMatrix()->m[12], kShotLineItem, kShotLineKind};
    TLineEffectTask::Create(CCharaMgr::GetRootTask(), &line);
}

void CZp::GetAimRay(xgVec3* origin, xgVec3* direction) {
    const SZpInput* in = m_Ctrl ? m_Ctrl->GetInput() : &m_Input;
    XgCamera* camera = ViewCamera(GetPlayerNo());
    if (!camera) {
        *origin = xgVec3{0, 0, 0, 1};
        *direction = xgVec3{0, 0, 1, 1};
        return;
    }
    ScreenToRay(direction, origin, float(in->x), float(in->y), camera);
}

int32_t CZp::SetShotHit(const xgVec3* point, CCollShotTarget* target) {
    m_ShotHit = 1;
    m_HitPosition = *point;
    ++m_ShotsFired;
    const int32_t counted = IsCountedTarget(target);
    if (counted) ++m_ShotHits;
    return counted;
}

int32_t CZp::IsCountedTarget(CCollShotTarget* target) {
    if (!target) return 0;
    const uint32_t key = target->GetKey();
    if (CCharaMgr::FindZpByHitBody(int32_t(key))) return 1;
    // A stage object answers for itself. What a shot picks is one of its
    // colliders, whose key is the collider's own, so the owner of the part
    // is asked when no gimmick has the key itself.
    CGimBase* gimmick = CGimMgr::FindByKey(key);
    if (!gimmick) gimmick = CGimMgr::FindOwnerOfPart(key);
    return gimmick ? gimmick->IsShotTarget() : 0;
}

float CZp::GetHitRatio() const {
    if (m_ShotsFired == 0 || m_ShotHits == 0) return 0.0f;
    return float(m_ShotHits) / float(m_ShotsFired);
}
