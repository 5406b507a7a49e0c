/*
 * Exercises the backup manager against a simulated board, checking both what its getters answer
 * and which bytes end up in the board's EEPROM and SRAM. A typical test boots the board, creates
 * and loads the manager, changes data through it, saves, power-cycles the board and then reads
 * both copies of a record. Time comes from one shared test clock that stands still until a test
 * moves it, so save intervals and play lengths are exact to the millisecond. Other tests plant
 * damaged, out-of-range or half-written records before a load and check what is repaired, reset,
 * printed or left alone. Create must come before Load, and direct edits of the settings or ranking
 * image reach the board only after a save request followed by Save.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_sysdata.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/credit_mgr.h"
#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/screens/ranking_block.h"
#include "tests/support/backup_board.h"
#include "tools/ranking_block_writer.h"
#include "tests/game/machine/board_io_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Test time in microseconds, shared by the whole file. SetUp gives it a fixed start and AdvanceMs
// moves it; nothing else does, so two readings without an AdvanceMs between them are equal.
int64_t g_ClockUsec = 0;
int64_t TestClock() { return g_ClockUsec; }

// The top byte is cast to unsigned before its shift because a byte of 0x80 or more moved up by 24
// does not fit a signed int. The lower three bytes fit in the int they are promoted to.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// The high word is widened to 64 bits first, since shifting a 32-bit value by 32 is undefined.
uint64_t Le64(const uint8_t* p) { return Le32(p) | static_cast<uint64_t>(Le32(p + 4)) << 32; }

// Collects what the framework prints while alive.
struct PrintCapture {
    // Keeps what the two setters return and hands those values back in the destructor, so a test's
    // capture does not outlive its scope. Text left by an earlier capture is dropped, which makes
    // the counts below start from zero.
    PrintCapture() : output(KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK)), callback(KoDebugSetCallback(Capture)) {
        Text().clear();
    }
    ~PrintCapture() {
        KoDebugSetOutput(output);
        KoDebugSetCallback(callback);
    }
    // The callback is a plain function pointer with no context argument, so the text has to live
    // in static storage. Captures therefore share one buffer, and creating a second one while the
    // first is alive would empty it.
    static std::string& Text() {
        static std::string text;
        return text;
    }
    static void Capture(const char* text) { Text() += text; }
    // The search goes on one character after each hit, not after the whole match, so overlapping
    // matches count too. The text is not consumed: counts add up over the reboots made within one
    // capture.
    static size_t CountOf(const std::string& what) {
        size_t count = 0;
        for (size_t at = Text().find(what); at != std::string::npos; at = Text().find(what, at + 1)) ++count;
        return count;
    }
    uint32_t output;
    KoDebugCallback callback;
};

// Adds to the board fixture the test clock, boot and power-cycle steps, raw access to both backup
// memories and shortcuts for storing records. The simulated devices belong to the base class.
// Tests that loop over cases take the board down themselves at the end of a round, because Boot
// and StartGame expect to start one.
class BackupMgrTest : public boardiotest::BoardIoFixture {
protected:
    // The clock source is installed before the timer is initialised, so the timer starts on test
    // time. It starts at 7000 s, a microsecond count too large for 32 bits, and one more second
    // passes before the test body. The four game costs are static and would carry over from an
    // earlier test; at zero, a price seen later must have come from the load.
    void SetUp() override {
        BoardIoFixture::SetUp();
        g_ClockUsec = 7'000'000'000;
        KoClockSetSource(TestClock);
        KoTimerInit0();
        AdvanceMs(1000);
        for (auto set :
             {CCreditMgr::SetGameCost1, CCreditMgr::SetGameCost2, CCreditMgr::SetGameCost3, CCreditMgr::SetGameCost4}) {
            set(0);
        }
    }
    // The manager goes first, while the board and the test clock are still there. The timer is
    // initialised again after the source is removed, so later tests do not inherit a timer based
    // on test time.
    void TearDown() override {
        CBackupMgr::Destroy();
        KoClockSetSource(nullptr);
        KoTimerInit0();
        BoardIoFixture::TearDown();
    }

    // A negative value moves the clock back, which the test of a clock set back relies on.
    static void AdvanceMs(int64_t ms) { g_ClockUsec += ms * 1000; }

    // The game's start: board used and ready, the manager made and loaded.
    void Boot() {
        // The board has to be running before Load, because the load reads and may write the
        // records on it.
        StartGame();
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
    }
    // Power cycle of the board; the backup memory keeps its contents.
    void RestartBoard() {
        // The manager is not destroyed here, so its images in memory stay as they were. Callers
        // choose whether to create it anew, as Reboot does, or to load again into the existing
        // one. The I/O object and the ready flag go before the board they depend on.
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
        StartGame();
    }
    void Reboot() {
        RestartBoard();
        // Create runs again without a Destroy in between. What the getters answer after this comes
        // from the stored records or the defaults, as Load finds them.
        CBackupMgr::Create(1280, 768);
        CBackupMgr::Load();
    }

    // Reads the device's contents directly, not through the manager or the backup library, so a
    // test sees what was really stored. The range must lie inside the image; no bound is checked.
    Bytes Eeprom(uint32_t address, uint32_t size) {
        const Bytes image = m_Eeprom->GetImage();
        return Bytes(image.begin() + address, image.begin() + address + size);
    }
    Bytes Sram(uint32_t address, uint32_t size) {
        const Bytes image = Board().SramImage();
        return Bytes(image.begin() + address, image.begin() + address + size);
    }

    // Stores an image at both copies of a game record with its identifier
    // and a CRC that holds (board running).
    void StoreValidRecord(const AmBackupDevice* device, uint32_t primary, uint32_t mirror, Bytes image) {
        // The descriptor serves the stamping only, which is why it names just the primary address.
        // The image is taken by value, so the identifier and CRC go into a local copy and the
        // caller's bytes stay unstamped; tests that need the stored form read it back from the
        // device.
        const AmBackupRecord record = {device, primary, static_cast<uint32_t>(image.size()),
                                       1,      1,       {'T', 'Q', 'X', 'Z'}};
        ASSERT_EQ(amBackupRecordMakeValid(&record, image.data()), 0);
        for (uint32_t address : {primary, mirror}) {
            // Bytes are put straight into the simulated memory, past the record library. Both
            // copies get the same stamped image, so the load sees a matching pair. A failed
            // assertion here leaves this helper, while the calling test goes on.
            if (device == &amBackupEepromDevice) {
                ASSERT_TRUE(m_Eeprom->SetBytes(address, image.data(), image.size()));
            } else {
                ASSERT_TRUE(Board().PokeSram(address, image));
            }
        }
    }

    // A stored game record: CRC of bytes 4 on, identifier "TQXZ".
    static bool IsValidGameRecord(const Bytes& record) {
        // The identifier fills eight bytes, the four letters and four zeros. With the CRC in
        // front, the payload of a game record starts at byte 12, the offset used throughout these
        // tests.
        static const uint8_t kId[8] = {'T', 'Q', 'X', 'Z', 0, 0, 0, 0};
        return Le32(record.data()) == backuptest::ReferenceCrc(record.data() + 4, record.size() - 4) &&
               std::memcmp(record.data() + 4, kId, 8) == 0;
    }

    // Writes a board record with the region (board running).
    static void SetBoardRegion(uint8_t region) {
        // The record is filled with its initial values before the region is set, so the other
        // fields of the stored board record are replaced too, not kept.
        AmSysDataBoardRecord board;
        amSysDataInitBoardRecord(&board);
        board.region = region;
        ASSERT_EQ(amBackupRecordWriteDup(&board, amSysDataRecordTable[AM_SYSDATA_RECORD_BOARD]), 0);
    }
    // Replaces the stored coin configuration (board running).
    static void StoreCoinConfig(const AmCreditConfig& config) {
        // Fields of the coin record outside the configuration go back to their initial values. To
        // change a single setting, tests read the configuration with StoredCoinConfig, edit it and
        // store it here.
        AmSysDataCoinRecord coin;
        amSysDataInitCoinRecord(&coin);
        coin.config = config;
        ASSERT_EQ(amBackupRecordWriteDup(&coin, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]), 0);
    }
    // Reads the record in backup memory, not the configuration the credit library is using; tests
    // compare the two. EXPECT is used because ASSERT needs a function that returns void. The
    // zeroed record gives a defined starting value if the read fails.
    static AmCreditConfig StoredCoinConfig() {
        AmSysDataCoinRecord coin{};
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &coin), 0);
        return coin.config;
    }

    // Runs one play without a continue, from BeginPlay to the clearing of the flags at game over.
    // Resetting the play clock also restarts the count behind GetPowerOnSeconds. The clock stays
    // advanced afterwards, so any play of more than 2 s also makes the statistics due at the next
    // Save.
    static void Play(int32_t mode, int64_t ms) {
        CBackupMgr::ResetPlayClock();
        CBackupMgr::BeginPlay(mode);
        AdvanceMs(ms);
        CBackupMgr::EndPlay();
        CBackupMgr::ClearPlayFlags();
    }
    // The 0xCC fill makes a field that GetBookkeeping leaves unwritten stand out, since such a
    // field would not compare equal to the zeros many tests expect.
    static BookkeepingInfo Bookkeeping() {
        BookkeepingInfo info;
        std::memset(&info, 0xCC, sizeof info);
        CBackupMgr::GetBookkeeping(&info);
        return info;
    }
};

// ---------------------------------------------------------------- load

TEST_F(BackupMgrTest, FirstBootWritesEveryDefaultRecordAtItsAddress) {
    // The region written to the board and the credit limit the load must force for it: 9 for
    // region 0, 24 for regions 1 and 2.
    struct Case {
        uint8_t region;
        uint8_t maxCredit;
    };
    for (const Case c : {Case{0, 9}, Case{1, 24}, Case{2, 24}}) {
        SCOPED_TRACE(c.region);
        // A fresh board of that region with otherwise blank backup memory.
        StartGame();
        // The region goes into the board's own record before the power cycle, so the load that
        // follows finds it there.
        SetBoardRegion(c.region);
        // Blanks both copies of the settings, statistics and ranking, so neither copy carries a
        // valid identifier and the load has to write defaults. This matters from the second region
        // on, when the memory still holds the records of the round before.
        for (uint32_t address : {0x1000u, 0x1080u}) m_Eeprom->SetBytes(address, Bytes(36, 0xFF).data(), 36);
        for (uint32_t address : {0xC000u, 0xC400u, 0xC800u, 0xCB00u}) Board().PokeSram(address, Bytes(572, 0));
        Reboot();
        ASSERT_EQ(CBackupMgr::IsLoaded(), 1);
        EXPECT_EQ(CBackupMgr::GetRegion(), c.region);

        for (uint32_t address : {0x1000u, 0x1080u}) {
            const Bytes settings = Eeprom(address, 36);
            EXPECT_TRUE(IsValidGameRecord(settings));
            // Payload from byte 12: region, communication, cabinet id, the two difficulties, match
            // count, initial and maximum mission point, advertise sound and operation mode. Then
            // come six 16-bit gun values, low byte first, so 0x00, 0x10 is 0x1000. Two zero bytes
            // fill the record: 10 + 12 + 2 = 24, which with the 12 bytes in front makes 36.
            const Bytes expected = {c.region, 0,    0,    2,    2,    2,    2,    3,    1,    0,    0x00, 0x10,
                                    0x00,     0x10, 0x00, 0x80, 0x00, 0x80, 0x00, 0xF0, 0x00, 0xF0, 0,    0};
            EXPECT_EQ(Bytes(settings.begin() + 12, settings.end()), expected);
        }
        for (uint32_t address : {0xC000u, 0xC400u}) {
            const Bytes stats = Sram(address, BACKUP_STATS_SIZE);
            EXPECT_TRUE(IsValidGameRecord(stats));
            for (uint32_t i = 12; i < BACKUP_STATS_SIZE; ++i) {
                // The shortest play lengths start with all bits set, so the first play is shorter
                // than the stored value and replaces it. GetBookkeeping answers 0 while no play
                // has been counted.
                const bool shortest = i >= BACKUP_STATS_SHORTEST && i < BACKUP_STATS_SHORTEST + 24;
                ASSERT_EQ(stats[i], shortest ? 0xFF : 0) << "byte " << i;
            }
        }
        for (uint32_t address : {0xC800u, 0xCB00u}) {
            const Bytes ranking = Sram(address, BACKUP_RANKING_SIZE);
            EXPECT_TRUE(IsValidGameRecord(ranking));
            // The comparison skips the first 12 bytes, where the stored record has its CRC and
            // identifier.
            const Bytes defaults = ToolRankingBlockBytes(ToolDefaultRankingBlock());
            EXPECT_EQ(Bytes(ranking.begin() + 12, ranking.end()), Bytes(defaults.begin() + 12, defaults.end()));
        }

        // The game's coin settings, forced to the region.
        const AmCreditConfig coin = StoredCoinConfig();
        const Bytes expectedCoin = {c.maxCredit, 9, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 2, 1, 1, 1, 1, 1};
        EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t*>(&coin), reinterpret_cast<const uint8_t*>(&coin) + 20),
                  expectedCoin);
        // The stored record alone is not enough: the credit library must already be running with
        // the same configuration, without waiting for another start.
        AmCreditConfig active;
        amCreditGetConfig(&active);
        EXPECT_EQ(std::memcmp(&active, &coin, sizeof coin), 0);
        EXPECT_EQ(CCreditMgr::GetGameCost1(), 1);
        EXPECT_EQ(CCreditMgr::GetGameCost2(), 1);
        EXPECT_EQ(CCreditMgr::GetGameCost3(), 2);
        EXPECT_EQ(CCreditMgr::GetGameCost4(), 1);

        EXPECT_EQ(CBackupMgr::GetVersusDifficulty(), 2);
        EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);
        EXPECT_EQ(CBackupMgr::GetMaxMissionPoint(), 3);
        EXPECT_EQ(CBackupMgr::GetCommunication(), 0);
        EXPECT_EQ(CBackupMgr::GetCabinetId(), 0);
        EXPECT_EQ(CBackupMgr::GetGunAdjust()[4], 0xF000);
        // Takes the board down by hand because the next round begins with StartGame. The order is
        // that of RestartBoard.
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
    }
}

TEST_F(BackupMgrTest, RecordsSurviveAPowerCycle) {
    Boot();
    // The values differ from the defaults, so a load that fell back to defaults would be noticed.
    // The last one is the operation mode, read back below as 1.
    const GameAssign assign = {4, 3, 1, 1, 6, 0, 1};
    CBackupMgr::SetGameAssign(&assign);
    // This writes into the settings image without a request of its own. It reaches the EEPROM
    // because SetGameAssign has already asked for a save and Save writes the image as it then
    // stands.
    CBackupMgr::GetGunAdjust()[0] = 0x1234;
    Play(BACKUP_PLAY_VERSUS, 45000);
    // Byte 100 is the first name letter of the fifth overall entry: the table starts at 28,
    // entries take 16 bytes and the name sits at +8, so 28 + 4 * 16 + 8 = 100. 0x5A is "Z", a
    // letter the game can store, so the load has no reason to replace the entry.
    CBackupMgr::GetRanking()[100] = 0x5A;
    CBackupMgr::RequestSaveRanking();
    CBackupMgr::Save();

    AdvanceMs(60000);
    Reboot();
    GameAssign loaded;
    CBackupMgr::GetGameAssign(&loaded);
    EXPECT_EQ(std::memcmp(&loaded, &assign, sizeof assign), 0);
    EXPECT_EQ(CBackupMgr::IsSameGameAssign(&assign), 1);
    EXPECT_EQ(CBackupMgr::GetOperationMode(), 1);
    EXPECT_EQ(CBackupMgr::GetGunAdjust()[0], 0x1234);
    EXPECT_EQ(CBackupMgr::GetRanking()[100], 0x5A);
    const BookkeepingInfo info = Bookkeeping();
    EXPECT_EQ(info.plays[1], 1u);
    EXPECT_EQ(info.playTime[1], 45u);
}

TEST_F(BackupMgrTest, RankingInsertIsWrittenAtTheNextSave) {
    Boot();
    // The fields are category, key, name and grade. A key of 65000 earns the second place among
    // the factory times, which is where the bytes are looked for below. The insert asks for the
    // save itself, so no request appears here.
    const RankingRecord record = {2, 65000, {'N', 'E', 'W', ' '}, 0};
    ASSERT_EQ(RankingInsertTotal(&record), 1);
    CBackupMgr::Save();
    for (uint32_t address : {0xC800u, 0xCB00u}) {
        const Bytes ranking = Sram(address, BACKUP_RANKING_SIZE);
        EXPECT_TRUE(IsValidGameRecord(ranking));
        // 28 is the start of the overall table, 16 skips the first entry and 4 skips the category
        // in front of the key. The name follows at +8.
        EXPECT_EQ(Le32(ranking.data() + 28 + 16 + 4), 65000u);
        EXPECT_EQ(std::memcmp(ranking.data() + 28 + 16 + 8, "NEW ", 4), 0);
    }
}

TEST_F(BackupMgrTest, DamagedPrimaryIsRepairedWithoutReset) {
    Boot();
    Play(BACKUP_PLAY_STORY, 10000);
    CBackupMgr::Save();
    // One changed payload byte breaks the primary's CRC while the mirror stays valid. The load has
    // to take the play count from the mirror and write the primary again; a reset would show up as
    // a count of 0.
    Board().PokeSram(0xC000 + 40, {0x77});

    Reboot();
    EXPECT_EQ(Bookkeeping().plays[2], 1u);
    EXPECT_EQ(Sram(0xC000, BACKUP_STATS_SIZE), Sram(0xC400, BACKUP_STATS_SIZE));
    EXPECT_TRUE(IsValidGameRecord(Sram(0xC000, BACKUP_STATS_SIZE)));
}

TEST_F(BackupMgrTest, SettingsOfAnotherRegionResetEverything) {
    Boot();
    const GameAssign assign = {4, 4, 4, 1, 6, 0, 0};
    CBackupMgr::SetGameAssign(&assign);
    Play(BACKUP_PLAY_VERSUS, 5000);
    CBackupMgr::GetRanking()[100] = 0x5A;
    CBackupMgr::RequestSaveRanking();
    CBackupMgr::Save();
    // Only the board record changes. The stored settings stay valid but name the old region, and
    // that mismatch alone must make the load reset settings, statistics, ranking and coin
    // configuration.
    SetBoardRegion(AM_SYSDATA_REGION_US);

    Reboot();
    EXPECT_EQ(CBackupMgr::GetRegion(), 1);
    EXPECT_EQ(CBackupMgr::GetSettings()->region, 1);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);
    EXPECT_EQ(Bookkeeping().plays[0], 0u);
    EXPECT_EQ(CBackupMgr::GetRanking()[100], ToolRankingBlockBytes(ToolDefaultRankingBlock())[100]);
    EXPECT_EQ(Eeprom(0x1000 + 12, 1)[0], 1);
    EXPECT_EQ(StoredCoinConfig().maxCredit, 24);
}

TEST_F(BackupMgrTest, OnlyRecordsWithBothCopiesInvalidAreReset) {
    Boot();
    // An operator's coin settings and game settings, then a play and a ranking.
    AmCreditConfig config = StoredCoinConfig();
    // The fourth price serves as a marker: a coin record set back to the game's defaults would
    // show 1 instead of 5.
    config.cost[3] = 5;
    StoreCoinConfig(config);
    const GameAssign assign = {1, 1, 3, 2, 4, 2, 0};
    CBackupMgr::SetGameAssign(&assign);
    Play(BACKUP_PLAY_STORY, 20000);
    CBackupMgr::GetRanking()[100] = 0x5A;
    CBackupMgr::RequestSaveRanking();
    CBackupMgr::Save();
    Reboot();
    ASSERT_EQ(CCreditMgr::GetGameCost4(), 5);
    // Taken after a first load with the new configuration, so anything that load writes back is
    // already in place. From here on the bytes must not change.
    const Bytes coinBefore = Eeprom(0x100, 64);

    // The statistics lose both copies.
    Board().PokeSram(0xC000 + 20, {0x99});
    // With the same byte damaged in both copies, neither CRC holds and there is nothing to repair
    // from. The reset must stay with the statistics and leave settings, ranking and coin record
    // alone.
    Board().PokeSram(0xC400 + 20, {0x99});
    Reboot();
    EXPECT_EQ(Bookkeeping().plays[0], 0u);
    EXPECT_TRUE(IsValidGameRecord(Sram(0xC000, BACKUP_STATS_SIZE)));
    EXPECT_TRUE(IsValidGameRecord(Sram(0xC400, BACKUP_STATS_SIZE)));
    EXPECT_EQ(CBackupMgr::IsSameGameAssign(&assign), 1);
    EXPECT_EQ(CBackupMgr::GetRanking()[100], 0x5A);
    EXPECT_EQ(Eeprom(0x100, 64), coinBefore);
    EXPECT_EQ(CCreditMgr::GetGameCost4(), 5);
}

TEST_F(BackupMgrTest, UnreadableSettingsKeepDefaultsInMemoryAndLeaveEverythingElse) {
    Boot();
    const GameAssign assign = {3, 3, 4, 1, 6, 2, 0};
    CBackupMgr::SetGameAssign(&assign);
    Play(BACKUP_PLAY_VERSUS, 31000);
    CBackupMgr::Save();
    // The board is restarted apart from the manager, so that the EEPROM still answers during the
    // board's start and fails only for the load below.
    RestartBoard();
    const Bytes settingsBefore = Eeprom(0x1000, 0x100);

    // The EEPROM stops answering: every transfer times out.
    m_Clock.step = 1000;
    // The failure lasts until InjectNaks(0). The clock step set above lets the library clock run
    // by itself, so the driver's retries come to an end while test time stands still.
    m_Eeprom->InjectNaks(-1);
    // Leaves just the transfers of the load in the list. A transfer that sends two bytes or fewer
    // has room for an address such as 0x1080 but not for data, so the size check below shows that
    // no write was tried.
    m_Eeprom->ResetCounters();
    CBackupMgr::Create(1280, 768);
    CBackupMgr::Load();
    EXPECT_EQ(CBackupMgr::IsLoaded(), 1);
    // Not even an attempt to write: the device may answer again at any moment.
    for (const auto& transfer : m_Eeprom->GetTransfers()) ASSERT_LE(transfer.sent.size(), 2u);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);  // the default, in memory only
    EXPECT_EQ(Bookkeeping().plays[1], 1u);
    // Nothing is written over the settings later either.
    CBackupMgr::RequestSaveSettings();
    // One millisecond past the 2 s limit makes the statistics due as well. This Save must
    // therefore still write to the SRAM while it leaves the settings alone.
    AdvanceMs(2001);
    CBackupMgr::Save();
    m_Eeprom->InjectNaks(0);
    m_Clock.step = 0;
    EXPECT_EQ(Eeprom(0x1000, 0x100), settingsBefore);
    // Offset 4 within the play counts is the versus count. It is still 1, so the failed settings
    // read did not cause a reset of the statistics.
    EXPECT_EQ(Le32(Sram(0xC000 + BACKUP_STATS_PLAYS + 4, 4).data()), 1u);

    // Once the EEPROM answers again the stored settings are all there.
    Reboot();
    EXPECT_EQ(CBackupMgr::IsSameGameAssign(&assign), 1);
}

TEST_F(BackupMgrTest, BoardWithoutStartedBackupModuleIsNeitherLoadedNorSaved) {
    MakeBoard(1);
    AppSetSystemUsed(1);
    CSystemIo::Create();
    CSystemIo::StartLib();  // the devices, backup module among them, never start
    // 0x1000 bytes from 0xC000 cover both copies of the statistics and of the ranking; 0x100 bytes
    // from 0x1000 cover both copies of the settings.
    const Bytes sram = Sram(0xC000, 0x1000);
    const Bytes eeprom = Eeprom(0x1000, 0x100);

    CBackupMgr::Create(640, 480);
    CBackupMgr::Load();
    // Loaded means that the images can be used, here with defaults. It does not mean that records
    // were read from the board.
    EXPECT_EQ(CBackupMgr::IsLoaded(), 1);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);
    Play(BACKUP_PLAY_STORY, 3000);
    CBackupMgr::RequestSaveSettings();
    CBackupMgr::RequestSaveRanking();
    // Five seconds make the statistics due too, so all three records have a reason to be written
    // and none may be.
    AdvanceMs(5000);
    CBackupMgr::Save();
    EXPECT_EQ(Sram(0xC000, 0x1000), sram);
    EXPECT_EQ(Eeprom(0x1000, 0x100), eeprom);
}

TEST_F(BackupMgrTest, BoardNotUsedGivesDefaultsAndRegionOne) {
    // Without a board there is no region record to read, and the answer is 1. That differs from a
    // board whose record holds an unknown region, which is answered with 0.
    AppSetSystemUsed(0);
    CBackupMgr::Create(640, 480);
    // Before the load the ready-checked getters give their fixed answers.
    EXPECT_EQ(CBackupMgr::IsLoaded(), 0);
    EXPECT_EQ(CBackupMgr::GetAdvertiseSound(), 1);
    EXPECT_EQ(CBackupMgr::GetOperationMode(), 0);
    EXPECT_EQ(CBackupMgr::GetCommunication(), -1);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), -1);

    CBackupMgr::Load();
    EXPECT_EQ(CBackupMgr::IsLoaded(), 1);
    EXPECT_EQ(CBackupMgr::GetRegion(), 1);
    EXPECT_EQ(CBackupMgr::IsOverseas(), 1);
    EXPECT_EQ(CBackupMgr::GetCommunication(), 0);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), 0);
    EXPECT_EQ(CBackupMgr::GetStoryDifficulty(), 2);
    EXPECT_EQ(CBackupMgr::GetInitialMissionPoint(), 2);
    EXPECT_EQ(Bookkeeping().shortestPlay[0], 0u);
}

// ---------------------------------------------------------------- coin costs

TEST_F(BackupMgrTest, CoinCostsFollowTheGamesPricingRule) {
    // The three prices stored before the load and the eighth price expected after it. When the
    // first and third differ, the eighth becomes their distance: 1 and 3 give 2, 4 and 1 give 3.
    // When they are equal it keeps its stored value. FREE PLAY does not change this, as the rule
    // works on the stored prices.
    struct Case {
        uint8_t cost1, cost3, cost8;
        uint8_t expectedCost8;
        bool freePlay;
    };
    const Case cases[] = {
        {1, 2, 1, 1, false},  // already in line
        {1, 3, 1, 2, false},  // story dearer by 2
        {4, 1, 1, 3, false},  // versus dearer by 3
        {2, 2, 5, 5, false},  // same price: COST8 stays
        {1, 3, 1, 2, true},   // FREE PLAY: the game's prices are 0
    };
    Boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.cost1) << "/" << int(c.cost3) << " free " << c.freePlay);
        // Starts from what the previous case left stored; the fields set here are the ones the
        // cases vary, so the order of the cases does not matter.
        AmCreditConfig config = StoredCoinConfig();
        config.cost[0] = c.cost1;
        config.cost[2] = c.cost3;
        config.cost[7] = c.cost8;
        config.freePlay = c.freePlay;
        StoreCoinConfig(config);
        // The manager made by Boot is kept and loaded a second time, without a new Create. The gap
        // between board start and load is needed to buy credits before the load runs.
        RestartBoard();
        amCreditAddCoin(0, 3);  // credits bought before the load survive it

        CBackupMgr::Load();
        AmCreditConfig active;
        amCreditGetConfig(&active);
        EXPECT_EQ(active.cost[7], c.expectedCost8);
        EXPECT_EQ(StoredCoinConfig().cost[7], c.expectedCost8);
        // The new price has to arrive in three places: the credit library's active configuration,
        // the stored record and the board I/O state's copy of that record.
        EXPECT_EQ(BoardIoGetState()->coinRecord.config.cost[7], c.expectedCost8);
        EXPECT_EQ(active.maxCredit, 9);
        EXPECT_EQ(active.slotCount, 1);
        const uint16_t counters[2] = {0x8000, 0x8000};
        EXPECT_EQ(amCreditUpdate(1, 2, counters, 0), 0);  // the node's chutes still count
        AmCreditPlayer slot;
        amCreditGetPlayerData(&slot);
        // The load passes a new configuration to the credit library, which must not cost the
        // player the three credits. In FREE PLAY the credit count reads 0.
        EXPECT_EQ(slot.credit, c.freePlay ? 0 : 3);
        EXPECT_EQ(amCreditIsChanged(0), 0);
        EXPECT_EQ(CCreditMgr::GetGameCost1(), c.freePlay ? 0 : c.cost1);
        EXPECT_EQ(CCreditMgr::GetGameCost3(), c.freePlay ? 0 : c.cost3);
    }
}

// ---------------------------------------------------------------- saving

TEST_F(BackupMgrTest, StatisticsAreRewrittenOnlyAfterMoreThanTwoSeconds) {
    Boot();
    // Reads the primary copy in the SRAM, so the value changes only when a write has really taken
    // place. GetBookkeeping would show the image in memory instead.
    auto storedOperatingTime = [this] { return Le64(Sram(0xC000 + BACKUP_STATS_OPERATING_TIME, 8).data()); };
    ASSERT_EQ(storedOperatingTime(), 0u);

    // Exactly 2000 ms is not yet enough; the write comes at 2001 ms.
    AdvanceMs(2000);
    CBackupMgr::Save();
    EXPECT_EQ(storedOperatingTime(), 0u);
    AdvanceMs(1);
    CBackupMgr::Save();
    EXPECT_EQ(storedOperatingTime(), 2001u);
    EXPECT_EQ(Le64(Sram(0xC400 + BACKUP_STATS_OPERATING_TIME, 8).data()), 2001u);
    // 1500 ms after the last write is below the limit, so the stored value stays at 2001 until the
    // explicit request, which writes 2001 + 1500 = 3501.
    AdvanceMs(1500);
    CBackupMgr::Save();
    EXPECT_EQ(storedOperatingTime(), 2001u);
    CBackupMgr::RequestSaveStats();
    CBackupMgr::Save();
    EXPECT_EQ(storedOperatingTime(), 3501u);

    // The operating time goes on from the stored value after a power cycle.
    Reboot();
    AdvanceMs(2001);
    CBackupMgr::Save();
    // 3501 ms from before the power cycle plus 2001 ms after it. The bookkeeping page cuts 5502 ms
    // down to 5 s.
    EXPECT_EQ(storedOperatingTime(), 5502u);
    EXPECT_EQ(Bookkeeping().operatingTime, 5u);
}

TEST_F(BackupMgrTest, SettingsAndRankingAreWrittenOnRequestOnly) {
    Boot();
    CBackupMgr::GetSettings()->matchCount = 4;
    CBackupMgr::GetRanking()[300] = 0x42;
    // Long enough for the statistics to be written. That write must not carry the two edited
    // images along.
    AdvanceMs(3000);
    CBackupMgr::Save();
    // Byte 17 is the match count: the payload starts at 12 and five one-byte fields come before
    // it. The default 2 is still stored although the image in memory already says 4.
    EXPECT_EQ(Eeprom(0x1000 + 17, 1)[0], 2);
    EXPECT_EQ(Sram(0xC800 + 300, 1)[0], ToolRankingBlockBytes(ToolDefaultRankingBlock())[300]);

    CBackupMgr::RequestSaveSettings();
    CBackupMgr::RequestSaveRanking();
    CBackupMgr::Save();
    EXPECT_EQ(Eeprom(0x1000 + 17, 1)[0], 4);
    EXPECT_EQ(Eeprom(0x1080 + 17, 1)[0], 4);
    EXPECT_TRUE(IsValidGameRecord(Eeprom(0x1000, 36)));
    EXPECT_EQ(Sram(0xC800 + 300, 1)[0], 0x42);
    EXPECT_EQ(Sram(0xCB00 + 300, 1)[0], 0x42);
}

TEST_F(BackupMgrTest, ClearStatsHoldsTheOperatingTimeAtZeroUntilTheNextLoad) {
    Boot();
    AdvanceMs(10000);
    Play(BACKUP_PLAY_VERSUS, 40000);
    // No save is requested for this edit. It is there so that the clearing can be seen to restore
    // the factory ranking along with the statistics, while the game assignment stays.
    CBackupMgr::GetRanking()[200] = 9;
    const GameAssign assign = {0, 4, 1, 1, 1, 4, 0};
    CBackupMgr::SetGameAssign(&assign);
    CBackupMgr::Save();

    CBackupMgr::ClearStats();
    CBackupMgr::Save();
    // Enough time for a regular rewrite of the statistics. The stored operating time must remain
    // 0, not start counting again from the moment of the clear.
    AdvanceMs(30000);
    CBackupMgr::Save();
    const BookkeepingInfo info = Bookkeeping();
    EXPECT_EQ(info.operatingTime, 0u);
    EXPECT_EQ(info.plays[0], 0u);
    EXPECT_EQ(CBackupMgr::GetRanking()[200], ToolRankingBlockBytes(ToolDefaultRankingBlock())[200]);
    EXPECT_EQ(Le64(Sram(0xC000 + BACKUP_STATS_OPERATING_TIME, 8).data()), 0u);
    EXPECT_EQ(Le32(Sram(0xC000 + BACKUP_STATS_PLAYS, 4).data()), 0u);
    EXPECT_EQ(CBackupMgr::IsSameGameAssign(&assign), 1);

    Reboot();
    // After a new load the time counts again from the stored 0: 2500 ms are shown as 2 s.
    AdvanceMs(2500);
    CBackupMgr::Save();
    EXPECT_EQ(Bookkeeping().operatingTime, 2u);
    EXPECT_EQ(CBackupMgr::IsSameGameAssign(&assign), 1);
}

// ---------------------------------------------------------------- play accounting

class BackupAccountingTest : public BackupMgrTest {
protected:
    // Play accounting works on the image in memory, so these tests run without a board: the load
    // sets up defaults and there is nothing to write to.
    void SetUp() override {
        BackupMgrTest::SetUp();
        AppSetSystemUsed(0);
        CBackupMgr::Create(640, 480);
        CBackupMgr::Load();
    }
};

TEST_F(BackupAccountingTest, PlayLengthsFallIntoThirtySecondBuckets) {
    struct Case {
        int32_t mode;
        int64_t ms;
        int bucket;
    };
    // The bucket is the length divided by 30000 ms, held at 20. 29999 gives 0, 30000 gives 1 and
    // 599999 gives 19; 5000000 would give 166 and lands in the last bucket. Both sides of the
    // first and the last limit are covered.
    const Case cases[] = {{BACKUP_PLAY_VERSUS, 29999, 0},
                          {BACKUP_PLAY_VERSUS, 30000, 1},
                          {BACKUP_PLAY_STORY, 599999, 19},
                          {BACKUP_PLAY_STORY, 600000, 20},
                          {BACKUP_PLAY_STORY, 5000000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // Clears the play of the previous case, so exactly one bucket may hold a 1.
        CBackupMgr::ClearStats();
        Play(c.mode, c.ms);
        const BookkeepingInfo info = Bookkeeping();
        const uint32_t* histogram = c.mode == BACKUP_PLAY_VERSUS ? info.histogramVersus : info.histogramStory;
        const uint32_t* other = c.mode == BACKUP_PLAY_VERSUS ? info.histogramStory : info.histogramVersus;
        for (int i = 0; i < BACKUP_HISTOGRAM_BUCKETS; ++i) {
            EXPECT_EQ(histogram[i], i == c.bucket ? 1u : 0u) << i;
            EXPECT_EQ(other[i], 0u) << i;
        }
        // Index 0 of the bookkeeping figures covers both modes, 1 is versus and 2 is story. 3 -
        // kind therefore names the mode that was not played and must still read 0.
        const int kind = c.mode == BACKUP_PLAY_VERSUS ? 1 : 2;
        EXPECT_EQ(info.plays[0], 1u);
        EXPECT_EQ(info.plays[kind], 1u);
        EXPECT_EQ(info.plays[3 - kind], 0u);
        // The first play after a clear is both the longest and the shortest.
        EXPECT_EQ(info.longestPlay[kind], c.ms / 1000);
        EXPECT_EQ(info.shortestPlay[kind], c.ms / 1000);
        EXPECT_EQ(info.shortestPlay[3 - kind], 0u);
    }
}

TEST_F(BackupAccountingTest, EachCreditBoughtIsOnePlayWithItsOwnSegment) {
    CBackupMgr::ClearStats();
    // A story game with two continues, then a versus game without.
    CBackupMgr::ResetPlayClock();
    CBackupMgr::BeginPlay(BACKUP_PLAY_STORY);
    AdvanceMs(100000);
    CBackupMgr::EndPlay();
    // A continue both counts the new credit and opens the next segment; no BeginPlay follows it.
    // The segments of this story game are 100 s, 40 s and 61 s.
    CBackupMgr::CountContinue();
    AdvanceMs(40000);
    CBackupMgr::EndPlay();
    CBackupMgr::CountContinue();
    AdvanceMs(61000);
    CBackupMgr::EndPlay();  // game over
    CBackupMgr::ClearPlayFlags();
    Play(BACKUP_PLAY_VERSUS, 20000);

    const BookkeepingInfo info = Bookkeeping();
    // Three segments of the story game and one versus play. Each segment counts as a play because
    // a credit was paid for it.
    EXPECT_EQ(info.plays[0], 4u);
    EXPECT_EQ(info.plays[1], 1u);
    EXPECT_EQ(info.plays[2], 3u);
    EXPECT_EQ(info.continues[0], 2u);
    EXPECT_EQ(info.continues[2], 2u);
    const uint8_t* stats = CBackupMgr::GetStats();
    // Counts games that were continued, not continues: the story game was continued twice and adds
    // 1. Offset 8 is the story count, the third 32-bit value after the overall and versus ones.
    EXPECT_EQ(Le32(stats + BACKUP_STATS_CONTINUED_GAMES), 1u);
    EXPECT_EQ(Le32(stats + BACKUP_STATS_CONTINUED_GAMES + 8), 1u);
    // 100 + 40 + 61 + 20 = 221 s overall, of which 201 s are story. The averages divide
    // milliseconds by plays and drop the fraction, so 55250 ms becomes 55 s.
    EXPECT_EQ(info.playTime[0], 221u);
    EXPECT_EQ(info.playTime[2], 201u);
    EXPECT_EQ(info.averagePlayTime[0], 55u);  // 221000 / 4 / 1000
    EXPECT_EQ(info.averagePlayTime[2], 67u);  // 201000 / 3 / 1000
    EXPECT_EQ(info.longestPlay[0], 100u);
    EXPECT_EQ(info.shortestPlay[0], 20u);
    EXPECT_EQ(info.shortestPlay[2], 40u);
    // 100 s / 30 falls into bucket 3, 40 s into bucket 1 and 61 s into bucket 2.
    EXPECT_EQ(info.histogramStory[3], 1u);
    EXPECT_EQ(info.histogramStory[1], 1u);
    EXPECT_EQ(info.histogramStory[2], 1u);
    EXPECT_EQ(info.averagePlayTime[1], 20u);
}

TEST_F(BackupAccountingTest, ClockSetBackCountsAsAnEmptySegment) {
    CBackupMgr::ClearStats();
    CBackupMgr::ResetPlayClock();
    CBackupMgr::BeginPlay(BACKUP_PLAY_VERSUS);
    // The segment would be -5000 ms long. Taken as an unsigned length it would be enormous and end
    // up in the last bucket; it must count as 0 ms, in bucket 0, and still as one play.
    AdvanceMs(-5000);
    CBackupMgr::EndPlay();
    const BookkeepingInfo info = Bookkeeping();
    EXPECT_EQ(info.plays[1], 1u);
    EXPECT_EQ(info.playTime[1], 0u);
    EXPECT_EQ(info.histogramVersus[0], 1u);
}

TEST_F(BackupAccountingTest, PowerOnSecondsCountFromTheLastPlayClockReset) {
    CBackupMgr::ResetPlayClock();
    AdvanceMs(12999);
    // 12999 ms are cut down to 12 s. The second that SetUp lets pass does not count, because the
    // reset comes after it.
    EXPECT_EQ(CBackupMgr::GetPowerOnSeconds(), 12u);
    CBackupMgr::ResetPlayClock();
    AdvanceMs(1000);
    EXPECT_EQ(CBackupMgr::GetPowerOnSeconds(), 1u);
}

// ---------------------------------------------------------------- settings getters

TEST_F(BackupMgrTest, CheckedGettersAnswerTheDefaultOutOfRange) {
    Boot();
    // This points into the live image, so the edits below take effect without a save. The getters
    // check the byte at every call instead of relying on the check made by the load.
    BackupSettings* s = CBackupMgr::GetSettings();
    s->versusDifficulty = 5;
    s->storyDifficulty = 0xFF;
    s->advertiseSound = 5;
    s->operationMode = 2;
    // Before the load this getter answers -1; once loaded, a value out of range gives the default
    // 0.
    s->communication = 2;
    s->cabinetId = 7;
    s->matchCount = 9;
    EXPECT_EQ(CBackupMgr::GetVersusDifficulty(), 2);
    EXPECT_EQ(CBackupMgr::GetStoryDifficulty(), 2);
    EXPECT_EQ(CBackupMgr::GetAdvertiseSound(), 1);
    EXPECT_EQ(CBackupMgr::GetOperationMode(), 0);
    EXPECT_EQ(CBackupMgr::GetCommunication(), 0);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), 0);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);
    // The difficulty limit from its other side: 4 is still accepted, while 5 above was not.
    s->versusDifficulty = 4;
    s->cabinetId = 1;
    EXPECT_EQ(CBackupMgr::GetVersusDifficulty(), 4);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), 1);

    for (const auto& [stored, region] : {std::pair{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0xFF, 0}}) {
        // GetRegion follows the board's record, not the region byte in the settings. Codes above 2
        // are answered with 0 and so do not count as overseas.
        BoardIoGetState()->boardRecord.region = static_cast<uint8_t>(stored);
        EXPECT_EQ(CBackupMgr::GetRegion(), region) << stored;
        EXPECT_EQ(CBackupMgr::IsOverseas(), region != 0 ? 1 : 0);
    }
}

// Match count 1 to 4, mission points 1 to 6 with the initial never above
// the maximum: any other stored byte is answered with the default (the
// initial point's default no higher than the maximum in use); an initial
// point above the maximum is lowered to it.
TEST_F(BackupMgrTest, MatchCountAndMissionPointsAnswerTheDefaultOutOfRange) {
    Boot();
    BackupSettings* s = CBackupMgr::GetSettings();
    struct Case {
        uint8_t matchCount, initial, maximum;
        int32_t usedCount, usedInitial, usedMaximum;
    };
    // The maximum is settled first, then the initial point is checked against it. {0, 250, 0}
    // gives maximum 3, and 250 falls back to 2. {3, 0, 1} keeps maximum 1, so the initial default
    // 2 is lowered to 1. {3, 5, 4} has both values in range, and 5 is lowered to 4.
    const Case cases[] = {
        {1, 1, 1, 1, 1, 1},   {4, 6, 6, 4, 6, 6}, {2, 3, 5, 2, 3, 5},  // in range: as stored
        {0, 250, 0, 2, 2, 3}, {5, 0, 7, 2, 2, 3}, {255, 255, 255, 2, 2, 3},
        {3, 5, 4, 3, 4, 4},  // the initial above the maximum: lowered to it
        {3, 0, 1, 3, 1, 1},  // the default above the maximum: the maximum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.matchCount) << " " << int(c.initial) << " " << int(c.maximum));
        s->matchCount = c.matchCount;
        s->initialMissionPoint = c.initial;
        s->maxMissionPoint = c.maximum;
        EXPECT_EQ(CBackupMgr::GetMatchCount(), c.usedCount);
        EXPECT_EQ(CBackupMgr::GetInitialMissionPoint(), c.usedInitial);
        EXPECT_EQ(CBackupMgr::GetMaxMissionPoint(), c.usedMaximum);
        EXPECT_LE(CBackupMgr::GetInitialMissionPoint(), CBackupMgr::GetMaxMissionPoint());
    }
}

// A settings record whose CRC holds with every field out of range: the
// getters answer their defaults, the load names the fields once and writes
// the record back to both copies with the values in use (no reset of it or
// of the others: region, calibration and statistics stay), so that the next
// start finds nothing to say.
TEST_F(BackupMgrTest, SettingsOutOfRangeWithAValidCrcAreNamedOnceAndWrittenBack) {
    Boot();
    Play(BACKUP_PLAY_STORY, 20000);
    CBackupMgr::Save();
    Bytes settings(sizeof(BackupSettings), 0);
    // Bytes 12 to 21 of the record in stored order. The region matches the board's, because a
    // foreign region would reset the records instead of having the fields repaired.
    const uint8_t fields[] = {0 /* region JP */, 9, 7, 5, 0xFF, 0, 250, 0, 5, 2};
    std::memcpy(settings.data() + 12, fields, sizeof fields);
    // Two gun values with the low byte first, 0x1234 and 0x5678, at bytes 22 to 25. They show that
    // the repair keeps fields that are in order.
    const uint8_t gun[] = {0x34, 0x12, 0x78, 0x56};
    std::memcpy(settings.data() + 22, gun, sizeof gun);
    StoreValidRecord(&amBackupEepromDevice, BACKUP_SETTINGS_ADDRESS, BACKUP_SETTINGS_MIRROR, settings);

    // Created before the reboot, since the load is what prints. It stays alive to the end of the
    // test, so the counts below cover the later reboots as well.
    PrintCapture capture;
    Reboot();
    EXPECT_EQ(CBackupMgr::GetCommunication(), 0);
    EXPECT_EQ(CBackupMgr::GetCabinetId(), 0);
    EXPECT_EQ(CBackupMgr::GetVersusDifficulty(), 2);
    EXPECT_EQ(CBackupMgr::GetStoryDifficulty(), 2);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 2);
    EXPECT_EQ(CBackupMgr::GetInitialMissionPoint(), 2);
    EXPECT_EQ(CBackupMgr::GetMaxMissionPoint(), 3);
    EXPECT_EQ(CBackupMgr::GetAdvertiseSound(), 1);
    EXPECT_EQ(CBackupMgr::GetOperationMode(), 0);
    const std::string& printed = PrintCapture::Text();
    // The nine bad fields share one message, hence one occurrence of the heading and one of each
    // field.
    EXPECT_EQ(PrintCapture::CountOf("settings out of range"), 1u) << printed;
    for (const char* named :
         {"COMMUNICATION 9 (0 used)", "CABINET ID 7 (0 used)", "VERSUS DIFFICULTY 5 (2 used)",
          "STORY DIFFICULTY 255 (2 used)", "MATCH COUNT 0 (2 used)", "INITIAL MISSION POINT 250 (2 used)",
          "MAX MISSION POINT 0 (3 used)", "ADVERTISE SOUND 5 (1 used)", "OPERATION MODE 2 (0 used)"}) {
        EXPECT_EQ(PrintCapture::CountOf(named), 1u) << named << "\n" << printed;
    }
    EXPECT_EQ(PrintCapture::CountOf("cannot be written"), 0u) << printed;

    // Both copies now hold the record as it is used; the image in memory is it.
    const Bytes repaired = {0, 0, 0, 2, 2, 2, 2, 3, 1, 0, 0x34, 0x12, 0x78, 0x56};
    for (uint32_t address : {BACKUP_SETTINGS_ADDRESS, BACKUP_SETTINGS_MIRROR}) {
        const Bytes stored = Eeprom(address, sizeof(BackupSettings));
        EXPECT_TRUE(IsValidGameRecord(stored)) << address;
        EXPECT_EQ(Bytes(stored.begin() + 12, stored.begin() + 26), repaired) << address;
        // Bytes 26 to 35 were stored as zero and must stay zero: the repair does not fill the
        // remaining gun values with their defaults.
        EXPECT_EQ(Bytes(stored.begin() + 26, stored.end()), Bytes(10, 0)) << address;
        EXPECT_EQ(std::memcmp(CBackupMgr::GetSettings(), stored.data(), stored.size()), 0) << address;
    }
    EXPECT_EQ(Bookkeeping().plays[2], 1u);
    // 0x100 bytes cover both copies of the settings. The Save that follows must leave them alone,
    // which shows that the repair is finished within the load and no write is left pending.
    const Bytes written = Eeprom(BACKUP_SETTINGS_ADDRESS, 0x100);
    AdvanceMs(5000);
    CBackupMgr::Save();
    EXPECT_EQ(Eeprom(BACKUP_SETTINGS_ADDRESS, 0x100), written);

    // The next start finds the record clean: not a word, not a write.
    Reboot();
    // Still 1 in a count that adds up over both loads, so the second load printed nothing.
    EXPECT_EQ(PrintCapture::CountOf("settings out of range"), 1u) << PrintCapture::Text();
    EXPECT_EQ(Eeprom(BACKUP_SETTINGS_ADDRESS, 0x100), written);
    EXPECT_EQ(CBackupMgr::GetGunAdjust()[0], 0x1234);

    // An initial mission point above the maximum is lowered to it in the record too.
    CBackupMgr::GetSettings()->initialMissionPoint = 5;
    // 5 and 4 are each between 1 and 6; only their relation is wrong. The name entry of the
    // message shows the value put in use, 4.
    CBackupMgr::GetSettings()->maxMissionPoint = 4;
    CBackupMgr::RequestSaveSettings();
    CBackupMgr::Save();
    Reboot();
    EXPECT_EQ(PrintCapture::CountOf("INITIAL MISSION POINT 5 (4 used)"), 1u) << PrintCapture::Text();
    for (uint32_t address : {BACKUP_SETTINGS_ADDRESS, BACKUP_SETTINGS_MIRROR}) {
        // Bytes 18 and 19 are the initial and the maximum mission point.
        EXPECT_EQ(Eeprom(address + 18, 2), (Bytes{4, 4})) << address;
    }

    // Settings in range say nothing.
    const GameAssign assign = {1, 1, 3, 2, 4, 2, 0};
    CBackupMgr::SetGameAssign(&assign);
    // These two fields are set through the image. The request made by SetGameAssign is still open,
    // so the next Save writes them too.
    CBackupMgr::GetSettings()->communication = 0;
    CBackupMgr::GetSettings()->cabinetId = 1;
    CBackupMgr::Save();
    Reboot();
    // The two occurrences come from the two repairs above; this load added none.
    EXPECT_EQ(PrintCapture::CountOf("settings out of range"), 2u);
    EXPECT_EQ(CBackupMgr::GetMatchCount(), 3);
}

