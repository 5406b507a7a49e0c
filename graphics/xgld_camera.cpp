/*
 * Builds camera matrices from parameter blocks, animates those blocks and moves target-form
 * cameras. The block's code decides what parameter words 8 to 13 mean, so code that touches them
 * must first know the code or require the target form. Animation runs in three steps: LoadValues
 * unpacks a block into CameraValues, EvalChannel overwrites single fields, and StoreValues packs
 * back what the code has. The move functions read target and up, turn or shift offsets, and write
 * the result into the same parameters. xggldCameraCheckData belongs before any of this for data
 * read in place, as the evaluation does no bounds checks.
 */
#include "graphics/xgld_camera.h"

#include <cstring>

#include "framework/ko_print.h"
#include "graphics/xgld_anim_value.h"
#include "graphics/xgld_math.h"
#include "graphics/xgld_node.h"

namespace {

// Lengths up to this count as zero in MoveTowards, which would otherwise divide by them.
constexpr float kTiny = 1e-12f;

// The cross product goes into a local, so dst is written only after a and b have been read and may
// be one of them.
void CrossNormalized(float* dst, const float* a, const float* b) {
    float c[3];
    xggldVecCross(c, a, b);
    xggldVecNormalize(dst, c);
}

// Look-at matrix of eye, target and an up direction.
void TargetView(float* dst, const float* eye, const float* target, const float* up) {
    float d[3], z[3], x[3], y[3];
    xggldVecSub(d, eye, target);
    xggldVecNormalize(z, d);
    CrossNormalized(x, up, z);
    xggldVecCross(y, z, x);
    xggldViewMatrixFromAxes(dst, eye, x, y, z);
}

// The opposite angle, modulo 2^32 as the rotations read it: a stored
// INT32_MIN stays INT32_MIN instead of overflowing.
int32_t NegatedAngle(int32_t angle) { return static_cast<int32_t>(0u - static_cast<uint32_t>(angle)); }

// The angles are negated because a view matrix undoes the camera's own placement. The first call
// of each branch runs even for a zero angle, since it is what fills dst; later turns by zero can
// be skipped. Order codes other than 0, 1 and 4 set no rotation, so dst must already hold a valid
// matrix for them.
void RotationView(float* dst, const XggldCameraParams* p) {
    const int32_t order = xggldCameraParamInt(p, 8);
    const int32_t ax = NegatedAngle(xggldCameraParamInt(p, 9));
    const int32_t ay = NegatedAngle(xggldCameraParamInt(p, 10));
    const int32_t az = NegatedAngle(xggldCameraParamInt(p, 11));
    if (order == 0) {
        xggldMatRotationX(dst, ax);
        if (ay != 0) xggldMatRotateY(dst, dst, ay);
        if (az != 0) xggldMatRotateZ(dst, dst, az);
    } else if (order == 1) {
        xggldMatRotationX(dst, ax);
        if (az != 0) xggldMatRotateZ(dst, dst, az);
        if (ay != 0) xggldMatRotateY(dst, dst, ay);
    } else if (order == 4) {
        xggldMatRotationZ(dst, az);
        if (ax != 0) xggldMatRotateX(dst, dst, ax);
        if (ay != 0) xggldMatRotateY(dst, dst, ay);
    }
    xggldMatTranslate(dst, dst, -p->eye[0], -p->eye[1], -p->eye[2]);
}

// Turns about an axis through the origin. Callers therefore pass an offset from the pivot, not a
// position, and add the pivot back afterwards.
void Rotate(float* dst, const float* axis, int32_t angle, const float* v) {
    float r[16];
    xggldMatRotationAxis(r, axis[0], axis[1], axis[2], angle);
    xggldMatTransformVector(dst, r, v);
}

// The values a camera motion animates.
struct CameraValues {
    int32_t fov;
    float aspect, nearZ, farZ;
    float eye[3];
    float target[3];
    int32_t roll;
    float upTarget[3];
    float up[3];
    int32_t angles[3];
    uint32_t order;
};

// Everything is zeroed before loading, so fields the code lacks have a defined value; this is also
// why order is 0 for codes without an order word.
void LoadValues(CameraValues* v, const XggldCameraBlock* block) {
    const XggldCameraParams* p = block->params;
    *v = CameraValues{};
    v->fov = p->fov;
    v->aspect = p->aspect;
    v->nearZ = p->nearZ;
    v->farZ = p->farZ;
    std::memcpy(v->eye, p->eye, sizeof v->eye);
    switch (block->code) {
        case XGGLD_CAMERA_ROLL:
            xggldCameraGetTarget(p, v->target);
            v->roll = xggldCameraParamInt(p, 11);
            break;
        case XGGLD_CAMERA_UP:
            xggldCameraGetTarget(p, v->target);
            xggldCameraGetUp(p, v->up);
            break;
        case XGGLD_CAMERA_UP_TARGET:
            xggldCameraGetTarget(p, v->target);
            xggldCameraGetUp(p, v->upTarget);
            break;
        case XGGLD_CAMERA_ROTATION:
            v->order = uint32_t(xggldCameraParamInt(p, 8));
            for (int i = 0; i < 3; ++i) v->angles[i] = xggldCameraParamInt(p, 9 + i);
            break;
        default:
            break;
    }
}

// Selects by the destination's code, while LoadValues used the source's. The two should agree:
// loading code 255 and storing into 383 would write an up vector of zeros unless a channel set it.
// word0 is not written.
void StoreValues(XggldCameraBlock* block, const CameraValues& v) {
    XggldCameraParams* p = block->params;
    p->fov = v.fov;
    p->aspect = v.aspect;
    p->nearZ = v.nearZ;
    p->farZ = v.farZ;
    std::memcpy(p->eye, v.eye, sizeof v.eye);
    switch (block->code) {
        case XGGLD_CAMERA_ROLL:
            xggldCameraSetTarget(p, v.target);
            xggldCameraSetParamInt(p, 11, v.roll);
            break;
        case XGGLD_CAMERA_UP:
            xggldCameraSetTarget(p, v.target);
            xggldCameraSetUp(p, v.up);
            break;
        case XGGLD_CAMERA_UP_TARGET:
            xggldCameraSetTarget(p, v.target);
            xggldCameraSetUp(p, v.upTarget);
            break;
        case XGGLD_CAMERA_ROTATION:
            // The order in word 8 is not animated and not stored, so the destination must already
            // contain it.
            for (int i = 0; i < 3; ++i) xggldCameraSetParamInt(p, 9 + i, v.angles[i]);
            break;
        default:
            break;
    }
}

// Rotation channels are evaluated with the block's rotation order word (0
// for the codes without one); a quaternion result has no field here.
void EvalChannel(CameraValues* v, const XggldChannel* channel, float frame) {
    // The first matching group wins, so one channel drives one group even if bits of several are
    // set. Evaluator results are ignored on purpose of the flow: a refused channel leaves the
    // loaded value standing.
    const uint32_t bits = channel->kind;
    if (bits & 0x700) {
        xggldValueEvalTranslation(channel, frame, v->eye);
    } else if (bits & 0x7800) {
        float quaternion[4];
        xggldChannelEvalRotation(channel, frame, v->angles, quaternion, v->order);
    } else if (bits & 0x1C0000) {
        xggldValueEvalComponents(channel, frame, v->target, 0x40000, 0x80000, 0x100000);
    } else if (bits & 0x10000000) {
        xggldValueEvalInt(channel, frame, &v->fov);
    } else if (bits & 0x200000) {
        xggldValueEvalInt(channel, frame, &v->roll);
    } else if (bits & 0x1C00000) {
        xggldValueEvalComponents(channel, frame, v->upTarget, 0x400000, 0x800000, 0x1000000);
    } else if (bits & 0xE000000) {
        xggldValueEvalComponents(channel, frame, v->up, 0x2000000, 0x4000000, 0x8000000);
    } else if (bits & 0x20000000) {
        xggldValueEvalFloat(channel, frame, &v->nearZ);
    } else if (bits & 0x40000000) {
        xggldValueEvalFloat(channel, frame, &v->farZ);
    } else if (bits & 0x80000000) {
        xggldValueEvalFloat(channel, frame, &v->aspect);
    }
}

// Must test the groups in the same order as EvalChannel, otherwise a channel with bits of two
// groups would be sized for one and read as the other. Merging tests is harmless where
// neighbouring groups use the same key reader, as field of view and roll do. No known bit means no
// keys are read, hence 0.
uint64_t ChannelKeyBytes(const XggldChannel* channel) {
    const uint32_t bits = channel->kind;
    if (bits & 0x700) return xggldValueTranslationKeyBytes(channel);
    if (bits & 0x7800) return xggldValueRotationKeyBytes(channel);
    if (bits & 0x1C0000) return xggldValueComponentsKeyBytes(channel, 0x40000, 0x80000, 0x100000);
    if (bits & (0x10000000 | 0x200000)) return xggldValueIntKeyBytes(channel);
    if (bits & 0x1C00000) return xggldValueComponentsKeyBytes(channel, 0x400000, 0x800000, 0x1000000);
    if (bits & 0xE000000) return xggldValueComponentsKeyBytes(channel, 0x2000000, 0x4000000, 0x8000000);
    if (bits & (0x20000000 | 0x40000000 | 0x80000000)) return xggldValueFloatKeyBytes(channel);
    return 0;
}

// Subtracts only after s <= hi holds and never adds bytes to an address, so a huge size cannot
// wrap around and pass.
bool Inside(const void* start, uint64_t bytes, const void* lower, const uint8_t* end) {
    const uintptr_t s = reinterpret_cast<uintptr_t>(start);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(lower);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end);
    return s % 4 == 0 && s >= lo && s <= hi && bytes <= hi - s;
}

