#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"

// Records of a stage placement file (".mxe") as the entity loader leaves
// them: used in place in the loader's image, every pointer word relocated
// (an offset from the body chunk's header turned into a low-region address).
//
// File: a chain of three chunks {tag, data size, header size, ...}: the outer
// chunk, whose header size H0 is the offset of the body chunk; the body
// chunk (header size H1, data size S1), whose data starts with the root
// record; the relocation chunk right after the body data, whose data is a
// pointer-offset list (framework/ko_chunk.h) against the body chunk's header.
// Words that no structure reads are kept as they are.

struct SMxeDefinition {
    uint32_t words[3];
    KoPtr32<void> data;  // the parameter block
};
static_assert(sizeof(SMxeDefinition) == 16);

struct SMxeDefinitionList {
    uint32_t words[2];
    KoPtr32<SMxeDefinition> definitions;
};

struct SMxeEntityRecord {
    uint32_t word0;
    KoPtr32<const char> className;  // zero-ended
    uint32_t word2;
    uint32_t paramCount;
    KoPtr32<uint32_t> paramIndices;  // paramCount indices into the definitions
    uint32_t words[3];
};
static_assert(sizeof(SMxeEntityRecord) == 32);

struct SMxeEntityList {
    uint32_t word0;
    uint32_t count;
    KoPtr32<SMxeEntityRecord> records;
};

// A link slot: {index, high word} in the file, {value, 0} once resolved.
struct SMxeLinkSlot {
    int32_t index;
    uint32_t high;
};

constexpr uint32_t MXE_LINK_TARGET_BYTES = 32;   // a link target record; its word at 8 is what a slot takes
constexpr uint32_t MXE_LINK_TARGET_VALUE_AT = 8;

struct SMxeLinkTable {
    uint32_t words[2];
    KoPtr32<uint8_t> targets;      // 32-byte link target records
    uint32_t slotCount;
    KoPtr32<uint32_t> slotOffsets;  // offsets of the slots from the body chunk's header (not relocated)
};

struct SMxeRoot {
    uint32_t word0;
    KoPtr32<SMxeDefinitionList> definitions;
    KoPtr32<SMxeEntityList> entities;
    KoPtr32<SMxeLinkTable> links;
};
static_assert(sizeof(SMxeRoot) == 16);
