/*
 * Keeps cameras as records holding a parameter block and a view matrix derived from it. Changes to
 * eye, target, up or roll edit the block and mark the record; the matrix is rebuilt only when View
 * is next asked for it, as the projection and visibility tests do. Reflection and
 * xgCameraApplyMotion instead write the matrix directly and clear the mark, so their effect lasts
 * until the next marked change. Motion handles hold a checked pair of camera object and motion,
 * which is evaluated at the handle's frame.
 */
#include "graphics/xg_camera.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/ko_print.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_screen.h"
#include "graphics/xgld_math.h"

namespace {

// Angles run 65536 to a turn (10430.378 times 2 pi), so 8191 is just under 45 degrees.
constexpr int32_t kDefaultFov = 8191;
constexpr uint32_t kDefaultAspectBits = 0x3FAAAAAB;
constexpr float kAngleUnitsPerRadian = 10430.378f;

float DefaultAspect() {
    float aspect;
    std::memcpy(&aspect, &kDefaultAspectBits, 4);
    return aspect;
}

// Gives null for a null camera and for one whose record could not be allocated. Many operations
// below use the result without a test, so they need a camera that was built successfully.
XgCameraRecord* Rec(const XgCamera* camera) { return camera != nullptr ? camera->m_Record : nullptr; }

void Mark(XgCameraRecord* r) { r->rebuild = 1; }

void RefreshCache(float* cache, const float* v) {
    std::memcpy(cache, v, 12);
    cache[3] = 1.0f;
}

// The plain eye, target and up setters do not call this, so the caches may lag behind the block;
// the pointer getters refresh their own cache before returning it.
void RefreshCaches(XgCameraRecord* r) {
    float v[3];
    RefreshCache(r->positionCache, r->block->eye);
    xggldCameraGetTarget(r->block, v);
    RefreshCache(r->targetCache, v);
    xggldCameraGetUp(r->block, v);
    RefreshCache(r->upCache, v);
}

// Returns the record's own array. An edit to the block that affects the view has to call Mark, or
// this keeps returning the old matrix.
const float* View(XgCameraRecord* r) {
    if (r->rebuild) {
        const XggldCameraBlock block{r->typeCode, r->block};
        xggldCameraViewMatrix(r->view, &block);
        r->rebuild = 0;
    }
    return r->view;
}

void SetEye(XgCameraRecord* r, float x, float y, float z) {
    xggldVecSet(r->block->eye, x, y, z);
    Mark(r);
}

void SetTargetV(XgCameraRecord* r, float x, float y, float z) {
    const float v[3] = {x, y, z};
    xggldCameraSetTarget(r->block, v);
    Mark(r);
}

void SetUpV(XgCameraRecord* r, float x, float y, float z) {
    const float v[3] = {x, y, z};
    xggldCameraSetUp(r->block, v);
    Mark(r);
}

// A new up vector from eye, target and roll through a code-255 block.
void UpFromRoll(XgCameraRecord* r, int32_t roll) {
    // Words 0 to 10 are 44 bytes, so the copy stops just before word 11, where a code-255 block
    // holds its roll. The conversion writes back into the record's block, and the record's
    // typeCode stays as it was.
    XggldCameraParams temp;
    std::memcpy(&temp, r->block, 44);
    xggldCameraSetParamInt(&temp, 11, roll);
    const XggldCameraBlock block{XGGLD_CAMERA_ROLL, &temp};
    xggldCameraParamsFromBlock(r->block, &block);
}

void AddRoll(XgCameraRecord* r, int32_t angle) {
    // Turns the present up vector by the angle and adds it to the stored roll without wrapping: a
    // roll of 0x1000 plus 0x1000 reads back as 0x2000. xgCameraSetRoll differs by deriving the up
    // vector afresh.
    xggldCameraRollUp(r->block, angle);
    r->roll += angle;
    Mark(r);
}

void MoveEx(XgCameraRecord* r, float x, float y, float z, int32_t moveEye, int32_t moveTarget) {
    if (moveEye) {
        r->block->eye[0] += x;
        r->block->eye[1] += y;
        r->block->eye[2] += z;
    }
    if (moveTarget) {
        float t[3];
        xggldCameraGetTarget(r->block, t);
        t[0] += x;
        t[1] += y;
        t[2] += z;
        xggldCameraSetTarget(r->block, t);
    }
    Mark(r);
}

void MoveLocalEx(XgCameraRecord* r, float x, float y, float z, int32_t moveEye, int32_t moveTarget) {
    // The move is done on a copy, and then only the chosen points are written back. This way the
    // local axes come from the unmoved camera even when just the eye or the target is to move.
    XggldCameraParams copy = *r->block;
    xggldCameraMoveLocal(&copy, x, y, z);
    if (moveEye) std::memcpy(r->block->eye, copy.eye, sizeof copy.eye);
    if (moveTarget) {
        float t[3];
        xggldCameraGetTarget(&copy, t);
        xggldCameraSetTarget(r->block, t);
    }
    Mark(r);
}

void RotateByQuat(float* v, const float* axis, int32_t angle) {
    float q[4], m[16], out[3];
    xggldQuatFromAxisAngle(q, axis[0], axis[1], axis[2], angle);
    xggldMatFromQuat(m, q);
    xggldMatTransformVector(out, m, v);
    xggldVecCopy(v, out);
}

void TurnXYZ(XgCameraRecord* r, int32_t pitch, int32_t yaw, int32_t roll) {
    float target[3], up[3], v[3], a[3], b[3];
    xggldCameraGetTarget(r->block, target);
    xggldCameraGetUp(r->block, up);
    xggldVecSub(v, target, r->block->eye);
    // The side axis is up x v, and the second axis is built from the pitched v, so yaw turns about
    // the camera's own tilted up direction. For eye 0, target (0, 0, 1) and up (0, 1, 0) they are
    // (1, 0, 0) and, at pitch 0, (0, 1, 0).
    xggldVecCross(a, up, v);
    RotateByQuat(v, a, pitch);
    xggldVecCross(b, v, a);
    RotateByQuat(v, b, yaw);
    xggldVecAdd(target, r->block->eye, v);
    xggldCameraSetTarget(r->block, target);
    // Also marks the record for the new target, so the call is needed even when roll is 0.
    AddRoll(r, roll);
}

void OrbitXYZ(XgCameraRecord* r, int32_t pitch, int32_t yaw, int32_t roll) {
    xggldCameraOrbitY(r->block, yaw);
    xggldCameraOrbitSide(r->block, pitch);
    AddRoll(r, roll);
}

// The eye-space position of a point.
void ToView(XgCameraRecord* r, const xgVec3* point, float* v) {
    const float p[3] = {point->x, point->y, point->z};
    xggldMatTransformPoint(v, View(r), p);
}

// Pixels per unit of eye-space height at unit depth; 0 for a zero field of
// view, which cannot project.
float Focal(const XgCameraRecord* r, const XgScreenRect* screen) {
    // Half the height divided by the tangent of half the angle: 480 pixels at a 90 degree field of
    // view (0x4000) give 240 / 1 = 240. An infinite tangent is turned away as well.
    const float t = xgTan(r->block->fov / 2);
    if (t == 0.0f || !std::isfinite(t)) return 0.0f;
    return (screen->bottom - screen->top) / (2.0f * t);
}

float FovScaleFactor() {
    const float s = xggldFovScaleGet();
    return s > 0.000001f ? 1.0f / s : 1.0f;
}

bool MakeRecord(XgCamera* camera) {
    camera->m_Record = new (std::nothrow) XgCameraRecord;
    if (camera->m_Record == nullptr) return false;
    std::memset(camera->m_Record, 0, sizeof *camera->m_Record);
    xgCameraRecordReset(camera->m_Record);
    return true;
}

// Null means only that the allocation failed. Without data, or with data that the check refuses,
// the caller gets an empty pair, so users must test its pointers.
XgMotionPair* NewPair(void* copy, size_t size, size_t* copySize) {
    XgMotionPair* pair = new (std::nothrow) XgMotionPair;
    if (pair == nullptr) return nullptr;
    xgMotionPairClear(pair);
    if (copy == nullptr) return pair;
    const size_t fileSize = xgFindNlChunkSize(copy, size);
    if (xgNlFindCameraMotion(&pair->object, &pair->motion, copy, fileSize)) *copySize = fileSize;
    // Each pointer is checked against the end of its own chunk before it is kept; Evaluate later
    // follows both without bounds.
    if (!xggldCameraCheckData(
            static_cast<const XggldCameraChunk*>(pair->object), xgNlPayloadChunkEnd(copy, fileSize, pair->object),
            static_cast<const XggldCameraMotion*>(pair->motion), xgNlPayloadChunkEnd(copy, fileSize, pair->motion))) {
        KoPrintError("camera motion: data refused\n");
        xgMotionPairClear(pair);
    }
    return pair;
}

// The motion's camera evaluated at its frame; false without one.
bool Evaluate(const XgCameraMotion* motion, XggldCameraEvaluated* out) {
    if (motion == nullptr || motion->m_Pair == nullptr || motion->m_Pair->object == nullptr) return false;
    const XggldCameraChunk* chunk = static_cast<const XggldCameraChunk*>(motion->m_Pair->object);
    const XggldCameraBlock block{chunk->code, chunk->params.Get()};
    xggldCameraEvalMotion(out, &block, static_cast<const XggldCameraMotion*>(motion->m_Pair->motion), motion->m_Frame);
    return true;
}

}  // namespace

