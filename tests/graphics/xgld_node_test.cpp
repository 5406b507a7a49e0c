// Node hierarchy and motion evaluation on models and motions made by the
// writers and opened as a handle opens them.
#include "graphics/xgld_node.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_math.h"
#include "graphics/xgld_model_check.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Checks how node matrices are computed from a model's rest pose or from a motion at a given
// frame, with an optional base matrix on top. Tests list their nodes as specs, encode them and a
// motion with the writers, and open and check both files before a matrix function reads them.
// Results hold 16 floats per node with the translation in elements 12 to 14, and are compared with
// hand-worked values, with the math functions, or between whole-model and single-node calls. The
// user-channel callback is global state, so the test that installs it also removes it.
constexpr uint32_t kNoTRS = XGGLD_NODE_NO_TRANSLATE | XGGLD_NODE_NO_ROTATE | XGGLD_NODE_NO_SCALE;

// One node of a test model. The parent is the index of another entry in the same list, or -1 for a
// root.
struct NodeSpec {
    uint32_t flags;
    int parent;
    float t[3];
    // Integer angles in which 16384 is a quarter turn, so 65536 units make a full circle.
    int32_t r[3];
    float length = 0;  // chain segment length
};

// The position in the list becomes the node index, and it is also passed as the node's matrix
// number. That is why a test can compare palette entry i with node matrix i.
XggldModelWriter ModelOf(const std::vector<NodeSpec>& specs) {
    XggldModelWriter writer;
    for (size_t i = 0; i < specs.size(); ++i) {
        XggldNode node = XggldModelWriter::MakeNode(specs[i].flags, specs[i].parent, specs[i].t, specs[i].r, nullptr,
                                                    static_cast<int>(i));
        // The chain code takes its segment length from this field, so for chain joints the box
        // half size doubles as a length. Specs that give no length leave it 0.
        node.boxHalf[0] = specs[i].length;
        writer.AddNode(node);
    }
    // Linking runs once, after the last node has been added.
    writer.LinkNodes();
    return writer;
}

// Keeps both opened files together. The model and motion pointers that tests take from it are
// valid only while it lives.
struct Loaded {
    XggldLoadedFile model;
    XggldLoadedFile motion;
};

// The ASSERT macros need a function returning void, so the result goes out through a pointer. The
// motion is checked against the model, which therefore has to be loaded first.
void Load(Loaded* out, const XggldModelWriter& model, const XggldMotionWriter& motion) {
    ASSERT_TRUE(out->model.Load(XggldWriteModelFile(model)));
    ASSERT_TRUE(out->motion.Load(XggldWriteMotionFile(motion)));
    ASSERT_EQ(xggldCheckModelData(out->model.Model(), out->model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(out->motion.Motion(), out->motion.MotionSize(), out->model.Model()), XGGLD_CHECK_OK);
}

// A tolerance of 0 demands equal elements; tests use it where a matrix should be passed on and not
// recomputed.
void ExpectMatrixNear(const float* a, const float* b, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// The fill value of 7 marks elements nobody has written, so a test can tell an untouched output
// from a computed one.
std::vector<float> Matrices(const XggldModel* model, float fill = 7.0f) {
    return std::vector<float>(16 * model->nodeCount, fill);
}

// The palette test uses the same numbers negated as the inverse bind, so that the two cancel.
const float kTranslate[3] = {1, 2, 3};

TEST(XggldNodeTest, RestMatricesChainParentsAndApplyRestSteps) {
    // root translated, child rotated 90 degrees about Z and moved along X.
    XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {0, 0, 0}}, {0, 0, {1, 0, 0}, {0, 0, 16384}}});
    // Has no channels and is not evaluated in this test; Load simply wants a motion as well.
    XggldMotionWriter motion;
    Loaded loaded;
    Load(&loaded, writer, motion);
    std::vector<float> m = Matrices(loaded.model.Model());
    xggldModelCalcRestMatrices(m.data(), loaded.model.Model(), nullptr);
    EXPECT_FLOAT_EQ(m[12], 1);
    // The root is not rotated, so the child's offset (1, 0, 0) is added directly to (1, 2, 3),
    // giving (2, 2, 3). The child's own rotation does not move its origin.
    EXPECT_FLOAT_EQ(m[16 + 12], 2);
    EXPECT_FLOAT_EQ(m[16 + 13], 2);
    EXPECT_NEAR(m[16 + 0], 0, 1e-4);  // X axis turned onto Y
    EXPECT_NEAR(m[16 + 1], 1, 1e-4);
    float one[16];
    xggldModelGetNodeMatrix(one, loaded.model.Model(), 1, nullptr);
    ExpectMatrixNear(one, &m[16]);
}

