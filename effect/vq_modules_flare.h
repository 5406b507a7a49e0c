#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"
#include "scene/scn_prim_node.h"

// 613 "MLFL": a lens flare for a light placed by the leaf. Screen-space
// sprites on the line from the light's screen position through the screen
// centre, sized and faded by their distance from the light, the camera's
// distance to it and the angle it faces the camera under, each drawn as a
// screen command of its texture cell; and a full-screen glow that grows as
// the light nears the centre, drawn as an untextured screen command.

VqModule* VqCreateLensFlare(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqLensFlareTypeId();

class VqLensFlare : public VqModule {
public:
    struct Draw {
        ScnPrimScreen command;
        ScnStripVertex vertices[4];
    };

    VqLensFlare(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqLensFlare() override;
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void AfterEnd(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;

    uint32_t GetCount() const { return m_Count; }
    const Draw* GetDraws() const { return m_Draws; }
    const ScnStripVertex* GetGlow() const { return m_Glow; }
    const float* GetPositions() const { return m_Positions; }
    // The size of two (u, size) points at x: held below and above them.
    static float Curve(float u1, float s1, float u2, float s2, float x);

private:
    const uint8_t* m_P = nullptr;
    vqparam::List m_Elements;
    uint32_t m_Count = 0;
    Draw* m_Draws = nullptr;
    float* m_Colors = nullptr;
    float* m_Positions = nullptr;
    ScnStripVertex m_Glow[4] = {};
    ScnPrimItems m_GlowCommand{};
    float m_Light[3] = {};
    float m_Matrix[16];
    float m_FlareTime = 0.0f;
};
