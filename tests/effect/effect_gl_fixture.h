#pragma once

// Effects drawn through an env under the test's own Xvfb and read back: a
// started scene library with the effect runtime's hooks and loaders, one
// env whose camera looks at the origin from a settable eye (the scene
// camera that modules read follows it), a module registry for the classes a
// test draws, the frame as the game drives a track, and where a world point
// lands on the screen.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_module.h"
#include "effect/vq_track.h"
#include "graphics/scn_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_view.h"
#include "scene/scn_system.h"
#include "tests/effect/effect_fixture.h"
#include "tests/graphics/xg_gl_system_fixture.h"

namespace effecttest {

class EffectGLTest : public XgGLSystemTest {
protected:
    static constexpr uint32_t kBlue = 0x0000FFu;  // the clear colour

    void SetUp() override {
        XgGLSystemTest::SetUp();
        if (HasFatalFailure()) return;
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
        LookFrom(0.0f, 0.0f, 100.0f);
    }
    void TearDown() override {
        delete m_Registry;
        xgCurrentEnv = nullptr;
        if (m_Env != nullptr) m_Env->camera = nullptr;
        delete m_Env;
        if (m_Camera != nullptr) m_Camera->Release();
        Reap();
        scnUnregisterLoaders();
        delete m_Factory;
        delete m_Loaders;
        scnSystemExit();
        KoHeapFree(m_Area, 0);
        XgGLSystemTest::TearDown();
    }

    // Both cameras at the eye, looking at the origin with +y up: the env's,
    // which draws, and its scene's, which modules read. The env's render
    // makes its scene the current one; it is made so here already for the
    // first frame's modules.
    void LookFrom(float x, float y, float z) {
        m_Eye[0] = x;
        m_Eye[1] = y;
        m_Eye[2] = z;
        const xgVec3 eye{x, y, z, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 0.0f, 1.0f};
        xgCameraLookAt(m_Camera, &eye, &target, 0);
        ScnScene* scene = m_Env->scene;
        ASSERT_NE(scene, nullptr);
        scnSceneSetCurrent(scene);
        scene->m_Camera->SetEye(x, y, z);
        scene->m_Camera->SetTarget(0.0f, 0.0f, 0.0f);
        scene->m_Camera->SetUp(0.0f, 1.0f, 0.0f);
    }
    // The eye on the circle of radius 100 about the y axis, `degrees` from +z
    // towards +x.
    void LookFromAngle(float degrees) {
        const float a = degrees * 3.14159265f / 180.0f;
        LookFrom(100.0f * std::sin(a), 0.0f, 100.0f * std::cos(a));
    }

    // One frame as the game drives a track: advance, update, queue, render.
    // With a placement the track's leaves are pinned there first.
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

    // Screen position (y down) of a world point: perspective with the
    // camera's vertical field of view, aspect 1.
    void Project(const float* p, float* sx, float* sy) const {
        float f[3] = {-m_Eye[0], -m_Eye[1], -m_Eye[2]};
        Normalize(f);
        // right = f x up, with up = +y; then the true up = right x f.
        float r[3] = {-f[2], 0.0f, f[0]};
        Normalize(r);
        const float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
        const float d[3] = {p[0] - m_Eye[0], p[1] - m_Eye[1], p[2] - m_Eye[2]};
        const float x = Dot(d, r), y = Dot(d, u), z = Dot(d, f);
        const float halfAngle = float(xgCameraGetFov(m_Camera)) * 3.14159265f / 65536.0f;
        const float scale = (kHeight / 2.0f) / std::tan(halfAngle);
        *sx = kWidth / 2.0f + x / z * scale;
        *sy = kHeight / 2.0f - y / z * scale;
    }
    void Project(float x, float y, float* sx, float* sy) const {
        const float p[3] = {x, y, 0.0f};
        Project(p, sx, sy);
    }
    // Pixels per world unit at the origin.
    float ScaleAtOrigin() const {
        const float halfAngle = float(xgCameraGetFov(m_Camera)) * 3.14159265f / 65536.0f;
        return (kHeight / 2.0f) / (std::sqrt(Dot(m_Eye, m_Eye)) * std::tan(halfAngle));
    }

    // 0xRRGGBB at the screen position (y down).
    static uint32_t Pixel(float x, float y) {
        uint8_t rgba[4] = {};
        glReadPixels(int(x), kHeight - 1 - int(y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    // The screen as text for failure messages, a row a line: '.' the clear
    // colour, '#' white, 'o' anything else.
    static std::string Picture() {
        std::vector<uint8_t> rgba(kWidth * kHeight * 4);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::string text = "\n";
        for (int y = kHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &rgba[(y * kWidth + x) * 4];
                const uint32_t c = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                text += c == kBlue ? '.' : c == 0xFFFFFFu ? '#' : 'o';
            }
            text += '\n';
        }
        return text;
    }
    uint32_t PixelAt(const float* p) const {
        float x, y;
        Project(p, &x, &y);
        return Pixel(x, y);
    }

    static constexpr size_t kAreaSize = 8 << 20;
    void* m_Area = nullptr;
    ScnLoaderRegistry* m_Loaders = nullptr;
    ScnNodeFactory* m_Factory = nullptr;
    XgCamera* m_Camera = nullptr;
    XgEnv* m_Env = nullptr;
    VqModuleRegistry* m_Registry = nullptr;
    float m_Eye[3] = {0.0f, 0.0f, 100.0f};

private:
    static float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static void Normalize(float* v) {
        const float l = std::sqrt(Dot(v, v));
        for (int i = 0; i < 3; ++i) v[i] /= l;
    }
};

// An effect bank with its resources bound and a track playing its effect
// 0, dropped in order at the end of the scope.
class PlayingEffect {
public:
    PlayingEffect(const std::vector<uint8_t>& abda, const std::vector<uint8_t>& abrs, VqModuleRegistry* registry)
        : m_Abda(abda), m_Abrs(abrs) {
        m_Bank = new VqDataBank(m_Abda.Data(), m_Abda.Size());
        m_Bound = m_Bank->BindResources(m_Abrs.Data(), m_Abrs.Size());
        m_Track = new VqTrack(1.0f);
        m_Started = m_Track->Start(m_Bank, 0, nullptr, registry);
    }
    ~PlayingEffect() {
        delete m_Track;
        delete m_Bank;
    }
    PlayingEffect(const PlayingEffect&) = delete;
    PlayingEffect& operator=(const PlayingEffect&) = delete;
    // Resources bound and the track started.
    bool Ready() const { return m_Bound != 0 && m_Started == 1; }
    VqTrack* Track() { return m_Track; }

private:
    LowBlock m_Abda;
    LowBlock m_Abrs;
    VqDataBank* m_Bank = nullptr;
    VqTrack* m_Track = nullptr;
    uint32_t m_Bound = 0;
    int32_t m_Started = 0;
};

}  // namespace effecttest
