/*
 * Tests the backup records kept in SRAM and EEPROM: their layout of CRC, identifier and payload,
 * the address checks of the devices, and the pairs of primary and mirror from which a damaged
 * primary is repaired. Images are made valid in memory, damaged on purpose and placed on a
 * software board; the tests then compare the result code, the image returned and the raw bytes on
 * the device. BackupTest needs no board, MirroredTest runs the same cases on both devices, and
 * BackupDeviceTest covers failures and copies of particular devices. The log level is global, so
 * the fixtures set it back to 0.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_eeprom.h"
#include "board/am_sysdata.h"
#include "tests/support/backup_board.h"
#include "tests/support/temp_dirs.h"

namespace {

using backuptest::BackupBoard;
using backuptest::Image;
using backuptest::ReferenceCrc;

// `text` must be an array of exactly eight characters, so literals carry their padding: "GAME01\0"
// is six characters, one written zero and the final one. Another length does not compile.
constexpr AmBackupRecord Record(const AmBackupDevice* device, uint32_t address, uint32_t size, uint32_t crc,
                                uint32_t id, const char (&text)[8]) {
    AmBackupRecord record = {device, address, size, crc, id, {}};
    for (int i = 0; i < 8; ++i) record.id[i] = text[i];
    return record;
}

// The CRC sits in the first four bytes in host byte order; memcpy reads it whatever the alignment
// of the image.
uint32_t Word0(const Image& image) {
    uint32_t word;
    std::memcpy(&word, image.data(), 4);
    return word;
}

// A valid image of the record holding `fill` in its payload.
Image ValidImage(const AmBackupRecord& record, uint8_t fill) {
    // The fill goes over the whole image and amBackupRecordMakeValid then overwrites the header.
    // With CRC and identifier that is 12 bytes, so a 36-byte record keeps 24 bytes of fill.
    Image image(record.size, fill);
    EXPECT_EQ(amBackupRecordMakeValid(&record, image.data()), 0);
    return image;
}

class BackupTest : public testing::Test {
protected:
    void SetUp() override { amBackupInit(); }
    void TearDown() override {
        amBackupExit();
        // DiagnosticsAtRaisedLevels ends at level 2, which would otherwise let later tests print.
        amBackupSetLogLevel(0);
    }
};

TEST_F(BackupTest, CrcOfTheRecordKind) {
    // "abc" after the CRC word: the complement of the published CRC-32.
    const AmBackupRecord abc = {&amBackupEepromDevice, 0, 7, 1, 0, {}};
    Image image(7);
    std::memcpy(image.data() + 4, "abc", 3);
    ASSERT_EQ(amBackupRecordMakeValid(&abc, image.data()), 0);
    // The published CRC-32 of "abc" is 0x352441C2 and its complement is 0xCADBBE3D: the final
    // inversion is left out here.
    EXPECT_EQ(Word0(image), 0xCADBBE3Du);

    // A record of four bytes covers nothing: the start value.
    const AmBackupRecord empty = {&amBackupEepromDevice, 0, 4, 1, 0, {}};
    Image none(4, 0x77);
    ASSERT_EQ(amBackupRecordMakeValid(&empty, none.data()), 0);
    EXPECT_EQ(Word0(none), 0xFFFFFFFFu);
    EXPECT_EQ(amBackupRecordCheckValid(&empty, none.data()), 0);

    std::mt19937 random(7);
    const AmBackupRecord big = {&amBackupSramDevice, 0, 256, 1, 0, {}};
    Image payload(256);
    // Starts at 4, as the first word is for the CRC; the 252 bytes checked below are 256 less that
    // word. The fixed seed repeats the same payload in each run.
    for (size_t i = 4; i < 256; ++i) payload[i] = static_cast<uint8_t>(random());
    ASSERT_EQ(amBackupRecordMakeValid(&big, payload.data()), 0);
    EXPECT_EQ(Word0(payload), ReferenceCrc(payload.data() + 4, 252));
}

TEST_F(BackupTest, IdentifierLayoutAndChecks) {
    // The 24 bytes hold the CRC in 0 to 3, the identifier in 4 to 11 and the payload in 12 to 23.
    // The CRC covers the 20 bytes after itself.
    const AmBackupRecord withCrc = Record(&amBackupSramDevice, 0, 24, 1, 1, "GAME01\0");
    Image image(24, 0xEE);
    ASSERT_EQ(amBackupRecordMakeValid(&withCrc, image.data()), 0);
    std::vector<uint8_t> bytes = image.Bytes();
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 12),
              (std::vector<uint8_t>{'G', 'A', 'M', 'E', '0', '1', 0, 0}));
    EXPECT_EQ(Word0(image), ReferenceCrc(image.data() + 4, 20));  // the identifier is covered
    EXPECT_EQ(amBackupRecordCheckValid(&withCrc, image.data()), 0);

    Image payload = image;
    payload[20] ^= 1;
    EXPECT_EQ(amBackupRecordCheckValid(&withCrc, payload.data()), AM_BACKUP_ERROR_CRC);
    Image other = image;
    other[5] = 'X';
    EXPECT_EQ(amBackupRecordCheckValid(&withCrc, other.data()), AM_BACKUP_ERROR_ID);  // wins over the CRC
    other = image;
    other[10] = 'Z';  // text beyond the terminator still counts: "GAME01Z" is another identifier
    EXPECT_EQ(amBackupRecordCheckValid(&withCrc, other.data()), AM_BACKUP_ERROR_ID);

    // Without a CRC the identifier starts the record and nothing else is checked.
    const AmBackupRecord idOnly = Record(&amBackupEepromDevice, 0, 12, 0, 1, "ABC\0\0\0\0");
    Image plain(12, 0x55);
    ASSERT_EQ(amBackupRecordMakeValid(&idOnly, plain.data()), 0);
    EXPECT_EQ(plain.Bytes(), (std::vector<uint8_t>{'A', 'B', 'C', 0, 0, 0, 0, 0, 0x55, 0x55, 0x55, 0x55}));
    plain[9] = 0;
    EXPECT_EQ(amBackupRecordCheckValid(&idOnly, plain.data()), 0);

    // A descriptor too small for its own header, and null arguments.
    const AmBackupRecord tiny = Record(&amBackupEepromDevice, 0, 8, 1, 1, "A\0\0\0\0\0\0");
    EXPECT_EQ(amBackupRecordMakeValid(&tiny, image.data()), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(amBackupRecordCheckValid(&tiny, image.data()), AM_BACKUP_ERROR_ADDRESS);
    const AmBackupRecord three = {&amBackupEepromDevice, 0, 3, 1, 0, {}};
    EXPECT_EQ(amBackupRecordCheckValid(&three, image.data()), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(amBackupRecordMakeValid(nullptr, image.data()), AM_BACKUP_ERROR_ARGUMENT);
    EXPECT_EQ(amBackupRecordCheckValid(&withCrc, nullptr), AM_BACKUP_ERROR_ARGUMENT);
    // Mind the argument order: the read takes the record first, the write takes the image first.
    EXPECT_EQ(amBackupRecordReadDup(nullptr, image.data()), AM_BACKUP_ERROR_ARGUMENT);
    EXPECT_EQ(amBackupRecordWriteDup(image.data(), nullptr), AM_BACKUP_ERROR_ARGUMENT);
}

TEST_F(BackupTest, AddressChecks) {
    struct Case {
        const AmBackupDevice* device;
        uint32_t address;
        uint32_t size;
        bool valid;
    };
    // The cases imply a size of 0x40000 with alignment 4 for the SRAM and 0x2000 with alignment 1
    // for the EEPROM, so "odd" here means not divisible by 4. The wrapping case gives 0xFFFFFFFC +
    // 8 = 4 in 32 bits, which a plain comparison of the end with the size would accept.
    const Case cases[] = {
        {&amBackupSramDevice, 0x3FFFC, 4, true},      // ends at the device end
        {&amBackupSramDevice, 0x3FFFC, 8, false},     // beyond it
        {&amBackupSramDevice, 0, 0x40000, true},      //
        {&amBackupSramDevice, 0, 0x40004, false},     //
        {&amBackupSramDevice, 2, 4, false},           // odd address
        {&amBackupSramDevice, 4, 6, false},           // odd size
        {&amBackupSramDevice, 0xFFFFFFFC, 8, false},  // wraps around
        {&amBackupEepromDevice, 0x1FFF, 1, true},     // alignment 1
        {&amBackupEepromDevice, 0x1FFF, 2, false},    //
        {&amBackupEepromDevice, 0x2000, 0, true},     // empty range at the end
        {nullptr, 0, 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amBackupCheckAddress(c.device, c.address, c.size), c.valid) << std::hex << c.address << " " << c.size;
    }
    uint32_t buffer[4];
    amBackupSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRead(&amBackupSramDevice, 2, buffer, 4), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(amBackupWrite(&amBackupEepromDevice, buffer, 0x1FFF, 2), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(amBackupCopy(&amBackupEepromDevice, 0, 0x1FF0, 0x20), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "amBackupRead: invalid address.\namBackupWrite: invalid address.\namBackupCopy: invalid address.\n");
    // The SRAM has no copy; a device without functions has none of them.
    EXPECT_EQ(amBackupCopy(&amBackupSramDevice, 0, 16, 16), AM_BACKUP_ERROR_NO_FUNCTION);
    // Size 64 and alignment 1 make the requests below valid in themselves, so the missing function
    // is what gets reported. The last check passes a null buffer to the same device: there the
    // argument error comes first.
    const AmBackupDevice bare = {64, 1, nullptr, nullptr, nullptr};
    EXPECT_EQ(amBackupRead(&bare, 0, buffer, 4), AM_BACKUP_ERROR_NO_FUNCTION);
    EXPECT_EQ(amBackupWrite(&bare, buffer, 0, 4), AM_BACKUP_ERROR_NO_FUNCTION);
    EXPECT_EQ(amBackupRead(nullptr, 0, buffer, 4), AM_BACKUP_ERROR_ARGUMENT);
    EXPECT_EQ(amBackupWrite(&bare, nullptr, 0, 4), AM_BACKUP_ERROR_ARGUMENT);
}

TEST_F(BackupTest, PrintableIdentifiers) {
    char out[8];
    // The literal is split because "\x7FCD" would be read as a single hexadecimal escape.
    EXPECT_STREQ(amBackupMakePrintable("AB\x01\x7F"
                                       "CD",
                                       out, 8),
                 "AB??CD");
    // The size counts the terminator: 8 leaves room for seven characters and 3 for two. A size of
    // 0 has no room even for the terminator, hence the null result below.
    EXPECT_STREQ(amBackupMakePrintable("ABCDEFGHIJ", out, 8), "ABCDEFG");
    EXPECT_STREQ(amBackupMakePrintable("ABCDEFGHIJ", out, 3), "AB");
    EXPECT_STREQ(amBackupMakePrintable("\xFF", out, 8), "?");
    EXPECT_EQ(amBackupMakePrintable("A", out, 0), nullptr);
    EXPECT_EQ(amBackupMakePrintable(nullptr, out, 8), nullptr);
}

TEST_F(BackupTest, DiagnosticsAtRaisedLevels) {
    const AmBackupRecord record = Record(&amBackupSramDevice, 0xC000, 16, 1, 1, "NEW\0\0\0\0");
    // The control byte in the second place comes out as "?" in the message. The split literal
    // keeps the "D" out of the hexadecimal escape.
    const AmBackupRecord old = Record(&amBackupSramDevice, 0xC000, 16, 1, 1,
                                      "O\x01"
                                      "D\0\0\0\0");
    Image image = ValidImage(old, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRecordCheckValid(&record, image.data()), AM_BACKUP_ERROR_ID);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // level 0 is silent
    amBackupSetLogLevel(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRecordCheckValid(&record, image.data()), AM_BACKUP_ERROR_ID);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "amBackupRecordCheckValid: id error. NewId=NEW OldId=O?D\n");
    Image good = ValidImage(record, 0);
    // After CRC and identifier, byte 12 is the first of the payload. NewCrc is calculated over the
    // 16 - 4 = 12 bytes, OldCrc is the word stored in the image.
    good[12] ^= 0xFF;
    char expected[128];
    std::snprintf(expected, sizeof expected, "amBackupRecordCheckValid: crc error. NewCrc=%08X OldCrc=%08X\n",
                  ReferenceCrc(good.data() + 4, 12), Word0(good));
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRecordCheckValid(&record, good.data()), AM_BACKUP_ERROR_CRC);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    amBackupSetLogLevel(2);
    good[12] ^= 0xFF;
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRecordCheckValid(&record, good.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  Record = { StartAdr=0000C000, Size=10, bCrc=y, UniqId=NEW }\n  NewId=NEW OldId=NEW\n");
    // A record without identifier prints "(none)" and no line comparing identifiers. Sizes are
    // printed in hexadecimal: 64 appears as 40, and the 16 above as 10.
    const AmBackupRecord plain = {&amBackupEepromDevice, 0x100, 64, 1, 0, {}};
    Image coin = ValidImage(plain, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(amBackupRecordCheckValid(&plain, coin.data()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  Record = { StartAdr=00000100, Size=40, bCrc=y, UniqId=(none) }\n");
}

// The mirrored operations, on the SRAM and on the EEPROM alike.
class MirroredTest : public testing::TestWithParam<const AmBackupDevice*> {
protected:
    // Each test gets a new board on its own directory. The copies lie 0x80 = 128 bytes apart, so
    // the 36-byte records do not overlap, and they share one identifier, as they are two copies of
    // one record.
    void SetUp() override {
        m_Board = std::make_unique<BackupBoard>(m_Dirs.Nvram());
        ASSERT_TRUE(m_Board->Ready());
        const AmBackupDevice* device = GetParam();
        const uint32_t base = device == &amBackupSramDevice ? 0xC000 : 0x1000;
        m_Pair[0] = Record(device, base, 36, 1, 1, "RECORD\0");
        m_Pair[1] = Record(device, base + 0x80, 36, 1, 1, "RECORD\0");
    }
    void TearDown() override { amBackupSetLogLevel(0); }

    // Reads the raw bytes through the board and not through the record functions, so a repair or a
    // write is seen as it lies on the device.
    std::vector<uint8_t> Copy(int which) { return m_Board->Bytes(GetParam(), m_Pair[which].address, 36); }
    void Put(int which, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(m_Board->Poke(GetParam(), m_Pair[which].address, bytes));
    }
    // Byte 20 is in the payload: the identifier stays intact and the CRC no longer fits. The bytes
    // are taken by value, so the caller's copy stays good.
    static std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes) {
        bytes[20] ^= 0x40;
        return bytes;
    }
    // Builds a record with another identifier and a matching CRC. The matching CRC is what sets
    // another owner's record apart from damage.
    std::vector<uint8_t> Foreign(uint8_t fill) {
        AmBackupRecord other = m_Pair[0];
        std::memcpy(other.id, "OTHER\0\0", 8);
        return ValidImage(other, fill).Bytes();
    }

    // Declared before m_Board, so the board is destroyed while its directory still exists.
    testkit::TempDirs m_Dirs;
    std::unique_ptr<BackupBoard> m_Board;
    AmBackupRecord m_Pair[2];
};

TEST_P(MirroredTest, ReadWithRepairTable) {
    const std::vector<uint8_t> oldValue = ValidImage(m_Pair[0], 0x11).Bytes();
    const std::vector<uint8_t> newValue = ValidImage(m_Pair[0], 0x22).Bytes();
    const std::vector<uint8_t> foreign = Foreign(0x33);
    struct Case {
        const char* name;
        std::vector<uint8_t> primary, mirror;
        int result;                  // of the mirrored read
        std::vector<uint8_t> image;  // what it reads
        std::vector<uint8_t> after;  // the primary afterwards
        int strict;                  // result of the strict read
        bool strictStops = false;    // the strict read keeps to a foreign primary
    };
    // A good primary is returned, and a differing mirror is left as it is. Otherwise the result
    // comes from the mirror: with both bad the caller gets the mirror's bytes and an error, and
    // the primary is not overwritten. The strict read differs for a foreign primary, which it
    // returns with the identifier error. Blank copies are not foreign, as their CRC is wrong too,
    // so the strict read goes on to the mirror.
    const std::vector<Case> cases = {
        {"both good", newValue, oldValue, 0, newValue, newValue, 0},
        {"primary bad", Damaged(newValue), oldValue, 0, oldValue, oldValue, 0},
        {"mirror bad", newValue, Damaged(oldValue), 0, newValue, newValue, 0},
        {"both bad", Damaged(newValue), Damaged(oldValue), AM_BACKUP_ERROR_CRC, Damaged(oldValue), Damaged(newValue),
         AM_BACKUP_ERROR_CRC},
        {"foreign primary", foreign, oldValue, 0, oldValue, oldValue, AM_BACKUP_ERROR_ID, true},
        {"foreign both", foreign, Foreign(0x44), AM_BACKUP_ERROR_ID, Foreign(0x44), foreign, AM_BACKUP_ERROR_ID, true},
        {"blank", std::vector<uint8_t>(36, 0xFF), std::vector<uint8_t>(36, 0), AM_BACKUP_ERROR_ID,
         std::vector<uint8_t>(36, 0), std::vector<uint8_t>(36, 0xFF), AM_BACKUP_ERROR_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool strict : {false, true}) {
            // Both copies are put back for the strict run, since the first read may have repaired
            // the primary.
            Put(0, c.primary);
            Put(1, c.mirror);
            Image image(36);
            const int result = strict ? amBackupRecordReadDupStrict(m_Pair, image.data())
                                      : amBackupRecordReadDup(m_Pair, image.data());
            if (strict) {
                EXPECT_EQ(result, c.strict);
                if (c.strictStops) {
                    // Another owner's record: neither replaced nor repaired.
                    EXPECT_EQ(image.Bytes(), c.primary);
                    EXPECT_EQ(Copy(0), c.primary);
                    continue;
                }
            } else {
                EXPECT_EQ(result, c.result);
            }
            EXPECT_EQ(image.Bytes(), c.image);
            EXPECT_EQ(Copy(0), c.after);
            EXPECT_EQ(Copy(1), c.mirror);  // a read never writes the mirror
        }
    }

    // Both bad: the caller writes its defaults back, and both copies hold them.
    Put(0, Damaged(newValue));
    Put(1, Damaged(oldValue));
    Image defaults(36, 0x5A);
    EXPECT_EQ(amBackupRecordWriteDup(defaults.data(), m_Pair), 0);
    EXPECT_EQ(amBackupRecordCheckValid(&m_Pair[0], defaults.data()), 0);  // the image keeps CRC and id
    // The write stored CRC and identifier in the caller's buffer, which is why the copies can be
    // compared with `defaults` itself.
    EXPECT_EQ(Copy(0), defaults.Bytes());
    EXPECT_EQ(Copy(1), defaults.Bytes());
    Image back(36);
    EXPECT_EQ(amBackupRecordReadDup(m_Pair, back.data()), 0);
    EXPECT_EQ(back.Bytes(), defaults.Bytes());
}

TEST_P(MirroredTest, StrictReadRepairsATornPrimary) {
    // A primary torn while its identifier was written has a bad CRC too: it
    // is damage, not another owner's record, and the mirror holds the data.
    const std::vector<uint8_t> value = ValidImage(m_Pair[0], 0x66).Bytes();
    std::vector<uint8_t> torn = value;
    // Bytes 5 and 6 belong to the identifier, which spans 4 to 11. The stored CRC is left as it
    // was and no longer matches, unlike the one in an image made by Foreign.
    torn[5] = 0xFF;
    torn[6] = 0xFF;
    Put(0, torn);
    Put(1, value);
    Image image(36);
    EXPECT_EQ(amBackupRecordReadDupStrict(m_Pair, image.data()), 0);
    EXPECT_EQ(image.Bytes(), value);
    EXPECT_EQ(Copy(0), value);
}

// The order keeps one good copy at each moment: while the mirror is written the primary holds the
// old value, and while the primary is written the mirror has the new one.
TEST_P(MirroredTest, WritesGoToTheMirrorFirst) {
    Image image(36, 0x77);
    m_Board->Board().Device().ResetCounters();
    m_Board->Eeprom().ResetCounters();
    ASSERT_EQ(amBackupRecordWriteDup(image.data(), m_Pair), 0);
    std::vector<uint32_t> addresses;
    if (GetParam() == &amBackupSramDevice) {
        for (const auto& t : m_Board->Board().Device().GetSramTransfers()) {
            if (t.write) addresses.push_back(t.offset);
        }
        EXPECT_EQ(addresses, (std::vector<uint32_t>{m_Pair[1].address, m_Pair[0].address}));
    } else {
        for (const auto& t : m_Board->Eeprom().GetTransfers()) {
            // The first two bytes sent are the memory address, high byte first: 0x10 and 0x80 give
            // 0x1080.
            addresses.push_back(static_cast<uint32_t>(t.sent[0] << 8 | t.sent[1]));
        }
        // 36 bytes from a page start: three page writes per copy.
        const uint32_t m = m_Pair[1].address, p = m_Pair[0].address;
        // With the base 0x1000 these are 0x1080, 0x1090, 0x10A0 and then 0x1000, 0x1010, 0x1020,
        // for 16 + 16 + 4 bytes per copy.
        EXPECT_EQ(addresses, (std::vector<uint32_t>{m, m + 16, m + 32, p, p + 16, p + 32}));
    }
    EXPECT_EQ(Copy(0), image.Bytes());
    EXPECT_EQ(Copy(1), image.Bytes());
}

TEST_P(MirroredTest, AFailedMirrorWriteLeavesThePrimaryAlone) {
    const std::vector<uint8_t> oldValue = ValidImage(m_Pair[0], 0x11).Bytes();
    Put(0, oldValue);
    Put(1, oldValue);
    Image image(36, 0x22);
    // The mirror's write breaks off after 10 bytes.
    m_Board->SetWriteFault(GetParam(), 10);
    const int expected = GetParam() == &amBackupSramDevice ? AM_BACKUP_ERROR_SRAM : AM_EEPROM_ERROR_WRITE;
    EXPECT_EQ(amBackupRecordWriteDup(image.data(), m_Pair), expected);
    m_Board->SetWriteFault(GetParam(), -1);
    EXPECT_EQ(Copy(0), oldValue);
    EXPECT_NE(Copy(1), oldValue);
    Image back(36);
    EXPECT_EQ(amBackupRecordReadDup(m_Pair, back.data()), 0);
    EXPECT_EQ(back.Bytes(), oldValue);
}

TEST_P(MirroredTest, AMirrorOutsideTheDeviceStopsTheWrite) {
    // Not a device-level failure, yet writing the primary after it would
    // leave no second copy to fall back on.
    const std::vector<uint8_t> oldValue = ValidImage(m_Pair[0], 0x11).Bytes();
    Put(0, oldValue);
    AmBackupRecord pair[2] = {m_Pair[0], m_Pair[1]};
    // The device size is the first address past the end, so the range check refuses the mirror.
    pair[1].address = GetParam()->size;
    Image image(36, 0x22);
    EXPECT_EQ(amBackupRecordWriteDup(image.data(), pair), AM_BACKUP_ERROR_ADDRESS);
    EXPECT_EQ(Copy(0), oldValue);
}

TEST_P(MirroredTest, AFailedRepairStillReadsTheGoodMirror) {
    const std::vector<uint8_t> value = ValidImage(m_Pair[0], 0x31).Bytes();
    Put(0, Damaged(value));
    Put(1, value);
    // With 0 the write fails before its first byte. Set after the two Put calls, the fault hits
    // the repair of the primary. The read still returns 0, as the mirror's data is good, and the
    // failed repair shows in the log.
    m_Board->SetWriteFault(GetParam(), 0);
    amBackupSetLogLevel(1);
    testing::internal::CaptureStderr();
    Image image(36);
    EXPECT_EQ(amBackupRecordReadDup(m_Pair, image.data()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("amBackupRecordReadDup: cannot repair the primary."),
              std::string::npos);
    EXPECT_EQ(image.Bytes(), value);
    m_Board->SetWriteFault(GetParam(), -1);
    EXPECT_EQ(Copy(1), value);
}

TEST_P(MirroredTest, RandomImagesAreRefusedCleanly) {
    // The fixed seed keeps the noise the same in each run, so a chance match of a CRC cannot make
    // the test fail now and then.
    std::mt19937 random(12345);
    const uint32_t size = GetParam()->size;
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> noise(size);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
        ASSERT_TRUE(m_Board->Poke(GetParam(), 0, noise));
        for (uint32_t length : {4u, 16u, 36u, 96u}) {
            for (int id = 0; id < 2; ++id) {
                AmBackupRecord pair[2] = {Record(GetParam(), 0x100, length, 1, id, "NOISE\0\0"),
                                          Record(GetParam(), 0x200, length, 1, id, "NOISE\0\0")};
                // A record with CRC and identifier needs 12 bytes; a 4-byte one would be refused
                // with an address error, which this test does not accept.
                if (length < 12 && id) continue;
                Image image(length);
                const int result = amBackupRecordReadDup(pair, image.data());
                EXPECT_TRUE(result == AM_BACKUP_ERROR_CRC || result == AM_BACKUP_ERROR_ID) << result;
            }
        }
        EXPECT_EQ(m_Board->Bytes(GetParam(), 0, size), noise);  // nothing was "repaired"
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, MirroredTest, testing::Values(&amBackupSramDevice, &amBackupEepromDevice),
                         [](const testing::TestParamInfo<const AmBackupDevice*>& info) {
                             return std::string(info.param == &amBackupSramDevice ? "Sram" : "Eeprom");
                         });

TEST(BackupDeviceTest, EepromFailuresOfThePrimaryAreNotRetriedOnTheMirror) {
    testkit::TempDirs dirs;
    backuptest::StepClock clock;
    clock.step = 1000;
    clock.Install();
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());
    const AmBackupRecord* coin = amSysDataRecordTable[AM_SYSDATA_RECORD_COIN];
    Image image(64);
    struct Case {
        int count, after, result;
    };
    // In the first case setting the address fails; in the second that step passes and the read
    // after it fails. Both are device errors, unlike a bad CRC or identifier, so the mirror is not
    // tried.
    for (Case c : {Case{-1, 0, AM_EEPROM_ERROR_SEEK}, Case{1, 1, AM_EEPROM_ERROR_READ}}) {
        board.Eeprom().ResetCounters();
        board.Eeprom().InjectNaks(c.count, c.after);
        EXPECT_EQ(amBackupRecordReadDup(coin, image.data()), c.result);
        board.Eeprom().InjectNaks(0);
        for (const auto& t : board.Eeprom().GetTransfers()) {
            if (t.size == PLATFORM_I2C_SMBUS_BYTE_DATA) {
                EXPECT_EQ(t.command, 0x01);  // the primary 0x100 only
            }
        }
    }
    // A start-up without the EEPROM fails at once on every record.
    amEepromExit();
    EXPECT_EQ(amBackupRecordReadDup(coin, image.data()), AM_EEPROM_ERROR_SEEK);
}

TEST(BackupDeviceTest, CopiesWithinTheEeprom) {
    testkit::TempDirs dirs;
    BackupBoard board(dirs.Nvram());
    ASSERT_TRUE(board.Ready());
    amBackupInit();
    const AmBackupRecord source = {&amBackupEepromDevice, 0x1000, 36, 1, 0, {}};
    const AmBackupRecord target = {&amBackupEepromDevice, 0x1800, 36, 1, 0, {}};
    Image image = ValidImage(source, 0x42);
    ASSERT_EQ(amBackupRecordWrite(image.data(), &source), 0);
    EXPECT_EQ(amBackupRecordCopy(&source, &target), 0);
    Image back(36);
    EXPECT_EQ(amBackupRecordRead(&target, back.data()), 0);
    EXPECT_EQ(back.Bytes(), image.Bytes());
    // Source and target now lie on different devices, for which there is no copy function.
    const AmBackupRecord sram = {&amBackupSramDevice, 0x1000, 36, 1, 0, {}};
    EXPECT_EQ(amBackupRecordCopy(&source, &sram), AM_BACKUP_ERROR_NO_FUNCTION);
}

TEST(BackupDeviceTest, TruncatedFilesAreRefusedAndKept) {
    testkit::TempDirs dirs;
    // Both files are far shorter than their devices: 1000 bytes against 0x40000 and 100 against
    // 0x2000.
    const std::string sram(1000, '\x01');
    const std::string eeprom(100, '\x02');
    ASSERT_TRUE(testkit::WriteFile(dirs.Nvram() + "/sram.bin", sram));
    ASSERT_TRUE(testkit::WriteFile(backuptest::EepromPath(dirs.Nvram()), eeprom));
    testing::internal::CaptureStderr();
    {
        // The inner block destroys the board before the files are read back, so a write made while
        // closing would show as well.
        BackupBoard board(dirs.Nvram());
        EXPECT_FALSE(board.Ready());
        Image image(96);
        // The error codes depend on the device: the SRAM gives one code for reading and writing,
        // the EEPROM a seek error for the read and a write error for the write.
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT], image.data()),
                  AM_BACKUP_ERROR_SRAM);
        EXPECT_EQ(amBackupRecordWriteDup(image.data(), amSysDataRecordTable[AM_SYSDATA_RECORD_CREDIT]),
                  AM_BACKUP_ERROR_SRAM);
        EXPECT_EQ(amBackupRecordReadDup(amSysDataRecordTable[AM_SYSDATA_RECORD_COIN], image.data()),
                  AM_EEPROM_ERROR_SEEK);
        EXPECT_EQ(amBackupRecordWriteDup(image.data(), amSysDataRecordTable[AM_SYSDATA_RECORD_COIN]),
                  AM_EEPROM_ERROR_WRITE);
    }
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("refused"), std::string::npos);
    std::string after;
    ASSERT_TRUE(testkit::ReadFile(dirs.Nvram() + "/sram.bin", &after));
    EXPECT_EQ(after, sram);
    ASSERT_TRUE(testkit::ReadFile(backuptest::EepromPath(dirs.Nvram()), &after));
    EXPECT_EQ(after, eeprom);
}

}  // namespace
