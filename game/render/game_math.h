#pragma once

#include <cstdint>

// Game math helpers on the shared 16-bit angle (65536 to a turn).

// The signed 16-bit difference b - a.
inline int32_t AngleDiff(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(b - a)); }
