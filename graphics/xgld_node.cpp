/*
 * Turns a model's node tree, with or without a node motion at a frame, into node matrices and
 * palette matrices. A node starts from a copy of its parent's matrix (the base for node 0) and
 * takes translation, orientation changes, rotation and scale in that order; under a motion,
 * EvalNode first replaces rest values by channel values. Whole-model walks go up the node indices,
 * so a parent is ready before its children, and hand a channel cursor from node to node. Joint
 * chains are solved as a unit when the walk meets their root. Single-node functions walk just the
 * path from the root.
 */
#include "graphics/xgld_node.h"

#include <cstring>

#include "graphics/xgld_chain.h"
#include "graphics/xgld_math.h"

namespace {

XggldUserChannelCallback g_UserCallback = nullptr;
// The model whose nodes are being evaluated, for the user-channel record.
const XggldModel* g_EvalModel = nullptr;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

const XggldNode* Nodes(const XggldModel* model) { return model->nodes.Get(); }

// The mode word also holds the play mode and the event bit, so the interpolation has to be masked
// out before it is compared.
uint32_t Interp(const XggldChannel* channel) { return channel->mode & XGGLD_MODE_INTERP_MASK; }

// Compares whole values, not bits: a kind that combines two axes matches none of them and gives
// -1, which callers treat as no value.
int Component(uint32_t kind, uint32_t x, uint32_t y, uint32_t z) {
    if (kind == x) return 0;
    if (kind == y) return 1;
    if (kind == z) return 2;
    return -1;
}

// One float component by the one-component kinds (linear, constant, bezier, hermite).
int EvalFloat1(const XggldChannel* channel, float frame, float* out) {
    // The interpolation decides the key layout: linear and constant share one record type, bezier
    // and hermite each have their own. Reading keys under the wrong mode would step through them
    // with the wrong stride.
    const void* keys = channel->keys.Get();
    const uint32_t count = channel->keyCount;
    switch (Interp(channel)) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyFloatLinear(static_cast<const XggldKeyF1*>(keys), count, frame, out);
            return count != 0;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyFloatConstant(static_cast<const XggldKeyF1*>(keys), count, frame, out);
            return count != 0;
        case XGGLD_INTERP_BEZIER:
            xggldKeyFloatBezier(static_cast<const XggldKeyFB*>(keys), count, frame, out);
            return count != 0;
        case XGGLD_INTERP_HERMITE:
            xggldKeyFloatHermite(static_cast<const XggldKeyFH*>(keys), count, frame, out);
            return count != 0;
        default:
            // An interpolation without a one-component evaluator leaves *out alone, so the
            // caller's starting value stays in force.
            return 0;
    }
}

// Three-component keys come in linear and constant form here; under another interpolation out
// keeps its values and the result is 0.
int EvalFloat3(const XggldChannel* channel, float frame, float* out) {
    const XggldKeyF3* keys = static_cast<const XggldKeyF3*>(channel->keys.Get());
    switch (Interp(channel)) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyVec3Linear(keys, channel->keyCount, frame, out);
            return channel->keyCount != 0;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyVec3Constant(keys, channel->keyCount, frame, out);
            return channel->keyCount != 0;
        default:
            return 0;
    }
}

// Translation or scale: one component into out[axis], or all three.
int EvalVector(const XggldChannel* channel, float frame, float* out, uint32_t all, uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t kind = channel->kind & all;
    // The full mask has to be tested first, because it selects the three-component key layout.
    // What is left must name exactly one axis, and then just out[axis] is passed on, so the other
    // two components keep their rest or earlier channel values.
    if (kind == all) return EvalFloat3(channel, frame, out);
    const int axis = Component(kind, x, y, z);
    if (axis < 0) return 0;
    return EvalFloat1(channel, frame, &out[axis]);
}

}  // namespace

void xggldSetUserChannelCallback(XggldUserChannelCallback callback) { g_UserCallback = callback; }
XggldUserChannelCallback xggldGetUserChannelCallback() { return g_UserCallback; }

// Works on the upper 3x3 part of a column-major 4x4 matrix; the translation in elements 12 to 14
// and the fourth row stay as they are.
void xggldMatCopyRotation(float* dst, const float* src) {
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = src[4 * c + r];
    }
}

void xggldMatTranslateInPlace(float* m, float x, float y, float z) { xggldMatTranslate(m, m, x, y, z); }

void xggldMatScaleInPlace(float* m, float x, float y, float z) { xggldMatScale(m, m, x, y, z); }

