// Typed primitive lists: count rules, stored layouts, the entry words, and
// what the list callback draws (recorded GL calls): strips per primitive,
// the near-plane clamp of 2D lists, list and vertex colours, passes, and the
// draw-once rule.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim_list.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

// The builders take vertices through an untyped pointer, so nothing checks this layout at compile
// time: three floats, then an ARGB word.
struct PC {
    float x, y, z;
    uint32_t color;
};

class XgPrimListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        // The list builders add their entries to this env, so it has to be set before any add and
        // cleared before the env is deleted.
        xgCurrentEnv = m_Env;
        xggldSetScreenMapping(320, 240, 640, 480);
        xggldSetClipRange(0.1f, 100.0f);
        float p[16];
        xggldMatPerspective(p, 16384, 640.0f / 480.0f, 0.1f, 100.0f);
        xggldSetProjection(p, 0);
    }
    void TearDown() override {
        xgCurrentEnv = nullptr;
        delete m_Env;
        if (m_Camera != nullptr) m_Camera->Release();
    }

    // Gives each vertex values that identify it: vertex i lies at (10i, 5i) and has i in the low
    // bits of its colour. Vertex 1 is (10, 5) with 0x80000001.
    static std::vector<PC> Vertices(int32_t n, float z = -1.0f) {
        std::vector<PC> v;
        for (int32_t i = 0; i < n; ++i) v.push_back({float(i * 10), float(i * 5), z, 0x80000000u | uint32_t(i)});
        return v;
    }
    // Valid only after a successful add; with no entries the index would be -1.
    XgDrawEntry* Last() { return &m_Env->entries[m_Env->entryCount - 1]; }
    // Clears the recorder first, so the counts that follow belong to this one draw.
    void Draw(int32_t pass = 0) {
        m_Recorder.Clear();
        xgDrawPrimListEntry(Last(), m_Env, pass);
    }
    // Counts the glBegin calls of one mode. The recorder keeps arguments as doubles, hence the
    // type of the parameter.
    size_t Begins(double mode) const {
        size_t n = 0;
        for (const auto& c : m_Recorder.CallsOf("glBegin")) n += c.args[0] == mode;
        return n;
    }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
    XgCamera* m_Camera = nullptr;
};

TEST_F(XgPrimListTest, MinimumCounts) {
    const auto v = Vertices(3);
    // The last field serves twice: as the expected return value and as the expected growth of the
    // entry count, since a refused list must not leave an entry behind. Types 0, 1 and 6 need
    // three vertices, in total and per primitive. Types 10, 11, 16, 18 and 36 pass with two, and
    // type 16 is refused at one per primitive.
    struct Case {
        int32_t type, count, per, ok;
    } cases[] = {
        {0, 3, 3, 1},  {0, 2, 3, 0},  {0, 3, 2, 0},  {1, 3, 3, 1},  {1, 2, 2, 0},  {6, 3, 3, 1},
        {10, 2, 2, 1}, {10, 1, 2, 0}, {11, 2, 2, 1}, {16, 2, 1, 0}, {18, 2, 2, 1}, {36, 2, 2, 1},
    };
    for (const Case& c : cases) {
        const int32_t before = m_Env->entryCount;
        EXPECT_EQ(xgDrawPrimListAdd(c.type, v.data(), c.count, c.per, 0), c.ok) << c.type << " " << c.count;
        EXPECT_EQ(m_Env->entryCount - before, c.ok);
    }
    EXPECT_EQ(xgDrawPrimList0(nullptr, 3, 3, 0), 0);
    // Codes that convert nothing (they only report when drawn) refuse a
    // null vertex array all the same: one contract for every builder.
    for (int32_t code : {14, 15, 20, 21, 30, 31, 32, 33, 34, 35, 40, 41}) {
        const int32_t before = m_Env->entryCount;
        EXPECT_EQ(xgDrawPrimListAdd(code, nullptr, 3, 3, 0), 0) << code;
        EXPECT_EQ(m_Env->entryCount, before) << code;
    }
    // An odd code draws all its vertices as one primitive.
    const auto seven = Vertices(7);
    EXPECT_EQ(xgDrawPrimList1(seven.data(), 7, 0), 1);
    EXPECT_EQ(static_cast<XgPrimList*>(Last()->callbackData)->perPrimitive, 7);
    EXPECT_EQ(xgDrawPrimList11(v.data(), 2, 0), 1);
    EXPECT_EQ(static_cast<XgPrimList*>(Last()->callbackData)->perPrimitive, 2);
}

