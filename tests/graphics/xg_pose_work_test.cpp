// Pose buffers and matrix work buffers: sizes, layouts, the index-order
// matrix build with its skipped chain nodes and per-node callback.
#include "graphics/xg_pose_work.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_model.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"
#include "tests/support/graphics_session.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Holds the node indices Record was called with, in call order. SetUp empties it, so a test sees
// only the calls its own matrix builds made.
std::vector<int32_t> g_Called;
// Leaves two traces of each call: the node index in g_Called, and 100 added to element 12, the x
// translation. The second trace shows that the callback works on the stored matrix and not on a
// temporary copy.
void Record(int32_t node, float* matrix, void*) {
    g_Called.push_back(node);
    matrix[12] += 100.0f;
}

// Low-region block.
struct Block {
    // Allocates 16 bytes more than asked and zeroes them all, so a field that an init function
    // leaves alone reads as zero. The block owns its memory through a raw pointer and must not be
    // copied, or the destructor would free data twice.
    explicit Block(uint32_t size) : data(KoHeapAlloc(size + 16, 0)) { std::memset(data, 0, size + 16); }
    ~Block() { KoHeapFree(data, 0); }
    // Only casts the pointer; nothing is constructed. The bytes mean something as a T once the
    // matching xgModelInit... call has filled them in.
    template <class T>
    T* As() const {
        return static_cast<T*>(data);
    }
    void* data;
};

class XgPoseWorkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        g_Called.clear();
    }
    // Keeps the file bytes in m_Files because the model is built on a pointer into them. When
    // m_Files grows, the inner vectors are moved and keep their heap storage, so the addresses
    // given to earlier models stay valid.
    XgModel* Make(const XggldModelWriter& writer) {
        m_Files.push_back(XggldWriteModelFile(writer));
        XgModel* model = new XgModel(m_Files.back().data(), 0, m_Files.back().size());
        m_Models.push_back(model);
        return model;
    }
    void TearDown() override {
        // Runs while m_Files and m_Session still exist, since fixture members are destroyed only
        // after TearDown. The models are released first, and the two frame ends follow.
        for (XgModel* m : m_Models) m->Release();
        xgEndFrame();
        xgEndFrame();
    }
    testkit::GraphicsSession m_Session;
    std::vector<std::vector<uint8_t>> m_Files;
    std::vector<XgModel*> m_Models;
};

// Builds one unbranched line of nodes: node i has parent i - 1, the first has parent -1, and each
// is moved by 1 along x. The first `matrices` nodes get their own index as matrix index, the
// others -1. Nodes(10, 4) gives matrices 0 to 3 to nodes 0 to 3 and none to nodes 4 to 9. Nodes
// beyond the end of flags get 0.
XggldModelWriter Nodes(uint32_t count, uint32_t matrices, const std::vector<uint32_t>& flags = {}) {
    XggldModelWriter writer;
    const float t[3] = {1, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t f = i < flags.size() ? flags[i] : 0;
        writer.AddNode(XggldModelWriter::MakeNode(f, int(i) - 1, t, nullptr, nullptr, i < matrices ? int(i) : -1));
    }
    writer.SetMatrixCount(matrices);
    writer.LinkNodes();
    return writer;
}

