// Object handles and the object draw dispatch: the state rules of objects
// (table of cases), queueing into the current env, and the draw paths run
// on queued entries with the GL calls recorded (not forwarded).
#include "graphics/xg_object.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_state.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"
#include "tests/support/graphics_session.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

// The parts of a mesh draw record that the tests compare. RecordMesh copies them out of each
// record it is handed, so a test can look at the draws after the pass has returned without holding
// on to the record itself.
struct DrawnMesh {
    int32_t set;
    uint32_t mask;
    const XggldModel* model;
};
// A global because the draw hook is a plain function with no user argument. SetUp and DrawPass
// clear it, so after a DrawPass it holds the meshes of that pass alone.
std::vector<DrawnMesh> g_Drawn;
// Appends one entry per mesh, so two meshes of the same set give two entries, in draw order.
int32_t RecordMesh(XggldDrawMeshRecord* r) {
    g_Drawn.push_back({r->meshSet, r->mask, r->model});
    return 1;
}

// Gives each test a fresh env, made current, and a box figure object that has a model but no
// motion. Tests that need a pose set m_Motion themselves.
class XgObjectTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Session.Ok());
        m_Recorder.RecordAll();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback([](const char*) {});
        m_Env = new XgEnv(16);
        ASSERT_FALSE(m_Env->IsConstructFailed());
        xgCurrentEnv = m_Env;
        // Most tests queue at the origin under an identity view, where the view volume could
        // otherwise decide whether anything is drawn. The one test about culling turns it back on.
        xgEnvSetCull(m_Env, 0);
        // The file bytes are kept in members, so they outlive the model and the motion built from
        // them.
        m_ModelFile = XggldWriteModelFile(XggldMakeBoxFigure());
        m_MotionFile = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
        m_Model = new XgModel(m_ModelFile.data(), 0, m_ModelFile.size());
        m_Motion = new XgMotion(m_MotionFile.data(), m_MotionFile.size());
        m_Object = new XgObject(m_Model);
        g_Drawn.clear();
        // The render state hands its hook to every mesh draw.
        xgStateSetDrawMeshHook(RecordMesh);
    }
    // The hooks and the global env pointers are cleared before the env is deleted, so none of them
    // is left pointing at it or at this test's recorder function. The object is released before
    // the model and motion it uses.
    void TearDown() override {
        xgStateSetDrawMeshHook(nullptr);
        xggldSetDrawMeshHook(nullptr);
        xgCurrentEnv = nullptr;
        xgDrawingEnv = nullptr;
        delete m_Env;
        m_Object->Release();
        m_Model->Release();
        m_Motion->Release();
        // A released model lives on for one more frame, so two frame ends are run to let the
        // delayed frees happen while the session still exists.
        xgEndFrame();
        xgEndFrame();
        KoDebugInit();
    }

    // Queues the object and draws its entry in one pass, as the env draw
    // would (without the draw list).
    XgDrawEntry* QueueOne() {
        // The count is compared because a refused draw adds no entry. Without this check the
        // caller would get the entry of an earlier call, as the count keeps growing when a test
        // queues more than once.
        const int32_t before = m_Env->entryCount;
        xgObjectDraw(m_Object);
        if (m_Env->entryCount == before) return nullptr;
        XgDrawEntry* entry = &m_Env->entries[m_Env->entryCount - 1];
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With an identity view the entry's model-view matrix equals its world matrix, so tests
        // can read depths straight from the placement.
        xgDrawEntryCalcViewMatrix(entry, identity);
        return entry;
    }
    // Returns the mesh sets drawn by the given passes. The passes are bits: 1 and 2 select one
    // pass each and 3 runs both. Repeated meshes of a set collapse into one element, so use
    // g_Drawn or CountCalls when the number of draws matters.
    std::set<int32_t> DrawPass(XgDrawEntry* entry, int32_t pass, uint32_t* mask = nullptr) {
        g_Drawn.clear();
        xgDrawingEnv = m_Env;
        xgDrawObjectEntry(entry, m_Env, pass);
        xgDrawingEnv = nullptr;
        std::set<int32_t> sets;
        for (const DrawnMesh& d : g_Drawn) {
            sets.insert(d.set);
            // The last mesh drawn wins, and the caller's value is left alone when nothing was
            // drawn.
            if (mask != nullptr) *mask = d.mask;
        }
        return sets;
    }
    // Counts since the recorder was last cleared, so a test clears it just before the draw it
    // measures.
    size_t CountCalls(const char* name) const {
        size_t n = 0;
        for (const testkit::GLCall& c : m_Recorder.Calls()) n += c.name == name;
        return n;
    }

    // Members are destroyed in reverse order after TearDown, so the recorder goes first and the
    // session last, and both still exist while TearDown releases the objects.
    testkit::GraphicsSession m_Session;
    testkit::GLRecorder m_Recorder;
    XgEnv* m_Env = nullptr;
    std::vector<uint8_t> m_ModelFile, m_MotionFile;
    XgModel* m_Model = nullptr;
    XgMotion* m_Motion = nullptr;
    XgObject* m_Object = nullptr;
};

