/*
 * Evaluates animation key tracks at a given frame, for scalars, vectors and rotations, and maps a
 * running frame onto a motion's range by its play mode. An evaluator leaves its output alone when
 * there are no keys, finds the key at or before the frame by binary search, and then either copies
 * that key or blends it with the next one. Keys must therefore be sorted by ascending frame.
 * Rotation keys are turned into quaternions before blending, whatever their stored form. The one
 * piece of mutable state is the event window, which the frame mapping and the event keys share.
 */
#include "graphics/xgld_keyframe.h"

#include <cmath>

#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

// Length in frames for which an event key stays active. It also extends the end of a motion in
// event mode, so both uses must see the same value.
float g_EventWindow = 1.0f;

// Last key whose frame is at or before x (the last of equal frames), or key
// 0 when x precedes every key. KeyAtOrBefore(i) tells whether key i's frame
// is at or before x.
template <class AtOrBefore>
uint32_t Search(uint32_t count, AtOrBefore keyAtOrBefore) {
    // Key lo is at or before x, or is key 0 untested; key hi is after x, or is count. With frames
    // 0, 10, 10, 20 and x = 10, mid 2 raises lo to 2, mid 3 lowers hi to 3, and key 2, the later
    // of the equal pair, is returned.
    uint32_t lo = 0;
    uint32_t hi = count;
    // The lo != hi test only matters for count 0, which returns 0 although there is no key 0.
    // Callers must reject an empty track before indexing with the result.
    while (lo != hi && hi - lo != 1) {
        uint32_t mid = (lo + hi) / 2;
        if (keyAtOrBefore(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Float key frames.
template <class Key>
uint32_t SearchFloat(const Key* keys, uint32_t count, float x) {
    return Search(count, [keys, x](uint32_t i) { return x >= keys[i].frame; });
}

// 16-bit key frames: the frame truncated toward zero, compared as integers.
template <class Key>
uint32_t SearchShort(const Key* keys, uint32_t count, float x) {
    // Only the search uses the truncated frame. The interpolating callers keep the fraction of x
    // for their weights, so motion between whole frames stays smooth.
    int32_t ix = xgFloatToInt(x);
    return Search(count, [keys, ix](uint32_t i) { return ix >= static_cast<int32_t>(keys[i].frame); });
}

// Whether key lo starts a segment to interpolate: not the last key, and the
// next key lies on a later frame (a zero-length segment would divide by zero).
template <class Key>
bool HasSegment(const Key* keys, uint32_t count, uint32_t lo) {
    // Past the last key the track holds its value. Equal frames can only turn up here when x
    // precedes every key and keys 0 and 1 coincide, because otherwise the search has put the two
    // keys on opposite sides of x.
    return lo + 1 < count && keys[lo].frame != keys[lo + 1].frame;
}

// Weight of key lo in a linear segment.
float LinearWeight(float x, float f0, float f1) { return (x - f1) / (f0 - f1); }

// The weight belongs to y0, not y1. For frames 10 and 20 at x = 12.5 it is -7.5 / -10 = 0.75, so
// values 0 and 8 give 2. Before the first key the weight exceeds 1 and the first segment is
// extended backwards.
float Lerp(float y0, float y1, float w) { return y0 * w + y1 * (1.0f - w); }

// Difference y0 - y1 in wrapping 32-bit arithmetic.
int32_t WrapDiff(int32_t y0, int32_t y1) {
    // The subtraction is done unsigned because signed overflow is undefined in C++.
    return static_cast<int32_t>(static_cast<uint32_t>(y0) - static_cast<uint32_t>(y1));
}

// y1 + (d w16) >> 16 in 16 bits, d the wrapped 16-bit difference y0 - y1.
int16_t Short16Lerp(int16_t y0, int16_t y1, int32_t w16) {
    // Narrowing the difference to 16 bits makes the blend take the shorter way round the 65536
    // steps of a short: from 32767 to -32768 the difference is -1, not 65535.
    int32_t d = static_cast<int16_t>(static_cast<uint16_t>(y0 - y1));
    // w16 is a weight scaled by 65536. With y0 = 100, y1 = 200 and w16 = 49152 (0.75), d is -100,
    // the product shifted down is -75, and the result is 125. The unsigned multiply lets large
    // extrapolated weights wrap instead of overflowing.
    int32_t product = static_cast<int32_t>(static_cast<uint32_t>(d) * static_cast<uint32_t>(w16));
    return static_cast<int16_t>(static_cast<uint16_t>(y1 + (product >> 16)));
}

// Cubic that passes through y0 at f0 and y1 at f1 with slopes m0 and m1. The slopes are in value
// units per frame, hence the factor dt that brings them to the 0 to 1 range of t. With both slopes
// 0, the midpoint between 0 and 10 is 5.
float Hermite(float x, float f0, float f1, float y0, float y1, float m0, float m1) {
    float dt = f1 - f0;
    float t = (x - f0) / dt;
    float delta = y1 - y0;
    return y0 + t * (m0 * dt + t * (3.0f * delta - dt * (2.0f * m0 + m1) + t * (-2.0f * delta + (m0 + m1) * dt)));
}

// Cubic Bezier from y0 to y1 with handle offsets c (after y0) and d (before y1).
float BezierValue(float s, float y0, float y1, float c, float d) {
    // The control points are y0, y0 + c, y1 + d and y1, and g is the distance between the two
    // inner ones. The coefficients below add up to y1 - y0, so s = 1 lands on y1.
    float g = y1 - y0 + (d - c);
    return y0 + s * (3.0f * c + s * (3.0f * (g - c) + s * (-2.0f * g - (d - c))));
}

template <class Key>
float BezierAt(const Key& k0, const Key& k1, float x) {
    // The handles bend time as well as value, so the curve parameter has to be solved from the
    // frame first. Using the linear fraction of the segment as s would give the wrong timing
    // unless the time handles sit at thirds.
    float s = xggldBezierSolveTime(k0.frame, k0.outFrame, k1.frame, k1.inFrame, x);
    return BezierValue(s, static_cast<float>(k0.value), static_cast<float>(k1.value), k0.outValue, k1.inValue);
}

// Keeps the low 16 bits of the truncated integer, so a curve that overshoots the short range wraps
// instead of clamping: 40000.0 becomes -25536.
int16_t TruncShort(float v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(xgFloatToInt(v))));
}

// Rotation evaluation shared by Euler and quaternion keys.
enum class Rotation { kNlerp, kSlerp, kSquad };

// toQuat converts one key to a quaternion, which lets the three key formats share this code. Only
// the keys a segment needs are converted.
template <class Key, class ToQuat>
void EvalRotation(const Key* keys, uint32_t count, uint32_t lo, float x, float* out, Rotation kind, ToQuat toQuat) {
    if (!HasSegment(keys, count, lo)) {
        toQuat(keys[lo], out);
        return;
    }
    float q0[4], q1[4];
    toQuat(keys[lo], q0);
    toQuat(keys[lo + 1], q1);
    float f0 = static_cast<float>(keys[lo].frame);
    float f1 = static_cast<float>(keys[lo + 1].frame);
    // Progress toward key lo + 1, the opposite sense of LinearWeight: 0 at key lo and 1 at the
    // next key.
    float t = (x - f0) / (f1 - f0);
    if (kind == Rotation::kNlerp) {
        xggldQuatNlerp(out, q0, q1, t);
        return;
    }
    // Squad needs a neighbour on each side of the segment to build its control rotations. The
    // first and last segments lack one and fall through to slerp; with four keys only the segment
    // from key 1 to key 2 uses squad.
    if (kind == Rotation::kSquad && lo >= 1 && lo + 2 < count) {
        float p[4], n[4], a[4], b[4];
        toQuat(keys[lo - 1], p);
        toQuat(keys[lo + 2], n);
        // Each control rotation comes from a key and its two neighbours: a belongs to q0 and b to
        // q1.
        xggldQuatSquadControl(a, p, q0, q1);
        xggldQuatSquadControl(b, q0, q1, n);
        xggldQuatSquad(out, q0, a, b, q1, t);
        return;
    }
    xggldQuatSlerp(out, q0, q1, t);
}

// Copies the stored components as they are, without normalising them.
void QuatOfKey(const XggldKeyQ& k, float* q) {
    q[0] = k.x;
    q[1] = k.y;
    q[2] = k.z;
    q[3] = k.w;
}

void QuatKeys(const XggldKeyQ* keys, uint32_t count, float frame, float* out, Rotation kind) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    EvalRotation(keys, count, lo, frame, out, kind, QuatOfKey);
}

void Euler32Keys(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order, Rotation kind) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    EvalRotation(keys, count, lo, frame, out, kind,
                 [order](const XggldKeyI3& k, float* q) { xggldEulerToQuat(q, k.x, k.y, k.z, order); });
}

