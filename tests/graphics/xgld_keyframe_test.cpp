/*
 * Checks key-framed animation from the outside in: a play mode first folds a frame into a
 * channel's range, then a key search picks the segment around it, and an interpolator turns that
 * segment into floats, integers, 16-bit angles or quaternions. Most tests walk a table of cases
 * and compare exactly where the inputs give exact results. Rotation orders and the camera view
 * matrix are instead compared with matrix products built here in double precision, so they do not
 * rest on the quaternion code. The event window is shared state, so the test that widens it must
 * put it back to 1.
 */
#include "graphics/xgld_keyframe.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "framework/ko_heap.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_math.h"

namespace {

// --- Frame mapping ---

TEST(XggldMotionMapFrame, PlayModeTable) {
    struct Case {
        const char* name;
        uint32_t mode;
        float first, last, frame;
        int result;
        float out;  // NaN: not written
    };
    // NaN marks rows where the output must stay unwritten. It compares unequal to itself, so the
    // loop has to ask isnan rather than use ==.
    const float kNone = NAN;
    // Repeat treats the range as half open going up: frame 25 in 10..20 gives 10 + 5 = 15, and
    // frame 20 already wraps to 10. Going down it counts back from the end: frame 5 gives 15, and
    // frame 0, a whole length below, gives 20 and not 10. Ping-pong runs backwards on odd passes,
    // so 35 in 0..10 is pass 3 with 5 left over, 10 - 5 = 5. Play-once returns 0 outside its range
    // and at its last frame, but still writes the frame through.
    const Case cases[] = {
        {"repeat inside", XGGLD_PLAY_REPEAT, 10, 20, 12, 1, 12},
        {"repeat after", XGGLD_PLAY_REPEAT, 10, 20, 25, 1, 15},
        {"repeat at last", XGGLD_PLAY_REPEAT, 10, 20, 20, 1, 10},
        {"repeat before", XGGLD_PLAY_REPEAT, 10, 20, 5, 1, 15},
        {"repeat whole lengths below", XGGLD_PLAY_REPEAT, 10, 20, 0, 1, 20},
        {"repeat far after", XGGLD_PLAY_REPEAT, 10, 20, 47, 1, 17},
        {"ping-pong inside", XGGLD_PLAY_PINGPONG, 0, 10, 3, 1, 3},
        {"ping-pong odd", XGGLD_PLAY_PINGPONG, 0, 10, 15, 1, 5},
        {"ping-pong even", XGGLD_PLAY_PINGPONG, 0, 10, 25, 1, 5},
        {"ping-pong n = 3", XGGLD_PLAY_PINGPONG, 0, 10, 35, 1, 5},
        {"ping-pong before", XGGLD_PLAY_PINGPONG, 0, 10, -3, 1, 3},
        {"clamp before", XGGLD_PLAY_CLAMP, 0, 10, -3, 1, 0},
        {"clamp after", XGGLD_PLAY_CLAMP, 0, 10, 12, 1, 10},
        {"clamp inside", XGGLD_PLAY_CLAMP, 0, 10, 4, 1, 4},
        {"once inside", XGGLD_PLAY_ONCE, 0, 10, 5, 1, 5},
        {"once at last", XGGLD_PLAY_ONCE, 0, 10, 10, 0, 10},
        {"once before", XGGLD_PLAY_ONCE, 0, 10, -1, 0, -1},
        {"no play mode", 0, 0, 10, 5, 0, 5},
        {"unknown play mode", 0x100000, 0, 10, 5, 0, 5},
        {"event inside", XGGLD_MODE_EVENT_BIT | XGGLD_PLAY_REPEAT, 5, 10, 7, 1, kNone},
        {"event in window", XGGLD_MODE_EVENT_BIT, 5, 10, 10.5f, 1, kNone},
        {"event after window", XGGLD_MODE_EVENT_BIT, 5, 10, 11, 0, kNone},
        {"event before", XGGLD_MODE_EVENT_BIT, 5, 10, 4, 0, kNone},
        // A zero-length range clamps to its first frame instead of dividing.
        {"repeat zero length", XGGLD_PLAY_REPEAT, 7, 7, 12, 1, 7},
        {"ping-pong zero length", XGGLD_PLAY_PINGPONG, 7, 7, 3, 1, 7},
    };
    for (const Case& c : cases) {
        // No row expects -999, so finding it afterwards proves that the call left the output
        // alone.
        float out = -999.0f;
        EXPECT_EQ(xggldMotionMapFrame(&out, c.mode, c.first, c.last, c.frame), c.result) << c.name;
        if (std::isnan(c.out)) {
            EXPECT_EQ(out, -999.0f) << c.name;
        } else {
            EXPECT_EQ(out, c.out) << c.name;
        }
    }
}

// --- Key search, constant and linear ---

TEST(XggldKeyFloat, SearchAndSegmentRules) {
    // Two keys on frame 10: the later one wins from frame 10 on.
    const XggldKeyF1 keys[] = {{0, 0}, {10, 100}, {10, 200}, {20, 300}};
    struct Case {
        float frame, linear, constant;
    };
    // The first segment rises 10 per frame, so frame -5 extrapolates to -50 in linear mode, while
    // constant mode holds the first key's 0. Frame 5 blends towards the earlier key on frame 10
    // (100), frame 15 starts from the later one (200), giving 250. Only the front extrapolates;
    // past frame 20 both modes hold 300.
    const Case cases[] = {
        {-5, -50, 0},  // before the first key: first segment extrapolated
        {0, 0, 0},      {5, 50, 0},     {10, 200, 200},
        {15, 250, 200}, {20, 300, 300}, {25, 300, 300},  // after the last key: its value
    };
    for (const Case& c : cases) {
        float v = -1;
        xggldKeyFloatLinear(keys, 4, c.frame, &v);
        EXPECT_EQ(v, c.linear) << c.frame;
        xggldKeyFloatConstant(keys, 4, c.frame, &v);
        EXPECT_EQ(v, c.constant) << c.frame;
    }
}

// A single key has no segment to interpolate, so its value holds at each frame tried, before and
// after it. With a key count of 0 the output is not written at all, so a caller has to set a
// default before the call.
TEST(XggldKeyFloat, OneKeyAndNoKeys) {
    const XggldKeyF1 one[] = {{3, 42}};
    for (float f : {-10.0f, 3.0f, 100.0f}) {
        float v = 0;
        xggldKeyFloatLinear(one, 1, f, &v);
        EXPECT_EQ(v, 42.0f);
    }
    float untouched = 7;
    xggldKeyFloatLinear(one, 0, 1.0f, &untouched);
    EXPECT_EQ(untouched, 7.0f);
}

// Both keys of the first segment sit on frame 5. Extrapolating to a frame before them would divide
// by a length of 0, so the first key's value is returned instead. On frame 5 itself the search has
// moved on to the later key, hence 2. The 16-bit version has to follow the same rule for early
// frames.
TEST(XggldKeyFloat, ZeroLengthFirstSegmentGivesTheFirstKey) {
    const XggldKeyF1 keys[] = {{5, 1}, {5, 2}, {10, 3}};
    float v = 0;
    xggldKeyFloatLinear(keys, 3, 0.0f, &v);
    EXPECT_EQ(v, 1.0f);
    xggldKeyFloatLinear(keys, 3, 5.0f, &v);
    EXPECT_EQ(v, 2.0f);
    const XggldKeyS1 shorts[] = {{5, 10}, {5, 20}, {9, 30}};
    int16_t s = 0;
    xggldKeyShortLinear(shorts, 3, 1.0f, &s);
    EXPECT_EQ(s, 10);
}

// Each component is blended on its own with one shared weight. Frame 1 of 4 gives weight 1/4: 0 +
// 8/4 = 2, 10 stays 10, and -4 + 8/4 = -2. The constant forms hold key 0 up to the next key, so
// 3.9 still reads key 0, while a frame equal to the last key's reads that key.
TEST(XggldKeyVector, Vec3AndVec2) {
    const XggldKeyF3 v3[] = {{0, 0, 10, -4}, {4, 8, 10, 4}};
    float out[3];
    xggldKeyVec3Linear(v3, 2, 1.0f, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 10.0f);
    EXPECT_EQ(out[2], -2.0f);
    xggldKeyVec3Constant(v3, 2, 3.9f, out);
    EXPECT_EQ(out[0], 0.0f);
    const XggldKeyF2 v2[] = {{0, 1, 2}, {2, 3, 6}};
    xggldKeyVec2Linear(v2, 2, 1.0f, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 4.0f);
    xggldKeyVec2Constant(v2, 2, 2.0f, out);
    EXPECT_EQ(out[1], 6.0f);
}

TEST(XggldKeyInt, TruncationAndSignedness) {
    // One set of keys goes through two evaluators: linear reads the stored values as signed,
    // userLinear reads the same bits as unsigned. They agree for positive values and part as soon
    // as a key is negative.
    struct Case {
        const char* name;
        XggldKeyI1 keys[2];
        float frame;
        int32_t linear, userLinear;
    };
    const Case cases[] = {
        // w = 2/3: 10 (1 - w) = 3.33 -> 3 (toward zero).
        {"positive", {{0, 0}, {3, 10}}, 1, 3, 3},
        // w = 0.75: -8 x 0.25 = -2 signed; as unsigned -8 is 2^32 - 8, which
        // rounds to 2^32 in float: 2^30.
        {"negative", {{0, 0}, {4, -8}}, 1, -2, 0x40000000},
        // Signed: -0.5 -> 0. Unsigned: 2^31, whose low word is 0x80000000.
        {"all ones", {{0, 0}, {2, -1}}, 1, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        int32_t v = 99;
        xggldKeyIntLinear(c.keys, 2, c.frame, &v);
        EXPECT_EQ(v, c.linear) << c.name;
        xggldKeyUserIntLinear(c.keys, 2, c.frame, &v);
        EXPECT_EQ(v, c.userLinear) << c.name;
        xggldKeyIntConstant(c.keys, 2, c.frame, &v);
        EXPECT_EQ(v, 0) << c.name;
        // Adding 5 puts the frame past the last key in each row, so the last value must come back
        // with its bits unchanged, negative or not. The constant form does no float conversion
        // that could round it.
        xggldKeyUserIntConstant(c.keys, 2, c.frame + 5, &v);
        EXPECT_EQ(v, c.keys[1].value) << c.name;
    }
    // -10/3 is -3.33. Truncation goes toward zero and gives -3, where rounding down would give -4.
    const XggldKeyI1 down[] = {{0, 0}, {3, -10}};
    int32_t v = 0;
    xggldKeyIntLinear(down, 2, 1.0f, &v);
    EXPECT_EQ(v, -3);
}

TEST(XggldKeyInt, Vec3TakesTheWrappedDifference) {
    // The first component is a plain blend, the second crosses the 32-bit limit, and the third
    // passes through zero from -100 to 100, so the midpoint shows all three behaviours at once.
    const XggldKeyI3 keys[] = {{0, 10, INT32_MAX, -100}, {2, 20, INT32_MIN, 100}};
    int32_t out[3];
    xggldKeyIVec3Linear(keys, 2, 1.0f, out);
    EXPECT_EQ(out[0], 15);
    // MAX - MIN wraps to -1: the value moves half a unit across the wrap,
    // not through zero.
    EXPECT_EQ(out[1], INT32_MIN);
    EXPECT_EQ(out[2], 0);
    xggldKeyIVec3Constant(keys, 2, 1.0f, out);
    EXPECT_EQ(out[1], INT32_MAX);
}

TEST(XggldKeyShort, SixteenBitAnglesWrapTheShortWay) {
    // Angles are 16-bit with 0x10000 units to a turn, so from 0x7000 to -0x7000 (0x9000 unsigned)
    // the short way is 0x2000 units up through 0x8000. A quarter of the way, at frame 2.5, that is
    // 0x7000 + 0x800 = 0x7800.
    const XggldKeyS1 keys[] = {{0, 0x7000}, {10, -0x7000}};
    struct Case {
        float frame;
        int16_t want;
    };
    const Case cases[] = {
        {0, 0x7000},
        {5, static_cast<int16_t>(0x8000)},  // through 0x8000, not through 0
        {10, -0x7000},
        {2.5f, 0x7800},
        // Frame 9 keys the segment; the weight uses 9.9: w16 = 655 (truncated),
        // d = -0x2000: -0x7000 + floor(-0x2000 x 655 / 65536) = -28672 - 82.
        {9.9f, -28754},
    };
    for (const Case& c : cases) {
        int16_t v = 0;
        xggldKeyShortLinear(keys, 2, c.frame, &v);
        EXPECT_EQ(v, c.want) << c.frame;
    }
    // The outer components cross 0x8000 in opposite directions, and the middle one is an ordinary
    // blend from 0 to 100. Each component therefore has to wrap by itself.
    const XggldKeyS3 v3[] = {{0, 0x7000, 0, -0x7000}, {10, -0x7000, 100, 0x7000}};
    int16_t out[3];
    xggldKeySVec3Linear(v3, 2, 5.0f, out);
    EXPECT_EQ(out[0], static_cast<int16_t>(0x8000));
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(out[2], static_cast<int16_t>(0x8000));
}

TEST(XggldKeyShort, FramesAreTruncatedForTheSearch) {
    const XggldKeyS1 keys[] = {{0, 1}, {10, 2}, {20, 3}};
    int16_t v = 0;
    xggldKeyShortConstant(keys, 3, 9.99f, &v);
    EXPECT_EQ(v, 1);
    xggldKeyShortConstant(keys, 3, 10.5f, &v);
    EXPECT_EQ(v, 2);
    xggldKeyShortConstant(keys, 3, -0.5f, &v);  // truncated to 0: key 0
    EXPECT_EQ(v, 1);
    const XggldKeyS3 v3[] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    int16_t out[3];
    xggldKeySVec3Constant(v3, 2, 4.2f, out);
    EXPECT_EQ(out[2], 7);
}

// --- Curves ---

TEST(XggldKeyCurves, HermiteTable) {
    struct Case {
        const char* name;
        float m0, m1, frame, want;
    };
    // Keys (0, 0) and (4, 4); dt = 4.
    const Case cases[] = {
        {"slopes 1: a line", 1, 1, 1, 1},
        {"slopes 1 at 3", 1, 1, 3, 3},
        {"ease: 4 (3t^2 - 2t^3) at t = 1/4", 0, 0, 1, 0.625f},
        {"ease at the middle", 0, 0, 2, 2},
        {"after the last key", 0, 0, 9, 4},
    };
    for (const Case& c : cases) {
        // After frame and value a key holds the slope arriving at it and then the slope leaving
        // it. A segment uses the leaving slope of its first key and the arriving slope of its
        // second, so the outer two slopes are left at 0.
        const XggldKeyFH keys[] = {{0, 0, 0, c.m0}, {4, 4, c.m1, 0}};
        float v = -1;
        xggldKeyFloatHermite(keys, 2, c.frame, &v);
        EXPECT_EQ(v, c.want) << c.name;
    }
    const XggldKeyIH ikeys[] = {{0, 0, 0, 0}, {4, 10, 0, 0}};
    int32_t iv = 0;
    xggldKeyIntHermite(ikeys, 2, 1.0f, &iv);
    EXPECT_EQ(iv, 1);  // 10 x 0.15625 = 1.5625
    // The same ease as the integer keys but downwards: -10 x 0.15625 = -1.5625, which truncates
    // toward zero to -1. Rounding down would give -2.
    const XggldKeySH skeys[] = {{0, 0, 0, 0}, {4, -10, 0, 0}};
    int16_t sv = 0;
    xggldKeyShortHermite(skeys, 2, 1.0f, &sv);
    EXPECT_EQ(sv, -1);
}

TEST(XggldKeyCurves, BezierWithStraightHandlesIsALine) {
    // Time control points 0, 1, 2, 3 and values 0, 1, 2, 3.
    const XggldKeyFB keys[] = {{0, 0, 0, 0, 1, 1}, {3, 3, -1, -1, 0, 0}};
    for (float f : {0.0f, 0.75f, 1.5f, 2.25f}) {
        float v = -1;
        xggldKeyFloatBezier(keys, 2, f, &v);
        EXPECT_EQ(v, f);
    }
    // The arguments are the start frame, its leaving offset, the end frame, its arriving offset
    // and the wanted frame. The result is the curve parameter from 0 to 1, not a frame. A segment
    // from 2 to 2 has no length to solve over and gives 0.
    EXPECT_EQ(xggldBezierSolveTime(0, 1, 3, -1, 1.5f), 0.5f);
    EXPECT_EQ(xggldBezierSolveTime(2, 1, 2, -1, 1.5f), 0.0f);  // zero length
    const XggldKeyIB ikeys[] = {{0, 0, 0, 0, 1, 10}, {3, 30, -1, -10, 0, 0}};
    int32_t iv = 0;
    xggldKeyIntBezier(ikeys, 2, 1.6f, &iv);
    EXPECT_EQ(iv, 16);  // 30 s with s = 1.6 / 3, truncated
}

TEST(XggldKeyCurves, BezierSolveFindsTheTimeParameter) {
    // Time points 0, 0, 3, 3 and values 0, 0, 1, 1 share their shape, so the
    // value is frame / 3. The solve stops when |X(s) - frame| < dt 2^-16 or
    // a Newton step is below 2^-16, so the value is within about 3e-5.
    const XggldKeyFB keys[] = {{0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}};
    // With zero-length handles the time curve is 3(3s^2 - 2s^3), whose slope vanishes at both
    // ends. Newton steps divide by that slope, so 0.001 and 2.999 are the frames that strain the
    // solver most.
    for (float f : {0.001f, 0.3f, 1.0f, 1.5f, 2.2f, 2.999f}) {
        float v = -1;
        xggldKeyFloatBezier(keys, 2, f, &v);
        EXPECT_NEAR(v, f / 3.0f, 3e-5) << f;
    }
}

// --- Event and visibility ---

TEST(XggldKeyEvent, WindowAfterTheKey) {
    const XggldKeyI1 keys[] = {{5, 7}};
    struct Case {
        float frame;
        int result;
        int32_t value;
    };
    // With a window of 1 the key on frame 5 fires up to and including frame 6. This differs from
    // the event range in the frame mapping table, where last + 1 is already outside. On a miss the
    // value is written as 0, not left at -1.
    const Case cases[] = {{5, 1, 7}, {5.5f, 1, 7}, {6, 1, 7}, {6.5f, 0, 0}, {20, 0, 0}};
    for (const Case& c : cases) {
        int32_t v = -1;
        EXPECT_EQ(xggldKeyEvent(keys, 1, c.frame, &v), c.result) << c.frame;
        EXPECT_EQ(v, c.value) << c.frame;
    }
    // A window of 2 reaches to frame 7, so 6.5, which missed in the table above, now fires.
    xggldSetEventWindow(2.0f);
    int32_t v = -1;
    EXPECT_EQ(xggldKeyEvent(keys, 1, 6.5f, &v), 1);
    // The window outlives this test. Left at 2, it would make the 6.5 row above fail when the
    // tests are repeated in one process.
    xggldSetEventWindow(1.0f);
    EXPECT_EQ(xggldGetEventWindow(), 1.0f);
}

TEST(XggldKeyVisibility, ComparesTheTruncatedFrame) {
    // The key on frame 2.5 tells the two searches apart. Visibility cuts 2.9 to 2, which is before
    // the key, so it still reads 0; the integer search compares 2.9 itself and reads 1. Visibility
    // changes only once the whole frame number has passed the key, here at 3.
    const XggldKeyI1 keys[] = {{0, 0}, {2.5f, 1}};
    int32_t v = -1;
    xggldKeyVisibility(keys, 2, 2.9f, &v);
    EXPECT_EQ(v, 0);
    xggldKeyIntConstant(keys, 2, 2.9f, &v);
    EXPECT_EQ(v, 1);
    xggldKeyVisibility(keys, 2, 3.0f, &v);
    EXPECT_EQ(v, 1);
}

// --- Rotations ---

TEST(XggldKeyRotation, QuaternionKeysTable) {
    const float s45 = static_cast<float>(std::sqrt(0.5));
    // The second key is a quarter turn about Z: a quaternion holds the sine and cosine of half the
    // angle, here 45 degrees. Halfway between the keys is a 45 degree turn, whose half angle is
    // pi/8. Normalised linear blending and slerp meet at the midpoint by symmetry, so both share
    // one expected value.
    const XggldKeyQ keys[] = {{0, 0, 0, 0, 1}, {10, 0, 0, s45, s45}};
    const double half = std::acos(-1.0) / 8.0;  // half of 45 degrees
    float q[4];
    xggldKeyQuatNlerp(keys, 2, 5.0f, q);
    EXPECT_NEAR(q[2], std::sin(half), 1e-6);  // float rounding
    EXPECT_NEAR(q[3], std::cos(half), 1e-6);
    xggldKeyQuatSlerp(keys, 2, 5.0f, q);
    EXPECT_NEAR(q[2], std::sin(half), 1e-6);
    EXPECT_NEAR(q[3], std::cos(half), 1e-6);
    xggldKeyQuatConstant(keys, 2, 9.0f, q);
    EXPECT_EQ(q[3], 1.0f);
    xggldKeyQuatSlerp(keys, 2, 12.0f, q);  // after the last key
    EXPECT_EQ(q[2], s45);
    // Slerp through the keys equals the back end's slerp at the segment's t.
    float direct[4];
    const float a[4] = {0, 0, 0, 1}, b[4] = {0, 0, s45, s45};
    xggldQuatSlerp(direct, a, b, 0.3f);
    xggldKeyQuatSlerp(keys, 2, 3.0f, q);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], direct[i]);
}

