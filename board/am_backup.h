#pragma once

#include <cstddef>
#include <cstdint>

// amBackup: the battery-backed SRAM and the I2C EEPROM as backup devices
// with bounds and alignment checks, and fixed-size records on them, each
// with a CRC-32 in word 0 and an optional 8-byte identifier, kept twice (a
// primary and a mirror) so that a damaged copy is repaired from the other.
// Main thread only; the operations need amBackupInit to have built the CRC
// table. Diagnostics go to standard error above log level 0.
//
// Record image, little-endian: with the CRC flag, word 0 is the CRC-32 of
// bytes 4 to size-1 (reflected polynomial 0xEDB88320, started at 0xFFFFFFFF,
// not inverted); the identifier, when present, follows at offset 4 (at 0
// without a CRC), zero-padded to 8 bytes; the payload comes after.

extern const char amBackupVersionText[];  // "amBackup Ver.0.05 Build:" date and time

// Result codes. -1 to -9 are device-level codes passed up from the EEPROM
// driver (board/am_eeprom.h).
inline constexpr int AM_BACKUP_ERROR_ARGUMENT = -11;     // a null argument
inline constexpr int AM_BACKUP_ERROR_SRAM = -12;         // an SRAM transfer failed
inline constexpr int AM_BACKUP_ERROR_ADDRESS = -13;      // outside the device, not aligned, or no room for the header
inline constexpr int AM_BACKUP_ERROR_CRC = -14;          // CRC mismatch
inline constexpr int AM_BACKUP_ERROR_ID = -15;           // identifier mismatch
inline constexpr int AM_BACKUP_ERROR_NO_FUNCTION = -16;  // the device cannot do the operation

// A backup device: its size, the alignment every address and size must keep
// (a power of two), and its transfer functions (0 or a negative code; each
// may be absent).
struct AmBackupDevice {
    uint32_t size;
    uint32_t alignment;
    int (*read)(uint32_t address, void* buffer, uint32_t size);
    int (*write)(const void* buffer, uint32_t address, uint32_t size);
    int (*copy)(uint32_t fromAddress, uint32_t toAddress, uint32_t size);
};

// The baseboard SRAM (256 KB, alignment 4, no copy) and the EEPROM (8 KB,
// alignment 1). SRAM record images must lie at 4-byte aligned addresses in
// memory, as the baseboard's copies require.
extern const AmBackupDevice amBackupSramDevice;
extern const AmBackupDevice amBackupEepromDevice;

// A record: where it lives, its size with the header, whether word 0 holds
// a CRC and whether it carries the identifier `id` (at most 7 characters,
// NUL-terminated, zero-padded). A mirrored record is two of them side by
// side: the primary, then the mirror (same device and size).
struct AmBackupRecord {
    const AmBackupDevice* device;
    uint32_t address;
    uint32_t size;
    uint32_t crcFlag;
    uint32_t idFlag;
    char id[8];
};

// Builds the CRC table and marks the module started; 0. Exit clears it; 0.
int amBackupInit();
int amBackupExit();

// SRAM transfers through the baseboard layer: 0, or -12 on any failure.
int amBackupSramRead(uint32_t address, void* buffer, uint32_t size);
int amBackupSramWrite(const void* buffer, uint32_t address, uint32_t size);

// True when the device exists and address and size lie within it, both
// multiples of its alignment.
bool amBackupCheckAddress(const AmBackupDevice* device, uint32_t address, uint32_t size);

// Checked transfers: the device function's result, or -11 (null), -13 (bad
// range), -16 (no such function on the device).
int amBackupRead(const AmBackupDevice* device, uint32_t address, void* buffer, uint32_t size);
int amBackupWrite(const AmBackupDevice* device, const void* buffer, uint32_t address, uint32_t size);
int amBackupCopy(const AmBackupDevice* device, uint32_t fromAddress, uint32_t toAddress, uint32_t size);
// Copies target->size bytes from the source record's address to the
// target's, on the target's device.
int amBackupRecordCopy(const AmBackupRecord* source, const AmBackupRecord* target);

// Checks an image in memory: 0, -14 (CRC), -15 (identifier; wins over a CRC
// mismatch), -11 (null) or -13 (record too small for its header).
int amBackupRecordCheckValid(const AmBackupRecord* record, const void* image);
// Writes the identifier and then the CRC into the image in place; 0, -11 or
// -13 as above.
int amBackupRecordMakeValid(const AmBackupRecord* record, void* image);

// One copy: reads size bytes at the record's address into the image and
// checks them (a read failure is returned as it is). Note the argument
// order: descriptor first for reads, image first for writes.
int amBackupRecordRead(const AmBackupRecord* record, void* image);
// Makes the image valid (it keeps the new CRC and identifier) and writes it.
int amBackupRecordWrite(void* image, const AmBackupRecord* record);

// Mirrored read: the primary when it is good; a device-level failure (-1 to
// -9) is returned at once; otherwise the mirror, and when that is good the
// primary is rewritten from it and 0 returned (a failed rewrite is only
// reported: the image is good). When both copies are bad the mirror's code
// is returned and the image holds the mirror's bytes.
int amBackupRecordReadDup(const AmBackupRecord* pair, void* image);
// The same, except that a primary with a good CRC (or none) and another
// identifier gives -15 at once: a record of another owner is never replaced
// by its mirror. A primary whose CRC is bad is damage, not another owner.
int amBackupRecordReadDupStrict(const AmBackupRecord* pair, void* image);
// Mirrored write: makes the image valid, writes the mirror and then, only
// when that succeeded, the primary. Returns the first failure's code, so at
// any moment one copy holds the old or the new complete record.
int amBackupRecordWriteDup(void* image, const AmBackupRecord* pair);

// Copies at most n-1 characters of an identifier, each non-printable one
// as '?', and terminates the copy; returns out (null for null arguments or
// n of 0).
char* amBackupMakePrintable(const char* text, char* out, size_t n);

// Diagnostics level (0 at start: silent); returns the old level.
int amBackupSetLogLevel(int level);
