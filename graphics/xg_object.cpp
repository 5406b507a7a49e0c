/*
 * Holds an object's model, motion and display settings, works out its node matrices and queues it
 * for drawing. Setters store their values in the object's block and raise dirty when the pose has
 * to change; xgObjectEvaluatePose then fills poseWork and lowers dirty. Objects that never needed
 * poseWork use drawMatrices, which is made along with the model. Most draw calls go through Queue,
 * which copies the object and its children into linked records in frame memory and hands the first
 * to an entry of the current environment. The buffers are sized for one model, so a model must be
 * set before nodes, poses or morphs are.
 */
#include "graphics/xg_object.h"

#include <cmath>
#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_gl.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_system.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// An all-ones pointer that stands for no motion, as null does. It must never be dereferenced, so
// code here asks HasMotion before using a motion.
XgMotion* const kNoMotion = reinterpret_cast<XgMotion*>(~uintptr_t{0});

// Where node 0's matrix goes before its override (the refreshed object's
// root matrix).
float* g_RootTarget = nullptr;

bool HasMotion(const XgMotion* motion) { return motion != nullptr && motion != kNoMotion; }

// Gives null both without a model and when the model does not own its model object. Callers treat
// the two cases alike.
const XggldModel* DataOf(const XgObject* object) {
    const XgModel* model = object->block.model;
    return model != nullptr && model->OwnsModelObject() ? model->GetModelData() : nullptr;
}

int32_t NodeCount(const XgObject* object) {
    return object->block.model != nullptr ? object->block.model->GetNodeCount() : 0;
}

// The data is tested as well as the count, because NodeCount asks the model directly and does not
// look at whether DataOf gives anything.
bool ValidNode(const XgObject* object, int32_t node) {
    return object->block.model != nullptr && node >= 0 && node < NodeCount(object) && DataOf(object) != nullptr;
}

void FreeBlock(void* p) {
    if (p != nullptr) xgHeapFree(p);
}

// The block is sized and laid out for this model's data, so it cannot be kept when the object
// changes model.
XgPoseWork* MakeWork(const XggldModel* data) {
    const uint32_t size = xgPoseWorkSizeOf(data);
    if (size == 0) return nullptr;
    XgPoseWork* work = static_cast<XgPoseWork*>(xgHeapAlloc(size));
    if (work != nullptr) xgPoseWorkLayout(work, data);
    return work;
}

// Made on first need and then kept until the model buffers are released. Its presence also
// switches paths elsewhere: xgObjectUpdatePose and BuildRecords evaluate the object fully once it
// exists.
bool EnsurePoseWork(XgObject* object) {
    if (object->poseWork == nullptr) object->poseWork = MakeWork(DataOf(object));
    return object->poseWork != nullptr;
}

void FreePoses(XgObject* object) {
    FreeBlock(object->poseA);
    FreeBlock(object->poseB);
    object->poseA = object->poseB = nullptr;
}

// Own poses A and B and the pose work; 0 (nothing kept) on failure.
int32_t MakeOwnPose(XgObject* object) {
    // If this fails, ownPose may still be on, but both poses are null, and xgObjectEvaluatePose
    // then works out the matrices without them.
    const XggldModel* data = DataOf(object);
    FreePoses(object);
    if (data == nullptr) return 0;
    const uint32_t size = xgPoseBufferSizeOf(data);
    if (size == 0) return 0;
    object->poseA = static_cast<XgPoseBuffer*>(xgHeapAlloc(size));
    object->poseB = static_cast<XgPoseBuffer*>(xgHeapAlloc(size));
    // The work is tried last, so when a pose allocation has failed no work is made for nothing.
    // FreePoses accepts a null in either place.
    if (object->poseA == nullptr || object->poseB == nullptr || !EnsurePoseWork(object)) {
        FreePoses(object);
        return 0;
    }
    // The layout sets up the pose pointers inside each block, so it must run before pose.Get() is
    // used below.
    xgPoseBufferLayout(object->poseA, data);
    xgPoseBufferLayout(object->poseB, data);
    // The poses start at rest, so that a pose never read uninitialised.
    xggldModelInitPose(object->poseA->pose.Get(), data);
    xggldModelInitPose(object->poseB->pose.Get(), data);
    return 1;
}

// Edits a node matrix in place, with the translation in elements 12 to 14. Kinds that touch the
// translation also set element 15 to 1. Kinds 0 to 3 use the override's matrix, and 4 to 11 only
// reset parts of m.
void ApplyOverride(float* m, const XgNodeOverride* o) {
    const float* r = o->matrix;
    switch (o->kind) {
        case 0:
            xggldMatMultiply(m, m, r);
            // The product may carry values in the fourth row. Setting it to 0, 0, 0, 1 keeps the
            // matrix affine.
            m[3] = m[7] = m[11] = 0.0f;
            m[15] = 1.0f;
            break;
        case 1:
            std::memcpy(m, r, 64);
            break;
        // Takes just the position from the override; the node's own rotation and scale stay.
        case 2:
            m[12] = r[12];
            m[13] = r[13];
            m[14] = r[14];
            m[15] = 1.0f;
            break;
        case 3:
            // 48 bytes are the first 12 floats, that is the three axis columns. The node keeps its
            // own position.
            std::memcpy(m, r, 48);
            break;
        case 4:
            // Moves the node to the origin and keeps its axes.
            m[12] = m[13] = m[14] = 0.0f;
            m[15] = 1.0f;
            break;
        case 5:
            // The opposite of kind 4: the axes become the identity and the position stays.
            std::memcpy(m, kIdentity, 48);
            break;
        // Kinds 6, 7 and 8 each keep one coordinate and zero the other two: 6 keeps z, 7 keeps x
        // and 8 keeps y.
        case 6:
            m[12] = m[13] = 0.0f;
            m[15] = 1.0f;
            break;
        case 7:
            m[13] = m[14] = 0.0f;
            m[15] = 1.0f;
            break;
        case 8:
            m[12] = m[14] = 0.0f;
            m[15] = 1.0f;
            break;
        case 9:
        case 10:
        case 11:
            // Zeroes a single coordinate: kind 9 clears element 12 (x), kind 10 element 13 (y) and
            // kind 11 element 14 (z).
            m[12 + (o->kind - 9)] = 0.0f;
            m[15] = 1.0f;
            break;
        // Kind -1, a node without an override, ends here with its matrix unchanged.
        default:
            break;
    }
}