TEST_F(XgPrimListTest, EntryWordsAndStoredLayouts) {
    // The colour word and blend mode get values that are easy to recognise, so the checks can tell
    // what a list took from the attribute block and what from its vertices.
    m_Env->attr->word = int32_t(0xFF336699u);
    m_Env->attr->blendMode = 4;
    const auto v = Vertices(4, -3.0f);
    ASSERT_EQ(xgDrawPrimList6(v.data(), 4, 4, 1), 1);
    const XgPrimList* l = static_cast<XgPrimList*>(Last()->callbackData);
    // The list was added with 1 as its last argument, as translucent, and its entry carries 0x800.
    // List 12 below is added with 0, and its entry has the attribute block's own flags.
    EXPECT_EQ(Last()->attrFlags, 0x800u);
    EXPECT_EQ(Last()->callback, &xgDrawPrimListEntry);
    // A 2D list keeps one depth for all its vertices, taken from their z, and stores only x and y
    // for each.
    EXPECT_EQ(l->depth, -3.0f);
    EXPECT_EQ(l->blend, 4);
    EXPECT_EQ(l->translucent, 1);
    EXPECT_EQ(l->attr, m_Env->attr);
    // x, y, RGBA.
    const uint8_t* s = static_cast<const uint8_t*>(l->vertices);
    // Vertices are 12 bytes apart, 8 for x and y and 4 for the colour, so offset 12 is vertex 1
    // and its colour is at 20. memcpy reads them without assuming alignment.
    float xy[2];
    uint32_t c;
    std::memcpy(xy, s + 12, 8);
    std::memcpy(&c, s + 20, 4);
    EXPECT_EQ(xy[0], 10.0f);
    EXPECT_EQ(xy[1], 5.0f);
    // The input 0x80000001 is ARGB. As RGBA its alpha 0x80 moves to the low byte, which gives
    // 0x00000180.
    EXPECT_EQ(c, 0x00000180u);

    ASSERT_EQ(xgDrawPrimList16(v.data(), 2, 2, 0), 1);
    // List 16 takes its single colour from the attribute word, while list 12 takes that of its
    // first vertex, 0x80000000. Both stay in ARGB order here, unlike the stored vertex colours.
    EXPECT_EQ(static_cast<XgPrimList*>(Last()->callbackData)->color, 0xFF336699u);
    ASSERT_EQ(xgDrawPrimList12(v.data(), 2, 2, 0), 1);
    EXPECT_EQ(static_cast<XgPrimList*>(Last()->callbackData)->color, 0x80000000u);
    EXPECT_EQ(Last()->attrFlags, m_Env->attr->flags);

    // Bytes per stored vertex. Code 31 converts nothing, so its size is 0.
    EXPECT_EQ(xgPrimListStoredSize(0), 16);
    EXPECT_EQ(xgPrimListStoredSize(3), 24);
    EXPECT_EQ(xgPrimListStoredSize(9), 20);
    EXPECT_EQ(xgPrimListStoredSize(17), 8);
    EXPECT_EQ(xgPrimListStoredSize(23), 24);
    EXPECT_EQ(xgPrimListStoredSize(25), 32);
    EXPECT_EQ(xgPrimListStoredSize(31), 0);
}

TEST_F(XgPrimListTest, SevenVerticesAtThreeDrawTwoStrips) {
    const auto v = Vertices(7);
    ASSERT_EQ(xgDrawPrimList0(v.data(), 7, 3, 0), 1);
    Draw();
    // 7 / 3 leaves two whole primitives. They use 6 vertices, and the seventh is never sent.
    EXPECT_EQ(Begins(GL_TRIANGLE_STRIP), 2u) << m_Recorder.Dump();
    EXPECT_EQ(m_Recorder.Count("glVertex3fv"), 6u);
}

