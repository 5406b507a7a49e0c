// Processor-side vertex work per frame: the deform update of a 5,000-vertex
// list with four influences, the blend kernel alone for 1 to 4 influences
// with all-float sources (the unrolled bodies) against the same work with
// short normals (the general body), and a four-target morph apply on 5,000
// vertices. Client memory only (no GL).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_gl.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_morph.h"
#include "graphics/xgld_vertex_blend.h"
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"

namespace {

constexpr uint32_t kVertices = 5000;

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    // Copies the raw bytes, so T must be trivially copyable. The zero padding to a multiple of 4
    // keeps whatever is appended next aligned: five int16_t make 10 bytes, padded to 12.
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    while (out.size() % 4) out.push_back(0);
    return out;
}

// One blended list: float positions and normals, 4 influences over a
// 16-entry palette, on a 16-node model.
XggldModelWriter BlendedModel() {
    // A fixed seed gives every run the same vertices and influences, so times can be compared.
    std::mt19937 random(7);
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    // Node 0 is the root (parent -1); the other 15 are its direct children.
    for (int n = 0; n < 16; ++n) w.AddNode(XggldModelWriter::MakeNode(0x8, n == 0 ? -1 : 0, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    // Six floats per vertex, position then normal: hence the stride of 24 and the normal's offset
    // of 12 in the vertex list below.
    std::vector<float> vectors(6 * kVertices);
    // Values run from -1 to 0.998 (999 / 500 - 1). The normals are not unit length, which does not
    // matter for a timing.
    for (float& f : vectors) f = float(random() % 1000) / 500.0f - 1.0f;
    std::vector<uint8_t> indices(4 * kVertices), weights(4 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
        for (int k = 0; k < 4; ++k) indices[4 * v + k] = uint8_t(random() % 16);
        // The fourth weight keeps the 0 the vector was filled with, so the stored weights are 100,
        // 80, 40 and 0.
        weights[4 * v] = 100;
        weights[4 * v + 1] = 80;
        weights[4 * v + 2] = 40;
    }
    std::vector<uint8_t> data = Bytes(vectors);
    // The offsets are taken just before each append. The floats fill 5000 * 24 = 120,000 bytes, so
    // the indices start there and the weights at 140,000. Both must match the vertex list's
    // entries below.
    const uint32_t indexAt = uint32_t(data.size());
    data.insert(data.end(), indices.begin(), indices.end());
    const uint32_t weightAt = uint32_t(data.size());
    data.insert(data.end(), weights.begin(), weights.end());
    // An identity palette: index byte i means node i. The random indices stay below 16, so none
    // reaches past its end.
    std::vector<uint16_t> palette(16);
    for (uint16_t i = 0; i < 16; ++i) palette[i] = i;
    w.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL | XGGLD_VF_INDICES | XGGLD_VF_WEIGHTS, kVertices,
                    {{XGGLD_VF_POSITION, 3, GL_FLOAT, 24, {0}},
                     {XGGLD_VF_NORMAL, 3, GL_FLOAT, 24, {12}},
                     {XGGLD_VF_INDICES, 4, GL_UNSIGNED_BYTE, 4, {indexAt}},
                     {XGGLD_VF_WEIGHTS, 4, GL_UNSIGNED_BYTE, 4, {weightAt}}},
                    data, palette);
    // One triangle is enough here, since the deform load comes from the 5,000 vertices of the list
    // and not from the indices.
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2}});
    w.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return w;
}

