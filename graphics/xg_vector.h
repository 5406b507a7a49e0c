#pragma once

#include <cstddef>
#include <cstdint>

// The graphics core's linear algebra: 4x4 matrices, vectors, quaternions and
// integer angle triples, with the operations game code calls most.
//
// xgMatrix: 16 floats, column-major (element 4c + r is row r of column c),
// translation in elements 12-14, points transformed as M (p, 1). Composition
// post-multiplies: an operation combining src with X computes src X, so X
// acts first on points. Rotation-order names list the rotations in the order
// they act on a point (XYZ means src Rz Ry Rx). Elementary rotations by angle
// a, as columns: Rx (1,0,0) (0,c,s) (0,-s,c); Ry (c,0,-s) (0,1,0) (s,0,c);
// Rz (c,s,0) (-s,c,0) (0,0,1). Many operations forward to the back end's
// (graphics/xgld_math.h); one implementation serves both layers.
//
// Everything works on caller storage; nothing allocates or reports. Main
// thread only.

struct xgMatrix {
    float m[16];
};

// Three floats and a fourth word; 3-vector operations touch x, y, z only
// unless stated.
struct xgVec3 {
    float x, y, z, w;

    // Component-wise with a vector; *= and /= with one float (division
    // multiplies by the reciprocal).
    xgVec3& operator+=(const xgVec3& v);
    xgVec3& operator-=(const xgVec3& v);
    xgVec3& operator*=(const xgVec3& v);
    xgVec3& operator/=(const xgVec3& v);
    xgVec3& operator*=(float s);
    xgVec3& operator/=(float s);
    // The same with three floats.
    xgVec3& Add(float ax, float ay, float az);
    xgVec3& Sub(float ax, float ay, float az);
    xgVec3& Mul(float ax, float ay, float az);
    xgVec3& Div(float ax, float ay, float az);
};

// x, y, z and w (the scalar part); identity (0, 0, 0, 1).
struct xgQuat {
    float x, y, z, w;
};

// Three angles (65536 units per turn) and a fourth word. Arithmetic wraps.
struct xgAngle3 {
    int32_t x, y, z, w;

    xgAngle3& operator+=(const xgAngle3& a);
    xgAngle3& operator-=(const xgAngle3& a);
    xgAngle3& Add(int32_t ax, int32_t ay, int32_t az);
    xgAngle3& Sub(int32_t ax, int32_t ay, int32_t az);
};

// A pair of 32-bit words.
struct xgWordPair {
    uint32_t lo, hi;
};

// Axis order for angle extraction: a permutation (i, j, k) of 0, 1, 2.
struct xgAngleOrder {
    int32_t i, j, k;
};

// Matrix construction and access.
xgMatrix* xgMatrixIdentity(xgMatrix* dst);    // from a library identity built on first use
xgMatrix* xgMatrixUnit(xgMatrix* dst);        // the same
void xgMatrixSetIdentityCopy(xgMatrix* dst);  // elements 0-11 := identity's, 12-15 kept
void xgMatrixCopy(xgMatrix* dst, const xgMatrix* src);
void xgMatrixFill(xgMatrix* dst, float value);
void xgMatrixAdd(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b);  // all 16 elements
void xgMatrixSub(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b);
void xgMatrixCopyRotation(xgMatrix* dst, const xgMatrix* src);     // elements 0-11
void xgMatrixCopyTranslation(xgMatrix* dst, const xgMatrix* src);  // elements 12-15
void xgMatrixClearTranslation(xgMatrix* m);                        // 12-15 := 0, 0, 0, 1
void xgMatrixGetTranslation(xgVec3* v, const xgMatrix* m);         // v.xyz := 12-14
void xgMatrixSetTranslation(xgMatrix* m, const xgVec3* v);         // 12-14 := v.xyz, 15 := 1
void xgMatrixGetRow(xgVec3* v, const xgMatrix* m, int r);          // (m[r], m[r+4], m[r+8], 0)
void xgMatrixSetRow(xgMatrix* m, int r, const xgVec3* v);
void xgArrayGetVec3(xgVec3* v, const float* array, size_t i);  // packed element i, w := 0
void xgArraySetVec3(float* array, size_t i, const xgVec3* v);

