#pragma once

#include <cstdint>

// What the 2D screens (screen frame, rival appearance, prologue, epilogue,
// versus result) ask of sound and lamps, each through one call. With a hook
// installed the hook takes every call instead of the sound manager and the
// lamps, so that tests read the screens' event log without a sound system.

enum ScreenEventKind : int32_t {
    SCREEN_EVENT_SE = 0,        // value: SE id, volume 1.0
    SCREEN_EVENT_VOICE = 1,     // value: voice number
    SCREEN_EVENT_BGM = 2,       // value: BGM number
    SCREEN_EVENT_BGM_FADE = 3,  // value: frames
    SCREEN_EVENT_STOP_ALL = 4,  // value unused
    SCREEN_EVENT_LAMP = 5,      // value: lamp pattern
};
struct SScreenEvent {
    int32_t kind;
    uint32_t value;
};
using ScreenEventHook = void (*)(const SScreenEvent& event);
ScreenEventHook ScreenSetEventHook(ScreenEventHook hook);  // returns the one it replaced

void ScreenEvent(int32_t kind, uint32_t value);
inline void ScreenPlaySe(uint32_t id) { ScreenEvent(SCREEN_EVENT_SE, id); }
inline void ScreenPlayVoice(int32_t number) { ScreenEvent(SCREEN_EVENT_VOICE, static_cast<uint32_t>(number)); }
inline void ScreenPlayBgm(int32_t number) { ScreenEvent(SCREEN_EVENT_BGM, static_cast<uint32_t>(number)); }
inline void ScreenFadeOutBgm(int32_t frames) { ScreenEvent(SCREEN_EVENT_BGM_FADE, static_cast<uint32_t>(frames)); }
inline void ScreenStopAllSound() { ScreenEvent(SCREEN_EVENT_STOP_ALL, 0); }
inline void ScreenSetLamp(int32_t pattern) { ScreenEvent(SCREEN_EVENT_LAMP, static_cast<uint32_t>(pattern)); }

// The first player's START (byte 12 of the link block's first input record,
// or of its delayed copy); 0 without the link block.
int32_t ScreenStartPressed();
int32_t ScreenStartPressedDelayed();

// The first player's shared game record (40 bytes) or null without the
// link block; player 1 gives the second record.
const uint8_t* ScreenSharedRecord(int32_t player);

// Clock step of the screens: frame delta x time scale.
float ScreenFrameStep();

// Two opaque black bars over the top and bottom 48 lines of the 640 x 480
// screen on layer 13 at depth -1, one immediate primitive.
void ScreenDrawLetterbox();
