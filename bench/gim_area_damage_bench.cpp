// One frame of a blast (its body-world test and its growth) against 32 body
// shapes, half of them gimmicks' and half fighters' type, half of each
// inside the sphere: every shape, and the fighters' type only. Times in
// microseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/collision/coll_body.h"
#include "game/game_task.h"
#include "game/stage/gim_area_damage.h"

namespace {

struct Shapes {
    Shapes() {
        CCollBody::Clear();
        for (int32_t i = 0; i < 32; ++i) {
            // Every other pair lies inside a blast of radius 5 at the origin.
            const float x = (i / 2) % 2 == 0 ? float(i % 4) : 20.0f + float(i);
            const xgVec3 at{x, 0.0f, 0.0f, 1.0f};
            CCollBodyShape* shape = CCollBodyShape::Create(&at, i % 2, 0.5f);
            CCollBody::Register(shape);
            shapes.push_back(shape);
        }
    }
    ~Shapes() {
        CCollBody::Clear();
        for (CCollBodyShape* s : shapes) delete s;
    }
    std::vector<CCollBodyShape*> shapes;
};

void BlastFrame(benchmark::State& state, int32_t selection) {
    Shapes shapes;
    KoTaskSystem system;
    auto* root = new CGameTask(&system);
    SGimAreaDamageParam p{};
    p.centre[3] = 1.0f;
    p.radius = p.maxRadius = 5.0f;
    p.life = -1.0f;  // a permanent zone: the same test every frame
    p.selection = selection;
    p.damage = 20;
    CGimAreaDamage* blast = CGimAreaDamage::Create(root, &p, 3, 0, 0);
    for (auto _ : state) {
        blast->Prepare();
        blast->Main();
        benchmark::DoNotOptimize(blast->GetRadius());
    }
}

void BM_BlastAmong32Shapes(benchmark::State& state) { BlastFrame(state, 0); }
BENCHMARK(BM_BlastAmong32Shapes)->Unit(benchmark::kMicrosecond);

void BM_BlastAmong32ShapesFightersOnly(benchmark::State& state) { BlastFrame(state, 1); }
BENCHMARK(BM_BlastAmong32ShapesFightersOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
