#pragma once

#include <gtest/gtest.h>

#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/render/camera_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/xg_camera.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"

// Fighters drawn under GL: the sample character banks, the character status
// data, a character manager in a task system of its own, and the main
// camera looking at the origin from 12 units down +z.
class FighterGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        LoadSampleCharaBanks();
        ASSERT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        ASSERT_NE(CCharaMgr::Create(new ApTask(m_System)), nullptr);
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, 0.0f, 0.0f, 12.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 0.0f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 100.0f);
    }
    void TearDown() override {
        delete m_System;  // the manager and its fighters with it
        ShadowMgr::Destroy();
        ClearCsdData();
        RenderGLTest::TearDown();
    }
    ToolCsdTable m_Table;
    CGameTaskSystem* m_System = nullptr;
    testkit::FrameStepper m_Stepper;
};