void Euler16Keys(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order, Rotation kind) {
    if (count == 0) return;
    // These keys have integer frames and need the truncating search, while the 32-bit Euler keys
    // are searched by float frame.
    uint32_t lo = SearchShort(keys, count, frame);
    EvalRotation(keys, count, lo, frame, out, kind,
                 [order](const XggldKeyS3& k, float* q) { xggldEulerToQuat(q, k.x, k.y, k.z, order); });
}

}  // namespace

void xggldSetEventWindow(float frames) { g_EventWindow = frames; }
float xggldGetEventWindow() { return g_EventWindow; }

// Returns 1 when the motion is active at this frame and 0 when it is not. The mapped frame goes to
// out, except in event mode, which leaves out unwritten.
int xggldMotionMapFrame(float* out, uint32_t mode, float first, float last, float frame) {
    // The end is pushed out by the event window so that an event key near the last frame can run
    // its full length. With range 0 to 30 and a window of 1, frames below 31 count as active.
    if ((mode & XGGLD_MODE_EVENT_BIT) != 0) return first <= frame && frame < last + g_EventWindow ? 1 : 0;
    float x = frame;
    switch (mode & XGGLD_MODE_PLAY_MASK) {
        case XGGLD_PLAY_ONCE:
            *out = x;
            // The range is half open, so the last frame itself is already inactive. The frame has
            // been written to out in either case.
            return first <= x && x < last ? 1 : 0;
        case XGGLD_PLAY_CLAMP:
            if (x < first) {
                *out = first;
            } else {
                *out = x < last ? x : last;
            }
            return 1;
        case XGGLD_PLAY_REPEAT: {
            // Frames already in range pass through unchanged, which spares them the rounding of
            // the division below.
            if (first <= x && x < last) {
                *out = x;
                return 1;
            }
            float length = last - first;
            // A motion of a single frame would divide by zero below, so it stays on its first
            // frame.
            if (length == 0.0f) {
                *out = first;
                return 1;
            }
            // n = q truncated toward zero, lowered by one for negative q; kept
            // in float so that no quotient overflows an integer.
            float q = (x - first) / length;
            // For range 0 to 30, frame 70 has q = 2.33 and n = 2, which gives 10. Frame -5 has q =
            // -0.17 and n = -1, which gives 25.
            float n = truncf(q);
            if (q < 0.0f) n -= 1.0f;
            *out = x - n * length;
            return 1;
        }
        case XGGLD_PLAY_PINGPONG: {
            float length = last - first;
            if (length == 0.0f) {
                *out = first;
                return 1;
            }
            float q = (x - first) / length;
            float n = truncf(q);
            if (q < 0.0f) n -= 1.0f;
            // Even passes run forward and odd ones backward. fmodf keeps the sign of n, so an odd
            // negative pass yields -1; comparing with 0 handles both signs. For range 0 to 30,
            // frame 40 is in pass 1 and maps to -40 + 60 = 20, and frame -10 is in pass -1 and
            // maps to 10.
            if (fmodf(n, 2.0f) == 0.0f) {
                *out = x - n * length;
            } else {
                *out = first - (x - first) + (n + 1.0f) * length;
            }
            return 1;
        }
        default:
            *out = x;
            // An unknown play mode passes the frame through but reports the motion as inactive.
            return 0;
    }
}

