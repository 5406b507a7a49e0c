#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_chunk.h"
#include "graphics/xg_handle.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_draw.h"

class XgTexture;
struct XggldTexList;
struct XgPoseWork;
class XgMorph;
class XgMorphMotion;

// Models and motions as handles, and the model objects they own.
//
// A model handle ("HMDL") owns one XgModelObject: the model data the back
// end draws (the relocated "NLOB" payload inside the handle's NL copy, or a
// copy made here), its texture list, its morph-target set and its static
// statistics. A motion handle ("HMOT") holds a pointer to the motion
// payload of its NL copy. Models outlive their release by one more frame
// end than motions, so entries queued in the frame of a release still draw.
//
// The model-level steps below are what the object draw paths chain
// together: pose (node and palette matrices into a matrix work buffer),
// morph and deform, draw and statistics. Main thread only; the work matrix
// stacks and the draw statistics are library-wide.

// The core's record of one model (made and freed by its model handle).
struct XgModelObject {
    XggldModel* modelData;
    void* texListChunk;     // the "NLTL" payload (a count word), or null
    XggldTexList* texList;  // null without "NLTL"
    XggldModelStats stats;
    void* texListBlock;  // framework-heap block holding the texture list
    int32_t ownsMaterialCopy;
    int32_t ownsDeepCopy;
    void* morphTargets;        // the "NLMT" payload, or null
    XggldModel* sourceModel;   // what a material copy was made from
    int32_t nodeWordRange[4];  // value, first, last, single node (-1: not in use)
};

// --- Model objects ------------------------------------------------------------

// Clears the object; makes the two work matrix stacks on first use. 0.
int32_t xgModelObjectInit(XgModelObject* object);
// Finds model data, texture list and morph targets in the opened copy of
// `size` bytes, registers the model's shaders, makes its GL buffers when the
// option is set (not for client-memory models), lays out the texture list
// and counts the statistics. Data that fails the model check is not used
// (model data null, with the check's message). 1.
int32_t xgModelObjectSetup(XgModelObject* object, void* file, size_t size, int32_t createBuffers);
// Copies bound to a texture list, and deep copies; null (model data null)
// when the copy cannot be made.
XggldModel* xgModelObjectSetMaterialCopy(XgModelObject* object, XggldModel* source, XggldTexList* texList);
XggldModel* xgModelObjectSetDeepCopy(XgModelObject* object, const XggldModel* source);
// Releases buffers and copies the object owns and clears it.
void xgModelObjectRelease(XgModelObject* object);
// A framework-heap block for a texture list of `count` entries (null when
// it cannot be had).
void* xgModelObjectAllocTexList(int32_t count);
// Frees the two work matrix stacks (library shutdown).
void xgFreeWorkBuffers();
// The first work matrix stack (256 matrices), made on demand; null when it
// cannot be allocated.
xggldMatrixStack* xgGetWorkMatrixStack();

// Pose steps: node matrices and palette into the work buffer, then, with an
// extra matrix, palette[i] := extra x palette[i]. Each skips a model the
// kind filter rejects.
void xgModelObjectCalcRestPose(XgModelObject* object, const float* extra, const float* base, XgPoseWork* work);
void xgModelObjectCalcWorld(XgModelObject* object, const float* extra, const float* base, XgPoseWork* work);
void xgModelObjectCalcMotionPose(XgModelObject* object, const float* extra, const float* base,
                                 const XgMotionHolder* motion, float frame, XgPoseWork* work);
// Blend of A at fA towards B at fB by t (0: A). A failed allocation of the
// temporary poses reports error 119 and leaves the work as it was.
void xgModelObjectCalcBlendPose(XgModelObject* object, const float* extra, const float* base,
                                const XgMotionHolder* motionA, float frameA, const XgMotionHolder* motionB,
                                float frameB, float t, XgPoseWork* work);

// Draw steps (no kind filter); each counts what it drew.
void xgModelObjectDraw(XgModelObject* object, XgPoseWork* work, XggldDeformBuffer* deformBuffer);
// The rest-pose draw: with the pose's node matrices when it has them, else
// the model data under one modelview matrix (identity when null); the
// pose's node states (none without pose), the render flag word as kind
// mask and the draw flags with the current env's additions; then counts
// the draw.
void xgDrawModelData(XgModelObject* object, XgPoseWork* pose, const float* matrix);
void xgModelObjectDrawInstancesAt(XgModelObject* object, const float* base, const float* matrices, int32_t count);
void xgModelObjectDrawInstances(XgModelObject* object, const float* const* palettes, int32_t count);
// Deform buffer update: only with a buffer and without hardware vertex
// blending (draw flags B bit 1).
void xgModelObjectUpdateDeform(XgModelObject* object, XgPoseWork* work, XggldDeformBuffer* deformBuffer);
// Morph steps of the object draw (graphics/xg_morph.h): the work copy
// rebuilt from the morph's weights, or from the morph motion's weights at
// the frame; then drawn and counted in place of the model data.
void xgModelObjectApplyMorph(XgModelObject* object, XgMorph* morph);
void xgModelObjectApplyMorphMotion(XgModelObject* object, XgMorphMotion* morph, float frame);
void xgModelObjectDrawMorph(XgModelObject* object, XgMorph* morph, XgPoseWork* work, XggldDeformBuffer* deformBuffer);
void xgModelObjectDrawMorph(XgModelObject* object, XgMorphMotion* morph, XgPoseWork* work,
                            XggldDeformBuffer* deformBuffer);

