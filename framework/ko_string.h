#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The framework's string library: free functions over zero-terminated 8-bit
// text (bytes; Shift-JIS where the text is Japanese) and 16-bit text (16-bit
// units ended by a zero unit, as in UTF-16 text with a byte order mark).
//
// Lengths count bytes or units without the terminator; "size" results include
// the terminator and are in bytes. Null arguments give 0, null or an empty
// result and print nothing. The 8-bit functions that forward to the C library
// behave as the C library does. Everything is reentrant except KoStrTok and
// KoWStrTok, which keep their position in one process-wide variable.

using KoWChar = char16_t;

// --- 8-bit text --------------------------------------------------------------

size_t KoStrLen(const char* text);
size_t KoStrSize(const char* text);  // length + 1
char* KoStrCpy(char* destination, const char* source);
char* KoStrNCpy(char* destination, const char* source, size_t n);
char* KoStrCat(char* destination, const char* source);
char* KoStrNCat(char* destination, const char* source, size_t n);
// Byte-wise comparison of unsigned bytes: -1, 0 or 1.
int KoStrCmp(const char* a, const char* b);
int KoStrNCmp(const char* a, const char* b, size_t n);
char* KoStrChr(const char* text, int c);
char* KoStrRChr(const char* text, int c);
char* KoStrStr(const char* text, const char* pattern);
char* KoStrPBrk(const char* text, const char* set);
size_t KoStrCSpn(const char* text, const char* set);
size_t KoStrSpn(const char* text, const char* set);
char* KoStrTok(char* text, const char* delimiters);
// First character not in the set; null for an empty text or when every
// character is in the set.
char* KoStrSpnP(const char* text, const char* set);
// Set every character up to the terminator (at most n for KoStrNSet) to c.
char* KoStrSet(char* text, int c);
char* KoStrNSet(char* text, int c, size_t n);
char* KoStrRev(char* text);
// vsnprintf into the buffer: its result (the full length the text needs), or
// 0 when the buffer, the size or the format is missing. The buffer is always
// terminated when the size is at least 1.
int KoSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// --- 16-bit text -------------------------------------------------------------

size_t KoWStrLen(const KoWChar* text);
size_t KoWStrSize(const KoWChar* text);  // (length + 1) * 2 bytes
KoWChar* KoWStrCpy(KoWChar* destination, const KoWChar* source);
KoWChar* KoWStrCat(KoWChar* destination, const KoWChar* source);
// Appends at most n units, then a terminator.
KoWChar* KoWStrNCat(KoWChar* destination, const KoWChar* source, size_t n);
// Copies n units; after the source's terminator the rest is zero units. No
// terminator is added when the source has n units or more.
KoWChar* KoWStrNCpy(KoWChar* destination, const KoWChar* source, size_t n);
// Difference of the first differing units (unsigned), 0 when equal.
int KoWStrCmp(const KoWChar* a, const KoWChar* b);
// The same over exactly n units: zero units do not stop it, so both texts
// must hold n units.
int KoWStrNCmp(const KoWChar* a, const KoWChar* b, size_t n);
// As KoWStrCmp with "A".."Z" folded to lower case on both sides.
int KoWStrICmp(const KoWChar* a, const KoWChar* b);
int KoWStrNICmp(const KoWChar* a, const KoWChar* b, size_t n);
KoWChar* KoWStrLwr(KoWChar* text);
KoWChar* KoWStrUpr(KoWChar* text);
// First unit equal to c (0 finds the terminator), null when none.
KoWChar* KoWStrChr(const KoWChar* text, KoWChar c);
// Last unit equal to c (0 finds the terminator), null when none.
KoWChar* KoWStrRChr(const KoWChar* text, KoWChar c);
// Null for an empty text or an empty pattern.
KoWChar* KoWStrStr(const KoWChar* text, const KoWChar* pattern);
KoWChar* KoWStrPBrk(const KoWChar* text, const KoWChar* set);
size_t KoWStrCSpn(const KoWChar* text, const KoWChar* set);
size_t KoWStrSpn(const KoWChar* text, const KoWChar* set);
// First unit not in the set, null when none.
KoWChar* KoWStrSpnP(const KoWChar* text, const KoWChar* set);
// strtok over 16-bit text; one position shared by every caller.
KoWChar* KoWStrTok(KoWChar* text, const KoWChar* delimiters);
KoWChar* KoWStrSet(KoWChar* text, KoWChar c);
KoWChar* KoWStrNSet(KoWChar* text, KoWChar c, size_t n);
KoWChar* KoWStrRev(KoWChar* text);
// 2 (HasBom: 1) when size is at least 2 bytes and the first unit is 0xFEFF or
// 0xFFFE, else 0.
int KoWStrBomSize(const KoWChar* text, size_t size);
int KoWStrHasBom(const KoWChar* text, size_t size);

