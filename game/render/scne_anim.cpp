/*
 * Plays a 2D scene's animation and turns its parts into textured quads for the sprite queue. Setup
 * stores the texture list, scene and play settings and ends with Bind. Update and UpdateFrames
 * feed time to Advance, which waits out a delay, moves the base player on and switches to a queued
 * animation. Draw reads the part states the player evaluated, joins neighbouring parts of equal
 * texture and key into batches, and queues them on the current env.
 */
#include "game/render/scne_anim.h"

#include <utility>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/render/sprite_draw.h"
#include "graphics/xg_env.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "graphics/xg_vector.h"

namespace {

// Shared by all objects, so each message is printed once per run and not once per frame.
bool g_WorldReported = false;
bool g_SlotReported = false;

// True means refused, and the caller must return without touching m_Overlays.
bool RefuseSlot(int32_t slot) {
    if (slot >= 0 && slot <= 3) return false;
    if (!g_SlotReported) {
        g_SlotReported = true;
        KoPrintError("[CScneAnim] texture override slot %d refused: slots are 0 to 3\n", slot);
    }
    return true;
}

// The GL name of texture i of a texture set (an "HTEX" handle).
uint32_t GLNameOf(XgHandle* set, int32_t i) {
    // The tag is tested before the cast, since it alone tells that the handle is a texture set.
    // Every missing piece gives name 0.
    if (!set || !set->HasTag("HTEX")) return 0;
    XgTexture* texture = static_cast<XgTexture*>(set);
    if (i < 0 || i >= texture->count || !texture->units || !texture->units[i]) return 0;
    const XgTextureNameRecord* name = xgTextureGetGLNamePtr(texture->units[i]);
    return name ? name->words[0] : 0;
}

// Cuts the product to a whole number and masks it without clamping: 200 at factor 0.5 gives 100,
// but at 1.5 it gives 300 and then 44.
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

// The source takes precedence over the texture list's image in Draw. Plain Setup does not reset
// it, so it outlasts a later Setup call.
void CScneAnim::SetupWithTextures(CScneTexList* texList, const ScneScene* scene, XgHandle* textureSource, int32_t loop,
                                  float speed, int32_t priority) {
    m_TextureSource = textureSource;
    Setup(texList, scene, loop, speed, priority);
}

void CScneAnim::SetTexList(CScneTexList* texList) {
    m_GameTexList = texList;
    ScnePlayer::SetTexList(texList);
}

void CScneAnim::SetScene(const ScneScene* scene) {
    m_GameScene = scene;
    ScnePlayer::SetScene(scene);
}

// Only the time beyond the delay reaches the player: a delay of 0.5 and a step of 2 leave -1.5, so
// the player moves 1.5 and the delay becomes 0. Later steps then pass in full.
void CScneAnim::Advance(float step) {
    if (!m_Playing) return;
    m_Delay -= step;
    if (m_Delay < 0.0f) {
        ScnePlayer::Update(-m_Delay);
        m_Delay = 0.0f;
    }
    // Without a scene or animation GetLastFrame gives -1, which frame 0 already passes, so the
    // queued animation starts at once.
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
    if (!scene) return -1;
    const ScneAnimation* animation = scene->FindAnimation(GetAnimation());
    return animation ? animation->GetLength() : -1;
}

// Looping is turned off so that the running animation can reach its last frame, which is what
// Advance waits for.
void CScneAnim::QueueNext(int32_t animation) {
    m_QueuedNext = animation;
    SetLoop(false);
}

// A queued animation is started first, so the jump goes to its end and not to the end of the one
// now playing.
void CScneAnim::SkipToEnd() {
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

// A higher priority gives a lower z: 0 gives -1.01 and 100 gives -1.02.
float CScneAnim::DepthOf(int32_t priority) { return -1.01f - static_cast<float>(priority) * 0.0001f; }

// Packs the draw state that splits batches: 1 additive, 2 linear, 4 and 8 no wrapping on one axis
// each, and two attribute bits at 4 and 5. With bit 0 of m_Flags set, m_DrawMode decides on
// additive in place of the part. Without it, attributes 0x1001 give 1 + 2 + 4 + 8 = 15.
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

void CScneAnim::DrawWorld(const xgMatrix*) {
    if (!m_Visible) return;
    if (!g_WorldReported) {
        g_WorldReported = true;
        KoPrintWarning("[CScneAnim] 2D scenes placed in the world are not drawn yet\n");
    }
}

void CScneAnim::Draw(const xgMatrix* matrix) {
    if (!m_Visible || GetPartCount() == 0) return;
    XgEnv* env = xgCurrentEnv;
    if (!env) return;
    const Overlay* overlay = nullptr;
    // No break: the highest slot with a texture wins, and its texture then replaces that of every
    // part.
    for (const Overlay& o : m_Overlays) {
        if (o.texture) overlay = &o;
    }
    XgHandle* set = m_TextureSource ? m_TextureSource : (m_GameTexList ? m_GameTexList->GetImage() : nullptr);
    const float z = DepthOf(m_Priority);
    SpriteBatch batch;
    int32_t batchTexture = -1;
    int32_t batchKey = -1;
    auto flush = [&]() {
        if (batch.vertices.empty() || batchTexture < 0) {
            batch.vertices.clear();
            return;
        }
        batch.texture = overlay ? GLNameOf(overlay->texture, 0) : GLNameOf(set, batchTexture);
        batch.additive = (batchKey & 1) != 0;
        batch.linear = (batchKey & 2) != 0;
        batch.wrap = ((batchKey & 8) ? 0 : 1) + ((batchKey & 4) ? 0 : 2);
        SpriteQueueBatch(env, std::move(batch));
        // The batch was moved from, so a fresh one is assigned before more vertices go in.
        batch = SpriteBatch{};
    };
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        const ScneQuad* q = GetPartState(i);
        if (!q || !q->evaluated || !q->visible || q->textureIndex < 0) continue;
        const int32_t key = MakeBatchKey(q->drawAttributes);
        // Only neighbours are joined. Parts are not sorted by texture, which keeps their order
        // where they overlap.
        if ((q->textureIndex != batchTexture || key != batchKey) && !batch.vertices.empty()) flush();
        batchTexture = q->textureIndex;
        batchKey = key;
        // The part's flip or the overlay's is compared with the object's own, so two flips cancel
        // out.
        const bool flipU = (((q->drawAttributes >> 10) & 1) || (overlay && overlay->flipU)) != (m_FlipU != 0);
        const bool flipV = (((q->drawAttributes >> 11) & 1) || (overlay && overlay->flipV)) != (m_FlipV != 0);
        float left = q->uv[0], top = q->uv[1], right = q->uv[2], bottom = q->uv[3];
        if (flipU) std::swap(left, right);
        if (flipV) std::swap(top, bottom);
        // Corners run top left, top right, bottom left, bottom right, matching the texture
        // coordinates.
        const float us[4] = {left, right, left, right};
        const float vs[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; ++k) {
            float x = q->corners[k][0];
            float y = q->corners[k][1];
            // Mirroring comes before the matrix, so it turns about the scene's own origin and not
            // the screen's.
            if (m_MirrorX) x = -x;
            if (m_MirrorY) y = -y;
            if (matrix) {
                const float* m = matrix->m;
                const float tx = m[0] * x + m[4] * y + m[12];
                const float ty = m[1] * x + m[5] * y + m[13];
                x = tx;
                y = ty;
            }
            const uint32_t c = q->vertexColors[k];
            // The part's colour has red in its lowest byte, the vertex wants it at bit 16: with
            // all factors 1, 0xFF0000FF becomes 0xFFFF0000.
            const uint32_t argb = Scale(c, 24, m_Color[3]) << 24 | Scale(c, 0, m_Color[0]) << 16 |
                                  Scale(c, 8, m_Color[1]) << 8 | Scale(c, 16, m_Color[2]);
            batch.vertices.push_back(SpriteVertex{x, y, z, us[k], vs[k], argb});
        }
    }
    // The loop flushes only when the state changes, so the last batch is still waiting here.
    flush();
}
