/*
 * Sorts nodes and whole models against the view volume. xggldNodeCull handles one node and gathers
 * the outcome in that node's flag word; when a subtree has to go, it passes bits down through
 * xggldNodeFlagsOrSubtree, and descendants visited later return early on 0x1 or 0x400. That saving
 * needs parents to be visited before their children. The model functions instead place node 0, at
 * rest or under a motion, and test one bounding sphere with the resulting matrix.
 */
#include "graphics/xgld_node_cull.h"

#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"
#include "graphics/xgld_view.h"

namespace {

// Outside is tested first and so wins over inside; a result with just the near or far crossing
// bits gives 0.
int32_t Reduce(int32_t code) {
    if (code & XGGLD_CULL_OUTSIDE) return 1;
    if (code & XGGLD_CULL_INSIDE) return 2;
    return 0;
}

int32_t TestBound(const XggldModel* model, const float* m) {
    return Reduce(xggldCullSphereScaled(model->bound, m, model->bound[3]));
}

}  // namespace

void xggldNodeFlagsOrSubtree(uint32_t* words, const XggldNode* nodes, uint32_t nodeCount, int32_t first,
                             uint32_t bits) {
    if (first < 0 || static_cast<uint32_t>(first) >= nodeCount) return;
    // Parents precede their children: one forward pass marks the subtree.
    uint8_t in[0x8000 / 8] = {};
    // One bit a node: node 13 is bit 5 of byte 1.
    auto mark = [&](uint32_t i) { in[i >> 3] |= static_cast<uint8_t>(1u << (i & 7)); };
    auto marked = [&](int32_t i) { return i >= 0 && (in[i >> 3] & (1u << (i & 7))) != 0; };
    for (int32_t s = first; s >= 0 && static_cast<uint32_t>(s) < nodeCount && s < 0x8000; s = nodes[s].sibling) {
        mark(static_cast<uint32_t>(s));
        // Sibling links have to rise; following a link back to an earlier node could loop for
        // ever.
        if (nodes[s].sibling <= s) break;
    }
    for (uint32_t i = static_cast<uint32_t>(first); i < nodeCount && i < 0x8000; ++i) {
        // Accepting just a parent with a lower index means the parent's mark is final by the time
        // its child is reached.
        if (!marked(static_cast<int32_t>(i)) && marked(nodes[i].parent) && nodes[i].parent < static_cast<int32_t>(i)) {
            mark(i);
        }
        if (marked(static_cast<int32_t>(i))) words[i] |= bits;
    }
}

int32_t xggldNodeCullBox(const XggldNode* node, const float* m) {
    return xggldCullBox(node->boundCentre, m, node->boxHalf[0], node->boxHalf[1], node->boxHalf[2]);
}

void xggldNodeCull(uint32_t* words, const XggldNode* nodes, uint32_t nodeCount, uint32_t index, const float* m,
                   float factor, uint32_t option) {
    uint32_t w = words[index];
    if (w & (0x1 | 0x400)) return;
    const XggldNode& node = nodes[index];
    if (node.flags & XGGLD_NODE_HIDDEN) w |= 0x1;
    // The walk starts at node.child and follows its siblings, so it covers the whole subtree below
    // this node.
    if (node.flags & XGGLD_NODE_HIDDEN_TREE) {
        words[index] = w | 0x1;
        xggldNodeFlagsOrSubtree(words, nodes, nodeCount, node.child, 0x1);
        return;
    }
    if (option == 0 || (node.palette < 0 && !(option & 0x8))) {
        words[index] = w;
        return;
    }
    int32_t result;
    if ((node.flags & XGGLD_NODE_HAS_BOX) && !(node.flags & XGGLD_NODE_TEST_SPHERE) && !(option & 0x20)) {
        result = xggldNodeCullBox(&node, m);
    } else if (option & 0x10) {
        result = xggldCullSphereScaled(node.boundCentre, m, node.boundRadius);
    } else {
        result = xggldCullSphere(node.boundCentre, m, node.boundRadius, factor);
    }
    w |= static_cast<uint32_t>(result);
    // The test reads w, not result, so an outside bit that was already in the word counts as well.
    if (w & XGGLD_CULL_OUTSIDE) {
        w |= (option & 0x2) ? 0x400 : 0x1;
        words[index] = w;
        // The descendants get this node's whole word, including the 0x1 or 0x400 just added.
        if (option & 0x8) xggldNodeFlagsOrSubtree(words, nodes, nodeCount, node.child, w);
        return;
    }
    words[index] = w;
}

int32_t xggldCullBoundRest(const XggldModel* model, const float* m) {
    float placed[16];
    xggldMatCopy(placed, m);
    if (model->nodeCount != 0) {
        const XggldNode& node = model->nodes.Get()[0];
        if (!(node.flags & XGGLD_NODE_NO_TRANSLATE)) {
            xggldMatTranslate(placed, placed, node.translate[0], node.translate[1], node.translate[2]);
        }
        if (!(node.flags & XGGLD_NODE_NO_ROTATE)) xggldMatRotateByOrder(placed, node.rotate, node.flags);
        // Multiplied in last, so a point goes through the inverse bind first and is then rotated
        // and translated.
        if (!(node.flags & XGGLD_NODE_NO_BIND)) xggldMatMultiply(placed, placed, node.inverseBind);
    }
    return TestBound(model, placed);
}

int32_t xggldCullBoundAnimated(const XggldModel* model, const XggldMotionData* motion, const float* m, float frame) {
    float placed[16];
    xggldMatCopy(placed, m);
    if (model->nodeCount != 0) {
        xggldNodeEvalMotion(placed, nullptr, m, &model->nodes.Get()[0], 0, motion, 0, frame);
    }
    return TestBound(model, placed);
}

int32_t xggldCullBound(const XggldModel* model, const XggldMotionData* motion, float frame, const float* m) {
    if (motion != nullptr) {
        if (!(motion->flags & XGGLD_MOTION_NODES)) return -1;
        float mapped;
        // A frame that does not map falls through to the rest placement below.
        if (xggldMotionMapFrame(&mapped, motion->flags, motion->first, motion->last, frame)) {
            return xggldCullBoundAnimated(model, motion, m, mapped);
        }
    }
    return xggldCullBoundRest(model, m);
}
