/*
 * Runs effect modules that either write to the current scene or camera (background color, eye,
 * target, roll, fog, point light) or place, spread, turn and scale the matrix they are given. Most
 * constructors fetch a parameter block through VqParamModule; a block that is too short sets
 * kFailed, which methods test before reading m_P. The spreading modules work out an angle,
 * position or transform in Begin from emitIndex and emitCount, and Update or Apply then puts it on
 * the matrix, so Begin has to come first. Where an effect may hold past its end, Begin sets
 * kApplying and AfterEnd clears it unless HoldsAfterEnd.
 */
#include "effect/vq_modules_scene.h"

#include <cmath>
#include <cstring>

#include "effect/vq_scene_view.h"
#include "effect/vq_util.h"
#include "graphics/scn_node.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

using vqparam::F;
using vqparam::I;

namespace {

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
constexpr uint16_t kApplying = 0x8;
// Turns degrees into integer angle units, 65536 to a full turn: 65536 / 360, so 90 degrees gives
// 16384.
constexpr float kDegrees = 182.04445f;

// Offsets in each class's block; the size is the block's length.
enum : uint32_t {
    kCameraPointRelative = 0x00,  // nonzero: the matrix places the current point
    kCameraPointBlockSize = 0x04,
};
enum : uint32_t {
    kRollAdd = 0x00,
    kRollBlockSize = 0x04,
};
enum : uint32_t {
    kPlacementMode = 0x00,
    // Read by modes 0, 1 and 3: how far from the eye to go along the chosen direction.
    kPlacementDistance = 0x04,
    // Three floats: in mode 1 the world point that gives the direction, in mode 2 an offset added
    // to the eye.
    kPlacementPoint = 0x08,
    kPlacementLowest = 0x14,
    kPlacementHighest = 0x18,
    kPlacementBlockSize = 0x1C,
};
enum : uint32_t {
    kDetachTime = 0x00,
    kDetachTimeKind = 0x04,
    kDetachBlockSize = 0x08,
};
enum : uint32_t {
    kFogMode = 0x00,
    kFogNear = 0x04,
    kFogFar = 0x08,
    kFogColor = 0x0C,
    kFogBlockSize = 0x18,
};
enum : uint32_t {
    kFanAxis = 0x00,
    // Start and end are integers in units of 65536 to a turn. Equal values stand for the full
    // circle, not for an empty range.
    kFanStart = 0x04,
    kFanEnd = 0x08,
    kFanSpeed = 0x0C,
    kFanTurn = 0x10,
    kFanBlockSize = 0x14,
};
enum : uint32_t {
    kLineFrom = 0x00,
    kLineTo = 0x0C,
    kLineBlockSize = 0x18,
};
enum : uint32_t {
    kSelectList = 0x00,
    kSelectMode = 0x04,
    kSelectBlockSize = 0x08,
};
// Offsets in a transform of the select's list.
enum : uint32_t {
    kTransformPosition = 0x00,
    kTransformAngles = 0x0C,  // degrees
    kTransformScale = 0x18,
    kTransformSize = 0x24,
};
enum : uint32_t {
    kPathClosed = 0x00,
    // 0 spaces the emissions evenly over the whole length; other values share them out by the
    // count stored in each point.
    kPathMode = 0x04,
    kPathUp = 0x08,
    kPathPoints = 0x0C,
    kPathBlockSize = 0x10,
};
// Offsets in a point of the path's list.
enum : uint32_t {
    kPointPosition = 0x00,
    // How many emissions lie on the segment that starts at this point; used when kPathMode is not
    // 0.
    kPointCount = 0x0C,
    kPointFacing = 0x10,
    kPointSize = 0x14,
};
// Path coordinates past this are refused: their differences, lengths and
// crossings must stay finite in float.
constexpr float kFarthestPoint = 1e18f;
enum : uint32_t {
    kLightValues = 0x04,  // three floats: the slot's parameter and its two point parameters
    kLightBlockSize = 0x10,
};
enum : uint32_t {
    kScaleAcceleration = 0x00,
    kScaleTimeKind = 0x0C,
    kScaleBlockSize = 0x10,
};

using vqscene::CurrentCamera;
using vqscene::CurrentScene;

// Red goes to the top byte and alpha to the lowest, so 1, 0, 0, 1 gives 0xFF0000FF. Components are
// expected in 0 to 1: the mask keeps the low byte and does not clamp, so 2.0 becomes 510 and is
// stored as 0xFE.
uint32_t PackColor(const float* c) {
    auto byte = [](float v) { return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu; };
    return byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
}

// Hamilton quaternions (x, y, z, w) for the path orientation.
void QuatMul(float* out, const float* a, const float* b) {
    // The product is built in a local first, so out may be the same array as a or b. Read as
    // rotations, b acts first and a second.
    const float r[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    std::memcpy(out, r, sizeof r);
}
// Computes q * v * conjugate(q), with v taken as a quaternion of w 0. The conjugate equals the
// inverse just for unit length, so q must be normalized.
void QuatRotate(float* out, const float* q, const float* v) {
    const float p[4] = {v[0], v[1], v[2], 0.0f};
    const float conj[4] = {-q[0], -q[1], -q[2], q[3]};
    float t[4], r[4];
    QuatMul(t, q, p);
    QuatMul(r, t, conj);
    std::memcpy(out, r, sizeof(float) * 3);
}
// The shortest rotation taking unit u onto unit v; for opposite vectors a
// half turn about the fallback axis.
void QuatBetween(float* q, const float* u, const float* v, const float* fallback) {
    const float dot = scnVecDot(u, v);
    // Near opposite vectors the cross product and 1 + dot both go to zero and the division below
    // would lose its meaning. The limit is about 2.6 degrees short of opposite; inside it the
    // result is an exact half turn.
    if (dot < -0.999f) {
        float axis[3];
        vqparam::Normalize3(axis, fallback);
        q[0] = axis[0];
        q[1] = axis[1];
        q[2] = axis[2];
        q[3] = 0.0f;
        return;
    }
    float c[3];
    scnVecCross(c, u, v);
    // Normalizing (u x v, 1 + u.v) halves the angle without trigonometry. For u = +x and v = +y
    // the cross is +z and w is 1, so q = (0, 0, 0.707, 0.707), a quarter turn about z.
    const float w = 1.0f + dot;
    const float n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + w * w);
    q[0] = c[0] / n;
    q[1] = c[1] / n;
    q[2] = c[2] / n;
    q[3] = w / n;
}

}  // namespace

