/*
 * Serialises effect descriptions and item lists held in plain structs into byte blocks whose
 * pointers are stored as offsets, with a list of where those pointers lie. Build runs one writer
 * function twice over a Layout, first to learn the size, then to fill a zeroed buffer, and appends
 * the POF0 chunk. The effect writers nest from effect through node and leaf to module, each
 * returning its record's offset for the parent to point at. Both passes must make the same Reserve
 * calls in the same order, so reserving never depends on a buffer being there, while storing does.
 */
#include "tools/effect_writer.h"

#include <cstring>

#include "effect/vq_data.h"
#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_offset_list.h"
#include "framework/ko_print.h"
#include "tools/koca_writer.h"

namespace {

// Lays records out one after another (4-byte aligned). The first pass runs
// without a buffer and only measures; the second writes into the buffer,
// where every pointer field holds a real address until the offset-list
// builder turns it into an offset.
class Layout {
public:
    explicit Layout(uint8_t* base) : m_Base(base), m_List(base) {}

    // Hands out the next free offset and rounds the size up to whole words, so 5 bytes take 8 and
    // the next record stays aligned. A size of 0 returns the current offset without advancing. The
    // first call returns 0, which makes 0 a real offset and not a sign of failure.
    uint32_t Reserve(uint32_t size) {
        const uint32_t at = m_Used;
        m_Used += (size + 3) / 4 * 4;
        return at;
    }
    // Returns null in the measuring pass, so callers test the result before storing through it.
    // The buffer has its full size from the start and does not move, so a pointer obtained here
    // stays good across later Reserve calls.
    template <class T>
    T* At(uint32_t offset) {
        return m_Base != nullptr ? reinterpret_cast<T*>(m_Base + offset) : nullptr;
    }
    // Points the KoPtr32 field at the offset and lists it.
    template <class T>
    void Point(KoPtr32<T>* field, uint32_t target) {
        // The field is null in the measuring pass, since it comes from At. Leaving before it is
        // touched lets callers pass the result of At straight in.
        if (m_Base == nullptr) return;
        field->Set(reinterpret_cast<T*>(m_Base + target));
        // The list records where the field itself lies, not where it points, because it is the
        // field that has to be found again and adjusted.
        m_List.AddPointer(uint32_t(reinterpret_cast<uint8_t*>(field) - m_Base));
    }
    uint32_t Used() const { return m_Used; }
    KoOffsetListBuilder& List() { return m_List; }

private:
    uint8_t* m_Base;
    KoOffsetListBuilder m_List;
    uint32_t m_Used = 0;
};

// Reserves one 4-byte pointer per item, then has write lay out each record behind the array and
// points the entry at the offset it returns. Three items give a 12-byte array followed by their
// three records. T is named by the caller and only types the pointers.
template <class T, class Item, class F>
uint32_t PointerArray(Layout& l, const std::vector<Item>& items, F&& write) {
    // This 0 cannot be told from the offset of the first record, so callers check for an empty
    // list themselves before they point a field at the result.
    if (items.empty()) return 0;
    const uint32_t array = l.Reserve(uint32_t(items.size() * 4));
    for (size_t i = 0; i < items.size(); ++i) {
        const uint32_t record = write(items[i]);
        if (auto* entries = l.At<KoPtr32<T>>(array)) l.Point(&entries[i], record);
    }
    return array;
}

// Reserves the record first and fills it after its parameter block, whose offset it needs. A
// module without parameters keeps a null params pointer, and its key lists and parameter lists are
// passed over.
uint32_t WriteModule(Layout& l, const ToolVqModule& m) {
    const uint32_t at = l.Reserve(sizeof(VqModuleRecord));
    uint32_t params = 0;
    if (!m.params.empty()) {
        params = l.Reserve(uint32_t(m.params.size()));
        // The raw block has to be copied before the lists are attached, because their pointers
        // replace words inside this copy and a later copy would wipe them out.
        if (uint8_t* p = l.At<uint8_t>(params)) std::memcpy(p, m.params.data(), m.params.size());
        for (const ToolVqKeyList& kl : m.keyLists) {
            // The word to replace must be aligned and lie inside the block: with 12 bytes of
            // parameters, offset 8 is accepted, while 12 is skipped because 12 + 4 exceeds 12. A
            // skipped list leaves the copied word as it was.
            if (kl.offset % 4 != 0 || kl.offset + 4 > m.params.size()) continue;
            const uint32_t n = uint32_t(kl.keys.size());
            // A key list is a count word followed directly by one pointer per key, so two keys
            // take 12 bytes. Each pointer leads to an 8-byte entry of a zero word and a pointer to
            // the key's bytes. An empty list is still written, as a count of 0.
            const uint32_t list = l.Reserve(4 + 4 * n);
            if (uint32_t* count = l.At<uint32_t>(list)) *count = n;
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t entry = l.Reserve(8);
                const uint32_t key = l.Reserve(uint32_t(kl.keys[i].size()));
                if (uint8_t* k = l.At<uint8_t>(key)) std::memcpy(k, kl.keys[i].data(), kl.keys[i].size());
                if (uint32_t* e = l.At<uint32_t>(entry)) e[0] = 0;
                if (auto* e = l.At<KoPtr32<uint8_t>>(entry + 4)) l.Point(e, key);
                if (auto* item = l.At<KoPtr32<uint8_t>>(list + 4 + 4 * i)) l.Point(item, entry);
            }
            if (auto* word = l.At<KoPtr32<uint8_t>>(params + kl.offset)) l.Point(word, list);
        }
    }
    if (VqModuleRecord* r = l.At<VqModuleRecord>(at)) {
        r->flags = m.flags;
        r->type = m.type;
        r->event = m.event;
        r->start = m.start;
        r->end = m.end;
        r->word20 = m.word20;
        if (!m.params.empty()) l.Point(&r->params, params);
    }
    // These lists differ from the key lists in shape: the count and the pointer array are separate
    // records, and a list without records is skipped, leaving the parameter word untouched.
    for (const ToolVqParamList& list : m.lists) {
        if (m.params.size() < list.offset + 4 || list.records.empty()) continue;
        // Writes one 8-byte entry, a null pointer and then a pointer to the record's bytes, and
        // returns the entry's offset. It serves both the single form and, as the write callback of
        // PointerArray, the counted form.
        auto entry = [&](const std::vector<uint8_t>& record) {
            const uint32_t e = l.Reserve(8);
            const uint32_t k = l.Reserve(uint32_t(record.size()));
            if (uint8_t* p = l.At<uint8_t>(k)) std::memcpy(p, record.data(), record.size());
            if (auto* words = l.At<KoPtr32<uint8_t>>(e)) {
                words[0] = KoPtr32<uint8_t>();
                l.Point(&words[1], k);
            }
            return e;
        };
        uint32_t target;
        // In the single form the parameter word points straight at the entry of the first record,
        // and further records are not written. Otherwise it points at a pair of count and array
        // pointer, and the array leads to the entries.
        if (list.single) {
            target = entry(list.records[0]);
        } else {
            target = l.Reserve(8);
            const uint32_t array = PointerArray<uint8_t>(l, list.records, entry);
            if (uint32_t* count = l.At<uint32_t>(target)) *count = uint32_t(list.records.size());
            l.Point(l.At<KoPtr32<uint8_t>>(target + 4), array);
        }
        l.Point(l.At<KoPtr32<uint8_t>>(params + list.offset), target);
    }
    return at;
}

