/*
 * Reads scene and texture blocks into owned object trees and evaluates their key curves at a given
 * frame. ScneStream checks the block header and then hands out the payload in order; each object's
 * Read takes its own fields from that one shared position and calls the Read of its children, so
 * the order of the calls is the file format. Lists follow one pattern: drop the old contents,
 * check the count against the bytes left, allocate, then fill. The Evaluate methods wrap the
 * frame, search for the key segment that holds it and interpolate by the kind of the segment's
 * left key.
 */
#include "scene/scne_data.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Least stream bytes of one record, so that a count can be checked against
// what is left before its list is allocated.
constexpr size_t kPartBytes = 68;
// 50 bytes of fixed fields, two empty strings of 4 bytes each and the 2-byte pattern count: 50 + 8
// + 2 = 60. A field added to a Read must be added to its minimum here too.
constexpr size_t kCellBytes = 60;
constexpr size_t kLayerBytes = 4;
constexpr size_t kAnimationBytes = 6;
// The part id, then for each curve at least its loop byte and 2-byte key count: 4 + 15 * 3 = 49.
constexpr size_t kTrackBytes = 4 + SCNE_CURVE_COUNT * 3;
constexpr size_t kKeyBytes = 17;
constexpr size_t kTextureBytes = 10;
constexpr size_t kUvCellBytes = 20;
constexpr size_t kPatternBytes = 4;

// Null and empty text both become null, so a stored text is either null or at least one character
// long. The caller owns the new[] copy.
char* CopyText(const char* text) {
    if (!text || !*text) return nullptr;
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Reads a 16-bit count and fails when the rest of the stream can't hold that many minimal records:
// 3 keys need 3 * 17 = 51 bytes. This keeps a damaged count from causing a large allocation.
bool ReadCount(ScneStream& s, int32_t* count, size_t minBytes) {
    uint16_t n = 0;
    if (!s.ReadU16(&n, 1)) return false;
    *count = n;
    return s.CanHold(n, minBytes);
}

}  // namespace

// --- ScneStream ---------------------------------------------------------------

ScneStream::~ScneStream() { Reset(); }

// The header is the magic at 0, the kind at 4, a free word at 8 and the payload size at 12. Reset
// comes first, so a failed Open leaves the stream closed. The payload is not copied: the block
// must outlive the reading.
bool ScneStream::Open(const void* block, size_t blockSize) {
    Reset();
    if (!block || blockSize < SCNE_BLOCK_HEADER_SIZE) return false;
    const uint8_t* b = static_cast<const uint8_t*>(block);
    if (std::memcmp(b, "DBLK", 4) != 0) return false;
    uint32_t size = 0;
    std::memcpy(&size, b + 12, 4);
    // The subtraction can't wrap, since blockSize was checked above to be at least the header
    // size.
    if (size > SCNE_MAX_PAYLOAD || size > blockSize - SCNE_BLOCK_HEADER_SIZE) return false;
    std::memcpy(m_Name, b + 4, 4);
    m_Name[4] = 0;
    std::memcpy(&m_HeaderWord, b + 8, 4);
    m_Data = b + SCNE_BLOCK_HEADER_SIZE;
    m_Size = size;
    m_Position = 0;
    m_Open = true;
    return true;
}

// out needs room for five bytes, the terminator included.
bool ScneStream::ReadKind(char* out) const {
    if (std::strlen(m_Name) > 4) return false;
    std::memcpy(out, m_Name, 5);
    return true;
}

// Comparing five characters takes in the terminator, so a kind that is only a prefix of the other
// doesn't match.
bool ScneStream::IsKind(const char* kind) const { return std::strncmp(m_Name, kind, 5) == 0; }

size_t ScneStream::ReadItems(void* out, size_t size, size_t count) {
    const size_t left = Left();
    if (left == 0 || size == 0 || count == 0) return 0;
    // Comparing by division avoids overflow in count * size. A short read takes everything left, a
    // broken last item included: with 10 bytes left, three 4-byte items copy 10 bytes, return 2
    // and leave the stream at its end.
    size_t bytes = count <= left / size ? count * size : left;
    std::memcpy(out, m_Data + m_Position, bytes);
    m_Position += bytes;
    return bytes / size;
}