// A negative distance moves away, and a large one is not stopped at the goal. In XZ mode height is
// dropped before measuring, so distance counts within the plane: from (0,5,0) towards (3,9,4) by
// 10, the length is 5, the scale 2, and the result (6,5,8).
void MoveTowards(float* moved, const float* towards, float distance, bool xzOnly) {
    float d[3];
    xggldVecSub(d, towards, moved);
    if (xzOnly) d[1] = 0.0f;
    const float length = xggldVecLength(d);
    // In XZ mode this also covers a point directly above or below the goal.
    if (length <= kTiny) return;  // no direction to move along
    const float scale = distance / length;
    moved[0] += d[0] * scale;
    if (!xzOnly) moved[1] += d[1] * scale;
    moved[2] += d[2] * scale;
}

}  // namespace

// Word numbers count from the start of the parameters, so 8 to 13 map to words[0] to words[5];
// anything else indexes outside the array. The bits are copied, not converted, because one word
// may hold a float or an integer depending on the code.
float xggldCameraParamFloat(const XggldCameraParams* p, int word) {
    float value;
    std::memcpy(&value, &p->words[word - 8], 4);
    return value;
}

int32_t xggldCameraParamInt(const XggldCameraParams* p, int word) {
    int32_t value;
    std::memcpy(&value, &p->words[word - 8], 4);
    return value;
}

