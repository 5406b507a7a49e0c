/*
 * Checks a stage placement image and then turns it, in place, into records that can be walked
 * through pointers. MxeCheckImage runs a Checker over the untouched bytes: it finds the chunks,
 * marks the words the relocation stream lists, then walks entities and links from the root record,
 * giving the words it reads roles that must agree with those marks. Afterwards MxeRelocate moves
 * the pointers and MxeResolveLinks fills the link slots, both without tests of their own. The
 * order is fixed: the check reads pointer words as offsets, and link resolution needs them
 * relocated.
 */
#include "game/stage/mxe_image.h"

#include <vector>

#include "framework/ko_chunk.h"

namespace {

// What a word of the body is to the loader. A word may serve one role only,
// except that shared pointers and shared values may be read more than once.
enum : uint8_t {
    kFree = 0,
    kPointer = 1,  // a relocated pointer the loader or an entity follows
    kValue = 2,    // a count, index, offset or string byte read as it is
    kSlot = 3,     // a link slot, rewritten by the resolution
    kBlock = 4,    // a definition's parameter block pointer: the entities
                   // read it from a copy whose other pointers are moved, so
                   // it serves no other role
};

constexpr uint32_t kMinHeader = 12;  // a header reaches at least its size word at 8

// Keeps two maps with one entry per body word: m_Relocated, filled from the relocation stream, and
// m_Role, filled as the walk claims words. Claim compares the two, so the stream must be read
// before anything is claimed.
class Checker {
public:
    Checker(const uint8_t* image, size_t size) : m_Image(image), m_Size(size) {}

    int32_t Run(const char** fault) {
        const char* problem = Check();
        if (fault) *fault = problem;
        return problem ? 0 : 1;
    }

private:
    uint32_t Word(uint64_t bodyOffset) const { return KoChunkLoad32(m_Image + m_Base + bodyOffset); }
    bool Relocated(uint64_t at) const { return m_Relocated[at / 4] != 0; }

    // Claims the words covering [at, at + bytes) of the body for a role.
    bool Claim(uint64_t at, uint64_t bytes, uint8_t role) {
        // Rounds down to whole words, so unaligned bytes claim each word they touch: 7 bytes at 74
        // take the words at 72, 76 and 80. There is no bounds test here; the range must already
        // lie inside the body.
        for (uint64_t w = at / 4; w * 4 < at + bytes; ++w) {
            uint8_t& held = m_Role[w];
            // A slot needs untouched words, so even a second slot at the same place is refused:
            // resolving it twice would take the first result as an index.
            if (role == kSlot && held != kFree) return false;
            if (held == kSlot && role != kFree) return false;
            if (held != kFree && held != role) return false;
            // A word read as a value must not change under relocation, a
            // pointer must, and a slot must not.
            if ((role == kPointer || role == kBlock) != Relocated(w * 4)) return false;
            held = role;
        }
        return true;
    }

    // The pointer word at `at` (4-aligned inside the body): its target offset
    // when it is relocated and a block of `bytes` there fits the body with
    // the alignment asked; else false.
    bool Follow(uint64_t at, uint64_t bytes, uint32_t align, uint64_t* target, uint8_t role = kPointer) {
        if (!Claim(at, 4, role)) return false;
        // Before relocation the word is an offset from the body header. In 64 bits to + bytes
        // cannot wrap, so a huge offset or count fails the next test. The bytes at the target stay
        // unclaimed.
        const uint64_t to = Word(at);
        if (to % align != 0 || to + bytes > m_BodyEnd) return false;
        *target = to;
        return true;
    }

    bool Value(uint64_t at, uint32_t* value) {
        // The bounds test comes first because Claim indexes m_Role without one.
        if (at + 4 > m_BodyEnd || !Claim(at, 4, kValue)) return false;
        *value = Word(at);
        return true;
    }

    const char* Check();
    const char* CheckChain();
    const char* CheckStream();
    const char* CheckEntities(uint64_t root);
    const char* CheckLinks(uint64_t root);

