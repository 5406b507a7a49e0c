/*
 * Supplies the matrix, quaternion, vector and matrix-stack arithmetic, on plain float arrays and
 * with integer angles of 65536 units a turn. Matrices are column-major: element (row r, column c)
 * sits at 4c + r, translation at 12 to 14, and points are column vectors on the right. Angles pass
 * through one octant reduction and two short polynomials, whose sine and cosine feed the matrix
 * builders and the quaternion factors. The Rotate, Scale and Translate calls multiply on the right
 * of the source, so the operation added last reaches a point first, while the Pre calls multiply
 * on the left. The one piece of global state is the field-of-view scale, read when a perspective
 * matrix is built.
 */
#include "graphics/xgld_math.h"

#include <cmath>
#include <cstring>

#include "graphics/xg_math.h"

namespace {

// 2 pi / 65536; the next constant is its reciprocal, and the two must change together with the
// octant tables.
constexpr float kUnit = 9.58738e-5f;  // radians per angle unit
constexpr float kUnitsPerRadian = 10430.378f;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Factor on the tangent of the half field of view. Changing it affects perspective matrices built
// afterwards, not those already made.
float g_FovScale = 1.0f;

// The octant reduction: x within [-pi/4, pi/4] and the octant number.
float Reduce(int32_t a, uint32_t* octant) {
    // Keeping the low 16 bits wraps whole turns and negative angles alike: -1 becomes 65535,
    // octant 7, and reduces to -1 unit from 65536.
    uint32_t u = static_cast<uint32_t>(a) & 0xFFFFu;
    uint32_t o = (u >> 13) & 7u;
    // Nearest multiple of a quarter turn for each octant. Angle 24576 (135 degrees) is octant 3,
    // base 32768, so x is -8192 units or -pi/4.
    static const int32_t kBase[8] = {0, 16384, 16384, 32768, 32768, 49152, 49152, 65536};
    *octant = o;
    return static_cast<float>(static_cast<int32_t>(u) - kBase[o]) * kUnit;
}

// Taylor terms up to x^5, accurate enough only because Reduce keeps x within an eighth of a turn
// of zero.
float PolySin(float x) {
    float x2 = x * x;
    return x * (1.0f + x2 * (-0.16666667f - (-0.008333334f) * x2));
}

float PolyCos(float x) {
    float x2 = x * x;
    return 1.0f + x2 * (-0.5f + x2 * (0.041666668f + x2 * (-0.0013888889f)));
}

// Writes the bottom row 0, 0, 0, 1 of an affine matrix, which in column-major order is every
// fourth element.
void SetRow3(float* m) {
    m[3] = 0.0f;
    m[7] = 0.0f;
    m[11] = 0.0f;
    m[15] = 1.0f;
}

// dst3x3 := src3x3 r3x3 with src's translation kept (r given as a whole matrix).
void MultiplyRotation(float* dst, const float* src, const float* r) {
    // The source is copied first so that dst may be the same matrix. r is read while dst is
    // written, so it must be separate storage; the callers pass a local array.
    float a[16];
    std::memcpy(a, src, sizeof(a));
    for (int c = 0; c < 3; ++c) {
        float b0 = r[4 * c], b1 = r[4 * c + 1], b2 = r[4 * c + 2];
        for (int row = 0; row < 3; ++row) dst[4 * c + row] = a[row] * b0 + a[4 + row] * b1 + a[8 + row] * b2;
    }
    dst[12] = a[12];
    dst[13] = a[13];
    dst[14] = a[14];
    SetRow3(dst);
}

// Rotation of two columns i and j (rows 0-2): col_i' = c col_i + s col_j,
// col_j' = -s col_i + c col_j; k is the untouched column.
void RotateColumns(float* dst, const float* src, int i, int j, int k, float s, float c) {
    // Both old values are read before either is written, which lets the rotation run in place. In
    // place, the third column, the translation and the bottom row already hold their values and
    // are left alone.
    for (int r = 0; r < 3; ++r) {
        float vi = src[4 * i + r];
        float vj = src[4 * j + r];
        dst[4 * i + r] = c * vi + s * vj;
        dst[4 * j + r] = -s * vi + c * vj;
    }
    if (dst != src) {
        for (int r = 0; r < 3; ++r) {
            dst[4 * k + r] = src[4 * k + r];
            dst[12 + r] = src[12 + r];
        }
        SetRow3(dst);
    }
}

// The pair (i, j) must follow the cyclic order (1,2), (2,0) or (0,1) for X, Y and Z; swapping the
// two reverses the direction of rotation.
void RotationFromSinCos(float* dst, int i, int j, float s, float c) {
    xggldMatIdentity(dst);
    dst[4 * i + i] = c;
    dst[4 * i + j] = s;
    dst[4 * j + i] = -s;
    dst[4 * j + j] = c;
}

// Unit quaternion for a turn about one axis, built from half the angle. A full turn of 65536
// halves to 32768 and gives w = -1, the same rotation as the identity with the opposite sign.
void AxisFactor(float* q, int axis, int32_t a) {
    float s, c;
    xggldSinCos(a >> 1, &s, &c);
    q[0] = 0.0f;
    q[1] = 0.0f;
    q[2] = 0.0f;
    q[axis] = s;
    q[3] = c;
}

// dst := f0 (x) f1 (x) f2, each factor about one axis.
void QuatFromThree(float* dst, int axis0, int32_t a0, int axis1, int32_t a1, int axis2, int32_t a2) {
    float q0[4], q1[4], q2[4];
    AxisFactor(q0, axis0, a0);
    AxisFactor(q1, axis1, a1);
    AxisFactor(q2, axis2, a2);
    float t[4];
    xggldQuatMultiply(t, q0, q1);
    xggldQuatMultiply(dst, t, q2);
}

// acos in double, scaled in double, truncated toward zero (NaN gives 0).
int32_t AcosAngle(float d) {
    // A cosine pushed just past 1 by rounding makes acos return NaN, which becomes angle 0.
    // Truncation also shows at d = 0, which gives 16383 rather than 16384.
    double v = std::acos(static_cast<double>(d)) * static_cast<double>(kUnitsPerRadian);
    return std::isnan(v) ? 0 : static_cast<int32_t>(v);
}

float Dot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// Each component is read before it is written, so dst may be a or b.
void Combine(float* dst, const float* a, float w1, const float* b, float w2) {
    for (int i = 0; i < 4; ++i) dst[i] = a[i] * w1 + b[i] * w2;
}

}  // namespace

