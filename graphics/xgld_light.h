#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/ko_ptr32.h"
#include "graphics/xgld_keyframe.h"

// The back end's lights and fog.
//
// Eight light slots become GL's fixed-function lights and the light counts
// and fall-off arrays that the shader programs read. xggldLightApplyAll
// numbers the GL lights by class (parallel lights first, then point, then
// spot, then other kinds), at most four lights per class. Fog is a switch
// with a linear range and a density, applied by each draw path with
// xggldFogApply.
//
// Light data blocks (the "NLLI" parameters, little-endian, byte offsets)
// and their motions ("NLML") are evaluated at a frame by
// xggldLightSetFromParams into caller memory.
//
// Plain globals of the main thread; every GL call needs the current context.

// Slot kinds.
constexpr int32_t XGGLD_LIGHT_PARALLEL = 1;
constexpr int32_t XGGLD_LIGHT_POINT = 2;
constexpr int32_t XGGLD_LIGHT_SPOT_TARGET = 4;
constexpr int32_t XGGLD_LIGHT_SPOT_ROTATION = 8;
constexpr int32_t XGGLD_LIGHT_PARALLEL_TARGET = 16;
constexpr int32_t XGGLD_LIGHT_PARALLEL_ROTATION = 32;
constexpr int32_t XGGLD_LIGHT_RAW = 0x10000;

constexpr int XGGLD_LIGHT_SLOTS = 8;
constexpr int XGGLD_LIGHTS_PER_CLASS = 4;

// One slot (40 words).
struct XggldLight {
    int32_t enabled;
    int32_t kind;
    float intensity;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float direction[3];
    float position[4];
    float target[3];
    int32_t rotationOrder;
    int32_t rotationAngles[3];
    int32_t innerCone;
    int32_t outerCone;
    float extra[2];
    float rangeStart;
    float rangeEnd;
    float spotExponent;
    float spotCutoff;
    float attenuation[3];
};
static_assert(sizeof(XggldLight) == 160);

// What xggldLightApplyAll leaves for the shader programs.
struct XggldShaderLights {
    int32_t parallelLightCount;
    int32_t pointLightCount;
    int32_t spotLightCount;
    float pointFallOffEnd[4];
    float pointFallOffScale[4];
    float spotFallOffEnd[4];
    float spotFallOffScale[4];
    float spotAngleScale[4];
};

// --- Slots (every setter ignores a slot number outside 0 to 7) -------------

void xggldLightEnable(int32_t i, int32_t on);
void xggldLightSetKind(int32_t i, int32_t kind);
void xggldLightSetIntensity(int32_t i, float v);
void xggldLightSetAmbientColor(int32_t i, float r, float g, float b);
void xggldLightSetDiffuseAlpha(int32_t i, float a);
// Diffuse and specular rgb.
void xggldLightSetColor(int32_t i, float r, float g, float b);
void xggldLightSetDiffuse(int32_t i, float r, float g, float b);
void xggldLightSetSpecular(int32_t i, float r, float g, float b);
void xggldLightSetDirection(int32_t i, float x, float y, float z);
// position := (x, y, z, 1).
void xggldLightSetPosition(int32_t i, float x, float y, float z);
void xggldLightSetTarget(int32_t i, float x, float y, float z);
// Stores the order and angles and computes the direction from them.
void xggldLightSetRotation(int32_t i, int32_t order, int32_t a, int32_t b, int32_t c);
// Cones; spot exponent 0, cutoff outer x 360 / 65536 degrees.
void xggldLightSetCone(int32_t i, int32_t inner, int32_t outer);
void xggldLightSetSpotParams(int32_t i, float exponent, float cutoff);
// Range; attenuation (1, 0, 1 / start^2), or (1, 0, 1e12) for start <= 1e-12.
void xggldLightSetRange(int32_t i, float start, float end);
void xggldLightSetAttenuation(int32_t i, float c, float l, float q);
void xggldLightSetExtra(int32_t i, float a, float b);
// Sets slot i from a light data block by kind (AND 0x1003F); other kinds
// change only the kind word.
void xggldLightSet(int32_t i, const void* block, int32_t kind);
// Global ambient rgb.
void xggldLightSetAmbient(float r, float g, float b);
// The matrix GL places light positions and directions with (null: identity).
void xggldLightSetViewMatrix(const float* m);
// Sets every GL light, disables the rest up to GL_LIGHT7 and fills the
// shader light data. Leaves GL_MODELVIEW current with the light view matrix
// loaded. A fifth or later enabled slot of a class is switched off.
void xggldLightApplyAll();
// The documented defaults of the slots and the global ambient (no caller in
// the library; the slots are zero at program start).
void xggldLightTableDefaults();

const XggldLight* xggldLightGetSlot(int32_t i);  // null outside 0 to 7
const float* xggldLightGetAmbient();
const float* xggldLightGetViewMatrix();
const XggldShaderLights* xggldLightGetShaderData();

