// "MTHU" (600): a camera-facing ribbon through a key spline of control
// points, sampled at a fixed number of points, coloured from a head, body
// and tail style with ramps at both ends, optionally reshaped and recoloured
// at random on timers, queued as triangle strips on the leaf's primitive
// node.
#include <cstring>

#include "effect/vq_data_bank.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_modules_util.h"
#include "effect/vq_param_list.h"
#include "effect/vq_spline.h"
#include "effect/vq_util.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scn_prim_node.h"
#include "graphics/scn_scene.h"
#include "graphics/scn_util.h"

namespace {

using namespace vqmod;
using vqparam::F;
using vqparam::I;
using vqparam::U;
// Once set, it makes Begin, Update and Update2 return at once, so a strip that failed builds and
// queues nothing.
constexpr uint16_t kFailed = VQ_FLAG_ERROR;

// Offsets in the strip's block; the width, styles, intervals and ramp are
// entry pointers, the controls a list.
enum : uint32_t {
    kSegments = 0x00,
    kMiddle = 0x04,
    kStripCount = 0x08,
    kVSpan = 0x0C,
    kBlend = 0x10,
    kOperation = 0x14,
    kWidth = 0x18,
    kStyles = 0x1C,  // head, body, tail
    kIntervals = 0x28,
    kRamp = 0x2C,
    kControls = 0x30,
    kBlockSize = 0x34,
};
// Offsets in the records the block points to.
enum : uint32_t {
    kWidthHalf = 0x00,
    kWidthVariation = 0x04,
    kWidthSize = 0x08,
    kStyleOffsetVariation = 0x00,
    // Four value and variation pairs of 8 bytes each, so the colours run from 0x0C up to the
    // record size of 0x2C.
    kStyleColor = 0x0C,  // per channel: value, variation
    kStyleSize = 0x2C,
    kIntervalReshape = 0x00,
    kIntervalRecolour = 0x04,
    kIntervalSize = 0x08,
    kRampIn = 0x00,
    kRampOut = 0x04,
    kRampSize = 0x08,
    kControlTime = 0x00,
    kControlSpace = 0x04,
    // Read only when the control's space is -1 and the owner has an attachment.
    kControlBone = 0x08,
    kControlPosition = 0x0C,  // per axis: value, variation
    kControlSpline = 0x24,    // tension, continuity, bias, ease in, ease out
    kControlSize = 0x38,
};

// Bits of m_Word. The head, body and tail bits must stay adjacent and in this order, because the
// code reaches them as kHeadVaries << s with s from 0 to 2.
enum : uint16_t {
    kFirstDone = 0x1,
    kHeadVaries = 0x2,
    kBodyVaries = 0x4,
    kTailVaries = 0x8,
    kWidthVaries = 0x10,
    kReshapeTimer = 0x20,
    kRecolourTimer = 0x40,
};

// Shifting a draw from 0 to 2 down by 1 centres it on zero, so a variation works both ways: a draw
// of 0.5 gives -0.5 and one of 1.5 gives +0.5.
float Wobble() { return scnRandomFraction(2.0f) - 1.0f; }

// The constructor checks the block, Begin allocates the buffers and fixes the texture coordinates,
// Update refreshes curve, colours and vertices, Update2 queues the strips, and End frees the
// buffers. Curve points and vertices are kept in the leaf's own space, which is why controls given
// in other spaces and the camera direction pass through m_Inverse.
class VqStrip : public VqModule {
public:
    // Sizes both m_Controls and the key array on the stack in BuildCurve, so the limit handed to
    // ReadList must not exceed it.
    static constexpr uint32_t kMaxControls = 64;
    static constexpr uint32_t kMaxPoints = 4096;