// Can only raise the flag. A setter that changes nothing must not cancel a refresh that an earlier
// setter asked for.
void SetDirtyIf(XgObject* object, bool changed) {
    if (changed) object->dirty = 1;
}

float ClampWeight(float w) {
    if (!(w >= 0.0f)) return 0.0f;  // below 0 or not a number
    return w > 1.0f ? 1.0f : w;
}

void Construct(XgObject* object) {
    object->block.mask = 0x3FF;
    object->block.textureIndex = -1;
    // Gives xgObjectGetRootMatrix a usable result before any pose has been evaluated, and for an
    // object without a model.
    std::memcpy(object->rootMatrix, kIdentity, 64);
}

}  // namespace

// --- Construction --------------------------------------------------------------------

XgObject::XgObject() : XgHandle(nullptr) {
    SetTag("HOBJ");
    Construct(this);
    if (IsConstructFailed()) return;
    SetReleaseDelay(0);
    SetReady();
}

void XgObject::Build(XgModel* model, XgMotion* motion, XgTexture* table) {
    SetTag("HOBJ");
    Construct(this);
    if (IsConstructFailed()) return;
    SetReleaseDelay(0);
    SetReady();
    xgObjectSetModel(this, model);
    xgObjectSetMotion(this, motion);
    // xgObjectSetMotion has just filled in these two fields. They are cleared so that a new object
    // has no earlier motion to blend from.
    previousMotion = nullptr;
    previousFrame = 0.0f;
    block.textureIndex = -1;
    block.textureTable = table;
}

XgObject::XgObject(XgModel* model) : XgHandle(nullptr) { Build(model, nullptr, nullptr); }
XgObject::XgObject(XgModel* model, XgMotion* motion) : XgHandle(nullptr) { Build(model, motion, nullptr); }
XgObject::XgObject(XgModel* model, XgTexture* table) : XgHandle(nullptr) { Build(model, nullptr, table); }
XgObject::XgObject(XgModel* model, XgMotion* motion, XgTexture* table) : XgHandle(nullptr) {
    Build(model, motion, table);
}

// Frees the buffers made for the model. The model, motion and texture table are not released here.
XgObject::~XgObject() { xgObjectReleaseModelBuffers(this); }

// Copies the model, motion and texture table alone; frame, blend, overrides and own pose start
// afresh. The caller owns the new object.
XgObject* xgObjectCopyTemplate(XgObject* source) {
    XgObject* object = new XgObject(source->block.model, source->block.motion, source->block.textureTable);
    object->templateFlag = 1;
    // Set in both places because BuildRecords copies the object's flag over the one in the block
    // before each draw.
    object->block.templateFlag = 1;
    return object;
}

// --- Model, motion, frame ---------------------------------------------------------------

void xgObjectReleaseModelBuffers(XgObject* object) {
    // Everything freed here depends on the model's data or node count. ownPose is left as it is,
    // so after a model change the poses come back only when xgObjectSetOwnPose is called with a
    // non-zero value again.
    FreeBlock(object->poseWork);
    object->poseWork = nullptr;
    FreePoses(object);
    FreeBlock(object->overrides);
    object->overrides = nullptr;
    if (object->deform != nullptr) {
        // The GL side has to be released while the structure still exists, then its memory is
        // freed.
        xggldDeformBufferRelease(object->deform);
        xgHeapFree(object->deform);
        object->deform = nullptr;
    }
    FreeBlock(object->nodeInfo);
    object->nodeInfo = nullptr;
    FreeBlock(object->drawMatrices);
    object->drawMatrices = nullptr;
    FreeBlock(object->nodeFlags);
    object->nodeFlags = nullptr;
    // The block holds copies of these pointers for the draw records. Left alone, they would point
    // at freed memory.
    object->block.drawMatrices = nullptr;
    object->block.nodeInfo = nullptr;
    object->block.deform = nullptr;
}

void xgObjectSetModel(XgObject* object, XgModel* model) {
    XgModel* old = object->block.model;
    // Setting the same model again keeps the buffers, overrides and hidden flags, and only asks
    // for a new pose.
    if (model != old) {
        if (old != nullptr) xgObjectReleaseModelBuffers(object);
        object->block.model = model;
        const XggldModel* data = DataOf(object);
        if (data != nullptr) {
            object->drawMatrices = MakeWork(data);
            // Eight bytes per node, plus eight so that the size is never 0: a model of 20 nodes
            // takes 168 bytes, of which the first 160 are cleared. Clearing matters because the
            // flags decide which nodes use their callback record.
            object->nodeInfo = static_cast<XgNodeInfo*>(xgHeapAlloc(8 * data->nodeCount + 8));
            if (object->nodeInfo != nullptr) std::memset(object->nodeInfo, 0, 8 * data->nodeCount);
        }
        object->deform = nullptr;
        object->block.drawMatrices = object->drawMatrices;
        object->block.nodeInfo = object->nodeInfo;
        object->block.deform = nullptr;
    }
    object->dirty = 1;
}