// One object is taken through all the steps, and each step starts from the state the previous one
// left, so the order of the blocks matters.
TEST_F(XgObjectTest, StateRules) {
    XgObject* o = m_Object;
    EXPECT_EQ(std::string(o->GetTag(), 4), "HOBJ");
    EXPECT_EQ(o->block.mask, 0x3FFu);
    EXPECT_EQ(o->block.textureIndex, -1);
    EXPECT_EQ(o->dirty, 1);
    EXPECT_EQ(xgObjectGetNodeCount(o), 4);
    ASSERT_EQ(xgObjectEvaluatePose(o), 1);
    EXPECT_EQ(o->dirty, 0);

    // Same frame again: clean; another frame: dirty.
    xgObjectSetFrame(o, 0.0f);
    EXPECT_EQ(o->dirty, 0);
    xgObjectSetFrame(o, 2.0f);
    EXPECT_EQ(o->dirty, 1);
    // The same motion again: previous becomes it, nothing dirty.
    xgObjectSetMotion(o, m_Motion);
    xgObjectEvaluatePose(o);
    // The pose was evaluated just before, which cleared the dirty mark. Only then does a clean
    // object show that setting the same motion again has not marked it.
    xgObjectSetMotion(o, m_Motion);
    EXPECT_EQ(o->previousMotion, m_Motion);
    EXPECT_EQ(o->dirty, 0);
    EXPECT_EQ(xgObjectGetEndFrame(o), 60.0f);

    // Weights are clamped; not-a-number gives 0.
    struct Weight {
        float in, stored;
    };
    // Not-a-number needs its own row because it fails every ordered comparison, so a clamp made
    // only of less-than and greater-than tests could let it through. The row with 0.25 comes last
    // because the check after the loop repeats exactly that blend.
    for (const Weight& w : {Weight{-0.5f, 0.0f}, Weight{1.7f, 1.0f},
                            Weight{std::numeric_limits<float>::quiet_NaN(), 0.0f}, Weight{0.25f, 0.25f}}) {
        xgObjectSetBlendMotion(o, m_Motion, 1.0f, w.in);
        EXPECT_EQ(o->block.blendWeight, w.stored) << w.in;
    }
    xgObjectEvaluatePose(o);
    // Same motion, frame and weight as the last row of the loop, so the evaluated pose is still
    // valid and nothing is marked.
    xgObjectSetBlendMotion(o, m_Motion, 1.0f, 0.25f);
    EXPECT_EQ(o->dirty, 0);
    xgObjectClearBlend(o);
    EXPECT_EQ(o->dirty, 1);

    // UV scroll: indices 0 and 1 read slot 0; moving index 0 moves 0 and 1.
    xgObjectSetUVScrollAll(o, 0, 0);
    xgObjectSetUVScroll(o, 0, 0.5f, 0.25f);
    float u = 0, v = 0;
    for (int32_t index : {0, 1}) {
        xgObjectGetUVScrollAt(o, index, &u, &v);
        EXPECT_EQ(u, 0.5f) << index;
        EXPECT_EQ(v, 0.25f) << index;
    }
    // Scrolling adds to the slots: slot 0 goes from 0.5 to 1.5, slot 1 from 0 to 1 in u and 2 in
    // v, and slot 2 stays at 0.
    xgObjectScrollUVAt(o, 0, 1.0f, 2.0f);
    EXPECT_EQ(o->block.u[0], 1.5f);
    EXPECT_EQ(o->block.u[1], 1.0f);
    EXPECT_EQ(o->block.v[1], 2.0f);
    EXPECT_EQ(o->block.u[2], 0.0f);
    // Index 3 lands in slot 2, one below the index, just as index 1 reads slot 0.
    xgObjectScrollUVAt(o, 3, 1.0f, 0.0f);
    EXPECT_EQ(o->block.u[2], 1.0f);
    xgObjectSetUVScroll(o, -1, 9.0f, 9.0f);
    EXPECT_EQ(o->block.u[19], 9.0f);

    // Hidden nodes: the node count itself is refused.
    EXPECT_EQ(xgObjectSetNodeHidden(o, 4, 1), 0);
    EXPECT_EQ(xgObjectSetNodeHidden(o, -1, 1), 0);
    // Node 3 is the last of the figure's four nodes, so the accepted range is 0 to 3.
    EXPECT_EQ(xgObjectSetNodeHidden(o, 3, 1), 1);
    EXPECT_EQ(o->nodeFlags[3], XG_NODE_FLAG_HIDDEN);
}