bool ScneStream::ReadBytes(void* out, size_t n) { return ReadItems(out, 1, n) == n; }
bool ScneStream::ReadU16(void* out, size_t n) { return ReadItems(out, 2, n) == n; }
bool ScneStream::ReadInt(void* out, size_t n) { return ReadItems(out, 4, n) == n; }
bool ScneStream::ReadFloat(void* out, size_t n) { return ReadItems(out, 4, n) == n; }
bool ScneStream::ReadU32(void* out, size_t n) { return ReadItems(out, 4, n) == n; }
bool ScneStream::ReadIntPair(void* out, size_t n) { return ReadItems(out, 8, n) == n; }
bool ScneStream::ReadFloatPair(void* out, size_t n) { return ReadItems(out, 8, n) == n; }

// *out must be null or a new[] block, because a new text replaces and frees it. With length 0 the
// call succeeds and *out keeps what it had.
bool ScneStream::ReadString(char** out) {
    uint8_t marker[2] = {};
    uint16_t length = 0;
    if (!ReadBytes(marker, 2) || marker[0] != 0x53 || marker[1] != 0x3E || !ReadU16(&length, 1)) return false;
    if (length == 0) return true;
    if (Left() < length) {
        // Moving to the end makes the reads that follow fail too, rather than take the rest of the
        // text for other fields.
        Seek(m_Size);
        return false;
    }
    char* text = new char[length + 1u];
    ReadBytes(text, length);
    text[length] = 0;
    delete[] * out;
    *out = text;
    return true;
}

// The name is cleared before copying, so a shorter kind leaves no characters of the old one and
// stays terminated.
bool ScneStream::SetKind(const char* kind) {
    if (!kind || std::strlen(kind) > 4) return false;
    std::memset(m_Name, 0, sizeof m_Name);
    std::memcpy(m_Name, kind, std::strlen(kind));
    return true;
}

void ScneStream::Reset() {
    // Only a buffer from Allocate is freed; a block given to Open belongs to the caller. This must
    // run before the pointer and the flag are cleared.
    if (m_OwnsBuffer) delete[] m_Data;
    std::memset(m_Name, 0, sizeof m_Name);
    m_HeaderWord = 0;
    m_Data = nullptr;
    m_Size = m_Position = 0;
    m_OwnsBuffer = m_Open = false;
}

bool ScneStream::Allocate(size_t size, bool zero) {
    Reset();
    // At least one byte is allocated, so size 0 also gives an open stream with a buffer. When
    // memory runs out the result is false, and the Reset above has already closed the stream.
    uint8_t* buffer = new (std::nothrow) uint8_t[size ? size : 1];
    if (!buffer) return false;
    if (zero) std::memset(buffer, 0, size ? size : 1);
    m_Data = buffer;
    m_Size = size;
    m_OwnsBuffer = m_Open = true;
    return true;
}

// --- Curves -------------------------------------------------------------------

ScneCurveBase::~ScneCurveBase() { Clear(); }

void ScneCurveBase::Clear() {
    delete[] m_Keys;
    m_Keys = nullptr;
    m_Count = 0;
}

// The old keys are freed before the copy, so keys must not point into this curve. Frames should
// ascend, since the search takes the first key that lies after the frame.
void ScneCurveBase::SetKeys(const ScneKey* keys, int32_t count, bool loop) {
    Clear();
    m_Loop = loop;
    if (count <= 0) return;
    m_Keys = new ScneKey[count];
    std::memcpy(m_Keys, keys, sizeof(ScneKey) * count);
    m_Count = count;
}

bool ScneCurveBase::Read(ScneStream& s) {
    Clear();
    uint8_t loop = 0;
    if (!s.ReadBytes(&loop, 1)) return false;
    m_Loop = loop != 0;
    int32_t count = 0;
    if (!ReadCount(s, &count, kKeyBytes)) return false;
    if (count == 0) return true;
    m_Keys = new ScneKey[count]();
    // The count is set before the keys are read and the array is zero-filled, so after a failed
    // read every counted key still has defined contents.
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        int8_t kind = 0;
        ScneKey& k = m_Keys[i];
        // The stream holds the kind as one byte ahead of the value, unlike the order in ScneKey.
        // The value is read as raw bits; each curve type interprets them itself.
        if (!s.ReadBytes(&kind, 1) || !s.ReadInt(&k.value, 1) || !s.ReadInt(&k.frame, 1) || !s.ReadFloat(&k.t0, 1) ||
            !s.ReadFloat(&k.t1, 1))
            return false;
        k.kind = kind;
    }
    return true;
}

