/*
 * Builds the bytes of small sample assets in memory and writes byte arrays to disk. Pictures are
 * held as red-green-blue(-alpha) pixels and turned into TGA data, either plain or run-length
 * packed, by one header writer and one pixel writer. The sample font comes in two halves that must
 * agree: a picture of 16 x 8 letter cells and a glyph table that points into the same grid. Its
 * letters are rendered once per cell size and kept in a cache behind a lock.
 */
#include "tools/tga_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "tools/text_raster.h"

namespace {

// Always 18 bytes: twelve fixed ones, then width and height with the low byte first (256 becomes
// 00 01), the pixel depth and the descriptor.
void PutHeader(std::vector<uint8_t>& out, uint8_t type, uint16_t width, uint16_t height, uint8_t bits) {
    const uint8_t header[12] = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), header, header + 12);
    out.push_back(static_cast<uint8_t>(width & 0xFF));
    out.push_back(static_cast<uint8_t>(width >> 8));
    out.push_back(static_cast<uint8_t>(height & 0xFF));
    out.push_back(static_cast<uint8_t>(height >> 8));
    out.push_back(bits);
    out.push_back(bits == 32 ? 8 : 0);  // descriptor: alpha bits, read as ignored
}

// One pixel from red-green-blue order to the file's blue-green-red.
void PutPixel(std::vector<uint8_t>& out, const uint8_t* rgb, int bytes) {
    out.push_back(rgb[2]);
    out.push_back(rgb[1]);
    out.push_back(rgb[0]);
    if (bytes == 4) out.push_back(rgb[3]);
}

}  // namespace

// Type 2 is plain true colour, type 10 its run-length form. When the pixel array is shorter than
// width x height needs, the result is the bare header.
std::vector<uint8_t> ToolTgaBytes(const ToolTgaImage& image) {
    std::vector<uint8_t> out;
    PutHeader(out, image.runLength ? 10 : 2, image.width, image.height, image.bitsPerPixel);
    const int bytes = image.bitsPerPixel / 8;
    const size_t count = static_cast<size_t>(image.width) * image.height;
    if (image.pixels.size() < count * bytes) return out;
    const uint8_t* p = image.pixels.data();
    if (!image.runLength) {
        for (size_t i = 0; i < count; ++i) PutPixel(out, p + i * bytes, bytes);
        return out;
    }
    // Pixels A A A B C C become 82 A, 00 B, 81 C: a run of three, one literal pixel, a run of two.
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && std::memcmp(p + i * bytes, p + (i + run) * bytes, bytes) == 0) ++run;
        if (run > 1) {
            // The high bit marks a run and the low seven bits hold the length less one, hence the
            // limit of 128 pixels a packet.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixel(out, p + i * bytes, bytes);
            i += run;
            continue;
        }
        size_t raw = 1;
        // A literal packet stops before a pixel that equals its successor, so that pixel can open
        // a run. The last pixel has no successor and is taken without comparing past the end.
        while (i + raw < count && raw < 128 &&
               (i + raw + 1 >= count || std::memcmp(p + (i + raw) * bytes, p + (i + raw + 1) * bytes, bytes) != 0)) {
            ++raw;
        }
        out.push_back(static_cast<uint8_t>(raw - 1));
        for (size_t k = 0; k < raw; ++k) PutPixel(out, p + (i + k) * bytes, bytes);
        i += raw;
    }
    return out;
}

// Writes the packets as the caller laid them out: packet headers are not checked against the
// pixels given or the picture's size. bitsPerPixel has to be 24 or 32, as PutPixel reads three or
// four bytes.
std::vector<uint8_t> ToolTgaRunLengthBytes(uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                                           const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& packets) {
    std::vector<uint8_t> out;
    PutHeader(out, 10, width, height, bitsPerPixel);
    const int bytes = bitsPerPixel / 8;
    for (const auto& [header, pixels] : packets) {
        out.push_back(header);
        // An incomplete pixel at the end of a packet is left out.
        for (size_t k = 0; k + bytes <= pixels.size(); k += bytes) PutPixel(out, pixels.data() + k, bytes);
    }
    return out;
}

bool ToolWriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // The error code is ignored here, since a folder that could not be made shows up when the file
    // fails to open.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this one
    // test covers both.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

namespace {

// Stores the bit pattern low byte first whatever the host's byte order: 1.0f is 0x3F800000 and
// comes out as 00 00 80 3F.
void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutShort(std::vector<uint8_t>& out, int16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    // Shifting the unsigned value keeps the sign out of it: -2 gives FE FF.
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF));
}

}  // namespace

