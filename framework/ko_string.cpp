/*
 * Text helpers for zero-terminated 8-bit and 16-bit strings: copying, comparing, searching, number
 * conversion, escapes, line ends and a printf-like formatter for 16-bit units. The 8-bit calls
 * mostly hand over to the C library, while the 16-bit ones are loops of their own that return
 * early on null arguments. KoWFormat parses one conversion at a time, builds numeric text in a
 * Scratch area and lets PutNumber and PutField add sign, zeros and padding while writing to a
 * bounded Output. Floating-point text rests on KoWDecimalNormalize, which rounds before the digits
 * are cut off. The only state the code itself keeps between calls is the position of KoWStrTok.
 */
#include "framework/ko_string.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// --- 8-bit text --------------------------------------------------------------

size_t KoStrLen(const char* text) { return text ? std::strlen(text) : 0; }
// Counts the terminator, so a null text gives 1.
size_t KoStrSize(const char* text) { return KoStrLen(text) + 1; }
char* KoStrCpy(char* destination, const char* source) { return std::strcpy(destination, source); }
char* KoStrNCpy(char* destination, const char* source, size_t n) { return std::strncpy(destination, source, n); }
char* KoStrCat(char* destination, const char* source) { return std::strcat(destination, source); }
char* KoStrNCat(char* destination, const char* source, size_t n) { return std::strncat(destination, source, n); }

// Compares as unsigned bytes, so bytes from 0x80 up sort after ASCII, and narrows the result to
// -1, 0 or 1. Neither argument may be null.
int KoStrCmp(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    if (*x == *y) return 0;
    return *x < *y ? -1 : 1;
}

int KoStrNCmp(const char* a, const char* b, size_t n) { return std::strncmp(a, b, n); }
// The search calls return a pointer into text with const cast away; writing through it is valid
// only when the caller's text is itself writable.
char* KoStrChr(const char* text, int c) { return const_cast<char*>(std::strchr(text, c)); }
char* KoStrRChr(const char* text, int c) { return const_cast<char*>(std::strrchr(text, c)); }
char* KoStrStr(const char* text, const char* pattern) { return const_cast<char*>(std::strstr(text, pattern)); }
char* KoStrPBrk(const char* text, const char* set) { return const_cast<char*>(std::strpbrk(text, set)); }
size_t KoStrCSpn(const char* text, const char* set) { return std::strcspn(text, set); }
size_t KoStrSpn(const char* text, const char* set) { return std::strspn(text, set); }
// Uses the C library's own saved position, which is separate from the one KoWStrTok keeps.
char* KoStrTok(char* text, const char* delimiters) { return std::strtok(text, delimiters); }

// Returns the first character not in set, or null when the whole text consists of characters from
// set: "  ab" with a set of one space gives "ab".
char* KoStrSpnP(const char* text, const char* set) {
    if (!text || !set || !*text) return nullptr;
    const char* p = text + std::strspn(text, set);
    return *p ? const_cast<char*>(p) : nullptr;
}

char* KoStrSet(char* text, int c) {
    if (!text) return nullptr;
    for (char* p = text; *p; ++p) *p = static_cast<char>(c);
    return text;
}

char* KoStrNSet(char* text, int c, size_t n) {
    if (!text) return nullptr;
    for (char* p = text; n > 0 && *p; ++p, --n) *p = static_cast<char>(c);
    return text;
}

// Swaps bytes from both ends toward the middle; the middle byte of an odd length stays. Multi-byte
// characters are not kept together.
char* KoStrRev(char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    for (size_t i = 0; i < length / 2; ++i) {
        char t = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = t;
    }
    return text;
}

// Returns what vsnprintf returns: the length of the full text even when it was cut, so a result of
// size or more means truncation. KoWSnprintf differs and returns the units really written.
int KoSnprintf(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || size == 0 || !format) return 0;
    va_list args;
    va_start(args, format);
    int result = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

// --- 16-bit text -------------------------------------------------------------

namespace {

// Folds ASCII letters only; other units pass unchanged, so the comparisons that ignore case do so
// just for A to Z.
KoWChar FoldLower(KoWChar c) { return (c >= u'A' && c <= u'Z') ? static_cast<KoWChar>(c + 32) : c; }

// The terminator of set is not a member, so a zero unit is never found in it.
bool InSet(KoWChar c, const KoWChar* set) {
    for (; *set; ++set) {
        if (*set == c) return true;
    }
    return false;
}

bool IsWhite(KoWChar c) { return (c >= 9 && c <= 13) || c == 32; }

// Value of a digit unit in bases up to 36, or 99.
int DigitValue(KoWChar c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    return 99;
}

// Where the next KoWStrTok call with a null text goes on; null when nothing is left. All callers
// share it, so two tokenizations cannot be interleaved or run on several threads.
KoWChar* g_TokPosition = nullptr;

}  // namespace

