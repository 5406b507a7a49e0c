// The built-in debug font: 5x7 glyphs of printable ASCII, drawn for this
// library, placed in 8x8 cells with a black outline.
#include <cstring>

#include "graphics/xgld_debug_text.h"

namespace {

// Rows 0 to 3 in the first word (row 0 in the top byte), rows 4 to 6 in the
// low three bytes of the second; bit 4 of a row is its leftmost pixel.
const uint32_t kGlyphs[95][2] = {
    {0x00000000, 0x000000}, {0x04040404, 0x040004}, {0x0A0A0000, 0x000000}, {0x0A0A1F0A, 0x1F0A0A},
    {0x040F140E, 0x051E04}, {0x18190204, 0x081303}, {0x0C121408, 0x15120D}, {0x04040000, 0x000000},
    {0x02040808, 0x080402}, {0x08040202, 0x020408}, {0x0004150E, 0x150400}, {0x0004041F, 0x040400},
    {0x00000000, 0x040408}, {0x0000001F, 0x000000}, {0x00000000, 0x000404}, {0x00010204, 0x081000},
    {0x0E111315, 0x19110E}, {0x040C0404, 0x04040E}, {0x0E110102, 0x04081F}, {0x1F020402, 0x01110E},
    {0x02060A12, 0x1F0202}, {0x1F101E01, 0x01110E}, {0x0608101E, 0x11110E}, {0x1F010204, 0x080808},
    {0x0E11110E, 0x11110E}, {0x0E11110F, 0x01020C}, {0x00040400, 0x040400}, {0x00040400, 0x040408},
    {0x02040810, 0x080402}, {0x00001F00, 0x1F0000}, {0x08040201, 0x020408}, {0x0E110102, 0x040004},
    {0x0E11010D, 0x15150E}, {0x0E11111F, 0x111111}, {0x1E11111E, 0x11111E}, {0x0E111010, 0x10110E},
    {0x1C121111, 0x11121C}, {0x1F10101E, 0x10101F}, {0x1F10101E, 0x101010}, {0x0E111017, 0x11110F},
    {0x1111111F, 0x111111}, {0x0E040404, 0x04040E}, {0x07020202, 0x02120C}, {0x11121418, 0x141211},
    {0x10101010, 0x10101F}, {0x111B1515, 0x111111}, {0x11111915, 0x131111}, {0x0E111111, 0x11110E},
    {0x1E11111E, 0x101010}, {0x0E111111, 0x15120D}, {0x1E11111E, 0x141211}, {0x0F10100E, 0x01011E},
    {0x1F040404, 0x040404}, {0x11111111, 0x11110E}, {0x11111111, 0x110A04}, {0x11111115, 0x15150A},
    {0x11110A04, 0x0A1111}, {0x11110A04, 0x040404}, {0x1F010204, 0x08101F}, {0x0E080808, 0x08080E},
    {0x00100804, 0x020100}, {0x0E020202, 0x02020E}, {0x040A1100, 0x000000}, {0x00000000, 0x00001F},
    {0x08040000, 0x000000}, {0x00000E01, 0x0F110F}, {0x10101619, 0x11111E}, {0x00000E10, 0x10110E},
    {0x01010D13, 0x11110F}, {0x00000E11, 0x1F100E}, {0x0609081C, 0x080808}, {0x000F1111, 0x0F010E},
    {0x10101619, 0x111111}, {0x04000C04, 0x04040E}, {0x02000602, 0x02120C}, {0x10101214, 0x181412},
    {0x0C040404, 0x04040E}, {0x00001A15, 0x151111}, {0x00001619, 0x111111}, {0x00000E11, 0x11110E},
    {0x00001E11, 0x1E1010}, {0x00000D13, 0x0F0101}, {0x00001619, 0x101010}, {0x00000E10, 0x0E011E},
    {0x08081C08, 0x080906}, {0x00001111, 0x11130D}, {0x00001111, 0x110A04}, {0x00001111, 0x15150A},
    {0x0000110A, 0x040A11}, {0x00001111, 0x0F010E}, {0x00001F02, 0x04081F}, {0x02040408, 0x040402},
    {0x04040404, 0x040404}, {0x08040402, 0x040408}, {0x00000815, 0x020000},
};

// The constructor expands the packed glyph rows into one byte per pixel, in two passes a
// character: first the glyph's own pixels go into a cell-sized grid, then each pixel of the cell
// is classified from that grid. Codes outside 0x20 to 0x7E keep the zeros of the memset, so their
// cells are fully transparent. The loop bounds must match the 95 entries of kGlyphs.
struct FontImage {
    uint8_t pixels[128 * 128];
    FontImage() {
        std::memset(pixels, 0, sizeof pixels);
        for (int c = 0x20; c < 0x7F; ++c) {
            // The low four bits of the code choose the cell column and the next four the cell row:
            // 'A' (0x41) lands at x = 8, y = 32. xggldDebugPutChar computes its texture
            // coordinates by the same split, so the two must change together.
            const int cellX = (c & 15) * 8;
            const int cellY = ((c >> 4) & 15) * 8;
            bool on[8][8] = {};
            for (int row = 0; row < 7; ++row) {
                const uint32_t* g = kGlyphs[c - 0x20];
                // Row 1 is taken from the first word with a shift of 16, row 5 from the second
                // with a shift of 8.
                const uint32_t bits = row < 4 ? (g[0] >> (24 - 8 * row)) & 0xFF : (g[1] >> (16 - 8 * (row - 4))) & 0xFF;
                // The glyph starts one pixel in from the left, which leaves cell column 0 free for
                // the outline. With five columns the outline ends at column 6, so column 7 stays
                // empty and separates neighbouring characters.
                for (int col = 0; col < 5; ++col) on[row][col + 1] = (bits >> (4 - col)) & 1;
            }
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    uint8_t value = 0;
                    if (on[y][x]) {
                        value = 2;
                    } else {
                        // An unlit pixel with a lit neighbour among the eight around it becomes
                        // outline. The break leaves the inner loop alone; the value test in the
                        // outer condition ends the search.
                        for (int dy = -1; dy <= 1 && value == 0; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx) {
                                const int ny = y + dy, nx = x + dx;
                                // Neighbours are looked up inside the cell, so the outline does
                                // not spill into the next character. Glyph row 0 touches the
                                // cell's top edge and therefore has no outline above it.
                                if (ny >= 0 && ny < 8 && nx >= 0 && nx < 8 && on[ny][nx]) {
                                    value = 1;
                                    break;
                                }
                            }
                        }
                    }
                    pixels[(cellY + y) * 128 + cellX + x] = value;
                }
            }
        }
    }
};

}  // namespace

const uint8_t* xggldDebugFontImage() {
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and is not freed by the caller.
    static const FontImage s_Image;
    return s_Image.pixels;
}
