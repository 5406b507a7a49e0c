#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of DDS textures and of the texture containers around them, the
// mirror of graphics/xg_dds.h and graphics/xg_texture.h.
//
// Images are given as 32-bit pixels 0xAARRGGBB, rows top to bottom. The
// writer makes the mip levels itself (2x2 box filter) and stores every level
// the reader walks, each padded with zeros to a multiple of 4 bytes; a
// compressed chain stops below 4 pixels as the reader's does, while the
// header keeps the mip count asked for.

enum class ToolDdsFormat {
    RGB332,    // 8 bits, table row 0
    A8,        // row 1
    RGB565,    // row 2
    XRGB1555,  // row 3
    ARGB1555,  // row 4
    ARGB4444,  // row 5
    XRGB4444,  // row 6
    ARGB8888,  // row 7
    XRGB8888,  // row 8
    A2RGB10,   // row 9
    L8,        // row 10
    A8L8,      // row 11
    DXT1,
    DXT3,
    DXT5,
    RGB888,  // 24 bits: a format the reader refuses
};

struct ToolDdsDesc {
    ToolDdsFormat format = ToolDdsFormat::ARGB8888;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;          // volume slices (with volume)
    int32_t mipCount = 1;       // levels in the header's mip count field
    bool mipFlag = true;        // whether the header marks the mip count valid
    bool volume = false;        // caps 2 volume bit
    bool cube = false;          // caps 2 cube bit (images: six faces)
    uint32_t cubeFaces = 0x3F;  // which face bits the header sets
};

// One image per face (cube), per slice (volume), else one; each width x
// height pixels. Returns the DDS bytes, or an empty vector for a bad
// description.
std::vector<uint8_t> ToolWriteDds(const ToolDdsDesc& desc, const std::vector<std::vector<uint32_t>>& images);
// A size x size checker of cells x cells squares in two colours.
std::vector<uint32_t> ToolCheckerImage(int32_t size, int32_t cell, uint32_t colourA, uint32_t colourB);

// DXT block encoders (4x4 pixels in, 8 or 16 bytes out).
void ToolEncodeDxt1Block(const uint32_t pixels[16], uint8_t out[8]);
void ToolEncodeDxt3Block(const uint32_t pixels[16], uint8_t out[16]);
void ToolEncodeDxt5Block(const uint32_t pixels[16], uint8_t out[16]);

// Texture chunks and containers. Every chunk is tag, little-endian size,
// then size bytes; sizes are multiples of 4 here.
std::vector<uint8_t> ToolDsckChunk(const std::vector<uint8_t>& dds);  // DDS 16 bytes in
std::vector<uint8_t> ToolPvrtChunk(const std::vector<uint8_t>& dds);  // DDS 8 bytes in
std::vector<uint8_t> ToolGbixChunk(uint32_t globalIndex);
std::vector<uint8_t> ToolDsfnChunk(const std::string& name);
// "DDM " or "PVMH" header chunk with the texture count at byte 10.
std::vector<uint8_t> ToolTextureHeaderChunk(const char* tag4, uint16_t count);
// Chunks one after another.
std::vector<uint8_t> ToolJoinChunks(const std::vector<std::vector<uint8_t>>& chunks);
// A "DDM " container: the header chunk with the count, then one "DSCK"
// chunk per DDS file.
std::vector<uint8_t> ToolWriteDdm(const std::vector<std::vector<uint8_t>>& ddsFiles);
// A DDS of one flat colour (0xAARRGGBB) with the mip levels asked for.
std::vector<uint8_t> ToolFlatDds(ToolDdsFormat format, int32_t width, int32_t height, int32_t mipCount,
                                 uint32_t colour);
// "HTTB" texture table: tag, size, table offset (16), 0, then the count and
// the entry words.
std::vector<uint8_t> ToolTextureTable(const std::vector<uint32_t>& entries);

// The sample tree's checker texture for the box figure (at this path below
// the tree's parent): 64 x 64 DXT1, cells of 8 texels in white and blue,
// the full mip chain down to 4 x 4.
constexpr const char* TOOL_SAMPLE_CHECKER_PATH = "fs/model/checker.dds";
std::vector<uint8_t> ToolSampleCheckerTexture();
