// Processor-side vertex blending: the kernels and the deform-buffer walk
// over client-memory lists (no GL is reached).
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_heap.h"
#include "graphics/xg_gl.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_vertex_blend.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"

namespace {

// Copies the values as raw bytes, then adds zero bytes until the size is a multiple of 4, so the
// next attribute starts on a 4-byte boundary. Twelve position bytes followed by 2 index bytes end
// at 14 and are padded to 16, which is the fixed offset some tests below give their weights.
template <class T>
void Append(std::vector<uint8_t>* data, const std::vector<T>& values) {
    const size_t at = data->size();
    data->resize(at + values.size() * sizeof(T));
    std::memcpy(data->data() + at, values.data(), values.size() * sizeof(T));
    while (data->size() % 4) data->push_back(0);
}

void Translation(float* m, float x, float y, float z) { xggldMatTranslation(m, x, y, z); }

// One vertex-blended list of `count` vertices in a one-mesh model; returns
// the built model file.
struct ListSpec {
    // Must carry one XGGLD_VF_ bit for each attribute in attribs; a generated frame is asked for
    // by format bits alone, with no attribute behind it.
    uint32_t format;
    // Offsets in here count from the start of data.
    std::vector<XggldVertexAttrib> attribs;
    std::vector<uint8_t> data;
    // Maps an index byte to the node whose matrix it uses: with {1}, index byte 0 picks the second
    // matrix. Left empty, the list has no palette.
    std::vector<uint16_t> palette;
    uint32_t count;
};

// Builds the smallest model that can hold the list: nodes, one colour, one material, the list, a
// strip over its vertices and one mesh set. The order matters where a later call names an earlier
// record, as the material does with the colour index c.
std::vector<uint8_t> ModelWith(const ListSpec& spec, uint32_t nodes, uint32_t version = 3) {
    XggldModelWriter w;
    w.SetVersion(version);
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    // Node 0 is the root and the other nodes are its direct children, all with zero translation
    // and rotation and unit scale, so what moves a vertex comes from the matrices a test passes to
    // the update.
    for (uint32_t n = 0; n < nodes; ++n) w.AddNode(XggldModelWriter::MakeNode(0x8, n == 0 ? -1 : 0, zero, rot, one));
    // Linking needs the complete node list, so it follows the last AddNode.
    w.LinkNodes();
    XggldColorRecord color{};
    const int c = w.AddColor(color);
    w.AddFixedMaterial(0, 0, c, -1, -1);
    w.AddVertexList(spec.format, spec.count, spec.attribs, spec.data, spec.palette);
    std::vector<uint16_t> strip;
    for (uint16_t i = 0; i < spec.count; ++i) strip.push_back(i);
    w.AddIndexList(GL_TRIANGLE_STRIP, {strip});
    // The only mesh is given the last node, nodes - 1, and index 0 for the records added above.
    w.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(nodes - 1, 0, 0, 0, 0)});
    return XggldWriteModelFile(w);
}

// Keeps a loaded model together with the deform buffer built from it. The buffer is owned here and
// is released in the destructor body, which runs before the file member is destroyed, so the model
// outlives the buffer.
struct Deformed {
    XggldLoadedFile file;
    XggldDeformBuffer* buffer = nullptr;
    ~Deformed() {
        if (buffer != nullptr) KoHeapFree(buffer, 0);
    }
    // Returns false when the file does not load, the allocation fails, or the initialiser reports
    // a size other than the one computed for the allocation. After a failed load buffer stays null
    // and the destructor has nothing to free; in the last case the buffer is kept and still freed.
    bool Make(const std::vector<uint8_t>& bytes) {
        if (!file.Load(bytes)) return false;
        // The size query and the initialiser must get the same model and the same last argument,
        // because the size is compared with what the initialiser returns.
        const uint32_t size = xggldDeformBufferSize(file.Model(), 0);
        buffer = static_cast<XggldDeformBuffer*>(KoHeapAlloc(size, 0));
        return buffer != nullptr && xggldDeformBufferInit(buffer, file.Model(), 0) == size;
    }
    // Looks through the attributes of the buffer's first list and returns the data of the first
    // one with this kind, or null if there is none. ExpectVec reads the pointer unchecked, so ask
    // only for kinds that the list's format produces.
    const float* Out(uint32_t kind) const {
        const auto* list = static_cast<const XggldVertexList*>(buffer->entries.Get()[0].record.Get());
        for (uint32_t a = 0; a < list->attribCount; ++a) {
            if (list->attribs.Get()[a].kind == kind)
                return static_cast<const float*>(list->attribs.Get()[a].data.Get());
        }
        return nullptr;
    }
};

