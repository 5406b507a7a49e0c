/*
 * Draws a 2D scene held in resource blocks as textured GL quads. scnLoadDblk reads a block's kind
 * and returns an empty holder, whose Load then builds the scene or the texture list.
 * ScnSceneFileNode::Attach gathers both and the texture image, and sets up a player once all three
 * are there; SetFrame and SetAnimation drive that player, and DrawImmediate emits its evaluated
 * parts. The holders own the scene and the list while the node owns just the player, so the
 * holders must outlive the node's use of them.
 */
#include "scene/scn_scene_file.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "graphics/xgld_prim.h"
#include "scene/scn_sprite.h"
#include "scene/scne_data.h"

// GL last: it brings in the X11 headers.
#include "graphics/xg_gl.h"

namespace {

bool TagIs(const ScnBase* object, const char* tag4) { return std::memcmp(object->GetTag(), tag4, 4) == 0; }

// Clamps before the cast, since converting a float that does not fit uint8_t is undefined; the
// negated test also sends NaN to 0. A byte of 0x80 gives 64 at factor 0.5 and 255 at factor 3.
uint8_t Scaled(uint32_t color, int shift, float factor) {
    const float channel = static_cast<float>((color >> shift) & 0xFF) * factor;
    if (!(channel > 0.0f)) return 0;
    return channel >= 255.0f ? 255 : static_cast<uint8_t>(channel);
}

// For a pure scale matrix this is the axis's factor without its sign, so a mirroring matrix does
// not flip a quad.
float AxisLength(const float* m, int axis) {
    return std::sqrt(m[axis] * m[axis] + m[axis + 4] * m[axis + 4] + m[axis + 8] * m[axis + 8]);
}

}  // namespace

// --- Player ---

XggldTexList* ScnSceneFilePlayer::GetGLTextureList() const {
    const auto* list = dynamic_cast<const ScneNodeTexList*>(GetNodeTexList());
    return list != nullptr ? list->GetTextureList() : nullptr;
}

