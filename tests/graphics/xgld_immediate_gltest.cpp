// Processor-side vertex blending, morphs and material motions drawn against
// Mesa under the test's own Xvfb: a two-node blended figure bent by its
// motion gives the same pixels through hardware blending, the immediate
// path and a deform buffer; morph weights move an edge; a material motion
// recolours a model copy inside its range only.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_material_motion.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_morph.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_morph_writer.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_window.h"

namespace {

// Builds small models, morph targets and motions in memory, turns them into file bytes and loads
// those, draws the result into a 64 x 64 window and judges it by colours read back from chosen
// pixels. The fixture owns the GL window, the shader source and the saved entry table, and its
// View fixes 8 pixels to a unit, so expected edges can be worked out by hand. For a draw, the
// projection is loaded and the matrices or the working model are brought up to date first, the
// target is cleared and the draw state cache reset, and the pixels are read last.
constexpr int kSize = 64;

class ImmediateGLTest : public testing::Test {
protected:
    void SetUp() override {
        // Copied before anything can fail: GoogleTest runs TearDown even after a fatal assertion
        // in SetUp, and TearDown writes m_Saved back to the global table. Were the copy made
        // later, a failed Open would put back an unset table.
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldInit(kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        // The cache and the mesh hook live outside the fixture object, so whatever an earlier test
        // in the same process left in them has to be cleared here.
        xggldResetDrawStateCache();
        xggldSetDrawMeshHook(nullptr);

        const std::string& vertex = ToolStdShaderVertexSource();
        const std::string& fragment = ToolStdShaderFragmentSource();
        // Zero means success for this call and for the variant table below, while
        // xgCheckGLEntryPoints above answers 1.
        ASSERT_EQ(xgSetStdShaderSource(vertex.data(), vertex.size(), fragment.data(), fragment.size()), 0);
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        ASSERT_EQ(xgSetShaderVariantTable(&config, 64), 0);
        // The first pair holds the same two values, 0 and 0x2, that the hardware draw passes as
        // flagsA and flagsB. Static storage keeps the table alive after SetUp returns.
        static const XgShaderFlagPair kFlags[] = {{0, 0x2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
        xgSetShaderFlagTable(kFlags);
        xgSetCompiledShaderMode(0);
        xgSetStdShaderProgram(nullptr);
    }

    void TearDown() override {
        // The order matters: GL keeps a program that is in use until it is unbound, and the
        // shaders have to be released while the window's context still exists. The entry table
        // goes back last because the calls above it still use the loaded entries.
        glUseProgramObjectARB(0);
        xgReleaseStdShaders();
        xgFreeStdShaderSource();
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // Packs the colour as 0xRRGGBB and drops alpha, so the black background reads as 0 whatever
    // its alpha. Pure red gives 0xFF0000. As usual in GL, y counts from the bottom row.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    static uint32_t Rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8.
    static void View(float* view) {
        // The projection goes straight into GL and only the view matrix is handed back, so a
        // caller must run this before drawing even if it already has its matrices. GL_PROJECTION
        // stays the current matrix mode. The shift of -10 puts geometry at z = 0 between the near
        // plane 1 and the far plane 100.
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
        // One 4x4 matrix a node, 16 floats each. The view is passed in as the base below, so the
        // draw gets it through these matrices and not as a separate argument.
        std::vector<float> matrices(16 * model->nodeCount);
        // The clear colour stays set in the context, so the bare glClear before the deformed draw
        // also clears to black.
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

// Copies the memory image of the values, so the bytes have the machine's own order and T must be
// trivially copyable. Twelve floats, the corners of a bar, give 48 bytes.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Two nodes, the second 1.5 along X and turning a quarter turn about Z by
// frame 30; one bar on a vertex-blended set drawn as two strips, each half
// on its node's palette entry (positions in that node's space).
void MakeBentFigure(XggldModelWriter* writer, XggldMotionWriter* motion) {
    writer->SetFlags(XGGLD_MODEL_HW_BLEND);
    writer->AddFixedMaterial(XGGLD_MS_UNLIT | XGGLD_MS_TWO_SIDED, 0, -1, -1, -1);
    // Three arrays one after the other, not interleaved: positions in bytes 0 to 95, palette
    // indices in 96 to 103, colours in 104 to 135. The offsets given to AddVertexList below must
    // follow any change here.
    std::vector<uint8_t> data(8 * 12 + 8 + 8 * 4);
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x and bit 1 the y, which gives the corner order of a strip.
        // Vertices 4 to 7 repeat the positions of 0 to 3 and differ only in the palette index, i
        // >> 2. Vertex 5 is (1.5, -0.25, 0) on entry 1, with its index in byte 101 and its colour
        // from byte 124.
        const float p[3] = {(i & 1) ? 1.5f : 0.0f, (i & 2) ? 0.25f : -0.25f, 0.0f};
        std::memcpy(&data[12 * i], p, 12);
        data[96 + i] = uint8_t(i >> 2);
        for (int c = 0; c < 4; ++c) data[104 + 4 * i + c] = 255;
    }
    writer->AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_INDICES | XGGLD_VF_COLOR, 8,
                          {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {0}},
                           {XGGLD_VF_INDICES, 1, GL_UNSIGNED_BYTE, 1, {96}},
                           {XGGLD_VF_COLOR, 4, GL_UNSIGNED_BYTE, 4, {104}}},
                          data, {0, 1});
    // Each strip stays within one palette entry, so the halves remain rigid and the bend happens
    // only where they meet.
    writer->AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2, 3}, {4, 5, 6, 7}});
    const float origin[3] = {0, 0, 0}, along[3] = {1.5f, 0, 0};
    writer->AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr, 0));
    // A child of node 0, moved 1.5 along X, so at rest the second half runs from x = 1.5 to 3 and
    // continues the first. NO_ROTATE is left out because the motion turns this node.
    writer->AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_NO_SCALE, 0, along, nullptr, nullptr, 1));
    writer->LinkNodes();
    writer->AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    motion->SetFlags(XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT);
    motion->SetRange(0, 60);
    // The channel targets node 1. The keys run linearly, with 16384 as a quarter turn, so frame 15
    // gives 8192, an eighth of a turn, and frame 30 the full bend.
    motion->AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 1, 0, 60, 0, 60,
                                   {{0, 0}, {30, 16384}, {60, 0}});
}

}  // namespace

