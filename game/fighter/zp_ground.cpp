// The fighter against the stage after it has moved: the ground step keeps
// the feet on the floor (a snap to the floor below, or the floor that the
// frame's movement crossed), the wall step pushes the body probes back out
// of walls. Also the area codes of the fighter's position.
#include <algorithm>
#include <cmath>

#include "game/collision/coll_area.h"
#include "game/collision/coll_stage.h"
#include "game/fighter/zp.h"
#include "graphics/xg_math.h"

namespace {

// Fighters collide with the background (group 1) and the gimmicks (group 2).
constexpr uint32_t kStageGroups = 3;
// The floor probe looks down and falls back to height 0.
constexpr uint32_t kFloorProbeFlags = 17;
// The area test looks this far above the feet.
constexpr float kAreaTestLift = 5.0f;
// The floor probe and the floor ray start this far above the feet (about a
// ninth of a figure's height). Feet put on a floor lie on its plane, or under
// it: a run's floor ray meets a sloping floor (the ship's rolling deck) at
// one point and the feet take that height where they end, which uphill is
// under the floor; and a moving floor carries the feet by its matrix while
// its collider moves by its own position and rotation, a rounding apart. A
// probe from the feet themselves then misses the floor they stand on (and
// meets whatever lies below, or nothing) and the fighter falls through.
constexpr float kFloorProbeLift = 0.5f;

// Surfaces steeper than 67.5 degrees (0x3000) are walls: the horizontal
// part of their unit normal exceeds its sine.
float SteepLimit() {
    static const float limit = xgSin(0x3000);
    return limit;
}

bool IsSteep(const xgVec3& n) { return std::sqrt(n.x * n.x + n.z * n.z) > SteepLimit(); }

}  // namespace

// Sixteen rows {bone, offset}: points around bones 1 and 4, then on the
// hands, feet and knees; 14 and 15 are empty.
const SZpProbe* CZp::GetProbePoints() {
    static const SZpProbe kProbes[ZP_PROBE_COUNT] = {
        {1, {0, -0.5f, 0, 1}},
        {1, {0, 0, 2.5f, 1}},
        {1, {0, 0, -2.5f, 1}},
        {4, {0, 1.4353f, 0, 1}},
        {4, {0, -1.3121f, 0, 1}},
        {4, {0, 0, 2.11f, 1}},
        {4, {0, 0, -2.11f, 1}},
        {34, {0, 0, 0, 1}},
        {25, {0, 0, 0, 1}},
        {40, {0, 0, 0, 1}},
        {10, {1.265f, -0.4149f, 0, 1}},
        {17, {1.265f, -0.4149f, 0, 1}},
        {28, {0, 0, 0, 1}},
        {43, {0, 0, 0, 1}},
        {0, {0, 0, 0, 1}},
        {0, {0, 0, 0, 1}},
    };
    return kProbes;
}

bool CZp::UsesProbeHeight() const {
    if (GetCharaType() == 10) return false;
    return HasAttr(ZP_ATTR_TIME_RUNNING | ZP_ATTR_BASE) || GetActionStateId() == ZP_ST_MOVE_DAMAGE;
}

bool CZp::UsesFootOffset() const {
    if (IsBaseState()) return false;
    if (IsMoving() && m_BaseTurnMode == 1) return false;
    return GetActionStateId() != ZP_ST_SLIDE_LOOP;
}

bool CZp::UsesProbes12And13() const {
    switch (GetActionStateId()) {
        case ZP_ST_STEP:
            return true;
        case ZP_ST_GO_OFF_START:
        case ZP_ST_JUMP_ATTACK:
        case ZP_ST_COUNTER_ATTACK:
        case ZP_ST_SLIDE_START:
        case ZP_ST_SLIDE_LOOP:
        case ZP_ST_SLIDE_END:
            return false;
        default:
            return !IsBaseState() && !IsMoving() && !IsQuickZoom();
    }
}

float CZp::GetPlannerSideSign() const {
    if (m_PlannerSide == 0) return -1.0f;
    return m_PlannerSide == 1 ? 1.0f : 0.0f;
}

int32_t CZp::ProbeFloor(const xgVec3* point, xgVec3* out, xgVec3* normal) {
    return CCollStage::FindFloor(point, out, normal, kFloorProbeFlags);
}

float CZp::GetFootOffset() {
    // The root height is what the motion lifted out of the pose.
    float h = UsesFootOffset() ? m_Model.GetRootHeight() : 0.0f;
    const SZpProbe* probes = GetProbePoints();
    for (int32_t i = 0; i < ZP_PROBE_COUNT; ++i) {
        xgVec3 p;
        GetBonePositionOffset(&p, probes[i].bone, &probes[i].offset);
        h = std::max(h, m_WorldPosition.y - p.y);
    }
    return h;
}