void ScnSceneFilePlayer::DrawImmediate(int32_t world, const float* matrix) {
    XggldTexList* textures = GetGLTextureList();
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        const ScneQuad* q = GetPartState(i);
        if (q == nullptr || !q->evaluated || !q->visible) continue;
        float corners[4][2];
        for (int k = 0; k < 4; ++k) {
            float x = q->corners[k][0];
            float y = q->corners[k][1];
            // World coordinates shrink to a tenth with y turned over: (100, 50) becomes (10, -5).
            // The two mirror flags act on the result.
            if (world) {
                x *= 0.1f;
                y *= -0.1f;
            }
            if (m_Words[0] != 0) x = -x;
            if (m_Words[1] != 0) y = -y;
            corners[k][0] = x;
            corners[k][1] = y;
        }
        // Vertex colours: memory order R, G, B, A in the quad's words.
        uint8_t colors[4][4];
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 4; ++c) colors[k][c] = Scaled(q->vertexColors[k], 8 * c, m_NodeColor[c]);
        }
        float uA = q->uv[0], vA = q->uv[1], uB = q->uv[2], vB = q->uv[3];
        if (q->drawAttributes & (1 << 10)) std::swap(uA, uB);
        if (q->drawAttributes & (1 << 11)) std::swap(vA, vB);

        xggldPrimSetTexture(textures, q->textureIndex);
        xggldPrimSetTextureMode(0, 0, 0, 0);
        xggldPrimSetBlendMode(1);
        if (m_NodeFlags & 1) {
            scnSpriteSetBlendType(m_BlendMode);
        } else {
            xggldPrimSetBlendMode((q->drawAttributes & 0xFF) != 0 ? 0 : 1);
        }

        // c and e are half the edges from corner 0 to corners 1 and 2. Corners (10, 20), (30, 20)
        // and (10, 60) give c = (10, 0), e = (0, 20) and the centre (20, 40). Corner 3's position
        // is not read, so the quad is drawn as a parallelogram.
        float c[2] = {(corners[1][0] - corners[0][0]) / 2.0f, (corners[1][1] - corners[0][1]) / 2.0f};
        float e[2] = {(corners[2][0] - corners[0][0]) / 2.0f, (corners[2][1] - corners[0][1]) / 2.0f};
        float centre[2] = {corners[0][0] + c[0] + e[0], corners[0][1] + c[1] + e[1]};
        if (matrix != nullptr) {
            // The matrix moves the centre and stretches the half edges by its axis lengths; its
            // rotation is not applied.
            centre[0] += matrix[12];
            centre[1] += matrix[13];
            const float sx = AxisLength(matrix, 0);
            const float sy = AxisLength(matrix, 1);
            c[0] *= sx;
            e[0] *= sx;
            c[1] *= sy;
            e[1] *= sy;
        }
        const float signC[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
        const float signE[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
        // The sign pairs visit corners 0, 2, 1, 3 (-c + e is corner 2), so the colours need the
        // same reordering.
        const int colorOf[4] = {0, 2, 1, 3};
        const float us[4] = {uA, uA, uB, uB};
        const float vs[4] = {vA, vB, vA, vB};

        xggldPrimBegin(2, 1);
        glDepthMask(GL_FALSE);
        glShadeModel(GL_SMOOTH);
        glBegin(GL_TRIANGLE_STRIP);
        for (int k = 0; k < 4; ++k) {
            const uint8_t* rgba = colors[colorOf[k]];
            glColor4ub(rgba[0], rgba[1], rgba[2], rgba[3]);
            glTexCoord2f(us[k], vs[k]);
            float eye[3];
            // Failure depends on the scene and its projection, not on the point, so the four
            // vertices drop out together and the strip stays empty.
            if (!scnScreenToEye(centre[0] + signC[k] * c[0] + signE[k] * e[0],
                                centre[1] + signC[k] * c[1] + signE[k] * e[1], eye)) {
                continue;
            }
            glVertex3f(eye[0], eye[1], eye[2]);
        }
        glEnd();
        glDepthMask(GL_TRUE);
    }
    // Texture and blend mode were set behind the cached sprite state, so the next scnSpriteBegin
    // has to reapply its own.
    scnSpriteInvalidate();
}

// --- Holders and the "DBLK" loader ---

bool scnFindDblk(const void* block, size_t size, const uint8_t** dblk, size_t* dblkSize) {
    if (block == nullptr || size < 12) return false;
    const auto* bytes = static_cast<const uint8_t*>(block);
    // Little-endian whatever the host: bytes 20 00 00 00 (hex) give 32. Testing offset > size
    // first keeps the unsigned size - offset from wrapping.
    const uint32_t offset =
        uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16 | uint32_t(bytes[11]) << 24;
    // The offset word comes from the data: it must leave a block header
    // inside the resource block.
    if (offset > size || size - offset < SCNE_BLOCK_HEADER_SIZE) return false;
    *dblk = bytes + offset;
    *dblkSize = size - offset;
    return true;
}

uint32_t scnDblkTag() { return SCN_TAG_DBLK; }

ScnDataHolder* scnLoadDblk(const void* block, size_t size) {
    const uint8_t* dblk = nullptr;
    size_t dblkSize = 0;
    if (!scnFindDblk(block, size, &dblk, &dblkSize)) return nullptr;
    ScneStream stream;
    if (!stream.Open(dblk, dblkSize)) return nullptr;
    if (stream.IsKind("SCNE")) return new ScnSceneHolder;
    if (stream.IsKind("TEXC")) return new ScnTexListHolder;
    return nullptr;
}

ScnSceneHolder::ScnSceneHolder() = default;
ScnSceneHolder::~ScnSceneHolder() { delete m_Scene; }

