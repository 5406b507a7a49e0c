// A textured model through the texture list: a square with one fixed
// texture stage naming texture 0 of the current list, drawn by the back
// end's model draw after xgTextureListRefresh made the sample checker
// texture's set the current list. With no shader program built meshes
// draw with the fixed-function pipeline, which samples only where 2D
// texturing is on: the test turns it on for unit 0, as a program's sampler
// would read the unit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/dds_writer.h"
#include "tools/xgld_model_writer.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace {

constexpr uint32_t kGlFloat = 0x1406, kGlTriangles = 4;

// A 4 x 4 square at the origin facing +Z, texture coordinates 0 to 1, one
// unlit material whose only stage replaces the colour by texture 0.
XggldModelWriter TexturedSquare() {
    XggldModelWriter writer;
    writer.SetBound(0, 0, 0, 3);
    writer.SetTextureCount(1);
    XggldBlendRecord blend{};
    const int opaque = writer.AddBlend(blend);
    XggldColorRecord colour{};
    colour.diffuse[0] = colour.diffuse[3] = 1.0f;
    XggldModelWriter::FixedStage stage;
    stage.stage.flags = XGGLD_FS_COORD0;
    stage.stage.texture = 0;
    stage.stage.envMode = GL_REPLACE;
    stage.stage.wrap[0] = stage.stage.wrap[1] = GL_CLAMP_TO_EDGE;
    writer.AddFixedMaterial(XGGLD_MS_UNLIT, 0, writer.AddColor(colour), -1, opaque, {stage});

    std::vector<uint8_t> data(4 * 12 + 4 * 8);
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {(i & 1) ? 2.0f : -2.0f, (i & 2) ? 2.0f : -2.0f, 0.0f};
        const float uv[2] = {(i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f};
        std::memcpy(&data[12 * i], p, 12);
        std::memcpy(&data[48 + 8 * i], uv, 8);
    }
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_TEXCOORD0, 4,
                         {{XGGLD_VF_POSITION, 3, kGlFloat, 12, {0}}, {XGGLD_VF_TEXCOORD0, 2, kGlFloat, 8, {48}}}, data);
    writer.AddIndexList(kGlTriangles, {{0, 1, 3, 0, 3, 2}});
    const float origin[3] = {0, 0, 0};
    writer.AddNode(
        XggldModelWriter::MakeNode(XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE, -1, origin, nullptr, nullptr));
    writer.LinkNodes();
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return writer;
}

class XgTextureModelGLTest : public XgGLSystemTest {};

TEST_F(XgTextureModelGLTest, TheCheckerTextureShowsItsTexelsOnTheModel) {
    xggldInit(kWidth, kHeight);
    xggldResetDrawStateCache();
    const std::vector<uint8_t> checker = ToolSampleCheckerTexture();
    uint8_t* bank = static_cast<uint8_t*>(KoHeapAlloc(checker.size(), 0));
    std::memcpy(bank, checker.data(), checker.size());
    XgTexture* texture = new XgTexture(bank, checker.size());
    ASSERT_TRUE(texture->IsReady());
    xgTextureUnitSetFilter(texture->units[0], 0, 0);  // nearest: whole texels
    ASSERT_EQ(xgTextureListRefresh(texture), 1);

    XggldLoadedFile model(XggldWriteModelFile(TexturedSquare(), 1));
    ASSERT_NE(model.Model(), nullptr);
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8,
    // so the square covers pixels 16 to 47 and a checker cell of 8 texels
    // (of 64) four pixels.
    float projection[16];
    xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    float view[16];
    xggldMatTranslation(view, 0, 0, -10);
    std::vector<float> matrices(16 * model.Model()->nodeCount);
    xggldModelCalcRestMatrices(matrices.data(), model.Model(), view);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);  // only the list can bring the checker back
    glEnable(GL_TEXTURE_2D);
    xggldDrawModel(model.Model(), matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
    glFinish();
    glDisable(GL_TEXTURE_2D);

    constexpr uint32_t kWhite = 0xFFFFFFFF, kBlue = 0xFF0000FF;
    struct Probe {
        int x, y;
        uint32_t colour;
    } probes[] = {{17, 17, kWhite}, {21, 17, kBlue}, {21, 21, kWhite},   {17, 21, kBlue},
                  {45, 45, kWhite}, {41, 45, kBlue}, {8, 8, 0xFF000000}, {56, 30, 0xFF000000}};
    for (const Probe& p : probes) EXPECT_EQ(Pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

    xggldModelReleaseBuffers(model.Model());
    texture->Release();
    Reap();
    KoHeapFree(bank, 0);
}

}  // namespace
