// The model draw path, mesh state and model buffers against Mesa under the
// test's own Xvfb: the sample figure drawn at two motion frames with pixel
// read-back, buffer creation and copies with their ownership, and texture
// coordinate generation through a forwarding recorder.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_sample_model.h"

// Last: the X11 headers they bring define macros such as None and Bool.
#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/gl_window.h"

namespace {

// Together with the eight units that View shows, 64 pixels make 8 pixels a unit, and the pixel
// positions in the tests depend on that.
constexpr int kSize = 64;

// Each test gets its own GL window and freshly initialised drawing state, so tests do not depend
// on their order.
class XggldModelGLTest : public testing::Test {
protected:
    void SetUp() override {
        // Saved before anything that can fail: TearDown runs even when an ASSERT in SetUp stops
        // it, and would then restore the table from here.
        m_Saved = xgGLTable;
        xgLoadGLExtensions(0);
        ASSERT_TRUE(m_Gl.Open(kSize, kSize, testkit::kGlColourDepth));
        ASSERT_EQ(xgCheckGLEntryPoints(), 1);
        xggldInit(kSize, kSize);
        glViewport(0, 0, kSize, kSize);
        // The new context starts with default GL state, so what the cache remembers from an
        // earlier test would no longer be true of it.
        xggldResetDrawStateCache();
        xggldSetDrawMeshHook(nullptr);
    }

    void TearDown() override {
        m_Gl.Close();
        xgGLTable = m_Saved;
    }

    // Window coordinates start at the bottom left, so y grows upwards as in the model. The result
    // is packed as 0xRRGGBB without alpha, and the buffer starts at zero, so a read that fails
    // looks like black.
    static uint32_t Pixel(int x, int y) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    // Packs a colour the same way as Pixel, so that the two can be compared directly.
    static uint32_t Rgb(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

    // Orthographic view of x, y in [-4, 4]: pixel = (coordinate + 4) x 8.
    static void View(float* view) {
        float projection[16];
        // The near and far planes are 1 and 100 away, and the view matrix moves the model 10 away,
        // well between them. The projection goes to GL here, while the view is handed back for the
        // caller to work into the node matrices.
        xggldMatOrtho(projection, -4, 4, -4, 4, 1, 100);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection);
        xggldMatTranslation(view, 0, 0, -10);
    }

