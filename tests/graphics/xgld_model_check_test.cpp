// The model-data and motion checks: the sample figure passes, and each
// corruption of an index, count or pointer is refused with its code.
#include "graphics/xgld_model_check.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/xgld_immediate.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_sample_model.h"

namespace {

// Neither index is checked, so both must name entries that exist in the sample figure.
XggldMesh* Mesh(XggldModel* model, uint32_t set, uint32_t mesh) {
    return &model->meshSets.Get()[set].meshes.Get()[mesh];
}
// The cast is valid while entry 0 is an array record; a case that changes the entry's flags casts
// to the raw record type instead.
XggldVertexList* VertexList(XggldModel* model) {
    return static_cast<XggldVertexList*>(model->vertexLists.Get()[0].record.Get());
}
XggldIndexList* IndexList(XggldModel* model) {
    return static_cast<XggldIndexList*>(model->indexLists.Get()[0].record.Get());
}

// One change to a freshly loaded model and the code the checker must answer with.
struct ModelCase {
    const char* name;
    std::function<void(XggldModel*)> corrupt;
    int32_t expected;
};

TEST(XggldModelCheckTest, SampleFigureAndItsMotionPass) {
    // The motion is built for the same node count as the model, because its channel targets are
    // checked against that model's nodes.
    for (uint32_t nodes : {4u, 30u}) {
        XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure(nodes), 0));
        XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion(nodes)));
        // Stops the test here on a null pointer, which the size and check calls below would
        // otherwise be given.
        ASSERT_NE(model.Model(), nullptr);
        ASSERT_NE(motion.Motion(), nullptr);
        EXPECT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
        EXPECT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    }
}

