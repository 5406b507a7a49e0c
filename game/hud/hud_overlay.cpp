/*
 * Keeps one holder task in g_Holder and passes the calls of the free functions on to the sight
 * beneath it. OverlayCreate must come before OverlayBuild, and OverlayBuild before the setters
 * have an effect.
 */
#include "game/hud/hud_overlay.h"

#include "game/hud/hud_aim_sight.h"

namespace {
TOverlayHolder* g_Holder = nullptr;
}  // namespace

TOverlayHolder::TOverlayHolder(ApTask* parent) : CGameTask(parent) {}

TOverlayHolder::~TOverlayHolder() {
    // Covers a holder that dies without OverlayDestroy; the comparison keeps an old holder from
    // clearing the pointer to a newer one.
    if (g_Holder == this) g_Holder = nullptr;
    m_Sight = nullptr;
}

void OverlayCreate(ApTask* parent) {
    if (g_Holder) return;
    g_Holder = GameTaskCreate<TOverlayHolder>(parent);
}

int32_t OverlayBuild() {
    if (!g_Holder) return 0;
    if (!g_Holder->GetSight())
        g_Holder->SetSight(TCSprAimSight::Create(g_Holder, SHudPlace{320.0f, 100.0f, 1900.0f}, 1));
    return 1;
}

TOverlayHolder* OverlayGetHolder() { return g_Holder; }

TCSprAimSight* OverlayGetSight() { return g_Holder ? g_Holder->GetSight() : nullptr; }

void OverlaySetVisible(int32_t value) {
    if (TCSprAimSight* sight = OverlayGetSight()) sight->SetVisible(value);
}

void OverlaySetValueA(int32_t value) {
    if (TCSprAimSight* sight = OverlayGetSight()) sight->SetFullSight(value);
}

void OverlaySetValueB(int32_t value) {
    if (TCSprAimSight* sight = OverlayGetSight()) sight->SetZoomParts(value);
}

void OverlayDestroy() {
    if (!g_Holder) return;
    TOverlayHolder* holder = g_Holder;
    // Cleared before Kill, so from here on the other functions act as if there were no holder.
    g_Holder = nullptr;
    holder->SetSight(nullptr);
    holder->Kill();
}
