/*
 * Turns node motions into poses and poses into matrices. xggldNodeEvalPose reads one node's
 * channels into translation, scale and quaternion values that start from the rest values; the
 * motion functions store these directly or merge them into a source pose through LayerNode. The
 * matrix functions then compose a pose from the root down, handing joint chains to a solver that
 * yields the matrices of several nodes at once. Nodes have to be stored parents first and channels
 * sorted by target node, since both are read in one forward pass. g_PoseModel carries the current
 * model to the user-channel callback while a motion is evaluated.
 */
#include "graphics/xgld_pose.h"

#include <cstring>

#include "graphics/xgld_chain.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The model whose nodes are evaluated, for the user-channel record.
const XggldModel* g_PoseModel = nullptr;

// Lets the callers pass a null base and still read a full matrix.
const float* BaseOr(const float* base) { return base != nullptr ? base : kIdentity; }

// Rest rotation of a node: identity for 0x2, else its angles (a chain joint
// keeps only x) in its order.
void RestQuat(float* q, const XggldNode* node) {
    if (node->flags & XGGLD_NODE_NO_ROTATE) {
        xggldQuatIdentity(q);
        return;
    }
    const bool joint = (node->flags & XGGLD_NODE_CHAIN_JOINT) != 0;
    xggldEulerToQuat(q, node->rotate[0], joint ? 0 : node->rotate[1], joint ? 0 : node->rotate[2],
                     node->flags & XGGLD_NODE_ORDER_MASK);
}

// The pointer check matters because memcpy must not be given overlapping memory, and callers may
// layer a pose onto itself.
void CopyEntry(XggldPoseEntry* out, const XggldPoseEntry* in) {
    if (out != in) std::memcpy(out, in, sizeof(XggldPoseEntry));
}

// Leaves unused12 and unused44 of the entry as they were; xggldModelInitNodePose clears them
// itself.
void SetEntry(XggldPoseEntry* e, const float* t, const float* q, const float* s) {
    for (int i = 0; i < 3; ++i) e->translate[i] = t[i];
    for (int i = 0; i < 4; ++i) e->rotate[i] = q[i];
    for (int i = 0; i < 3; ++i) e->scale[i] = s[i];
}

// Local matrix T(t) R(q) S(s) of a pose entry, without the translation when
// asked.
void LocalMatrix(float* m, const XggldPoseEntry* e, bool translate, bool fullScale) {
    // Each step multiplies on the right, so a point is scaled first, then rotated, then moved.
    xggldMatIdentity(m);
    if (translate) xggldMatTranslate(m, m, e->translate[0], e->translate[1], e->translate[2]);
    xggldMatMultiplyQuat(m, m, e->rotate);
    if (fullScale) {
        xggldMatScale(m, m, e->scale[0], e->scale[1], e->scale[2]);
    } else {
        // The chain steps used by xggldModelCalcNodeMatrices take this branch for the root and
        // middle joints: y and z scale stay at 1.
        xggldMatScale(m, m, e->scale[0], 1.0f, 1.0f);
    }
}

// The end of a pose chain: R(q) S(s) with translation base (t).
void ChainEnd(float* e, const XggldPoseEntry* entry, const float* base) {
    // The entry's translation is a target point in the base's space, not an offset from the
    // parent. It is therefore left out of the local matrix, put through base and stored as the
    // finished position, while rotation and scale stay those of the entry.
    LocalMatrix(e, entry, false, true);
    float p[3];
    xggldMatTransformPoint(p, base, entry->translate);
    xggldMatSetTranslation(e, p);
}

void EndOrientation(float* e, const XggldNode* end, const float* base) {
    // Replaces the rotation part of the end matrix with that of the base. The callers do this
    // after the solver has run, so the end's position is kept.
    if (end->flags & XGGLD_NODE_BASE_ORIENT) xggldMatCopyRotation(e, base);
}

