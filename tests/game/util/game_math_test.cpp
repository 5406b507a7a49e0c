// The game's random streams and its angle, quaternion and steering helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "game/util/game_math.h"
#include "graphics/xg_math.h"
#include "graphics/xg_vector.h"

namespace {

// Puts both global streams at fixed states before a test, so its draws repeat from run to run, and
// restores the earlier states afterwards.
class GameRandTest : public testing::Test {
protected:
    void SetUp() override {
        // The setter returns the state it replaces, so one call both seeds the stream and saves
        // what TearDown puts back, low word first.
        m_Float = RandSetFloatState(0x1234u, 0x5678u);
        m_Int = RandSetIntState(0x9ABCu, 0xDEF0u);
    }
    void TearDown() override {
        RandSetFloatState(static_cast<uint32_t>(m_Float), static_cast<uint32_t>(m_Float >> 32));
        RandSetIntState(static_cast<uint32_t>(m_Int), static_cast<uint32_t>(m_Int >> 32));
    }
    uint64_t m_Float = 0;
    uint64_t m_Int = 0;
};

TEST_F(GameRandTest, StreamsStepLikeTheGraphicsGenerators) {
    // The same step on the same state as xgRand/xgRandf gives the same h.
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x80000000u}) {
        RandSetIntState(seed, seed ^ 0x5555u);
        const uint64_t savedInt = xgSetRandState(seed, seed ^ 0x5555u);
        for (int i = 0; i < 50; ++i) ASSERT_EQ(RandInt(1000003), xgRand(1000003));
        xgSetRandState(static_cast<uint32_t>(savedInt), static_cast<uint32_t>(savedInt >> 32));
    }
    // The float and integer streams are separate: drawing one leaves the
    // other's state alone.
    const uint64_t intState = RandGetIntState();
    for (int i = 0; i < 10; ++i) RandFloat(1.0f);
    EXPECT_EQ(RandGetIntState(), intState);
    const uint64_t floatState = RandGetFloatState();
    for (int i = 0; i < 10; ++i) RandInt(7);
    EXPECT_EQ(RandGetFloatState(), floatState);
    // The game's streams do not move the graphics library's.
    const uint64_t xgInt = xgSetRandState(1, 2);
    xgSetRandState(1, 2);
    RandInt(10);
    // The call that restores the library's state also returns the one it replaces. Low word 1 and
    // high word 2 make 0x0000000200000001, so getting that value back means RandInt did not step
    // it.
    EXPECT_EQ(xgSetRandState(static_cast<uint32_t>(xgInt), static_cast<uint32_t>(xgInt >> 32)), 0x0000000200000001ull);
}

// A float keeps 24 significant bits, so 0x7FFFFFFF rounds up to 2^31 and a plain scaling by h /
// 2^31 reaches x itself. Ordinary draws seldom land there, so the test builds the state that leads
// to it.
TEST_F(GameRandTest, RandFloatStaysBelowX) {
    // A state whose next h is the top value 0x7FFFFFFF: xgRandf would give x.
    // S' = S a + 1 must have its upper word 0x7FFFFFFF or 0xFFFFFFFF; search a
    // state by stepping backwards through the inverse multiplier.
    constexpr uint64_t a = 6364136223846793005ull;
    uint64_t inverse = 1;  // a^-1 mod 2^64 by Newton's iteration
    // Each pass doubles the number of correct low bits. Since a is odd, the start value 1 is right
    // in its lowest bit, and six passes give 2, 4, 8, 16, 32 and then 64 bits.
    for (int i = 0; i < 6; ++i) inverse *= 2 - a * inverse;
    const uint64_t wanted = 0x7FFFFFFFFFFFFFFFull;
    // Solves before * a + 1 = wanted; unsigned wrapping supplies the modulo 2^64.
    const uint64_t before = (wanted - 1) * inverse;
    for (float x : {1.0f, 3.5f, 1000.0f, -2.0f}) {
        RandSetFloatState(static_cast<uint32_t>(before), static_cast<uint32_t>(before >> 32));
        const float r = RandFloat(x);
        EXPECT_EQ(RandGetFloatState(), wanted);
        if (x > 0.0f) {
            EXPECT_LT(r, x);
            EXPECT_GE(r, 0.0f);
        } else {
            // A negative x mirrors the range, so the bound that must not be reached lies below the
            // result.
            EXPECT_GT(r, x);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        const float r = RandFloat(2.0f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 2.0f);
    }
}

TEST_F(GameRandTest, IntegerDrawsAndTheirEdges) {
    for (int i = 0; i < 2000; ++i) {
        const int32_t r = RandIntExcept(5, 2);
        ASSERT_NE(r, 2);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        // Excluding 0 from a range of one value leaves nothing to draw, and the result is still 0.
        // A caller can get the excluded value back in this case.
        ASSERT_EQ(RandIntExcept(1, 0), 0);
        const int32_t range = RandRange(-3, 4);
        ASSERT_GE(range, -3);
        ASSERT_LT(range, 4);
    }
    // An empty range gives its bound and still steps the stream.
    const uint64_t before = RandGetIntState();
    EXPECT_EQ(RandInt(0), 0);
    EXPECT_EQ(RandRange(7, 7), 7);
    EXPECT_NE(RandGetIntState(), before);
    // Every value of a small range turns up.
    std::set<int32_t> seen;
    // The fixture's seed makes this repeatable. Even with free draws, 500 tries would miss one of
    // three values with a chance of only about 3 * (2/3)^500.
    for (int i = 0; i < 500; ++i) seen.insert(RandIntExcept(4, 1));
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2, 3}));
}