TEST(XggldKeyRotation, EulerKeysUseTheNodeRotationOrder) {
    // 0 to a quarter turn about Z, halfway: 45 degrees about Z (octant
    // sines of half angles, below 4e-5 each).
    const XggldKeyI3 keys32[] = {{0, 0, 0, 0}, {10, 0, 0, 16384}};
    const XggldKeyS3 keys16[] = {{0, 0, 0, 0}, {10, 0, 0, 16384}};
    const double half = std::acos(-1.0) / 8.0;
    float q[4];
    // Only the Z angle is non-zero, so the order cannot change the result. This loop checks that
    // each code reaches a working conversion; the order itself is tested below.
    for (uint32_t order : {0u, 0x100u, 0x400u}) {
        xggldKeyEuler32Slerp(keys32, 2, 5.0f, q, order);
        EXPECT_NEAR(q[2], std::sin(half), 1e-4);
        EXPECT_NEAR(q[3], std::cos(half), 1e-4);
        xggldKeyEuler16Nlerp(keys16, 2, 5.0f, q, order);
        EXPECT_NEAR(q[2], std::sin(half), 1e-4);
    }
    // The order decides the product: x then y quarter turns differ by order.
    float xyz[4], xzy[4], zxy[4], got[4];
    xggldEulerToQuat(xyz, 16384, 16384, 16384, 0);
    xggldEulerToQuat(xzy, 16384, 16384, 16384, 0x100);
    xggldEulerToQuat(zxy, 16384, 16384, 16384, 0x400);
    xggldQuatFromAnglesXZY(got, 16384, 16384, 16384);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(xzy[i], got[i]);
    xggldQuatFromAnglesZXY(got, 16384, 16384, 16384);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zxy[i], got[i]);
    xggldEulerToQuat(got, 16384, 16384, 16384, 0x200);  // other codes act as XYZ
    for (int i = 0; i < 4; ++i) EXPECT_EQ(xyz[i], got[i]);
    // Guards the comparisons above: if XYZ and XZY gave the same quaternion for these angles,
    // matching the right function would prove nothing.
    EXPECT_NE(std::memcmp(xyz, xzy, sizeof(xyz)), 0);

    // With one key there is no segment, yet the angles must still be converted to a quaternion, so
    // frame 50 gives exactly the conversion of that key.
    const XggldKeyI3 one[] = {{0, 0, 0, 16384}};
    xggldKeyEuler32Nlerp(one, 1, 50.0f, q, 0);
    xggldQuatFromAnglesXYZ(got, 0, 0, 16384);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], got[i]);
}

