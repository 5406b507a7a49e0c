// The model draw path, the mesh draw state and node culling against the
// GL call recorder (no GL is reached: recorded calls are not forwarded).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"

#include "graphics/xgld_immediate.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_node_cull.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

// One call of the draw hook, copied out of the record. The record belongs to the draw path, which
// changes it from mesh to mesh, so the tests compare these copies afterwards.
struct Drawn {
    int32_t set, mesh, material, previousMaterial;
};
std::vector<Drawn> g_Drawn;
// Counts down over hook calls, not per mesh: with 2 the first mesh asks for a repeat twice and is
// drawn three times, and the next mesh finds the counter at 0.
int g_RepeatsLeft = 0;
// What the hook returns: 1 lets the mesh be drawn, 0 refuses it.
int32_t g_HookResult = 1;

// Stands in for the default mesh setup and sets no GL state itself, so the GL calls recorded while
// it is installed come from the surrounding draw path.
int32_t RecordMesh(XggldDrawMeshRecord* r) {
    g_Drawn.push_back({r->meshSet, r->mesh, r->material, r->previousMaterial});
    if (g_RepeatsLeft > 0) {
        --g_RepeatsLeft;
        r->repeat = 1;
    } else {
        // The field is written on both paths, so that a 1 left by the call before cannot ask for
        // another repeat.
        r->repeat = 0;
    }
    return g_HookResult;
}

// Hook, draw state cache and the globals above outlive a single test, so SetUp puts each of them
// back before the test body runs. The recorder is switched on first, which keeps calls made by the
// setup itself away from a real GL.
class XggldModelDrawTest : public testing::Test {
protected:
    void SetUp() override {
        m_Recorder.RecordAll();
        g_Drawn.clear();
        g_RepeatsLeft = 0;
        g_HookResult = 1;
        xggldSetDrawMeshHook(nullptr);
        // Without this, state cached by an earlier test could suppress GL calls that the next test
        // expects to see.
        xggldResetDrawStateCache();
    }
    // Removes the hook also after a failed assertion, as gtest runs TearDown in that case too.
    void TearDown() override { xggldSetDrawMeshHook(nullptr); }

    // Writes the model to its file form, loads it, checks it and works out the node matrices at
    // rest. It may be called again within a test to replace model and matrices. The results go
    // into members because ASSERT macros need a function returning void.
    void Load(const XggldModelWriter& writer) {
        ASSERT_TRUE(m_File.Load(XggldWriteModelFile(writer)));
        ASSERT_EQ(xggldCheckModelData(m_File.Model(), m_File.ModelSize()), XGGLD_CHECK_OK);
        // Sixteen floats a node: the box figure with 4 nodes takes 64.
        m_Matrices.assign(16 * m_File.Model()->nodeCount, 0.0f);
        xggldModelCalcRestMatrices(m_Matrices.data(), m_File.Model(), nullptr);
    }
    const XggldModel* Model() const { return m_File.Model(); }

    testkit::GLRecorder m_Recorder;
    XggldLoadedFile m_File;
    std::vector<float> m_Matrices;
};

// One mesh per set: kinds 1, 2, 4 node-bound, kind 1 without a set form.
XggldModelWriter FourSets() {
    // The box figure brings set 0 (kind 1) and set 1 (kind 2) with two meshes each. The sets added
    // below become set 2 and set 3 with one mesh each.
    XggldModelWriter writer = XggldMakeBoxFigure();
    XggldModelWriter sets;
    (void)sets;
    writer.AddMeshSet(XGGLD_SET_NODE_BOUND | 4, {XggldModelWriter::MakeMesh(0, 0, 2, 0, 0)});
    // Kind 1 matches many masks, but with neither the node-bound nor the blended flag this set is
    // expected in no result, not even under XGGLD_MASK_ALL.
    writer.AddMeshSet(1, {XggldModelWriter::MakeMesh(0, 0, 2, 0, 0)});
    return writer;
}

TEST_F(XggldModelDrawTest, DrawFlagBitZeroAndNoSetsLeaveGLUntouched) {
    Load(XggldMakeBoxFigure());
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, XGGLD_MASK_ALL, 1, 0);
    // The instanced call takes an array of matrix pointers, one per instance, so the address of
    // this single pointer serves as an array of length 1.
    const float* one = m_Matrices.data();
    xggldDrawModelInstances(Model(), &one, nullptr, XGGLD_MASK_ALL, 1, 0, 1);
    xggldDrawModelAt(Model(), one, nullptr, XGGLD_MASK_ALL, 1, 0);
    EXPECT_TRUE(m_Recorder.Calls().empty()) << m_Recorder.Dump();

    XggldModelWriter empty;
    // One node and no mesh sets. The matrices of the box figure loaded above are still in place
    // and more than cover this one node.
    empty.AddNode(XggldModelWriter::MakeNode(0, -1, nullptr, nullptr, nullptr));
    XggldLoadedFile file(XggldWriteModelFile(empty));
    // The draw flags are 0 here, so it is the lack of mesh sets and not bit 0 that keeps GL
    // untouched.
    xggldDrawModel(file.Model(), m_Matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
    EXPECT_TRUE(m_Recorder.Calls().empty()) << m_Recorder.Dump();
}

