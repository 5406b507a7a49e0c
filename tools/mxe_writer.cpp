/*
 * Builds the bytes of an ".mxe" file in memory. The block functions turn gimmick fields into
 * fixed-size parameter blocks of little-endian words. A ToolMxeWriter collects blocks, entities,
 * link targets and link slots, and the indices it hands out are positions in those lists. Bytes()
 * lays the parts out one after another, goes back to fill in the pointers once the offsets are
 * known, and packs the pointers' positions into the relocation stream behind the body. It leaves
 * the writer unchanged, so more can be added and Bytes() called again.
 */
#include "tools/mxe_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kHeader = 16;

// Stores the word little-endian, growing the vector with zeros when it would pass the end. Passing
// bytes.size() as the offset therefore appends, which Bytes() relies on.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Put32(bytes, at, word);
}

// Exactly four characters of the tag are copied, without a terminating zero. dataSize leaves out
// the 16 bytes of the header itself.
void PutHeader(std::vector<uint8_t>& bytes, size_t at, const char* tag, uint32_t dataSize) {
    if (bytes.size() < at + kHeader) bytes.resize(at + kHeader, 0);
    std::memcpy(&bytes[at], tag, 4);
    Put32(bytes, at + 4, dataSize);
    Put32(bytes, at + 8, kHeader);
    Put32(bytes, at + 12, 0);
}

uint32_t Align4(size_t value) { return static_cast<uint32_t>((value + 3) & ~size_t(3)); }

// One entry of the pointer-offset list: a distance in words, in the form
// asked when it fits, else the smallest larger one.
void PutEntry(std::vector<uint8_t>& out, uint32_t words, int32_t form) {
    int32_t bytes = form == 1 || form == 2 || form == 4 ? form : 1;
    // The top two bits of the first byte tell the width, leaving 6, 14 or 30 bits for the
    // distance. From form 0, a distance of 0x3F takes one byte, 7F; 0x40 takes two, 80 40; 0x4000
    // takes four, C0 00 40 00.
    if (bytes == 1 && words >= 0x40u) bytes = 2;
    if (bytes == 2 && words >= 0x4000u) bytes = 4;
    if (bytes == 1) {
        out.push_back(static_cast<uint8_t>(0x40u | words));
    } else if (bytes == 2) {
        // High bits come first, the reverse of Put32. The width mark keeps the first byte of an
        // entry from being 0, even for a distance of 0.
        out.push_back(static_cast<uint8_t>(0x80u | words >> 8));
        out.push_back(static_cast<uint8_t>(words));
    } else {
        out.push_back(static_cast<uint8_t>(0xC0u | (words >> 24 & 0x3Fu)));
        out.push_back(static_cast<uint8_t>(words >> 16));
        out.push_back(static_cast<uint8_t>(words >> 8));
        out.push_back(static_cast<uint8_t>(words));
    }
}

}  // namespace

// Bytes without a field stay 0: 0-63, the word after each of position, rotation and scale, 112-163
// and the word at 184.
std::vector<uint8_t> ToolMxeBaseBlockBytes(const ToolMxeBaseBlock& b) {
    std::vector<uint8_t> bytes(208, 0);
    for (int i = 0; i < 3; ++i) {
        PutFloat(bytes, 64 + 4 * i, b.position[i]);
        PutFloat(bytes, 80 + 4 * i, b.rotation[i]);
        PutFloat(bytes, 96 + 4 * i, b.scale[i]);
    }
    Put32(bytes, 164, static_cast<uint32_t>(b.breakable));
    Put32(bytes, 168, static_cast<uint32_t>(b.active));
    Put32(bytes, 172, static_cast<uint32_t>(b.kindList));
    Put32(bytes, 176, static_cast<uint32_t>(b.word176));
    Put32(bytes, 180, static_cast<uint32_t>(b.word180));
    Put32(bytes, 188, static_cast<uint32_t>(b.word188));
    for (int i = 0; i < 4; ++i) PutFloat(bytes, 192 + 4 * i, b.worldPosition[i]);
    return bytes;
}

