#pragma once

#include <cstdint>

#include "graphics/xgld_model_data.h"

// Immediate-mode model paths of the GL back end, called by the model draw
// walk (graphics/xgld_model_draw.h) after the mesh state is set up. Both
// read the mesh and mesh-set indices of the shared draw record for debug
// colours (colour mode 3 reseeds the C library generator per primitive, so
// the colours repeat from frame to frame). Main thread only, with a current
// GL context.

// Stream-form vertex list (64 bytes): four streams {kind, two words whose
// product is the stream's size in bytes, elements}. The first stream's kind
// is the list's format word; kinds with a bit of 0x3E00 are blended by node
// matrices and drawn under an identity modelview.
struct XggldRawStream {
    uint32_t kind;
    uint32_t count;
    uint32_t size;
    KoPtr32<float> elements;
};
struct XggldRawVertexList {
    XggldRawStream streams[4];
};
static_assert(sizeof(XggldRawVertexList) == XGGLD_RAW_VERTEX_LIST_SIZE);

// Stream kinds.
inline constexpr uint32_t XGGLD_RAW_POSITION = 1;
inline constexpr uint32_t XGGLD_RAW_NORMAL = 2;
inline constexpr uint32_t XGGLD_RAW_POSITION_NORMAL = 3;
inline constexpr uint32_t XGGLD_RAW_COLOR = 8;
inline constexpr uint32_t XGGLD_RAW_COLOR2 = 16;
inline constexpr uint32_t XGGLD_RAW_TEXCOORD0 = 32;
inline constexpr uint32_t XGGLD_RAW_TEXCOORD1 = 64;
inline constexpr uint32_t XGGLD_RAW_TEXCOORD01 = 96;
inline constexpr uint32_t XGGLD_RAW_BLEND2 = 0x401;          // p, a, b, w
inline constexpr uint32_t XGGLD_RAW_BLEND2_NORMAL = 0x403;   // p, n, a, b, w
inline constexpr uint32_t XGGLD_RAW_BLEND4 = 0x1001;         // p, 4 x {index, weight}
inline constexpr uint32_t XGGLD_RAW_BLEND4_NORMAL = 0x1003;  // p, n, 4 x {index, weight}
inline constexpr uint32_t XGGLD_RAW_BLENDED_MASK = 0x3E00;
// Element bytes of a stream kind; 0 for an unknown kind.
uint32_t xggldRawElementSize(uint32_t kind);

// Blends an array-form vertex-blended list on the processor by its palette
// of node matrices and draws each index run as a triangle strip, vertex by
// vertex. A blend index at or above the palette count gets weight 0 (told
// once).
void xggldDrawBlendedImmediate(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                               const float* matrices, uint32_t flagsA, uint32_t flagsB);
// Draws a stream-form mesh (matrices null: blended kinds draw their stored
// positions and normals). An index tuple naming an element outside its
// stream leaves that element out (told once).
void xggldDrawRawMesh(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry, const float* matrices,
                      uint32_t flagsA, uint32_t flagsB);
// Issues one vertex of a stream-form list from a tuple of `width` indices.
void xggldEmitRawVertex(const XggldRawVertexList* list, uint32_t width, const uint16_t* tuple, const float* matrices,
                        uint32_t flagsA);
