/*
 * Builds model and motion handles from NL data and carries a model from file to screen. A handle's
 * constructor finds and checks the chunks in its data copy, and the model object then points into
 * that copy or at a heap copy made from another model. To draw, a pose step first fills the node
 * matrices and palette of a pose work, then deform or morph steps use them or the model, and the
 * draw reads the palette. Draws add to one shared set of statistics. When the data copy moves, the
 * handles shift their pointers by the same distance.
 */
#include "graphics/xg_model.h"

#include <cstring>
#include <new>

#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_error.h"
#include "graphics/xg_flags.h"
#include "graphics/xg_morph.h"
#include "graphics/xg_pose_work.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xgld_material_motion.h"
#include "graphics/xg_texture.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"

namespace {

constexpr uint32_t kTagNLMO = XgNlTag("NLMO");
// Texture lists beyond this many entries are taken for corrupt counts.
constexpr int32_t kTexListMax = 0x10000;
constexpr uint32_t kWorkStackBytes = 0x4000;  // 256 matrices

// A framework heap that is current refuses a null block with a message.
void HeapFree(void* block) {
    if (block != nullptr) KoHeapFree(block, 0);
}

// A null block marks a stack that has not been made or could not be allocated.
struct WorkStack {
    void* block = nullptr;
    xggldMatrixStack stack{};
};
WorkStack g_WorkStacks[2];

XggldModelStats g_DrawStats{};

void MakeWorkStacks() {
    for (WorkStack& w : g_WorkStacks) {
        // Makes repeated calls harmless: existing stacks stay as they are, and one whose
        // allocation failed is tried again.
        if (w.block != nullptr) continue;
        w.block = KoHeapAlloc(kWorkStackBytes, 0);
        if (w.block != nullptr) xggldMatrixStackInit(&w.stack, static_cast<float*>(w.block), kWorkStackBytes / 64 - 1);
    }
}

// Draw flags with the current env's additions.
uint64_t DrawFlags() { return xgGetDrawFlags() | xgEnvDrawFlagAdditions(xgCurrentEnv); }

bool KindFilterSkips(const XgModelObject* object) { return !xgModelObjectPassesKindFilter(object); }

void ExtraStep(const XgModelObject* object, const float* extra, XgPoseWork* work) {
    if (extra == nullptr) return;
    float* palette = work->palette.Get();
    const uint32_t count = object->modelData->matrixCount;
    // Puts extra in front of each palette matrix. The product overwrites its own right operand, so
    // xggldMatMultiply has to allow that.
    for (uint32_t i = 0; i < count; ++i) xggldMatMultiply(palette + 16 * i, extra, palette + 16 * i);
}

// Just unwraps the holder. It does not test what sort of motion is inside, so callers must pass a
// node motion.
const XggldMotionData* NodeMotion(const XgMotionHolder* holder) {
    return holder != nullptr ? static_cast<const XggldMotionData*>(holder->motion) : nullptr;
}

// The tag of the chunk whose payload holds `payload` in an opened NL file.
uint32_t ChunkTagOf(const void* file, size_t size, const void* payload) {
    const uint8_t* bytes = static_cast<const uint8_t*>(file);
    const uint8_t* at = static_cast<const uint8_t*>(payload);
    // Rejects a file too short for a header and one chunk head, and a payload outside the file,
    // before anything is read.
    if (size < 24 || at < bytes || at >= bytes + size) return 0;
    auto word = [&](size_t offset) {
        uint32_t value;
        // Copied byte by byte because the offset comes from the file and need not be aligned.
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    const int32_t count = static_cast<int32_t>(word(8));
    size_t chunk = word(12);
    for (int32_t i = 0; i < count && chunk + 12 <= size; ++i) {
        // The stored size leaves out the tag and size words: a chunk at 32 with size 24 ends at
        // 64, where the next one starts.
        const size_t end = chunk + 8 + size_t{word(chunk + 4)};
        // An end past the file means a damaged size, and an end that does not advance could keep
        // the walk in place.
        if (end > size || end <= chunk) return 0;
        // A match has to lie at least 12 bytes into the chunk, so a pointer at the chunk's head
        // does not count.
        if (at >= bytes + chunk + 12 && at < bytes + end) return word(chunk);
        chunk = end;
    }
    return 0;
}

// Moves a pointer that lay inside the old block by the distance of the move.
template <class T>
void Follow(T** pointer, const void* oldAddress, void* newAddress, size_t size) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*pointer);
    const uint8_t* old = static_cast<const uint8_t*>(oldAddress);
    // Null pointers and those to separately allocated blocks stay as they are. With an old block
    // at 0x1000 of size 0x200 moved to 0x5000, 0x1040 becomes 0x5040.
    if (p == nullptr || p < old || p >= old + size) return;
    *pointer = reinterpret_cast<T*>(static_cast<uint8_t*>(newAddress) + (p - old));
}