TEST(XggldModelCheckTest, RefusesOutOfRangeData) {
    // Each case damages one place in an otherwise valid figure. Many use the first value past a
    // limit: node = nodeCount, material 3 with three materials, index 8 with eight vertices, or
    // parent 1 on node 1, which names itself. INDEX answers a number that points outside its table
    // or breaks the node order, BOUNDS a table or record that does not fit the payload, and LAYOUT
    // a kind, type or form that is not accepted.
    const std::vector<ModelCase> cases = {
        {"mesh node", [](XggldModel* m) { Mesh(m, 0, 1)->node = m->nodeCount; }, XGGLD_CHECK_INDEX},
        {"mesh matrix", [](XggldModel* m) { Mesh(m, 0, 0)->matrix = m->matrixCount; }, XGGLD_CHECK_INDEX},
        {"mesh material", [](XggldModel* m) { Mesh(m, 1, 0)->material = 3; }, XGGLD_CHECK_INDEX},
        {"mesh vertex list", [](XggldModel* m) { Mesh(m, 0, 0)->vertexList = 1; }, XGGLD_CHECK_INDEX},
        {"mesh index list", [](XggldModel* m) { Mesh(m, 0, 0)->indexList = 1; }, XGGLD_CHECK_INDEX},
        {"index value", [](XggldModel* m) { IndexList(m)->data.Get()[5] = 8; }, XGGLD_CHECK_INDEX},
        {"strip count", [](XggldModel* m) { IndexList(m)->counts.Get()[0] = 37; }, XGGLD_CHECK_INDEX},
        {"negative strip count", [](XggldModel* m) { IndexList(m)->counts.Get()[0] = -1; }, XGGLD_CHECK_INDEX},
        {"index type", [](XggldModel* m) { IndexList(m)->type = 0x1405; }, XGGLD_CHECK_LAYOUT},
        {"attribute extent", [](XggldModel* m) { VertexList(m)->attribs.Get()[1].stride = 16; }, XGGLD_CHECK_INDEX},
        {"attribute kind", [](XggldModel* m) { VertexList(m)->attribs.Get()[1].kind = 0x30; }, XGGLD_CHECK_LAYOUT},
        {"attribute type", [](XggldModel* m) { VertexList(m)->attribs.Get()[0].type = 0x1234; }, XGGLD_CHECK_LAYOUT},
        {"vertex count", [](XggldModel* m) { VertexList(m)->vertexCount = 9; }, XGGLD_CHECK_INDEX},
        {"palette count", [](XggldModel* m) { VertexList(m)->paletteCount = 17; }, XGGLD_CHECK_INDEX},
        {"GL buffer name", [](XggldModel* m) { VertexList(m)->buffer = 5; }, XGGLD_CHECK_LAYOUT},
        {"node palette", [](XggldModel* m) { m->nodes.Get()[2].palette = static_cast<int16_t>(m->matrixCount); },
         XGGLD_CHECK_INDEX},
        {"node parent", [](XggldModel* m) { m->nodes.Get()[1].parent = 1; }, XGGLD_CHECK_INDEX},
        {"second root", [](XggldModel* m) { m->nodes.Get()[2].parent = -1; }, XGGLD_CHECK_INDEX},
        {"first child", [](XggldModel* m) { m->nodes.Get()[0].child = 9; }, XGGLD_CHECK_INDEX},
        {"next sibling", [](XggldModel* m) { m->nodes.Get()[1].sibling = 1; }, XGGLD_CHECK_INDEX},
        {"broken chain", [](XggldModel* m) { m->nodes.Get()[2].flags |= XGGLD_NODE_CHAIN2_ROOT; }, XGGLD_CHECK_LAYOUT},
        {"node count", [](XggldModel* m) { m->nodeCount = 1000; }, XGGLD_CHECK_BOUNDS},
        {"material count", [](XggldModel* m) { m->materialCount = 0x20000000; }, XGGLD_CHECK_BOUNDS},
        {"material table", [](XggldModel* m) { m->materials.word += 0x100000; }, XGGLD_CHECK_BOUNDS},
        {"misaligned table", [](XggldModel* m) { m->indexLists.word += 2; }, XGGLD_CHECK_BOUNDS},
        {"colour record",
         [](XggldModel* m) {
             auto* material = static_cast<XggldFixedMaterial*>(m->materials.Get()[0].record.Get());
             // A non-zero word counts as a reference that is present, so it is followed and has to
             // lead to a record within the payload.
             material->color.word = 4;
         },
         XGGLD_CHECK_BOUNDS},
        {"stage count",
         [](XggldModel* m) { static_cast<XggldFixedMaterial*>(m->materials.Get()[1].record.Get())->stageCount = 2; },
         XGGLD_CHECK_BOUNDS},
        {"mesh count", [](XggldModel* m) { m->meshSets.Get()[1].meshCount = 100000; }, XGGLD_CHECK_BOUNDS},
        {"stream strip lengths", [](XggldModel* m) { m->indexLists.Get()[0].flags = XGGLD_ILIST_STRIPS; },
         XGGLD_CHECK_BOUNDS},
        // Stream forms over the array records: counts the deep copy and the
        // draws would follow past the payload.
        {"stream elements",
         [](XggldModel* m) {
             // Changing the flags makes the checker read the same bytes as a raw stream record, so
             // the fields below are set through that type.
             m->vertexLists.Get()[0].flags = 0x10000;
             auto* raw = static_cast<XggldRawVertexList*>(m->vertexLists.Get()[0].record.Get());
             // Count times size is 0x10000 x 0x10000 = 2^32, which wraps to 0 in 32 bits. The
             // extent therefore has to be worked out in a wider type or by division, or the stream
             // would look empty and pass.
             raw->streams[0].count = 0x10000;
             raw->streams[0].size = 0x10000;
             // Points at the node table, a real address inside the payload, so that the extent is
             // what gets refused and not the start.
             raw->streams[0].elements.Set(reinterpret_cast<float*>(m->nodes.Get()));
         },
         XGGLD_CHECK_BOUNDS},
        {"stream tuples",
         [](XggldModel* m) {
             // With this kind the record is read as raw primitives, whose tuple array has its own
             // width and count.
             m->indexLists.Get()[0].flags = XGGLD_ILIST_TRIANGLES;
             auto* raw = static_cast<XggldRawPrimitives*>(m->indexLists.Get()[0].record.Get());
             // As with the stream above, the product of width and count is 2^32 and would wrap to
             // 0.
             raw->width = 0x10000;
             raw->count = 0x10000;
             raw->tuples.Set(reinterpret_cast<uint16_t*>(m->nodes.Get()));
         },
         XGGLD_CHECK_BOUNDS},
        {"index list kind", [](XggldModel* m) { m->indexLists.Get()[0].flags = 0x8; }, XGGLD_CHECK_LAYOUT},
        {"material kind", [](XggldModel* m) { m->materials.Get()[2].flags = 0x8; }, XGGLD_CHECK_LAYOUT},
        {"matrix count", [](XggldModel* m) { m->matrixCount = 0x8001; }, XGGLD_CHECK_INDEX},
        {"second array", [](XggldModel* m) { m->meshSets.Get()[1].extraCount = 2; }, XGGLD_CHECK_LAYOUT},
    };
    for (const ModelCase& c : cases) {
        // A new file is loaded for every case, because corrupt edits the payload in place and
        // damage would otherwise add up.
        XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
        ASSERT_NE(model.Model(), nullptr);
        c.corrupt(model.Model());
        // The size passed is that of the undamaged payload, so enlarged counts are measured
        // against the real end of the data.
        EXPECT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), c.expected) << c.name;
    }
    // A payload cut short of its header.
    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    // Only the size argument changes and the memory behind it is intact, so the refusal has to
    // come from comparing the size.
    EXPECT_EQ(xggldCheckModelData(model.Model(), 87), XGGLD_CHECK_BOUNDS);
}

