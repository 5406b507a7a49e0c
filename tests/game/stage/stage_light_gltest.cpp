// Stage lighting under the test's own Xvfb: a fighter of the sample banks
// drawn binds its team's light set, carrying the record's colours and a
// flash's, to the main layer through ApplyStageLighting.
#include <bit>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_chunk.h"
#include "game/fighter/zp.h"
#include "game/render/light_mgr.h"
#include "game/stage/play_root_query.h"
#include "game/stage/stage_light.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"
#include "graphics/xg_model.h"
#include "graphics/xg_object.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"
#include "tests/game/fighter/fighter_fixture.h"
#include "tests/game/fighter/fighter_gl_fixture.h"

namespace {

class SampleZp : public CZp {
public:
    using CZp::CZp;
    const SZpProbe* GetProbePoints() override { return SampleFigureProbes(); }
};

// A light record of mode 0 whose every set has the ambient and light 1
// (direction (0, 0, -1)) given; other slots off.
std::vector<uint8_t> Record(const float ambient[3], const float light[3]) {
    std::vector<uint8_t> r(STAGE_LIGHT_RECORD_BYTES, 0);
    auto put = [&r](int32_t word, float v) { KoChunkStore32(&r[4 * word], std::bit_cast<uint32_t>(v)); };
    for (int32_t s = 0; s < STAGE_LIGHT_RECORD_SETS; ++s) {
        const int32_t a = StageLightWord(s, 0), l = StageLightWord(s, 1);
        KoChunkStore32(&r[4 * a], 1);
        KoChunkStore32(&r[4 * l], 1);
        for (int32_t i = 0; i < 3; ++i) {
            put(a + 1 + i, ambient[i]);
            put(l + 1 + i, light[i]);
        }
        put(l + 4, 0.0f);
        put(l + 5, 0.0f);
        put(l + 6, -1.0f);
    }
    return r;
}

class StageLightGLTest : public FighterGLTest {
protected:
    void SetUp() override {
        FighterGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CLightMgr::Create(), 1);
        m_Light = CStageLight::Create(new ApTask(m_System));
        ASSERT_NE(m_Light, nullptr);
        PlayRootSetStageLight(m_Light);
        const SZpParticipant p{0, 0, 0, 0, 1, 0, 0};
        CZp* zp = GameTaskCreate<SampleZp>(CCharaMgr::GetRootTask(), p, SampleFighterDesc(), nullptr);
        ASSERT_NE(zp, nullptr);
        const xgVec3 at{0.0f, 0.0f, 0.0f, 1.0f};
        zp->SetPosition(&at);
        zp->SetGrounded(1);
    }
    void TearDown() override {
        PlayRootSetStageLight(nullptr);
        FighterGLTest::TearDown();
        CLightMgr::Destroy();
    }
    // The body's pixel at the screen centre after a few frames.
    std::vector<int> Body() {
        for (int i = 0; i < 3; ++i) {
            ClearWindow(0.0f, 0.0f, 0.0f);
            CRenderLayerMgr::Clear(-1);
            m_Stepper.Step();
            CRenderLayerMgr::Render(-1);
            xgEnvResetAll();
        }
        return Pixel(kWidth / 2, kHeight / 2);
    }
    CStageLight* m_Light = nullptr;
};

TEST_F(StageLightGLTest, TheFighterDrawsUnderTheRecordsLights) {
    // The sample figure's material is flat (unlit): its pixels keep their
    // colour whatever the lights, so the lights are read back from the set
    // the fighter's draw bound to the main layer.
    const float none[3] = {0, 0, 0}, dim[3] = {0.1f, 0.1f, 0.1f};
    const float white[3] = {1, 1, 1}, red[3] = {1, 0, 0};
    struct Case {
        const float* ambient;
        const float* light;
    };
    for (const Case& c : {Case{dim, white}, Case{none, red}}) {
        m_Light->ApplyRecord(Record(c.ambient, c.light).data());
        const std::vector<int> body = Body();
        ASSERT_GT(body[0] + body[1] + body[2], 0) << "the fighter stands at the centre";
        const XgLightSet* lights = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->lights;
        const SLightSet* set = CLightMgr::GetSet(0);  // the team set of slot 1
        ASSERT_NE(lights, nullptr);
        ASSERT_EQ(lights->slots[0], set->handles[1]);
        ASSERT_EQ(lights->ambient, set->handles[0]);
        float color[4];
        xgLightGetColor(lights->slots[0], color);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(color[i], c.light[i]);
    }
    // A flash of the team's set is what the next draw binds, for two frames.
    const float along[3] = {0.0f, 0.0f, -1.0f};
    CStageLight::Flash(1, 0, along);
    Body();
    float color[4];
    xgLightGetColor(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->lights->slots[0], color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);  // restored after its two frames (Body runs three)
    CStageLight::Flash(1, 0, along);
    ClearWindow(0.0f, 0.0f, 0.0f);
    CRenderLayerMgr::Clear(-1);
    m_Stepper.Step();
    CRenderLayerMgr::Render(-1);
    xgLightGetColor(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->lights->slots[0], color);
    EXPECT_FLOAT_EQ(color[0], 3.0f);
    xgEnvResetAll();
}

TEST_F(StageLightGLTest, ALitBoxShowsTheRecordsLightColour) {
    // The sample's lit box, facing the camera, drawn under the team set the
    // record fills: its front face, lit head-on by light 1, shows the
    // ambient plus the light's colour; a light behind it leaves the ambient.
    // A directional light's direction points toward the light, as the
    // light core hands it to GL.
    CCharaMgr::GetZpByPlayer(0)->SetVisible(0);
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeLitBox());
    XgModel* model = new XgModel(file.data(), 1, file.size());
    ASSERT_NE(model->GetModelData(), nullptr);
    XgObject* box = new XgObject(model);
    auto frontFace = [&]() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        ApplyStageLighting(RENDER_LAYER_MAIN, 0, 0.0f, 0.0f, 0.0f);
        xgMatrix m;  // unscaled: GL would scale the normals, and the light, with it
        xgMatrixIdentity(&m);
        xgEnvPushMatrix(env);
        xgEnvSetMatrix(env, &m);
        xgObjectDraw(box);
        xgEnvPopMatrix(env);
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return Pixel(kWidth / 2, kHeight / 2);
    };
    const float dim[3] = {0.2f, 0.2f, 0.2f}, red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
    struct Case {
        const float* light;
        float z;  // the direction's z: +1 toward the camera, -1 behind the box
        int rgb[3];
    };
    for (const Case& c :
         {Case{red, 1.0f, {255, 51, 51}}, Case{green, 1.0f, {51, 255, 51}}, Case{red, -1.0f, {51, 51, 51}}}) {
        std::vector<uint8_t> record = Record(dim, c.light);
        for (int32_t set = 0; set < STAGE_LIGHT_RECORD_SETS; ++set)
            KoChunkStore32(&record[4 * (StageLightWord(set, 1) + 6)], std::bit_cast<uint32_t>(c.z));
        m_Light->ApplyRecord(record.data());
        EXPECT_THAT(frontFace(), NearColor(c.rgb[0], c.rgb[1], c.rgb[2])) << c.light[0] << " " << c.z;
    }
    box->Release();
    model->Release();
}

}  // namespace
