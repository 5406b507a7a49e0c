// The model debug vector display under Mesa: normals of a mesh drawn as
// lines from its vertices, the default tangent frame, lists without the
// asked vectors, and the normal-matrix functions.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_debug_vectors.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;
constexpr uint32_t kGlFloat = 0x1406, kGlTriangleStrip = 5;

// One node with a quad of 4 vertices at x and y of -1.9375 and 2.0625 (pixel
// centres 16.5 and 48.5 in the view below);
// with normals along +X when asked, else with the format's extra bits.
XggldModelWriter Quad(bool normals, uint32_t extraFormat) {
    XggldModelWriter writer;
    writer.SetBound(0, 0, 0, 3);
    XggldBlendRecord blend{};
    const int opaque = writer.AddBlend(blend);
    XggldColorRecord colour{};
    colour.diffuse[3] = 1.0f;
    writer.AddFixedMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(colour), -1, opaque);
    std::vector<uint8_t> data(4 * 12 + (normals ? 4 * 12 : 0));
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {(i & 1) ? 2.0625f : -1.9375f, (i & 2) ? 2.0625f : -1.9375f, 0.0f};
        std::memcpy(&data[12 * i], p, 12);
        if (normals) {
            const float n[3] = {3.0f, 0.0f, 0.0f};  // normalised by the display
            std::memcpy(&data[48 + 12 * i], n, 12);
        }
    }
    std::vector<XggldVertexAttrib> attribs = {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}};
    if (normals) attribs.push_back({XGGLD_VF_NORMAL, 3, kGlFloat, 12, {48}});
    writer.AddVertexList(XGGLD_VF_POSITION | (normals ? XGGLD_VF_NORMAL : 0) | extraFormat, 4, attribs, data);
    writer.AddIndexList(kGlTriangleStrip, {{0, 1, 2, 3}});
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr));
    writer.LinkNodes();
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return writer;
}

class XggldVectorsGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldInit(kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        xggldResetDrawStateCache();
        xggldResetVectorSettings();
        // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8.
        float projection[16];
        xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        xggldMatTranslation(m_View, 0, 0, -10);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        m_Gl.Close();
        xggldResetVectorSettings();
        xgGLTable = m_Saved;
    }
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    void Draw(const XggldModel* model, uint32_t flagsA) {
        std::vector<float> matrices(16 * model->nodeCount);
        xggldModelCalcRestMatrices(matrices.data(), model, m_View);
        xggldDrawModel(model, matrices.data(), nullptr, XGGLD_MASK_ALL, flagsA, 0);
        glFinish();
    }

    float m_View[16];
    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

TEST_F(XggldVectorsGLTest, NormalsDrawAsLinesFromTheVertices) {
    XggldLoadedFile model(XggldWriteModelFile(Quad(true, 0)));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    xggldSetNormalLineColor(1, 1, 0, 1);
    Draw(model.Model(), 0x100);
    // Vertex (-2, -2) at pixel (16, 16): its line runs one unit (8 pixels)
    // along +X in yellow; the surface itself is not drawn.
    EXPECT_EQ(Pixel(20, 16), 0xFFFF00u);
    EXPECT_EQ(Pixel(52, 48), 0xFFFF00u);
    EXPECT_EQ(Pixel(12, 16), 0u);
    EXPECT_EQ(Pixel(28, 16), 0u);
    EXPECT_EQ(Pixel(32, 32), 0u);
    // Longer lines reach further.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    xggldSetNormalLineLength(2.0f);
    Draw(model.Model(), 0x100);
    EXPECT_EQ(Pixel(30, 16), 0xFFFF00u);
    // The modelview matrix is as it was and the arrays are off.
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[14], -10.0f);
    EXPECT_EQ(glIsEnabled(GL_VERTEX_ARRAY), GL_FALSE);
    xggldModelReleaseBuffers(model.Model());
}

TEST_F(XggldVectorsGLTest, AListWithoutNormalsDrawsNothingAndMapsNoElementBuffer) {
    XggldLoadedFile model(XggldWriteModelFile(Quad(false, 0)));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    testkit::GLRecorder recorder;
    recorder.SetForward(true);
    recorder.Record("glMapBuffer");
    recorder.Record("glBegin");
    Draw(model.Model(), 0x100);
    for (const auto& call : recorder.CallsOf("glMapBuffer")) EXPECT_NE(call.args[0], double(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_EQ(recorder.Count("glBegin"), 0u);
    for (int y = 0; y < kSize; y += 4) {
        for (int x = 0; x < kSize; x += 4) ASSERT_EQ(Pixel(x, y), 0u) << x << "," << y;
    }
    xggldModelReleaseBuffers(model.Model());
}

TEST_F(XggldVectorsGLTest, TheDefaultFrameShowsWithoutStoredVectors) {
    XggldLoadedFile model(XggldWriteModelFile(Quad(false, XGGLD_VF_DEFAULT_FRAME)));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    // Client memory: no buffers, the display reads the arrays in place.
    Draw(model.Model(), 0x200);
    // Tangent (1, 0, 0) red, binormal (0, 1, 0) green from vertex (-2, -2).
    EXPECT_EQ(Pixel(20, 16), 0xFF0000u);
    EXPECT_EQ(Pixel(16, 20), 0x00FF00u);
    EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST(XggldNormalMatrixTest, InverseTransposeCofactorsAndSingularMatrices) {
    float m[16];
    xggldMatScaling(m, 2.0f, 4.0f, 0.5f);
    float n[16];
    for (float& v : n) v = 9.0f;
    xggldNormalMatrixB(n, m);
    EXPECT_FLOAT_EQ(n[0], 0.5f);
    EXPECT_FLOAT_EQ(n[5], 0.25f);
    EXPECT_FLOAT_EQ(n[10], 2.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[15], 9.0f);  // outside the 3x3: left as it was
    float c[16];
    xggldCofactorMatrix3(c, m);
    EXPECT_FLOAT_EQ(c[0], 2.0f);  // 4 x 0.5
    EXPECT_FLOAT_EQ(c[5], 1.0f);
    EXPECT_FLOAT_EQ(c[10], 8.0f);
    // A rotation is its own normal matrix.
    xggldMatRotationZ(m, 0x2000);
    xggldNormalMatrixB(n, m);
    // (The library's polynomial sine is not exactly orthonormal.)
    for (int i : {0, 1, 4, 5, 10}) EXPECT_NEAR(n[i], m[i], 1e-4f) << i;
    float singular[16];
    xggldMatScaling(singular, 1.0f, 0.0f, 1.0f);
    xggldNormalMatrixB(n, singular);
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(n[i], 0.0f) << i;
}

}  // namespace
