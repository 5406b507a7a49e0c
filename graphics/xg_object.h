#pragma once

#include <cstdint>

#include "graphics/xg_handle.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xgld_model_buffers.h"

class XgModel;
class XgMotion;
class XgTexture;
class XgTextureUnit;
class XgTextureSurface;
class XgMorph;
class XgMorphMotion;
class XgEnv;
struct XgDrawEntry;

// Objects ("HOBJ"): a model bound to per-instance state (motion and frame,
// previous motion, blend motion with frame and weight, overlay motion,
// morph or morph motion, texture table, 20 UV-scroll slots, node hide
// flags, node matrix overrides and the buffers of the node matrices).
// Drawing never touches GL: it queues one entry into the current env whose
// callback (xgDrawObjectEntry) later draws a record built here in the frame
// area. Node matrices are recomputed only when the object is dirty (a
// change of model, motion, frame, blend, overlay, own pose or override
// kinds). Main thread only; the per-node callback and the root-matrix
// target are library-wide.

inline constexpr int32_t XG_UV_SCROLL_SLOTS = 20;
inline constexpr int32_t XG_OBJECT_TEXTURE_SLOTS = 8;

// The part of an object copied into every draw record.
struct XgObjectDrawBlock {
    uint32_t mask;  // 0x3FF
    XgModel* model;
    XgTexture* textureTable;
    XgMotion* motion;  // null or all ones: none
    float frame;
    int32_t textureIndex;
    XgMorph* morph;
    XgMorphMotion* morphMotion;
    float morphFrame;
    XgMotion* blendMotion;
    float blendFrame;
    float blendWeight;
    float u[XG_UV_SCROLL_SLOTS];
    float v[XG_UV_SCROLL_SLOTS];
    XgPoseWork* drawMatrices;
    XgNodeInfo* nodeInfo;
    XggldDeformBuffer* deform;
    int32_t templateFlag;
};

struct XgObjectDrawRecord {
    XgObjectDrawBlock block;
    XgTextureUnit* slots[XG_OBJECT_TEXTURE_SLOTS];
    XgObjectDrawRecord* next;
    XgObjectDrawRecord* parent;
    int32_t textureMode;
    XgPoseWork* poseWork;
    XgMotion* const* motions;
    const float* frames;
    const float* instances;
    int32_t instanceCount;
    int32_t reserved;
    void* user;
    int32_t userSize;
};

// Node override record: kind and matrix R applied to a node's matrix M.
// 0 M R; 1 R; 2 translation of R; 3 rotation and scale of R; 4 no
// translation; 5 identity rotation and scale; 6-8 translation x and y, y and
// z, x and z cleared; 9-11 translation x, y, z cleared; -1 and others none.
struct XgNodeOverride {
    int32_t kind;
    float matrix[16];
};

class XgObject : public XgHandle {
public:
    XgObject();
    explicit XgObject(XgModel* model);
    XgObject(XgModel* model, XgMotion* motion);
    XgObject(XgModel* model, XgTexture* table);
    XgObject(XgModel* model, XgMotion* motion, XgTexture* table);
    ~XgObject() override;

    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    XgObjectDrawBlock block{};
    XgTextureUnit* slots[XG_OBJECT_TEXTURE_SLOTS] = {};
    XgObject* parentLink = nullptr;
    XgObject* firstChild = nullptr;
    XgObject* nextSibling = nullptr;
    int32_t textureSelector = 0;
    void* userBlock = nullptr;
    int32_t userBlockSize = 0;
    int32_t ownPose = 0;
    XgMotion* overlayMotion = nullptr;
    float overlayFrame = 0.0f;
    XgMotion* previousMotion = nullptr;
    float previousFrame = 0.0f;
    XgPoseWork* poseWork = nullptr;
    int32_t dirty = 1;
    int32_t reserved = 0;
    XgPoseBuffer* poseA = nullptr;
    XgPoseBuffer* poseB = nullptr;
    XgMotion* poseAMotion = nullptr;
    int32_t hold = 0;
    uint16_t* nodeFlags = nullptr;
    XgNodeOverride* overrides = nullptr;
    float rootMatrix[16];
    int32_t templateFlag = 0;
    XggldDeformBuffer* deform = nullptr;
    XgPoseWork* drawMatrices = nullptr;
    XgNodeInfo* nodeInfo = nullptr;

private:
    void Build(XgModel* model, XgMotion* motion, XgTexture* table);
};

