#pragma once

#include <cstdarg>
#include <cstdint>

// The framework's string value: a handle to a shared, reference-counted byte
// buffer that is copied only when a shared buffer is about to change.
//
// A null handle is the empty string; no operation leaves a buffer holding an
// empty string (it stores null instead). Each handle owns one reference:
// copying a handle shares the buffer (one increment), destroying or
// reassigning it releases the reference. Every operation that changes
// characters first makes the buffer its own (copy on write), so text seen
// through another handle never changes. Buffers come from the framework heap
// (KoHeapAlloc, owner 0); their capacity is the smallest power of two from 16
// that is greater than the length, and they never shrink. Allocation failure
// leaves the handle null. Not thread-safe: the counts are plain integers.
//
// Searching and case conversion walk the text by Shift-JIS characters, so the
// second byte of a two-byte character is never taken for a character of its
// own. Positions are byte offsets.
class MlString {
public:
    // Layout of a buffer: 12 header bytes, then capacity bytes of text.
    struct Buffer {
        int32_t capacity;  // bytes for characters and terminator
        int32_t length;    // characters in use, in bytes
        int32_t refCount;  // handles sharing the buffer
        char characters[];  // capacity bytes follow the header
    };

    MlString() : m_Buffer(nullptr) {}
    MlString(const MlString& other);
    MlString(MlString&& other) noexcept : m_Buffer(other.m_Buffer) { other.m_Buffer = nullptr; }
    // A copy of a zero-terminated text (null for null or "").
    explicit MlString(const char* text);
    ~MlString() { Release(); }
    MlString& operator=(const MlString& other);
    MlString& operator=(MlString&& other) noexcept;

    // The text ("" for a null handle), its length, and buffer facts.
    const char* GetText() const { return m_Buffer ? m_Buffer->characters : ""; }
    int32_t GetLength() const { return m_Buffer ? m_Buffer->length : 0; }
    bool IsEmpty() const { return !m_Buffer; }
    int32_t GetCapacity() const { return m_Buffer ? m_Buffer->capacity : 0; }
    int32_t GetRefCount() const { return m_Buffer ? m_Buffer->refCount : 0; }
    // True when both handles share one buffer (or are both null).
    bool SharesWith(const MlString& other) const { return m_Buffer == other.m_Buffer; }

    // Drops this handle's reference (the buffer is freed with the last one)
    // and leaves the handle null.
    void Release();

    // A new string with a copy of length bytes and room for max(length, hint).
    static MlString Create(const char* bytes, int32_t length, int32_t hint);
    // An empty buffer with room for length bytes (null for length below 1);
    // callers fill it at once.
    static MlString Alloc(int32_t length);

    // Appends length bytes (which may lie inside this string's own text).
    MlString& Append(const char* bytes, int32_t length);
    // Appends count copies of the byte; nothing for a count below 1.
    void AppendFill(int32_t count, char byte);
    // Replaces the text by count copies of the byte (null for a count below 1).
    void Fill(int32_t count, char byte);

    // a + b. When a is empty the result shares b; otherwise it shares a and
    // then b is appended (which copies a's buffer).
    static MlString Concat(const MlString& a, const MlString& b);
    // a + text; a null or empty text gives a shared.
    static MlString Concat(const MlString& a, const char* text);
    // text + a; a null or empty text gives a shared.
    static MlString Concat(const char* text, const MlString& a);

    // The first n bytes: null for n below 1; the whole string shared when n is
    // the length or more.
    MlString Left(int32_t n) const;
    // The last n bytes, by the same rules.
    MlString Right(int32_t n) const;
    // count bytes from start (a negative start counts as 0); count is cut at
    // the end of the text. Null when nothing remains.
    MlString Mid(int32_t start, int32_t count) const;

    // Replaces the text by the formatted text (null for an empty result).
    // Texts below 511 bytes need no heap buffer; longer ones any length.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    // Appends the formatted text (nothing for an empty result).
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormatV(const char* format, va_list args);

    // Byte position of the first character at or after start whose first byte
    // is the byte, or -1.
    int32_t FindChar(char byte, int32_t start) const;
    // Position of the first character at or after start where the text's
    // bytes follow, or -1 (also for a null text).
    int32_t Find(const char* text, int32_t start) const;
    // The same searching backwards from the last character.
    int32_t ReverseFindChar(char byte) const;
    int32_t ReverseFind(const char* text) const;

    // Case conversion of one-byte characters; two-byte characters stay.
    void MakeLower();
    void MakeUpper();
    // Not supported: prints a warning and changes nothing.
    void MakeSJIS();

    // Makes the buffer this handle's own with room for n bytes (a null handle
    // gets an empty buffer, or stays null for n below 1).
    void MakeWritable(int32_t n);

private:
    explicit MlString(Buffer* buffer) : m_Buffer(buffer) {}
    static Buffer* AllocBuffer(int32_t length);
    // Returns buffer when it has room for n bytes, else a copy with room for
    // max(length, n) after dropping one reference of buffer.
    static Buffer* Reserve(int32_t n, Buffer* buffer);
    static void ReleaseBuffer(Buffer* buffer);

    Buffer* m_Buffer;
};

// Writes a zero into the last byte of the buffer, then vsnprintf with
// size - 1; returns its result (-1 for a null buffer or a size below 1).
int MlVsnprintf(char* buffer, int32_t size, const char* format, va_list args);

// Reads a string character by character. The plain reader takes every byte
// as one character; MlSjisReader reads Shift-JIS two-byte characters (first
// byte 0x81..0x9F or 0xE0..0xFC) as one. The string must outlive the reader
// and not change while it is read.
class MlCharReader {
public:
    enum Kind : int32_t { kSingle = 0, kDouble = 1, kEnd = 2 };

    MlCharReader() = default;
    virtual ~MlCharReader() = default;

    // Binds to a string and resets.
    int Attach(const MlString* string);
    // To position 0; the result of decoding there (0 at the end, else 1).
    int Reset();
    // To the last character (position 0 for an empty text).
    int SeekEnd();
    // n characters forward (n = 0 decodes the current one); 0 at the end.
    int Advance(int32_t n);
    // n characters back; 0 when already at position 0.
    int Back(int32_t n);

    int32_t GetPosition() const { return m_Position; }
    Kind GetKind() const { return m_Kind; }
    // The current character: one or two bytes and a zero.
    const char* GetCharacter() const { return m_Character; }

protected:
    // Decodes the character at text into the current character and kind;
    // 0 at the end of the text, else 1.
    virtual int Decode(const char* text);
    int DecodeAt(int32_t position);

    const MlString* m_String = nullptr;
    int32_t m_Position = 0;
    char m_Character[3] = {0, 0, 0};
    Kind m_Kind = kEnd;
};

class MlSjisReader : public MlCharReader {
protected:
    int Decode(const char* text) override;
};