    const uint8_t* m_Image;
    size_t m_Size;
    uint64_t m_Base = 0;     // the body chunk header's offset in the image
    uint64_t m_BodyEnd = 0;  // header and data of the body, from the base
    uint64_t m_Stream = 0;   // the relocation stream's offset in the image
    std::vector<uint8_t> m_Relocated;
    std::vector<uint8_t> m_Role;
};

const char* Checker::CheckChain() {
    if (m_Size < kMinHeader) return "shorter than a chunk header";
    m_Base = KoChunkLoad32(m_Image + 8);
    if (m_Base < kMinHeader || m_Base % 4 != 0) return "bad outer header size";
    if (m_Base + kMinHeader > m_Size) return "body chunk header outside the file";
    const uint64_t dataSize = KoChunkLoad32(m_Image + m_Base + 4);
    const uint64_t headerSize = KoChunkLoad32(m_Image + m_Base + 8);
    if (headerSize < kMinHeader || headerSize % 4 != 0) return "bad body header size";
    m_BodyEnd = headerSize + dataSize;
    // The maps have one entry per four bytes; a body of 250 bytes would leave its last two without
    // an entry.
    if (m_BodyEnd % 4 != 0) return "body size not whole words";
    const uint64_t relocation = m_Base + m_BodyEnd;
    if (relocation + kMinHeader > m_Size) return "relocation chunk header outside the file";
    const uint64_t relocationHeader = KoChunkLoad32(m_Image + relocation + 8);
    if (relocationHeader < kMinHeader) return "bad relocation header size";
    m_Stream = relocation + relocationHeader;
    if (m_Stream + 4 > m_Size) return "relocation stream outside the file";
    if (headerSize + sizeof(SMxeRoot) > m_BodyEnd) return "root record outside the body";
    m_Relocated.assign(m_BodyEnd / 4, 0);
    m_Role.assign(m_BodyEnd / 4, kFree);
    return nullptr;
}

const char* Checker::CheckStream() {
    const uint8_t* stream = m_Image + m_Stream;
    const uint64_t length = KoChunkLoad32(stream);
    if (length < 4 || length > m_Size - m_Stream) return "bad relocation stream length";
    uint64_t position = 0;
    for (uint64_t at = 4; at < length;) {
        const uint8_t first = stream[at];
        // The top two bits of the first byte give the entry's width: 01 one byte, 10 two, 11 four,
        // and 00 ends the list. The remaining bits, high byte first, are the distance in words
        // from the previous entry: 0x45 moves 5 words or 20 bytes, 0x82 0x10 moves 0x210 words or
        // 2112 bytes.
        const uint32_t width = first >> 6 == 1 ? 1 : first >> 6 == 2 ? 2 : 4;
        if (first >> 6 == 0) break;
        if (at + width > length) return "relocation entry cut off by the stream's length";
        uint32_t words = first & 0x3Fu;
        for (uint32_t i = 1; i < width; ++i) words = words << 8 | stream[at + i];
        // A zero distance names the same word again, which would relocate it twice. Only the first
        // entry may have it, meaning the word at offset 0.
        if (words == 0 && at != 4) return "relocation stream lists a word twice";
        position += static_cast<uint64_t>(words) * 4;
        if (position + 4 > m_BodyEnd) return "relocation outside the body";
        // An offset equal to m_BodyEnd passes here; Follow refuses it as soon as any bytes are
        // needed at the target.
        if (Word(position) > m_BodyEnd) return "relocated word points outside the body";
        m_Relocated[position / 4] = 1;
        at += width;
    }
    return nullptr;
}

const char* Checker::CheckEntities(uint64_t root) {
    uint64_t list = 0;
    if (!Follow(root + 8, sizeof(SMxeEntityList), 4, &list)) return "bad entity list pointer";
    uint32_t count = 0;
    if (!Value(list + 4, &count)) return "bad entity count word";
    if (count == 0) return nullptr;
    uint64_t records = 0;
    if (!Follow(list + 8, static_cast<uint64_t>(count) * sizeof(SMxeEntityRecord), 4, &records))
        return "entity records outside the body";
    bool definitionsFollowed = false;
    uint64_t definitions = 0;
    for (uint64_t r = records; r < records + static_cast<uint64_t>(count) * sizeof(SMxeEntityRecord);
         r += sizeof(SMxeEntityRecord)) {
        uint64_t name = 0;
        if (!Follow(r + 4, 1, 1, &name)) return "bad class name pointer";
        uint64_t end = name;
        while (end < m_BodyEnd && m_Image[m_Base + end] != 0) ++end;
        if (end >= m_BodyEnd) return "class name not ended inside the body";
        // Covers the closing zero too. Entities may share a name, since a value may be claimed
        // again as a value.
        if (!Claim(name, end + 1 - name, kValue)) return "class name overlaps a pointer or a slot";
        uint32_t params = 0;
        if (!Value(r + 12, &params)) return "bad parameter count word";
        if (params == 0) continue;
        uint64_t indices = 0;
        if (!Follow(r + 16, static_cast<uint64_t>(params) * 4, 4, &indices))
            return "parameter indices outside the body";
        // Looked up at the first entity with parameters, so an image whose entities take none
        // needs no valid definition list.
        if (!definitionsFollowed) {
            uint64_t definitionList = 0;
            if (!Follow(root + 4, sizeof(SMxeDefinitionList), 4, &definitionList)) return "bad definition list pointer";
            // No count is read for the definitions, so zero bytes are asked for and each index is
            // tested on its own below.
            if (!Follow(definitionList + 8, 0, 4, &definitions)) return "bad definitions pointer";
            definitionsFollowed = true;
        }
        for (uint32_t i = 0; i < params; ++i) {
            uint32_t index = 0;
            if (!Value(indices + 4ull * i, &index)) return "bad parameter index word";
            // With definitions at 256, index 3 gives the record at 304 and its block pointer at
            // 316.
            const uint64_t definition = definitions + static_cast<uint64_t>(index) * sizeof(SMxeDefinition);
            if (definition + sizeof(SMxeDefinition) > m_BodyEnd) return "parameter index past the definitions";
            uint64_t block = 0;
            // Follow accepts the body's end when asked for zero bytes; the extra test makes sure
            // that at least one word of the block lies inside.
            if (!Follow(definition + 12, 0, 4, &block, kBlock) || block >= m_BodyEnd)
                return "parameter block outside the body";
        }
    }
    return nullptr;
}

const char* Checker::CheckLinks(uint64_t root) {
    uint64_t table = 0;
    // Required even when there are no slots, because MxeResolveLinks reads the slot count through
    // this pointer without a test.
    if (!Follow(root + 12, sizeof(SMxeLinkTable), 4, &table)) return "bad link table pointer";
    uint32_t slots = 0;
    if (!Value(table + 12, &slots)) return "bad link slot count word";
    if (slots == 0) return nullptr;
    uint64_t offsets = 0;
    if (!Follow(table + 16, static_cast<uint64_t>(slots) * 4, 4, &offsets)) return "link slot list outside the body";
    bool targetsFollowed = false;
    uint64_t targets = 0;
    for (uint32_t i = 0; i < slots; ++i) {
        uint32_t slot = 0;
        if (!Value(offsets + 4ull * i, &slot)) return "bad link slot offset word";
        if (slot % 4 != 0 || static_cast<uint64_t>(slot) + sizeof(SMxeLinkSlot) > m_BodyEnd)
            return "link slot outside the body";
        // Words claimed by the entity walk make this fail; a word claimed after the slot, such as
        // the target pointer, is caught by Claim from the other side.
        if (!Claim(slot, sizeof(SMxeLinkSlot), kSlot)) return "link slot overlaps another slot, a pointer or a value";
        const int32_t index = static_cast<int32_t>(Word(slot));
        const uint32_t high = Word(slot + 4);
        // {-1, 0} is a slot without a link; it needs no target and resolves to 0.
        if (index == -1 && high == 0) continue;
        if (index < 0) return "link slot index out of range";
        if (!targetsFollowed) {
            if (!Follow(table + 8, 0, 4, &targets)) return "bad link target pointer";
            targetsFollowed = true;
        }
        // The whole record must fit: index 2 needs 96 bytes from targets on.
        if (targets + (static_cast<uint64_t>(index) + 1) * MXE_LINK_TARGET_BYTES > m_BodyEnd)
            return "link slot index past the targets";
    }
    return nullptr;
}

const char* Checker::Check() {
    if (const char* problem = CheckChain()) return problem;
    if (const char* problem = CheckStream()) return problem;
    const uint64_t root = KoChunkLoad32(m_Image + m_Base + 8);
    if (const char* problem = CheckEntities(root)) return problem;
    if (const char* problem = CheckLinks(root)) return problem;
    return nullptr;
}

}  // namespace

