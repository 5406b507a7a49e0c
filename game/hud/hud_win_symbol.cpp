/*
 * Draws each side's won bouts as a row growing inwards from its edge. SetWinCount creates a child
 * mark that animates in the newest slot, while the symbol fills the slots before it by drawing one
 * held animation several times. Places stay in full-layout units until Draw scales them, so they
 * must not be scaled earlier. The symbol steps through its own bank load, whereas a mark waits
 * until the bank is ready.
 */
#include "game/hud/hud_win_symbol.h"

#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/render/render_layer_mgr.h"

namespace {

constexpr int32_t kScene = 17;
constexpr int32_t kList = 115;
constexpr int32_t kImage = 122;
constexpr xgVec3 kLeftBase{60.0f, 214.0f, 3000.0f, 1.0f};
constexpr xgVec3 kRightBase{1215.0f, 214.0f, 3000.0f, 1.0f};
constexpr float kSpacing = 55.0f;
constexpr float kAppearingZ = 1990.0f;
constexpr int32_t kSettledPriority = 3000;

// IsVgaLayout holds for every screen type but 2, the 5:3 ratio, so an unknown type is halved too.
float LayoutScale() { return CBackupMgr::IsVgaLayout() ? 0.5f : 1.0f; }

xgVec3 Scaled(const xgVec3& v, float s) { return xgVec3{v.x * s, v.y * s, v.z * s, v.w}; }

}  // namespace

// --- Mark ----------------------------------------------------------------------

TCSprWinMark::TCSprWinMark(ApTask* parent, const xgVec3& place, int32_t) : TCSpr(parent) {
    m_Position = place;
    m_Visible = 1;
}

TCSprWinMark* TCSprWinMark::Create(ApTask* parent, const xgVec3& place, int32_t side) {
    return GameTaskCreate<TCSprWinMark>(parent, place, side);
}

void TCSprWinMark::Main() {
    if (m_Step == 0) {
        // Bank 487 stays loaded from power-on; a mark made before that waits.
        if (!CDataBank::IsReady(HUD_BANK_SPR) || !BuildMain(HUD_BANK_SPR, kScene, kList, kImage, 0)) return;
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
        m_Anim.SetPlaying(1);
        m_Step = 1;
    }
    const float last = static_cast<float>(m_Anim.GetLastFrame());
    if (m_Anim.GetFrame() >= last) {
        m_Anim.SetPriority(kSettledPriority);
    } else {
        Advance(m_Anim, FrameStep());
        // A step can overshoot the end, so the frame is pulled back to the last one; later calls
        // then take the branch above and no longer advance.
        if (m_Anim.GetFrame() >= last) {
            m_Anim.SetFrame(last);
            m_Anim.SetPriority(kSettledPriority);
        }
    }
    Evaluate(m_Anim);
}

void TCSprWinMark::Draw() {
    if (!CanDraw()) return;
    const float s = LayoutScale();
    const xgVec3 position = Scaled(m_Position, s);
    const xgVec3 offset = Scaled(m_Offset, s);
    xgMatrix m;
    xgMatrixIdentity(&m);
    xgMatrixTranslate(&m, &m, &position);
    xgMatrixTranslate(&m, &m, &offset);
    DrawAnim(m_Anim, m);
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}

// --- Symbol --------------------------------------------------------------------

TCSprWinSymbol::TCSprWinSymbol(ApTask* parent, const xgVec3& place, int32_t kind) : TCSpr(parent), m_Kind(kind) {
    m_Position = place;
}

TCSprWinSymbol* TCSprWinSymbol::Create(ApTask* parent, const xgVec3& place, int32_t kind) {
    return GameTaskCreate<TCSprWinSymbol>(parent, place, kind);
}

xgVec3 TCSprWinSymbol::SlotPlace(int32_t side, int32_t slot) {
    const xgVec3& base = side == 0 ? kLeftBase : kRightBase;
    // Slot 2 lies at x 170 on side 0 and at 1105 on side 1.
    const float dx = static_cast<float>(slot) * kSpacing;
    return xgVec3{side == 0 ? base.x + dx : base.x - dx, base.y, kAppearingZ, base.w};
}

void TCSprWinSymbol::SetWinCount(int32_t count, int32_t side) {
    if (side != 0 && side != 1) return;
    if (count == m_Shown[side]) {
        m_Shown[side] = count;
        return;
    }
    // On a fresh symbol a count of 2 makes a mark in slot 1 and stores 1, so Draw covers slot 0
    // and leaves slot 1 to the mark. A count of 0 equals the stored 0 and makes none.
    TCSprWinMark::Create(this, SlotPlace(side, count - 1), side);
    m_Shown[side] = count - 1;
}

void TCSprWinSymbol::Main() {
    if (m_Step < 2 && !StepLoad(HUD_BANK_SPR, "void TCSprWinSymbol::Main()")) return;
    if (m_Step == 2) {
        // A kind other than 0 stays at step 2, so nothing is built and the code below is not
        // reached.
        if (m_Kind != 0 || !BuildMain(HUD_BANK_SPR, kScene, kList, kImage, 1)) return;
        m_Anim.SetPlaying(1);
        m_Anim.SetAnimation(0);
        m_Anim.SetFrame(0.0f);
        m_Step = 3;
    }
    // The settled marks show the appearing animation's second-to-last frame.
    m_Anim.SetAnimation(0);
    m_Anim.SetFrame(static_cast<float>(m_Anim.GetLastFrame() - 1));
    Evaluate(m_Anim);
}

void TCSprWinSymbol::Draw() {
    if (!CanDraw()) return;
    const float s = LayoutScale();
    const float spacing = kSpacing * s;
    for (int32_t side = 0; side < 2; ++side) {
        const xgVec3 base = Scaled(side == 0 ? kLeftBase : kRightBase, s);
        const int32_t shown = static_cast<int8_t>(m_Shown[side]);
        for (int32_t i = 0; i < shown; ++i) {
            // Base and spacing are both scaled already: when halved, side 1 slot 2 lands at 607.5
            // - 55 = 552.5, half of the 1105 that SlotPlace gives a mark.
            const xgVec3 step{(side == 0 ? 1.0f : -1.0f) * static_cast<float>(i) * spacing, 0.0f, 0.0f, 0.0f};
            xgMatrix m;
            xgMatrixIdentity(&m);
            xgMatrixTranslate(&m, &m, &base);
            xgMatrixTranslate(&m, &m, &step);
            DrawAnim(m_Anim, m);
        }
    }
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
}