void xgObjectSetMotion(XgObject* object, XgMotion* motion) {
    // The old motion and frame must be saved before the motion is overwritten, as
    // xgObjectBlendFromPreviousIfIdle starts from them. They are saved even when the same motion
    // is set again. The current frame is not reset.
    object->previousMotion = object->block.motion;
    object->previousFrame = object->block.frame;
    SetDirtyIf(object, motion != object->block.motion);
    object->block.motion = motion;
}

void xgObjectSetFrame(XgObject* object, float frame) {
    SetDirtyIf(object, frame != object->block.frame);
    object->block.frame = frame;
}

float xgObjectGetEndFrame(XgObject* object) {
    return HasMotion(object->block.motion) ? xgMotionGetEndFrame(object->block.motion) : 0.0f;
}

// An index chosen for the old table means nothing in the new one, so it goes back to -1. Textures
// do not affect the pose, hence no dirty flag.
void xgObjectSetTextureTable(XgObject* object, XgTexture* table) {
    object->block.textureTable = table;
    object->block.textureIndex = -1;
}

void xgObjectSetTextureIndex(XgObject* object, int32_t index) { object->block.textureIndex = index; }
int32_t xgObjectGetTextureIndex(XgObject* object) { return object->block.textureIndex; }

// A morph and a morph motion exclude each other, so attaching one drops the other. The base model
// is passed on at this moment: after a change of model, attach again and then bind again. Passing
// null detaches.
int32_t xgObjectAttachMorph(XgObject* object, XgMorph* morph) {
    if (object->block.model == nullptr) return 0;
    object->block.morph = morph;
    object->block.morphMotion = nullptr;
    if (morph != nullptr) xgMorphSetBaseModel(morph, object->block.model->GetModelData());
    return 1;
}

int32_t xgObjectAttachMorphMotion(XgObject* object, XgMorphMotion* morphMotion) {
    if (object->block.model == nullptr) return 0;
    object->block.morphMotion = morphMotion;
    object->block.morph = nullptr;
    if (morphMotion != nullptr) xgMorphMotionSetBaseModel(morphMotion, object->block.model->GetModelData());
    return 1;
}

float xgObjectGetMorphMotionEndFrame(XgObject* object) {
    if (object->block.morphMotion == nullptr) return 0.0f;
    return xgMorphMotionGetEndFrame(object->block.morphMotion);
}

// The morph frame does not enter the node matrices, so dirty is not raised.
void xgObjectSetMorphFrame(XgObject* object, float frame) { object->block.morphFrame = frame; }

// --- Blending -----------------------------------------------------------------------------

void xgObjectSetBlendMotion(XgObject* object, XgMotion* motion, float frame, float weight) {
    // The clamped value is the one compared and stored, so going from a weight of 1.5 to 2 counts
    // as no change: both are 1.
    const float w = ClampWeight(weight);
    SetDirtyIf(object, motion != object->block.blendMotion || frame != object->block.blendFrame ||
                           w != object->block.blendWeight);
    object->block.blendMotion = motion;
    object->block.blendFrame = frame;
    object->block.blendWeight = w;
}

// The caller chooses the frame of the previous motion here, while xgObjectBlendFromPreviousIfIdle
// takes the frame saved when the motion was changed.
void xgObjectBlendFromPrevious(XgObject* object, float frame, float weight) {
    xgObjectSetBlendMotion(object, object->previousMotion, frame, weight);
}

void xgObjectBlendFromPreviousIfIdle(XgObject* object, float weight) {
    // A blend already in progress keeps its motion, frame and weight.
    if (object->block.blendMotion == nullptr) {
        xgObjectSetBlendMotion(object, object->previousMotion, object->previousFrame, weight);
    }
}

void xgObjectClearBlend(XgObject* object) {
    SetDirtyIf(object, object->block.blendMotion != nullptr);
    // A null motion is enough to end the blend. The old frame and weight stay stored without
    // effect.
    object->block.blendMotion = nullptr;
}

// --- Own pose and overlay -------------------------------------------------------------------

int32_t xgObjectSetOwnPose(XgObject* object, int32_t on) {
    // The flag is stored before the poses are made, so it stays on even if the allocation fails
    // and 0 is returned. Poses that already exist are kept with their contents.
    object->ownPose = on;
    object->dirty = 1;
    if (on == 0) {
        FreePoses(object);
        return 1;
    }
    if (object->poseA == nullptr) return MakeOwnPose(object);
    return 1;
}

int32_t xgObjectGetOwnPose(XgObject* object) { return object->ownPose; }

void xgObjectSetOverlayMotion(XgObject* object, XgMotion* motion, float frame) {
    // Overlays are applied to pose A, so they need the object's own poses. If those cannot be
    // made, the overlay is stored but does not show.
    xgObjectSetOwnPose(object, 1);
    object->overlayMotion = motion;
    object->overlayFrame = frame;
    object->dirty = 1;
}

void xgObjectSetOverlayFrame(XgObject* object, float frame) {
    if (object->overlayMotion == nullptr) return;
    xgObjectSetOwnPose(object, 1);
    object->overlayFrame = frame;
    object->dirty = 1;
}

void xgObjectClearOverlayMotion(XgObject* object) {
    // Also ends an own pose that was switched on separately, and frees both poses.
    xgObjectSetOwnPose(object, 0);
    object->overlayMotion = nullptr;
    object->overlayFrame = 0.0f;
    object->dirty = 1;
}

