/*
 * Builds DDS files and tagged texture chunks as byte vectors in memory. ToolWriteDds checks the
 * description, fills a 128-byte header by offset, then appends the mip levels, halving the image
 * after each one. AppendLevel sends DXT formats through the 4x4 block encoders and the others
 * through AppendPixel. The chunk builders wrap finished DDS bytes or small headers, and
 * ToolJoinChunks strings them together. Nothing is kept between calls: helpers append to the
 * vector they are given, so the order of calls is the order of the bytes.
 */
#include "tools/dds_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Overwrites four bytes in place, low byte first; the vector must already reach at + 4, since
// nothing grows here.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

void Append32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Copies exactly four characters without a terminator, so a shorter tag needs its padding space,
// as in "DDM ".
void AppendTag(std::vector<uint8_t>& out, const char* tag4) { out.insert(out.end(), tag4, tag4 + 4); }

uint32_t A(uint32_t p) { return p >> 24; }
uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t B(uint32_t p) { return p & 0xFF; }

bool IsDxt(ToolDdsFormat f) { return f == ToolDdsFormat::DXT1 || f == ToolDdsFormat::DXT3 || f == ToolDdsFormat::DXT5; }

struct PixelFormat {
    uint32_t flags;
    uint32_t bits;
    uint32_t red, green, blue, alpha;
};