// --- Handles ----------------------------------------------------------------

XgCamera::XgCamera() : XgHandle(nullptr) {
    if (IsConstructFailed() || !MakeRecord(this)) return;
    SetReady();
    SetStateWord(0);
}

XgCamera::XgCamera(const xgVec3* position, const xgVec3* target, int32_t roll) : XgCamera() {
    if (m_Record != nullptr) xgCameraLookAt(this, position, target, roll);
}

// The data goes to the handle alone: the record starts with the defaults, and a camera chunk is
// loaded through xgCameraSetFromNl or its NoReset form.
XgCamera::XgCamera(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    if (IsConstructFailed() || !MakeRecord(this)) return;
    SetReady();
    SetStateWord(0);
}

XgCamera::XgCamera(const XgCamera* other) : XgHandle(nullptr) {
    if (IsConstructFailed() || !MakeRecord(this)) return;
    if (other != nullptr && other->m_Record != nullptr) xgCameraRecordCopy(m_Record, other->m_Record);
    SetReady();
    SetStateWord(0);
}

XgCamera::~XgCamera() {
    if (IsReady()) delete m_Record;
    m_Record = nullptr;
}

XgCameraMotion::XgCameraMotion(const void* data, size_t dataSize) : XgHandle(data, dataSize) {
    SetTag("HCMT");
    if (IsConstructFailed()) return;
    // Parses what GetData returns, not the caller's pointer; the pair points into that memory,
    // which is why AfterMove has to shift it.
    m_Pair = NewPair(GetData(), dataSize, &m_CopySize);
    if (m_Pair != nullptr) SetReady();
}