void xggldCameraSetParamFloat(XggldCameraParams* p, int word, float value) {
    std::memcpy(&p->words[word - 8], &value, 4);
}

void xggldCameraSetParamInt(XggldCameraParams* p, int word, int32_t value) {
    std::memcpy(&p->words[word - 8], &value, 4);
}

void xggldCameraGetTarget(const XggldCameraParams* p, float* out) { std::memcpy(out, &p->words[0], 12); }
void xggldCameraSetTarget(XggldCameraParams* p, const float* v) { std::memcpy(&p->words[0], v, 12); }
// These words overlap the roll of code 255 and the Z angle of code 3135, both in word 11. Blocks
// of those codes end after that word, so reading or setting an up vector needs a full 56-byte
// parameter set.
void xggldCameraGetUp(const XggldCameraParams* p, float* out) { std::memcpy(out, &p->words[3], 12); }
void xggldCameraSetUp(XggldCameraParams* p, const float* v) { std::memcpy(&p->words[3], v, 12); }

// The matrix is stored by columns: each axis becomes a row spread over dst[r], dst[4 + r] and
// dst[8 + r]. The last column moves the eye to the origin, so eye (0,0,5) with z (0,0,1) puts -5
// into dst[14].
void xggldViewMatrixFromAxes(float* dst, const float* eye, const float* x, const float* y, const float* z) {
    const float* rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        dst[r] = rows[r][0];
        dst[4 + r] = rows[r][1];
        dst[8 + r] = rows[r][2];
        dst[12 + r] = -xggldVecDot(rows[r], eye);
    }
    dst[3] = dst[7] = dst[11] = 0.0f;
    dst[15] = 1.0f;
}

