// Cost of the particle and trail modules in one frame: 1,000 quad
// particles, 1,000 sprite particles and 100 ribbon trails updated and
// turned into their draw commands (the node keeps the commands; no GL).
// Time: microseconds per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_branch.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_leaf.h"
#include "effect/vq_modules_band.h"
#include "effect/vq_modules_emitter.h"
#include "effect/vq_modules_trail.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "scene/scn_holder.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_writer.h"

namespace {

// Takes the commands and drops them at the next frame, as a draw would.
struct QuietPrimNode : ScnPrimitiveNode {
    void Draw(int32_t) override {}
    // Frees the chained commands but not m_First, which is a member of the node and not a heap
    // block. next is read before the free, since c is gone afterwards. Clearing head and tail
    // leaves an empty list for the next frame.
    void Drop() {
        for (Command* c = m_Head; c;) {
            Command* next = c->next;
            if (c != &m_First) scnHeapFree(c, 0);
            c = next;
        }
        m_First = Command{0, nullptr, nullptr};
        m_Head = m_Tail = nullptr;
    }
};
ScnNode* MakeNode() { return new QuietPrimNode(); }

// Sets up the scene library on its own 32 MB area and registers the three emitter kinds. RunModule
// declares it before the effect objects and deletes those by hand, so the library outlives them.
struct Library {
    Library() {
        area = KoHeapAllocAlign(kArea, 64, 0);
        scnSystemInit(area, kArea);
        loaders = new ScnLoaderRegistry();
        scnLoaderRegistrySetCurrent(loaders);
        factory = new ScnNodeFactory(512);
        // Nodes made for the primitive type id come out as QuietPrimNode, which the cast in
        // RunModule's frame relies on.
        scnNodeFactoryAdd(factory, MakeNode, scnPrimitiveNodeTypeId);
        scnNodeFactorySetCurrent(factory);
        registry = new VqModuleRegistry();
        registry->Register(VqCreateBillboardEmitter, VqBillboardEmitterTypeId);
        registry->Register(VqCreateSpriteEmitter, VqSpriteEmitterTypeId);
        registry->Register(VqCreateTrailEmitter, VqTrailEmitterTypeId);
    }
    ~Library() {
        delete registry;
        scnUnregisterLoaders();
        delete factory;
        delete loaders;
        // The area is freed only after the scene system set up on it has exited.
        scnSystemExit();
        KoHeapFree(area, 0);
    }
    static constexpr size_t kArea = 32 << 20;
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

// Plays a one-quad effect with the given module added to its leaf and times whole frames of
// advance, update and draw, including the freeing of that frame's commands.
void RunModule(benchmark::State& state, const ToolVqModule& module) {
    std::srand(1);
    Library library;
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    abda.effects[0].nodes[0].leaves[0].moduleLists.push_back(ToolVqModuleList{0, 0, 0, -1, {module}});
    const std::vector<uint8_t> a = ToolWriteAbda(abda), r = ToolWriteAbrs({ToolAbrsItem{{}, 9}});
    void* abdaBlock = LowCopy(a);
    void* abrsBlock = LowCopy(r);
    auto* bank = new VqDataBank(abdaBlock, a.size());
    bank->BindResources(abrsBlock, r.size());
    auto* texture = new ScnDdsHolder();
    // Id 9 matches the one resource item written above.
    bank->SetItemById(texture, 9, 0);
    auto* track = new VqTrack(1.0f);
    track->Start(bank, 0, nullptr, library.registry);
    VqLeaf* leaf = nullptr;
    auto frame = [&] {
        track->Advance(1.0f);
        track->Update();
        track->Draw();
        // The leaf may not exist before the track has run, so it is looked up after the draw until
        // found and then kept.
        if (leaf == nullptr) leaf = track->GetBranch(0) ? track->GetBranch(0)->GetHead(0) : nullptr;
        // Drop the frame's commands as the node's draw would.
        if (leaf != nullptr && leaf->GetOutput()->node != nullptr)
            static_cast<QuietPrimNode*>(leaf->GetOutput()->node)->Drop();
    };
    // Both the 20 frames that fill the particle pool or the ribbon set and the particles' life of
    // 30 are over before timing starts.
    for (int i = 0; i < 40; ++i) frame();
    for (auto _ : state) frame();
    // The track goes before the bank it plays, and the bank before the texture and the blocks it
    // was given.
    delete track;
    delete bank;
    delete texture;
    KoHeapFree(abdaBlock, 0);
    KoHeapFree(abrsBlock, 0);
}

ToolEmitter ThousandParticles() {
    ToolEmitter p;
    p.pool = 1000;
    // 50 a frame for 30 frames would be 1,500 particles, so the pool of 1,000 is the limit,
    // reached after 20 frames.
    p.perEmission = 50;
    p.lifeValue = 30.0f;  // 50 a frame: the pool stays full
    p.shape = 2;
    p.box[0] = p.box[1] = p.box[2] = 10.0f;
    p.velocity[1][0] = 0.5f;
    p.velocity[1][1] = 1.0f;
    p.colorKeys.resize(3);
    p.colorKeys[1].duration = 10.0f;
    p.colorKeys[2].duration = 10.0f;
    return p;
}

// The flag is the one difference between the two particle benchmarks: false here for quads, true
// below for sprites.
void BM_QuadParticles1000(benchmark::State& state) { RunModule(state, ToolEmitterModule(ThousandParticles(), false)); }
BENCHMARK(BM_QuadParticles1000)->Unit(benchmark::kMicrosecond);

void BM_SpriteParticles1000(benchmark::State& state) { RunModule(state, ToolEmitterModule(ThousandParticles(), true)); }
BENCHMARK(BM_SpriteParticles1000)->Unit(benchmark::kMicrosecond);

void BM_Ribbons100(benchmark::State& state) {
    ToolTrailEmitter p;
    p.points = 16;
    p.interval = 1.0f;
    p.perEmission = 5;
    p.life = 20.0f;  // 5 a frame for 20 frames: 100 live
    p.velocity[0][0] = -1.0f;
    p.velocity[0][1] = 1.0f;
    p.velocity[1][0] = p.velocity[1][1] = 1.0f;
    RunModule(state, ToolTrailEmitterModule(p));
}
BENCHMARK(BM_Ribbons100)->Unit(benchmark::kMicrosecond);

}  // namespace
