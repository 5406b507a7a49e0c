#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/hud/hud_element_list.h"
#include "game/hud/hud_spr.h"
#include "graphics/xg_vector.h"

class TCSpr;
class TCSprBanner;
class TCSprBullet;
class TCSprCharaPlate;
class TCSprLifeGauge;
class TCSprMissionGauge;
class TCSprMissionGroup;
class TCSprMove;
class TCSprTimer;
class TCSprWinSymbol;

// The in-game HUD of one match: one task, created by the match under
// itself, that builds every HUD sprite of the match as its children, keeps
// them in six element lists and in named slots, and slides the side
// elements in and out. One at a time, reached through Get (null while no
// HUD exists); the rest of the game reaches it through the call-ins of
// hud_callins.h. An element whose creation failed stays null and every
// call-in skips it.
class CHudMgr : public CGameTask {
public:
    // Lists by index, and the call-ins' group number of each.
    enum : int32_t {
        LIST_GAUGES = 0,   // group 0: life gauges
        LIST_PLATES = 1,   // group 2: plates, bullet row, mission group
        LIST_GUIDES = 2,   // group 4: operation guides
        LIST_TIMER = 3,    // group 1: timer display
        LIST_BANNERS = 4,  // group 3: banners
        LIST_SCORE = 5,    // group 5: win symbol, mission gauge
        LIST_COUNT = 6,
    };
    static constexpr int32_t kGuideSlots = 7;   // kinds 1, 2, 0, 3, 4, 5, 6
    static constexpr int32_t kGaugeSlots = 14;  // first set 4, second 5, third 5
    static constexpr int32_t kPlateSlots = 5;   // player 0, 1, 2, side A, side B
    static constexpr int32_t kBannerSlots = 8;  // kinds 26, 0, 22, 23, 1, 20, 25, 27
    static constexpr int32_t kListGrowStep = 32;
    // Slide: 0 still, 1 in, 2 out; 10 units a frame between 0 and -300.
    enum : int32_t { SLIDE_STILL = 0, SLIDE_IN = 1, SLIDE_OUT = 2 };
    static constexpr float kSlideFar = -300.0f;
    static constexpr float kSlideStep = 10.0f;

    explicit CHudMgr(ApTask* parent);
    ~CHudMgr() override;

    // Makes the HUD under the parent unless one exists; returns the HUD.
    static CHudMgr* Create(ApTask* parent);
    // Kills the HUD's task (its sprites die with it) and forgets it.
    static void Destroy();
    static CHudMgr* Get();

    // Builds every element of the match (hud_build.cpp); 1, or 0 when the
    // match lacks what the build needs (with a message; nothing is built).
    int32_t Build();

    void Prepare() override {}
    void Main() override { Slide(); }
    void Draw() override {}
    // One frame of the slide, whatever the frame delta.
    void Slide();
    // The slide offset to every side element.
    void ApplySlideOffset();

    HudElementList& List(int32_t i) { return m_Lists[i]; }
    int32_t GetSlideState() const { return m_SlideState; }
    void SetSlideState(int32_t state) { m_SlideState = state; }

    // Named slots; null when the build did not make the element.
    TCSprMove* GuideOfKind(int32_t kind) const;
    TCSprBanner* BannerOfKind(int32_t kind) const;
    TCSprLifeGauge* Gauge(int32_t slot) const { return slot >= 0 && slot < kGaugeSlots ? m_Gauges[slot] : nullptr; }
    TCSprCharaPlate* Plate(int32_t slot) const { return slot >= 0 && slot < kPlateSlots ? m_Plates[slot] : nullptr; }
    TCSprBullet* GetBullet() const { return m_Bullet; }
    TCSprTimer* GetTimer() const { return m_Timer; }
    TCSprWinSymbol* GetWinSymbol() const { return m_WinSymbol; }
    TCSprMissionGroup* GetMissionGroup() const { return m_MissionGroup; }
    TCSprMissionGauge* GetMissionGauge() const { return m_MissionGauge; }
    TCSpr* GetGroup6() const { return m_Group6; }
    // The build leaves group 6 empty; a gun sight placed here (a child of
    // the HUD) answers the group-6 call-ins and goes with the HUD.
    void SetGroup6(TCSpr* element) { m_Group6 = element; }

    void SetLifeFreeze(int32_t value) { m_LifeFreeze = value; }
    int32_t IsLifeFrozen() const { return m_LifeFreeze; }
    void SetLowLifeRatio(float ratio) { m_LowLifeRatio = ratio; }
    float GetLowLifeRatio() const { return m_LowLifeRatio; }
    void SetWinSymbolValue(int32_t value) { m_WinSymbolValue = value; }
    int32_t GetWinSymbolValue() const { return m_WinSymbolValue; }
    // The visible flag of the first banner of the kind in the banner list;
    // 0 without one.
    int32_t IsBannerKindVisible(int32_t kind) const;
    // Kills guides 1, 2, 0 and 3, the timer display, the win symbol and the
    // group-6 element, and forgets them (slots and lists).
    void KillGuidesAndTimer();

private:
    void KillElement(TCSpr* element);

    HudElementList m_Lists[LIST_COUNT];
    int32_t m_SlideState = SLIDE_STILL;
    float m_LowLifeRatio = 0.2f;
    int32_t m_LifeFreeze = 0;
    TCSpr* m_Group6 = nullptr;
    TCSprMove* m_Guides[kGuideSlots] = {};
    TCSprLifeGauge* m_Gauges[kGaugeSlots] = {};
    TCSprCharaPlate* m_Plates[kPlateSlots] = {};
    TCSprBullet* m_Bullet = nullptr;
    TCSprTimer* m_Timer = nullptr;
    TCSprWinSymbol* m_WinSymbol = nullptr;
    TCSprBanner* m_Banners[kBannerSlots] = {};
    TCSprMissionGroup* m_MissionGroup = nullptr;
    TCSprMissionGauge* m_MissionGauge = nullptr;
    int32_t m_WinSymbolValue = 0;
};

// The slide offset of the side elements, (0, 0, 1, 1) when a HUD is created;
// it lives without a HUD (the slide call-ins set its y).
xgVec3& HudSlideOffset();

// Builds the HUD of the singleton; 1, or 0 without a HUD or when the build
// is refused.
int32_t HudBuild();

// The character tables of the build. The display index of a character type
// on its plate (type 10: 11 when player 1's character-status word at byte
// 420 is 2, else 10; unknown types 2).
int32_t HudGetCharaKind(int32_t type);
// The bullet icon slot of a character type (0 for types without one).
int32_t HudGetCharaSlot(int32_t type);
// The bullet row's placement of a slot (z 3000, w 1; another slot (0, 0, 0,
// 1)); the 4:3 layout halves x and y.
xgVec3 HudGetCharaPlacement(int32_t slot);

// What the build reads of a fighter, by player number 0-2.
struct SHudBuildFighter {
    bool exists = false;
    int32_t charaType = 0;
    int32_t csdWord420 = 0;  // the character-status record's word at byte 420
};
// The build's fighter access: the character manager's fighters, or a test's
// answers; disableDamage stops a fighter taking damage (CZp::SetDamageEnable 0).
struct SHudBuildFighters {
    SHudBuildFighter (*get)(int32_t player);
    void (*disableDamage)(int32_t player);
};
// Installs a source (null: the character manager); returns the old one.
const SHudBuildFighters* HudSetBuildFighters(const SHudBuildFighters* fighters);
SHudBuildFighter HudGetBuildFighter(int32_t player);
