/*
 * Does vector, angle, matrix and quaternion arithmetic, passing the heavier matrix and quaternion
 * work to the xggld functions. A matrix is 16 floats stored by column: row r of column c is m[4 *
 * c + r], and m[12] to m[14] hold the translation. Radian arguments to the matrix rotations are
 * first turned into integer angles, and angles read back from a matrix are whole integer units
 * expressed in radians. Many vector functions write only x, y and z and leave w as it was. The
 * only shared state that changes is g_NodeEditTarget, which xgNodeMatrixEdit writes through.
 */
#include "graphics/xg_vector.h"

#include <cmath>
#include <cstring>

#include "graphics/xg_math.h"
#include "graphics/xgld_math.h"

namespace {

const xgMatrix& LibraryIdentity() {
    // Built on the first call and constant afterwards, so it is ready even if another static
    // initialiser asks for it.
    static const xgMatrix identity = [] {
        xgMatrix m;
        xggldMatIdentity(m.m);
        return m;
    }();
    return identity;
}

// Borrowed pointer, null when no capture is wanted. The matrix it points to must outlive its use
// by xgNodeMatrixEdit.
xgMatrix* g_NodeEditTarget = nullptr;

void TransformPoint(xgVec3* dst, const float* m, const xgVec3* p) {
    // Working copies let dst and p be the same vector.
    float v[3] = {p->x, p->y, p->z};
    float r[3];
    xggldMatTransformPoint(r, m, v);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
    dst->w = 1.0f;
}

void TransformVector(xgVec3* dst, const float* m, const xgVec3* d) {
    float v[3] = {d->x, d->y, d->z};
    float r[3];
    xggldMatTransformVector(r, m, v);
    dst->x = r[0];
    dst->y = r[1];
    dst->z = r[2];
    // Directions get w 1 as well, so w does not tell a transformed direction from a point.
    dst->w = 1.0f;
}

// The core's normalisation rule: a squared length of exactly 0, exactly 1
// or NaN leaves the vector unchanged; otherwise gives the length to divide by.
bool NeedsNormalize(float x, float y, float z, float* length) {
    // For (3, 0, 4) this is 25, giving length 5 and the unit vector (0.6, 0, 0.8). Components so
    // small that their squares underflow give 0, and the vector is then left as it is.
    float n = x * x + y * y + z * z;
    if (n == 0.0f || n == 1.0f || std::isnan(n)) return false;
    *length = sqrtf(n);
    return true;
}

// Angle extraction with axis order (i, j, k); atan2 through the integer
// angle, so every angle is a multiple of one unit.
void ExtractAngles(float* theta, const float* m, int i, int j, int k) {
    // Reads column c, row r, so e(i, j) is the j component of the image of axis i.
    auto e = [m](int c, int r) { return m[4 * c + r]; };
    auto atan2u = [](float y, float x) { return static_cast<float>(xgAtan2(y, x)) * kXgRadiansPerUnit; };
    // Cosine of the middle angle, always taken as non-negative, which keeps that angle between
    // minus and plus a quarter turn. theta[0], theta[1] and theta[2] belong to axes i, j and k.
    // For a turn by a about Z in order (0, 1, 2), e(0, 1) is sin a and e(0, 0) is cos a, so
    // theta[2] comes out as a.
    float cy = sqrtf(e(i, j) * e(i, j) + e(i, i) * e(i, i));
    if (cy > 1.9073486e-6f) {
        theta[0] = atan2u(e(j, k), e(k, k));
        theta[1] = atan2u(-e(i, k), cy);
        theta[2] = atan2u(e(i, j), e(i, i));
    } else {
        // With the middle angle at a quarter turn the outer two axes coincide and only their
        // combined turn can be found. The third angle is fixed at 0 and the first takes all of it.
        theta[0] = atan2u(-e(k, j), e(j, j));
        theta[1] = atan2u(-e(i, k), cy);
        theta[2] = 0.0f;
    }
}

// Sine and cosine of half a rotation angle, the form in which quaternions need them.
struct HalfSinCos {
    float s, c;
};

HalfSinCos HalfOf(int32_t a) {
    HalfSinCos h;
    // The shift halves an integer angle and rounds down: 5 gives 2, and -3 gives -2.
    xgSinCos(&h.s, &h.c, a >> 1);
    return h;
}

HalfSinCos HalfOfRadians(float radians) {
    HalfSinCos h;
    // Halved while still a float and then converted, so the half angle itself is a whole number of
    // units, as in HalfOf.
    xgSinCos(&h.s, &h.c, xgFloatToInt(radians * 0.5f * kXgUnitsPerRadian));
    return h;
}

// Written-out product of three single-axis quaternions, Z times Y times X, so the X turn acts
// first. With only an X turn, the others are s 0 and c 1 and the result is (sx, 0, 0, cx).
void QuatXYZ(xgQuat* q, HalfSinCos hx, HalfSinCos hy, HalfSinCos hz) {
    float sx = hx.s, cx = hx.c, sy = hy.s, cy = hy.c, sz = hz.s, cz = hz.c;
    q->x = sx * cy * cz - cx * sy * sz;
    q->y = cx * sy * cz + sx * cy * sz;
    q->z = cx * cy * sz - sx * sy * cz;
    q->w = cx * cy * cz + sx * sy * sz;
}

// Product Y times X times Z, so the Z turn acts first. It differs from QuatXYZ only in the sign of
// the second term of x and y: for quarter turns about X and Z alone, y is -0.5 here and 0.5 there.
void QuatZXY(xgQuat* q, HalfSinCos hx, HalfSinCos hy, HalfSinCos hz) {
    float sx = hx.s, cx = hx.c, sy = hy.s, cy = hy.c, sz = hz.s, cz = hz.c;
    q->x = sx * cy * cz + cx * sy * sz;
    q->y = cx * sy * cz - sx * cy * sz;
    q->z = cx * cy * sz - sx * sy * cz;
    q->w = cx * cy * cz + sx * sy * sz;
}

// Goes through a matrix so that quaternions and matrices share one angle extraction, including its
// handling of a quarter turn in the middle.
void AnglesFromQuat(xgAngle3* angles, const xgQuat* q, bool zxy) {
    xgMatrix m;
    xgQuatToMatrix(&m, q);
    xgVec3 v;
    if (zxy) {
        xgMatrixToAnglesZXY(&v, &m);
    } else {
        xgMatrixToAngles(&v, &m);
    }
    angles->x = xgRadiansToAngle(v.x);
    angles->y = xgRadiansToAngle(v.y);
    angles->z = xgRadiansToAngle(v.z);
    angles->w = 0;
}

// Keeps the low 32 bits. Negating -2147483648 gives 2147483648 in 64 bits, which wraps back to
// -2147483648 without signed overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// Adds as unsigned because signed overflow is undefined in C++: 2147483647 plus 1 becomes
// -2147483648.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

// --- xgVec3 and xgAngle3 members ---

xgVec3& xgVec3::operator+=(const xgVec3& v) { return Add(v.x, v.y, v.z); }
xgVec3& xgVec3::operator-=(const xgVec3& v) { return Sub(v.x, v.y, v.z); }
xgVec3& xgVec3::operator*=(const xgVec3& v) { return Mul(v.x, v.y, v.z); }
xgVec3& xgVec3::operator/=(const xgVec3& v) { return Div(v.x, v.y, v.z); }

xgVec3& xgVec3::operator*=(float s) { return Mul(s, s, s); }

xgVec3& xgVec3::operator/=(float s) {
    // One division and three multiplications. The last bit can differ from dividing each
    // component, and an s of 0 turns zero components into NaN and the others into infinities.
    float k = 1.0f / s;
    return Mul(k, k, k);
}

// These four member functions do the work for the operators above and leave w alone.
xgVec3& xgVec3::Add(float ax, float ay, float az) {
    x += ax;
    y += ay;
    z += az;
    return *this;
}

xgVec3& xgVec3::Sub(float ax, float ay, float az) {
    x -= ax;
    y -= ay;
    z -= az;
    return *this;
}

xgVec3& xgVec3::Mul(float ax, float ay, float az) {
    x *= ax;
    y *= ay;
    z *= az;
    return *this;
}

xgVec3& xgVec3::Div(float ax, float ay, float az) {
    x /= ax;
    y /= ay;
    z /= az;
    return *this;
}

xgAngle3& xgAngle3::operator+=(const xgAngle3& a) { return Add(a.x, a.y, a.z); }
xgAngle3& xgAngle3::operator-=(const xgAngle3& a) { return Sub(a.x, a.y, a.z); }

// Components wrap on overflow instead of saturating, and w is not touched.
xgAngle3& xgAngle3::Add(int32_t ax, int32_t ay, int32_t az) {
    x = WrapAdd(x, ax);
    y = WrapAdd(y, ay);
    z = WrapAdd(z, az);
    return *this;
}

xgAngle3& xgAngle3::Sub(int32_t ax, int32_t ay, int32_t az) {
    x = WrapSub(x, ax);
    y = WrapSub(y, ay);
    z = WrapSub(z, az);
    return *this;
}

// --- Matrix construction and access ---

xgMatrix* xgMatrixIdentity(xgMatrix* dst) {
    *dst = LibraryIdentity();
    return dst;
}

xgMatrix* xgMatrixUnit(xgMatrix* dst) { return xgMatrixIdentity(dst); }

// Copies only the first three columns, 12 floats, so the translation column keeps its values;
// xgMatrixIdentity sets all 16.
void xgMatrixSetIdentityCopy(xgMatrix* dst) { std::memcpy(dst->m, LibraryIdentity().m, 12 * sizeof(float)); }

void xgMatrixCopy(xgMatrix* dst, const xgMatrix* src) {
    if (dst != src) *dst = *src;
}

void xgMatrixFill(xgMatrix* dst, float value) {
    for (float& e : dst->m) e = value;
}

// Works element by element, so dst may be a or b.
void xgMatrixAdd(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b) {
    for (int i = 0; i < 16; ++i) dst->m[i] = a->m[i] + b->m[i];
}

void xgMatrixSub(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b) {
    for (int i = 0; i < 16; ++i) dst->m[i] = a->m[i] - b->m[i];
}

// Takes the first three columns whole, including their fourth-row elements m[3], m[7] and m[11].
void xgMatrixCopyRotation(xgMatrix* dst, const xgMatrix* src) {
    if (dst != src) std::memcpy(dst->m, src->m, 12 * sizeof(float));
}

void xgMatrixCopyTranslation(xgMatrix* dst, const xgMatrix* src) {
    if (dst != src) std::memcpy(dst->m + 12, src->m + 12, 4 * sizeof(float));
}

void xgMatrixClearTranslation(xgMatrix* m) {
    m->m[12] = 0.0f;
    m->m[13] = 0.0f;
    m->m[14] = 0.0f;
    // Resets the corner element too, so the column becomes that of an unmoved point.
    m->m[15] = 1.0f;
}

// v's w is left as it was, unlike in xgMatrixGetRow, which clears it.
void xgMatrixGetTranslation(xgVec3* v, const xgMatrix* m) {
    v->x = m->m[12];
    v->y = m->m[13];
    v->z = m->m[14];
}

void xgMatrixSetTranslation(xgMatrix* m, const xgVec3* v) {
    m->m[12] = v->x;
    m->m[13] = v->y;
    m->m[14] = v->z;
    m->m[15] = 1.0f;
}

// Elements of one row lie four apart: row 1 is m[1], m[5] and m[9]. The row's fourth element, m[r
// + 12], is not returned.
void xgMatrixGetRow(xgVec3* v, const xgMatrix* m, int r) {
    v->x = m->m[r];
    v->y = m->m[r + 4];
    v->z = m->m[r + 8];
    v->w = 0.0f;
}

void xgMatrixSetRow(xgMatrix* m, int r, const xgVec3* v) {
    m->m[r] = v->x;
    m->m[r + 4] = v->y;
    // The row's translation element m[r + 12] stays unchanged.
    m->m[r + 8] = v->z;
}

// The array is tightly packed, three floats to a vector: i of 2 reads elements 6, 7 and 8.
void xgArrayGetVec3(xgVec3* v, const float* array, size_t i) {
    v->x = array[3 * i];
    v->y = array[3 * i + 1];
    v->z = array[3 * i + 2];
    v->w = 0.0f;
}

void xgArraySetVec3(float* array, size_t i, const xgVec3* v) {
    array[3 * i] = v->x;
    array[3 * i + 1] = v->y;
    array[3 * i + 2] = v->z;
}

// --- Matrix composition ---

void xgMatrixMultiply(xgMatrix* dst, const xgMatrix* a, const xgMatrix* b) {
    // Both inputs are copied first, so dst may be either of them.
    xgMatrix ca = *a;
    xgMatrix cb = *b;
    // The operands are handed over in reverse order, b before a. xgQuatMul does the same, so
    // swapping them in one function alone would break their agreement.
    xggldMatMultiply(dst->m, cb.m, ca.m);
}

void xgMatrixTranslate(xgMatrix* dst, const xgMatrix* src, const xgVec3* v) {
    float p[3] = {v->x, v->y, v->z};
    float t[3];
    // v is taken through src, so the move is along src's own axes. If src only translates by (1,
    // 0, 0) and v is (2, 0, 0), the new translation is (3, 0, 0).
    xggldMatTransformPoint(t, src->m, p);
    if (dst != src) std::memcpy(dst->m, src->m, 12 * sizeof(float));
    dst->m[12] = t[0];
    dst->m[13] = t[1];
    dst->m[14] = t[2];
    dst->m[15] = 1.0f;
}

void xgMatrixTranslateSelf(xgMatrix* m, const xgVec3* v) { xgMatrixTranslate(m, m, v); }

// The Self forms pass the same matrix as source and destination, so the xggld rotations have to
// work in place.
void xgMatrixRotateX(xgMatrix* dst, const xgMatrix* src, int32_t a) { xggldMatRotateX(dst->m, src->m, a); }
void xgMatrixRotateY(xgMatrix* dst, const xgMatrix* src, int32_t a) { xggldMatRotateY(dst->m, src->m, a); }
void xgMatrixRotateZ(xgMatrix* dst, const xgMatrix* src, int32_t a) { xggldMatRotateZ(dst->m, src->m, a); }
void xgMatrixRotateXSelf(xgMatrix* m, int32_t a) { xgMatrixRotateX(m, m, a); }
void xgMatrixRotateYSelf(xgMatrix* m, int32_t a) { xgMatrixRotateY(m, m, a); }
void xgMatrixRotateZSelf(xgMatrix* m, int32_t a) { xgMatrixRotateZ(m, m, a); }

void xgMatrixRotateXf(xgMatrix* dst, const xgMatrix* src, float radians) {
    // The angle is rounded to integer units here, so turns smaller than one unit can be lost.
    xgMatrixRotateX(dst, src, xgRadiansToAngle(radians));
}
void xgMatrixRotateYf(xgMatrix* dst, const xgMatrix* src, float radians) {
    xgMatrixRotateY(dst, src, xgRadiansToAngle(radians));
}
void xgMatrixRotateZf(xgMatrix* dst, const xgMatrix* src, float radians) {
    xgMatrixRotateZ(dst, src, xgRadiansToAngle(radians));
}

void xgMatrixRotateXYZ(xgMatrix* dst, const xgMatrix* src, int32_t ax, int32_t ay, int32_t az) {
    // Only the first turn reads src; the next two build on dst. The order is Z, Y, X, and changing
    // it changes the result because rotations do not commute.
    xgMatrixRotateZ(dst, src, az);
    xgMatrixRotateY(dst, dst, ay);
    xgMatrixRotateX(dst, dst, ax);
}

void xgMatrixRotateXYZSelf(xgMatrix* m, int32_t ax, int32_t ay, int32_t az) { xgMatrixRotateXYZ(m, m, ax, ay, az); }

void xgMatrixRotateXYZf(xgMatrix* dst, const xgMatrix* src, float ax, float ay, float az) {
    xgMatrixRotateXYZ(dst, src, xgRadiansToAngle(ax), xgRadiansToAngle(ay), xgRadiansToAngle(az));
}

void xgMatrixRotateZXY(xgMatrix* dst, const xgMatrix* src, int32_t ax, int32_t ay, int32_t az) {
    // The turns are applied Y, X, Z, the reverse of the order in the name, as xgMatrixRotateXYZ
    // also does.
    xgMatrixRotateY(dst, src, ay);
    xgMatrixRotateX(dst, dst, ax);
    xgMatrixRotateZ(dst, dst, az);
}

void xgMatrixRotateZXYSelf(xgMatrix* m, int32_t ax, int32_t ay, int32_t az) { xgMatrixRotateZXY(m, m, ax, ay, az); }

void xgMatrixRotateZXYfSelf(xgMatrix* m, float ax, float ay, float az) {
    xgMatrixRotateZXY(m, m, xgRadiansToAngle(ax), xgRadiansToAngle(ay), xgRadiansToAngle(az));
}

void xgMatrixRotateQuat(xgMatrix* dst, const xgMatrix* src, const xgQuat* q) {
    xgQuat n;
    // Normalises a copy, so a quaternion that has drifted from length 1 adds no scaling and the
    // caller's q is not changed.
    xgQuatNormalize(&n, q);
    float v[4] = {n.x, n.y, n.z, n.w};
    xggldMatMultiplyQuat(dst->m, src->m, v);
}

// --- Transforms ---

void xgMatrixTransformPoint(xgVec3* dst, const xgMatrix* m, const xgVec3* p) { TransformPoint(dst, m->m, p); }
void xgMatrixTransformVector(xgVec3* dst, const xgMatrix* m, const xgVec3* d) { TransformVector(dst, m->m, d); }

void xgMatrixTransformPoints(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n) {
    // dst may be src itself, since each element is read before it is written. Arrays that overlap
    // at an offset, such as dst equal to src + 1, would overwrite inputs not yet read.
    for (size_t i = 0; i < n; ++i) TransformPoint(&dst[i], m->m, &src[i]);
}

void xgMatrixTransformVectors(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n) {
    for (size_t i = 0; i < n; ++i) TransformVector(&dst[i], m->m, &src[i]);
}

void xgMatrixProjectPoint(xgVec3* dst, const xgMatrix* m, const xgVec3* p) {
    const float* e = m->m;
    // Uses the point's own w, unlike TransformPoint, so the caller must set it, normally to 1.
    float v[4] = {p->x, p->y, p->z, p->w};
    float r[4];
    for (int row = 0; row < 4; ++row)
        r[row] = e[row] * v[0] + e[4 + row] * v[1] + e[8 + row] * v[2] + e[12 + row] * v[3];
    // Divides by w only from 1 upwards. Below that a straight line takes over, meeting 1 / w at w
    // 1: w 4 gives 0.25, w 0.5 gives 1.5 and w 0 gives 2. Points at or behind the eye thus cause
    // no division by zero and no change of sign.
    float g = r[3] >= 1.0f ? 1.0f / r[3] : 2.0f - r[3];
    dst->x = r[0] * g;
    dst->y = r[1] * g;
    // Depth and w are passed on undivided; only x and y are scaled.
    dst->z = r[2];
    dst->w = r[3];
}

void xgMatrixProjectPoints(xgVec3* dst, const xgMatrix* m, const xgVec3* src, size_t n) {
    for (size_t i = 0; i < n; ++i) xgMatrixProjectPoint(&dst[i], m, &src[i]);
}

// The six floats are two packed vectors, each turned in place without translation.
void xgVec3PairRotate(float* pair, const xgMatrix* m) {
    xggldMatTransformVector(pair, m->m, pair);
    xggldMatTransformVector(pair + 3, m->m, pair + 3);
}

void xgQuatRotateVector(xgVec3* dst, const xgQuat* q, const xgVec3* v) {
    // Builds a full matrix on every call. For many vectors it is cheaper to convert once and use
    // xgMatrixTransformVectors.
    xgMatrix m;
    xgQuatToMatrix(&m, q);
    TransformVector(dst, m.m, v);
}

// --- Vectors ---

void xgVec3Set(xgVec3* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

// Copies x, y and z only; xgVec3Copy4 takes w along as well.
void xgVec3Copy(xgVec3* dst, const xgVec3* src) { xgVec3Set(dst, src->x, src->y, src->z); }

void xgVec3Copy4(xgVec3* dst, const xgVec3* src) {
    if (dst != src) *dst = *src;
}

void xgVec3Zero(xgVec3* v) { xgVec3Set(v, 0.0f, 0.0f, 0.0f); }

void xgVec4Zero(xgVec3* v) {
    xgVec3Zero(v);
    v->w = 0.0f;
}

void xgVec3Add(xgVec3* dst, const xgVec3* a, const xgVec3* b) {
    // A null b means add a to dst in place.
    if (b == nullptr) b = dst;
    xgVec3Set(dst, a->x + b->x, a->y + b->y, a->z + b->z);
}

void xgVec3Sub(xgVec3* dst, const xgVec3* a, const xgVec3* b) {
    if (b == nullptr) {
        // With b null, a is subtracted from dst; the operands are not simply those of the other
        // branch with b replaced.
        xgVec3Set(dst, dst->x - a->x, dst->y - a->y, dst->z - a->z);
    } else {
        xgVec3Set(dst, a->x - b->x, a->y - b->y, a->z - b->z);
    }
}

void xgVec3Scale(xgVec3* dst, float s, const xgVec3* src) {
    if (src == nullptr) src = dst;
    xgVec3Set(dst, src->x * s, src->y * s, src->z * s);
}

void xgVec3Cross(xgVec3* dst, const xgVec3* a, const xgVec3* b) {
    // Copies keep the inputs intact while dst is written, so dst may be a or b. With b null the
    // result is dst cross a, in that order; swapping the two would flip its sign.
    xgVec3 l = *a;
    xgVec3 r = b != nullptr ? *b : *a;
    if (b == nullptr) l = *dst;
    xgVec3Set(dst, l.y * r.z - l.z * r.y, l.z * r.x - l.x * r.z, l.x * r.y - l.y * r.x);
}

float xgVec3Dot(const xgVec3* a, const xgVec3* b) {
    // Summed in double, where a product of two floats is exact. For (10000, 1, 10000) and (10000,
    // 1, -10000) this gives 1, while a float sum would lose the 1 and give 0.
    double sum = static_cast<double>(a->x) * b->x;
    sum += static_cast<double>(a->y) * b->y;
    sum += static_cast<double>(a->z) * b->z;
    return static_cast<float>(sum);
}

float xgVec3Length(const xgVec3* v) { return sqrtf(v->x * v->x + v->y * v->y + v->z * v->z); }

void xgVec3Normalize(xgVec3* dst, const xgVec3* src) {
    if (src == nullptr) src = dst;
    float length;
    if (!NeedsNormalize(src->x, src->y, src->z, &length)) {
        // This path copies w from src too; the dividing path below leaves dst's w unchanged.
        xgVec3Copy4(dst, src);
        return;
    }
    xgVec3Set(dst, src->x / length, src->y / length, src->z / length);
}

void xgVec3NormalizeSelf(xgVec3* v) { xgVec3Normalize(v, v); }

void xgPackedVec3Normalize(float* v) {
    float length;
    if (!NeedsNormalize(v[0], v[1], v[2], &length)) return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void xgVec3Lerp(xgVec3* dst, const xgVec3* a, const xgVec3* b, float t) {
    // t is not clamped, so values outside 0 to 1 extrapolate. Weighting both ends makes t 0 give a
    // and t 1 give b for finite inputs.
    float u = 1.0f - t;
    xgVec3Set(dst, a->x * u + b->x * t, a->y * u + b->y * t, a->z * u + b->z * t);
}

// This function and the similar ones below work on a copy of a, so the result carries a's w.
xgVec3 xgVec3Sum(const xgVec3& a, const xgVec3& b) {
    xgVec3 r = a;
    return r += b;
}

xgVec3 xgVec3Diff(const xgVec3& a, const xgVec3& b) {
    xgVec3 r = a;
    return r -= b;
}

xgVec3 xgVec3Product(const xgVec3& a, const xgVec3& b) {
    xgVec3 r = a;
    return r *= b;
}

xgVec3 xgVec3Quotient(const xgVec3& a, const xgVec3& b) {
    xgVec3 r = a;
    return r /= b;
}

xgVec3 xgVec3Scaled(const xgVec3& a, float s) {
    xgVec3 r = a;
    return r *= s;
}

xgVec3 xgVec3Divided(const xgVec3& a, float s) {
    xgVec3 r = a;
    return r /= s;
}

xgVec3 xgVec3Negated(const xgVec3& a) { return xgVec3{-a.x, -a.y, -a.z, a.w}; }

xgVec3& xgVec3AddTo(xgVec3& v, const xgVec3& a) { return v += a; }
xgVec3& xgVec3SubFrom(xgVec3& v, const xgVec3& a) { return v -= a; }
xgVec3& xgVec3ScaleSelf(xgVec3& v, float s) { return v *= s; }

void xgAngle3Set(xgAngle3* a, int32_t x, int32_t y, int32_t z) {
    a->x = x;
    a->y = y;
    a->z = z;
}

void xgAngle3Copy(xgAngle3* dst, const xgAngle3* src) { xgAngle3Set(dst, src->x, src->y, src->z); }

xgAngle3 xgAngle3Sum(const xgAngle3& a, const xgAngle3& b) {
    xgAngle3 r = a;
    return r += b;
}

xgAngle3 xgAngle3Diff(const xgAngle3& a, const xgAngle3& b) {
    xgAngle3 r = a;
    return r -= b;
}

xgAngle3 xgAngle3Negated(const xgAngle3& a) {
    // Negates in 64 bits, since the lowest 32-bit value has no positive counterpart; w is kept.
    return xgAngle3{Wrap(-int64_t{a.x}), Wrap(-int64_t{a.y}), Wrap(-int64_t{a.z}), a.w};
}

void xgWordPairSet(xgWordPair* p, uint32_t lo, uint32_t hi) {
    p->lo = lo;
    p->hi = hi;
}

void xgWordPairCopy(xgWordPair* dst, const xgWordPair* src) { *dst = *src; }

// --- Quaternions ---

void xgQuatSet(xgQuat* q, float x, float y, float z, float w) { *q = xgQuat{x, y, z, w}; }
void xgQuatCopy(xgQuat* dst, const xgQuat* src) { *dst = *src; }

// The xggld functions see a quaternion as four floats starting at x, so x, y, z and w must stay
// adjacent and in this order in xgQuat.
void xgQuatMul(xgQuat* dst, const xgQuat* a, const xgQuat* b) { xggldQuatMultiply(&dst->x, &b->x, &a->x); }

// For a unit quaternion this is already the inverse rotation; other lengths need xgQuatInverse.
void xgQuatConjugate(xgQuat* dst, const xgQuat* q) { *dst = xgQuat{-q->x, -q->y, -q->z, q->w}; }
void xgQuatScale(xgQuat* dst, const xgQuat* q, float s) { *dst = xgQuat{q->x * s, q->y * s, q->z * s, q->w * s}; }

void xgQuatAdd(xgQuat* dst, const xgQuat* a, const xgQuat* b) {
    *dst = xgQuat{a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}

void xgQuatSub(xgQuat* dst, const xgQuat* a, const xgQuat* b) {
    *dst = xgQuat{a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}

float xgQuatDot(const xgQuat* a, const xgQuat* b) {
    double sum = static_cast<double>(a->x) * b->x;
    sum += static_cast<double>(a->y) * b->y;
    sum += static_cast<double>(a->z) * b->z;
    sum += static_cast<double>(a->w) * b->w;
    return static_cast<float>(sum);
}

float xgQuatLength(const xgQuat* q) { return sqrtf(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w); }

void xgQuatNormalize(xgQuat* dst, const xgQuat* q) { xggldQuatNormalize(&dst->x, &q->x); }
void xgQuatInverse(xgQuat* dst, const xgQuat* q) { xggldQuatInverse(&dst->x, &q->x); }

void xgQuatLerp(xgQuat* dst, const xgQuat* a, const xgQuat* b, float t) {
    // Blends the components as they stand. q and -q are the same rotation, so a caller who wants
    // the shorter way round negates one input first when their dot product is negative.
    // Normalising afterwards brings the blend back to unit length.
    xgQuat r{a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t, a->w + (b->w - a->w) * t};
    xgQuatNormalize(dst, &r);
}

void xgQuatSlerp(xgQuat* dst, const xgQuat* a, const xgQuat* b, float t) { xggldQuatSlerp(&dst->x, &a->x, &b->x, t); }

void xgQuatFromAxisAngle(xgQuat* dst, const xgVec3* axis, int32_t a) {
    float length = xgVec3Length(axis);
    // Written as a negated test so that a NaN length fails it as well; a zero or NaN axis gives
    // the identity.
    if (!(length > 0.0f)) {
        xgQuatSet(dst, 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    float s, c;
    xgSinCos(&s, &c, a >> 1);
    // Normalises the axis and scales it by the sine in one factor. For axis (0, 0, 2) and a half
    // turn, s is 1 and k is 0.5, giving (0, 0, 1, 0).
    float k = s / length;
    xgQuatSet(dst, axis->x * k, axis->y * k, axis->z * k, c);
}

// Shortest rotation from a to b; both must have length 1, because the formula takes their dot
// product as the cosine of the angle.
void xgQuatFromVectors(xgQuat* dst, const xgVec3* a, const xgVec3* b) {
    xgVec3 c;
    xgVec3Cross(&c, a, b);
    float d = xgVec3Dot(a, b);
    // This is twice the cosine of half the angle, so dividing the cross product by it leaves the
    // axis times the half-angle sine. From X to Y, d is 0, r is about 1.414 and the result is (0,
    // 0, 0.707, 0.707).
    float r = sqrtf((d + 1.0f) * 2.0f);
    // Rounding can push d just below -1, making r NaN; the comparison then fails and the
    // opposite-vector case handles it.
    if (r > 0.0f) {
        xgQuatSet(dst, c.x / r, c.y / r, c.z / r, r * 0.5f);
        return;
    }
    // Opposite vectors: any axis perpendicular to a gives the half turn.
    xgVec3 axis;
    xgVec3 x{1.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 y{0.0f, 1.0f, 0.0f, 0.0f};
    // Crossing with X would give almost nothing when a lies near X, so Y is used from 0.9 upwards.
    // For a of (1, 0, 0) the axis becomes (0, 0, 1).
    xgVec3Cross(&axis, a, fabsf(a->x) < 0.9f ? &x : &y);
    float length = xgVec3Length(&axis);
    // A NaN in a ends here and gives the identity.
    if (!(length > 0.0f)) {
        xgQuatSet(dst, 0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // w is the cosine of half of a half turn, which is 0.
    xgQuatSet(dst, axis.x / length, axis.y / length, axis.z / length, 0.0f);
}

void xgQuatToMatrix(xgMatrix* m, const xgQuat* q) { xggldMatFromQuat(m->m, &q->x); }
void xgMatrixToQuat(xgQuat* q, const xgMatrix* m) { xggldMatToQuat(&q->x, m->m); }

// --- Angle conversions ---

void xgAnglesToQuat(xgQuat* q, const xgAngle3* angles) { xgAngles3ToQuat(q, angles->x, angles->y, angles->z); }
void xgAngles3ToQuat(xgQuat* q, int32_t ax, int32_t ay, int32_t az) { QuatXYZ(q, HalfOf(ax), HalfOf(ay), HalfOf(az)); }
void xgAnglesToQuatZXY(xgQuat* q, const xgAngle3* angles) { xgAngles3ToQuatZXY(q, angles->x, angles->y, angles->z); }
void xgAngles3ToQuatZXY(xgQuat* q, int32_t ax, int32_t ay, int32_t az) {
    QuatZXY(q, HalfOf(ax), HalfOf(ay), HalfOf(az));
}

void xgAnglesfToQuat(xgQuat* q, const xgVec3* r) {
    QuatXYZ(q, HalfOfRadians(r->x), HalfOfRadians(r->y), HalfOfRadians(r->z));
}

void xgAnglesfToQuatZXY(xgQuat* q, const xgVec3* r) {
    QuatZXY(q, HalfOfRadians(r->x), HalfOfRadians(r->y), HalfOfRadians(r->z));
}

// Uses sinf and cosf on the float angles, so it avoids the rounding to integer units in
// xgAnglesfToQuat.
void xgAnglesfToQuatPrecise(xgQuat* q, const xgVec3* r) {
    HalfSinCos h[3];
    const float angles[3] = {r->x, r->y, r->z};
    for (int i = 0; i < 3; ++i) {
        h[i].s = sinf(angles[i] * 0.5f);
        h[i].c = cosf(angles[i] * 0.5f);
    }
    QuatXYZ(q, h[0], h[1], h[2]);
}

void xgMatrixToAngles(xgVec3* v, const xgMatrix* m) {
    float t[3];
    ExtractAngles(t, m->m, 0, 1, 2);
    xgVec3Set(v, t[0], t[1], t[2]);
}

void xgMatrixToAnglesZXY(xgVec3* v, const xgMatrix* m) {
    float t[3];
    ExtractAngles(t, m->m, 2, 0, 1);
    // The extraction ran in axis order Z, X, Y, so t holds z, x, y and is put back as x, y, z.
    xgVec3Set(v, t[1], t[2], t[0]);
}

// The three indices select matrix axes, 0 for X to 2 for Z, and must all differ. Results stay in
// extraction order: v's x is the angle about axis i, not necessarily about X.
void xgMatrixToAnglesOrder(xgVec3* v, const xgMatrix* m, const xgAngleOrder* order) {
    float t[3];
    ExtractAngles(t, m->m, order->i, order->j, order->k);
    xgVec3Set(v, t[0], t[1], t[2]);
}

void xgQuatToAngles(xgAngle3* angles, const xgQuat* q) { AnglesFromQuat(angles, q, false); }
void xgQuatToAnglesZXY(xgAngle3* angles, const xgQuat* q) { AnglesFromQuat(angles, q, true); }

// --- Memory and byte order ---

void xgMemCopy(void* dst, const void* src, size_t bytes) { std::memmove(dst, src, bytes); }
void xgMemZero(void* dst, size_t bytes) { std::memset(dst, 0, bytes); }
// n counts 16-byte blocks, not bytes: 3 copies 48 bytes.
void xgMemCopy16(void* dst, const void* src, size_t n) { std::memmove(dst, src, n * 16); }
void xgMemZero16(void* dst, size_t n) { std::memset(dst, 0, n * 16); }
void xgMemCopy4(void* dst, const void* src, size_t n) { std::memmove(dst, src, n * 4); }
void xgMemZero4(void* dst, size_t n) { std::memset(dst, 0, n * 4); }

// Gives the swapped value both through out and as the result: 0x11223344 becomes 0x44332211. The
// input is passed by value, so out may point to the variable it came from.
uint32_t xgSwap32(uint32_t* out, uint32_t in) {
    *out = __builtin_bswap32(in);
    return *out;
}

uint16_t xgSwap16(uint16_t* out, uint16_t in) {
    *out = __builtin_bswap16(in);
    return *out;
}

// The core's error reporter does nothing; these entry points call only it.
void xgMathStub1() {}
void xgMathStub2() {}

// --- Node matrix edit ---

void xgSetNodeMatrixEditTarget(xgMatrix* target) { g_NodeEditTarget = target; }
xgMatrix* xgGetNodeMatrixEditTarget() { return g_NodeEditTarget; }

void xgNodeMatrixEdit(int32_t node, xgMatrix* m, const xgNodeMatrixEditRecord* edit) {
    // Taken before the edit, so the target receives node 0's matrix as it came in. This happens
    // even without an edit record.
    if (node == 0 && g_NodeEditTarget != nullptr) *g_NodeEditTarget = *m;
    if (edit == nullptr) return;
    float* e = m->m;
    const float* p = edit->matrix;
    // Zeroes only the chosen translation components; the corner element is set to 1 whichever are
    // chosen.
    auto clearTranslation = [e](bool x, bool y, bool z) {
        if (x) e[12] = 0.0f;
        if (y) e[13] = 0.0f;
        if (z) e[14] = 0.0f;
        e[15] = 1.0f;
    };
    switch (edit->code) {
        case 0:
            // Takes m first and the record's matrix second, which is what xgMatrixMultiply does
            // when given them the other way round.
            xggldMatMultiply(e, e, p);
            break;
        case 1:
            std::memcpy(e, p, 16 * sizeof(float));
            break;
        case 2:
            // Replaces the translation and keeps the rotation; code 3 does the opposite.
            e[12] = p[12];
            e[13] = p[13];
            e[14] = p[14];
            e[15] = 1.0f;
            break;
        case 3:
            std::memcpy(e, p, 12 * sizeof(float));
            break;
        case 4:
            xgMatrixClearTranslation(m);
            break;
        case 5:
            // Resets the first three columns to identity while the translation stays.
            xgMatrixSetIdentityCopy(m);
            break;
        case 6:
            // Codes 6 to 8 clear two components, leaving z, x and y respectively; codes 9 to 11
            // clear only x, y and z respectively.
            clearTranslation(true, true, false);
            break;
        case 7:
            clearTranslation(false, true, true);
            break;
        case 8:
            clearTranslation(true, false, true);
            break;
        case 9:
            clearTranslation(true, false, false);
            break;
        case 10:
            clearTranslation(false, true, false);
            break;
        case 11:
            clearTranslation(false, false, true);
            break;
        // Unknown codes leave the matrix as it is.
        default:
            break;
    }
}