// Evaluation of one node's layered entry.
void LayerNode(XggldPoseEntry* out, const XggldPoseEntry* source, const XggldNode* node, const XggldPoseMarkers& mk,
               const float* t, const float* q, const float* s, const float* inverseRest, int32_t mode) {
    // The result is built in r and copied out at the end, because out and source may be the same
    // entry and modes 1 and 2 still read the source while they write. Starting from a copy of the
    // source keeps its values wherever a mode writes nothing.
    const bool any = mk.translate != 0 || mk.rotate != 0 || mk.scale != 0;
    XggldPoseEntry r;
    std::memcpy(&r, source, sizeof r);
    switch (mode) {
        case 0:
            // One animated component is enough to replace all three; those without a channel then
            // take the node's rest values, since t, q and s started from them.
            if (any) SetEntry(&r, t, q, s);
            break;
        case 1:
            if (any) {
                // Adds the source's offset from the rest: with rest 10, animated 12 and source 15
                // the result is 17. If no channel moved the node, t equals the rest value and the
                // source's translation comes back, up to rounding.
                for (int i = 0; i < 3; ++i) r.translate[i] = t[i] + source->translate[i] - node->translate[i];
                for (int i = 0; i < 4; ++i) r.rotate[i] = q[i];
                for (int i = 0; i < 3; ++i) r.scale[i] = s[i];
            }
            break;
        case 2:
            if (mk.translate) {
                for (int i = 0; i < 3; ++i) r.translate[i] = t[i] + source->translate[i] - node->translate[i];
            }
            if (mk.rotate) {
                float a[4];
                // The inverse rest rotation cancels the rest part contained in q, so an animated
                // rotation equal to the rest gives back the source's rotation.
                xggldQuatMultiply(a, source->rotate, inverseRest);
                xggldQuatMultiply(r.rotate, a, q);
            }
            if (mk.scale) {
                // A zero rest scale has no ratio: the source's scale stays.
                for (int i = 0; i < 3; ++i) {
                    // Scale is layered as a ratio: source 2, animated 3 and rest 1.5 give 4.
                    if (node->scale[i] != 0.0f) r.scale[i] = source->scale[i] * s[i] / node->scale[i];
                }
            }
            break;
        default:
            // Returns before the copy below, so out keeps its old content for an unknown mode.
            return;
    }
    std::memcpy(out, &r, sizeof r);
}

}  // namespace

void xggldModelInitNodePose(XggldPoseEntry* entry, const XggldModel* model, uint32_t index) {
    const XggldNode* node = &model->nodes.Get()[index];
    float q[4];
    RestQuat(q, node);
    SetEntry(entry, node->translate, q, node->scale);
    // Cleared so that the entry has no undefined bytes when it is copied as a block.
    entry->unused12 = 0.0f;
    entry->unused44 = 0.0f;
}

void xggldModelInitPose(XggldPoseEntry* pose, const XggldModel* model) {
    for (uint32_t i = 0; i < model->nodeCount; ++i) xggldModelInitNodePose(&pose[i], model, i);
}

// Evaluates one node by walking the channel list from cursor. Channels of lower nodes are skipped
// and the first one of a higher node ends the walk, so the returned cursor suits the next node.
// With targets 0, 0, 2, node 0 returns 2, node 1 stops there at once and returns 2 again, and node
// 2 starts right at its own channel. A cursor past the node's first channel would lose channels; 0
// works for any node at the cost of a longer scan.
uint32_t xggldNodeEvalPose(XggldPoseMarkers* markers, float* translate, float* scale, float* quaternion,
                           float* inverseRest, const XggldNode* node, uint32_t index, const XggldMotionData* motion,
                           uint32_t cursor, float frame) {
    const uint32_t flags = node->flags;
    for (int i = 0; i < 3; ++i) {
        translate[i] = node->translate[i];
        scale[i] = node->scale[i];
    }
    // Kept next to the quaternion because angle channels may change one axis at a time and need
    // the rest angles of the others.
    int32_t angles[3] = {node->rotate[0], node->rotate[1], node->rotate[2]};
    if (flags & XGGLD_NODE_CHAIN_JOINT) angles[1] = angles[2] = 0;
    if (flags & XGGLD_NODE_NO_ROTATE) {
        xggldQuatIdentity(quaternion);
        if (inverseRest != nullptr) xggldQuatIdentity(inverseRest);
    } else {
        xggldEulerToQuat(quaternion, angles[0], angles[1], angles[2], flags & XGGLD_NODE_ORDER_MASK);
        // Has to be taken here, before a channel can overwrite the rest quaternion.
        if (inverseRest != nullptr) xggldQuatInverse(inverseRest, quaternion);
    }
    markers->translate = markers->rotate = markers->scale = 0;

    const XggldChannel* channels = motion->channels.Get();
    const uint32_t count = motion->channelCount;
    const XggldUserChannelCallback callback = xggldGetUserChannelCallback();
    uint32_t c = cursor;
    for (; c < count; ++c) {
        const XggldChannel* channel = &channels[c];
        if (channel->target < index) continue;
        if (channel->target > index) break;
        if (channel->kind == 0) continue;
        // Written as a negated range test so that a NaN frame also skips the channel; both ends of
        // the range count as active.
        if (!(channel->activeFirst <= frame && frame <= channel->activeLast)) continue;
        float x;
        // From here on x, the frame mapped into the channel's key range, is what the channel is
        // evaluated at, while the user record below still reports the frame passed in.
        if (!xggldMotionMapFrame(&x, channel->mode, channel->keyFirst, channel->keyLast, frame)) continue;
        const uint32_t kind = channel->kind;
        if (kind & XGGLD_CH_ROTATION_MASK) {
            markers->rotate |= xggldChannelEvalRotation(channel, x, angles, quaternion, flags & XGGLD_NODE_ORDER_MASK);
        } else if (kind & XGGLD_CH_TRANSLATE) {
            xggldChannelEvalTranslation(channel, x, translate);
            markers->translate = 1;
        } else if (kind & XGGLD_CH_SCALE) {
            xggldChannelEvalScale(channel, x, scale);
            markers->scale = 1;
        } else if (kind & XGGLD_CH_USER_MASK) {
            if (callback == nullptr) continue;
            XggldUserChannel record{};
            if (!xggldChannelEvalUser(channel, x, &record.value.i)) continue;
            record.node = static_cast<int32_t>(index);
            record.frame = frame;
            record.motion.Set(motion);
            // The index into the motion's whole channel array, not a count within this node.
            record.channel = static_cast<int32_t>(c);
            record.word0 = channel->kind;
            record.word1 = channel->mode;
            // Set by the motion functions around their calls; null when xggldNodeEvalPose is
            // called outside them.
            record.model.Set(g_PoseModel);
            callback(&record);
        }
    }
    // Angles are turned into a quaternion once, after the last channel, so separate x, y and z
    // channels all count. A marker of 2 or 3 means a channel delivered a quaternion, which must
    // not be overwritten from the angles.
    if (markers->rotate == 1)
        xggldEulerToQuat(quaternion, angles[0], angles[1], angles[2], flags & XGGLD_NODE_ORDER_MASK);
    return c;
}