TEST_F(XgPoseWorkTest, SizesFollowNodeAndPaletteCounts) {
    struct Case {
        uint32_t nodes, palette, pose, work;
    };
    // The expected sizes are the used bytes rounded up to a multiple of 16. For 10 nodes and 4
    // palette matrices the pose takes 16 + 50 * 10 = 516, so 528, and the work buffer 24 + 70 * 10
    // + 64 * 4 = 980, so 992.
    for (const Case& c : {Case{1, 0, 80, 96}, Case{10, 4, 528, 992}, Case{3, 0, 176, 240}, Case{65, 0, 3280, 4576}}) {
        XgModel* model = Make(Nodes(c.nodes, c.palette));
        EXPECT_EQ(xgModelGetPoseBufferSize(model), c.pose) << c.nodes;
        EXPECT_EQ(xgModelGetPoseWorkSize(model), c.work) << c.nodes;
        Block work(c.work);
        XgPoseWork* w = work.As<XgPoseWork>();
        xgModelInitMatrixWork(w, model);
        EXPECT_EQ(w->nodeCount, int32_t(c.nodes));
        EXPECT_EQ(w->paletteCount, int32_t(c.palette));
        const uint8_t* base = static_cast<uint8_t*>(work.data);
        // The node matrices start right after a 24-byte header.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(w->nodeMatrices.Get()) - base, 24);
        // The node words on a 4-byte boundary: 2 bytes after an odd count
        // of node flags.
        const uint32_t pad = c.nodes % 2 ? 2 : 0;
        // Each node has taken 64 bytes of matrix and 2 bytes of flags by this point, and each
        // palette matrix 64. With 3 nodes and no palette that is 24 + 198 = 222, and 2 bytes of
        // padding bring the words to offset 224.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(w->nodeWords.Get()) - base,
                  ptrdiff_t(24 + 66 * c.nodes + 64 * c.palette + pad));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(w->nodeWords.Get()) % 4, 0u);
        // The words add 4 bytes per node, which turns the 66 above into 70. The last word must
        // still end inside the size that was reported.
        EXPECT_LE(24 + 70 * c.nodes + 64 * c.palette + pad, c.work);
        Block pose(c.pose);
        XgPoseBuffer* p = pose.As<XgPoseBuffer>();
        xgModelInitPoseWork(p, model);
        // Two channels per node end the pose buffer, so the address just past them gives the bytes
        // really used: 166 of the reported 176 for 3 nodes.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(p->channels.Get() + 2 * c.nodes) - static_cast<uint8_t*>(pose.data),
                  ptrdiff_t(16 + 50 * c.nodes));
        // Valid indices run from 0 to nodeCount - 1. The count itself and -1 are the nearest
        // values outside, and both must give null.
        EXPECT_EQ(xgPoseWorkGetNodeMatrix(w, int32_t(c.nodes)), nullptr);
        EXPECT_EQ(xgPoseWorkGetNodeMatrix(w, -1), nullptr);
        EXPECT_EQ(xgPoseWorkGetNodeMatrix(w, 0), w->nodeMatrices.Get());
    }
    EXPECT_EQ(xgModelGetPoseWorkSize(nullptr), 0u);
    // Counts whose sizes would wrap in 32 bits are refused.
    XggldModel huge{};
    huge.nodeCount = 1;
    // At 64 bytes each, these palette matrices need far more than 32 bits can count. Cut to 32
    // bits, the total with one node would come to just 32 bytes, so the function has to return 0
    // instead.
    huge.matrixCount = 0x7FFFFFFF;
    EXPECT_EQ(xgPoseWorkSizeOf(&huge), 0u);
    huge.matrixCount = 0;
    EXPECT_EQ(xgPoseWorkSizeOf(&huge), 96u);
}

TEST_F(XgPoseWorkTest, ChainNodesAreSkippedAndCallbacksFollowTheNodeInfo) {
    // Nodes 2-4: a plain node, then a one-joint chain (root 3, end 4).
    XggldModelWriter writer;
    const float t[3] = {1, 0, 0};
    writer.AddNode(XggldModelWriter::MakeNode(0, -1, t, nullptr, nullptr, 0));
    writer.AddNode(XggldModelWriter::MakeNode(0, 0, t, nullptr, nullptr, 1));
    writer.AddNode(XggldModelWriter::MakeNode(0, 0, t, nullptr, nullptr, 2));
    XggldNode root = XggldModelWriter::MakeNode(XGGLD_NODE_CHAIN1_ROOT, 2, t, nullptr, nullptr, 3);
    root.boxHalf[0] = 1;
    writer.AddNode(root);
    writer.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_CHAIN_END, 3, t, nullptr, nullptr, 4));
    writer.LinkNodes();
    XgModel* model = Make(writer);
    ASSERT_NE(model->GetModelData(), nullptr) << "the chain must pass the model check";
    Block work(xgModelGetPoseWorkSize(model));
    XgPoseWork* w = work.As<XgPoseWork>();
    xgModelInitMatrixWork(w, model);
    float* m = w->nodeMatrices.Get();

    // Eight bytes of node info for each of the five nodes.
    Block info(8 * 5);
    XgNodeInfo* nodeInfo = info.As<XgNodeInfo>();
    // Every node asks for the callback at first, and nodes 0 and 1 are then taken out. Nodes 3 and
    // 4 keep asking, so their absence from g_Called shows that the build passes over chain nodes
    // even when their flag is set.
    for (int i = 0; i < 5; ++i) nodeInfo[i].flags = XG_NODE_INFO_CALLBACK2;
    nodeInfo[0].flags = 0;
    nodeInfo[1].flags = 0x1;  // other bits ask for nothing
    xgSetNodeCallback(Record);
    xgSetNodeCallback(nullptr);  // a null function leaves the callback installed
    EXPECT_EQ(xgGetNodeCallback(), Record);
    xgModelCalcRestPoseMatrices(w, model, nodeInfo);
    EXPECT_EQ(g_Called, (std::vector<int32_t>{2}));  // 0x80000 alone; not the chain nodes
    EXPECT_FLOAT_EQ(m[12], 1.0f);
    // Node 2 starts at float 2 * 16 = 32. Its parent is node 0, so its x is 1 + 1 = 2, and Record
    // adds 100.
    EXPECT_FLOAT_EQ(m[32 + 12], 102.0f);  // node 2 edited by the callback

    // A chain end outside a whole chain (data the loader would refuse, built
    // here on the bare matrix array) keeps what its matrix held.
    XggldModelWriter lone;
    lone.AddNode(XggldModelWriter::MakeNode(0, -1, t, nullptr, nullptr, 0));
    lone.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_CHAIN_END, 0, t, nullptr, nullptr, 1));
    lone.LinkNodes();
    XggldLoadedFile file(XggldWriteModelFile(lone));
    ASSERT_NE(file.Model(), nullptr);
    std::vector<XggldPoseEntry> pose(2);
    xggldModelInitPose(pose.data(), file.Model());
    // The fill value 9 appears in neither node's rest matrix, so any write to the second matrix,
    // floats 16 to 31, would show.
    std::vector<float> matrices(32, 9.0f);
    xgPoseCalcMatricesUnder(matrices.data(), file.Model(), pose.data(), nullptr, nullptr);
    EXPECT_FLOAT_EQ(matrices[12], 1.0f);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(matrices[i], 9.0f) << "element " << i;
}

