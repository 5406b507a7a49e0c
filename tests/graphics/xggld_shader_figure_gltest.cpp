// Models drawn through the standard shader's variants by the model draw
// path, against Mesa under the test's own Xvfb: the sample figure gives the
// colours the fixed-function pipeline gives, and a two-node figure on a
// hardware-blended set bends with its motion through the skin palette.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_sample_model.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

constexpr int kSize = 64;

class ShaderFigureGLTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldInit(kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        xggldResetDrawStateCache();
        xggldSetDrawMeshHook(nullptr);

        const std::string& vertex = ToolStdShaderVertexSource();
        const std::string& fragment = ToolStdShaderFragmentSource();
        ASSERT_EQ(xgSetStdShaderSource(vertex.data(), vertex.size(), fragment.data(), fragment.size()), 0);
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        ASSERT_EQ(xgSetShaderVariantTable(&config, 64), 0);
        static const XgShaderFlagPair kFlags[] = {{0, 0x2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
        xgSetShaderFlagTable(kFlags);
        xgSetCompiledShaderMode(0);
        xgSetStdShaderProgram(nullptr);
    }

    void TearDown() override {
        glUseProgramObjectARB(0);
        xgReleaseStdShaders();
        xgFreeStdShaderSource();
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    static uint32_t Rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8.
    static void View(float* view) {
        float projection[16];
        xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        xggldMatTranslation(view, 0, 0, -10);
    }

    // Draws the model at a frame of the motion; the pixels at the points.
    std::vector<uint32_t> Draw(const XggldModel* model, const XggldMotionData* motion, float frame, uint32_t flagsB,
                               const std::vector<std::pair<int, int>>& points) {
        float view[16];
        View(view);
        std::vector<float> matrices(16 * model->nodeCount);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xggldModelCalcMotionMatrices(matrices.data(), model, motion, frame, view);
        xggldDrawModel(model, matrices.data(), nullptr, XGGLD_MASK_ALL, 0, flagsB);
        glFinish();
        std::vector<uint32_t> out;
        for (auto [x, y] : points) out.push_back(Pixel(x, y));
        return out;
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

TEST_F(ShaderFigureGLTest, TheFigureThroughProgramsGivesTheFixedFunctionColours) {
    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    const std::vector<std::pair<int, int>> points = {{32, 32}, {44, 32}, {32, 44}, {20, 32}, {2, 2}};

    // Fixed function first: no program is built yet.
    const std::vector<uint32_t> fixed0 = Draw(model.Model(), motion.Motion(), 0, 0, points);
    const std::vector<uint32_t> fixed30 = Draw(model.Model(), motion.Motion(), 30, 0, points);
    EXPECT_EQ(fixed0[0], Rgb(XGGLD_BOX_BODY_RGB));
    EXPECT_EQ(fixed0[2], Rgb(XGGLD_BOX_HEAD_RGB));
    EXPECT_EQ(fixed0[1], Rgb(XGGLD_BOX_ARM_RGB));

    // The figure's variants are default keys (lit emission, unlit vertex
    // colours; B bit 1 drops without the model's flag): registering adds
    // nothing, the set-up's build makes them.
    EXPECT_EQ(xgRegisterModelShaders(model.Model()), 1);
    EXPECT_EQ(xggldShaderRegisteredCount(), 6);
    EXPECT_EQ(xgLoadStdShader(), 0);
    EXPECT_EQ(xggldShaderCompiledCount(), 6);

    xggldResetDrawStateCache();
    EXPECT_EQ(Draw(model.Model(), motion.Motion(), 0, 0, points), fixed0);
    ASSERT_NE(xggldShaderCurrentProgram(), nullptr);
    EXPECT_EQ(xggldShaderCurrentProgram()->kind, XGGLD_PROGRAM_GLSL);
    EXPECT_EQ(Draw(model.Model(), motion.Motion(), 30, 0, points), fixed30);

    // Colour mode 7 colours each mesh by its key: built keys are not black.
    xggldResetDrawStateCache();
    float view[16];
    View(view);
    std::vector<float> matrices(16 * model.Model()->nodeCount);
    xggldModelCalcMotionMatrices(matrices.data(), model.Model(), motion.Motion(), 0, view);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgramObjectARB(0);
    xggldDrawModel(model.Model(), matrices.data(), nullptr, XGGLD_MASK_ALL, 0x7000, 0);
    glFinish();
    EXPECT_NE(Pixel(32, 32), 0u);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    xggldModelReleaseBuffers(model.Model());
}

// Two nodes, the second 1.5 along X and turning a quarter turn about Z by
// frame 30; one bar on a vertex-blended set, each half on its node's
// palette entry (positions in that node's space).
void MakeBentFigure(XggldModelWriter* writer, XggldMotionWriter* motion) {
    writer->SetFlags(XGGLD_MODEL_HW_BLEND);
    writer->AddFixedMaterial(XGGLD_MS_UNLIT | XGGLD_MS_TWO_SIDED, 0, -1, -1, -1);
    std::vector<uint8_t> data(8 * 12 + 8 + 8 * 4);
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 1) ? 1.5f : 0.0f, (i & 2) ? 0.25f : -0.25f, 0.0f};
        std::memcpy(&data[12 * i], p, 12);
        data[96 + i] = uint8_t(i >> 2);  // palette entry: 0 for the first four
        for (int c = 0; c < 4; ++c) data[104 + 4 * i + c] = 255;
    }
    writer->AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_INDICES | XGGLD_VF_COLOR, 8,
                          {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {0}},
                           {XGGLD_VF_INDICES, 1, GL_UNSIGNED_BYTE, 1, {96}},
                           {XGGLD_VF_COLOR, 4, GL_UNSIGNED_BYTE, 4, {104}}},
                          data, {0, 1});
    writer->AddIndexList(GL_TRIANGLES, {{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6}});
    const float origin[3] = {0, 0, 0}, along[3] = {1.5f, 0, 0};
    writer->AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr, 0));
    writer->AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, 0, along, nullptr, nullptr, 1));
    writer->LinkNodes();
    writer->AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    motion->SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT);
    motion->SetRange(0, 60);
    motion->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 1, 0, 60, 0, 60,
                                   {{0, 0}, {30, 16384}, {60, 0}});
}

