// The stage list under the test's own Xvfb: in screen mode 1 the top 48
// lines are covered by an opaque black bar; in the wide mode they are not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/screens/result_stage_list.h"
#include "game/screens/screen_links.h"
#include "game/state/play_stats.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_result_banks.h"

namespace {

// Renders the stage list for real and reads pixels back from the window to see whether the
// letterbox bar is there. SetUp builds the services the list needs, loads the sample bank and
// hangs a root task under a task system. Each Frame then steps the tasks before drawing the render
// layers, so a pixel shows the state of the latest step.
class StageListGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        // A fixed step of 1 makes the list's progress depend on the number of frames, not on how
        // fast the machine draws.
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(640, 480);
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayStatsInit();
        m_OldHook = ScreenSetCallHook(Silent);
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(kSampleResultBank));
        xgTextureSystemFlushUploads();
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
    }
    void TearDown() override {
        // The task system goes first, while the hook, statistics and link data its tasks may use
        // still exist.
        delete m_System;
        ScreenSetCallHook(m_OldHook);
        PlayStatsExit();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppSetScreenMode(0);
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    static int32_t Silent(const SScreenCall&) { return -2; }
    void Frame() {
        // Clears to mid grey, so black at a test pixel must have been drawn.
        ClearWindow(0.5f, 0.5f, 0.5f);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    ScreenCallHook m_OldHook = nullptr;
};

TEST_F(StageListGLTest, BlackBarsOnlyInModeOne) {
    Result::Create(m_Root);
    for (int32_t mode : {1, 7}) {
        SCOPED_TRACE(mode);
        AppSetScreenMode(mode);
        auto* list = Result::TStageList::Create(m_Root, Result::SStageListDesc{0, 1, 0});
        for (int i = 0; i < 5; ++i) Frame();
        ASSERT_EQ(list->m_State, 5);
        // The rows sample the bar near its top, at its middle and on its last line, 47; row 60
        // below must stay uncovered in both modes.
        for (int y : {5, 24, 47}) {
            if (mode == 1)
                EXPECT_THAT(Pixel(150, y), NearColor(0, 0, 0)) << y;
            else
                EXPECT_THAT(Pixel(150, y), testing::Not(NearColor(0, 0, 0))) << y;
        }
        EXPECT_THAT(Pixel(150, 60), testing::Not(NearColor(0, 0, 0)));  // below the bar
        list->Kill();
        // Runs a frame after the kill, before the next mode's list is created.
        Frame();
    }
}

}  // namespace