void xggldCameraViewMatrix(float* dst, const XggldCameraBlock* block) {
    const XggldCameraParams* p = block->params;
    float target[3], up[3];
    switch (block->code) {
        case XGGLD_CAMERA_ROLL: {
            xggldCameraGetTarget(p, target);
            const float worldUp[3] = {0.0f, 1.0f, 0.0f};
            float view[16], roll[16];
            TargetView(view, p->eye, target, worldUp);
            // Roll is applied on top of the finished look-at view, turning the picture about the
            // viewing axis. It is negated for the same reason as the angles in RotationView.
            xggldMatRotationZ(roll, NegatedAngle(xggldCameraParamInt(p, 11)));
            xggldMatMultiply(dst, roll, view);
            break;
        }
        case XGGLD_CAMERA_UP:
            xggldCameraGetTarget(p, target);
            xggldCameraGetUp(p, up);
            TargetView(dst, p->eye, target, up);
            break;
        case XGGLD_CAMERA_UP_TARGET: {
            xggldCameraGetTarget(p, target);
            float upTarget[3];
            xggldCameraGetUp(p, upTarget);
            // The stored point becomes a direction relative to the eye, so moving the eye alone
            // also tilts the camera. TargetView does not need it normalized.
            xggldVecSub(up, upTarget, p->eye);
            TargetView(dst, p->eye, target, up);
            break;
        }
        case XGGLD_CAMERA_ROTATION:
            RotationView(dst, p);
            break;
        default:
            break;
    }
}

void xggldCameraProjectionMatrix(float* dst, const XggldCameraBlock* block) {
    switch (block->code) {
        case XGGLD_CAMERA_ROLL:
        case XGGLD_CAMERA_UP:
        case XGGLD_CAMERA_UP_TARGET:
        case XGGLD_CAMERA_ROTATION: {
            const XggldCameraParams* p = block->params;
            xggldMatPerspective(dst, p->fov, p->aspect, p->nearZ, p->farZ);
            break;
        }
        default:
            // Block parameters are not read for an unknown code.
            xggldMatPerspective(dst, 0, 0.0f, 0.0f, 0.0f);
            break;
    }
}

void xggldCameraParamsFromBlock(XggldCameraParams* dst, const XggldCameraBlock* block) {
    // The source may be dst itself: work from a copy.
    XggldCameraParams src;
    // Copies only what the code stores; reading all 56 bytes could run past a 48-byte block. For
    // those shorter codes the last two words of src stay unset and must not be used.
    std::memcpy(&src, block->params, xggldCameraBlockSize(block->code));
    const XggldCameraBlock source{block->code, &src};
    // The first 32 bytes are words 0 to 7, up to and including the eye, which mean the same under
    // every code.
    std::memcpy(dst, &src, 32);
    float target[3], up[3];
    switch (block->code) {
        case XGGLD_CAMERA_ROLL: {
            xggldCameraGetTarget(&src, target);
            float view[16];
            xggldCameraViewMatrix(view, &source);
            // Elements 1, 5 and 9 are the view's second row, the camera's y axis in world space.
            // Taking it from the finished matrix brings the roll into the up vector.
            const float row[3] = {view[1], view[5], view[9]};
            xggldVecNormalize(up, row);
            xggldCameraSetTarget(dst, target);
            // This writes through word 13, so dst must have room for all 14 words even when it is
            // the storage of a 48-byte source.
            xggldCameraSetUp(dst, up);
            break;
        }
        case XGGLD_CAMERA_UP:
            std::memcpy(dst->words, src.words, sizeof src.words);
            break;
        case XGGLD_CAMERA_UP_TARGET: {
            xggldCameraGetTarget(&src, target);
            float upTarget[3], d[3];
            xggldCameraGetUp(&src, upTarget);
            xggldVecSub(d, upTarget, src.eye);
            xggldVecNormalize(up, d);
            xggldCameraSetTarget(dst, target);
            xggldCameraSetUp(dst, up);
            break;
        }
        case XGGLD_CAMERA_ROTATION: {
            float view[16], inverse[16];
            // Gives RotationView a defined matrix to translate when the order code selects no
            // rotation.
            xggldMatIdentity(view);
            RotationView(view, &src);
            xggldMatInverseOrtho(inverse, view);
            const float yAxis[3] = {0.0f, 1.0f, 0.0f};
            const float ahead[3] = {0.0f, 0.0f, -1.0f};
            xggldMatTransformVector(up, inverse, yAxis);
            // A rotation camera has no target, so one is placed a unit ahead along -z. It is
            // transformed as a point to pick up the eye position, whereas up is a direction. With
            // zero angles and eye (1,2,3) the target becomes (1,2,2) and up (0,1,0).
            xggldMatTransformPoint(target, inverse, ahead);
            xggldCameraSetTarget(dst, target);
            xggldCameraSetUp(dst, up);
            break;
        }
        default:
            break;
    }
}

