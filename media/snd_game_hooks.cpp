/*
 * Keeps only the pointer to the installed hooks, never a copy.
 */
#include "media/snd_game_hooks.h"

namespace {
const SndGameHooks* g_GameHooks = nullptr;
}  // namespace

void SndSetGameHooks(const SndGameHooks* hooks) { g_GameHooks = hooks; }
const SndGameHooks* SndGetGameHooks() { return g_GameHooks; }