    // current is what the ramps use. It starts equal to base, and Colour draws it anew as base
    // plus or minus var only for a style whose varies bit is set.
    struct Style {
        float offsetVar[3];
        float current[4], base[4], var[4];
    };
    // curve is rewritten on each BuildCurve, while offset keeps its random value until the next
    // Colour; final is their sum. zone is -1 in the head ramp, 1 in the tail ramp and 0 between
    // them. style points into the module's own m_Styles.
    struct Point {
        float curve[3], offset[3], final[3];
        const Style* style;
        float halfWidth;
        float color[4];
        int32_t zone;
    };
    VqStrip(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_State |= kSecondPass;
        m_P = GetParams(kBlockSize);
        m_Node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
        // The ribbon is drawn through a primitive node's texture list only.
        if (m_P == nullptr || m_Node == nullptr || m_Node->GetTextureHolder() == nullptr) {
            SetFlag(kFailed);
            return;
        }
        const uint32_t segments = U(m_P, kSegments);
        // Ten segments have eleven points. A huge count could wrap this sum to 0, but the range
        // check below rejects it before m_N is used.
        m_N = segments + 1;
        const uint8_t* width = ReadEntry(m_Bank, U(m_P, kWidth), kWidthSize);
        const uint8_t* styles[3];
        for (int s = 0; s < 3; ++s) styles[s] = ReadEntry(m_Bank, U(m_P, kStyles + 4 * s), kStyleSize);
        m_Intervals = ReadEntry(m_Bank, U(m_P, kIntervals), kIntervalSize);
        m_Ramp = ReadEntry(m_Bank, U(m_P, kRamp), kRampSize);
        m_S = U(m_P, kStripCount);
        // A strip count of 0 has no points per strip.
        if (segments == 0 || segments >= kMaxPoints || m_S == 0 || width == nullptr || styles[0] == nullptr ||
            styles[1] == nullptr || styles[2] == nullptr || m_Intervals == nullptr || m_Ramp == nullptr ||
            !ReadList(m_Bank, U(m_P, kControls), kControlSize, m_Controls, &m_K, kMaxControls) || m_K < 2) {
            SetFlag(kFailed);
            return;
        }
        // The division drops the remainder, which Pairs then gives to the last strip.
        m_PerStrip = (m_N - 1) / m_S;
        // More strips were asked for than there are segments. With 3 points and 5 strips, m_S
        // becomes 3 with one segment per strip, and the strips get 2, 2 and 1 pairs. This also
        // keeps m_S from exceeding m_N, which bounds the allocations in Begin.
        if (m_PerStrip == 0) {
            m_PerStrip = 1;
            m_S = m_N;
        }
        for (int s = 0; s < 3; ++s) {
            Style& st = m_Styles[s];
            for (int a = 0; a < 3; ++a) st.offsetVar[a] = F(styles[s], kStyleOffsetVariation + a * 4);
            bool varies = false;
            for (int ch = 0; ch < 4; ++ch) {
                const float value = F(styles[s], kStyleColor + ch * 8);
                float var = F(styles[s], kStyleColor + 4 + ch * 8);
                // For a value from 0 to 1, the two limits keep value plus or minus variation in
                // that range. A value of 0.8 with variation 0.9 is first cut to 0.8, then to 0.2,
                // so draws fall between 0.6 and 1.0.
                if (var > value) var = value;
                if (var + value > 1.0f) var = 1.0f - value;
                st.base[ch] = value;
                st.var[ch] = var;
                st.current[ch] = value;
                varies = varies || var != 0.0f;
            }
            if (varies) m_Word |= uint16_t(kHeadVaries << s);
        }
        m_HalfWidth = F(width, kWidthHalf);
        m_HalfWidthVar = F(width, kWidthVariation);
        if (m_HalfWidthVar != 0.0f) m_Word |= kWidthVaries;
        m_Middle = U(m_P, kMiddle) != 0;
    }

    // Covers a module destroyed without End. After End the pointers are already null, so no buffer
    // is released twice.
    ~VqStrip() override { Free(); }

