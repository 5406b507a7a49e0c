// Morph handles: construction from NL files, binding, weights and the
// draw step.
#include "graphics/xg_morph.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_error.h"
#include "graphics/xg_gl.h"
#include "graphics/xg_system.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"

namespace {

// Counts the used blocks of the system heap. Comparing two counts shows whether a step freed what
// it replaced.
uint32_t UsedBlocks() {
    KoHeapInfo info{};
    KoHeapSysGetInfo(&info, 0);
    return info.usedCount;
}

// The error handler has no context argument, so the codes gather in a global in the order they are
// reported. Its first argument is not kept.
std::vector<int32_t> g_Codes;
void CollectCode(int32_t, int32_t code) { g_Codes.push_back(code); }

// Copies the values byte for byte, as the writers take vertex data raw. T must therefore be a
// plain type without pointers or padding that matters.
template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// One list of one vertex at (1, 2, 3).
XggldModelWriter OneVertexModel() {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    w.AddVertexList(XGGLD_VF_POSITION, 1, {{XGGLD_VF_POSITION, 3, GL_FLOAT, 0, {0}}},
                    Bytes(std::vector<float>{1, 2, 3}));
    // The strip names vertex 0 three times and so has no area. That is enough, because the tests
    // read the deformed vertex from memory.
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 0, 0}});
    w.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return w;
}

// `count` targets, target k moving the vertex by (k + 1, 0, 0) as deltas.
std::vector<uint8_t> Targets(int count) {
    // Because each target moves x by a different amount, the sum shows which weights were applied.
    // With four targets at weight 0.5 the vertex goes from 1 to 1 + 0.5 * 10 = 6.
    XggldMorphTargetWriter t(1);
    for (int k = 0; k < count; ++k) {
        const int i = t.AddTarget();
        t.SetList(i, 0, XGGLD_VF_POSITION, 1, {{XGGLD_VF_POSITION | XGGLD_MORPH_DELTA, 3, GL_FLOAT, 0, {0}}},
                  Bytes(std::vector<float>{float(k + 1), 0, 0}));
    }
    return XggldWriteMorphTargetFile(t);
}

// Each test gets its own small graphics system without a display. Handles passed to Keep are
// released by the fixture, and the loaded one-vertex model serves as the base that the morphs
// deform.
class XgMorphTest : public testing::Test {
protected:
    void SetUp() override {
        XgConfig config;
        xgSetDefaultConfig(&config, 640, 480);
        config.graphicsHeapSize = 0;
        config.objectHeapSize = 256 * 1024;
        config.textureHeapSize = 1024;
        config.frameAreaSize = 1024;
        config.areaESize = 0;
        config.debugTextCapacity = 0;
        // The block is sized from the finished config, so the config must not change between this
        // call and xgInitSystem. It holds the system's memory and has to stay allocated until
        // xgTermSystem is done.
        m_Block = KoHeapAlloc(xgGetSystemBlockSize(&config) + XG_BLOCK_SLACK, 0);
        ASSERT_NE(m_Block, nullptr);
        ASSERT_EQ(xgInitSystem(nullptr, 0, nullptr, &config, m_Block), 1);
        xgSetErrorHandler(CollectCode);
        g_Codes.clear();
        ASSERT_TRUE(m_Model.Load(XggldWriteModelFile(OneVertexModel())));
    }
    // The order matters: handles are released while their manager still exists, the frame end lets
    // it process the releases, and only then do the system and finally its block go.
    void TearDown() override {
        xgSetErrorHandler(nullptr);
        for (XgHandle* handle : m_Handles) handle->Release();
        xgEndFrame();
        xgTermSystem();
        KoHeapFree(m_Block, 0);
    }
    // Registers the handle for release in TearDown, so a test that stops early at a failed ASSERT
    // still gives it back.
    template <class T>
    T* Keep(T* handle) {
        m_Handles.push_back(handle);
        return handle;
    }
    // Runs the update and reads x of the first vertex straight from the work copy. A failed update
    // returns -1000, far from any position these targets can produce.
    float Position(XgMorphBase* m, float frame) {
        XggldModel* work = xgMorphUpdate(m, frame);
        if (work == nullptr) return -1000;
        const auto* list = static_cast<const XggldVertexList*>(work->vertexLists.Get()[0].record.Get());
        return static_cast<const float*>(list->attribs.Get()[0].data.Get())[0];
    }

    void* m_Block = nullptr;
    std::vector<XgHandle*> m_Handles;
    XggldLoadedFile m_Model;
};

}  // namespace