void BM_DeformUpdate5000x4(benchmark::State& state) {
    XggldLoadedFile model(XggldWriteModelFile(BlendedModel()));
    // The caller owns the memory: ask for the size, allocate it, then let the init lay the buffer
    // out for the same model and list 0.
    const uint32_t size = xggldDeformBufferSize(model.Model(), 0);
    auto* buffer = static_cast<XggldDeformBuffer*>(KoHeapAlloc(size, 0));
    xggldDeformBufferInit(buffer, model.Model(), 0);
    std::vector<float> matrices(16 * 16);
    // One 16-float matrix per node, each with a different angle, so that the influences of a
    // vertex do not all give the same result.
    for (int n = 0; n < 16; ++n) xggldMatRotationZ(&matrices[16 * n], 1000 * n);
    for (auto _ : state) {
        xggldDeformBufferUpdate(buffer, matrices.data());
        // Makes the compiler assume that the written vertices are read, so it cannot drop the
        // stores or merge passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    KoHeapFree(buffer, 0);
}
BENCHMARK(BM_DeformUpdate5000x4);

// The normal kernel on 5,000 vertices with state.range(0) influences;
// normalType GL_FLOAT takes the unrolled body, GL_SHORT the general one.
void BlendKernel(benchmark::State& state, uint32_t normalType) {
    // The influence count comes from the DenseRange of the registrations below and must stay
    // within 1 to 4, because the weights hold four bytes per vertex.
    const uint32_t n = uint32_t(state.range(0));
    std::mt19937 random(11);
    std::vector<float> positions(3 * kVertices), normals(3 * kVertices);
    for (float& f : positions) f = float(random() % 1000) / 100.0f;
    for (float& f : normals) f = float(random() % 1000) / 500.0f - 1.0f;
    std::vector<int16_t> shortNormals(3 * kVertices);
    // Scaled by 32000 the normals lie between -32000 and 31936, inside the int16_t range, so both
    // types carry nearly the same values.
    for (size_t i = 0; i < shortNormals.size(); ++i) shortNormals[i] = int16_t(normals[i] * 32000.0f);
    // Indices are packed n to a vertex, while weights keep four bytes per vertex whatever n is;
    // weightStride below is therefore fixed at 4.
    std::vector<uint8_t> indices(n * kVertices), weights(4 * kVertices, 60);
    for (uint8_t& e : indices) e = uint8_t(random() % 16);
    std::vector<float> matrices(16 * 16), normalMatrices(9 * 16);
    std::vector<const float*> palette(16);
    for (int k = 0; k < 16; ++k) {
        xggldMatRotationZ(&matrices[16 * k], 1000 * k);
        // Derived from the matrix just written, so it has to follow the rotation. Normal matrices
        // take 9 floats each, against 16 for the full ones.
        xggldBlendNormalMatrix(&normalMatrices[9 * k], &matrices[16 * k]);
        // These pointers go into the matrices vector, which must not be resized while the kernel
        // uses the palette.
        palette[k] = &matrices[16 * k];
    }
    std::vector<float> outPositions(3 * kVertices), outNormals(3 * kVertices);
    XggldBlendInput in{};
    in.count = kVertices;
    in.position = reinterpret_cast<const uint8_t*>(positions.data());
    in.positionType = GL_FLOAT;
    in.normal = normalType == GL_FLOAT ? reinterpret_cast<const uint8_t*>(normals.data())
                                       : reinterpret_cast<const uint8_t*>(shortNormals.data());
    in.normalType = normalType;
    // A single influence has nothing to blend, so that case passes no weights.
    in.weights = n > 1 ? weights.data() : nullptr;
    in.weightStride = 4;
    in.indices = indices.data();
    in.influences = n;
    in.paletteCount = 16;
    in.matrices = palette.data();
    in.normalMatrices = normalMatrices.data();
    // Only positions and normals get a destination; the last two outputs stay null.
    const XggldBlendOutput out{outPositions.data(), outNormals.data(), nullptr, nullptr};
    for (auto _ : state) {
        xggldBlendVerticesNormal(out, in);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
}

void BM_BlendKernelAllFloat(benchmark::State& state) { BlendKernel(state, GL_FLOAT); }
// Runs with 1, 2, 3 and 4 influences; the short-normal benchmark takes the same range, so the
// results pair up by argument.
BENCHMARK(BM_BlendKernelAllFloat)->DenseRange(1, 4);

void BM_BlendKernelShortNormals(benchmark::State& state) { BlendKernel(state, GL_SHORT); }
BENCHMARK(BM_BlendKernelShortNormals)->DenseRange(1, 4);

void BM_MorphApply4Targets5000(benchmark::State& state) {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    // Here the layout is planar: all positions come first, then all normals from byte 12 * 5000 =
    // 60,000, with a stride of 0 for packed data.
    std::vector<float> base(6 * kVertices, 0.5f);
    w.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL, kVertices,
                    {{XGGLD_VF_POSITION, 3, GL_FLOAT, 0, {0}}, {XGGLD_VF_NORMAL, 3, GL_FLOAT, 0, {12 * kVertices}}},
                    Bytes(base));
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2}});
    w.AddMeshSet(XGGLD_SET_NODE_BOUND | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    XggldLoadedFile model(XggldWriteModelFile(w));

    XggldMorphTargetWriter targets(1);
    std::vector<float> moved(6 * kVertices, 0.25f);
    for (int t = 0; t < 4; ++t) {
        // Targets 1 and 3 mark their positions as deltas and targets 0 and 2 do not, so one apply
        // goes through both kinds. Normals are never marked.
        targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION | XGGLD_VF_NORMAL, kVertices,
                        {{XGGLD_VF_POSITION | (t & 1 ? XGGLD_MORPH_DELTA : 0u), 3, GL_FLOAT, 0, {0}},
                         {XGGLD_VF_NORMAL, 3, GL_FLOAT, 0, {12 * kVertices}}},
                        Bytes(moved));
    }
    const std::vector<uint8_t> file = XggldWriteMorphTargetFile(targets);
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(file.size(), 0));
    std::memcpy(block, file.data(), file.size());
    // The set points into block, so block has to live until the last apply.
    auto* set = static_cast<XggldMorphTargetSet*>(xgNlGetFirstPayload(block, file.size()));
    // The size, the build and each apply get the same mask and set; a different mask in one of
    // them could leave the work model without a buffer the apply writes.
    const uint32_t size = xggldModelBuildBuffersSize(model.Model(), set, XGGLD_MORPH_MASK_ALL);
    auto* work = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
    xggldModelBuildBuffers(work, model.Model(), set, XGGLD_MORPH_MASK_ALL);
    // One weight per target, none of them 0, so that no target drops out of the work.
    const float weights[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state) {
        xggldMorphApply(work, model.Model(), set, weights, XGGLD_MORPH_MASK_ALL);
        benchmark::ClobberMemory();
    }
    // Counts vertices, not vertex-target pairs: 5,000 per pass, although four targets are applied.
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    KoHeapFree(work, 0);
    KoHeapFree(block, 0);
}
BENCHMARK(BM_MorphApply4Targets5000);

}  // namespace
