/*
 * Puts one calling style over the C maths library and the xggld kernels, for scalars, vectors,
 * quaternions and matrices. Radians become integer angle units in ToAngle, which the inverse
 * trigonometry, the radian rotations and the quaternion-to-angle route all go through. Cross and
 * quaternion products, and the matrix inverse, translate, rotate and scale calls, work through
 * local copies, so their destination may also be an operand. Single-axis variants are thin calls
 * to a more general function, and a change there reaches them too. Nothing is kept here between
 * calls, but the random functions advance the C library's rand sequence.
 */
#include "graphics/scn_util.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xg_debug_print.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"

namespace {

constexpr size_t kPrintBuffer = 68;
// From this magnitude up, neighbouring floats are at least 1 apart, so a float has no fraction
// bits left.
constexpr float kTwoPow23 = 8388608.0f;

// The operand that a null second source stands for.
const float* Or(const float* source, const float* fallback) { return source != nullptr ? source : fallback; }

// In float, as the angle constant is: atan2 (1, 0) gives a full quarter turn.
// A NaN (from non-finite input) gives 0 rather than an undefined conversion.
int32_t ToAngle(float radians) {
    const float units = radians * SCN_RAD_TO_ANGLE;
    // The upper bound is exclusive because 2147483648 itself does not fit in int32_t. Infinite or
    // oversized values fail the test too and give 0.
    return units >= -2147483648.0f && units < 2147483648.0f ? static_cast<int32_t>(units) : 0;
}

}  // namespace

// The first vsnprintf uses up args, so a copy is taken beforehand for the second formatting pass
// that a cut message needs.
void scnPrintWarning(const char* format, ...) {
    char text[kPrintBuffer];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A line cut at the buffer keeps its newline: without it the next
    // message would be glued to the cut one.
    if (length >= static_cast<int>(sizeof(text))) {
        // vsnprintf returns the full length even when it cuts the text. Formatting again at that
        // size shows whether the uncut message ended in a newline.
        std::vector<char> whole(static_cast<size_t>(length) + 1);
        std::vsnprintf(whole.data(), whole.size(), format, again);
        // Index 66 is the last character before the terminator at 67. The newline replaces that
        // character, so the cut text stays 67 characters long.
        if (whole[static_cast<size_t>(length) - 1] == '\n') text[sizeof(text) - 2] = '\n';
    }
    va_end(again);
    // Unconditional: the library's warnings are not gated by the debug level.
    KoPutDebugString(text);
}

