#pragma once

#include <cstdint>

// Between the sound manager and its music and voice streams.

// Sets the BGM and voice enable flags without starting or stopping anything.
void SndStreamSetEnabled(int32_t bgm, int32_t voice);