TEST_F(GameRandTest, ChanceAndShuffle) {
    const uint64_t before = RandGetFloatState();
    // These two answers are certain without a random number, so a caller cannot count on one draw
    // per call.
    EXPECT_EQ(RandChance(0.0f), 0);
    EXPECT_EQ(RandChance(1.5f), 1);
    EXPECT_EQ(RandGetFloatState(), before);  // no draw for either
    for (int i = 0; i < 200; ++i) ASSERT_EQ(RandChance(1.0f), 1);
    int hits = 0;
    for (int i = 0; i < 10000; ++i) hits += RandChance(0.25f);
    // The expected count is 10000 * 0.25 = 2500 with a standard deviation of about 43, so the
    // tolerance of 250 is nearly six deviations wide.
    EXPECT_NEAR(hits, 2500, 250);

    // The fill of -1 shows that Shuffle writes the numbers 0 to 19 itself; rearranging the old
    // contents would leave nothing but -1. Twenty different integers from 0 to 19 must include
    // each one once.
    std::vector<int32_t> a(20, -1);
    Shuffle(a.data(), 20);
    std::set<int32_t> values(a.begin(), a.end());
    EXPECT_EQ(values.size(), 20u);
    EXPECT_EQ(*values.begin(), 0);
    EXPECT_EQ(*values.rbegin(), 19);
}

// Stream a draws everything first, and b repeats it from the same seeds when the globals have
// moved on. Equal values show that the draws depend on the stream's own two states.
TEST_F(GameRandTest, RandStreamsSeededAlikeRepeatWhateverTheGlobalsDraw) {
    CRandStream a, b;
    a.Clear();
    b.Clear();
    a.SeedFloat(11, 22);
    a.SeedInt(33, 44);
    b.SeedFloat(11, 22);
    b.SeedInt(33, 44);
    std::vector<float> fa;
    std::vector<int32_t> ia;
    for (int i = 0; i < 20; ++i) {
        fa.push_back(a.NextFloat(10.0f));
        ia.push_back(a.NextInt(1000));
        RandInt(17);  // the globals move in between
        RandFloat(3.0f);
    }
    const uint64_t globalFloat = RandGetFloatState();
    const uint64_t globalInt = RandGetIntState();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(b.NextFloat(10.0f), fa[i]);
        ASSERT_EQ(b.NextInt(1000), ia[i]);
    }
    // The streams leave the globals where they were.
    EXPECT_EQ(RandGetFloatState(), globalFloat);
    EXPECT_EQ(RandGetIntState(), globalInt);
    b.Clear();
    EXPECT_EQ(b.m_FloatState, 0u);
    EXPECT_EQ(b.m_IntState, 0u);
}