void XgCameraMotion::AfterMove(void* oldAddress, void* newAddress) {
    if (m_CopySize != 0) xgMotionPairAfterMove(m_Pair, oldAddress, newAddress, m_CopySize);
}

XgCameraMotion::~XgCameraMotion() {
    if (m_Pair != nullptr) {
        xgMotionPairClear(m_Pair);
        delete m_Pair;
        m_Pair = nullptr;
    }
}

// --- Records ----------------------------------------------------------------

void xgCameraRecordReset(XgCameraRecord* r) {
    // The block pointer comes first because the setters write through it, and the target is set
    // before UpFromRoll, which derives the up vector from eye, target and roll. The resulting
    // camera sits at the origin and looks along +Z.
    r->typeCode = XGGLD_CAMERA_UP;
    r->block = &r->params;
    SetEye(r, 0.0f, 0.0f, 0.0f);
    SetTargetV(r, 0.0f, 0.0f, 1.0f);
    SetUpV(r, 0.0f, 1.0f, 0.0f);
    RefreshCaches(r);
    UpFromRoll(r, 0);
    r->roll = 0;
    r->block->fov = kDefaultFov;
    r->block->aspect = DefaultAspect();
    r->block->nearZ = 1.0f;
    r->block->farZ = 10000.0f;
    r->rebuild = 1;
}

void xgCameraRecordCopy(XgCameraRecord* dst, const XgCameraRecord* src) {
    dst->typeCode = src->typeCode;
    // Points at the destination's own params; copying the source's pointer would tie both cameras
    // to one block and leave it dangling once the source is deleted.
    dst->block = &dst->params;
    std::memcpy(dst->positionCache, src->positionCache, sizeof dst->positionCache);
    std::memcpy(dst->targetCache, src->targetCache, sizeof dst->targetCache);
    std::memcpy(dst->upCache, src->upCache, sizeof dst->upCache);
    std::memcpy(dst->view, src->view, sizeof dst->view);
    const XggldCameraBlock block{src->typeCode, src->block};
    xggldCameraParamsFromBlock(dst->block, &block);
    dst->roll = src->roll;
    // Copied together with the matrix, so a reflected or motion-composed view carries over instead
    // of being rebuilt from the block.
    dst->rebuild = src->rebuild;
}

// --- Camera operations ------------------------------------------------------

void xgCameraGetViewMatrix(XgCamera* camera, float* out) { xggldMatCopy(out, View(Rec(camera))); }

float* xgCameraGetViewMatrixPtr(XgCamera* camera) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr || r->block == nullptr) return nullptr;
    // Brings the matrix up to date before handing out its address. Later edits only mark the
    // record, so the array behind a kept pointer stays old until the view is asked for again.
    View(r);
    return r->view;
}

