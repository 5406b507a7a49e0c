/*
 * Builds sets of textures from container blocks, index tables or existing surfaces, and hands
 * their name lists to the back end. A set keeps two parallel arrays, unit pointers and name
 * records, and each filled slot holds one counted reference to its unit. Construction checks the
 * input, allocates both arrays, fills the slots in order and sets the ready bit last. Problems
 * show in the handle's status and the error report, so a caller must look at the status before
 * using a new set. Refreshing a set copies the names of uploaded units into its list and makes
 * that list current.
 */
#include "graphics/xg_texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "graphics/xg_error.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_view.h"

namespace {

// A code can cover several cases: 47 is reported both for a table longer than its base set and for
// a surface index outside its set.
constexpr int32_t kErrorNoSystem = 24;
constexpr int32_t kErrorBadFormat = 28;
constexpr int32_t kErrorBadUnit = 29;
constexpr int32_t kErrorAllocation = 32;
constexpr int32_t kErrorUnitAllocation = 33;
constexpr int32_t kErrorCreation = 36;
constexpr int32_t kErrorEmptyContainer = 37;
constexpr int32_t kErrorBadIndex = 47;
constexpr int32_t kErrorEmpty = 48;
constexpr int32_t kErrorSurfaceEmpty = 49;

// Assembles the word byte by byte, so p needs no alignment and the host's byte order does not
// matter. Bytes 10 02 00 00 (hex) give 0x210, which is 528.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Four bytes must be readable at p. The blank in a tag such as "DDM " takes part in the
// comparison.
bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Offset of the chunk after the one at offset (sizes run in whole words).
uint64_t NextChunk(const uint8_t* block, uint64_t offset) {
    // The 8 bytes are the tag and the size word. The size is rounded down to a multiple of 4, so
    // size 10 advances by 8 + 8 = 16. The sum is 64 bits wide and cannot wrap on a huge size word.
    return offset + 8 + (Le32(block + offset + 4) & ~uint32_t(3));
}

// From offset, past every "DDM ", "DSFN", "GBIX" and "PVMH" chunk to the
// first "DSCK" or "PVRT" chunk; false for any other tag or the block's end.
bool WalkToTexture(const uint8_t* block, size_t size, uint64_t* offset) {
    uint64_t at = *offset;
    // A whole chunk header must fit before it is read. Each step advances by at least 8, so the
    // loop ends even when the sizes are 0. The caller's offset is written only on success.
    while (at + 8 <= size) {
        const uint8_t* p = block + at;
        if (TagIs(p, "DSCK") || TagIs(p, "PVRT")) {
            *offset = at;
            return true;
        }
        if (!TagIs(p, "DDM ") && !TagIs(p, "DSFN") && !TagIs(p, "GBIX") && !TagIs(p, "PVMH")) return false;
        at = NextChunk(block, at);
    }
    return false;
}

}  // namespace

// --- XgTexture ---------------------------------------------------------------

void XgTexture::Fail(int32_t level, int32_t code) {
    xgReportError(level, code);
    // Adds the bit to the status and frees nothing; whatever was allocated or referenced so far is
    // left to the destructor.
    SetStatus(GetStatus() | kStatusConstructFailed);
}

bool XgTexture::Allocate(int32_t n) {
    // At least one slot, so that an empty set still has its arrays.
    units = static_cast<XgTextureUnit**>(KoHeapAlloc(sizeof(XgTextureUnit*) * size_t(n > 0 ? n : 1), 0));
    // Header and records share one allocation, with the records directly behind the header: 3
    // textures take 3 * 16 + 8 = 56 bytes.
    const size_t listSize = sizeof(XgTextureNameRecord) * size_t(n) + sizeof(XgTextureList);
    list = static_cast<XgTextureList*>(KoHeapAlloc(listSize, 0));
    // If just one allocation succeeded, its pointer stays in the member and count stays 0, so the
    // destructor frees it without visiting any slot.
    if (units == nullptr || list == nullptr) {
        Fail(3, kErrorAllocation);
        return false;
    }
    std::memset(list, 0, listSize);
    list->count = n;
    list->entries.Set(reinterpret_cast<XgTextureNameRecord*>(list + 1));
    // The slots must be null before count is set, because the destructor walks all count slots
    // even when filling stopped halfway.
    for (int32_t i = 0; i < n; ++i) units[i] = nullptr;
    count = n;
    return true;
}

