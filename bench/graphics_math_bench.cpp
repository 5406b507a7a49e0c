// Cost of the graphics mathematics that runs per node and per channel every
// frame: matrix products, quaternion interpolation and keyframe channels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "graphics/xg_vector.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_math.h"

namespace {

// Times the matrix and quaternion primitives one by one, then a whole motion's worth of keyframe
// channels. The first three benchmarks prepare their rotations outside the loop, so the timed part
// is little more than the multiply or slerp itself. The last one walks a motion fixture that is
// built once, mapping a steadily advancing frame into the key range before each channel is
// evaluated.
void BM_XgMatrixMultiply(benchmark::State& state) {
    xgMatrix a, b, dst;
    xgMatrixIdentity(&a);
    xgMatrixRotateXYZ(&a, &a, 1000, 2000, 3000);
    xgMatrixIdentity(&b);
    xgMatrixRotateZXY(&b, &b, -500, 700, 9000);
    for (auto _ : state) {
        xgMatrixMultiply(&dst, &a, &b);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_XgMatrixMultiply);

// The destination is also the left operand, so each product feeds the next iteration. Both inputs
// are rotations, which keeps the entries bounded however long the loop runs.
void BM_XggldMatMultiplyInPlace(benchmark::State& state) {
    float a[16], b[16];
    xggldMatRotationXYZ(a, 1000, 2000, 3000);
    xggldMatRotationZXY(b, -500, 700, 9000);
    for (auto _ : state) {
        xggldMatMultiply(a, a, b);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_XggldMatMultiplyInPlace);

void BM_XggldQuatSlerp(benchmark::State& state) {
    float a[4], b[4], out[4];
    xggldQuatFromAnglesXYZ(a, 1000, 2000, 3000);
    xggldQuatFromAnglesXYZ(b, -4000, 9000, 100);
    float t = 0.0f;
    for (auto _ : state) {
        xggldQuatSlerp(out, a, b, t);
        benchmark::DoNotOptimize(out);
        // Sweeps the blend factor from 0 to 1 in about a thousand steps and then starts over, so
        // the cost is averaged over the whole arc.
        t = t < 1.0f ? t + 0.001f : 0.0f;
    }
}
BENCHMARK(BM_XggldQuatSlerp);

// 60 channels of 30 keys each, as a character motion drives them: 20
// translations (vec3 linear), 20 rotations (quaternion slerp) and 20 Hermite
// scalars, each mapped by its repeat play mode before evaluation.
struct MotionFixture {
    static constexpr int kKeys = 30;
    std::vector<XggldKeyF3> translations[20];
    std::vector<XggldKeyQ> rotations[20];
    std::vector<XggldKeyFH> scalars[20];

    // Key k sits at frame 2k. The channel number shifts the translations and rotations, while the
    // twenty scalar channels hold identical keys.
    MotionFixture() {
        for (int c = 0; c < 20; ++c) {
            for (int k = 0; k < kKeys; ++k) {
                float f = static_cast<float>(k * 2);
                translations[c].push_back({f, std::sin(f + c), std::cos(f), static_cast<float>(k)});
                float q[4];
                xggldQuatFromAnglesXYZ(q, k * 700 + c, k * 300, c * 100);
                rotations[c].push_back({f, q[0], q[1], q[2], q[3]});
                scalars[c].push_back({f, std::sin(f * 0.3f), 0.1f, -0.1f});
            }
        }
    }
};

void BM_Keyframe60Channels(benchmark::State& state) {
    static const MotionFixture motion;
    const uint32_t mode = XGGLD_PLAY_REPEAT;
    // Frame of the last key: (30 - 1) * 2 = 58.
    const float last = static_cast<float>((MotionFixture::kKeys - 1) * 2);
    float frame = 0.0f;
    float out[4];
    for (auto _ : state) {
        float local;
        for (int c = 0; c < 20; ++c) {
            if (xggldMotionMapFrame(&local, mode, 0.0f, last, frame))
                xggldKeyVec3Linear(motion.translations[c].data(), MotionFixture::kKeys, local, out);
            if (xggldMotionMapFrame(&local, mode, 0.0f, last, frame))
                xggldKeyQuatSlerp(motion.rotations[c].data(), MotionFixture::kKeys, local, out);
            if (xggldMotionMapFrame(&local, mode, 0.0f, last, frame))
                xggldKeyFloatHermite(motion.scalars[c].data(), MotionFixture::kKeys, local, out);
            benchmark::DoNotOptimize(out);
        }
        // The step does not divide the key spacing of 2, so samples land at varying points between
        // keys; passing frame 58 takes about 157 iterations.
        frame += 0.37f;
    }
    // Three kinds of 20 channels make 60 items, so the reported rate is channels per second.
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_Keyframe60Channels);

}  // namespace