TEST(XggldModelCheckTest, RefusesTextureObjectsInLoadedStages) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // The new material comes after the figure's three, so it is entry 3, and it has a single
    // stage.
    writer.AddFixedMaterial(0, 0, -1, -1, -1, {XggldModelWriter::FixedStage{}});
    XggldLoadedFile model(XggldWriteModelFile(writer));
    // The unchanged model must pass first; otherwise the refusal below could come from the added
    // material and not from its object reference.
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    auto* material = static_cast<XggldFixedMaterial*>(model.Model()->materials.Get()[3].record.Get());
    // The address is inside the payload, so a range check alone would accept it. The rule is that
    // a loaded stage carries no texture object, hence LAYOUT and not BOUNDS.
    material->stages.Get()[0].object.Set(reinterpret_cast<XggldTextureObject*>(model.Model()));
    EXPECT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_LAYOUT);
}

TEST(XggldModelCheckTest, RefusesBadMotions) {
    // One model serves all the cases, since the corruptions touch the motion and the model only
    // supplies the nodes to check against.
    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    struct MotionCase {
        const char* name;
        std::function<void(XggldMotionData*)> corrupt;
        int32_t expected;
    };
    // Target 4 is the first past the nodes 0 to 3. Target 3 on the first channel is a valid node,
    // so there it is the order of the channels that is refused. Changing the kind alters the size
    // of a key, so an unchanged key count no longer fits its data. A null channel array is refused
    // while the channel count is not zero.
    const std::vector<MotionCase> cases = {
        {"channel node", [](XggldMotionData* m) { m->channels.Get()[2].target = 4; }, XGGLD_CHECK_INDEX},
        {"unsorted", [](XggldMotionData* m) { m->channels.Get()[0].target = 3; }, XGGLD_CHECK_INDEX},
        {"key count", [](XggldMotionData* m) { m->channels.Get()[1].keyCount = 1000; }, XGGLD_CHECK_BOUNDS},
        {"key size by kind", [](XggldMotionData* m) { m->channels.Get()[2].kind = XGGLD_CH_QUATERNION; },
         XGGLD_CHECK_BOUNDS},
        {"channel count", [](XggldMotionData* m) { m->channelCount = 50; }, XGGLD_CHECK_BOUNDS},
        {"channel array", [](XggldMotionData* m) { m->channels.word = 0; }, XGGLD_CHECK_BOUNDS},
    };
    for (const MotionCase& c : cases) {
        XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
        ASSERT_NE(motion.Motion(), nullptr);
        c.corrupt(motion.Motion());
        EXPECT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), c.expected) << c.name;
    }
}

TEST(XggldModelCheckTest, PayloadSizeEndsAtItsChunk) {
    const std::vector<uint8_t> file = XggldWriteMotionFile(XggldMakeBoxFigureMotion());
    XggldLoadedFile motion(file);
    NlChunkWriter layout;
    // Writes the same motion again through the chunk writer to learn the layout: the payload ends
    // where the relocation data begins, so the difference of the two offsets is the size the
    // loader must report.
    XggldMakeBoxFigureMotion().Build().AddTo(&layout, "NLMO");
    EXPECT_EQ(motion.MotionSize(), layout.RelocationOffset() - layout.PayloadOffset(0));
    // An address four bytes before the end of the file is not the start of a payload and gets size
    // 0.
    EXPECT_EQ(xggldNlPayloadSize(motion.Data(), file.size(), motion.Data() + file.size() - 4), 0u);
}

}  // namespace
