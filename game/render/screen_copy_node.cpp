/*
 * Copies part of the frame buffer into a texture while the draw list runs, driven by an effect
 * module that owns the node doing it. The module reads its parameter block once at Begin; each
 * Update2 then gives the node the leaf's current matrix and priority and queues it again. The
 * depth queries do more than measure: they also set the node's pass and colour from its depth
 * mode. Draw binds the target texture, works out a rectangle by mode and hands it to Copy, which
 * clips it before GL reads any pixels.
 */
#include "game/render/screen_copy_node.h"

#include <cmath>
#include <cstring>

#include "effect/vq_param_list.h"
#include "game/app_screen.h"
#include "graphics/xg_draw_list.h"
#include "graphics/xg_gl.h"
#include "graphics/xgld_view.h"
#include "graphics/scn_scene.h"
#include "scene/scn_system.h"
#include "graphics/scn_util.h"

ScnScreenCopyNode::ScnScreenCopyNode() {
    SetTag("SCPY");
    m_PassMode = 8;
}

// Besides returning the adjusted distance, this sets m_PassMode and m_Color, so a new depth mode
// takes effect only at the next depth query. Mode 2 turns a distance of 5 into 4.99 with pass 4
// and a fourth colour value of 1; mode 0 gives 5.01, pass 8 and 0.99.
float ScnScreenCopyNode::ByDepthMode(float d) {
    const float translucent[4] = {1.0f, 1.0f, 1.0f, 0.99f}, opaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float value;
    bool toOpaque;
    switch (m_DepthMode) {
        case 0:
            value = d + 0.01f, toOpaque = false;
            break;
        case 1:
            value = d - 0.01f, toOpaque = false;
            break;
        case 4:
            value = 0.01f, toOpaque = false;
            break;
        case 6:
            value = d + m_DepthOffset, toOpaque = false;
            break;
        case 2:
            value = d - 0.01f, toOpaque = true;
            break;
        case 3:
            value = d + 0.01f, toOpaque = true;
            break;
        case 5:
            value = 999999.0f, toOpaque = true;
            break;
        case 7:
            value = d + m_DepthOffset, toOpaque = true;
            break;
        // An unknown mode leaves pass and colour as they were, so a fresh node stays in pass 8.
        default:
            return d;
    }
    std::memcpy(m_Color, toOpaque ? opaque : translucent, sizeof m_Color);
    m_PassMode = toOpaque ? 4 : 8;
    return value;
}

float ScnScreenCopyNode::GetCameraDistance(const ScnCamera* camera) {
    if (camera == nullptr) return 0.0f;
    return ByDepthMode(scnVecDistance(&m_Local[12], camera->m_Eye));
}

float ScnScreenCopyNode::GetViewDepth(const ScnCamera* camera) {
    if (camera == nullptr) return 0.0f;
    const float* v = const_cast<ScnCamera*>(camera)->GetViewMatrix();
    const float* p = &m_Local[12];
    // Only the third row of the column-major view matrix is needed. The camera looks down negative
    // z, so -z is the distance in front of it, and a node behind it counts as 0 before the depth
    // mode's offset.
    const float z = v[2] * p[0] + v[6] * p[1] + v[10] * p[2] + v[14];
    return ByDepthMode(-z > 0.0f ? -z : 0.0f);
}

// The casts drop the fractions first. At a width of 1280, x = -10 with w = 50 becomes 0 and 40, x
// = 1270 becomes 1270 and 10, and x = 1300 leaves -20 and fails. out is written only on success,
// and a side of zero still succeeds, which is why Copy tests for it.
bool ScnScreenCopyNode::Clip(float x, float y, float w, float h, int32_t width, int32_t height, int32_t* out) {
    int32_t r[4] = {int32_t(x), int32_t(y), int32_t(w), int32_t(h)};
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t limit = axis == 0 ? width : height;
        if (r[axis] < 0) {
            r[axis + 2] += r[axis];
            r[axis] = 0;
        }
        if (r[axis] + r[axis + 2] > limit) r[axis + 2] = limit - r[axis];
        if (r[axis + 2] < 0) return false;
    }
    std::memcpy(out, r, sizeof r);
    return true;
}

void ScnScreenCopyNode::Copy(float x, float y, float w, float h) {
    int32_t r[4];
    if (!Clip(x, y, w, h, m_Width, m_Height, r) || r[2] == 0 || r[3] == 0) return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The rectangle is relative to the viewport, so the viewport's origin is added to the read
    // position but not to the position in the texture.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, r[0], r[1], viewport[0] + r[0], viewport[1] + r[1], r[2], r[3]);
}

