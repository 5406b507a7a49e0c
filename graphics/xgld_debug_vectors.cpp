/*
 * Draws the normals, tangents and binormals of mesh vertices as GL lines in immediate mode,
 * transforming the vertices on the CPU. There are two paths: xggldDrawVertexVectors decodes lists
 * described by vertex attributes, mapping their buffers when needed, and xggldDrawRawNormals walks
 * index tuples into raw streams and hands each corner to xggldEmitRawNormal. Both take line
 * lengths from g_Vectors, but only the first sets line colours; the raw path draws in the current
 * GL colour. The raw path also shares g_RawMatrixLimit, set before its walk and reset after it.
 */
#include "graphics/xgld_debug_vectors.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "graphics/xgld_immediate.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_model_draw.h"

#include "graphics/xg_gl.h"

namespace {

// The initialisers are also the reset values: xggldResetVectorSettings assigns a fresh object, so
// a new setting needs its default here.
struct VectorSettings {
    float normalLength = 1.0f;
    float tangentLength = 1.0f;
    float binormalLength = 1.0f;
    float normalColor[4] = {1, 1, 1, 1};
    float tangentColor[4] = {1, 0, 0, 1};
    float binormalColor[4] = {0, 1, 0, 1};
    float wireframeColor[4] = {1, 1, 1, 1};
};
VectorSettings g_Vectors;

void Set4(float* out, float r, float g, float b, float a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;  // a zero vector stays zero
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// Transforms a point by a column-major matrix: column c starts at element 4c and the translation
// sits in elements 12 to 14. The bottom row is ignored, so projective matrices don't work here.
void Point(float* out, const float* m, const float* p) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// As Point without the translation. The result is not of unit length; the line functions normalise
// it.
void Direction(float* out, const float* m, const float* v) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

// Emits one line and must run between glBegin(GL_LINES) and glEnd. The vector gives direction
// alone, the length being in the units of the point's space. A zero vector gives a line whose two
// ends coincide.
void Line(const float* point, const float* vector, float length, const float* colour) {
    float v[3] = {vector[0], vector[1], vector[2]};
    Normalise(v);
    const float end[3] = {point[0] + v[0] * length, point[1] + v[1] * length, point[2] + v[2] * length};
    glColor4fv(colour);
    glVertex3fv(point);
    glVertex3fv(end);
}

// A descriptor or strip pointer: an offset into a mapped buffer, else a
// client address.
const uint8_t* At(const KoPtr32<void>& pointer, const uint8_t* base) {
    return base != nullptr ? base + pointer.word : static_cast<const uint8_t*>(pointer.Get());
}

// Decoding by GL type (fixed element strides, as the immediate paths read).
void ReadPosition(float* out, const XggldVertexAttrib* d, const uint8_t* base, uint32_t v) {
    const uint8_t* p = At(d->data, base);
    // Short positions are x, y, z and a common divisor, 8 bytes a vertex: {300, 600, -150, 300}
    // decodes to (1, 2, -0.5). A divisor of 0 counts as 1. Other types are read as three floats.
    if (d->type == GL_SHORT) {
        int16_t s[4];
        std::memcpy(s, p + size_t(v) * 8, 8);
        const float w = s[3] != 0 ? float(s[3]) : 1.0f;
        out[0] = float(s[0]) / w;
        out[1] = float(s[1]) / w;
        out[2] = float(s[2]) / w;
    } else {
        std::memcpy(out, p + size_t(v) * 12, 12);
    }
}

// Signed integers map symmetrically onto [-1, 1]: byte 127 gives 127.5 * 2 / 255 = 1 and -128
// gives -1. Zero therefore decodes to a small positive value, not to 0. The copies through memcpy
// allow elements at odd addresses.
void ReadVector(float* out, const XggldVertexAttrib* d, const uint8_t* base, uint32_t v) {
    const uint8_t* p = At(d->data, base);
    if (d->type == GL_BYTE) {
        int8_t b[3];
        std::memcpy(b, p + size_t(v) * 3, 3);
        for (int k = 0; k < 3; ++k) out[k] = (float(b[k]) + 0.5f) * 2.0f / 255.0f;
    } else if (d->type == GL_SHORT) {
        int16_t s[3];
        std::memcpy(s, p + size_t(v) * 6, 6);
        for (int k = 0; k < 3; ++k) out[k] = (float(s[k]) + 0.5f) * 2.0f / 65535.0f;
    } else {
        std::memcpy(out, p + size_t(v) * 12, 12);
    }
}

const uint8_t* Address(const XggldVertexAttrib* d, const uint8_t* base) { return At(d->data, base); }

}  // namespace

// Lengths are taken as given: 0 shrinks the lines to points and a negative one draws them the
// opposite way.
void xggldSetNormalLineLength(float length) { g_Vectors.normalLength = length; }
void xggldSetTangentLineLength(float length) { g_Vectors.tangentLength = length; }
void xggldSetBinormalLineLength(float length) { g_Vectors.binormalLength = length; }
void xggldSetNormalLineColor(float r, float g, float b, float a) { Set4(g_Vectors.normalColor, r, g, b, a); }
void xggldSetTangentLineColor(float r, float g, float b, float a) { Set4(g_Vectors.tangentColor, r, g, b, a); }
void xggldSetBinormalLineColor(float r, float g, float b, float a) { Set4(g_Vectors.binormalColor, r, g, b, a); }
void xggldSetWireframeColor(float r, float g, float b, float a) { Set4(g_Vectors.wireframeColor, r, g, b, a); }
void xggldApplyWireframeColor() { glColor4fv(g_Vectors.wireframeColor); }
void xggldResetVectorSettings() { g_Vectors = VectorSettings{}; }

// The cofactors are the inverse transpose times the determinant, which keeps normals perpendicular
// under uneven scaling and needs no division. A diagonal of (2, 3, 4) gives (12, 8, 6). Only the
// nine elements of the 3x3 are written, so dst's other elements keep their values. The result is
// gathered in a local array first, so dst may be s.
float* xggldCofactorMatrix3(float* dst, const float* s) {
    // Element (row r, column c) of the 3x3 is s[4c + r].
    auto e = [s](int r, int c) { return s[4 * c + r]; };
    float cof[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns cyclically builds the alternating sign into the
            // product order, so no separate sign factor is needed.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = e(r1, c1) * e(r2, c2) - e(r1, c2) * e(r2, c1);
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) dst[4 * c + r] = cof[r][c];
    }
    return dst;
}