// Matrix composition. Destinations may alias sources.
// dst := b a (a acts first), both read as affine; forwards to xggldMatMultiply(b, a).
void xgMatrixMultiply(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b);
// dst := src T(v): elements 0-11 copied, translation := src.t + src3x3 v, element 15 := 1.
void xgMatrixTranslate(xgMatrix* dst, const xgMatrix* src, const xgVec3* v);
void xgMatrixTranslateSelf(xgMatrix* m, const xgVec3* v);
// dst := src R(a) (integer angle; 0 copies); forward to xggldMatRotateX/Y/Z.
void xgMatrixRotateX(xgMatrix* dst, const xgMatrix* src, int32_t a);
void xgMatrixRotateY(xgMatrix* dst, const xgMatrix* src, int32_t a);
void xgMatrixRotateZ(xgMatrix* dst, const xgMatrix* src, int32_t a);
void xgMatrixRotateXSelf(xgMatrix* m, int32_t a);
void xgMatrixRotateYSelf(xgMatrix* m, int32_t a);
void xgMatrixRotateZSelf(xgMatrix* m, int32_t a);
// Radian forms: the angle becomes units by x 10430.378 and truncation.
void xgMatrixRotateXf(xgMatrix* dst, const xgMatrix* src, float radians);
void xgMatrixRotateYf(xgMatrix* dst, const xgMatrix* src, float radians);
void xgMatrixRotateZf(xgMatrix* dst, const xgMatrix* src, float radians);
// dst := src Rz(az) Ry(ay) Rx(ax).
void xgMatrixRotateXYZ(xgMatrix* dst, const xgMatrix* src, int32_t ax, int32_t ay, int32_t az);
void xgMatrixRotateXYZSelf(xgMatrix* m, int32_t ax, int32_t ay, int32_t az);
void xgMatrixRotateXYZf(xgMatrix* dst, const xgMatrix* src, float ax, float ay, float az);
// dst := src Ry(ay) Rx(ax) Rz(az).
void xgMatrixRotateZXY(xgMatrix* dst, const xgMatrix* src, int32_t ax, int32_t ay, int32_t az);
void xgMatrixRotateZXYSelf(xgMatrix* m, int32_t ax, int32_t ay, int32_t az);
void xgMatrixRotateZXYfSelf(xgMatrix* m, float ax, float ay, float az);
// dst := src R(q normalised), src's translation kept.
void xgMatrixRotateQuat(xgMatrix* dst, const xgMatrix* src, const xgQuat* q);

// Transforms; n = 0 does nothing.
void xgMatrixTransformPoint(xgVec3* dst, const xgMatrix* m, const xgVec3* p);   // w := 1
void xgMatrixTransformVector(xgVec3* dst, const xgMatrix* m, const xgVec3* d);  // 3x3 only, w := 1
void xgMatrixTransformPoints(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n);
void xgMatrixTransformVectors(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n);
// Full 4x4 product with the source's w; x and y scaled by 1/w' when
// w' >= 1, else by 2 - w'; z and w' stored as computed.
void xgMatrixProjectPoint(xgVec3* dst, const xgMatrix* m, const xgVec3* p);
void xgMatrixProjectPoints(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n);
// Both 3-vectors of a six-float pair := m3x3 vector.
void xgVec3PairRotate(float* pair, const xgMatrix* m);
// dst := R(q) v through the matrix of q, w := 1.
void xgQuatRotateVector(xgVec3* dst, const xgQuat* q, const xgVec3* v);

