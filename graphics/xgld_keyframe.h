#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"

// Keyframe channels of the GL back end: frame mapping by play mode, key
// search and interpolation. Every animated value of the back end (node
// transforms, morph weights, materials, cameras, lights, user values) is a
// channel evaluated by these functions.
//
// The evaluators are pure functions of (key array, key count, frame): they
// find the last key at or before the frame by binary search (key 0 when the
// frame precedes every key) and interpolate towards the next key, or return
// the last key's value after the last key. A frame before the first key is
// extrapolated along the first segment. A zero-length segment (two keys on
// one frame, reached only by a frame before them) yields the first key's
// value instead of dividing by zero. Keys must be sorted by frame; a key
// count of 0 produces no value (outputs untouched, result 0).
// Records lie in relocated motion data (little-endian, 4-byte aligned).

// Mode word of a channel (and of a whole motion).
inline constexpr uint32_t XGGLD_MODE_INTERP_MASK = 0xE77;
inline constexpr uint32_t XGGLD_INTERP_LINEAR = 2;
inline constexpr uint32_t XGGLD_INTERP_CONSTANT = 4;
inline constexpr uint32_t XGGLD_INTERP_BEZIER = 16;
inline constexpr uint32_t XGGLD_INTERP_HERMITE = 32;
inline constexpr uint32_t XGGLD_INTERP_EVENT = 64;
inline constexpr uint32_t XGGLD_INTERP_NLERP = 512;
inline constexpr uint32_t XGGLD_INTERP_SLERP = 1024;
inline constexpr uint32_t XGGLD_INTERP_SQUAD = 2048;
inline constexpr uint32_t XGGLD_MODE_EVENT_BIT = 0x40;  // frame mapping uses the event rule
inline constexpr uint32_t XGGLD_MODE_PLAY_MASK = 0x1F0000;
inline constexpr uint32_t XGGLD_PLAY_ONCE = 0x10000;
inline constexpr uint32_t XGGLD_PLAY_CLAMP = 0x20000;
inline constexpr uint32_t XGGLD_PLAY_REPEAT = 0x40000;
inline constexpr uint32_t XGGLD_PLAY_PINGPONG = 0x80000;

// Channel record (40 bytes). Word 0 and the roles of the two frame ranges
// belong to the owner (node, morph, material, camera or light channels).
struct XggldChannel {
    uint32_t kind;
    uint32_t mode;
    uint32_t target;
    float activeFirst;
    float activeLast;
    float keyFirst;
    float keyLast;
    uint32_t keyCount;
    uint32_t unused;
    KoPtr32<void> keys;
};
static_assert(sizeof(XggldChannel) == 40);

// Key layouts.
struct XggldKeyF1 {
    float frame, value;
};
struct XggldKeyF2 {
    float frame, u, v;
};
struct XggldKeyF3 {
    float frame, x, y, z;
};
struct XggldKeyI1 {
    float frame;
    int32_t value;
};
struct XggldKeyI3 {
    float frame;
    int32_t x, y, z;
};
struct XggldKeyS1 {
    int16_t frame, value;
};
struct XggldKeyS3 {
    int16_t frame, x, y, z;
};
// Handles relative to their own key: in-handle before it, out-handle after it.
struct XggldKeyFB {
    float frame, value, inFrame, inValue, outFrame, outValue;
};
struct XggldKeyIB {
    float frame;
    int32_t value;
    float inFrame, inValue, outFrame, outValue;
};
// Slopes in value units per frame.
struct XggldKeyFH {
    float frame, value, inSlope, outSlope;
};
struct XggldKeyIH {
    float frame;
    int32_t value;
    float inSlope, outSlope;
};
struct XggldKeySH {
    int16_t frame, value;
    float inSlope, outSlope;
};
struct XggldKeyQ {
    float frame, x, y, z, w;
};
static_assert(sizeof(XggldKeyF1) == 8 && sizeof(XggldKeyF2) == 12 && sizeof(XggldKeyF3) == 16);
static_assert(sizeof(XggldKeyI1) == 8 && sizeof(XggldKeyI3) == 16);
static_assert(sizeof(XggldKeyS1) == 4 && sizeof(XggldKeyS3) == 8);
static_assert(sizeof(XggldKeyFB) == 24 && sizeof(XggldKeyIB) == 24);
static_assert(sizeof(XggldKeyFH) == 16 && sizeof(XggldKeyIH) == 16 && sizeof(XggldKeySH) == 12);
static_assert(sizeof(XggldKeyQ) == 20);

