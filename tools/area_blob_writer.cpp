/*
 * Serialises sets of polygon areas into a little-endian blob and builds the key areas of the
 * letter board. The blob is an eight-word header, one offset word per area, the area records and
 * then the optional relocation list. Sizes are added up first, so the zero-filled buffer has its
 * final length before values are stored at fixed offsets. Circles that were not given are derived
 * while writing, first per area and then for the whole set.
 */
#include "tools/area_blob_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/bank_writer.h"
#include "tools/scne_writer.h"

namespace {

// Stores into bytes that must already exist; the buffer is never grown here.
void Put32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void PutFloat(std::vector<uint8_t>* out, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Put32(out, at, bits);
}

// An area without vertices keeps its stored circle, zero by default, since there is no box to
// measure. A 100 x 70 rectangle gets its middle as centre and hypot(50, 35), about 61, as radius.
void Circle(const ToolArea& area, float* x, float* y, float* r) {
    if (area.circleGiven || area.vertices.empty()) {
        *x = area.centreX, *y = area.centreY, *r = area.radius;
        return;
    }
    float minX = area.vertices[0].x, maxX = minX, minY = area.vertices[0].y, maxY = minY;
    for (const ToolAreaVertex& v : area.vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    *x = (minX + maxX) / 2, *y = (minY + maxY) / 2;
    float radius = 0;
    for (const ToolAreaVertex& v : area.vertices) radius = std::max(radius, std::hypot(v.x - *x, v.y - *y));
    *r = radius;
}

}  // namespace

std::vector<uint8_t> ToolWriteAreaBlob(const ToolAreaBlob& blob) {
    const uint32_t count = static_cast<uint32_t>(blob.areas.size());
    size_t size = 4 * (8 + count);
    std::vector<size_t> offsets;
    // A record is eight words plus two per vertex. One rectangle starts at 36 and takes 64 bytes,
    // so the list starts at 100 and the blob is 108 bytes long.
    for (const ToolArea& area : blob.areas) {
        offsets.push_back(size);
        size += 4 * (8 + 2 * area.vertices.size());
    }
    const size_t listOffset = size;
    if (blob.withRelocationList) size += 4 * (1 + count);
    std::vector<uint8_t> out(size, 0);

    float setX = blob.centreX, setY = blob.centreY, setR = blob.radius;
    if (!blob.circleGiven && count != 0) {
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (const ToolArea& area : blob.areas) {
            float x, y, r;
            Circle(area, &x, &y, &r);
            minX = std::min(minX, x - r), maxX = std::max(maxX, x + r);
            minY = std::min(minY, y - r), maxY = std::max(maxY, y + r);
        }
        // The radius reaches a corner of the box around all area circles, so it covers every one
        // of them. Circles of radius 10 at (0, 0) and (100, 0) give centre (50, 0) and radius
        // hypot(60, 10), about 60.8.
        setX = (minX + maxX) / 2, setY = (minY + maxY) / 2;
        setR = std::hypot(maxX - setX, maxY - setY);
    }
    Put32(&out, 4, count);
    PutFloat(&out, 8, setX);
    PutFloat(&out, 12, setY);
    PutFloat(&out, 16, setR);
    Put32(&out, 24, blob.withRelocationList ? static_cast<uint32_t>(listOffset) : 0);
    for (uint32_t i = 0; i < count; ++i) {
        const ToolArea& area = blob.areas[i];
        const size_t at = offsets[i];
        Put32(&out, 4 * (8 + i), static_cast<uint32_t>(at));
        float x, y, r;
        Circle(area, &x, &y, &r);
        Put32(&out, at, static_cast<uint32_t>(area.id));
        Put32(&out, at + 8, static_cast<uint32_t>(area.order));
        Put32(&out, at + 12, static_cast<uint32_t>(area.vertices.size()));
        PutFloat(&out, at + 16, x);
        PutFloat(&out, at + 20, y);
        PutFloat(&out, at + 24, r);
        for (size_t v = 0; v < area.vertices.size(); ++v) {
            PutFloat(&out, at + 32 + 8 * v, area.vertices[v].x);
            PutFloat(&out, at + 36 + 8 * v, area.vertices[v].y);
        }
    }
    if (blob.withRelocationList) {
        Put32(&out, listOffset, count);
        // The entries are the byte positions of the offset words, 32, 36 and so on, not the area
        // offsets stored there.
        for (uint32_t i = 0; i < count; ++i) Put32(&out, listOffset + 4 * (1 + i), 4 * (8 + i));
    }
    return out;
}

int32_t ToolAddAreaBlob(ToolBankWriter* bank, uint32_t list, const ToolAreaBlob& blob) {
    return bank->Add(list, TOOL_DBLK_BANK_TAG, ToolWriteAreaBlob(blob));
}

ToolArea ToolAreaRect(int32_t id, int32_t order, float left, float top, float right, float bottom) {
    ToolArea area;
    area.id = id;
    area.order = order;
    area.vertices = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    return area;
}

void ToolNameEntryKeyRect(int32_t key, bool vga, float* left, float* top, float* right, float* bottom) {
    // Rows of eight 100 x 70 keys, 20 apart, centred; the end key is the
    // last of the fourth row, twice as wide.
    const int32_t row = key / 8, column = key % 8;
    float x0 = 170.0f + 120.0f * column, y0 = 250.0f + 90.0f * row;
    float x1 = x0 + 100.0f, y1 = y0 + 70.0f;
    // One more key and gap: key 30 (row 3, column 6) spans x 890 to 1110, level with the right
    // edge of the eighth column. This must come before the halving, which makes it 445 to 555.
    if (key == 30) x1 += 120.0f;
    if (vga) x0 /= 2, x1 /= 2, y0 = y0 / 2 + 48, y1 = y1 / 2 + 48;
    *left = x0, *top = y0, *right = x1, *bottom = y1;
}

ToolAreaBlob ToolNameEntryKeyAreas(bool vga) {
    ToolAreaBlob blob;
    for (int32_t key = 0; key < 31; ++key) {
        float l, t, r, b;
        ToolNameEntryKeyRect(key, vga, &l, &t, &r, &b);
        blob.areas.push_back(ToolAreaRect(key + 1, 0, l, t, r, b));
    }
    return blob;
}
