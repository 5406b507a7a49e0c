// The screen frame and the versus result from the generated sample banks
// drawn under the test's own Xvfb: the frame's bar read back on layer 15
// and gone after a close at once, the result's first part on layer 13 and
// its black bars only on the 4:3 screen; the screen-copy transition's plane
// showing the copied frame on layer 14.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/net/net_link_data.h"
#include "game/screens/result_vs.h"
#include "game/screens/screen_copy_model.h"
#include "game/screens/screen_frame.h"
#include "game/screens/staff_roll.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/sample_screen_banks.h"

namespace {

class ScreensDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        KoTimerInit(1);
        AppCreateFrameTimer();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        m_System = new CGameTaskSystem;
        m_Root = new CGameTask(m_System);
        m_Stepper.AddSystem(m_System);
    }
    void TearDown() override {
        delete m_System;
        ScreenFrameDestroy();
        CNetLinkData::Destroy();
        AppSetScreenMode(0);
        AppDisableFixedFrameDelta();
        AppDestroyFrameTimer();
        RenderGLTest::TearDown();
    }
    // One frame on a grey window (or the given picture): the tasks and the
    // frame (their draws queue into the layers), the render, then the frame
    // end's reset of the queues.
    void Frame(void (*paint)() = nullptr) {
        if (paint)
            paint();
        else
            ClearWindow(0.5f, 0.5f, 0.5f);
        m_Stepper.Step();
        ScreenFrameUpdate();
        ScreenFrameDraw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        CJobQue::DoAJob();
        KoFileServerUpdate();
    }

    CGameTaskSystem* m_System = nullptr;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(ScreensDrawGLTest, TheScreenFrameShowsOnLayer15UntilClosedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(SCREEN_FRAME_BANK));
    xgTextureSystemFlushUploads();
    ASSERT_EQ(ScreenFrameCreate(), 1);
    ScreenFrameLoad();
    ASSERT_TRUE(ScreenFrameGet()->IsLoaded());
    Frame();
    // Hidden: nothing drawn.
    EXPECT_THAT(Pixel(10, 20), NearColor(128, 128, 128));
    ScreenFrameSet(1, 0, 1);
    Frame();
    const uint8_t* teal = kSampleFrameRgb;
    EXPECT_THAT(Pixel(10, 20), NearColor(teal[0], teal[1], teal[2]));
    EXPECT_THAT(Pixel(10, kSampleFrameHeight + 20), NearColor(128, 128, 128));
    // Closed at once: the next draw draws nothing.
    ScreenFrameSet(0, 0, 1);
    Frame();
    EXPECT_THAT(Pixel(10, 20), NearColor(128, 128, 128));
}

TEST_F(ScreensDrawGLTest, TheVersusResultOnLayer13WithBarsOnlyOnThe4To3Screen) {
    ASSERT_NO_FATAL_FAILURE(StartBanks());
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(ResultVS::kBank, &bank, true));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(ResultVS::kBank) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
    const ResultVS::SParam param{0, 0, 1, 1, 0, 180.0f, 600.0f};
    ResultVS::TRoot* r = ResultVS::TRoot::Create(m_Root, &param);
    ASSERT_NE(r, nullptr);
    for (int f = 0; f < 50 && r->GetState() != 3; ++f) {
        Frame();
        xgTextureSystemFlushUploads();
    }
    ASSERT_EQ(r->GetState(), 3);
    Frame();
    const uint8_t* orange = kSampleResultRgb;
    const int px = kSampleResultQuad[0] + kSampleResultQuad[2] - 20;
    const int py = kSampleResultQuad[1] + kSampleResultQuad[3] - 20;
    EXPECT_THAT(Pixel(px, py), NearColor(orange[0], orange[1], orange[2]));
    EXPECT_THAT(Pixel(5, 5), NearColor(128, 128, 128));  // no bar
    AppSetScreenMode(1);
    Frame();
    EXPECT_THAT(Pixel(5, 5), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(200, 5), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(5, 60), NearColor(128, 128, 128));  // below the 48-line bar
}

