/*
 * Checks the camera manager's table of slots 0 to 16, with cameras 0 to 2 and one screen in each,
 * and how a slot is bound to a drawing environment. It also checks the mirror, which on each
 * Update derives the camera of slot 3 from that of slot 4. The fixture creates the object manager
 * first if there is none, then the cameras; the mirror is created by the test that needs it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/render/camera_mgr.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_env.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_screen.h"

namespace {

class CameraMgrTest : public testing::Test {
protected:
    void SetUp() override {
        // An object manager that already exists is used as it is. The flag makes TearDown destroy
        // only one that was made here.
        if (!xgGetObjectManager()) {
            ASSERT_EQ(xgCreateObjectManager(nullptr), 1);
            m_OwnManager = true;
        }
        CCameraMgr::Create();
    }
    void TearDown() override {
        // The mirror writes to the manager's cameras, so it goes first, and the object manager
        // goes last.
        CLayer3Camera::Destroy();
        CCameraMgr::Destroy();
        if (m_OwnManager) {
            for (int i = 0; i < 3; ++i) xgObjectManagerFrame();
            xgObjectManagerDestroy();
        }
    }
    bool m_OwnManager = false;
};

void ExpectVec(const xgVec3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(CameraMgrTest, DefaultsAndSlots) {
    XgCamera* camera = CCameraMgr::GetCamera(4);
    ASSERT_NE(camera, nullptr);
    xgVec3 eye{}, up{};
    xgCameraGetPosition(camera, &eye);
    xgCameraGetUp(camera, &up);
    ExpectVec(eye, 0.0f, 1.0f, 10.0f);
    EXPECT_GT(up.y, 0.99f);  // read back square to the view direction
    EXPECT_EQ(xgCameraGetFov(camera), 6007);
    EXPECT_FLOAT_EQ(xgCameraGetNear(camera), 1.0f);
    EXPECT_FLOAT_EQ(xgCameraGetFar(camera), 5000.0f);

    struct Case {
        int32_t slot, n;
        bool found;
    };
    // Each index is tested at its last good value and just outside its range, so a wrong slot or
    // camera number must give null and not a neighbour's camera.
    const Case cases[] = {{0, 0, true},  {16, 2, true},  {17, 0, false}, {-1, 0, false},
                          {4, 3, false}, {4, -1, false}, {4, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << "/" << c.n);
        EXPECT_EQ(CCameraMgr::GetCameraN(c.slot, c.n) != nullptr, c.found);
    }
    EXPECT_NE(CCameraMgr::GetCameraN(4, 1), CCameraMgr::GetCamera(4));
    EXPECT_EQ(CCameraMgr::GetScreen(17), nullptr);
}

TEST_F(CameraMgrTest, BindRefusesBadSlots) {
    XgEnv env(4);
    EXPECT_EQ(CCameraMgr::Bind(&env, 17), 0);
    // A refused bind leaves the environment as it was.
    EXPECT_EQ(env.camera, nullptr);
    EXPECT_EQ(CCameraMgr::Bind(nullptr, 3), 0);
    EXPECT_EQ(CCameraMgr::BindN(&env, 3, 5), 0);
    EXPECT_EQ(CCameraMgr::BindN(&env, 3, 2), 1);
    EXPECT_EQ(env.camera, CCameraMgr::GetCameraN(3, 2));
    // The camera depends on both numbers, but the screen belongs to the slot alone.
    EXPECT_EQ(env.screen, CCameraMgr::GetScreen(3));
    env.camera = nullptr;
    env.screen = nullptr;
}

TEST_F(CameraMgrTest, MirrorReflectsTheMainCameraInTheGround) {
    XgCamera* main = CCameraMgr::GetCamera(4);
    xgCameraSetPositionXYZ(main, 0.0f, 5.0f, 10.0f);
    xgCameraSetTargetXYZ(main, 0.0f, 1.0f, 0.0f);
    xgCameraSetUpXYZ(main, 0.0f, 1.0f, 0.0f);
    xgCameraSetFov(main, 9000);
    CLayer3Camera::Update();  // no mirror yet: nothing
    XgCamera* mirror = CCameraMgr::GetCamera(3);
    EXPECT_EQ(xgCameraGetFov(mirror), 6007);

    ASSERT_EQ(CLayer3Camera::Create(), 1);
    // The ground is the plane y = 0, so reflection only changes the sign of y: the eye (0, 5, 10)
    // becomes (0, -5, 10), the target (0, 1, 0) becomes (0, -1, 0), and up points down. The field
    // of view is copied unchanged.
    CLayer3Camera::Update();
    xgVec3 eye{}, target{}, up{};
    xgCameraGetPosition(mirror, &eye);
    xgCameraGetTarget(mirror, &target);
    xgCameraGetUp(mirror, &up);
    ExpectVec(eye, 0.0f, -5.0f, 10.0f);
    ExpectVec(target, 0.0f, -1.0f, 0.0f);
    ExpectVec(up, 0.0f, -1.0f, 0.0f);
    EXPECT_EQ(xgCameraGetFov(mirror), 9000);
    float x0, y0, x1, y1;
    xgScreenGetViewport(CCameraMgr::GetScreen(3), &x0, &y0, &x1, &y1);
    EXPECT_EQ(x1, 800.0f);
    EXPECT_EQ(y1, 480.0f);
}

}  // namespace
