// The stage model task drawing the sample stage banks on layer 4 under
// Mesa: the warehouse and factory models read back from the window, the
// factory segments moving back as the floor loops, the render attribute
// value of each record and 127 after the draw, nothing while the stage is
// hidden.
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/render/shadow_fit.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_stage.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

class BgStageGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        PlayScene::Create();
        PlayScene::Start(0);
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        LookAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    }
    void TearDown() override {
        delete m_Root;  // the background and its children
        delete m_Time;
        PlayScene::Destroy();
        BgRestoreTables();
        RenderGLTest::TearDown();
    }

    // A single-cabinet background of the kind, built, its models loaded.
    CBgCtrl* Build(int32_t kind) {
        CBgCtrl* bg = CBgCtrl::Create(m_Root);
        if (!bg || !bg->SetStage(kind)) return nullptr;
        m_Stepper.Step(4);
        return bg->IsBuilt() && bg->GetStageTask() && bg->GetStageTask()->GetState() == CBgStage::kRunning ? bg
                                                                                                           : nullptr;
    }
    // Layer 4's camera 20 in front of the point, looking at it along -z.
    static void LookAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + 20.0f);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 300.0f);
    }
    std::vector<int> PixelAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        float proj[16], view[16], m[16];
        FitPerspective(proj, xgCameraGetFov(camera), xgCameraGetAspect(camera), xgCameraGetNear(camera),
                       xgCameraGetFar(camera));
        xgCameraGetViewMatrix(camera, view);
        FitMatMultiply(m, proj, view);
        const SFitPoint n = FitTransform(m, {p.x, p.y, p.z, 1.0f});
        return Pixel(int((n.x + 1.0f) * 0.5f * kWidth), int((1.0f - n.y) * 0.5f * kHeight));
    }
    // One draw pass of the system on a black window, all layers rendered;
    // the render attribute values of the entries queued on layer 4 come
    // back in queue order.
    std::vector<uint16_t> DrawFrame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        xgEnvResetAll();  // what the stepped frames queued
        XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN);
        m_System.ExecDraw();
        std::vector<uint16_t> entries;
        for (int32_t i = 0; i < env->entryCount; ++i)
            entries.push_back(env->entries[i].attr ? env->entries[i].attr->priority : uint16_t(0xFFFF));
        m_LastPriority = xgEnvEditAttr(env) ? xgEnvEditAttr(env)->priority : 0;
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return entries;
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
    uint16_t m_LastPriority = 0;
};

bool IsLit(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] > 96; }

TEST_F(BgStageGLTest, TheWarehouseDrawsItsSixModelsOnLayerFourAndNothingWhenHidden) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(475));
    CBgCtrl* bg = Build(0);
    ASSERT_NE(bg, nullptr);
    CBgStage* stage = bg->GetStageTask();
    for (int32_t i = 0; i < 6; ++i) EXPECT_NE(stage->GetModel(i), nullptr) << i;
    EXPECT_EQ(DrawFrame().size(), 6u);
    EXPECT_EQ(m_LastPriority, BG_STAGE_ATTR_RESET);
    EXPECT_TRUE(IsLit(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f})));
    EXPECT_EQ(CRenderLayerMgr::GetEnv(3)->entryCount, 0);
    ASSERT_EQ(bg->HideStage(), 1);
    EXPECT_TRUE(DrawFrame().empty());
    EXPECT_FALSE(IsLit(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f})));
    ASSERT_EQ(bg->ShowStage(), 1);
    EXPECT_EQ(DrawFrame().size(), 6u);
}

TEST_F(BgStageGLTest, EachRecordDrawsWithItsDrawClassAndTheValueGoesBackTo127) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(464));
    ASSERT_NE(Build(5), nullptr);
    EXPECT_EQ(DrawFrame(), (std::vector<uint16_t>{2, 2, 2, 2, 2, 1}));
    EXPECT_EQ(m_LastPriority, BG_STAGE_ATTR_RESET);
}

TEST_F(BgStageGLTest, StoryScene12DrawsOnlyTheFirstThreeModels) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(475));
    PlayScene::Start(12);
    CBgCtrl* bg = Build(0);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->GetStageTask()->GetModelCount(), 6);
    EXPECT_EQ(DrawFrame().size(), 3u);
}

TEST_F(BgStageGLTest, FactorySegmentsMoveBackAsTheFloorLoops) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(469));
    CBgCtrl* bg = Build(6);
    ASSERT_NE(bg, nullptr);
    CBgStage* stage = bg->GetStageTask();
    // Segment B (records 2-4) stands at z 0 in front of the camera.
    EXPECT_EQ(DrawFrame().size(), 9u);
    EXPECT_EQ(stage->GetDrawnZ(2), 0.0f);
    const std::vector<int> before = PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(IsLit(before));
    // One frame carries the floor past -1000: counters 0 and 1 grow.
    bg->StartStageSound();
    bg->SetFloorSpeed(1050.0f * 3600.0f * 10.0f * 60.0f / 100000.0f);
    bg->UpdateFloors();
    ASSERT_EQ(CBgCtrl::GetStageValue(0), 1);
    ASSERT_EQ(CBgCtrl::GetStageValue(1), 1);
    bg->StopStage();
    EXPECT_EQ(DrawFrame().size(), 9u);
    EXPECT_EQ(stage->GetDrawnZ(0), 500.0f - 2000.0f);
    EXPECT_EQ(stage->GetDrawnZ(2), -2000.0f);
    EXPECT_EQ(stage->GetDrawnZ(5), -500.0f);
    // Segment B has gone back (its drawn place above); every segment is a
    // room of the same shaded boxes, so the origin shows one of them alike.
    EXPECT_EQ(PixelAt(xgVec3{0.0f, 0.0f, 0.0f, 1.0f}), before);
}

TEST_F(BgStageGLTest, TheC2SegmentOfTheShortFactoryStepsBack1500PerCounterTwoStep) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(469));
    PlayScene::Start(17);
    CBgCtrl* bg = Build(6);
    ASSERT_NE(bg, nullptr);
    CBgStage* stage = bg->GetStageTask();
    bg->StartStageSound();
    // The scene's schedule takes its three steps first.
    bg->UpdateFloors();
    bg->UpdateFloors();
    bg->SetFloorSpeed(500.0f * 3600.0f * 10.0f * 60.0f / 100000.0f);
    for (int32_t step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        DrawFrame();
        // Record 5 is "BG_FACTORY_C2" at -500.
        EXPECT_EQ(stage->GetDrawnZ(5), -500.0f - 1500.0f * float(CBgCtrl::GetStageValue(2)));
        bg->UpdateFloors();
    }
    EXPECT_GT(CBgCtrl::GetStageValue(2), 0);
}

}  // namespace