void xggldSinCos(int32_t a, float* sinOut, float* cosOut) {
    uint32_t o;
    float x = Reduce(a, &o);
    float s = PolySin(x);
    float c = PolyCos(x);
    // The octants pair up around the quarter-turn bases, and the result follows from shifting by
    // that base: around 16384, sin(pi/2 + x) = cos x and cos(pi/2 + x) = -sin x. For 24576, x =
    // -pi/4 in case 3 gives sine 0.707 and cosine -0.707.
    switch (o) {
        case 0:
        case 7:
            *sinOut = s;
            *cosOut = c;
            break;
        case 1:
        case 2:
            *sinOut = c;
            *cosOut = -s;
            break;
        case 3:
        case 4:
            *sinOut = -s;
            *cosOut = -c;
            break;
        default:
            *sinOut = -c;
            *cosOut = s;
            break;
    }
}

float xggldSin(int32_t a) {
    uint32_t o;
    float x = Reduce(a, &o);
    switch (o) {
        case 0:
        case 7:
            return PolySin(x);
        case 1:
        case 2:
            return PolyCos(x);
        case 3:
        case 4:
            return -PolySin(x);
        default:
            return -PolyCos(x);
    }
}

// Cosine is the sine a quarter turn further on. The sum is unsigned because signed overflow near
// the top of the range would be undefined, and wrapping does not disturb the low 16 bits Reduce
// uses.
float xggldCos(int32_t a) { return xggldSin(static_cast<int32_t>(static_cast<uint32_t>(a) + 16384u)); }

// Negative input gives the negated root of its magnitude, so -4 gives -2 and a slightly negative
// rounding result does not turn into NaN.
float xggldSqrtSigned(float x) {
    if (x >= 0.0f) return sqrtf(x);
    return static_cast<float>(-std::sqrt(-static_cast<double>(x)));
}

// Zero gives infinity and a negative value NaN, so the normalizing functions test for zero length
// before calling.
float xggldRsqrt(float x) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(x))); }

void xggldFovScaleSet(float scale) { g_FovScale = scale; }
float xggldFovScaleGet() { return g_FovScale; }

void xggldMatIdentity(float* dst) { std::memcpy(dst, kIdentity, sizeof(kIdentity)); }

void xggldMatRotationXSinCos(float* dst, float s, float c) { RotationFromSinCos(dst, 1, 2, s, c); }
void xggldMatRotationYSinCos(float* dst, float s, float c) { RotationFromSinCos(dst, 2, 0, s, c); }
void xggldMatRotationZSinCos(float* dst, float s, float c) { RotationFromSinCos(dst, 0, 1, s, c); }

void xggldMatRotationX(float* dst, int32_t a) {
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotationXSinCos(dst, s, c);
}

void xggldMatRotationY(float* dst, int32_t a) {
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotationYSinCos(dst, s, c);
}

void xggldMatRotationZ(float* dst, int32_t a) {
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotationZSinCos(dst, s, c);
}

void xggldMatRotationXYZ(float* dst, int32_t ax, int32_t ay, int32_t az) {
    xggldMatIdentity(dst);
    xggldMatRotateXYZ(dst, dst, ax, ay, az);
}

