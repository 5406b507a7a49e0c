// The back end's start-up, screen mapping, culling tests, projection
// upload, extension test, texture lists and debug colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_view.h"
#include "graphics/xggld_shader.h"
#include "tests/support/gl_recorder.h"

namespace {

// Runs the back end against a recorder in place of a GL context, starting each test from a 640 by
// 480 initialisation.
class XgldViewTest : public testing::Test {
protected:
    void SetUp() override {
        // Recording has to be on before xggldInit, so that GL calls made during the initialisation
        // already reach the recorder.
        m_Recorder.RecordAll();
        xggldInit(640, 480);
    }
    // With a 90 degree angle and aspect 1 the view is as wide to each side as it is deep: at z =
    // -100 it spans x and y from -100 to 100. The angle unit is 1/65536 of a turn, and the final 0
    // selects the perspective kind, where the orthographic tests pass 1.
    static void Perspective() {
        float p[16];
        xggldMatPerspective(p, 16384, 1.0f, 1.0f, 10000.0f);  // 90 degrees
        xggldSetProjection(p, 0);
    }

    testkit::GLRecorder m_Recorder;
};

TEST_F(XgldViewTest, InitSetsTheWholeScreenMapping) {
    // Set away from 1 first, so that the value 1 read further down can only come from the second
    // xggldInit.
    xggldFovScaleSet(0.8f);
    xggldInit(640, 480);
    float x = 0, y = 0;
    xggldGetScreenCenter(&x, &y);
    EXPECT_EQ(x, 320.0f);
    EXPECT_EQ(y, 240.0f);
    float w = 0, h = 0;
    xggldGetScreenSize(&w, &h);
    EXPECT_EQ(w, 640.0f);
    EXPECT_EQ(h, 480.0f);
    float rect[4];
    xggldGetViewport(rect);
    // The far corner is inclusive, hence 639 and 479 for a size of 640 by 480.
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 0, 639, 479}));
    xggldGetViewportRelative(rect);
    // The same rectangle with the screen centre subtracted: 0 - 320 = -320 and 639 - 320 = 319,
    // likewise -240 and 239 in y.
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{-320, -240, 319, 239}));
    float nearZ = 0, farZ = 0;
    xggldGetClipRange(&nearZ, &farZ);
    EXPECT_EQ(nearZ, 1.0f);
    EXPECT_EQ(farZ, 10000.0f);
    EXPECT_EQ(xggldFovScaleGet(), 1.0f);
    EXPECT_EQ(xggldIsInitialized(), 1);
    EXPECT_EQ(xggldGetMaxShininess(), 128.0f);
}

TEST_F(XgldViewTest, SphereTestsAgainstNearFarAndSides) {
    Perspective();
    float identity[16];
    xggldMatIdentity(identity);
    const struct {
        float x, y, z, r;
        // 2 is fully inside, 4 crosses near, 8 crosses far, 16 is outside, and 0 crosses only a
        // side plane. Contact counts differently at the two ends: the first case just reaches the
        // near distance 1 and gets 4, while the one at -9999 just reaches 10000 and is still
        // inside.
        int32_t code;
    } cases[] = {
        {0, 0, 0, 1, 4},           // on the eye: crosses near
        {0, 0, -100, 1, 2},        // inside
        {0, 0, 1.5f, 0.4f, 16},    // behind the eye
        {0, 0, -9999, 1, 2},       // touches far from inside: not crossing
        {0, 0, -9999.5f, 1, 8},    // crosses far
        {0, 0, -20000, 1, 16},     // beyond far
        {200, 0, -100, 1, 16},     // right of the view
        {100, 0, -100, 5, 0},      // on the right plane: crosses a side only
        {0, -100.5f, -100, 2, 0},  // on the bottom plane
    };
    for (const auto& c : cases) {
        const float centre[3] = {c.x, c.y, c.z};
        // The side cases follow from the distance to a 45 degree plane. For (200, 0, -100) it is
        // 100 / sqrt(2), about 70.7, far more than radius 1, so the sphere is outside; for (0,
        // -100.5, -100) it is about 0.35, less than radius 2, so the plane cuts it.
        EXPECT_EQ(xggldCullSphereView(centre, identity, c.r), c.code) << c.x << " " << c.y << " " << c.z;
    }
    const float centre[3] = {0, 0, -100};
    // A zero in the third argument yields 0 from both calls, although the same centre with radius
    // 1 is reported as inside in the table above.
    EXPECT_EQ(xggldCullSphere(centre, identity, 0.0f, 5.0f), 0);
    EXPECT_EQ(xggldCullSphereScaled(centre, identity, 0.0f), 0);
    float scaled[16];
    xggldMatScaling(scaled, 1.0f, 1.0f, 200.0f);
    EXPECT_FLOAT_EQ(xggldMatrixScaleBound(scaled), 200.0f);
    // The matrix stretches the radius too: 0.5 times the bound 200 is 100, so the sphere covers
    // depths 19900 to 20100, all beyond the far plane at 10000.
    EXPECT_EQ(xggldCullSphereScaled(centre, scaled, 0.5f), 16);  // centre at z = -20000
}