uint32_t WriteModuleList(Layout& l, const ToolVqModuleList& list) {
    const uint32_t at = l.Reserve(sizeof(VqModuleList));
    const uint32_t modules =
        PointerArray<VqModuleRecord>(l, list.modules, [&](const ToolVqModule& m) { return WriteModule(l, m); });
    // The count is stored even when it is 0; the pointer then keeps the null left by the cleared
    // buffer.
    if (VqModuleList* r = l.At<VqModuleList>(at)) {
        r->id = list.id;
        r->matrixMode = list.matrixMode;
        r->keepRotation = list.keepRotation;
        r->bone = list.bone;
        r->moduleCount = uint32_t(list.modules.size());
        if (!list.modules.empty()) l.Point(&r->modules, modules);
    }
    return at;
}

// Lays out the leaf record, then its non-empty integer lists, then the module lists with
// everything below them. The record is filled last, when the offsets of all these parts are known.
uint32_t WriteLeaf(Layout& l, const ToolVqLeaf& leaf) {
    const uint32_t at = l.Reserve(sizeof(VqLeafRecord));
    // Offsets of the four lists. An entry left at 0 belongs to an empty list and is not used, as
    // the fill loop tests the list again before pointing at it.
    uint32_t lists[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (leaf.lists[k].empty()) continue;
        lists[k] = l.Reserve(uint32_t(leaf.lists[k].size() * 4));
        if (auto* p = l.At<int32_t>(lists[k])) std::memcpy(p, leaf.lists[k].data(), leaf.lists[k].size() * 4);
    }
    const uint32_t moduleLists = PointerArray<VqModuleList>(
        l, leaf.moduleLists, [&](const ToolVqModuleList& list) { return WriteModuleList(l, list); });
    if (VqLeafRecord* r = l.At<VqLeafRecord>(at)) {
        r->flags = leaf.flags;
        r->id = leaf.id;
        r->keepRotation = leaf.keepRotation;
        r->minLife = leaf.minLife;
        r->maxLife = leaf.maxLife;
        r->startTime = leaf.startTime;
        r->interval = leaf.interval;
        r->duration = leaf.duration;
        r->probability = leaf.probability;
        r->minCount = leaf.minCount;
        r->maxCount = leaf.maxCount;
        r->nearDistance = leaf.nearDistance;
        r->farDistance = leaf.farDistance;
        r->farProbability = leaf.farProbability;
        r->farMinCount = leaf.farMinCount;
        r->farMaxCount = leaf.farMaxCount;
        r->notify1 = leaf.notify1;
        r->notify2 = leaf.notify2;
        r->viewRadius = leaf.viewRadius;
        r->nearCull = leaf.nearCull;
        r->farCull = leaf.farCull;
        r->priority = leaf.priority;
        r->boneChildren = leaf.boneChildren;
        r->boneMode = leaf.boneMode;
        r->boneIndex = leaf.boneIndex;
        r->linkTarget = leaf.linkTarget;
        r->halfWidth = leaf.halfWidth;
        r->halfHeight = leaf.halfHeight;
        r->kind = leaf.kind;
        for (int k = 0; k < 4; ++k) {
            r->lists[k].count = uint32_t(leaf.lists[k].size());
            if (!leaf.lists[k].empty()) l.Point(&r->lists[k].items, lists[k]);
        }
        r->blend = leaf.blend;
        r->moduleListCount = uint32_t(leaf.moduleLists.size());
        if (!leaf.moduleLists.empty()) l.Point(&r->moduleLists, moduleLists);
    }
    return at;
}

