/*
 * Tests whether the addresses, counts and indices stored in a model or motion block stay inside
 * that block and agree with one another, and returns the code of the first refusal. A Checker
 * holds the block's bounds and prints the message, and the CHECK_ macros turn a failed test into
 * an early return. The model check runs its passes over materials, vertex lists, index lists,
 * nodes and mesh sets in that order, because the mesh-set pass reads lists that earlier passes
 * have already tested. The motion check takes its key sizes from the channel's kind. The last
 * function measures how much of a file's chunk follows a payload pointer.
 */
#include "graphics/xgld_model_check.h"

#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_immediate.h"

namespace {

// OpenGL's own enum values for component types. Attribute descriptors and array index lists store
// these values in their type words.
constexpr uint32_t kGlByte = 0x1400, kGlUnsignedByte = 0x1401, kGlShort = 0x1402, kGlUnsignedShort = 0x1403,
                   kGlInt = 0x1404, kGlUnsignedInt = 0x1405, kGlFloat = 0x1406, kGlDouble = 0x140A;

// Bytes of one component. The 0 for an unlisted type doubles as the error value: the attribute
// test refuses it before the size is used in any extent.
uint32_t TypeSize(uint32_t type) {
    switch (type) {
        case kGlByte:
        case kGlUnsignedByte:
            return 1;
        case kGlShort:
        case kGlUnsignedShort:
            return 2;
        case kGlInt:
        case kGlUnsignedInt:
        case kGlFloat:
            return 4;
        case kGlDouble:
            return 8;
        default:
            return 0;
    }
}

// Bounds of one payload; every test prints its own refusal.
class Checker {
public:
    Checker(const void* begin, size_t size, const char* what)
        : m_Begin(reinterpret_cast<uintptr_t>(begin)), m_End(reinterpret_cast<uintptr_t>(begin) + size), m_What(what) {}

    // A block of `bytes` at `address` inside the payload, 4-byte aligned.
    bool Block(const void* address, uint64_t bytes, const char* name) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        // The order matters: `m_End - at` is unsigned and would wrap to a huge number if `at` lay
        // past the end, so that case is ruled out first. Comparing sizes rather than computing `at
        // + bytes` also avoids an overflow with a large count. An address equal to m_End passes
        // with 0 bytes.
        if (at < m_Begin || at > m_End || bytes > m_End - at || (at & 3) != 0) {
            KoPrintError("%s: %s lies outside the data or is misaligned", m_What, name);
            return false;
        }
        return true;
    }
    // A block whose pointer may be null. Arrays whose count is 0 are checked
    // with 0 bytes: trusted code may still turn their word into an address.
    bool Optional(const void* address, uint64_t bytes, const char* name) {
        return address == nullptr || Block(address, bytes, name);
    }
    // `count` index tuples of `width` 16-bit words at 2-byte alignment;
    // null only when there are none.
    bool Words(const void* address, uint64_t count, uint64_t width, const char* name) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        uint64_t words = 0;
        // Count and width both come from the data, so their product is tested for overflow rather
        // than assumed to fit in 64 bits. A product of 0 returns early, before the address is
        // looked at.
        const bool overflow = __builtin_mul_overflow(count, width, &words);
        if (!overflow && words == 0) return true;
        // The room left is halved instead of doubling `words`, which could wrap. With 61 bytes
        // left, 30 words fit and 31 do not.
        if (overflow || at < m_Begin || at > m_End || (at & 1) != 0 || words > (m_End - at) / 2) {
            KoPrintError("%s: %s lie outside the data or are misaligned", m_What, name);
            return false;
        }
        return true;
    }
    // An address inside the payload at any alignment, or null.
    bool Within(const void* address, const char* name) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        if (address != nullptr && (at < m_Begin || at > m_End)) {
            KoPrintError("%s: %s lies outside the data", m_What, name);
            return false;
        }
        return true;
    }
    // The condition is already decided when this is called; the method only prints the offending
    // value and hands the verdict back. The value is widened to 64 bits so that counts, indices
    // and byte extents share one message format.
    bool Index(bool ok, const char* name, uint64_t value) {
        if (!ok) KoPrintError("%s: %s %llu out of range", m_What, name, static_cast<unsigned long long>(value));
        return ok;
    }
    bool Layout(bool ok, const char* text) {
        if (!ok) KoPrintError("%s: %s", m_What, text);
        return ok;
    }

    int32_t result = XGGLD_CHECK_OK;

private:
    uintptr_t m_Begin, m_End;
    const char* m_What;
};

