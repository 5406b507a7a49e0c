/*
 * Collects copies of chunks in numbered lists and writes them as one archive: header, user header
 * data, list table, entry arrays, aligned chunks and an end chunk. Layout assigns every offset,
 * GetSize runs it, and Build writes from those offsets. Add all the content first, then allocate
 * GetSize bytes, then call SetOutput and Build. The helpers at the end wrap that order and make
 * single chunks.
 */
#include "tools/koca_writer.h"

#include <cstring>

#include "framework/ko_chunk.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "framework/ko_ptr32.h"

// --- KoChunkArchiveWriter --------------------------------------------------

KoChunkArchiveWriter::KoChunkArchiveWriter() : m_Output(nullptr), m_Alignment(4) {}

KoChunkArchiveWriter::~KoChunkArchiveWriter() { Clear(); }

int KoChunkArchiveWriter::SetHeaderData(const void* data, uint32_t size) {
    if (data == nullptr || size == 0) return 0;
    if (size % 4 != 0) {
        KoPrintError("KOCA writer: header data of %u bytes is not a multiple of 4\n", size);
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_HeaderData.assign(bytes, bytes + size);
    return 1;
}

// A refused value leaves the earlier alignment in force. Offsets count from the start of the
// archive, so chunks are aligned in memory only as far as the output buffer itself is.
int KoChunkArchiveWriter::SetAlignment(uint32_t value) {
    if (value == 0 || value % 4 != 0) return 0;
    m_Alignment = value;
    return 1;
}

// Lists are numbered from 0, so asking for list 3 of a new writer makes four, the first three
// empty. Those still take 8 bytes each in the table.
void KoChunkArchiveWriter::EnsureLists(uint32_t list) {
    if (m_Lists.size() <= list) m_Lists.resize(static_cast<size_t>(list) + 1, List{{}, 0});
}

int KoChunkArchiveWriter::AddChunk(const void* chunk, uint32_t list) {
    Entry entry{{}, 0};
    if (chunk != nullptr) {
        const uint64_t size = KoChunkGetSize(chunk);
        // Checked before EnsureLists, so a refused chunk creates no list.
        if (KoChunkGetHeaderSize(chunk) < KO_CHUNK_HEADER_SIZE || size % 4 != 0) {
            KoPrintError("KOCA writer: chunk with header %u and data %u bytes refused\n", KoChunkGetHeaderSize(chunk),
                         KoChunkGetDataSize(chunk));
            return 0;
        }
        const uint8_t* bytes = static_cast<const uint8_t*>(chunk);
        entry.chunk.assign(bytes, bytes + size);
    }
    EnsureLists(list);
    m_Lists[list].entries.push_back(std::move(entry));
    return 1;
}

uint32_t KoChunkArchiveWriter::GetListCount() const { return static_cast<uint32_t>(m_Lists.size()); }

uint32_t KoChunkArchiveWriter::GetTotalChunkCount() const {
    uint32_t total = 0;
    for (const List& list : m_Lists) total += static_cast<uint32_t>(list.entries.size());
    return total;
}

uint32_t KoChunkArchiveWriter::GetChunkCount(uint32_t list) const {
    return list < m_Lists.size() ? static_cast<uint32_t>(m_Lists[list].entries.size()) : 0;
}

uint32_t KoChunkArchiveWriter::GetListTableSize() const { return 8 + 8 * GetListCount() + 4 * GetTotalChunkCount(); }

uint32_t KoChunkArchiveWriter::Align(uint32_t value) const {
    // Division instead of a bit mask, because an alignment need not be a power of two: with 12, 13
    // becomes 24.
    return (value + m_Alignment - 1) / m_Alignment * m_Alignment;
}

// Works in 64 bits so that an oversized archive is noticed at the end instead of wrapping; the
// truncated offsets stored on the way are then useless. Example at alignment 4: one list with a
// 20-byte chunk and a null entry puts the array at 16 + 8 + 8 = 32, the chunk at 40 and the end
// chunk at 60, for a total of 76.
uint64_t KoChunkArchiveWriter::Layout() {
    const uint64_t headerSize = KO_CHUNK_HEADER_SIZE + m_HeaderData.size();
    uint64_t arrays = headerSize + 8 + 8 * uint64_t{GetListCount()};
    for (List& list : m_Lists) {
        list.arrayOffset = list.entries.empty() ? 0 : static_cast<uint32_t>(arrays);
        arrays += 4 * uint64_t{list.entries.size()};
    }
    const auto align = [this](uint64_t value) { return (value + m_Alignment - 1) / m_Alignment * m_Alignment; };
    uint64_t position = align(arrays);
    for (List& list : m_Lists) {
        for (Entry& entry : list.entries) {
            // Offset 0 can mark an empty entry because the archive's own header lies there.
            entry.offset = entry.chunk.empty() ? 0 : static_cast<uint32_t>(position);
            if (!entry.chunk.empty()) position = align(position + entry.chunk.size());
        }
    }
    return position + KO_CHUNK_HEADER_SIZE > 0xFFFFFFFFu ? 0 : position;
}

uint32_t KoChunkArchiveWriter::GetSize() {
    if (m_Lists.empty()) return 0;
    const uint64_t end = Layout();
    return end == 0 ? 0 : static_cast<uint32_t>(end + KO_CHUNK_HEADER_SIZE);
}

// The zero fill covers the size known now, so everything must have been added before. Build does
// not write the alignment gaps and relies on this fill for them. The buffer stays the caller's.
int KoChunkArchiveWriter::SetOutput(void* buffer) {
    if (buffer == nullptr) return 0;
    m_Output = static_cast<uint8_t*>(buffer);
    std::memset(m_Output, 0, GetSize());
    return 1;
}

int KoChunkArchiveWriter::Build() {
    if (m_Lists.empty() || m_Output == nullptr) return 0;
    // Also refreshes the offsets that the loops below store.
    const uint32_t total = GetSize();
    if (total == 0) return 0;
    const uint32_t headerSize = KO_CHUNK_HEADER_SIZE + static_cast<uint32_t>(m_HeaderData.size());
    uint8_t* out = m_Output;
    std::memcpy(out, "KOCA", 4);
    // The data size leaves out the header with its user data and the end chunk: 76 - 16 - 16 = 44
    // in the example at Layout.
    KoChunkStore32(out + 4, total - headerSize - KO_CHUNK_HEADER_SIZE);
    KoChunkStore32(out + 8, headerSize);
    KoChunkStore16(out + 12, 0);
    KoChunkStore16(out + 14, 0);
    if (!m_HeaderData.empty()) std::memcpy(out + KO_CHUNK_HEADER_SIZE, m_HeaderData.data(), m_HeaderData.size());
    uint8_t* table = out + headerSize;
    KoChunkStore32(table, GetListCount());
    KoChunkStore32(table + 4, 0);
    uint8_t* listEntry = table + 8;
    // One cursor runs through the arrays of all lists, which Layout placed back to back in list
    // order, so each list's arrayOffset matches where its words land.
    uint8_t* word = table + 8 + 8 * m_Lists.size();
    for (const List& list : m_Lists) {
        KoChunkStore32(listEntry, list.arrayOffset);
        KoChunkStore32(listEntry + 4, static_cast<uint32_t>(list.entries.size()));
        listEntry += 8;
        for (const Entry& entry : list.entries) {
            KoChunkStore32(word, entry.offset);
            word += 4;
            if (!entry.chunk.empty()) KoMemCopy32(out + entry.offset, entry.chunk.data(), entry.chunk.size());
        }
    }
    KoChunkWriteEnd(out + total - KO_CHUNK_HEADER_SIZE);
    return 1;
}

// The output pointer and the alignment stay as they were.
int KoChunkArchiveWriter::Clear() {
    m_Lists.clear();
    m_HeaderData.clear();
    return 1;
}

// --- Tool helpers ----------------------------------------------------------

std::vector<uint8_t> ToolMakeChunk(const char* tag4, const void* data, uint32_t size, uint16_t flags) {
    // Five bytes of data become 8, and 8 is the size stored in the header.
    const uint32_t padded = (size + 3) / 4 * 4;
    std::vector<uint8_t> chunk(KO_CHUNK_HEADER_SIZE + padded, 0);
    std::memcpy(chunk.data(), tag4, 4);
    KoChunkStore32(chunk.data() + 4, padded);
    KoChunkStore32(chunk.data() + 8, KO_CHUNK_HEADER_SIZE);
    KoChunkStore16(chunk.data() + 12, flags);
    // Guarded so that data may be null when size is 0.
    if (size != 0) std::memcpy(chunk.data() + KO_CHUNK_HEADER_SIZE, data, size);
    return chunk;
}

bool ToolBuildArchive(KoChunkArchiveWriter& writer, std::vector<uint8_t>* bytes) {
    const uint32_t size = writer.GetSize();
    if (size == 0) {
        KoPrintError("KOCA writer: nothing to write\n");
        return false;
    }
    bytes->assign(size, 0xCD);
    // The writer keeps a pointer into *bytes after this returns, so it needs a new SetOutput
    // before another Build if the vector has been resized.
    return writer.SetOutput(bytes->data()) == 1 && writer.Build() == 1;
}

bool ToolBuildOffsetList(KoOffsetListBuilder& builder, std::vector<uint8_t>* bytes) {
    const uint32_t size = builder.GetSize();
    if (size == 0) return false;
    bytes->assign(size, 0xCD);
    return builder.Write(bytes->data()) == 1;
}
