#pragma once

// Installs the game's answers to the sound manager (media/snd_game_hooks.h):
// backup region, frame delta and time scale, the frame latch's tick and bank
// entries for sound timelines. MyApp's sound start runs it before the sound
// library starts; tests of the sound manager run it the same way.
void AppInstallSoundHooks();