// Brings a frame past the last key back into the key range. With keys from 10 to 30 the span is
// 20, so frame 55 has offset 45, two whole loops are taken off and 45 - 40 + 10 = 15 results. The
// last frame itself is not wrapped, frames before the first key stay as they are, and so do curves
// whose last key is at frame 0 or earlier.
float ScneCurveBase::WrapFrame(float x) const {
    if (!m_Loop || m_Count < 2) return x;
    const int32_t first = m_Keys[0].frame;
    const int32_t last = m_Keys[m_Count - 1].frame;
    if (x > static_cast<float>(last) && last > 0) {
        // In 64 bits: frames of a broken file may lie 2^31 or more apart.
        const int64_t span = int64_t{last} - first;
        if (span == 0) return x;
        const float offset = x - static_cast<float>(first);
        // Converting a float outside the 32-bit range to int32_t is undefined, so such a frame is
        // returned unwrapped.
        if (!(offset > -2147483648.0f && offset < 2147483648.0f)) return x;  // past any loop (or NaN)
        const int64_t q = int64_t{static_cast<int32_t>(offset)} / span;
        x = offset - static_cast<float>(q * span) + static_cast<float>(first);
    }
    return x;
}

// x is the distance from the start key, not the frame itself, and end comes before start in the
// arguments. For 10 to 20 over span 4, x = 1 gives 12.5.
float scneLerp(float x, float span, float end, float start) { return start + (end - start) * x / span; }

// The cubic gives start at x = 0 and end at x = span, with slopes t0 and t1 there in value per
// frame; multiplying by the span turns them into slopes over g, which runs from 0 to 1. From 0 to
// 10 over span 10 with flat tangents, x = 2.5 gives 1.5625, where a line would give 2.5.
float scneHermite(float x, float span, float end, float start, float t0, float t1) {
    const double g = static_cast<double>(x) / span;
    const double d = static_cast<double>(end) - start;
    const double s = span;
    const double r =
        start +
        g * (t0 * s + g * (3.0 * d - (2.0 * t0 + t1) * s + g * (-2.0 * d + (static_cast<double>(t0) + t1) * s)));
    return static_cast<float>(r);
}

// 255 leaves the other channel unchanged, and 128 with 128 gives 16384 / 255 = 64. A quotient
// never exceeds 255, so no channel spills into the next.
void scneModulateColor(uint32_t* out, uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        result |= (ca * cb / 255u) << shift;
    }
    *out = result;
}

