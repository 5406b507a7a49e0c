/*
 * Builds two kinds of ribbon that trail a moving node: one follows a single point and is widened
 * to face the camera, the other spans two points carried by bones. Begin checks the parameters,
 * allocates the buffers and calls Reset, which lays down texture coordinates and base alphas.
 * Update then puts the current position into a short history, samples that path from newest to
 * oldest and writes the samples as vertices, fading them late in the band's life. Update2 queues
 * the strip Update left behind. m_Valid marks the filled history slots, and nothing is drawn until
 * slot 1 is filled.
 */
#include "effect/vq_modules_band.h"

#include <cmath>
#include <cstring>

#include "effect/vq_scene_view.h"
#include "effect/vq_object.h"
#include "effect/vq_util.h"
#include "framework/ko_ptr32.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

namespace {

// Set when the parameters, an allocation or the texture lookup fail. Begin, Update and Update2
// test it before reading any parameter, since m_P may be null; Reset does not clear it.
constexpr uint16_t kFailed = VQ_FLAG_ERROR;
constexpr uint16_t kEnded = 0x10;
// Bounds the history, segment and repeat counts read from the block, which keeps the size sums in
// Begin far from int32 overflow.
constexpr int32_t kMaxPoints = 4096;
// Fade rates in 255ths a frame; a band that would need a faster fade (a fade
// length of a tiny fraction of a frame) is bad data, not a band.
constexpr int32_t kMaxFadeRate = 65536;

using vqscene::CurrentCamera;

// Red goes in the top byte and alpha in the lowest, so {1, 0, 0, 1} packs to 0xFF0000FF. Both Fade
// methods depend on alpha being the low byte. The clamp keeps sums from MixColor's mode 2 from
// spilling into a neighbouring channel.
uint32_t Pack(const float* c) {
    auto byte = [](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu;
    };
    return byte(c[0]) << 24 | byte(c[1]) << 16 | byte(c[2]) << 8 | byte(c[3]);
}

// Offsets shared by the two bands' blocks.
enum : uint32_t {
    kMotionClock = 0x00,  // nonzero: the attach node's motion frame is the clock
    kStartTime = 0x04,
    // Measured in band time, which starts at kStartTime. A negative value means the band neither
    // fades nor ends by itself.
    kFadeStart = 0x08,
    kFadeLength = 0x0C,
    kHistory = 0x10,
    kSegments = 0x14,
    // Alpha lost per sample on the way from head to tail, on the 0..1 scale.
    kAlphaStep = 0x18,
    kUvMode = 0x1C,
    kBlend = 0x20,
};

// Offsets in the point band's block.
enum : uint32_t {
    kPointBone = 0x24,
    // Head and tail widths are full widths; Begin halves them because BuildStrip steps outwards
    // from the centre line.
    kPointHeadWidth = 0x28,
    kPointTailWidth = 0x2C,
    kPointSideGuard = 0x30,
    kPointLinear = 0x34,
    kPointOffset = 0x38,
    kPointColor = 0x44,
    kPointHeadAlpha = 0x50,
    kPointColorMode = 0x54,
    kPointEyeBias = 0x58,
    kPointRepeats = 0x6C,
    // The last field read starts at 0x6C and takes four bytes, so a block of 0x70 bytes just
    // covers it.
    kPointBlockSize = 0x70,
};

// Offsets in the two-point band's block: one set of fields per side.
enum : uint32_t {
    kPairBoneA = 0x24,
    kPairOffsetA = 0x28,
    kPairColorA = 0x34,
    kPairAlphaA = 0x40,
    kPairShapeA = 0x44,
    kPairAmountA = 0x48,
    kPairBoneB = 0x50,
    kPairOffsetB = 0x54,
    kPairColorB = 0x60,
    kPairAlphaB = 0x6C,
    kPairShapeB = 0x70,
    kPairAmountB = 0x74,
    kPairColorMode = 0x7C,
    kPairEyeBias = 0x80,
    kPairBlockSize = 0x94,
};

// A band vertex colour from the leaf node's colour, the band's own colour
// and an alpha: mode 1 the node's, 2 their sum, 3 their product, other the
// band's own.
uint32_t MixColor(int32_t mode, const float* node, const float* own, float a) {
    // For a node alpha of 0.5 and a = 0.8, modes 1 and 3 give 0.4, mode 2 gives 1.3, which Pack
    // cuts to 1, and the default keeps 0.8.
    float c[4];
    switch (mode) {
        case 1:
            c[0] = node[0], c[1] = node[1], c[2] = node[2], c[3] = node[3] * a;
            break;
        case 2:
            c[0] = node[0] + own[0], c[1] = node[1] + own[1], c[2] = node[2] + own[2], c[3] = node[3] + a;
            break;
        case 3:
            c[0] = node[0] * own[0], c[1] = node[1] * own[1], c[2] = node[2] * own[2], c[3] = node[3] * a;
            break;
        default:
            c[0] = own[0], c[1] = own[1], c[2] = own[2], c[3] = a;
            break;
    }
    return Pack(c);
}

}  // namespace

VqModule* VqCreateTwoPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqTwoPointTrail(c, o, out);
}
uint32_t VqTwoPointTrailTypeId() { return 120; }

