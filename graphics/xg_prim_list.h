#pragma once

#include <cstdint>

// Typed primitive lists of the graphics core: one call hands over a vertex
// array under a type code (0 to 41) that fixes its input layout and how it
// is drawn. The vertices are copied into the scratch area in the stored
// layout of the code, a list record goes into the frame area, and a
// primitive draw entry with xgDrawPrimListEntry is added to the current env
// (xgCurrentEnv). Lists live until the frame ends and draw once.
//
// Codes come in pairs: the even code takes a vertices-per-primitive count,
// the odd code draws all vertices as one primitive. Triangle codes need
// more than 2 vertices and vertices per primitive, line codes more than 1.
// Input colours are ARGB, stored RGBA. 2D codes take x and y in screen
// pixels and z as the view-space depth of the whole list (first vertex);
// their entries get the attribute-flag word 0x800.
//
// Input layouts: P C (x, y, z, ARGB) for 0, 1, 6, 7, 10 to 13, 16 to 19,
// 36 to 39; P T C (x, y, z, u, v, ARGB) for 2, 3, 8, 9; P N and a spare
// word for 22, 23; P N T and a spare word for 24, 25. Other codes take no
// vertices and draw nothing (reported as not implemented).
// Main thread only.

class XgTextureUnit;
class XgEnv;
struct XgAttr;
struct XgDrawEntry;
struct XgLightSet;
struct XgUniformSlot;

struct XgPrimList {
    void* vertices;  // scratch area; null when none (or drawn)
    uint32_t color;  // ARGB
    float depth;     // first vertex's z (2D codes)
    int32_t blend;   // 3 alpha, 4 additive, 5 reverse subtract
    XgAttr* attr;
    XgTextureUnit* texture;
    XgLightSet* lights;
    XgUniformSlot* lightState;
    int32_t type;
    int32_t perPrimitive;
    int32_t count;
    int32_t translucent;
};

// Stored vertex size of a code (0 for codes without a stored layout).
int32_t xgPrimListStoredSize(int32_t type);
// Input vertex size of a code (0 for codes that take none).
int32_t xgPrimListInputSize(int32_t type);
// Copies count vertices into the scratch area in the stored layout; null
// when the area is full or the code has no stored layout (error 119).
void* xgConvertPrimVertices(const void* vertices, int32_t count, int32_t type);
// The shared body of the builders: 1 when the entry was added.
int32_t xgDrawPrimListAdd(int32_t type, const void* vertices, int32_t count, int32_t perPrimitive, int32_t translucent);
int32_t xgDrawPrimListEntry(XgDrawEntry* entry, XgEnv* env, int32_t pass);

#define XG_PRIM_LIST_PAIR(even, odd)                                                                               \
    inline int32_t xgDrawPrimList##even(const void* v, int32_t count, int32_t perPrimitive, int32_t translucent) { \
        return xgDrawPrimListAdd(even, v, count, perPrimitive, translucent);                                       \
    }                                                                                                              \
    inline int32_t xgDrawPrimList##odd(const void* v, int32_t count, int32_t translucent) {                        \
        return xgDrawPrimListAdd(odd, v, count, count, translucent);                                               \
    }
XG_PRIM_LIST_PAIR(0, 1)
XG_PRIM_LIST_PAIR(2, 3)
XG_PRIM_LIST_PAIR(4, 5)
XG_PRIM_LIST_PAIR(6, 7)
XG_PRIM_LIST_PAIR(8, 9)
XG_PRIM_LIST_PAIR(10, 11)
XG_PRIM_LIST_PAIR(12, 13)
XG_PRIM_LIST_PAIR(14, 15)
XG_PRIM_LIST_PAIR(16, 17)
XG_PRIM_LIST_PAIR(18, 19)
XG_PRIM_LIST_PAIR(20, 21)
XG_PRIM_LIST_PAIR(22, 23)
XG_PRIM_LIST_PAIR(24, 25)
XG_PRIM_LIST_PAIR(26, 27)
XG_PRIM_LIST_PAIR(28, 29)
XG_PRIM_LIST_PAIR(30, 31)
XG_PRIM_LIST_PAIR(32, 33)
XG_PRIM_LIST_PAIR(34, 35)
XG_PRIM_LIST_PAIR(36, 37)
XG_PRIM_LIST_PAIR(38, 39)
XG_PRIM_LIST_PAIR(40, 41)
#undef XG_PRIM_LIST_PAIR
