// Processor-side vertex blending: decoders, normal matrices, the kernels
// and the deform-buffer list walk.
#include "graphics/xgld_vertex_blend.h"

#include <cstring>

#include "framework/ko_print.h"

#include "graphics/xg_gl.h"

namespace {

// Together with the half added in Vector, this maps the whole signed range evenly: -32768 gives
// -32767.5 * 2 / 65535 = -1 and 32767 gives +1. No stored value decodes to exactly zero; a stored
// 0 gives about 0.000015.
constexpr float kShortScale = 3.0518044e-5f;  // 2 / 65535
// Same mapping for signed bytes: -128 gives -127.5 * 2 / 255 = -1 and 127 gives +1.
constexpr float kByteScale = 0.007843138f;    // 2 / 255
constexpr float kWeightScale = 0.003921569f;  // 1 / 255

// Counts skipped influences, not vertices, so one vertex with two bad indices adds two. Nothing
// here resets it.
uint32_t g_BadIndices = 0;

void BadIndex() {
    // The test uses the count before the increment, so the first bad index prints and later ones
    // just count; a damaged list would otherwise print once per influence per vertex.
    if (g_BadIndices++ == 0) {
        KoPrintWarning("xggldDeformLists: a blend index is outside its list's palette; that influence gets weight 0.");
    }
}

// Decodes tightly packed positions: four shorts (8 bytes) for GL_SHORT, three floats (12 bytes)
// for any other type. The copies go through memcpy, so the source needs no particular alignment.
inline void Position(float* out, const uint8_t* p, uint32_t type, uint32_t v) {
    if (type == GL_SHORT) {
        int16_t s[4];
        std::memcpy(s, p + 8ull * v, 8);
        // The fourth short is a divisor shared by the three coordinates and must not be zero:
        // (100, 200, -50, 200) decodes to (0.5, 1, -0.25).
        const float inv = 1.0f / static_cast<float>(s[3]);
        out[0] = static_cast<float>(s[0]) * inv;
        out[1] = static_cast<float>(s[1]) * inv;
        out[2] = static_cast<float>(s[2]) * inv;
        return;
    }
    std::memcpy(out, p + 12ull * v, 12);
}

// The type also fixes the stride: 12 bytes for GL_FLOAT, 6 for GL_SHORT, and 3 signed bytes for
// anything else. No padding between vertices is allowed for.
inline void Vector(float* out, const uint8_t* p, uint32_t type, uint32_t v) {
    if (type == GL_FLOAT) {
        std::memcpy(out, p + 12ull * v, 12);
    } else if (type == GL_SHORT) {
        int16_t s[3];
        std::memcpy(s, p + 6ull * v, 6);
        for (int i = 0; i < 3; ++i) out[i] = (static_cast<float>(s[i]) + 0.5f) * kShortScale;
    } else {
        const auto* b = reinterpret_cast<const int8_t*>(p + 3ull * v);
        for (int i = 0; i < 3; ++i) out[i] = (static_cast<float>(b[i]) + 0.5f) * kByteScale;
    }
}

// Adds w (M (p, 1)).
inline void AddPoint(float* sum, const float* m, const float* p, float w) {
    // The matrix is column-major with its translation in elements 12 to 14. The bottom row is not
    // read, so the transform is taken to be affine and there is no divide by w.
    const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
    const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
    const float z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
    sum[0] += x * w;
    sum[1] += y * w;
    sum[2] += z * w;
}

// Adds w (N s) for a column-major 3x3 N.
inline void AddVector(float* sum, const float* n, const float* s, float w) {
    const float x = n[0] * s[0] + n[3] * s[1] + n[6] * s[2];
    const float y = n[1] * s[0] + n[4] * s[1] + n[7] * s[2];
    const float z = n[2] * s[0] + n[5] * s[1] + n[8] * s[2];
    // The weighted sum is stored as it comes out; no kernel brings the result back to unit length.
    sum[0] += x * w;
    sum[1] += y * w;
    sum[2] += z * w;
}

// These stand in for missing source vectors. Multiplying by a unit axis picks out one column of
// the normal matrix: the tangent takes the first, the binormal the second and the normal the
// third.
constexpr float kDefaultNormal[3] = {0, 0, 1};
constexpr float kDefaultTangent[3] = {1, 0, 0};
constexpr float kDefaultBinormal[3] = {0, 1, 0};

// One vertex from its position p and source vectors s (each read only where
// its output exists): n weights (the stored n - 1 bytes scaled, the last
// making the sum one; a single influence weighs 1), each influence's matrix
// applied and summed, the results stored at vertex v. An index outside the
// palette is reported and adds nothing. Inlined, so that the float path's
// constant n unrolls.
[[gnu::always_inline]] inline void BlendVertex(const XggldBlendOutput& out, float* const outs[3],
                                               const XggldBlendInput& in, uint32_t n, uint32_t v, const float* p,
                                               const float (*s)[3]) {
    // Four slots are enough because Blend clamps the influence count to 1 to 4 before it gets
    // here.
    float w[4];
    if (n == 1) {
        // The weight array is not touched on this path, so a list with a single influence may come
        // without one.
        w[0] = 1.0f;
    } else {
        const uint8_t* wb = in.weights + static_cast<size_t>(in.weightStride) * v;
        float sum = 0.0f;
        for (uint32_t j = 0; j + 1 < n; ++j) {
            w[j] = static_cast<float>(wb[j]) * kWeightScale;
            sum += w[j];
        }
        // With n = 3 and stored bytes 128 and 64, the weights are about 0.502, 0.251 and 0.247. If
        // the stored bytes add up to more than 255 the last weight turns negative, as with 200 and
        // 100, which leave about -0.176.
        w[n - 1] = 1.0f - sum;
    }
    float pos[3] = {0, 0, 0};
    float vec[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    // Indices are packed n bytes to a vertex, with no separate stride as the weights have.
    const uint8_t* e = in.indices + static_cast<size_t>(n) * v;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t k = e[j];
        // The test must come before both palette reads below. The remaining weights are not
        // rescaled, so a vertex that loses an influence is drawn toward the origin by the missing
        // share.
        if (k >= in.paletteCount) {
            BadIndex();
            continue;
        }
        AddPoint(pos, in.matrices[k], p, w[j]);
        const float* nm = in.normalMatrices + 9 * k;
        for (int a = 0; a < 3; ++a) {
            if (outs[a] != nullptr) AddVector(vec[a], nm, s[a], w[j]);
        }
    }
    // Sums are built in locals and stored once, because the output may be a buffer mapped with
    // GL_WRITE_ONLY, which must not be read back.
    std::memcpy(out.position + 3ull * v, pos, 12);
    for (int a = 0; a < 3; ++a) {
        if (outs[a] != nullptr) std::memcpy(outs[a] + 3ull * v, vec[a], 12);
    }
}

// The unrolled body for N influences when the positions and every source
// vector read are GL_FLOAT: no per-component type tests, and the vertex
// step (the general body's too) unrolled for the constant N.
template <uint32_t N, bool UseSourceVectors>
void BlendFloat(const XggldBlendOutput& out, const XggldBlendInput& in) {
    const uint8_t* sources[3] = {UseSourceVectors ? in.normal : nullptr, UseSourceVectors ? in.tangent : nullptr,
                                 UseSourceVectors ? in.binormal : nullptr};
    float* outs[3] = {out.normal, out.tangent, out.binormal};
    const float* defaults[3] = {kDefaultNormal, kDefaultTangent, kDefaultBinormal};
    for (uint32_t v = 0; v < in.count; ++v) {
        float p[3];
        std::memcpy(p, in.position + 12ull * v, 12);
        float s[3][3];
        for (int k = 0; k < 3; ++k) {
            // The slot stays uninitialised here; BlendVertex makes the same test on outs before it
            // reads s.
            if (outs[k] == nullptr) continue;
            std::memcpy(s[k],
                        sources[k] != nullptr ? sources[k] + 12ull * v : reinterpret_cast<const uint8_t*>(defaults[k]),
                        12);
        }
        BlendVertex(out, outs, in, N, v, p, s);
    }
}

// True when the unrolled body may run: float positions and, for each
// output vector drawn from a source, a float source.
template <bool UseSourceVectors>
bool AllFloat(const XggldBlendOutput& out, const XggldBlendInput& in) {
    // Source types matter just for vectors that are both present and wanted, so a short tangent
    // that no output asks for does not force the slower general body.
    if (in.positionType != GL_FLOAT) return false;
    if constexpr (UseSourceVectors) {
        if (out.normal != nullptr && in.normal != nullptr && in.normalType != GL_FLOAT) return false;
        if (out.tangent != nullptr && in.tangent != nullptr && in.tangentType != GL_FLOAT) return false;
        if (out.binormal != nullptr && in.binormal != nullptr && in.binormalType != GL_FLOAT) return false;
    }
    return true;
}

// One kernel body. Each output vector is produced when its output array
// exists; its source is used when present and wanted, else the default.
template <bool UseSourceVectors>
void Blend(const XggldBlendOutput& out, const XggldBlendInput& in) {
    // A count of 0 is treated as one influence and anything above 4 as four, which keeps the
    // weight array and the switch below in range.
    const uint32_t n = in.influences < 1 ? 1 : (in.influences > 4 ? 4 : in.influences);
    if (AllFloat<UseSourceVectors>(out, in)) {
        switch (n) {
            case 1:
                return BlendFloat<1, UseSourceVectors>(out, in);
            case 2:
                return BlendFloat<2, UseSourceVectors>(out, in);
            case 3:
                return BlendFloat<3, UseSourceVectors>(out, in);
            default:
                return BlendFloat<4, UseSourceVectors>(out, in);
        }
    }
    // With UseSourceVectors false every source is null, so each wanted output starts from its
    // default axis even if the list has its own vectors.
    const uint8_t* sources[3] = {UseSourceVectors ? in.normal : nullptr, UseSourceVectors ? in.tangent : nullptr,
                                 UseSourceVectors ? in.binormal : nullptr};
    const uint32_t types[3] = {in.normalType, in.tangentType, in.binormalType};
    float* outs[3] = {out.normal, out.tangent, out.binormal};
    const float* defaults[3] = {kDefaultNormal, kDefaultTangent, kDefaultBinormal};
    for (uint32_t v = 0; v < in.count; ++v) {
        float p[3];
        Position(p, in.position, in.positionType, v);
        float s[3][3];
        for (int k = 0; k < 3; ++k) {
            if (outs[k] == nullptr) continue;
            if (sources[k] != nullptr) {
                Vector(s[k], sources[k], types[k], v);
            } else {
                std::memcpy(s[k], defaults[k], 12);
            }
        }
        BlendVertex(out, outs, in, n, v, p, s);
    }
}

}  // namespace

