/*
 * Checks the vector, matrix, quaternion and angle maths, together with the byte-swapping, memory
 * and node matrix edit helpers. Matrices are 16 floats stored by column, with the translation in
 * elements 12 to 14, and products apply the first operand first, for matrices and quaternions
 * alike. Integer angles count 65536 units to a full turn. Many inputs are chosen so that the
 * results are exact and can be compared with ==; tolerances appear where sines or angle extraction
 * round. The node edit keeps a global target pointer, which the last test sets and clears.
 */
#include "graphics/xg_vector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "graphics/xg_math.h"

namespace {

xgMatrix Identity() {
    xgMatrix m;
    xgMatrixIdentity(&m);
    return m;
}

xgMatrix Translation(float x, float y, float z) {
    xgMatrix m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

void ExpectMatrixEq(const xgMatrix& a, const xgMatrix& b) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(a.m[i], b.m[i]) << "element " << i;
}

// Leaves w unchecked. The functions treat it differently, some keeping it and some writing 0 or 1,
// so the tests check it separately where it matters.
void ExpectVec(const xgVec3& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

// --- Matrix conventions ---

TEST(XgMatrix, IdentityAndAccess) {
    xgMatrix m;
    xgMatrixFill(&m, 9.0f);
    EXPECT_EQ(xgMatrixIdentity(&m), &m);
    const float want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(m.m, want, sizeof(want)), 0);

    xgMatrixFill(&m, 5.0f);
    // Only elements 0 to 11 are written; the last column, translation included, keeps the 5 it
    // had. A caller has to set it separately.
    xgMatrixSetIdentityCopy(&m);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.m[i], want[i]);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(m.m[i], 5.0f);

    xgVec3 v{1, 2, 3, 7};
    xgMatrixSetTranslation(&m, &v);
    EXPECT_EQ(m.m[15], 1.0f);
    xgVec3 got{0, 0, 0, 9};
    xgMatrixGetTranslation(&got, &m);
    ExpectVec(got, 1, 2, 3);
    EXPECT_EQ(got.w, 9.0f);  // untouched

    for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i);
    // Each element holds its own index, so row 1 reads elements 1, 5 and 9. The result's w is 0,
    // not element 13 of the same row.
    xgMatrixGetRow(&got, &m, 1);
    ExpectVec(got, 1, 5, 9);
    EXPECT_EQ(got.w, 0.0f);
    xgMatrixClearTranslation(&m);
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    float packed[6] = {1, 2, 3, 4, 5, 6};
    xgArrayGetVec3(&got, packed, 1);
    ExpectVec(got, 4, 5, 6);
    EXPECT_EQ(got.w, 0.0f);
}

