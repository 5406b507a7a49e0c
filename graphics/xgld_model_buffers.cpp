// GL buffers of model data and model copies.
#include "graphics/xgld_model_buffers.h"

#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xgld_immediate.h"
#include "graphics/xgld_vertex_blend.h"

#include "graphics/xg_gl.h"

namespace {

// Builds GL buffers for a model's vertex and index lists, copies materials, lists, meshes or whole
// models into one caller-supplied block, and lays out deform buffers for lists that carry blend
// weights or indices. The copy and layout routines share one scheme: a run with a null destination
// only adds up bytes, and a run with a block of that size writes the same layout, so both runs
// must make the same choices. Records hold 32-bit pointer words that are redirected into the copy,
// or turned into byte offsets once a GL buffer holds the data. An own-buffer flag on each list
// entry decides which buffers the release routines delete. Runs that create, map or delete buffers
// need a current GL context.
size_t Pad4(size_t n) { return (n + 3) & ~size_t{3}; }

// The cursor of a copy: counts bytes, and writes them when it has a block.
class Out {
public:
    // A null destination makes a sizing cursor. With a block there is no bounds check, so the
    // block must hold at least the size that a sizing run with the same arguments returned.
    explicit Out(void* destination) : m_Base(static_cast<uint8_t*>(destination)) {}
    bool Writing() const { return m_Base != nullptr; }
    // Reserves n bytes (rounded up to 4) and copies src (when given) into
    // them; null while sizing.
    uint8_t* Put(const void* src, size_t n) {
        // The address is taken before the cursor moves. With 8 bytes used, Put of 6 bytes returns
        // base + 8, clears the two padding bytes at 14 and 15, and leaves the cursor at 16.
        uint8_t* at = m_Base != nullptr ? m_Base + m_Size : nullptr;
        if (at != nullptr) {
            // Without a source the reserved bytes keep whatever the block held, apart from the
            // padding, so the caller has to fill them.
            if (src != nullptr && n != 0) std::memcpy(at, src, n);
            if (Pad4(n) != n) std::memset(at + n, 0, Pad4(n) - n);
        }
        // The cursor advances in both runs by the same padded amount, which is what makes the
        // sizing result match the written layout.
        m_Size += Pad4(n);
        return at;
    }
    // A size past 32 bits (one record counted many times) saturates: no
    // heap gives that block, so the copy is refused rather than cut short.
    uint32_t Size() const { return m_Size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(m_Size); }

private:
    uint8_t* m_Base;
    // Held as size_t so that, where that is 64 bits wide, a sum past 4 GB is still seen by Size()
    // instead of wrapping.
    size_t m_Size = 0;
};

void StreamListShared() {
    // Static, so the flag outlives the call and the warning can be held to one print however many
    // lists are shared.
    static bool told = false;
    KoPrintWarningOnce(&told, "xggldModelDrawCopy: stream-form index lists are shared with the source.");
}

// A stream-form vertex list: the record, then each stream's elements.
XggldRawVertexList* CopyRawVertexList(Out& out, const XggldRawVertexList* list) {
    // The record is copied whole, so its stream pointers still refer to the source until the loop
    // below redirects them.
    auto* copy = reinterpret_cast<XggldRawVertexList*>(out.Put(list, sizeof *list));
    for (int k = 0; k < 4; ++k) {
        const XggldRawStream& stream = list->streams[k];
        // An absent stream takes no bytes, and its null pointer has already come across with the
        // record.
        if (!stream.elements) continue;
        // One factor is widened to size_t before the multiplication, so a large count times the
        // element size does not wrap at 32 bits.
        uint8_t* data = out.Put(stream.elements.Get(), size_t(stream.count) * stream.size);
        if (copy != nullptr) copy->streams[k].elements.Set(reinterpret_cast<float*>(data));
    }
    return copy;
}

// 16-bit index words behind a stream-form record, rounded up to 4 bytes.
uint16_t* CopyWords(Out& out, const KoPtr32<uint16_t>& words, size_t count) {
    // A null source takes no bytes and yields null, in the sizing run as well as the writing run.
    // An odd count is padded: 3 words are 6 bytes and take 8.
    if (!words) return nullptr;
    return reinterpret_cast<uint16_t*>(out.Put(words.Get(), 2 * count));
}

// A stream-form index list of the kind `flags` (the entry's whole flag
// word): the record, then its strip lengths and index tuples. Null (and
// nothing taken) for an unknown kind.
void* CopyRawIndexList(Out& out, uint32_t flags, const void* record) {
    // The comparison is with the complete flag word, so a known kind with an additional bit set
    // lands in the default case.
    switch (flags) {
        case XGGLD_ILIST_STRIPS:
        case XGGLD_ILIST_STRIPS2: {
            const auto* list = static_cast<const XggldRawStrips*>(record);
            auto* copy = reinterpret_cast<XggldRawStrips*>(out.Put(list, sizeof *list));
            // The record does not give the total number of strip vertices, so it is summed from
            // the lengths. Lengths 5 and 3 with a width of 2 give 8 * 2 = 16 words, or 32 bytes.
            // Without lengths the sum stays 0 and no tuple bytes are taken.
            size_t vertices = 0;
            if (list->lengths) {
                for (uint32_t i = 0; i < list->count; ++i) vertices += list->lengths.Get()[i];
            }
            uint16_t* lengths = CopyWords(out, list->lengths, list->count);
            uint16_t* tuples = CopyWords(out, list->tuples, vertices * list->width);
            if (copy != nullptr) {
                copy->lengths.Set(lengths);
                copy->tuples.Set(tuples);
            }
            return copy;
        }
        case XGGLD_ILIST_TRIANGLES:
        case XGGLD_ILIST_QUADS: {
            const auto* list = static_cast<const XggldRawPrimitives*>(record);
            auto* copy = reinterpret_cast<XggldRawPrimitives*>(out.Put(list, sizeof *list));
            // Each corner has `width` index words. Ten triangles of width 3 need 10 * 3 * 3 = 90
            // words, which is 180 bytes.
            const size_t corners = flags == XGGLD_ILIST_TRIANGLES ? 3 : 4;
            uint16_t* tuples = CopyWords(out, list->tuples, size_t(list->count) * corners * list->width);
            if (copy != nullptr) copy->tuples.Set(tuples);
            return copy;
        }
        case XGGLD_ILIST_TRIS_QUADS: {
            const auto* list = static_cast<const XggldRawTrianglesQuads*>(record);
            auto* copy = reinterpret_cast<XggldRawTrianglesQuads*>(out.Put(list, sizeof *list));
            // Triangles and quads have separate tuple arrays, laid one after the other and padded
            // separately, so each needs its own pointer set below.
            uint16_t* triangles = CopyWords(out, list->triangleTuples, size_t(list->triangles) * 3 * list->width);
            uint16_t* quads = CopyWords(out, list->quadTuples, size_t(list->quads) * 4 * list->width);
            if (copy != nullptr) {
                copy->triangleTuples.Set(triangles);
                copy->quadTuples.Set(quads);
            }
            return copy;
        }
        default:
            return nullptr;
    }
}

// Either kind of blend data is enough, so a list with only weights or only indices also counts.
bool Blended(const XggldVertexList* list) { return (list->format & (XGGLD_VF_WEIGHTS | XGGLD_VF_INDICES)) != 0; }

// A stride of 0 means tightly packed, as in GL, and the distance is then worked out from the type.
// Three GL_SHORT components give 2 * 3 = 6 bytes. A type not tested here counts as 4 bytes per
// component, which fits GL_FLOAT.
size_t EffectiveStride(const XggldVertexAttrib& d) {
    if (d.stride != 0) return d.stride;
    size_t size = 4;
    if (d.type == GL_BYTE || d.type == GL_UNSIGNED_BYTE) size = 1;
    if (d.type == GL_SHORT || d.type == GL_UNSIGNED_SHORT) size = 2;
    if (d.type == GL_DOUBLE) size = 8;
    return size * d.components;
}

// Bytes an attribute array really spans: the last vertex ends at its
// element, not at a whole stride (interleaved data ends there).
size_t ArrayExtent(const XggldVertexList* list, const XggldVertexAttrib& d) {
    // The early return keeps vertexCount - 1 from wrapping around for an empty list.
    if (list->vertexCount == 0) return 0;
    XggldVertexAttrib packed = d;
    // Clearing the stride makes EffectiveStride return the size of one element. Ten vertices of
    // three floats at stride 32 span 32 * 9 + 12 = 300 bytes, not 320.
    packed.stride = 0;
    return EffectiveStride(d) * (list->vertexCount - 1) + EffectiveStride(packed);
}

// Bytes an array takes in a copy: whole strides, or its extent when
// elements overlap the next stride.
size_t ArrayBytes(const XggldVertexList* list, const XggldVertexAttrib& d) {
    // With stride 32 and three floats, ten vertices take 320 bytes, more than the extent of 300.
    // With stride 4 and the same element the strides give only 40, but the last vertex ends at 4 *
    // 9 + 12 = 48, so 48 is used.
    const size_t strides = EffectiveStride(d) * list->vertexCount;
    const size_t extent = ArrayExtent(list, d);
    return strides > extent ? strides : extent;
}

// Copies an attribute array into a block of ArrayBytes, zero-filling what
// lies past its extent.
void CopyArray(uint8_t* to, const XggldVertexList* list, const XggldVertexAttrib& d, const uint8_t* from) {
    // Only the extent is read, because the source data may end there. In the case of 320 bytes
    // with an extent of 300, the last 20 are zeroed instead of read.
    const size_t extent = ArrayExtent(list, d);
    if (extent != 0) std::memcpy(to, from, extent);
    const size_t bytes = ArrayBytes(list, d);
    if (bytes > extent) std::memset(to + extent, 0, bytes - extent);
}

// Bytes of the packed attribute arrays (each rounded up to 4).
size_t PackedBytes(const XggldVertexList* list) {
    // Must use the same size and rounding per array as the packing loop in
    // xggldVertexListCreateBuffer, which relies on this sum for the size of its mapped buffer.
    size_t total = 0;
    const XggldVertexAttrib* attribs = list->attribs.Get();
    for (uint32_t i = 0; i < list->attribCount; ++i) total += Pad4(ArrayBytes(list, attribs[i]));
    return total;
}

// A new buffer of `size` bytes holding a copy of the source buffer's data.
uint32_t DuplicateBuffer(GLenum target, uint32_t source, size_t size) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    // Passing null only allocates the storage; the contents arrive through the mapping below.
    glBufferData(target, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
    void* to = glMapBuffer(target, GL_WRITE_ONLY);
    // Both buffers go through the same target. Mapping belongs to the buffer and not to the
    // binding, so the new buffer stays mapped while the source is bound and mapped in turn.
    glBindBuffer(target, source);
    const void* from = glMapBuffer(target, GL_READ_ONLY);
    if (to != nullptr && from != nullptr && size != 0) std::memcpy(to, from, size);
    if (from != nullptr) glUnmapBuffer(target);
    // Unmapping acts on whatever is bound, so the new buffer has to be bound again first. It is
    // also the one left bound on return.
    glBindBuffer(target, name);
    if (to != nullptr) glUnmapBuffer(target);
    return name;
}

}  // namespace

