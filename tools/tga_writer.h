#pragma once

#include <cstdint>
#include <string>
#include <vector>

// TGA images as the operator test mode reads them: true colour, type 2
// (uncompressed) or type 10 (run-length), 24 or 32 bits a pixel, rows in
// file order, each pixel stored blue, green, red (and alpha).

struct ToolTgaImage {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 32;  // 24 or 32
    // width x height pixels, each red, green, blue (and alpha with 32 bits).
    std::vector<uint8_t> pixels;
    bool runLength = false;
};

// The file bytes. Run-length data packs runs of equal pixels (up to 128) as
// repeat packets and the rest as raw packets.
std::vector<uint8_t> ToolTgaBytes(const ToolTgaImage& image);
// Run-length bytes of hand-made packets: each packet is its header byte and
// the pixels it carries (red, green, blue order as in `pixels`); for broken
// files (too many pixels, short data).
std::vector<uint8_t> ToolTgaRunLengthBytes(uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                                           const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& packets);
// Writes bytes to path, making missing folders; false with a message.
bool ToolWriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A bitmap-font pair: a 32-bit TGA of 16 x 8 glyph cells for the codes 32 to
// 159 and its ".abc" metrics (a 28-byte header and one 24-byte record a
// code: texture rectangle left, top, right, bottom as floats, then a, b, c
// and a reserved 16-bit word). Glyphs are DejaVu Sans Mono Bold letters
// rendered with FreeType, white with their coverage as alpha, so the test
// program's pages read as text; codes 127 to 159 have no letter and stay
// blank, as does every code when the font is missing (said once).
struct ToolAbcGlyph {
    float left = 0, top = 0, right = 0, bottom = 0;
    int16_t a = 0, b = 0, c = 0;
};
std::vector<uint8_t> ToolAbcBytes(const std::vector<ToolAbcGlyph>& glyphs);
// The sample font: a texture of cellWidth x cellHeight pixel cells (run-length
// coded); every glyph's metrics a = 0, b = c = 1, so a quad is one cell wide.
// The letters are sized so that the monospaced advance fits the cell and the
// line (ascent and descent) its height, centred in the cell.
ToolTgaImage ToolSampleFontImage(int cellWidth, int cellHeight);
std::vector<ToolAbcGlyph> ToolSampleFontGlyphs();
// The sample font's coverage (0-255) of code's glyph at pixel (x, y) of its
// cell; 0 outside the cell.
uint8_t ToolSampleFontCoverage(int code, int x, int y, int cellWidth, int cellHeight);

// The test program's other pictures in the sample tree: a 256 x 64 logo
// (24 bits, run-length: a blue-to-white band with a dark frame) and a 32 x 32
// gun cursor (32 bits, uncompressed: a white ring with a red centre dot on a
// clear ground).
ToolTgaImage ToolSampleLogoImage();
ToolTgaImage ToolSampleCursorImage();
