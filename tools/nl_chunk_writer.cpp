/*
 * Collects chunks and pointer records in memory, then lays them out as one relocatable file in a
 * single pass. No offset is stored: each is worked out from the payload sizes when asked for, so
 * an offset read before the last AddChunk can be trusted only for chunks already added, not for
 * the relocation or end chunk. A pointer needs both of its chunks to exist first. Build changes
 * nothing in the writer and can be called again after more additions.
 */
#include "tools/nl_chunk_writer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kChunkHeader = 16;  // tag, size, payload offset, padding
constexpr uint32_t kEndSize = 16;

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16 and 20 becomes 32.
uint32_t Pad16(uint32_t size) { return (size + 15) & ~15u; }

void Tag(std::vector<uint8_t>* bytes, uint32_t offset, const char* tag4) {
    std::memcpy(bytes->data() + offset, tag4, 4);
}

}  // namespace

// Shifting fixes the byte order whatever the host's is. The four bytes must exist already; the
// vector is not grown.
void NlStore32(std::vector<uint8_t>* bytes, uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t NlLoad32(const std::vector<uint8_t>& bytes, uint32_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

int NlChunkWriter::AddChunk(const char* tag4, const void* payload, uint32_t size) {
    Chunk chunk;
    std::memcpy(chunk.tag, tag4, 4);
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    // An empty chunk may come with a null payload, so the pointer is left alone. The chunk still
    // gets its index and header.
    if (size != 0) chunk.payload.assign(bytes, bytes + size);
    m_Chunks.push_back(std::move(chunk));
    return static_cast<int>(m_Chunks.size()) - 1;
}

int NlChunkWriter::AddChunk(const char* tag4, const std::vector<uint8_t>& payload) {
    return AddChunk(tag4, payload.data(), static_cast<uint32_t>(payload.size()));
}

bool NlChunkWriter::AddPointer(int chunk, uint32_t at, int target, uint32_t targetAt) {
    const int count = static_cast<int>(m_Chunks.size());
    if (chunk < 0 || chunk >= count || target < 0 || target >= count) return false;
    // The sum is taken in 64 bits, as an `at` near the 32-bit limit would wrap to a small number
    // and pass.
    if (uint64_t{at} + 4 > m_Chunks[chunk].payload.size()) return false;
    // The target may lie in the zero padding or exactly at its end: a 20-byte payload accepts
    // offsets up to 32.
    if (targetAt > PaddedPayload(target)) return false;
    // A word listed twice would be relocated twice on loading, so the second request is refused.
    for (const Pointer& pointer : m_Pointers) {
        if (pointer.chunk == chunk && pointer.at == at) return false;
    }
    m_Pointers.push_back({chunk, at, target, targetAt});
    return true;
}

void NlChunkWriter::SetChunkCount(int32_t count) {
    m_CountSet = true;
    m_Count = count;
}

uint32_t NlChunkWriter::PaddedPayload(int chunk) const {
    return Pad16(static_cast<uint32_t>(m_Chunks[chunk].payload.size()));
}

// Walks all earlier chunks. If chunk 0 has a 20-byte payload, chunk 1 starts at 32 + 16 + 32 = 80.
// Passing the number of chunks gives the end of the last one, which RelocationOffset relies on.
uint32_t NlChunkWriter::ChunkOffset(int chunk) const {
    uint32_t offset = kHeaderSize;
    for (int i = 0; i < chunk; ++i) offset += kChunkHeader + PaddedPayload(i);
    return offset;
}

uint32_t NlChunkWriter::PayloadOffset(int chunk) const { return ChunkOffset(chunk) + kChunkHeader; }

uint32_t NlChunkWriter::RelocationOffset() const { return ChunkOffset(static_cast<int>(m_Chunks.size())); }

uint32_t NlChunkWriter::EndOffset() const {
    return RelocationOffset() + kChunkHeader + Pad16(4 * static_cast<uint32_t>(m_Pointers.size()));
}

std::vector<uint8_t> NlChunkWriter::Build() const {
    const uint32_t relocation = RelocationOffset();
    const uint32_t end = EndOffset();
    // The zero fill supplies the padding and the reserved words, which are not written below.
    std::vector<uint8_t> bytes(end + kEndSize, 0);

    Tag(&bytes, 0, "NLIF");
    NlStore32(&bytes, 4, kHeaderSize - 8);
    const int32_t count = m_CountSet ? m_Count : static_cast<int32_t>(m_Chunks.size()) + 2;
    NlStore32(&bytes, 8, static_cast<uint32_t>(count));
    NlStore32(&bytes, 12, DataBase());
    NlStore32(&bytes, 20, relocation);

    for (int i = 0; i < static_cast<int>(m_Chunks.size()); ++i) {
        const uint32_t at = ChunkOffset(i);
        Tag(&bytes, at, m_Chunks[i].tag);
        // The size leaves out the tag and the size word itself: a 20-byte payload stores 16 - 8 +
        // 32 = 40.
        NlStore32(&bytes, at + 4, kChunkHeader - 8 + PaddedPayload(i));
        NlStore32(&bytes, at + 8, PayloadOffset(i) - DataBase());
        std::copy(m_Chunks[i].payload.begin(), m_Chunks[i].payload.end(), bytes.begin() + PayloadOffset(i));
    }

    std::vector<uint32_t> entries;
    // Must follow the payload copy, which would otherwise overwrite the pointer words. For byte 4
    // of the first chunk, the word is at 48 + 4 = 52 and its entry is 52 - 32 = 20.
    for (const Pointer& pointer : m_Pointers) {
        const uint32_t word = PayloadOffset(pointer.chunk) + pointer.at;
        NlStore32(&bytes, word, PayloadOffset(pointer.target) + pointer.targetAt - DataBase());
        entries.push_back(word - DataBase());
    }
    // Pointers may be added in any order, but the entries have to ascend.
    std::sort(entries.begin(), entries.end());
    Tag(&bytes, relocation, "POF0");
    NlStore32(&bytes, relocation + 4, end - relocation - 8);
    NlStore32(&bytes, relocation + 8, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        NlStore32(&bytes, relocation + kChunkHeader + 4 * static_cast<uint32_t>(i), entries[i]);
    }

    Tag(&bytes, end, "NEND");
    NlStore32(&bytes, end + 4, kEndSize - 8);
    return bytes;
}

int NlAddTextureListChunk(NlChunkWriter* writer, uint32_t count) {
    std::vector<uint8_t> payload(4);
    NlStore32(&payload, 0, count);
    return writer->AddChunk("NLTL", payload);
}

int NlAddTextureListChunk(NlChunkWriter* writer, const std::vector<NlTextureFileSpec>& entries) {
    constexpr uint32_t kHead = 8, kEntry = 20;
    const uint32_t count = static_cast<uint32_t>(entries.size());
    std::vector<uint8_t> payload(kHead + kEntry * count);
    // Names follow the fixed-size entries, so their offsets are known only as they are appended.
    // With two entries the first name starts at 8 + 40 = 48.
    std::vector<uint32_t> nameAt(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].flags & 0x100) continue;
        nameAt[i] = static_cast<uint32_t>(payload.size());
        payload.insert(payload.end(), entries[i].file.begin(), entries[i].file.end());
        payload.push_back(0);
    }
    NlStore32(&payload, 0, count);
    for (uint32_t i = 0; i < count; ++i) {
        const NlTextureFileSpec& e = entries[i];
        const uint32_t at = kHead + kEntry * i;
        NlStore32(&payload, at, e.flags);
        // For an entry with a file name this is provisional: Build replaces it with the name's
        // offset.
        NlStore32(&payload, at + 4, e.texture);
        NlStore32(&payload, at + 8, uint32_t(e.filter) | uint32_t(e.magnification) << 16);
        NlStore32(&payload, at + 12, e.words[0]);
        NlStore32(&payload, at + 16, e.words[1]);
    }
    const int chunk = writer->AddChunk("NLTL", payload);
    // An empty list keeps a zero entry pointer that is not relocated.
    if (count > 0) writer->AddPointer(chunk, 4, chunk, kHead);
    for (uint32_t i = 0; i < count; ++i) {
        if (!(entries[i].flags & 0x100)) writer->AddPointer(chunk, kHead + kEntry * i + 4, chunk, nameAt[i]);
    }
    return chunk;
}

int NlAddMorphTargetChunk(NlChunkWriter* writer) { return writer->AddChunk("NLMT", std::vector<uint8_t>(4, 0)); }