// Statistics and ranking records whose CRC holds, with any bytes: the
// statistics loaded as they are (neither reset nor rewritten), the ranking
// with its impossible entries replaced and written back, and every reader
// and writer of them runs without harm: the bookkeeping figures, the play
// accounting, the ranking lookups and an insert, which sorts the table it
// finds.
TEST_F(BackupMgrTest, StatisticsAndRankingOfAnyBytesWithAValidCrcAreReadWithoutHarm) {
    // The fixed seed gives the same bytes at each run, so a failing round can be repeated.
    std::mt19937 random(87);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        Boot();
        Bytes stats(BACKUP_STATS_SIZE), ranking(BACKUP_RANKING_SIZE);
        // Round 0 fills the record with 0xFF, the largest counts there are; the other rounds use
        // random bytes. StoreValidRecord then overwrites the first 12 bytes with a matching CRC
        // and identifier, so the load accepts the record.
        for (uint8_t& b : stats) b = round == 0 ? 0xFF : static_cast<uint8_t>(random());
        for (uint8_t& b : ranking) b = round == 0 ? 0xFF : static_cast<uint8_t>(random());
        if (round == 1) {
            // Extreme keys and categories, names of no letter, counts in the
            // headers that no table has.
            for (uint32_t at = RANKING_TOTAL_TABLE; at + 16 <= BACKUP_RANKING_SIZE; at += 16) {
                // Category and key of one entry get opposite extremes, and the next entry has them
                // swapped. When at / 16 is odd the category is the maximum and the key the
                // minimum. Comparing such keys by subtraction would overflow.
                const int32_t words[2] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
                std::memcpy(ranking.data() + at, &words[at / 16 % 2], 4);
                std::memcpy(ranking.data() + at + 4, &words[(at / 16 + 1) % 2], 4);
            }
        }
        StoreValidRecord(&amBackupSramDevice, BACKUP_STATS_ADDRESS, BACKUP_STATS_MIRROR, stats);
        StoreValidRecord(&amBackupSramDevice, BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR, ranking);
        // Read back after storing, so the snapshot includes the CRC and identifier that the local
        // image does not have.
        const Bytes statsStored = Sram(BACKUP_STATS_ADDRESS, BACKUP_STATS_SIZE);
        const Bytes rankingStored = Sram(BACKUP_RANKING_ADDRESS, BACKUP_RANKING_SIZE);

        Reboot();
        EXPECT_EQ(Sram(BACKUP_STATS_MIRROR, BACKUP_STATS_SIZE), statsStored);
        // Every entry now one the game can hold, the headers as they were,
        // both copies the image in memory.
        Bytes loaded(CBackupMgr::GetRanking(), CBackupMgr::GetRanking() + BACKUP_RANKING_SIZE);
        Bytes check = loaded;
        // Runs the repair again on a copy. A return of 0 and unchanged bytes show that the load
        // left nothing to repair.
        EXPECT_EQ(RankingRepairImage(check.data()), 0);
        EXPECT_EQ(check, loaded);
        std::vector<uint32_t> headers = {RANKING_TOTAL_HEADER};
        for (int32_t c = 0; c < RANKING_CATEGORY_COUNT; ++c) headers.push_back(RankingCategoryHeader(c));
        for (uint32_t at : headers) {
            EXPECT_EQ(std::memcmp(loaded.data() + at, rankingStored.data() + at, RANKING_HEADER_SIZE), 0) << at;
        }
        for (uint32_t address : {BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR}) {
            const Bytes stored = Sram(address, BACKUP_RANKING_SIZE);
            EXPECT_TRUE(IsValidGameRecord(stored));
            EXPECT_EQ(Bytes(stored.begin() + 12, stored.end()), Bytes(loaded.begin() + 12, loaded.end()));
        }
        const BookkeepingInfo before = Bookkeeping();
        for (int k = 0; k < 3; ++k) {
            // Holds for whatever play count the random bytes contain, since dividing the total by
            // a whole count cannot make it larger.
            EXPECT_LE(before.averagePlayTime[k], before.playTime[k]);
        }
        Play(BACKUP_PLAY_VERSUS, 31000);
        CBackupMgr::CountContinue();
        // 700000 ms is beyond 600 s and goes into bucket 20. The expected values are one more than
        // before in unsigned arithmetic, so a count of 0xFFFFFFFF wraps to 0 on both sides of the
        // comparison.
        Play(BACKUP_PLAY_STORY, 700000);
        const BookkeepingInfo after = Bookkeeping();
        EXPECT_EQ(after.plays[1], before.plays[1] + 1);
        EXPECT_EQ(after.histogramStory[20], before.histogramStory[20] + 1);

        RankingRecord record{};
        for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) EXPECT_EQ(RankingGetTotal(&record, i), 1);
        for (int32_t c = 0; c < RANKING_CATEGORY_COUNT; ++c) {
            for (int32_t place = 0; place < RANKING_CATEGORY_PLACES; ++place) {
                EXPECT_EQ(RankingGetCategory(&record, c, place), 1);
            }
        }
        // Whether a key earns a place depends on the random table, so the place is checked only
        // when one is reported. It must then be a valid index.
        for (int32_t key : {std::numeric_limits<int32_t>::min(), 0, 65000, std::numeric_limits<int32_t>::max()}) {
            int32_t place = -1;
            if (RankingFindTotalPlace(key, &place)) EXPECT_TRUE(place >= 0 && place < RANKING_TOTAL_COUNT);
            place = -1;
            if (RankingFindCategoryPlace(2, key, &place)) EXPECT_TRUE(place >= 0 && place < RANKING_CATEGORY_PLACES);
        }
        // The overall table runs from the smallest time up, so the smallest possible key has to be
        // accepted whatever the table holds. The loop below then checks that the whole table is in
        // order.
        const RankingRecord fastest = {0, std::numeric_limits<int32_t>::min(), {'N', 'E', 'W', ' '}, 0};
        ASSERT_EQ(RankingInsertTotal(&fastest), 1);
        int32_t last = std::numeric_limits<int32_t>::min();
        for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) {
            ASSERT_EQ(RankingGetTotal(&record, i), 1);
            EXPECT_GE(record.key, last) << i;
            last = record.key;
        }
        CBackupMgr::Save();
        EXPECT_TRUE(IsValidGameRecord(Sram(BACKUP_RANKING_ADDRESS, BACKUP_RANKING_SIZE)));
        EXPECT_EQ(Sram(BACKUP_RANKING_ADDRESS, BACKUP_RANKING_SIZE), Sram(BACKUP_RANKING_MIRROR, BACKUP_RANKING_SIZE));
        // Boot starts a new board at the top of the next round, so this one is taken down first.
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
    }
}

