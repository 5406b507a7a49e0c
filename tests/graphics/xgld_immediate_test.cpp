// The immediate-mode paths against the GL call recorder (no GL is reached).
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xgld_immediate.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_draw.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"

// Last: the X11 headers it brings define macros such as None and Bool.
#include "tests/support/gl_recorder.h"

namespace {

// Calls the immediate drawing functions directly with hand-laid vertex data and checks the GL
// calls they make, by count and by the values behind their pointers. OneInfluence builds a
// one-vertex blended model, which the fixture loads and checks before its Draw passes the lists
// on. Vectors copies each vector while the recorded call runs, so it must be created before the
// draw it is to watch. The raw mesh test needs no model file and lays out its records in one heap
// block. Counts add up in the recorder until Clear, so the order of draws and checks matters.
template <class T>
void Append(std::vector<uint8_t>* data, const std::vector<T>& values) {
    const size_t at = data->size();
    data->resize(at + values.size() * sizeof(T));
    std::memcpy(data->data() + at, values.data(), values.size() * sizeof(T));
    while (data->size() % 4) data->push_back(0);
}

struct Vec {
    float x, y, z;
};

// Collects the vectors handed to one entry point (pointer argument 0).
class Vectors {
public:
    // The callback captures this, so the object must stay alive and in place for as long as calls
    // can reach it. It reads the last pointer of the call, which is the only one for the entry
    // points watched here. At most three floats are copied, and with fewer the remaining members
    // of Vec stay 0.
    Vectors(testkit::GLRecorder* recorder, const char* name, int floats = 3) {
        recorder->OnCall([this, name, floats](const testkit::GLCall& call) {
            if (call.name != name || call.pointers.empty()) return;
            Vec v{};
            std::memcpy(&v, call.pointers.back(), 4ull * (floats < 3 ? floats : 3));
            m_Got.push_back(v);
        });
    }
    const std::vector<Vec>& Got() const { return m_Got; }

private:
    std::vector<Vec> m_Got;
};

// A blended list: one vertex at (1, 2, 3) with a float normal (0, 0, 1),
// one influence (index byte 0) and a weight byte of 0 that must not count.
XggldModelWriter OneInfluence() {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    // Append pads to a multiple of four, so the six floats fill bytes 0 to 23, the index byte sits
    // at 24 and the weight byte at 28. These are the offsets listed in AddVertexList.
    std::vector<uint8_t> data;
    Append(&data, std::vector<float>{1, 2, 3, 0, 0, 1});
    Append(&data, std::vector<uint8_t>{0});
    Append(&data, std::vector<uint8_t>{0});
    w.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL | XGGLD_VF_INDICES | XGGLD_VF_WEIGHTS, 1,
                    {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}},
                     {XGGLD_VF_NORMAL, 3, 0x1406, 0, {12}},
                     {XGGLD_VF_INDICES, 1, 0x1401, 0, {24}},
                     {XGGLD_VF_WEIGHTS, 1, 0x1401, 0, {28}}},
                    data, {0});
    // Two runs that name vertex 0 three times each. Their triangles have no area, which does not
    // matter because the calls are checked and not pixels.
    w.AddIndexList(5, {{0, 0, 0}, {0, 0, 0}});
    w.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return w;
}

class XggldImmediateTest : public testing::Test {
protected:
    void SetUp() override {
        m_Recorder.RecordAll();
        ASSERT_TRUE(m_File.Load(XggldWriteModelFile(OneInfluence())));
        ASSERT_EQ(xggldCheckModelData(m_File.Model(), m_File.ModelSize()), 0);
    }
    // Goes straight to the blended path and skips the model draw. The model has one node, so a
    // single matrix is the whole palette.
    void Draw(const float* matrix, uint32_t flagsA) {
        const XggldModel* m = m_File.Model();
        xggldDrawBlendedImmediate(&m->vertexLists.Get()[0], &m->indexLists.Get()[0], matrix, flagsA, 0);
    }
    testkit::GLRecorder m_Recorder;
    XggldLoadedFile m_File;
};

}  // namespace

TEST_F(XggldImmediateTest, OneInfluenceTakesWeightOneAndSingularMatricesGiveZeroNormals) {
    Vectors vertices(&m_Recorder, "glVertex3fv");
    float m[16];
    xggldMatTranslation(m, 10, 0, 0);
    Draw(m, 0);
    ASSERT_FALSE(vertices.Got().empty());
    // 1 + 10 shows that the full weight was used; the stored weight of 0 would have lost the
    // translation.
    EXPECT_FLOAT_EQ(vertices.Got()[0].x, 11);
    EXPECT_FLOAT_EQ(vertices.Got()[0].y, 2);
    // Has to be read before the second draw, which would raise the count to 4.
    EXPECT_EQ(m_Recorder.Count("glBegin"), 2u);  // one strip each run

    Vectors normals(&m_Recorder, "glNormal3fv");
    // A scale of 0 along X leaves the matrix without an inverse. Multiplying by the matrix itself
    // would keep the normal (0, 0, 1), so the zero in z shows that the normal is really dropped. A
    // NaN would fail these comparisons too.
    xggldMatScaling(m, 0, 1, 1);
    Draw(m, 0);
    ASSERT_FALSE(normals.Got().empty());
    EXPECT_EQ(normals.Got()[0].x, 0);
    EXPECT_EQ(normals.Got()[0].y, 0);
    EXPECT_EQ(normals.Got()[0].z, 0);
}

