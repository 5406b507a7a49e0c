#pragma once

#include <cstdint>
#include <map>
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
    // The tag value of the chunk at an entry index (KoChunkTagValue); 0 for
    // an empty entry or one past the last.
    uint32_t GetEntryTag(int32_t index) const;

    // The bank file; false (with a message) when it has no list.
    bool Build(std::vector<uint8_t>* bytes) const;
    // Writes the bank file; false when it cannot be built or written.
    bool Write(const std::string& path) const;

private:
    std::vector<std::vector<std::vector<uint8_t>>> m_Lists;
    int32_t m_Entries = 0;
};

// One bank's entries put together by index from several sources (each
// gimmick class's items, later the background's) before it is written.
// Models count the bank's model entries in entry order, not entry indices:
// model templates fill, in model order, the entries that no source took,
// from the model start on, so a source's entry indices and model numbers
// both hold whatever the others add.
class ToolBankAssembly {
public:
    // Entry index: a chunk of the tag around the data, for the named source.
    // An index another source took with the same tag serves both (its data
    // stays); another tag there is refused with a message naming both.
    bool Put(int32_t index, const char* tag4, const std::vector<uint8_t>& data, const char* source);
    // Model template `model` (a model file). A number another source gave
    // serves both (its file stays).
    void PutModel(int32_t model, const std::vector<uint8_t>& file, const char* source);
    // The file of every model number below the highest that no source gave.
    void SetModelFill(const std::vector<uint8_t>& file) { m_Fill = file; }
    // The texture table of model `model`: entries into the bank's texture
    // (SetModelTexture). A number another source gave serves both.
    void PutModelTable(int32_t model, const std::vector<uint32_t>& entries);
    // The texture ("HTEX") that the model tables name.
    void SetModelTexture(const std::vector<uint8_t>& texture) { m_Texture = texture; }
    // The first entry a model may take (0 unless set).
    void SetModelStart(int32_t entry) { m_ModelStart = entry; }

    // The entry model `model` lands in; -1 when no model of that number is
    // written.
    int32_t ModelEntry(int32_t model) const;
    int32_t ModelCount() const { return m_Models.empty() ? 0 : m_Models.rbegin()->first + 1; }
    // The source that gave model `model` its file; "" when none did (the
    // fill, if any, is written there).
    std::string ModelSource(int32_t model) const;

    // Appends the entries to an empty writer's list 0: every index up to the
    // last one taken or modelled, the empty entries between them of no
    // chunk. Without models (banks for tests without graphics) the model
    // entries stay empty too, so every other index holds. With models and
    // model tables, the texture and then one "HTTB" table per model from 0
    // to the highest with a table (empty for the models between) follow the
    // last entry (the bank pairs models with tables in order; without
    // models, empty entries in their places). False with a
    // message: the writer is not empty, a model number below the highest
    // has no file and there is no fill, or tables have no texture.
    bool Write(ToolBankWriter* bank, bool models) const;

private:
    struct Entry {
        std::string tag;
        std::vector<uint8_t> data;
        std::string source;
    };
    std::map<int32_t, Entry> m_Entries;
    std::map<int32_t, Entry> m_Models;
    std::vector<uint8_t> m_Fill;
    std::map<int32_t, std::vector<uint32_t>> m_Tables;
    std::vector<uint8_t> m_Texture;
    int32_t m_ModelStart = 0;
};
