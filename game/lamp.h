#pragma once

#include <cstdint>

// Cabinet lamp patterns: the lamp panel (one on/off output) and the row of
// six LEDs play one of twenty fixed patterns, one step per frame, through
// the system I/O object's panel and LED setters. Main thread only.

inline constexpr int32_t LAMP_PATTERN_COUNT = 20;

// The module's singleton among the game's singletons: creation selects
// pattern 0 with fresh timing; while it is absent LampUpdate does nothing.
void LampCreate();
void LampDestroy();

// Selects a pattern (0 to 19; larger values leave the outputs alone) and
// restarts it, also when it is already playing.
void LampSetMode(int32_t pattern);
// Pattern 0 from frame 0; the running-light register keeps its value.
void LampReset();
// One step of the pattern; once per frame among the singleton updates.
void LampUpdate();

int32_t LampGetMode();