TEST_F(XggldModelDrawTest, KindMasksSelectSets) {
    Load(FourSets());
    xggldSetDrawMeshHook(RecordMesh);
    // A mask and the set index expected for each drawn mesh; a set with two meshes is listed
    // twice.
    struct Case {
        uint32_t mask;
        std::vector<int32_t> sets;
    };
    for (const Case& c : {Case{XGGLD_MASK_ALL, {0, 0, 1, 1, 2}}, Case{0x305, {0, 0, 2}}, Case{0x302, {1, 1}},
                          Case{0x201, {}}, Case{0x7, {}}}) {
        // The hook appends, so the list has to be emptied before each mask.
        g_Drawn.clear();
        xggldDrawModel(Model(), m_Matrices.data(), nullptr, c.mask, 0, 0);
        std::vector<int32_t> sets;
        for (const Drawn& d : g_Drawn) sets.push_back(d.set);
        // The low bits pick kinds, and node-bound sets also need 0x100. 0x305 takes kinds 1 and 4,
        // giving sets 0 and 2; 0x302 takes kind 2, giving set 1. 0x201 names kind 1 but lacks
        // 0x100, and 0x7 has kinds only, so both draw nothing.
        EXPECT_EQ(sets, c.sets) << std::hex << c.mask;
        // This counts sets, not meshes: XGGLD_MASK_ALL gives 3 here, while the draw above reaches
        // 5 meshes.
        EXPECT_EQ(xggldModelCountMeshSets(Model(), c.mask), static_cast<int32_t>(c.mask == XGGLD_MASK_ALL ? 3
                                                                                 : c.mask == 0x305        ? 2
                                                                                 : c.mask == 0x302        ? 1
                                                                                                          : 0));
    }
}

TEST_F(XggldModelDrawTest, HiddenNodesAreSkippedWithoutTouchingThePreviousIndices) {
    Load(XggldMakeBoxFigure());
    xggldSetDrawMeshHook(RecordMesh);
    // One word per node; bit 0 set hides the node, here node 1.
    const uint32_t state[4] = {0, 1, 0, 0};
    xggldDrawModel(Model(), m_Matrices.data(), state, XGGLD_MASK_ALL, 0, 0);
    ASSERT_EQ(g_Drawn.size(), 3u);
    // -1 means that no mesh came before this one in the draw.
    EXPECT_EQ(g_Drawn[0].previousMaterial, -1);
    EXPECT_EQ(g_Drawn[1].set, 1);               // the head (node 1) was skipped
    EXPECT_EQ(g_Drawn[1].previousMaterial, 0);  // still the body's material
    // The previous material is that of the mesh drawn just before, g_Drawn[1], which uses material
    // 2.
    EXPECT_EQ(g_Drawn[2].previousMaterial, 2);
}

TEST_F(XggldModelDrawTest, MeshesOnOneListAreSetUpAndLockedOnce) {
    Load(XggldMakeBoxFigure());
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
    // The four meshes of the box figure share vertex list 0, so a single lock spans the whole
    // draw.
    EXPECT_EQ(m_Recorder.Count("glLockArraysEXT"), 1u) << m_Recorder.Dump();
    EXPECT_EQ(m_Recorder.Count("glUnlockArraysEXT"), 1u);
    EXPECT_EQ(m_Recorder.Count("glVertexPointer"), 2u);  // reset and descriptor, once
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 4u);
    // Matrices are not shared like the list: each mesh loads the matrix of its own node.
    EXPECT_EQ(m_Recorder.Count("glLoadMatrixf"), 4u);
    // The unlock comes after the last draw.
    EXPECT_GT(m_Recorder.IndexOf("glUnlockArraysEXT"), m_Recorder.IndexOf("glMultiDrawElements"));

    // A second list in between unlocks first and sets up again.
    XggldModelWriter two = XggldMakeBoxFigure();
    // Eight positions of 12 bytes each make the 96 bytes.
    std::vector<uint8_t> data(96, 0);
    two.AddVertexList(XGGLD_VF_POSITION, 8, {{XGGLD_VF_POSITION, 3, 0x1406, 12, {0}}}, data);
    // This mesh uses vertex list 1 and the next one goes back to list 0, so the draw has to change
    // lists twice.
    two.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 1, 0)});
    two.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    Load(two);
    // The calls of the first half would otherwise be added to the counts below.
    m_Recorder.Clear();
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
    // The runs on list 0, list 1 and list 0 again take one lock each. Returning to a list used
    // earlier is a new setup.
    EXPECT_EQ(m_Recorder.Count("glLockArraysEXT"), 3u);
    EXPECT_EQ(m_Recorder.Count("glUnlockArraysEXT"), 3u);
    // The search resumes one past the first lock and so finds the second.
    const long secondLock = m_Recorder.IndexOf("glLockArraysEXT", m_Recorder.IndexOf("glLockArraysEXT") + 1);
    EXPECT_LT(m_Recorder.IndexOf("glUnlockArraysEXT"), secondLock);
}

