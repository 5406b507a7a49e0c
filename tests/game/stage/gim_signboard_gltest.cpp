// A lit signboard piece drawn in layer 4 under Mesa: with the sample bank
// 470 (the box figure, material 0's diffuse colour moved by the material
// motion from red at frame 0 through green at 90 to blue at 180) the
// piece's material frame changes the colour read back from the window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_stage.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_mgr.h"
#include "game/stage/gim_signboard.h"
#include "game/stage/gim_sign_panel.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_light.h"
#include "graphics/xg_light_set.h"
#include "graphics/xg_math.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/mxe_writer.h"

namespace {

class SignboardGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(GIM_SIGNBOARD_BANK));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
        // A white light on the piece's front, so that the diffuse colour shows.
        m_Light = new XgLight;
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const xgVec3 along{0.0f, 0.0f, 1.0f, 0.0f};
        xgLightSetDirectional(m_Light, &along, white);
    }
    void TearDown() override {
        delete m_Root;  // the sign, its pieces and the manager with it
        delete m_Time;
        if (m_Light) m_Light->Release();
        CCollShot::OnDestroy();
        CCollBody::Clear();
        CCollStage::ClearAll();
        RenderGLTest::TearDown();
    }

    // A form-0 sign (one lit piece) at the origin, loaded from a placement
    // file, stepped until its piece runs.
    CGimSignboardPiece* MakeLitPiece() {
        ToolMxeWriter w;
        ToolMxeBaseBlock base;
        base.active = 1;
        ToolMxeHideRecord hide;
        hide.slot = 1;
        hide.hideId = 1;
        w.AddEntity("CGimSignboard",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                     w.AddDefinition(ToolMxeSignboardRecordBytes(ToolMxeSignboardRecord{0, 10}))});
        const std::vector<uint8_t> bytes = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("sign.mxe", bytes.data(), bytes.size())) return nullptr;
        CGimSignboard* sign = nullptr;
        for (ApTask* child = loader->GetFirstChild(); child; child = child->GetNext())
            if ((sign = dynamic_cast<CGimSignboard*>(child)) != nullptr) break;
        if (!sign) return nullptr;
        testkit::FrameStepper stepper(&m_System);
        const bool running = stepper.StepUntil(
            [&] { return sign->GetStep() != 0 && sign->GetPiece(0) && sign->GetPiece(0)->GetStep() == 1; }, 5);
        return running ? sign->GetPiece(0) : nullptr;
    }

    // The piece's draw alone at the material frame, on a black window, with
    // layer 4's camera 40 in front of the piece.
    void DrawAt(CGimSignboardPiece* piece, float frame) {
        piece->SetMaterialFrame(frame);
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        XgLightSet* lights = xgEnvEditLights(CRenderLayerMgr::GetEnv(RENDER_LAYER_MAIN));
        ASSERT_NE(lights, nullptr);
        xgLightSetSetSlot(lights, 0, m_Light);
        piece->Draw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }
    static void LookAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + 40.0f);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 400.0f);
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    FixedFrameTime* m_Time = nullptr;
    XgLight* m_Light = nullptr;
};

TEST_F(SignboardGLTest, LitPieceColourFollowsItsMaterialFrame) {
    CGimSignboardPiece* piece = MakeLitPiece();
    ASSERT_NE(piece, nullptr);
    ASSERT_TRUE(piece->HasMaterial());
    DrawAt(piece, 0.0f);  // places the piece: its world matrix comes from the draw
    const xgMatrix* world = piece->GetMatrix();
    LookAt(xgVec3{world->m[12], world->m[13], world->m[14], 1.0f});
    // Red emission always; the white light adds the diffuse colour of the
    // frame: red at 0, green at 90, half green and half blue at 135.
    struct Case {
        float frame;
        int r, g, b;
    };
    for (const Case& c : {Case{0.0f, 255, 0, 0}, Case{45.0f, 255, 128, 0}, Case{90.0f, 255, 255, 0},
                          Case{135.0f, 255, 128, 128}, Case{0.0f, 255, 0, 0}}) {
        SCOPED_TRACE(c.frame);
        DrawAt(piece, c.frame);
        EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(c.r, c.g, c.b));
    }
}

}  // namespace
