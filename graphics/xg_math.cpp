/*
 * Supplies scalar, angle and random functions. Integer-angle functions scale to radians on the way
 * in, and inverse ones scale back through one saturating conversion, so an undefined result ends
 * as angle 0. Rounding functions share one rounding step and correct its result. The random
 * functions draw from two separate 64-bit states or from the C library's generator, and these
 * states are the data kept between calls.
 */
#include "graphics/xg_math.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint64_t kRandMultiplier = 6364136223846793005ULL;
constexpr double kTwoToMinus31 = 4.656612873077393e-10;

// Kept apart so that draws from one generator do not shift the sequence of the other.
uint64_t g_RandfState = 0;
uint64_t g_RandState = 0;

// The top bit is masked off, so the result fits a non-negative int32_t. From state 0 the new state
// is 1, whose high word is 0, so the first draw after a reset is 0.
uint32_t RandStep(uint64_t& state) {
    state = state * kRandMultiplier + 1;
    return static_cast<uint32_t>(state >> 32) & 0x7FFFFFFFu;
}

float Radians(int32_t a) { return static_cast<float>(a) * kXgRadiansPerUnit; }

float Reciprocal(float x) { return static_cast<float>(1.0 / static_cast<double>(x)); }

// Rounds to an integer by adding and removing 2^23 with the sign of x in the
// current (nearest) rounding mode; magnitudes of 2^23 and above are integral.
float RoundStep(float x, float* signZero) {
    // Between 2^23 and 2^24 neighbouring floats are 1 apart, so the addition drops the fraction,
    // ties going to even: 2.5 + 8388608 gives 8388610, and 2 after the subtraction. Larger values
    // and NaN get a zero added and pass through.
    float s = std::signbit(x) ? -0.0f : 0.0f;
    float m = fabsf(x) < 8388608.0f ? std::copysign(8388608.0f, x) : s;
    *signZero = s;
    return (x + m) - m;
}

}  // namespace