TEST_F(XggldModelDrawTest, RefusedMeshesAreNotBoundAndRepeatsDrawAgain) {
    Load(XggldMakeBoxFigure());
    xggldSetDrawMeshHook(RecordMesh);
    g_HookResult = 0;
    g_RepeatsLeft = 100;  // a refused mesh in xggldDrawModel is not repeated
    // Mask 0x301 leaves only set 0, that is the meshes of the body and the head.
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, 0x301, 0, 0);
    // Each mesh is offered to the hook once, although the hook asked for a repeat both times.
    EXPECT_EQ(g_Drawn.size(), 2u);
    // The hook is asked before any buffer is bound, so a refused mesh costs no binding.
    EXPECT_EQ(m_Recorder.Count("glBindBuffer"), 0u);
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 0u);

    g_Drawn.clear();
    g_HookResult = 1;
    // The body uses up both repeats, which makes 1 + 2 draws, and the head is drawn once.
    g_RepeatsLeft = 2;
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, 0x301, 0, 0);
    ASSERT_EQ(g_Drawn.size(), 4u);  // the body three times, then the head
    EXPECT_EQ(g_Drawn[2].mesh, 0);
    EXPECT_EQ(g_Drawn[3].mesh, 1);
    // The recorder was not cleared in between, but the refused pass issued no draw, so the 4
    // belong to the second pass alone.
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 4u);
}

TEST_F(XggldModelDrawTest, VertexBlendedSetsWithoutHardwareBlendingBindNoList) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // Its form flag is blended instead of node-bound, so mask 0x201 below reaches this set and
    // passes over the box figure's own sets.
    writer.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    Load(writer);
    // The immediate path takes the set: no list is bound or locked (the box
    // list has no blend indices, so it issues no vertices).
    m_Recorder.Clear();
    xggldDrawModel(Model(), m_Matrices.data(), nullptr, 0x201, 0, 0);
    EXPECT_EQ(m_Recorder.Count("glLockArraysEXT"), 0u);
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 0u);
    // The zero counts would also hold for a set that was masked out; the single identity load
    // shows that this one was reached.
    EXPECT_EQ(m_Recorder.Count("glLoadIdentity"), 1u);
}

TEST_F(XggldModelDrawTest, InstancedAndModelViewVariants) {
    Load(XggldMakeBoxFigure());
    // A copy, so that the third instance has a matrix array at an address of its own.
    std::vector<float> second = m_Matrices;
    const uint32_t hideHead[4] = {0, 1, 0, 0};
    // Three instances: all nodes, none (null matrices), head hidden. State
    // is set up once per mesh, the list locked once.
    const float* matrices[3] = {m_Matrices.data(), nullptr, second.data()};
    const uint32_t* states[3] = {nullptr, nullptr, hideHead};
    xggldSetDrawMeshHook(RecordMesh);
    xggldDrawModelInstances(Model(), matrices, states, XGGLD_MASK_ALL, 0, 0, 3);
    // The hook runs once a mesh and not once an instance: 4 calls, although three instances were
    // passed.
    EXPECT_EQ(g_Drawn.size(), 4u);
    // The first instance draws 4 meshes, the one with null matrices none, and the one with the
    // hidden head 3.
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 7u);  // 4 + 3
    EXPECT_EQ(m_Recorder.Count("glLockArraysEXT"), 1u);
    xggldDrawModelFiltered(Model(), matrices, states, XGGLD_MASK_ALL, 0, 0, 0);  // count 0: nothing
    EXPECT_EQ(g_Drawn.size(), 4u);

    // Under modelview matrices: one load a drawn instance, no node matrices.
    m_Recorder.Clear();
    g_Drawn.clear();
    // Two 4x4 matrices back to back, one per instance. This call takes a flat array where the one
    // above takes pointers.
    std::vector<float> modelviews(32, 0.0f);
    xggldMatIdentity(&modelviews[0]);
    xggldMatIdentity(&modelviews[16]);
    // Offsetting the array by one gives the states null and hideHead: the first instance shows
    // both meshes of set 0, the second only the body.
    xggldDrawModelInstancesAt(Model(), modelviews.data(), states + 1, 0x301, 0, 0, 2);
    EXPECT_EQ(g_Drawn.size(), 2u);
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 3u);  // body twice, head once
    EXPECT_EQ(m_Recorder.Count("glLoadMatrixf"), 3u);

    m_Recorder.Clear();
    xggldDrawModelAt(Model(), &modelviews[0], hideHead, XGGLD_MASK_ALL, 0, 0);
    // With a single instance the modelview matrix stays the same across meshes, so one load serves
    // the 3 draws.
    EXPECT_EQ(m_Recorder.Count("glLoadMatrixf"), 1u);
    EXPECT_EQ(m_Recorder.Count("glMultiDrawElements"), 3u);
}

