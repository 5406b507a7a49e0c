#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Chunk data files as the boot loader writes them: chunks of a 4-byte tag,
// a big-endian 32-bit length and the data, one after another.

struct ToolDataChunk {
    std::string tag;  // 4 bytes
    std::vector<uint8_t> data;
    // Length field to write when not negative (a chunk that claims more or
    // fewer bytes than it carries); negative: the data's size.
    int64_t claimedLength = -1;
};

std::vector<uint8_t> ToolChunkFileBytes(const std::vector<ToolDataChunk>& chunks);
// Writes the file, making missing folders; false with a message on failure.
bool ToolWriteChunkFile(const std::string& path, const std::vector<ToolDataChunk>& chunks);

// The boot loader's "GBID" data (512 bytes): the game's name at 96 (up to
// 63 characters) and up to eight cost names of 32 bytes from 256.
std::vector<uint8_t> ToolMakeGbid(const std::string& gameName, const std::vector<std::string>& costNames);