// Pixel-format flags: 0x1 alpha pixels, 0x2 alpha only, 0x40 RGB, 0x20000
// luminance.
PixelFormat FormatOf(ToolDdsFormat f) {
    // The masks describe the value AppendPixel packs for the same format, so the two switches must
    // change together. Luminance formats put their grey mask in the red field.
    switch (f) {
        case ToolDdsFormat::RGB332:
            return {0x40, 8, 0xE0, 0x1C, 0x03, 0};
        case ToolDdsFormat::A8:
            return {0x2, 8, 0, 0, 0, 0xFF};
        case ToolDdsFormat::RGB565:
            return {0x40, 16, 0xF800, 0x7E0, 0x1F, 0};
        case ToolDdsFormat::XRGB1555:
            return {0x40, 16, 0x7C00, 0x3E0, 0x1F, 0};
        case ToolDdsFormat::ARGB1555:
            return {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
        case ToolDdsFormat::ARGB4444:
            return {0x41, 16, 0xF00, 0xF0, 0xF, 0xF000};
        case ToolDdsFormat::XRGB4444:
            return {0x40, 16, 0xF00, 0xF0, 0xF, 0};
        case ToolDdsFormat::ARGB8888:
            return {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        case ToolDdsFormat::XRGB8888:
            return {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0};
        case ToolDdsFormat::A2RGB10:
            return {0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
        case ToolDdsFormat::L8:
            return {0x20000, 8, 0xFF, 0, 0, 0};
        case ToolDdsFormat::A8L8:
            return {0x20001, 16, 0xFF, 0, 0, 0xFF00};
        case ToolDdsFormat::RGB888:
            return {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0};
        // Only the DXT formats get here. Flag 4 says that a four-character code names the format,
        // so the bit count and masks stay zero.
        default:
            return {4, 0, 0, 0, 0, 0};
    }
}

// The weights add up to 256, so the shift by 8 divides exactly and white stays 255.
uint32_t Luminance(uint32_t p) { return (R(p) * 77 + G(p) * 150 + B(p) * 29) >> 8; }

// Packs one pixel into v and writes its low bytes, lowest first. For RGB565, 0xFFFF8040 gives 31
// << 11 | 32 << 5 | 8 = 0xFC08, stored as 08 FC. Narrow channels mostly drop their low bits
// without rounding.
void AppendPixel(std::vector<uint8_t>& out, ToolDdsFormat f, uint32_t p) {
    uint32_t v = 0;
    int bytes = 0;
    switch (f) {
        case ToolDdsFormat::RGB332:
            v = (R(p) >> 5) << 5 | (G(p) >> 5) << 2 | B(p) >> 6, bytes = 1;
            break;
        case ToolDdsFormat::A8:
            v = A(p), bytes = 1;
            break;
        case ToolDdsFormat::RGB565:
            v = (R(p) >> 3) << 11 | (G(p) >> 2) << 5 | B(p) >> 3, bytes = 2;
            break;
        case ToolDdsFormat::XRGB1555:
            v = (R(p) >> 3) << 10 | (G(p) >> 3) << 5 | B(p) >> 3, bytes = 2;
            break;
        case ToolDdsFormat::ARGB1555:
            // One bit of alpha is left, set from 128 up, the same threshold the DXT1 encoder uses.
            v = (A(p) >= 128 ? 0x8000u : 0u) | (R(p) >> 3) << 10 | (G(p) >> 3) << 5 | B(p) >> 3, bytes = 2;
            break;
        case ToolDdsFormat::ARGB4444:
            v = (A(p) >> 4) << 12 | (R(p) >> 4) << 8 | (G(p) >> 4) << 4 | B(p) >> 4, bytes = 2;
            break;
        case ToolDdsFormat::XRGB4444:
            v = (R(p) >> 4) << 8 | (G(p) >> 4) << 4 | B(p) >> 4, bytes = 2;
            break;
        case ToolDdsFormat::ARGB8888:
            v = p, bytes = 4;
            break;
        case ToolDdsFormat::XRGB8888:
            v = p & 0xFFFFFF, bytes = 4;
            break;
        case ToolDdsFormat::A2RGB10:
            // Colours are scaled, not shifted, so that 255 reaches the full 1023; 128 becomes 513.
            // Alpha keeps its top two bits.
            v = (A(p) >> 6) << 30 | (R(p) * 1023 / 255) << 20 | (G(p) * 1023 / 255) << 10 | (B(p) * 1023 / 255);
            bytes = 4;
            break;
        case ToolDdsFormat::L8:
            v = Luminance(p), bytes = 1;
            break;
        case ToolDdsFormat::A8L8:
            v = Luminance(p) | A(p) << 8, bytes = 2;
            break;
        case ToolDdsFormat::RGB888:
            v = p & 0xFFFFFF, bytes = 3;
            break;
        default:
            break;
    }
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

struct Image {
    int32_t w, h;
    std::vector<uint32_t> pixels;
};

// Makes the next mip level by averaging 2x2 pixels, each of the four channels on its own. A side
// never falls below 1, so halving a 1x1 image gives 1x1 again.
Image Half(const Image& in) {
    Image out{std::max(1, in.w / 2), std::max(1, in.h / 2), {}};
    out.pixels.resize(size_t(out.w) * size_t(out.h));
    for (int32_t y = 0; y < out.h; ++y) {
        for (int32_t x = 0; x < out.w; ++x) {
            uint32_t sum[4] = {};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // A side of length 1 has no second pixel to read; the clamp takes the same one
                    // twice, which leaves the average right.
                    const int32_t sx = std::min(in.w - 1, 2 * x + dx);
                    const int32_t sy = std::min(in.h - 1, 2 * y + dy);
                    const uint32_t p = in.pixels[size_t(sy) * size_t(in.w) + size_t(sx)];
                    for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
                }
            }
            uint32_t p = 0;
            // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 255 and 255 sum to 510 and
            // give 128.
            for (int c = 0; c < 4; ++c) p |= ((sum[c] + 2) / 4) << (8 * c);
            out.pixels[size_t(y) * size_t(out.w) + size_t(x)] = p;
        }
    }
    return out;
}

void AppendLevel(std::vector<uint8_t>& out, ToolDdsFormat f, const Image& image) {
    const size_t start = out.size();
    if (IsDxt(f)) {
        for (int32_t by = 0; by + 4 <= image.h; by += 4) {
            for (int32_t bx = 0; bx + 4 <= image.w; bx += 4) {
                uint32_t block[16];
                for (int i = 0; i < 16; ++i) {
                    // Pixels go into the block row by row, i / 4 being the row and i % 4 the
                    // column. The encoders place their index bits in this same order.
                    block[i] = image.pixels[size_t(by + i / 4) * size_t(image.w) + size_t(bx + i % 4)];
                }
                uint8_t bytes[16];
                if (f == ToolDdsFormat::DXT1) {
                    ToolEncodeDxt1Block(block, bytes);
                    out.insert(out.end(), bytes, bytes + 8);
                } else {
                    if (f == ToolDdsFormat::DXT3) {
                        ToolEncodeDxt3Block(block, bytes);
                    } else {
                        ToolEncodeDxt5Block(block, bytes);
                    }
                    out.insert(out.end(), bytes, bytes + 16);
                }
            }
        }
    } else {
        for (uint32_t p : image.pixels) AppendPixel(out, f, p);
    }
    (void)start;
}

// Pads relative to start, so only the bytes added since then count. A 1x1 L8 level is 1 byte and
// gets 3 zeros.
void Pad4(std::vector<uint8_t>& out, size_t start) {
    while ((out.size() - start) % 4 != 0) out.push_back(0);
}

// Colour endpoints and indices of one DXT colour block.
uint16_t To565(uint32_t p) { return uint16_t((R(p) >> 3) << 11 | (G(p) >> 2) << 5 | B(p) >> 3); }

// Widens each channel by repeating its top bits in the low ones, so full scale stays full: 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
void From565(uint16_t c, int rgb[3]) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// Squared distance over red, green and blue; alpha plays no part. The largest result, 3 x 255 x
// 255 = 195075, fits an int.
int Distance(const int a[3], uint32_t p) {
    const int d[3] = {a[0] - int(R(p)), a[1] - int(G(p)), a[2] - int(B(p))};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// fourColour: the 4-colour palette (c0 > c1); else 3 colours and index 3
// for pixels with alpha below 128.
void EncodeColour(const uint32_t pixels[16], bool fourColour, uint8_t out[8]) {
    // Endpoints: the two most different opaque pixels.
    int best = -1;
    // These starting values remain only when every pixel is skipped as transparent; all indices
    // are then 3 and the endpoints colour nothing.
    uint32_t e0 = pixels[0], e1 = pixels[0];
    for (int i = 0; i < 16; ++i) {
        if (!fourColour && A(pixels[i]) < 128) continue;
        // Starting at i compares a pixel with itself too. With best at -1, distance 0 still wins,
        // so a lone opaque pixel becomes both endpoints.
        for (int j = i; j < 16; ++j) {
            if (!fourColour && A(pixels[j]) < 128) continue;
            int rgb[3] = {int(R(pixels[i])), int(G(pixels[i])), int(B(pixels[i]))};
            const int d = Distance(rgb, pixels[j]);
            if (d > best) {
                best = d;
                e0 = pixels[i];
                e1 = pixels[j];
            }
        }
    }
    uint16_t c0 = To565(e0), c1 = To565(e1);
    // A DXT1 decoder reads the mode from the order of the endpoints: c0 > c1 means four colours,
    // otherwise three and a transparent index 3. The swap must come before the palette is built,
    // because the indices refer to the final order.
    if (fourColour ? c0 < c1 : c0 > c1) std::swap(c0, c1);
    int palette[4][3];
    From565(c0, palette[0]);
    From565(c1, palette[1]);
    // Different endpoints can round to the same 565 value, and then even a four-colour block fails
    // this test. Its palette entries 0 to 2 are all equal, so every pixel keeps index 0.
    const bool four = c0 > c1;
    for (int c = 0; c < 3; ++c) {
        if (four) {
            palette[2][c] = (2 * palette[0][c] + palette[1][c]) / 3;
            palette[3][c] = (palette[0][c] + 2 * palette[1][c]) / 3;
        } else {
            palette[2][c] = (palette[0][c] + palette[1][c]) / 2;
            palette[3][c] = 0;
        }
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 0;
        if (!fourColour && A(pixels[i]) < 128) {
            index = 3;
        } else {
            int nearest = Distance(palette[0], pixels[i]);
            // In three-colour mode the search stops before entry 3, which would turn an opaque
            // pixel transparent in DXT1. On a tie the lower index stays.
            for (uint32_t k = 1; k < (four ? 4u : 3u); ++k) {
                const int d = Distance(palette[k], pixels[i]);
                if (d < nearest) {
                    nearest = d;
                    index = k;
                }
            }
        }
        // Two bits a pixel, with pixel 0 in the lowest bits of the first index byte.
        indices |= index << (2 * i);
    }
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

}  // namespace

// One pixel with alpha below 128 puts the whole block in three-colour mode, so its opaque pixels
// share one blend instead of two.
void ToolEncodeDxt1Block(const uint32_t pixels[16], uint8_t out[8]) {
    bool transparent = false;
    for (int i = 0; i < 16; ++i) transparent = transparent || A(pixels[i]) < 128;
    EncodeColour(pixels, !transparent, out);
}

void ToolEncodeDxt3Block(const uint32_t pixels[16], uint8_t out[16]) {
    uint64_t alpha = 0;
    // Scales alpha to 0-15 and rounds to nearest: 128 gives (1920 + 127) / 255 = 8. Pixel 0 takes
    // the lowest four bits.
    for (int i = 0; i < 16; ++i) alpha |= uint64_t((A(pixels[i]) * 15 + 127) / 255) << (4 * i);
    for (int i = 0; i < 8; ++i) out[i] = uint8_t(alpha >> (8 * i));
    // The colour half is always asked for four colours, since alpha has its own eight bytes; the
    // colours of transparent pixels therefore count as well.
    EncodeColour(pixels, true, out + 8);
}

void ToolEncodeDxt5Block(const uint32_t pixels[16], uint8_t out[16]) {
    // Starting from the opposite ends lets the first pixel set both. a0 ends as the highest alpha
    // and a1 as the lowest, and a0 > a1 is what tells a DXT5 decoder to use eight levels.
    uint32_t a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i) {
        a0 = std::max(a0, A(pixels[i]));
        a1 = std::min(a1, A(pixels[i]));
    }
    int palette[8];
    palette[0] = int(a0);
    palette[1] = int(a1);
    // Six steps run from near a0 to near a1, in entries 2 to 7. With 255 and 0, entry 2 is 1530 /
    // 7 = 218 and entry 7 is 255 / 7 = 36.
    for (int k = 1; k <= 6; ++k) palette[k + 1] = (int(a0) * (7 - k) + int(a1) * k) / 7;
    uint64_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint64_t index = 0;
        // With a single alpha value index 0 is already exact. Equal endpoints also select the
        // decoder's other palette, in which entry 0 is still a0.
        if (a0 != a1) {
            int nearest = 1 << 30;
            for (int k = 0; k < 8; ++k) {
                const int d = std::abs(palette[k] - int(A(pixels[i])));
                if (d < nearest) {
                    nearest = d;
                    index = uint64_t(k);
                }
            }
        }
        // Sixteen indices of 3 bits make 48 bits, the six bytes written after the two endpoints.
        indices |= index << (3 * i);
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(indices >> (8 * i));
    EncodeColour(pixels, true, out + 8);
}

// The colour follows the parity of the cell's column plus row, so the cell at the top left has
// colourA. With cell 8, pixel (8, 0) gives 1 + 0 and colourB, and (8, 8) gives 2 and colourA. The
// cell size must not be 0, as it divides.
std::vector<uint32_t> ToolCheckerImage(int32_t size, int32_t cell, uint32_t colourA, uint32_t colourB) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            pixels[size_t(y) * size_t(size) + size_t(x)] = ((x / cell + y / cell) % 2 == 0) ? colourA : colourB;
        }
    }
    return pixels;
}

