// The fighter at its covers: the bases of its slot's chain, the stand
// record of the cover it goes to, where it stands there and which way it
// faces (the stand pose), the move path to a stand point and the jump path
// between covers, two cover geometry tests and the cover motions by hide
// group.
#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_ctrl.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "game/stage/gim_mgr.h"
#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Fighters stand against the background (group 1) and the gimmicks (group 2).
constexpr uint32_t kStageGroups = 3;
constexpr uint32_t kFloorProbeFlags = 17;
// A path point within this of a stand point counts as at it.
constexpr float kNearStand = 10.0f;
constexpr float kDegreesToAngle = 182.04445f;
constexpr float kJumpExtension = 10.0f;
constexpr int32_t kJumpSpeedWord = 10;

int32_t Yaw(float x, float z) { return xgAtan2(x, z); }

// Where a fighter stands at a base: its stand point, else its hide point.
xgVec3 PoseOf(CGimBase* base) {
    const xgVec3* p = base->GetStandPoint();
    xgVec3 out = p ? *p : *base->GetHidePoint();
    out.w = 1.0f;
    return out;
}

// The horizontal unit vector at a 16-bit yaw.
xgVec3 YawVector(int32_t yaw) { return xgVec3{xgSin(yaw), 0.0f, xgCos(yaw), 0.0f}; }

