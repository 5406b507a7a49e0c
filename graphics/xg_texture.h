#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xg_dds.h"
#include "graphics/xg_handle.h"

class XgTextureUnit;
class XgTextureSurface;

// Texture handles. XgTexture (tag "HTEX") is a set of textures that owns one
// reference to each of its texture units and a texture list, the table of
// name records the back end binds by index. XgTextureSurface (tag "HTSF") is
// one texture: a render target of a size and surface format, or a unit
// shared out of an XgTexture. Both are handles without a data copy: a
// container is read where its owner (a resource bank) holds it, and a
// deferred upload may read it there later, so the block must outlive the
// uploads.
//
// Construction failure sets the handle's failure bit (30); success sets the
// ready bit (29). A set can be left neither (an empty container or table).

// Texture list as the back end reads it: count, pointer to the first entry,
// then count 16-byte name records (16 n + 8 bytes, from the low region).
struct XgTextureList {
    int32_t count;
    KoPtr32<XgTextureNameRecord> entries;
    XgTextureNameRecord* Entry(int32_t i) { return entries.Get() + i; }
};
static_assert(sizeof(XgTextureList) == 8);
static_assert(sizeof(XgTextureNameRecord) == 16);

class XgTexture : public XgHandle {
public:
    // The textures of one texture container block ("DDS ", "DSCK", "PVRT",
    // or those behind "DDM ", "PVMH", "GBIX", "DSFN" chunks) of size bytes.
    // The chunk walk stays inside the block: a tag outside those lists, or
    // a count above the chunks present, fails the handle (error 28).
    explicit XgTexture(const void* container, size_t size = XG_DATA_SIZE_UNKNOWN);
    // The textures an "HTTB" table names: entry word c < 0x1000000 is
    // texture c of base, else texture (c & 0xFFFF) of group (c >> 16) & 0xFF,
    // a group outside the array (or null) meaning texture 0 of group 0. An
    // entry whose texture does not exist fails the handle (error 29).
    XgTexture(const void* table, XgTexture* base, XgTexture** groups, int32_t groupCount,
              size_t size = XG_DATA_SIZE_UNKNOWN);
    // The units of count surfaces, in order.
    XgTexture(XgTextureSurface** surfaces, int32_t count);
    // Drops every unit reference; frees the unit array and the list.
    ~XgTexture() override;

    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    int32_t count = 0;
    XgTextureUnit** units = nullptr;
    XgTextureList* list = nullptr;
    int32_t listComplete = 0;

private:
    bool Allocate(int32_t n);
    void Fail(int32_t level, int32_t code);
};

class XgTextureSurface : public XgHandle {
public:
    // A new unit of the format (see XgTextureUnit); data is a texture chunk
    // for formats that are not render targets.
    XgTextureSurface(int32_t width, int32_t height, uint32_t format, const void* data,
                     size_t size = XG_DATA_SIZE_UNKNOWN);
    // Unit i of t, shared (error 47 outside 0..count-1, 48 for a null unit).
    XgTextureSurface(XgTexture* t, int32_t i);
    ~XgTextureSurface() override;

    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    XgTextureUnit* unit = nullptr;
    int32_t entryCount = 0;
    XgTextureNameRecord* record = nullptr;
    XgTextureNameRecord nameRecord{};
};

// The walk over a texture container block of size bytes (XgTexture's
// container constructor). First: the texture count and the offset of the
// first texture chunk, past any "DDM ", "PVMH", "GBIX" and "DSFN" chunks;
// EMPTY for a count of 0, BAD for any other tag or a walk leaving the block.
// Next: the offset of the chunk after the one at offset (size at the end).
enum : int32_t { XG_TEXTURE_WALK_OK = 1, XG_TEXTURE_WALK_EMPTY = 0, XG_TEXTURE_WALK_BAD = -1 };
int32_t xgTextureContainerFirst(const void* container, size_t size, int32_t* count, uint64_t* offset);
uint64_t xgTextureContainerNext(const void* container, size_t size, uint64_t offset);

// Puts the unit of s into slot i of t (0 outside the slots; 0 and t failed
// when s has no unit). 1 otherwise; an unchanged slot keeps listComplete.
int xgTextureListSetTexture(XgTexture* t, XgTextureSurface* s, int32_t i);
// Copies the names of uploaded units into the list until all are final,
// then makes it the back end's current list. 0 (error 48) without units.
int xgTextureListRefresh(XgTexture* t);
XgTextureNameRecord* xgTextureGetListEntry(XgTexture* t, int32_t i);
// GL name of the surface's unit; 0 when anything on the way is missing.
uint32_t xgTextureGetGLName(XgTextureSurface* s);
int xgTextureSurfaceMakeResident(XgTextureSurface* s, int32_t stage);

// Texture projector: a surface with its own texture matrix, handed to the
// back end's projected-texture slots 0 and 1.
struct XgTextureProjector {
    XgTextureSurface* texture;
    float matrix[16];  // column-major
    float params[3];
};

void xgTextureProjectorInit(XgTextureProjector* p);
// Slot 0 or 1 with a texture: passes it to the back end and returns 1;
// otherwise 0.
int xgTextureProjectorApply(XgTextureProjector* p, uint32_t slot);