void xggldMatRotationXZY(float* dst, int32_t ax, int32_t ay, int32_t az) {
    xggldMatIdentity(dst);
    xggldMatRotateXZY(dst, dst, ax, ay, az);
}

void xggldMatRotationZXY(float* dst, int32_t ax, int32_t ay, int32_t az) {
    xggldMatIdentity(dst);
    xggldMatRotateZXY(dst, dst, ax, ay, az);
}

void xggldMatRotationAxis(float* dst, float x, float y, float z, int32_t a) {
    float axis[3] = {x, y, z};
    // Normalizing comes first because the formula below holds for a unit axis. A zero axis stays
    // zero, which leaves the cosine on the diagonal and zeros elsewhere in the 3x3 part.
    xggldVecNormalize(axis, axis);
    x = axis[0];
    y = axis[1];
    z = axis[2];
    float s, c;
    xggldSinCos(a, &s, &c);
    float k = 1.0f - c;
    dst[0] = x * x * k + c;
    dst[1] = x * y * k + z * s;
    dst[2] = x * z * k - y * s;
    dst[4] = x * y * k - z * s;
    dst[5] = y * y * k + c;
    dst[6] = y * z * k + x * s;
    dst[8] = x * z * k + y * s;
    dst[9] = y * z * k - x * s;
    dst[10] = z * z * k + c;
    dst[12] = 0.0f;
    dst[13] = 0.0f;
    dst[14] = 0.0f;
    SetRow3(dst);
}

void xggldMatScaling(float* dst, float x, float y, float z) {
    xggldMatIdentity(dst);
    dst[0] = x;
    dst[5] = y;
    dst[10] = z;
}

void xggldMatTranslation(float* dst, float x, float y, float z) {
    xggldMatIdentity(dst);
    dst[12] = x;
    dst[13] = y;
    dst[14] = z;
}

// Expects a unit quaternion. No normalization is done, so one of length L yields the rotation
// scaled by L squared.
void xggldMatFromQuat(float* dst, const float* q) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    dst[0] = x * x - y * y - z * z + w * w;
    dst[1] = 2.0f * (x * y + z * w);
    dst[2] = 2.0f * (x * z - y * w);
    dst[4] = 2.0f * (x * y - z * w);
    dst[5] = w * w - x * x + y * y - z * z;
    dst[6] = 2.0f * (y * z + x * w);
    dst[8] = 2.0f * (x * z + y * w);
    dst[9] = 2.0f * (y * z - x * w);
    dst[10] = w * w - x * x - y * y + z * z;
    dst[12] = 0.0f;
    dst[13] = 0.0f;
    dst[14] = 0.0f;
    SetRow3(dst);
}

void xggldMatPerspective(float* dst, int32_t fov, float aspect, float nearZ, float farZ) {
    // The half angle's tangent is scaled before inversion, so a scale above 1 widens the view.
    // Aspect divides only the x term and is thus width over height.
    float t = tanf(static_cast<float>(fov >> 1) * kUnit) * g_FovScale;
    double g = 1.0 / static_cast<double>(t);
    double n = nearZ;
    double f = farZ;
    std::memset(dst, 0, 16 * sizeof(float));
    dst[0] = static_cast<float>(g / static_cast<double>(aspect));
    dst[5] = static_cast<float>(g);
    // Maps view depth -near to -1 and -far to 0 after the divide by w = -z. With near 1 and far
    // 101, z = -1 gives 0.01 - 1.01 = -1 over w 1, and z = -101 gives 1.01 - 1.01 = 0.
    dst[10] = static_cast<float>(-n / (f - n));
    dst[11] = -1.0f;
    dst[14] = static_cast<float>(-f * n / (f - n));
}

void xggldMatOrtho(float* dst, float left, float right, float bottom, float top, float nearZ, float farZ) {
    std::memset(dst, 0, 16 * sizeof(float));
    dst[0] = 2.0f / (right - left);
    dst[12] = -(left + right) / (right - left);
    dst[5] = 2.0f / (top - bottom);
    dst[13] = -(bottom + top) / (top - bottom);
    // Uses the same depth range as the perspective matrix, -1 at the near plane and 0 at the far
    // plane, but linear in z because w stays 1.
    dst[10] = -1.0f / (farZ - nearZ);
    dst[14] = -farZ / (farZ - nearZ);
    dst[15] = 1.0f;
}

void xggldMatCopy(float* dst, const float* src) {
    if (dst != src) std::memmove(dst, src, 16 * sizeof(float));
}