void scnDebugPrintf(int32_t column, int32_t row, const char* format, ...) {
    char text[kPrintBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text goes through "%s" so that a percent sign in it is not read as a second
    // format. Unlike scnPrintWarning, a newline lost to the cut is not put back.
    xgDebugPrintf(column, row, "%s", text);
}

// --- Scalars and angles ---

float scnSqrt(float x) { return std::sqrt(x); }
float scnSin(int32_t angle) { return xggldSin(angle); }
float scnCos(int32_t angle) { return xggldCos(angle); }
void scnSinCos(float* sine, float* cosine, int32_t angle) { xggldSinCos(angle, sine, cosine); }
float scnTan(int32_t angle) { return std::tan(static_cast<float>(angle) * SCN_ANGLE_TO_RAD); }
float scnPow(float base, float exponent) { return std::pow(base, exponent); }

float scnTruncate(float x) {
    // Written as a negated comparison so that a NaN, for which every ordering test is false, also
    // returns here. Infinities and values that are already whole by size leave the same way.
    if (!(std::fabs(x) < kTwoPow23)) return x;
    // volatile keeps the add-and-subtract from being folded away.
    volatile float shifted = x + (x < 0.0f ? -kTwoPow23 : kTwoPow23);
    float r = shifted - (x < 0.0f ? -kTwoPow23 : kTwoPow23);
    if (x >= 0.0f && r > x) r -= 1.0f;
    if (x < 0.0f && r < x) r += 1.0f;
    return r;
}

// Rounds as scnTruncate does but corrects in one direction only: -2.3 rounds to -2, which is above
// x, and so becomes -3, while 2.7 goes to 3 and then 2.
float scnFloorB(float x) {
    if (!(std::fabs(x) < kTwoPow23)) return x;
    volatile float shifted = x + (x < 0.0f ? -kTwoPow23 : kTwoPow23);
    float r = shifted - (x < 0.0f ? -kTwoPow23 : kTwoPow23);
    if (r > x) r -= 1.0f;
    return r;
}

// From 2^23 up scnTruncate returns x itself, so the fraction of such a finite value is 0.
float scnFraction(float x) { return x - scnTruncate(x); }
float scnFmod(float a, float b) { return std::fmod(a, b); }
float scnFabs(float x) { return std::fabs(x); }
int32_t scnAtanAngle(float x) { return ToAngle(std::atan(x)); }
int32_t scnAcosAngle(float x) { return ToAngle(std::acos(x)); }
int32_t scnAtan2Angle(float y, float x) { return ToAngle(std::atan2(y, x)); }
float scnAtan2(float y, float x) { return std::atan2(y, x); }

// Bits 14 and 15 give the quadrant, after whole turns are masked off. The middle two quadrants are
// mirrored about a quarter turn, which keeps the sine but flips the cosine: 24576 is 135 degrees
// and comes back as 45 degrees, about 0.785. The last quadrant only drops a full turn, so 49152
// gives -pi/2.
float scnAngleToFoldedRadians(int32_t angle) {
    const float pi = 3.14159265f;
    const float a = static_cast<float>(angle & 0xFFFF) * SCN_ANGLE_TO_RAD;
    switch ((angle >> 14) & 3) {
        case 0:
            return a;
        case 1:
        case 2:
            return pi - a;
        default:
            return a - 2.0f * pi;
    }
}

// --- Random numbers ---

float scnRandomFraction(float x) {
    const int k = std::rand() % 100 + 1;
    const float r = static_cast<float>(k) / 100.0f * x;
    // A draw of 100 would return x itself, so it is replaced by the half. With x = 10, a draw of
    // 37 gives 3.7 and a draw of 100 gives 5.
    return k == 100 ? x / 2.0f : r;
}

// The span may be negative, so a and b can come in either order. For 2 and 12 the results run from
// 2.1 to 11.9.
float scnRandomRange(float a, float b) { return a + scnRandomFraction(b - a); }

uint32_t scnRandomInt(uint32_t n) {
    if (n == 0) return 0;
    const uint32_t r = static_cast<uint32_t>(std::rand() % 30000);
    // Scales r, 0 to 29999, onto 0 to n with both ends included. With n = 6, r = 14999 gives 2,
    // but r = 29999 gives 6, which the remainder below wraps to 0.
    const uint32_t t = static_cast<uint32_t>(static_cast<float>(r) * static_cast<float>(n) / 29999.0f);
    return t % n;
}

// The span is cut to a whole number and b is not reached: 3 and 8 give 3 to 7. Equal ends give a
// span of 0 and so a itself, truncated. The outer trunc matters when a has a fraction.
float scnRandomIntRange(float a, float b) {
    const uint32_t span = static_cast<uint32_t>(static_cast<int32_t>(b - a));
    return std::trunc(a + static_cast<float>(scnRandomInt(span)));
}

// --- Vectors ---

void scnVecCopy(float* dst, const float* src) { std::memmove(dst, src, 4 * sizeof(float)); }

// A null b makes this dst += a. Only three words are written; the fourth word of dst keeps its
// value.
void scnVecAdd(float* dst, const float* a, const float* b) {
    const float* second = Or(b, dst);
    for (int i = 0; i < 3; ++i) dst[i] = a[i] + second[i];
}

// Order matters here, so the null case is spelled out: dst is then the left operand and a is taken
// away from it. Using Or as scnVecAdd does would give a - dst.
void scnVecSub(float* dst, const float* a, const float* b) {
    if (b == nullptr) {
        for (int i = 0; i < 3; ++i) dst[i] = dst[i] - a[i];
        return;
    }
    for (int i = 0; i < 3; ++i) dst[i] = a[i] - b[i];
}

void scnVecScale(float* dst, float s, const float* v) {
    const float* source = Or(v, dst);
    for (int i = 0; i < 3; ++i) dst[i] = source[i] * s;
}

// t is not clamped; values outside 0 to 1 extrapolate beyond a or b.
void scnVecLerp(float* dst, const float* a, const float* b, float t) {
    for (int i = 0; i < 3; ++i) dst[i] = a[i] * (1.0f - t) + b[i] * t;
}

float scnVecDot(const float* a, const float* b) {
    // The products and sum are formed in double and rounded to float once at the end, so terms
    // that nearly cancel keep their precision. Lengths and normalising rely on this sum as well.
    const double sum = double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
    return static_cast<float>(sum);
}

// With b null the product is dst x a, in that order; swapping the operands would flip the sign.
// The result is held in r because each component reads two components of both inputs.
void scnVecCross(float* dst, const float* a, const float* b) {
    const float* left = b != nullptr ? a : dst;
    const float* right = b != nullptr ? b : a;
    const float r[3] = {left[1] * right[2] - left[2] * right[1], left[2] * right[0] - left[0] * right[2],
                        left[0] * right[1] - left[1] * right[0]};
    for (int i = 0; i < 3; ++i) dst[i] = r[i];
}

float scnVecLength(const float* v) { return std::sqrt(scnVecDot(v, v)); }

float scnVecDistance(const float* a, const float* b) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return scnVecLength(d);
}

