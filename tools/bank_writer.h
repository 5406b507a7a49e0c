#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of resource bank files (the mirror of game/bank/data_bank.h): a
// chunk archive "KOCA" of chunk lists, one bank entry per chunk, numbered
// across the lists in order.
// An "HTTB" texture table as a bank chunk: the 16-byte chunk header (whose
// third word, 16, is the table's offset) and the count and entry words. The
// chunk's data size counts the table alone, as the archive needs.
std::vector<uint8_t> ToolBankTextureTable(const std::vector<uint32_t>& entries);

class ToolBankWriter {
public:
    // A chunk of the tag around data (ToolMakeChunk) appended to the list;
    // lists up to it are created. Returns the entry index.
    int32_t Add(uint32_t list, const char* tag4, const std::vector<uint8_t>& data);
    // A whole chunk (header and data) as it is, such as an "HTTB" table.
    int32_t AddChunk(uint32_t list, const std::vector<uint8_t>& chunk);
    // An empty entry (no chunk).
    int32_t AddEmpty(uint32_t list);
    int32_t GetEntryCount() const { return m_Entries; }

    // The bank file; false (with a message) when it has no list.
    bool Build(std::vector<uint8_t>* bytes) const;
    // Writes the bank file; false when it cannot be built or written.
    bool Write(const std::string& path) const;

private:
    std::vector<std::vector<std::vector<uint8_t>>> m_Lists;
    int32_t m_Entries = 0;
};