// The inverse transpose of the 3x3: the cofactors divided by the determinant, which is expanded
// along row 0. A diagonal of (2, 3, 4) has determinant 24 and gives (1/2, 1/3, 1/4). The division
// matters for blending, where several results are summed and an extra determinant factor would
// skew the weights. A singular matrix gives zeros, and so lines without length.
float* xggldNormalMatrixB(float* dst, const float* src) {
    float cof[16];
    xggldCofactorMatrix3(cof, src);
    const float det = src[0] * cof[0] + src[4] * cof[4] + src[8] * cof[8];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) dst[4 * c + r] = det != 0.0f ? cof[4 * c + r] / det : 0.0f;
    }
    return dst;
}

// The raw path's counterpart of Line: it uses the normal length and sets no colour. Call it
// between glBegin(GL_LINES) and glEnd.
void xggldDrawVectorLine(const float* point, const float* vector) {
    float v[3] = {vector[0], vector[1], vector[2]};
    Normalise(v);
    const float end[3] = {point[0] + v[0] * g_Vectors.normalLength, point[1] + v[1] * g_Vectors.normalLength,
                          point[2] + v[2] * g_Vectors.normalLength};
    glVertex3fv(end);
    glVertex3fv(point);
}

// Draws the vectors of every vertex that the index strips name. Bit 0x100 of flagsA asks for
// normals, 0x200 for tangents and binormals. A vertex that occurs several times in the strips is
// drawn each time.
void xggldDrawVertexVectors(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                            const float* nodeMatrices, uint32_t flagsA, uint32_t) {
    if (vertexEntry == nullptr || indexEntry == nullptr) return;
    const XggldVertexList* list = static_cast<const XggldVertexList*>(vertexEntry->record.Get());
    const XggldIndexList* indices = static_cast<const XggldIndexList*>(indexEntry->record.Get());
    if (list == nullptr || indices == nullptr) return;
    uint32_t d = flagsA & 0x300u;

    // 1. Every vertex array off.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    if (glDisableVertexAttribArray != nullptr) {
        for (GLuint a : {6u, 7u, 1u, 5u}) glDisableVertexAttribArray(a);
    }
    if (glClientActiveTexture != nullptr) {
        for (GLenum unit = 0; unit < 4; ++unit) {
            glClientActiveTexture(GL_TEXTURE0 + unit);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glClientActiveTexture(GL_TEXTURE0);
    }

    // 2. The vertex base: the mapped array buffer, or client addresses.
    const uint8_t* base = nullptr;
    bool arrayMapped = false;
    // If the buffer can't be mapped there is nothing to read and the function leaves; the vertex
    // arrays are already off by then.
    if ((vertexEntry->flags & XGGLD_VLIST_OWN_BUFFER) && list->buffer != 0 && glMapBuffer != nullptr) {
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        base = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        arrayMapped = base != nullptr;
        if (!arrayMapped) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return;
        }
    }

    // 3. The descriptors the display reads.
    const XggldVertexAttrib* position = nullptr;
    const XggldVertexAttrib* weights = nullptr;
    const XggldVertexAttrib* blendIndices = nullptr;
    const XggldVertexAttrib* normal = nullptr;
    const XggldVertexAttrib* tangent = nullptr;
    const XggldVertexAttrib* binormal = nullptr;
    const XggldVertexAttrib* attribs = list->attribs.Get();
    // When a kind occurs more than once, the last descriptor counts. Normal, tangent and binormal
    // are picked up only if their bit asks for them, so the null tests below also cover vectors
    // that were not requested.
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        const XggldVertexAttrib* a = &attribs[i];
        switch (a->kind) {
            case XGGLD_VF_POSITION:
                position = a;
                break;
            case XGGLD_VF_WEIGHTS:
                weights = a;
                break;
            case XGGLD_VF_INDICES:
                blendIndices = a;
                break;
            case XGGLD_VF_NORMAL:
                if (d & 0x100) normal = a;
                break;
            case XGGLD_VF_TANGENT:
                if (d & 0x200) tangent = a;
                break;
            case XGGLD_VF_BINORMAL:
                if (d & 0x200) binormal = a;
                break;
            default:
                break;
        }
    }
    // 4. Without stored vectors only the default frame can show.
    const bool defaultFrame = (list->format & XGGLD_VF_DEFAULT_FRAME) != 0;
    if (normal == nullptr && !defaultFrame) d &= ~0x100u;
    // One of the two is enough to keep the bit; the other is then taken from the constant frame.
    if (tangent == nullptr && binormal == nullptr && !defaultFrame) d &= ~0x200u;

    // Without positions nothing is drawn, but control still reaches the unmapping of the array
    // buffer at the end.
    if ((d & 0x300u) != 0 && position != nullptr) {
        // 5.1 The element base.
        const uint8_t* indexBase = nullptr;
        bool elementMapped = false;
        if ((indexEntry->flags & XGGLD_ILIST_OWN_BUFFER) && indices->buffer != 0 && glMapBuffer != nullptr) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
            indexBase = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
            elementMapped = indexBase != nullptr;
        }
        // 5.2 Lines in eye coordinates.
        float modelview[16];
        // Read before the identity is loaded: vertices are multiplied by this copy on the CPU, and
        // GL must not apply the modelview again. Line lengths thus don't change with the model's
        // scale.
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // 5.3 The palette's matrices, or the cofactors of the modelview.
        const uint32_t paletteCount = list->paletteCount < XGGLD_PALETTE_MAX ? list->paletteCount : XGGLD_PALETTE_MAX;
        // Blending needs all four inputs. If one is missing, each vertex goes through the
        // modelview alone.
        const bool blended =
            nodeMatrices != nullptr && paletteCount > 0 && weights != nullptr && blendIndices != nullptr;
        float matrices[XGGLD_PALETTE_MAX][16];
        float normals[XGGLD_PALETTE_MAX][16];
        float cofactor[16];
        if (blended) {
            const uint16_t* palette = list->palette.Get();
            for (uint32_t i = 0; i < paletteCount; ++i) {
                // The palette translates a vertex's small slot number into a node matrix. Copying
                // the matrices once and deriving their normal matrices here spares that work for
                // every vertex. Since the modelview is identity, the node matrices alone must lead
                // to eye space.
                std::memcpy(matrices[i], nodeMatrices + size_t(palette[i]) * 16, sizeof matrices[i]);
                xggldNormalMatrixB(normals[i], matrices[i]);
            }
        } else {
            xggldCofactorMatrix3(cofactor, modelview);
        }
        const float kNormal[3] = {0, 0, 1};
        const float kTangent[3] = {(list->format & XGGLD_VF_TANGENT_NEG_X) ? -1.0f : 1.0f, 0, 0};
        const float kBinormal[3] = {0, 1, 0};
        const int32_t* counts = indices->counts.Get();
        const KoPtr32<void>* strips = indices->strips.Get();
        const uint32_t influences = blended ? blendIndices->components : 0;
        // 5.4 One GL_LINES run a strip.
        for (uint32_t s = 0; s < indices->stripCount; ++s) {
            const uint8_t* stripData = At(strips[s], indexBase);
            glBegin(GL_LINES);
            // The count is signed, so zero or a negative count gives an empty run.
            for (int32_t k = 0; k < counts[s]; ++k) {
                uint16_t v;
                std::memcpy(&v, stripData + size_t(k) * 2, 2);
                // An index past the vertex list is skipped, as reading it would run beyond the
                // arrays.
                if (v >= list->vertexCount) continue;
                float p[3], n[3], t[3], b[3];
                ReadPosition(p, position, base, v);
                if (normal != nullptr) {
                    ReadVector(n, normal, base, v);
                } else {
                    // No stored vector: the constant frame stands in, with the normal along Z, the
                    // tangent along X and the binormal along Y.
                    std::memcpy(n, kNormal, sizeof n);
                }
                if (tangent != nullptr) {
                    ReadVector(t, tangent, base, v);
                } else {
                    std::memcpy(t, kTangent, sizeof t);
                }
                if (binormal != nullptr) {
                    ReadVector(b, binormal, base, v);
                } else {
                    std::memcpy(b, kBinormal, sizeof b);
                }
                float P[3] = {}, N[3] = {}, T[3] = {}, B[3] = {};
                if (blended) {
                    // Weights and matrix slots are bytes, packed with a stride equal to their
                    // component count.
                    const uint8_t* w = Address(weights, base) + size_t(v) * weights->components;
                    const uint8_t* m = Address(blendIndices, base) + size_t(v) * influences;
                    float rest = 1.0f;
                    for (uint32_t j = 0; j < influences; ++j) {
                        float wj = 1.0f;
                        if (influences >= 2) {
                            // The last weight is not read but is what the others leave of 1, so
                            // the sum stays 1. With three influences and stored weights 51 and
                            // 102, the weights are 0.2, 0.4 and 0.4. A single influence has weight
                            // 1.
                            wj = j + 1 < influences ? float(w[j]) / 255.0f : rest;
                            rest -= j + 1 < influences ? wj : 0.0f;
                        }
                        // A slot outside the palette falls back to matrix 0, which paletteCount >
                        // 0 guarantees to exist.
                        const uint32_t slot = m[j] < paletteCount ? m[j] : 0;
                        float q[3];
                        Point(q, matrices[slot], p);
                        for (int c = 0; c < 3; ++c) P[c] += q[c] * wj;
                        Direction(q, normals[slot], n);
                        for (int c = 0; c < 3; ++c) N[c] += q[c] * wj;
                        Direction(q, normals[slot], t);
                        for (int c = 0; c < 3; ++c) T[c] += q[c] * wj;
                        Direction(q, normals[slot], b);
                        for (int c = 0; c < 3; ++c) B[c] += q[c] * wj;
                    }
                } else {
                    Point(P, modelview, p);
                    Direction(N, cofactor, n);
                    Direction(T, cofactor, t);
                    Direction(B, cofactor, b);
                }
                if (d & 0x100) Line(P, N, g_Vectors.normalLength, g_Vectors.normalColor);
                if (d & 0x200) {
                    Line(P, T, g_Vectors.tangentLength, g_Vectors.tangentColor);
                    Line(P, B, g_Vectors.binormalLength, g_Vectors.binormalColor);
                }
            }
            glEnd();
        }
        glPopMatrix();
        if (elementMapped) glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    }
    // Comes last because the position and vector pointers lead into the mapping until the final
    // strip is drawn.
    if (arrayMapped) {
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

namespace {

// First matrix index that raw vertices may not use. xggldDrawRawNormals narrows it to the model's
// matrix count for one walk; outside of that it stays at its highest value.
uint32_t g_RawMatrixLimit = UINT32_MAX;

// The index is stored as an integer in a float slot, so its bits are copied rather than converted.
// On failure out is left untouched.
bool RawMatrixIndex(const float* word, uint32_t* out) {
    uint32_t index;
    std::memcpy(&index, word, 4);
    if (index >= g_RawMatrixLimit) return false;
    *out = index;
    return true;
}

}  // namespace

// Draws the normal line of one corner. The tuple holds one element index for each stream. Must run
// between glBegin and glEnd, as it only emits vertices.
void xggldEmitRawNormal(const XggldRawVertexList* list, uint32_t width, const uint16_t* tuple,
                        const float* nodeMatrices) {
    const float* n = nullptr;
    if (width > 4) width = 4;
    // Streams are visited from last to first, so that a normal in a later stream is known by the
    // time the position in an earlier one is reached. The position is what triggers the line.
    for (int s = int(width) - 1; s >= 0; --s) {
        const XggldRawStream& stream = list->streams[s];
        const uint32_t size = xggldRawElementSize(stream.kind);
        const uint32_t e = tuple[s];
        // An index outside its stream gives no line.
        if (size == 0 || !stream.elements || (uint64_t{e} + 1) * size > uint64_t{stream.count} * stream.size) continue;
        // Element sizes are in bytes and the stream is addressed in floats: with 24-byte elements,
        // index 2 starts 12 floats in.
        const float* x = stream.elements.Get() + size_t(e) * (size / 4);
        switch (stream.kind) {
            case XGGLD_RAW_NORMAL:
                n = x;
                break;
            case XGGLD_RAW_POSITION:
                if (n != nullptr) xggldDrawVectorLine(x, n);
                break;
            case XGGLD_RAW_POSITION_NORMAL:
                xggldDrawVectorLine(x, x + 3);
                break;
            case XGGLD_RAW_BLEND2:
            case XGGLD_RAW_BLEND2_NORMAL: {
                const bool own = stream.kind == XGGLD_RAW_BLEND2_NORMAL;
                if (!own && n == nullptr) break;
                // The blend data follows the position, or the position and normal: two matrix
                // indices, then the weight of the first matrix. The second gets the remainder, so
                // 0.25 means 0.25 and 0.75.
                const float* tail = x + (own ? 6 : 3);
                float p[3] = {x[0], x[1], x[2]};
                float v[3];
                std::memcpy(v, own ? x + 3 : n, 12);
                uint32_t a = 0, b = 0;
                // Both indices must be in range. Otherwise the vertex is drawn as stored, since
                // half a blend would pull it towards the origin.
                if (nodeMatrices != nullptr && RawMatrixIndex(tail, &a) && RawMatrixIndex(tail + 1, &b)) {
                    const float w = tail[2];
                    float pa[3], pb[3];
                    Point(pa, nodeMatrices + 16ull * a, x);
                    Point(pb, nodeMatrices + 16ull * b, x);
                    for (int r = 0; r < 3; ++r) p[r] = pa[r] * w + pb[r] * (1.0f - w);
                    if (own) {
                        Direction(pa, nodeMatrices + 16ull * a, x + 3);
                        Direction(pb, nodeMatrices + 16ull * b, x + 3);
                        for (int r = 0; r < 3; ++r) v[r] = pa[r] * w + pb[r] * (1.0f - w);
                    }
                }
                xggldDrawVectorLine(p, v);
                break;
            }
            case XGGLD_RAW_BLEND4:
            case XGGLD_RAW_BLEND4_NORMAL: {
                const bool own = stream.kind == XGGLD_RAW_BLEND4_NORMAL;
                if (!own && n == nullptr) break;
                // Four pairs of matrix index and weight follow, each index directly before its
                // weight.
                const float* pairs = x + (own ? 6 : 3);
                float p[3] = {x[0], x[1], x[2]};
                float v[3];
                std::memcpy(v, own ? x + 3 : n, 12);
                if (nodeMatrices != nullptr) {
                    // The sums start at zero and use the weights as stored. A pair with an index
                    // out of range adds nothing, and the other weights are not scaled up to make
                    // good for it.
                    float ps[3] = {0, 0, 0}, vs[3] = {0, 0, 0};
                    for (int i = 0; i < 4; ++i) {
                        uint32_t m = 0;
                        if (!RawMatrixIndex(pairs + 2 * i, &m)) continue;
                        const float w = pairs[2 * i + 1];
                        float t[3];
                        Point(t, nodeMatrices + 16ull * m, x);
                        for (int r = 0; r < 3; ++r) ps[r] += t[r] * w;
                        if (own) {
                            Direction(t, nodeMatrices + 16ull * m, x + 3);
                            for (int r = 0; r < 3; ++r) vs[r] += t[r] * w;
                        }
                    }
                    std::memcpy(p, ps, 12);
                    if (own) std::memcpy(v, vs, 12);
                }
                xggldDrawVectorLine(p, v);
                break;
            }
            default:
                break;
        }
    }
}

// Walks the index list in the layout its flags name and emits a line for each corner, so a vertex
// shared by several primitives is drawn several times.
void xggldDrawRawNormals(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                         const float* nodeMatrices) {
    if (vertexEntry == nullptr || indexEntry == nullptr || !indexEntry->record) return;
    const auto* list = static_cast<const XggldRawVertexList*>(vertexEntry->record.Get());
    if (list == nullptr) return;
    const XggldDrawMeshRecord* record = xggldGetDrawMeshRecord();
    // The limit comes from the mesh draw in progress. Without a record or model there is no count
    // to check against.
    g_RawMatrixLimit = record != nullptr && record->model != nullptr ? record->model->matrixCount : UINT32_MAX;
    // Blended vertices are carried through the node matrices on the CPU, so GL must not transform
    // them again. The identity stays loaded on return.
    if ((list->streams[0].kind & XGGLD_RAW_BLENDED_MASK) && nodeMatrices != nullptr) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // Corner k of primitive i begins at index (i * corners + k) * width. With triangles of width
    // 2, the last corner of the second one is at (3 + 2) * 2 = 10.
    auto run = [&](uint32_t corners, uint32_t width, uint32_t count, const uint16_t* tuples) {
        for (uint32_t i = 0; i < count; ++i) {
            for (uint32_t k = 0; k < corners; ++k) {
                xggldEmitRawNormal(list, width, tuples + (size_t(i) * corners + k) * width, nodeMatrices);
            }
        }
    };
    glBegin(GL_LINES);
    // The flags are compared as a whole, so a value with further bits set matches no case and
    // draws nothing.
    switch (indexEntry->flags) {
        case XGGLD_ILIST_STRIPS:
        case XGGLD_ILIST_STRIPS2: {
            const auto* strips = static_cast<const XggldRawStrips*>(indexEntry->record.Get());
            const uint16_t* lengths = strips->lengths.Get();
            const uint16_t* tuple = strips->tuples.Get();
            // The tuples of all strips lie one after another, and the pointer runs on across strip
            // ends. With lengths 4 and 3 and width 2, the second strip starts at index 8.
            for (uint32_t i = 0; i < strips->count; ++i) {
                for (uint32_t k = 0; k < lengths[i]; ++k) {
                    xggldEmitRawNormal(list, strips->width, tuple, nodeMatrices);
                    tuple += strips->width;
                }
            }
            break;
        }
        case XGGLD_ILIST_TRIANGLES:
        case XGGLD_ILIST_QUADS: {
            const auto* p = static_cast<const XggldRawPrimitives*>(indexEntry->record.Get());
            run(indexEntry->flags == XGGLD_ILIST_TRIANGLES ? 3 : 4, p->width, p->count, p->tuples.Get());
            break;
        }
        case XGGLD_ILIST_TRIS_QUADS: {
            // Triangles and quads have separate tuple arrays but share one width.
            const auto* p = static_cast<const XggldRawTrianglesQuads*>(indexEntry->record.Get());
            run(3, p->width, p->triangles, p->triangleTuples.Get());
            run(4, p->width, p->quads, p->quadTuples.Get());
            break;
        }
        default:
            break;
    }
    glEnd();
    // Put back so that a later direct call of xggldEmitRawNormal is not held to this model's
    // matrix count.
    g_RawMatrixLimit = UINT32_MAX;
}