namespace {

// The frames between two keys, in 64 bits: a broken file's frames may lie
// 2^31 or more apart.
float FrameSpan(const ScneKey& k0, const ScneKey& k1) { return static_cast<float>(int64_t{k1.frame} - k0.frame); }

// A curve's value to an integer, truncated; a file's tangents and a line
// extended past its keys can leave the 32-bit range: those saturate, a NaN
// gives 0.
int32_t CurveInt(float value) {
    if (std::isnan(value)) return 0;
    // The limit is 2^31 because INT32_MAX has no exact float; each float below it converts without
    // overflow.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0.
float AsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The segment rule: calls rule(i) for the segment ending at key i; rule
// returns false for a kind it does not handle. Returns -1 before the first
// key, n after the last, or the key index whose segment decided.
template <typename Rule>
int32_t Search(const ScneKey* keys, int32_t n, float x, Rule rule) {
    for (int32_t i = 0; i < n; ++i) {
        // The comparison is strict, so a frame exactly on a key belongs to the segment that starts
        // there; among keys with equal frames the last one wins. A NaN frame is less than nothing
        // and ends up after the last key.
        if (x < static_cast<float>(keys[i].frame)) {
            if (i == 0) return -1;
            // When the rule refuses a segment the search goes on to the next one, which may start
            // after x. The distance from its left key is then negative, and the value is extended
            // backwards from that segment.
            if (rule(i)) return i;
        }
    }
    return n;
}

}  // namespace

// False means the curve has no keys and leaves *out alone, so a caller can preset a default.
bool ScneCurve::Evaluate(float* out, float frame) const {
    if (m_Count == 0) return false;
    const float x = WrapFrame(frame);
    float value = 0.0f;
    const int32_t at = Search(m_Keys, m_Count, x, [&](int32_t i) {
        const ScneKey& k0 = m_Keys[i - 1];
        const ScneKey& k1 = m_Keys[i];
        const float a = x - static_cast<float>(k0.frame);
        const float span = FrameSpan(k0, k1);
        switch (k0.kind) {
            case 1:
                value = scneLerp(a, span, AsFloat(k1.value), AsFloat(k0.value));
                return true;
            case 2:
                value = AsFloat(k0.value);
                return true;
            case 3:
                value = scneHermite(a, span, AsFloat(k1.value), AsFloat(k0.value), k0.t0, k0.t1);
                return true;
            default:
                return false;
        }
    });
    // Before the first key its value holds, and from the last key on the last value holds. The
    // last value also applies when every remaining segment had a kind the rule refuses.
    if (at < 0) value = AsFloat(m_Keys[0].value);
    if (at >= m_Count) value = AsFloat(m_Keys[m_Count - 1].value);
    *out = value;
    return true;
}

bool ScneIntCurve::Evaluate(int32_t* out, float frame) const {
    if (m_Count == 0) return false;
    const float x = WrapFrame(frame);
    int32_t value = 0;
    const int32_t at = Search(m_Keys, m_Count, x, [&](int32_t i) {
        const ScneKey& k0 = m_Keys[i - 1];
        const ScneKey& k1 = m_Keys[i];
        const float a = x - static_cast<float>(k0.frame);
        const float span = FrameSpan(k0, k1);
        switch (k0.kind) {
            case 1:
                // Interpolated values are cut towards zero: from 0 to 10 over 4 frames, frame 1
                // gives 2.5 and so 2. Step keys and the held ends skip the float conversion and
                // keep large integers exact.
                value = CurveInt(scneLerp(a, span, static_cast<float>(k1.value), static_cast<float>(k0.value)));
                return true;
            case 2:
                value = k0.value;
                return true;
            case 3:
                value = CurveInt(
                    scneHermite(a, span, static_cast<float>(k1.value), static_cast<float>(k0.value), k0.t0, k0.t1));
                return true;
            default:
                return false;
        }
    });
    if (at < 0) value = m_Keys[0].value;
    if (at >= m_Count) value = m_Keys[m_Count - 1].value;
    *out = value;
    return true;
}

// A key value is an index into patterns; the entry found there names a texture and a UV cell by
// id, and texList resolves both. True doesn't promise that both outputs were written, because ids
// that lead nowhere leave uv as it was, so the caller should preset them.
bool ScneIntCurve::EvaluatePattern(float* uv, int32_t* textureIndex, const ScneTexList* texList,
                                   const ScnePattern* patterns, int32_t patternCount, float frame) const {
    if (m_Count == 0 || !texList || !patterns) return false;
    auto entry = [&](int32_t value) -> const ScnePattern* {
        return value >= 0 && value < patternCount ? &patterns[value] : nullptr;
    };
    auto rectOf = [&](const ScnePattern* p) -> const float* {
        if (!p) return nullptr;
        const ScneTexture* texture = texList->FindById(p->textureId);
        return texture ? texture->FindUvById(p->uvCellId) : nullptr;
    };
    auto setIndex = [&](const ScnePattern* p) {
        // This stores the position in the texture list, not the id, and -1 when the list has no
        // such texture.
        if (p) *textureIndex = texList->IndexOfId(p->textureId);
    };
    const float x = WrapFrame(frame);
    const int32_t at = Search(m_Keys, m_Count, x, [&](int32_t i) {
        const ScneKey& k0 = m_Keys[i - 1];
        const ScneKey& k1 = m_Keys[i];
        // Other kinds are refused before anything is written, so a skipped segment doesn't disturb
        // the outputs.
        if (k0.kind != 1 && k0.kind != 2 && k0.kind != 3) return false;
        const ScnePattern* a = entry(k0.value);
        setIndex(a);
        const float* ra = rectOf(a);
        if (k0.kind == 2) {
            if (ra) std::memcpy(uv, ra, 4 * sizeof(float));
            return true;
        }
        const float* rb = rectOf(entry(k1.value));
        // Without both rectangles there is nothing to blend: uv stays as it was, but the texture
        // index of the left key is already set.
        if (!ra || !rb) return true;
        const float t = x - static_cast<float>(k0.frame);
        const float span = FrameSpan(k0, k1);
        for (int j = 0; j < 4; ++j) {
            // The four edges blend separately while the texture stays that of the left key, even
            // if the right key names another one.
            uv[j] = k0.kind == 1 ? scneLerp(t, span, rb[j], ra[j]) : scneHermite(t, span, rb[j], ra[j], k0.t0, k0.t1);
        }
        return true;
    });
    // Outside the segments the first or last key decides alone. An index outside patterns gives
    // false here, whereas inside a segment it gives true with nothing written.
    if (at < 0 || at >= m_Count) {
        const ScnePattern* p = entry(at < 0 ? m_Keys[0].value : m_Keys[m_Count - 1].value);
        if (!p) return false;
        setIndex(p);
        if (const float* r = rectOf(p)) std::memcpy(uv, r, 4 * sizeof(float));
    }
    return true;
}

bool ScneColorCurve::Evaluate(uint32_t* out, float frame) const {
    if (m_Count == 0) return false;
    const float x = WrapFrame(frame);
    uint32_t value = 0;
    const int32_t at = Search(m_Keys, m_Count, x, [&](int32_t i) {
        const ScneKey& k0 = m_Keys[i - 1];
        const ScneKey& k1 = m_Keys[i];
        if (k0.kind == 2) {
            value = static_cast<uint32_t>(k0.value);
            return true;
        }
        // Colours know only linear and step segments; a Hermite segment is passed over and the
        // search goes on.
        if (k0.kind != 1) return false;
        const float a = x - static_cast<float>(k0.frame);
        const float span = FrameSpan(k0, k1);
        value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float c0 = static_cast<float>((static_cast<uint32_t>(k0.value) >> shift) & 0xFF);
            const float c1 = static_cast<float>((static_cast<uint32_t>(k1.value) >> shift) & 0xFF);
            // Each channel is blended and cut on its own: halfway from 0 to 255 gives 127. The
            // mask keeps a value from an extended line out of the neighbouring channels, so 260
            // leaves 4.
            value |= (static_cast<uint32_t>(CurveInt(scneLerp(a, span, c1, c0))) & 0xFF) << shift;
        }
        return true;
    });
    if (at < 0) value = static_cast<uint32_t>(m_Keys[0].value);
    if (at >= m_Count) value = static_cast<uint32_t>(m_Keys[m_Count - 1].value);
    *out = value;
    return true;
}

