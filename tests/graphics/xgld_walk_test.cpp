// Node-tree walks: palettes against the index-order computations, node
// flags through the culling step, joint chains, and the rest node flags.
#include "graphics/xgld_walk.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"

namespace {

// Describes one node by its index in the list: parent is the index of an earlier node or -1 for
// the root, and angles in r are in 1/65536 of a turn. length is only needed by joint chains and is
// stored in the first box half extent.
struct NodeSpec {
    uint32_t flags;
    int parent;
    float t[3];
    int32_t r[3];
    float length = 0;
};

// Turns the specs into nodes in list order, so a node's position in the list is also its index in
// palettes and flag arrays: node 3 has its matrix at element 48.
XggldModelWriter ModelOf(const std::vector<NodeSpec>& specs) {
    XggldModelWriter writer;
    for (size_t i = 0; i < specs.size(); ++i) {
        XggldNode node = XggldModelWriter::MakeNode(specs[i].flags, specs[i].parent, specs[i].t, specs[i].r, nullptr,
                                                    static_cast<int>(i));
        node.boxHalf[0] = specs[i].length;
        // Non-zero, as a sphere with radius zero would give the culling step nothing to test.
        node.boundRadius = 0.25f;
        writer.AddNode(node);
    }
    writer.LinkNodes();
    return writer;
}

struct Loaded {
    XggldLoadedFile model;
    XggldLoadedFile motion;
};

// The motion is checked against the model, so the model has to be loaded first. A failed ASSERT
// leaves only this function; the calling test goes on.
void Load(Loaded* out, const XggldModelWriter& model, const XggldMotionWriter& motion) {
    ASSERT_TRUE(out->model.Load(XggldWriteModelFile(model)));
    ASSERT_TRUE(out->motion.Load(XggldWriteMotionFile(motion)));
    ASSERT_EQ(xggldCheckModelData(out->model.Model(), out->model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(out->motion.Motion(), out->motion.MotionSize(), out->model.Model()), XGGLD_CHECK_OK);
}

void ExpectNear(const float* a, const float* b, size_t n, float tolerance = 1e-4f) {
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

constexpr uint32_t kRepeatLinear = XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR;

class XggldWalkTest : public testing::Test {
protected:
    void SetUp() override {
        // The buffer holds 16 matrices of 16 floats, one more than the 15 given here.
        xggldMatrixStackInit(&m_Stack, m_Buffer, 15);
        // The walks remember their scale factors outside the fixture, so a value left by another
        // test would otherwise show up in this one.
        xggldWalkResetScaleFactors();
    }
    float m_Buffer[16 * 16];
    xggldMatrixStack m_Stack;
};

// A small tree: root, two children, a grandchild, with a motion on two nodes.
XggldModelWriter Tree() {
    return ModelOf({{0, -1, {1, 0, 0}, {0, 0, 2000}},
                    {0, 0, {0, 2, 0}, {1000, 0, 0}},
                    {0, 1, {0, 0, 3}, {0, 500, 0}},
                    {0, 0, {-1, 0, 0}, {0, 0, 0}}});
}

// Two animated nodes: node 0 moves in x from 0 to 10 and node 2 turns about z from 0 to a quarter
// turn, both over frames 0 to 10. At frame 4 that is x = 4 and about 36 degrees. Tests leave out
// one of the flags to get a motion without a play mode or without node channels.
XggldMotionWriter TreeMotion(uint32_t flags = XGGLD_MOTION_NODES | XGGLD_PLAY_REPEAT) {
    XggldMotionWriter motion;
    motion.SetFlags(flags);
    motion.SetRange(0, 10);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, kRepeatLinear, 0, 0, 10, 0, 10, {{0, 0}, {10, 10}});
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kRepeatLinear, 2, 0, 10, 0, 10, {{0, 0}, {10, 16384}});
    return motion;
}

TEST_F(XggldWalkTest, WalkPalettesMatchTheIndexOrderComputations) {
    Loaded loaded;
    Load(&loaded, Tree(), TreeMotion());
    const XggldModel* model = loaded.model.Model();
    const XggldMotionData* motion = loaded.motion.Motion();
    float base[16];
    xggldMatTranslation(base, 0, 0, -7);
    std::vector<float> walked(64), matrices(64), expected(64);

    // The walk goes through the tree with the matrix stack and delivers the palette in one pass.
    // The reference takes two steps in index order: node matrices first, then their conversion to
    // palette matrices.
    xggldModelWalkRest(walked.data(), nullptr, model, base, &m_Stack, 0);
    xggldModelCalcRestMatrices(matrices.data(), model, base);
    xggldModelCalcWorldMatrices(expected.data(), model, matrices.data(), nullptr);
    ExpectNear(walked.data(), expected.data(), 64);
    // Each push was matched by a pop, so the same stack can serve the next walk without being set
    // up again.
    EXPECT_EQ(m_Stack.depth, 0u);

    EXPECT_EQ(xggldModelWalkMotion(walked.data(), nullptr, model, motion, 4, base, &m_Stack, 0), 1);
    xggldModelCalcMotionMatrices(matrices.data(), model, motion, 4, base);
    // Replaces the rest palette in expected. The pose walk and the blend below are compared with
    // this result for frame 4, so nothing may overwrite it in between.
    xggldModelCalcWorldMatrices(expected.data(), model, matrices.data(), nullptr);
    ExpectNear(walked.data(), expected.data(), 64);

    std::vector<XggldPoseEntry> pose(4);
    xggldMotionEvalPose(pose.data(), model, motion, 4);
    xggldPoseWalk(walked.data(), nullptr, model, pose.data(), base, &m_Stack, 0);
    ExpectNear(walked.data(), expected.data(), 64);

    // The blend at w = 0 is motion A (here the motion at frame 4).
    xggldModelWalkMotionBlend(walked.data(), nullptr, model, motion, 4, motion, 9, 0.0f, base, &m_Stack, 0);
    ExpectNear(walked.data(), expected.data(), 64);
    EXPECT_EQ(m_Stack.depth, 0u);
}

TEST_F(XggldWalkTest, PlayModeZeroGivesTheRestPaletteExactlyAndNoChannelsWriteNothing) {
    Loaded loaded;
    Load(&loaded, Tree(), TreeMotion(XGGLD_MOTION_NODES));
    const XggldModel* model = loaded.model.Model();
    // Both palettes start with the same filler, so the exact comparison also covers elements that
    // a walk might not write.
    std::vector<float> walked(64, 3.0f), rest(64, 3.0f);
    xggldModelWalkRest(rest.data(), nullptr, model, nullptr, &m_Stack, 0);
    EXPECT_EQ(xggldModelWalkMotion(walked.data(), nullptr, model, loaded.motion.Motion(), 4, nullptr, &m_Stack, 0), 1);
    EXPECT_EQ(walked, rest);

    Loaded none;
    Load(&none, Tree(), TreeMotion(XGGLD_PLAY_REPEAT));
    std::vector<float> untouched(64, 3.0f);
    // Without XGGLD_MOTION_NODES the walk returns 0 and the filler 3 must survive in the whole
    // palette.
    EXPECT_EQ(xggldModelWalkMotion(untouched.data(), nullptr, none.model.Model(), none.motion.Motion(), 4, nullptr,
                                   &m_Stack, 0),
              0);
    EXPECT_EQ(untouched, std::vector<float>(64, 3.0f));
}

TEST_F(XggldWalkTest, OptionZeroStillAppliesHideFlagsAndUsesTheRememberedFactor) {
    Loaded loaded;
    Load(&loaded,
         ModelOf({{0, -1, {0, 0, 0}, {0, 0, 0}},
                  {XGGLD_NODE_HIDDEN, 0, {1, 0, 0}, {0, 0, 0}},
                  {XGGLD_NODE_HIDDEN_TREE, 0, {2, 0, 0}, {0, 0, 0}},
                  {0, 2, {1, 0, 0}, {0, 0, 0}}}),
         TreeMotion());
    const XggldModel* model = loaded.model.Model();
    std::vector<float> palette(64);
    std::vector<uint32_t> flags(4, 0);
    float scaled[16];
    xggldMatScaling(scaled, 3, 3, 3);
    // The base scales by 3, yet with option 0 no factor is derived from it, and the remembered one
    // is still 1 below. The hide flags do not depend on the option.
    xggldModelWalkRest(palette.data(), flags.data(), model, scaled, &m_Stack, 0);
    EXPECT_EQ(flags[0], 0u);
    EXPECT_EQ(flags[1] & 1, 1u);
    EXPECT_EQ(flags[2] & 1, 1u);
    EXPECT_EQ(flags[3] & 1, 1u);                  // hidden with its parent's subtree
    EXPECT_EQ(xggldWalkGetScaleFactor(0), 1.0f);  // option 0: nothing computed
    // A non-zero option computes node 0's factor and the family keeps it.
    std::fill(flags.begin(), flags.end(), 0);
    xggldModelWalkRest(palette.data(), flags.data(), model, scaled, &m_Stack, 0x1);
    EXPECT_NEAR(xggldWalkGetScaleFactor(0), xggldMatrixScaleBound(scaled), 1e-5);
    // Factors are kept separately for each family of walks, and the rest walk changes only number
    // 0.
    EXPECT_EQ(xggldWalkGetScaleFactor(1), 1.0f);
    // A word with 0x1 stays as it was.
    flags.assign(4, 0x1);
    xggldModelWalkRest(palette.data(), flags.data(), model, nullptr, &m_Stack, 0x1);
    EXPECT_EQ(flags, std::vector<uint32_t>(4, 0x1));
}

TEST_F(XggldWalkTest, VisibilityChannelHidesANode) {
    Loaded loaded;
    XggldMotionWriter motion = TreeMotion();
    // A single constant key with value 1 on node 3 applies at every frame. In this channel 1 means
    // hidden, the same sense as bit 0x1 in the flag words.
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_VISIBILITY, XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT, 3, 0, 10, 0, 10,
                                  {{0, 1}});
    Load(&loaded, Tree(), motion);
    std::vector<float> palette(64);
    std::vector<uint32_t> flags(4, 0);
    xggldModelWalkMotion(palette.data(), flags.data(), loaded.model.Model(), loaded.motion.Motion(), 4, nullptr,
                         &m_Stack, 0);
    EXPECT_EQ(flags[3], 1u);
    EXPECT_EQ(flags[2], 0u);
    std::vector<uint32_t> visibility(4, 0);
    xggldMotionEvalVisibility(visibility.data(), loaded.motion.Motion(), 4);
    EXPECT_EQ(visibility, (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST_F(XggldWalkTest, TwoJointEndsChildrenFollowTheSolvedEnd) {
    Loaded loaded;
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // Both keys hold the goal (1, 1, 0), so the frame does not matter. It lies sqrt(2), about
    // 1.41, from the chain root, within reach of two joints of length 1.
    motion.AddChannel<XggldKeyF3>(XGGLD_CH_TRANSLATE, kRepeatLinear, 3, 0, 10, 0, 10, {{0, 1, 1, 0}, {10, 1, 1, 0}});
    Load(&loaded,
         ModelOf({{0, -1, {0, 0, 0}, {0, 0, 0}},
                  {XGGLD_NODE_CHAIN2_ROOT | XGGLD_NODE_NO_TRANSLATE, 0, {0, 0, 0}, {0, 0, 0}, 1},
                  {XGGLD_NODE_CHAIN2_MIDDLE, 1, {1, 0, 0}, {0, 0, 0}, 1},
                  {XGGLD_NODE_CHAIN_END, 2, {2, 0, 0}, {0, 0, 0}},
                  {0, 3, {0, 0.5f, 0}, {0, 0, 0}},
                  {0, 0, {0, -3, 0}, {0, 0, 0}}}),
         motion);
    const XggldModel* model = loaded.model.Model();
    std::vector<float> palette(16 * 6), matrices(16 * 6);
    xggldModelWalkMotion(palette.data(), nullptr, model, loaded.motion.Motion(), 1, nullptr, &m_Stack, 0);
    xggldModelCalcMotionMatrices(matrices.data(), model, loaded.motion.Motion(), 1, nullptr);
    // Elements 12 and 13 of a matrix are its x and y translation. Node 3 starts at 48, and its
    // solved end has to sit on the goal.
    EXPECT_NEAR(palette[48 + 12], 1, 1e-4);
    EXPECT_NEAR(palette[48 + 13], 1, 1e-4);
    float child[16];
    // Node 4 hangs from the chain's end with an offset of 0.5 in y, so its matrix must be the
    // solved end matrix with that offset applied, not the rest position.
    xggldMatTranslate(child, &palette[48], 0, 0.5f, 0);
    ExpectNear(&palette[64], child, 16);
    ExpectNear(palette.data(), matrices.data(), palette.size());  // the root's sibling too
    EXPECT_EQ(m_Stack.depth, 0u);

    // The pose walk solves the same chain from the pose.
    std::vector<XggldPoseEntry> pose(6);
    // The pose is first filled from the model, because the motion has a channel for node 3 only.
    xggldModelInitPose(pose.data(), model);
    xggldMotionEvalPose(pose.data(), model, loaded.motion.Motion(), 1);
    std::vector<float> fromPose(16 * 6);
    xggldPoseWalk(fromPose.data(), nullptr, model, pose.data(), nullptr, &m_Stack, 0);
    // Overwrites the motion result with matrices computed from the pose, which is the reference
    // for the pose walk.
    xggldModelCalcNodeMatrices(matrices.data(), model, pose.data(), nullptr);
    ExpectNear(fromPose.data(), matrices.data(), fromPose.size());
}

TEST_F(XggldWalkTest, RestFlagsWithBindTranslationTestTheNodeAtItsPlace) {
    // View: orthographic x in [0.5, 1.5]; a node sphere at x = 1 is inside,
    // at x = -1 outside.
    float saved[16], projection[16];
    // The projection is shared state that this fixture does not reset. The matrix is copied, since
    // the next xggldSetProjection replaces it, and it is put back together with its kind after the
    // flag test.
    xggldMatCopy(saved, xggldGetProjection());
    const int32_t savedKind = xggldGetProjectionKind();
    xggldMatOrtho(projection, 0.5f, 1.5f, -1, 1, 1, 100);
    xggldSetProjection(projection, 1);
    XggldModelWriter writer;
    const float zero[3] = {0, 0, 0};
    XggldNode node = XggldModelWriter::MakeNode(XGGLD_NODE_BIND_TRANSLATE, -1, zero, nullptr, nullptr, 0);
    // Lets the inverse bind matrix set on the next line take part.
    node.flags &= ~XGGLD_NODE_NO_BIND;
    // The node's place is the inverse of this matrix, x = 1. With radius 0.1 its sphere spans 0.9
    // to 1.1 and fits the view, while the node's own zero translation would put it at 0, outside.
    xggldMatTranslation(node.inverseBind, -1, 0, 0);
    node.boundRadius = 0.1f;
    writer.AddNode(node);
    writer.LinkNodes();
    Loaded loaded;
    Load(&loaded, writer, XggldMotionWriter());
    float base[16];
    // Moves the node to depth 10, between the near plane at 1 and the far plane at 100.
    xggldMatTranslation(base, 0, 0, -10);
    uint32_t flags = 0;
    xggldModelCalcRestNodeFlags(&flags, loaded.model.Model(), base, 0x11);
    EXPECT_EQ(flags, uint32_t(XGGLD_CULL_INSIDE));
    xggldSetProjection(saved, savedKind);

    // The bind pass: the rest palette and the flags.
    float palette[16];
    uint32_t words = 0;
    xggldModelCalcBindMatrices(&words, palette, loaded.model.Model(), 0x11);
    float expected[16];
    // The node's rest matrix is the identity, so the palette matrix is the inverse bind matrix
    // alone.
    xggldMatTranslation(expected, -1, 0, 0);
    ExpectNear(palette, expected, 16);
}

}  // namespace
