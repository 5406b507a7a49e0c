/*
 * Reads true-colour TGA images and glyph metric records from disk into plain memory. A texture
 * load checks the 12-byte type header, then the size fields, then whether the rest of the file
 * could supply the pixels, and only after that allocates and hands over to the reader for that
 * type. The pixels are built in a local texture, so the caller's one changes only when everything
 * has succeeded. The metrics loader is more lenient: once the file is open it reports success,
 * however few records it finds.
 */
#include "testmode/tcl_font_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// All 12 bytes are compared, so a file with an image ID, a colour map or a non-zero origin is
// refused just like one of another type.
const uint8_t kUncompressedHeader[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kRunLengthHeader[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// TGA stores blue first. Swapping bytes 0 and 2 gives red, green, blue and leaves an alpha byte
// where it is.
void SwapRedBlue(uint8_t* pixel) {
    const uint8_t blue = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = blue;
}

bool TgaReadUncompressed(std::FILE* file, TCL_TEXTURE* texture, size_t size) {
    if (std::fread(texture->pixels, 1, size, file) != size) {
        std::printf("Error could not read image data");
        return false;
    }
    const size_t bytes = static_cast<size_t>(texture->bitsPerPixel / 8);
    for (size_t i = 0; i + bytes <= size; i += bytes) SwapRedBlue(texture->pixels + i);
    return true;
}

bool TgaReadCompressed(std::FILE* file, TCL_TEXTURE* texture) {
    const size_t bytes = static_cast<size_t>(texture->bitsPerPixel / 8);
    const size_t total = static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height);
    size_t stored = 0;
    uint8_t pixel[4];
    while (stored < total) {
        uint8_t header = 0;
        if (std::fread(&header, 1, 1, file) != 1) {
            std::printf("Error could not read RLE header");
            return false;
        }
        if (header & 0x80) {
            // The low seven bits hold the count less one: 0x83 repeats the next pixel 4 times,
            // while 0x03 is followed by 4 separate pixels.
            const size_t count = (header & 0x7Fu) + 1;
            if (std::fread(pixel, 1, bytes, file) != bytes) {
                std::printf("Error could not read from file");
                return false;
            }
            SwapRedBlue(pixel);
            for (size_t k = 0; k < count; ++k) {
                // A packet can claim more pixels than the image has left. The buffer holds exactly
                // total pixels, so this must be checked before each copy.
                if (stored >= total) {
                    std::printf("Error too many pixels read");
                    return false;
                }
                std::memcpy(texture->pixels + stored++ * bytes, pixel, bytes);
            }
        } else {
            const size_t count = static_cast<size_t>(header) + 1;
            for (size_t k = 0; k < count; ++k) {
                if (std::fread(pixel, 1, bytes, file) != bytes) {
                    std::printf("Error could not read image data");
                    return false;
                }
                if (stored >= total) {
                    std::printf("Error too many pixels read");
                    return false;
                }
                SwapRedBlue(pixel);
                std::memcpy(texture->pixels + stored++ * bytes, pixel, bytes);
            }
        }
    }
    return true;
}

// The most pixel bytes that the rest of the file (from its position) can
// give: as many as it holds uncompressed; 128 pixels for every header and
// pixel of a run-length file (the most a repeat packet gives), a packet cut
// short counted whole so that its own read tells what is missing.
size_t TgaMaxPixelBytes(std::FILE* file, bool uncompressed, size_t pixelBytes) {
    // The position is put back behind the headers because the pixel readers go on from there. A
    // failed tell or seek gives 0, which makes the load refuse the file.
    const long at = std::ftell(file);
    if (at < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, at, SEEK_SET) != 0) return 0;
    const size_t left = end > at ? static_cast<size_t>(end - at) : 0;
    // Adding pixelBytes rounds the packet count up. With 3-byte pixels a repeat packet takes 4
    // bytes, so 10 bytes left count as (10 + 3) / 4 = 3 packets and allow 3 * 128 * 3 = 1152 pixel
    // bytes.
    return uncompressed ? left : (left + pixelBytes) / (1 + pixelBytes) * 128 * pixelBytes;
}

}  // namespace

void TgaFree(TCL_TEXTURE* texture) {
    if (!texture) return;
    std::free(texture->pixels);
    // Cleared so that a second call frees nothing. The size fields keep their old values.
    texture->pixels = nullptr;
}

