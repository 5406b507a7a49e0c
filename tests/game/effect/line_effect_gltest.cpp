// Line-effect tasks on the shared holder of the sample bank 320 under the
// test's own Xvfb: the 101-step life, effect 2's stretch and travel, the
// missing holder, the draw on layer 4; and a debris piece with the bank's
// box model.
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/vq_track.h"
#include "framework/ko_file.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_glue.h"
#include "game/effect/line_effect_task.h"
#include "game/model/model_tasks.h"
#include "graphics/xg_env.h"
#include "graphics/xg_object.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "scene/scn_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tests/support/temp_dirs.h"
#include "tools/bank_writer.h"
#include "tools/sample_banks.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

constexpr int32_t kPlayerCommon = 320;
constexpr int32_t kModelBank = 161;

int32_t FillBlue(XgDrawEntry*, XgEnv*, int32_t pass) {
    if (pass != 1) return 1;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 1;
}

class LineEffectGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(getcwd(m_OldCwd, sizeof m_OldCwd), nullptr);
        ASSERT_EQ(chdir(m_Dirs.Run().c_str()), 0);
        ASSERT_EQ(KoFileServerCreate(), 1);
        ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "../fs/test/", KOFS_MODE_STD), 1);
        CJobQue::Create();
        CDataBank::Create();
        CEffectModuleRegistry::Create();
        CAvpDiamanteCache::Create();
        // The holders turn their texture items into textures through the
        // scene library's loaders.
        m_Loaders = new ScnLoaderRegistry();
        testing::internal::CaptureStderr();
        VqInstallHooks();
        scnRegisterLoaders(m_Loaders, m_Session->Factory());
        testing::internal::GetCapturedStderr();
        CRenderLayerMgr::ResetMainBuffers();
        ToolBankWriter bank;
        ASSERT_TRUE(ToolSampleEffectBank(kPlayerCommon, &bank, true));
        Load(kPlayerCommon, bank);
        ASSERT_TRUE(CDataBank::IsReady(kPlayerCommon));
        CAvpDiamanteCache::Add(kPlayerCommon, 0, 1);
        ASSERT_NE(CAvpDiamanteCache::Find(kPlayerCommon, -1), nullptr);
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        AppSetTimeScale(1.0f);
    }
    void TearDown() override {
        delete m_System;
        AppDisableFixedFrameDelta();
        CAvpDiamanteCache::ReleaseAll();
        CAvpDiamanteCache::Destroy();
        CDataBank::ReleaseAll();
        CJobQue::Destroy();
        CDataBank::Destroy();
        CEffectModuleRegistry::Destroy();
        scnUnregisterLoaders();
        delete m_Loaders;
        KoFileServerDestroy();
        ASSERT_EQ(chdir(m_OldCwd), 0);
        RenderGLTest::TearDown();
    }
    void Load(int32_t id, const ToolBankWriter& bank) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(bank.Build(&bytes));
        ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(id) + ".bnk",
                                       std::string(bytes.begin(), bytes.end())));
        CDataBank::Request("test", id);
        CJobQue::Flush();
    }
    TLineEffectTask* Line(const float* first, const float* second, int32_t effect,
                          TLineEffectTask::Form form = TLineEffectTask::kFighter) {
        const SLineEffectParam param{first, second, 7, effect};
        return TLineEffectTask::Create(m_Root, &param, form);
    }
    // Frames until the task is gone from its parent.
    int FramesToDie(ApTask* task, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            m_Stepper.Step();
            bool found = false;
            for (ApTask* t = m_Root->GetFirstChild(); t; t = t->GetNext()) found |= t == task;
            if (!found) return frame;
        }
        return -1;
    }

    testkit::TempDirs m_Dirs;
    char m_OldCwd[PATH_MAX];
    ScnLoaderRegistry* m_Loaders = nullptr;
    CGameTaskSystem* m_System = nullptr;
    CGameTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(LineEffectGLTest, LivesAtMost101Steps) {
    const float a[3] = {0, 0, -10}, b[3] = {0, 0, -30};
    for (int32_t effect : {0, 1, 3}) {
        TLineEffectTask* task = Line(a, b, effect);
        ASSERT_NE(task, nullptr);
        ASSERT_NE(task->m_Track, nullptr) << effect;
        EXPECT_FLOAT_EQ(task->m_Length, 20.0f);
        EXPECT_EQ(task->m_Scale[2], 1.0f);
        m_Stepper.Step(100);
        EXPECT_EQ(task->m_Lifetime, 1.0f);
        EXPECT_FALSE(task->GetStatus() & GAME_TASK_FINISHED);
        m_Stepper.Step(1);  // the 101st step ends it (reaped at the frame's end)
        EXPECT_EQ(m_Root->GetFirstChild(), nullptr) << effect;
    }
}

TEST_F(LineEffectGLTest, EffectTwoIsStretchedAndTravels) {
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, -120};
    struct Case {
        TLineEffectTask::Form form;
        float scale;
    } cases[] = {{TLineEffectTask::kFighter, 120.0f * 0.125f * 0.9f},
                 {TLineEffectTask::kGimmick, 120.0f * 0.125f * 0.6f}};
    for (const Case& c : cases) {
        TLineEffectTask* task = Line(a, b, 2, c.form);
        ASSERT_NE(task, nullptr);
        EXPECT_FLOAT_EQ(task->m_Scale[2], c.scale);
        m_Stepper.Step(1);
        EXPECT_EQ(task->m_Scale[0], 3.0f);  // set by the draw
        EXPECT_EQ(task->m_Travel, 50.0f);
        // Drawn from the first point on in the line's direction, 50 more a
        // step: the kept matrix sits at the first point, then 50 beyond it,
        // which lies farther than the length from the second point, so the
        // second point becomes the first and the travel restarts; from then
        // on it restarts whenever it has run past the length.
        EXPECT_NEAR(task->m_Matrix.m[14], 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(task->m_Second.z, -120.0f);
        m_Stepper.Step(1);
        EXPECT_NEAR(task->m_Matrix.m[14], 50.0f, 1e-3f);
        EXPECT_EQ(task->m_Travel, 0.0f);
        EXPECT_FLOAT_EQ(task->m_Second.z, 0.0f);
        m_Stepper.Step(3);
        EXPECT_EQ(task->m_Travel, 150.0f);
        m_Stepper.Step(1);
        EXPECT_EQ(task->m_Travel, 0.0f);
        task->ApTask::Kill();
        m_Stepper.Step(1);
    }
}

