/*
 * Drives one 2D scene animation and turns its evaluated parts into textured quads. Update and
 * UpdateFrames pass a step through the start delay to the base player and switch to a queued
 * animation at the end of the current one. Draw and DrawWorld share one routine that groups
 * neighbouring parts by texture and batch key. It draws what the base player last evaluated, so
 * callers update, evaluate through ScnePlayer::Draw, and then draw.
 */
#include "game/sprite/scne_anim.h"

#include <utility>
#include <vector>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "graphics/xg_env.h"
#include "graphics/xg_prim.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_vector.h"

namespace {

// Shared by all instances, so a bad slot passed every frame prints one message, not one per call.
bool g_SlotReported = false;

bool RefuseSlot(int32_t slot) {
    if (slot >= 0 && slot <= 3) return false;
    if (!g_SlotReported) {
        g_SlotReported = true;
        KoPrintError("[CScneAnim] texture override slot %d refused: slots are 0 to 3\n", slot);
    }
    return true;
}

// Takes the byte at shift and multiplies it, dropping the fraction: 0x80 x 0.5 gives 64. Factors
// from 0 to 1 keep the result within a byte.
uint32_t Scale(uint32_t word, int shift, float factor) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>((word >> shift) & 0xFF) * factor)) & 0xFF;
}

}  // namespace

void CScneAnim::Setup(CScneTexList* texList, const ScneScene* scene, int32_t loop, float speed, int32_t priority) {
    SetTexList(texList);
    SetScene(scene);
    SetLoop(loop != 0);
    SetSpeed(speed);
    m_Priority = priority;
    Bind();
}

void CScneAnim::SetupWithTextures(CScneTexList* texList, const ScneScene* scene, XgHandle* textureSource, int32_t loop,
                                  float speed, int32_t priority) {
    // A plain Setup does not reset this, so a source given once keeps its precedence over the
    // list's image in DrawParts.
    m_TextureSource = textureSource;
    Setup(texList, scene, loop, speed, priority);
}

void CScneAnim::SetTexList(CScneTexList* texList) {
    // Kept with the game's own type because DrawParts needs GetImage from it.
    m_GameTexList = texList;
    ScnePlayer::SetTexList(texList);
}

void CScneAnim::SetScene(const ScneScene* scene) {
    m_GameScene = scene;
    ScnePlayer::SetScene(scene);
}

void CScneAnim::Advance(float step) {
    if (!m_Playing) return;
    // Only the time beyond the delay reaches the player: a delay of 0.5 and a step of 2 leave
    // -1.5, so the animation moves by 1.5 and the delay becomes 0.
    m_Delay -= step;
    if (m_Delay < 0.0f) {
        ScnePlayer::Update(-m_Delay);
        m_Delay = 0.0f;
    }
    if (m_QueuedNext >= 0 && GetFrame() >= static_cast<float>(GetLastFrame())) {
        SetAnimation(m_QueuedNext);
        SetFrame(0.0f);
        SetLoop(true);
        m_QueuedNext = -1;
    }
}

void CScneAnim::Update(float scale) { Advance(AppGetFrameDelta() * scale); }

void CScneAnim::UpdateFrames(float scale) {
    Advance(static_cast<float>(static_cast<uint32_t>(AppGetFrameTicks())) * scale);
}

int32_t CScneAnim::GetLastFrame() const {
    const ScneScene* scene = GetScene();
    // With -1 for a missing scene or animation, every "frame >= last frame" test passes from frame
    // 0 on, so waiting code sees an ended animation instead of hanging.
    if (!scene) return -1;
    const ScneAnimation* animation = scene->FindAnimation(GetAnimation());
    return animation ? animation->GetLength() : -1;
}

void CScneAnim::QueueNext(int32_t animation) {
    m_QueuedNext = animation;
    // Looping is off so that the current animation can come to its end, where Advance tests for
    // the switch; the queued one is then looped.
    SetLoop(false);
}

void CScneAnim::SkipToEnd() {
    // The queued animation has to become current first, because GetLastFrame below measures the
    // current one.
    if (m_QueuedNext >= 0) {
        SetAnimation(m_QueuedNext);
        SetFrame(0.0f);
        SetLoop(true);
        m_QueuedNext = -1;
    }
    SetFrame(static_cast<float>(GetLastFrame()));
}