// Expr is pasted into the generated factory, so it has to use the parameter names c, o and out.
// The eye and target modules share one class and differ just in the last constructor argument.
#define VQ_DEFINE_MODULE(Name, Id, Expr)                                                              \
    VqModule* VqCreate##Name(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) { return Expr; } \
    uint32_t Vq##Name##TypeId() { return Id; }

VQ_DEFINE_MODULE(BackgroundColor, 607, new VqBackgroundColor(c, o, out))
VQ_DEFINE_MODULE(CameraEye, 450, new VqCameraPoint(c, o, out, false))
VQ_DEFINE_MODULE(CameraTarget, 451, new VqCameraPoint(c, o, out, true))
VQ_DEFINE_MODULE(CameraRoll, 452, new VqCameraRoll(c, o, out))
VQ_DEFINE_MODULE(CameraPlacement, 612, new VqCameraPlacement(c, o, out))
VQ_DEFINE_MODULE(Detach, 602, new VqDetach(c, o, out))
VQ_DEFINE_MODULE(SceneFog, 401, new VqSceneFog(c, o, out))
VQ_DEFINE_MODULE(AmbientLight, 374, new VqAmbientLight(c, o, out))
VQ_DEFINE_MODULE(FanSpread, 60, new VqFanSpread(c, o, out))
VQ_DEFINE_MODULE(LineSpread, 61, new VqLineSpread(c, o, out))
VQ_DEFINE_MODULE(TransformSelect, 62, new VqTransformSelect(c, o, out))
VQ_DEFINE_MODULE(PathSpread, 63, new VqPathSpread(c, o, out))
VQ_DEFINE_MODULE(PointLight, 370, new VqPointLight(c, o, out))
VQ_DEFINE_MODULE(ScaleAccel, 42, new VqScaleAccel(c, o, out))

VqParamModule::VqParamModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, const char* tag, size_t size)
    : VqModule(c, o, out) {
    WriteTag(tag);
    m_P = GetParams(size);
    // A failed module still exists as an object; the flag makes its methods return early, so the
    // null m_P is not read.
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]%s: parameter block shorter than %zu bytes\n", tag, size);
        SetFlag(kFailed);
    }
}

// ---------------------------------------------------------------------------
// 607 "MBGC"

VqBackgroundColor::VqBackgroundColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MBGC");
}

void VqBackgroundColor::Update(float*, float) {
    ScnScene* scene = CurrentScene();
    if (scene == nullptr || m_Output->node == nullptr) return;
    // Copied again at every update, so the background follows a color animated on the node.
    scene->m_BackgroundColor = PackColor(m_Output->node->m_Color);
}

// ---------------------------------------------------------------------------
// 450 "MCMP", 451 "MCMT"