// A ranking entry the game cannot have stored, in a record whose CRC holds:
// the load names each impossible field once, all in one message, and puts
// the factory entry of that place in its stead, written back to both copies,
// so that the next start says nothing. Entries at the edges of what the game
// stores are kept without a word or a write.
TEST_F(BackupMgrTest, ImpossibleRankingEntriesAreNamedOnceReplacedByTheirDefaultsAndWrittenBack) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        // In a category table the stored category must be the table's own number, which is why one
        // case puts category 3 into table 2.
        int32_t table;  // -1 the overall table, else the category table
        int32_t place;
        // A plain function pointer is enough because the lambdas capture nothing. They get a copy
        // of the factory entry, so the fields a case does not touch stay valid and cannot be named
        // in the message.
        ToolRankingEntry (*entry)(ToolRankingEntry);  // the stored entry, from the default one
        const char* named;                            // the fields the message names; null: kept
    };
    // Limits as the cases show them: overall categories 0 to 7, clear times up to 599999, scores
    // up to 999999. Category tables take grades 0 to 7, while the overall table already refuses 3.
    // Names are printed as four hex bytes, a missing character as 00. Refused names include one of
    // blanks alone, lower-case letters, control bytes and a fourth character other than a blank or
    // zero.
    const Case cases[] = {
        {-1, 4, [](ToolRankingEntry e) { return e.category = 99, e; }, "CATEGORY 99"},
        {-1, 0, [](ToolRankingEntry e) { return e.category = -1, e; }, "CATEGORY -1"},
        {-1, 9, [](ToolRankingEntry e) { return e.category = RANKING_CHARACTER_COUNT, e; }, "CATEGORY 8"},
        {-1, 2, [](ToolRankingEntry e) { return e.key = kMax, e; }, "CLEAR TIME 2147483647"},
        {-1, 3, [](ToolRankingEntry e) { return e.key = kMin, e; }, "CLEAR TIME -2147483648"},
        {-1, 5, [](ToolRankingEntry e) { return e.key = -1, e; }, "CLEAR TIME -1"},
        {-1, 9, [](ToolRankingEntry e) { return e.key = RANKING_TIME_MAX + 1, e; }, "CLEAR TIME 600000"},
        {-1, 1,
         [](ToolRankingEntry e) {
             // The literal is split because a hex escape takes in as many hex digits as follow,
             // and E would be read as part of the number.
             return e.name =
                        "\xFF"
                        "EN",
                    e;
         },
         "NAME FF 45 4E 00"},
        {-1, 6, [](ToolRankingEntry e) { return e.name = "G\x80Y", e; }, "NAME 47 80 59 00"},
        {-1, 7, [](ToolRankingEntry e) { return e.name = "HA\n", e; }, "NAME 48 41 0A 00"},
        {-1, 8, [](ToolRankingEntry e) { return e.name = "   ", e; }, "NAME 20 20 20 00"},
        {-1, 0, [](ToolRankingEntry e) { return e.name = "aki", e; }, "NAME 61 6B 69 00"},
        {-1, 4, [](ToolRankingEntry e) { return e.name = "EVEX", e; }, "NAME 45 56 45 58"},
        {-1, 4, [](ToolRankingEntry e) { return e.name = std::string("\0VE", 3), e; }, "NAME 00 56 45 00"},
        {-1, 3, [](ToolRankingEntry e) { return e.grade = -7, e; }, "GRADE -7"},
        {-1, 3, [](ToolRankingEntry e) { return e.grade = 3, e; }, "GRADE 3"},
        {-1, 4,
         [](ToolRankingEntry e) {
             // Four bad fields in one entry still give one message, which lists them in the order
             // category, key, name, grade.
             e.category = 99, e.key = -1, e.name = "\xFF\xFF\xFF", e.grade = -7;
             return e;
         },
         "CATEGORY 99, CLEAR TIME -1, NAME FF FF FF 00, GRADE -7"},
        {2, 1, [](ToolRankingEntry e) { return e.category = 99, e; }, "CATEGORY 99"},
        {2, 1, [](ToolRankingEntry e) { return e.category = 3, e; }, "CATEGORY 3"},  // another table's
        {0, 0, [](ToolRankingEntry e) { return e.key = kMax, e; }, "SCORE 2147483647"},
        {5, 2, [](ToolRankingEntry e) { return e.key = -1, e; }, "SCORE -1"},
        {1, 0, [](ToolRankingEntry e) { return e.key = RANKING_SCORE_MAX + 1, e; }, "SCORE 1000000"},
        {3, 2, [](ToolRankingEntry e) { return e.name = "\nAB", e; }, "NAME 0A 41 42 00"},
        {4, 0, [](ToolRankingEntry e) { return e.grade = -7, e; }, "GRADE -7"},
        {4, 1, [](ToolRankingEntry e) { return e.grade = RANKING_GRADE_COUNT, e; }, "GRADE 8"},
        {4, 2, [](ToolRankingEntry e) { return e.grade = 256, e; }, "GRADE 256"},
        {5, 0,
         [](ToolRankingEntry e) {
             e.category = -1, e.key = kMin, e.name = "\x80\x80\x80\x80", e.grade = kMax;
             return e;
         },
         "CATEGORY -1, SCORE -2147483648, NAME 80 80 80 80, GRADE 2147483647"},
        // What the name entry stores, at its edges.
        {-1, 9,
         [](ToolRankingEntry e) {
             // The highest category and time that are still accepted. With a null text the entry
             // must come back unchanged.
             e.category = RANKING_CHARACTER_COUNT - 1, e.key = RANKING_TIME_MAX, e.name = "Z.? ", e.grade = 0;
             return e;
         },
         nullptr},
        {-1, 0, [](ToolRankingEntry e) { return e.key = 0, e.category = 0, e.name = "A !", e; }, nullptr},
        {0, 0,
         [](ToolRankingEntry e) {
             // The highest score and grade a category table accepts, with punctuation in the name.
             e.key = RANKING_SCORE_MAX, e.name = "_!A ", e.grade = RANKING_GRADE_COUNT - 1;
             return e;
         },
         nullptr},
        {1, 2, [](ToolRankingEntry e) { return e.key = 0, e.name = "  B", e.grade = 0, e; }, nullptr},
    };
    Boot();
    const ToolRankingBlock defaults = ToolDefaultRankingBlock();
    const Bytes defaultBytes = ToolRankingBlockBytes(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " place " << c.place << ": "
                                        << (c.named ? c.named : "kept"));
        ToolRankingBlock block = defaults;
        // A reference into the block, so the assignment below changes the image that is stored.
        // The other entries remain those of the factory.
        ToolRankingEntry& entry = c.table < 0 ? block.total[c.place] : block.category[c.table][c.place];
        const ToolRankingEntry stored = c.entry(entry);
        entry = stored;
        StoreValidRecord(&amBackupSramDevice, BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR,
                         ToolRankingBlockBytes(block));
        const Bytes before = Sram(BACKUP_RANKING_ADDRESS, 0x400);

        // A new capture for each case starts with empty text, so the counts concern this case
        // alone.
        PrintCapture capture;
        Reboot();
        RankingRecord loaded{};
        ASSERT_EQ(c.table < 0 ? RankingGetTotal(&loaded, c.place) : RankingGetCategory(&loaded, c.table, c.place), 1);
        // A kept entry is compared with what was stored, a refused one with the factory entry of
        // the same table and place.
        const ToolRankingEntry& expected = !c.named      ? stored
                                           : c.table < 0 ? defaults.total[c.place]
                                                         : defaults.category[c.table][c.place];
        EXPECT_EQ(loaded.category, expected.category);
        EXPECT_EQ(loaded.key, expected.key);
        // Names shorter than four characters are padded with zero bytes before the comparison, so
        // "CAT" becomes C, A, T, 0. The record's name has no terminator of its own, hence the
        // explicit length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.name), 4),
                  (expected.name + '\0' + '\0').substr(0, 4));
        EXPECT_EQ(loaded.grade, expected.grade);
        if (!c.named) {
            EXPECT_EQ(PrintCapture::CountOf("out of range"), 0u) << PrintCapture::Text();
            EXPECT_EQ(Sram(BACKUP_RANKING_ADDRESS, 0x400), before);
            continue;
        }
        // The message counts places from 1, the tables from 0.
        const std::string where = c.table < 0
                                      ? "overall place " + std::to_string(c.place + 1)
                                      : "category " + std::to_string(c.table) + " place " + std::to_string(c.place + 1);
        const std::string message =
            "Ranking: " + where + " out of range: " + c.named + "; its default entry is used.\n";
        EXPECT_EQ(PrintCapture::CountOf(message), 1u) << PrintCapture::Text();
        EXPECT_EQ(PrintCapture::CountOf("out of range"), 1u) << PrintCapture::Text();
        EXPECT_EQ(PrintCapture::CountOf("cannot be written"), 0u) << PrintCapture::Text();
        // Written back: both copies the factory image, the other tables untouched by the repair.
        for (uint32_t address : {BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR}) {
            const Bytes copy = Sram(address, BACKUP_RANKING_SIZE);
            EXPECT_TRUE(IsValidGameRecord(copy)) << address;
            // The one bad entry was the only difference from the factory block, so after the
            // repair the whole payload must equal it again.
            EXPECT_EQ(Bytes(copy.begin() + 12, copy.end()), Bytes(defaultBytes.begin() + 12, defaultBytes.end()))
                << address;
        }
        const Bytes written = Sram(BACKUP_RANKING_ADDRESS, 0x400);
        Reboot();
        // The count still covers the first load. If the repair had not been stored, this second
        // load would report the entry again and make it 2.
        EXPECT_EQ(PrintCapture::CountOf("out of range"), 1u) << PrintCapture::Text();
        EXPECT_EQ(Sram(BACKUP_RANKING_ADDRESS, 0x400), written);
    }
}

