#include "game/screens/screen_links.h"

#include "game/app_frame_timer.h"
#include "game/lamp.h"
#include "game/net/net_link_data.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_vector.h"
#include "media/snd_manager.h"

namespace {

ScreenEventHook g_Hook = nullptr;

constexpr int32_t kScreenLayer = 13;

}  // namespace

ScreenEventHook ScreenSetEventHook(ScreenEventHook hook) {
    ScreenEventHook old = g_Hook;
    g_Hook = hook;
    return old;
}

void ScreenEvent(int32_t kind, uint32_t value) {
    if (g_Hook) {
        g_Hook(SScreenEvent{kind, value});
        return;
    }
    const int32_t n = static_cast<int32_t>(value);
    switch (kind) {
        case SCREEN_EVENT_SE:
            SndPlaySe(value, 1.0f);
            break;
        case SCREEN_EVENT_VOICE:
            SndPlayVoice(n);
            break;
        case SCREEN_EVENT_BGM:
            SndPlayBgm(n);
            break;
        case SCREEN_EVENT_BGM_FADE:
            SndFadeOutBgm(static_cast<float>(n));
            break;
        case SCREEN_EVENT_STOP_ALL:
            SndStopAll();
            break;
        case SCREEN_EVENT_LAMP:
            LampSetMode(n);
            break;
        default:
            break;
    }
}

int32_t ScreenStartPressed() {
    CNetLinkData* link = CNetLinkData::Get();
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

float ScreenFrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

void ScreenDrawLetterbox() {
    if (!CRenderLayerMgr::Select(kScreenLayer)) return;
    constexpr uint32_t kBlack = 0xFF000000u;
    const XgPrimVertexEx bars[8] = {
        {0.0f, 0.0f, -1.0f, kBlack},    {640.0f, 0.0f, -1.0f, kBlack},   {0.0f, 48.0f, -1.0f, kBlack},
        {640.0f, 48.0f, -1.0f, kBlack}, {0.0f, 432.0f, -1.0f, kBlack},   {640.0f, 432.0f, -1.0f, kBlack},
        {0.0f, 480.0f, -1.0f, kBlack},  {640.0f, 480.0f, -1.0f, kBlack},
    };
    xgMatrix identity;
    xgMatrixIdentity(&identity);
    if (!xgPrimBegin()) return;
    xgPrimSetType(4, 0);
    xgPrimAddVerticesEx(bars, 8, 4, reinterpret_cast<const float*>(&identity));
    xgPrimEnd();
}