TEST_F(LineEffectGLTest, WithoutACachedHolderItEndsAtOnce) {
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    testing::internal::CaptureStderr();
    TLineEffectTask* task = Line(a, b, 6);  // bank 139 is not cached
    TLineEffectTask* again = Line(a, b, 6);
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->m_Track, nullptr);
    EXPECT_TRUE(task->GetStatus() & GAME_TASK_FINISHED);
    EXPECT_TRUE(task->IsKilled());
    EXPECT_TRUE(again->IsKilled());
    m_Stepper.Step(1);
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);
    size_t count = 0;
    for (size_t at = printed.find("bank 139"); at != std::string::npos; at = printed.find("bank 139", at + 1)) ++count;
    EXPECT_LE(count, 1u);  // once per process, whichever test says it first
}

TEST_F(LineEffectGLTest, DrawsAlongItsLineOnLayer4) {
    // The main camera (slot 4) looks from (0, 1, 10) at the origin; the
    // line runs toward it, so the effect's quad (in the track's x-y plane)
    // faces it from the second point.
    const float first[3] = {0, 0, 6}, second[3] = {0, 0, 0};
    TLineEffectTask* task = Line(first, second, 0);
    ASSERT_NE(task, nullptr);
    XgEnv* main = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    std::vector<int> withEffect, without;
    for (int frame = 0; frame < 3; ++frame) {
        xgEnvResetAll();  // the previous frame's end
        CRenderLayerMgr::Clear(-1);
        XgDrawEntry* fill = xgEnvAddPrimEntry(CRenderLayerMgr::Select(RENDER_LAYER_MAIN));
        ASSERT_NE(fill, nullptr);
        fill->callback = FillBlue;
        const int32_t before = main->entryCount;
        m_Stepper.Step(1);
        EXPECT_GT(main->entryCount, before);  // the track queued on layer 4
        CRenderLayerMgr::Render(-1);
        withEffect = Pixel(kWidth / 2, kHeight / 2);
    }
    // The quad covers the projection of the second point; the blue fill
    // shows elsewhere.
    EXPECT_THAT(withEffect, testing::Not(NearColor(0, 0, 255)));
    task->ApTask::Kill();
    // The step reaps the task after its last draw queued; the game renders
    // between those phases and forgets the entries at the frame end, so
    // here the next frame starts from empty layers too.
    m_Stepper.Step(1);
    xgEnvResetAll();
    m_Stepper.Step(1);
    XgDrawEntry* fill = xgEnvAddPrimEntry(CRenderLayerMgr::Select(RENDER_LAYER_MAIN));
    fill->callback = FillBlue;
    CRenderLayerMgr::Render(-1);
    without = Pixel(kWidth / 2, kHeight / 2);
    EXPECT_THAT(without, NearColor(0, 0, 255));
}

TEST_F(LineEffectGLTest, DebrisTakesTheBanksBoxModel) {
    ToolBankWriter bank;
    bank.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    Load(kModelBank, bank);
    ASSERT_TRUE(CDataBank::IsReady(kModelBank));
    const xgVec3 at{0, 2, 0, 1}, first{0, 0, 1, 1}, second{0, 0, 0, 1};
    TDebrisTask* piece = TDebrisTask::Create(m_Root, kModelBank, 0, &at, &first, &second);
    ASSERT_NE(piece, nullptr);
    EXPECT_NE(piece->m_Model, nullptr);
    XgEnv* main = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
    const int32_t before = main->entryCount;
    testing::internal::CaptureStderr();
    m_Stepper.Step(1);
    testing::internal::GetCapturedStderr();
    EXPECT_GT(main->entryCount, before);  // drawn on layer 4
    EXPECT_EQ(m_Root->GetFirstChild(), piece);
    EXPECT_EQ(FramesToDie(piece, 200), 89);  // 90 steps in all

    // A background model plays through layer 5's env and leaves layer 4
    // selected.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    SModelAnimParam param{static_cast<XgObject*>(CDataBank::GetModel(kModelBank, 0)), {0, 40, 0, 1}, up, 1, 1.0f};
    TModelAnimTask* model = TModelAnimTask::Create(m_Root, &param, 5.0f);
    ASSERT_NE(model, nullptr);
    XgEnv* work = CRenderLayerMgr::GetEnv(5);
    const int32_t queued = work->entryCount;
    m_Stepper.Step(1);
    EXPECT_GT(work->entryCount, queued);
    EXPECT_EQ(CRenderLayerMgr::GetCurrentIndex(), RENDER_LAYER_MAIN);
    EXPECT_FLOAT_EQ(model->m_Alpha, 0.999f);  // the fading draw takes 0.001
    // Lifetime 5, then the fade of 0.01 a step and 0.001 a draw.
    EXPECT_GT(FramesToDie(model, 200), 5);
}

}  // namespace
