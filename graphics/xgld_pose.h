#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

// Poses of the GL back end: every node's local transform held as values
// (translation, rotation quaternion, scale) instead of matrices. Poses are
// evaluated from node motions, layered onto other poses, blended, and turned
// into node matrices with the joint chains solved. Pose arrays live in
// caller memory, one entry per node in node-index order. The model and
// motion data must have passed the checks of graphics/xgld_model_check.h.
// Main thread only; xggldPoseGetNodeMatrix keeps its context in globals
// for one call.

// One node's pose (48 bytes).
struct XggldPoseEntry {
    float translate[3];
    float unused12;
    float rotate[4];  // quaternion x, y, z, w
    float scale[3];
    float unused44;
};
static_assert(sizeof(XggldPoseEntry) == 48);

// Markers of xggldNodeEvalPose: which values a channel changed. The rotation
// marker is 1 for angles, 2 for a quaternion (ORed when both came).
struct XggldPoseMarkers {
    int32_t translate;
    int32_t rotate;
    int32_t scale;
};

// Rest pose of every node / of one node. The rotation is the identity for
// flag 0x2, else the rest angles in the node's order, a chain joint keeping
// only its x angle.
void xggldModelInitPose(XggldPoseEntry* pose, const XggldModel* model);
void xggldModelInitNodePose(XggldPoseEntry* entry, const XggldModel* model, uint32_t index);

// One node's channels (from `cursor` on) at the motion-local frame as
// values, starting from the rest values; `inverseRest` (may be null) gets
// the inverse of the rest quaternion. Visibility channels are ignored; user
// channels go to the user-channel callback. Returns the new cursor.
uint32_t xggldNodeEvalPose(XggldPoseMarkers* markers, float* translate, float* scale, float* quaternion,
                           float* inverseRest, const XggldNode* node, uint32_t index, const XggldMotionData* motion,
                           uint32_t cursor, float frame);

// Every node's pose under the motion: nothing without motion flag 0x1; the
// rest pose when the frame does not map.
void xggldMotionEvalPose(XggldPoseEntry* pose, const XggldModel* model, const XggldMotionData* motion, float frame);
void xggldMotionEvalNodePose(XggldPoseEntry* entry, const XggldModel* model, uint32_t index,
                             const XggldMotionData* motion, float frame);

// The motion layered onto the source pose by mode: 0 replaces what the
// motion animates, 1 also adds the translation offset from the rest, 2 adds
// every animated component relative to the rest (rotation source x rest^-1
// x animated). Other modes leave the output unwritten. Nothing without
// motion flag 0x1; an unmapped frame copies the source. Output and source
// may be the same array.
void xggldMotionEvalPoseLayered(XggldPoseEntry* out, const XggldPoseEntry* source, const XggldModel* model,
                                const XggldMotionData* motion, float frame, int32_t mode);
void xggldMotionEvalNodePoseLayered(XggldPoseEntry* out, const XggldPoseEntry* source, const XggldModel* model,
                                    uint32_t index, const XggldMotionData* motion, float frame, int32_t mode);

// out = a towards b by w (translation and scale linear, rotation slerp);
// out may alias a or b.
void xggldPoseBlend(XggldPoseEntry* out, const XggldPoseEntry* a, const XggldPoseEntry* b, uint32_t count, float w);

// Node matrices from a pose in node-index order, joint chains solved; base
// null: identity.
void xggldModelCalcNodeMatrices(float* matrices, const XggldModel* model, const XggldPoseEntry* pose,
                                const float* base);
// One node's matrix from a pose (its chain brought in when it is a chain
// node).
void xggldPoseGetNodeMatrix(float* out, const XggldModel* model, uint32_t index, const XggldPoseEntry* pose,
                            const float* base);

// The pose step of one node onto m (holding the parent's matrix):
// m T(t); base orientation (0x1000, identity without base) or axis
// normalisation; R(q); S(s).
void xggldPoseApplyNode(float* m, const XggldNode* node, const XggldPoseEntry* entry, const float* base);

// The chain steps of xggldModelCalcNodeMatrices: `root` holds the parent's
// matrix on entry; root, (middle,) end matrices written. The root's pose
// translation is not applied.
void xggldNodeSolveChain1(float* root, float* end, const XggldModel* model, const XggldPoseEntry* pose,
                          const float* base, uint32_t rootIndex);
void xggldNodeSolveChain2(float* root, float* middle, float* end, const XggldModel* model, const XggldPoseEntry* pose,
                          const float* base, uint32_t rootIndex);
