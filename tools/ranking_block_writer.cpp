/*
 * Builds a default set of ranking tables and serialises any such set into a fixed 572-byte record.
 * The Put helpers write at absolute offsets into a zeroed buffer that must already be large
 * enough.
 */
#include "tools/ranking_block_writer.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A name longer than 4 bytes is cut, and one of exactly 4 has no terminator.
void PutEntry(std::vector<uint8_t>& out, size_t at, const ToolRankingEntry& e) {
    Put32(out, at, static_cast<uint32_t>(e.category));
    Put32(out, at + 4, static_cast<uint32_t>(e.key));
    std::memcpy(out.data() + at + 8, e.name.data(), e.name.size() < 4 ? e.name.size() : 4);
    Put32(out, at + 12, static_cast<uint32_t>(e.grade));
}

void PutHeader(std::vector<uint8_t>& out, size_t at, const std::string& tag, uint32_t kind, uint32_t index,
               uint32_t count) {
    std::memcpy(out.data() + at, tag.data(), tag.size() < 4 ? tag.size() : 4);
    Put32(out, at + 4, kind);
    Put32(out, at + 8, index);
    Put32(out, at + 12, count);
}

const char* const kNames[10] = {"AKI", "BEN", "CAT", "DAN", "EVE", "FOX", "GUY", "HAL", "IAN", "JOE"};

}  // namespace

ToolRankingBlock ToolDefaultRankingBlock() {
    static const int32_t kCategories[10] = {4, 0, 3, 5, 2, 3, 1, 4, 2, 0};
    static const int32_t kKeys[10] = {60000, 69000, 78000, 90000, 105000, 120000, 132000, 150000, 168000, 180000};
    static const int32_t kTops[6] = {280000, 280000, 280000, 270000, 280000, 275000};
    ToolRankingBlock block;
    for (int i = 0; i < 10; ++i) block.total[i] = {kCategories[i], kKeys[i], kNames[i], 256};
    for (int c = 0; c < 6; ++c) {
        // Scores drop by 30000 a place: category 3 gets 270000, 240000 and 210000 for DAN, EVE and
        // FOX, with grades 1, 3 and 5.
        for (int p = 0; p < 3; ++p) block.category[c][p] = {c, kTops[c] - 30000 * p, kNames[(c + p) % 10], 1 + 2 * p};
    }
    return block;
}

std::vector<uint8_t> ToolRankingBlockBytes(const ToolRankingBlock& block) {
    // 12 leading zero bytes, 16 + 10 * 16 for the overall table and 6 * 64 for the categories make
    // 572.
    std::vector<uint8_t> out(572, 0);
    PutHeader(out, 12, block.tag, 0, 256, 10);
    for (int i = 0; i < 10; ++i) PutEntry(out, 28 + 16 * i, block.total[i]);
    for (int c = 0; c < 6; ++c) {
        // A category takes 64 bytes, its header and three entries of 16 each; the last entry of
        // category 5 starts at 556 and ends the record.
        PutHeader(out, 188 + 64 * c, block.tag, 1, static_cast<uint32_t>(c), 3);
        for (int p = 0; p < 3; ++p) PutEntry(out, 204 + 64 * c + 16 * p, block.category[c][p]);
    }
    return out;
}