TEST_F(XgPrimListTest, A2DListIsNeverNearerThanTheNearPlane) {
    // -0.001 is nearer than either limit tested here, so the depth that is drawn always comes from
    // the limit and not from the vertices.
    const auto v = Vertices(3, -0.001f);
    // Without a camera the limit is -1.
    ASSERT_EQ(xgDrawPrimList7(v.data(), 3, 0), 1);
    Draw();
    ASSERT_EQ(m_Recorder.Count("glVertex3f"), 3u);
    EXPECT_FLOAT_EQ(float(m_Recorder.CallsOf("glVertex3f")[0].args[2]), -1.0f);

    m_Camera = new XgCamera;
    xgCameraSetNear(m_Camera, 0.1f);
    m_Env->camera = m_Camera;
    ASSERT_EQ(xgDrawPrimList7(v.data(), 3, 0), 1);
    Draw();
    ASSERT_EQ(m_Recorder.Count("glVertex3f"), 3u);
    // The camera's near distance of 0.1 moves the limit to -0.1. The farther of the vertex depth
    // and the limit is used: min(-0.001, -0.1).
    EXPECT_FLOAT_EQ(float(m_Recorder.CallsOf("glVertex3f")[0].args[2]), -0.1f);
    // TearDown deletes the env before it releases the camera, so the test takes the camera out of
    // the env itself.
    m_Env->camera = nullptr;
}

TEST_F(XgPrimListTest, VertexColoursAndTheAttributeColour) {
    m_Env->attr->word = int32_t(0xFF00FF00u);
    const auto v = Vertices(2);
    ASSERT_EQ(xgDrawPrimList18(v.data(), 2, 2, 0), 1);
    Draw();
    // Each vertex in its own colour (RGBA of 0x80000000 | i).
    const auto colours = m_Recorder.CallsOf("glColor4ub");
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].args, (std::vector<double>{0, 0, 0, 0x80}));
    EXPECT_EQ(colours[1].args, (std::vector<double>{0, 0, 1, 0x80}));

    ASSERT_EQ(xgDrawPrimList16(v.data(), 2, 2, 0), 1);
    Draw();
    // No colour is sent per vertex, although the input vertices carry colours of their own.
    EXPECT_EQ(m_Recorder.Count("glColor4ub"), 0u);
    // One colour for the whole list: the attribute colour, set at the begin.
    EXPECT_GE(m_Recorder.Count("glColor4fv"), 1u);
    EXPECT_EQ(Begins(GL_LINE_STRIP), 1u);
}

TEST_F(XgPrimListTest, PassesLineWidthAndDrawOnce) {
    m_Env->attr->lineWidth = 3.0f;
    const auto v = Vertices(2);
    ASSERT_EQ(xgDrawPrimList36(v.data(), 2, 2, 1), 1);
    // The list is translucent, so the opaque pass 1 skips it. Being skipped does not use up its
    // single draw, as pass 2 shows.
    Draw(1);
    EXPECT_EQ(Begins(GL_LINE_STRIP), 0u);
    Draw(2);
    EXPECT_EQ(Begins(GL_LINE_STRIP), 1u);
    const auto widths = m_Recorder.CallsOf("glLineWidth");
    // The width is set to 3 for the list and put back to 1 afterwards, so later lines are not
    // affected.
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].args[0], 3.0);
    EXPECT_EQ(widths[1].args[0], 1.0);
    // The entry has been drawn once by now, so the same pass gives nothing the second time.
    Draw(2);
    EXPECT_EQ(Begins(GL_LINE_STRIP), 0u);
}

TEST_F(XgPrimListTest, CodesWithoutADrawingRuleAddEntriesThatDrawNothing) {
    const auto v = Vertices(3);
    for (int32_t type : {14, 20, 30, 31, 41}) {
        // With a real vertex array these codes are accepted and do add an entry; only the drawing
        // comes out empty. Both glBegin and glDrawArrays are counted, so neither way of drawing
        // goes unnoticed.
        ASSERT_EQ(xgDrawPrimListAdd(type, v.data(), 3, 3, 0), 1) << type;
        Draw();
        EXPECT_EQ(m_Recorder.Count("glBegin") + m_Recorder.Count("glDrawArrays"), 0u) << type;
    }
}

}  // namespace
