// Particles and a band trail drawn through an env under Mesa and read back:
// a quad particle and a sprite particle placed away from the leaf show at
// the pixels their positions project to, and a point band trail covers the
// pixels between its history points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "effect/vq_modules_band.h"
#include "effect/vq_modules_emitter.h"
#include "effect/vq_track.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tests/graphics/xg_gl_system_fixture.h"
#include "tools/dds_writer.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

class EmitterGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        xggldInit(kWidth, kHeight);
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Loaders = new ScnLoaderRegistry();
        m_Factory = new ScnNodeFactory(256);
        testing::internal::CaptureStderr();
        VqInstallHooks();
        scnRegisterLoaders(m_Loaders, m_Factory);
        testing::internal::GetCapturedStderr();
        const xgVec3 eye{0.0f, 0.0f, 100.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        m_Camera = new XgCamera(&eye, &target, 0);
        xgCameraSetAspect(m_Camera, 1.0f);
        m_Env = new XgEnv(8);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        m_Env->camera = m_Camera;
        xgCurrentEnv = m_Env;
        m_Registry = new VqModuleRegistry();
        m_Registry->Register(VqCreateBillboardEmitter, VqBillboardEmitterTypeId);
        m_Registry->Register(VqCreateSpriteEmitter, VqSpriteEmitterTypeId);
        m_Registry->Register(VqCreatePointTrail, VqPointTrailTypeId);
        std::srand(3);
    }
    void TearDown() override {
        delete m_Registry;
        xgCurrentEnv = nullptr;
        m_Env->camera = nullptr;
        delete m_Env;
        m_Camera->Release();
        Reap();
        scnUnregisterLoaders();
        delete m_Factory;
        delete m_Loaders;
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        XgGLSystemTest::TearDown();
    }

    void Frame(VqTrack* track, const float* placement = nullptr) {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (placement != nullptr) {
            float m[16];
            xggldMatIdentity(m);
            m[12] = placement[0];
            m[13] = placement[1];
            m[14] = placement[2];
            track->PinLeaves();
            std::memcpy(track->GetContext()->matrix, m, sizeof m);
        }
        track->Advance(1.0f);
        track->Update();
        VqTrack::QueueDraw(track);
        xgEnvRender(m_Env, 1);
        xgEndFrame();
        xgCurrentEnv = m_Env;
    }

    void Project(float x, float y, float* sx, float* sy) {
        const float halfAngle = float(xgCameraGetFov(m_Camera)) * 3.14159265f / 65536.0f;
        const float scale = (kHeight / 2.0f) / (100.0f * std::tan(halfAngle));
        *sx = kWidth / 2.0f + x * scale;
        *sy = kHeight / 2.0f - y * scale;
    }

    static uint32_t Pixel(float x, float y) {
        uint8_t rgba[4] = {};
        glReadPixels(int(x), kHeight - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }

    // One effect of one primitive leaf (tiny own quad) running the module.
    std::vector<uint8_t> Effect(const ToolVqModule& module) {
        ToolAbda abda = ToolSimpleQuadEffect(0.01f, 0.01f, 0.0f, -1.0f);
        abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(ToolVqModuleList{0, 0, 0, -1, {module}});
        return ToolWriteAbda(abda);
    }

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    XgCamera* m_Camera = nullptr;
    XgEnv* m_Env = nullptr;
    VqModuleRegistry* m_Registry = nullptr;
};

TEST_F(EmitterGLTest, ParticlesShowAtTheirProjectedPixels) {
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    for (bool sprite : {false, true}) {
        ToolEmitter p;
        p.centre[0] = 30.0f;
        p.centre[1] = -10.0f;
        p.width[0] = p.width[1] = 10.0f;
        p.height[0] = p.height[1] = 10.0f;
        p.lifeValue = 100.0f;
        p.interval = 100.0f;
        p.blend = 0;
        LowBlock abda(Effect(ToolEmitterModule(p, sprite)));
        LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
        auto* bank = new VqDataBank(abda.Data(), abda.Size());
        ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
        auto* track = new VqTrack(1.0f);
        ASSERT_EQ(track->Start(bank, 0, nullptr, m_Registry), 1);
        Frame(track);
        Frame(track);
        float x, y, farX, farY;
        Project(30.0f, -10.0f, &x, &y);
        Project(-30.0f, 10.0f, &farX, &farY);
        EXPECT_EQ(Pixel(x, y), 0xFFFFFFu) << sprite;
        EXPECT_EQ(Pixel(farX, farY), 0x0000FFu) << sprite;
        delete track;
        delete bank;
    }
}

TEST_F(EmitterGLTest, BandTrailCoversThePathBetweenItsPoints) {
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    ToolPointTrail p;
    p.headWidth = p.tailWidth = 6.0f;
    p.segments = 4;
    p.historyMinusOne = 5;
    p.blend = 0;
    LowBlock abda(Effect(ToolPointTrailModule(p)));
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, m_Registry), 1);
    // The effect moves from x = -30 to x = 30 in steps of 10.
    for (int i = 0; i <= 6; ++i) {
        const float at[3] = {-30.0f + 10.0f * float(i), 0.0f, 0.0f};
        Frame(track, at);
    }
    float x, y;
    for (float px : {-5.0f, 5.0f, 15.0f}) {
        Project(px, 0.0f, &x, &y);
        EXPECT_EQ(Pixel(x, y), 0xFFFFFFu) << px;
    }
    Project(0.0f, 20.0f, &x, &y);
    EXPECT_EQ(Pixel(x, y), 0x0000FFu);
    delete track;
    delete bank;
}

}  // namespace