// Follows the x translation of node 0, element 12 of its matrix. The motion puts it at 1.5 at
// frame 30 and the override holds 50, so each value read shows which source was used.
TEST_F(XgObjectTest, OverridesAndTheRootMatrix) {
    XgObject* o = m_Object;
    float root[16];
    xgObjectGetRootMatrix(o, root);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(root, identity, 64)) << "no mark on node 0: identity kept";

    // Kind 12: the matrix is left, but node 0 is still captured.
    xgObjectSetMotion(o, m_Motion);
    xgObjectSetFrame(o, 30.0f);
    float* r = xgObjectSetNodeOverride(o, 0, 1, 12);
    ASSERT_NE(r, nullptr);
    // The returned pointer leads to the stored override itself. The 50 written here is what the
    // later switch to kind 2 picks up without setting it again.
    r[12] = 50.0f;
    ASSERT_EQ(xgObjectEvaluatePose(o), 1);
    EXPECT_FLOAT_EQ(o->rootMatrix[12], 1.5f);
    EXPECT_FLOAT_EQ(o->poseWork->nodeMatrices.Get()[12], 1.5f);
    // Kind 2 takes the override's translation; the root keeps the value
    // from before the override.
    xgObjectSetNodeOverrideKind(o, 0, 2);
    // A change of kind alone must mark the object, or the next evaluation would keep the old pose.
    EXPECT_EQ(o->dirty, 1);
    xgObjectEvaluatePose(o);
    EXPECT_FLOAT_EQ(o->poseWork->nodeMatrices.Get()[12], 50.0f);
    EXPECT_FLOAT_EQ(o->rootMatrix[12], 1.5f);
    // Kind 4 clears the translation of node 2; its child... the arm moves.
    xgObjectSetNodeOverride(o, 2, 1, 4);
    xgObjectEvaluatePose(o);
    // Matrices are 16 floats each, so node 2 starts at 32 and its x translation is element 44.
    EXPECT_FLOAT_EQ(o->poseWork->nodeMatrices.Get()[32 + 12], 0.0f);
    // The node-info marks are dropped after the refresh.
    EXPECT_EQ(o->nodeInfo[0].flags & XG_NODE_INFO_CALLBACK, 0u);
    // The node query with a motion ignores overrides (and blends).
    float m[16];
    // A full blend toward frame 0 would give x = 0 and the override would give 50, so reading 1.5
    // proves that the query uses neither.
    xgObjectSetBlendMotion(o, m_Motion, 0.0f, 1.0f);
    EXPECT_EQ(xgObjectGetNodeMatrix(o, m, 0), 1);
    EXPECT_FLOAT_EQ(m[12], 1.5f);
    // A node out of range is refused, but the output is still written, as identity, so the caller
    // never reads stale values.
    EXPECT_EQ(xgObjectGetNodeMatrix(o, m, 9), 0);
    EXPECT_EQ(0, std::memcmp(m, identity, 64));
    xgObjectClearNodeOverrides(o);
    // Kind -1 marks a node that has no override.
    EXPECT_EQ(o->overrides[0].kind, -1);
}

