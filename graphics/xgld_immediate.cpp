// Immediate-mode model paths: processor-blended array lists and
// stream-form lists, drawn vertex by vertex.
#include "graphics/xgld_immediate.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "framework/ko_print.h"
#include "graphics/xgld_mesh_state.h"
#include "graphics/xgld_model_draw.h"
#include "graphics/xgld_vertex_blend.h"
#include "graphics/xgld_view.h"

#include "graphics/xg_gl.h"

namespace {

// The flag is static, so the warning appears once per run of the program however many vertices are
// affected.
void BadPaletteIndex() {
    static bool told = false;
    KoPrintWarningOnce(&told,
                       "xggldDrawBlendedImmediate: a blend index is outside its list's palette; that influence gets "
                       "weight 0.");
}

void BadStreamIndex() {
    static bool told = false;
    KoPrintWarningOnce(&told, "xggldDrawRawMesh: an index tuple names an element outside its stream; it is left out.");
}

void Client(GLenum array, bool on) {
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

// Node-matrix count of the model being drawn (bounds stream blend indices).
uint32_t g_MatrixLimit = UINT32_MAX;

}  // namespace

// Blends positions and vectors on the processor and sends them with immediate calls, while colours
// and texture coordinates come from client arrays through glArrayElement. Both entries must be in
// array form; otherwise it returns before touching GL state.
void xggldDrawBlendedImmediate(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry,
                               const float* matrices, uint32_t flagsA, uint32_t) {
    if (!(vertexEntry->flags & XGGLD_VLIST_ARRAY) || !(indexEntry->flags & XGGLD_ILIST_ARRAY)) return;
    const auto* list = static_cast<const XggldVertexList*>(vertexEntry->record.Get());
    const auto* indices = static_cast<const XggldIndexList*>(indexEntry->record.Get());
    const XggldDrawMeshRecord* record = xggldGetDrawMeshRecord();
    const uint32_t colorMode = xggldColorMode(flagsA);

    const uint8_t* vertexBase = nullptr;
    // When the list owns a buffer, attribute data words are byte offsets from the mapped base;
    // otherwise they are ordinary pointers.
    const bool vertexMapped = (vertexEntry->flags & XGGLD_VLIST_OWN_BUFFER) && list->buffer != 0;
    if (vertexMapped) {
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        vertexBase = static_cast<const uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, GL_READ_ONLY));
        if (vertexBase == nullptr) return;
    }
    // With a buffer bound, the gl*Pointer calls below would read their addresses as offsets into
    // it. Unbinding makes GL take them as memory addresses, which they are even when they point
    // into the mapped buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const uint32_t f = list->format;
    // Position, normal and the generic attributes must be off, or glArrayElement would send the
    // unblended values, and an enabled position array would emit a vertex of its own.
    Client(GL_VERTEX_ARRAY, false);
    Client(GL_NORMAL_ARRAY, false);
    for (GLuint a : {6u, 7u, 1u, 5u}) glDisableVertexAttribArrayARB(a);
    Client(GL_COLOR_ARRAY, colorMode == 0 && (f & XGGLD_VF_COLOR));
    Client(GL_SECONDARY_COLOR_ARRAY, colorMode == 0 && (f & XGGLD_VF_COLOR2));
    for (int u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        Client(GL_TEXTURE_COORD_ARRAY, f & (XGGLD_VF_TEXCOORD0 << u));
    }

    // Indexed directly by attribute kind, with room for kinds up to 0x80. A null entry means the
    // list lacks that attribute.
    const uint8_t* at[0x81] = {};
    uint32_t type[0x81] = {};
    uint32_t components[0x81] = {};
    const XggldVertexAttrib* attribs = list->attribs.Get();
    for (uint32_t i = 0; i < list->attribCount; ++i) {
        const XggldVertexAttrib& d = attribs[i];
        const uint8_t* p = vertexBase != nullptr ? vertexBase + d.data.word : static_cast<const uint8_t*>(d.data.Get());
        const GLint n = static_cast<GLint>(d.components);
        const GLsizei stride = static_cast<GLsizei>(d.stride);
        switch (d.kind) {
            case XGGLD_VF_POSITION:
            case XGGLD_VF_WEIGHTS:
            case XGGLD_VF_INDICES:
            case XGGLD_VF_NORMAL:
            case XGGLD_VF_TANGENT:
            case XGGLD_VF_BINORMAL:
                // The stride is not kept for these kinds. The reads below find an element from the
                // vertex number and its component count or type alone, so the data must be tightly
                // packed.
                at[d.kind] = p;
                type[d.kind] = d.type;
                components[d.kind] = d.components;
                break;
            case XGGLD_VF_COLOR:
                glColorPointer(n, d.type, stride, p);
                break;
            case XGGLD_VF_COLOR2:
                glSecondaryColorPointer(n, d.type, stride, p);
                break;
            default:
                for (int u = 0; u < 4; ++u) {
                    if (d.kind == (XGGLD_VF_TEXCOORD0 << u)) {
                        glClientActiveTexture(GL_TEXTURE0 + u);
                        glTexCoordPointer(n, d.type, stride, p);
                    }
                }
                break;
        }
    }

    const uint8_t* indexBase = nullptr;
    const bool indexMapped = (indexEntry->flags & XGGLD_ILIST_OWN_BUFFER) && indices->buffer != 0;
    if (indexMapped) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->buffer);
        indexBase = static_cast<const uint8_t*>(glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY));
    }

    // Clamped so that the two fixed arrays cannot overflow. Blend indices at or past the clamped
    // count are reported and skipped in the vertex loop.
    const uint32_t paletteCount = list->paletteCount < XGGLD_PALETTE_MAX ? list->paletteCount : XGGLD_PALETTE_MAX;
    const float* palette[XGGLD_PALETTE_MAX];
    float normals[9 * XGGLD_PALETTE_MAX];
    for (uint32_t i = 0; i < paletteCount; ++i) {
        palette[i] = matrices + 16ull * list->palette.Get()[i];
        // The normal matrices, nine floats each and stored by column, are computed once per
        // palette entry here, not again for each vertex.
        xggldBlendNormalMatrix(normals + 9 * i, palette[i]);
    }

    // Influences per vertex, and also the byte step between vertices in the index data. A list
    // without blend indices gets 1 here but fails the check below.
    const uint32_t n = components[XGGLD_VF_INDICES] < 1 ? 1 : components[XGGLD_VF_INDICES];
    // Weights are needed only from two influences up, as a single one has weight 1. A failed check
    // skips the strips without returning, so the unmapping at the end still runs.
    const bool usable = at[XGGLD_VF_POSITION] != nullptr && at[XGGLD_VF_INDICES] != nullptr &&
                        (n == 1 || at[XGGLD_VF_WEIGHTS] != nullptr) && (!indexMapped || indexBase != nullptr);
    const bool defaultFrame = (f & XGGLD_VF_DEFAULT_FRAME) != 0;
    const uint8_t* vectorAt[3] = {at[XGGLD_VF_NORMAL], at[XGGLD_VF_TANGENT], at[XGGLD_VF_BINORMAL]};
    const uint32_t vectorType[3] = {type[XGGLD_VF_NORMAL], type[XGGLD_VF_TANGENT], type[XGGLD_VF_BINORMAL]};
    // Normal, tangent and binormal used when the format asks for the default frame, in the same
    // order as vectorAt.
    static constexpr float kDefaults[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const int32_t* counts = indices->counts.Get();
    const KoPtr32<void>* strips = indices->strips.Get();
    for (uint32_t s = 0; usable && s < indices->stripCount; ++s) {
        float c[2][3] = {};
        if (colorMode == 3) {
            xggldDebugColorOf3Ids(static_cast<int32_t>(s), record->mesh, record->meshSet);
            // Six random values fill two colours, three components each: k = 4 goes to c[1][1].
            // Vertices of the strip then alternate between the two.
            for (int k = 0; k < 6; ++k) c[k / 3][k % 3] = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
        }
        const uint8_t* run =
            indexBase != nullptr ? indexBase + strips[s].word : static_cast<const uint8_t*>(strips[s].Get());
        glBegin(GL_TRIANGLE_STRIP);
        for (int32_t k = 0; k < counts[s]; ++k) {
            uint16_t v;
            // Copied byte by byte, so the index data need not be aligned for 16-bit access.
            std::memcpy(&v, run + 2 * k, 2);
            // Must come before glVertex3fv, which emits the vertex with whatever colour and
            // texture coordinates are current. The debug colour follows it for the same reason.
            glArrayElement(v);
            if (colorMode == 3) glColor3fv(c[k % 2]);
            float p[3];
            xggldDecodePosition(p, at[XGGLD_VF_POSITION], type[XGGLD_VF_POSITION], v);
            float src[3][3];
            for (int a = 0; a < 3; ++a) {
                if (vectorAt[a] != nullptr) xggldDecodeVector(src[a], vectorAt[a], vectorType[a], v);
            }
            float w[4] = {1, 0, 0, 0};
            if (n >= 2) {
                // Weights are bytes scaled from 0..255 to 0..1, and the last is not read but set
                // to the remainder so that they add up to 1. With three influences, bytes 51 and
                // 102 give 0.2 and 0.4, leaving 0.4.
                const uint8_t* wb = at[XGGLD_VF_WEIGHTS] + static_cast<size_t>(v) * components[XGGLD_VF_WEIGHTS];
                float sum = 0;
                for (uint32_t j = 0; j + 1 < n; ++j) {
                    w[j] = static_cast<float>(wb[j]) / 255.0f;
                    sum += w[j];
                }
                w[n - 1] = 1.0f - sum;
            }
            float pos[3] = {0, 0, 0};
            float vec[3][3] = {};
            const uint8_t* e = at[XGGLD_VF_INDICES] + static_cast<size_t>(v) * n;
            for (uint32_t j = 0; j < n && j < 4; ++j) {
                const uint32_t m = e[j];
                if (m >= paletteCount) {
                    BadPaletteIndex();
                    // The remaining weights are not rescaled. If the second of two influences with
                    // weights 0.75 and 0.25 is skipped, the position is 0.75 times the first
                    // result.
                    continue;
                }
                const float* M = palette[m];
                const float* N = normals + 9 * m;
                for (int r = 0; r < 3; ++r) {
                    // The translation is weighted along with the rest, so each term is a whole
                    // transformed point and the sum is their weighted average.
                    pos[r] += (M[r] * p[0] + M[4 + r] * p[1] + M[8 + r] * p[2] + M[12 + r]) * w[j];
                }
                for (int a = 0; a < 3; ++a) {
                    if (vectorAt[a] != nullptr) {
                        for (int r = 0; r < 3; ++r) {
                            vec[a][r] += (N[r] * src[a][0] + N[3 + r] * src[a][1] + N[6 + r] * src[a][2]) * w[j];
                        }
                    }
                    // The default axes go through the same normal matrices and weights as stored
                    // vectors, so they follow the skinning. The sums are not brought back to unit
                    // length here.
                    if (defaultFrame) {
                        const float* d = kDefaults[a];
                        for (int r = 0; r < 3; ++r) {
                            vec[a][r] += (N[r] * d[0] + N[3 + r] * d[1] + N[6 + r] * d[2]) * w[j];
                        }
                    }
                }
            }
            if (vectorAt[0] != nullptr) glNormal3fv(vec[0]);
            if (vectorAt[1] != nullptr) glVertexAttrib3fvARB(6, vec[1]);
            if (vectorAt[2] != nullptr) glVertexAttrib3fvARB(7, vec[2]);
            if (defaultFrame) {
                if (f & XGGLD_VF_TANGENT_NEG_X) {
                    // Blending is linear, so negating the blended tangent gives the same result as
                    // starting from (-1, 0, 0).
                    for (float& x : vec[1]) x = -x;
                }
                glNormal3fv(vec[0]);
                glVertexAttrib3fvARB(6, vec[1]);
                glVertexAttrib3fvARB(7, vec[2]);
            }
            glVertex3fv(pos);
        }
        glEnd();
    }
    if (vertexMapped) {
        // glUnmapBuffer acts on the bound buffer, and this one was unbound before the pointers
        // were set. The index buffer has stayed bound since it was mapped, so it needs no
        // rebinding.
        glBindBuffer(GL_ARRAY_BUFFER, list->buffer);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (indexMapped && indexBase != nullptr) glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

// Bytes per stream element by kind, with 0 for an unknown kind, which xggldEmitRawVertex takes as
// a sign to skip the stream. A two-matrix element has three position floats, two indices and a
// weight: 6 words or 24 bytes. The four-matrix one has 3 + 4 x 2 = 11 words, or 44 bytes. A normal
// adds 12.
uint32_t xggldRawElementSize(uint32_t kind) {
    switch (kind) {
        case XGGLD_RAW_POSITION:
        case XGGLD_RAW_NORMAL:
            return 12;
        case XGGLD_RAW_POSITION_NORMAL:
            return 24;
        case XGGLD_RAW_COLOR:
        case XGGLD_RAW_COLOR2:
        case XGGLD_RAW_TEXCOORD01:
            return 16;
        case XGGLD_RAW_TEXCOORD0:
        case XGGLD_RAW_TEXCOORD1:
            return 8;
        case XGGLD_RAW_BLEND2:
            return 24;
        case XGGLD_RAW_BLEND2_NORMAL:
            return 36;
        case XGGLD_RAW_BLEND4:
            return 44;
        case XGGLD_RAW_BLEND4_NORMAL:
            return 56;
        default:
            return 0;
    }
}

namespace {

void Point(float* out, const float* m, const float* p) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
}

// Like Point but without the translation. It uses the matrix's own 3x3, not the inverse transpose
// that the array path uses for its normals.
void Direction(float* out, const float* m, const float* v) {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2];
}

// A node-matrix index stored in a stream element; false when out of range.
bool MatrixIndex(const float* word, uint32_t* out) {
    uint32_t index;
    // The element is declared as floats but this word holds an integer, so its bits are copied,
    // not converted. On failure the output is left unchanged.
    std::memcpy(&index, word, 4);
    if (index >= g_MatrixLimit) return false;
    *out = index;
    return true;
}

}  // namespace