// Queries.
void xgModelObjectGetNodeMatrix(XgModelObject* object, float* out, int32_t node);
void xgModelObjectGetNodeMatrixAnimated(XgModelObject* object, float* out, int32_t node, const XgMotionHolder* motion,
                                        float frame);
int32_t xgModelObjectApplyMaterialMotion(XgModelObject* object, const XgMotionHolder* motion, float frame);
int32_t xgModelObjectGetIndexCount(const XgModelObject* object);
// 1 when the bypass word is set or the object kind-filter word is 0, else
// 1 only when the model's kind bits all lie in the render flag word.
int32_t xgModelObjectPassesKindFilter(const XgModelObject* object);

// --- Draw statistics ------------------------------------------------------------

void xgResetDrawStats();
XggldModelStats* xgGetDrawStats(XggldModelStats* out);
uint32_t xgGetDrawStatsIndices();
void xgAddDrawStats(const XggldModelStats* stats);
void xgCountModelDraw(const XggldModel* model, const uint32_t* nodeStates, uint32_t mask, int32_t n);

// --- Handles ------------------------------------------------------------------------

class XgModel : public XgHandle {
public:
    // From an NL file (the handle copies it); option: make GL buffers.
    XgModel(const void* data, int32_t option, size_t size = XG_DATA_SIZE_UNKNOWN);
    // Draws a copy of a's model data bound to t's texture list.
    XgModel(XgModel* a, XgTexture* t);
    // A deep copy of s's model data; empty (state 0) when s has none.
    explicit XgModel(XgModel* s);
    ~XgModel() override;

    void BeforeMove(void*, void*) override {}
    // The data copy moved: its relocated words and the model object's
    // pointers into it follow.
    void AfterMove(void* oldAddress, void* newAddress) override;

    XgModelObject* GetModelObject() const { return m_Object; }
    int32_t OwnsModelObject() const { return m_Owns; }
    int32_t GetNodeCount() const { return m_NodeCount; }
    // The model data, or null.
    XggldModel* GetModelData() const { return m_Object != nullptr ? m_Object->modelData : nullptr; }

private:
    XgModelObject* MakeObject();
    void Finish();

    XgModelObject* m_Object = nullptr;
    int32_t m_Owns = 0;
    int32_t m_Word = 0;
    int32_t m_NodeCount = 0;
};

enum class XgMotionFromPayload { kPayload };

class XgMotion : public XgHandle {
public:
    // From an NL file: the first node, camera, light or material motion.
    explicit XgMotion(const void* data, size_t size = XG_DATA_SIZE_UNKNOWN);
    // Over a payload the caller keeps alive (taken for a node motion).
    XgMotion(void* payload, XgMotionFromPayload);
    ~XgMotion() override;

    void BeforeMove(void*, void*) override {}
    void AfterMove(void* oldAddress, void* newAddress) override;

    XgMotionHolder* GetHolder() const { return m_Holder; }
    // 1 when the payload is a node motion ("NLMO") that passed its check.
    int32_t IsNodeMotion() const { return m_IsNode; }
    // 1 when the payload is a material motion ("NLMA") that passed its check.
    int32_t IsMaterialMotion() const { return m_IsMaterial; }
    int32_t HasMotion() const { return m_HasMotion; }
    // The payload, or null.
    void* GetPayload() const { return m_Holder != nullptr ? m_Holder->motion : nullptr; }

private:
    void MakeHolder(void* payload);

    XgMotionHolder* m_Holder = nullptr;
    int32_t m_HasMotion = 0;
    int32_t m_IsNode = 0;
    int32_t m_IsMaterial = 0;
};

float xgModelGetHeaderFloat(XgModel* model);
int32_t xgModelGetIndexCount(XgModel* model);
int32_t xgModelApplyMaterialMotion(XgModel* model, XgMotion* motion, float frame);
// Note the order: the motion first, the model third. 1.
int32_t xgModelGetAnimatedNodeMatrix(XgMotion* motion, float* out, XgModel* model, float frame, int32_t node);
float xgMotionGetStartFrame(XgMotion* motion);
float xgMotionGetEndFrame(XgMotion* motion);
int32_t xgMotionUnsupported(XgMotion* motion);

// The node motion of a handle, or null (no handle, no motion, or a motion
// of another kind).
const XggldMotionData* xgMotionGetNodeData(const XgMotion* motion);
