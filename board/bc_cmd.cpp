/*
 * Builds command records, sends them through bcSendBaseCommand and either waits for the result
 * with bcWaitAck or hands the request id back for a later poll. Bulk data travels through shared
 * buffers from bcShmAlloc, which bcShmRead and bcShmWrite copy to and from ordinary memory. The
 * parameter setters patch one field in a copy of the whole flash sector and write all of it back.
 * Commands need bcLibInit to have opened the device; before that a send gives -1 and a wait -11.
 */
#include "board/bc_cmd.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>
#include <vector>

#include "board/bc_lib.h"
#include "board/bc_shm.h"

const char bcCmdVersionText[] = "bcCmd Ver.0.24 Build:" __DATE__ " " __TIME__;

namespace {

constexpr uint32_t FIRM_INFO_BUFFER = 1024;
constexpr uint32_t JVS_REPLY_VALUES = 2;
// Added modulo 2^32, so the high offsets below wrap: 0xFFFF0000 + 0xF00000 gives 0xEF0000, and
// 0xFFC10000 gives 0xB10000.
constexpr uint32_t FLASH_MEMORY_BASE = 0xF00000;
constexpr auto FLASH_SETTLE = std::chrono::milliseconds(300);

// The flash parameter sector and the two boot blocks beside it.
constexpr uint32_t PARAM_SECTOR_OFFSET = 0xFFFF0000;
constexpr uint32_t PARAM_SECTOR_SIZE = 0x10000;
constexpr uint32_t PARAM_SECTOR_ADDRESS = 0x3F0000;  // flash-write address of the same sector
constexpr uint32_t PARAM_HEAD_SIZE = 512;
constexpr uint32_t BOOT_BLOCK_OFFSETS[2] = {0xFFC10000, 0xFFF10000};
constexpr uint32_t BOOT_BLOCK_SIZE = 256;
constexpr size_t PARAM_MAC = 256;
constexpr size_t PARAM_SERIAL = 272;
constexpr size_t PARAM_SERIAL_SIZE = 32;
// The flag word and the five words at 320 are stored apart; bytes 308 to 319 between them are
// neither returned by bcCmdGetNetParam nor changed by bcCmdSetNetParam.
constexpr size_t PARAM_NET_FLAG = 304;
constexpr size_t PARAM_NET_WORDS = 320;
constexpr size_t NET_PARAM_SIZE = 24;

// The code goes in word 0 and the arguments from word 1 on; unused words stay zero. The record
// holds eight words, so callers must pass at most seven arguments, the number bcCmd840 uses.
CbbCommandRecord Record(uint32_t code, std::initializer_list<uint32_t> args) {
    CbbCommandRecord record;
    std::memset(&record, 0, sizeof(record));
    record.word[0] = code;
    size_t i = 1;
    for (uint32_t arg : args) record.word[i++] = arg;
    return record;
}

// Reverses the bytes of count consecutive 32-bit words in place: 00 00 01 02 becomes 02 01 00 00,
// which a little-endian host reads as 0x102.
void SwapWords(uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i, bytes += 4) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
}

// Reads size bytes of flash through a shared buffer of its own.
bool ReadFlash(uint32_t offset, uint32_t size, uint8_t* out) {
    const uint32_t buffer = bcShmAlloc(size);
    if (buffer == 0) return false;
    bool ok = false;
    const int id = bcCmdFlashRead(offset, buffer, size);
    if (id >= 0) {
        int result = 0;
        // Each poll takes and releases the command lock, so other threads can send in between. A
        // failed acknowledgement gives -11 and ends the loop as well.
        while ((result = bcCmdFlashReadPoll(id)) == 0) {
        }
        ok = result > 0 && bcShmRead(out, buffer, size) == static_cast<int>(size);
    }
    bcShmFree(buffer);
    return ok;
}

