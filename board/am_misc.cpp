/*
 * Collects the small helpers of the board library: checksums, an MD5 digest, hex dumps, clock and
 * time stamps, and the text and byte formats of serials, date codes and network addresses. The CRC
 * updates need a table built beforehand by the matching table function, and MD5 needs its init,
 * update and final calls in that order on one context. Time stamps come from a replaceable clock,
 * the one piece of changeable state shared between calls. The serial and address functions check
 * their input before they write to the caller's buffer.
 */
#include "board/am_misc.h"
#include "platform/monotonic_clock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

const char amMiscVersionText[] = "amMisc Ver.0.03 Build:" __DATE__ " " __TIME__;

const uint8_t AM_MISC_MAC_VENDOR[3] = {0x02, 0x4B, 0x4F};

// ---------------------------------------------------------------- CRC

void amMiscCrc32MakeTable(uint32_t table[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        // Eight rounds shift one bit out each and apply the polynomial when that bit was 1. Entry
        // 128 shows it: seven shifts bring 0x80 down to 1, and the eighth leaves 0xEDB88320
        // itself.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[i] = crc;
    }
}

uint32_t amMiscCrc32Update(const uint32_t table[256], size_t length, const void* data, uint32_t crc) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // The result can be passed back in as crc, so data may be fed in pieces with the same outcome
    // as in one call.
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void amMiscCrc16MakeTable(uint16_t table[256]) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        // As in the 32-bit table, entry 128 ends up as the polynomial, here 0x8408.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x8408u : crc >> 1;
        table[i] = static_cast<uint16_t>(crc);
    }
}