TEST(GameMathTest, ScalarHelpers) {
    struct Case {
        float x, y, dead;
    } dead[] = {{0.5f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 2.0f}, {-3.0f, 1.0f, -2.0f}};
    // Within y of zero the result is 0. Beyond that x is moved toward zero by y, so 3 gives 2 and
    // -3 gives -2, and the output does not jump at the edge.
    for (const Case& c : dead) EXPECT_FLOAT_EQ(DeadZone(c.x, c.y), c.dead) << c.x;
    struct Step {
        float x, target, step, result;
    } steps[] = {{0.0f, 10.0f, 3.0f, 3.0f},
                 {0.0f, -10.0f, 3.0f, -3.0f},
                 {9.0f, 10.0f, 3.0f, 10.0f},
                 {10.0f, 10.0f, 0.0f, 10.0f}};
    // The target decides the direction and the step is only a size. From 9 a step of 3 would reach
    // 12, so the result stops at the target, 10.
    for (const Step& s : steps) EXPECT_FLOAT_EQ(StepToward(s.x, s.target, s.step), s.result);
}

TEST(GameMathTest, AngleArithmetic) {
    struct Diff {
        int32_t a, b, diff;
    } diffs[] = {{0, 100, 100}, {100, 0, -100}, {0xFFF0, 0x10, 0x20}, {0x10, 0xFFF0, -0x20}, {0, 0x8000, -0x8000}};
    // The result is the short way from a to b as a signed 16-bit angle. From 0xFFF0 to 0x10 the
    // plain difference is -0xFFE0, and a full turn of 0x10000 added gives 0x20. A half turn comes
    // out negative, as -0x8000.
    for (const Diff& d : diffs) EXPECT_EQ(AngleDiff(d.a, d.b), d.diff) << d.a << " " << d.b;
    // Across the wrap by the step: the sum is not folded back to 16 bits.
    EXPECT_EQ(AngleApproach(0xFFF0, 0x0010, 8), 0xFFF8);
    EXPECT_EQ(AngleApproach(0xFFF8, 0x0010, 8), 0x10000);
    EXPECT_EQ(AngleApproach(0x0010, 0xFFF0, 8), 0x0008);
    // Only 4 is left to go, less than the step of 8, so the result is the target itself.
    EXPECT_EQ(AngleApproach(0x1000, 0x1004, 8), 0x1004);
    EXPECT_EQ(AngleApproach(0x11000, 0x1004, 8), 0x1004);  // the angle is taken as 16 bits
    struct DiffF {
        float a, b, diff;
    } diffF[] = {{0.0f, 100.0f, 100.0f},
                 {100.0f, 65500.0f, -136.0f},
                 {0.0f, 32768.0f, -32768.0f},
                 {65636.0f, 200.0f, -65436.0f + 65536.0f}};
    // The same folding in floats: 65500 - 100 is 65400, and less a full turn of 65536 that is
    // -136. Inputs beyond one turn are folded too, as 65636 to 200 gives 100.
    for (const DiffF& d : diffF) EXPECT_FLOAT_EQ(AngleDiffF(d.a, d.b), d.diff) << d.a << " " << d.b;

    const xgVec3 from{1.0f, 0.0f, 1.0f, 1.0f};
    const xgVec3 east{2.0f, 5.0f, 1.0f, 1.0f};
    const xgVec3 back{1.0f, 0.0f, 0.0f, 1.0f};
    // The yaw comes from the x and z offsets alone: (1, 0) is a quarter turn, and the height
    // difference of 5 plays no part. Straight back is expected as 0x8000, not -0x8000.
    EXPECT_NEAR(AngleToTarget(&from, &east), 0x4000, 1);
    EXPECT_NEAR(AngleToTarget(&from, &back), 0x8000, 1);
}

