/*
 * Stores fixed-size records on devices reached through function pointers, stamping each image
 * before a write and checking it after a read. A mirrored read goes through ReadDup and ReadCopy
 * to amBackupRead and then CheckImage; a write goes through amBackupRecordMakeValid to
 * amBackupWrite. Both transfers pass amBackupCheckAddress before the device function is called.
 * Stamping and checking share the CRC table in g_Backup, so records with a CRC work only between
 * amBackupInit and amBackupExit.
 */
#include "board/am_backup.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "board/am_eeprom.h"
#include "board/am_misc.h"
#include "board/bc_shm.h"

static_assert(std::endian::native == std::endian::little, "record words are stored little-endian");

const char amBackupVersionText[] = "amBackup Ver.0.05 Build:" __DATE__ " " __TIME__;

// The null copy entry makes amBackupCopy, and with it amBackupRecordCopy, return
// AM_BACKUP_ERROR_NO_FUNCTION for a valid range on SRAM.
const AmBackupDevice amBackupSramDevice = {0x40000, 4, amBackupSramRead, amBackupSramWrite, nullptr};
const AmBackupDevice amBackupEepromDevice = {0x2000, 1, amEepromRead, amEepromWrite, amEepromCopy};

namespace {

constexpr uint32_t CRC_START = 0xFFFFFFFF;
constexpr size_t ID_SIZE = 8;

struct BackupState {
    int initialised = 0;
    uint32_t crcTable[256] = {};
};

BackupState g_Backup;
// Above 0 errors are printed, above 1 also the details of each record checked. It sits outside
// BackupState, so amBackupInit and amBackupExit leave it unchanged.
int g_LogLevel = 0;

// Lets ReadDup tell a failing device from a bad record. AM_BACKUP_ERROR_SRAM is -12 and falls
// outside the range, so a failed SRAM read of the primary goes on to the mirror.
bool IsDeviceLevel(int code) { return code <= -1 && code >= -9; }

// Offset of the stored identifier, and the smallest size the header needs.
uint32_t IdOffset(const AmBackupRecord* record) { return record->crcFlag ? 4 : 0; }

// A record with both flags needs 12 bytes, one with only a CRC needs 4. Passing this test also
// keeps size - 4 in ComputeCrc from wrapping below zero.
bool HeaderFits(const AmBackupRecord* record) {
    uint32_t header = (record->crcFlag ? 4 : 0) + (record->idFlag ? ID_SIZE : 0);
    return record->size >= header;
}

// Skips word 0, where the result is stored, and covers all the rest, the identifier included. A
// 64-byte record is summed over 60 bytes from offset 4.
uint32_t ComputeCrc(const AmBackupRecord* record, const uint8_t* image) {
    return amMiscCrc32Update(g_Backup.crcTable, record->size - 4, image + 4, CRC_START);
}

// The descriptor's identifier as a zero-padded 8-byte field.
void DescriptorId(const AmBackupRecord* record, char out[ID_SIZE]) {
    // Clearing first gives a short identifier its zero padding: "AB" becomes two letters and six
    // zeros. The strnlen bound stops the copy at 8 bytes even when no terminator is found.
    std::memset(out, 0, ID_SIZE);
    std::memcpy(out, record->id, strnlen(record->id, ID_SIZE));
}

// Validation; *crcBad tells whether the CRC itself failed.
int CheckImage(const AmBackupRecord* record, const void* image, bool* crcBad) {
    *crcBad = false;
    if (record == nullptr || image == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    if (!HeaderFits(record)) return AM_BACKUP_ERROR_ADDRESS;
    const auto* bytes = static_cast<const uint8_t*>(image);
    char printable[2][ID_SIZE + 1];
    if (g_LogLevel > 1) {
        if (record->idFlag) amBackupMakePrintable(record->id, printable[0], ID_SIZE);
        std::fprintf(stderr, "  Record = { StartAdr=%08X, Size=%X, bCrc=%c, UniqId=%s }\n", record->address,
                     record->size, record->crcFlag ? 'y' : 'n', record->idFlag ? printable[0] : "(none)");
    }
    int result = 0;
    if (record->crcFlag) {
        uint32_t stored;
        // Copying the word avoids any need for the image to be aligned here.
        std::memcpy(&stored, bytes, 4);
        const uint32_t computed = ComputeCrc(record, bytes);
        if (computed != stored) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amBackupRecordCheckValid: crc error. NewCrc=%08X OldCrc=%08X\n", computed,
                             stored);
            }
            *crcBad = true;
            // The code is kept, not returned, so that the identifier is still compared. When both
            // fail, the caller gets AM_BACKUP_ERROR_ID with *crcBad true, which the strict read
            // uses to tell damage from another owner.
            result = AM_BACKUP_ERROR_CRC;
        }
    }
    if (record->idFlag) {
        // The ninth byte stays zero, so strcmp finds an end even when all 8 stored bytes are
        // non-zero.
        char expected[ID_SIZE + 1] = {};
        char stored[ID_SIZE + 1] = {};
        DescriptorId(record, expected);
        std::memcpy(stored, bytes + IdOffset(record), ID_SIZE);
        amBackupMakePrintable(expected, printable[0], ID_SIZE);
        amBackupMakePrintable(stored, printable[1], ID_SIZE);
        if (std::strcmp(expected, stored) != 0) {
            if (g_LogLevel > 0) {
                std::fprintf(stderr, "amBackupRecordCheckValid: id error. NewId=%s OldId=%s\n", printable[0],
                             printable[1]);
            }
            return AM_BACKUP_ERROR_ID;
        }
        if (g_LogLevel > 1) std::fprintf(stderr, "  NewId=%s OldId=%s\n", printable[0], printable[1]);
    }
    return result;
}