// Product a b for affine matrices: the bottom rows of both are taken as 0, 0, 0, 1 and not read. A
// projection on the left needs xggldMatMultiplyProjection instead.
void xggldMatMultiply(float* dst, const float* a, const float* b) {
    float m[12];
    for (int i = 0; i < 3; ++i) {
        m[4 * i] = a[4 * i];
        m[4 * i + 1] = a[4 * i + 1];
        m[4 * i + 2] = a[4 * i + 2];
    }
    // The needed parts of a are saved up front and each column of b is read before that column of
    // dst is written, so dst may be a or b.
    float t0 = a[12], t1 = a[13], t2 = a[14];
    for (int c = 0; c < 4; ++c) {
        float b0 = b[4 * c], b1 = b[4 * c + 1], b2 = b[4 * c + 2];
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = m[r] * b0 + m[4 + r] * b1 + m[8 + r] * b2;
    }
    // The loop has rotated b's translation by a; adding a's own translation completes the fourth
    // column.
    dst[12] += t0;
    dst[13] += t1;
    dst[14] += t2;
    SetRow3(dst);
}

void xggldMatRotateXSinCos(float* dst, const float* src, float s, float c) { RotateColumns(dst, src, 1, 2, 0, s, c); }
void xggldMatRotateYSinCos(float* dst, const float* src, float s, float c) { RotateColumns(dst, src, 2, 0, 1, s, c); }
void xggldMatRotateZSinCos(float* dst, const float* src, float s, float c) { RotateColumns(dst, src, 0, 1, 2, s, c); }

void xggldMatRotateX(float* dst, const float* src, int32_t a) {
    // Angle 0 skips the trigonometry and copies the whole matrix, bottom row included. Only
    // exactly 0 takes this path; a full turn of 65536 goes through the rotation with s = 0 and c =
    // 1.
    if (a == 0) return xggldMatCopy(dst, src);
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotateXSinCos(dst, src, s, c);
}

void xggldMatRotateY(float* dst, const float* src, int32_t a) {
    if (a == 0) return xggldMatCopy(dst, src);
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotateYSinCos(dst, src, s, c);
}

void xggldMatRotateZ(float* dst, const float* src, int32_t a) {
    if (a == 0) return xggldMatCopy(dst, src);
    float s, c;
    xggldSinCos(a, &s, &c);
    xggldMatRotateZSinCos(dst, src, s, c);
}

namespace {

using RotateFn = void (*)(float*, const float*, int32_t);

// The first rotation runs from src (a copy when its angle is 0 and dst !=
// src); the others in place and only for non-zero angles.
void RotateThree(float* dst, const float* src, RotateFn f0, int32_t a0, RotateFn f1, int32_t a1, RotateFn f2,
                 int32_t a2) {
    // With a zero first angle and separate matrices the call is still needed, since it is what
    // fills dst; the later steps read dst alone.
    if (a0 != 0 || dst != src) f0(dst, src, a0);
    if (a1 != 0) f1(dst, dst, a1);
    if (a2 != 0) f2(dst, dst, a2);
}

}  // namespace

// The letters give the order in which a point meets the rotations. Since each step multiplies on
// the right, Z is applied to the matrix first and X last. The quaternion builders with the same
// suffix keep the same order.
void xggldMatRotateXYZ(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az) {
    RotateThree(dst, src, xggldMatRotateZ, az, xggldMatRotateY, ay, xggldMatRotateX, ax);
}

void xggldMatRotateXZY(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az) {
    RotateThree(dst, src, xggldMatRotateY, ay, xggldMatRotateZ, az, xggldMatRotateX, ax);
}

void xggldMatRotateZXY(float* dst, const float* src, int32_t ax, int32_t ay, int32_t az) {
    RotateThree(dst, src, xggldMatRotateY, ay, xggldMatRotateX, ax, xggldMatRotateZ, az);
}

void xggldMatRotateAxis(float* dst, const float* src, float x, float y, float z, int32_t a) {
    float r[16];
    xggldMatRotationAxis(r, x, y, z, a);
    MultiplyRotation(dst, src, r);
}

void xggldMatMultiplyQuat(float* dst, const float* src, const float* q) {
    float r[16];
    xggldMatFromQuat(r, q);
    MultiplyRotation(dst, src, r);
}

// Scales the three axis columns, so the scale acts on a point before the source's rotation and the
// translation is unaffected.
void xggldMatScale(float* dst, const float* src, float x, float y, float z) {
    const float f[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        dst[4 * c] = src[4 * c] * f[c];
        dst[4 * c + 1] = src[4 * c + 1] * f[c];
        dst[4 * c + 2] = src[4 * c + 2] * f[c];
        dst[4 * c + 3] = 0.0f;
    }
    if (dst != src) {
        dst[12] = src[12];
        dst[13] = src[13];
        dst[14] = src[14];
        dst[15] = 1.0f;
    }
}

