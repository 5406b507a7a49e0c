#pragma once

// The game's effect runtime over a render fixture's window: the effect hooks
// and the scene loaders, the module registry, the holder cache, a frame
// timer at a fixed delta of 1.0, the bank manager on the test's data folder
// (RenderGLTest::StartBanks) and layer 4's camera at (0, 0, 100) looking at
// the origin. Tasks are run by RenderFrames with the layers cleared and
// rendered every frame.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/vq_module.h"
#include "effect/vq_track.h"
#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_texture_system.h"
#include "scene/scn_system.h"
#include "tools/sample_banks.h"
#include "tests/game/render/render_gl_fixture.h"

class EffectTaskGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        StartBanks();
        m_Loaders = new ScnLoaderRegistry();
        testing::internal::CaptureStderr();
        VqInstallHooks();
        scnRegisterLoaders(m_Loaders, m_Session->Factory());
        testing::internal::GetCapturedStderr();
        CEffectModuleRegistry::Create();
        CAvpDiamanteCache::Create();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CRenderLayerMgr::ResetMainBuffers();
        XgCamera* camera = CCameraMgr::GetCamera(4);
        ASSERT_NE(camera, nullptr);
        xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 100.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
    }
    void TearDown() override {
        AppDestroyFrameTimer();
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();  // while the scene loaders are still there
        CEffectModuleRegistry::Destroy();
        VqClearDefaultRegistry();
        scnUnregisterLoaders();
        delete m_Loaders;
        RenderGLTest::TearDown();
    }
    // The sample effect bank (tools/sample_banks) with its textures, loaded
    // and uploaded.
    void LoadSampleEffectBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleEffectBank(id, &bank, true));
        LoadBankFile(id, bank);
        xgTextureSystemFlushUploads();
    }
    // Frames of the system's phases 2 to 4 and the layers' render, on a
    // black window.
    void RenderFrames(KoTaskSystem* system, int frames) {
        for (int f = 0; f < frames; ++f) {
            ClearWindow(0.0f, 0.0f, 0.0f);
            CRenderLayerMgr::Clear(-1);
            system->ExecMain();
            system->ExecDraw();
            system->ExecFinish();
            CRenderLayerMgr::Render(-1);
            xgEnvResetAll();
        }
    }
    // The window's pixels every 4 pixels, row by row.
    static std::vector<std::vector<int>> Screen() {
        std::vector<std::vector<int>> rows;
        for (int y = 0; y < kHeight; y += 4)
            for (int x = 0; x < kWidth; x += 4) rows.push_back(Pixel(x, y));
        return rows;
    }
    // Pixels of the screen whose red is above half.
    static int Lit(const std::vector<std::vector<int>>& pixels) {
        int n = 0;
        for (const auto& p : pixels) n += p[0] > 128;
        return n;
    }

    ScnLoaderRegistry* m_Loaders = nullptr;
};
