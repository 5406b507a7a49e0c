// Morph targets: work copies, weights from morph motions and application.
#include "graphics/xgld_morph.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_model_buffers.h"

#include "graphics/xg_gl.h"

namespace {

// Builds work copies of a model whose morphed vertex lists have storage of their own, then fills
// that storage with the base vertices plus weighted morph targets. A copy is laid out by one
// routine run twice, first without memory to get its size and then with memory to write it.
// Weights come from motion channels evaluated at a frame, and applying them needs the copy, the
// model it was built from and the same target set. A list or attribute that still refers to the
// model's own data is taken as shared and is not written. The checks at the end test target sets
// and motions against their chunk size, so they belong before evaluation or application.
constexpr uint32_t kMaskKinds[10] = {0x1, 0x8, 0x40, 0x80, 0x10, 0x20, 0x100, 0x200, 0x400, 0x800};

bool VectorKind(uint32_t kind) {
    return kind == XGGLD_VF_POSITION || kind == XGGLD_VF_NORMAL || kind == XGGLD_VF_TANGENT ||
           kind == XGGLD_VF_BINORMAL;
}

// Types not listed count as 4 bytes, which covers GL_FLOAT.
uint32_t TypeSize(uint32_t type) {
    switch (type) {
        case GL_BYTE:
        case GL_UNSIGNED_BYTE:
            return 1;
        case GL_SHORT:
        case GL_UNSIGNED_SHORT:
            return 2;
        case GL_DOUBLE:
            return 8;
        default:
            return 4;
    }
}

uint32_t ElementBytes(const XggldVertexAttrib& d) { return TypeSize(d.type) * d.components; }
// A stride of 0 means tightly packed, as in GL, so the element size stands in for it.
uint32_t Stride(const XggldVertexAttrib& d) { return d.stride != 0 ? d.stride : ElementBytes(d); }

// Bytes a vertex of a work attribute takes.
uint32_t WorkElement(const XggldVertexAttrib& d) { return VectorKind(d.kind) ? 12 : ElementBytes(d); }

// Lists without the array flag give null, which callers take as a list that cannot morph.
const XggldVertexList* ArrayList(const XggldListEntry& e) {
    return (e.flags & XGGLD_VLIST_ARRAY) ? static_cast<const XggldVertexList*>(e.record.Get()) : nullptr;
}

// The kinds a list morphs: over the targets with data for it.
uint32_t MorphedBits(const XggldModel* model, const XggldMorphTargetSet* set, uint32_t list, uint32_t kinds) {
    // A kind counts only if the base has it, at least one target has it and the caller asked for
    // it. With base format 0x49, target format 0x9 and kinds 0x8 the result is 0x8. Zero means the
    // list needs no copy.
    const XggldVertexList* base = ArrayList(model->vertexLists.Get()[list]);
    if (base == nullptr || set == nullptr) return 0;
    uint32_t bits = 0;
    for (uint32_t t = 0; t < set->count; ++t) {
        const XggldListEntry& e = set->targets.Get()[t].lists.Get()[list];
        if (!(e.flags & XGGLD_MORPH_TARGET_HAS_LIST) || !e.record) continue;
        const auto* target = static_cast<const XggldVertexList*>(e.record.Get());
        bits |= base->format & target->format & kinds;
    }
    return bits;
}

// Hands out consecutive blocks of one allocation. With a null base it returns null for each block
// but still advances, so the same sequence of calls measures the layout first and writes it later.
class LayoutCursor {
public:
    explicit LayoutCursor(void* base) : m_Base(static_cast<uint8_t*>(base)) {}
    uint8_t* Take(size_t n) {
        uint8_t* at = m_Base != nullptr ? m_Base + m_Size : nullptr;
        // Rounds each block up to 4 bytes so that the next starts on a 4-byte offset: a request
        // for 6 bytes advances by 8.
        m_Size += (n + 3) & ~size_t{3};
        return at;
    }
    bool Writing() const { return m_Base != nullptr; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Base;
    size_t m_Size = 0;
};

}  // namespace

// Bit b selects entry b of the table, so mask 0x6 gives 0x8 | 0x40 = 0x48. Bits from 10 up are
// ignored, which lets callers pass a word that also carries other flags.
uint32_t xggldMorphKindsOfMask(uint32_t mask) {
    uint32_t kinds = 0;
    for (int b = 0; b < 10; ++b) {
        if (mask & (1u << b)) kinds |= kMaskKinds[b];
    }
    return kinds;
}

// Returns the bytes used. A null memory only measures; otherwise memory must hold the size
// measured with the same model, set and flags. Both runs must reach the same Take calls in the
// same order, so a Take must not depend on whether memory was given. Writing under the buffer flag
// also creates GL buffers and needs a current context.
uint32_t xggldModelBuildBuffers(void* memory, const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags) {
    LayoutCursor out(memory);
    auto* header = reinterpret_cast<XggldModel*>(out.Take(sizeof(XggldModel)));
    if (header != nullptr) {
        *header = *model;
        header->flags |= XGGLD_MODEL_MORPH_COPY;
    }
    const bool buffers = (flags & XGGLD_MORPH_BUFFERS) != 0;
    if (flags & XGGLD_MORPH_COPY_TABLES) {
        // The copy helpers return their byte count when the destination is null, so these sizes
        // are known in both runs before anything is written.
        uint8_t* materials = out.Take(xggldCopyMaterials(nullptr, model->materials.Get(), model->materialCount));
        uint8_t* nodes = out.Take(144ull * model->nodeCount);
        uint8_t* sets = out.Take(xggldCopyMeshSets(nullptr, model->meshSets.Get(), model->meshSetCount));
        if (header != nullptr) {
            header->flags |= XGGLD_MODEL_COPY;
            xggldCopyMaterials(materials, model->materials.Get(), model->materialCount);
            header->materials.Set(reinterpret_cast<XggldListEntry*>(materials));
            // The count is tested because memcpy must not get a null source, even for zero bytes.
            if (model->nodeCount != 0) std::memcpy(nodes, model->nodes.Get(), 144ull * model->nodeCount);
            header->nodes.Set(reinterpret_cast<XggldNode*>(nodes));
            xggldCopyMeshSets(sets, model->meshSets.Get(), model->meshSetCount);
            header->meshSets.Set(reinterpret_cast<XggldMeshSet*>(sets));
        }
    }
    // The index lists: with buffer objects under the buffer flag (alone or
    // with the table flag), plainly under the table flag alone.
    if (buffers || (flags & XGGLD_MORPH_COPY_TABLES)) {
        const XggldListEntry* indexLists = model->indexLists.Get();
        const uint32_t n = model->indexListCount;
        // The size must come from the same copy variant that writes below, or the blocks that
        // follow would be misplaced.
        uint8_t* lists = out.Take(buffers ? xggldCopyIndexListsBuffered(nullptr, indexLists, n, 0)
                                          : xggldCopyIndexLists(nullptr, indexLists, n));
        if (header != nullptr) {
            if (buffers) {
                xggldCopyIndexListsBuffered(lists, indexLists, n, 0);
            } else {
                xggldCopyIndexLists(lists, indexLists, n);
            }
            header->indexLists.Set(reinterpret_cast<XggldListEntry*>(lists));
        }
    }
    if (header != nullptr && buffers) header->flags |= XGGLD_MODEL_BUFFERS_CREATED;

    const uint32_t count = model->vertexListCount;
    const XggldListEntry* source = model->vertexLists.Get();
    // The table starts as a plain copy, so lists that do not morph keep pointing at the model's
    // records. xggldMorphApply compares these record words to tell shared lists from copied ones.
    auto* table = reinterpret_cast<XggldListEntry*>(out.Take(8ull * count));
    if (table != nullptr) {
        if (count != 0) std::memcpy(table, source, 8ull * count);
        header->vertexLists.Set(table);
    }
    const uint32_t kinds = xggldMorphKindsOfMask(flags);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bits = MorphedBits(model, set, i, kinds);
        if (bits == 0) continue;
        const XggldVertexList* list = ArrayList(source[i]);
        auto* record = reinterpret_cast<XggldVertexList*>(out.Take(sizeof(XggldVertexList)));
        auto* attribs = reinterpret_cast<XggldVertexAttrib*>(out.Take(20ull * list->attribCount));
        if (record != nullptr) {
            *record = *list;
            if (list->attribCount != 0) std::memcpy(attribs, list->attribs.Get(), 20ull * list->attribCount);
            // The descriptors must be the copy's own, since their type, stride and data are
            // rewritten below while the model keeps its layout.
            record->attribs.Set(list->attribCount != 0 ? attribs : nullptr);
            table[i].record.Set(record);
        }
        // With buffers every attribute gets room, morphed or not, each as one packed array after
        // the other. For 100 vertices with a position and a 4-byte colour, positions start at 0
        // with stride 12, colours at 1200 with stride 4, and the buffer takes 1600 bytes.
        if (buffers) {
            uint32_t offset = 0;
            for (uint32_t a = 0; a < list->attribCount; ++a) {
                const XggldVertexAttrib& d = list->attribs.Get()[a];
                if (record != nullptr) {
                    XggldVertexAttrib& w = attribs[a];
                    if (VectorKind(d.kind)) {
                        w.components = 3;
                        w.type = GL_FLOAT;
                    }
                    w.stride = WorkElement(d);
                    // In a buffered list the data word is a byte offset into the GL buffer, not an
                    // address.
                    w.data.word = offset;
                }
                offset += WorkElement(d) * list->vertexCount;
            }
            if (record != nullptr) {
                table[i].flags = 17;
                record->dataSize = offset;
                record->data.word = 0;
                GLuint name = 0;
                glGenBuffers(1, &name);
                glBindBuffer(GL_ARRAY_BUFFER, name);
                // Only reserves the space: the contents are undefined until xggldMorphApply fills
                // them. The new buffer stays bound to GL_ARRAY_BUFFER.
                glBufferData(GL_ARRAY_BUFFER, offset, nullptr, GL_STATIC_DRAW);
                record->buffer = name;
            }
            // The vertex data lives in the GL buffer, so it adds nothing to the size of the memory
            // block.
            continue;
        }
        // A base list in a GL buffer cannot be drawn from together with
        // client memory: its copy keeps every attribute in memory.
        uint32_t stored = bits;
        if ((source[i].flags & XGGLD_VLIST_OWN_BUFFER) && list->buffer != 0) stored = list->format | bits;
        // This sum must use the same filter and element size as the loop that hands out offsets
        // below, or the attributes would run past the storage.
        uint32_t total = 0;
        for (uint32_t a = 0; a < list->attribCount; ++a) {
            const XggldVertexAttrib& d = list->attribs.Get()[a];
            if (d.kind & stored) total += WorkElement(d) * list->vertexCount;
        }
        uint8_t* storage = out.Take(total);
        // The measuring run ends here for this list, after the storage has been counted.
        if (record == nullptr) continue;
        // The copy reads its unmorphed attributes from the model's client
        // memory; it names no buffer of its own.
        record->buffer = 0;
        // With the flag cleared, xggldMorphApply reads the data words of this copy as memory
        // references and does not map a buffer.
        table[i].flags &= ~XGGLD_VLIST_OWN_BUFFER;
        record->dataSize = total;
        record->data.Set(storage);
        uint32_t offset = 0;
        for (uint32_t a = 0; a < list->attribCount; ++a) {
            const XggldVertexAttrib& d = list->attribs.Get()[a];
            // A skipped attribute keeps the model's data word, and that equality later marks it as
            // shared and not to be written.
            if (!(d.kind & stored)) continue;
            XggldVertexAttrib& w = attribs[a];
            if (VectorKind(d.kind)) {
                w.components = 3;
                w.type = GL_FLOAT;
            }
            w.stride = WorkElement(d);
            w.data.Set(storage + offset);
            // The storage holds zeros until the first application, so the copy shows no usable
            // vertices before then.
            std::memset(storage + offset, 0, WorkElement(d) * list->vertexCount);
            offset += WorkElement(d) * list->vertexCount;
        }
    }
    return static_cast<uint32_t>(out.Size());
}