// Writes the whole parameter sector back to flash.
bool WriteParamSector(const std::vector<uint8_t>& sector) {
    const uint32_t buffer = bcShmAlloc(PARAM_SECTOR_SIZE);
    if (buffer == 0) return false;
    // A short copy into the buffer stops before the flash command, so a partly filled buffer is
    // not written. The vector must hold all 0x10000 bytes.
    bool ok = bcShmWrite(buffer, sector.data(), PARAM_SECTOR_SIZE) == static_cast<int>(PARAM_SECTOR_SIZE) &&
              bcCmdFlashWrite(PARAM_SECTOR_ADDRESS, buffer, PARAM_SECTOR_SIZE) > 0;
    bcShmFree(buffer);
    return ok;
}

}  // namespace

namespace {

// Send, then wait until the command has a result.
int SendAndWait(uint32_t code, std::initializer_list<uint32_t> args) {
    const CbbCommandRecord record = Record(code, args);
    // A refused send gives -1, which bcWaitAck turns into -11, so no check is needed between the
    // two calls.
    return bcWaitAck(bcSendBaseCommand(&record), nullptr, 0);
}

int SendAndWaitSettled(uint32_t code, std::initializer_list<uint32_t> args) {
    const CbbCommandRecord record = Record(code, args);
    const int id = bcSendBaseCommand(&record);
    // Both sleeps fall outside the command lock, so other threads can still send. They are taken
    // even after a refused send, so the call lasts at least 600 ms.
    std::this_thread::sleep_for(FLASH_SETTLE);
    const int result = bcWaitAck(id, nullptr, 0);
    std::this_thread::sleep_for(FLASH_SETTLE);
    return result;
}

int SendAndWaitDone(uint32_t code) { return SendAndWait(code, {}) > 0 ? 1 : 0; }

}  // namespace

int bcCmd110() { return SendAndWait(0x110, {}); }
int bcCmd360(uint32_t a, uint32_t b, uint32_t c) { return SendAndWaitSettled(0x360, {a, b, c}); }
int bcCmd370(uint32_t a, uint32_t b, uint32_t c) { return SendAndWaitSettled(0x370, {a, b, c}); }
int bcCmd410() { return SendAndWait(0x410, {}); }
int bcCmd430(uint32_t a, uint32_t b) { return SendAndWait(0x430, {a, b}); }
int bcCmd440() { return SendAndWait(0x440, {}); }
int bcCmd810(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d) {
    return SendAndWait(0x810, {a, b, c, pairLow, pairHigh, d});
}
int bcCmd820(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d) {
    return SendAndWait(0x820, {a, b, c, pairLow, pairHigh, d});
}
int bcCmd830(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d) {
    return SendAndWait(0x830, {a, b, c, pairLow, pairHigh, d});
}
int bcCmd880(uint32_t a, uint32_t b, uint32_t c, uint32_t pairLow, uint32_t pairHigh, uint32_t d) {
    return SendAndWait(0x880, {a, b, c, pairLow, pairHigh, d});
}
int bcCmd840(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t g) {
    return SendAndWait(0x840, {a, b, c, d, e, f, g});
}
int bcCmd850(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return SendAndWait(0x850, {a, b, c, d, e}); }
int bcCmd860(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return SendAndWait(0x860, {a, b, c, d, e}); }
int bcCmd870(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) { return SendAndWait(0x870, {a, b, c, d, e}); }
int bcCmdE30() { return SendAndWaitDone(0xE30); }
int bcCmdE40() { return SendAndWaitDone(0xE40); }
int bcCmdE50() { return SendAndWaitDone(0xE50); }
int bcCmdE60() { return SendAndWaitDone(0xE60); }
int bcCmdF10(uint32_t a, uint32_t b) { return SendAndWait(0xF10, {a, b}); }

int bcCmdGetFirmInfo(void* out) {
    if (out == nullptr) return 0;
    const uint32_t buffer = bcShmAlloc(FIRM_INFO_BUFFER);
    if (buffer == 0) return 0;
    const CbbCommandRecord record = Record(CBB_CMD_FIRM_INFO, {buffer, FIRM_INFO_BUFFER});
    const int result = bcWaitAck(bcSendBaseCommand(&record), nullptr, 0);
    int ok = 0;
    // Staged locally so that out stays untouched unless the command and the full 240-byte copy
    // both succeed.
    uint8_t block[BC_FIRM_INFO_SIZE];
    if (result > 0 && bcShmRead(block, buffer, BC_FIRM_INFO_SIZE) == BC_FIRM_INFO_SIZE) {
        // The board keeps these words big-endian.
        SwapWords(block + 32, 3);
        SwapWords(block + 64, 3);
        std::memcpy(out, block, BC_FIRM_INFO_SIZE);
        ok = 1;
    }
    bcShmFree(buffer);
    return ok;
}

