/*
 * Draws a model's bounding spheres and boxes as coloured lines, to show which volumes pass the
 * culling test. The three public walks choose how a node's matrix is built (rest, motion or pose),
 * put that in g_Walk and call Run. Run either draws just the model's sphere at node 0 or recurses
 * through the tree with WalkNodes, building matrices on the caller's stack. What gets drawn ends
 * in xggldDebugDrawSphere or xggldDebugDrawBox, which fit a fixed line shape to the volume.
 * Because g_Walk is shared, a walk cannot be started from inside another one.
 */
#include "graphics/xgld_debug_walk.h"

#include <cstring>

#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_node_cull.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_prim.h"
#include "graphics/xgld_view.h"

namespace {

// Selects the branch NodeStep takes, so one tree walk serves the three public entry points.
enum WalkKind { kRest, kMotion, kPose };

struct Walk {
    const XggldModel* model = nullptr;
    const XggldNode* nodes = nullptr;
    const XggldMotionData* motion = nullptr;
    float frame = 0.0f;
    const XggldPoseEntry* pose = nullptr;
    const float* base = nullptr;
    xggldMatrixStack* stack = nullptr;
    uint32_t option = 0;
    WalkKind kind = kRest;
    // Position in the motion data, handed from one node's evaluation to the next. It makes the
    // result depend on the order in which nodes are visited.
    uint32_t cursor = 0;
};
Walk g_Walk;

void DrawLines(const float* matrix, const float* colour, const float* points, int32_t count) {
    xggldPrim3DSetMatrix(matrix);
    xggldPrim3DBeginColor(colour, 1);
    xggldPrim3DDrawLines(0, points, count);
    xggldPrim3DEnd();
}

// Applies one node's local transform to m in place, so m must hold the parent's matrix on entry.
// WalkNodes calls it for each node it reaches, hidden or not, since children need the matrix and a
// motion's cursor has to move on.
void NodeStep(float* m, uint32_t index) {
    const XggldNode* node = &g_Walk.nodes[index];
    const float* base = g_Walk.base;
    switch (g_Walk.kind) {
        case kRest:
            xggldNodeApplyRest(m, node, base);
            break;
        case kMotion:
            g_Walk.cursor =
                xggldNodeEvalMotion(m, nullptr, base, node, index, g_Walk.motion, g_Walk.cursor, g_Walk.frame);
            break;
        case kPose:
            xggldPoseApplyNode(m, node, &g_Walk.pose[index], base);
            break;
    }
}

// Moves from the node's matrix to the one that places model-space bounds. Flag 0x8 means the
// node's matrix serves as it is; otherwise the inverse bind matrix first takes the point from
// model space to the node's space.
void PaletteMatrix(float* out, const float* m, const XggldNode* node) {
    if (node->flags & 0x8) {
        xggldMatCopy(out, m);
    } else {
        xggldMatMultiply(out, m, node->inverseBind);
    }
}

void DrawModelSphere(const float* m) {
    xggldDebugDrawSphere(g_Walk.model->bound, g_Walk.model->bound[3], m, xggldGetDebugColor(0x100, 0), 0);
}

// The per-node sphere lists are the meshes' bounding spheres, grouped by
// mesh set.
void SphereLists(uint32_t index, const float* palette) {
    const XggldMeshSet* sets = g_Walk.model->meshSets.Get();
    for (uint32_t g = 0; g < g_Walk.model->meshSetCount; ++g) {
        const XggldMesh* meshes = sets[g].meshes.Get();
        for (uint32_t e = 0; e < sets[g].meshCount; ++e) {
            // The meshes are not sorted by node, so the whole model is scanned for each node and
            // the others are skipped.
            const XggldMesh& mesh = meshes[e];
            if (mesh.node != index) continue;
            // A mesh's first four words are its sphere: centre and radius.
            float sphere[4];
            std::memcpy(sphere, mesh.unused0, sizeof sphere);
            int32_t code = xggldCullSphereScaled(sphere, palette, sphere[3]);
            // A code of exactly 0x10 gains bit 0x1 before the colour lookup. The filter below
            // looks at 0x10, not 0x1: a code of 0x11 is drawn only with option 0x10000, while a
            // plain 0x1 is drawn without it.
            if (code == 0x10) code = 0x11;
            if ((g_Walk.option & 0x10000) || !(code & 0x10)) {
                xggldDebugDrawSphere(sphere, sphere[3], palette,
                                     xggldGetDebugColor(0x400, xggldDebugColorIndexOfCode(code)), 0);
            }
        }
    }
}

// Walks a sibling list in a loop and descends into children by recursion, so stack depth follows
// tree depth and not the number of siblings. A negative link or one at or past nodeCount ends the
// list.
void WalkNodes(int32_t first, bool ancestorHidden) {
    for (int32_t i = first; i >= 0 && uint32_t(i) < g_Walk.model->nodeCount; i = g_Walk.nodes[i].sibling) {
        const XggldNode* node = &g_Walk.nodes[i];
        // Push and pop enclose the node's children, so they build on this node's matrix while the
        // next sibling starts again from the parent's.
        xggldMatrixStackPush(g_Walk.stack, nullptr);
        float* m = xggldMatrixStackTop(g_Walk.stack);
        NodeStep(m, uint32_t(i));
        const uint32_t o = g_Walk.option;
        // The model's sphere belongs to the root and is therefore drawn once, at node 0.
        if ((o & 0x100) && i == 0) {
            float palette[16];
            PaletteMatrix(palette, m, node);
            DrawModelSphere(palette);
        }
        // Flags 0x10 and 0x20 both hide this node, but only 0x20 is passed down in the recursive
        // call below. A child of a node with 0x10 alone is still tested and drawn.
        const bool hidden = ancestorHidden || (node->flags & 0x30) != 0;
        if (o & 0x200) {
            // A hidden node skips the culling test and keeps code 1, so it appears only with
            // option 0x10000.
            int32_t code = 1;
            // A box needs node flag 0x200000 set, node flag 0x400000 clear and option 0x8000
            // clear; otherwise the node's sphere is tested and drawn.
            const bool box = (node->flags & 0x200000) && !(node->flags & 0x400000) && !(o & 0x8000);
            if (!hidden) {
                code = box ? xggldNodeCullBox(node, m) : xggldCullSphereScaled(node->boundCentre, m, node->boundRadius);
                // Bit 0x1 is what the draw condition below tests. A code of 0x10 becomes 0x11 and
                // so counts as rejected.
                if (code & 0x10) code |= 0x1;
            }
            if ((o & 0x10000) || !(code & 0x1)) {
                const float* colour = xggldGetDebugColor(0x200, xggldDebugColorIndexOfCode(code));
                if (box) {
                    xggldDebugDrawBox(node->boundCentre, node->boxHalf, m, colour, 0);
                } else {
                    xggldDebugDrawSphere(node->boundCentre, node->boundRadius, m, colour, 0);
                }
            }
        }
        if ((o & 0x400) && node->palette != -1) {
            float palette[16];
            xggldMatMultiply(palette, m, node->inverseBind);
            SphereLists(uint32_t(i), palette);
        }
        if (node->child >= 0) WalkNodes(node->child, ancestorHidden || (node->flags & 0x20) != 0);
        xggldMatrixStackPop(g_Walk.stack);
    }
}

// Fills in the shared context, walks, then clears it so that no pointer to the model, motion or
// stack outlives the call. The caller must have set kind and its motion or pose fields before. The
// cursor restarts at 0 because node 0 is the first one evaluated.
void Run(const XggldModel* model, const float* base, xggldMatrixStack* stack, uint32_t option) {
    if (option == 0 || model == nullptr || model->nodeCount == 0 || stack == nullptr) return;
    g_Walk.model = model;
    g_Walk.nodes = model->nodes.Get();
    g_Walk.base = base;
    g_Walk.stack = stack;
    g_Walk.option = option;
    g_Walk.cursor = 0;
    float identity[16];
    xggldMatIdentity(identity);
    const float* start = base != nullptr ? base : identity;
    // With nothing but the model's sphere asked for, node 0's matrix is enough, so a local matrix
    // replaces the stack and the tree is not walked.
    if (option == 0x100) {
        float m[16];
        xggldMatCopy(m, start);
        NodeStep(m, 0);
        float palette[16];
        PaletteMatrix(palette, m, &g_Walk.nodes[0]);
        DrawModelSphere(palette);
    } else {
        xggldMatrixStackLoad(stack, start);
        WalkNodes(0, false);
    }
    g_Walk = Walk{};
}

}  // namespace