// A mesh met from its back side reports its stored normal: turned to face
// the query's start. Without the floor-normal enable only flat surfaces
// count, without the wall-normal enable only upright ones.
bool CZp::AcceptSurface(const SCollHit& hit, xgVec3* n) const {
    *n = hit.normal;
    if (!hit.hit) {
        n->x = -n->x;
        n->y = -n->y;
        n->z = -n->z;
    }
    const float up = std::fabs(n->y);
    if (!m_FloorNormalEnable && !(up > 0.5f)) return false;
    if (!m_WallNormalEnable && !(up < 0.5f)) return false;
    return true;
}

bool CZp::FloorOn(const SCollSegment& segment, SCollHit* hit) const {
    xgVec3 n;
    return CCollStage::RayCast(kStageGroups, &segment, hit) && AcceptSurface(*hit, &n) && !IsSteep(n);
}

void CZp::UpdateGround() {
    const float h = GetFootOffset();
    m_Grounded = 0;
    m_WallContact = 0;
    const xgVec3 root = m_WorldPosition;
    if (UsesProbeHeight()) {
        const xgVec3 from{root.x, root.y + kFloorProbeLift, root.z, 1.0f};
        xgVec3 floor = root;
        ProbeFloor(&from, &floor, nullptr);
        floor.y += h;
        floor.w = 1.0f;
        SetPosition(&floor);
        m_Grounded = 1;
    } else {
        // The floor that the feet crossed since the start of the frame.
        const SCollSegment segment{{m_StartPosition.x, m_StartPosition.y + kFloorProbeLift, m_StartPosition.z, 1.0f},
                                   {root.x, root.y - h, root.z, 1.0f}};
        SCollHit hit;
        bool found = FloorOn(segment, &hit);
        if (!found && (segment.start.x != root.x || segment.start.z != root.z)) {
            // The feet's path met a wall (a crate's side) before the floor:
            // on a long frame a fighter moving along cover crosses both.
            // The floor is then the one straight below where it ended.
            const SCollSegment down{{root.x, segment.start.y, root.z, 1.0f}, segment.end};
            found = FloorOn(down, &hit);
        }
        if (found) {
            m_Grounded = 1;
            if (!IsSlideEdge()) {
                xgVec3 p = root;
                p.y = hit.point.y + h;
                SetPosition(&p);
            }
        }
    }
    UpdateWalls();
}

void CZp::UpdateWalls() {
    const int32_t id = GetActionStateId();
    if (m_WallProbeDisable || id == ZP_ST_SLIDE_START) return;
    const bool lowerPair = UsesProbes12And13();
    const bool appearing = id == ZP_ST_BASE_APPEAR;
    const SZpProbe* probes = GetProbePoints();
    for (int32_t i = 0; i < ZP_PROBE_COUNT; ++i) {
        if ((i == 12 || i == 13) && !lowerPair) continue;
        if ((i == 14 || i == 15) && appearing) continue;
        SCollSegment segment{m_StartPosition, {}};
        GetBonePositionOffset(&segment.end, probes[i].bone, &probes[i].offset);
        SCollHit hit;
        xgVec3 n;
        if (!CCollStage::RayCast(kStageGroups, &segment, &hit)) continue;
        if (!AcceptSurface(hit, &n)) continue;
        xgVec3 p = m_WorldPosition;
        // How deep the probe went past the surface (negative: behind it).
        const float d = (segment.end.x - hit.point.x) * n.x + (segment.end.y - hit.point.y) * n.y +
                        (segment.end.z - hit.point.z) * n.z;
        if (IsSteep(n)) {
            // Out of the wall horizontally; a moving fighter also slides
            // along it toward its route side.
            m_WallContact = 1;
            p.x -= d * n.x;
            p.z -= d * n.z;
            if (IsMoving()) {
                xgMatrix turn;
                xgMatrixIdentity(&turn);
                xgMatrixRotateYSelf(&turn, int32_t(-16384.0f * GetPlannerSideSign()));
                xgVec3 side;
                xgMatrixTransformVector(&side, &turn, &n);
                p.x += side.x * ZP_WALL_SLIDE;
                p.z += side.z * ZP_WALL_SLIDE;
            }
        } else {
            p.x -= d * n.x;
            p.y -= d * n.y;
            p.z -= d * n.z;
        }
        SetPosition(&p);
    }
}

void CZp::UpdateAreaCodes() {
    m_AreaCodes.Clear();
    xgVec3 p;
    CalcPosition(&p);
    p.y += kAreaTestLift;
    CCollArea::Test(&p, &m_AreaCodes);
}
