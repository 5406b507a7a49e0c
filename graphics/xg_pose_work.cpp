/*
 * Sets up caller-owned pose and matrix memory for a model, fills poses from the model or its
 * motions, and turns poses into node matrices on the CPU. A caller asks for a size, lays the block
 * out, fills a pose and then has matrices built from it; the functions that go from motions
 * straight to matrices keep the pose in temporary heap memory instead. Matrix building runs
 * through BuildMatrices, except in xgPoseCalcMatricesBlended. The int32_t results are 1 even when
 * a step was skipped, so they do not tell success. The node callback is the one piece of state
 * shared between calls.
 */
#include "graphics/xg_pose_work.h"

#include <cstring>

#include "framework/ko_heap.h"
#include "graphics/xg_error.h"
#include "graphics/xg_model.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"

namespace {

// Shared by all models. Once set it can be replaced but not cleared, because the setter ignores
// null.
XgNodeCallback g_NodeCallback = nullptr;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Folds a null model and a model without data into one null, so callers need a single test.
const XggldModel* DataOf(XgModel* model) { return model != nullptr ? model->GetModelData() : nullptr; }

// Temporary poses from the framework heap; null when they cannot be had.
XggldPoseEntry* TempPoses(const XggldModel* data, uint32_t count) {
    // The poses lie back to back, so pose k starts at entry k * nodeCount. Two poses of 30 nodes
    // take 2 * 30 * 48 + 16 = 2896 bytes; the extra 16 keep the request above zero for a model
    // without nodes. The caller frees the block with KoHeapFree.
    return static_cast<XggldPoseEntry*>(KoHeapAlloc(size_t(count) * data->nodeCount * sizeof(XggldPoseEntry) + 16, 0));
}

// The node-index-order build shared by every node-matrix operation.
void BuildMatrices(float* m, const XggldModel* data, const XggldPoseEntry* pose, const float* rootBase,
                   const XgNodeInfo* info) {
    const XggldNode* nodes = data->nodes.Get();
    // One pass is enough because a parent has a lower index than its children, so its matrix is
    // finished when a child copies it.
    for (uint32_t i = 0; i < data->nodeCount; ++i) {
        const uint32_t flags = nodes[i].flags;
        float* mi = m + 16 * i;
        // A negative parent index marks a root, which hangs under rootBase.
        const float* parent = nodes[i].parent >= 0 ? m + 16 * nodes[i].parent : rootBase;
        if (flags & XGGLD_NODE_CHAIN2_ROOT) {
            const int b = nodes[i].child;
            const int c = b >= 0 ? nodes[b].child : -1;
            // A chain without its child or grandchild is not solved, and the root's matrix keeps
            // its old contents.
            if (c < 0) continue;
            xggldMatCopy(mi, parent);
            // The solver receives the matrices of root, child and grandchild together; the skip
            // further down keeps the loop from overwriting the last two.
            xggldNodeSolveChain2(mi, m + 16 * b, m + 16 * c, data, pose, kIdentity, i);
            // Chain roots leave the loop body here and so do not reach the callback below.
            continue;
        }
        if (flags & XGGLD_NODE_CHAIN1_ROOT) {
            const int b = nodes[i].child;
            if (b < 0) continue;
            xggldMatCopy(mi, parent);
            xggldNodeSolveChain1(mi, m + 16 * b, data, pose, kIdentity, i);
            continue;
        }
        if (flags & (XGGLD_NODE_CHAIN_END | XGGLD_NODE_CHAIN2_MIDDLE)) continue;
        xggldMatCopy(mi, parent);
        xggldPoseApplyNode(mi, &nodes[i], &pose[i], rootBase);
        // The callback gets the matrix in place and before any child is built, so a change it
        // makes carries down to the node's descendants.
        if (info != nullptr && (info[i].flags & (XG_NODE_INFO_CALLBACK | XG_NODE_INFO_CALLBACK2)) &&
            g_NodeCallback != nullptr) {
            g_NodeCallback(static_cast<int32_t>(i), mi, info[i].record.Get());
        }
    }
}

}  // namespace

int32_t xgSetNodeCallback(XgNodeCallback callback) {
    if (callback != nullptr) g_NodeCallback = callback;
    return 1;
}

