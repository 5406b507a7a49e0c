// Cost of the character models' frame: 8 models of the sample fighter, each
// with all 8 channels playing (a base motion, four aim poses blended in two
// levels, two additive layers and the cross-fade snapshot, restarted every
// 10 frames), combined and turned into node matrices (one Iteration = one
// frame of all 8 models); and one fitted shadow projection of a stage-sized
// box.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "framework/ko_print.h"
#include "game/model/chara_model.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/render/shadow_fit.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_chara.h"

namespace {

// Builds a bank with the given writer and loads it from memory. It returns false at the first step
// that fails, and the bank is requested only once it has loaded.
bool LoadBank(int32_t id, bool (*writer)(ToolBankWriter*, bool)) {
    ToolBankWriter bank;
    std::vector<uint8_t> bytes;
    if (!writer(&bank, true) || !bank.Build(&bytes)) return false;
    if (CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()) != 1) return false;
    CDataBank::Request("bench", id);
    CJobQue::Clear();  // loaded already
    return true;
}

// Describes the sample fighter: three parts, numbered 0 to 2, from the fighter's bank, and a node
// map that sends each node to itself. Fields not set here stay zero.
SCharaModelDesc Desc() {
    // Static because the descriptor keeps only a pointer to it, which must stay valid after the
    // return.
    static const int32_t map[SAMPLE_CHARA_NODES] = {0, 1, 2, 3, 4, 5};
    SCharaModelDesc d{};
    for (int i = 0; i < 3; ++i) {
        d.parts[i][0] = SAMPLE_FIGHTER_BANK;
        d.parts[i][1] = i;
    }
    d.yawMeasureNode = 1;
    d.yawCorrectNode = 1;
    d.extraA[0] = d.extraB[0] = SAMPLE_FIGHTER_BANK;
    d.retarget[0] = SAMPLE_SHARED_BANK;
    d.nodeMap = map;
    d.nodeMapLength = SAMPLE_CHARA_NODES;
    d.morphNode = -1;
    return d;
}

// Sets up eight identical models with all their channels and combine steps, then times Update on
// all of them, including the periodic motion restart.
void BM_CharaModelFrame(benchmark::State& state) {
    KoDebugSetLevel(0);
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    if (!LoadBank(SAMPLE_SHARED_BANK, ToolSampleCharaBank160) ||
        !LoadBank(SAMPLE_FIGHTER_BANK, ToolSampleFighterBank)) {
        state.SkipWithError("sample banks");
        return;
    }
    {
        // The inner scope destroys the models before the banks that hold their motions are
        // released below.
        std::vector<std::unique_ptr<CCharaModel>> models;
        const SMotionRef run{0, SAMPLE_SHARED_BANK, SAMPLE_MOTION_RUN};
        const SMotionRef shoot{0, SAMPLE_SHARED_BANK, SAMPLE_MOTION_SHOOT};
        const SMotionRef wave{0, SAMPLE_FIGHTER_BANK, SAMPLE_FIGHTER_WAVE};
        for (int m = 0; m < 8; ++m) {
            auto model = std::make_unique<CCharaModel>(Desc());
            model->PlayMotion(wave, 0);
            // The four aim poses: each channel starts the shoot motion at a different point and is
            // stopped there. Channel 1 starts at 3 with weight 0.25, channel 4 at 12 with weight
            // 1.0.
            for (int c = 1; c <= 4; ++c) {
                model->PlayMotionAt(shoot, float(c * 3), c);
                model->StopChannel(c);
                model->SetCombineMode(1, c);
                model->SetWeight(0.25f * float(c), c);
                model->SetRootMode(0);
            }
            // The two additive layers, run on channel 5 and wave on channel 6, each at half
            // weight.
            for (int c = 5; c <= 6; ++c) {
                model->PlayMotion(c == 5 ? run : wave, c);
                model->SetCombineMode(2, c);
                model->SetWeight(0.5f, c);
            }
            // The order matters, since later pairs build on earlier ones. Channels 1 and 2, and 3
            // and 4, are combined first, then 1 with 3 as the second level. Only then does the aim
            // result join base channel 0, followed by the layers 5 and 6 and the cross-fade
            // channel 7.
            const int32_t pairs[7][2] = {{1, 2}, {3, 4}, {1, 3}, {0, 1}, {0, 5}, {0, 6}, {0, 7}};
            for (const auto& p : pairs) model->AddCombine(p[0], p[1]);
            models.push_back(std::move(model));
        }
        int frame = 0;
        for (auto _ : state) {
            // The test uses the count before the increment, the body the count after it. At 0 the
            // body sees 1 and plays run; at 10 it sees 11 and plays wave; at 20 it sees 21 and
            // plays run again.
            if (frame++ % 10 == 0) {
                for (auto& model : models) {
                    model->PlayMotion(frame % 20 == 1 ? run : wave, 0);
                    model->CrossFade(10.0f);
                }
            }
            for (auto& model : models) model->Update();
            benchmark::DoNotOptimize(models[0]->GetNodeMatrix(0));
        }
    }
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
}
BENCHMARK(BM_CharaModelFrame)->Unit(benchmark::kMicrosecond);

// Repeats one fit with unchanged inputs, so each iteration does the same work.
void BM_ShadowFit(benchmark::State& state) {
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    // Both cameras come from new because they are given up through Release at the end.
    auto* main = new XgCamera;
    xgCameraSetPositionXYZ(main, 0, 80, -300);
    xgCameraSetTargetXYZ(main, 0, 30, 100);
    xgCameraSetUpXYZ(main, 0, 1, 0);
    xgCameraSetFov(main, 6007);
    xgCameraSetAspect(main, 5.0f / 3.0f);
    xgCameraSetNear(main, 1.0f);
    xgCameraSetFar(main, 5000.0f);
    auto* light = new XgCamera;
    const SFitBox box{-450, -50, -150, 500, 200, 900};
    // Points steeply down. Its length is about 0.995, so it is close to a unit vector but not
    // exactly one.
    const float direction[3] = {0.3f, -0.9f, 0.3f};
    float projection[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ShadowFit(projection, light, nullptr, main, direction, &box, 1));
    }
    main->Release();
    light->Release();
}
BENCHMARK(BM_ShadowFit)->Unit(benchmark::kMicrosecond);

}  // namespace