// These macros return from the function that uses them, so they fit only in functions returning a
// check code. The do/while wrapper makes each one a single statement, which lets it stand under an
// unbraced `if`, as in the motion check. A helper's own refusal does not travel further by itself:
// callers must test the returned code and pass it on.
#define CHECK_BLOCK(c, p, n, name)                             \
    do {                                                       \
        if (!(c).Block(p, n, name)) return XGGLD_CHECK_BOUNDS; \
    } while (0)
#define CHECK_OPTIONAL(c, p, n, name)                             \
    do {                                                          \
        if (!(c).Optional(p, n, name)) return XGGLD_CHECK_BOUNDS; \
    } while (0)
#define CHECK_WORDS(c, p, count, width, name)                             \
    do {                                                                  \
        if (!(c).Words(p, count, width, name)) return XGGLD_CHECK_BOUNDS; \
    } while (0)
#define CHECK_INDEX(c, ok, name, value)                            \
    do {                                                           \
        if (!(c).Index(ok, name, value)) return XGGLD_CHECK_INDEX; \
    } while (0)
#define CHECK_LAYOUT(c, ok, text)                             \
    do {                                                      \
        if (!(c).Layout(ok, text)) return XGGLD_CHECK_LAYOUT; \
    } while (0)

// Tests the sub-records that fixed and shader stages have in common. Filter, LOD and border may
// each be null; a border is 16 bytes, four floats.
int32_t CheckBlocks(Checker& c, const XggldFilterRecord* filter, const XggldLodRecord* lod, const float* border,
                    const XggldTextureObject* object) {
    CHECK_OPTIONAL(c, filter, sizeof(XggldFilterRecord), "a filter record");
    CHECK_OPTIONAL(c, lod, sizeof(XggldLodRecord), "a LOD record");
    CHECK_OPTIONAL(c, border, 16, "a border colour");
    // Texture objects are runtime records, bound by the texture code; loaded
    // data names none (a copy could not follow one).
    CHECK_LAYOUT(c, object == nullptr, "a stage names a texture object");
    return XGGLD_CHECK_OK;
}

// Walks the material table and, for each record, the colour, blend and stage data it points to.
// Each array is tested as a block before its first element is read, and a record's fields are read
// only after the record itself has passed.
int32_t CheckMaterials(Checker& c, const XggldModel* model) {
    CHECK_OPTIONAL(c, model->materials.Peek(), 0, "the material table");
    if (model->materialCount == 0) return XGGLD_CHECK_OK;
    const XggldListEntry* table = model->materials.Peek();
    CHECK_BLOCK(c, table, 8ull * model->materialCount, "the material table");
    for (uint32_t i = 0; i < model->materialCount; ++i) {
        const uint32_t flags = table[i].flags;
        const void* record = table[i].record.Peek();
        // Only the two known kinds are drawn and copied.
        CHECK_LAYOUT(c, (flags & (XGGLD_MAT_FIXED | XGGLD_MAT_SHADER)) != 0, "a material of unknown kind");
        CHECK_BLOCK(c, record, 24, "a material record");
        // The fixed kind is tested first, so an entry with both kind bits set is checked as a
        // fixed material only.
        if (flags & XGGLD_MAT_FIXED) {
            const XggldFixedMaterial* m = static_cast<const XggldFixedMaterial*>(record);
            CHECK_BLOCK(c, m, sizeof *m, "a material record");
            CHECK_OPTIONAL(c, m->color.Peek(), sizeof(XggldColorRecord), "a colour record");
            CHECK_OPTIONAL(c, m->backColor.Peek(), sizeof(XggldColorRecord), "a colour record");
            CHECK_OPTIONAL(c, m->blend.Peek(), sizeof(XggldBlendRecord), "a blend record");
            CHECK_OPTIONAL(c, m->stages.Peek(), 0, "a stage array");
            if (m->stageCount == 0) continue;
            const XggldFixedStage* stages = m->stages.Peek();
            // The 80 here is the size of a stage as laid out in the data. It must equal the size
            // of XggldFixedStage, since the loop below steps by the struct; the same holds for the
            // 64 of shader stages and the other literal record sizes in these passes.
            CHECK_BLOCK(c, stages, 80ull * m->stageCount, "a stage array");
            for (uint32_t s = 0; s < m->stageCount; ++s) {
                CHECK_OPTIONAL(c, stages[s].combine.Peek(), sizeof(XggldCombineRecord), "a combine record");
                const int32_t r = CheckBlocks(c, stages[s].filter.Peek(), stages[s].lod.Peek(), stages[s].border.Peek(),
                                              stages[s].object.Peek());
                if (r != XGGLD_CHECK_OK) return r;
            }
        } else if (flags & XGGLD_MAT_SHADER) {
            const XggldShaderMaterial* m = static_cast<const XggldShaderMaterial*>(record);
            // The length of a shader record depends on the entry's profile bit, so the struct's
            // sizeof is not used here. Changing either record form means changing this choice too.
            CHECK_BLOCK(c, m, (flags & XGGLD_MAT_PROFILE) ? 32 : XGGLD_SHADER_MATERIAL_SIZE, "a material record");
            CHECK_OPTIONAL(c, m->color.Peek(), sizeof(XggldColorRecord), "a colour record");
            CHECK_OPTIONAL(c, m->blend.Peek(), sizeof(XggldBlendRecord), "a blend record");
            CHECK_OPTIONAL(c, m->stages.Peek(), 0, "a stage array");
            if (m->stageCount == 0) continue;
            const XggldShaderStage* stages = m->stages.Peek();
            CHECK_BLOCK(c, stages, 64ull * m->stageCount, "a stage array");
            for (uint32_t s = 0; s < m->stageCount; ++s) {
                const int32_t r = CheckBlocks(c, stages[s].filter.Peek(), stages[s].lod.Peek(), stages[s].border.Peek(),
                                              stages[s].object.Peek());
                if (r != XGGLD_CHECK_OK) return r;
            }
        }
    }
    return XGGLD_CHECK_OK;
}

