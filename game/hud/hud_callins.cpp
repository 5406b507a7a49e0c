#include "game/hud/hud_callins.h"

namespace {
const SHudManagerAnswers* g_Answers = nullptr;
}  // namespace

const SHudManagerAnswers* HudSetManagerAnswers(const SHudManagerAnswers* answers) {
    const SHudManagerAnswers* old = g_Answers;
    g_Answers = answers;
    return old;
}

float HudGetLowLifeRatio() { return g_Answers && g_Answers->lowLifeRatio ? g_Answers->lowLifeRatio() : -1.0f; }

int32_t HudIsLifeFrozen() { return g_Answers && g_Answers->lifeFrozen ? g_Answers->lifeFrozen() : 0; }

int32_t HudIsBanner25Visible() { return g_Answers && g_Answers->banner25Visible ? g_Answers->banner25Visible() : 0; }

void HudSetBanner27Visible(int32_t visible) {
    if (g_Answers && g_Answers->setBanner27Visible) g_Answers->setBanner27Visible(visible);
}