// The factory entry that replaces an impossible one among a player's
// entries takes the place its key earns, as an insert would put it, so the
// table stays in order for the place lookups and the ranking pages.
TEST_F(BackupMgrTest, ARepairedTableIsSortedAroundTheFactoryEntry) {
    Boot();
    const ToolRankingBlock defaults = ToolDefaultRankingBlock();
    ToolRankingBlock block = defaults;
    for (int i = 0; i < RANKING_TOTAL_COUNT; ++i) {
        // Ten entries in ascending order, "PA" with 1000 up to "PJ" with 10000. The remainder
        // keeps the category within its valid range.
        block.total[i] = {i % RANKING_CHARACTER_COUNT, 1000 * (i + 1), std::string("P") + char('A' + i) + "  ", 0};
    }
    // The factory entry for this place is "CAT" with 78000, far slower than the players' times. It
    // has to move to the end, and the entries behind the gap each move up one place.
    block.total[2].key = -1;
    block.category[1][0] = {1, 900000, "TOP ", 7};
    // Scores run from the highest down. The grade 9 in the middle entry is out of range, so its
    // factory replacement falls behind 700000, and the player's 900000 and 700000 become the first
    // two.
    block.category[1][1] = {1, 800000, "MID ", 9};
    block.category[1][2] = {1, 700000, "LOW ", 2};
    StoreValidRecord(&amBackupSramDevice, BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR, ToolRankingBlockBytes(block));

    PrintCapture capture;
    Reboot();
    // One message for the overall table and one for the category table. Moving entries while
    // sorting must not be reported.
    EXPECT_EQ(PrintCapture::CountOf("out of range"), 2u) << PrintCapture::Text();
    const char* const totalNames[RANKING_TOTAL_COUNT] = {"PA  ", "PB  ", "PD  ", "PE  ", "PF  ",
                                                         "PG  ", "PH  ", "PI  ", "PJ  ", "CAT"};
    const int32_t totalKeys[RANKING_TOTAL_COUNT] = {1000, 2000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 78000};
    for (int32_t i = 0; i < RANKING_TOTAL_COUNT; ++i) {
        RankingRecord r{};
        ASSERT_EQ(RankingGetTotal(&r, i), 1);
        EXPECT_EQ(r.key, totalKeys[i]) << i;
        EXPECT_EQ(std::strncmp(reinterpret_cast<const char*>(r.name), totalNames[i], 4), 0) << i;
    }
    int32_t place = -1;
    // 50000 lies between 10000 and the factory entry's 78000, so it earns the last place, index 9.
    // A table left unsorted would give another answer.
    EXPECT_EQ(RankingFindTotalPlace(50000, &place), 1);
    EXPECT_EQ(place, 9);
    const int32_t categoryKeys[RANKING_CATEGORY_PLACES] = {900000, 700000, defaults.category[1][1].key};
    for (int32_t p = 0; p < RANKING_CATEGORY_PLACES; ++p) {
        RankingRecord r{};
        ASSERT_EQ(RankingGetCategory(&r, 1, p), 1);
        EXPECT_EQ(r.key, categoryKeys[p]) << p;
    }
    for (uint32_t address : {BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR}) {
        const Bytes copy = Sram(address, BACKUP_RANKING_SIZE);
        EXPECT_TRUE(IsValidGameRecord(copy));
        EXPECT_EQ(std::memcmp(copy.data() + 12, CBackupMgr::GetRanking() + 12, BACKUP_RANKING_SIZE - 12), 0);
    }
    Reboot();
    EXPECT_EQ(PrintCapture::CountOf("out of range"), 2u) << PrintCapture::Text();
}

