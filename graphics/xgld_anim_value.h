#pragma once

#include <cstdint>

#include "graphics/xgld_keyframe.h"

// Value channels of the back end's cameras and lights: one channel record
// (graphics/xgld_keyframe.h) evaluated at a frame already mapped into its
// key range, dispatched by the channel's interpolation kind (mode AND 0xE77)
// and key layout. Each returns 1 when it wrote its output, 0 when the kind
// has no evaluator for the layout (output untouched). The matching *KeyBytes
// function gives the bytes of the key array that the evaluator reads (0 when
// it reads none), so that a data check can bound the keys by their chunk.

// Float keys: 2 linear, 4 constant, 16 Bezier, 32 Hermite.
int xggldValueEvalFloat(const XggldChannel* channel, float frame, float* out);
uint64_t xggldValueFloatKeyBytes(const XggldChannel* channel);

// Integer (angle) keys chosen by word 0: 0x8 32-bit keys (2, 4, 16, 32);
// 0x10 16-bit keys (2, 4, 32), the result sign-extended.
int xggldValueEvalInt(const XggldChannel* channel, float frame, int32_t* out);
uint64_t xggldValueIntKeyBytes(const XggldChannel* channel);

// Three-float keys: 2 linear, 4 constant.
int xggldValueEvalVec3(const XggldChannel* channel, float frame, float* out);
uint64_t xggldValueVec3KeyBytes(const XggldChannel* channel);

// The three components selected by the mask within word 0: all three bits
// evaluate three-float keys into out[0..2]; otherwise the component of the
// lowest set bit takes float keys. component bits: x, y, z.
int xggldValueEvalComponents(const XggldChannel* channel, float frame, float* out, uint32_t xBit, uint32_t yBit,
                             uint32_t zBit);
uint64_t xggldValueComponentsKeyBytes(const XggldChannel* channel, uint32_t xBit, uint32_t yBit, uint32_t zBit);

// Translation channel (word 0 bits 0x100 x, 0x200 y, 0x400 z).
int xggldValueEvalTranslation(const XggldChannel* channel, float frame, float* xyz);
uint64_t xggldValueTranslationKeyBytes(const XggldChannel* channel);

// Bytes of the keys that xggldChannelEvalRotation reads from a rotation
// channel (word 0 bits 0x800 x, 0x1000 y, 0x2000 z, 0x4000 quaternion; key
// width by the 0x1C field: 0x10 16-bit, else 32-bit); 0 without rotation bits.
uint64_t xggldValueRotationKeyBytes(const XggldChannel* channel);

// Bounds of a camera or light motion read in place: the 20-byte header at
// `header` (flags, start, end, channel count, channel word), its channel
// array and every key array lie inside [header, end) and are word-aligned;
// keyBytes gives the bytes a channel's evaluator reads. Channel and key words
// are checked even when nothing is counted, since they are read anyway.
// Prints the refusal with `what` and returns 0 when not; 1 when they do.
int xggldValueCheckMotion(const void* header, const uint8_t* end, uint64_t (*keyBytes)(const XggldChannel*),
                          const char* what);