    XgGLEntryTable m_Saved;
    testkit::GlWindow m_Gl;
};

// A low-region block for a copy, with a guard after it.
struct CopyBlock {
    // The whole block, not just the guard, is filled with 0xA5, so a byte that a copy leaves
    // unwritten does not pass for zero. The block is owned by this struct, which must not be
    // copied, or both would free it.
    explicit CopyBlock(uint32_t size) : size(size) {
        data = static_cast<uint8_t*>(KoHeapAlloc(size + 64, 0));
        std::memset(data, 0xA5, size + 64);
    }
    // Gives back the memory alone. GL buffers named by a model in the block have to be released
    // before this runs.
    ~CopyBlock() { KoHeapFree(data, 0); }
    // Sees writes into the 64 bytes just past size; an overrun that begins further on would go
    // unnoticed.
    bool GuardIntact() const {
        for (uint32_t i = 0; i < 64; ++i) {
            if (data[size + i] != 0xA5) return false;
        }
        return true;
    }
    // Has a meaning once a model copy has been written at the start of the block.
    XggldModel* Model() const { return reinterpret_cast<XggldModel*>(data); }
    uint8_t* data;
    uint32_t size;
};

// The index is not checked. For a model copy, entry and record are those in the copy, so its
// buffer names can be compared with the source's.
const XggldVertexList* VertexList(const XggldModel* model, uint32_t i = 0) {
    return static_cast<const XggldVertexList*>(model->vertexLists.Get()[i].record.Get());
}
const XggldIndexList* IndexList(const XggldModel* model, uint32_t i = 0) {
    return static_cast<const XggldIndexList*>(model->indexLists.Get()[i].record.Get());
}

TEST_F(XggldModelGLTest, FigureShowsItsColoursAndMovesWithItsMotion) {
    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldLoadedFile motion(XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
    // Both checks come before the first draw, because drawing follows the indices and counts they
    // cover.
    ASSERT_EQ(xggldCheckModelData(model.Model(), model.ModelSize()), XGGLD_CHECK_OK);
    ASSERT_EQ(xggldCheckMotionData(motion.Motion(), motion.MotionSize(), model.Model()), XGGLD_CHECK_OK);
    xggldModelCreateBuffers(model.Model(), 0);
    float view[16];
    View(view);
    // One matrix of 16 floats for each node.
    std::vector<float> matrices(16 * model.Model()->nodeCount);
    const uint32_t red = Rgb(XGGLD_BOX_BODY_RGB), green = Rgb(XGGLD_BOX_HEAD_RGB), blue = Rgb(XGGLD_BOX_ARM_RGB);

    struct Frame {
        float frame;
        uint32_t mask;
        uint32_t atCentre, atRight, atHead, atLeft;
    };
    // Frame 0: body at the centre, arms at -1.5 and +1.5, head at y 1.5.
    // Frame 30: the figure moved 1.5 to the right.
    for (const Frame& f : {Frame{0, XGGLD_MASK_ALL, red, blue, green, blue}, Frame{30, XGGLD_MASK_ALL, blue, red, 0, 0},
                           Frame{0, 0x302, 0, blue, 0, blue}}) {
        // Depth is cleared along with colour, or boxes from the last frame could hide those that
        // moved.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The view is worked into the node matrices here, so the draw below needs just these and
        // the projection already loaded.
        xggldModelCalcMotionMatrices(matrices.data(), model.Model(), motion.Motion(), f.frame, view);
        xggldDrawModel(model.Model(), matrices.data(), nullptr, f.mask, 0, 0);
        glFinish();
        // A unit is 8 pixels, so x = -1.5, 0 and 1.5 fall on pixels 20, 32 and 44. Moving the
        // figure 1.5 to the right puts the body on 44 and the left arm on 32, where the body was.
        EXPECT_EQ(Pixel(32, 32), f.atCentre) << "frame " << f.frame << " mask " << f.mask;
        EXPECT_EQ(Pixel(44, 32), f.atRight) << "frame " << f.frame;
        EXPECT_EQ(Pixel(32, 44), f.atHead) << "frame " << f.frame;
        EXPECT_EQ(Pixel(20, 32), f.atLeft) << "frame " << f.frame;
        // Pixel 2 is at -3.75, outside the figure, and must keep the clear colour.
        EXPECT_EQ(Pixel(2, 2), 0u);
    }
    // The head at frame 30 is at (1.5, 1.5).
    EXPECT_EQ(Pixel(44, 44), 0u);  // mask 0x302 drew no kind-1 set
    // The buffers belong to the GL context, so they are released while the window is still open.
    xggldModelReleaseBuffers(model.Model());
}

TEST_F(XggldModelGLTest, ColourModeThreeGivesTheSameStripColoursEveryFrame) {
    XggldLoadedFile model(XggldWriteModelFile(XggldMakeBoxFigure()));
    xggldModelCreateBuffers(model.Model(), 0);
    float view[16];
    View(view);
    std::vector<float> matrices(16 * model.Model()->nodeCount);
    xggldModelCalcRestMatrices(matrices.data(), model.Model(), view);
    uint32_t first = 0;
    for (int frame = 0; frame < 2; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Seeds the generator differently for each frame, with 5 and then 82. If the strip colours
        // depended on the state the caller left in rand, the two frames would differ.
        std::srand(frame * 77 + 5);
        xggldDrawModel(model.Model(), matrices.data(), nullptr, 0x301, 0x3000, 0);
        glFinish();
        const uint32_t pixel = Pixel(32, 32);
        // Without this, two frames that drew nothing would be equal and pass.
        EXPECT_NE(pixel, 0u);
        if (frame == 0) first = pixel;
        EXPECT_EQ(pixel, first);
    }
    xggldModelReleaseBuffers(model.Model());
}

TEST_F(XggldModelGLTest, CopiesOfUnbuiltAndBuiltModels) {
    XggldLoadedFile source(XggldWriteModelFile(XggldMakeBoxFigure()));
    XggldModel* model = source.Model();
    testkit::GLRecorder recorder;
    recorder.Record("glGenBuffers");
    recorder.Record("glDeleteBuffers");
    // Recorded calls also go on to GL, so the buffers really exist and get real names.
    recorder.SetForward(true);

    // Unbuilt source: buffers for the copy only.
    const uint32_t size = xggldModelDrawCopySize(model, 0);
    CopyBlock copy(size);
    // The return value must equal the size asked for beforehand, and the guard shows that no more
    // than that was written.
    EXPECT_EQ(xggldModelDrawCopy(copy.data, model, 0), size);
    EXPECT_TRUE(copy.GuardIntact());
    // Making buffers for the copy must not write their names back into the source, which stays
    // unbuilt.
    EXPECT_EQ(VertexList(model)->buffer, 0u);
    EXPECT_EQ(IndexList(model)->buffer, 0u);
    EXPECT_NE(VertexList(copy.Model())->buffer, 0u);
    EXPECT_NE(IndexList(copy.Model())->buffer, 0u);
    // This flag records that the copy made the buffer and so has to delete it.
    EXPECT_TRUE(copy.Model()->vertexLists.Get()[0].flags & XGGLD_VLIST_OWN_BUFFER);
    EXPECT_TRUE(copy.Model()->indexLists.Get()[0].flags & XGGLD_ILIST_OWN_BUFFER);
    EXPECT_EQ(copy.Model()->flags & (XGGLD_MODEL_COPY | XGGLD_MODEL_BUFFERS_CREATED),
              XGGLD_MODEL_COPY | XGGLD_MODEL_BUFFERS_CREATED);
    // One vertex list and one index list make two buffers, and the release below has to delete the
    // same number.
    EXPECT_EQ(recorder.Count("glGenBuffers"), 2u);
    xggldModelReleaseBuffers(copy.Model());
    EXPECT_EQ(recorder.Count("glDeleteBuffers"), 2u);

    // Built source: the copy names the same buffers and makes none.
    xggldModelCreateBuffers(model, 0);
    // Forgets the calls that built the source, so the count below covers the copy alone.
    recorder.Clear();
    CopyBlock built(xggldModelDrawCopySize(model, 0));
    EXPECT_EQ(xggldModelDrawCopy(built.data, model, 0), built.size);
    EXPECT_EQ(recorder.Count("glGenBuffers"), 0u);
    EXPECT_EQ(VertexList(built.Model())->buffer, VertexList(model)->buffer);
    EXPECT_EQ(IndexList(built.Model())->buffer, IndexList(model)->buffer);
    // Releasing the source is enough here: the copy only borrowed the names, and its block is
    // simply freed.
    xggldModelReleaseBuffers(model);
}

TEST_F(XggldModelGLTest, OnlyTheOwnerDeletesSharedBuffersInEitherReleaseOrder) {
    for (bool copyFirst : {true, false}) {
        XggldLoadedFile source(XggldWriteModelFile(XggldMakeBoxFigure()));
        XggldModel* model = source.Model();
        xggldModelCreateBuffers(model, 0);
        // The names are kept aside because glIsBuffer is asked about them after the models have
        // been released.
        const GLuint vertices = VertexList(model)->buffer, indices = IndexList(model)->buffer;
        CopyBlock copy(xggldModelDrawCopySize(model, 0));
        xggldModelDrawCopy(copy.data, model, 0);
        // Starts recording after the buffers were made and shared, so it sees the deletions of the
        // two releases.
        testkit::GLRecorder recorder;
        recorder.Record("glDeleteBuffers");
        recorder.SetForward(true);
        if (copyFirst) {
            xggldModelReleaseBuffers(copy.Model());
            // The copy does not own the buffers, so releasing it must leave both alive for the
            // source.
            EXPECT_EQ(recorder.Count("glDeleteBuffers"), 0u);
            EXPECT_TRUE(glIsBuffer(vertices));
            EXPECT_TRUE(glIsBuffer(indices));
            // The source still draws from them.
            float view[16];
            View(view);
            std::vector<float> matrices(16 * model->nodeCount);
            xggldModelCalcRestMatrices(matrices.data(), model, view);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            xggldDrawModel(model, matrices.data(), nullptr, XGGLD_MASK_ALL, 0, 0);
            glFinish();
            // Reading back the body colour shows that the buffers still hold their data, not
            // merely that their names exist.
            EXPECT_EQ(Pixel(32, 32), Rgb(XGGLD_BOX_BODY_RGB));
            xggldModelReleaseBuffers(model);
        } else {
            xggldModelReleaseBuffers(model);
            EXPECT_EQ(recorder.Count("glDeleteBuffers"), 2u);
            // Drops the source's two deletions, so that any made by the copy would show.
            recorder.Clear();
            xggldModelReleaseBuffers(copy.Model());
            EXPECT_EQ(recorder.Count("glDeleteBuffers"), 0u);
        }
        // In either order, both buffers are gone once both models have been released.
        EXPECT_FALSE(glIsBuffer(vertices));
        EXPECT_FALSE(glIsBuffer(indices));
    }
}

TEST_F(XggldModelGLTest, ClientMemoryModelsGetNoBuffersAndDeepCopies) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    writer.SetFlags(XGGLD_MODEL_CLIENT_MEMORY);
    XggldLoadedFile source(XggldWriteModelFile(writer));
    XggldModel* model = source.Model();
    xggldModelCreateBuffers(model, 0);
    EXPECT_EQ(VertexList(model)->buffer, 0u);
    EXPECT_FALSE(model->flags & XGGLD_MODEL_BUFFERS_CREATED);
    const uint32_t size = xggldModelDrawCopySize(model, 0);
    // With no buffers to share, a draw copy has to carry the data itself, so it is as large as a
    // deep copy.
    EXPECT_EQ(size, xggldModelDeepCopySize(model));
    CopyBlock copy(size);
    EXPECT_EQ(xggldModelDrawCopy(copy.data, model, 0), size);
    EXPECT_TRUE(copy.GuardIntact());
    const XggldVertexList* list = VertexList(copy.Model());
    EXPECT_EQ(list->buffer, 0u);
    // Its data lies in the copy and matches the source's.
    const uint8_t* data = static_cast<const uint8_t*>(list->data.Get());
    // The two limits show that the pointer was moved to the copy's own data and does not still
    // lead into the source.
    EXPECT_GE(data, copy.data);
    EXPECT_LT(data, copy.data + size);
    EXPECT_EQ(std::memcmp(data, VertexList(model)->data.Get(), VertexList(model)->dataSize), 0);
    // The copy is complete in itself and names no GL buffer, so it passes the same check as a
    // loaded model.
    EXPECT_EQ(xggldCheckModelData(copy.Model(), size), XGGLD_CHECK_OK);
}

TEST_F(XggldModelGLTest, SharedMaterialBlocksAreCopiedOnceAndSizesMatch) {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // One colour record is given to two materials, which makes entries 3 and 4 share a block.
    const int color = writer.AddColor(XggldColorRecord{});
    writer.AddFixedMaterial(0, 0, color, -1, -1);
    writer.AddFixedMaterial(0, 0, color, -1, -1);
    XggldLoadedFile source(XggldWriteModelFile(writer));
    const XggldModel* model = source.Model();
    const XggldListEntry* materials = model->materials.Get();
    // A null destination asks for the size and writes nothing; the second call must then return
    // the same number.
    const uint32_t size = xggldCopyMaterials(nullptr, materials, model->materialCount);
    CopyBlock copy(size);
    EXPECT_EQ(xggldCopyMaterials(copy.data, materials, model->materialCount), size);
    EXPECT_TRUE(copy.GuardIntact());
    // 5 entries; 5 records of 28; 4 colour blocks of 76 (the last two share);
    // one blend block of 40 shared by the first three.
    EXPECT_EQ(size, 5u * 8 + 5 * 28 + 4 * 76 + 40);
    const auto* table = reinterpret_cast<const XggldListEntry*>(copy.data);
    const auto* m3 = static_cast<const XggldFixedMaterial*>(table[3].record.Get());
    const auto* m4 = static_cast<const XggldFixedMaterial*>(table[4].record.Get());
    // The sharing has to survive the copy, with both materials pointing at a single new block and
    // not at the source's.
    EXPECT_EQ(m3->color.Get(), m4->color.Get());
    EXPECT_NE(m3->color.Get(), static_cast<const XggldFixedMaterial*>(materials[3].record.Get())->color.Get());

    // Every size query equals the bytes written.
    XggldModel* mutableModel = source.Model();
    // Runs first on the unbuilt model and then on the built one, since copies of a built list may
    // name its buffer instead of making one.
    for (int built = 0; built < 2; ++built) {
        if (built) xggldModelCreateBuffers(mutableModel, 0);
        CopyBlock deep(xggldModelDeepCopySize(model));
        EXPECT_EQ(xggldModelDeepCopy(deep.data, model, 0), deep.size);
        EXPECT_TRUE(deep.GuardIntact());
        CopyBlock draw(xggldModelDrawCopySize(model, 1));
        EXPECT_EQ(xggldModelDrawCopy(draw.data, model, 1), draw.size);
        EXPECT_TRUE(draw.GuardIntact());
        // Null again asks for the size, which the real copy must then match.
        CopyBlock sets(xggldCopyMeshSets(nullptr, model->meshSets.Get(), model->meshSetCount));
        EXPECT_EQ(xggldCopyMeshSets(sets.data, model->meshSets.Get(), model->meshSetCount), sets.size);
        // Must come before the end of the loop body, where the blocks holding the buffer names are
        // freed.
        xggldModelReleaseBuffers(deep.Model());
        xggldModelReleaseBuffers(draw.Model());
    }
    xggldModelReleaseBuffers(mutableModel);
}

TEST_F(XggldModelGLTest, EnvironmentStageWithoutEnvFlagSphereMapsWithTFlipped) {
    // A texture stage needs a texture unit, so without one the test stops here.
    ASSERT_GT(xggldGetTextureUnitCount(), 0);
    XggldModelWriter writer = XggldMakeBoxFigure();
    XggldModelWriter::FixedStage stage;
    // The environment flag is set on the stage, while the material's own flags stay 0.
    stage.stage.flags = XGGLD_FS_ENV_MAP;
    stage.stage.texture = -1;
    stage.stage.envMode = GL_MODULATE;
    stage.stage.wrap[0] = stage.stage.wrap[1] = GL_REPEAT;
    // Becomes material 3, after the three of the figure, which is the number the draw record uses
    // below.
    writer.AddFixedMaterial(0, 0, writer.AddColor(XggldColorRecord{}), -1, -1, {stage});
    XggldLoadedFile source(XggldWriteModelFile(writer));
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    recorder.SetForward(true);
    std::vector<float> textureMatrix;
    // Starts with GL's default matrix mode and then follows each glMatrixMode call.
    GLint mode = GL_MODELVIEW;
    // A loaded matrix counts only while the texture matrix is current, and the last one wins. It
    // is copied at once, because the pointer belongs to the caller.
    recorder.OnCall([&](const testkit::GLCall& call) {
        if (call.name == "glMatrixMode") mode = static_cast<GLint>(call.args[0]);
        if (call.name == "glLoadMatrixf" && mode == GL_TEXTURE) {
            const float* m = static_cast<const float*>(call.pointers[0]);
            textureMatrix.assign(m, m + 16);
        }
    });
    // Built by hand to call the default mesh draw directly; the fields not set here are zero.
    XggldDrawMeshRecord r{};
    r.model = source.Model();
    r.material = 3;
    // No earlier material, so the state for material 3 cannot be taken as already set.
    r.previousMaterial = -1;
    r.materialEntry = &source.Model()->materials.Get()[3];
    r.vertexListEntry = &source.Model()->vertexLists.Get()[0];
    xggldDrawMeshDefault(&r);
    bool sphereS = false, sphereT = false;
    for (const testkit::GLCall& call : recorder.CallsOf("glTexGeni")) {
        // The arguments are the coordinate, the parameter name and the value. S and T are noted
        // separately because both must be set to sphere mapping.
        if (call.args[1] == GL_TEXTURE_GEN_MODE && call.args[2] == GL_SPHERE_MAP) {
            sphereS |= call.args[0] == GL_S;
            sphereT |= call.args[0] == GL_T;
        }
    }
    EXPECT_TRUE(sphereS && sphereT) << recorder.Dump();
    ASSERT_EQ(textureMatrix.size(), 16u);
    // Element 5 scales t and element 13 adds to it, so t = 0.25 becomes -0.25 + 1 = 0.75, while s
    // keeps its scale of 1.
    EXPECT_FLOAT_EQ(textureMatrix[5], -1.0f);  // t' = 1 - t
    EXPECT_FLOAT_EQ(textureMatrix[13], 1.0f);
    EXPECT_FLOAT_EQ(textureMatrix[0], 1.0f);
}

// The sample figure with a vertex-blended list (positions, weights, palette
// indices and colours interleaved, 16 bytes a vertex) drawn by a blended set.
XggldModelWriter BlendedFigure() {
    XggldModelWriter writer = XggldMakeBoxFigure();
    // Eight vertices of 20 bytes: position in bytes 0 to 11, the weight in 12, two palette indices
    // in 13 and 14, byte 15 unused, and the colour in 16 to 19.
    std::vector<uint8_t> data(8 * 20, 0);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs of x, y and z, so i = 5 gives (0.5, -0.5, 0.5).
        const float p[3] = {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
        std::memcpy(&data[20 * i], p, 12);
        // 255 is a full weight for the first index. The second index stays 0 from the zeroed data.
        data[20 * i + 12] = 255;  // weight
        data[20 * i + 13] = 1;    // palette entry 1
        data[20 * i + 16] = 9;    // colour
        data[20 * i + 17] = 8;
        data[20 * i + 18] = 7;
        data[20 * i + 19] = 255;
    }
    // All four arrays use a stride of 20 and differ in their start offsets 0, 12, 13 and 16. The
    // palette is {0, 2}, so palette entry 1 stands for matrix 2.
    writer.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_WEIGHTS | XGGLD_VF_INDICES | XGGLD_VF_COLOR, 8,
                         {{XGGLD_VF_POSITION, 3, GL_FLOAT, 20, {0}},
                          {XGGLD_VF_WEIGHTS, 1, GL_UNSIGNED_BYTE, 20, {12}},
                          {XGGLD_VF_INDICES, 2, GL_UNSIGNED_BYTE, 20, {13}},
                          {XGGLD_VF_COLOR, 4, GL_UNSIGNED_BYTE, 20, {16}}},
                         data, {0, 2});
    // The mesh takes its vertices from the new list 1 and reuses index list 0, which works because
    // both vertex lists have eight vertices.
    writer.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(2, 0, 0, 1, 0)});
    return writer;
}

