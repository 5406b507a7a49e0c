// Fuzz target of the computer's thinking: the input is player 0's shared
// game record (40 bytes), the life block of the extra block (16), then
// parameter bytes (level, think mode, scene index, player number, character
// types, the two fighters' states, frames); missing bytes are 0. A computer
// controller thinks over them for some frames; every index it keeps must
// stay in range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/ko_print.h"
#include "game/app_launch.h"
#include "game/app_task_system.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/csd_data.h"
#include "game/fighter/zp.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/play_scene.h"
#include "game/state/player_status.h"
#include "graphics/xg_math.h"
#include "tools/csd_writer.h"

namespace {

// Traps instead of using assert, so the checks also hold in builds that define NDEBUG.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        AppSetSystemUsed(0);
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
        // Static, so the bytes handed to the loader stay valid after this one-time set-up returns.
        static const ToolCsdTable table;
        LoadCsdDataFrom(table.Bytes().data(), table.Bytes().size());
        return true;
    }();
    (void)setUp;
    // Bytes 0-39 are the shared record, 40-55 the life block and 56 onwards the parameters; a
    // short input leaves the rest 0.
    uint8_t in[80] = {};
    if (size > 0) std::memcpy(in, data, size < sizeof in ? size : sizeof in);
    CNetLinkData::Create();
    PlayScene::Create();
    GameLevelInit();
    PlayerStatus::Create();
    CNetLinkData::WriteShared(in, 0, 40, 0);
    std::memcpy(CNetLinkData::Get()->extraReceived, in + 40, 16);
    const uint8_t* p = in + 56;
    // Read as signed, so a byte of 0xFF asks for level -1.
    GameLevelSet(static_cast<int8_t>(p[0]));
    // Both seeds come from the input, so a run can be repeated exactly.
    xgSetRandState(p[12], 0);
    xgSrand(p[12]);

    auto* system = new CGameTaskSystem;
    auto* root = new ApTask(system);
    CCharaMgr::Create(root);
    const SCharaModelDesc noModel{};
    const int32_t player = p[4] % 3;
    CZp* fighters[2];
    for (int32_t i = 0; i < 2; ++i) {
        // The opponent's player number always differs from the first one's: player 0 meets 1,
        // while players 1 and 2 meet 0. Character types run from 0 to 10.
        const SZpParticipant part{0, p[5 + i] % 11, i == 0 ? player : (player == 0 ? 1 : 0), i, i + 1, i, 0};
        fighters[i] = GameTaskCreate<CZp>(CCharaMgr::GetRootTask(), part, noModel, nullptr);
        // Puts the fighter straight into any state, without the moves that would normally lead
        // there.
        fighters[i]->GetActionMachine().ChangeNow(CZp::StateRecord(p[7 + i] % ZP_STATE_COUNT));
    }
    // The think mode's 16 bits are built low byte first and read as signed: 0x34, 0x12 gives
    // 0x1234, and 0xFF, 0xFF gives -1.
    const SZpCpuParam param{static_cast<int16_t>(p[2] | (p[3] << 8)), static_cast<int8_t>(p[1])};
    {
        // The inner scope ends the controller before the task system, and with it the fighter it
        // refers to, is deleted.
        CZpCtrlCpu cpu(fighters[0], param);
        const int32_t frames = 1 + p[9] % 64;
        for (int32_t f = 0; f < frames; ++f) {
            cpu.Update();
            const CCpuThink* node = cpu.GetNode();
            Check(node != nullptr);
            const SThinkTable* table = node->GetTable();
            // -1 stands for no choice; without a table only -1 and 0 are accepted.
            Check(node->GetChosenIndex() >= -1 && node->GetChosenIndex() < (table ? table->rowCount : 1));
            // The count must stay below the capacity, so a completely full queue fails too.
            Check(cpu.GetQueue()->Count() >= 0 && cpu.GetQueue()->Count() < CCpuActionQueue::kCapacity);
            Check(cpu.GetCurrentAct() >= 0 && cpu.GetCurrentAct() < CPU_HIGH_ACTION_COUNT);
            // Work must be used up within the same update and not carried into the next frame.
            Check(cpu.Work().count == 0);
            // The read index may equal the maximum, one past the last row, once the list has been
            // read through.
            Check(cpu.GetActionList().readIndex >= 0 && cpu.GetActionList().readIndex <= CPU_MAX_PATTERN_ROWS);
            Check(cpu.GetCurrentRow().gimmick >= -1);
            // With p[10] odd, the controlled fighter moves on one state per frame, wrapping at the
            // end, so the next update thinks about a sudden change.
            if (p[10] & 1) fighters[0]->GetActionMachine().ChangeNow(CZp::StateRecord((p[11] + f) % ZP_STATE_COUNT));
        }
    }
    // Taken down in the reverse order of creation, so the tasks go while the scene, level and
    // player data still exist.
    delete system;
    PlayerStatus::Destroy();
    GameLevelExit();
    PlayScene::Destroy();
    CNetLinkData::Destroy();
    return 0;
}
