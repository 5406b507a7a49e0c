#pragma once

#include <cstdint>

class XgLight;

// An env's light set: one ambient light and eight slot lights with the
// light numbers given to them. Part of an env's render state, copied into
// the frame area when the env makes it private (graphics/xg_env.h). The
// operations on a set come with the lights.
struct XgLightSet {
    uint32_t enableMask;  // bit 0 the ambient light, bits 2-9 slots 0-7
    XgLight* ambient;
    XgLight* second;  // set, never read when the set is applied
    XgLight* slots[8];
    int32_t numbers[8];  // light number of each slot
};

constexpr uint32_t XG_LIGHT_SET_ALL = 0x3FF;