// Scales the column by the reciprocal root of its squared length: (0, 3, 4) has squared length 25,
// so k is about 0.2 and the column becomes about (0, 0.6, 0.8). The column must not have zero
// length.
void xggldMatNormalizeAxis(float* m, int column) {
    float* c = m + 4 * column;
    const float k = xggldRsqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    c[0] *= k;
    c[1] *= k;
    c[2] *= k;
}

void xggldMatRotateXYZInPlace(float* m, int32_t ax, int32_t ay, int32_t az) { xggldMatRotateXYZ(m, m, ax, ay, az); }
void xggldMatRotateXZYInPlace(float* m, int32_t ax, int32_t ay, int32_t az) { xggldMatRotateXZY(m, m, ax, ay, az); }
void xggldMatRotateZXYInPlace(float* m, int32_t ax, int32_t ay, int32_t az) { xggldMatRotateZXY(m, m, ax, ay, az); }

// The angles are stored as x, y, z whatever the order code says; the code changes just the order
// in which the three rotations are multiplied on.
void xggldMatRotateByOrder(float* m, const int32_t* angles, uint32_t flags) {
    switch (flags & XGGLD_NODE_ORDER_MASK) {
        case XGGLD_NODE_ORDER_XZY:
            xggldMatRotateXZYInPlace(m, angles[0], angles[1], angles[2]);
            break;
        case XGGLD_NODE_ORDER_ZXY:
            xggldMatRotateZXYInPlace(m, angles[0], angles[1], angles[2]);
            break;
        default:
            xggldMatRotateXYZInPlace(m, angles[0], angles[1], angles[2]);
            break;
    }
}

namespace {

// Base orientation and column normalisation after the translation step.
void ApplyOrientation(float* m, uint32_t flags, const float* base, bool both) {
    // Must run after a relative translation, which is carried through the parent's rotation
    // columns; replacing those first would move the node. With `both` false (rest pose) a node
    // that takes the base's orientation skips the normalisation; with it true (motion) the copied
    // columns can still be normalised. So with the base-orientation flag and 0x40000 both set,
    // column 0 keeps the base's scale at rest and gets unit length under a motion.
    if (flags & XGGLD_NODE_BASE_ORIENT) {
        xggldMatCopyRotation(m, base);
        if (!both) return;
    }
    if (flags & 0x40000) xggldMatNormalizeAxis(m, 0);
    if (flags & 0x80000) xggldMatNormalizeAxis(m, 1);
    if (flags & 0x100000) xggldMatNormalizeAxis(m, 2);
}

// Takes t as a point in the base's space, not the parent's: t goes through base and overwrites the
// translation of m, while the rotation and scale already in m stay.
void SetAbsoluteTranslation(float* m, const float* base, const float* t) {
    float p[3];
    xggldMatTransformPoint(p, base, t);
    xggldMatSetTranslation(m, p);
}

}  // namespace

void xggldNodeApplyRest(float* m, const XggldNode* node, const float* base) {
    const uint32_t flags = node->flags;
    if (!(flags & XGGLD_NODE_NO_TRANSLATE)) {
        // A chain end stores its translation relative to the base, so the parent's matrix has no
        // say in where it lands.
        if (flags & XGGLD_NODE_CHAIN_END) {
            SetAbsoluteTranslation(m, base, node->translate);
        } else {
            xggldMatTranslateInPlace(m, node->translate[0], node->translate[1], node->translate[2]);
        }
    }
    // No chain is solved in the rest pose: joints use their stored rotation like other nodes,
    // whereas EvalNode starts them from zero angles.
    ApplyOrientation(m, flags, base, false);
    if (!(flags & XGGLD_NODE_NO_ROTATE)) xggldMatRotateByOrder(m, node->rotate, flags);
    if (!(flags & XGGLD_NODE_NO_SCALE)) xggldMatScaleInPlace(m, node->scale[0], node->scale[1], node->scale[2]);
}

int xggldChannelEvalTranslation(const XggldChannel* channel, float frame, float* translate) {
    return EvalVector(channel, frame, translate, XGGLD_CH_TRANSLATE, XGGLD_CH_TRANSLATE_X, XGGLD_CH_TRANSLATE_Y,
                      XGGLD_CH_TRANSLATE_Z);
}

int xggldChannelEvalScale(const XggldChannel* channel, float frame, float* scale) {
    return EvalVector(channel, frame, scale, XGGLD_CH_SCALE, XGGLD_CH_SCALE_X, XGGLD_CH_SCALE_Y, XGGLD_CH_SCALE_Z);
}

