/*
 * Implements a byte string whose handles share one reference-counted heap buffer and copy it when
 * a shared one is about to change. A null buffer stands for the empty string. Changing methods
 * first call MakeWritable and then check that it succeeded, since a failed allocation is not
 * reported but leaves the text as it was. Lengths and positions are counted in bytes, while
 * searches and case changes walk the text with a reader that steps over two-byte Shift-JIS
 * characters as a unit. Formatting goes through a temporary buffer before the string is touched.
 */
#include "framework/ml_string.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"

namespace {

// The text follows the header in the same allocation, so a buffer takes its capacity plus these
// bytes.
constexpr int32_t kHeaderBytes = offsetof(MlString::Buffer, characters);
static_assert(kHeaderBytes == 12);
// Lengths at or above this are refused: their capacity would not fit int32.
constexpr int32_t kMaxLength = 0x3FFFFFF0;
constexpr int32_t kStackFormatBytes = 512;

// Gives 16 doubled until it exceeds length, which leaves room for the terminator: 15 gives 16, 16
// gives 32.
int32_t CapacityFor(int32_t length) {
    int32_t capacity = 16;
    while (capacity <= length) capacity *= 2;
    return capacity;
}

// The gap from 0xA0 to 0xDF is left out because Shift-JIS uses it for single-byte katakana.
bool IsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Formats into a stack buffer, or for long texts into heap buffers of 1024
// bytes doubled until the text fits, and hands the text to use. Nothing is
// handed over when vsnprintf fails.
template <typename Use>
void WithFormatted(const char* format, va_list args, Use use) {
    if (!format) return;
    char stackBuffer[kStackFormatBytes];
    va_list copy;
    // Formatting uses up a va_list, and a long text is formatted twice, so each pass works on its
    // own copy.
    va_copy(copy, args);
    int length = MlVsnprintf(stackBuffer, kStackFormatBytes, format, copy);
    va_end(copy);
    if (length < 0) return;
    // MlVsnprintf fits 510 characters into 512 bytes, so a length of 511 or more was cut and goes
    // to the heap.
    if (length < kStackFormatBytes - 1) {
        use(stackBuffer, length);
        return;
    }
    // Below this limit the doubling ends at 0x40000000 at most, so size stays within int32.
    if (length >= kMaxLength) return;
    // MlVsnprintf keeps the last byte and its terminator: size - 2 characters.
    int32_t size = 1024;
    while (size - 2 < length) size *= 2;
    // The first pass gave the full length: 1022 characters fit into 1024 bytes, 1023 take 2048.
    char* heapBuffer = static_cast<char*>(KoHeapAlloc(static_cast<size_t>(size), 0));
    if (!heapBuffer) return;
    va_copy(copy, args);
    length = MlVsnprintf(heapBuffer, size, format, copy);
    va_end(copy);
    // Checked again so that a second pass that fails or yields a longer text hands nothing over.
    if (length >= 0 && length <= size - 2) use(heapBuffer, length);
    KoHeapFree(heapBuffer, 0);
}

}  // namespace

// Returns the length the whole text needs, even when it was cut, or a negative value on failure.
// With size 1 vsnprintf gets no room at all, and the zero stored beforehand is what terminates the
// buffer.
int MlVsnprintf(char* buffer, int32_t size, const char* format, va_list args) {
    if (!buffer || size < 1 || !format) return -1;
    buffer[size - 1] = 0;
    return std::vsnprintf(buffer, static_cast<size_t>(size - 1), format, args);
}

// --- Buffers -----------------------------------------------------------------

MlString::Buffer* MlString::AllocBuffer(int32_t length) {
    // The new buffer carries one reference, which belongs to the caller, and its length is 0
    // whatever size was asked for.
    if (length < 0 || length >= kMaxLength) return nullptr;
    int32_t capacity = CapacityFor(length);
    Buffer* buffer = static_cast<Buffer*>(KoHeapAlloc(static_cast<size_t>(capacity + kHeaderBytes), 0));
    if (!buffer) return nullptr;
    buffer->capacity = capacity;
    buffer->length = 0;
    buffer->refCount = 1;
    buffer->characters[0] = 0;
    return buffer;
}

