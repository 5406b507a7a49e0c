// Fuzz target of the field values of the settings and statistics records: the
// first 36 bytes are the settings record as read (any values; missing bytes
// 0), the next 308 the statistics record, the rest a script of two-byte
// steps {step, argument}. Every reader of the fields runs over them: the
// settings getters and the game's users of them (game level, mission points,
// match count, the link's game-assignment block and its setting record), the
// gun calibration both ways, the play accounting on a clock the script
// moves, the BOOKKEEPING figures, and the operator pages that show and change
// the values (GAME ASSIGNMENTS, NETWORK ASSIGNMENTS, BOOKKEEPING), ticked with
// the script's buttons and drawn through a renderer that reads every text.
// The checked getters stay in their ranges; nothing may crash.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_launch.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/gun_map.h"
#include "game/net/net_link_data.h"
#include "game/state/game_level.h"
#include "game/state/game_state.h"
#include "testmode/tcl_bookkeeping.h"
#include "testmode/tcl_draw.h"
#include "testmode/tcl_game_assignments.h"
#include "testmode/tcl_menu.h"
#include "testmode/tcl_network_assignments.h"

namespace {

int64_t g_ClockUsec = 0;
int64_t FuzzClock() { return g_ClockUsec; }

// Reads every character it is handed, so that a text without its end shows.
class ReadingDraw : public TCL_DRAW {
public:
    void DrawString(int32_t, int32_t, uint32_t, const char* text) override { Read(text); }
    void DrawText(TCL_POINT, const char* text, uint32_t, int32_t, int32_t) override { Read(text); }
    void DrawTextBox(TCL_POINT, const char* text, uint32_t) override { Read(text); }
    int32_t GetTextWidth(const char* text) override { return static_cast<int32_t>(Read(text)); }

private:
    static size_t Read(const char* text) { return text ? std::strlen(text) : 0; }
};

void InRange(int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high) std::abort();
}

void ReadSettings() {
    InRange(CBackupMgr::GetVersusDifficulty(), 0, 4);
    InRange(CBackupMgr::GetStoryDifficulty(), 0, 4);
    InRange(CBackupMgr::GetAdvertiseSound(), 0, 4);
    InRange(CBackupMgr::GetOperationMode(), 0, 1);
    InRange(CBackupMgr::GetCommunication(), 0, 1);
    InRange(CBackupMgr::GetCabinetId(), 0, 1);
    CBackupMgr::GetMatchCount();
    CBackupMgr::GetInitialMissionPoint();
    CBackupMgr::GetMaxMissionPoint();
    GameLevelStartFixed();
    GameLevelStartDynamic();
    InRange(GameLevelGet(), 0, 15);
    GameLevelAdd(100);
    GameLevelAdd(-100);
    GameState::SetMissionPoint(CBackupMgr::GetInitialMissionPoint());
    GameState::AddMissionPoint(1);
    GameState::AddMissionPoint(-1);
    GameState::GetMissionPoint();
    GameState::GetMatchCount();
    GameState::IsMatchDecided();
    GameAssign assign;
    CBackupMgr::GetGameAssign(&assign);
    if (!CBackupMgr::IsSameGameAssign(&assign)) std::abort();
    CNetLinkData::ResetShared(0);
}

void ReadStats() {
    BookkeepingInfo info;
    CBackupMgr::GetBookkeeping(&info);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&info);
    for (size_t i = 0; i < sizeof info / 4; ++i) {
        uint32_t days, hours, minutes, seconds;
        SplitSecondsDHMS(&days, &hours, &minutes, &seconds, words[i]);
        if (hours > 23 || minutes > 59 || seconds > 59) std::abort();
        SplitSecondsMS(&minutes, &seconds, words[i]);
        if (seconds > 59) std::abort();
    }
    CBackupMgr::GetPowerOnSeconds();
}

void MapGun(uint16_t rawX, uint16_t rawY) {
    const uint16_t* calibration = CBackupMgr::GetGunAdjust();
    const struct { int32_t width, height; } screens[] = {{640, 480}, {1360, 768}, {1, 1}};
    for (const auto& screen : screens) {
        int16_t x = 0, y = 0;
        GunToScreenSized(&x, &y, rawX, rawY, calibration, screen.width, screen.height);
        uint16_t backX = 0, backY = 0;
        GunFromScreenSized(&backX, &backY, x, y, calibration, screen.width, screen.height);
        GunFromScreenSized(&backX, &backY, rawX - 32768, rawY - 32768, calibration, screen.width, screen.height);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setUp = [] {
        KoDebugSetOutput(0);
        KoClockSetSource(FuzzClock);
        AppSetSystemUsed(0);
        return true;
    }();
    (void)setUp;
    g_ClockUsec = 5'000'000'000;
    KoTimerInit0();
    if (!CBackupMgr::Get()) {
        CBackupMgr::Create(640, 480);
        CBackupMgr::Load();
    }
    CBackupMgr::ClearStats();
    CBackupMgr::ClearPlayFlags();
    uint8_t records[sizeof(BackupSettings) + BACKUP_STATS_SIZE] = {};
    const size_t head = size < sizeof records ? size : sizeof records;
    if (head) std::memcpy(records, data, head);
    std::memcpy(CBackupMgr::GetSettings(), records, sizeof(BackupSettings));
    std::memcpy(CBackupMgr::GetStats(), records + sizeof(BackupSettings), BACKUP_STATS_SIZE);
    CNetLinkData::Create();
    GameLevelInit();

    ReadSettings();
    ReadStats();
    ReadingDraw draw;
    TCL_TEST test;
    TCL_GAMEASG_MENU game;
    TCL_NETWORK_MENU network;
    TCL_BOOKKEEPING_MENU book;
    TCL_MENU* pages[] = {&game, &network, &book};
    for (size_t at = head; at + 2 <= size; at += 2) {
        const uint8_t step = data[at], argument = data[at + 1];
        switch (step % 9) {
            case 0:
                CBackupMgr::BeginPlay(argument & 1 ? BACKUP_PLAY_VERSUS : BACKUP_PLAY_STORY);
                break;
            case 1:  // up to about 2 hours
                g_ClockUsec += int64_t{argument} * argument * argument * 4000;
                break;
            case 2:
                CBackupMgr::EndPlay();
                break;
            case 3:
                CBackupMgr::CountContinue();
                break;
            case 4:
                CBackupMgr::ClearPlayFlags();
                break;
            case 5:
                CBackupMgr::ResetPlayClock();
                break;
            case 6:
                if (test.GetDepth() == 0) test.Push(pages[argument % 3]);
                break;
            case 7:
                test.Tick(argument & 0x3F);
                test.Draw({0, 0});
                break;
            default:
                MapGun(static_cast<uint16_t>(argument * 257), static_cast<uint16_t>((argument ^ 0x5A) * 251));
                break;
        }
        ReadStats();
    }
    // The pages may have changed the settings: read them again.
    ReadSettings();
    while (test.GetDepth() > 0) test.Pop();
    CNetLinkData::Destroy();
    GameLevelExit();
    return 0;
}
