#pragma once

#include <cstdint>

// The HUD call-ins: how fighters, gimmicks, the tutorial, the match and its
// bout-end tasks, the result screen and the HUD sprites themselves reach the
// HUD manager (CHudMgr) without holding it. Each does nothing while no HUD
// exists (a getter answers its "no HUD" value), so callers never test for a
// HUD; a call-in naming an element the build did not make does nothing.
// Groups: 0 life gauges, 1 timer display, 2 plates, bullet row and mission
// group, 3 banners, 4 operation guides, 5 win symbol and mission gauge, 6
// the group-6 sight (never built), 7 the guides of kinds 0 to 3. The
// global switches (HudSetVisible, HudIsEnabled, HudSetEnabled) live in
// hud_spr.h; the slide offset in hud_mgr.h.

// Test answers that take the place of the manager's for the four queries
// the sprites make (null entries: the manager's); returns the ones replaced.
struct SHudManagerAnswers {
    float (*lowLifeRatio)();
    int32_t (*lifeFrozen)();
    int32_t (*banner25Visible)();
    void (*setBanner27Visible)(int32_t visible);
};
const SHudManagerAnswers* HudSetManagerAnswers(const SHudManagerAnswers* answers);

// Guides: Show (non-zero) or Hide of guides 1 and 2, or 0 and 3.
void HudSetGuides12Visible(int32_t show);
void HudSetGuides03Visible(int32_t show);
// TCSpr::SetVisible of guide 4, of guide 5.
void HudSetGuide4Visible(int32_t value);
void HudSetGuide5Visible(int32_t value);
// TCSpr::SetVisible of banner 20, then of guide 6.
void HudSetMissionGuideVisible(int32_t value);
// TCSpr::SetVisible of banner 27.
void HudSetBanner27Visible(int32_t value);
// Replays guides: 0 guides 1, 2, 0, 3; 1 guides 1 and 2; 2 guides 0 and 3.
void HudReplayGuides(int32_t which);

// Banner groups: 0 banner 26; 1 banners 0 and 26; 2 banners 22 and 26; 3
// banner 23; 4 banner 1. TCSpr::SetVisible with the value on each.
void HudSetBannerVisible(int32_t group, int32_t value);
// Pause sets the skip bits of each banner task of the group (its own
// Prepare, Main, Finish and Draw, its children in all four phases); resume
// clears them.
void HudPauseBanners(int32_t group);
void HudResumeBanners(int32_t group);
// Clears the pause bits on the HUD and its whole subtree.
void HudResume();

// TCSpr::Show or Hide on every element of a group (see above). Showing
// group 3 shows every banner, as hiding it hides them.
void HudShowGroup(int32_t group);
void HudHideGroup(int32_t group);
void HudSetTimerVisible(int32_t show);

// The win symbol's count of a side 0 or 1.
void HudSetWinCount(int32_t count, int32_t side);
// The value the win marks read; 0 without a HUD.
void HudSetWinSymbolValue(int32_t value);
int32_t HudGetWinSymbolValue();
// The visible flag of the first banner of kind 25; 0 without one.
int32_t HudIsBanner25Visible();
// The group-6 sight's source (non-zero: the aiming picture).
void HudSetRecorderSource(int32_t value);

// The life freeze the result screen sets; 0 without a HUD.
void HudSetLifeFreeze(int32_t value);
int32_t HudIsLifeFrozen();
// Life gauge kind 2 shows trunc(player 0's life x rate); kinds 6 and 8 hide.
void HudSetLifeGaugeValue(float rate);
// The timer display drains its picture by the rate while the life freeze is on.
void HudSetTimerValue(float rate);
// The mission group's two two-digit numbers (the first: the goal, on the
// right; the second: the count so far, on the left); the mission gauge's
// points.
void HudMissionGroupSet(int32_t number);
void HudMissionGroupSetCount(int32_t number);
void HudMissionGaugeSet(int32_t value);
// The life fraction of the low-life warning (0.2; the tutorial sets 0.8);
// -1.0 without a HUD.
float HudGetLowLifeRatio();
void HudSetLowLifeRatio(float ratio);

// Slide: the side elements come in from y -300 to 0, or go out from 0 to
// -300, 10 a frame; without a HUD only the offset's y is set.
void HudSlideIn();
void HudSlideOut();
// Offset (0, 0, 0, 1) on the side elements at once, no slide.
void HudResetSlide();
