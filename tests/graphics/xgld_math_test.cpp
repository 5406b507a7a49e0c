/*
 * Checks the matrix, projection, quaternion, vector and matrix stack functions against values
 * worked out by hand or by a plain reference product. A matrix is 16 floats stored column by
 * column, so row r of column c is element 4c + r, and angles are integers with 65536 to a full
 * turn. Identity and Dyadic make the inputs and Product gives the expected result in double.
 * Inputs are mostly quarter turns and short binary fractions, which lets results be compared for
 * equality; tolerances appear where sines, roots or angle steps round. The field-of-view scale is
 * state shared between calls, so the perspective test sets it first and puts it back at the end.
 */
#include "graphics/xgld_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Mat = float[16];

// Depends on all-zero bytes reading as 0.0f, then sets the diagonal, which sits at elements 0, 5,
// 10 and 15.
void Identity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Full 4x4 product a b in double, the reference for dyadic inputs.
void Product(double* out, const float* a, const float* b) {
    // Column c of the result is a applied to column c of b, so on a column vector b acts first and
    // a second.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            // The cast comes before the multiplication: two 24-bit float mantissas fit a double's
            // 53 bits, so each term is exact.
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[4 * k + r]) * b[4 * c + k];
            out[4 * c + r] = sum;
        }
}

// Compares with ==, so 0 and -0 count as equal, which rotations by quarter turns need, while a NaN
// fails even against a NaN.
void ExpectEq16(const float* got, const float* want) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], want[i]) << "element " << i;
}

// A dyadic affine matrix: every product below is exact in float.
void Dyadic(float* m) {
    // Read by columns: row 3 is 0, 0, 0, 1 and the translation is (4, -8, 2).
    const float v[16] = {0.5f, 2, -1, 0, 1, 0.25f, 3, 0, -2, 1, 0.5f, 0, 4, -8, 2, 1};
    std::memcpy(m, v, sizeof(v));
}

// --- Octant sine ---

TEST(XggldSinCos, TableWithinTheBound) {
    struct Case {
        int32_t a;
        float s, c;
    };
    // 8192 is 45 degrees. 65535 is one unit short of a full turn, so its sine is about -2 pi /
    // 65536 = -9.6e-5, and -8192 covers a negative angle.
    const Case cases[] = {
        {0, 0, 1},
        {8192, 0.70711f, 0.70711f},
        {16384, 1, 0},
        {32768, 0, -1},
        {49152, -1, 0},
        {65535, -9.6e-5f, 1},
        {-8192, -0.70711f, 0.70711f},
    };
    for (const Case& c : cases) {
        float s, co;
        xggldSinCos(c.a, &s, &co);
        EXPECT_NEAR(s, c.s, 4e-5) << c.a;
        EXPECT_NEAR(co, c.c, 4e-5) << c.a;
        float s2, c2;
        // A whole turn more must give the very same floats, not just close ones. For -8192 this
        // compares with 57344, so negative angles have to wrap onto their positive equals.
        xggldSinCos(c.a + 65536, &s2, &c2);
        EXPECT_EQ(s, s2);
        EXPECT_EQ(co, c2);
        EXPECT_EQ(xggldSin(c.a), s);
    }
}

TEST(XggldScalar, SignedSquareRootAndReciprocal) {
    EXPECT_EQ(xggldSqrtSigned(9.0f), 3.0f);
    // The sign is taken out before the root: -4 gives -sqrt(4) = -2, where a plain square root
    // would give NaN.
    EXPECT_EQ(xggldSqrtSigned(-4.0f), -2.0f);
    EXPECT_EQ(xggldRsqrt(0.25f), 2.0f);
}

// --- Projections ---

