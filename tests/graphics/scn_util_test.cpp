// The library's utilities: truncation and fractions, random draws, angles,
// quaternions, normalising, matrices over the back end, memory and the
// warning print.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "graphics/xgld_math.h"
#include "graphics/scn_util.h"

namespace {

// Truncation goes toward zero, floor toward minus infinity, and the fraction is x minus the
// truncated value, so it keeps the sign of x: -1.5 gives -1, -2 and -0.5. 1.0e9 is past the range
// where a float can hold a fraction. EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero
// is not checked.
TEST(ScnUtilTest, TruncateFloorAndFraction) {
    const struct {
        float x, truncated, floored, fraction;
    } cases[] = {
        {-1.5f, -1.0f, -2.0f, -0.5f}, {1.5f, 1.0f, 1.0f, 0.5f},       {-1.25f, -1.0f, -2.0f, -0.25f},
        {2.0f, 2.0f, 2.0f, 0.0f},     {-3.0f, -3.0f, -3.0f, 0.0f},    {0.75f, 0.0f, 0.0f, 0.75f},
        {-0.5f, -0.0f, -1.0f, -0.5f}, {1.0e9f, 1.0e9f, 1.0e9f, 0.0f}, {2.5f, 2.0f, 2.0f, 0.5f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scnTruncate(c.x), c.truncated) << c.x;
        EXPECT_EQ(scnFloorB(c.x), c.floored) << c.x;
        EXPECT_EQ(scnFraction(c.x), c.fraction) << c.x;
    }
}

// The draws are hundredths of the bound, k from 1 to 100, and k = 100 is halved instead of
// returning the bound itself. With a bound of 10 that leaves 0.1 to 9.9, which is 99 different
// values, with 5 occurring twice as often as the others.
TEST(ScnUtilTest, RandomFractionNeverReachesItsBoundAndHalvesIt) {
    std::srand(7);
    int halves = 0;
    std::set<float> seen;
    for (int i = 0; i < 20000; ++i) {
        const float r = scnRandomFraction(10.0f);
        ASSERT_LT(r, 10.0f);
        ASSERT_GT(r, 0.0f);
        if (r == 5.0f) ++halves;
        seen.insert(r);
    }
    // An exact count holds because equal k give bit-equal floats, and 20000 draws over 100 values
    // leave practically none unseen.
    EXPECT_EQ(seen.size(), 99u);
    // 5 comes from k = 50 and k = 100: about 2 in 100 draws.
    EXPECT_GT(halves, 300);
    // 20000 draws at 2 in 100 give 400 on average with a standard deviation near 20, so 300 and
    // 500 lie about five deviations away.
    EXPECT_LT(halves, 500);
    // A zero bound has nothing strictly below it that is also positive, so the result is 0 and the
    // strict limits above do not apply.
    EXPECT_EQ(scnRandomFraction(0.0f), 0.0f);
}

// A bound of 0 yields 0 although no unsigned value lies below it, and a bound of 1 leaves 0 alone.
// The range form takes and returns floats but draws whole numbers, here 3 to 7, with the upper end
// excluded.
TEST(ScnUtilTest, RandomIntStaysBelowItsBound) {
    std::srand(11);
    EXPECT_EQ(scnRandomInt(0), 0u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(scnRandomInt(1), 0u);
        EXPECT_LT(scnRandomInt(255), 255u);
        const float r = scnRandomIntRange(3.0f, 8.0f);
        EXPECT_GE(r, 3.0f);
        EXPECT_LT(r, 8.0f);
        EXPECT_EQ(r, std::trunc(r));
    }
}

// A full turn is 65536 units, so a quarter is 16384. The arguments come in the order of atan2,
// sine part first: (1, 0) is a quarter turn and (0, 1) is zero.
TEST(ScnUtilTest, AnglesOfDirections) {
    EXPECT_EQ(scnAtan2Angle(1.0f, 0.0f), 16384);
    EXPECT_EQ(scnAtan2Angle(0.0f, 1.0f), 0);
    EXPECT_EQ(scnAtan2Angle(-1.0f, 0.0f), -16384);
    int32_t angles[3];
    scnDirXyzToAngles(angles, 1.0f, 0.0f, 0.0f);  // yaw a quarter turn
    EXPECT_EQ(angles[1], 16384);
    EXPECT_EQ(angles[0], 0);
    scnDirXyzToAngles(angles, 0.0f, 1.0f, 0.0f);  // straight up: pitch -quarter
    EXPECT_EQ(angles[0], -16384);
    EXPECT_EQ(angles[2], 0);
}

TEST(ScnUtilTest, QuaternionsOfAnglesAndMatrices) {
    float q[4];
    // 0x4000 is a quarter turn about y. A quaternion holds half the angle, so sin 45 and cos 45,
    // both about 0.7071, land in q[1] and q[3]; the scalar part comes last.
    scnAnglesToQuat(q, 0, 0x4000, 0);
    const float s45 = std::sin(3.14159265f / 4);
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    // The back end's sine polynomials are good to about 1e-4.
    EXPECT_NEAR(q[1], s45, 1e-4f);
    EXPECT_NEAR(q[2], 0.0f, 1e-6f);
    EXPECT_NEAR(q[3], s45, 1e-4f);

    // (0, 0, sin h, cos h) turns by -2h about z; (sin h, 0, 0, cos h) by 2h about x.
    const float h = 0.3f;
    const float aboutZ[4] = {0.0f, 0.0f, std::sin(h), std::cos(h)};
    float m[16];
    scnMatFromQuat(m, aboutZ);
    // With h = 0.3 the turn is -0.6 radians: m[0] is cos(-0.6), about 0.825, and m[1] is
    // sin(-0.6), about -0.565. Elements 0 to 3 form the first column, so m[4] carries the opposite
    // sign.
    EXPECT_NEAR(m[0], std::cos(-2 * h), 1e-5f);
    EXPECT_NEAR(m[1], std::sin(-2 * h), 1e-5f);
    EXPECT_NEAR(m[4], -std::sin(-2 * h), 1e-5f);
    const float aboutX[4] = {std::sin(h), 0.0f, 0.0f, std::cos(h)};
    scnMatFromQuat(m, aboutX);
    EXPECT_NEAR(m[5], std::cos(2 * h), 1e-5f);
    EXPECT_NEAR(m[6], std::sin(2 * h), 1e-5f);
    EXPECT_NEAR(m[9], -std::sin(2 * h), 1e-5f);
    EXPECT_EQ(m[15], 1.0f);

    // Angles back from an Rz Ry Rx matrix.
    float r[16];
    // With a null source the rotation multiplies onto r itself, so r has to hold the identity
    // first.
    xggldMatIdentity(r);
    scnMatRotateXYZAngles(r, 1000, -2000, 3000, nullptr);
    float radians[3];
    scnMatToAngles(radians, r);
    // Two units of 65536 are about 0.011 degrees, room for the rounding of the trip through sines
    // and back.
    EXPECT_NEAR(radians[0] * SCN_RAD_TO_ANGLE, 1000.0f, 2.0f);
    EXPECT_NEAR(radians[1] * SCN_RAD_TO_ANGLE, -2000.0f, 2.0f);
    EXPECT_NEAR(radians[2] * SCN_RAD_TO_ANGLE, 3000.0f, 2.0f);
}

// The bytes are compared so that a changed last bit or a zero of the other sign would show. The
// zero vector has no length to divide by and has to come back as it was instead of as NaN. The
// fourth element takes no part in the length and is carried through, also when the source is a
// separate vector.
TEST(ScnUtilTest, NormalisingUnitAndZeroVectorsChangesNoBit) {
    const float cases[][4] = {{1.0f, 0.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 0.0f, -3.0f}, {0.0f, -1.0f, 0.0f, 0.5f}};
    for (const auto& c : cases) {
        float v[4];
        std::memcpy(v, c, sizeof v);
        scnVecNormalize(v, nullptr);
        EXPECT_EQ(std::memcmp(v, c, sizeof v), 0);
        float out[4] = {9, 9, 9, 9};
        scnVecNormalize(out, c);
        EXPECT_EQ(std::memcmp(out, c, sizeof out), 0);
    }
    // The length is 5, so the vector becomes (0.6, 0, 0.8).
    float v[4] = {3.0f, 0.0f, 4.0f, 0.0f};
    scnVecNormalize(v, nullptr);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(ScnUtilTest, NullSecondSourcesUseTheDestination) {
    float a[4] = {1, 2, 3, 0};
    const float b[4] = {10, 20, 30, 0};
    // With null the first operand is the destination: a becomes (11, 22, 33), and the subtraction
    // below brings it back to (1, 2, 3).
    scnVecAdd(a, b, nullptr);
    EXPECT_EQ(a[2], 33.0f);
    scnVecSub(a, b, nullptr);
    EXPECT_EQ(a[1], 2.0f);
    float x[4] = {1, 0, 0, 0};
    const float y[4] = {0, 1, 0, 0};
    scnVecCross(x, y, nullptr);  // x cross y
    EXPECT_EQ(x[2], 1.0f);

    float m[16];
    scnMatIdentity(m);
    scnMatTranslateXyz(m, 1, 2, 3, nullptr);
    // The scale is multiplied on the right, so it reaches a point first: (1, 1, 1) becomes (2, 2,
    // 2) and then (3, 4, 5). The other order would give (4, 6, 8).
    scnMatScaleXyz(m, 2, 2, 2, nullptr);
    const float p[3] = {1, 1, 1};
    float out[3];
    scnMatTransformPoint(out, m, p);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[2], 5.0f);
    scnMatClearTranslation(m, nullptr);
    // The arguments are row, then column: (0, 3) is the x translation, now cleared, while the
    // scale at (0, 0) stays.
    EXPECT_EQ(scnMatGetElement(m, 0, 3), 0.0f);
    EXPECT_EQ(scnMatGetElement(m, 0, 0), 2.0f);
    float axis[3];
    // A 4 x 4 matrix has no axis 5. The array starts uninitialised, so the zero expected below has
    // to be written by the call.
    scnMatGetAxis(axis, m, 5);
    EXPECT_EQ(axis[0], 0.0f);
}

TEST(ScnUtilTest, MemoryCopiesLikeMemmove) {
    uint8_t bytes[64];
    uint8_t expected[64];
    for (int i = 0; i < 64; ++i) bytes[i] = expected[i] = uint8_t(i);
    // The destination starts 3 bytes into the source, so a plain ascending copy would read bytes
    // it had already overwritten and repeat the first three. The second copy overlaps the other
    // way round, where a descending copy would go wrong.
    scnMemCopy(bytes + 3, bytes, 40);
    std::memmove(expected + 3, expected, 40);
    EXPECT_EQ(std::memcmp(bytes, expected, 64), 0);
    scnMemCopy(bytes, bytes + 5, 40);
    std::memmove(expected, expected + 5, 40);
    EXPECT_EQ(std::memcmp(bytes, expected, 64), 0);
    uint32_t words[5] = {};
    // The count is in words, not bytes: four are filled, and words[4] stands guard behind them.
    scnMemFill32(words, 0xA1B2C3D4u, 4);
    EXPECT_EQ(words[3], 0xA1B2C3D4u);
    EXPECT_EQ(words[4], 0u);
    EXPECT_EQ(scnSwap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(scnSwap16(0x1122), 0x2211);
}

TEST(ScnUtilTest, WarningsAreCutAt67Characters) {
    testing::internal::CaptureStderr();
    scnPrintWarning("%s", std::string(100, 'w').c_str());
    scnPrintWarning("heap alloc fail @ %x", 0u);
    const std::string text = testing::internal::GetCapturedStderr();
    // The first message is cut to 67 characters and gets no newline added, so the second follows
    // on the same line.
    EXPECT_EQ(text, std::string(67, 'w') + "heap alloc fail @ 0");
}

// A cut line that ended with its newline still ends with one, so the next
// message starts a line of its own; one that fits is written unchanged.
TEST(ScnUtilTest, ACutLineKeepsItsNewline) {
    testing::internal::CaptureStderr();
    scnPrintWarning("%s has no effect data in entries %d\n", std::string(60, 'b').c_str(), 3);
    scnPrintWarning("trace %d\n", 7);
    scnPrintWarning("%s\n", std::string(66, 'c').c_str());
    const std::string text = testing::internal::GetCapturedStderr();
    // The newline counts toward the 67: 60 letters, the 6 characters of " has n" and the newline.
    // The last message, 66 letters and a newline, is exactly 67 and stays whole.
    EXPECT_EQ(text, std::string(60, 'b') + " has n\n" + "trace 7\n" + std::string(66, 'c') + "\n");
}

}  // namespace
