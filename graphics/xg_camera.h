#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xg_chunk.h"
#include "graphics/xg_handle.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_camera.h"

// Camera handles (keep the base tag) and camera-motion handles ("HCMT").
//
// A camera holds one record: a type-383 block (eye, target, up vector, field
// of view, aspect, clip distances), a roll angle, and the view matrix built
// from the block on demand. Every change of eye, target, up or roll marks
// the matrix for a rebuild at its next read; field of view, aspect and clip
// distances do not. xgCameraApplyMotion and xgCameraReflect leave a composed
// matrix that holds until the next change. Angles are integers, 65536 to a
// turn.

struct XgCameraRecord {
    uint32_t typeCode;         // always 383
    XggldCameraParams* block;  // the record's own block
    float positionCache[4];    // refreshed at each read through the record
    float targetCache[4];
    float upCache[4];
    float view[16];
    XggldCameraParams params;
    int32_t roll;
    int32_t rebuild;  // 1: rebuild the view matrix before use
};

class XgCamera : public XgHandle {
public:
    // A camera at the defaults.
    XgCamera();
    XgCamera(const xgVec3* position, const xgVec3* target, int32_t roll);
    // A private copy of the data block (not read); the camera at the defaults.
    XgCamera(const void* data, size_t dataSize);
    // A copy of another camera's record.
    explicit XgCamera(const XgCamera* other);
    ~XgCamera() override;
    void BeforeMove(void*, void*) override {}
    void AfterMove(void*, void*) override {}

    XgCameraRecord* m_Record = nullptr;
};

class XgCameraMotion : public XgHandle {
public:
    // A private copy of an NL file; the pair holds its first "NLCA" and
    // "NLMC" payloads. Payloads that run outside their chunks are refused
    // with a message (the pair stays cleared).
    XgCameraMotion(const void* data, size_t dataSize = XG_DATA_SIZE_UNKNOWN);
    ~XgCameraMotion() override;
    void BeforeMove(void*, void*) override {}
    // The copy's relocated words and the pair follow a move of the copy.
    void AfterMove(void* oldAddress, void* newAddress) override;

    XgMotionPair* m_Pair = nullptr;
    float m_Frame = 0.0f;
    size_t m_CopySize = 0;  // bytes of the opened NL copy; 0 without one
};

// Where a projection lands: the screen's centre and rectangle in pixels.
struct XgScreenRect {
    float cx, cy;
    float left, top, right, bottom;
};

// Record operations.
void xgCameraRecordReset(XgCameraRecord* r);
void xgCameraRecordCopy(XgCameraRecord* dst, const XgCameraRecord* src);

void xgCameraGetViewMatrix(XgCamera* camera, float* out);
float* xgCameraGetViewMatrixPtr(XgCamera* camera);
// Sets the camera from a block of code 255, 383, 639 or 3135 (255 also
// takes its roll); other codes change nothing but the mark.
void xgCameraSetBlock(XgCamera* camera, uint32_t code, const XggldCameraParams* params);
uint32_t xgCameraGetTypeCode(const XgCamera* camera);
XggldCameraParams* xgCameraGetBlock(XgCamera* camera);

void xgCameraSetPosition(XgCamera* camera, const xgVec3* v);
void xgCameraSetPositionXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraSetTarget(XgCamera* camera, const xgVec3* v);
void xgCameraSetTargetXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraSetUp(XgCamera* camera, const xgVec3* v);
void xgCameraSetUpXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraSetPositionTarget(XgCamera* camera, const xgVec3* eye, const xgVec3* target);
int32_t xgCameraLookAt(XgCamera* camera, const xgVec3* eye, const xgVec3* target, int32_t roll);
// Eye := the matrix's translation, target := matrix (0, 0, -distance).
void xgCameraSetFromMatrix(XgCamera* camera, const xgMatrix* m, float distance);
// Target += R (0, 0, -distance), R the rotation by the angles (x first).
void xgCameraMoveTargetByAngles(XgCamera* camera, const xgAngle3* angles, float distance);
void xgCameraPlace(XgCamera* camera, const xgVec3* eye, const xgAngle3* angles, float distance, int32_t roll);
void xgCameraPlaceNoRoll(XgCamera* camera, const xgVec3* eye, const xgAngle3* angles, float distance);

// x, y, z and 1.0.
void xgCameraGetPosition(XgCamera* camera, xgVec3* out);
void xgCameraGetTarget(XgCamera* camera, xgVec3* out);
void xgCameraGetUp(XgCamera* camera, xgVec3* out);
float* xgCameraGetPositionPtr(XgCamera* camera);
float* xgCameraGetTargetPtr(XgCamera* camera);
float* xgCameraGetUpPtr(XgCamera* camera);

// Roll: a new up vector from eye, target and the angle. Returns 1.
int32_t xgCameraSetRoll(XgCamera* camera, int32_t angle);
// Turns the up vector about the view direction and adds to the roll.
void xgCameraAddRoll(XgCamera* camera, int32_t angle);
void xgCameraTurnRoll(XgCamera* camera, int32_t angle);
void xgCameraOrbitRoll(XgCamera* camera, int32_t angle);
int32_t xgCameraGetRoll(const XgCamera* camera);
int32_t xgCameraGetRollTo(const XgCamera* camera, int32_t* out);

void xgCameraSetFov(XgCamera* camera, int32_t fov);
int32_t xgCameraGetFov(const XgCamera* camera);
// fov := 2 trunc(atan(tan(h / 2) / aspect) x 10430.378); a zero aspect
// leaves the fov unchanged.
void xgCameraSetFovHorizontal(XgCamera* camera, int32_t h);
void xgCameraSetAspect(XgCamera* camera, float aspect);
float xgCameraGetAspect(const XgCamera* camera);
void xgCameraSetNear(XgCamera* camera, float nearZ);
float xgCameraGetNear(const XgCamera* camera);
void xgCameraSetFar(XgCamera* camera, float farZ);
float xgCameraGetFar(const XgCamera* camera);