TEST(XggldProjection, PerspectiveMapsNearToMinusOneAndFarToZero) {
    // xggldMatPerspective reads this shared scale, so it is set here instead of relying on what
    // ran before.
    xggldFovScaleSet(1.0f);
    Mat p;
    xggldMatPerspective(p, 16384, 2.0f, 1.0f, 100.0f);
    // With p[11] = -1 and p[15] = 0 the clip w is -z, the distance in front of the eye, which is
    // what the perspective divide needs.
    EXPECT_EQ(p[11], -1.0f);
    EXPECT_EQ(p[15], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[12], 0.0f);
    // Clip z over clip w for a point on the view axis. At z = -1 it is (1/99 - 100/99) / 1 = -1,
    // and at z = -100 it is (100/99 - 100/99) / 100 = 0.
    auto depth = [&p](float z) { return (p[10] * z + p[14]) / (p[11] * z + p[15]); };
    // Float rounding of -near / (far - near) and -far near / (far - near).
    EXPECT_NEAR(depth(-1.0f), -1.0f, 1e-6);
    EXPECT_NEAR(depth(-100.0f), 0.0f, 1e-6);
    // The expected quotient is formed in double and rounded once, so the function must reach the
    // same float as a single rounding.
    EXPECT_EQ(p[10], static_cast<float>(-1.0 / 99.0));
    EXPECT_EQ(p[14], static_cast<float>(-100.0 / 99.0));
    // m5 = 1 / tan(fov / 2 x scale); m0 = m5 / aspect.
    float t = tanf(8192.0f * 9.58738e-5f);
    // 8192 units are about 0.7854 radians, so t is about 1, p[5] about 1 and p[0] about 0.5 at
    // aspect 2.
    EXPECT_EQ(p[5], static_cast<float>(1.0 / t));
    EXPECT_EQ(p[0], static_cast<float>(1.0 / t / 2.0));
    xggldFovScaleSet(0.8f);
    EXPECT_EQ(xggldFovScaleGet(), 0.8f);
    Mat q;
    xggldMatPerspective(q, 16384, 2.0f, 1.0f, 100.0f);
    // The scale multiplies the tangent, not the angle: 1 / (1 x 0.8) is about 1.25, while a scaled
    // angle of 36 degrees would give about 1.38.
    EXPECT_EQ(q[5], static_cast<float>(1.0 / (t * 0.8f)));
    // Without this, later perspective matrices in the same process would be built with 0.8. The
    // EXPECT checks above do not return early, so the line is reached even when one fails.
    xggldFovScaleSet(1.0f);
}

TEST(XggldProjection, OrthoMapsTheSameDepthRange) {
    Mat p;
    xggldMatOrtho(p, -2.0f, 2.0f, -1.0f, 1.0f, 1.0f, 5.0f);
    // Row r of the matrix applied to the point (x, y, z, 1). No divide is needed, because an
    // orthographic w stays 1.
    auto at = [&p](int r, float x, float y, float z) { return p[r] * x + p[4 + r] * y + p[8 + r] * z + p[12 + r]; };
    // Depth runs from -1 at the near plane to 0 at the far one: the slope is -1/4 and the offset
    // -1.25, so z = -1 gives 0.25 - 1.25 and z = -5 gives 1.25 - 1.25.
    EXPECT_EQ(at(2, 0, 0, -1), -1.0f);
    EXPECT_EQ(at(2, 0, 0, -5), 0.0f);
    EXPECT_EQ(at(0, -2, 0, 0), -1.0f);
    EXPECT_EQ(at(0, 2, 0, 0), 1.0f);
    EXPECT_EQ(at(1, 0, 1, 0), 1.0f);
    EXPECT_EQ(p[15], 1.0f);
}

TEST(XggldProjection, MultiplyProjectionEqualsTheFullProduct) {
    Mat p, m, got;
    // The extents 8, 4 and 4 are powers of two, which keeps the entries exact, and the off-centre
    // bounds make the x and y offsets non-zero (-0.5 each).
    xggldMatOrtho(p, -2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 5.0f);
    p[11] = -1.0f;  // a projection may carry the perspective row too
    p[15] = 0.5f;
    Dyadic(m);
    // The extra row 3 entries have to take part: p[11] x m[2] = -1 x -1 adds 1 to element 3 of the
    // result.
    xggldMatMultiplyProjection(got, p, m);
    double want[16];
    Product(want, p, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(want[i])) << i;
}

// --- Matrix products and rotations ---

TEST(XggldMatrix, MultiplyIsAThenB) {
    Mat a, b, dst;
    Dyadic(a);
    Identity(b);
    b[12] = 1;
    b[13] = 2;
    b[14] = 3;
    b[0] = 2;
    // Tells the two orders apart: element 12 of a b is 0.5 x 1 + 1 x 2 - 2 x 3 + 4 = 0.5, while b
    // a would give 2 x 4 + 1 = 9.
    xggldMatMultiply(dst, a, b);
    double want[16];
    Product(want, a, b);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], static_cast<float>(want[i])) << i;
    // Aliasing either operand gives the same.
    Mat c;
    std::memcpy(c, a, sizeof(c));
    // The destination is also the first operand, so the function must read its inputs before it
    // overwrites them; c is then reloaded with b, since this call replaced its contents.
    xggldMatMultiply(c, c, b);
    ExpectEq16(c, dst);
    std::memcpy(c, b, sizeof(c));
    xggldMatMultiply(c, a, c);
    ExpectEq16(c, dst);
}

