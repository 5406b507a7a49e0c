#pragma once

#include <cstdint>

// HUD call-ins that the HUD manager answers. The manager installs its
// answers while it lives; without them (no HUD manager) each gives its "no
// HUD" value. This is the one place those answers come from.
struct SHudManagerAnswers {
    float (*lowLifeRatio)();
    int32_t (*lifeFrozen)();
    int32_t (*banner25Visible)();
    void (*setBanner27Visible)(int32_t visible);
};
// Installs the answers (null: none); returns the ones it replaced. A null
// entry answers as without a manager.
const SHudManagerAnswers* HudSetManagerAnswers(const SHudManagerAnswers* answers);

// The low-life ratio of the warnings: -1.0 without a HUD manager.
float HudGetLowLifeRatio();
// The freeze flag of the life and timer displays: 0 without a HUD manager.
int32_t HudIsLifeFrozen();
// The visible flag of the banner of kind 25: 0 without a HUD manager.
int32_t HudIsBanner25Visible();
// TCSpr::SetVisible of the banner of kind 27: nothing without a HUD manager.
void HudSetBanner27Visible(int32_t visible);
