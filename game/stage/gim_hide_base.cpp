/*
 * Answers questions about one cover from the hide record in its placement data: where it stands,
 * how it faces, which type groups it is in and which cover comes before or after it. A subclass
 * constructor hands the record over through TakePlacementBlocks, and SetHideRecord then judges its
 * slot and id. The chain searches use the checked slot to pick a CGimMgr list and the checked id
 * to step through it, so a refused slot or id leaves the cover unchained.
 */
#include "game/stage/gim_hide_base.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "framework/ko_print.h"
#include "game/stage/gim_mgr.h"
#include "graphics/xg_math.h"

namespace {

// Members of groups A-H by hide type 0-25 (bit t for type t).
constexpr uint32_t Bits(std::initializer_list<int> types) {
    uint32_t bits = 0;
    for (int t : types) bits |= 1u << t;
    return bits;
}
constexpr uint32_t kAllTypes = (1u << GIM_HIDE_TYPE_COUNT) - 1;
constexpr uint32_t kHideGroups[8] = {
    Bits({0, 2, 5, 6, 7, 8, 19, 23}),                                // A: faces away from the hide point
    Bits({1, 3, 4, 9, 10, 11, 12, 15, 16, 17, 18, 20, 21, 22, 24}),  // B
    Bits({2, 3, 7, 8, 9, 10, 19, 21, 22}),                           // C
    Bits({0, 4, 5, 6, 11, 12, 23, 25}),                              // D
    Bits({6, 8, 10, 12, 22}),                                        // E
    Bits({5, 7, 9, 11, 21}),                                         // F
    kAllTypes & ~Bits({19, 24}),                                     // G
    Bits({1, 18, 19, 21, 22, 23}),                                   // H
};

// A successor this near (squared) to an active cover is no step forward.
constexpr float kNearSquared = 200.0f;

int32_t Yaw(float x, float z) { return xgAtan2(x, z); }

int32_t YawFrom(const xgVec3* to, const xgVec3* from) { return Yaw(to->x - from->x, to->z - from->z); }

// Wraps a yaw difference into -0x8000 to 0x7FFF, the short way round: 0x7000 - (-0x7000) = 0xE000
// becomes -0x2000.
int32_t Signed16(int32_t a) { return int32_t(int16_t(uint16_t(uint32_t(a)))); }

float SquaredDistance(const xgVec3* a, const xgVec3* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

CGimHideBase::CGimHideBase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record) : CGimBase(parent, root, record) {
    Init();
}

CGimHideBase::CGimHideBase(ApTask* parent) : CGimBase(parent) { Init(); }

void CGimHideBase::Init() {
    m_HitNormal = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_LinkPoint = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    m_FlagB = 0;
    m_Mark = 1;
    m_Visible = 1;
    m_FromPlacement = 1;
    m_Keep = 0;
    m_State = 0;
    m_Changed = 0;
    m_Ready = 0;
}

// True means only that the block count fits. SetHideRecord may still drop the record, so a caller
// must test m_HideRecord before writing through it.
bool CGimHideBase::TakePlacementBlocks(uint32_t count) {
    if (GetParamCount() != count || count < 2) return false;
    m_Params = GetParam(0);
    SetHideRecord(GetParam(1));
    return true;
}

void CGimHideBase::SetHideRecord(void* record) {
    m_HideRecord = static_cast<uint8_t*>(record);
    m_SlotRefused = m_IdRefused = 0;
    if (!m_HideRecord) return;
    // Its points are handed out in place as vectors of floats.
    if (reinterpret_cast<uintptr_t>(record) % alignof(xgVec3) != 0) {
        KoPrintWarning("%s: hide record not word-aligned; not a cover\n",
                       GetClassName() ? GetClassName() : "a hide-able gimmick");
        m_HideRecord = nullptr;
        return;
    }
    // m_StandPoint is a copy from this moment. GetStandPoint reads the record itself, so later
    // writes to the record show there and not in the copy.
    std::memcpy(&m_StandPoint, m_HideRecord + GIM_HIDE_STAND_POINT, sizeof m_StandPoint);
    const int32_t slot = HideWord(GIM_HIDE_SLOT);
    // Read as unsigned so that the one upper test also catches negative ids: -1 becomes 4294967295
    // and is refused.
    const uint32_t id = uint32_t(HideWord(GIM_HIDE_ID));
    const char* name = GetClassName() ? GetClassName() : "a hide-able gimmick";
    // Slot 0 with id 0 is a cover outside every chain, not a fault.
    if ((slot < 1 || slot > 3) && !(slot == 0 && id == 0)) {
        m_SlotRefused = 1;
        KoPrintWarning("%s: hide record names fighter slot %d (1-3); not a cover\n", name, slot);
    }
    if (id >= GIM_HIDE_ID_LIMIT) {
        m_IdRefused = 1;
        KoPrintWarning("%s: hide id %u out of range (0-%u); not a cover\n", name, id, GIM_HIDE_ID_LIMIT - 1);
    }
}

int32_t CGimHideBase::HideWord(uint32_t offset) const {
    if (!m_HideRecord) return 0;
    int32_t v;
    std::memcpy(&v, m_HideRecord + offset, 4);
    return v;
}

int32_t CGimHideBase::GetHideKind() {
    if (!m_HideRecord || m_SlotRefused) return 0;
    return HideWord(GIM_HIDE_SLOT);
}

// A refused slot makes both slot and id read 0, a refused id only the id: slot 2 with id 64 still
// answers kind 2 here but id 0.
int32_t CGimHideBase::GetHideId() {
    if (!m_HideRecord || m_IdRefused || m_SlotRefused) return 0;
    return HideWord(GIM_HIDE_ID);
}

const xgVec3* CGimHideBase::GetStandPoint() {
    return m_HideRecord ? reinterpret_cast<const xgVec3*>(m_HideRecord + GIM_HIDE_STAND_POINT) : nullptr;
}

const xgVec3* CGimHideBase::GetHidePoint() {
    return m_HideRecord ? reinterpret_cast<const xgVec3*>(m_HideRecord + GIM_HIDE_POINT) : CGimBase::GetHidePoint();
}

int32_t CGimHideBase::GetHideWord() { return m_HideRecord ? HideWord(GIM_HIDE_WORD) : CGimBase::GetHideWord(); }

void CGimHideBase::SetHideType(int32_t type) {
    if (type < 0 || type >= GIM_HIDE_TYPE_COUNT) {
        KoPrintWarningOnce(&m_TypeRefusalTold, "%s: hide type %d out of range (0-%d); kept %d\n",
                           GetClassName() ? GetClassName() : "a hide-able gimmick", type, GIM_HIDE_TYPE_COUNT - 1,
                           m_HideType);
        return;
    }
    m_HideType = type;
}

void CGimHideBase::SetLinkPoint(const xgVec3* point) {
    if (point) m_LinkPoint = *point;
}

// Both points come from virtual getters, so a subclass that moves its points is measured where
// they are now. 0 means a missing record or point as well as a point in the stand point's
// direction.
int32_t CGimHideBase::GetRelativeAngle(const xgVec3* point) {
    if (!m_HideRecord || !point) return 0;
    const xgVec3* hide = GetHidePoint();
    return Signed16(YawFrom(point, hide) - YawFrom(GetStandPoint(), hide));
}

int32_t CGimHideBase::GetFacingAngle() {
    if (!m_HideRecord) return 0;
    return YawFrom(GetHidePoint(), GetStandPoint());
}

int32_t CGimHideBase::GetSignedAngle(const xgVec3* a, const xgVec3* b, const xgVec3* centre) {
    return Signed16(YawFrom(a, centre) - YawFrom(b, centre));
}

int32_t CGimHideBase::IsInHideGroup(int32_t group, int32_t type) {
    if (group < 0 || group > 7) return 0;
    // Group G is "every type but 19 and 24", also beyond the table.
    if (type < 0 || type >= GIM_HIDE_TYPE_COUNT) return group == 6 ? 1 : 0;
    return (kHideGroups[group] >> type) & 1u;
}

// Scans the slot's list and stops as soon as id + 1 turns up; if that cover is to be skipped, its
// own FindNextHide carries on. Each hand-over raises the id by one, so with ids below 64 it ends.
// With 3, 4 and 5 listed and 4 inactive, the call on 3 asks 4, which returns 5.
CGimBase* CGimHideBase::FindNextHide(int32_t flag) {
    const int32_t id = GetHideId();
    if (id == 0) return nullptr;
    const int32_t kind = GetHideKind();
    if (CGimMgr::GetListCount(kind) == 0) return nullptr;
    CGimBase* best = nullptr;
    int32_t bestId = int32_t(GIM_HIDE_ID_LIMIT);
    for (int32_t n = 0; n < CGimMgr::GetListCount(kind); ++n) {
        CGimBase* g = CGimMgr::GetListItem(kind, n);
        if (!g) continue;
        const int32_t j = g->GetHideId();
        if (j <= id) continue;
        if (j == id + 1) {
            if (!g->IsActive()) return g->FindNextHide(1);
            // The limit is squared, about 14.1 units. Both covers must be active, so a search
            // handed on by an inactive cover skips this test.
            if (flag && IsActive() && SquaredDistance(GetPosition(), g->GetPosition()) < kNearSquared)
                return g->FindNextHide(1);
            return g;
        }
        // Matters when id + 1 is not listed. List order counts: from 3, an active 8 listed before
        // an inactive 6 is returned, but listed after it the result is null.
        if (j < bestId) {
            bestId = j;
            // An inactive cover still lowers the bar: a later active one
            // beyond it is not taken.
            if (g->IsActive()) best = g;
        }
    }
    if (!best) return nullptr;
    if (best->GetHideId() == 0) {
        KoPrintDebug("INVALID HIDEGIMMICK ID");
        return nullptr;
    }
    return best;
}

// Mirror of FindNextHide toward lower ids. Id 1 has no predecessor and id 0 is in no chain, so
// both end at once.
CGimBase* CGimHideBase::FindPrevHide(int32_t flag) {
    const int32_t id = GetHideId();
    if (id <= 1) return nullptr;
    const int32_t kind = GetHideKind();
    CGimBase* best = nullptr;
    int32_t bestId = 0;
    for (int32_t n = 0; n < CGimMgr::GetListCount(kind); ++n) {
        CGimBase* g = CGimMgr::GetListItem(kind, n);
        if (!g) continue;
        const int32_t j = g->GetHideId();
        if (j >= id) continue;
        if (j == id - 1) {
            if (!g->IsActive()) return g->FindPrevHide(1);
            if (flag && IsActive() && SquaredDistance(GetPosition(), g->GetPosition()) < kNearSquared)
                return g->FindPrevHide(1);
            return g;
        }
        // The bar starts at 0, so covers that read id 0 are passed over.
        if (j > bestId) {
            bestId = j;
            if (g->IsActive()) best = g;
        }
    }
    if (!best || best->GetHideId() == 0) return nullptr;
    return best;
}

// The result lives in m_NeighbourDir, so a call with the other n overwrites the vector returned
// before; copy it if both are needed.
const xgVec3* CGimHideBase::GetNeighbourDir(int32_t n) {
    if (!m_HideRecord || (n != 0 && n != 1)) return nullptr;
    CGimBase* neighbour = n == 0 ? CGimMgr::GetNextHideOf(GetHideKind(), GetHideId())
                                 : CGimMgr::GetPrevHideOf(GetHideKind(), GetHideId());
    const xgVec3* to = neighbour ? neighbour->GetStandPoint() : nullptr;
    if (!to) return nullptr;
    const xgVec3* from = GetStandPoint();
    const float x = to->x - from->x, y = to->y - from->y, z = to->z - from->z;
    const float length = std::sqrt(x * x + y * y + z * z);
    // Two stand points at one place give a zero vector instead of a division by zero. A gap of (3,
    // 0, 4) has length 5 and gives (0.6, 0, 0.8).
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    m_NeighbourDir = xgVec3{x * scale, y * scale, z * scale, 0.0f};
    return &m_NeighbourDir;
}