TEST_F(XgldViewTest, OrthographicPlanesAndBoxes) {
    float p[16];
    // The visible volume is x from -100 to 100, y from -50 to 50 and depth from 1 to 1000, with
    // sides that do not widen with depth.
    xggldMatOrtho(p, -100, 100, -50, 50, 1, 1000);
    xggldSetProjection(p, 1);
    float identity[16];
    xggldMatIdentity(identity);
    const float inside[3] = {0, 0, -10};
    EXPECT_EQ(xggldCullSphereView(inside, identity, 1), 2);
    const float edge[3] = {99.5f, 0, -10};
    // The sphere reaches x = 100.5, past the plane at 100, while its centre is still within.
    EXPECT_EQ(xggldCullSphereView(edge, identity, 1), 0);
    const float out[3] = {0, 52, -10};
    // The lowest point is y = 51, above the top plane at 50, so nothing of it is visible.
    EXPECT_EQ(xggldCullSphereView(out, identity, 1), 16);
    // A box: thin in x, long in z.
    EXPECT_EQ(xggldCullBox(inside, identity, 1, 1, 1), 2);
    // The sizes are half extents. Around z = -10 a half depth of 9.5 covers depths 0.5 to 19.5 and
    // cuts the near plane at 1.
    EXPECT_EQ(xggldCullBox(inside, identity, 1, 1, 9.5f), 4);
    // In x the box ends at 99.75, just within the plane; with half extent 1 in the next check it
    // ends at 100.5 and crosses.
    EXPECT_EQ(xggldCullBox(edge, identity, 0.25f, 1, 1), 2);
    EXPECT_EQ(xggldCullBox(edge, identity, 1, 1, 1), 0);
}

