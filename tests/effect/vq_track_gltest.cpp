// A generated effect drawn through an env under Mesa and read back: a
// primitive leaf with a DDS texture on a track queued into the env draws
// its quad at the pixels its corners project to, nothing before the start
// delay, after the end time or while hidden, and in the track's colour.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/vq_data_bank.h"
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
#include "tools/effect_writer.h"

namespace {

using effecttest::LowBlock;

class VqTrackGLTest : public XgGLSystemTest {
protected:
    void SetUp() override {
        XgGLSystemTest::SetUp();
        xggldInit(kWidth, kHeight);
        m_Area = KoHeapAllocAlign(kAreaSize, 64, 0);
        ASSERT_NE(m_Area, nullptr);
        scnSystemInit(m_Area, kAreaSize);
        m_Loaders = new ScnLoaderRegistry();
        m_Factory = new ScnNodeFactory(256);
        ASSERT_NE(m_Factory, nullptr);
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
    }
    void TearDown() override {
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

    // One frame as the game drives a track: advance, update, queue, render.
    void Frame(VqTrack* track) {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        track->Advance(1.0f);
        track->Update();
        VqTrack::QueueDraw(track);
        xgEnvRender(m_Env, 1);
        xgEndFrame();
        xgCurrentEnv = m_Env;
    }

    // Screen position (y down) of a point of the plane z = 0 seen by the
    // camera at (0, 0, 100) looking at the origin: field of view vertical,
    // aspect 1.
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

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    XgCamera* m_Camera = nullptr;
    XgEnv* m_Env = nullptr;
};

TEST_F(VqTrackGLTest, AQueuedQuadLeafDrawsAtItsProjectedPixelsOnlyWhileItPlays) {
    const float w = 20.0f, h = 10.0f;
    LowBlock abda(ToolWriteAbda(ToolSimpleQuadEffect(w, h, 2.0f, 6.0f)));
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    ASSERT_EQ(bank->BindResources(abrs.Data(), abrs.Size()), 1u);
    ASSERT_EQ(bank->GetStatus(), 1u);
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, nullptr), 1);

    float left, top, right, bottom;
    Project(-w, h, &left, &top);
    Project(w, -h, &right, &bottom);
    ASSERT_LT(left + 2, right - 2);
    ASSERT_LT(top + 2, bottom - 2);
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    const uint32_t kBlue = 0x0000FF;
    std::vector<uint32_t> centre;
    for (int frame = 1; frame <= 8; ++frame) {
        if (frame == 4) track->Hide(-1);
        if (frame == 5) track->Show(-1);
        Frame(track);
        centre.push_back(Pixel(cx, cy));
        if (frame == 3) {
            // Inside near every corner, outside just beyond the edges.
            EXPECT_EQ(Pixel(left + 1.5f, top + 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(right - 1.5f, bottom - 1.5f), 0xFFFFFFu);
            EXPECT_EQ(Pixel(left - 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(right + 1.5f, cy), kBlue);
            EXPECT_EQ(Pixel(cx, top - 1.5f), kBlue);
            EXPECT_EQ(Pixel(cx, bottom + 1.5f), kBlue);
        }
    }
    // Delay 2: from frame 3; hidden in frame 4; killed at time 6 (frame 8's update).
    EXPECT_EQ(centre, (std::vector<uint32_t>{kBlue, kBlue, 0xFFFFFF, kBlue, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, kBlue}));
    delete track;
    delete bank;
}

TEST_F(VqTrackGLTest, TheTrackColourTintsTheQuad) {
    LowBlock abda(ToolWriteAbda(ToolSimpleQuadEffect(20.0f, 20.0f, 0.0f, -1.0f)));
    const std::vector<uint8_t> dds = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFFFFFFFFu);
    LowBlock abrs(ToolWriteAbrs({{ToolAbrsItemBlock("DDS ", dds), 0}}));
    auto* bank = new VqDataBank(abda.Data(), abda.Size());
    bank->BindResources(abrs.Data(), abrs.Size());
    auto* track = new VqTrack(1.0f);
    ASSERT_EQ(track->Start(bank, 0, nullptr, nullptr), 1);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(track->GetContext()->color, red, sizeof red);
    Frame(track);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), 0xFF0000u);
    delete track;
    delete bank;
}

}  // namespace