int xggldChannelEvalRotation(const XggldChannel* channel, float frame, int32_t* angles, float* quaternion,
                             uint32_t order) {
    const void* keys = channel->keys.Get();
    const uint32_t count = channel->keyCount;
    // Leaving here means the key functions below can count on at least one key.
    if (count == 0) return 0;
    const uint32_t interp = Interp(channel);
    const bool short16 = (channel->kind & XGGLD_CH_KEY_SIZE_MASK) == XGGLD_CH_KEY16;
    const uint32_t kind = channel->kind & XGGLD_CH_ROTATION_MASK;
    // The result is a bit code that EvalNode ORs into its rotation state: 1 means `angles` is to
    // be used, 2 means `quaternion` is.
    if (kind == XGGLD_CH_QUATERNION) {
        const XggldKeyQ* q = static_cast<const XggldKeyQ*>(keys);
        switch (interp) {
            case XGGLD_INTERP_CONSTANT:
                xggldKeyQuatConstant(q, count, frame, quaternion);
                return 2;
            case XGGLD_INTERP_NLERP:
                xggldKeyQuatNlerp(q, count, frame, quaternion);
                return 2;
            case XGGLD_INTERP_SLERP:
                xggldKeyQuatSlerp(q, count, frame, quaternion);
                return 2;
            case XGGLD_INTERP_SQUAD:
                xggldKeyQuatSquad(q, count, frame, quaternion);
                return 2;
            default:
                return 0;
        }
    }
    if (kind == XGGLD_CH_ROTATE) {
        if (short16) {
            const XggldKeyS3* s = static_cast<const XggldKeyS3*>(keys);
            int16_t v[3];
            switch (interp) {
                case XGGLD_INTERP_LINEAR:
                case XGGLD_INTERP_CONSTANT:
                    // The 16-bit evaluators need 16-bit storage, so the current angles are
                    // narrowed into v first and the result is widened with its sign afterwards; an
                    // angle of 49152 passes through v as -16384.
                    v[0] = static_cast<int16_t>(angles[0]);
                    v[1] = static_cast<int16_t>(angles[1]);
                    v[2] = static_cast<int16_t>(angles[2]);
                    if (interp == XGGLD_INTERP_LINEAR) {
                        xggldKeySVec3Linear(s, count, frame, v);
                    } else {
                        xggldKeySVec3Constant(s, count, frame, v);
                    }
                    for (int i = 0; i < 3; ++i) angles[i] = v[i];
                    return 1;
                case XGGLD_INTERP_NLERP:
                    // Euler keys under nlerp, slerp or squad produce a quaternion, so the node's
                    // rotation order has to be passed in: the same three angles mean different
                    // rotations in different orders.
                    xggldKeyEuler16Nlerp(s, count, frame, quaternion, order);
                    return 2;
                case XGGLD_INTERP_SLERP:
                    xggldKeyEuler16Slerp(s, count, frame, quaternion, order);
                    return 2;
                case XGGLD_INTERP_SQUAD:
                    xggldKeyEuler16Squad(s, count, frame, quaternion, order);
                    return 2;
                default:
                    return 0;
            }
        }
        const XggldKeyI3* k = static_cast<const XggldKeyI3*>(keys);
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
                xggldKeyIVec3Linear(k, count, frame, angles);
                return 1;
            case XGGLD_INTERP_CONSTANT:
                xggldKeyIVec3Constant(k, count, frame, angles);
                return 1;
            case XGGLD_INTERP_NLERP:
                xggldKeyEuler32Nlerp(k, count, frame, quaternion, order);
                return 2;
            case XGGLD_INTERP_SLERP:
                xggldKeyEuler32Slerp(k, count, frame, quaternion, order);
                return 2;
            case XGGLD_INTERP_SQUAD:
                xggldKeyEuler32Squad(k, count, frame, quaternion, order);
                return 2;
            default:
                return 0;
        }
    }
    // One axis is animated: the other two entries of `angles` keep what the rest pose or an
    // earlier channel put there.
    const int axis = Component(kind, XGGLD_CH_ROTATE_X, XGGLD_CH_ROTATE_Y, XGGLD_CH_ROTATE_Z);
    if (axis < 0) return 0;
    if (short16) {
        const XggldKeyS1* s = static_cast<const XggldKeyS1*>(keys);
        int16_t v = static_cast<int16_t>(angles[axis]);
        switch (interp) {
            case XGGLD_INTERP_LINEAR:
                xggldKeyShortLinear(s, count, frame, &v);
                break;
            case XGGLD_INTERP_CONSTANT:
                xggldKeyShortConstant(s, count, frame, &v);
                break;
            case XGGLD_INTERP_HERMITE:
                xggldKeyShortHermite(reinterpret_cast<const XggldKeySH*>(keys), count, frame, &v);
                break;
            default:
                return 1;  // other kinds leave the angles as they were
        }
        angles[axis] = v;
        return 1;
    }
    switch (interp) {
        case XGGLD_INTERP_LINEAR:
            xggldKeyIntLinear(static_cast<const XggldKeyI1*>(keys), count, frame, &angles[axis]);
            return 1;
        case XGGLD_INTERP_CONSTANT:
            xggldKeyIntConstant(static_cast<const XggldKeyI1*>(keys), count, frame, &angles[axis]);
            return 1;
        case XGGLD_INTERP_BEZIER:
            xggldKeyIntBezier(static_cast<const XggldKeyIB*>(keys), count, frame, &angles[axis]);
            return 1;
        case XGGLD_INTERP_HERMITE:
            xggldKeyIntHermite(static_cast<const XggldKeyIH*>(keys), count, frame, &angles[axis]);
            return 1;
        default:
            return 0;
    }
}