int32_t xggldVertexListCreateBuffer(XggldVertexList* list, uint32_t option) {
    // A list is converted once only: a second pass would subtract the data address from words that
    // are already offsets. The result 0 tells the caller that no buffer was made here and that it
    // gains no ownership.
    if (list->buffer != 0) return 0;
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    XggldVertexAttrib* attribs = list->attribs.Get();
    // Option bit 2 selects packing the attribute arrays one after another. Without it the data
    // block is uploaded as it stands, which requires every attribute pointer to lie inside that
    // block.
    if (!(option & 2)) {
        glBufferData(GL_ARRAY_BUFFER, list->dataSize, list->data.Get(), GL_STATIC_DRAW);
        // Addresses become offsets into the buffer: with the data at 0x1000, an attribute at
        // 0x100C ends up as 0x0C.
        for (uint32_t i = 0; i < list->attribCount; ++i) attribs[i].data.word -= list->data.word;
    } else {
        // Packed arrays may need more than the data size when arrays end
        // short of a whole stride: size the buffer for what is written.
        const size_t packed = PackedBytes(list);
        const size_t size = packed > list->dataSize ? packed : list->dataSize;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_STATIC_DRAW);
        uint8_t* to = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
        uint32_t position = 0;
        for (uint32_t i = 0; i < list->attribCount; ++i) {
            const size_t bytes = ArrayBytes(list, attribs[i]);
            if (to != nullptr) {
                CopyArray(to + position, list, attribs[i], static_cast<const uint8_t*>(attribs[i].data.Get()));
            }
            // This word is both the source address of the array and the place for its new offset,
            // so it may be overwritten only after CopyArray has read through it.
            attribs[i].data.word = position;
            // Each array starts on a 4-byte boundary: after an array of 18 bytes at position 0,
            // the next one starts at 20.
            position += static_cast<uint32_t>(Pad4(bytes));
        }
        if (to != nullptr) glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    list->buffer = name;
    return 1;
}

