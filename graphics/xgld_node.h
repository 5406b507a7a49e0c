#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

// Node hierarchy and node-motion evaluation of the GL back end. A model's
// nodes (graphics/xgld_model_data.h) with an optional node motion at a frame
// and a base matrix give node matrices (each node's transform in the base's
// space, joint chains solved) and palette matrices (node matrix times the
// inverse bind matrix, in the node's palette slot). Matrices follow
// graphics/xgld_math.h (column-major, post-multiplication).
//
// The data is trusted here: the loader checks models and motions once
// (graphics/xgld_model_check.h) so that every index these walks follow is in
// range. Node-index order is depth first: every node's index is greater than
// its parent's, which lets the channel cursor make one pass per computation.
// Main thread only; the single-node computations keep their context in
// back-end globals, so the user-channel callback must not start another.

// User-channel callback: called with the record of a user channel that has
// a value. None at start: user channels are then not evaluated at all.
using XggldUserChannelCallback = void (*)(XggldUserChannel* record);
void xggldSetUserChannelCallback(XggldUserChannelCallback callback);
XggldUserChannelCallback xggldGetUserChannelCallback();

// Matrix helpers of the node walks.
void xggldMatCopyRotation(float* dst, const float* src);             // elements 0-2, 4-6, 8-10
void xggldMatTranslateInPlace(float* m, float x, float y, float z);  // m := m T
void xggldMatScaleInPlace(float* m, float x, float y, float z);      // m := m S
void xggldMatNormalizeAxis(float* m, int column);                    // column 0..2 to unit length
// m := m Rz Ry Rx (XYZ), m Ry Rz Rx (XZY), m Ry Rx Rz (ZXY); zero angles skipped.
void xggldMatRotateXYZInPlace(float* m, int32_t ax, int32_t ay, int32_t az);
void xggldMatRotateXZYInPlace(float* m, int32_t ax, int32_t ay, int32_t az);
void xggldMatRotateZXYInPlace(float* m, int32_t ax, int32_t ay, int32_t az);
// Rotation by the node's order code (flags & 0xF00): 0x100 XZY, 0x400 ZXY,
// any other XYZ.
void xggldMatRotateByOrder(float* m, const int32_t* angles, uint32_t flags);
// The rest transform of one node onto m (holding the parent's matrix).
void xggldNodeApplyRest(float* m, const XggldNode* node, const float* base);

// Per-kind channel evaluation at a mapped frame. Each returns 1 when the
// channel gave a value (outputs written), 0 when not (outputs untouched);
// the rotation returns 1 for angles, 2 for a quaternion.
int xggldChannelEvalTranslation(const XggldChannel* channel, float frame, float* translate);
int xggldChannelEvalScale(const XggldChannel* channel, float frame, float* scale);
int xggldChannelEvalRotation(const XggldChannel* channel, float frame, int32_t* angles, float* quaternion,
                             uint32_t order);
// User value into *value (an int or a float by kind); 0 when none.
int xggldChannelEvalUser(const XggldChannel* channel, float frame, int32_t* value);
// Visibility value (non-zero: hidden); 0 for kinds without one.
int32_t xggldChannelEvalVisibility(const XggldChannel* channel, float frame);

// Evaluates node `index`'s channels (from `cursor` on) onto m, which holds
// the parent's matrix; `hidden` (when given) gets the visibility value.
// Returns the cursor: the first channel of a higher node, or the count.
uint32_t xggldNodeEvalMotion(float* m, int32_t* hidden, const float* base, const XggldNode* node, uint32_t index,
                             const XggldMotionData* motion, uint32_t cursor, float frame);

// Node matrices (nodeCount entries) of the rest pose; base null: identity.
void xggldModelCalcRestMatrices(float* matrices, const XggldModel* model, const float* base);
// Node matrices under the motion at the frame: nothing without motion flag
// 0x1, the rest pose when the frame does not map.
void xggldModelCalcMotionMatrices(float* matrices, const XggldModel* model, const XggldMotionData* motion, float frame,
                                  const float* base);
// palette[slot] = (base) node matrix (inverse bind) for every node with a
// slot; without the inverse bind for flag 0x8.
void xggldModelCalcWorldMatrices(float* palette, const XggldModel* model, const float* matrices, const float* base);
// out[i] = base matrices[i]; null matrices: every out[i] = base.
void xggldMatMultiplyArray(float* out, const float* base, const float* matrices, uint32_t count);
// One node's rest matrix.
void xggldModelGetNodeMatrix(float* out, const XggldModel* model, uint32_t index, const float* base);
// One node's matrix under the motion at the frame, joint chains included;
// nothing without motion flag 0x1.
void xggldModelGetNodeMatrixAnimated(float* out, const XggldModel* model, uint32_t index, const XggldMotionData* motion,
                                     float frame, const float* base);
// A node's position (3 floats) and rotation (quaternion x, y, z, w, scale
// removed) in model space under the motion at the frame (null motion: rest).
void xggldModelGetNodePosition(float* position, float* rotation, const XggldModel* model, uint32_t index,
                               const XggldMotionData* motion, float frame);

// Chain steps of xggldModelCalcMotionMatrices for the chain rooted at
// `root`: evaluate root, (middle,) end from the cursor without advancing it,
// solve, write their node matrices.
void xggldChainStepMotion1(float* matrices, const XggldModel* model, const float* base, uint32_t root, uint32_t cursor,
                           const XggldMotionData* motion, float frame);
void xggldChainStepMotion2(float* matrices, const XggldModel* model, const float* base, uint32_t root, uint32_t cursor,
                           const XggldMotionData* motion, float frame);
