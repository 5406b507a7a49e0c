#pragma once

#include <cstdint>

// What the full screens (results, name entry, screen frame, rival
// appearance, prologue, epilogue, versus result) ask of sound, lamps, the HUD
// and the gun sight overlay, each through one call. Tests install a hook that
// takes every call instead (and answers a player create), so that the
// screens' timing shows without a sound system or a HUD manager.
// The HUD calls change nothing while no HUD exists (the call-ins' rule).

enum ScreenCallKind : int32_t {
    SCREEN_CALL_SE = 0,                  // value: SE id, volume 1.0
    SCREEN_CALL_SE_ON_PLAYER = 1,        // handle, value: SE id
    SCREEN_CALL_CREATE_PLAYER = 2,       // value: kind; answers the handle or -2
    SCREEN_CALL_STOP_PLAYER = 3,         // handle
    SCREEN_CALL_RELEASE_PLAYER = 4,      // handle
    SCREEN_CALL_STOP_ALL = 5,            // SndStopAll
    SCREEN_CALL_PLAY_BGM = 6,            // value: BGM number
    SCREEN_CALL_HUD_LIFE_FREEZE = 7,     // value: flag
    SCREEN_CALL_HUD_LIFE_GAUGE = 8,      // rate
    SCREEN_CALL_HUD_TIMER = 9,           // rate
    SCREEN_CALL_HUD_MISSION_GAUGE = 10,  // value: points
    SCREEN_CALL_OVERLAY_VISIBLE = 11,    // value
    SCREEN_CALL_OVERLAY_VALUE_A = 12,    // value
    SCREEN_CALL_OVERLAY_VALUE_B = 13,    // value
    SCREEN_CALL_VOICE = 14,              // value: voice number
    SCREEN_CALL_BGM_FADE = 15,           // value: frames
    SCREEN_CALL_LAMP = 16,               // value: lamp pattern
    SCREEN_CALL_SYSTEM_SE = 17,          // value: SE id on the system player
    SCREEN_CALL_BGM_VOLUME = 18,         // rate: volume
    SCREEN_CALL_STOP_BGM = 19,           // SndStopBgm
};

struct SScreenCall {
    int32_t kind;
    int32_t handle;
    uint32_t value;
    float rate;
};

using ScreenCallHook = int32_t (*)(const SScreenCall& call);
// Installs the hook (null: the real services); returns the one it replaced.
ScreenCallHook ScreenSetCallHook(ScreenCallHook hook);
int32_t ScreenCall(const SScreenCall& call);

inline void ScreenPlaySe(uint32_t id) { ScreenCall({SCREEN_CALL_SE, 0, id, 0}); }
inline void ScreenPlaySeOnPlayer(int32_t handle, uint32_t id) { ScreenCall({SCREEN_CALL_SE_ON_PLAYER, handle, id, 0}); }
inline int32_t ScreenCreatePlayer(int32_t kind) {
    return ScreenCall({SCREEN_CALL_CREATE_PLAYER, 0, static_cast<uint32_t>(kind), 0});
}
inline void ScreenStopPlayer(int32_t handle) { ScreenCall({SCREEN_CALL_STOP_PLAYER, handle, 0, 0}); }
inline void ScreenReleasePlayer(int32_t handle) { ScreenCall({SCREEN_CALL_RELEASE_PLAYER, handle, 0, 0}); }
inline void ScreenStopAll() { ScreenCall({SCREEN_CALL_STOP_ALL, 0, 0, 0}); }
inline void ScreenPlayBgm(int32_t number) { ScreenCall({SCREEN_CALL_PLAY_BGM, 0, static_cast<uint32_t>(number), 0}); }
inline void ScreenHudSetLifeFreeze(int32_t flag) {
    ScreenCall({SCREEN_CALL_HUD_LIFE_FREEZE, 0, static_cast<uint32_t>(flag), 0});
}
inline void ScreenHudSetLifeGaugeValue(float rate) { ScreenCall({SCREEN_CALL_HUD_LIFE_GAUGE, 0, 0, rate}); }
inline void ScreenHudSetTimerValue(float rate) { ScreenCall({SCREEN_CALL_HUD_TIMER, 0, 0, rate}); }
inline void ScreenHudMissionGaugeSet(int32_t points) {
    ScreenCall({SCREEN_CALL_HUD_MISSION_GAUGE, 0, static_cast<uint32_t>(points), 0});
}
inline void ScreenOverlaySetVisible(int32_t value) {
    ScreenCall({SCREEN_CALL_OVERLAY_VISIBLE, 0, static_cast<uint32_t>(value), 0});
}
// The gun sight overlay: visible flag, value A and value B, all to the value.
inline void ScreenOverlaySetAll(int32_t value) {
    ScreenCall({SCREEN_CALL_OVERLAY_VISIBLE, 0, static_cast<uint32_t>(value), 0});
    ScreenCall({SCREEN_CALL_OVERLAY_VALUE_A, 0, static_cast<uint32_t>(value), 0});
    ScreenCall({SCREEN_CALL_OVERLAY_VALUE_B, 0, static_cast<uint32_t>(value), 0});
}
inline void ScreenPlayVoice(int32_t number) { ScreenCall({SCREEN_CALL_VOICE, 0, static_cast<uint32_t>(number), 0}); }
inline void ScreenFadeOutBgm(int32_t frames) {
    ScreenCall({SCREEN_CALL_BGM_FADE, 0, static_cast<uint32_t>(frames), 0});
}
inline void ScreenSetLamp(int32_t pattern) { ScreenCall({SCREEN_CALL_LAMP, 0, static_cast<uint32_t>(pattern), 0}); }
inline void ScreenPlaySystemSe(uint32_t id) { ScreenCall({SCREEN_CALL_SYSTEM_SE, 0, id, 0}); }
inline void ScreenSetBgmVolume(float volume) { ScreenCall({SCREEN_CALL_BGM_VOLUME, 0, 0, volume}); }
inline void ScreenStopBgm() { ScreenCall({SCREEN_CALL_STOP_BGM, 0, 0, 0}); }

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
