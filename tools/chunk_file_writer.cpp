/*
 * Serialises tagged chunks into one byte string and writes it to a file, and builds the fixed-size
 * data of one kind of chunk. The builder's result is plain data: the caller puts it in a chunk
 * with its tag.
 */
#include "tools/chunk_file_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

std::vector<uint8_t> ToolChunkFileBytes(const std::vector<ToolDataChunk>& chunks) {
    std::vector<uint8_t> bytes;
    for (const ToolDataChunk& chunk : chunks) {
        uint8_t tag[4] = {};
        // A short tag is padded with zero bytes and a long one is cut: "AB" becomes 41 42 00 00.
        std::memcpy(tag, chunk.tag.data(), chunk.tag.size() < 4 ? chunk.tag.size() : 4);
        bytes.insert(bytes.end(), tag, tag + 4);
        // A claimed length changes this field alone; the data below is still written in full.
        const uint32_t length = chunk.claimedLength >= 0 ? static_cast<uint32_t>(chunk.claimedLength)
                                                         : static_cast<uint32_t>(chunk.data.size());
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(length >> shift));
        bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    }
    return bytes;
}

bool ToolWriteChunkFile(const std::string& path, const std::vector<ToolDataChunk>& chunks) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<uint8_t> bytes = ToolChunkFileBytes(chunks);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "chunk file: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::vector<uint8_t> ToolMakeGbid(const std::string& gameName, const std::vector<std::string>& costNames) {
    std::vector<uint8_t> data(512, 0);
    // Stopping at 63 leaves a zero byte after the longest name. The cost names stop at 31 for the
    // same reason, and eight of them end exactly at 256 + 8 * 32 = 512.
    std::memcpy(data.data() + 96, gameName.data(), gameName.size() < 63 ? gameName.size() : 63);
    for (size_t i = 0; i < costNames.size() && i < 8; ++i) {
        const std::string& name = costNames[i];
        std::memcpy(data.data() + 256 + 32 * i, name.data(), name.size() < 31 ? name.size() : 31);
    }
    return data;
}