// The expected values are the body's x: 0 at frame 0 and 1.5 at frame 30. The steps build on each
// other, since the weight loop ends on weight 0 and so leaves 1.5 as the pose to be held.
TEST_F(XgObjectTest, OwnPoseBlendOverlayAndHold) {
    XgObject* o = m_Object;
    ASSERT_EQ(xgObjectSetOwnPose(o, 1), 1);
    ASSERT_NE(o->poseA, nullptr);
    xgObjectSetMotion(o, m_Motion);
    xgObjectSetFrame(o, 30.0f);
    // Weight 1 shows the blend motion (at frame 0: the body at x = 0);
    // weight 0 the current motion.
    for (float weight : {1.0f, 0.0f}) {
        xgObjectSetBlendMotion(o, m_Motion, 0.0f, weight);
        ASSERT_EQ(xgObjectEvaluatePose(o), 1);
        EXPECT_NEAR(o->poseWork->nodeMatrices.Get()[12], weight == 1.0f ? 0.0f : 1.5f, 1e-4) << weight;
    }
    EXPECT_EQ(o->poseAMotion, m_Motion);
    // Hold: pose B keeps the pose shown, and the next blend starts from it.
    xgObjectHoldPose(o);
    EXPECT_EQ(o->hold, 1);
    xgObjectSetFrame(o, 0.0f);
    // The current motion and the blend motion are now both at frame 0, where x is 0. A result of
    // 1.5 can therefore come only from the held pose B.
    xgObjectSetBlendMotion(o, m_Motion, 0.0f, 1.0f);
    xgObjectEvaluatePose(o);
    EXPECT_NEAR(o->poseWork->nodeMatrices.Get()[12], 1.5f, 1e-4);  // weight 1: all pose B
    xgObjectSetBlendMotion(o, m_Motion, 0.0f, 0.0f);
    xgObjectEvaluatePose(o);
    EXPECT_NEAR(o->poseWork->nodeMatrices.Get()[12], 0.0f, 1e-4);  // weight 0: the motion at frame 0
    // Without a blend the overlay motion's nodes take its pose.
    xgObjectClearBlend(o);
    xgObjectSetFrame(o, 0.0f);
    // The object's own motion is at frame 0 and would give 0, so 1.5 shows that the overlay at
    // frame 30 took over the node.
    xgObjectSetOverlayMotion(o, m_Motion, 30.0f);
    xgObjectEvaluatePose(o);
    EXPECT_NEAR(o->poseWork->nodeMatrices.Get()[12], 1.5f, 1e-4);
    EXPECT_EQ(o->hold, 0);
    xgObjectClearOverlayMotion(o);
    EXPECT_EQ(o->poseA, nullptr);
    EXPECT_EQ(xgObjectGetOwnPose(o), 0);
}

// xgObjectUpdatePose writes into the object's draw matrices and creates no pose work, unlike
// xgObjectEvaluatePose, whose results the other tests read from poseWork.
TEST_F(XgObjectTest, UpdatePoseWithoutPoseWorkAndTheImmediateDraw) {
    XgObject* o = m_Object;
    xgObjectSetMotion(o, m_Motion);
    xgObjectSetFrame(o, 30.0f);
    xgObjectUpdatePose(o);
    EXPECT_NEAR(o->drawMatrices->nodeMatrices.Get()[12], 1.5f, 1e-4);
    EXPECT_EQ(o->poseWork, nullptr);
    m_Recorder.Clear();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    g_Drawn.clear();
    // The immediate draw bypasses the queue and its passes, so the hook is installed directly at
    // the mesh draw level. TearDown removes it.
    xggldSetDrawMeshHook(RecordMesh);
    xgObjectDrawNow(o, identity, 0, 0);
    EXPECT_EQ(g_Drawn.size(), 4u);
    EXPECT_EQ(m_Recorder.Calls().back().name, "glFlush");
}