void xgObjectHoldPose(XgObject* object) {
    if (!object->ownPose) return;
    // Brings pose A up to date before it is copied. poseAMotion is set only when a blend was
    // evaluated into pose A, so without such a blend there is nothing to hold.
    xgObjectEvaluatePose(object);
    if (object->poseAMotion == nullptr) return;
    xgReportError(3, 119);
    // Pose B takes the pose shown now, so that the next blend starts from it.
    if (object->poseA != nullptr && object->poseB != nullptr) {
        const XggldModel* data = DataOf(object);
        std::memcpy(object->poseB->pose.Get(), object->poseA->pose.Get(), sizeof(XggldPoseEntry) * data->nodeCount);
    }
    // From now on a blend starts from pose B instead of the blend motion. The flag falls at the
    // first evaluation that has a motion but no blend.
    object->hold = 1;
}

// --- UV scroll ---------------------------------------------------------------------------------

void xgObjectSetUVScroll(XgObject* object, int32_t index, float u, float v) {
    // A negative index means all slots. Other indices count from 0, and those past the last slot
    // are ignored.
    if (index < 0) {
        xgObjectSetUVScrollAll(object, u, v);
        return;
    }
    if (index >= XG_UV_SCROLL_SLOTS) return;
    object->block.u[index] = u;
    object->block.v[index] = v;
}

void xgObjectSetUVScrollAll(XgObject* object, float u, float v) {
    for (int32_t i = 0; i < XG_UV_SCROLL_SLOTS; ++i) {
        object->block.u[i] = u;
        object->block.v[i] = v;
    }
}

void xgObjectGetUVScroll(XgObject* object, float* u, float* v) {
    *u = object->block.u[0];
    *v = object->block.v[0];
}

void xgObjectGetUVScrollAt(XgObject* object, int32_t index, float* u, float* v) {
    // The index counts from 1 here: 1 reads slot 0 and 2 reads slot 1. Zero and negative values
    // also read slot 0.
    const int32_t slot = index >= 1 ? index - 1 : 0;
    // Leaves u and v unwritten, so the caller should give them values beforehand.
    if (slot >= XG_UV_SCROLL_SLOTS) return;
    *u = object->block.u[slot];
    *v = object->block.v[slot];
}

void xgObjectScrollUV(XgObject* object, float du, float dv) {
    // Moves just the first two slots. The others are reached through xgObjectScrollUVAt.
    for (int32_t i = 0; i < 2; ++i) {
        object->block.u[i] += du;
        object->block.v[i] += dv;
    }
}

void xgObjectScrollUVAt(XgObject* object, int32_t index, float du, float dv) {
    // The index counts from 1, and anything below that scrolls the first two slots together. Index
    // 3 moves slot 2 alone.
    if (index < 1) {
        xgObjectScrollUV(object, du, dv);
        return;
    }
    if (index - 1 >= XG_UV_SCROLL_SLOTS) return;
    object->block.u[index - 1] += du;
    object->block.v[index - 1] += dv;
}

// --- Texture-unit slots -------------------------------------------------------------------------

int32_t xgObjectSetTextureUnit(XgObject* object, int32_t slot, XgTextureUnit* unit) {
    // A slot outside the range is ignored, and the result is 1 all the same.
    if (slot >= 0 && slot < XG_OBJECT_TEXTURE_SLOTS) object->slots[slot] = unit;
    return 1;
}

int32_t xgObjectSetTextureSurface(XgObject* object, int32_t slot, XgTextureSurface* surface) {
    // The unit is read from the surface now, so a unit given to the surface later is not picked
    // up. A null surface clears the slot.
    return xgObjectSetTextureUnit(object, slot, surface != nullptr ? surface->unit : nullptr);
}

int32_t xgObjectSetTextureFromList(XgObject* object, int32_t slot, XgTexture* texture, int32_t i) {
    // An index outside the handle's units clears the slot rather than read
    // past its unit array.
    XgTextureUnit* unit = nullptr;
    if (texture != nullptr && texture->units != nullptr && i >= 0 && i < texture->count) unit = texture->units[i];
    return xgObjectSetTextureUnit(object, slot, unit);
}

// --- Nodes ---------------------------------------------------------------------------------------

int32_t xgObjectGetNodeCount(XgObject* object) { return NodeCount(object); }

// With motion data the matrix is worked out from the motion at the current frame, leaving out any
// blend, overlay or override. Without it, the matrix comes from the last evaluated pose, or from
// the rest pose if there is none.
int32_t xgObjectGetNodeMatrix(XgObject* object, float* out, int32_t node) {
    if (!ValidNode(object, node)) {
        // A refused node still gives the caller a usable matrix along with the 0.
        if (out != nullptr) xggldMatIdentity(out);
        return 0;
    }
    const XggldModel* data = DataOf(object);
    const XggldMotionData* motion =
        HasMotion(object->block.motion) ? xgMotionGetNodeData(object->block.motion) : nullptr;
    if (motion != nullptr) {
        // The rest matrix first: a motion without node channels writes nothing.
        xggldModelGetNodeMatrix(out, data, uint32_t(node), nullptr);
        xggldModelGetNodeMatrixAnimated(out, data, uint32_t(node), motion, object->block.frame, nullptr);
    } else if (object->poseWork != nullptr) {
        // Matrices lie one after another, 16 floats each, so node 3 starts at float 48. They are
        // read as they stand, with no refresh for a raised dirty flag.
        std::memcpy(out, object->poseWork->nodeMatrices.Get() + 16 * node, 64);
    } else {
        xggldModelGetNodeMatrix(out, data, uint32_t(node), nullptr);
    }
    return 1;
}

