// The env's attribute apply and env draw hand their settings to the mesh
// draw: blend mode, diffuse, ambient and alpha overrides, and the env shader
// parameters from the inverse view matrix. Checked through the colours and
// blend functions the mesh draw then applies (GL call recorder).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_state.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_check.h"
#include "tests/support/graphics_session.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

class XggldEnvWiringTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        m_Saved = xgGetDrawFlags();
        m_Env = new XgEnv(8);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        ASSERT_NE(m_Model.Model(), nullptr);
        xggldResetDrawStateCache();
    }
    void TearDown() override {
        delete m_Env;
        xgSetDrawFlags(0, 0, uint32_t(m_Saved), uint32_t(m_Saved >> 32));
        xggldSetDiffuseOverride(0, 0, 0, 0);
        xggldSetAmbientOverride(0, 0, 0, 0);
        xggldSetAlphaOverride(0, 0);
        xggldSetBlendMode(0);
    }

    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XggldLoadedFile m_Model{XggldWriteModelFile(XggldMakeBoxFigure())};
    XgEnv* m_Env = nullptr;
    uint64_t m_Saved = 0;
};

TEST_F(XggldEnvWiringTest, AttributeOverridesReachTheMeshDraw) {
    XgAttr attr;
    xgAttrInit(&attr);
    attr.color[0] = 0.5f;
    attr.color[1] = 0.25f;
    attr.color[2] = 0.0f;
    attr.alpha = 0.5f;
    attr.blendMode = 4;
    xgAttrSetFlags(&attr, 0,
                   XG_ATTR_DIFFUSE_OVERRIDE | XG_ATTR_ALPHA_OVERRIDE | XG_ATTR_BLEND_OVERRIDE |
                       XG_ATTR_AMBIENT_OVERRIDE | XG_ATTR_AMBIENT_BLACK);
    xgEnvApplyAttr(m_Env, &attr);
    EXPECT_EQ(xggldGetBlendMode(), 1);

    std::vector<float> diffuse, ambient;
    m_Recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name != "glMaterialfv") return;
        const float* v = static_cast<const float*>(call.pointers[0]);
        if (call.args[1] == GL_DIFFUSE) diffuse.assign(v, v + 4);
        if (call.args[1] == GL_AMBIENT) ambient.assign(v, v + 4);
    });
    const uint64_t flags = xgGetDrawFlags();
    XggldDrawMeshRecord r{};
    r.model = m_Model.Model();
    r.material = 0;
    r.previousMaterial = -1;
    r.materialEntry = &m_Model.Model()->materials.Get()[0];
    r.vertexListEntry = &m_Model.Model()->vertexLists.Get()[0];
    r.flagsA = uint32_t(flags);
    r.flagsB = uint32_t(flags >> 32);
    m_Recorder.Clear();
    xggldDrawMeshDefault(&r);
    ASSERT_EQ(diffuse.size(), 4u) << m_Recorder.Dump();
    EXPECT_FLOAT_EQ(diffuse[0], 0.5f);
    EXPECT_FLOAT_EQ(diffuse[1], 0.25f);
    EXPECT_FLOAT_EQ(diffuse[3], 0.5f);  // multiplied: 1 x 0.5
    ASSERT_EQ(ambient.size(), 4u);
    EXPECT_FLOAT_EQ(ambient[0], 0.0f);  // black wins over the override colour
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);
    const auto blend = m_Recorder.CallsOf("glBlendFunc");
    ASSERT_EQ(blend.size(), 1u);
    EXPECT_EQ(blend[0].args[1], GL_ONE);  // additive
}

TEST_F(XggldEnvWiringTest, EnvDrawSetsTheInverseViewAsShaderParameters) {
    xggldMatRotationZ(m_Env->viewMatrix, 16384);
    xgDrawingEnv = m_Env;
    xgEnvDraw(m_Env, 1, 0);
    xgDrawingEnv = nullptr;
    const float* m = xggldGetDualParaboloidMatrix();
    // The inverse of a quarter turn about Z turns back: column 0 is (0, -1, 0).
    EXPECT_NEAR(m[0], 0.0f, 1e-4);
    EXPECT_NEAR(m[1], -1.0f, 1e-4);
    EXPECT_NEAR(m[3], 1.0f, 1e-4);
    float identity[16];
    xggldMatIdentity(identity);
    xggldSetEnvShaderParams(identity);
}

int32_t SkipEveryMesh(XggldDrawMeshRecord*) { return 0; }

TEST_F(XggldEnvWiringTest, RenderStateHandsItsHookToTheMeshDraw) {
    xgStateSetDrawMeshHook(SkipEveryMesh);
    xgStateApply();
    EXPECT_EQ(xggldGetDrawMeshHook(), SkipEveryMesh);
    XggldDrawMeshRecord r{};
    EXPECT_EQ(xggldDrawMesh(&r), 0);
    xgStateSetDrawMeshHook(nullptr);
    xgStateApply();
    EXPECT_EQ(xggldGetDrawMeshHook(), nullptr);
}

}  // namespace