VqCameraPoint::VqCameraPoint(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool target)
    : VqParamModule(c, o, out, target ? "MCMT" : "MCMP", kCameraPointBlockSize), m_IsTarget(target) {}

void VqCameraPoint::Update(float* matrix, float) {
    ScnCamera* camera = CurrentCamera();
    if (HasFlag(kFailed) || camera == nullptr || matrix == nullptr) return;
    // Elements 12 to 14 hold the matrix's translation. In the absolute mode that position is the
    // new point and the rotation has no effect.
    float p[4] = {matrix[12], matrix[13], matrix[14], 1.0f};
    if (I(m_P, kCameraPointRelative) != 0) {
        float current[4];
        if (m_IsTarget)
            camera->GetTarget(current);
        else
            camera->GetEye(current);
        // The current point is the input, so unless something else sets the camera in between, the
        // movement builds up: a translation of 1 moves the point 1 further at each update.
        scnMatTransformPoint(p, matrix, current);
    }
    if (m_IsTarget)
        camera->SetTarget(p);
    else
        camera->SetEye(p);
}

// ---------------------------------------------------------------------------
// 452 "MCRL"

VqCameraRoll::VqCameraRoll(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MCRL", kRollBlockSize) {}

void VqCameraRoll::Update(float*, float) {
    ScnCamera* camera = CurrentCamera();
    if (HasFlag(kFailed) || camera == nullptr) return;
    // The camera keeps no roll once set (it becomes the up vector), so mode
    // 1 adds to 0 like mode 0.
    const int32_t base = I(m_P, kRollAdd) != 0 ? camera->GetRoll() : 0;
    // The block holds no angle. The degrees come from m_Offset, so an offset of 45 adds 8192
    // units.
    camera->SetRoll(base + VqTruncate(m_Offset * kDegrees));
}

void VqCameraRoll::AddParamOffset(int32_t index, float value) {
    // Index 0 is the one parameter here. Repeated calls add up, unlike the point light's, which
    // replace the value.
    if (index == 0) m_Offset += value;
}

// ---------------------------------------------------------------------------
// 612 "MTNO"

VqCameraPlacement::VqCameraPlacement(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MTNO", kPlacementBlockSize) {
    scnMatIdentity(m_Rotation);
}

// Builds the rotation that takes +z onto the unit direction d.
void VqCameraPlacement::TurnFromZ(float* rotation, const float* d) {
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float c[3];
    scnVecCross(c, z, d);
    // For an angle a between z and d, s equals 2 cos(a/2). Dividing the cross product by s leaves
    // the axis times sin(a/2), and s / 2 is the w part. With d = +x, s is 1.414 and the quaternion
    // is (0, 0.707, 0, 0.707), a quarter turn about y.
    const float s = std::sqrt((1.0f + scnVecDot(z, d)) * 2.0f);
    // When d is almost -z, s nears zero and the cross product gives no axis, so a half turn about
    // y (32768 units) is used instead.
    if (s < 0.01f) {
        scnMatIdentity(rotation);
        scnMatRotateY(rotation, 32768, rotation);
        return;
    }
    const float q[4] = {c[0] / s, c[1] / s, c[2] / s, s / 2.0f};
    scnMatIdentity(rotation);
    scnMatFromQuat(rotation, q);
}

void VqCameraPlacement::Begin(float*, float) { SetFlag(kApplying); }

void VqCameraPlacement::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kApplying);
}