int32_t xgFloatToInt(float value) {
    // NaN must go first: it fails both range comparisons and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // INT32_MAX has no exact float, so the bound is 2^31 itself; the next float below it,
    // 2147483520, still converts.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t xgRadiansToAngle(float radians) { return xgFloatToInt(radians * kXgUnitsPerRadian); }

float xgFabs(float x) { return fabsf(x); }
float xgSqrt(float x) { return sqrtf(x); }
float xgRsqrt(float x) { return Reciprocal(sqrtf(x)); }
float xgHypot(float a, float b) {
    return static_cast<float>(std::hypot(static_cast<double>(a), static_cast<double>(b)));
}
float xgPowf(float x, float y) { return powf(x, y); }
float xgExp(float x) { return expf(x); }
float xgLog(float x) { return logf(x); }
float xgLog10(float x) { return log10f(x); }
float xgLog2(float x) { return static_cast<float>(static_cast<double>(logf(x)) / static_cast<double>(logf(2.0f))); }

float xgFloor(float x) {
    float s;
    float r = RoundStep(x, &s);
    // A positive difference means the step rounded up: 2.7 became 3, and 1 is taken off to give 2.
    if (r - x > s) r -= 1.0f;
    return r;
}

float xgCeil(float x) {
    float s;
    float r = RoundStep(x, &s);
    // A negative difference means the step rounded down: 2.3 became 2, and 1 is added to give 3.
    if (r - x < s) r += 1.0f;
    return r;
}

float xgTrunc(float x) { return x >= 0.0f ? xgFloor(x) : -xgFloor(-x); }
float xgRoundAway(float x) { return x >= 0.0f ? xgCeil(x) : -xgCeil(-x); }
// Keeps the sign of the input: -2.25 minus its ceiling -2 gives -0.25.
float xgFrac(float x) { return x - (x >= 0.0f ? xgFloor(x) : xgCeil(x)); }
float xgFmod(float a, float b) { return fmodf(a, b); }

void xgSinCos(float* sinOut, float* cosOut, int32_t a) {
    // Per quadrant (scale, offset) so that x lies in [-pi/2, pi/2] with
    // sin x = sin a; the cosine changes sign in quadrants 1 and 2.
    static const float kScale[4] = {kXgRadiansPerUnit, -kXgRadiansPerUnit, -kXgRadiansPerUnit, kXgRadiansPerUnit};
    static const float kOffset[4] = {0.0f, kPi, kPi, -kTwoPi};
    // Masking the unsigned value wraps negative angles into one turn: -16384 becomes 49152, in
    // quadrant 3, and x comes out as -pi/2.
    uint32_t u = static_cast<uint32_t>(a) & 0xFFFFu;
    uint32_t q = u >> 14;
    // For 20480 (112.5 degrees) the quadrant is 1 and x is pi - 1.9635 = 1.1781, or 67.5 degrees,
    // which has the same sine and the opposite cosine.
    float x = static_cast<float>(u) * kScale[q] + kOffset[q];
    float x2 = x * x;
    float x4 = x2 * x2;
    float x6 = x2 * x4;
    float x3 = x * x2;
    float x5 = x * x4;
    float x7 = x * x6;
    float s = x - 0.16666657f * x3 + 0.008332208f * x5 - 0.00019516895f * x7;
    float c = 1.0f - 0.5f * x2 + 0.041666668f * x4 - 0.0013888889f * x6;
    if (q == 1 || q == 2) c = -c;
    *sinOut = s;
    *cosOut = c;
}

// The angle is not reduced to one turn first; beyond 2^24 units the float conversion begins to
// drop low bits.
float xgSin(int32_t a) { return sinf(Radians(a)); }
float xgCos(int32_t a) { return cosf(Radians(a)); }
float xgTan(int32_t a) { return tanf(Radians(a)); }
float xgCsc(int32_t a) { return Reciprocal(xgSin(a)); }
float xgSec(int32_t a) { return Reciprocal(xgCos(a)); }
// At angle 0 the sine is exactly 0 and the division gives infinity.
float xgCot(int32_t a) {
    float s, c;
    xgSinCos(&s, &c, a);
    return static_cast<float>(static_cast<double>(c) / static_cast<double>(s));
}
float xgSinh(int32_t a) { return sinhf(Radians(a)); }
float xgCosh(int32_t a) { return coshf(Radians(a)); }
float xgTanh(int32_t a) { return tanhf(Radians(a)); }
float xgCoth(int32_t a) { return xgCothf(Radians(a)); }
float xgCsch(int32_t a) { return xgCschf(Radians(a)); }
float xgSech(int32_t a) { return xgSechf(Radians(a)); }

// Input outside [-1, 1] gives NaN from asinf, which becomes angle 0.
int32_t xgAsin(float x) { return xgRadiansToAngle(xgAsinf(x)); }
int32_t xgAcos(float x) { return xgRadiansToAngle(xgAcosf(x)); }
int32_t xgAtan(float x) { return xgRadiansToAngle(xgAtanf(x)); }
int32_t xgAcsc(float x) { return xgRadiansToAngle(xgAcscf(x)); }
int32_t xgAsec(float x) { return xgRadiansToAngle(xgAsecf(x)); }
int32_t xgAcot(float x) { return xgRadiansToAngle(xgAcotf(x)); }
int32_t xgAsinh(float x) { return xgRadiansToAngle(xgAsinhf(x)); }
int32_t xgAcosh(float x) { return xgRadiansToAngle(xgAcoshf(x)); }
int32_t xgAcoth(float x) { return xgRadiansToAngle(xgAcothf(x)); }
int32_t xgAtan2(float y, float x) { return xgRadiansToAngle(xgAtan2f(y, x)); }

float xgSinf(float x) { return sinf(x); }
float xgCosf(float x) { return cosf(x); }
float xgCscf(float x) { return Reciprocal(sinf(x)); }
float xgSecf(float x) { return Reciprocal(cosf(x)); }
float xgSinhf(float x) { return sinhf(x); }
float xgCoshf(float x) { return coshf(x); }
float xgTanhf(float x) { return tanhf(x); }
float xgCothf(float x) { return Reciprocal(tanhf(x)); }
float xgCschf(float x) { return Reciprocal(sinhf(x)); }
float xgSechf(float x) { return Reciprocal(coshf(x)); }
float xgAsinf(float x) { return asinf(x); }
float xgAcosf(float x) { return acosf(x); }
float xgAtanf(float x) { return atanf(x); }
float xgAcscf(float x) { return asinf(1.0f / x); }
float xgAsecf(float x) { return acosf(1.0f / x); }
float xgAcotf(float x) { return atanf(1.0f / x); }
float xgAsinhf(float x) { return logf(x + sqrtf(x * x + 1.0f)); }
float xgAcoshf(float x) { return logf(x + sqrtf(x * x - 1.0f)); }
// Defined for |x| > 1: x = 3 gives q = 2 and a result of about 0.3466. Inside (-1, 1) q is
// negative and the logarithm is NaN.
float xgAcothf(float x) {
    float q = (1.0f + x) / (x - 1.0f);
    return static_cast<float>(0.5 * std::log(static_cast<double>(q)));
}
float xgAtan2f(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float xgRandf(float x) {
    uint32_t h = RandStep(g_RandfState);
    // The largest draw, 0x7FFFFFFF, rounds up to 2^31 as a float, which is why the result can
    // equal x.
    double value = static_cast<double>(static_cast<float>(h)) * static_cast<double>(x) * kTwoToMinus31;
    return static_cast<float>(value);
}

int32_t xgRand(uint32_t n) {
    // Drawn before the zero test so that n = 0 advances the sequence like other calls.
    uint32_t h = RandStep(g_RandState);
    if (n == 0) return 0;
    return static_cast<int32_t>(h % n);
}

uint32_t xgSrand(uint32_t seed) {
    g_RandfState = seed;
    // Seeds the source that xgCRandf reads.
    std::srand(seed);
    return seed;
}

uint64_t xgSetRandfState(uint32_t lo, uint32_t hi) {
    uint64_t previous = g_RandfState;
    g_RandfState = static_cast<uint64_t>(hi) << 32 | lo;
    return previous;
}

uint64_t xgSetRandState(uint32_t lo, uint32_t hi) {
    uint64_t previous = g_RandState;
    g_RandState = static_cast<uint64_t>(hi) << 32 | lo;
    return previous;
}

void xgResetRand() {
    g_RandfState = 0;
    g_RandState = 0;
    std::srand(0);
}

float xgCRandf(float x) { return static_cast<float>(std::rand() % 30000) * x / 29999.0f; }
