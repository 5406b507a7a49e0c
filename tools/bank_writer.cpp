#include "tools/bank_writer.h"

#include <cstdio>

#include "framework/ko_print.h"
#include "tools/koca_writer.h"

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