XgNodeCallback xgGetNodeCallback() { return g_NodeCallback; }

// Sizes beyond this are refused (0): the formulas would wrap in 32 bits.
constexpr uint64_t kSizeMax = 0x7FFFFFF0;

uint32_t xgPoseBufferSizeOf(const XggldModel* data) {
    if (data == nullptr) return 0;
    // A 16-byte header plus 48 + 2 bytes a node, with 15 added for rounding up. Three nodes: 150 +
    // 31 = 181, cut to 176, which covers the 166 bytes used.
    const uint64_t size = (uint64_t{data->nodeCount} * 50 + 31) & ~uint64_t{15};
    return size <= kSizeMax ? static_cast<uint32_t>(size) : 0;
}

uint32_t xgPoseWorkSizeOf(const XggldModel* data) {
    if (data == nullptr) return 0;
    // A 24-byte header, 64 + 2 + 4 bytes a node and 64 a palette matrix, plus 15 for rounding.
    // Three nodes and two matrices: 210 + 128 + 39 = 377, cut to 368.
    const uint64_t size = (uint64_t{data->nodeCount} * 70 + uint64_t{data->matrixCount} * 64 + 39) & ~uint64_t{15};
    return size <= kSizeMax ? static_cast<uint32_t>(size) : 0;
}

uint32_t xgModelGetPoseBufferSize(XgModel* model) { return xgPoseBufferSizeOf(DataOf(model)); }
uint32_t xgModelGetPoseWorkSize(XgModel* model) { return xgPoseWorkSizeOf(DataOf(model)); }

// Writes the header and leaves the pose entries unset, so a pose must be filled in before it is
// read. The data must not be null, and the block must have at least the size xgPoseBufferSizeOf
// gives.
void xgPoseBufferLayout(XgPoseBuffer* buffer, const XggldModel* data) {
    uint8_t* at = reinterpret_cast<uint8_t*>(buffer) + sizeof(XgPoseBuffer);
    buffer->nodeCount = static_cast<int32_t>(data->nodeCount);
    buffer->pose.Set(reinterpret_cast<XggldPoseEntry*>(at));
    buffer->channels.Set(at + sizeof(XggldPoseEntry) * data->nodeCount);
    buffer->spare = 0;
}

// With three nodes and two palette matrices the parts start at bytes 24, 216, 344 and 352, the
// last one after two bytes of padding, and end at 364.
void xgPoseWorkLayout(XgPoseWork* work, const XggldModel* data) {
    uint8_t* at = reinterpret_cast<uint8_t*>(work) + sizeof(XgPoseWork);
    work->nodeCount = static_cast<int32_t>(data->nodeCount);
    work->paletteCount = static_cast<int32_t>(data->matrixCount);
    work->nodeMatrices.Set(reinterpret_cast<float*>(at));
    at += 64 * size_t(data->nodeCount);
    work->palette.Set(reinterpret_cast<float*>(at));
    at += 64 * size_t(data->matrixCount);
    work->nodeFlags.Set(reinterpret_cast<uint16_t*>(at));
    // Cleared flags mean no node starts hidden. The matrices and node words are not cleared.
    std::memset(at, 0, 2 * size_t(data->nodeCount));
    at += 2 * size_t(data->nodeCount);
    // The node words are 32-bit: after an odd count of 16-bit flags they
    // start 2 bytes on, which the size's rounding always leaves room for.
    at += (2 * size_t(data->nodeCount)) & 2;
    work->nodeWords.Set(reinterpret_cast<uint32_t*>(at));
}

// Without model data the header stays unwritten, and the pose functions must not be given such a
// buffer with another model, since they follow its pointers.
void xgModelInitPoseWork(XgPoseBuffer* buffer, XgModel* model) {
    if (DataOf(model) != nullptr) xgPoseBufferLayout(buffer, DataOf(model));
}

void xgModelInitMatrixWork(XgPoseWork* work, XgModel* model) {
    if (DataOf(model) != nullptr) xgPoseWorkLayout(work, DataOf(model));
}

int32_t xgPoseInitFromModel(XgPoseBuffer* buffer, XgModel* model) {
    if (DataOf(model) != nullptr) xggldModelInitPose(buffer->pose.Get(), DataOf(model));
    return 1;
}

