#pragma once

#include <cstdint>

#include "graphics/xgld_math.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_pose.h"

// Node-tree walks of the GL back end: one depth-first pass over a model's
// nodes that fills the palette matrices and, when node flag words are
// given, runs the culling step (xggldNodeCull) per node. The parents'
// matrices live on the caller's matrix stack, which must hold the tree
// depth plus one (a push on a full stack does nothing). A null base is the
// identity. The walks differ only in how a node's matrix is formed from its
// parent's: the rest transform, a node motion, a pose array, or the blend
// of two motions; the motion and pose walks solve joint chains.
//
// Each walk family (rest, motion, pose and blend) remembers the scale
// factor node 0 gave the culling step (1.0 at start); with culling option
// 0, or for other nodes, the remembered value is used. Main thread only;
// one walk at a time (the context is global).

void xggldModelWalkRest(float* palette, uint32_t* nodeFlags, const XggldModel* model, const float* base,
                        xggldMatrixStack* stack, uint32_t option);
// 0 (nothing written) without motion flag 0x1; an unmapped frame walks the
// rest pose. 1 otherwise.
int32_t xggldModelWalkMotion(float* palette, uint32_t* nodeFlags, const XggldModel* model,
                             const XggldMotionData* motion, float frame, const float* base, xggldMatrixStack* stack,
                             uint32_t option);
void xggldPoseWalk(float* palette, uint32_t* nodeFlags, const XggldModel* model, const XggldPoseEntry* pose,
                   const float* base, xggldMatrixStack* stack, uint32_t option);
// Both motions running: the blend by w (0: A); one running: that motion's
// walk; none: nothing. Chains are not solved; visibility not evaluated.
void xggldModelWalkMotionBlend(float* palette, uint32_t* nodeFlags, const XggldModel* model,
                               const XggldMotionData* motionA, float frameA, const XggldMotionData* motionB,
                               float frameB, float w, const float* base, xggldMatrixStack* stack, uint32_t option);

// The culling step on every node's rest world matrix (formed from the base
// and the inverse bind matrix, without walking the tree).
void xggldModelCalcRestNodeFlags(uint32_t* nodeFlags, const XggldModel* model, const float* base, uint32_t option);
// Sets 0x1 in the word of every node a visibility channel hides at the
// frame (needs motion flag 0x1 and a frame the motion maps).
void xggldMotionEvalVisibility(uint32_t* nodeFlags, const XggldMotionData* motion, float frame);

// The bind-pose pass of a model drawn without motion: the palette of its
// rest pose (rest walk, identity base) and its rest node flags with the
// culling option (17 from the scene library).
void xggldModelCalcBindMatrices(uint32_t* nodeFlags, float* matrices, const XggldModel* model, uint32_t option);

// The remembered scale factors (rest, motion, pose families); for tests.
float xggldWalkGetScaleFactor(int32_t family);
void xggldWalkResetScaleFactors();
