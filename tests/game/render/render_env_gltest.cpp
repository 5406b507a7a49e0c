// Fog records, light sets and shadow casters bound to the render layers,
// and the model players' draws, under the test's own Xvfb.
#include <climits>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_print.h"
#include "game/net/net_link_data.h"
#include "game/model/chara_model.h"
#include "game/bank/data_bank.h"
#include "game/render/fog_mgr.h"
#include "game/bank/job_que.h"
#include "game/app_task_system.h"
#include "game/render/light_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/model/model_obj.h"
#include "game/render/shader_env.h"
#include "game/render/shadow_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_light.h"
#include "graphics/xg_object.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_math.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_chara.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

using testing::HasSubstr;

// Sets records in the fog, shader, light and shadow managers or draws models, then reads back the
// layer's XgEnv: attributes, light slots, projectors and queued entries, not pixels. SetUp runs
// the base fixture first, then diverts debug prints into one static string and selects the main
// layer; TearDown restores the former output before the base is torn down. The managers are
// reached through static calls, so a test that creates one also destroys it. Drawing goes to the
// selected layer, and its entryCount shows how much was queued.
class RenderEnvGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        // Both settings are read before they are replaced, since TearDown needs the former values
        // to put back.
        m_Output = KoDebugGetOutput();
        m_Callback = KoDebugGetCallback();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        // The lambda captures nothing, so it cannot reach a fixture member; the text goes through
        // the static Printed() instead.
        KoDebugSetCallback([](const char* text) { Printed() += text; });
        // The string outlives a single test. Without this, text printed by an earlier test could
        // satisfy a later HasSubstr check.
        Printed().clear();
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    }
    void TearDown() override {
        KoDebugSetOutput(m_Output);
        KoDebugSetCallback(m_Callback);
        RenderGLTest::TearDown();
    }
    static std::string& Printed() {
        static std::string printed;
        return printed;
    }
    static XgEnv* Main() { return CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN); }

    uint32_t m_Output = 0;
    KoDebugCallback m_Callback = nullptr;
};

TEST_F(RenderEnvGLTest, FogRecordsApplyToALayer) {
    CFogMgr::Create();
    CFogMgr::Set(2, 1.0f, 0.5f, 0.0f, 10.0f, 20.0f);
    CFogMgr::Enable(2);
    xgSetClearColor(0.5f, 0.5f, 0.5f);
    ASSERT_EQ(CFogMgr::ApplyToLayer(RENDER_LAYER_MAIN, 2), 1);
    const XgAttr* attr = Main()->attr;
    EXPECT_TRUE(attr->flags & XG_ATTR_FOG);
    // The far distance comes first: 20, then 10, followed by 0 and 1.
    EXPECT_FLOAT_EQ(attr->fog[0], 20.0f);
    EXPECT_FLOAT_EQ(attr->fog[1], 10.0f);
    EXPECT_FLOAT_EQ(attr->fog[2], 0.0f);
    EXPECT_FLOAT_EQ(attr->fog[3], 1.0f);
    // Packed as alpha, red, green, blue. Green 0.5 gives 127.5, which is cut to 127 (0x7F), not
    // rounded up to 0x80.
    EXPECT_EQ(attr->fogColor, 0xFFFF7F00u);
    // The clear colour was made grey beforehand so that this change shows. Red becomes 0 although
    // the fog's red is 1, so the fog colour is not what is copied here.
    EXPECT_FLOAT_EQ(xgGetClearColor()[0], 0.0f);
    EXPECT_FLOAT_EQ(xgGetClearColor()[3], 1.0f);
    // Near equal to far: only the flag and the colour change.
    CFogMgr::Set(3, 0.0f, 0.0f, 1.0f, 50.0f, 50.0f);
    // Record 3 is not enabled in this test, yet the call returns 1 and writes the colour. The
    // distances read afterwards are still 20 and 10 from record 2.
    ASSERT_EQ(CFogMgr::ApplyToLayer(RENDER_LAYER_MAIN, 3), 1);
    attr = Main()->attr;
    EXPECT_FALSE(attr->flags & XG_ATTR_FOG);
    EXPECT_FLOAT_EQ(attr->fog[0], 20.0f);
    EXPECT_FLOAT_EQ(attr->fog[1], 10.0f);
    EXPECT_EQ(attr->fogColor, 0xFF0000FFu);
    // A layer without an env: nothing happens.
    EXPECT_EQ(CRenderLayerMgr::GetEnv(17), nullptr);
    EXPECT_EQ(CFogMgr::ApplyToLayer(17, 2), 0);
    CFogMgr::Destroy();
}