void xgCameraSetBlock(XgCamera* camera, uint32_t code, const XggldCameraParams* params) {
    XgCameraRecord* r = Rec(camera);
    switch (code) {
        case XGGLD_CAMERA_ROLL:
            // Only this code's roll is read; with the others the stored roll keeps its former
            // value. All four then convert into the record's own block, while an unknown code
            // leaves the block alone.
            r->roll = xggldCameraParamInt(params, 11);
            [[fallthrough]];
        case XGGLD_CAMERA_UP:
        case XGGLD_CAMERA_UP_TARGET:
        case XGGLD_CAMERA_ROTATION: {
            const XggldCameraBlock block{code, const_cast<XggldCameraParams*>(params)};
            xggldCameraParamsFromBlock(r->block, &block);
            break;
        }
        default:
            break;
    }
    RefreshCaches(r);
    Mark(r);
}

uint32_t xgCameraGetTypeCode(const XgCamera* camera) { return Rec(camera)->typeCode; }
XggldCameraParams* xgCameraGetBlock(XgCamera* camera) { return Rec(camera)->block; }

void xgCameraSetPosition(XgCamera* camera, const xgVec3* v) { SetEye(Rec(camera), v->x, v->y, v->z); }
void xgCameraSetPositionXYZ(XgCamera* camera, float x, float y, float z) { SetEye(Rec(camera), x, y, z); }
void xgCameraSetTarget(XgCamera* camera, const xgVec3* v) { SetTargetV(Rec(camera), v->x, v->y, v->z); }
void xgCameraSetTargetXYZ(XgCamera* camera, float x, float y, float z) { SetTargetV(Rec(camera), x, y, z); }
void xgCameraSetUp(XgCamera* camera, const xgVec3* v) { SetUpV(Rec(camera), v->x, v->y, v->z); }
void xgCameraSetUpXYZ(XgCamera* camera, float x, float y, float z) { SetUpV(Rec(camera), x, y, z); }

void xgCameraSetPositionTarget(XgCamera* camera, const xgVec3* eye, const xgVec3* target) {
    xgCameraSetPosition(camera, eye);
    xgCameraSetTarget(camera, target);
}

int32_t xgCameraLookAt(XgCamera* camera, const xgVec3* eye, const xgVec3* target, int32_t roll) {
    xgCameraSetPositionTarget(camera, eye, target);
    // The roll comes last, here and in xgCameraPlace, because it derives the up vector from the
    // eye and target already in the block.
    return xgCameraSetRoll(camera, roll);
}

void xgCameraSetFromMatrix(XgCamera* camera, const xgMatrix* m, float distance) {
    // The camera looks down the matrix's -Z axis. With m a plain translation to (1, 2, 3) and
    // distance 10, the eye is (1, 2, 3) and the target (1, 2, -7); up and roll are not taken from
    // m.
    const float ahead[3] = {0.0f, 0.0f, -distance};
    float target[3];
    xggldMatTransformPoint(target, m->m, ahead);
    xgCameraSetPositionXYZ(camera, m->m[12], m->m[13], m->m[14]);
    xgCameraSetTargetXYZ(camera, target[0], target[1], target[2]);
}

void xgCameraMoveTargetByAngles(XgCamera* camera, const xgAngle3* angles, float distance) {
    XgCameraRecord* r = Rec(camera);
    float m[16];
    xggldMatRotationXYZ(m, angles->x, angles->y, angles->z);
    const float ahead[3] = {0.0f, 0.0f, -distance};
    float offset[3], target[3];
    xggldMatTransformVector(offset, m, ahead);
    // The offset is added to the present target, not to the eye: with zero angles and distance 5,
    // a target of (0, 0, 1) becomes (0, 0, -4).
    xggldCameraGetTarget(r->block, target);
    SetTargetV(r, target[0] + offset[0], target[1] + offset[1], target[2] + offset[2]);
}

void xgCameraPlace(XgCamera* camera, const xgVec3* eye, const xgAngle3* angles, float distance, int32_t roll) {
    xgCameraPlaceNoRoll(camera, eye, angles, distance);
    xgCameraSetRoll(camera, roll);
}

void xgCameraPlaceNoRoll(XgCamera* camera, const xgVec3* eye, const xgAngle3* angles, float distance) {
    xgCameraSetPosition(camera, eye);
    xgCameraMoveTargetByAngles(camera, angles, distance);
}

void xgCameraGetPosition(XgCamera* camera, xgVec3* out) {
    const float* p = xgCameraGetPositionPtr(camera);
    *out = xgVec3{p[0], p[1], p[2], 1.0f};
}

void xgCameraGetTarget(XgCamera* camera, xgVec3* out) {
    const float* p = xgCameraGetTargetPtr(camera);
    *out = xgVec3{p[0], p[1], p[2], 1.0f};
}