// The words at 12 and 32 belong to no field and stay 0.
std::vector<uint8_t> ToolMxeHideRecordBytes(const ToolMxeHideRecord& r) {
    std::vector<uint8_t> bytes(52, 0);
    for (int i = 0; i < 3; ++i) PutFloat(bytes, 4 * i, r.hidePoint[i]);
    for (int i = 0; i < 4; ++i) PutFloat(bytes, 16 + 4 * i, r.standPoint[i]);
    Put32(bytes, 36, static_cast<uint32_t>(r.slot));
    Put32(bytes, 40, r.hideId);
    Put32(bytes, 44, static_cast<uint32_t>(r.hideType));
    Put32(bytes, 48, static_cast<uint32_t>(r.hideWord));
    return bytes;
}

std::vector<uint8_t> ToolMxeCraneSwitchBytes(int32_t drawSwitch) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(drawSwitch));
    return bytes;
}

std::vector<uint8_t> ToolMxeSignboardRecordBytes(const ToolMxeSignboardRecord& r) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(r.form));
    Put32(bytes, 4, static_cast<uint32_t>(r.pieceHp));
    return bytes;
}

std::vector<uint8_t> ToolMxeHpVariantBlockBytes(const ToolMxeHpVariantBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    return bytes;
}

std::vector<uint8_t> ToolMxeDrumBlockBytes(const ToolMxeDrumBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    return bytes;
}

std::vector<uint8_t> ToolMxeCarBlockBytes(const ToolMxeCarBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.noVehicle));
    return bytes;
}

std::vector<uint8_t> ToolMxePumpBlockBytes(const ToolMxePumpBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    return bytes;
}

std::vector<uint8_t> ToolMxeCrowdBlockBytes(const ToolMxeCrowdBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.visible));
    return bytes;
}

std::vector<uint8_t> ToolMxePropBlockBytes(const ToolMxePropBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.word0));
    Put32(bytes, 4, static_cast<uint32_t>(b.weight));
    return bytes;
}

std::vector<uint8_t> ToolMxeDummyBlockBytes(const ToolMxeDummyBlock& b) {
    std::vector<uint8_t> bytes(28, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    Put32(bytes, 8, static_cast<uint32_t>(b.countsShots));
    Put32(bytes, 12, static_cast<uint32_t>(b.explodes));
    PutFloat(bytes, 16, b.blastSize);
    Put32(bytes, 20, static_cast<uint32_t>(b.asDrum));
    Put32(bytes, 24, static_cast<uint32_t>(b.stays));
    return bytes;
}

std::vector<uint8_t> ToolMxeHidePositionBlockBytes(const ToolMxeHidePositionBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.standOffset));
    return bytes;
}

std::vector<uint8_t> ToolMxeTrainBlockBytes(const ToolMxeTrainBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    return bytes;
}

// One zero word rather than an empty vector, so the definition's pointer leads to bytes of its own
// and not to whatever follows.
std::vector<uint8_t> ToolMxeHongkongBombBlockBytes() { return std::vector<uint8_t>(4, 0); }

std::vector<uint8_t> ToolMxeArmTrapBlockBytes(const ToolMxeArmTrapBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.layoutMode));
    return bytes;
}

// Equal blocks are not merged. Bytes() writes the definitions in this order, so an index stays
// valid however many are added later.
uint32_t ToolMxeWriter::AddDefinition(const std::vector<uint8_t>& block) {
    m_Blocks.push_back(block);
    return static_cast<uint32_t>(m_Blocks.size() - 1);
}

// The params are stored unchecked; each has to be an index from AddDefinition.
void ToolMxeWriter::AddEntity(const std::string& className, const std::vector<uint32_t>& params) {
    m_Entities.push_back({className, params});
}