size_t KoWStrLen(const KoWChar* text) {
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

// Size in bytes, terminator included: three units give 8, a null text gives 2.
size_t KoWStrSize(const KoWChar* text) { return (KoWStrLen(text) + 1) * 2; }

// Copies the terminator as well, so destination needs room for KoWStrSize(source) bytes.
KoWChar* KoWStrCpy(KoWChar* destination, const KoWChar* source) {
    if (!destination || !source) return destination;
    KoWChar* d = destination;
    while ((*d++ = *source++) != 0) {
    }
    return destination;
}

KoWChar* KoWStrCat(KoWChar* destination, const KoWChar* source) {
    if (!destination || !source) return destination;
    KoWStrCpy(destination + KoWStrLen(destination), source);
    return destination;
}

// Appends at most n units and then a terminator of its own, so destination needs room for its
// present length + n + 1 units.
KoWChar* KoWStrNCat(KoWChar* destination, const KoWChar* source, size_t n) {
    if (!destination || !source) return destination;
    KoWChar* d = destination + KoWStrLen(destination);
    for (; n > 0 && *source; --n) *d++ = *source++;
    *d = 0;
    return destination;
}

// Writes exactly n units: a shorter source is filled up with zeros, while a source of n or more
// units leaves destination without a terminator.
KoWChar* KoWStrNCpy(KoWChar* destination, const KoWChar* source, size_t n) {
    if (!destination || !source) return destination;
    size_t i = 0;
    for (; i < n && source[i]; ++i) destination[i] = source[i];
    for (; i < n; ++i) destination[i] = 0;
    return destination;
}

// A null argument gives 0, the same result as equal texts. Otherwise the sign comes from the first
// differing units, taken as unsigned 16-bit values.
int KoWStrCmp(const KoWChar* a, const KoWChar* b) {
    if (!a || !b) return 0;
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int KoWStrNCmp(const KoWChar* a, const KoWChar* b, size_t n) {
    if (!a || !b) return 0;
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    return 0;
}

int KoWStrICmp(const KoWChar* a, const KoWChar* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        KoWChar x = FoldLower(*a);
        KoWChar y = FoldLower(*b);
        if (x != y) return static_cast<int>(x) - static_cast<int>(y);
        // Both units are equal here, so testing one for the terminator covers both texts.
        if (!x) return 0;
    }
}

int KoWStrNICmp(const KoWChar* a, const KoWChar* b, size_t n) {
    if (!a || !b) return 0;
    for (size_t i = 0; i < n; ++i) {
        KoWChar x = FoldLower(a[i]);
        KoWChar y = FoldLower(b[i]);
        if (x != y) return static_cast<int>(x) - static_cast<int>(y);
        if (!x) return 0;
    }
    return 0;
}

KoWChar* KoWStrLwr(KoWChar* text) {
    if (!text) return nullptr;
    for (KoWChar* p = text; *p; ++p) *p = FoldLower(*p);
    return text;
}

// Only a to z are changed, the counterpart of FoldLower.
KoWChar* KoWStrUpr(KoWChar* text) {
    if (!text) return nullptr;
    for (KoWChar* p = text; *p; ++p) {
        if (*p >= u'a' && *p <= u'z') *p = static_cast<KoWChar>(*p - 32);
    }
    return text;
}

KoWChar* KoWStrChr(const KoWChar* text, KoWChar c) {
    if (!text) return nullptr;
    for (;; ++text) {
        // The match is tested before the end, so searching for 0 returns the terminator's
        // position.
        if (*text == c) return const_cast<KoWChar*>(text);
        if (!*text) return nullptr;
    }
}

KoWChar* KoWStrRChr(const KoWChar* text, KoWChar c) {
    if (!text) return nullptr;
    // The search starts on the terminator and walks back, so a c of 0 finds the end of the text.
    // The test against the start comes before the step, which keeps p from moving ahead of text.
    const KoWChar* p = text + KoWStrLen(text);
    for (;; --p) {
        if (*p == c) return const_cast<KoWChar*>(p);
        if (p == text) return nullptr;
    }
}

// An empty pattern gives null here, unlike strstr, which returns the text.
KoWChar* KoWStrStr(const KoWChar* text, const KoWChar* pattern) {
    if (!text || !pattern || !*text || !*pattern) return nullptr;
    size_t n = KoWStrLen(pattern);
    // The inner comparison cannot run past the end of text: its terminator differs from each of
    // the n nonzero pattern units and stops the loop.
    for (const KoWChar* p = text; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] == pattern[i]) ++i;
        if (i == n) return const_cast<KoWChar*>(p);
    }
    return nullptr;
}

KoWChar* KoWStrPBrk(const KoWChar* text, const KoWChar* set) {
    if (!text || !set) return nullptr;
    for (; *text; ++text) {
        if (InSet(*text, set)) return const_cast<KoWChar*>(text);
    }
    return nullptr;
}

size_t KoWStrCSpn(const KoWChar* text, const KoWChar* set) {
    if (!text || !set) return 0;
    size_t i = 0;
    while (text[i] && !InSet(text[i], set)) ++i;
    return i;
}

size_t KoWStrSpn(const KoWChar* text, const KoWChar* set) {
    if (!text || !set) return 0;
    size_t i = 0;
    while (text[i] && InSet(text[i], set)) ++i;
    return i;
}

// Skips the leading units that belong to set; null when nothing else follows them.
KoWChar* KoWStrSpnP(const KoWChar* text, const KoWChar* set) {
    if (!text || !set) return nullptr;
    const KoWChar* p = text + KoWStrSpn(text, set);
    return *p ? const_cast<KoWChar*>(p) : nullptr;
}

// Cuts tokens out of text in place by overwriting the delimiter after each one, so text must be
// writable and stay alive between calls. Runs of delimiters count as one: "a,,b" with "," gives
// "a", then "b", then null.
KoWChar* KoWStrTok(KoWChar* text, const KoWChar* delimiters) {
    if (!delimiters) return nullptr;
    if (text) g_TokPosition = text;
    KoWChar* p = g_TokPosition;
    if (!p) return nullptr;
    while (*p && InSet(*p, delimiters)) ++p;
    // Only delimiters were left. Clearing the position makes further calls with a null text return
    // null too.
    if (!*p) {
        g_TokPosition = nullptr;
        return nullptr;
    }
    KoWChar* token = p;
    while (*p && !InSet(*p, delimiters)) ++p;
    if (*p) {
        *p = 0;
        // The next call starts behind the delimiter just overwritten; starting on it would look
        // like the end of the text.
        g_TokPosition = p + 1;
    } else {
        // The token reached the real terminator, and stepping beyond it would leave the text.
        g_TokPosition = nullptr;
    }
    return token;
}