void scnVecNormalize(float* dst, const float* src) {
    const float* source = Or(src, dst);
    const float squared = scnVecDot(source, source);
    // Zero must be caught before the division below. A vector so short that its squared length
    // rounds to 0 in float is also returned as it stands.
    if (squared == 0.0f || squared == 1.0f) {
        // Nothing to scale: copied bit for bit, the fourth word included.
        if (source != dst) scnVecCopy(dst, source);
        return;
    }
    const float length = std::sqrt(squared);
    // This route writes three words and leaves the fourth of dst alone, unlike the copy above. For
    // (3, 0, 4) the squared length is 25 and the result (0.6, 0, 0.8).
    for (int i = 0; i < 3; ++i) dst[i] = source[i] / length;
}

void scnVecNormalizeB(float* dst, const float* src) { scnVecNormalize(dst, src); }

// The normal is not scaled to unit length: its length is twice the triangle's area, and zero for
// points in a line. Exchanging p1 and p2 reverses it. The points (0,0,0), (1,0,0), (0,1,0) give
// (0,0,1).
void scnVecTriangleNormal(float* dst, const float* p0, const float* p1, const float* p2) {
    const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    scnVecCross(dst, a, b);
}

// Unlike scnVecSub this also writes the fourth word, as 0, so dst needs room for four floats.
void scnVecDiff(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) dst[i] = a[i] - b[i];
    dst[3] = 0.0f;
}

void scnVecNegate(float* v) {
    for (int i = 0; i < 3; ++i) v[i] = -v[i];
}

void scnVec4Negated(float* dst, const float* src) {
    for (int i = 0; i < 3; ++i) dst[i] = -src[i];
    dst[3] = src[3];
}

