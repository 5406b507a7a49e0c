#pragma once

#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xgld_keyframe.h"

// Camera blocks of the back end: a type code saying which parameters a
// camera has, and those parameters. Codes: 255 target camera with a roll
// angle, 383 target camera with an up vector (the target form the core's
// camera records keep), 639 target camera with an up-target point, 3135
// rotation camera placed by three angles. The functions turn a block into
// view and projection matrices, convert it into the target form, evaluate a
// camera motion into it, and move target-form cameras. Stateless; angles
// are integers, 65536 to a turn.

constexpr uint32_t XGGLD_CAMERA_ROLL = 255;
constexpr uint32_t XGGLD_CAMERA_UP = 383;
constexpr uint32_t XGGLD_CAMERA_UP_TARGET = 639;
constexpr uint32_t XGGLD_CAMERA_ROTATION = 3135;

// Parameters (14 words; codes 255 and 3135 use the first 12). Words 8 to 13
// by code: 255 target, roll (i32); 383 target, up vector; 639 target,
// up-target point; 3135 rotation order code (i32: 0, 1 or 4), angles about
// X, Y, Z (i32).
struct XggldCameraParams {
    uint32_t word0;  // carried along, not read
    int32_t fov;     // full vertical angle
    float aspect;
    float nearZ;
    float farZ;
    float eye[3];
    uint32_t words[6];  // words 8 to 13
};
static_assert(sizeof(XggldCameraParams) == 56);

// A block in memory.
struct XggldCameraBlock {
    uint32_t code;
    XggldCameraParams* params;
};

// The "NLCA" payload: the block as laid out in files.
struct XggldCameraChunk {
    uint32_t code;
    KoPtr32<XggldCameraParams> params;
};

// A block with room for its parameters (xggldCameraEvalMotion).
struct XggldCameraEvaluated {
    XggldCameraBlock block;
    XggldCameraParams params;
};

// The "NLMC" payload.
struct XggldCameraMotion {
    uint32_t flags;  // evaluated with 0x2; also the play mode of the motion
    float startFrame;
    float endFrame;
    uint32_t channelCount;
    KoPtr32<XggldChannel> channels;
};
static_assert(sizeof(XggldCameraMotion) == 20);
constexpr uint32_t XGGLD_CAMERA_MOTION_ON = 0x2;

// Word access of the code-dependent words (index 8 to 13).
float xggldCameraParamFloat(const XggldCameraParams* p, int word);
int32_t xggldCameraParamInt(const XggldCameraParams* p, int word);
void xggldCameraSetParamFloat(XggldCameraParams* p, int word, float value);
void xggldCameraSetParamInt(XggldCameraParams* p, int word, int32_t value);
// Target form: target words 8-10, up words 11-13.
void xggldCameraGetTarget(const XggldCameraParams* p, float* out);
void xggldCameraSetTarget(XggldCameraParams* p, const float* v);
void xggldCameraGetUp(const XggldCameraParams* p, float* out);
void xggldCameraSetUp(XggldCameraParams* p, const float* v);

// View matrix by code; other codes leave dst unchanged. Eye at the target
// gives zero rotation rows.
void xggldCameraViewMatrix(float* dst, const XggldCameraBlock* block);
// xggldMatPerspective (fov, aspect, near, far) for the four codes, all four
// arguments 0 for any other.
void xggldCameraProjectionMatrix(float* dst, const XggldCameraBlock* block);
// Converts any code into the target form (dst may be the source's
// parameters); other codes copy words 0 to 7 only.
void xggldCameraParamsFromBlock(XggldCameraParams* dst, const XggldCameraBlock* block);
// 48 for codes 255 and 3135, else 56.
uint32_t xggldCameraBlockSize(uint32_t code);
uint32_t xggldCameraParamSize(uint32_t code);
// Copies the block into dst (its parameters into dst->params) and, when the
// motion is on and maps the frame, evaluates its channels. motion may be null.
void xggldCameraEvalMotion(XggldCameraEvaluated* dst, const XggldCameraBlock* block, const XggldCameraMotion* motion,
                           float frame);
// Evaluates every active channel at the motion-local frame from the source
// parameters into the destination block's parameters.
void xggldCameraEvalChannels(XggldCameraBlock* dst, const XggldCameraBlock* src, const XggldCameraMotion* motion,
                             float frame);
// Rows from the axes; translation (-x.eye, -y.eye, -z.eye).
void xggldViewMatrixFromAxes(float* dst, const float* eye, const float* x, const float* y, const float* z);

// Moves of target-form parameters.
void xggldCameraPitchView(XggldCameraParams* p, int32_t angle);
void xggldCameraYawView(XggldCameraParams* p, int32_t angle);
void xggldCameraRollUp(XggldCameraParams* p, int32_t angle);
void xggldCameraOrbitUp(XggldCameraParams* p, int32_t angle);
void xggldCameraOrbitSide(XggldCameraParams* p, int32_t angle);
void xggldCameraOrbitY(XggldCameraParams* p, int32_t angle);
// Dollies move by distance along the eye-target line; an eye at its target
// does not move.
void xggldCameraDollyEye(XggldCameraParams* p, float distance);
void xggldCameraDollyEyeXZ(XggldCameraParams* p, float distance);
void xggldCameraDollyTarget(XggldCameraParams* p, float distance);
void xggldCameraMoveLocal(XggldCameraParams* p, float side, float up, float forward);
void xggldCameraLocalOffset(float* dst, const XggldCameraParams* p, float side, float up, float forward);

// Checks a camera and its motion against the chunks that hold them (as
// xggldLightCheckData): the parameters of the code inside [camera,
// cameraEnd), channels and the keys the evaluation reads inside [motion,
// motionEnd). Null payloads are not checked. 1 when sound, else 0 with a
// message.
int xggldCameraCheckData(const XggldCameraChunk* camera, const uint8_t* cameraEnd, const XggldCameraMotion* motion,
                         const uint8_t* motionEnd);