int32_t xgObjectGetNodeWorldMatrix(XgObject* object, float* out, const float* translation, const int32_t* rotation,
                                   const float* scale, int32_t node) {
    if (!ValidNode(object, node)) return 0;
    float m[16], n[16];
    // The placement is built up from the identity in the order translation, rotation, scale, and
    // any of the three may be null. The node's matrix is then the right-hand factor, so it is
    // taken relative to that placement.
    xggldMatIdentity(m);
    if (translation != nullptr) xggldMatTranslate(m, m, translation[0], translation[1], translation[2]);
    if (rotation != nullptr) xggldMatRotateXYZ(m, m, rotation[0], rotation[1], rotation[2]);
    if (scale != nullptr) xggldMatScale(m, m, scale[0], scale[1], scale[2]);
    xgObjectGetNodeMatrix(object, n, node);
    xggldMatMultiply(out, m, n);
    return 1;
}

int32_t xgObjectGetNodeMatrixUnder(XgObject* object, float* out, const float* base, int32_t node) {
    // Unlike xgObjectGetNodeMatrix, a refused node leaves out untouched.
    if (!ValidNode(object, node)) return 0;
    float n[16];
    xgObjectGetNodeMatrix(object, n, node);
    xggldMatMultiply(out, base, n);
    return 1;
}

void xgObjectGetRootMatrix(XgObject* object, float* out) {
    // The root matrix is node 0's matrix before its override, as stored by xgNodeMatrixEdit. If
    // the evaluation fails, the last stored one is returned.
    xgObjectEvaluatePose(object);
    std::memcpy(out, object->rootMatrix, 64);
}

int32_t xgObjectSetNodeMatrices(XgObject* object, const float* matrices, int32_t count) {
    if (DataOf(object) == nullptr || !EnsurePoseWork(object)) return 0;
    xgPoseWorkSetMatrices(object->poseWork, 0, matrices, count);
    // Lowered so that the next evaluation does not overwrite the matrices just given. They last
    // until a setter raises dirty again.
    object->dirty = 0;
    return 1;
}

int32_t xgObjectSetNodeHidden(XgObject* object, int32_t node, int32_t hidden) {
    if (!ValidNode(object, node)) {
        xgReportError(3, 108);
        return 0;
    }
    if (object->nodeFlags == nullptr) {
        const uint32_t size = 2 * uint32_t(NodeCount(object));
        // Two bytes per node and two spare, so the size is never 0: 20 nodes take 42 bytes, and
        // the first 40 are cleared so that nodes start visible.
        object->nodeFlags = static_cast<uint16_t*>(xgHeapAlloc(size + 2));
        if (object->nodeFlags == nullptr) return 0;
        std::memset(object->nodeFlags, 0, size);
    }
    // Dirty is not raised, because hiding does not change the matrices. The flags are copied out
    // at the next evaluation or draw.
    if (hidden) {
        object->nodeFlags[node] |= XG_NODE_FLAG_HIDDEN;
    } else {
        object->nodeFlags[node] &= ~XG_NODE_FLAG_HIDDEN;
    }
    return 1;
}

// Returns the node's override matrix for the caller to fill in. The pointer is good until the
// model buffers are released, for example by a change of model.
float* xgObjectSetNodeOverride(XgObject* object, int32_t node, int32_t resetMatrix, int32_t kind) {
    if (!ValidNode(object, node)) return nullptr;
    if (object->overrides == nullptr) {
        const int32_t n = NodeCount(object);
        object->overrides = static_cast<XgNodeOverride*>(xgHeapAlloc(sizeof(XgNodeOverride) * uint32_t(n)));
        if (object->overrides == nullptr) return nullptr;
        // The first override makes records for the whole model. Kind -1 marks the nodes that have
        // none, so they are passed over in the evaluation.
        for (int32_t i = 0; i < n; ++i) {
            object->overrides[i].kind = -1;
            std::memcpy(object->overrides[i].matrix, kIdentity, 64);
        }
    }
    XgNodeOverride* o = &object->overrides[node];
    o->kind = kind;
    // Raised even if the kind is the same, since the caller may be about to write through the
    // returned pointer. Writing through a pointer kept from before does not raise it.
    object->dirty = 1;
    if (resetMatrix) std::memcpy(o->matrix, kIdentity, 64);
    return o->matrix;
}

void xgObjectSetNodeOverrideKind(XgObject* object, int32_t node, int32_t kind) {
    // Works only after xgObjectSetNodeOverride has made the records; it does not create them.
    if (object->overrides == nullptr || !ValidNode(object, node)) return;
    SetDirtyIf(object, object->overrides[node].kind != kind);
    object->overrides[node].kind = kind;
}

void xgObjectClearNodeOverride(XgObject* object, int32_t node) {
    if (object->overrides == nullptr || !ValidNode(object, node)) return;
    SetDirtyIf(object, object->overrides[node].kind != -1);
    // The matrix is kept, so giving the node a kind again brings the old override back.
    object->overrides[node].kind = -1;
}

void xgObjectClearNodeOverrides(XgObject* object) {
    if (object->overrides == nullptr) return;
    for (int32_t i = 0; i < NodeCount(object); ++i) {
        SetDirtyIf(object, object->overrides[i].kind != -1);
        object->overrides[i].kind = -1;
    }
}