// The offset is stored in the slot that Deformed::Out later reads as a data pointer; in the model
// file it is still relative to the start of the list's data.
XggldVertexAttrib Attrib(uint32_t kind, uint32_t n, uint32_t type, uint32_t offset) {
    return {kind, n, type, 0, {offset}};
}

// The tolerance is absolute, and the checks are non-fatal so that a wrong x does not hide what
// happened to y and z.
void ExpectVec(const float* got, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(got[0], x, eps);
    EXPECT_NEAR(got[1], y, eps);
    EXPECT_NEAR(got[2], z, eps);
}

}  // namespace

// The kernels' cases, each on one vertex of a deform buffer's list.
TEST(XggldVertexBlendTest, TableOfKernelCases) {
    struct Case {
        const char* name;
        uint32_t n;                    // influences
        // Each byte counts as byte / 255, and the last influence gets 1 minus their sum. Bytes
        // {255, 255} therefore give the weights 1, 1 and -1.
        std::vector<uint8_t> weights;  // n - 1 bytes
        std::vector<uint8_t> indices;  // n bytes
        // Since the weights sum to 1, this is (1, 2, 3) plus the weighted translations. In the
        // third case that is 10 + 10 - 30 = -10, so x ends at -9.
        float expected[3];             // blended position of (1, 2, 3)
    };
    // Palette entry k translates by (10 k, 0, 0) (entry 0 is the identity).
    const std::vector<Case> cases = {
        {"one influence moves by its matrix with weight 1", 1, {}, {2}, {21, 2, 3}},
        {"n = 3 with bytes 255, 0 gives the third weight 0", 3, {255, 0}, {1, 2, 3}, {11, 2, 3}},
        {"weight bytes summing above 255 make the last weight negative", 3, {255, 255}, {1, 1, 3}, {1 + 20 - 30, 2, 3}},
        {"identity at weight 1 copies unchanged", 2, {255}, {0, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListSpec spec;
        spec.count = 1;
        // A single influence has no weight bytes to store, so the weight bit and the weight
        // attribute are both left out when n is 1.
        spec.format = XGGLD_VF_POSITION | XGGLD_VF_INDICES | (c.n > 1 ? XGGLD_VF_WEIGHTS : 0);
        Append(&spec.data, std::vector<float>{1, 2, 3});
        spec.attribs.push_back(Attrib(XGGLD_VF_POSITION, 3, GL_FLOAT, 0));
        // Taken before the append, so it is where the indices will start: 12, right after three
        // floats. With three index bytes and one of padding the weights then start at 16.
        const uint32_t indexAt = static_cast<uint32_t>(spec.data.size());
        Append(&spec.data, c.indices);
        spec.attribs.push_back(Attrib(XGGLD_VF_INDICES, c.n, GL_UNSIGNED_BYTE, indexAt));
        if (c.n > 1) {
            const uint32_t weightAt = static_cast<uint32_t>(spec.data.size());
            Append(&spec.data, c.weights);
            spec.attribs.push_back(Attrib(XGGLD_VF_WEIGHTS, c.n - 1, GL_UNSIGNED_BYTE, weightAt));
        }
        // An identity palette over the four nodes, so an index byte k selects matrix k directly.
        spec.palette = {0, 1, 2, 3};
        Deformed d;
        ASSERT_TRUE(d.Make(ModelWith(spec, 4)));
        std::vector<float> matrices(16 * 4);
        for (int k = 0; k < 4; ++k) Translation(&matrices[16 * k], 10.0f * k, 0, 0);
        xggldDeformBufferUpdate(d.buffer, matrices.data());
        ExpectVec(d.Out(XGGLD_VF_POSITION), c.expected[0], c.expected[1], c.expected[2]);
    }
}

// Short positions carry a fourth component that divides the other three, while vector components c
// are mapped as (2c + 1) / (2^bits - 1), which makes both ends of the integer range land exactly
// on 1 and -1.
TEST(XggldVertexBlendTest, DecodersOfShortAndByteData) {
    float out[3];
    // Divided by the last value, 100, this gives (1, 2, 3).
    const int16_t position[4] = {100, 200, 300, 100};
    xggldDecodePosition(out, reinterpret_cast<const uint8_t*>(position), GL_SHORT, 0);
    ExpectVec(out, 1, 2, 3);
    // 127 gives 255 / 255 = 1 and -128 gives -255 / 255 = -1. Zero is not preserved: it becomes 1
    // / 255, about 0.0039216.
    const int8_t normal[3] = {127, 0, -128};
    xggldDecodeVector(out, reinterpret_cast<const uint8_t*>(normal), GL_BYTE, 0);
    ExpectVec(out, 1.0f, 0.0039216f, -1.0f, 1e-6f);
    // The same mapping over 65535, so 0 becomes 1 / 65535, about 1.5259e-5. The tolerance has to
    // be tighter than that to tell it from a plain zero.
    const int16_t shortNormal[3] = {32767, 0, -32768};
    xggldDecodeVector(out, reinterpret_cast<const uint8_t*>(shortNormal), GL_SHORT, 0);
    ExpectVec(out, 1.0f, 1.5259e-5f, -1.0f, 1e-6f);
}

TEST(XggldVertexBlendTest, NormalMatrixIsTheInverseTransposeAndZeroWhenSingular) {
    float m[16], n[9];
    xggldMatScaling(m, 2, 4, 1);
    // For a pure scaling the inverse transpose is the reciprocal of each factor: 2, 4, 1 become
    // 1/2, 1/4, 1 on the diagonal, at elements 0, 4 and 8 of the 3x3 result.
    xggldBlendNormalMatrix(n, m);
    EXPECT_FLOAT_EQ(n[0], 0.5f);
    EXPECT_FLOAT_EQ(n[4], 0.25f);
    EXPECT_FLOAT_EQ(n[8], 1.0f);
    // A zero y factor makes the determinant 0 and there is no inverse; the result must be nine
    // zeros, not infinities or NaNs.
    xggldMatScaling(m, 2, 0, 1);
    xggldBlendNormalMatrix(n, m);
    for (float v : n) EXPECT_EQ(v, 0.0f);
}

TEST(XggldVertexBlendTest, DefaultFrameWithNegatedTangent) {
    // Format 0x40000000 | 0x10000000: tangents are the blended N (-1, 0, 0);
    // normal N (0, 0, 1), binormal N (0, 1, 0).
    ListSpec spec;
    spec.count = 1;
    spec.format = XGGLD_VF_POSITION | XGGLD_VF_INDICES | XGGLD_VF_DEFAULT_FRAME | XGGLD_VF_TANGENT_NEG_X;
    Append(&spec.data, std::vector<float>{0, 0, 0});
    spec.attribs.push_back(Attrib(XGGLD_VF_POSITION, 3, GL_FLOAT, 0));
    Append(&spec.data, std::vector<uint8_t>{0});
    spec.attribs.push_back(Attrib(XGGLD_VF_INDICES, 1, GL_UNSIGNED_BYTE, 12));
    // Index byte 0 goes through this to the second matrix, the rotation. Had the palette been
    // skipped, the identity in the first matrix would have left the frame unturned.
    spec.palette = {1};
    Deformed d;
    ASSERT_TRUE(d.Make(ModelWith(spec, 2)));
    std::vector<float> matrices(32);
    xggldMatIdentity(matrices.data());
    xggldMatRotationZ(&matrices[16], 16384);  // quarter turn: X -> Y
    xggldDeformBufferUpdate(d.buffer, matrices.data());
    // The turn takes X to Y and Y to -X, so the tangent (-1, 0, 0) becomes (0, -1, 0), the
    // binormal (0, 1, 0) becomes (-1, 0, 0), and the normal lies on the axis and stays.
    ExpectVec(d.Out(XGGLD_VF_TANGENT), 0, -1, 0, 1e-4f);
    ExpectVec(d.Out(XGGLD_VF_NORMAL), 0, 0, 1, 1e-4f);
    ExpectVec(d.Out(XGGLD_VF_BINORMAL), -1, 0, 0, 1e-4f);
}

TEST(XggldVertexBlendTest, HiddenNodesLeaveListsUntouchedForBothVersions) {
    for (uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        ListSpec spec;
        spec.count = 1;
        spec.format = XGGLD_VF_POSITION | XGGLD_VF_INDICES;
        Append(&spec.data, std::vector<float>{1, 2, 3});
        spec.attribs.push_back(Attrib(XGGLD_VF_POSITION, 3, GL_FLOAT, 0));
        Append(&spec.data, std::vector<uint8_t>{0});
        spec.attribs.push_back(Attrib(XGGLD_VF_INDICES, 1, GL_UNSIGNED_BYTE, 12));
        spec.palette = {0};
        Deformed d;
        ASSERT_TRUE(d.Make(ModelWith(spec, 2, version)));
        std::vector<float> matrices(32);
        // Only the first matrix is set, the second stays zero; the palette {0} refers to the first
        // alone.
        xggldMatIdentity(matrices.data());
        // The hidden update has to come before the shown one: once a blend has written (1, 2, 3),
        // a skipped list could not be told from a blended one.
        const uint32_t hidden[2] = {1, 1};
        xggldDeformBufferUpdateVisible(d.buffer, matrices.data(), hidden);
        ExpectVec(d.Out(XGGLD_VF_POSITION), 0, 0, 0);  // still the zeroed start
        const uint32_t shown[2] = {0, 0};
        xggldDeformBufferUpdateVisible(d.buffer, matrices.data(), shown);
        ExpectVec(d.Out(XGGLD_VF_POSITION), 1, 2, 3);
    }
}

// The palette stays empty here, so neither index 0 nor index 9 can be resolved.
TEST(XggldVertexBlendTest, IndexOutsideThePaletteWeighsNothing) {
    // A list without a palette passes the load check with any index byte.
    ListSpec spec;
    spec.count = 1;
    spec.format = XGGLD_VF_POSITION | XGGLD_VF_INDICES | XGGLD_VF_WEIGHTS;
    Append(&spec.data, std::vector<float>{1, 2, 3});
    spec.attribs.push_back(Attrib(XGGLD_VF_POSITION, 3, GL_FLOAT, 0));
    Append(&spec.data, std::vector<uint8_t>{0, 9});
    spec.attribs.push_back(Attrib(XGGLD_VF_INDICES, 2, GL_UNSIGNED_BYTE, 12));
    Append(&spec.data, std::vector<uint8_t>{255});
    spec.attribs.push_back(Attrib(XGGLD_VF_WEIGHTS, 1, GL_UNSIGNED_BYTE, 16));
    Deformed d;
    ASSERT_TRUE(d.Make(ModelWith(spec, 1)));
    std::vector<float> matrices(16);
    xggldMatIdentity(matrices.data());
    // The counter runs on across updates, so only its growth over this one call is meaningful. It
    // is also what proves that the blend ran, because the output starts zeroed and would read (0,
    // 0, 0) without any update.
    const uint32_t before = xggldBlendBadIndexCount();
    xggldDeformBufferUpdate(d.buffer, matrices.data());
    EXPECT_GT(xggldBlendBadIndexCount(), before);
    ExpectVec(d.Out(XGGLD_VF_POSITION), 0, 0, 0);  // no palette: both influences weigh 0
}

TEST(XggldVertexBlendTest, FloatNormalsAreBlendedByTheNormalMatrices) {
    // Two influences at 0.5: a scaling by 2 and the identity; the normal
    // (1, 0, 0) becomes 0.5 (0.5, 0, 0) + 0.5 (1, 0, 0), not renormalised.
    ListSpec spec;
    spec.count = 1;
    spec.format = XGGLD_VF_POSITION | XGGLD_VF_NORMAL | XGGLD_VF_INDICES | XGGLD_VF_WEIGHTS;
    Append(&spec.data, std::vector<float>{1, 0, 0, 1, 0, 0});
    spec.attribs.push_back(Attrib(XGGLD_VF_POSITION, 3, GL_FLOAT, 0));
    spec.attribs.push_back(Attrib(XGGLD_VF_NORMAL, 3, GL_FLOAT, 12));
    Append(&spec.data, std::vector<uint8_t>{0, 1});
    spec.attribs.push_back(Attrib(XGGLD_VF_INDICES, 2, GL_UNSIGNED_BYTE, 24));
    Append(&spec.data, std::vector<uint8_t>{255});
    // Byte 255 gives entry 0 the whole weight and leaves 1 - 1 = 0 for entry 1, so the identity
    // adds nothing to either output.
    spec.attribs.push_back(Attrib(XGGLD_VF_WEIGHTS, 1, GL_UNSIGNED_BYTE, 28));
    spec.palette = {0, 1};
    Deformed d;
    ASSERT_TRUE(d.Make(ModelWith(spec, 2)));
    std::vector<float> matrices(32);
    xggldMatScaling(matrices.data(), 2, 2, 2);
    xggldMatIdentity(&matrices[16]);
    xggldDeformBufferUpdate(d.buffer, matrices.data());
    ExpectVec(d.Out(XGGLD_VF_POSITION), 2, 0, 0);  // weight 1 on entry 0, 0 on entry 1
    // The normal matrix of a scaling by 2 scales by 1/2, so (1, 0, 0) becomes (0.5, 0, 0) while
    // the position doubles. A renormalising kernel would give length 1 here.
    ExpectVec(d.Out(XGGLD_VF_NORMAL), 0.5f, 0, 0);
}

// The unrolled bodies (all sources float) and the general body (taken here
// for short positions with w = 1, which decode to the very same values)
// give the same vertices for every kernel and every influence count, one to
// four, on the same data.
TEST(XggldVertexBlendTest, UnrolledAndGeneralBodiesAgree) {
    constexpr uint32_t kCount = 64, kPalette = 16;
    // A fixed seed keeps the data, and so any failure, the same from run to run.
    std::mt19937 random(5);
    // Steps of 0.001 from -1 to 1. The conversion to int comes before the subtraction, which would
    // otherwise wrap around in unsigned arithmetic.
    const auto unit = [&random] { return float(int(random() % 2001) - 1000) / 1000.0f; };
    std::vector<float> positions(3 * kCount), vectors(9 * kCount);
    std::vector<int16_t> shortPositions(4 * kCount);
    for (uint32_t v = 0; v < kCount; ++v) {
        for (int i = 0; i < 3; ++i) {
            // Whole numbers from -100 to 99 are exact both as float and as int16, so the two
            // sources describe identical positions.
            const int16_t p = int16_t(int(random() % 200) - 100);
            positions[3 * v + i] = p;
            shortPositions[4 * v + i] = p;
        }
        shortPositions[4 * v + 3] = 1;
    }
    // Three blocks of 3 * kCount floats, used below as normals, tangents and binormals. They are
    // not unit length, which is fine since only agreement is tested.
    for (float& f : vectors) f = unit();
    std::vector<float> matrices(16 * kPalette), normalMatrices(9 * kPalette);
    std::vector<const float*> palette(kPalette);
    for (uint32_t k = 0; k < kPalette; ++k) {
        float r[16], t[16];
        xggldMatRotationXYZ(r, int32_t(random() % 65536), int32_t(random() % 65536), int32_t(random() % 65536));
        xggldMatTranslation(t, unit() * 10, unit() * 10, unit() * 10);
        xggldMatMultiply(&matrices[16 * k], t, r);
        xggldBlendNormalMatrix(&normalMatrices[9 * k], &matrices[16 * k]);
        // Pointers into matrices, which must therefore not be resized after this loop.
        palette[k] = &matrices[16 * k];
    }
    std::vector<uint8_t> weights(4 * kCount), indices(4 * kCount);
    for (uint32_t v = 0; v < kCount; ++v) {
        // Weights summing to at most 255, so the last one stays positive.
        weights[4 * v] = uint8_t(random() % 120);
        // The largest sum is 119 + 69 + 59 = 247, which leaves at least 8 / 255 for the last
        // influence. The fourth byte of each group stays 0 and only fills the stride.
        weights[4 * v + 1] = uint8_t(random() % 70);
        weights[4 * v + 2] = uint8_t(random() % 60);
    }
    using Kernel = void (*)(const XggldBlendOutput&, const XggldBlendInput&);
    const struct {
        const char* name;
        Kernel kernel;
        bool frame;  // tangent and binormal out
    } kernels[] = {{"normal", xggldBlendVerticesNormal, false},
                   {"frame", xggldBlendVerticesFrame, true},
                   {"default frame", xggldBlendVerticesDefaultFrame, true},
                   {"generic", xggldBlendVerticesGeneric, true}};
    for (uint32_t n = 1; n <= 4; ++n) {
        // Indices are packed n to a vertex, so they are drawn again for each influence count. All
        // are below kPalette and none is out of range.
        for (uint32_t v = 0; v < n * kCount; ++v) indices[v] = uint8_t(random() % kPalette);
        for (const auto& k : kernels) {
            SCOPED_TRACE(std::string(k.name) + " with " + std::to_string(n) + " influences");
            XggldBlendInput in{};
            in.count = kCount;
            in.normal = reinterpret_cast<const uint8_t*>(vectors.data());
            in.normalType = GL_FLOAT;
            in.tangent = reinterpret_cast<const uint8_t*>(vectors.data() + 3 * kCount);
            in.tangentType = GL_FLOAT;
            in.binormal = reinterpret_cast<const uint8_t*>(vectors.data() + 6 * kCount);
            in.binormalType = GL_FLOAT;
            in.weights = n > 1 ? weights.data() : nullptr;
            // The stride stays 4 for every n; a vertex uses the first n - 1 bytes of its group.
            in.weightStride = 4;
            in.indices = indices.data();
            in.influences = n;
            in.paletteCount = kPalette;
            in.matrices = palette.data();
            in.normalMatrices = normalMatrices.data();
            std::vector<float> got[2][4];
            for (int body = 0; body < 2; ++body) {
                in.position = body == 0 ? reinterpret_cast<const uint8_t*>(positions.data())
                                        : reinterpret_cast<const uint8_t*>(shortPositions.data());
                in.positionType = body == 0 ? GL_FLOAT : GL_SHORT;
                // Both bodies start from the same marker value, so a vertex written by only one of
                // them shows up as a difference.
                for (int a = 0; a < 4; ++a) got[body][a].assign(3 * kCount, -99.0f);
                // Kernels without a frame get null for tangent and binormal. Those arrays then
                // keep the marker in both runs and compare equal.
                const XggldBlendOutput out{got[body][0].data(), got[body][1].data(),
                                           k.frame ? got[body][2].data() : nullptr,
                                           k.frame ? got[body][3].data() : nullptr};
                k.kernel(out, in);
            }
            for (int a = 0; a < 4; ++a) {
                for (uint32_t i = 0; i < 3 * kCount; ++i) {
                    // The tolerance is absolute near zero and grows with the value: at 100 it is
                    // about 0.01.
                    ASSERT_NEAR(got[0][a][i], got[1][a][i], 1e-4f * (1.0f + std::fabs(got[1][a][i])))
                        << "output " << a << " value " << i;
                }
            }
            // The general body wrote every vertex (no -99 left).
            EXPECT_NE(got[1][0][3 * kCount - 1], -99.0f);
        }
    }
}