int bcCmdFlashWrite(uint32_t flashAddress, uint32_t buffer, uint32_t size) {
    const CbbCommandRecord record = Record(CBB_CMD_FLASH_WRITE, {flashAddress, buffer, size, 0});
    const int result = bcWaitAck(bcSendBaseCommand(&record), nullptr, 0);
    return result < 1 ? -1 : result;
}

int bcCmdJvsSense() {
    const CbbCommandRecord record = Record(CBB_CMD_JVS_SENSE, {});
    // Returns without waiting. The caller has to collect the acknowledgement, because under the
    // older protocol the request's slot stays busy until bcWaitAck has taken the reply.
    return bcSendBaseCommand(&record);
}

int bcCmdJvsSend(uint32_t sendBuffer, uint32_t length, uint32_t replyBuffer, uint32_t capacity) {
    const CbbCommandRecord record = Record(CBB_CMD_JVS_SEND, {sendBuffer, length, replyBuffer, capacity});
    return bcSendBaseCommand(&record);
}

int bcCmdJvsRecv(int id, uint32_t* replyBuffer, uint32_t* replyLength) {
    if (replyBuffer == nullptr || replyLength == nullptr) return -22;
    uint32_t values[JVS_REPLY_VALUES] = {0, 0};
    // The low three bits of the flags carry the number of values to copy, so 0x100 | 2 asks once
    // and fetches two. Both outputs keep their old contents unless the result is above 0.
    const int result = bcWaitAck(id, values, BC_WAIT_POLL | JVS_REPLY_VALUES);
    if (result > 0) {
        *replyBuffer = values[0];
        *replyLength = values[1];
    }
    return result;
}

// The shared buffer must stay allocated until the acknowledgement has arrived, since this returns
// while the read may still be running.
int bcCmdMemReadReq(uint32_t address, uint32_t buffer, uint32_t size) {
    const CbbCommandRecord record = Record(CBB_CMD_MEM_READ, {address, buffer, size});
    return bcSendBaseCommand(&record);
}

int bcCmdFlashRead(uint32_t flashOffset, uint32_t buffer, uint32_t size) {
    // OR-ing the three keeps a low bit set in any of them: a size of 6 leaves bit 1, so the
    // request is refused.
    if (((flashOffset | buffer | size) & 3) != 0) return -1;
    const int id = bcCmdMemReadReq(flashOffset + FLASH_MEMORY_BASE, buffer, size);
    if (id >= 0) std::this_thread::sleep_for(FLASH_SETTLE);
    return id;
}

int bcCmdFlashReadPoll(int id) {
    const int result = bcWaitAck(id, nullptr, BC_WAIT_POLL);
    if (result != 0) std::this_thread::sleep_for(FLASH_SETTLE);
    return result;
}

// Makes three flash reads of at least 600 ms each, so a full call takes 1.8 s or more. A failed
// first read leaves out untouched; a failed boot block read returns 0 with the serial and MAC
// address already filled in.
int bcCmdGetParam(void* out) {
    if (out == nullptr) return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    std::vector<uint8_t> head(PARAM_HEAD_SIZE);
    if (!ReadFlash(PARAM_SECTOR_OFFSET, PARAM_HEAD_SIZE, head.data())) return 0;
    std::memset(bytes, 0, 56);
    for (size_t i = 0; i + 1 < PARAM_SERIAL_SIZE; ++i) {
        const uint8_t c = head[PARAM_SERIAL + i];
        // Erased flash reads 0xFF: bytes with bit 7 set end the text.
        bytes[i] = (c & 0x80) ? 0 : c;
    }
    bytes[PARAM_SERIAL_SIZE - 1] = 0;
    std::memcpy(bytes + 32, head.data() + PARAM_MAC, 6);
    for (int i = 0; i < 2; ++i) {
        uint8_t boot[BOOT_BLOCK_SIZE];
        if (!ReadFlash(BOOT_BLOCK_OFFSETS[i], BOOT_BLOCK_SIZE, boot)) return 0;
        std::memcpy(bytes + 40 + 8 * i, boot + 192, 8);
    }
    return 1;
}

