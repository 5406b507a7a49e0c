/*
 * Checks board helpers that work without hardware: checksums, MD5, hex dumps, time differences,
 * serial and MAC numbers, and the version banners of the board modules. The checksum tests compare
 * against published values, zlib or a separate bitwise routine, so an error in a lookup table
 * cannot confirm itself. The time test swaps the clock behind amMiscTimeGet and amMiscSleepUsec
 * for a fake one and must put the system clock back for its last check.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/am_backup.h"
#include "board/am_chunk_data.h"
#include "board/am_credit.h"
#include "board/am_dipsw.h"
#include "board/am_disk.h"
#include "board/am_eeprom.h"
#include "board/am_hm.h"
#include "board/am_jvs.h"
#include "board/am_lib.h"
#include "board/am_misc.h"
#include "board/am_osinfo.h"
#include "board/am_sysdata.h"

namespace {

// A linear congruential generator, so the same size and seed give the same bytes on each run. Bits
// 16 to 23 of the state are taken because the low bits of such a generator repeat quickly. Seed 1
// becomes 0x41C67EA6 and yields 0xC6 first.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

TEST(AmMiscCrcTest, Crc32MatchesKnownValuesAndZlib) {
    uint32_t table[256];
    amMiscCrc32MakeTable(table);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
    EXPECT_EQ(amMiscCrc32Update(table, 3, "abc", 0xFFFFFFFFu), 0xCADBBE3Du);
    // No bytes leave the running value as it is, and the data pointer may then be null.
    EXPECT_EQ(amMiscCrc32Update(table, 0, nullptr, 0xFFFFFFFFu), 0xFFFFFFFFu);

    // zlib inverts on the way in and out; this CRC is used uninverted.
    for (size_t size : {1u, 7u, 64u, 1000u, 4096u}) {
        std::vector<uint8_t> data = Pattern(size, static_cast<uint32_t>(size));
        uint32_t expected = ~static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(size)));
        EXPECT_EQ(amMiscCrc32Update(table, size, data.data(), 0xFFFFFFFFu), expected) << size;
        // Fed in two pieces, the result is the same.
        uint32_t crc = amMiscCrc32Update(table, size / 3, data.data(), 0xFFFFFFFFu);
        // The split falls at a third: 7 bytes go in as 2 and 5, while size 1 starts with an empty
        // piece.
        crc = amMiscCrc32Update(table, size - size / 3, data.data() + size / 3, crc);
        EXPECT_EQ(crc, expected) << size;
    }
}

// Bit-by-bit reflected CRC-16, written apart from the table code.
uint16_t BitwiseCrc16(const uint8_t* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0x8408 is the polynomial 0x1021 with its bits reversed, to suit shifting right. It is
        // folded in whenever a set bit drops out: byte 0x01 from a start of 0 becomes 0x8408 and
        // ends as 0x1189.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    return crc;
}

TEST(AmMiscCrcTest, Crc16MatchesPublishedChecksAndBitwiseReference) {
    uint16_t table[256];
    amMiscCrc16MakeTable(table);
    const char* check = "123456789";
    // CRC-16/KERMIT (start 0) and CRC-16/X-25 (start and end 0xFFFF).
    EXPECT_EQ(amMiscCrc16Update(table, 9, check, 0x0000), 0x2189);
    // The ~ works on a promoted int and sets the upper bits too, so the cast is needed to compare
    // 16 bits.
    EXPECT_EQ(static_cast<uint16_t>(~amMiscCrc16Update(table, 9, check, 0xFFFF)), 0x906E);
    std::vector<uint8_t> data = Pattern(777, 5);
    EXPECT_EQ(amMiscCrc16Update(table, data.size(), data.data(), 0xFFFF),
              BitwiseCrc16(data.data(), data.size(), 0xFFFF));
}

// The piece size must not be 0, or the loop would never advance. Empty text skips the loop, so its
// digest comes from init and final alone. The checks are EXPECT because ASSERT needs a function
// that returns void.
std::string Md5Hex(const std::string& text, size_t piece) {
    AmMiscMd5 context;
    EXPECT_EQ(amMiscMd5Init(&context), 0);
    for (size_t at = 0; at < text.size(); at += piece) {
        size_t n = std::min(piece, text.size() - at);
        EXPECT_EQ(amMiscMd5Update(&context, n, text.data() + at), 0);
    }
    EXPECT_EQ(amMiscMd5Final(&context), 0);
    std::string hex;
    char digits[3];
    for (uint8_t b : context.digest) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

TEST(AmMiscMd5Test, RfcSuiteInWholeAndInPieces) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 64 bytes: a whole block, then a padding block of its own.
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const auto& [text, digest] : suite) {
        EXPECT_EQ(Md5Hex(text, text.size() + 1), digest) << '"' << text << '"';
        // 13 does not divide the 64-byte block, so pieces straddle its end: with 80 characters the
        // fifth piece puts 12 bytes in the first block and 1 in the second. In the 62-character
        // text the padding byte and 8-byte length no longer fit and take a second block.
        for (size_t piece : {1u, 13u, 64u}) EXPECT_EQ(Md5Hex(text, piece), digest) << '"' << text << "\" by " << piece;
    }
}

TEST(AmMiscMd5Test, WholeKilobytesAsTheInstallDiskFeedsThem) {
    // 2048-byte pieces of whole kilobytes; the digest of 4 KB of zeros.
    std::string zeros(4096, '\0');
    EXPECT_EQ(Md5Hex(zeros, 2048), "620f0b67a91f7f74151bc5be745b7110");
    AmMiscMd5 context;
    EXPECT_EQ(amMiscMd5Init(nullptr), -1);
    amMiscMd5Init(&context);
    EXPECT_EQ(amMiscMd5Update(&context, 5, nullptr), -1);
}

TEST(AmMiscDumpTest, RowsOfSixteenWithPrefixAndPartialLastRow) {
    uint8_t data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0xF0 + i);
    testing::internal::CaptureStderr();
    // The prefix format receives the running offset, which starts at 0x100 and grows by 16 per
    // row. Each byte is followed by a space, the last one in a row included.
    amMiscDumpHex("block", "%04X: ", 0x100, data, 20);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "block\n"
              "0100: F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \n"
              "0110: 00 01 02 03 \n");

    testing::internal::CaptureStderr();
    amMiscDumpHexSimple("t", data, 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "t\n  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF \n");
}

// The callbacks are plain functions, so the state travels through the user pointer. Sleeping just
// moves the time forward, which makes waits exact and instant.
struct FakeClock {
    int64_t now = 0;
    static int64_t Now(void* user) { return static_cast<FakeClock*>(user)->now; }
    static void Sleep(void* user, int64_t usec) { static_cast<FakeClock*>(user)->now += usec; }
};

TEST(AmMiscTimeTest, DifferencesAndTheClockSeam) {
    struct Case {
        AmMiscTime first, second;
        int32_t usec, sec;
    };
    // Differences are second minus first. Whole seconds round down, so -200000 microseconds gives
    // -1 while 200000 gives 0. The microsecond result is clamped to the int32_t range, which
    // 4,000,000,000 would exceed.
    const Case cases[] = {
        {{10, 900000}, {11, 100000}, 200000, 0},
        {{10, 100000}, {12, 100000}, 2000000, 2},
        {{11, 100000}, {10, 900000}, -200000, -1},
        // 4,000 seconds do not wrap the 32-bit microsecond value.
        {{0, 0}, {4000, 0}, INT32_MAX, 4000},
        {{4000, 0}, {0, 0}, INT32_MIN, -4000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amMiscTimeDiff(&c.first, &c.second), c.usec) << c.first.seconds << " " << c.second.seconds;
        EXPECT_EQ(amMiscTimeDiffSec(&c.first, &c.second), c.sec) << c.first.seconds << " " << c.second.seconds;
    }
    AmMiscTime t{1, 2};
    EXPECT_EQ(amMiscTimeDiff(nullptr, &t), -1);
    EXPECT_EQ(amMiscTimeDiffSec(&t, nullptr), -1);
    EXPECT_EQ(amMiscTimeGet(nullptr), nullptr);

    FakeClock fake;
    fake.now = 5000000123;  // beyond 32 bits of microseconds
    AmMiscClock clock{FakeClock::Now, FakeClock::Sleep, &fake};
    amMiscSetClock(&clock);
    AmMiscTime start;
    EXPECT_EQ(amMiscTimeGet(&start), &start);
    EXPECT_EQ(start.seconds, 5000);
    EXPECT_EQ(start.microseconds, 123);
    // First one microsecond short of the limit, then exactly on it: reaching 15000 counts as
    // elapsed.
    amMiscSleepUsec(14999);
    AmMiscTime now;
    amMiscTimeGet(&now);
    EXPECT_EQ(amMiscTimeDiff(&start, &now), 14999);
    EXPECT_EQ(amMiscTimeIsElapsed(&start, &now, 15000), 0);
    amMiscSleepUsec(1);
    amMiscTimeGet(&now);
    EXPECT_EQ(amMiscTimeIsElapsed(&start, &now, 15000), 1);
    // A stamp that lies in the future counts as long past, so a wait on it ends.
    EXPECT_EQ(amMiscTimeIsElapsed(&now, &start, 15000), 1);
    EXPECT_EQ(amMiscTimeIsElapsed(nullptr, &start, 15000), 0);
    // The clock's user pointer leads to a local variable, so it must be gone before the test
    // returns.
    amMiscSetClock(nullptr);

    // The system clock is monotonic and moves forward.
    AmMiscTime a, b;
    amMiscTimeGet(&a);
    amMiscSleepUsec(1000);
    amMiscTimeGet(&b);
    EXPECT_GE(amMiscTimeDiff(&a, &b), 1000);
}

TEST(AmMiscSerialTest, FormatChecks) {
    // A valid serial has 16 characters: four, a hyphen, three, then eight digits. The groups
    // around the hyphen may mix capital letters and digits.
    const std::pair<const char*, bool> cases[] = {
        {"ABCD-EFG01234567", true},
        {"A1B2-3C401234567", true},
        {"ABCI-EFG01234567", false},   // I is not used
        {"ABCD-EFO01234567", false},   // nor O
        {"ABCDXEFG01234567", false},   // character 4 must be '-'
        {"abcd-EFG01234567", false},   // upper case only
        {"ABCD-EFG0123456A", false},   // digits from character 8
        {"ABCD-EFG0123456", false},    // too short
        {"ABCD-EFG012345678", false},  // too long
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(amMiscSerialIsValid(text), valid) << text;
    EXPECT_FALSE(amMiscSerialIsValid(nullptr));
}

// Characters 8 to 11 are the running number and the last four stay as they are: 0999 becomes 1000,
// which is also returned. 9999 has no successor and a 15-character serial is invalid; both give -1
// and leave the output alone.
TEST(AmMiscSerialTest, NextCarriesAndStopsAt9999) {
    char out[17] = "untouched";
    EXPECT_EQ(amMiscSerialNext("ABCD-EFG09995678", out), 1000);
    EXPECT_STREQ(out, "ABCD-EFG10005678");
    EXPECT_EQ(amMiscSerialNext("ABCD-EFG00005678", out), 1);
    EXPECT_STREQ(out, "ABCD-EFG00015678");
    std::strcpy(out, "untouched");
    EXPECT_EQ(amMiscSerialNext("ABCD-EFG99995678", out), -1);
    EXPECT_EQ(amMiscSerialNext("ABCD-EFG0999567", out), -1);
    EXPECT_STREQ(out, "untouched");
}

// A code is two digits of business year counted from 1957, a half, and a month within that half.
// The year starts in April: February 2007 belongs to 2006, so 49, and is the fifth month of the
// October half, giving 4915. April 2007 opens year 50 as 5001.
TEST(AmMiscSerialTest, DateCodesBothWays) {
    char code[5] = {};
    EXPECT_EQ(amMiscDateCode(2007, 2, code), 0);
    EXPECT_STREQ(code, "4915");
    EXPECT_EQ(amMiscDateCode(2007, 4, code), 0);
    EXPECT_STREQ(code, "5001");
    EXPECT_EQ(amMiscDateCode(2007, 9, code), 0);
    EXPECT_STREQ(code, "5006");
    EXPECT_EQ(amMiscDateCode(2007, 10, code), 0);
    EXPECT_STREQ(code, "5011");
    EXPECT_EQ(amMiscDateCode(2007, 13, code), -1);
    EXPECT_EQ(amMiscDateCode(1957, 3, code), -1);  // business year -1
    EXPECT_EQ(amMiscDateCode(2057, 4, code), -1);  // business year 100

    // These are the calendar years that fit whole: code year 0 starts in April 1957 and year 99
    // ends in March 2057.
    for (int year = 1958; year <= 2056; ++year) {
        for (int month = 1; month <= 12; ++month) {
            ASSERT_EQ(amMiscDateCode(year, month, code), 0);
            int y = 0, m = 0;
            ASSERT_EQ(amMiscDateCodeDecode(code, &y, &m), 0) << code;
            EXPECT_EQ(y, year) << code;
            EXPECT_EQ(m, month) << code;
        }
    }
    int y, m;
    EXPECT_EQ(amMiscDateCodeDecode("4927", &y, &m), -1);  // month 7 of a half
    EXPECT_EQ(amMiscDateCodeDecode("4925", &y, &m), -1);  // half 2
    EXPECT_EQ(amMiscDateCodeDecode("4X15", &y, &m), -1);

    char serial[17];
    EXPECT_EQ(amMiscSerialSetDateCode("ABCD-EFG00005678", 2007, 2, serial), 0);
    EXPECT_STREQ(serial, "ABCD-EFG49155678");
    EXPECT_EQ(amMiscSerialSetDateCode("ABCD-EF", 2007, 2, serial), -1);
}

TEST(AmMiscSerialTest, PackKeepsElevenCharacters) {
    uint8_t packed[12] = {};
    EXPECT_EQ(amMiscSerialPack("ABCD-EFG01234567", packed), 0);
    // The hyphen and the last four digits are dropped. The length is given explicitly, so the
    // comparison needs no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(packed), 11), "ABCDEFG0123");
    EXPECT_EQ(amMiscSerialPack("ABCD-EFG0123", packed), -1);
    EXPECT_EQ(amMiscSerialPack(nullptr, packed), -1);
    EXPECT_EQ(amMiscSerialPack("ABCD-EFG01234567", nullptr), -1);
}

// The last three bytes form one 24-bit number, high byte first, so 00FFFF carries to 010000, which
// is also the return value. FFFFFF is refused, since a carry would run into the vendor prefix, and
// so is an address with another prefix.
TEST(AmMiscMacTest, OwnPrefixAndNextNumber) {
    uint8_t own[6] = {AM_MISC_MAC_VENDOR[0], AM_MISC_MAC_VENDOR[1], AM_MISC_MAC_VENDOR[2], 0x00, 0xFF, 0xFF};
    uint8_t out[6] = {};
    EXPECT_TRUE(amMiscMacIsOwn(own));
    EXPECT_EQ(amMiscMacNext(own, out), 0x010000);
    EXPECT_EQ(std::memcmp(out, own, 3), 0);
    EXPECT_EQ(out[3], 0x01);
    EXPECT_EQ(out[4], 0x00);
    EXPECT_EQ(out[5], 0x00);

    uint8_t last[6] = {own[0], own[1], own[2], 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(amMiscMacNext(last, out), -1);
    uint8_t other[6] = {0x00, 0x11, 0x22, 0x00, 0x00, 0x01};
    EXPECT_FALSE(amMiscMacIsOwn(other));
    EXPECT_EQ(amMiscMacNext(other, out), -1);
}

// Every module of the board library carries its banner: name, version and
// the build's date and time ("Mmm dd yyyy hh:mm:ss").
TEST(BoardLibraryBanners, EachModuleNamesItsVersionAndBuild) {
    const struct {
        const char* text;
        const char* head;
    } banners[] = {
        {amJvsVersionText, "amJvs Ver.0.45 Build:"},         {amLibVersionText, "amLib Ver.0.02 Build:"},
        {amDipswVersionText, "amDipsw Ver.0.03 Build:"},     {amHmVersionText, "amHm Ver.0.12 Build:"},
        {amMiscVersionText, "amMisc Ver.0.03 Build:"},       {amBackupVersionText, "amBackup Ver.0.05 Build:"},
        {amEepromVersionText, "amEeprom Ver.0.04 Build:"},   {amSysDataVersionText, "amSysData Ver.0.06 Build:"},
        {amCreditVersionText, "amCredit Ver.0.19 Build:"},   {amOsinfoVersionText, "amOsinfo Ver.0.22 Build:"},
        {amChunkDataVersionText, "amChunkData Ver.0.22 Build:"}, {amDiskVersionText, "amDisk Ver.0.11 Build:"},
    };
    for (const auto& banner : banners) {
        const std::string text = banner.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. It is an ASSERT because the substr below relies on the head being there.
        ASSERT_EQ(text.rfind(banner.head, 0), 0u) << text;
        const std::string build = text.substr(std::strlen(banner.head));
        // The length is fixed, since __DATE__ pads a one-digit day with a space, and the indexing
        // below depends on it.
        ASSERT_EQ(build.size(), 20u) << text;
        for (size_t at : {3u, 6u, 11u}) EXPECT_EQ(build[at], ' ') << text;
        for (size_t at : {14u, 17u}) EXPECT_EQ(build[at], ':') << text;
    }
}

}  // namespace