int32_t xggldIndexListCreateBuffer(XggldIndexList* list) {
    // As with vertex lists, the guard keeps the strip words from being rebased twice, and 0 means
    // the caller gains no ownership.
    if (list->buffer != 0) return 0;
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, list->dataSize, list->data.Get(), GL_STATIC_DRAW);
    KoPtr32<void>* strips = list->strips.Get();
    // Strip pointers become byte offsets into the element buffer: a strip at 0x2040 in data
    // starting at 0x2000 becomes 0x40.
    for (uint32_t i = 0; i < list->stripCount; ++i) strips[i].word -= list->data.word;
    list->buffer = name;
    return 1;
}

XggldModel* xggldModelCreateBuffers(XggldModel* model, uint32_t option) {
    // Models flagged for client memory are handed back untouched, without buffers and without the
    // created flag.
    if (model->flags & XGGLD_MODEL_CLIENT_MEMORY) return model;
    // Separately stored arrays cannot be uploaded as one block, so packing is forced. A copy is
    // exempt because the copy routines lay its arrays end to end behind a single data pointer.
    if ((model->flags & XGGLD_MODEL_SEPARATE_ARRAYS) && !(model->flags & XGGLD_MODEL_COPY)) option |= 2;
    XggldListEntry* vertexLists = model->vertexLists.Get();
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        if (!(vertexLists[i].flags & XGGLD_VLIST_ARRAY)) continue;
        auto* list = static_cast<XggldVertexList*>(vertexLists[i].record.Get());
        // Ownership is recorded only when this call made the buffer. A list that arrives with a
        // buffer name keeps its flags, so releasing this model does not delete a buffer shared
        // with another.
        if (xggldVertexListCreateBuffer(list, option)) vertexLists[i].flags |= XGGLD_VLIST_OWN_BUFFER;
    }
    XggldListEntry* indexLists = model->indexLists.Get();
    for (uint32_t i = 0; i < model->indexListCount; ++i) {
        if (!(indexLists[i].flags & XGGLD_ILIST_ARRAY)) continue;
        auto* list = static_cast<XggldIndexList*>(indexLists[i].record.Get());
        if (xggldIndexListCreateBuffer(list)) indexLists[i].flags |= XGGLD_ILIST_OWN_BUFFER;
    }
    model->flags |= XGGLD_MODEL_BUFFERS_CREATED;
    return model;
}

void xggldModelReleaseBuffers(XggldModel* model) {
    XggldListEntry* vertexLists = model->vertexLists.Get();
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        // Both bits matter: the own-buffer bit protects shared buffers, and the array bit shows
        // that the record really is an XggldVertexList before it is cast.
        if (!(vertexLists[i].flags & XGGLD_VLIST_OWN_BUFFER) || !(vertexLists[i].flags & XGGLD_VLIST_ARRAY)) continue;
        auto* list = static_cast<XggldVertexList*>(vertexLists[i].record.Get());
        if (list->buffer == 0) continue;
        GLuint name = list->buffer;
        glDeleteBuffers(1, &name);
        // Clearing the name makes a repeated release pass over this list. The entry's own-buffer
        // flag stays set.
        list->buffer = 0;
    }
    XggldListEntry* indexLists = model->indexLists.Get();
    for (uint32_t i = 0; i < model->indexListCount; ++i) {
        if (!(indexLists[i].flags & XGGLD_ILIST_OWN_BUFFER) || !(indexLists[i].flags & XGGLD_ILIST_ARRAY)) continue;
        auto* list = static_cast<XggldIndexList*>(indexLists[i].record.Get());
        if (list->buffer == 0) continue;
        GLuint name = list->buffer;
        glDeleteBuffers(1, &name);
        list->buffer = 0;
    }
}

// --- Materials ----------------------------------------------------------------

namespace {

// One pointer word met while copying materials. The source address is the key; the copy is the
// block's new address, or a marker value while sizing.
struct Shared {
    const void* source;
    void* copy;
    bool fixedBlend;  // a fixed-function material's blend slot (word 4)
    // True for colour-record slots. A shader material's blend slot has both flags false, so its
    // block is not handed on to later materials.
    bool color;
};

// The copy of a block another material already copied, by the slot rules:
// colour records are shared with earlier colour slots; blend records with
// earlier fixed-function materials' blend slots.
uint8_t* FindShared(const std::vector<Shared>& shared, const void* source, bool color) {
    for (const Shared& s : shared) {
        if (s.source != source) continue;
        // One source address may be listed several times for different slots, so an entry of the
        // wrong kind is passed over and the search goes on.
        if (color ? s.color : s.fixedBlend) return static_cast<uint8_t*>(s.copy);
    }
    return nullptr;
}

// Stores a 32-bit pointer word at byte offset `at` of a raw record. It goes through memcpy because
// the record is handled as bytes and not as its own type.
template <class T>
void SetPointer(uint8_t* record, size_t at, T* target) {
    KoPtr32<T> word;
    word.Set(target);
    std::memcpy(record + at, &word, 4);
}

// A block pointed to by the word at `at` of the source record: copied (or
// shared) and the copy's word set.
uint8_t* CopyBlock(Out& out, const uint8_t* sourceRecord, uint8_t* copyRecord, size_t at, size_t size,
                   std::vector<Shared>* shared, bool color, bool fixedBlend, bool share) {
    KoPtr32<void> word;
    std::memcpy(&word, sourceRecord + at, 4);
    if (!word) return nullptr;
    // The first material to use a block pays for it. When two fixed-function materials name the
    // same blend record, the first takes its bytes and the second takes none and points at the
    // first copy.
    uint8_t* copy = share ? FindShared(*shared, word.Get(), color) : nullptr;
    bool counted = copy != nullptr;
    if (!counted) {
        // While sizing, identity is tracked by a fake non-null marker.
        copy = out.Put(word.Get(), size);
        if (copy == nullptr) copy = reinterpret_cast<uint8_t*>(uintptr_t{1});
    }
    // Recorded in both runs and in the same order, so the sizing run finds the same shared blocks
    // as the writing run and the totals agree.
    shared->push_back({word.Get(), copy, fixedBlend, color});
    // While sizing, the copy record is null and `copy` may be only the marker, so nothing is
    // stored.
    if (out.Writing()) SetPointer(copyRecord, at, copy);
    return copy;
}

// Copies the blocks a texture stage points to; offsets and sizes are parallel arrays. Nothing is
// shared here: two stages naming one source block each get their own copy.
void CopyStageBlocks(Out& out, const uint8_t* stage, uint8_t* copy, const size_t* offsets, const size_t* sizes,
                     int count) {
    for (int i = 0; i < count; ++i) {
        KoPtr32<void> word;
        std::memcpy(&word, stage + offsets[i], 4);
        if (!word) continue;
        uint8_t* block = out.Put(word.Get(), sizes[i]);
        if (out.Writing()) SetPointer(copy, offsets[i], block);
    }
}

}  // namespace