TEST_F(XggldImmediateTest, ColourModeThreeRepeatsItsStripColours) {
    float m[16];
    xggldMatIdentity(m);
    std::vector<std::vector<Vec>> frames;
    for (int frame = 0; frame < 2; ++frame) {
        // A new collector for each pass keeps the two colour lists apart. Equal lists show that
        // the colours start over with each draw and do not run on from the one before.
        Vectors colors(&m_Recorder, "glColor3fv");
        Draw(m, 0x3000);
        frames.push_back(colors.Got());
    }
    ASSERT_FALSE(frames[0].empty());
    ASSERT_EQ(frames[0].size(), frames[1].size());
    for (size_t i = 0; i < frames[0].size(); ++i) {
        EXPECT_EQ(frames[0][i].x, frames[1][i].x);
        EXPECT_EQ(frames[0][i].z, frames[1][i].z);
    }
    // The colour arrays stay off in a debug colour mode.
    EXPECT_EQ(m_Recorder.Count("glColorPointer"), 0u);
}

TEST(XggldRawMeshTest, StreamColoursAreLeftOutInDebugColourModesAndBlendingNeedsMatrices) {
    testkit::GLRecorder recorder;
    recorder.RecordAll();
    xggldGetDrawMeshRecord()->model = nullptr;  // no model: matrix indices unbounded
    // Stream 0: blended positions {p, a, b, w}; stream 1: colours. One
    // triangle of the tuple (0, 0) three times, and a tuple naming a colour
    // outside its stream.
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(512, 0));
    // The layout within the block: the list at 0, the blended element at 64, the colour at 96, the
    // primitive record at 128 and the tuples at 160.
    std::memset(block, 0, 512);
    auto* list = reinterpret_cast<XggldRawVertexList*>(block);
    auto* blended = reinterpret_cast<float*>(block + 64);
    const float p[3] = {1, 2, 3};
    std::memcpy(blended, p, 12);
    const uint32_t ab[2] = {0, 1};
    // Copied as bytes because the indices are integers in an element addressed as floats; an
    // assignment would store 1.0f instead of the integer 1. Three floats, two indices and one
    // weight make up the element size of 24.
    std::memcpy(blended + 3, ab, 8);
    blended[5] = 0.25f;
    auto* colors = reinterpret_cast<float*>(block + 96);
    for (int i = 0; i < 4; ++i) colors[i] = 0.5f;
    list->streams[0] = {XGGLD_RAW_BLEND2, 1, 24, {}};
    list->streams[0].elements.Set(blended);
    list->streams[1] = {XGGLD_RAW_COLOR, 1, 16, {}};
    list->streams[1].elements.Set(colors);
    auto* triangles = reinterpret_cast<XggldRawPrimitives*>(block + 128);
    auto* tuples = reinterpret_cast<uint16_t*>(block + 160);
    // Read in pairs, position first and colour second: (0, 0), (0, 0), (0, 5). The colour stream
    // has one element, so index 5 is out of range and its vertex is drawn without a colour call.
    const uint16_t t[6] = {0, 0, 0, 0, 0, 5};
    std::memcpy(tuples, t, sizeof t);
    *triangles = {0, 2, 1, {}};
    triangles->tuples.Set(tuples);
    XggldListEntry vertexEntry{0x10000, {}};
    vertexEntry.record.Set(list);
    XggldListEntry indexEntry{XGGLD_ILIST_TRIANGLES, {}};
    indexEntry.record.Set(triangles);

    {
        Vectors vertices(&recorder, "glVertex3fv");
        xggldDrawRawMesh(&vertexEntry, &indexEntry, nullptr, 0, 0);
        EXPECT_EQ(recorder.Count("glColor4fv"), 2u);  // the third names colour 5
        ASSERT_EQ(vertices.Got().size(), 3u);
        EXPECT_FLOAT_EQ(vertices.Got()[0].x, 1);  // stored, without matrices
        EXPECT_EQ(recorder.Count("glLoadIdentity"), 0u);
    }
    // Drops the two colour calls of the first draw, which would otherwise spoil the count of 0
    // below.
    recorder.Clear();
    {
        Vectors vertices(&recorder, "glVertex3fv");
        std::vector<float> matrices(32);
        xggldMatTranslation(matrices.data(), 4, 0, 0);
        xggldMatIdentity(&matrices[16]);
        xggldDrawRawMesh(&vertexEntry, &indexEntry, matrices.data(), 0x1000, 0);
        EXPECT_EQ(recorder.Count("glColor4fv"), 0u);
        EXPECT_EQ(recorder.Count("glLoadIdentity"), 1u);
        ASSERT_EQ(vertices.Got().size(), 3u);
        // The weight belongs to the first matrix and the remainder to the second: the translation
        // gives x = 5 and the identity x = 1, so 1.25 + 0.75 = 2.
        EXPECT_FLOAT_EQ(vertices.Got()[0].x, 0.25f * 5 + 0.75f * 1);
    }
    KoHeapFree(block, 0);
}
