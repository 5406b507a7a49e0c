// The back end's immediate primitives through recorded GL calls: the depth
// range of 2D runs, blend modes, textured begins without a texture, culling
// codes, vertex layouts and the screen-to-view placement.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/xgld_math.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

// GL calls are captured by a recorder instead of reaching a driver, and the tests check which
// calls the primitives issue and with what arguments. The fixture starts the recorder first, then
// resets the primitive state and sets a 640 by 480 screen mapping, a clip range and a projection.
// A typical test sets state, clears the recorder, makes the call of interest and looks through
// what was recorded. The primitive state lives outside the fixture, so it is reset again on the
// way out.
class XggldPrimTest : public testing::Test {
protected:
    void SetUp() override {
        m_Recorder.RecordAll();
        xggldPrimReset();
        xggldSetScreenMapping(320, 240, 640, 480);
        xggldSetClipRange(0.1f, 100.0f);
        float p[16];
        xggldMatPerspective(p, 16384, 640.0f / 480.0f, 0.1f, 100.0f);
        xggldSetProjection(p, 0);
    }
    void TearDown() override { xggldPrimReset(); }

    // True if some recorded call of that name starts with the given arguments; further arguments
    // are ignored, as is the position among other calls. Values are compared exactly as doubles.
    bool Has(const char* name, std::initializer_list<double> args) const {
        for (const auto& c : m_Recorder.CallsOf(name)) {
            // The size test comes first so that std::equal cannot run past the end of a shorter
            // argument list.
            if (c.args.size() >= args.size() && std::equal(args.begin(), args.end(), c.args.begin())) return true;
        }
        return false;
    }

    testkit::GLRecorder m_Recorder;
};

TEST_F(XggldPrimTest, A2DRunIsDrawnOnlyInsideTheClipRange) {
    // Kind 0 vertices are bare x and y pairs.
    const float v[3][2] = {{0, 0}, {10, 0}, {0, 10}};
    struct Case {
        float depth;
        size_t begins;
    } cases[] = {{-0.05f, 0}, {-0.1f, 1}, {-100.0f, 1}, {-100.5f, 0}, {0.2f, 0}};
    // One begin serves the whole table, since the depth is an argument of the draw call and is
    // judged there. Both limits are included: -0.1 and -100 draw, while -0.05, -100.5 and the
    // positive 0.2 do not.
    xggldPrimBegin(0, 0);
    for (const Case& c : cases) {
        m_Recorder.Clear();
        xggldPrimDrawTriangles(0, v, 3, c.depth);
        EXPECT_EQ(m_Recorder.Count("glBegin"), c.begins) << c.depth;
    }
}

TEST_F(XggldPrimTest, ScreenPixelsProjectBackOntoThemselves) {
    const float* p = xggldGetProjection();
    const float pixels[3][2] = {{0, 0}, {639, 479}, {100.5f, 37.25f}};
    for (float depth : {-0.1f, -3.0f, -50.0f}) {
        for (const auto& px : pixels) {
            float v[3];
            xggldPrimScreenToView(v, px[0], px[1], depth);
            // Projects the view point by hand, using the column-major elements that feed x, y and
            // w, so the placement is checked against the projection matrix itself.
            const float clipX = p[0] * v[0] + p[8] * v[2] + p[12];
            const float clipY = p[5] * v[1] + p[9] * v[2] + p[13];
            const float w = p[11] * v[2] + p[15];
            EXPECT_NEAR(320.0f + clipX / w * 320.0f, px[0], 1e-2f);
            // Screen y grows downwards while clip y grows upwards, hence the minus: pixel row 0
            // needs clipY / w = 1, giving 240 - 240 = 0.
            EXPECT_NEAR(240.0f - clipY / w * 240.0f, px[1], 1e-2f);
            // The depth must pass through unchanged, without rounding.
            EXPECT_EQ(v[2], depth);
        }
    }
}

