#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"

// The records of the effect data blocks "ABDA" (effects) and "ABRS"
// (resources), used in place once the block's POF0 list has relocated their
// pointer words. All fields are little-endian; every record starts on a
// 4-byte boundary (the block check refuses any other placement).
//
// ABDA tree: header -> effect table -> effect record -> node records -> leaf
// records -> module lists -> module records -> parameter blocks; effect
// records also hold timed keys, node records successor entries (links).

constexpr uint32_t VQ_DATA_VERSION = 2005080902u;
constexpr uint16_t VQ_BLOCK_RELOCATED = 0x100;

struct VqKeyRecord {
    float time;
    uint32_t valueA;
    uint32_t valueB;
};
static_assert(sizeof(VqKeyRecord) == 12);

// A successor entry of a node ("link"): what the track starts when the
// node's branch ends.
struct VqSuccessor {
    uint32_t flags;         // 1 restart the target even while alive, 2 start it at the ended branch's matrix
    uint32_t keepRotation;  // 0: the inherited matrix keeps only its translation
    int32_t target;         // node index
};
static_assert(sizeof(VqSuccessor) == 12);

struct VqModuleRecord {
    uint32_t flags;  // 1 act outside the window, 2 hold after the end, 4 fixed step, 8 effect-flag mode
    uint32_t type;   // registry key
    int32_t event;
    float start;
    float end;  // below 0: open
    uint32_t word20;
    KoPtr32<uint8_t> params;  // the class's parameter block
};
static_assert(sizeof(VqModuleRecord) == 28);

struct VqModuleList {
    uint32_t word0;
    int32_t id;
    uint32_t matrixMode;  // 0 none, 1 offset matrix, 2 times the output node's bone
    uint32_t keepRotation;
    int32_t bone;
    uint32_t moduleCount;
    KoPtr32<KoPtr32<VqModuleRecord>> modules;
};
static_assert(sizeof(VqModuleList) == 28);

// {count, array of count 32-bit resource indexes (-1 none)}.
struct VqResourceList {
    uint32_t count;
    KoPtr32<int32_t> items;
};
static_assert(sizeof(VqResourceList) == 8);

struct VqLeafRecord {
    uint32_t flags;
    int32_t id;
    uint32_t keepRotation;
    float minLife;
    float maxLife;
    float startTime;
    uint32_t word24;
    float interval;
    float duration;
    float probability;
    float minCount;
    float maxCount;
    float nearDistance;
    float farDistance;
    float farProbability;
    float farMinCount;
    float farMaxCount;
    uint32_t notify1;
    uint32_t notify2;
    float viewRadius;
    float nearCull;
    float farCull;
    uint32_t priority;
    int32_t boneChildren;  // 1: children hang on a bone of this leaf's node
    uint32_t boneMode;     // 0: translation of the bone only
    int32_t boneIndex;
    uint32_t linkTarget;  // leaf record whose leaves these follow (flag 0x200)
    uint32_t words108[3];
    float halfWidth;
    float halfHeight;
    int32_t kind;             // 0 object, 4 scene file, 5 camera, 7 light, 8 primitive
    VqResourceList lists[4];  // the kind data starts here
    uint32_t blend;
    uint32_t words168[3];
    uint32_t moduleListCount;
    KoPtr32<KoPtr32<VqModuleList>> moduleLists;
};
static_assert(sizeof(VqLeafRecord) == 188);

struct VqNodeRecord {
    uint32_t flags;
    int32_t id;
    float viewRadius;
    float cullDistance;
    float startDelay;
    float endTime;
    int32_t attachKind;    // 0 none, 2 another node's branch, other: the track's attach object
    int32_t attachTarget;  // node index (kind 2)
    int32_t boneIndex;     // -1 none
    KoPtr32<char> boneName;
    uint32_t keepRotation;
    uint32_t notify1;
    uint32_t notify2;
    uint32_t successorCount;
    KoPtr32<KoPtr32<VqSuccessor>> successors;
    uint32_t nodeWord;
    int32_t repeat;
    uint32_t leafCount;
    KoPtr32<KoPtr32<VqLeafRecord>> leaves;
};
static_assert(sizeof(VqNodeRecord) == 76);

struct VqEffectRecord {
    uint32_t word0;
    uint32_t flags;
    uint32_t word8;
    float viewRadius;
    float cullDistance;
    float startDelay;
    float endTime;
    uint32_t keyCount;
    KoPtr32<KoPtr32<VqKeyRecord>> keys;
    uint32_t nodeCount;
    KoPtr32<KoPtr32<VqNodeRecord>> nodes;
};
static_assert(sizeof(VqEffectRecord) == 44);

struct VqEffectEntry {
    KoPtr32<uint8_t> chunk;  // null: no effect; the record lies at chunk + the word at chunk + 8
    uint32_t key;
};

struct VqAbdaHeader {
    char tag[4];
    uint32_t bodyLength;
    uint32_t headerLength;
    uint16_t flags;
    uint16_t word14;
    uint32_t version;
    uint32_t effectCount;
    uint32_t pof0Offset;
    uint32_t word28;
};
static_assert(sizeof(VqAbdaHeader) == 32);

struct VqAbrsItem {
    KoPtr32<uint8_t> data;  // null: a virtual resource (id only)
    uint32_t id;
};

struct VqAbrsHeader {
    char tag[4];
    uint32_t bodyLength;
    uint32_t headerLength;
    uint16_t flags;
    uint16_t word14;
    uint32_t version;
    uint32_t itemCount;
    uint32_t pof0Offset;
};
static_assert(sizeof(VqAbrsHeader) == 28);

// Effect record flags.
enum : uint32_t {
    VQ_EFFECT_SCREEN_CULL = 0x1,
    VQ_EFFECT_SCREEN_TEST = 0x2,
    VQ_EFFECT_DISTANCE_CULL = 0x8,
    VQ_EFFECT_DISTANCE_TEST = 0x10,
    VQ_EFFECT_FLAG_COPY = 0x20,
    VQ_EFFECT_NOT_CULLABLE = 0x80,
};

// Node record flags.
enum : uint32_t {
    VQ_NODE_AT_START = 0x1,
    VQ_NODE_NO_TRACK_MATRIX = 0x2,
    VQ_NODE_STATE_A = 0x4,
    VQ_NODE_VIEW_CULL = 0x8,
    VQ_NODE_VIEW_DRAW = 0x10,
    VQ_NODE_NOTIFY = 0x20,
    VQ_NODE_DISTANCE_CULL = 0x40,
    VQ_NODE_DISTANCE_DRAW = 0x80,
    VQ_NODE_HIERARCHY = 0x100,
    VQ_NODE_STATE_B = 0x200,
};

// Leaf record flags.
enum : uint32_t {
    VQ_LEAF_NOTIFY = 0x1,
    VQ_LEAF_NOT_DRAWN = 0x2,
    VQ_LEAF_VIEW_CULL = 0x4,
    VQ_LEAF_VIEW_DRAW = 0x8,
    VQ_LEAF_DISTANCE_CULL = 0x10,
    VQ_LEAF_DISTANCE_DRAW = 0x20,
    VQ_LEAF_NODE_FLAG_10 = 0x80,
    VQ_LEAF_BLEND_RULE = 0x100,
    VQ_LEAF_LINKED = 0x200,
    VQ_LEAF_NODE_FLAG_4 = 0x400,
    VQ_LEAF_NODE_FLAG_40 = 0x800,
};
