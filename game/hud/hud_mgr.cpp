/*
 * Keeps the single HUD task, its named slots and the slide offset shared by the side elements.
 * Create and Destroy set and clear the one global pointer that Get and HudBuild go through. Each
 * frame Main runs Slide, which moves the shared offset and hands it to gauges, plates, timer, win
 * symbol and bullet row. Elements stand both in a slot and in a list, so removing one early has to
 * clear both.
 */
#include "game/hud/hud_mgr.h"

#include "game/hud/hud_banner.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_chara_plate.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_mission_gauge.h"
#include "game/hud/hud_mission_group.h"
#include "game/hud/hud_move.h"
#include "game/hud/hud_timer.h"
#include "game/hud/hud_win_symbol.h"

namespace {

CHudMgr* g_Hud = nullptr;
xgVec3 g_SlideOffset{0.0f, 0.0f, 1.0f, 1.0f};

// Slot order of the guides: the kind at index i belongs to m_Guides[i], so kind 0 is found in slot
// 2. kBannerKinds pairs with m_Banners in the same way.
constexpr int32_t kGuideKinds[CHudMgr::kGuideSlots] = {1, 2, 0, 3, 4, 5, 6};
constexpr int32_t kBannerKinds[CHudMgr::kBannerSlots] = {26, 0, 22, 23, 1, 20, 25, 27};

}  // namespace

xgVec3& HudSlideOffset() { return g_SlideOffset; }

CHudMgr::CHudMgr(ApTask* parent) : CGameTask(parent) {
    for (HudElementList& list : m_Lists) list.Init(kListGrowStep, kListGrowStep);
}

CHudMgr::~CHudMgr() {
    // Destroy has already cleared the pointer, and a new HUD may be registered by now; only this
    // HUD's own registration is dropped.
    if (g_Hud == this) g_Hud = nullptr;
    m_Group6 = nullptr;
    for (TCSprMove*& p : m_Guides) p = nullptr;
    for (TCSprLifeGauge*& p : m_Gauges) p = nullptr;
    for (TCSprCharaPlate*& p : m_Plates) p = nullptr;
    for (TCSprBanner*& p : m_Banners) p = nullptr;
    m_Bullet = nullptr;
    m_Timer = nullptr;
    m_WinSymbol = nullptr;
    m_MissionGroup = nullptr;
    m_MissionGauge = nullptr;
    for (HudElementList& list : m_Lists) list.Release();
}

CHudMgr* CHudMgr::Create(ApTask* parent) {
    if (g_Hud) return g_Hud;
    g_Hud = GameTaskCreate<CHudMgr>(parent);
    // Reached only for a new HUD. A call while one exists returns before this and leaves a running
    // slide alone.
    g_SlideOffset = xgVec3{0.0f, 0.0f, 1.0f, 1.0f};
    return g_Hud;
}

void CHudMgr::Destroy() {
    if (!g_Hud) return;
    CHudMgr* hud = g_Hud;
    // Forgotten before the kill, so Get answers null at once and Create can make a new HUD.
    g_Hud = nullptr;
    hud->Kill();
}

CHudMgr* CHudMgr::Get() { return g_Hud; }

int32_t HudBuild() { return g_Hud ? g_Hud->Build() : 0; }

void CHudMgr::Slide() {
    xgVec3& offset = g_SlideOffset;
    if (m_SlideState == SLIDE_IN) {
        // Clamped at 0: from -4 the step would give 6, so y becomes 0. A full slide from -300
        // takes 30 frames. The state stays SLIDE_IN afterwards, and the offset is simply applied
        // again each frame.
        if (offset.y < 0.0f) offset.y = offset.y + kSlideStep < 0.0f ? offset.y + kSlideStep : 0.0f;
    } else if (m_SlideState == SLIDE_OUT) {
        if (offset.y > kSlideFar) offset.y -= kSlideStep;
    } else {
        return;
    }
    ApplySlideOffset();
}

void CHudMgr::ApplySlideOffset() {
    const xgVec3& o = g_SlideOffset;
    auto apply = [&o](TCSpr* element) {
        if (element) element->SetOffset(o.x, o.y, o.z, o.w);
    };
    for (TCSprLifeGauge* gauge : m_Gauges) apply(gauge);
    for (TCSprCharaPlate* plate : m_Plates) apply(plate);
    apply(m_Timer);
    apply(m_WinSymbol);
    apply(m_Bullet);
}

TCSprMove* CHudMgr::GuideOfKind(int32_t kind) const {
    for (int32_t i = 0; i < kGuideSlots; ++i) {
        if (kGuideKinds[i] == kind) return m_Guides[i];
    }
    return nullptr;
}

TCSprBanner* CHudMgr::BannerOfKind(int32_t kind) const {
    for (int32_t i = 0; i < kBannerSlots; ++i) {
        if (kBannerKinds[i] == kind) return m_Banners[i];
    }
    return nullptr;
}

int32_t CHudMgr::IsBannerKindVisible(int32_t kind) const {
    const HudElementList& banners = m_Lists[LIST_BANNERS];
    // Searches the banner list rather than the named slots; the first banner of the kind decides,
    // even if a later one differs.
    for (int32_t i = 0; i < banners.GetCount(); ++i) {
        auto* banner = static_cast<TCSprBanner*>(banners.Get(i));
        if (banner->GetKind() == kind) return banner->IsVisible();
    }
    return 0;
}

void CHudMgr::KillElement(TCSpr* element) {
    if (!element) return;
    // The lists must not keep a task the tree is about to delete.
    for (HudElementList& list : m_Lists) list.Remove(element);
    element->Kill();
}

void CHudMgr::KillGuidesAndTimer() {
    // These kinds fill guide slots 0 to 3; guides 4, 5 and 6 stay alive.
    for (int32_t kind : {1, 2, 0, 3}) {
        for (int32_t i = 0; i < kGuideSlots; ++i) {
            if (kGuideKinds[i] != kind) continue;
            KillElement(m_Guides[i]);
            m_Guides[i] = nullptr;
        }
    }
    KillElement(m_Timer);
    m_Timer = nullptr;
    KillElement(m_WinSymbol);
    m_WinSymbol = nullptr;
    KillElement(m_Group6);
    m_Group6 = nullptr;
}
