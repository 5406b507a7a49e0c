/*
 * Paces the frame loop and tells the game how far to advance. AppWaitFrame either blocks until
 * enough timer ticks have passed (mode 0) or only measures the time since the last mark (other
 * modes), and stores the result in the one FrameTimer that the getters read. Without a timer the
 * getters return fixed values. A separate small stack holds the run level, and the pause logic
 * pushes a level on it while the game is paused.
 */
#include "game/app_frame_timer.h"

#include <algorithm>
#include <cstring>

#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_input.h"

const AppFrameTimerConfig kAppFrameTimerConfig60 = {0, 1, 5, 20, 5};
const AppFrameTimerConfig kAppFrameTimerConfig30 = {0, 2, 10, 10, 5};

namespace {

constexpr uint64_t kTickUsec = 3333;  // 300 ticks a second
// The wait sleeps until this long before the tick that ends the frame and
// spins only the rest, so the frame still ends on the tick it would end on
// when spinning throughout, without a whole core spent waiting.
constexpr uint64_t kSpinUsec = 1000;

struct FrameTimer {
    int fixedMode = 0;
    float fixedDelta = 1.0f;
    int32_t mode = 0;
    int configPending = 0;
    uint64_t frameMark = 0;
    uint64_t previousMark = 0;
    uint32_t ticksPerStep = 1;
    uint32_t frameTicks = 0;
    int32_t wholeFrames = 1;
    float frameTicksFloat = 0.0f;
    float frameDelta = 1.0f;
    uint32_t measuredTicks = 0;
    float timeScale = 1.0f;
    AppFrameTimerConfig pending{};
    uint64_t tickLength = 1;
    uint32_t minTicks = 0;
    uint32_t maxTicks = 0;
    float ticksPerUnit = 1.0f;
    uint64_t frameLengthUsec = 1;  // free mode
};

FrameTimer* g_Timer = nullptr;
int64_t g_LastWaitUsec = 0;
// The units every frame advances the game by, however long it lasted (0:
// the measured delta).
float g_SteadyDelta = 0.0f;
// The configuration last applied, with its raw values before ApplyConfig replaces zeros.
// AppSetFrameTimerLimits edits this copy.
AppFrameTimerConfig g_AppliedConfig{};

uint64_t Now() { return static_cast<uint64_t>(KoTimerGetElapsed1()); }

void ApplyConfig(FrameTimer& timer, const AppFrameTimerConfig& config) {
    g_AppliedConfig = config;
    timer.mode = config.mode;
    // Time restarts here, so the next wait counts from the change and not from the end of the
    // previous frame.
    timer.frameMark = Now();
    if (config.mode == 0) {
        // A zero step or unit would divide by zero in the wait; treat as 1.
        timer.ticksPerStep = config.ticksPerStep > 0 ? static_cast<uint32_t>(config.ticksPerStep) : 1u;
        timer.minTicks = config.minTicks > 0 ? static_cast<uint32_t>(config.minTicks) : 0u;
        timer.maxTicks = config.maxTicks > 0 ? static_cast<uint32_t>(config.maxTicks) : 0u;
        timer.ticksPerUnit = config.ticksPerUnit > 0 ? static_cast<float>(config.ticksPerUnit) : 1.0f;
        uint64_t length = static_cast<uint64_t>(KoTimerUsecToTicks1(kTickUsec));
        timer.tickLength = length > 0 ? length : 1;
    } else {
        // Outside mode 0, maxTicks is the length of a frame in microseconds, not a number of
        // ticks.
        uint64_t usec = config.maxTicks > 0 ? static_cast<uint64_t>(config.maxTicks) : 1u;
        timer.frameLengthUsec = usec;
        // Rounds the length to 300ths of a second: 16667 gives (5000100 + 500000) / 1000000 = 5.
        // Lengths below 1667 give 0.
        timer.ticksPerStep = static_cast<uint32_t>((usec * 300 + 500000) / 1000000);
    }
}

void CreateWith(const AppFrameTimerConfig& config) {
    // An existing timer is kept and only configured anew, so its fixed delta, time scale and any
    // pending configuration survive a second create call.
    if (!g_Timer) {
        g_Timer = new FrameTimer;
    }
    ApplyConfig(*g_Timer, config);
}

// Sleeps until shortly before the first tick count the spin below would
// accept (a multiple of the step, at least the minimum).
void SleepBeforeTick(const FrameTimer& timer) {
    const uint64_t now = Now();
    const uint64_t ticks = (now - timer.previousMark) / timer.tickLength;
    uint64_t target = std::max<uint64_t>(ticks, timer.minTicks);
    // Rounds up to a multiple of the step: 11 ticks with a step of 2 give (11 + 1) / 2 * 2 = 12.
    target = (target + timer.ticksPerStep - 1) / timer.ticksPerStep * timer.ticksPerStep;
    const uint64_t deadline = timer.previousMark + target * timer.tickLength;
    if (deadline <= now) return;
    const uint64_t usec = KoTimerTicksToUsec1(deadline - now);
    if (usec <= kSpinUsec) return;
    // The rest is converted to microseconds and added to KoClockUsec, because the deadline above
    // counts in the units of another timer.
    KoClockSleepUntil(KoClockUsec() + static_cast<int64_t>(usec - kSpinUsec));
}

void WaitTickMode(FrameTimer& timer) {
    // Must come before the sleep, which measures from previousMark.
    timer.previousMark = timer.frameMark;
    SleepBeforeTick(timer);
    uint64_t now = 0;
    uint64_t ticks = 0;
    for (;;) {
        now = Now();
        ticks = (now - timer.previousMark) / timer.tickLength;
        // With a step of 2 and a minimum of 10, a loop that first looks at tick 11 goes on to 12.
        // ApplyConfig keeps the step at 1 or more, so the remainder is defined.
        if (ticks % timer.ticksPerStep == 0 && ticks >= timer.minTicks) break;
    }
    timer.measuredTicks = static_cast<uint32_t>(ticks);
    if (ticks < timer.maxTicks) {
        // End the frame on a tick boundary so rounding errors do not add up.
        timer.frameMark = timer.previousMark + ticks * timer.tickLength;
    } else {
        // A long frame is cut and its excess time dropped, so the game does not try to catch up.
        // With a maximum of 20 and 5 ticks per unit, a stall of 300 ticks gives a delta of 4.0,
        // while measuredTicks keeps 300.
        timer.frameMark = now;
        ticks = timer.maxTicks;
    }
    timer.frameTicks = static_cast<uint32_t>(ticks);
    timer.frameTicksFloat = static_cast<float>(ticks);
    timer.frameDelta = static_cast<float>(ticks) / timer.ticksPerUnit;
    // The fraction is cut off: 7 ticks at 5 per unit give a delta of 1.4 but 1 whole frame.
    timer.wholeFrames = static_cast<int32_t>(timer.frameDelta);
}

void WaitFreeMode(FrameTimer& timer) {
    timer.previousMark = timer.frameMark;
    uint64_t now = Now();
    timer.frameMark = now;
    uint64_t usec = static_cast<uint64_t>(KoTimerTicksToUsec1(now - timer.previousMark));
    // Rounds to the nearest number of frames: with a length of 16667, 30000 microseconds count as
    // 2 and 8000 as 0. This mode does not wait, so a count of 0 is possible.
    uint64_t count = (usec + timer.frameLengthUsec / 2) / timer.frameLengthUsec;
    timer.frameDelta = static_cast<float>(count);
    timer.wholeFrames = static_cast<int32_t>(count);
    timer.frameTicks = static_cast<uint32_t>(count * timer.ticksPerStep);
    timer.frameTicksFloat = static_cast<float>(timer.frameTicks);
    timer.measuredTicks = timer.frameTicks;
}

// The entry at top is the current level, and the bottom entry is always there, so a depth of 4
// leaves room for three pushes. The other fields carry the pause toggle from one AppPauseStep call
// to the next.
struct RunLevels {
    static constexpr int kDepth = 4;
    uint16_t stack[kDepth] = {0, 0, 0, 0};
    uint16_t top = 0;
    int toggleEnabled = 1;
    uint8_t paused = 0;
    uint8_t toggleRequested = 0;
    int8_t toggleDelay = 2;
};

RunLevels g_RunLevels;

}  // namespace

