/*
 * Sends what the screens ask of sound, lamps, the HUD and the overlay through one function,
 * ScreenCall, which hands the request to an installed hook or else picks the real service by its
 * kind. The hook is the one piece of state kept here. The remaining functions are independent
 * helpers: they read START and the shared record from the link block, give the clock step and draw
 * the letterbox bars.
 */
#include "game/screens/screen_links.h"

#include "game/app_frame_timer.h"
#include "game/hud/hud_callins.h"
#include "game/hud/hud_overlay.h"
#include "game/lamp.h"
#include "game/net/net_link_data.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_vector.h"
#include "media/snd_manager.h"

namespace {

// While set, it receives each request before the switch looks at the kind, so no real service
// runs.
ScreenCallHook g_Hook = nullptr;

constexpr int32_t kScreenLayer = 13;

}  // namespace

// The returned hook lets a caller put the earlier one back: keep the result and pass it in again
// when done.
ScreenCallHook ScreenSetCallHook(ScreenCallHook hook) {
    ScreenCallHook previous = g_Hook;
    g_Hook = hook;
    return previous;
}

// Each kind reads just the fields it needs. Without a hook the result carries meaning for a player
// create alone; the other kinds, and an unknown kind, which does nothing, give 0.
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
        case SCREEN_CALL_VOICE:
            SndPlayVoice(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_BGM_FADE:
            // The value goes back to signed before it becomes a float: -1 travels as 4294967295
            // and would otherwise turn into a huge frame count.
            SndFadeOutBgm(static_cast<float>(static_cast<int32_t>(call.value)));
            return 0;
        case SCREEN_CALL_LAMP:
            LampSetMode(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_SYSTEM_SE:
            SndPlaySystemSe(call.value);
            return 0;
        case SCREEN_CALL_BGM_VOLUME:
            SndSetBgmVolume(call.rate);
            return 0;
        case SCREEN_CALL_STOP_BGM:
            SndStopBgm();
            return 0;
        case SCREEN_CALL_HUD_LIFE_FREEZE:
            HudSetLifeFreeze(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_HUD_LIFE_GAUGE:
            HudSetLifeGaugeValue(call.rate);
            return 0;
        case SCREEN_CALL_HUD_TIMER:
            HudSetTimerValue(call.rate);
            return 0;
        case SCREEN_CALL_HUD_MISSION_GAUGE:
            HudMissionGaugeSet(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_OVERLAY_VISIBLE:
            OverlaySetVisible(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_OVERLAY_VALUE_A:
            OverlaySetValueA(static_cast<int32_t>(call.value));
            return 0;
        case SCREEN_CALL_OVERLAY_VALUE_B:
            OverlaySetValueB(static_cast<int32_t>(call.value));
            return 0;
        default:
            return 0;
    }
}

int32_t ScreenStartPressed() {
    CNetLinkData* link = CNetLinkData::Get();
    // The conditional covers the whole test, so a null link gives 0 without being read.
    return link && link->input0.start ? 1 : 0;
}

int32_t ScreenStartPressedDelayed() {
    SNetInput record{};
    if (!CNetLinkData::ReadDelayedInput(&record, 0)) return 0;
    return record.start ? 1 : 0;
}

const uint8_t* ScreenSharedRecord(int32_t player) {
    CNetLinkData* link = CNetLinkData::Get();
    return link ? link->Shared(player) : nullptr;
}

// Clocks that add this step slow down with the time scale: at scale 0.5 a 90-frame wait takes
// twice as many frames.
float ScreenFrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

void ScreenDrawLetterbox() {
    if (!CRenderLayerMgr::Select(kScreenLayer)) return;
    constexpr uint32_t kBlack = 0xFF000000u;
    // Vertices 0-3 are the top bar (y 0 to 48) and 4-7 the bottom bar (y 432 to 480), each ordered
    // top left, top right, bottom left, bottom right.
    const XgPrimVertexEx bars[8] = {
        {0.0f, 0.0f, -1.0f, kBlack},    {640.0f, 0.0f, -1.0f, kBlack},   {0.0f, 48.0f, -1.0f, kBlack},
        {640.0f, 48.0f, -1.0f, kBlack}, {0.0f, 432.0f, -1.0f, kBlack},   {640.0f, 432.0f, -1.0f, kBlack},
        {0.0f, 480.0f, -1.0f, kBlack},  {640.0f, 480.0f, -1.0f, kBlack},
    };
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    // A refused begin leaves before any vertex is added, so xgPrimEnd runs just for a primitive
    // that was begun.
    if (!xgPrimBegin()) return;
    xgPrimSetType(4, 0);
    xgPrimAddVerticesEx(bars, 8, 4, reinterpret_cast<const float*>(&identity));
    xgPrimEnd();
}