int32_t xgTextureContainerFirst(const void* container, size_t size, int32_t* count, uint64_t* offset) {
    const uint8_t* block = static_cast<const uint8_t*>(container);
    *count = 0;
    *offset = 0;
    if (block == nullptr || size < 8) return XG_TEXTURE_WALK_BAD;
    if (TagIs(block, "DDM ") || TagIs(block, "PVMH")) {
        if (size < 12) return XG_TEXTURE_WALK_BAD;
        // The texture count is the 16-bit little-endian value at bytes 10 and 11, hence the
        // 12-byte minimum above.
        const int32_t n = int32_t(uint32_t(block[10]) | uint32_t(block[11]) << 8);
        if (n == 0) return XG_TEXTURE_WALK_EMPTY;
        if (!WalkToTexture(block, size, offset)) return XG_TEXTURE_WALK_BAD;
        *count = n;
        return XG_TEXTURE_WALK_OK;
    }
    // The leading chunk describes a single texture. With a "GBIX" chunk of size 8 followed by
    // "PVRT", the walk gives count 1 and offset 16.
    if (TagIs(block, "GBIX")) {
        if (!WalkToTexture(block, size, offset)) return XG_TEXTURE_WALK_BAD;
        *count = 1;
        return XG_TEXTURE_WALK_OK;
    }
    // The block itself is the texture, so the offset stays 0.
    if (TagIs(block, "DDS ") || TagIs(block, "DSCK") || TagIs(block, "PVRT")) {
        *count = 1;
        return XG_TEXTURE_WALK_OK;
    }
    return XG_TEXTURE_WALK_BAD;
}

uint64_t xgTextureContainerNext(const void* container, size_t size, uint64_t offset) {
    const uint8_t* block = static_cast<const uint8_t*>(container);
    // A header cut off by the block's end counts as the end. Results are capped at size, so a
    // caller that finds fewer than 8 bytes left knows the chunks have run out. The tag is not
    // looked at.
    if (offset + 8 > size) return size;
    return std::min<uint64_t>(NextChunk(block, offset), size);
}

XgTexture::XgTexture(const void* container, size_t size) : XgHandle(nullptr) {
    SetTag("HTEX");
    if (IsConstructFailed()) return;
    const uint8_t* block = static_cast<const uint8_t*>(container);
    int32_t n = 0;
    uint64_t offset = 0;
    const int32_t walk = xgTextureContainerFirst(container, size, &n, &offset);
    // Reported at level 1 without the failure bit: the handle ends up neither ready nor failed,
    // and its arrays stay null.
    if (walk == XG_TEXTURE_WALK_EMPTY) {
        xgReportError(1, kErrorEmptyContainer);
        return;
    }
    if (walk != XG_TEXTURE_WALK_OK) {
        Fail(3, kErrorBadFormat);
        return;
    }
    if (!Allocate(n)) return;
    XgTextureSystem* system = xgGetTextureSystem();
    for (int32_t i = 0; i < n; ++i) {
        // A count above the chunks present ends here, inside the block.
        if (offset + 8 > size) {
            Fail(3, kErrorBadFormat);
            return;
        }
        if (system == nullptr) {
            Fail(3, kErrorUnitAllocation);
            return;
        }
        // The unit is given the address of its list entry, so the list must be allocated before
        // any unit is made. It also gets the number of bytes left in the block from its chunk on.
        XgTextureUnit* unit = new (std::nothrow) XgTextureUnit(system, block + offset, list->Entry(i), size - offset);
        if (unit == nullptr) {
            Fail(3, kErrorUnitAllocation);
            return;
        }
        if (unit->IsConstructFailed()) {
            // This unit is not in a slot yet, so the destructor would not find it and it is
            // deleted here. Units from earlier rounds are in their slots and are dropped by the
            // destructor.
            delete unit;
            Fail(3, kErrorCreation);
            return;
        }
        units[i] = unit;
        unit->AddRef();
        offset = xgTextureContainerNext(container, size, offset);
    }
    SetReady();
}

