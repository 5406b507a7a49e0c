#pragma once

#include <cstdint>

#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_model_data.h"

// Processor-side vertex blending of the GL back end: decoding of the stored
// vertex attributes, the palette of node matrices with their normal
// matrices, and the kernels that fill a deform buffer's lists.
//
// Decoding (strides fixed by type; descriptor strides are not consulted):
// positions GL_FLOAT x, y, z (12 bytes) or GL_SHORT x, y, z, w (8 bytes,
// divided by w); normals, tangents and binormals GL_FLOAT (12 bytes),
// GL_SHORT (6 bytes, (s + 0.5) 2/65535) or GL_BYTE (3 bytes, (b + 0.5) 2/255).
// Blend weights are unsigned bytes w_j = b / 255 for the first n - 1
// influences, the last takes 1 - their sum (unclamped: sums above 255 give
// a negative weight); one influence has weight 1. A blend index at or above
// the palette count contributes weight 0 (told once).
// Results are plain weighted sums; nothing is renormalised.

// 3x3 normal matrix of a 4x4 column-major matrix: inverse transpose of its
// 3x3 part, column-major; all zero when that part is singular.
void xggldBlendNormalMatrix(float* out9, const float* m16);

// Decoders (p points at vertex 0 of the array).
void xggldDecodePosition(float* out, const uint8_t* p, uint32_t type, uint32_t vertex);
void xggldDecodeVector(float* out, const uint8_t* p, uint32_t type, uint32_t vertex);

// The inputs of one kernel run over `count` vertices. Vectors without data
// are null; the palette holds at most 16 entries.
struct XggldBlendInput {
    uint32_t count;
    const uint8_t* position;
    uint32_t positionType;
    const uint8_t* normal;
    uint32_t normalType;
    const uint8_t* tangent;
    uint32_t tangentType;
    const uint8_t* binormal;
    uint32_t binormalType;
    const uint8_t* weights;        // null with one influence
    uint32_t weightStride;         // bytes a vertex (the weight attribute's components)
    const uint8_t* indices;        // n bytes a vertex
    uint32_t influences;           // n, 1 to 4
    uint32_t paletteCount;         // entries of the two arrays below
    const float* const* matrices;  // per palette entry, 16 floats
    const float* normalMatrices;   // 9 floats per palette entry
};
struct XggldBlendOutput {
    float* position;
    float* normal;
    float* tangent;
    float* binormal;
};

// The four kernels (see xggldDeformLists for their choice). Normal: position
// and normal; Frame: with tangent and binormal from their sources;
// DefaultFrame: normal, tangent, binormal from the matrices alone (the
// weighted columns 2, 0, 1 of the normal matrices); Generic: every output
// that exists, the default vector (0,0,1), (1,0,0), (0,1,0) where its
// source is absent.
void xggldBlendVerticesNormal(const XggldBlendOutput& out, const XggldBlendInput& in);
void xggldBlendVerticesFrame(const XggldBlendOutput& out, const XggldBlendInput& in);
void xggldBlendVerticesDefaultFrame(const XggldBlendOutput& out, const XggldBlendInput& in);
void xggldBlendVerticesGeneric(const XggldBlendOutput& out, const XggldBlendInput& in);

// Recomputes a deform buffer's lists from the node matrices (64-byte
// column-major matrices). With a node-state array (bit 0 = hidden), lists
// whose meshes are all hidden (models below version 3) or whose node is
// hidden (version 3 and above, by the buffer's node table; -1 skips the
// list) are left alone. Buffer-backed lists are mapped; needs a current GL
// context then.
void xggldDeformLists(XggldDeformBuffer* buffer, const float* matrices, const uint32_t* nodeState);

// Counts the blend indices found out of the palette so far (tests).
uint32_t xggldBlendBadIndexCount();