// The camera is read anew at every update, so the placement follows it. Modes 0 to 2 fill
// m_Position, and where needed m_Rotation, for the two matrix calls at the end; mode 3 writes the
// matrix itself and returns before them.
void VqCameraPlacement::Update(float* matrix, float) {
    ScnCamera* camera = CurrentCamera();
    if (HasFlag(kFailed) || !HasFlag(kApplying) || camera == nullptr || matrix == nullptr) return;
    const int32_t mode = I(m_P, kPlacementMode);
    const float distance = F(m_P, kPlacementDistance);
    float eye[4], target[4], d[3], n[3];
    camera->GetEye(eye);
    camera->GetTarget(target);
    switch (mode) {
        case 0:
        case 1: {
            if (mode == 0) {
                scnVecSub(d, target, eye);
            } else {
                const float p[3] = {F(m_P, kPlacementPoint), F(m_P, kPlacementPoint + 4), F(m_P, kPlacementPoint + 8)};
                scnVecSub(d, p, eye);
            }
            vqparam::Normalize3(n, d);
            for (int i = 0; i < 3; ++i) m_Position[i] = eye[i] + n[i] * distance;
            TurnFromZ(m_Rotation, n);
            break;
        }
        case 2: {
            // This mode leaves m_Rotation at the identity set by the constructor, so it moves the
            // node without turning it.
            for (int i = 0; i < 3; ++i) m_Position[i] = eye[i] + F(m_P, kPlacementPoint + 4 * i);
            const float lowest = F(m_P, kPlacementLowest), highest = F(m_P, kPlacementHighest);
            // Limits the height to lowest..highest: with 0 and 5, a height of 7 becomes 5. The
            // upper test comes second, so highest wins if the two are crossed.
            if (m_Position[1] < lowest) m_Position[1] = lowest;
            if (m_Position[1] > highest) m_Position[1] = highest;
            break;
        }
        case 3: {
            scnVecSub(d, target, eye);
            vqparam::Normalize3(n, d);
            float p[3], view[16], up[3], upn[3], facing[3], fn[3], side[3], sn[3];
            // The incoming translation is added as an offset in world axes to the point in front
            // of the eye, and the sum replaces it below.
            for (int i = 0; i < 3; ++i) p[i] = eye[i] + n[i] * distance + matrix[12 + i];
            camera->CopyViewMatrix(view);
            // The rows of a view matrix's rotation are the camera's axes in world space.
            // Transposing inverts that rotation, so axis 1 is then the camera's up vector.
            scnMatTransposeRotation(view, view);
            scnMatGetAxis(up, view, 1);
            vqparam::Normalize3(upn, up);
            scnVecSub(facing, eye, p);
            vqparam::Normalize3(fn, facing);
            scnVecCross(side, upn, fn);
            vqparam::Normalize3(sn, side);
            // Writes unit axes over the old ones, so the node faces the eye and any rotation or
            // scale already in the matrix is lost.
            scnMatSetAxis(matrix, 0, sn);
            scnMatSetAxis(matrix, 1, upn);
            scnMatSetAxis(matrix, 2, fn);
            scnMatSetTranslation(matrix, p);
            return;
        }
        default:
            return;
    }
    scnMatTranslate(matrix, m_Position, matrix);
    scnMatMultiply(matrix, matrix, m_Rotation);
}

// ---------------------------------------------------------------------------
// 602 "MDEC"

VqDetach::VqDetach(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MDEC", kDetachBlockSize) {}

void VqDetach::Apply(float*, float) {
    if (HasFlag(kFailed) || m_Done) return;
    // The first Apply at or past the time fires, so a step that jumps over it is not missed: for a
    // time of 10, calls at 9.5 and 10.5 detach at 10.5. m_Done keeps it to a single time.
    if (F(m_P, kDetachTime) <= GetTime(I(m_P, kDetachTimeKind))) {
        SetDetach();
        m_Done = 1;
        SetFlag(0x10);
    }
}

// ---------------------------------------------------------------------------
// 401 "MFGS"

VqSceneFog::VqSceneFog(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MFGS", kFogBlockSize) {
    // Marks the module for the second pass; the fog is set in Update2 and not in Update.
    m_State |= kSecondPass;
}

void VqSceneFog::Update2(float*, float) {
    if (HasFlag(kFailed)) return;
    scnFogEnable(I(m_P, kFogMode));
    scnFogSetColor(F(m_P, kFogColor), F(m_P, kFogColor + 4), F(m_P, kFogColor + 8));
    scnFogSetLinear(F(m_P, kFogNear), F(m_P, kFogFar));
}

// ---------------------------------------------------------------------------
// 374 "MALI"

VqAmbientLight::VqAmbientLight(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MALI");
    m_State |= kSecondPass;
}

// ---------------------------------------------------------------------------
// 60 "MPFS"

VqFanSpread::VqFanSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MPFS", kFanBlockSize) {}

void VqFanSpread::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const int32_t n = m_Output->emitCount, index = m_Output->emitIndex;
    // A single emission keeps m_Angle as it is. This also keeps the divisor n - 1 from being zero.
    if (n <= 1) return;
    const int32_t start = I(m_P, kFanStart), end = I(m_P, kFanEnd);
    // An open range includes both ends: 0 to 16384 with 3 emissions gives 0, 8192 and 16384. A
    // full circle divides by n, since its last angle would otherwise fall on its first: 4
    // emissions give steps of 16384. The 64-bit product matters because index * 65536 overflows 32
    // bits from index 32768 on.
    const int64_t range = start == end ? 65536 : int64_t(end) - start;
    const int64_t divisor = start == end ? n : n - 1;
    m_Angle = int32_t(start + int64_t(index) * range / divisor);
}

