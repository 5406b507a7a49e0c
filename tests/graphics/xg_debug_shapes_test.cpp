// Debug shapes: what each queues (lists, their vertices and matrices), the
// refusals, and the attribute colour that coloured shapes restore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/xg_debug_shapes.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim_list.h"
#include "tests/support/graphics_session.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

// Calls the shape functions and reads back what they queue in the current env. Each queued entry's
// callbackData points to a primitive list; List fetches it by entry index and At copies one
// position out of its vertices into a P3, whose three floats fill the 12 bytes copied. The shape
// functions take no env argument, so they depend on xgCurrentEnv, which SetUp points at a new env
// for each test. Entry indices therefore start at 0 in each test and follow the order of the
// calls.
struct P3 {
    float x, y, z;
};

class XgDebugShapesTest : public testing::Test {
protected:
    // The session comes first because the env is built on a running graphics system. The attribute
    // word gets a colour that no shape here uses, so a shape that fails to restore it is noticed.
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        m_Env = new XgEnv(64);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        xgCurrentEnv = m_Env;
        m_Env->attr->word = int32_t(0xFF123456u);
    }
    // The global pointer is dropped before the env is deleted, so it never points at a dead env.
    // The session is a member and outlives this call, so the env goes while the system is still
    // up.
    void TearDown() override {
        xgCurrentEnv = nullptr;
        delete m_Env;
    }
    const XgPrimList* List(int32_t i) const { return static_cast<const XgPrimList*>(m_Env->entries[i].callbackData); }
    // Position k of list i (stored layouts begin with x, y, z for 3D codes).
    P3 At(int32_t i, int32_t k) const {
        // The stride depends on the list's type, as vertices may carry more than a position.
        // Copying the bytes avoids reading them through a float pointer of the wrong type.
        const XgPrimList* l = List(i);
        P3 p;
        std::memcpy(&p, static_cast<const uint8_t*>(l->vertices) + size_t(k) * size_t(xgPrimListStoredSize(l->type)),
                    12);
        return p;
    }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
};

TEST_F(XgDebugShapesTest, CirclesNeedThreeSegmentsAndNonZeroRadii) {
    // In turn: two segments, a zero first radius and a zero second radius.
    const XgEllipseRecord bad[] = {
        {1, 1, 0xFFFFFFFFu, {0, 0}, 2}, {0, 1, 0xFFFFFFFFu, {0, 0}, 8}, {1, 0, 0xFFFFFFFFu, {0, 0}, 8}};
    for (const auto& r : bad) EXPECT_EQ(xgDrawCircle(&r, 0), 0);
    EXPECT_EQ(xgDrawEllipse(1, 1, 2, 0), 0);
    EXPECT_EQ(m_Env->entryCount, 0);
    const XgEllipseRecord ok{2, 1, 0xFFFF0000u, {0, 0}, 4};
    ASSERT_EQ(xgDrawCircle(&ok, 0), 1);
    ASSERT_EQ(m_Env->entryCount, 1);
    EXPECT_EQ(List(0)->type, 11);
    // Four segments take five positions, because the last repeats the first to close the line.
    EXPECT_EQ(List(0)->count, 5);
    EXPECT_EQ(List(0)->color, 0xFFFF0000u);
    // (sin, cos) of 0 and a quarter turn, closed by the first again.
    EXPECT_NEAR(At(0, 0).y, 1.0f, 1e-3f);
    // With radii 2 and 1, position 0 is (2 sin 0, cos 0) = (0, 1) and position 1, a quarter turn
    // on, has x = 2.
    EXPECT_NEAR(At(0, 1).x, 2.0f, 1e-3f);
    EXPECT_EQ(At(0, 4).y, At(0, 0).y);
}