// One 32-bit slot carries either kind of value. The record handed to the callback includes the
// channel's kind word, by which the receiver can tell an int from a float.
int xggldChannelEvalUser(const XggldChannel* channel, float frame, int32_t* value) {
    const uint32_t count = channel->keyCount;
    if (count == 0) return 0;
    const XggldKeyI1* keys = static_cast<const XggldKeyI1*>(channel->keys.Get());
    if (channel->kind & XGGLD_CH_USER_INT) {
        switch (Interp(channel)) {
            case XGGLD_INTERP_LINEAR:
                xggldKeyUserIntLinear(keys, count, frame, value);
                return 1;
            case XGGLD_INTERP_CONSTANT:
                xggldKeyUserIntConstant(keys, count, frame, value);
                return 1;
            case XGGLD_INTERP_EVENT:
                // The event evaluator's own result is passed on, so a frame for which it returns 0
                // makes EvalNode skip the callback.
                return xggldKeyEvent(keys, count, frame, value);
            default:
                *value = 0;
                return 1;
        }
    }
    float f = 0.0f;
    // The key count is known to be non-zero here, so this fails just for an interpolation
    // EvalFloat1 does not handle; the channel then still reports a value, 0.0.
    if (!EvalFloat1(channel, frame, &f)) f = 0.0f;
    // Copies the bits without converting: 1.0 arrives in *value as 0x3F800000, not as 1.
    std::memcpy(value, &f, 4);
    return 1;
}

int32_t xggldChannelEvalVisibility(const XggldChannel* channel, float frame) {
    // Zero means visible, so a channel without keys or with another interpolation shows the node.
    if (Interp(channel) != XGGLD_INTERP_CONSTANT || channel->keyCount == 0) return 0;
    int32_t value = 0;
    xggldKeyVisibility(static_cast<const XggldKeyI1*>(channel->keys.Get()), channel->keyCount, frame, &value);
    return value;
}

