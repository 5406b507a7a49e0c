/*
 * Checks the angle, rounding and random functions against the C library, fixed tables and a
 * separately computed generator. Angles are integers with 65536 units to a turn, and the two sine
 * and cosine routines are measured over every one of them. The random functions draw from two
 * generators with state that outlives a call, so their fixture resets both before and after each
 * test. Many results are compared exactly, which also fixes where the code works in float and
 * where in double.
 */
#include "graphics/xg_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/xgld_math.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Comparing bits tells -0.0 from 0.0, which the float comparison treats as equal.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The generator step as the system defines it, computed here on its own.
struct Lcg {
    uint64_t state = 0;
    // A draw is the high word of the new state without its top bit, so it fits a non-negative
    // int32_t. From state 0 the first step gives state 1, whose high word is 0.
    uint32_t Next() {
        state = state * 6364136223846793005ULL + 1;
        return static_cast<uint32_t>(state >> 32) & 0x7FFFFFFF;
    }
};

// --- Sine and cosine: both routines, table of values and error bounds ---

TEST(XgMathSine, QuadrantRoutineAtQuarterTurns) {
    struct Case {
        int32_t a;
        float sin, cos;
    };
    const Case cases[] = {
        {0, 0.0f, 1.0f}, {16384, 1.0f, 0.0f}, {32768, 0.0f, -1.0f}, {49152, -1.0f, 0.0f}, {-16384, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float s, co;
        xgSinCos(&s, &co, c.a);
        EXPECT_NEAR(s, c.sin, 1e-3) << c.a;
        EXPECT_NEAR(co, c.cos, 1e-3) << c.a;
    }
}

TEST(XgMathSine, QuadrantRoutineUsesOnlyTheLow16Bits) {
    // Whole turns are added and removed, including negative results, and the outputs must match
    // bit for bit and not just closely.
    for (int32_t a : {100, 5000, 20000, 40000, 60000}) {
        float s1, c1, s2, c2, s3, c3;
        xgSinCos(&s1, &c1, a);
        xgSinCos(&s2, &c2, a + 65536);
        xgSinCos(&s3, &c3, a - 3 * 65536);
        EXPECT_EQ(Bits(s1), Bits(s2));
        EXPECT_EQ(Bits(c1), Bits(c2));
        EXPECT_EQ(Bits(s1), Bits(s3));
        EXPECT_EQ(Bits(c1), Bits(c3));
    }
}

TEST(XgMathSine, ErrorBoundsOverTheWholeTurn) {
    // Quadrant routine: about 1e-4 for the sine, 1e-3 for the cosine.
    // Octant routine of the back end: below 4e-5 for both.
    double quadSin = 0, quadCos = 0, octSin = 0, octCos = 0, octSinOnly = 0, octCosOnly = 0;
    for (int32_t a = 0; a < 65536; ++a) {
        double r = a * kTwoPi / 65536.0;
        double s = std::sin(r), c = std::cos(r);
        float qs, qc, os, oc;
        xgSinCos(&qs, &qc, a);
        // The argument order differs between the two routines: this one takes the angle first, the
        // one above takes it last.
        xggldSinCos(a, &os, &oc);
        quadSin = std::max(quadSin, std::fabs(qs - s));
        quadCos = std::max(quadCos, std::fabs(qc - c));
        octSin = std::max(octSin, std::fabs(os - s));
        octCos = std::max(octCos, std::fabs(oc - c));
        octSinOnly = std::max(octSinOnly, std::fabs(xggldSin(a) - s));
        octCosOnly = std::max(octCosOnly, std::fabs(xggldCos(a) - c));
    }
    EXPECT_LT(quadSin, 1e-4);
    EXPECT_LT(quadCos, 1e-3);
    EXPECT_LT(octSin, 4e-5);
    EXPECT_LT(octCos, 4e-5);
    EXPECT_LT(octSinOnly, 4e-5);
    EXPECT_LT(octCosOnly, 4e-5);
}

TEST(XgMathSine, LibraryFormsConvertTheWholeAngle) {
    // (float)a x 9.58738e-5 radians, so a turn more is a different float.
    EXPECT_EQ(xgSin(16384), sinf(16384.0f * 9.58738e-5f));
    // The factor is 2 pi / 65536, rounded. The expected value repeats the same float product,
    // because another grouping or a double product could change the last bit.
    EXPECT_EQ(xgCos(32768), cosf(32768.0f * 9.58738e-5f));
    EXPECT_EQ(xgTan(8192), tanf(8192.0f * 9.58738e-5f));
    EXPECT_EQ(xgSin(0), 0.0f);
    EXPECT_EQ(xgCsc(16384), static_cast<float>(1.0 / static_cast<double>(sinf(16384.0f * 9.58738e-5f))));
    float s, c;
    xgSinCos(&s, &c, 8192);
    // The cotangent is built from the quadrant routine's sine and cosine, not from the library's
    // tangent, so it carries that routine's error.
    EXPECT_EQ(xgCot(8192), static_cast<float>(static_cast<double>(c) / static_cast<double>(s)));
}

// --- Rounding ---

TEST(XgMathRounding, TableOfValues) {
    struct Case {
        // Here away means away from zero, so -1.2 gives -2 and 2.5 gives 3. The fraction is x
        // minus its truncation and keeps the sign of x. Its -1.2 row is written as a sum because
        // that float differs from -0.2f. From 8388608 up a float has no fraction, and 1e30 also
        // rules out going through a 32-bit integer.
        float x, floor, ceil, trunc, away, frac;
    };
    const Case cases[] = {
        {-0.5f, -1.0f, 0.0f, 0.0f, -1.0f, -0.5f},
        {-1.5f, -2.0f, -1.0f, -1.0f, -2.0f, -0.5f},
        {-1.2f, -2.0f, -1.0f, -1.0f, -2.0f, -1.2f + 1.0f},
        {-1.25f, -2.0f, -1.0f, -1.0f, -2.0f, -0.25f},
        {2.5f, 2.0f, 3.0f, 2.0f, 3.0f, 0.5f},
        {2.75f, 2.0f, 3.0f, 2.0f, 3.0f, 0.75f},
        {-2.0f, -2.0f, -2.0f, -2.0f, -2.0f, 0.0f},
        {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 0.0f},
        {8388609.0f, 8388609.0f, 8388609.0f, 8388609.0f, 8388609.0f, 0.0f},
        {-16777216.0f, -16777216.0f, -16777216.0f, -16777216.0f, -16777216.0f, 0.0f},
        {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 0.0f},
        {8388607.5f, 8388607.0f, 8388608.0f, 8388607.0f, 8388608.0f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xgFloor(c.x), c.floor) << c.x;
        EXPECT_EQ(xgCeil(c.x), c.ceil) << c.x;
        EXPECT_EQ(xgTrunc(c.x), c.trunc) << c.x;
        EXPECT_EQ(xgRoundAway(c.x), c.away) << c.x;
        EXPECT_EQ(xgFrac(c.x), c.frac) << c.x;
    }
}

TEST(XgMathRounding, FmodTruncatesTheQuotient) {
    // The quotient -7 / 3 truncates to -2, leaving -7 + 6 = -1, so the result takes the sign of
    // the first argument.
    EXPECT_EQ(xgFmod(-7.0f, 3.0f), -1.0f);
    EXPECT_EQ(xgFmod(7.0f, -3.0f), 1.0f);
    EXPECT_EQ(xgFmod(7.5f, 2.0f), 1.5f);
}

TEST(XgMathScalar, FloatFunctions) {
    EXPECT_EQ(Bits(xgFabs(-0.0f)), Bits(0.0f));
    EXPECT_EQ(xgFabs(-3.5f), 3.5f);
    EXPECT_EQ(xgSqrt(16.0f), 4.0f);
    EXPECT_EQ(xgRsqrt(4.0f), 0.5f);
    EXPECT_EQ(xgHypot(3.0f, 4.0f), 5.0f);
    EXPECT_EQ(xgPowf(2.0f, 10.0f), 1024.0f);
}

// --- Inverse trigonometry in angle units ---

TEST(XgMathInverse, IntegerAnglesTruncateTowardZero) {
    struct Case {
        const char* name;
        int32_t got, want;
    };
    // Because the scaled result is truncated, a value just below 16384 would come out as 16383, so
    // these rows also check the scale factor. Half a turn is reported as 32768 and doesn't wrap to
    // -32768.
    const Case cases[] = {
        {"acos(0)", xgAcos(0.0f), 16384},
        {"acos(1)", xgAcos(1.0f), 0},
        {"acos(-1)", xgAcos(-1.0f), 32768},
        {"asin(1)", xgAsin(1.0f), 16384},
        {"asin(-1)", xgAsin(-1.0f), -16384},
        {"atan(1)", xgAtan(1.0f), 8192},
        {"atan(-1)", xgAtan(-1.0f), -8192},
        {"atan2(1,0)", xgAtan2(1.0f, 0.0f), 16384},
        {"atan2(0,-1)", xgAtan2(0.0f, -1.0f), 32768},
        {"atan2(-1,0)", xgAtan2(-1.0f, 0.0f), -16384},
        {"atan2(0,1)", xgAtan2(0.0f, 1.0f), 0},
        {"acsc(1)", xgAcsc(1.0f), 16384},
        {"asec(1)", xgAsec(1.0f), 0},
        {"acot(1)", xgAcot(1.0f), 8192},
        {"asinh(0)", xgAsinh(0.0f), 0},
        {"acosh(1)", xgAcosh(1.0f), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(XgMathInverse, NaNAndOutOfRangeResultsAreDefined) {
    // acos of 2 and acosh below 1 have no value: the angle is 0.
    EXPECT_EQ(xgAcos(2.0f), 0);
    EXPECT_EQ(xgAsin(-3.0f), 0);
    EXPECT_EQ(xgAcosh(0.5f), 0);
    EXPECT_EQ(xgAtan2(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0);
    // Infinite radians saturate.
    EXPECT_EQ(xgAsinh(std::numeric_limits<float>::infinity()), INT32_MAX);
    // Values beyond the integer range stop at its ends, while -2.9 simply loses its fraction.
    EXPECT_EQ(xgFloatToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(xgFloatToInt(-2.9f), -2);
}

TEST(XgMathInverse, RadianFormsSkipTheScaling) {
    EXPECT_EQ(xgAcosf(0.0f), acosf(0.0f));
    EXPECT_EQ(xgAtan2f(1.0f, 1.0f), static_cast<float>(std::atan2(1.0, 1.0)));
    // The inverse cotangent is the arctangent of the reciprocal, so 2 becomes atan(0.5).
    EXPECT_EQ(xgAcotf(2.0f), atanf(0.5f));
    // acoth(3) = 0.5 ln(2), the log and halving in double.
    EXPECT_EQ(xgAcothf(3.0f), static_cast<float>(0.5 * std::log(2.0)));
}

// --- Random generators ---

class XgRandTest : public testing::Test {
protected:
    // The generators keep their state between tests, so every test starts from zero whatever ran
    // before it.
    void SetUp() override { xgResetRand(); }
    void TearDown() override { xgResetRand(); }
};

TEST_F(XgRandTest, IntegerSequenceAfterReset) {
    // First draw: state 1, h = 0. Second: state = multiplier + 1, h = its
    // high word 1481765933.
    EXPECT_EQ(xgRand(0xFFFFFFFFu), 0);
    // A modulus of 0xFFFFFFFF is larger than any 31-bit draw and so returns the draw itself.
    EXPECT_EQ(xgRand(0xFFFFFFFFu), 1481765933);
    Lcg lcg;
    lcg.Next();
    lcg.Next();
    for (uint32_t n : {7u, 100u, 1u, 65536u, 3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        int32_t got = xgRand(n);
        // The range is applied as a plain modulus, so n itself never comes out and a range of 1
        // gives 0 while still using a draw.
        EXPECT_EQ(static_cast<uint32_t>(got), lcg.Next() % n);
        EXPECT_GE(got, 0);
    }
}

TEST_F(XgRandTest, FloatSequenceAfterReset) {
    Lcg lcg;
    EXPECT_EQ(xgRandf(5.0f), 0.0f);
    lcg.Next();
    // h = 1481765933 rounds to the float 1481765888 before scaling.
    EXPECT_EQ(xgRandf(1.0f), static_cast<float>(1481765888.0 / 2147483648.0));
    lcg.Next();
    for (float x : {1.0f, 10.0f, 0.5f, -2.0f}) {
        // The order of rounding matters: the draw becomes a float first, the scaling by 1 / 2^31
        // is done in double, and only the product is narrowed. A negative range mirrors the
        // results below zero.
        double want = static_cast<double>(static_cast<float>(lcg.Next())) * x * 4.656612873077393e-10;
        EXPECT_EQ(xgRandf(x), static_cast<float>(want));
    }
}

TEST_F(XgRandTest, GeneratorsAreIndependent) {
    int32_t alone[8];
    for (int32_t& v : alone) v = xgRand(1000);
    xgResetRand();
    int32_t mixed[8];
    for (int32_t& v : mixed) {
        // Float draws before and after each integer draw would shift the integer sequence if the
        // two shared a state.
        xgRandf(1.0f);
        v = xgRand(1000);
        xgRandf(3.0f);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mixed[i], alone[i]);
    // And the float generator is not moved by integer draws.
    xgResetRand();
    float f1 = xgRandf(1.0f);
    float f2 = xgRandf(1.0f);
    xgResetRand();
    xgRand(10);
    EXPECT_EQ(xgRandf(1.0f), f1);
    xgRand(10);
    EXPECT_EQ(xgRandf(1.0f), f2);
}

TEST_F(XgRandTest, SetStateReturnsThePreviousStateAdvancedByDraws) {
    // The low word comes first and the high word second, forming 0x0123456789ABCDEF. The call
    // returns the state it replaces, which is 0 after the reset.
    EXPECT_EQ(xgSetRandState(0x89ABCDEFu, 0x01234567u), 0u);
    xgRand(10);
    xgRand(10);
    uint64_t s = 0x0123456789ABCDEFULL;
    s = s * 6364136223846793005ULL + 1;
    s = s * 6364136223846793005ULL + 1;
    EXPECT_EQ(xgSetRandState(5, 6), s);
    EXPECT_EQ(xgSetRandState(0, 0), (uint64_t{6} << 32) | 5);

    EXPECT_EQ(xgSetRandfState(1, 2), 0u);
    xgRandf(1.0f);
    uint64_t f = ((uint64_t{2} << 32) | 1) * 6364136223846793005ULL + 1;
    EXPECT_EQ(xgSetRandfState(0, 0), f);
}

TEST_F(XgRandTest, SrandSeedsOnlyTheFloatGeneratorAndTheCLibrary) {
    // A marker in the integer generator: it must still read 77 after the seeding, which sets the
    // float state to 1234 instead.
    xgSetRandState(77, 0);
    EXPECT_EQ(xgSrand(1234), 1234u);
    EXPECT_EQ(xgSetRandfState(0, 0), 1234u);
    EXPECT_EQ(xgSetRandState(0, 0), 77u);
    // Drawn before the library is seeded again, so it is the first value after xgSrand and must
    // equal the first one after seeding directly.
    int r = std::rand();
    std::srand(1234);
    EXPECT_EQ(r, std::rand());
}

TEST_F(XgRandTest, ZeroRangeReturnsZeroAndStillDraws) {
    // Zero can't be used as a modulus, so it has its own result, but the state must still advance
    // to keep later draws in step.
    EXPECT_EQ(xgRand(0), 0);
    EXPECT_EQ(xgRand(0), 0);
    // Two draws were made: the next is the third of the sequence.
    Lcg lcg;
    lcg.Next();
    lcg.Next();
    EXPECT_EQ(static_cast<uint32_t>(xgRand(0xFFFFFFFFu)), lcg.Next());
}

TEST_F(XgRandTest, CRandfGivesMultiplesOf1Over29999) {
    std::srand(99);
    for (int i = 0; i < 2000; ++i) {
        float v = xgCRandf(1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Scaling back gives the nearest whole step, and dividing again must reproduce the value
        // exactly, which proves it is one of the multiples.
        float k = std::round(v * 29999.0f);
        ASSERT_EQ(v, k / 29999.0f);
    }
    EXPECT_EQ(29999.0f * 1.0f / 29999.0f, 1.0f);  // the top value is x itself
    std::srand(5);
    int r = std::rand();
    std::srand(5);
    // The remainder runs from 0 to 29999. It is multiplied by x before the division, and the order
    // counts because the comparison is exact.
    EXPECT_EQ(xgCRandf(2.0f), static_cast<float>(r % 30000) * 2.0f / 29999.0f);
}

TEST_F(XgRandTest, ResetZeroesBothStatesAndTheCLibrary) {
    // Every state is made non-zero or reseeded first, so the zeros below can come only from the
    // reset.
    xgSetRandState(1, 2);
    xgSetRandfState(3, 4);
    std::srand(42);
    xgResetRand();
    EXPECT_EQ(xgSetRandState(0, 0), 0u);
    EXPECT_EQ(xgSetRandfState(0, 0), 0u);
    int r = std::rand();
    std::srand(0);
    EXPECT_EQ(r, std::rand());
}

}  // namespace