TEST_F(ShaderFigureGLTest, AHardwareBlendedFigureBendsWithItsMotion) {
    XggldModelWriter writer;
    XggldMotionWriter motionWriter;
    MakeBentFigure(&writer, &motionWriter);
    XggldLoadedFile model(XggldWriteModelFile(writer));
    XggldLoadedFile motion(XggldWriteMotionFile(motionWriter));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    // A new key: built at once, as no standard program is set.
    EXPECT_EQ(xgRegisterModelShaders(model.Model()), 1);
    EXPECT_EQ(xggldShaderPendingCount(), 0);
    XggldShaderFeatures blended{};
    blended.field[XGGLD_SF_VERTEX_BLEND] = 1;
    const XggldShaderKey key = xggldShaderKeyFromFeatures(&blended);
    ASSERT_NE(xggldFindShaderProgram(&key), nullptr);

    constexpr uint32_t kWhite = 0xFFFFFF;
    // Points: the first half (x 0.75), the second half straight (x 2.25)
    // and bent upward (x 1.5, y 1).
    const std::vector<std::pair<int, int>> points = {{38, 32}, {50, 32}, {44, 40}};
    xggldResetDrawStateCache();
    EXPECT_EQ(Draw(model.Model(), motion.Motion(), 0, 0x2, points), (std::vector<uint32_t>{kWhite, kWhite, 0}));
    EXPECT_EQ(Draw(model.Model(), motion.Motion(), 30, 0x2, points), (std::vector<uint32_t>{kWhite, 0, kWhite}));
    EXPECT_EQ(Draw(model.Model(), motion.Motion(), 60, 0x2, points), (std::vector<uint32_t>{kWhite, kWhite, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    xggldModelReleaseBuffers(model.Model());
}

}  // namespace