// After the manager moved a data copy (the new one is in place).
size_t RebaseCopy(void* oldAddress, void* newAddress) {
    // The size is read from the new block, which already holds the data. On 0 nothing is rebased,
    // and callers must leave their own pointers alone too.
    const size_t size = xgFindNlChunkSize(newAddress, XG_DATA_SIZE_UNKNOWN);
    if (size != 0) xgNlRebase(newAddress, size, oldAddress);
    return size;
}

}  // namespace

// --- Model objects ------------------------------------------------------------------

int32_t xgModelObjectInit(XgModelObject* object) {
    // xgModelObjectRelease decides what to free from these pointers and flags, so they need values
    // before any setup, even one that later fails.
    object->modelData = nullptr;
    object->texListChunk = nullptr;
    object->texList = nullptr;
    xggldModelStatsReset(&object->stats);
    object->texListBlock = nullptr;
    object->ownsMaterialCopy = 0;
    object->ownsDeepCopy = 0;
    object->morphTargets = nullptr;
    object->sourceModel = nullptr;
    object->nodeWordRange[0] = 0;
    object->nodeWordRange[1] = object->nodeWordRange[2] = object->nodeWordRange[3] = -1;
    MakeWorkStacks();
    return 0;
}

// Leaves the object pointing into the file, so the file must stay in place for as long as the
// object is used, or its pointers must be moved along. The result is 1 even when no usable model
// was found; modelData tells.
int32_t xgModelObjectSetup(XgModelObject* object, void* file, size_t size, int32_t createBuffers) {
    void* model = nullptr;
    void* texList = nullptr;
    xgNlFindObject(&model, &texList, file, size);
    object->texListChunk = texList;
    if (model != nullptr) {
        const size_t modelSize = xggldNlPayloadSize(file, size, model);
        // A model that fails the check is dropped here, and the null pointer makes the later steps
        // skip it: no shaders, no buffers, zero statistics.
        if (xggldCheckModelData(static_cast<XggldModel*>(model), modelSize) != XGGLD_CHECK_OK) model = nullptr;
    }
    object->modelData = static_cast<XggldModel*>(model);
    xgNlFindMtChunk(&object->morphTargets, file, size);

    if (object->modelData != nullptr) xgRegisterModelShaders(object->modelData);
    // Without model data there is no flag word to test: no buffers.
    if (createBuffers != 0 && object->modelData != nullptr && !(object->modelData->flags & XGGLD_MODEL_CLIENT_MEMORY)) {
        xggldModelCreateBuffers(object->modelData, 0);
    }

    object->texList = nullptr;
    // The count needs four bytes of payload before it can be read.
    if (texList != nullptr && xggldNlPayloadSize(file, size, texList) >= 4) {
        int32_t count;
        std::memcpy(&count, texList, 4);
        // Counts from 0 to 65536 pass. The limit keeps a damaged count from driving a huge
        // allocation.
        if (count < 0 || count > kTexListMax) {
            KoPrintWarning("xgModelObjectSetup: texture list count %d refused.", count);
        } else {
            object->texListBlock = xgModelObjectAllocTexList(count);
            // A block that could not be had leaves the model without a list.
            if (object->texListBlock != nullptr) xggldTexListInit(&object->texList, count, object->texListBlock);
        }
    }

    xggldModelStatsReset(&object->stats);
    if (object->modelData != nullptr) xggldModelCountStats(&object->stats, nullptr, object->modelData, 0, nullptr, 0);
    return 1;
}

// Records the source as well as the copy, because material motion later reads the original values
// from it; the source must therefore outlive this object. If the allocation fails, modelData is
// null and the source stays recorded, a state that xgModelObjectRelease can handle.
XggldModel* xgModelObjectSetMaterialCopy(XgModelObject* object, XggldModel* source, XggldTexList* texList) {
    (void)texList;
    object->ownsMaterialCopy = 1;
    object->modelData = nullptr;
    object->sourceModel = source;
    if (source == nullptr) return nullptr;
    // Every material is copied: any material motion may animate the copy.
    const uint32_t size = xggldModelCopySize(source, nullptr);
    void* copy = KoHeapAlloc(size, 0);
    if (copy != nullptr) xggldModelCopy(copy, source, nullptr);
    object->modelData = static_cast<XggldModel*>(copy);
    return object->modelData;
}