// The cases of the motion evaluation, each on a small model and motion.
TEST(XggldNodeTest, MotionEvaluationCases) {
    // Play-mode bits 0: never maps, the rest matrices.
    {
        XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {0, 0, 0}}});
        XggldMotionWriter motion;
        // Setting only the node flag leaves the play-mode bits at 0. The channel would put X at 5,
        // so equality with the rest matrices, where X is 1, shows that it was not applied.
        motion.SetFlags(XGGLD_MOTION_NODES);
        motion.SetRange(0, 10);
        motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10,
                                      {{0, 5}, {10, 5}});
        Loaded loaded;
        Load(&loaded, writer, motion);
        std::vector<float> m = Matrices(loaded.model.Model()), rest = Matrices(loaded.model.Model());
        xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 3, nullptr);
        xggldModelCalcRestMatrices(rest.data(), loaded.model.Model(), nullptr);
        EXPECT_EQ(m, rest) << "play mode 0";
    }
    // No flag 0x1: outputs as they were.
    {
        XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {0, 0, 0}}});
        XggldMotionWriter motion;
        motion.SetFlags(XGGLD_PLAY_REPEAT);
        motion.SetRange(0, 10);
        Loaded loaded;
        Load(&loaded, writer, motion);
        // Compared below with a freshly filled array: without the node flag not even the rest
        // matrices are written.
        std::vector<float> m = Matrices(loaded.model.Model());
        xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 3, nullptr);
        EXPECT_EQ(m, Matrices(loaded.model.Model())) << "no node channels";
        float one[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
        xggldModelGetNodeMatrixAnimated(one, loaded.model.Model(), 0, loaded.motion.Motion(), 3, nullptr);
        EXPECT_EQ(one[0], 7.0f);
    }
    // Clamp at a channel's last active frame: a repeating channel shows its
    // last key there under a clamping motion, its first key otherwise.
    for (uint32_t play : {XGGLD_PLAY_CLAMP, XGGLD_PLAY_ONCE}) {
        // The node flag drops only the rest translation; a translation channel on the node still
        // takes effect, as the values in element 12 show.
        XggldModelWriter writer = ModelOf({{XGGLD_NODE_NO_TRANSLATE, -1, {0, 0, 0}, {0, 0, 0}}});
        XggldMotionWriter motion;
        motion.SetFlags(XGGLD_MOTION_NODES | play);
        // The motion runs to 20 but its channel only to 10, so frame 10 is inside the motion and
        // exactly on the channel's end.
        motion.SetRange(0, 20);
        motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_X, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10,
                                      {{0, 0}, {10, 10}});
        Loaded loaded;
        Load(&loaded, writer, motion);
        std::vector<float> m = Matrices(loaded.model.Model());
        xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 10, nullptr);
        // At its end the repeating channel would wrap to its first key, value 0. A clamping motion
        // holds the last key instead, value 10. Frame 5 lies inside the channel and gives 5 in
        // both modes.
        EXPECT_FLOAT_EQ(m[12], play == XGGLD_PLAY_CLAMP ? 10.0f : 0.0f) << "play " << play;
        xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 5, nullptr);
        EXPECT_FLOAT_EQ(m[12], 5.0f);
    }
}

