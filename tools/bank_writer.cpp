/*
 * Collects tagged chunks into lists and packs them into an archive, in memory or as a file.
 * ToolBankWriter keeps each entry as a finished chunk, or as no bytes for an empty one, and checks
 * them when Build hands them to the archive writer. ToolBankAssembly sits above it: entries are
 * put at fixed indexes, models take the free indexes from m_ModelStart on, and Write lays both out
 * in list 0 of a writer that is still empty. Finish all puts before asking for a model's entry,
 * since a new entry can move the models.
 */
#include "tools/bank_writer.h"

#include <cstdio>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "tools/koca_writer.h"

// The payload is the count followed by the entries, so two entries take 12 bytes and an empty
// table is a lone zero count.
std::vector<uint8_t> ToolBankTextureTable(const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> table(4 + 4 * entries.size());
    KoChunkStore32(table.data(), static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) KoChunkStore32(table.data() + 4 + 4 * i, entries[i]);
    return ToolMakeChunk("HTTB", table.data(), static_cast<uint32_t>(table.size()));
}

int32_t ToolBankWriter::Add(uint32_t list, const char* tag4, const std::vector<uint8_t>& data) {
    return AddChunk(list, ToolMakeChunk(tag4, data.data(), static_cast<uint32_t>(data.size())));
}

// Naming a list beyond the last creates the ones between as empty lists, and Build fails until
// each has an entry. The result counts entries in call order, so it matches GetEntryTag's
// numbering only when lists are filled in ascending order.
int32_t ToolBankWriter::AddChunk(uint32_t list, const std::vector<uint8_t>& chunk) {
    if (m_Lists.size() <= list) m_Lists.resize(list + 1);
    m_Lists[list].push_back(chunk);
    return m_Entries++;
}

int32_t ToolBankWriter::AddEmpty(uint32_t list) { return AddChunk(list, {}); }

// Gives 0 for an index out of range and for an entry without a full chunk header, such as an empty
// one. With lists of 3 and 2 entries, index 4 becomes 1 in the second list.
uint32_t ToolBankWriter::GetEntryTag(int32_t index) const {
    if (index < 0) return 0;
    // Entries are numbered across the lists in order.
    for (const std::vector<std::vector<uint8_t>>& chunks : m_Lists) {
        if (static_cast<size_t>(index) >= chunks.size()) {
            index -= static_cast<int32_t>(chunks.size());
            continue;
        }
        const std::vector<uint8_t>& chunk = chunks[static_cast<size_t>(index)];
        return chunk.size() < KO_CHUNK_HEADER_SIZE ? 0 : KoChunkGetTag(chunk.data());
    }
    return 0;
}

bool ToolBankWriter::Build(std::vector<uint8_t>* bytes) const {
    KoChunkArchiveWriter writer;
    for (uint32_t list = 0; list < m_Lists.size(); ++list) {
        if (m_Lists[list].empty()) {
            KoPrintError("bank writer: list %u is empty\n", list);
            return false;
        }
        for (const std::vector<uint8_t>& chunk : m_Lists[list]) {
            // The archive writer copies what the chunk's header claims.
            if (!chunk.empty() &&
                (chunk.size() < KO_CHUNK_HEADER_SIZE || KoChunkGetSize(chunk.data()) > chunk.size())) {
                KoPrintError("bank writer: a chunk of list %u claims more bytes than it has\n", list);
                return false;
            }
            // An empty entry goes in as a null chunk, so it still takes its place in the list.
            if (!writer.AddChunk(chunk.empty() ? nullptr : chunk.data(), list)) return false;
        }
    }
    return ToolBuildArchive(writer, bytes);
}