VqModule* VqCreatePointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqPointTrail(c, o, out);
}
uint32_t VqPointTrailTypeId() { return 122; }

// A block that is too short leaves m_P null, so the error flag has to be raised here, before Begin
// or Update could read a parameter through it.
VqPointTrail::VqPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MBBT");
    m_State |= kSecondPass;
    m_P = GetParams(kPointBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MBBT: parameter block shorter than %u bytes\n", kPointBlockSize);
        SetFlag(kFailed);
    }
}

VqPointTrail::~VqPointTrail() { FreeAll(); }

// Clearing the pointers matters as much as freeing: Begin calls this on failure and the destructor
// calls it again, and a null m_Vertices is what tells Update and Update2 that there are no
// buffers.
void VqPointTrail::FreeAll() {
    for (void* p : {static_cast<void*>(m_Vertices), static_cast<void*>(m_AlphaBase), static_cast<void*>(m_PairSample),
                    static_cast<void*>(m_History), static_cast<void*>(m_Valid), static_cast<void*>(m_SamplePoints),
                    static_cast<void*>(m_Keys), static_cast<void*>(m_KeyTimes)})
        VqHeapFree(p);
    m_Vertices = nullptr;
    m_AlphaBase = nullptr;
    m_PairSample = nullptr;
    m_History = nullptr;
    m_Valid = nullptr;
    m_SamplePoints = nullptr;
    m_Keys = nullptr;
    m_KeyTimes = nullptr;
}