bool TgaLoad(const char* path, TCL_TEXTURE* texture) {
    if (!texture) return false;
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        std::printf("Error could not open texture file\n");
        return false;
    }
    uint8_t header[12];
    if (std::fread(header, 1, 12, file) != 12) {
        std::printf("Error could not read file header");
        std::fclose(file);
        return false;
    }
    const bool uncompressed = std::memcmp(header, kUncompressedHeader, 12) == 0;
    const bool runLength = std::memcmp(header, kRunLengthHeader, 12) == 0;
    if (!uncompressed && !runLength) {
        std::printf("Error TGA file be type 2 or type 10 ");
        std::fclose(file);
        return false;
    }
    uint8_t info[6];
    if (std::fread(info, 1, 6, file) != 6) {
        std::printf("Error could not read info header");
        std::fclose(file);
        return false;
    }
    // Sizes are 16 bits, low byte first: 0x80, 0x02 give 0x0280 = 640. The sixth byte, the image
    // descriptor, is not looked at, so rows are passed on in whatever order the file has them.
    const int32_t width = info[0] | info[1] << 8;
    const int32_t height = info[2] | info[3] << 8;
    const int32_t bits = info[4];
    if (width == 0 || height == 0 || (bits != 24 && bits != 32)) {
        std::printf(uncompressed ? "Error invalid texture information" : "Error Invalid texture information");
        std::fclose(file);
        return false;
    }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bits / 8);
    // The pixels must fit in what the file holds before any memory is taken
    // for them: a short file cannot ask for hundreds of megabytes.
    if (size > TgaMaxPixelBytes(file, uncompressed, bits / 8)) {
        std::printf(uncompressed ? "Error could not read image data" : "Error could not read RLE header");
        std::fclose(file);
        return false;
    }
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(size));
    if (!pixels) {
        std::printf("Error could not allocate memory for image");
        std::fclose(file);
        return false;
    }
    TCL_TEXTURE loaded;
    loaded.pixels = pixels;
    loaded.bitsPerPixel = bits;
    loaded.width = width;
    loaded.height = height;
    const bool ok = uncompressed ? TgaReadUncompressed(file, &loaded, size) : TgaReadCompressed(file, &loaded);
    std::fclose(file);
    if (!ok) {
        TgaFree(&loaded);
        return false;
    }
    // The old pixels are released only now, so texture->pixels must be null or malloc'd on entry.
    // The GL name and format are left alone.
    TgaFree(texture);
    texture->pixels = loaded.pixels;
    texture->bitsPerPixel = bits;
    texture->width = width;
    texture->height = height;
    return true;
}

bool TclLoadGlyphMetrics(const char* path, TCL_GLYPH table[kTclGlyphCount]) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        std::printf("Can't Open .abc file!\n");
        return false;
    }
    // Cleared first, so that glyphs beyond the last whole record of a short file stay all zero.
    std::memset(table, 0, sizeof(TCL_GLYPH) * kTclGlyphCount);
    uint8_t header[28];
    uint8_t record[24];
    if (std::fread(header, 1, sizeof header, file) == sizeof header) {
        for (int32_t i = 0; i < kTclGlyphCount && std::fread(record, 1, 24, file) == 24; ++i) {
            TCL_GLYPH& glyph = table[i];
            float* coordinates[4] = {&glyph.left, &glyph.top, &glyph.right, &glyph.bottom};
            // Each coordinate is a 32-bit float stored low byte first. It is put together as an
            // integer and copied bit for bit, which avoids any dependence on alignment or host
            // byte order: 00 00 80 3F becomes 0x3F800000, which is 1.0.
            for (int k = 0; k < 4; ++k) {
                const uint32_t bits = record[4 * k] | record[4 * k + 1] << 8 | record[4 * k + 2] << 16 |
                                      static_cast<uint32_t>(record[4 * k + 3]) << 24;
                std::memcpy(coordinates[k], &bits, 4);
            }
            // The cast restores the sign, so spacing can be negative: FF FF gives -1.
            glyph.a = static_cast<int16_t>(record[16] | record[17] << 8);
            glyph.b = static_cast<int16_t>(record[18] | record[19] << 8);
            glyph.c = static_cast<int16_t>(record[20] | record[21] << 8);
            glyph.reserved = static_cast<int16_t>(record[22] | record[23] << 8);
        }
    }
    std::fclose(file);
    return true;
}
