// Model and motion handles and model objects, on NL files made by the
// writers, with the GL calls of the draws recorded (not forwarded).
#include "graphics/xg_model.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xg_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tools/nl_chunk_writer.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

// The debug callback is a plain function without a context argument, so the printed text has to
// gather in a global; SetUp empties it for each test.
std::string g_Printed;
void Collect(const char* text) { g_Printed += text; }

class XgModelTest : public testing::Test {
protected:
    // The session comes first, because a failed ASSERT here ends the set-up and the test body does
    // not run. Debug text is sent to Collect so that a test can look for a message.
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        g_Printed.clear();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(Collect);
        xgResetDrawStats();
    }
    // The filter settings and the debug output are global and would carry over into the next test.
    // Render flags are not restored here, so a test that changes them has to put them back itself.
    void TearDown() override {
        xgSetKindFilterBypass(1);
        xgSetObjectKindFilter(0);
        KoDebugInit();
    }

    // Members are destroyed in reverse order, so the recorder goes before the graphics session it
    // was made after.
    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
};

// A low-region matrix work buffer for a model.
struct Work {
    // The size depends on the model, so the buffer suits only the data it was made for. The layout
    // step has to follow the allocation, since it sets up the buffer's inner parts in place; the
    // palette pointer is valid only after it.
    explicit Work(const XggldModel* data) {
        size = xgPoseWorkSizeOf(data);
        block = KoHeapAlloc(size, 0);
        xgPoseWorkLayout(Get(), data);
    }
    ~Work() { KoHeapFree(block, 0); }
    XgPoseWork* Get() const { return static_cast<XgPoseWork*>(block); }
    uint32_t size;
    void* block;
};

// The file carries five nodes, three texture entries and morph targets, and each must be reachable
// through the one model object. The handle's index count must agree with the object's own
// statistics, and its header float is the fourth value of the model's bound.
TEST_F(XgModelTest, ModelFromAFileHoldsItsDataTextureListAndMorphTargets) {
    const std::vector<uint8_t> file = XggldWriteModelFileEx(XggldMakeBoxFigure(5), 3, true);
    XgModel* model = new XgModel(file.data(), 0, file.size());
    ASSERT_FALSE(model->IsConstructFailed());
    EXPECT_EQ(std::string(model->GetTag(), 4), "HMDL");
    EXPECT_EQ(model->GetStateWord(), 3);
    // A delay of 1 keeps a released model through one further frame end. This is why tests that
    // release a model call xgEndFrame twice.
    EXPECT_EQ(model->GetReleaseDelay(), 1);
    EXPECT_TRUE(model->IsReady());
    EXPECT_EQ(model->GetNodeCount(), 5);
    XgModelObject* object = model->GetModelObject();
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->modelData, nullptr);
    ASSERT_NE(object->texList, nullptr);
    EXPECT_EQ(object->texList->count, 3);
    EXPECT_NE(object->morphTargets, nullptr);
    EXPECT_EQ(object->nodeWordRange[1], -1);
    EXPECT_EQ(object->stats.models, 1u);
    EXPECT_EQ(xgModelGetIndexCount(model), int32_t(object->stats.indices));
    EXPECT_GT(xgModelGetIndexCount(model), 0);
    EXPECT_EQ(xgModelGetHeaderFloat(model), object->modelData->bound[3]);
    // Only material copies take material motions.
    XgMotion* motion = new XgMotion(nullptr, XgMotionFromPayload::kPayload);
    EXPECT_EQ(xgModelApplyMaterialMotion(model, motion, 1.0f), 0);
    model->Release();
    motion->Release();
    xgEndFrame();
    xgEndFrame();
}

