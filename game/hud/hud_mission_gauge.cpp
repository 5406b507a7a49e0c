/*
 * Draws the mission points as two rows of icons on the same places: one icon per point held and
 * one slot icon per possible point. Main spends its first frame on a step change, then builds both
 * animations once the bank is ready, and afterwards only evaluates them. Draw works out the
 * placement anew each time, so changed points or a changed layout show at once.
 */
#include "game/hud/hud_mission_gauge.h"

#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/render/render_layer_mgr.h"

namespace {

constexpr int32_t kPointScene = 7;
constexpr int32_t kSlotScene = 10;
constexpr int32_t kList = 30;
constexpr int32_t kImage = 37;
constexpr int32_t kSlotBehind = 100;
constexpr xgVec3 kGaugeBase{64.0f, 201.0f, 3000.0f, 1.0f};
constexpr float kSpacing = 60.0f;

// Scales the place only; w is carried over unchanged.
xgVec3 Scaled(const xgVec3& v, float s) { return xgVec3{v.x * s, v.y * s, v.z * s, v.w}; }

}  // namespace

TCSprMissionGauge::TCSprMissionGauge(ApTask* parent, const xgVec3& place, int32_t kind, int32_t points, int32_t maximum)
    : TCSpr(parent), m_Kind(kind), m_Points(points), m_Maximum(maximum) {
    m_Position = place;
}

TCSprMissionGauge::~TCSprMissionGauge() {
    delete m_SlotScene;
    delete m_SlotList;
}

TCSprMissionGauge* TCSprMissionGauge::Create(ApTask* parent, const xgVec3& place, int32_t kind, int32_t points,
                                             int32_t maximum) {
    return GameTaskCreate<TCSprMissionGauge>(parent, place, kind, points, maximum);
}

void TCSprMissionGauge::Main() {
    if (m_Step == 0) {
        m_Step = 1;
        return;
    }
    if (m_Step == 1) {
        // Bank 211 stays loaded from power-on; a gauge made before that waits.
        if (m_Kind != 0 || !CDataBank::IsReady(HUD_BANK_MISSION)) return;
        if (!BuildMain(HUD_BANK_MISSION, kPointScene, kList, kImage, 1)) return;
        // On failure the step stays 1, and both builds are called again next frame.
        if (!BuildParts(HUD_BANK_MISSION, kSlotScene, kList, kImage, &m_SlotScene, &m_SlotList)) return;
        m_SlotAnim.Setup(m_SlotList, m_SlotScene, 1, 1.0f, static_cast<int32_t>(m_Position.z + kSlotBehind));
        m_SlotAnim.SetFrame(0.0f);
        m_Step = 2;
    }
    Evaluate(m_Anim);
    Evaluate(m_SlotAnim);
}

void TCSprMissionGauge::Draw() {
    // Cleared before the early return, so a skipped draw reports 0 icons.
    m_LastPointIcons = m_LastSlotIcons = 0;
    if (!HudIsEnabled() || HudIsHidden() || !m_Scene || !m_SlotScene) return;
    // The VGA layout halves place and spacing alike: with m_Position at 0 the first icon moves
    // from (64, 201) to (32, 100.5) and the step from 60 to 30.
    const float scale = CBackupMgr::IsVgaLayout() ? 0.5f : 1.0f;
    const xgVec3 position = Scaled(m_Position, scale);
    const xgVec3 base = Scaled(kGaugeBase, scale);
    const xgVec3 step{kSpacing * scale, 0.0f, 0.0f, 0.0f};
    xgMatrix row;
    xgMatrixIdentity(&row);
    xgMatrixTranslate(&row, &row, &position);
    xgMatrixTranslate(&row, &row, &base);
    m_FirstIcon = row;
    xgMatrix m = row;
    // Zero or negative points draw nothing. Points are not capped by the maximum: 5 points with a
    // maximum of 3 give 5 point icons over 3 slots.
    for (int32_t i = 0; i < m_Points; ++i) {
        DrawAnim(m_Anim, m);
        ++m_LastPointIcons;
        xgMatrixTranslate(&m, &m, &step);
    }
    // Back to the start of the row, so that slot i lies under point i.
    m = row;
    for (int32_t i = 0; i < m_Maximum; ++i) {
        DrawAnim(m_SlotAnim, m);
        ++m_LastSlotIcons;
        xgMatrixTranslate(&m, &m, &step);
    }
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