namespace {

// xggldNodeEvalMotion, also telling whether the translation step ran.
uint32_t EvalNode(float* m, int32_t* hidden, const float* base, const XggldNode* node, uint32_t index,
                  const XggldMotionData* motion, uint32_t cursor, float frame, bool* translated) {
    const uint32_t flags = node->flags;
    // Rest values are the starting point, so a channel that animates one axis leaves the others at
    // rest.
    float t[3] = {node->translate[0], node->translate[1], node->translate[2]};
    float s[3] = {node->scale[0], node->scale[1], node->scale[2]};
    int32_t angles[3] = {node->rotate[0], node->rotate[1], node->rotate[2]};
    // The bend of a joint comes from the chain solve, so its stored rest angles are dropped;
    // rotation channels can still supply new ones.
    if (flags & XGGLD_NODE_CHAIN_JOINT) angles[0] = angles[1] = angles[2] = 0;
    float q[4] = {0, 0, 0, 1};
    // These three tell whether each step runs. The node's flags can switch a step off, but a
    // matching channel switches it on again.
    uint32_t translate = (flags & XGGLD_NODE_NO_TRANSLATE) ? 0 : 1;
    uint32_t rotate = (flags & XGGLD_NODE_NO_ROTATE) ? 0 : 1;
    uint32_t scale = (flags & XGGLD_NODE_NO_SCALE) ? 0 : 1;
    if (hidden != nullptr) *hidden = 0;

    const XggldChannel* channels = motion->channels.Get();
    const uint32_t count = motion->channelCount;
    const bool motionClamp = (motion->flags & XGGLD_PLAY_CLAMP) != 0;
    uint32_t c = cursor;
    for (; c < count; ++c) {
        const XggldChannel* channel = &channels[c];
        // Relies on channels sorted by rising target. Lower targets are skipped, not treated as an
        // error, because chain steps leave the cursor behind. With targets 0, 0, 2, 2, node 0
        // returns cursor 2, node 1 breaks at once and also returns 2, and node 2 returns 4, the
        // channel count.
        if (channel->target < index) continue;
        if (channel->target > index) break;
        if (channel->kind == 0) continue;
        // Written as a negated range test so that a NaN frame is skipped too.
        if (!(channel->activeFirst <= frame && frame <= channel->activeLast)) continue;
        uint32_t mode = channel->mode;
        // On its last active frame, a channel of a clamped motion is mapped by the clamp rule in
        // place of its own play mode, and without the event bit. The changed mode serves the frame
        // mapping alone; evaluation and the user record still read channel->mode.
        if (motionClamp && frame == channel->activeLast) {
            mode = (mode & ~(XGGLD_MODE_PLAY_MASK | XGGLD_MODE_EVENT_BIT)) | XGGLD_PLAY_CLAMP;
        }
        float x;
        if (!xggldMotionMapFrame(&x, mode, channel->keyFirst, channel->keyLast, frame)) continue;
        const uint32_t kind = channel->kind;
        // The groups are tested in a fixed order and the first match wins, so a channel is
        // evaluated as one kind even if its kind word has bits of several groups.
        if (kind & XGGLD_CH_ROTATION_MASK) {
            rotate |= static_cast<uint32_t>(xggldChannelEvalRotation(channel, x, angles, q, flags & 0xF00));
        } else if (kind & XGGLD_CH_TRANSLATE) {
            xggldChannelEvalTranslation(channel, x, t);
            translate |= 1;
        } else if (kind & XGGLD_CH_SCALE) {
            xggldChannelEvalScale(channel, x, s);
            scale |= 1;
        } else if (kind & XGGLD_CH_USER_MASK) {
            if (g_UserCallback == nullptr) continue;
            XggldUserChannel record{};
            if (!xggldChannelEvalUser(channel, x, &record.value.i)) continue;
            record.node = static_cast<int32_t>(index);
            // The record gets the frame passed in for the node, not x, which has been mapped into
            // this channel's key range.
            record.frame = frame;
            record.motion.Set(motion);
            record.channel = static_cast<int32_t>(c);
            record.word0 = channel->kind;
            record.word1 = channel->mode;
            record.model.Set(g_EvalModel);
            g_UserCallback(&record);
        } else if (kind & XGGLD_CH_VISIBILITY) {
            // With several active visibility channels on one node, the last one in channel order
            // decides.
            if (hidden != nullptr) *hidden = xggldChannelEvalVisibility(channel, x);
        }
    }

    if (translated != nullptr) *translated = translate == 1;
    if (translate == 1) {
        if (flags & XGGLD_NODE_CHAIN_END) {
            SetAbsoluteTranslation(m, base, t);
        } else {
            xggldMatTranslateInPlace(m, t[0], t[1], t[2]);
        }
    }
    ApplyOrientation(m, flags, base, true);
    // Angles are used just when no channel gave a quaternion. A node with a rest rotation starts
    // at 1; a quaternion channel makes it 3, so this line is skipped and the next one applies q
    // alone. Applying both would rotate the node twice.
    if (rotate == 1) xggldMatRotateByOrder(m, angles, flags);
    if (rotate & 2) xggldMatMultiplyQuat(m, m, q);
    if (scale == 1) xggldMatScaleInPlace(m, s[0], s[1], s[2]);
    return c;
}

// The end's local matrix for a chain solve: evaluated from identity, its
// translation the target in the base's space.
void EvalChainEnd(float* e, const float* base, const XggldNode* nodes, uint32_t end, const XggldMotionData* motion,
                  uint32_t cursor, float frame) {
    xggldMatIdentity(e);
    bool translated = false;
    EvalNode(e, nullptr, base, &nodes[end], end, motion, cursor, frame, &translated);
    // A chain end's evaluated translation is already base-space; without
    // one the target is the base's origin.
    if (!translated || !(nodes[end].flags & XGGLD_NODE_CHAIN_END)) {
        // Covers both remaining cases: a node that is no chain end has, say, (1, 2, 3) in e,
        // measured from identity, and gets base x (1, 2, 3); a node without translation has (0, 0,
        // 0) and gets the base's origin.
        float t[3];
        xggldMatGetTranslation(t, e);
        SetAbsoluteTranslation(e, base, t);
    }
}

// Called after the solve, and overwrites the whole 3x3 part of e, so an end with this flag shows
// the base's rotation and scale and loses its own.
void EndOrientation(float* e, const XggldNode* end, const float* base) {
    if (end->flags & XGGLD_NODE_BASE_ORIENT) xggldMatCopyRotation(e, base);
}

// Replacing null by identity once at the entry points lets the code below use base without testing
// it.
const float* BaseOr(const float* base) { return base != nullptr ? base : kIdentity; }

// Chain solves from a parent matrix; results into r (root), m (middle), e (end).
void SolveChain1(float* r, float* e, const XggldNode* nodes, const float* base, uint32_t root, uint32_t end,
                 const XggldMotionData* motion, uint32_t cursor, float frame) {
    float la[16];
    xggldMatIdentity(la);
    // Root and end are both evaluated from the same cursor and the returned cursors are dropped;
    // this works because EvalNode skips channels of lower nodes. r must hold the parent's matrix
    // on entry, while la is the root's transform measured from identity.
    EvalNode(la, nullptr, base, &nodes[root], root, motion, cursor, frame, nullptr);
    EvalChainEnd(e, base, nodes, end, motion, cursor, frame);
    xggldChainSolve1(r, la, e, nodes[root].boxHalf[0]);
    EndOrientation(e, &nodes[end], base);
}

void SolveChain2(float* r, float* m, float* e, const XggldNode* nodes, const float* base, uint32_t root,
                 uint32_t middle, uint32_t end, const XggldMotionData* motion, uint32_t cursor, float frame) {
    float la[16], lb[16];
    xggldMatIdentity(la);
    xggldMatIdentity(lb);
    EvalNode(la, nullptr, base, &nodes[root], root, motion, cursor, frame, nullptr);
    EvalNode(lb, nullptr, base, &nodes[middle], middle, motion, cursor, frame, nullptr);
    EvalChainEnd(e, base, nodes, end, motion, cursor, frame);
    // Each joint's boxHalf[0] is an input of the solve here, so that field affects more than a box
    // on chain nodes. User channels of the three nodes have already been reported by now, in the
    // order root, middle, end.
    xggldChainSolve2(r, la, m, lb, e, nodes[root].boxHalf[0], nodes[middle].boxHalf[0],
                     (nodes[middle].flags & XGGLD_NODE_CHAIN_BEND) != 0);
    EndOrientation(e, &nodes[end], base);
}

}  // namespace