std::vector<uint8_t> ToolWriteDds(const ToolDdsDesc& desc, const std::vector<std::vector<uint32_t>>& images) {
    const size_t count = desc.cube ? 6 : desc.volume ? size_t(std::max(1, desc.depth)) : 1;
    if (desc.width < 1 || desc.height < 1 || desc.mipCount < 1 || images.size() != count) return {};
    // Every image must have exactly the size described, because the level code indexes pixels by
    // width and height without further checks.
    for (const auto& image : images) {
        if (image.size() != size_t(desc.width) * size_t(desc.height)) return {};
    }
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    // These four bits mark the fields that are always filled: caps, height, width and pixel
    // format.
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (desc.mipFlag) flags |= 0x20000;
    if (desc.volume) flags |= 0x800000;
    Put32(out, 8, flags);
    Put32(out, 12, uint32_t(desc.height));
    Put32(out, 16, uint32_t(desc.width));
    Put32(out, 24, desc.volume ? uint32_t(desc.depth) : 0);
    Put32(out, 28, uint32_t(desc.mipCount));
    const PixelFormat pf = FormatOf(desc.format);
    // The pixel format is a structure of its own inside the header and starts with its size, 32.
    Put32(out, 76, 32);
    Put32(out, 80, pf.flags);
    if (IsDxt(desc.format)) {
        const char* code = desc.format == ToolDdsFormat::DXT1   ? "DXT1"
                           : desc.format == ToolDdsFormat::DXT3 ? "DXT3"
                                                                : "DXT5";
        std::memcpy(out.data() + 84, code, 4);
    } else {
        Put32(out, 88, pf.bits);
        Put32(out, 92, pf.red);
        Put32(out, 96, pf.green);
        Put32(out, 100, pf.blue);
        Put32(out, 104, pf.alpha);
    }
    uint32_t caps = 0x1000;
    // The complex bit goes with anything beyond one plain surface: more levels, cube faces or
    // volume slices.
    if (desc.mipCount > 1 || desc.cube || desc.volume) caps |= 0x8;
    if (desc.mipCount > 1) caps |= 0x400000;
    Put32(out, 108, caps);
    uint32_t caps2 = 0;
    // The six face bits start at bit 10, so 0x3F becomes 0xFC00. Clearing a face bit changes only
    // the header; six images are still required and written.
    if (desc.cube) caps2 |= 0x200 | (desc.cubeFaces & 0x3F) << 10;
    if (desc.volume) caps2 |= 0x200000;
    Put32(out, 112, caps2);

    // Without the flag only the top level is stored, even though the header still carries the mip
    // count asked for.
    const int32_t mips = desc.mipFlag ? desc.mipCount : 1;
    if (desc.volume) {
        std::vector<Image> slices;
        for (const auto& pixels : images) slices.push_back(Image{desc.width, desc.height, pixels});
        for (int32_t level = 0; level < mips; ++level) {
            // All slices have the same size, so the first one speaks for the level.
            if (IsDxt(desc.format) && (slices[0].w < 4 || slices[0].h < 4)) break;
            const size_t start = out.size();
            for (const Image& slice : slices) AppendLevel(out, desc.format, slice);
            // A volume stores all slices of one level together and pads once after the last, not
            // after each slice.
            Pad4(out, start);
            std::vector<Image> next;
            // Depth shrinks by keeping every second slice, and the filter works only within a
            // slice: 4 slices become 2, then 1.
            for (size_t i = 0; i < slices.size(); i += 2) next.push_back(Half(slices[i]));
            slices = next;
        }
        return out;
    }
    // A cube stores each face with its whole mip chain before the next face begins, unlike a
    // volume, which goes level by level.
    for (const auto& pixels : images) {
        Image image{desc.width, desc.height, pixels};
        for (int32_t level = 0; level < mips; ++level) {
            if (IsDxt(desc.format) && (image.w < 4 || image.h < 4)) break;
            const size_t start = out.size();
            AppendLevel(out, desc.format, image);
            Pad4(out, start);
            image = Half(image);
        }
    }
    return out;
}

