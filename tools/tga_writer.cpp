#include "tools/tga_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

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
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && std::memcmp(p + i * bytes, p + (i + run) * bytes, bytes) == 0) ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixel(out, p + i * bytes, bytes);
            i += run;
            continue;
        }
        size_t raw = 1;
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

std::vector<uint8_t> ToolTgaRunLengthBytes(uint16_t width, uint16_t height, uint8_t bitsPerPixel,
                                           const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& packets) {
    std::vector<uint8_t> out;
    PutHeader(out, 10, width, height, bitsPerPixel);
    const int bytes = bitsPerPixel / 8;
    for (const auto& [header, pixels] : packets) {
        out.push_back(header);
        for (size_t k = 0; k + bytes <= pixels.size(); k += bytes) PutPixel(out, pixels.data() + k, bytes);
    }
    return out;
}

bool ToolWriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

namespace {

void PutFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void PutShort(std::vector<uint8_t>& out, int16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> ToolAbcBytes(const std::vector<ToolAbcGlyph>& glyphs) {
    std::vector<uint8_t> out(28, 0);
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

bool ToolSampleFontPixel(int code, int x, int y, int cellWidth, int cellHeight) {
    if (code <= 32) return false;  // the blank
    // A 4 x 4 pattern of the code's bits over the cell, inside a one-pixel
    // margin; bit 15 always set so no glyph but the blank is empty.
    const int bits = ((code * 2654435761u) >> 16 & 0x7FFF) | 0x8000;
    const int innerW = cellWidth - 2, innerH = cellHeight - 2;
    if (x < 1 || y < 1 || x > innerW || y > innerH) return false;
    const int column = (x - 1) * 4 / innerW, row = (y - 1) * 4 / innerH;
    return (bits >> (row * 4 + column)) & 1;
}

ToolTgaImage ToolSampleFontImage(int cellWidth, int cellHeight) {
    ToolTgaImage image;
    image.width = static_cast<uint16_t>(cellWidth * 16);
    image.height = static_cast<uint16_t>(cellHeight * 8);
    image.bitsPerPixel = 32;
    image.pixels.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int code = 32; code < 160; ++code) {
        const int cx = (code - 32) % 16 * cellWidth, cy = (code - 32) / 16 * cellHeight;
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                if (!ToolSampleFontPixel(code, x, y, cellWidth, cellHeight)) continue;
                uint8_t* p = &image.pixels[(static_cast<size_t>(cy + y) * image.width + cx + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }
    image.runLength = true;
    return image;
}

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

ToolTgaImage ToolSampleCursorImage() {
    ToolTgaImage image;
    image.width = 32;
    image.height = 32;
    image.bitsPerPixel = 32;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the offset from the centre
            const int d2 = dx * dx + dy * dy;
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