TEST_F(XgMorphTest, BindingGivesOneWeightPerTargetAndSetAllWeights) {
    const std::vector<uint8_t> file = Targets(4);
    XgMorphTarget* target = Keep(new XgMorphTarget(file.data(), file.size()));
    ASSERT_TRUE(target->IsReady());
    EXPECT_EQ(target->GetTag(), std::string("HMRT"));
    XgMorph* morph = Keep(new XgMorph());
    EXPECT_EQ(morph->GetTag(), std::string("HMRP"));
    EXPECT_EQ(morph->GetStateWord(), 1);

    // The base model has to be set before a target is bound, because the work copy is made from
    // it.
    EXPECT_EQ(xgMorphBindTarget(morph, target), 0);  // no base model yet
    EXPECT_EQ(morph->fields.workCopy, nullptr);
    xgMorphSetBaseModel(morph, m_Model.Model());
    ASSERT_EQ(xgMorphBindTarget(morph, target), 1);
    ASSERT_EQ(morph->fields.weightCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(xgMorphGetTargetWeight(morph, i), 0.0f);
    EXPECT_FLOAT_EQ(Position(morph, 0), 1);
    EXPECT_EQ(xgMorphSetAllWeights(morph, 0.5f), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(xgMorphGetTargetWeight(morph, i), 0.5f);
    EXPECT_FLOAT_EQ(Position(morph, 0), 1 + 0.5f * (1 + 2 + 3 + 4));

    // Indices outside the weights are refused.
    EXPECT_EQ(xgMorphSetTargetWeight(morph, 4, 1), 0);
    EXPECT_EQ(xgMorphSetTargetWeight(morph, -1, 1), 0);
    EXPECT_EQ(xgMorphGetTargetWeight(morph, 4), 0.0f);
    // This lower-level setter returns the weight it replaced, not a success flag. For an index
    // outside the range it returns 0, which also could be a real old weight.
    EXPECT_EQ(xgMorphSetWeight(&morph->fields, 9, 1), 0.0f);
    EXPECT_EQ(xgMorphSetTargetWeight(morph, 3, 1), 1);
    // Returns the 1 set on the line before, not the new 2.
    EXPECT_EQ(xgMorphSetWeight(&morph->fields, 3, 2), 1.0f);

    // Binding again replaces the copy, buffer and weights (all 0 again).
    const uint32_t blocks = UsedBlocks();
    ASSERT_EQ(xgMorphBindTarget(morph, target), 1);
    // An equal count shows that the second bind freed the first one's blocks instead of adding to
    // them.
    EXPECT_EQ(UsedBlocks(), blocks);
    EXPECT_EQ(xgMorphGetTargetWeight(morph, 3), 0.0f);
    // A failed bind leaves the morph unbound.
    EXPECT_EQ(xgMorphBindTarget(morph, nullptr), 0);
    EXPECT_EQ(morph->fields.workCopy, nullptr);
    EXPECT_EQ(morph->fields.weights, nullptr);
    EXPECT_EQ(morph->deformBuffer, nullptr);
    EXPECT_EQ(UsedBlocks(), blocks - 3);
}

TEST_F(XgMorphTest, BadDataFailsTheHandles) {
    // A generic data block (not an NL file) that the handle base copies.
    std::vector<uint8_t> bad(32, 0);
    const XgDataHeader header{{'X', 'X', 'X', 'X'}, 16, 16, 0, 0};
    std::memcpy(bad.data(), &header, sizeof header);
    XgMorphTarget* target = Keep(new XgMorphTarget(bad.data(), bad.size()));
    EXPECT_TRUE(target->IsConstructFailed());
    EXPECT_FALSE(target->IsReady());
    // The error is reported exactly once, with a code that differs between targets (55) and morph
    // motions (56).
    EXPECT_EQ(g_Codes, std::vector<int32_t>{55});

    g_Codes.clear();
    XgMorphMotion* motion = Keep(new XgMorphMotion(bad.data(), bad.size()));
    EXPECT_TRUE(motion->IsConstructFailed());
    EXPECT_EQ(g_Codes, std::vector<int32_t>{56});
    EXPECT_EQ(xgMorphMotionGetEndFrame(motion), 0.0f);

    // A target count the chunk cannot hold.
    std::vector<uint8_t> big = Targets(1);
    // A second writer of the same shape is built only to learn where the chunk's payload starts.
    // The offset holds for the file above because both have one target and are laid out alike.
    XggldMorphTargetWriter probe(1);
    probe.AddTarget();
    NlChunkWriter layout;
    const int chunk = probe.Build().AddTo(&layout, "NLMT");
    const uint32_t at = layout.PayloadOffset(chunk);
    const uint32_t huge = 0x01000000;
    // The count is the first word of the payload, so these four bytes turn a good file into one
    // that claims 0x01000000 targets.
    std::memcpy(&big[at], &huge, 4);
    g_Codes.clear();
    XgMorphTarget* overflow = Keep(new XgMorphTarget(big.data(), big.size()));
    EXPECT_TRUE(overflow->IsConstructFailed());
    // This failure shows only in the handle's state; the error handler is not called, unlike for a
    // block of the wrong kind.
    EXPECT_TRUE(g_Codes.empty());
}

TEST_F(XgMorphTest, MorphMotionEvaluatesItsWeightsAtTheFrame) {
    const std::vector<uint8_t> targets = Targets(2);
    XgMorphTarget* target = Keep(new XgMorphTarget(targets.data(), targets.size()));
    XggldMotionWriter m;
    m.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_ONCE);
    m.SetRange(0, 20);
    // One linear channel drives the weight of target 1 from 0 at frame 0 to 1 at frame 20. Target
    // 1 moves the vertex by 2, so frame 10 gives 1 + 0.5 * 2 = 2.
    m.AddChannel(XGGLD_CH_MORPH_WEIGHT, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 1, 0, 20, 0, 20,
                 std::vector<XggldKeyF1>{{0, 0}, {20, 1}});
    const std::vector<uint8_t> file = XggldWriteMorphMotionFile(m);
    XgMorphMotion* motion = Keep(new XgMorphMotion(file.data(), file.size()));
    ASSERT_TRUE(motion->IsReady());
    EXPECT_EQ(motion->GetTag(), std::string("HMMT"));
    EXPECT_FLOAT_EQ(xgMorphMotionGetEndFrame(motion), 20);
    xgMorphMotionSetBaseModel(motion, m_Model.Model());
    ASSERT_EQ(xgMorphMotionBindTarget(motion, target), 1);
    EXPECT_FLOAT_EQ(Position(motion, 10), 1 + 0.5f * 2);
    // The last key's weight of 1 is not held beyond the motion's range, so the vertex returns to
    // its base position.
    EXPECT_FLOAT_EQ(Position(motion, 30), 1);  // outside: zero weights
}

// The move is played by hand, so the pointer adjustment can be tested without waiting for a real
// compaction. The handle's own block stays in place and is still freed by the handle.
TEST_F(XgMorphTest, ATargetFollowsAMoveOfItsData) {
    const std::vector<uint8_t> file = Targets(2);
    XgMorphTarget* target = Keep(new XgMorphTarget(file.data(), file.size()));
    ASSERT_TRUE(target->IsReady());
    // The manager's compaction copies the block, then tells the handle.
    auto* moved = static_cast<uint8_t*>(KoHeapAlloc(target->copySize, 0));
    std::memcpy(moved, target->GetData(), target->copySize);
    // The offset is taken before AfterMove, since that call changes the shape pointer. The shape
    // must keep the same distance from the start of the new block.
    const size_t offset = reinterpret_cast<uint8_t*>(target->shape) - static_cast<uint8_t*>(target->GetData());
    target->AfterMove(target->GetData(), moved);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(target->shape), moved + offset);
    EXPECT_EQ(target->shape->count, 2u);
    const auto* entries = reinterpret_cast<const uint8_t*>(target->shape->targets.Get());
    EXPECT_GE(entries, moved);
    EXPECT_LT(entries, moved + target->copySize);
    // The check walks the whole set against the base model, so it covers inner pointers beyond the
    // entry table tested above; 0 means nothing was refused.
    EXPECT_EQ(xggldCheckMorphTargetSet(target->shape, target->shapeSize, m_Model.Model()), 0);
    // The handle's destructor only clears the set; it reads nothing there.
    KoHeapFree(moved, 0);
}

