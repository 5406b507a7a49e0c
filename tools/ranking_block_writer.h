#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The 572-byte ranking record of backup memory: zero CRC and id bytes (the
// backup layer fills them), a "RNKB" section header before the overall
// table of 10 records and before each of the six category tables of 3
// records, every record {category, key, 4 name bytes, grade} little-endian.
struct ToolRankingEntry {
    int32_t category = 0;
    int32_t key = 0;
    std::string name;  // up to 4 bytes, the rest zero
    int32_t grade = 0;
};

struct ToolRankingBlock {
    ToolRankingEntry total[10];
    ToolRankingEntry category[6][3];
    // Section headers as the factory image has them; a test may spoil one.
    std::string tag = "RNKB";
};

// The factory image: overall clear times 60000 to 180000 (grade 256),
// category scores 280000/250000/220000 (category 3: 270000..., 5: 275000...)
// with grades 1, 3, 5, and three-letter placeholder names.
ToolRankingBlock ToolDefaultRankingBlock();
std::vector<uint8_t> ToolRankingBlockBytes(const ToolRankingBlock& block);