// The Vec4 sums, differences and scalings take in the fourth word too: adding two points whose
// fourth word is 1 leaves 2 there.
void scnVec4AddInPlace(float* dst, const float* a) {
    for (int i = 0; i < 4; ++i) dst[i] += a[i];
}
void scnVec4Add(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 4; ++i) dst[i] = a[i] + b[i];
}
void scnVec4SubInPlace(float* dst, const float* a) {
    for (int i = 0; i < 4; ++i) dst[i] -= a[i];
}
void scnVec4Sub(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 4; ++i) dst[i] = a[i] - b[i];
}
void scnVec4ScaleInPlace(float* dst, float s) {
    for (int i = 0; i < 4; ++i) dst[i] *= s;
}
void scnVec4Scaled(float* dst, const float* v, float s) {
    for (int i = 0; i < 4; ++i) dst[i] = v[i] * s;
}

// Each result is the dot product of v with one matrix column, which multiplies by the transposed
// upper 3x3 part. For a pure rotation that undoes the rotation. The translation is ignored.
void scnVecRotateTransposed(float* dst, const float* matrix, const float* v) {
    const float* source = Or(v, dst);
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = matrix[4 * row] * source[0] + matrix[4 * row + 1] * source[1] + matrix[4 * row + 2] * source[2];
    for (int i = 0; i < 3; ++i) dst[i] = r[i];
}

// The blend is done in float and cut toward zero, so halfway from 0 to 5 gives 2 and halfway to -5
// gives -2. Values beyond 2^24 can lose their low bits.
void scnIVecLerp(int32_t* dst, const int32_t* a, const int32_t* b, float t) {
    for (int i = 0; i < 3; ++i)
        dst[i] = static_cast<int32_t>(static_cast<float>(b[i]) * t + static_cast<float>(a[i]) * (1.0f - t));
}

// --- Quaternions and angles ---

void scnQuatFromAxisXyzAngle(float* dst, float x, float y, float z, int32_t angle) {
    const float h = static_cast<float>(angle) * SCN_ANGLE_TO_RAD * 0.5f;
    const float length = std::sqrt(x * x + y * y + z * z);
    // Dividing by the length lets callers pass an axis of any length, and a zero axis gives a zero
    // vector part instead of a division by zero. Axis (0, 0, 2) with angle 16384 has h = pi/4 and
    // gives (0, 0, 0.707, 0.707).
    const float s = length > 0.0f ? std::sin(h) / length : 0.0f;
    dst[0] = x * s;
    dst[1] = y * s;
    dst[2] = z * s;
    dst[3] = std::cos(h);
}

void scnQuatFromAxisAngle(float* dst, const float* axis, int32_t angle) {
    scnQuatFromAxisXyzAngle(dst, axis[0], axis[1], axis[2], angle);
}

// The Hamilton product a times b. It is built in r first because scnQuatMultiplyInPlace passes the
// same array as dst and a.
void scnQuatMultiply(float* dst, const float* a, const float* b) {
    const float r[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
        a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
        a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
    };
    for (int i = 0; i < 4; ++i) dst[i] = r[i];
}

void scnQuatMultiplyInPlace(float* q, const float* b) { scnQuatMultiply(q, q, b); }

void scnAnglesToQuat(float* dst, int32_t x, int32_t y, int32_t z) {
    float sx, cx, sy, cy, sz, cz;
    // A quaternion holds half angles. The shift drops the lowest bit, so angles 4 and 5 give the
    // same result.
    xggldSinCos(x >> 1, &sx, &cx);
    xggldSinCos(y >> 1, &sy, &cy);
    xggldSinCos(z >> 1, &sz, &cz);
    dst[3] = cx * cy * cz + sx * sy * sz;
    dst[0] = sx * cy * cz - cx * sy * sz;
    dst[1] = cx * sy * cz + sx * cy * sz;
    dst[2] = cx * cy * sz - sx * sy * cz;
}