TEST_F(XggldModelDrawTest, StatisticsCountTheModelAndOneDraw) {
    Load(XggldMakeBoxFigure());
    // The first collects totals of the whole model, the second only what a draw with the given
    // state and mask would reach.
    XggldModelStats all, draw;
    xggldModelStatsReset(&all);
    xggldModelStatsReset(&draw);
    // Hides node 3, which carries one of the two meshes of set 1.
    const uint32_t state[4] = {0, 0, 0, 1};
    // Mask 0x302 and the state word apply to the second structure only; the totals in the first
    // ignore both.
    xggldModelCountStats(&all, &draw, Model(), 0, state, 0x302);
    EXPECT_EQ(all.models, 1u);
    EXPECT_EQ(all.meshSets, 2u);
    EXPECT_EQ(all.nodes, 4u);
    EXPECT_EQ(all.matrices, 4u);
    EXPECT_EQ(all.meshes, 4u);
    EXPECT_EQ(all.materials, 3u);
    EXPECT_EQ(all.primitives, 4u);
    // Four meshes of 36 indices each.
    EXPECT_EQ(all.indices, 144u);
    EXPECT_EQ(draw.models, 1u);
    // Four nodes less the hidden one. The mask has no effect on this count.
    EXPECT_EQ(draw.nodes, 3u);
    EXPECT_EQ(draw.meshSets, 1u);
    // Mask 0x302 leaves set 1 with two meshes, and the hidden node takes away one of them.
    EXPECT_EQ(draw.meshes, 1u);
    EXPECT_EQ(draw.materials, 1u);
    EXPECT_EQ(draw.matrices, 1u);
    EXPECT_EQ(draw.indices, 36u);
    EXPECT_EQ(draw.primitives, 1u);
    // The mask is taken literally: 0x80000000 selects nothing here.
    XggldModelStats none{};
    // Either structure may be null when only the other count is wanted.
    xggldModelCountStats(nullptr, &none, Model(), 0, nullptr, XGGLD_MASK_ALL);
    EXPECT_EQ(none.meshes, 0u);
    // The model itself is counted only when the draw reaches something in it.
    EXPECT_EQ(none.models, 0u);
}

TEST_F(XggldModelDrawTest, StatisticsCountStreamFormIndexLists) {
    Load(XggldMakeBoxFigure());
    // The expected counts cover the whole model: the value for one index list times the 4 meshes
    // that share it.
    struct Case {
        uint32_t kind;
        uint32_t primitives, indices;  // for the 4 meshes
    };
    // Strips of 3 and 5 vertices; 7 triangles; 7 quads; 2 triangles and 3 quads.
    for (const Case& c : {Case{XGGLD_ILIST_STRIPS, 8, 32}, Case{XGGLD_ILIST_TRIANGLES, 28, 84},
                          Case{XGGLD_ILIST_QUADS, 28, 112}, Case{XGGLD_ILIST_TRIS_QUADS, 20, 72}}) {
        // One block serves each of the record layouts in turn: the record lies at the start and
        // the strip lengths at offset 32, clear of it.
        uint8_t* block = static_cast<uint8_t*>(KoHeapAlloc(64, 0));
        std::memset(block, 0, 64);
        uint16_t* lengths = reinterpret_cast<uint16_t*>(block + 32);
        lengths[0] = 3;
        lengths[1] = 5;
        if (c.kind == XGGLD_ILIST_STRIPS) {
            auto* strips = reinterpret_cast<XggldRawStrips*>(block);
            strips->count = 2;
            strips->lengths.Set(lengths);
        } else if (c.kind == XGGLD_ILIST_TRIS_QUADS) {
            auto* both = reinterpret_cast<XggldRawTrianglesQuads*>(block);
            both->triangles = 2;
            both->quads = 3;
        } else {
            reinterpret_cast<XggldRawPrimitives*>(block)->count = 7;
        }
        // A reference into the loaded model, so the assignments below redirect the index list that
        // the meshes really use.
        XggldListEntry& entry = m_File.Model()->indexLists.Get()[0];
        // Kept so that the entry can be put back before the block it is pointed at goes away.
        const XggldListEntry saved = entry;
        entry.flags = c.kind;
        entry.record.Set(block);
        XggldModelStats all{};
        xggldModelCountStats(&all, nullptr, Model(), 0, nullptr, 0);
        // Per mesh this is 2 strips, 7 triangles, 7 quads, or 2 + 3 = 5 mixed primitives; times 4
        // gives 8, 28, 28 and 20.
        EXPECT_EQ(all.primitives, c.primitives) << std::hex << c.kind;
        // Strips count their lengths, 3 + 5 = 8, times 4 is 32. Triangles give 7 x 3 x 4 = 84 and
        // quads 7 x 4 x 4 = 112. The mixed list gives (2 x 3 + 3 x 4) x 4 = 72.
        EXPECT_EQ(all.indices, c.indices) << std::hex << c.kind;
        // Has to come before the free, or the model would be left pointing at released memory.
        entry = saved;
        KoHeapFree(block, 0);
    }
}