bool ToolBankWriter::Write(const std::string& path) const {
    std::vector<uint8_t> bytes;
    // Building comes before opening, so a failed build leaves an existing file untouched.
    if (!Build(&bytes)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        KoPrintError("bank writer: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that it runs even after a short write, and its own failure counts
    // too.
    return std::fclose(file) == 0 && ok;
}

bool ToolBankAssembly::Put(int32_t index, const char* tag4, const std::vector<uint8_t>& data, const char* source) {
    if (index < 0) {
        KoPrintError("bank assembly: %s puts an entry at index %d\n", source, index);
        return false;
    }
    const std::string tag(tag4, 4);
    auto found = m_Entries.find(index);
    if (found == m_Entries.end()) {
        m_Entries.emplace(index, Entry{tag, data, source});
        return true;
    }
    // The first data put at an index stays; a later put with the same tag succeeds but its data is
    // dropped without a comparison.
    if (found->second.tag == tag) return true;
    KoPrintError("bank assembly: entry %d is \"%s\" for %s and \"%s\" for %s\n", index, found->second.tag.c_str(),
                 found->second.source.c_str(), tag.c_str(), source);
    return false;
}

void ToolBankAssembly::PutModel(int32_t model, const std::vector<uint8_t>& file, const char* source) {
    if (model >= 0) m_Models.emplace(model, Entry{"HMDL", file, source});
}

std::string ToolBankAssembly::ModelSource(int32_t model) const {
    auto found = m_Models.find(model);
    return found != m_Models.end() ? found->second.source : std::string();
}

void ToolBankAssembly::PutModelTable(int32_t model, const std::vector<uint32_t>& entries) {
    if (model >= 0) m_Tables.emplace(model, entries);
}

// Finds the model's place among the indexes that no entry holds. With m_ModelStart 10 and an entry
// at 11, model 0 is at 10 and model 1 at 12.
int32_t ToolBankAssembly::ModelEntry(int32_t model) const {
    if (model < 0 || model >= ModelCount()) return -1;
    int32_t next = 0;
    for (int32_t index = m_ModelStart;; ++index) {
        if (m_Entries.count(index)) continue;
        if (next++ == model) return index;
    }
}

// All checks run before the first add, so a refusal leaves the bank unchanged. With models false,
// the models, texture and tables become empty entries and every index stays the same.
bool ToolBankAssembly::Write(ToolBankWriter* bank, bool models) const {
    if (bank->GetEntryCount() != 0) {
        KoPrintError("bank assembly: the writer already holds entries\n");
        return false;
    }
    const int32_t modelCount = ModelCount();
    for (int32_t model = 0; model < modelCount; ++model) {
        if (!m_Models.count(model) && m_Fill.empty()) {
            KoPrintError("bank assembly: model %d has no file and there is no fill\n", model);
            return false;
        }
    }
    if (models && !m_Tables.empty() && m_Texture.empty()) {
        KoPrintError("bank assembly: model tables without a texture\n");
        return false;
    }
    const int32_t lastEntry = m_Entries.empty() ? -1 : m_Entries.rbegin()->first;
    const int32_t lastModel = modelCount > 0 ? ModelEntry(modelCount - 1) : -1;
    const int32_t last = lastEntry > lastModel ? lastEntry : lastModel;
    int32_t model = 0;
    for (int32_t index = 0; index <= last; ++index) {
        auto entry = m_Entries.find(index);
        if (entry != m_Entries.end()) {
            bank->Add(0, entry->second.tag.c_str(), entry->second.data);
        } else if (index >= m_ModelStart && model < modelCount) {
            // Models are taken in number order at the free indexes, the same walk as ModelEntry,
            // so both must change together.
            auto given = m_Models.find(model++);
            if (models)
                bank->Add(0, "HMDL", given != m_Models.end() ? given->second.data : m_Fill);
            else
                bank->AddEmpty(0);
        } else {
            bank->AddEmpty(0);
        }
    }
    if (m_Tables.empty()) return true;
    if (models)
        bank->Add(0, "HTEX", m_Texture);
    else
        bank->AddEmpty(0);
    // The texture follows the last entry or model, then come tables for model 0 up to the highest
    // with one. A model without a table gets an empty one, which keeps table m at a fixed distance
    // from the texture.
    for (int32_t model = 0; model <= m_Tables.rbegin()->first; ++model) {
        auto table = m_Tables.find(model);
        if (models)
            bank->AddChunk(0, ToolBankTextureTable(table != m_Tables.end() ? table->second : std::vector<uint32_t>{}));
        else
            bank->AddEmpty(0);
    }
    return true;
}
