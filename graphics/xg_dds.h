#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_handle.h"

// Texture containers and DDS: finds the DDS payload of a texture chunk,
// reads its header and fills the GL texture object that a texture unit owns
// (2D, cube map or volume; S3TC or uncompressed), with the sampling chosen by
// two small codes.
//
// Texture chunks: "DDS " (the payload is the chunk), "DSCK" (payload 16 bytes
// in) and "PVRT" (payload 8 bytes in); the two tagged kinds carry their
// length as a little-endian word at byte 4 and end 8 + that many bytes in.
//
// Every reader takes the number of bytes readable at its pointer
// (XG_DATA_SIZE_UNKNOWN trusts the data): a header or a level that would run
// past them is refused as a bad format (error 28), never read.
//
// Main thread only; the GL calls need the library's context current.

// Texture name record (16 bytes): word 0 is the GL texture name, words 1 to
// 3 further words (0 for the textures made here).
struct XgTextureNameRecord {
    uint32_t words[4];
};
static_assert(sizeof(XgTextureNameRecord) == 16);

// Parsed DDS header.
struct XgDdsInfo {
    int32_t kind;  // 0 2D, 1 volume, 2 cube map (3 before the caps are read)
    uint32_t faceMask;
    int32_t formatIndex;  // row of xgDdsFormatTable, or 12..14 for DXT1/3/5
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t mipCount;
    int32_t bitsPerPixel;
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    const uint8_t* data;  // image data, 128 bytes after the header
};

enum XgDdsKind : int32_t { XG_DDS_2D = 0, XG_DDS_VOLUME = 1, XG_DDS_CUBE = 2, XG_DDS_UNREAD = 3 };

constexpr uint32_t XG_DDS_HEADER_SIZE = 128;
constexpr uint32_t XG_DDS_FLAG_MIPCOUNT = 0x20000;
constexpr uint32_t XG_DDS_CAPS2_CUBE = 0x200;
constexpr uint32_t XG_DDS_CAPS2_ALL_FACES = 0xFC00;
constexpr uint32_t XG_DDS_CAPS2_VOLUME = 0x200000;
constexpr int32_t XG_DDS_FORMAT_DXT1 = 12;
constexpr int32_t XG_DDS_FORMAT_DXT3 = 13;
constexpr int32_t XG_DDS_FORMAT_DXT5 = 14;

// The uncompressed formats: alpha, red, green, blue masks, then internal
// format, format and type. The row index is the format index; a row whose
// alpha mask is 0xFFFFFFFF ends the table.
extern const uint32_t xgDdsFormatTable[13][7];

// GL texture object of one texture unit.
struct XgGLTexture {
    XgTextureNameRecord* nameRecord;  // heap copy (xgHeapAlloc), or null
    uint32_t target;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t levels;
    int16_t magnifyCode;
    int16_t filterCode;
    int16_t appliedMagnifyCode;  // -1: none given to GL yet
    int16_t appliedFilterCode;
};

// The payload of a texture chunk, or null after error 8 "Bad texture data."
// (level 3, xgReportErrorCode). payloadSize (optional) receives the bytes
// readable at the payload: the chunk's own end for "DSCK" and "PVRT", both
// bounded by size.
const uint8_t* xgFindTexturePayload(const void* chunk, size_t size = XG_DATA_SIZE_UNKNOWN,
                                    size_t* payloadSize = nullptr);
// 1 with out filled, or 0. Failures other than the magic report error 28
// (level 3): an unknown four-character code, a bit count other than 8, 16 or
// 32, masks of no table row, a cube map without all six faces, and (with a
// known size) a header or image data that do not fit in size bytes.
int xgParseDdsHeader(const void* header, XgDdsInfo* out, size_t size = XG_DATA_SIZE_UNKNOWN);
// 128 plus the padded sizes of the levels of one 2D image (a compressed level
// below 4 pixels ends the sum); 0 when the header cannot be parsed.
uint32_t xgDdsGetDataSize(const void* header);
// Bytes the upload reads: 128 plus every face and level (volumes: every
// slice) as the upload walks them, each padded to 4; 0 when unparsable.
uint64_t xgDdsGetUploadSize(const void* header, size_t size = XG_DATA_SIZE_UNKNOWN);
// Faces 0..5 give the cube-map face targets, larger values GL_TEXTURE_2D.
uint32_t xgCubeFaceTarget(int32_t face);