// The measuring run writes nothing and creates no GL objects.
uint32_t xggldModelBuildBuffersSize(const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags) {
    return xggldModelBuildBuffers(nullptr, model, set, flags);
}

// Gives 0 for interpolations that EvalWeight rejects, so xggldCheckMorphMotion asks for no key
// bytes where none would be read.
uint32_t xggldFloatKeyBytes(uint32_t mode) {
    switch (mode & XGGLD_MODE_INTERP_MASK) {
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
}

namespace {

// A float channel's value at a frame of its key range; false for an
// interpolation a float channel does not take.
bool EvalWeight(const XggldChannel* c, float frame, float* out) {
    const void* keys = c->keys.Get();
    // The key type for each mode must match xggldFloatKeyBytes, because the motion check sizes the
    // key arrays by it. The caller makes sure there is at least one key.
    switch (c->mode & XGGLD_MODE_INTERP_MASK) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyFloatLinear(static_cast<const XggldKeyF1*>(keys), c->keyCount, frame, out);
            return true;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyFloatConstant(static_cast<const XggldKeyF1*>(keys), c->keyCount, frame, out);
            return true;
        case XGGLD_INTERP_BEZIER:
            xggldKeyFloatBezier(static_cast<const XggldKeyFB*>(keys), c->keyCount, frame, out);
            return true;
        case XGGLD_INTERP_HERMITE:
            xggldKeyFloatHermite(static_cast<const XggldKeyFH*>(keys), c->keyCount, frame, out);
            return true;
        default:
            return false;
    }
}

}  // namespace

