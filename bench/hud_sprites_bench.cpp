// CPU cost of one frame (Main and Draw) of a match's HUD sprite set: nine
// life gauge layers, the bullet row, the stage timer display, eleven
// banners, seven operation guides and the aiming sight (30 tasks) over the
// sample HUD banks, in microseconds a frame. No GL context: the draws stop
// before queueing quads, so this is the sprites' own work and the scene
// evaluation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_frame.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/hud/hud_aim_sight.h"
#include "game/hud/hud_banner.h"
#include "game/hud/hud_bullet.h"
#include "game/hud/hud_life_gauge.h"
#include "game/hud/hud_move.h"
#include "game/hud/hud_timer.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/stage/game_timer.h"
#include "game/state/game_level.h"
#include "game/state/player_status.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/sample_hud_banks.h"

namespace {

// Times one frame of a fixed set of HUD sprites that are created once and kept for the whole run.
// Setup starts the services, loads two banks, gives both players a character and starts the stage
// timer; the sprites are then created straight under one root task, without the HUD builder.
// Before each frame the loop changes both lives and loops the link data back, so the sprites have
// changing values to follow. The character lookup returns the same record whatever it is asked
// for.
const int32_t* Csd(int32_t) {
    static int32_t record[32] = {0,   0,   0,   0,   0,   0,   200, 200, 200, 200, 200, 200,
                                 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 6};
    return record;
}

// Succeeds only when the sample bank was built, loaded from memory and reported ready. The queue
// is cleared after the request because the data is already in.
bool LoadHudBank(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> image;
    if (!ToolSampleHudBank(id, &bank, false) || !bank.Build(&image)) return false;
    if (CDataBank::LoadFromMemory(id, image.data(), image.size()) != 1) return false;
    CDataBank::Request("bench", id);
    CJobQue::Clear();
    return CDataBank::IsReady(id);
}

void BM_HudMatchFrame(benchmark::State& state) {
    KoDebugSetLevel(1);
    KoTimerInit(1);
    AppCreateFrameTimer();
    // With the frame delta fixed at 1, results do not depend on how long the previous frame really
    // took.
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CBackupMgr::Create(1280, 768);
    CNetLinkData::Create();
    GameLevelInit();
    GameLevelSet(0);
    PlayerStatus::Create();
    PlayerStatus::SetCsdLookup(Csd);
    PlayerStatus::Ref(0)->charaId = 1;
    PlayerStatus::Ref(1)->charaId = 1;
    PlayerStatus::SetBullets(0, 6);
    if (!LoadHudBank(HUD_BANK_SPR) || !LoadHudBank(HUD_BANK_MISSION)) {
        state.SkipWithError("HUD banks not loaded");
        return;
    }
    auto* system = new CGameTaskSystem;
    auto* root = new CGameTask(system);
    CGameTimer::Create(root);
    GameTimerSetLimit(60.0f);
    GameTimerStart();
    int32_t tasks = 0;
    // A Create that returns null adds nothing, so the tasks counter shows how many sprites really
    // exist: 9 + 1 + 1 + 11 + 7 + 1 = 30 when all succeed.
    auto count = [&tasks](void* task) { tasks += task != nullptr; };
    const SHudPlace place{700.0f, 40.0f, 3000.0f};
    // The nine layers share one place and differ only in the kind, the first entry of their
    // record.
    for (int32_t kind : {2, 4, 6, 8, 3, 5, 7, 11, 9}) {
        const int32_t record[5] = {kind, 0, 0, 0, 0};
        count(TCSprLifeGauge::Create(root, place, record, 0));
    }
    count(TCSprBullet::Create(root, SHudPlace{40.0f, 700.0f, 1000.0f}, 0));
    const int32_t timerRecord[2] = {1, 60};
    count(TCSprTimer::Create(root, SHudPlace{0.0f, 0.0f, 2000.0f}, timerRecord, 1));
    for (int32_t kind : {0, 1, 2, 8, 20, 22, 23, 24, 25, 26, 27})
        count(TCSprBanner::Create(root, SHudPlace{640.0f, 300.0f, 500.0f}, kind));
    for (int32_t kind = 0; kind < 7; ++kind) count(TCSprMove::Create(root, SHudPlace{40.0f, 300.0f, 4000.0f}, kind));
    count(TCSprAimSight::Create(root, SHudPlace{320.0f, 100.0f, 1900.0f}, 1));
    int32_t life = 200;
    for (auto _ : state) {
        // The life runs down and back so the trails and warnings work.
        life = life > 0 ? life - 1 : 200;
        // The two lives always add up to 200, so one gauge falls while the other rises: the first
        // frame sets 199 and 1. After reaching 0 the life jumps back to 200, a cycle of 201
        // frames.
        PlayerStatus::SetLife(0, life);
        PlayerStatus::SetLife(1, 200 - life);
        CNetLinkData* link = CNetLinkData::Get();
        // Plays the part of the link by handing the outgoing extra data back as received before
        // the frame runs. The length comes from the receiving field, so the two fields must stay
        // the same size.
        std::memcpy(link->extraReceived, link->extraToSend, sizeof link->extraReceived);
        BenchFrame(*system);
    }
    state.counters["tasks"] = tasks;
    // The inverted rate turns iterations / 1e6 per second into microseconds per frame: 2,000
    // frames in 0.1 s give 0.02, and its inverse is 50.
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Deleted first, while the player status, link data and banks that the sprites work with are
    // still there.
    delete system;
    PlayerStatus::Destroy();
    PlayerStatus::SetCsdLookup(nullptr);
    GameLevelExit();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
    CDataBank::ReleaseAll();
    CDataBank::Destroy();
    CJobQue::Destroy();
    AppDestroyFrameTimer();
}
BENCHMARK(BM_HudMatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