int32_t xgObjectSetNodeCallbackData(XgObject* object, int32_t node, XgNodeOverride* record) {
    if (object->nodeInfo == nullptr || !ValidNode(object, node)) return 0;
    // Dirty is not raised, so the record takes part once something else asks for a new pose. An
    // active override on the same node replaces the record during evaluation.
    object->nodeInfo[node].flags |= XG_NODE_INFO_CALLBACK;
    object->nodeInfo[node].record.Set(record);
    return 1;
}

void xgObjectClearNodeCallbackData(XgObject* object) {
    if (object->nodeInfo == nullptr) return;
    for (int32_t i = 0; i < NodeCount(object); ++i) object->nodeInfo[i].flags &= ~XG_NODE_INFO_CALLBACK;
}

int32_t xgObjectDetachDeformBuffer(XgObject* object) {
    // Forgets the buffer without freeing it, so the object will no longer release it. The caller
    // must already hold its own pointer.
    object->deform = nullptr;
    object->block.deform = nullptr;
    return 0;
}

// --- Pose refresh ----------------------------------------------------------------------------------

void xgNodeMatrixEdit(int32_t node, float* matrix, void* record) {
    // The root matrix is saved before the override is applied, so it keeps where the motion put
    // node 0 even when the override moves it.
    if (node == 0 && g_RootTarget != nullptr) std::memcpy(g_RootTarget, matrix, 64);
    if (record != nullptr) ApplyOverride(matrix, static_cast<const XgNodeOverride*>(record));
}

// Does the costly work only while dirty is up, and returns 1 as well when the pose was already
// current. It returns 0 without model data or when the pose work cannot be allocated; dirty then
// stays up for another try.
int32_t xgObjectEvaluatePose(XgObject* object) {
    XgModel* model = object->block.model;
    const XggldModel* data = DataOf(object);
    if (model == nullptr || data == nullptr) return 0;
    if (object->dirty) {
        if (!EnsurePoseWork(object)) return 0;
        // The callback receives no object, so the target goes through a global. Because of that,
        // two evaluations must not overlap.
        g_RootTarget = object->rootMatrix;
        xgSetNodeCallback(xgNodeMatrixEdit);
        const int32_t n = NodeCount(object);
        XgNodeInfo* info = object->nodeInfo;
        if (object->overrides != nullptr && info != nullptr) {
            for (int32_t i = 0; i < n; ++i) {
                if (object->overrides[i].kind == -1) continue;
                // The overrides are joined to the node records just for this evaluation. The flag
                // makes the node's record count, and the record points at the override itself, so
                // its current matrix is used.
                info[i].flags |= XG_NODE_INFO_CALLBACK;
                info[i].record.Set(&object->overrides[i]);
            }
        }
        XgPoseWork* work = object->poseWork;
        XgMotion* motion = HasMotion(object->block.motion) ? object->block.motion : nullptr;
        XgMotion* blend = HasMotion(object->block.blendMotion) ? object->block.blendMotion : nullptr;
        // Both poses must exist as well as the flag, because their allocation may have failed
        // after the flag was set.
        const bool own = object->ownPose && object->poseA != nullptr && object->poseB != nullptr;
        const float t = 1.0f - object->block.blendWeight;
        // Without a motion the rest pose is used, and a blend motion that is still set has no
        // effect.
        if (motion == nullptr) {
            xgModelCalcRestPoseMatrices(work, model, info);
        } else if (blend == nullptr) {
            if (own) {
                // Pose A is filled from the motion, changed in place by the overlay and then
                // turned into matrices. The order matters, because the matrices would otherwise
                // miss the overlay.
                xgPoseEvalMotion(object->poseA, model, motion, object->block.frame);
                if (object->overlayMotion != nullptr) {
                    xgPoseApplyOverlay(object->poseA, model, object->poseA, object->overlayMotion,
                                       object->overlayFrame);
                }
                xgPoseCalcMatrices(work, model, object->poseA, info);
            } else {
                xgModelCalcMotionMatrices(work, model, motion, object->block.frame, info);
            }
            // Pose A no longer holds a blend, so xgObjectHoldPose has nothing to take and an
            // earlier hold ends.
            object->poseAMotion = nullptr;
            object->hold = 0;
        } else if (object->hold && own) {
            xgReportError(3, 119);
            // Pose B, saved by xgObjectHoldPose, stands in for the blend motion, so the new motion
            // blends in from the pose last shown.
            xgPoseBlendFromPose(object->poseA, model, object->poseB, motion, object->block.frame,
                                object->block.blendWeight);
            if (object->overlayMotion != nullptr) {
                xgPoseApplyOverlay(object->poseA, model, object->poseA, object->overlayMotion, object->overlayFrame);
            }
            xgPoseCalcMatrices(work, model, object->poseA, info);
        } else if (own) {
            // poseA = blend(blend motion, motion, 1 - weight)
            xgPoseBlendMotions(object->poseA, model, blend, object->block.blendFrame, motion, object->block.frame,
                               object->block.blendWeight);
            // Marks pose A as the result of a blend, which xgObjectHoldPose requires before it
            // copies the pose.
            object->poseAMotion = motion;
            xgPoseCalcMatrices(work, model, object->poseA, info);
        } else {
            // Without own poses the blend goes straight into the matrices, and no pose remains
            // that could be held.
            xgModelCalcBlendMatrices(work, model, blend, object->block.blendFrame, motion, object->block.frame,
                                     object->block.blendWeight, info);
        }
        (void)t;
        object->dirty = 0;
        if (object->overrides != nullptr && info != nullptr) {
            // nodeInfo also goes into the draw block, so the flags are lowered once the matrices
            // are done. The next evaluation raises them again for the overrides active then.
            for (int32_t i = 0; i < n; ++i) info[i].flags &= ~XG_NODE_INFO_CALLBACK;
        }
    }
    // Outside the dirty test, so that hiding or showing a node takes effect without a new pose.
    // For 20 nodes, 40 bytes are copied.
    if (object->poseWork != nullptr && object->nodeFlags != nullptr) {
        std::memcpy(object->poseWork->nodeFlags.Get(), object->nodeFlags, 2 * size_t(NodeCount(object)));
    }
    return 1;
}