// The layout is a 28-byte head and 24 bytes a glyph (four floats, four shorts), so 128 glyphs make
// 28 + 128 * 24 = 3100 bytes. The order of the fields is the file format.
std::vector<uint8_t> ToolAbcBytes(const std::vector<ToolAbcGlyph>& glyphs) {
    std::vector<uint8_t> out(28, 0);
    // Copies the 15 letters without their terminator; the zeros already in the buffer end the
    // text.
    std::memcpy(out.data(), "ABC sample font", 15);
    for (const ToolAbcGlyph& g : glyphs) {
        PutFloat(out, g.left);
        PutFloat(out, g.top);
        PutFloat(out, g.right);
        PutFloat(out, g.bottom);
        PutShort(out, g.a);
        PutShort(out, g.b);
        PutShort(out, g.c);
        PutShort(out, 0);
    }
    return out;
}

// Returns the alpha of one pixel of a letter's cell, 0 for anything outside the cell or the
// printable ASCII range. The first call for a new cell size renders all 94 letters; further calls
// at that size just look up.
uint8_t ToolSampleFontCoverage(int code, int x, int y, int cellWidth, int cellHeight) {
    if (code <= 32 || code >= 127 || cellWidth <= 0 || cellHeight <= 0) return 0;  // blanks
    if (x < 0 || y < 0 || x >= cellWidth || y >= cellHeight) return 0;
    // The rendered cells of the last size asked for: a font is made once a
    // tool run, so rendering again per pixel would only cost time.
    struct Cache {
        std::mutex lock;
        int width = 0, height = 0;
        std::vector<std::vector<uint8_t>> cells;
    };
    static Cache cache;
    // Held while ToolRenderTextLine takes the font lock, so the order is this lock first, then the
    // font lock. Taking them the other way round elsewhere could deadlock.
    std::lock_guard<std::mutex> hold(cache.lock);
    // A single size is kept, so switching between two sizes would render everything anew at each
    // switch.
    if (cache.width != cellWidth || cache.height != cellHeight) {
        cache.width = cellWidth;
        cache.height = cellHeight;
        cache.cells.assign(127 - 33, std::vector<uint8_t>(static_cast<size_t>(cellWidth) * cellHeight, 0));
        // The largest line at which every letter's ink fits the cell with a
        // clear column each side, so neighbours never touch and filtering
        // never reaches the next cell; each letter's ink is centred.
        struct Ink {
            ToolTextImage image;
            int left = 0, right = -1;
        };
        std::vector<Ink> inks(127 - 33);
        for (int lineHeight = cellHeight - 2; lineHeight >= 4; --lineHeight) {
            int widest = 0;
            for (int c = 33; c < 127; ++c) {
                Ink& ink = inks[static_cast<size_t>(c - 33)];
                ink.image =
                    ToolRenderTextLine(std::string(1, static_cast<char>(c)), lineHeight, ToolFontFace::MonoBold);
                // Starts as an empty range (left at the width, right at -1), which a blank picture
                // leaves untouched. Without a font every range stays empty, the widest ink is 0
                // and the search ends at its first size.
                ink.left = ink.image.width;
                ink.right = -1;
                for (int y = 0; y < ink.image.height; ++y) {
                    for (int x = 0; x < ink.image.width; ++x) {
                        if (ink.image.coverage[static_cast<size_t>(y * ink.image.width + x)] == 0) continue;
                        ink.left = std::min(ink.left, x);
                        ink.right = std::max(ink.right, x);
                    }
                }
                widest = std::max(widest, ink.right - ink.left + 1);
            }
            if (widest <= cellWidth - 2) break;
        }
        for (int c = 33; c < 127; ++c) {
            const Ink& ink = inks[static_cast<size_t>(c - 33)];
            if (ink.right < ink.left) continue;  // no font: blank
            const ToolTextImage& glyph = ink.image;
            // With a 16 pixel cell and ink in columns 2 to 9, left is (16 - 8) / 2 - 2 = 2, and
            // the ink lands in columns 4 to 11.
            const int left = (cellWidth - (ink.right - ink.left + 1)) / 2 - ink.left;
            // All letters were rendered at the same line height, so they share this offset and
            // their baselines stay level.
            const int top = (cellHeight - glyph.height) / 2;
            std::vector<uint8_t>& cell = cache.cells[static_cast<size_t>(c - 33)];
            for (int gy = 0; gy < glyph.height; ++gy) {
                for (int gx = 0; gx < glyph.width; ++gx) {
                    const int cx = left + gx, cy = top + gy;
                    if (cx < 0 || cy < 0 || cx >= cellWidth || cy >= cellHeight) continue;
                    cell[static_cast<size_t>(cy * cellWidth + cx)] =
                        glyph.coverage[static_cast<size_t>(gy * glyph.width + gx)];
                }
            }
        }
    }
    return cache.cells[static_cast<size_t>(code - 33)][static_cast<size_t>(y * cellWidth + x)];
}

