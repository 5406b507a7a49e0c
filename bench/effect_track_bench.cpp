// Cost of 200 playing effect tracks of three leaves each in one frame, as
// the game drives them: Advance, Update, QueueDraw into an env and
// IsFinished, then the frame end. Counters: microseconds per frame (the
// benchmark's time) and the library heap's block and byte change per frame
// (0 in the steady state: a track allocates only when it makes leaves).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "effect/vq_data_bank.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "graphics/xg_env.h"
#include "graphics/xg_system.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "tests/support/graphics_session.h"
#include "tools/effect_writer.h"

namespace {

constexpr int kTracks = 200;

ScnNode* CreateNode() { return new ScnNode(); }
int32_t Kind8() { return 8; }

void BM_EffectTracksPerFrame(benchmark::State& state) {
    testkit::GraphicsSessionOptions options;
    options.frameAreaSize = 1 << 20;
    testkit::GraphicsSession session(options);
    if (!session.Ok()) {
        state.SkipWithError("no graphics session");
        return;
    }
    scnNodeFactoryAdd(session.Factory(), CreateNode, Kind8);
    ToolAbda abda = ToolSimpleQuadEffect(4.0f, 4.0f, 0.0f, -1.0f);
    ToolVqLeaf leaf = abda.effects[0].nodes[0].leaves[0];
    for (int i = 1; i < 3; ++i) {
        leaf.id = i;
        abda.effects[0].nodes[0].leaves.push_back(leaf);
    }
    const std::vector<uint8_t> bytes = ToolWriteAbda(abda);
    auto* block = static_cast<uint8_t*>(KoHeapAllocAlign(bytes.size(), 64, 0));
    std::memcpy(block, bytes.data(), bytes.size());
    auto* bank = new VqDataBank(block, bytes.size());
    auto* env = new XgEnv(kTracks + 8);
    xgCurrentEnv = env;
    std::vector<VqTrack*> tracks;
    for (int i = 0; i < kTracks; ++i) {
        auto* track = new VqTrack(1.0f);
        track->Start(bank, 0, nullptr, nullptr);
        track->GetContext()->matrix[12] = float(i);
        tracks.push_back(track);
    }
    auto frame = [&] {
        for (VqTrack* track : tracks) {
            track->Advance(1.0f);
            track->Update();
            VqTrack::QueueDraw(track);
            benchmark::DoNotOptimize(track->IsFinished());
        }
        xgEnvResetAll();
        xgEndFrame();
    };
    frame();  // the leaves are made in the first frame
    KoHeapInfo before{};
    session.SceneHeap()->GetInfo(&before, 0);
    int64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    KoHeapInfo after{};
    session.SceneHeap()->GetInfo(&after, 0);
    state.counters["heap_blocks_per_frame"] =
        double(int64_t(after.usedCount) - int64_t(before.usedCount)) / double(frames != 0 ? frames : 1);
    state.counters["heap_bytes_per_frame"] =
        double(int64_t(after.usedBytes) - int64_t(before.usedBytes)) / double(frames != 0 ? frames : 1);
    state.counters["leaves"] = double(kTracks * 3);
    for (VqTrack* track : tracks) delete track;
    xgCurrentEnv = nullptr;
    delete env;
    delete bank;
    KoHeapFree(block, 0);
}
BENCHMARK(BM_EffectTracksPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