TEST_F(XggldModelGLTest, DeformBuffersLayOutBlendedListsAndReleaseTheirOwnBuffers) {
    // Without blended lists: header, empty entries and the node table.
    XggldLoadedFile plain(XggldWriteModelFile(XggldMakeBoxFigure()));
    EXPECT_EQ(xggldDeformBufferSize(plain.Model(), 0), 16u + 8 + 4);

    XggldLoadedFile source(XggldWriteModelFile(BlendedFigure()));
    const XggldModel* model = source.Model();
    ASSERT_EQ(xggldCheckModelData(model, source.ModelSize()), XGGLD_CHECK_OK);
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    recorder.SetForward(true);
    // Option 0 keeps the deformed vertices in client memory, and option 2 puts them in a GL buffer
    // of their own.
    for (uint32_t option : {0u, 2u}) {
        recorder.Clear();
        CopyBlock block(xggldDeformBufferSize(model, option));
        EXPECT_EQ(xggldDeformBufferInit(block.data, model, option), block.size);
        EXPECT_TRUE(block.GuardIntact());
        auto* buffer = reinterpret_cast<XggldDeformBuffer*>(block.data);
        EXPECT_EQ(buffer->model.Get(), model);
        EXPECT_EQ(buffer->size, block.size);
        const XggldListEntry* entries = buffer->entries.Get();
        // List 0 is not blended, so its entry stays empty and nothing is laid out for it.
        EXPECT_EQ(entries[0].flags, 0u);
        EXPECT_EQ(entries[1].flags, XGGLD_VLIST_ARRAY | (option ? XGGLD_VLIST_OWN_BUFFER : 0u));
        EXPECT_EQ(buffer->NodeTable()[0], 3);  // the last mesh on list 0 is node 3's
        EXPECT_EQ(buffer->NodeTable()[1], 2);
        const auto* list = static_cast<const XggldVertexList*>(entries[1].record.Get());
        // Weights and palette indices are left out, since the vertices stored here are the result
        // of the blending.
        EXPECT_EQ(list->format, XGGLD_VF_POSITION | XGGLD_VF_COLOR);
        ASSERT_EQ(list->attribCount, 2u);
        const XggldVertexAttrib* d = list->attribs.Get();
        EXPECT_EQ(d[0].kind, XGGLD_VF_POSITION);
        // Positions are packed at 12 bytes a vertex in an array of their own, while the colours
        // keep the source's stride of 20.
        EXPECT_EQ(d[0].stride, 12u);
        EXPECT_EQ(d[1].kind, XGGLD_VF_COLOR);
        EXPECT_EQ(d[1].stride, 20u);
        // 96 bytes of positions and 160 of colours make 256.
        EXPECT_EQ(list->dataSize, 8u * 12 + 8 * 20);
        if (option == 0) {
            // Colours copied from the interleaved source, positions zeroed.
            const uint8_t* colours = static_cast<const uint8_t*>(d[1].data.Get());
            EXPECT_EQ(colours[0], 9);
            EXPECT_EQ(colours[7 * 20 + 2], 7);
            // Element 3 is the x of vertex 1, which is 0.5 in the source, so a 0 here shows that
            // positions were not copied.
            EXPECT_EQ(static_cast<const float*>(d[0].data.Get())[3], 0.0f);
        } else {
            EXPECT_NE(list->buffer, 0u);
            // With a GL buffer the record holds no client pointer; the data is reached through the
            // buffer name.
            EXPECT_EQ(list->data.word, 0u);
        }
        // The blended set draws from the deformed list.
        recorder.Clear();
        xggldDrawDeformed(buffer, nullptr, nullptr, XGGLD_MASK_ALL, 0, 0);
        // One draw call even with the full mask: the figure's ordinary sets are not drawn here,
        // just the blended one.
        EXPECT_EQ(recorder.Count("glMultiDrawElements"), 1u);
        EXPECT_EQ(recorder.Count("glLockArraysEXT"), 1u);
        recorder.Clear();
        // The result is 2 for both options, while the number of buffers deleted depends on who
        // holds the vertices.
        EXPECT_EQ(xggldDeformBufferRelease(buffer), 2u);
        EXPECT_EQ(recorder.Count("glDeleteBuffers"), option ? 1u : 0u);
    }
}