KoWChar* KoWStrSet(KoWChar* text, KoWChar c) {
    if (!text) return nullptr;
    for (KoWChar* p = text; *p; ++p) *p = c;
    return text;
}

KoWChar* KoWStrNSet(KoWChar* text, KoWChar c, size_t n) {
    if (!text) return nullptr;
    for (KoWChar* p = text; n > 0 && *p; ++p, --n) *p = c;
    return text;
}

// Reverses 16-bit units, so the two halves of a surrogate pair change places.
KoWChar* KoWStrRev(KoWChar* text) {
    if (!text) return nullptr;
    size_t length = KoWStrLen(text);
    for (size_t i = 0; i < length / 2; ++i) {
        KoWChar t = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = t;
    }
    return text;
}

int KoWStrBomSize(const KoWChar* text, size_t size) {
    if (!text || size < 2) return 0;
    // Accepts either byte order: 0xFFFE is the byte order mark read with its bytes swapped.
    return (text[0] == 0xFEFF || text[0] == 0xFFFE) ? 2 : 0;
}

int KoWStrHasBom(const KoWChar* text, size_t size) { return KoWStrBomSize(text, size) ? 1 : 0; }

// --- Number text -------------------------------------------------------------

KoWChar* KoWUtoA(uint32_t value, KoWChar* buffer, int base) {
    if (!buffer || base < 2 || base > 36) return nullptr;
    // Base 2 needs the most digits, 32 for a full uint32_t. A caller's buffer needs one unit more
    // for the terminator.
    KoWChar digits[33];
    int n = 0;
    // Digits come out lowest first and are reversed below: 255 in base 16 gives f, f. The test at
    // the end of the loop makes 0 produce one digit.
    do {
        uint32_t d = value % static_cast<uint32_t>(base);
        digits[n++] = static_cast<KoWChar>(d < 10 ? u'0' + d : u'a' + d - 10);
        value /= static_cast<uint32_t>(base);
    } while (value);
    for (int i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
    buffer[n] = 0;
    return buffer;
}

KoWChar* KoWItoA(int32_t value, KoWChar* buffer, int base) {
    if (!buffer || base < 2 || base > 36) return nullptr;
    // Only base 10 gets a minus sign. In other bases a negative value shows its 32-bit pattern: -1
    // in base 16 gives "ffffffff".
    if (base != 10 || value >= 0) return KoWUtoA(static_cast<uint32_t>(value), buffer, base);
    buffer[0] = u'-';
    // Negate in unsigned arithmetic so that INT32_MIN stays defined.
    KoWUtoA(0u - static_cast<uint32_t>(value), buffer + 1, 10);
    return buffer;
}

// Reads a sign and digits from at most count units; leading white space is not counted. With count
// 3, "  -123" spends one unit on the sign and two on digits and gives -12.
int32_t KoWStrToL(const KoWChar* text, int32_t count, int base) {
    if (!text || count < 1 || base < 2 || base > 36) return 0;
    while (IsWhite(*text)) ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') {
        negative = *text == u'-';
        ++text;
        --count;
    }
    uint32_t value = 0;
    for (; count > 0; --count, ++text) {
        int d = DigitValue(*text);
        if (d >= base) break;
        // Unsigned arithmetic makes an overflowing number wrap modulo 2^32 instead of being
        // undefined.
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Reads a sign, digits, a fraction and an exponent from at most count units, leading white space
// not counted. Reading stops at the first unit that does not fit, and what was read so far is the
// result.
float KoWStrToF(const KoWChar* text, int32_t count) {
    if (!text || count < 1) return 0.0f;
    while (IsWhite(*text)) ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') {
        negative = *text == u'-';
        ++text;
        --count;
    }
    float value = 0.0f;
    for (; count > 0 && *text >= u'0' && *text <= u'9'; --count, ++text) {
        value = value * 10.0f + static_cast<float>(*text - u'0');
    }
    if (count > 0 && *text == u'.') {
        ++text;
        --count;
        // Weight of the next fraction digit: ".25" adds 2 * 0.1 and then 5 * 0.01, up to float
        // rounding.
        float factor = 0.1f;
        for (; count > 0 && *text >= u'0' && *text <= u'9'; --count, ++text) {
            value += static_cast<float>(*text - u'0') * factor;
            factor *= 0.1f;
        }
        // More than one unit must remain, so a lone letter at the end of the count does not start
        // an exponent.
        if (count > 1 && (*text == u'e' || *text == u'E')) {
            ++text;
            --count;
            while (IsWhite(*text)) ++text;
            bool negativeExponent = false;
            if (count > 0 && (*text == u'+' || *text == u'-')) {
                negativeExponent = *text == u'-';
                ++text;
                --count;
            }
            // The exponent is applied one factor at a time; a huge exponent is
            // capped because the value is 0 or infinity long before.
            int32_t exponent = 0;
            for (; count > 0 && *text >= u'0' && *text <= u'9'; --count, ++text) {
                if (exponent < 100000) exponent = exponent * 10 + (*text - u'0');
            }
            // Stops early at 0 or infinity, since further factors would not change the value.
            for (; exponent > 0 && value != 0.0f && std::isfinite(value); --exponent) {
                value *= negativeExponent ? 0.1f : 10.0f;
            }
        }
    }
    return negative ? -value : value;
}

// n limits the units before the terminator, so buffer needs n + 1 units. Digits that do not fit
// are cut, not rounded.
KoWChar* KoWFtoA(float value, int32_t n, KoWChar* buffer) {
    if (!buffer || n < 1) return nullptr;
    // Handled apart so that both zeros give "0.0" without a sign, shortened when n is below 3.
    if (value == 0.0f) {
        static const KoWChar kZero[] = u"0.0";
        int32_t length = n < 3 ? n : 3;
        for (int32_t i = 0; i < length; ++i) buffer[i] = kZero[i];
        buffer[length] = 0;
        return buffer;
    }
    int32_t i = 0;
    if (value < 0.0f) buffer[i++] = u'-';
    double magnitude = std::fabs(static_cast<double>(value));
    // Outside the exact range the digits are not defined; stay in range of
    // the integer types (NaN reads as 0, infinity as the largest integer).
    uint64_t integerPart = 0;
    double fraction = 0.0;
    // The bound lies just below 2^64, about 1.8447e19, so the conversion to uint64_t stays
    // defined. NaN fails this comparison as well.
    if (magnitude < 1.8e19) {
        integerPart = static_cast<uint64_t>(magnitude);
        fraction = magnitude - static_cast<double>(integerPart);
    } else if (!std::isnan(magnitude)) {
        integerPart = UINT64_MAX;
    }
    KoWChar digits[24];
    int count = 0;
    // The lowest digit is stored first and the copy below runs backwards; a value under 1 still
    // gives one 0 before the point.
    do {
        digits[count++] = static_cast<KoWChar>(u'0' + integerPart % 10);
        integerPart /= 10;
    } while (integerPart);
    while (count > 0 && i < n) buffer[i++] = digits[--count];
    if (i < n) {
        buffer[i++] = u'.';
        // The fraction as a 60-bit binary fixed-point number; each digit is
        // fraction * 10 shifted down by 60.
        constexpr int kBits = 60;
        constexpr uint64_t kMask = (uint64_t{1} << kBits) - 1;
        // The 60 bits leave 4 above for the digit, so multiplying by 10 cannot overflow. For 0.25,
        // times 10 is 2.5: digit 2 is written, the mask keeps 0.5, and the next pass gives 5.
        // Trailing zeros are then dropped except one right after the point, so 2 becomes "2.0".
        uint64_t fixed = static_cast<uint64_t>(std::ldexp(fraction, kBits));
        while (i < n) {
            fixed *= 10;
            buffer[i++] = static_cast<KoWChar>(u'0' + (fixed >> kBits));
            fixed &= kMask;
        }
        while (buffer[i - 1] == u'0' && buffer[i - 2] != u'.') --i;
    }
    buffer[i] = 0;
    return buffer;
}

// --- Escapes -----------------------------------------------------------------

namespace {

// Turns backslash escapes into single units and returns the count without the terminator. A null
// destination only measures, so a first call can size the buffer. Output never gets ahead of
// input, which lets destination and source be the same buffer.
int UnescapeBody(KoWChar* destination, const KoWChar* source, int32_t length, const KoWChar** errorPosition) {
    if (errorPosition) *errorPosition = nullptr;
    int produced = 0;
    auto put = [&](KoWChar c) {
        if (destination) destination[produced] = c;
        ++produced;
    };
    int32_t i = 0;
    while (i < length && source[i]) {
        KoWChar c = source[i];
        if (c != u'\\') {
            put(c);
            ++i;
            continue;
        }
        // A backslash with nothing after it ends the conversion whether or not the caller asked
        // for the error position.
        if (i + 1 >= length || !source[i + 1]) {
            if (errorPosition) *errorPosition = source + i;
            break;
        }
        // 0 marks an unknown escape; none of the escapes below yields 0, so the two cannot be
        // confused.
        KoWChar translated = 0;
        switch (source[i + 1]) {
            case u'a':
                translated = 7;
                break;
            case u'b':
                translated = 8;
                break;
            case u'f':
                translated = 12;
                break;
            case u'n':
                translated = 10;
                break;
            case u'r':
                translated = 13;
                break;
            case u't':
                translated = 9;
                break;
            case u'v':
                translated = 11;
                break;
            case u'"':
                translated = 34;
                break;
            case u'\'':
                translated = 39;
                break;
            case u'\\':
                translated = 92;
                break;
            default:
                break;
        }
        if (!translated) {
            // With an error position requested, an unknown escape stops the conversion at its
            // backslash. Without one, the backslash and the unit after it are dropped and reading
            // goes on.
            if (errorPosition) {
                *errorPosition = source + i;
                break;
            }
        } else {
            put(translated);
        }
        i += 2;
    }
    if (destination) destination[produced] = 0;
    return produced;
}

}  // namespace

int KoWStrUnescape(KoWChar* destination, const KoWChar* source, const KoWChar** errorPosition) {
    if (!source) return 0;
    // INT32_MAX stands for no limit; the terminator ends the text.
    return UnescapeBody(destination, source, INT32_MAX, errorPosition);
}

int KoWStrUnescape(KoWChar* destination, const KoWChar* source, int32_t length, const KoWChar** errorPosition) {
    if (!source || length < 0) return 0;
    return UnescapeBody(destination, source, length, errorPosition);
}

// --- Line ends ---------------------------------------------------------------

namespace {

// Counts line ends for both character widths. A CR LF pair is one end and steps over two units, so
// its LF is not counted again as a lone one. A length that cuts between the two leaves a lone CR.
template <typename Char>
void LineEndInfo(KoLineEndInfo* info, const Char* text, int32_t length) {
    *info = KoLineEndInfo{};
    if (!text) return;
    for (int32_t i = 0; i < length && text[i]; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < length && text[i + 1] == '\n') {
                ++info->crlf;
                ++i;
            } else {
                ++info->lone_cr;
            }
        } else if (text[i] == '\n') {
            ++info->lone_lf;
        } else {
            continue;
        }
        ++info->total;
    }
}