int32_t MxeCheckImage(const uint8_t* image, size_t size, const char** fault) {
    if (!image) {
        if (fault) *fault = "no image";
        return 0;
    }
    Checker checker(image, size);
    return checker.Run(fault);
}

uint8_t* MxeGetBase(uint8_t* image) { return image + KoChunkLoad32(image + 8); }

SMxeRoot* MxeRelocate(uint8_t* image) {
    uint8_t* base = MxeGetBase(image);
    const uint32_t headerSize = KoChunkLoad32(base + 8);
    uint8_t* relocation = base + headerSize + KoChunkLoad32(base + 4);
    // Must run once per image, and after the check: from here on the listed words hold addresses,
    // not offsets.
    KoChunkApplyOffsetList(base, relocation + KoChunkLoad32(relocation + 8));
    return reinterpret_cast<SMxeRoot*>(base + headerSize);
}

void MxeResolveLinks(uint8_t* base, SMxeRoot* root) {
    SMxeLinkTable* table = root->links.Get();
    // The check does not examine slotOffsets when the count is 0, so it is not followed then.
    const uint32_t* offsets = table->slotCount ? table->slotOffsets.Get() : nullptr;
    for (uint32_t i = 0; i < table->slotCount; ++i) {
        SMxeLinkSlot* slot = reinterpret_cast<SMxeLinkSlot*>(base + offsets[i]);
        if (slot->index == -1 && slot->high == 0) {
            slot->index = 0;
        } else {
            const uint8_t* target = table->targets.Get() + static_cast<uint64_t>(slot->index) * MXE_LINK_TARGET_BYTES;
            // Index 2 reads the word at 72 from targets. It is read as it stands now, after
            // relocation and after earlier slots, so the order of the list can matter. A second
            // pass would take this value for an index.
            slot->index = static_cast<int32_t>(KoChunkLoad32(target + MXE_LINK_TARGET_VALUE_AT));
        }
        slot->high = 0;
    }
}
