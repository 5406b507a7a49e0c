#pragma once

#include <cstdint>

#include "game/stage/gim_base.h"

// Byte offsets in a hide record (parameter block 1 of a hide-able gimmick).
constexpr uint32_t GIM_HIDE_POINT = 0;         // x, y, z floats
constexpr uint32_t GIM_HIDE_STAND_POINT = 16;  // x, y, z, w floats
constexpr uint32_t GIM_HIDE_SLOT = 36;         // fighter slot 1-3 whose kind list holds the cover
constexpr uint32_t GIM_HIDE_ID = 40;           // order in that chain, 1 upward; 0 not chained
constexpr uint32_t GIM_HIDE_TYPE = 44;         // the hide type of covers that take it from the record
constexpr uint32_t GIM_HIDE_WORD = 48;
constexpr uint32_t GIM_HIDE_RECORD_SIZE = 52;

// Hide types 0-25 (25: not hide-able); chain ids 1-63 (the next-cover search
// starts its bar at 64, so a larger id could never be found).
constexpr int32_t GIM_HIDE_TYPE_COUNT = 26;
constexpr uint32_t GIM_HIDE_ID_LIMIT = 64;

// Base of every gimmick a fighter takes cover behind. Beside CGimBase it
// carries the hide record from the placement file (hide point, stand point,
// fighter slot, hide id), a hide type that the fighters test in groups A-H,
// and the search for the next and previous cover of its slot's chain.
//
// A record whose slot lies outside 1-3 or whose id lies outside 0-63 is no
// cover: the slot or id reads 0 (one message when the record is taken), so
// the manager lists it nowhere and no search reaches or leaves it. Without a
// record every query answers what a plain gimmick answers (no cover).
class CGimHideBase : public CGimBase {
public:
    CGimHideBase(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    explicit CGimHideBase(ApTask* parent);
    ~CGimHideBase() override = default;

    void Prepare() override {}
    void Main() override {}
    void Draw() override {}

    int32_t GetHp() override { return m_Hp; }
    // The fighter slot of the hide record takes the place of the parameter
    // block's slot word: it chooses the kind list, the own-slot damage rule
    // and the moving floor.
    int32_t GetSlotNo() override { return GetHideKind(); }
    virtual int32_t GetHideKind();
    int32_t GetHideId() override;
    // The next (previous) cover of the chain: the direct successor unless it
    // is inactive or, with the flag, an active cover's near neighbour (then
    // the successor's own next cover); else the active cover with the
    // smallest id above the successor's (largest below the predecessor's).
    CGimBase* FindPrevHide(int32_t flag) override;
    CGimBase* FindNextHide(int32_t flag) override;
    const xgVec3* GetStandPoint() override;
    // Signed 16-bit yaw(point - hide point) - yaw(stand point - hide point).
    int32_t GetRelativeAngle(const xgVec3* point) override;
    // Yaw from the stand point to the hide point.
    int32_t GetFacingAngle() override;
    const xgVec3* GetHidePoint() override;
    int32_t GetHideType() override { return m_HideType; }
    // Types outside 0-25 are refused with one message; the type stays.
    void SetHideType(int32_t type) override;
    int32_t GetHideWord() override;
    virtual void SetLinkPoint(const xgVec3* point);
    // The offset a carrier hands over (the lift board's): the same store as
    // SetLinkPoint, which moves the hide and stand points.
    void SetHideOffset(const xgVec3* offset) { SetLinkPoint(offset); }

    // n 0: unit direction from this stand point to the next cover's, n 1 to
    // the previous cover's (w 0); null for another n or without a neighbour.
    const xgVec3* GetNeighbourDir(int32_t n);
    const xgVec3& GetLinkPoint() const { return m_LinkPoint; }
    const void* GetHideRecord() const { return m_HideRecord; }

    // Signed 16-bit yaw(a - centre) - yaw(b - centre).
    static int32_t GetSignedAngle(const xgVec3* a, const xgVec3* b, const xgVec3* centre);

    // Hide groups: on a type value, on a gimmick (its GetHideType), and the
    // shared test (group 0-7 for A-H).
    static int32_t IsInHideGroup(int32_t group, int32_t type);
    static int32_t IsHideGroupA(int32_t type) { return IsInHideGroup(0, type); }
    static int32_t IsHideGroupB(int32_t type) { return IsInHideGroup(1, type); }
    static int32_t IsHideGroupC(int32_t type) { return IsInHideGroup(2, type); }
    static int32_t IsHideGroupD(int32_t type) { return IsInHideGroup(3, type); }
    static int32_t IsHideGroupE(int32_t type) { return IsInHideGroup(4, type); }
    static int32_t IsHideGroupF(int32_t type) { return IsInHideGroup(5, type); }
    static int32_t IsHideGroupG(int32_t type) { return IsInHideGroup(6, type); }
    static int32_t IsHideGroupH(int32_t type) { return IsInHideGroup(7, type); }
    static int32_t IsHideGroupA(CGimBase* g) { return IsInHideGroup(0, g->GetHideType()); }
    static int32_t IsHideGroupB(CGimBase* g) { return IsInHideGroup(1, g->GetHideType()); }
    static int32_t IsHideGroupC(CGimBase* g) { return IsInHideGroup(2, g->GetHideType()); }
    static int32_t IsHideGroupD(CGimBase* g) { return IsInHideGroup(3, g->GetHideType()); }
    static int32_t IsHideGroupE(CGimBase* g) { return IsInHideGroup(4, g->GetHideType()); }
    static int32_t IsHideGroupF(CGimBase* g) { return IsInHideGroup(5, g->GetHideType()); }
    static int32_t IsHideGroupG(CGimBase* g) { return IsInHideGroup(6, g->GetHideType()); }
    static int32_t IsHideGroupH(CGimBase* g) { return IsInHideGroup(7, g->GetHideType()); }

protected:
    void Init();
    // The subclass constructor's step: when the entity record lists exactly
    // count blocks, block 0 becomes the parameter block and block 1 the hide
    // record; false (both left null) otherwise.
    bool TakePlacementBlocks(uint32_t count);
    // Takes a hide record (null: none; word-aligned, else refused as none)
    // and copies its stand point; a slot or id out of range is said once
    // here.
    void SetHideRecord(void* record);
    int32_t HideWord(uint32_t offset) const;

    uint8_t* m_HideRecord = nullptr;
    xgVec3 m_StandPoint{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_HideType = 0;
    xgVec3 m_NeighbourDir{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_LinkPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_SlotRefused = 0;
    int32_t m_IdRefused = 0;
    bool m_TypeRefusalTold = false;
};