// Units the text gains (or loses, when negative) when converted to the kind.
template <typename Char>
int32_t LineEndChange(int kind, const Char* text, int32_t length) {
    KoLineEndInfo info;
    LineEndInfo(&info, text, length);
    // To CR LF, each single-unit end grows by one; to CR or LF, each pair shrinks by one.
    // "a\r\nb\n" gains 1 toward CR LF and loses 1 toward LF.
    if (kind == KO_LINE_END_CRLF) return info.lone_cr + info.lone_lf;
    return -info.crlf;
}

// Rewrites each line end in the requested form and returns the units written, terminator included.
// It does no bounds check on destination, so the caller sizes it first with the matching
// LineEndSize call. Growing text would overwrite unread input if the buffers overlapped.
template <typename Char>
int32_t ConvertLineEnds(Char* destination, int kind, const Char* source, int32_t length) {
    int32_t out = 0;
    auto putEnd = [&] {
        // The two negative tests together write both units for CR LF and one unit for the other
        // kinds.
        if (kind != KO_LINE_END_LF) destination[out++] = '\r';
        if (kind != KO_LINE_END_CR) destination[out++] = '\n';
    };
    for (int32_t i = 0; i < length && source[i]; ++i) {
        if (source[i] == '\r') {
            if (i + 1 < length && source[i + 1] == '\n') ++i;
            putEnd();
        } else if (source[i] == '\n') {
            putEnd();
        } else {
            destination[out++] = source[i];
        }
    }
    destination[out++] = 0;
    return out;
}

}  // namespace