// Gives up one reference and frees the buffer with the last. The caller must drop or replace its
// pointer afterwards.
void MlString::ReleaseBuffer(Buffer* buffer) {
    if (buffer && --buffer->refCount <= 0) KoHeapFree(buffer, 0);
}

// Makes room for n characters and a terminator: a capacity of 16 serves n = 15, while n = 16 moves
// the text to a buffer of 32. Growing consumes the caller's reference to the old buffer, so it is
// meant for a buffer with one owner. Null means the allocation failed and the old buffer is still
// the caller's.
MlString::Buffer* MlString::Reserve(int32_t n, Buffer* buffer) {
    if (n <= 0) return buffer;
    if (!buffer) return AllocBuffer(n);
    if (buffer->capacity >= n + 1) return buffer;
    Buffer* grown = AllocBuffer(buffer->length > n ? buffer->length : n);
    if (!grown) return nullptr;
    std::memcpy(grown->characters, buffer->characters, static_cast<size_t>(buffer->length) + 1);
    grown->length = buffer->length;
    ReleaseBuffer(buffer);
    return grown;
}

// Aims for a buffer that this handle alone owns, with room for n characters and the present text
// kept. It returns nothing, so callers that write must test the reference count and, if the text
// grows, the capacity.
void MlString::MakeWritable(int32_t n) {
    if (!m_Buffer) {
        if (n >= 1) m_Buffer = AllocBuffer(n);
        return;
    }
    if (m_Buffer->refCount < 2) {
        // On failure the old buffer stays (Reserve drops it only on success).
        Buffer* buffer = Reserve(n, m_Buffer);
        if (buffer) m_Buffer = buffer;
        return;
    }
    Buffer* copy = AllocBuffer(m_Buffer->length > n ? m_Buffer->length : n);
    if (!copy) return;
    std::memcpy(copy->characters, m_Buffer->characters, static_cast<size_t>(m_Buffer->length) + 1);
    copy->length = m_Buffer->length;
    // A plain decrement is enough: the count was at least 2, so another owner remains and nothing
    // is to be freed.
    --m_Buffer->refCount;
    m_Buffer = copy;
}

// --- Handles -----------------------------------------------------------------

MlString::MlString(const MlString& other) : m_Buffer(other.m_Buffer) {
    // Copying a handle copies no text; both now refer to one buffer until either is changed.
    if (m_Buffer) ++m_Buffer->refCount;
}

MlString::MlString(const char* text) : m_Buffer(nullptr) {
    // Text of length 0 makes Create return an empty handle, so no buffer is allocated for it.
    if (text) *this = Create(text, static_cast<int32_t>(std::strlen(text)), 0);
}

MlString& MlString::operator=(const MlString& other) {
    // Counted up before the old buffer is released, so assigning a string to itself, or to one
    // sharing its buffer, cannot free the text in between.
    if (other.m_Buffer) ++other.m_Buffer->refCount;
    ReleaseBuffer(m_Buffer);
    m_Buffer = other.m_Buffer;
    return *this;
}

MlString& MlString::operator=(MlString&& other) noexcept {
    // The reference moves over without a change of count. Without this test a self-move would
    // release the buffer and then lose it.
    if (this != &other) {
        ReleaseBuffer(m_Buffer);
        m_Buffer = other.m_Buffer;
        other.m_Buffer = nullptr;
    }
    return *this;
}

void MlString::Release() {
    ReleaseBuffer(m_Buffer);
    m_Buffer = nullptr;
}

// A hint above length reserves room for later appends: length 3 with hint 40 gives capacity 64 and
// length 3. A failed allocation gives the empty string.
MlString MlString::Create(const char* bytes, int32_t length, int32_t hint) {
    if (!bytes || length < 1) return MlString();
    Buffer* buffer = AllocBuffer(length > hint ? length : hint);
    if (!buffer) return MlString();
    std::memcpy(buffer->characters, bytes, static_cast<size_t>(length));
    buffer->characters[length] = 0;
    buffer->length = length;
    return MlString(buffer);
}

