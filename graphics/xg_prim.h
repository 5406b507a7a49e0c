#pragma once

#include <cstdint>

// Immediate primitives of the graphics core. xgPrimBegin opens one primitive
// in the current env (xgCurrentEnv): a primitive draw entry whose data is an
// XgPrim in the frame area. Setters choose its type, textures, blend and
// sampling modes and a shader parameter block; each xgPrimAddVertices call
// appends a batch (its vertices in the scratch area, its own matrix, and a
// copy of the settings in force). xgPrimEnd closes it. Nothing is drawn at
// these calls: the env render draws the batches through xgDrawPrimEntry.
// Primitives, batches and vertices are valid until the frame ends.
//
// One primitive at a time; setters and adds without an open primitive report
// error 104 and return 0. Vertex colours are given ARGB (alpha on top) and
// stored RGBA (rotated left by 8 bits). Main thread only.
//
// The callback registry: 32 slots handed out as ids 32, 31, ..., 1 onto two
// lists; a removed id goes back to the front of the free list.

class XgTextureUnit;
class XgTextureSurface;
class XgTexture;
class XgEnv;
struct XgDrawEntry;

struct XgPrimParams {
    int32_t program;  // GLSL program object of type 21
    int32_t baseSampler;
    int32_t samplerCount;  // up to 4
    int32_t samplerLocations[4];
    int32_t samplerUnits[4];
    int32_t floatCount;  // up to 32
    int32_t floatLocations[32];
    float floatValues[32];
};
static_assert(sizeof(XgPrimParams) == 76 * 4);

constexpr int32_t XG_PRIM_STAGES = 8;

// The settings a batch copies from its primitive.
struct XgPrimSettings {
    XgTextureUnit* texture;
    XgTextureUnit* stageTextures[XG_PRIM_STAGES];
    int32_t stageCount;
    int32_t type;
    int32_t translucent;
    int32_t blend;       // 3 alpha, 4 additive, 5 reverse subtract
    int32_t wrapMode;    // bit 1 clamps S, bit 0 clamps T
    int32_t filterMode;  // 0..4
};

struct XgPrimBatch {
    void* vertices;  // scratch area; null when none
    int32_t count;
    int32_t perPrimitive;
    float matrix[16];
    XgPrimBatch* next;
    XgPrimSettings settings;
    XgPrimParams params;
};

struct XgPrim {
    int32_t ended;
    XgPrimBatch* first;
    XgPrimSettings settings;
    XgPrimParams params;
};

// Stored vertex layouts.
struct XgPrimVertex {  // xgPrimAddVertices: 24 bytes
    float x, y, z;
    uint32_t color;  // RGBA
    float u, v;
};
struct XgPrimVertexEx {  // xgPrimAddVerticesEx: 16 bytes
    float x, y, z;
    uint32_t color;
};
// Input layout of xgPrimAddVertices: x, y, z, u, v, colour (ARGB).
struct XgPrimInputVertex {
    float x, y, z, u, v;
    uint32_t color;
};

// ARGB to RGBA.
inline uint32_t xgPrimColorToRGBA(uint32_t argb) { return (argb << 8) | (argb >> 24); }

// Clears the open state (graphics start and shutdown).
void xgPrimSysInit();
void xgPrimSysFinal();
// The open primitive (null: none); for inspection.
XgPrim* xgPrimGetOpen();
XgPrimBatch* xgPrimGetCurrentBatch();

int32_t xgPrimBegin();
int32_t xgPrimEnd();
int32_t xgPrimSetType(int32_t type, int32_t translucent);
int32_t xgPrimSetTexture(XgTextureSurface* surface);
int32_t xgPrimSetTextureFromList(XgTexture* texture, int32_t index);
// Stages outside 0..7 are ignored (still 1).
int32_t xgPrimSetStageTexture(XgTextureSurface* surface, int32_t stage);
// n outside 0..7 stores 0.
int32_t xgPrimSetStageCount(int32_t n);
// Stored in the primitive and written into its entry's attribute block.
int32_t xgPrimSetBlend(int32_t code);
int32_t xgPrimSetModeHigh(int32_t wrapBits);
int32_t xgPrimSetModeLow(int32_t filterCode);
int32_t xgPrimSetParams(const XgPrimParams* params);
// A batch of count vertices, perPrimitive to a primitive, under the matrix
// (16 floats; null: identity). 0 when perPrimitive is not positive (nothing
// added), or when the frame or scratch area is full (the batch stays empty).
int32_t xgPrimAddVertices(const XgPrimInputVertex* vertices, int32_t count, int32_t perPrimitive, const float* matrix);
int32_t xgPrimAddVerticesEx(const XgPrimVertexEx* vertices, int32_t count, int32_t perPrimitive, const float* matrix);
// The current batch when it has no vertices yet, else a new one behind it;
// either way with the primitive's settings copied. Null when the frame area
// is full.
XgPrimBatch* xgPrimNewBatch();

// The draw-entry callback and the draw of one batch.
int32_t xgDrawPrimEntry(XgDrawEntry* entry, XgEnv* env, int32_t pass);
void xgDrawPrimBatch(const XgPrimBatch* batch, const float* modelview);
// The cube-map cross of the 4-vertex primitives of a batch.
void xgPrimDrawCubeCross(const XgPrimBatch* batch);

// --- Callback registry ------------------------------------------------------------

using XgCallbackFunction = void (*)();
void xgCallbackSysInit();
void xgCallbackSysFinal();
// The id (1..32), or 0 when no slot is free.
int32_t xgCallbackAddFirst(XgCallbackFunction function);
int32_t xgCallbackAddSecond(XgCallbackFunction function);
// 1; 0 (error 14) for an id that is not on a list.
int32_t xgCallbackRemove(int32_t id);
void xgCallbackRunFirst();
void xgCallbackRunSecond();
// Clears the identifier and state word of registry entry 0 while that entry
// is on no list (an entry in use is left alone, so its callback keeps
// running). The file devices call it in their synchronous service steps.
void xgClearDrawHook();
// The function slot in front of the registry: when set, xgCallFirstCallback
// calls it with (1, address of entry 0's function word) and returns its
// result; else it returns 0. Nothing in the library sets the slot.
using XgFirstCallbackFunction = int32_t (*)(int32_t, void*);
void xgSetFirstCallbackFunction(XgFirstCallbackFunction function);
int32_t xgCallFirstCallback();
