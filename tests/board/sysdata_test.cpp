/*
 * Checks the mirrored system records from their table entries to the bytes that end up in the
 * files. Expected images are assembled from byte lists, with the CRC taken from the test support's
 * ReferenceCrc, and are compared with what the init functions build and what the mirrored write
 * leaves on the devices. Tests that touch a device open a BackupBoard on a temporary directory of
 * their own, so records written by one are not seen by another. The later tests cover blank
 * memory, records whose CRC holds around unusable values, and the resolution lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_credit.h"
#include "board/am_misc.h"
#include "board/am_sysdata.h"
#include "tests/support/backup_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using backuptest::BackupBoard;
using backuptest::ReferenceCrc;
using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the object's raw memory, so the comparison covers field order, widths and padding as well
// as values. A record type whose layout shifts by one byte fails here even if its fields are set
// correctly.
template <typename T>
Bytes BytesOf(const T& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}

// The record as it must lie on the device: the payload given, word 0 the
// CRC of everything after it.
Bytes WithCrc(const Bytes& payload) {
    const uint32_t crc = ReferenceCrc(payload.data(), payload.size());
    // The CRC is stored low byte first: a CRC of 0x11223344 would lie on the device as 44 33 22
    // 11.
    Bytes all = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                 static_cast<uint8_t>(crc >> 24)};
    all.insert(all.end(), payload.begin(), payload.end());
    return all;
}

// What the init functions leave in word 0 of a fresh record. The mirrored write replaces it with
// the CRC, so finding it on a device would mean that step was skipped.
const Bytes PLACEHOLDER = {0xAA, 0xAA, 0x55, 0x55};

TEST(SysDataTest, RecordTable) {
    struct Expected {
        const AmBackupDevice* device;
        uint32_t primary, mirror, size;
    };
    // Rows are in record index order, so renumbering the AM_SYSDATA_RECORD values means reordering
    // them. An EEPROM mirror lies 0x200 above its primary; the SRAM mirror lies 0x80 above, which
    // leaves room for the 96 (0x60) bytes of the record.
    const Expected expected[AM_SYSDATA_RECORD_COUNT] = {
        {&amBackupEepromDevice, 0x170, 0x370, 16}, {&amBackupEepromDevice, 0x140, 0x340, 48},
        {&amBackupEepromDevice, 0x100, 0x300, 64}, {&amBackupEepromDevice, 0x0D0, 0x2D0, 32},
        {&amBackupEepromDevice, 0x0B0, 0x2B0, 32}, {&amBackupEepromDevice, 0x0A0, 0x2A0, 16},
        {&amBackupSramDevice, 0x4000, 0x4080, 96}, {&amBackupEepromDevice, 0x000, 0x200, 32},
    };
    // Half-open range: end is the first byte after the copy.
    struct Span {
        const AmBackupDevice* device;
        uint32_t begin, end;
    };
    std::vector<Span> spans;
    for (int i = 0; i < AM_SYSDATA_RECORD_COUNT; ++i) {
        SCOPED_TRACE(i);
        for (int copy = 0; copy < 2; ++copy) {
            const AmBackupRecord& r = amSysDataRecordTable[i][copy];
            EXPECT_EQ(r.device, expected[i].device);
            EXPECT_EQ(r.address, copy == 0 ? expected[i].primary : expected[i].mirror);
            EXPECT_EQ(r.size, expected[i].size);
            EXPECT_EQ(r.crcFlag, 1u);
            EXPECT_EQ(r.idFlag, 0u);
            EXPECT_TRUE(amBackupCheckAddress(r.device, r.address, r.size));
            spans.push_back({r.device, r.address, r.address + r.size});
        }
    }
    // No two copies share a byte, and none reaches the game's own records.
    for (size_t a = 0; a < spans.size(); ++a) {
        EXPECT_LE(spans[a].end, spans[a].device == &amBackupSramDevice ? 0xC000u : 0x1000u);
        for (size_t b = a + 1; b < spans.size(); ++b) {
            // Addresses are relative to their device, so equal ranges on the EEPROM and the SRAM
            // do not collide.
            if (spans[a].device != spans[b].device) continue;
            // Touching is allowed: the 48-byte record at 0x140 ends at 0x170, exactly where the
            // next one begins.
            EXPECT_TRUE(spans[a].end <= spans[b].begin || spans[b].end <= spans[a].begin) << a << " " << b;
        }
    }
}

TEST(SysDataTest, DefaultsInMemoryCarryThePlaceholder) {
    AmSysDataBoardRecord board;
    amSysDataInitBoardRecord(&board);
    // 4 placeholder bytes, 11 zeros, the 16-character serial and its terminating zero make up the
    // 32 bytes of the record.
    EXPECT_EQ(BytesOf(board),
              Join({PLACEHOLDER, Repeat(0, 11), Bytes(amSysDataSerialTemplate, amSysDataSerialTemplate + 16), {0}}));
    EXPECT_TRUE(amMiscSerialIsValid(board.serial));

    AmSysDataNetworkRecord network;
    amSysDataInitNetworkRecord(&network);
    EXPECT_EQ(BytesOf(network), Join({PLACEHOLDER, Repeat(0, 4), {1, 0, 0, 0}, Repeat(0, 20)}));

    uint8_t filled[16];
    amSysDataInitFilledRecord(filled);
    EXPECT_EQ(Bytes(filled, filled + 16), Join({PLACEHOLDER, Repeat(0, 4), Repeat(0xFF, 8)}));

    // Null records are left alone.
    amSysDataInitBoardRecord(nullptr);
    amSysDataInitNetworkRecordMain(nullptr);
    amSysDataInitNetworkRecordSub(nullptr);
    amSysDataInitNetworkRecord(nullptr);
    amSysDataInitCoinRecord(nullptr);
    amSysDataInitCreditRecord(nullptr);
    amSysDataInitInstallRecord(nullptr);
    amSysDataInitSmallRecord(nullptr);
    amSysDataInitFilledRecord(nullptr);
}

// Every default written through its mirrored record lies byte for byte at
// both of its addresses, with the CRC in place of the placeholder.
TEST(SysDataTest, DefaultsOnTheDevicesByteForByte) {
    testkit::TempDirs dirs;
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());

    AmSysDataBoardRecord boardRecord;
    AmSysDataSmallRecord small;
    AmSysDataNetworkRecord main, sub;
    AmSysDataInstallRecord install;
    AmSysDataCoinRecord coin;
    AmSysDataCreditRecord credit;
    amSysDataInitBoardRecord(&boardRecord);
    amSysDataInitSmallRecord(&small);
    amSysDataInitNetworkRecordMain(&main);
    amSysDataInitNetworkRecordSub(&sub);
    amSysDataInitInstallRecord(&install);
    amSysDataInitCoinRecord(&coin);
    amSysDataInitCreditRecord(&credit);

    const Bytes serial(amSysDataSerialTemplate, amSysDataSerialTemplate + 16);
    const Bytes mask = {0xFF, 0xFF, 0xFF, 0x00};
    // The image pointer is not const because the mirrored write stores the CRC into the caller's
    // buffer.
    struct Case {
        int index;
        void* image;
        Bytes payload;  // bytes 4 to the end
    };
    // Payload offsets are 4 less than record offsets. The coin record's 28 leading zeros therefore
    // put the value 99 at record offset 32, and the network address at payload offset 8 lies at
    // record offset 12.
    const Case cases[] = {
        {AM_SYSDATA_RECORD_BOARD, &boardRecord, Join({Repeat(0, 9), {0x00, 0x00}, serial, {0}})},
        {AM_SYSDATA_RECORD_SMALL, &small, Repeat(0, 12)},
        {AM_SYSDATA_RECORD_NETWORK_MAIN, &main, Join({Repeat(0, 4), {1, 0, 0, 0}, {10, 0, 0, 1}, mask, Repeat(0, 12)})},
        {AM_SYSDATA_RECORD_NETWORK_SUB, &sub, Join({Repeat(0, 4), {1, 0, 0, 0}, {10, 0, 0, 2}, mask, Repeat(0, 12)})},
        {AM_SYSDATA_RECORD_INSTALL, &install, Repeat(0, 44)},
        {AM_SYSDATA_RECORD_COIN, &coin,
         Join({Repeat(0, 28), {99, 9, 4, 0, 1, 0, 1, 0, 1, 1, 0, 1}, Repeat(1, 8), Repeat(0, 12)})},
        {AM_SYSDATA_RECORD_CREDIT, &credit,
         Join({Repeat(0, 8), {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, Repeat(0, 64)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const AmBackupRecord* pair = amSysDataRecordTable[c.index];
        const Bytes expected = WithCrc(c.payload);
        // Must stop the test on a mismatch, since the table's size decides how many bytes are read
        // from the image below.
        ASSERT_EQ(expected.size(), pair[0].size);
        const auto* bytes = static_cast<const uint8_t*>(c.image);
        // Has to come before the write, which overwrites the placeholder in this same buffer.
        EXPECT_EQ(Bytes(bytes, bytes + 4), PLACEHOLDER);
        EXPECT_EQ(Bytes(bytes + 4, bytes + pair[0].size), c.payload);
        ASSERT_EQ(amBackupRecordWriteDup(c.image, pair), 0);
        EXPECT_EQ(Bytes(bytes, bytes + pair[0].size), expected);  // the caller's copy holds the CRC now
        EXPECT_EQ(board.Bytes(pair[0].device, pair[0].address, pair[0].size), expected);
        EXPECT_EQ(board.Bytes(pair[1].device, pair[1].address, pair[1].size), expected);
        EXPECT_NE(Bytes(expected.begin(), expected.begin() + 4), PLACEHOLDER);
    }
    // And they lie in the files, written through.
    std::string eeprom;
    // Read while the board is still open, so the bytes must have reached the file by the time the
    // write returned, not only on closing.
    ASSERT_TRUE(testkit::ReadFile(backuptest::EepromPath(dirs.Nvram()), &eeprom));
    EXPECT_EQ(eeprom.substr(0x100 + 32, 3), std::string("\x63\x09\x04"));
    EXPECT_EQ(eeprom.substr(0x2B0 + 12, 4), std::string("\x0A\x00\x00\x01", 4));
    std::string sram;
    ASSERT_TRUE(testkit::ReadFile(dirs.Nvram() + "/sram.bin", &sram));
    EXPECT_EQ(sram.substr(0x4080 + 12, 5), std::string("\x00\x00\x01\x00\x00", 5));
}

TEST(SysDataTest, BlankMemoryReadsAsNoRecord) {
    // A new board: an erased EEPROM and a zeroed SRAM hold no valid record,
    // so each one falls back to its default.
    testkit::TempDirs dirs;
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());
    for (int i = 0; i < AM_SYSDATA_RECORD_COUNT; ++i) {
        backuptest::Image image(amSysDataRecordTable[i][0].size);
        // Both copies are bad here, so the mirror cannot stand in for the primary and the CRC
        // error reaches the caller. For the SRAM record this also shows that an all-zero image
        // does not count as valid.
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecordTable[i], image.data()), AM_BACKUP_ERROR_CRC) << i;
    }
}

TEST(SysDataTest, ValidRecordsWithOutOfRangeFields) {
    testkit::TempDirs dirs;
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());
    // A coin record whose CRC holds but whose configuration does not: it
    // reads back as it is, and the credit module refuses the configuration,
    // falling back to its default and asking for the record to be rewritten.
    AmSysDataCoinRecord coin;
    amSysDataInitCoinRecord(&coin);
    coin.config.maxCredit = 200;
    coin.config.bonusAdder = 1;
    // The write computes the CRC over whatever the record holds, so these values are stored as a
    // valid record. Range checks are left to the credit module.
    ASSERT_EQ(amBackupRecordWriteDup(&coin, amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]), 0);
    AmSysDataCoinRecord read;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], &read), 0);
    EXPECT_EQ(read.config.maxCredit, 200);
    // Credits beyond any maximum in a valid credit record are held down.
    AmSysDataCreditRecord credit;
    amSysDataInitCreditRecord(&credit);
    credit.slots[0].credit = 250;
    credit.slots[0].coinRemainder = 200;
    ASSERT_EQ(amBackupRecordWriteDup(&credit, amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT]), 0);
    AmSysDataCreditRecord readCredit;
    ASSERT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], &readCredit), 0);

    // A refused configuration gives -2, yet the module is usable afterwards: it runs on its
    // default maximum of 99 and flags a change.
    EXPECT_EQ(amCreditInit(&read.config, readCredit.slots, &readCredit.bookkeeping), -2);
    EXPECT_EQ(amCreditIsChanged(0), 1);
    AmCreditConfig config;
    amCreditGetConfig(&config);
    EXPECT_EQ(config.maxCredit, 99);
    AmCreditPlayer slots[4];
    amCreditGetPlayerData(slots);
    EXPECT_EQ(slots[0].credit, 0);  // a replaced configuration starts from empty slots
    amCreditExit();

    // With the configuration back in range the same stored slots are accepted but limited: 250
    // credits become the maximum of 24 and the coin remainder of 200 becomes 0. Init then returns
    // 0, and the change shows under argument 1 instead of 0.
    read.config.maxCredit = 24;
    read.config.bonusAdder = 0;
    EXPECT_EQ(amCreditInit(&read.config, readCredit.slots, &readCredit.bookkeeping), 0);
    amCreditGetPlayerData(slots);
    EXPECT_EQ(slots[0].credit, 24);
    EXPECT_EQ(slots[0].coinRemainder, 0);
    EXPECT_EQ(amCreditIsChanged(1), 1);
    amCreditExit();
}

TEST(SysDataTest, Resolutions) {
    struct Case {
        int type, width, height;
    };
    // The last two rows lie outside the known types 0 to 7. They get the 640x480 of type 0 and
    // still return 0, so a caller cannot tell an unknown type from the result.
    const Case cases[] = {{0, 640, 480},  {1, 800, 600},  {2, 1024, 768}, {3, 1280, 1024}, {4, 800, 480},
                          {5, 1024, 600}, {6, 1280, 768}, {7, 1360, 768}, {8, 640, 480},   {-1, 640, 480}};
    for (const Case& c : cases) {
        int width = 0, height = 0;
        EXPECT_EQ(amSysDataGetResolution(c.type, &width, &height), 0);
        EXPECT_EQ(width, c.width) << c.type;
        EXPECT_EQ(height, c.height) << c.type;
    }
    int height = 0;
    // Either output may be left out, but not both: with nothing to fill in, the call returns -1.
    EXPECT_EQ(amSysDataGetResolution(6, nullptr, &height), 0);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(amSysDataGetResolution(6, nullptr, nullptr), -1);
}

}  // namespace
