// The fighter at its base: whether a pedal makes it leave the base (a side
// step, a move back or on along the chain, a jump or a slide), which side
// it leans out on, and putting it down at its current base.
#include "framework/ko_print.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_ctrl.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// A pedal toward the current base brings the fighter back only from farther
// than this from its stand point.
constexpr float kBackToStand = 20.0f;

constexpr int32_t kActionMoveCurrent = 1;
constexpr int32_t kActionMoveNext = 3;
constexpr int32_t kActionSlideStart = 16;
constexpr int32_t kActionJumpAttack = 24;
constexpr int32_t kActionJumpDefense = 25;
constexpr int32_t kActionSideStep = 29;
constexpr int32_t kActionSideStepMove = 30;

// A base's stand point, else its hide point; false without either.
bool StandPointOf(CGimBase* base, xgVec3* out) {
    const xgVec3* p = base->GetStandPoint();
    if (!p) p = base->GetHidePoint();
    if (!p) return false;
    *out = xgVec3{p->x, p->y, p->z, 1.0f};
    return true;
}

int32_t HideTypeOf(CGimBase* base) { return base ? base->GetHideType() : -1; }

}  // namespace

int32_t CZp::CanAttack() const { return m_Aiming && GetAmmo() >= 1 && !IsInReloadStart() ? 1 : 0; }

int32_t CZp::ChooseCoverSide() {
    if (m_AimRegion == 1) return 1;
    if (m_AimRegion == 0) return 0;
    CGimBase* base = GetBase();
    const xgVec3* target = m_Ctrl ? m_Ctrl->GetTarget() : nullptr;
    // Without a base or a target there is nothing to compare: the side stays.
    if (!base || !base->GetHidePoint() || !target) return m_CoverSide;
    xgVec3 at;
    CalcPosition(&at);
    const int32_t diff = AngleToTarget(&at, target) - AngleToTarget(&at, base->GetHidePoint());
    return (diff & 0x8000) == 0 ? 1 : 0;
}

int32_t CZp::SideFromBase() {
    if (CGimBase* base = GetBase()) {
        xgVec3 at;
        CalcPosition(&at);
        m_CoverSide = (base->GetRelativeAngle(&at) & 0x8000) == 0 ? 1 : 0;
    }
    return m_CoverSide;
}

int32_t CZp::IsLowCoverPair() {
    CGimBase* base = GetBase();
    if (!base || base->GetHideType() != 17) return 0;
    return HideTypeOf(GetNeighbourBase(base, m_CoverSide, 1)) == 17 ? 1 : 0;
}

int32_t CZp::CheckBaseChange() {
    if (!CanChangeBase()) return 0;
    // A base that has gone leaves no neighbours: only the walk from the
    // fighter's position can still find one.
    CGimBase* current = GetBase();
    const int32_t d = m_PedalHeld != 2 ? m_PedalHeld : m_PedalPressed;
    if (d != 2) {
        const int32_t type = HideTypeOf(GetNeighbourBase(current, d, 1));
        if (type == 15 || type == 16) {
            m_CoverSide = d;
            RequestAction(type == 15 ? kActionSideStep : kActionSideStepMove);
            return 1;
        }
    }
    const int32_t p = m_PedalPressed;
    if (p == 2) return 0;
    CGimBase* toward = FindBaseToward(p);
    xgVec3 stand;
    if (toward && toward->GetHideId() == m_CurrentBaseId && StandPointOf(toward, &stand)) {
        // The fighter itself, not its stored stand position (which is that
        // stand point snapped, so never far from it), is what has strayed.
        xgVec3 at;
        CalcPosition(&at);
        if (DistanceXZ(&at, &stand) > kBackToStand) {
            RequestAction(kActionMoveCurrent);
            return 1;
        }
    }
    if (GetNeighbourBase(current, p, 1)) {
        m_CoverSide = p;
        RequestAction(kActionMoveNext);
        return 1;
    }
    return 0;
}

int32_t CZp::CheckJumpToNextBase() {
    const int32_t d = m_PedalDouble;
    if (d == 2 || d != m_CoverSide || !FindBaseToward(d)) return 0;
    m_CoverSide = d;
    CGimBase* current = GetBase();
    if (HideTypeOf(current) == 20 && HideTypeOf(GetNeighbourBase(current, m_CoverSide, 1)) == 20) {
        RequestAction(kActionSlideStart);
        return 1;
    }
    RequestAction(m_Aiming == 1 ? kActionJumpAttack : kActionJumpDefense);
    return 1;
}

