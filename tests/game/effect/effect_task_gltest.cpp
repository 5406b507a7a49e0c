// An effect task from the holder cache drawn in layer 4 under Mesa and read
// back: the sample effect bank's quad covers the centre of the screen, and
// its particle effect draws the same pixels for the same rand seed.
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/vq_track.h"
#include "effect/vq_module.h"
#include "framework/ko_file.h"
#include "framework/ko_task.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/bank/data_bank.h"
#include "game/effect/effect_obj.h"
#include "game/bank/job_que.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_texture_system.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

class EffectTaskGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        m_Loaders = new ScnLoaderRegistry();
        testing::internal::CaptureStderr();
        VqInstallHooks();
        scnRegisterLoaders(m_Loaders, m_Session->Factory());
        testing::internal::GetCapturedStderr();
        CEffectModuleRegistry::Create();
        CJobQue::Create();
        CDataBank::Create();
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
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        CEffectModuleRegistry::Destroy();
        VqClearDefaultRegistry();
        scnUnregisterLoaders();
        delete m_Loaders;
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        RenderGLTest::TearDown();
    }
    void LoadSampleBank(int32_t id) {
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleEffectBank(id, &bank, true));
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        CDataBank::Request("test", id);
        CJobQue::Flush();
        ASSERT_TRUE(CDataBank::IsReady(id));
        xgTextureSystemFlushUploads();
    }
    // Frames of one task system; the screen of the last one, row by row.
    std::vector<std::vector<int>> Play(int32_t effect, int frames) {
        KoTaskSystem system;
        auto* root = new CGameTask(&system);
        GameTaskCreate<TEffectTaskLoop>(root, CAvpDiamanteCache::Find(466, -1), effect);
        for (int f = 0; f < frames; ++f) {
            ClearWindow(0.0f, 0.0f, 0.0f);
            CRenderLayerMgr::Clear(-1);
            system.ExecMain();
            system.ExecDraw();
            system.ExecFinish();
            CRenderLayerMgr::Render(-1);
            xgEnvResetAll();
        }
        std::vector<std::vector<int>> rows;
        for (int y = 0; y < kHeight; y += 4)
            for (int x = 0; x < kWidth; x += 4) rows.push_back(Pixel(x, y));
        delete root;
        return rows;
    }

    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
    ScnLoaderRegistry* m_Loaders = nullptr;
};

int Lit(const std::vector<std::vector<int>>& pixels) {
    int n = 0;
    for (const auto& p : pixels) n += p[0] > 128;
    return n;
}

TEST_F(EffectTaskGLTest, CachedEffectDrawsInLayer4) {
    LoadSampleBank(466);
    CAvpDiamanteCache::Add(466, 0, 1);
    ASSERT_NE(CAvpDiamanteCache::Find(466, 0), nullptr);
    ASSERT_EQ(CAvpDiamanteCache::Find(466, 0)->IsLoaded(), 1);

    const std::vector<std::vector<int>> quad = Play(0, 3);
    EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(255, 255, 255));
    EXPECT_LT(Pixel(2, 2)[0], 128);  // the layer's clear colour around it
    EXPECT_GT(Lit(quad), 0);

    std::srand(11);
    const std::vector<std::vector<int>> first = Play(1, 12);
    std::srand(11);
    const std::vector<std::vector<int>> second = Play(1, 12);
    EXPECT_GT(Lit(first), 0);
    EXPECT_EQ(first, second);
}

}  // namespace