// Minifying filter, anisotropy and magnify filter of the two codes.
void xgTextureFilterToGL(int32_t filterCode, int32_t magnifyCode, uint32_t* minFilter, float* anisotropy,
                         uint32_t* magFilter);
// The filter code adapted to a level count (fewer than 2: no mipmap filter;
// 2 or more: a mipmap filter, trilinear when the switch is on).
int32_t xgAdaptFilterCode(int32_t filterCode, int32_t levels);

// Uploads every face and level of the payload into the texture bound to its
// target (sub-images: into the existing levels). Returns the levels uploaded
// per face, or -1 when the header cannot be parsed.
int32_t xgDdsUploadLevels(const void* payload, int subImage, size_t size = XG_DATA_SIZE_UNKNOWN);

void xgCreatePlaceholderTexture();
void xgDeletePlaceholderTexture();
uint32_t xgGetPlaceholderTexture();
// Levels above the limit (bytes; 0 none) are skipped unless last.
void xgSetTextureSizeLimit(uint32_t bytes);
uint32_t xgGetTextureSizeLimit();
void xgSetTrilinearFiltering(int32_t on);
int32_t xgGetTrilinearFiltering();

void xgGLTextureInit(XgGLTexture* texture);
void xgGLTextureInitCodes(XgGLTexture* texture, int32_t filterCode, int32_t magnifyCode);
void xgGLTextureSetNameRecord(XgGLTexture* texture, const XgTextureNameRecord* record);
// Deletes the GL texture (never the placeholder) and frees the record copy.
void xgGLTextureRelease(XgGLTexture* texture);
// A new GL texture from the chunk, its record written to out and copied into
// the texture. 1, or 0 without a payload or with an unparsable header.
int xgGLTextureCreateFromContainer(XgGLTexture* texture, const void* chunk, XgTextureNameRecord* out,
                                   int32_t filterCode, int32_t magnifyCode, size_t size = XG_DATA_SIZE_UNKNOWN);
// Refills the texture's existing GL texture (the record must be the one the
// texture holds a copy of) with sub-images. 1, also when no level fitted.
int xgGLTextureUpdateFromContainer(XgGLTexture* texture, const void* chunk, XgTextureNameRecord* record,
                                   int32_t filterCode, int32_t magnifyCode, size_t size = XG_DATA_SIZE_UNKNOWN);
// A new GL name in the texture's own record, filled from the chunk (a
// deferred upload).
int xgGLTextureReload(XgGLTexture* texture, const void* chunk, size_t size = XG_DATA_SIZE_UNKNOWN);
// Fills record from the chunk; returns the level count (0 on failure).
int32_t xgGLTextureFill(XgGLTexture* texture, XgTextureNameRecord* record, const void* chunk, uint32_t word1,
                        uint32_t word2, int subImage, size_t size = XG_DATA_SIZE_UNKNOWN);
// An image-less texture of the kind (1 volume, 2 cube map, else 2D) for a
// render target. Returns 1.
int xgGLTextureCreateEmpty(XgGLTexture* texture, XgTextureNameRecord* out, int32_t width, int32_t height, int32_t kind,
                           int32_t filterCode, int32_t magnifyCode);
// The placeholder as the texture's record (a unit waiting for its upload).
int xgGLTextureUsePlaceholder(XgGLTexture* texture, const void* chunk, XgTextureNameRecord* out, int32_t filterCode,
                              int32_t magnifyCode);
// -1 keeps a stored code; touches GL only when the applied codes change.
int xgGLTextureSetFilter(XgGLTexture* texture, int32_t filterCode, int32_t magnifyCode);
XgTextureNameRecord* xgTextureUnitGetName(XgGLTexture* texture);
int xgGLTextureMakeResident(XgGLTexture* texture);
