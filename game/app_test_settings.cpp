#include "game/app_test_settings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_launch.h"
#include "game/app_math.h"
#include "game/net/net_frame_hash.h"
#include "game/net/network_mgr.h"
#include "game/render/sight_probe.h"

namespace {

AppTestSettings g_TestSettings;
double g_GameFrames = 0.0;

// The last frame the leash file allows; false while there is no file or
// no number in it yet (the test writes it whole, by a rename).
bool ReadLeash(const std::string& path, long long* limit) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    char text[32];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    text[got] = '\0';
    char* end = nullptr;
    *limit = std::strtoll(text, &end, 10);
    return end != text;
}

void HoldOnTheLeash(long long clock) {
    const std::string& path = g_TestSettings.frameLeash;
    if (path.empty()) return;
    long long limit = 0;
    while (ReadLeash(path, &limit) && clock > limit && !AppQuitSignalRaised()) usleep(1000);
}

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

void AppTraceObjectAim(XgCamera* camera, uint32_t key, const float* point, float size) {
    int32_t x = 0, y = 0;
    const int32_t onScreen = AppProjectToScreen(&x, &y, camera, point);
    if (onScreen) AppTrace("object %u aim %d %d", key, x, y);
    char label[24];
    std::snprintf(label, sizeof label, "object %u", key);
    SightProbeAsk(label, onScreen != 0, x, y, point, size);
}

void AppPrintFrameHash() {
    if (!g_TestSettings.frameHash) return;
    KoPrint("hash %d %08x\n", NetGetFrame(), NetFrameHash());
}

void AppPrintFrameClock() {
    if (!g_TestSettings.frameClock) return;
    g_GameFrames += AppGetFrameDelta();
    const long long clock = static_cast<long long>(g_GameFrames);
    KoPrint("clock %lld\n", clock);
    HoldOnTheLeash(clock);
}

int32_t AppCapSceneTime(int32_t seconds) {
    const int32_t cap = g_TestSettings.sceneTimeCap;
    return cap > 0 && seconds > cap ? cap : seconds;
}
