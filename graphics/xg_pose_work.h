#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_pose.h"

class XgModel;
class XgMotion;

// Pose buffers and matrix work buffers: caller-owned memory (in the low
// region: their headers hold 32-bit pointer words) laid out here for one
// model, in which a model's node matrices are computed on the CPU.
//
// Pose buffer: header {node count, pose array, channel area, spare}, the
// pose array (48 bytes a node), the channel area (2 bytes a node, laid out
// and never filled). Size (nodes x 50 + 31) & ~15.
// Matrix work buffer: header {node count, palette count, node matrices,
// palette matrices, node flags, node words}, then node count matrices,
// palette count matrices, one u16 flag a node (bit 2 hides the node in the
// draw) and one u32 node word a node (filled by the draw paths). Size
// (nodes x 70 + palette x 64 + 39) & ~15.
//
// Node matrices are built in node-index order (parents first); chain roots
// solve their chains, chain middles and ends (0x10000, 0x2000) are skipped
// (their matrices written by the root, or kept). After a node's matrix,
// the per-node callback runs for nodes whose node-info word has 0x40000 or
// 0x80000. Main thread only: the callback and the root-matrix target are
// library-wide.

struct XgPoseBuffer {
    int32_t nodeCount;
    KoPtr32<XggldPoseEntry> pose;
    KoPtr32<uint8_t> channels;
    uint32_t spare;
};
static_assert(sizeof(XgPoseBuffer) == 16);

struct XgPoseWork {
    int32_t nodeCount;
    int32_t paletteCount;
    KoPtr32<float> nodeMatrices;
    KoPtr32<float> palette;
    KoPtr32<uint16_t> nodeFlags;
    KoPtr32<uint32_t> nodeWords;
};
static_assert(sizeof(XgPoseWork) == 24);

// Node-info entry (8 bytes): flag word (0x40000, 0x80000: call back) and the
// record handed to the callback.
struct XgNodeInfo {
    uint32_t flags;
    KoPtr32<void> record;
};
static_assert(sizeof(XgNodeInfo) == 8);

inline constexpr uint32_t XG_NODE_INFO_CALLBACK = 0x40000;
inline constexpr uint32_t XG_NODE_INFO_CALLBACK2 = 0x80000;
inline constexpr uint16_t XG_NODE_FLAG_HIDDEN = 0x4;

// Per-node callback: (node index, node matrix, record).
using XgNodeCallback = void (*)(int32_t node, float* matrix, void* record);
// Replaces the callback unless the function is null. 1.
int32_t xgSetNodeCallback(XgNodeCallback callback);
XgNodeCallback xgGetNodeCallback();

// Sizes and layouts from a model's data (0 for a model without data, or
// one whose counts would need more than 2 GB).
uint32_t xgModelGetPoseBufferSize(XgModel* model);
uint32_t xgModelGetPoseWorkSize(XgModel* model);
uint32_t xgPoseBufferSizeOf(const XggldModel* data);
uint32_t xgPoseWorkSizeOf(const XggldModel* data);
void xgModelInitPoseWork(XgPoseBuffer* buffer, XgModel* model);
void xgModelInitMatrixWork(XgPoseWork* work, XgModel* model);
void xgPoseBufferLayout(XgPoseBuffer* buffer, const XggldModel* data);
void xgPoseWorkLayout(XgPoseWork* work, const XggldModel* data);

// Poses (1 each; a step whose temporary pose cannot be allocated is
// skipped and the buffer left as it was).
int32_t xgPoseInitFromModel(XgPoseBuffer* buffer, XgModel* model);
int32_t xgPoseEvalMotion(XgPoseBuffer* buffer, XgModel* model, XgMotion* motion, float frame);
int32_t xgPoseBlendMotions(XgPoseBuffer* buffer, XgModel* model, XgMotion* motionA, float frameA, XgMotion* motionB,
                           float frameB, float weight);
int32_t xgPoseBlendFromPose(XgPoseBuffer* destination, XgModel* model, const XgPoseBuffer* source, XgMotion* motion,
                            float frame, float weight);
int32_t xgPoseApplyOverlay(XgPoseBuffer* destination, XgModel* model, const XgPoseBuffer* source, XgMotion* motion,
                           float frame);

// Node matrices of the work buffer (nodeInfo may be null: no callbacks).
int32_t xgModelCalcRestPoseMatrices(XgPoseWork* work, XgModel* model, const XgNodeInfo* nodeInfo);
int32_t xgModelCalcMotionMatrices(XgPoseWork* work, XgModel* model, XgMotion* motion, float frame,
                                  const XgNodeInfo* nodeInfo);
int32_t xgModelCalcBlendMatrices(XgPoseWork* work, XgModel* model, XgMotion* motionA, float frameA, XgMotion* motionB,
                                 float frameB, float weight, const XgNodeInfo* nodeInfo);
int32_t xgPoseCalcMatrices(XgPoseWork* work, XgModel* model, const XgPoseBuffer* pose, const XgNodeInfo* nodeInfo);
// The same build into a bare matrix array, roots under the base (null:
// identity).
int32_t xgPoseCalcMatricesUnder(float* matrices, const XggldModel* data, const XggldPoseEntry* pose, const float* base,
                                const XgNodeInfo* nodeInfo);
int32_t xgPoseCalcMatricesBlended(XgPoseWork* work, XgModel* model, XgPoseBuffer* pose, XgMotion* motion, float frame,
                                  float weight);

// Work buffer access.
float* xgPoseWorkGetNodeMatrix(XgPoseWork* work, int32_t node);
void* xgPoseWorkGetReserved();
int32_t xgPoseWorkSetMatrices(XgPoseWork* work, int32_t first, const float* matrices, int32_t count);