TEST(XggldMatrix, RotateRowThreeRule) {
    Mat src, dst;
    Dyadic(src);
    // A non-zero entry in row 3 shows whether a rotation copies, computes or skips that row.
    src[3] = 7.0f;
    std::memcpy(dst, src, sizeof(dst));
    xggldMatRotateZ(dst, dst, 0);
    ExpectEq16(dst, src);
    // A full matrix product would turn element 3 into 0 x 7 + 1 x 0 = 0, so the 7 checked next
    // proves that row 3 is skipped in place.
    xggldMatRotateZ(dst, dst, 16384);
    EXPECT_EQ(dst[3], 7.0f);  // in place: row 3 left as it was
    // col0' = c col0 + s col1 with s = 1, c = 0 (exact at a quarter turn).
    EXPECT_EQ(dst[0], src[4]);
    // Column 1 becomes c col1 - s col0, so element 4 is -0.5.
    EXPECT_EQ(dst[4], -src[0]);
    Mat other;
    // With a separate destination row 3 is written as 0, 0, 0, 1 instead of being taken from src,
    // so the 7 does not carry over. Columns 2 and 3 pass through unchanged above that row.
    xggldMatRotateZ(other, src, 16384);
    EXPECT_EQ(other[3], 0.0f);
    EXPECT_EQ(other[15], 1.0f);
    EXPECT_EQ(other[12], src[12]);
    EXPECT_EQ(other[8], src[8]);
}

TEST(XggldMatrix, RotationOrdersAndAxis) {
    // XYZ = Rz Ry Rx, XZY = Ry Rz Rx, ZXY = Ry Rx Rz; quarter turns are exact.
    Mat m;
    float x[3] = {1, 0, 0}, out[3];
    // The arguments are the angles about X, Y and Z whatever order the name gives; the first
    // letter in the name is applied first. In the opposite order X would go to -Z and then to Y,
    // leaving out[2] at 0.
    xggldMatRotationXYZ(m, 16384, 16384, 0);  // Rx then Ry: X -> X -> -Z
    xggldMatTransformVector(out, m, x);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], -1.0f);
    xggldMatRotationZXY(m, 16384, 0, 16384);  // Rz then Rx: X -> Y -> Z
    xggldMatTransformVector(out, m, x);
    EXPECT_EQ(out[2], 1.0f);
    xggldMatRotationXZY(m, 0, 16384, 16384);  // Rz then Ry: X -> Y -> Y
    xggldMatTransformVector(out, m, x);
    EXPECT_EQ(out[1], 1.0f);

    Mat rz, ra;
    xggldMatRotationZ(rz, 8192);
    // The axis has length 5 and must be brought to unit length first; 5 / 5 is exactly 1, so the
    // result can be compared with the plain Z rotation for equality.
    xggldMatRotationAxis(ra, 0, 0, 5, 8192);
    ExpectEq16(ra, rz);
    xggldMatRotationAxis(ra, 0, 0, 0, 8192);  // no axis: no NaN
    for (float v : ra) EXPECT_FALSE(std::isnan(v));
}

TEST(XggldMatrix, ScaleTranslateAndPreForms) {
    Mat m, got;
    Dyadic(m);
    Mat s, t;
    Identity(s);
    s[0] = 2;
    s[5] = 0.5f;
    s[10] = -1;
    Identity(t);
    t[12] = 1;
    t[13] = -2;
    t[14] = 4;
    double want[16];

    // Scaling on the right multiplies columns 0 to 2 and leaves the translation alone.
    xggldMatScale(got, m, 2, 0.5f, -1);
    Product(want, m, s);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(want[i])) << "scale " << i;
    // The offset is taken along m's own axes: element 12 is 0.5 x 1 + 1 x -2 - 2 x 4 + 4 = -5.5.
    xggldMatTranslate(got, m, 1, -2, 4);
    Product(want, m, t);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(want[i])) << "translate " << i;
    // Scaling on the left multiplies rows, so the translation changes too: element 12 becomes 2 x
    // 4 = 8.
    xggldMatPreScale(got, 2, 0.5f, -1, m);
    Product(want, s, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(want[i])) << "prescale " << i;
    // On the left the offset is simply added: element 12 becomes 4 + 1 = 5.
    xggldMatPreTranslate(got, 1, -2, 4, m);
    Product(want, t, m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], static_cast<float>(want[i])) << "pretranslate " << i;

    // In place, scale keeps the translation and element 15.
    Mat inPlace;
    Dyadic(inPlace);
    inPlace[15] = 3;
    xggldMatScale(inPlace, inPlace, 2, 2, 2);
    EXPECT_EQ(inPlace[12], 4.0f);
    EXPECT_EQ(inPlace[15], 3.0f);
}