// Holds codes 32 to 159, 16 to a row. Both sides must fit 16 bits, so a cell may be at most 4095
// wide and 8191 high.
ToolTgaImage ToolSampleFontImage(int cellWidth, int cellHeight) {
    ToolTgaImage image;
    image.width = static_cast<uint16_t>(cellWidth * 16);
    image.height = static_cast<uint16_t>(cellHeight * 8);
    image.bitsPerPixel = 32;
    // White everywhere, the glyph in the alpha: filtered edges fade instead
    // of darkening.
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
    for (int code = 32; code < 160; ++code) {
        // 'A' is code 65, 33 places after the first, so it sits in column 1 of row 2.
        const int cx = (code - 32) % 16 * cellWidth, cy = (code - 32) / 16 * cellHeight;
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                const uint8_t coverage = ToolSampleFontCoverage(code, x, y, cellWidth, cellHeight);
                if (coverage == 0) continue;
                image.pixels[(static_cast<size_t>(cy + y) * image.width + cx + x) * 4 + 3] = coverage;
            }
        }
    }
    image.runLength = true;
    return image;
}

// Uses the grid of ToolSampleFontImage as fractions of the picture, so it holds for any cell size;
// a change to columns, rows or first code has to be made in both. 'A' is entry 33, from (0.0625,
// 0.25) to (0.125, 0.375).
std::vector<ToolAbcGlyph> ToolSampleFontGlyphs() {
    std::vector<ToolAbcGlyph> glyphs;
    for (int code = 32; code < 160; ++code) {
        ToolAbcGlyph g;
        const int column = (code - 32) % 16, row = (code - 32) / 16;
        g.left = column / 16.0f;
        g.right = (column + 1) / 16.0f;
        g.top = row / 8.0f;
        g.bottom = (row + 1) / 8.0f;
        g.a = 0;
        g.b = 1;
        g.c = 1;
        glyphs.push_back(g);
    }
    return glyphs;
}

ToolTgaImage ToolSampleLogoImage() {
    ToolTgaImage image;
    image.width = 256;
    image.height = 64;
    image.bitsPerPixel = 24;
    image.runLength = true;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool frame = x < 2 || y < 2 || x >= image.width - 2 || y >= image.height - 2;
            // With 64 rows the level stays within a byte, 63 * 4 = 252 at most; a taller picture
            // would wrap around.
            const uint8_t level = static_cast<uint8_t>(y * 4);
            if (frame) {
                image.pixels.insert(image.pixels.end(), {32, 32, 32});
            } else {
                image.pixels.insert(image.pixels.end(), {level, level, 255});
            }
        }
    }
    return image;
}

// Draws a red dot of radius 3 inside a white ring from radius 12 to 15, with everything else
// clear.
ToolTgaImage ToolSampleCursorImage() {
    ToolTgaImage image;
    image.width = 32;
    image.height = 32;
    image.bitsPerPixel = 32;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The centre of 32 pixels lies between 15 and 16, and doubling keeps the offsets
            // whole.
            const int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the offset from the centre
            const int d2 = dx * dx + dy * dy;
            // Squared doubled distances are four times the real ones, hence the factor 4 on each
            // radius. Pixel (2, 15) has offsets -27 and -1, so 730, which lies between 576 and 900
            // and falls on the ring.
            if (d2 <= 4 * 3 * 3) {
                image.pixels.insert(image.pixels.end(), {255, 0, 0, 255});
            } else if (d2 >= 4 * 12 * 12 && d2 <= 4 * 15 * 15) {
                image.pixels.insert(image.pixels.end(), {255, 255, 255, 255});
            } else {
                image.pixels.insert(image.pixels.end(), {0, 0, 0, 0});
            }
        }
    }
    return image;
}
