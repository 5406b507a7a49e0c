// Fuzz target of the boss's creation and set-up: the input's first 32 bytes
// replace words 105-112 of the boss's status record (variant, drone hit
// points, drone and laser damage floats), the next 64 the maximum life per game
// level; then a game level, a seed and a frame count. The character manager
// makes the boss for character type 10, which is set up, placed and run for
// some frames: nothing may crash, and its tables stay indexed in range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_task_system.h"
#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "tools/csd_writer.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

constexpr int32_t kRecord = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        AppSetSystemUsed(0);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        return true;
    }();
    (void)setUp;
    uint8_t in[100] = {};
    if (size > 0) std::memcpy(in, data, size < sizeof in ? size : sizeof in);
    ToolCsdTable table;
    for (int32_t i = 0; i < 8; ++i) {
        int32_t word;
        std::memcpy(&word, in + 4 * i, 4);
        table.SetInt(kRecord, CSD_BOSS_VARIANT + 4 * i, word);
    }
    for (int32_t i = 0; i < 16; ++i) {
        int32_t word;
        std::memcpy(&word, in + 32 + 4 * i, 4);
        table.SetInt(kRecord, CSD_MAX_LIFE + 4 * i, word);
    }
    LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
    CNetLinkData::Create();
    PlayScene::Create();
    GameLevelInit();
    PlayerStatus::Create();
    GameLevelSet(static_cast<int8_t>(in[96]));
    xgSetRandState(in[97], 0);
    xgSrand(in[97]);

    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    CCharaMgr::CreateZp(SZpParticipant{0, CH_TYPE_BOSS, 1, 1, 2, kRecord, 0});
    auto* boss = dynamic_cast<CBoss*>(CCharaMgr::GetZpBySide(1));
    Check(boss != nullptr);
    boss->Init();
    boss->Restart(SZpRestart{0, 1, 2, 0, 0});
    boss->SetControlEnable(in[98] & 1);
    Check(boss->GetVariant() >= 0 && boss->GetVariant() <= 2);
    const int32_t frames = 1 + in[99] % 64;
    for (int32_t f = 0; f < frames; ++f) {
        system->ExecPrepare();
        system->ExecMain();
        system->ExecFinish();
        system->Reap();
        Check(boss->GetSubState() >= 0 && boss->GetSubState() <= 5);
        Check(boss->GetMovePointIndex() >= 0 && boss->GetMovePointIndex() < boss->GetMovePointCount());
        Check(boss->GetDroneCount() >= 0 && boss->GetDroneCount() <= boss->GetDroneMaximum());
    }
    delete system;
    PlayerStatus::Destroy();
    GameLevelExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    ClearCsdData();
    return 0;
}