// The morph pointers are made-up addresses that would crash if read, so these calls also check
// that the missing model is noticed before the argument is touched.
TEST_F(XgObjectTest, OperationsWithoutAModelRefuse) {
    XgObject* empty = new XgObject();
    EXPECT_EQ(xgObjectAttachMorph(empty, reinterpret_cast<XgMorph*>(0x10)), 0);
    EXPECT_EQ(empty->block.morph, nullptr);
    EXPECT_EQ(xgObjectAttachMorphMotion(empty, reinterpret_cast<XgMorphMotion*>(0x10)), 0);
    EXPECT_EQ(xgObjectSetNodeOverride(empty, 0, 1, 0), nullptr);
    xgObjectSetNodeOverrideKind(empty, 0, 1);
    xgObjectClearNodeOverride(empty, 0);
    EXPECT_EQ(xgObjectSetNodeHidden(empty, 0, 1), 0);
    EXPECT_EQ(xgObjectSetNodeMatrices(empty, nullptr, 0), 0);
    EXPECT_EQ(xgObjectEvaluatePose(empty), 0);
    EXPECT_EQ(xgObjectGetNodeCount(empty), 0);
    const float t[3] = {1, 2, 3};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Both values of the condition must give 0, because the missing model refuses the draw
    // whichever way the condition goes.
    for (int32_t skip : {0, 1}) {
        EXPECT_EQ(xgObjectDrawWithParams(empty, skip, nullptr, 0, 0, nullptr, nullptr), 0);
        EXPECT_EQ(xgObjectDrawPlacedIf(empty, skip, t, nullptr, nullptr), 0);
        EXPECT_EQ(xgObjectDrawMatrixIf(empty, skip, identity), 0);
    }
    xgObjectDraw(empty);
    EXPECT_EQ(m_Env->entryCount, 0);
    empty->Release();
}

TEST_F(XgObjectTest, QueueingNeedsALoadedModelAndKeepsThePlacement) {
    // A model that is not in state 3 queues nothing.
    XgModel* none = new XgModel(static_cast<const void*>(nullptr), 0);
    // Copying a model made from no data gives a model that never reaches state 3, the state
    // queueing asks for.
    XgModel* empty = new XgModel(none);
    ASSERT_NE(empty->GetStateWord(), 3);
    XgObject* o = new XgObject(empty);
    xgObjectDraw(o);
    EXPECT_EQ(m_Env->entryCount, 0);

    const float t[3] = {3, 0, 0};
    xgObjectDrawPlaced(m_Object, t, nullptr, nullptr);
    ASSERT_EQ(m_Env->entryCount, 1);
    XgDrawEntry* entry = &m_Env->entries[0];
    EXPECT_EQ(entry->callback, xgDrawObjectEntry);
    EXPECT_FLOAT_EQ(entry->World()[12], 3.0f);
    // The placement goes into the entry's world matrix, while the env's own matrix is back to what
    // it was, so later draws are not shifted by 3.
    EXPECT_FLOAT_EQ(xgEnvGetMatrix(m_Env)->m[12], 0.0f);  // popped
    const XgObjectDrawRecord* record = static_cast<const XgObjectDrawRecord*>(entry->callbackData);
    EXPECT_EQ(record->block.model, m_Model);
    EXPECT_EQ(record->next, nullptr);
    EXPECT_EQ(record->parent, nullptr);
    EXPECT_EQ(record->textureMode, 0);  // the env's selector 1

    // Object entries sort by their model's sphere: type 2 its near side.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    xgDrawEntryCalcViewMatrix(entry, identity);
    const float radius = m_Model->GetModelData()->bound[3];
    const float centreZ = m_Model->GetModelData()->bound[2];
    // Depth is minus the view z of the sphere's centre. With a centre z of 1 and a radius of 2,
    // this type gives -1, type 2 gives -3 and type 3 gives 1. The placement at x = 3 has no effect
    // on it.
    EXPECT_FLOAT_EQ(xgDrawEntryViewDepth(entry), -centreZ);
    entry->type = 2;
    EXPECT_FLOAT_EQ(xgDrawEntryViewDepth(entry), -radius - centreZ);
    entry->type = 3;
    EXPECT_FLOAT_EQ(xgDrawEntryViewDepth(entry), radius - centreZ);
    // An entry of an object type whose callback is not the object draw
    // carries no record: the translation's depth.
    entry->callback = nullptr;
    EXPECT_FLOAT_EQ(xgDrawEntryViewDepth(entry), -entry->ModelView()[14]);
    o->Release();
    none->Release();
    empty->Release();
}