// A call with buffers already in place returns early and keeps the recorded path. Every failure
// path leaves m_Vertices null and the error flag set.
void VqPointTrail::Begin(float*, float) {
    if (HasFlag(kFailed) || m_Vertices != nullptr) return;
    m_Repeats = Pi(kPointRepeats);
    const int32_t history = Pi(kHistory), segments = Pi(kSegments);
    if (m_Repeats < 1 || m_Repeats > kMaxPoints || history < 0 || history >= kMaxPoints || segments < 1 ||
        segments > kMaxPoints) {
        scnPrintWarning("[Vqk][Err]MBBT: repeats %d, history %d or segments %d out of range\n", m_Repeats, history,
                        segments);
        SetFlag(kFailed);
        return;
    }
    // The fade rate: alpha per frame, raised in 255ths until the band is
    // gone by the fade length's end. A length of 0 or less ends the band at
    // the fade start.
    const float headAlpha = Pf(kPointHeadAlpha);
    m_FadeLength = Pf(kFadeLength) > 0.0f ? Pf(kFadeLength) : 0.0f;
    // The limit works out at 255 / 65536, so lengths above 0 and up to about 0.0039 frames are
    // refused.
    if (m_FadeLength > 0.0f && 255.0f / m_FadeLength >= float(kMaxFadeRate)) {
        scnPrintWarning("[Vqk][Err]MBBT: fade length %g too short\n", double(m_FadeLength));
        SetFlag(kFailed);
        return;
    }
    if (m_FadeLength > 0.0f) {
        // With a head alpha of 0.5 and a length of 10 the plain rate is 0.05, which times 10 falls
        // short of 1. The gap of 0.05 is 12.75 255ths, rounded up to 13, giving about 0.101 and a
        // full fade within the 10 frames.
        m_FadeRate = headAlpha / m_FadeLength;
        if (m_FadeLength * m_FadeRate < 1.0f)
            m_FadeRate += std::ceil((1.0f / m_FadeLength - m_FadeRate) * 255.0f) / 255.0f;
    }
    m_Capacity = history + 1;
    // Repeats must share the segments evenly, so the count is rounded up: 10 segments with 3
    // repeats become 12. That makes 13 samples with 4 per repeat, and the texture restarts at
    // samples 4 and 8.
    m_Segments = segments == 1 ? 1 : (segments + m_Repeats - 1) / m_Repeats * m_Repeats;
    m_Samples = m_Segments + 1;
    // Two vertices per sample, plus an extra pair at each inner seam. For 12 segments and 3
    // repeats that is 26 + 4 = 30 vertices, or 15 pairs.
    m_VertexCount = 2 * m_Segments + 2 * m_Repeats;
    m_SamplesPerRepeat = m_Samples / m_Repeats;
    m_Pairs = m_VertexCount / 2;
    m_Splines = Pi(kPointLinear) == 0;
    m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(sizeof(ScnStripVertex) * size_t(m_VertexCount)));
    m_AlphaBase = static_cast<float*>(VqHeapAlloc(sizeof(float) * size_t(m_Pairs)));
    m_PairSample = static_cast<int32_t*>(VqHeapAlloc(sizeof(int32_t) * size_t(m_Pairs)));
    m_History = static_cast<float*>(VqHeapAlloc(sizeof(float) * 4 * size_t(m_Capacity)));
    m_Valid = static_cast<uint8_t*>(VqHeapAlloc(size_t(m_Capacity)));
    m_SamplePoints = static_cast<float*>(VqHeapAlloc(sizeof(float) * 4 * size_t(m_Samples)));
    if (m_Splines) {
        m_Keys = static_cast<ScnSplineKey*>(VqHeapAlloc(sizeof(ScnSplineKey) * size_t(m_Capacity)));
        m_KeyTimes = static_cast<float*>(VqHeapAlloc(sizeof(float) * size_t(m_Capacity)));
    }
    // All or nothing: one missing block releases the others, so a non-null m_Vertices implies the
    // rest exist too. The key arrays are needed only when splines are in use.
    if (!m_Vertices || !m_AlphaBase || !m_PairSample || !m_History || !m_Valid || !m_SamplePoints ||
        (m_Splines && (!m_Keys || !m_KeyTimes))) {
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    if (GetResource(0) == nullptr) {
        scnPrintWarning("[Vqk][Err]MBBT: the leaf has no texture\n");
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    m_HalfWidth = Pf(kPointHeadWidth) / 2;
    // Half width lost per sample. A head of 10 and a tail of 2 over 4 segments start at 5 and drop
    // by 1 each time, reaching 1, half the tail width, at the last sample.
    m_WidthStep = (Pf(kPointHeadWidth) - Pf(kPointTailWidth)) / float(2 * m_Segments);
    Reset();
}

uint32_t VqPointTrail::PairColor(float a) const {
    const float own[3] = {Pf(kPointColor), Pf(kPointColor + 4), Pf(kPointColor + 8)};
    // Stands in when the output has no node, so that mode 3 then yields the band's own colour
    // instead of black.
    const float white[4] = {1, 1, 1, 1};
    const float* node = m_Output->node != nullptr ? m_Output->node->m_Color : white;
    return MixColor(Pi(kPointColorMode), node, own, a);
}

// Empties the history by clearing m_Valid and writes the vertex data that need not change from
// frame to frame. Positions stay at zero until BuildStrip fills them, which is why drawing waits
// for a second recorded point.
void VqPointTrail::Reset() {
    m_Head = 0;
    m_Ended = 0;
    m_BandTime = Pf(kStartTime);
    std::memset(m_Valid, 0, size_t(m_Capacity));
    const float headAlpha = Pf(kPointHeadAlpha), alphaStep = Pf(kAlphaStep);
    const int32_t mode = Pi(kUvMode);
    int32_t p = 0, k = 0;
    for (int32_t s = 0; s < m_Samples && p < m_Pairs; ++s) {
        float a = headAlpha - float(s) * alphaStep;
        if (a < 0.0f) a = 0.0f;
        // k counts samples since the last seam. With 13 samples and 3 repeats u rises by 3 / 12 =
        // 0.25, reaching 1 at the seam.
        const float u = mode == 0 ? float(k) * (1.0f / float(m_Samples - 1)) * float(m_Repeats) : 0.0f;
        ++k;
        // A seam sample gets two pairs at the same place, one ending a repeat at u = 1 and one
        // starting the next at 0. With a single pair, u would run backwards across the following
        // segment. The duplicate already counts as step 0, so k resumes at 1.
        const bool boundary = s > 0 && s % m_SamplesPerRepeat == 0 && s != m_Samples - 1;
        for (int copy = 0; copy < (boundary ? 2 : 1) && p < m_Pairs; ++copy, ++p) {
            m_AlphaBase[p] = a;
            m_PairSample[p] = s;
            const uint32_t color = PairColor(a);
            const float pu = copy == 1 ? 0.0f : u;
            m_Vertices[2 * p] = ScnStripVertex{0, 0, 0, color, pu, 0.0f};
            m_Vertices[2 * p + 1] = ScnStripVertex{0, 0, 0, color, pu, 1.0f};
        }
        if (boundary) k = 1;
    }
}

void VqPointTrail::Build(const float* matrix, float step) {
    float position[3] = {};
    NodePosition(matrix, position);
    float spacing = 0.0f;
    // Until two positions are known there is no direction to build a strip from.
    if (!Record(position, step, &spacing)) return;
    // Viewpoint used when there is no current camera.
    float eye[4] = {0.0f, 0.0f, 200.0f, 1.0f};
    if (ScnCamera* camera = CurrentCamera()) camera->GetEye(eye);
    SamplePoints(spacing, eye);
    BuildStrip(eye);
}

// Takes the position from the chosen bone if there is an attach node and the bone index is not
// negative, otherwise from the translation of the matrix passed in. With neither, the caller's
// zeros remain.
void VqPointTrail::NodePosition(const float* matrix, float* position) const {
    ScnNode* attach = m_Owner->attach;
    if (attach != nullptr && Pi(kPointBone) >= 0) {
        float base[16], m[16], offset[3];
        scnMatIdentity(base);
        attach->GetNodeWorldMatrix(m, base, Pi(kPointBone));
        const float o[3] = {Pf(kPointOffset), Pf(kPointOffset + 4), Pf(kPointOffset + 8)};
        // The offset is turned by the bone matrix and the translation, elements 12 to 14, is added
        // separately, so the offset swings with the bone.
        scnMatTransformVector(offset, m, o);
        for (int i = 0; i < 3; ++i) position[i] = m[12 + i] + offset[i];
    } else if (matrix != nullptr) {
        std::memcpy(position, matrix + 12, sizeof(float) * 3);
    }
}

// Slots run from oldest at 0 to newest at m_Head. The result is false while fewer than two points
// are held; spacing receives the distance between samples, counted in history slots.
bool VqPointTrail::Record(const float* position, float step, float* spacing) {
    if (!m_Valid[0]) {
        std::memcpy(m_History, position, sizeof(float) * 3);
        m_History[3] = 0.0f;
        if (m_Splines) m_KeyTimes[0] = 0.0f;
        m_Valid[0] = 1;
        return false;
    }
    // A step of almost nothing, such as a paused frame, does not advance the head; the newest slot
    // is overwritten, so standing still does not fill the history with copies.
    if (step > 0.0001f && m_Valid[m_Head]) ++m_Head;
    if (m_Head > 0 && m_Head < m_Capacity && !m_Valid[m_Head - 1]) --m_Head;
    if (m_Head < m_Capacity) {
        *spacing = float(m_Head) / float(m_Samples);
    } else {
        // The history is full, so the oldest point is dropped and the others move down one slot.
        // Key times must shift with them or points and times would no longer match. m_Valid stays
        // put because its slots are all set by now.
        std::memmove(m_History, m_History + 4, sizeof(float) * 4 * size_t(m_Capacity - 1));
        if (m_Splines) std::memmove(m_KeyTimes, m_KeyTimes + 1, sizeof(float) * size_t(m_Capacity - 1));
        m_Head = m_Capacity - 1;
        *spacing = float(Pi(kHistory)) / float(m_Samples);
    }
    float* h = m_History + 4 * m_Head;
    std::memcpy(h, position, sizeof(float) * 3);
    m_Valid[m_Head] = 1;
    if (m_Splines) m_KeyTimes[m_Head] = m_BandTime - Pf(kStartTime);
    if (m_Capacity < 2 || !m_Valid[1]) return false;
    if (m_Splines) {
        // Keys are rebuilt from the history each time, since a shift renumbers them and a new
        // point changes the tangents of its neighbours.
        for (int32_t i = 0; i <= m_Head; ++i) {
            const float* p = m_History + 4 * i;
            m_Keys[i].Set(m_KeyTimes[i], p[0], p[1], p[2], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        scnSplineComputeTangents(m_Keys, m_Head + 1, 0);
    }
    return true;
}

// Acts only for a zero valueA and a nonzero valueB, which holds the 32-bit address of three
// floats. The vector is added to the whole recorded path, so the band moves as one piece without a
// streak between old and new places.
void VqPointTrail::OnEvent(int32_t valueA, int32_t valueB) {
    if (valueA != 0 || valueB == 0 || !m_History) return;
    const KoPtr32<const float> address{static_cast<uint32_t>(valueB)};
    const float* shift = address.Get();
    for (int32_t i = 0; i < m_Capacity; ++i) {
        float* h = m_History + 4 * i;
        for (int k = 0; k < 3; ++k) h[k] += shift[k];
        if (m_Splines && m_Keys)
            for (int k = 0; k < 3; ++k) m_Keys[i].value[k] += shift[k];
    }
}

// Walks back from the newest point. With m_Head = 8 and 4 samples the spacing is 2, so at one
// frame per slot the spline is read at times 8, 6, 4 and 2; the last sample stops short of the
// oldest point.
void VqPointTrail::SamplePoints(float spacing, const float* eye) {
    const float bias = Pf(kPointEyeBias);
    const float newest = m_Splines ? m_KeyTimes[m_Head] : 0.0f;
    const float stride = float(m_Head) / float(m_Samples);
    for (int32_t s = 0; s < m_Samples; ++s) {
        float* out = m_SamplePoints + 4 * s;
        if (m_Splines) {
            float t = newest - float(s) * spacing;
            if (t < 0.0f) t = 0.0f;
            scnSplineEvaluate(m_Keys, m_Head + 1, 0, t, out);
        } else {
            // Here f is a fractional slot index. With m_Head = 3 and 4 samples the stride is 0.75,
            // so sample 1 lies at 2.25, a quarter of the way from slot 2 to slot 3.
            float f = float(m_Head) - stride * float(s);
            if (f < 0.0f) f = 0.0f;
            const int32_t i0 = int32_t(f);
            const int32_t i1 = i0 + 1 <= m_Head ? i0 + 1 : i0;
            const float frac = f - float(i0);
            for (int k = 0; k < 3; ++k)
                out[k] = m_History[4 * i0 + k] + (m_History[4 * i1 + k] - m_History[4 * i0 + k]) * frac;
        }
        // Slides the sample along the line to the eye: a positive bias brings the band nearer the
        // camera, a negative one pushes it away.
        if (bias != 0.0f) {
            float toEye[3], n[3];
            scnVecSub(toEye, eye, out);
            vqparam::Normalize3(n, toEye);
            for (int k = 0; k < 3; ++k) out[k] += n[k] * bias;
        }
    }
}

// Widens the sampled centre line into pairs of vertices. p counts pairs including the seam
// duplicates, while s counts samples, so p runs ahead of s by one after each seam.
void VqPointTrail::BuildStrip(const float* eye) {
    const bool guard = Pi(kPointSideGuard) == 1;
    const int32_t mode = Pi(kUvMode);
    auto* prim = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    const float rect[4] = {prim ? prim->m_UV[0] : 0.0f, prim ? prim->m_UV[1] : 0.0f, prim ? prim->m_UV[2] : 1.0f,
                           prim ? prim->m_UV[3] : 1.0f};
    float w = m_HalfWidth;
    float side[3] = {};
    int32_t p = 0, pairIndex = 0;
    for (int32_t s = 0; s < m_Samples && p < m_Pairs; ++s) {
        const float* a = m_SamplePoints + 4 * s;
        // The side vector is perpendicular to both the path and the line of sight, which turns the
        // band towards the camera. Without the guard it is worked out once at the head and reused;
        // with it, each sample gets its own. The last sample has no successor and takes its
        // direction from the one before.
        if (s == 0 || guard) {
            float dir[3], view[3], cross[3];
            if (s + 1 < m_Samples)
                scnVecSub(dir, a, m_SamplePoints + 4 * (s + 1));
            else
                scnVecSub(dir, m_SamplePoints + 4 * (s - 1), a);
            scnVecSub(view, a, eye);
            scnVecCross(cross, dir, view);
            vqparam::Normalize3(side, cross);
        }
        float first[3], second[3];
        for (int k = 0; k < 3; ++k) {
            first[k] = a[k] - side[k] * w;
            second[k] = a[k] + side[k] * w;
        }
        // A sharp turn can flip the side vector. If the new second edge lies closer to the
        // previous first edge than the new first edge does, the two are exchanged so the strip
        // does not cross over itself.
        if (guard && p > 0) {
            const ScnStripVertex& prev = m_Vertices[2 * (p - 1)];
            const float prevFirst[3] = {prev.x, prev.y, prev.z};
            if (scnVecDistance(second, prevFirst) < scnVecDistance(first, prevFirst)) std::swap(first, second);
        }
        ScnStripVertex* v = m_Vertices + 2 * p;
        v[0].x = first[0], v[0].y = first[1], v[0].z = first[2];
        v[1].x = second[0], v[1].y = second[1], v[1].z = second[2];
        // Mode 0 does not use the node's colour, so the colour from Reset still holds; the other
        // modes pick up the node's current colour.
        if (Pi(kPointColorMode) != 0) v[0].color = v[1].color = PairColor(m_AlphaBase[p]);
        if (mode == 1) {
            // With 4 samples per repeat, u goes 0, 0.25, 0.5, 0.75 of the way across the node's UV
            // rectangle, then exactly to its right edge at the seam.
            const float per = float(m_Repeats > 1 ? m_SamplesPerRepeat : m_Samples);
            const bool lastOfRepeat = (s > 0 && s % m_SamplesPerRepeat == 0) || s == m_Samples - 1;
            v[0].u = v[1].u = lastOfRepeat ? rect[2] : rect[0] + float(pairIndex) * (rect[2] - rect[0]) / per;
            v[0].v = rect[1];
            v[1].v = rect[3];
        } else if (mode == 2) {
            v[0].u = v[0].v = v[1].u = v[1].v = 0.0f;
        }
        w -= m_WidthStep;
        ++pairIndex;
        ++p;
        if (s > 0 && s % m_SamplesPerRepeat == 0 && s != m_Samples - 1 && p < m_Pairs) {
            // Saved before the copy overwrites it: in mode 0 the duplicate must keep the u that
            // Reset gave it, not the value that ended the last repeat.
            const float u = m_Vertices[2 * p].u;
            m_Vertices[2 * p] = v[0];
            m_Vertices[2 * p + 1] = v[1];
            m_Vertices[2 * p].u = m_Vertices[2 * p + 1].u = mode == 0 ? u : (mode == 1 ? rect[0] : 0.0f);
            ++p;
            pairIndex = 1;
        }
    }
}

// Starts from m_AlphaBase each time instead of the current colour, so the loss does not build up
// over repeated calls.
void VqPointTrail::Fade() {
    const float past = m_BandTime - Pf(kFadeStart);
    for (int32_t p = 0; p < m_Pairs; ++p) {
        int32_t alpha = VqTruncate((m_AlphaBase[p] - past * m_FadeRate) * 255.0f);
        if (alpha < 0) alpha = 0;
        if (alpha > 255) alpha = 255;
        for (int k = 0; k < 2; ++k) {
            uint32_t& c = m_Vertices[2 * p + k].color;
            c = (c & 0xFFFFFF00u) | uint32_t(alpha);
        }
    }
}

void VqPointTrail::Update(float* matrix, float step) {
    if (HasFlag(kFailed) || m_Vertices == nullptr) return;
    // Local time is consulted only when the motion clock is off or there is no attach node. It
    // holds the band back until its start time, and meeting that time again, within 0.0001,
    // restarts the band with an empty history.
    if (!(Pi(kMotionClock) != 0 && m_Owner->attach != nullptr)) {
        const float local = GetLocalTime();
        if (local < Pf(kStartTime) - 0.0001f) return;
        if (std::fabs(local - Pf(kStartTime)) < 0.0001f) Reset();
    }
    const float fadeStart = Pf(kFadeStart);
    if (fadeStart < 0.0f || m_BandTime <= fadeStart) {
        Build(matrix, step);
    } else if (m_BandTime > fadeStart + m_FadeLength) {
        SetFlag(kEnded);
        m_Ended = 1;
    } else {
        // Build has to come first, because for colour modes other than 0 it writes unfaded alpha
        // that Fade must then replace.
        Build(matrix, step);
        Fade();
    }
    // Advanced after building, so a point is stamped with the time before this step and the first
    // one sits at 0.
    m_BandTime += step;
}

void VqPointTrail::Update2(float*, float) {
    if (HasFlag(kFailed) || m_Vertices == nullptr || m_Ended || m_Capacity < 2 || !m_Valid[1]) return;
    auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    if (node == nullptr) return;
    m_Command = ScnPrimStrips{m_Vertices, m_VertexCount, 0};
    node->m_BlendMode = Pi(kBlend);
    // The vertices were already placed through the bone or the matrix passed in, so the node's own
    // matrix must not move them again.
    node->m_DrawFlags |= SCN_PRIM_NO_NODE_MATRIX;
    node->AddCommand(SCN_PRIM_STRIP, &m_Command);
}

// ---------------------------------------------------------------------------
// 120 "MBBT", two points

VqTwoPointTrail::VqTwoPointTrail(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MBBT");
    m_State |= kSecondPass;
    m_P = GetParams(kPairBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MBBT: parameter block shorter than %u bytes\n", kPairBlockSize);
        SetFlag(kFailed);
    }
}

VqTwoPointTrail::~VqTwoPointTrail() { FreeAll(); }

void VqTwoPointTrail::FreeAll() {
    for (void* p : {static_cast<void*>(m_Vertices), static_cast<void*>(m_AlphaBase), static_cast<void*>(m_History[0]),
                    static_cast<void*>(m_History[1]), static_cast<void*>(m_Keys[0]), static_cast<void*>(m_Keys[1]),
                    static_cast<void*>(m_KeyTimes), static_cast<void*>(m_Valid)})
        VqHeapFree(p);
    m_Vertices = nullptr;
    m_AlphaBase = nullptr;
    m_History[0] = m_History[1] = nullptr;
    m_Keys[0] = m_Keys[1] = nullptr;
    m_KeyTimes = nullptr;
    m_Valid = nullptr;
}

// Needs a history of at least 1, so there are always two slots. As in the point band, a failure
// frees whatever was allocated and sets the error flag.
void VqTwoPointTrail::Begin(float*, float) {
    if (HasFlag(kFailed) || m_Vertices != nullptr) return;
    const int32_t history = Pi(kHistory), segments = Pi(kSegments);
    if (history < 1 || history >= kMaxPoints || segments < 1 || segments >= kMaxPoints) {
        scnPrintWarning("[Vqk][Err]MBBT: history %d or segments %d out of range\n", history, segments);
        SetFlag(kFailed);
        return;
    }
    // Alpha in 255ths per frame, raised until the band is gone by the fade
    // length's end. A length of 0 or less ends the band at the fade start.
    m_FadeLength = Pf(kFadeLength) > 0.0f ? Pf(kFadeLength) : 0.0f;
    m_FadeRate = 0;
    if (m_FadeLength > 0.0f) {
        const float top = Pf(kPairAlphaA) > Pf(kPairAlphaB) ? Pf(kPairAlphaA) : Pf(kPairAlphaB);
        if (255.0f / m_FadeLength >= float(kMaxFadeRate)) {
            scnPrintWarning("[Vqk][Err]MBBT: fade length %g too short\n", double(m_FadeLength));
            SetFlag(kFailed);
            return;
        }
        // The rate is a whole number of 255ths. A top alpha of 0.5 over 10 frames gives 12.75, cut
        // to 12, and the loop raises it to 26, since 25 * 10 is still below 255.
        const float rate = top * 255.0f / m_FadeLength;
        // The range test comes before the conversion because casting a float that does not fit in
        // int32 is undefined.
        m_FadeRate = rate > 0.0f && rate < float(kMaxFadeRate) ? int32_t(rate) : 0;
        while (float(m_FadeRate) * m_FadeLength < 255.0f && m_FadeRate < kMaxFadeRate) ++m_FadeRate;
    }
    if (auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node)) node->m_BlendMode = Pi(kBlend);
    m_Capacity = history + 1;
    m_Samples = segments + 1;
    m_VertexCount = 2 * m_Samples;
    m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(sizeof(ScnStripVertex) * size_t(m_VertexCount)));
    m_AlphaBase = static_cast<int32_t*>(VqHeapAlloc(sizeof(int32_t) * size_t(m_VertexCount)));
    for (int i = 0; i < 2; ++i) {
        m_History[i] = static_cast<float*>(VqHeapAlloc(sizeof(float) * 4 * size_t(m_Capacity)));
        m_Keys[i] = static_cast<ScnSplineKey*>(VqHeapAlloc(sizeof(ScnSplineKey) * size_t(m_Capacity)));
    }
    m_KeyTimes = static_cast<float*>(VqHeapAlloc(sizeof(float) * size_t(m_Capacity)));
    m_Valid = static_cast<uint8_t*>(VqHeapAlloc(size_t(m_Capacity)));
    if (!m_Vertices || !m_AlphaBase || !m_History[0] || !m_History[1] || !m_Keys[0] || !m_Keys[1] || !m_KeyTimes ||
        !m_Valid) {
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    if (GetResource(0) == nullptr) {
        scnPrintWarning("[Vqk][Err]MBBT: the leaf has no texture\n");
        FreeAll();
        SetFlag(kFailed);
        return;
    }
    Reset();
}

uint32_t VqTwoPointTrail::VertexColor(int32_t side, int32_t alphaBase) const {
    const uint32_t base = side == 0 ? kPairColorA : kPairColorB;
    const float own[3] = {Pf(base), Pf(base + 4), Pf(base + 8)};
    const float a = float(alphaBase) / 255.0f;
    const float white[4] = {1, 1, 1, 1};
    const float* node = m_Output->node != nullptr ? m_Output->node->m_Color : white;
    return MixColor(Pi(kPairColorMode), node, own, a);
}

// Empties the history and lays out one vertex per side for each sample, with v = 0 on side 0 and v
// = 1 on side 1. Base alphas are kept as integers from 0 to 255 so Fade can subtract whole steps.
void VqTwoPointTrail::Reset() {
    m_Head = 0;
    m_Ended = 0;
    m_BandTime = Pf(kStartTime);
    std::memset(m_Valid, 0, size_t(m_Capacity));
    const float step = Pf(kAlphaStep);
    for (int32_t k = 0; k < m_Samples; ++k) {
        for (int32_t side = 0; side < 2; ++side) {
            int32_t a = VqTruncate((Pf(side == 0 ? kPairAlphaA : kPairAlphaB) - float(k) * step) * 255.0f);
            if (a < 0) a = 0;
            if (a > 255) a = 255;
            m_AlphaBase[2 * k + side] = a;
            const float u = Pi(kUvMode) == 0 ? (k == m_Samples - 1 ? 1.0f : float(k) / float(m_Samples - 1)) : 0.0f;
            m_Vertices[2 * k + side] = ScnStripVertex{0, 0, 0, VertexColor(side, a), u, float(side)};
        }
    }
}

// Relies on Update having checked that the attach node exists.
void VqTwoPointTrail::Build(float step) {
    ScnNode* attach = m_Owner->attach;
    float points[2][3];
    float nodeA[16];
    scnMatIdentity(nodeA);
    attach->GetNodeMatrix(nodeA, Pi(kPairBoneA));
    for (int side = 0; side < 2; ++side) {
        float m[16];
        // A negative second bone puts both points on the first bone, each with its own offset.
        if (side == 1 && Pi(kPairBoneB) >= 0) {
            scnMatIdentity(m);
            attach->GetNodeMatrix(m, Pi(kPairBoneB));
        } else {
            std::memcpy(m, nodeA, sizeof m);
        }
        const uint32_t at = side == 0 ? kPairOffsetA : kPairOffsetB;
        const float o[3] = {Pf(at), Pf(at + 4), Pf(at + 8)};
        float turned[3];
        scnMatTransformVector(turned, m, o);
        for (int k = 0; k < 3; ++k) points[side][k] = m[12 + k] + turned[k];
    }
    // Writes both sides under one time, so a single time picks matching points on the two curves.
    // It leaves m_Valid alone; the caller decides whether the slot counts.
    auto store = [&](int32_t i, float time) {
        for (int side = 0; side < 2; ++side) {
            float* h = m_History[side] + 4 * i;
            std::memcpy(h, points[side], sizeof points[side]);
            h[3] = 0.0f;
            m_Keys[side][i].Set(time, h[0], h[1], h[2], 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        }
        m_KeyTimes[i] = time;
    };
    if (!m_Valid[0]) {
        store(0, 0.0f);
        m_Valid[0] = 1;
        return;
    }
    float tt = m_BandTime - Pf(kStartTime);
    // A paused frame aims at the slot after the current time. That slot is not marked valid below,
    // so the next moving frame can take it over.
    if (step <= 0.0001f) tt += 1.0f;
    if (tt < 0.0f) tt = 0.0f;
    // The slot is the time rounded up, so 2.5 goes to slot 3 and half steps share a slot with the
    // next whole frame. The cap keeps the cast within int32 however long the band runs.
    int32_t head = tt < float(kMaxPoints) ? int32_t(tt) : kMaxPoints;
    if (float(head) < tt) ++head;
    // Fills the first hole instead of leaping past it. If only slot 0 is set and the time is
    // already 3, the point goes to slot 1, which keeps the valid slots contiguous.
    for (int32_t i = 1; i < head && i < m_Capacity; ++i)
        if (!m_Valid[i]) {
            head = i;
            break;
        }
    float spacing = tt / float(m_Samples);
    if (head >= m_Capacity) {
        // The full history slides only when band time crosses a whole number: from 7.5 to 8.0 it
        // shifts, from 8.0 to 8.5 it overwrites the newest slot. Small steps would otherwise
        // shorten the trail.
        if (std::floor(m_BandTime) > m_PreviousWhole) {
            for (int side = 0; side < 2; ++side) {
                std::memmove(m_History[side], m_History[side] + 4, sizeof(float) * 4 * size_t(m_Capacity - 1));
                std::memmove(m_Keys[side], m_Keys[side] + 1, sizeof(ScnSplineKey) * size_t(m_Capacity - 1));
            }
            std::memmove(m_KeyTimes, m_KeyTimes + 1, sizeof(float) * size_t(m_Capacity - 1));
        }
        head = m_Capacity - 1;
        spacing = float(Pi(kHistory)) / float(m_Samples);
    }
    m_Head = head;
    store(head, tt);
    if (step > 0.0001f) m_Valid[head] = 1;
    if (m_Capacity < 2 || !m_Valid[1]) return;
    // Counts the unbroken run of valid slots up to the head, so the spline leaves out a point
    // stored on a paused frame.
    int32_t count = 1;
    while (count < m_Capacity && count <= head && m_Valid[count]) ++count;
    for (int side = 0; side < 2; ++side) scnSplineComputeTangents(m_Keys[side], count, 0);
    if (Pi(kUvMode) == 1) return;  // the pairs keep their reset positions
    float eye[4] = {0.0f, 0.0f, 200.0f, 1.0f};
    if (ScnCamera* camera = CurrentCamera()) camera->GetEye(eye);
    const float bias = Pf(kPairEyeBias);
    float t = tt;
    for (int32_t k = 0; k < m_Samples; ++k, t -= spacing) {
        const float at = t < 0.0f ? 0.0f : t;
        float a[4], b[4], d[3], diff[3];
        scnSplineEvaluate(m_Keys[0], count, 0, at, a);
        scnSplineEvaluate(m_Keys[1], count, 0, at, b);
        // Taken before either side is moved, so shifting the first point does not affect the
        // direction used for the second.
        scnVecSub(diff, b, a);
        vqparam::Normalize3(d, diff);
        for (int side = 0; side < 2; ++side) {
            float* p = side == 0 ? a : b;
            const int32_t shape = Pi(side == 0 ? kPairShapeA : kPairShapeB);
            const float amount = Pf(side == 0 ? kPairAmountA : kPairAmountB);
            // Both sides move along the direction from A to B, so a positive amount brings A
            // towards B but pushes B away. With 5 samples and an amount of 10, shape 1 gives 0, 2,
            // 4, 6, 8 and shape 2 gives 0, 4, 8, 4, 0.
            float move = 0.0f;
            if (shape == 1) {
                move = float(k) / float(m_Samples) * amount;
            } else if (shape == 2) {
                const int32_t j = k <= m_Samples / 2 ? k : m_Samples - k - 1;
                move = 2.0f * amount * (float(j) / float(m_Samples));
            }
            for (int i = 0; i < 3; ++i) p[i] += d[i] * move;
            if (bias != 0.0f) {
                float toEye[3], n[3];
                scnVecSub(toEye, eye, p);
                vqparam::Normalize3(n, toEye);
                for (int i = 0; i < 3; ++i) p[i] += n[i] * bias;
            }
            ScnStripVertex& v = m_Vertices[2 * k + side];
            v.x = p[0], v.y = p[1], v.z = p[2];
            if (Pi(kPairColorMode) != 0) v.color = VertexColor(side, m_AlphaBase[2 * k + side]);
        }
    }
}

void VqTwoPointTrail::Fade() {
    // Elapsed time is cut to whole frames, so alpha falls in steps: at a rate of 26, a base of 200
    // is 122 after 3 frames.
    const int32_t past = VqTruncate(m_BandTime - Pf(kFadeStart));
    for (int32_t i = 0; i < m_VertexCount; ++i) {
        // The product is taken in 64 bits because a long time past the fade start multiplied by
        // the rate could overflow int32.
        int64_t alpha = m_AlphaBase[i] - int64_t(past) * m_FadeRate;
        if (alpha < 0) alpha = 0;
        if (alpha > 255) alpha = 255;
        uint32_t& c = m_Vertices[i].color;
        c = (c & 0xFFFFFF00u) | uint32_t(alpha);
    }
}

// The clock only decides when the band waits or restarts; its age comes from m_BandTime, which
// adds up the steps.
void VqTwoPointTrail::Update(float*, float step) {
    if (HasFlag(kFailed) || m_Vertices == nullptr || m_Owner->attach == nullptr) return;
    const float clock = Pi(kMotionClock) != 0 ? m_Owner->attach->GetMotionFrame(0) : GetLocalTime();
    if (clock < Pf(kStartTime) - 0.0001f) return;
    if (std::fabs(clock - Pf(kStartTime)) < 0.0001f) Reset();
    // Must be read before the step is added, since Build compares it with the new time to see
    // whether a whole frame has passed.
    m_PreviousWhole = std::floor(m_BandTime);
    m_BandTime += step;
    const float fadeStart = Pf(kFadeStart);
    if (fadeStart < 0.0f || m_BandTime <= fadeStart) {
        Build(step);
    } else if (m_BandTime <= fadeStart + m_FadeLength) {
        Build(step);
        Fade();
    } else {
        SetFlag(kEnded);
        m_Ended = 1;
    }
}

void VqTwoPointTrail::Update2(float*, float) {
    if (HasFlag(kFailed) || m_Vertices == nullptr || m_Ended || m_Capacity < 2 || !m_Valid[1]) return;
    auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    if (node == nullptr) return;
    // The command is a member because the node is handed its address, which a local variable would
    // not outlive.
    m_Command = ScnPrimStrips{m_Vertices, m_VertexCount, 0};
    node->m_DrawFlags |= SCN_PRIM_NO_NODE_MATRIX;
    node->AddCommand(SCN_PRIM_STRIP, &m_Command);
}
