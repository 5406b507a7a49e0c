// Object draw dispatch: the env callback of object entries and the fifteen
// draw paths a record can take.
#include <cstdlib>
#include <cstring>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_model.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_object.h"
#include "graphics/xg_state.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_node_cull.h"
#include "graphics/xgld_view.h"
#include "graphics/xgld_walk.h"

namespace {

// All ones is a second way to say "no motion" beside null, so a motion pointer has to pass
// HasMotion before it is dereferenced.
XgMotion* const kNoMotion = reinterpret_cast<XgMotion*>(~uintptr_t{0});

// Written by xgDrawObjectEntry for each record it draws and read by CommonStart. Nothing resets
// them after the chain, so they keep the last drawn record's values.
XgTexture* g_CurrentTable = nullptr;
int32_t g_CurrentIndex = -1;

// A framework heap that is current refuses a null block with a message.
void HeapFree(void* block) {
    if (block != nullptr) KoHeapFree(block, 0);
}

bool HasMotion(const XgMotion* motion) { return motion != nullptr && motion != kNoMotion; }

// Null when the record has no model or the model owns no model object. The draw paths use the
// result unchecked, relying on the DataOf test in xgObjectRunDrawPath.
XgModelObject* ObjectOf(const XgObjectDrawRecord* r) {
    const XgModel* model = r->block.model;
    return model != nullptr && model->OwnsModelObject() ? model->GetModelObject() : nullptr;
}

const XggldModel* DataOf(const XgObjectDrawRecord* r) {
    const XgModelObject* object = ObjectOf(r);
    return object != nullptr ? object->modelData : nullptr;
}

const XgMotionHolder* HolderOf(const XgMotion* motion) {
    // Only node motions reach the node evaluation.
    if (!HasMotion(motion) || xgMotionGetNodeData(motion) == nullptr) return nullptr;
    return motion->GetHolder();
}

// Both the library switch and the switch of the env being drawn must be on. With no env being
// drawn, culling is off.
bool CullingOn() { return xgGetCullEnable() != 0 && xgDrawingEnv != nullptr && xgEnvGetCull(xgDrawingEnv) != 0; }

uint64_t DrawingEnvFlags() { return xgGetDrawFlags() | xgEnvDrawFlagAdditions(xgDrawingEnv); }

// Texture table refresh and residency, then the render state.
void CommonStart() {
    // The table is refreshed before its units are read, and xgStateApply comes last, once the unit
    // is resident.
    XgTexture* table = g_CurrentTable;
    if (table != nullptr) {
        xgTextureListRefresh(table);
        // An index outside the table makes nothing resident.
        if (g_CurrentIndex >= 0 && g_CurrentIndex < table->count && table->units != nullptr &&
            table->units[g_CurrentIndex] != nullptr) {
            xgTextureUnitMakeResident(table->units[g_CurrentIndex], 1);
        }
    }
    xgStateApply();
}

// Draw flags B bit 1 (hardware vertex blending) for models that ask for it.
void SetHardwareBlend(const XggldModel* data) {
    // The first two arguments are masks of bits to keep in words A and B, the last two are bits to
    // set. This call keeps everything and adds B bit 1.
    if (data->flags & XGGLD_MODEL_HW_BLEND) xgSetDrawFlags(~0u, ~0u, 0, 0x2);
}
// Clears the bit whether or not SetHardwareBlend set it, so a path that ends here leaves it off
// for the next record.
void ClearHardwareBlend() { xgSetDrawFlags(~0u, ~0x2u, 0, 0); }

// Overwrites each node word with 1 for a hidden node and 0 otherwise, so it has to run before any
// step that adds culling results to the words. When the model fails the kind filter, the words
// stay as they were.
void KindFilterStep(const XgModelObject* object, XgPoseWork* work) {
    if (!xgModelObjectPassesKindFilter(object)) return;
    uint32_t* words = work->nodeWords.Get();
    const uint16_t* flags = work->nodeFlags.Get();
    for (int32_t i = 0; i < work->nodeCount; ++i) words[i] = (flags[i] & XG_NODE_FLAG_HIDDEN) ? 1u : 0u;
}

int32_t PathRest(XgObjectDrawRecord* r, const float* wv) {
    XgModelObject* object = ObjectOf(r);
    XgPoseWork* work = r->block.drawMatrices;
    if (work == nullptr) return 0;
    const bool cull = CullingOn();
    // Testing the whole model's bound first skips the texture, state and pose work for a model
    // that is out of view.
    if (cull && (xggldCullBoundRest(object->modelData, wv) & 1)) return 0;
    CommonStart();
    xgModelObjectCalcRestPose(object, nullptr, wv, work);
    KindFilterStep(object, work);
    // Must follow KindFilterStep, which would otherwise overwrite the culling results in the node
    // words.
    if (cull) xggldModelCalcRestNodeFlags(work->nodeWords.Get(), object->modelData, wv, 0x11);
    xgDrawModelData(object, work, wv);
    return 1;
}

int32_t PathMotion(XgObjectDrawRecord* r, const float* wv) {
    XgModelObject* object = ObjectOf(r);
    XgPoseWork* work = r->block.drawMatrices;
    if (work == nullptr) return 0;
    CommonStart();
    SetHardwareBlend(object->modelData);
    xgModelObjectCalcMotionPose(object, nullptr, wv, HolderOf(r->block.motion), r->block.frame, work);
    KindFilterStep(object, work);
    xgModelObjectDraw(object, work, r->block.deform);
    ClearHardwareBlend();
    return 1;
}

int32_t PathBlend(XgObjectDrawRecord* r, const float* wv) {
    XgModelObject* object = ObjectOf(r);
    XgPoseWork* work = r->block.drawMatrices;
    if (work == nullptr) return 0;
    CommonStart();
    SetHardwareBlend(object->modelData);
    // The blend motion goes in first and the record's own motion second, with the own motion's
    // share as the weight. A blendWeight of 0.25 therefore passes 0.75.
    xgModelObjectCalcBlendPose(object, nullptr, wv, HolderOf(r->block.blendMotion), r->block.blendFrame,
                               HolderOf(r->block.motion), r->block.frame, 1.0f - r->block.blendWeight, work);
    // The deform buffer is updated from the blended pose, so this belongs after the pose
    // calculation and before the draw.
    xgModelObjectUpdateDeform(object, work, r->block.deform);
    KindFilterStep(object, work);
    xgModelObjectDraw(object, work, r->block.deform);
    ClearHardwareBlend();
    return 1;
}

int32_t PathInstancesAt(XgObjectDrawRecord* r, const float* wv) {
    CommonStart();
    xgModelObjectDrawInstancesAt(ObjectOf(r), wv, r->instances, r->instanceCount);
    return 1;
}

// Element 14 is the z translation of the first matrix in an instance's palette. For z of -5 and
// -20 the result is -1, so -5 sorts first. Two nulls compare equal, which keeps the order
// consistent for qsort.
int CompareNear(const void* a, const void* b) {  // descending z, nulls last
    const float* x = *static_cast<const float* const*>(a);
    const float* y = *static_cast<const float* const*>(b);
    if (x == nullptr || y == nullptr) return (x == nullptr) - (y == nullptr);
    return (x[14] < y[14]) - (x[14] > y[14]);
}

// The mirror of CompareNear: for z of -5 and -20 the result is 1, so -20 sorts first.
int CompareFar(const void* a, const void* b) {  // ascending z, nulls first
    const float* x = *static_cast<const float* const*>(a);
    const float* y = *static_cast<const float* const*>(b);
    if (x == nullptr || y == nullptr) return (y == nullptr) - (x == nullptr);
    return (x[14] > y[14]) - (x[14] < y[14]);
}

// Builds one matrix palette per instance, sorts pointers to the palettes by depth and hands the
// whole batch to a single instanced draw. The palettes are temporary and are freed once that call
// returns.
int32_t PathPerInstance(XgObjectDrawRecord* r, const float* wv) {
    XgModelObject* object = ObjectOf(r);
    const XggldModel* data = object->modelData;
    const int32_t n = r->instanceCount;
    if (n < 1) return 0;
    xggldMatrixStack* stack = xgGetWorkMatrixStack();
    if (stack == nullptr) return 0;
    // Room for every palette slot as well as every node.
    const uint32_t per = (data->nodeCount > data->matrixCount ? data->nodeCount : data->matrixCount) * 16;
    // One block holds all palettes. With 40 nodes and 30 matrices, per is 640 floats, so each
    // instance takes 2560 bytes and instance i starts at float 640 * i.
    float* palettes = static_cast<float*>(KoHeapAllocAlign(size_t(per) * 4 * size_t(n), 16, 0));
    const float** items = static_cast<const float**>(KoHeapAlloc(sizeof(float*) * size_t(n), 0));
    // Either allocation may have failed alone, so both pointers go through HeapFree, which ignores
    // null.
    if (palettes == nullptr || items == nullptr) {
        HeapFree(palettes);
        HeapFree(items);
        return 0;
    }
    CommonStart();
    const bool cull = CullingOn();
    const XggldMotionData* own = HasMotion(r->block.motion) ? xgMotionGetNodeData(r->block.motion) : nullptr;
    for (int32_t i = 0; i < n; ++i) {
        float* palette = palettes + size_t(per) * size_t(i);
        const XggldMotionData* motion = nullptr;
        // An instance's own motion wins. Without one, the record's motion is used, but only if
        // frames were given. With motions {A, null} and no frames, instance 1 gets no motion and
        // is not drawn.
        if (r->motions != nullptr && r->motions[i] != nullptr) {
            motion = xgMotionGetNodeData(r->motions[i]);
        } else if (r->frames != nullptr) {
            motion = own;
        }
        // Set before the skip below, so that the sort and the draw find null for a skipped
        // instance rather than whatever the heap block held.
        items[i] = nullptr;
        if (motion == nullptr) continue;
        const float frame = r->frames != nullptr ? r->frames[i] : 0.0f;
        float m[16];
        // Instance i's matrix starts at float 16 * i and is applied under the model-view matrix.
        // Without instance matrices, all instances share wv and can differ only in motion and
        // frame.
        if (r->instances != nullptr) {
            xggldMatMultiply(m, wv, r->instances + 16 * i);
        } else {
            xggldMatCopy(m, wv);
        }
        // A motion without node channels walks nothing: the rest pose then.
        if (!xggldModelWalkMotion(palette, nullptr, data, motion, frame, m, stack, 0)) {
            xggldModelWalkRest(palette, nullptr, data, m, stack, 0);
        }
        items[i] = palette;
        const float centre[3] = {0, 0, 0};
        // The sphere sits at the origin of the palette's first matrix, so this test needs the
        // palette filled by the walk above. A culled instance becomes a null entry, and the count
        // passed on stays n.
        if (cull && xggldCullSphereScaled(centre, palette, data->bound[3]) == XGGLD_CULL_OUTSIDE) items[i] = nullptr;
    }
    // Render flag bit 1 is the kind 2 bit that xgDrawObjectEntry sets for the pass. When it is on,
    // the instances go out in ascending z, otherwise in descending z.
    std::qsort(items, size_t(n), sizeof(float*), (xgGetRenderFlags() & 0x2) ? CompareFar : CompareNear);
    SetHardwareBlend(data);
    xgModelObjectDrawInstances(object, items, n);
    ClearHardwareBlend();
    HeapFree(palettes);
    HeapFree(items);
    return 1;
}

// The pose-work path up to the node-word range; the pose work.
XgPoseWork* PoseWorkStart(XgObjectDrawRecord* r, const float* wv) {
    XgModelObject* object = ObjectOf(r);
    const XggldModel* data = object->modelData;
    XgPoseWork* p = r->poseWork;
    CommonStart();
    if (xgModelObjectPassesKindFilter(object)) {
        KindFilterStep(object, p);
        // The pose is not evaluated here. The node matrices already in the pose work are combined
        // with wv to fill the palette that the caller draws with.
        xggldModelCalcWorldMatrices(p->palette.Get(), data, p->nodeMatrices.Get(), wv);
        uint32_t* words = p->nodeWords.Get();
        const int32_t* range = object->nodeWordRange;
        // range holds a value, a first and last node (inclusive, first -1 for none) and one single
        // node. With {0, 3, 5, 4}, nodes 3 to 5 get 0 and then node 4 gets 1. The single node is
        // written last so that it wins over the range, and indices outside the node count are
        // ignored.
        if (range[1] != -1) {
            for (int32_t i = range[1]; i <= range[2] && i < p->nodeCount; ++i) {
                if (i >= 0) words[i] = uint32_t(range[0]);
            }
        }
        if (range[3] >= 0 && range[3] < p->nodeCount) words[range[3]] = 1;
    }
    return p;
}

int32_t PathPoseWork(XgObjectDrawRecord* r, const float* wv) {
    const XggldModel* data = ObjectOf(r)->modelData;
    XgPoseWork* p = PoseWorkStart(r, wv);
    SetHardwareBlend(data);
    // Read after SetHardwareBlend so that the blend bit is part of the flags passed to the draw.
    // The low and high halves go in as two separate words.
    const uint64_t f = DrawingEnvFlags();
    const uint32_t k = xgGetRenderFlags();
    xggldDrawModel(data, p->palette.Get(), p->nodeWords.Get(), k, uint32_t(f), uint32_t(f >> 32));
    xgCountModelDraw(data, p->nodeWords.Get(), k, 1);
    ClearHardwareBlend();
    return 1;
}

// The morph paths: the pose of the rest, motion or blend path, the morph
// step, the deform update of the morph's own buffer, then the work copy
// drawn in place of the model.
enum class MorphPose { kRest, kMotion, kBlend };

int32_t PathMorphCommon(XgObjectDrawRecord* r, const float* wv, MorphPose pose) {
    XgModelObject* object = ObjectOf(r);
    XgPoseWork* work = r->block.drawMatrices;
    // A morph motion takes precedence: when the record has one, its plain morph is ignored.
    XgMorph* morph = r->block.morphMotion == nullptr ? r->block.morph : nullptr;
    XgMorphMotion* motion = r->block.morphMotion;
    if (work == nullptr) return 0;
    CommonStart();
    SetHardwareBlend(object->modelData);
    switch (pose) {
        case MorphPose::kRest:
            xgModelObjectCalcRestPose(object, nullptr, wv, work);
            break;
        case MorphPose::kMotion:
            xgModelObjectCalcMotionPose(object, nullptr, wv, HolderOf(r->block.motion), r->block.frame, work);
            break;
        case MorphPose::kBlend:
            xgModelObjectCalcBlendPose(object, nullptr, wv, HolderOf(r->block.blendMotion), r->block.blendFrame,
                                       HolderOf(r->block.motion), r->block.frame, 1.0f - r->block.blendWeight, work);
            break;
    }
    // The buffer belongs to the morph or morph motion, not to the record, so block.deform is
    // unused on these paths. The morph is applied before the deform update, and both come before
    // the draw.
    XggldDeformBuffer* deform = nullptr;
    if (motion != nullptr) {
        xgModelObjectApplyMorphMotion(object, motion, r->block.morphFrame);
        deform = motion->deformBuffer;
    } else {
        xgModelObjectApplyMorph(object, morph);
        deform = morph != nullptr ? morph->deformBuffer : nullptr;
    }
    xgModelObjectUpdateDeform(object, work, deform);
    KindFilterStep(object, work);
    // A plain morph at rest gets this step even with culling off, while a morph motion gets it
    // only with culling on. It follows KindFilterStep, which rewrites the same words.
    if (pose == MorphPose::kRest && (motion == nullptr || CullingOn())) {
        xggldModelCalcRestNodeFlags(work->nodeWords.Get(), object->modelData, wv, 0x31);
    }
    if (motion != nullptr) {
        xgModelObjectDrawMorph(object, motion, work, deform);
    } else {
        xgModelObjectDrawMorph(object, morph, work, deform);
    }
    ClearHardwareBlend();
    return 1;
}

// Each of these three wrappers serves two rows of kPaths, one for a morph and one for a morph
// motion. PathMorphCommon tells them apart by looking at the record.
int32_t PathMorphRest(XgObjectDrawRecord* r, const float* wv) { return PathMorphCommon(r, wv, MorphPose::kRest); }
int32_t PathMorphMotion(XgObjectDrawRecord* r, const float* wv) { return PathMorphCommon(r, wv, MorphPose::kMotion); }
int32_t PathMorphBlend(XgObjectDrawRecord* r, const float* wv) { return PathMorphCommon(r, wv, MorphPose::kBlend); }

int32_t PathMorphMotionPoseWork(XgObjectDrawRecord* r, const float* wv) {
    XgMorphMotion* morph = r->block.morphMotion;
    const XggldModel* data = ObjectOf(r)->modelData;
    XgPoseWork* p = PoseWorkStart(r, wv);
    // Returning here needs no cleanup, since the hardware blend bit is not yet set.
    if (morph == nullptr || morph->fields.workCopy == nullptr || morph->fields.targetData == nullptr) return 0;
    // The weights are evaluated at the morph frame first, because the next call uses them to build
    // the work copy from the base model and the targets. The draw then uses that copy instead of
    // the model.
    xggldMorphMotionEvalWeights(morph->fields.weights, *morph->fields.targetData, morph->fields.motionData,
                                r->block.morphFrame);
    xggldMorphApply(morph->fields.workCopy, data, *morph->fields.targetData, morph->fields.weights,
                    XGGLD_MORPH_MASK_ALL);
    // Set here without looking at the model's XGGLD_MODEL_HW_BLEND flag, unlike in the other
    // paths.
    xgSetDrawFlags(~0u, ~0u, 0, 0x2);
    const uint64_t f = DrawingEnvFlags();
    const uint32_t k = xgGetRenderFlags();
    xggldDrawModelForward(morph->fields.workCopy, p->palette.Get(), p->nodeWords.Get(), k, uint32_t(f),
                          uint32_t(f >> 32));
    xgCountModelDraw(morph->fields.workCopy, p->nodeWords.Get(), k, 1);
    ClearHardwareBlend();
    return 1;
}

// Reached when a plain morph comes with a pose work, or when a record without any morph has a
// nonzero reserved value.
int32_t PathUnsupported(XgObjectDrawRecord*, const float*) {
    xgReportError(3, 119);
    return 0;
}

using PathFunction = int32_t (*)(XgObjectDrawRecord* record, const float* wv);

// One row per path, in the order of XgDrawPath.
const PathFunction kPaths[XG_PATH_COUNT] = {
    PathRest,        PathMotion,      PathBlend,       PathInstancesAt, PathPerInstance,
    PathPoseWork,    PathUnsupported, PathMorphRest,   PathMorphMotion, PathMorphBlend,
    PathUnsupported, PathMorphRest,   PathMorphMotion, PathMorphBlend,  PathMorphMotionPoseWork,
};

}  // namespace

