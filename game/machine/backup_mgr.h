#pragma once

#include <cstdint>

// The game's backup manager: its own three mirrored records in backup memory
// (operator settings on the EEPROM, play statistics and rankings on the SRAM,
// each with a CRC and the identifier "TQXZ"), the settings getters the whole
// game reads, the play accounting behind the BOOKKEEPING pages and the screen
// size the game runs at. One instance; every entry point is static and works
// on it. Main thread only.
//
// Memory map: settings EEPROM 0x1000 (mirror 0x1080), 36 bytes; statistics
// SRAM 0xC000 (mirror 0xC400), 308 bytes; ranking SRAM 0xC800 (mirror
// 0xCB00), 572 bytes.
//
// Records are held in static images that outlive the instance. Only records
// read from the device (repaired or not), or reset because both copies were
// read and found invalid (or made for another region), are ever written
// back: a record the device failed to deliver keeps its defaults in memory
// for the run.

inline constexpr char BACKUP_RECORD_ID[] = "TQXZ";

inline constexpr uint32_t BACKUP_SETTINGS_ADDRESS = 0x1000;
inline constexpr uint32_t BACKUP_SETTINGS_MIRROR = 0x1080;
inline constexpr uint32_t BACKUP_STATS_ADDRESS = 0xC000;
inline constexpr uint32_t BACKUP_STATS_MIRROR = 0xC400;
inline constexpr uint32_t BACKUP_RANKING_ADDRESS = 0xC800;
inline constexpr uint32_t BACKUP_RANKING_MIRROR = 0xCB00;

inline constexpr uint32_t BACKUP_STATS_SIZE = 308;
inline constexpr uint32_t BACKUP_RANKING_SIZE = 572;

// Operator settings record, 36 bytes.
struct BackupSettings {
    uint32_t crc;
    char id[8];
    uint8_t region;               // region the record was made for: 0 JP, 1 US, 2 EX
    uint8_t communication;        // COMMUNICATION: 0 STAND-ALONE, 1 NETWORK
    uint8_t cabinetId;            // CABINET ID minus 1: 0 or 1
    uint8_t versusDifficulty;     // 0 VERY EASY to 4 VERY HARD
    uint8_t storyDifficulty;      // the same
    uint8_t matchCount;           // 1 to 4
    uint8_t initialMissionPoint;  // 1 to 6, never above the maximum
    uint8_t maxMissionPoint;      // 1 to 6
    uint8_t advertiseSound;       // 0 OFF, 1 NORMAL, 2 3/4, 3 1/2, 4 1/4
    uint8_t operationMode;        // 0 NORMAL, 1 EVENT
    uint16_t gunAdjust[6];        // raw gun values: top, left, centre X, centre Y, right, bottom
    uint16_t reserved;
};
static_assert(sizeof(BackupSettings) == 36);

// Settings bytes 15 to 21, the block the cabinet link copies between cabinets.
struct GameAssign {
    uint8_t versusDifficulty;
    uint8_t storyDifficulty;
    uint8_t matchCount;
    uint8_t initialMissionPoint;
    uint8_t maxMissionPoint;
    uint8_t advertiseSound;
    uint8_t operationMode;
};
static_assert(sizeof(GameAssign) == 7);

// Play statistics record: byte offsets of its fields (u32 counts and u64
// millisecond times, little-endian, 64-bit values as two words low first).
// Each group of three is all modes, versus, story.
enum BackupStatsOffset : uint32_t {
    BACKUP_STATS_OPERATING_TIME = 12,     // u64: running time over all power cycles
    BACKUP_STATS_PLAYS = 20,              // u32 x 3
    BACKUP_STATS_PLAY_TIME = 32,          // u64 x 3
    BACKUP_STATS_RESERVED = 56,           // u32 x 3, zero
    BACKUP_STATS_CONTINUED_GAMES = 68,    // u32 x 3: games that had a continue
    BACKUP_STATS_CONTINUES = 80,          // u32 x 3
    BACKUP_STATS_LONGEST = 92,            // u64 x 3
    BACKUP_STATS_SHORTEST = 116,          // u64 x 3, all ones while there was no play
    BACKUP_STATS_HISTOGRAM_VERSUS = 140,  // u32 x 21: plays by length in 30 s steps, the last 600 s and longer
    BACKUP_STATS_HISTOGRAM_STORY = 224,   // the same
};
inline constexpr int BACKUP_HISTOGRAM_BUCKETS = 21;

// The BOOKKEEPING pages' figures; times in whole seconds. Groups of three are
// all modes, versus, story.
struct BookkeepingInfo {
    uint32_t plays[3];
    uint32_t reserved[3];
    uint32_t continues[3];
    uint32_t operatingTime;
    uint32_t playTime[3];
    uint32_t averagePlayTime[3];  // play time / plays, 0 without plays
    uint32_t longestPlay[3];
    uint32_t shortestPlay[3];  // 0 while there was no play
    uint32_t histogramVersus[BACKUP_HISTOGRAM_BUCKETS];
    uint32_t histogramStory[BACKUP_HISTOGRAM_BUCKETS];
};
static_assert(sizeof(BookkeepingInfo) == 64 * 4);

// Play modes of the accounting.
inline constexpr int32_t BACKUP_PLAY_STORY = 0;
inline constexpr int32_t BACKUP_PLAY_VERSUS = 1;

