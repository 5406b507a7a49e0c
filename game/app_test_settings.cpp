#include "game/app_test_settings.h"

#include <cstdarg>
#include <cstdio>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_math.h"
#include "game/net/net_frame_hash.h"
#include "game/net/network_mgr.h"
#include "game/render/sight_probe.h"

namespace {

AppTestSettings g_TestSettings;
double g_GameFrames = 0.0;

}  // namespace

void AppSetTestSettings(const AppTestSettings& settings) { g_TestSettings = settings; }

const AppTestSettings& AppGetTestSettings() { return g_TestSettings; }

void AppTrace(const char* format, ...) {
    if (!g_TestSettings.trace) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KoPrint("trace %s\n", text);
}

bool AppObjectAimDue(int32_t* tick) {
    return g_TestSettings.trace && (*tick)++ % kAppObjectAimFrames == 0;
}

void AppTraceObjectAim(XgCamera* camera, uint32_t key, const float* point) {
    int32_t x = 0, y = 0;
    const int32_t onScreen = AppProjectToScreen(&x, &y, camera, point);
    if (onScreen) AppTrace("object %u aim %d %d", key, x, y);
    char label[24];
    std::snprintf(label, sizeof label, "object %u", key);
    SightProbeAsk(label, onScreen != 0, x, y, point, kAppObjectSightSize);
}

void AppPrintFrameHash() {
    if (!g_TestSettings.frameHash) return;
    KoPrint("hash %d %08x\n", NetGetFrame(), NetFrameHash());
}

void AppPrintFrameClock() {
    if (!g_TestSettings.frameClock) return;
    g_GameFrames += AppGetFrameDelta();
    KoPrint("clock %lld\n", static_cast<long long>(g_GameFrames));
}

int32_t AppCapSceneTime(int32_t seconds) {
    const int32_t cap = g_TestSettings.sceneTimeCap;
    return cap > 0 && seconds > cap ? cap : seconds;
}
