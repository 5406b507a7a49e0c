/*
 * Runs one depth-first pass over a model's node tree, turning each node's transform into a palette
 * matrix and, if flag words are given, a culling result. A public walk stores its own inputs in
 * the global g_Walk, then calls Run, which fills the shared fields, loads the base matrix and
 * starts WalkRun at node 0. WalkRun loops over siblings and recurses into children, and hands
 * chain roots to ChainWalk, which returns to WalkRun for the branches below the chain. Rest node
 * flags and motion visibility are computed at the end by flat loops that use neither g_Walk nor
 * the matrix stack.
 */
#include "graphics/xgld_walk.h"

#include <cstring>

#include "graphics/xgld_chain.h"
#include "graphics/xgld_keyframe.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_node_cull.h"
#include "graphics/xgld_view.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The values index g_ScaleFactor, so the two must stay in step. The blend walk has a Kind of its
// own but shares kPose here.
enum Family { kRest = 0, kMotion = 1, kPose = 2 };
enum Kind { kWalkRest, kWalkMotion, kWalkPose, kWalkBlend };

// One factor per Family, kept between walks so that a walk with option 0 reuses the factor of an
// earlier one.
float g_ScaleFactor[3] = {1.0f, 1.0f, 1.0f};

// The context of the walk under way.
struct Walk {
    Kind kind;
    Family family;
    // Addressed by node->palette, not by node index, with 16 floats per slot.
    float* palette;
    // One word per node index; null turns off both culling and the hidden bit.
    uint32_t* flags;
    uint32_t option;
    const XggldModel* model;
    const XggldNode* nodes;
    xggldMatrixStack* stack;
    const float* base;  // never null
    // The motion, pose and weight fields are set by the entry points before Run and are not reset
    // by it. A field that the current kind does not use may still hold a pointer from an earlier
    // walk.
    const XggldMotionData* motion;
    float frame;
    // Handed to each node evaluation and replaced by its result, so the order in which nodes are
    // evaluated matters. Run sets it back to 0.
    uint32_t cursor;
    const XggldPoseEntry* pose;
    const XggldMotionData* motionB;
    float frameB;
    uint32_t cursorB;
    float weight;
};
Walk g_Walk;

// Fetch this again after a push or pop, because the top moves.
float* Top() { return xggldMatrixStackTop(g_Walk.stack); }

// Writes the node's palette slot; a negative slot means the node has none. Slot 3, for example,
// fills floats 48 to 63. WalkRun passes consultNoBind as true, so a node flagged NO_BIND stores
// its matrix as it is. ChainWalk passes false, so chain nodes are multiplied by their inverse bind
// matrix whatever that flag says.
void Palette(uint32_t index, const float* m, bool consultNoBind) {
    const XggldNode* node = &g_Walk.nodes[index];
    if (node->palette < 0) return;
    float* out = g_Walk.palette + 16 * node->palette;
    if (consultNoBind && (node->flags & XGGLD_NODE_NO_BIND)) {
        xggldMatCopy(out, m);
    } else {
        xggldMatMultiply(out, m, node->inverseBind);
    }
}

void Cull(uint32_t index, const float* m) {
    if (g_Walk.flags == nullptr) return;
    float& remembered = g_ScaleFactor[g_Walk.family];
    // Node 0 is the first node culled in a walk, so a factor measured here already applies to the
    // nodes after it.
    if (index == 0 && g_Walk.option != 0) remembered = xggldMatrixScaleBound(m);
    xggldNodeCull(g_Walk.flags, g_Walk.nodes, g_Walk.model->nodeCount, index, m, remembered, g_Walk.option);
}

