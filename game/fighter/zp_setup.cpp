// The fighter's set-up after construction and the defaults of its effect,
// flag and turn getters, which the character kinds replace.
#include <new>

#include "framework/ko_print.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_ctrl.h"
#include "game/fighter/zp_effect.h"
#include "game/util/game_math.h"

void CZp::Init() {
    // 1. Controller, then the kind's attachments.
    delete m_Ctrl;
    m_Ctrl = CZpCtrl::Create(this, m_Participant.controllerType);
    // The factory answers null only when it cannot allocate; a fighter is
    // never left without a controller to call.
    if (!m_Ctrl) {
        static bool told = false;
        KoPrintWarningOnce(&told, "CZp::Init: no controller of type %d; the fighter gets no input\n",
                           m_Participant.controllerType);
        m_Ctrl = new (std::nothrow) CZpCtrl(this);
    }
    CreateAttachments();
    // 2-3. The fighter effects, each forced off; the second only when the
    // kind names one. A failed allocation leaves the pointer null.
    for (CZpEffect*& effect : m_Effects) {
        if (effect) effect->Kill();
        effect = nullptr;
    }
    m_Effects[0] = GameTaskCreate<CZpEffect>(this, *GetEffectParam1());
    RequestAction(59);
    const SZpEffectParam* second = GetEffectParam2();
    if (second->bank >= 0 && second->item >= 0) {
        m_Effects[1] = GameTaskCreate<CZpEffect>(this, *second);
        RequestAction(62);
    }
    // 4. The stagger effect.
    RequestAction(79);
}

// The base fighter carries nothing; the character kinds make their guns.
void CZp::CreateAttachments() {}

void CZp::SetAttachment(int32_t i, CZpAttach* a) {
    if (i == 0 || i == 1) m_Attachments[i] = a;
}

void CZp::RemoveAttachment(int32_t i, CZpAttach* a) {
    if ((i == 0 || i == 1) && m_Attachments[i] == a) m_Attachments[i] = nullptr;
}

// --- Defaults of the effect and kind getters --------------------------------------------

const SZpEffectRef* CZp::GetJumpDefenceEffect() {
    static const SZpEffectRef r{320, 1};
    return &r;
}

int32_t CZp::GetMoveKind() {
    if (GetActionStateId() == ZP_ST_SLIDE_LOOP) return 5;
    if (IsMoving()) {
        if (m_BaseTurnMode != 1) return 1;
        return m_CoverSide == 1 ? 3 : 2;
    }
    if (IsQuickZoom()) return m_BaseTurnMode == 1 ? 4 : 0;
    return 0;
}

const SZpEffectParam* CZp::GetEffectParam1() {
    static const SZpEffectParam r{320, 25, 60.0f, 60.0f};
    return &r;
}

const SZpEffectParam* CZp::GetEffectParam2() {
    static const SZpEffectParam r{-1, -1, 0.0f, 0.0f};
    return &r;
}

// Bullets of types 3, 9 and 12 raise the shared hit effect.
const SZpEffectRef* CZp::GetDamageParamTable(int32_t type) {
    static const SZpEffectRef hit{320, 5};
    static const SZpEffectRef none{-1, -1};
    return type == 3 || type == 9 || type == 12 ? &hit : &none;
}

const SZpEffectRef* CZp::GetRecoverEffect() {
    static const SZpEffectRef r{320, 17};
    return &r;
}

const SZpEffectRef* CZp::GetStaggerEffectParam() {
    static const SZpEffectRef r[2] = {{320, 22}, {320, 23}};
    return &r[m_Participant.side == 0 ? 0 : 1];
}

const SZpTurnParam* CZp::GetTurnParams(int32_t index) {
    static const SZpTurnParam r[3] = {{2.0f, 10.0f}, {2.0f, 6.5f}, {2.0f, 10.0f}};
    return &r[index >= 0 && index < 3 ? index : 0];
}

// --- Small operations ---------------------------------------------------------------------

int32_t CZp::SideAngleDiff(int32_t a, int32_t b, int32_t side) {
    int32_t d = AngleDiff(a, b);
    if (side == 1 && d < 0) d += 0x10000;
    if (side == 0 && d > 0) d -= 0x10000;
    return d;
}
