#include "tools/bank_writer.h"

#include <cstdio>

#include "framework/ko_chunk.h"
#include "framework/ko_print.h"
#include "tools/koca_writer.h"

std::vector<uint8_t> ToolBankTextureTable(const std::vector<uint32_t>& entries) {
    std::vector<uint8_t> table(4 + 4 * entries.size());
    KoChunkStore32(table.data(), static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) KoChunkStore32(table.data() + 4 + 4 * i, entries[i]);
    return ToolMakeChunk("HTTB", table.data(), static_cast<uint32_t>(table.size()));
}

int32_t ToolBankWriter::Add(uint32_t list, const char* tag4, const std::vector<uint8_t>& data) {
    return AddChunk(list, ToolMakeChunk(tag4, data.data(), static_cast<uint32_t>(data.size())));
}

int32_t ToolBankWriter::AddChunk(uint32_t list, const std::vector<uint8_t>& chunk) {
    if (m_Lists.size() <= list) m_Lists.resize(list + 1);
    m_Lists[list].push_back(chunk);
    return m_Entries++;
}

int32_t ToolBankWriter::AddEmpty(uint32_t list) { return AddChunk(list, {}); }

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
            if (!writer.AddChunk(chunk.empty() ? nullptr : chunk.data(), list)) return false;
        }
    }
    return ToolBuildArchive(writer, bytes);
}

bool ToolBankWriter::Write(const std::string& path) const {
    std::vector<uint8_t> bytes;
    if (!Build(&bytes)) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        KoPrintError("bank writer: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
