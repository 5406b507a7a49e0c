#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xgld_model_data.h"

// The back end's debug-text screen and small model utilities.
//
// Debug text: a store in caller memory of `capacity` characters, each one
// textured quad of four GL_T2F_C4UB_V3F vertices (96 bytes), drawn in one
// call over the frame with the built-in 8x8 font (256 glyphs in a 128x128
// image, glyph c at column c & 15, row c >> 4) or a font texture given at
// initialisation. A full store drops further characters until the next
// draw. Main thread only, with the GL context current.

struct XggldDebugVertex {
    float s, t;
    uint8_t rgba[4];
    float x, y, z;
};
static_assert(sizeof(XggldDebugVertex) == 24);

// 96 n bytes.
uint32_t xggldDebugTextSize(int32_t n);
// Takes the store; character size 16 x 16, colour (192, 192, 192, 255). A
// font pointer names a GL texture (its first word) used as the font; null
// makes the built-in font texture, owned by the back end.
void xggldDebugTextInit(void* store, int32_t capacity, const uint32_t* font);
// Deletes the font texture when the back end made it; the store is dropped.
void xggldDebugTextRelease();
void xggldDebugTextSetCharSize(float width, float height);
// 0xRRGGBBAA.
void xggldDebugTextSetColor(uint32_t rgba);
void xggldDebugPutChar(int32_t column, int32_t row, int32_t c);
// Nothing for a negative row; characters at negative columns are skipped.
void xggldDebugPutString(int32_t column, int32_t row, const char* text);
// Formats into a 256-byte line (longer text is cut) and puts it as
// xggldDebugPutString does; a negative row stores nothing. Returns the
// length of the formatted text as stored (at most 255), or 0 on a format
// error.
int32_t xggldDebugPrintf(int32_t column, int32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Draws the stored characters over the frame and empties the store.
void xggldDebugTextDraw();
// For inspection: the characters stored, the store, the font texture and
// whether the built-in font went up as colour indices through pixel maps
// (1) or was expanded to RGBA here (0).
int32_t xggldDebugTextCount();
const XggldDebugVertex* xggldDebugTextStore();
uint32_t xggldDebugTextFont();
int32_t xggldDebugTextFontIndexed();
// The built-in font image (128 x 128 colour indices: 0 transparent, 1 black
// outline, 2 white glyph).
const uint8_t* xggldDebugFontImage();

// --- Model utilities --------------------------------------------------------------

struct XggldNodeNameEntry {
    int32_t node;
    KoPtr32<const char> name;
};
struct XggldNodeNameTable {
    uint32_t mode;  // 0 unsorted, 1 sorted by name
    uint32_t count;
    KoPtr32<XggldNodeNameEntry> entries;
};
struct XggldKeyEntry {
    int32_t key;
    int32_t value;
};
struct XggldKeyTable {
    uint32_t mode;  // 0 sorted by key, 1 unsorted
    uint32_t count;
    KoPtr32<XggldKeyEntry> entries;
};

// The node index of the name, or -1.
int32_t xggldModelFindNode(const XggldNodeNameTable* table, const char* name);
// The value of the key, or 0.
int32_t xggldFindKey(const XggldKeyTable* table, int32_t key);
// Words 0 to n - 1 := v (nothing for n <= 0); returns v.
uint32_t xggldFillWords(uint32_t* words, int32_t n, uint32_t v);
// Node flag words from a model's palette matrices: a depth-first walk from
// node 0 runs the node culling step (xggldNodeCull, scale 1.0, the option)
// on every node that has a palette slot, with its world matrix rebuilt from
// the palette (the palette matrix itself for flag 0x8).
void xggldModelCullFromPalette(uint32_t* words, const float* palette, const XggldModel* model, uint32_t option);
