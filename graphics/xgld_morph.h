#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xgld_model_data.h"

// Morph targets of the GL back end: a work copy of a model whose morphed
// vertex attributes have storage of their own, rebuilt from the base as
// base + sum of weight x (target - base) on every apply (weights never
// accumulate). The draw path draws the work copy like any model.
//
// Morph target set (the first payload of an "HMRT" NL file): word 0 the
// target count, word 1 a pointer to 8-byte entries whose second word points
// at a target record: a vertex-list table parallel to the model's ({flag
// word, vertex list} per list; flag 0x2: the target has data for the list).
// A target vertex list uses words 0 (format bits), 2 and 3 (attribute count
// and descriptors) of the vertex-list layout; a target descriptor's kind
// has bit 31 set for deltas from the base (else absolute values) and points
// at the target data: 3 floats a vertex for kinds 1, 8, 64, 128, otherwise
// packed components of the base attribute's type.
//
// Build flags: bits 0-9 the morph mask (0x1 positions, 0x2 normals, 0x4
// tangents, 0x8 binormals, 0x10 .. 0x200 kinds 16, 32, 256, 512, 1024,
// 2048); 0x400/0x800/0x1000 with 0x2/0x4/0x8 renormalise those vectors on
// apply; 0x2000 also copy the model's tables and nodes; 0x10000 give the
// morphed lists GL buffer objects (needs a current GL context).
// Data must have passed xggldCheckModelData and xggldCheckMorphTargetSet
// (with the model). Main thread only.

struct XggldMorphTargetEntry {
    uint32_t word0;
    KoPtr32<XggldListEntry> lists;  // one entry per vertex list of the model
};
struct XggldMorphTargetSet {
    uint32_t count;
    KoPtr32<XggldMorphTargetEntry> targets;
};
static_assert(sizeof(XggldMorphTargetEntry) == 8 && sizeof(XggldMorphTargetSet) == 8);

inline constexpr uint32_t XGGLD_MORPH_TARGET_HAS_LIST = 0x2;
inline constexpr uint32_t XGGLD_MORPH_DELTA = 0x80000000;
inline constexpr uint32_t XGGLD_MORPH_MASK_ALL = 0x3FF;
inline constexpr uint32_t XGGLD_MORPH_COPY_TABLES = 0x2000;
inline constexpr uint32_t XGGLD_MORPH_BUFFERS = 0x10000;
// Morph motion channels name their target by word 2 and carry this bit in
// their kind word.
inline constexpr uint32_t XGGLD_CH_MORPH_WEIGHT = 0x1000000;

// Attribute kinds the morph mask bits enable.
uint32_t xggldMorphKindsOfMask(uint32_t mask);

// Bytes the work copy needs.
uint32_t xggldModelBuildBuffersSize(const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags);
// Builds the work copy in `memory` (low region; null: only the size) and
// returns the bytes used.
uint32_t xggldModelBuildBuffers(void* memory, const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags);
// Weights from a morph motion (flag 0x8, else nothing changes): all 0, then
// every channel with bit 0x1000000 active at the mapped frame writes the
// weight of its target index (indices at or above the target count are
// ignored). A frame the motion does not map leaves them all 0.
void xggldMorphMotionEvalWeights(float* weights, const XggldMorphTargetSet* set, const XggldMotionData* motion,
                                 float frame);
// Rebuilds the work copy's morphed attributes from the model and weights.
void xggldMorphApply(XggldModel* work, const XggldModel* model, const XggldMorphTargetSet* set, const float* weights,
                     uint32_t mask);
// out[i] = a[i] s + b[i] t for *count elements (nothing below 1).
void xggldFloatArrayBlend(float* out, const float* a, float s, const float* b, float t, const int32_t* count);

// The same three steps under the names the scene library's model holder
// uses: xggldModelBuildBuffersInPlace is xggldModelBuildBuffersSize,
// xggldMotionEvalNodeChannels is xggldMorphMotionEvalWeights and
// xggldModelApplyMotion is xggldMorphApply (the holder calls its target set
// a material list and its weights the values).
uint32_t xggldModelBuildBuffersInPlace(const XggldModel* model, const XggldMorphTargetSet* set, uint32_t flags);
void xggldMotionEvalNodeChannels(float* weights, const XggldMorphTargetSet* set, const XggldMotionData* motion,
                                 float frame);
void xggldModelApplyMotion(XggldModel* work, const XggldModel* model, const XggldMorphTargetSet* set,
                           const float* weights, uint32_t mask);

// Checks of loaded morph data against the bytes from the payload to the end
// of its chunk. A target set: count, entries and (with a model) every
// target table, list, descriptor and data block the apply reads; without a
// model only the count, the entries and the target tables' first entry.
// A morph motion: header, channels and their key arrays. 0 when good; a
// refusal prints the fault and returns non-zero.
int32_t xggldCheckMorphTargetSet(const XggldMorphTargetSet* set, size_t size, const XggldModel* model);
int32_t xggldCheckMorphMotion(const XggldMotionData* motion, size_t size);
// Key bytes of a float channel by its interpolation (0: never evaluated).
uint32_t xggldFloatKeyBytes(uint32_t mode);