XgTexture* xgGetCurrentTextureTable() { return g_CurrentTable; }
int32_t xgGetCurrentTextureIndex() { return g_CurrentIndex; }

// The order of the tests is the priority. Morph records are settled first, without looking at
// instances, per-instance motions or the reserved value. A blend motion counts only beside a main
// motion; alone, it gives a rest path.
XgDrawPath xgObjectChooseDrawPath(const XgObjectDrawRecord* r) {
    const bool motion = HasMotion(r->block.motion);
    const bool blend = HasMotion(r->block.blendMotion);
    const bool poseWork = r->poseWork != nullptr;
    if (r->block.morphMotion != nullptr) {
        if (poseWork) return XG_PATH_MORPH_MOTION_POSE_WORK;
        if (!motion) return XG_PATH_MORPH_MOTION_REST;
        return blend ? XG_PATH_MORPH_MOTION_BLEND : XG_PATH_MORPH_MOTION_MOTION;
    }
    if (r->block.morph != nullptr) {
        if (poseWork) return XG_PATH_MORPH_UNSUPPORTED;
        if (!motion) return XG_PATH_MORPH_REST;
        return blend ? XG_PATH_MORPH_BLEND : XG_PATH_MORPH_MOTION;
    }
    if (r->reserved != 0) return XG_PATH_UNSUPPORTED;
    // Tested before the instance matrices because the per-instance path also applies those. The
    // other order would drop the motions and frames.
    if (r->motions != nullptr || r->frames != nullptr) return XG_PATH_PER_INSTANCE;
    if (r->instances != nullptr) return XG_PATH_INSTANCES_AT;
    if (poseWork) return XG_PATH_POSE_WORK;
    if (!motion) return XG_PATH_REST;
    return blend ? XG_PATH_BLEND : XG_PATH_MOTION;
}