uint32_t WriteNode(Layout& l, const ToolVqNode& node) {
    const uint32_t at = l.Reserve(sizeof(VqNodeRecord));
    uint32_t name = 0;
    if (!node.boneName.empty()) {
        // The extra byte holds the terminator, so a four-letter name needs 5 bytes and takes up 8
        // after rounding.
        name = l.Reserve(uint32_t(node.boneName.size() + 1));
        if (char* p = l.At<char>(name)) std::memcpy(p, node.boneName.c_str(), node.boneName.size() + 1);
    }
    const uint32_t successors = PointerArray<VqSuccessor>(l, node.successors, [&](const ToolVqSuccessor& s) {
        const uint32_t record = l.Reserve(sizeof(VqSuccessor));
        // The braces fill the record by position, so their order must follow the declaration of
        // VqSuccessor.
        if (VqSuccessor* r = l.At<VqSuccessor>(record)) *r = {s.flags, s.keepRotation, s.target};
        return record;
    });
    const uint32_t leaves =
        PointerArray<VqLeafRecord>(l, node.leaves, [&](const ToolVqLeaf& leaf) { return WriteLeaf(l, leaf); });
    if (VqNodeRecord* r = l.At<VqNodeRecord>(at)) {
        r->flags = node.flags;
        r->id = node.id;
        r->viewRadius = node.viewRadius;
        r->cullDistance = node.cullDistance;
        r->startDelay = node.startDelay;
        r->endTime = node.endTime;
        r->attachKind = node.attachKind;
        r->attachTarget = node.attachTarget;
        r->boneIndex = node.boneIndex;
        if (!node.boneName.empty()) l.Point(&r->boneName, name);
        r->keepRotation = node.keepRotation;
        r->notify1 = node.notify1;
        r->notify2 = node.notify2;
        r->successorCount = uint32_t(node.successors.size());
        if (!node.successors.empty()) l.Point(&r->successors, successors);
        r->nodeWord = node.nodeWord;
        r->repeat = node.repeat;
        r->leafCount = uint32_t(node.leaves.size());
        if (!node.leaves.empty()) l.Point(&r->leaves, leaves);
    }
    return at;
}