// Sends one vertex from a tuple that holds one index per stream. It must run between glBegin and
// glEnd, and matrices may be null, in which case blended kinds send their stored position and
// normal.
void xggldEmitRawVertex(const XggldRawVertexList* list, uint32_t width, const uint16_t* tuple, const float* matrices,
                        uint32_t flagsA) {
    const bool colors = xggldColorMode(flagsA) == 0;
    // A list has at most four streams to read here. Further indices in a wider tuple are ignored,
    // though the callers still step by the full width.
    if (width > 4) width = 4;
    // Streams run from last to first because a position emits the vertex. With the position in
    // stream 0, normals, colours and texture coordinates are already current by then.
    for (int s = static_cast<int>(width) - 1; s >= 0; --s) {
        const XggldRawStream& stream = list->streams[s];
        const uint32_t size = xggldRawElementSize(stream.kind);
        const uint32_t e = tuple[s];
        if (size == 0) continue;
        // Compares byte ranges in 64 bits so that large counts cannot wrap. With 12-byte elements
        // and a stream of 10, index 9 needs 120 bytes and passes, while index 10 needs 132 and is
        // left out.
        if ((uint64_t{e} + 1) * size > uint64_t{stream.count} * stream.size || !stream.elements) {
            BadStreamIndex();
            continue;
        }
        const float* x = stream.elements.Get() + static_cast<size_t>(e) * (size / 4);
        switch (stream.kind) {
            case XGGLD_RAW_POSITION:
                glVertex3fv(x);
                break;
            case XGGLD_RAW_NORMAL:
                glNormal3fv(x);
                break;
            case XGGLD_RAW_POSITION_NORMAL:
                // Normal first, because glVertex3fv takes the current normal when it emits the
                // vertex.
                glNormal3fv(x + 3);
                glVertex3fv(x);
                break;
            case XGGLD_RAW_COLOR:
                // Stored colours are held back in the other colour modes, so they do not replace
                // the colour already set for the primitive.
                if (colors) glColor4fv(x);
                break;
            case XGGLD_RAW_COLOR2:
                if (colors) glSecondaryColor3fv(x);
                break;
            case XGGLD_RAW_TEXCOORD0:
                glMultiTexCoord2fv(GL_TEXTURE0, x);
                break;
            case XGGLD_RAW_TEXCOORD1:
                glMultiTexCoord2fv(GL_TEXTURE1, x);
                break;
            case XGGLD_RAW_TEXCOORD01:
                glMultiTexCoord2fv(GL_TEXTURE0, x);
                glMultiTexCoord2fv(GL_TEXTURE1, x + 2);
                break;
            case XGGLD_RAW_BLEND2:
            case XGGLD_RAW_BLEND2_NORMAL: {
                const bool normal = stream.kind == XGGLD_RAW_BLEND2_NORMAL;
                // After the position, and the normal if there is one, come two matrix indices and
                // the weight of the first.
                const float* tail = x + (normal ? 6 : 3);
                float p[3] = {x[0], x[1], x[2]};
                float nv[3] = {0, 0, 0};
                if (normal) std::memcpy(nv, x + 3, 12);
                uint32_t a = 0, b = 0;
                // Both indices must be in range; if either is not, the stored position and normal
                // are sent untransformed.
                if (matrices != nullptr && MatrixIndex(tail, &a) && MatrixIndex(tail + 1, &b)) {
                    const float w = tail[2];
                    float pa[3], pb[3];
                    Point(pa, matrices + 16ull * a, x);
                    Point(pb, matrices + 16ull * b, x);
                    // The second matrix gets the remainder: a weight of 0.75 takes three quarters
                    // of pa and one quarter of pb.
                    for (int r = 0; r < 3; ++r) p[r] = pa[r] * w + pb[r] * (1.0f - w);
                    if (normal) {
                        Direction(pa, matrices + 16ull * a, x + 3);
                        Direction(pb, matrices + 16ull * b, x + 3);
                        for (int r = 0; r < 3; ++r) nv[r] = pa[r] * w + pb[r] * (1.0f - w);
                    }
                }
                if (normal) glNormal3fv(nv);
                glVertex3fv(p);
                break;
            }
            case XGGLD_RAW_BLEND4:
            case XGGLD_RAW_BLEND4_NORMAL: {
                const bool normal = stream.kind == XGGLD_RAW_BLEND4_NORMAL;
                // Four pairs of matrix index and weight follow. Unlike the two-matrix kind, all
                // four weights are stored and used as they are, without being made to add up to 1.
                const float* pairs = x + (normal ? 6 : 3);
                float p[3] = {x[0], x[1], x[2]};
                float nv[3] = {0, 0, 0};
                if (normal) std::memcpy(nv, x + 3, 12);
                if (matrices != nullptr) {
                    float ps[3] = {0, 0, 0}, ns[3] = {0, 0, 0};
                    for (int i = 0; i < 4; ++i) {
                        uint32_t m = 0;
                        // An influence out of range is dropped by itself and the others still
                        // count. If none is in range, the vertex lands at the origin, not at its
                        // stored position.
                        if (!MatrixIndex(pairs + 2 * i, &m)) continue;
                        const float w = pairs[2 * i + 1];
                        float t[3];
                        Point(t, matrices + 16ull * m, x);
                        for (int r = 0; r < 3; ++r) ps[r] += t[r] * w;
                        if (normal) {
                            Direction(t, matrices + 16ull * m, x + 3);
                            for (int r = 0; r < 3; ++r) ns[r] += t[r] * w;
                        }
                    }
                    std::memcpy(p, ps, 12);
                    if (normal) std::memcpy(nv, ns, 12);
                }
                if (normal) glNormal3fv(nv);
                glVertex3fv(p);
                break;
            }
            default:
                break;
        }
    }
}