// Record makers for light data blocks: each fills from offset 4 on and
// leaves the kind word at offset 0 to the caller. Colours are four floats,
// vectors three.
void xggldLightMakeParallel(void* block, const float* color, float intensity, const float* direction);
void xggldLightMakePoint(void* block, const float* color, float intensity, const float* position, float rangeStart,
                         float rangeEnd);
void xggldLightMakeSpotTarget(void* block, const float* color, float intensity, const float* position,
                              const float* target, int32_t innerCone, int32_t outerCone, float rangeStart,
                              float rangeEnd);
void xggldLightMakeSpotRotation(void* block, const float* color, float intensity, const float* position, int32_t order,
                                int32_t a, int32_t b, int32_t c, int32_t innerCone, int32_t outerCone, float rangeStart,
                                float rangeEnd);
void xggldLightMakeRaw(void* block, const float* ambient, const float* diffuse, const float* specular,
                       const float* position4, const float* direction, float spotExponent, float spotCutoff,
                       const float* attenuation);

// --- Fog --------------------------------------------------------------------

void xggldFogEnable(int32_t on);
int32_t xggldFogIsEnabled();
// glFogfv(GL_FOG_COLOR, (r, g, b, 1)) at once.
void xggldFogSetColor(float r, float g, float b);
// GL_FOG_MODE GL_LINEAR at once; keeps start and end.
void xggldFogSetLinear(float start, float end);
void xggldFogSetLinear2(float start, float end);
// GL_FOG_MODE GL_EXP (GL_EXP2) at once; keeps the density.
void xggldFogSetExp(float density);
void xggldFogSetExp2(float density);
// Keeps the density only.
void xggldFogSetDensity(float density);
// On: GL_FOG on with the kept start, end and density. Off: GL_FOG off,
// start at the clip range's far distance, end one further, density 0.
void xggldFogApply(int32_t on);
void xggldFogGetRange(float* start, float* end, float* density);

// --- Light data and light motions ------------------------------------------

// The "NLLI" payload: the kind and a pointer to the parameter block.
struct XggldLightBlock {
    uint32_t kind;
    KoPtr32<uint8_t> params;
};

// A light evaluated at a frame: the block form, its parameters copied right
// behind it. XGGLD_EVALUATED_LIGHT_SIZE bytes; lies in the low region.
struct XggldEvaluatedLight {
    uint32_t kind;
    KoPtr32<uint8_t> params;
    uint8_t data[168];
};
constexpr uint32_t XGGLD_EVALUATED_LIGHT_SIZE = 176;
static_assert(sizeof(XggldEvaluatedLight) == XGGLD_EVALUATED_LIGHT_SIZE);

// The "NLML" payload (also the start of every motion payload).
struct XggldMotionHeader {
    uint32_t flags;
    float startFrame;
    float endFrame;
    uint32_t channelCount;
    KoPtr32<XggldChannel> channels;
};
static_assert(sizeof(XggldMotionHeader) == 20);

// Light motions are evaluated only with this flag.
constexpr uint32_t XGGLD_LIGHT_MOTION_RANGE = 0x4;

// Parameter bytes by kind AND 0x1003F: 1 -> 36, 2 -> 44, 4 or 16 -> 64,
// 8 or 32 -> 68, any other -> 100.
uint32_t xggldLightDataSize(uint32_t kind);

// Copies the light into out and, when the motion has its range flag and the
// frame maps into it, applies the motion's channels. motion may be null.
void xggldLightSetFromParams(XggldEvaluatedLight* out, const XggldLightBlock* light, const XggldMotionHeader* motion,
                             float frame);
// The channel pass alone, at a frame already mapped into the motion.
void xggldLightEvalMotion(XggldEvaluatedLight* light, const XggldLightBlock* source, const XggldMotionHeader* motion,
                          float frame);

// Channel evaluators of light channels (1 when a value was written).
int xggldLightEvalFloatChannel(const XggldChannel* channel, float frame, float* out);
int xggldLightEvalAngleChannel(const XggldChannel* channel, float frame, int32_t* out);
int xggldLightEvalColorChannel(const XggldChannel* channel, float frame, float* rgb);
int xggldLightEvalTargetChannel(const XggldChannel* channel, float frame, float* xyz);

// Checks a light and its motion against the chunks that hold them: the
// parameters (xggldLightDataSize bytes) inside [lightStart, lightEnd), the
// channel array and every key array the evaluation would read inside
// [motionStart, motionEnd). Either payload may be null (not checked).
// Returns 1 when sound, else 0 with a message.
int xggldLightCheckData(const XggldLightBlock* light, const uint8_t* lightEnd, const XggldMotionHeader* motion,
                        const uint8_t* motionEnd);
