// The key spline kernel in both classes, the random table and value
// helpers, and the draw bridge's queueing on an env.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/vq_spline.h"
#include "effect/vq_track.h"
#include "effect/vq_util.h"
#include "graphics/xg_env.h"
#include "scene/scn_spline.h"
#include "tests/effect/effect_fixture.h"
#include "tests/support/graphics_session.h"

namespace {

using effecttest::EffectLibraryTest;

// Only time and x vary, the rest being zero, so between two such keys x runs in a straight line
// and the expected values can be read off directly.
VqSplineKey Key(float t, float x) {
    VqSplineKey k;
    k.Set(t, x, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    return k;
}

TEST_F(EffectLibraryTest, BothSplinesEvaluateTheSameKeysAlike) {
    const VqSplineKey keys[2] = {Key(0.0f, 0.0f), Key(10.0f, 10.0f)};
    auto* vq = new VqSpline(keys, 2);
    auto* scn = new ScnSpline(keys, 2);
    ASSERT_EQ(vq->IsValid(), 1);
    ASSERT_EQ(scn->IsValid(), 1);
    // The explicit length reads exactly four characters, so the check does not depend on a
    // terminator after the tag.
    EXPECT_EQ(std::string(vq->GetTag(), 4), "VQIK");
    EXPECT_EQ(std::string(scn->GetTag(), 4), "KOIK");
    struct Case {
        float time, x;
    };
    // Time 20 past the last key at 10 evaluates at 9.9999; negative times at 0.
    const Case cases[] = {{5.0f, 5.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}, {20.0f, 9.9999f}, {2.5f, 2.5f}};
    for (const Case& c : cases) {
        // The -1 seeds differ from every expected result, so an output that Evaluate left
        // unwritten would fail the checks on x and y.
        float x = -1, y = -1, z = -1, sx = -1, sy = -1, sz = -1;
        // The argument orders differ: VqSpline takes the outputs first and the time last,
        // ScnSpline the time first.
        vq->Evaluate(&x, &y, &z, c.time);
        scn->Evaluate(c.time, &sx, &sy, &sz);
        EXPECT_NEAR(x, c.x, 1e-4f) << c.time;
        EXPECT_FLOAT_EQ(x, sx);
        EXPECT_FLOAT_EQ(y, 0.0f);
    }
    delete vq;
    delete scn;
}

TEST(VqSplineEaseTest, EasesOfHalfMapAQuarterToAnEighth) {
    struct Case {
        float s, a, b, expected;
    };
    // With both eases at 0.5 the curve is two parabolas meeting at the middle: 2 * 0.25 * 0.25 =
    // 0.125, and 0.75 mirrors it as 1 - 0.125 = 0.875. With both at zero the input comes back
    // unchanged.
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f, 0.125f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.75f, 0.5f, 0.5f, 0.875f}, {0.3f, 0.0f, 0.0f, 0.3f}};
    for (const Case& c : cases) EXPECT_NEAR(scnSplineEase(c.s, c.a, c.b), c.expected, 1e-6f) << c.s;
}

// Set directly, the loop words wrap the time before it is clamped: 25 on
// keys at 0 and 10 is 5, not the end.
TEST_F(EffectLibraryTest, LoopingSplinesWrapBeforeTheyClamp) {
    const VqSplineKey keys[2] = {Key(0.0f, 0.0f), Key(10.0f, 10.0f)};
    auto* vq = new VqSpline(keys, 2);
    vq->m_LoopB = 1;
    float x, y, z;
    vq->Evaluate(&x, &y, &z, 25.0f);
    EXPECT_NEAR(x, 5.0f, 1e-4f);
    // A negative time wraps in from the end, -3 + 10 = 7, where the non-looping spline would hold
    // it at 0.
    vq->Evaluate(&x, &y, &z, -3.0f);
    EXPECT_NEAR(x, 7.0f, 1e-4f);
    auto* scn = new ScnSpline(keys, 2);
    scn->m_Repeat = 1;
    scn->Evaluate(25.0f, &x, &y, &z);
    EXPECT_NEAR(x, 5.0f, 1e-4f);
    delete vq;
    delete scn;
}

TEST_F(EffectLibraryTest, InnerKeysGetKochanekBartelsTangents) {
    // Three keys on a line at even times: the inner tangent is the chord
    // step; with tension 1 it vanishes.
    VqSplineKey keys[3] = {Key(0.0f, 0.0f), Key(10.0f, 10.0f), Key(20.0f, 20.0f)};
    auto* vq = new VqSpline(keys, 3);
    // Half the chord between the neighbours gives (20 - 0) / 2 = 10 on both sides of the key.
    EXPECT_NEAR(vq->m_Keys[1].in[0], 10.0f, 1e-4f);
    EXPECT_NEAR(vq->m_Keys[1].out[0], 10.0f, 1e-4f);
    float x, y, z;
    vq->Evaluate(&x, &y, &z, 15.0f);
    EXPECT_NEAR(x, 15.0f, 1e-3f);
    keys[1].tension = 1.0f;
    // The new tension sits in the local array until SetKeys hands it over and the tangents are
    // computed again.
    vq->SetKeys(keys, 3);
    EXPECT_FLOAT_EQ(vq->m_Keys[1].in[0], 0.0f);
    // One key is too few: SetKeys answers 0 and the spline becomes invalid, even though it held
    // three good keys before.
    EXPECT_EQ(vq->SetKeys(keys, 1), 0);
    EXPECT_EQ(vq->IsValid(), 0);
    delete vq;
}

