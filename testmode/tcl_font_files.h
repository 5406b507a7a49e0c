#pragma once

#include <cstdint>

// The files of the test program's GL renderer: TGA textures (true colour,
// uncompressed or run-length, 24 or 32 bits) and the bitmap font's glyph
// metrics (".abc"). Failures print the reason to standard output.

// A texture as loaded: pixels red, green, blue (and alpha), rows in file
// order. `name` and `format` are the GL texture's once uploaded.
struct TCL_TEXTURE {
    uint8_t* pixels = nullptr;  // malloc'd; TgaFree releases it
    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t name = 0;
    uint32_t format = 0;
};

// Reads the file into texture (its pixels, depth and size); false, with the
// reason printed and nothing left allocated, on any failure.
bool TgaLoad(const char* path, TCL_TEXTURE* texture);
void TgaFree(TCL_TEXTURE* texture);

// One glyph's metrics: texture rectangle and the a, b, c spacing values.
struct TCL_GLYPH {
    float left;
    float top;
    float right;
    float bottom;
    int16_t a;
    int16_t b;
    int16_t c;
    int16_t reserved;
};
static_assert(sizeof(TCL_GLYPH) == 24, "glyph record");

constexpr int32_t kTclGlyphFirst = 32;
constexpr int32_t kTclGlyphCount = 128;  // codes 32 to 159

// Clears the table and fills it from the file's records (after its 28-byte
// header), at most 128. False, printing "Can't Open .abc file!", when the
// file cannot be opened (the table is left as it was).
bool TclLoadGlyphMetrics(const char* path, TCL_GLYPH table[kTclGlyphCount]);