// The source is read at once, so it must not be null. Ownership is marked even when the allocation
// fails, which does no harm since freeing accepts null.
XggldModel* xgModelObjectSetDeepCopy(XgModelObject* object, const XggldModel* source) {
    const uint32_t size = xggldModelDeepCopySize(source);
    void* copy = KoHeapAlloc(size, 0);
    if (copy != nullptr) xggldModelDeepCopy(copy, source, 0);
    object->ownsDeepCopy = 1;
    object->modelData = static_cast<XggldModel*>(copy);
    return object->modelData;
}

void xgModelObjectRelease(XgModelObject* object) {
    // A recorded source means modelData is a heap copy made for material motion. Clearing the
    // pointer right after the free keeps the deep-copy step below from freeing it again.
    if (object->sourceModel != nullptr) {
        HeapFree(object->modelData);
        object->modelData = nullptr;
        object->sourceModel = nullptr;
        object->ownsMaterialCopy = 0;
    } else if (object->modelData != nullptr && (object->modelData->flags & XGGLD_MODEL_BUFFERS_CREATED)) {
        // Must come before a deep copy is freed, because the release still reads the model data.
        xggldModelReleaseBuffers(object->modelData);
    }
    if (object->ownsDeepCopy) {
        HeapFree(object->modelData);
        object->ownsDeepCopy = 0;
    }
    // Model data inside a file belongs to the file's owner, so it is forgotten here and not freed.
    object->modelData = nullptr;
    object->texListChunk = nullptr;
    object->texList = nullptr;
    HeapFree(object->texListBlock);
    object->texListBlock = nullptr;
    object->nodeWordRange[1] = object->nodeWordRange[2] = object->nodeWordRange[3] = -1;
}

// The caller must keep count within range, as xgModelObjectSetup does, and free the block later.
void* xgModelObjectAllocTexList(int32_t count) { return KoHeapAlloc(xggldTexListSize(count), 0); }

void xgFreeWorkBuffers() {
    for (WorkStack& w : g_WorkStacks) {
        HeapFree(w.block);
        // Null marks the stack as missing, so the next xgGetWorkMatrixStack or object init
        // allocates it anew.
        w.block = nullptr;
        w.stack = xggldMatrixStack{};
    }
}

xggldMatrixStack* xgGetWorkMatrixStack() {
    // Retries a missing stack, for instance after xgFreeWorkBuffers; a null result means the
    // memory could not be had.
    MakeWorkStacks();
    return g_WorkStacks[0].block != nullptr ? &g_WorkStacks[0].stack : nullptr;
}

// --- Pose steps -----------------------------------------------------------------------

void xgModelObjectCalcRestPose(XgModelObject* object, const float* extra, const float* base, XgPoseWork* work) {
    // A skipped object leaves the pose work as it was, so its matrices may still be those of an
    // earlier pose.
    if (object->modelData == nullptr || KindFilterSkips(object)) return;
    // base goes in at this step and the next one gets null in its place, so that it is applied
    // once. extra comes last, on the finished palette.
    xggldModelCalcRestMatrices(work->nodeMatrices.Get(), object->modelData, base);
    xggldModelCalcWorldMatrices(work->palette.Get(), object->modelData, work->nodeMatrices.Get(), nullptr);
    ExtraStep(object, extra, work);
}

// Rebuilds the palette from node matrices already in the pose work, so one of the other pose
// steps, or the caller, must have filled them. That is why base is passed to the world step here.
void xgModelObjectCalcWorld(XgModelObject* object, const float* extra, const float* base, XgPoseWork* work) {
    if (object->modelData == nullptr || KindFilterSkips(object)) return;
    xggldModelCalcWorldMatrices(work->palette.Get(), object->modelData, work->nodeMatrices.Get(), base);
    ExtraStep(object, extra, work);
}

void xgModelObjectCalcMotionPose(XgModelObject* object, const float* extra, const float* base,
                                 const XgMotionHolder* motion, float frame, XgPoseWork* work) {
    const XggldMotionData* data = NodeMotion(motion);
    // Without a motion nothing is written; there is no fall back to the rest pose.
    if (object->modelData == nullptr || data == nullptr || KindFilterSkips(object)) return;
    xggldModelCalcMotionMatrices(work->nodeMatrices.Get(), object->modelData, data, frame, base);
    xggldModelCalcWorldMatrices(work->palette.Get(), object->modelData, work->nodeMatrices.Get(), nullptr);
    ExtraStep(object, extra, work);
}