int32_t ScnSceneHolder::Load(const void* block, size_t size) {
    const uint8_t* dblk = nullptr;
    size_t dblkSize = 0;
    // A holder loads once: a second call returns 0 and keeps the first scene.
    if (m_Scene != nullptr || !scnFindDblk(block, size, &dblk, &dblkSize)) return 0;
    SetTag("SCNE");
    m_Scene = new (std::nothrow) ScneScene(dblk, dblkSize);
    m_Data = dblk;
    return m_Scene != nullptr ? 1 : 0;
}

ScnTexListHolder::ScnTexListHolder() = default;
ScnTexListHolder::~ScnTexListHolder() { delete m_TexList; }

int32_t ScnTexListHolder::Load(const void* block, size_t size) {
    const uint8_t* dblk = nullptr;
    size_t dblkSize = 0;
    if (m_TexList != nullptr || !scnFindDblk(block, size, &dblk, &dblkSize)) return 0;
    SetTag("TEXC");
    m_TexList = new (std::nothrow) ScneNodeTexList;
    if (m_TexList == nullptr) return 0;
    m_TexList->Load(dblk, dblkSize);
    m_Data = dblk;
    return 1;
}

// --- Node ---

ScnSceneFileNode::ScnSceneFileNode() = default;

ScnSceneFileNode::~ScnSceneFileNode() { delete m_Player; }

int32_t ScnSceneFileNode::Attach(ScnDataHolder* holder) {
    if (holder == nullptr) return 1;
    if (TagIs(holder, "SCNE")) {
        auto* scene = dynamic_cast<ScnSceneHolder*>(holder);
        if (scene != nullptr) m_Scene = scene->m_Scene;
    } else if (TagIs(holder, "TEXC")) {
        auto* list = dynamic_cast<ScnTexListHolder*>(holder);
        if (list != nullptr) {
            m_TexList = list->m_TexList;
            // Drops any earlier image, so the list counts as ready only when a "TEX " child
            // follows it; an image attached before the list is ignored.
            if (m_TexList != nullptr) m_TexList->SetTextureList(nullptr);
        }
    } else if (TagIs(holder, "TEX ")) {
        auto* texture = dynamic_cast<ScnTextureHolder*>(holder);
        if (texture != nullptr && m_TexList != nullptr) m_TexList->SetTextureList(texture->GetTextureList());
    }
    // The player is made once. Attaching another scene later changes m_Scene but not the player
    // already set up.
    if (m_Scene != nullptr && m_TexList != nullptr && m_Player == nullptr && m_TexList->GetTextureList() != nullptr) {
        m_Player = new (std::nothrow) ScnSceneFilePlayer;
        if (m_Player != nullptr) m_Player->Setup(m_TexList, m_Scene, 1, 1.0f, 5000);
    }
    return 1;
}

void ScnSceneFileNode::Draw(int32_t) {
    if (m_Player != nullptr) m_Player->Draw(m_Local);
}

void ScnSceneFileNode::SetFrame(float frame) {
    if (m_Player == nullptr) return;
    m_Player->SetFrame(frame);
    // The qualified call runs ScnePlayer's own Draw, without virtual dispatch, once the new frame
    // is set.
    m_Player->ScnePlayer::Draw(false);
}

void ScnSceneFileNode::SetMotionFrame(int32_t, float frame) { SetFrame(frame); }

void ScnSceneFileNode::SetAnimation(int32_t number) {
    if (m_Player == nullptr) return;
    m_Player->QueueAnimation(number);
    m_Player->SwitchAnimation();
}

float ScnSceneFileNode::GetFrameCount() {
    if (m_Scene == nullptr) return 0.0f;
    const ScneAnimation* animation = m_Scene->FindAnimation(0);
    return animation != nullptr ? static_cast<float>(animation->GetLength()) : 0.0f;
}

ScnNode* scnCreateSceneFileNode() { return new ScnSceneFileNode; }
int32_t scnSceneFileNodeTypeId() { return 4; }
