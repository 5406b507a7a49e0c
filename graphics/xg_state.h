#pragma once

#include <cstdint>

#include "graphics/xg_light_record.h"

// The core's render state: one record between the envs' attribute blocks and
// the back end. Attribute application writes fog, stencil, texture offsets,
// level-of-detail bias and draw-flag words through the setters below; each
// setter that changes something marks the record dirty. Every draw path calls
// xgStateApply just before it draws: a dirty record reaches GL and the back
// end once, then the core light table does (when its lights are dirty).
// Plain globals of the main thread.

struct XggldDrawMeshRecord;
// The per-mesh draw step a render-attribute block may install (0: skip).
using XgDrawMeshHook = int (*)(XggldDrawMeshRecord* record);

constexpr int XG_STATE_UV_ROLES = 20;

struct XgRenderState {
    float uvOffsets[2 * XG_STATE_UV_ROLES];  // (u, v) per texture role
    int32_t fogOn;
    int32_t fogColor;       // 0xRRGGBB
    int32_t attrFlagsA[3];  // recorded, not applied
    int32_t attrFlagsB[3];  // recorded, not applied
    float fogStart;
    float fogEnd;
    float fogDensity;
    int32_t stencilFunc;  // 0 never, 1 less, 2 lequal, 3 greater, 4 gequal, 5 equal, 6 notequal, other always
    int32_t stencilOp;    // depth-pass operation: 1 incr, 2 decr, 3 replace, other keep
    int32_t stencilRef;
    int32_t stencilMask;
    XgDrawMeshHook drawMeshHook;
    float lodBias;
    int32_t noTextureBit;      // only 0x800
    int32_t stageRemovalBits;  // only 0x3FFFC00
    int32_t userProfile;       // 7 bits
};

// Mask bits: set while the part has been applied since its last change.
constexpr uint32_t XG_STATE_RECORD_CLEAN = 0x1;
constexpr uint32_t XG_STATE_LIGHTS_CLEAN = 0x10;

// Draw-flag bits the apply step owns.
constexpr uint32_t XG_DRAW_A_UV_OFFSET = 0x10000000;
constexpr uint32_t XG_DRAW_A_LOD_BIAS = 0x4000000;
constexpr uint32_t XG_DRAW_A_NO_TEXTURE = 0x800;
constexpr uint32_t XG_DRAW_B_STAGE_REMOVAL = 0x3FFFC00;
constexpr uint32_t XG_DRAW_B_USER_PROFILE = 0x1FC;

// Applies a dirty record (fog, texture offsets, stencil, mesh hook, LOD bias,
// draw flags), then the light table (xgLightTableApply).
void xgStateApply();
// Everything dirty (an env draw starts so).
void xgStateInvalidate();
// Lights and record dirty (graphics system stop).
void xgStateMarkDirty();
// Zeroes the mask, the record and the light table, then the defaults
// (graphics system start).
void xgStateReset();
void xgStateSetDefaults();

XgRenderState* xgStateGetRecord();
uint32_t* xgStateGetMask();
// Nonzero when any of the bits is set in the mask.
int32_t xgStateIsClean(uint32_t bits);
void xgStateMarkClean(uint32_t bits);
void xgStateMarkDirtyBits(uint32_t bits);

// Setters (each marks the record dirty unless it changes nothing).
void xgStateFogOn();
void xgStateFogOff();
// s = |a|, e = |b|: when e > s, density k = (d - c) / (e - s), start
// s - c / k, end s + d / k; otherwise start s, end e, density 1.
void xgStateSetFogRange(float a, float b, float c, float d);
void xgStateSetFogColor(int32_t r, int32_t g, int32_t b);
// Components 0 to 1, each trunc(v x 255).
void xgStateSetFogColorV(const float* rgb);
void xgStateSetAttrFlagsA(int32_t x, int32_t y, int32_t z);
void xgStateSetAttrFlagsB(int32_t x, int32_t y, int32_t z);
void xgStateSetAttrFlag(int32_t i, int32_t x);
void xgStateSetUvOffset(int32_t role, float u, float v);
void xgStateSetAllUvOffsets(float u, float v);
void xgStateSetStencilFunc(int32_t code);
void xgStateSetStencilOp(int32_t code);
void xgStateSetStencilRef(int32_t v);
void xgStateSetStencilMask(int32_t v);
void xgStateSetDrawMeshHook(XgDrawMeshHook hook);
// The attribute block's state word names the per-mesh hook. A 32-bit word
// cannot hold a function address in this build, so hooks are registered once
// and the word is the number the registration returns (1 to 8); 0 and
// numbers never handed out install no hook.
uint32_t xgStateRegisterDrawMeshHook(XgDrawMeshHook hook);  // 0 when all 8 are taken
void xgStateSetDrawMeshHookWord(uint32_t word);
void xgStateSetLodBias(float v);
void xgStateSetDrawFlagBits(int32_t a, int32_t b);
void xgStateSetUserProfile(int32_t v);

// GL values of the stencil codes.
uint32_t xgStateStencilFuncGL(int32_t code);
uint32_t xgStateStencilOpGL(int32_t code);

// --- Core light table -------------------------------------------------------
// Eleven records with an enable word each: entry 1 the ambient light,
// entries 3 to 10 the light numbers of slot lights. Every change marks the
// lights dirty; xgLightTableApply turns the enabled entries into the back
// end's eight slots and applies them.

constexpr int XG_LIGHT_TABLE_ENTRIES = 11;

struct XgLightTable {
    XgLightRecord entries[XG_LIGHT_TABLE_ENTRIES];
    int32_t enabled[XG_LIGHT_TABLE_ENTRIES];
};
static_assert(sizeof(XgLightTable) == 1100);

// Entries outside 0 to 10 are ignored (0 for the query).
void xgLightTableSetEntry(int32_t i, const XgLightRecord* r);
void xgLightTableEnable(int32_t i, int32_t on);
int32_t xgLightTableIsEnabled(int32_t i);
// Converts and applies the table when its lights are dirty.
void xgLightTableApply();
XgLightTable* xgLightTableGet();

// --- Graphics system steps ----------------------------------------------------
// Start: reset the render state. Returns 1.
int32_t xgSystemStateInit();
// Stop: mark the render state dirty.
void xgSystemStateTerm();
