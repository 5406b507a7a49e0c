// The fighter's route between bases: the raw route along its chain of
// bases, detours around the stage's walls, the sideways offset of an
// attacking run, and the frame step that hands the route to the mover and
// picks the point the fighter runs toward.
#include "game/fighter/zp_route.h"

#include <cmath>

#include "framework/ko_print.h"
#include "game/collision/coll_area.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_hide_base.h"
#include "graphics/xg_math.h"

namespace {

// Routes avoid the background (group 1) and the gimmicks (group 2).
constexpr uint32_t kStageGroups = 3;
// Segments shorter than this are not tested.
constexpr float kShortSegment = 0.001f;
// Detours on surfaces facing up this much, or inside these areas, are not
// shifted sideways.
constexpr float kUpwardNormal = 0.5f;
constexpr int32_t kAreaNoShiftA = 100;
constexpr int32_t kAreaNoShiftB = 101;
// An attacking run starts its offset with a lead-in point only on a first
// segment longer than this.
constexpr float kLeadInSegment = 10.0f;
// Directions are normalised only when longer than this.
constexpr float kShortDirection = 0.01f;
// The catch-up's step along the path and how far ahead the fighter steers.
constexpr float kSteerStep = 15.0f;
constexpr float kDegreesToAngle = 182.04445f;
constexpr int32_t kQuarterTurn = 16384;

float SideSign(int32_t side) {
    if (side == 0) return -1.0f;
    return side == 1 ? 1.0f : 0.0f;
}

int32_t OtherSide(int32_t side) {
    if (side == 0) return 1;
    return side == 1 ? 0 : 2;
}

xgVec3 TurnY(const xgVec3& v, int32_t angle) {
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixRotateY(&m, &m, angle);
    xgVec3 out;
    xgMatrixTransformVector(&out, &m, &v);
    out.w = 0.0f;
    return out;
}

xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return xgVec3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

float Length(const xgVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// a + s x v as a point.
xgVec3 Along(const xgVec3& a, const xgVec3& v, float s) {
    return xgVec3{a.x + v.x * s, a.y + v.y * s, a.z + v.z * s, 1.0f};
}

// The direction from a to b, of unit length unless it is very short.
xgVec3 Direction(const xgVec3& a, const xgVec3& b) {
    xgVec3 d = Sub(b, a);
    const float length = Length(d);
    if (length > kShortDirection) d = xgVec3{d.x / length, d.y / length, d.z / length, 0.0f};
    return d;
}

// Where a run passes a base: where the fighter stands at it, else its hide
// point.
bool ApproachPoint(CGimBase* base, xgVec3* out) {
    const xgVec3* p = base->GetStandPoint();
    if (!p) p = base->GetHidePoint();
    if (!p) return false;
    *out = xgVec3{p->x, p->y, p->z, 1.0f};
    return true;
}

// A hide base's slot list is its hide kind.
int32_t HideKindOf(CGimBase* base) { return base ? base->GetSlotNo() : 0; }

int32_t GroupGOf(CGimBase* base) { return base && CGimHideBase::IsHideGroupG(base) ? 1 : 0; }

}  // namespace

// --- The planner ----------------------------------------------------------------------

void CZpRoute::Reset(int32_t coverSide, float offsetDistance, float turnDegrees, int32_t attack, int32_t retry) {
    m_Raw.count = 0;
    m_CoverSide = coverSide;
    m_OffsetDistance = offsetDistance;
    m_TurnAngle = int32_t(kDegreesToAngle * turnDegrees);
    m_Attack = attack;
    m_Retry = retry;
    m_Mode = 0;
}

void CZpRoute::SetMode(int32_t mode) {
    m_Raw.count = 0;
    m_Mode = mode;
}

bool CZpRoute::AddWaypoint(const xgVec3* point, int32_t kindCode, int32_t value) {
    int32_t kind = 2;
    if (m_Mode == 0 && kindCode == 1) kind = 0;
    if (m_Mode == 0 && kindCode == 2) kind = 1;
    // A chain longer than the list: the run goes as far as the list reaches.
    if (m_Raw.Append(SZpWaypoint{xgVec3{point->x, point->y, point->z, 1.0f}, kind, value})) return true;
    KoPrintWarningOnce(&m_ToldRawFull, "fighter route: more than %d waypoints; the rest are refused\n", kRouteCapacity);
    return false;
}

int32_t CZpRoute::Plan() {
    if (m_Raw.count == 0) {
        // Nothing to plan: no stale route may reach the mover either.
        m_Detoured.count = m_Smoothed.count = m_Offset.count = 0;
        return 0;
    }
    if (m_Mode == 1) {
        m_Detoured = m_Raw;
        Smooth();
        Offset(m_CoverSide);
        return 0;
    }
    if (!Detour(m_CoverSide) && m_Retry == 1) {
        m_SavedDetoured = m_Detoured;
        const int32_t other = OtherSide(m_CoverSide);
        if (Detour(other)) {
            Smooth();
            Offset(other);
            return 1;
        }
        m_Detoured = m_SavedDetoured;
    }
    Smooth();
    Offset(m_CoverSide);
    return 0;
}

bool CZpRoute::Detour(int32_t side) {
    m_Detoured.count = 0;
    m_Detoured.Append(m_Raw.items[0]);
    bool fits = true;
    for (int32_t i = 1; i < m_Raw.count; ++i) {
        const SZpWaypoint& w = m_Raw.items[i];
        const int32_t remaining = m_Raw.count - i;  // w and those after it
        // Every detour adds a point, so the list's capacity ends the loop.
        for (;;) {
            const SCollSegment segment{m_Detoured.Last().point, w.point};
            SCollHit hit;
            xgVec3 n;
            if (Length(Sub(segment.end, segment.start)) < kShortSegment ||
                !CCollStage::RayCast(kStageGroups, &segment, &hit) || !m_Owner->AcceptSurface(hit, &n)) {
                m_Detoured.Append(w);
                break;
            }
            // A detour must leave room beyond the raw waypoints still to come.
            if (m_Detoured.count + 1 + remaining >= kRouteCapacity) {
                fits = false;
                m_Detoured.Append(w);
                break;
            }
            xgVec3 d;
            DetourPoint(hit, n, w.kind, side, &d);
            m_Detoured.Append(SZpWaypoint{d, w.kind, 0});
        }
    }
    return fits;
}

void CZpRoute::DetourPoint(const SCollHit& hit, const xgVec3& n, int32_t kind, int32_t side, xgVec3* out) {
    const xgVec3 h{hit.point.x, hit.point.y, hit.point.z, 1.0f};
    *out = Along(h, n, kDetourDistance);
    m_AreaCodes.Clear();
    CCollArea::Test(&h, &m_AreaCodes);
    for (uint32_t i = 0; i < m_AreaCodes.Count(); ++i)
        if (m_AreaCodes[i] == kAreaNoShiftA || m_AreaCodes[i] == kAreaNoShiftB) return;
    if (n.y >= kUpwardNormal) return;
    const float s = kind == 0 ? -1.0f : (kind == 1 ? 1.0f : SideSign(side));
    const xgVec3 sideways = TurnY(n, int32_t(-float(kQuarterTurn) * s));
    *out = Along(*out, sideways, m_OffsetDistance);
}

void CZpRoute::AppendOffset(const xgVec3& point, const SZpWaypoint& from) {
    if (m_Offset.Append(SZpWaypoint{point, from.kind, from.value})) return;
    KoPrintWarningOnce(&m_ToldOffsetFull, "fighter route: more than %d offset points; the rest are refused\n",
                       kPathCapacity);
}

void CZpRoute::Offset(int32_t side) {
    const TZpWaypoints<kRouteCapacity>& s = m_Smoothed;
    const int32_t n = s.count;
    const float sign = SideSign(side);
    const SZpTurnParam* param = m_Owner->GetStandParam(m_Owner->GetBaseTurnMode());
    const float r = param ? param->clearance : 0.0f;
    // The offset part starts at the first waypoint after the first that has
    // a value.
    int32_t c = n;
    for (int32_t i = 1; i < n; ++i) {
        if (s.items[i].value != 0) {
            c = i;
            break;
        }
    }
    float length = 0.0f;
    for (int32_t i = c; i + 1 < n; ++i) length += Length(Sub(s.items[i + 1].point, s.items[i].point));

    m_Offset.count = 0;
    if (!m_Attack || sign == 0.0f || !param || length < 2.0f * r || c + 1 >= n) {
        for (int32_t i = 0; i < n; ++i) AppendOffset(s.items[i].point, s.items[i]);
        return;
    }
    const int32_t sideAngle = int32_t(float(kQuarterTurn) * sign);
    AppendOffset(s.items[0].point, s.items[0]);
    const xgVec3 first = Sub(s.items[c + 1].point, s.items[c].point);
    if (m_Attack == 1 && Length(first) > kLeadInSegment) {
        const xgVec3 d = Direction(s.items[c].point, s.items[c + 1].point);
        AppendOffset(Along(Along(s.items[c].point, TurnY(d, sideAngle), r), d, r), s.items[c]);
    }
    for (int32_t i = c + 1; i + 1 < n; ++i) {
        const xgVec3 d = Direction(s.items[i].point, s.items[i + 1].point);
        AppendOffset(Along(s.items[i].point, TurnY(d, sideAngle), r), s.items[i]);
    }
    const SZpWaypoint& e = s.items[n - 1];
    const xgVec3 u = Direction(s.items[n - 2].point, e.point);
    AppendOffset(Along(Along(e.point, TurnY(u, sideAngle), r), u, -r), e);
    AppendOffset(e.point, e);
}

const SZpPointList* CZpRoute::GetPoints() {
    m_PathList.count = 0;
    for (int32_t i = 0; i < m_Offset.count && i < kPathCapacity; ++i)
        m_PathPoints[m_PathList.count++] = m_Offset.items[i].point;
    return &m_PathList;
}

// --- The fighter's side -----------------------------------------------------------------

void CZp::ResetRoute() {
    xgVec3 p;
    CalcPosition(&p);
    SetMoveTarget(&p);
    m_PathDistance = 0.0f;
    m_AttackMove = 0;
    m_RouteMode = 0;
    UpdateMove();
}

int32_t CZp::PlanRouteFrom(const xgVec3* start) {
    m_PathDistance = 0.0f;
    m_AttackMove = 0;
    m_RouteMode = 0;
    UpdateMove();
    const xgVec3 floorSteer{m_SteerPoint.x, m_SteerPoint.y, m_SteerPoint.z, 1.0f};
    xgVec3 toward;
    xgMatrixTransformPoint(&toward, CCharaMgr::GetBaseMatrix(m_FloorIndex), &floorSteer);
    // A route that ends where it starts has no heading of its own.
    if (DistanceXZ(start, &toward) < 0.01f) GetMoveTarget(&toward);
    return AngleToTarget(start, &toward);
}

int32_t CZp::PlanRoute() {
    xgVec3 p;
    CalcPosition(&p);
    return PlanRouteFrom(&p);
}

void CZp::UpdateMove() {
    // 1. An attack on the move lasts the run, unless the mark word stops it.
    if (!m_AttackMove && IsAttacking()) m_AttackMove = 1;
    if (m_MarkWord) m_AttackMove = 0;
    // 2-4. The raw route: the destination, then the chain.
    const int32_t* csd = GetCsdRecord();
    m_Route.Reset(m_CoverSide, CsdFloat(csd, CSD_ROUTE_SPEED), CsdFloat(csd, CSD_ROUTE_TURN), m_AttackMove, 1);
    xgVec3 destination;
    GetMoveTarget(&destination);
    m_Route.AddWaypoint(&destination, 0, 1);
    if (m_RouteMode)
        BuildBaseRouteDirect();
    else
        BuildBaseRoute();
    // 5. Detours and offset; the side they were planned on.
    m_PlannerSide = m_Route.Plan() == 1 ? GetOppositeSide(m_CoverSide) : m_CoverSide;
    // 6. The path, its whole length first.
    m_Mover.BuildPath(m_Route.GetPoints(), 1);  // the run starts at the route's first point
    const float length = m_Mover.GetPathLength();
    m_PathDistance = length;
    // 7. Catch-up: back from the path's end to the first point near the
    // fighter, then on by what it lacks of the step.
    xgVec3 at;
    CalcPosition(&at);
    const int32_t steps = int32_t(length / kSteerStep);
    for (int32_t i = 0; i <= steps; ++i) {
        xgVec3 q;
        m_Mover.GetPathPoint(m_PathDistance, &q);
        const float d = DistanceXZ(&at, &q);
        if (d < kSteerStep) {
            m_PathDistance += kSteerStep - d;
            break;
        }
        m_PathDistance -= kSteerStep;
    }
    if (m_PathDistance < m_Mover.GetPathStart()) m_PathDistance = m_Mover.GetPathStart();
    // 8. The steering point, at the fighter's height, in floor space.
    xgVec3 steer;
    m_Mover.GetPathPoint(m_PathDistance, &steer);
    steer.y = at.y;
    steer.w = 1.0f;
    xgMatrix m;
    m_Mover.GetPathMatrix(m_PathDistance, &m);
    m_SteerPathWord = m.m[1];
    ToBaseFloorSpace(&m_SteerPoint, &steer);
    m_SteerPoint.w = 1.0f;
    m_Mover.SetFacePoint(&m_SteerPoint);
}

void CZp::AddBaseWaypoint(CGimBase* base) {
    xgVec3 p;
    if (ApproachPoint(base, &p)) m_Route.AddWaypoint(&p, HideKindOf(base), GroupGOf(base));
}

void CZp::BuildBaseRoute() {
    xgVec3 destination;
    GetMoveTarget(&destination);
    CGimBase* current = GetBase();
    // From the base near the destination along the chain to the current
    // base; the chain's hide ids only grow (shrink), so the walk ends.
    for (CGimBase* b = FindBaseToward(&destination, m_CoverSide); b && b != current;
         b = GetNeighbourBase(b, m_CoverSide, 1)) {
        AddBaseWaypoint(b);
        if (m_CoverSide != 0 && m_CoverSide != 1) break;
    }
    // Around the current cover: its hide point, with the record's kind.
    if (TestBasePoint(&destination)) {
        xgVec3 hide;
        xgMatrixTransformPoint(&hide, CCharaMgr::GetBaseMatrix(m_FloorIndex), &m_BasePoint.hidePoint);
        hide.w = 1.0f;
        m_Route.AddWaypoint(&hide, m_BasePoint.kind, 0);
    }
    const xgVec3 base = GetBaseStandWorld();
    m_Route.AddWaypoint(&base, HideKindOf(current), GroupGOf(current));
}

void CZp::BuildBaseRouteDirect() {
    xgVec3 destination;
    GetMoveTarget(&destination);
    for (CGimBase* b = FindBaseToward(&destination, m_CoverSide); b; b = GetNeighbourBase(b, m_CoverSide, 1)) {
        AddBaseWaypoint(b);
        if (m_CoverSide != 0 && m_CoverSide != 1) break;
    }
}
