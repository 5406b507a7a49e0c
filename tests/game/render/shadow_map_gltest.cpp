// A shadow caster darkens a receiver: a box drawn into caster 0's map
// (layer 1) from an oblique light, a floor in the main layer (4) marked as
// a receiver and drawn through the standard shader's shadow-map variant;
// the floor's pixels are read back from the screen.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/render/shadow_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "tools/std_shader_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

class ShadowMapGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        const std::string& vertex = ToolStdShaderVertexSource();
        const std::string& fragment = ToolStdShaderFragmentSource();
        ASSERT_EQ(
            xgSetStdShaderSource(vertex.data(), uint32_t(vertex.size()), fragment.data(), uint32_t(fragment.size())),
            0);
        XggldShaderConfig config;
        xggldShaderConfigDefaults(&config);
        ASSERT_EQ(xgSetShaderVariantTable(&config, 64), 0);
        // Plain and one-shadow-map variants of every mesh.
        static const XgShaderFlagPair kFlags[] = {{0, 0x2}, {0x20000000u, 0x2}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
        xgSetShaderFlagTable(kFlags);
        xgSetCompiledShaderMode(0);
        xgSetStdShaderProgram(nullptr);
        const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
        m_Model = new XgModel(file.data(), 1, file.size());
        ASSERT_NE(m_Model->GetModelData(), nullptr);
        xgLoadStdShader();
        // The body box alone.
        for (XgObject*& object : m_Objects) {
            object = new XgObject(m_Model);
            for (int32_t node = 1; node < 4; ++node) xgObjectSetNodeHidden(object, node, 1);
        }
    }
    void TearDown() override {
        ShadowMgr::Destroy();
        for (XgObject* object : m_Objects) object->Release();
        m_Model->Release();
        glUseProgramObjectARB(0);
        xgReleaseStdShaders();
        xgFreeStdShaderSource();
        RenderGLTest::TearDown();
    }

    static void Place(float* m, float x, float y, float z, float sx, float sy, float sz) {
        xggldMatScaling(m, sx, sy, sz);
        m[12] = x;
        m[13] = y;
        m[14] = z;
    }
    static void Draw(int32_t layer, XgObject* object, const float* matrix) {
        XgEnv* env = CRenderLayerMgr::Select(layer);
        xgEnvPushMatrix(env);
        xgEnvSetMatrix(env, reinterpret_cast<const xgMatrix*>(matrix));
        xgObjectDraw(object);
        xgEnvPopMatrix(env);
    }
    // The window pixel of a world point through the main camera.
    static std::pair<int, int> ToScreen(float x, float y, float z) {
        return testkit::MainCameraPixel(xgVec3{x, y, z, 1.0f}, kWidth, kHeight);
    }

    // One frame: the caster into layer 1 (when asked), the floor (receiving
    // when asked) and the caster into layer 4, all layers rendered.
    void Frame(bool receive, bool cast = true) {
        float floor[16], box[16];
        Place(floor, 0.0f, -0.5f, 0.0f, 24.0f, 1.0f, 24.0f);  // top face at y = 0
        Place(box, 0.0f, 4.0f, 0.0f, 2.0f, 2.0f, 2.0f);
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        if (cast) Draw(1, m_Objects[0], box);
        XgEnv* main = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        xgEnvPushAttr(main);
        if (receive) ShadowMgr::ApplyReceive(main, 0);
        Draw(RENDER_LAYER_MAIN, m_Objects[1], floor);
        xgEnvPopAttr(main);
        Draw(RENDER_LAYER_MAIN, m_Objects[2], box);
        CRenderLayerMgr::Render(-1);
        glFinish();
    }

    XgModel* m_Model = nullptr;
    XgObject* m_Objects[3] = {};
};

// The main camera above the floor and caster 0 lighting it from the upper
// left at 45 degrees (the shading black in the shadow).
void SetUpCameraAndCaster() {
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    xgCameraSetPositionXYZ(camera, 0.0f, 30.0f, 30.0f);
    xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
    xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
    xgCameraSetNear(camera, 1.0f);
    xgCameraSetFar(camera, 200.0f);
    ASSERT_EQ(ShadowMgr::Create(), 1);
    // Light from the upper left at 45 degrees: the box at height 3 to 5
    // throws its shadow onto x of about 3 to 7.
    SShadowParam p{};
    p.mode = 0;
    p.shading[0] = p.shading[1] = p.shading[2] = 0.0f;  // black in the shadow
    const float s = 1.0f / std::sqrt(2.0f);
    p.position[0] = -20.0f;
    p.position[1] = 24.0f;
    p.position[2] = 0.5f;
    p.position[3] = 1.0f;
    p.direction[0] = s;
    p.direction[1] = -s;
    p.direction[3] = 1.0f;
    p.fov = 10000;
    p.nearZ = 1.0f;
    p.farZ = 100.0f;
    p.polygonOffsetFactor = 2.0f;
    ASSERT_EQ(ShadowMgr::SetParam(0, &p), 1);
    ASSERT_EQ(ShadowMgr::Enable(0), 1);
    ShadowMgr::Update();
}

TEST_F(ShadowMapGLTest, CasterDarkensTheReceiver) {
    CRenderLayerMgr::ResetMainBuffers();
    ASSERT_NO_FATAL_FAILURE(SetUpCameraAndCaster());

    const auto shadow = ToScreen(5.0f, 0.0f, 0.0f);
    const auto lit = ToScreen(-6.0f, 0.0f, 0.0f);
    // The first frames record the variants the draws ask for; they are
    // built between frames, as the game's shader update does.
    xgSetShaderRecordMissing(1);
    for (bool receive : {false, true}) {
        Frame(receive);
        xgLoadStdShader();
    }
    Frame(true);
    const std::vector<int> inShadow = Pixel(shadow.first, shadow.second);
    const std::vector<int> inLight = Pixel(lit.first, lit.second);
    EXPECT_GT(inLight[0], 150) << "lit floor";
    EXPECT_LT(inShadow[0], inLight[0] / 2) << "the caster's shadow";
    // The box itself, seen from above, stays lit (it receives nothing).
    const auto top = ToScreen(0.0f, 5.0f, 0.0f);
    EXPECT_GT(Pixel(top.first, top.second)[0], 150);
    // Without the receive bits the same pixel is lit.
    Frame(false);
    EXPECT_GT(Pixel(shadow.first, shadow.second)[0], 150);
}

// A map that nothing is drawn into casts no shadow, also when its layer
// had already rendered empty (to the screen, before the map existed) when
// the shadow manager made it: the receiver reads a cleared map, not one
// that was never written (which shaded every receiver as in shadow).
TEST_F(ShadowMapGLTest, AMapNothingIsDrawnIntoCastsNoShadow) {
    CRenderLayerMgr::ResetMainBuffers();
    // Frames before the shadow manager: layer 1 renders empty, once.
    for (int i = 0; i < 2; ++i) Frame(false, false);
    ASSERT_NO_FATAL_FAILURE(SetUpCameraAndCaster());
    const auto floor = ToScreen(5.0f, 0.0f, 0.0f);
    xgSetShaderRecordMissing(1);
    Frame(true, false);
    xgLoadStdShader();
    for (int i = 0; i < 2; ++i) {
        Frame(true, false);
        EXPECT_GT(Pixel(floor.first, floor.second)[0], 150) << "frame " << i;
    }
}

}  // namespace