TEST_F(XggldModelDrawTest, DeepCopiesOwnTheirStreamFormLists) {
    Load(XggldMakeBoxFigure());
    // A stream vertex list (one position stream of 3 vertices) and a strip
    // index list (strips of 3 and 2 vertices, one index a vertex), each in a
    // block of its own that goes away before the copy is read.
    auto* vertexBlock = static_cast<uint8_t*>(KoHeapAlloc(128, 0));
    auto* indexBlock = static_cast<uint8_t*>(KoHeapAlloc(64, 0));
    // Zeroed so that the streams not filled in below read as empty.
    std::memset(vertexBlock, 0, 128);
    std::memset(indexBlock, 0, 64);
    auto* raw = reinterpret_cast<XggldRawVertexList*>(vertexBlock);
    // The record takes the front of the block; the 9 floats fill bytes 64 to 99 of the 128.
    auto* positions = reinterpret_cast<float*>(vertexBlock + 64);
    for (int i = 0; i < 9; ++i) positions[i] = float(i + 1);
    raw->streams[0].kind = XGGLD_RAW_POSITION;
    raw->streams[0].count = 3;
    raw->streams[0].size = 12;
    raw->streams[0].elements.Set(positions);
    auto* strips = reinterpret_cast<XggldRawStrips*>(indexBlock);
    // Two lengths of 2 bytes fill bytes 20 to 23, so the indices can start right behind them at
    // 24.
    auto* lengths = reinterpret_cast<uint16_t*>(indexBlock + 20);
    auto* tuples = reinterpret_cast<uint16_t*>(indexBlock + 24);
    lengths[0] = 3;
    lengths[1] = 2;
    // Five indices for the 3 + 2 vertices of the strips. Starting at 10 makes them easy to tell
    // from zeroed memory.
    for (uint16_t i = 0; i < 5; ++i) tuples[i] = uint16_t(10 + i);
    strips->width = 1;
    strips->count = 2;
    strips->lengths.Set(lengths);
    strips->tuples.Set(tuples);

    XggldListEntry& vertexEntry = m_File.Model()->vertexLists.Get()[0];
    XggldListEntry& indexEntry = m_File.Model()->indexLists.Get()[0];
    // Both entries are put back after the copy, so the loaded model never refers to the freed
    // blocks.
    const XggldListEntry savedVertex = vertexEntry, savedIndex = indexEntry;
    vertexEntry = {0x10000, {0}};
    vertexEntry.record.Set(vertexBlock);
    indexEntry = {XGGLD_ILIST_STRIPS, {0}};
    indexEntry.record.Set(indexBlock);
    // Measured after the entries were redirected, because the size has to include the streams,
    // lengths and indices of the new lists.
    const uint32_t size = xggldModelDeepCopySize(Model());
    auto* copy = static_cast<uint8_t*>(KoHeapAlloc(size, 0));
    // The copy reports the bytes it used, which have to match the size measured beforehand.
    ASSERT_EQ(xggldModelDeepCopy(copy, Model(), 0), size);
    vertexEntry = savedVertex;
    indexEntry = savedIndex;
    // Overwritten before the free, so a copy that still pointed back here would read 0xEE bytes
    // instead of values that happen to be right.
    std::memset(vertexBlock, 0xEE, 128);
    std::memset(indexBlock, 0xEE, 64);
    KoHeapFree(vertexBlock, 0);
    KoHeapFree(indexBlock, 0);

    // True for an address within the copy's own block; the end is exclusive.
    auto inside = [&](const void* p) {
        return static_cast<const uint8_t*>(p) >= copy && static_cast<const uint8_t*>(p) < copy + size;
    };
    const auto* model = reinterpret_cast<const XggldModel*>(copy);
    const XggldListEntry& copiedVertex = model->vertexLists.Get()[0];
    EXPECT_EQ(copiedVertex.flags, 0x10000u);
    const auto* copiedRaw = static_cast<const XggldRawVertexList*>(copiedVertex.record.Get());
    // Pointers are checked with ASSERT before they are followed, so a pointer that leads outside
    // the copy ends the test here.
    ASSERT_TRUE(inside(copiedRaw));
    ASSERT_TRUE(inside(copiedRaw->streams[0].elements.Get()));
    EXPECT_EQ(copiedRaw->streams[0].count, 3u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(copiedRaw->streams[0].elements.Get()[i], float(i + 1)) << i;
    const XggldListEntry& copiedIndex = model->indexLists.Get()[0];
    EXPECT_EQ(copiedIndex.flags, XGGLD_ILIST_STRIPS);
    const auto* copiedStrips = static_cast<const XggldRawStrips*>(copiedIndex.record.Get());
    ASSERT_TRUE(inside(copiedStrips));
    ASSERT_TRUE(inside(copiedStrips->lengths.Get()));
    ASSERT_TRUE(inside(copiedStrips->tuples.Get()));
    EXPECT_EQ(copiedStrips->lengths.Get()[0], 3);
    EXPECT_EQ(copiedStrips->lengths.Get()[1], 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copiedStrips->tuples.Get()[i], 10 + i) << i;
    KoHeapFree(copy, 0);
}

// --- Mesh draw state -------------------------------------------------------------

XggldDrawMeshRecord RecordFor(const XggldModel* model, int32_t material, int32_t previous, uint32_t flagsA) {
    // Zeroed, so the force word and the fields not set below start at 0.
    XggldDrawMeshRecord r{};
    r.model = model;
    r.material = material;
    r.previousMaterial = previous;
    r.materialEntry = &model->materials.Get()[material];
    r.vertexList = 0;
    // A previous material of -1 stands for the first mesh of a draw, which has no previous vertex
    // list either. Otherwise both meshes are on list 0 and only the material can differ.
    r.previousVertexList = previous < 0 ? -1 : 0;
    r.vertexListEntry = &model->vertexLists.Get()[0];
    r.flagsA = flagsA;
    return r;
}

TEST_F(XggldModelDrawTest, SameMaterialTwiceSetsNoStateTheSecondTime) {
    Load(XggldMakeBoxFigure());
    XggldDrawMeshRecord first = RecordFor(Model(), 2, -1, 0);
    EXPECT_EQ(xggldDrawMeshDefault(&first), 1);
    EXPECT_GT(m_Recorder.Calls().size(), 0u);
    m_Recorder.Clear();
    // Previous and current material are both 2, so nothing has to change.
    XggldDrawMeshRecord second = RecordFor(Model(), 2, 2, 0);
    EXPECT_EQ(xggldDrawMeshDefault(&second), 1);
    EXPECT_TRUE(m_Recorder.Calls().empty()) << m_Recorder.Dump();
    // The force word resets the cache: state is set again.
    second.force = 1;
    // The previous material is still 2 here, so the force word alone brings the calls back.
    xggldDrawMeshDefault(&second);
    EXPECT_GT(m_Recorder.Count("glMaterialfv"), 0u);
}

TEST_F(XggldModelDrawTest, FogFollowsTheFogSwitchAndTheMaterial) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // The box figure has three materials, so this one gets index 3, which the cases below use.
    writer.AddFixedMaterial(XGGLD_MS_NO_FOG, 0, writer.AddColor(XggldColorRecord{}), -1, -1);
    Load(writer);
    struct Case {
        int32_t fog, material;
        bool on;
    };
    // Fog is on only when the switch is on and the material allows it. The last case expects
    // glDisable to be issued although the case before has already turned fog off.
    for (const Case& c : {Case{1, 0, true}, Case{1, 3, false}, Case{0, 0, false}}) {
        xggldFogEnable(c.fog);
        m_Recorder.Clear();
        XggldDrawMeshRecord r = RecordFor(Model(), c.material, -1, 0);
        xggldDrawMeshDefault(&r);
        bool enabled = false, disabled = false;
        for (const testkit::GLCall& call : m_Recorder.Calls()) {
            // Other switches go through the same two functions, so only calls whose first argument
            // is GL_FOG count.
            if (call.args.empty() || call.args[0] != GL_FOG) continue;
            enabled |= call.name == "glEnable";
            disabled |= call.name == "glDisable";
        }
        EXPECT_EQ(enabled, c.on) << c.fog << " " << c.material;
        EXPECT_EQ(disabled, !c.on) << c.fog << " " << c.material;
    }
    // The fog switch is global and SetUp does not reset it, so it is turned off again for the
    // tests that follow.
    xggldFogEnable(0);
}