// --- Constant ---

void xggldKeyFloatConstant(const XggldKeyF1* keys, uint32_t count, float frame, float* out) {
    // With no keys the output keeps its previous contents, so a caller that needs a default must
    // store it beforehand. The other evaluators follow the same rule.
    if (count == 0) return;
    *out = keys[SearchFloat(keys, count, frame)].value;
}

void xggldKeyVec3Constant(const XggldKeyF3* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    const XggldKeyF3& k = keys[SearchFloat(keys, count, frame)];
    out[0] = k.x;
    out[1] = k.y;
    out[2] = k.z;
}

void xggldKeyVec2Constant(const XggldKeyF2* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    const XggldKeyF2& k = keys[SearchFloat(keys, count, frame)];
    out[0] = k.u;
    out[1] = k.v;
}

void xggldKeyIntConstant(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    *out = keys[SearchFloat(keys, count, frame)].value;
}

void xggldKeyUserIntConstant(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    // Holding a key involves no arithmetic, so signed and unsigned user values can share one path.
    // The linear versions differ.
    xggldKeyIntConstant(keys, count, frame, out);
}

void xggldKeyIVec3Constant(const XggldKeyI3* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    const XggldKeyI3& k = keys[SearchFloat(keys, count, frame)];
    out[0] = k.x;
    out[1] = k.y;
    out[2] = k.z;
}

