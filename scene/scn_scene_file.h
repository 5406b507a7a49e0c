#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "scene/scne_node_player.h"

// The scene-file node (type 4): collects a 2D scene ("SCNE"), its texture
// list ("TEXC") and the texture image ("TEX ") from its child holders and,
// once all three are known, owns a player that draws the scene's quads with
// immediate GL into the current scene at screen positions. Also the "DBLK"
// loader that turns a resource block into the two holders.
//
// Main thread only; drawing needs the GL context current.

constexpr uint32_t SCN_TAG_DBLK = 0x44424C4Bu;
constexpr uint32_t SCN_FAMILY_SCNE = 0x53434E45u;
constexpr uint32_t SCN_FAMILY_TEXC = 0x54455843u;

// The player of the scene-file node. Draw attributes of a quad: bit 10
// mirrors its texture horizontally, bit 11 vertically; a nonzero low byte
// blends additively unless flag bit 0 selects the player's blend mode.
class ScnSceneFilePlayer : public ScneNodePlayer {
public:
    void DrawImmediate(int32_t world, const float* matrix) override;
    // The texture list's GL list that quads draw with.
    XggldTexList* GetGLTextureList() const;
};

// A "DBLK" block of kind "SCNE" read into a ScneScene (process allocator).
class ScnSceneHolder : public ScnDataHolder {
public:
    ScnSceneHolder();
    ~ScnSceneHolder() override;
    uint32_t GetFamily() override { return SCN_FAMILY_SCNE; }
    // The resource block whose third word is the "DBLK" block's offset;
    // 0 when the offset or the block does not fit in size bytes.
    int32_t Load(const void* block, size_t size) override;

    ScneScene* m_Scene = nullptr;
};

class ScnTexListHolder : public ScnDataHolder {
public:
    ScnTexListHolder();
    ~ScnTexListHolder() override;
    uint32_t GetFamily() override { return SCN_FAMILY_TEXC; }
    int32_t Load(const void* block, size_t size) override;

    ScneNodeTexList* m_TexList = nullptr;
};

// The "DBLK" block inside a resource block of size bytes: its address and
// readable size, bounded by the resource block; false when it does not fit.
bool scnFindDblk(const void* block, size_t size, const uint8_t** dblk, size_t* dblkSize);
// A holder by the block's kind ("SCNE", "TEXC"); null for another kind, a
// block that does not fit or an exhausted heap.
ScnDataHolder* scnLoadDblk(const void* block, size_t size);
uint32_t scnDblkTag();

class ScnSceneFileNode : public ScnNode {
public:
    ScnSceneFileNode();
    ~ScnSceneFileNode() override;

    // By the child's tag; makes the player at the first attach at which
    // scene, list and image are all known. Always 1.
    int32_t Attach(ScnDataHolder* holder) override;
    void Draw(int32_t pass) override;
    void SetFrame(float frame) override;
    void SetMotionFrame(int32_t motion, float frame) override;
    void SetAnimation(int32_t number) override;
    float GetCameraDistance(const ScnCamera*) override { return -1.0f; }
    float GetViewDepth(const ScnCamera*) override { return -1.0f; }
    // Length of animation 0; 0.0 without a scene.
    float GetFrameCount() override;

    ScnSceneFilePlayer* m_Player = nullptr;
    ScneNodeTexList* m_TexList = nullptr;
    const ScneScene* m_Scene = nullptr;
};

ScnNode* scnCreateSceneFileNode();
int32_t scnSceneFileNodeTypeId();