void xgCameraGetUp(XgCamera* camera, xgVec3* out) {
    const float* p = xgCameraGetUpPtr(camera);
    *out = xgVec3{p[0], p[1], p[2], 1.0f};
}

// The pointer leads to a cache, so writing through it does not move the camera, and a kept pointer
// does not follow later changes until the getter runs again.
float* xgCameraGetPositionPtr(XgCamera* camera) {
    XgCameraRecord* r = Rec(camera);
    RefreshCache(r->positionCache, r->block->eye);
    return r->positionCache;
}

float* xgCameraGetTargetPtr(XgCamera* camera) {
    XgCameraRecord* r = Rec(camera);
    float v[3];
    xggldCameraGetTarget(r->block, v);
    RefreshCache(r->targetCache, v);
    return r->targetCache;
}

float* xgCameraGetUpPtr(XgCamera* camera) {
    XgCameraRecord* r = Rec(camera);
    float v[3];
    xggldCameraGetUp(r->block, v);
    RefreshCache(r->upCache, v);
    return r->upCache;
}

int32_t xgCameraSetRoll(XgCamera* camera, int32_t angle) {
    XgCameraRecord* r = Rec(camera);
    UpFromRoll(r, angle);
    Mark(r);
    r->roll = angle;
    return 1;
}

void xgCameraAddRoll(XgCamera* camera, int32_t angle) { AddRoll(Rec(camera), angle); }
void xgCameraTurnRoll(XgCamera* camera, int32_t angle) { AddRoll(Rec(camera), angle); }
void xgCameraOrbitRoll(XgCamera* camera, int32_t angle) { AddRoll(Rec(camera), angle); }
int32_t xgCameraGetRoll(const XgCamera* camera) { return Rec(camera)->roll; }

int32_t xgCameraGetRollTo(const XgCamera* camera, int32_t* out) {
    *out = Rec(camera)->roll;
    return *out;
}

// Field of view, aspect, near and far are written without Mark, so the stored view matrix stays in
// force.
void xgCameraSetFov(XgCamera* camera, int32_t fov) { Rec(camera)->block->fov = fov; }
int32_t xgCameraGetFov(const XgCamera* camera) { return Rec(camera)->block->fov; }

void xgCameraSetFovHorizontal(XgCamera* camera, int32_t h) {
    XgCameraRecord* r = Rec(camera);
    const float aspect = r->block->aspect;
    if (aspect == 0.0f || !std::isfinite(aspect)) return;  // no vertical angle for a zero aspect
    // Uses tan(v/2) = tan(h/2) / aspect. For h = 0x4000 and aspect 4/3 that is atan(0.75) = 0.6435
    // radians, or 6711 units after truncation, and fov becomes 13422. Doubling after the cast
    // makes the result even.
    const double half = std::atan(double(xgTan(h / 2)) / double(aspect));
    r->block->fov = 2 * int32_t(float(half) * kAngleUnitsPerRadian);
}

void xgCameraSetAspect(XgCamera* camera, float aspect) { Rec(camera)->block->aspect = aspect; }
float xgCameraGetAspect(const XgCamera* camera) { return Rec(camera)->block->aspect; }
void xgCameraSetNear(XgCamera* camera, float nearZ) { Rec(camera)->block->nearZ = nearZ; }
float xgCameraGetNear(const XgCamera* camera) { return Rec(camera)->block->nearZ; }
void xgCameraSetFar(XgCamera* camera, float farZ) { Rec(camera)->block->farZ = farZ; }
float xgCameraGetFar(const XgCamera* camera) { return Rec(camera)->block->farZ; }

void xgCameraMove(XgCamera* camera, const xgVec3* v) { MoveEx(Rec(camera), v->x, v->y, v->z, 1, 1); }
void xgCameraMoveXYZ(XgCamera* camera, float x, float y, float z) { MoveEx(Rec(camera), x, y, z, 1, 1); }
void xgCameraMoveX(XgCamera* camera, float a) { MoveEx(Rec(camera), a, 0.0f, 0.0f, 1, 1); }
void xgCameraMoveY(XgCamera* camera, float a) { MoveEx(Rec(camera), 0.0f, a, 0.0f, 1, 1); }
void xgCameraMoveZ(XgCamera* camera, float a) { MoveEx(Rec(camera), 0.0f, 0.0f, a, 1, 1); }
void xgCameraMovePosition(XgCamera* camera, const xgVec3* v) { MoveEx(Rec(camera), v->x, v->y, v->z, 1, 0); }
void xgCameraMovePositionXYZ(XgCamera* camera, float x, float y, float z) { MoveEx(Rec(camera), x, y, z, 1, 0); }
void xgCameraMoveTarget(XgCamera* camera, const xgVec3* v) { MoveEx(Rec(camera), v->x, v->y, v->z, 0, 1); }
void xgCameraMoveTargetXYZ(XgCamera* camera, float x, float y, float z) { MoveEx(Rec(camera), x, y, z, 0, 1); }