TEST(XggldMatrix, InverseTable) {
    // Zero scale: result 0 and a zero matrix.
    Mat z, out;
    Identity(z);
    z[5] = 0;
    z[12] = 3;
    // Fills the result with large non-zero floats, so the zeros checked below must have been
    // written by the failing call.
    std::memset(out, 0x7F, sizeof(out));
    EXPECT_EQ(xggldMatInverse(out, z), 0);
    for (float v : out) EXPECT_EQ(v, 0.0f);

    // Scale (2, 4, 0.5) and translation (1, 2, 3): exact inverse.
    Mat m;
    Identity(m);
    m[0] = 2;
    m[5] = 4;
    m[10] = 0.5f;
    m[12] = 1;
    m[13] = 2;
    m[14] = 3;
    EXPECT_EQ(xggldMatInverse(out, m), 1);
    // The scales invert to 1/2, 1/4 and 2, and the translation to -(1 x 1/2), -(2 x 1/4) and -(3 x
    // 2).
    const float want[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1};
    ExpectEq16(out, want);

    // Rotation plus translation: equals the orthonormal inverse.
    Mat r, ortho;
    // Quarter and half turns give entries of 0, 1 and -1, so the inverse and the product with it
    // stay exact.
    xggldMatRotationXYZ(r, 16384, 32768, 16384);
    r[12] = 5;
    r[13] = -6;
    r[14] = 7;
    EXPECT_EQ(xggldMatInverse(out, r), 1);
    xggldMatInverseOrtho(ortho, r);
    ExpectEq16(out, ortho);
    Mat back;
    xggldMatMultiply(back, r, out);
    Mat id;
    Identity(id);
    ExpectEq16(back, id);
    xggldMatInverseOrtho(r, r);  // in place
    ExpectEq16(r, ortho);

    Mat tr;
    // This is a transpose, not an inverse: the scale 4 stays 4, and the translation is dropped.
    xggldMatTransposeRotation(tr, m);
    EXPECT_EQ(tr[12], 0.0f);
    EXPECT_EQ(tr[5], 4.0f);
}

TEST(XggldMatrix, QuatMatrixConversions) {
    // 180 degrees about Y: trace -1, largest-diagonal branch.
    Mat m;
    xggldMatRotationY(m, 32768);
    float q[4];
    xggldMatToQuat(q, m);
    EXPECT_EQ(q[0], 0.0f);
    // Either sign is accepted, since q and -q are the same rotation.
    EXPECT_EQ(std::fabs(q[1]), 1.0f);
    EXPECT_EQ(q[2], 0.0f);
    EXPECT_EQ(q[3], 0.0f);
    // Multiply by a quaternion keeps src's translation.
    Mat src, dst;
    Identity(src);
    src[12] = 9;
    const float half[4] = {0, 0, 1, 0};  // 180 degrees about Z
    xggldMatMultiplyQuat(dst, src, half);
    EXPECT_EQ(dst[12], 9.0f);
    EXPECT_EQ(dst[0], -1.0f);
    EXPECT_EQ(dst[5], -1.0f);
    EXPECT_EQ(dst[10], 1.0f);
}

TEST(XggldMatrix, QuaternionFromAnglesMatchesTheRotationMatrices) {
    // Half-angle and full-angle octant sines each err below 4e-5, so the
    // entries of the two matrices agree to a few times that.
    const int32_t ax = 5000, ay = -9000, az = 13000;
    struct Case {
        void (*quat)(float*, int32_t, int32_t, int32_t);
        void (*mat)(float*, int32_t, int32_t, int32_t);
    };
    const Case cases[] = {
        {xggldQuatFromAnglesXYZ, xggldMatRotationXYZ},
        {xggldQuatFromAnglesXZY, xggldMatRotationXZY},
        {xggldQuatFromAnglesZXY, xggldMatRotationZXY},
    };
    for (const Case& c : cases) {
        float q[4];
        Mat fromQ, direct;
        c.quat(q, ax, ay, az);
        // Compares matrices, not quaternions, because q and -q would differ element by element
        // while meaning the same rotation.
        xggldMatFromQuat(fromQ, q);
        c.mat(direct, ax, ay, az);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(fromQ[i], direct[i], 4e-4) << i;
    }
}

