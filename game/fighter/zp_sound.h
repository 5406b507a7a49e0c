#pragma once

#include <cstdint>

// The one door through which fighters play sounds: an effect id at a volume
// on a fighter's sound player or, for player -1, on the
// game's effect player. A zero id plays nothing. Tests watch the calls
// through the hook instead of the mixer. Main thread only.
struct ZpSoundCall {
    int32_t player;  // -1: the game's effect player (SndPlaySe)
    uint32_t id;
    float volume;
};
using ZpSoundHook = void (*)(const ZpSoundCall& call);

void ZpPlaySound(int32_t player, uint32_t id, float volume);
// Replaces the sound manager for every fighter sound (null: the manager
// again); returns the hook it replaced.
ZpSoundHook ZpSetSoundHook(ZpSoundHook hook);