TEST(XggldNodeTest, NodeWithoutStepsTakesItsParentsMatrixAndPalette) {
    // The second node has values for translation and rotation, but its flags switch all three
    // steps off, so (9, 9, 9) and (5, 5, 5) must not show anywhere.
    XggldModelWriter writer = ModelOf({{0, -1, {1, 2, 3}, {1000, 2000, 3000}}, {kNoTRS, 0, {9, 9, 9}, {5, 5, 5}}});
    // No flags are set here or in several later tests, so they depend on the writer's defaults
    // enabling node channels and a play mode.
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    motion.AddChannel<XggldKeyF1>(XGGLD_CH_TRANSLATE_Y, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 0, 0, 10, 0, 10,
                                  {{0, 0}, {10, 10}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    std::vector<float> m = Matrices(model);
    xggldModelCalcMotionMatrices(m.data(), model, loaded.motion.Motion(), 4, nullptr);
    // The channel replaces the rest value and is not added to it: Y is 4 at frame 4, not 2 + 4.
    EXPECT_FLOAT_EQ(m[13], 4.0f);
    ExpectMatrixNear(&m[16], &m[0], 0);
    std::vector<float> palette(16 * model->matrixCount, 0);
    xggldModelCalcWorldMatrices(palette.data(), model, m.data(), nullptr);
    ExpectMatrixNear(&palette[16], &m[16], 0);
}

TEST(XggldNodeTest, RotationChannelsAndOrders) {
    // Quaternion (90 degrees about Z) with an angle channel on the same node:
    // the quaternion is used.
    {
        // Three rotations compete on this node: 4000 at rest, 8000 from the angle channel and the
        // quaternion. Only the last may appear in the result.
        XggldModelWriter writer = ModelOf({{XGGLD_NODE_NO_TRANSLATE, -1, {0, 0, 0}, {4000, 0, 0}}});
        XggldMotionWriter motion;
        motion.SetRange(0, 10);
        const float h = std::sqrt(0.5f);
        motion.AddChannel<XggldKeyI1>(XGGLD_CH_ROTATE_X, XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT, 0, 0, 10, 0, 10,
                                      {{0, 8000}});
        // A key holds the frame and then x, y, z, w. With z and w both sqrt(0.5), the sine and
        // cosine of 45 degrees, it is a turn of 90 degrees about Z.
        motion.AddChannel<XggldKeyQ>(XGGLD_CH_QUATERNION, XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT, 0, 0, 10, 0, 10,
                                     {{0, 0, 0, h, h}});
        Loaded loaded;
        Load(&loaded, writer, motion);
        float m[16];
        xggldModelCalcMotionMatrices(m, loaded.model.Model(), loaded.motion.Motion(), 1, nullptr);
        float expected[16];
        const float q[4] = {0, 0, h, h};
        xggldMatFromQuat(expected, q);
        ExpectMatrixNear(m, expected);
    }
    // Order codes 0x200 and 0x800 rotate as XYZ; 0x100 and 0x400 do not.
    const int32_t angles[3] = {3000, 5000, 7000};
    // All three angles are nonzero and different, 3000 units being about 16.5 degrees, so that the
    // order of the rotations changes the matrix.
    float xyz[16];
    xggldMatRotationXYZ(xyz, angles[0], angles[1], angles[2]);
    for (uint32_t order : {0x000u, 0x200u, 0x800u, 0x100u, 0x400u}) {
        XggldModelWriter writer = ModelOf({{XGGLD_NODE_NO_TRANSLATE | order, -1, {0, 0, 0}, {3000, 5000, 7000}}});
        XggldMotionWriter motion;
        motion.SetRange(0, 10);
        Loaded loaded;
        Load(&loaded, writer, motion);
        float m[16];
        xggldModelCalcMotionMatrices(m, loaded.model.Model(), loaded.motion.Motion(), 1, nullptr);
        float expected[16];
        if (order == 0x100) {
            xggldMatRotationXZY(expected, angles[0], angles[1], angles[2]);
        } else if (order == 0x400) {
            xggldMatRotationZXY(expected, angles[0], angles[1], angles[2]);
        } else {
            xggldMatCopy(expected, xyz);
        }
        ExpectMatrixNear(m, expected);
        // Guards the test itself: if the orders gave nearly the same matrix for these angles, the
        // comparison above would prove nothing.
        if (order == 0x100 || order == 0x400) {
            EXPECT_GT(std::fabs(m[1] - xyz[1]) + std::fabs(m[2] - xyz[2]) + std::fabs(m[6] - xyz[6]), 1e-3f);
        }
    }
}

TEST(XggldNodeTest, BaseOrientationFollowsTheBaseButMovesWithParents) {
    // The root's turn about Z must not reach the child's axes, but it must still swing the child's
    // offset (2, 0, 0).
    XggldModelWriter writer = ModelOf(
        {{0, -1, {0, 0, 0}, {0, 0, 12000}}, {XGGLD_NODE_BASE_ORIENT | XGGLD_NODE_NO_ROTATE, 0, {2, 0, 0}, {0, 0, 0}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    Loaded loaded;
    Load(&loaded, writer, motion);
    float base[16];
    xggldMatRotationX(base, 5000);
    base[12] = 10;
    std::vector<float> m = Matrices(loaded.model.Model());
    xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 1, base);
    // These nine elements are the axes. Element 12 and those after it are left out because
    // position follows the parent, not the base alone.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(m[16 + i], base[i], 1e-5) << i;
    // The translation went through the parent's rotation.
    float expected[3];
    const float local[3] = {2, 0, 0};
    // The root's matrix already contains the base with its X offset of 10, so transforming the
    // local offset by it gives the full expected position.
    xggldMatTransformPoint(expected, &m[0], local);
    EXPECT_NEAR(m[16 + 12], expected[0], 1e-4);
    EXPECT_NEAR(m[16 + 13], expected[1], 1e-4);
    EXPECT_NEAR(m[16 + 14], expected[2], 1e-4);
}

struct UserCall {
    int count = 0;
    XggldUserChannel record{};
};
// The callback receives only the record and no context pointer, so what it saw has to be kept in a
// global.
UserCall g_UserCall;
void RecordUser(XggldUserChannel* record) {
    ++g_UserCall.count;
    // Copies the record so that the test can look at it after the evaluation has returned.
    g_UserCall.record = *record;
}

TEST(XggldNodeTest, VisibilityAndUserChannels) {
    XggldModelWriter writer = ModelOf({{kNoTRS, -1, {0, 0, 0}, {0, 0, 0}}, {kNoTRS, 0, {0, 0, 0}, {0, 0, 0}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // Added first, so it is channel 0 of the motion, the number the record is expected to report.
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_USER_INT, XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT, 1, 0, 10, 0, 10,
                                  {{0, 42}});
    // Constant interpolation holds a key until the next one: frame 2 still has the value 0 of the
    // first key, frame 6 the value 1 of the key at 5.
    motion.AddChannel<XggldKeyI1>(XGGLD_CH_VISIBILITY, XGGLD_PLAY_REPEAT | XGGLD_INTERP_CONSTANT, 1, 0, 10, 0, 10,
                                  {{0, 0}, {5, 1}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    const XggldNode* nodes = model->nodes.Get();
    float m[16];
    // Starts at -1, a value neither key has, so both expected results prove that the channel was
    // written out.
    int32_t hidden = -1;
    for (float frame : {2.0f, 6.0f}) {
        xggldMatIdentity(m);
        xggldNodeEvalMotion(m, &hidden, nullptr, &nodes[1], 1, loaded.motion.Motion(), 0, frame);
        EXPECT_EQ(hidden, frame < 5 ? 0 : 1) << frame;
    }

    // No callback: nothing is called or evaluated.
    g_UserCall = {};
    xggldSetUserChannelCallback(nullptr);
    std::vector<float> all = Matrices(model);
    xggldModelCalcMotionMatrices(all.data(), model, loaded.motion.Motion(), 2, nullptr);
    EXPECT_EQ(g_UserCall.count, 0);

    xggldSetUserChannelCallback(RecordUser);
    EXPECT_EQ(xggldGetUserChannelCallback(), RecordUser);
    xggldModelCalcMotionMatrices(all.data(), model, loaded.motion.Motion(), 2, nullptr);
    // Removed before the assertion below, which could leave the test early and keep the callback
    // installed for later tests.
    xggldSetUserChannelCallback(nullptr);
    // The model has two nodes but only node 1 has a user channel, so one evaluation makes one
    // call. Without a call the record fields would mean nothing, hence ASSERT.
    ASSERT_EQ(g_UserCall.count, 1);
    EXPECT_EQ(g_UserCall.record.node, 1);
    EXPECT_EQ(g_UserCall.record.value.i, 42);
    EXPECT_FLOAT_EQ(g_UserCall.record.frame, 2.0f);
    EXPECT_EQ(g_UserCall.record.channel, 0);
    EXPECT_EQ(g_UserCall.record.word0, XGGLD_CH_USER_INT);
    EXPECT_EQ(g_UserCall.record.motion.Get(), loaded.motion.Motion());
    EXPECT_EQ(g_UserCall.record.model.Get(), model);
}

TEST(XggldNodeTest, TwoJointChainInAMotionReachesItsTarget) {
    // root, chain root at the origin, middle, end whose animated translation
    // is the target.
    XggldModelWriter writer = ModelOf({{kNoTRS, -1, {0, 0, 0}, {0, 0, 0}},
                                       {XGGLD_NODE_CHAIN2_ROOT | XGGLD_NODE_NO_TRANSLATE, 0, {0, 0, 0}, {0, 0, 0}, 1},
                                       {XGGLD_NODE_CHAIN2_MIDDLE, 1, {1, 0, 0}, {0, 0, 0}, 1},
                                       {XGGLD_NODE_CHAIN_END, 2, {2, 0, 0}, {0, 0, 0}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // Both keys are equal, so the target stays at (1, 1, 0) whatever the frame, in place of the
    // rest offset (2, 0, 0). Its distance from the root is sqrt(2), about 1.41, within the reach
    // of two segments of length 1.
    motion.AddChannel<XggldKeyF3>(XGGLD_CH_TRANSLATE, XGGLD_PLAY_REPEAT | XGGLD_INTERP_LINEAR, 3, 0, 10, 0, 10,
                                  {{0, 1, 1, 0}, {10, 1, 1, 0}});
    Loaded loaded;
    Load(&loaded, writer, motion);
    const XggldModel* model = loaded.model.Model();
    std::vector<float> m = Matrices(model);
    xggldModelCalcMotionMatrices(m.data(), model, loaded.motion.Motion(), 1, nullptr);
    EXPECT_NEAR(m[48 + 12], 1, 1e-4);
    EXPECT_NEAR(m[48 + 13], 1, 1e-4);
    // The middle lies one segment from the root and one from the end.
    const float* middle = &m[32 + 12];
    // Two places satisfy both distances, one on each side of the line to the target. The test
    // accepts either and does not fix the bending direction.
    EXPECT_NEAR(std::hypot(middle[0], middle[1], middle[2]), 1, 1e-3);
    EXPECT_NEAR(std::hypot(middle[0] - 1, middle[1] - 1, middle[2]), 1, 1e-3);
    // The single-node query gives the same matrices.
    for (uint32_t node : {1u, 2u, 3u}) {
        float one[16];
        xggldModelGetNodeMatrixAnimated(one, model, node, loaded.motion.Motion(), 1, nullptr);
        ExpectMatrixNear(one, &m[16 * node], 1e-4f);
    }
    float position[3], rotation[4];
    xggldModelGetNodePosition(position, rotation, model, 3, loaded.motion.Motion(), 1);
    EXPECT_NEAR(position[0], 1, 1e-4);
    EXPECT_NEAR(position[1], 1, 1e-4);
    // The rotation comes back as a quaternion, and only its unit length is checked.
    EXPECT_NEAR(
        rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2] + rotation[3] * rotation[3],
        1, 1e-3);
}

TEST(XggldNodeTest, OneJointChainPlacesTheEndAtTheSegmentLength) {
    // The end's rest offset (0, 5, 0) is the target, as the motion has no channels. The segment is
    // only 2 long, so the end has to stop at (0, 2, 0) on the way there.
    XggldModelWriter writer = ModelOf({{kNoTRS, -1, {0, 0, 0}, {0, 0, 0}},
                                       {XGGLD_NODE_CHAIN1_ROOT | XGGLD_NODE_NO_TRANSLATE, 0, {0, 0, 0}, {0, 0, 0}, 2},
                                       {XGGLD_NODE_CHAIN_END, 1, {0, 5, 0}, {0, 0, 0}}});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    Loaded loaded;
    Load(&loaded, writer, motion);
    std::vector<float> m = Matrices(loaded.model.Model());
    xggldModelCalcMotionMatrices(m.data(), loaded.model.Model(), loaded.motion.Motion(), 1, nullptr);
    EXPECT_NEAR(m[32 + 12], 0, 1e-4);
    EXPECT_NEAR(m[32 + 13], 2, 1e-4);
    EXPECT_NEAR(m[16 + 1], 1, 1e-4);  // the root's X axis points at the target
}

TEST(XggldNodeTest, SingleNodeQueriesMatchTheWholeComputation) {
    Loaded loaded;
    Load(&loaded, XggldMakeBoxFigure(30), XggldMakeBoxFigureMotion(30));
    const XggldModel* model = loaded.model.Model();
    float base[16];
    // A base that both turns and moves makes a query that left it out differ from the whole
    // computation.
    xggldMatRotationY(base, 3000);
    base[12] = 2;
    std::vector<float> m = Matrices(model), rest = Matrices(model);
    // Rest matrices do not depend on the frame, so one computation serves the whole loop.
    xggldModelCalcRestMatrices(rest.data(), model, base);
    // The frames include the start, a fraction between whole frames and later times; the nodes
    // include the root and the last of the 30, index 29.
    for (float frame : {0.0f, 7.5f, 30.0f, 59.0f, 75.0f}) {
        xggldModelCalcMotionMatrices(m.data(), model, loaded.motion.Motion(), frame, base);
        for (uint32_t node : {0u, 1u, 3u, 17u, 29u}) {
            float one[16];
            xggldModelGetNodeMatrixAnimated(one, model, node, loaded.motion.Motion(), frame, base);
            ExpectMatrixNear(one, &m[16 * node], 1e-3f);
            xggldModelGetNodeMatrix(one, model, node, base);
            ExpectMatrixNear(one, &rest[16 * node], 1e-3f);
        }
    }
}

TEST(XggldNodeTest, MatMultiplyArrayAndPaletteWithBind) {
    float base[16];
    xggldMatTranslation(base, 1, 2, 3);
    float out[32];
    // With null in place of the input array, each output is the base itself. Checking the second
    // matrix shows that the whole count was handled.
    xggldMatMultiplyArray(out, base, nullptr, 2);
    ExpectMatrixNear(&out[16], base, 0);

    XggldModelWriter writer;
    XggldNode node = XggldModelWriter::MakeNode(0, -1, kTranslate, nullptr, nullptr, 0);
    // MakeNode sets this flag; with it cleared the inverse bind matrix takes part in the palette.
    node.flags &= ~XGGLD_NODE_NO_BIND;
    xggldMatTranslation(node.inverseBind, -1, -2, -3);
    writer.AddNode(node);
    XggldMotionWriter motion;
    Loaded loaded;
    Load(&loaded, writer, motion);
    float m[16], palette[16];
    // No base is given here because the palette step below applies it. Passing it to both would
    // count it twice.
    xggldModelCalcRestMatrices(m, loaded.model.Model(), nullptr);
    xggldModelCalcWorldMatrices(palette, loaded.model.Model(), m, base);
    float expected[16];
    xggldMatIdentity(expected);
    // The node's translation (1, 2, 3) and its inverse bind (-1, -2, -3) cancel, so only the
    // base's (1, 2, 3) remains.
    expected[12] = 1;
    expected[13] = 2;
    expected[14] = 3;
    ExpectMatrixNear(palette, expected);
}

}  // namespace
