#pragma once

#include <cstdint>

// The GL back end's mathematics: octant sine and cosine of the 65536-unit
// angle, affine 4x4 matrices, projections, a matrix stack record,
// quaternions and packed 3-float vectors.
//
// Conventions: a matrix is 16 floats, column-major (element 4c + r is row r
// of column c), translation in elements 12-14, points transformed as
// M (p, 1); composing operations post-multiply (dst = src X, so X acts first
// on points) and write row 3 as (0, 0, 0, 1) unless stated. Vectors are
// three packed floats (x, y, z), quaternions four (x, y, z, w) with w the
// scalar part, products are Hamilton products. Destinations may alias
// operands. Every decimal constant is the nearest single-precision float.
// Main thread only; the only global read is the field-of-view scale.

// Sine and cosine by the octant polynomials (|error| < 4e-5 over the turn).
// Only the low 16 bits of a are used.
void xggldSinCos(int32_t a, float* sinOut, float* cosOut);
float xggldSin(int32_t a);
float xggldCos(int32_t a);  // xggldSin(a + 16384)
// sqrtf(x) for x >= 0, -sqrt(-x) for x < 0.
float xggldSqrtSigned(float x);
// 1 / sqrt(x) in double, rounded to float.
float xggldRsqrt(float x);

// Field-of-view scale multiplied into the perspective's tan(fov / 2)
// (1.0 until set).
void xggldFovScaleSet(float scale);
float xggldFovScaleGet();

// Matrix construction (dst receives a whole matrix).
void xggldMatIdentity(float* dst);
void xggldMatRotationX(float* dst, int32_t a);  // columns (1,0,0) (0,c,s) (0,-s,c)
void xggldMatRotationY(float* dst, int32_t a);  // columns (c,0,-s) (0,1,0) (s,0,c)
void xggldMatRotationZ(float* dst, int32_t a);  // columns (c,s,0) (-s,c,0) (0,0,1)
void xggldMatRotationXSinCos(float* dst, float s, float c);
void xggldMatRotationYSinCos(float* dst, float s, float c);
void xggldMatRotationZSinCos(float* dst, float s, float c);
void xggldMatRotationXYZ(float* dst, int32_t ax, int32_t ay, int32_t az);  // Rz Ry Rx
void xggldMatRotationXZY(float* dst, int32_t ax, int32_t ay, int32_t az);  // Ry Rz Rx
void xggldMatRotationZXY(float* dst, int32_t ax, int32_t ay, int32_t az);  // Ry Rx Rz
// Rotation by a about the axis (x, y, z), normalised first (a zero axis
// leaves cos a on the diagonal and zeros elsewhere, no NaN).
void xggldMatRotationAxis(float* dst, float x, float y, float z, int32_t a);
void xggldMatScaling(float* dst, float x, float y, float z);
void xggldMatTranslation(float* dst, float x, float y, float z);
// The rotation matrix of q (not normalised first), translation 0.
void xggldMatFromQuat(float* dst, const float* q);
// Perspective for the full vertical field of view fov (integer angle):
// eye depth -near maps to normalised depth -1 and -far to 0.
void xggldMatPerspective(float* dst, int32_t fov, float aspect, float nearZ, float farZ);
// Orthographic projection, single precision; depth -near to -1, -far to 0.
void xggldMatOrtho(float* dst, float left, float right, float bottom, float top, float nearZ, float farZ);

// Matrix operations.
void xggldMatCopy(float* dst, const float* src);
// dst := a b as affine matrices (row 3 of the inputs not read).
void xggldMatMultiply(float* dst, const float* a, const float* b);
// dst := src R(a). Angle 0 copies (nothing in place). In place, row 3 is
// left as it was; otherwise the untouched column and the translation are
// copied and row 3 set to (0, 0, 0, 1).
void xggldMatRotateX(float* dst, const float* src, int32_t a);
void xggldMatRotateY(float* dst, const float* src, int32_t a);
void xggldMatRotateZ(float* dst, const float* src, int32_t a);
void xggldMatRotateXSinCos(float* dst, const float* src, float s, float c);
void xggldMatRotateYSinCos(float* dst, const float* src, float s, float c);
void xggldMatRotateZSinCos(float* dst, const float* src, float s, float c);
void xggldMatRotateXYZ(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az);  // src Rz Ry Rx
void xggldMatRotateXZY(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az);  // src Ry Rz Rx
void xggldMatRotateZXY(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az);  // src Ry Rx Rz
// dst := src xggldMatRotationAxis(x, y, z, a), src's translation kept.
void xggldMatRotateAxis(float* dst, const float* src, float x, float y, float z, int32_t a);
// dst := src xggldMatFromQuat(q), src's translation kept.
void xggldMatMultiplyQuat(float* dst, const float* src, const float* q);
// Columns 0-2 scaled by x, y, z; elements 3, 7, 11 := 0; when dst != src the
// translation is copied and element 15 := 1.
void xggldMatScale(float* dst, const float* src, float x, float y, float z);
// dst := src T(x, y, z); when dst != src the 3x3 part is copied and
// elements 3, 7, 11 := 0; element 15 := 1.
void xggldMatTranslate(float* dst, const float* src, float x, float y, float z);
void xggldMatSetTranslation(float* m, const float* p);
void xggldMatGetTranslation(float* v, const float* m);
void xggldMatTransformPoint(float* dst, const float* m, const float* p);   // m3x3 p + t
void xggldMatTransformVector(float* dst, const float* m, const float* v);  // m3x3 v
// Affine inverse by cofactors. A zero (or NaN) determinant gives a zero
// matrix and the result 0; otherwise 1.
int xggldMatInverse(float* dst, const float* src);
// Inverse of rotation plus translation: transpose, translation -(R^T t).
void xggldMatInverseOrtho(float* dst, const float* src);
// dst3x3 := transpose of src3x3, translation 0.
void xggldMatTransposeRotation(float* dst, const float* src);
// dst := p m for a projection p with only elements 0, 5, 10, 11 and 12-15
// non-zero and an affine m.
void xggldMatMultiplyProjection(float* dst, const float* p, const float* m);
// dst := T(x, y, z) m; row 3 copied when dst != m.
void xggldMatPreTranslate(float* dst, float x, float y, float z, const float* m);
// dst := S(x, y, z) m; row 3 copied when dst != m.
void xggldMatPreScale(float* dst, float x, float y, float z, const float* m);