uint32_t xggldCopyMaterials(void* destination, const XggldListEntry* source, uint32_t count) {
    Out out(destination);
    // The table comes first and starts as a byte copy of the source, so an entry that is neither
    // fixed-function nor shader keeps its original flags and record word.
    XggldListEntry* table = reinterpret_cast<XggldListEntry*>(out.Put(source, 8ull * count));
    std::vector<Shared> shared;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t flags = source[i].flags;
        const uint8_t* record = static_cast<const uint8_t*>(source[i].record.Get());
        // Tested before the shader bit, so an entry with both bits is handled as fixed-function.
        if (flags & XGGLD_MAT_FIXED) {
            uint8_t* copy = out.Put(record, sizeof(XggldFixedMaterial));
            if (table != nullptr) {
                table[i].flags = XGGLD_MAT_FIXED;
                table[i].record.Set(copy);
            }
            // The numbers 8, 12 and 16 are byte offsets of pointer words inside the record: two
            // colour slots, then the blend slot. Changing the order of these calls changes the
            // layout and which slot can share from which.
            CopyBlock(out, record, copy, 8, sizeof(XggldColorRecord), &shared, true, false, true);
            CopyBlock(out, record, copy, 12, sizeof(XggldColorRecord), &shared, true, false, true);
            CopyBlock(out, record, copy, 16, sizeof(XggldBlendRecord), &shared, false, true, true);
            const XggldFixedMaterial* m = reinterpret_cast<const XggldFixedMaterial*>(record);
            if (m->stageCount != 0) {
                const uint8_t* stages = reinterpret_cast<const uint8_t*>(m->stages.Get());
                // All stage records, 80 bytes each, form one array; the blocks they point to
                // follow after the whole array.
                uint8_t* stagesCopy = out.Put(stages, 80ull * m->stageCount);
                if (copy != nullptr) SetPointer(copy, 24, stagesCopy);
                // Entry by entry, the offset of a pointer word inside a stage and the byte size of
                // the block behind it: the word at 12 leads to 28 bytes, the one at 56 to 16.
                static const size_t kOffsets[4] = {12, 56, 60, 64}, kSizes[4] = {28, 16, 8, 20};
                for (uint32_t s = 0; s < m->stageCount; ++s) {
                    CopyStageBlocks(out, stages + 80 * s, stagesCopy != nullptr ? stagesCopy + 80 * s : nullptr,
                                    kOffsets, kSizes, 4);
                }
            } else if (copy != nullptr) {
                SetPointer(copy, 24, static_cast<uint8_t*>(nullptr));  // no word into the source
            }
        } else if (flags & XGGLD_MAT_SHADER) {
            const bool profile = (flags & XGGLD_MAT_PROFILE) != 0;
            // A profile material has a 32-byte record, so copying the full shader size would read
            // past its end.
            uint8_t* copy = out.Put(record, profile ? 32 : XGGLD_SHADER_MATERIAL_SIZE);
            if (table != nullptr) {
                // Only the kind is kept: 6 for a profile material, 2 for any other shader
                // material. Remaining source bits are dropped.
                table[i].flags = profile ? 6 : 2;
                table[i].record.Set(copy);
            }
            CopyBlock(out, record, copy, 8, sizeof(XggldColorRecord), &shared, true, false, true);
            // This slot may reuse a blend record copied for an earlier fixed-function material,
            // but it is recorded with fixedBlend false, so it does not serve later lookups itself.
            CopyBlock(out, record, copy, 12, sizeof(XggldBlendRecord), &shared, false, false, true);
            const XggldShaderMaterial* m = reinterpret_cast<const XggldShaderMaterial*>(record);
            if (m->stageCount != 0) {
                const uint8_t* stages = reinterpret_cast<const uint8_t*>(m->stages.Get());
                uint8_t* stagesCopy = out.Put(stages, 64ull * m->stageCount);
                if (copy != nullptr) SetPointer(copy, 24, stagesCopy);
                // Shader stages are 64 bytes and have three pointer words, so they need their own
                // offsets, with block sizes in matching order.
                static const size_t kOffsets[3] = {40, 44, 48}, kSizes[3] = {16, 8, 20};
                for (uint32_t s = 0; s < m->stageCount; ++s) {
                    CopyStageBlocks(out, stages + 64 * s, stagesCopy != nullptr ? stagesCopy + 64 * s : nullptr,
                                    kOffsets, kSizes, 3);
                }
            } else if (copy != nullptr) {
                SetPointer(copy, 24, static_cast<uint8_t*>(nullptr));  // no word into the source
            }
        }
    }
    return out.Size();
}

// --- Vertex and index lists ---------------------------------------------------