// --- Parts, cells, layers -----------------------------------------------------

bool ScnePart::Read(ScneStream& s) {
    // Each read stands before "&& ok", so it runs even after an earlier failure. The pair reads
    // fill two neighbouring members, such as x and y, so the order of the members in ScnePart
    // matters.
    bool ok = s.ReadInt(&id, 1);
    ok = s.ReadFloatPair(&x, 1) && ok;
    ok = s.ReadFloatPair(&scaleX, 1) && ok;
    ok = s.ReadFloat(&rotation, 1) && ok;
    ok = s.ReadFloatPair(&pivotX, 1) && ok;
    ok = s.ReadInt(&flags, 1) && ok;
    ok = s.ReadInt(reserved, 3) && ok;
    ok = s.ReadInt(&cellId, 1) && ok;
    ok = s.ReadInt(&reserved2, 1) && ok;
    ok = s.ReadInt(&firstChild, 1) && ok;
    ok = s.ReadInt(&nextSibling, 1) && ok;
    ok = s.ReadInt(&reserved3, 1) && ok;
    return ok;
}

ScneCell::~ScneCell() {
    delete[] text1;
    delete[] text2;
    delete[] patterns;
}

void ScneCell::SetText1(const char* text) {
    // The old text is freed before the copy is made, so text must not be this cell's own text1.
    delete[] text1;
    text1 = CopyText(text);
}
void ScneCell::SetText2(const char* text) {
    delete[] text2;
    text2 = CopyText(text);
}

bool ScneCell::Read(ScneStream& s) {
    int8_t k = 0;
    uint8_t show = 0;
    bool ok = s.ReadBytes(&k, 1);
    kind = k;
    ok = s.ReadBytes(&show, 1) && ok;
    shown = show != 0;
    ok = s.ReadIntPair(&width, 1) && ok;
    ok = s.ReadInt(&textureIndex, 1) && ok;
    ok = s.ReadInt(&uvCellIndex, 1) && ok;
    ok = s.ReadInt(&drawAttributes, 1) && ok;  // replaced below
    ok = s.ReadInt(&id, 1) && ok;
    ok = s.ReadU32(&color, 1) && ok;
    ok = s.ReadU32(corners, 4) && ok;
    ok = s.ReadInt(&drawAttributes, 1) && ok;
    ok = s.ReadString(&text1) && ok;
    ok = s.ReadString(&text2) && ok;
    // Old patterns go before ok is tested, so a cell whose fixed fields failed has none left over
    // from an earlier read.
    delete[] patterns;
    patterns = nullptr;
    patternCount = 0;
    int32_t count = 0;
    if (!ok || !ReadCount(s, &count, kPatternBytes)) return false;
    if (count == 0) return true;
    patterns = new ScnePattern[count]();
    patternCount = count;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t pair[2] = {};
        if (!s.ReadU16(pair, 2)) return false;
        // The 16-bit ids widen without sign, so pattern ids read from a stream lie between 0 and
        // 65535.
        patterns[i] = ScnePattern{pair[0], pair[1]};
    }
    return true;
}

