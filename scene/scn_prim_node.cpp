/*
 * Draws a textured quad and then a queue of caller-supplied batches through the sprite layer. Each
 * draw sets kind, texture and blend type before scnSpriteBegin, submits its vertices, then calls
 * scnSpriteEnd. The queue is a singly linked list whose first record sits inside the node and
 * whose later ones come from the library heap. Draw ends by emptying it, so effects must queue
 * their batches again for every draw. The quad's corners persist between draws, while its colour
 * is refreshed each time.
 */
#include "scene/scn_prim_node.h"

#include <cmath>

#include "graphics/scn_scene.h"
#include "graphics/scn_util.h"

namespace {

// Multiplies the position by the third row of the column-major view matrix. The camera looks down
// negative view z, so depth is -z, and points behind the eye give 0. With the eye at (0, 0, 200)
// looking at the origin, v[10] is 1 and v[14] is -200: the origin has depth 200, a point at z 250
// has depth 0.
float ViewDepthOf(const ScnCamera* camera, const float* position) {
    if (camera == nullptr) return 0.0f;
    // The view matrix is rebuilt lazily; reading it does not change the camera.
    const float* v = const_cast<ScnCamera*>(camera)->GetViewMatrix();
    const float z = v[2] * position[0] + v[6] * position[1] + v[10] * position[2] + v[14];
    return -z > 0.0f ? -z : 0.0f;
}

// Truncates rather than rounds, so 0.5 gives 127. The mask keeps the value inside its own byte of
// the packed colour without clamping: 2.0 gives 510, which becomes 254.
uint32_t Channel(float c) { return static_cast<uint32_t>(static_cast<int32_t>(c * 255.0f)) & 0xFF; }

}  // namespace