TEST_F(XgldViewTest, ProjectionUploadRemapsDepth) {
    float p[16];
    xggldMatOrtho(p, -1, 1, -1, 1, 1, 11);
    std::vector<float> loaded;
    // The matrix is copied during the call, since the recorded pointer need not stay valid once
    // xggldSetProjection has returned. The callback must be in place before that call.
    m_Recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name == "glLoadMatrixf") {
            const float* m = static_cast<const float*>(call.pointers[0]);
            loaded.assign(m, m + 16);
        }
    });
    xggldSetProjection(p, 1);
    ASSERT_EQ(loaded.size(), 16u);
    EXPECT_EQ(m_Recorder.CallsOf("glMatrixMode")[0].args[0], double(GL_PROJECTION));
    // Third row of a column-major matrix applied to (0, 0, z, 1). No division by w is needed
    // because an orthographic projection leaves w at 1.
    auto depth = [&](const std::vector<float>& m, float z) { return m[10] * z + m[14]; };
    const std::vector<float> original(p, p + 16);
    // The library's own matrices map near to -1 and far to 0, whereas GL wants -1 to 1. The upload
    // therefore has to turn a depth d into 2d + 1: -1 stays -1 and 0 becomes 1.
    EXPECT_FLOAT_EQ(depth(original, -1.0f), -1.0f);
    EXPECT_NEAR(depth(original, -11.0f), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(depth(loaded, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(depth(loaded, -11.0f), 1.0f);
}

// Only the end of a match is checked: it must be followed by a space or the end of the list. That
// is why a longer word ending in the name is found, while program31 is not. A rejected match must
// not stop the search, as the case with both words shows.
TEST(XgldExtensionTest, NamesMatchOnlyAsWholeTrailingWords) {
    const struct {
        const char* list;
        const char* name;
        int32_t found;
    } cases[] = {
        {"GL_NV_vertex_program3 GL_NV_fragment_program2", "GL_NV_vertex_program3", 1},
        {"GL_NV_vertex_program31 GL_NV_fragment_program2", "GL_NV_vertex_program3", 0},
        {"GL_ARB_multitexture GL_NV_vertex_program3", "GL_NV_vertex_program3", 1},
        {"XGL_NV_vertex_program3", "GL_NV_vertex_program3", 1},
        {"GL_NV_vertex_program31 GL_NV_vertex_program3", "GL_NV_vertex_program3", 1},
        {"", "GL_A", 0},
        {nullptr, "GL_A", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(xggldHasExtension(c.list, c.name), c.found) << (c.list ? c.list : "null");
}

TEST_F(XgldViewTest, TextureListsAndUnitBinding) {
    EXPECT_EQ(xggldTexListSize(3), 56u);
    alignas(16) uint8_t memory[56];
    // Filled with a non-zero pattern so that the zero name read from the last entry must have been
    // written by the initialiser.
    std::memset(memory, 0xAB, sizeof memory);
    XggldTexList* list = nullptr;
    xggldTexListInit(&list, 3, memory);
    // The list is laid out in the caller's memory from its first byte; nothing is allocated for
    // it.
    ASSERT_EQ(static_cast<void*>(list), static_cast<void*>(memory));
    EXPECT_EQ(list->count, 3);
    EXPECT_EQ(list->Entries()[2].name, 0u);
    list->Entries()[1].name = 77;
    xggldSetCurrentTexList(nullptr);
    XggldTexList* current = nullptr;
    EXPECT_EQ(xggldGetCurrentTexList(&current), -1);
    // With no current list the result is -1 and a null output pointer is accepted.
    EXPECT_EQ(xggldGetCurrentTexList(nullptr), -1);
    // Units past the count are ignored; the recorder leaves the count at 0,
    // so give the back end one the way a context would.
    EXPECT_EQ(xggldBindTexListIndex(0, list, 1), 1);
    EXPECT_EQ(m_Recorder.Count("glBindTexture"), 0u);
    // The list and its index become current even though no GL bind was made.
    EXPECT_EQ(xggldGetCurrentTexList(&current), 1);
    EXPECT_EQ(current, list);
}

TEST_F(XgldViewTest, DebugColours) {
    xggldDebugColorOfCount(12);
    ASSERT_EQ(m_Recorder.Count("glColor3fv"), 1u);
    m_Recorder.Clear();
    std::vector<float> colour;
    m_Recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name == "glColor3fv") {
            const float* c = static_cast<const float*>(call.pointers[0]);
            colour.assign(c, c + 3);
        }
    });
    // Repeated after the callback is installed, since the first call was only counted and its
    // colour values were not kept.
    xggldDebugColorOfCount(12);
    EXPECT_EQ(colour, (std::vector<float>{1, 1, 1}));
    xggldDebugColorOfCount(1);
    EXPECT_EQ(colour, (std::vector<float>{0, 0, 1}));
    const struct {
        // Combined bits do not simply follow one of their parts: 17 is 16 | 1 and gives 2, while 1
        // alone gives 1 and 16 alone gives 6. In 34, which is 32 | 2, the 2 decides and gives 3.
        int32_t code, index;
    } codes[] = {{0, 0}, {1, 1}, {17, 2}, {2, 3}, {34, 3}, {32, 4}, {4, 5}, {8, 6}, {16, 6}};
    for (const auto& c : codes) EXPECT_EQ(xggldDebugColorIndexOfCode(c.code), c.index) << c.code;
    EXPECT_FLOAT_EQ(xggldGetDebugColor(0x200, 1)[0], 1.0f);  // magenta
    EXPECT_FLOAT_EQ(xggldGetDebugColor(0x200, 1)[3], 0.3f);
    const float red[4] = {1, 0, 0, 1};
    xggldSetDebugColor(0x400, 7, red);
    EXPECT_FLOAT_EQ(xggldGetDebugColor(0x400, 7)[0], 1.0f);
    xggldSetDebugColor(0x800, 0, red);  // nothing
    // The same ids give the same colour (the generator is reseeded).
    xggldDebugColorOfId(5);
    xggldDebugColorOfId(5);
    const auto calls = m_Recorder.CallsOf("glColor3f");
    ASSERT_EQ(calls.size(), 2u);
    // glColor3f passes its components by value, so the recorder holds them and no callback is
    // needed to compare the two calls.
    EXPECT_EQ(calls[0].args, calls[1].args);
}

TEST_F(XgldViewTest, DebugDrawStateBindsTheDefaultProgramAfterTheDepthTest) {
    // The shader table lives in this vector and the back end keeps using it, so the vector must
    // stay alive and unresized until the table is detached at the end.
    std::vector<uint8_t> table(xggldShaderTableSize(8));
    XggldShaderConfig config;
    xggldShaderConfigDefaults(&config);
    const struct {
        bool built;
        std::vector<double> vertex, fragment;  // glBindProgramARB calls
        // 1 when no default program exists: program objects are switched off and both ARB targets
        // disabled. With a built default the two programs are bound and nothing is disabled.
        size_t programsOff;                    // glUseProgramObjectARB(0) then both targets disabled
    } cases[] = {
        {false, {}, {}, 1},
        {true, {GL_VERTEX_PROGRAM_ARB, 10}, {GL_FRAGMENT_PROGRAM_ARB, 11}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built ? "default key built" : "nothing built");
        // Starting from an empty table for each case keeps one case's programs out of the next.
        xggldShaderInitTable(&config, table.data(), 8);
        if (c.built) {
            const XggldShaderFeatures defaults{};  // the default key's record
            const XggldShaderBuilt pair{XGGLD_PROGRAM_ARB, 0, 10, 11};
            ASSERT_NE(xggldShaderProgramSetup(&pair, &defaults), nullptr);
        }
        // Drops the calls made during set-up, so the order and the counts below concern
        // xggldDebugDrawState alone.
        m_Recorder.Clear();
        xggldDebugDrawState();
        const long depth = m_Recorder.IndexOf("glDepthFunc");
        const long use = m_Recorder.IndexOf("glUseProgramObjectARB");
        const long material = m_Recorder.IndexOf("glMaterialfv");
        // A call that was not made has a negative index. With depth known to be at least 0, the
        // two comparisons after it also fail when either later call is missing.
        ASSERT_GE(depth, 0);
        EXPECT_LT(depth, use) << m_Recorder.Dump();
        EXPECT_LT(use, material) << m_Recorder.Dump();
        EXPECT_EQ(m_Recorder.CallsOf("glUseProgramObjectARB")[0].args, std::vector<double>{0});
        const auto binds = m_Recorder.CallsOf("glBindProgramARB");
        if (c.built) {
            ASSERT_EQ(binds.size(), 2u);
            EXPECT_EQ(binds[0].args, c.vertex);
            EXPECT_EQ(binds[1].args, c.fragment);
        } else {
            EXPECT_TRUE(binds.empty());
        }
        size_t disables = 0;
        for (const auto& call : m_Recorder.CallsOf("glDisable"))
            disables += call.args[0] == GL_VERTEX_PROGRAM_ARB || call.args[0] == GL_FRAGMENT_PROGRAM_ARB;
        // One disable for each of the two targets, so 2 when the programs are off and 0 otherwise.
        EXPECT_EQ(disables, 2 * c.programsOff);
    }
    // Detaches the table before the local vector that holds it is destroyed.
    xggldShaderInitTable(nullptr, nullptr, 0);
}

TEST_F(XgldViewTest, VertexListColoursByFormOfTheList) {
    // Records with 32-bit pointer words live in the low region.
    struct Block {
        XggldListEntry entry;
        XggldVertexList list;
        XggldVertexAttrib attribs[3];
        uint32_t stream;
    };
    auto* block = static_cast<Block*>(KoHeapAlloc(sizeof(Block), 0));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, sizeof *block);
    // Two attributes of kind 4 with different component counts show which one decides; the third,
    // of kind 1, must be passed over.
    block->attribs[0] = XggldVertexAttrib{4, 3, 0, 0, {}};
    block->attribs[1] = XggldVertexAttrib{4, 2, 0, 0, {}};
    block->attribs[2] = XggldVertexAttrib{1, 4, 0, 0, {}};
    block->list.attribCount = 3;
    block->list.attribs.Set(block->attribs);
    std::vector<float> colour;
    m_Recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name == "glColor3fv") {
            const float* c = static_cast<const float*>(call.pointers[0]);
            colour.assign(c, c + 3);
        }
    });
    const struct {
        uint32_t flags;
        bool stream;
        uint32_t word;
        std::vector<float> expect;  // empty: no colour call
    } cases[] = {
        {XGGLD_VLIST_ARRAY, false, 0, {1, 1, 0}},  // last kind-4 attribute: 2 components
        {0x10000, true, 0x0000, {0, 0, 1}},
        {0x10000, true, 0x0800, {1, 0, 1}},
        {0x20000, true, 0x1000, {1, 0, 0}},
        {0x20000, true, 0x0600, {}},
        {0x10, false, 0, {}},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so an expected empty colour means that no call was made and not
        // that an old value was kept.
        colour.clear();
        block->stream = c.word;
        block->entry.flags = c.flags;
        // The entry's flags say what the record is, so the two are set together: a stream word for
        // the 0x10000 and 0x20000 forms, the list otherwise. The cast gives both branches the
        // common type void*.
        block->entry.record.Set(c.stream ? static_cast<void*>(&block->stream) : &block->list);
        xggldDebugColorOfVertexList(&block->entry);
        EXPECT_EQ(colour, c.expect) << c.flags << " " << c.word;
    }
    block->attribs[1].components = 9;  // past the table: no colour
    colour.clear();
    block->entry.flags = XGGLD_VLIST_ARRAY;
    block->entry.record.Set(&block->list);
    xggldDebugColorOfVertexList(&block->entry);
    EXPECT_TRUE(colour.empty());
    KoHeapFree(block, 0);
}

TEST_F(XgldViewTest, SphereAndBoxLineTables) {
    const float* lines = xggldGetSphereLines();
    // First circle (phi 0): the first segment starts at (1, 0, 0).
    EXPECT_NEAR(lines[0], 1.0f, 1e-4);
    EXPECT_NEAR(lines[1], 0.0f, 1e-4);
    // 120 points are 60 line segments, and each end point must lie on the unit sphere.
    for (int i = 0; i < 120; ++i) {
        const float* p = lines + 3 * i;
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 2e-3) << i;
    }
    const float* box = xggldGetBoxLines();
    // A box has 12 edges with 2 end points of 3 coordinates, which makes 72 values, each either -1
    // or 1.
    for (int i = 0; i < 72; ++i) EXPECT_EQ(std::fabs(box[i]), 1.0f);
}

}  // namespace