TEST_F(RenderEnvGLTest, ShaderEnvironmentTakesTheMainScreenAndView) {
    CShaderEnv::Create();
    const float* c3 = xggldGetUserUniform(3);
    EXPECT_FLOAT_EQ(c3[0], float(kWidth));
    EXPECT_FLOAT_EQ(c3[1], float(kHeight));
    // Direction mode 1: (0, 0, 1) in the main camera's view space; a camera
    // looking down -x has world +z on its left: view -x.
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    xgCameraSetPositionXYZ(camera, 0, 0, 0);
    xgCameraSetTargetXYZ(camera, -1, 0, 0);
    xgCameraSetUpXYZ(camera, 0, 1, 0);
    // The four components passed are zero, so the -1 read below must come from the camera. Looking
    // along -x with +y up, the view's right is (0, 0, -1), and its dot product with (0, 0, 1) is
    // -1.
    CShaderEnv::SetVector(2, 0, 0, 0, 0, 1);
    CShaderEnv::Update();
    const float* c0 = xggldGetUserUniform(0);
    EXPECT_NEAR(c0[0], -1.0f, 1e-5f);
    EXPECT_NEAR(c0[2], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(c0[3], 100.0f);
    CShaderEnv::Destroy();
}

TEST_F(RenderEnvGLTest, LightSetsBindToALayer) {
    CLightMgr::Create();
    // Two directional lights and one point light. Handle 0 is the ambient light, handles 1 and 2
    // are directional and handle 3 is the point light.
    CLightMgr::CreateSet(0, 2, 1);
    SLightSet* set = CLightMgr::GetSet(0);
    CLightMgr::SetAmbient(0, 0.2f, 0.2f, 0.2f);
    CLightMgr::SetDirectional(0, 1, 1.0f, 0.5f, 0.25f, 0, -1, 0);
    CLightMgr::SetDirectional(0, 2, 0.3f, 0.3f, 0.3f, 1, 0, 0);
    for (int b = 1; b <= 3; ++b) CLightMgr::Enable(0, b);
    ASSERT_EQ(CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 0, 0, 0), 1);
    const XgLightSet* lights = Main()->lights;
    // The ambient block is disabled: no ambient light though the handle exists.
    EXPECT_EQ(lights->ambient, nullptr);
    // The ambient light has a pointer of its own, so handle n lands in slot n - 1, and slot 3 is
    // left null after three lights.
    EXPECT_EQ(lights->slots[0], set->handles[1]);
    EXPECT_EQ(lights->slots[1], set->handles[2]);
    EXPECT_EQ(lights->slots[2], set->handles[3]);
    EXPECT_EQ(lights->slots[3], nullptr);
    EXPECT_FLOAT_EQ(Main()->attr->lodBias, -2.0f);  // the extra parameter
    CLightMgr::Enable(0, 0);
    CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 0, 0, 0);
    EXPECT_EQ(Main()->lights->ambient, set->handles[0]);

    // Mode 1: a lamp at (0, 44, 180) fading linearly to none at 250.
    CLightMgr::SetLightMode(1);
    struct Case {
        float z;  // the object at (0, 44, z)
        float scale;
    };
    // The scale is 1 - distance / 250, with the distance measured from z = 180. At z = 55 it is
    // 125, giving 0.5; at -70 it is 250, giving 0; at -300 it is 480, which would give -0.92 but
    // stops at 0.
    for (const Case c : {Case{180.0f, 1.0f}, Case{55.0f, 0.5f}, Case{-70.0f, 0.0f}, Case{-300.0f, 0.0f}}) {
        SCOPED_TRACE(c.z);
        // Pushes the stored block values into the handles before the layer is bound; the colour
        // checked below is read from the handle, not from the block.
        CLightMgr::Update();
        CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 0, 44, c.z);
        float color[4];
        xgLightGetColor(set->handles[1], color);
        EXPECT_NEAR(color[0], 1.0f * c.scale, 1e-5f);
        EXPECT_NEAR(color[1], 0.5f * c.scale, 1e-5f);
        EXPECT_NEAR(color[2], 0.25f * c.scale, 1e-5f);
        // At z = 180 the object sits on the lamp and no direction exists, so that case is left
        // out. The others lie at smaller z, which makes the unit vector to the lamp (0, 0, 1).
        if (c.z != 180.0f) EXPECT_FLOAT_EQ(set->blocks[1].vector[2], 1.0f);  // toward the lamp
    }
    // Another set is bound without recomputation.
    CLightMgr::CreateSet(1, 1, 0);
    CLightMgr::SetDirectional(1, 1, 1, 1, 1, 0, -1, 0);
    // At this point set 0 was faded to half; set 1 keeps its full 1.0 in the same mode.
    CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 1, 0, 44, 55);
    float color[4];
    xgLightGetColor(CLightMgr::GetSet(1)->handles[1], color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);

    // Modes 2 and 3 take the preset of the background's light zone: without
    // a background every point is zone 7 (mode 2 preset 0, mode 3 preset 1);
    // on Hong Kong (136, 0, 91) lies outside the street, zone 6 (mode 2
    // preset 1).
    auto expectPreset = [&](int32_t mode, int32_t preset) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " preset " << preset);
        const SLightPreset* p = CLightMgr::GetPreset(mode, preset);
        // A failed ASSERT in a lambda leaves only the lambda, so the test body goes on to its next
        // step.
        ASSERT_NE(p, nullptr);
        float c[4];
        xgLightGetColor(set->handles[1], c);
        // The preset's light0 goes to handle 1, light1 to handle 2 and its ambient colour to
        // handle 0. This replaces the colours stored earlier with SetAmbient and SetDirectional.
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], p->light0[i]);
        xgLightGetColor(set->handles[2], c);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], p->light1[i]);
        xgLightGetColor(set->handles[0], c);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], p->ambient[i]);
    };
    CLightMgr::SetLightMode(2);
    CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 136, 0, 91);
    expectPreset(2, 0);
    CLightMgr::SetLightMode(3);
    CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 136, 0, 91);
    expectPreset(3, 1);
    {
        // The inner scope limits the background's life. Nothing here deletes the task or the
        // controller; once the system is gone, the check after the block finds no current
        // background.
        CGameTaskSystem system;
        CBgCtrl* bg = CBgCtrl::Create(new ApTask(&system));
        ASSERT_NE(bg, nullptr);
        ASSERT_EQ(bg->SetStage(1), 1);
        CLightMgr::SetLightMode(2);
        // The same point gave preset 0 in mode 2 without a background and gives 1 now, so the zone
        // really comes from the stage.
        CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 136, 0, 91);
        expectPreset(2, 1);
        CLightMgr::ApplyToLayer(RENDER_LAYER_MAIN, 0, 136, 0, 45);  // in the street, no signboard
        expectPreset(2, 0);
    }
    EXPECT_EQ(CBgCtrl::GetCurrent(), nullptr);

    // Outside stage play the stage lighting changes nothing.
    XgLightSet* before = Main()->lights;
    // Copied by value, because the pointer would show later changes to the layer's light set and
    // the comparison would prove nothing.
    const XgLightSet copy = *before;
    // Turning block 1 off makes an unwanted rebinding visible: it would no longer put handle 1
    // into slot 0.
    CLightMgr::Disable(0, 1);
    ApplyStageLighting(RENDER_LAYER_MAIN, 0, 0, 0, 0);
    EXPECT_EQ(Main()->lights->slots[0], copy.slots[0]);
    CLightMgr::Destroy();
}