TEST_F(XggldModelDrawTest, CullingFollowsDrawFlagsAndTheMaterial) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // Becomes material 3, behind the three of the box figure.
    writer.AddFixedMaterial(XGGLD_MS_TWO_SIDED, 0, writer.AddColor(XggldColorRecord{}), -1, -1);
    Load(writer);
    struct Case {
        int32_t material;
        uint32_t flagsA;
        bool enabled;
        GLenum face;
    };
    // With neither flag the material decides: material 0 culls back faces and the two-sided one
    // culls nothing. The flags win over the material: 0x20 turns culling off, 0x40 culls front
    // faces, and both together cull back faces even on the two-sided material.
    for (const Case& c : {Case{0, 0x20, false, 0}, Case{0, 0, true, GL_BACK}, Case{0, 0x40, true, GL_FRONT},
                          Case{3, 0, false, 0}, Case{3, 0x60, true, GL_BACK}}) {
        m_Recorder.Clear();
        XggldDrawMeshRecord r = RecordFor(Model(), c.material, -1, c.flagsA);
        xggldDrawMeshDefault(&r);
        // Looks at the first glDisable only, so the culling switch has to come before other
        // disables. The test for an index of at least 0 guards the lookup, as -1 means not found.
        const bool disabled = m_Recorder.IndexOf("glDisable") >= 0 &&
                              m_Recorder.Calls()[m_Recorder.IndexOf("glDisable")].args[0] == GL_CULL_FACE;
        EXPECT_EQ(disabled, !c.enabled) << m_Recorder.Dump();
        if (c.enabled) {
            ASSERT_EQ(m_Recorder.Count("glCullFace"), 1u);
            EXPECT_EQ(m_Recorder.CallsOf("glCullFace")[0].args[0], c.face);
        }
    }
}

