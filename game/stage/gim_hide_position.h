#pragma once

#include <cstdint>

#include "game/stage/gim_hide_base.h"

constexpr int32_t GIM_HIDE_POSITION_TYPE = 19;
constexpr int32_t GIM_HIDE_POSITION_BANK = 161;  // the common bank
// A carrier (a gimmick with flag A) nearer than this to the stand point
// takes the hide position along.
constexpr float GIM_HIDE_POSITION_CARRY_RANGE = 25.0f;
constexpr float GIM_HIDE_POSITION_PAIR_RANGE = 30.0f;

// A bare cover point of the placement file: no model, no collision. Its hide
// and stand points ride the moving floor of its fighter slot (unless its
// floor mode is 2) and the link point a carrier hands over; each frame it
// attaches itself to the nearest carrier (a drum or wooden box within 25.0
// of its stand point), and a hide position of hide type 20 pairs with the
// nearest hide position of hide id 0 within 30.0. The carrier and the
// partner are held by key. Placed with three blocks: the base block, the
// hide record and its own block {stand point distance along local x}.
class CGimHidePosition : public CGimHideBase {
public:
    CGimHidePosition(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);

    void Main() override;
    void Draw() override {}

    int32_t IsTargetType() override;
    void OnEventB() override;
    int32_t QueryA() override;
    // The partner's key (0 none).
    int32_t QueryB() override { return int32_t(m_PartnerKey); }
    int32_t GetHp() override { return 0; }
    const xgVec3* GetStandPoint() override;
    const xgVec3* GetHidePoint() override;
    void MarkChanged() override;
    xgVec3* GetPosition() override;

    CGimBase* GetCarrier();
    CGimHidePosition* GetPartner();
    const xgVec3& GetFloorOffset() const { return m_FloorOffset; }
    int32_t GetStep() const { return m_Step; }

private:
    // The record's point carried by the floor and the link point.
    const xgVec3* Carried(uint32_t offset, xgVec3* out);
    const xgVec3* RecordStandPoint() const;

    void* m_Own = nullptr;
    int32_t m_Step = 0;
    xgVec3 m_Placement{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 m_FloorOffset{0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_PartnerKey = 0;
    int32_t m_FloorMode = 0;
    xgVec3 m_HidePointOut{0.0f, 0.0f, 0.0f, 1.0f};
    xgVec3 m_StandPointOut{0.0f, 0.0f, 0.0f, 1.0f};
};
