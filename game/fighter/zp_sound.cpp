/*
 * Drops id zero, then hands the call to the installed hook alone, or without one to the sound
 * manager, where any negative player means the shared effect player.
 */
#include "game/fighter/zp_sound.h"

#include "media/snd_manager.h"

namespace {
ZpSoundHook g_Hook = nullptr;
}

void ZpPlaySound(int32_t player, uint32_t id, float volume) {
    if (id == 0) return;
    if (g_Hook) {
        g_Hook(ZpSoundCall{player, id, volume});
        return;
    }
    if (player < 0)
        SndPlaySe(id, volume);
    else
        SndPlaySeOnPlayer(player, id, volume);
}

ZpSoundHook ZpSetSoundHook(ZpSoundHook hook) {
    const ZpSoundHook old = g_Hook;
    g_Hook = hook;
    return old;
}