// The blend of the two motions for one node as a pose entry.
void BlendEntry(XggldPoseEntry* e, uint32_t index) {
    const XggldNode* node = &g_Walk.nodes[index];
    XggldPoseMarkers ma, mb;
    float ta[3], sa[3], qa[4], tb[3], sb[3], qb[4];
    // Each motion keeps its own cursor and frame; sharing one cursor would mix positions from two
    // different channel lists.
    g_Walk.cursor =
        xggldNodeEvalPose(&ma, ta, sa, qa, nullptr, node, index, g_Walk.motion, g_Walk.cursor, g_Walk.frame);
    g_Walk.cursorB =
        xggldNodeEvalPose(&mb, tb, sb, qb, nullptr, node, index, g_Walk.motionB, g_Walk.cursorB, g_Walk.frameB);
    const float w = g_Walk.weight;
    // A component is mixed if either motion marks it, otherwise A's value is taken unchanged. Both
    // evaluations must therefore fill their outputs even for unmarked components. With w = 0.25,
    // values 2 and 6 give 2 * 0.75 + 6 * 0.25 = 3.
    for (int k = 0; k < 3; ++k) {
        e->translate[k] = (ma.translate || mb.translate) ? ta[k] * (1.0f - w) + tb[k] * w : ta[k];
        e->scale[k] = (ma.scale || mb.scale) ? sa[k] * (1.0f - w) + sb[k] * w : sa[k];
    }
    if (ma.rotate || mb.rotate) {
        xggldQuatSlerp(e->rotate, qa, qb, w);
    } else {
        xggldQuatCopy(e->rotate, qa);
    }
}

// The top (holding the parent's matrix) becomes the node's matrix.
void NodeStep(uint32_t index) {
    float* top = Top();
    const XggldNode* node = &g_Walk.nodes[index];
    switch (g_Walk.kind) {
        case kWalkRest:
            xggldNodeApplyRest(top, node, g_Walk.base);
            break;
        case kWalkMotion: {
            int32_t hidden = 0;
            g_Walk.cursor =
                xggldNodeEvalMotion(top, &hidden, g_Walk.base, node, index, g_Walk.motion, g_Walk.cursor, g_Walk.frame);
            // The bit is only ever set here, so words left over from an earlier frame keep it
            // unless the caller clears them.
            if (hidden != 0 && g_Walk.flags != nullptr) g_Walk.flags[index] |= 0x1;
            break;
        }
        case kWalkPose:
            xggldPoseApplyNode(top, node, &g_Walk.pose[index], g_Walk.base);
            break;
        case kWalkBlend: {
            XggldPoseEntry e;
            BlendEntry(&e, index);
            xggldPoseApplyNode(top, node, &e, g_Walk.base);
            break;
        }
    }
}

void WalkRun(int32_t first);

// Local matrix of a chain node: from the motion (identity, cursor advanced)
// or from the pose (R(q) S(sx, 1, 1), or the full scale for the end).
void ChainLocal(float* m, uint32_t index, bool end) {
    // Starts from identity, not from the parent's matrix, because the chain solver receives the
    // parent's matrix separately.
    xggldMatIdentity(m);
    if (g_Walk.kind == kWalkMotion) {
        // The null argument stands where NodeStep passes its hidden result, so this path sets no
        // hidden bit for chain nodes.
        g_Walk.cursor = xggldNodeEvalMotion(m, nullptr, g_Walk.base, &g_Walk.nodes[index], index, g_Walk.motion,
                                            g_Walk.cursor, g_Walk.frame);
        return;
    }
    const XggldPoseEntry* e = &g_Walk.pose[index];
    xggldMatMultiplyQuat(m, m, e->rotate);
    // A joint takes only the x scale, and its pose translation is not used.
    xggldMatScale(m, m, e->scale[0], end ? e->scale[1] : 1.0f, end ? e->scale[2] : 1.0f);
    if (end) {
        float p[3];
        // The end's target position goes through the base matrix, not through the joints above it;
        // the solver then bends the chain towards it.
        xggldMatTransformPoint(p, g_Walk.base, e->translate);
        xggldMatSetTranslation(m, p);
    }
}