void xggldMatTranslate(float* dst, const float* src, float x, float y, float z) {
    float t[3];
    // The new translation is the source's image of the point (x, y, z), so the offset is measured
    // along the source's own axes. xggldMatPreTranslate moves along the outer axes instead.
    for (int r = 0; r < 3; ++r) t[r] = src[r] * x + src[4 + r] * y + src[8 + r] * z + src[12 + r];
    if (dst != src) {
        for (int c = 0; c < 3; ++c) {
            dst[4 * c] = src[4 * c];
            dst[4 * c + 1] = src[4 * c + 1];
            dst[4 * c + 2] = src[4 * c + 2];
            dst[4 * c + 3] = 0.0f;
        }
    }
    dst[12] = t[0];
    dst[13] = t[1];
    dst[14] = t[2];
    dst[15] = 1.0f;
}

void xggldMatSetTranslation(float* m, const float* p) {
    m[12] = p[0];
    m[13] = p[1];
    m[14] = p[2];
}

void xggldMatGetTranslation(float* v, const float* m) {
    v[0] = m[12];
    v[1] = m[13];
    v[2] = m[14];
}

void xggldMatTransformPoint(float* dst, const float* m, const float* p) {
    // Saving the input first allows dst and p to be the same array. The bottom row is not used and
    // there is no divide by w.
    float x = p[0], y = p[1], z = p[2];
    for (int r = 0; r < 3; ++r) dst[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

// Leaves the translation out, as suits directions. Under non-uniform scale this is not the
// transform for surface normals.
void xggldMatTransformVector(float* dst, const float* m, const float* v) {
    float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r) dst[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z;
}

// Inverts an affine matrix with any invertible 3x3 part. Returns 1, or 0 with dst zeroed when the
// determinant is exactly zero or NaN; a nearly singular matrix still goes through with large
// values.
int xggldMatInverse(float* dst, const float* src) {
    float m[16];
    std::memcpy(m, src, sizeof(m));
    // Cofactors of the 3x3 part (row r, column c of A is m[4c + r]).
    float c00 = m[5] * m[10] - m[9] * m[6];
    float c01 = m[9] * m[2] - m[1] * m[10];
    float c02 = m[1] * m[6] - m[5] * m[2];
    float d = m[0] * c00 + m[4] * c01 + m[8] * c02;
    if (d == 0.0f || std::isnan(d)) {
        std::memset(dst, 0, 16 * sizeof(float));
        return 0;
    }
    float k = 1.0f / d;
    // inverse(A)[r][c] = cofactor(c, r) / d.
    dst[0] = c00 * k;
    dst[1] = c01 * k;
    dst[2] = c02 * k;
    dst[4] = (m[8] * m[6] - m[4] * m[10]) * k;
    dst[5] = (m[0] * m[10] - m[8] * m[2]) * k;
    dst[6] = (m[4] * m[2] - m[0] * m[6]) * k;
    dst[8] = (m[4] * m[9] - m[8] * m[5]) * k;
    dst[9] = (m[8] * m[1] - m[0] * m[9]) * k;
    dst[10] = (m[0] * m[5] - m[4] * m[1]) * k;
    // The inverse translation is the old one negated and carried through the inverted 3x3 part. A
    // scale of 2 with translation 6 inverts to scale 0.5 with translation -3.
    for (int r = 0; r < 3; ++r) dst[12 + r] = -(dst[r] * m[12] + dst[4 + r] * m[13] + dst[8 + r] * m[14]);
    SetRow3(dst);
    return 1;
}

// Takes the transpose as the inverse, which holds only when the 3x3 columns are of unit length and
// perpendicular. A uniform scale of 2 would stay 2 instead of becoming 0.5; such matrices need
// xggldMatInverse.
void xggldMatInverseOrtho(float* dst, const float* src) {
    float m[16];
    std::memcpy(m, src, sizeof(m));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = m[4 * r + c];
    for (int r = 0; r < 3; ++r) dst[12 + r] = -(dst[r] * m[12] + dst[4 + r] * m[13] + dst[8 + r] * m[14]);
    SetRow3(dst);
}

void xggldMatTransposeRotation(float* dst, const float* src) {
    float m[16];
    std::memcpy(m, src, sizeof(m));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = m[4 * r + c];
    dst[12] = 0.0f;
    dst[13] = 0.0f;
    dst[14] = 0.0f;
    SetRow3(dst);
}

// Product p m reading just the diagonal, fourth column and element 11 of p, as the perspective and
// orthographic builders fill them; other terms, such as off-centre ones in column 2, are ignored.
// m must be affine.
void xggldMatMultiplyProjection(float* dst, const float* p, const float* m) {
    float a[16], b[16];
    std::memcpy(a, p, sizeof(a));
    std::memcpy(b, m, sizeof(b));
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = a[5 * r] * b[4 * c + r];
        dst[4 * c + 3] = a[11] * b[4 * c + 2];
    }
    for (int r = 0; r < 3; ++r) dst[12 + r] = a[12 + r] + a[5 * r] * b[12 + r];
    // Perspective has elements 15 and 11 at 0 and -1, giving w = -z; orthographic has 1 and 0,
    // giving w = 1.
    dst[15] = a[15] + a[11] * b[14];
}

// Adds the offset times the bottom row to the upper rows, so it also works on a projection matrix:
// there the shift is multiplied by w and survives the divide as a constant offset. dst may be m.
void xggldMatPreTranslate(float* dst, float x, float y, float z, const float* m) {
    for (int c = 0; c < 4; ++c) {
        float w = m[4 * c + 3];
        dst[4 * c] = m[4 * c] + x * w;
        dst[4 * c + 1] = m[4 * c + 1] + y * w;
        dst[4 * c + 2] = m[4 * c + 2] + z * w;
        dst[4 * c + 3] = w;
    }
}

void xggldMatPreScale(float* dst, float x, float y, float z, const float* m) {
    for (int c = 0; c < 4; ++c) {
        dst[4 * c] = m[4 * c] * x;
        dst[4 * c + 1] = m[4 * c + 1] * y;
        dst[4 * c + 2] = m[4 * c + 2] * z;
        dst[4 * c + 3] = m[4 * c + 3];
    }
}

// The buffer stays the caller's and must hold capacity + 1 matrices, because the bottom level is
// not counted in depth. With capacity 1, one push writes floats 16 to 31.
void xggldMatrixStackInit(xggldMatrixStack* stack, float* buffer, uint32_t capacity) {
    stack->capacity = capacity;
    stack->buffer = buffer;
    xggldMatrixStackReset(stack);
}

void xggldMatrixStackReset(xggldMatrixStack* stack) {
    stack->depth = 0;
    stack->top = stack->buffer;
    xggldMatIdentity(stack->top);
}

float* xggldMatrixStackTop(xggldMatrixStack* stack) { return stack->top; }

void xggldMatrixStackLoad(xggldMatrixStack* stack, const float* m) { xggldMatCopy(stack->top, m); }

void xggldMatrixStackPush(xggldMatrixStack* stack, const float* m) {
    // A push on a full stack is dropped without a signal, so a pop paired with it would remove an
    // earlier level.
    if (stack->depth >= stack->capacity) return;
    float* next = stack->top + 16;
    // A null matrix duplicates the current top, the usual way to save it before changing it.
    xggldMatCopy(next, m != nullptr ? m : stack->top);
    stack->top = next;
    ++stack->depth;
}

// Returns the depth after popping. At depth 0 nothing moves, so the bottom matrix remains usable.
uint32_t xggldMatrixStackPop(xggldMatrixStack* stack) {
    if (stack->depth > 0) {
        stack->top -= 16;
        --stack->depth;
    }
    return stack->depth;
}

void xggldQuatIdentity(float* q) {
    q[0] = 0.0f;
    q[1] = 0.0f;
    q[2] = 0.0f;
    q[3] = 1.0f;
}

void xggldQuatCopy(float* dst, const float* src) {
    if (dst != src) std::memmove(dst, src, 4 * sizeof(float));
}

// Stored as x, y, z, w. In the product a b, b's rotation is applied first, matching
// xggldMatMultiply. Both inputs are read before dst is written, so it may be either.
void xggldQuatMultiply(float* dst, const float* a, const float* b) {
    float ax = a[0], ay = a[1], az = a[2], aw = a[3];
    float bx = b[0], by = b[1], bz = b[2], bw = b[3];
    dst[0] = aw * bx + ax * bw + ay * bz - az * by;
    dst[1] = aw * by - ax * bz + ay * bw + az * bx;
    dst[2] = aw * bz + ax * by - ay * bx + az * bw;
    dst[3] = aw * bw - ax * bx - ay * by - az * bz;
}

// The conjugate divided by the squared length, so the input need not be of unit length. Zero or
// NaN length gives a zero quaternion and returns 0.
int xggldQuatInverse(float* dst, const float* q) {
    float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (n == 0.0f || std::isnan(n)) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0.0f;
        return 0;
    }
    float x = q[0], y = q[1], z = q[2], w = q[3];
    dst[0] = -x / n;
    dst[1] = -y / n;
    dst[2] = -z / n;
    dst[3] = w / n;
    return 1;
}

