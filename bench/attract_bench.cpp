// The attract loop's share of a frame: the attract controller showing the
// ranking's overall page (rows of glyph elements animating) plus the credit
// display over it, Prepare, Main and Finish of one task system (the draw
// needs a graphics system and is left out), on the sample banks without
// textures.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/render/fade_mgr.h"
#include "game/screens/credit_disp.h"
#include "game/screens/ranking_block.h"
#include "game/screens/ranking_pages.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_attract_banks.h"

namespace {

bool LoadBank(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> bytes;
    if (!ToolSampleAttractBank(id, &bank, false) || !bank.Build(&bytes)) return false;
    if (CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()) != 1) return false;
    CDataBank::Request("attract bench", id);
    return true;
}

void Frame(CGameTaskSystem* system) {
    BenchFrameNoDraw(*system);
    CJobQue::Clear();
}

void BM_AttractRankingAndCreditFrame(benchmark::State& state) {
    KoDebugSetOutput(0);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CNetLinkData::Create();
    AppCreateFrameTimer();
    CFadeMgr::Create();
    const bool ownObjects = !xgGetObjectManager() && xgCreateObjectManager(nullptr) == 1;
    CJobQue::Create();
    CDataBank::Create();
    if (!LoadBank(428) || !LoadBank(167)) {
        state.SkipWithError("sample banks");
        return;
    }
    {
        CGameTaskSystem system;
        ApTask* root = new ApTask(&system);
        CCreditDisp::Create(root);
        RankingSetStart(0);
        Ranking::TRoot::Create(root);
        // Into the page's rows.
        for (int i = 0; i < 10; ++i) Frame(&system);
        for (auto _ : state) Frame(&system);
    }
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    CFadeMgr::Destroy();
    AppDestroyFrameTimer();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
}
// The overall page lasts some 240 frames: the measured frames stay within it.
BENCHMARK(BM_AttractRankingAndCreditFrame)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