// Needs room for one weight per target of the set. Without a motion, a set or the morph flag the
// weights stay as they were; past that test they are cleared first, so a target that no active
// channel drives ends at 0.
void xggldMorphMotionEvalWeights(float* weights, const XggldMorphTargetSet* set, const XggldMotionData* motion,
                                 float frame) {
    if (motion == nullptr || set == nullptr || !(motion->flags & XGGLD_MOTION_MORPH)) return;
    for (uint32_t i = 0; i < set->count; ++i) weights[i] = 0.0f;
    float local = 0;
    // The frame is mapped twice: here into the motion's range by its flags, and then for each
    // channel into its key range by the channel's mode. A frame that does not map here leaves all
    // weights at 0.
    if (!xggldMotionMapFrame(&local, motion->flags, motion->first, motion->last, frame)) return;
    const XggldChannel* channels = motion->channels.Get();
    for (uint32_t i = 0; i < motion->channelCount; ++i) {
        const XggldChannel* c = &channels[i];
        // The target index comes from the motion data, so it is tested against the set before it
        // is used to write a weight.
        if (!(c->kind & XGGLD_CH_MORPH_WEIGHT) || c->target >= set->count) continue;
        // Written as a negated range test so that a NaN frame skips the channel too.
        if (!(c->activeFirst <= local && local <= c->activeLast)) continue;
        float at = 0;
        if (!xggldMotionMapFrame(&at, c->mode, c->keyFirst, c->keyLast, local)) continue;
        float value = 0;
        // Assigns and does not add: if two active channels drive one target, the later one in the
        // array wins.
        if (c->keyCount != 0 && EvalWeight(c, at, &value)) weights[c->target] = value;
    }
}