int ReadCopy(const AmBackupRecord* record, void* image, bool* crcBad) {
    *crcBad = false;
    if (record == nullptr || image == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    // A null device is caught inside amBackupRead. On any failure the image is not checked and
    // *crcBad stays false.
    int result = amBackupRead(record->device, record->address, image, record->size);
    if (result != 0) return result;
    return CheckImage(record, image, crcBad);
}

// Both copies are read into the same image, so the mirror's bytes replace those of a bad primary.
// The two public reads differ only in the strict flag.
int ReadDup(const AmBackupRecord* pair, void* image, bool strict) {
    if (pair == nullptr || image == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    bool crcBad;
    int result = ReadCopy(&pair[0], image, &crcBad);
    if (result == 0) return 0;
    if (IsDeviceLevel(result)) return result;
    // Another owner's record (its CRC holds) is left alone; a torn primary
    // with a mangled identifier is damage and is repaired like any other.
    if (strict && result == AM_BACKUP_ERROR_ID && !crcBad) return result;
    result = ReadCopy(&pair[1], image, &crcBad);
    // A bad mirror ends the read here, before the repair, so the primary is not overwritten with a
    // damaged image.
    if (result != 0) return result;
    // The image is good now. A failed repair leaves the primary bad but the
    // mirror intact, so the caller must not fall back to defaults.
    int repaired = amBackupRecordWrite(image, &pair[0]);
    if (repaired != 0 && g_LogLevel > 0) {
        std::fprintf(stderr, "amBackupRecordReadDup: cannot repair the primary. (adr=%08X, %d)\n", pair[0].address,
                     repaired);
    }
    return 0;
}

}  // namespace

int amBackupInit() {
    g_Backup = BackupState{};
    amMiscCrc32MakeTable(g_Backup.crcTable);
    g_Backup.initialised = 1;
    return 0;
}

int amBackupExit() {
    g_Backup = BackupState{};
    return 0;
}

int amBackupSramRead(uint32_t address, void* buffer, uint32_t size) {
    // The baseboard call reports the bytes moved, so a short transfer counts as a failure too.
    return bcSramCopyFrom(buffer, address, size) == static_cast<int>(size) ? 0 : AM_BACKUP_ERROR_SRAM;
}

int amBackupSramWrite(const void* buffer, uint32_t address, uint32_t size) {
    return bcSramCopyTo(address, buffer, size) == static_cast<int>(size) ? 0 : AM_BACKUP_ERROR_SRAM;
}

bool amBackupCheckAddress(const AmBackupDevice* device, uint32_t address, uint32_t size) {
    if (device == nullptr || device->alignment == 0) return false;
    // Subtracting avoids the overflow of address + size: 0xFFFFFFFC + 8 would wrap to 4 and seem
    // to fit, but here it is compared with 0x3FFF8 on SRAM and refused. The first test keeps the
    // subtraction from wrapping.
    if (size > device->size || address > device->size - size) return false;
    return address % device->alignment == 0 && size % device->alignment == 0;
}

int amBackupRead(const AmBackupDevice* device, uint32_t address, void* buffer, uint32_t size) {
    if (device == nullptr || buffer == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    if (!amBackupCheckAddress(device, address, size)) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amBackupRead: invalid address.\n");
        return AM_BACKUP_ERROR_ADDRESS;
    }
    if (device->read == nullptr) return AM_BACKUP_ERROR_NO_FUNCTION;
    return device->read(address, buffer, size);
}

int amBackupWrite(const AmBackupDevice* device, const void* buffer, uint32_t address, uint32_t size) {
    if (device == nullptr || buffer == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    if (!amBackupCheckAddress(device, address, size)) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amBackupWrite: invalid address.\n");
        return AM_BACKUP_ERROR_ADDRESS;
    }
    if (device->write == nullptr) return AM_BACKUP_ERROR_NO_FUNCTION;
    return device->write(buffer, address, size);
}

int amBackupCopy(const AmBackupDevice* device, uint32_t fromAddress, uint32_t toAddress, uint32_t size) {
    if (device == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    // Both ranges are checked against the one device before anything is moved.
    if (!amBackupCheckAddress(device, fromAddress, size) || !amBackupCheckAddress(device, toAddress, size)) {
        if (g_LogLevel > 0) std::fprintf(stderr, "amBackupCopy: invalid address.\n");
        return AM_BACKUP_ERROR_ADDRESS;
    }
    if (device->copy == nullptr) return AM_BACKUP_ERROR_NO_FUNCTION;
    return device->copy(fromAddress, toAddress, size);
}

int amBackupRecordCopy(const AmBackupRecord* source, const AmBackupRecord* target) {
    if (source == nullptr || target == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    // The bytes move as stored, without new stamping, so a target descriptor whose identifier
    // differs from the stored one fails a later check.
    return amBackupCopy(target->device, source->address, target->address, target->size);
}

int amBackupRecordCheckValid(const AmBackupRecord* record, const void* image) {
    bool crcBad;
    return CheckImage(record, image, &crcBad);
}

int amBackupRecordMakeValid(const AmBackupRecord* record, void* image) {
    if (record == nullptr || image == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    if (!HeaderFits(record)) return AM_BACKUP_ERROR_ADDRESS;
    auto* bytes = static_cast<uint8_t*>(image);
    // The identifier has to go in before the CRC is computed, because the CRC covers it; the other
    // order would leave a stale CRC.
    if (record->idFlag) DescriptorId(record, reinterpret_cast<char*>(bytes + IdOffset(record)));
    if (record->crcFlag) {
        const uint32_t crc = ComputeCrc(record, bytes);
        std::memcpy(bytes, &crc, 4);
    }
    return 0;
}

int amBackupRecordRead(const AmBackupRecord* record, void* image) {
    bool crcBad;
    return ReadCopy(record, image, &crcBad);
}

int amBackupRecordWrite(void* image, const AmBackupRecord* record) {
    // This also rejects a null record before its device is read below. The caller's image stays
    // stamped even if the write then fails.
    int result = amBackupRecordMakeValid(record, image);
    if (result != 0) return result;
    return amBackupWrite(record->device, image, record->address, record->size);
}

int amBackupRecordReadDup(const AmBackupRecord* pair, void* image) { return ReadDup(pair, image, false); }

int amBackupRecordReadDupStrict(const AmBackupRecord* pair, void* image) { return ReadDup(pair, image, true); }

int amBackupRecordWriteDup(void* image, const AmBackupRecord* pair) {
    if (pair == nullptr || image == nullptr) return AM_BACKUP_ERROR_ARGUMENT;
    // Any failure of the mirror stops here: writing the primary then could
    // leave no complete copy at all.
    int result = amBackupRecordWrite(image, &pair[1]);
    if (result != 0) return result;
    // The image is stamped again, this time from the primary's descriptor. If the run stops
    // between the two writes, the old primary still passes its check and the next mirrored read
    // returns the old record.
    return amBackupRecordWrite(image, &pair[0]);
}

char* amBackupMakePrintable(const char* text, char* out, size_t n) {
    if (text == nullptr || out == nullptr || n == 0) return nullptr;
    size_t i = 0;
    // One place is kept for the terminator: n of 8 copies at most 7 characters, and n of 1 gives
    // an empty string.
    for (; i + 1 < n && text[i] != '\0'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    out[i] = '\0';
    return out;
}

int amBackupSetLogLevel(int level) {
    int old = g_LogLevel;
    g_LogLevel = level;
    return old;
}