TEST(GameMathTest, AnglesFromVectorsMatchTheDirection) {
    // yaw = atan2(x, z); the pitch tips the direction up (negative) or down.
    struct Case {
        float x, y, z;
    } cases[] = {{0, 0, 1},  {1, 0, 0},     {0, 1, 1},    {0, -1, 1},     {1, 1, 0},
                 {-1, 1, 0}, {0, 0.5f, -1}, {-3, -2, -1}, {0.3f, 2, 0.1f}};
    for (const Case& c : cases) {
        int32_t pitch = 0, yaw = 0;
        AnglesFromVector(c.x, c.y, c.z, &pitch, &yaw);
        EXPECT_EQ(yaw, xgAtan2(c.x, c.z));
        const float horizontal = std::sqrt(c.x * c.x + c.z * c.z);
        // The cast folds the pitch to signed 16 bits, so a value one full turn higher counts as
        // the same angle. For (0, 1, 1) the tilt is 45 degrees, 8192 units, and the pitch is
        // -8192.
        EXPECT_NEAR(static_cast<int16_t>(pitch), -xgAtan2(c.y, horizontal), 2) << c.x << " " << c.y << " " << c.z;
        // The angles turn (0, 0, 1) back onto the direction (Ry(yaw) Rx(pitch)).
        xgMatrix m;
        xgMatrixIdentity(&m);
        xgMatrixRotateXYZ(&m, &m, pitch, yaw, 0);
        xgVec3 forward{0, 0, 1, 0}, turned;
        xgMatrixTransformVector(&turned, &m, &forward);
        const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
        // Rotation keeps the unit length of forward, so the direction is divided by its own length
        // before comparing.
        EXPECT_NEAR(turned.x, c.x / length, 2e-3f);
        EXPECT_NEAR(turned.y, c.y / length, 2e-3f);
        EXPECT_NEAR(turned.z, c.z / length, 2e-3f);
    }
    // The other axis orders are the same construction on other components.
    int32_t a = 0, b = 0, p = 0, y = 0;
    AnglesFromVector(0.3f, -0.2f, 0.9f, &p, &y);
    // The arguments are reordered to describe the same direction. Here the height -0.2 comes last,
    // and in the ZX call x and z change places, so the angles must match exactly.
    AnglesFromVectorXY(0.3f, 0.9f, -0.2f, &a, &b);
    EXPECT_EQ(a, p);
    EXPECT_EQ(b, y);
    AnglesFromVectorZX(0.9f, -0.2f, 0.3f, &a, &b);
    EXPECT_EQ(a, p);
    EXPECT_EQ(b, y);
}

TEST(GameMathTest, MatrixAnglesInvertTheRotations) {
    // The angles follow the acting order, not x, y, z: for YXZ the 1200 turns about y. The middle
    // angle stays far from a quarter turn, 16384, where the first and third could no longer be
    // told apart.
    const int32_t angles[3] = {1200, -2500, 4000};
    // For each order: the matrix built by acting the axes in that order.
    struct Order {
        void (*extract)(const xgMatrix*, int32_t*, int32_t*, int32_t*);
        int axes[3];
    } orders[] = {{AnglesFromMatrixXYZ, {0, 1, 2}}, {AnglesFromMatrixXZY, {0, 2, 1}}, {AnglesFromMatrixYXZ, {1, 0, 2}},
                  {AnglesFromMatrixYZX, {1, 2, 0}}, {AnglesFromMatrixZXY, {2, 0, 1}}, {AnglesFromMatrixZYX, {2, 1, 0}}};
    for (const Order& o : orders) {
        xgMatrix m;
        xgMatrixIdentity(&m);
        // Post-multiplying acts first, so the last-acting axis goes on first.
        for (int k = 2; k >= 0; --k) {
            // For YXZ this applies z by 4000, then x by -2500, then y by 1200, so y acts first on
            // a vector.
            const int axis = o.axes[k];
            if (axis == 0) xgMatrixRotateX(&m, &m, angles[k]);
            if (axis == 1) xgMatrixRotateY(&m, &m, angles[k]);
            if (axis == 2) xgMatrixRotateZ(&m, &m, angles[k]);
        }
        int32_t a = 0, b = 0, c = 0;
        o.extract(&m, &a, &b, &c);
        EXPECT_NEAR(a, angles[0], 3) << o.axes[0] << o.axes[1] << o.axes[2];
        EXPECT_NEAR(b, angles[1], 3) << o.axes[0] << o.axes[1] << o.axes[2];
        EXPECT_NEAR(c, angles[2], 3) << o.axes[0] << o.axes[1] << o.axes[2];
    }
}