TEST_F(XggldPrimTest, BlendModesAndTheBlendFlag) {
    struct Case {
        int32_t mode;
        int32_t flag;
        bool enabled;
        double src, dst, equation;
    } cases[] = {
        {7, 1, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
        {1, 1, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD},
        {0, 1, true, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD},
        {2, 1, true, 0, 0, GL_FUNC_REVERSE_SUBTRACT},
        {0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Labels a failure with mode and flag as two digits, for example 71 for mode 7 with
        // blending on.
        SCOPED_TRACE(c.mode * 10 + c.flag);
        m_Recorder.Clear();
        xggldPrimSetBlendMode(c.mode);
        xggldPrimBegin(1, c.flag);
        EXPECT_EQ(Has("glEnable", {GL_BLEND}), c.enabled);
        EXPECT_EQ(Has("glDisable", {GL_BLEND}), !c.enabled);
        // With the flag off, the blend function must not be touched at all, whatever mode is set.
        if (!c.enabled) {
            EXPECT_EQ(m_Recorder.Count("glBlendFunc") + m_Recorder.Count("glBlendFuncSeparate"), 0u);
            continue;
        }
        // Reverse subtraction takes the source from the destination: colour becomes dst - src *
        // alpha. The separate alpha factors GL_ZERO and GL_ONE leave the destination alpha as it
        // was. The table's src and dst are not used for this mode.
        if (c.mode == 2) {
            EXPECT_TRUE(Has("glBlendFuncSeparate", {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE}));
        } else {
            EXPECT_TRUE(Has("glBlendFunc", {c.src, c.dst}));
        }
        EXPECT_TRUE(Has("glBlendEquation", {c.equation}));
    }
}

TEST_F(XggldPrimTest, ATexturedBeginWithoutTextureStillSendsCoordinates) {
    xggldPrimSetTexture(nullptr, 0);
    // Cleared after the texture is set, so the counts below belong to the begin alone.
    m_Recorder.Clear();
    xggldPrimBegin(2, 1);
    EXPECT_EQ(m_Recorder.Count("glBindTexture"), 0u);
    EXPECT_TRUE(Has("glDisable", {GL_TEXTURE_2D}));
    // The same layout as a textured vertex elsewhere: position, colour, coordinates. Without a
    // bound texture the stride must not shrink, or the second vertex would be read from the wrong
    // place.
    struct V {
        float x, y;
        uint32_t c;
        float u, v;
    } v[3] = {{0, 0, 0xFF0000FFu, 0.25f, 0.5f}, {10, 0, 0x00FF00FFu, 1, 0}, {0, 10, 0x0000FFFFu, 0, 1}};
    xggldPrimDrawTriangles(1, v, 3, -1.0f);
    const auto coords = m_Recorder.CallsOf("glTexCoord2f");
    ASSERT_EQ(coords.size(), 3u);
    // 0.25 and 0.5 are exact in binary, so the widening from float to double allows a plain
    // equality.
    EXPECT_EQ(coords[0].args[0], 0.25);
    EXPECT_EQ(coords[0].args[1], 0.5);
    // RGBA with red on top.
    EXPECT_TRUE(Has("glColor4ub", {255, 0, 0, 255}));
    EXPECT_TRUE(Has("glBegin", {GL_TRIANGLE_STRIP}));
}

TEST_F(XggldPrimTest, ATexturedBeginBindsTheListEntry) {
    alignas(8) uint8_t memory[8 + 2 * 16] = {};
    XggldTexList* list = nullptr;
    xggldTexListInit(&list, 2, memory);
    // Only entry 1 gets a name, so a begin that ignored the index would not bind 77.
    list->Entries()[1].name = 77;
    xggldPrimSetTexture(list, 1);
    xggldPrimSetTextureMode(1, 0, 1, 0);
    m_Recorder.Clear();
    xggldPrimBegin(2, 1);
    EXPECT_TRUE(Has("glBindTexture", {GL_TEXTURE_2D, 77}));
    EXPECT_TRUE(Has("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}));
    EXPECT_TRUE(Has("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));
    EXPECT_TRUE(Has("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT}));
    // An index of -1 selects no texture even though the list is valid, and the getter then reports
    // 0.
    xggldPrimSetTexture(list, -1);
    EXPECT_EQ(xggldPrimGetTexture(), 0u);
}

TEST_F(XggldPrimTest, CullCodesOfThe3DBegin) {
    struct Case {
        int32_t cull;
        bool disable, enable;
        // Zero means that no face is expected. Code 3 expects neither enable nor disable, so the
        // culling state set earlier stays in force.
        double face;
    } cases[] = {{0, true, false, 0}, {1, false, true, GL_BACK}, {2, false, true, GL_FRONT}, {3, false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cull);
        m_Recorder.Clear();
        xggldPrim3DBegin(0, 0, 0, c.cull);
        EXPECT_EQ(Has("glDisable", {GL_CULL_FACE}), c.disable);
        EXPECT_EQ(Has("glEnable", {GL_CULL_FACE}), c.enable);
        if (c.face != 0) EXPECT_TRUE(Has("glCullFace", {c.face}));
        if (c.cull == 3) EXPECT_EQ(m_Recorder.Count("glCullFace"), 0u);
        EXPECT_TRUE(Has("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}));
    }
}

TEST_F(XggldPrimTest, The3DFormatsUseTheirLayouts) {
    float m[16];
    xggldMatTranslation(m, 1, 2, 3);
    xggldPrim3DSetMatrix(m);
    // Sized for four vertices of the largest layout, 32 bytes, so the smaller formats can read
    // from it too. The contents do not matter, as only strides and call counts are checked.
    uint8_t data[4 * 32] = {};
    // Arrays with strides for formats 0, 1, 3.
    struct Case {
        int32_t format;
        // Bytes from one vertex to the next: 12 is three floats of position, 24 adds a three-float
        // normal, and 32 adds two more floats.
        double stride;
    } arrays[] = {{0, 12}, {1, 24}, {3, 32}};
    for (const Case& c : arrays) {
        m_Recorder.Clear();
        xggldPrim3DBegin(c.format, 0, c.format == 0 ? 0 : 1, 0);
        xggldPrim3DDrawTriangles(1, data, 4);
        EXPECT_TRUE(Has("glVertexPointer", {3, GL_FLOAT, c.stride})) << c.format;
        EXPECT_TRUE(Has("glDrawArrays", {GL_TRIANGLE_STRIP, 0, 4})) << c.format;
        // Format 0 has no normals, so setting a normal pointer for it would be an error.
        EXPECT_EQ(Has("glNormalPointer", {GL_FLOAT, c.stride}), c.format != 0) << c.format;
    }
    // Formats 2 and 4 between glBegin and glEnd with colours.
    for (int32_t format : {2, 4}) {
        m_Recorder.Clear();
        xggldPrim3DBegin(format, 0, 0, 0);
        xggldPrim3DDrawLines(0, data, 4);
        EXPECT_TRUE(Has("glBegin", {GL_LINES}));
        EXPECT_EQ(m_Recorder.Count("glVertex3fv"), 4u);
        EXPECT_EQ(m_Recorder.Count("glColor4ub"), 4u);
        // Format 4 sends one coordinate pair for each of the four vertices; format 2 sends none.
        EXPECT_EQ(m_Recorder.Count("glTexCoord2fv"), format == 4 ? 4u : 0u);
    }
    // The model matrix is loaded last.
    const auto loads = m_Recorder.CallsOf("glLoadMatrixf");
    ASSERT_FALSE(loads.empty());
    m_Recorder.Clear();
    // An unknown format must draw nothing by either route, arrays or glBegin.
    xggldPrim3DBegin(9, 0, 0, 0);
    xggldPrim3DDrawPoints(data, 2);
    EXPECT_EQ(m_Recorder.Count("glDrawArrays") + m_Recorder.Count("glBegin"), 0u);
}

TEST_F(XggldPrimTest, EndRestoresTheColourMaskOnly) {
    // Alpha writing is switched off first so that the mask has something to restore: the fourth
    // argument goes from 0 at the begin to 1 at the end.
    xggldPrimSetAlphaWrite(0);
    xggldPrimBegin(0, 1);
    EXPECT_TRUE(Has("glColorMask", {1, 1, 1, 0}));
    m_Recorder.Clear();
    xggldPrimEnd();
    // Comparing the whole list of names makes any additional call fail, so state such as blending
    // is left as the run set it.
    EXPECT_EQ(m_Recorder.Names(), std::vector<std::string>{"glColorMask"});
    EXPECT_TRUE(Has("glColorMask", {1, 1, 1, 1}));
}

}  // namespace
