// The attract loop drawn under the test's own Xvfb with the sample attract
// banks: the title's items read back on layer 13 and the credit display's
// message on layer 15 over them. (The count's glyphs lie right of this
// 320 x 240 window: they are placed for the full screen.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/root_scene.h"
#include "game/screens/advts_ctrl.h"
#include "game/screens/advts_scene.h"
#include "game/screens/advts_scenes.h"
#include "game/screens/credit_disp.h"
#include "game/screens/ranking_pages.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_attract_banks.h"

namespace {

ApTask* NoScene(ApTask*) { return nullptr; }
const RootSceneEntry kScenes[ROOT_SCENE_COUNT] = {
    {NoScene, 0, 1},  {NoScene, 0, 2},
    {NoScene, 0, 3},  {TAdvtsCtrl::Create, 0, 4},
    {NoScene, 0, 5},  {TAdvtsCtrl::CreateAfterGame, 0, 4},
    {NoScene, 0, -1}, {NoScene, 0, -1},
};
void Silent(AdvtsSoundKind, uint32_t) {}

class AttractDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        CBackupMgr::Create(640, 480);
        ASSERT_EQ(CNetLinkData::Create(), 1);
        CNetLinkData::SetLocalSampling(0, 0);
        CFadeMgr::Create();
        m_OldHook = AdvtsSetSoundHook(Silent);
        for (int32_t id : {90, 92, 167, 201, 428}) ASSERT_NO_FATAL_FAILURE(LoadSampleBank(id));
        xgTextureSystemFlushUploads();
        TAdvtsLogo::SetSecondLogoPending(0);
        TAdvtsCtrl::SetCounters(0, 0);
        RankingSetStart(10);
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        m_Root = GameTaskCreate<CRootScene>(m_System, kScenes);
        ASSERT_NE(m_Root, nullptr);
    }
    void TearDown() override {
        delete m_System;
        AdvtsSetSoundHook(m_OldHook);
        TAdvtsLogo::SetSecondLogoPending(1);
        CFadeMgr::Destroy();
        CNetLinkData::Destroy();
        CBackupMgr::Destroy();
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    // One frame; fades finish at once (their wipe bank is not loaded).
    void Frame() {
        ClearWindow(0.5f, 0.5f, 0.5f);
        CNetLinkData::TakeInputs();
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        CJobQue::DoAJob();
        CFadeMgr::Reset();
    }
    // The frame's end after the read-back.
    static void EndFrame() { xgEndFrame(); }
    CGameTaskSystem* m_System = nullptr;
    CRootScene* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    AdvtsSoundHook m_OldHook = nullptr;
};

TEST_F(AttractDrawGLTest, TheTitleOnLayer13AndTheCreditMessageOnLayer15) {
    CDataBank::Request("attract draw test", 167);
    m_Root->SetTable(kScenes, 2);
    m_Root->RequestScene(ROOT_SCENE_ATTRACT);
    TAdvtsCtrl* ctrl = nullptr;
    for (int f = 0; f < 1000 && !(ctrl && ctrl->GetState() == ADVTS_STATE_TITLE); ++f) {
        Frame();
        EndFrame();
        ctrl = TAdvtsCtrl::GetRunning();
    }
    ASSERT_NE(ctrl, nullptr);
    ASSERT_EQ(ctrl->GetState(), ADVTS_STATE_TITLE);
    for (int i = 0; i < 10; ++i) {
        EndFrame();
        Frame();
    }
    ASSERT_EQ(AdvtsGetScene(), 2);
    // Layer 13: the title's logo item (orange, node colour applied) and,
    // on the VGA layout, its dark frame over the top 48 lines.
    const std::vector<int> logo = Pixel(290, 200);
    EXPECT_GE(logo[0], 200);
    EXPECT_LE(logo[2], 40);
    EXPECT_THAT(Pixel(100, 20), NearColor(6, 6, 6));
    EXPECT_THAT(Pixel(100, 100), NearColor(128, 128, 128));
    // Layer 15: the credit display's message over the frame; it goes with
    // the display, leaving the frame.
    const std::vector<int> credit = Pixel(222, 32);
    EXPECT_GE(credit[2], 200);
    EXPECT_LE(credit[0], 40);
    CCreditDisp* disp = CCreditDisp::Get();
    ASSERT_NE(disp, nullptr);
    disp->Kill();
    EndFrame();
    Frame();
    EXPECT_THAT(Pixel(222, 32), NearColor(6, 6, 6));
    EXPECT_GE(Pixel(290, 200)[0], 200);
}

}  // namespace