TEST(GameMathTest, Quaternions) {
    xgQuat q;
    const int32_t quarterZ[3] = {0, 0, 16384};
    // A quaternion holds half angles: a quarter turn about z gives sin and cos of 45 degrees,
    // 0.7071068, in z and w.
    QuatFromAngles(&q, quarterZ);
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(q.z, 0.7071068f);
    EXPECT_FLOAT_EQ(q.w, 0.7071068f);
    const int32_t ones[3] = {1, 1, 1};  // the lowest bit drops out
    QuatFromAngles(&q, ones);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Rz Ry Rx: the same rotation as the library's matrix of those angles.
    const int32_t mixed[3] = {3000, -7000, 12000};
    QuatFromAngles(&q, mixed);
    xgMatrix fromQuat, fromAngles;
    xgQuatToMatrix(&fromQuat, &q);
    xgMatrixIdentity(&fromAngles);
    xgMatrixRotateXYZ(&fromAngles, &fromAngles, 3000, -7000, 12000);
    // The comparison goes through matrices because q and -q stand for the same rotation and give
    // the same matrix.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(fromQuat.m[i], fromAngles.m[i], 2e-3f) << i;

    const xgVec3 up{0, 1, 0, 0}, down{0, -1, 0, 0}, x{1, 0, 0, 0}, z{0, 0, 1, 0};
    QuatFromTo(&q, &up, &down);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 1.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 0.0f);
    QuatFromTo(&q, &z, &x);
    xgVec3 turned;
    xgQuatRotateVector(&turned, &q, &z);
    EXPECT_NEAR(turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
    // The rotation takes z onto x, which is the direction of yaw 0x4000.
    EXPECT_NEAR(QuatYaw(&q), 0x4000, 1);
}

TEST(GameMathTest, VectorAndSteeringHelpers) {
    const xgVec3 o{0, 0, 0, 1}, t{3, 10, 4, 1};
    // The height of 10 is ignored: sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_FLOAT_EQ(LengthXZ(&t), 5.0f);
    EXPECT_FLOAT_EQ(DistanceXZ(&o, &t), 5.0f);
    EXPECT_FLOAT_EQ(DistanceXZ(o, t), DistanceXZ(&t, &o));
    xgVec3 out{};
    LerpVec3(&out, &o, &t, 0.5f);
    EXPECT_FLOAT_EQ(out.y, 5.0f);
    const xgVec3 flat{3, 0, 4, 1};
    // The offset of length 5 is scaled to the length asked for, 10, even though that goes past the
    // target.
    VecToward(&out, &o, &flat, 10.0f);
    EXPECT_FLOAT_EQ(out.x, 6.0f);
    EXPECT_FLOAT_EQ(out.z, 8.0f);
    const xgVec3 tiny{0.001f, 0, 0, 1};
    VecToward(&out, &o, &tiny, 10.0f);  // too short to scale
    // The short offset comes back unscaled, which avoids dividing by a length close to zero.
    EXPECT_FLOAT_EQ(out.x, 0.001f);
    VecAlong(&out, &o, &flat, 2.5f);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);

    xgVec3 point = o;
    MoveToward(&point, &flat, -1.0f);  // the step's size counts
    EXPECT_FLOAT_EQ(point.x, 0.6f);
    // A step longer than the remaining distance ends on the target instead of passing it.
    MoveToward(&point, &flat, 100.0f);
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.z, 4.0f);

    // Closer than minStep: snap and 0.
    const xgVec3 near{0.05f, 0, 0, 1};
    // The target is 0.05 away and minStep is 0.1, so out becomes the target and the 0 reports
    // arrival.
    EXPECT_EQ(ApproachPoint(&out, &o, &o, &near, 0.5f, 0.1f, 0.1f), 0);
    EXPECT_FLOAT_EQ(out.x, 0.05f);
    // Far: gain times distance, less the damped velocity along the way.
    const xgVec3 previous{-2, 0, 0, 1}, target{10, 0, 0, 1};
    EXPECT_EQ(ApproachPoint(&out, &previous, &o, &target, 0.5f, 1.0f, 0.1f), 1);
    // Gain 0.5 times distance 10 is 5. The last move was 2 toward the target, and damping 1 takes
    // those 2 off, leaving 3.
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    // The damping never takes the step below minStep.
    EXPECT_EQ(ApproachPoint(&out, &previous, &o, &target, 0.1f, 10.0f, 0.25f), 1);
    // Here 0.1 * 10 - 10 * 2 is -19, which would move away from the target, so minStep replaces
    // it.
    EXPECT_FLOAT_EQ(out.x, 0.25f);

    ProjectileVelocity(&out, &o, &flat, 2.5f);
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);
    // Covering the distance of 5 at speed 2.5 takes 2 units of time, which is the factor in the
    // upward part.
    EXPECT_FLOAT_EQ(out.y, 0.013611111f * 2.0f);

    const xgVec3 v{3, 4, 5, 0}, axis{0, 1, 0, 0};
    xgVec3 along{}, across{};
    // The two parts add up to v again: (0, 4, 0) along the axis and (3, 0, 5) across it.
    SplitVector(&v, &axis, &along, &across);
    EXPECT_FLOAT_EQ(along.y, 4.0f);
    EXPECT_FLOAT_EQ(across.x, 3.0f);
    EXPECT_FLOAT_EQ(across.y, 0.0f);
    ProjectOffset(&out, &flat, &v, &o, &axis);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    EXPECT_FLOAT_EQ(out.x, 3.0f);
    const xgVec3 lineEnd{10, 0, 0, 1};
    ProjectOnLine(&out, &o, &lineEnd, &v, 1.0f);
    // The foot of v on the line is at x = 3, and the last argument moves it 1 further along the
    // line.
    EXPECT_FLOAT_EQ(out.x, 4.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);

    VecFromYaw(&out, 0x4000, 2.0f);
    EXPECT_NEAR(out.x, 2.0f, 1e-4f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);

    struct Axis {
        xgVec3 v;
        int32_t axis;
    } axes[] = {{{1, 2, 3, 0}, 2}, {{-5, 2, 3, 0}, 0}, {{1, -2, 1, 0}, 1}, {{2, 2, 2, 0}, 0}, {{0, 0, 0, 0}, 0}};
    // The largest magnitude wins, so -5 beats 3. Ties go to the lower index, and a zero vector
    // gives axis 0.
    for (const Axis& a : axes) EXPECT_EQ(DominantAxis(&a.v), a.axis);
}