// A kill between the two halves of a mirrored write (mirror first, then
// primary) leaves both copies valid and different. The next start uses the
// primary, as the read always does, and writes the mirror from it, saying
// so once; the start after that finds them alike and says nothing.
TEST_F(BackupMgrTest, AMirrorLeftDifferentByAKilledWriteFollowsThePrimaryAtStart) {
    // The record's name as the message prints it, the device it lives on, and the two addresses
    // and size needed to compare its copies.
    struct Case {
        const char* name;
        bool eeprom;
        uint32_t primary, mirror, size;
    };
    const Case cases[] = {
        {"settings", true, BACKUP_SETTINGS_ADDRESS, BACKUP_SETTINGS_MIRROR, sizeof(BackupSettings)},
        {"statistics", false, BACKUP_STATS_ADDRESS, BACKUP_STATS_MIRROR, BACKUP_STATS_SIZE},
        {"ranking", false, BACKUP_RANKING_ADDRESS, BACKUP_RANKING_MIRROR, BACKUP_RANKING_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot();
        // Picks the device of the current record, so the checks below are written once for both
        // memories.
        auto read = [&](uint32_t address) { return c.eeprom ? Eeprom(address, c.size) : Sram(address, c.size); };
        const Bytes old = read(c.primary);
        ASSERT_EQ(read(c.mirror), old);

        // The change, with the writer stopped once the mirror has landed.
        if (c.eeprom) {
            const GameAssign assign = {1, 1, 3, 2, 4, 2, 0};
            CBackupMgr::SetGameAssign(&assign);
            // The fault lets exactly one record's worth of bytes through. The mirror is written
            // first and uses them up, so nothing of the primary is changed.
            m_Eeprom->SetWriteFault(c.size);
        } else {
            if (c.primary == BACKUP_STATS_ADDRESS) {
                // 45 s of play also pass the 2 s limit, so the statistics are written without a
                // request.
                Play(BACKUP_PLAY_VERSUS, 45000);
            } else {
                // The exclusive or changes the byte whatever it held. No time passes in this case,
                // so the statistics are not due and do not use up bytes of the fault's allowance.
                CBackupMgr::GetRanking()[100] ^= 0x5A;
                CBackupMgr::RequestSaveRanking();
            }
            Board().SetSramWriteFault(c.size);
        }
        // The EEPROM driver retries a failed page for 10 ms of the library clock.
        m_Clock.step = 1000;
        CBackupMgr::Save();
        m_Clock.step = 0;
        if (c.eeprom) {
            EXPECT_TRUE(m_Eeprom->WriteFaultHit());
            // The EEPROM object outlives the reboot, so its fault has to be lifted by hand. The
            // SRAM fault is set on the board, which the reboot replaces.
            m_Eeprom->SetWriteFault(-1);
        }
        const Bytes written = read(c.mirror);
        // Makes sure the setup gave the intended state, a valid new mirror beside a valid old
        // primary, before the load is judged.
        ASSERT_NE(written, old);
        ASSERT_TRUE(IsValidGameRecord(written));
        ASSERT_EQ(read(c.primary), old);

        PrintCapture capture;
        Reboot();
        EXPECT_EQ(read(c.primary), old);
        // The newer data in the mirror is given up. Both copies go back to the old state, which is
        // also what the getters must answer.
        EXPECT_EQ(read(c.mirror), old);
        if (c.eeprom) {
            EXPECT_EQ(std::memcmp(CBackupMgr::GetSettings(), old.data(), c.size), 0);
        } else if (c.primary == BACKUP_STATS_ADDRESS) {
            EXPECT_EQ(Bookkeeping().plays[1], 0u);
        } else {
            EXPECT_EQ(Bytes(CBackupMgr::GetRanking(), CBackupMgr::GetRanking() + c.size), old);
        }
        const std::string message = std::string("the ") + c.name + " record's mirror differed from its primary";
        EXPECT_EQ(PrintCapture::CountOf(message), 1u) << PrintCapture::Text();
        // The shorter text matches such a message for whichever record, so this also shows that
        // the other two records were not reported.
        EXPECT_EQ(PrintCapture::CountOf("mirror differ"), 1u) << PrintCapture::Text();
        Reboot();
        EXPECT_EQ(PrintCapture::CountOf("mirror differ"), 1u) << PrintCapture::Text();
        CSystemIo::Destroy();
        AppSetSystemReady(0);
        m_Board.reset();
    }
}

// Needs neither board nor clock, so it uses no fixture and destroys the manager itself at the end.
TEST(BackupMgrScreen, AspectClassOfTheScreen) {
    struct Case {
        int32_t width, height, type;
    };
    // The class goes by proportion, not by size: 640x480 and 800x600 are both 4:3 and give 1. A
    // shape that is merely close gets no class, so 1366x768 gives -1 although 1360x768 gives 4. A
    // height of 0 must be answered with -1 as well.
    const Case cases[] = {{640, 480, 1},  {1280, 768, 2},  {800, 600, 1},    {1280, 1024, 0}, {1024, 600, 3},
                          {1360, 768, 4}, {1920, 1080, 5}, {1000, 1000, -1}, {1366, 768, -1}, {640, 0, -1}};
    for (const Case& c : cases) {
        CBackupMgr::Create(c.width, c.height);
        EXPECT_EQ(CBackupMgr::GetScreenType(), c.type) << c.width << "x" << c.height;
        // Only class 2, the 1280x768 shape, has a layout of its own. Screens without a class count
        // as VGA too.
        EXPECT_EQ(CBackupMgr::IsVgaLayout(), c.type != 2 ? 1 : 0);
        int32_t w = 0, h = 0;
        CBackupMgr::GetScreenSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    CBackupMgr::Destroy();
    EXPECT_EQ(CBackupMgr::GetScreenType(), -1);
}

TEST(BackupMgrPages, SecondsSplitIntoDaysHoursMinutesSeconds) {
    uint32_t d, h, m, s;
    // 172800 + 18000 + 420 + 9 = 191229 s. Each unit takes what the larger ones leave over.
    SplitSecondsDHMS(&d, &h, &m, &s, 2 * 86400 + 5 * 3600 + 7 * 60 + 9);
    EXPECT_EQ(d, 2u);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(m, 7u);
    EXPECT_EQ(s, 9u);
    // The minutes are not limited to 59 because there is no hour to carry into: 3725 = 62 * 60 +
    // 5.
    SplitSecondsMS(&m, &s, 3725);
    EXPECT_EQ(m, 62u);
    EXPECT_EQ(s, 5u);
}

}  // namespace