// Reserves room but leaves the length at 0, so the result still reads as empty.
MlString MlString::Alloc(int32_t length) {
    if (length < 1) return MlString();
    return MlString(AllocBuffer(length));
}

MlString& MlString::Append(const char* bytes, int32_t length) {
    if (!bytes || length < 1) return *this;
    int32_t oldLength = GetLength();
    // Written as a subtraction so that the sum below cannot overflow; a text that would get too
    // long is not appended at all.
    if (length >= kMaxLength - oldLength) return *this;
    int32_t needed = oldLength + length;
    // The bytes may lie in this string's own buffer, which MakeWritable can
    // replace: keep their offset and read them from the new buffer.
    ptrdiff_t inside = -1;
    if (m_Buffer && bytes >= m_Buffer->characters && bytes < m_Buffer->characters + m_Buffer->capacity) {
        inside = bytes - m_Buffer->characters;
    }
    MakeWritable(needed);
    // Any of these means MakeWritable could not provide the room; the string then keeps its old
    // text.
    if (!m_Buffer || m_Buffer->refCount > 1 || m_Buffer->capacity < needed + 1) return *this;
    // With "abcd" and bytes pointing at its "b", inside is 1, so appending 2 bytes gives "abcdbc"
    // even if the buffer has moved.
    const char* source = inside >= 0 ? m_Buffer->characters + inside : bytes;
    // memmove, since a source in the same buffer may reach into the destination.
    std::memmove(m_Buffer->characters + oldLength, source, static_cast<size_t>(length));
    m_Buffer->characters[needed] = 0;
    m_Buffer->length = needed;
    return *this;
}

void MlString::AppendFill(int32_t count, char byte) {
    if (count < 1) return;
    int32_t oldLength = GetLength();
    if (count >= kMaxLength - oldLength) return;
    int32_t needed = oldLength + count;
    // Same order as in Append: make room, check that it worked, then write the bytes, the
    // terminator and the length.
    MakeWritable(needed);
    if (!m_Buffer || m_Buffer->refCount > 1 || m_Buffer->capacity < needed + 1) return;
    std::memset(m_Buffer->characters + oldLength, byte, static_cast<size_t>(count));
    m_Buffer->characters[needed] = 0;
    m_Buffer->length = needed;
}

void MlString::Fill(int32_t count, char byte) {
    // Dropping the old buffer first means other handles that share it keep their text. A count
    // below 1 leaves this string empty.
    Release();
    AppendFill(count, byte);
}

MlString MlString::Concat(const MlString& a, const MlString& b) {
    if (a.IsEmpty()) return b;
    // The result starts out sharing a's buffer; Append then gives it a buffer of its own, so a is
    // not changed.
    MlString result(a);
    result.Append(b.GetText(), b.GetLength());
    return result;
}

MlString MlString::Concat(const MlString& a, const char* text) {
    MlString result(a);
    if (text) result.Append(text, static_cast<int32_t>(std::strlen(text)));
    return result;
}

MlString MlString::Concat(const char* text, const MlString& a) {
    // With nothing to put in front, the result shares a's buffer instead of copying it.
    if (!text || !*text) return a;
    MlString result = Create(text, static_cast<int32_t>(std::strlen(text)), 0);
    result.Append(a.GetText(), a.GetLength());
    return result;
}

MlString MlString::Left(int32_t n) const {
    if (n < 1) return MlString();
    // Asking for the whole text or more shares the buffer. The count is in bytes, so callers with
    // two-byte characters choose n on a character boundary.
    if (n >= GetLength()) return *this;
    return Create(GetText(), n, 0);
}

MlString MlString::Right(int32_t n) const {
    if (n < 1 || IsEmpty()) return MlString();
    if (n >= GetLength()) return *this;
    // For "abcdef" and n = 2 the copy starts at offset 4 and gives "ef".
    return Create(GetText() + GetLength() - n, n, 0);
}