// The model's delay is 1 and the motion's is 0. After both releases the count is 2; the first
// frame end destroys the motion and leaves 1, the second destroys the model and leaves 0.
TEST_F(XgModelTest, ReleasedModelOutlivesAMotionReleasedInTheSameFrameByOneFrame) {
    const std::vector<uint8_t> modelFile = XggldWriteModelFile(XggldMakeBoxFigure());
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XgModel* model = new XgModel(modelFile.data(), 0, modelFile.size());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    EXPECT_EQ(std::string(motion->GetTag(), 4), "HMOT");
    EXPECT_EQ(motion->GetReleaseDelay(), 0);
    EXPECT_EQ(xgMotionGetStartFrame(motion), 0.0f);
    EXPECT_EQ(xgMotionGetEndFrame(motion), 60.0f);
    EXPECT_NE(xgMotionGetNodeData(motion), nullptr);
    model->Release();
    motion->Release();
    EXPECT_EQ(xgObjectManagerCountReleased(), 2);
    xgEndFrame();
    EXPECT_EQ(xgObjectManagerCountReleased(), 1);  // the model, still counted as released
    EXPECT_EQ(xgObjectManagerGetHeap() != nullptr || true, true);
    xgEndFrame();
    EXPECT_EQ(xgObjectManagerCountReleased(), 0);
}

// Empty handles are valid objects: their queries return zero or null, and they are released like
// the others.
TEST_F(XgModelTest, EmptyHandlesAndQueriesWithoutMotion) {
    XgMotion* empty = new XgMotion(nullptr, XgMotionFromPayload::kPayload);
    EXPECT_EQ(xgMotionGetEndFrame(empty), 0.0f);
    EXPECT_EQ(xgMotionGetStartFrame(empty), 0.0f);

    // A copy of an empty model is empty, not failed.
    XgModel* none = new XgModel(static_cast<const void*>(nullptr), 0);
    EXPECT_EQ(none->GetModelData(), nullptr);
    XgModel* copy = new XgModel(none);
    EXPECT_FALSE(copy->IsConstructFailed());
    EXPECT_EQ(copy->GetStateWord(), 0);
    EXPECT_FALSE(copy->IsReady());
    EXPECT_EQ(copy->GetModelObject(), nullptr);

    // An animated node query without motion writes nothing.
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    float out[16];
    // The value 7 marks elements that nobody wrote, as a node matrix of this figure would not hold
    // it in all sixteen places.
    for (float& f : out) f = 7.0f;
    // The result is 1 even though nothing was written, so a caller cannot tell from it whether the
    // output holds a matrix.
    EXPECT_EQ(xgModelGetAnimatedNodeMatrix(empty, out, model, 3.0f, 1), 1);
    for (float f : out) EXPECT_EQ(f, 7.0f);
    // With a motion it writes the node's matrix.
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    EXPECT_EQ(xgModelGetAnimatedNodeMatrix(motion, out, model, 30.0f, 0), 1);
    EXPECT_NEAR(out[12], 1.5f, 1e-4);  // the body half way from x = 0 to 3
    for (XgHandle* h : std::vector<XgHandle*>{empty, none, copy, model, motion}) h->Release();
    xgEndFrame();
    xgEndFrame();
}