// Walks the children of a chain node with its matrix pushed.
void ChildrenUnder(const float* m, int32_t child) {
    if (child < 0) return;
    xggldMatrixStackPush(g_Walk.stack, m);
    WalkRun(child);
    xggldMatrixStackPop(g_Walk.stack);
}

// The chain rooted at a, with the top holding a's parent matrix. Leaves the
// stack as it found it; a's following siblings are walked by the caller.
void ChainWalk(uint32_t a, bool two) {
    const XggldNode* nodes = g_Walk.nodes;
    const int32_t b = nodes[a].child;
    const int32_t c = two && b >= 0 ? nodes[b].child : -1;
    if (b < 0 || (two && c < 0)) return;  // refused by the model check
    float r[16], la[16], lb[16], m[16], e[16];
    // Works on a copy because the solver's result is later used as a's own matrix, while the stack
    // top must stay the parent's matrix for a's siblings.
    xggldMatCopy(r, Top());
    // The locals are evaluated from root to end, the same order as a plain depth-first walk, which
    // keeps the motion cursor moving in tree order.
    ChainLocal(la, a, false);
    if (two) {
        ChainLocal(lb, static_cast<uint32_t>(b), false);
        ChainLocal(e, static_cast<uint32_t>(c), true);
        xggldChainSolve2(r, la, m, lb, e, nodes[a].boxHalf[0], nodes[b].boxHalf[0],
                         (nodes[b].flags & XGGLD_NODE_CHAIN_BEND) != 0);
    } else {
        ChainLocal(e, static_cast<uint32_t>(b), true);
        xggldChainSolve1(r, la, e, nodes[a].boxHalf[0]);
    }
    const uint32_t endIndex = static_cast<uint32_t>(two ? c : b);
    // Done after the solve, so only the end's orientation is replaced; its solved position stays.
    if (nodes[endIndex].flags & XGGLD_NODE_BASE_ORIENT) xggldMatCopyRotation(e, g_Walk.base);

    Palette(a, r, false);
    if (two) Palette(static_cast<uint32_t>(b), m, false);
    Palette(endIndex, e, false);
    Cull(a, r);
    if (two) Cull(static_cast<uint32_t>(b), m);
    Cull(endIndex, e);

    // The remaining branches hang from different joints: siblings of c are children of b and go
    // under m, siblings of b are children of a and go under r. Taking the deepest branch first
    // keeps depth-first order.
    ChildrenUnder(e, nodes[endIndex].child);
    if (two) {
        ChildrenUnder(m, nodes[c].sibling);
        ChildrenUnder(r, nodes[b].sibling);
    } else {
        ChildrenUnder(r, nodes[b].sibling);
    }
}

void WalkRun(int32_t first) {
    // Rest and blend walks treat chain nodes as ordinary nodes.
    const bool chains = g_Walk.kind == kWalkMotion || g_Walk.kind == kWalkPose;
    for (int32_t n = first; n >= 0; n = g_Walk.nodes[n].sibling) {
        const uint32_t index = static_cast<uint32_t>(n);
        const uint32_t flags = g_Walk.nodes[n].flags;
        if (chains && (flags & (XGGLD_NODE_CHAIN1_ROOT | XGGLD_NODE_CHAIN2_ROOT))) {
            // If both root flags are set, the two-joint form wins.
            ChainWalk(index, (flags & XGGLD_NODE_CHAIN2_ROOT) != 0);
            continue;
        }
        // The null push leaves a copy of the parent's matrix on top, which NodeStep then turns
        // into the node's matrix in place.
        xggldMatrixStackPush(g_Walk.stack, nullptr);
        NodeStep(index);
        const float* top = Top();
        Palette(index, top, true);
        Cull(index, top);
        // Only children recurse, so both call depth and matrix stack use follow the tree's depth
        // and not the number of siblings.
        WalkRun(g_Walk.nodes[n].child);
        xggldMatrixStackPop(g_Walk.stack);
    }
}