void scnMatFromQuat(float* dst, const float* q) {
    // The rotation of (x, y, -z, w), written out in the given components.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // No normalising is done, so q must have unit length for the result to be a rotation. Because
    // z is negated, a turn about Z alone comes out reversed: (0, 0, 0.707, 0.707) sends +X to -Y.
    // It also reverses composition: the matrix of a times b is the matrix of b times the matrix of
    // a.
    dst[0] = 1.0f - 2.0f * (y * y + z * z);
    dst[1] = 2.0f * (x * y - w * z);
    dst[2] = -2.0f * (x * z + w * y);
    dst[3] = 0.0f;
    dst[4] = 2.0f * (x * y + w * z);
    dst[5] = 1.0f - 2.0f * (x * x + z * z);
    dst[6] = 2.0f * (w * x - y * z);
    dst[7] = 0.0f;
    dst[8] = 2.0f * (w * y - x * z);
    dst[9] = -2.0f * (w * x + y * z);
    dst[10] = 1.0f - 2.0f * (x * x + y * y);
    dst[11] = 0.0f;
    dst[12] = dst[13] = dst[14] = 0.0f;
    dst[15] = 1.0f;
}

void scnMatToAngles(float* dst, const float* m, int i, int j, int k) {
    auto at = [m](int row, int column) { return m[4 * column + row]; };
    auto quantised = [](float y, float x) { return static_cast<float>(scnAtan2Angle(y, x)) * SCN_ANGLE_TO_RAD; };
    // This is the size of the cosine of the middle angle. As it is not negative, the middle angle
    // stays within a quarter turn either way.
    const float s = std::sqrt(at(i, i) * at(i, i) + at(j, i) * at(j, i));
    // Near a quarter turn of the middle angle, within about 17 angle units, the outer two turns
    // share an axis and cannot be told apart. The third is then set to 0 and the first carries the
    // whole turn.
    if (s > 0.0016f) {
        dst[0] = quantised(at(k, j), at(k, k));
        dst[1] = quantised(-at(k, i), s);
        dst[2] = quantised(at(j, i), at(i, i));
    } else {
        dst[0] = quantised(-at(j, k), at(j, j));
        dst[1] = quantised(-at(k, i), s);
        dst[2] = 0.0f;
    }
}

void scnQuatToAngles(int32_t* dst, const float* q) {
    float m[16];
    scnMatFromQuat(m, q);
    float radians[3];
    scnMatToAngles(radians, m, 0, 1, 2);
    for (int i = 0; i < 3; ++i) dst[i] = ToAngle(radians[i]);
}

// Gives the X and Y turns that point +Z along the direction, with X applied first and no roll.
// Length does not matter. (1, 0, 0) gives a Y angle of 16384, and (0, 1, 0) gives an X angle of
// -16384.
void scnDirXyzToAngles(int32_t* dst, float x, float y, float z) {
    dst[1] = scnAtan2Angle(x, z);
    dst[0] = -scnAtan2Angle(y, std::sqrt(x * x + z * z));
    dst[2] = 0;
}

void scnDirToAngles(int32_t* dst, const float* direction) {
    scnDirXyzToAngles(dst, direction[0], direction[1], direction[2]);
}