void KoStrLineEndInfo(KoLineEndInfo* info, const char* text, int32_t length) {
    if (info) LineEndInfo(info, text, length);
}

void KoWStrLineEndInfo(KoLineEndInfo* info, const KoWChar* text, int32_t length) {
    if (info) LineEndInfo(info, text, length);
}

int32_t KoStrLineEndSize(int kind, const char* text, int32_t length) {
    if (kind < 0 || kind > 2 || !text || length < 1) return 0;
    // The + 1 is for the terminator. "a\r\nb\n" has 5 units and needs 5 + 1 + 1 = 7 for CR LF. If
    // the text ends before length, the result is larger than needed.
    return length + 1 + LineEndChange(kind, text, length);
}

int32_t KoWStrLineEndSize(int kind, const KoWChar* text, int32_t length) {
    if (kind < 0 || kind > 2 || !text || length < 1) return 0;
    // Same sum in bytes: the 5 units of "a\r\nb\n" need (5 + 1) * 2 + 2 = 14 for CR LF.
    return (length + LineEndChange(kind, text, length)) * 2 + 2;
}

int32_t KoStrConvertLineEnds(char* destination, int kind, const char* source, int32_t length) {
    if (kind < 0 || kind > 2 || !destination || !source || length < 1) return 0;
    return ConvertLineEnds(destination, kind, source, length);
}

int32_t KoWStrConvertLineEnds(KoWChar* destination, int kind, const KoWChar* source, int32_t length) {
    if (kind < 0 || kind > 2 || !destination || !source || length < 1) return 0;
    return ConvertLineEnds(destination, kind, source, length) * 2;
}

// --- 16-bit formatter --------------------------------------------------------

namespace {

// A conversion's own text is built here; longer text is cut.
constexpr int kScratchUnits = 384;
// Widths and precisions above this are clamped; the output size limits the
// text anyway.
constexpr int32_t kMaxFieldUnits = 0x100000;

// Index for index, the power and its exponent. Taking each entry at most once builds a decimal
// exponent from binary steps: 300 is 256 + 32 + 8 + 4.
const double kPowersOfTen[] = {1e256, 1e128, 1e64, 1e32, 1e16, 1e8, 1e4, 1e2, 1e1};
const int kPowerExponents[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};

// Work area for the text of one conversion. length marks the end, since Put adds no terminator;
// code that lets KoWUtoA or KoWItoA write straight into units must set length afterwards.
struct Scratch {
    KoWChar units[kScratchUnits];
    int length = 0;
    void Put(KoWChar c) {
        if (length < kScratchUnits) units[length++] = c;
    }
    void Put(const char16_t* text) {
        while (*text) Put(*text++);
    }
};

// The output: never more than size units; the call ends once the last place
// is filled.
struct Output {
    KoWChar* buffer;
    int32_t size;
    int32_t count = 0;
    bool Full() const { return count >= size; }
    void Put(KoWChar c) {
        if (!Full()) buffer[count++] = c;
    }
    void Repeat(KoWChar c, int32_t n) {
        for (; n > 0 && !Full(); --n) buffer[count++] = c;
    }
    void Put(const KoWChar* text, int32_t n) {
        for (int32_t i = 0; i < n && !Full(); ++i) buffer[count++] = text[i];
    }
};

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int32_t width = 0;
    int32_t precision = -1;  // -1: none given
    bool shortArg = false;
};

// Successive digits of a mantissa in [0, 10); after limit digits only zeros.
struct DigitSource {
    double mantissa;
    int limit;
    int produced = 0;
    KoWChar Next() {
        if (produced >= limit) return u'0';
        ++produced;
        int digit = static_cast<int>(mantissa);
        // The small amount added below can lift the mantissa to 10, which would not be a digit.
        if (digit > 9) digit = 9;
        // The added 5e-15 makes up for binary error, so a remainder just under a whole digit is
        // not cut to the digit below.
        mantissa = (mantissa - digit) * 10.0 + 5e-15;
        return static_cast<KoWChar>(u'0' + digit);
    }
};

