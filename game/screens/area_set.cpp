/*
 * Finds which polygon area of a set holds a 2D point, reading the set in place from a binary blob.
 * BlobRelocate has to come first: it checks the blob and turns its offsets into addresses, which
 * the lookup and the debug drawing then follow without further checks. A lookup narrows down by
 * the set's circle, then each area's circle, then an edge-crossing count, and the highest order
 * wins. CBlobData ties these together by keeping the blob's pointer only if relocation accepted
 * it.
 */
#include "game/screens/area_set.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"
#include "game/render/render_layer_mgr.h"
#include "game/util/game_math.h"
#include "graphics/xg_debug_shapes.h"
#include "graphics/xg_env.h"

namespace {

constexpr uint32_t kWordCount = 1;
constexpr uint32_t kWordCentre = 2;
constexpr uint32_t kWordRadius = 4;
constexpr uint32_t kWordList = 6;

constexpr uint32_t kAreaId = 0;
constexpr uint32_t kAreaOrder = 2;
constexpr uint32_t kAreaVertexCount = 3;
constexpr uint32_t kAreaCentre = 4;
constexpr uint32_t kAreaRadius = 6;

uint32_t Word(const void* base, uint32_t index) {
    return KoChunkLoad32(static_cast<const uint8_t*>(base) + 4 * static_cast<size_t>(index));
}
float Float(const void* base, uint32_t index) {
    const uint32_t bits = Word(base, index);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
SAreaPoint Point(const void* base, uint32_t index) { return {Float(base, index), Float(base, index + 1)}; }

// The area record that header word 8 + i names in a relocated blob.
const uint8_t* Area(const void* set, uint32_t i) {
    KoPtr32<const uint8_t> address;
    address.word = Word(set, AREA_BLOB_HEADER_WORDS + i);
    return address.Get();
}

// One message; the answer of BlobRelocate for a refused blob.
int Refuse(const char* why, uint64_t value) {
    KoPrintError("area blob refused: %s (%llu)\n", why, static_cast<unsigned long long>(value));
    return -1;
}

// The words the lookup reads as values must not be relocated; the area words
// must be. marks: one byte per word of the blob, set for listed words.
// areaOffsets: where each area record starts, in bytes from the blob.
// 0 when sound, else -1 with the message.
int CheckAreas(const uint8_t* blob, uint32_t size, uint32_t count, const std::vector<uint64_t>& areaOffsets,
               const std::vector<uint8_t>& marks) {
    // Relocation adds an address to each listed word, so a listed count, radius or vertex would be
    // corrupted by it.
    auto anyMarked = [&](uint64_t firstWord, uint64_t words) {
        for (uint64_t w = firstWord; w < firstWord + words; ++w)
            if (marks[w]) return true;
        return false;
    };
    if (anyMarked(1, kWordList)) return Refuse("a header value word is listed", 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = areaOffsets[i];
        if (offset % 4 != 0 || offset + 4ull * AREA_RECORD_HEADER_WORDS > size)
            return Refuse("an area lies outside the blob", offset);
        const uint32_t vertices = KoChunkLoad32(blob + offset + 4 * kAreaVertexCount);
        // Computed in 64 bits, so a huge vertex count cannot wrap round and pass the size test.
        const uint64_t words = AREA_RECORD_HEADER_WORDS + 2ull * vertices;
        if (offset + 4 * words > size) return Refuse("an area's vertices run past the blob", vertices);
        if (anyMarked(offset / 4, words)) return Refuse("a word of an area record is listed", offset);
    }
    return 0;
}

}  // namespace

SAreaPoint Vec2Add(SAreaPoint a, SAreaPoint b) { return {a.x + b.x, a.y + b.y}; }
SAreaPoint Vec2Sub(SAreaPoint a, SAreaPoint b) { return {a.x - b.x, a.y - b.y}; }
float Vec2Dot(SAreaPoint a, SAreaPoint b) { return a.x * b.x + a.y * b.y; }
float Vec2Cross(SAreaPoint a, SAreaPoint b) { return a.x * b.y - a.y * b.x; }
float Distance2D(SAreaPoint a, SAreaPoint b) {
    const SAreaPoint d = Vec2Sub(a, b);
    return std::sqrt(Vec2Dot(d, d));
}

// Each segment's ends must lie strictly on opposite sides of the other, so touching or collinear
// segments do not cross. For (0,0)-(4,0) and (2,-1)-(2,1) the cross products are -4 and 4, then 4
// and -4; both products are -16, so they cross.
bool SegmentsCross(SAreaPoint a, SAreaPoint b, SAreaPoint c, SAreaPoint d) {
    const SAreaPoint ab = Vec2Sub(b, a);
    const SAreaPoint cd = Vec2Sub(d, c);
    return Vec2Cross(ab, Vec2Sub(c, a)) * Vec2Cross(ab, Vec2Sub(d, a)) < 0.0f &&
           Vec2Cross(cd, Vec2Sub(a, c)) * Vec2Cross(cd, Vec2Sub(b, c)) < 0.0f;
}

bool Segment2D::Crosses(const Segment2D& other) const {
    return SegmentsCross({x0, y0}, {x1, y1}, {other.x0, other.y0}, {other.x1, other.y1});
}

// Returns 1 when it relocated the blob, 0 when that was done before and -1 when refused. All
// checks come before the first write, so a refused blob is left unchanged.
int BlobRelocate(void* blob, uint32_t size) {
    if (blob == nullptr) return Refuse("no blob", 0);
    uint8_t* bytes = static_cast<uint8_t*>(blob);
    if (size < 4 * AREA_BLOB_HEADER_WORDS) return Refuse("shorter than its header", size);
    const uint32_t count = Word(blob, kWordCount);
    // This bound also limits the vector of area offsets allocated below to what the blob can hold.
    if (4ull * (AREA_BLOB_HEADER_WORDS + static_cast<uint64_t>(count)) > size)
        return Refuse("the area offsets run past the blob", count);
    const uint32_t listOffset = Word(blob, kWordList);
    std::vector<uint8_t> marks(size / 4, 0);
    std::vector<uint64_t> areaOffsets(count);

    if (listOffset == 0) {
        // Relocated before: the area words must hold addresses inside it.
        const uint64_t base = KoPtr32Word(blob);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t address = Word(blob, AREA_BLOB_HEADER_WORDS + i);
            // The comparison with base comes first because the unsigned subtraction would wrap for
            // a lower address.
            if (address < base || address - base >= size) return Refuse("an area word is no address", address);
            areaOffsets[i] = address - base;
        }
        return CheckAreas(bytes, size, count, areaOffsets, marks);
    }