// Formats 16-bit text into at most size units. Conversions: %[flags][width]
// [.precision][h|l] then d i u o x X p c s n f e E g G; s takes a 16-bit
// string, c an int written as one unit, p a pointer in upper-case hexadecimal.
// Any other unit ("%" included) is written itself. When the text fills all
// size units the call returns size and writes no terminator; otherwise the
// text is terminated and its unit count returned. 0 when the buffer, the size
// or the format is missing. A single conversion's own text is cut at 384
// units.
int KoWSnprintf(KoWChar* buffer, int32_t size, const KoWChar* format, ...);
int KoWFormat(KoWChar* buffer, int32_t size, const KoWChar* format, va_list args);

// Number text. The buffer must hold 33 units (base 2 of a negative value
// included) and the terminator. Decimal is signed for KoWItoA; other bases
// write the value's bits unsigned; digits above 9 are "a".."z". Null for a
// null buffer or a base outside 2..36.
KoWChar* KoWItoA(int32_t value, KoWChar* buffer, int base);
KoWChar* KoWUtoA(uint32_t value, KoWChar* buffer, int base);
// Reads leading white space, a sign (which uses one unit of count) and up to
// count digits of the base; stops at the first non-digit. 0 for a null text,
// a count below 1 or a base outside 2..36. Wraps on overflow.
int32_t KoWStrToL(const KoWChar* text, int32_t count, int base);
// Reads white space, a sign, digits, a fraction and, only after a fraction and
// with more than one unit of count left, an exponent "e"/"E". Never reads past
// count units or the terminator. 0.0 for a null text or a count below 1.
float KoWStrToF(const KoWChar* text, int32_t count);
// At most n units of decimal text (the buffer holds n + 1); trailing fraction
// zeros removed except one directly after the point. Digits are exact for
// magnitudes from 2^-8 to below 2^21. Null for n below 1 or a null buffer.
KoWChar* KoWFtoA(float value, int32_t n, KoWChar* buffer);
// Rounds |value| at decimal place n (n < 0: left of the point) and scales it
// to a mantissa in [1, 10), sign kept; returns the decimal exponent. The
// formatter's building block.
int KoWDecimalNormalize(double* value, int n);

// Decodes backslash escapes (a b f n r t v " ' \) from the source, up to
// length units or its terminator (the first form: up to the terminator),
// into the destination (when not null), which is terminated and must hold
// the source length + 1 units. Returns the units produced. An unknown escape
// or a backslash at the end is dropped when errorPosition is null; otherwise
// the backslash's address is stored there and the output ends at that point.
// errorPosition, when given, is set to null first.
int KoWStrUnescape(KoWChar* destination, const KoWChar* source, const KoWChar** errorPosition);
int KoWStrUnescape(KoWChar* destination, const KoWChar* source, int32_t length, const KoWChar** errorPosition);

// --- Line ends ---------------------------------------------------------------

// Counts over a text up to length or its terminator.
struct KoLineEndInfo {
    int32_t lone_cr;
    int32_t lone_lf;
    int32_t crlf;
    int32_t total;  // each pair counted once
};

// Line-end kinds.
constexpr int KO_LINE_END_CR = 0;
constexpr int KO_LINE_END_LF = 1;
constexpr int KO_LINE_END_CRLF = 2;

void KoStrLineEndInfo(KoLineEndInfo* info, const char* text, int32_t length);
void KoWStrLineEndInfo(KoLineEndInfo* info, const KoWChar* text, int32_t length);
// Size the text needs after conversion to the kind, terminator included:
// bytes for 8-bit text; for 16-bit text also bytes ((units + 1) * 2). 0 for a
// kind above 2, a null text or a length below 1.
int32_t KoStrLineEndSize(int kind, const char* text, int32_t length);
int32_t KoWStrLineEndSize(int kind, const KoWChar* text, int32_t length);
// Writes the source (up to length or its terminator) with every CR, LF or
// CR LF pair as the kind, then a terminator; the destination must hold
// KoStrLineEndSize (KoWStrLineEndSize bytes). Returns the characters (16-bit:
// bytes) written, terminator included; 0 for a kind above 2 or a missing
// argument.
int32_t KoStrConvertLineEnds(char* destination, int kind, const char* source, int32_t length);
int32_t KoWStrConvertLineEnds(KoWChar* destination, int kind, const KoWChar* source, int32_t length);