TEST(XggldKeyRotation, SquadUsesSlerpInTheFirstAndLastSegments) {
    const XggldKeyI3 keys[] = {
        {0, 0, 0, 0},
        {10, 0, 0, 3000},
        {20, 0, 0, 6000},
        {30, 0, 0, 9000},
    };
    float squad[4], slerp[4];
    // Squad shapes its curve with the keys on either side of a segment. Frames 4 and 26 lie in the
    // first and last segments, which lack one such neighbour, so the result has to equal slerp bit
    // for bit.
    for (float f : {4.0f, 26.0f}) {
        xggldKeyEuler32Squad(keys, 4, f, squad, 0);
        xggldKeyEuler32Slerp(keys, 4, f, slerp, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(squad[i], slerp[i]) << f;
    }
    // With four or fewer keys every segment but the middle one is slerp;
    // on the middle segment's first key squad gives that key exactly.
    float key[4];
    xggldKeyEuler32Squad(keys, 4, 10.0f, squad, 0);
    xggldEulerToQuat(key, 0, 0, 3000, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(squad[i], key[i]);
    // Inside the middle segment: a rotation about Z between its keys.
    xggldKeyEuler32Squad(keys, 4, 15.0f, squad, 0);
    EXPECT_EQ(squad[0], 0.0f);
    EXPECT_EQ(squad[1], 0.0f);
    // For a turn about Z alone, z and w are the sine and cosine of half the angle, so twice their
    // arctangent gives it back in radians. The factor 9.58738e-5 is 2 pi / 65536, one angle unit.
    float angle = 2.0f * std::atan2(squad[2], squad[3]);
    EXPECT_GT(angle, 3000 * 9.58738e-5f);
    EXPECT_LT(angle, 6000 * 9.58738e-5f);

    // With two keys the only segment is both first and last, so squad falls back to slerp for
    // quaternion keys and for 16-bit angles too. 0.6 and 0.8 already form a unit quaternion.
    const XggldKeyQ qkeys[] = {{0, 0, 0, 0, 1}, {10, 0, 0, 0.6f, 0.8f}};
    xggldKeyQuatSquad(qkeys, 2, 5.0f, squad);
    xggldKeyQuatSlerp(qkeys, 2, 5.0f, slerp);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(squad[i], slerp[i]);
    const XggldKeyS3 skeys[] = {{0, 0, 0, 0}, {10, 0, 0, 3000}};
    xggldKeyEuler16Squad(skeys, 2, 5.0f, squad, 0);
    xggldKeyEuler16Slerp(skeys, 2, 5.0f, slerp, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(squad[i], slerp[i]);
}

// --- Channel record ---

TEST(XggldChannel, RecordLayoutAndKeyWord) {
    // Pins the byte offsets of the record, so that a reordered or resized field fails here and not
    // later as misread animation data.
    EXPECT_EQ(offsetof(XggldChannel, mode), 4u);
    EXPECT_EQ(offsetof(XggldChannel, activeFirst), 12u);
    EXPECT_EQ(offsetof(XggldChannel, keyFirst), 20u);
    EXPECT_EQ(offsetof(XggldChannel, keyCount), 28u);
    EXPECT_EQ(offsetof(XggldChannel, keys), 36u);
    // Keys live in relocated data from the low region.
    auto* keys = static_cast<XggldKeyF1*>(KoHeapAlloc(2 * sizeof(XggldKeyF1), 0));
    ASSERT_NE(keys, nullptr);
    keys[0] = {0, 1};
    keys[1] = {2, 3};
    XggldChannel channel{};
    // Interpolation and play mode share one word: frame mapping reads the play bits, and the mask
    // picks out the interpolation. Frame 3 in the range 0..2 repeats to frame 1, halfway between
    // the values 1 and 3, which gives 2.
    channel.mode = XGGLD_INTERP_LINEAR | XGGLD_PLAY_REPEAT;
    channel.keyCount = 2;
    channel.keys.Set(keys);
    float local = 0, v = 0;
    ASSERT_EQ(xggldMotionMapFrame(&local, channel.mode, 0, 2, 3), 1);
    xggldKeyFloatLinear(static_cast<const XggldKeyF1*>(channel.keys.Get()), channel.keyCount, local, &v);
    EXPECT_EQ(local, 1.0f);
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(channel.mode & XGGLD_MODE_INTERP_MASK, XGGLD_INTERP_LINEAR);
    KoHeapFree(keys, 0);
}

// --- Rotation orders, against products of axis rotations ---

namespace order {

using M3 = std::array<std::array<double, 3>, 3>;

// Rotation matrix for column vectors, with 65536 units to a turn; 16384 about z sends x to y. Any
// letter other than 'x' or 'y' is taken as z.
M3 Axis(char axis, int32_t angle) {
    const double a = angle * (2.0 * std::acos(-1.0) / 65536.0), c = std::cos(a), s = std::sin(a);
    if (axis == 'x') return M3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (axis == 'y') return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

M3 Mul(const M3& a, const M3& b) {
    // The braces zero the matrix, which the loop needs because it adds each product onto the
    // element.
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
// The rightmost factor acts on a vector first, so Product(z, y, x) turns about x, then y, then z.
M3 Product(const M3& a, const M3& b, const M3& c) { return Mul(Mul(a, b), c); }

// The rotation a unit quaternion (x, y, z, w) applies to column vectors.
M3 FromQuat(const float* q) {
    // The formula holds only for a unit quaternion; nothing is normalised here. A quaternion and
    // its negative give the same matrix, so comparing matrices ignores a sign difference that does
    // not change the rotation.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return M3{{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
               {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
               {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

void ExpectNear(const M3& got, const M3& want, const char* what) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], want[i][j], 2e-4) << what << " row " << i << " col " << j;
}

}  // namespace order

// Each rotation order code turns a key's three angles into its own product
// of axis rotations (x applied first in XYZ and XZY, z first in ZXY), and
// a key-framed channel on a key gives exactly that rotation.
TEST(XggldKeyRotation, EachOrderGivesItsProductOfAxisRotations) {
    using order::Axis;
    // Three different angles, about 16, 38 and 66 degrees, keep the products distinct, so a wrong
    // order shows up. Each also fits in 16 bits, because the same numbers fill the 16-bit keys.
    const int32_t ax = 3000, ay = 7000, az = 12000;
    const order::M3 x = Axis('x', ax), y = Axis('y', ay), z = Axis('z', az);
    struct Case {
        uint32_t code;
        const char* name;
        order::M3 want;
    } cases[] = {{0, "XYZ", order::Product(z, y, x)},
                 {0x100, "XZY", order::Product(y, z, x)},
                 {0x400, "ZXY", order::Product(y, x, z)},
                 {0x200, "other", order::Product(z, y, x)},
                 {0x800, "other", order::Product(z, y, x)}};
    const XggldKeyI3 keys32[] = {{0, 0, 0, 0}, {10, ax, ay, az}};
    const XggldKeyS3 keys16[] = {{0, 0, 0, 0}, {10, int16_t(ax), int16_t(ay), int16_t(az)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float q[4];
        xggldEulerToQuat(q, ax, ay, az, c.code);
        order::ExpectNear(order::FromQuat(q), c.want, "angles");
        // Frame 10 lies on the last key, so the blend adds nothing and the order code alone
        // decides the result.
        xggldKeyEuler32Slerp(keys32, 2, 10.0f, q, c.code);
        order::ExpectNear(order::FromQuat(q), c.want, "32-bit keys");
        xggldKeyEuler16Nlerp(keys16, 2, 10.0f, q, c.code);
        order::ExpectNear(order::FromQuat(q), c.want, "16-bit keys");
    }
}

// A rotation camera's view matrix: the inverse rotations by its order code
// (0: Rx Ry Rz, 1: Rx Rz Ry, 4: Rz Rx Ry, each by minus its angle), then
// the translation by minus the eye.
TEST(XggldCameraRotation, EachOrderGivesItsViewMatrix) {
    using order::Axis;
    const int32_t ax = 5000, ay = -9000, az = 14000;
    // A view matrix undoes the camera's rotation. Inverting a product negates each angle and
    // reverses the factors, so code 0 is x, y, z here where the key test has z, y, x. Codes 1 and
    // 4 mirror 0x100 and 0x400 in the same way.
    const order::M3 x = Axis('x', -ax), y = Axis('y', -ay), z = Axis('z', -az);
    struct Case {
        int32_t code;
        order::M3 want;
    } cases[] = {{0, order::Product(x, y, z)}, {1, order::Product(x, z, y)}, {4, order::Product(z, x, y)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        XggldCameraParams params{};
        params.eye[0] = 3.0f;
        params.eye[1] = -2.0f;
        params.eye[2] = 7.0f;
        // Parameter 8 takes the order code and 9 to 11 the angles about x, y and z. The block
        // below only points at params, so params has to outlive the matrix call.
        xggldCameraSetParamInt(&params, 8, c.code);
        xggldCameraSetParamInt(&params, 9, ax);
        xggldCameraSetParamInt(&params, 10, ay);
        xggldCameraSetParamInt(&params, 11, az);
        const XggldCameraBlock block{XGGLD_CAMERA_ROTATION, &params};
        float view[16];
        xggldCameraViewMatrix(view, &block);
        order::M3 got;
        // The view matrix is stored by columns: row r of column col is at 4 * col + r, and the
        // translation fills elements 12 to 14.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) got[r][col] = view[4 * col + r];
        order::ExpectNear(got, c.want, "rotation");
        // Translation: the rotation applied to minus the eye.
        for (int r = 0; r < 3; ++r) {
            // Computes minus the rotated eye. The tolerance is wider than for the rotation because
            // its errors are multiplied by eye components as large as 7.
            double t = 0;
            for (int k = 0; k < 3; ++k) t -= c.want[r][k] * params.eye[k];
            EXPECT_NEAR(view[12 + r], t, 1e-3) << "translation " << r;
        }
    }
}

}  // namespace