void VqFanSpread::Update(float* matrix, float step) {
    if (HasFlag(kFailed) || matrix == nullptr) return;
    const int32_t axis = I(m_P, kFanAxis);
    // The distance for this step alone: speed 2 with step 0.5 moves 1. At step 0 nothing moves,
    // but with kFanTurn set the rotation below still takes place.
    const float r = F(m_P, kFanSpeed) * step;
    const float s = scnSin(m_Angle), c = scnCos(m_Angle);
    if (I(m_P, kFanTurn) == 0) {
        // An axis other than 0 to 2 moves nowhere.
        float offset[3] = {};
        if (axis == 0) {
            offset[1] = s * r;
            offset[2] = c * r;
        } else if (axis == 1) {
            offset[0] = s * r;
            offset[2] = c * r;
        } else if (axis == 2) {
            // Angle 0 points along +x for this axis but along +z for the other two. The turning
            // branch matches this by moving along X here and along Z there.
            offset[0] = c * r;
            offset[1] = s * r;
        }
        scnMatTranslate(matrix, offset, matrix);
        return;
    }
    // Here the matrix itself is turned before the move, so the node's orientation changes with its
    // place in the fan.
    if (axis == 0) {
        scnMatRotateX(matrix, m_Angle, matrix);
        scnMatTranslateZ(matrix, r, matrix);
    } else if (axis == 1) {
        scnMatRotateY(matrix, m_Angle, matrix);
        scnMatTranslateZ(matrix, r, matrix);
    } else if (axis == 2) {
        scnMatRotateZ(matrix, m_Angle, matrix);
        scnMatTranslateX(matrix, r, matrix);
    }
}

// ---------------------------------------------------------------------------
// 61 "MPLS"

VqLineSpread::VqLineSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MPLS", kLineBlockSize) {}

void VqLineSpread::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    const float a[3] = {F(m_P, kLineFrom), F(m_P, kLineFrom + 4), F(m_P, kLineFrom + 8)};
    const float b[3] = {F(m_P, kLineTo), F(m_P, kLineTo + 4), F(m_P, kLineTo + 8)};
    const int32_t n = m_Output->emitCount;
    // Both ends are used: with 5 emissions, index 1 gives 0.25 and index 4 gives 1. A lone
    // emission goes to the middle, which also avoids dividing by zero.
    const float t = n < 2 ? 0.5f : float(m_Output->emitIndex) / float(n - 1);
    scnVecLerp(m_Position, a, b, t);
}

void VqLineSpread::Update(float* matrix, float) {
    if (HasFlag(kFailed) || matrix == nullptr) return;
    scnMatTranslate(matrix, m_Position, matrix);
}

// ---------------------------------------------------------------------------
// 62 "MPSL"

VqTransformSelect::VqTransformSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MPSL", kSelectBlockSize) {
    scnMatIdentity(m_Picked);
    if (HasFlag(kFailed)) return;
    m_List = vqparam::List(m_Bank, m_P + kSelectList, kTransformSize);
    // An empty list counts as a failure because Pick takes the remainder by the count.
    if (!m_List.Ok() || m_List.Count() == 0) {
        scnPrintWarning("[Vqk][Err]MPSL: transform list empty or outside the effect data\n");
        SetFlag(kFailed);
    }
}

// Chooses an entry and builds its matrix. Mode 0 goes through the list in turn, so with 3 entries
// emission 7 takes entry 1. Modes 1 and 2 feed the table with a time plus the emission index, so
// emissions at the same time use different inputs. Modes 3 and 4 draw alike and differ in Update.
// An unknown mode takes entry 0.
void VqTransformSelect::Pick() {
    const uint32_t count = m_List.Count();
    const uint32_t index = uint32_t(m_Output->emitIndex);
    uint32_t pick = 0;
    switch (I(m_P, kSelectMode)) {
        case 0:
            pick = index % count;
            break;
        case 1:
            pick = VqTableRandomByte(uint32_t(VqTruncate(GetLocalTime())) + index) % count;
            break;
        case 2:
            pick = VqTableRandomByte(uint32_t(int32_t(m_Owner->time)) + index) % count;
            break;
        case 3:
        case 4:
            pick = scnRandomInt(count);
            break;
        default:
            break;
    }
    const uint8_t* t = m_List.At(pick);
    // Starts from the identity so that nothing of the former pick is left when mode 4 draws again.
    scnMatIdentity(m_Picked);
    scnMatTranslateXyz(m_Picked, F(t, kTransformPosition), F(t, kTransformPosition + 4), F(t, kTransformPosition + 8),
                       m_Picked);
    scnMatRotateXYZAngles(m_Picked, VqTruncate(F(t, kTransformAngles) * kDegrees),
                          VqTruncate(F(t, kTransformAngles + 4) * kDegrees),
                          VqTruncate(F(t, kTransformAngles + 8) * kDegrees), m_Picked);
    scnMatScaleXyz(m_Picked, F(t, kTransformScale), F(t, kTransformScale + 4), F(t, kTransformScale + 8), m_Picked);
}

