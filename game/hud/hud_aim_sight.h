#pragma once

#include "game/hud/hud_spr.h"

// Player 0's aiming sight, drawn where the gun points (menus as well as
// play): the plain cursor when the full sight is off, else the main part,
// the two ready parts and, while zooming, the two zoom parts. Built once at
// power-on under the overlay holder (build mode 1); bank 487 is already
// loaded then, so it neither tests nor requests it.
class TCSprAimSight : public TCSpr {
public:
    TCSprAimSight(ApTask* parent, const SHudPlace& place, int32_t buildMode);
    ~TCSprAimSight() override;
    static TCSprAimSight* Create(ApTask* parent, const SHudPlace& place, int32_t buildMode);

    void Main() override;
    void Draw() override;
    void SetFullSight(int32_t on) { m_FullSight = on; }
    void SetZoomParts(int32_t on) { m_ZoomParts = on; }

    int32_t GetFullSight() const { return m_FullSight; }
    int32_t GetZoomParts() const { return m_ZoomParts; }
    // Parts for tests and the overlay: 0 main, 1 zoom A, 2 zoom B, 3 ready 1,
    // 4 plain cursor, 5 ready 2.
    CScneAnim& Part(int32_t i);
    uint32_t GetPartDraws(int32_t i) const { return i >= 0 && i < 6 ? m_PartDraws[i] : 0; }

private:
    struct SPart {
        ScneScene* scene = nullptr;
        CScneTexList* list = nullptr;
        CScneAnim anim;
    };
    void DrawPart(int32_t i, const xgMatrix& base, int32_t angle);

    int32_t m_FullSight = 1;
    int32_t m_ZoomParts = 1;
    float m_ScaleXyz[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_BuildMode;
    ScneScene* m_ZoomScene = nullptr;
    CScneTexList* m_ZoomList = nullptr;
    CScneAnim m_ZoomA;
    int32_t m_ZoomAAngle = 0x4000;
    CScneAnim m_ZoomB;
    int32_t m_ZoomBAngle = -0x4000;
    SPart m_Ready1;
    SPart m_Cursor;
    SPart m_Ready2;
    uint32_t m_PartDraws[6] = {};
};