TEST_F(XggldModelGLTest, BlendedListsKeptInClientMemoryCopyOnlyTheirArrays) {
    for (uint32_t flags : {0u, XGGLD_MODEL_SEPARATE_ARRAYS}) {
        XggldModelWriter writer = BlendedFigure();
        writer.SetFlags(flags);
        XggldLoadedFile source(XggldWriteModelFile(writer));
        const XggldModel* model = source.Model();
        // Option 1 keeps the blended list in client memory, while the plain list 0 still gets a GL
        // buffer.
        CopyBlock copy(xggldModelDrawCopySize(model, 1));
        EXPECT_EQ(xggldModelDrawCopy(copy.data, model, 1), copy.size);
        EXPECT_TRUE(copy.GuardIntact());
        const XggldVertexList* list = VertexList(copy.Model(), 1);
        EXPECT_EQ(list->buffer, 0u);
        EXPECT_NE(VertexList(copy.Model(), 0)->buffer, 0u);
        const uint8_t* data = static_cast<const uint8_t*>(list->data.Get());
        EXPECT_GE(data, copy.data);
        EXPECT_LT(data, copy.data + copy.size);
        const XggldVertexAttrib* d = list->attribs.Get();
        // The attributes keep the order they were added in, so number 3 is the colour.
        const uint8_t* colours = static_cast<const uint8_t*>(d[3].data.Get());
        EXPECT_EQ(colours[0], 9);
        // Byte 2 of the colour of vertex 7, the last one, which shows that the copy reaches the
        // end of the array.
        EXPECT_EQ(colours[7 * 20 + 2], 7);
        if (flags != 0) {
            // Each array on its own: the colour array ends at its last
            // element, what follows is zero, not the source's next bytes.
            for (int i = 7 * 20 + 4; i < 8 * 20; ++i) EXPECT_EQ(colours[i], 0) << i;
            // Each of the four arrays takes its full 8 x 20 = 160 bytes, 640 together. The block
            // was filled with 0xA5, so the zeros checked above were written by the copy.
            EXPECT_EQ(list->dataSize, 4u * 8 * 20);
        }
        EXPECT_EQ(xggldCheckModelData(copy.Model(), copy.size), XGGLD_CHECK_LAYOUT);  // it names GL buffers
        // Deletes the buffer made for list 0 before the block that holds its name is freed.
        xggldModelReleaseBuffers(copy.Model());
    }
}

}  // namespace