void VqTransformSelect::Begin(float*, float) {
    if (HasFlag(kFailed)) return;
    Pick();
    SetFlag(kApplying);
}

void VqTransformSelect::Update(float*, float step) {
    if (HasFlag(kFailed)) return;
    // Mode 4 draws again at each update. The first one is skipped because Begin has just picked,
    // and a step of 0 keeps the pick, so a standstill does not make the transform flicker.
    if (I(m_P, kSelectMode) == 4 && m_HasRun && step != 0.0f) Pick();
    m_HasRun = 1;
}

void VqTransformSelect::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kApplying);
}

void VqTransformSelect::Apply(float* matrix, float) {
    if (HasFlag(kFailed) || !HasFlag(kApplying) || matrix == nullptr) return;
    scnMatMultiply(matrix, matrix, m_Picked);
}

// ---------------------------------------------------------------------------
// 63 "MPPS"

VqPathSpread::VqPathSpread(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MPPS", kPathBlockSize) {
    if (HasFlag(kFailed)) return;
    m_List = vqparam::List(m_Bank, m_P + kPathPoints, kPointSize);
    // A short list is not an error here: Begin then leaves m_Points null and the matrix stays
    // untouched.
    if (!m_List.Ok()) {
        scnPrintWarning("[Vqk][Err]MPPS: point list outside the effect data\n");
        SetFlag(kFailed);
    }
}

// The points are owned by this object and come from VqHeapAlloc in Begin.
VqPathSpread::~VqPathSpread() { VqHeapFree(m_Points); }

void VqPathSpread::Begin(float*, float) {
    // Points that are already there mean the position has been worked out. A second Begin keeps it
    // and does not allocate over the old array.
    if (HasFlag(kFailed) || m_Points != nullptr) return;
    const int32_t n = m_Output->emitCount, index = m_Output->emitIndex;
    const bool closed = I(m_P, kPathClosed) != 0;
    const uint32_t count = m_List.Count();
    // A path needs two emissions and two points, or three points when closed. Otherwise m_Points
    // stays null, which Update takes as nothing to do.
    if (n < 2 || count < 2 || (closed && count < 3)) return;
    // A closed path repeats its first point at the end, through i % count below, so the closing
    // segment needs no special case: 4 points give 5 entries and 4 segments.
    const uint32_t total = count + (closed ? 1 : 0);
    m_Points = static_cast<Point*>(VqHeapAlloc(sizeof(Point) * total));
    if (m_Points == nullptr) {
        SetFlag(kFailed);
        return;
    }
    for (uint32_t i = 0; i < total; ++i) {
        const uint8_t* r = m_List.At(i % count);
        m_Points[i] = Point{F(r, kPointPosition), F(r, kPointPosition + 4), F(r, kPointPosition + 8), 0,
                            I(r, kPointCount),    I(r, kPointFacing)};
        // Far points would overflow the segment lengths and the orientation
        // to infinities and NaN angles.
        const float xyz[3] = {m_Points[i].x, m_Points[i].y, m_Points[i].z};
        for (const float v : xyz) {
            // Written as a negated test so that NaN is refused too, since any comparison with it
            // is false.
            if (!(std::fabs(v) <= kFarthestPoint)) {
                scnPrintWarning("[Vqk][Err]MPPS: point %u lies outside the world\n", i % count);
                VqHeapFree(m_Points);
                // Cleared after the free so that the destructor does not free the array again.
                m_Points = nullptr;
                SetFlag(kFailed);
                return;
            }
        }
    }
    const uint32_t segments = total - 1;
    uint32_t segment = 0;
    const float distance = Locate(segments, closed, n, index, &segment);
    const Point& a = m_Points[segment];
    const Point& b = m_Points[segment + 1];
    float d[3];
    // Must run before Orient, which needs both the direction d and the m_Up set here.
    Place(a, b, distance, d);
    // The facing comes from the point that starts the segment. Values other than 1 to 3 leave
    // m_Orientation unchanged.
    if (a.facing >= 1 && a.facing <= 3) Orient(a.facing, d);
}