int xggldQuatNormalize(float* dst, const float* q) {
    float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (n == 0.0f) {
        dst[0] = dst[1] = dst[2] = dst[3] = 0.0f;
        return 0;
    }
    float k = xggldRsqrt(n);
    for (int i = 0; i < 4; ++i) dst[i] = q[i] * k;
    return 1;
}

void xggldQuatFromAxisAngle(float* dst, float x, float y, float z, int32_t a) {
    float axis[3] = {x, y, z};
    xggldVecNormalize(axis, axis);
    float s, c;
    xggldSinCos(a >> 1, &s, &c);
    dst[0] = axis[0] * s;
    dst[1] = axis[1] * s;
    dst[2] = axis[2] * s;
    dst[3] = c;
}

void xggldQuatFromAnglesXYZ(float* dst, int32_t ax, int32_t ay, int32_t az) { QuatFromThree(dst, 2, az, 1, ay, 0, ax); }
void xggldQuatFromAnglesXZY(float* dst, int32_t ax, int32_t ay, int32_t az) { QuatFromThree(dst, 1, ay, 2, az, 0, ax); }
void xggldQuatFromAnglesZXY(float* dst, int32_t ax, int32_t ay, int32_t az) { QuatFromThree(dst, 1, ay, 0, ax, 2, az); }