TEST_F(XgPoseWorkTest, PosesAndMatricesFromMotions) {
    XgModel* model = Make(XggldMakeBoxFigure());
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    // Two pose buffers are needed because the overlay further down reads one pose as its source
    // while it writes the other.
    Block pose(xgModelGetPoseBufferSize(model)), other(xgModelGetPoseBufferSize(model));
    Block work(xgModelGetPoseWorkSize(model));
    XgPoseBuffer* p = pose.As<XgPoseBuffer>();
    XgPoseBuffer* q = other.As<XgPoseBuffer>();
    XgPoseWork* w = work.As<XgPoseWork>();
    xgModelInitPoseWork(p, model);
    xgModelInitPoseWork(q, model);
    xgModelInitMatrixWork(w, model);

    EXPECT_EQ(xgPoseEvalMotion(p, model, motion, 30), 1);
    EXPECT_FLOAT_EQ(p->pose.Get()[0].translate[0], 1.5f);
    xgPoseCalcMatrices(w, model, p, nullptr);
    EXPECT_FLOAT_EQ(w->nodeMatrices.Get()[12], 1.5f);
    // Goes from motion to matrices in one call, without a pose buffer from the caller.
    xgModelCalcMotionMatrices(w, model, motion, 60, nullptr);
    EXPECT_FLOAT_EQ(w->nodeMatrices.Get()[12], 0.0f);  // repeating: frame 60 is frame 0

    // Weight 1 gives the first motion's pose (blend towards B by 1 - weight).
    xgPoseBlendMotions(p, model, motion, 30, motion, 0, 1.0f);
    EXPECT_FLOAT_EQ(p->pose.Get()[0].translate[0], 1.5f);
    // Weight 0 is the other end of the blend: only the second motion counts, and at frame 0 its x
    // is 0.
    xgModelCalcBlendMatrices(w, model, motion, 30, motion, 0, 0.0f, nullptr);
    EXPECT_FLOAT_EQ(w->nodeMatrices.Get()[12], 0.0f);

    // The overlay copies the source where the motion has no channels.
    xgPoseInitFromModel(q, model);
    // 42 marks a value that only q holds. It must arrive in p for node 1, while node 0 still takes
    // its 1.5 from the motion.
    q->pose.Get()[1].translate[0] = 42.0f;
    xgPoseApplyOverlay(p, model, q, motion, 30);
    EXPECT_FLOAT_EQ(p->pose.Get()[1].translate[0], 42.0f);
    EXPECT_FLOAT_EQ(p->pose.Get()[0].translate[0], 1.5f);

    float base[16];
    xggldMatTranslation(base, 0, 0, -5);
    std::vector<float> under(16 * 4);
    // Writes to a plain float array, with no work buffer. q has the model's rest translation at
    // node 0, so element 14, the z translation, shows just the -5 of the base matrix.
    xgPoseCalcMatricesUnder(under.data(), model->GetModelData(), q->pose.Get(), base, nullptr);
    EXPECT_FLOAT_EQ(under[14], -5.0f);

    // Two identity matrices that differ in their translation, 7 and 8, so the stored value tells
    // which of them was written.
    const float copy[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 7, 7, 1,
                            1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 8, 8, 8, 1};
    xgPoseWorkSetMatrices(w, 3, copy, 2);  // only node 3 lies inside
    // Node 3 starts at float 3 * 16 = 48. The second matrix would belong to node 4, beyond the end
    // of the figure, and has to be dropped.
    EXPECT_FLOAT_EQ(w->nodeMatrices.Get()[48 + 12], 7.0f);
    EXPECT_EQ(xgPoseWorkGetReserved(), nullptr);
    // The motion is not in m_Models, so TearDown does not release it and the test has to.
    motion->Release();
}

}  // namespace