// Finds the segment for an emission and returns the distance along it from the segment's first
// point.
float VqPathSpread::Locate(uint32_t segments, bool closed, int32_t n, int32_t index, uint32_t* segmentOut) const {
    auto length = [&](uint32_t s) {
        const float a[3] = {m_Points[s].x, m_Points[s].y, m_Points[s].z};
        const float b[3] = {m_Points[s + 1].x, m_Points[s + 1].y, m_Points[s + 1].z};
        return scnVecDistance(a, b);
    };
    float distance = 0.0f;
    if (I(m_P, kPathMode) == 0) {
        float path = 0.0f;
        for (uint32_t s = 0; s < segments; ++s) path += length(s);
        // An open path puts the last emission on its end; a closed one divides by n so that it
        // does not land on the start again. With segments of 3 and 5, open, 5 emissions and index
        // 2, d is 2 * 8 / 4 = 4; the first segment takes 3, which leaves segment 1 and distance 1.
        float d = float(index) * path / float(closed ? n : n - 1);
        bool found = false;
        float before = d;
        for (uint32_t s = 0; s < segments; ++s) {
            const float len = length(s);
            // The small tolerance lets an emission at the very end of the path still match the
            // last segment after rounding.
            if (d - len <= 0.0001f) {
                *segmentOut = s;
                distance = d;
                found = true;
                break;
            }
            before = d;
            d -= len;
        }
        if (!found) distance = before;
    } else {
        int32_t sum = 0;
        bool found = false;
        for (uint32_t s = 0; s < segments; ++s) {
            const int32_t c = m_Points[s].count;
            if (sum + c > index) {
                *segmentOut = s;
                // With counts 2 and 3, index 3 is the second emission of segment 1 and lies a
                // third of the way along it. Emissions start at the segment's first point and stop
                // short of its end, where the next segment begins.
                distance = c > 0 ? float(index - sum) / float(c) * length(s) : 0.0f;
                found = true;
                break;
            }
            sum += c;
        }
        if (!found) distance = m_Points[0].count > 0 ? float(index - sum) / float(m_Points[0].count) * length(0) : 0.0f;
    }
    return distance;
}

