// The screen ray through real cameras: the camera-space point for the
// screen modes and field-of-view scales, the viewing direction at the
// centre of a moved and turned camera, the screen projection's inverse, and
// the two argument orders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/util/game_math.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "tests/support/graphics_session.h"

namespace {

class ScreenRayTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_View.Ok());
        m_Camera = m_View.Camera();
    }
    // At the origin: the world point is the camera-space point.
    testkit::OriginCameraSession m_View;
    XgCamera* m_Camera = nullptr;
};

constexpr int32_t kMode640 = 1;
constexpr int32_t kMode1280x768 = 7;

TEST_F(ScreenRayTest, CameraSpacePointsByModeScaleAndFieldOfView) {
    struct Case {
        const char* name;
        int32_t mode;
        float scale;
        int32_t fov;
        float x, y;
        float ex, ey;  // camera space before the depth
        float scaleZ;  // z = -scaleZ / t
    };
    const Case cases[] = {
        {"centre 640", kMode640, 1.0f, 12000, 320, 240, 0, 0, 1.0f},
        {"top-left 640", kMode640, 1.0f, 12000, 0, 0, -4.0f / 3.0f, 1.0f, 1.0f},
        {"bottom-right 640", kMode640, 1.0f, 12000, 640, 480, 4.0f / 3.0f, -1.0f, 1.0f},
        {"top-left 1280x768", kMode1280x768, 0.8f, 12000, 0, 0, -1.0666667f, 0.64f, 0.8f},
        {"centre 1280x768", kMode1280x768, 0.8f, 12000, 640, 384, 0, 0, 0.8f},
        {"odd angle halves down", kMode640, 1.0f, 16385, 320, 240, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSetScreenMode(c.mode);
        xggldFovScaleSet(c.scale);
        xgCameraSetFov(m_Camera, c.fov);
        const float t = xgTan(c.fov >> 1);
        xgVec3 point{}, direction{};
        ASSERT_EQ(ScreenToRay(&direction, &point, c.x, c.y, m_Camera), 1);
        EXPECT_NEAR(point.x, c.ex, 1e-5f);
        EXPECT_NEAR(point.y, c.ey, 1e-5f);
        EXPECT_NEAR(point.z, -c.scaleZ / t, 1e-5f);
        EXPECT_EQ(point.w, 1.0f);
        // The direction runs from the eye (the origin) through the point.
        const float length = std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
        EXPECT_NEAR(direction.x, point.x / length, 1e-6f);
        EXPECT_NEAR(direction.y, point.y / length, 1e-6f);
        EXPECT_NEAR(direction.z, point.z / length, 1e-6f);
        EXPECT_EQ(direction.w, 1.0f);
    }
    // 16385 halves to 8192, an eighth of a turn: the point lies at depth 1.
    EXPECT_NEAR(xgTan(16385 >> 1), 1.0f, 1e-6f);
}

TEST_F(ScreenRayTest, CentreOfAMovedAndTurnedCameraLooksAlongItsView) {
    AppSetScreenMode(kMode640);
    xggldFovScaleSet(1.0f);
    const xgVec3 eyes[] = {{3, 1, -2, 1}, {-10, 4, 7, 1}, {0.5f, -3, 20, 1}};
    const xgVec3 targets[] = {{4, -1, 9, 1}, {0, 0, 0, 1}, {-6, -3, 15, 1}};
    for (int i = 0; i < 3; ++i) {
        XgCamera* camera = new XgCamera(&eyes[i], &targets[i], 0);
        xgVec3 point{}, direction{};
        ScreenToRay(&direction, &point, 320.0f, 240.0f, camera);
        xgVec3 view{targets[i].x - eyes[i].x, targets[i].y - eyes[i].y, targets[i].z - eyes[i].z, 1};
        const float length = std::sqrt(view.x * view.x + view.y * view.y + view.z * view.z);
        EXPECT_NEAR(direction.x, view.x / length, 2e-5f) << i;
        EXPECT_NEAR(direction.y, view.y / length, 2e-5f) << i;
        EXPECT_NEAR(direction.z, view.z / length, 2e-5f) << i;
        // The point lies 1 / t in front of the eye.
        const float t = xgTan(xgCameraGetFov(camera) >> 1);
        camera->Release();
        const float dx = point.x - eyes[i].x, dy = point.y - eyes[i].y, dz = point.z - eyes[i].z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f / t, 1e-4f) << i;
    }
}

TEST_F(ScreenRayTest, ProjectingAPointOnTheRayGivesThePixelBack) {
    // On a 4:3 screen with scale 1 the ray inverts the game's projection.
    AppSetScreenMode(kMode640);
    xggldFovScaleSet(1.0f);
    const xgVec3 eye{2, 3, 4, 1};
    const xgVec3 target{-5, 1, -8, 1};
    XgCamera* camera = new XgCamera(&eye, &target, 0);
    const float pixels[][2] = {{100.5f, 50.5f}, {600.5f, 400.5f}, {320.5f, 10.5f}, {5.5f, 470.5f}};
    for (const auto& px : pixels) {
        xgVec3 point{}, direction{};
        ScreenToRay(&direction, &point, px[0], px[1], camera);
        const float far[3] = {eye.x + direction.x * 40, eye.y + direction.y * 40, eye.z + direction.z * 40};
        int32_t x = -1, y = -1;
        EXPECT_EQ(AppProjectToScreen(&x, &y, camera, far), 1);
        EXPECT_EQ(x, int32_t(px[0]));
        EXPECT_EQ(y, int32_t(px[1]));
    }
    camera->Release();
}

TEST_F(ScreenRayTest, RepeatsBitForBitInEitherArgumentOrder) {
    AppSetScreenMode(kMode1280x768);
    xggldFovScaleSet(0.8f);
    const xgVec3 eye{1, 2, 3, 1};
    const xgVec3 target{7, -2, -4, 1};
    XgCamera* camera = new XgCamera(&eye, &target, 0);
    xgVec3 p1{}, d1{}, p2{}, d2{}, p3{}, d3{};
    ScreenToRay(&d1, &p1, 123.25f, 456.75f, camera);
    ScreenToRay(&d2, &p2, 123.25f, 456.75f, camera);
    EXPECT_EQ(ScreenPointToRay(&p3, &d3, 123.25f, 456.75f, camera), 1);
    camera->Release();
    EXPECT_EQ(std::memcmp(&p1, &p2, sizeof(p1)), 0);
    EXPECT_EQ(std::memcmp(&d1, &d2, sizeof(d1)), 0);
    EXPECT_EQ(std::memcmp(&p1, &p3, sizeof(p1)), 0);
    EXPECT_EQ(std::memcmp(&d1, &d3, sizeof(d1)), 0);
}

}  // namespace