// Tests array-form lists down to their attribute extents and blend indices, and stream-form lists
// down to the bytes of each stream. The palette tests use the model's matrix count, so the header
// must have passed before this runs.
int32_t CheckVertexLists(Checker& c, const XggldModel* model) {
    CHECK_OPTIONAL(c, model->vertexLists.Peek(), 0, "the vertex-list table");
    if (model->vertexListCount == 0) return XGGLD_CHECK_OK;
    const XggldListEntry* table = model->vertexLists.Peek();
    CHECK_BLOCK(c, table, 8ull * model->vertexListCount, "the vertex-list table");
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        const uint32_t flags = table[i].flags;
        if (flags & XGGLD_VLIST_ARRAY) {
            const XggldVertexList* list = static_cast<const XggldVertexList*>(table[i].record.Peek());
            CHECK_BLOCK(c, list, sizeof *list, "a vertex list");
            // The tests below treat the data and attribute words as client addresses. That holds
            // only while no buffer is attached, so a list that names or owns one is refused.
            CHECK_LAYOUT(c, list->buffer == 0 && !(flags & XGGLD_VLIST_OWN_BUFFER), "a vertex list names a GL buffer");
            CHECK_INDEX(c, list->paletteCount <= XGGLD_PALETTE_MAX, "palette count", list->paletteCount);
            if (list->paletteCount != 0) {
                const uint16_t* palette = list->palette.Peek();
                // A palette of an odd count is padded to 4 bytes.
                CHECK_BLOCK(c, palette, 2ull * list->paletteCount, "a palette");
                for (uint32_t p = 0; p < list->paletteCount; ++p) {
                    CHECK_INDEX(c, palette[p] < model->matrixCount, "palette matrix", palette[p]);
                }
            }
            const uint8_t* data = static_cast<const uint8_t*>(list->data.Peek());
            // Even an empty list has its data word tested, but then only for lying within the
            // block, without an alignment demand, and null is accepted.
            if (list->dataSize != 0) {
                CHECK_BLOCK(c, data, list->dataSize, "vertex data");
            } else if (!c.Within(data, "vertex data")) {
                return XGGLD_CHECK_BOUNDS;
            }
            CHECK_OPTIONAL(c, list->attribs.Peek(), 0, "an attribute array");
            if (list->attribCount == 0) continue;
            const XggldVertexAttrib* attribs = list->attribs.Peek();
            CHECK_BLOCK(c, attribs, 20ull * list->attribCount, "an attribute array");
            for (uint32_t a = 0; a < list->attribCount; ++a) {
                const XggldVertexAttrib& attrib = attribs[a];
                // A power of two has no bits in common with itself minus one, so this accepts
                // exactly one bit, up to 0x800. For example 0x4 & 0x3 is 0 and passes, while 0x6 &
                // 0x5 is 0x4 and is refused.
                const bool oneKind = attrib.kind != 0 && (attrib.kind & (attrib.kind - 1)) == 0 && attrib.kind <= 0x800;
                CHECK_LAYOUT(c, oneKind, "an attribute of unknown kind");
                const uint32_t typeSize = TypeSize(attrib.type);
                CHECK_LAYOUT(c, typeSize != 0 && attrib.components >= 1 && attrib.components <= 4,
                             "an attribute of unknown type or component count");
                // Read as an address even when there are no vertices.
                if (!c.Within(attrib.data.Peek(), "attribute data")) return XGGLD_CHECK_BOUNDS;
                // Without this exit, `vertexCount - 1` below would wrap for an empty list.
                if (list->vertexCount == 0) continue;
                const uint64_t element = uint64_t{typeSize} * attrib.components;
                // As in OpenGL, stride 0 means tightly packed elements.
                const uint64_t stride = attrib.stride != 0 ? attrib.stride : element;
                // The last vertex needs only its element, not a full stride. Three floats at
                // stride 32 over 10 vertices reach 32 * 9 + 12 = 300 bytes; with stride 0 they
                // reach 12 * 9 + 12 = 120.
                const uint64_t extent = stride * (list->vertexCount - 1) + element;
                const uint8_t* at = static_cast<const uint8_t*>(attrib.data.Peek());
                // The extent is measured against the list's own vertex data, not the whole block.
                // `at` must be known to lie between the start and end of the data before the
                // subtraction, because a negative difference would turn into a huge unsigned
                // number.
                const bool inside = data != nullptr && at >= data && at <= data + list->dataSize &&
                                    extent <= static_cast<uint64_t>(data + list->dataSize - at);
                CHECK_INDEX(c, inside, "attribute extent", extent);
                // Blend indices address the palette.
                if (attrib.kind == XGGLD_VF_INDICES) {
                    CHECK_LAYOUT(c, attrib.type == kGlUnsignedByte, "blend indices are not bytes");
                    // The type test just above makes an element as many bytes as it has
                    // components. The last byte read here is therefore byte `extent - 1`, which
                    // the extent test has covered.
                    for (uint32_t v = 0; v < list->vertexCount; ++v) {
                        for (uint32_t k = 0; k < attrib.components; ++k) {
                            const uint8_t index = at[stride * v + k];
                            CHECK_INDEX(c, index < list->paletteCount || list->paletteCount == 0, "blend index", index);
                        }
                    }
                }
            }
        } else if (flags & XGGLD_VLIST_STREAM_MASK) {
            const auto* raw = static_cast<const XggldRawVertexList*>(table[i].record.Peek());
            CHECK_BLOCK(c, raw, sizeof *raw, "a stream vertex list");
            // A deep copy takes each stream's elements whole.
            for (const XggldRawStream& stream : raw->streams) {
                CHECK_OPTIONAL(c, stream.elements.Peek(), uint64_t{stream.count} * stream.size, "stream elements");
            }
        }
    }
    return XGGLD_CHECK_OK;
}

