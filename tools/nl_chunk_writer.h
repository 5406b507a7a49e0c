#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of NL files, the mirror of graphics/xg_chunk.h: an "NLIF" header,
// the data chunks in the order added, the relocation chunk "POF0", then
// "NEND". Layout:
//   header   "NLIF", size 24, chunk count, data base (32), 0, relocation offset,
//            8 zero bytes
//   chunk    tag, size, payload offset from the data base, 4 zero bytes, the
//            payload padded with zeros to a multiple of 16
//   "POF0"   tag, size, entry count, 0, the entries (offsets from the data
//            base of the words to relocate, ascending), padded to 16
//   "NEND"   tag, 8, 8 zero bytes
// Every chunk starts on a multiple of 16. The chunk count is the number of
// chunks from the data base, "POF0" and "NEND" included, unless set.

class NlChunkWriter {
public:
    // Appends a data chunk with a copy of the payload; returns its index.
    int AddChunk(const char* tag4, const void* payload, uint32_t size);
    int AddChunk(const char* tag4, const std::vector<uint8_t>& payload);
    // Makes the 32-bit word at byte `at` of chunk `chunk`'s payload a pointer
    // to byte `targetAt` of chunk `target`'s payload: the word holds that
    // offset from the data base and is listed for relocation. False (the
    // writer unchanged) for a bad index, a word outside its payload or one
    // listed already.
    bool AddPointer(int chunk, uint32_t at, int target, uint32_t targetAt);
    // Overrides the header's chunk count.
    void SetChunkCount(int32_t count);

    // The file's bytes.
    std::vector<uint8_t> Build() const;
    // Offsets in the built file (for fixtures that patch bytes).
    uint32_t ChunkOffset(int chunk) const;
    uint32_t PayloadOffset(int chunk) const;  // from the file start
    uint32_t DataBase() const { return kHeaderSize; }
    uint32_t RelocationOffset() const;
    uint32_t EndOffset() const;

    static constexpr uint32_t kHeaderSize = 32;

private:
    struct Chunk {
        char tag[4];
        std::vector<uint8_t> payload;
    };
    struct Pointer {
        int chunk;
        uint32_t at;
        int target;
        uint32_t targetAt;
    };

    uint32_t PaddedPayload(int chunk) const;

    std::vector<Chunk> m_Chunks;
    std::vector<Pointer> m_Pointers;
    bool m_CountSet = false;
    int32_t m_Count = 0;
};

// Model-file chunks besides the model data: "NLTL", the texture list's count
// word, and "NLMT", the morph-target set, written empty (a zero count word).
// Return the chunk index.
int NlAddTextureListChunk(NlChunkWriter* writer, uint32_t count);

// "NLTL" as a list of DDS files (the scene library's ScnTextureFileList):
// count, pointer to the entries, the 20-byte entries {flags, pointer to the
// file name, filter code (16-bit), magnification code (16-bit), two words},
// then the zero-terminated names. An entry with flag 0x100 names an existing
// GL texture: its name word holds `texture` and is not relocated.
struct NlTextureFileSpec {
    uint32_t flags = 0;
    std::string file;
    uint32_t texture = 0;
    uint16_t filter = 0;
    uint16_t magnification = 0;
    uint32_t words[2] = {0, 0};
};
int NlAddTextureListChunk(NlChunkWriter* writer, const std::vector<NlTextureFileSpec>& entries);
int NlAddMorphTargetChunk(NlChunkWriter* writer);

// Little-endian word helpers for fixtures.
void NlStore32(std::vector<uint8_t>* bytes, uint32_t offset, uint32_t value);
uint32_t NlLoad32(const std::vector<uint8_t>& bytes, uint32_t offset);
