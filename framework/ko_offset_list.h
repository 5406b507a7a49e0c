#pragma once

#include <cstdint>
#include <set>

#include "framework/ko_object.h"

// The writer side of the pointer-offset lists that framework/ko_chunk.h
// applies: used by the data writers and by the scene library's POF0 builder.

// Collects the positions of pointer fields inside a block and writes them as
// a pointer-offset list. Positions are kept in ascending order without
// duplicates and laid out when the size or the list is asked for.
class KoOffsetListBuilder : public KoObject {
public:
    // Valid when base is not null.
    explicit KoOffsetListBuilder(void* base);
    ~KoOffsetListBuilder() override;

    // For the 32-bit pointer word at base + offset (the base lies in the low
    // region): when the word is nonzero, lists its position and turns the
    // address it holds into an offset from the base. 1, or 0 when not valid
    // or already listed (the word is then left as it is).
    int AddPointer(uint32_t offset);
    // Lists a position. 1 for a new position or a null address (nothing
    // listed); 0 when not valid, already listed, or not a multiple of 4 bytes
    // at or above the base and below base + 4 GB (with a message).
    int Add(const void* address);
    int Contains(const void* address) const;
    // The list's size in bytes; 0 when not valid or empty.
    uint32_t GetSize();
    // Writes the list (GetSize bytes, zeroed first). 0 when not valid or empty, else 1.
    int Write(void* buffer);

private:
    void Layout();

    bool m_Valid;
    bool m_Dirty;
    uintptr_t m_Base;
    uint32_t m_Size;
    std::set<uintptr_t> m_Positions;
};