void xggldKeyShortConstant(const XggldKeyS1* keys, uint32_t count, float frame, int16_t* out) {
    if (count == 0) return;
    *out = keys[SearchShort(keys, count, frame)].value;
}

void xggldKeySVec3Constant(const XggldKeyS3* keys, uint32_t count, float frame, int16_t* out) {
    if (count == 0) return;
    const XggldKeyS3& k = keys[SearchShort(keys, count, frame)];
    out[0] = k.x;
    out[1] = k.y;
    out[2] = k.z;
}

void xggldKeyQuatConstant(const XggldKeyQ* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    QuatOfKey(keys[SearchFloat(keys, count, frame)], out);
}

// --- Linear ---

void xggldKeyFloatLinear(const XggldKeyF1* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyF1& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    const XggldKeyF1& k1 = keys[lo + 1];
    *out = Lerp(k0.value, k1.value, LinearWeight(frame, k0.frame, k1.frame));
}

void xggldKeyVec3Linear(const XggldKeyF3* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyF3& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        out[0] = k0.x;
        out[1] = k0.y;
        out[2] = k0.z;
        return;
    }
    const XggldKeyF3& k1 = keys[lo + 1];
    float w = LinearWeight(frame, k0.frame, k1.frame);
    out[0] = Lerp(k0.x, k1.x, w);
    out[1] = Lerp(k0.y, k1.y, w);
    out[2] = Lerp(k0.z, k1.z, w);
}

void xggldKeyVec2Linear(const XggldKeyF2* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyF2& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        out[0] = k0.u;
        out[1] = k0.v;
        return;
    }
    const XggldKeyF2& k1 = keys[lo + 1];
    float w = LinearWeight(frame, k0.frame, k1.frame);
    out[0] = Lerp(k0.u, k1.u, w);
    out[1] = Lerp(k0.v, k1.v, w);
}

