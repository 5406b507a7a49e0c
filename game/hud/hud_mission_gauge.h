#pragma once

#include "game/hud/hud_spr.h"

// The mission points as a row of icons: one point icon per point held over
// one slot icon per point that can be held (the slots draw behind). Kind 0
// only; the frames never advance. The visible flag is not read.
class TCSprMissionGauge : public TCSpr {
public:
    TCSprMissionGauge(ApTask* parent, const xgVec3& place, int32_t kind, int32_t points, int32_t maximum);
    ~TCSprMissionGauge() override;
    static TCSprMissionGauge* Create(ApTask* parent, const xgVec3& place, int32_t kind, int32_t points,
                                     int32_t maximum);

    void Main() override;
    void Draw() override;
    // Takes effect at the next draw.
    void SetPoints(int32_t points) { m_Points = points; }

    int32_t GetPoints() const { return m_Points; }
    int32_t GetMaximum() const { return m_Maximum; }
    CScneAnim& SlotAnim() { return m_SlotAnim; }
    // The icons handed to the draw by the last Draw and the matrix of the
    // first of each row (the spacing follows from the counts).
    int32_t GetLastPointIcons() const { return m_LastPointIcons; }
    int32_t GetLastSlotIcons() const { return m_LastSlotIcons; }
    const xgMatrix& GetFirstIconMatrix() const { return m_FirstIcon; }

private:
    int32_t m_Kind;
    int32_t m_Points;
    int32_t m_Maximum;
    CScneAnim m_SlotAnim;
    ScneScene* m_SlotScene = nullptr;
    CScneTexList* m_SlotList = nullptr;
    int32_t m_LastPointIcons = 0;
    int32_t m_LastSlotIcons = 0;
    xgMatrix m_FirstIcon{};
};
