/*
 * Turns a light's world position into screen quads queued on the leaf's primitive node. The
 * constructor locates the parameter block and element list, Begin allocates and seeds the
 * per-element state once, Update records the light's matrix, and Update2 projects it, rebuilds the
 * quads and then moves the elements. Update has to run before Update2, which reads the stored
 * position and axes. A bad block, list or allocation sets kFailed, which Begin, Update and Update2
 * test first. Vertices and commands sit in members or owned arrays, so their addresses outlast the
 * call that queues them.
 */
#include "effect/vq_modules_flare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effect/vq_object.h"
#include "effect/vq_util.h"
#include "scene/scn_holder.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

using vqparam::F;
using vqparam::I;

namespace {

// An alpha level computed wide (levels from bad data reach the 32-bit
// limits), back into 32 bits.
int32_t Wide(int64_t level) { return int32_t(std::clamp<int64_t>(level, INT32_MIN, INT32_MAX)); }

constexpr uint16_t kFailed = VQ_FLAG_ERROR;
constexpr uint16_t kApplying = 0x8;

// Offsets in the lens flare's block.
enum : uint32_t {
    kGlowDistance = 0x00,
    kGlowStrength = 0x04,
    kEyeCurve = 0x0C,  // four floats: the size factor by eye distance
    kAngleRange = 0x1C,
    kOperation = 0x20,
    kElements = 0x24,
    kBlockSize = 0x28,
};

// Offsets in an element record.
enum : uint32_t {
    kElementCell = 0x00,
    kElementPosition = 0x04,
    kElementSpeed = 0x08,
    kElementStart = 0x0C,
    kElementSizeCurve = 0x10,  // four floats
    kElementFar = 0x20,        // distance, alpha
    kElementMiddle = 0x28,
    kElementNear = 0x30,
    kElementColors = 0x38,  // per channel: minimum, maximum
    // Three colour channels of 8 bytes each, starting at 0x38, end at 0x50.
    kElementSize = 0x50,
};

ScnScene* CurrentScene() {
    ScnScene* scene = scnSceneGetCurrent();
    return scene != nullptr ? scene : scnGetDefaultScene();
}

}  // namespace

VqModule* VqCreateLensFlare(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqLensFlare(c, o, out);
}
uint32_t VqLensFlareTypeId() { return 613; }

VqLensFlare::VqLensFlare(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("MLFL");
    m_State |= kSecondPass;
    scnMatIdentity(m_Matrix);
    m_P = GetParams(kBlockSize);
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]MLFL: parameter block shorter than %u bytes\n", kBlockSize);
        SetFlag(kFailed);
        return;
    }
    m_Elements = vqparam::List(m_Bank, m_P + kElements, kElementSize, 256);
    if (!m_Elements.Ok()) {
        scnPrintWarning("[Vqk][Err]MLFL: element list outside the effect data\n");
        SetFlag(kFailed);
    }
}

// m_Draws comes from new[] and the other two arrays from VqHeapAlloc, so each needs its own kind
// of release.
VqLensFlare::~VqLensFlare() {
    delete[] m_Draws;
    VqHeapFree(m_Colors);
    VqHeapFree(m_Positions);
}

// The points may come in either order, as they are sorted by u first. Between them the size is
// linear: (10, 3) and (0, 1) at x = 5 are swapped and give 1 + 2 * 5 / 10 = 2.
float VqLensFlare::Curve(float u1, float s1, float u2, float s2, float x) {
    if (u2 < u1) {
        std::swap(u1, u2);
        std::swap(s1, s2);
    }
    // Equal u values would divide by zero below, so they take the first size.
    if (x <= u1 || u2 == u1) return s1;
    if (x >= u2) return s2;
    return s1 + (s2 - s1) * (x - u1) / (u2 - u1);
}

// Sets up once: a later Begin finds m_Draws set and keeps the drawn colours and the moved
// positions.
void VqLensFlare::Begin(float*, float) {
    if (HasFlag(kFailed) || m_Draws != nullptr) return;
    m_Count = m_Elements.Count();
    if (m_Count == 0) return;
    m_Draws = new (std::nothrow) Draw[m_Count]();
    m_Colors = static_cast<float*>(VqHeapAlloc(sizeof(float) * 4 * m_Count));
    m_Positions = static_cast<float*>(VqHeapAlloc(sizeof(float) * m_Count));
    // Whatever was allocated stays in the members for the destructor, and kFailed keeps Update2
    // away from the incomplete set.
    if (m_Draws == nullptr || m_Colors == nullptr || m_Positions == nullptr) {
        SetFlag(kFailed);
        return;
    }
    for (uint32_t i = 0; i < m_Count; ++i) {
        const uint8_t* e = m_Elements.At(i);
        m_Positions[i] = F(e, kElementPosition);
        for (int k = 0; k < 3; ++k)
            m_Colors[4 * i + k] = F(e, kElementColors + 8 * k) +
                                  scnRandomFraction(F(e, kElementColors + 4 + 8 * k) - F(e, kElementColors + 8 * k));
        m_Colors[4 * i + 3] = 1.0f;
    }
    // The vertices are built in screen units, so the node's matrix must stay out of them.
    if (m_Output->node != nullptr) m_Output->node->m_DrawFlags |= SCN_PRIM_NO_NODE_MATRIX;
    SetFlag(kApplying);
}