TEST_F(ImmediateGLTest, HardwareImmediateAndDeformBufferGiveTheSamePixels) {
    XggldModelWriter writer;
    XggldMotionWriter motionWriter;
    MakeBentFigure(&writer, &motionWriter);
    XggldLoadedFile model(XggldWriteModelFile(writer));
    XggldLoadedFile motion(XggldWriteMotionFile(motionWriter));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    EXPECT_EQ(xgRegisterModelShaders(model.Model()), 1);

    // The deform buffer of the model, with GL buffers of its own.
    const uint32_t size = xggldDeformBufferSize(model.Model(), 2);
    auto* deform = static_cast<XggldDeformBuffer*>(KoHeapAlloc(size, 0));
    ASSERT_NE(deform, nullptr);
    // Init must report the very size that was allocated; a larger result would mean that it had
    // laid out data past the end of the block.
    ASSERT_EQ(xggldDeformBufferInit(deform, model.Model(), 2), size);

    std::vector<std::pair<int, int>> points;
    // A grid of 10 by 11 points around the figure in both its straight and its bent form. At frame
    // 0 the bar covers pixel rows 30 to 33, so only the row y = 32 hits it, at the 8 points from x
    // = 34 to 55.
    for (int y = 20; y < 52; y += 3) {
        for (int x = 28; x < 56; x += 3) points.push_back({x, y});
    }
    for (float frame : {0.0f, 15.0f, 30.0f}) {
        SCOPED_TRACE(frame);
        // Each path starts from a reset cache, so no state remembered from the path before it can
        // influence the comparison.
        xggldResetDrawStateCache();
        const std::vector<uint32_t> hardware = Draw(model.Model(), motion.Motion(), frame, 0x2, points);
        xggldResetDrawStateCache();
        const std::vector<uint32_t> immediate = Draw(model.Model(), motion.Motion(), frame, 0, points);
        EXPECT_EQ(immediate, hardware);

        float view[16];
        View(view);
        std::vector<float> matrices(32);
        xggldModelCalcMotionMatrices(matrices.data(), model.Model(), motion.Motion(), frame, view);
        // The deform buffer takes the node matrices here and the draw below is given none, so the
        // update has to come before the draw in every frame.
        xggldDeformBufferUpdate(deform, matrices.data());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xggldResetDrawStateCache();
        xggldDrawDeformed(deform, nullptr, nullptr, XGGLD_MASK_ALL, 0, 0);
        glFinish();
        std::vector<uint32_t> deformed;
        for (auto [x, y] : points) deformed.push_back(Pixel(x, y));
        EXPECT_EQ(deformed, hardware);
        // Three black images would also compare equal, so the figure has to be visible at more
        // than 5 points. Fully bent it still covers 7: four along the first half and three more up
        // the second.
        int lit = 0;
        for (uint32_t p : hardware) lit += p != 0;
        EXPECT_GT(lit, 5);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Release comes before the free because it works on the structure inside the block, and before
    // TearDown closes the window because the buffer has GL buffers of its own.
    xggldDeformBufferRelease(deform);
    KoHeapFree(deform, 0);
    xggldModelReleaseBuffers(model.Model());
}

TEST_F(ImmediateGLTest, MorphWeightsMoveAnEdge) {
    // A unit-high bar from x = -2 to x = 0 on a node-bound set; the target
    // moves its right edge by +2 (deltas).
    XggldModelWriter writer;
    writer.AddFixedMaterial(XGGLD_MS_UNLIT | XGGLD_MS_TWO_SIDED, 0, -1, -1, -1);
    const std::vector<float> corners = {-2, -0.5f, 0, 0, -0.5f, 0, -2, 0.5f, 0, 0, 0.5f, 0};
    writer.AddVertexList(XGGLD_VF_POSITION, 4, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {0}}}, Bytes(corners));
    writer.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2, 3}});
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr));
    writer.LinkNodes();
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    XggldLoadedFile model(XggldWriteModelFile(writer));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);

    XggldMorphTargetWriter targets(1);
    // Offsets in the order of the corners: vertices 1 and 3, the right edge, move by 2 in x and
    // the left edge stays.
    const std::vector<float> moves = {0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0};
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 4,
                    {{XGGLD_VF_POSITION | XGGLD_MORPH_DELTA, 3, GL_FLOAT, 0, {0}}}, Bytes(moves));
    const std::vector<uint8_t> bytes = XggldWriteMorphTargetFile(targets);
    std::vector<uint8_t> low(bytes);
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(low.size(), 0));
    std::memcpy(block, low.data(), low.size());
    // The set points into the block and is not a copy, so the block has to live until the last
    // morph has been applied.
    auto* set = static_cast<XggldMorphTargetSet*>(xgNlGetFirstPayload(block, low.size()));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(xggldCheckMorphTargetSet(set, xggldNlPayloadSize(block, low.size(), set), model.Model()), 0);
    const uint32_t size = xggldModelBuildBuffersSize(model.Model(), set, XGGLD_MORPH_MASK_ALL);
    auto* work = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
    xggldModelBuildBuffers(work, model.Model(), set, XGGLD_MORPH_MASK_ALL);

    float view[16];
    View(view);
    // The edge starts at pixel 32 (x = 0): x = 0.5 is pixel 36, x = 1.5 pixel 44.
    struct Case {
        float weight;
        bool at36, at44;
    };
    // The right edge lies at x = 2 x weight. Weight 0.5 puts it at x = 1, pixel 40, which covers
    // 36 but not 44; weight 1 puts it at x = 2, pixel 48, which covers both.
    for (const Case& c : std::vector<Case>{{0, false, false}, {0.5f, true, false}, {1, true, true}}) {
        SCOPED_TRACE(c.weight);
        // The set has one target, so the address of a single float serves as the whole weight
        // array. The source model is passed again each time, and the expected edges hold only if
        // weights do not add up from case to case.
        xggldMorphApply(work, model.Model(), set, &c.weight, XGGLD_MORPH_MASK_ALL);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xggldResetDrawStateCache();
        // The only node sits at the origin without rotation or scale, so the view matrix itself
        // serves as the one-entry matrix array.
        xggldDrawModel(work, view, nullptr, XGGLD_MASK_ALL, 0, 0);
        glFinish();
        EXPECT_NE(Pixel(24, 32), 0u);
        EXPECT_EQ(Pixel(36, 32) != 0, c.at36);
        EXPECT_EQ(Pixel(44, 32) != 0, c.at44);
    }
    KoHeapFree(work, 0);
    KoHeapFree(block, 0);
}