    if (listOffset % 4 != 0 || static_cast<uint64_t>(listOffset) + 4 > size)
        return Refuse("the relocation list lies outside the blob", listOffset);
    const uint32_t entries = Word(blob, listOffset / 4);
    const uint64_t listEnd = static_cast<uint64_t>(listOffset) + 4 + 4ull * entries;
    if (listEnd > size) return Refuse("the relocation list runs past the blob", entries);
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t at = Word(blob, listOffset / 4 + 1 + e);
        if (at % 4 != 0 || static_cast<uint64_t>(at) + 4 > size)
            return Refuse("a listed word lies outside the blob", at);
        // The list is read again while words are being relocated, so no entry may change the list
        // itself.
        if (at >= listOffset && at < listEnd) return Refuse("a listed word lies in the list", at);
        // A word listed twice would have the base added twice.
        if (marks[at / 4]) return Refuse("a word is listed twice", at);
        if (Word(blob, at / 4) >= size) return Refuse("a listed word points outside the blob", at);
        marks[at / 4] = 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!marks[AREA_BLOB_HEADER_WORDS + i]) return Refuse("an area offset is not listed", i);
        areaOffsets[i] = Word(blob, AREA_BLOB_HEADER_WORDS + i);
    }
    if (CheckAreas(bytes, size, count, areaOffsets, marks) != 0) return -1;

    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t at = Word(blob, listOffset / 4 + 1 + e);
        KoPtr32Relocate(bytes + at, blob);
    }
    // A zero list offset marks the blob as relocated, so a second call takes the branch above
    // instead of adding the base again.
    KoChunkStore32(bytes + 4 * kWordList, 0);
    return 1;
}