// --- Matrix stack ---

TEST(XggldMatrixStack, PushPopAndLimits) {
    // A limit of 2 counts the pushes above the bottom matrix, so the buffer has to hold three.
    float buffer[3 * 16];
    xggldMatrixStack stack;
    xggldMatrixStackInit(&stack, buffer, 2);
    Mat id;
    Identity(id);
    ExpectEq16(xggldMatrixStackTop(&stack), id);
    // Pop returns the depth left after it; at the bottom that is 0 and top stays put.
    EXPECT_EQ(xggldMatrixStackPop(&stack), 0u);  // bottom: nothing changes
    EXPECT_EQ(stack.top, buffer);

    Mat a;
    Dyadic(a);
    xggldMatrixStackPush(&stack, nullptr);  // duplicates the top
    EXPECT_EQ(stack.depth, 1u);
    ExpectEq16(stack.top, id);
    // Load replaces the top level only. The identity below it is seen again after the two pops
    // further down.
    xggldMatrixStackLoad(&stack, a);
    xggldMatrixStackPush(&stack, nullptr);
    ExpectEq16(stack.top, a);
    EXPECT_EQ(stack.depth, 2u);
    // Storing this one would write at buffer + 48, just past the 48 floats.
    xggldMatrixStackPush(&stack, id);  // full: ignored
    EXPECT_EQ(stack.depth, 2u);
    EXPECT_EQ(stack.top, buffer + 32);
    ExpectEq16(stack.top, a);
    EXPECT_EQ(xggldMatrixStackPop(&stack), 1u);
    EXPECT_EQ(xggldMatrixStackPop(&stack), 0u);
    ExpectEq16(stack.top, id);
    xggldMatrixStackPush(&stack, a);
    xggldMatrixStackReset(&stack);
    EXPECT_EQ(stack.depth, 0u);
    ExpectEq16(stack.top, id);
}

// --- Quaternions ---

TEST(XggldQuat, ZeroNormGivesZero) {
    const float zero[4] = {0, 0, 0, 0};
    float out[4] = {1, 1, 1, 1};
    EXPECT_EQ(xggldQuatNormalize(out, zero), 0);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    // Makes w non-zero again, so the failing inverse has to clear it too.
    out[3] = 5;
    EXPECT_EQ(xggldQuatInverse(out, zero), 0);
    for (float v : out) EXPECT_EQ(v, 0.0f);
    const float q[4] = {0, 0, 0, 2};
    EXPECT_EQ(xggldQuatNormalize(out, q), 1);
    EXPECT_EQ(out[3], 1.0f);
    const float r[4] = {1, 1, 1, 1};
    // The inverse is the conjugate over the squared norm: (-1, -1, -1, 1) / 4.
    EXPECT_EQ(xggldQuatInverse(out, r), 1);
    EXPECT_EQ(out[0], -0.25f);
    EXPECT_EQ(out[3], 0.25f);
}

TEST(XggldQuat, SlerpTable) {
    const float a[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float b[4] = {0.5f, -0.5f, 0.5f, 0.5f};  // dot 0.5
    const float minusB[4] = {-0.5f, 0.5f, -0.5f, -0.5f};
    const float minusA[4] = {-0.5f, -0.5f, -0.5f, -0.5f};
    float out[4];
    xggldQuatSlerp(out, a, b, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], a[i]);
    xggldQuatSlerp(out, a, b, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], b[i]);
    // Negative dot: sigma = -1, the result at t = 1 is -b' = b.
    xggldQuatSlerp(out, a, minusB, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], b[i]);
    // b = -a: the nearly-parallel branch returns a for every t.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        // The dot product is -1, so b is flipped onto a and the angle between them is zero;
        // dividing by its sine is what the nearly parallel branch avoids.
        xggldQuatSlerp(out, a, minusA, t);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], a[i]) << t;
    }
}