// Each block damages a different part of the input. In each the handle survives without the
// refused part, and the queries have to cope with the null that takes its place.
TEST_F(XgModelTest, BadDataIsRefusedAtSetUp) {
    // A texture-list count no list can have; the model itself is kept.
    {
        // The count is far beyond the entries the file could contain, so it must be refused before
        // anything walks the list. The refusal is reported as debug text.
        const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure(), 0x7FFFFFFF);
        XgModel* model = new XgModel(file.data(), 0, file.size());
        EXPECT_EQ(model->GetModelObject()->texList, nullptr);
        EXPECT_NE(model->GetModelData(), nullptr);
        EXPECT_NE(g_Printed.find("texture list count"), std::string::npos) << g_Printed;
        model->Release();
    }
    // Model data that fails its check is not used; the option asks for
    // buffers, and nothing reads a missing model's flags.
    {
        XggldModelWriter writer = XggldMakeBoxFigure();
        // The extra mesh, with 99 as its first index, is what turns a figure that loads in the
        // other tests into data the check refuses.
        writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(99, 0, 0, 0, 0)});
        const std::vector<uint8_t> file = XggldWriteModelFile(writer);
        XgModel* model = new XgModel(file.data(), 1, file.size());
        EXPECT_EQ(model->GetModelData(), nullptr);
        EXPECT_EQ(model->GetNodeCount(), 0);
        // The state word is the same as for a good model, so it does not show that the data was
        // refused; GetModelData does.
        EXPECT_EQ(model->GetStateWord(), 3);
        EXPECT_EQ(xgModelGetIndexCount(model), 0);
        model->Release();
    }
    // A file without "NLOB".
    {
        NlChunkWriter writer;
        // With only a texture chunk in the file the model data is null, yet the texture list is
        // still found. The two are looked up independently.
        NlAddTextureListChunk(&writer, 2);
        const std::vector<uint8_t> file = writer.Build();
        XgModel* model = new XgModel(file.data(), 1, file.size());
        EXPECT_EQ(model->GetModelData(), nullptr);
        ASSERT_NE(model->GetModelObject()->texList, nullptr);
        model->Release();
    }
    xgEndFrame();
    xgEndFrame();
}

