#include "game/screens/screen_links.h"

#include "framework/ko_print.h"
#include "media/snd_manager.h"

namespace {

ScreenCallHook g_Hook = nullptr;

// Says once per service that the HUD side is not there yet.
void NotBuiltOnce(int32_t kind) {
    static bool s_Told[SCREEN_CALL_OVERLAY_VALUE_B + 1] = {};
    static const char* const kNames[] = {nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         "HudSetLifeFreeze",
                                         "HudSetLifeGaugeValue",
                                         "HudSetTimerValue",
                                         "HudMissionGaugeSet",
                                         "OverlaySetVisible",
                                         "OverlaySetValueA",
                                         "OverlaySetValueB"};
    if (s_Told[kind]) return;
    s_Told[kind] = true;
    KoPrintNotBuilt(kNames[kind]);
}

}  // namespace

ScreenCallHook ScreenSetCallHook(ScreenCallHook hook) {
    ScreenCallHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

int32_t ScreenCall(const SScreenCall& call) {
    if (g_Hook) return g_Hook(call);
    switch (call.kind) {
        case SCREEN_CALL_SE:
            SndPlaySe(call.value, 1.0f);
            return 0;
        case SCREEN_CALL_SE_ON_PLAYER:
            SndPlaySeOnPlayer(call.handle, call.value, 1.0f);
            return 0;
        case SCREEN_CALL_CREATE_PLAYER:
            return SndCreatePlayer(static_cast<int32_t>(call.value));
        case SCREEN_CALL_STOP_PLAYER:
            SndStopPlayer(call.handle);
            return 0;
        case SCREEN_CALL_RELEASE_PLAYER:
            SndReleasePlayer(call.handle);
            return 0;
        case SCREEN_CALL_STOP_ALL:
            SndStopAll();
            return 0;
        case SCREEN_CALL_PLAY_BGM:
            SndPlayBgm(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_HUD_LIFE_FREEZE:
        case SCREEN_CALL_HUD_LIFE_GAUGE:
        case SCREEN_CALL_HUD_TIMER:
        case SCREEN_CALL_HUD_MISSION_GAUGE:
        case SCREEN_CALL_OVERLAY_VISIBLE:
        case SCREEN_CALL_OVERLAY_VALUE_A:
        case SCREEN_CALL_OVERLAY_VALUE_B:
            NotBuiltOnce(call.kind);
            return 0;
        default:
            return 0;
    }
}