int32_t CZp::BaseFacing(CGimBase* base) {
    const xgVec3* stand = base->GetStandPoint();
    const xgVec3* hide = base->GetHidePoint();
    if (!stand || !hide) return base->GetFacingAngle() & 0xFFFF;
    int32_t yaw = AngleToTarget(stand, hide);
    if (CGimHideBase::IsHideGroupA(base) && IsSideTurnCover() == 1) yaw = (yaw - 0x8000) & 0xFFFF;
    return yaw;
}

void CZp::SetBaseStandPosition(const xgVec3* world) {
    ToBaseFloorSpace(&m_BaseStandPosition, world);
    m_BaseStandPosition.w = 1.0f;
}

xgVec3 CZp::GetBaseStandWorld() const {
    xgVec3 world;
    xgMatrixTransformPoint(&world, CCharaMgr::GetBaseMatrix(m_FloorIndex), &m_BaseStandPosition);
    world.w = 1.0f;
    return world;
}

void CZp::SetLocalTransform(const xgMatrix* world) {
    if (!world) return;
    xgMatrix inverse, local;
    if (!xggldMatInverse(inverse.m, CCharaMgr::GetBaseMatrix(m_FloorIndex)->m)) xgMatrixIdentity(&inverse);
    xggldMatMultiply(local.m, inverse.m, world->m);
    m_Mover.SetMatrix(&local);
}

void CZp::SetBase(int32_t id) {
    if (!m_BaseTracking) return;
    TakeBase(id);
}

void CZp::TakeBase(int32_t id) {
    m_CurrentBaseId = id;
    // An id that names no base keeps the last record and stand position.
    CGimBase* base = GetBase();
    xgVec3 p;
    if (!base || !StandPointOf(base, &p)) return;
    MakeStandRecord(&m_Stand, base);
    FillBasePoint(&m_BasePoint, base);
    m_BaseYaw = BaseFacing(base);
    SnapStandPoint(&p, m_BaseYaw, m_BaseTurnMode);
    SetBaseStandPosition(&p);
}

void CZp::FillBasePoint(SBasePoint* out, CGimBase* base) {
    if (!out || !base) return;
    xgVec3 stand;
    if (!StandPointOf(base, &stand)) return;
    const xgVec3* hide = base->GetHidePoint();
    const xgVec3 hidePoint = hide ? xgVec3{hide->x, hide->y, hide->z, 1.0f} : stand;
    out->hideType = base->GetHideType();
    ToBaseFloorSpace(&out->point, &stand);
    out->point.w = 1.0f;
    ToBaseFloorSpace(&out->hidePoint, &hidePoint);
    out->hidePoint.w = 1.0f;
    out->radius = base->GetRadius();
    out->kind = base->GetSlotNo();
}

int32_t CZp::TestBasePoint(const xgVec3* destination) {
    if (!destination || m_BasePoint.radius <= 0.0f) return 0;
    xgVec3 point;
    xgMatrixTransformPoint(&point, CCharaMgr::GetBaseMatrix(m_FloorIndex), &m_BasePoint.point);
    const float dx = destination->x - point.x, dz = destination->z - point.z;
    return dx * dx + dz * dz < m_BasePoint.radius * m_BasePoint.radius ? 1 : 0;
}

void CZp::RefreshBase() { SetBase(m_CurrentBaseId); }

void CZp::PlaceAtBase() {
    ResetChannelCombine();
    CGimBase* base = GetBase();
    xgVec3 p;
    // Without its base the fighter stays where it is.
    if (!base || !StandPointOf(base, &p)) return;
    m_BaseTurnMode = CGimHideBase::IsHideGroupB(base) ? 1 : 0;
    MakeStandRecord(&m_Stand, base);
    FillBasePoint(&m_BasePoint, base);
    m_BaseYaw = BaseFacing(base);
    const int32_t angles[4] = {0, m_BaseYaw, 0, 0};
    m_Mover.SetAngles(angles);
    SnapStandPoint(&p, m_BaseYaw, m_BaseTurnMode);
    SetPosition(&p);
    SetBaseStandPosition(&p);
    ResetRoute();
}

void CZp::RequestBaseRestart() {
    ResetChannelCombine();
    m_GravityEnable = 0;
    m_MoveTargetRequest = 0;
    m_BaseTracking = 0;
    m_GuardEnable = 0;
    CGimBase* base = GetBase();
    xgVec3 p;
    if (base && StandPointOf(base, &p)) {
        m_BaseTurnMode = CGimHideBase::IsHideGroupB(base) ? 1 : 0;
        SetPosition(&p);
        SetBaseStandPosition(&p);
    }
    RequestStates(ZP_ST_BASE_START);
}
