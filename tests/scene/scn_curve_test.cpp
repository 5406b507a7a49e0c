// The scene library's curve evaluators, quadratic steppers and small vector
// types.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "scene/scn_curve.h"
#include "scene/scn_vector.h"

namespace {

TEST(ScnCurveTest, EvaluatorsReproduceCurvesTheyCanRepresentExactly) {
    const float linearCubic[4] = {0, 1, 2, 3};    // evenly spaced: 3t
    const float linearQuad[3] = {0, 1, 2};        // 2t
    const float squareQuad[3] = {0, 0, 1};        // t^2
    // Hermite controls are the start value, the end value, the start tangent and the end tangent.
    // Equal ends with zero tangents therefore give a constant.
    const float linearHermite[4] = {0, 1, 1, 1};  // t
    const float flatHermite[4] = {2, 2, 0, 0};    // 2
    const float squares[3] = {0, 1, 4};           // a^2 through 0, 1, 2
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(scnCubicBezier(linearCubic, t), 3 * t, 1e-6);
        EXPECT_NEAR(scnQuadBezier(linearQuad, t), 2 * t, 1e-6);
        EXPECT_NEAR(scnQuadBezier(squareQuad, t), t * t, 1e-6);
        EXPECT_NEAR(scnCubicHermite(linearHermite, t), t, 1e-6);
        EXPECT_NEAR(scnCubicHermite(flatHermite, t), 2, 1e-6);
    }
    // The ends are the end control values.
    const float any[4] = {1, 5, -2, 4};
    // These compare exactly, so the evaluators must return the end values without rounding error.
    // The end value is the last control for Bezier (4) but the second for Hermite (5).
    EXPECT_EQ(scnCubicBezier(any, 0), 1.0f);
    EXPECT_EQ(scnCubicBezier(any, 1), 4.0f);
    EXPECT_EQ(scnCubicHermite(any, 0), 1.0f);
    EXPECT_EQ(scnCubicHermite(any, 1), 5.0f);
    // The quadratic through three points also holds outside them.
    for (float a : {0.0f, 0.5f, 1.0f, 2.0f, 3.0f, -1.0f}) EXPECT_NEAR(scnQuadThrough(squares, a), a * a, 1e-5) << a;
}

TEST(ScnCurveTest, SteppersWalkTheQuadraticBezierByTheirStep) {
    const float p0[4] = {0, 10, -4, 7.5f}, p1[4] = {3, -2, 8, 0}, p2[4] = {9, 4, 1, 0};
    // Both numbers are exact in binary, so t carries no error of its own: seven steps run from
    // 0.25 to 1.0.
    const float h = 0.125f, t0 = 0.25f;
    ScnQuadStepper3 s3;
    scnQuadStepperInit3(&s3, p0, p1, p2, t0, h);
    ScnQuadStepper1 s1;
    const float ys[3] = {p0[1], p1[1], p2[1]};
    scnQuadStepperInit1(&s1, ys, t0, h);
    // The first step returns the point at t0 itself and each later one moves on by h. The steppers
    // get t0 and h only at initialisation, so they carry the position between calls and must be
    // stepped once per turn. The tolerance is wider than for direct evaluation, since errors can
    // add up over the steps.
    for (int k = 0; k <= 6; ++k) {
        const float t = t0 + float(k) * h;
        const float* point = scnQuadStepperStep3(&s3);
        for (int i = 0; i < 3; ++i) {
            const float controls[3] = {p0[i], p1[i], p2[i]};
            EXPECT_NEAR(point[i], scnQuadBezier(controls, t), 1e-4) << "step " << k << " axis " << i;
        }
        // The first control point's fourth word rides along.
        EXPECT_EQ(point[3], 7.5f);
        EXPECT_NEAR(scnQuadStepperStep1(&s1), scnQuadBezier(ys, t), 1e-4) << "step " << k;
    }
}

TEST(ScnVectorTest, OperationsChangeAndReturnTheirVector) {
    ScnVec3 v{};
    // Each call must return the vector itself, not a copy, or the rest of the chain would be lost:
    // (1, 2, 3), (2, 3, 4), (4, 9, 16), (3, 8, 15).
    v.Set(1, 2, 3).Add(1, 1, 1).Mul(2, 3, 4).Sub(ScnVec3{1, 1, 1});  // (3, 8, 15)
    EXPECT_EQ(v.x, 3.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.z, 15.0f);
    v.Div(ScnVec3{3, 8, 5}).Scale(4).DivScalar(2);  // (2, 2, 6)
    EXPECT_EQ(v.z, 6.0f);
    // Powers of two keep every quotient exact, so plain equality works.
    const ScnVec3 a{1, 2, 4}, b{2, 4, 8};
    const ScnVec3 sum = a + b, diff = b - a, prod = a * b, quot = b / a, scaled = a * 2.0f, halved = b / 2.0f, neg = -a;
    EXPECT_EQ(sum.z, 12.0f);
    EXPECT_EQ(diff.y, 2.0f);
    EXPECT_EQ(prod.z, 32.0f);
    EXPECT_EQ(quot.x, 2.0f);
    EXPECT_EQ(scaled.y, 4.0f);
    EXPECT_EQ(halved.z, 4.0f);
    EXPECT_EQ(neg.x, -1.0f);
    ScnVec3 n{3, 0, 4};
    n.Normalize();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    ScnVec3 zero{};
    zero.Zero().Normalize();  // stays zero, no division
    EXPECT_EQ(zero.x, 0.0f);
    ScnVec3 copy{};
    EXPECT_EQ(copy.Copy(a).y, 2.0f);

    ScnIVec3 angles{};
    // x becomes 16384 + 1 = 16385, y becomes -99 and z becomes 5 + 1 - 6 = 0.
    angles.Set(16384, -100, 5).Add(ScnIVec3{1, 1, 1}).Sub(0, 0, 6);
    EXPECT_EQ(angles.x, 16385);
    EXPECT_EQ(angles.z, 0);
    const ScnIVec3 c = angles + ScnIVec3{1, 2, 3}, d = angles - ScnIVec3{1, 2, 3}, e = -angles;
    EXPECT_EQ(c.y, -97);
    EXPECT_EQ(d.x, 16384);
    EXPECT_EQ(e.x, -16385);
    ScnIVec3 f{};
    EXPECT_EQ(f.Copy(c).z, 3);

    ScnVec4 q{};
    q.Set(1, 2, 3, 4);
    EXPECT_EQ(q.w, 4.0f);
    EXPECT_EQ(q.Zero().w, 0.0f);
    ScnWordPair p{}, r{};
    p.Set(7, 9);
    EXPECT_EQ(r.Copy(p).second, 9u);
}

TEST(ScnVectorTest, SmallRoutines) {
    // The value is the part within the current second, so it starts again at 0 every second and a
    // later reading can be smaller.
    const int32_t us = scnTimeMicroseconds();
    EXPECT_GE(us, 0);
    EXPECT_LT(us, 1000000);
    EXPECT_EQ(scnDiff(10, 3), 7);
    // A plain signed subtraction would be undefined here; callers get the wrapped result.
    EXPECT_EQ(scnDiff(INT_MIN, 1), INT_MAX);  // wraps, no overflow trap
    std::vector<uint8_t> bytes(8, 0);
    // Two bytes on either side stay 0 to show that the fill keeps to its range.
    scnFillBytes(bytes.data() + 2, 4, 0xAB);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0, 0}));
    scnFree(std::malloc(16));
    // Null is accepted, as with std::free.
    scnFree(nullptr);
}

}  // namespace