TEST_F(RenderEnvGLTest, ShadowCastersFillTheMainSlots) {
    ASSERT_EQ(ShadowMgr::Create(), 1);
    ASSERT_NE(CRenderLayerMgr::GetDepthTarget(1), nullptr);
    ASSERT_NE(CRenderLayerMgr::GetDepthTarget(2), nullptr);
    EXPECT_FLOAT_EQ(CRenderLayerMgr::GetEnv(1)->attr->polygonOffsetFactor, 4.0f);
    // Zeroed first, so direction[0] and whatever is not assigned below are 0.
    SShadowParam p{};
    p.mode = 0;
    p.shading[0] = p.shading[1] = p.shading[2] = 0.5f;
    p.position[0] = 0;
    p.position[1] = 100;
    p.position[2] = 10;
    p.position[3] = 1;
    p.direction[1] = -1;
    p.direction[2] = -0.1f;
    p.direction[3] = 1;
    p.fov = 4880;
    p.nearZ = 3.0f;
    p.farZ = 355.4f;
    p.polygonOffsetFactor = -5.0f;
    // This free function takes the record first and the caster second, the reverse of
    // ShadowMgr::SetParam. Caster 0 works with layer 1, so that layer's polygon offset changes
    // from 4 to -5.
    ASSERT_EQ(ShadowMgr_SetParam(&p, 0), 1);
    EXPECT_THAT(Printed(), HasSubstr("ShadowMgr_SetParam 0.000000 -1.000000 -0.100000"));
    EXPECT_FLOAT_EQ(CRenderLayerMgr::GetEnv(1)->attr->polygonOffsetFactor, -5.0f);
    // Only casters 0 and 1 exist, so number 2 is refused.
    EXPECT_EQ(ShadowMgr::SetParam(2, &p), 0);
    ShadowMgr::Enable(0);
    ShadowMgr::Update();
    const XgEnv* main = Main();
    ASSERT_NE(main->projectors[0], nullptr);
    ASSERT_NE(main->projectors[1], nullptr);
    EXPECT_EQ(main->projectors[0]->texture, CRenderLayerMgr::GetDepthTarget(1));
    EXPECT_FLOAT_EQ(main->projectors[0]->params[0], 0.5f);
    // Caster 1 is off: slot 1 carries (1, 1, 1).
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(main->projectors[1]->params[i], 1.0f);
    // The texture matrix maps the light camera's eye-space centre line to
    // the map's centre: a point below the light lands at (0.5, 0.5).
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    float view[16];
    xgCameraGetViewMatrix(camera, view);
    const SFitPoint world{0.0f, 0.0f, 0.0f, 1.0f};
    // The light is at (0, 100, 10) and its direction is (0, -1, -0.1), so 50 steps along it give
    // (0, 50, 5).
    const SFitPoint below{p.position[0] + p.direction[0] * 50, p.position[1] + p.direction[1] * 50,
                          p.position[2] + p.direction[2] * 50, 1.0f};
    (void)world;
    // The texture matrix starts from the main camera's eye space, not from world space, so the
    // point must pass through the main view matrix first.
    const SFitPoint eye = FitTransform(view, below);
    const SFitPoint tex = FitTransform(ShadowMgr::GetTextureMatrix(0), eye);
    EXPECT_NEAR(tex.x, 0.5f, 1e-3f);
    EXPECT_NEAR(tex.y, 0.5f, 1e-3f);

    // Receivers: kind 2 with both casters under table A (the link block
    // with stage kind 0) gets 0x60000; under table B none.
    ShadowMgr::Enable(1);
    XgEnv* env = CRenderLayerMgr::GetEnv(12);
    ASSERT_EQ(CNetLinkData::Create(), 1);
    ShadowMgr::ApplyReceive(env, 2);
    // The mask 0x1E0000 keeps bits 17 to 20, and 0x60000 is bits 17 and 18. Kind 4 then leaves bit
    // 17 alone, which shows that ApplyReceive replaces the field and does not add to it.
    EXPECT_EQ(env->attr->flags & 0x1E0000u, 0x60000u);
    ShadowMgr::ApplyReceive(env, 4);
    EXPECT_EQ(env->attr->flags & 0x1E0000u, 0x20000u);
    // Without the link block the manager falls back to table B, where the same kind 2 loses its
    // bits and kind 0 receives.
    CNetLinkData::Destroy();
    ShadowMgr::ApplyReceive(env, 2);
    EXPECT_EQ(env->attr->flags & 0x1E0000u, 0u);
    ShadowMgr::ApplyReceive(env, 0);
    EXPECT_EQ(env->attr->flags & 0x1E0000u, 0x20000u);
    ShadowMgr::ClearReceive(env);
    EXPECT_EQ(env->attr->flags & 0x1E0000u, 0u);

    // The fitted mode: the fit's projection becomes the layer's override
    // and the light camera is left orthographic or warped.
    p.mode = 1;
    p.polygonOffsetFactor = 0.0f;
    // ShadowFit returns 0 when the view volume misses the fit box, so the main camera gets a
    // definite view before the fitted mode is set.
    xgCameraSetPositionXYZ(camera, 0, 50, 400);
    xgCameraSetTargetXYZ(camera, 0, 0, 0);
    xgCameraSetNear(camera, 1.0f);
    xgCameraSetFar(camera, 1000.0f);
    ASSERT_EQ(ShadowMgr::SetParam(0, &p), 1);
    // The pointers are compared, not the numbers: the layer refers to the manager's own matrix,
    // which must stay in place while the override is set.
    EXPECT_EQ(CRenderLayerMgr::GetEnv(1)->projectionOverride, ShadowMgr::GetLightProjection(0));
    EXPECT_EQ(CRenderLayerMgr::GetEnv(1)->attr->flags, 0x10000u);
    // The fov of 4880 still in the record is not what the light camera ends up with in this mode.
    EXPECT_EQ(xgCameraGetFov(CCameraMgr::GetCamera(1)), 0);
    ASSERT_EQ(ShadowMgr::Destroy(), 1);
    // The depth targets go away with the manager, so the projector must let go of its texture or
    // the main layer would refer to a target that no longer exists.
    EXPECT_EQ(Main()->projectors[0]->texture, nullptr);
    EXPECT_EQ(CRenderLayerMgr::GetDepthTarget(1), nullptr);
}

