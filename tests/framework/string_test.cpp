/*
 * Pins the behaviour of the string helpers: a wide printf with its own formatting rules, a narrow
 * one that forwards to the C library, and functions for copying, searching, number conversion,
 * unescaping and line ends. The wide format tests build tables of actual and expected text through
 * one helper that also checks the returned count. Several expectations differ on purpose from the
 * C functions of similar name, above all in truncation, rounding and null results, so they are the
 * reference when an implementation changes. Many text tests reuse one buffer from step to step, so
 * the order of their lines matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/ko_string.h"

namespace {

using U16 = std::u16string;

// Formats into a roomy buffer and returns the text (checking the count).
template <typename... Args>
U16 W(const char16_t* format, Args... args) {
    // The text is read back up to its terminator. A result of 1024 units or more would have none,
    // so cases must stay shorter than that.
    KoWChar buffer[1024];
    int count = KoWSnprintf(buffer, 1024, format, args...);
    U16 text(buffer);
    EXPECT_EQ(count, static_cast<int>(text.size())) << std::string(text.begin(), text.end());
    return text;
}

// Keeps only a single byte of each unit, which is enough for the ASCII text used here and lets a
// failed comparison print readably.
std::string Narrow(const U16& text) { return std::string(text.begin(), text.end()); }

// Both texts are complete when the table is built, so all conversions of a table have run before
// the first comparison.
struct FormatCase {
    U16 actual;
    U16 expected;
};

void ExpectCases(const std::vector<FormatCase>& cases) {
    // A mismatch does not end the loop, and the index printed with it counts from 0.
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Narrow(cases[i].actual), Narrow(cases[i].expected)) << "case " << i;
    }
}

TEST(WideFormat, IntegerConversions) {
    int stored = -1;
    // A precision or a minus flag switches zero fill off: %08.3d pads 042 with blanks. Zero with
    // precision 0 prints no digits. The h size narrows to 16 bits, so 65535 becomes -1 and 65537
    // becomes 1. A negative width given through * means left alignment, and a negative precision
    // counts as absent, so -1 prints a plain 7.
    ExpectCases({
        {W(u"%d", 42), u"42"},
        {W(u"%i|%5d|", 7, -42), u"7|  -42|"},
        {W(u"%05d", -42), u"-0042"},
        {W(u"%-5d|", -42), u"-42  |"},
        {W(u"%-05d|", 42), u"42   |"},
        {W(u"[%.0d]", 0), u"[]"},
        {W(u"[%5.0d]", 0), u"[     ]"},
        {W(u"%.5d", 42), u"00042"},
        {W(u"%08.3d", 42), u"     042"},
        {W(u"%+d % d %+d", 5, 5, -5), u"+5  5 -5"},
        {W(u"%d", std::numeric_limits<int>::min()), u"-2147483648"},
        {W(u"%hd %hu", 65535, 65537), u"-1 1"},
        {W(u"%ld %lu", 12, 4294967295u), u"12 4294967295"},
        {W(u"%u", 4294967295u), u"4294967295"},
        {W(u"%#d %#u", 9, 9), u"9 9"},
        {W(u"%o %#o %#o %#.0o", 8, 8, 0, 0), u"10 010 0 0"},
        {W(u"%x %X %#x %#X %#x", 255, 255, 255, 255, 0), u"ff FF 0xff 0XFF 0"},
        {W(u"%#08x", 255), u"0x0000ff"},
        {W(u"%#8x|%-#8x|", 255, 255), u"    0xff|0xff    |"},
        {W(u"%*d|%-*d|%*d|", 5, 42, 4, 1, -4, 2), u"   42|1   |2   |"},
        {W(u"%.*d|%.*d", 3, 7, -1, 7), u"007|7"},
        {W(u"ab%ncd", &stored), u"abcd"},
    });
    // Two units, "ab", had been written when %n was reached.
    EXPECT_EQ(stored, 2);
    // A pointer prints as upper-case hex digits with neither prefix nor leading zeros.
    EXPECT_EQ(Narrow(W(u"%p", reinterpret_cast<void*>(0xABC))), "ABC");
}

TEST(WideFormat, TextConversions) {
    // Plain %s takes wide text, and so does %hs. %c keeps the low byte, so 'B' + 0x100 prints as
    // B. The zero flag pads text with blanks, and a null string prints as empty. An unknown
    // conversion prints its own letter padded to the width, on the left even with a minus flag,
    // and a lone % at the end disappears.
    ExpectCases({
        {W(u"%c%c", 'A', 'B' + 0x100), u"AB"},
        {W(u"[%3c][%-3c][%+03c]", 'x', 'y', 'z'), u"[  x][y  ][  z]"},
        {W(u"%s", u"abc"), u"abc"},
        {W(u"[%5s][%-5s][%.2s]", u"abc", u"abc", u"abc"), u"[  abc][abc  ][ab]"},
        {W(u"[%+05s]", u"ab"), u"[   ab]"},
        {W(u"[%s]", static_cast<const KoWChar*>(nullptr)), u"[]"},
        {W(u"100%% %5%|%-3q|"), u"100%     %|  q|"},
        {W(u"end%"), u"end"},
        {W(u"%hs|%ls", u"a", u"b"), u"a|b"},
    });
}

TEST(WideFormat, FloatConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round away from zero, so 2.5 gives 3 where the C library gives 2, and # adds no
    // decimal point. With %.0e, 960 is expected as 9e+02. %g drops trailing zeros and changes to
    // exponent form below 0.0001; 1234567 keeps all seven digits there. Infinity is spelled out,
    // NaN prints the same word, and zero fill turns into blanks for both infinities shown or any
    // width they are given.
    ExpectCases({
        {W(u"%f", 1.0 / 3.0), u"0.333333"},
        {W(u"%.0f", 2.5), u"3"},
        {W(u"%#.0f", 2.5), u"3"},
        {W(u"%.0f", 0.0), u"0"},
        {W(u"%f", 0.0), u"0.000000"},
        {W(u"%.3f", -2.5), u"-2.500"},
        {W(u"%f", 0.0001), u"0.000100"},
        {W(u"%.2f", 1234.5678), u"1234.57"},
        {W(u"%f", 1e20), u"100000000000000000000.000000"},
        {W(u"%08.2f|%-8.1f|%+.1f", -3.14159, 2.25, 2.0), u"-0003.14|2.3     |+2.0"},
        {W(u"%e", 12345.678), u"1.234568e+04"},
        {W(u"%E", 0.5), u"5.000000E-01"},
        {W(u"%e", 0.0), u"0.000000e+00"},
        {W(u"%.0e", 960.0), u"9e+02"},
        {W(u"%.2e", 1e-100), u"1.00e-100"},
        {W(u"%g", 0.0001), u"0.0001"},
        {W(u"%g", 0.00001), u"1e-05"},
        {W(u"%g", 1234567.0), u"1.234567e+06"},
        {W(u"%g|%g|%g", 100.0, 0.0, 2.5), u"100|0|2.5"},
        {W(u"%G", 1e-10), u"1E-10"},
        {W(u"%.3g", 1.0), u"1"},
        {W(u"%f|%f|%e", -inf, inf, std::nan("")), u"-infinity|infinity|infinity"},
        {W(u"%012f|%.2f", -inf, inf), u"   -infinity|infinity"},
    });
}

TEST(WideFormat, OutputBoundsAndTruncation) {
    // Where the buffer is first filled with '#', a '#' surviving just past the limit proves that
    // nothing was written there.
    KoWChar buffer[16];
    // 7 units into 5 places: 5 written, result 5, no terminator.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(KoWSnprintf(buffer, 5, u"%s", u"abcdefg"), 5);
    EXPECT_EQ(U16(buffer, 6), u"abcde#");
    // Exactly filling the buffer also leaves no terminator.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(KoWSnprintf(buffer, 4, u"ab%d", 12), 4);
    EXPECT_EQ(U16(buffer, 5), u"ab12#");
    // One place more: terminated.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(KoWSnprintf(buffer, 5, u"ab%d", 12), 4);
    EXPECT_EQ(U16(buffer), u"ab12");
    // Padding and zero fill stop at the end of the buffer too.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(KoWSnprintf(buffer, 6, u"%1000000d", 1), 6);
    EXPECT_EQ(U16(buffer, 7), u"      #");
    EXPECT_EQ(KoWSnprintf(buffer, 6, u"%.999999999d", 1), 6);
    // Twenty nines exceed even a 64-bit integer, so the width has to be limited while it is
    // parsed. The result is still the six places available.
    EXPECT_EQ(KoWSnprintf(buffer, 6, u"%99999999999999999999d", 1), 6);
    // Missing buffer, size or format.
    EXPECT_EQ(KoWSnprintf(nullptr, 5, u"x"), 0);
    EXPECT_EQ(KoWSnprintf(buffer, 0, u"x"), 0);
    EXPECT_EQ(KoWSnprintf(buffer, 5, nullptr), 0);
}

TEST(WideFormat, LongConversionsAreCutToTheScratchArea) {
    // Larger than any result below, so a shorter text is due to the conversion and not to the
    // buffer.
    std::vector<KoWChar> big(4096, u'#');
    // A width is honoured beyond the scratch area: it is padding.
    EXPECT_EQ(KoWSnprintf(big.data(), 4096, u"%1500d", 7), 1500);
    // The text of one conversion is cut at 384 units.
    EXPECT_EQ(KoWSnprintf(big.data(), 4096, u"%.1000f", 1.5), 384);
    EXPECT_EQ(U16(big.data(), 6), u"1.5000");
    // In full this would take 301 digits, the point and 300 decimals, 602 units in all.
    EXPECT_EQ(KoWSnprintf(big.data(), 4096, u"%.300f", 1e300), 384);
    int count = KoWSnprintf(big.data(), 4096, u"%.1000e", 1.5);
    // The cut shortens the digits and not the exponent, which must still end the text. The exact
    // length is left open.
    EXPECT_LE(count, 384);
    EXPECT_EQ(U16(big.data() + count - 4), u"e+00");
    // The largest double in full.
    count = KoWSnprintf(big.data(), 4096, u"%f", std::numeric_limits<double>::max());
    // 309 digits before the point, then the point and six decimals: 316 units, which stays under
    // the 384 limit.
    EXPECT_EQ(count, 309 + 7);
    EXPECT_EQ(U16(big.data(), 15), u"179769313486231");  // 16 digits, then zeros
    EXPECT_EQ(U16(big.data() + 16, 5), u"00000");
}

TEST(NarrowFormat, ForwardsToTheCLibrary) {
    char buffer[32];
    EXPECT_EQ(KoSnprintf(buffer, sizeof buffer, "%d|%5.2f|%s", -42, 3.14159, "ok"), 12);
    EXPECT_STREQ(buffer, "-42| 3.14|ok");
    EXPECT_EQ(KoSnprintf(buffer, sizeof buffer, "%#x %o %e %g", 255, 8, 12345.678, 0.00001), 26);
    EXPECT_STREQ(buffer, "0xff 10 1.234568e+04 1e-05");
    EXPECT_EQ(KoSnprintf(buffer, sizeof buffer, "%-4s|%04d|%%", "a", 7), 11);
    EXPECT_STREQ(buffer, "a   |0007|%");
    // Truncation: terminated, the full length returned.
    EXPECT_EQ(KoSnprintf(buffer, 4, "abcdef"), 6);
    // Unlike the wide version, which fills all its places and returns what it wrote, this one
    // keeps the last place for the terminator.
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(KoSnprintf(nullptr, 4, "x"), 0);
    // The C function would return 1 here. Since a missing buffer or size gives 0, a call like this
    // cannot measure a text.
    EXPECT_EQ(KoSnprintf(buffer, 0, "x"), 0);
    EXPECT_EQ(KoSnprintf(buffer, 4, nullptr), 0);
}

TEST(NarrowText, Functions) {
    // The size includes the terminator, while the length does not.
    EXPECT_EQ(KoStrSize(""), 1u);
    EXPECT_EQ(KoStrLen("abc"), 3u);
    EXPECT_EQ(KoStrCmp("a", "a"), 0);
    EXPECT_EQ(KoStrCmp("ab", "abc"), -1);
    EXPECT_EQ(KoStrCmp("\x80", "\x7f"), 1);  // unsigned bytes
    EXPECT_EQ(KoStrCmp("b", "a"), 1);
    char text[] = "abcab";
    // Returns the first character that is not in the set, or null when the text ends before one is
    // found.
    EXPECT_EQ(KoStrSpnP(text, "ab"), text + 2);
    EXPECT_EQ(KoStrSpnP(text, "abc"), nullptr);
    EXPECT_EQ(KoStrSpnP("", "a"), nullptr);
    // These calls change text in place, and each result is the input of the next line.
    EXPECT_STREQ(KoStrRev(text), "bacba");
    EXPECT_STREQ(KoStrNSet(text, 'x', 2), "xxcba");
    // The count of 99 is cut at the terminator, so only the five letters change.
    EXPECT_STREQ(KoStrNSet(text, 'y', 99), "yyyyy");
    EXPECT_STREQ(KoStrSet(text, 'z'), "zzzzz");
}

TEST(WideText, CopyCompareAndSearch) {
    // Sizes of wide text are in bytes and include the terminator: three letters and a zero make 8.
    EXPECT_EQ(KoWStrSize(u""), 2u);
    EXPECT_EQ(KoWStrSize(u"abc"), 8u);
    const KoWChar text[] = u"abcabc";
    EXPECT_EQ(KoWStrRChr(text, u'a'), text + 3);
    EXPECT_EQ(KoWStrRChr(u"abc", u'a') != nullptr, true);
    const KoWChar first[] = u"xbc";
    EXPECT_EQ(KoWStrRChr(first, u'x'), first);
    // Searching for the zero unit finds the terminator, not null.
    EXPECT_EQ(KoWStrRChr(first, 0), first + 3);
    EXPECT_EQ(KoWStrRChr(first, u'q'), nullptr);
    EXPECT_EQ(KoWStrChr(first, 0), first + 3);
    // Compares past the zero unit when n is larger than both strings.
    const KoWChar a[] = {u'a', 0, u'x', 0};
    const KoWChar b[] = {u'a', 0, u'y', 0};
    // The third units, x and y, decide although both strings ended before them. Both arrays must
    // therefore hold at least n units.
    EXPECT_LT(KoWStrNCmp(a, b, 3), 0);
    EXPECT_EQ(KoWStrNCmp(a, b, 2), 0);
    EXPECT_EQ(KoWStrCmp(u"abc", u"abd"), u'c' - u'd');
    // As a signed value 0xFFFF would be -1 and sort below 'a'.
    EXPECT_GT(KoWStrCmp(u"\xFFFF", u"a"), 0);  // unsigned units
    EXPECT_EQ(KoWStrICmp(u"HeLLo", u"hello"), 0);
    EXPECT_NE(KoWStrICmp(u"hello", u"help"), 0);
    EXPECT_EQ(KoWStrNICmp(u"ABCx", u"abcy", 3), 0);
    EXPECT_EQ(KoWStrStr(text, u"ca"), text + 2);
    // An empty search text gives null, where the C strstr would return the start of the text.
    EXPECT_EQ(KoWStrStr(text, u""), nullptr);
    EXPECT_EQ(KoWStrStr(u"", u"a"), nullptr);
    EXPECT_EQ(KoWStrPBrk(text, u"xc"), text + 2);
    EXPECT_EQ(KoWStrCSpn(text, u"c"), 2u);
    EXPECT_EQ(KoWStrSpn(text, u"ab"), 2u);
    EXPECT_EQ(KoWStrSpnP(text, u"ab"), text + 2);
    // Null, not a pointer to the terminator, when every unit belongs to the set.
    EXPECT_EQ(KoWStrSpnP(u"abab", u"ab"), nullptr);

    KoWChar buffer[16];
    KoWStrCpy(buffer, u"ab");
    KoWStrCat(buffer, u"cd");
    // At most two units are appended, so "ef" is added and "gh" is left out. From here on the
    // buffer is changed in place, each line working on the result before it.
    KoWStrNCat(buffer, u"efgh", 2);
    EXPECT_EQ(U16(buffer), u"abcdef");
    EXPECT_EQ(U16(KoWStrUpr(buffer)), u"ABCDEF");
    EXPECT_EQ(U16(KoWStrLwr(buffer)), u"abcdef");
    EXPECT_EQ(U16(KoWStrRev(buffer)), u"fedcba");
    EXPECT_EQ(U16(KoWStrNSet(buffer, u'x', 2)), u"xxdcba");
    EXPECT_EQ(U16(KoWStrSet(buffer, u'y')), u"yyyyyy");
    // NCpy: no terminator when the source is n units or longer; zero fill
    // after a shorter source.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    KoWStrNCpy(buffer, u"abc", 3);
    EXPECT_EQ(U16(buffer, 4), u"abc#");
    KoWStrNCpy(buffer, u"a", 3);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[2], 0);
    EXPECT_EQ(buffer[3], u'#');

    const KoWChar bom[] = {0xFEFF, u'a', 0};
    const KoWChar swapped[] = {0xFFFE, 0};
    // Both byte orders of the mark are recognised, and the length is given in bytes. With one byte
    // a whole unit is not there, so the answer is 0.
    EXPECT_EQ(KoWStrBomSize(bom, 4), 2);
    EXPECT_EQ(KoWStrBomSize(swapped, 2), 2);
    EXPECT_EQ(KoWStrBomSize(bom, 1), 0);
    EXPECT_EQ(KoWStrHasBom(bom, 6), 1);
    EXPECT_EQ(KoWStrHasBom(u"a", 2), 0);
}

TEST(WideText, Tokens) {
    KoWChar text[] = u",,one, two,,three";
    std::vector<U16> tokens;
    // Passing null continues in the text of the first call, so the position is kept between calls,
    // and starting on another text in between would lose it. Runs of delimiters yield no empty
    // tokens.
    for (KoWChar* t = KoWStrTok(text, u", "); t; t = KoWStrTok(nullptr, u", ")) tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<U16>{u"one", u"two", u"three"}));
    EXPECT_EQ(KoWStrTok(nullptr, u","), nullptr);
}

TEST(WideText, NumberConversions) {
    // Base 2 needs the most room: 32 digits and a terminator.
    KoWChar buffer[40];
    EXPECT_EQ(U16(KoWItoA(-255, buffer, 10)), u"-255");
    // Only base 10 shows a sign here. In base 16 the value is taken as unsigned 32-bit, so -255
    // becomes ffffff01.
    EXPECT_EQ(U16(KoWItoA(-255, buffer, 16)), u"ffffff01");
    EXPECT_EQ(U16(KoWItoA(std::numeric_limits<int32_t>::min(), buffer, 10)), u"-2147483648");
    EXPECT_EQ(U16(KoWItoA(-1, buffer, 2)), U16(32, u'1'));
    // 71 is 1 * 36 + 35, and 35 is written as z.
    EXPECT_EQ(U16(KoWUtoA(71, buffer, 36)), u"1z");
    // Bases outside 2 to 36 give null.
    EXPECT_EQ(KoWItoA(1, buffer, 1), nullptr);
    EXPECT_EQ(KoWUtoA(1, buffer, 37), nullptr);
    EXPECT_EQ(KoWUtoA(1, nullptr, 10), nullptr);

    EXPECT_EQ(KoWStrToL(u" -12", 10, 10), -12);
    EXPECT_EQ(KoWStrToL(u"1z", 10, 36), 71);
    EXPECT_EQ(KoWStrToL(u"12x4", 10, 10), 12);
    // The second argument limits the units read, so only "123" counts.
    EXPECT_EQ(KoWStrToL(u"12345", 3, 10), 123);
    EXPECT_EQ(KoWStrToL(u"-5", 1, 10), 0);  // the sign takes the only unit
    EXPECT_EQ(KoWStrToL(u"ff", 10, 16), 255);
    EXPECT_EQ(KoWStrToL(u"12", 0, 10), 0);
    EXPECT_EQ(KoWStrToL(u"12", 10, 37), 0);
    EXPECT_EQ(KoWStrToL(nullptr, 10, 10), 0);
    // The call is compared with itself: no particular value is promised on overflow, only that it
    // returns and does so consistently.
    EXPECT_EQ(KoWStrToL(u"99999999999999999999", 100, 10), KoWStrToL(u"99999999999999999999", 100, 10));

    // Without a decimal point the e ends the number, so this is 1 and not 100000.
    EXPECT_FLOAT_EQ(KoWStrToF(u"1e5", 10), 1.0f);
    EXPECT_FLOAT_EQ(KoWStrToF(u"1.5e3", 10), 1500.0f);
    EXPECT_FLOAT_EQ(KoWStrToF(u" -2.25", 10), -2.25f);
    EXPECT_FLOAT_EQ(KoWStrToF(u"1.5e-1", 10), 0.15f);
    EXPECT_FLOAT_EQ(KoWStrToF(u"1.5e3", 4), 1.5f);  // one unit left: no exponent
    // A blank between the e and the exponent digits is skipped.
    EXPECT_FLOAT_EQ(KoWStrToF(u"1.5e 2", 10), 150.0f);
    EXPECT_FLOAT_EQ(KoWStrToF(u"12.5", 2), 12.0f);
    EXPECT_EQ(KoWStrToF(nullptr, 5), 0.0f);
    // A huge exponent ends at once in infinity or zero.
    EXPECT_TRUE(std::isinf(KoWStrToF(u"1.0e99999999999999999999", 100)));
    EXPECT_EQ(KoWStrToF(u"1.0e-99999999999999999999", 100), 0.0f);

    // The second argument limits the text without its terminator, so the buffer needs room for one
    // unit more.
    EXPECT_EQ(U16(KoWFtoA(0.0f, 1, buffer)), u"0");
    EXPECT_EQ(U16(KoWFtoA(0.0f, 2, buffer)), u"0.");
    EXPECT_EQ(U16(KoWFtoA(0.0f, 9, buffer)), u"0.0");
    EXPECT_EQ(U16(KoWFtoA(1.5f, 10, buffer)), u"1.5");
    EXPECT_EQ(U16(KoWFtoA(2.0f, 10, buffer)), u"2.0");
    EXPECT_EQ(U16(KoWFtoA(-0.25f, 10, buffer)), u"-0.25");
    // Digits are cut, not rounded: 123.456 in five units gives 123.4. The next case cuts into the
    // whole part as well.
    EXPECT_EQ(U16(KoWFtoA(123.456f, 5, buffer)), u"123.4");
    EXPECT_EQ(U16(KoWFtoA(123.0f, 2, buffer)), u"12");
    EXPECT_EQ(U16(KoWFtoA(0.1f, 8, buffer)), u"0.1");
    // The float nearest to 0.1 is about 0.10000000149, which shows with 12 units. With 8 units
    // only zeros follow the 1, and they are dropped.
    EXPECT_EQ(U16(KoWFtoA(0.1f, 12, buffer)), u"0.1000000014");
    EXPECT_EQ(U16(KoWFtoA(1048575.5f, 20, buffer)), u"1048575.5");
    EXPECT_EQ(KoWFtoA(1.0f, 0, buffer), nullptr);
    EXPECT_EQ(KoWFtoA(1.0f, 4, nullptr), nullptr);
    // Outside the exact range: some text, within n units.
    EXPECT_LE(KoWStrLen(KoWFtoA(std::numeric_limits<float>::infinity(), 30, buffer)), 30u);
    EXPECT_LE(KoWStrLen(KoWFtoA(std::nanf(""), 30, buffer)), 30u);
}

TEST(WideText, DecimalNormalize) {
    double value = 12345.678;
    // Scales the value to one digit before the point and returns the power of ten: 12345.678 is
    // 1.2345678 * 10^4. With -999 no rounding shows in the result.
    EXPECT_EQ(KoWDecimalNormalize(&value, -999), 4);
    EXPECT_NEAR(value, 1.2345678, 1e-12);
    value = -0.0009996;
    EXPECT_EQ(KoWDecimalNormalize(&value, 3), -3);  // rounds up to 0.0014996
    // Half a unit of the third decimal, 0.0005, is added to the magnitude before scaling and stays
    // in the result. The sign is kept.
    EXPECT_NEAR(value, -1.4996, 1e-12);
    value = 9.9999999;
    // Adding 0.005 lifts the value past 10, so the exponent must be taken after rounding.
    EXPECT_EQ(KoWDecimalNormalize(&value, 2), 1);
    value = 0.0;
    EXPECT_EQ(KoWDecimalNormalize(&value, 5), 0);
    EXPECT_EQ(value, 0.0);
    value = 2.5e-308;
    // Close to the smallest normal double, where scaling can easily lose precision or reach zero.
    EXPECT_EQ(KoWDecimalNormalize(&value, -999), -308);
    EXPECT_NEAR(value, 2.5, 1e-9);
}

TEST(WideText, Unescape) {
    KoWChar out[32];
    // The result counts the units written without the terminator.
    EXPECT_EQ(KoWStrUnescape(out, u"\\n", nullptr), 1);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(KoWStrUnescape(out, u"a\\tb\\\\c\\\"\\'\\a\\b\\f\\r\\v", nullptr), 12);
    EXPECT_EQ(U16(out), U16(u"a\tb\\c\"'\a\b\f\r\v"));
    // Unknown escapes: dropped without an error position...
    EXPECT_EQ(KoWStrUnescape(out, u"a\\qb", nullptr), 2);
    EXPECT_EQ(U16(out), u"ab");
    // ...reported and ending the output with one.
    const KoWChar source[] = u"ab\\qcd";
    const KoWChar* error = nullptr;
    EXPECT_EQ(KoWStrUnescape(out, source, &error), 2);
    // The position is that of the backslash, not of the letter after it.
    EXPECT_EQ(error, source + 2);
    EXPECT_EQ(U16(out), u"ab");
    const KoWChar trailing[] = u"ab\\";
    EXPECT_EQ(KoWStrUnescape(out, trailing, &error), 2);
    EXPECT_EQ(error, trailing + 2);
    EXPECT_EQ(KoWStrUnescape(out, u"abc", &error), 3);
    // The pointer still held the position from the call before, so null shows that a successful
    // call resets it.
    EXPECT_EQ(error, nullptr);
    // By length: the backslash at the cut is a trailing one.
    EXPECT_EQ(KoWStrUnescape(out, u"ab\\ncd", 3, nullptr), 2);
    // One unit more completes the escape, which adds a newline to "ab".
    EXPECT_EQ(KoWStrUnescape(out, u"ab\\ncd", 4, nullptr), 3);
    // Counting only.
    EXPECT_EQ(KoWStrUnescape(nullptr, u"x\\ny", nullptr), 3);
}

TEST(LineEnds, InfoSizeAndConvert) {
    KoLineEndInfo info;
    // The length given is far beyond the text, so counting has to stop at the terminator.
    KoStrLineEndInfo(&info, "a\r\nb\rc\nd\r\n", 100);
    EXPECT_EQ(info.lone_cr, 1);
    EXPECT_EQ(info.lone_lf, 1);
    // A CR followed by LF counts once as a pair and not as two lone ends.
    EXPECT_EQ(info.crlf, 2);
    EXPECT_EQ(info.total, 4);

    // Kind 0 writes CR, 1 writes LF and 2 writes both. Here three letters, two pairs and the
    // terminator make 8.
    EXPECT_EQ(KoStrLineEndSize(2, "a\nb\nc", 5), 8);
    EXPECT_EQ(KoStrLineEndSize(0, "a\r\nb", 4), 4);
    EXPECT_EQ(KoStrLineEndSize(1, "a\rb", 3), 4);
    EXPECT_EQ(KoStrLineEndSize(3, "a", 1), 0);
    EXPECT_EQ(KoStrLineEndSize(1, nullptr, 1), 0);
    EXPECT_EQ(KoStrLineEndSize(1, "a", 0), 0);

    const char source[] = "a\r\nb\rc\n";
    const int32_t length = 7;
    struct Case {
        int kind;
        const char* expected;
    };
    for (const Case& c : {Case{0, "a\rb\rc\r"}, Case{1, "a\nb\nc\n"}, Case{2, "a\r\nb\r\nc\r\n"}}) {
        char out[32];
        std::memset(out, '#', sizeof out);
        int32_t size = KoStrLineEndSize(c.kind, source, length);
        // The conversion must return exactly the size computed beforehand, terminator included: 7
        // for the single-unit kinds and 10 for pairs.
        EXPECT_EQ(KoStrConvertLineEnds(out, c.kind, source, length), size) << c.kind;
        EXPECT_STREQ(out, c.expected);
        // The first byte after that size must be untouched, so a buffer of exactly that size is
        // enough.
        EXPECT_EQ(out[size], '#');
    }

    const KoWChar wide[] = u"a\r\nb\rc\n";
    for (int kind = 0; kind <= 2; ++kind) {
        KoWChar out[32];
        // The length goes in as units but the size comes back in bytes, twice the narrow figures:
        // 14, 14 and 20.
        int32_t bytes = KoWStrLineEndSize(kind, wide, length);
        EXPECT_EQ(KoWStrConvertLineEnds(out, kind, wide, length), bytes);
        EXPECT_EQ(static_cast<int32_t>(KoWStrSize(out)), bytes);
    }
    KoWStrLineEndInfo(&info, wide, 3);  // the length cuts after the pair
    EXPECT_EQ(info.crlf, 1);
    EXPECT_EQ(info.total, 1);
    // A terminator before the length ends the conversion within the size.
    char out[32];
    // Only "a", a CR LF pair and the terminator are written. The computed size may be larger, but
    // it must not be smaller.
    EXPECT_EQ(KoStrConvertLineEnds(out, 2, "a\n\0\n\n\n", 6), 4);
    EXPECT_LE(4, KoStrLineEndSize(2, "a\n\0\n\n\n", 6));
}

}  // namespace