// Vectors. Where b (or src) may be null the operation works in place on dst.
void xgVec3Set(xgVec3* v, float x, float y, float z);
void xgVec3Copy(xgVec3* dst, const xgVec3* src);   // three words
void xgVec3Copy4(xgVec3* dst, const xgVec3* src);  // four words
void xgVec3Zero(xgVec3* v);
void xgVec4Zero(xgVec3* v);
void xgVec3Add(xgVec3* dst, const xgVec3* a, const xgVec3* b);    // b null: dst := a + dst
void xgVec3Sub(xgVec3* dst, const xgVec3* a, const xgVec3* b);    // b null: dst := dst - a
void xgVec3Scale(xgVec3* dst, float s, const xgVec3* src);        // src null: dst := dst s
void xgVec3Cross(xgVec3* dst, const xgVec3* a, const xgVec3* b);  // b null: dst := dst x a
float xgVec3Dot(const xgVec3* a, const xgVec3* b);                // accumulated in double
float xgVec3Length(const xgVec3* v);                              // in float
// src null means dst. Squared length exactly 0, exactly 1 or NaN: the four
// words are copied unchanged; otherwise xyz / length, w untouched.
void xgVec3Normalize(xgVec3* dst, const xgVec3* src);
void xgVec3NormalizeSelf(xgVec3* v);
void xgPackedVec3Normalize(float* v);                                     // three packed floats, same rule
void xgVec3Lerp(xgVec3* dst, const xgVec3* a, const xgVec3* b, float t);  // a (1 - t) + b t

// By-value and in-place forms; the results keep the first operand's w.
xgVec3 xgVec3Sum(const xgVec3& a, const xgVec3& b);
xgVec3 xgVec3Diff(const xgVec3& a, const xgVec3& b);
xgVec3 xgVec3Product(const xgVec3& a, const xgVec3& b);   // component-wise
xgVec3 xgVec3Quotient(const xgVec3& a, const xgVec3& b);  // component-wise
xgVec3 xgVec3Scaled(const xgVec3& a, float s);
xgVec3 xgVec3Divided(const xgVec3& a, float s);  // multiplies by 1 / s
xgVec3 xgVec3Negated(const xgVec3& a);
xgVec3& xgVec3AddTo(xgVec3& v, const xgVec3& a);
xgVec3& xgVec3SubFrom(xgVec3& v, const xgVec3& a);
xgVec3& xgVec3ScaleSelf(xgVec3& v, float s);

// Angle triples (wrapping 32-bit arithmetic; results keep the first w).
void xgAngle3Set(xgAngle3* a, int32_t x, int32_t y, int32_t z);
void xgAngle3Copy(xgAngle3* dst, const xgAngle3* src);
xgAngle3 xgAngle3Sum(const xgAngle3& a, const xgAngle3& b);
xgAngle3 xgAngle3Diff(const xgAngle3& a, const xgAngle3& b);
xgAngle3 xgAngle3Negated(const xgAngle3& a);

void xgWordPairSet(xgWordPair* p, uint32_t lo, uint32_t hi);
void xgWordPairCopy(xgWordPair* dst, const xgWordPair* src);

// Quaternions.
void xgQuatSet(xgQuat* q, float x, float y, float z, float w);
void xgQuatCopy(xgQuat* dst, const xgQuat* src);
// dst := b (x) a: a acts first, as in xgMatrixMultiply.
void xgQuatMul(xgQuat* dst, const xgQuat* a, const xgQuat* b);
void xgQuatConjugate(xgQuat* dst, const xgQuat* q);
void xgQuatScale(xgQuat* dst, const xgQuat* q, float s);
void xgQuatAdd(xgQuat* dst, const xgQuat* a, const xgQuat* b);
void xgQuatSub(xgQuat* dst, const xgQuat* a, const xgQuat* b);
float xgQuatDot(const xgQuat* a, const xgQuat* b);  // in double
float xgQuatLength(const xgQuat* q);
void xgQuatNormalize(xgQuat* dst, const xgQuat* q);                        // zero gives zero
void xgQuatInverse(xgQuat* dst, const xgQuat* q);                          // zero gives zero
void xgQuatLerp(xgQuat* dst, const xgQuat* a, const xgQuat* b, float t);   // no sign correction, normalised
void xgQuatSlerp(xgQuat* dst, const xgQuat* a, const xgQuat* b, float t);  // xggldQuatSlerp
// s, c := xgSinCos(a >> 1); dst := (axis s / |axis|, c). A zero axis gives
// the identity.
void xgQuatFromAxisAngle(xgQuat* dst, const xgVec3* axis, int32_t a);
// Shortest arc between unit vectors a and b. Opposite vectors give the half
// turn about an axis perpendicular to a (NaN input: the identity).
void xgQuatFromVectors(xgQuat* dst, const xgVec3* a, const xgVec3* b);
void xgQuatToMatrix(xgMatrix* m, const xgQuat* q);  // xggldMatFromQuat
void xgMatrixToQuat(xgQuat* q, const xgMatrix* m);  // xggldMatToQuat

