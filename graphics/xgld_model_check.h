#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xgld_model_data.h"

// Checks of opened model data ("NLOB") and node motions ("NLMO") before the
// back end uses them. The draw path, the node walks, the copies and the
// mesh state follow counts, indices and pointers of the data without
// testing them each frame; these checks make sure once, at load, that every
// one of them stays inside the payload's own chunk:
//   - every table, record, array and pointed block lies inside
//     [payload, payload + size) and is 4-byte aligned;
//   - node links: node 0 is the root, every other parent precedes its child,
//     first child and next sibling agree with the parents, chain flags form
//     whole chains, palette slots are below the matrix count;
//   - meshes: node, matrix (node-bound sets), material, vertex-list and
//     index-list indices in range; every index value below the vertex count
//     of the mesh's vertex list;
//   - vertex lists: attribute kinds, component counts and types known, each
//     attribute's extent (vertex count x stride) inside the list's data,
//     palettes of at most 16 entries naming matrices in range, no GL buffer
//     names (loaded data has none);
//   - index lists: 16-bit indices, every strip inside the index data;
//   - stream-form lists: each stream's elements and all index tuples;
//   - materials: fixed-function or shader kind; texture stages without
//     texture object pointers (runtime records);
//   - motions: channels sorted by node, their keys inside the payload, their
//     nodes inside the model (when one is given).
// A refusal prints one message naming the fault and returns a non-zero
// code; nothing is changed either way.

enum XggldCheckResult : int32_t {
    XGGLD_CHECK_OK = 0,
    XGGLD_CHECK_BOUNDS,  // a record or block outside the payload, or misaligned
    XGGLD_CHECK_INDEX,   // an index or count out of range
    XGGLD_CHECK_LAYOUT,  // a record of an unknown or inconsistent form
};

// model: the relocated payload; size: bytes from it to the end of its chunk.
int32_t xggldCheckModelData(const XggldModel* model, size_t size);
// model may be null (channel targets are then not compared with a node count).
int32_t xggldCheckMotionData(const XggldMotionData* motion, size_t size, const XggldModel* model);

// Bytes from `payload` to the end of the chunk that holds it in an opened NL
// file of `fileSize` bytes; 0 when no chunk inside the file holds it.
size_t xggldNlPayloadSize(const void* file, size_t fileSize, const void* payload);

// Bytes of key data a node channel's evaluation reads for its kind and
// interpolation (0 for channels that are never evaluated).
uint32_t xggldChannelKeyBytes(const XggldChannel* channel);
