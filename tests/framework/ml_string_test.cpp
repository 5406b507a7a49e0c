/*
 * Checks MlString, a string handle whose copies share one reference-counted buffer until one of
 * them is changed, together with its formatter, its Shift-JIS character readers and the heap its
 * buffers come from. Tests build strings through Make and read them back through Text, both of
 * which work with explicit lengths. Sharing is observed through SharesWith and GetRefCount, growth
 * through GetCapacity. An empty result is expected to be a null handle, whichever operation
 * produced it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ml_string.h"

namespace {

// The third argument asks for a minimum capacity; 0 leaves the size to the text length alone.
MlString Make(const std::string& text) { return MlString::Create(text.data(), static_cast<int32_t>(text.size()), 0); }

// The bytes are copied out, so the result stays valid after s is changed or released. A null
// handle gives an empty string, because GetText then returns "" and not a null pointer.
std::string Text(const MlString& s) { return std::string(s.GetText(), static_cast<size_t>(s.GetLength())); }

TEST(MlString, CopyOnWrite) {
    MlString a = Make("hello");
    MlString b = a;
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_EQ(a.GetRefCount(), 2);

    // The buffer has two owners here, so b must move to a copy before writing; each handle then
    // owns its buffer alone and both counts are 1.
    b.Append("!", 1);
    EXPECT_EQ(Text(a), "hello");
    EXPECT_EQ(Text(b), "hello!");
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(b.GetRefCount(), 1);

    // Every changing operation copies a shared buffer first.
    MlString c = a;
    c.MakeUpper();
    EXPECT_EQ(Text(a), "hello");
    EXPECT_EQ(Text(c), "HELLO");
    MlString d = a;
    d.AppendFill(2, '.');
    EXPECT_EQ(Text(a), "hello");
    EXPECT_EQ(Text(d), "hello..");
    MlString e = a;
    e.Format("%d", 5);
    EXPECT_EQ(Text(a), "hello");
    EXPECT_EQ(Text(e), "5");

    // Releasing one handle leaves the other intact.
    MlString f = a;
    // Release gives up only f's reference: the count goes from 2 back to 1 and the buffer lives on
    // for a.
    f.Release();
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(Text(a), "hello");
}

TEST(MlString, CapacityGrowth) {
    MlString s = Make(std::string(15, 'a'));
    // Capacity includes the terminator: 15 characters plus 1 byte fill 16 exactly, so the
    // sixteenth character needs 17 bytes and moves the string to 32.
    EXPECT_EQ(s.GetCapacity(), 16);
    s.Append("b", 1);
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(s.GetLength(), 16);
    EXPECT_EQ(Make(std::string(16, 'a')).GetCapacity(), 32);
    EXPECT_EQ(Make("a").GetCapacity(), 16);
    // A requested capacity is rounded up to a doubling step: 100 becomes 128, and below 40 becomes
    // 64. Alloc takes a character count, so 31 plus the terminator just fits 32.
    EXPECT_EQ(MlString::Create("ab", 2, 100).GetCapacity(), 128);
    EXPECT_EQ(MlString::Alloc(31).GetCapacity(), 32);
    EXPECT_TRUE(MlString::Alloc(0).IsEmpty());

    // Growth stays in place while there is room; buffers never shrink.
    MlString t = MlString::Create("x", 1, 40);
    t.Append("yz", 2);
    EXPECT_EQ(t.GetCapacity(), 64);
    std::string expected = "xyz";
    for (int i = 0; i < 100; ++i) {
        t.Append("0123456789", 10);
        expected += "0123456789";
    }
    EXPECT_EQ(Text(t), expected);
    // 3 + 100 * 10 = 1003 characters need 1004 bytes; doubling from 64 first covers that at 1024.
    EXPECT_EQ(t.GetCapacity(), 1024);

    // Empty results are null handles.
    EXPECT_TRUE(MlString::Create("", 0, 0).IsEmpty());
    EXPECT_TRUE(MlString("").IsEmpty());
    MlString u;
    u.Append("", 0);
    EXPECT_TRUE(u.IsEmpty());
    u.Fill(0, 'x');
    EXPECT_TRUE(u.IsEmpty());
    u.Fill(3, 'x');
    EXPECT_EQ(Text(u), "xxx");
    EXPECT_STREQ(MlString().GetText(), "");
}

TEST(MlString, AppendOfItsOwnText) {
    MlString s = Make("abcdefghijklmno");  // capacity 16, full
    // The source pointer lies in the buffer being replaced, so the old block must stay alive until
    // its text has been copied.
    s.Append(s.GetText(), s.GetLength());  // reallocates while reading itself
    EXPECT_EQ(Text(s), "abcdefghijklmnoabcdefghijklmno");
    // 30 + 2 characters need 33 bytes, one more than the 32 in use, so this append from the middle
    // of the string also has to move the buffer.
    s.Append(s.GetText() + 3, 2);
    EXPECT_EQ(Text(s), "abcdefghijklmnoabcdefghijklmnode");
    MlString shared = s;
    // Here the source is in a buffer shared with s, so detaching must not lose it either.
    shared.Append(shared.GetText(), 1);
    EXPECT_EQ(Text(shared), Text(s) + "a");
}

TEST(MlString, SubstringsAndConcat) {
    MlString s = Make("abcdef");
    EXPECT_TRUE(s.Left(0).IsEmpty());
    // Asking for the whole text, or for more than there is, hands out another reference instead of
    // a copy; the count is 2 while whole lives.
    MlString whole = s.Left(6);
    EXPECT_TRUE(whole.SharesWith(s));
    EXPECT_EQ(s.GetRefCount(), 2);
    EXPECT_EQ(Text(s.Left(2)), "ab");
    EXPECT_TRUE(s.Left(99).SharesWith(s));
    EXPECT_EQ(Text(s.Right(2)), "ef");
    EXPECT_TRUE(s.Right(0).IsEmpty());
    EXPECT_TRUE(MlString().Right(3).IsEmpty());
    EXPECT_TRUE(s.Right(6).SharesWith(s));
    EXPECT_EQ(Text(s.Mid(2, 3)), "cde");
    EXPECT_EQ(Text(s.Mid(4, 99)), "ef");
    // A negative start is moved to 0 without shortening the count, so two characters still come
    // back.
    EXPECT_EQ(Text(s.Mid(-5, 2)), "ab");
    EXPECT_TRUE(s.Mid(6, 1).IsEmpty());
    EXPECT_TRUE(s.Mid(1, 0).IsEmpty());

    MlString empty;
    MlString b = Make("gh");
    // When one side is empty, Concat returns the other side's buffer shared, with no new
    // allocation.
    EXPECT_TRUE(MlString::Concat(empty, b).SharesWith(b));
    MlString ab = MlString::Concat(s, b);
    EXPECT_EQ(Text(ab), "abcdefgh");
    EXPECT_EQ(Text(s), "abcdef");
    EXPECT_TRUE(MlString::Concat(s, "").SharesWith(s));
    // The cast selects the const char* overload; a null pointer counts as empty text.
    EXPECT_TRUE(MlString::Concat(s, static_cast<const char*>(nullptr)).SharesWith(s));
    EXPECT_EQ(Text(MlString::Concat(s, "!")), "abcdef!");
    EXPECT_TRUE(MlString::Concat("", s).SharesWith(s));
    EXPECT_EQ(Text(MlString::Concat(">", s)), ">abcdef");
    EXPECT_TRUE(MlString::Concat(empty, "").IsEmpty());
}

TEST(MlString, FormatPastTheStackBuffer) {
    std::string long600(600, 'x');
    // Distinct first and last characters make a cut at either end show up in the comparison.
    long600[0] = 'A';
    long600[599] = 'Z';
    MlString s;
    s.Format("%s", long600.c_str());
    EXPECT_EQ(Text(s), long600);

    // Around the stack buffer's limit (510 characters fit, 511 do not).
    for (int n : {509, 510, 511, 512, 1022, 1023, 5000}) {
        std::string text(static_cast<size_t>(n), 'q');
        s.Format("%s", text.c_str());
        EXPECT_EQ(Text(s), text) << n;
    }

    MlString t = Make("head:");
    t.AppendFormat("%s|%d", long600.c_str(), 7);
    EXPECT_EQ(Text(t), "head:" + long600 + "|7");

    // The arguments may be the string itself.
    MlString u = Make("ab");
    // Both arguments point into u's own buffer, so the output must be complete before that buffer
    // is overwritten or released.
    u.Format("%s-%s", u.GetText(), u.GetText());
    EXPECT_EQ(Text(u), "ab-ab");
    u.AppendFormat("%s", u.GetText());
    EXPECT_EQ(Text(u), "ab-abab-ab");

    u.Format("%s", "");
    EXPECT_TRUE(u.IsEmpty());
    MlString v = Make("keep");
    v.AppendFormat("%s", "");
    EXPECT_EQ(Text(v), "keep");
}

TEST(MlString, VsnprintfKeepsTheLastByte) {
    char buffer[8];
    // The filler makes a byte the call never wrote distinguishable from a written zero.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    auto call = [&](int32_t size, const char* format, ...) {
        va_list args;
        va_start(args, format);
        int result = MlVsnprintf(buffer, size, format, args);
        va_end(args);
        return result;
    };
    // The result is the full length the text would need, not the number of bytes stored. Of the 8
    // bytes, 6 take characters, one the terminator, and the last is zeroed separately.
    EXPECT_EQ(call(8, "%s", "abcdefghij"), 10);
    EXPECT_STREQ(buffer, "abcdef");  // size - 1 given to vsnprintf
    EXPECT_EQ(buffer[7], 0);
    // With size 1 vsnprintf is given 0 bytes and stores nothing, so the zero in buffer[0] comes
    // from the separate write to the last byte.
    EXPECT_EQ(call(1, "%s", "abc"), 3);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(call(0, "%s", "abc"), -1);
}

// Shift-JIS: 0x83 0x5C is one character whose second byte is a backslash.
TEST(MlString, ShiftJisAwareSearch) {
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \x5c escape. Offsets: two-byte character at 0, A at 2, real backslash at 3.
    MlString s = Make(
        "\x83\x5c"
        "A\\");
    EXPECT_EQ(s.FindChar('\\', 0), 3);
    EXPECT_EQ(s.FindChar('\x83', 0), 0);
    EXPECT_EQ(s.FindChar('A', 0), 2);
    EXPECT_EQ(s.FindChar('A', 3), -1);
    EXPECT_EQ(s.Find("\\A", 0), -1);  // would match inside the character
    EXPECT_EQ(s.Find("A\\", 0), 2);
    EXPECT_EQ(s.Find("\x83", 1), -1);
    EXPECT_EQ(s.Find(nullptr, 0), -1);

    MlString r = Make("a\\\x83\x5c");
    // The last 0x5C byte is at offset 3 but belongs to the character starting at 2, so the
    // backslash at 1 is the answer.
    EXPECT_EQ(r.ReverseFindChar('\\'), 1);
    EXPECT_EQ(r.ReverseFindChar('a'), 0);
    EXPECT_EQ(r.ReverseFindChar('z'), -1);
    EXPECT_EQ(r.ReverseFind("\\"), 1);
    EXPECT_EQ(r.ReverseFind("\x83\x5c"), 2);
    EXPECT_EQ(MlString().ReverseFindChar('a'), -1);

    MlString repeated = Make("abcabc");
    EXPECT_EQ(repeated.Find("bc", 2), 4);
    EXPECT_EQ(repeated.ReverseFind("abc"), 3);
    EXPECT_EQ(repeated.ReverseFind("abcd"), -1);

    // A lead byte right before the end is one byte: nothing walks past it.
    MlString cut = Make("ab\x83");
    EXPECT_EQ(cut.FindChar('\x83', 0), 2);
    EXPECT_EQ(cut.ReverseFindChar('\x83'), 2);
    EXPECT_EQ(cut.Find("zz", 0), -1);
    cut.MakeUpper();
    EXPECT_EQ(Text(cut), "AB\x83");
}

TEST(MlString, CaseConversionSkipsTwoByteCharacters) {
    // 0x82 0x61 and 0x82 0x41: two-byte characters whose second bytes are
    // "a" and "A".
    MlString s = Make("a\x82\x61z!\x82\x41Q");
    // The second handle forces both conversions to work on a copy; its text is checked at the end.
    MlString keep = s;
    s.MakeUpper();
    EXPECT_EQ(Text(s), "A\x82\x61Z!\x82\x41Q");
    s.MakeLower();
    EXPECT_EQ(Text(s), "a\x82\x61z!\x82\x41q");
    EXPECT_EQ(Text(keep), "a\x82\x61z!\x82\x41Q");
    MlString empty;
    empty.MakeUpper();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(MlString, Readers) {
    MlString s = Make(
        "a\x83\x5c"
        "b");
    MlSjisReader sjis;
    EXPECT_EQ(sjis.Attach(&s), 1);
    EXPECT_EQ(sjis.GetKind(), MlCharReader::kSingle);
    EXPECT_EQ(sjis.Advance(1), 1);
    EXPECT_EQ(sjis.GetPosition(), 1);
    EXPECT_EQ(sjis.GetKind(), MlCharReader::kDouble);
    EXPECT_STREQ(sjis.GetCharacter(), "\x83\x5c");
    EXPECT_EQ(sjis.Advance(1), 1);
    EXPECT_EQ(sjis.GetPosition(), 3);
    // Stepping onto the end at offset 4 already returns 0, and further steps stay there.
    EXPECT_EQ(sjis.Advance(1), 0);
    EXPECT_EQ(sjis.GetKind(), MlCharReader::kEnd);
    EXPECT_EQ(sjis.Advance(5), 0);
    EXPECT_EQ(sjis.GetPosition(), 4);
    // SeekEnd lands on the last character, not behind it; Back then crosses the two-byte character
    // in one step, from 3 to 1.
    EXPECT_EQ(sjis.SeekEnd(), 1);
    EXPECT_EQ(sjis.GetPosition(), 3);
    EXPECT_EQ(sjis.Back(1), 1);
    EXPECT_EQ(sjis.GetPosition(), 1);
    EXPECT_EQ(sjis.Back(1), 1);
    EXPECT_EQ(sjis.GetPosition(), 0);
    EXPECT_EQ(sjis.Back(1), 0);
    EXPECT_EQ(sjis.GetPosition(), 0);
    EXPECT_EQ(sjis.Advance(0), 1);

    MlCharReader plain;
    plain.Attach(&s);
    // The base reader steps by bytes, so offset 2 is the second half of the two-byte character and
    // still counts as single.
    EXPECT_EQ(plain.Advance(2), 1);
    EXPECT_EQ(plain.GetPosition(), 2);
    EXPECT_EQ(plain.GetKind(), MlCharReader::kSingle);

    MlString empty;
    EXPECT_EQ(sjis.Attach(&empty), 0);
    EXPECT_EQ(sjis.SeekEnd(), 0);
    EXPECT_EQ(sjis.GetPosition(), 0);
}

std::string g_Captured;
void Capture(const char* text) { g_Captured += text; }

TEST(MlString, MakeSjisIsNotSupported) {
    g_Captured.clear();
    // Output and callback are global settings, saved here and put back before the checks so that
    // later tests print as before.
    uint32_t output = KoDebugGetOutput();
    KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    KoDebugCallback previous = KoDebugSetCallback(Capture);
    MlString s = Make("abc");
    s.MakeSJIS();
    KoDebugSetCallback(previous);
    KoDebugSetOutput(output);
    EXPECT_EQ(g_Captured, "00000000/MlString::MakeSJIS() is not support yet...\n");
    EXPECT_EQ(Text(s), "abc");
}

TEST(MlString, BuffersComeFromTheFrameworkHeap) {
    MlString s = Make("heap");
    const char* text = s.GetText();
    // The text starts 12 bytes into its heap block, so the block for this short string measures 16
    // bytes of capacity plus those 12.
    const void* block = text - 12;
    EXPECT_EQ(KoHeapGetBlockKind(block), KO_HEAP_BLOCK_USED);
    EXPECT_EQ(KoHeapGetSize(block, 0), 16u + 12u);
}

}  // namespace