uint32_t xggldNodeEvalMotion(float* m, int32_t* hidden, const float* base, const XggldNode* node, uint32_t index,
                             const XggldMotionData* motion, uint32_t cursor, float frame) {
    return EvalNode(m, hidden, BaseOr(base), node, index, motion, cursor, frame, nullptr);
}

void xggldModelCalcRestMatrices(float* matrices, const XggldModel* model, const float* base) {
    base = BaseOr(base);
    const XggldNode* nodes = Nodes(model);
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        float* m = matrices + 16 * i;
        // Reads the parent's finished matrix, so the walk depends on parents having lower indices
        // than their children.
        xggldMatCopy(m, i == 0 ? base : matrices + 16 * nodes[i].parent);
        xggldNodeApplyRest(m, &nodes[i], base);
    }
}

void xggldModelCalcMotionMatrices(float* matrices, const XggldModel* model, const XggldMotionData* motion, float frame,
                                  const float* base) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    // First of two mappings: the motion's play mode maps the caller's frame to x, and EvalNode
    // then maps x again into each active channel's own key range.
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        xggldModelCalcRestMatrices(matrices, model, base);
        return;
    }
    base = BaseOr(base);
    g_EvalModel = model;
    const XggldNode* nodes = Nodes(model);
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        float* m = matrices + 16 * i;
        const uint32_t flags = nodes[i].flags;
        // Chain nodes that are not roots match no branch on purpose: the step at their root has
        // already written their matrices, and evaluating them here would overwrite the solved
        // result. The cursor does not move during a chain; the next plain node skips the chain's
        // channels.
        if (i == 0 || !(flags & XGGLD_NODE_CHAIN_MASK)) {
            xggldMatCopy(m, i == 0 ? base : matrices + 16 * nodes[i].parent);
            cursor = EvalNode(m, nullptr, base, &nodes[i], i, motion, cursor, x, nullptr);
        } else if (flags & XGGLD_NODE_CHAIN2_ROOT) {
            xggldChainStepMotion2(matrices, model, base, i, cursor, motion, x);
        } else if (flags & XGGLD_NODE_CHAIN1_ROOT) {
            xggldChainStepMotion1(matrices, model, base, i, cursor, motion, x);
        }
    }
    // Cleared so that a later direct call of xggldNodeEvalMotion does not report this model in its
    // user records. A nested evaluation started from the callback would clear it too early.
    g_EvalModel = nullptr;
}