// The effect chunk: a 16-byte header whose third word is the offset of the
// effect record, then the record.
uint32_t WriteEffect(Layout& l, const ToolVqEffect& effect) {
    // The two reservations must stay next to each other: the header stores a fixed 16 as the
    // record's distance from the chunk start, which holds only if nothing is laid out between
    // them.
    const uint32_t chunk = l.Reserve(16);
    const uint32_t at = l.Reserve(sizeof(VqEffectRecord));
    const uint32_t keys = PointerArray<VqKeyRecord>(l, effect.keys, [&](const ToolVqKey& k) {
        const uint32_t record = l.Reserve(sizeof(VqKeyRecord));
        if (VqKeyRecord* r = l.At<VqKeyRecord>(record)) *r = {k.time, k.valueA, k.valueB};
        return record;
    });
    const uint32_t nodes =
        PointerArray<VqNodeRecord>(l, effect.nodes, [&](const ToolVqNode& node) { return WriteNode(l, node); });
    if (uint8_t* c = l.At<uint8_t>(chunk)) {
        std::memcpy(c, "EFCT", 4);
        // The length covers the effect record alone, not the keys and nodes laid out behind it.
        // Both words are plain numbers, so neither goes through Point or into the offset list.
        KoChunkStore32(c + 4, sizeof(VqEffectRecord));
        KoChunkStore32(c + 8, 16);
    }
    if (VqEffectRecord* r = l.At<VqEffectRecord>(at)) {
        r->flags = effect.flags;
        r->viewRadius = effect.viewRadius;
        r->cullDistance = effect.cullDistance;
        r->startDelay = effect.startDelay;
        r->endTime = effect.endTime;
        r->keyCount = uint32_t(effect.keys.size());
        if (!effect.keys.empty()) l.Point(&r->keys, keys);
        r->nodeCount = uint32_t(effect.nodes.size());
        if (!effect.nodes.empty()) l.Point(&r->nodes, nodes);
    }
    return chunk;
}

// The header must be the first reservation, because Build later patches words at fixed positions
// from the start of the block. The entry table follows in one piece, and the effects come after
// it.
void WriteAbdaRecords(Layout& l, const ToolAbda& abda) {
    const uint32_t header = l.Reserve(sizeof(VqAbdaHeader));
    const uint32_t table = l.Reserve(uint32_t(abda.effects.size() * sizeof(VqEffectEntry)));
    for (size_t i = 0; i < abda.effects.size(); ++i) {
        const ToolVqEffect& effect = abda.effects[i];
        uint32_t chunk = 0;
        if (effect.present) chunk = WriteEffect(l, effect);
        if (auto* entries = l.At<VqEffectEntry>(table)) {
            entries[i].key = effect.key;
            // An effect that is not present still takes up its table slot and keeps its key, but
            // its chunk pointer stays null.
            if (effect.present) l.Point(&entries[i].chunk, chunk);
        }
    }
    if (auto* h = l.At<VqAbdaHeader>(header)) {
        std::memcpy(h->tag, "ABDA", 4);
        h->version = abda.version;
        h->effectCount = uint32_t(abda.effects.size());
    }
}

// Follows the same plan as WriteAbdaRecords, with each item's data copied as opaque bytes.
// Pointers inside that data are not listed here; only the table's own data pointers are.
void WriteAbrsRecords(Layout& l, const std::vector<ToolAbrsItem>& items, uint32_t version) {
    const uint32_t header = l.Reserve(sizeof(VqAbrsHeader));
    const uint32_t table = l.Reserve(uint32_t(items.size() * sizeof(VqAbrsItem)));
    for (size_t i = 0; i < items.size(); ++i) {
        uint32_t data = 0;
        if (!items[i].data.empty()) {
            data = l.Reserve(uint32_t(items[i].data.size()));
            if (uint8_t* p = l.At<uint8_t>(data)) std::memcpy(p, items[i].data.data(), items[i].data.size());
        }
        if (auto* entries = l.At<VqAbrsItem>(table)) {
            entries[i].id = items[i].id;
            if (!items[i].data.empty()) l.Point(&entries[i].data, data);
        }
    }
    if (auto* h = l.At<VqAbrsHeader>(header)) {
        std::memcpy(h->tag, "ABRS", 4);
        h->version = version;
        h->itemCount = uint32_t(items.size());
    }
}