// Without flags, set 0 belongs to pass 1 and set 1 to pass 2. Each of the two flags moves both
// sets into a single pass and leaves the other one empty.
TEST_F(XgObjectTest, KindMasksByPassAndAttributeFlags) {
    struct Case {
        uint32_t attrFlags;
        std::set<int32_t> pass1, pass2;
        uint32_t mask1, mask2;
    };
    const Case cases[] = {
        {0, {0}, {1}, 1, 2},
        {XG_ATTR_ALPHA_OVERRIDE, {}, {0, 1}, 0, 7},
        {XG_ATTR_FIRST_PASS_ONLY, {0, 1}, {}, 7, 0},
    };
    for (const Case& c : cases) {
        xgEnvSetAttrFlags(m_Env, 0, c.attrFlags);
        XgDrawEntry* entry = QueueOne();
        ASSERT_NE(entry, nullptr);
        // Compared after both passes, since a draw may change render flags while it runs but has
        // to put them back for the next entry.
        const uint32_t renderBefore = xgGetRenderFlags();
        uint32_t mask = 0;
        EXPECT_EQ(DrawPass(entry, 1, &mask), c.pass1) << c.attrFlags;
        // DrawPass leaves the mask untouched when nothing is drawn, so the zero in such a row is a
        // filler and is not compared.
        if (!c.pass1.empty()) {
            EXPECT_EQ(mask & 7, c.mask1) << c.attrFlags;
        }
        EXPECT_EQ(DrawPass(entry, 2, &mask), c.pass2) << c.attrFlags;
        if (!c.pass2.empty()) {
            EXPECT_EQ(mask & 7, c.mask2) << c.attrFlags;
        }
        EXPECT_EQ(xgGetRenderFlags(), renderBefore);
        EXPECT_EQ(xgGetDrawFlags() >> 58, 0u);
    }
}

TEST_F(XgObjectTest, ARecordWithoutTextureSlotsIgnoresTheEnvSkipMask) {
    // (Records that bind special textures are tested with real texture
    // units under Xvfb.)
    XgDrawEntry* entry = QueueOne();
    ASSERT_NE(entry, nullptr);
    // The value sets the top six bits of the high word, which are bits 58 to 63 of the 64-bit
    // flags. That is the same range the shift by 58 checks below.
    xgEnvSetSkipMask(m_Env, 0, 0xFC000000u);
    EXPECT_FALSE(DrawPass(entry, 1).empty());
    EXPECT_EQ(xgGetDrawFlags() >> 58, 0u);
    xgEnvSetSkipMask(m_Env, 0, 0);
}

// The projection is global state, so it is saved along with its kind and put back at the end for
// the tests that follow.
TEST_F(XgObjectTest, AnObjectOutsideTheViewComputesNoPose) {
    float saved[16], projection[16];
    xggldMatCopy(saved, xggldGetProjection());
    const int32_t savedKind = xggldGetProjectionKind();
    xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
    xggldSetProjection(projection, 1);
    xgEnvSetCull(m_Env, 1);
    for (float z : {-10.0f, 50.0f}) {  // in front, then behind the eye
        xgEnvGetMatrix(m_Env)->m[14] = z;
        XgDrawEntry* entry = QueueOne();
        ASSERT_NE(entry, nullptr);
        float* palette = m_Object->drawMatrices->palette.Get();
        // A marker no pose would produce here. If it survives the pass, the palette was not
        // computed. At z = -10 the figure lies between the planes at 1 and 100 and the marker is
        // overwritten; at z = 50 it stays.
        palette[14] = 123.0f;
        const bool drawn = !DrawPass(entry, 1).empty();
        EXPECT_EQ(drawn, z < 0) << z;
        EXPECT_EQ(palette[14] == 123.0f, z > 0) << z;
    }
    xgEnvGetMatrix(m_Env)->m[14] = 0;
    xggldSetProjection(saved, savedKind);
}