TEST_F(RenderEnvGLTest, ModelObjectDraws) {
    LoadSampleCharaBanks();
    CModelObj obj;
    obj.Load(SAMPLE_FIGHTER_BANK, 0);
    ASSERT_NE(obj.GetObject(), nullptr);
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    const int32_t before = env->entryCount;
    obj.SetVisible(0);
    obj.Draw();
    obj.DrawAlpha(0.5f);
    EXPECT_EQ(env->entryCount, before);  // invisible objects queue nothing
    obj.SetVisible(1);
    obj.Draw();
    EXPECT_EQ(env->entryCount, before + 1);
    // Copied out because DrawAlpha changes these bytes for its own entry and has to put them back.
    const uint8_t bytes[3] = {env->attr->depthWriteOff[0], env->attr->depthWriteOff[1], env->attr->depthWriteOff[2]};
    obj.DrawAlpha(0.5f);
    ASSERT_EQ(env->entryCount, before + 2);
    const XgAttr* drawn = env->entries[before + 1].attr;
    EXPECT_TRUE(drawn->flags & XG_ATTR_ALPHA_OVERRIDE);
    EXPECT_FLOAT_EQ(drawn->alpha, 0.5f);
    // In the queued entry, place 1 holds what the layer had in place 0, and place 2 is 0. The
    // entry keeps these values although the layer's own attributes are restored.
    EXPECT_EQ(drawn->depthWriteOff[1], bytes[0]);
    EXPECT_EQ(drawn->depthWriteOff[2], 0);
    EXPECT_FALSE(env->attr->flags & XG_ATTR_ALPHA_OVERRIDE);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(env->attr->depthWriteOff[i], bytes[i]);
}

