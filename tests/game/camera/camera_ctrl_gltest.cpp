// Camera controllers under the test's own Xvfb: the camera a controller's
// work leaves in layer 4 is the one the layer renders with (a box at the
// controller's target point reads back at the screen centre), and after the
// controller's MainAfter layer 5's camera of the view is a copy of layer 4's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "game/camera/camera_ctrl.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_debug_shapes.h"
#include "graphics/xg_handle.h"
#include "tests/support/stage_driver.h"
#include "tests/game/render/render_gl_fixture.h"

namespace {

constexpr uint32_t kBoxColor = 0xFFFF0000u;  // opaque red

xgVec3 V(float x, float y, float z) { return xgVec3{x, y, z, 1.0f}; }

class CameraCtrlGLTest : public RenderGLTest {
protected:
    void SetUp() override {
        RenderGLTest::SetUp();
        if (HasFatalFailure()) return;
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        m_Driver = std::make_unique<testkit::StageDriver>();
    }
    void TearDown() override {
        m_Driver.reset();
        xgEnvResetAll();
        if (m_OwnManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
        RenderGLTest::TearDown();
    }

    // View 0 glides to the eye and target through the look-at work until it
    // has arrived; the frames it took, or -1 when it never arrives.
    int LookAt(const xgVec3& eye, const xgVec3& target) {
        CCameraCtrl* ctrl = m_Driver->View(0);
        ctrl->SetOverride(&eye, &target);
        ctrl->RequestWork(20, 0, 0);
        for (int frame = 1; frame <= 120; ++frame) {
            m_Driver->Step();
            if (ctrl->GetWork20Value()) return frame;
        }
        return -1;
    }

    // A small solid box around the point, alone in layer 4, rendered onto the
    // cleared window.
    static void DrawBoxAt(const xgVec3& p) {
        ClearWindow(0.0f, 0.0f, 0.0f);
        CRenderLayerMgr::Clear(-1);
        CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
        XgBoxRecord box;
        box.min = V(p.x - 0.5f, p.y - 0.5f, p.z - 0.5f);
        box.max = V(p.x + 0.5f, p.y + 0.5f, p.z + 0.5f);
        box.color = kBoxColor;
        ASSERT_EQ(xgDrawSolidBoxRecord(&box, 0), 1);
        CRenderLayerMgr::Render(RENDER_LAYER_MAIN);
    }

    static void ExpectSameCamera(XgCamera* a, XgCamera* b) {
        xgVec3 va, vb;
        xgCameraGetPosition(a, &va);
        xgCameraGetPosition(b, &vb);
        EXPECT_EQ(std::vector<float>({va.x, va.y, va.z}), std::vector<float>({vb.x, vb.y, vb.z})) << "eye";
        xgCameraGetTarget(a, &va);
        xgCameraGetTarget(b, &vb);
        EXPECT_EQ(std::vector<float>({va.x, va.y, va.z}), std::vector<float>({vb.x, vb.y, vb.z})) << "target";
        xgCameraGetUp(a, &va);
        xgCameraGetUp(b, &vb);
        EXPECT_EQ(std::vector<float>({va.x, va.y, va.z}), std::vector<float>({vb.x, vb.y, vb.z})) << "up";
        EXPECT_EQ(xgCameraGetFov(a), xgCameraGetFov(b));
        EXPECT_EQ(xgCameraGetAspect(a), xgCameraGetAspect(b));
        EXPECT_EQ(xgCameraGetNear(a), xgCameraGetNear(b));
        EXPECT_EQ(xgCameraGetFar(a), xgCameraGetFar(b));
    }

    std::unique_ptr<testkit::StageDriver> m_Driver;
    bool m_OwnManager = false;
};

TEST_F(CameraCtrlGLTest, ABoxAtTheTargetPointReadsBackAtTheScreenCentre) {
    m_Driver->AddCameraViews(1);
    CCameraCtrl* ctrl = m_Driver->View(0);
    ASSERT_NE(ctrl, nullptr);
    XgCamera* camera = CCameraMgr::GetCameraN(RENDER_LAYER_MAIN, 0);
    ASSERT_EQ(ctrl->GetCamera(), camera);
    const struct {
        xgVec3 eye, target;
    } cases[] = {
        {V(0, 6, 20), V(0, 2, 0)}, {V(-12, 3, 8), V(9, 5, -14)}, {V(4, 30, 4), V(-6, 1, -3)},  // steeply down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target.x << " " << c.target.y << " " << c.target.z);
        ASSERT_GT(LookAt(c.eye, c.target), 1) << "the work glides over frames";
        // The point the controller's work left the camera looking at.
        xgVec3 target;
        xgCameraGetTarget(camera, &target);
        EXPECT_NEAR(target.x, c.target.x, 0.01f);
        EXPECT_NEAR(target.y, c.target.y, 0.01f);
        EXPECT_NEAR(target.z, c.target.z, 0.01f);
        DrawBoxAt(target);
        EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(255, 0, 0));
        // Away from the centre only the background: the box sits there alone.
        EXPECT_THAT(Pixel(4, 4), NearColor(0, 0, 0));
        EXPECT_THAT(Pixel(kWidth - 5, kHeight - 5), NearColor(0, 0, 0));
        // A box off the target point misses the centre.
        DrawBoxAt(V(target.x + 40.0f, target.y + 40.0f, target.z));
        EXPECT_THAT(Pixel(kWidth / 2, kHeight / 2), NearColor(0, 0, 0));
    }
}

TEST_F(CameraCtrlGLTest, AfterMainAfterLayerFivesCameraEqualsLayerFours) {
    m_Driver->AddCameraViews(2);
    ASSERT_NE(m_Driver->View(1), nullptr);
    ASSERT_GT(LookAt(V(-12, 3, 8), V(9, 5, -14)), 1);
    for (int32_t view : {0, 1}) {
        SCOPED_TRACE(view);
        XgCamera* layer4 = CCameraMgr::GetCameraN(RENDER_LAYER_MAIN, view);
        XgCamera* layer5 = CCameraMgr::GetCameraN(RENDER_LAYER_MAIN + 1, view);
        ASSERT_NE(layer4, nullptr);
        ASSERT_NE(layer5, nullptr);
        // Layer 5's camera set apart, then the controller's MainAfter alone.
        xgCameraSetPositionXYZ(layer5, 1.0f, 2.0f, 3.0f);
        xgCameraSetTargetXYZ(layer5, 0.0f, 0.0f, -50.0f);
        xgCameraSetUpXYZ(layer5, 1.0f, 0.0f, 0.0f);
        xgCameraSetFov(layer5, 1000);
        xgCameraSetAspect(layer5, 0.5f);
        xgCameraSetNear(layer5, 7.0f);
        xgCameraSetFar(layer5, 70.0f);
        m_Driver->View(view)->MainAfter();
        ExpectSameCamera(layer5, layer4);
    }
    // Every frame of the task system does the same after the works have
    // moved layer 4's camera.
    CCameraCtrl* ctrl = m_Driver->View(0);
    const xgVec3 eye = V(5, 9, 25), target = V(-3, 1, 0);
    ctrl->SetOverride(&eye, &target);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        xgVec3 before, after;
        xgCameraGetPosition(CCameraMgr::GetCameraN(RENDER_LAYER_MAIN, 0), &before);
        m_Driver->Step();
        xgCameraGetPosition(CCameraMgr::GetCameraN(RENDER_LAYER_MAIN, 0), &after);
        EXPECT_NE(before.x, after.x) << "the look-at work moved the camera";
        for (int32_t view : {0, 1}) {
            ExpectSameCamera(CCameraMgr::GetCameraN(RENDER_LAYER_MAIN + 1, view),
                             CCameraMgr::GetCameraN(RENDER_LAYER_MAIN, view));
        }
    }
}

}  // namespace