void ToolMxeWriter::AddStaticModel(const std::string& description) {
    std::vector<uint8_t> block(description.begin(), description.end());
    // The string's iterators stop before its terminating zero, so it is added here: "ab" becomes
    // 61 62 00.
    block.push_back(0);
    AddEntity("*StaticModel", {AddDefinition(block)});
}

uint32_t ToolMxeWriter::AddLinkTarget(uint32_t value) {
    m_Targets.push_back(value);
    return static_cast<uint32_t>(m_Targets.size() - 1);
}

uint32_t ToolMxeWriter::AddLinkSlot(int32_t index, uint32_t high) {
    m_Slots.push_back({index, high});
    return static_cast<uint32_t>(m_Slots.size() - 1);
}

// Parts are appended in file order while their offsets are noted; the pointers wait until the end
// because records near the front point to parts further back. layoutOut may be null.
std::vector<uint8_t> ToolMxeWriter::Bytes(ToolMxeLayout* layoutOut) const {
    // The body, from its chunk header on: offsets in it are the file's pointers.
    std::vector<uint8_t> body(kHeader, 0);
    std::vector<uint32_t> pointers;
    // Writes an offset and remembers where it stands. An offset stored with Put32 alone gets no
    // entry in the relocation stream.
    auto pointer = [&](uint32_t at, uint32_t to) {
        Put32(body, at, to);
        pointers.push_back(at);
    };
    // The fixed records lie at 16, 32, 48 and 64 and the entity records start at 96; with two
    // entities the parameter indices start at 160.
    const uint32_t root = kHeader;
    const uint32_t definitionList = root + 16;
    const uint32_t entityList = definitionList + 16;
    const uint32_t linkTable = entityList + 16;
    const uint32_t records = linkTable + 32;
    body.resize(records + 32 * m_Entities.size(), 0);

    std::vector<uint32_t> indices;
    for (const Entity& e : m_Entities) {
        indices.push_back(static_cast<uint32_t>(body.size()));
        for (uint32_t index : e.params) Put32(body, body.size(), index);
    }
    const uint32_t definitions = static_cast<uint32_t>(body.size());
    body.resize(definitions + 16 * m_Blocks.size(), 0);
    const uint32_t targets = static_cast<uint32_t>(body.size());
    for (uint32_t value : m_Targets) {
        const size_t at = body.size();
        body.resize(at + 32, 0);
        Put32(body, at + 8, value);
    }
    const uint32_t slotOffsets = static_cast<uint32_t>(body.size());
    // Reserved now and filled below, since the slots come after blocks of varying size.
    body.resize(slotOffsets + 4 * m_Slots.size(), 0);
    std::vector<uint32_t> blocks;
    for (const std::vector<uint8_t>& block : m_Blocks) {
        blocks.push_back(static_cast<uint32_t>(body.size()));
        body.insert(body.end(), block.begin(), block.end());
        // Padding keeps the next part on a word boundary: a 5-byte block takes 8 bytes, an empty
        // one takes none.
        body.resize(Align4(body.size()), 0);
    }
    std::vector<uint32_t> slots;
    for (const Slot& s : m_Slots) {
        slots.push_back(static_cast<uint32_t>(body.size()));
        Put32(body, body.size(), static_cast<uint32_t>(s.index));
        Put32(body, body.size(), s.high);
    }
    std::vector<uint32_t> names;
    for (const Entity& e : m_Entities) {
        names.push_back(static_cast<uint32_t>(body.size()));
        body.insert(body.end(), e.className.begin(), e.className.end());
        body.push_back(0);
        body.resize(Align4(body.size()), 0);
    }

    pointer(root + 4, definitionList);
    pointer(root + 8, entityList);
    pointer(root + 12, linkTable);
    pointer(definitionList + 8, definitions);
    Put32(body, entityList + 4, static_cast<uint32_t>(m_Entities.size()));
    pointer(entityList + 8, records);
    pointer(linkTable + 8, targets);
    Put32(body, linkTable + 12, static_cast<uint32_t>(m_Slots.size()));
    pointer(linkTable + 16, slotOffsets);
    for (size_t i = 0; i < m_Entities.size(); ++i) {
        const uint32_t record = static_cast<uint32_t>(records + 32 * i);
        pointer(record + 4, names[i]);
        Put32(body, record + 12, static_cast<uint32_t>(m_Entities[i].params.size()));
        pointer(record + 16, indices[i]);
    }
    for (size_t i = 0; i < m_Blocks.size(); ++i) pointer(static_cast<uint32_t>(definitions + 16 * i + 12), blocks[i]);
    // Slot offsets count from the body header like the pointers, but they are written with Put32
    // and so are not listed in the relocation stream.
    for (size_t i = 0; i < m_Slots.size(); ++i) Put32(body, slotOffsets + 4 * i, slots[i]);
    PutHeader(body, 0, "BODY", static_cast<uint32_t>(body.size() - kHeader));

    std::vector<uint8_t> stream(4, 0);
    if (m_EmptyStream) {
        stream.push_back(0);
    } else {
        // Entries hold unsigned distances, so the positions must ascend; all are multiples of 4,
        // which makes the division exact. The first distance counts from the body header:
        // positions 20, 24, 28 and 40 give 5, 1, 1 and 3 words, in form 0 the bytes 45 41 41 43.
        std::sort(pointers.begin(), pointers.end());
        uint32_t last = 0;
        for (uint32_t at : pointers) {
            PutEntry(stream, (at - last) / 4, m_EntryForm);
            last = at;
        }
    }
    stream.resize(Align4(stream.size()), 0);
    // The length includes this word and the padding: an empty stream has 4 + 1 bytes, is padded to
    // 8 and stores 8.
    Put32(stream, 0, static_cast<uint32_t>(stream.size()));

    std::vector<uint8_t> file;
    // The outer size covers all that follows the outer header: the body with its header, the
    // relocation header and the stream.
    PutHeader(file, 0, "MXE ", static_cast<uint32_t>(body.size() + kHeader + stream.size()));
    const uint32_t base = static_cast<uint32_t>(file.size());
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t relocation = static_cast<uint32_t>(file.size());
    PutHeader(file, relocation, "RELO", static_cast<uint32_t>(stream.size()));
    file.insert(file.end(), stream.begin(), stream.end());

    if (layoutOut) {
        ToolMxeLayout& l = *layoutOut;
        l = ToolMxeLayout();
        l.base = base;
        l.bodyEnd = relocation;
        // Adding base turns body offsets into file offsets: root is 16 in the body and 32 in the
        // file.
        l.root = base + root;
        l.entityList = base + entityList;
        l.records = base + records;
        l.definitions = base + definitions;
        l.linkTable = base + linkTable;
        l.slotOffsets = base + slotOffsets;
        l.relocation = relocation;
        l.stream = relocation + kHeader;
        for (uint32_t v : indices) l.indices.push_back(base + v);
        for (uint32_t v : blocks) l.blocks.push_back(base + v);
        for (uint32_t v : slots) l.slots.push_back(base + v);
        for (size_t i = 0; i < m_Targets.size(); ++i)
            l.targets.push_back(base + targets + 32 * static_cast<uint32_t>(i));
        for (uint32_t v : names) l.names.push_back(base + v);
    }
    return file;
}

bool ToolWriteMxeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is tested first so that the file is closed even after a short write and an error
    // while flushing counts as failure. A failed write can leave a partial file.
    return std::fclose(f) == 0 && ok;
}

// An empty list still gives all three chunks, with an entity count of 0.
std::vector<uint8_t> ToolMxeStaticModels(const std::vector<std::string>& descriptions) {
    ToolMxeWriter writer;
    for (const std::string& d : descriptions) writer.AddStaticModel(d);
    return writer.Bytes();
}