void AppCreateFrameTimer() { CreateWith(kAppFrameTimerConfig60); }

void AppCreateFrameTimer30() { CreateWith(kAppFrameTimerConfig30); }

// The steady delta and the run levels live outside the timer and keep their values.
void AppDestroyFrameTimer() {
    delete g_Timer;
    g_Timer = nullptr;
}

bool AppHasFrameTimer() { return g_Timer != nullptr; }

void AppWaitFrame() {
    if (!g_Timer) return;
    const int64_t waitStart = KoClockUsec();
    FrameTimer& timer = *g_Timer;
    if (timer.mode == 0) {
        WaitTickMode(timer);
    } else {
        WaitFreeMode(timer);
    }
    // Applied only after the wait, so the frame just measured ran under one configuration from
    // start to end.
    if (timer.configPending) {
        ApplyConfig(timer, timer.pending);
        timer.configPending = 0;
    }
    g_LastWaitUsec = KoClockUsec() - waitStart;
}

int64_t AppGetFrameWaitUsec() { return g_LastWaitUsec; }

float AppGetFrameDelta() {
    if (!g_Timer) return 1.0f;
    // Fixed mode wins over the steady delta, which in turn wins over the measured one.
    if (g_Timer->fixedMode) return g_Timer->fixedDelta;
    return g_SteadyDelta > 0.0f ? g_SteadyDelta : g_Timer->frameDelta;
}

void AppSetOneUnitEachFrame(bool on) { g_SteadyDelta = on ? 1.0f : 0.0f; }

