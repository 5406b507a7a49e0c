#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

// Mesh draw state of the GL back end: for each mesh the model draw path
// (graphics/xgld_model_draw.h) hands over, put GL into the state the mesh's
// material asks for (culling, lighting switches, write masks, colours with
// the global overrides, blending, alpha and depth test, texture stages) with
// a cache that skips what the previous mesh set. A replaceable hook takes
// over the per-mesh step; debug colour modes replace materials by flats.
// Main thread only, inside a current GL context.

// The per-mesh draw record, one static record shared by all draw calls.
struct XggldDrawMeshRecord {
    int32_t material;
    int32_t previousMaterial;  // -1 at the start of each draw call
    int32_t vertexList;
    int32_t previousVertexList;
    int32_t node;
    int32_t mesh;  // index within its set
    int32_t meshSet;
    const XggldListEntry* materialEntry;
    const XggldListEntry* vertexListEntry;
    const XggldModel* model;
    const float* matrices;      // node-matrix array or null
    const uint32_t* nodeState;  // node-state array or null
    uint32_t mask;              // kind mask as passed
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t force;   // reset the cache before this mesh
    int32_t repeat;  // non-zero after a draw: the mesh is drawn again
};

// Draw-flag A bits read here.
inline constexpr uint32_t XGGLD_A_NOTHING = 0x1;
inline constexpr uint32_t XGGLD_A_CULL_MASK = 0x60;
inline constexpr uint32_t XGGLD_A_UNLIT = 0x80;
inline constexpr uint32_t XGGLD_A_VECTORS = 0x300;
inline constexpr uint32_t XGGLD_A_NO_SPECULAR = 0x400;
inline constexpr uint32_t XGGLD_A_NO_TEXTURES = 0x800;
inline constexpr uint32_t XGGLD_A_COLOR_MODE = 0x7000;
inline constexpr uint32_t XGGLD_A_DIFFUSE_OVERRIDE = 0x100000;
inline constexpr uint32_t XGGLD_A_AMBIENT_OVERRIDE = 0x200000;
inline constexpr uint32_t XGGLD_A_SPECULAR_OVERRIDE = 0x400000;
inline constexpr uint32_t XGGLD_A_ALPHA_OVERRIDE = 0x800000;
inline constexpr uint32_t XGGLD_A_ENV_MATRIX = 0x1000000;
inline constexpr uint32_t XGGLD_A_BLEND_MODE = 0x2000000;
inline constexpr uint32_t XGGLD_A_LOD_OVERRIDE = 0x4000000;
inline constexpr uint32_t XGGLD_A_UV_OVERRIDE = 0x10000000;
inline constexpr uint32_t XGGLD_A_NO_COLOR_WRITES = 0x80000000;
// Draw-flag B bits read here.
inline constexpr uint32_t XGGLD_B_NO_ALPHA_TEST = 0x1;
inline constexpr uint32_t XGGLD_B_HW_BLEND = 0x2;
inline constexpr uint32_t XGGLD_B_NO_DEPTH_WRITE = 0x200;

// The debug colour mode of draw flags A (0 to 7).
inline uint32_t xggldColorMode(uint32_t flagsA) { return (flagsA >> 12) & 7; }

// Draws one mesh's state: the hook when one is set, else the default
// routine. 0 tells the draw path to skip the mesh.
using XggldDrawMeshHook = int32_t (*)(XggldDrawMeshRecord* record);
int32_t xggldDrawMesh(XggldDrawMeshRecord* record);
int32_t xggldDrawMeshDefault(XggldDrawMeshRecord* record);  // always 1
void xggldSetDrawMeshHook(XggldDrawMeshHook hook);
XggldDrawMeshHook xggldGetDrawMeshHook();

// Cached state flags -1, cached colour and blend records none.
void xggldResetDrawStateCache();

// Global overrides, read while the matching draw-flag A bit is set. Modes:
// 1 replace, 2 add, 3 multiply, other: the material's value.
void xggldSetDiffuseOverride(int32_t mode, float r, float g, float b);
void xggldSetAmbientOverride(int32_t mode, float r, float g, float b);
void xggldSetSpecularOverride(int32_t mode, float r, float g, float b);
void xggldSetAlphaOverride(int32_t mode, float a);
// Global blend mode (A 0x2000000): 0 alpha, 1 additive, 2 reverse subtract.
void xggldSetBlendMode(int32_t mode);
int32_t xggldGetBlendMode();
// UV offset overrides per texture unit (0 to 7) and per stage role (0 to
// 19); LOD bias override per role. Out-of-range indices are ignored.
void xggldSetUnitUvOverride(int32_t unit, int32_t mode, float u, float v);
void xggldSetTextureStageParams(int32_t role, int32_t mode, float u, float v);
void xggldSetTextureStageOverride(int32_t role, int32_t mode, float value);
// The role's overrides as set; 0 for a role outside 0 to 19 (outputs
// untouched), else 1.
int32_t xggldGetTextureStageParams(int32_t role, int32_t* mode, float* u, float* v);
int32_t xggldGetTextureStageOverride(int32_t role, int32_t* mode, float* value);
// Extra textures 0 to 5 (2D, 2D, 3D, 3D, cube, cube) bound by B bits 26-31.
void xggldSetSpecialTexture(int32_t index, uint32_t name);
// Projector slots 0 and 1 (shadow maps, A bits 29-30).
void xggldSetProjectorTexture(int32_t slot, uint32_t name, const float* matrix, float r, float g, float b);
void xggldBindProjectorTexture(int32_t unit, int32_t slot);
// The shadow colour of slot 0 or 1 (3 floats; null for another slot).
const float* xggldGetProjectorColor(int32_t slot);
// Environment texture generation: mode word and matrix (null: identity).
void xggldSetEnvTexGen(uint32_t mode, const float* matrix);
// The dual-paraboloid matrix: the upper-left 3x3 of the matrix.
void xggldSetEnvShaderParams(const float* matrix);
const float* xggldGetDualParaboloidMatrix();  // 9 floats

// Role index of a shader stage's role kind (exactly one of bits 0-19), or -1.
int32_t xggldStageRoleIndex(uint32_t kind);
// Stage kinds left by the stage-kind removal bits 10-25 of draw flags B.
uint32_t xggldTextureStageMask(uint32_t flagsB);