// The inverse transpose keeps normals perpendicular to surfaces under uneven scaling. For a scale
// of (2, 1, 1) the determinant is 2 and the diagonal cofactors are 1, 2, 2, giving a diagonal of
// 0.5, 1, 1. Translation plays no part.
void xggldBlendNormalMatrix(float* out, const float* m) {
    // 3x3 part A (column-major: A[r][c] = m[4c + r]); inverse transpose =
    // cofactor matrix / det.
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const float det = a * c00 + b * c01 + c * c02;
    // The second comparison is true just for NaN. A matrix that cannot be inverted gives nine
    // zeros, so its influence adds nothing to the vectors instead of spreading infinities; the
    // positions still use the original matrix.
    if (det == 0.0f || det != det) {
        std::memset(out, 0, 36);
        return;
    }
    const float r = 1.0f / det;
    // Column-major N with N[r][c] = cofactor(r, c) / det.
    out[0] = c00 * r;
    out[1] = c10 * r;
    out[2] = c20 * r;
    out[3] = c01 * r;
    out[4] = c11 * r;
    out[5] = c21 * r;
    out[6] = c02 * r;
    out[7] = c12 * r;
    out[8] = c22 * r;
}

void xggldDecodePosition(float* out, const uint8_t* p, uint32_t type, uint32_t vertex) {
    Position(out, p, type, vertex);
}