// Binding replaces the shape only on success, in contrast to binding a morph, where a failure
// leaves nothing bound.
TEST_F(XgMorphTest, BindingAShapeTakesTheFirstPayloadOfAnNlifBlockOnly) {
    const std::vector<uint8_t> file = Targets(2);
    XgMorphTarget* target = Keep(new XgMorphTarget(file.data(), file.size()));
    ASSERT_TRUE(target->IsReady());
    XggldMorphTargetSet* const shape = target->shape;
    ASSERT_NE(shape, nullptr);
    // Not an NL block: code 55 and the shape stays.
    std::vector<uint8_t> bad(32, 0);
    g_Codes.clear();
    EXPECT_EQ(xgMorphTargetBindShape(target, bad.data(), bad.size()), 0);
    EXPECT_EQ(g_Codes, std::vector<int32_t>{55});
    EXPECT_EQ(target->shape, shape);
    // A fresh copy of the file binds to its first payload.
    auto* fresh = static_cast<uint8_t*>(KoHeapAlloc(file.size(), 0));
    std::memcpy(fresh, file.data(), file.size());
    EXPECT_EQ(xgMorphTargetBindShape(target, fresh, file.size()), 1);
    const auto* at = reinterpret_cast<const uint8_t*>(target->shape);
    // The payload comes after the file's headers, so the shape must lie strictly behind the start
    // of the block.
    EXPECT_TRUE(at > fresh && at < fresh + file.size());
    // The handle's own shape goes back before the copy is freed, as the handle lives on until
    // TearDown and would otherwise point into freed memory.
    target->shape = shape;
    KoHeapFree(fresh, 0);
}