void xggldMotionEvalPose(XggldPoseEntry* pose, const XggldModel* model, const XggldMotionData* motion, float frame) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        xggldModelInitPose(pose, model);
        return;
    }
    // Has to be set before the first node is evaluated, as the callback may run during it, and is
    // cleared at the end so that no stale model pointer stays behind.
    g_PoseModel = model;
    const XggldNode* nodes = model->nodes.Get();
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        XggldPoseMarkers mk;
        float t[3], s[3], q[4];
        // The cursor is carried from node to node, so the channel list is walked once for the
        // whole model.
        cursor = xggldNodeEvalPose(&mk, t, s, q, nullptr, &nodes[i], i, motion, cursor, x);
        SetEntry(&pose[i], t, q, s);
    }
    g_PoseModel = nullptr;
}

void xggldMotionEvalNodePose(XggldPoseEntry* entry, const XggldModel* model, uint32_t index,
                             const XggldMotionData* motion, float frame) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        xggldModelInitNodePose(entry, model, index);
        return;
    }
    g_PoseModel = model;
    XggldPoseMarkers mk;
    float t[3], s[3], q[4];
    // With no earlier node evaluated, the scan starts at 0 and passes over the channels of lower
    // nodes.
    xggldNodeEvalPose(&mk, t, s, q, nullptr, &model->nodes.Get()[index], index, motion, 0, x);
    SetEntry(entry, t, q, s);
    g_PoseModel = nullptr;
}

void xggldMotionEvalPoseLayered(XggldPoseEntry* out, const XggldPoseEntry* source, const XggldModel* model,
                                const XggldMotionData* motion, float frame, int32_t mode) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        // Without a mapped frame the motion adds nothing; the copy is skipped when both arrays are
        // the same.
        if (out != source) std::memcpy(out, source, sizeof(XggldPoseEntry) * model->nodeCount);
        return;
    }
    g_PoseModel = model;
    const XggldNode* nodes = model->nodes.Get();
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        XggldPoseMarkers mk;
        float t[3], s[3], q[4], inv[4];
        // Unlike the plain evaluation this asks for the inverse rest quaternion, which mode 2 of
        // LayerNode needs.
        cursor = xggldNodeEvalPose(&mk, t, s, q, inv, &nodes[i], i, motion, cursor, x);
        LayerNode(&out[i], &source[i], &nodes[i], mk, t, q, s, inv, mode);
    }
    g_PoseModel = nullptr;
}