void CScneAnim::SetOverlay(int32_t slot, int32_t id, XgTexture* texture, int32_t flipV, int32_t flipU) {
    if (RefuseSlot(slot)) return;
    m_Overlays[slot] = Overlay{id, texture, flipV, flipU};
}

void CScneAnim::ClearOverlay(int32_t slot) {
    if (RefuseSlot(slot)) return;
    m_Overlays[slot] = Overlay{};
}

// A higher priority gives a more negative depth: 5000 gives -1.51.
float CScneAnim::DepthOf(int32_t priority) { return -1.01f - static_cast<float>(priority) * 0.0001f; }

// Packs the draw state that flush unpacks: bit 0 additive, bit 1 low mode, bits 2 and 3 high mode.
// A word of 1 with m_Flags bit 0 clear gives 1 + 4 + 8 = 13, so blend 4 and both modes 0. With
// that flag bit set, m_DrawMode decides the blend instead of the part.
int32_t CScneAnim::MakeBatchKey(int32_t f) const {
    int32_t key = 0;
    const bool additive = (m_Flags & 1) ? m_DrawMode == 4 : (f & 0xFF) == 1;
    if (additive) key |= 1;
    if (((f >> 12) & 3) == 1) key |= 2;
    if (((f >> 18) & 3) == 0) key |= 4;
    if (((f >> 16) & 3) == 0) key |= 8;
    key |= ((f >> 8) & 3) << 4;
    return key;
}

void CScneAnim::DrawWorld(const xgMatrix* matrix) { DrawParts(matrix, false); }

void CScneAnim::Draw(const xgMatrix* matrix) { DrawParts(matrix, true); }