// Zero, a negative number or a NaN returns to the measured delta.
void AppSetSteadyFrameDelta(float units) { g_SteadyDelta = units > 0.0f ? units : 0.0f; }

float AppGetMeasuredFrameDelta() { return g_Timer ? g_Timer->frameDelta : 1.0f; }
int32_t AppGetFrameTicks() {
    if (!g_Timer) return 0;
    // The steady delta is cut to an integer, so 0.5 gives 0. In fixed mode the measured count is
    // returned, not the fixed delta.
    return g_SteadyDelta > 0.0f && !g_Timer->fixedMode ? static_cast<int32_t>(g_SteadyDelta) : g_Timer->wholeFrames;
}
int32_t AppGetFrameTickCount() { return g_Timer ? static_cast<int32_t>(g_Timer->frameTicks) : 0; }
float AppGetFrameTicksFloat() { return g_Timer ? g_Timer->frameTicksFloat : 0.0f; }
int32_t AppGetMeasuredFrameTicks() { return g_Timer ? static_cast<int32_t>(g_Timer->measuredTicks) : 0; }

void AppSetFixedFrameDelta(float value) {
    if (g_Timer) g_Timer->fixedDelta = value;
}

void AppEnableFixedFrameDelta() {
    if (g_Timer) g_Timer->fixedMode = 1;
}

void AppDisableFixedFrameDelta() {
    if (g_Timer) g_Timer->fixedMode = 0;
}

void AppSetTimeScale(float value) {
    if (g_Timer) g_Timer->timeScale = value;
}

float AppGetTimeScale() { return g_Timer ? g_Timer->timeScale : 1.0f; }

void AppSetFrameTimerConfig(const AppFrameTimerConfig* config) {
    if (!g_Timer || !config) return;
    // Copied, so the caller's structure need not outlive the call. A second call before the next
    // wait replaces the first.
    std::memcpy(&g_Timer->pending, config, sizeof *config);
    g_Timer->configPending = 1;
}

void AppSetFrameTimerLimits(int32_t minTicks, int32_t maxTicks) {
    g_AppliedConfig.minTicks = minTicks;
    g_AppliedConfig.maxTicks = maxTicks;
    // Passes on the whole edited copy, so the mode, step and unit last applied stay in force. It
    // also replaces a configuration that is still pending.
    AppSetFrameTimerConfig(&g_AppliedConfig);
}

// The comparison is strict: at level 3, asking for 3 gives 0 and asking for 4 gives 1.
int AppIsRunLevelBelow(uint16_t level) { return g_RunLevels.stack[g_RunLevels.top] < level ? 1 : 0; }

void AppSetRunLevel(uint16_t level) { g_RunLevels.stack[g_RunLevels.top] = level; }

void AppPushRunLevel(uint16_t level) {
    // A refused push leaves the stack unchanged, so it must not be paired with a pop, which would
    // take off an outer level.
    if (g_RunLevels.top + 1 >= RunLevels::kDepth) {
        KoPrintWarning("run level stack is full.");
        return;
    }
    g_RunLevels.stack[++g_RunLevels.top] = level;
}

void AppPopRunLevel() {
    if (g_RunLevels.top == 0) {
        KoPrintWarning("run level stack is empty.");
        return;
    }
    --g_RunLevels.top;
}

void AppResetRunLevel() {
    g_RunLevels.top = 0;
    g_RunLevels.stack[0] = 0;
}

int AppIsPaused() { return g_RunLevels.paused; }

// A press takes two calls: the first records the request, the next one switches. After a press in
// call 1, call 2 pauses, call 3 lowers the delay from 2 to 1, and call 4 lowers it to 0 and is the
// first that accepts a press to resume.
void AppPauseStep(bool startPressed) {
    RunLevels& r = g_RunLevels;
    if (r.paused) {
        if (r.toggleRequested) {
            AppPopRunLevel();
            r.paused = 0;
            r.toggleRequested = 0;
            return;
        }
        if (r.toggleDelay > 0) --r.toggleDelay;
        if (r.toggleDelay < 0) r.toggleDelay = 0;
        if (r.toggleDelay > 0) return;
        if (startPressed) {
            r.toggleDelay = 2;
            r.toggleRequested = 1;
        }
        return;
    }
    if (r.toggleRequested) {
        AppPushRunLevel(3);
        r.paused = 1;
        r.toggleRequested = 0;
        return;
    }
    if (r.toggleDelay > 0) --r.toggleDelay;
    if (r.toggleDelay < 0) r.toggleDelay = 0;
    // toggleEnabled only governs entering the pause; the paused branch does not look at it, so a
    // paused game can still resume.
    if (r.toggleEnabled && startPressed) {
        r.toggleDelay = 2;
        r.toggleRequested = 1;
    }
}

void AppPauseUpdate() {
    KoPadClient* pad = AppGetPad(0);
    // A missing pad counts as not pressed. The step still runs, so a request made earlier is
    // carried out.
    AppPauseStep(pad && (pad->pressed & KO_PAD_BIT_START) != 0);
}
