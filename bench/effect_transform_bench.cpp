// Cost of the module chains most effects are made of: 2,000 leaves, each
// with a translation rate, a rotation sine, a keyed scale and a UV scroll,
// through both passes (advance with the first pass, update, draw with the
// second pass). The benchmark's time is microseconds per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "graphics/scn_base.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"

namespace {

// No GL here: a draw only forgets the node's commands.
struct QuietPrimNode : ScnPrimitiveNode {
    void Draw(int32_t) override {}
};
ScnNode* MakeNode() { return new QuietPrimNode(); }

// Builds an effect with four transform modules, lets one leaf record make 2,000 leaves and times
// the track's three calls. The library is set up and torn down by hand in this function, so the
// order of the deletes at the end matters.
void BM_TransformChains(benchmark::State& state) {
    std::srand(1);
    constexpr size_t kArea = 64 << 20;
    void* area = KoHeapAllocAlign(kArea, 64, 0);
    scnSystemInit(area, kArea);
    auto* loaders = new ScnLoaderRegistry();
    scnLoaderRegistrySetCurrent(loaders);
    auto* factory = new ScnNodeFactory(4096);
    scnNodeFactoryAdd(factory, MakeNode, scnPrimitiveNodeTypeId);
    scnNodeFactorySetCurrent(factory);
    auto* registry = new VqModuleRegistry();
    size_t count = 0;
    const VqModuleClass* classes = VqTransformClasses(&count);
    // Registers the whole class table, whose length comes back through count, so the track can
    // look up the module types used below.
    for (size_t i = 0; i < count; ++i) registry->Register(classes[i].create, classes[i].typeId);

    const float rate[3] = {0.5f, 0.0f, 0.0f};
    const float first[3] = {0.0f, -30.0f, 0.0f}, second[3] = {0.0f, 30.0f, 0.0f};
    ToolKeyedKey grow, shrink;
    for (int a = 0; a < 3; ++a) {
        // Equal lo and hi pin each key to one value, 2 for grow and 1 for shrink, on all three
        // axes. At 30 each, the two keys last 60 together.
        grow.lo[a] = grow.hi[a] = 2.0f;
        shrink.lo[a] = shrink.hi[a] = 1.0f;
    }
    grow.durLo = grow.durHi = shrink.durLo = shrink.durHi = 30.0f;
    ToolVqModule translate, turn, scroll;
    translate.type = 1;
    // The type passed to the writer has to agree with translate.type; the same goes for 26 below.
    translate.params = ToolWriteFixedTransform(1, rate, 0, 0);
    turn.type = 26;
    turn.params = ToolWriteSineTransform(26, 60.0f, first, second, 0.0f, 0);
    scroll.type = 301;
    scroll.params = ToolWriteUvScroll(0.01f, 0.0f, 0, 0);
    ToolAbda abda = ToolSimpleQuadEffect(2.0f, 2.0f, 0.0f, -1.0f);
    abda.effects[0].nodes[0].leaves[0].minCount = 2000.0f;
    // Assigns instead of appending, so the leaf has just this one list, with its modules in the
    // order translate, turn, scale, scroll.
    abda.effects[0].nodes[0].leaves[0].moduleLists = {
        ToolVqModuleList{0, 0, 0, -1, {translate, turn, ToolKeyedModule(48, {grow, shrink}), scroll}}};
    const std::vector<uint8_t> bytes = ToolWriteAbda(abda);
    void* block = KoHeapAllocAlign(bytes.size(), 64, 0);
    std::memcpy(block, bytes.data(), bytes.size());
    auto* bank = new VqDataBank(block, bytes.size());
    auto* track = new VqTrack(1.0f);
    track->Start(bank, 0, nullptr, registry);
    // Three untimed frames let the leaves be made before measuring starts.
    for (int f = 0; f < 3; ++f) {
        track->Advance(1.0f);
        track->Update();
        track->Draw();
    }
    for (auto _ : state) {
        track->Advance(1.0f);
        track->Update();
        track->Draw();
    }
    int32_t leaves = 0;
    // Walks the chain through m_Next so the report shows how many leaves the run really had; a
    // missing branch gives 0 here and -1 for leafTime.
    for (VqLeaf* leaf = track->GetBranch(0) ? track->GetBranch(0)->GetHead(0) : nullptr; leaf; leaf = leaf->m_Next)
        ++leaves;
    state.counters["leaves"] = leaves;
    VqLeaf* head = track->GetBranch(0) ? track->GetBranch(0)->GetHead(0) : nullptr;
    state.counters["leafTime"] = head ? head->GetTime() : -1.0f;
    // The track goes before the bank it plays, the bank before its block, and the area last, after
    // the scene system has exited.
    delete track;
    delete bank;
    KoHeapFree(block, 0);
    delete registry;
    scnUnregisterLoaders();
    delete factory;
    delete loaders;
    scnSystemExit();
    KoHeapFree(area, 0);
}
BENCHMARK(BM_TransformChains)->Unit(benchmark::kMicrosecond);

}  // namespace