void CScneAnim::DrawParts(const xgMatrix* matrix, bool screen) {
    if (!m_Visible) return;
    XgEnv* env = xgCurrentEnv;
    if (!env || !env->attr) return;
    const Overlay* overlay = nullptr;
    // No break: the highest slot holding a texture wins, and its texture then replaces that of
    // every part.
    for (const Overlay& o : m_Overlays) {
        if (o.texture) overlay = &o;
    }
    const uint32_t savedFlags = env->attr->flags;
    xgMatrix savedMatrix{};
    if (screen) savedMatrix = *xgEnvGetMatrix(env);
    XgHandle* set = m_TextureSource ? m_TextureSource : (m_GameTexList ? m_GameTexList->GetImage() : nullptr);
    // The tag is checked before the cast, since the handle's type says nothing about what it
    // holds.
    XgTexture* textures = set && set->HasTag("HTEX") ? static_cast<XgTexture*>(set) : nullptr;
    // The second pass writes no depth: both passes follow the first switch.
    if (env->attr->depthWriteOff[2]) {
        xgEnvUnshareAttr(env);
        if (XgAttr* attr = xgEnvEditAttr(env)) {
            attr->depthWriteOff[2] = 0;
            attr->depthWriteOff[1] = attr->depthWriteOff[0];
        }
    }
    const float z = DepthOf(m_Priority);
    if (screen) {
        xgMatrix m{};
        // Elements 0, 5, 10 and 15 are the diagonal and 14 the z translation. The caller's matrix
        // is not set here; it is applied to each corner below.
        for (int i = 0; i < 4; ++i) m.m[i * 5] = 1.0f;
        m.m[14] = z;
        xgEnvSetMatrix(env, &m);
        xgEnvSetAttrFlags(env, 0xFFFFFFFFu, 0x800);
    }
    auto restore = [&]() {
        if (env->attr) env->attr->flags = savedFlags;
    };
    // This exit comes before xgPrimBegin, so it has to put flags and matrix back itself.
    if (GetPartCount() == 0) {
        restore();
        if (screen) xgEnvSetMatrix(env, &savedMatrix);
        return;
    }
    int32_t batchTexture = GetPartState(0) ? GetPartState(0)->textureIndex : -1;
    int32_t batchKey = GetPartState(0) ? MakeBatchKey(GetPartState(0)->drawAttributes) : 0;
    xgPrimBegin();
    xgPrimSetType(screen ? 3 : 1, 1);
    std::vector<XgPrimInputVertex> vertices;
    vertices.reserve(static_cast<size_t>(GetPartCount()) * 4);
    auto flush = [&]() {
        if (overlay)
            xgPrimSetTextureFromList(overlay->texture, 0);
        else if (textures)
            xgPrimSetTextureFromList(textures, batchTexture);
        xgPrimSetBlend((batchKey & 1) ? 4 : 3);
        xgPrimSetModeLow((batchKey & 2) ? 1 : 0);
        xgPrimSetModeHigh(((batchKey & 8) ? 0 : 1) + ((batchKey & 4) ? 0 : 2));
        xgPrimAddVertices(vertices.data(), static_cast<int32_t>(vertices.size()), 4, nullptr);
        vertices.clear();
    };
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        const ScneQuad* q = GetPartState(i);
        if (!q || !q->evaluated || !q->visible || q->textureIndex < 0) continue;
        const int32_t key = MakeBatchKey(q->drawAttributes);
        // Must run before the two assignments below: flush reads batchTexture and batchKey by
        // reference and would draw the gathered quads with the next part's state. Only neighbours
        // are merged, so parts keep their drawing order.
        if ((q->textureIndex != batchTexture || key != batchKey) && !vertices.empty() && batchTexture >= 0) flush();
        batchTexture = q->textureIndex;
        batchKey = key;
        // The instance's flip inverts what the part or overlay asks for, so a flipped part on a
        // flipped instance comes out unflipped.
        const bool flipU = (((q->drawAttributes >> 10) & 1) || (overlay && overlay->flipU)) != (m_FlipU != 0);
        const bool flipV = (((q->drawAttributes >> 11) & 1) || (overlay && overlay->flipV)) != (m_FlipV != 0);
        float left = q->uv[0], top = q->uv[1], right = q->uv[2], bottom = q->uv[3];
        if (flipU) std::swap(left, right);
        if (flipV) std::swap(top, bottom);
        const float us[4] = {left, right, left, right};
        const float vs[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; ++k) {
            float x = q->corners[k][0];
            float y = q->corners[k][1];
            float vz = z;
            if (!screen) {
                // World parts shrink to a tenth with y turned up, and each lies 0.005 further in z
                // than the part before, so part 3 is at 0.015 and overlapping parts stay apart.
                x *= 0.1f;
                y *= -0.1f;
                vz = static_cast<float>(i) * 0.005f;
            }
            // Mirrored before the matrix, hence about the scene's own origin and not the placed
            // position.
            if (m_MirrorX) x = -x;
            if (m_MirrorY) y = -y;
            if (matrix) {
                const float* m = matrix->m;
                // On screen the matrix moves only x and y, and vz keeps the priority's depth. The
                // results go through tx and ty because each row needs the old x and y.
                const float w = screen ? 0.0f : vz;
                const float tx = m[0] * x + m[4] * y + m[8] * w + m[12];
                const float ty = m[1] * x + m[5] * y + m[9] * w + m[13];
                if (!screen) vz = m[2] * x + m[6] * y + m[10] * w + m[14];
                x = tx;
                y = ty;
            }
            const uint32_t c = q->vertexColors[k];
            // The part's word has red in its low byte while the vertex wants it in bits 16 to 23,
            // so red and blue change places: with a white instance colour 0xFF102030 becomes
            // 0xFF302010.
            const uint32_t argb = Scale(c, 24, m_Color[3]) << 24 | Scale(c, 0, m_Color[0]) << 16 |
                                  Scale(c, 8, m_Color[1]) << 8 | Scale(c, 16, m_Color[2]);
            vertices.push_back(XgPrimInputVertex{x, y, vz, us[k], vs[k], argb});
        }
    }
    if (!vertices.empty() && (batchTexture >= 0 || overlay)) {
        restore();
        flush();
    }
    if (screen) {
        restore();
        xgEnvSetMatrix(env, &savedMatrix);
    }
    // Keeps an additive last batch from leaving blend 4 set.
    xgPrimSetBlend(3);
    xgPrimEnd();
    restore();
}