    void Begin(float* m, float) override {
        if (HasFlag(kFailed)) return;
        // Must come before BuildCurve below, which uses the inverse to bring control points into
        // the leaf's space.
        scnMatInverse(m_Inverse, m);
        m_Points = static_cast<Point*>(VqHeapAlloc(sizeof(Point) * m_N));
        // Neighbouring strips repeat the point they share, so there are m_N + m_S - 1 pairs of two
        // vertices. Eleven points in 3 strips need 13 pairs, or 26 vertices, and the buffer holds
        // 28.
        m_Vertices = static_cast<ScnStripVertex*>(VqHeapAlloc(sizeof(ScnStripVertex) * 2 * (m_N + m_S)));
        m_Strips = static_cast<ScnPrimStrips*>(VqHeapAlloc(sizeof(ScnPrimStrips) * m_S));
        m_Base = static_cast<float*>(VqHeapAlloc(sizeof(float) * 3 * m_K));
        if (m_Points == nullptr || m_Vertices == nullptr || m_Strips == nullptr || m_Base == nullptr) {
            // One missing buffer gives up all four, so a non-null m_Points means that the others
            // exist too.
            Free();
            SetFlag(kFailed);
            return;
        }
        m_FadeIn = float(U(m_Ramp, kRampIn));
        m_FadeOut = float(U(m_Ramp, kRampOut));
        m_VSpan = float(I(m_P, kVSpan));
        for (uint32_t i = 0; i < m_N; ++i) {
            Point& p = m_Points[i];
            std::memset(&p, 0, sizeof p);
            p.style = &m_Styles[i == 0 ? 0 : i == m_N - 1 ? 2 : 1];
            // Ramp lengths count points. With 11 points and both ramps 3, points 0 to 2 are head,
            // 3 to 6 body and 7 to 10 tail; the extra 1 gives the tail ramp the point it starts
            // from. Where the ramps overlap, the head wins.
            p.zone = float(i) < m_FadeIn ? -1 : float(i) >= float(m_N) - m_FadeOut - 1.0f ? 1 : 0;
            p.halfWidth = m_HalfWidth;
        }
        // Each strip has its own run of vertices, so a pair shared by two
        // strips carries v = span at the end of one and 0 at the start of
        // the next.
        uint32_t at = 0;
        for (uint32_t s = 0; s < m_S; ++s) {
            const uint32_t pairs = Pairs(s);
            for (uint32_t j = 0; j < pairs; ++j) {
                // Four pairs with a span of 1 get v = 0, 1/3, 2/3 and 1. A strip of a single pair
                // takes 0, as the division would otherwise be by zero. Texture coordinates are
                // written only here; BuildVertices fills in position and colour.
                const float v = pairs > 1 ? m_VSpan * float(j) / float(pairs - 1) : 0.0f;
                m_Vertices[at + j * 2] = ScnStripVertex{0, 0, 0, 0, 0.0f, v};
                m_Vertices[at + j * 2 + 1] = ScnStripVertex{0, 0, 0, 0, 1.0f, v};
            }
            m_Strips[s] = ScnPrimStrips{m_Vertices + at, int32_t(pairs * 2), 0, -1};
            at += pairs * 2;
        }
        // With an interval set, the first curve is left to Update: the timer starts at 0, so the
        // first call there draws the random positions.
        if (F(m_Intervals, kIntervalReshape) > 0.0f)
            m_Word |= kReshapeTimer;
        else
            BuildCurve(m, true);
        if (F(m_Intervals, kIntervalRecolour) > 0.0f)
            m_Word |= kRecolourTimer;
        else
            Colour();
    }

    void Update(float* m, float x) override {
        if (HasFlag(kFailed) || m_Points == nullptr) return;
        scnMatInverse(m_Inverse, m);
        if ((m_Word & kReshapeTimer) != 0) {
            // The timer is tested before it is reduced. With an interval of 10 and steps of 1, the
            // first Update draws a new shape and leaves 9, the tenth leaves 0, and the eleventh
            // draws again.
            if (m_ReshapeTimer > 0.0f) {
                BuildCurve(m, false);
            } else {
                BuildCurve(m, true);
                m_ReshapeTimer = F(m_Intervals, kIntervalReshape);
            }
            m_ReshapeTimer -= x;
        } else {
            // The random positions stay as drawn in Begin, but the curve is still rebuilt because
            // the leaf's matrix or a bone may have moved.
            BuildCurve(m, false);
        }
        if ((m_Word & kRecolourTimer) != 0) {
            if (m_RecolourTimer <= 0.0f) {
                Colour();
                m_RecolourTimer = F(m_Intervals, kIntervalRecolour);
            }
            m_RecolourTimer -= x;
        }
        // A zero step keeps the vertices of the last update. The first update builds them whatever
        // the step, since Begin left their positions at zero.
        if ((m_Word & kFirstDone) == 0 || x != 0.0f) {
            m_Word |= kFirstDone;
            BuildVertices();
        }
    }