// Array-form lists must hold 16-bit indices, and their strips must lie in the list's own index
// data. The index values themselves are compared with the vertex count later, in the mesh-set
// pass, because only a mesh pairs an index list with a vertex list.
int32_t CheckIndexLists(Checker& c, const XggldModel* model) {
    CHECK_OPTIONAL(c, model->indexLists.Peek(), 0, "the index-list table");
    if (model->indexListCount == 0) return XGGLD_CHECK_OK;
    const XggldListEntry* table = model->indexLists.Peek();
    CHECK_BLOCK(c, table, 8ull * model->indexListCount, "the index-list table");
    for (uint32_t i = 0; i < model->indexListCount; ++i) {
        if (!(table[i].flags & XGGLD_ILIST_ARRAY)) {
            // Stream forms: the record, the counts the statistics read and
            // the tuples that draws and copies read.
            const void* record = table[i].record.Peek();
            // The whole flag word is compared, not single bits, so a known kind combined with any
            // other bit lands in the default case. An entry there passes only if its record is
            // null.
            switch (table[i].flags) {
                case XGGLD_ILIST_STRIPS:
                case XGGLD_ILIST_STRIPS2: {
                    const auto* strips = static_cast<const XggldRawStrips*>(record);
                    CHECK_BLOCK(c, strips, sizeof *strips, "a stream index list");
                    uint64_t vertices = 0;
                    if (strips->count != 0) {
                        CHECK_BLOCK(c, strips->lengths.Peek(), 2ull * strips->count, "strip lengths");
                        // The tuple array holds the strips' vertices, so its size follows from the
                        // sum of the lengths. Lengths 4 and 6 at width 3 need 10 * 3 = 30 words,
                        // or 60 bytes. The lengths are tested as a block first because this loop
                        // reads them.
                        for (uint32_t s = 0; s < strips->count; ++s) vertices += strips->lengths.Peek()[s];
                    }
                    CHECK_WORDS(c, strips->tuples.Peek(), vertices, strips->width, "strip tuples");
                    break;
                }
                case XGGLD_ILIST_TRIANGLES:
                case XGGLD_ILIST_QUADS: {
                    const auto* list = static_cast<const XggldRawPrimitives*>(record);
                    CHECK_BLOCK(c, list, sizeof *list, "a stream index list");
                    // The record counts primitives, not corners. Five quads at width 2 need 4 * 5
                    // * 2 = 40 words.
                    const uint64_t corners = table[i].flags == XGGLD_ILIST_TRIANGLES ? 3 : 4;
                    CHECK_WORDS(c, list->tuples.Peek(), corners * list->count, list->width, "tuples");
                    break;
                }
                case XGGLD_ILIST_TRIS_QUADS: {
                    const auto* list = static_cast<const XggldRawTrianglesQuads*>(record);
                    CHECK_BLOCK(c, list, sizeof *list, "a stream index list");
                    CHECK_WORDS(c, list->triangleTuples.Peek(), 3ull * list->triangles, list->width, "triangle tuples");
                    CHECK_WORDS(c, list->quadTuples.Peek(), 4ull * list->quads, list->width, "quad tuples");
                    break;
                }
                default:
                    CHECK_LAYOUT(c, record == nullptr, "an index list of unknown kind");
            }
            continue;
        }
        const XggldIndexList* list = static_cast<const XggldIndexList*>(table[i].record.Peek());
        CHECK_BLOCK(c, list, sizeof *list, "an index list");
        CHECK_LAYOUT(c, list->buffer == 0 && !(table[i].flags & XGGLD_ILIST_OWN_BUFFER),
                     "an index list names a GL buffer");
        CHECK_LAYOUT(c, list->type == kGlUnsignedShort, "an index list without 16-bit indices");
        const uint8_t* data = reinterpret_cast<const uint8_t*>(list->data.Peek());
        if (list->dataSize != 0) {
            // Index data is 2-byte aligned only when strips share a word.
            const uintptr_t at = reinterpret_cast<uintptr_t>(data);
            // Block demands 4-byte alignment, so the start is rounded down and the size grows by
            // the same amount, leaving the end where it was. Ten bytes at 0x106 are tested as 12
            // bytes at 0x104; both end at 0x110.
            CHECK_BLOCK(c, reinterpret_cast<const void*>(at & ~uintptr_t{3}), list->dataSize + (at & 3), "index data");
        }
        CHECK_OPTIONAL(c, list->counts.Peek(), 0, "a strip-count array");
        CHECK_OPTIONAL(c, list->strips.Peek(), 0, "a strip array");
        if (list->stripCount == 0) continue;
        const int32_t* counts = list->counts.Peek();
        const KoPtr32<void>* strips = list->strips.Peek();
        CHECK_BLOCK(c, counts, 4ull * list->stripCount, "strip counts");
        CHECK_BLOCK(c, strips, 4ull * list->stripCount, "strip pointers");
        for (uint32_t s = 0; s < list->stripCount; ++s) {
            const uint8_t* strip = static_cast<const uint8_t*>(strips[s].Peek());
            // A strip must start at an even offset in the index data and have room for `counts[s]`
            // indices of 2 bytes. The sign is tested first because the count is cast to unsigned
            // below.
            const bool inside =
                counts[s] >= 0 && data != nullptr && strip >= data && strip <= data + list->dataSize &&
                ((strip - data) & 1) == 0 &&
                2ull * static_cast<uint32_t>(counts[s]) <= static_cast<uint64_t>(data + list->dataSize - strip);
            // An empty strip may carry any pointer, since the mesh-set pass reads no index from
            // it. A negative count is refused.
            CHECK_INDEX(c, inside || counts[s] == 0, "strip", s);
        }
    }
    return XGGLD_CHECK_OK;
}