namespace {

// Record and descriptors of an array-form vertex list; returns the copy.
XggldVertexList* CopyVertexRecord(Out& out, const XggldVertexList* list) {
    auto* copy = reinterpret_cast<XggldVertexList*>(out.Put(list, sizeof *list));
    // The descriptors follow the record directly. Their data words still refer to the source
    // arrays, and the caller goes on to redirect them or to build a buffer from them.
    auto* attribs = reinterpret_cast<XggldVertexAttrib*>(out.Put(list->attribs.Get(), 20ull * list->attribCount));
    if (copy != nullptr) copy->attribs.Set(attribs);
    return copy;
}

void CopyPalette(Out& out, const XggldVertexList* list, XggldVertexList* copy) {
    if (list->paletteCount == 0) return;
    auto* palette = reinterpret_cast<uint16_t*>(out.Put(list->palette.Get(), 2ull * list->paletteCount));
    if (copy != nullptr) copy->palette.Set(palette);
}

// Each attribute array copied in turn, pointers and data set to the copies.
void CopyArraysSeparately(Out& out, const XggldVertexList* list, XggldVertexList* copy) {
    // Layout is read from the source list because `copy` is null while sizing.
    const XggldVertexAttrib* attribs = list->attribs.Get();
    uint32_t total = 0;
    uint8_t* first = nullptr;
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        const size_t bytes = ArrayBytes(list, attribs[i]);
        // Space is reserved without a source because the reserved size can exceed what the source
        // array really holds; CopyArray then limits the read to the extent.
        uint8_t* array = out.Put(nullptr, bytes);
        if (array != nullptr) CopyArray(array, list, attribs[i], static_cast<const uint8_t*>(attribs[i].data.Get()));
        if (i == 0) first = array;
        if (copy != nullptr) copy->attribs.Get()[i].data.Set(array);
        // Counted with the same padding as the cursor, so dataSize covers the arrays exactly as
        // they lie one behind another from the first one.
        total += static_cast<uint32_t>(Pad4(bytes));
    }
    if (copy != nullptr) {
        copy->data.Set(first);
        copy->dataSize = total;
    }
}

void CopyDataBlock(Out& out, const XggldVertexList* list, XggldVertexList* copy) {
    uint8_t* data = out.Put(list->data.Get(), list->dataSize);
    if (copy == nullptr) return;
    // The difference is unsigned and may wrap, which still relocates correctly. Moving data from
    // 0x5000 to 0x3000 gives 0xFFFFE000, and an attribute at 0x5010 plus that is 0x3010 in 32
    // bits.
    const uint32_t distance = KoPtr32Word(data) - list->data.word;
    for (uint32_t i = 0; i < copy->attribCount; ++i) copy->attribs.Get()[i].data.word += distance;
    copy->data.Set(data);
}

XggldIndexList* CopyIndexRecord(Out& out, const XggldIndexList* list) {
    // Counts and strip words get arrays of their own, but the strip words still point into the
    // source's index data until a buffer is built or the caller relocates them.
    auto* copy = reinterpret_cast<XggldIndexList*>(out.Put(list, sizeof *list));
    auto* counts = reinterpret_cast<int32_t*>(out.Put(list->counts.Get(), 4ull * list->stripCount));
    auto* strips = reinterpret_cast<KoPtr32<void>*>(out.Put(list->strips.Get(), 4ull * list->stripCount));
    if (copy != nullptr) {
        copy->counts.Set(counts);
        copy->strips.Set(strips);
    }
    return copy;
}

}  // namespace

uint32_t xggldCopyVertexListsBuffered(void* destination, const XggldListEntry* source, uint32_t count,
                                      uint32_t option) {
    Out out(destination);
    XggldListEntry* table = reinterpret_cast<XggldListEntry*>(out.Put(nullptr, 8ull * count));
    for (uint32_t i = 0; i < count; ++i) {
        // The table was reserved without a source, so each entry is cleared first. Entries that
        // are not in array form stay empty in the copy.
        if (table != nullptr) table[i] = {0, {0}};
        if (!(source[i].flags & XGGLD_VLIST_ARRAY)) continue;
        const auto* list = static_cast<const XggldVertexList*>(source[i].record.Get());
        XggldVertexList* copy = CopyVertexRecord(out, list);
        // Only buffers made here belong to the copy.
        uint32_t flags = source[i].flags & ~XGGLD_VLIST_OWN_BUFFER;
        // The own-buffer flag has been removed from the copy, so releasing the copy leaves this
        // buffer alone; its owner must keep it for as long as the copy draws with it.
        if (list->buffer != 0) {
            // Already built: the copy names the same buffer.
        } else if (!Blended(list) || !(option & 1)) {
            // Option bit 1 keeps blended lists in memory; other lists get a buffer here. It is
            // filled straight from the source data, to which the copied words still point, so the
            // data takes no room in the block. Only the copy's descriptors are rewritten to
            // offsets.
            if (copy != nullptr && xggldVertexListCreateBuffer(copy, option)) flags |= XGGLD_VLIST_OWN_BUFFER;
        } else if (option & 2) {
            CopyArraysSeparately(out, list, copy);
        } else {
            CopyDataBlock(out, list, copy);
        }
        CopyPalette(out, list, copy);
        if (table != nullptr) {
            table[i].flags = flags;
            table[i].record.Set(copy);
        }
    }
    return out.Size();
}

uint32_t xggldCopyIndexListsBuffered(void* destination, const XggldListEntry* source, uint32_t count, uint32_t) {
    Out out(destination);
    // Stream-form entries stay exactly as copied here and keep pointing at the source's records,
    // so the source must outlive the copy.
    XggldListEntry* table = reinterpret_cast<XggldListEntry*>(out.Put(source, 8ull * count));
    for (uint32_t i = 0; i < count; ++i) {
        if (!(source[i].flags & XGGLD_ILIST_ARRAY)) {
            if (table != nullptr && source[i].record) StreamListShared();
            continue;
        }
        const auto* list = static_cast<const XggldIndexList*>(source[i].record.Get());
        XggldIndexList* copy = CopyIndexRecord(out, list);
        // The sizing run ends here for each list, which keeps it free of GL calls.
        if (table == nullptr) continue;
        uint32_t flags = source[i].flags & ~XGGLD_ILIST_OWN_BUFFER;
        // Uploads from the source's index data, since the copied data word still refers to it, and
        // converts the copy's own strip array to offsets.
        if (xggldIndexListCreateBuffer(copy)) flags |= XGGLD_ILIST_OWN_BUFFER;
        table[i].flags = flags;
        table[i].record.Set(copy);
    }
    return out.Size();
}