void xggldChainStepMotion1(float* matrices, const XggldModel* model, const float* base, uint32_t root, uint32_t cursor,
                           const XggldMotionData* motion, float frame) {
    base = BaseOr(base);
    const XggldNode* nodes = Nodes(model);
    const int end = nodes[root].child;
    if (end < 0) return;  // refused by the model check; kept safe here
    float* r = matrices + 16 * root;
    // The parent's matrix must already be in the array. It is copied into the root's own slot,
    // which serves as the solver's input and then receives the root's result.
    xggldMatCopy(r, nodes[root].parent >= 0 ? matrices + 16 * nodes[root].parent : base);
    SolveChain1(r, matrices + 16 * end, nodes, base, root, static_cast<uint32_t>(end), motion, cursor, frame);
}

void xggldChainStepMotion2(float* matrices, const XggldModel* model, const float* base, uint32_t root, uint32_t cursor,
                           const XggldMotionData* motion, float frame) {
    base = BaseOr(base);
    const XggldNode* nodes = Nodes(model);
    const int middle = nodes[root].child;
    const int end = middle >= 0 ? nodes[middle].child : -1;
    // Both links, root to middle and middle to end, must exist; otherwise nothing is written for
    // the three nodes.
    if (end < 0) return;
    float* r = matrices + 16 * root;
    xggldMatCopy(r, nodes[root].parent >= 0 ? matrices + 16 * nodes[root].parent : base);
    SolveChain2(r, matrices + 16 * middle, matrices + 16 * end, nodes, base, root, static_cast<uint32_t>(middle),
                static_cast<uint32_t>(end), motion, cursor, frame);
}

// The rest and motion walks already build their base into the node matrices. Passing the same base
// again here applies it twice: a base that moves by 5 would move the palette by 10. Slots that no
// node names keep their old contents.
void xggldModelCalcWorldMatrices(float* palette, const XggldModel* model, const float* matrices, const float* base) {
    const XggldNode* nodes = Nodes(model);
    for (uint32_t i = 0; i < model->nodeCount; ++i) {
        const int slot = nodes[i].palette;
        if (slot < 0) continue;
        float* out = palette + 16 * slot;
        const float* m = matrices + 16 * i;
        if (base != nullptr) {
            xggldMatMultiply(out, base, m);
        } else {
            xggldMatCopy(out, m);
        }
        // The destination is also the left operand, so xggldMatMultiply has to accept overlapping
        // arguments.
        if (!(nodes[i].flags & XGGLD_NODE_NO_BIND)) xggldMatMultiply(out, out, nodes[i].inverseBind);
    }
}

void xggldMatMultiplyArray(float* out, const float* base, const float* matrices, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (matrices != nullptr) {
            xggldMatMultiply(out + 16 * i, base, matrices + 16 * i);
        } else {
            xggldMatCopy(out + 16 * i, base);
        }
    }
}

namespace {

// Node indices from the root down to `index` (parents precede children, so
// the path is at most index + 1 long); returns its length.
constexpr int kPathMax = 0x8000;
// Collects the nodes upwards and then reverses them: node 5 with parent 2 and grandparent 0 is
// gathered as 5, 2, 0 and returned as 0, 2, 5. The depth limit matches the callers' arrays, and
// indices up to 0x7FFF fit the 16-bit entries.
int NodePath(const XggldNode* nodes, uint32_t index, int16_t* path) {
    int depth = 0;
    for (int32_t n = static_cast<int32_t>(index); n >= 0 && depth < kPathMax; n = nodes[n].parent) {
        path[depth++] = static_cast<int16_t>(n);
    }
    for (int i = 0; i < depth / 2; ++i) {
        const int16_t t = path[i];
        path[i] = path[depth - 1 - i];
        path[depth - 1 - i] = t;
    }
    return depth;
}

}  // namespace

