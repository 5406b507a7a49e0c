#pragma once

#include <cstdint>

// The letter board's key areas: 2D polygons in screen pixels inside an area
// blob of the name entry bank, found by a bounding-circle test, then a
// crossing-parity test with strict segment crossings; where areas overlap the
// higher order value wins, among equal ones the earlier area.
//
// Area blob (32-bit little-endian words, floats IEEE single, offsets in bytes
// from the blob's start):
//   header: 0 unused, 1 area count n, 2-3 set centre x y, 4 set radius,
//           5 unused, 6 relocation list offset (0 once relocated or without
//           list), 7 unused, 8.. the n area offsets;
//   relocation list: a word k, then k offsets of words that hold offsets;
//   area: 0 id, 1 unused, 2 order (signed), 3 vertex count m, 4-5 centre,
//         6 radius, 7 unused, 8.. m vertices (x, y).

struct SAreaPoint {
    float x, y;
};

SAreaPoint Vec2Add(SAreaPoint a, SAreaPoint b);
SAreaPoint Vec2Sub(SAreaPoint a, SAreaPoint b);
float Vec2Dot(SAreaPoint a, SAreaPoint b);
float Vec2Cross(SAreaPoint a, SAreaPoint b);  // a.x b.y - a.y b.x
float Distance2D(SAreaPoint a, SAreaPoint b);
// True when C and D lie strictly on opposite sides of line AB and A and B
// strictly on opposite sides of line CD: touching, end points on the other
// line and collinear overlap do not count.
bool SegmentsCross(SAreaPoint a, SAreaPoint b, SAreaPoint c, SAreaPoint d);

struct Segment2D {
    float x0, y0, x1, y1;
    bool Crosses(const Segment2D& other) const;
};

constexpr uint32_t AREA_BLOB_HEADER_WORDS = 8;
constexpr uint32_t AREA_RECORD_HEADER_WORDS = 8;

// Checks a blob of size bytes and relocates its listed words in place (each
// gets the blob's address added, through the 32-bit pointer accessor; the
// blob lies in the low region). Before any word changes the whole blob is
// checked: the header, the list and every area record fit the size; every
// listed word lies inside the blob, is listed once, holds an offset inside
// the blob and is none of the words the lookup reads as a value; every area
// offset word is listed. A blob without a list must already be relocated:
// its area words hold addresses inside it.
// 1 relocated, 0 already relocated (nothing changed), -1 refused with one
// message (nothing changed).
int BlobRelocate(void* blob, uint32_t size);

// Lookups over a relocated blob (BlobRelocate answered 0 or 1). 1 and the id
// of the area that contains the point, else 0.
int AreaSetFind(const void* set, SAreaPoint point, int32_t* id);
int AreaSetFindXY(const void* set, float x, float y, int32_t* id);
// Queues every area outline as lines on render layer 4, each vertex carried
// onto the near plane of the layer's camera. Nothing without that layer.
void AreaSetDebugDraw(const void* set);

class CAreaFinder {
public:
    virtual ~CAreaFinder();
    // 1 and the id of the area containing the point; the base finds nothing.
    virtual int Find(const float point[2], int32_t* id);
    virtual void DebugDraw();
};

// Wraps a blob that stays owned by its bank.
class CBlobData : public CAreaFinder {
public:
    // Stores the blob and relocates it in place: 1 when a relocation took
    // place, 0 when it was relocated before. A blob that BlobRelocate refuses
    // (or null) leaves the finder empty (it finds nothing) and answers 0.
    int Attach(void* blob, uint32_t size);
    int Find(const float point[2], int32_t* id) override;
    void DebugDraw() override;
    const void* GetBlob() const { return m_Blob; }

private:
    void* m_Blob = nullptr;
};