void Run(Kind kind, Family family, float* palette, uint32_t* flags, const XggldModel* model, const float* base,
         xggldMatrixStack* stack, uint32_t option) {
    g_Walk.kind = kind;
    g_Walk.family = family;
    g_Walk.palette = palette;
    g_Walk.flags = flags;
    g_Walk.option = option;
    g_Walk.model = model;
    g_Walk.nodes = model->nodes.Get();
    g_Walk.stack = stack;
    g_Walk.base = base != nullptr ? base : kIdentity;
    g_Walk.cursor = 0;
    g_Walk.cursorB = 0;
    // Leaves before node 0 is read; the stack and outputs stay untouched.
    if (model->nodeCount == 0) return;
    // The base acts as the parent matrix of node 0 and its siblings.
    xggldMatrixStackLoad(stack, g_Walk.base);
    WalkRun(0);
}

}  // namespace

float xggldWalkGetScaleFactor(int32_t family) { return family >= 0 && family < 3 ? g_ScaleFactor[family] : 0.0f; }

void xggldWalkResetScaleFactors() { g_ScaleFactor[0] = g_ScaleFactor[1] = g_ScaleFactor[2] = 1.0f; }

void xggldModelWalkRest(float* palette, uint32_t* nodeFlags, const XggldModel* model, const float* base,
                        xggldMatrixStack* stack, uint32_t option) {
    Run(kWalkRest, kRest, palette, nodeFlags, model, base, stack, option);
}

int32_t xggldModelWalkMotion(float* palette, uint32_t* nodeFlags, const XggldModel* model,
                             const XggldMotionData* motion, float frame, const float* base, xggldMatrixStack* stack,
                             uint32_t option) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return 0;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        // The fallback runs as a rest walk, so it uses and updates the rest family's scale factor,
        // not the motion one.
        xggldModelWalkRest(palette, nodeFlags, model, base, stack, option);
        return 1;
    }
    // Must be set before Run, which starts walking at once.
    g_Walk.motion = motion;
    g_Walk.frame = x;
    Run(kWalkMotion, kMotion, palette, nodeFlags, model, base, stack, option);
    return 1;
}

void xggldPoseWalk(float* palette, uint32_t* nodeFlags, const XggldModel* model, const XggldPoseEntry* pose,
                   const float* base, xggldMatrixStack* stack, uint32_t option) {
    g_Walk.pose = pose;
    Run(kWalkPose, kPose, palette, nodeFlags, model, base, stack, option);
}

void xggldModelWalkMotionBlend(float* palette, uint32_t* nodeFlags, const XggldModel* model,
                               const XggldMotionData* motionA, float frameA, const XggldMotionData* motionB,
                               float frameB, float w, const float* base, xggldMatrixStack* stack, uint32_t option) {
    const bool a = (motionA->flags & XGGLD_MOTION_NODES) != 0;
    const bool b = (motionB->flags & XGGLD_MOTION_NODES) != 0;
    if (a && b) {
        float xa, xb;
        // If A's frame does not map, B plays alone, as a full motion walk with chains solved. It
        // gets the raw frameB because that walk maps the frame itself; if B does not map either,
        // the result is the rest pose.
        if (!xggldMotionMapFrame(&xa, motionA->flags, motionA->first, motionA->last, frameA)) {
            xggldModelWalkMotion(palette, nodeFlags, model, motionB, frameB, base, stack, option);
            return;
        }
        if (!xggldMotionMapFrame(&xb, motionB->flags, motionB->first, motionB->last, frameB)) {
            xggldModelWalkMotion(palette, nodeFlags, model, motionA, frameA, base, stack, option);
            return;
        }
        g_Walk.motion = motionA;
        g_Walk.frame = xa;
        g_Walk.motionB = motionB;
        g_Walk.frameB = xb;
        g_Walk.weight = w;
        Run(kWalkBlend, kPose, palette, nodeFlags, model, base, stack, option);
    } else if (a) {
        xggldModelWalkMotion(palette, nodeFlags, model, motionA, frameA, base, stack, option);
    } else if (b) {
        xggldModelWalkMotion(palette, nodeFlags, model, motionB, frameB, base, stack, option);
    }
}

