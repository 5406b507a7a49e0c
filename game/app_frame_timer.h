#pragma once

#include <cstdint>

// Frame pacing and frame time. All game time is counted in frames of 1/60 s:
// AppWaitFrame (at the end of every frame) waits until the frame has lasted
// at least the configured minimum of 3,333-microsecond ticks and measures the
// frame delta in 60-per-second frames (1.0 at full rate, at most 4.0 with the
// game's configuration). Game objects advance by
// AppGetFrameDelta() * AppGetTimeScale().
//
// The timer is a singleton made by AppCreateFrameTimer; without it the
// getters return neutral values (delta 1.0, scale 1.0, counts 0) and the
// setters do nothing.

// Five 32-bit words. Tick mode (word 0 == 0): ticks per step, minimum and
// maximum ticks per frame, ticks per frame unit. Free mode (word 0 != 0):
// word 3 holds the microseconds of one frame unit.
struct AppFrameTimerConfig {
    int32_t mode;
    int32_t ticksPerStep;
    int32_t minTicks;
    int32_t maxTicks;
    int32_t ticksPerUnit;
};
static_assert(sizeof(AppFrameTimerConfig) == 20, "frame timer configuration is five words");

// The game's 60-frames configuration {0, 1, 5, 20, 5} and the 30-frames one
// {0, 2, 10, 10, 5}.
extern const AppFrameTimerConfig kAppFrameTimerConfig60;
extern const AppFrameTimerConfig kAppFrameTimerConfig30;

// Creates the timer when absent and applies the configuration at once (a
// second call re-applies it and starts a new frame mark).
void AppCreateFrameTimer();
void AppCreateFrameTimer30();
void AppDestroyFrameTimer();
bool AppHasFrameTimer();

// The end-of-frame wait. Tick mode sleeps on the monotonic clock until
// shortly before the tick that ends the frame, then spins on timer channel 1
// until the frame ends on that tick boundary; a pending configuration is
// applied afterwards.
void AppWaitFrame();

float AppGetFrameDelta();          // fixed delta while fixed mode is on
float AppGetMeasuredFrameDelta();  // always the measurement
int32_t AppGetFrameTicks();        // whole frames (delta truncated)
int32_t AppGetFrameTickCount();    // ticks counted for the last frame
float AppGetFrameTicksFloat();
int32_t AppGetMeasuredFrameTicks();  // raw ticks before clamping to the maximum
// Microseconds the last AppWaitFrame spent waiting (for frame statistics).
int64_t AppGetFrameWaitUsec();

// A test run's steady step: with it on, every frame advances the game by
// exactly one frame unit however long it lasted (fixed mode still wins),
// so a slow, busy machine plays the same game as a fast one, only slower.
void AppSetOneUnitEachFrame(bool on);
// The same with another number of units a frame (0 or less: off), so that a
// test plays the game as a slow cabinet does (a frame rule that gives 3.5
// units a frame at about 17 frames a second), repeatably.
void AppSetSteadyFrameDelta(float units);

void AppSetFixedFrameDelta(float value);
void AppEnableFixedFrameDelta();
void AppDisableFixedFrameDelta();

void AppSetTimeScale(float value);
float AppGetTimeScale();

// Copies a configuration in as pending; it takes effect at the end of the
// next AppWaitFrame.
void AppSetFrameTimerConfig(const AppFrameTimerConfig* config);
// Writes minimum and maximum into the copy of the applied configuration and
// makes that copy pending.
void AppSetFrameTimerLimits(int32_t minTicks, int32_t maxTicks);

// Run levels: effect and movie tasks advance only while the run level is
// below 1. The stack holds four levels; the bottom one is 0.
int AppIsRunLevelBelow(uint16_t level);
void AppSetRunLevel(uint16_t level);
// Pushing onto a full stack or popping the bottom level is refused with a
// warning (the stack never leaves its four slots).
void AppPushRunLevel(uint16_t level);
void AppPopRunLevel();
void AppResetRunLevel();
int AppIsPaused();

// One step of the pause toggle, given whether START was newly pressed on
// player pad 0 this frame. A toggle takes effect one call after the press;
// while paused the run level is raised to 3.
void AppPauseStep(bool startPressed);
// AppPauseStep with START (0x1000) of player pad 0's pressed word.
void AppPauseUpdate();