void xgCameraMoveEx(XgCamera* camera, float x, float y, float z, int32_t moveEye, int32_t moveTarget) {
    MoveEx(Rec(camera), x, y, z, moveEye, moveTarget);
}

void xgCameraMoveLocal(XgCamera* camera, float x, float y, float z) { MoveLocalEx(Rec(camera), x, y, z, 1, 1); }
void xgCameraMoveLocalV(XgCamera* camera, const xgVec3* v) { MoveLocalEx(Rec(camera), v->x, v->y, v->z, 1, 1); }
void xgCameraMoveSide(XgCamera* camera, float a) { MoveLocalEx(Rec(camera), a, 0.0f, 0.0f, 1, 1); }
void xgCameraMoveUp(XgCamera* camera, float a) { MoveLocalEx(Rec(camera), 0.0f, a, 0.0f, 1, 1); }
void xgCameraMoveForward(XgCamera* camera, float a) { MoveLocalEx(Rec(camera), 0.0f, 0.0f, a, 1, 1); }

void xgCameraMovePositionLocal(XgCamera* camera, float x, float y, float z) { MoveLocalEx(Rec(camera), x, y, z, 1, 0); }

void xgCameraMovePositionLocalV(XgCamera* camera, const xgVec3* v) { MoveLocalEx(Rec(camera), v->x, v->y, v->z, 1, 0); }

void xgCameraMoveTargetLocal(XgCamera* camera, float x, float y, float z) { MoveLocalEx(Rec(camera), x, y, z, 0, 1); }

void xgCameraMoveTargetLocalV(XgCamera* camera, const xgVec3* v) { MoveLocalEx(Rec(camera), v->x, v->y, v->z, 0, 1); }

void xgCameraMoveLocalEx(XgCamera* camera, float x, float y, float z, int32_t moveEye, int32_t moveTarget) {
    MoveLocalEx(Rec(camera), x, y, z, moveEye, moveTarget);
}

void xgCameraTurn(XgCamera* camera, const xgAngle3* angles) { TurnXYZ(Rec(camera), angles->x, angles->y, angles->z); }
void xgCameraTurnXYZ(XgCamera* camera, int32_t pitch, int32_t yaw, int32_t roll) {
    TurnXYZ(Rec(camera), pitch, yaw, roll);
}
void xgCameraTurnPitch(XgCamera* camera, int32_t pitch) { TurnXYZ(Rec(camera), pitch, 0, 0); }
void xgCameraTurnYaw(XgCamera* camera, int32_t yaw) { TurnXYZ(Rec(camera), 0, yaw, 0); }
void xgCameraOrbit(XgCamera* camera, const xgAngle3* angles) { OrbitXYZ(Rec(camera), angles->x, angles->y, angles->z); }
void xgCameraOrbitXYZ(XgCamera* camera, int32_t pitch, int32_t yaw, int32_t roll) {
    OrbitXYZ(Rec(camera), pitch, yaw, roll);
}
void xgCameraOrbitPitch(XgCamera* camera, int32_t pitch) { OrbitXYZ(Rec(camera), pitch, 0, 0); }
void xgCameraOrbitYaw(XgCamera* camera, int32_t yaw) { OrbitXYZ(Rec(camera), 0, yaw, 0); }

int32_t xgCameraApplyMotion(XgCamera* camera, XgCameraMotion* motion) {
    XgCameraRecord* r = Rec(camera);
    if (motion == nullptr) return 1;
    // Forces a rebuild from the block, so a second call composes onto the plain camera view and
    // not onto the previous motion.
    Mark(r);
    View(r);
    XggldCameraEvaluated evaluated;
    if (!Evaluate(motion, &evaluated)) return 1;
    float m[16], composed[16];
    xggldMatIdentity(m);
    xggldCameraViewMatrix(m, &evaluated.block);
    // The motion's view matrix goes on the left, so it acts after the camera's own. Clearing the
    // flag below keeps the next View from overwriting the product; the block is untouched.
    xggldMatMultiply(composed, m, r->view);
    xggldMatCopy(r->view, composed);
    r->rebuild = 0;
    return 1;
}

