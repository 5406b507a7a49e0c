// Processor-side vertex work per frame: the deform update of a 5,000-vertex
// list with four influences, and a four-target morph apply on 5,000 vertices.
// Client memory only (no GL).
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
#include "tests/support/xgld_model_fixture.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"

namespace {

constexpr uint32_t kVertices = 5000;

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    while (out.size() % 4) out.push_back(0);
    return out;
}

// One blended list: float positions and normals, 4 influences over a
// 16-entry palette, on a 16-node model.
XggldModelWriter BlendedModel() {
    std::mt19937 random(7);
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    for (int n = 0; n < 16; ++n) w.AddNode(XggldModelWriter::MakeNode(0x8, n == 0 ? -1 : 0, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
    std::vector<float> vectors(6 * kVertices);
    for (float& f : vectors) f = float(random() % 1000) / 500.0f - 1.0f;
    std::vector<uint8_t> indices(4 * kVertices), weights(4 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
        for (int k = 0; k < 4; ++k) indices[4 * v + k] = uint8_t(random() % 16);
        weights[4 * v] = 100;
        weights[4 * v + 1] = 80;
        weights[4 * v + 2] = 40;
    }
    std::vector<uint8_t> data = Bytes(vectors);
    const uint32_t indexAt = uint32_t(data.size());
    data.insert(data.end(), indices.begin(), indices.end());
    const uint32_t weightAt = uint32_t(data.size());
    data.insert(data.end(), weights.begin(), weights.end());
    std::vector<uint16_t> palette(16);
    for (uint16_t i = 0; i < 16; ++i) palette[i] = i;
    w.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_NORMAL | XGGLD_VF_INDICES | XGGLD_VF_WEIGHTS, kVertices,
                    {{XGGLD_VF_POSITION, 3, GL_FLOAT, 24, {0}},
                     {XGGLD_VF_NORMAL, 3, GL_FLOAT, 24, {12}},
                     {XGGLD_VF_INDICES, 4, GL_UNSIGNED_BYTE, 4, {indexAt}},
                     {XGGLD_VF_WEIGHTS, 4, GL_UNSIGNED_BYTE, 4, {weightAt}}},
                    data, palette);
    w.AddIndexList(GL_TRIANGLE_STRIP, {{0, 1, 2}});
    w.AddMeshSet(XGGLD_SET_BLENDED | 1, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});
    return w;
}

void BM_DeformUpdate5000x4(benchmark::State& state) {
    XggldLoadedFile model(XggldWriteModelFile(BlendedModel()));
    const uint32_t size = xggldDeformBufferSize(model.Model(), 0);
    auto* buffer = static_cast<XggldDeformBuffer*>(KoHeapAlloc(size, 0));
    xggldDeformBufferInit(buffer, model.Model(), 0);
    std::vector<float> matrices(16 * 16);
    for (int n = 0; n < 16; ++n) xggldMatRotationZ(&matrices[16 * n], 1000 * n);
    for (auto _ : state) {
        xggldDeformBufferUpdate(buffer, matrices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    KoHeapFree(buffer, 0);
}
BENCHMARK(BM_DeformUpdate5000x4);

void BM_MorphApply4Targets5000(benchmark::State& state) {
    XggldModelWriter w;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    w.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    w.LinkNodes();
    w.AddFixedMaterial(0, 0, w.AddColor({}), -1, -1);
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
        targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION | XGGLD_VF_NORMAL, kVertices,
                        {{XGGLD_VF_POSITION | (t & 1 ? XGGLD_MORPH_DELTA : 0u), 3, GL_FLOAT, 0, {0}},
                         {XGGLD_VF_NORMAL, 3, GL_FLOAT, 0, {12 * kVertices}}},
                        Bytes(moved));
    }
    const std::vector<uint8_t> file = XggldWriteMorphTargetFile(targets);
    auto* block = static_cast<uint8_t*>(KoHeapAlloc(file.size(), 0));
    std::memcpy(block, file.data(), file.size());
    auto* set = static_cast<XggldMorphTargetSet*>(xgNlGetFirstPayload(block, file.size()));
    const uint32_t size = xggldModelBuildBuffersSize(model.Model(), set, XGGLD_MORPH_MASK_ALL);
    auto* work = static_cast<XggldModel*>(KoHeapAlloc(size, 0));
    xggldModelBuildBuffers(work, model.Model(), set, XGGLD_MORPH_MASK_ALL);
    const float weights[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (auto _ : state) {
        xggldMorphApply(work, model.Model(), set, weights, XGGLD_MORPH_MASK_ALL);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kVertices);
    KoHeapFree(work, 0);
    KoHeapFree(block, 0);
}
BENCHMARK(BM_MorphApply4Targets5000);

}  // namespace
