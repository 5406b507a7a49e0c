#include "game/machine/backup_mgr.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/board_io.h"
#include "game/machine/credit_mgr.h"
#include "game/machine/gun_map.h"
#include "game/machine/system_io.h"
#include "game/screens/ranking_block.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_launch.h"

namespace {

enum RecordIndex { SETTINGS = 0, STATS = 1, RANKING = 2, RECORD_COUNT = 3 };

const char* const kRecordNames[RECORD_COUNT] = {"settings", "statistics", "ranking"};

constexpr uint64_t kStatsWritePeriod = 2000;  // ms
constexpr uint64_t kHistogramStep = 30000;    // ms
constexpr uint64_t kNoPlay = ~uint64_t{0};

constexpr AmBackupRecord MakeRecord(const AmBackupDevice* device, uint32_t address, uint32_t size) {
    return AmBackupRecord{device, address, size, 1, 1, {'T', 'Q', 'X', 'Z', 0, 0, 0, 0}};
}

const AmBackupRecord kRecords[RECORD_COUNT][2] = {
    {MakeRecord(&amBackupEepromDevice, BACKUP_SETTINGS_ADDRESS, sizeof(BackupSettings)),
     MakeRecord(&amBackupEepromDevice, BACKUP_SETTINGS_MIRROR, sizeof(BackupSettings))},
    {MakeRecord(&amBackupSramDevice, BACKUP_STATS_ADDRESS, BACKUP_STATS_SIZE),
     MakeRecord(&amBackupSramDevice, BACKUP_STATS_MIRROR, BACKUP_STATS_SIZE)},
    {MakeRecord(&amBackupSramDevice, BACKUP_RANKING_ADDRESS, BACKUP_RANKING_SIZE),
     MakeRecord(&amBackupSramDevice, BACKUP_RANKING_MIRROR, BACKUP_RANKING_SIZE)},
};

// The in-memory images, in static storage so that they outlive the instance.
// The SRAM copies need 4-byte aligned buffers.
alignas(8) BackupSettings g_Settings;
alignas(8) uint8_t g_Stats[BACKUP_STATS_SIZE];
alignas(8) uint8_t g_Ranking[BACKUP_RANKING_SIZE];

void* const kImages[RECORD_COUNT] = {&g_Settings, g_Stats, g_Ranking};

CBackupMgr* g_Mgr = nullptr;

// The game's coin configuration at a reset; bytes 0 to 2 are then forced.
constexpr AmCreditConfig kGameCoinConfig = {9, 9, 1, 0, 0, 0, 1, 0, {1, 1}, 0, 1, {1, 1, 2, 1, 1, 1, 1, 1}, {}};

// The three regions share one default image of each record.
BackupSettings DefaultSettings() {
    BackupSettings s{};
    s.region = 0xFF;
    s.communication = 0;
    s.cabinetId = 0;
    s.versusDifficulty = 2;
    s.storyDifficulty = 2;
    s.matchCount = 2;
    s.initialMissionPoint = 2;
    s.maxMissionPoint = 3;
    s.advertiseSound = 1;
    s.operationMode = 0;
    for (int i = 0; i < GUN_CAL_COUNT; ++i) s.gunAdjust[i] = kGunCalibrationDefault[i];
    return s;
}

const BackupSettings kDefaultSettings = DefaultSettings();

// ---- little-endian fields of the statistics image

uint32_t Load32(uint32_t offset) {
    const uint8_t* p = g_Stats + offset;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void Store32(uint32_t offset, uint32_t value) {
    uint8_t* p = g_Stats + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Load64(uint32_t offset) { return Load32(offset) | static_cast<uint64_t>(Load32(offset + 4)) << 32; }

void Store64(uint32_t offset, uint64_t value) {
    Store32(offset, static_cast<uint32_t>(value));
    Store32(offset + 4, static_cast<uint32_t>(value >> 32));
}

void Add32(uint32_t offset, uint32_t value) { Store32(offset, Load32(offset) + value); }
void Add64(uint32_t offset, uint64_t value) { Store64(offset, Load64(offset) + value); }

// Field of a group of three: 0 all modes, 1 versus, 2 story.
uint32_t Field32(uint32_t base, int kind) { return base + 4 * kind; }
uint32_t Field64(uint32_t base, int kind) { return base + 8 * kind; }

// Kind of a play mode, or -1 for none.
int ModeKind(int32_t mode) {
    if (mode == BACKUP_PLAY_VERSUS) return 1;
    if (mode == BACKUP_PLAY_STORY) return 2;
    return -1;
}

void DefaultStats() {
    std::memset(g_Stats, 0, sizeof g_Stats);
    for (int kind = 0; kind < 3; ++kind) Store64(Field64(BACKUP_STATS_SHORTEST, kind), kNoPlay);
}

void DefaultRanking() { RankingWriteDefaultImage(g_Ranking); }

void DefaultRecord(int index) {
    if (index == SETTINGS) {
        g_Settings = kDefaultSettings;
    } else if (index == STATS) {
        DefaultStats();
    } else {
        DefaultRanking();
    }
}

uint64_t NowMsec() {
    const int64_t ticks = KoTimerGetElapsed();
    return ticks > 0 ? KoTimerTicksToMsec(static_cast<uint64_t>(ticks)) : 0;
}

// Milliseconds from a mark to now; 0 for a mark ahead of now (the clock was
// set back), which would otherwise count as an endless play.
uint64_t MsecSince(uint64_t mark, uint64_t now) { return now > mark ? now - mark : 0; }

// The board devices, the backup module among them, have been started.
bool BackupStarted() {
    if (!AppIsSystemUsed() || BoardIoGetStartState() != BOARD_IO_STATE_DEVICES) return false;
    const BoardIoState* state = BoardIoGetState();
    return state->backupResult >= 0;
}

// A read that found the copies (both bad, or another owner's) as opposed to
// one the device failed to deliver.
bool IsContentError(int result) { return result == AM_BACKUP_ERROR_CRC || result == AM_BACKUP_ERROR_ID; }

uint8_t RegionMaxCredit(int32_t region) { return region == 0 ? 9 : 24; }

// Forces the game's rules onto a coin configuration, restarts the credit
// module with it and the given slots and bookkeeping, and sets the slot
// assignment. 0, or -2 when the module refused the configuration (it then
// runs with its own defaults).
int RestartCredit(AmCreditConfig* config, const AmCreditPlayer* slots, const AmCreditBookkeeping* bookkeeping) {
    config->maxCredit = RegionMaxCredit(CBackupMgr::GetRegion());
    config->slotCount = 1;
    config->serviceLimit = 9;
    const int result = amCreditInit(config, slots, bookkeeping);
    amCreditSetIoAssign(0x20, 0);
    amCreditIsChanged(0);
    return result;
}

void WriteCoinRecord(BoardIoState* state) {
    amBackupRecordWriteDup(&state->coinRecord, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]);
}

// The coin settings to the game's defaults; credits and bookkeeping survive.
void ResetCoinConfig() {
    BoardIoState* state = BoardIoGetState();
    AmCreditConfig& config = state->coinRecord.config;
    config = kGameCoinConfig;
    // The module holds the newest credits; the board state catches up each frame.
    amCreditGetPlayerData(state->creditRecord.slots);
    amCreditGetBookkeeping(&state->creditRecord.bookkeeping);
    RestartCredit(&config, state->creditRecord.slots, &state->creditRecord.bookkeeping);
    amCreditGetConfig(&config);
    WriteCoinRecord(state);
}

void ResetRecord(int index) {
    DefaultRecord(index);
    if (index == SETTINGS) g_Settings.region = static_cast<uint8_t>(CBackupMgr::GetRegion());
    amBackupRecordWriteDup(kImages[index], kRecords[index]);
}

// A kill between the two halves of a mirrored write (mirror first, then
// primary) leaves two valid copies that differ. The primary was used, so
// the mirror is brought in line with it; otherwise the next torn write
// could leave only the older of two different values behind.
void AlignMirror(int index) {
    const AmBackupRecord& mirror = kRecords[index][1];
    alignas(8) uint8_t copy[BACKUP_RANKING_SIZE];
    static_assert(sizeof copy >= sizeof(BackupSettings) && sizeof copy >= BACKUP_STATS_SIZE);
    if (amBackupRecordRead(&mirror, copy) != 0) return;  // a bad mirror is repaired by the next write
    if (std::memcmp(copy, kImages[index], mirror.size) == 0) return;
    std::memcpy(copy, kImages[index], mirror.size);
    const int written = amBackupRecordWrite(copy, &mirror);
    if (written == 0) {
        KoPrintWarning(
            "CBackupMgr::Load: the %s record's mirror differed from its primary; it now holds the primary.\n",
            kRecordNames[index]);
    } else {
        KoPrintWarning(
            "CBackupMgr::Load: the %s record's mirror differs from its primary and cannot be written (%d).\n",
            kRecordNames[index], written);
    }
}

// Settings bytes the checked getters answer with a default: named once
// and replaced by what the game uses, so that the pages show it and the
// record can be written back. 1 when one was.
bool RepairSettings() {
    BackupSettings& s = g_Settings;
    struct Field {
        const char* name;
        uint8_t* stored;
        int32_t used;
    };
    // Every value is taken before any byte changes: the initial mission
    // point's depends on the maximum as stored.
    const Field fields[] = {
        {"VERSUS DIFFICULTY", &s.versusDifficulty, CBackupMgr::GetVersusDifficulty()},
        {"STORY DIFFICULTY", &s.storyDifficulty, CBackupMgr::GetStoryDifficulty()},
        {"MATCH COUNT", &s.matchCount, CBackupMgr::GetMatchCount()},
        {"INITIAL MISSION POINT", &s.initialMissionPoint, CBackupMgr::GetInitialMissionPoint()},
        {"MAX MISSION POINT", &s.maxMissionPoint, CBackupMgr::GetMaxMissionPoint()},
        {"ADVERTISE SOUND", &s.advertiseSound, CBackupMgr::GetAdvertiseSound()},
        {"OPERATION MODE", &s.operationMode, CBackupMgr::GetOperationMode()},
        {"COMMUNICATION", &s.communication, CBackupMgr::GetCommunication()},
        {"CABINET ID", &s.cabinetId, CBackupMgr::GetCabinetId()},
    };
    char text[512] = "";
    size_t length = 0;
    for (const Field& f : fields) {
        if (*f.stored == f.used) continue;
        if (length < sizeof text) {
            const int n = std::snprintf(text + length, sizeof text - length, "%s%s %d (%d used)", length ? ", " : "",
                                        f.name, *f.stored, f.used);
            if (n > 0) length += static_cast<size_t>(n);
        }
    }
    if (length == 0) return false;
    for (const Field& f : fields) *f.stored = static_cast<uint8_t>(f.used);
    KoPrintWarning("CBackupMgr::Load: settings out of range: %s.\n", text);
    return true;
}

// A record repaired at the load goes to both copies at once: the next start
// then finds it clean and says nothing.
void WriteRepaired(int index) {
    const int written = amBackupRecordWriteDup(kImages[index], kRecords[index]);
    if (written != 0) {
        KoPrintWarning("CBackupMgr::Load: the repaired %s record cannot be written (%d).\n", kRecordNames[index],
                       written);
    }
}

void HandCostsToCreditMgr(const AmCreditConfig& config) {
    const bool free = config.freePlay != 0;
    CCreditMgr::SetGameCost1(free ? 0 : config.cost[0]);
    CCreditMgr::SetGameCost2(free ? 0 : config.cost[1]);
    CCreditMgr::SetGameCost3(free ? 0 : config.cost[2]);
    CCreditMgr::SetGameCost4(free ? 0 : config.cost[3]);
}

// The board's coin settings follow the game's cost rule: COST8 is the
// difference between the two modes' prices (COST1 versus, COST3 story).
void SyncCoinCosts() {
    BoardIoState* state = BoardIoGetState();
    if (state->creditResult < 0) return;
    AmCreditConfig& config = state->coinRecord.config;
    amCreditGetConfig(&config);
    const int d = config.cost[2] > config.cost[0] ? config.cost[2] - config.cost[0] : config.cost[0] - config.cost[2];
    if (d > 0 && config.cost[7] != d) {
        config.cost[7] = static_cast<uint8_t>(d);
        AmCreditPlayer slots[AM_CREDIT_SLOT_MAX] = {};
        AmCreditBookkeeping bookkeeping{};
        amCreditGetPlayerData(slots);
        amCreditGetBookkeeping(&bookkeeping);
        if (RestartCredit(&config, slots, &bookkeeping) == 0) {
            WriteCoinRecord(state);
        } else {
            // Only the coin settings are at fault; the game's records stay.
            KoPrintWarning("CBackupMgr::Load: coin settings refused; the game's coin settings are restored.\n");
            ResetCoinConfig();
        }
    }
    HandCostsToCreditMgr(state->coinRecord.config);
}

int32_t Checked(uint8_t value, uint8_t limit, uint8_t fallback) { return value < limit ? value : fallback; }

}  // namespace

// ---------------------------------------------------------------- creation and persistence

void CBackupMgr::Create(int32_t width, int32_t height) {
    if (!g_Mgr) g_Mgr = new CBackupMgr;
    *g_Mgr = CBackupMgr{};
    g_Mgr->m_ScreenWidth = width;
    g_Mgr->m_ScreenHeight = height;

    static const float kRatios[] = {1.25f, 4.0f / 3.0f, 5.0f / 3.0f, 1024.0f / 600.0f, 1360.0f / 768.0f, 16.0f / 9.0f};
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    g_Mgr->m_ScreenType = -1;
    for (int type = 0; type < static_cast<int>(sizeof kRatios / sizeof kRatios[0]); ++type) {
        const float difference = ratio - kRatios[type];
        if (difference < 1e-10f && difference > -1e-10f) {
            g_Mgr->m_ScreenType = type;
            break;
        }
    }
}

void CBackupMgr::Destroy() {
    delete g_Mgr;
    g_Mgr = nullptr;
}

CBackupMgr* CBackupMgr::Get() { return g_Mgr; }

void CBackupMgr::Load() {
    CBackupMgr* m = g_Mgr;
    if (!m) return;
    m->m_Loaded = 0;
    m->m_Ready = 0;
    for (int& writable : m->m_Writable) writable = 0;

    if (!AppIsSystemUsed() || !BackupStarted()) {
        if (AppIsSystemUsed()) {
            KoPrintWarning("CBackupMgr::Load: the backup module is not started; defaults are kept in memory.\n");
        }
        for (int i = 0; i < RECORD_COUNT; ++i) DefaultRecord(i);
    } else {
        int results[RECORD_COUNT];
        results[SETTINGS] = amBackupRecordReadDupStrict(kRecords[SETTINGS], &g_Settings);
        results[STATS] = amBackupRecordReadDup(kRecords[STATS], g_Stats);
        results[RANKING] = amBackupRecordReadDup(kRecords[RANKING], g_Ranking);

        // Settings made for another region: everything goes back to that
        // region's defaults, as if each record had been found invalid.
        if (results[SETTINGS] == 0 && g_Settings.region != GetRegion()) {
            for (int& result : results) {
                if (result == 0) result = AM_BACKUP_ERROR_ID;
            }
        }

        for (int i = 0; i < RECORD_COUNT; ++i) {
            if (results[i] == 0) {
                m->m_Writable[i] = 1;
                AlignMirror(i);
            } else if (IsContentError(results[i])) {
                ResetRecord(i);
                m->m_Writable[i] = 1;
            } else {
                // The device did not answer: what it holds is unknown and stays.
                KoPrintWarning("CBackupMgr::Load: %s record unreadable (%d); defaults kept in memory.\n",
                               kRecordNames[i], results[i]);
                DefaultRecord(i);
            }
        }
        if (IsContentError(results[SETTINGS])) ResetCoinConfig();

        SyncCoinCosts();

        m->m_OperatingBase = NowMsec() - Load64(BACKUP_STATS_OPERATING_TIME);
        m->m_Loaded = 1;
        m->m_FreezeMark = 0;
        m->m_Frozen = 0;
    }
    m->m_Ready = 1;
    // Only records read from the device can need a repair; defaults never do.
    if (RepairSettings() && m->m_Writable[SETTINGS]) WriteRepaired(SETTINGS);
    if (RankingRepairImage(g_Ranking) > 0 && m->m_Writable[RANKING]) WriteRepaired(RANKING);
    m->m_LastStatsWrite = NowMsec();
}

void CBackupMgr::Save() {
    CBackupMgr* m = g_Mgr;
    if (!m || !m->m_Loaded || !BackupStarted()) return;
    const uint64_t now = NowMsec();
    Store64(BACKUP_STATS_OPERATING_TIME, m->m_FreezeMark != 0 ? m->m_Frozen : now - m->m_OperatingBase);

    if (now - m->m_LastStatsWrite > kStatsWritePeriod || m->m_SaveStats) {
        m->m_SaveStats = 0;
        if (m->m_Writable[STATS]) amBackupRecordWriteDup(g_Stats, kRecords[STATS]);
        m->m_LastStatsWrite = now;
    }
    if (m->m_SaveSettings) {
        m->m_SaveSettings = 0;
        if (m->m_Writable[SETTINGS]) amBackupRecordWriteDup(&g_Settings, kRecords[SETTINGS]);
    }
    if (m->m_SaveRanking) {
        m->m_SaveRanking = 0;
        if (m->m_Writable[RANKING]) amBackupRecordWriteDup(g_Ranking, kRecords[RANKING]);
    }
}

void CBackupMgr::ResetToDefaults() {
    CBackupMgr* m = g_Mgr;
    if (!m || !m->m_Loaded || !BackupStarted()) return;
    for (int i = 0; i < RECORD_COUNT; ++i) {
        ResetRecord(i);
        m->m_Writable[i] = 1;
    }
    ResetCoinConfig();
}

void CBackupMgr::RequestSaveSettings() {
    if (g_Mgr) g_Mgr->m_SaveSettings = 1;
}

void CBackupMgr::RequestSaveStats() {
    if (g_Mgr) g_Mgr->m_SaveStats = 1;
}

void CBackupMgr::RequestSaveRanking() {
    if (g_Mgr) g_Mgr->m_SaveRanking = 1;
}

int CBackupMgr::IsLoaded() { return g_Mgr ? g_Mgr->m_Ready : 0; }

// ---------------------------------------------------------------- settings

static bool IsReady() { return CBackupMgr::IsLoaded() != 0; }

int32_t CBackupMgr::GetVersusDifficulty() {
    return Checked(g_Settings.versusDifficulty, 5, kDefaultSettings.versusDifficulty);
}

int32_t CBackupMgr::GetStoryDifficulty() {
    return Checked(g_Settings.storyDifficulty, 5, kDefaultSettings.storyDifficulty);
}

// The operator pages offer 1 to 4 matches and 1 to 6 mission points, the
// initial never above the maximum. A record whose CRC holds can still carry
// other bytes (a match count of 0 would decide no match; a maximum of 0 no
// clear): they are answered with the default as the other checked getters
// do.
int32_t CBackupMgr::GetMatchCount() {
    const uint8_t count = g_Settings.matchCount;
    return count >= 1 && count <= 4 ? count : kDefaultSettings.matchCount;
}

// A point of the offered range above the maximum is lowered to it, as the
// GAME ASSIGNMENTS page does on entry.
int32_t CBackupMgr::GetInitialMissionPoint() {
    const int32_t maximum = GetMaxMissionPoint();
    const uint8_t point = g_Settings.initialMissionPoint;
    if (point < 1 || point > 6) {
        return kDefaultSettings.initialMissionPoint < maximum ? kDefaultSettings.initialMissionPoint : maximum;
    }
    return point < maximum ? point : maximum;
}

int32_t CBackupMgr::GetMaxMissionPoint() {
    const uint8_t point = g_Settings.maxMissionPoint;
    return point >= 1 && point <= 6 ? point : kDefaultSettings.maxMissionPoint;
}

int32_t CBackupMgr::GetAdvertiseSound() {
    if (!IsReady()) return 1;
    return Checked(g_Settings.advertiseSound, 5, kDefaultSettings.advertiseSound);
}

int32_t CBackupMgr::GetOperationMode() {
    if (!IsReady()) return 0;
    return Checked(g_Settings.operationMode, 2, kDefaultSettings.operationMode);
}

int32_t CBackupMgr::GetCommunication() {
    if (!IsReady()) return -1;
    return Checked(g_Settings.communication, 2, kDefaultSettings.communication);
}

int32_t CBackupMgr::GetCabinetId() {
    if (!IsReady()) return -1;
    return Checked(g_Settings.cabinetId, 2, kDefaultSettings.cabinetId);
}

uint16_t* CBackupMgr::GetGunAdjust() { return g_Settings.gunAdjust; }

int32_t CBackupMgr::GetRegion() {
    if (!AppIsSystemUsed()) return 1;
    const uint8_t region = CSystemIo::GetBoardState(1)->boardRecord.region;
    return region == 1 || region == 2 ? region : 0;
}

int CBackupMgr::IsOverseas() { return GetRegion() != 0 ? 1 : 0; }

void CBackupMgr::GetScreenSize(int32_t* width, int32_t* height) {
    if (width) *width = g_Mgr ? g_Mgr->m_ScreenWidth : 0;
    if (height) *height = g_Mgr ? g_Mgr->m_ScreenHeight : 0;
}

int32_t CBackupMgr::GetScreenType() {
    if (!g_Mgr) return -1;
    const int32_t type = g_Mgr->m_ScreenType;
    return type >= 0 && type <= 5 ? type : -1;
}

int CBackupMgr::IsVgaLayout() { return GetScreenType() != 2 ? 1 : 0; }

BackupSettings* CBackupMgr::GetSettings() { return &g_Settings; }
uint8_t* CBackupMgr::GetStats() { return g_Stats; }
uint8_t* CBackupMgr::GetRanking() { return g_Ranking; }

void CBackupMgr::GetGameAssign(GameAssign* block) {
    if (block) std::memcpy(block, &g_Settings.versusDifficulty, sizeof *block);
}

void CBackupMgr::SetGameAssign(const GameAssign* block) {
    if (!block) return;
    std::memcpy(&g_Settings.versusDifficulty, block, sizeof *block);
    RequestSaveSettings();
}

int CBackupMgr::IsSameGameAssign(const GameAssign* block) {
    return block && std::memcmp(block, &g_Settings.versusDifficulty, sizeof *block) == 0 ? 1 : 0;
}

uint32_t CBackupMgr::GetPowerOnSeconds() {
    if (!g_Mgr) return 0;
    return static_cast<uint32_t>(MsecSince(g_Mgr->m_GameClock, NowMsec()) / 1000);
}

// ---------------------------------------------------------------- play accounting

void CBackupMgr::ResetPlayClock() {
    if (!g_Mgr) return;
    g_Mgr->m_PlayStart = g_Mgr->m_GameClock = NowMsec();
}

void CBackupMgr::BeginPlay(int32_t mode) {
    if (!g_Mgr) return;
    g_Mgr->m_PlayMode = mode;
    g_Mgr->m_CountPlay = 1;
}

void CBackupMgr::EndPlay() {
    CBackupMgr* m = g_Mgr;
    if (!m) return;
    const uint64_t now = NowMsec();
    const uint64_t diff = MsecSince(m->m_PlayStart, now);
    m->m_PlayStart = now;
    const int kind = ModeKind(m->m_PlayMode);

    // Counts of all modes, then of the play's mode.
    auto count = [kind](uint32_t base) {
        Add32(Field32(base, 0), 1);
        if (kind > 0) Add32(Field32(base, kind), 1);
    };
    if (m->m_CountPlay) {
        m->m_CountPlay = 0;
        count(BACKUP_STATS_PLAYS);
    }
    if (m->m_CountContinuedGame) {
        m->m_CountContinuedGame = 0;
        count(BACKUP_STATS_CONTINUED_GAMES);
    }
    if (m->m_CountContinue) {
        m->m_CountContinue = 0;
        count(BACKUP_STATS_CONTINUES);
    }

    auto time = [diff](int k) {
        Add64(Field64(BACKUP_STATS_PLAY_TIME, k), diff);
        if (diff > Load64(Field64(BACKUP_STATS_LONGEST, k))) Store64(Field64(BACKUP_STATS_LONGEST, k), diff);
        if (diff < Load64(Field64(BACKUP_STATS_SHORTEST, k))) Store64(Field64(BACKUP_STATS_SHORTEST, k), diff);
    };
    time(0);
    if (kind > 0) {
        time(kind);
        const uint64_t bucket = diff / kHistogramStep < 20 ? diff / kHistogramStep : 20;
        const uint32_t histogram = kind == 1 ? BACKUP_STATS_HISTOGRAM_VERSUS : BACKUP_STATS_HISTOGRAM_STORY;
        Add32(histogram + 4 * static_cast<uint32_t>(bucket), 1);
    }
    RequestSaveStats();
}

void CBackupMgr::CountContinue() {
    CBackupMgr* m = g_Mgr;
    if (!m) return;
    if (!m->m_GameBegun) {
        m->m_GameBegun = 1;
        m->m_CountContinuedGame = 1;
    }
    m->m_CountPlay = 1;
    m->m_CountContinue = 1;
    const uint64_t now = NowMsec();
    const uint64_t diff = MsecSince(m->m_PlayStart, now);
    Add64(Field64(BACKUP_STATS_PLAY_TIME, 0), diff);
    const int kind = ModeKind(m->m_PlayMode);
    if (kind > 0) Add64(Field64(BACKUP_STATS_PLAY_TIME, kind), diff);
    m->m_PlayStart = now;
}

void CBackupMgr::ClearPlayFlags() {
    CBackupMgr* m = g_Mgr;
    if (!m) return;
    m->m_GameBegun = 0;
    m->m_CountPlay = 0;
    m->m_CountContinuedGame = 0;
    m->m_CountContinue = 0;
}

void CBackupMgr::GetBookkeeping(BookkeepingInfo* info) {
    if (!info) return;
    auto seconds = [](uint64_t msec) { return static_cast<uint32_t>(msec / 1000); };
    for (int k = 0; k < 3; ++k) {
        const uint32_t plays = Load32(Field32(BACKUP_STATS_PLAYS, k));
        const uint64_t playTime = Load64(Field64(BACKUP_STATS_PLAY_TIME, k));
        const uint64_t shortest = Load64(Field64(BACKUP_STATS_SHORTEST, k));
        info->plays[k] = plays;
        info->reserved[k] = Load32(Field32(BACKUP_STATS_RESERVED, k));
        info->continues[k] = Load32(Field32(BACKUP_STATS_CONTINUES, k));
        info->playTime[k] = seconds(playTime);
        info->averagePlayTime[k] = plays != 0 ? seconds(playTime / plays) : 0;
        info->longestPlay[k] = seconds(Load64(Field64(BACKUP_STATS_LONGEST, k)));
        info->shortestPlay[k] = shortest == kNoPlay ? 0 : seconds(shortest);
    }
    info->operatingTime = seconds(Load64(BACKUP_STATS_OPERATING_TIME));
    for (int i = 0; i < BACKUP_HISTOGRAM_BUCKETS; ++i) {
        info->histogramVersus[i] = Load32(BACKUP_STATS_HISTOGRAM_VERSUS + 4 * i);
        info->histogramStory[i] = Load32(BACKUP_STATS_HISTOGRAM_STORY + 4 * i);
    }
}

void CBackupMgr::ClearStats() {
    CBackupMgr* m = g_Mgr;
    if (!m) return;
    DefaultStats();
    DefaultRanking();
    const uint64_t now = NowMsec();
    m->m_OperatingBase = now;
    m->m_Frozen = now - m->m_OperatingBase;
    // A mark of 0 would mean "not frozen".
    m->m_FreezeMark = now != 0 ? now : 1;
    RequestSaveStats();
    RequestSaveRanking();
}

void CBackupMgr::CountTrigger() {
    if (g_Mgr) ++g_Mgr->m_InputCounters[0];
}

void CBackupMgr::CountGunKnock() {
    if (g_Mgr) ++g_Mgr->m_InputCounters[1];
}

void CBackupMgr::CountPedalLeft() {
    if (g_Mgr) ++g_Mgr->m_InputCounters[2];
}

void CBackupMgr::CountPedalRight() {
    if (g_Mgr) ++g_Mgr->m_InputCounters[3];
}

// ---------------------------------------------------------------- helpers of the pages

void SplitSecondsDHMS(uint32_t* days, uint32_t* hours, uint32_t* minutes, uint32_t* seconds, uint32_t total) {
    if (days) *days = total / 86400;
    if (hours) *hours = total % 86400 / 3600;
    if (minutes) *minutes = total % 3600 / 60;
    if (seconds) *seconds = total % 60;
}

void SplitSecondsMS(uint32_t* minutes, uint32_t* seconds, uint32_t total) {
    if (minutes) *minutes = total / 60;
    if (seconds) *seconds = total % 60;
}

void AppRequestExit() { AppOnSignal(SIGTERM); }
