#pragma once

#include <cstdint>

// What the sound manager asks of the game above it. The game installs the
// table at start-up (AppInstallSoundHooks, run by MyApp's sound start before
// the sound manager is created); the table must outlive its use. Each entry
// may be null, as may the whole table: the sound layer then does what it
// does without a game, as said at each entry.
struct SndGameHooks {
    // The backup records are loaded; SndUpdate then picks the voice archive
    // by region, once. Null: never loaded, so the voices stay as opened.
    int (*isBackupLoaded)();
    // The cabinet's region is overseas (English voices). Null: 0.
    int (*isOverseas)();
    // The frame's delta and time scale, whose product advances a BGM fade.
    // Null: 1.0 each (one frame per update).
    float (*getFrameDelta)();
    float (*getTimeScale)();
    // The frame latch's tick, run first by every SndServerStep. Null: no
    // latch to tick; the step runs the ADX server and the Ar update alone.
    void (*tickFrameLatch)();
    // The data and data size of entry of bank, when the bank is loaded and
    // the entry holds data: 1 with both written, else 0 with neither.
    // CSeTimeline::Bind reads its events there. Null: no banks, so every
    // bound timeline is empty.
    int (*getBankEntryData)(int32_t bank, int32_t entry, const void** data, uint32_t* size);
};

// Installs the table (null removes it).
void SndSetGameHooks(const SndGameHooks* hooks);
const SndGameHooks* SndGetGameHooks();
