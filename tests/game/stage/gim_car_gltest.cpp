// The vehicle body drawn in layer 4 under Mesa with the sample bank 316:
// the intact body (a box of the car's size) and the wreck (a box figure's
// boxes stacked on the car's middle) read back differently.
#include <gtest/gtest.h>

#include <vector>

#include "game/app_task_system.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/render/shadow_fit.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_car_body.h"
#include "game/stage/gim_mgr.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "graphics/xg_camera.h"
#include "tests/game/render/render_gl_fixture.h"
#include "tests/game/stage/stage_task_fixture.h"
#include "tests/support/frame_stepper.h"
#include "tools/mxe_writer.h"
#include "tools/sample_stage_banks.h"

namespace {

// Stands a real car up under a small task tree, steps it until its body runs, then draws only that
// body and reads single pixels. SetUp makes the root and manager that MakeBody needs, and LookAt
// must set the camera before PixelAt, which projects with the same camera.
class CarGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSampleBank(GIM_CAR_BANK));
        CCollShot::OnDestroy();
        CCollBody::Clear();
        // Play kind 1 means no story play, so the body is the plain one and not the bomb car or a
        // drive-in.
        GameState::SetByte(SHARED_PLAY_KIND, 1);
        PlayScene::Start(2);
        PlayScene::SetSubIndex(1);
        m_Time = new FixedFrameTime;
        m_Root = new ApTask(&m_System);
        m_Stepper.AddSystem(&m_System);
        ASSERT_NE(CGimMgr::Create(m_Root), nullptr);
    }
    void TearDown() override {
        // The tasks go before the collision worlds are cleared and while m_System, a member, still
        // exists. After a failed SetUp both pointers may still be null, which delete accepts.
        delete m_Root;  // the car and the manager
        delete m_Time;
        CCollShot::OnDestroy();
        CCollBody::Clear();
        RenderGLTest::TearDown();
    }

    // Writes a three-block car entity in memory, with slot 1 and the no-vehicle word 0, and loads
    // it. The body appears only after some frames, so up to five are stepped until it reaches step
    // 2. Returns null when the load fails or no body was made.
    CGimCarBody* MakeBody(int32_t hp) {
        ToolMxeWriter w;
        ToolMxeHideRecord hide;
        hide.slot = 1;
        const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(hide));
        const uint32_t b2 = w.AddDefinition(ToolMxeCarBlockBytes({hp, 0}));
        w.AddEntity("CGimCar", {b0, b1, b2});
        m_File = w.Bytes();
        CEntityLoader* loader = GameTaskCreate<CEntityLoader>(m_Root);
        if (!loader || !loader->LoadBytes("car.mxe", m_File.data(), m_File.size())) return nullptr;
        auto* car = dynamic_cast<CGimCar*>(loader->GetFirstChild());
        if (!car) return nullptr;
        for (int i = 0; i < 5 && !(car->GetVehicle() && car->GetVehicle()->GetStep() >= 2); ++i) Frame();
        return car->GetVehicle();
    }
    void Frame(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Hits are dropped after the step, so one delivered between two frames is still there
            // for the next step to act on.
            m_Stepper.Step();
            CCollShot::ResetHits();
            CCollBody::ResetHits();
        }
    }
    static void LookAt(const xgVec3& p, float distance) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        xgCameraSetPositionXYZ(camera, p.x, p.y, p.z + distance);
        xgCameraSetTargetXYZ(camera, p.x, p.y, p.z);
        xgCameraSetUpXYZ(camera, 0.0f, 1.0f, 0.0f);
        xgCameraSetNear(camera, 1.0f);
        xgCameraSetFar(camera, 100.0f);
    }
    std::vector<int> PixelAt(const xgVec3& p) {
        XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
        float proj[16], view[16], m[16];
        FitPerspective(proj, xgCameraGetFov(camera), xgCameraGetAspect(camera), xgCameraGetNear(camera),
                       xgCameraGetFar(camera));
        xgCameraGetViewMatrix(camera, view);
        FitMatMultiply(m, proj, view);
        // The result runs from -1 to 1 with y upwards, while the pixel row counts down: (0, 0)
        // gives the window's centre and y = 1 gives row 0.
        const SFitPoint n = FitTransform(m, {p.x, p.y, p.z, 1.0f});
        return Pixel(int((n.x + 1.0f) * 0.5f * kWidth), int((1.0f - n.y) * 0.5f * kHeight));
    }
    void DrawFrame(CGimCarBody* body) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        // Empties the layers of anything queued earlier, so the picture holds just this Draw on
        // black.
        CRenderLayerMgr::Clear(-1);
        body->Draw();
        CRenderLayerMgr::Render(-1);
        xgEnvResetAll();
    }

    CGameTaskSystem m_System;
    ApTask* m_Root = nullptr;
    testkit::FrameStepper m_Stepper;
    FixedFrameTime* m_Time = nullptr;
    std::vector<uint8_t> m_File;
};

// A shot of the damage on the target as the shot world delivers it.
bool Hit(CCollShotTarget* target, float damage) {
    // The zeroed shot names no fighter as shooter, so the rule that spares a car from its own
    // slot's last hit does not apply.
    SShotRecord shot{};
    shot.damage = damage;
    SCollHit hit{};
    hit.hit = 1;
    hit.part = hit.triangle = -1;
    hit.point = xgVec3{0.0f, 0.0f, 0.0f, 1.0f};
    return CCollShot::NotifyHit(target, &shot, &hit) == 1;
}

// The three channels are summed: 32 each gives 96 and counts as dark, 33 each gives 99 and counts
// as lit.
bool IsLit(const std::vector<int>& rgb) { return rgb[0] + rgb[1] + rgb[2] > 96; }

TEST_F(CarGLTest, AWreckedBodyLooksUnlikeAnIntactOne) {
    CGimCarBody* body = MakeBody(10);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->GetShotCollider(), nullptr);
    // Seen from in front: the intact body fills its front face, beside the
    // middle as well; the wreck leaves only its stack in the middle.
    const float front = kToolCarBodyMax[2];
    const xgVec3 beside{0.7f * kToolCarBodyMax[0], 4.0f, front, 1.0f}, middle{0.0f, 3.0f, 0.5f, 1.0f};
    // The eye stands 35 in front of the front face, within the near and far planes of 1 and 100.
    LookAt(xgVec3{0.0f, 5.0f, 0.0f, 1.0f}, front + 35.0f);
    DrawFrame(body);
    EXPECT_TRUE(IsLit(PixelAt(beside)));
    EXPECT_TRUE(IsLit(PixelAt(middle)));

    // Damage 10 takes all 10 HP, but the body acts on it only in the next frame.
    ASSERT_TRUE(Hit(body->GetShotCollider(), 10.0f));
    Frame();
    ASSERT_EQ(body->IsDestroyed(), 1);
    Frame(2);
    DrawFrame(body);
    EXPECT_FALSE(IsLit(PixelAt(beside)));
    // Shows that the wreck was drawn at all; an empty picture would pass the check beside it.
    EXPECT_TRUE(IsLit(PixelAt(middle)));
}

}  // namespace