// Draws a stream-form mesh by sending each tuple of its index list through xggldEmitRawVertex. The
// client arrays and generic attributes it switches off are still off when it returns.
void xggldDrawRawMesh(const XggldListEntry* vertexEntry, const XggldListEntry* indexEntry, const float* matrices,
                      uint32_t flagsA, uint32_t) {
    const auto* list = static_cast<const XggldRawVertexList*>(vertexEntry->record.Get());
    const XggldDrawMeshRecord* record = xggldGetDrawMeshRecord();
    if (list == nullptr || !indexEntry->record) return;
    // Bounds the matrix indices read from the streams; without a model there is no bound. The
    // value stays after the return, so a later direct call of xggldEmitRawVertex is checked
    // against the mesh drawn last.
    g_MatrixLimit = record->model != nullptr ? record->model->matrixCount : UINT32_MAX;
    for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY}) Client(a, false);
    for (GLuint a : {6u, 7u, 1u, 5u}) glDisableVertexAttribArrayARB(a);
    for (int u = 0; u < 4; ++u) {
        glClientActiveTexture(GL_TEXTURE0 + u);
        Client(GL_TEXTURE_COORD_ARRAY, false);
    }
    const uint32_t kind = indexEntry->flags;
    // This strip kind is drawn with clockwise front faces, while XGGLD_ILIST_STRIPS2 keeps the
    // current setting. The end of the function sets counter-clockwise, not the value found on
    // entry.
    if (kind == XGGLD_ILIST_STRIPS) glFrontFace(GL_CW);
    // Blended positions come out already transformed by the node matrices, so the modelview must
    // be the identity or they would be transformed twice. The old matrix is not put back here.
    if ((list->streams[0].kind & XGGLD_RAW_BLENDED_MASK) && matrices != nullptr) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    const bool debug = xggldColorMode(flagsA) == 3;
    auto color = [&](uint32_t primitive) {
        if (debug) xggldDebugColorOf3Ids(static_cast<int32_t>(primitive), record->mesh, record->meshSet);
    };
    // Draws a run of separate primitives in one glBegin block. Tuples are packed by corner: for
    // quads of width 2, corner 2 of primitive 1 is tuple 6, at element 12. The colour is set
    // inside the block, so that helper may use only calls GL permits there.
    auto primitives = [&](GLenum mode, uint32_t corners, uint32_t width, uint32_t count, const uint16_t* tuples) {
        glBegin(mode);
        for (uint32_t i = 0; i < count; ++i) {
            color(i);
            for (uint32_t k = 0; k < corners; ++k) {
                xggldEmitRawVertex(list, width, tuples + (static_cast<size_t>(i) * corners + k) * width, matrices,
                                   flagsA);
            }
        }
        glEnd();
    };
    switch (kind) {
        case XGGLD_ILIST_STRIPS:
        case XGGLD_ILIST_STRIPS2: {
            const auto* strips = static_cast<const XggldRawStrips*>(indexEntry->record.Get());
            const uint16_t* lengths = strips->lengths.Get();
            // The strips lie back to back with no offset table, so this pointer carries on from
            // one to the next. With width 3 and a first length of 4, the second strip starts at
            // element 12.
            const uint16_t* tuple = strips->tuples.Get();
            for (uint32_t i = 0; i < strips->count; ++i) {
                color(i);
                glBegin(GL_TRIANGLE_STRIP);
                for (uint32_t k = 0; k < lengths[i]; ++k) {
                    xggldEmitRawVertex(list, strips->width, tuple, matrices, flagsA);
                    tuple += strips->width;
                }
                glEnd();
            }
            break;
        }
        case XGGLD_ILIST_TRIANGLES:
        case XGGLD_ILIST_QUADS: {
            const auto* p = static_cast<const XggldRawPrimitives*>(indexEntry->record.Get());
            const bool triangles = kind == XGGLD_ILIST_TRIANGLES;
            primitives(triangles ? GL_TRIANGLES : GL_QUADS, triangles ? 3 : 4, p->width, p->count, p->tuples.Get());
            break;
        }
        case XGGLD_ILIST_TRIS_QUADS: {
            const auto* p = static_cast<const XggldRawTrianglesQuads*>(indexEntry->record.Get());
            // Triangles and quads are numbered separately, so in the debug colour mode quad 0 uses
            // the same ids as triangle 0.
            primitives(GL_TRIANGLES, 3, p->width, p->triangles, p->triangleTuples.Get());
            primitives(GL_QUADS, 4, p->width, p->quads, p->quadTuples.Get());
            break;
        }
        default:
            break;
    }
    if (kind == XGGLD_ILIST_STRIPS) glFrontFace(GL_CCW);
}