namespace {

// Counts the edges crossed on the way from p to a point one unit beyond the circle's right side;
// an odd count means inside. The edge index wraps, so the last vertex joins the first. Writing the
// radius test as a negated <= also rejects NaN.
bool AreaContains(const uint8_t* area, SAreaPoint p) {
    const SAreaPoint centre = Point(area, kAreaCentre);
    const float radius = Float(area, kAreaRadius);
    if (!(Distance2D(p, centre) <= radius)) return false;
    const SAreaPoint outside{centre.x + radius + 1.0f, centre.y};
    const uint32_t m = Word(area, kAreaVertexCount);
    uint32_t crossings = 0;
    for (uint32_t i = 0; i < m; ++i) {
        const SAreaPoint a = Point(area, AREA_RECORD_HEADER_WORDS + 2 * i);
        const SAreaPoint b = Point(area, AREA_RECORD_HEADER_WORDS + 2 * ((i + 1) % m));
        if (SegmentsCross(p, outside, a, b)) ++crossings;
    }
    return crossings % 2 == 1;
}

}  // namespace

int AreaSetFind(const void* set, SAreaPoint point, int32_t* id) {
    if (set == nullptr) return 0;
    const uint32_t count = Word(set, kWordCount);
    if (count == 0 || !(Distance2D(point, Point(set, kWordCentre)) <= Float(set, kWordRadius))) return 0;
    const uint8_t* best = nullptr;
    int32_t bestOrder = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* area = Area(set, i);
        const int32_t order = static_cast<int32_t>(Word(area, kAreaOrder));
        // An area that cannot beat the best order is skipped before the costlier polygon test. On
        // equal orders the earlier area wins, and testing best for null lets a first match with a
        // negative order count.
        if (best != nullptr && order <= bestOrder) continue;
        if (!AreaContains(area, point)) continue;
        best = area;
        bestOrder = order;
    }
    if (best == nullptr) return 0;
    // The id is written only on a hit; on a 0 answer the caller's value is untouched.
    if (id) *id = static_cast<int32_t>(Word(best, kAreaId));
    return 1;
}

int AreaSetFindXY(const void* set, float x, float y, int32_t* id) { return AreaSetFind(set, {x, y}, id); }

void AreaSetDebugDraw(const void* set) {
    if (set == nullptr) return;
    XgEnv* env = CRenderLayerMgr::Select(4);
    if (env == nullptr || env->camera == nullptr) return;
    const uint32_t count = Word(set, kWordCount);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* area = Area(set, i);
        const uint32_t m = Word(area, kAreaVertexCount);
        for (uint32_t v = 0; v < m; ++v) {
            const SAreaPoint a = Point(area, AREA_RECORD_HEADER_WORDS + 2 * v);
            const SAreaPoint b = Point(area, AREA_RECORD_HEADER_WORDS + 2 * ((v + 1) % m));
            xgVec3 from, to, direction;
            // Vertices are taken as screen positions. Only the ray's first output is used for the
            // line; direction is overwritten and ignored.
            ScreenPointToRay(&from, &direction, a.x, a.y, env->camera);
            ScreenPointToRay(&to, &direction, b.x, b.y, env->camera);
            xgDrawLine(&from, &to, 0);
        }
    }
}

CAreaFinder::~CAreaFinder() = default;
int CAreaFinder::Find(const float*, int32_t*) { return 0; }
void CAreaFinder::DebugDraw() {}

int CBlobData::Attach(void* blob, uint32_t size) {
    const int relocated = BlobRelocate(blob, size);
    // Keeps the caller's pointer, not a copy. The blob now holds absolute addresses, so it has to
    // stay where it is while attached. The answer is 0 both for a refused blob and for one
    // relocated before; in the latter case Find still works.
    m_Blob = relocated < 0 ? nullptr : blob;
    return relocated > 0 ? 1 : 0;
}

int CBlobData::Find(const float point[2], int32_t* id) {
    if (m_Blob == nullptr) return 0;
    return AreaSetFind(m_Blob, {point[0], point[1]}, id);
}

void CBlobData::DebugDraw() { AreaSetDebugDraw(m_Blob); }