void xggldMotionEvalNodePoseLayered(XggldPoseEntry* out, const XggldPoseEntry* source, const XggldModel* model,
                                    uint32_t index, const XggldMotionData* motion, float frame, int32_t mode) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        CopyEntry(out, source);
        return;
    }
    g_PoseModel = model;
    const XggldNode* node = &model->nodes.Get()[index];
    XggldPoseMarkers mk;
    float t[3], s[3], q[4], inv[4];
    xggldNodeEvalPose(&mk, t, s, q, inv, node, index, motion, 0, x);
    LayerNode(out, source, node, mk, t, q, s, inv, mode);
    g_PoseModel = nullptr;
}

void xggldPoseBlend(XggldPoseEntry* out, const XggldPoseEntry* a, const XggldPoseEntry* b, uint32_t count, float w) {
    for (uint32_t i = 0; i < count; ++i) {
        // A local result keeps a and b readable until the entry is finished, since out may be
        // either of them. The braces also zero the two unused fields.
        XggldPoseEntry r{};
        for (int k = 0; k < 3; ++k) {
            // a 10, b 20 and w 0.25 give 12.5. The weight is not clamped, so 1.5 runs past b to
            // 25.
            r.translate[k] = a[i].translate[k] + (b[i].translate[k] - a[i].translate[k]) * w;
            r.scale[k] = a[i].scale[k] + (b[i].scale[k] - a[i].scale[k]) * w;
        }
        xggldQuatSlerp(r.rotate, a[i].rotate, b[i].rotate, w);
        std::memcpy(&out[i], &r, sizeof r);
    }
}

void xggldPoseApplyNode(float* m, const XggldNode* node, const XggldPoseEntry* entry, const float* base) {
    const uint32_t flags = node->flags;
    // Comes before the changes to the axes below, so the node's position still follows the
    // parent's rotation and scale.
    xggldMatTranslate(m, m, entry->translate[0], entry->translate[1], entry->translate[2]);
    if (flags & XGGLD_NODE_BASE_ORIENT) {
        // Swaps just the rotation part; the position reached by the translation above stays.
        xggldMatCopyRotation(m, BaseOr(base));
    } else {
        // One flag bit an axis, handled before the node's own rotation and scale so that these are
        // applied on top of the normalised axes.
        if (flags & 0x40000) xggldMatNormalizeAxis(m, 0);
        if (flags & 0x80000) xggldMatNormalizeAxis(m, 1);
        if (flags & 0x100000) xggldMatNormalizeAxis(m, 2);
    }
    xggldMatMultiplyQuat(m, m, entry->rotate);
    xggldMatScale(m, m, entry->scale[0], entry->scale[1], entry->scale[2]);
}

void xggldNodeSolveChain1(float* root, float* end, const XggldModel* model, const XggldPoseEntry* pose,
                          const float* base, uint32_t rootIndex) {
    base = BaseOr(base);
    const XggldNode* nodes = model->nodes.Get();
    const int b = nodes[rootIndex].child;
    if (b < 0) return;  // refused by the model check; kept safe here
    float la[16];
    LocalMatrix(la, &pose[rootIndex], false, false);
    // Puts the target position into end before the solver runs, as the solver reads its goal from
    // there.
    ChainEnd(end, &pose[b], base);
    xggldChainSolve1(root, la, end, nodes[rootIndex].boxHalf[0]);
    EndOrientation(end, &nodes[b], base);
}

void xggldNodeSolveChain2(float* root, float* middle, float* end, const XggldModel* model, const XggldPoseEntry* pose,
                          const float* base, uint32_t rootIndex) {
    base = BaseOr(base);
    const XggldNode* nodes = model->nodes.Get();
    // Just first children form the chain: b is the root's first child and c the first child of b.
    const int b = nodes[rootIndex].child;
    const int c = b >= 0 ? nodes[b].child : -1;
    if (c < 0) return;
    float la[16], lb[16];
    LocalMatrix(la, &pose[rootIndex], false, false);
    LocalMatrix(lb, &pose[b], false, false);
    ChainEnd(end, &pose[c], base);
    // The x half extents of root and middle go in as the two length values, and the bend flag is
    // read from the middle node, not from the root.
    xggldChainSolve2(root, la, middle, lb, end, nodes[rootIndex].boxHalf[0], nodes[b].boxHalf[0],
                     (nodes[b].flags & XGGLD_NODE_CHAIN_BEND) != 0);
    EndOrientation(end, &nodes[c], base);
}