void scnPointsToAngles(int32_t* dst, const float* a, const float* b) {
    scnDirXyzToAngles(dst, b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

// --- Matrices ---

void scnMatIdentity(float* m) { xggldMatIdentity(m); }
void scnMatCopy(float* dst, const float* src) { std::memmove(dst, src, 16 * sizeof(float)); }
void scnMatCopyB(float* dst, const float* src) { scnMatCopy(dst, src); }

// With b null, dst is the left operand and a the right one, the reverse of their places in
// scnMatAdd. That call needs a kernel that accepts its output as an input.
void scnMatMultiply(float* dst, const float* a, const float* b) {
    if (b == nullptr)
        xggldMatMultiply(dst, dst, a);
    else
        xggldMatMultiply(dst, a, b);
}

void scnMatAdd(float* dst, const float* a, const float* b) {
    const float* second = Or(b, dst);
    for (int i = 0; i < 16; ++i) dst[i] = a[i] + second[i];
}

void scnMatSub(float* dst, const float* a, const float* b) {
    if (b == nullptr) {
        for (int i = 0; i < 16; ++i) dst[i] -= a[i];
        return;
    }
    for (int i = 0; i < 16; ++i) dst[i] = a[i] - b[i];
}

int scnMatInverse(float* dst, const float* src) {
    float copy[16];
    // The copy keeps the kernel's input apart from its output when src is null or equals dst. The
    // kernel's return value is passed on unchanged.
    scnMatCopy(copy, Or(src, dst));
    return xggldMatInverse(dst, copy);
}

// Only the upper 3x3 part is transposed; the translation is carried over as it is, so this is not
// the inverse of a matrix that also moves points.
void scnMatTransposeRotation(float* dst, const float* src) {
    const float* source = Or(src, dst);
    float r[16];
    scnMatCopy(r, source);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) r[4 * column + row] = source[4 * row + column];
    scnMatCopy(dst, r);
}

void scnMatTranslateXyz(float* dst, float x, float y, float z, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatTranslate(dst, copy, x, y, z);
}
void scnMatTranslate(float* dst, const float* v, const float* src) { scnMatTranslateXyz(dst, v[0], v[1], v[2], src); }
void scnMatTranslateX(float* dst, float x, const float* src) { scnMatTranslateXyz(dst, x, 0.0f, 0.0f, src); }
void scnMatTranslateY(float* dst, float y, const float* src) { scnMatTranslateXyz(dst, 0.0f, y, 0.0f, src); }
void scnMatTranslateZ(float* dst, float z, const float* src) { scnMatTranslateXyz(dst, 0.0f, 0.0f, z, src); }

void scnMatRotateX(float* dst, int32_t angle, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatRotateX(dst, copy, angle);
}
void scnMatRotateY(float* dst, int32_t angle, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatRotateY(dst, copy, angle);
}
void scnMatRotateZ(float* dst, int32_t angle, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatRotateZ(dst, copy, angle);
}
// Conversion to whole units drops turns below about 0.0001 radians: 0.00005 gives angle 0, and
// repeating the call never adds up to a turn.
void scnMatRotateXRad(float* dst, float radians, const float* src) { scnMatRotateX(dst, ToAngle(radians), src); }
void scnMatRotateYRad(float* dst, float radians, const float* src) { scnMatRotateY(dst, ToAngle(radians), src); }
void scnMatRotateZRad(float* dst, float radians, const float* src) { scnMatRotateZ(dst, ToAngle(radians), src); }

void scnMatRotateXYZAngles(float* dst, int32_t x, int32_t y, int32_t z, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatRotateXYZ(dst, copy, x, y, z);
}
void scnMatRotateXYZ(float* dst, const int32_t* angles, const float* src) {
    scnMatRotateXYZAngles(dst, angles[0], angles[1], angles[2], src);
}
void scnMatRotateXYZRad(float* dst, const float* radians, const float* src) {
    scnMatRotateXYZAngles(dst, ToAngle(radians[0]), ToAngle(radians[1]), ToAngle(radians[2]), src);
}
void scnMatRotateZXY(float* dst, const int32_t* angles, const float* src) {
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    xggldMatRotateZXY(dst, copy, angles[0], angles[1], angles[2]);
}

void scnMatScaleXyz(float* dst, float x, float y, float z, const float* src) {
    float scale[16];
    xggldMatScaling(scale, x, y, z);
    float copy[16];
    scnMatCopy(copy, Or(src, dst));
    // The scale is the right operand, so with column vectors it acts before the transform already
    // in src.
    xggldMatMultiply(dst, copy, scale);
}
void scnMatScale(float* dst, const float* v, const float* src) { scnMatScaleXyz(dst, v[0], v[1], v[2], src); }
void scnMatScaleX(float* dst, float x, const float* src) { scnMatScaleXyz(dst, x, 1.0f, 1.0f, src); }
void scnMatScaleY(float* dst, float y, const float* src) { scnMatScaleXyz(dst, 1.0f, y, 1.0f, src); }
void scnMatScaleZ(float* dst, float z, const float* src) { scnMatScaleXyz(dst, 1.0f, 1.0f, z, src); }

// The source is copied to p first, so v may be null or equal to dst and the point is then
// transformed in place.
void scnMatTransformPoint(float* dst, const float* m, const float* v) {
    float p[3];
    const float* source = Or(v, dst);
    for (int i = 0; i < 3; ++i) p[i] = source[i];
    xggldMatTransformPoint(dst, m, p);
}

void scnMatTransformVector(float* dst, const float* m, const float* v) {
    float p[3];
    const float* source = Or(v, dst);
    for (int i = 0; i < 3; ++i) p[i] = source[i];
    xggldMatTransformVector(dst, m, p);
}

void scnMatGetTranslation(float* dst, const float* m) {
    for (int i = 0; i < 3; ++i) dst[i] = m[12 + i];
}

void scnMatSetTranslation(float* m, const float* v) {
    for (int i = 0; i < 3; ++i) m[12 + i] = v[i];
    m[15] = 1.0f;
}

// Copies element 15 as well, whereas scnMatSetTranslation forces it to 1.
void scnMatCopyTranslation(float* dst, const float* src) {
    for (int i = 12; i < 16; ++i) dst[i] = src[i];
}

void scnMatClearTranslation(float* m, const float* src) {
    if (src != nullptr) scnMatCopy(m, src);
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

// Resets the three axis columns, which removes scale and shear along with the rotation. Elements
// 12 to 15 stay.
void scnMatClearRotation(float* m, const float* src) {
    if (src != nullptr) scnMatCopy(m, src);
    float identity[16];
    xggldMatIdentity(identity);
    for (int i = 0; i < 12; ++i) m[i] = identity[i];
}

// Axis i is column i, so i = 1 reads elements 4 to 6. An index outside 0 to 2 gives a zero vector
// here, while scnMatSetAxis then changes nothing.
void scnMatGetAxis(float* dst, const float* m, int i) {
    for (int c = 0; c < 3; ++c) dst[c] = (i >= 0 && i <= 2) ? m[4 * i + c] : 0.0f;
}

void scnMatSetAxis(float* m, int i, const float* v) {
    if (i < 0 || i > 2) return;
    for (int c = 0; c < 3; ++c) m[4 * i + c] = v[c];
}

// Indices are not checked and must be 0 to 3. Row 1 of column 3 is element 13, the Y translation.
void scnMatSetElement(float* m, int row, int column, float value) { m[column * 4 + row] = value; }
float scnMatGetElement(const float* m, int row, int column) { return m[column * 4 + row]; }

// --- Memory ---

void scnMemCopy(void* dst, const void* src, size_t bytes) { std::memmove(dst, src, bytes); }
// The size is rounded down to whole 16-bit units: 7 bytes copies 6.
void scnMemCopy16(void* dst, const void* src, size_t bytes) { std::memmove(dst, src, bytes / 2 * 2); }

// The count is in 32-bit words, not bytes. Writing through memcpy lets dst have any alignment.
void scnMemFill32(void* dst, uint32_t value, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &value, 4);
}

void scnMemFill16(void* dst, uint16_t value, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, &value, 2);
}

void scnMemFill(void* dst, uint8_t value, size_t bytes) { std::memset(dst, value, bytes); }
uint32_t scnSwap32(uint32_t x) { return __builtin_bswap32(x); }
uint16_t scnSwap16(uint16_t x) { return __builtin_bswap16(x); }

// --- Fog ---

void scnFogEnable(int32_t on) { xggldFogApply(on); }
void scnFogSetColor(float r, float g, float b) { xggldFogSetColor(r, g, b); }
// Signs are dropped one by one and the order is not checked: -10 and -200 become 10 and 200.
void scnFogSetLinear(float start, float end) { xggldFogSetLinear2(std::fabs(start), std::fabs(end)); }