// The staff roll: no movie plays here, so its movie-end closing shows at
// once (bank 460 item 1, a quad at (16, 0)); the black bars only on the
// 4:3 screen.
TEST_F(ScreensDrawGLTest, TheStaffRollsClosingWithBarsOnlyOnThe4To3Screen) {
    ASSERT_NO_FATAL_FAILURE(StartBanks());
    ToolBankWriter bank;
    ASSERT_TRUE(ToolSampleBank(Staff::TRoot::kBank, &bank, true));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank.Build(&bytes));
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Fs() + "/test/" + CDataBank::GetFileName(Staff::TRoot::kBank) + ".bnk",
                                   std::string(bytes.begin(), bytes.end())));
    Staff::TRoot* roll = Staff::TRoot::Create(m_Root);
    ASSERT_NE(roll, nullptr);
    for (int f = 0; f < 50 && roll->GetStep() != 3; ++f) {
        Frame();
        xgTextureSystemFlushUploads();
    }
    ASSERT_EQ(roll->GetStep(), 3);
    Frame();
    ASSERT_EQ(roll->IsEndActive(), 1);
    // The closing's picture in the sample's colour of item 1: (40 + 37, 60 + 53, 80 + 71).
    EXPECT_THAT(Pixel(kSampleStaffRect[0] + 6, kSampleStaffRect[1] + 6), NearColor(77, 113, 151));
    EXPECT_THAT(Pixel(200, 5), NearColor(128, 128, 128));  // no bar at mode 7
    AppSetScreenMode(1);
    Frame();
    EXPECT_THAT(Pixel(200, 5), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(200, 440), NearColor(0, 0, 0));
    EXPECT_THAT(Pixel(20, 60), NearColor(128, 128, 128));  // below the top bar, beside the picture
}

// A picture of four quadrants: red top left, blue top right, green bottom
// left, yellow bottom right.
void PaintQuadrants() {
    const int w = 320, h = 240;
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    const struct {
        int x, y;
        float r, g, b;
    } quadrants[4] = {{0, h / 2, 1, 0, 0}, {w / 2, h / 2, 0, 0, 1}, {0, 0, 0, 1, 0}, {w / 2, 0, 1, 1, 0}};
    for (const auto& q : quadrants) {
        glScissor(q.x, q.y, w / 2, h / 2);
        glClearColor(q.r, q.g, q.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(ScreensDrawGLTest, TheScreenCopyModelShowsTheCopiedFrameOnLayer14) {
    ASSERT_NO_FATAL_FAILURE(UseStdShader());
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(161));
    xgTextureSystemFlushUploads();
    // Layer 14's camera as the root scene sets it up.
    XgCamera* camera = CCameraMgr::GetCamera(14);
    ASSERT_NE(camera, nullptr);
    xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 200.0f);
    xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
    xgCameraSetFov(camera, 0x1FFF);

    TScreenCopyModel* copy = TScreenCopyModel::Create(m_Root);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetInstance(), nullptr);
    // Its first frame draws nothing; that frame's picture is copied after
    // layer 13.
    Frame(PaintQuadrants);
    EXPECT_EQ(copy->GetState(), 1);
    // From its second frame on the plane shows the copied picture the right
    // way up over the grey ones that follow (copied once only), the middle
    // of each quadrant in its colour.
    struct Probe {
        int x, y;
        int r, g, b;
    };
    const Probe probes[] = {{80, 60, 255, 0, 0}, {240, 60, 0, 0, 255}, {80, 180, 0, 255, 0}, {240, 180, 255, 255, 0}};
    for (int f = 0; f < 3; ++f) {
        Frame();
        ASSERT_EQ(copy->GetState(), 2);
        for (const Probe& p : probes)
            EXPECT_THAT(Pixel(p.x, p.y), NearColor(p.r, p.g, p.b)) << p.x << ", " << p.y << " in frame " << f;
    }
    // It goes with its motion's end.
    for (int f = 0; f < kSampleCopyMotionFrames + 2 && m_Root->GetFirstChild(); ++f) Frame();
    EXPECT_EQ(m_Root->GetFirstChild(), nullptr);
    Frame();
    EXPECT_THAT(Pixel(80, 60), NearColor(128, 128, 128));
}

}  // namespace