TEST_F(XggldModelDrawTest, OverridesChangeTheAppliedColours) {
    Load(XggldMakeBoxFigure());
    std::vector<std::vector<float>> diffuse;
    // The colour is copied while the call is running, when the pointer passed to GL still leads to
    // the values of that call.
    m_Recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name == "glMaterialfv" && call.args[1] == GL_DIFFUSE) {
            const float* v = static_cast<const float*>(call.pointers[0]);
            diffuse.push_back({v[0], v[1], v[2], v[3]});
        }
    });
    struct Case {
        int32_t mode;
        uint32_t flagsA;
        float alpha;
    };
    // Material 0's diffuse alpha is 1.
    for (const Case& c :
         {Case{2, XGGLD_A_ALPHA_OVERRIDE, 1.25f}, Case{0, XGGLD_A_ALPHA_OVERRIDE, 1.0f},
          Case{1, XGGLD_A_ALPHA_OVERRIDE, 0.25f}, Case{3, XGGLD_A_ALPHA_OVERRIDE, 0.25f}, Case{2, 0, 1.0f}}) {
        diffuse.clear();
        xggldSetAlphaOverride(c.mode, 0.25f);
        XggldDrawMeshRecord r = RecordFor(Model(), 0, -1, c.flagsA);
        xggldDrawMeshDefault(&r);
        // Also makes sure that there is an entry to index on the next line.
        ASSERT_EQ(diffuse.size(), 1u);
        EXPECT_FLOAT_EQ(diffuse[0][3], c.alpha) << "mode " << c.mode;
    }
    // The overrides are global, so they are switched off again once used.
    xggldSetAlphaOverride(0, 0);
    diffuse.clear();
    // Mode 3 multiplies. Material 0 has red 0, so the product stays 0, where adding or replacing
    // would give 0.5.
    xggldSetDiffuseOverride(3, 0.5f, 0.5f, 0.5f);
    XggldDrawMeshRecord r = RecordFor(Model(), 0, -1, XGGLD_A_DIFFUSE_OVERRIDE);
    xggldDrawMeshDefault(&r);
    // Reset ahead of the ASSERT, so a failure there cannot leave the override on for later tests.
    xggldSetDiffuseOverride(0, 0, 0, 0);
    ASSERT_EQ(diffuse.size(), 1u);
    EXPECT_FLOAT_EQ(diffuse[0][0], 0.0f);  // 0 x 0.5
}

TEST_F(XggldModelDrawTest, StageMaskAndRoleIndices) {
    // One bit for each of 20 stages, with no stage ruled out. 0x400 takes away bit 0 and 0x2000000
    // takes away bit 19.
    EXPECT_EQ(xggldTextureStageMask(0), 0xFFFFFu);
    EXPECT_EQ(xggldTextureStageMask(0x400), 0xFFFFEu);
    EXPECT_EQ(xggldTextureStageMask(0x2000000), 0x7FFFFu);
    EXPECT_EQ(xggldStageRoleIndex(0x2), 1);
    // The index is not always the bit number: 0x400 is bit 10 but maps to 19, and 0x80000 is bit
    // 19 but maps to 18.
    EXPECT_EQ(xggldStageRoleIndex(0x400), 19);
    EXPECT_EQ(xggldStageRoleIndex(0x80000), 18);
    // Two bits at once name no single role, so the result is -1.
    EXPECT_EQ(xggldStageRoleIndex(0x3), -1);
    float m[16];
    xggldMatTranslation(m, 0, 0, 0);
    // A translation by zero is the identity; this one changed element shows that the matrix really
    // gets through.
    m[1] = 2;
    xggldSetEnvShaderParams(m);
    EXPECT_FLOAT_EQ(xggldGetDualParaboloidMatrix()[1], 2.0f);
    // The matrix is kept globally, so the identity is put back for later tests.
    xggldMatIdentity(m);
    xggldSetEnvShaderParams(m);
}