// Sets m_Position and returns in d the unit direction of the segment, then builds m_Side and m_Up
// across it.
void VqPathSpread::Place(const Point& a, const Point& b, float distance, float* d) {
    const float delta[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    vqparam::Normalize3(d, delta);
    // An emission at the start of a segment is put 0.1 along it instead of on the point itself.
    if (distance < 0.0001f) distance = 0.1f;
    m_Position[0] = a.x + d[0] * distance;
    m_Position[1] = a.y + d[1] * distance;
    m_Position[2] = a.z + d[2] * distance;
    // The up hint: a far point on the named axis (+y for other values).
    float hint[3] = {0.0f, 10000.0f, 0.0f};
    const int32_t up = I(m_P, kPathUp);
    if (up >= 0 && up <= 5) {
        hint[1] = 0.0f;
        // Halving gives the axis and the low bit the sign: 0 is +x, 1 is -x, and 5 is -z.
        hint[up / 2] = (up & 1) != 0 ? -10000.0f : 10000.0f;
    }
    float h[3], t[3], origin[3] = {};
    // While the position is small beside 10000, h still points almost along the named axis.
    for (int i = 0; i < 3; ++i) h[i] = hint[i] + m_Position[i];
    // The side is perpendicular to the path and the hint, and the up vector to the side and the
    // path. So m_Up is at right angles to d even when the hint is not.
    scnVecCross(t, d, h);
    vqparam::Normalize3(m_Side, t);
    scnVecScale(m_Side, 10.0f, m_Side);
    scnVecTriangleNormal(t, origin, m_Side, d);
    vqparam::Normalize3(m_Up, t);
    scnVecScale(m_Up, 10.0f, m_Up);
}

// Sets the angles that put the node's y on the up vector and its z on the facing direction: 1
// looks along the path, 2 and 3 to its two opposite sides. d is changed in place for 2 and 3.
void VqPathSpread::Orient(int32_t facing, float* d) {
    float bn[3], t[3];
    vqparam::Normalize3(bn, m_Up);
    if (facing == 2) {
        scnVecCross(t, d, bn);
        vqparam::Normalize3(d, t);
    } else if (facing == 3) {
        scnVecCross(t, bn, d);
        vqparam::Normalize3(d, t);
    }
    const float yAxis[3] = {0.0f, 1.0f, 0.0f}, xAxis[3] = {1.0f, 0.0f, 0.0f};
    float q1[4], q2[4], q[4], x[3], bd[3], bdn[3], yx[3], perpendicular[3];
    // Equals -z, an axis perpendicular to y, for the half turn needed when the up vector is -y.
    scnVecCross(yx, yAxis, xAxis);
    QuatBetween(q1, yAxis, bn, yx);
    // The first rotation settles y but leaves the spin about it open. x is where the node's x axis
    // ends up after it.
    QuatRotate(x, q1, xAxis);
    // The wanted x axis is up x direction. It and x are both perpendicular to the up vector, so
    // the second rotation spins about that vector and keeps y in place. With up +y and direction
    // +z the wanted axis is +x, and neither rotation turns anything.
    scnVecCross(bd, bn, d);
    vqparam::Normalize3(bdn, bd);
    // An axis perpendicular to x' for the half turn between opposites.
    const float other[3] = {std::fabs(x[1]) < 0.9f ? 0.0f : 1.0f, std::fabs(x[1]) < 0.9f ? 1.0f : 0.0f, 0.0f};
    scnVecCross(perpendicular, x, other);
    QuatBetween(q2, x, bdn, perpendicular);
    // q1 is the right operand because it has to act first: q2 was measured from the axes it
    // leaves.
    QuatMul(q, q2, q1);
    scnQuatToAngles(m_Orientation, q);
}

void VqPathSpread::Update(float* matrix, float) {
    if (HasFlag(kFailed) || matrix == nullptr || m_Points == nullptr) return;
    scnMatTranslate(matrix, m_Position, matrix);
    scnMatRotateXYZ(matrix, m_Orientation, matrix);
}

// ---------------------------------------------------------------------------
// 370 "MPLD"

VqPointLight::VqPointLight(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MPLD", kLightBlockSize) {}

void VqPointLight::Update(float* matrix, float) {
    ScnScene* scene = CurrentScene();
    if (HasFlag(kFailed) || scene == nullptr || matrix == nullptr) return;
    // Takes a slot at every update. When none is free, this update adds no light and reports
    // nothing.
    ScnLightSlot* slot = scene->FindFreeLight();
    if (slot == nullptr) return;
    slot->kind = 1;
    float values[3];
    // -1 means no override, tested for each value by itself: overrides -1, 5, -1 keep the block's
    // first and third values and replace the second.
    for (int i = 0; i < 3; ++i) values[i] = m_Override[i] != -1.0f ? m_Override[i] : F(m_P, kLightValues + 4 * i);
    std::memcpy(&slot->param, &values[0], 4);
    std::memcpy(slot->pointParams, &values[1], 8);
    slot->position[0] = matrix[12];
    slot->position[1] = matrix[13];
    slot->position[2] = matrix[14];
    slot->position[3] = 1.0f;
    if (m_Output->node != nullptr) std::memcpy(slot->color, m_Output->node->m_Color, sizeof slot->color);
    // Set last, once the other fields have been filled in.
    slot->inUse = 1;
}

void VqPointLight::AddParamOffset(int32_t index, float value) {
    // Replaces the block's value and does not add to it, so the last call wins. Passing -1 brings
    // the block's value back.
    if (index >= 0 && index <= 2) m_Override[index] = value;
}

void VqPointLight::ResetParamOffsets() {
    for (float& v : m_Override) v = -1.0f;
}

// ---------------------------------------------------------------------------
// 42 "MSAX"

VqScaleAccel::VqScaleAccel(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out)
    : VqParamModule(c, o, out, "MSAX", kScaleBlockSize) {}

// Scale under constant acceleration from 1 with no starting speed: 1 + a * t * t / 2 per axis, so
// a = 2 and t = 3 give 10. A negative a shrinks: -2 reaches 0 at t = 1.
void VqScaleAccel::At(float t) {
    const float f = 0.5f * t * t;
    for (int i = 0; i < 3; ++i) m_Scale[i] = 1.0f + F(m_P, kScaleAcceleration + 4 * i) * f;
}

void VqScaleAccel::Begin(float*, float) {
    if (!HasFlag(kFailed)) SetFlag(kApplying);
}

void VqScaleAccel::Update(float*, float) {
    // Worked out from the total time and not summed per step, so the result does not depend on the
    // step size.
    if (!HasFlag(kFailed)) At(GetTime(I(m_P, kScaleTimeKind)));
}

void VqScaleAccel::End(float*, float) {
    // Takes off how far m_Time has run past the record's end, so the final scale is the one at the
    // end itself: with an end of 10 and both times at 10.4, it is taken at 10.
    if (!HasFlag(kFailed)) At(GetTime(I(m_P, kScaleTimeKind)) - (m_Time - m_Record->end));
}

void VqScaleAccel::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kApplying);
}

void VqScaleAccel::Apply(float* matrix, float) {
    // After the end, m_Scale keeps the value from End, and a held module goes on applying it.
    if (HasFlag(kFailed) || !HasFlag(kApplying) || matrix == nullptr) return;
    scnMatScale(matrix, m_Scale, matrix);
}
