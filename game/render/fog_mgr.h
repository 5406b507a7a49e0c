#pragma once

#include <cstdint>

// The fog table: eleven fog records (0 to 10) that the stage environment
// applies to render layers and that the effect runtime's fog command edits.
// Every call checks the record number: one outside 0 to 10 is refused with
// a message (printed once) and gives the neutral value. Main thread only.

constexpr int32_t FOG_RECORD_COUNT = 11;

struct SFogRecord {
    int32_t enabled;                // 0
    float red, green, blue, alpha;  // 0, 0, 0, 1.0
    float nearZ;                    // 1.0
    float farZ;                     // 1000.0
};

namespace CFogMgr {

void Create();  // the defaults; an existing table is kept
void Destroy();
bool Exists();
void Reset();  // every record to the defaults
// Colour (alpha unchanged), near and far of record r.
int32_t Set(int32_t r, float red, float green, float blue, float nearZ, float farZ);
// Record r; null without a table or for a bad number.
SFogRecord* Get(int32_t r);
int32_t Enable(int32_t r);
int32_t Disable(int32_t r);
bool IsEnabled(int32_t r);
// Applies record r to the layer's env: the fog flag, the four fog values
// (far, near, 0, 1) when far differs from near, the colour 0xAARRGGBB; and
// the clear colour to black. 0 and nothing changed for a layer without an
// env, a bad record or without a table.
int32_t ApplyToLayer(int32_t layer, int32_t r);
// The attribute block's fog colour of a record's colour and alpha:
// trunc(x * 255) of each, its low byte, from alpha down to blue.
uint32_t PackColor(float red, float green, float blue, float alpha);

}  // namespace CFogMgr
