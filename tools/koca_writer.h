#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "framework/ko_object.h"
#include "framework/ko_offset_list.h"

// Writers of the formats read by framework/ko_chunk.h: the chunk archive
// "KOCA" and the pointer-offset list.

// Builds a chunk archive from copies of chunks, list by list.
class KoChunkArchiveWriter : public KoObject {
public:
    KoChunkArchiveWriter();
    ~KoChunkArchiveWriter() override;

    // Keeps a copy of the user header data; 0 when data is null, size is 0 or
    // size is not a multiple of 4 (message), else 1.
    int SetHeaderData(const void* data, uint32_t size);
    // Chunks start at multiples of the alignment (4 unless set); 0 unless the
    // value is a nonzero multiple of 4, else 1.
    int SetAlignment(uint32_t value);
    // Appends a copy of the chunk (header size + data size bytes) to the list,
    // creating lists up to it; a null chunk gives an empty entry. 0 for a
    // chunk with a header below 16 bytes or a size not a multiple of 4
    // (message), else 1.
    int AddChunk(const void* chunk, uint32_t list);

    // The archive's total size, end chunk included; 0 without lists (or over 4 GB).
    uint32_t GetSize();
    uint32_t GetListTableSize() const;  // 8 + 8 lists + 4 entries
    uint32_t GetListCount() const;
    uint32_t GetTotalChunkCount() const;
    uint32_t GetChunkCount(uint32_t list) const;
    uint32_t Align(uint32_t value) const;

    // Keeps the output buffer (GetSize bytes) and zero-fills it. 0 for null, else 1.
    int SetOutput(void* buffer);
    // Writes the archive into the output buffer. 0 without lists or buffer, else 1.
    int Build();
    // Frees every list, chunk copy and the header data.
    int Clear();

private:
    struct Entry {
        std::vector<uint8_t> chunk;  // empty for an empty entry
        uint32_t offset;
    };
    struct List {
        std::vector<Entry> entries;
        uint32_t arrayOffset;
    };

    void EnsureLists(uint32_t list);
    // Places the arrays and chunks; returns the end chunk's offset (0 when it
    // does not fit in 32 bits).
    uint64_t Layout();

    std::vector<List> m_Lists;
    uint8_t* m_Output;
    std::vector<uint8_t> m_HeaderData;
    uint32_t m_Alignment;
};

// Tool helpers for fixtures and seeds.

// A chunk: 16-byte header with the tag and flags, then the data padded with
// zeros to a multiple of 4 (the data size counts the padding).
std::vector<uint8_t> ToolMakeChunk(const char* tag4, const void* data, uint32_t size, uint16_t flags = 0);
// The writer's archive as bytes; false (with a message) when it has none.
bool ToolBuildArchive(KoChunkArchiveWriter& writer, std::vector<uint8_t>* bytes);
// The builder's list as bytes; false when it is empty or not valid.
bool ToolBuildOffsetList(KoOffsetListBuilder& builder, std::vector<uint8_t>* bytes);