// Tests the links of the node tree. A parent must come before its node, and a first child or next
// sibling after it, so following child or sibling links always moves forward and cannot loop. Node
// 0 is the only root: it alone has parent -1, and the others need a parent at a lower index.
int32_t CheckNodes(Checker& c, const XggldModel* model) {
    const uint32_t count = model->nodeCount;
    CHECK_OPTIONAL(c, model->nodes.Peek(), 0, "the node array");
    if (count == 0) return XGGLD_CHECK_OK;
    CHECK_INDEX(c, count <= 0x7FFF, "node count", count);
    const XggldNode* nodes = model->nodes.Peek();
    CHECK_BLOCK(c, nodes, uint64_t{sizeof(XggldNode)} * count, "the node array");
    for (uint32_t i = 0; i < count; ++i) {
        const XggldNode& n = nodes[i];
        const int32_t self = static_cast<int32_t>(i);
        CHECK_INDEX(c, i == 0 ? n.parent == -1 : (n.parent >= 0 && n.parent < self), "parent of node", i);
        // The range is tested before `nodes[n.child]` is read, and the child must name this node
        // as its parent. The sibling test works the same way but asks for an equal parent, which
        // leaves node 0 without siblings.
        CHECK_INDEX(
            c,
            n.child == -1 || (n.child > self && n.child < static_cast<int32_t>(count) && nodes[n.child].parent == self),
            "first child of node", i);
        CHECK_INDEX(c,
                    n.sibling == -1 || (n.sibling > self && n.sibling < static_cast<int32_t>(count) &&
                                        nodes[n.sibling].parent == n.parent),
                    "next sibling of node", i);
        CHECK_INDEX(c, n.palette == -1 || (n.palette >= 0 && static_cast<uint32_t>(n.palette) < model->matrixCount),
                    "palette slot of node", i);
        // Chains: whole, and each link where the walks look for it.
        const uint32_t f = n.flags;
        // Both links were validated above for this node, so they can be used as subscripts here. A
        // missing link gives flags of 0, which fails any test for a required role.
        const uint32_t parentFlags = n.parent >= 0 ? nodes[n.parent].flags : 0;
        const uint32_t childFlags = n.child >= 0 ? nodes[n.child].flags : 0;
        // A chain continues through the first child only: a middle or end stored as a later
        // sibling does not satisfy the root.
        if (f & XGGLD_NODE_CHAIN2_ROOT) {
            const bool middle = n.child >= 0 && (childFlags & XGGLD_NODE_CHAIN2_MIDDLE);
            CHECK_LAYOUT(c, middle, "a two-joint chain root without its middle");
        }
        if (f & XGGLD_NODE_CHAIN2_MIDDLE) {
            CHECK_LAYOUT(c,
                         (parentFlags & XGGLD_NODE_CHAIN2_ROOT) && n.child >= 0 && (childFlags & XGGLD_NODE_CHAIN_END),
                         "a chain middle without its root or end");
        }
        if (f & XGGLD_NODE_CHAIN1_ROOT) {
            CHECK_LAYOUT(c, n.child >= 0 && (childFlags & XGGLD_NODE_CHAIN_END),
                         "a one-joint chain root without its end");
        }
        if (f & XGGLD_NODE_CHAIN_END) {
            CHECK_LAYOUT(c, (parentFlags & (XGGLD_NODE_CHAIN1_ROOT | XGGLD_NODE_CHAIN2_MIDDLE)) != 0,
                         "a chain end without its root or middle");
        }
        const uint32_t joints = f & XGGLD_NODE_CHAIN_MASK;
        // Clearing the lowest set bit must leave nothing, so a node has at most one of the roles
        // in the mask; no role at all also passes.
        CHECK_LAYOUT(c, (joints & (joints - 1)) == 0, "a node in two chain roles");
    }
    return XGGLD_CHECK_OK;
}

