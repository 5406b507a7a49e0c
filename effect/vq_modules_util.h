#pragma once

// Helpers shared by the transform, keyed, texture and strip module classes
// (inside the effect runtime only).

#include <cstddef>
#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_util.h"

class ScnCamera;

namespace vqmod {

constexpr uint16_t kReady = 0x8;
constexpr float kUnitsPerDegree = 182.04445f;
// Key and cell advances one update may make; a sequence of tiny durations
// that would need more (a late start, a huge step) fails its module
// instead of stalling the frame.
constexpr uint32_t kMaxAdvances = 4096;

inline int32_t Units(float degrees) { return VqTruncate(degrees * kUnitsPerDegree); }
// Angle units add modulo 2^32, a whole number of turns: a module that turns
// far (or data at the ends of the range) wraps instead of overflowing.
inline int32_t AddUnits(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The current scene's camera (the default scene when none is current), or null.
ScnCamera* SceneCamera();

// A sine's frequency in degrees per frame; a period of 0 gives frequency 0,
// so the value stays at the phase instead of dividing by zero.
inline float Frequency(float period) { return period != 0.0f ? 360.0f / period : 0.0f; }
float SineAt(float frequency, float t, float phase);

// The address of n bytes at a pointer word when they lie inside the effect
// data of the bank; null otherwise.
const uint8_t* InBlock(const VqDataBank* bank, uint32_t word, size_t n);
// The records of a list {u32 count, pointer to count pointers to entries
// {word, pointer to a record of size bytes}}; false when any word leaves
// the data or the list holds more than max.
bool ReadList(const VqDataBank* bank, uint32_t listWord, size_t size, const uint8_t** out, uint32_t* count,
              uint32_t max);
// The record of a single entry pointer {word, pointer to the record}.
const uint8_t* ReadEntry(const VqDataBank* bank, uint32_t entryWord, size_t size);

// The k-th scalar of a draw with index base n: modes 0 and 1 from the fixed
// table, 2 and 3 from the scene library's random source, others 0.
float DrawRandom(int32_t mode, int32_t n, int32_t k, float lo, float hi);

template <class T, class... A>
VqModule* Make(const char* tag, A... args) {
    T* module = new T(args...);  // the library heap answers null when exhausted
    if (module != nullptr) module->WriteTag(tag);
    return module;
}

}  // namespace vqmod