uint32_t xggldCopyVertexLists(void* destination, const XggldListEntry* source, uint32_t count) {
    Out out(destination);
    XggldListEntry* table = reinterpret_cast<XggldListEntry*>(out.Put(source, 8ull * count));
    for (uint32_t i = 0; i < count; ++i) {
        if (!(source[i].flags & XGGLD_VLIST_ARRAY)) {
            // An entry with neither an array nor a stream bit, or without a record, stays as the
            // table copy left it and takes no further bytes.
            if (!(source[i].flags & XGGLD_VLIST_STREAM_MASK) || !source[i].record) continue;
            XggldRawVertexList* copy =
                CopyRawVertexList(out, static_cast<const XggldRawVertexList*>(source[i].record.Get()));
            if (table != nullptr) table[i].record.Set(copy);
            continue;
        }
        const auto* list = static_cast<const XggldVertexList*>(source[i].record.Get());
        XggldVertexList* copy = CopyVertexRecord(out, list);
        uint32_t flags = source[i].flags;
        // The attribute words of a buffered list are already offsets, so they hold for the
        // duplicate without any change.
        if (list->buffer != 0) {
            // A named buffer (owned or shared) is duplicated: the copy owns its own.
            if (copy != nullptr) copy->buffer = DuplicateBuffer(GL_ARRAY_BUFFER, list->buffer, list->dataSize);
            flags |= XGGLD_VLIST_OWN_BUFFER;
        } else {
            CopyArraysSeparately(out, list, copy);
        }
        CopyPalette(out, list, copy);
        if (table != nullptr) {
            table[i].flags = flags;
            table[i].record.Set(copy);
        }
    }
    return out.Size();
}

uint32_t xggldCopyIndexLists(void* destination, const XggldListEntry* source, uint32_t count) {
    Out out(destination);
    XggldListEntry* table = reinterpret_cast<XggldListEntry*>(out.Put(source, 8ull * count));
    for (uint32_t i = 0; i < count; ++i) {
        if (!(source[i].flags & XGGLD_ILIST_ARRAY)) {
            if (!source[i].record) continue;
            // For an unknown kind this is null, and the entry then gets a null record instead of a
            // pointer into the source.
            void* copy = CopyRawIndexList(out, source[i].flags, source[i].record.Get());
            if (table != nullptr) table[i].record.Set(copy);
            continue;
        }
        const auto* list = static_cast<const XggldIndexList*>(source[i].record.Get());
        XggldIndexList* copy = CopyIndexRecord(out, list);
        uint32_t flags = source[i].flags;
        if (list->buffer != 0) {
            if (copy != nullptr) copy->buffer = DuplicateBuffer(GL_ELEMENT_ARRAY_BUFFER, list->buffer, list->dataSize);
            flags |= XGGLD_ILIST_OWN_BUFFER;
        } else {
            uint8_t* data = out.Put(list->data.Get(), list->dataSize);
            if (copy != nullptr) {
                // Same relocation as for a vertex data block: every strip word moves by the 32-bit
                // distance between the old and the new data start.
                const uint32_t distance = KoPtr32Word(data) - list->data.word;
                for (uint32_t s = 0; s < copy->stripCount; ++s) copy->strips.Get()[s].word += distance;
                copy->data.Set(reinterpret_cast<uint16_t*>(data));
            }
        }
        if (table != nullptr) {
            table[i].flags = flags;
            table[i].record.Set(copy);
        }
    }
    return out.Size();
}

uint32_t xggldCopyMeshSets(void* destination, const XggldMeshSet* source, uint32_t count) {
    Out out(destination);
    auto* sets = reinterpret_cast<XggldMeshSet*>(out.Put(source, 20ull * count));
    for (uint32_t i = 0; i < count; ++i) {
        auto* meshes = reinterpret_cast<XggldMesh*>(out.Put(source[i].meshes.Get(), 48ull * source[i].meshCount));
        auto* extra = reinterpret_cast<uint32_t*>(out.Put(source[i].extra.Get(), 4ull * source[i].extraCount));
        if (sets == nullptr) continue;
        // A Put of 0 bytes still returns the current position, which belongs to whatever is laid
        // down next, so empty arrays are set to null explicitly.
        sets[i].meshes.Set(source[i].meshCount != 0 ? meshes : nullptr);
        sets[i].extra.Set(source[i].extraCount != 0 ? extra : nullptr);
    }
    return out.Size();
}

// --- Whole models ---------------------------------------------------------------

namespace {

// The common walk of both model copies; `deep` picks the list copies.
uint32_t CopyModel(void* destination, const XggldModel* model, uint32_t option, bool deep) {
    Out out(destination);
    auto* header = reinterpret_cast<XggldModel*>(out.Put(model, sizeof *model));
    // The copy bit later stops the separate-arrays flag from forcing the packed path. A shallow
    // copy is marked as having its buffers, while a deep copy keeps the source's setting.
    if (header != nullptr) header->flags |= XGGLD_MODEL_COPY | (deep ? 0 : XGGLD_MODEL_BUFFERS_CREATED);

    // Each part is sized, its space reserved, and then written at the reserved address. A part
    // whose size saturates at 4294967295 is padded to 4294967296, so with a 64-bit size_t the
    // total saturates as well.
    uint8_t* at = out.Put(nullptr, xggldCopyMaterials(nullptr, model->materials.Get(), model->materialCount));
    if (at != nullptr) {
        xggldCopyMaterials(at, model->materials.Get(), model->materialCount);
        header->materials.Set(model->materialCount != 0 ? reinterpret_cast<XggldListEntry*>(at) : nullptr);
    }
    uint32_t listOption = option;
    // Has to be settled before sizing, because the same listOption must reach both the sizing and
    // the writing call.
    if ((model->flags & XGGLD_MODEL_SEPARATE_ARRAYS) && !(model->flags & XGGLD_MODEL_COPY)) listOption |= 2;
    const uint32_t vertexBytes =
        deep ? xggldCopyVertexLists(nullptr, model->vertexLists.Get(), model->vertexListCount)
             : xggldCopyVertexListsBuffered(nullptr, model->vertexLists.Get(), model->vertexListCount, listOption);
    at = out.Put(nullptr, vertexBytes);
    if (at != nullptr) {
        if (deep) {
            xggldCopyVertexLists(at, model->vertexLists.Get(), model->vertexListCount);
        } else {
            xggldCopyVertexListsBuffered(at, model->vertexLists.Get(), model->vertexListCount, listOption);
        }
        header->vertexLists.Set(model->vertexListCount != 0 ? reinterpret_cast<XggldListEntry*>(at) : nullptr);
    }
    const uint32_t indexBytes =
        deep ? xggldCopyIndexLists(nullptr, model->indexLists.Get(), model->indexListCount)
             : xggldCopyIndexListsBuffered(nullptr, model->indexLists.Get(), model->indexListCount, 0);
    at = out.Put(nullptr, indexBytes);
    if (at != nullptr) {
        if (deep) {
            xggldCopyIndexLists(at, model->indexLists.Get(), model->indexListCount);
        } else {
            xggldCopyIndexListsBuffered(at, model->indexLists.Get(), model->indexListCount, 0);
        }
        header->indexLists.Set(model->indexListCount != 0 ? reinterpret_cast<XggldListEntry*>(at) : nullptr);
    }
    // Nodes are copied as plain records, with no pointer inside them redirected.
    at = out.Put(model->nodes.Get(), sizeof(XggldNode) * model->nodeCount);
    if (at != nullptr) header->nodes.Set(model->nodeCount != 0 ? reinterpret_cast<XggldNode*>(at) : nullptr);
    at = out.Put(nullptr, xggldCopyMeshSets(nullptr, model->meshSets.Get(), model->meshSetCount));
    if (at != nullptr) {
        xggldCopyMeshSets(at, model->meshSets.Get(), model->meshSetCount);
        header->meshSets.Set(model->meshSetCount != 0 ? reinterpret_cast<XggldMeshSet*>(at) : nullptr);
    }
    return out.Size();
}

}  // namespace