namespace {

// Together with the added 0.5 these scales map the whole signed range onto -1 to 1: short -32768
// gives -32767.5 * 2 / 65535 = -1 and 32767 gives 1. Zero becomes a tiny positive value, not
// exactly 0.
constexpr float kShort = 2.0f / 65535.0f;
constexpr float kByte = 2.0f / 255.0f;

// Base value of a vector kind at a vertex; false for a position type that
// cannot be converted.
bool BaseVector(float* out, const XggldVertexAttrib& d, const uint8_t* data, uint32_t v) {
    const uint8_t* at = data + static_cast<size_t>(Stride(d)) * v;
    if (d.type == GL_FLOAT) {
        // Copied bytewise because the stride need not keep the vertex aligned for floats.
        std::memcpy(out, at, 12);
        return true;
    }
    if (d.kind == XGGLD_VF_POSITION) {
        // Short positions need a fourth component, which divides the other three: (100, 200, 300,
        // 2) becomes (50, 100, 150). On false the output is left untouched.
        if (d.type != GL_SHORT || d.components != 4) return false;
        int16_t s[4];
        std::memcpy(s, at, 8);
        for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(s[i]) / static_cast<float>(s[3]);
        return true;
    }
    if (d.type == GL_SHORT) {
        int16_t s[3];
        std::memcpy(s, at, 6);
        for (int i = 0; i < 3; ++i) out[i] = (static_cast<float>(s[i]) + 0.5f) * kShort;
        return true;
    }
    const auto* b = reinterpret_cast<const int8_t*>(at);
    for (int i = 0; i < 3; ++i) out[i] = (static_cast<float>(b[i]) + 0.5f) * kByte;
    return true;
}

// Gives the raw stored number without normalising, so generic attributes are blended in their own
// integer units. A double holds each of these values exactly.
double Component(const uint8_t* p, uint32_t type) {
    switch (type) {
        case GL_BYTE:
            return static_cast<int8_t>(*p);
        case GL_UNSIGNED_BYTE:
            return *p;
        case GL_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case GL_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

template <class T>
T Truncated(double v, double lo, double hi) {
    // NaN becomes 0, and the clamp comes before the cast because converting an out-of-range
    // floating value to an integer is undefined in C++. For a byte, 300 gives 255.
    if (!(v == v)) return 0;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<T>(v);
}

// Adds one component of a generic target (value += target - base, or the
// delta, times w) by the model attribute's type.
void AddComponent(uint8_t* value, uint32_t type, double target, double base, bool delta, float w) {
    // In the signed cases the change is cut toward zero before it is added: value 10, base 10,
    // target 13 and weight 0.5 give a change of 1.5 and a result of 11. This happens per target,
    // so two changes of 0.5 add nothing.
    const double change = delta ? target * w : (target - base) * w;
    switch (type) {
        case GL_BYTE: {
            const auto v = static_cast<int8_t>(*value);
            *value = static_cast<uint8_t>(Truncated<int8_t>(v + std::trunc(change), -128, 127));
            return;
        }
        // Here the sum is cut, not the change: value 10, base 10, target 7 and weight 0.5 give 8.5
        // and so 8, where the unsigned short case below gives 9.
        case GL_UNSIGNED_BYTE:
            // Unsigned data cannot hold deltas: always target - base.
            *value = Truncated<uint8_t>((target - base) * w + *value, 0, 255);
            return;
        case GL_SHORT: {
            int16_t v;
            std::memcpy(&v, value, 2);
            v = Truncated<int16_t>(v + std::trunc(change), -32768, 32767);
            std::memcpy(value, &v, 2);
            return;
        }
        case GL_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, value, 2);
            v = Truncated<uint16_t>(v + std::trunc((target - base) * w), 0, 65535);
            std::memcpy(value, &v, 2);
            return;
        }
        default: {
            float v;
            std::memcpy(&v, value, 4);
            if (delta) {
                v += static_cast<float>(target) * w;
            } else {
                v += (static_cast<float>(target) - static_cast<float>(base)) * w;
            }
            std::memcpy(value, &v, 4);
            return;
        }
    }
}

// Matches the kind exactly, so the delta bit of a target's kind must be removed before the search.
const XggldVertexAttrib* FindAttrib(const XggldVertexList* list, uint32_t kind) {
    for (uint32_t a = 0; a < list->attribCount; ++a) {
        if (list->attribs.Get()[a].kind == kind) return &list->attribs.Get()[a];
    }
    return nullptr;
}

}  // namespace