MlString MlString::Mid(int32_t start, int32_t count) const {
    // A negative start moves to 0 without shortening count: start -2 and count 3 on "abcdef" give
    // "abc".
    if (start < 0) start = 0;
    int32_t length = GetLength();
    if (start >= length || count < 1) return MlString();
    // Compares with what is left rather than adding start and count, which could overflow. On
    // "abcdef", start 4 and count 10 give "ef".
    if (count > length - start) count = length - start;
    if (start == 0 && count == length) return *this;
    return Create(GetText() + start, count, 0);
}

// --- Formatting --------------------------------------------------------------

void MlString::FormatV(const char* format, va_list args) {
    // Built apart from this string, so the arguments may point into its own text. If formatting
    // fails, result stays empty and so the string becomes empty.
    MlString result;
    WithFormatted(format, args, [&](const char* text, int length) { result = Create(text, length, 0); });
    *this = result;
}

void MlString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void MlString::AppendFormatV(const char* format, va_list args) {
    // Unlike FormatV, a failure here leaves the existing text in place, because Append is then not
    // called.
    WithFormatted(format, args, [&](const char* text, int length) { Append(text, length); });
}

void MlString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// --- Searching and case ------------------------------------------------------

int32_t MlString::FindChar(char byte, int32_t start) const {
    // The walk begins at the first byte, not at start, because character boundaries can be told
    // only from the front. In the bytes 0x83 0x5C the second belongs to a two-byte character, so a
    // search for a backslash passes over it.
    MlSjisReader reader;
    for (int more = reader.Attach(this); more; more = reader.Advance(1)) {
        if (reader.GetPosition() >= start && reader.GetCharacter()[0] == byte) return reader.GetPosition();
    }
    return -1;
}

int32_t MlString::Find(const char* text, int32_t start) const {
    if (!text) return -1;
    size_t patternLength = std::strlen(text);
    size_t length = static_cast<size_t>(GetLength());
    MlSjisReader reader;
    for (int more = reader.Attach(this); more; more = reader.Advance(1)) {
        size_t position = static_cast<size_t>(reader.GetPosition());
        // Tests matches at character starts alone, and the length check keeps memcmp inside the
        // text. An empty pattern matches the first character at or after start; an empty string
        // gives -1.
        if (reader.GetPosition() >= start && position + patternLength <= length &&
            std::memcmp(GetText() + position, text, patternLength) == 0) {
            return reader.GetPosition();
        }
    }
    return -1;
}

int32_t MlString::ReverseFindChar(char byte) const {
    if (IsEmpty()) return -1;
    MlSjisReader reader;
    reader.Attach(this);
    // Puts the reader on the last character, not on the terminator, so the first comparison is
    // with real text.
    reader.SeekEnd();
    for (;;) {
        if (reader.GetCharacter()[0] == byte) return reader.GetPosition();
        if (reader.GetPosition() == 0) return -1;
        reader.Back(1);
    }
}

int32_t MlString::ReverseFind(const char* text) const {
    if (!text || IsEmpty()) return -1;
    size_t patternLength = std::strlen(text);
    size_t length = static_cast<size_t>(GetLength());
    MlSjisReader reader;
    reader.Attach(this);
    reader.SeekEnd();
    for (;;) {
        size_t position = static_cast<size_t>(reader.GetPosition());
        // For "bc" in "abcabc" position 5 is too close to the end, and position 4 is the match. An
        // empty pattern matches at the last character.
        if (position + patternLength <= length && std::memcmp(GetText() + position, text, patternLength) == 0) {
            return reader.GetPosition();
        }
        if (position == 0) return -1;
        reader.Back(1);
    }
}

