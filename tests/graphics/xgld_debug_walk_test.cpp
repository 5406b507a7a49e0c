// The node-tree debug walks through recorded GL calls: which volumes are
// drawn in which colours for the option words, hidden subtrees, the bounding
// sphere only, and the motion and pose walks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "graphics/xgld_debug_walk.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

class XggldDebugWalkTest : public testing::Test {
protected:
    void SetUp() override {
        xggldBuildSphereLines();
        m_Recorder.RecordAll();
        // Every glColor4fv colour, read while the call runs.
        m_Recorder.OnCall([this](const testkit::GLCall& call) {
            if (call.name != "glColor4fv" || call.pointers.empty()) return;
            const float* c = static_cast<const float*>(call.pointers[0]);
            m_Colours.push_back({c[0], c[1], c[2], c[3]});
        });
        ASSERT_TRUE(m_File.Load(XggldWriteModelFile(XggldMakeBoxFigure(6))));
        xggldMatrixStackInit(&m_Stack, m_Buffer.data(), 31);
        float p[16];
        xggldMatPerspective(p, 16384, 1.0f, 0.1f, 100.0f);
        xggldSetProjection(p, 0);
        xggldSetClipRange(0.1f, 100.0f);
        xggldMatTranslation(m_Base, 0, 0, -20);
    }
    XggldNode* Nodes() { return m_File.Model()->nodes.Get(); }
    size_t CountOf(const float* colour) const {
        size_t n = 0;
        for (const auto& c : m_Colours) n += std::memcmp(c.data(), colour, 16) == 0;
        return n;
    }
    size_t Runs() const { return m_Recorder.Count("glDrawArrays"); }

    testkit::GLRecorder m_Recorder;
    std::vector<std::array<float, 4>> m_Colours;
    XggldLoadedFile m_File;
    std::vector<float> m_Buffer = std::vector<float>(32 * 16);
    xggldMatrixStack m_Stack{};
    float m_Base[16];
};

TEST_F(XggldDebugWalkTest, AHiddenSubtreeDrawsMagentaOnlyWithTheRejectedBit) {
    // Node 3 (an arm) and its descendants 4 and 5 hidden by flag 0x20.
    Nodes()[3].flags |= 0x20;
    const float* magenta = xggldGetDebugColor(0x200, 1);
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x200);
    EXPECT_EQ(CountOf(magenta), 0u);
    EXPECT_EQ(Runs(), 3u);  // the other three nodes, all in view
    m_Colours.clear();
    m_Recorder.Clear();
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x10200);
    EXPECT_EQ(CountOf(magenta), 3u);
    EXPECT_EQ(Runs(), 6u);
    EXPECT_EQ(m_Stack.depth, 0u);  // every push popped
}

TEST_F(XggldDebugWalkTest, OptionWords) {
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0);
    EXPECT_EQ(Runs(), 0u);
    // Exactly 0x100: the model's sphere only, in its colour.
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x100);
    EXPECT_EQ(Runs(), 1u);
    EXPECT_EQ(CountOf(xggldGetDebugColor(0x100, 0)), 1u);
    ASSERT_EQ(m_Recorder.CallsOf("glDrawArrays")[0].args[2], 120.0);  // the sphere table
    // With 0x200: the sphere at node 0 and every node's volume.
    m_Recorder.Clear();
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x300);
    EXPECT_EQ(Runs(), 7u);
    // Boxes for box-flagged nodes, unless spheres only.
    Nodes()[1].flags |= 0x200000;
    m_Recorder.Clear();
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x200);
    size_t boxes = 0;
    for (const auto& c : m_Recorder.CallsOf("glDrawArrays")) boxes += c.args[2] == 24.0;
    EXPECT_EQ(boxes, 1u);
    m_Recorder.Clear();
    xggldDebugDrawRest(m_File.Model(), m_Base, &m_Stack, 0x8200);
    boxes = 0;
    for (const auto& c : m_Recorder.CallsOf("glDrawArrays")) boxes += c.args[2] == 24.0;
    EXPECT_EQ(boxes, 0u);
}

TEST_F(XggldDebugWalkTest, VolumesOutsideTheViewAreRejected) {
    for (uint32_t i = 0; i < 6; ++i) Nodes()[i].boundRadius = 1.0f;
    float away[16];
    xggldMatTranslation(away, 200, 0, -20);  // far to the side of the view
    xggldDebugDrawRest(m_File.Model(), away, &m_Stack, 0x200);
    EXPECT_EQ(Runs(), 0u);
    xggldDebugDrawRest(m_File.Model(), away, &m_Stack, 0x10200);
    EXPECT_EQ(Runs(), 6u);
    // Outside (16) becomes 17: colour index 2.
    EXPECT_EQ(CountOf(xggldGetDebugColor(0x200, 2)), 6u);
}

TEST_F(XggldDebugWalkTest, MotionAndPoseWalks) {
    XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion(6)));
    xggldDebugDrawMotion(m_File.Model(), motion.Motion(), 30.0f, m_Base, &m_Stack, 0x200);
    EXPECT_EQ(Runs(), 6u);
    // No node channels: nothing.
    m_Recorder.Clear();
    XggldMotionData empty = *motion.Motion();
    empty.channelCount = 0;
    xggldDebugDrawMotion(m_File.Model(), &empty, 30.0f, m_Base, &m_Stack, 0x200);
    EXPECT_EQ(Runs(), 0u);
    // A pose of rest entries draws every node.
    std::vector<XggldPoseEntry> pose(6);
    for (auto& e : pose) {
        e = XggldPoseEntry{};
        e.rotate[3] = 1.0f;
        e.scale[0] = e.scale[1] = e.scale[2] = 1.0f;
    }
    m_Recorder.Clear();
    xggldDebugDrawPose(m_File.Model(), pose.data(), m_Base, &m_Stack, 0x200);
    EXPECT_EQ(Runs(), 6u);
    EXPECT_EQ(m_Stack.depth, 0u);
}

}  // namespace