void xgModelObjectCalcBlendPose(XgModelObject* object, const float* extra, const float* base,
                                const XgMotionHolder* motionA, float frameA, const XgMotionHolder* motionB,
                                float frameB, float t, XgPoseWork* work) {
    const XggldMotionData* a = NodeMotion(motionA);
    const XggldMotionData* b = NodeMotion(motionB);
    if (object->modelData == nullptr || a == nullptr || b == nullptr || KindFilterSkips(object)) return;
    const uint32_t n = object->modelData->nodeCount;
    // One block holds three arrays of n entries: pose A, pose B and the blend, starting at 0, n
    // and 2n. The extra 16 bytes keep the request above zero for a model without nodes.
    XggldPoseEntry* poses = static_cast<XggldPoseEntry*>(KoHeapAlloc(3 * n * sizeof(XggldPoseEntry) + 16, 0));
    if (poses == nullptr) {
        // On this path the node matrices and palette keep their former contents.
        xgReportError(3, 119);
        return;
    }
    // Nodes a motion does not animate keep their rest pose.
    xggldModelInitPose(poses, object->modelData);
    xggldModelInitPose(poses + n, object->modelData);
    xggldMotionEvalPose(poses, object->modelData, a, frameA);
    xggldMotionEvalPose(poses + n, object->modelData, b, frameB);
    // Both poses must be complete by now, since the blend runs over all n nodes, animated or not.
    xggldPoseBlend(poses + 2 * n, poses, poses + n, n, t);
    xggldModelCalcNodeMatrices(work->nodeMatrices.Get(), object->modelData, poses + 2 * n, base);
    xggldModelCalcWorldMatrices(work->palette.Get(), object->modelData, work->nodeMatrices.Get(), nullptr);
    ExtraStep(object, extra, work);
    // The poses are scratch data; the result lives in the node matrices and palette.
    KoHeapFree(poses, 0);
}

// --- Morph and deform, draw ------------------------------------------------------------

void xgModelObjectUpdateDeform(XgModelObject* object, XgPoseWork* work, XggldDeformBuffer* deformBuffer) {
    (void)object;
    // Bit 1 of the high flag word turns deformation off; DrawData tests the same bit and then
    // draws without the buffer. Otherwise the palette must be ready, as the update reads it.
    if (deformBuffer == nullptr || (xgGetDrawFlags() >> 32) & 0x2) return;
    xggldDeformBufferUpdate(deformBuffer, work->palette.Get());
}

namespace {

// The draw of xgModelObjectDraw for any model data (the object's, or a
// morph's work copy).
void DrawData(XggldModel* model, XgPoseWork* work, XggldDeformBuffer* deformBuffer) {
    if (model == nullptr) return;
    const uint64_t f = DrawFlags();
    const uint32_t k = xgGetRenderFlags();
    // The 64 flag bits travel to the back end as two words, low half first.
    const uint32_t flagsA = static_cast<uint32_t>(f), flagsB = static_cast<uint32_t>(f >> 32);
    const uint32_t* words = work->nodeWords.Get();
    if (deformBuffer == nullptr || (flagsB & 0x2)) {
        xggldDrawModelForward(model, work->palette.Get(), words, k, flagsA, flagsB);
    } else {
        // With a deform buffer the model is drawn in two passes, each with one render bit taken
        // out: k = 0x307 gives 0x107 for the first and 0x207 for the second.
        xggldDrawModelForward(model, work->palette.Get(), words, k & ~0x200u, flagsA, flagsB);
        xggldDrawDeformed(deformBuffer, nullptr, words, k & ~0x100u, flagsA, flagsB);
    }
    // Counted once with the full k, even when two passes were made.
    xgCountModelDraw(model, words, k, 1);
}

}  // namespace

void xgModelObjectDraw(XgModelObject* object, XgPoseWork* work, XggldDeformBuffer* deformBuffer) {
    DrawData(object->modelData, work, deformBuffer);
}

