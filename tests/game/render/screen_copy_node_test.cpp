// The screen-copy node's depth modes and copy rectangle, without GL.
#include "game/render/screen_copy_node.h"

#include <gtest/gtest.h>

#include "graphics/scn_scene.h"

namespace {

TEST(ScreenCopyNodeTest, DepthModesPickThePassAndDepth) {
    ScnCamera camera;
    // The eye sits 10 units from the target, so an expected 10.01 or 9.99 is that distance moved
    // by 0.01.
    camera.SetEye(0.0f, 0.0f, 10.0f);
    camera.SetTarget(0.0f, 0.0f, 0.0f);
    struct Case {
        int32_t mode;
        float depth;
        uint8_t pass;
        float alpha;
    } cases[] = {{0, 10.01f, 8, 0.99f}, {1, 9.99f, 8, 0.99f}, {4, 0.01f, 8, 0.99f},    {6, 12.5f, 8, 0.99f},
                 {2, 9.99f, 4, 1.0f},   {3, 10.01f, 4, 1.0f}, {5, 999999.0f, 4, 1.0f}, {7, 12.5f, 4, 1.0f}};
    for (const Case& c : cases) {
        ScnScreenCopyNode node;
        node.m_DepthMode = c.mode;
        // Set for every mode, but it shows only in modes 6 and 7, as 10 + 2.5 = 12.5.
        node.m_DepthOffset = 2.5f;
        EXPECT_NEAR(node.GetViewDepth(&camera), c.depth, 1e-3f) << c.mode;
        // Read after GetViewDepth, because that call is what makes the pass and alpha follow the
        // mode.
        EXPECT_EQ(node.m_PassMode, c.pass) << c.mode;
        EXPECT_FLOAT_EQ(node.m_Color[3], c.alpha) << c.mode;
    }
    ScnScreenCopyNode other;
    // A mode outside the table's 0 to 7 gives the plain distance and pass 8.
    other.m_DepthMode = 9;
    EXPECT_NEAR(other.GetCameraDistance(&camera), 10.0f, 1e-3f);
    EXPECT_EQ(other.m_PassMode, 8);
    EXPECT_EQ(other.GetViewDepth(nullptr), 0.0f);
    EXPECT_EQ(other.Attach(nullptr), 0);
}

TEST(ScreenCopyNodeTest, RectanglesAreClippedToTheBuffer) {
    struct Case {
        float x, y, w, h;
        bool copies;
        // Position and size, not two corners: x -20 with width 100 keeps 80, and x 600 keeps 640 -
        // 600 = 40.
        int32_t r[4];
    } cases[] = {
        {-20, 0, 100, 10, true, {0, 0, 80, 10}},
        {600, 0, 100, 10, true, {600, 0, 40, 10}},
        {10, -5, 10, 4, false, {}},
        {700, 0, 10, 10, false, {}},
        {0, 0, 640, 480, true, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        int32_t r[4] = {};
        EXPECT_EQ(ScnScreenCopyNode::Clip(c.x, c.y, c.w, c.h, 640, 480, r), c.copies) << c.x;
        // Rejected rows give no expected rectangle, so only the return value is checked.
        if (c.copies)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(r[i], c.r[i]) << c.x << " " << i;
    }
}

}  // namespace