uint16_t amMiscCrc16Update(const uint16_t table[256], size_t length, const void* data, uint16_t crc) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>(table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

// ---------------------------------------------------------------- MD5

namespace {

// One additive constant per step, fixed by the MD5 algorithm; a changed entry gives digests that
// no other MD5 agrees with.
constexpr uint32_t kMd5Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation of each step, per round of sixteen steps.
constexpr int kMd5Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The count must lie between 1 and 31, since 0 would shift by 32, which is undefined. The shift
// table holds 4 to 23.
uint32_t RotateLeft(uint32_t value, int count) { return (value << count) | (value >> (32 - count)); }

// Mixes one 64-byte block into the state; update and final both go through here.
void Md5Block(uint32_t state[4], const uint8_t* block) {
    uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        // Built byte by byte, low byte first, so neither the host's byte order nor the block's
        // alignment matters. The casts keep the shift by 24 out of signed arithmetic.
        words[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
                   static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        // Each round of sixteen steps has its own mixing function and reads all sixteen words once
        // in its own order. The second round, for example, starts with words 1, 6, 11 and 0.
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        uint32_t rotated = RotateLeft(a + f + kMd5Sine[i] + words[g], kMd5Shift[i / 16][i % 4]);
        // The order matters: each variable is handed on before it is overwritten, and b changes
        // last because c needs its old value.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

int amMiscMd5Init(AmMiscMd5* context) {
    if (!context) return -1;
    // Zeroing also sets the byte count and the buffered count, which the first update relies on.
    std::memset(context, 0, sizeof *context);
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    return 0;
}

int amMiscMd5Update(AmMiscMd5* context, size_t length, const void* data) {
    // Between calls buffered stays within 0 to 63, because a full block is processed at once. A
    // larger value means the context was not set up by amMiscMd5Init.
    if (!context || (!data && length > 0) || context->buffered >= 64) return -1;
    uint64_t count = (static_cast<uint64_t>(context->count[1]) << 32 | context->count[0]) + length;
    context->count[0] = static_cast<uint32_t>(count);
    context->count[1] = static_cast<uint32_t>(count >> 32);

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Tops up a waiting partial block first. With 60 bytes buffered and 10 new ones, 4 complete
    // the block and the other 6 are buffered below; if the block is still short, all input has
    // been taken and the call ends.
    if (context->buffered > 0) {
        size_t take = 64 - context->buffered;
        if (take > length) take = length;
        std::memcpy(context->buffer + context->buffered, bytes, take);
        context->buffered += static_cast<uint32_t>(take);
        bytes += take;
        length -= take;
        if (context->buffered < 64) return 0;
        Md5Block(context->state, context->buffer);
        context->buffered = 0;
    }
    // Whole blocks are hashed straight from the caller's memory without passing through the
    // buffer.
    for (; length >= 64; length -= 64, bytes += 64) Md5Block(context->state, bytes);
    if (length > 0) {
        std::memcpy(context->buffer, bytes, length);
        context->buffered = static_cast<uint32_t>(length);
    }
    return 0;
}

int amMiscMd5Final(AmMiscMd5* context) {
    if (!context || context->buffered >= 64) return -1;
    uint64_t bits = (static_cast<uint64_t>(context->count[1]) << 32 | context->count[0]) * 8;
    // The padding and the bit count fill one block, or two when fewer than
    // nine bytes of the buffered block are free.
    uint32_t used = context->buffered;
    // With 55 bytes used, the 0x80 mark and the 8 length bytes end exactly at 64; with 56 a second
    // block is needed, which is why the buffer holds 128 bytes.
    size_t total = used < 56 ? 64 : 128;
    std::memset(context->buffer + used, 0, total - used);
    context->buffer[used] = 0x80;
    // The length in bits goes into the last eight bytes, low byte first, after the clearing above
    // so that it is not wiped.
    for (int i = 0; i < 8; ++i) context->buffer[total - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
    Md5Block(context->state, context->buffer);
    if (total == 128) Md5Block(context->state, context->buffer + 64);
    // State and byte count are left as they are, so another digest needs amMiscMd5Init first.
    context->buffered = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) context->digest[i * 4 + j] = static_cast<uint8_t>(context->state[i] >> (8 * j));
    }
    return 0;
}

// ---------------------------------------------------------------- hex dump

void amMiscDumpHex(const char* title, const char* rowFormat, uint32_t startAddress, const void* data, size_t count) {
    if (title) std::fprintf(stderr, "%s\n", title);
    if (!data) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < count; ++i) {
        if (i % 16 == 0 && rowFormat) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            // The caller's format receives a single unsigned int, so it may hold at most one
            // matching conversion. The second row from start address 0x1000 gets 0x1010.
            std::fprintf(stderr, rowFormat, static_cast<unsigned>(startAddress + i));
#pragma GCC diagnostic pop
        }
        std::fprintf(stderr, "%02X ", bytes[i]);
        // Twenty bytes give rows of 16 and 4. When the last byte also fills a row, still just one
        // newline is written.
        if (i % 16 == 15 || i + 1 == count) std::fputc('\n', stderr);
    }
}

void amMiscDumpHexSimple(const char* title, const void* data, size_t count) {
    // The prefix has no conversion, so the row address is ignored.
    amMiscDumpHex(title, "  ", 0, data, count);
}

// ---------------------------------------------------------------- time

namespace {

int64_t SystemNow(void*) { return PlatformMonotonicUsec(); }

void SystemSleep(void*, int64_t usec) {
    if (usec <= 0) return;
    timespec wait{static_cast<time_t>(usec / 1000000), static_cast<long>(usec % 1000000) * 1000};
    // An interrupted nanosleep stores the time left in wait, so the loop sleeps just the
    // remainder; other errors end it.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

AmMiscClock g_Clock = {SystemNow, SystemSleep, nullptr};

}  // namespace

void amMiscSetClock(const AmMiscClock* clock) {
    if (clock && clock->now && clock->sleep) {
        // The record is copied and need not outlive the call, but whatever user points to must
        // stay valid while the clock is installed.
        g_Clock = *clock;
    } else {
        g_Clock = AmMiscClock{SystemNow, SystemSleep, nullptr};
    }
}

int64_t amMiscClockUsec() { return g_Clock.now(g_Clock.user); }

void amMiscSleepUsec(int64_t usec) { g_Clock.sleep(g_Clock.user, usec); }

AmMiscTime* amMiscTimeGet(AmMiscTime* time) {
    if (!time) return nullptr;
    int64_t now = amMiscClockUsec();
    time->seconds = static_cast<int32_t>(now / 1000000);
    time->microseconds = static_cast<int32_t>(now % 1000000);
    return time;
}

namespace {

int64_t DiffUsec(const AmMiscTime* first, const AmMiscTime* second) {
    // Widened to 64 bits before subtracting, so no difference overflows. From {1, 900000} to {3,
    // 100000} it is 2000000 - 800000 = 1200000.
    return (static_cast<int64_t>(second->seconds) - first->seconds) * 1000000 +
           (static_cast<int64_t>(second->microseconds) - first->microseconds);
}

}  // namespace

int32_t amMiscTimeDiff(const AmMiscTime* first, const AmMiscTime* second) {
    if (!first || !second) return -1;
    int64_t diff = DiffUsec(first, second);
    // The upper limit is reached after about 35 minutes; longer spans all read as INT32_MAX.
    if (diff > INT32_MAX) return INT32_MAX;
    if (diff < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(diff);
}

int32_t amMiscTimeDiffSec(const AmMiscTime* first, const AmMiscTime* second) {
    if (!first || !second) return -1;
    int64_t seconds = static_cast<int64_t>(second->seconds) - first->seconds;
    // From {1, 900000} to {3, 100000} the seconds differ by 2 but one whole second has passed.
    // Negative spans round down too.
    if (second->microseconds < first->microseconds) --seconds;
    return static_cast<int32_t>(seconds);
}

int amMiscTimeIsElapsed(const AmMiscTime* first, const AmMiscTime* second, int64_t usec) {
    if (!first || !second) return 0;
    // Uses the 64-bit difference rather than the clamped one, so limits beyond 35 minutes work.
    int64_t diff = DiffUsec(first, second);
    return (diff < 0 || diff >= usec) ? 1 : 0;
}

// ---------------------------------------------------------------- serials

namespace {

bool IsSerialLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Business year (from April, minus 1957), half and month within the half.
bool DateCodeFields(int year, int month, int* businessYear, int* half, int* monthInHalf) {
    // February 2010 still belongs to business year 2009, giving 2009 - 1957 = 52, half 1 and month
    // (2 + 8) % 12 % 6 + 1 = 5.
    if (month < 1 || month > 12) return false;
    *businessYear = (month >= 4 ? year : year - 1) - 1957;
    *half = (month >= 4 && month <= 9) ? 0 : 1;
    *monthInHalf = (month + 8) % 12 % 6 + 1;
    // The fields are already written when this fails, so callers may use them only after true.
    return *businessYear >= 0 && *businessYear <= 99;
}

}  // namespace

bool amMiscSerialIsValid(const char* text) {
    if (!text) return false;
    for (size_t i = 0; i < AM_MISC_SERIAL_LENGTH; ++i) {
        char c = text[i];
        bool ok = i == 4 ? c == '-' : (i < 8 ? IsSerialLetter(c) : IsDigit(c));
        if (!ok) return false;  // also stops at an early NUL
    }
    // Reached only when all 16 characters passed, so a shorter text is not read beyond its NUL.
    return text[AM_MISC_SERIAL_LENGTH] == '\0';
}

int amMiscSerialNext(const char* text, char* out) {
    if (!out || !amMiscSerialIsValid(text)) return -1;
    int number = 0;
    // Only characters 8 to 11 count; characters 12 to 15 are carried over unchanged.
    for (int i = 8; i < 12; ++i) number = number * 10 + (text[i] - '0');
    if (number >= 9999) return -1;
    ++number;
    std::memcpy(out, text, AM_MISC_SERIAL_LENGTH + 1);
    // Fills the four places from the right, which keeps leading zeros: 0099 becomes 0100.
    for (int i = 11, value = number; i >= 8; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
    return number;
}

int amMiscDateCode(int year, int month, char* out) {
    int businessYear, half, monthInHalf;
    if (!out || !DateCodeFields(year, month, &businessYear, &half, &monthInHalf)) return -1;
    char text[8];
    // The checked ranges make this exactly four characters, such as 5215 for February 2010; the
    // copy below leaves out the NUL.
    std::snprintf(text, sizeof text, "%2d%1d%1d", businessYear, half, monthInHalf);
    std::memcpy(out, text, 4);
    return 0;
}

int amMiscSerialSetDateCode(const char* text, int year, int month, char* out) {
    char code[4];
    if (!out || !amMiscSerialIsValid(text) || amMiscDateCode(year, month, code) != 0) return -1;
    // The date code was built in a local array first, so a failure leaves out untouched.
    std::memcpy(out, text, AM_MISC_SERIAL_LENGTH + 1);
    std::memcpy(out + 8, code, 4);
    return 0;
}

int amMiscDateCodeDecode(const char* code, int* year, int* month) {
    if (!code || !year || !month) return -1;
    // The year field is "%2d": a leading space stands for a zero.
    if (!(code[0] == ' ' || IsDigit(code[0])) || !IsDigit(code[1]) || !IsDigit(code[2]) || !IsDigit(code[3])) {
        return -1;
    }
    int businessYear = (code[0] == ' ' ? 0 : code[0] - '0') * 10 + (code[1] - '0');
    int half = code[2] - '0';
    int monthInHalf = code[3] - '0';
    if (half > 1 || monthInHalf < 1 || monthInHalf > 6) return -1;
    // Code 5215 gives (5 + 6 + 2) % 12 + 1 = 2, February. January to March lie in the calendar
    // year after the business year's start, so the year becomes 1957 + 52 + 1 = 2010.
    int m = (monthInHalf + 6 * half + 2) % 12 + 1;
    *month = m;
    *year = 1957 + businessYear + (m <= 3 ? 1 : 0);
    return 0;
}

int amMiscSerialPack(const char* text, uint8_t* out) {
    if (!text || !out || strnlen(text, 12) < 12 || !amMiscSerialIsValid(text)) return -1;
    std::memcpy(out, text, 4);
    // Starts at 5 to skip the dash: A12B-34500070000 packs to A12B3450007, without a NUL.
    std::memcpy(out + 4, text + 5, 7);
    return 0;
}

// ---------------------------------------------------------------- MAC

bool amMiscMacIsOwn(const uint8_t* address) {
    // A null address gives false, which amMiscMacNext relies on for its own null check.
    return address && std::memcmp(address, AM_MISC_MAC_VENDOR, sizeof AM_MISC_MAC_VENDOR) == 0;
}

int32_t amMiscMacNext(const uint8_t* address, uint8_t* out) {
    if (!out || !amMiscMacIsOwn(address)) return -1;
    // The three bytes form one 24-bit number so that a carry crosses them: 00 01 FF becomes 00 02
    // 00. Stopping at 0xFFFFFF keeps the number from wrapping to 0.
    int32_t number = address[3] << 16 | address[4] << 8 | address[5];
    if (number >= 0xFFFFFF) return -1;
    ++number;
    std::memcpy(out, address, 3);
    out[3] = static_cast<uint8_t>(number >> 16);
    out[4] = static_cast<uint8_t>(number >> 8);
    out[5] = static_cast<uint8_t>(number);
    return number;
}