// work must be a copy built from this same model, since lists and attributes are paired by index,
// and weights must hold one value per target. Each copied list goes through three steps in order:
// start from the base, add the targets, renormalise.
void xggldMorphApply(XggldModel* work, const XggldModel* model, const XggldMorphTargetSet* set, const float* weights,
                     uint32_t mask) {
    const uint32_t enabled = xggldMorphKindsOfMask(mask);
    for (uint32_t i = 0; i < model->vertexListCount; ++i) {
        const XggldListEntry& baseEntry = model->vertexLists.Get()[i];
        const XggldListEntry& workEntry = work->vertexLists.Get()[i];
        const XggldVertexList* base = ArrayList(baseEntry);
        // Equal record words mean the list was not copied, and writing to it would change the
        // model.
        if (base == nullptr || workEntry.record.word == baseEntry.record.word) continue;
        auto* list = static_cast<XggldVertexList*>(workEntry.record.Get());
        const uint32_t count = base->vertexCount;

        const bool mapped = (workEntry.flags & XGGLD_VLIST_OWN_BUFFER) != 0 && list->buffer != 0;
        uint8_t* workBase = nullptr;
        if (mapped) {
            glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
            workBase = static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
            // Leaves before the base buffer is mapped, so there is nothing to unmap.
            if (workBase == nullptr) continue;
        }
        const uint8_t* baseBuffer = nullptr;
        const bool baseMapped = (baseEntry.flags & XGGLD_VLIST_OWN_BUFFER) != 0 && base->buffer != 0;
        if (baseMapped) {
            // Replaces the binding of the work buffer, but its mapping stays valid because it
            // belongs to the buffer object and not to the binding point.
            glBindBuffer(GL_ARRAY_BUFFER, base->buffer);
            baseBuffer = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        }
        // The data word is an offset when the base lives in a buffer and a reference to memory
        // otherwise. Null means that mapping the base failed, and the users of this skip the
        // attribute.
        auto baseData = [&](const XggldVertexAttrib& d) -> const uint8_t* {
            if (baseMapped) return baseBuffer != nullptr ? baseBuffer + d.data.word : nullptr;
            return static_cast<const uint8_t*>(d.data.Get());
        };
        auto workData = [&](const XggldVertexAttrib& d) -> uint8_t* {
            return mapped ? workBase + d.data.word : static_cast<uint8_t*>(d.data.Get());
        };

        // Step 1: every work attribute with storage of its own starts as the
        // base (vector kinds as floats).
        for (uint32_t a = 0; a < list->attribCount; ++a) {
            const XggldVertexAttrib& w = list->attribs.Get()[a];
            const XggldVertexAttrib& d = base->attribs.Get()[a];
            // In a mapped buffer the words are offsets, and the first attribute of both lists may
            // well be at 0, so equal words prove sharing only for work lists in client memory.
            const bool own = mapped || w.data.word != d.data.word;
            if (!own) continue;
            if (!mapped && !baseMapped && (w.kind == XGGLD_VF_WEIGHTS || w.kind == XGGLD_VF_INDICES)) continue;
            const uint8_t* from = baseData(d);
            uint8_t* to = workData(w);
            if (from == nullptr) continue;
            if (VectorKind(w.kind) && d.type == GL_FLOAT && Stride(d) == 12) {
                std::memcpy(to, from, 12ull * count);  // packed floats: one copy
            } else if (VectorKind(w.kind)) {
                for (uint32_t v = 0; v < count; ++v) {
                    // Zeroed first because BaseVector writes nothing for a position type it cannot
                    // convert; such a vertex starts at the origin.
                    float x[3] = {0, 0, 0};
                    BaseVector(x, d, from, v);
                    std::memcpy(to + 12ull * v, x, 12);
                }
            } else {
                const uint32_t element = ElementBytes(d);
                for (uint32_t v = 0; v < count; ++v) {
                    // The work attribute is packed while the base may be interleaved, so the two
                    // sides advance by different steps.
                    std::memcpy(to + static_cast<size_t>(element) * v, from + static_cast<size_t>(Stride(d)) * v,
                                element);
                }
            }
        }

        // Step 2: the weighted targets.
        for (uint32_t t = 0; set != nullptr && t < set->count; ++t) {
            const float weight = weights[t];
            // NaN is the only value unequal to itself. Letting it through would turn float
            // attributes of all vertices of the list into NaN.
            if (weight == 0.0f || weight != weight) continue;
            const XggldListEntry& te = set->targets.Get()[t].lists.Get()[i];
            if (!(te.flags & XGGLD_MORPH_TARGET_HAS_LIST) || !te.record) continue;
            const auto* target = static_cast<const XggldVertexList*>(te.record.Get());
            for (uint32_t a = 0; a < target->attribCount; ++a) {
                const XggldVertexAttrib& ta = target->attribs.Get()[a];
                const uint32_t kind = ta.kind & ~XGGLD_MORPH_DELTA;
                const bool delta = (ta.kind & XGGLD_MORPH_DELTA) != 0;
                // Only kinds the target list declares carry data (as checked).
                if (!(kind & enabled) || !(target->format & kind)) continue;
                const XggldVertexAttrib* wa = FindAttrib(list, kind);
                const XggldVertexAttrib* ba = FindAttrib(base, kind);
                // A kind that was not requested when the copy was built still refers to the
                // model's data, and adding to it would alter the model for good.
                if (wa == nullptr || ba == nullptr || (!mapped && wa->data.word == ba->data.word)) continue;
                const uint8_t* from = static_cast<const uint8_t*>(ta.data.Get());
                const uint8_t* baseFrom = baseData(*ba);
                uint8_t* to = workData(*wa);
                if (baseFrom == nullptr) continue;
                const bool packedFloat = ba->type == GL_FLOAT && Stride(*ba) == 12;
                // Deltas never read the base, so they take this path whatever its layout. Absolute
                // targets need a base that is packed floats as well, so that one index fits all
                // three arrays.
                if (VectorKind(kind) && (delta || packedFloat)) {
                    // Whole arrays of floats (all 4-byte aligned).
                    auto* out = reinterpret_cast<float*>(to);
                    const auto* t = reinterpret_cast<const float*>(from);
                    const auto* b = reinterpret_cast<const float*>(baseFrom);
                    const size_t n = 3ull * count;
                    if (delta) {
                        for (size_t k = 0; k < n; ++k) out[k] += t[k] * weight;
                    } else {
                        // Each target is measured from the untouched base, not from the running
                        // sum, so their order does not matter beyond rounding. Base 1 with targets
                        // 3 and 5 at weights 0.5 and 0.25 gives 1 + 1 + 1 = 3.
                        for (size_t k = 0; k < n; ++k) out[k] += (t[k] - b[k]) * weight;
                    }
                } else if (VectorKind(kind)) {
                    for (uint32_t v = 0; v < count; ++v) {
                        float value[3], target3[3];
                        std::memcpy(value, to + 12ull * v, 12);
                        std::memcpy(target3, from + 12ull * v, 12);
                        if (delta) {
                            for (int k = 0; k < 3; ++k) value[k] += target3[k] * weight;
                        } else {
                            float b[3];
                            // The base is converted vertex by vertex to the same floats that step
                            // 1 wrote. If it cannot be converted, the vertex keeps its current
                            // value.
                            if (!BaseVector(b, *ba, baseFrom, v)) continue;
                            for (int k = 0; k < 3; ++k) value[k] += (target3[k] - b[k]) * weight;
                        }
                        std::memcpy(to + 12ull * v, value, 12);
                    }
                } else {
                    const uint32_t size = TypeSize(ba->type);
                    const uint32_t element = ElementBytes(*ba);
                    for (uint32_t v = 0; v < count; ++v) {
                        for (uint32_t k = 0; k < ba->components; ++k) {
                            // Target and work data are packed in the base's type and component
                            // count, so one offset serves both: with 4 one-byte components, vertex
                            // 2 and component 1 lie at byte 9. The base needs its own stride.
                            const size_t off = static_cast<size_t>(element) * v + size * k;
                            const double tv = Component(from + off, ba->type);
                            const double bv =
                                Component(baseFrom + static_cast<size_t>(Stride(*ba)) * v + size * k, ba->type);
                            AddComponent(to + off, ba->type, tv, bv, delta, weight);
                        }
                    }
                }
            }
        }

        // Step 3: renormalisation on request.
        const uint32_t renormal[3][3] = {
            {0x400, 0x2, XGGLD_VF_NORMAL}, {0x800, 0x4, XGGLD_VF_TANGENT}, {0x1000, 0x8, XGGLD_VF_BINORMAL}};
        for (const auto& r : renormal) {
            if ((mask & r[0]) == 0 || (mask & r[1]) == 0 || !(list->format & r[2])) continue;
            const XggldVertexAttrib* wa = FindAttrib(list, r[2]);
            const XggldVertexAttrib* ba = FindAttrib(base, r[2]);
            if (wa == nullptr || ba == nullptr || (!mapped && wa->data.word == ba->data.word)) continue;
            auto* x = reinterpret_cast<uint8_t*>(workData(*wa));
            for (uint32_t v = 0; v < count; ++v) {
                float n[3];
                std::memcpy(n, x + 12ull * v, 12);
                const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A zero vector has no direction and stays zero; dividing it would give NaN.
                if (len > 0) {
                    for (float& c : n) c /= len;
                }
                std::memcpy(x + 12ull * v, n, 12);
            }
        }
        // Both buffers must be unmapped before GL can draw from them. Each is bound again first
        // because glUnmapBuffer acts on the current binding, which the second mapping may have
        // changed.
        if (baseMapped && baseBuffer != nullptr) {
            glBindBuffer(GL_ARRAY_BUFFER, base->buffer);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
        if (mapped) {
            glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
            glUnmapBuffer(GL_ARRAY_BUFFER);
        }
    }
}

// The factors need not add up to 1: 2 * 0.25 + 4 * 0.75 gives 3.5. A count of zero or less writes
// nothing, and out may be the same array as a or b because each element is read before it is
// written.
void xggldFloatArrayBlend(float* out, const float* a, float s, const float* b, float t, const int32_t* count) {
    const int32_t n = *count;
    for (int32_t i = 0; i < n; ++i) out[i] = a[i] * s + b[i] * t;
}

uint32_t xggldModelBuildBuffersInPlace(const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags) {
    return xggldModelBuildBuffersSize(model, set, flags);
}

// Forwards unchanged, so only morph weight channels count and the weights need room for the whole
// set.
void xggldMotionEvalNodeChannels(float* weights, const XggldMorphTargetSet* set, const XggldMotionData* motion,
                                 float frame) {
    xggldMorphMotionEvalWeights(weights, set, motion, frame);
}

void xggldModelApplyMotion(XggldModel* work, const XggldModel* model, const XggldMorphTargetSet* set,
                           const float* weights, uint32_t mask) {
    xggldMorphApply(work, model, set, weights, mask);
}

// --- Checks ---------------------------------------------------------------------

namespace {

// A chunk as a range from begin up to but not including end, with the name used in messages.
struct Bounds {
    const uint8_t* begin;
    const uint8_t* end;
    const char* what;
    bool Inside(const void* p, uint64_t n) const {
        const auto* at = static_cast<const uint8_t*>(p);
        // Null fails because it lies below begin. The alignment is tested because tables and float
        // data are later read directly through casts. A pointer equal to end passes, but only for
        // zero bytes.
        if (at < begin || at > end || (reinterpret_cast<uintptr_t>(at) & 3) != 0) return false;
        // Compares with the bytes left and does not add n to the pointer, which could overflow. At
        // offset 96 of a 100-byte chunk, 8 bytes fail because only 4 are left.
        return n <= static_cast<uint64_t>(end - at);
    }
    // Returns 1 so that a check can report and fail in one statement; 0 means the data passed.
    int32_t Refuse(const char* fault) const {
        KoPrintError("%s: %s lies outside its chunk or is malformed; refused.", what, fault);
        return 1;
    }
};

}  // namespace

// Works from the outside in, so that each table is known to lie in the chunk before its entries
// are read. The model is optional, but without it the vertex lists cannot be checked.
int32_t xggldCheckMorphTargetSet(const XggldMorphTargetSet* set, size_t size, const XggldModel* model) {
    const Bounds b{reinterpret_cast<const uint8_t*>(set), reinterpret_cast<const uint8_t*>(set) + size,
                   "morph target set"};
    if (set == nullptr || !b.Inside(set, 8)) return b.Refuse("the header");
    if (set->count == 0) return 0;
    if (set->count > size / 8 || !b.Inside(set->targets.Peek(), 8ull * set->count)) return b.Refuse("the target table");
    // Target tables have one entry per vertex list of the model. Without a model the number is
    // unknown, so only the first entry's place is tested.
    const uint32_t lists = model != nullptr ? model->vertexListCount : 1;
    for (uint32_t t = 0; t < set->count; ++t) {
        const XggldListEntry* table = set->targets.Peek()[t].lists.Peek();
        if (lists != 0 && !b.Inside(table, 8ull * lists)) return b.Refuse("a target's list table");
        if (model == nullptr) continue;
        for (uint32_t i = 0; i < lists; ++i) {
            if (!(table[i].flags & XGGLD_MORPH_TARGET_HAS_LIST)) continue;
            const auto* target = static_cast<const XggldVertexList*>(table[i].record.Peek());
            const XggldVertexList* base = ArrayList(model->vertexLists.Peek()[i]);
            // A flagged entry without a record is accepted, since application skips it as well.
            if (target == nullptr) continue;
            if (!b.Inside(target, sizeof(XggldVertexList))) return b.Refuse("a target vertex list");
            if (target->attribCount > 16 || !b.Inside(target->attribs.Peek(), 20ull * target->attribCount)) {
                return b.Refuse("a target's descriptors");
            }
            // A base list that is not an array never morphs, so its target data is not read.
            if (base == nullptr) continue;
            for (uint32_t a = 0; a < target->attribCount; ++a) {
                const XggldVertexAttrib& ta = target->attribs.Peek()[a];
                const uint32_t kind = ta.kind & ~XGGLD_MORPH_DELTA;
                const XggldVertexAttrib* ba = FindAttrib(base, kind);
                // The same conditions as in xggldMorphApply: a kind that the base lacks or the
                // target's format does not declare is never read there, so its data pointer is not
                // judged.
                if (ba == nullptr || !(target->format & kind)) continue;
                // The size follows the base's vertex count and, for generic kinds, its type,
                // because application walks the target data by those. A vector kind on 50 base
                // vertices needs 600 bytes. The 64-bit element keeps the product from overflowing.
                const uint64_t element = VectorKind(kind) ? 12 : ElementBytes(*ba);
                if (!b.Inside(ta.data.Peek(), element * base->vertexCount)) return b.Refuse("a target's data");
            }
        }
    }
    return 0;
}

// Checks only where the arrays lie. Target indices are not judged here, as they depend on the set
// and are tested during evaluation.
int32_t xggldCheckMorphMotion(const XggldMotionData* motion, size_t size) {
    const Bounds b{reinterpret_cast<const uint8_t*>(motion), reinterpret_cast<const uint8_t*>(motion) + size,
                   "morph motion"};
    if (motion == nullptr || !b.Inside(motion, sizeof(XggldMotionData))) return b.Refuse("the header");
    // Channel and key words are read even when nothing is counted.
    if (motion->channels && !b.Inside(motion->channels.Peek(), 0)) return b.Refuse("the channel array");
    if (motion->channelCount == 0) return 0;
    // The division bounds the count by what the chunk could hold at 40 bytes per channel: 400
    // bytes allow at most 10.
    if (motion->channelCount > size / 40 || !b.Inside(motion->channels.Peek(), 40ull * motion->channelCount)) {
        return b.Refuse("the channel array");
    }
    for (uint32_t i = 0; i < motion->channelCount; ++i) {
        const XggldChannel& c = motion->channels.Peek()[i];
        const uint64_t bytes = uint64_t{xggldFloatKeyBytes(c.mode)} * c.keyCount;
        // A null key pointer passes only when no key bytes are needed. A pointer that is set must
        // lie in the chunk even with no keys.
        if ((bytes != 0 || c.keys) && !b.Inside(c.keys.Peek(), bytes)) return b.Refuse("a key array");
    }
    return 0;
}