// A pose takes precedence over the matrix, which is used when there is no palette; with neither,
// the model is drawn at the identity.
void xgDrawModelData(XgModelObject* object, XgPoseWork* pose, const float* matrix) {
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (object == nullptr || object->modelData == nullptr) return;
    // The env's additions as every other model draw adds them: the option
    // as a plain number would land on word A's bit 0, which draws nothing.
    const uint64_t f = DrawFlags();
    const uint32_t k = xgGetRenderFlags();
    const uint32_t flagsA = static_cast<uint32_t>(f), flagsB = static_cast<uint32_t>(f >> 32);
    const uint32_t* words = pose != nullptr ? pose->nodeWords.Get() : nullptr;
    const float* palette = pose != nullptr ? pose->palette.Get() : nullptr;
    if (palette != nullptr) {
        // The pose's node matrices (the rest pose under the matrix) place
        // each node-bound part; one matrix for the whole model would draw
        // every part at the model's origin.
        xggldDrawModelForward(object->modelData, palette, words, k, flagsA, flagsB);
    } else {
        xggldDrawModelAt(object->modelData, matrix != nullptr ? matrix : kIdentity, words, k, flagsA, flagsB);
    }
    xgCountModelDraw(object->modelData, words, k, 1);
}

// Writes the morphed result into the morph's work copy and leaves the object's own model data as
// the base, so repeated calls do not build up. Nothing is drawn until xgModelObjectDrawMorph.
void xgModelObjectApplyMorph(XgModelObject* object, XgMorph* morph) {
    if (morph == nullptr || morph->fields.workCopy == nullptr || morph->fields.targetData == nullptr) return;
    xggldMorphApply(morph->fields.workCopy, object->modelData, *morph->fields.targetData, morph->fields.weights,
                    XGGLD_MORPH_MASK_ALL);
}

void xgModelObjectApplyMorphMotion(XgModelObject* object, XgMorphMotion* morph, float frame) {
    if (morph == nullptr || morph->fields.workCopy == nullptr || morph->fields.targetData == nullptr) return;
    // The weights for this frame must be evaluated before they are applied; they stay in the
    // morph, replacing those of the previous frame.
    xggldMorphMotionEvalWeights(morph->fields.weights, *morph->fields.targetData, morph->fields.motionData, frame);
    xggldMorphApply(morph->fields.workCopy, object->modelData, *morph->fields.targetData, morph->fields.weights,
                    XGGLD_MORPH_MASK_ALL);
}

// Draws the work copy instead of the object's data, so a morph has to be applied first for the
// current weights to show.
void xgModelObjectDrawMorph(XgModelObject*, XgMorph* morph, XgPoseWork* work, XggldDeformBuffer* deformBuffer) {
    if (morph != nullptr) DrawData(morph->fields.workCopy, work, deformBuffer);
}

void xgModelObjectDrawMorph(XgModelObject*, XgMorphMotion* morph, XgPoseWork* work, XggldDeformBuffer* deformBuffer) {
    if (morph != nullptr) DrawData(morph->fields.workCopy, work, deformBuffer);
}

void xgModelObjectDrawInstancesAt(XgModelObject* object, const float* base, const float* matrices, int32_t count) {
    // The count test also protects the size below: a negative count turned into size_t would
    // become enormous.
    if (object->modelData == nullptr || matrices == nullptr || count < 1) return;
    // Each entry is 16 floats, or 64 bytes. If the block cannot be had, nothing is drawn or
    // counted.
    float* entries = static_cast<float*>(KoHeapAllocAlign(size_t(count) * 64, 16, 0));
    if (entries == nullptr) return;
    for (int32_t i = 0; i < count; ++i) xggldMatMultiply(entries + 16 * i, base, matrices + 16 * i);
    const uint64_t f = DrawFlags();
    const uint32_t k = xgGetRenderFlags();
    xggldDrawModelInstancesAt(object->modelData, entries, nullptr, k, static_cast<uint32_t>(f),
                              static_cast<uint32_t>(f >> 32), count);
    KoHeapFree(entries, 0);
    // The model is counted once per instance, so 5 instances add its figures five times.
    xgCountModelDraw(object->modelData, nullptr, k, count);
}

// Takes one ready palette per instance, so unlike xgModelObjectDrawInstancesAt it needs no scratch
// block and applies no base matrix.
void xgModelObjectDrawInstances(XgModelObject* object, const float* const* palettes, int32_t count) {
    if (object->modelData == nullptr || palettes == nullptr || count < 1) return;
    const uint64_t f = DrawFlags();
    const uint32_t k = xgGetRenderFlags();
    xggldDrawModelInstances(object->modelData, palettes, nullptr, k, static_cast<uint32_t>(f),
                            static_cast<uint32_t>(f >> 32), count);
    xgCountModelDraw(object->modelData, nullptr, k, count);
}

// --- Queries -------------------------------------------------------------------------------