void xgObjectUpdatePose(XgObject* object) {
    // Once pose work exists, the full evaluation is used. The rest of this function serves simple
    // objects and writes to drawMatrices at each call, whether dirty is up or not.
    if (object->poseWork != nullptr) {
        xgObjectEvaluatePose(object);
        return;
    }
    const XggldModel* data = DataOf(object);
    if (data == nullptr || object->drawMatrices == nullptr) return;
    float* m = object->drawMatrices->nodeMatrices.Get();
    if (HasMotion(object->block.motion)) {
        // This simple path cannot blend, so the draw matrices are left as they were.
        if (HasMotion(object->block.blendMotion)) return;
        const XggldMotionData* motion = xgMotionGetNodeData(object->block.motion);
        if (motion != nullptr) xggldModelCalcMotionMatrices(m, data, motion, object->block.frame, nullptr);
    } else {
        xggldModelCalcRestMatrices(m, data, nullptr);
    }
}

// --- Draw records -----------------------------------------------------------------------------------

namespace {

// Texture mode of a selector: 0 and 1 give 0, n in 2..6 gives n - 1.
int32_t TextureMode(int32_t selector) {
    static const int32_t kModes[7] = {0, 0, 1, 2, 3, 4, 5};
    // The range is tested before the table is read, so a selector of -1 or 7 gives mode 0.
    return selector >= 0 && selector < 7 ? kModes[selector] : 0;
}

// Carries the arguments of one draw call unchanged through the recursion, so the children's
// records get the same matrices, motions and frames as the root's.
struct BuildParams {
    const float* matrices;
    int32_t count;
    int32_t reserved;
    XgMotion* const* motions;
    const float* frames;
};

// One record for the object, then those of its children (each followed by
// its own descendants), linked behind *last.
bool BuildRecords(XgObject* o, XgObjectDrawRecord* parent, const BuildParams& p, XgObjectDrawRecord** first,
                  XgObjectDrawRecord** last) {
    // Pose work, overrides or children call for a full evaluation, which is done here only for the
    // root. A child in that state is reported, and its record uses its pose work as it stands.
    if (o->poseWork != nullptr || o->overrides != nullptr || o->firstChild != nullptr) {
        if (parent == nullptr) {
            xgObjectEvaluatePose(o);
        } else {
            xgReportError(3, 119);
        }
    } else if (o->nodeFlags != nullptr && o->drawMatrices != nullptr) {
        // An object without pose work is drawn from drawMatrices, so the hidden flags must be put
        // there instead.
        std::memcpy(o->drawMatrices->nodeFlags.Get(), o->nodeFlags, 2 * size_t(NodeCount(o)));
    }
    XgObjectDrawRecord* r = static_cast<XgObjectDrawRecord*>(xgFrameAlloc(sizeof(XgObjectDrawRecord)));
    if (r == nullptr) return false;
    // The block's pointers are refreshed from the object just before the copy, so the record sees
    // the current buffers.
    o->block.drawMatrices = o->drawMatrices;
    o->block.nodeInfo = o->nodeInfo;
    o->block.deform = o->deform;
    o->block.templateFlag = o->templateFlag;
    // The record has its own copy of the block, so a later change of frame or texture does not
    // affect a draw already queued. The matrix buffers behind its pointers are still shared with
    // the object.
    std::memcpy(&r->block, &o->block, sizeof(XgObjectDrawBlock));
    const XgEnv* env = xgCurrentEnv;
    // A non-zero selector on the object wins and brings the object's slots with it; otherwise
    // selector and slots both come from the environment. With 0 on the object and 3 in the
    // environment, the mode is 2 and the environment's slots are used.
    const int32_t selector = o->textureSelector != 0 ? o->textureSelector : (env != nullptr ? env->textureSelector : 0);
    for (int32_t i = 0; i < XG_OBJECT_TEXTURE_SLOTS; ++i) {
        r->slots[i] = o->textureSelector != 0 ? o->slots[i] : (env != nullptr ? env->textureSlots[i] : nullptr);
    }
    r->next = nullptr;
    r->parent = parent;
    r->textureMode = TextureMode(selector);
    r->poseWork = o->poseWork;
    r->motions = p.motions;
    r->frames = p.frames;
    // The matrices, motions and frames are kept as pointers, not copied, so the caller's arrays
    // must last until the entry has been drawn.
    r->instances = p.matrices;
    r->instanceCount = p.count;
    r->reserved = p.reserved;
    r->user = nullptr;
    r->userSize = 0;
    if (o->userBlock != nullptr && o->userBlockSize > 0) {
        // The user block is copied into frame memory, so the caller may change it once the draw is
        // queued.
        r->user = xgFrameAlloc(uint32_t(o->userBlockSize));
        if (r->user == nullptr) return false;
        std::memcpy(r->user, o->userBlock, size_t(o->userBlockSize));
        r->userSize = o->userBlockSize;
    }
    o->reserved = 0;
    // The first record becomes the head, and later ones are hung behind the last. This needs both
    // pointers to be null at the start, as xgObjectMakeDrawRecords sets them.
    if (*last != nullptr) (*last)->next = r;
    if (*first == nullptr) *first = r;
    *last = r;
    // Parents come before their children. If A has children B and C, and B has a child D, the list
    // is A, B, D, C. A failure anywhere below fails the whole build.
    for (XgObject* c = o->firstChild; c != nullptr; c = c->nextSibling) {
        if (!BuildRecords(c, r, p, first, last)) return false;
    }
    return true;
}

// Returns 0 whether or not something was queued, so the result tells the caller nothing. The model
// must have state word 3 and an environment must be current.
int32_t Queue(XgObject* object, const BuildParams& p) {
    XgModel* model = object->block.model;
    if (model == nullptr || model->GetStateWord() != 3 || xgCurrentEnv == nullptr) return 0;
    XgDrawEntry* entry = xgEnvAddObjectEntry(xgCurrentEnv);
    if (entry == nullptr) return 0;
    XgObjectDrawRecord* record = xgObjectMakeDrawRecords(object, p.matrices, p.count, p.reserved, p.motions, p.frames);
    if (record == nullptr) return 0;
    entry->callback = xgDrawObjectEntry;
    entry->callbackData = record;
    return 0;
}

}  // namespace