TEST_F(ImmediateGLTest, MaterialMotionRecoloursTheCopyInsideItsRange) {
    // A lit bar whose colour is its ambient under a white global ambient.
    XggldModelWriter writer;
    XggldColorRecord color{};
    color.ambient[0] = 1;
    color.ambient[3] = 1;
    color.diffuse[3] = 1;
    color.specular[3] = 1;
    color.emission[3] = 1;
    writer.AddFixedMaterial(XGGLD_MS_TWO_SIDED, 0, writer.AddColor(color), -1, -1);
    const std::vector<float> corners = {-2, -0.5f, 0, 2, -0.5f, 0, -2, 0.5f, 0, 2, 0.5f, 0};
    writer.AddVertexList(XGGLD_VF_POSITION, 4, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 12, {0}}}, Bytes(corners));
    writer.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2, 3}});
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr));
    writer.LinkNodes();
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    XggldLoadedFile model(XggldWriteModelFile(writer));
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);

    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_KIND_MATERIAL | XGGLD_PLAY_ONCE);
    m.SetRange(0, 10);
    // The single key holds blue, (0, 0, 1), at frame 0, and constant interpolation keeps it for
    // the whole range from 0 to 10.
    m.AddChannel(0x1C0000, XGGLD_INTERP_CONSTANT | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(0, 0), 0, 10, 0, 10,
                 std::vector<XggldKeyF3>{{0, 0, 0, 1}});
    const std::vector<uint8_t> bytes = XggldWriteMaterialMotionFile(m);
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(bytes.size(), 0));
    std::memcpy(block, bytes.data(), bytes.size());
    auto* motion = static_cast<XggldMotionData*>(xgNlGetFirstPayload(block, bytes.size()));
    ASSERT_NE(motion, nullptr);
    const uint32_t size = xggldModelCopySize(model.Model(), motion);
    auto* copy = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
    ASSERT_EQ(xggldModelCopy(copy, model.Model(), motion), size);

    const float white[4] = {1, 1, 1, 1};
    // With all eight lights off, fixed-function lighting leaves emission plus global ambient times
    // material ambient. Emission is black here, so white times (1, 0, 0) shows the material's
    // ambient colour unchanged.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
    for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    float view[16];
    View(view);
    // The order of the frames is part of the test. Frame 20 lies past the range and comes after a
    // blue frame, so red shows that the source colour is put back; frame 0 then shows that the
    // motion takes hold again.
    for (auto [frame, rgb] : std::vector<std::pair<float, uint32_t>>{{5, 0x0000FF}, {20, 0xFF0000}, {0, 0x0000FF}}) {
        SCOPED_TRACE(frame);
        xggldModelApplyMaterialMotion(copy, model.Model(), motion, frame);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        xggldResetDrawStateCache();
        xggldDrawModel(copy, view, nullptr, XGGLD_MASK_ALL, 0, 0);
        glFinish();
        EXPECT_EQ(Pixel(32, 32), rgb);
    }
    KoHeapFree(copy, 0);
    KoHeapFree(block, 0);
}