bool ScnePartList::Read(ScneStream& s) {
    delete[] m_Parts;
    m_Parts = nullptr;
    m_Count = 0;
    int32_t count = 0;
    if (!ReadCount(s, &count, kPartBytes)) return false;
    if (count == 0) return true;
    // ScnePart has no member initialisers; the parentheses zero the records, so parts left unread
    // by a failure are defined.
    m_Parts = new ScnePart[count]();
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Parts[i].Read(s)) return false;
    }
    return true;
}

// The first part wins when ids repeat. The -1 for an unknown id can go straight to GetPart, which
// answers null.
int32_t ScnePartList::FindById(int32_t id) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Parts[i].id == id) return i;
    }
    return -1;
}

bool ScneCellList::Read(ScneStream& s) {
    delete[] m_Cells;
    m_Cells = nullptr;
    m_Count = 0;
    int32_t count = 0;
    if (!ReadCount(s, &count, kCellBytes)) return false;
    if (count == 0) return true;
    m_Cells = new ScneCell[count];
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Cells[i].Read(s)) return false;
    }
    return true;
}

int32_t ScneCellList::FindById(int32_t id) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Cells[i].id == id) return i;
    }
    return -1;
}

// The stream holds the parts before the cells, the reverse of the member order; if the parts fail,
// the cells are not read.
bool ScneLayer::Read(ScneStream& s) { return parts.Read(s) && cells.Read(s); }

// --- Animations ---------------------------------------------------------------

ScneCurveBase* ScneTrack::Curve(int32_t which) {
    // Maps a curve number to its member. Read walks these numbers in order, so the order of the
    // enum is the order of the curves in the file.
    switch (which) {
        case SCNE_CURVE_X:
            return &x;
        case SCNE_CURVE_Y:
            return &y;
        case SCNE_CURVE_ROTATION:
            return &rotation;
        case SCNE_CURVE_SCALE_X:
            return &scaleX;
        case SCNE_CURVE_SCALE_Y:
            return &scaleY;
        case SCNE_CURVE_COLOR:
            return &color;
        case SCNE_CURVE_HIDE:
            return &hide;
        case SCNE_CURVE_PATTERN:
            return &pattern;
        case SCNE_CURVE_C0:
        case SCNE_CURVE_C1:
        case SCNE_CURVE_C2:
        case SCNE_CURVE_C3:
            // Relies on the corner numbers being consecutive: SCNE_CURVE_C2 - SCNE_CURVE_C0 = 2
            // picks the third corner.
            return &corners[which - SCNE_CURVE_C0];
        case SCNE_CURVE_USER0:
        case SCNE_CURVE_USER1:
        case SCNE_CURVE_USER2:
            return &user[which - SCNE_CURVE_USER0];
        default:
            return nullptr;
    }
}

bool ScneTrack::Read(ScneStream& s) {
    if (!s.ReadInt(&partId, 1)) return false;
    for (int32_t c = 0; c < SCNE_CURVE_COUNT; ++c) {
        // The result needs no null check, because Curve has a case for every number below
        // SCNE_CURVE_COUNT. A new number needs its case there first.
        if (!Curve(c)->Read(s)) return false;
    }
    return true;
}

bool ScneAnimation::Read(ScneStream& s) {
    delete[] m_Tracks;
    m_Tracks = nullptr;
    m_Count = 0;
    int32_t count = 0;
    uint16_t n = 0;
    // The length stands between the count and the tracks, so ReadCount doesn't fit here: the room
    // for the tracks is checked only after the length has been read.
    if (!s.ReadU16(&n, 1) || !s.ReadInt(&m_Length, 1)) return false;
    count = n;
    if (!s.CanHold(count, kTrackBytes)) return false;
    if (count == 0) return true;
    m_Tracks = new ScneTrack[count];
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Tracks[i].Read(s)) return false;
    }
    return true;
}