ScnPrimitiveNode::ScnPrimitiveNode() {
    SetTag("SBPM");
    // Strip order: upper left, lower left, upper right, lower right. RebuildQuad and SetVertexUVs
    // rely on the same order.
    static const float kXY[4][2] = {{-10.0f, 10.0f}, {-10.0f, -10.0f}, {10.0f, 10.0f}, {10.0f, -10.0f}};
    for (int i = 0; i < 4; ++i) {
        m_Quad[i] = ScnStripVertex{kXY[i][0], kXY[i][1], 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    SetVertexUVs();
}

ScnPrimitiveNode::~ScnPrimitiveNode() { ReleaseCommands(); }

// The node only points at the holder and its destructor does not free it. Attaching null stops all
// drawing.
int32_t ScnPrimitiveNode::Attach(ScnDataHolder* holder) {
    m_Texture = holder;
    return 1;
}

float ScnPrimitiveNode::GetCameraDistance(const ScnCamera* camera) {
    if (camera == nullptr) return 0.0f;
    return scnVecDistance(&m_Local[12], camera->m_Eye);
}

float ScnPrimitiveNode::GetViewDepth(const ScnCamera* camera) { return ViewDepthOf(camera, &m_Local[12]); }

// m_UV holds uMin, vMin, uMax, vMax. The upper left corner takes the two minima, so v grows
// downwards on the quad.
void ScnPrimitiveNode::SetVertexUVs() {
    m_Quad[0].u = m_UV[0];
    m_Quad[0].v = m_UV[1];
    m_Quad[1].u = m_UV[0];
    m_Quad[1].v = m_UV[3];
    m_Quad[2].u = m_UV[2];
    m_Quad[2].v = m_UV[1];
    m_Quad[3].u = m_UV[2];
    m_Quad[3].v = m_UV[3];
}

void ScnPrimitiveNode::SetUVOffset(int32_t, float u, float v) {
    m_UV[0] = u;
    m_UV[1] = v;
    m_UV[2] = u + 1.0f;
    m_UV[3] = v + 1.0f;
}

void ScnPrimitiveNode::SetUVRect(int32_t, float uMin, float vMin, float uMax, float vMax) {
    m_UV[0] = uMin;
    m_UV[1] = vMin;
    m_UV[2] = uMax;
    m_UV[3] = vMax;
    SetVertexUVs();
}

// Moves both edges by the same amount, so the window keeps its size; ScrollUVRect moves each edge
// separately and can stretch it. Neither wraps the values.
void ScnPrimitiveNode::ScrollUV(int32_t, float du, float dv) {
    m_UV[0] += du;
    m_UV[2] += du;
    m_UV[1] += dv;
    m_UV[3] += dv;
    SetVertexUVs();
}

void ScnPrimitiveNode::ScrollUVRect(int32_t, float duMin, float dvMin, float duMax, float dvMax) {
    m_UV[0] += duMin;
    m_UV[1] += dvMin;
    m_UV[2] += duMax;
    m_UV[3] += dvMax;
    SetVertexUVs();
}

// Red lands in the top byte and alpha in the lowest: (1, 0.5, 0, 1) packs to 0xFF7F00FF.
uint32_t ScnPrimitiveNode::PackedColor() const {
    return Channel(m_Color[0]) << 24 | Channel(m_Color[1]) << 16 | Channel(m_Color[2]) << 8 | Channel(m_Color[3]);
}

// Must be called after the half sizes change, because Draw does not recompute positions. Half
// sizes 5 and 3 give (-5, 3), (-5, -3), (5, 3), (5, -3).
void ScnPrimitiveNode::RebuildQuad() {
    const uint32_t color = PackedColor();
    const float xs[4] = {-m_HalfWidth, -m_HalfWidth, m_HalfWidth, m_HalfWidth};
    const float ys[4] = {m_HalfHeight, -m_HalfHeight, m_HalfHeight, -m_HalfHeight};
    for (int i = 0; i < 4; ++i) {
        m_Quad[i].x = xs[i];
        m_Quad[i].y = ys[i];
        m_Quad[i].z = 0.0f;
        m_Quad[i].color = color;
    }
    SetVertexUVs();
}

void ScnPrimitiveNode::AddCommand(int32_t kind, const void* data) {
    if (data == nullptr) return;
    if (m_Head == nullptr) {
        // The embedded record serves the first batch, so a node with one batch per draw needs no
        // heap allocation.
        m_First = Command{kind, data, nullptr};
        m_Head = m_Tail = &m_First;
        return;
    }
    auto* command = static_cast<Command*>(scnHeapAlloc(sizeof(Command), 0));
    if (command == nullptr) return;
    *command = Command{kind, data, nullptr};
    // m_Tail is set whenever m_Head is, and appending here makes the draw order the order of
    // queueing.
    m_Tail->next = command;
    m_Tail = command;
}

int32_t ScnPrimitiveNode::GetCommandCount() const {
    int32_t n = 0;
    for (const Command* c = m_Head; c != nullptr; c = c->next) ++n;
    return n;
}

void ScnPrimitiveNode::ReleaseCommands() {
    Command* c = m_Head;
    while (c != nullptr) {
        Command* next = c->next;
        // m_First is part of the node and must not reach the heap's free function. The next
        // pointer is read beforehand because the record is gone afterwards.
        if (c != &m_First) scnHeapFree(c, 0);
        c = next;
    }
    m_First = Command{0, nullptr, nullptr};
    m_Head = m_Tail = nullptr;
    m_DrawingTexture = -1;
}

void ScnPrimitiveNode::DrawCommand(const Command& command) {
    // The flag makes strips, billboards and untextured screen strips draw without the node's
    // matrix. Textured screen batches ignore it and follow their own useNodeMatrix field.
    const float* matrix = (m_DrawFlags & SCN_PRIM_NO_NODE_MATRIX) ? nullptr : m_Local;
    switch (command.kind) {
        case SCN_PRIM_STRIP: {
            const auto* d = static_cast<const ScnPrimStrips*>(command.data);
            scnSpriteSetKind(SCN_SPRITE_3D);
            // Any negative index falls back to the node's own here, whereas a textured screen
            // batch falls back only on -1.
            scnSpriteSetTexture(m_Texture, d->textureIndex >= 0 ? d->textureIndex : m_TextureIndex);
            scnSpriteSetBlendType(m_BlendMode);
            scnSpriteBegin(m_DrawFlags);
            if (d->stripLength != 0) {
                scnDrawStrips(d->vertices, d->count, d->stripLength, matrix);
            } else {
                scnDrawStrip(d->vertices, d->count, matrix);
            }
            scnSpriteEnd();
            break;
        }
        case SCN_PRIM_BILLBOARD:
        case SCN_PRIM_LIT_BILLBOARD: {
            const auto* d = static_cast<const ScnPrimItems*>(command.data);
            const bool lit = command.kind == SCN_PRIM_LIT_BILLBOARD;
            scnSpriteSetKind(lit ? SCN_SPRITE_LIT : SCN_SPRITE_BILLBOARD);
            scnSpriteSetTexture(m_Texture, m_TextureIndex);
            scnSpriteSetBlendType(m_BlendMode);
            scnSpriteBegin(m_DrawFlags);
            if (lit) {
                scnDrawLitBillboards(static_cast<const ScnLitBillboard*>(d->items), d->count, matrix);
            } else {
                scnDrawBillboards(static_cast<const ScnBillboard*>(d->items), d->count, matrix);
            }
            scnSpriteEnd();
            break;
        }
        case SCN_PRIM_SCREEN: {
            const auto* d = static_cast<const ScnPrimScreen*>(command.data);
            int32_t index = m_TextureIndex;
            if (d->textureIndex != -1) {
                index = d->textureIndex;
                // Holds the overriding index while the remaining commands draw; ReleaseCommands
                // puts it back to -1.
                m_DrawingTexture = index;
            }
            scnSpriteSetKind(SCN_SPRITE_SCREEN);
            scnSpriteSetTexture(m_Texture, index);
            scnSpriteSetBlendType(m_BlendMode);
            scnSpriteBegin(m_DrawFlags);
            scnDrawScreenStrip(d->vertices, d->count, d->useNodeMatrix != 0 ? m_Local : nullptr);
            scnSpriteEnd();
            break;
        }
        case SCN_PRIM_SCREEN_UNTEXTURED: {
            const auto* d = static_cast<const ScnPrimItems*>(command.data);
            scnSpriteSetKind(SCN_SPRITE_SCREEN_UNTEXTURED);
            scnSpriteSetBlendType(m_BlendMode);
            scnSpriteBegin(m_DrawFlags);
            scnDrawScreenStripUntextured(static_cast<const ScnStripVertex*>(d->items), d->count, matrix);
            scnSpriteEnd();
            break;
        }
        default:
            break;
    }
}

void ScnPrimitiveNode::Draw(int32_t) {
    if (m_Texture != nullptr) {
        if ((m_DrawFlags & SCN_PRIM_NO_QUAD) == 0) {
            scnSpriteSetKind(SCN_SPRITE_3D);
            scnSpriteSetTexture(m_Texture, m_TextureIndex);
            scnSpriteSetBlendType(m_BlendMode);
            scnSpriteBegin(m_DrawFlags);
            const uint32_t color = PackedColor();
            // Recolouring at every draw lets a change of node colour show without a RebuildQuad
            // call.
            for (ScnStripVertex& v : m_Quad) v.color = color;
            scnDrawStrip(m_Quad, 4, m_Local);
            scnSpriteEnd();
        }
        for (const Command* c = m_Head; c != nullptr; c = c->next) {
            if (c->data != nullptr) DrawCommand(*c);
        }
    }
    // Stands outside the texture test so that a node without a holder does not pile up records,
    // whose data pointers are good for one draw only.
    ReleaseCommands();
}

ScnNode* scnCreatePrimitiveNode() {
    auto* node = new ScnPrimitiveNode;
    return node;
}

int32_t scnPrimitiveNodeTypeId() { return 8; }