// Recovers each node's rest matrix as base times the inverse of its inverse bind matrix. The nodes
// are therefore independent of each other and can be visited in index order. The scale factor is
// local: it starts at 1, node 0 may replace it, and g_ScaleFactor is not touched.
void xggldModelCalcRestNodeFlags(uint32_t* nodeFlags, const XggldModel* model, const float* base, uint32_t option) {
    const float* b = base != nullptr ? base : kIdentity;
    const XggldNode* nodes = model->nodes.Get();
    float factor = 1.0f;
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        const XggldNode* node = &nodes[i];
        float w[16];
        if (node->flags & XGGLD_NODE_NO_BIND) {
            xggldMatCopy(w, b);
        } else if (node->flags & XGGLD_NODE_BIND_TRANSLATE) {
            // A pure translation is inverted by negating it: an inverse bind offset of (0, -5, 0)
            // puts the node at (0, 5, 0) relative to the base.
            xggldMatTranslate(w, b, -node->inverseBind[12], -node->inverseBind[13], -node->inverseBind[14]);
        } else {
            float inverse[16];
            if (node->flags & XGGLD_NODE_BIND_ORTHO) {
                xggldMatInverseOrtho(inverse, node->inverseBind);
            } else {
                xggldMatInverse(inverse, node->inverseBind);
            }
            xggldMatMultiply(w, b, inverse);
        }
        if (i == 0 && option != 0) factor = xggldMatrixScaleBound(w);
        xggldNodeCull(nodeFlags, nodes, model->nodeCount, i, w, factor, option);
    }
}

void xggldMotionEvalVisibility(uint32_t* nodeFlags, const XggldMotionData* motion, float frame) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) return;
    const XggldChannel* channels = motion->channels.Get();
    const bool motionClamp = (motion->flags & XGGLD_PLAY_CLAMP) != 0;
    for (uint32_t c = 0; c < motion->channelCount; ++c) {
        const XggldChannel* channel = &channels[c];
        if (!(channel->kind & XGGLD_CH_VISIBILITY)) continue;
        // Both ends are inclusive, and a channel outside its active range leaves its node's word
        // alone.
        if (!(channel->activeFirst <= x && x <= channel->activeLast)) continue;
        uint32_t mode = channel->mode;
        // On the last active frame of a clamped motion, the channel's own play mode is swapped for
        // clamp, so that mode does not decide how the final frame maps.
        if (motionClamp && x == channel->activeLast) {
            mode = (mode & ~(XGGLD_MODE_PLAY_MASK | XGGLD_MODE_EVENT_BIT)) | XGGLD_PLAY_CLAMP;
        }
        float local;
        if (!xggldMotionMapFrame(&local, mode, channel->keyFirst, channel->keyLast, x)) continue;
        // Bits are added, never removed; the caller has to clear the words between frames.
        if (xggldChannelEvalVisibility(channel, local) != 0) nodeFlags[channel->target] |= 0x1;
    }
}

void xggldModelCalcBindMatrices(uint32_t* nodeFlags, float* matrices, const XggldModel* model, uint32_t option) {
    // The tree depth is at most the node count; a model deeper than the
    // stack keeps the parents' matrices of the deepest level it reaches.
    static float s_Buffer[16 * 257];
    xggldMatrixStack stack;
    xggldMatrixStackInit(&stack, s_Buffer, 256);
    // Null flags make Cull return early, so this pass writes matrices only and leaves the
    // remembered rest factor as it was. The flags are computed separately below.
    xggldModelWalkRest(matrices, nullptr, model, nullptr, &stack, 0);
    if (nodeFlags != nullptr) xggldModelCalcRestNodeFlags(nodeFlags, model, nullptr, option);
}