// Extends the sample fighter with the same morph model, target and material motion in all three
// rows. These give the character test its fourth queued entry and its material frame. The members
// are bank references, so the tests load the sample banks before building a model from them.
SCharaModelDesc FighterDesc() {
    SCharaModelDesc d = SampleFighterDesc();
    for (int i = 0; i < 3; ++i) {
        d.morphModels[i][0] = SAMPLE_FIGHTER_BANK;
        d.morphModels[i][1] = SAMPLE_FIGHTER_MORPH_MODEL;
        d.morphTargets[i][0] = SAMPLE_FIGHTER_BANK;
        d.morphTargets[i][1] = SAMPLE_FIGHTER_MORPH_TARGET;
        d.materialMotions[i][0] = SAMPLE_FIGHTER_BANK;
        d.materialMotions[i][1] = SAMPLE_FIGHTER_MATERIAL;
    }
    d.morphNode = 5;
    d.materialFlag = 1;
    return d;
}

TEST_F(RenderEnvGLTest, CharacterDrawRestoresTheAttributes) {
    LoadSampleCharaBanks();
    CCharaModel model(FighterDesc());
    ASSERT_NE(model.GetPart(0), nullptr);
    model.PlayMotion(SMotionRef{0, SAMPLE_SHARED_BANK, SAMPLE_MOTION_RUN}, 0);
    for (int i = 0; i < 5; ++i) model.Update();
    // Each update moves the material motion on by one frame, so five updates give 5.
    EXPECT_FLOAT_EQ(model.GetMaterialFrame(0), 5.0f);
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    const uint8_t bytes[3] = {env->attr->depthWriteOff[0], env->attr->depthWriteOff[1], env->attr->depthWriteOff[2]};
    const int32_t before = env->entryCount;
    model.SetAlphaMode(1);
    model.SetAlpha(0.25f);
    model.SetColor(0.5f, 0.5f, 0.5f);
    float world[16];
    xggldMatIdentity(world);
    model.Draw(world);
    // Three parts and the morph drawn with part 0.
    ASSERT_EQ(env->entryCount, before + 4);
    const XgAttr* drawn = env->entries[before].attr;
    EXPECT_TRUE(drawn->flags & XG_ATTR_ALPHA_OVERRIDE);
    EXPECT_TRUE(drawn->flags & XG_ATTR_DIFFUSE_OVERRIDE2);
    EXPECT_FLOAT_EQ(drawn->alpha, 0.25f);
    EXPECT_FLOAT_EQ(drawn->color[0], 0.5f);
    EXPECT_EQ(drawn->depthWriteOff[2], 0);
    // If the overrides stayed on the layer, whatever is queued there next would inherit the alpha
    // of 0.25 and the half colour.
    EXPECT_FALSE(env->attr->flags & (XG_ATTR_ALPHA_OVERRIDE | XG_ATTR_DIFFUSE_OVERRIDE2));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(env->attr->depthWriteOff[i], bytes[i]);
    // The morph moved to part 1 still draws once.
    model.SetPartVisible(5, 1);
    model.Draw(world);
    // Two full draws of four entries each; DrawExtra then adds a single entry, the ninth.
    EXPECT_EQ(env->entryCount, before + 8);
    model.DrawExtra(world);
    EXPECT_EQ(env->entryCount, before + 9);
}