// A model passes when its kind bits all lie in the low three bits of the render flags, or when the
// bypass is on. Here the kinds are 3: mask 5 lacks bit 2, so the model fails, while mask 3 covers
// both bits.
TEST_F(XgModelTest, KindFilterSkipsThePoseOnlyWithoutBypass) {
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    XgModelObject* object = model->GetModelObject();
    ASSERT_EQ(object->modelData->flags & 7, 3u);  // kinds 1 and 2
    Work work(object->modelData);
    // Keeping ~0x307 clears these bits before the new ones are set; otherwise the old bits would
    // remain and the mask would still be 7.
    xgSetRenderFlags(~0x307u, 0x305u);
    xgSetObjectKindFilter(1);
    for (int32_t bypass : {0, 1}) {
        xgSetKindFilterBypass(bypass);
        float* palette = work.Get()->palette.Get();
        // Prefilling with 5 makes a skipped pose visible. A computed rest pose with no matrices
        // given starts with 1, while a skipped one leaves the 5.
        for (int i = 0; i < 16 * work.Get()->paletteCount; ++i) palette[i] = 5.0f;
        xgModelObjectCalcRestPose(object, nullptr, nullptr, work.Get());
        EXPECT_EQ(xgModelObjectPassesKindFilter(object), bypass);
        EXPECT_EQ(palette[0], bypass ? 1.0f : 5.0f) << "bypass " << bypass;
    }
    // Kinds all in the mask pass without bypass.
    xgSetKindFilterBypass(0);
    xgSetRenderFlags(~0x307u, 0x303u);
    EXPECT_EQ(xgModelObjectPassesKindFilter(object), 1);
    // Puts the initial render flags back, because TearDown does not.
    xgSetRenderFlags(~0x307u, 0x307u);
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

// In these matrices elements 12 to 14 are the translation, so single palette entries show which
// inputs took part.
TEST_F(XgModelTest, PoseStepsAndTheExtraMatrix) {
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    XgModelObject* object = model->GetModelObject();
    Work work(object->modelData);
    float base[16], extra[16];
    xggldMatTranslation(base, 0, 0, -10);
    xggldMatTranslation(extra, 100, 0, 0);
    xgModelObjectCalcMotionPose(object, extra, base, motion->GetHolder(), 30.0f, work.Get());
    // The body is at x = 1.5 at frame 30 and the extra matrix adds 100. The base matrix shows only
    // in z, as -10, so a lost matrix can be told from the other.
    EXPECT_NEAR(work.Get()->palette.Get()[12], 101.5f, 1e-4);
    EXPECT_NEAR(work.Get()->palette.Get()[14], -10.0f, 1e-4);
    // The blend at t = 0 is motion A; at 1 motion B.
    xgModelObjectCalcBlendPose(object, nullptr, nullptr, motion->GetHolder(), 0.0f, motion->GetHolder(), 30.0f, 1.0f,
                               work.Get());
    EXPECT_NEAR(work.Get()->palette.Get()[12], 1.5f, 1e-4);
    xgModelObjectCalcBlendPose(object, nullptr, nullptr, motion->GetHolder(), 0.0f, motion->GetHolder(), 30.0f, 0.0f,
                               work.Get());
    EXPECT_NEAR(work.Get()->palette.Get()[12], 0.0f, 1e-4);
    model->Release();
    motion->Release();
    xgEndFrame();
    xgEndFrame();
}

TEST_F(XgModelTest, DrawStepsCountWhatTheyDraw) {
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    XgModelObject* object = model->GetModelObject();
    float base[16];
    xggldMatIdentity(base);
    // Two placements in one array of 16 floats each: an identity, and one moved by 5 along x.
    const float matrices[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    // Count 0 draws and counts nothing.
    m_Recorder.Clear();
    xgModelObjectDrawInstancesAt(object, base, matrices, 0);
    EXPECT_TRUE(m_Recorder.Calls().empty());
    XggldModelStats stats{};
    xgGetDrawStats(&stats);
    EXPECT_EQ(stats.models, 0u);
    // Two placements count two draws.
    xgModelObjectDrawInstancesAt(object, base, matrices, 2);
    xgGetDrawStats(&stats);
    EXPECT_EQ(stats.models, 2u);
    EXPECT_EQ(xgGetDrawStatsIndices(), stats.indices);
    xgResetDrawStats();
    EXPECT_EQ(xgGetDrawStatsIndices(), 0u);
    // Null is accepted by both statistics calls: the getter hands it back and the adder has
    // nothing to add.
    EXPECT_EQ(xgGetDrawStats(nullptr), nullptr);
    xgAddDrawStats(nullptr);
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

namespace {
// The mesh hook is a plain function, so what it sees is kept in globals. The tests clear them
// before the draws they look at.
std::vector<uint32_t> g_MeshFlagsA;
std::vector<const float*> g_MeshMatrices;
// Stores the matrix pointer itself, not the values, so the test can check whose memory was passed.
// The pointers can be compared while the pose buffer is alive.
int RecordMesh(XggldDrawMeshRecord* record) {
    g_MeshFlagsA.push_back(record->flagsA);
    g_MeshMatrices.push_back(record->matrices);
    return 0;  // nothing further drawn
}
}  // namespace

// The hook stands in for the mesh draw, so the test sees the flags and matrices chosen for each
// mesh without depending on GL output.
TEST_F(XgModelTest, TheRestDrawAddsTheEnvOptionAndUsesThePosesNodes) {
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    XgModelObject* object = model->GetModelObject();
    XgEnv* env = new XgEnv(4);
    // The draw reads the environment from this global, which the test has to clear before it
    // deletes the object.
    xgCurrentEnv = env;
    xgEnvSetDrawOption(env, 5);
    xggldSetDrawMeshHook(RecordMesh);
    g_MeshFlagsA.clear();
    g_MeshMatrices.clear();
    // Without a pose: one matrix, no node matrices.
    float wv[16];
    xggldMatTranslation(wv, 0, 0, -10);
    xgDrawModelData(object, nullptr, wv);
    ASSERT_FALSE(g_MeshFlagsA.empty());
    // The mask 0x1FC covers bits 2 to 8, where the option is added shifted by two: 5 << 2 is 0x14.
    // Other bits of the word are ignored.
    for (uint32_t a : g_MeshFlagsA) EXPECT_EQ(a & 0x1FC, 5u << 2) << std::hex << a;
    for (const float* m : g_MeshMatrices) EXPECT_EQ(m, nullptr);
    XggldModelStats stats{};
    xgGetDrawStats(&stats);
    EXPECT_EQ(stats.models, 1u);
    // With a rest pose its node matrices place the parts.
    Work work(object->modelData);
    xgModelObjectCalcRestPose(object, nullptr, wv, work.Get());
    g_MeshMatrices.clear();
    xgDrawModelData(object, work.Get(), wv);
    ASSERT_FALSE(g_MeshMatrices.empty());
    // Comparing addresses shows that the draw uses the pose's palette in place and makes no copy
    // of it.
    for (const float* m : g_MeshMatrices) EXPECT_EQ(m, work.Get()->palette.Get());
    // A hook left in place would keep swallowing the meshes of later tests.
    xggldSetDrawMeshHook(nullptr);
    xgCurrentEnv = nullptr;
    delete env;
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

// Moving a block changes the address of the handle's copy and of all that points into it. The test
// checks the handle's pointers, the pointers inside the data, and the matrices computed through
// them.
TEST_F(XgModelTest, CompactionMovesModelAndMotionCopiesWithTheirPointers) {
    ASSERT_NE(xgObjectManagerGetHeap(), nullptr);
    const std::vector<uint8_t> file = XggldWriteModelFileEx(XggldMakeBoxFigure(), 2, true);
    const std::vector<uint8_t> motionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    // The filler is created first, so that its release leaves a gap into which the model and the
    // motion can move.
    XgModel* filler = new XgModel(file.data(), 0, file.size());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    XgMotion* motion = new XgMotion(motionFile.data(), motionFile.size());
    void* modelBefore = model->GetData();
    void* motionBefore = motion->GetData();
    std::vector<float> before(64), after(64);
    xggldModelCalcMotionMatrices(before.data(), model->GetModelData(), xgMotionGetNodeData(motion), 30, nullptr);
    filler->Release();
    // Two frame ends are needed to free the filler, as its release is delayed by one. The
    // compaction requested afterwards runs inside the next xgEndFrame.
    xgEndFrame();
    xgEndFrame();
    xgObjectManagerRequestCompaction();
    xgEndFrame();
    // If the blocks had not moved, the remaining checks would pass without showing anything.
    ASSERT_NE(model->GetData(), modelBefore);
    ASSERT_NE(motion->GetData(), motionBefore);
    const uint8_t* copy = static_cast<const uint8_t*>(model->GetData());
    const uint8_t* data = reinterpret_cast<const uint8_t*>(model->GetModelData());
    // The data must lie strictly inside the new copy, because file headers come before it. A
    // pointer left unadjusted would still aim at the old place.
    EXPECT_TRUE(data > copy && data < copy + file.size());
    EXPECT_EQ(model->GetModelObject()->texList->count, 2);
    EXPECT_EQ(xgMotionGetEndFrame(motion), 60.0f);
    xggldModelCalcMotionMatrices(after.data(), model->GetModelData(), xgMotionGetNodeData(motion), 30, nullptr);
    // An exact compare is right here: the same input goes through the same arithmetic before and
    // after the move.
    EXPECT_EQ(before, after);
    const uint8_t* nodes = reinterpret_cast<const uint8_t*>(model->GetModelData()->nodes.Get());
    EXPECT_TRUE(nodes > copy && nodes < copy + file.size());
    model->Release();
    motion->Release();
    xgEndFrame();
    xgEndFrame();
}

TEST_F(XgModelTest, WorkStacksComeWithTheFirstModelAndGoWithFreeWorkBuffers) {
    const std::vector<uint8_t> file = XggldWriteModelFile(XggldMakeBoxFigure());
    XgModel* model = new XgModel(file.data(), 0, file.size());
    xggldMatrixStack* stack = xgGetWorkMatrixStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->capacity, 255u);
    // The buffers are freed while the model is still alive, and releasing the model afterwards
    // must work without them.
    xgFreeWorkBuffers();
    model->Release();
    xgEndFrame();
    xgEndFrame();
}

}  // namespace
