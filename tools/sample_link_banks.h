#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ToolBankWriter;
struct ToolScneLayer;

// The link screens' sample banks. Text is made of the built-in debug font's
// 5x7 glyphs: each lit run of a glyph row is one flat quad (a part with its
// own cell), so the art needs no texture of its own.

// Bank 313 "neterror": scenes 0 to 15 (0 a full-screen dark background,
// 1 to 10 the digits 0 to 9, 11 the error caption, 12 the sorry screen,
// 13 to 15 the sorry captions), image 16 and texture list 17. The 4:3
// variant (vga) is laid out for 640x480, the other for 1280x768.
bool ToolSampleBank313(ToolBankWriter* bank, bool textures, bool vga);
// Bank 96 "alphabet_spr": scene 0 with one animation per character of
// "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-" (the glyph drawn from the
// scene's origin), image 1 and texture list 2. Glyph pixels are 3 screen
// pixels wide, 1.6 in the 4:3 variant.
bool ToolSampleBank96(ToolBankWriter* bank, bool textures, bool vga);

// Glyph pixel size of bank 96's variant.
float ToolDebugGlyphPixel(bool vga);
// The lit pixels (column, row; 5 x 7) of a character in the built-in font.
std::vector<std::pair<int32_t, int32_t>> ToolFontPixels(char c);
// Adds text as glyph-run parts to a layer: pixel (col, row) of character k
// covers x + (6k + col) px, y + row px, size px; parts are chained as
// siblings after the layer's last part. Returns the index of the first part
// added (-1 for none).
int32_t ToolAddTextParts(ToolScneLayer* layer, const std::string& text, float x, float y, float px, uint32_t color);