TEST(XggldQuat, SlerpHalfOfARightAngleIsTheExactHalfRotation) {
    const float s45 = static_cast<float>(std::sqrt(0.5));
    const float id[4] = {0, 0, 0, 1};
    const float quarter[4] = {0, 0, s45, s45};
    float out[4];
    xggldQuatSlerp(out, id, quarter, 0.5f);
    // Within float rounding of the exact half rotation about Z.
    const double half = std::acos(-1.0) / 8.0;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], std::sin(half), 1e-6);
    EXPECT_NEAR(out[3], std::cos(half), 1e-6);

    // At t = 0.5 the normalised midpoint of the chord bisects the angle, so Nlerp must agree with
    // Slerp here; at other inner values of t the two differ.
    xggldQuatNlerp(out, id, quarter, 0.5f);
    EXPECT_NEAR(out[2], std::sin(half), 1e-6);
    EXPECT_NEAR(out[3], std::cos(half), 1e-6);
    // Nlerp on the far side negates b.
    const float minusQuarter[4] = {0, 0, -s45, -s45};
    float far[4];
    xggldQuatNlerp(far, id, minusQuarter, 0.5f);
    // Negating minusQuarter gives exactly quarter, so the arithmetic is the same and equality
    // holds.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(far[i], out[i]);

    xggldQuatSlerpExact(out, id, quarter, 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], id[i]);
}

TEST(XggldQuat, LogExpAndSquad) {
    const float id[4] = {0, 0, 0, 1};
    float l[4], e[4];
    xggldQuatLog(l, id);
    for (float v : l) EXPECT_EQ(v, 0.0f);
    // A zero vector part has no direction to divide by, yet must give the identity.
    xggldQuatExp(e, l);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(e[i], id[i]);

    // exp(log q) = q up to the one-unit truncation of the angle (about 1e-4).
    const float s45 = static_cast<float>(std::sqrt(0.5));
    const float q[4] = {0, s45, 0, s45};
    xggldQuatLog(l, q);
    EXPECT_EQ(l[3], 0.0f);
    xggldQuatExp(e, l);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(e[i], q[i], 2e-4) << i;

    // Squad of one rotation everywhere is that rotation.
    float ctrl[4], out[4];
    // Equal neighbours have zero logarithms relative to q, so the control point falls back to q.
    xggldQuatSquadControl(ctrl, q, q, q);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ctrl[i], q[i], 2e-4);
    xggldQuatSquad(out, q, q, q, q, 0.3f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], q[i], 1e-6);
}

TEST(XggldQuat, FromAxisAngle) {
    float q[4];
    // The axis length 3 must be divided out, or q[1] would be 3.
    xggldQuatFromAxisAngle(q, 0, 3, 0, 32768);  // half angle 16384: exact
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[1], 1.0f);
    EXPECT_EQ(q[2], 0.0f);
    EXPECT_EQ(q[3], 0.0f);
    xggldQuatFromAxisAngle(q, 0, 0, 0, 32768);  // zero axis: zero vector part
    EXPECT_EQ(q[1], 0.0f);
}

// --- Vectors ---

TEST(XggldVector, Operations) {
    // b - a is (3, 4, 0), which makes the distance exactly 5.
    float a[3] = {1, 2, 3}, b[3] = {4, 6, 3}, out[3];
    xggldVecSub(out, b, a);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], 4.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(xggldVecDistance(a, b), 5.0f);
    EXPECT_EQ(xggldVecDistanceSq(a, b), 25.0f);
    xggldVecMadd(out, a, b, 0.5f);
    EXPECT_EQ(out[1], 5.0f);
    EXPECT_EQ(xggldVecDot(a, b), 25.0f);
    float c[3] = {1, 0, 0};
    const float y[3] = {0, 1, 0};
    // The result overwrites the first operand. c[2] needs the old c[0] = 1; had c[0] been replaced
    // by its new value 0 first, c[2] would come out 0.
    xggldVecCross(c, c, y);
    EXPECT_EQ(c[2], 1.0f);
    float v[3] = {0, 0, 0};
    EXPECT_EQ(xggldVecNormalize(v, v), 0);
    EXPECT_EQ(v[0], 0.0f);
    float w[3] = {0, 0, -4};
    EXPECT_EQ(xggldVecNormalize(w, w), 1);
    EXPECT_EQ(w[2], -1.0f);
    EXPECT_EQ(xggldVecLength(b), static_cast<float>(std::sqrt(61.0)));
}

}  // namespace