// World moves.
void xgCameraMove(XgCamera* camera, const xgVec3* v);
void xgCameraMoveXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraMoveX(XgCamera* camera, float a);
void xgCameraMoveY(XgCamera* camera, float a);
void xgCameraMoveZ(XgCamera* camera, float a);
void xgCameraMovePosition(XgCamera* camera, const xgVec3* v);
void xgCameraMovePositionXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraMoveTarget(XgCamera* camera, const xgVec3* v);
void xgCameraMoveTargetXYZ(XgCamera* camera, float x, float y, float z);
void xgCameraMoveEx(XgCamera* camera, float x, float y, float z, int32_t moveEye, int32_t moveTarget);
// Local moves along (up x forward, up, forward).
void xgCameraMoveLocal(XgCamera* camera, float x, float y, float z);
void xgCameraMoveLocalV(XgCamera* camera, const xgVec3* v);
void xgCameraMoveSide(XgCamera* camera, float a);
void xgCameraMoveUp(XgCamera* camera, float a);
void xgCameraMoveForward(XgCamera* camera, float a);
void xgCameraMovePositionLocal(XgCamera* camera, float x, float y, float z);
void xgCameraMovePositionLocalV(XgCamera* camera, const xgVec3* v);
void xgCameraMoveTargetLocal(XgCamera* camera, float x, float y, float z);
void xgCameraMoveTargetLocalV(XgCamera* camera, const xgVec3* v);
void xgCameraMoveLocalEx(XgCamera* camera, float x, float y, float z, int32_t moveEye, int32_t moveTarget);

// Turn: the view direction about the eye (the target moves). Orbit: the eye
// about the target.
void xgCameraTurn(XgCamera* camera, const xgAngle3* angles);
void xgCameraTurnXYZ(XgCamera* camera, int32_t pitch, int32_t yaw, int32_t roll);
void xgCameraTurnPitch(XgCamera* camera, int32_t pitch);
void xgCameraTurnYaw(XgCamera* camera, int32_t yaw);
void xgCameraOrbit(XgCamera* camera, const xgAngle3* angles);
void xgCameraOrbitXYZ(XgCamera* camera, int32_t pitch, int32_t yaw, int32_t roll);
void xgCameraOrbitPitch(XgCamera* camera, int32_t pitch);
void xgCameraOrbitYaw(XgCamera* camera, int32_t yaw);

// Composes the motion's camera at its frame into the view matrix. Returns 1.
int32_t xgCameraApplyMotion(XgCamera* camera, XgCameraMotion* motion);
// Sets the camera from the motion at its frame; keep != 0 keeps the aspect.
int32_t xgCameraApplyMotionEx(XgCamera* camera, XgCameraMotion* motion, int32_t keep);

// Projects a point onto the rectangle. 0 without writing the outputs when
// the point lies nearer than near or farther than far or the field of view
// is 0; otherwise writes x, y and returns 1 when they lie in the rectangle.
int32_t xgCameraProject(XgCamera* camera, const xgVec3* point, const XgScreenRect* screen, float* x, float* y);
// 1 when the sphere may show on the rectangle, else 0.
int32_t xgCameraSphereOnRect(XgCamera* camera, const xgVec3* centre, float radius, const XgScreenRect* screen);

class XgScreen;

// The projection on a screen (null: the current env's screen), its viewport
// as the rectangle and its centre. The first word is not read. 0 without a
// screen.
int32_t xgCameraWorldToScreen(XgCamera* camera, int32_t unused, const xgVec3* point, float* x, float* y,
                              const XgScreen* screen);
// The same, writing (x, y, 0).
int32_t xgCameraWorldToScreenVec(XgCamera* camera, int32_t unused, const xgVec3* point, xgVec3* out,
                                 const XgScreen* screen);
int32_t xgCameraIsPointVisible(XgCamera* camera, int32_t unused, const xgVec3* point, const XgScreen* screen);
int32_t xgCameraIsSphereVisible(XgCamera* camera, int32_t unused, const xgVec3* centre, float radius,
                                const XgScreen* screen);

// view := view x reflection through the plane ax + by + cz + d = 0 (the
// normal need not be unit); a zero normal leaves the camera unchanged.
// 0 without a record.
int32_t xgCameraReflect(XgCamera* camera, const float* plane);
int32_t xgCameraReflectXYZW(XgCamera* camera, float a, float b, float c, float d);
int32_t xgCameraInvalidate(XgCamera* camera);
int32_t xgCameraCopy(XgCamera* dst, const XgCamera* src);
// The first "NLCA" of the NL file (opened here). The first form resets the
// camera first. A file without one leaves the camera as it was and returns 0.
int32_t xgCameraSetFromNl(XgCamera* camera, void* file, size_t size);
int32_t xgCameraSetFromNlNoReset(XgCamera* camera, void* file, size_t size);

void xgCameraMotionSetFrame(XgCameraMotion* motion, float frame);
float xgCameraMotionGetFrame(const XgCameraMotion* motion);
XgCameraMotion* xgCameraMotionAddFrame(XgCameraMotion* motion, float frames);
float xgCameraMotionGetStartFrame(const XgCameraMotion* motion);
float xgCameraMotionGetEndFrame(const XgCameraMotion* motion);
const XggldCameraMotion* xgCameraMotionGetData(const XgCameraMotion* motion);