std::vector<uint8_t> ToolDsckChunk(const std::vector<uint8_t>& dds) {
    std::vector<uint8_t> out;
    AppendTag(out, "DSCK");
    // The size counts the 8 zero bytes as well as the DDS: a DDS of 136 bytes gives 144.
    Append32(out, uint32_t(8 + dds.size()));
    out.insert(out.end(), 8, 0);
    out.insert(out.end(), dds.begin(), dds.end());
    return out;
}

std::vector<uint8_t> ToolPvrtChunk(const std::vector<uint8_t>& dds) {
    std::vector<uint8_t> out;
    AppendTag(out, "PVRT");
    Append32(out, uint32_t(dds.size()));
    out.insert(out.end(), dds.begin(), dds.end());
    return out;
}

std::vector<uint8_t> ToolGbixChunk(uint32_t globalIndex) {
    std::vector<uint8_t> out;
    AppendTag(out, "GBIX");
    // The payload is always 8 bytes, the index and a zero word.
    Append32(out, 8);
    Append32(out, globalIndex);
    Append32(out, 0);
    return out;
}

std::vector<uint8_t> ToolDsfnChunk(const std::string& name) {
    std::vector<uint8_t> out;
    AppendTag(out, "DSFN");
    // Adds 1 for the terminating zero, then rounds up to a multiple of 4: a name of 3 characters
    // takes 4 bytes, one of 4 takes 8.
    const uint32_t size = uint32_t((name.size() + 1 + 3) & ~size_t(3));
    Append32(out, size);
    out.insert(out.end(), name.begin(), name.end());
    // Fills the terminator and padding with zeros. The new length is always beyond the name's end,
    // so nothing is cut off.
    out.resize(8 + size, 0);
    return out;
}

