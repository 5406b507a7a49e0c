// One pick of the shot world against a stage's worth of targets (40 mesh
// and node targets of boxes, 40 primitives) and four fighters' hit bodies
// of 16 gun-hit shapes each; and the four hit bodies' per-frame update of
// their 48 shapes on a 32-bone skeleton. Times in microseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "framework/ko_heap.h"
#include "game/collision/coll_shot.h"
#include "game/collision/coll_shot_target.h"
#include "game/collision/zp_hit_body.h"
#include "tools/coll_mesh_writer.h"
#include "tools/zp_hit_shape_writer.h"

namespace {

// Builds a shot world and times two operations on it: picking a ray and moving the fighters' hit
// bodies. World adds 80 targets and four hit bodies, each tied to an Owner that supplies an id and
// a position and ignores damage, then places the bodies through Update and prepares the rays. Each
// benchmark makes its own World outside the timed loop. CCollShot is used through static calls, so
// the destructor has to clear it before another World is built.
class Owner : public CZpHitOwner {
public:
    explicit Owner(uint32_t uid, xgVec3 at) : m_Uid(uid), m_At(at) {}
    uint32_t GetUid() override { return m_Uid; }
    int32_t GetSlotNo() override { return 0; }
    void CalcPosition(xgVec3* out) override { *out = m_At; }
    int32_t AddDamage(int32_t, int32_t, float, uint32_t, const xgVec3*, const xgVec3*, const xgVec3*) override {
        return 1;
    }
    void ClearShotHit() override {}
    void CountHitBodyRef(int32_t) override {}

private:
    uint32_t m_Uid;
    xgVec3 m_At;
};

constexpr int32_t kBones = 32;

struct World {
    World() {
        std::mt19937 rng(3737);
        std::uniform_real_distribution<float> u(-40.0f, 40.0f);
        const std::vector<uint8_t> box = ToolWriteCollMesh(ToolCollMeshBox({-1, -1, -1}, {1, 2, 1}));
        const xgQuat identity{0, 0, 0, 1};
        for (int i = 0; i < 80; ++i) {
            // Targets spread over x from -40 to 40 and y from -4 to 4, and lie at z between -50
            // and -10, ahead of the rays' start at z = 5.
            const xgVec3 at{u(rng), u(rng) * 0.1f, -10.0f - std::abs(u(rng)), 1};
            CCollShotTarget* target = nullptr;
            if (i < 40) {
                // Each mesh target is created over its own heap copy of the box, so the block must
                // stay allocated until the shot world has been cleared.
                void* block = KoHeapAlloc(box.size(), 0);
                std::memcpy(block, box.data(), box.size());
                blocks.push_back(block);
                CCollMesh* mesh = i % 2 ? CCollNode::Create(static_cast<SCollMesh*>(block), box.size())
                                        : CCollMesh::Create(static_cast<SCollMesh*>(block), box.size());
                mesh->SetPosition(&at);
                target = mesh;
            } else if (i < 55) {
                target = CCollSphereShape::CreateAtRotation(1.0f, &at, &identity);
            } else if (i < 70) {
                target = CCollCapsuleShape::CreateAtRotation(2.0f, 0.5f, &at, &identity);
            } else {
                target = CCollCylinderShape::CreateAtRotation(2.0f, 0.5f, 0.7f, &at, &identity);
            }
            CCollShot::Add(target);
        }
        std::vector<ToolHitShape> gun, attack, body;
        for (int s = 0; s < 16; ++s) {
            ToolHitShape shape;
            // Even bone numbers from 0 to 30 stay below kBones, and the types cycle through 0, 1
            // and 2.
            shape.bone = s * 2;
            shape.type = s % 3;
            shape.size8 = 0.3f;
            shape.size12 = 0.6f;
            shape.size16 = 0.8f;
            shape.offset[1] = 0.1f * float(s);
            gun.push_back(shape);
            if (s < 8) attack.push_back(shape);
            if (s < 4) body.push_back(shape);
        }
        lists[0] = ToolWriteHitShapeList(gun);
        lists[1] = ToolWriteHitShapeList(attack);
        lists[2] = ToolWriteHitShapeList(body);
        const void* data[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
        const size_t sizes[3] = {lists[0].size(), lists[1].size(), lists[2].size()};
        for (int f = 0; f < 4; ++f) {
            const xgVec3 at{-6.0f + 4.0f * float(f), 0, -12.0f, 1};
            owners.push_back(std::make_unique<Owner>(1000 + f, at));
            bodies.push_back(std::make_unique<CZpHitBody>(owners.back().get(), data, sizes));
            xgMatrix m;
            xgMatrixUnit(&m);
            xgMatrixSetTranslation(&m, &at);
            worlds.push_back(m);
        }
        bones.assign(16 * size_t(kBones), 0.0f);
        for (int b = 0; b < kBones; ++b) {
            // Steps of five walk the diagonal of a 16-float matrix (0, 5, 10, 15) and give an
            // identity; element 13 then lifts bone b along y, so bone 31 sits at 1.55.
            for (int k = 0; k < 4; ++k) bones[16 * size_t(b) + 5 * size_t(k)] = 1.0f;
            bones[16 * size_t(b) + 13] = 0.05f * float(b);
        }
        // The pick benchmark never calls Update itself, so the hit shapes must be placed here.
        Update();
        for (int i = 0; i < 16; ++i) {
            const xgVec3 at{u(rng) * 0.3f, u(rng) * 0.05f, -12.0f, 1};
            // The second vector is the aim point minus the start (0, 1.5, 5), so start plus vector
            // lands on the fighters' plane at z = -12.
            rays.push_back({{0, 1.5f, 5, 1}, {at.x, at.y - 1.5f, at.z - 5.0f, 1}});
        }
    }
    ~World() {
        // Hit bodies go first, while their owners still exist; the blocks go last, after the shot
        // world has been cleared of the meshes made over them.
        bodies.clear();
        CCollShot::Clear();
        for (void* b : blocks) KoHeapFree(b, 0);
    }
    void Update() {
        for (size_t f = 0; f < bodies.size(); ++f) bodies[f]->Update(&worlds[f], bones.data(), kBones);
    }

    std::vector<void*> blocks;
    std::vector<uint8_t> lists[3];
    std::vector<std::unique_ptr<Owner>> owners;
    std::vector<std::unique_ptr<CZpHitBody>> bodies;
    std::vector<xgMatrix> worlds;
    std::vector<float> bones;
    std::vector<SCollRay> rays;
};

void BM_CollShotPick(benchmark::State& state) {
    World world;
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        SShotRecord shot;
        std::memset(&shot, 0, sizeof shot);
        SCollHit hit;
        CCollShotTarget* target = nullptr;
        // The index wraps over the 16 rays, and the summed results divided by the iterations give
        // the hit rate.
        hits += CCollShot::PickRay(&world.rays[i++ % world.rays.size()], &shot, &hit, &target);
        benchmark::DoNotOptimize(target);
    }
    state.counters["hit rate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_CollShotPick)->Unit(benchmark::kMicrosecond);

void BM_CollHitBodyUpdate(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        world.Update();
        // Makes the compiler treat the written memory as read, so the update can't be optimised
        // away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CollHitBodyUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