void PutExponent(Scratch& s, int exponent, KoWChar letter) {
    s.Put(letter);
    s.Put(exponent < 0 ? u'-' : u'+');
    int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits: 5 gives "e+05", 100 gives "e+100".
    if (magnitude < 10) s.Put(u'0');
    KoWChar digits[12];
    KoWUtoA(static_cast<uint32_t>(magnitude), digits, 10);
    s.Put(digits);
}

void FormatFixed(Scratch& s, double value, int precision) {
    double m = value;
    // Rounding happens before the exponent is known, so a carry moves the point: 0.999 with
    // precision 2 becomes 1.004, exponent 0, and prints "1.00".
    int exponent = KoWDecimalNormalize(&m, precision);
    if (value < 0) s.Put(u'-');
    DigitSource digits{std::fabs(m), 16};
    if (exponent < 0) {
        s.Put(u'0');
    } else {
        for (int i = 0; i <= exponent && s.length < kScratchUnits; ++i) s.Put(digits.Next());
    }
    if (precision == 0) return;
    s.Put(u'.');
    // Zeros between the point and the first digit are not part of the mantissa. For 0.05 with
    // precision 3 the exponent is -2, so one zero comes first, then the digits 5 and 0: "0.050".
    int leadingZeros = exponent < 0 ? -exponent - 1 : 0;
    for (int i = 0; i < precision && s.length < kScratchUnits; ++i) {
        s.Put(i < leadingZeros ? u'0' : digits.Next());
    }
}

void FormatExponent(Scratch& s, double value, int precision, KoWChar letter) {
    double t = value;
    int unrounded = KoWDecimalNormalize(&t, -999);
    double m = value;
    int exponent = KoWDecimalNormalize(&m, precision - unrounded);
    if (value < 0) s.Put(u'-');
    DigitSource digits{std::fabs(m), 17};
    s.Put(digits.Next());
    if (precision > 0) {
        s.Put(u'.');
        // Leave room for the exponent when the precision would fill the area.
        for (int i = 0; i < precision && s.length < kScratchUnits - 8; ++i) s.Put(digits.Next());
    }
    PutExponent(s, exponent, letter);
}

// Removes trailing fraction zeros (and a bare point) before position end.
void StripFraction(Scratch& s, int fractionEnd) {
    int point = -1;
    for (int i = 0; i < fractionEnd; ++i) {
        if (s.units[i] == u'.') point = i;
    }
    // Without a point, trailing zeros belong to the integer part and must stay.
    if (point < 0) return;
    int cut = fractionEnd;
    while (cut > point + 1 && s.units[cut - 1] == u'0') --cut;
    if (cut == point + 1) cut = point;
    int removed = fractionEnd - cut;
    // Moves what follows the fraction, such as an exponent, to the left: "1.500000e+10" becomes
    // "1.5e+10".
    for (int i = fractionEnd; i < s.length; ++i) s.units[i - removed] = s.units[i];
    s.length -= removed;
}

// Chooses between fixed and exponent form by the exponent after rounding, then strips trailing
// zeros. With the default precision 6, 1234.5 has exponent 3 and is written with 6 - 3 - 1 = 2
// decimals as "1234.50", then stripped to "1234.5". 1e10 takes the exponent form and ends as
// "1e+10".
void FormatGeneral(Scratch& s, double value, int32_t givenPrecision, KoWChar letter) {
    int precision = givenPrecision < 0 ? 6 : givenPrecision;
    double t = value;
    int unrounded = KoWDecimalNormalize(&t, -999);
    double m = value;
    int exponent = KoWDecimalNormalize(&m, precision - unrounded);
    if (value == 0.0 || (exponent >= -4 && exponent < precision)) {
        int fixedPrecision = precision - exponent - 1;
        FormatFixed(s, value, fixedPrecision < 1 ? 1 : fixedPrecision);
        StripFraction(s, s.length);
    } else {
        FormatExponent(s, value, precision, letter == u'G' ? u'E' : u'e');
        // Zeros are stripped only before the exponent letter; those inside the exponent are
        // significant.
        int end = 0;
        while (end < s.length && s.units[end] != u'e' && s.units[end] != u'E') ++end;
        StripFraction(s, end);
    }
}

// Writes a field: spaces, sign or prefix, zeros, text, trailing spaces.
void PutField(Output& out, const Spec& spec, const KoWChar* text, int32_t length, const KoWChar* prefix,
              int32_t prefixLength, int32_t precisionZeros, bool zeroFill) {
    // The width covers prefix, zeros and text together; a longer field is not cut by it.
    int32_t total = prefixLength + precisionZeros + length;
    int32_t pad = spec.width > total ? spec.width - total : 0;
    if (spec.left) {
        out.Put(prefix, prefixLength);
        out.Repeat(u'0', precisionZeros);
        out.Put(text, length);
        out.Repeat(u' ', pad);
    } else if (zeroFill) {
        // The prefix goes before the fill, so the zeros stand between sign and digits.
        out.Put(prefix, prefixLength);
        out.Repeat(u'0', pad + precisionZeros);
        out.Put(text, length);
    } else {
        out.Repeat(u' ', pad);
        out.Put(prefix, prefixLength);
        out.Repeat(u'0', precisionZeros);
        out.Put(text, length);
    }
}

