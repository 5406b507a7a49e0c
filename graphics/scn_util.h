#pragma once

#include <cstddef>
#include <cstdint>

// Small free functions shared by the scene library and the effect runtime:
// the library's warning print, scalar and angle maths, random numbers from
// the C library's rand, vectors (three floats stored with a fourth word),
// quaternions (x, y, z, w), 4x4 matrices (column-major, column vectors,
// translation in elements 12 to 14) over the GL back end's kernels, memory
// fills and copies, byte swaps and fog forwarders.
//
// Angles are 16-bit units, 65536 a turn; conversions to units truncate
// toward zero. Where a second source may be null, the destination is then
// also the first operand.
//
// Main thread only.

constexpr float SCN_RAD_TO_ANGLE = 10430.378f;   // 65536 / 2 pi
constexpr float SCN_ANGLE_TO_RAD = 9.58738e-5f;  // 2 pi / 65536

// Formats into a 68-byte buffer (longer text is cut at 67 characters) and
// writes the text unchanged, with no newline added, to standard error,
// whatever the framework's debug level.
void scnPrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the same way and puts the text on the debug text screen.
void scnDebugPrintf(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));

// --- Scalars and angles ---
float scnSqrt(float x);
float scnSin(int32_t angle);
float scnCos(int32_t angle);
void scnSinCos(float* sine, float* cosine, int32_t angle);
float scnTan(int32_t angle);
float scnPow(float base, float exponent);
float scnTruncate(float x);  // toward zero
float scnFloorB(float x);    // toward minus infinity
float scnFraction(float x);  // x minus its integer part (sign of x)
float scnFmod(float a, float b);
float scnFabs(float x);
int32_t scnAtanAngle(float x);
int32_t scnAcosAngle(float x);
int32_t scnAtan2Angle(float y, float x);
float scnAtan2(float y, float x);
// Radians within -pi/2 to pi/2 with the angle's sine.
float scnAngleToFoldedRadians(int32_t angle);

// --- Random numbers (the C library's rand; seed it with srand) ---
// One of x/100, 2x/100, ..., 99x/100, or x/2 (twice as often); never x.
float scnRandomFraction(float x);
float scnRandomRange(float a, float b);
// 0 to n - 1 (0 for n = 0).
uint32_t scnRandomInt(uint32_t n);
float scnRandomIntRange(float a, float b);

// --- Vectors ---
void scnVecCopy(float* dst, const float* src);
void scnVecAdd(float* dst, const float* a, const float* b);
void scnVecSub(float* dst, const float* a, const float* b);
void scnVecScale(float* dst, float s, const float* v);
void scnVecLerp(float* dst, const float* a, const float* b, float t);
float scnVecDot(const float* a, const float* b);
void scnVecCross(float* dst, const float* a, const float* b);
float scnVecLength(const float* v);
float scnVecDistance(const float* a, const float* b);
// A vector of squared length exactly 0 or exactly 1 is copied unchanged.
void scnVecNormalize(float* dst, const float* src);
void scnVecNormalizeB(float* dst, const float* src);
void scnVecTriangleNormal(float* dst, const float* p0, const float* p1, const float* p2);
void scnVecDiff(float* dst, const float* a, const float* b);
void scnVecNegate(float* v);
void scnVec4Negated(float* dst, const float* src);
void scnVec4AddInPlace(float* dst, const float* a);
void scnVec4Add(float* dst, const float* a, const float* b);
void scnVec4SubInPlace(float* dst, const float* a);
void scnVec4Sub(float* dst, const float* a, const float* b);
void scnVec4ScaleInPlace(float* dst, float s);
void scnVec4Scaled(float* dst, const float* v, float s);
void scnVecRotateTransposed(float* dst, const float* matrix, const float* v);
void scnIVecLerp(int32_t* dst, const int32_t* a, const int32_t* b, float t);

struct ScnIVec4 {
    int32_t v[4];
    void Set(int32_t a, int32_t b, int32_t c, int32_t d) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
        v[3] = d;
    }
};

