#pragma once

#include <cstdint>

#include "graphics/scn_node.h"
#include "scene/scn_sprite.h"

// The primitive node (type 8, tag "SBPM"): a textured quad of its own and,
// each draw, the primitive batches that effect modules queued on it since
// the last draw. Command data belong to the caller and must stay valid
// until the node has been drawn; the node does not copy them. Every command
// lives for one draw. Without a texture holder nothing is drawn and the
// commands are still discarded.
//
// Main thread only.

// Command kinds and their data.
enum : int32_t {
    SCN_PRIM_STRIP = 0,              // ScnPrimStrips: scnDrawStrip(s), sprite kind 0
    SCN_PRIM_BILLBOARD = 1,          // ScnPrimItems of ScnBillboard, kind 1
    SCN_PRIM_SCREEN = 2,             // ScnPrimScreen, kind 2
    SCN_PRIM_SCREEN_UNTEXTURED = 3,  // ScnPrimItems of ScnStripVertex, kind 6
    SCN_PRIM_LIT_BILLBOARD = 4,      // ScnPrimItems of ScnLitBillboard, kind 10
};

struct ScnPrimStrips {
    const ScnStripVertex* vertices;
    int32_t count;
    int32_t stripLength;        // 0: one strip of all vertices
    int32_t textureIndex = -1;  // within the node's texture list; -1: the node's own index
};
struct ScnPrimItems {
    const void* items;
    int32_t count;
};
struct ScnPrimScreen {
    const ScnStripVertex* vertices;
    int32_t count;
    int32_t textureIndex;  // -1: the node's
    int32_t useNodeMatrix;
};

// Draw flags the node reads besides the sprite flags.
enum : uint32_t {
    SCN_PRIM_NO_QUAD = 0x20000,
    SCN_PRIM_NO_NODE_MATRIX = 0x40000,
};

class ScnPrimitiveNode : public ScnNode {
public:
    struct Command {
        int32_t kind;
        const void* data;
        Command* next;
    };

    ScnPrimitiveNode();
    ~ScnPrimitiveNode() override;

    // Any holder becomes the texture holder. 1.
    int32_t Attach(ScnDataHolder* holder) override;
    float GetCameraDistance(const ScnCamera* camera) override;
    float GetViewDepth(const ScnCamera* camera) override;
    void Draw(int32_t pass) override;
    void SetUVOffset(int32_t stage, float u, float v) override;
    void SetUVRect(int32_t stage, float uMin, float vMin, float uMax, float vMax) override;
    void ScrollUV(int32_t stage, float du, float dv) override;
    void ScrollUVRect(int32_t stage, float duMin, float dvMin, float duMax, float dvMax) override;
    ScnDataHolder* GetTextureHolder() override { return m_Texture; }
    void SetTextureIndex(int32_t index) override { m_TextureIndex = index; }
    int32_t GetTextureIndex() override { return m_TextureIndex; }

    // Null data adds nothing; a record the heap cannot supply is dropped.
    void AddCommand(int32_t kind, const void* data);
    // Vertices from the half sizes, the packed node colour and the UVs.
    void RebuildQuad();
    // The node colour packed 0xRRGGBBAA, each channel truncated.
    uint32_t PackedColor() const;
    int32_t GetCommandCount() const;

    Command m_First = {0, nullptr, nullptr};
    Command* m_Head = nullptr;
    Command* m_Tail = nullptr;
    ScnDataHolder* m_Texture = nullptr;
    int32_t m_TextureIndex = 0;
    float m_UV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ScnStripVertex m_Quad[4];
    float m_HalfWidth = 10.0f;
    float m_HalfHeight = 10.0f;
    int32_t m_DrawingTexture = -1;
    int32_t m_SubclassWords[3] = {-1, -1, 0};

private:
    void SetVertexUVs();
    void DrawCommand(const Command& command);
    void ReleaseCommands();
};

ScnNode* scnCreatePrimitiveNode();
int32_t scnPrimitiveNodeTypeId();