XgObjectDrawRecord* xgObjectMakeDrawRecords(XgObject* object, const float* matrices, int32_t count, int32_t reserved,
                                            XgMotion* const* motions, const float* frames) {
    const BuildParams p{matrices, count, reserved, motions, frames};
    XgObjectDrawRecord* first = nullptr;
    XgObjectDrawRecord* last = nullptr;
    // When frame memory runs out, null is returned even if some records were already made, so a
    // partial list is never drawn.
    if (!BuildRecords(object, nullptr, p, &first, &last)) return nullptr;
    return first;
}

int32_t xgObjectDraw(XgObject* object) { return Queue(object, BuildParams{nullptr, 0, 0, nullptr, nullptr}); }

int32_t xgObjectDrawInstances(XgObject* object, const float* matrices, int32_t count) {
    return Queue(object, BuildParams{matrices, count, 0, nullptr, nullptr});
}

int32_t xgObjectDrawEx(XgObject* object, const float* matrices, int32_t count, XgMotion* const* motions,
                       const float* frames) {
    return Queue(object, BuildParams{matrices, count, 0, motions, frames});
}

int32_t xgObjectDrawReserved(XgObject* object, int32_t value) {
    return Queue(object, BuildParams{nullptr, 0, value, nullptr, nullptr});
}

int32_t xgObjectDrawWithParams(XgObject* object, int32_t skip, const float* matrices, int32_t count, int32_t reserved,
                               XgMotion* const* motions, const float* frames) {
    if (skip != 0 || object->block.model == nullptr) return 0;
    return Queue(object, BuildParams{matrices, count, reserved, motions, frames});
}

int32_t xgObjectDrawPlacedIf(XgObject* object, int32_t skip, const float* translation, const int32_t* rotation,
                             const float* scale) {
    if (object->block.model == nullptr || xgCurrentEnv == nullptr) return 0;
    xgMatrix* top = xgEnvPushMatrix(xgCurrentEnv);
    // Returns before the pop, because nothing was pushed. Past this point, push and pop stay in
    // balance.
    if (top == nullptr) return 0;
    float* m = top->m;
    if (translation != nullptr) xggldMatTranslate(m, m, translation[0], translation[1], translation[2]);
    if (rotation != nullptr) xggldMatRotateXYZ(m, m, rotation[0], rotation[1], rotation[2]);
    if (scale != nullptr) xggldMatScale(m, m, scale[0], scale[1], scale[2]);
    // The draw must lie between push and pop, while the placement is on top of the stack. With
    // skip set, the stack is still pushed and popped but nothing is queued.
    if (skip == 0) xgObjectDraw(object);
    xgEnvPopMatrix(xgCurrentEnv);
    return 0;
}

int32_t xgObjectDrawPlaced(XgObject* object, const float* translation, const int32_t* rotation, const float* scale) {
    return xgObjectDrawPlacedIf(object, 0, translation, rotation, scale);
}

int32_t xgObjectDrawMatrixIf(XgObject* object, int32_t skip, const float* matrix) {
    if (object->block.model == nullptr || xgCurrentEnv == nullptr) return 0;
    xgMatrix* top = xgEnvPushMatrix(xgCurrentEnv);
    if (top == nullptr) return 0;
    // The given matrix is the right-hand factor, so it is taken relative to the placement already
    // on the stack.
    xggldMatMultiply(top->m, top->m, matrix);
    if (skip == 0) xgObjectDraw(object);
    xgEnvPopMatrix(xgCurrentEnv);
    return 0;
}

int32_t xgObjectDrawMatrix(XgObject* object, const float* matrix) { return xgObjectDrawMatrixIf(object, 0, matrix); }

// Draws at once, without an entry or records. Just the model data and the given matrix are passed
// on, so the object's motion, overrides, morph and children have no part in it.
void xgObjectDrawNow(XgObject* object, const float* matrix, uint32_t flags, uint32_t options) {
    const XggldModel* data = DataOf(object);
    if (data == nullptr) return;
    // Queued draws leave the texture list to later steps, but this one uses the textures right
    // away, so the list is refreshed first.
    if (object->block.textureTable != nullptr) xgTextureListRefresh(object->block.textureTable);
    // The model's own flag adds this option to those the caller gave, and the caller cannot switch
    // it off.
    if (data->flags & XGGLD_MODEL_HW_BLEND) options |= 0x2;
    xggldDrawModelAt(data, matrix, nullptr, 0x307, flags, options);
    // Sends the commands on to the GL without waiting for them to finish.
    glFlush();
}