void xgModelObjectGetNodeMatrix(XgModelObject* object, float* out, int32_t node) {
    // Negative numbers are ruled out before the unsigned comparison. On a bad node out is not
    // written, so the caller should give it a value beforehand.
    if (object->modelData == nullptr || node < 0 || uint32_t(node) >= object->modelData->nodeCount) return;
    xggldModelGetNodeMatrix(out, object->modelData, uint32_t(node), nullptr);
}

void xgModelObjectGetNodeMatrixAnimated(XgModelObject* object, float* out, int32_t node, const XgMotionHolder* motion,
                                        float frame) {
    const XggldMotionData* data = NodeMotion(motion);
    // The same node test as for the rest pose, plus a motion; out stays untouched when either is
    // missing.
    if (object->modelData == nullptr || data == nullptr || node < 0 || uint32_t(node) >= object->modelData->nodeCount)
        return;
    xggldModelGetNodeMatrixAnimated(out, object->modelData, uint32_t(node), data, frame, nullptr);
}

int32_t xgModelObjectApplyMaterialMotion(XgModelObject* object, const XgMotionHolder* motion, float frame) {
    // Needs a material copy with its source still known, since the motion is applied to the copy
    // and reads the source.
    if (!object->ownsMaterialCopy || object->modelData == nullptr || object->sourceModel == nullptr) return 0;
    // Only motions checked as material motions reach the copy.
    if (motion != nullptr && motion->motion != nullptr) {
        xggldModelApplyMaterialMotion(object->modelData, object->sourceModel,
                                      static_cast<const XggldMotionData*>(motion->motion), frame);
    }
    // 1 says that the object can take material motion, not that anything changed: a null motion
    // also gets here.
    return 1;
}

int32_t xgModelObjectGetIndexCount(const XgModelObject* object) {
    if (object->modelData == nullptr) return 0;
    // Counts the model afresh into a local record, so the object's stored statistics are neither
    // used nor altered.
    XggldModelStats stats;
    xggldModelStatsReset(&stats);
    xggldModelCountStats(&stats, nullptr, object->modelData, 0, nullptr, 0);
    return static_cast<int32_t>(stats.indices);
}

int32_t xgModelObjectPassesKindFilter(const XgModelObject* object) {
    // With the bypass on or no filter set, the kinds do not matter.
    if (xgGetKindFilterBypass() != 0 || xgGetObjectKindFilter() == 0) return 1;
    if (object->modelData == nullptr) return 1;
    const uint32_t kinds = object->modelData->flags & XGGLD_MODEL_KIND_MASK;
    // Each kind bit of the model must also be set in the render flags. Kinds 3 against flags 1
    // leave 2, so the model is skipped; a model without kind bits passes.
    return (kinds & ~xgGetRenderFlags()) == 0 ? 1 : 0;
}

// --- Draw statistics -------------------------------------------------------------------------

void xgResetDrawStats() { xggldModelStatsReset(&g_DrawStats); }

// A null out is allowed and comes straight back.
XggldModelStats* xgGetDrawStats(XggldModelStats* out) {
    if (out != nullptr) *out = g_DrawStats;
    return out;
}

uint32_t xgGetDrawStatsIndices() { return g_DrawStats.indices; }

void xgAddDrawStats(const XggldModelStats* s) {
    if (s == nullptr) return;
    g_DrawStats.models += s->models;
    g_DrawStats.meshSets += s->meshSets;
    g_DrawStats.nodes += s->nodes;
    g_DrawStats.matrices += s->matrices;
    g_DrawStats.indices += s->indices;
    g_DrawStats.primitives += s->primitives;
    g_DrawStats.meshes += s->meshes;
    g_DrawStats.materials += s->materials;
    g_DrawStats.textures += s->textures;
}

void xgCountModelDraw(const XggldModel* model, const uint32_t* nodeStates, uint32_t mask, int32_t n) {
    if (model == nullptr) return;
    XggldModelStats draw;
    xggldModelStatsReset(&draw);
    // The second record receives the counts here, together with node states and mask;
    // xgModelObjectSetup fills the first for the whole model.
    xggldModelCountStats(nullptr, &draw, model, 0, nodeStates, mask);
    // The model is walked once and its figures are added n times; n of 0 or less adds nothing.
    for (int32_t i = 0; i < n; ++i) xgAddDrawStats(&draw);
}

// --- Model handles -------------------------------------------------------------------------------

XgModelObject* XgModel::MakeObject() {
    // Allocation failure gives null instead of an exception, and the constructors then finish as
    // handles without an object.
    XgModelObject* object = new (std::nothrow) XgModelObject;
    if (object != nullptr) xgModelObjectInit(object);
    return object;
}