// Returns the record of an array-form index list, or null for a stream form. The index must
// already be below the list count and the index-list pass must have succeeded, as nothing is
// tested here. ArrayVertexList follows the same rules.
const XggldIndexList* ArrayIndexList(const XggldModel* model, uint32_t index) {
    const XggldListEntry& entry = model->indexLists.Peek()[index];
    return (entry.flags & XGGLD_ILIST_ARRAY) ? static_cast<const XggldIndexList*>(entry.record.Peek()) : nullptr;
}

const XggldVertexList* ArrayVertexList(const XggldModel* model, uint32_t index) {
    const XggldListEntry& entry = model->vertexLists.Peek()[index];
    return (entry.flags & XGGLD_VLIST_ARRAY) ? static_cast<const XggldVertexList*>(entry.record.Peek()) : nullptr;
}

// Ties the other tables together: a mesh's node, material and list numbers must be in range, and
// the indices it draws must exist in its vertex list. Run it after the list passes, since it
// follows their tables, counts and strip pointers without testing them again.
int32_t CheckMeshSets(Checker& c, const XggldModel* model) {
    CHECK_OPTIONAL(c, model->meshSets.Peek(), 0, "the mesh-set array");
    if (model->meshSetCount == 0) return XGGLD_CHECK_OK;
    const XggldMeshSet* sets = model->meshSets.Peek();
    CHECK_BLOCK(c, sets, 20ull * model->meshSetCount, "the mesh-set array");
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const XggldMeshSet& set = sets[s];
        CHECK_OPTIONAL(c, set.extra.Peek(), 4ull * set.extraCount, "a mesh set's second array");
        // The test before this one lets a null pointer through whatever the count, so a null array
        // with a nonzero count has to be refused separately.
        CHECK_LAYOUT(c, set.extraCount == 0 || set.extra, "a mesh set's second array is missing");
        CHECK_OPTIONAL(c, set.meshes.Peek(), 0, "a mesh array");
        if (set.meshCount == 0) continue;
        const XggldMesh* meshes = set.meshes.Peek();
        CHECK_BLOCK(c, meshes, 48ull * set.meshCount, "a mesh array");
        for (uint32_t m = 0; m < set.meshCount; ++m) {
            const XggldMesh& mesh = meshes[m];
            CHECK_INDEX(c, mesh.node < model->nodeCount, "mesh node", mesh.node);
            // The matrix number is tested only for sets with this flag; in other sets its value is
            // not examined.
            if (set.flags & XGGLD_SET_NODE_BOUND) {
                CHECK_INDEX(c, mesh.matrix < model->matrixCount, "mesh matrix", mesh.matrix);
            }
            CHECK_INDEX(c, mesh.material < model->materialCount, "mesh material", mesh.material);
            CHECK_INDEX(c, mesh.vertexList < model->vertexListCount, "mesh vertex list", mesh.vertexList);
            CHECK_INDEX(c, mesh.indexList < model->indexListCount, "mesh index list", mesh.indexList);
            const XggldVertexList* vertices = ArrayVertexList(model, mesh.vertexList);
            const XggldIndexList* indices = ArrayIndexList(model, mesh.indexList);
            if (indices == nullptr) continue;
            CHECK_LAYOUT(c, vertices != nullptr, "an array index list drawn from a stream vertex list");
            const int32_t* counts = indices->counts.Peek();
            const KoPtr32<void>* strips = indices->strips.Peek();
            for (uint32_t k = 0; k < indices->stripCount; ++k) {
                const uint8_t* strip = static_cast<const uint8_t*>(strips[k].Peek());
                // The comparison is made per mesh, so an index list shared by two meshes is read
                // twice, each time against the vertex count of that mesh's own list. With 24
                // vertices, index 23 passes and 24 is refused.
                for (int32_t v = 0; v < counts[k]; ++v) {
                    uint16_t value;
                    std::memcpy(&value, strip + 2 * v, 2);
                    CHECK_INDEX(c, value < vertices->vertexCount, "index value", value);
                }
            }
        }
    }
    return XGGLD_CHECK_OK;
}

}  // namespace