int bcCmdSetSerial(const char* serial) {
    if (serial == nullptr) return 0;
    std::vector<uint8_t> sector(PARAM_SECTOR_SIZE);
    if (!ReadFlash(PARAM_SECTOR_OFFSET, PARAM_SECTOR_SIZE, sector.data())) return 0;
    // Clearing all 32 bytes first removes the tail of a longer old serial, and copying at most 31
    // characters leaves a final NUL. The field ends at byte 304, where the network flag begins.
    std::memset(sector.data() + PARAM_SERIAL, 0, PARAM_SERIAL_SIZE);
    std::memcpy(sector.data() + PARAM_SERIAL, serial, strnlen(serial, PARAM_SERIAL_SIZE - 1));
    return WriteParamSector(sector) ? 1 : 0;
}

int bcCmdSetMacAddress(const uint8_t* mac) {
    if (mac == nullptr) return 0;
    std::vector<uint8_t> sector(PARAM_SECTOR_SIZE);
    if (!ReadFlash(PARAM_SECTOR_OFFSET, PARAM_SECTOR_SIZE, sector.data())) return 0;
    // Only these six bytes change; the rest of the sector goes back as it was read, which is why
    // all 64 KiB are fetched first.
    std::memcpy(sector.data() + PARAM_MAC, mac, 6);
    return WriteParamSector(sector) ? 1 : 0;
}

int bcCmdGetNetParam(void* out) {
    if (out == nullptr) return 0;
    std::memset(out, 0, NET_PARAM_SIZE);
    std::vector<uint8_t> sector(PARAM_SECTOR_SIZE);
    if (!ReadFlash(PARAM_SECTOR_OFFSET, PARAM_SECTOR_SIZE, sector.data())) return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    std::memcpy(bytes, sector.data() + PARAM_NET_FLAG, 4);
    std::memcpy(bytes + 4, sector.data() + PARAM_NET_WORDS, 20);
    return 1;
}

// The sector's boot line is left as it is: this program has no boot host
// to name in it.
int bcCmdSetNetParam(const void* in) {
    if (in == nullptr) return 0;
    std::vector<uint8_t> sector(PARAM_SECTOR_SIZE);
    if (!ReadFlash(PARAM_SECTOR_OFFSET, PARAM_SECTOR_SIZE, sector.data())) return 0;
    const auto* bytes = static_cast<const uint8_t*>(in);
    std::memcpy(sector.data() + PARAM_NET_FLAG, bytes, 4);
    std::memcpy(sector.data() + PARAM_NET_WORDS, bytes + 4, 20);
    return WriteParamSector(sector) ? 1 : 0;
}

void bcFormatVersion(const uint8_t* version, char* text) {
    if (version == nullptr || text == nullptr) return;
    constexpr size_t size = 32;
    const uint8_t* v = version;
    // Short form: {1, 0x23, 'b', 0} prints "1.23b" and {0, 0x10, 0, 0} prints "0.10".
    if (v[0] != 0 || v[1] > 15) {
        if (v[2] >= 'a' && v[2] <= 'z') {
            std::snprintf(text, size, "%x.%02x%c", v[0], v[1], v[2]);
        } else {
            std::snprintf(text, size, "%x.%02x", v[0], v[1]);
        }
    } else if (v[1] != 0) {
        // Here byte 0 is zero and byte 1 is 1 to 15: {0, 5, 1, 2} prints "0.05 (00050102)".
        std::snprintf(text, size, "%x.%02x (%02x%02x%02x%02x)", v[0], v[1], v[0], v[1], v[2], v[3]);
    } else if (v[3] != 0) {
        // With the first two bytes zero, {0, 0, 3, 4} prints "0.0.3-4"; a zero last byte drops the
        // suffix.
        std::snprintf(text, size, "%hhx.%hhx.%hhx-%hhx", v[0], v[1], v[2], v[3]);
    } else {
        std::snprintf(text, size, "%hhx.%hhx.%hhx", v[0], v[1], v[2]);
    }
}