void MlString::MakeLower() {
    // Done before the reader is attached, so that other handles keep their spelling. If no private
    // copy could be made, the next line leaves without changing the shared text.
    MakeWritable(GetLength());
    if (!m_Buffer || m_Buffer->refCount > 1) return;
    MlSjisReader reader;
    for (int more = reader.Attach(this); more; more = reader.Advance(1)) {
        char& c = m_Buffer->characters[reader.GetPosition()];
        // The second byte of a two-byte character can have the value of a letter; the reader steps
        // over it, so it is not altered.
        if (reader.GetKind() == MlCharReader::kSingle && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
}

void MlString::MakeUpper() {
    MakeWritable(GetLength());
    if (!m_Buffer || m_Buffer->refCount > 1) return;
    MlSjisReader reader;
    for (int more = reader.Attach(this); more; more = reader.Advance(1)) {
        char& c = m_Buffer->characters[reader.GetPosition()];
        // The reverse of MakeLower, with the same offset of 32: 'a' is 97 and becomes 'A', 65.
        if (reader.GetKind() == MlCharReader::kSingle && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
}

void MlString::MakeSJIS() { KoPrintWarning("MlString::MakeSJIS() is not support yet..."); }

// --- Readers -----------------------------------------------------------------

int MlCharReader::Decode(const char* text) {
    // Holds the character as a terminated string and returns 0 at the terminator, which is what
    // ends the walking loops.
    m_Character[0] = text[0];
    m_Character[1] = 0;
    m_Character[2] = 0;
    m_Kind = text[0] ? kSingle : kEnd;
    return text[0] ? 1 : 0;
}

int MlSjisReader::Decode(const char* text) {
    // A lead byte right before the terminator is read as one byte, so that
    // stepping over it never passes the end of the text.
    if (IsSjisLead(static_cast<unsigned char>(text[0])) && text[1]) {
        m_Character[0] = text[0];
        m_Character[1] = text[1];
        m_Character[2] = 0;
        m_Kind = kDouble;
        return 1;
    }
    return MlCharReader::Decode(text);
}

int MlCharReader::DecodeAt(int32_t position) {
    m_Position = position;
    // A reader without a string reads an empty text, for which 0 is the one valid position. In
    // general position may go up to the terminator but not past it.
    return Decode((m_String ? m_String->GetText() : "") + position);
}

int MlCharReader::Attach(const MlString* string) {
    m_String = string;
    return Reset();
}

int MlCharReader::Reset() { return DecodeAt(0); }

int MlCharReader::SeekEnd() {
    int32_t last = 0;
    // Keeps the start of the latest character while walking to the terminator, then goes back to
    // it: "ab" ends at 1, a lone two-byte character or an empty text at 0.
    for (int more = DecodeAt(0); more; more = Advance(1)) last = m_Position;
    return DecodeAt(last);
}

int MlCharReader::Advance(int32_t n) {
    // Decodes the same place again, which picks up text changed since the last step.
    if (n == 0) return DecodeAt(m_Position);
    int result = 1;
    for (int32_t i = 0; i < n; ++i) {
        if (m_Kind == kEnd) return 0;
        // The step is the width of the current character, so m_Kind must match m_Position here.
        // The result is 0 when the step lands on the terminator.
        result = DecodeAt(m_Position + (m_Kind == kDouble ? 2 : 1));
    }
    return result;
}

int MlCharReader::Back(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        // Asking to go before the first character stays at 0 and returns 0.
        if (m_Position == 0) {
            DecodeAt(0);
            return 0;
        }
        // One byte before position 1 there is room for a single-byte character alone, so no
        // decoding is needed.
        if (m_Position == 1) {
            m_Position = 0;
        } else {
            // Looks two bytes back: if a two-byte character begins there, that is the previous
            // one, otherwise it is the single byte after it. With 'a', 0x82, 0xA0, 'b', going back
            // from 3 decodes at 1 and stays; in "abc", going back from 2 decodes at 0 and moves to
            // 1.
            DecodeAt(m_Position - 2);
            m_Position += m_Kind == kDouble ? 0 : 1;
        }
    }
    // The loop may leave the character and kind of another position behind, so the final place is
    // decoded once more.
    return DecodeAt(m_Position);
}
