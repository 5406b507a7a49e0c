#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// Descriptions of the 2D screens' layouts and sequences as records of
// little-endian 32-bit words (the mirror of game/sprite's CSprLayout::SInfo,
// CSprLayoutSet::SInfo and TLayoutSeq::SStep): tests and the fuzz seeds
// make them here, and the 2D scenes they name.

struct ToolLayoutDesc {
    int32_t bank = 0;
    int32_t sceneItem = 0;
    int32_t texListItem = 0;
    int32_t imageItem = 0;
    int32_t animation = 0;
    int32_t nextAnimation = -1;
    int32_t priority = 5000;
    int32_t loop = 0;
};
// Eight words in field order.
std::vector<uint8_t> ToolLayoutRecord(const ToolLayoutDesc& desc);

struct ToolLayoutSetDesc {
    int32_t bank = 0;
    int32_t first = 0;
    int32_t last = 0;
    int32_t texListItem = 0;
    int32_t imageItem = 0;
    int32_t animation = 0;
    std::vector<int32_t> priorities;  // by item - first, extra items too
    std::vector<int32_t> extraItems;
    std::vector<int32_t> partAnimItems;
};
// Twelve words in field order (the unread word -1), then the priority
// table, the extra items and the part-anim list. The three pointer words
// hold the byte offset of their table from the record's start (0 for an
// empty table) and each count word its table's length; the priority
// table's length is not in the record.
std::vector<uint8_t> ToolLayoutSetRecord(const ToolLayoutSetDesc& desc);

struct ToolLayoutStep {
    int32_t entry = -1;
    int32_t animation = 0;
    int32_t duration = 0;
};
// Three words a step.
std::vector<uint8_t> ToolLayoutSteps(const std::vector<ToolLayoutStep>& steps);

// Adds to a bank, at consecutive entries from the writer's current count:
// the scenes of items first to last of a layout set (each a flat quad
// scene of one 16 x 16 white quad at x = 10 x its index, with `animations`
// animations of `length` frames), a texture list and an image (a white
// "HTEX" texture, or a plain data entry for tests without graphics). The
// description gets last and the list and image items; false when the
// writer's count is not desc->first.
bool ToolAddLayoutScenes(ToolBankWriter* bank, ToolLayoutSetDesc* desc, int32_t sceneCount, int32_t animations,
                         int32_t length, bool textures = false);