TEST_F(RenderEnvGLTest, RetexturedModelObjectAnimatesItsMaterial) {
    LoadSampleCharaBanks();
    CModelObj obj;
    obj.LoadRetextured(SAMPLE_FIGHTER_BANK, 0, SAMPLE_FIGHTER_BANK, SAMPLE_FIGHTER_MATERIAL);
    ASSERT_NE(obj.GetObject(), nullptr);
    // The object must have a model block of its own, since animating the material on the bank's
    // block would show in every other object that uses it.
    EXPECT_NE(obj.GetObject()->block.model,
              static_cast<XgObject*>(CDataBank::GetModel(SAMPLE_FIGHTER_BANK, 0))->block.model);
    obj.SetTexFrameRate(0.5f);  // the material motion ends at 12
    // The rate is a fraction of the motion's length: 0.5 of 12 is frame 6.
    EXPECT_FLOAT_EQ(obj.GetTexFrame(), 6.0f);
    obj.SetTexSpeed(2.0f);
    // Three updates at speed 2 add 6 to frame 6 and reach exactly 12, the end, which counts as the
    // start again.
    for (int i = 0; i < 3; ++i) obj.Update();
    EXPECT_FLOAT_EQ(obj.GetTexFrame(), 0.0f);  // 12 wraps to 0 once
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    const int32_t before = env->entryCount;
    obj.Draw();
    EXPECT_EQ(env->entryCount, before + 1);
    obj.Release();
    EXPECT_EQ(obj.GetObject(), nullptr);
}

// An attachment that counts its draws.
class CountingAttach : public CCharaAttachHandle {
public:
    // The base constructor does the attaching; the test makes no further call to register a
    // handle.
    explicit CountingAttach(CCharaModel* model) : CCharaAttachHandle(model) {}
    void Draw(const float* matrix) override {
        ++draws;
        // Element 12 is the x translation, which the test sets to 7 to see that the character's
        // matrix arrives here.
        lastX = matrix[12];
    }
    int draws = 0;
    float lastX = 0.0f;
};

TEST_F(RenderEnvGLTest, AttachmentsDrawWithTheCharacter) {
    LoadSampleCharaBanks();
    SCharaModelDesc d = FighterDesc();
    d.materialFlag = 0;
    // On the heap so that the model can be deleted while handles to it still exist.
    auto* model = new CCharaModel(d);
    std::vector<CountingAttach*> handles;
    // One more than the eight slots, so the last handle finds no place and must end up without a
    // model.
    for (int i = 0; i < 9; ++i) handles.push_back(new CountingAttach(model));
    float world[16];
    xggldMatIdentity(world);
    world[12] = 7.0f;
    CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    model->Draw(world);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(handles[i]->draws, 1) << i;
    EXPECT_EQ(handles[8]->draws, 0);  // all eight slots were taken
    EXPECT_EQ(handles[8]->GetModel(), nullptr);
    EXPECT_FLOAT_EQ(handles[0]->lastX, 7.0f);
    // The model must forget a deleted handle, or the next Draw would call through a dangling
    // pointer.
    delete handles[0];  // leaves its slot
    model->Draw(world);
    EXPECT_EQ(handles[1]->draws, 2);
    // Deleting the model clears the pointer in each remaining handle, so that deleting those
    // handles afterwards does not reach into a freed model. The loop starts at 1 because handle 0
    // is already gone.
    delete model;  // the rest are detached
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(handles[i]->GetModel(), nullptr);
        delete handles[i];
    }
}

}  // namespace