void xggldModelGetNodeMatrix(float* out, const XggldModel* model, uint32_t index, const float* base) {
    base = BaseOr(base);
    const XggldNode* nodes = Nodes(model);
    int16_t path[kPathMax];
    const int depth = NodePath(nodes, index, path);
    xggldMatCopy(out, base);
    // Applies ancestors from the top down onto one matrix, so no array for the whole model is
    // needed.
    for (int i = 0; i < depth; ++i) xggldNodeApplyRest(out, &nodes[path[i]], base);
}

void xggldModelGetNodeMatrixAnimated(float* out, const XggldModel* model, uint32_t index, const XggldMotionData* motion,
                                     float frame, const float* base) {
    if (!(motion->flags & XGGLD_MOTION_NODES)) return;
    float x;
    if (!xggldMotionMapFrame(&x, motion->flags, motion->first, motion->last, frame)) {
        xggldModelGetNodeMatrix(out, model, index, base);
        return;
    }
    base = BaseOr(base);
    const XggldNode* nodes = Nodes(model);
    g_EvalModel = model;
    int16_t path[kPathMax];
    const int depth = NodePath(nodes, index, path);
    // Indices rise along the path, so one cursor serves the whole walk; channels of nodes beside
    // the path are skipped inside EvalNode.
    uint32_t cursor = 0;
    xggldMatCopy(out, base);
    for (int i = 0; i < depth;) {
        const uint32_t n = static_cast<uint32_t>(path[i]);
        const uint32_t flags = nodes[n].flags;
        const bool root1 = (flags & XGGLD_NODE_CHAIN1_ROOT) != 0, root2 = (flags & XGGLD_NODE_CHAIN2_ROOT) != 0;
        // For a chain with a single joint, middle stays -1, which no path entry equals, so the
        // middle test after the solve cannot match.
        const int middle = root2 ? nodes[n].child : -1;
        const int end = root2 ? (middle >= 0 ? nodes[middle].child : -1) : (root1 ? nodes[n].child : -1);
        if (!(flags & XGGLD_NODE_CHAIN_MASK) || end < 0) {
            // Outside any chain; a chain node met before its root is a
            // broken chain (refused by the model check) and is taken as one.
            cursor = EvalNode(out, nullptr, base, &nodes[n], n, motion, cursor, x, nullptr);
            ++i;
            continue;
        }
        // The chain from its root: the matrix of the deepest chain node on
        // the path is carried on.
        float m[16], e[16];
        if (root2) {
            // On entry `out` is the matrix of the node above the chain, on return that of the
            // root. The whole chain is solved even if the path leaves it early, because the root's
            // matrix depends on the end.
            SolveChain2(out, m, e, nodes, base, n, static_cast<uint32_t>(middle), static_cast<uint32_t>(end), motion,
                        cursor, x);
        } else {
            SolveChain1(out, e, nodes, base, n, static_cast<uint32_t>(end), motion, cursor, x);
        }
        ++i;
        // With chain 3, 4, 5 and path 0, 3, 4, 5, 6, `out` becomes node 3, then node 4, then node
        // 5, and node 6 goes on as a plain node. With path 0, 3, 4, 7 the end test fails and node
        // 7 starts from node 4.
        if (i < depth && path[i] == middle) {
            xggldMatCopy(out, m);
            ++i;
        }
        if (i < depth && path[i] == end) {
            xggldMatCopy(out, e);
            ++i;
        }
    }
    g_EvalModel = nullptr;
}

void xggldModelGetNodePosition(float* position, float* rotation, const XggldModel* model, uint32_t index,
                               const XggldMotionData* motion, float frame) {
    float m[16];
    // Filled with the rest pose first, because the animated version returns without writing when
    // the motion has no node channels flag; m would otherwise be read uninitialised.
    xggldModelGetNodeMatrix(m, model, index, nullptr);
    if (motion != nullptr) xggldModelGetNodeMatrixAnimated(m, model, index, motion, frame, nullptr);
    if (position != nullptr) xggldMatGetTranslation(position, m);
    if (rotation != nullptr) {
        for (int c = 0; c < 3; ++c) {
            const float* col = m + 4 * c;
            const float length2 = col[0] * col[0] + col[1] * col[1] + col[2] * col[2];
            // Unit columns remove the scale before the quaternion is taken. A column scaled to
            // zero has no direction to restore and is left as it is, which avoids a reciprocal
            // root of zero.
            if (length2 > 0.0f) xggldMatNormalizeAxis(m, c);
        }
        xggldMatToQuat(rotation, m);
    }
}
