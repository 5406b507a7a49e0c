/*
 * Keeps the one set of test settings and turns it into output or a change of pace: trace, hash and
 * clock lines go out through KoPrint, and the scene time cap bounds a limit given to it. The clock
 * line sums the frame deltas, and may then hold the game until the leash file allows that frame.
 * Until AppSetTestSettings runs, every setting has its default, which is off.
 */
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
// Kept with its fraction: with deltas of 3.5 the clock lines read 3, 7, 10, 14, where a sum of
// truncated deltas would fall behind.
double g_GameFrames = 0.0;
// The process that started a game on a leash: the test that moves it. A
// test killed outright never moves it again, and the game must not wait on
// it for ever.
pid_t g_LeashParent = 0;

// The last frame the leash file allows; false while there is no file or
// no number in it yet (the test writes it whole, by a rename).
bool ReadLeash(const std::string& path, long long* limit) {
    // Opened anew for each look, since a rename puts a new file under the name and an open
    // descriptor would stay on the old one.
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
    // With a limit of 100, clock 100 passes and 101 waits, looking again about every millisecond.
    // getppid() changes once the parent has exited, which ends the wait.
    while (ReadLeash(path, &limit) && clock > limit && !AppQuitSignalRaised() && getppid() == g_LeashParent)
        usleep(1000);
}

void AddWord(std::string* words, const std::string& word) {
    if (!words->empty()) *words += ' ';
    *words += word;
}

void AddNumber(std::string* words, const char* key, long long value) {
    AddWord(words, std::string(key) + "=" + std::to_string(value));
}

}  // namespace

void AppSetTestSettings(const AppTestSettings& settings) {
    g_TestSettings = settings;
    g_LeashParent = settings.frameLeash.empty() ? 0 : getppid();
}

std::string AppTestSettingsInForce(const AppTestSettings& settings) {
    std::string words;
    if (settings.hasSeed) AddNumber(&words, "TEST_SEED", settings.seed);
    if (settings.frameHash) AddWord(&words, "TEST_FRAME_HASH=1");
    if (settings.steadyStep) AddWord(&words, "TEST_STEADY_STEP=1");
    if (settings.fixedStep > 0.0f) {
        char step[32];
        std::snprintf(step, sizeof step, "TEST_FIXED_STEP=%g", static_cast<double>(settings.fixedStep));
        AddWord(&words, step);
    }
    if (settings.frameClock) AddWord(&words, "TEST_FRAME_CLOCK=1");
    if (!settings.frameLeash.empty()) AddWord(&words, "TEST_FRAME_LEASH=\"" + settings.frameLeash + "\"");
    if (settings.trace) AddWord(&words, "TEST_TRACE=1");
    if (settings.sightProbes) AddWord(&words, "TEST_SIGHT_PROBES=1");
    if (settings.sceneTimeCap > 0) AddNumber(&words, "TEST_TIME_CAP", settings.sceneTimeCap);
    if (settings.shaderHoldJob > 0) AddNumber(&words, "TEST_SHADER_HOLD_JOB", settings.shaderHoldJob);
    if (settings.autoClear) AddWord(&words, "TEST_AUTO_CLEAR=1");
    if (settings.clearBeforeStep > 0) AddNumber(&words, "TEST_CLEAR_BEFORE_STEP", settings.clearBeforeStep);
    if (settings.clearFromStep > 0) AddNumber(&words, "TEST_CLEAR_FROM_STEP", settings.clearFromStep);
    if (settings.clearAfterFrames > 0) AddNumber(&words, "TEST_CLEAR_AFTER_FRAMES", settings.clearAfterFrames);
    if (settings.startStep > 0) AddNumber(&words, "TEST_START_STEP", settings.startStep);
    return words;
}

const AppTestSettings& AppGetTestSettings() { return g_TestSettings; }

void AppTrace(const char* format, ...) {
    if (!g_TestSettings.trace) return;
    // Longer text is cut to 255 characters.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    KoPrint("trace %s\n", text);
}

// The tick is tested before it is advanced, so ticks 0, 6 and 12 are due; with tracing off the &&
// leaves it as it is.
bool AppObjectAimDue(int32_t* tick) { return g_TestSettings.trace && (*tick)++ % kAppObjectAimFrames == 0; }

void AppTraceObjectAim(XgCamera* camera, uint32_t key, const float* point, float size) {
    int32_t x = 0, y = 0;
    const int32_t onScreen = AppProjectToScreen(&x, &y, camera, point);
    if (onScreen) AppTrace("object %u aim %d %d", key, x, y);
    char label[24];
    std::snprintf(label, sizeof label, "object %u", key);
    // Asked even when the point is not on the screen; the flag tells the probe so.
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
    // Must follow the print: the test moves the leash on a clock line it has read, so waiting
    // first could stop both.
    HoldOnTheLeash(clock);
}

int32_t AppCapSceneTime(int32_t seconds) {
    const int32_t cap = g_TestSettings.sceneTimeCap;
    // With a cap of 30, 99 becomes 30 and 20 stays 20.
    return cap > 0 && seconds > cap ? cap : seconds;
}