void xggldKeyIntLinear(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyI1& k0 = keys[lo];
    // A held key is copied as an integer and stays exact, whereas the blend below goes through
    // float, which cannot represent every integer above 2^24, and truncates.
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    const XggldKeyI1& k1 = keys[lo + 1];
    float w = LinearWeight(frame, k0.frame, k1.frame);
    *out = xgFloatToInt(Lerp(static_cast<float>(k0.value), static_cast<float>(k1.value), w));
}

void xggldKeyUserIntLinear(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyI1& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    const XggldKeyI1& k1 = keys[lo + 1];
    float w = LinearWeight(frame, k0.frame, k1.frame);
    // The stored bits are read as unsigned here. Halfway between 0 and the bits 0x80000000 this
    // gives 1073741824, where a signed reading would give the negative of that.
    float v = Lerp(static_cast<float>(static_cast<uint32_t>(k0.value)),
                   static_cast<float>(static_cast<uint32_t>(k1.value)), w);
    // Truncated to 64 bits (saturating, NaN 0), low word kept.
    int64_t wide = 0;
    // Converting NaN or an out-of-range float to an integer is undefined, so those cases are
    // settled before the cast. The float limit rounds to exactly 2^63.
    if (!std::isnan(v)) {
        if (v >= 9.2233720e18f) {
            wide = INT64_MAX;
        } else if (v <= -9.2233720e18f) {
            wide = INT64_MIN;
        } else {
            wide = static_cast<int64_t>(v);
        }
    }
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

void xggldKeyIVec3Linear(const XggldKeyI3* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyI3& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        out[0] = k0.x;
        out[1] = k0.y;
        out[2] = k0.z;
        return;
    }
    const XggldKeyI3& k1 = keys[lo + 1];
    float w = LinearWeight(frame, k0.frame, k1.frame);
    const int32_t y0[3] = {k0.x, k0.y, k0.z};
    const int32_t y1[3] = {k1.x, k1.y, k1.z};
    for (int i = 0; i < 3; ++i) {
        // The difference is taken in wrapping integers before it becomes a float, so components
        // more than half the 32-bit range apart blend the shorter way round, as in the 16-bit
        // version.
        float d = static_cast<float>(WrapDiff(y0[i], y1[i]));
        out[i] = xgFloatToInt(static_cast<float>(y1[i]) + d * w);
    }
}

void xggldKeyShortLinear(const XggldKeyS1* keys, uint32_t count, float frame, int16_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchShort(keys, count, frame);
    const XggldKeyS1& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    const XggldKeyS1& k1 = keys[lo + 1];
    float f0 = k0.frame, f1 = k1.frame;
    // Weight of key k0 scaled by 65536, from the untruncated frame. For frames 0 and 10 at 2.5 it
    // is 49152, or 0.75.
    int32_t w16 = xgFloatToInt((frame - f1) * 65536.0f / (f0 - f1));
    *out = Short16Lerp(k0.value, k1.value, w16);
}

void xggldKeySVec3Linear(const XggldKeyS3* keys, uint32_t count, float frame, int16_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchShort(keys, count, frame);
    const XggldKeyS3& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        out[0] = k0.x;
        out[1] = k0.y;
        out[2] = k0.z;
        return;
    }
    const XggldKeyS3& k1 = keys[lo + 1];
    float f0 = k0.frame, f1 = k1.frame;
    // One weight serves all three components, but each component wraps on its own.
    int32_t w16 = xgFloatToInt((frame - f1) * 65536.0f / (f0 - f1));
    out[0] = Short16Lerp(k0.x, k1.x, w16);
    out[1] = Short16Lerp(k0.y, k1.y, w16);
    out[2] = Short16Lerp(k0.z, k1.z, w16);
}

// --- Bezier and Hermite ---