uint32_t xggldModelDeepCopySize(const XggldModel* model) { return CopyModel(nullptr, model, 0, true); }

// The last parameter is ignored: a deep copy has one layout, so its size call takes no option.
uint32_t xggldModelDeepCopy(void* destination, const XggldModel* model, uint32_t) {
    return CopyModel(destination, model, 0, true);
}

// Models flagged for client memory get a deep copy, since they are not given buffers. Pass the
// same option here and to xggldModelDrawCopy, because it decides whether blended data takes room
// in the block.
uint32_t xggldModelDrawCopySize(const XggldModel* model, uint32_t option) {
    return CopyModel(nullptr, model, option, (model->flags & XGGLD_MODEL_CLIENT_MEMORY) != 0);
}

uint32_t xggldModelDrawCopy(void* destination, const XggldModel* model, uint32_t option) {
    return CopyModel(destination, model, option, (model->flags & XGGLD_MODEL_CLIENT_MEMORY) != 0);
}

// --- Deform buffers -------------------------------------------------------------

namespace {

// Also the order in which missing frame arrays are appended to a deformed list.
constexpr uint32_t kFrameKinds[3] = {XGGLD_VF_NORMAL, XGGLD_VF_TANGENT, XGGLD_VF_BINORMAL};

// Kinds whose source data is not carried over: they are laid out afresh as three floats and start
// as zeros.
bool Recomputed(uint32_t kind) {
    return kind == XGGLD_VF_POSITION || kind == XGGLD_VF_NORMAL || kind == XGGLD_VF_TANGENT ||
           kind == XGGLD_VF_BINORMAL;
}

// The descriptors of a deformed list, in order (data offsets from the
// list's data start).
std::vector<XggldVertexAttrib> DeformedAttribs(const XggldVertexList* list, uint32_t* dataSize) {
    std::vector<XggldVertexAttrib> out;
    uint32_t offset = 0;
    const XggldVertexAttrib* attribs = list->attribs.Get();
    uint32_t present = 0;
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        const XggldVertexAttrib& d = attribs[i];
        // Blend weights and indices are inputs of the deformation and have no place in its result.
        if (d.kind == XGGLD_VF_WEIGHTS || d.kind == XGGLD_VF_INDICES) continue;
        present |= d.kind;
        XggldVertexAttrib a = d;
        // Whatever the source type, these become tightly packed float triples. A position stored
        // as four shorts turns into 3 floats at stride 12.
        if (Recomputed(d.kind)) a = {d.kind, 3, GL_FLOAT, 12, {0}};
        a.data.word = offset;
        offset += static_cast<uint32_t>(ArrayBytes(list, a));
        out.push_back(a);
    }
    // With this flag, frame arrays the source lacks are added. Ten vertices with only a position
    // give position at 0, normal at 120, tangent at 240, binormal at 360 and a data size of 480.
    if (list->format & XGGLD_VF_DEFAULT_FRAME) {
        for (uint32_t kind : kFrameKinds) {
            if (present & kind) continue;
            out.push_back({kind, 3, GL_FLOAT, 12, {offset}});
            offset += 12 * list->vertexCount;
        }
    }
    *dataSize = offset;
    return out;
}

// Gives the first descriptor of the kind. Null is an expected result for frame arrays that
// DeformedAttribs added itself.
const XggldVertexAttrib* SourceAttrib(const XggldVertexList* list, uint32_t kind) {
    const XggldVertexAttrib* attribs = list->attribs.Get();
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        if (attribs[i].kind == kind) return &attribs[i];
    }
    return nullptr;
}

// Copies the kept attributes' data from the source list (mapped when it
// lives in a buffer) into `to`.
void FillDeformedData(uint8_t* to, const XggldListEntry& entry, const XggldVertexList* list,
                      const std::vector<XggldVertexAttrib>& attribs) {
    const uint8_t* mapped = nullptr;
    if ((entry.flags & XGGLD_VLIST_OWN_BUFFER) && list->buffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        mapped = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        // When the mapping fails, `to` is left as the caller passed it.
        if (mapped == nullptr) return;
    }
    for (const XggldVertexAttrib& a : attribs) {
        uint8_t* out = to + a.data.word;
        const size_t bytes = ArrayBytes(list, a);
        const XggldVertexAttrib* source = SourceAttrib(list, a.kind);
        // The source is null only for added frame arrays, and those are recomputed kinds as well.
        if (Recomputed(a.kind) || source == nullptr) {
            std::memset(out, 0, bytes);
        } else {
            // When the source is mapped its data words are offsets from the start of the buffer;
            // otherwise they are addresses.
            const uint8_t* from =
                mapped != nullptr ? mapped + source->data.word : static_cast<const uint8_t*>(source->data.Get());
            CopyArray(out, list, a, from);
        }
    }
    if (mapped != nullptr) glUnmapBuffer(GL_ARRAY_BUFFER);
}

