/*
 * Works out a cover point that has no model. The constructor writes its hide and stand points into
 * the hide record, and Carried turns them into current positions on request by adding the link
 * point and applying the floor. Once loading is done, Main looks again each frame for the nearest
 * carrier and partner and keeps their keys. The movement is not written back to the record, so it
 * does not add up.
 */
#include "game/stage/gim_hide_position.h"

#include <cstring>

#include "game/stage/gim_mgr.h"
#include "game/stage/gim_placement.h"
#include "game/stage/play_root_query.h"
#include "graphics/xg_math.h"

namespace {

float SquaredDistance(const xgVec3& a, const xgVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

CGimHidePosition::CGimHidePosition(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGimHideBase(parent, root, record) {
    m_Bank = GIM_HIDE_POSITION_BANK;
    m_TypeId = GIM_HIDE_POSITION_TYPE;
    // Another block count leaves m_Own null, and Main then does nothing.
    if (!TakePlacementBlocks(3)) return;
    m_Own = GetParam(2);
    const SGimPose pose = GimReadPose(m_Params);
    m_Position = m_Placement = pose.position;
    for (int i = 0; i < 3; ++i) m_Angles[i] = pose.angles[i];
    GimSetPlacementPosition(m_Params, m_Position);
    m_FloorMode = ParamWord(GIM_PARAM_FLOOR_MODE);
    if (!m_HideRecord) return;
    std::memcpy(m_HideRecord + GIM_HIDE_POINT, &m_Position, 12);
    float stand[3];
    std::memcpy(stand, m_HideRecord + GIM_HIDE_STAND_POINT, sizeof stand);
    if (stand[0] == 0.0f && stand[1] == 0.0f && stand[2] == 0.0f) {
        const float w = 2.0f;
        std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT + 16, &w, 4);
    }
    // The stand point lies the own block's distance along the local x axis.
    xgMatrix turn;
    xgMatrixUnit(&turn);
    xgMatrixRotateXYZ(&turn, &turn, m_Angles[0], m_Angles[1], m_Angles[2]);
    // A distance of 40 with zero angles puts the stand point at the placed position plus (40, 0,
    // 0). The result replaces the file's stand point in the record; m_StandPoint, copied earlier,
    // keeps the file's value.
    const xgVec3 along{float(GimBlockWord(m_Own, 0)), 0.0f, 0.0f, 0.0f};
    xgVec3 offset;
    xgMatrixTransformVector(&offset, &turn, &along);
    const float point[3] = {m_Position.x + offset.x, m_Position.y + offset.y, m_Position.z + offset.z};
    std::memcpy(m_HideRecord + GIM_HIDE_STAND_POINT, point, sizeof point);
    SetHideType(HideWord(GIM_HIDE_TYPE));
}

void CGimHidePosition::Main() {
    if (!m_Own) return;
    switch (m_Step) {
        case 0:
            if (IsLoaded() != 2) return;
            m_Ready = 1;
            m_Step = 1;
            return;
        case 1:
            m_Step = 2;
            return;
        default:
            break;
    }
    // The placement plus this frame's floor offset: nothing accumulates.
    xgMatrixGetTranslation(&m_FloorOffset, PlayRootGetBaseMatrix(GetHideKind()));
    m_FloorOffset.w = 0.0f;
    // GetPosition returns this only when there is no hide record; with one it gives the carried
    // hide point.
    m_Position =
        xgVec3{m_Placement.x + m_FloorOffset.x, m_Placement.y + m_FloorOffset.y, m_Placement.z + m_FloorOffset.z, 1.0f};
    OnEventB();
    QueryA();
}

// The link point is added before the floor matrix, so a carrier's offset turns with the floor; in
// mode 2 it is the only movement. A point (100, 0, 50) with link (0, 10, 0) on a floor shifted 5
// along z gives (100, 10, 55).
const xgVec3* CGimHidePosition::Carried(uint32_t offset, xgVec3* out) {
    if (!m_HideRecord) return nullptr;
    float p[3];
    std::memcpy(p, m_HideRecord + offset, sizeof p);
    const xgVec3 linked{p[0] + m_LinkPoint.x, p[1] + m_LinkPoint.y, p[2] + m_LinkPoint.z, 1.0f};
    xgMatrix identity;
    const xgMatrix* floor = m_FloorMode == 2 ? xgMatrixUnit(&identity) : PlayRootGetBaseMatrix(GetHideKind());
    xgMatrixTransformPoint(out, floor, &linked);
    return out;
}

// Separate stores let a caller hold both results at once, as GetRelativeAngle does; each is
// overwritten by the next call of its getter.
const xgVec3* CGimHidePosition::GetHidePoint() { return Carried(GIM_HIDE_POINT, &m_HidePointOut); }
const xgVec3* CGimHidePosition::GetStandPoint() { return Carried(GIM_HIDE_STAND_POINT, &m_StandPointOut); }

xgVec3* CGimHidePosition::GetPosition() {
    if (!m_HideRecord) return &m_Position;
    GetHidePoint();
    return &m_HidePointOut;
}

const xgVec3* CGimHidePosition::RecordStandPoint() const {
    return m_HideRecord ? reinterpret_cast<const xgVec3*>(m_HideRecord + GIM_HIDE_STAND_POINT) : nullptr;
}

// Compares squared distances starting at 625, so a carrier exactly 25.0 away is out. Both sides
// are given the other's key. With no carrier in range the previous m_FlagB stays.
void CGimHidePosition::OnEventB() {
    const xgVec3* stand = GetStandPoint();
    if (!stand) return;
    const xgVec3 from = *stand;
    CGimBase* nearest = nullptr;
    float best = GIM_HIDE_POSITION_CARRY_RANGE * GIM_HIDE_POSITION_CARRY_RANGE;
    for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) {
        CGimBase* g = CGimMgr::GetAt(i);
        if (!g || g->GetTypeId() == GIM_HIDE_POSITION_TYPE || !g->GetFlagA()) continue;
        xgVec3 at;
        xgMatrixGetTranslation(&at, g->GetMatrix());
        const float d = SquaredDistance(at, from);
        if (d < best) {
            best = d;
            nearest = g;
        }
    }
    if (!nearest) return;
    m_FlagB = int32_t(nearest->GetKey());
    nearest->SetLink(int32_t(GetKey()));
}

CGimBase* CGimHidePosition::GetCarrier() { return m_FlagB ? CGimMgr::FindByKey(uint32_t(m_FlagB)) : nullptr; }

// Candidates must have hide id 0, so a chained cover of type 20 cannot pick itself. The search
// starts at 900, which is 30.0 squared; when it finds none it returns 0 and keeps the earlier
// partner key.
int32_t CGimHidePosition::QueryA() {
    if (m_HideType != 20) return 0;
    const xgVec3* stand = GetStandPoint();
    if (!stand) return 0;
    const xgVec3 from = *stand;
    CGimHidePosition* nearest = nullptr;
    float best = GIM_HIDE_POSITION_PAIR_RANGE * GIM_HIDE_POSITION_PAIR_RANGE;
    for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) {
        CGimBase* g = CGimMgr::GetAt(i);
        if (!g || g->GetTypeId() != GIM_HIDE_POSITION_TYPE || g->GetHideId() != 0) continue;
        auto* other = dynamic_cast<CGimHidePosition*>(g);
        if (!other) continue;
        const xgVec3* point = other->GetStandPoint();
        if (!point) continue;
        const float d = SquaredDistance(*point, from);
        if (d < best) {
            best = d;
            nearest = other;
        }
    }
    if (!nearest) return 0;
    m_PartnerKey = nearest->GetKey();
    return 1;
}

CGimHidePosition* CGimHidePosition::GetPartner() {
    CGimBase* g = m_PartnerKey ? CGimMgr::FindByKey(m_PartnerKey) : nullptr;
    return dynamic_cast<CGimHidePosition*>(g);
}

int32_t CGimHidePosition::IsTargetType() {
    // This is the record's point without floor or link offset, unlike the points the other two
    // searches use.
    const xgVec3* stand = RecordStandPoint();
    if (!stand) return 0;
    for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) {
        CGimBase* g = CGimMgr::GetAt(i);
        // Hide positions are skipped before IsTargetType is called on them; two of them would
        // otherwise call each other without end.
        if (!g || g == this || g->GetTypeId() == GIM_HIDE_POSITION_TYPE || !g->IsMarked()) continue;
        if (g->IsTargetType() != 1) continue;
        if (SquaredDistance(*g->GetPosition(), *stand) < 900.0f) return 1;
    }
    return 0;
}

void CGimHidePosition::MarkChanged() {
    ReleaseStageCollider();
    m_Changed = 1;
    CGimMgr::RaiseChangeFlag();
}