// The header is tested before any of its counts are read. Each later pass runs only if the earlier
// ones returned XGGLD_CHECK_OK, so the caller gets the code of the first failure. The model is
// read but not changed.
int32_t xggldCheckModelData(const XggldModel* model, size_t size) {
    Checker c(model, size, "model data");
    CHECK_BLOCK(c, model, sizeof(XggldModel), "the header");
    // Callers size node-matrix arrays and palettes by these counts; node and
    // palette indices are 16-bit.
    CHECK_INDEX(c, model->matrixCount <= 0x8000, "matrix count", model->matrixCount);
    int32_t r = CheckMaterials(c, model);
    if (r == XGGLD_CHECK_OK) r = CheckVertexLists(c, model);
    if (r == XGGLD_CHECK_OK) r = CheckIndexLists(c, model);
    if (r == XGGLD_CHECK_OK) r = CheckNodes(c, model);
    if (r == XGGLD_CHECK_OK) r = CheckMeshSets(c, model);
    return r;
}

// Returns the size of one key, chosen from the channel's kind, its interpolation mode and its
// key-size bits. Kinds are tried in a fixed order, rotation before translation before scale and so
// on, so a channel with bits of several groups gets the size for the first that matches. A kind
// matching no group gives 0.
uint32_t xggldChannelKeyBytes(const XggldChannel* channel) {
    const uint32_t kind = channel->kind;
    const uint32_t interp = channel->mode & XGGLD_MODE_INTERP_MASK;
    const bool short16 = (kind & XGGLD_CH_KEY_SIZE_MASK) == XGGLD_CH_KEY16;
    // Key size of a single float value. Linear and constant keys share one layout, while Bezier
    // and Hermite keys have their own.
    const auto float1 = [&]() -> uint32_t {
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
            case XGGLD_INTERP_CONSTANT:
                return sizeof(XggldKeyF1);
            case XGGLD_INTERP_BEZIER:
                return sizeof(XggldKeyFB);
            case XGGLD_INTERP_HERMITE:
                return sizeof(XggldKeyFH);
            default:
                return 0;
        }
    };
    if (kind & XGGLD_CH_ROTATION_MASK) {
        const uint32_t r = kind & XGGLD_CH_ROTATION_MASK;
        if (r == XGGLD_CH_QUATERNION) return sizeof(XggldKeyQ);
        // A channel with all the bits of XGGLD_CH_ROTATE has one key layout per key size, whatever
        // the interpolation; only the partial rotations below depend on the mode.
        if (r == XGGLD_CH_ROTATE) return short16 ? sizeof(XggldKeyS3) : sizeof(XggldKeyI3);
        // Among 16-bit keys only Hermite has its own layout; the other modes, Bezier included, use
        // the plain key.
        if (short16) return interp == XGGLD_INTERP_HERMITE ? sizeof(XggldKeySH) : sizeof(XggldKeyS1);
        switch (interp) {
            case XGGLD_INTERP_BEZIER:
                return sizeof(XggldKeyIB);
            case XGGLD_INTERP_HERMITE:
                return sizeof(XggldKeyIH);
            default:
                return sizeof(XggldKeyI1);
        }
    }
    if (kind & (XGGLD_CH_TRANSLATE | XGGLD_CH_SCALE)) {
        const uint32_t all = (kind & XGGLD_CH_TRANSLATE) ? XGGLD_CH_TRANSLATE : XGGLD_CH_SCALE;
        // All bits of the group together mean a three-float key; any smaller subset falls back to
        // the single-float layouts.
        return (kind & all) == all ? sizeof(XggldKeyF3) : float1();
    }
    if (kind & XGGLD_CH_USER_INT) return sizeof(XggldKeyI1);
    if (kind & XGGLD_CH_USER_FLOAT) return float1();
    if (kind & XGGLD_CH_VISIBILITY) return sizeof(XggldKeyI1);
    return 0;
}