void xggldMatToQuat(float* q, const float* m) {
    // Takes column first, then row, the reverse of the usual element notation.
    auto e = [m](int c, int r) { return m[4 * c + r]; };
    float tr = e(0, 0) + e(1, 1) + e(2, 2);
    if (tr > 0.0f) {
        // For a pure rotation the trace plus 1 is 4w^2, so s is 2w and 0.5 / s becomes 1 / (4w),
        // which turns each difference into a component. The identity gives s = 2, w = 1.
        float s = xggldSqrtSigned(tr + 1.0f);
        q[3] = s / 2.0f;
        s = 0.5f / s;
        q[0] = (e(1, 2) - e(2, 1)) * s;
        q[1] = (e(2, 0) - e(0, 2)) * s;
        q[2] = (e(0, 1) - e(1, 0)) * s;
        return;
    }
    // With a trace of zero or less w may be near zero, so the largest diagonal element picks the
    // component to divide by. A half turn about X has diagonal 1, -1, -1: i = 0, s = 2 and the
    // result is (1, 0, 0, 0).
    int i = 0;
    if (e(1, 1) > e(0, 0)) i = 1;
    if (e(2, 2) > e(i, i)) i = 2;
    static const int kNext[3] = {1, 2, 0};
    int j = kNext[i];
    int k = kNext[j];
    float s = xggldSqrtSigned(e(i, i) - e(j, j) - e(k, k) + 1.0f);
    q[i] = s / 2.0f;
    if (s != 0.0f) s = 0.5f / s;
    q[3] = (e(j, k) - e(k, j)) * s;
    q[j] = (e(i, j) + e(j, i)) * s;
    q[k] = (e(i, k) + e(k, i)) * s;
}

void xggldQuatNlerp(float* dst, const float* a, const float* b, float t) {
    float u = 1.0f - t;
    float r[4];
    // q and -q are the same rotation, so b is negated when the two lie in opposite halves, taking
    // the shorter arc. Normalizing restores unit length, though the angular speed varies with t.
    if (Dot4(a, b) > 0.0f) {
        for (int i = 0; i < 4; ++i) r[i] = a[i] * u + b[i] * t;
    } else {
        for (int i = 0; i < 4; ++i) r[i] = a[i] * u - b[i] * t;
    }
    xggldQuatNormalize(dst, r);
}

void xggldQuatSlerp(float* dst, const float* a, const float* b, float t) {
    float d = Dot4(a, b);
    float sigma = 1.0f;
    // Flips to the shorter arc by remembering the sign, which is put back into b's weight at the
    // end; d is then the cosine for the flipped b.
    if (!(d >= 0.0f)) {
        sigma = -1.0f;
        d = -d;
    }
    float c = 1.0f - t;
    float w1, w2;
    // Nearly equal quaternions are blended linearly, where the length barely departs from 1.
    if (d >= 0.99999f) {
        w1 = c;
        w2 = sigma * t;
    } else {
        // Approximates spherical weights without trigonometry. For angle h between the inputs, r
        // is 2 / cos(h / 2), so at t = 0.5 both weights equal 0.5 / cos(h / 2); at t = 0 and 1
        // they are exactly (1, 0) and (0, 1).
        float r = xggldRsqrt(1.0f + d) * 2.828427f;
        float e = (2.0f - r) * t;
        w1 = (1.0f - e) * c;
        w2 = t - e * c;
        // The root holds the squared length of the weighted sum for unit inputs, so this scales
        // the result to unit length.
        float n = xggldRsqrt((2.0f * w1 * d + w2) * w2 + w1 * w1);
        w1 = w1 * n;
        w2 = w2 * n * sigma;
    }
    Combine(dst, a, w1, b, w2);
}

void xggldQuatSlerpExact(float* dst, const float* a, const float* b, float t) {
    float d = Dot4(a, b);
    float w1, w2;
    // Within these bounds sin(theta) is at least about 0.199, which keeps the divisions well
    // conditioned. Outside them the blend is linear and not renormalized. b is never negated, so
    // the path follows the signs as given.
    if (d >= -0.98f && d <= 0.98f) {
        int32_t theta = AcosAngle(d);
        float sinTheta = xggldSin(theta);
        float th = static_cast<float>(theta);
        w1 = xggldSin(xgFloatToInt((1.0f - t) * th)) / sinTheta;
        w2 = xggldSin(xgFloatToInt(t * th)) / sinTheta;
    } else {
        w1 = 1.0f - t;
        w2 = t;
    }
    Combine(dst, a, w1, b, w2);
}