class CBackupMgr {
public:
    // Makes the instance when absent and (re)initialises it: flags clear, play
    // mode -1, screen size stored and its aspect class computed. The records
    // are not touched.
    static void Create(int32_t width, int32_t height);
    // Deletes the instance; nothing is written.
    static void Destroy();
    static CBackupMgr* Get();

    // Power-on load, after the board reports ready. Board not used, or its
    // backup module not started: the defaults in memory, nothing read or
    // written, saving stays off. Otherwise each record is read (a damaged
    // copy repaired from its mirror); records found invalid are reset and
    // written (the settings together with the coin settings), all of them
    // when the settings were made for another region; the coin costs are
    // brought into line and handed to the credit manager. Then ready; then
    // settings bytes out of range and impossible ranking entries read from
    // the device are named once, replaced by what the game uses (the
    // ranking's by the factory entry of their place) and written back to
    // both copies, so the next start finds them clean.
    static void Load();
    // Once per frame at the frame's end, and after the test pages change
    // settings: nothing until loaded; writes the statistics when more than
    // 2000 ms have passed since their last write or a save was requested, the
    // settings and the ranking when requested. Write failures are ignored.
    static void Save();
    // All three records and the coin settings to the region's defaults,
    // written (only while loaded).
    static void ResetToDefaults();
    static void RequestSaveSettings();
    static void RequestSaveStats();
    static void RequestSaveRanking();
    // 1 once the records are available (loaded or defaulted).
    static int IsLoaded();

    // Settings. The checked getters answer the default for a byte out of
    // range; until ready, advertise sound answers 1, operation mode 0,
    // communication and cabinet id -1.
    static int32_t GetVersusDifficulty();
    static int32_t GetStoryDifficulty();
    static int32_t GetMatchCount();
    static int32_t GetInitialMissionPoint();
    static int32_t GetMaxMissionPoint();
    static int32_t GetAdvertiseSound();
    static int32_t GetOperationMode();
    static int32_t GetCommunication();
    static int32_t GetCabinetId();
    // The six calibration values of the settings image.
    static uint16_t* GetGunAdjust();
    // 1 while the board is not used; else the board record's region, 1 and
    // 2 as they are and anything else 0 (JP). Needs no instance.
    static int32_t GetRegion();
    static int IsOverseas();

    static void GetScreenSize(int32_t* width, int32_t* height);
    // Aspect class: 0 5:4, 1 4:3, 2 5:3, 3 1024x600, 4 1360x768, 5 16:9;
    // -1 for any other or without an instance.
    static int32_t GetScreenType();
    // Every layout but the 5:3 one is laid out for 4:3.
    static int IsVgaLayout();

    static BackupSettings* GetSettings();
    static uint8_t* GetStats();    // BACKUP_STATS_SIZE bytes, 4-byte aligned
    static uint8_t* GetRanking();  // BACKUP_RANKING_SIZE bytes, 4-byte aligned

    static void GetGameAssign(GameAssign* block);
    // Copies the block into the settings and requests a settings save.
    static void SetGameAssign(const GameAssign* block);
    static int IsSameGameAssign(const GameAssign* block);

    // Whole seconds since the last ResetPlayClock.
    static uint32_t GetPowerOnSeconds();

    // Play accounting; each credit bought (the start and every continue) is
    // one play with its own time segment. ResetPlayClock at the start of the
    // game flow; BeginPlay when the mode is chosen; EndPlay when a continue is
    // accepted (followed by CountContinue) and at game over; ClearPlayFlags on
    // the return to the attract loop.
    static void ResetPlayClock();
    static void BeginPlay(int32_t mode);
    static void EndPlay();
    static void CountContinue();
    static void ClearPlayFlags();
    static void GetBookkeeping(BookkeepingInfo* info);
    // BACKUP DATA CLEAR: statistics and ranking to their defaults and saved;
    // the stored operating time stays 0 until the next Load. Settings and
    // coin settings are kept.
    static void ClearStats();

    // Input counters, kept in memory only.
    static void CountTrigger();
    static void CountGunKnock();
    static void CountPedalLeft();
    static void CountPedalRight();

private:
    int32_t m_ScreenWidth = 0;
    int32_t m_ScreenHeight = 0;
    int32_t m_ScreenType = -1;
    int m_Loaded = 0;  // read from backup memory: saving is on
    int m_Ready = 0;
    int m_Writable[3] = {};  // per record: may be written back
    int m_SaveSettings = 0;
    int m_SaveStats = 0;
    int m_SaveRanking = 0;
    uint64_t m_OperatingBase = 0;  // clock value at which the stored operating time was zero
    uint64_t m_FreezeMark = 0;     // non-zero: the operating time is held at m_Frozen
    uint64_t m_Frozen = 0;
    uint64_t m_PlayStart = 0;
    uint64_t m_GameClock = 0;
    int m_GameBegun = 0;
    int32_t m_PlayMode = -1;
    int m_CountPlay = 0;
    int m_CountContinuedGame = 0;
    int m_CountContinue = 0;
    int32_t m_InputCounters[4] = {};
    uint64_t m_LastStatsWrite = 0;
};

// Splits a count of seconds for the BOOKKEEPING pages.
void SplitSecondsDHMS(uint32_t* days, uint32_t* hours, uint32_t* minutes, uint32_t* seconds, uint32_t total);
void SplitSecondsMS(uint32_t* minutes, uint32_t* seconds, uint32_t total);

// Asks the application to quit exactly as a termination signal does.
void AppRequestExit();