// Event window in frames (1.0 at start).
void xggldSetEventWindow(float frames);
float xggldGetEventWindow();

// Maps frame into [first, last] by the mode's play mode; returns 1 when the
// channel (or motion) is to be evaluated, 0 when not.
//   event bit: 1 when first <= frame < last + event window; out not written.
//   play once: out = frame; 1 when first <= frame < last.
//   clamp: out = first below it, else min(frame, last); 1.
//   repeat: frame inside [first, last) unchanged, else wrapped by whole
//     lengths (a frame a whole number of lengths below first gives last); 1.
//   ping-pong: wrapped, odd lengths mirrored; 1.
//   repeat and ping-pong over a zero-length range give first.
//   other play modes (0 included): out = frame; 0.
int xggldMotionMapFrame(float* out, uint32_t mode, float first, float last, float frame);

// Constant: the value of the key at or before the frame.
void xggldKeyFloatConstant(const XggldKeyF1* keys, uint32_t count, float frame, float* out);
void xggldKeyVec3Constant(const XggldKeyF3* keys, uint32_t count, float frame, float* out);
void xggldKeyVec2Constant(const XggldKeyF2* keys, uint32_t count, float frame, float* out);
void xggldKeyIntConstant(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyUserIntConstant(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyIVec3Constant(const XggldKeyI3* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyShortConstant(const XggldKeyS1* keys, uint32_t count, float frame, int16_t* out);
void xggldKeySVec3Constant(const XggldKeyS3* keys, uint32_t count, float frame, int16_t* out);
void xggldKeyQuatConstant(const XggldKeyQ* keys, uint32_t count, float frame, float* out);

// Linear. Integer results are truncated toward zero (NaN gives 0, overflow
// saturates). 16-bit values interpolate their wrapped difference, so 16-bit
// angles take the shorter way round.
void xggldKeyFloatLinear(const XggldKeyF1* keys, uint32_t count, float frame, float* out);
void xggldKeyVec3Linear(const XggldKeyF3* keys, uint32_t count, float frame, float* out);
void xggldKeyVec2Linear(const XggldKeyF2* keys, uint32_t count, float frame, float* out);
void xggldKeyIntLinear(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyUserIntLinear(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);  // unsigned values
void xggldKeyIVec3Linear(const XggldKeyI3* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyShortLinear(const XggldKeyS1* keys, uint32_t count, float frame, int16_t* out);
void xggldKeySVec3Linear(const XggldKeyS3* keys, uint32_t count, float frame, int16_t* out);

// Bezier curves with time and value handles; Hermite curves with slopes.
void xggldKeyFloatBezier(const XggldKeyFB* keys, uint32_t count, float frame, float* out);
void xggldKeyIntBezier(const XggldKeyIB* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyFloatHermite(const XggldKeyFH* keys, uint32_t count, float frame, float* out);
void xggldKeyIntHermite(const XggldKeyIH* keys, uint32_t count, float frame, int32_t* out);
void xggldKeyShortHermite(const XggldKeySH* keys, uint32_t count, float frame, int16_t* out);

// Event: key value while frame <= key frame + event window (result 1),
// else 0 (result 0).
int xggldKeyEvent(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);
// Constant over I1 keys, searched with the frame truncated toward zero.
void xggldKeyVisibility(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out);

// Rotations into a quaternion (x, y, z, w). Euler keys become quaternions
// in the node's rotation order (xggldEulerToQuat). Nlerp, approximate slerp,
// or squad through four keys (slerp in the first and last segments).
void xggldKeyEuler16Nlerp(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyEuler32Nlerp(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyQuatNlerp(const XggldKeyQ* keys, uint32_t count, float frame, float* out);
void xggldKeyEuler16Slerp(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyEuler32Slerp(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyQuatSlerp(const XggldKeyQ* keys, uint32_t count, float frame, float* out);
void xggldKeyEuler16Squad(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyEuler32Squad(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order);
void xggldKeyQuatSquad(const XggldKeyQ* keys, uint32_t count, float frame, float* out);

// Curve parameter of frame on the time curve f0, f0 + outA, f1 + inB, f1
// (Newton steps, then bisection). A zero-length segment gives 0.
float xggldBezierSolveTime(float f0, float outA, float f1, float inB, float frame);
// Order code 0x100: xggldQuatFromAnglesXZY; 0x400: ZXY; any other: XYZ.
void xggldEulerToQuat(float* out, int32_t x, int32_t y, int32_t z, uint32_t order);
