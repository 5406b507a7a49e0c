// Stream-form normal lines through recorded GL calls: one line a tuple from
// the stream that has the normal, none for a position without a normal, and
// the line length setting.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xgld_debug_vectors.h"
#include "graphics/xgld_immediate.h"

#include "graphics/xg_gl.h"
#include "tests/support/gl_recorder.h"

namespace {

// Low-region memory for the laid-out records.
struct Low {
    explicit Low(size_t size) : data(static_cast<uint8_t*>(KoHeapAlloc(size, 0))) { std::memset(data, 0, size); }
    ~Low() { KoHeapFree(data, 0); }
    uint8_t* data;
};

class XggldRawNormalsTest : public testing::Test {
protected:
    void SetUp() override {
        xggldResetVectorSettings();
        m_Recorder.RecordAll();
        m_Recorder.OnCall([this](const testkit::GLCall& call) {
            if (call.name != "glVertex3fv") return;
            const float* v = static_cast<const float*>(call.pointers[0]);
            m_Points.push_back({v[0], v[1], v[2]});
        });
    }
    void TearDown() override { xggldResetVectorSettings(); }

    // A list of two streams (kinds a, b) of 3 elements each, and a triangle
    // list of one triangle (tuples of width 2).
    void Build(uint32_t kindA, const std::vector<float>& a, uint32_t kindB, const std::vector<float>& b) {
        auto* list = reinterpret_cast<XggldRawVertexList*>(m_Memory.data);
        float* fa = reinterpret_cast<float*>(m_Memory.data + 64);
        float* fb = reinterpret_cast<float*>(m_Memory.data + 256);
        std::memcpy(fa, a.data(), a.size() * 4);
        std::memcpy(fb, b.data(), b.size() * 4);
        list->streams[0] = {kindA, 3, xggldRawElementSize(kindA), {}};
        list->streams[0].elements.Set(fa);
        list->streams[1] = {kindB, 3, xggldRawElementSize(kindB), {}};
        list->streams[1].elements.Set(fb);
        auto* tris = reinterpret_cast<XggldRawPrimitives*>(m_Memory.data + 512);
        auto* tuples = reinterpret_cast<uint16_t*>(m_Memory.data + 576);
        const uint16_t t[6] = {0, 0, 1, 1, 2, 2};
        std::memcpy(tuples, t, sizeof t);
        *tris = {0, 2, 1, {}};
        tris->tuples.Set(tuples);
        m_Vertex = XggldListEntry{0x10000, {}};
        m_Vertex.record.Set(list);
        m_Index = XggldListEntry{XGGLD_ILIST_TRIANGLES, {}};
        m_Index.record.Set(tris);
    }

    testkit::GLRecorder m_Recorder;
    std::vector<std::vector<float>> m_Points;
    Low m_Memory{1024};
    XggldListEntry m_Vertex{};
    XggldListEntry m_Index{};
};

TEST_F(XggldRawNormalsTest, PositionsAlongTheNormalOfTheirTuple) {
    Build(XGGLD_RAW_POSITION, {0, 0, 0, 1, 0, 0, 0, 1, 0}, XGGLD_RAW_NORMAL, {0, 0, 5, 0, 0, 5, 0, 0, 5});
    xggldSetNormalLineLength(2.0f);
    xggldDrawRawNormals(&m_Vertex, &m_Index, nullptr);
    EXPECT_EQ(m_Recorder.Count("glBegin"), 1u);
    EXPECT_EQ(m_Recorder.Count("glEnd"), 1u);
    EXPECT_EQ(m_Recorder.Count("glColor4fv"), 0u);  // the current colour
    ASSERT_EQ(m_Points.size(), 6u);
    // Tip first (point + normalised vector x length), then the point.
    EXPECT_EQ(m_Points[0], (std::vector<float>{0, 0, 2}));
    EXPECT_EQ(m_Points[1], (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(m_Points[2], (std::vector<float>{1, 0, 2}));
}

TEST_F(XggldRawNormalsTest, APositionWithoutANormalStreamDrawsNoLine) {
    Build(XGGLD_RAW_POSITION, {0, 0, 0, 1, 0, 0, 0, 1, 0}, XGGLD_RAW_COLOR, std::vector<float>(12, 1.0f));
    xggldDrawRawNormals(&m_Vertex, &m_Index, nullptr);
    EXPECT_TRUE(m_Points.empty());
}

TEST_F(XggldRawNormalsTest, CombinedPositionAndNormal) {
    Build(XGGLD_RAW_POSITION_NORMAL, {0, 0, 0, 0, 3, 0, 1, 1, 1, 0, 3, 0, 2, 2, 2, 0, 3, 0}, XGGLD_RAW_COLOR,
          std::vector<float>(12, 1.0f));
    xggldDrawRawNormals(&m_Vertex, &m_Index, nullptr);
    ASSERT_EQ(m_Points.size(), 6u);
    EXPECT_EQ(m_Points[4], (std::vector<float>{2, 3, 2}));
    EXPECT_EQ(m_Points[5], (std::vector<float>{2, 2, 2}));
}

}  // namespace
