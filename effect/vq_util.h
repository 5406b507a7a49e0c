#pragma once

#include <cstdint>

// Small shared pieces of the effect runtime: the fixed random table that
// gives particles repeatable variation, and value helpers of the modules.

// The table byte at index modulo 256 (a fixed permutation of 0 to 255).
uint8_t VqTableRandomByte(uint32_t index);
// That byte / 256.
float VqTableRandom(uint32_t index);
// Advances the shared 8-bit cursor (never reset), then the byte there / 256.
float VqTableRandomNext();
// mode 1 clamps into [minimum, maximum]; mode 2 wraps into it; others:
// the value.
float VqMapRange(float value, float minimum, float maximum, int32_t mode);
// Each of the four floats into [0, 1].
void VqClampColor(float* rgba);
// A float truncated to a 32-bit integer. NaN and values past the 32-bit
// range give 0x80000000, the value the processor's own conversion gives
// them, rather than an undefined conversion (angles from bad data).
inline int32_t VqTruncate(float v) { return v >= -2147483648.0f && v < 2147483648.0f ? int32_t(v) : INT32_MIN; }
// y angle from atan2(x, z), x angle from -atan2(y, |xz|), z 0 (65536 a turn).
void VqDirectionToAngles(int32_t* angles, float x, float y, float z);