// --- Culling ------------------------------------------------------------------------

TEST_F(XggldModelDrawTest, NodeCullingKeepsHiddenWordsAndHidesSubtrees) {
    Load(XggldMakeBoxFigure(6));  // nodes 3, 4, 5 form a chain below the body
    float projection[16];
    xggldMatPerspective(projection, 8192, 1.0f, 1.0f, 100.0f);
    xggldSetProjection(projection, 0);
    // The same near and far distances as in the projection above, so that both describe one view
    // volume.
    xggldSetClipRange(1.0f, 100.0f);
    // A copy, because radii and flags are changed below while the loaded model is still needed as
    // it was for xggldCullBound.
    std::vector<XggldNode> nodes(Model()->nodes.Get(), Model()->nodes.Get() + 6);
    for (XggldNode& node : nodes) node.boundRadius = 1.0f;
    float far[16];
    xggldMatTranslation(far, 1000, 0, -10);  // well right of the view
    float near[16];
    xggldMatTranslation(near, 0, 0, -10);

    std::vector<uint32_t> words(6, 0);
    // Starts at node 3, whose chain continues with 4 and 5. The words are the same ones the draw
    // path takes as node state.
    xggldNodeCull(words.data(), nodes.data(), 6, 3, far, 1.0f, 0x8 | 0x1);
    EXPECT_TRUE(words[3] & 0x1);
    EXPECT_TRUE(words[3] & XGGLD_CULL_OUTSIDE);
    // The children are hidden along with node 3 when it is found outside, so a draw skips the
    // whole chain.
    EXPECT_TRUE(words[4] & 0x1);
    EXPECT_TRUE(words[5] & 0x1);
    // Node 2 is not below node 3, so its word stays untouched.
    EXPECT_EQ(words[2], 0u);

    // Already hidden: left as it is.
    words.assign(6, 0);
    words[2] = 1;
    xggldNodeCull(words.data(), nodes.data(), 6, 2, far, 1.0f, 0x8);
    // Exactly 1: the node is outside the view too, but no outside bit is added to a word that was
    // already hidden.
    EXPECT_EQ(words[2], 1u);
    // Kept drawable with option 0x2; inside is 2.
    xggldNodeCull(words.data(), nodes.data(), 6, 4, far, 1.0f, 0x8 | 0x2);
    // Bit 0x400 records the result while bit 0 stays clear, so a draw would still include the
    // node.
    EXPECT_EQ(words[4] & 0x401, 0x400u);
    // Node 5 lies below node 4, so its word is cleared to keep the call above out of this result.
    words[5] = 0;
    xggldNodeCull(words.data(), nodes.data(), 6, 5, near, 1.0f, 0x8);
    EXPECT_EQ(words[5], static_cast<uint32_t>(XGGLD_CULL_INSIDE));
    // Option 0 only applies the hidden flags.
    nodes[1].flags |= XGGLD_NODE_HIDDEN_TREE;
    words.assign(6, 0);
    xggldNodeCull(words.data(), nodes.data(), 6, 1, far, 1.0f, 0);
    // The hidden flag of the node gives bit 0 alone, with no result of a view test.
    EXPECT_EQ(words[1], 1u);
    xggldNodeCull(words.data(), nodes.data(), 6, 3, far, 1.0f, 0);
    // Node 3 has the same far matrix but no hidden flag. Its 0 shows that option 0 makes no view
    // test.
    EXPECT_EQ(words[3], 0u);

    // The whole model (radius 6): inside ahead of the eye, outside far right.
    xggldMatTranslation(near, 0, 0, -50);
    // At distance 50 the sphere of radius 6 spans depths 44 to 56, well within the clip range of 1
    // to 100. The result 2 means inside and 1 outside.
    EXPECT_EQ(xggldCullBound(Model(), nullptr, 0, near), 2);
    EXPECT_EQ(xggldCullBound(Model(), nullptr, 0, far), 1);
    XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion(6)));
    EXPECT_EQ(xggldCullBound(Model(), motion.Motion(), 10, near), 2);
    motion.Motion()->flags &= ~XGGLD_MOTION_NODES;
    // Without the nodes flag the motion gives no bound to test, and -1 keeps that apart from both
    // inside and outside.
    EXPECT_EQ(xggldCullBound(Model(), motion.Motion(), 10, near), -1);
}

}  // namespace