uint32_t LayDeformBuffer(void* destination, const XggldModel* model, uint32_t option) {
    Out out(destination);
    auto* header = reinterpret_cast<XggldDeformBuffer*>(out.Put(nullptr, sizeof(XggldDeformBuffer)));
    const uint32_t count = model->vertexListCount;
    auto* entries = reinterpret_cast<XggldListEntry*>(out.Put(nullptr, 8ull * count));
    // One node index per vertex list. The header gets no pointer to this array, which lies
    // directly behind the entries, 8 * count bytes after their start.
    auto* nodes = reinterpret_cast<int32_t*>(out.Put(nullptr, 4ull * count));
    const XggldListEntry* source = model->vertexLists.Get();
    if (out.Writing()) {
        for (uint32_t i = 0; i < count; ++i) {
            entries[i] = {0, {0}};
            nodes[i] = -1;
        }
        // For these versions the node comes from the meshes. When several meshes use one vertex
        // list, the last one visited wins; a list no mesh uses keeps -1. Each mesh.vertexList must
        // be below the list count.
        if (model->version > 2) {
            const XggldMeshSet* sets = model->meshSets.Get();
            for (uint32_t s = 0; s < model->meshSetCount; ++s) {
                for (uint32_t m = 0; m < sets[s].meshCount; ++m) {
                    const XggldMesh& mesh = sets[s].meshes.Get()[m];
                    nodes[mesh.vertexList] = static_cast<int32_t>(mesh.node);
                }
            }
        }
    }
    // Option bit 2 puts the deformed data into GL buffers; otherwise it lies in the block, so the
    // option also changes the size.
    const bool buffers = (option & 2) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(source[i].flags & XGGLD_VLIST_ARRAY)) continue;
        const auto* list = static_cast<const XggldVertexList*>(source[i].record.Get());
        // Lists without blend data keep an empty entry, so an index into the entries always
        // matches the model's own vertex list index.
        if (!Blended(list)) continue;
        uint32_t dataSize = 0;
        const std::vector<XggldVertexAttrib> attribs = DeformedAttribs(list, &dataSize);
        auto* record = reinterpret_cast<XggldVertexList*>(out.Put(nullptr, sizeof(XggldVertexList)));
        auto* descriptors = reinterpret_cast<XggldVertexAttrib*>(out.Put(attribs.data(), 20 * attribs.size()));
        uint8_t* data = buffers ? nullptr : out.Put(nullptr, dataSize);
        if (!out.Writing()) continue;
        *record = {};
        record->format = (list->format & 0xFF9) | ((list->format & XGGLD_VF_DEFAULT_FRAME) ? 0xC8 : 0);
        record->vertexCount = list->vertexCount;
        record->attribCount = static_cast<uint32_t>(attribs.size());
        record->attribs.Set(attribs.empty() ? nullptr : descriptors);
        record->dataSize = dataSize;
        entries[i].flags = XGGLD_VLIST_ARRAY;
        entries[i].record.Set(record);
        if (buffers) {
            // Filled before the new buffer is bound, because FillDeformedData may bind and map the
            // source buffer on the same GL_ARRAY_BUFFER target. The vector starts zeroed, so a
            // failed source mapping yields zeros.
            std::vector<uint8_t> staging(dataSize);
            FillDeformedData(staging.data(), source[i], list, attribs);
            GLuint name = 0;
            glGenBuffers(1, &name);
            glBindBuffer(GL_ARRAY_BUFFER, name);
            glBufferData(GL_ARRAY_BUFFER, dataSize, nullptr, GL_STATIC_DRAW);
            void* to = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
            if (to != nullptr) {
                if (dataSize != 0) std::memcpy(to, staging.data(), dataSize);
                glUnmapBuffer(GL_ARRAY_BUFFER);
            }
            record->buffer = name;
            entries[i].flags |= XGGLD_VLIST_OWN_BUFFER;
        } else {
            FillDeformedData(data, source[i], list, attribs);
            record->data.Set(data);
            // In memory the descriptors need addresses: offset 120 with the data at 0x4000 becomes
            // 0x4078. In the buffer case they stay offsets.
            for (size_t a = 0; a < attribs.size(); ++a) descriptors[a].data.word += KoPtr32Word(data);
        }
    }
    if (header != nullptr) {
        header->option = option;
        // The model is referenced and not copied. xggldDeformBufferRelease reads its list count,
        // so the model must still exist at that point.
        header->model.Set(model);
        header->size = out.Size();
        header->entries.Set(entries);
    }
    return out.Size();
}

}  // namespace

uint32_t xggldDeformBufferSize(const XggldModel* model, uint32_t option) {
    return LayDeformBuffer(nullptr, model, option);
}

// The block must come from a size call with the same model and option, since the option decides
// whether vertex data lies inside it.
uint32_t xggldDeformBufferInit(void* destination, const XggldModel* model, uint32_t option) {
    return LayDeformBuffer(destination, model, option);
}

// Passes a null node state, where the visible variant hands on the caller's array.
void xggldDeformBufferUpdate(XggldDeformBuffer* buffer, const float* matrices) {
    xggldDeformLists(buffer, matrices, nullptr);
}

void xggldDeformBufferUpdateVisible(XggldDeformBuffer* buffer, const float* matrices, const uint32_t* nodeState) {
    xggldDeformLists(buffer, matrices, nodeState);
}

uint32_t xggldDeformBufferRelease(XggldDeformBuffer* buffer) {
    const XggldModel* model = buffer->model.Get();
    XggldListEntry* entries = buffer->entries.Get();
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        if (!(entries[i].flags & XGGLD_VLIST_OWN_BUFFER)) continue;
        auto* list = static_cast<XggldVertexList*>(entries[i].record.Get());
        // Cleared names are skipped, so a second release does no harm to names GL may have given
        // out again.
        if (list == nullptr || list->buffer == 0) continue;
        GLuint name = list->buffer;
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferData(GL_ARRAY_BUFFER, 0, nullptr, GL_STATIC_DRAW);
        glDeleteBuffers(1, &name);
        list->buffer = 0;
    }
    // The number of vertex lists in the model, not the number of buffers deleted.
    return model->vertexListCount;
}