uint32_t xggldCameraBlockSize(uint32_t code) {
    return code == XGGLD_CAMERA_ROLL || code == XGGLD_CAMERA_ROTATION ? 48 : 56;
}

uint32_t xggldCameraParamSize(uint32_t code) { return xggldCameraBlockSize(code); }

void xggldCameraEvalMotion(XggldCameraEvaluated* dst, const XggldCameraBlock* block, const XggldCameraMotion* motion,
                           float frame) {
    // The copy comes before any test, so each early return leaves dst holding the unanimated
    // camera. block.params points into dst itself; a plain copy of the whole struct would still
    // refer to the old one.
    dst->block.code = block->code;
    dst->block.params = &dst->params;
    std::memcpy(&dst->params, block->params, xggldCameraBlockSize(block->code));
    if (motion == nullptr || (motion->flags & XGGLD_CAMERA_MOTION_ON) == 0) return;
    float mapped = 0.0f;
    if (!xggldMotionMapFrame(&mapped, motion->flags, motion->startFrame, motion->endFrame, frame)) return;
    // Source and destination may be the same block because all values are loaded before any is
    // stored.
    xggldCameraEvalChannels(&dst->block, &dst->block, motion, mapped);
}

void xggldCameraEvalChannels(XggldCameraBlock* dst, const XggldCameraBlock* src, const XggldCameraMotion* motion,
                             float frame) {
    CameraValues values;
    LoadValues(&values, src);
    const XggldChannel* channels = motion->channels.Get();
    for (uint32_t c = 0; c < motion->channelCount; ++c) {
        const XggldChannel* channel = &channels[c];
        // Both ends of the active range are included. Written as a negated test, it also skips the
        // channel when a limit or the frame is NaN.
        if (!(channel->activeFirst <= frame && frame <= channel->activeLast)) continue;
        float local = 0.0f;
        // Activity is judged on the motion's frame, but keys are read at a frame mapped into the
        // channel's own key range. When several channels drive one value, the later one in the
        // array overwrites the earlier.
        if (!xggldMotionMapFrame(&local, channel->mode, channel->keyFirst, channel->keyLast, frame)) continue;
        EvalChannel(&values, channel, local);
    }
    StoreValues(dst, values);
}

// Swings the target about the eye, around the axis perpendicular to the line of sight and up,
// keeping their distance. The up vector is not turned along.
void xggldCameraPitchView(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3], d[3], axis[3], turned[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    xggldVecSub(d, target, p->eye);
    CrossNormalized(axis, d, up);
    Rotate(turned, axis, angle, d);
    xggldVecAdd(target, p->eye, turned);
    xggldCameraSetTarget(p, target);
}

void xggldCameraYawView(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3], d[3], turned[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    xggldVecSub(d, target, p->eye);
    // The axis is the reversed up vector, which flips the sense of a positive angle. Eye and up
    // stay unchanged.
    const float axis[3] = {-up[0], -up[1], -up[2]};
    Rotate(turned, axis, angle, d);
    xggldVecAdd(target, p->eye, turned);
    xggldCameraSetTarget(p, target);
}

void xggldCameraRollUp(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3], d[3], axis[3], turned[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    xggldVecSub(d, target, p->eye);
    // Here the line of sight is the axis and only the up vector turns.
    xggldVecNormalize(axis, d);
    Rotate(turned, axis, angle, up);
    xggldCameraSetUp(p, turned);
}

void xggldCameraOrbitUp(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3], d[3], turned[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    // The offset runs from target to eye, the reverse of the view moves above, because the target
    // is the pivot and the eye travels.
    xggldVecSub(d, p->eye, target);
    Rotate(turned, up, angle, d);
    xggldVecAdd(p->eye, target, turned);
}

