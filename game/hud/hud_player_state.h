#pragma once

#include <cstdint>

struct SHudFighter;

// Action state ids the HUD tests.
constexpr int32_t HUD_ZP_HEAD_SHOT = 15;     // "CZp::HeadShot"
constexpr int32_t HUD_ZP_GO_OFF_START = 18;  // "CZp::GoOffStart"
constexpr int32_t HUD_ZP_GO_OFF_DOWN = 20;   // "CZp::GoOffDown"
constexpr int32_t HUD_ZP_GO_OFF_LAST = 24;   // the go-off states are 18 to 24

// The HUD's classification of a fighter (the first side's in
// HudGetPlayerState): 0 none or nothing special, 7 vanishing, 3 moving,
// while hit-reacting 6 going down, 5 going off, 4 damaged, 2 head shot,
// 1 otherwise; else 6 going down, 8 at a slide edge, 9 waiting.
int32_t HudClassifyPlayerState(const SHudFighter& fighter);
int32_t HudGetPlayerState();