TEST_F(XgDebugShapesTest, AnArrowHeadIsAFifthOfItsLengthLong) {
    const xgVec3 from{0, 0, 0, 1};
    const xgVec3 toward{0, 0, 5, 1};
    // The second point lies 5 away but the length is 10, and the shaft ends at z = 10: the point
    // gives the direction and not the end.
    ASSERT_EQ(xgDrawArrow(&from, &toward, 10.0f, 0), 1);
    ASSERT_EQ(m_Env->entryCount, 2);
    EXPECT_EQ(List(0)->type, 11);
    EXPECT_FLOAT_EQ(At(0, 1).z, 10.0f);
    const XgPrimList* head = List(1);
    EXPECT_EQ(head->type, 1);
    EXPECT_EQ(head->count, 10);
    for (int32_t k = 0; k < 10; ++k) {
        const P3 p = At(1, k);
        // Even positions are the tip, at the origin of the head's own space. Odd ones are on the
        // rim, 10 / 5 = 2 behind the tip and 1.5 from the axis.
        if (k % 2 == 0) {
            EXPECT_EQ(p.x, 0.0f);
            EXPECT_EQ(p.z, 0.0f);
        } else {
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 1.5f, 1e-3f) << k;
            EXPECT_FLOAT_EQ(p.z, -2.0f) << k;
        }
    }
    // The head's entry sits at the tip; the env matrix is back as it was.
    EXPECT_FLOAT_EQ(m_Env->entries[1].World()[14], 10.0f);
    EXPECT_EQ(m_Env->entries[0].World()[14], 0.0f);
    EXPECT_EQ(xgEnvGetMatrix(m_Env)->m[14], 0.0f);
}

TEST_F(XgDebugShapesTest, ACentredGridSpansItsCells) {
    const xgVec3 origin{0, 0, 0, 1};
    // Two cells in x and three in y need 3 + 4 lines of two positions each, so 14. Centred on the
    // origin with cells of size 1, they span -1 to 1 and -1.5 to 1.5.
    ASSERT_EQ(xgDrawGridXY(&origin, 2, 3, 1.0f, 0, 1), 1);
    const XgPrimList* l = List(0);
    EXPECT_EQ(l->type, 10);
    EXPECT_EQ(l->perPrimitive, 2);
    ASSERT_EQ(l->count, 14);  // 4 + 3 lines
    // The limits start beyond any grid position, so the first one read replaces them all.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int32_t k = 0; k < 14; ++k) {
        const P3 p = At(0, k);
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    EXPECT_EQ(minX, -1.0f);
    EXPECT_EQ(maxX, 1.0f);
    EXPECT_EQ(minY, -1.5f);
    EXPECT_EQ(maxY, 1.5f);
    EXPECT_EQ(xgDrawGridXY(nullptr, 2, 3, 1.0f, 0, 1), 0);
    EXPECT_EQ(xgDrawGridXZ(&origin, 0, 3, 1.0f, 0, 1), 0);
}

TEST_F(XgDebugShapesTest, ColouredShapesRestoreTheAttributeColour) {
    const xgVec3 origin{0, 0, 0, 1};
    const XgBoxRecord box{{0, 0, 0, 1}, {1, 1, 1, 1}, 0xFF00FF00u};
    const XgEllipsoidRecord sphere{1, 1, 1, 0, 0xFF0000FFu, 4, 4};
    const xgVec3 radii{1, 1, 1, 0};
    // The axes take entries 0 to 5, a shaft and a head for each of three axes. That is why the
    // second axis colour is looked up in list 2 and the box colour in list 6.
    ASSERT_EQ(xgDrawAxesDefault(&origin, 2.0f, 0), 1);
    ASSERT_EQ(xgDrawBoxRecord(&box, 0), 1);
    ASSERT_EQ(xgDrawSphere(&sphere, 0), 1);
    ASSERT_EQ(xgDrawGridsDefault(&origin, 2, 2, 2, 1.0f, 0, 1), 1);
    ASSERT_EQ(xgDrawBoneDefault(&origin, &radii, &radii, 0), 1);
    EXPECT_EQ(uint32_t(m_Env->attr->word), 0xFF123456u);
    // The queued lists keep the colours they were queued with.
    EXPECT_EQ(List(0)->color, xgDebugAxisColors[0]);
    EXPECT_EQ(List(2)->color, xgDebugAxisColors[1]);
    EXPECT_EQ(List(6)->color, 0xFF00FF00u);
}

