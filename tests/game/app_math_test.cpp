#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/ko_heap.h"
#include "game/app_math.h"
#include "game/app_screen.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "graphics/xg_system.h"

namespace {

constexpr float kAngleStep = 0.0055f;  // one 16-bit angle unit in degrees, rounded up

TEST(AppMathTest, AngleBetweenVectors) {
    const float x[3] = {2, 0, 0};
    const float minusX[3] = {-5, 0, 0};
    const float y[3] = {0, 3, 0};
    const float diagonal[3] = {1, 1, 0};
    EXPECT_NEAR(AppVecAngleDeg(x, x), 0.0f, kAngleStep);
    EXPECT_NEAR(AppVecAngleDeg(x, minusX), 180.0f, kAngleStep);
    EXPECT_NEAR(AppVecAngleDeg(x, y), 90.0f, kAngleStep);
    EXPECT_NEAR(AppVecAngleDeg(diagonal, y), 45.0f, kAngleStep);
    // The cosine of (1, 1, 1) with itself rounds above 1 and is clamped.
    const float ones[3] = {1, 1, 1};
    EXPECT_EQ(AppVecAngleDeg(ones, ones), 0.0f);
    const float minusOnes[3] = {-1, -1, -1};
    EXPECT_NEAR(AppVecAngleDeg(ones, minusOnes), 180.0f, kAngleStep);
}

TEST(AppMathTest, AngleWithAVectorWithoutDirectionIsZero) {
    const float zero[3] = {0, 0, 0};
    const float x[3] = {1, 0, 0};
    const float inf = std::numeric_limits<float>::infinity();
    const float huge[3] = {inf, 0, 0};
    EXPECT_EQ(AppVecAngleDeg(zero, x), 0.0f);
    EXPECT_EQ(AppVecAngleDeg(x, zero), 0.0f);
    EXPECT_EQ(AppVecAngleDeg(huge, x), 0.0f);
}

TEST(AppMathTest, Distance) {
    const float a[3] = {1, 2, 3};
    const float b[3] = {4, 6, 3};
    EXPECT_FLOAT_EQ(AppVecDistance(a, b), 5.0f);
    EXPECT_FLOAT_EQ(AppVecDistance(b, a), 5.0f);
    EXPECT_FLOAT_EQ(AppVecDistance(a, a), 0.0f);
}

TEST(AppMathTest, SegmentsCrossingStrictly) {
    struct Case {
        float p1[2], p2[2], q1[2], q2[2];
        int crosses;
        float x, y;
    };
    const Case cases[] = {
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 1, 2, 2},    // an X
        {{0, 0}, {10, 0}, {3, -1}, {3, 3}, 1, 3, 0},  // off-centre
        {{0, 0}, {4, 4}, {4, 4}, {8, 0}, 0, 0, 0},    // meet at an end point
        {{0, 0}, {4, 0}, {2, 0}, {2, 5}, 0, 0, 0},    // an end point on the other segment
        {{0, 0}, {4, 0}, {1, 0}, {6, 0}, 0, 0, 0},    // collinear, overlapping
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, 0, 0, 0},    // parallel
        {{0, 0}, {1, 1}, {3, 0}, {3, 5}, 0, 0, 0},    // lines cross beyond the segments
    };
    for (const Case& c : cases) {
        float out[2] = {-99, -99};
        EXPECT_EQ(AppSegmentIntersect(out, c.p1, c.p2, c.q1, c.q2), c.crosses);
        if (c.crosses) {
            EXPECT_FLOAT_EQ(out[0], c.x);
            EXPECT_FLOAT_EQ(out[1], c.y);
        } else {
            EXPECT_EQ(out[0], -99);  // untouched
            EXPECT_EQ(out[1], -99);
        }
    }
}

TEST(AppMathTest, DebugTextRefusesANullFormat) {
    EXPECT_EQ(AppDrawDebugText(0, 8, 8, nullptr), 0);
    EXPECT_EQ(AppDrawDebugText(0, 8, 8, "%d", 1), 1);
    EXPECT_EQ(AppDrawDebugTextCentered(1, 8, 8, nullptr), 0);
    EXPECT_EQ(AppDrawDebugTextCentered(1, 8, 8, "%s", "x"), 1);
    EXPECT_EQ(AppNullCallback(), 0);
    // A null heap draws nothing; a real one reads its statistics.
    AppPrintHeapInfo(nullptr, 1, 1, "none");
    void* area = KoHeapSysAlloc(4096, 64, 0);  // heap areas live in the low region
    ASSERT_NE(area, nullptr);
    {
        KoHeap heap(area, 4096, 32);
        AppPrintHeapInfo(&heap, 1, 1, "heap");
        AppPrintHeapInfo(&heap, 1, 1, nullptr);
    }
    KoHeapSysFree(area, 0);
}

}  // namespace

namespace {

// The graphics system for a camera handle.
class AppProjectTest : public testing::Test {
protected:
    void SetUp() override {
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = 64 * 1024;
        config.textureHeapSize = 1024;  // the texture system needs a heap on area C
        config.frameAreaSize = 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, m_Block), 1);
        m_Mode = AppGetScreenMode();
        AppSetScreenMode(1);  // 640 x 480
        const xgVec3 eye{0.0f, 0.0f, 0.0f, 1.0f};
        const xgVec3 target{0.0f, 0.0f, 10.0f, 1.0f};
        m_Camera = new XgCamera(&eye, &target, 0);
    }
    void TearDown() override {
        AppSetScreenMode(m_Mode);
        AppTakeScreenModeChange();
        m_Camera->Release();
        xgEndFrame();
        xgTermSystem();
        KoHeapFree(m_Block, 0);
    }

    void* m_Block = nullptr;
    int32_t m_Mode = 0;
    XgCamera* m_Camera = nullptr;
};

TEST_F(AppProjectTest, PointsOnTheAxisAndBehindTheCamera) {
    int32_t x = -1, y = -1;
    const float ahead[3] = {0.0f, 0.0f, 25.0f};
    ASSERT_EQ(AppProjectToScreen(&x, &y, m_Camera, ahead), 1);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    const float behind[3] = {0.0f, 0.0f, -5.0f};
    EXPECT_EQ(AppProjectToScreen(&x, &y, m_Camera, behind), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Up in the world is up on the screen; the image is 480 high for 640
    // wide, so at the half-angle's tangent t a point at height t x depth
    // lands on the top row.
    const float t = xgTan(xgCameraGetFov(m_Camera) / 2);
    const float top[3] = {0.0f, t * 10.0f, 10.0f};
    ASSERT_EQ(AppProjectToScreen(&x, &y, m_Camera, top), 1);
    EXPECT_EQ(x, 320);
    EXPECT_NEAR(y, 0, 1);

    // Too close to the camera's plane, and out of the integer range.
    const float grazing[3] = {1.0f, 0.0f, 0.005f};
    EXPECT_EQ(AppProjectToScreen(&x, &y, m_Camera, grazing), 0);
    const float wide[3] = {1e30f, 0.0f, 0.02f};
    EXPECT_EQ(AppProjectToScreen(&x, &y, m_Camera, wide), 0);
}

}  // namespace