int32_t xgObjectRunDrawPath(XgDrawPath path, XgObjectDrawRecord* record, const float* wv) {
    // DataOf is checked here once for all paths, which is why they can use the model object and
    // its data directly.
    if (path < 0 || path >= XG_PATH_COUNT || DataOf(record) == nullptr) return 0;
    return kPaths[path](record, wv);
}

// Walks the record chain, works out which mesh kinds the pass may draw, loads the record's texture
// and scroll state, then picks and runs its path. A record with no kinds for this pass is skipped
// before any state changes.
int32_t xgDrawObjectEntry(XgDrawEntry* entry, XgEnv* env, int32_t pass) {
    const uint32_t kept = xgGetRenderFlags();
    const uint32_t a = entry->attr != nullptr ? entry->attr->flags : 0;
    const bool firstPassOnly = (a & (XG_ATTR_FIRST_PASS_ONLY | XG_ATTR_FIRST_PASS_ONLY2)) != 0;
    const bool alpha = (a & XG_ATTR_ALPHA_OVERRIDE) != 0;
    for (XgObjectDrawRecord* r = static_cast<XgObjectDrawRecord*>(entry->callbackData); r != nullptr; r = r->next) {
        const XggldModel* data = DataOf(r);
        if (data == nullptr) continue;
        const uint32_t m = data->flags & XGGLD_MODEL_KIND_MASK;
        uint32_t k;
        if (pass == 1) {
            // First-pass-only entries draw all kinds in pass 1, and alpha-override entries draw
            // all kinds in pass 2. Other entries are split by kind: a model with mask 3 draws kind
            // 1 in pass 1 and kind 2 in pass 2.
            if (firstPassOnly) {
                k = 7;
            } else if (alpha) {
                continue;
            } else {
                k = m & 5;
                if (k == 0) continue;
            }
        } else if (pass == 2) {
            if (alpha) {
                k = 7;
            } else if (firstPassOnly) {
                continue;
            } else {
                k = m & 2;
                if (k == 0) continue;
            }
        } else {
            k = m & 7;
            if (k == 0) continue;
        }
        xgSetRenderFlags(~7u, k);
        // All slots are written for every record, so no offset carries over from the record
        // before.
        for (int32_t i = 0; i < XG_UV_SCROLL_SLOTS; ++i) xgStateSetUvOffset(i, r->block.u[i], r->block.v[i]);
        g_CurrentTable = r->block.textureTable;
        g_CurrentIndex = r->block.textureIndex < 0 ? -1 : r->block.textureIndex;

        uint32_t special = 0;
        // Each filled slot among the first six raises its own bit from 26 up. Slots 0 and 3
        // together give 0x24000000.
        for (int32_t i = 0; i < 6; ++i) {
            if (r->slots[i] == nullptr) continue;
            const XgTextureNameRecord* name = xgTextureGetGLNamePtr(r->slots[i]);
            xggldSetSpecialTexture(i, name != nullptr ? name->words[0] : 0);
            special |= 1u << (26 + i);
        }
        xgSetDrawFlags(~0u, 0x03FFFFFFu, 0, special);
        // Checked after the special texture bits are set, so the env's skip mask can also act on
        // those.
        if (!(env != nullptr && (xgGetDrawFlags() & xgEnvGetSkipMask(env)) != 0)) {
            // Must be set before the path runs, because the kind filter test inside the paths
            // depends on it.
            xgSetObjectKindFilter(r->block.templateFlag != 0 ? 1 : 0);
            xgObjectRunDrawPath(xgObjectChooseDrawPath(r), r, entry->ModelView());
        }
        // Runs for skipped records too, so the special texture bits never reach the next record.
        xgSetDrawFlags(~0u, 0x03FFFFFFu, 0, 0);
    }
    // A keep mask of 0 replaces the whole word, giving the caller back exactly the flags saved on
    // entry.
    xgSetRenderFlags(0, kept);
    return 1;
}