// For a unit quaternion (axis sin h, cos h) gives axis times h in radians, h being half the
// rotation angle. An angle of 0 has no axis and gives zeros.
void xggldQuatLog(float* dst, const float* q) {
    int32_t theta = AcosAngle(q[3]);
    float s = xggldSin(theta);
    if (s > 0.0f) {
        float k = static_cast<float>(theta) * kUnit;
        dst[0] = q[0] * k / s;
        dst[1] = q[1] * k / s;
        dst[2] = q[2] * k / s;
        dst[3] = 0.0f;
    } else {
        dst[0] = dst[1] = dst[2] = dst[3] = 0.0f;
    }
}

// Inverse of xggldQuatLog: the vector's length is the half angle. q[3] is ignored, and a zero
// vector gives the identity.
void xggldQuatExp(float* dst, const float* q) {
    float r = xggldSqrtSigned(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    float s, c;
    xggldSinCos(xgFloatToInt(r * kUnitsPerRadian), &s, &c);
    if (r > 0.0f) {
        dst[0] = q[0] * s / r;
        dst[1] = q[1] * s / r;
        dst[2] = q[2] * s / r;
    } else {
        dst[0] = dst[1] = dst[2] = 0.0f;
    }
    dst[3] = c;
}

// Inner control point q exp(-(log(q^-1 prev) + log(q^-1 next)) / 4), for a smooth join at q. When
// the neighbours lie evenly on either side the logs cancel and the result is q. Signs are not
// aligned here, so negating a neighbour changes the result.
void xggldQuatSquadControl(float* dst, const float* prev, const float* q, const float* next) {
    float inv[4], a[4], b[4], la[4], lb[4], sum[4], e[4];
    xggldQuatInverse(inv, q);
    xggldQuatMultiply(a, inv, prev);
    xggldQuatMultiply(b, inv, next);
    xggldQuatLog(la, a);
    xggldQuatLog(lb, b);
    for (int i = 0; i < 4; ++i) sum[i] = -0.25f * (la[i] + lb[i]);
    xggldQuatExp(e, sum);
    xggldQuatMultiply(dst, q, e);
}

void xggldQuatSquad(float* dst, const float* q0, const float* s0, const float* s1, const float* q1, float t) {
    float a[4], b[4];
    xggldQuatSlerp(a, q0, q1, t);
    xggldQuatSlerp(b, s0, s1, t);
    // The blend factor is 0 at t = 0 and 1, so the curve meets q0 and q1 up to sign, and peaks at
    // 0.5 halfway, where the controls pull hardest.
    xggldQuatSlerp(dst, a, b, 2.0f * t * (1.0f - t));
}

void xggldVecSet(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void xggldVecCopy(float* dst, const float* src) {
    if (dst != src) std::memmove(dst, src, 3 * sizeof(float));
}

void xggldVec4Copy(float* dst, const float* src) {
    if (dst != src) std::memmove(dst, src, 4 * sizeof(float));
}

void xggldVecAdd(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) dst[i] = a[i] + b[i];
}

void xggldVecSub(float* dst, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) dst[i] = a[i] - b[i];
}

void xggldVecScale(float* dst, const float* v, float s) {
    for (int i = 0; i < 3; ++i) dst[i] = v[i] * s;
}

void xggldVecMadd(float* dst, const float* a, const float* b, float s) {
    for (int i = 0; i < 3; ++i) dst[i] = a[i] + b[i] * s;
}

void xggldVecCross(float* dst, const float* a, const float* b) {
    // Computed into locals first because each component needs the others' inputs, so dst may be a
    // or b.
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

float xggldVecDot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float xggldVecLengthSq(const float* v) { return xggldVecDot(v, v); }
float xggldVecLength(const float* v) { return xggldSqrtSigned(xggldVecLengthSq(v)); }

float xggldVecDistance(const float* a, const float* b) {
    float d[3];
    xggldVecSub(d, a, b);
    return xggldVecLength(d);
}

float xggldVecDistanceSq(const float* a, const float* b) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Differences and squares are kept in double and rounded once at the end, which preserves
        // small distances between far-off points better than float sums.
        double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    return static_cast<float>(sum);
}

int xggldVecNormalize(float* dst, const float* v) {
    float n = xggldVecLengthSq(v);
    // Zero length gives a zero vector and returns 0. Very small vectors count as zero too, since
    // the squares of components near 1e-30 underflow in float. (3, 4, 0) has n = 25, k = 0.2 and
    // becomes (0.6, 0.8, 0).
    if (n == 0.0f || std::isnan(n)) {
        dst[0] = dst[1] = dst[2] = 0.0f;
        return 0;
    }
    float k = xggldRsqrt(n);
    xggldVecScale(dst, v, k);
    return 1;
}