TEST(XgMatrix, TranslateMovesAlongTheRotatedAxes) {
    xgMatrix id = Identity();
    xgMatrix m;
    xgMatrixRotateZ(&m, &id, 16384);
    // Rz(90 degrees) maps the X axis column to (0, 1, 0).
    EXPECT_EQ(m.m[0], 0.0f);
    EXPECT_EQ(m.m[1], 1.0f);
    EXPECT_EQ(m.m[2], 0.0f);
    xgVec3 v{1, 0, 0, 0};
    // The offset is taken along the matrix's own axes: one unit along its X column (0, 1, 0) moves
    // the translation to (0, 1, 0). Source and destination are the same matrix here.
    xgMatrixTranslate(&m, &m, &v);
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[13], 1.0f);
    EXPECT_EQ(m.m[14], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(XgMatrix, RotateByZeroCopies) {
    xgMatrix src;
    for (int i = 0; i < 16; ++i) src.m[i] = static_cast<float>(i) * 0.5f;
    xgMatrix dst;
    xgMatrixFill(&dst, 3.0f);
    xgMatrixRotateZ(&dst, &src, 0);
    EXPECT_EQ(std::memcmp(&dst, &src, sizeof(dst)), 0);
}

TEST(XgMatrix, MultiplyAppliesTheFirstOperandFirst) {
    xgMatrix a = Translation(1, 2, 3);
    xgMatrix id = Identity();
    xgMatrix b;
    xgMatrixRotateZ(&b, &id, 16384);  // (x, y) -> (-y, x), exactly
    a.m[3] = 5.0f;                    // row 3 is read as (0, 0, 0, 1)
    b.m[11] = -2.0f;
    xgMatrix dst;
    xgMatrixMultiply(&dst, &a, &b);
    xgVec3 p{1, 0, 0, 1}, out;
    xgMatrixTransformPoint(&out, &dst, &p);
    // a first: (2, 2, 3); then b: (-2, 2, 3).
    ExpectVec(out, -2, 2, 3);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(dst.m[3], 0.0f);
    EXPECT_EQ(dst.m[7], 0.0f);
    EXPECT_EQ(dst.m[11], 0.0f);
    EXPECT_EQ(dst.m[15], 1.0f);

    // In place on either operand.
    xgMatrix c = a;
    // Writing results straight into c could change elements that are still to be read, so both
    // aliased forms must match the product made in a separate matrix.
    xgMatrixMultiply(&c, &c, &b);
    ExpectMatrixEq(c, dst);
    c = b;
    xgMatrixMultiply(&c, &a, &c);
    ExpectMatrixEq(c, dst);
}

TEST(XgMatrix, RotationOrders) {
    // XYZ is src Rz Ry Rx: X acts first. With half turns, whose sines and
    // cosines are exact: Rx(180) then Rz(90) maps (0, 1, 0) to (0, -1, 0)
    // then to (1, 0, 0).
    xgMatrix id = Identity();
    xgMatrix m;
    xgMatrixRotateXYZ(&m, &id, 32768, 0, 16384);
    xgVec3 v{0, 1, 0, 0}, out;
    xgMatrixTransformVector(&out, &m, &v);
    ExpectVec(out, 1, 0, 0);
    // ZXY is src Ry Rx Rz: Z acts first. Rz(90) then Rx(90): X -> Y -> Z.
    xgMatrixRotateZXY(&m, &id, 16384, 0, 16384);
    xgVec3 x{1, 0, 0, 0};
    xgMatrixTransformVector(&out, &m, &x);
    ExpectVec(out, 0, 0, 1);
    // Radian forms truncate angle x 10430.378.
    xgMatrix f;
    xgMatrixRotateXf(&f, &id, 1.0f);
    xgMatrixRotateX(&m, &id, 10430);
    ExpectMatrixEq(f, m);
}

TEST(XgMatrix, ProjectPointScalesXAndYOnly) {
    struct Case {
        float w, scale;
    };
    // The factor for x and y depends on w: 0.25 for w 4, but 1.5 for w 0.5, where the reciprocal
    // would be 2. So x goes from 8 to 2, 12 and 8 in the three cases, while z stays 3 and w comes
    // out undivided.
    for (Case c : {Case{4.0f, 0.25f}, Case{0.5f, 1.5f}, Case{1.0f, 1.0f}}) {
        xgMatrix m = Identity();
        m.m[15] = c.w;
        xgVec3 p{8, -4, 3, 1}, out;
        xgMatrixProjectPoint(&out, &m, &p);
        EXPECT_EQ(out.x, 8 * c.scale) << c.w;
        EXPECT_EQ(out.y, -4 * c.scale) << c.w;
        EXPECT_EQ(out.z, 3.0f);
        EXPECT_EQ(out.w, c.w);
    }
}

TEST(XgMatrix, TransformsSetWToOne) {
    xgMatrix m = Translation(10, 20, 30);
    xgVec3 src[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    xgVec3 dst[2];
    // The source w is 0, yet the translation is added: 4 + 10 = 14. The vector form below leaves
    // the translation out, and both write w as 1.
    xgMatrixTransformPoints(dst, &m, src, 2);
    ExpectVec(dst[1], 14, 25, 36);
    EXPECT_EQ(dst[1].w, 1.0f);
    xgMatrixTransformVectors(dst, &m, src, 2);
    ExpectVec(dst[0], 1, 2, 3);
    EXPECT_EQ(dst[0].w, 1.0f);
}

// --- Vectors ---

TEST(XgVector, NormalizeTable) {
    struct Case {
        xgVec3 in, want;
    };
    // The zero vector comes back as it was, with no division by its length. {3, 0, 4} has length 5
    // and gives 0.6 and 0.8.
    const Case cases[] = {
        {{0, 0, 0, 5}, {0, 0, 0, 5}},       {{1, 0, 0, 5}, {1, 0, 0, 5}}, {{0, -1, 0, 2}, {0, -1, 0, 2}},
        {{3, 0, 4, 7}, {0.6f, 0, 0.8f, 7}}, {{0, 2, 0, 1}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        xgVec3 out{9, 9, 9, 9};
        xgVec3Normalize(&out, &c.in);
        ExpectVec(out, c.want.x, c.want.y, c.want.z);
        xgVec3 self = c.in;
        xgVec3Normalize(&self, nullptr);
        ExpectVec(self, c.want.x, c.want.y, c.want.z);
        EXPECT_EQ(self.w, c.in.w);
    }
    // Unchanged vectors copy all four words to a different destination.
    xgVec3 out{9, 9, 9, 9};
    xgVec3 unit{1, 0, 0, 4};
    xgVec3Normalize(&out, &unit);
    EXPECT_EQ(out.w, 4.0f);
    float packed[3] = {0, 0, -5};
    xgPackedVec3Normalize(packed);
    EXPECT_EQ(packed[2], -1.0f);
}

TEST(XgVector, NullOperandsWorkInPlace) {
    xgVec3 dst{1, 2, 3, 0};
    xgVec3 a{10, 20, 30, 0};
    xgVec3Add(&dst, &a, nullptr);
    ExpectVec(dst, 11, 22, 33);
    // With a null operand the result is dst - a: 11 - 10 = 1. With both operands given, as in the
    // next call, it is a - b: 10 - 1 = 9. So a changes sides between the two forms.
    xgVec3Sub(&dst, &a, nullptr);
    ExpectVec(dst, 1, 2, 3);
    xgVec3Sub(&dst, &a, &dst);
    ExpectVec(dst, 9, 18, 27);
    xgVec3Scale(&dst, 2.0f, nullptr);
    ExpectVec(dst, 18, 36, 54);
    xgVec3 x{1, 0, 0, 0}, y{0, 1, 0, 0};
    xgVec3 c = x;
    xgVec3Cross(&c, &y, nullptr);  // dst x a
    ExpectVec(c, 0, 0, 1);
    xgVec3Cross(&c, &y, &x);
    ExpectVec(c, 0, 0, -1);
}

TEST(XgVector, ArithmeticFormsKeepW) {
    xgVec3 a{1, 2, 3, 7}, b{4, 5, 6, 9};
    xgVec3 s = xgVec3Sum(a, b);
    ExpectVec(s, 5, 7, 9);
    EXPECT_EQ(s.w, 7.0f);
    ExpectVec(xgVec3Diff(b, a), 3, 3, 3);
    ExpectVec(xgVec3Product(a, b), 4, 10, 18);
    ExpectVec(xgVec3Quotient(b, xgVec3{2, 5, 4, 0}), 2, 1, 1.5f);
    ExpectVec(xgVec3Scaled(a, 2), 2, 4, 6);
    ExpectVec(xgVec3Divided(b, 4), 1, 1.25f, 1.5f);
    ExpectVec(xgVec3Negated(a), -1, -2, -3);
    xgVec3 v = a;
    // xgVec3AddTo returns v itself, so the chained Sub also works on v: x is 1 + 4 - 1 = 4.
    xgVec3AddTo(v, b).Sub(1, 1, 1);
    ExpectVec(v, 4, 6, 8);
    v /= 2.0f;
    ExpectVec(v, 2, 3, 4);
    EXPECT_EQ(xgVec3Dot(&a, &b), 32.0f);
    xgVec3 l;
    xgVec3Lerp(&l, &a, &b, 0.5f);
    ExpectVec(l, 2.5f, 3.5f, 4.5f);
}

TEST(XgVector, AngleTriplesWrap) {
    xgAngle3 a{INT32_MAX, 0, INT32_MIN, 3};
    xgAngle3 one{1, 1, -1, 0};
    xgAngle3 s = xgAngle3Sum(a, one);
    EXPECT_EQ(s.x, INT32_MIN);
    EXPECT_EQ(s.y, 1);
    EXPECT_EQ(s.z, INT32_MAX);
    EXPECT_EQ(s.w, 3);
    // INT32_MIN has no positive counterpart, so negating it gives itself. Signed overflow is
    // undefined in C++, so wrapping like this cannot rest on plain int arithmetic.
    EXPECT_EQ(xgAngle3Negated(a).z, INT32_MIN);
    a.Add(1, 2, 3) -= one;
    EXPECT_EQ(a.x, INT32_MAX);
    EXPECT_EQ(a.y, 1);
}

// --- Quaternions ---

TEST(XgQuat, MultiplicationSide) {
    // Hamilton i j = k, j i = -k; xgQuatMul(a, b) is b a.
    xgQuat i{1, 0, 0, 0}, j{0, 1, 0, 0}, q;
    // Given (j, i) the result is i j = k, so the first argument is the rotation applied first, as
    // in xgMatrixMultiply.
    xgQuatMul(&q, &j, &i);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(q.w, 0.0f);
    xgQuatMul(&q, &i, &j);
    EXPECT_EQ(q.z, -1.0f);
}

TEST(XgQuat, ProductMatchesTheMatrixProduct) {
    // Dyadic unit quaternions: (0.5, 0.5, 0.5, 0.5) maps X -> Y -> Z -> X;
    // (0.5, -0.5, 0.5, 0.5) maps X -> Z, Y -> -X, Z -> -Y. All exact.
    xgQuat a{0.5f, 0.5f, 0.5f, 0.5f}, b{0.5f, -0.5f, 0.5f, 0.5f}, ab;
    xgMatrix ma, mb, mab, m;
    xgQuatToMatrix(&ma, &a);
    xgQuatToMatrix(&mb, &b);
    EXPECT_EQ(ma.m[1], 1.0f);   // X -> Y
    EXPECT_EQ(mb.m[2], 1.0f);   // X -> Z
    EXPECT_EQ(mb.m[4], -1.0f);  // Y -> -X
    xgQuatMul(&ab, &a, &b);
    xgQuatToMatrix(&mab, &ab);
    xgMatrixMultiply(&m, &ma, &mb);
    ExpectMatrixEq(mab, m);
    // a first: X -> Y, then b: Y -> -X.
    xgVec3 x{1, 0, 0, 0}, out;
    xgQuatRotateVector(&out, &ab, &x);
    ExpectVec(out, -1, 0, 0);
    EXPECT_EQ(out.w, 1.0f);
}

TEST(XgQuat, MatrixRoundTrip) {
    xgQuat a{0.5f, -0.5f, 0.5f, 0.5f}, back;
    xgMatrix m;
    xgQuatToMatrix(&m, &a);
    // A quaternion and its negative give the same matrix, so the sign is lost on the way. The
    // components match because the conversion returns the one with positive w here.
    xgMatrixToQuat(&back, &m);
    EXPECT_EQ(back.x, a.x);
    EXPECT_EQ(back.y, a.y);
    EXPECT_EQ(back.z, a.z);
    EXPECT_EQ(back.w, a.w);
}

TEST(XgQuat, BasicOperations) {
    xgQuat q{1, 2, 3, 4}, r;
    xgQuatConjugate(&r, &q);
    EXPECT_EQ(r.x, -1.0f);
    EXPECT_EQ(r.w, 4.0f);
    EXPECT_EQ(xgQuatDot(&q, &q), 30.0f);
    xgQuat z{0, 0, 0, 0};
    // r.w is still 4 from the conjugate, so the 0 shows that r is written even for a zero input,
    // where the length cannot be divided by.
    xgQuatNormalize(&r, &z);
    EXPECT_EQ(r.w, 0.0f);
    xgQuatInverse(&r, &z);
    EXPECT_EQ(r.w, 0.0f);
    xgQuat two{0, 0, 0, 2};
    // The inverse is the conjugate over the squared length: 2 / 4 = 0.5.
    xgQuatInverse(&r, &two);
    EXPECT_EQ(r.w, 0.5f);
    xgQuat n{0, 0, 3, 4};
    EXPECT_EQ(xgQuatLength(&n), 5.0f);
    // Lerp without sign correction, normalised.
    xgQuat a{0, 0, 0, 1}, b{0, 0, 0, -1};
    // The blend is 0.75 x 1 + 0.25 x -1 = 0.5, which normalising brings back to 1.
    xgQuatLerp(&r, &a, &b, 0.25f);
    EXPECT_EQ(r.w, 1.0f);
}

TEST(XgQuat, FromVectors) {
    xgVec3 x{1, 0, 0, 0}, y{0, 1, 0, 0}, mx{-1, 0, 0, 0}, zero{0, 0, 0, 0};
    xgQuat q;
    xgQuatFromVectors(&q, &x, &x);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Opposite vectors: a half turn about an axis perpendicular to a.
    xgQuatFromVectors(&q, &x, &mx);
    EXPECT_EQ(q.w, 0.0f);
    xgVec3 out;
    xgQuatRotateVector(&out, &q, &x);
    ExpectVec(out, -1, 0, 0);
    xgQuatFromVectors(&q, &y, &y);
    EXPECT_EQ(q.w, 1.0f);
    xgQuatFromVectors(&q, &zero, &zero);
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.w));
    xgVec3 nan{NAN, 0, 0, 0};
    xgQuatFromVectors(&q, &nan, &x);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(XgQuat, FromAxisAngle) {
    xgVec3 axis{0, 0, 2, 0}, zero{0, 0, 0, 0};
    xgQuat q;
    xgQuatFromAxisAngle(&q, &axis, 65536 / 2);  // half turn: half angle 16384
    float s, c;
    xgSinCos(&s, &c, 16384);
    // The axis has length 2 and need not be normalised by the caller: z is the axis component 2
    // times the sine over the length.
    EXPECT_EQ(q.z, 2.0f * (s / 2.0f));
    EXPECT_EQ(q.w, c);
    xgQuatFromAxisAngle(&q, &zero, 1000);  // no axis: identity
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
}

// --- Angles ---

TEST(XgAngles, QuatFromAnglesTable) {
    xgQuat q;
    xgAngles3ToQuat(&q, 0, 0, 0);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Half of 32768: the quadrant routine's accuracy (1e-3 for the cosine).
    xgAngles3ToQuat(&q, 32768, 0, 0);
    EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-4);
    EXPECT_NEAR(q.w, 0.0f, 1e-3);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(XgAngles, QuatOrdersAgreeWithTheHamiltonProducts) {
    // XYZ is qz qy qx and ZXY is qy qx qz, from the same half-angle sines.
    const int32_t ax = 3000, ay = -7000, az = 12000;
    // Builds the quaternion of a turn about one axis from half the angle. The three angles are
    // even, so the shift loses nothing: -7000 gives -3500.
    auto factor = [](int axis, int32_t a) {
        float s, c;
        xgSinCos(&s, &c, a >> 1);
        double q[4] = {0, 0, 0, c};
        q[axis] = s;
        return std::array<double, 4>{q[0], q[1], q[2], q[3]};
    };
    // Hamilton product a b with w at index 3. The right factor acts first, so qz qy qx turns about
    // X first.
    auto mul = [](const std::array<double, 4>& a, const std::array<double, 4>& b) {
        return std::array<double, 4>{a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
                                     a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
                                     a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
                                     a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    };
    auto qx = factor(0, ax), qy = factor(1, ay), qz = factor(2, az);
    auto xyz = mul(mul(qz, qy), qx);
    auto zxy = mul(mul(qy, qx), qz);
    xgQuat q;
    xgAngles3ToQuat(&q, ax, ay, az);
    const float got[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], xyz[i], 1e-6) << i;  // float rounding of the products
    xgAngles3ToQuatZXY(&q, ax, ay, az);
    const float gotZxy[4] = {q.x, q.y, q.z, q.w};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(gotZxy[i], zxy[i], 1e-6) << i;
}

TEST(XgAngles, ExtractionInvertsTheRotations) {
    xgMatrix id = Identity(), m;
    xgVec3 v;
    // Every extracted angle is a whole number of units, within one unit of
    // the angle the matrix was built from.
    auto units = [](float radians) { return std::lround(radians / kXgRadiansPerUnit); };
    xgMatrixRotateXYZ(&m, &id, 1000, 2000, 3000);
    xgMatrixToAngles(&v, &m);
    EXPECT_NEAR(units(v.x), 1000, 1);
    EXPECT_NEAR(units(v.y), 2000, 1);
    EXPECT_NEAR(units(v.z), 3000, 1);
    // Rounding to units and multiplying back must give the identical float, which holds only if
    // the angle is a whole number of units.
    EXPECT_EQ(v.x, static_cast<float>(units(v.x)) * kXgRadiansPerUnit);
    xgMatrixRotateZXY(&m, &id, -1500, 4000, 2500);
    xgMatrixToAnglesZXY(&v, &m);
    EXPECT_NEAR(units(v.x), -1500, 1);
    EXPECT_NEAR(units(v.y), 4000, 1);
    EXPECT_NEAR(units(v.z), 2500, 1);
    xgAngleOrder order{0, 1, 2};
    xgVec3 w;
    xgMatrixRotateXYZ(&m, &id, 1000, 2000, 3000);
    xgMatrixToAnglesOrder(&w, &m, &order);
    xgMatrixToAngles(&v, &m);
    ExpectVec(w, v.x, v.y, v.z);
    // Gimbal lock: ay = 90 degrees leaves no z.
    xgMatrixRotateXYZ(&m, &id, 1000, 16384, 3000);
    // With Y at 90 degrees the X and Z rotations turn about the same axis, and only their
    // combination can be found. z is given as 0 and x takes up the rest, so x is not compared with
    // 1000.
    xgMatrixToAngles(&v, &m);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(units(v.y), 16384);
}

TEST(XgAngles, QuatToAnglesGivesIntegersAndClearsTheFourthWord) {
    xgQuat q;
    xgAngles3ToQuat(&q, 1000, -2000, 3000);
    xgAngle3 a{0, 0, 0, 99};
    xgQuatToAngles(&a, &q);
    EXPECT_NEAR(a.x, 1000, 2);
    EXPECT_NEAR(a.y, -2000, 2);
    EXPECT_NEAR(a.z, 3000, 2);
    EXPECT_EQ(a.w, 0);
}

// --- Memory, byte order, node edit ---

TEST(XgMemory, SwapsAndCopies) {
    uint32_t w = 0;
    EXPECT_EQ(xgSwap32(&w, 0x11223344u), 0x44332211u);
    EXPECT_EQ(w, 0x44332211u);
    uint16_t h = 0;
    EXPECT_EQ(xgSwap16(&h, 0xA1B2), 0xB2A1);
    uint32_t words[4] = {1, 2, 3, 4};
    // The count is in words: 2 clears words 1 and 2 and stops before the 4. xgMemCopy16 below
    // counts 16-byte blocks, so its 2 means 32 bytes, while xgMemZero takes bytes.
    xgMemZero4(words + 1, 2);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 4u);
    uint8_t a[32], b[32];
    for (int i = 0; i < 32; ++i) a[i] = static_cast<uint8_t>(i);
    xgMemZero(b, 32);
    xgMemCopy16(b, a, 2);
    EXPECT_EQ(std::memcmp(a, b, 32), 0);
}

TEST(XgNodeMatrixEdit, CodeTable) {
    xgMatrix base;
    // Elements 0 and 15 are 1 and 16 in base but 2 and 1 in payload, and the translations differ
    // too, so the checked values show what was replaced and what was kept.
    for (int i = 0; i < 16; ++i) base.m[i] = static_cast<float>(i + 1);
    base.m[12] = 1;
    base.m[13] = 2;
    base.m[14] = 3;
    xgMatrix payload = Translation(10, 20, 30);
    payload.m[0] = 2;

    struct Case {
        int32_t code;
        float t[3];
        float e0, e15;
    };
    // Going by the checked elements, code 1 takes the whole payload, 2 its translation, and 3 its
    // element 0 with the base translation kept. Codes 4 and 6 to 11 clear some or all of the
    // translation and set element 15 to 1. Codes 5, 12 and -1 change nothing.
    const Case cases[] = {
        {1, {10, 20, 30}, 2, 1}, {2, {10, 20, 30}, 1, 1}, {3, {1, 2, 3}, 2, 16}, {4, {0, 0, 0}, 1, 1},
        {5, {1, 2, 3}, 1, 16},   {6, {0, 0, 3}, 1, 1},    {7, {1, 0, 0}, 1, 1},  {8, {0, 2, 0}, 1, 1},
        {9, {0, 2, 3}, 1, 1},    {10, {1, 0, 3}, 1, 1},   {11, {1, 2, 0}, 1, 1}, {12, {1, 2, 3}, 1, 16},
        {-1, {1, 2, 3}, 1, 16},
    };
    for (const Case& c : cases) {
        xgNodeMatrixEditRecord edit{c.code, {}};
        std::memcpy(edit.matrix, payload.m, sizeof(edit.matrix));
        xgMatrix m = base;
        xgNodeMatrixEdit(3, &m, &edit);
        EXPECT_EQ(m.m[12], c.t[0]) << c.code;
        EXPECT_EQ(m.m[13], c.t[1]) << c.code;
        EXPECT_EQ(m.m[14], c.t[2]) << c.code;
        EXPECT_EQ(m.m[0], c.e0) << c.code;
        EXPECT_EQ(m.m[15], c.e15) << c.code;
    }
    // Code 0 post-multiplies: m := m payload.
    xgMatrix m = Identity();
    m.m[12] = 1;
    xgNodeMatrixEditRecord edit{0, {}};
    std::memcpy(edit.matrix, payload.m, sizeof(edit.matrix));
    // x becomes 1 + 10 = 11. The other order would first scale the 1 by the payload's 2 and give
    // 12.
    xgNodeMatrixEdit(3, &m, &edit);
    EXPECT_EQ(m.m[0], 2.0f);
    EXPECT_EQ(m.m[12], 11.0f);
    EXPECT_EQ(m.m[13], 20.0f);
}

TEST(XgNodeMatrixEdit, NodeZeroIsCapturedBeforeTheEdit) {
    xgMatrix target = Identity();
    xgSetNodeMatrixEditTarget(&target);
    xgMatrix m = Translation(1, 2, 3);
    xgNodeMatrixEditRecord edit{4, {}};
    xgNodeMatrixEdit(0, &m, &edit);
    EXPECT_EQ(target.m[13], 2.0f);
    EXPECT_EQ(m.m[13], 0.0f);
    xgMatrix other = Translation(7, 7, 7);
    // Node 1 is not captured, and a null record means no edit, so target and other both stay as
    // they are.
    xgNodeMatrixEdit(1, &other, nullptr);
    EXPECT_EQ(target.m[12], 1.0f);
    EXPECT_EQ(other.m[12], 7.0f);
    // The target pointer is global and target is a local, so it must be reset before the test
    // ends, or a later edit of node 0 would write to a dead object.
    xgSetNodeMatrixEditTarget(nullptr);
    xgNodeMatrixEdit(0, &other, nullptr);  // no target: nothing captured
    EXPECT_EQ(xgGetNodeMatrixEditTarget(), nullptr);
}

}  // namespace