const ScneTrack* ScneAnimation::FindTrack(int32_t partId) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Tracks[i].partId == partId) return &m_Tracks[i];
    }
    return nullptr;
}

// The result of Read is dropped, so a block that doesn't open gives an empty scene and a damaged
// one a partly filled scene. The stream may end here because the objects hold their own copies.
ScneScene::ScneScene(const void* block, size_t blockSize) {
    ScneStream stream;
    if (stream.Open(block, blockSize)) Read(stream);
}

ScneScene::~ScneScene() { Clear(); }

void ScneScene::Clear() {
    delete[] m_Layers;
    delete[] m_Animations;
    m_Layers = nullptr;
    m_Animations = nullptr;
    m_LayerCount = m_AnimationCount = 0;
}

// Clear runs before the kind is checked, so even a stream of the wrong kind empties the scene. The
// animation list starts right where the last layer ended, which is why any failure in a layer ends
// the whole read.
bool ScneScene::Read(ScneStream& s) {
    Clear();
    if (!s.IsKind("SCNE")) return false;
    int32_t count = 0;
    if (!ReadCount(s, &count, kLayerBytes)) return false;
    if (count > 0) {
        m_Layers = new ScneLayer[count];
        m_LayerCount = count;
        for (int32_t i = 0; i < count; ++i) {
            if (!m_Layers[i].Read(s)) return false;
        }
    }
    if (!ReadCount(s, &count, kAnimationBytes)) return false;
    if (count > 0) {
        m_Animations = new ScneAnimation[count];
        m_AnimationCount = count;
        for (int32_t i = 0; i < count; ++i) {
            if (!m_Animations[i].Read(s)) return false;
        }
    }
    return true;
}

// --- Texture lists ------------------------------------------------------------

ScneTexture::~ScneTexture() {
    delete[] m_Name;
    delete[] m_Cells;
}

void ScneTexture::SetName(const char* name) {
    delete[] m_Name;
    m_Name = CopyText(name);
}

bool ScneTexture::Read(ScneStream& s) {
    delete[] m_Cells;
    m_Cells = nullptr;
    m_Count = 0;
    uint16_t n = 0;
    if (!s.ReadU16(&n, 1) || !s.ReadInt(&m_Id, 1)) return false;
    // The count comes first but its cells follow the name, so this check also counts the bytes of
    // the name; it is an early bound, and the reads below still find a cell list that is too
    // short.
    if (!s.CanHold(n, kUvCellBytes)) return false;
    if (n > 0) {
        m_Cells = new ScneUvCell[n]();
        m_Count = n;
    }
    // An empty name in the stream leaves the current m_Name in place.
    if (!s.ReadString(&m_Name)) return false;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (!s.ReadInt(&m_Cells[i].id, 1) || !s.ReadFloat(m_Cells[i].uv, 4)) return false;
    }
    return true;
}

// The pointer leads into this texture's own cells and is valid until the texture is read again or
// destroyed.
const float* ScneTexture::FindUvById(int32_t id) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Cells[i].id == id) return m_Cells[i].uv;
    }
    return nullptr;
}

ScneTexList::~ScneTexList() { Clear(); }

void ScneTexList::Clear() {
    delete[] m_Textures;
    m_Textures = nullptr;
    m_Count = 0;
}

// If the block doesn't open, Read isn't reached and the list keeps its textures; once it opens,
// the old ones are gone even when reading fails.
bool ScneTexList::Load(const void* block, size_t blockSize) {
    ScneStream stream;
    return stream.Open(block, blockSize) && Read(stream);
}

bool ScneTexList::Read(ScneStream& s) {
    Clear();
    if (!s.IsKind("TEXC")) return false;
    int32_t count = 0;
    if (!ReadCount(s, &count, kTextureBytes)) return false;
    if (count == 0) return true;
    m_Textures = new ScneTexture[count];
    m_Count = count;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Textures[i].Read(s)) return false;
    }
    return true;
}

// The first texture wins when ids repeat. FindById passes the -1 for an unknown id on to
// GetTexture, which turns it into null.
int32_t ScneTexList::IndexOfId(int32_t id) const {
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Textures[i].GetId() == id) return i;
    }
    return -1;
}
