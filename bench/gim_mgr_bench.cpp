// The gimmick manager's share of a frame on a full stage: its MainAfter
// (the see-through pass over every gimmick) and its FinishAfter purge, with
// 256 gimmicks listed, a third of them covers in the kind lists, and eight
// of them asking to leave every frame (kept, so they are listed again for
// the next one).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_task_system.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"

namespace {

class BenchGim : public CGimBase {
public:
    BenchGim(ApTask* parent, int32_t index) : CGimBase(parent) {
        m_Params = m_Block;
        const int32_t slot = index % 3 == 0 ? 1 + (index / 3) % 3 : 0;
        const int32_t active = 1;
        std::memcpy(m_Block + GIM_PARAM_SLOT, &slot, 4);
        std::memcpy(m_Block + GIM_PARAM_ACTIVE, &active, 4);
        m_HideId = slot ? 1 + index / 9 : 0;
        m_Keep = 1;
    }
    int32_t GetHideId() override { return m_HideId; }
    void Rejoin() { m_Changed = 0; }

private:
    int32_t m_HideId;
    uint8_t m_Block[GIM_PARAM_BLOCK_SIZE] = {};
};

void BM_GimMgrFrame(benchmark::State& state) {
    KoDebugSetOutput(0);  // the not-built notes of the play root's queries
    const int32_t count = int32_t(state.range(0));
    CGameTaskSystem system;
    ApTask* root = new ApTask(&system);
    CGimMgr* manager = CGimMgr::Create(root);
    std::vector<BenchGim*> gimmicks;
    for (int32_t i = 0; i < count; ++i) {
        gimmicks.push_back(GameTaskCreate<BenchGim>(root, i));
        CGimMgr::Register(gimmicks.back());
    }
    CGimMgr::SetSeeThrough(1);
    int32_t next = 0;
    for (auto _ : state) {
        BenchGim* leaving[8];
        for (BenchGim*& g : leaving) {
            g = gimmicks[size_t(next)];
            next = (next + 37) % count;
            g->MarkChanged();
        }
        manager->MainAfter();
        manager->FinishAfter();
        benchmark::DoNotOptimize(CGimMgr::GetCount());
        state.PauseTiming();
        for (BenchGim* g : leaving) {
            if (g->GetChanged()) {
                g->Rejoin();
                CGimMgr::Register(g);
            }
        }
        state.ResumeTiming();
    }
    state.counters["gimmicks"] = double(count);
}
BENCHMARK(BM_GimMgrFrame)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
