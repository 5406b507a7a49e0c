/*
 * Reduces a fighter record to one state number by testing its flags in a fixed order, where the
 * first match wins.
 */
#include "game/hud/hud_player_state.h"

#include "game/hud/hud_links.h"

int32_t HudClassifyPlayerState(const SHudFighter& f) {
    if (!f.exists) return 0;
    if (f.vanishing) return 7;
    if (f.moving) return 3;
    // This block always returns, so a slide edge or waiting is not reported during a hit reaction.
    if (f.hitReacting) {
        if (f.actionId == HUD_ZP_GO_OFF_DOWN) return 6;
        if (f.actionId == HUD_ZP_GO_OFF_START) return 5;
        if (f.damaged) return 4;
        if (f.actionId == HUD_ZP_HEAD_SHOT) return 2;
        return 1;
    }
    if (f.actionId == HUD_ZP_GO_OFF_DOWN) return 6;
    if (f.slideEdge) return 8;
    if (f.waiting) return 9;
    return 0;
}

int32_t HudGetPlayerState() { return HudClassifyPlayerState(HudGetFighter(HUD_FIGHTER_SIDE0)); }