void xggldModelCalcNodeMatrices(float* matrices, const XggldModel* model, const XggldPoseEntry* pose,
                                const float* base) {
    const float* b = BaseOr(base);
    const XggldNode* nodes = model->nodes.Get();
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        const uint32_t flags = nodes[i].flags;
        float* m = matrices + 16 * i;
        // The parent's matrix is ready because parents have lower indices; a root node starts from
        // the base instead.
        const float* parent = nodes[i].parent >= 0 ? matrices + 16 * nodes[i].parent : b;
        if (flags & XGGLD_NODE_CHAIN2_ROOT) {
            const int mid = nodes[i].child;
            const int end = mid >= 0 ? nodes[mid].child : -1;
            if (end < 0) continue;
            xggldMatCopy(m, parent);
            // Fills the matrices of the middle and end nodes as well, ahead of their turn in the
            // loop. Later children of those nodes can then read them like those of any other
            // parent.
            xggldNodeSolveChain2(m, matrices + 16 * mid, matrices + 16 * end, model, pose, b, i);
        } else if (flags & XGGLD_NODE_CHAIN1_ROOT) {
            const int end = nodes[i].child;
            if (end < 0) continue;
            xggldMatCopy(m, parent);
            // A one-joint chain has no middle, so the end is the root's own first child.
            xggldNodeSolveChain1(m, matrices + 16 * end, model, pose, b, i);
        } else if (flags & (XGGLD_NODE_CHAIN_END | XGGLD_NODE_CHAIN2_MIDDLE)) {
            // written by the chain's root
        } else {
            xggldMatCopy(m, parent);
            xggldPoseApplyNode(m, &nodes[i], &pose[i], base);
        }
    }
}

void xggldPoseGetNodeMatrix(float* out, const XggldModel* model, uint32_t index, const XggldPoseEntry* pose,
                            const float* base) {
    const float* b = BaseOr(base);
    const XggldNode* nodes = model->nodes.Get();
    // The path from the root to the node (parents precede children).
    constexpr int kPathMax = 0x8000;
    // Takes 64 KB of stack: 0x8000 entries of two bytes. Node indices have to stay below 0x8000 to
    // fit the signed type.
    int16_t path[kPathMax];
    int depth = 0;
    // Collects the node first and the root last, so the loop below reads the path from its back.
    // The depth limit also keeps the walk inside the array.
    for (int32_t n = static_cast<int32_t>(index); n >= 0 && depth < kPathMax; n = nodes[n].parent) {
        path[depth++] = static_cast<int16_t>(n);
    }
    xggldMatCopy(out, b);
    for (int i = depth - 1; i >= 0;) {
        const uint32_t n = static_cast<uint32_t>(path[i]);
        const uint32_t flags = nodes[n].flags;
        const bool root1 = (flags & XGGLD_NODE_CHAIN1_ROOT) != 0, root2 = (flags & XGGLD_NODE_CHAIN2_ROOT) != 0;
        const int mid = root2 ? nodes[n].child : -1;
        const int end = root2 ? (mid >= 0 ? nodes[mid].child : -1) : (root1 ? nodes[n].child : -1);
        // An ordinary node, or a chain root without an end, is one plain pose step on the matrix
        // gathered so far.
        if (!(root1 || root2) || end < 0) {
            xggldPoseApplyNode(out, &nodes[n], &pose[n], base);
            --i;
            continue;
        }
        // Each chain node's local matrix is T R S of its entry; the end's
        // translation is the target in the base's space.
        float la[16], lb[16], m[16], e[16];
        LocalMatrix(la, &pose[n], true, true);
        ChainEnd(e, &pose[end], b);
        if (root2) {
            LocalMatrix(lb, &pose[mid], true, true);
            // On entry out is the parent's matrix and on return the root joint's; m and e hold the
            // middle and end joints in case the path goes on through them.
            xggldChainSolve2(out, la, m, lb, e, nodes[n].boxHalf[0], nodes[mid].boxHalf[0],
                             (nodes[mid].flags & XGGLD_NODE_CHAIN_BEND) != 0);
        } else {
            xggldChainSolve1(out, la, e, nodes[n].boxHalf[0]);
        }
        EndOrientation(e, &nodes[end], b);
        --i;
        // If the path goes on through the middle joint, its solved matrix replaces the root's and
        // the entry is used up. For a one-joint chain mid is -1, which matches no path entry.
        if (i >= 0 && static_cast<int>(path[i]) == mid) {
            xggldMatCopy(out, m);
            --i;
        }
        // Tested after the middle, since i has then moved on. If the path leaves the chain for
        // another child, the test fails and the next turn applies that child to the last joint
        // reached.
        if (i >= 0 && static_cast<int>(path[i]) == end) {
            xggldMatCopy(out, e);
            --i;
        }
    }
}