// Keeps the node count in the handle, 0 without model data. It runs after the object is filled,
// because the handle is marked ready at its end.
void XgModel::Finish() {
    m_NodeCount = m_Object != nullptr && m_Object->modelData != nullptr ? int32_t(m_Object->modelData->nodeCount) : 0;
    SetStateWord(3);
    SetReleaseDelay(1);
    SetReady();
}

XgModel::XgModel(const void* data, int32_t option, size_t size) : XgHandle(data, size) {
    SetTag("HMDL");
    if (IsConstructFailed()) return;
    m_Object = MakeObject();
    if (m_Object != nullptr) {
        // Set before the setup so that the destructor releases the object whatever the setup
        // managed to find.
        m_Owns = 1;
        void* copy = GetData();
        // Works on the handle's own copy of the data and takes the size from the chunks in it, not
        // from the size argument. option decides whether buffers are created.
        if (copy != nullptr) xgModelObjectSetup(m_Object, copy, xgFindNlChunkSize(copy, XG_DATA_SIZE_UNKNOWN), option);
    }
    Finish();
}

// Makes a handle whose materials can be animated without touching model a. The object keeps a
// pointer to a's model data, so a must live at least as long as this handle.
XgModel::XgModel(XgModel* a, XgTexture* t) : XgHandle(nullptr) {
    SetTag("HMDL");
    if (IsConstructFailed()) return;
    m_Object = MakeObject();
    if (m_Object != nullptr) {
        m_Owns = 1;
        // The texture handle's list has the back end's texture-list layout.
        XggldTexList* list = t != nullptr ? reinterpret_cast<XggldTexList*>(t->list) : nullptr;
        xgModelObjectSetMaterialCopy(m_Object, a != nullptr ? a->GetModelData() : nullptr, list);
    }
    Finish();
}

XgModel::XgModel(XgModel* s) : XgHandle(nullptr) {
    SetTag("HMDL");
    if (IsConstructFailed()) return;
    // Returns before Finish, so such a handle has no object and is not marked ready here.
    if (s == nullptr || !s->m_Owns || s->GetModelData() == nullptr) return;  // an empty handle
    m_Object = MakeObject();
    if (m_Object != nullptr) {
        m_Owns = 1;
        // The copy stands on its own; no pointer to s is kept for later use.
        xgModelObjectSetDeepCopy(m_Object, s->GetModelData());
    }
    Finish();
}

XgModel::~XgModel() {
    if (m_Owns) {
        m_Owns = 0;
        // Must come before the delete, because the blocks to free are known through the object.
        xgModelObjectRelease(m_Object);
        delete m_Object;
        m_Object = nullptr;
    }
}

void XgModel::AfterMove(void* oldAddress, void* newAddress) {
    // Offsets inside the moved data are put right first, then the object's pointers into it. A
    // size of 0 means no NL data was recognised, and nothing is followed.
    const size_t size = RebaseCopy(oldAddress, newAddress);
    if (m_Object == nullptr || size == 0) return;
    // For a material or deep copy, modelData is a separate heap block outside the moved range and
    // stays as it is.
    Follow(&m_Object->modelData, oldAddress, newAddress, size);
    Follow(&m_Object->texListChunk, oldAddress, newAddress, size);
    Follow(&m_Object->morphTargets, oldAddress, newAddress, size);
}

float xgModelGetHeaderFloat(XgModel* model) {
    const XggldModel* data = model->GetModelData();
    // Reads the fourth float of the model's bound; a handle without model data gives 0.
    return data != nullptr ? data->bound[3] : 0.0f;
}

int32_t xgModelGetIndexCount(XgModel* model) {
    return model->GetModelObject() != nullptr ? xgModelObjectGetIndexCount(model->GetModelObject()) : 0;
}

int32_t xgModelApplyMaterialMotion(XgModel* model, XgMotion* motion, float frame) {
    if (model->GetModelObject() == nullptr) return 0;
    // A motion that is not a material motion is passed on as null, so the copy stays unchanged
    // while the result still tells whether the model has one.
    const XgMotionHolder* holder = motion != nullptr && motion->IsMaterialMotion() ? motion->GetHolder() : nullptr;
    return xgModelObjectApplyMaterialMotion(model->GetModelObject(), holder, frame);
}

int32_t xgModelGetAnimatedNodeMatrix(XgMotion* motion, float* out, XgModel* model, float frame, int32_t node) {
    const XggldModel* data = model->GetModelData();
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    // Without motion (or model) the back end writes nothing.
    if (data == nullptr || m == nullptr || node < 0 || uint32_t(node) >= data->nodeCount) return 1;
    xggldModelGetNodeMatrixAnimated(out, data, uint32_t(node), m, frame, nullptr);
    return 1;
}