TEST(GameMathTest, RandomPointsLieInTheirBall) {
    // This test has no fixture, so it seeds both streams itself and puts the old states back at
    // the end.
    const uint64_t f = RandSetFloatState(5, 6);
    const uint64_t i = RandSetIntState(7, 8);
    const xgVec3 centre{10, 20, 30, 1};
    for (int k = 0; k < 200; ++k) {
        xgVec3 d;
        RandomDirection(&d);
        ASSERT_NEAR(xgVec3Length(&d), 1.0f, 1e-4f);
        xgVec3 p;
        RandomPointNear(&p, &centre, 3.0f);
        const xgVec3 off{p.x - centre.x, p.y - centre.y, p.z - centre.z, 0};
        ASSERT_LT(xgVec3Length(&off), 3.0f + 1e-4f);
    }
    RandSetFloatState(static_cast<uint32_t>(f), static_cast<uint32_t>(f >> 32));
    RandSetIntState(static_cast<uint32_t>(i), static_cast<uint32_t>(i >> 32));
}

TEST(GameMathTest, CatmullRomKernel) {
    const xgVec3 p0{0, 0, 0, 1}, p1{1, 0, 0, 1}, p2{2, 1, 0, 1}, p3{3, 1, 0, 1};
    struct Case {
        float t;
        float x, y;
    } cases[] = {{-1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 1.0f}, {2.0f, 2.0f, 1.0f}, {0.5f, 1.5f, 0.5f}};
    for (const Case& c : cases) {
        xgVec3 out{};
        // Values of t outside 0 to 1 give the nearer inner point, p1 or p2. At 0.5 the weights are
        // (-1, 9, 9, -1) / 16, so x is (9 + 18 - 3) / 16 = 1.5 and y is (9 - 1) / 16 = 0.5.
        CatmullRom(&out, &p0, &p1, &p2, &p3, c.t);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.t;
        EXPECT_FLOAT_EQ(out.y, c.y) << c.t;
    }
}

}  // namespace