void ScnScreenCopyNode::Draw(int32_t) {
    auto* entry = static_cast<const XggldTexEntry*>(scnIdTableFind(m_TextureId, nullptr));
    if (entry == nullptr) return;
    glBindTexture(GL_TEXTURE_2D, entry->name);
    if (m_Mode == 0) {
        if (m_Width >= 0 && m_Height >= 0) Copy(0.0f, 0.0f, float(m_Width), float(m_Height));
        return;
    }
    ScnScene* scene = scnSceneGetCurrent();
    if (scene == nullptr || scene->m_Camera == nullptr) return;
    float clip[16];
    scnMatMultiply(clip, scene->m_Projection, scene->m_Camera->GetViewMatrix());
    scnMatMultiply(clip, clip, m_Local);
    const float hw = float(scene->m_ViewportWidth) / 2, hh = float(scene->m_ViewportHeight) / 2;
    auto project = [&](float px, float py, float pz, float* sx, float* sy) {
        const float v[4] = {px, py, pz, 1.0f};
        float c[4];
        for (int i = 0; i < 4; ++i) c[i] = clip[i] * v[0] + clip[4 + i] * v[1] + clip[8 + i] * v[2] + clip[12 + i];
        // With w at 0 there is nothing to divide by: the outputs keep the caller's values, and the
        // result 1 counts as a positive depth.
        if (c[3] == 0.0f) return 1.0f;
        *sx = hw + c[0] / c[3] * hw;
        *sy = hh + c[1] / c[3] * hh;
        return c[2] / c[3];
    };
    float cx = 0.0f, cy = 0.0f;
    const float depth = project(0.0f, 0.0f, 0.0f, &cx, &cy);
    if (m_Mode == 2) {
        if (depth >= 0.0f) return;
        Copy(cx - m_Size / 2, cy - m_Size / 2, m_Size, m_Size);
        return;
    }
    if (m_Mode != 1) return;
    bool allBehind = depth >= 0.0f, someAbove = false;
    float ex = 0.0f, ey = 0.0f;
    // The bits of k choose a corner's signs, so k = 5 is (1, -1, 1). ex and ey end as the largest
    // distance of a corner from the projected centre on each axis.
    for (int k = 0; k < 8; ++k) {
        float sx = cx, sy = cy;
        const float d = project((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f, &sx, &sy);
        if (d < 0.0f) allBehind = false;
        if (d > 0.0f) someAbove = true;
        ex = std::fmax(ex, std::fabs(sx - cx));
        ey = std::fmax(ey, std::fabs(sy - cy));
    }
    if (allBehind) return;
    // One corner at a positive depth replaces the measured extents with huge ones, and Clip cuts
    // the result to the buffer. With m_Size 1, cx = 640 and a width of 1280, x = -499360 and w =
    // 1000000 become 0 and 1280.
    if (someAbove) ex = ey = 1000000.0f;
    // ex reaches from the centre to the farthest corner, so m_Size 2 covers the whole cube: ex =
    // 100 gives 200 pixels starting at cx - 100.
    Copy(cx - ex * m_Size / 2, cy - ey * m_Size / 2, ex * m_Size, ey * m_Size);
}

// ---------------------------------------------------------------------------
// 810004 "TRSR"

namespace {

// Offsets in the screen copy module's block.
enum : uint32_t {
    kCopyTextureId = 0x00,
    kCopyMode = 0x04,
    kCopySize = 0x08,
    kCopyDepthMode = 0x0C,
    kCopyDepthOffset = 0x10,
    // This is the length the constructor asks for, the last offset plus four bytes, so it must
    // grow with any field added.
    kCopyBlockSize = 0x14,
};

}  // namespace

VqModule* VqCreateScreenCopy(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return new VqScreenCopy(c, o, out);
}
uint32_t VqScreenCopyTypeId() { return 810004; }

VqScreenCopy::VqScreenCopy(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
    WriteTag("TRSR");
    m_State |= kSecondPass;
    m_P = GetParams(kCopyBlockSize);
    // The error flag makes Begin and Update2 return early, so a null m_P is not read and no node
    // is made.
    if (m_P == nullptr) {
        scnPrintWarning("[Vqk][Err]TRSR: parameter block shorter than %u bytes\n", kCopyBlockSize);
        SetFlag(VQ_FLAG_ERROR);
    }
}

VqScreenCopy::~VqScreenCopy() { delete m_Node; }

void VqScreenCopy::Begin(float*, float) {
    // A repeated Begin keeps the first node, with the parameters and buffer size it was given
    // then.
    if (HasFlag(VQ_FLAG_ERROR) || m_Node != nullptr) return;
    m_Node = new ScnScreenCopyNode();
    if (m_Node == nullptr) {
        SetFlag(VQ_FLAG_ERROR);
        return;
    }
    m_Node->m_TextureId = vqparam::I(m_P, kCopyTextureId);
    m_Node->m_Mode = vqparam::I(m_P, kCopyMode);
    m_Node->m_Size = vqparam::F(m_P, kCopySize);
    m_Node->m_DepthMode = vqparam::I(m_P, kCopyDepthMode);
    m_Node->m_DepthOffset = vqparam::F(m_P, kCopyDepthOffset);
    uint32_t width = 0, height = 0;
    AppGetBufferSize(&width, &height);
    m_Node->m_Width = int32_t(width);
    m_Node->m_Height = int32_t(height);
}

void VqScreenCopy::Update2(float*, float) {
    if (HasFlag(VQ_FLAG_ERROR) || m_Node == nullptr || m_Output->node == nullptr) return;
    std::memcpy(m_Node->m_Local, m_Output->node->m_Local, sizeof m_Node->m_Local);
    m_Node->m_Priority = m_Output->node->m_Priority;
    ScnNodeFactory* factory = scnNodeFactoryGetCurrent();
    if (factory != nullptr && factory->GetDrawList() != nullptr) xgDrawListAdd(factory->GetDrawList(), m_Node);
}