// Tests the channel array and each channel's keys. The model may be null, in which case targets
// are checked for order but not against a node count.
int32_t xggldCheckMotionData(const XggldMotionData* motion, size_t size, const XggldModel* model) {
    Checker c(motion, size, "motion data");
    CHECK_BLOCK(c, motion, sizeof(XggldMotionData), "the header");
    CHECK_OPTIONAL(c, motion->channels.Peek(), 0, "the channel array");
    if (motion->channelCount == 0) return XGGLD_CHECK_OK;
    const XggldChannel* channels = motion->channels.Peek();
    CHECK_BLOCK(c, channels, uint64_t{sizeof(XggldChannel)} * motion->channelCount, "the channel array");
    for (uint32_t i = 0; i < motion->channelCount; ++i) {
        const XggldChannel& channel = channels[i];
        // Targets may repeat but must not decrease: 0, 0, 2 passes, while 0, 2, 1 is refused at
        // channel 2.
        CHECK_INDEX(c, i == 0 || channel.target >= channels[i - 1].target, "unsorted channel", i);
        if (model != nullptr) CHECK_INDEX(c, channel.target < model->nodeCount, "channel node", channel.target);
        // A key word is read even when there are no keys.
        CHECK_OPTIONAL(c, channel.keys.Peek(), 0, "a key array");
        if (channel.kind == 0 || channel.keyCount == 0) continue;
        CHECK_BLOCK(c, channel.keys.Peek(), uint64_t{xggldChannelKeyBytes(&channel)} * channel.keyCount, "a key array");
    }
    return XGGLD_CHECK_OK;
}

// Finds the chunk that contains `payload` and returns the bytes from there to the chunk's end, or
// 0 if there is none. The word at offset 8 is the chunk count and the word at 12 the offset of the
// first chunk; the 24-byte minimum covers both reads. A negative count skips the loop and gives 0.
size_t xggldNlPayloadSize(const void* file, size_t fileSize, const void* payload) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    const uint8_t* at = static_cast<const uint8_t*>(payload);
    if (bytes == nullptr || fileSize < 24 || at < bytes || at >= bytes + fileSize) return 0;
    // Copies the word out byte by byte, since a chunk offset taken from the file need not be
    // aligned. It does no bounds test: callers must know that offset + 4 is within the file.
    auto word = [&](size_t offset) {
        uint32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    const int32_t count = static_cast<int32_t>(word(8));
    size_t chunk = word(12);
    for (int32_t i = 0; i < count && chunk + 12 <= fileSize; ++i) {
        if (word(chunk) == 0x444E454Eu) return 0;  // "NEND"
        // The stored size excludes the 8 bytes of tag and size. A chunk at 32 with size 100 ends
        // at 32 + 8 + 100 = 140, so a payload at offset 48 gets 140 - 48 = 92 bytes.
        const size_t end = chunk + 8 + size_t{word(chunk + 4)};
        // `end <= chunk` catches a sum that wrapped where size_t is 32 bits. It also ensures that
        // each step moves forward.
        if (end > fileSize || end <= chunk) return 0;
        // A payload can start 12 bytes into a chunk at the earliest; a pointer at the tag, the
        // size or the word after them matches no chunk.
        if (at >= bytes + chunk + 12 && at < bytes + end) return static_cast<size_t>(bytes + end - at);
        chunk = end;
    }
    return 0;
}