// Evaluates over what the pose already holds. Unlike the functions with temporary poses it does
// not start from the model's own pose; call xgPoseInitFromModel first to get that.
int32_t xgPoseEvalMotion(XgPoseBuffer* buffer, XgModel* model, XgMotion* motion, float frame) {
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    if (DataOf(model) != nullptr && m != nullptr) xggldMotionEvalPose(buffer->pose.Get(), DataOf(model), m, frame);
    return 1;
}

int32_t xgPoseBlendMotions(XgPoseBuffer* buffer, XgModel* model, XgMotion* motionA, float frameA, XgMotion* motionB,
                           float frameB, float weight) {
    const XggldModel* data = DataOf(model);
    const XggldMotionData* a = xgMotionGetNodeData(motionA);
    const XggldMotionData* b = xgMotionGetNodeData(motionB);
    if (data == nullptr || a == nullptr || b == nullptr) return 1;
    XggldPoseEntry* temp = TempPoses(data, 2);
    if (temp == nullptr) return 1;
    const uint32_t n = data->nodeCount;
    // Heap memory comes unset, so both poses start from the model's before the motions write to
    // them.
    xggldModelInitPose(temp, data);
    xggldModelInitPose(temp + n, data);
    xggldMotionEvalPose(temp, data, a, frameA);
    xggldMotionEvalPose(temp + n, data, b, frameB);
    // The buffer is written here for the first time, so the early returns leave it as it was. A
    // weight of 0.25 is passed on as 0.75.
    xggldPoseBlend(buffer->pose.Get(), temp, temp + n, n, 1.0f - weight);
    KoHeapFree(temp, 0);
    return 1;
}

int32_t xgPoseBlendFromPose(XgPoseBuffer* destination, XgModel* model, const XgPoseBuffer* source, XgMotion* motion,
                            float frame, float weight) {
    xgReportError(3, 119);
    const XggldModel* data = DataOf(model);
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    if (data == nullptr || m == nullptr) return 1;
    XggldPoseEntry* temp = TempPoses(data, 1);
    if (temp == nullptr) return 1;
    xggldModelInitPose(temp, data);
    xggldMotionEvalPose(temp, data, m, frame);
    xggldPoseBlend(destination->pose.Get(), source->pose.Get(), temp, data->nodeCount, 1.0f - weight);
    KoHeapFree(temp, 0);
    return 1;
}

// Needs no temporary pose: the layered evaluation takes the source pose and the destination
// directly.
int32_t xgPoseApplyOverlay(XgPoseBuffer* destination, XgModel* model, const XgPoseBuffer* source, XgMotion* motion,
                           float frame) {
    const XggldModel* data = DataOf(model);
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    if (data == nullptr || m == nullptr) return 1;
    xggldMotionEvalPoseLayered(destination->pose.Get(), source->pose.Get(), data, m, frame, 0);
    return 1;
}

int32_t xgModelCalcRestPoseMatrices(XgPoseWork* work, XgModel* model, const XgNodeInfo* nodeInfo) {
    const XggldModel* data = DataOf(model);
    if (data == nullptr) return 1;
    XggldPoseEntry* temp = TempPoses(data, 1);
    if (temp == nullptr) return 1;
    xggldModelInitPose(temp, data);
    BuildMatrices(work->nodeMatrices.Get(), data, temp, kIdentity, nodeInfo);
    KoHeapFree(temp, 0);
    return 1;
}

int32_t xgModelCalcMotionMatrices(XgPoseWork* work, XgModel* model, XgMotion* motion, float frame,
                                  const XgNodeInfo* nodeInfo) {
    const XggldModel* data = DataOf(model);
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    if (data == nullptr) return 1;
    XggldPoseEntry* temp = TempPoses(data, 1);
    if (temp == nullptr) return 1;
    xggldModelInitPose(temp, data);
    // Without motion data the model's own pose is used, so matrices are still built, where
    // xgPoseEvalMotion would do nothing.
    if (m != nullptr) xggldMotionEvalPose(temp, data, m, frame);
    BuildMatrices(work->nodeMatrices.Get(), data, temp, kIdentity, nodeInfo);
    KoHeapFree(temp, 0);
    return 1;
}