TEST_F(XgObjectTest, PerInstanceMotionsDrawEveryInstanceButTheNullOne) {
    std::vector<float> matrices(16 * 5);
    for (int i = 0; i < 5; ++i) xggldMatTranslation(&matrices[16 * i], float(i), 0, 0);
    // The null sits before the last instance on purpose: skipping it gives 4 x 2 = 8 draws, while
    // stopping at it would give only 6.
    XgMotion* motions[5] = {m_Motion, m_Motion, m_Motion, nullptr, m_Motion};
    xgObjectDrawEx(m_Object, matrices.data(), 5, motions, nullptr);
    ASSERT_EQ(m_Env->entryCount, 1);
    XgDrawEntry* entry = &m_Env->entries[0];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    xgDrawEntryCalcViewMatrix(entry, identity);
    const XgObjectDrawRecord* record = static_cast<const XgObjectDrawRecord*>(entry->callbackData);
    EXPECT_EQ(xgObjectChooseDrawPath(record), XG_PATH_PER_INSTANCE);
    m_Recorder.Clear();
    DrawPass(entry, 1);
    // Set 0 holds two meshes: two draws for each of the four instances.
    const size_t draws = CountCalls("glMultiDrawElements") + CountCalls("glDrawElements");
    EXPECT_EQ(draws, 8u);
}

TEST_F(XgObjectTest, MorphWithPoseWorkDrawsNothing) {
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(xgObjectSetNodeMatrices(m_Object, identity, 1), 1);
    // Written straight into the field because xgObjectAttachMorph stores the base model in the
    // morph and would write through this made-up address.
    m_Object->block.morph = reinterpret_cast<XgMorph*>(0x10);  // never read on this path
    XgDrawEntry* entry = QueueOne();
    ASSERT_NE(entry, nullptr);
    const XgObjectDrawRecord* record = static_cast<const XgObjectDrawRecord*>(entry->callbackData);
    EXPECT_EQ(xgObjectChooseDrawPath(record), XG_PATH_MORPH_UNSUPPORTED);
    m_Recorder.Clear();
    EXPECT_TRUE(DrawPass(entry, 3).empty());
    EXPECT_EQ(CountCalls("glMultiDrawElements") + CountCalls("glDrawElements"), 0u);
    // Taken out again so that the release in TearDown does not meet the made-up pointer.
    m_Object->block.morph = nullptr;
}

TEST_F(XgObjectTest, AnAttachedMorphDrawsItsWorkCopy) {
    // One delta target moving every corner of the figure's box list.
    XggldMorphTargetWriter targets(1);
    std::vector<float> moves(3 * 8, 0.0f);
    // Moves each of the 8 corners by 1 along x. The list is 8 x 3 = 24 floats, or 96 bytes.
    for (int v = 0; v < 8; ++v) moves[3 * v] = 1.0f;
    std::vector<uint8_t> data(moves.size() * 4);
    std::memcpy(data.data(), moves.data(), data.size());
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 8,
                    {{XGGLD_VF_POSITION | XGGLD_MORPH_DELTA, 3, 0x1406, 0, {0}}}, data);
    const std::vector<uint8_t> file = XggldWriteMorphTargetFile(targets);
    XgMorphTarget* target = new XgMorphTarget(file.data(), file.size());
    XgMorph* morph = new XgMorph();
    // Attaching gives the morph its base model, and the target is bound after that.
    ASSERT_EQ(xgObjectAttachMorph(m_Object, morph), 1);
    EXPECT_EQ(morph->baseModel, m_Model->GetModelData());
    ASSERT_EQ(xgMorphBindTarget(morph, target), 1);
    xgMorphSetAllWeights(morph, 1.0f);
    XgDrawEntry* entry = QueueOne();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(xgObjectChooseDrawPath(static_cast<const XgObjectDrawRecord*>(entry->callbackData)), XG_PATH_MORPH_REST);
    DrawPass(entry, 3);
    // Without this check the loop below would pass even if nothing had been drawn.
    ASSERT_FALSE(g_Drawn.empty());
    for (const DrawnMesh& d : g_Drawn) EXPECT_EQ(d.model, morph->fields.workCopy);
    // The morph motion's end frame reaches the object.
    EXPECT_EQ(xgObjectGetMorphMotionEndFrame(m_Object), 0.0f);
    // The morph is detached while it is still alive, so the object holds no pointer to it after
    // the release.
    xgObjectAttachMorph(m_Object, nullptr);
    morph->Release();
    target->Release();
}