XgTexture::XgTexture(const void* table, XgTexture* base, XgTexture** groups, int32_t groupCount, size_t size)
    : XgHandle(nullptr) {
    SetTag("HTEX");
    if (IsConstructFailed()) return;
    if (base == nullptr && groups == nullptr) {
        Fail(3, kErrorEmpty);
        return;
    }
    const uint8_t* chunk = static_cast<const uint8_t*>(table);
    if (chunk == nullptr || size < 12 || !TagIs(chunk, "HTTB")) {
        Fail(3, kErrorBadFormat);
        return;
    }
    // The word at byte 8 is the offset of the count word, and the entry words follow the count.
    // With offset 12 and 2 entries the table needs 12 + 4 + 8 = 24 bytes.
    const uint64_t start = Le32(chunk + 8);
    if (start + 4 > size) {
        Fail(3, kErrorBadFormat);
        return;
    }
    const uint32_t n = Le32(chunk + start);
    if (n == 0) return;
    // The count is cast to int32_t below, so larger values are refused first. The 64-bit sum keeps
    // the size test from wrapping.
    if (n > INT32_MAX || start + 4 + uint64_t(n) * 4 > size) {
        Fail(3, kErrorBadFormat);
        return;
    }
    // With a base and no groups, the base needs at least as many textures as the table has
    // entries, whichever ones they name. A shorter base leaves the handle neither ready nor
    // failed.
    if (groups == nullptr && base != nullptr && base->count < int32_t(n)) {
        xgReportError(1, kErrorBadIndex);
        return;
    }
    if (!Allocate(int32_t(n))) return;
    for (int32_t i = 0; i < int32_t(n); ++i) {
        const uint32_t c = Le32(chunk + start + 4 + 4 * uint64_t(i));
        XgTexture* source = nullptr;
        int32_t index = 0;
        if (c < 0x1000000u) {
            source = base;
            index = int32_t(c);
        } else {
            // The top byte only marks a group entry and is then ignored: 0x01020005 means texture
            // 5 of group 2.
            const int32_t group = int32_t((c >> 16) & 0xFF);
            if (groups != nullptr && group < groupCount && groups[group] != nullptr) {
                source = groups[group];
                index = int32_t(c & 0xFFFF);
            } else {
                source = groups != nullptr && groupCount > 0 ? groups[0] : nullptr;
                index = 0;
            }
        }
        // An entry naming a texture its source does not have is refused
        // rather than read past the source's arrays.
        if (source == nullptr || source->units == nullptr || index >= source->count ||
            source->units[index] == nullptr) {
            Fail(3, kErrorBadUnit);
            return;
        }
        *list->Entry(i) = *source->list->Entry(index);
        // The unit is shared, not duplicated. The record copied above is a snapshot; listComplete
        // is still 0, so a later refresh picks up names that change with the upload.
        units[i] = source->units[index];
        units[i]->AddRef();
    }
    SetReady();
}

XgTexture::XgTexture(XgTextureSurface** surfaces, int32_t n) : XgHandle(nullptr) {
    SetTag("HTEX");
    if (IsConstructFailed()) return;
    if (n < 0 || (n > 0 && surfaces == nullptr)) {
        Fail(3, kErrorSurfaceEmpty);
        return;
    }
    // Every surface is checked before anything is allocated, so a bad one leaves no references
    // behind. With n of 0 the array may be null and the set becomes ready without slots.
    for (int32_t i = 0; i < n; ++i) {
        if (surfaces[i] == nullptr || surfaces[i]->unit == nullptr) {
            Fail(3, kErrorSurfaceEmpty);
            return;
        }
    }
    if (!Allocate(n)) return;
    for (int32_t i = 0; i < n; ++i) {
        XgTextureNameRecord* name = xgTextureGetGLNamePtr(surfaces[i]->unit);
        // Without a name record the entry keeps the zeros written by Allocate.
        if (name != nullptr) *list->Entry(i) = *name;
        units[i] = surfaces[i]->unit;
        units[i]->AddRef();
    }
    listComplete = 0;
    SetReady();
}

XgTexture::~XgTexture() {
    if (units != nullptr) {
        // Units are dropped while the list still exists, since units made from a container were
        // given addresses inside it. Slots that were never filled are passed on as null.
        for (int32_t i = 0; i < count; ++i) XgTextureUnit::Drop(units[i]);
        KoHeapFree(units, 0);
    }
    if (list != nullptr) KoHeapFree(list, 0);
    units = nullptr;
    list = nullptr;
    count = 0;
}

int xgTextureListSetTexture(XgTexture* t, XgTextureSurface* s, int32_t i) {
    if (i < 0 || i >= t->count) return 0;
    if (s == nullptr || s->unit == nullptr) {
        xgReportError(3, kErrorSurfaceEmpty);
        t->SetStatus(t->GetStatus() | KoObject::kStatusConstructFailed);
        return 0;
    }
    // Returning here matters: dropping the old reference first could destroy the very unit that is
    // about to be stored again.
    if (t->units[i] == s->unit) return 1;
    XgTextureUnit::Drop(t->units[i]);
    t->units[i] = s->unit;
    s->unit->AddRef();
    // When the new unit has no name record the entry is cleared, so the previous unit's name does
    // not linger in the list.
    XgTextureNameRecord* name = xgTextureGetGLNamePtr(s->unit);
    *t->list->Entry(i) = name != nullptr ? *name : XgTextureNameRecord{};
    t->listComplete = 0;
    return 1;
}

