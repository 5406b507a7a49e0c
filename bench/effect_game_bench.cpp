// Cost of the game's effect pieces in one frame: 1,000 "MPBT" particles
// updated and turned into their sprite list, and 200 effect tasks played
// from one holder through the task phases. Counters: microseconds per frame
// (the benchmark's time) and the library heap's block change per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_basic.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "framework/ko_task.h"
#include "game/effect/avp_diamante.h"
#include "game/effect/effect_obj.h"
#include "graphics/scn_base.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tools/effect_module_writer.h"
#include "tools/effect_writer.h"

namespace {

// Keeps the commands (no GL here) and drops them, as a draw would.
struct QuietPrimNode : ScnPrimitiveNode {
    // Reads the count from the head command alone, taking its data as ScnPrimItems; an empty list
    // gives 0.
    void Draw(int32_t) override { sprites = m_Head ? static_cast<const ScnPrimItems*>(m_Head->data)->count : 0; }
    int32_t sprites = 0;
};
ScnNode* MakeNode() { return new QuietPrimNode(); }

// Holds the scene library, node factory and module registry for one benchmark. Both benchmarks
// declare it ahead of their other objects, so it is destroyed after them.
struct Library {
    Library() {
        area = KoHeapAllocAlign(kArea, 64, 0);
        scnSystemInit(area, kArea);
        loaders = new ScnLoaderRegistry();
        scnLoaderRegistrySetCurrent(loaders);
        factory = new ScnNodeFactory(512);
        scnNodeFactoryAdd(factory, MakeNode, scnPrimitiveNodeTypeId);
        scnNodeFactorySetCurrent(factory);
        registry = new VqModuleRegistry();
        registry->Register(VqCreateParticleSystem, VqParticleSystemTypeId);
    }
    ~Library() {
        delete registry;
        // The loaders are unregistered before they are deleted, and the area stays until the scene
        // system set up on it has exited.
        scnUnregisterLoaders();
        delete factory;
        delete loaders;
        scnSystemExit();
        KoHeapFree(area, 0);
    }
    static constexpr size_t kArea = 16 << 20;
    void* area;
    ScnLoaderRegistry* loaders;
    ScnNodeFactory* factory;
    VqModuleRegistry* registry;
};

void* LowCopy(const std::vector<uint8_t>& bytes) {
    void* block = KoHeapAllocAlign(bytes.size(), 64, 0);
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void BM_ParticlesPerFrame(benchmark::State& state) {
    std::srand(1);
    Library library;
    ToolMpbtParams params;
    // Equal bounds fix the emission at 50 a step. With a life of 25 that would be 1,250 particles,
    // so the cap of 1,000 is what holds, from about frame 20 on.
    params.minPerStep = params.maxPerStep = 50;
    params.maxLive = 1000;
    params.lifeOrLimit = 25.0f;  // 50 a frame outlive the pool: 1,000 live
    params.boxVelocity[1] = params.boxVelocity[3] = 1.0f;
    params.acceleration[2] = params.acceleration[3] = -0.1f;
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqModule module;
    module.type = 105;
    module.params = ToolWriteMpbtParams(params);
    // The cast to VqParticleSystem further down relies on this module being the first one on the
    // leaf.
    abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(ToolVqModuleList{0, 0, 0, -1, {module}});
    const std::vector<uint8_t> a = ToolWriteAbda(abda), r = ToolWriteAbrs({ToolAbrsItem{{}, 9}});
    void* abdaBlock = LowCopy(a);
    void* abrsBlock = LowCopy(r);
    auto* bank = new VqDataBank(abdaBlock, a.size());
    bank->BindResources(abrsBlock, r.size());
    auto* texture = new ScnDdsHolder();
    bank->SetItemById(texture, 9, 0);
    auto* track = new VqTrack(1.0f);
    track->Start(bank, 0, nullptr, library.registry);
    auto frame = [&] {
        track->Advance(1.0f);
        track->Update();
        track->Draw();
    };
    // 40 frames are twice the 20 needed to reach the cap, so timing starts with a full pool.
    for (int i = 0; i < 40; ++i) frame();
    // Looked up after the warm-up, when the leaf has had time to be made; without a leaf the
    // counter reads 0.
    VqLeaf* leaf = track->GetBranch(0) ? track->GetBranch(0)->GetHead(0) : nullptr;
    auto* particles = leaf ? static_cast<VqParticleSystem*>(leaf->GetFirstModule()) : nullptr;
    for (auto _ : state) frame();
    // Read while the track is still alive, since the module was reached through it.
    state.counters["live"] = particles ? double(particles->GetLiveCount()) : 0.0;
    delete track;
    delete bank;
    delete texture;
    KoHeapFree(abdaBlock, 0);
    KoHeapFree(abrsBlock, 0);
}
BENCHMARK(BM_ParticlesPerFrame)->Unit(benchmark::kMicrosecond);

void BM_EffectTasksPerFrame(benchmark::State& state) {
    Library library;
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    // Two more copies of this leaf give the effect three, which makes 600 leaves over the 200
    // tasks.
    ToolVqLeaf leaf = abda.effects[0].nodes[0].leaves[0];
    for (int i = 1; i < 3; ++i) abda.effects[0].nodes[0].leaves.push_back(leaf);
    const std::vector<uint8_t> a = ToolWriteAbda(abda), r = ToolWriteAbrs({});
    // Declared before the task system and still alive when the root is deleted, because every
    // effect task is given its address.
    CAvpDiamante holder(0);
    holder.LoadBlocks(a.data(), a.size(), r.data(), r.size(), -1);
    KoTaskSystem system;
    auto* root = new CGameTask(&system);
    for (int i = 0; i < 200; ++i) GameTaskCreate<TEffectTaskLoop>(root, &holder, 0);
    auto frame = [&] {
        system.ExecMain();
        system.ExecDraw();
        system.ExecFinish();
        system.Reap();
    };
    // The first frame's set-up allocations stay out of both the timing and the block count.
    frame();
    KoHeapInfo before{};
    scnHeapGetCurrent()->GetInfo(&before, 0);
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    KoHeapInfo after{};
    scnHeapGetCurrent()->GetInfo(&after, 0);
    // The counts are cast to signed before subtracting, so a fall from 610 to 600 gives -10 and
    // not a huge number. 30 extra blocks over 10 frames would read 3; the check on frames avoids
    // dividing by zero.
    state.counters["heap_blocks_per_frame"] =
        double(int64_t(after.usedCount) - int64_t(before.usedCount)) / double(frames ? frames : 1);
    delete root;
}
BENCHMARK(BM_EffectTasksPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