void xggldDecodeVector(float* out, const uint8_t* p, uint32_t type, uint32_t vertex) { Vector(out, p, type, vertex); }

// Tangent and binormal outputs are dropped even if the caller passes them, so those arrays stay
// unwritten.
void xggldBlendVerticesNormal(const XggldBlendOutput& out, const XggldBlendInput& in) {
    Blend<true>({out.position, out.normal, nullptr, nullptr}, in);
}

void xggldBlendVerticesFrame(const XggldBlendOutput& out, const XggldBlendInput& in) { Blend<true>(out, in); }

void xggldBlendVerticesDefaultFrame(const XggldBlendOutput& out, const XggldBlendInput& in) { Blend<false>(out, in); }

// Runs the same body as the frame kernel; vectors without a source fall back to their default axes
// one by one.
void xggldBlendVerticesGeneric(const XggldBlendOutput& out, const XggldBlendInput& in) { Blend<true>(out, in); }

uint32_t xggldBlendBadIndexCount() { return g_BadIndices; }

namespace {

// Indexed directly by the kind's bit value, hence 0x81 slots to reach 0x80. Kinds the list lacks
// stay null, and the null tests in DeformList depend on that.
struct Arrays {
    const uint8_t* at[0x81] = {};
    uint32_t type[0x81] = {};
    uint32_t components[0x81] = {};
};

// Remembers the kinds the kernels use: position 0x1, weights 0x2, indices
// 0x4, normal 0x8, tangent 0x40, binormal 0x80.
void Walk(const XggldVertexList* list, const uint8_t* base, Arrays* arrays) {
    const XggldVertexAttrib* attribs = list->attribs.Get();
    for (uint32_t a = 0; a < list->attribCount; ++a) {
        const XggldVertexAttrib& d = attribs[a];
        switch (d.kind) {
            case XGGLD_VF_POSITION:
            case XGGLD_VF_WEIGHTS:
            case XGGLD_VF_INDICES:
            case XGGLD_VF_NORMAL:
            case XGGLD_VF_TANGENT:
            case XGGLD_VF_BINORMAL:
                // With a mapped buffer the attribute's data word is a byte offset from the
                // mapping; without one it is used as a pointer. If a kind appears twice, the later
                // attribute wins.
                arrays->at[d.kind] = base != nullptr ? base + d.data.word : static_cast<const uint8_t*>(d.data.Get());
                arrays->type[d.kind] = d.type;
                arrays->components[d.kind] = d.components;
                break;
            default:
                break;
        }
    }
}

// Leaves the buffer bound to GL_ARRAY_BUFFER and returns null when the mapping fails.
uint8_t* MapList(uint32_t buffer, GLenum access) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    return static_cast<uint8_t*>(glMapBuffer(GL_ARRAY_BUFFER, access));
}