void xggldKeyFloatBezier(const XggldKeyFB* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    // Time handles are offsets from their own key: the left key supplies its outgoing handle and
    // the right key its incoming one.
    uint32_t lo = SearchFloat(keys, count, frame);
    if (!HasSegment(keys, count, lo)) {
        *out = keys[lo].value;
        return;
    }
    *out = BezierAt(keys[lo], keys[lo + 1], frame);
}

void xggldKeyIntBezier(const XggldKeyIB* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    if (!HasSegment(keys, count, lo)) {
        *out = keys[lo].value;
        return;
    }
    *out = xgFloatToInt(BezierAt(keys[lo], keys[lo + 1], frame));
}

void xggldKeyFloatHermite(const XggldKeyFH* keys, uint32_t count, float frame, float* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyFH& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    // Only the slopes facing the segment are used, so a key with different incoming and outgoing
    // slopes forms a corner.
    const XggldKeyFH& k1 = keys[lo + 1];
    *out = Hermite(frame, k0.frame, k1.frame, k0.value, k1.value, k0.outSlope, k1.inSlope);
}

void xggldKeyIntHermite(const XggldKeyIH* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchFloat(keys, count, frame);
    const XggldKeyIH& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    const XggldKeyIH& k1 = keys[lo + 1];
    *out = xgFloatToInt(Hermite(frame, k0.frame, k1.frame, static_cast<float>(k0.value), static_cast<float>(k1.value),
                                k0.outSlope, k1.inSlope));
}

void xggldKeyShortHermite(const XggldKeySH* keys, uint32_t count, float frame, int16_t* out) {
    if (count == 0) return;
    uint32_t lo = SearchShort(keys, count, frame);
    const XggldKeySH& k0 = keys[lo];
    if (!HasSegment(keys, count, lo)) {
        *out = k0.value;
        return;
    }
    // Unlike the linear short track, the values are blended as plain floats. Going from 32767 to
    // -32768 sweeps through the whole range, and only the final result is wrapped to 16 bits.
    const XggldKeySH& k1 = keys[lo + 1];
    *out = TruncShort(Hermite(frame, k0.frame, k1.frame, k0.value, k1.value, k0.outSlope, k1.inSlope));
}

// --- Event and visibility ---

int xggldKeyEvent(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return 0;
    const XggldKeyI1& k = keys[SearchFloat(keys, count, frame)];
    // The end of the window is inclusive: a key at frame 10 with a window of 1 is still active at
    // 11 and off at 11.5.
    if (frame > k.frame + g_EventWindow) {
        *out = 0;
        return 0;
    }
    *out = k.value;
    return 1;
}

void xggldKeyVisibility(const XggldKeyI1* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return;
    // Visibility changes only on whole frames, so a key at 10.5 first takes effect at frame 11.
    float whole = static_cast<float>(xgFloatToInt(frame));
    *out = keys[SearchFloat(keys, count, whole)].value;
}

// --- Rotations ---

void xggldKeyEuler16Nlerp(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler16Keys(keys, count, frame, out, order, Rotation::kNlerp);
}

void xggldKeyEuler32Nlerp(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler32Keys(keys, count, frame, out, order, Rotation::kNlerp);
}

void xggldKeyQuatNlerp(const XggldKeyQ* keys, uint32_t count, float frame, float* out) {
    QuatKeys(keys, count, frame, out, Rotation::kNlerp);
}

void xggldKeyEuler16Slerp(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler16Keys(keys, count, frame, out, order, Rotation::kSlerp);
}

void xggldKeyEuler32Slerp(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler32Keys(keys, count, frame, out, order, Rotation::kSlerp);
}

void xggldKeyQuatSlerp(const XggldKeyQ* keys, uint32_t count, float frame, float* out) {
    QuatKeys(keys, count, frame, out, Rotation::kSlerp);
}

void xggldKeyEuler16Squad(const XggldKeyS3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler16Keys(keys, count, frame, out, order, Rotation::kSquad);
}