int xgTextureListRefresh(XgTexture* t) {
    if (t->units == nullptr) {
        xgReportError(3, kErrorEmpty);
        return 0;
    }
    // Once every unit has been uploaded, later calls skip the copying until a slot changes. With
    // one of three units pending, two entries are copied, the flag stays 0 and the next call goes
    // over all three again. A null slot also keeps the flag at 0.
    if (!t->listComplete) {
        bool all = true;
        for (int32_t i = 0; i < t->count; ++i) {
            XgTextureUnit* unit = t->units[i];
            if (unit != nullptr && unit->uploaded) {
                XgTextureNameRecord* name = xgTextureGetGLNamePtr(unit);
                if (name != nullptr) *t->list->Entry(i) = *name;
            } else {
                all = false;
            }
        }
        if (all) t->listComplete = 1;
    }
    // The back end reads the same layout: count, a word, then the entries.
    xggldSetCurrentTexList(reinterpret_cast<XggldTexList*>(t->list));
    return 1;
}

// Nothing is checked: the list must exist and i must lie in 0..count-1.
XgTextureNameRecord* xgTextureGetListEntry(XgTexture* t, int32_t i) { return t->list->Entry(i); }

// --- XgTextureSurface ----------------------------------------------------------

XgTextureSurface::XgTextureSurface(int32_t width, int32_t height, uint32_t format, const void* data, size_t size)
    : XgHandle(nullptr) {
    SetTag("HTSF");
    if (IsConstructFailed()) return;
    XgTextureSystem* system = xgGetTextureSystem();
    if (system == nullptr) {
        xgReportError(3, kErrorNoSystem);
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    // Here the name record is the surface's own member instead of an entry in a set's list.
    XgTextureUnit* made = new (std::nothrow) XgTextureUnit(system, &nameRecord, width, height, format, data, size);
    if (made == nullptr || made->IsConstructFailed()) {
        delete made;
        xgReportError(3, kErrorCreation);
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    unit = made;
    entryCount = 1;
    record = &nameRecord;
    unit->AddRef();
    SetReady();
}

XgTextureSurface::XgTextureSurface(XgTexture* t, int32_t i) : XgHandle(nullptr) {
    SetTag("HTSF");
    if (IsConstructFailed()) return;
    if (t == nullptr || i < 0 || i >= t->count) {
        xgReportError(3, kErrorBadIndex);
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    if (t->units == nullptr || t->units[i] == nullptr) {
        xgReportError(3, kErrorEmpty);
        SetStatus(GetStatus() | kStatusConstructFailed);
        return;
    }
    // The surface takes its own reference beside the set's. Its entryCount and record keep their
    // defaults, so names have to be looked up through the unit.
    unit = t->units[i];
    unit->AddRef();
    SetReady();
}

XgTextureSurface::~XgTextureSurface() {
    XgTextureUnit::Drop(unit);
    unit = nullptr;
}

uint32_t xgTextureGetGLName(XgTextureSurface* s) {
    if (s == nullptr || s->unit == nullptr || s->unit->glTexture == nullptr) return 0;
    const XgTextureNameRecord* name = xgTextureGetGLNamePtr(s->unit);
    return name != nullptr ? name->words[0] : 0;
}

// Unlike the name lookup above, this needs a non-null surface. The stage is passed on unchecked.
int xgTextureSurfaceMakeResident(XgTextureSurface* s, int32_t stage) {
    if (s->unit == nullptr) {
        xgReportError(3, kErrorSurfaceEmpty);
        return 0;
    }
    xgTextureUnitMakeResident(s->unit, stage);
    return 1;
}

// --- Projectors --------------------------------------------------------------

void xgTextureProjectorInit(XgTextureProjector* p) {
    // The texture is a plain pointer without a reference, so the surface must outlive its use by
    // the projector.
    p->texture = nullptr;
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, which makes it the identity.
    for (int i = 0; i < 16; ++i) p->matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    p->params[0] = p->params[1] = p->params[2] = 0.0f;
}

int xgTextureProjectorApply(XgTextureProjector* p, uint32_t slot) {
    // The slot is unsigned, so a negative number passed in becomes a large value and is refused
    // too.
    if (slot > 1 || p->texture == nullptr) return 0;
    xggldSetProjectorTexture(int32_t(slot), xgTextureGetGLName(p->texture), p->matrix, p->params[0], p->params[1],
                             p->params[2]);
    return 1;
}