// Elements 12 to 14 are the light's position; the whole matrix is kept for its z axis. A null
// matrix leaves the last values in place.
void VqLensFlare::Update(float* matrix, float) {
    if (HasFlag(kFailed) || matrix == nullptr) return;
    std::memcpy(m_Light, matrix + 12, sizeof m_Light);
    std::memcpy(m_Matrix, matrix, sizeof m_Matrix);
}

void VqLensFlare::AfterEnd(float*, float) {
    if (!HoldsAfterEnd()) ClearFlag(kApplying);
}

void VqLensFlare::Update2(float*, float step) {
    if (HasFlag(kFailed) || m_Count == 0 || m_Draws == nullptr) return;
    auto* node = dynamic_cast<ScnPrimitiveNode*>(m_Output->node);
    ScnScene* scene = CurrentScene();
    if (node == nullptr || scene == nullptr || scene->m_Camera == nullptr) return;
    float lx = 0.0f, ly = 0.0f;
    // A light the projection cannot place (no current scene, or on the
    // eye's plane) shows nothing this frame.
    if (!scnProjectToScreen(nullptr, m_Light, &lx, &ly) || !std::isfinite(lx) || !std::isfinite(ly)) return;
    // Half the viewport serves as the screen centre, and its width also as the unit of the
    // distances below.
    const float hw = float(scene->m_ViewportWidth) / 2, hh = float(scene->m_ViewportHeight) / 2;
    float eye[4];
    scene->m_Camera->GetEye(eye);
    const int32_t a0 = VqTruncate(node->m_Color[3] * 255.0f);
    const float eyeDistance = scnVecDistance(eye, m_Light);
    const float eyeFactor =
        Curve(F(m_P, kEyeCurve), F(m_P, kEyeCurve + 4), F(m_P, kEyeCurve + 8), F(m_P, kEyeCurve + 12), eyeDistance);
    const int32_t angleRange = I(m_P, kAngleRange);
    const int32_t op = I(m_P, kOperation);
    const float c = std::sqrt((hw - lx) * (hw - lx) + (hh - ly) * (hh - ly));
    auto* textures = dynamic_cast<ScnTextureHolder*>(node->GetTextureHolder());
    // Stays 1 when no angle range is set. Each element computes the same value, and the glow
    // reuses it after the loop.
    float angleFactor = 1.0f;
    int32_t lastCell = 0;
    for (uint32_t i = 0; i < m_Count; ++i) {
        const uint8_t* e = m_Elements.At(i);
        const float t = m_Positions[i];
        // t = 0 lies on the light, 1 on the centre and 2 opposite the light: with hw 320 and lx
        // 100, t = 2 gives 640 - 100 = 540, 220 pixels beyond the centre.
        const float x = hw * t + lx * (1.0f - t), y = hh * t + ly * (1.0f - t);
        const float u = hw != 0.0f ? std::sqrt((x - lx) * (x - lx) + (y - ly) * (y - ly)) / hw : 0.0f;
        const float size = Curve(F(e, kElementSizeCurve), F(e, kElementSizeCurve + 4), F(e, kElementSizeCurve + 8),
                                 F(e, kElementSizeCurve + 12), u) *
                           eyeFactor;
        const int32_t cell = I(e, kElementCell);
        lastCell = cell;
        // Without a texture holder the size is 0 and the quad collapses to a point.
        const float w = (textures != nullptr ? float(textures->GetWidth(cell)) : 0.0f) * size;
        const float h = (textures != nullptr ? float(textures->GetHeight(cell)) : 0.0f) * size;
        const float farD = F(e, kElementFar), midD = F(e, kElementMiddle), nearD = F(e, kElementNear);
        const int32_t farA = VqTruncate(F(e, kElementFar + 4) * float(a0));
        const int32_t midA = VqTruncate(F(e, kElementMiddle + 4) * float(a0));
        const int32_t nearA = VqTruncate(F(e, kElementNear + 4) * float(a0));
        // Up to the near distance the near alpha holds, then it blends to the middle one. With
        // near 200 at 0.25 and middle 100 at 0.75, u = 0.5 gives 100 + 100 * 0.25 / 0.5 = 150. The
        // difference is taken in 64 bits because two extreme levels would overflow 32.
        int32_t alpha;
        if (u < nearD)
            alpha = nearA;
        else if (u < midD)
            alpha = midD != nearD ? Wide(int64_t(midA) + VqTruncate(float(int64_t(nearA) - midA) * (midD - u) /
                                                                      (midD - nearD)))
                                  : midA;
        else if (u < farD)
            alpha = farD != midD ? VqTruncate(float(midA) * (farD - u) / (farD - midD)) : farA;
        else
            alpha = farA;
        // The factor is 1 when the light's z axis lies along the line to the eye, either way
        // round, and falls as it turns aside. With a range of 45 and a cosine of 0.75 it is -0.25
        // * 90 / 45 + 1 = 0.5.
        if (angleRange > 0) {
            float d[3], dn[3], z[3], zn[3];
            scnVecSub(d, eye, m_Light);
            vqparam::Normalize3(dn, d);
            const float axis[3] = {0.0f, 0.0f, 1.0f};
            scnMatTransformVector(z, m_Matrix, axis);
            vqparam::Normalize3(zn, z);
            angleFactor = (std::fabs(scnVecDot(dn, zn)) - 1.0f) * 90.0f / float(angleRange) + 1.0f;
            if (angleFactor < 0.0f) angleFactor = 0.0f;
            alpha = VqTruncate(float(alpha) * angleFactor);
        }
        // Alpha is packed below without a mask, so a larger value would spill into the blue byte.
        alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
        float rgb[4];
        // Work on a copy, or the node's colour would be combined into the stored one again every
        // frame.
        std::memcpy(rgb, m_Colors + 4 * i, sizeof rgb);
        if ((m_Output->flags & 0x2) != 0) {
            VqCombine4(rgb, op, rgb, node->m_Color);
            for (float& v : rgb) v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        }
        auto byte = [](float v) { return static_cast<uint32_t>(VqTruncate(v * 255.0f)) & 0xFFu; };
        const uint32_t color = byte(rgb[0]) << 24 | byte(rgb[1]) << 16 | byte(rgb[2]) << 8 | uint32_t(alpha);
        Draw& d = m_Draws[i];
        // Strip order: top left, bottom left, top right, bottom right, centred on (x, y).
        d.vertices[0] = ScnStripVertex{x - w / 2, y - h / 2, 0.0f, color, 0.0f, 0.0f};
        d.vertices[1] = ScnStripVertex{x - w / 2, y + h / 2, 0.0f, color, 0.0f, 1.0f};
        d.vertices[2] = ScnStripVertex{x + w / 2, y - h / 2, 0.0f, color, 1.0f, 0.0f};
        d.vertices[3] = ScnStripVertex{x + w / 2, y + h / 2, 0.0f, color, 1.0f, 1.0f};
        d.command = ScnPrimScreen{d.vertices, 4, cell, 0};
        node->SetTextureIndex(cell);
        node->m_BlendMode = 4;
        node->AddCommand(SCN_PRIM_SCREEN, &d.command);
        // The move comes after the quad is built, so it shows from the next frame. A negative
        // start keeps the element still.
        const float start = F(e, kElementStart);
        if (start >= 0.0f && start <= m_FlareTime) m_Positions[i] += F(e, kElementSpeed) * step;
    }
    // Frames that returned early above neither move the elements nor advance this clock.
    m_FlareTime += step;
    const float glowDistance = F(m_P, kGlowDistance), strength = F(m_P, kGlowStrength);
    int32_t glow = 0;
    // Full strength is reached with the light on the centre, and nothing is left at glowDistance
    // half-widths from it. With glowDistance 1, hw 320, c 80 and strength 0.5 the level is 0.75 *
    // 0.5 * 255, truncated to 95, before the angle factor.
    if (glowDistance != 0.0f && hw != 0.0f) {
        glow = VqTruncate(float(VqTruncate((1.0f - c / (glowDistance * hw)) * strength * 255.0f)) * angleFactor);
        const int32_t top = VqTruncate(strength * 255.0f);
        glow = glow > top ? top : (glow < 0 ? 0 : glow);
    }
    (void)lastCell;
    const uint32_t white = 0xFFFFFF00u | (uint32_t(glow) & 0xFFu);
    m_Glow[0] = ScnStripVertex{0.0f, 0.0f, 0.0f, white, 0.0f, 0.0f};
    m_Glow[1] = ScnStripVertex{0.0f, 2 * hh, 0.0f, white, 0.0f, 1.0f};
    m_Glow[2] = ScnStripVertex{2 * hw, 0.0f, 0.0f, white, 1.0f, 0.0f};
    m_Glow[3] = ScnStripVertex{2 * hw, 2 * hh, 0.0f, white, 1.0f, 1.0f};
    m_GlowCommand = ScnPrimItems{m_Glow, 4};
    node->AddCommand(SCN_PRIM_SCREEN_UNTEXTURED, &m_GlowCommand);
}