    void End(float*, float) override { Free(); }

    void Update2(float*, float) override {
        if (HasFlag(kFailed) || m_Points == nullptr) return;
        m_Node->m_BlendMode = int32_t(U(m_P, kBlend));
        int32_t t = m_Node->GetTextureIndex();
        ScnDataHolder* list = m_Node->GetTextureHolder();
        const int32_t count = list != nullptr ? int32_t(list->GetItemCount()) : 0;
        for (uint32_t s = 0; s < m_S; ++s) {
            // Each strip draws with its own texture of the node's list.
            m_Strips[s].textureIndex = t;
            m_Node->AddCommand(SCN_PRIM_STRIP, &m_Strips[s]);
            // Wraps to the start of the list: with 3 textures and a start at 1, the strips use 1,
            // 2, 0, 1 and so on.
            t = t + 1 >= count ? 0 : t + 1;
        }
    }

    uint32_t GetStripCount() const { return m_S; }

private:
    // Each strip but the last ends on the point where the next one starts, hence the + 1. For 11
    // points in 3 strips m_PerStrip is 3, and the counts are 4, 4 and 5, covering points 0-3, 3-6
    // and 6-10.
    uint32_t Pairs(uint32_t s) const { return s + 1 < m_S ? m_PerStrip + 1 : m_N - s * m_PerStrip; }

    void Free() {
        VqHeapFree(m_Points);
        VqHeapFree(m_Vertices);
        VqHeapFree(m_Strips);
        VqHeapFree(m_Base);
        // Update and Update2 take a null m_Points to mean that no emission is running.
        m_Points = nullptr;
        m_Vertices = nullptr;
        m_Strips = nullptr;
        m_Base = nullptr;
    }

    // With redraw set, new random control positions are drawn into m_Base; otherwise the stored
    // ones are reused, so the shape holds still between redraws while still following the leaf,
    // the bones or the world.
    void BuildCurve(const float* m, bool redraw) {
        VqSplineKey keys[kMaxControls];
        for (uint32_t k = 0; k < m_K; ++k) {
            const uint8_t* c = m_Controls[k];
            float* base = m_Base + k * 3;
            if (redraw) {
                float var[3];
                for (int a = 0; a < 3; ++a) {
                    base[a] = F(c, kControlPosition + a * 8);
                    var[a] = F(c, kControlPosition + 4 + a * 8);
                }
                if (var[0] != 0.0f || var[1] != 0.0f || var[2] != 0.0f)
                    for (int a = 0; a < 3; ++a) base[a] += Wobble() * var[a];
            }
            float position[3] = {base[0], base[1], base[2]};
            // -1 places the control relative to a bone, 1 in world space, and 2 at an offset from
            // the leaf's origin along the world axes. Other values, or -1 without an attachment,
            // leave it in the leaf's space.
            const int32_t space = I(c, kControlSpace);
            if (space == -1 && m_Owner->attach != nullptr) {
                // A bone the node lacks leaves the point in the leaf's space.
                float bone[16], world[3];
                if (m_Owner->attach->GetNodeWorldMatrix(bone, m, I(c, kControlBone)) != 0) {
                    scnMatTransformPoint(world, bone, base);
                    scnMatTransformPoint(position, m_Inverse, world);
                }
            } else if (space == 1) {
                scnMatTransformPoint(position, m_Inverse, base);
            } else if (space == 2) {
                // Only the translation of m is used, so the leaf's turn and scale don't affect the
                // offset: a leaf at (10, 0, 0) and a control of (1, 0, 0) give (11, 0, 0).
                const float world[3] = {m[12] + base[0], m[13] + base[1], m[14] + base[2]};
                scnMatTransformPoint(position, m_Inverse, world);
            }
            keys[k].Set(F(c, kControlTime), position[0], position[1], position[2], F(c, kControlSpline),
                        F(c, kControlSpline + 4), F(c, kControlSpline + 8), F(c, kControlSpline + 12),
                        F(c, kControlSpline + 16));
        }
        m_Curve.SetKeys(keys, int32_t(m_K));
        // The constructor requires at least one segment, so the divisor is never zero.
        const float step = 1.0f / float(m_N - 1);
        float u = 0.0f;
        for (uint32_t i = 0; i < m_N; ++i) {
            float* p = m_Points[i].curve;
            // Repeated adding can carry u slightly past 1 by rounding, so the last sample is held
            // to the end of the curve.
            m_Curve.Evaluate(&p[0], &p[1], &p[2], u < 1.0f ? u : 1.0f);
            u += step;
        }
        if (m_Middle) m_Curve.Evaluate(&m_MiddlePoint[0], &m_MiddlePoint[1], &m_MiddlePoint[2], 0.5f);
    }