// The choice depends only on which fields of the record are set, so made-up pointers are enough
// and nothing behind them is read. The rows show the precedence: a morph motion wins over a morph,
// pose work over a plain motion, and a non-zero reserved field over per-instance motions. An
// all-ones motion pointer counts as no motion.
TEST_F(XgObjectTest, PathChoiceTable) {
    XgMotion* motion = m_Motion;
    XgMorph* morph = reinterpret_cast<XgMorph*>(0x10);
    XgMorphMotion* morphMotion = reinterpret_cast<XgMorphMotion*>(0x20);
    XgPoseWork* work = reinterpret_cast<XgPoseWork*>(0x30);
    const float matrices[16] = {};
    XgMotion* motions[1] = {motion};
    struct Case {
        XgMorph* morph;
        XgMorphMotion* morphMotion;
        XgMotion* motion;
        XgMotion* blend;
        XgPoseWork* work;
        int32_t reserved;
        bool perInstance, instances;
        XgDrawPath path;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, false, XG_PATH_REST},
        {nullptr, nullptr, motion, nullptr, nullptr, 0, false, false, XG_PATH_MOTION},
        {nullptr, nullptr, motion, motion, nullptr, 0, false, false, XG_PATH_BLEND},
        {nullptr, nullptr, nullptr, nullptr, nullptr, 0, false, true, XG_PATH_INSTANCES_AT},
        {nullptr, nullptr, nullptr, nullptr, nullptr, 0, true, true, XG_PATH_PER_INSTANCE},
        {nullptr, nullptr, motion, nullptr, work, 0, false, false, XG_PATH_POSE_WORK},
        {nullptr, nullptr, motion, nullptr, work, 1, true, true, XG_PATH_UNSUPPORTED},
        {morph, nullptr, nullptr, nullptr, nullptr, 0, false, false, XG_PATH_MORPH_REST},
        {morph, nullptr, motion, nullptr, nullptr, 0, false, false, XG_PATH_MORPH_MOTION},
        {morph, nullptr, motion, motion, nullptr, 0, false, false, XG_PATH_MORPH_BLEND},
        {morph, nullptr, motion, nullptr, work, 0, false, false, XG_PATH_MORPH_UNSUPPORTED},
        {morph, morphMotion, nullptr, nullptr, nullptr, 0, false, false, XG_PATH_MORPH_MOTION_REST},
        {nullptr, morphMotion, motion, nullptr, nullptr, 0, false, false, XG_PATH_MORPH_MOTION_MOTION},
        {nullptr, morphMotion, motion, motion, nullptr, 0, false, false, XG_PATH_MORPH_MOTION_BLEND},
        {nullptr, morphMotion, nullptr, nullptr, work, 0, false, false, XG_PATH_MORPH_MOTION_POSE_WORK},
        {nullptr, nullptr, reinterpret_cast<XgMotion*>(~uintptr_t{0}), nullptr, nullptr, 0, false, false, XG_PATH_REST},
    };
    for (const Case& c : cases) {
        // Value-initialised, so fields the table does not name are zero and cannot influence the
        // choice.
        XgObjectDrawRecord r{};
        r.block.morph = c.morph;
        r.block.morphMotion = c.morphMotion;
        r.block.motion = c.motion;
        r.block.blendMotion = c.blend;
        r.poseWork = c.work;
        r.reserved = c.reserved;
        r.motions = c.perInstance ? motions : nullptr;
        r.instances = c.instances ? matrices : nullptr;
        // Prints the row's index in the table, since the rows have no names.
        EXPECT_EQ(xgObjectChooseDrawPath(&r), c.path) << int(&c - cases);
    }
}

// Hiding a node takes effect at the next draw without marking the pose dirty. The pose is
// evaluated first so that the dirty check afterwards means something.
TEST_F(XgObjectTest, HiddenNodeNeedsNoRefresh) {
    XgDrawEntry* entry = QueueOne();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(DrawPass(entry, 3).count(0), 1u);
    // Hide the body and the head (both of set 0): the next draw skips set 0.
    xgObjectEvaluatePose(m_Object);
    // Both nodes have to be hidden, as either of them alone would still bring set 0 into the pass.
    xgObjectSetNodeHidden(m_Object, 0, 1);
    xgObjectSetNodeHidden(m_Object, 1, 1);
    EXPECT_EQ(m_Object->dirty, 0);
    entry = QueueOne();
    const std::set<int32_t> sets = DrawPass(entry, 3);
    EXPECT_EQ(sets.count(0), 0u);
    EXPECT_EQ(sets.count(1), 1u);
}

}  // namespace
