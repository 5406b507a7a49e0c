// One frame's collision queries against a stage-sized mesh (a rolling floor
// of 256 parts, 73,728 triangles, and a ring of walls): gun rays to the
// nearest surface, fighters' floor segments and body spheres. The time is
// per frame (microseconds); the counter gives the queries per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "game/collision/coll_mesh.h"
#include "tools/coll_mesh_writer.h"

namespace {

// Together with the two counts below this makes 8 + 16 + 16 = 40 queries a frame.
constexpr int kRays = 8;
constexpr int kSegments = 16;
constexpr int kSpheres = 16;

struct Frame {
    std::vector<SCollRay> rays;
    // Holds two points for each segment, so 16 segments take 32 entries.
    std::vector<xgVec3> segments;  // pairs
    std::vector<xgVec3> spheres;
};

// Owns the mesh block and a fixed set of queries that each frame repeats. The destructor frees the
// block, so a copy of this object would free it a second time.
class Stage {
public:
    Stage() {
        // The floor's 256 parts are 16 by 16; 73,728 triangles over 256 parts make 288 each, which
        // is 12 by 12 cells of two triangles.
        const std::vector<uint8_t> bytes = ToolWriteCollMesh(ToolCollMeshStage(16, 12, 8.0f));
        m_Block = KoHeapAlloc(bytes.size(), 0);
        std::memcpy(m_Block, bytes.data(), bytes.size());
        // Works on the copied block, so it comes after the memcpy and before any query.
        CollMeshRelocate(Mesh(), bytes.size());
        // The fixed seed repeats the same queries in every run with the same standard library.
        // Adding or reordering draws changes all the queries that follow.
        std::mt19937 rng(3607);
        std::uniform_real_distribution<float> u(-60.0f, 60.0f);
        for (int i = 0; i < kRays; ++i) {
            // From a camera above the floor's edge toward a point on it.
            const xgVec3 eye{u(rng) * 0.2f, 6.0f, 70.0f, 1};
            const xgVec3 at{u(rng), 0.0f, u(rng), 1};
            // The direction is the plain difference and is not normalised: from (0, 6, 70) to (10,
            // 0, -20) it is (10, -6, -90).
            m_Frame.rays.push_back({eye, {at.x - eye.x, at.y - eye.y, at.z - eye.z, 1}});
        }
        // Each segment runs straight down from 3 above to 3 below zero height, so it crosses any
        // floor height in between.
        for (int i = 0; i < kSegments; ++i) {
            const float x = u(rng), z = u(rng);
            m_Frame.segments.push_back({x, 3.0f, z, 1});
            m_Frame.segments.push_back({x, -3.0f, z, 1});
        }
        // With the radius of 0.9 used in RunFrame, a sphere centred at height 0.8 reaches down to
        // -0.1.
        for (int i = 0; i < kSpheres; ++i) m_Frame.spheres.push_back({u(rng), 0.8f, u(rng), 1});
        m_Transform.Init();
    }
    ~Stage() { KoHeapFree(m_Block, 0); }
    SCollMesh* Mesh() { return static_cast<SCollMesh*>(m_Block); }

    // Runs the whole query set once and adds up what the queries return. The hit record is shared
    // and overwritten, since only the sum is used.
    int RunFrame() {
        int hits = 0;
        SCollHit hit;
        for (const SCollRay& ray : m_Frame.rays) hits += CollMeshRayNearest(&ray, Mesh(), &m_Transform, &hit);
        // Steps by two and passes the address of a pair's first point; the second lies right
        // behind it in the vector.
        for (size_t i = 0; i < m_Frame.segments.size(); i += 2) {
            hits += CollMeshSegmentNearest(&m_Frame.segments[i], Mesh(), &m_Transform, &hit);
        }
        for (const xgVec3& centre : m_Frame.spheres) hits += CollMeshSphere(&centre, 0.9f, Mesh(), &m_Transform);
        return hits;
    }

private:
    void* m_Block = nullptr;
    Frame m_Frame;
    SCollTransform m_Transform;
};

void BM_CollMeshFrame(benchmark::State& state) {
    Stage stage;
    int hits = 0;
    for (auto _ : state) {
        hits = stage.RunFrame();
        benchmark::DoNotOptimize(hits);
    }
    // The count of the last frame, not a total over the run.
    state.counters["hits"] = hits;
    // The 40 queries are multiplied by the iterations and divided by the time: at 20 microseconds
    // a frame this shows 2,000,000 per second.
    state.counters["queries/s"] =
        benchmark::Counter(double(kRays + kSegments + kSpheres), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CollMeshFrame)->Unit(benchmark::kMicrosecond);

// One query of each kind.
void BM_CollMeshQuery(benchmark::State& state) {
    Stage stage;
    // Starts 6 above zero height and comes down to it at (0, 0, -20), one full direction length
    // away.
    const SCollRay ray{{3, 6, 70, 1}, {-3, -6, -90, 1}};
    const xgVec3 segment[2] = {{10, 3, 10, 1}, {10, -3, 10, 1}};
    const xgVec3 centre{10, 0.8f, 10, 1};
    SCollTransform transform;
    transform.Init();
    SCollHit hit;
    const int64_t kind = state.range(0);
    // The kind is tested inside the timed loop, so these few comparisons are part of each result.
    for (auto _ : state) {
        if (kind == 0) benchmark::DoNotOptimize(CollMeshRayNearest(&ray, stage.Mesh(), &transform, &hit));
        if (kind == 1) benchmark::DoNotOptimize(CollMeshSegmentNearest(segment, stage.Mesh(), &transform, &hit));
        if (kind == 2) benchmark::DoNotOptimize(CollMeshSphere(&centre, 0.9f, stage.Mesh(), &transform));
    }
    state.SetLabel(kind == 0 ? "gun ray, nearest" : (kind == 1 ? "floor segment, nearest" : "sphere"));
}
BENCHMARK(BM_CollMeshQuery)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
