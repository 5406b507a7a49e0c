// The ship's scenery and departure under Mesa: the deck model of layer 3
// renders into layer 3's colour target (the mirror camera's picture that
// the mirror model shows), read back from the target; the departure task
// loads the two ship models, plays their motions with the voice once at
// 40 % (also when one step jumps over it) and holds the last frame, and
// adds its two models to layer 4.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/app_task_system.h"
#include "game/net/net_link_data.h"
#include "game/render/camera_mgr.h"
#include "game/stage/bg_ctrl.h"
#include "game/stage/bg_scenery_obj.h"
#include "game/stage/bg_ship_task.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"

namespace {

class BgSceneryGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_EQ(CNetLinkData::Create(), 1);
        PlayScene::Create();
        PlayScene::Start(0);
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
    }
    void TearDown() override {
        delete m_Root;
        delete m_Time;
        CLayer3Camera::Destroy();
        PlayScene::Destroy();
        CNetLinkData::Destroy();
        BgRestoreTables();
        RenderGLTest::TearDown();
    }
    // The slot's camera 20 in front of the origin, looking at it along -z.
    static void LookAtOrigin(int32_t slot) {
        XgCamera* camera = CCameraMgr::GetCamera(slot);
        xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 20.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 300.0f);
    }
    // One draw pass of the system, every layer rendered; the entries queued
    // on layer 4.
    int32_t DrawFrame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        xgEnvResetAll();
        m_System.ExecDraw();
        const int32_t entries = CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN)->entryCount;
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
        return entries;
    }
    // Texels of layer 3's colour target that differ from its corner (the
    // layer's clear colour).
    static int DrawnTexelsOfLayer3() {
        XgTextureSurface* target = CRenderLayerMgr::GetColorTarget(3);
        if (!target) return -1;
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = ReadColorTarget(target, &w, &h);
        int drawn = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d += std::abs(int(rgba[i + k]) - int(rgba[k]));
            drawn += d > 24;
        }
        return drawn;
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
};

TEST_F(BgSceneryGLTest, DeckModelRendersIntoLayer3sTarget) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(474));
    xgTextureSystemFlushUploads();
    ASSERT_EQ(CLayer3Camera::Create(), 1);
    ASSERT_NE(CRenderLayerMgr::GetColorTarget(3), nullptr);
    LookAtOrigin(3);
    LookAtOrigin(4);
    DrawFrame();
    EXPECT_EQ(DrawnTexelsOfLayer3(), 0);
    // The ship's pair: the mirror (layer 4) and the deck model (layer 3).
    auto* mirror = GameTaskCreate<CBgSceneryMirrorModel>(m_Root, 474, 96, 3, 4);
    auto* deck = GameTaskCreate<CBgSceneryDeckModel>(m_Root, 474, 95, 3, 3);
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->GetModel(0), nullptr);
    ASSERT_NE(mirror->GetModel(0), nullptr);
    m_Stepper.Step();
    DrawFrame();
    EXPECT_GT(deck->GetDrawCount(), 0u);
    EXPECT_GT(DrawnTexelsOfLayer3(), 100);
    // Without the deck model the target stays dark.
    deck->Kill();
    m_Stepper.Step();
    DrawFrame();
    EXPECT_EQ(DrawnTexelsOfLayer3(), 0);
}

TEST_F(BgSceneryGLTest, ShipDeparture) {
    ASSERT_NO_FATAL_FAILURE(LoadSampleBank(474));
    xgTextureSystemFlushUploads();
    LookAtOrigin(RENDER_LAYER_MAIN);
    GameState::SetByte(SHARED_PLAY_KIND, 1);
    struct Case {
        const char* what;
        float delta;  // the frame step while departing
    };
    for (const Case& c : {Case{"one frame a step", 1.0f}, Case{"one step over the voice", 45.0f}}) {
        SCOPED_TRACE(c.what);
        CBgCtrl* bg = CBgCtrl::Create(m_Root);
        ASSERT_NE(bg, nullptr);
        ASSERT_EQ(bg->SetStage(7), 1);
        m_Stepper.Step(4);
        ASSERT_TRUE(bg->IsBuilt());
        const int32_t withoutShip = DrawFrame();
        CBgCtrl::StartShipTask();
        CBgShipTask* ship = bg->GetShipTask();
        ASSERT_NE(ship, nullptr);
        EXPECT_FALSE(CBgCtrl::IsShipTaskReady());
        m_Stepper.Step();
        EXPECT_TRUE(CBgCtrl::IsShipTaskReady());
        ASSERT_NE(ship->ModelA().GetObject(), nullptr);
        ASSERT_NE(ship->ModelB().GetObject(), nullptr);
        EXPECT_EQ(DrawFrame(), withoutShip + 2);
        CBgCtrl::PlayShipMotion();
        ASSERT_FLOAT_EQ(ship->ModelB().GetEndFrame(), 100.0f);
        AppSetFixedFrameDelta(c.delta);
        int steps = 0;
        while (ship->GetFrame() < 40.0f && steps < 100) {
            EXPECT_EQ(ship->GetVoiceCount(), 0);
            m_Stepper.Step();
            ++steps;
        }
        EXPECT_EQ(ship->GetVoiceCount(), 1);
        m_Stepper.Step(100);
        EXPECT_EQ(ship->GetVoiceCount(), 1);
        // The last frame is held: E - 1.
        EXPECT_FLOAT_EQ(ship->GetFrame(), 99.0f);
        EXPECT_FLOAT_EQ(ship->ModelA().GetFrame(), 99.0f);
        EXPECT_EQ(DrawFrame(), withoutShip + 2);
        AppSetFixedFrameDelta(1.0f);
        CBgCtrl::KillShipTask();
        m_Stepper.Step();
        EXPECT_EQ(DrawFrame(), withoutShip);
        delete bg;
    }
}

}  // namespace