XgObject* xgObjectCopyTemplate(XgObject* source);

// Model, motion and frame.
void xgObjectSetModel(XgObject* object, XgModel* model);
void xgObjectReleaseModelBuffers(XgObject* object);
void xgObjectSetMotion(XgObject* object, XgMotion* motion);
void xgObjectSetFrame(XgObject* object, float frame);
float xgObjectGetEndFrame(XgObject* object);
void xgObjectSetTextureTable(XgObject* object, XgTexture* table);
void xgObjectSetTextureIndex(XgObject* object, int32_t index);
int32_t xgObjectGetTextureIndex(XgObject* object);
// Need a model (0 without one).
int32_t xgObjectAttachMorph(XgObject* object, XgMorph* morph);
int32_t xgObjectAttachMorphMotion(XgObject* object, XgMorphMotion* morphMotion);
float xgObjectGetMorphMotionEndFrame(XgObject* object);
void xgObjectSetMorphFrame(XgObject* object, float frame);

// Blending: the weight is the blend motion's share, clamped to 0..1 (NaN 0).
void xgObjectSetBlendMotion(XgObject* object, XgMotion* motion, float frame, float weight);
void xgObjectBlendFromPrevious(XgObject* object, float frame, float weight);
void xgObjectBlendFromPreviousIfIdle(XgObject* object, float weight);
void xgObjectClearBlend(XgObject* object);

// Own pose and overlay motion.
int32_t xgObjectSetOwnPose(XgObject* object, int32_t on);
int32_t xgObjectGetOwnPose(XgObject* object);
void xgObjectSetOverlayMotion(XgObject* object, XgMotion* motion, float frame);
void xgObjectSetOverlayFrame(XgObject* object, float frame);
void xgObjectClearOverlayMotion(XgObject* object);
void xgObjectHoldPose(XgObject* object);

// Texture-coordinate scroll (20 slots).
void xgObjectSetUVScroll(XgObject* object, int32_t index, float u, float v);
void xgObjectSetUVScrollAll(XgObject* object, float u, float v);
void xgObjectGetUVScroll(XgObject* object, float* u, float* v);
void xgObjectGetUVScrollAt(XgObject* object, int32_t index, float* u, float* v);
void xgObjectScrollUV(XgObject* object, float du, float dv);
void xgObjectScrollUVAt(XgObject* object, int32_t index, float du, float dv);

// Texture-unit slots 0..7. 1.
int32_t xgObjectSetTextureUnit(XgObject* object, int32_t slot, XgTextureUnit* unit);
int32_t xgObjectSetTextureSurface(XgObject* object, int32_t slot, XgTextureSurface* surface);
int32_t xgObjectSetTextureFromList(XgObject* object, int32_t slot, XgTexture* texture, int32_t i);

// Nodes.
int32_t xgObjectGetNodeCount(XgObject* object);
int32_t xgObjectGetNodeMatrix(XgObject* object, float* out, int32_t node);
int32_t xgObjectGetNodeWorldMatrix(XgObject* object, float* out, const float* translation, const int32_t* rotation,
                                   const float* scale, int32_t node);