// --- Motion handles ---------------------------------------------------------------------------------

void XgMotion::MakeHolder(void* payload) {
    // A holder is made for a null payload too. m_HasMotion therefore means that there is a holder
    // to delete, not that a motion was found.
    m_Holder = new (std::nothrow) XgMotionHolder;
    if (m_Holder == nullptr) return;
    xgMotionHolderSet(m_Holder, payload);
    m_HasMotion = 1;
    SetStateWord(3);
    SetReleaseDelay(0);
    // Reached with a holder in place; when its allocation fails the handle is not marked ready
    // here.
    SetReady();
}

XgMotion::XgMotion(const void* data, size_t size) : XgHandle(data, size) {
    SetTag("HMOT");
    if (IsConstructFailed()) return;
    void* copy = GetData();
    void* payload = nullptr;
    if (copy != nullptr) {
        const size_t copySize = xgFindNlChunkSize(copy, XG_DATA_SIZE_UNKNOWN);
        xgNlFindMotion(&payload, copy, copySize);
        // Node motions are checked once here; the back end trusts them.
        if (payload != nullptr && ChunkTagOf(copy, copySize, payload) == XgNlTag("NLMA")) {
            // Material motions are checked against their chunk the same way.
            if (xggldCheckMaterialMotion(static_cast<XggldMotionData*>(payload),
                                         xggldNlPayloadSize(copy, copySize, payload)) == 0) {
                // The mark is set after the check succeeds, and xgModelApplyMaterialMotion relies
                // on it before handing the motion on.
                m_IsMaterial = 1;
            } else {
                // A refused payload is dropped, but the handle is still finished with an empty
                // holder, so users see a motion without data.
                payload = nullptr;
            }
        } else if (payload != nullptr && ChunkTagOf(copy, copySize, payload) == kTagNLMO) {
            if (xggldCheckMotionData(static_cast<XggldMotionData*>(payload),
                                     xggldNlPayloadSize(copy, copySize, payload), nullptr) == XGGLD_CHECK_OK) {
                // xgMotionGetNodeData returns the payload of marked motions alone, which keeps
                // material motions out of the node pose code.
                m_IsNode = 1;
            } else {
                payload = nullptr;
            }
        }
    }
    MakeHolder(payload);
}

XgMotion::XgMotion(void* payload, XgMotionFromPayload) : XgHandle(nullptr) {
    SetTag("HMOT");
    if (IsConstructFailed()) return;
    // Any payload that is not null is marked as a node motion without a check here, so the caller
    // must pass one that has already been checked.
    m_IsNode = payload != nullptr ? 1 : 0;
    MakeHolder(payload);
}

XgMotion::~XgMotion() {
    if (m_HasMotion) {
        delete m_Holder;
        m_Holder = nullptr;
        m_HasMotion = 0;
    }
}

void XgMotion::AfterMove(void* oldAddress, void* newAddress) {
    const size_t size = RebaseCopy(oldAddress, newAddress);
    // The holder itself is a separate allocation and does not move; just its pointer into the data
    // copy is shifted.
    if (m_Holder != nullptr && size != 0) Follow(&m_Holder->motion, oldAddress, newAddress, size);
}

float xgMotionGetStartFrame(XgMotion* motion) {
    const void* p = motion->GetPayload();
    if (p == nullptr) return 0.0f;
    float f;
    // The start frame is the float at byte 4 of the payload and the end frame the one at byte 8;
    // memcpy reads them without an alignment demand.
    std::memcpy(&f, static_cast<const uint8_t*>(p) + 4, 4);
    return f;
}

float xgMotionGetEndFrame(XgMotion* motion) {
    const void* p = motion->GetPayload();
    if (p == nullptr) return 0.0f;
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(p) + 8, 4);
    return f;
}

int32_t xgMotionUnsupported(XgMotion* motion) {
    // Reports the error for a motion that has a holder; the result is 0 in either case.
    if (motion->GetHolder() != nullptr) xgReportError(3, 119);
    return 0;
}

// Folds a null handle, a motion of another sort and an empty payload into one null result, so
// callers need a single test.
const XggldMotionData* xgMotionGetNodeData(const XgMotion* motion) {
    if (motion == nullptr || !motion->IsNodeMotion()) return nullptr;
    return static_cast<const XggldMotionData*>(motion->GetPayload());
}
