#pragma once

#include <cstdint>

// Scalar, angle and random mathematics of the graphics library.
//
// Angles are signed 32-bit integers, 65536 units to a turn (16384 = 90
// degrees). Every formula is evaluated in the precision stated at each
// function, in the stated order, so that two linked cabinets running the
// same binary compute identical results (the build forbids contraction and
// fast-math). Everything is a free function over plain values; main thread
// only (the generator states are plain globals).

// Conversion constants (single precision).
inline constexpr float kXgRadiansPerUnit = 9.58738e-5f;  // 2 pi / 65536
inline constexpr float kXgUnitsPerRadian = 10430.378f;
inline constexpr float kXgUnitsPerDegree = 182.04445f;  // callers convert degrees themselves

// Float to integer with truncation toward zero. A NaN gives 0 and values
// beyond the 32-bit range saturate, so that no conversion is undefined.
int32_t xgFloatToInt(float value);

// Radians (or any float angle) to an integer angle: value x 10430.378 in
// float, truncated toward zero through xgFloatToInt.
int32_t xgRadiansToAngle(float radians);

// Float functions.
float xgFabs(float x);            // sign bit cleared
float xgSqrt(float x);            // single-precision square root
float xgRsqrt(float x);           // 1 / sqrtf(x), the quotient in double
float xgHypot(float a, float b);  // double-precision hypot, rounded to float
float xgPowf(float x, float y);   // powf
float xgExp(float x);             // expf
float xgLog(float x);             // logf
float xgLog10(float x);           // log10f
float xgLog2(float x);            // logf(x) / logf(2), the quotient in double
float xgTrunc(float x);           // toward zero: x >= 0 ? floor(x) : -floor(-x)
float xgFloor(float x);           // floor by the 2^23 rounding step
float xgCeil(float x);            // ceiling by the 2^23 rounding step
float xgRoundAway(float x);       // away from zero: x >= 0 ? ceil(x) : -ceil(-x)
float xgFrac(float x);            // x - (x >= 0 ? floor(x) : ceil(x)), sign of x
float xgFmod(float a, float b);   // C fmod: quotient truncated toward zero

// Sine and cosine of the integer angle by the quadrant polynomial (only the
// low 16 bits of a are used; no table, no library call). Accuracy about
// 1e-4 for the sine and 1e-3 for the cosine.
void xgSinCos(float* sinOut, float* cosOut, int32_t a);

// Trigonometry of the integer angle through the C library: the angle is
// converted whole, (float)a x 9.58738e-5 radians.
float xgSin(int32_t a);
float xgCos(int32_t a);
float xgTan(int32_t a);
float xgCsc(int32_t a);  // 1 / xgSin, quotient in double
float xgSec(int32_t a);  // 1 / xgCos, quotient in double
float xgCot(int32_t a);  // cosine / sine of xgSinCos, quotient in double
float xgSinh(int32_t a);
float xgCosh(int32_t a);
float xgTanh(int32_t a);
float xgCoth(int32_t a);  // 1 / tanhf, quotient in double
float xgCsch(int32_t a);  // 1 / sinhf, quotient in double
float xgSech(int32_t a);  // 1 / coshf, quotient in double

// Inverse functions returning integer angles (radians x 10430.378 in float,
// truncated toward zero; NaN results give 0, see xgFloatToInt).
int32_t xgAsin(float x);
int32_t xgAcos(float x);
int32_t xgAtan(float x);
int32_t xgAcsc(float x);            // asinf(1 / x), 1 / x in float
int32_t xgAsec(float x);            // acosf(1 / x)
int32_t xgAcot(float x);            // atanf(1 / x)
int32_t xgAsinh(float x);           // logf(x + sqrtf(x x + 1))
int32_t xgAcosh(float x);           // logf(x + sqrtf(x x - 1))
int32_t xgAcoth(float x);           // 0.5 ln((1 + x) / (x - 1)): quotient in float, log and halving in double
int32_t xgAtan2(float y, float x);  // atan2 in double, rounded to float

// Radian forms (float in, float out): the same formulas without the scaling
// and truncation.
float xgSinf(float x);
float xgCosf(float x);
float xgCscf(float x);
float xgSecf(float x);
float xgSinhf(float x);
float xgCoshf(float x);
float xgTanhf(float x);
float xgCothf(float x);
float xgCschf(float x);
float xgSechf(float x);
float xgAsinf(float x);
float xgAcosf(float x);
float xgAtanf(float x);
float xgAcscf(float x);
float xgAsecf(float x);
float xgAcotf(float x);
float xgAsinhf(float x);
float xgAcoshf(float x);
float xgAcothf(float x);
float xgAtan2f(float y, float x);

// Random generators: two independent 64-bit states (float and integer
// generator), both 0 until seeded. One step: S := S x 6364136223846793005 + 1
// (mod 2^64), h := (S >> 32) & 0x7FFFFFFF from the new state.

// Float in [0, x]: (double)(float)h x (double)x x 2^-31, rounded to float.
// Advances the float state only.
float xgRandf(float x);
// Integer in [0, n): h mod n (unsigned; n = 0xFFFFFFFF, passed as -1, gives
// the whole 31-bit value). Never negative. Advances the integer state only.
// n = 0 still makes the draw and returns 0 (no division).
int32_t xgRand(uint32_t n);
// Float state := seed (high word 0) and the C library's srand(seed); the
// integer state is untouched. Returns seed.
uint32_t xgSrand(uint32_t seed);
// Install a new state from its low and high words; return the previous one.
uint64_t xgSetRandfState(uint32_t lo, uint32_t hi);
uint64_t xgSetRandState(uint32_t lo, uint32_t hi);
// Both states := 0 and srand(0). The framework's start calls it.
void xgResetRand();
// (rand() mod 30000) x x / 29999 in float, from the C library's generator:
// 30000 evenly spaced values from 0 to x inclusive.
float xgCRandf(float x);