TEST_F(XgDebugShapesTest, BoxesHaveTwelveEdges) {
    const xgVec3 lo{-1, -2, -3, 1}, hi{1, 2, 3, 1};
    ASSERT_EQ(xgDrawBox(&lo, &hi, 0), 1);
    ASSERT_EQ(m_Env->entryCount, 2);
    EXPECT_EQ(List(0)->count, 10);  // 9 edges in one strip
    EXPECT_EQ(List(1)->count, 6);   // 3 more
    // Takes entries 2 to 4. The last argument is 1 here, and the third of these lists must be
    // marked translucent.
    ASSERT_EQ(xgDrawSolidBox(&lo, &hi, 1), 1);
    EXPECT_EQ(m_Env->entryCount, 5);
    EXPECT_EQ(List(2)->count, 10);
    EXPECT_EQ(List(4)->translucent, 1);
}

TEST_F(XgDebugShapesTest, AlternativeShapesAddEntriesThatDrawNothing) {
    const xgVec3 lo{-1, -1, -1, 1}, hi{1, 1, 1, 1};
    const XgEllipsoidRecord sphere{1, 1, 1, 0, 0xFF0000FFu, 4, 3};
    ASSERT_EQ(xgDrawBoxAlt(&lo, &hi, 0), 1);
    ASSERT_EQ(xgDrawSphereAlt(&sphere, 0), 1);
    ASSERT_GE(m_Env->entryCount, 3);
    // Clears what was recorded while queueing, so the count below covers the entry draws alone.
    // Both glBegin and glDrawArrays are counted, so either way of submitting vertices would be
    // caught.
    m_Recorder.Clear();
    for (int32_t i = 0; i < m_Env->entryCount; ++i) xgDrawPrimListEntry(&m_Env->entries[i], m_Env, 0);
    EXPECT_EQ(m_Recorder.Count("glBegin") + m_Recorder.Count("glDrawArrays"), 0u);
}

TEST_F(XgDebugShapesTest, EllipsoidBandsAndCapsules) {
    const XgEllipsoidRecord r{1, 2, 3, 0, 0xFFFFFFFFu, 4, 5};
    ASSERT_EQ(xgDrawSphere(&r, 0), 1);
    // Meridians of 5 points each (6 of them), rings at latitudes 1 to 3.
    EXPECT_EQ(List(0)->perPrimitive, 5);
    // 6 meridians of 5 points make 30, and 3 rings of 7 points make 21. A meridian runs from pole
    // to pole along z, from +3 to -3, the third radius.
    EXPECT_EQ(List(0)->count, 30);
    EXPECT_EQ(List(1)->perPrimitive, 7);
    EXPECT_EQ(List(1)->count, 21);
    EXPECT_NEAR(At(0, 0).z, 3.0f, 1e-3f);
    EXPECT_NEAR(At(0, 4).z, -3.0f, 1e-3f);
    const XgEllipsoidRecord bad{1, 0, 3, 0, 0xFFFFFFFFu, 4, 5};
    EXPECT_EQ(xgDrawSphere(&bad, 0), 0);
    const xgVec3 a{0, 0, 0, 1}, b{0, 0, 4, 1}, radii{1, 1, 1, 0};
    // Earlier spheres have already queued entries, so the capsule's are counted and indexed from
    // here.
    const int32_t before = m_Env->entryCount;
    ASSERT_EQ(xgDrawCapsule(&a, &b, &radii, 3, 2, 0), 1);
    // Two half ellipsoids (meridians and rings each) and the side segments.
    EXPECT_EQ(m_Env->entryCount - before, 5);
    // The ends are at z = 0 and z = 4, so the first entry is placed at their midpoint, 2.
    EXPECT_FLOAT_EQ(m_Env->entries[before].World()[14], 2.0f);
    ASSERT_EQ(xgDrawSolidSphere(&radii, 3, 4, 0), 1);
    EXPECT_EQ(List(m_Env->entryCount - 1)->type, 0);
}

}  // namespace