int32_t xgModelCalcBlendMatrices(XgPoseWork* work, XgModel* model, XgMotion* motionA, float frameA, XgMotion* motionB,
                                 float frameB, float weight, const XgNodeInfo* nodeInfo) {
    const XggldModel* data = DataOf(model);
    if (data == nullptr) return 1;
    const XggldMotionData* a = xgMotionGetNodeData(motionA);
    const XggldMotionData* b = xgMotionGetNodeData(motionB);
    // Three poses in one block: A at 0, B at n and the blend at 2 * n. A missing motion leaves the
    // model's own pose on its side of the blend.
    XggldPoseEntry* temp = TempPoses(data, 3);
    if (temp == nullptr) return 1;
    const uint32_t n = data->nodeCount;
    xggldModelInitPose(temp, data);
    xggldModelInitPose(temp + n, data);
    if (a != nullptr) xggldMotionEvalPose(temp, data, a, frameA);
    if (b != nullptr) xggldMotionEvalPose(temp + n, data, b, frameB);
    xggldPoseBlend(temp + 2 * n, temp, temp + n, n, 1.0f - weight);
    BuildMatrices(work->nodeMatrices.Get(), data, temp + 2 * n, kIdentity, nodeInfo);
    KoHeapFree(temp, 0);
    return 1;
}

// Reads the caller's pose directly, so unlike its neighbours it cannot be stopped by a failed
// allocation.
int32_t xgPoseCalcMatrices(XgPoseWork* work, XgModel* model, const XgPoseBuffer* pose, const XgNodeInfo* nodeInfo) {
    const XggldModel* data = DataOf(model);
    if (data != nullptr) BuildMatrices(work->nodeMatrices.Get(), data, pose->pose.Get(), kIdentity, nodeInfo);
    return 1;
}

int32_t xgPoseCalcMatricesUnder(float* matrices, const XggldModel* data, const XggldPoseEntry* pose, const float* base,
                                const XgNodeInfo* nodeInfo) {
    if (data != nullptr) BuildMatrices(matrices, data, pose, base != nullptr ? base : kIdentity, nodeInfo);
    return 1;
}

int32_t xgPoseCalcMatricesBlended(XgPoseWork* work, XgModel* model, XgPoseBuffer* pose, XgMotion* motion, float frame,
                                  float weight) {
    xgReportError(3, 119);
    const XggldModel* data = DataOf(model);
    const XggldMotionData* m = xgMotionGetNodeData(motion);
    if (data == nullptr || m == nullptr) return 1;
    XggldPoseEntry* temp = TempPoses(data, 1);
    if (temp == nullptr) return 1;
    xggldModelInitPose(temp, data);
    xggldMotionEvalPose(temp, data, m, frame);
    // Blends in place: the caller's pose is changed, and calling this again blends further from
    // the changed pose.
    xggldPoseBlend(pose->pose.Get(), pose->pose.Get(), temp, data->nodeCount, 1.0f - weight);
    xggldModelCalcNodeMatrices(work->nodeMatrices.Get(), data, pose->pose.Get(), nullptr);
    KoHeapFree(temp, 0);
    return 1;
}

float* xgPoseWorkGetNodeMatrix(XgPoseWork* work, int32_t node) {
    xgReportError(3, 119);
    if (node < 0 || node >= work->nodeCount) return nullptr;
    // Sixteen floats a matrix, so node 3 starts at float 48. The pointer leads into the work
    // buffer and lives as long as that does.
    return work->nodeMatrices.Get() + 16 * node;
}

void* xgPoseWorkGetReserved() {
    xgReportError(3, 119);
    return nullptr;
}

int32_t xgPoseWorkSetMatrices(XgPoseWork* work, int32_t first, const float* matrices, int32_t count) {
    // Only the matrices that fall inside the work are copied.
    if (first < 0 || count <= 0 || first >= work->nodeCount) return 1;
    // Comparing with the remaining room avoids forming first + count, which could overflow. With
    // 10 nodes, first 8 and count 5, two matrices (128 bytes) are copied.
    if (count > work->nodeCount - first) count = work->nodeCount - first;
    std::memcpy(work->nodeMatrices.Get() + 16 * first, matrices, size_t(count) * 64);
    return 1;
}