void xggldKeyEuler32Squad(const XggldKeyI3* keys, uint32_t count, float frame, float* out, uint32_t order) {
    Euler32Keys(keys, count, frame, out, order, Rotation::kSquad);
}

void xggldKeyQuatSquad(const XggldKeyQ* keys, uint32_t count, float frame, float* out) {
    QuatKeys(keys, count, frame, out, Rotation::kSquad);
}

// --- Support ---

float xggldBezierSolveTime(float f0, float outA, float f1, float inB, float frame) {
    float dt = f1 - f0;
    // A segment without length has no time curve to invert, so the parameter of its first key is
    // returned.
    if (!(dt != 0.0f)) return 0.0f;
    // X(s) = f0 + s (c1 + s (c2 + s c3)), the cubic through f0, f0 + outA,
    // f1 + inB, f1; X'(s) = c1 + s (2 c2 + s 3 c3).
    float g = dt + (inB - outA);
    float c1 = 3.0f * outA;
    float c2 = 3.0f * (g - outA);
    float c3 = -2.0f * g - (inB - outA);
    auto curve = [=](float s) { return f0 + s * (c1 + s * (c2 + s * c3)); };
    auto slope = [=](float s) { return c1 + s * (2.0f * c2 + s * (3.0f * c3)); };
    constexpr float kStepLimit = 2.3283064e-10f;  // 2^-32
    // Time error accepted as a hit, scaled to the segment. Errors and steps are compared squared
    // below, which avoids taking absolute values; the step limit therefore means a change in s of
    // less than 2^-16.
    float tau = dt * 1.5258789e-5f;               // dt 2^-16

    // The linear fraction is the first guess. It is already exact when the handles sit at thirds:
    // with dt = 30 and offsets 10 and -10, c1 is 30 and c2 and c3 are 0.
    float s = (frame - f0) / dt;
    float e = curve(s) - frame;
    if (tau * tau > e * e) return s;
    float d = slope(s);
    // On a flat or falling stretch a Newton step would be huge or point the wrong way, so the
    // search restarts from whichever end lies toward the frame.
    if (d < tau) {
        s = curve(s) < frame ? 1.0f : 0.0f;
    } else {
        float step = e / d;
        if (step * step < kStepLimit) return s;
        s -= step;
        // Only this first step is clamped to the segment; the steps in the loop below are not.
        if (s < 0.0f) s = 0.0f;
        if (s > 1.0f) s = 1.0f;
    }
    // Stays true unless Newton's method converges, so both a flat slope and seven steps without
    // convergence lead to the bisection.
    bool bisect = true;
    for (int i = 0; i < 7; ++i) {
        d = slope(s);
        if (d < tau) break;
        float step = (curve(s) - frame) / d;
        if (step * step < kStepLimit) {
            bisect = false;
            break;
        }
        s -= step;
    }
    if (!bisect) return s;
    // Bisection ignores the Newton result and starts over from the whole range. It relies on time
    // rising with s.
    float lower = 0.0f;
    float half = 0.5f;
    s = 0.5f;
    for (int i = 0; i < 16; ++i) {
        // lower moves up only when the curve is still short of the frame. For a solution at 0.7, s
        // goes 0.5, 0.75, 0.625, 0.6875, and after 16 rounds the step is down to 2^-17.
        if (curve(s) - frame < 0.0f) lower = s;
        half /= 2.0f;
        s = lower + half;
    }
    return s;
}

void xggldEulerToQuat(float* out, int32_t x, int32_t y, int32_t z, uint32_t order) {
    // Two codes select their own rotation order, and any other value, zero included, falls back to
    // XYZ.
    if (order == 0x100) {
        xggldQuatFromAnglesXZY(out, x, y, z);
    } else if (order == 0x400) {
        xggldQuatFromAnglesZXY(out, x, y, z);
    } else {
        xggldQuatFromAnglesXYZ(out, x, y, z);
    }
}