std::vector<uint8_t> ToolTextureHeaderChunk(const char* tag4, uint16_t count) {
    std::vector<uint8_t> out;
    AppendTag(out, tag4);
    Append32(out, 8);
    out.push_back(0);
    out.push_back(0);
    out.push_back(uint8_t(count));
    out.push_back(uint8_t(count >> 8));
    Append32(out, 0);
    return out;
}

std::vector<uint8_t> ToolJoinChunks(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> out;
    for (const auto& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::vector<uint8_t> ToolTextureTable(const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> out;
    AppendTag(out, "HTTB");
    // The size leaves out the tag and itself. Three entries give 8 + 4 + 12 = 24 in a table of 32
    // bytes.
    Append32(out, uint32_t(8 + 4 + 4 * entries.size()));
    // Counted from the tag, 16 bytes on is the entry count, just after the four leading words.
    Append32(out, 16);
    Append32(out, 0);
    Append32(out, uint32_t(entries.size()));
    for (uint32_t entry : entries) Append32(out, entry);
    return out;
}

std::vector<uint8_t> ToolSampleCheckerTexture() {
    ToolDdsDesc desc;
    desc.format = ToolDdsFormat::DXT1;
    desc.width = desc.height = 64;
    // Seven levels would reach 1x1, but DXT1 stops after 4x4, so five are stored: 2048 + 512 + 128
    // + 32 + 8 bytes, or 2856 with the header.
    desc.mipCount = 7;
    return ToolWriteDds(desc, {ToolCheckerImage(64, 8, 0xFFFFFFFF, 0xFF0000FF)});
}

std::vector<uint8_t> ToolWriteDdm(const std::vector<std::vector<uint8_t>>& ddsFiles) {
    std::vector<std::vector<uint8_t>> chunks;
    // The count field has 16 bits, so a container can state at most 65535 textures.
    chunks.push_back(ToolTextureHeaderChunk("DDM ", uint16_t(ddsFiles.size())));
    for (const auto& dds : ddsFiles) chunks.push_back(ToolDsckChunk(dds));
    return ToolJoinChunks(chunks);
}

std::vector<uint8_t> ToolFlatDds(ToolDdsFormat format, int32_t width, int32_t height, int32_t mipCount,
                                 uint32_t colour) {
    ToolDdsDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.mipCount = mipCount;
    // A single level leaves the mip flag off. A mipCount below 1 makes ToolWriteDds return an
    // empty vector.
    desc.mipFlag = mipCount > 1;
    return ToolWriteDds(desc, {std::vector<uint32_t>(size_t(width) * size_t(height), colour)});
}