int32_t xgCameraApplyMotionEx(XgCamera* camera, XgCameraMotion* motion, int32_t keep) {
    XgCameraRecord* r = Rec(camera);
    if (motion == nullptr) return 1;
    // Saved up front because xgCameraSetBlock replaces the block's values. Unlike
    // xgCameraApplyMotion, this makes the motion's camera the record's own parameters, which
    // outlast the next rebuild.
    const float aspect = r->block->aspect;
    XggldCameraEvaluated evaluated;
    if (!Evaluate(motion, &evaluated)) return 1;
    xgCameraSetBlock(camera, evaluated.block.code, evaluated.block.params);
    if (keep) r->block->aspect = aspect;
    return 1;
}

int32_t xgCameraProject(XgCamera* camera, const xgVec3* point, const XgScreenRect* screen, float* x, float* y) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr || screen == nullptr) return 0;
    float v[3];
    ToView(r, point, v);
    // Points in front of the eye have negative z, so the accepted range is -far to -near. Outside
    // it x and y are left unwritten.
    if (v[2] > -r->block->nearZ || v[2] < -r->block->farZ) return 0;
    const float f = Focal(r, screen);
    if (f == 0.0f) return 0;
    const float k = FovScaleFactor();
    float px, py;
    if (std::fabs(v[2]) > 0.000001f) {
        // Screen y grows downward, hence the opposite signs. With centre (320, 240), f = 240 and k
        // = 1, the eye-space point (1, 1, -2) lands on (440, 120).
        px = screen->cx - k * f * v[0] / v[2];
        py = screen->cy + k * f * v[1] / v[2];
    } else {
        px = screen->cx - k * f * v[0];
        py = screen->cy + k * f * v[1];
    }
    *x = px;
    *y = py;
    // Both coordinates are already stored at this point, so a point off the rectangle still yields
    // them along with the result 0.
    return screen->left <= px && px <= screen->right && screen->top <= py && py <= screen->bottom ? 1 : 0;
}

int32_t xgCameraSphereOnRect(XgCamera* camera, const xgVec3* centre, float radius, const XgScreenRect* screen) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr || screen == nullptr) return 0;
    float v[3];
    ToView(r, centre, v);
    // Rejects a sphere lying wholly nearer than the near plane or wholly beyond the far one; a
    // sphere that crosses either goes on to the edge tests.
    if (v[2] - radius > -r->block->nearZ || v[2] + radius < -r->block->farZ) return 0;
    const float f = Focal(r, screen);
    if (f == 0.0f) return 0;
    // v.z - r is at most -near here, so the divisor is not 0 for near > 0.
    const float depth = v[2] - radius;
    if (depth == 0.0f) return 1;
    const float h = -1.0f / depth;
    // Negative because screen y grows downward, so the sphere's lower edge is tested against top.
    // With f = 240, cy = 240, centre y 12, z -9 and radius 1, depth is -10 and o is -24: 11 * -24
    // + 240 = -24, above a top of 0, so the sphere is rejected.
    const float o = -f * h;
    const float g = r->block->aspect * xggldFovScaleGet() * f * h;
    if ((v[1] - radius) * o + screen->cy < screen->top) return 0;
    if ((v[1] + radius) * o + screen->cy > screen->bottom) return 0;
    if ((v[0] + radius) * g + screen->cx < screen->left) return 0;
    if ((v[0] - radius) * g + screen->cx > screen->right) return 0;
    return 1;
}

namespace {

bool ScreenRect(const XgScreen* screen, XgScreenRect* rect) {
    // A null screen means that of the current environment; with neither, the callers report 0.
    if (screen == nullptr && xgCurrentEnv != nullptr) screen = xgCurrentEnv->screen;
    if (screen == nullptr) return false;
    xgScreenGetCenter(screen, &rect->cx, &rect->cy);
    xgScreenGetViewport(screen, &rect->left, &rect->top, &rect->right, &rect->bottom);
    return true;
}

}  // namespace

int32_t xgCameraWorldToScreen(XgCamera* camera, int32_t, const xgVec3* point, float* x, float* y,
                              const XgScreen* screen) {
    XgScreenRect rect;
    return ScreenRect(screen, &rect) ? xgCameraProject(camera, point, &rect, x, y) : 0;
}

int32_t xgCameraWorldToScreenVec(XgCamera* camera, int32_t, const xgVec3* point, xgVec3* out, const XgScreen* screen) {
    XgScreenRect rect;
    if (!ScreenRect(screen, &rect)) return 0;
    // NaN marks outputs the projection did not write.
    float x = std::nanf(""), y = std::nanf("");
    const int32_t result = xgCameraProject(camera, point, &rect, &x, &y);
    // xgCameraProject writes both outputs or neither, so testing x is enough. The fourth component
    // of out is not touched.
    if (!std::isnan(x)) {
        out->x = x;
        out->y = y;
        out->z = 0.0f;
    }
    return result;
}

