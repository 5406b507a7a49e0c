/*
 * Fills the sound manager's hook table with game functions, so that it can ask for game state and
 * bank data through them.
 */
#include "game/app_sound_hooks.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/machine/backup_mgr.h"
#include "media/snd_game_hooks.h"

namespace {

// On success *data points into the bank's own copy, valid only while the bank stays loaded.
int BankEntryData(int32_t bank, int32_t entry, const void** data, uint32_t* size) {
    if (!CDataBank::IsReady(bank)) return 0;
    const XgHandle* handle = CDataBank::GetEntry(bank, entry);
    const void* bytes = CBankData::GetData(handle);
    if (!bytes) return 0;
    *data = bytes;
    *size = CBankData::GetDataSize(handle);
    return 1;
}

const SndGameHooks kSoundHooks = {
    CBackupMgr::IsLoaded, CBackupMgr::IsOverseas, AppGetFrameDelta, AppGetTimeScale, CFrameLatch::Tick, BankEntryData,
};

}  // namespace

void AppInstallSoundHooks() { SndSetGameHooks(&kSoundHooks); }