void xggldCameraOrbitSide(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3], d[3], n[3], axis[3], turned[3], turnedUp[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    xggldVecSub(d, p->eye, target);
    xggldVecNormalize(n, d);
    xggldVecCross(axis, n, up);
    Rotate(turned, axis, angle, d);
    // Up gets the same turn as the eye offset, so the angle between them is kept even when the
    // orbit passes over the target.
    Rotate(turnedUp, axis, angle, up);
    xggldVecAdd(p->eye, target, turned);
    xggldCameraSetUp(p, turnedUp);
}

// Orbits about the vertical line through the target, whatever the up vector is; the eye's height
// stays. A quarter turn, 16384, has sine 1 and cosine 0 and takes an eye offset of (0,0,5) to
// (5,0,0).
void xggldCameraOrbitY(XggldCameraParams* p, int32_t angle) {
    float target[3], up[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, up);
    float s, c;
    xggldSinCos(angle, &s, &c);
    const float dx = p->eye[0] - target[0];
    const float dz = p->eye[2] - target[2];
    p->eye[0] = target[0] + c * dx + s * dz;
    p->eye[2] = target[2] - s * dx + c * dz;
    // Both old values are saved first, as up[0] is overwritten before up[2] is computed from it.
    const float ux = up[0], uz = up[2];
    up[0] = c * ux + s * uz;
    up[2] = -s * ux + c * uz;
    xggldCameraSetUp(p, up);
}

void xggldCameraDollyEye(XggldCameraParams* p, float distance) {
    float target[3];
    xggldCameraGetTarget(p, target);
    MoveTowards(p->eye, target, distance, false);
}

void xggldCameraDollyEyeXZ(XggldCameraParams* p, float distance) {
    float target[3];
    xggldCameraGetTarget(p, target);
    MoveTowards(p->eye, target, distance, true);
}

void xggldCameraDollyTarget(XggldCameraParams* p, float distance) {
    float target[3];
    xggldCameraGetTarget(p, target);
    // The roles are swapped: a local copy of the target moves towards the eye and must be written
    // back.
    MoveTowards(target, p->eye, distance, false);
    xggldCameraSetTarget(p, target);
}

void xggldCameraLocalOffset(float* dst, const XggldCameraParams* p, float side, float up, float forward) {
    float target[3], u[3], d[3], f[3], s[3];
    xggldCameraGetTarget(p, target);
    xggldCameraGetUp(p, u);
    xggldVecSub(d, target, p->eye);
    xggldVecNormalize(f, d);
    // Up cross forward points opposite to the x axis TargetView builds: up (0,1,0) and forward
    // (0,0,-1) give (-1,0,0). The up vector is used at its stored length, so the side and up
    // amounts scale with it.
    xggldVecCross(s, u, f);
    for (int i = 0; i < 3; ++i) dst[i] = s[i] * side + u[i] * up + f[i] * forward;
}

void xggldCameraMoveLocal(XggldCameraParams* p, float side, float up, float forward) {
    float offset[3], target[3];
    // The offset is computed once, before anything moves, and added to both points, so viewing
    // direction and distance stay the same.
    xggldCameraLocalOffset(offset, p, side, up, forward);
    xggldCameraGetTarget(p, target);
    xggldVecAdd(p->eye, p->eye, offset);
    xggldVecAdd(target, target, offset);
    xggldCameraSetTarget(p, target);
}

int xggldCameraCheckData(const XggldCameraChunk* camera, const uint8_t* cameraEnd, const XggldCameraMotion* motion,
                         const uint8_t* motionEnd) {
    if (camera != nullptr) {
        // The header itself first: its code is read only once it is known
        // to be aligned and inside the chunk.
        if (!Inside(camera, sizeof *camera, camera, cameraEnd)) {
            KoPrintError("camera: header misaligned or outside its chunk\n");
            return 0;
        }
        // The size depends on the code. With parameters 8 bytes into a 56-byte chunk 48 bytes
        // remain, enough for code 255 but not for code 383, which needs 56.
        if (!Inside(camera->params.Peek(), xggldCameraBlockSize(camera->code), camera, cameraEnd)) {
            KoPrintError("camera: parameters of type %u run outside their chunk\n", camera->code);
            return 0;
        }
    }
    if (motion != nullptr && !xggldValueCheckMotion(motion, motionEnd, ChannelKeyBytes, "camera motion")) return 0;
    return 1;
}