// Angle conversions. Integer forms use xgSinCos of each angle >> 1.
void xgAnglesToQuat(xgQuat* q, const xgAngle3* angles);  // XYZ: qz qy qx
void xgAngles3ToQuat(xgQuat* q, int32_t ax, int32_t ay, int32_t az);
void xgAnglesToQuatZXY(xgQuat* q, const xgAngle3* angles);  // ZXY: qy qx qz
void xgAngles3ToQuatZXY(xgQuat* q, int32_t ax, int32_t ay, int32_t az);
// Radians (x, y, z of the vector); half angles (int)(angle x 0.5 x 10430.378).
void xgAnglesfToQuat(xgQuat* q, const xgVec3* radians);
void xgAnglesfToQuatZXY(xgQuat* q, const xgVec3* radians);
// XYZ from the C library's sine and cosine of angle x 0.5 (no integer step).
void xgAnglesfToQuatPrecise(xgQuat* q, const xgVec3* radians);
// Radians for the XYZ order (inverts xgMatrixRotateXYZ), multiples of one unit.
void xgMatrixToAngles(xgVec3* v, const xgMatrix* m);
// Radians for the ZXY order (inverts xgMatrixRotateZXY).
void xgMatrixToAnglesZXY(xgVec3* v, const xgMatrix* m);
// Extraction with any axis order; v := (theta0, theta1, theta2).
void xgMatrixToAnglesOrder(xgVec3* v, const xgMatrix* m, const xgAngleOrder* order);
// Integer angles through the matrix of q; fourth word := 0.
void xgQuatToAngles(xgAngle3* angles, const xgQuat* q);
void xgQuatToAnglesZXY(xgAngle3* angles, const xgQuat* q);

// Memory and byte order.
void xgMemCopy(void* dst, const void* src, size_t bytes);
void xgMemZero(void* dst, size_t bytes);
void xgMemCopy16(void* dst, const void* src, size_t n);  // n 16-byte records
void xgMemZero16(void* dst, size_t n);
void xgMemCopy4(void* dst, const void* src, size_t n);  // n 32-bit words
void xgMemZero4(void* dst, size_t n);
uint32_t xgSwap32(uint32_t* out, uint32_t in);  // stores and returns the byte-reversed word
uint16_t xgSwap16(uint16_t* out, uint16_t in);
// Entry points without work (the core's error reporter does nothing).
void xgMathStub1();
void xgMathStub2();

// Per-node matrix edit record: a code and a matrix payload.
struct xgNodeMatrixEditRecord {
    int32_t code;
    float matrix[16];
};

// Slot that receives node 0's matrix before its edit (set by object
// evaluation around each evaluation; null: not captured).
void xgSetNodeMatrixEditTarget(xgMatrix* target);
xgMatrix* xgGetNodeMatrixEditTarget();

// The per-node callback of object evaluation. For node 0, m is first copied
// into the edit target. Then, with an edit record, m changes by its code:
// 0 m := m P; 1 m := P; 2 translation := P's, element 15 := 1; 3 elements
// 0-11 := P's; 4 elements 12-15 := 0, 0, 0, 1; 5 elements 0-11 := identity;
// 6 to 11 clear translation (x, y), (y, z), (x, z), x, y or z with element
// 15 := 1; other codes nothing.
void xgNodeMatrixEdit(int32_t node, xgMatrix* m, const xgNodeMatrixEditRecord* edit);