void Unmap(uint32_t buffer) {
    // Source and output share one binding point, so the buffer has to be bound again: mapping the
    // second one replaced the first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glUnmapBuffer(GL_ARRAY_BUFFER);
}

void DeformList(const XggldListEntry& sourceEntry, const XggldListEntry& deformedEntry, const float* matrices) {
    const auto* source = static_cast<const XggldVertexList*>(sourceEntry.record.Get());
    const auto* deformed = static_cast<const XggldVertexList*>(deformedEntry.record.Get());
    const bool sourceMapped = (sourceEntry.flags & XGGLD_VLIST_OWN_BUFFER) != 0 && source->buffer != 0;
    const uint8_t* sourceBase = nullptr;
    if (sourceMapped) {
        sourceBase = MapList(source->buffer, GL_READ_ONLY);
        if (sourceBase == nullptr) return;
    }
    Arrays in;
    Walk(source, sourceBase, &in);
    const bool outMapped = (deformedEntry.flags & XGGLD_VLIST_OWN_BUFFER) != 0 && deformed->buffer != 0;
    uint8_t* outBase = nullptr;
    if (outMapped) {
        outBase = MapList(deformed->buffer, GL_WRITE_ONLY);
        if (outBase == nullptr) {
            // The source is already mapped by now and must be released on this way out too, since
            // GL cannot draw from a buffer that is still mapped.
            if (sourceMapped) Unmap(source->buffer);
            return;
        }
    }
    Arrays outs;
    Walk(deformed, outBase, &outs);
    // Walk keeps const pointers for both lists, so the cast makes the output writable again. The
    // kernels write three packed floats per vertex whatever type the deformed list records.
    auto outArray = [&](uint32_t kind) { return reinterpret_cast<float*>(const_cast<uint8_t*>(outs.at[kind])); };

    const float* palette[XGGLD_PALETTE_MAX];
    float normals[9 * XGGLD_PALETTE_MAX];
    // Limited to the size of the local arrays; an index beyond the limit is then handled as a bad
    // one.
    const uint32_t paletteCount = source->paletteCount < XGGLD_PALETTE_MAX ? source->paletteCount : XGGLD_PALETTE_MAX;
    const uint16_t* entries = source->palette.Get();
    const bool negateX = (source->format & XGGLD_VF_DEFAULT_FRAME) && (source->format & XGGLD_VF_TANGENT_NEG_X);
    for (uint32_t k = 0; k < paletteCount; ++k) {
        // Vertex indices are local to the list, and the palette turns them into positions in the
        // caller's matrix array. With entries {5, 9}, index 1 selects matrix 9, which starts at
        // float 144.
        palette[k] = matrices + 16ull * entries[k];
        xggldBlendNormalMatrix(normals + 9 * k, palette[k]);
        if (negateX) {
            // Negates the first column only. The default tangent (1, 0, 0) therefore comes out
            // reversed, while the default normal and binormal, which use the other columns, are
            // unchanged.
            for (int r = 0; r < 3; ++r) normals[9 * k + r] = -normals[9 * k + r];
        }
    }

    XggldBlendInput input{};
    input.count = source->vertexCount;
    input.position = in.at[XGGLD_VF_POSITION];
    input.positionType = in.type[XGGLD_VF_POSITION];
    input.normal = in.at[XGGLD_VF_NORMAL];
    input.normalType = in.type[XGGLD_VF_NORMAL];
    input.tangent = in.at[XGGLD_VF_TANGENT];
    input.tangentType = in.type[XGGLD_VF_TANGENT];
    input.binormal = in.at[XGGLD_VF_BINORMAL];
    input.binormalType = in.type[XGGLD_VF_BINORMAL];
    input.weights = in.at[XGGLD_VF_WEIGHTS];
    input.weightStride = in.components[XGGLD_VF_WEIGHTS];
    input.indices = in.at[XGGLD_VF_INDICES];
    input.influences = in.components[XGGLD_VF_INDICES];
    input.paletteCount = paletteCount;
    input.matrices = palette;
    input.normalMatrices = normals;
    XggldBlendOutput output{outArray(XGGLD_VF_POSITION), outArray(XGGLD_VF_NORMAL), outArray(XGGLD_VF_TANGENT),
                            outArray(XGGLD_VF_BINORMAL)};

    // A list without positions, indices or (with several influences)
    // weights has nothing to blend from.
    const bool usable = input.position != nullptr && output.position != nullptr && input.indices != nullptr &&
                        (input.influences <= 1 || input.weights != nullptr);
    // Lists that fail the test still go on to the unmapping below, so do not return early from
    // here.
    if (usable) {
        const bool defaultFrame = (source->format & XGGLD_VF_DEFAULT_FRAME) != 0;
        auto k0 = defaultFrame ? xggldBlendVerticesDefaultFrame : xggldBlendVerticesGeneric;
        if (input.normal == nullptr || output.normal == nullptr) {
            // The kernels skip null outputs and substitute defaults for null sources, so either
            // side may lack the normal.
            k0(output, input);
        } else if (output.tangent != nullptr) {
            if (defaultFrame) {
                xggldBlendVerticesDefaultFrame(output, input);
            } else if (input.tangent != nullptr && input.binormal != nullptr && output.binormal != nullptr) {
                xggldBlendVerticesFrame(output, input);
            } else {
                xggldBlendVerticesGeneric(output, input);
            }
        } else if (output.binormal != nullptr) {
            k0(output, input);
        } else {
            // Only the normal is wanted here, and it is drawn from the source normals whatever
            // defaultFrame says.
            xggldBlendVerticesNormal(output, input);
        }
    }
    if (sourceMapped) Unmap(source->buffer);
    if (outMapped) Unmap(deformed->buffer);
}

}  // namespace

