// Poses: evaluation, layering, blending and node matrices from poses, on
// models and motions made by the writers.
#include "graphics/xgld_pose.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_node.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"

namespace {

// Small node trees and motions are built with the writers, written out as files, loaded back and
// checked, and the loaded data is then evaluated into poses. Expected values come from the
// quaternion and matrix helpers or from a second route to the same result, such as matrices taken
// straight from the motion. A spec list goes through ModelOf to become a writer, and Load turns
// that writer and a motion into a Loaded pair whose model and motion the pose calls read. The
// Loaded object must outlive the pointers taken from it. Parents are named by their position in
// the list, with -1 for a root.
struct NodeSpec {
    uint32_t flags;
    int parent;
    float t[3];
    int32_t r[3];
    // Comes before the scale, so a spec that sets a scale has to spell out the length too, as in
    // the rows with 0 followed by {2, 1, 1}.
    float length = 0;
    float s[3] = {1, 1, 1};
};

// A node's index is its position in the list, which is what the parent numbers refer to and what
// the channels later use as their target.
XggldModelWriter ModelOf(const std::vector<NodeSpec>& specs) {
    XggldModelWriter writer;
    for (size_t i = 0; i < specs.size(); ++i) {
        XggldNode node = XggldModelWriter::MakeNode(specs[i].flags, specs[i].parent, specs[i].t, specs[i].r, specs[i].s,
                                                    static_cast<int>(i));
        // The joint length is carried in the first box half extent, so a chain joint and a box
        // share this field. Nodes that give no length get 0 here.
        node.boxHalf[0] = specs[i].length;
        writer.AddNode(node);
    }
    // Linking waits until the loop has added the whole list, so the nodes that the parent indices
    // name are present.
    writer.LinkNodes();
    return writer;
}

struct Loaded {
    XggldLoadedFile model;
    XggldLoadedFile motion;
};

// The ASSERT macros return without a value, so this has to be a void function that hands its
// result back through out.
void Load(Loaded* out, const XggldModelWriter& model, const XggldMotionWriter& motion) {
    ASSERT_TRUE(out->model.Load(XggldWriteModelFile(model)));
    ASSERT_TRUE(out->motion.Load(XggldWriteMotionFile(motion)));
    ASSERT_EQ(xggldCheckModelData(out->model.Model(), out->model.ModelSize()), XGGLD_CHECK_OK);
    // A motion is checked against the model it will drive, which is why the model is loaded and
    // checked first.
    ASSERT_EQ(xggldCheckMotionData(out->motion.Motion(), out->motion.MotionSize(), out->model.Model()), XGGLD_CHECK_OK);
}

// Compares element by element, so a quaternion and its negation count as different although they
// describe the same rotation. A tolerance of 0 demands equal values.
void ExpectNear(const float* a, const float* b, int n, float tolerance = 1e-4f) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

constexpr uint32_t kRepeatLinear = XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR;
// Constant interpolation holds a key's value, so one key at frame 0 is enough to fix the result at
// the later frames the tests ask for.
constexpr uint32_t kRepeatConstant = XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT;

TEST(XggldPoseTest, RestPoseQuaternionsByOrderAndChainJoints) {
    // Three different non-zero angles make a wrong rotation order or a swapped axis show up in the
    // quaternion.
    const int32_t r[3] = {3000, 5000, 7000};
    // Nodes 1 and 2 repeat the root's angles on purpose: the identity and the pure x twist
    // expected below can only come from their flags, not from empty input.
    XggldModelWriter writer = ModelOf({{XGGLD_NODE_ORDER_XZY, -1, {1, 2, 3}, {3000, 5000, 7000}},
                                       {XGGLD_NODE_NO_ROTATE, 0, {0, 0, 0}, {3000, 5000, 7000}},
                                       {XGGLD_NODE_CHAIN1_ROOT, 0, {0, 0, 0}, {3000, 5000, 7000}, 1},
                                       {XGGLD_NODE_CHAIN_END, 2, {0, 0, 0}, {0, 0, 0}}});
    // Load needs a motion as well, but this test reads only the model, so the motion stays empty.
    XggldMotionWriter motion;
    Loaded loaded;
    Load(&loaded, writer, motion);
    std::vector<XggldPoseEntry> pose(4);
    xggldModelInitPose(pose.data(), loaded.model.Model());
    float q[4];
    xggldEulerToQuat(q, r[0], r[1], r[2], XGGLD_NODE_ORDER_XZY);
    // The expected value comes from the public conversion with the same inputs, so no rounding
    // allowance is given.
    ExpectNear(pose[0].rotate, q, 4, 0);
    EXPECT_EQ(pose[0].translate[2], 3.0f);
    const float identity[4] = {0, 0, 0, 1};
    ExpectNear(pose[1].rotate, identity, 4, 0);
    // A chain joint keeps only its x angle: a twist about its own X axis.
    float twist[4];
    xggldEulerToQuat(twist, r[0], 0, 0, 0);
    ExpectNear(pose[2].rotate, twist, 4, 0);
    XggldPoseEntry one;
    // The one-node form must agree with the whole-model form, and the chain joint is the case
    // where the flags matter.
    xggldModelInitNodePose(&one, loaded.model.Model(), 2);
    ExpectNear(one.rotate, twist, 4, 0);
}

TEST(XggldPoseTest, SingleAngleChannelConvertsAllThreeAnglesInTheNodesOrder) {
    XggldModelWriter writer = ModelOf({{XGGLD_NODE_ORDER_XZY, -1, {0, 0, 0}, {3000, 5000, 7000}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // Only y is animated, from a rest of 5000 to 9000. The x and z angles have to be filled in
    // from the node, giving (3000, 9000, 7000) before the conversion to a quaternion.
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Y, kRepeatConstant, 0, 0, 10, 0, 10, {{0, 9000}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    XggldPoseEntry pose[1];
    xggldMotionEvalPose(pose, loaded.model.Model(), loaded.motion.Motion(), 2);
    float q[4];
    xggldEulerToQuat(q, 3000, 9000, 7000, XGGLD_NODE_ORDER_XZY);
    ExpectNear(pose[0].rotate, q, 4, 1e-6f);

    // The markers tell the kinds; visibility channels are ignored.
    XggldPoseMarkers mk;
    float t[3], s[3], quat[4], inv[4];
    xggldNodeEvalPose(&mk, t, s, quat, inv, loaded.model.Model()->nodes.Get(), 0, loaded.motion.Motion(), 0, 2);
    EXPECT_EQ(mk.rotate, 1);
    EXPECT_EQ(mk.translate, 0);
    float rest[4], product[4];
    xggldEulerToQuat(rest, 3000, 5000, 7000, XGGLD_NODE_ORDER_XZY);
    // The last output is the inverse of the rest rotation, not of the animated one: multiplied by
    // the rest quaternion it must give the identity.
    xggldQuatMultiply(product, rest, inv);
    const float identity[4] = {0, 0, 0, 1};
    ExpectNear(product, identity, 4);
}

TEST(XggldPoseTest, PoseMatricesMatchTheMotionMatrices) {
    XggldModelWriter writer = ModelOf({{0, -1, {1, 0, 0}, {0, 0, 2000}},
                                       {0, 0, {0, 2, 0}, {1000, 0, 0}, 0, {2, 1, 1}},
                                       {XGGLD_NODE_ORDER_ZXY, 1, {0, 0, 3}, {500, 600, 700}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // At frame 4 of 10 the linear channels give x = 4 for node 0, which replaces its rest value of
    // 1, a z angle of about 6553.6 for node 1 and a scale of 1 + 2 * 0.4 = 1.8 for node 2.
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, kRepeatLinear, 0, 0, 10, 0, 10, {{0, 0}, {10, 10}});
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kRepeatLinear, 1, 0, 10, 0, 10, {{0, 0}, {10, 16384}});
    motion.AddChannel<XggldKeyF3>(XGGLD_CH_SCALE, kRepeatLinear, 2, 0, 10, 0, 10, {{0, 1, 1, 1}, {10, 3, 3, 3}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    std::vector<XggldPoseEntry> pose(3);
    xggldMotionEvalPose(pose.data(), model, loaded.motion.Motion(), 4);
    float base[16];
    // A base that is not the identity shows whether both routes put it above the root.
    xggldMatTranslation(base, 0, 0, -5);
    // Sixteen floats for each of the three nodes, so node n starts at 16 * n.
    std::vector<float> fromPose(48), fromMotion(48);
    xggldModelCalcNodeMatrices(fromPose.data(), model, pose.data(), base);
    xggldModelCalcMotionMatrices(fromMotion.data(), model, loaded.motion.Motion(), 4, base);
    ExpectNear(fromPose.data(), fromMotion.data(), 48, 1e-3f);
    for (uint32_t n = 0; n < 3; ++n) {
        float one[16];
        // Asking for a single node must still bring in its ancestors: node 2 depends on nodes 1
        // and 0 and on the base.
        xggldPoseGetNodeMatrix(one, model, n, pose.data(), base);
        ExpectNear(one, &fromPose[16 * n], 16, 1e-4f);
    }
}

TEST(XggldPoseTest, LayerModes) {
    // Rest, source and animated values all differ, so a result tells where it came from:
    // translation x is 1 at rest and 7 in the source, scale x is 2 at rest and 4 in the source.
    XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {0, 0, 4000}, 0, {2, 2, 2}}, {0, 0, {5, 5, 5}, {0, 0, 0}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // Only node 0's rotation is animated.
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_Z, kRepeatConstant, 0, 0, 10, 0, 10, {{0, 12000}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    XggldPoseEntry source[2];
    for (XggldPoseEntry& e : source) {
        e = XggldPoseEntry{{7, 8, 9}, 0, {0, 0, 0, 1}, {4, 5, 6}, 0};
        // The source turns about X while rest and animation turn about Z. Such rotations do not
        // commute, so a product taken in the wrong order fails.
        xggldQuatFromAxisAngle(e.rotate, 1, 0, 0, 3000);
    }

    // Mode 2: translation and scale of the source kept, the rotation
    // composed as source x rest^-1 x animated.
    XggldPoseEntry out[2];
    xggldMotionEvalPoseLayered(out, source, model, loaded.motion.Motion(), 1, 2);
    ExpectNear(out[0].translate, source[0].translate, 3, 0);
    ExpectNear(out[0].scale, source[0].scale, 3, 0);
    float rest[4], restInverse[4], animated[4], a[4], expected[4];
    xggldEulerToQuat(rest, 0, 0, 4000, 0);
    xggldQuatInverse(restInverse, rest);
    xggldEulerToQuat(animated, 0, 0, 12000, 0);
    // Rest and animation share the Z axis, so rest^-1 x animated is a turn of 12000 - 4000 = 8000,
    // applied on the right of the source rotation.
    xggldQuatMultiply(a, source[0].rotate, restInverse);
    xggldQuatMultiply(expected, a, animated);
    ExpectNear(out[0].rotate, expected, 4, 1e-6f);

    // Mode 0: the node without channels copies the source; the animated
    // node takes every evaluated value.
    xggldMotionEvalPoseLayered(out, source, model, loaded.motion.Motion(), 1, 0);
    // Comparing bytes covers the two scalar fields between the vectors as well, so the entry must
    // be copied whole.
    EXPECT_EQ(0, std::memcmp(&out[1], &source[1], sizeof(XggldPoseEntry)));
    ExpectNear(out[0].rotate, animated, 4, 1e-6f);
    const float restT[3] = {1, 2, 3}, restS[3] = {2, 2, 2};
    ExpectNear(out[0].translate, restT, 3, 0);
    ExpectNear(out[0].scale, restS, 3, 0);

    // Mode 1: translation offset from the rest added.
    xggldMotionEvalPoseLayered(out, source, model, loaded.motion.Motion(), 1, 1);
    // With no translation channel the evaluated value is the rest value, so the offset is zero and
    // the source's (7, 8, 9) comes through. The scale is not layered in this mode and stays at the
    // rest's 2.
    const float offset[3] = {7, 8, 9};
    ExpectNear(out[0].translate, offset, 3, 0);
    ExpectNear(out[0].scale, restS, 3, 0);

    // Another mode leaves the output unwritten; the one-node form agrees.
    XggldPoseEntry untouched[2] = {};
    xggldMotionEvalPoseLayered(untouched, source, model, loaded.motion.Motion(), 1, 3);
    EXPECT_EQ(untouched[0].scale[0], 0.0f);
    XggldPoseEntry one;
    xggldMotionEvalNodePoseLayered(&one, &source[0], model, 0, loaded.motion.Motion(), 1, 2);
    ExpectNear(one.rotate, expected, 4, 1e-6f);
}

TEST(XggldPoseTest, MotionWithoutNodeChannelsWritesNothingAndUnmappedFrameGivesRest) {
    XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {0, 0, 0}}});
    // Without the node flag the motion has nothing to say about nodes, and the evaluators must
    // leave their output alone.
    XggldMotionWriter none;
    none.SetFlags(XGGLD_PLAY_REPEAT);
    XggldMotionWriter unmapped;
    unmapped.SetFlags(XGGLD_MOTION_NODES);  // play-mode bits 0 never map
    unmapped.SetRange(0, 10);
    for (const XggldMotionWriter* motion : {&none, &unmapped}) {
        Loaded loaded;
        Load(&loaded, writer, *motion);
        XggldPoseEntry pose[1] = {};
        // A marker that matches neither the rest value of 1 nor a cleared entry, so it survives
        // only if the evaluation writes nothing.
        pose[0].translate[0] = 99;
        xggldMotionEvalPose(pose, loaded.model.Model(), loaded.motion.Motion(), 1);
        EXPECT_EQ(pose[0].translate[0], motion == &none ? 99.0f : 1.0f);
        XggldPoseEntry layered[1] = {};
        // The pose just evaluated serves as the source. In the first pass it holds 99, so a
        // layered 0 shows that not even the copy took place; in the second it holds the rest value
        // 1, which is copied.
        xggldMotionEvalPoseLayered(layered, pose, loaded.model.Model(), loaded.motion.Motion(), 1, 0);
        EXPECT_EQ(layered[0].translate[0], motion == &none ? 0.0f : 1.0f);  // the source copied
    }
}

TEST(XggldPoseTest, BlendAtZeroGivesAExactlyAndAtOneB) {
    XggldPoseEntry a[1] = {{{1.1f, 2.2f, 3.3f}, 0, {0, 0, 0, 1}, {0.3f, 0.7f, 1.9f}, 0}};
    XggldPoseEntry b[1] = {{{-5, 6, 7}, 0, {0, 0, 0, 1}, {3, 3, 3}, 0}};
    xggldQuatFromAxisAngle(b[0].rotate, 0, 0, 1, 10000);
    XggldPoseEntry out[1];
    xggldPoseBlend(out, a, b, 1, 0.0f);
    for (int i = 0; i < 3; ++i) {
        // Equality without a tolerance: at weight 0 the translation and scale of a must not pick
        // up rounding from b. At weight 1 a small error is accepted.
        EXPECT_EQ(out[0].translate[i], a[0].translate[i]);
        EXPECT_EQ(out[0].scale[i], a[0].scale[i]);
    }
    ExpectNear(out[0].rotate, a[0].rotate, 4, 1e-6f);
    xggldPoseBlend(out, a, b, 1, 1.0f);
    ExpectNear(out[0].translate, b[0].translate, 3, 1e-6f);
    ExpectNear(out[0].rotate, b[0].rotate, 4, 1e-5f);
    xggldPoseBlend(out, a, b, 1, 0.5f);
    // Halfway between 1.1 and -5 is (1.1 - 5) / 2 = -1.95.
    EXPECT_FLOAT_EQ(out[0].translate[0], -1.95f);
}

TEST(XggldPoseTest, TwoJointChainFromAPoseReachesItsTarget) {
    // The end's target (1, 1, 0) lies about 1.414 from the root, within the reach of 1 + 1 = 2, so
    // the chain can meet it exactly. The root's (9, 9, 9) is there to be ignored.
    XggldModelWriter writer = ModelOf({{0, -1, {0, 0, 0}, {0, 0, 0}},
                                       {XGGLD_NODE_CHAIN2_ROOT, 0, {9, 9, 9}, {0, 0, 0}, 1},
                                       {XGGLD_NODE_CHAIN2_MIDDLE, 1, {1, 0, 0}, {0, 0, 0}, 1},
                                       {XGGLD_NODE_CHAIN_END, 2, {1, 1, 0}, {0, 0, 0}},
                                       {0, 3, {0, 0.5f, 0}, {0, 0, 0}}});
    XggldMotionWriter motion;
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    std::vector<XggldPoseEntry> pose(5);
    xggldModelInitPose(pose.data(), model);
    std::vector<float> m(16 * 5, 0);
    xggldModelCalcNodeMatrices(m.data(), model, pose.data(), nullptr);
    // The root's pose translation is not applied: its joint sits at the
    // parent's origin.
    EXPECT_NEAR(m[16 + 12], 0, 1e-5);
    // Node 3 starts at 48 and its translation at 48 + 12, so these two lines read the end's x and
    // y.
    EXPECT_NEAR(m[48 + 12], 1, 1e-4);
    EXPECT_NEAR(m[48 + 13], 1, 1e-4);
    const float* middle = &m[32 + 12];
    // The way the chain bends is left open; only the first joint's length of 1 from the origin is
    // required.
    EXPECT_NEAR(std::hypot(middle[0], middle[1], middle[2]), 1, 1e-3);
    // The end's child follows the solved end.
    float expected[16];
    // The child must build on the matrix the solver produced for the end, moved 0.5 along that
    // matrix's own y axis.
    xggldMatTranslate(expected, &m[48], 0, 0.5f, 0);
    ExpectNear(&m[64], expected, 16, 1e-4f);

    // The one-joint solve from a pose.
    float root[16], end[16];
    xggldMatIdentity(root);
    XggldModelWriter one = ModelOf({{0, -1, {0, 0, 0}, {0, 0, 0}},
                                    {XGGLD_NODE_CHAIN1_ROOT, 0, {0, 0, 0}, {0, 0, 0}, 2},
                                    {XGGLD_NODE_CHAIN_END | XGGLD_NODE_BASE_ORIENT, 1, {0, 5, 0}, {0, 0, 0}}});
    Loaded loadedOne;
    Load(&loadedOne, one, motion);
    std::vector<XggldPoseEntry> onePose(3);
    xggldModelInitPose(onePose.data(), loadedOne.model.Model());
    float base[16];
    xggldMatRotationZ(base, 8000);
    xggldNodeSolveChain1(root, end, loadedOne.model.Model(), onePose.data(), base, 1);
    float target[3];
    const float local[3] = {0, 5, 0};
    xggldMatTransformPoint(target, base, local);
    // The target is 5 away but the joint is only 2 long, so the end stops on the line to the
    // target at 2 / 5 of the way. Rotating by the base changes the direction, not the distance.
    const float length = std::hypot(target[0], target[1]);
    EXPECT_NEAR(end[12], target[0] * 2 / length, 1e-4);
    EXPECT_NEAR(end[13], target[1] * 2 / length, 1e-4);
    // An end with 0x1000 keeps the base's orientation.
    for (int i : {0, 1, 4, 5}) EXPECT_NEAR(end[i], base[i], 1e-5) << i;
}

}  // namespace
