#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writers of the effect data blocks (the mirror of effect/vq_data_bank.h):
// "ABDA" blocks from a description of effects, nodes, leaf records, module
// lists and module records, and "ABRS" blocks of resource items. Records are
// laid out in a low-region buffer with real addresses in their pointer
// words (KoPtr32), which the offset-list builder turns into offsets and
// lists in the block's "POF0" chunk; null pointers stay 0 and unlisted.

// A pointer word of a parameter block: a counted list {u32 count, pointer
// to an array of pointers to entries} or (single) one entry pointer; every
// entry is {0, pointer to its record}. Key lists, target lists and records use it.
struct ToolVqParamList {
    uint32_t offset = 0;  // of the pointer word in the parameter block
    bool single = false;
    std::vector<std::vector<uint8_t>> records;
};

// A key list inside a parameter block: the pointer word at offset points to
// {u32 count, count pointers to entries {u32 0, pointer to the key}}.
struct ToolVqKeyList {
    uint32_t offset = 0;
    std::vector<std::vector<uint8_t>> keys;
};

struct ToolVqModule {
    uint32_t flags = 0;
    uint32_t type = 0;
    int32_t event = -1;
    float start = 0.0f;
    float end = -1.0f;
    uint32_t word20 = 0;
    std::vector<uint8_t> params;          // empty: null parameter pointer
    std::vector<ToolVqKeyList> keyLists;  // pointer words inside params
    std::vector<ToolVqParamList> lists;   // pointer words inside params, to {count, table}
};

struct ToolVqModuleList {
    int32_t id = 0;
    uint32_t matrixMode = 0;
    uint32_t keepRotation = 0;
    int32_t bone = -1;
    std::vector<ToolVqModule> modules;
};

struct ToolVqLeaf {
    uint32_t flags = 0;
    int32_t id = 0;
    uint32_t keepRotation = 1;
    float minLife = -1.0f;
    float maxLife = -1.0f;
    float startTime = 0.0f;
    float interval = 0.0f;
    float duration = -1.0f;
    float probability = 100.0f;
    float minCount = 1.0f;
    float maxCount = -1.0f;
    float nearDistance = -1.0f;
    float farDistance = -1.0f;
    float farProbability = 100.0f;
    float farMinCount = 1.0f;
    float farMaxCount = -1.0f;
    uint32_t notify1 = 0;
    uint32_t notify2 = 0;
    float viewRadius = 0.0f;
    float nearCull = 0.0f;
    float farCull = 0.0f;
    uint32_t priority = 0;
    int32_t boneChildren = 0;
    uint32_t boneMode = 0;
    int32_t boneIndex = -1;
    uint32_t linkTarget = 0;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    int32_t kind = 8;
    std::vector<int32_t> lists[4];  // resource indexes of the four lists
    uint32_t blend = 0;
    std::vector<ToolVqModuleList> moduleLists;
};

struct ToolVqSuccessor {
    uint32_t flags = 0;
    uint32_t keepRotation = 0;
    int32_t target = 0;
};

struct ToolVqNode {
    uint32_t flags = 1;
    int32_t id = 0;
    float viewRadius = 0.0f;
    float cullDistance = 0.0f;
    float startDelay = 0.0f;
    float endTime = -1.0f;
    int32_t attachKind = 0;
    int32_t attachTarget = 0;
    int32_t boneIndex = -1;
    std::string boneName;  // empty: null
    uint32_t keepRotation = 0;
    uint32_t notify1 = 0;
    uint32_t notify2 = 0;
    std::vector<ToolVqSuccessor> successors;
    uint32_t nodeWord = 0;
    int32_t repeat = 0;
    std::vector<ToolVqLeaf> leaves;
};

struct ToolVqKey {
    float time = 0.0f;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
};

struct ToolVqEffect {
    bool present = true;  // false: a null entry in the effect table
    uint32_t key = 0;
    uint32_t flags = 0;
    float viewRadius = 0.0f;
    float cullDistance = 0.0f;
    float startDelay = 0.0f;
    float endTime = -1.0f;
    std::vector<ToolVqKey> keys;
    std::vector<ToolVqNode> nodes;
};

struct ToolAbda {
    uint32_t version = 2005080902u;
    std::vector<ToolVqEffect> effects;
};

// The block's bytes; empty (with a message) when no buffer could be had.
std::vector<uint8_t> ToolWriteAbda(const ToolAbda& abda);

struct ToolAbrsItem {
    std::vector<uint8_t> data;  // a resource block (tag first, flag word at +12); empty: virtual
    uint32_t id = 0;
};

std::vector<uint8_t> ToolWriteAbrs(const std::vector<ToolAbrsItem>& items, uint32_t version = 2005080902u);

// A resource item of a holder block: the chunk of the tag around the
// payload (ToolMakeChunk), with the item flags at +12 (0x40 shared).
std::vector<uint8_t> ToolAbrsItemBlock(const char* tag4, const std::vector<uint8_t>& payload, uint16_t flags = 0);

// One effect with one node and one primitive leaf (kind 8) of half size w,
// h, resource 0 in list 0 and no module list; start delay and end time as
// given. The simple sample and fixture effect.
ToolAbda ToolSimpleQuadEffect(float w, float h, float startDelay, float endTime);
