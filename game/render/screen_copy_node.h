#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "graphics/scn_node.h"

// The game's screen-copy node (pass mode 8): at its turn in the draw list
// it copies a part of the frame buffer into a texture registered in the
// scene library's id table, so later draws of the frame can sample what
// was drawn before them. Mode 0 a fixed rectangle, 1 the rectangle of the
// node's projected unit cube, 2 a square around its projected position.
// Its depth mode moves it between the passes (0, 1, 4, 6 translucent; 2,
// 3, 5, 7 opaque). Main thread only.
class ScnScreenCopyNode : public ScnNode {
public:
    ScnScreenCopyNode();
    int32_t Attach(ScnDataHolder*) override { return 0; }
    float GetCameraDistance(const ScnCamera* camera) override;
    float GetViewDepth(const ScnCamera* camera) override;
    void Draw(int32_t pass) override;

    // The rectangle clipped to width x height (a negative origin moves to 0
    // and shortens it); false when a side ends up negative.
    static bool Clip(float x, float y, float w, float h, int32_t width, int32_t height, int32_t* out);

    // Copies the frame buffer rectangle (clipped) into the bound texture at
    // the same place.
    void Copy(float x, float y, float w, float h);

    int32_t m_TextureId = 0;
    int32_t m_Mode = 0;
    float m_Size = 1.0f;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_DepthMode = 0;
    float m_DepthOffset = 0.0f;

private:
    float ByDepthMode(float d);
};

// 810004 "TRSR": creates the node at Begin (the rendering buffer's size)
// and queues it on the draw list every second pass with the leaf's matrix
// and priority.
VqModule* VqCreateScreenCopy(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqScreenCopyTypeId();

class VqScreenCopy : public VqModule {
public:
    VqScreenCopy(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqScreenCopy() override;
    void Begin(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;
    ScnScreenCopyNode* GetNode() const { return m_Node; }

private:
    const uint8_t* m_P = nullptr;
    ScnScreenCopyNode* m_Node = nullptr;
};
