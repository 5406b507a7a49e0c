// Every character kind on its generated banks drawn by its task's draw
// phase under the test's own Xvfb: the figure where the fighter stands and
// the gun where its attachment puts it, read back from the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_attach.h"
#include "game/fighter/zp_kinds.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_handle.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/csd_writer.h"
#include "tools/sample_banks.h"

namespace {

class KindsDrawGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(160));
        ASSERT_TRUE(LoadCsdDataFrom(m_Table.Bytes().data(), m_Table.Bytes().size()));
        m_System = new CGameTaskSystem;
        m_Stepper.AddSystem(m_System);
        ASSERT_NE(CCharaMgr::Create(new ApTask(m_System)), nullptr);
        // The main camera 16 units down +z, looking at the figure's middle.
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, 0.0f, 2.5f, 16.0f);
        xgCameraSetTargetXYZ(camera, 0.0f, 2.5f, 0.0f);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 100.0f);
    }
    void TearDown() override {
        delete m_System;
        ClearCsdData();
        RenderGLTest::TearDown();
    }
    void Frame() {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        m_Stepper.Step();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    static bool IsBackground(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] == 0; }

    ToolCsdTable m_Table;
    CGameTaskSystem* m_System = nullptr;
    testkit::FrameStepper m_Stepper;
};

TEST_F(KindsDrawGLTest, EachKindsFigureAndGunDrawInPlace) {
    for (int32_t type = 0; type < 10; ++type) {
        const SZpKindData& kind = *ZpKindData(type);
        SCOPED_TRACE(kind.name);
        const int32_t model = kind.model[0]->parts[0][0];
        for (int32_t id : {kind.ownBank, model}) ASSERT_NO_FATAL_FAILURE(LoadSampleBank(id));
        const SZpParticipant p{2, type, 0, 0, 1, 0, 0};
        CZp* zp = CCharaMgr::Get()->CreateZpByType(p);
        ASSERT_NE(zp, nullptr);
        zp->Init();
        const xgVec3 origin{0, 0, 0, 1};
        zp->SetPosition(&origin);
        zp->SetGrounded(1);
        if (type == 7) zp->RequestAction(7);  // CZp09's gun comes at its base start
        for (int i = 0; i < 3; ++i) Frame();
        ASSERT_NE(zp->GetAttachment(0), nullptr);

        // The body: the chest bone's box, drawn where the bone stands.
        xgVec3 chest;
        zp->GetBonePosition(&chest, zp->GetPointBone(1));
        EXPECT_FALSE(IsBackground(PixelAt(chest))) << "the figure";
        // The gun: its box at the attachment, clear of the figure's boxes.
        const xgMatrix& at = zp->GetAttachment(0)->GetAttachMatrix();
        const xgVec3 gun{at.m[12], at.m[13], at.m[14], 1.0f};
        EXPECT_FALSE(IsBackground(PixelAt(gun))) << "the gun at " << gun.x << ", " << gun.y << ", " << gun.z;
        // Far above the head nothing is drawn.
        EXPECT_TRUE(IsBackground(PixelAt(xgVec3{0.0f, 8.0f, 0.0f, 1.0f})));
        // Hidden, the gun goes with the figure.
        zp->Kill();
        m_Stepper.Step();
        Frame();
        EXPECT_TRUE(IsBackground(PixelAt(gun))) << "after the fighter has gone";
        // The kind's banks go, to make room for the next kind's.
        for (int32_t id : {kind.ownBank, model}) CDataBank::Release("test", id);
        CJobQue::Flush();
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
    }
}

}  // namespace