void xggldDebugDrawSphere(const float* centre, float radius, const float* matrix, const float* colour, int32_t) {
    if (centre == nullptr || matrix == nullptr || colour == nullptr) return;
    // The radius grows by the matrix's scale bound, so the drawn shape stays a sphere even when
    // the axes are scaled differently. A bound of 2 and a radius of 3 give 6.
    const float s = xggldMatrixScaleBound(matrix) * radius;
    float at[3];
    for (int r = 0; r < 3; ++r) {
        at[r] = matrix[r] * centre[0] + matrix[4 + r] * centre[1] + matrix[8 + r] * centre[2] + matrix[12 + r];
    }
    float m[16];
    // The rotation is dropped, since it does not change a sphere's extent; the scaling matrix gets
    // the transformed centre as its translation column.
    xggldMatScaling(m, s, s, s);
    m[12] = at[0];
    m[13] = at[1];
    m[14] = at[2];
    DrawLines(m, colour, xggldGetSphereLines(), 120);
}

void xggldDebugDrawBox(const float* centre, const float* halfExtents, const float* matrix, const float* colour,
                       int32_t) {
    if (centre == nullptr || halfExtents == nullptr || matrix == nullptr || colour == nullptr) return;
    float m[16], t[16];
    // Translation goes in before scale so that the half extents stretch the box about its centre
    // without also scaling the centre's offset.
    xggldMatTranslate(t, matrix, centre[0], centre[1], centre[2]);
    xggldMatScale(m, t, halfExtents[0], halfExtents[1], halfExtents[2]);
    // Twelve edges with two end points each make 24 points.
    DrawLines(m, colour, xggldGetBoxLines(), 24);
}

