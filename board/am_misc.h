#pragma once

#include <cstddef>
#include <cstdint>

// amMisc: the board library's toolbox. CRC-32 and CRC-16 tables and updates,
// an MD5 digest, hex dumps to standard error, time stamps with differences,
// and the board's serial-number, date-code and network-address formats.
// Every function is stateless apart from the clock seam below.

extern const char amMiscVersionText[];  // "amMisc Ver.0.03 Build:" date and time

// Reflected CRC-32 of polynomial 0xEDB88320: entry i is the CRC of byte i.
void amMiscCrc32MakeTable(uint32_t table[256]);
// crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8) for every byte. Callers start
// with 0xFFFFFFFF and keep the result as it is (not inverted).
uint32_t amMiscCrc32Update(const uint32_t table[256], size_t length, const void* data, uint32_t crc);

// The same construction on 16 bits with the reflected polynomial 0x8408.
void amMiscCrc16MakeTable(uint16_t table[256]);
uint16_t amMiscCrc16Update(const uint16_t table[256], size_t length, const void* data, uint16_t crc);

// MD5 (RFC 1321). The context is 172 bytes: state A to D, the byte count
// (low word first), the number of buffered bytes, a block buffer and the
// digest that amMiscMd5Final writes.
struct AmMiscMd5 {
    uint32_t state[4];
    uint32_t count[2];
    uint32_t buffered;
    uint8_t buffer[128];
    uint8_t digest[16];
};
static_assert(sizeof(AmMiscMd5) == 172, "MD5 context layout");

// Each returns 0, or -1 for a null context (or null data with a length).
// Update accepts any length: a partial block waits in the buffer.
int amMiscMd5Init(AmMiscMd5* context);
int amMiscMd5Update(AmMiscMd5* context, size_t length, const void* data);
int amMiscMd5Final(AmMiscMd5* context);

// Prints the title and a line, then per 16 bytes the row prefix (a printf
// format given the row's address as an unsigned int) and each byte as
// "%02X ", ending every row, full or partial, with a newline. Standard error.
void amMiscDumpHex(const char* title, const char* rowFormat, uint32_t startAddress, const void* data, size_t count);
// amMiscDumpHex with the row prefix "  " and start address 0.
void amMiscDumpHexSimple(const char* title, const void* data, size_t count);

// The library's clock: a 64-bit monotonic microsecond count (never the time
// of day, which can be set back) and a sleep on it. Tests install their own
// with amMiscSetClock so that time is theirs to step; null restores the
// system clock. Set it from one thread while nothing else uses the library.
struct AmMiscClock {
    int64_t (*now)(void* user);
    void (*sleep)(void* user, int64_t usec);
    void* user;
};
void amMiscSetClock(const AmMiscClock* clock);
int64_t amMiscClockUsec();
void amMiscSleepUsec(int64_t usec);

// A time stamp of the library's clock: {seconds, microseconds}.
struct AmMiscTime {
    int32_t seconds;
    int32_t microseconds;
};

// Fills the stamp from the library's clock; returns it (null stays null).
AmMiscTime* amMiscTimeGet(AmMiscTime* time);
// Microseconds from first to second, computed on 64 bits and held to the
// signed 32-bit range; -1 when either is null.
int32_t amMiscTimeDiff(const AmMiscTime* first, const AmMiscTime* second);
// Whole seconds from first to second (one less when the second's
// microseconds are below the first's); -1 when either is null.
int32_t amMiscTimeDiffSec(const AmMiscTime* first, const AmMiscTime* second);
// 1 when at least `usec` microseconds lie between first and second, or when
// second lies before first (a stamp from before a clock change counts as
// long past); 0 otherwise or when either is null. Timeouts use this rather
// than comparing amMiscTimeDiff, whose negative values would never expire.
int amMiscTimeIsElapsed(const AmMiscTime* first, const AmMiscTime* second, int64_t usec);

// Serial text: 16 characters and a NUL. Characters 0-3 and 5-7 are digits or
// upper-case letters other than I and O, character 4 is '-', 8-15 digits.
constexpr size_t AM_MISC_SERIAL_LENGTH = 16;

bool amMiscSerialIsValid(const char* text);
// Copies a valid serial to out (17 bytes) with the number at characters 8-11
// increased by one; returns the new number, or -1 (out untouched) for an
// invalid serial or a number already at 9999.
int amMiscSerialNext(const char* text, char* out);
// Writes the four characters "%2d%1d%1d" (no NUL): the business year from
// April minus 1957, the half-year (0 April-September, 1 October-March) and
// the month within the half (1-6). 0, or -1 for a month outside 1-12 or a
// business year outside 0-99 (out untouched).
int amMiscDateCode(int year, int month, char* out);
// Copies a valid serial to out (17 bytes) with the date code at character 8;
// -1 for an invalid serial or date.
int amMiscSerialSetDateCode(const char* text, int year, int month, char* out);
// Reverse of amMiscDateCode; 0, or -1 for a code that is not one.
int amMiscDateCodeDecode(const char* code, int* year, int* month);
// 11 bytes: serial characters 0-3 and 5-11. -1 for null arguments, a text
// shorter than 12 characters or an invalid serial.
int amMiscSerialPack(const char* text, uint8_t* out);

// Network hardware addresses: 6 bytes, a 3-byte vendor prefix then a 3-byte
// device number.
bool amMiscMacIsOwn(const uint8_t* address);
// Copies the address to out with the device number (bytes 3-5, 5 lowest)
// increased by one; returns the new number, or -1 (out untouched) when the
// prefix is not the board maker's or the number is already 0xFFFFFF.
int32_t amMiscMacNext(const uint8_t* address, uint8_t* out);
// The board maker's vendor prefix.
extern const uint8_t AM_MISC_MAC_VENDOR[3];