// Measures, writes into a low-region buffer, then appends the POF0 chunk:
// header length = headerSize, body length = the rest, POF0 offset at +24.
template <class F>
std::vector<uint8_t> Build(F&& write, uint32_t headerSize) {
    // The writer is called twice, so it must not change what it reads: the second pass has to fit
    // exactly into the size measured here.
    Layout measure(nullptr);
    write(measure);
    const uint32_t records = measure.Used();
    // Pointer fields are four bytes wide and briefly hold real addresses, so the buffer has to lie
    // where an address fits into 32 bits.
    auto* buffer = static_cast<uint8_t*>(KoHeapAllocAlign(records, 64, 0));
    if (buffer == nullptr) {
        KoPrintError("effect writer: no buffer for %u bytes\n", records);
        return {};
    }
    // Clearing matters beyond tidiness: the writers skip the pointers of empty lists and the
    // padding after odd sizes, and count on both reading as zero.
    std::memset(buffer, 0, records);
    std::vector<uint8_t> block;
    {
        Layout layout(buffer);
        write(layout);
        std::vector<uint8_t> list;
        // Has to run before the buffer is copied into block, since it replaces the real addresses
        // in the buffer with offsets.
        if (!ToolBuildOffsetList(layout.List(), &list)) {
            // No pointer at all: a list of its length word alone.
            list.assign(4, 0);
            KoChunkStore32(list.data(), 4);
        }
        block.assign(buffer, buffer + records);
        // The records end on a word boundary because Reserve rounds every size, so the POF0 chunk
        // starts aligned without extra padding.
        const uint32_t pof0 = uint32_t(block.size());
        std::vector<uint8_t> chunk(16, 0);
        std::memcpy(chunk.data(), "POF0", 4);
        // The length is that of the list alone; the zero bytes that pad the block afterwards are
        // not counted in it.
        KoChunkStore32(chunk.data() + 4, uint32_t(list.size()));
        KoChunkStore32(chunk.data() + 8, 16);
        block.insert(block.end(), chunk.begin(), chunk.end());
        block.insert(block.end(), list.begin(), list.end());
        while (block.size() % 4 != 0) block.push_back(0);
        // Patched last, once the final size is known. With a 32-byte header, 100 bytes of records
        // and a 5-byte list, the block grows to 121 bytes, is padded to 124, and the body length
        // is 92, which includes the POF0 chunk.
        KoChunkStore32(block.data() + 4, uint32_t(block.size()) - headerSize);
        KoChunkStore32(block.data() + 8, headerSize);
        KoChunkStore32(block.data() + 24, pof0);
    }
    // The layout refers to this buffer, so the inner scope ends its life before the memory is
    // released.
    KoHeapFree(buffer, 0);
    return block;
}

}  // namespace

// Returns an empty vector if the buffer cannot be allocated, as does ToolWriteAbrs.
std::vector<uint8_t> ToolWriteAbda(const ToolAbda& abda) {
    return Build([&](Layout& l) { WriteAbdaRecords(l, abda); }, sizeof(VqAbdaHeader));
}

std::vector<uint8_t> ToolWriteAbrs(const std::vector<ToolAbrsItem>& items, uint32_t version) {
    return Build([&](Layout& l) { WriteAbrsRecords(l, items, version); }, sizeof(VqAbrsHeader));
}

std::vector<uint8_t> ToolAbrsItemBlock(const char* tag4, const std::vector<uint8_t>& payload, uint16_t flags) {
    return ToolMakeChunk(tag4, payload.data(), uint32_t(payload.size()), flags);
}

// Builds the smallest tree that draws something: one effect with one node and one leaf, everything
// not set here keeping its declared default. Each level is completed before it is pushed, because
// push_back stores a copy that later changes would not reach.
ToolAbda ToolSimpleQuadEffect(float w, float h, float startDelay, float endTime) {
    ToolAbda abda;
    ToolVqEffect effect;
    effect.startDelay = startDelay;
    effect.endTime = endTime;
    ToolVqNode node;
    ToolVqLeaf leaf;
    leaf.kind = 8;
    leaf.halfWidth = w;
    leaf.halfHeight = h;
    // This is a list with one element of value 0, not an empty list, so it is written with a count
    // of 1 and a pointer.
    leaf.lists[0] = {0};
    node.leaves.push_back(leaf);
    effect.nodes.push_back(node);
    abda.effects.push_back(effect);
    return abda;
}
