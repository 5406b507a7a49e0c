#pragma once

#include <cstdint>

struct XggldListEntry;
struct XggldRawVertexList;

// The model debug vector display: with draw flags A bit 0x100 (normals) or
// 0x200 (tangents and binormals) the model draw does not draw a mesh's
// surface but short lines from each vertex along those vectors, in eye
// coordinates. Also the wireframe colour of debug colour mode 1 and the
// 3x3 normal-matrix functions of the immediate paths (written into the
// upper-left 3x3 of a 4x4 column-major matrix, the rest left as it was).
// Settings are process-wide; main thread only, with the GL context current.

void xggldSetNormalLineLength(float length);
void xggldSetTangentLineLength(float length);
void xggldSetBinormalLineLength(float length);
void xggldSetNormalLineColor(float r, float g, float b, float a);
void xggldSetTangentLineColor(float r, float g, float b, float a);
void xggldSetBinormalLineColor(float r, float g, float b, float a);
void xggldSetWireframeColor(float r, float g, float b, float a);
// glColor4fv (wireframe colour).
void xggldApplyWireframeColor();
// Settings back to their defaults.
void xggldResetVectorSettings();

// The vector lines of an array-form mesh: under its palette when node
// matrices are given and the list has one, else under the current modelview
// matrix. Leaves the modelview matrix as it found it and all vertex arrays
// disabled; mapped buffers are unmapped. A list without the asked vectors
// (and without format bit 0x40000000, the default frame) draws nothing.
void xggldDrawVertexVectors(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                            const float* nodeMatrices, uint32_t flagsA, uint32_t flagsB);
// The normal lines of a stream-form mesh, one GL_LINES run in the current
// colour (matrices null: blended kinds at their stored positions).
void xggldDrawRawNormals(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                         const float* nodeMatrices);
// The normal line of one stream-form vertex (a tuple of `width` indices).
void xggldEmitRawNormal(const XggldRawVertexList* list, uint32_t width, const uint16_t* tuple,
                        const float* nodeMatrices);
// glVertex3fv (point + normalise (vector) x normal line length), then
// glVertex3fv (point).
void xggldDrawVectorLine(const float* point, const float* vector);
// Inverse transpose of the source's 3x3 (all nine 0 when singular); returns
// the destination.
float* xggldNormalMatrixB(float* dst, const float* src);
// The cofactor matrix of the source's 3x3 (the normal matrix times the
// determinant).
float* xggldCofactorMatrix3(float* dst, const float* src);