// Matrix stack over caller-owned matrices (capacity + 1 of them, 16 floats
// each); the record does not own the buffer.
struct xggldMatrixStack {
    uint32_t capacity;  // pushes allowed above the bottom entry
    uint32_t depth;     // 0 at the bottom
    float* buffer;
    float* top;  // buffer + 16 depth
};

void xggldMatrixStackInit(xggldMatrixStack* stack, float* buffer, uint32_t capacity);  // top := identity
void xggldMatrixStackReset(xggldMatrixStack* stack);                                   // depth 0, identity
float* xggldMatrixStackTop(xggldMatrixStack* stack);
void xggldMatrixStackLoad(xggldMatrixStack* stack, const float* m);
// Full stack: nothing. Otherwise the next slot := m (null: a copy of the top).
void xggldMatrixStackPush(xggldMatrixStack* stack, const float* m);
// Steps back one matrix when depth > 0; returns the new depth.
uint32_t xggldMatrixStackPop(xggldMatrixStack* stack);

// Quaternions.
void xggldQuatIdentity(float* q);
void xggldQuatCopy(float* dst, const float* src);
void xggldQuatMultiply(float* dst, const float* a, const float* b);  // a (x) b
// Conjugate over the squared norm; zero (or NaN) norm gives zero and 0.
int xggldQuatInverse(float* dst, const float* q);
// q xggldRsqrt(norm^2); a zero norm gives zero and 0.
int xggldQuatNormalize(float* dst, const float* q);
// Axis normalised (zero axis: zero vector part), s, c := sincos(a >> 1).
void xggldQuatFromAxisAngle(float* dst, float x, float y, float z, int32_t a);
void xggldQuatFromAnglesXYZ(float* dst, int32_t ax, int32_t ay, int32_t az);  // qz qy qx
void xggldQuatFromAnglesXZY(float* dst, int32_t ax, int32_t ay, int32_t az);  // qy qz qx
void xggldQuatFromAnglesZXY(float* dst, int32_t ax, int32_t ay, int32_t az);  // qy qx qz
void xggldMatToQuat(float* q, const float* m);
// Linear interpolation on the near side (sign by a . b), then normalised.
void xggldQuatNlerp(float* dst, const float* a, const float* b, float t);
// Approximate spherical interpolation without trigonometry: a at t = 0,
// sign(a . b) b at t = 1, unit results for unit inputs.
void xggldQuatSlerp(float* dst, const float* a, const float* b, float t);
// Spherical interpolation through the angle (|a . b| <= 0.98), else linear
// weights; neither sign correction nor normalisation.
void xggldQuatSlerpExact(float* dst, const float* a, const float* b, float t);
void xggldQuatLog(float* dst, const float* q);
void xggldQuatExp(float* dst, const float* q);
// q (x) exp(-0.25 (log(q^-1 prev) + log(q^-1 next))).
void xggldQuatSquadControl(float* dst, const float* prev, const float* q, const float* next);
// slerp(slerp(q0, q1, t), slerp(s0, s1, t), 2t(1 - t)).
void xggldQuatSquad(float* dst, const float* q0, const float* s0, const float* s1, const float* q1, float t);

// Packed 3-float vectors.
void xggldVecSet(float* v, float x, float y, float z);
void xggldVecCopy(float* dst, const float* src);
void xggldVec4Copy(float* dst, const float* src);
void xggldVecAdd(float* dst, const float* a, const float* b);
void xggldVecSub(float* dst, const float* a, const float* b);  // a - b
void xggldVecScale(float* dst, const float* v, float s);
void xggldVecMadd(float* dst, const float* a, const float* b, float s);  // a + b s
void xggldVecCross(float* dst, const float* a, const float* b);
float xggldVecDot(const float* a, const float* b);
float xggldVecLengthSq(const float* v);
float xggldVecLength(const float* v);  // xggldSqrtSigned(length^2)
float xggldVecDistance(const float* a, const float* b);
float xggldVecDistanceSq(const float* a, const float* b);  // accumulated in double
// Zero (or NaN) length gives (0, 0, 0) and 0; otherwise v xggldRsqrt(len^2), 1.
int xggldVecNormalize(float* dst, const float* v);