void xggldDebugDrawSphereCulled(const float* centre, float radius, const float* matrix) {
    float identity[16];
    xggldMatIdentity(identity);
    if (matrix == nullptr) matrix = identity;
    int32_t code = xggldCullSphereScaled(centre, matrix, radius);
    if (code & 0x10) code |= 0x1;
    xggldDebugDrawSphere(centre, radius, matrix, xggldGetDebugColor(0x200, xggldDebugColorIndexOfCode(code)), 0);
}

void xggldDebugDrawBoxCulled(const float* centre, const float* halfExtents, const float* matrix) {
    float identity[16];
    xggldMatIdentity(identity);
    if (matrix == nullptr) matrix = identity;
    int32_t code = xggldCullBox(centre, matrix, halfExtents[0], halfExtents[1], halfExtents[2]);
    if (code & 0x10) code |= 0x1;
    xggldDebugDrawBox(centre, halfExtents, matrix, xggldGetDebugColor(0x200, xggldDebugColorIndexOfCode(code)), 0);
}

void xggldDebugDrawRest(const XggldModel* model, const float* base, xggldMatrixStack* stack, uint32_t option) {
    g_Walk.kind = kRest;
    Run(model, base, stack, option);
}

void xggldDebugDrawMotion(const XggldModel* model, const XggldMotionData* motion, float frame, const float* base,
                          xggldMatrixStack* stack, uint32_t option) {
    // A motion without node channels draws nothing at all; it does not fall back to the rest pose
    // as an unmapped frame does below.
    if (option == 0 || motion == nullptr || !(motion->flags & XGGLD_MOTION_NODES) || motion->channelCount == 0) return;
    float mapped = frame;
    if (!xggldMotionMapFrame(&mapped, motion->flags, motion->first, motion->last, frame)) {
        xggldDebugDrawRest(model, base, stack, option);
        return;
    }
    g_Walk.kind = kMotion;
    g_Walk.motion = motion;
    g_Walk.frame = mapped;
    Run(model, base, stack, option);
}

void xggldDebugDrawPose(const XggldModel* model, const XggldPoseEntry* pose, const float* base, xggldMatrixStack* stack,
                        uint32_t option) {
    if (pose == nullptr) return;
    g_Walk.kind = kPose;
    g_Walk.pose = pose;
    Run(model, base, stack, option);
}
