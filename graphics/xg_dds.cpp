/*
 * Turns a texture chunk in memory into a filled GL texture with its sampling set. A chunk passes
 * through xgFindTexturePayload and xgParseDdsHeader; FillName then binds the GL name,
 * xgDdsUploadLevels sends the images and ApplySampling sets the filters. WalkLevels decides where
 * each level lies, and the bounds check, the upload size and the upload share it, so they agree on
 * the layout. The calls share the size limit, the trilinear switch and the placeholder name, and
 * the upload also relies on the texture bound at that moment. An XgGLTexture is initialised first,
 * then created, refilled or given the placeholder, and released last.
 */
#include "graphics/xg_dds.h"

#include <algorithm>
#include <cstring>

#include "graphics/xg_error.h"
#include "graphics/xg_system.h"
// Last: the X11 headers it brings define macros such as None and Bool.
#include "graphics/xg_gl.h"

// The parser compares the four masks and takes the last three columns from the matching row. Rows
// must stay below index 12: the end row sits there, and the same number means DXT1 as a format
// index, so one more row would make an uncompressed format look compressed to IsCompressed.
const uint32_t xgDdsFormatTable[13][7] = {
    {0, 0xE0, 0x1C, 0x03, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE_3_3_2},
    {0xFF, 0, 0, 0, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
    {0, 0xF800, 0x7E0, 0x1F, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {0, 0x7C00, 0x3E0, 0x1F, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0x8000, 0x7C00, 0x3E0, 0x1F, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV},
    {0xF000, 0xF00, 0xF0, 0xF, GL_RGBA, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0, 0xF00, 0xF0, 0xF, GL_RGB, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV},
    {0xFF000000, 0xFF0000, 0xFF00, 0xFF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {0, 0xFF0000, 0xFF00, 0xFF, GL_RGB, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {0xC0000000, 0x3FF00000, 0xFFC00, 0x3FF, GL_RGBA, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {0, 0xFF, 0, 0, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {0xFF00, 0xFF, 0, 0, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0},
};

namespace {

constexpr int32_t kErrorBadData = 8;
constexpr int32_t kErrorBadFormat = 28;

// GL name of the shared placeholder, 0 while there is none. Textures waiting for their upload hold
// this same name, so releasing one of them must not delete it.
uint32_t g_Placeholder = 0;
// In bytes, with 0 for no limit. DataEnd and xgDdsGetUploadSize set it to 0 for the length of one
// walk and then put it back, so a walk must not be left without passing the restoring line.
uint32_t g_SizeLimit = 0;
// Read only when a filter code is adapted, so a change reaches a texture at its next upload or
// filter change, not at once.
int32_t g_Trilinear = 0;

// Puts the word together byte by byte, so p needs no alignment and the result does not depend on
// the byte order of the machine.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsCompressed(int32_t index) { return index >= XG_DDS_FORMAT_DXT1 && index <= XG_DDS_FORMAT_DXT5; }

// Sizes of absurd headers saturate instead of wrapping, so that a bound
// check refuses them.
uint64_t Saturate(unsigned __int128 value) { return value > UINT64_MAX / 2 ? UINT64_MAX / 2 : uint64_t(value); }
// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Saturate stops at half the 64-bit range,
// so adding 3 to a saturated size cannot wrap.
uint64_t Pad4(uint64_t size) { return (size + 3) & ~uint64_t(3); }
// A mip dimension, never below 1: 5 at level 1 is 2, and at level 3 it is 1. The level comes from
// a header count that may be huge, and shifting a 32-bit value by 32 or more is undefined, hence
// the test against 31.
int32_t Shifted(int32_t value, int32_t level) { return std::max(1, level < 31 ? value >> level : 0); }

uint32_t TargetOfKind(int32_t kind) {
    if (kind == XG_DDS_VOLUME) return GL_TEXTURE_3D;
    if (kind == XG_DDS_CUBE) return GL_TEXTURE_CUBE_MAP;
    return GL_TEXTURE_2D;
}

struct Level {
    uint32_t target;
    // The level number given to GL, which is lower than the one in the file once larger levels
    // have been skipped.
    int32_t glLevel;
    int32_t w, h, d;
    uint64_t size;   // one image (for a volume: one slice)
    uint64_t bytes;  // what the level reads
    // Counted from info.data, not from the start of the header.
    uint64_t offset;
};

// Walks faces and levels in upload order. visit returns false to stop the
// walk (the result is then -1). Returns the levels of the last face.
template <class Visit>
int32_t WalkLevels(const XgDdsInfo& info, Visit visit) {
    const bool compressed = IsCompressed(info.formatIndex);
    uint64_t offset = 0;
    int32_t levels = 0;
    for (uint32_t face = 0; face < 32; ++face) {
        // 2D images and volumes have mask 1 and so make one pass; a cube map has 0x3F and makes
        // six. The offset is not reset between faces, because each face's levels follow those of
        // the face before.
        if ((info.faceMask & (1u << face)) == 0) continue;
        const uint32_t target = info.kind == XG_DDS_CUBE ? xgCubeFaceTarget(int32_t(face)) : TargetOfKind(info.kind);
        int32_t skipped = 0;
        int32_t level = 0;
        for (; level < info.mipCount; ++level) {
            Level l{};
            l.target = target;
            l.w = Shifted(info.width, level);
            l.h = Shifted(info.height, level);
            l.d = Shifted(info.depth, level);
            if (compressed) {
                // A compressed chain ends before a side falls under one 4-pixel block. A 64x64
                // image with 7 levels in its header yields 64, 32, 16, 8 and 4, so five levels.
                if (l.w < 4 || l.h < 4) break;
                // bitsPerPixel * 2 is the byte size of a 4x4 block: 8 for DXT1 (4 bits) and 16 for
                // DXT3 and DXT5 (8 bits). A 64x64 DXT1 level is 16 * 16 * 8 = 2048 bytes.
                l.size = Saturate((unsigned __int128)(l.h / 4) * uint64_t(l.w / 4) * uint64_t(info.bitsPerPixel) * 2);
            } else {
                // Two 31-bit sides times 32 bits can need 67 bits, so the product is formed in 128
                // bits before it is saturated.
                l.size = Saturate((unsigned __int128)uint64_t(l.w) * uint64_t(l.h) * uint64_t(info.bitsPerPixel) / 8);
            }
            // Depth halves along with the other sides. An 8-bit 64x64x8 volume reads 4096 * 8 =
            // 32768 bytes at level 0 and 1024 * 4 = 4096 at level 1.
            l.bytes = info.kind == XG_DDS_VOLUME ? Saturate((unsigned __int128)l.size * uint64_t(l.d)) : l.size;
            l.offset = offset;
            // The limit is compared with one image, or one slice of a volume. With a limit of
            // 100000, a 256x256 image of 32 bits loses level 0 (262144 bytes), and its 128x128
            // level (65536 bytes) becomes GL level 0. GL needs the numbering to start at 0 without
            // gaps, which is what subtracting skipped achieves.
            if (g_SizeLimit != 0 && l.size > g_SizeLimit && level != info.mipCount - 1) {
                ++skipped;
            } else {
                l.glLevel = level - skipped;
                if (!visit(l)) return -1;
            }
            // Skipped levels still occupy space in the data, so the offset moves past them as
            // well.
            offset = Saturate((unsigned __int128)offset + Pad4(l.bytes));
        }
        levels = level - skipped;
    }
    return levels;
}

// End of the data the walk reads (every level, skipped ones included, so
// that the check does not depend on the size limit); stops past bound.
uint64_t DataEnd(const XgDdsInfo& info, uint64_t bound) {
    uint64_t end = 0;
    XgDdsInfo all = info;
    const uint32_t limit = g_SizeLimit;
    g_SizeLimit = 0;
    WalkLevels(all, [&](const Level& l) {
        end = std::max(end, Saturate((unsigned __int128)l.offset + l.bytes));
        return end <= bound;
    });
    g_SizeLimit = limit;
    return end;
}

// Acts on whatever texture is bound to target, so the caller must bind the right one first.
void ApplyCodes(uint32_t target, int32_t filterCode, int32_t magnifyCode) {
    uint32_t minFilter = 0;
    uint32_t magFilter = 0;
    float anisotropy = 1.0f;
    xgTextureFilterToGL(filterCode, magnifyCode, &minFilter, &anisotropy, &magFilter);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
}

// The sampling after an upload of levels levels.
void ApplySampling(XgGLTexture* texture, XgTextureNameRecord* record, int32_t kind, int32_t levels) {
    // The adapted code replaces the stored one: code 1 becomes 4 after an upload of several levels
    // with the trilinear switch off. Recording it as applied as well lets xgGLTextureSetFilter
    // skip GL when nothing changes.
    texture->filterCode = int16_t(xgAdaptFilterCode(texture->filterCode, levels));
    texture->appliedFilterCode = texture->filterCode;
    texture->appliedMagnifyCode = texture->magnifyCode;
    const uint32_t target = TargetOfKind(kind);
    ApplyCodes(target, texture->filterCode, texture->magnifyCode);
    if (kind == XG_DDS_VOLUME) glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    record->words[1] = record->words[2] = record->words[3] = 0;
    // An empty primitive makes some drivers take the new texture state now.
    glBegin(GL_POLYGON);
    glEnd();
}

// Parse, bind and upload into the GL name of record; the level count, or
// -1 when the header cannot be parsed.
int32_t FillName(XgGLTexture* texture, XgTextureNameRecord* record, const uint8_t* payload, size_t payloadSize,
                 int subImage) {
    XgDdsInfo info;
    // The header is parsed before the upload parses it again, because its kind decides which
    // target the name is bound to.
    if (!xgParseDdsHeader(payload, &info, payloadSize)) return -1;
    texture->target = TargetOfKind(info.kind);
    glBindTexture(texture->target, record->words[0]);
    const int32_t levels = xgDdsUploadLevels(payload, subImage, payloadSize);
    // A compressed image with a side under 4 pixels has no level to send. Levels and sampling then
    // keep their former values, and the result is 0, which the create and update calls count as
    // success; only -1 is a failure to them.
    if (levels >= 1) {
        texture->levels = levels;
        ApplySampling(texture, record, info.kind, levels);
    }
    texture->width = info.width;
    texture->height = info.height;
    texture->depth = std::max(1, info.depth);
    return std::max(0, levels);
}

uint32_t NewName() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

}  // namespace

const uint8_t* xgFindTexturePayload(const void* chunk, size_t size, size_t* payloadSize) {
    const uint8_t* p = static_cast<const uint8_t*>(chunk);
    if (p == nullptr || size < 4) {
        xgReportErrorCode(3, kErrorBadData);
        return nullptr;
    }
    size_t offset = 0;
    if (std::memcmp(p, "DDS ", 4) == 0) {
        offset = 0;
    } else if (std::memcmp(p, "DSCK", 4) == 0) {
        offset = 16;
    } else if (std::memcmp(p, "PVRT", 4) == 0) {
        offset = 8;
    } else {
        xgReportErrorCode(3, kErrorBadData);
        return nullptr;
    }
    // A chunk cut before its payload starts has none.
    if (size < offset + 4) {
        xgReportErrorCode(3, kErrorBadData);
        return nullptr;
    }
    if (payloadSize != nullptr) {
        size_t end = size;
        if (offset != 0) {
            // The chunk ends where its own length word says, but never past size. A "DSCK" chunk
            // of 200 readable bytes with length 152 ends at 160, leaving 160 - 16 = 144 bytes of
            // payload. The sum is taken in 64 bits so that a length near the 32-bit maximum cannot
            // wrap.
            end = size < 8 ? 0 : std::min<uint64_t>(size, 8 + uint64_t(Le32(p + 4)));
        }
        *payloadSize = end > offset ? end - offset : 0;
    }
    return p + offset;
}

int xgParseDdsHeader(const void* header, XgDdsInfo* out, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(header);
    // A missing magic fails without an error report, unlike the failures below. In every failure
    // out is left untouched, because it is written only at the end.
    if (p == nullptr || size < 3 || std::memcmp(p, "DDS", 3) != 0) return 0;
    if (size < XG_DDS_HEADER_SIZE) {
        xgReportError(3, kErrorBadFormat);
        return 0;
    }
    XgDdsInfo info{};
    info.kind = XG_DDS_UNREAD;
    info.faceMask = 1;
    const uint32_t flags = Le32(p + 8);
    const uint32_t height = Le32(p + 12);
    const uint32_t width = Le32(p + 16);
    const uint32_t depth = Le32(p + 24);
    const uint32_t mips = Le32(p + 28);
    // Sizes and counts beyond a signed word are no texture GL could hold.
    if (height > INT32_MAX || width > INT32_MAX || depth > INT32_MAX || mips > INT32_MAX) {
        xgReportError(3, kErrorBadFormat);
        return 0;
    }
    info.height = int32_t(height);
    info.width = int32_t(width);
    info.depth = 1;
    // A level count without its flag is ignored, and a flagged count of 0 means the single base
    // level.
    info.mipCount = (flags & XG_DDS_FLAG_MIPCOUNT) != 0 && mips != 0 ? int32_t(mips) : 1;
    if (Le32(p + 80) == 4) {
        static const char* const kCodes[3] = {"DXT1", "DXT3", "DXT5"};
        static const uint32_t kFormats[3] = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
                                             GL_COMPRESSED_RGBA_S3TC_DXT5_EXT};
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            if (std::memcmp(p + 84, kCodes[i], 4) == 0) found = i;
        }
        if (found < 0) {
            xgReportError(3, kErrorBadFormat);
            return 0;
        }
        info.formatIndex = XG_DDS_FORMAT_DXT1 + found;
        info.bitsPerPixel = found == 0 ? 4 : 8;
        info.internalFormat = kFormats[found];
    } else {
        const uint32_t bits = Le32(p + 88);
        if (bits != 8 && bits != 16 && bits != 32) {
            xgReportError(3, kErrorBadFormat);
            return 0;
        }
        const uint32_t red = Le32(p + 92), green = Le32(p + 96), blue = Le32(p + 100), alpha = Le32(p + 104);
        int row = -1;
        // The end row stops the loop before it is compared, so a header whose masks are all ones
        // matches nothing. Masks of 0, 0xF800, 0x7E0 and 0x1F stop at row 2, which is uploaded as
        // GL_UNSIGNED_SHORT_5_6_5.
        for (int i = 0; xgDdsFormatTable[i][0] != 0xFFFFFFFFu; ++i) {
            const uint32_t* r = xgDdsFormatTable[i];
            if (r[0] == alpha && r[1] == red && r[2] == green && r[3] == blue) {
                row = i;
                break;
            }
        }
        if (row < 0) {
            xgReportError(3, kErrorBadFormat);
            return 0;
        }
        info.formatIndex = row;
        info.bitsPerPixel = int32_t(bits);
        info.internalFormat = xgDdsFormatTable[row][4];
        info.format = xgDdsFormatTable[row][5];
        info.type = xgDdsFormatTable[row][6];
    }
    const uint32_t caps2 = Le32(p + 112);
    // The volume bit is tested first and wins when both bits are set. Only a volume uses the depth
    // of the header; the other kinds keep the 1 set above.
    if ((caps2 & XG_DDS_CAPS2_VOLUME) != 0) {
        info.kind = XG_DDS_VOLUME;
        info.depth = std::max(1, int32_t(depth));
    } else if ((caps2 & XG_DDS_CAPS2_CUBE) != 0) {
        if ((caps2 & XG_DDS_CAPS2_ALL_FACES) != XG_DDS_CAPS2_ALL_FACES) {
            xgReportError(3, kErrorBadFormat);
            return 0;
        }
        info.kind = XG_DDS_CUBE;
        info.faceMask = 0x3F;
    } else {
        info.kind = XG_DDS_2D;
    }
    info.data = p + XG_DDS_HEADER_SIZE;
    // Levels are read where the header says; refuse any that would run past
    // the chunk rather than read beyond it.
    if (size != XG_DATA_SIZE_UNKNOWN) {
        const uint64_t room = size - XG_DDS_HEADER_SIZE;
        if (DataEnd(info, room) > room) {
            xgReportError(3, kErrorBadFormat);
            return 0;
        }
    }
    if (out != nullptr) *out = info;
    return 1;
}

// Faces and depth are left out, so a cube map or volume gives the size of one flat image. A
// 256x256 DXT1 image with 9 levels sums 32768, 8192, 2048, 512, 128, 32 and 8, ends at the 2x2
// level, and returns 43688 + 128 = 43816. A total that does not fit in 32 bits returns 0, the same
// as a bad header.
uint32_t xgDdsGetDataSize(const void* header) {
    XgDdsInfo info;
    if (!xgParseDdsHeader(header, &info)) return 0;
    const bool compressed = IsCompressed(info.formatIndex);
    uint64_t total = XG_DDS_HEADER_SIZE;
    for (int32_t level = 0; level < info.mipCount; ++level) {
        const int32_t w = Shifted(info.width, level);
        const int32_t h = Shifted(info.height, level);
        uint64_t size;
        if (compressed) {
            if (w < 4 || h < 4) break;
            size = uint64_t(h / 4) * uint64_t(w / 4) * uint64_t(info.bitsPerPixel) * 2;
        } else {
            size = uint64_t(w) * uint64_t(h) * uint64_t(info.bitsPerPixel) / 8;
        }
        total += Pad4(size);
        if (total > UINT32_MAX) return 0;
    }
    return uint32_t(total);
}

uint64_t xgDdsGetUploadSize(const void* header, size_t size) {
    XgDdsInfo info;
    if (!xgParseDdsHeader(header, &info, size)) return 0;
    uint64_t end = 0;
    const uint32_t limit = g_SizeLimit;
    g_SizeLimit = 0;
    WalkLevels(info, [&](const Level& l) {
        // Offsets only grow along the walk, so the last level visited gives the end and no maximum
        // is needed. Unlike DataEnd, this counts the padding of that last level.
        end = Saturate((unsigned __int128)l.offset + Pad4(l.bytes));
        return true;
    });
    g_SizeLimit = limit;
    return XG_DDS_HEADER_SIZE + end;
}

uint32_t xgCubeFaceTarget(int32_t face) {
    static const uint32_t kFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                       GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                       GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    return face >= 0 && face < 6 ? kFaces[face] : GL_TEXTURE_2D;
}

void xgTextureFilterToGL(int32_t filterCode, int32_t magnifyCode, uint32_t* minFilter, float* anisotropy,
                         uint32_t* magFilter) {
    static const uint32_t kBase[6] = {GL_NEAREST,
                                      GL_LINEAR,
                                      GL_NEAREST_MIPMAP_NEAREST,
                                      GL_NEAREST_MIPMAP_LINEAR,
                                      GL_LINEAR_MIPMAP_NEAREST,
                                      GL_LINEAR_MIPMAP_LINEAR};
    static const uint32_t kAniso[3] = {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    static const float kAnisoLevel[3] = {2.0f, 4.0f, 8.0f};
    *magFilter = magnifyCode == 1 ? GL_LINEAR : GL_NEAREST;
    // Codes 0 to 5 are plain filters. Codes 6 to 14 are three groups of three: the remainder picks
    // the filter and the quotient the anisotropy. Code 10 gives 4 % 3 = 1,
    // GL_LINEAR_MIPMAP_NEAREST, and 4 / 3 = 1, anisotropy 4. Other codes fall back to GL_NEAREST.
    if (filterCode >= 0 && filterCode <= 5) {
        *minFilter = kBase[filterCode];
        *anisotropy = 1.0f;
    } else if (filterCode >= 6 && filterCode <= 14) {
        *minFilter = kAniso[(filterCode - 6) % 3];
        *anisotropy = kAnisoLevel[(filterCode - 6) / 3];
    } else {
        *minFilter = GL_NEAREST;
        *anisotropy = 1.0f;
    }
}

int32_t xgAdaptFilterCode(int32_t code, int32_t levels) {
    // GL treats a texture as incomplete when its filter uses mipmaps that it lacks, so with a
    // single level the mipmap codes drop to plain ones, such as 5 to 1 or 8 to 6.
    if (levels < 2) {
        switch (code) {
            case 2:
            case 3:
                return 0;
            case 4:
            case 5:
                return 1;
            case 7:
            case 8:
                return 6;
            case 10:
            case 11:
            case 13:
            case 14:
                return 9;
            default:
                return code;
        }
    }
    // The switch only matters for codes without a mipmap filter: code 6 becomes 8 with it on and 7
    // with it off. A code that already names a mipmap filter, such as 4, is kept either way.
    const bool trilinear = g_Trilinear != 0;
    switch (code) {
        case 0:
            return 2;
        case 1:
            return trilinear ? 5 : 4;
        case 6:
            return trilinear ? 8 : 7;
        case 9:
            return trilinear ? 11 : 10;
        case 12:
            return trilinear ? 14 : 13;
        default:
            return code;
    }
}

// The caller must have bound the texture to the target of the payload's kind. With subImage set,
// storage of matching size and format must already exist, because those calls replace pixels and
// allocate nothing. The walk hands GL pointers into the payload, so it has to stay readable until
// this returns.
int32_t xgDdsUploadLevels(const void* payload, int subImage, size_t size) {
    XgDdsInfo info;
    if (!xgParseDdsHeader(payload, &info, size)) return -1;
    const bool compressed = IsCompressed(info.formatIndex);
    const bool volume = info.kind == XG_DDS_VOLUME;
    const int32_t levels = WalkLevels(info, [&](const Level& l) {
        const uint8_t* data = info.data + l.offset;
        const GLsizei bytes = GLsizei(l.bytes);
        if (volume) {
            if (compressed && subImage) {
                glCompressedTexSubImage3D(l.target, l.glLevel, 0, 0, 0, l.w, l.h, l.d, info.internalFormat, bytes,
                                          data);
            } else if (compressed) {
                glCompressedTexImage3D(l.target, l.glLevel, info.internalFormat, l.w, l.h, l.d, 0, bytes, data);
            } else if (subImage) {
                glTexSubImage3D(l.target, l.glLevel, 0, 0, 0, l.w, l.h, l.d, info.format, info.type, data);
            } else {
                glTexImage3D(l.target, l.glLevel, GLint(info.internalFormat), l.w, l.h, l.d, 0, info.format, info.type,
                             data);
            }
        } else if (compressed && subImage) {
            glCompressedTexSubImage2D(l.target, l.glLevel, 0, 0, l.w, l.h, info.internalFormat, bytes, data);
        } else if (compressed) {
            glCompressedTexImage2D(l.target, l.glLevel, info.internalFormat, l.w, l.h, 0, bytes, data);
        } else if (subImage) {
            glTexSubImage2D(l.target, l.glLevel, 0, 0, l.w, l.h, info.format, info.type, data);
        } else {
            glTexImage2D(l.target, l.glLevel, GLint(info.internalFormat), l.w, l.h, 0, info.format, info.type, data);
        }
        return true;
    });
    // Parameters belong to the whole texture, so a cube map uses its common target here, not a
    // face target. The maximum level tells GL where the chain ends: five levels give 4, and the
    // texture counts as complete without the smaller ones.
    glTexParameteri(TargetOfKind(info.kind), GL_TEXTURE_MAX_LEVEL, levels - 1);
    return levels;
}

void xgCreatePlaceholderTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    g_Placeholder = name;
}

void xgDeletePlaceholderTexture() {
    if (g_Placeholder != 0) {
        GLuint name = g_Placeholder;
        glDeleteTextures(1, &name);
    }
    // Clearing the name makes a second call do nothing.
    g_Placeholder = 0;
}

uint32_t xgGetPlaceholderTexture() { return g_Placeholder; }
void xgSetTextureSizeLimit(uint32_t bytes) { g_SizeLimit = bytes; }
uint32_t xgGetTextureSizeLimit() { return g_SizeLimit; }
void xgSetTrilinearFiltering(int32_t on) { g_Trilinear = on; }
int32_t xgGetTrilinearFiltering() { return g_Trilinear; }

// Overwrites every field, the record pointer included, without freeing it, so it is meant for a
// texture that holds no record. The applied codes of -1 match no real code, so the first
// xgGLTextureSetFilter reaches GL.
void xgGLTextureInit(XgGLTexture* texture) {
    *texture = XgGLTexture{};
    texture->target = GL_TEXTURE_2D;
    texture->levels = 1;
    texture->magnifyCode = 1;
    texture->filterCode = 1;
    texture->appliedMagnifyCode = -1;
    texture->appliedFilterCode = -1;
}

// Resets the codes and the level count but keeps the record, target and sizes, so it can run on a
// texture in use. A code of -1 selects 1, which is linear filtering.
void xgGLTextureInitCodes(XgGLTexture* texture, int32_t filterCode, int32_t magnifyCode) {
    texture->filterCode = int16_t(filterCode == -1 ? 1 : filterCode);
    texture->magnifyCode = int16_t(magnifyCode == -1 ? 1 : magnifyCode);
    texture->levels = 1;
    texture->appliedFilterCode = -1;
    texture->appliedMagnifyCode = -1;
}

// Allocates on first use and then reuses the same block, so pointers from xgTextureUnitGetName
// stay valid until the release. If the allocation fails, the texture stays without a record. Only
// the words are copied; no GL texture is deleted here.
void xgGLTextureSetNameRecord(XgGLTexture* texture, const XgTextureNameRecord* record) {
    if (texture->nameRecord == nullptr) {
        texture->nameRecord = static_cast<XgTextureNameRecord*>(xgHeapAlloc(sizeof(XgTextureNameRecord)));
        if (texture->nameRecord == nullptr) return;
    }
    // The caller may pass the texture's own record, in which case there is nothing to copy.
    if (texture->nameRecord != record) *texture->nameRecord = *record;
}

void xgGLTextureRelease(XgGLTexture* texture) {
    if (texture->nameRecord == nullptr) return;
    const GLuint name = texture->nameRecord->words[0];
    // The comparison works only while g_Placeholder still holds the name, so textures using the
    // placeholder need to be released before xgDeletePlaceholderTexture.
    if (name != 0 && name != g_Placeholder) glDeleteTextures(1, &name);
    xgHeapFree(texture->nameRecord);
    texture->nameRecord = nullptr;
}

int xgGLTextureCreateFromContainer(XgGLTexture* texture, const void* chunk, XgTextureNameRecord* out,
                                   int32_t filterCode, int32_t magnifyCode, size_t size) {
    // The codes are reset before the chunk is examined, so they change even when the call fails.
    xgGLTextureInitCodes(texture, filterCode, magnifyCode);
    size_t payloadSize = 0;
    const uint8_t* payload = xgFindTexturePayload(chunk, size, &payloadSize);
    if (payload == nullptr) return 0;
    *out = XgTextureNameRecord{};
    out->words[0] = NewName();
    if (FillName(texture, out, payload, payloadSize, 0) < 0) {
        // The name was never filled: give it back rather than leak it.
        const GLuint name = out->words[0];
        glDeleteTextures(1, &name);
        out->words[0] = 0;
        return 0;
    }
    xgGLTextureSetNameRecord(texture, out);
    return 1;
}

int xgGLTextureUpdateFromContainer(XgGLTexture* texture, const void* chunk, XgTextureNameRecord* record,
                                   int32_t filterCode, int32_t magnifyCode, size_t size) {
    if (texture->nameRecord == nullptr || record == nullptr) return 0;
    xgGLTextureInitCodes(texture, filterCode, magnifyCode);
    size_t payloadSize = 0;
    const uint8_t* payload = xgFindTexturePayload(chunk, size, &payloadSize);
    if (payload == nullptr) return 0;
    // Binds the name in the caller's record, not the one in the texture's copy, which is why the
    // two must agree. The copy is refreshed afterwards because the sampling step clears words 1 to
    // 3.
    if (FillName(texture, record, payload, payloadSize, 1) < 0) return 0;
    xgGLTextureSetNameRecord(texture, record);
    return 1;
}

int xgGLTextureReload(XgGLTexture* texture, const void* chunk, size_t size) {
    // The new name is built in a local record and copied into the texture only on success, so a
    // failed reload leaves the previous record, such as the placeholder, in place.
    XgTextureNameRecord record{};
    const int ok =
        xgGLTextureCreateFromContainer(texture, chunk, &record, texture->filterCode, texture->magnifyCode, size);
    return ok;
}

// Works on the caller's record alone: the texture's own copy is not updated, and its current codes
// are used without a reset. A return of 0 can mean no chunk, a failure or no level large enough to
// upload.
int32_t xgGLTextureFill(XgGLTexture* texture, XgTextureNameRecord* record, const void* chunk, uint32_t word1,
                        uint32_t word2, int subImage, size_t size) {
    if (chunk == nullptr) {
        if (!subImage) {
            record->words[1] = word1;
            record->words[2] = word2;
            record->words[3] = 0;
        }
        return 0;
    }
    size_t payloadSize = 0;
    const uint8_t* payload = xgFindTexturePayload(chunk, size, &payloadSize);
    if (payload == nullptr) return 0;
    if (!subImage) record->words[0] = NewName();
    const int32_t levels = FillName(texture, record, payload, payloadSize, subImage);
    // Set after FillName, whose sampling step would otherwise clear them.
    record->words[1] = word1;
    record->words[2] = word2;
    record->words[3] = 0;
    return levels < 0 ? 0 : levels;
}

int xgGLTextureCreateEmpty(XgGLTexture* texture, XgTextureNameRecord* out, int32_t width, int32_t height, int32_t kind,
                           int32_t filterCode, int32_t magnifyCode) {
    xgGLTextureInitCodes(texture, filterCode, magnifyCode);
    *out = XgTextureNameRecord{};
    out->words[0] = NewName();
    texture->target = TargetOfKind(kind);
    glBindTexture(texture->target, out->words[0]);
    texture->appliedFilterCode = texture->filterCode;
    texture->appliedMagnifyCode = texture->magnifyCode;
    // The codes go to GL as given, without xgAdaptFilterCode, and no image storage is allocated
    // here.
    ApplyCodes(texture->target, texture->filterCode, texture->magnifyCode);
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
    xgGLTextureSetNameRecord(texture, out);
    return 1;
}

int xgGLTextureUsePlaceholder(XgGLTexture* texture, const void*, XgTextureNameRecord* out, int32_t filterCode,
                              int32_t magnifyCode) {
    // Only stores the codes and makes no GL call, since the placeholder is shared and has its own
    // sampling. xgGLTextureReload later passes these stored codes on to the real upload.
    xgGLTextureInitCodes(texture, filterCode, magnifyCode);
    *out = XgTextureNameRecord{{g_Placeholder, 0, 0, 0}};
    xgGLTextureSetNameRecord(texture, out);
    return 1;
}

int xgGLTextureSetFilter(XgGLTexture* texture, int32_t filterCode, int32_t magnifyCode) {
    if (texture->nameRecord == nullptr) return 0;
    // A new code is adapted to the level count before the comparison: code 1 on a texture of five
    // levels with trilinear off becomes 4, and if 4 is already applied GL is not touched. The
    // stored codes are not changed, so passing -1 later returns to them.
    const int32_t filter = filterCode == -1 ? texture->filterCode : xgAdaptFilterCode(filterCode, texture->levels);
    const int32_t magnify = magnifyCode == -1 ? texture->magnifyCode : magnifyCode;
    if (filter == texture->appliedFilterCode && magnify == texture->appliedMagnifyCode) return 1;
    texture->appliedFilterCode = int16_t(filter);
    texture->appliedMagnifyCode = int16_t(magnify);
    glBindTexture(GL_TEXTURE_2D, texture->nameRecord->words[0]);
    ApplyCodes(GL_TEXTURE_2D, filter, magnify);
    return 1;
}

XgTextureNameRecord* xgTextureUnitGetName(XgGLTexture* texture) { return texture->nameRecord; }

int xgGLTextureMakeResident(XgGLTexture*) { return 0; }