// Field assembly of numeric text. For integers the precision is the minimum
// digit count; floating-point text already carries its precision, so there
// the precision neither pads nor blocks zero fill.
void PutNumber(Output& out, const Spec& spec, const Scratch& s, bool integer, const KoWChar* hexPrefix) {
    const KoWChar* text = s.units;
    int32_t length = s.length;
    // A zero with an explicit precision of 0 has no digits, though sign and padding may still be
    // written.
    if (integer && spec.precision == 0 && length == 1 && text[0] == u'0') length = 0;
    KoWChar prefix[2];
    int32_t prefixLength = 0;
    if (hexPrefix) {
        prefix[0] = hexPrefix[0];
        prefix[1] = hexPrefix[1];
        prefixLength = 2;
    } else if (length > 0 && text[0] == u'-') {
        prefix[0] = u'-';
        prefixLength = 1;
        ++text;
        --length;
    } else if (spec.plus) {
        prefix[0] = u'+';
        prefixLength = 1;
    } else if (spec.space) {
        prefix[0] = u' ';
        prefixLength = 1;
    }
    int32_t precisionZeros = 0;
    bool zeroFill = spec.zero && !spec.left;
    if (integer && spec.precision >= 0) {
        if (spec.precision > length) precisionZeros = spec.precision - length;
        // An explicit integer precision overrides the 0 flag: 7 with "%5.3d" gives two spaces and
        // "007".
        zeroFill = false;
    }
    PutField(out, spec, text, length, prefix, prefixLength, precisionZeros, zeroFill);
}

void PutFloat(Output& out, Spec spec, double value, KoWChar conversion) {
    Scratch s;
    if (std::isinf(value) || std::isnan(value)) {
        s.Put(std::isinf(value) && value < 0 ? u"-infinity" : u"infinity");
        // Zero fill is turned off so that the word is padded with spaces, not digits.
        spec.zero = false;
        PutNumber(out, spec, s, false, nullptr);
        return;
    }
    int32_t precision = spec.precision < 0 ? 6 : spec.precision;
    if (precision > kScratchUnits) precision = kScratchUnits;
    switch (conversion) {
        case u'f':
            FormatFixed(s, value, precision);
            break;
        case u'e':
        case u'E':
            FormatExponent(s, value, precision, conversion);
            break;
        default:
            FormatGeneral(s, value, spec.precision < 0 ? -1 : precision, conversion);
            break;
    }
    PutNumber(out, spec, s, false, nullptr);
}

int32_t ReadNumber(const KoWChar*& p) {
    int32_t n = 0;
    while (*p >= u'0' && *p <= u'9') {
        // No more digits are added once the limit is reached, so n stays far below overflow, yet
        // the remaining digits are still consumed.
        if (n < kMaxFieldUnits) n = n * 10 + (*p - u'0');
        ++p;
    }
    return n < kMaxFieldUnits ? n : kMaxFieldUnits;
}

}  // namespace

// Rounds the value at n decimals, scales it to a mantissa in [1, 10) with its sign kept, and
// returns the decimal exponent. 12345 without rounding gives 1.2345 and 4. Zero returns exponent 0
// and loses any minus sign.
int KoWDecimalNormalize(double* value, int n) {
    double v = *value;
    if (v == 0.0) {
        *value = 0.0;
        return 0;
    }
    bool negative = v < 0.0;
    v = std::fabs(v);
    double rounding = 0.0;
    // Builds half a unit of the n-th decimal by dividing 0.5 by powers of ten: n = 2 gives 0.005.
    if (n >= 0 && n < 309) {
        int rest = n;
        rounding = 0.5;
        if (rest >= 256) {
            rounding = 5e-257;
            rest -= 256;
        }
        for (int i = 1; i < 9; ++i) {
            if (rest >= kPowerExponents[i]) {
                rounding /= kPowersOfTen[i];
                rest -= kPowerExponents[i];
            }
        }
    } else if (n < 0 && n > -310) {
        rounding = 5.0;
    }
    v += rounding;
    // Under flush-to-zero a subnormal value reads as 0 from here on.
    if (v == 0.0) {
        *value = 0.0;
        return 0;
    }
    int exponent = 0;
    if (v >= 10.0) {
        // Largest power first, each used at most once: 12345 skips the entries down to 1e8, is
        // divided by 1e4 and needs no more.
        for (int i = 0; i < 9; ++i) {
            if (v >= kPowersOfTen[i]) {
                v /= kPowersOfTen[i];
                exponent += kPowerExponents[i];
            }
        }
    } else if (v < 1.0) {
        for (int i = 0; i < 9; ++i) {
            // Multiplies only while the result stays below 10: 0.00123 skips 1e4 (12.3), takes 1e2
            // (0.123) and 1e1 (1.23), for exponent -3.
            if (v * kPowersOfTen[i] < 10.0) {
                v *= kPowersOfTen[i];
                exponent -= kPowerExponents[i];
            }
        }
    }
    // Division and multiplication can land just outside [1, 10).
    if (v >= 10.0) {
        v /= 10.0;
        ++exponent;
    } else if (v < 1.0) {
        v *= 10.0;
        --exponent;
    }
    *value = negative ? -v : v;
    return exponent;
}

