#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

struct xggldMatrixStack;
struct XggldPoseEntry;

// Node-tree debug drawing: bounding spheres and boxes of a model's nodes,
// coloured by their culling result, drawn as lines through the back end's
// immediate 3D primitives. The option word: exactly 0x100 draws only the
// model's bounding sphere; 0x100 with others draws it at node 0; 0x200
// every node's volume; 0x400 the model's per-node sphere lists; 0x8000
// spheres only; 0x10000 also volumes the culling test rejects; 0 nothing.
// Nodes with flag 0x10, and a node with flag 0x20 with all its descendants,
// count as hidden (colour index 1). Matrices include the view (model-view).
// Main thread only; the walks keep their context in globals.

// One sphere (centre, radius) or box (centre, half extents) under the
// matrix, in the colour (RGBA floats).
void xggldDebugDrawSphere(const float* centre, float radius, const float* matrix, const float* colour,
                          int32_t colourMode);
void xggldDebugDrawBox(const float* centre, const float* halfExtents, const float* matrix, const float* colour,
                       int32_t colourMode);
// The same, coloured by the culling result (a code with 0x10 gets 0x1);
// a null matrix is the identity.
void xggldDebugDrawSphereCulled(const float* centre, float radius, const float* matrix);
void xggldDebugDrawBoxCulled(const float* centre, const float* halfExtents, const float* matrix);

// The walks over the rest pose, under a motion at a frame (nothing without
// node channels, the rest walk when the frame does not map), and over a
// pose (one entry a node). Base null: identity. The stack holds the node
// matrices during the walk.
void xggldDebugDrawRest(const XggldModel* model, const float* base, xggldMatrixStack* stack, uint32_t option);
void xggldDebugDrawMotion(const XggldModel* model, const XggldMotionData* motion, float frame, const float* base,
                          xggldMatrixStack* stack, uint32_t option);
void xggldDebugDrawPose(const XggldModel* model, const XggldPoseEntry* pose, const float* base, xggldMatrixStack* stack,
                        uint32_t option);