// Deforms each eligible list of the model into the entry with the same index in the buffer. A null
// nodeState turns off the node filtering; otherwise bit 0 of a node's state excludes it. Lists
// that own GL buffers are mapped on the way, so a current context is needed.
void xggldDeformLists(XggldDeformBuffer* buffer, const float* matrices, const uint32_t* nodeState) {
    const XggldModel* model = buffer->model.Get();
    const XggldListEntry* source = model->vertexLists.Get();
    const XggldListEntry* deformed = buffer->entries.Get();
    int32_t* nodes = buffer->NodeTable();
    const uint32_t count = model->vertexListCount;
    // Below version 3 the node table is scratch space for marks rebuilt on each call; from version
    // 3 on it is read as one node number per list and must already be filled in.
    const bool marks = nodeState != nullptr && model->version < 3;
    if (marks) {
        // Marks from an earlier call would otherwise keep lists active after their nodes were
        // excluded.
        for (uint32_t i = 0; i < count; ++i) nodes[i] = 0;
        const XggldMeshSet* sets = model->meshSets.Get();
        for (uint32_t s = 0; s < model->meshSetCount; ++s) {
            for (uint32_t m = 0; m < sets[s].meshCount; ++m) {
                const XggldMesh& mesh = sets[s].meshes.Get()[m];
                // One mesh is enough to keep a shared list: if nodes 4 and 7 both use list 2 and
                // just node 4 has bit 0 set, list 2 is still marked.
                if (!(nodeState[mesh.node] & 1)) nodes[mesh.vertexList] = 1;
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (nodeState != nullptr) {
            if (marks) {
                // A zero mark means that no mesh on an included node uses the list. In the other
                // branch zero is a valid node number, and a negative entry is what skips the list.
                if (nodes[i] == 0) continue;
            } else if (nodes[i] < 0 || (nodeState[nodes[i]] & 1)) {
                continue;
            }
        }
        // Skips entries whose low 16 flag bits are all clear and those with no deformed record to
        // write into; DeformList uses both records without testing them.
        if (!(source[i].flags & 0xFFFF) || !deformed[i].record) continue;
        if (!(source[i].flags & XGGLD_VLIST_ARRAY)) continue;
        DeformList(source[i], deformed[i], matrices);
    }
}