TEST(VqUtilTest, TheRandomTableStartsWithItsFixedBytesAndWraps) {
    const uint8_t first[8] = {6, 128, 80, 27, 174, 56, 0, 132};
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(VqTableRandomByte(i), first[i]);
    // Index 256 wraps to entry 0, whose byte is 6; dividing by 256 keeps results below 1.
    EXPECT_FLOAT_EQ(VqTableRandom(256), 6.0f / 256.0f);
    // 256 entries covering 256 values means each byte occurs exactly once, so a value identifies
    // its place in the table.
    bool seen[256] = {};
    for (uint32_t i = 0; i < 256; ++i) seen[VqTableRandomByte(i)] = true;
    for (bool s : seen) EXPECT_TRUE(s);
    // The cursor walks the table one entry a call.
    const float a = VqTableRandomNext();
    const float b = VqTableRandomNext();
    // The search covers the whole table because the cursor's starting place depends on earlier
    // calls; at i = 255 the second index wraps, which covers the pair of last and first entries.
    bool adjacent = false;
    for (uint32_t i = 0; i < 256; ++i)
        if (VqTableRandom(i) == a && VqTableRandom(i + 1) == b) adjacent = true;
    EXPECT_TRUE(adjacent);
}

TEST(VqUtilTest, MapRangeClampsAndWraps) {
    struct Case {
        float value, minimum, maximum;
        int32_t mode;
        float expected;
    };
    // Mode 2 wraps, 1 clamps and 0 passes the value through. Wrapping keeps the maximum itself, so
    // 10 stays 10 and does not become 0, and an empty range such as 3 to 3 yields its bound.
    const Case cases[] = {
        {5, 0, 10, 2, 5},   {12, 0, 10, 2, 2}, {-3, 0, 10, 2, 7},  {10, 0, 10, 2, 10},
        {12, 0, 10, 1, 10}, {-3, 0, 10, 1, 0}, {12, 0, 10, 0, 12}, {4, 3, 3, 2, 3},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VqMapRange(c.value, c.minimum, c.maximum, c.mode), c.expected) << c.value << " " << c.mode;
    float rgba[4] = {-1.0f, 0.5f, 2.0f, 1.0f};
    VqClampColor(rgba);
    EXPECT_EQ(rgba[0], 0.0f);
    EXPECT_EQ(rgba[1], 0.5f);
    EXPECT_EQ(rgba[2], 1.0f);
    int32_t angles[3];
    VqDirectionToAngles(angles, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(angles[1], 16384);
    EXPECT_EQ(angles[0], 0);
    VqDirectionToAngles(angles, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(angles[0], -16384);
}

TEST(VqDrawBridgeTest, AFullEntryListAnswers0AndTheTrackIsNotQueued) {
    testkit::GraphicsSession session;
    ASSERT_TRUE(session.Ok());
    // Room for a single entry makes the second QueueDraw the one that overflows.
    auto* env = new XgEnv(1);
    ASSERT_FALSE(env->IsConstructFailed());
    // QueueDraw takes no env argument and works on this global, so the old value is saved to be
    // put back.
    XgEnv* previous = xgCurrentEnv;
    xgCurrentEnv = env;
    auto* first = new VqTrack(1.0f);
    auto* second = new VqTrack(1.0f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(VqTrack::QueueDraw(first), 1);
    EXPECT_EQ(VqTrack::QueueDraw(second), 0);
    testing::internal::GetCapturedStderr();
    // The queued mark follows the outcome, so a refused track stays unmarked.
    EXPECT_EQ(first->GetContext()->queued, 1u);
    EXPECT_EQ(second->GetContext()->queued, 0u);
    ASSERT_EQ(env->entryCount, 1);
    EXPECT_EQ(env->entries[0].type, XG_ENTRY_EFFECT);
    // The callback data is storage that holds the track's pointer, not the track itself, hence the
    // extra dereference.
    EXPECT_EQ(*static_cast<VqTrack**>(env->entries[0].callbackData), first);
    // Restored before the env is deleted, so the global never points at a freed env.
    xgCurrentEnv = previous;
    delete first;
    delete second;
    delete env;
}

}  // namespace