    // Draws the style colours, widths and offsets together, then walks the points with a running
    // colour that starts at the head's. It needs the zones and ramp lengths set by Begin.
    void Colour() {
        for (int s = 0; s < 3; ++s) {
            if ((m_Word & (kHeadVaries << s)) == 0) continue;
            Style& st = m_Styles[s];
            for (int ch = 0; ch < 4; ++ch) st.current[ch] = st.base[ch] + Wobble() * st.var[ch];
        }
        const float fadeIn = m_FadeIn == 0.0f ? 0.001f : m_FadeIn;
        // With a tail ramp of 0 the last point still lies in the tail zone and its step is still
        // worked out, so the divisor must not be zero.
        const float fadeOut = m_FadeOut == 0.0f ? 0.001f : m_FadeOut;
        float running[4];
        std::memcpy(running, m_Styles[0].current, sizeof running);
        for (uint32_t i = 0; i < m_N; ++i) {
            Point& p = m_Points[i];
            if ((m_Word & kWidthVaries) != 0) p.halfWidth = m_HalfWidth + Wobble() * m_HalfWidthVar;
            const float* var = p.style->offsetVar;
            if (var[0] != 0.0f || var[1] != 0.0f || var[2] != 0.0f) {
                for (int a = 0; a < 3; ++a) p.offset[a] = Wobble() * var[a];
            } else {
                p.offset[0] = p.offset[1] = p.offset[2] = 0.0f;
            }
            // The point takes the colour before the step is added. With a head ramp of 3, points
            // 0, 1 and 2 get the head colour moved 0, 1/3 and 2/3 of the way, and point 3 gets the
            // body colour. A tail ramp of 3 over points 7 to 10 starts at body and ends at the
            // full tail colour.
            std::memcpy(p.color, running, sizeof running);
            if (p.zone == 0) continue;
            for (int ch = 0; ch < 4; ++ch) {
                const float delta = p.zone < 0 ? (m_Styles[1].current[ch] - m_Styles[0].current[ch]) / fadeIn
                                               : (m_Styles[2].current[ch] - m_Styles[1].current[ch]) / fadeOut;
                float v = running[ch] + delta;
                running[ch] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
            }
        }
    }