int32_t xgObjectGetNodeMatrixUnder(XgObject* object, float* out, const float* base, int32_t node);
void xgObjectGetRootMatrix(XgObject* object, float* out);
int32_t xgObjectSetNodeMatrices(XgObject* object, const float* matrices, int32_t count);
int32_t xgObjectSetNodeHidden(XgObject* object, int32_t node, int32_t hidden);
float* xgObjectSetNodeOverride(XgObject* object, int32_t node, int32_t resetMatrix, int32_t kind);
void xgObjectSetNodeOverrideKind(XgObject* object, int32_t node, int32_t kind);
void xgObjectClearNodeOverride(XgObject* object, int32_t node);
void xgObjectClearNodeOverrides(XgObject* object);
int32_t xgObjectSetNodeCallbackData(XgObject* object, int32_t node, XgNodeOverride* record);
void xgObjectClearNodeCallbackData(XgObject* object);
int32_t xgObjectDetachDeformBuffer(XgObject* object);

// Pose refresh.
int32_t xgObjectEvaluatePose(XgObject* object);
void xgObjectUpdatePose(XgObject* object);
// The per-node callback the refresh installs: captures node 0 into the
// root-matrix target, then applies the record's override kind.
void xgNodeMatrixEdit(int32_t node, float* matrix, void* record);

// Drawing (0 each).
int32_t xgObjectDraw(XgObject* object);
int32_t xgObjectDrawInstances(XgObject* object, const float* matrices, int32_t count);
int32_t xgObjectDrawEx(XgObject* object, const float* matrices, int32_t count, XgMotion* const* motions,
                       const float* frames);
int32_t xgObjectDrawReserved(XgObject* object, int32_t value);
int32_t xgObjectDrawWithParams(XgObject* object, int32_t skip, const float* matrices, int32_t count, int32_t reserved,
                               XgMotion* const* motions, const float* frames);
int32_t xgObjectDrawPlaced(XgObject* object, const float* translation, const int32_t* rotation, const float* scale);
int32_t xgObjectDrawPlacedIf(XgObject* object, int32_t skip, const float* translation, const int32_t* rotation,
                             const float* scale);
int32_t xgObjectDrawMatrix(XgObject* object, const float* matrix);
int32_t xgObjectDrawMatrixIf(XgObject* object, int32_t skip, const float* matrix);
void xgObjectDrawNow(XgObject* object, const float* matrix, uint32_t flags, uint32_t options);
// The record chain of the object; null when the frame area is full.
XgObjectDrawRecord* xgObjectMakeDrawRecords(XgObject* object, const float* matrices, int32_t count, int32_t reserved,
                                            XgMotion* const* motions, const float* frames);

// --- Object draw dispatch ----------------------------------------------------------

// The env callback of object entries: every record of the chain drawn by
// the kind mask of the pass (1: kinds 1 and 4, 2: kind 2, other: all). 1.
int32_t xgDrawObjectEntry(XgDrawEntry* entry, XgEnv* env, int32_t pass);

// The fifteen draw paths, chosen by what a record carries.
enum XgDrawPath : int32_t {
    XG_PATH_REST,
    XG_PATH_MOTION,
    XG_PATH_BLEND,
    XG_PATH_INSTANCES_AT,
    XG_PATH_PER_INSTANCE,
    XG_PATH_POSE_WORK,
    XG_PATH_UNSUPPORTED,
    XG_PATH_MORPH_REST,
    XG_PATH_MORPH_MOTION,
    XG_PATH_MORPH_BLEND,
    XG_PATH_MORPH_UNSUPPORTED,
    XG_PATH_MORPH_MOTION_REST,
    XG_PATH_MORPH_MOTION_MOTION,
    XG_PATH_MORPH_MOTION_BLEND,
    XG_PATH_MORPH_MOTION_POSE_WORK,
    XG_PATH_COUNT
};
XgDrawPath xgObjectChooseDrawPath(const XgObjectDrawRecord* record);
// Runs one path on a record under the model-view matrix WV.
int32_t xgObjectRunDrawPath(XgDrawPath path, XgObjectDrawRecord* record, const float* wv);
// The library's current texture table and index (set per record).
XgTexture* xgGetCurrentTextureTable();
int32_t xgGetCurrentTextureIndex();