float Dot3(const xgVec3& a, const xgVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The horizontal unit vector from a to b; zero when they coincide there.
xgVec3 FlatDirection(const xgVec3& a, const xgVec3& b) {
    xgVec3 d{b.x - a.x, 0.0f, b.z - a.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    if (length > 0.0f) {
        d.x /= length;
        d.z /= length;
    }
    return d;
}

}  // namespace

// --- Bases of the slot list ---------------------------------------------------------

CGimBase* CZp::FindBase(int32_t id) { return CGimMgr::FindInList(GetSlotNo(), id); }

CGimBase* CZp::GetBase() { return FindBase(m_CurrentBaseId); }

int32_t CZp::GetOppositeSide(int32_t side) {
    if (side == 0) return 1;
    return side == 1 ? 0 : 2;
}

float CZp::GetSideSign() const {
    if (m_CoverSide == 0) return -1.0f;
    return m_CoverSide == 1 ? 1.0f : 0.0f;
}

CGimBase* CZp::GetNeighbourBase(CGimBase* base, int32_t direction, int32_t flag) {
    if (!base) return nullptr;
    if (direction == 0) return base->FindNextHide(flag);
    if (direction == 1) return base->FindPrevHide(flag);
    return nullptr;
}

CGimBase* CZp::FindBaseToward(const xgVec3* point, int32_t side) {
    CGimBase* base = CGimMgr::FindNearestInList(GetSlotNo(), point);
    if (!base || side == 2) return base;
    if (side != 0 && side != 1) return nullptr;
    // Toward the next bases until the point lies on a base's side 0 (its
    // relative angle has bit 15 set); toward the previous ones until side 1.
    // Each step goes to a strictly larger (smaller) hide id, so the walk ends.
    while (base) {
        const bool bit15 = (base->GetRelativeAngle(point) & 0x8000) != 0;
        if (side == 0 ? bit15 : !bit15) return base;
        base = GetNeighbourBase(base, side, 1);
    }
    return nullptr;
}

CGimBase* CZp::FindBaseToward(int32_t direction) {
    xgVec3 p;
    CalcPosition(&p);
    return FindBaseToward(&p, direction);
}

CGimBase* CZp::FindBaseNear(const xgVec3* point, int32_t side) {
    if (side == 0 || side == 1) {
        if (CGimBase* base = FindBaseToward(side)) return base;
    }
    return CGimMgr::FindNearestInList(GetSlotNo(), point);
}

CGimBase* CZp::FindNearestBase(int32_t kind) {
    xgVec3 p;
    CalcPosition(&p);
    return FindBaseNear(&p, kind);
}

// --- Stand record and stand space ---------------------------------------------------

void CZp::ToStandSpace(xgVec3* out, const xgVec3* world) {
    xgMatrix inverse;
    if (!xggldMatInverse(inverse.m, CCharaMgr::GetBaseMatrix(m_FloorWord)->m)) xgMatrixIdentity(&inverse);
    xgVec3 p{world->x, world->y, world->z, 1.0f};
    xgMatrixTransformPoint(out, &inverse, &p);
    out->w = world->w;
}

void CZp::ToWorld(xgVec3* out, const xgVec3* stand) {
    xgVec3 p{stand->x, stand->y, stand->z, 1.0f};
    xgMatrixTransformPoint(out, CCharaMgr::GetBaseMatrix(m_FloorWord), &p);
    out->w = stand->w;
}

void CZp::MakeStandRecord(SZpStand* out, CGimBase* gimmick) {
    if (!out || !gimmick) return;
    out->hideType = gimmick->GetHideType();
    const xgVec3 zero{0.0f, 0.0f, 0.0f, 1.0f};
    const xgVec3* stand = gimmick->GetStandPoint();
    ToStandSpace(&out->standPoint, stand ? stand : &zero);
    const xgVec3* hide = gimmick->GetHidePoint();
    ToStandSpace(&out->hidePoint, hide ? hide : &zero);
    out->standPoint.w = out->hidePoint.w = 1.0f;
    out->radius = gimmick->GetRadius();
    out->param180 = gimmick->GetParam180();
}

void CZp::SetStandRecord(const SZpStand* record) {
    if (record) m_Stand = *record;
}

// --- Stand poses ----------------------------------------------------------------------

void CZp::AdjustPose(xgVec3* point, int32_t yaw, int32_t pair) {
    const SZpTurnParam* param = GetTurnParams(pair);
    if (!param) return;
    // Onto the floor, lifted along its normal; without a floor, height 0.
    xgVec3 p = *point, normal{0.0f, 1.0f, 0.0f, 0.0f};
    if (!CCollStage::FindFloor(point, &p, &normal, kFloorProbeFlags)) {
        p = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
        normal = xgVec3{0.0f, 1.0f, 0.0f, 0.0f};
    }
    p.x += normal.x * param->lift;
    p.y += normal.y * param->lift;
    p.z += normal.z * param->lift;
    const float lifted = p.y;
    // Out of the walls around: five rays of the clearance's length, an
    // eighth of a turn apart about the facing.
    for (int32_t i = -2; i <= 2; ++i) {
        const xgVec3 d = YawVector(yaw + i * 8192);
        const SCollSegment segment{{p.x, p.y, p.z, 1.0f},
                                   {p.x + d.x * param->clearance, p.y, p.z + d.z * param->clearance, 1.0f}};
        SCollHit hit;
        xgVec3 n;
        if (!CCollStage::RayCast(kStageGroups, &segment, &hit) || !AcceptSurface(hit, &n)) continue;
        const float depth = (segment.end.x - hit.point.x) * n.x + (segment.end.y - hit.point.y) * n.y +
                            (segment.end.z - hit.point.z) * n.z;
        p.x -= n.x * depth;
        p.y -= n.y * depth;
        p.z -= n.z * depth;
    }
    // The lifted height stays; the walls move the point sideways only.
    point->x = p.x;
    point->y = lifted;
    point->z = p.z;
}

void CZp::CalcStandPose(const SZpStand* r, xgVec3* point, int32_t* angle) {
    const int32_t type = r->hideType;
    xgVec3 p = r->standPoint;
    int32_t a = Yaw(r->hidePoint.x - r->standPoint.x, r->hidePoint.z - r->standPoint.z);
    const xgVec3* target = m_Ctrl ? m_Ctrl->GetTarget() : nullptr;
    if (!CGimHideBase::IsHideGroupH(type) && target) {
        // Behind the cover as seen from the target, as far from the hide
        // point as the stand point is, facing the target.
        xgVec3 t;
        ToStandSpace(&t, target);
        const xgVec3 d = FlatDirection(r->hidePoint, t);
        const float distance = DistanceXZ(&r->hidePoint, &r->standPoint);
        p = xgVec3{r->hidePoint.x - d.x * distance, r->standPoint.y, r->hidePoint.z - d.z * distance, 1.0f};
        a = Yaw(d.x, d.z);
    }
    if (CGimHideBase::IsHideGroupB(type) && CGimHideBase::IsHideGroupC(type)) {
        // Onto the cover's side line, facing along it.
        const int32_t yaw = Yaw(r->hidePoint.x - r->standPoint.x, r->hidePoint.z - r->standPoint.z) + 0x4000;
        const xgVec3 k = YawVector(yaw);
        const xgVec3 rel{p.x - r->hidePoint.x, p.y - r->hidePoint.y, p.z - r->hidePoint.z, 0.0f};
        const float along = Dot3(k, rel);
        p = xgVec3{r->hidePoint.x + k.x * along, r->hidePoint.y + k.y * along, r->hidePoint.z + k.z * along, 1.0f};
        a = Yaw(k.x, k.z);
    }
    if (CGimHideBase::IsHideGroupA(type) && IsSideTurnCover()) a = (a - 0x8000) & 0xFFFF;
    if (CGimHideBase::IsHideGroupB(type)) {
        SMotionPlay play{};
        if (const SMotionRef* motion = GetBaseMotionB(); motion && m_Model.MakeMotionPlay(&play, *motion))
            a += play.yawSum;
    }
    ToWorld(point, &p);
    point->w = 1.0f;
    AdjustPose(point, a, CGimHideBase::IsHideGroupB(type) ? 1 : 0);
    *angle = a;
}

void CZp::CalcStandPoseOnSide(const SZpStand* r, int32_t side, xgVec3* point, int32_t* angle) {
    const int32_t type = r->hideType;
    if (CGimHideBase::IsHideGroupE(type)) side = 0;
    if (CGimHideBase::IsHideGroupF(type)) side = 1;
    const float sign = side == 0 ? -1.0f : (side == 1 ? 1.0f : 0.0f);
    const int32_t facing = Yaw(r->hidePoint.x - r->standPoint.x, r->hidePoint.z - r->standPoint.z);
    xgVec3 p;
    if (CGimHideBase::IsHideGroupD(type)) {
        const xgVec3 d = YawVector(facing + int32_t(sign * 0x4000));
        p = xgVec3{r->standPoint.x + d.x * r->radius, r->standPoint.y, r->standPoint.z + d.z * r->radius, 1.0f};
        ToWorld(point, &p);
    } else if (CGimHideBase::IsHideGroupC(type)) {
        // (-10 x sign, 0, 0) in the frame that faces the hide point.
        const xgVec3 right = YawVector(facing + 0x4000);
        const float x = -10.0f * sign;
        p = xgVec3{r->standPoint.x + right.x * x, r->standPoint.y, r->standPoint.z + right.z * x, 1.0f};
        ToWorld(point, &p);
    } else {
        GetMoveTarget(point);
    }
    point->w = 1.0f;
    *angle = m_Ctrl ? m_Ctrl->GetAimAngles()[1] : m_Mover.GetYaw();
    AdjustPose(point, *angle, 0);
}

void CZp::UpdateStandPose() {
    xgVec3 p;
    int32_t a = 0;
    CalcStandPose(&m_Stand, &p, &a);
    SetMoveTarget(&p);
    m_StandAngle = a;
}

void CZp::SetTargetBase(int32_t hideId) {
    if (!m_StandTargetEnable) return;
    m_TargetHideId = hideId;
    // Without a base the stand record stays as it was.
    if (CGimBase* base = GetBase()) MakeStandRecord(&m_Stand, base);
    UpdateStandPose();
}

void CZp::SetMoveTarget(const xgVec3* world) {
    ToBaseFloorSpace(&m_MoveTarget, world);
    m_MoveTarget.w = 1.0f;
}

void CZp::GetMoveTarget(xgVec3* out) {
    xgMatrixTransformPoint(out, CCharaMgr::GetBaseMatrix(m_FloorIndex), &m_MoveTarget);
    out->w = 1.0f;
}

// --- Move paths ---------------------------------------------------------------------

void CZp::ClearPath() {
    m_Path.count = 0;
    std::memset(m_Path.points, 0, sizeof m_Path.points);
    m_Path.closed = 1;
}

void CZp::SetPathMotion(int32_t speed, int32_t turnAngle, int32_t side, int32_t attack) {
    m_Path.speed = speed;
    m_Path.turnAngle = turnAngle;
    m_Path.side = side;
    m_Path.attack = attack;
}

void CZp::LiftToPath(xgVec3* point) {
    xgVec3 floor, normal{0.0f, 1.0f, 0.0f, 0.0f};
    if (!CCollStage::FindFloor(point, &floor, &normal, kFloorProbeFlags)) return;
    point->x += normal.x * m_Path.height;
    point->y += normal.y * m_Path.height;
    point->z += normal.z * m_Path.height;
}

void CZp::AddPathPoint(const xgVec3* point) {
    if (m_Path.count >= ZP_PATH_CAPACITY) {
        KoPrintWarningOnce(&m_ToldPathFull, "fighter path: more than %d points; the rest are dropped\n",
                           ZP_PATH_CAPACITY);
        return;
    }
    xgVec3 p = *point;
    LiftToPath(&p);
    m_Path.points[m_Path.count++] = SZpPathPoint{p, 2, 1};
}

void CZp::AddPathExtension(float distance) {
    if (m_Path.count < 2 || m_Path.count >= ZP_PATH_CAPACITY) return;
    const xgVec3& a = m_Path.points[m_Path.count - 2].point;
    const xgVec3& b = m_Path.points[m_Path.count - 1].point;
    // From b, the segment's length plus the distance along a -> b.
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    xgVec3 p;
    VecAlong(&p, &a, &b, length + distance);
    p.w = b.w;
    m_Path.points[m_Path.count] = m_Path.points[m_Path.count - 1];
    m_Path.points[m_Path.count++].point = p;
}

void CZp::FinishPath() {
    // The filled points go to the mover as they are: the route planner's
    // detours and offsets are for the runs between bases, not these paths.
    for (int32_t i = 0; i < m_Path.count; ++i) m_Path.list[i] = m_Path.points[i].point;
    m_Path.listed = SZpPointList{m_Path.count, 0, m_Path.list};
}

const SZpPointList* CZp::GetPathPoints() const { return &m_Path.listed; }

void CZp::MoveToStandPoint(int32_t flag) {
    xgVec3 p;
    int32_t a = 0;
    CalcStandPoseOnSide(&m_Stand, m_CoverSide, &p, &a);
    const int32_t* csd = GetCsdRecord();
    ClearPath();
    SetPathMotion(int32_t(CsdFloat(csd, CSD_ROUTE_SPEED)), int32_t(CsdFloat(csd, CSD_ROUTE_TURN) * kDegreesToAngle),
                  m_CoverSide, 0);
    xgVec3 position;
    CalcPosition(&position);
    AddPathPoint(&position);
    xgVec3 stand;
    ToWorld(&stand, &m_Stand.standPoint);
    AddPathPoint(&stand);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
    m_Mover.FollowPathByProgress();
    CalcStandPoseOnSide(&m_Stand, m_CoverSide, &p, &a);
    CGimBase* base = GetBase();
    if (flag == 0 && base && CGimHideBase::IsHideGroupA(base) && IsSideTurnCover())
        m_Mover.TurnToYaw(a, m_CoverSide, 3, 0);
    else
        m_Mover.TurnToYaw(a, 2, 3, 0);
}

void CZp::CalcJumpLanding(float rootDistance, xgVec3* landing) {
    xgVec3 p;
    CalcPosition(&p);
    *landing = p;
    CGimBase* a = FindNearestBase(m_CoverSide);
    CGimBase* b = FindNearestBase(GetOppositeSide(m_CoverSide));
    if (!a) return;
    const xgVec3 ap = PoseOf(a);
    xgVec3 d;
    if (!b || a == b) {
        d = YawVector(a->GetFacingAngle() + int32_t(GetSideSign() * 0x4000));
    } else {
        const xgVec3 bp = PoseOf(b);
        d = xgVec3{ap.x - bp.x, ap.y - bp.y, ap.z - bp.z, 0.0f};
        const float length = std::sqrt(Dot3(d, d));
        if (length > 0.0f) d = xgVec3{d.x / length, d.y / length, d.z / length, 0.0f};
    }
    const xgVec3 rel{p.x - ap.x, p.y - ap.y, p.z - ap.z, 0.0f};
    const float reach = rootDistance + Dot3(rel, d);
    *landing = xgVec3{ap.x + d.x * reach, ap.y + d.y * reach, ap.z + d.z * reach, 1.0f};
    // Where the chain has a cover on that side the jump lands there;
    // otherwise a wall in the way ends it.
    if (GetNeighbourBase(a, m_CoverSide, 1)) return;
    const SCollSegment segment{p, *landing};
    SCollHit hit;
    xgVec3 n;
    if (CCollStage::RayCast(kStageGroups, &segment, &hit) && AcceptSurface(hit, &n)) {
        *landing = hit.point;
        landing->w = 1.0f;
    }
}

void CZp::BuildJumpPath(const SMotionRef& motion, int32_t attack) {
    xgVec3 p, landing;
    CalcPosition(&p);
    SMotionPlay play{};
    CalcJumpLanding(m_Model.MakeMotionPlay(&play, motion) ? play.pathLength : 0.0f, &landing);
    ClearPath();
    SetPathMotion(kJumpSpeedWord, int32_t(CsdFloat(GetCsdRecord(), CSD_JUMP_TURN) * kDegreesToAngle), m_CoverSide,
                  attack);
    AddPathPoint(&p);
    AddPathPoint(&landing);
    xgVec3 target;
    GetMoveTarget(&target);
    if (PointDistance(&p, &target) > PointDistance(&p, &landing)) AddPathPoint(&target);
    FinishPath();
    AddPathExtension(kJumpExtension);
    FinishPath();
    m_Mover.BuildPath(GetPathPoints(), 1);
}

// --- Cover geometry tests --------------------------------------------------------------

int32_t CZp::IsPathCrossing(const SZpStand* r, const xgVec3* a, const xgVec3* b) {
    if (PointDistance(a, &r->standPoint) < kNearStand || PointDistance(b, &r->standPoint) < kNearStand) return 0;
    const int32_t sa = CGimHideBase::GetSignedAngle(a, &r->standPoint, &r->hidePoint);
    const int32_t sb = CGimHideBase::GetSignedAngle(b, &r->standPoint, &r->hidePoint);
    return (sa < 0) != (sb < 0) ? 1 : 0;
}

int32_t CZp::IsNearGround(const SZpStand* r, const xgVec3* point) {
    xgVec3 stand;
    ToWorld(&stand, &r->standPoint);
    const SCollSegment segment{{stand.x, stand.y, stand.z, 1.0f}, {stand.x, stand.y - 10000.0f, stand.z, 1.0f}};
    SCollHit hit;
    xgVec3 n;
    if (CCollStage::RayCast(kStageGroups, &segment, &hit) && AcceptSurface(hit, &n)) stand = hit.point;
    return PointDistance(&stand, point) < kNearStand ? 1 : 0;
}

// --- Cover motions by hide group ---------------------------------------------------------

int32_t CZp::GetAppearMotion(SMotionRef* out) {
    const int32_t type = GetBase() ? GetBase()->GetHideType() : m_Stand.hideType;
    const SMotionRef* motion;
    int32_t gun;
    if (!CGimHideBase::IsHideGroupB(type)) {
        motion = GetAppearMotionA();
        gun = 11;
    } else if (CGimHideBase::IsHideGroupC(type)) {
        motion = GetAppearMotionSide();
        gun = m_CoverSide == 1 ? 8 : 9;
    } else if (CGimHideBase::IsHideGroupD(type)) {
        motion = GetAppearMotionC();
        gun = 10;
    } else {
        motion = GetAppearMotionB();
        gun = 0;
    }
    if (out && motion) *out = *motion;
    return gun;  // the caller plays it on its gun attachments
}

const SMotionRef* CZp::GetHideMotion() {
    const int32_t type = GetBase() ? GetBase()->GetHideType() : m_Stand.hideType;
    if (!CGimHideBase::IsHideGroupB(type)) return GetHideMotionA();
    if (CGimHideBase::IsHideGroupD(type)) return GetHideMotionC();
    if (CGimHideBase::IsHideGroupC(type)) return GetHideMotionSide();
    return GetHideMotionB();
}

const SMotionRef* CZp::GetHideMoveMotion(int32_t stance) {
    const int32_t type = GetBase() ? GetBase()->GetHideType() : m_Stand.hideType;
    if (!CGimHideBase::IsHideGroupB(type)) return GetHideMoveMotionA();
    return stance == 1 ? GetHideMoveMotionSide() : GetHideMoveMotionB();
}

const SZpMotionPhases* CZp::GetKnockMotions(int32_t knockKind) {
    return knockKind == 3 ? GetKnockMotionsB() : GetKnockMotionsA();
}