    void BuildVertices() {
        ScnCamera* camera = SceneCamera();
        // Without a camera there is no direction to face, so the vertices keep their previous
        // contents.
        if (camera == nullptr) return;
        float eye[4], target[4], look[3], view[3];
        camera->GetEye(eye);
        camera->GetTarget(target);
        scnVecSub(look, target, eye);
        // The curve is in the leaf's space, so the camera's direction is brought there too. One
        // direction serves the whole ribbon instead of one from the eye to each point.
        scnMatTransformVector(view, m_Inverse, look);
        scnVecNormalize(view, view);
        for (uint32_t i = 0; i < m_N; ++i) {
            Point& p = m_Points[i];
            for (int a = 0; a < 3; ++a) p.final[a] = p.curve[a] + p.offset[a];
        }
        const int32_t operation = I(m_P, kOperation);
        const bool combine = (m_Output->flags & 2) != 0;
        uint32_t at = 0;
        for (uint32_t s = 0; s < m_S; ++s) {
            const uint32_t pairs = Pairs(s);
            for (uint32_t j = 0; j < pairs; ++j) {
                // The first pair of a strip has the same index as the last pair of the one before,
                // so both get the same positions and the ribbon has no gap.
                const uint32_t i = s * m_PerStrip + j;
                const Point& p = m_Points[i];
                float tangent[3], side[3];
                if (i == 0)
                    scnVecSub(tangent, m_Points[1].curve, p.final);
                else
                    scnVecSub(tangent, p.final, m_Points[i - 1].final);
                // The cross product is at right angles to both the view and the ribbon's run,
                // which turns the flat side to the camera. Scaled by the half width and applied
                // both ways below, it gives the full width.
                scnVecCross(side, view, tangent);
                scnVecNormalize(side, side);
                for (float& v : side) v *= p.halfWidth;
                float color[4];
                std::memcpy(color, p.color, sizeof color);
                if (combine) {
                    VqCombine4(color, operation, p.color, m_Node->m_Color);
                    // Needed before packing, because byte keeps only the low 8 bits: an unclamped
                    // 1.5 would become 382 and wrap to 126.
                    VqClampColor(color);
                }
                auto byte = [](float v) { return uint32_t(VqTruncate(v * 255.0f)) & 0xFFu; };
                // The first channel goes in the top byte, so (1, 0.5, 0, 1) packs to 0xFF7F00FF.
                const uint32_t packed =
                    byte(color[0]) << 24 | byte(color[1]) << 16 | byte(color[2]) << 8 | byte(color[3]);
                ScnStripVertex& a = m_Vertices[at + j * 2];
                ScnStripVertex& b = m_Vertices[at + j * 2 + 1];
                a.x = p.final[0] + side[0];
                a.y = p.final[1] + side[1];
                a.z = p.final[2] + side[2];
                b.x = p.final[0] - side[0];
                b.y = p.final[1] - side[1];
                b.z = p.final[2] - side[2];
                a.color = b.color = packed;
            }
            at += pairs * 2;
        }
    }

    const uint8_t* m_P = nullptr;
    const uint8_t* m_Intervals = nullptr;
    const uint8_t* m_Ramp = nullptr;
    const uint8_t* m_Controls[kMaxControls] = {};
    // Borrowed from the leaf's output; Free doesn't release it.
    ScnPrimitiveNode* m_Node = nullptr;
    VqSpline m_Curve;
    uint32_t m_K = 0, m_N = 0, m_S = 0, m_PerStrip = 1;
    // Three floats per control, holding the last drawn position in the control's own space, before
    // any conversion.
    float* m_Base = nullptr;
    Point* m_Points = nullptr;
    ScnStripVertex* m_Vertices = nullptr;
    ScnPrimStrips* m_Strips = nullptr;
    Style m_Styles[3] = {};
    float m_HalfWidth = 0.0f, m_HalfWidthVar = 0.0f;
    // Inverse of the latest leaf matrix. Begin and Update refresh it before anything reads it.
    float m_Inverse[16] = {};
    bool m_Middle = false;
    float m_MiddlePoint[3] = {};
    // Time left until the next redraw, counted down by Update's step. Each is used only when its
    // interval is above zero.
    float m_ReshapeTimer = 0.0f, m_RecolourTimer = 0.0f;
    float m_FadeIn = 0.0f, m_FadeOut = 0.0f, m_VSpan = 0.0f;
};

}  // namespace

VqModule* VqCreateStrip(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqStrip>("MTHU", c, o, out);
}
uint32_t VqStripTypeId() { return 600; }