// Copies plain units and expands each conversion until the format ends or the buffer is full.
// Returns the units written without the terminator; a result equal to size means the buffer was
// filled and no terminator was written.
int KoWFormat(KoWChar* buffer, int32_t size, const KoWChar* format, va_list args) {
    if (!buffer || size < 1 || !format) return 0;
    Output out{buffer, size};
    const KoWChar* p = format;
    while (*p) {
        if (*p != u'%') {
            out.Put(*p++);
            if (out.Full()) return out.count;
            continue;
        }
        ++p;
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is consumed here, so the width read
        // next starts with another digit.
        for (;; ++p) {
            if (*p == u'-') {
                spec.left = true;
            } else if (*p == u'+') {
                spec.plus = true;
            } else if (*p == u' ') {
                spec.space = true;
            } else if (*p == u'#') {
                spec.alternate = true;
            } else if (*p == u'0') {
                spec.zero = true;
            } else {
                break;
            }
        }
        if (*p == u'*') {
            ++p;
            int32_t width = va_arg(args, int);
            // A negative width argument means left alignment with its absolute value. INT32_MIN
            // has no positive counterpart and is replaced before negation.
            if (width < 0) {
                spec.left = true;
                width = width == INT32_MIN ? INT32_MAX : -width;
            }
            spec.width = width < kMaxFieldUnits ? width : kMaxFieldUnits;
        } else {
            spec.width = ReadNumber(p);
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                ++p;
                int32_t precision = va_arg(args, int);
                // A negative precision argument counts as none given.
                spec.precision = precision < 0 ? -1 : (precision < kMaxFieldUnits ? precision : kMaxFieldUnits);
            } else {
                spec.precision = ReadNumber(p);
            }
        }
        if (*p == u'h') {
            spec.shortArg = true;
            ++p;
        } else if (*p == u'l') {
            ++p;
        }
        KoWChar conversion = *p;
        if (!conversion) break;  // a bare "%" at the end writes nothing
        ++p;
        Scratch s;
        switch (conversion) {
            case u'd':
            case u'i': {
                int32_t value = va_arg(args, int);
                // Narrowing follows the default argument promotion: the argument arrives as an
                // int, and 70000 with "%hd" prints 4464.
                if (spec.shortArg) value = static_cast<int16_t>(value);
                KoWItoA(value, s.units, 10);
                s.length = static_cast<int>(KoWStrLen(s.units));
                PutNumber(out, spec, s, true, nullptr);
                break;
            }
            case u'u':
            case u'o':
            case u'x':
            case u'X':
            case u'p': {
                uint64_t value;
                if (conversion == u'p') {
                    value = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                } else {
                    value = va_arg(args, unsigned int);
                    if (spec.shortArg) value = static_cast<uint16_t>(value);
                }
                int base = conversion == u'u' ? 10 : (conversion == u'o' ? 8 : 16);
                if (value > UINT32_MAX) {
                    // A pointer above 4 GB: high word first.
                    KoWUtoA(static_cast<uint32_t>(value >> 32), s.units, 16);
                    s.length = static_cast<int>(KoWStrLen(s.units));
                    KoWChar low[12];
                    KoWUtoA(static_cast<uint32_t>(value), low, 16);
                    // The low word is filled to 8 digits, or its leading zeros would vanish:
                    // 0x100000005 must give "1" followed by "00000005".
                    for (size_t i = KoWStrLen(low); i < 8; ++i) s.Put(u'0');
                    s.Put(low);
                } else {
                    KoWUtoA(static_cast<uint32_t>(value), s.units, base);
                    s.length = static_cast<int>(KoWStrLen(s.units));
                }
                if (conversion == u'X' || conversion == u'p') {
                    for (int i = 0; i < s.length; ++i) {
                        if (s.units[i] >= u'a' && s.units[i] <= u'f')
                            s.units[i] = static_cast<KoWChar>(s.units[i] - 32);
                    }
                }
                Spec field = spec;
                const KoWChar* prefix = nullptr;
                KoWChar hex[2] = {u'0', conversion};
                if (spec.alternate && conversion == u'o') {
                    // Octal with # must start with 0, which is done by raising the precision one
                    // above the digit count: 8 is "10", precision 3 makes it "010". A zero whose
                    // digits precision 0 would remove gets precision 1 and prints "0".
                    bool emptied = field.precision == 0 && value == 0;
                    int32_t digits = emptied ? 0 : s.length;
                    if (emptied || s.units[0] != u'0') {
                        if (field.precision < digits + 1) field.precision = digits + 1;
                    }
                } else if (spec.alternate && (conversion == u'x' || conversion == u'X') && value != 0) {
                    // The x or X of the prefix follows the conversion letter. Zero gets no prefix.
                    prefix = hex;
                }
                PutNumber(out, field, s, true, prefix);
                break;
            }
            case u'c': {
                // Only the low byte of the argument is kept.
                KoWChar unit = static_cast<KoWChar>(va_arg(args, int) & 0xFF);
                PutField(out, spec, &unit, 1, nullptr, 0, 0, false);
                break;
            }
            case u's': {
                const KoWChar* text = va_arg(args, const KoWChar*);
                int32_t length = 0;
                if (text) {
                    while (text[length] && (spec.precision < 0 || length < spec.precision)) ++length;
                }
                // A null text acts as an empty one: length is 0 and only the width's spaces are
                // written.
                PutField(out, spec, text, length, nullptr, 0, 0, false);
                break;
            }
            case u'n': {
                int* target = va_arg(args, int*);
                // Stores the units written so far and adds none itself.
                if (target) *target = out.count;
                break;
            }
            case u'f':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
                PutFloat(out, spec, va_arg(args, double), conversion);
                break;
            // Any other letter is written as itself, right-aligned in the width, and takes no
            // argument; this is how "%%" prints a percent sign.
            default: {
                int32_t pad = spec.width > 1 ? spec.width - 1 : 0;
                out.Repeat(u' ', pad);
                out.Put(conversion);
                break;
            }
        }
        if (out.Full()) return out.count;
    }
    // A full buffer has already returned above, so count is below size and the terminator fits.
    buffer[out.count] = 0;
    return out.count;
}

int KoWSnprintf(KoWChar* buffer, int32_t size, const KoWChar* format, ...) {
    va_list args;
    va_start(args, format);
    int result = KoWFormat(buffer, size, format, args);
    va_end(args);
    return result;
}
