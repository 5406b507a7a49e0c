// Creating and setting up ten fighters, one of each character kind, on
// their sample banks (models without GL buffers): the factory, the model
// descriptors, the guns and the fighter effects. Times in milliseconds per
// ten fighters; the kill and reap of the ten run outside the timing.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_screen.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/collision/coll_body.h"
#include "game/collision/coll_shot.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp_kinds.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "game/state/play_stats.h"
#include "game/state/player_status.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/csd_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_chara.h"

namespace {

// Builds one sample bank in memory and hands it to CDataBank under the same id. The request is
// made only after the load has returned 1, so a false result means no request was made for this
// bank.
bool LoadSample(int32_t id) {
    ToolBankWriter bank;
    std::vector<uint8_t> bytes;
    if (!ToolSampleBank(id, &bank, false) || !bank.Build(&bytes)) return false;
    if (CDataBank::LoadFromMemory(id, bytes.data(), bytes.size()) != 1) return false;
    CDataBank::Request("bench", id);
    return true;
}

// The benchmark library may call this function several times while it settles on an iteration
// count, so each call sets up the whole game state and takes it down again. Only the loop over
// state is timed; setup and teardown stay out of the figure.
void BM_CreateTenKinds(benchmark::State& state) {
    const int32_t oldLevel = KoDebugGetLevel();
    KoDebugSetLevel(0);
    AppSetSystemUsed(0);
    AppInitScreen(0, nullptr, 7, 1280);
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    CNetLinkData::Create();
    PlayScene::Create();
    PlayStatsInit();
    GameLevelInit();
    GameState::ResetModule();
    PlayerStatus::Create();
    const ToolCsdTable table;
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    // An object manager that already exists is used as it is. The flag makes the teardown destroy
    // only one created here.
    const bool ownObjects = !xgGetObjectManager();
    if (ownObjects) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    CCollShot::OnDestroy();
    CCollBody::Clear();
    bool loaded = LoadSample(SAMPLE_SHARED_BANK);
    for (int32_t id = 106; id <= 159 && loaded; ++id) loaded = LoadSample(id);
    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr* manager = CCharaMgr::Create(root);
    // After SkipWithError the loop body never runs, so a null manager is not dereferenced, while
    // the teardown below is still carried out.
    if (!loaded || !manager) state.SkipWithError("the sample kind banks did not load");
    std::vector<CZp*> fighters;
    for (auto _ : state) {
        for (int32_t type = 0; type < 10; ++type) {
            // Type 4, for example, gives {2, 4, 1, 1, 2, 0, 0} and type 9 gives {2, 9, 0, 0, 1, 0,
            // 1}.
            const SZpParticipant p{2, type, type % 3, type % 3, type % 3 + 1, 0, type & 1};
            CZp* zp = manager->CreateZpByType(p);
            if (zp) zp->Init();
            // A null result is stored too, which is why the kill loop tests each pointer.
            fighters.push_back(zp);
        }
        state.PauseTiming();
        for (CZp* zp : fighters)
            if (zp) zp->Kill();
        fighters.clear();
        system->Reap();
        state.ResumeTiming();
    }
    delete system;
    CCollBody::Clear();
    CDataBank::ReleaseAll();
    CJobQue::Destroy();
    CDataBank::Destroy();
    if (ownObjects) {
        for (int i = 0; i < 4; ++i) xgObjectManagerFrame();
        xgObjectManagerDestroy();
    }
    ClearCsdData();
    PlayerStatus::Destroy();
    PlayerStatus::SetCsdLookup(nullptr);
    GameLevelExit();
    PlayStatsExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    CBackupMgr::Destroy();
    // Puts back the level saved on entry, so later benchmarks in the same process keep it.
    KoDebugSetLevel(oldLevel);
}
BENCHMARK(BM_CreateTenKinds)->Unit(benchmark::kMillisecond);

}  // namespace
