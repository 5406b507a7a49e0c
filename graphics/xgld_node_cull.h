#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

// Node and model culling of the GL back end, on the view tests of
// graphics/xgld_view.h. Node flag words (one a node, read by the draw path)
// get bit 0x1 (hidden), 0x400 (culled but kept drawable) and the culling
// result bits (16 outside, 2 inside, 4 and 8 crossing near and far).
// The model data must have passed xggldCheckModelData. Main thread only.

// ORs bits into the word of `first`, of every next sibling of it and of all
// their descendants.
void xggldNodeFlagsOrSubtree(uint32_t* words, const XggldNode* nodes, uint32_t nodeCount, int32_t first, uint32_t bits);
// The box test of a node: its bounding centre and half extents under m.
int32_t xggldNodeCullBox(const XggldNode* node, const float* m);
// The culling step of one node (its node matrix m, a scale factor for the
// radius, options: 0x2 keep drawable (0x400) instead of hiding, 0x8 hide
// the subtree of an outside node and cull nodes without a palette slot,
// 0x10 radius scaled by the matrix, 0x20 spheres only). A word that has
// 0x1 or 0x400 already is left as it is.
void xggldNodeCull(uint32_t* words, const XggldNode* nodes, uint32_t nodeCount, uint32_t index, const float* m,
                   float factor, uint32_t option);

// A model's bounding sphere (header words 0-3) placed by node 0 under the
// matrix: 1 outside, 2 inside, 0 crossing; -1 for a motion without node
// channels. With a motion running at the frame node 0 is evaluated under it.
int32_t xggldCullBound(const XggldModel* model, const XggldMotionData* motion, float frame, const float* m);
int32_t xggldCullBoundRest(const XggldModel* model, const float* m);
int32_t xggldCullBoundAnimated(const XggldModel* model, const XggldMotionData* motion, const float* m, float frame);