int32_t xgCameraIsPointVisible(XgCamera* camera, int32_t, const xgVec3* point, const XgScreen* screen) {
    float x, y;
    return xgCameraWorldToScreen(camera, 0, point, &x, &y, screen);
}

int32_t xgCameraIsSphereVisible(XgCamera* camera, int32_t, const xgVec3* centre, float radius, const XgScreen* screen) {
    XgScreenRect rect;
    return ScreenRect(screen, &rect) ? xgCameraSphereOnRect(camera, centre, radius, &rect) : 0;
}

int32_t xgCameraReflect(XgCamera* camera, const float* plane) {
    return xgCameraReflectXYZW(camera, plane[0], plane[1], plane[2], plane[3]);
}

int32_t xgCameraReflectXYZW(XgCamera* camera, float a, float b, float c, float d) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr) return 0;
    const float e = a * a + b * b + c * c;
    if (!(e > 0.0f)) return 1;  // no plane: the camera stays as it is
    // The reflection needs the unit normal: divide by the normal's length.
    const float length = std::sqrt(e);
    a /= length;
    b /= length;
    c /= length;
    // Scaled with the normal so that the plane stays the same: (0, 2, 0, -4) becomes (0, 1, 0,
    // -2), the plane y = 2, and a point at y = 5 goes to -5 + 4 = -1.
    d /= length;
    const float m[16] = {1 - 2 * a * a, -2 * a * b,    -2 * a * c,    0,  //
                         -2 * a * b,    1 - 2 * b * b, -2 * b * c,    0,  //
                         -2 * a * c,    -2 * b * c,    1 - 2 * c * c, 0,  //
                         -2 * a * d,    -2 * b * d,    -2 * c * d,    1};
    float composed[16];
    // On the right, the reflection acts on world points before the view does. The block is not
    // reflected, so the next rebuild drops the effect.
    xggldMatMultiply(composed, r->view, m);
    xggldMatCopy(r->view, composed);
    r->rebuild = 0;
    return 1;
}

int32_t xgCameraInvalidate(XgCamera* camera) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr) return 0;
    Mark(r);
    return 1;
}

int32_t xgCameraCopy(XgCamera* dst, const XgCamera* src) {
    if (Rec(dst) == nullptr || Rec(src) == nullptr) return 0;
    xgCameraRecordCopy(Rec(dst), Rec(src));
    return 1;
}

int32_t xgCameraSetFromNlNoReset(XgCamera* camera, void* file, size_t size) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr || file == nullptr) return 0;
    void* found = nullptr;
    if (!xgNlFindCameraMotion(&found, nullptr, file, size) || found == nullptr) return 0;
    const size_t fileSize = xgFindNlChunkSize(file, size);
    const auto* chunk = static_cast<const XggldCameraChunk*>(found);
    if (!xggldCameraCheckData(chunk, xgNlPayloadChunkEnd(file, fileSize, found), nullptr, nullptr)) return 0;
    xgCameraSetBlock(camera, chunk->code, chunk->params.Get());
    return 1;
}

int32_t xgCameraSetFromNl(XgCamera* camera, void* file, size_t size) {
    XgCameraRecord* r = Rec(camera);
    if (r == nullptr) return 0;
    // A failed load therefore leaves the default camera rather than the former one.
    xgCameraRecordReset(r);
    return xgCameraSetFromNlNoReset(camera, file, size);
}

// Only stores the number, with no clamp to the start and end frames; the motion is evaluated when
// it is applied to a camera.
void xgCameraMotionSetFrame(XgCameraMotion* motion, float frame) { motion->m_Frame = frame; }
float xgCameraMotionGetFrame(const XgCameraMotion* motion) { return motion->m_Frame; }

XgCameraMotion* xgCameraMotionAddFrame(XgCameraMotion* motion, float frames) {
    motion->m_Frame += frames;
    return motion;
}

const XggldCameraMotion* xgCameraMotionGetData(const XgCameraMotion* motion) {
    // A null result also comes from an empty pair; the start and end getters then give 0.
    if (motion->m_Pair == nullptr) return nullptr;
    return static_cast<const XggldCameraMotion*>(motion->m_Pair->motion);
}

float xgCameraMotionGetStartFrame(const XgCameraMotion* motion) {
    const XggldCameraMotion* data = xgCameraMotionGetData(motion);
    return data != nullptr ? data->startFrame : 0.0f;
}

float xgCameraMotionGetEndFrame(const XgCameraMotion* motion) {
    const XggldCameraMotion* data = xgCameraMotionGetData(motion);
    return data != nullptr ? data->endFrame : 0.0f;
}