// --- Quaternions and angles ---
void scnQuatFromAxisAngle(float* dst, const float* axis, int32_t angle);
void scnQuatFromAxisXyzAngle(float* dst, float x, float y, float z, int32_t angle);
void scnQuatMultiply(float* dst, const float* a, const float* b);
void scnQuatMultiplyInPlace(float* q, const float* b);
// Rz x Ry x Rx (X applied first).
void scnAnglesToQuat(float* dst, int32_t x, int32_t y, int32_t z);
void scnMatFromQuat(float* dst, const float* q);
// Radians, quantised to angle units; the default order inverts Rz Ry Rx.
void scnMatToAngles(float* dst, const float* m, int i = 0, int j = 1, int k = 2);
void scnQuatToAngles(int32_t* dst, const float* q);
void scnDirToAngles(int32_t* dst, const float* direction);
void scnDirXyzToAngles(int32_t* dst, float x, float y, float z);
void scnPointsToAngles(int32_t* dst, const float* a, const float* b);

// --- Matrices ---
void scnMatIdentity(float* m);
void scnMatCopy(float* dst, const float* src);
void scnMatCopyB(float* dst, const float* src);
void scnMatMultiply(float* dst, const float* a, const float* b);
void scnMatAdd(float* dst, const float* a, const float* b);
void scnMatSub(float* dst, const float* a, const float* b);
int scnMatInverse(float* dst, const float* src);
void scnMatTransposeRotation(float* dst, const float* src);
void scnMatTranslate(float* dst, const float* v, const float* src);
void scnMatTranslateXyz(float* dst, float x, float y, float z, const float* src);
void scnMatTranslateX(float* dst, float x, const float* src);
void scnMatTranslateY(float* dst, float y, const float* src);
void scnMatTranslateZ(float* dst, float z, const float* src);
void scnMatRotateX(float* dst, int32_t angle, const float* src);
void scnMatRotateY(float* dst, int32_t angle, const float* src);
void scnMatRotateZ(float* dst, int32_t angle, const float* src);
void scnMatRotateXRad(float* dst, float radians, const float* src);
void scnMatRotateYRad(float* dst, float radians, const float* src);
void scnMatRotateZRad(float* dst, float radians, const float* src);
void scnMatRotateXYZ(float* dst, const int32_t* angles, const float* src);
void scnMatRotateXYZAngles(float* dst, int32_t x, int32_t y, int32_t z, const float* src);
void scnMatRotateXYZRad(float* dst, const float* radians, const float* src);
void scnMatRotateZXY(float* dst, const int32_t* angles, const float* src);
void scnMatScale(float* dst, const float* v, const float* src);
void scnMatScaleXyz(float* dst, float x, float y, float z, const float* src);
void scnMatScaleX(float* dst, float x, const float* src);
void scnMatScaleY(float* dst, float y, const float* src);
void scnMatScaleZ(float* dst, float z, const float* src);
void scnMatTransformPoint(float* dst, const float* m, const float* v);
void scnMatTransformVector(float* dst, const float* m, const float* v);
void scnMatGetTranslation(float* dst, const float* m);
void scnMatSetTranslation(float* m, const float* v);
void scnMatCopyTranslation(float* dst, const float* src);
void scnMatClearTranslation(float* m, const float* src);
void scnMatClearRotation(float* m, const float* src);
void scnMatGetAxis(float* dst, const float* m, int i);
void scnMatSetAxis(float* m, int i, const float* v);
void scnMatSetElement(float* m, int row, int column, float value);
float scnMatGetElement(const float* m, int row, int column);

// --- Memory ---
void scnMemCopy(void* dst, const void* src, size_t bytes);  // overlap allowed
void scnMemCopy16(void* dst, const void* src, size_t bytes);
void scnMemFill32(void* dst, uint32_t value, size_t count);
void scnMemFill16(void* dst, uint16_t value, size_t count);
void scnMemFill(void* dst, uint8_t value, size_t bytes);
uint32_t scnSwap32(uint32_t x);
uint16_t scnSwap16(uint16_t x);

// --- Fog forwarders ---
void scnFogEnable(int32_t on);
void scnFogSetColor(float r, float g, float b);
// Both values are taken as absolute values.
void scnFogSetLinear(float start, float end);
